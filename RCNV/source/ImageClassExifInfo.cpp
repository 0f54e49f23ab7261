// Value tables and text helpers of the Exif display block.
#include "ImageClass.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// A single value.
constexpr ExifCodeRow V(long value, long code) {
    return {value, value, code};
}
// Every value from low to high.
constexpr ExifCodeRow R(long low, long high, long code) {
    return {low, high, code};
}

constexpr ExifCodeRow kImageQuality[] = {V(0, 3), V(1, 2), V(2, 2), V(3, 3), V(4, 3), V(5, 3), V(6, 6)};
constexpr ExifCodeRow kHeifImageQuality[] = {V(0, 0x14), V(1, 0x16), V(2, 0x16), V(3, 0x17),
                                             V(4, 0x17), V(5, 0x17), V(6, 0x15)};
constexpr ExifCodeRow kExposureProgram[] = {V(0xFFFF, 1), V(1, 4), V(2, 1), V(3, 2), V(4, 3)};
constexpr ExifCodeRow kMeteringMode[] = {V(0xFFFF, 1), V(1, 1), V(2, 2), V(3, 4), V(5, 3)};
constexpr ExifCodeRow kToneStyle2[] = {
    V(0xFFFF, 6), V(0, 6),       V(0x80, 6),    V(0xC0, 6),    V(0xE0, 6),    V(0x100, 6),  V(0x180, 6),
    V(0x200, 6),  V(0x300, 6),   V(0x301, 8),   V(0x302, 7),   V(0x303, 9),   V(0x400, 6),  V(0x4C0, 6),
    V(0x4E0, 6),  V(0x500, 0xC), V(0x501, 0xE), V(0x502, 0xD), V(0x503, 0xF), V(0x8000, 6), V(0x310, 0xA)};
constexpr ExifCodeRow kToneStyle1[] = {V(0, 1),        V(0x100, 1),     V(0x110, 1),    V(0x120, 3),
                                       V(0x130, 1),    V(0x200, 2),     V(0x500, 5),    V(0x501, 4),
                                       V(0x600, 0xB),  V(0x7000, 0x10), V(0x700, 0x10), V(0x800, 0x11),
                                       V(0x900, 0x12), V(0xA00, 0x13),  V(0xB00, 0x14)};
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
constexpr ExifCodeRow kShadowTone[] = {V(0xFFFF, 0), V(-64, 40), V(-56, 35), V(-48, 30),    V(-40, 25),
                                       V(-32, 20),   V(-24, 15), V(-16, 10), V(-8, 5),      V(0, 0),
                                       V(8, -5),     V(16, -10), V(24, -15), R(32, 64, -20)};
constexpr ExifCodeRow kSharpness[] = {V(0xFFFF, 0), V(0, -40), V(1, -30), V(2, -20), V(0x82, -10), V(3, 0),
                                      V(0x84, 10),  V(4, 20),  V(5, 30),  V(6, 40),  V(0x8000, 0)};
constexpr ExifCodeRow kNoiseReduction[] = {
    V(0xFFFF, 0x2000), V(0x1E0, 0x5000), V(0x1C0, 0x6000), V(0x100, 0),      V(0x180, 0x1000),
    V(0, 0x2000),      V(0x280, 0x3000), V(0x200, 0x4000), V(0x2C0, 0x7000), V(0x2E0, 0x8000)};
constexpr ExifCodeRow kPortraitEnhancer[] = {V(0xFFFF, 1), V(0, 1),    V(0x10, 2), V(0x20, 2),
                                             V(0x30, 3),   V(0x40, 3), V(0x50, 4), V(0x60, 4)};
constexpr ExifCodeRow kClarity[] = {V(0xFFFF, 0),  V(-5000, -50), V(-4000, -40), V(-3000, -30),
                                    V(-2000, -20), V(-1000, -10), V(0, 0),       V(1000, 10),
                                    V(2000, 20),   V(3000, 30),   V(4000, 40),   V(5000, 50)};
// Byte values: 0x00 to 0x12 in steps of +10, 0xFF down to 0xEE in steps of -10.
constexpr ExifCodeRow kBlackImageTone[] = {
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
constexpr ExifCodeRow kRegionOfInterestInfo[] = {
    R(1, 10, 1),      V(11, 5),   V(12, 4),   V(13, 4),         R(14, 18, 2), R(19, 22, 3),
    R(23, 25, 6),     V(26, 7),   V(27, 7),   V(28, 2),         V(29, 2),     R(30, 32, 0),
    R(0x41, 0x43, 2), V(0x45, 2), V(0x46, 2), R(0x81, 0x86, 2), V(0x100, 0),  V(0x1000, 0)};

} // namespace

const ExifCodeTable ImageClass::lImageQuality_tbl{2, kImageQuality};
const ExifCodeTable ImageClass::lHeifImageQuality_tbl{0x14, kHeifImageQuality};
const ExifCodeTable ImageClass::lExposureProgram_tbl{1, kExposureProgram};
const ExifCodeTable ImageClass::lMeteringMode_tbl{1, kMeteringMode};
const ExifCodeTable ImageClass::lToneStyle2_tbl{1, kToneStyle2};
const ExifCodeTable ImageClass::lToneStyle1_tbl{1, kToneStyle1};
const ExifCodeTable ImageClass::lColorMode_tbl{0, kColorMode};
const ExifCodeTable ImageClass::lWhiteBalance_tbl{2, kWhiteBalance};
const ExifCodeTable ImageClass::lShadowTone_tbl{0, kShadowTone};
const ExifCodeTable ImageClass::lSharpness_tbl{0, kSharpness};
const ExifCodeTable ImageClass::lNoiseReduction_tbl{0x2000, kNoiseReduction};
const ExifCodeTable ImageClass::lPortraitEnhancer_tbl{1, kPortraitEnhancer};
const ExifCodeTable ImageClass::lClarity_tbl{0, kClarity};
const ExifCodeTable ImageClass::lBlackImageTone_tbl{0, kBlackImageTone};
const ExifCodeTable ImageClass::lSmoothSkinEffect_tbl{1, kSmoothSkinEffect};
const ExifCodeTable ImageClass::lGrainEffect_tbl{1, kGrainEffect};
const ExifCodeTable ImageClass::lGrainEffectSize_tbl{1, kGrainEffectSize};
const ExifCodeTable ImageClass::lShutterType_tbl{0, kShutterType};
const ExifCodeTable ImageClass::lRegionOfInterestInfo_tbl{0, kRegionOfInterestInfo};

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

constexpr long kNotFound = 0x7FFFFFFFFFFFFFFF;

// The code of the first row holding the value, or kNotFound.
long FindCode(const ExifCodeTable& table, long value) {
    for (const ExifCodeRow& row : table.rows) {
        if (value >= row.lLow && value <= row.lHigh) {
            return row.lCode;
        }
    }
    return kNotFound;
}

} // namespace

long ImageClass::ExifToCAMKIT(const ExifCodeTable& table, long value, long flag) {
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
    if (!std::isfinite(tenths) || std::fabs(tenths - static_cast<double>(rounded)) > 1e-6 || rounded < 0 ||
        rounded > 200) {
        return 0;
    }
    return g_ShutterSpeedTbl[200 - rounded].dDenominator;
}

void ImageClass::FractionCalc(long numerator, long denominator, std::string& text) {
    if (denominator == 0) {
        text = "0.0";
    } else if (numerator % denominator == 0) {
        text = std::to_string(numerator / denominator);
    } else {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer,
                                       static_cast<double>(numerator) / static_cast<double>(denominator),
                                       std::chars_format::fixed, 1)
                             .ptr;
        text.assign(buffer, end);
    }
}

void ImageClass::SpaceTrim(char* text) {
    if (text == nullptr) {
        return;
    }
    size_t length = std::strlen(text);
    while (length > 0 && std::strchr(" \t\n\v\f\r", text[length - 1]) != nullptr) {
        text[--length] = '\0';
    }
}
