// The settings summary read from the real library with the simulated camera holding a generated RAW
// file, and the conversion events that carry it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestLogger.h"
#include "CameraLibrarySession.h"

namespace testlogsettings_test {

using namespace rcnvtest;

namespace {

class TestLogSettings : public CameraLibraryBase {
protected:
    TempDir photos;

    // The camera has to be open before the image is sent; the settings can be read only after both
    // steps, as the two tests for an empty summary show.
    void SendPx10() {
        Open(Px10Camera());
        Send(WriteRaw(photos.path / "P1010001.ORW", Px10File()));
    }
    static void Send(const fs::path& file) {
        // A local copy, because path.data() has to give the library a writable buffer.
        std::string path = file.string();
        // ASSERT_EQ leaves only Send on failure; the calling test is marked as failed but goes on.
        ASSERT_EQ(RCNV_SendImage(path.data()), RCNV_OK);
    }
    // Reads the library again on each call, so a summary shows the settings as they are at that
    // moment.
    static std::string Summary() {
        TestLogger::tagSettingsInfo settings;
        TestLogger::ReadSettings(settings);
        return TestLogger::MakeSettingsSummary(settings);
    }
    // No value means either that the setting could not be read or that its value has no text in
    // the map.
    static std::optional<std::string> Slot(std::size_t slot) {
        TestLogger::tagSettingsInfo settings;
        TestLogger::ReadSettings(settings);
        return settings.texts[slot];
    }
    // The summary's items, split at the separator.
    static std::vector<std::string> Items() {
        std::vector<std::string> items;
        const std::string summary = Summary();
        std::size_t start = 0;
        while (start < summary.size()) {
            std::size_t end = summary.find('&', start);
            if (end == std::string::npos)
                end = summary.size();
            items.push_back(summary.substr(start, end - start));
            start = end + 1;
        }
        return items;
    }
};

// Slot numbers in the settings record: the texts behind "ホ:", full-width "W:" and "ノ:".
constexpr std::size_t kWhiteBalance = 14;
constexpr std::size_t kWhiteBalanceShift = 15;
constexpr std::size_t kNoiseReduction = 20;

} // namespace

// Reading without a camera leaves the record empty instead of failing, so events can be logged at
// any time.
TEST_F(TestLogSettings, EmptyWithoutACamera) {
    EXPECT_EQ(Summary(), "");
}

TEST_F(TestLogSettings, EmptyWithoutASentImage) {
    Open(Px10Camera());
    EXPECT_EQ(Summary(), "");
}

TEST_F(TestLogSettings, TheOfferedSettingsInSlotOrderWithTheLibrarysValues) {
    SendPx10();
    // 24 of the 28 slots are present. Both "モ:" items, "粒:" and the full-width "H:" are left out
    // with their labels, since this state gives no text for them.
    EXPECT_EQ(Summary(),
              "形:JPEG&サ:L 3:2&質:FINE&増:0 EV&ダ:DR100&ワ:OFF&フ:TERRANE/スタンダード&グ:OFF&カ:OFF&"
              "ブ:OFF&ス:OFF&ホ:撮影時WB&\xEF\xBC\xB7:R:0 B:0&ハ:0&シ:0&カ:0&シ:0&ノ:0&美:OFF&明:0&点:OFF&"
              "デ:OFF&色:sRGB&回:初期状態");
    // Values set through the library are what the summary shows, each at its own place; a monochrome
    // tone style brings both "モ:" items, and with the grain effect on, its size (the library then
    // reports no clarity).
    ASSERT_EQ(RCNV_SetFileType(18), RCNV_OK);
    // -40 is four thirds of a stop down and appears as "-1 1/3 EV".
    ASSERT_EQ(RCNV_SetExposureBias(-40), RCNV_OK);
    ASSERT_EQ(RCNV_SetToneStyle(6), RCNV_OK);
    ASSERT_EQ(RCNV_SetBlackImageTone(30), RCNV_OK);
    ASSERT_EQ(RCNV_SetMonochromaticColor(30, -120), RCNV_OK);
    ASSERT_EQ(RCNV_SetGrainEffect(3), RCNV_OK);
    ASSERT_EQ(RCNV_SetGrainEffectSize(2), RCNV_OK);
    // Sharpness and shadow tone share the label "シ:". Shadow tone comes first, so -15 is the
    // "-1.5" and the 20 set here is the later "+2".
    ASSERT_EQ(RCNV_SetSharpness(20), RCNV_OK);
    ASSERT_EQ(RCNV_SetShadowTone(-15), RCNV_OK);
    ASSERT_EQ(RCNV_SetRotation(4), RCNV_OK);
    // The colour item, the second "カ:", is also gone under the monochrome style; the remaining
    // "カ:OFF" is slot 11.
    EXPECT_EQ(Summary(),
              "形:HEIF&サ:L 3:2&質:FINE&増:-1 1/3 EV&ダ:DR100&ワ:OFF&フ:モノクロ&モ:+3&モ:WC:+3 MG:-12&"
              "グ:強&粒:大&カ:OFF&ブ:OFF&ス:OFF&ホ:撮影時WB&\xEF\xBC\xB7:R:0 B:0&ハ:0&シ:-1.5&シ:+2&ノ:0&"
              "美:OFF&点:OFF&デ:OFF&色:sRGB&回:左90度回転");
}

// The library accepts numbers for which the log has no text. Such a value must leave its slot
// without a text, not stop the reading. The rows share one session, but each sets all the values
// that its own slot depends on.
TEST_F(TestLogSettings, WhiteBalanceNoiseReductionAndValuesOutsideTheirMaps) {
    SendPx10();
    const struct {
        const char* name;
        std::function<RCNVResultCode()> set;
        std::size_t slot;
        std::optional<std::string> text;
    } cases[] = {
        {"colour temperature", [] { return RCNV_SetWhiteBalance(0x8007, 5500, 0, 0); }, kWhiteBalance,
         "色温度設定 5500K"},
        {"temperature off its steps", [] { return RCNV_SetWhiteBalance(0x8007, 5505, 0, 0); }, kWhiteBalance,
         std::nullopt},
        {"temperature off its steps hides another mode too",
         [] { return RCNV_SetWhiteBalance(4, 5505, 0, 0); }, kWhiteBalance, std::nullopt},
        {"temperature 0 with another mode", [] { return RCNV_SetWhiteBalance(2, 0, 0, 0); }, kWhiteBalance,
         "AUTO"},
        {"lowest and highest temperature", [] { return RCNV_SetWhiteBalance(0x8007, 10000, 0, 0); },
         kWhiteBalance, "色温度設定 10000K"},
        {"unknown mode", [] { return RCNV_SetWhiteBalance(3, 5500, 0, 0); }, kWhiteBalance, std::nullopt},
        {"shifts without a plus sign", [] { return RCNV_SetWhiteBalance(2, 0, 3, -2); }, kWhiteBalanceShift,
         "R:3 B:-2"},
        {"a shift outside its map", [] { return RCNV_SetWhiteBalance(2, 0, 10, 0); }, kWhiteBalanceShift,
         std::nullopt},
        {"noise reduction 0", [] { return RCNV_SetNoiseReduction(0); }, kNoiseReduction, "+2"},
        {"noise reduction 0x2000", [] { return RCNV_SetNoiseReduction(0x2000); }, kNoiseReduction, "0"},
        {"noise reduction 0x8000", [] { return RCNV_SetNoiseReduction(0x8000); }, kNoiseReduction, "-4"},
        {"exposure between steps", [] { return RCNV_SetExposureBias(5); }, 3, std::nullopt},
    };
    for (const auto& c : cases) {
        // The library has to take the value first; otherwise the slot would still show the
        // previous row's setting.
        ASSERT_EQ(c.set(), RCNV_OK) << c.name;
        EXPECT_EQ(Slot(c.slot), c.text) << c.name;
    }
}

// The same tone style gives two "モ:" items on the other camera but only one here. Settings that
// this camera does not offer drop out with their labels, and the rest keep their order.
TEST_F(TestLogSettings, TheOlderCameraLacksMonochromeColourAndClarity) {
    Open(Px5Camera());
    Send(WriteRaw(photos.path / "P5.ORW", Px5File()));
    ASSERT_EQ(RCNV_SetToneStyle(6), RCNV_OK);
    EXPECT_EQ(Summary(), "形:JPEG&サ:L 3:2&質:FINE&増:0 EV&ダ:DR100&フ:モノクロ&モ:0&グ:OFF&ホ:撮影時WB&"
                         "\xEF\xBC\xB7:R:0 B:0&ハ:0&シ:0&シ:0&ノ:0&点:OFF&色:sRGB&回:初期状態");
}

TEST_F(TestLogSettings, ConversionEventsCarryTheSummary) {
    TempDir debug;
    const fs::path log = debug.path / "PLRTest_20240131_235958.log";
    TestLogger logger(log.string());
    // Logged before any camera is open, so the summary is empty and the line ends with its comma.
    logger.LogConversionPreview(false, "/photos/P1.ORW");
    SendPx10();
    // Nothing is set after this point, so both later events must carry exactly this text.
    const std::string summary = Summary();
    logger.LogConversionPreview(true, "/photos/P1.ORW");
    logger.LogConversionImage(true, "/photos/P1.ORW", "P1.jpg");
    // ends_with leaves out the time stamp, which the test cannot know. In a conversion line the
    // summary stands between the source path and the output name.
    const std::vector<std::string> lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].ends_with(",CONVERSION_PREVIEW,NG,/photos/P1.ORW,")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(",CONVERSION_PREVIEW,OK,/photos/P1.ORW," + summary)) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(",CONVERSION_IMAGE,OK,/photos/P1.ORW," + summary + ",P1.jpg")) << lines[2];
}

// Each event reads the settings itself, so two threads do so at the same time. Their settings are
// equal and only the source names differ; a summary that is cut short, doubled or mixed no longer
// fits the expected line end.
TEST_F(TestLogSettings, ConversionEventsFromTwoThreadsKeepTheirOwnSummaries) {
    TempDir debug;
    const fs::path log = debug.path / "PLRTest_20240131_235958.log";
    TestLogger logger(log.string());
    SendPx10();
    const std::string summary = Summary();
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&logger, t] {
            for (int n = 0; n < 20; ++n)
                logger.LogConversionImage(true, "/photos/P" + std::to_string(t) + ".ORW", "out.jpg");
        });
    // Both threads must have finished before the file is read, or the 2 * 20 lines may not all be
    // there.
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<std::string> lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 40u);
    for (const std::string& line : lines)
        EXPECT_TRUE(line.ends_with("/P0.ORW," + summary + ",out.jpg") ||
                    line.ends_with("/P1.ORW," + summary + ",out.jpg"))
            << line;
}

} // namespace testlogsettings_test
