// Value tables and text helpers of the Exif display block.
#include "ImageClass.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "CDebugLogMac.h"
#include "exif.h"

namespace {

// A single value.
constexpr ExifCodeRow V(long value, long code) {
    return {value, value, code};
}
// Every value from low to high.
constexpr ExifCodeRow R(long low, long high, long code) {
    return {low, high, code};
}

// Codes the table does not hold need not be errors: FindCode reports them as kNotFound and its
// caller picks the fallback. Several raw values may share one code, as 1 and 2 do here.
constexpr ExifCodeRow kImageQualityRows[] = {V(0, 3), V(1, 2), V(2, 2), V(3, 3), V(4, 3), V(5, 3), V(6, 6)};
constexpr ExifCodeRow kHeifImageQuality[] = {V(0, 0x14), V(1, 0x16), V(2, 0x16), V(3, 0x17),
                                             V(4, 0x17), V(5, 0x17), V(6, 0x15)};
constexpr ExifCodeRow kExposureProgram[] = {V(0xFFFF, 1), V(1, 4), V(2, 1), V(3, 2), V(4, 3)};
constexpr ExifCodeRow kMeteringMode[] = {V(0xFFFF, 1), V(1, 1), V(2, 2), V(3, 4), V(5, 3)};
// FillExifInfo consults this table just for the saturation values 0x300 to 0x303, 0x310 and 0x500
// to 0x503. For other saturations it takes the tone style from kToneStyle1 with a different tag,
// so a change to another row here does not alter the display block.
constexpr ExifCodeRow kToneStyle2[] = {
    V(0xFFFF, 6), V(0, 6),       V(0x80, 6),    V(0xC0, 6),    V(0xE0, 6),    V(0x100, 6),  V(0x180, 6),
    V(0x200, 6),  V(0x300, 6),   V(0x301, 8),   V(0x302, 7),   V(0x303, 9),   V(0x400, 6),  V(0x4C0, 6),
    V(0x4E0, 6),  V(0x500, 0xC), V(0x501, 0xE), V(0x502, 0xD), V(0x503, 0xF), V(0x8000, 6), V(0x310, 0xA)};
constexpr ExifCodeRow kToneStyle1[] = {V(0, 1),        V(0x100, 1),     V(0x110, 1),    V(0x120, 3),
                                       V(0x130, 1),    V(0x200, 2),     V(0x500, 5),    V(0x501, 4),
                                       V(0x600, 0xB),  V(0x7000, 0x10), V(0x700, 0x10), V(0x800, 0x11),
                                       V(0x900, 0x12), V(0xA00, 0x13),  V(0xB00, 0x14)};
// Shares its raw values with kToneStyle2: the same saturation tag yields either a colour step from
// here or a tone style from there. The rows that name a tone style carry 0 here.
constexpr ExifCodeRow kColorMode[] = {V(0xFFFF, 0),       V(0, 0),       V(0x80, 10),   V(0xC0, 30),
                                      V(0xE0, 40),        V(0x100, 20),  V(0x180, -10), V(0x200, -10),
                                      R(0x300, 0x303, 0), V(0x400, -20), V(0x4C0, -30), V(0x4E0, -40),
                                      R(0x500, 0x503, 0), V(0x8000, 0),  V(0x310, 0)};
constexpr ExifCodeRow kWhiteBalance[] = {V(0x8000, 2),     V(0, 2),
                                         V(1, 0x8020),     V(2, 0x8021),
                                         V(0x100, 4),      V(0x200, 0x8006),
                                         V(0x300, 0x8001), V(0x301, 0x8002),
                                         V(0x302, 0x8003), V(0x400, 6),
                                         V(0x600, 8),      V(0xF00, 0x8008),
                                         V(0xF01, 0x8009), R(0xF02, 0xF04, 0x800A),
                                         V(0xFF0, 0x8007)};
// The sign turns over: raw -16 becomes +10 and raw 16 becomes -10. The scale is also lopsided,
// since everything from 32 to 64 ends at -20 while the negative side goes on in steps of 5 up to
// 40. A value between two steps, such as -60, matches no row.
constexpr ExifCodeRow kShadowToneRows[] = {V(0xFFFF, 0), V(-64, 40), V(-56, 35), V(-48, 30),    V(-40, 25),
                                           V(-32, 20),   V(-24, 15), V(-16, 10), V(-8, 5),      V(0, 0),
                                           V(8, -5),     V(16, -10), V(24, -15), R(32, 64, -20)};
// The raw values are not in numeric order of strength: 0x82 sits between 2 and 3, and 0x84 between
// 3 and 4, as the half steps -10 and +10. The codes therefore cannot be computed from the raw
// value.
constexpr ExifCodeRow kSharpness[] = {V(0xFFFF, 0), V(0, -40), V(1, -30), V(2, -20), V(0x82, -10), V(3, 0),
                                      V(0x84, 10),  V(4, 20),  V(5, 30),  V(6, 40),  V(0x8000, 0)};
constexpr ExifCodeRow kNoiseReduction[] = {
    V(0xFFFF, 0x2000), V(0x1E0, 0x5000), V(0x1C0, 0x6000), V(0x100, 0),      V(0x180, 0x1000),
    V(0, 0x2000),      V(0x280, 0x3000), V(0x200, 0x4000), V(0x2C0, 0x7000), V(0x2E0, 0x8000)};
constexpr ExifCodeRow kPortraitEnhancer[] = {V(0xFFFF, 1), V(0, 1),    V(0x10, 2), V(0x20, 2),
                                             V(0x30, 3),   V(0x40, 3), V(0x50, 4), V(0x60, 4)};
constexpr ExifCodeRow kClarityRows[] = {V(0xFFFF, 0),  V(-5000, -50), V(-4000, -40), V(-3000, -30),
                                        V(-2000, -20), V(-1000, -10), V(0, 0),       V(1000, 10),
                                        V(2000, 20),   V(3000, 30),   V(4000, 40),   V(5000, 50)};
// Byte values: 0x00 to 0x12 in steps of +10, 0xFF down to 0xEE in steps of -10.
constexpr ExifCodeRow kBlackImageToneRows[] = {
    V(0xFFFF, 0),  V(0x00, 0),    V(0x01, 10),   V(0x02, 20),   V(0x03, 30),   V(0x04, 40),   V(0x05, 50),
    V(0x06, 60),   V(0x07, 70),   V(0x08, 80),   V(0x09, 90),   V(0x0A, 100),  V(0x0B, 110),  V(0x0C, 120),
    V(0x0D, 130),  V(0x0E, 140),  V(0x0F, 150),  V(0x10, 160),  V(0x11, 170),  V(0x12, 180),  V(0xFF, -10),
    V(0xFE, -20),  V(0xFD, -30),  V(0xFC, -40),  V(0xFB, -50),  V(0xFA, -60),  V(0xF9, -70),  V(0xF8, -80),
    V(0xF7, -90),  V(0xF6, -100), V(0xF5, -110), V(0xF4, -120), V(0xF3, -130), V(0xF2, -140), V(0xF1, -150),
    V(0xF0, -160), V(0xEF, -170), V(0xEE, -180)};
constexpr ExifCodeRow kSmoothSkinEffect[] = {V(0xFFFF, 1), V(0, 1), V(0x20, 2), V(0x40, 3)};
constexpr ExifCodeRow kGrainEffect[] = {V(0xFFFF, 1), V(0, 1),    V(0x10, 2),
                                        V(0x20, 2),   V(0x30, 3), V(0x40, 3)};
constexpr ExifCodeRow kGrainEffectSize[] = {V(0xFFFF, 1), V(0, 1), V(0x10, 1), V(0x20, 2)};
constexpr ExifCodeRow kShutterType[] = {V(0xFFFF, 0), V(0, 1), V(0x10, 1), V(1, 2), V(3, 3)};
// The codes 30 to 32, 0x100 and 0x1000 map to 0, and FillFocusAreas drops exactly these before
// they reach the display list. Keep its list of exceptions in step with the rows of code 0 here.
constexpr ExifCodeRow kRegionOfInterestInfo[] = {
    R(1, 10, 1),      V(11, 5),   V(12, 4),   V(13, 4),         R(14, 18, 2), R(19, 22, 3),
    R(23, 25, 6),     V(26, 7),   V(27, 7),   V(28, 2),         V(29, 2),     R(30, 32, 0),
    R(0x41, 0x43, 2), V(0x45, 2), V(0x46, 2), R(0x81, 0x86, 2), V(0x100, 0),  V(0x1000, 0)};

} // namespace

// The first member is the default that ExifToCAMKIT returns for an unlisted value. FillExifInfo
// does not use it and passes its own fallback to Lookup, and the two can differ: an unlisted
// exposure program gives 1 through ExifToCAMKIT but 0 in the display block.
const ExifCodeTable ImageClass::lImageQuality_tbl{2, kImageQualityRows};
const ExifCodeTable ImageClass::lHeifImageQuality_tbl{0x14, kHeifImageQuality};
const ExifCodeTable ImageClass::lExposureProgram_tbl{1, kExposureProgram};
const ExifCodeTable ImageClass::lMeteringMode_tbl{1, kMeteringMode};
const ExifCodeTable ImageClass::lToneStyle2_tbl{1, kToneStyle2};
const ExifCodeTable ImageClass::lToneStyle1_tbl{1, kToneStyle1};
const ExifCodeTable ImageClass::lColorMode_tbl{0, kColorMode};
const ExifCodeTable ImageClass::lWhiteBalance_tbl{2, kWhiteBalance};
const ExifCodeTable ImageClass::lShadowTone_tbl{0, kShadowToneRows};
const ExifCodeTable ImageClass::lSharpness_tbl{0, kSharpness};
const ExifCodeTable ImageClass::lNoiseReduction_tbl{0x2000, kNoiseReduction};
const ExifCodeTable ImageClass::lPortraitEnhancer_tbl{1, kPortraitEnhancer};
const ExifCodeTable ImageClass::lClarity_tbl{0, kClarityRows};
const ExifCodeTable ImageClass::lBlackImageTone_tbl{0, kBlackImageToneRows};
const ExifCodeTable ImageClass::lSmoothSkinEffect_tbl{1, kSmoothSkinEffect};
const ExifCodeTable ImageClass::lGrainEffect_tbl{1, kGrainEffect};
const ExifCodeTable ImageClass::lGrainEffectSize_tbl{1, kGrainEffectSize};
const ExifCodeTable ImageClass::lShutterType_tbl{0, kShutterType};
const ExifCodeTable ImageClass::lRegionOfInterestInfo_tbl{0, kRegionOfInterestInfo};

// Looked up by position, not by searching the first column, so there must be exactly 201 rows in
// falling steps of 0.1; a row added or dropped shifts the answers around it. The second column
// serves both directions: 5.0 holds 30, read as 1/30 second for +5.0 and as 30 seconds for -5.0.
const ShutterSpeedRow g_ShutterSpeedTbl[201] = {
    {20.0, 1000000.0}, {19.9, 1000000.0}, {19.8, 800000.0}, {19.7, 800000.0}, {19.6, 800000.0},
    {19.5, 750000.0},  {19.4, 640000.0},  {19.3, 640000.0}, {19.2, 640000.0}, {19.1, 500000.0},
    {19.0, 500000.0},  {18.9, 500000.0},  {18.8, 400000.0}, {18.7, 400000.0}, {18.6, 400000.0},
    {18.5, 350000.0},  {18.4, 350000.0},  {18.3, 320000.0}, {18.2, 320000.0}, {18.1, 250000.0},
    {18.0, 250000.0},  {17.9, 250000.0},  {17.8, 200000.0}, {17.7, 200000.0}, {17.6, 200000.0},
    {17.5, 180000.0},  {17.4, 160000.0},  {17.3, 160000.0}, {17.2, 160000.0}, {17.1, 125000.0},
    {17.0, 125000.0},  {16.9, 125000.0},  {16.8, 100000.0}, {16.7, 100000.0}, {16.6, 100000.0},
    {16.5, 90000.0},   {16.4, 80000.0},   {16.3, 80000.0},  {16.2, 80000.0},  {16.1, 60000.0},
    {16.0, 60000.0},   {15.9, 60000.0},   {15.8, 60000.0},  {15.7, 50000.0},  {15.6, 50000.0},
    {15.5, 45000.0},   {15.4, 40000.0},   {15.3, 40000.0},  {15.2, 40000.0},  {15.1, 30000.0},
    {15.0, 30000.0},   {14.9, 30000.0},   {14.8, 30000.0},  {14.7, 25000.0},  {14.6, 25000.0},
    {14.5, 25000.0},   {14.4, 20000.0},   {14.3, 20000.0},  {14.2, 20000.0},  {14.1, 15000.0},
    {14.0, 15000.0},   {13.9, 15000.0},   {13.8, 13000.0},  {13.7, 13000.0},  {13.6, 13000.0},
    {13.5, 10000.0},   {13.4, 10000.0},   {13.3, 10000.0},  {13.2, 10000.0},  {13.1, 8000.0},
    {13.0, 8000.0},    {12.9, 8000.0},    {12.8, 8000.0},   {12.7, 6000.0},   {12.6, 6000.0},
    {12.5, 6000.0},    {12.4, 5000.0},    {12.3, 5000.0},   {12.2, 5000.0},   {12.1, 4000.0},
    {12.0, 4000.0},    {11.9, 4000.0},    {11.8, 3200.0},   {11.7, 3200.0},   {11.6, 3000.0},
    {11.5, 3000.0},    {11.4, 2500.0},    {11.3, 2500.0},   {11.2, 2500.0},   {11.1, 2000.0},
    {11.0, 2000.0},    {10.9, 2000.0},    {10.8, 1600.0},   {10.7, 1600.0},   {10.6, 1500.0},
    {10.5, 1500.0},    {10.4, 1300.0},    {10.3, 1300.0},   {10.2, 1300.0},   {10.1, 1000.0},
    {10.0, 1000.0},    {9.9, 1000.0},     {9.8, 800.0},     {9.7, 800.0},     {9.6, 800.0},
    {9.5, 750.0},      {9.4, 640.0},      {9.3, 640.0},     {9.2, 640.0},     {9.1, 500.0},
    {9.0, 500.0},      {8.9, 500.0},      {8.8, 400.0},     {8.7, 400.0},     {8.6, 400.0},
    {8.5, 350.0},      {8.4, 350.0},      {8.3, 320.0},     {8.2, 320.0},     {8.1, 250.0},
    {8.0, 250.0},      {7.9, 250.0},      {7.8, 200.0},     {7.7, 200.0},     {7.6, 200.0},
    {7.5, 180.0},      {7.4, 160.0},      {7.3, 160.0},     {7.2, 160.0},     {7.1, 125.0},
    {7.0, 125.0},      {6.9, 125.0},      {6.8, 100.0},     {6.7, 100.0},     {6.6, 100.0},
    {6.5, 90.0},       {6.4, 80.0},       {6.3, 80.0},      {6.2, 80.0},      {6.1, 60.0},
    {6.0, 60.0},       {5.9, 60.0},       {5.8, 60.0},      {5.7, 50.0},      {5.6, 50.0},
    {5.5, 45.0},       {5.4, 40.0},       {5.3, 40.0},      {5.2, 40.0},      {5.1, 30.0},
    {5.0, 30.0},       {4.9, 30.0},       {4.8, 30.0},      {4.7, 25.0},      {4.6, 25.0},
    {4.5, 25.0},       {4.4, 20.0},       {4.3, 20.0},      {4.2, 20.0},      {4.1, 15.0},
    {4.0, 15.0},       {3.9, 15.0},       {3.8, 13.0},      {3.7, 13.0},      {3.6, 13.0},
    {3.5, 10.0},       {3.4, 10.0},       {3.3, 10.0},      {3.2, 10.0},      {3.1, 8.0},
    {3.0, 8.0},        {2.9, 8.0},        {2.8, 8.0},       {2.7, 6.0},       {2.6, 6.0},
    {2.5, 6.0},        {2.4, 5.0},        {2.3, 5.0},       {2.2, 5.0},       {2.1, 4.0},
    {2.0, 4.0},        {1.9, 4.0},        {1.8, 3.2},       {1.7, 3.2},       {1.6, 3.0},
    {1.5, 3.0},        {1.4, 2.5},        {1.3, 2.5},       {1.2, 2.5},       {1.1, 2.0},
    {1.0, 2.0},        {0.9, 2.0},        {0.8, 1.6},       {0.7, 1.6},       {0.6, 1.5},
    {0.5, 1.5},        {0.4, 1.3},        {0.3, 1.3},       {0.2, 1.3},       {0.1, 1.0},
    {0.0, 1.0},
};

namespace {

// The largest 64-bit long, chosen from outside the range of the table codes, because 0, negative
// numbers and 0xFFFF are all possible codes or markers. It needs a long of 64 bits.
constexpr long kNotFound = 0x7FFFFFFFFFFFFFFF;

// The code of the first row holding the value, or kNotFound.
long FindCode(const ExifCodeTable& table, long value) {
    // Both ends of a row are inclusive. The scan stops at the first hit, so if rows ever overlap,
    // the earlier one decides; put a special value before the range that contains it.
    for (const ExifCodeRow& row : table.rows) {
        if (value >= row.lLow && value <= row.lHigh) {
            return row.lCode;
        }
    }
    return kNotFound;
}

} // namespace

// Translates a raw tag value by table. The flag matters just for values that no row holds: zero
// selects the table's default, anything else selects 0. For example, white balance 5 is not
// listed, so it gives 2 with flag 0 and 0 with flag 1.
long ImageClass::ExifToCAMKIT(const ExifCodeTable& table, long value, long flag) {
    // The marker for no value passes through before the table is searched, so a caller still sees
    // 0xFFFF even where the table has a row for it.
    if (value == 0xFFFF) {
        return 0xFFFF;
    }
    const long code = FindCode(table, value);
    if (code != kNotFound) {
        return code;
    }
    return flag == 0 ? table.lDefault : 0;
}

double ImageClass::getShutterSpeedValue(double timeValue) {
    // The table runs from 20.0 down in steps of 0.1: the row of t is 200 - 10t.
    const double tenths = timeValue * 10.0;
    const long rounded = std::lround(tenths);
    // Multiples of 0.1 are not exact in binary, hence the tolerance instead of an equality test.
    // The test for finite input also discards the unspecified result that lround gives for NaN or
    // infinity, so the index below stays within 0 to 200.
    if (!std::isfinite(tenths) || std::fabs(tenths - static_cast<double>(rounded)) > 1e-6 || rounded < 0 ||
        rounded > 200) {
        return 0;
    }
    return g_ShutterSpeedTbl[200 - rounded].dDenominator;
}

// Formats a fraction: whole quotients have no decimal, others have one. 24/1 gives "24" and 28/10
// gives "2.8". Wholeness is judged before rounding, so 1999/1000 gives "2.0", not "2". A zero
// denominator gives "0.0" rather than an empty text.
void ImageClass::FractionCalc(long numerator, long denominator, std::string& text) {
    if (denominator == 0) {
        text = "0.0";
    } else if (numerator % denominator == 0) {
        text = std::to_string(numerator / denominator);
    } else {
        // The quotient of two longs has at most 19 digits, a sign, the point and one decimal, so
        // 64 characters are enough. The conversion ignores the locale, so the separator stays a
        // point.
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer,
                                       static_cast<double>(numerator) / static_cast<double>(denominator),
                                       std::chars_format::fixed, 1)
                             .ptr;
        text.assign(buffer, end);
    }
}

// Cuts trailing white space in place by writing terminators from the end backwards. Leading blanks
// stay, a text of blanks becomes empty, and null is accepted. The text must be terminated, since
// its length is measured with strlen.
void ImageClass::SpaceTrim(char* text) {
    if (text == nullptr) {
        return;
    }
    size_t length = std::strlen(text);
    while (length > 0 && std::strchr(" \t\n\v\f\r", text[length - 1]) != nullptr) {
        text[--length] = '\0';
    }
}

// ------------------------------------------------------------------------------- display block

namespace {

// Marks a number in the display block as having no value. The same number also stands for no value
// in many of the raw maker fields, which is why the code compares raw values with it too.
constexpr long kInfoNone = 0xFFFF;
// The 32-bit all-ones marker, held in wider fields. In a signed 64-bit field it is the positive
// number 4294967295, not -1, so the comparisons cast this constant instead of testing for a
// negative value.
constexpr uint64_t kAbsent = 0xFFFFFFFF;

// Unlike ExifToCAMKIT, this gives 0xFFFF no special treatment and ignores the table's default.
// Callers filter out their own markers first and name the fallback themselves.
long Lookup(const ExifCodeTable& table, long value, long notFound) {
    const long code = FindCode(table, value);
    return code != kNotFound ? code : notFound;
}

std::string Fixed1(double value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1).ptr;
    return std::string(buffer, end);
}

// A denominator or time of the shutter table: whole, or with one decimal.
std::string WholeOrFixed1(double value) {
    // Whole values lose the decimal, so 30.0 gives "30" and 3.2 gives "3.2". Fixed1 alone would
    // give "30.0".
    return value == std::floor(value) ? std::to_string(static_cast<long>(value)) : Fixed1(value);
}

// Absent means that both halves hold the marker. A fraction such as 5/0 still counts as present,
// so callers must test the denominator before they divide.
bool Present(const ELIB_RATIONAL& value) {
    return !(value.num == kAbsent && value.den == kAbsent);
}
bool Present(const ELIB_SRATIONAL& value) {
    return !(value.num == static_cast<int64_t>(kAbsent) && value.den == static_cast<int64_t>(kAbsent));
}

// A text field of the block: the text cut to the field and terminated.
template <size_t N> void PutText(char (&field)[N], const std::string& text) {
    // One byte is kept for the terminator, so the field stays a valid string even when the text is
    // cut. The cut counts bytes, which can split a character of several bytes.
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// A text of the still information, bounded by its field.
std::string TextOf(const char* field, size_t size) {
    // The field may be filled to its last byte with no terminator, so the length is bounded by the
    // field's size instead of relying on strlen.
    return std::string(field, strnlen(field, size));
}

// The block's lists are unaligned inside the packed record: their elements are copied, never referenced.
void PutListValue(_RCNV_EXIF_INFO& block, size_t listOffset, size_t index, long value) {
    // The index is not checked here. Callers must keep it below the length of the list, which is
    // 10 for the focus areas and 16 for the maker list.
    std::memcpy(reinterpret_cast<char*>(&block) + listOffset + index * sizeof(long), &value, sizeof value);
}

// Builds "width x height" from the source that suits the file kind. If either side is missing or
// zero, the result is empty rather than half a size. The kinds that fall to the default need the
// play parameters and give an empty text without them.
std::string ImageSize(const _ELIB_RD_STIL_INFO& info, const ELIB_RD_PLAY_PARA* play,
                      ImageClass::FileKind kind) {
    uint64_t width = 0;
    uint64_t height = 0;
    switch (kind) {
    case ImageClass::FileKind::Jpeg:
    case ImageClass::FileKind::Heif:
        width = static_cast<uint64_t>(info.exif.pixelXDimension);
        height = static_cast<uint64_t>(info.exif.pixelYDimension);
        break;
    case ImageClass::FileKind::Tiff:
        width = info.imageWidth;
        height = info.imageLength;
        break;
    default:
        if (play != nullptr) {
            width = play->tag111[1];
            height = play->tag111[0];
        }
        break;
    }
    // The absent marker becomes zero first, so one test below covers both a missing and a zero
    // side.
    width = width == kAbsent ? 0 : width;
    height = height == kAbsent ? 0 : height;
    if (width == 0 || height == 0) {
        return {};
    }
    // Exif orientations 5 to 8 include a quarter turn, so the stored sides change places: 6000 by
    // 4000 with orientation 6 reads "4000 x 6000". The HEIF rotation, where 1 and 3 swap the
    // sides, counts just when no Exif orientation is recorded; otherwise an image carrying both
    // could be turned twice.
    const bool onItsSide =
        (info.orientation >= 5 && info.orientation <= 8) ||
        (info.orientation == 0xFFFF && (info.heif.rotation == 1 || info.heif.rotation == 3));
    if (onItsSide) {
        std::swap(width, height);
    }
    return std::to_string(width) + " x " + std::to_string(height);
}

// Prefers the recorded lens model. Without one, it composes a description from four maker
// fractions, for example 24/1, 70/1, 28/10 and 28/10 to "24-70mm F2.8".
std::string LensText(const ELIB_EXIF_FIELDS& exif, const ELIB_MAKER_FIELDS& maker) {
    const std::string model = TextOf(exif.lensModel, sizeof exif.lensModel);
    if (!model.empty()) {
        return TextOf(exif.lensMake, sizeof exif.lensMake) + " " + model;
    }
    const ELIB_RATIONAL* range[] = {&maker.mk1404, &maker.mk1405, &maker.mk1406, &maker.mk1407};
    for (const ELIB_RATIONAL* value : range) {
        // One missing or zero fraction rejects the whole description, so a partial range is not
        // shown. The zero test on the denominators also keeps FractionCalc from returning its
        // "0.0".
        if (!Present(*value) || value->num == 0 || value->den == 0) {
            return {};
        }
    }
    std::string shortest, longest, wide, tele;
    ImageClass::FractionCalc(static_cast<long>(maker.mk1404.num), static_cast<long>(maker.mk1404.den),
                             shortest);
    ImageClass::FractionCalc(static_cast<long>(maker.mk1405.num), static_cast<long>(maker.mk1405.den),
                             longest);
    ImageClass::FractionCalc(static_cast<long>(maker.mk1406.num), static_cast<long>(maker.mk1406.den), wide);
    ImageClass::FractionCalc(static_cast<long>(maker.mk1407.num), static_cast<long>(maker.mk1407.den), tele);
    // The ends are compared as formatted text, so 50/1 and 500/10 count as equal and give "50mm"
    // instead of "50-50mm". Apertures that agree after rounding to one decimal merge in the same
    // way.
    const std::string focal = shortest == longest ? shortest + "mm" : shortest + "-" + longest + "mm";
    const std::string aperture = wide == tele ? "F" + wide : "F" + wide + "-" + tele;
    return focal + " " + aperture;
}

std::string FocalLengthText(const ELIB_RATIONAL& focal) {
    // Stricter than Present: the marker in either half is enough to leave the text empty. A zero
    // denominator, by contrast, is shown as "0.0mm".
    if (focal.num == kAbsent || focal.den == kAbsent) {
        return {};
    }
    if (focal.den == 0) {
        return "0.0mm";
    }
    if (focal.num % focal.den == 0) {
        return std::to_string(focal.num / focal.den) + "mm";
    }
    return Fixed1(static_cast<double>(focal.num) / static_cast<double>(focal.den)) + "mm";
}

// Uses the exposure time when it is present and otherwise falls back to the APEX shutter speed. A
// present time with a zero denominator gives an empty text and does not reach the fallback.
std::string ShutterSpeedText(const ELIB_EXIF_FIELDS& exif) {
    const ELIB_RATIONAL& time = exif.exposureTime;
    if (Present(time)) {
        if (time.den == 0) {
            return {};
        }
        // This has to come before the branch for times below a second, which divides by the
        // numerator.
        if (time.num == 0) {
            return "0";
        }
        // A second or longer is shown in seconds: 30/1 gives "30" and 25/10 gives "2.5".
        if (time.num >= time.den) {
            return time.num % time.den == 0
                       ? std::to_string(time.num / time.den)
                       : Fixed1(static_cast<double>(time.num) / static_cast<double>(time.den));
        }
        // Shorter times are turned over: 10/1250 gives "1/125", and 3/10 gives "1/3.3" because 10
        // does not divide evenly by 3.
        return time.den % time.num == 0
                   ? "1/" + std::to_string(time.den / time.num)
                   : "1/" + Fixed1(static_cast<double>(time.den) / static_cast<double>(time.num));
    }
    const ELIB_SRATIONAL& apex = exif.shutterSpeedValue;
    if (!Present(apex) || apex.den == 0) {
        return {};
    }
    // Rounding to one decimal puts the value on the table's 0.1 grid; without it
    // getShutterSpeedValue would reject a value such as 6.97.
    const double value =
        std::round(static_cast<double>(apex.num) / static_cast<double>(apex.den) * 10.0) / 10.0;
    // An APEX value of zero or less means a second or longer, so the table is read with the sign
    // turned and its entry taken as seconds: -5.0 gives "30", while +7.0 gives "1/125". Values
    // beyond 20 either way find no row and give an empty text.
    if (value <= 0) {
        const double seconds = ImageClass::getShutterSpeedValue(-value);
        return seconds == 0 ? std::string() : WholeOrFixed1(seconds);
    }
    const double denominator = ImageClass::getShutterSpeedValue(value);
    return denominator == 0 ? std::string() : "1/" + WholeOrFixed1(denominator);
}

// Uses the f-number, or else computes it from the APEX aperture as 2 to the power of half the
// value: 4 gives "F4.0". As with the shutter speed, a zero denominator in the f-number ends the
// search without trying the APEX field.
std::string ApertureText(const ELIB_EXIF_FIELDS& exif) {
    double fNumber = 0;
    bool whole = false;
    if (Present(exif.fNumber)) {
        if (exif.fNumber.den == 0) {
            return {};
        }
        fNumber = static_cast<double>(exif.fNumber.num) / static_cast<double>(exif.fNumber.den);
        whole = exif.fNumber.num % exif.fNumber.den == 0;
    } else if (Present(exif.apertureValue)) {
        if (exif.apertureValue.den == 0) {
            return {};
        }
        const double apex =
            static_cast<double>(exif.apertureValue.num) / static_cast<double>(exif.apertureValue.den);
        fNumber = std::pow(2.0, apex / 2.0);
    } else {
        return {};
    }
    if (fNumber < 0.1) {
        return {};
    }
    // The decimal goes just from whole f-numbers of 10 and up: 8/1 gives "F8.0" and 11/1 gives
    // "F11". The flag is set solely on the f-number path, so dividing exif.fNumber here cannot
    // meet a missing field or a zero denominator.
    if (whole && fNumber >= 10) {
        return "F" + std::to_string(exif.fNumber.num / exif.fNumber.den);
    }
    return "F" + Fixed1(fNumber);
}

long IsoSensitivity(const ELIB_EXIF_FIELDS& exif) {
    // The rating is a 16-bit field, and Exif records 65535 in it for sensitivities too large to
    // fit. So 0xFFFF covers both a missing and an oversized rating, and the wider fields are asked
    // instead.
    if (exif.isoSpeedRatings != 0xFFFF) {
        return exif.isoSpeedRatings;
    }
    int64_t value = 0;
    // The type tells which wider fields the file claims to have. Where it names several, the
    // output sensitivity wins over the exposure index, and that over the ISO speed. Type 6 with an
    // index of 102400 gives 102400; an unknown type or a missing value gives 0.
    switch (exif.sensitivityType) {
    case 1:
    case 4:
    case 5:
    case 7:
        value = exif.standardOutputSensitivity;
        break;
    case 2:
    case 6:
        value = exif.recommendedExposureIndex;
        break;
    case 3:
        value = exif.isoSpeed;
        break;
    default:
        break;
    }
    return value == static_cast<int64_t>(kAbsent) ? 0 : value;
}

// Numerator x 10 / denominator of a signed rational, or 65535 when absent or divided by zero.
long TimesTen(const ELIB_SRATIONAL& value) {
    if (value.num == static_cast<int64_t>(kAbsent) || value.den == 0) {
        return kInfoNone;
    }
    // The division drops the remainder towards zero: 25/4 gives 62 and -25/4 gives -62.
    // Multiplying first is what keeps the tenth.
    return value.num * 10 / value.den;
}

// The lower bound belongs to the range and the upper one does not. Missing fractions and zero
// denominators count as outside.
bool InRange(const ELIB_RATIONAL& value, double low, double high) {
    if (!Present(value) || value.den == 0) {
        return false;
    }
    const double quotient = static_cast<double>(value.num) / static_cast<double>(value.den);
    return quotient >= low && quotient < high;
}

constexpr uint8_t kAdobeIccPrefix[16] = {0x00, 0x00, 0x02, 0x30, 0x41, 0x44, 0x42, 0x45,
                                         0x02, 0x10, 0x00, 0x00, 0x6D, 0x6E, 0x74, 0x72};
constexpr uint8_t kSrgbIccPrefix[16] = {0x00, 0x00, 0x0C, 0x48, 0x4C, 0x69, 0x6E, 0x6F,
                                        0x02, 0x10, 0x00, 0x00, 0x6D, 0x6E, 0x74, 0x72};

// Focus areas: each code once, in the order of the maker's list.
void FillFocusAreas(_RCNV_EXIF_INFO& block, const ELIB_MAKER_ARRAY& areas) {
    std::vector<long> codes;
    const auto occurred = [&](long code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    // Type 3 is the TIFF type for 16-bit values, so the elements are two bytes apart. They are
    // copied out because the maker data need not be aligned.
    if (areas.values != nullptr && areas.type == 3) {
        const uint32_t count = std::min<uint32_t>(areas.count, 10);
        for (uint32_t i = 0; i < count && codes.size() < 10; ++i) {
            uint16_t value = 0;
            std::memcpy(&value, areas.values + 2 * i, sizeof value);
            // A raw 0xFFFF is kept as an entry of its own, listed once, and is counted like a real
            // area.
            long code = kInfoNone;
            if (value != 0xFFFF) {
                code = FindCode(ImageClass::lRegionOfInterestInfo_tbl, value);
                if (code == kNotFound || value == 0x1E || value == 0x1F || value == 0x20 || value == 0x100 ||
                    value == 0x1000) {
                    continue;
                }
            }
            if (!occurred(code)) {
                codes.push_back(code);
            }
            // Raw value 11 stands for two entries, its table code 5 and also 1. The size is tested
            // again because the first entry may just have taken the tenth and last slot.
            if (value == 0x0B && !occurred(1) && codes.size() < 10) {
                codes.push_back(1);
            }
        }
    }
    block.lFocusAreaCount = static_cast<long>(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        PutListValue(block, offsetof(_RCNV_EXIF_INFO, lFocusArea), i, codes[i]);
    }
}

} // namespace

// Classifies the colour space: 0 for none, 1 for sRGB, 2 for Adobe RGB, and 3 when an ICC profile
// has to decide, which FillExifInfo then does by comparing the header. The tests run in order of
// precedence and the first that applies settles the result.
long ImageClass::GetCmsType(const _ELIB_RD_STIL_INFO* info) {
    if (info == nullptr) {
        return 0;
    }
    const ELIB_EXIF_FIELDS& exif = info->exif;
    // Compressions other than the listed ones, with 0xFFFF for none recorded, are judged by the
    // ICC header alone. A header of zero bytes counts as no profile, and the Exif colour fields
    // are not looked at.
    const uint16_t compression = exif.compression;
    if (compression != 0xFFFF && compression != 6 && compression != 7 && compression != 99 &&
        compression != 34712) {
        const bool profile = std::any_of(std::begin(exif.iccHeader), std::end(exif.iccHeader),
                                         [](uint8_t byte) { return byte != 0; });
        return profile ? 3 : 0;
    }
    const std::string index = TextOf(info->interopIndex, sizeof info->interopIndex);
    // R03 is the interoperability index for Adobe RGB. It is tested before ColorSpace, so a file
    // that has R03 and also claims sRGB gets 2.
    if (index == "R03") {
        DEBUG_LOG("\t%s", index.c_str());
        DEBUG_LOG("\tAdobe");
        return 2;
    }
    if (exif.colorSpace == 1) {
        DEBUG_LOG("\tColorSpace == 1");
        DEBUG_LOG("\tsRGB");
        return 1;
    }
    if (exif.colorSpace != 0xFFFF) {
        if (exif.colorSpace != 0) {
            DEBUG_LOG("\tColorScape != 0xFFFF");
        }
        DEBUG_LOG("\tCMS None");
        return 0;
    }
    // Uncalibrated: Adobe RGB only when every recorded characteristic says so.
    const char* failure = nullptr;
    const auto all = [](const ELIB_RATIONAL* values, size_t count) {
        return std::all_of(values, values + count,
                           [](const ELIB_RATIONAL& v) { return Present(v) && v.den != 0; });
    };
    const ELIB_RATIONAL* primaries = exif.primaryChromaticities;
    const ELIB_RATIONAL* coefficients = exif.yCbCrCoefficients;
    // Presence is tested before the ranges in each group, so the log can tell a missing field from
    // a differing one. The ranges are narrow bands around the published Adobe RGB figures, such as
    // 0.64 and 0.33 for red. The first failure ends the chain.
    if (!all(exif.whitePoint, 2)) {
        failure = "WhitePoint is not found";
    } else if (!InRange(exif.whitePoint[0], 0.3125, 0.3135) || !InRange(exif.whitePoint[1], 0.3285, 0.3295)) {
        failure = "WhitePoint is not same";
    } else if (!all(primaries, 6)) {
        failure = "PrimariChromaticities is not found";
    } else if (!InRange(primaries[0], 0.635, 0.645) || !InRange(primaries[1], 0.325, 0.335) ||
               !InRange(primaries[2], 0.205, 0.215) || !InRange(primaries[3], 0.705, 0.715) ||
               !InRange(primaries[4], 0.145, 0.155) || !InRange(primaries[5], 0.055, 0.065)) {
        failure = "PrimariChromaticities is not same";
    } else if (!all(coefficients, 3)) {
        failure = "YCbCrCoefficients is not found";
    } else if (!InRange(coefficients[0], 0.2985, 0.2995) || !InRange(coefficients[1], 0.5865, 0.5875) ||
               !InRange(coefficients[2], 0.1135, 0.1145)) {
        failure = "YCbCrCoefficients is not same";
    } else if (!all(&exif.gamma, 1)) {
        // An exact comparison works because division rounds correctly: 22/10 and 220/100 both
        // yield the same double as the literal 2.2. The branch before it has ruled out a zero
        // denominator.
        failure = "Gamma is not found";
    } else if (static_cast<double>(exif.gamma.num) / static_cast<double>(exif.gamma.den) != 2.2) {
        failure = "Gamma is not same";
    }
    if (failure != nullptr) {
        DEBUG_LOG("\t%s", failure);
        DEBUG_LOG("\tCMS None");
        return 0;
    }
    DEBUG_LOG("\tAll Check Passed");
    DEBUG_LOG("\tAdobe");
    DEBUG_LOG("\tCMS None");
    return 2;
}

// Must run before FillExifInfo, which writes many fields just when the file supplies them and does
// not call this itself. The zero fill gives empty texts, zero counts and ISO 0; numbers for which
// 0 could be a real value are then set to 65535. A new field of that sort needs a line here.
void ImageClass::ResetExifInfo(_RCNV_EXIF_INFO& block) {
    std::memset(&block, 0, sizeof block);
    block.lImageQuality = kInfoNone;
    block.lOrwHeaderValue = kInfoNone;
    block.lBitDepth = kInfoNone;
    block.lRawFrame = kInfoNone;
    block.lColorManagement = kInfoNone;
    block.lExposureProgram = kInfoNone;
    block.lMeteringMode = kInfoNone;
    block.lDynamicRange = kInfoNone;
    block.lToneStyle = kInfoNone;
    block.lBlackImageTone1 = kInfoNone;
    block.lBlackImageTone2 = kInfoNone;
    block.lWhiteBalance = kInfoNone;
    block.lMakerTag1005 = kInfoNone;
    block.lMakerTag100A1 = kInfoNone;
    block.lMakerTag100A2 = kInfoNone;
    block.lToneTag1041 = kInfoNone;
    block.lToneTag1040 = kInfoNone;
    block.lColor = kInfoNone;
    block.lSharpness = kInfoNone;
    block.lNoiseReduction = kInfoNone;
    block.lClarity = kInfoNone;
    block.lPortraitEnhancer = kInfoNone;
    block.lMakerTag1045 = kInfoNone;
    block.lGrainEffect = kInfoNone;
    block.lMakerTag104E = kInfoNone;
    block.lMakerTag1047 = kInfoNone;
    block.lGrainSize = kInfoNone;
    block.lMakerTag104A = kInfoNone;
    block.lMakerTag102DKind = kInfoNone;
    block.lMakerTag102BValue = kInfoNone;
    block.lMakerTag1023Value1 = kInfoNone;
    block.lMakerTag1023Value2 = kInfoNone;
    block.lShutterType = kInfoNone;
    block.lCompositeImage = kInfoNone;
    block.lDynamicRangeKind = kInfoNone;
    block.lMakerTag1037 = kInfoNone;
    block.lMakerTag144E = kInfoNone;
    block.lMakerTag144F = kInfoNone;
    block.lExifTag9405x10 = kInfoNone;
    block.lMakerTag144Dx10 = kInfoNone;
    for (size_t i = 0; i < 10; ++i) {
        PutListValue(block, offsetof(_RCNV_EXIF_INFO, lFocusArea), i, kInfoNone);
    }
    for (size_t i = 0; i < 16; ++i) {
        PutListValue(block, offsetof(_RCNV_EXIF_INFO, lMakerList), i, kInfoNone);
    }
}

// Translates the raw Exif and maker fields into the display block. Expects a block prepared by
// ResetExifInfo, and a record whose rating, dynamic range and wide range members are already set,
// as they are read here. The play parameters may be null; what depends on them is then left as it
// was.
void ImageClass::FillExifInfo(Exif_ShootCond& record, const _ELIB_RD_STIL_INFO& info,
                              const ELIB_RD_PLAY_PARA* play, FileKind kind) {
    _RCNV_EXIF_INFO& block = record.tExifInfo;
    const ELIB_EXIF_FIELDS& exif = info.exif;
    const ELIB_MAKER_FIELDS& maker = info.maker;
    record.lMakerRating = std::clamp(record.lMakerRating, 0L, 5L);

    PutText(block.strImageSize, ImageSize(info, play, kind));
    const std::string make = TextOf(exif.make, sizeof exif.make);
    const std::string model = TextOf(exif.model, sizeof exif.model);
    // The camera is shown just when both parts are known; a make or model alone leaves the text
    // empty.
    if (!make.empty() && !model.empty()) {
        PutText(block.strCamera, make + " " + model);
    }
    PutText(block.strBodySerialNumber, TextOf(exif.bodySerialNumber, sizeof exif.bodySerialNumber));
    PutText(block.strLens, LensText(exif, maker));
    PutText(block.strLensSerialNumber, TextOf(exif.lensSerialNumber, sizeof exif.lensSerialNumber));
    PutText(block.strFocalLength, FocalLengthText(exif.focalLength));
    PutText(block.strSoftware, TextOf(exif.software, sizeof exif.software));

    // Image quality and bit depth by the kind of file.
    switch (kind) {
    case FileKind::Jpeg:
        // For JPEG a quality of 0 means not recorded and leaves the field alone. HEIF below has no
        // such test: 0 goes through its table and gives 0x14.
        if (info.makerQuality != 0) {
            block.lImageQuality = Lookup(lImageQuality_tbl, info.makerQuality, 2);
        }
        block.lBitDepth = 1;
        break;
    case FileKind::Tiff:
        if (info.photometricKind == 1) {
            block.lImageQuality = 0x12;
        } else if (info.photometricKind == 2) {
            block.lImageQuality = 0x11;
        }
        if (info.bitsPerSampleKind == 1) {
            block.lBitDepth = 1;
        } else if (info.bitsPerSampleKind == 2) {
            block.lBitDepth = 3;
        }
        break;
    case FileKind::Heif:
        block.lImageQuality = Lookup(lHeifImageQuality_tbl, info.makerQuality, 0x14);
        // The depth codes do not rise with the depth: 8 bits is 1, 10 bits is 4, and for the raw
        // kinds below 14 bits is 2 and 16 bits is 3. Other depths leave the field at no value.
        if (info.heif.bits[0] == 8) {
            block.lBitDepth = 1;
        } else if (info.heif.bits[0] == 10) {
            block.lBitDepth = 4;
        }
        break;
    default:
        block.lImageQuality = 0x13;
        if (play != nullptr) {
            if (play->tag141[0] == 14) {
                block.lBitDepth = 2;
            } else if (play->tag141[0] == 16) {
                block.lBitDepth = 3;
            }
        }
        break;
    }
    if (kind == FileKind::Orw) {
        block.lOrwHeaderValue = info.orw.values[2];
    }
    if (play != nullptr) {
        block.lRawFrame = play->tag117 == 1 ? 1 : play->tag117 == 0 ? 2 : kInfoNone;
    }

    switch (GetCmsType(&info)) {
    case 1:
        block.lColorManagement = 1;
        break;
    case 2:
        block.lColorManagement = 2;
        break;
    case 3:
        // A profile is recognised by its first 16 bytes alone. One that matches neither prefix
        // leaves colour management without a value instead of guessing.
        if (std::memcmp(exif.iccHeader, kAdobeIccPrefix, sizeof kAdobeIccPrefix) == 0) {
            block.lColorManagement = 2;
        } else if (std::memcmp(exif.iccHeader, kSrgbIccPrefix, sizeof kSrgbIccPrefix) == 0) {
            block.lColorManagement = 1;
        }
        break;
    default:
        break;
    }

    if (exif.exposureProgram != 0xFFFF) {
        block.lExposureProgram = Lookup(lExposureProgram_tbl, exif.exposureProgram, 0);
    }
    // Metering mode 0 falls through both branches and keeps the value from the reset, while a mode
    // the table lacks, such as 4, is shown as 0.
    if (exif.meteringMode == 0xFFFF) {
        block.lMeteringMode = kInfoNone;
    } else if (exif.meteringMode != 0) {
        block.lMeteringMode = Lookup(lMeteringMode_tbl, exif.meteringMode, 0);
    }
    PutText(block.strShutterSpeed, ShutterSpeedText(exif));
    PutText(block.strAperture, ApertureText(exif));
    block.lISOSensitivity = IsoSensitivity(exif);
    if (Present(exif.exposureBiasValue)) {
        const ELIB_SRATIONAL& bias = exif.exposureBiasValue;
        // The sign appears just for negative values: -1/3 gives "-0.3" and 1/3 gives "0.3". A
        // missing bias leaves the text empty, whereas a zero denominator gives "0.0".
        PutText(block.strExposureBias,
                bias.den == 0 ? std::string("0.0")
                              : Fixed1(static_cast<double>(bias.num) / static_cast<double>(bias.den)));
    }
    if (record.lShotDynamicRange != kInfoNone) {
        block.lDynamicRange = record.lShotDynamicRange;
    }

    // Tone style and colour: some saturation values name a tone style of their own.
    const long saturation = maker.mk1003;
    // These saturations set the tone style and leave the colour without a value: 0x501 gives style
    // 0xE. Others set both: saturation 0x100 with 0x200 in tag 1401 gives style 2 and colour 20.
    // With no saturation recorded, tag 1401 is not consulted either.
    if (saturation == 0x310 || (saturation >= 0x300 && saturation <= 0x303) ||
        (saturation >= 0x500 && saturation <= 0x503)) {
        block.lToneStyle = Lookup(lToneStyle2_tbl, saturation, 1);
    } else if (saturation != kInfoNone) {
        if (maker.mk1401 != 0xFFFF) {
            block.lToneStyle = Lookup(lToneStyle1_tbl, maker.mk1401, 1);
        }
        block.lColor = Lookup(lColorMode_tbl, saturation, 0);
    }

    // Two markers are in play: the 32-bit one leaves the field untouched, and 0xFFFF writes no
    // value explicitly. A recorded byte goes through the table, so 0xFF gives -10.
    if (maker.mk1049 != static_cast<int64_t>(kAbsent)) {
        block.lBlackImageTone1 =
            maker.mk1049 == kInfoNone ? kInfoNone : Lookup(lBlackImageTone_tbl, maker.mk1049, 0);
    }
    if (maker.mk104B != static_cast<int64_t>(kAbsent)) {
        block.lBlackImageTone2 =
            maker.mk104B == kInfoNone ? kInfoNone : Lookup(lBlackImageTone_tbl, maker.mk104B, 0);
    }
    // 0x8000 is taken as not recorded and skips the table, although the table has a row for it. An
    // unlisted value falls back to 2, the same code as raw 0.
    if (maker.mk1002 != 0x8000) {
        block.lWhiteBalance = maker.mk1002 == 0xFFFF ? kInfoNone : Lookup(lWhiteBalance_tbl, maker.mk1002, 2);
    }
    if (maker.mk1005 != 0) {
        block.lMakerTag1005 = maker.mk1005;
    }
    // Presence has its own flag because 0 is a legitimate value here. The division by 20 drops the
    // remainder, so 40 gives 2 and 35 gives 1.
    if (maker.mk100APresent != 0) {
        block.lMakerTag100A1 = maker.mk100A[0] / 20;
        block.lMakerTag100A2 = maker.mk100A[1] / 20;
    }
    // The maker's codes that go through a table unless the file records none.
    const auto coded = [](long value, const ExifCodeTable& table, long notFound) {
        return value == kInfoNone ? kInfoNone : Lookup(table, value, notFound);
    };
    block.lToneTag1041 = coded(maker.mk1041, lShadowTone_tbl, 0);
    block.lToneTag1040 = coded(maker.mk1040, lShadowTone_tbl, 0);
    block.lSharpness = coded(maker.mk1001, lSharpness_tbl, 0);
    block.lNoiseReduction = coded(maker.mk100E, lNoiseReduction_tbl, 0x2000);
    block.lClarity = coded(maker.mk100F, lClarity_tbl, 0);
    block.lPortraitEnhancer = coded(maker.mk1450, lPortraitEnhancer_tbl, 1);
    if (maker.mk1045 == 0) {
        block.lMakerTag1045 = 2;
    } else if (maker.mk1045 == 1) {
        block.lMakerTag1045 = 1;
    }
    block.lGrainEffect = coded(maker.mk1048, lGrainEffect_tbl, 1);
    // Tags 104E and 104A share the smooth skin table, and tag 1047 shares the grain table with
    // 1048, so a change to either table affects more than one field.
    block.lMakerTag104E = coded(maker.mk104E, lSmoothSkinEffect_tbl, 1);
    block.lMakerTag1047 = coded(maker.mk1047, lGrainEffect_tbl, 1);
    block.lGrainSize = coded(maker.mk104C, lGrainEffectSize_tbl, 1);
    block.lMakerTag104A = coded(maker.mk104A, lSmoothSkinEffect_tbl, 1);

    if (maker.mk102D != static_cast<int64_t>(kAbsent)) {
        // Just the low four bits select the kind: 0x21 counts as 1 and gives 0x8001. Values from 3
        // to 15 leave the field at no value.
        switch (maker.mk102D & 0x0F) {
        case 2:
            block.lMakerTag102DKind = 0x8002;
            break;
        case 1:
            block.lMakerTag102DKind = 0x8001;
            break;
        case 0:
            block.lMakerTag102DKind = 1;
            break;
        default:
            break;
        }
    }
    // The first byte of tag 102B in the file (the maker note is little-endian: its low byte).
    const uint8_t firstByte = static_cast<uint8_t>(maker.mk102B & 0xFF);
    // The kind set just above chooses the half of the byte, so this must follow it: 0x34 yields 3
    // for kind 0x8002 and 4 for 0x8001. Fifteen serves as no value, both for other kinds and when
    // the file itself holds it.
    const long nibble = block.lMakerTag102DKind == 0x8002   ? firstByte >> 4
                        : block.lMakerTag102DKind == 0x8001 ? firstByte & 0x0F
                                                            : 15;
    if (maker.mk102B != 0xFFFF && nibble != 15) {
        block.lMakerTag102BValue = nibble;
    }
    if (maker.mk1023[0] != 0) {
        block.lMakerTag1023Value1 = maker.mk1023[0];
    }
    if (maker.mk1023[1] != 0) {
        block.lMakerTag1023Value2 = maker.mk1023[1];
    }
    if (maker.mk1050 != 0xFFFE) {
        block.lShutterType = maker.mk1050 == 0xFFFF ? kInfoNone : Lookup(lShutterType_tbl, maker.mk1050, 0);
    }
    if (exif.compositeImage != 0xFFFF) {
        block.lCompositeImage = exif.compositeImage;
    }
    // The wide range setting of 3 outranks the dynamic range number. Otherwise 400 gives 2, 800
    // gives 3 and the rest give 1, including a record with no dynamic range.
    if (maker.mk1150 == 0x80) {
        if (record.lShotWideDRange == 3) {
            block.lDynamicRangeKind = 4;
        } else {
            block.lDynamicRangeKind = record.lShotDynamicRange == 400   ? 2
                                      : record.lShotDynamicRange == 800 ? 3
                                                                        : 1;
        }
    }
    if (maker.mk1037 != 0xFFFF) {
        block.lMakerTag1037 = maker.mk1037;
    }

    FillFocusAreas(block, maker.mk4180);
    // The count is capped at the 16 slots that ResetExifInfo prepares, so a larger count in the
    // file cannot write past the list. 0xFFFF means no list.
    const long listCount = maker.mk1427 == 0xFFFF ? 0 : std::min<long>(maker.mk1427, 16);
    block.lMakerListCount = listCount;
    for (long i = 0; i < listCount; ++i) {
        PutListValue(block, offsetof(_RCNV_EXIF_INFO, lMakerList), static_cast<size_t>(i), maker.mk1428[i]);
    }
    if (maker.mk144E != 0x8000) {
        // The raw 16 bits are read as a signed number, so 0xFFF6 becomes -10. 0x8000, which would
        // be -32768, is reserved for no value and filtered out first.
        block.lMakerTag144E = static_cast<int16_t>(maker.mk144E);
    }
    if (maker.mk144F != 0x8000) {
        block.lMakerTag144F = static_cast<int16_t>(maker.mk144F);
    }
    block.lExifTag9405x10 = TimesTen(exif.exif9405);
    block.lMakerTag144Dx10 = TimesTen(maker.mk144D);

    // Copyright: the photographer's half, then the editor's half from byte 256.
    PutText(block.strCopyrightPhotographer, TextOf(exif.copyright, 256));
    SpaceTrim(block.strCopyrightPhotographer);
    // Tested after trimming, so a photographer's half of nothing but blanks counts as empty, and
    // the editor's half is then not read.
    if (block.strCopyrightPhotographer[0] != '\0') {
        PutText(block.strCopyrightEditor, TextOf(exif.copyright + 256, 256));
        SpaceTrim(block.strCopyrightEditor);
    }
    PutText(block.strArtist, TextOf(exif.artist, sizeof exif.artist));
    SpaceTrim(block.strArtist);
    // An Exif user comment begins with eight bytes naming its character code. They are skipped,
    // not interpreted, so the text is copied byte for byte whatever its encoding, up to 247 bytes
    // or the first zero byte.
    const char* comment = reinterpret_cast<const char*>(exif.userComment) + 8;
    PutText(block.strUserComment, TextOf(comment, 247));
    SpaceTrim(block.strUserComment);
}
