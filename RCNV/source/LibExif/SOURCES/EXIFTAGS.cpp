/*
 * Supplies the rows that describe each kind of directory, and the default values those rows point
 * to. The values are defined once in the unnamed namespace and shared between tables, so changing
 * one constant changes the default in each table that uses it. A null pointer in the last column
 * means the tag has no default. The rows hold addresses, which lets the tables exist before the
 * transfer curve has been computed at startup.
 */
#include "EXIFTAGS.h"

#include <cmath>

using namespace TIFFType;

namespace {

// The bit is OR-ed into the type column, so a row's type does not equal the bare field type until
// the bit is masked off.
constexpr unsigned short V = kTIFFVariableCount;

unsigned short theTransferCurve[256];

// Filled before main; the tables below only hold its address.
const bool theTransferCurveReady = [] {
    // A static initializer in another source file may run before this one and would still find
    // zeros in the curve.
    for (int i = 0; i < 256; ++i) {
        // Adding 0.5 before floor rounds to the nearest integer. Index 0 gives 0, index 128 gives
        // 14386 and index 255 gives exactly 65535, so the result fits an unsigned short.
        theTransferCurve[i] =
            static_cast<unsigned short>(std::floor(65535.0 * std::pow(i / 255.0, 2.2) + 0.5));
    }
    return true;
}();

// Defaults are named objects because the rows need addresses. The last column accepts pointers to
// different types, so the compiler does not check them against the type column: a Short row must
// point to unsigned short values, and to as many as its count says.
const unsigned short theOne = 1;
const unsigned short theTwo = 2;
const unsigned short theThree = 3;
const unsigned short theZero = 0;
const unsigned short theEights[3] = {8, 8, 8};
const unsigned short theTwoTwo[2] = {2, 2};
// The largest 32-bit value, which TIFF defines as the default for RowsPerStrip: the whole image
// lies in one strip. It is four bytes wide although its row accepts SHORT as well as LONG.
const unsigned theAllRows = 4294967295u;

const TIFF_Rational theWhitePoint[2] = {{2831, 10000}, {2970, 10000}};
// Three x, y pairs in the order red, green, blue; the first pair is 0.625, 0.340.
const TIFF_Rational thePrimaries[6] = {{625, 1000}, {340, 1000}, {280, 1000},
                                       {595, 1000}, {155, 1000}, {70, 1000}};
// The weights of red, green and blue add up to 1000/1000, so white keeps full luminance.
const TIFF_Rational theCoefficients[3] = {{299, 1000}, {587, 1000}, {114, 1000}};
// Black and white reference pairs, one per component. The chroma pairs start at 128, the neutral
// value of Cb and Cr, whereas the RGB variant below starts each pair at 0.
const TIFF_Rational theYCCBlackWhite[6] = {{0, 1}, {255, 1}, {128, 1}, {255, 1}, {128, 1}, {255, 1}};
const TIFF_Rational theRGBBlackWhite[6] = {{0, 1}, {255, 1}, {0, 1}, {255, 1}, {0, 1}, {255, 1}};
// 720000/10000 is 72, which together with a ResolutionUnit of 2 means 72 pixels per inch.
const TIFF_Rational theResolution = {720000, 10000};

const unsigned char theComponents[4] = {1, 2, 3, 0};
const unsigned char theFileSource = 3;
const unsigned char theSceneType = 1;

const unsigned char theGPSVersion[4] = {2, 2, 0, 0};
const unsigned char theAltitudeRef = 0;
// Degrees, minutes and seconds: 2900/100 is 29 seconds, giving 35 degrees 39 minutes 29 seconds.
// The destination latitude below is the same angle, with its seconds written as 290/10.
const TIFF_Rational theLatitude[3] = {{35, 1}, {39, 1}, {2900, 100}};
const TIFF_Rational theLongitude[3] = {{139, 1}, {44, 1}, {2800, 100}};
const TIFF_Rational theDestLatitude[3] = {{35, 1}, {39, 1}, {290, 10}};
const TIFF_Rational theDestLongitude[3] = {{139, 1}, {44, 1}, {280, 10}};
const TIFF_Rational theZeroOverOne = {0, 1};
const TIFF_Rational theTimeStamp[3] = {{0, 1}, {0, 1}, {0, 1}};
const TIFF_Rational theZeroOverTen = {0, 10};
const TIFF_Rational theZeroOverHundred = {0, 100};
const TIFF_Rational theDestDistance = {15000, 100};
const TIFF_Rational theDestBearing = {178, 10};
// Variable-count text defaults of up to 64 bytes are copied whole, so they are 64 bytes long.
const char theSatellites[64] = "";
const char theMapDatum[64] = "TOKYO";

const unsigned char theInteropVersion[4] = {0, 1, 0, 0};

} // namespace

// Constants at namespace scope are local to their source file by default. The extern declarations
// in the included header are what make these and the tables below visible to other files.
const unsigned short* const Exif_TransferCurve = theTransferCurve;
// Four characters with no terminating zero, so neither version array may be handled as a C string.
const unsigned char Exif_Version[4] = {'0', '2', '3', '0'};
const unsigned char FlashPixVersion[4] = {'0', '1', '0', '0'};

// The two lists differ in tag 530 alone, which only the YCbCr list demands.
const unsigned short Exif_ThumbnailRequiredTags[] = {258, 259, 277, 278, 296, 0};
const unsigned short Exif_YCCThumbnailRequiredTags[] = {258, 259, 277, 278, 296, 530, 0};

// Image size and strip tags have no rows here, since a JPEG stream carries its own dimensions. The
// pointers 34665 and 34853 have no default, because no offset could stand in for a missing one.
const TIFF_Entry Exif_CompEntries[] = {
    {270, Ascii | V, 1, nullptr},     {271, Ascii | V, 1, nullptr},
    {272, Ascii | V, 1, nullptr},     {274, Short, 1, &theOne},
    {282, Rational, 1, nullptr},      {283, Rational, 1, nullptr},
    {296, Short, 1, &theTwo},         {301, Short | V, 256, theTransferCurve},
    {305, Ascii | V, 1, nullptr},     {306, Ascii | V, 1, nullptr},
    {315, Ascii | V, 1, nullptr},     {318, Rational, 2, theWhitePoint},
    {319, Rational, 6, thePrimaries}, {529, Rational, 3, theCoefficients},
    {531, Short, 1, &theOne},         {532, Rational, 6, theYCCBlackWhite},
    {33432, Ascii | V, 1, nullptr},   {34665, Long, 1, nullptr},
    {34853, Long, 1, nullptr},        {0, 0, 0, nullptr},
};

// Rows common to both uncompressed tables, in ascending order up to tag 319. The last row ends
// without a comma, so each use has to add one. Tag 262 has no default, because it is what tells
// RGB from YCbCr.
#define UNCOMPRESSED_ENTRIES_TO_319                                                                          \
    {256, ShortOrLong, 1, nullptr}, {257, ShortOrLong, 1, nullptr}, {258, Short, 3, theEights},              \
        {259, Short, 1, &theOne}, {262, Short, 1, nullptr}, {270, Ascii | V, 1, nullptr},                    \
        {271, Ascii | V, 1, nullptr}, {272, Ascii | V, 1, nullptr}, {273, ShortOrLong | V, 1, nullptr},      \
        {274, Short, 1, &theOne}, {277, Short, 1, &theThree}, {278, ShortOrLong, 1, &theAllRows},            \
        {279, ShortOrLong | V, 1, nullptr}, {282, Rational, 1, nullptr}, {283, Rational, 1, nullptr},        \
        {284, Short, 1, &theOne}, {296, Short, 1, &theTwo}, {301, Short | V, 256, theTransferCurve},         \
        {305, Ascii | V, 1, nullptr}, {306, Ascii | V, 1, nullptr}, {315, Ascii | V, 1, nullptr},            \
        {318, Rational, 2, theWhitePoint}, {                                                                 \
        319, Rational, 6, thePrimaries                                                                       \
    }

const TIFF_Entry Exif_UncompRGBEntries[] = {
    UNCOMPRESSED_ENTRIES_TO_319,    {532, Rational, 6, theRGBBlackWhite},
    {33432, Ascii | V, 1, nullptr}, {34665, Long, 1, nullptr},
    {34853, Long, 1, nullptr},      {0, 0, 0, nullptr},
};

// The 2, 2 subsampling default means one Cb and one Cr sample for each 2 x 2 block. A 160 x 120
// image then takes 19200 + 2 x 4800 = 28800 bytes.
const TIFF_Entry Exif_UncompYCCEntries[] = {
    UNCOMPRESSED_ENTRIES_TO_319,
    {529, Rational, 3, theCoefficients},
    {530, Short, 2, theTwoTwo},
    {531, Short, 1, &theOne},
    {532, Rational, 6, theYCCBlackWhite},
    {33432, Ascii | V, 1, nullptr},
    {34665, Long, 1, nullptr},
    {34853, Long, 1, nullptr},
    {0, 0, 0, nullptr},
};

#undef UNCOMPRESSED_ENTRIES_TO_319

const TIFF_Entry Exif_CompThumbnailEntries[] = {
    {259, Short, 1, &theOne},
    {270, Ascii | V, 1, nullptr},
    {271, Ascii | V, 1, nullptr},
    {272, Ascii | V, 1, nullptr},
    {274, Short, 1, &theOne},
    {282, Rational, 1, nullptr},
    {283, Rational, 1, nullptr},
    {296, Short, 1, &theTwo},
    {301, Short | V, 256, theTransferCurve},
    {305, Ascii | V, 1, nullptr},
    {306, Ascii | V, 1, nullptr},
    {315, Ascii | V, 1, nullptr},
    {318, Rational, 2, theWhitePoint},
    {319, Rational, 6, thePrimaries},
    {513, Long, 1, nullptr},
    {514, Long, 1, nullptr},
    {529, Rational, 3, theCoefficients},
    {531, Short, 1, &theOne},
    {532, Rational, 6, theYCCBlackWhite},
    {33432, Ascii | V, 1, nullptr},
    {34665, Long, 1, nullptr},
    {34853, Long, 1, nullptr},
    {0, 0, 0, nullptr},
};

// Not sorted throughout: 37396 stands after 41733, so a binary search on this table could miss
// rows. Tag 36864 has no default here or in the mandatory table below, so neither supplies a
// version.
const TIFF_Entry Exif_ExifIFDEntries[] = {
    {33434, Rational, 1, nullptr},
    {33437, Rational, 1, nullptr},
    {34850, Short, 1, &theZero},
    {34852, Ascii | V, 1, nullptr},
    {34855, Short | V, 1, nullptr},
    {34856, Undefined | V, 1, nullptr},
    {36864, Undefined, 4, nullptr},
    {36867, Ascii | V, 1, nullptr},
    {36868, Ascii | V, 1, nullptr},
    {37121, Undefined, 4, theComponents},
    {37122, Rational, 1, nullptr},
    {37377, SRational, 1, nullptr},
    {37378, Rational, 1, nullptr},
    {37379, SRational, 1, nullptr},
    {37380, SRational, 1, nullptr},
    {37381, Rational, 1, nullptr},
    {37382, Rational, 1, nullptr},
    {37383, Short, 1, &theZero},
    {37384, Short, 1, &theZero},
    {37385, Short, 1, &theZero},
    {37386, Rational, 1, nullptr},
    {37500, Undefined | V, 1, nullptr},
    {37510, Undefined | V, 1, nullptr},
    {37520, Ascii | V, 1, nullptr},
    {37521, Ascii | V, 1, nullptr},
    {37522, Ascii | V, 1, nullptr},
    {40960, Undefined, 4, FlashPixVersion},
    {40961, Short, 1, &theOne},
    {40962, Long, 1, nullptr},
    {40963, Long, 1, nullptr},
    {40964, Ascii, 13, nullptr},
    {40965, Long, 1, nullptr},
    {41483, Rational, 1, nullptr},
    {41484, Undefined | V, 1, nullptr},
    {41486, Rational, 1, nullptr},
    {41487, Rational, 1, nullptr},
    {41488, Short, 1, &theTwo},
    {41492, Short, 2, nullptr},
    {41493, Rational, 1, nullptr},
    {41495, Short, 1, nullptr},
    {41728, Undefined, 1, &theFileSource},
    {41729, Undefined, 1, &theSceneType},
    {41730, Undefined | V, 1, nullptr},
    {41731, Rational, 1, nullptr},
    {41732, Rational, 1, nullptr},
    {41733, Short, 1, &theTwo},
    {37396, Short, 4, nullptr},
    {41985, Short, 1, nullptr},
    {41986, Short, 1, nullptr},
    {41987, Short, 1, nullptr},
    {41988, Rational, 1, nullptr},
    {41989, Short, 1, nullptr},
    {41990, Short, 1, nullptr},
    {41991, Short, 1, nullptr},
    {41992, Short, 1, nullptr},
    {41993, Short, 1, nullptr},
    {41994, Short, 1, nullptr},
    {41995, Undefined, 1, nullptr},
    {41996, Short, 1, nullptr},
    {42016, Ascii, 33, nullptr},
    {0, 0, 0, nullptr},
};

const TIFF_Entry Exif_CompMandatoryEntries[] = {
    {282, Rational, 1, &theResolution},
    {283, Rational, 1, &theResolution},
    {296, Short, 1, &theTwo},
    {0, 0, 0, nullptr},
};

const TIFF_Entry Exif_RGBMandatoryEntries[] = {
    {282, Rational, 1, &theResolution},
    {283, Rational, 1, &theResolution},
    {296, Short, 1, &theTwo},
    {0, 0, 0, nullptr},
};

const TIFF_Entry Exif_ExifIFDMandatoryEntries[] = {
    {36864, Undefined, 4, nullptr},
    {40960, Undefined, 4, FlashPixVersion},
    {40961, Short, 1, &theOne},
    {0, 0, 0, nullptr},
};

// Holds just the terminator, so a loop over it does nothing but still finds its end.
const TIFF_Entry Exif_YCCMandatoryEntries[] = {
    {0, 0, 0, nullptr},
};

// Tag 0 is a real GPS tag, so a loop must stop on the zero count and not on a zero tag number. The
// rows with count 64 and a default rely on arrays of exactly that size; shortening one would let a
// copy run past its end.
const TIFF_Entry GPS_Entries[] = {
    {0, Byte, 4, theGPSVersion},
    {1, Ascii | V, 1, "N"},
    {2, Rational, 3, theLatitude},
    {3, Ascii | V, 1, "E"},
    {4, Rational, 3, theLongitude},
    {5, Byte, 1, &theAltitudeRef},
    {6, Rational, 1, &theZeroOverOne},
    {7, Rational, 3, theTimeStamp},
    {8, Ascii | V, 64, theSatellites},
    {9, Ascii | V, 1, "V"},
    {10, Ascii | V, 1, "2"},
    {11, Rational, 1, &theZeroOverTen},
    {12, Ascii | V, 1, "K"},
    {13, Rational, 1, &theZeroOverTen},
    {14, Ascii | V, 1, "M"},
    {15, Rational, 1, &theZeroOverHundred},
    {16, Ascii | V, 1, "M"},
    {17, Rational, 1, &theZeroOverHundred},
    {18, Ascii | V, 64, theMapDatum},
    {19, Ascii | V, 1, "N"},
    {20, Rational, 3, theDestLatitude},
    {21, Ascii | V, 1, "E"},
    {22, Rational, 3, theDestLongitude},
    {23, Ascii | V, 1, "M"},
    {24, Rational, 1, &theDestDistance},
    {25, Ascii | V, 1, "K"},
    {26, Rational, 1, &theDestBearing},
    {27, Undefined, 64, nullptr},
    {28, Undefined, 64, nullptr},
    {29, Ascii, 11, nullptr},
    {30, Short, 1, &theZero},
    {0, 0, 0, nullptr},
};

// Tags 1 and 2 also occur in the GPS table with other meanings, so a tag number has to be looked
// up in the table for its own directory.
const TIFF_Entry Exif_InterOperabilityIFDEntries[] = {
    {1, Ascii | V, 1, "SEG"},        {2, Undefined, 4, theInteropVersion}, {4096, Ascii | V, 1, nullptr},
    {4097, ShortOrLong, 1, nullptr}, {4098, ShortOrLong, 1, nullptr},      {0, 0, 0, nullptr},
};
