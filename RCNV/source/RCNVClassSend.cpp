// Image send of the conversion core: the RAW file the camera holds, whether the connected camera
// develops a file, the rating kept for the sent file, and the capability dump of the debug log.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "CAMKITClass.h"
#include "CDebugLogMac.h"
#include "CapabilityClass.h"
#include "ImageClass.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVUnknownError.h"

namespace {

// The record that both exclusive-rule passes in ApplyExclusiveRules work on.
constexpr long kCurrentRecord = kTargetCurrent;
constexpr long kSendFirstSlot = 1;

// The version piece of a compatibility code, read as strtol reads it; throws when it does not
// start with a number.
long Version(const std::string& piece) {
    // The base is ten, so the leading zero in "0100" does not make it octal and the result is 100.
    // A number too large for long throws as well.
    return std::stol(piece);
}

// ",v1,v2,..." of a capability list.
std::string ListText(const CapabilityClass::ValueList& values) {
    // An empty list gives an empty text. The values 1 and 2 give ",1,2", which follows directly
    // after the bracketed flag in the log line.
    std::string text;
    for (std::int64_t value : values) {
        text += ',';
        text += std::to_string(value);
    }
    return text;
}

} // namespace

// Cuts the text with getline, which drops the separators. "X_0100" gives "X" and "0100", a leading
// separator gives an empty first piece, a trailing one adds no piece, and an empty text gives an
// empty vector.
std::vector<std::string> RCNVClass::Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    for (std::string piece; std::getline(stream, piece, separator);)
        pieces.push_back(piece);
    return pieces;
}

// Compares the name and then the version of two codes. With camera "X_0200", a file "X_0100"
// passes because 200 >= 100, a file "X_0300" fails, and a file "Y_0100" fails on the name before a
// version is read. Pieces after the second are ignored.
bool RCNVClass::IsSupportFile(const ImageClass::Exif_ShootCond& condition) const {
    std::string fileCode = condition.strTetherRawCompatibleCode;
    // A file without a compatibility code is treated as version 0100 of the connected camera's
    // device name, so it passes if the camera's own code carries that name and a version of at
    // least 100.
    if (fileCode.empty())
        fileCode = std::string(m_currentDeviceInfo.strDeviceName) + "_0100";
    const std::vector<std::string> camera = Split(m_currentDeviceInfo.strTetherRawCompatibilityCode, '_');
    const std::vector<std::string> file = Split(fileCode, '_');
    // A code without a name has no first piece, and equal names need both versions: at() throws.
    if (camera.at(0) != file.at(0))
        return false;
    // A camera develops the files of its own line up to its own version.
    return Version(camera.at(1)) >= Version(file.at(1));
}

bool RCNVClass::IsSupportFile_NoExif(const ImageClass::Exif_ShootCond& condition) const {
    std::string model = condition.strModel;
    // OpenUSB stores the device name without blanks, so the model must lose its blanks too, or "X
    // 10" would not equal "X10".
    std::erase(model, ' ');
    return model == m_currentDeviceInfo.strDeviceName;
}

// Reads the settings from the camera, converts them together with the path, the serial number and
// the file's two codes, stores them and then applies the exclusive rules. The method argument
// serves the log alone, so failures appear under the name of the calling export.
RCNVResultCode RCNVClass::TakeCameraRAWSettings(const char* method, CAMKIT_HANDLE handle, const char* path,
                                                const ImageClass::Exif_ShootCond& condition) {
    CAMKIT_RAWSettings cameraRecord;
    // Zeroed first, so that fields the camera call leaves unwritten hold zero instead of stray
    // stack bytes.
    std::memset(&cameraRecord, 0, sizeof cameraRecord);
    RCNVResultCode result = Instance<CAMKITClass>().GetRAWSettings(handle, &cameraRecord);
    if (result != RCNV_OK) {
        DEBUG_LOG("%s-->,CAMKITClass:GetRAWSettings error, result=%08lXh", method, result);
        return result;
    }
    result = Instance<RAWSettingsClass>().SetRAWSettings(CreateRCNVRAWSettings(
        cameraRecord, path, m_currentDeviceInfo.strSerialNo, condition.strTetherRawCondCode.c_str(),
        condition.strTetherRawCompatibleCode.c_str()));
    if (result != RCNV_OK) {
        DEBUG_LOG("%s-->,RAWSettingsClass::SetRAWSettings error, result=%08lXh", method, result);
        return result;
    }
    return ApplyExclusiveRules(method);
}

// Runs the shooting-condition rules before the development-setting rules on the same record. If
// the first pass fails, the second does not run, and the changes of the first are not rolled back
// here.
RCNVResultCode RCNVClass::ApplyExclusiveRules(const char* method) {
    RAWSettingsClass& store = Instance<RAWSettingsClass>();
    RCNVResultCode result = store.SetShootCondExclusiveRAWSettings(kCurrentRecord);
    if (result != RCNV_OK) {
        DEBUG_LOG("%s-->,RAWSettingsClass::SetShootCondExclusiveRAWSettings error, result=%08lXh", method,
                  result);
        return result;
    }
    result = store.SetDevSettingExclusiveRAWSettings(kCurrentRecord);
    if (result != RCNV_OK) {
        DEBUG_LOG("%s-->,RAWSettingsClass::SetDevSettingExclusiveRAWSettings error, result=%08lXh", method,
                  result);
        return result;
    }
    return RCNV_OK;
}

// Works through a fixed order: shooting condition, rating, camera, support check, file read,
// transfer, scopes, settings, history and finally the sent path. The first failing step, apart
// from the rating, ends the send with its code.
RCNVResultCode RCNVClass::SendImage(const char* path) {
    constexpr const char* kMethod = "SendImage";
    // Only a send that completes leaves a file sent.
    auto forgetSentImage = [] {
        // This runs outside the CatchUnknownError body, so it tests the pointer itself and skips
        // the reset when there is no ImageClass instance.
        if (ImageClass* images = ImageClass::GetInstance())
            images->SetImageFilePath("");
    };
    const RCNVResultCode result = CatchUnknownError(kMethod, [&] {
        if (path == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", kMethod, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        ImageClass& images = Instance<ImageClass>();
        ImageClass::Exif_ShootCond condition;
        RCNVResultCode step = images.GetExifShootingCondition(&condition, path);
        if (step != RCNV_OK) {
            DEBUG_LOG("%s-->,ImageClass:GetExifShootingCondition error, result=%08lXh", kMethod, step);
            return step;
        }
        // The rating is kept before the support check, so an unsupported file leaves its own.
        long rating = 0;
        // The result is not tested. The rating starts at 0, so 0 is what gets kept if the call
        // writes nothing.
        images.GetComRating(&rating);
        images.SetOtherRating(rating);

        // Without a camera there is no compatibility code to compare with.
        CAMKIT_HANDLE handle = nullptr;
        step = GetConnectedCameraHandle(kMethod, &handle);
        if (step != RCNV_OK)
            return step;
        // Checked before the file is read, so an unsupported file costs neither the read nor a
        // transfer.
        if (!IsSupportFile(condition))
            return RCNV_ERR_UNSUPPORTED;

        unsigned char* data = nullptr;
        unsigned long size = 0;
        // The buffer behind data belongs to the ImageClass instance and is released through
        // DeleteImage, not by freeing the pointer here.
        step = images.ReadImageFile(path, &data, &size);
        if (step != RCNV_OK) {
            DEBUG_LOG("%s-->,ImageClass:ReadImageFile error, result=%08lXh", kMethod, step);
            // Called after a failed read too, so whatever the read had already set up does not
            // linger.
            images.DeleteImage();
            return step;
        }
        CAMKITClass& camkit = Instance<CAMKITClass>();
        step = camkit.SendRAWFromPC(handle, data, size);
        // Released before the send result is tested, so success and failure share one release. The
        // data pointer must not be used below this line.
        images.DeleteImage();
        if (step != RCNV_OK) {
            DEBUG_LOG("%s-->,CAMKITClass:SendRAWFromPC error, result=%08lXh", kMethod, step);
            return step;
        }

        // Reached once the camera has taken the file, so an earlier failure leaves the scopes as
        // they were.
        SetShootCondScopes(condition, kSendFirstSlot);

        step = TakeCameraRAWSettings(kMethod, handle, path, condition);
        if (step != RCNV_OK)
            return step;
        RAWSettingsClass& store = Instance<RAWSettingsClass>();
        // Drops the undo steps recorded before this send, so that RestoreHistory does not bring
        // back settings belonging to the previous file.
        step = store.ClearRAWSettingsHistory();
        if (step != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::ClearRAWSettingsHistory error, result=%08lXh", kMethod, step);
            return step;
        }
        store.OutputLog();
        // Recorded after the other steps that can fail the send, because a non-empty path is what
        // GetSentImage takes as proof of a sent file.
        step = images.SetImageFilePath(path);
        if (step != RCNV_OK) {
            DEBUG_LOG("%s-->,ImageClass:SetImageFilepath error, result=%08lXh", kMethod, step);
            return step;
        }
        // The result is ignored on purpose of control flow: this dump serves the log, and a
        // missing capability entry does not fail a finished send.
        OutputLogCapability(condition.strTetherRawCondCode.c_str());
        return RCNV_OK;
    });
    // Covers a null path and an unsupported file as well, so a refused call also forgets the file
    // sent before it.
    if (result != RCNV_OK)
        forgetSentImage();
    return result;
}

// The buffer must have room for kSentImageCapacity characters, since that size is passed on as its
// capacity.
RCNVResultCode RCNVClass::GetSentImage(char* buffer) {
    constexpr const char* kMethod = "GetSentImage";
    return CatchUnknownError(kMethod, [&] {
        if (buffer == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", kMethod, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        const RCNVResultCode result = Instance<ImageClass>().GetImageFilePath(buffer, kSentImageCapacity);
        if (result != RCNV_OK)
            return result;
        // An empty path stands for no sent file: SendImage sets it after a failure and Close sets
        // it at the end of a session. The caller gets RCNV_ERR_STATE, with the buffer holding the
        // empty text.
        if (buffer[0] == '\0') {
            DEBUG_LOG("%s-->,Image file is not sent to the camera", kMethod);
            return RCNV_ERR_STATE;
        }
        return RCNV_OK;
    });
}

// Writes the rating into the file's XMP data. The three unnamed numbers are part of the signature
// but are not used.
RCNVResultCode RCNVClass::SetRating(const char* path, long, long, long, long rating) {
    constexpr const char* kMethod = "SetRating";
    return CatchUnknownError(kMethod, [&] {
        if (path == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", kMethod, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        ImageClass& images = Instance<ImageClass>();
        const RCNVResultCode result = images.WriteXmp(path, rating, nullptr, nullptr);
        if (result != RCNV_OK)
            return result;
        // The kept rating belongs to the sent file, so rating another file changes that file
        // alone. It is updated after the write succeeded, which keeps the two in step.
        if (images.ImageFilePath() == path) {
            DEBUG_LOG("%s-->,_tcscmp == 0", kMethod);
            images.SetOtherRating(rating);
        }
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::OutputLogCapability(const char* tetherRAWConditionCode) {
    constexpr const char* kMethod = "OutputLogCapability";
    return CatchUnknownError(kMethod, [&] {
        // A null code becomes an empty text, so that building the string and the %s output below
        // have a valid text to work with.
        const std::string code = tetherRAWConditionCode != nullptr ? tetherRAWConditionCode : "";
        // Fills the member m_capability, not a local, so the loaded capability outlives this call.
        const RCNVResultCode result = Instance<CapabilityClass>().GetCapability(code, m_capability);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,CapabilityClass:GetCapability error, result=%08lXh, TetherRAWConditonCode=%s",
                      kMethod, result, code.c_str());
            return result;
        }
        const CapabilityClass::Capability& c = m_capability;
        DEBUG_LOG("%s-->,Capability Data Output START, TetherRAWConditonCode=%s", kMethod, code.c_str());
        // A list capability: its label as the line shows it, its valid flag and its values.
        struct ListLine {
            // The label carries its own trailing blanks, which place the equals sign in the log
            // line.
            const char* label;
            bool valid;
            // A reference into m_capability, not a copy. It holds because the lines are written
            // before that member can change.
            const CapabilityClass::ValueList& values;
        };
        // Writes one log line per entry in the order given. A valid FileType list with the values
        // 1 and 2 ends in "= [1],1,2", and an invalid empty one in "= [0]".
        auto write = [](std::initializer_list<ListLine> lines) {
            for (const ListLine& line : lines)
                DEBUG_LOG("  ->%s= [%d]%s", line.label, line.valid ? 1 : 0, ListText(line.values).c_str());
        };
        write({{"FileType          ", c.bFileType, c.vFileType},
               {"ImageSize         ", c.bImageSize, c.vImageSize},
               {"ImageQuality      ", c.bImageQuality, c.vImageQuality},
               {"ExposureBias      ", c.bExposureBias, c.vExposureBias},
               {"DynamicRange      ", c.bDynamicRange, c.vDynamicRange},
               {"WideDRange        ", c.bWideDRange, c.vWideDRange},
               {"ToneStyle    ", c.bToneStyle, c.vToneStyle},
               {"GrainEffect       ", c.bGrainEffect, c.vGrainEffect},
               {"GrainEffectSize   ", c.bGrainEffectSize, c.vGrainEffectSize},
               {"LustreEffect      ", c.bLustreEffect, c.vLustreEffect},
               {"WhiteBalance      ", c.bWhiteBalance, c.vWhiteBalance},
               {"WBColorTemp       ", c.bWBColorTemp, c.vWBColorTemp}});
        // White balance shift is a range rather than a list: one flag covers both axes, followed
        // by a minimum and maximum for each. That is why the list output is split here.
        DEBUG_LOG("  ->WBShift_RB        = [%d]", c.bWBShiftRB ? 1 : 0);
        DEBUG_LOG("  ->WBShiftR          = [%d]-[%d]", c.lWBShiftRMin, c.lWBShiftRMax);
        DEBUG_LOG("  ->WBShiftB          = [%d]-[%d]", c.lWBShiftBMin, c.lWBShiftBMax);
        write({{"SmoothSkinEffect       ", c.bSmoothSkinEffect, c.vSmoothSkinEffect},
               {"HighlightTone     ", c.bHighlightTone, c.vHighlightTone},
               {"ShadowTone        ", c.bShadowTone, c.vShadowTone},
               {"Color             ", c.bColor, c.vColor},
               {"Sharpness         ", c.bSharpness, c.vSharpness},
               {"NoiseReduction    ", c.bNoiseReduction, c.vNoiseReduction},
               {"OpticAcuityOpt ", c.bOpticAcuity, c.vOpticAcuity},
               {"ColorSpace        ", c.bColorSpace, c.vColorSpace},
               {"BlackImageTone             ", c.bBlackImageTone, c.vBlackImageTone},
               {"Rating        ", c.bRating, c.vRating}});
        // A single number without a valid flag, so it does not fit ListLine either.
        DEBUG_LOG("  ->BatteryType      = [%d]", c.lBatteryType);
        write({{"DigitalTeleConv ", c.bDigitalTeleConv, c.vDigitalTeleConv},
               {"PortraitEnhancer ", c.bPortraitEnhancer, c.vPortraitEnhancer}});
        DEBUG_LOG("%s-->,Capability Data Output END, TetherRAWConditonCode=%s", kMethod, code.c_str());
        return RCNV_OK;
    });
}
