// The operation log: one comma-separated line per user-visible operation (start and end, camera
// connection, folder and image selection, every preview and conversion with the development settings in
// force). One process-wide instance that every thread may use; it writes only when its file could be
// created at start-up, which with the application's path means only when the "ovdbg" folder exists.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "BatteryInfo.h"
#include "WinHandle.h"

// Labels of the settings summary and the battery text, in summary order: the settings record's slot n
// carries label n + 1. Equal labels are distinct settings ("モ:", "カ:", "シ:"); "Ｗ:" and "Ｈ:" are the
// full-width Latin letters.
inline constexpr char TESTLOG_SEPARATOR[] = "&";
inline constexpr char TESTLOG_LABEL_FILETYPE[] = "形:";
inline constexpr char TESTLOG_LABEL_IMAGESIZE[] = "サ:";
inline constexpr char TESTLOG_LABEL_IMAGEQUALITY[] = "質:";
inline constexpr char TESTLOG_LABEL_EXPOSUREBIAS[] = "増:";
inline constexpr char TESTLOG_LABEL_DYNAMICRANGE[] = "ダ:";
inline constexpr char TESTLOG_LABEL_WIDEDRANGE[] = "ワ:";
inline constexpr char TESTLOG_LABEL_TONESTYLE[] = "フ:";
inline constexpr char TESTLOG_LABEL_BLACKIMAGETONE[] = "モ:";
inline constexpr char TESTLOG_LABEL_MONOCHROMATICCOLOR[] = "モ:";
inline constexpr char TESTLOG_LABEL_GRAINEFFECT[] = "グ:";
inline constexpr char TESTLOG_LABEL_GRAINEFFECTSIZE[] = "粒:";
inline constexpr char TESTLOG_LABEL_LUSTREEFFECT[] = "カ:";
inline constexpr char TESTLOG_LABEL_COLORLUSTREBLUE[] = "ブ:";
inline constexpr char TESTLOG_LABEL_SMOOTHSKINEFFECT[] = "ス:";
inline constexpr char TESTLOG_LABEL_WHITEBALANCE[] = "ホ:";
inline constexpr char TESTLOG_LABEL_WHITEBALANCESHIFT[] = "Ｗ:";
inline constexpr char TESTLOG_LABEL_HIGHLIGHTTONE[] = "ハ:";
inline constexpr char TESTLOG_LABEL_SHADOWTONE[] = "シ:";
inline constexpr char TESTLOG_LABEL_COLOR[] = "カ:";
inline constexpr char TESTLOG_LABEL_SHARPNESS[] = "シ:";
inline constexpr char TESTLOG_LABEL_NOISEREDUCTION[] = "ノ:";
inline constexpr char TESTLOG_LABEL_PORTRAITENHANCER[] = "美:";
inline constexpr char TESTLOG_LABEL_CLARITY[] = "明:";
inline constexpr char TESTLOG_LABEL_OPTICACUITY[] = "点:";
inline constexpr char TESTLOG_LABEL_HDR[] = "Ｈ:";
inline constexpr char TESTLOG_LABEL_DIGITALTELECONV[] = "デ:";
inline constexpr char TESTLOG_LABEL_COLORSPACE[] = "色:";
inline constexpr char TESTLOG_LABEL_ROTATION[] = "回:";
inline constexpr char TESTLOG_LABEL_BODYBATTERY[] = "ボディ1:";
inline constexpr char TESTLOG_LABEL_BODYBATTERY2[] = "ボディ2:";
inline constexpr char TESTLOG_LABEL_GRIPBATTERY[] = "グリップ1:";
inline constexpr char TESTLOG_LABEL_GRIPBATTERY2[] = "グリップ2:";

inline constexpr const char* TESTLOG_LABELS[] = {
    TESTLOG_SEPARATOR,
    TESTLOG_LABEL_FILETYPE,
    TESTLOG_LABEL_IMAGESIZE,
    TESTLOG_LABEL_IMAGEQUALITY,
    TESTLOG_LABEL_EXPOSUREBIAS,
    TESTLOG_LABEL_DYNAMICRANGE,
    TESTLOG_LABEL_WIDEDRANGE,
    TESTLOG_LABEL_TONESTYLE,
    TESTLOG_LABEL_BLACKIMAGETONE,
    TESTLOG_LABEL_MONOCHROMATICCOLOR,
    TESTLOG_LABEL_GRAINEFFECT,
    TESTLOG_LABEL_GRAINEFFECTSIZE,
    TESTLOG_LABEL_LUSTREEFFECT,
    TESTLOG_LABEL_COLORLUSTREBLUE,
    TESTLOG_LABEL_SMOOTHSKINEFFECT,
    TESTLOG_LABEL_WHITEBALANCE,
    TESTLOG_LABEL_WHITEBALANCESHIFT,
    TESTLOG_LABEL_HIGHLIGHTTONE,
    TESTLOG_LABEL_SHADOWTONE,
    TESTLOG_LABEL_COLOR,
    TESTLOG_LABEL_SHARPNESS,
    TESTLOG_LABEL_NOISEREDUCTION,
    TESTLOG_LABEL_PORTRAITENHANCER,
    TESTLOG_LABEL_CLARITY,
    TESTLOG_LABEL_OPTICACUITY,
    TESTLOG_LABEL_HDR,
    TESTLOG_LABEL_DIGITALTELECONV,
    TESTLOG_LABEL_COLORSPACE,
    TESTLOG_LABEL_ROTATION,
    TESTLOG_LABEL_BODYBATTERY,
    TESTLOG_LABEL_BODYBATTERY2,
    TESTLOG_LABEL_GRIPBATTERY,
    TESTLOG_LABEL_GRIPBATTERY2,
};
static_assert(std::size(TESTLOG_LABELS) == 33);

// The level text of one battery: the ratio and "%" for a level status, "Charging", "AC", or empty.
std::string BatteryLevelText(int64_t status, int64_t ratio);

// The local time as "YYYY/MM/DD hh:mm:ss.mmm".
std::string GetTestLogTimestamp();

class TestLogger {
public:
    // Texts of the development settings in summary order; an empty slot is left out of the summary.
    // Not named "slots": Qt defines that word away.
    struct tagSettingsInfo {
        static constexpr std::size_t kSlotCount = 28;
        std::array<std::optional<std::string>, kSlotCount> texts;
    };

    // The operation log's wrapper of one battery reading.
    struct tagBatteryInfo {
        tagBatteryInfo() = default;
        tagBatteryInfo(const tagBatteryInfo&) = default;
        tagBatteryInfo& operator=(const tagBatteryInfo&) = default;
        virtual ~tagBatteryInfo() = default;

        void SetInfo(const tagBATTERY_INFO& info) { m_info.Copy(info); }

        tagBATTERY_INFO m_info;
    };

    using LabelMap = std::map<long, std::string>;
    // Setting value to text, one map per setting (white balance has three; the shift map and the
    // monochrome colour map serve both of their axes).
    struct LabelMaps {
        LabelMap fileType, imageSize, imageQuality, exposureBias, dynamicRange, wideDRange, toneStyle,
            blackImageTone, monochromaticColor, grainEffect, grainEffectSize, lustreEffect, colorLustreBlue,
            smoothSkinEffect, whiteBalanceMode, whiteBalanceColorTemp, whiteBalanceShift, highlightTone,
            shadowTone, color, sharpness, noiseReduction, portraitEnhancer, clarity, opticAcuity, hdr,
            digitalTeleConv, colorSpace, rotation;
    };
    // Filled once, on first use (the logger's constructor uses them); read-only afterwards.
    static const LabelMaps& GetLabelMaps();

    // Creates the one logger at base path + "_YYYYMMDD_hhmmss" (local time now) + extension; later calls
    // do nothing.
    static void CreateInstance(const std::string& basePath, const std::string& extension);
    static TestLogger* GetInstance();

    // Replaces any file at the path by an empty one; the log is enabled only when that worked.
    explicit TestLogger(const std::string& path);
    ~TestLogger();
    TestLogger(const TestLogger&) = delete;
    TestLogger& operator=(const TestLogger&) = delete;

    void WriteEvent(const std::string& event, bool ok);
    void WriteEventDetail(const std::string& event, bool ok, const std::string& detail);

    void LogAppStart(bool ok);
    void LogAppEnd(bool ok);
    // The second text is taken for symmetry with the disconnection and not written.
    void LogCameraConnect(bool ok, const std::string& cameraName, const std::string& second,
                          const tagBatteryInfo& battery);
    void LogCameraDisconnect(bool ok, const std::string& cameraName, const std::string& second,
                             const tagBatteryInfo& battery);
    void LogSelectFolder(bool ok, const std::string& folderPath);
    void LogSelectImage(bool ok, const std::string& filePath);
    void LogConversionPreview(bool ok, const std::string& filePath);
    void LogConversionImage(bool ok, const std::string& filePath, const std::string& second);

    // Refills m_settings from the library's current development settings.
    void ReadCurrentSettings();
    // Fills a record from the library: the settings getters and the camera's availability queries.
    static void ReadSettings(tagSettingsInfo& settings);
    // Slot 14 (mode, and the temperature for the temperature mode) and slot 15 (the shifts); each only
    // when all of its values have texts.
    static void FormatWhiteBalance(tagSettingsInfo& settings, long mode, long colorTemp, long shiftR,
                                   long shiftB);
    // Slot 8, when both axes have texts.
    static void FormatMonochromaticColor(tagSettingsInfo& settings, long warmCool, long magentaGreen);
    static void ClearSettings(tagSettingsInfo& settings);
    static std::string MakeSettingsSummary(const tagSettingsInfo& settings);
    static std::string MakeBatteryText(const tagBatteryInfo& battery);

private:
    // Appends the time stamp and the fields as one line, under the lock; a file that cannot be opened
    // loses the line.
    void WriteLine(const std::string& fields);
    // Reads the settings outside the lock (library calls may take long) and writes the event's line
    // with that summary; m_settings then holds this event's texts.
    void WriteConversionEvent(const std::string& event, bool ok, const std::string& filePath,
                              const std::string* second);

    std::string m_logPath;
    // A leaf lock (only the file is written under it), so the main thread takes it without serving
    // its run loop; recursive, as an event's line is written under the event's own hold.
    std::recursive_mutex m_lock;
    bool m_enabled = false;
    tagSettingsInfo m_settings;
};
