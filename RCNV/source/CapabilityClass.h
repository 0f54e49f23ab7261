// The camera capability model: which development settings each camera accepts, and with which
// values, read once from the capability file while the library initialises. Every member is
// called under the API lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "RCNV.h"

class CapabilityClass {
public:
    using ValueList = std::vector<std::int64_t>;

    // The capability record of one camera. A false valid flag means the camera does not offer
    // the setting; kinds tell which variant of a setting the camera has.
    struct Capability {
        bool bFileType = false;
        std::int32_t lFileTypeKind = 1; // 2 for the extended levels "Ext1" and "Ext2"
        ValueList vFileType;

        bool bImageSize = false;
        ValueList vImageSize;

        bool bImageQuality = false;
        ValueList vImageQuality;

        std::string strPreviewImage; // one character: code 1 when offered, code 0 when not

        bool bExposureBias = false;
        ValueList vExposureBias;

        bool bDynamicRange = false;
        ValueList vDynamicRange;

        bool bWideDRange = false;
        ValueList vWideDRange;

        bool bToneStyle = false;
        ValueList vToneStyle;

        bool bGrainEffect = false;
        bool bGrainEffectSize = false;
        ValueList vGrainEffect;
        ValueList vGrainEffectSize;

        bool bLustreEffect = false;
        ValueList vLustreEffect;

        bool bColorLustreBlue = false;
        ValueList vColorLustreBlue;

        bool bWhiteBalance = false;
        std::int32_t lWhiteBalanceKind = 1;
        ValueList vWhiteBalance; // ends with kWBAsShot

        bool bWBColorTemp = false;
        bool bWBColorTempRange = false; // a range from the minimum to the maximum instead of the list
        ValueList vWBColorTemp;
        std::int32_t lWBColorTempMax = 0;
        std::int32_t lWBColorTempMin = 0;

        bool bWBShiftRB = false;
        std::int32_t lWBShiftRMin = 0;
        std::int32_t lWBShiftRMax = 0;
        std::int32_t lWBShiftBMin = 0;
        std::int32_t lWBShiftBMax = 0;

        bool bSmoothSkinEffect = false;
        ValueList vSmoothSkinEffect;

        bool bHighlightTone = false;
        std::int32_t lHighlightToneKind = 1;
        ValueList vHighlightTone;

        bool bShadowTone = false;
        std::int32_t lShadowToneKind = 1;
        ValueList vShadowTone;

        bool bColor = false;
        ValueList vColor;

        bool bSharpness = false;
        ValueList vSharpness;

        bool bNoiseReduction = false;
        std::int32_t lNoiseReductionKind = 1;
        ValueList vNoiseReduction;

        bool bClarity = false;
        ValueList vClarity;

        bool bOpticAcuity = false;
        ValueList vOpticAcuity;

        bool bColorSpace = false;
        ValueList vColorSpace;

        bool bBlackImageTone = false;
        ValueList vBlackImageTone;

        bool bMonochromaticColor = false;
        ValueList vMonochromaticColorWC;
        ValueList vMonochromaticColorRG;

        bool bRating = false;
        ValueList vRating;

        std::int32_t lBatteryType = 1;
        ValueList vBatteryType;

        bool bCustomSetting = false;
        std::int32_t lCustomSettingKind = 1;
        ValueList vCustomSetting;

        bool bHDR = false;
        ValueList vHDR;

        bool bDigitalTeleConv = false;
        std::int32_t lDigitalTeleConvKind = 1; // 2 for "Std2", 3 for "Std3"
        ValueList vDigitalTeleConv;

        bool bPortraitEnhancer = false;
        ValueList vPortraitEnhancer;

        bool operator==(const Capability&) const = default;
    };

    // One capability entry: a camera's tether RAW condition code, the configuration it uses,
    // and the record read for that configuration.
    struct CapabilityFull {
        std::string strTetherRAWConditionCode;
        std::string strConfiguration;
        Capability capability;

        bool operator==(const CapabilityFull&) const = default;
    };

    // In a white-balance list: the white balance the image was shot with.
    static constexpr std::int64_t kWBAsShot = 0x9001;
    // The white-balance shift limits, and the colour-temperature range of a range camera.
    static constexpr std::int32_t kWBShiftMin = -9;
    static constexpr std::int32_t kWBShiftMax = 9;
    static constexpr std::int32_t kWBColorTempRangeMin = 2500;
    static constexpr std::int32_t kWBColorTempRangeMax = 10000;
    // Bounds of one read: a real file names some dozens of cameras, each configuration in one
    // group. A file beyond them is refused as a capability-file error.
    static constexpr std::size_t kMaxCompatibilities = 1024;
    static constexpr std::size_t kMaxGroupsPerConfiguration = 16;

    static void CreateInstance();
    static CapabilityClass* GetInstance();
    static void DeleteInstance();

    // Reads "RCNV.DAT", else "ConversionCaps.XML", from the resources folder and appends its
    // entries. 0, or RCNV_ERR_CAPABILITY on any failure.
    RCNVResultCode ReadCapabilityFile();

    // The resources folder, "/", and "RCNV.DAT" for kind 1, "ConversionCaps.XML" for any other.
    std::string GetExecutePath(int kind);

    // Position of the first entry with exactly this code, or -1.
    std::int64_t GetCapIndex(const std::string& code) const;
    bool CheckCapExistence(const std::string& code) const;
    // Copies the record of the code's entry; RCNV_ERR_CAPABILITY_NOT_EXIST (record untouched)
    // when there is none.
    RCNVResultCode GetCapability(const std::string& code, Capability& record);
    static void CopyCapability(const CapabilityFull& entry, Capability& record);
    static void InitCapability(const std::string& code, const std::string& configuration,
                               CapabilityFull& entry);

    // The entries in file order; the capability queries read them in place.
    const std::vector<CapabilityFull>& GetEntries() const { return m_entries; }

    // Queries: the values of one setting that the camera can develop for the sent image. Each
    // takes the camera's tether RAW condition code; `count` receives the number of values and
    // `values`, when not null, the values (the caller sizes it from a first call with null).
    // RCNV_ERR_CAPABILITY_NOT_EXIST without an entry, RCNV_ERR_UNAVAILABLE when the camera does
    // not offer the setting, RCNV_ERR_CAPABILITY on an internal failure, RCNV_ERR_PARAM for a
    // null output other than a list. No sent image, or a setting the other settings exclude,
    // gives 0 with no values.
    RCNVResultCode GetWBMode(const std::string& code, long* count, long* values);
    // A range camera answers step 10, no list, and its minimum and maximum.
    RCNVResultCode GetWBColorTemp(const std::string& code, long* step, long* count, long* values,
                                  long* minimum, long* maximum);
    RCNVResultCode GetWBShiftRB(const std::string& code, long* redMinimum, long* redMaximum,
                                long* blueMinimum, long* blueMaximum);
    RCNVResultCode GetExposureBias(const std::string& code, long* count, long* values);
    RCNVResultCode GetDynamicRange(const std::string& code, long* count, long* values);
    RCNVResultCode GetToneStyle(const std::string& code, long* count, long* values);
    RCNVResultCode GetFileType(const std::string& code, long* count, long* values);
    RCNVResultCode GetImageSize(const std::string& code, long* count, long* values);
    RCNVResultCode GetImageQuality(const std::string& code, long* count, long* values);
    RCNVResultCode GetColorSpace(const std::string& code, long* count, long* values);
    RCNVResultCode GetWideDRange(const std::string& code, long* count, long* values);
    RCNVResultCode GetGrainEffect(const std::string& code, long* count, long* values);
    RCNVResultCode GetGrainEffectSize(const std::string& code, long* count, long* values);
    RCNVResultCode GetLustreEffect(const std::string& code, long* count, long* values);
    RCNVResultCode GetColorLustreBlue(const std::string& code, long* count, long* values);
    RCNVResultCode GetSmoothSkinEffect(const std::string& code, long* count, long* values);
    RCNVResultCode GetHighlightTone(const std::string& code, long* count, long* values);
    RCNVResultCode GetShadowTone(const std::string& code, long* count, long* values);
    RCNVResultCode GetColor(const std::string& code, long* count, long* values);
    RCNVResultCode GetSharpness(const std::string& code, long* count, long* values);
    RCNVResultCode GetNoiseReduction(const std::string& code, long* count, long* values);
    RCNVResultCode GetClarity(const std::string& code, long* count, long* values);
    RCNVResultCode GetOpticAcuity(const std::string& code, long* count, long* values);
    RCNVResultCode GetBlackImageTone(const std::string& code, long* count, long* values);
    // Two lists, warm-cool and red-green, each with its own count; either list may be null.
    RCNVResultCode GetMonochromaticColor(const std::string& code, long* warmCoolCount, long* redGreenCount,
                                         long* warmCoolValues, long* redGreenValues);
    // Needs no sent image: answers from the entry alone.
    RCNVResultCode GetCustomSetting(const std::string& code, long* count, long* values);
    RCNVResultCode GetHDR(const std::string& code, long* count, long* values);
    RCNVResultCode GetDigitalTeleConv(const std::string& code, long* count, long* values);
    RCNVResultCode GetPortraitEnhancer(const std::string& code, long* count, long* values);
    // The image size of a preview; `size` is left alone unless a size is found.
    RCNVResultCode GetPreviewImageSize(const std::string& code, long* size);
    // True when the current HDR level, or the wide dynamic range without HDR, excludes the
    // highlight and shadow tones.
    static bool GetToneHDRExclusive();
    // The entry's image sizes that are in the set, in the entry's order.
    static ValueList GetImageSizeList(const Capability& capability, std::initializer_list<std::int64_t> set);

    // The steps of reading a parsed file.
    RCNVResultCode SetCompatibility(const boost::property_tree::ptree& tree);
    RCNVResultCode SetCapabilityList(const boost::property_tree::ptree& tree);
    RCNVResultCode SetCapability(const boost::property_tree::ptree& tree, const std::string& configuration,
                                 CapabilityFull& entry);

    // True exactly when the element text is "true".
    static bool ConvertValidStringToBool(const std::string& text);

private:
    using ptree = boost::property_tree::ptree;

    CapabilityClass() = default;

    // The PropertyGroups of each configuration, in document order. A missing PropertyGroups list or a
    // group without "Config" ends the index there: 0x90003 with the log line in failure, the groups
    // before it indexed.
    using GroupIndex = std::map<std::string, std::vector<const ptree*>, std::less<>>;
    RCNVResultCode IndexPropertyGroups(const ptree& tree, GroupIndex& groups, std::string& failure);
    RCNVResultCode ApplyPropertyGroups(const std::vector<const ptree*>& groups, CapabilityFull& entry);

    // The element parsers, each applied to one PropertyGroup.
    void SetCapFileType(const ptree& group, CapabilityFull& entry);
    void SetCapImageSize(const ptree& group, CapabilityFull& entry);
    void SetCapImageQuality(const ptree& group, CapabilityFull& entry);
    void SetCapPreviewImage(const ptree& group, CapabilityFull& entry);
    void SetCapExposureBias(const ptree& group, CapabilityFull& entry);
    void SetCapDynamicRange(const ptree& group, CapabilityFull& entry);
    void SetCapWideDRange(const ptree& group, CapabilityFull& entry);
    void SetCapToneStyle(const ptree& group, CapabilityFull& entry);
    void SetCapBlackImageTone(const ptree& group, CapabilityFull& entry);
    void SetCapMonochromaticColor(const ptree& group, CapabilityFull& entry);
    void SetCapGrainEffect(const ptree& group, CapabilityFull& entry);
    void SetCapLustreEffect(const ptree& group, CapabilityFull& entry);
    void SetCapColorLustreBlue(const ptree& group, CapabilityFull& entry);
    void SetCapWhiteBalance(const ptree& group, CapabilityFull& entry);
    void SetCapWBColorTemp(const ptree& group, CapabilityFull& entry);
    void SetCapWBShift_RB(const ptree& group, CapabilityFull& entry);
    void SetCapSmoothSkinEffect(const ptree& group, CapabilityFull& entry);
    void SetCapHighlightTone(const ptree& group, CapabilityFull& entry);
    void SetCapShadowTone(const ptree& group, CapabilityFull& entry);
    void SetCapColor(const ptree& group, CapabilityFull& entry);
    void SetCapSharpness(const ptree& group, CapabilityFull& entry);
    void SetCapNoiseReduction(const ptree& group, CapabilityFull& entry);
    void SetCapClarity(const ptree& group, CapabilityFull& entry);
    void SetCapOpticAcuityOpt(const ptree& group, CapabilityFull& entry);
    void SetCapColorSpace(const ptree& group, CapabilityFull& entry);
    void SetCapRating(const ptree& group, CapabilityFull& entry);
    void SetCapBatteryType(const ptree& group, CapabilityFull& entry);
    void SetCapCustomSetting(const ptree& group, CapabilityFull& entry);
    void SetCapHDR(const ptree& group, CapabilityFull& entry);
    void SetCapDigitalTeleConv(const ptree& group, CapabilityFull& entry);
    void SetCapPortraitEnhancer(const ptree& group, CapabilityFull& entry);

    static CapabilityClass* s_instance;
    std::vector<CapabilityFull> m_entries;
    // The first entry whose settings the current read has not filled yet.
    std::size_t m_firstUnfilled = 0;
};
