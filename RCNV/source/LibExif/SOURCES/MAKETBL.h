// Colour lookup tables for the table variants of the colour converters, made for the default luma
// coefficients 0.299, 0.587, 0.114. The pointers stay null until makeTables() has run.
#pragma once

// Encoding block of 2558 bytes: 256 16-bit red, green and blue luma terms at 0, 512 and 1024, then
// 511 Cb bytes at 1536 and 511 Cr bytes at 2047, indexed by the colour difference + 255.
extern const unsigned char* TRGB_YCC_TABLE;
// Decoding: red [Y * 256 + Cr], blue [Y * 256 + Cb], green share [Cr * 256 + Cb] (16-bit, 0..269) and
// green [share * 256 + Y].
extern const unsigned char* TR_RGB_TABLE;
extern const unsigned char* TG_RGB_TABLE;
extern const unsigned char* TB_RGB_TABLE;
extern const unsigned short* TRB_RGB_TABLE;

constexpr int TRGB_YCC_RedOffset = 0;
constexpr int TRGB_YCC_GreenOffset = 512;
constexpr int TRGB_YCC_BlueOffset = 1024;
constexpr int TRGB_YCC_CbOffset = 1536;
constexpr int TRGB_YCC_CrOffset = 2047;
constexpr int TRGB_YCC_Size = 2558;

class Exif_MakeTable {
public:
    // Fills the tables and publishes their pointers. Run it before any conversion starts.
    void makeTables();
};
