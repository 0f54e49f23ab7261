// The library's constant tag tables: for each kind of directory, the tags it knows with their field
// type, count, variable-count bit and default value. Readers check and default values through them;
// writers and copyists build and filter directories with them. Each table ends with a count-0 entry.
#pragma once

#include "TIFF.h"

extern const TIFF_Entry Exif_CompEntries[];          // 0th IFD of a compressed Exif image
extern const TIFF_Entry Exif_UncompRGBEntries[];     // 0th IFD of an uncompressed RGB image
extern const TIFF_Entry Exif_UncompYCCEntries[];     // 0th IFD of an uncompressed YCbCr image
extern const TIFF_Entry Exif_CompThumbnailEntries[]; // 1st IFD with a JPEG thumbnail
extern const TIFF_Entry Exif_ExifIFDEntries[];
extern const TIFF_Entry Exif_CompMandatoryEntries[];
extern const TIFF_Entry Exif_RGBMandatoryEntries[];
extern const TIFF_Entry Exif_ExifIFDMandatoryEntries[];
extern const TIFF_Entry Exif_YCCMandatoryEntries[];
extern const TIFF_Entry GPS_Entries[];
extern const TIFF_Entry Exif_InterOperabilityIFDEntries[];

extern const unsigned char Exif_Version[4];    // "0230"
extern const unsigned char FlashPixVersion[4]; // "0100"

// The default TransferFunction: 256 values round(65535 x (i / 255)^2.2).
extern const unsigned short* const Exif_TransferCurve;

// Tags an uncompressed thumbnail must carry before it is decoded (zero-terminated lists).
extern const unsigned short Exif_ThumbnailRequiredTags[];
extern const unsigned short Exif_YCCThumbnailRequiredTags[];

// Tag numbers used across the readers.
namespace ExifTag {
constexpr unsigned short ImageWidth = 256;
constexpr unsigned short ImageLength = 257;
constexpr unsigned short BitsPerSample = 258;
constexpr unsigned short Compression = 259;
constexpr unsigned short PhotometricInterpretation = 262;
constexpr unsigned short Make = 271;
constexpr unsigned short Model = 272;
constexpr unsigned short StripOffsets = 273;
constexpr unsigned short Orientation = 274;
constexpr unsigned short SamplesPerPixel = 277;
constexpr unsigned short RowsPerStrip = 278;
constexpr unsigned short StripByteCounts = 279;
constexpr unsigned short XResolution = 282;
constexpr unsigned short YResolution = 283;
constexpr unsigned short PlanarConfiguration = 284;
constexpr unsigned short ResolutionUnit = 296;
constexpr unsigned short JPEGInterchangeFormat = 513;
constexpr unsigned short JPEGInterchangeFormatLength = 514;
constexpr unsigned short YCbCrCoefficients = 529;
constexpr unsigned short YCbCrSubSampling = 530;
constexpr unsigned short YCbCrPositioning = 531;
constexpr unsigned short ReferenceBlackWhite = 532;
constexpr unsigned short ExposureTime = 33434;
constexpr unsigned short FNumber = 33437;
constexpr unsigned short ExifIFDPointer = 34665;
constexpr unsigned short GPSInfoIFDPointer = 34853;
constexpr unsigned short ExifVersion = 36864;
constexpr unsigned short DateTimeOriginal = 36867;
constexpr unsigned short DateTimeDigitized = 36868;
constexpr unsigned short ComponentsConfiguration = 37121;
constexpr unsigned short CompressedBitsPerPixel = 37122;
constexpr unsigned short ShutterSpeedValue = 37377;
constexpr unsigned short ApertureValue = 37378;
constexpr unsigned short BrightnessValue = 37379;
constexpr unsigned short ExposureBiasValue = 37380;
constexpr unsigned short MaxApertureValue = 37381;
constexpr unsigned short SubjectDistance = 37382;
constexpr unsigned short MeteringMode = 37383;
constexpr unsigned short LightSource = 37384;
constexpr unsigned short Flash = 37385;
constexpr unsigned short FocalLength = 37386;
constexpr unsigned short PixelXDimension = 40962;
constexpr unsigned short PixelYDimension = 40963;
constexpr unsigned short InteroperabilityIFDPointer = 40965;
} // namespace ExifTag
