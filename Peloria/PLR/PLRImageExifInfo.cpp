/*
 * Turns the library's object and EXIF records into rows of id, title and display text. The
 * constant table kRows states for each row which record to read, at which byte position and by
 * which formatting rule. BuildViewerData copies both records into private buffers, lets BuildValue
 * format each row from them, and sorts the rows by id. The constructor fills the label maps that
 * the formatting relies on and creates the same rows with empty values. The object owns its rows
 * through raw pointers, and each build deletes and recreates them.
 */
#include "PLRImageExifInfo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>

#include "DebugLog.h"
#include "ExifLabelMaps.h"

namespace {

// Byte positions below hold only for records of exactly these sizes, so a changed library header
// stops the build here instead of shifting values.
static_assert(sizeof(_RCNV_EXIF_INFO) == 3980);
static_assert(sizeof(_RCNV_OBJECT_INFO) == 2539);

// The rows read the records by byte position, which is the records' format; the library's header
// names some of these bytes its own way, so each position is checked against its field there.
template <size_t Actual, size_t Expected> constexpr uint32_t At() {
    // Takes both positions as template arguments, so the check costs nothing at run time and a
    // mismatch shows the two numbers in the compiler's message.
    static_assert(Actual == Expected, "record field moved");
    return Expected;
}
// Pairs a field name with its expected position: OBJECT_AT(size, 8) compiles only while size lies
// 8 bytes into the record, and then yields 8.
#define EXIF_AT(field, offset) At<offsetof(_RCNV_EXIF_INFO, field), offset>()
#define OBJECT_AT(field, offset) At<offsetof(_RCNV_OBJECT_INFO, field), offset>()

// Numeric rules other than label, list and file size show an empty value for this number. Fields
// are compared as 64-bit values, so -1 is not mistaken for it and is shown as a real negative.
constexpr int64_t kNotRecorded = 0xffff;

// Selects the branch of BuildValue; a new rule needs a case there.
enum class Rule {
    Text,
    Label,
    Tenths,
    Iso,
    Monochrome,
    WhiteBalance,
    WBShift,
    FocusArea,
    CodeList,
    FileSize
};
enum class Record { Exif, Object };

// Filled by position in kRows, so reordering members would silently change what the rows mean.
// Label and CodeList rows need a table, and Tenths rows need a unit key in extra.
struct RowSpec {
    uint32_t id;
    const char* titleKey;
    Rule rule;
    Record record;
    uint32_t offset;
    uint32_t width = 0;   // text: field width; code list: room of the list
    uint32_t offset2 = 0; // second field of a pair; code list: the first code
    // A pointer to member: it names the map, and BuildValue applies it to the ExifLabelMaps object
    // when a value is formatted, so the rows can exist before the maps are filled.
    ExifLabelMap ExifLabelMaps::*table = nullptr;
    const char* extra = nullptr; // unit key, or the code list's trace text
};

using M = ExifLabelMaps;

// Ids are not array positions: 42 to 44 and 51 are absent. Changing the number of rows means
// changing kRowCount too, because missing initialisers would leave rows with a null title key.
// Code lists must fit their room: ten 8-byte codes from 1684 end at 1764, where the next count
// starts, and sixteen from 1772 end at 1900.
const std::array<RowSpec, PLRImageExifInfo::kRowCount> kRows = {{
    {0, "IMAGEINFOPAIN_MSG_DATETIMEORIGINAL", Rule::Text, Record::Object, OBJECT_AT(CapDate, 2448), 23},
    {1, "IMAGEINFOPAIN_MSG_IMAGEWIDTHLENGTH", Rule::Text, Record::Exif, EXIF_AT(strImageSize, 0), 20},
    {2, "IMAGEINFOPAIN_MSG_MODEL", Rule::Text, Record::Exif, EXIF_AT(strCamera, 20), 256},
    {3, "Exif_Param_CameraSerial", Rule::Text, Record::Exif, EXIF_AT(strBodySerialNumber, 276), 256},
    {4, "Exif_Param_Lens", Rule::Text, Record::Exif, EXIF_AT(strLens, 532), 256},
    {5, "Exif_Param_LensSerial", Rule::Text, Record::Exif, EXIF_AT(strLensSerialNumber, 788), 256},
    {6, "Exif_Param_LensShiftLength", Rule::Tenths, Record::Exif, EXIF_AT(lMakerTag144E, 1900), 0, 0, nullptr,
     "Exif_Param_LensShiftLength_Unit"},
    {7, "Exif_Param_LensRevolvingAngle", Rule::Tenths, Record::Exif, EXIF_AT(lMakerTag144F, 1908), 0, 0,
     nullptr, "Exif_Param_LensRevolvingAngle_Unit"},
    {8, "IMAGEINFOPAIN_MSG_FOCALLENGTH", Rule::Text, Record::Exif, EXIF_AT(strFocalLength, 1044), 20},
    {9, "IMAGEINFOPAIN_MSG_SOFTWARE", Rule::Text, Record::Exif, EXIF_AT(strSoftware, 1064), 256},
    {10, "Exif_Param_ImageQuality", Rule::Label, Record::Exif, EXIF_AT(lImageQuality, 1320), 0, 0,
     &M::ImageQualityLabels},
    {11, "Exif_Param_RawRecording", Rule::Label, Record::Exif, EXIF_AT(lOrwHeaderValue, 1328), 0, 0,
     &M::RawRecordingLabels},
    {12, "Exif_Param_OutPutDepth", Rule::Label, Record::Exif, EXIF_AT(lBitDepth, 1336), 0, 0,
     &M::OutputDepthLabels},
    {13, "Exif_Param_DigitalTeleConv", Rule::Label, Record::Exif, EXIF_AT(lRawFrame, 1344), 0, 0,
     &M::DigitalTeleConvLabels},
    {14, "IMAGEINFOPAIN_MSG_COLORSPACE", Rule::Label, Record::Exif, EXIF_AT(lColorManagement, 1352), 0, 0,
     &M::ColorSpaceLabels},
    {15, "Exif_Param_ExposureProgram", Rule::Label, Record::Exif, EXIF_AT(lExposureProgram, 1360), 0, 0,
     &M::ExposureProgramLabels},
    {16, "Exif_Param_MeteringMode", Rule::Label, Record::Exif, EXIF_AT(lMeteringMode, 1368), 0, 0,
     &M::MeteringModeLabels},
    {17, "IMAGEINFOPAIN_MSG_EXPOSURETIME", Rule::Text, Record::Exif, EXIF_AT(strShutterSpeed, 1376), 20},
    {18, "IMAGEINFOPAIN_MSG_APERTUREVALUE", Rule::Text, Record::Exif, EXIF_AT(strAperture, 1396), 20},
    {19, "IMAGEINFOPAIN_MSG_ISOSPEED", Rule::Iso, Record::Exif, EXIF_AT(lISOSensitivity, 1416)},
    {20, "IMAGEINFOPAIN_MSG_EXPOSUREBIASVALUE", Rule::Text, Record::Exif, EXIF_AT(strExposureBias, 1424), 20},
    {21, "Exif_Param_DynamicRange", Rule::Label, Record::Exif, EXIF_AT(lDynamicRange, 1444), 0, 0,
     &M::DynamicRangeLabels},
    {22, "Exif_Param_ToneStyle", Rule::Label, Record::Exif, EXIF_AT(lToneStyle, 1452), 0, 0,
     &M::ToneStyleLabels},
    {23, "Exif_Param_MonochromaticColor", Rule::Monochrome, Record::Exif, EXIF_AT(lBlackImageTone1, 1460), 0,
     EXIF_AT(lBlackImageTone2, 1468)},
    {24, "Exif_Param_WhiteBalance", Rule::WhiteBalance, Record::Exif, EXIF_AT(lWhiteBalance, 1476), 0,
     EXIF_AT(lMakerTag1005, 1484)},
    {25, "Exif_Param_WBShift", Rule::WBShift, Record::Exif, EXIF_AT(lMakerTag100A1, 1492), 0,
     EXIF_AT(lMakerTag100A2, 1500)},
    {26, "Exif_Param_HighlightTone", Rule::Label, Record::Exif, EXIF_AT(lToneTag1041, 1508), 0, 0,
     &M::HighlightToneLabels},
    {27, "Exif_Param_ShadowTone", Rule::Label, Record::Exif, EXIF_AT(lToneTag1040, 1516), 0, 0,
     &M::ShadowToneLabels},
    {28, "Exif_Param_ColorMode", Rule::Label, Record::Exif, EXIF_AT(lColor, 1524), 0, 0, &M::ColorLabels},
    {29, "Exif_Param_Sharpness", Rule::Label, Record::Exif, EXIF_AT(lSharpness, 1532), 0, 0,
     &M::SharpnessLabels},
    {30, "Exif_Param_NoiseReduction", Rule::Label, Record::Exif, EXIF_AT(lNoiseReduction, 1540), 0, 0,
     &M::NoiseReductionLabels},
    // Rows 31 and 32 read their fields against byte order, as the record is known to be filled.
    {31, "Exif_Param_PortraitEnhancer", Rule::Label, Record::Exif, EXIF_AT(lPortraitEnhancer, 1556), 0, 0,
     &M::PortraitEnhancerLabels},
    {32, "Exif_Param_Clarity", Rule::Label, Record::Exif, EXIF_AT(lClarity, 1548), 0, 0, &M::ClarityLabels},
    {33, "Exif_Param_OAQMode", Rule::Label, Record::Exif, EXIF_AT(lMakerTag1045, 1564), 0, 0,
     &M::OpticAcuityLabels},
    {34, "Exif_Param_ColorLustreEffect", Rule::Label, Record::Exif, EXIF_AT(lGrainEffect, 1572), 0, 0,
     &M::ColorLustreEffectLabels},
    {35, "Exif_Param_ColorLustreBlue", Rule::Label, Record::Exif, EXIF_AT(lMakerTag104E, 1580), 0, 0,
     &M::ColorLustreBlueLabels},
    {36, "Exif_Param_GrainEffect", Rule::Label, Record::Exif, EXIF_AT(lMakerTag1047, 1588), 0, 0,
     &M::GrainEffectLabels},
    {37, "Exif_Param_GrainEffectSize", Rule::Label, Record::Exif, EXIF_AT(lGrainSize, 1596), 0, 0,
     &M::GrainEffectSizeLabels},
    {38, "Exif_Param_SmoothSkinEffect", Rule::Label, Record::Exif, EXIF_AT(lMakerTag104A, 1604), 0, 0,
     &M::SmoothSkinEffectLabels},
    {39, "Exif_Param_FocusMode", Rule::Label, Record::Exif, EXIF_AT(lMakerTag102DKind, 1612), 0, 0,
     &M::FocusModeLabels},
    {40, "Exif_Param_FocusPriority", Rule::Label, Record::Exif, EXIF_AT(lMakerTag102BValue, 1620), 0, 0,
     &M::FocusPriorityLabels},
    {41, "Exif_Param_FocusAreaPosition", Rule::FocusArea, Record::Exif, EXIF_AT(lMakerTag1023Value1, 1628), 0,
     EXIF_AT(lMakerTag1023Value2, 1636)},
    {45, "Exif_Param_ShutterType", Rule::Label, Record::Exif, EXIF_AT(lShutterType, 1644), 0, 0,
     &M::ShutterTypeLabels},
    {46, "Exif_Param_CompositeImage", Rule::Label, Record::Exif, EXIF_AT(lCompositeImage, 1652), 0, 0,
     &M::CompositeImageLabels},
    {47, "Exif_Param_HDRMode", Rule::Label, Record::Exif, EXIF_AT(lDynamicRangeKind, 1660), 0, 0,
     &M::HDRModeLabels},
    {48, "Exif_Param_MutiExposure", Rule::Label, Record::Exif, EXIF_AT(lMakerTag1037, 1668), 0, 0,
     &M::MultiExposureLabels},
    {49, "Exif_Param_RegionOfInterestInfo", Rule::CodeList, Record::Exif, EXIF_AT(lFocusAreaCount, 1676), 10,
     EXIF_AT(lFocusArea, 1684), &M::RegionOfInterestLabels, "skip RegionOfInterestInfo [0x%llx]"},
    {50, "Exif_Param_SceneRecognition", Rule::CodeList, Record::Exif, EXIF_AT(lMakerListCount, 1764), 16,
     EXIF_AT(lMakerList, 1772), &M::SceneRecognitionLabels, "skip SceneRecognition [0x%llx]"},
    {52, "Exif_Param_Copyright1", Rule::Text, Record::Exif, EXIF_AT(strCopyrightPhotographer, 1932), 512},
    {53, "Exif_Param_Copyright2", Rule::Text, Record::Exif, EXIF_AT(strCopyrightEditor, 2444), 512},
    {54, "Exif_Param_Artist", Rule::Text, Record::Exif, EXIF_AT(strArtist, 2956), 512},
    {55, "Exif_Param_Comment", Rule::Text, Record::Exif, EXIF_AT(strUserComment, 3468), 512},
    {56, "IMAGEINFOPAIN_MSG_FILENAME", Rule::Text, Record::Object, OBJECT_AT(FileName, 16), 256},
    {57, "IMAGEINFOPAIN_MSG_FILESIZE", Rule::FileSize, Record::Object, OBJECT_AT(size, 8)},
    {58, "IMAGEINFOPAIN_MSG_DATETIMEUPDATE", Rule::Text, Record::Object, OBJECT_AT(ModDate, 2471), 20},
}};

// Zero-filled private copies of the two records, read by byte position.
struct Records {
    // The zero fill stands in for a record passed as null: its texts and its file size come out
    // empty, and its other numbers read as 0.
    std::array<uint8_t, sizeof(_RCNV_EXIF_INFO)> exif{};
    std::array<uint8_t, sizeof(_RCNV_OBJECT_INFO)> object{};

    // Both offsets of a row refer to the same record, so one Record value serves for the pair.
    const uint8_t* Base(Record record) const { return record == Record::Exif ? exif.data() : object.data(); }
    int64_t Number(Record record, uint32_t offset) const {
        int64_t value = 0;
        // Copied byte by byte because positions such as 1900 are not multiples of eight, so
        // reading through an int64_t pointer would be misaligned. It reads eight bytes in native
        // order without a range check; the offset must leave that much room.
        std::memcpy(&value, Base(record) + offset, sizeof(value));
        return value;
    }
    std::string Text(Record record, uint32_t offset, uint32_t width) const {
        const char* field = reinterpret_cast<const char*>(Base(record) + offset);
        // Searching no further than the width keeps a field without a terminator from running into
        // its neighbour; such a field is taken whole.
        const void* nul = std::memchr(field, '\0', width);
        return std::string(field, nul != nullptr ? static_cast<const char*>(nul) - field : width);
    }
};

std::string Decimal(int64_t n) {
    return std::to_string(n);
}

// Adds a plus to positive numbers: 3 gives "+3", while 0 and -3 stay "0" and "-3".
std::string SignedForm(int64_t n) {
    return n >= 1 ? "+" + Decimal(n) : Decimal(n);
}

// q.r of |n| tenths, the unit text, and the sign; exact for every 64-bit value.
std::string TenthsWithUnit(int64_t n, const char* unitKey) {
    // Negating in unsigned arithmetic avoids the overflow that negating the smallest 64-bit value
    // would cause. Working on the magnitude also keeps the sign of small values: for -5 the
    // quotient is 0 and the remainder 5, giving "-0.5" plus the unit.
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    std::string text = std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
    if (n < 0)
        text = "-" + text;
    text += ExifResourceText(unitKey);
    // 15 becomes "+1.5" followed by the unit, and 0 becomes "0.0" with no sign.
    if (n > 0)
        text = "+" + text;
    return text;
}

// Megabytes with two decimals, whatever the process locale is.
std::string FileSizeText(uint64_t size) {
    // A size of zero, which is also what a missing object record reads as, leaves the value empty
    // instead of showing "0.00MB".
    if (size == 0)
        return {};
    char buffer[64];
    // 1572864 bytes divided by 1048576 gives "1.50". Even the largest 64-bit size needs 14 digits
    // before the point, so the buffer is ample and the error code needs no check.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(size) / 1048576.0,
                                      std::chars_format::fixed, 2);
    // to_chars writes no terminator, so the end comes from result.ptr.
    return std::string(buffer, result.ptr) + "MB";
}

// Joins the labels of a counted list of 8-byte codes with " / ". The count lies at row.offset and
// the first code at row.offset2.
std::string CodeList(const Records& records, const RowSpec& row, const ExifLabelMap& table) {
    int64_t count = records.Number(row.record, row.offset);
    // Zero and negative counts give an empty value, before the first code is read.
    if (count < 1)
        return {};
    // The record has room for so many codes; a larger count reads the room.
    count = std::min<int64_t>(count, row.width);
    // The first code goes through LookupExifLabel, unlike the later ones, which are searched
    // directly so that unknown codes can be traced and left out.
    std::string value = LookupExifLabel(table, records.Number(row.record, row.offset2));
    for (int64_t i = 1; i < count; ++i) {
        const int64_t code = records.Number(row.record, row.offset2 + static_cast<uint32_t>(i) * 8);
        const auto found = table.find(code);
        if (found == table.end()) {
            // row.extra serves as the format string, so the table's text must take exactly one
            // unsigned long long argument, as "%llx" does.
            DebugLogWrite(__FILE__, "BuildViewerData", __LINE__, 0, row.extra,
                          static_cast<unsigned long long>(code));
            continue;
        }
        // Keeps a separator from leading the text when the first label is empty.
        if (!value.empty())
            value += " / ";
        value += found->second;
    }
    return value;
}

// Formats one row from the private copies, and expects the label maps to have been filled by the
// constructor.
std::string BuildValue(const Records& records, const RowSpec& row) {
    const ExifLabelMaps& maps = GetExifLabelMaps();
    // Lambdas, so a number is read only when the chosen rule asks for it; in a Text row these
    // bytes are characters, and in a row with one field offset2 is 0.
    const auto first = [&] { return records.Number(row.record, row.offset); };
    const auto second = [&] { return records.Number(row.record, row.offset2); };
    switch (row.rule) {
    case Rule::Text:
        return records.Text(row.record, row.offset, row.width);
    case Rule::Label:
        return LookupExifLabel(maps.*row.table, first());
    case Rule::Tenths:
        return first() == kNotRecorded ? std::string() : TenthsWithUnit(first(), row.extra);
    // Shows the number without a plus sign, so 400 reads "ISO400".
    case Rule::Iso:
        return first() == kNotRecorded ? std::string() : "ISO" + Decimal(first());
    case Rule::Monochrome:
        // Both halves must be recorded; one missing number empties the whole value instead of
        // showing half a pair.
        if (first() == kNotRecorded || second() == kNotRecorded)
            return {};
        // The fields hold tenfold values and integer division drops the remainder toward zero: 30
        // and -20 give "WC: +3, MG: -2".
        return "WC: " + SignedForm(first() / 10) + ", MG: " + SignedForm(second() / 10);
    case Rule::WhiteBalance:
        // For code 0x8007 the label comes from the second field and its own table; other codes are
        // looked up directly by the first field.
        return first() == 0x8007 ? LookupExifLabel(maps.ColorTemperatureLabels, second())
                                 : LookupExifLabel(maps.WhiteBalanceLabels, first());
    case Rule::WBShift:
        if (first() == kNotRecorded || second() == kNotRecorded)
            return {};
        // Shown as stored, without the division by ten of the monochrome pair: 2 and -3 give "R:
        // +2, B: -3".
        return "R: " + SignedForm(first()) + ", B: " + SignedForm(second());
    case Rule::FocusArea:
        if (first() == kNotRecorded || second() == kNotRecorded)
            return {};
        // Plain coordinates of the pair, so no plus signs are added.
        return Decimal(first()) + ", " + Decimal(second());
    case Rule::CodeList:
        return CodeList(records, row, maps.*row.table);
    case Rule::FileSize:
        return FileSizeText(static_cast<uint64_t>(first()));
    }
    // Reached only by a rule value without a case. Leaving out a default lets compilers warn when
    // a new Rule is not handled.
    return {};
}

} // namespace

PLRImageExifInfo::PLRImageExifInfo() {
    // Comes before a value can be built, since BuildValue looks its labels up in these maps.
    FillExifLabelMaps();
    // The rows made here carry their titles and empty values, so the full list of rows exists
    // before the first build.
    m_rows.reserve(kRowCount);
    for (const RowSpec& row : kRows)
        m_rows.push_back(new ExifViewerRow{row.id, 1, ExifResourceText(row.titleKey), {}});
}

PLRImageExifInfo::~PLRImageExifInfo() {
    DeleteRows();
}

// True for ids 0, 56, 57 and 58, the rows taken from the object record; false for other ids,
// including those absent from the table.
bool PLRImageExifInfo::ReadsObjectInfo(uint32_t id) {
    return std::any_of(kRows.begin(), kRows.end(),
                       [id](const RowSpec& row) { return row.id == id && row.record == Record::Object; });
}

// Ends the life of rows handed out earlier, so pointers to them must not be kept across a build.
// Clearing the vector afterwards prevents a second delete of the same rows.
void PLRImageExifInfo::DeleteRows() {
    for (ExifViewerRow* row : m_rows)
        delete row;
    m_rows.clear();
}

// Either record may be null; its rows are still created, from zeros, so the list always has the
// same ids.
void PLRImageExifInfo::BuildViewerData(const _RCNV_OBJECT_INFO* objectInfo, const _RCNV_EXIF_INFO* exifInfo) {
    // Keeps the caller's pointers as given, without copying the records, so they stay usable only
    // as long as the caller's records live. The row values do not depend on them once built.
    m_objectInfo = objectInfo;
    m_exifInfo = exifInfo;
    DeleteRows();
    Records records;
    // Copies the full size of the record, so the pointer must refer to a complete one.
    if (objectInfo != nullptr)
        std::memcpy(records.object.data(), objectInfo, records.object.size());
    if (exifInfo != nullptr)
        std::memcpy(records.exif.data(), exifInfo, records.exif.size());
    m_rows.reserve(kRowCount);
    for (const RowSpec& row : kRows)
        m_rows.push_back(
            new ExifViewerRow{row.id, 1, ExifResourceText(row.titleKey), BuildValue(records, row)});
    // Puts the rows in id order whatever the order of the table. The ids are unique, so it does
    // not matter that std::sort is not stable.
    std::sort(m_rows.begin(), m_rows.end(),
              [](const ExifViewerRow* a, const ExifViewerRow* b) { return a->id < b->id; });
}
