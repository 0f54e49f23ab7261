// Whether the connected camera develops an image, the shooting-condition scopes an image sets, and
// the dump of a camera's capability entry into the debug log.
#include "RCNVClass.h"

#include <cstring>
#include <sstream>

#include "CDebugLogMac.h"
#include "CapabilityClass.h"
#include "RCNVUnknownError.h"

namespace {

// Stops at the first NUL or after width bytes, whichever comes first, so a fixed-size device field
// that is filled to its last byte without a terminator is still read within its bounds.
std::string FieldText(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}

// Works on its own copy, so the caller's text stays as it was. Only the space character goes; tabs
// and other white space stay.
std::string WithoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// Puts a comma before every value, the first included, because the text is printed straight after
// the "[1]" flag: the values 1 and 2 give ",1,2" and an empty list gives nothing.
std::string ValueText(const CapabilityClass::ValueList& values) {
    std::string text;
    for (std::int64_t value : values)
        text += "," + std::to_string(value);
    return text;
}

} // namespace

// Compares the piece before the first underscore and then the number after it. A camera code
// "A_0200" accepts a file code "A_0100" because 200 >= 100, but refuses "A_0300" and "B_0100".
// Malformed codes raise an exception instead of answering false, so callers must be ready for one.
bool RCNVClass::IsSupportFile(const ImageClass::Exif_ShootCond& condition) const {
    const std::string device =
        FieldText(m_currentDeviceInfo.strDeviceName, sizeof m_currentDeviceInfo.strDeviceName);
    // An image without a code counts as version 0100 of the connected device's own name, so it
    // passes the first comparison only if the camera's code begins with that name.
    std::string fileCode = condition.strTetherRawCompatibleCode;
    if (fileCode.empty())
        fileCode = device + "_0100";
    const std::vector<std::string> camera =
        Split(FieldText(m_currentDeviceInfo.strTetherRawCompatibilityCode,
                        sizeof m_currentDeviceInfo.strTetherRawCompatibilityCode),
              '_');
    const std::vector<std::string> file = Split(fileCode, '_');
    // Split returns no pieces for an empty text, so this test must come before either list is
    // indexed with 0.
    if (camera.empty() || file.empty())
        throw std::invalid_argument("a compatibility code is empty");
    // Decided before the version check, so a code that lacks a version still answers false,
    // without an exception, when the first pieces differ.
    if (camera[0] != file[0])
        return false;
    // Protects the index 1 below. The versions are then read as decimal, leading zeros included,
    // so "0100" is 100; a piece that does not start with a number makes std::stol throw.
    if (camera.size() < 2 || file.size() < 2)
        throw std::invalid_argument("a compatibility code has no version");
    // A camera develops the files of its own line up to its own version.
    return std::stol(camera[1]) >= std::stol(file[1]);
}

// Compares names alone, without any version. Blanks are dropped from the image's model only, so a
// model "A 10" matches a device named "A10", while a device name that itself contains a blank can
// never match.
bool RCNVClass::IsSupportFile_NoExif(const ImageClass::Exif_ShootCond& condition) const {
    return FieldText(m_currentDeviceInfo.strDeviceName, sizeof m_currentDeviceInfo.strDeviceName) ==
           WithoutBlanks(condition.strModel);
}

// Keeps empty pieces at the front and in the middle but not after a final separator: "_A" gives ""
// and "A", "A_" gives just "A", and an empty text gives no pieces at all. Callers must check the
// size before indexing.
std::vector<std::string> RCNVClass::Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    for (std::string piece; std::getline(stream, piece, separator);)
        pieces.push_back(piece);
    return pieces;
}

void RCNVClass::SetShootingConditionScopes(const ImageClass::Exif_ShootCond& condition, long which) {
    // This setter gets the wide dynamic range as well as the dynamic range, unlike the calls
    // below, which each pass one value of the image. The selector which goes unchanged to them
    // all.
    SetDynamicRangeScope(condition.lShotDynamicRange, condition.lShotWideDRange, which);
    SetWideDRangeScope(condition.lShotWideDRange, which);
    SetOpticAcuityScope(condition.lShotOpticAcuity, which);
    SetCropModeScope(condition.lShotCropMode, which);
    SetHDRScope(condition.lHDR, which);
    SetDigitalTeleConvScope(condition.lShotDigitalTeleConv, which);
    SetDigitalTeleConvMagnificationScope(condition.fShotDigitalTeleConvMagnification, which);
}

// Looks up the entry for the code and writes it line by line. A failed lookup is logged and its
// result code returned, and no capability lines follow.
RCNVResultCode RCNVClass::OutputLogCapability(const std::string& code) {
    static const char* const kName = "OutputLogCapability";
    return CatchUnknownError(kName, [&] {
        CapabilityClass::Capability c;
        const RCNVResultCode result = RequireInstance(CapabilityClass::GetInstance()).GetCapability(code, c);
        // The entry is read only after a successful lookup; this return keeps the dump from
        // printing fields that were not filled.
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,CapabilityClass:GetCapability error, result=%08lXh, TetherRAWConditonCode=%s",
                      kName, result, code.c_str());
            return result;
        }
        DEBUG_LOG("%s-->,Capability Data Output START, TetherRAWConditonCode=%s", kName, code.c_str());
        // The label carries the blanks that align its value.
        auto line = [](const char* label, bool valid, const CapabilityClass::ValueList& values) {
            // The flag and the list are printed independently, so values show up even behind a
            // [0]. A valid entry with values 1 and 2 ends in "= [1],1,2".
            DEBUG_LOG("  ->%s= [%d]%s", label, valid ? 1 : 0, ValueText(values).c_str());
        };
        line("FileType          ", c.bFileType, c.vFileType);
        line("ImageSize         ", c.bImageSize, c.vImageSize);
        line("ImageQuality      ", c.bImageQuality, c.vImageQuality);
        line("ExposureBias      ", c.bExposureBias, c.vExposureBias);
        line("DynamicRange      ", c.bDynamicRange, c.vDynamicRange);
        line("WideDRange        ", c.bWideDRange, c.vWideDRange);
        line("ToneStyle    ", c.bToneStyle, c.vToneStyle);
        line("GrainEffect       ", c.bGrainEffect, c.vGrainEffect);
        line("GrainEffectSize   ", c.bGrainEffectSize, c.vGrainEffectSize);
        line("LustreEffect      ", c.bLustreEffect, c.vLustreEffect);
        line("WhiteBalance      ", c.bWhiteBalance, c.vWhiteBalance);
        line("WBColorTemp       ", c.bWBColorTemp, c.vWBColorTemp);
        // The white balance shift has one flag but two ranges instead of value lists, so it
        // bypasses the helper and prints each range as [min]-[max].
        DEBUG_LOG("  ->WBShift_RB        = [%d]", c.bWBShiftRB ? 1 : 0);
        DEBUG_LOG("  ->WBShiftR          = [%d]-[%d]", c.lWBShiftRMin, c.lWBShiftRMax);
        DEBUG_LOG("  ->WBShiftB          = [%d]-[%d]", c.lWBShiftBMin, c.lWBShiftBMax);
        line("SmoothSkinEffect       ", c.bSmoothSkinEffect, c.vSmoothSkinEffect);
        line("HighlightTone     ", c.bHighlightTone, c.vHighlightTone);
        line("ShadowTone        ", c.bShadowTone, c.vShadowTone);
        line("Color             ", c.bColor, c.vColor);
        line("Sharpness         ", c.bSharpness, c.vSharpness);
        line("NoiseReduction    ", c.bNoiseReduction, c.vNoiseReduction);
        line("OpticAcuityOpt ", c.bOpticAcuity, c.vOpticAcuity);
        line("ColorSpace        ", c.bColorSpace, c.vColorSpace);
        line("BlackImageTone             ", c.bBlackImageTone, c.vBlackImageTone);
        line("Rating        ", c.bRating, c.vRating);
        // A single number with neither a flag nor a list, hence the direct log call.
        DEBUG_LOG("  ->BatteryType      = [%d]", c.lBatteryType);
        line("DigitalTeleConv ", c.bDigitalTeleConv, c.vDigitalTeleConv);
        line("PortraitEnhancer ", c.bPortraitEnhancer, c.vPortraitEnhancer);
        DEBUG_LOG("%s-->,Capability Data Output END, TetherRAWConditonCode=%s", kName, code.c_str());
        return RCNV_OK;
    });
}
