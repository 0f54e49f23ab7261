// The Exif label maps and the display model of the image-information pane.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "DebugLog.h"
#include "ExifLabelMaps.h"
#include "PLRImageExifInfo.h"
#include "TempDir.h"

namespace exifdisplay_test {

namespace {

// Counts every text lookup, which lets a test see how many translations creating a model costs.
std::atomic<int> g_textCalls{0};

// Texts are their keys, so the rows can be checked without a translation table.
std::string CountingText(const char* key) {
    ++g_textCalls;
    return key;
}

class ExifTextEnvironment : public ::testing::Environment {
public:
    // Runs before the first test. The text source must be in place before the label maps are
    // filled, because the labels keep the texts they got then.
    void SetUp() override { SetExifResourceTextSource(&CountingText); }
};
// Registered while globals are initialised, so that it exists before the tests run. GoogleTest
// takes ownership of the object, so it is not deleted here.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ExifTextEnvironment);

// A zeroed pair of records whose Exif fields are written by byte offset. Fields that a test does
// not set stay 0, which is a value for some rows and an empty text for others.
struct ExifRecords {
    _RCNV_EXIF_INFO exif{};
    _RCNV_OBJECT_INFO object{};

    void Set(uint32_t offset, int64_t value) {
        // Numeric fields are eight bytes wide. Copying the bytes avoids any assumption about
        // alignment, but the offset is not checked, so it must leave eight bytes inside the
        // record.
        std::memcpy(reinterpret_cast<char*>(&exif) + offset, &value, 8);
    }
    void Text(uint32_t offset, const std::string& text) {
        // No NUL is copied. A shorter text ends at the zero bytes already in the record, while one
        // that fills its field has no end mark at all.
        std::memcpy(reinterpret_cast<char*>(&exif) + offset, text.data(), text.size());
    }
};

// The value of a row by id.
std::string Value(const PLRImageExifInfo& model, uint32_t id) {
    for (const ExifViewerRow* row : model.GetViewerRows())
        if (row->id == id)
            return row->value;
    // A missing row is recorded as a failure, so it cannot pass for an empty value in a test that
    // expects "".
    ADD_FAILURE() << "no row " << id;
    return {};
}

// Builds a new model for each call, so no row can carry a value over from an earlier record.
std::string Build(const ExifRecords& records, uint32_t id) {
    PLRImageExifInfo model;
    model.BuildViewerData(&records.object, &records.exif);
    return Value(model, id);
}

TEST(ExifLabelMapsTest, TablesHoldTheirEntries) {
    FillExifLabelMaps();
    const ExifLabelMaps& maps = GetExifLabelMaps();
    // 2500 to 10000 in steps of 10 gives 7500 / 10 + 1 = 751 entries. A value between two steps,
    // such as 5605, has no label and is not rounded.
    EXPECT_EQ(maps.ColorTemperatureLabels.size(), 751U);
    EXPECT_EQ(maps.ColorTemperatureLabels.begin()->second, "2500K");
    EXPECT_EQ(maps.ColorTemperatureLabels.rbegin()->second, "10000K");
    EXPECT_EQ(LookupExifLabel(maps.ColorTemperatureLabels, 5605), "");
    EXPECT_EQ(LookupExifLabel(maps.ColorTemperatureLabels, 5600), "5600K");
    // These codes are not the numbers shown: 0 stands for "+2" and 8192 for "0". A record of zeros
    // therefore shows "+2" in row 30.
    EXPECT_EQ(LookupExifLabel(maps.NoiseReductionLabels, 0), "+2");
    EXPECT_EQ(LookupExifLabel(maps.NoiseReductionLabels, 8192), "0");
    EXPECT_EQ(maps.HighlightToneLabels.size(), 13U);
    // Tone codes are in tenths: 35 is "+3.5" and -5 is "-0.5". Whole steps drop the decimal, so
    // -20 is "-2", and zero has no sign.
    EXPECT_EQ(LookupExifLabel(maps.HighlightToneLabels, 35), "+3.5");
    EXPECT_EQ(LookupExifLabel(maps.ShadowToneLabels, -5), "-0.5");
    EXPECT_EQ(LookupExifLabel(maps.ShadowToneLabels, 0), "0");
    EXPECT_EQ(LookupExifLabel(maps.ShadowToneLabels, -20), "-2");
    EXPECT_EQ(maps.ColorLabels.size(), 9U);
    EXPECT_EQ(LookupExifLabel(maps.SharpnessLabels, -40), "-4");
    EXPECT_EQ(maps.ClarityLabels.size(), 11U);
    EXPECT_EQ(LookupExifLabel(maps.ClarityLabels, 50), "+5");
    EXPECT_EQ(LookupExifLabel(maps.ImageQualityLabels, 22), "Exif_Val_ImageQuality_FINE");
    EXPECT_EQ(LookupExifLabel(maps.RawRecordingLabels, 1), "");
    EXPECT_EQ(LookupExifLabel(maps.OutputDepthLabels, 4), "Exif_Val_OutPutDepth_10bit");
    EXPECT_EQ(maps.SceneRecognitionLabels.size(), 13U);
    EXPECT_EQ(maps.ToneStyleLabels.size(), 20U);
    EXPECT_EQ(maps.WhiteBalanceLabels.size(), 15U);
    // 0xffff, the record's "not recorded", is in no table.
    for (const ExifLabelMap* table :
         {&maps.ImageQualityLabels, &maps.WhiteBalanceLabels, &maps.FocusModeLabels, &maps.HDRModeLabels,
          &maps.ColorTemperatureLabels})
        EXPECT_EQ(LookupExifLabel(*table, 0xffff), "");
}

TEST(ExifLabelMapsTest, SecondModelTranslatesOnlyItsTitles) {
    // Creating a first model makes sure the shared label maps are already filled. Without it, this
    // test run alone would count the label texts too.
    auto first = std::make_unique<PLRImageExifInfo>();
    const int before = g_textCalls.load();
    PLRImageExifInfo second;
    // One lookup per row title is all that a further model may cost.
    EXPECT_EQ(g_textCalls.load() - before, static_cast<int>(PLRImageExifInfo::kRowCount));
}

TEST(ExifDisplayModel, NullRecordsGiveTheRowsOfZeros) {
    PLRImageExifInfo model;
    // Ids run from 0 to 58 with four unused, which leaves 59 - 4 = 55 rows. They exist before any
    // data is built, with empty values.
    ASSERT_EQ(model.GetViewerRows().size(), 55U);
    for (const ExifViewerRow* row : model.GetViewerRows())
        EXPECT_EQ(row->value, "");
    model.BuildViewerData(nullptr, nullptr);
    // The second build must replace the values and leave the number of rows as it is.
    model.BuildViewerData(nullptr, nullptr);
    const auto& rows = model.GetViewerRows();
    ASSERT_EQ(rows.size(), 55U);
    // Strictly rising ids also rule out duplicates.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1]->id, rows[i]->id);
    for (uint32_t unused : {42U, 43U, 44U, 51U})
        for (const ExifViewerRow* row : rows)
            EXPECT_NE(row->id, unused);
    EXPECT_EQ(rows.front()->title, "IMAGEINFOPAIN_MSG_DATETIMEORIGINAL");
    EXPECT_EQ(rows.back()->title, "IMAGEINFOPAIN_MSG_DATETIMEUPDATE");
    for (const ExifViewerRow* row : rows)
        EXPECT_EQ(row->display, 1U);

    // Null records act like records full of zeros, and 0 is a real value in these rows, not a
    // missing one. Rows whose table has no label for code 0 stay empty, as row 10 does below.
    EXPECT_EQ(Value(model, 19), "ISO0");
    EXPECT_EQ(Value(model, 25), "R: 0, B: 0");
    EXPECT_EQ(Value(model, 23), "WC: 0, MG: 0");
    EXPECT_EQ(Value(model, 41), "0, 0");
    EXPECT_EQ(Value(model, 6), "0.0Exif_Param_LensShiftLength_Unit");
    EXPECT_EQ(Value(model, 7), "0.0Exif_Param_LensRevolvingAngle_Unit");
    EXPECT_EQ(Value(model, 11), "Exif_Val_RawRecording_UNCOMPRESSED");
    EXPECT_EQ(Value(model, 47), "Exif_Val_HDR_OFF");
    EXPECT_EQ(Value(model, 26), "0");
    EXPECT_EQ(Value(model, 30), "+2");
    EXPECT_EQ(Value(model, 10), "");
    EXPECT_EQ(Value(model, 49), "");
    EXPECT_EQ(Value(model, 50), "");
    EXPECT_EQ(Value(model, 57), "");
    EXPECT_EQ(Value(model, 2), "");
}

// One rule of the display: the fields to set in a zeroed record, as pairs of byte offset and
// value, and the text expected in the row with this id.
struct ValueCase {
    const char* what;
    uint32_t id;
    std::vector<std::pair<uint32_t, int64_t>> fields;
    std::string expected;
};

class ExifDisplayValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ExifDisplayValueTest, RowRule) {
    const ValueCase& c = GetParam();
    ExifRecords records;
    for (const auto& [offset, value] : c.fields)
        records.Set(offset, value);
    // The case name goes with the failure message, as the generated test name holds only an index.
    EXPECT_EQ(Build(records, c.id), c.expected) << c.what;
}

// The value a field holds when the camera recorded nothing. Where a row joins two fields, one of
// them being this is enough to empty the whole row.
constexpr int64_t kNone = 0xffff;

// Row 24 uses the temperature at 1484 only if 1476 is 0x8007, and otherwise shows the label of
// 1476. Row 23 divides by ten and cuts toward zero: 35 gives +3, -15 gives -1, and 5 or -5 gives 0
// without sign. Rows 6 and 7 keep the tenth, so -3 must become "-0.3" although -3 / 10 is 0. The
// lowest 64-bit value has no positive counterpart, so the sign cannot be removed by plain
// negation. Unknown codes in a list are skipped with no separator left behind.
INSTANTIATE_TEST_SUITE_P(
    Rules, ExifDisplayValueTest,
    ::testing::Values(
        ValueCase{"temperature", 24, {{1476, 0x8007}, {1484, 5600}}, "5600K"},
        ValueCase{"temperature between steps", 24, {{1476, 0x8007}, {1484, 5605}}, ""},
        ValueCase{"temperature not recorded", 24, {{1476, 0x8007}, {1484, kNone}}, ""},
        ValueCase{"daylight", 24, {{1476, 4}}, "RawSetting_WhiteBalance_DAYLIGHT"},
        ValueCase{"shift not recorded", 25, {{1492, kNone}, {1500, 3}}, ""},
        ValueCase{"shift", 25, {{1492, 2}, {1500, -3}}, "R: +2, B: -3"},
        ValueCase{"monochrome", 23, {{1460, 35}, {1468, -15}}, "WC: +3, MG: -1"},
        ValueCase{"monochrome truncated", 23, {{1460, 5}, {1468, -5}}, "WC: 0, MG: 0"},
        ValueCase{"monochrome not recorded", 23, {{1468, kNone}}, ""},
        ValueCase{"focus area", 41, {{1628, 12}, {1636, -4}}, "12, -4"},
        ValueCase{"focus area not recorded", 41, {{1636, kNone}}, ""},
        ValueCase{"iso", 19, {{1416, 6400}}, "ISO6400"},
        ValueCase{"iso not recorded", 19, {{1416, kNone}}, ""},
        ValueCase{"lens shift negative", 6, {{1900, -15}}, "-1.5Exif_Param_LensShiftLength_Unit"},
        ValueCase{"lens shift positive", 6, {{1900, 15}}, "+1.5Exif_Param_LensShiftLength_Unit"},
        ValueCase{"lens shift small", 6, {{1900, -3}}, "-0.3Exif_Param_LensShiftLength_Unit"},
        ValueCase{"lens shift not recorded", 6, {{1900, kNone}}, ""},
        ValueCase{"lens angle lowest",
                  7,
                  {{1908, std::numeric_limits<int64_t>::min()}},
                  "-922337203685477580.8Exif_Param_LensRevolvingAngle_Unit"},
        ValueCase{"lens angle highest",
                  7,
                  {{1908, std::numeric_limits<int64_t>::max()}},
                  "+922337203685477580.7Exif_Param_LensRevolvingAngle_Unit"},
        ValueCase{
            "portrait enhancer reads 1556", 31, {{1556, 2}, {1548, 10}}, "Exif_Val_PortraitEnhancer_SOFT"},
        ValueCase{"clarity reads 1548", 32, {{1556, 2}, {1548, 10}}, "+1"},
        ValueCase{"label unknown", 10, {{1320, kNone}}, ""},
        ValueCase{"scenes",
                  50,
                  {{1764, 3}, {1772, 16}, {1780, 0x99}, {1788, 32}},
                  "Exif_Val_SceneRecognition_PERSON / Exif_Val_SceneRecognition_LANDSCAPE"},
        ValueCase{"first scene unknown",
                  50,
                  {{1764, 2}, {1772, 0x99}, {1780, 16}},
                  "Exif_Val_SceneRecognition_PERSON"},
        ValueCase{"scene count zero", 50, {{1764, 0}, {1772, 16}}, ""},
        ValueCase{"scene count negative", 50, {{1764, -1}, {1772, 16}}, ""},
        ValueCase{"regions",
                  49,
                  {{1676, 2}, {1684, 1}, {1692, 7}},
                  "Exif_Val_RegionOfInterestInfo_PERSON / Exif_Val_RegionOfInterestInfo_TRAIN"}));

TEST(ExifDisplayModel, UnknownSceneCodesAreTracedOnce) {
    testsupport::TempDir dir;
    const auto log = dir / "PLR.log";
    DebugLogOpen(log.c_str());
    ExifRecords records;
    records.Set(1764, 3);
    records.Set(1772, 16);
    records.Set(1780, 0x99);
    records.Set(1788, 32);
    // Each Build uses a new model, and both records hold 0x99. Since one trace is expected in all,
    // the codes already traced must be remembered outside the model.
    Build(records, 50);
    records.Set(1764, 2);
    records.Set(1772, 0x99);
    records.Set(1780, 16);
    Build(records, 50);
    // The log is closed before it is read, so its lines are all in the file.
    DebugLogClose();
    std::ifstream in(log);
    std::string line;
    int traced = 0;
    while (std::getline(in, line))
        if (line.find("skip SceneRecognition [0x99]") != std::string::npos) {
            ++traced;
            // The trace line must name the function that skipped the code.
            EXPECT_NE(line.find("BuildViewerData"), std::string::npos);
        }
    EXPECT_EQ(traced, 1);
}

TEST(ExifDisplayModel, CountsAboveTheRoomReadTheRoom) {
    ExifRecords records;
    // Region codes 1..10 fill the room; the scene count (the next field) must not be read as a code.
    for (uint32_t i = 0; i < 10; ++i)
        records.Set(1684 + i * 8, 1 + i % 7);
    // The tenth region code ends at 1684 + 80 = 1764, where the scene count begins. The value 3 is
    // also a region code with a label, so reading one too many would add a visible entry.
    records.Set(1764, 3);
    records.Set(1676, 11);
    const std::string regions = Build(records, 49);
    size_t separators = 0;
    for (size_t at = regions.find(" / "); at != std::string::npos; at = regions.find(" / ", at + 1))
        ++separators;
    // Ten labels have nine separators between them; an eleventh code read from the next field
    // would make ten.
    EXPECT_EQ(separators, 9U);
    // Sixteen scene codes, then the lens fields; a count of 1000 reads the sixteen only.
    for (uint32_t i = 0; i < 16; ++i)
        records.Set(1772 + i * 8, 0x20);
    records.Set(1764, 1000);
    // Sixteen scene codes end at 1772 + 128 = 1900, the lens shift field. It is given the code of
    // PERSON, which no scene slot holds, so that name in the text would show a read past the room.
    records.Set(1900, 0x10);
    const std::string scenes = Build(records, 50);
    EXPECT_EQ(scenes.find("PERSON"), std::string::npos);
    separators = 0;
    for (size_t at = scenes.find(" / "); at != std::string::npos; at = scenes.find(" / ", at + 1))
        ++separators;
    // Sixteen equal labels give fifteen separators, so repeated codes are listed each time and not
    // merged.
    EXPECT_EQ(separators, 15U);
}

TEST(ExifDisplayModel, TextsAndFileRows) {
    ExifRecords records;
    // This text starts directly after the 20-byte field at offset 0. If the first field were read
    // up to a NUL, the row would run on into "E-M1X".
    records.Text(20, "E-M1X");
    // A full field without NUL stays within its 20 bytes.
    records.Text(0, std::string(20, 'W'));
    // Fills the date to its last byte, so no NUL ends it and the row must stop by length, at 23
    // characters.
    std::memset(records.object.CapDate, 'D', sizeof(records.object.CapDate));
    std::strcpy(records.object.FileName, "P1010001.ORW");
    std::strcpy(records.object.ModDate, "2024/05/06 07:08:09");
    // 1048576 is 1024 * 1024, shown as "1.00MB"; 1572864 is one and a half times that.
    records.object.size = 1048576;
    PLRImageExifInfo model;
    model.BuildViewerData(&records.object, &records.exif);
    EXPECT_EQ(Value(model, 1), std::string(20, 'W'));
    EXPECT_EQ(Value(model, 2), "E-M1X");
    EXPECT_EQ(Value(model, 0), std::string(23, 'D'));
    EXPECT_EQ(Value(model, 56), "P1010001.ORW");
    EXPECT_EQ(Value(model, 58), "2024/05/06 07:08:09");
    EXPECT_EQ(Value(model, 57), "1.00MB");
    // A single byte rounds to "0.00MB" but still shows a size. Only a size of 0 leaves the row
    // empty, as the last check expects.
    records.object.size = 1;
    EXPECT_EQ(Build(records, 57), "0.00MB");
    records.object.size = 1572864;
    EXPECT_EQ(Build(records, 57), "1.50MB");
    records.object.size = 0;
    EXPECT_EQ(Build(records, 57), "");
}

} // namespace

} // namespace exifdisplay_test
