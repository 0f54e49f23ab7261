// Conversion and preview of the sent image: the settings go to the camera, the camera develops the
// file, and the developed image comes back turned, rated and written under a free name, or as a
// preview buffer. The camera's settings after a development become the current record.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CAMKITClass.h"
#include "CDebugLogMac.h"
#include "CapabilityClass.h"
#include "ImageClass.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVSettingCodes.h"
#include "RCNVUnknownError.h"

namespace {

using namespace RCNVCode;

constexpr long kConvertFirstSlot = 1;
constexpr long kShootConditionOff = 2; // develop with the record's own settings
constexpr long kQualityNormal = 3;
// A conversion is a full development.
constexpr long kConvertQuality = 1;
// Turns the image by the settings' rotation on top of its own orientation.
constexpr long kRotateOnTop = 0;

// What a conversion does with each image format the camera delivers.
struct DeliveredFormat {
    // The code handed to ChangeExifImageRotation. For a format that FormatOf does not know it is
    // the JPEG code, not the value the camera reported.
    long rotationFormat;
    const char* fileExtension;
    // Kept apart from the file extension because the two differ for HEIF: the file is written as
    // ".heic", while WriteXmp is given ".heif".
    const char* xmpExtension;
};

DeliveredFormat FormatOf(long format) {
    if (format == kFileTypeTIFF)
        return {kFileTypeTIFF, ".tif", ".tif"};
    if (format == kFileTypeHEIF)
        return {kFileTypeHEIF, ".heic", ".heif"};
    // A format other than TIFF or HEIF is handled as JPEG, so an unexpected value still gets an
    // extension and a rotation format instead of failing the conversion.
    return {kFileTypeJPEG, ".jpg", ".jpg"};
}

// A path ending in "/" gives an empty name here, and OutputStem relies on that to move on to its
// fallback. FileNameOf differs: for "a/b/" it gives "b".
std::string LastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name without its extension; empty for a name that cannot name a file in the output folder.
std::string Stem(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return {};
    // The last dot decides: "IMG_0001.CR3" gives "IMG_0001" and "a.b.jpg" gives "a.b". A name
    // whose one dot comes first, such as ".jpg", gives an empty stem, which OutputStem treats like
    // a missing name.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The sent file's settings may come from a profile written elsewhere: only the last component of
// their source file name names the output, and the sent file's own name stands in for one that
// names nothing.
std::string OutputStem(const char* sourceFileName, std::size_t width) {
    // strnlen bounds the read by the width of the field, so a name that fills it without a
    // terminator is not read past its end. Folder parts are dropped: "../../x/IMG_1.CR3" names the
    // output "IMG_1".
    std::string stem = Stem(LastComponent(std::string(sourceFileName, strnlen(sourceFileName, width))));
    if (!stem.empty())
        return stem;
    // This can be empty too, for instance when the image path is empty, so the caller has to check
    // the result.
    return Stem(LastComponent(Instance<ImageClass>().ImageFilePath()));
}

// The last piece of a path split at "/", runs of "/" counting as one.
std::string FileNameOf(const std::string& path) {
    // Empty pieces are skipped and the last one kept wins, so "/out//IMG_1.jpg" gives "IMG_1.jpg".
    // A path made of slashes alone gives an empty name.
    std::string name;
    for (const std::string& piece : RCNVClass::Split(path, '/'))
        if (!piece.empty())
            name = piece;
    return name;
}

// The camera's settings after a development.
RCNVResultCode ReadCameraRAWSettingsAfter(const char* method, CAMKIT_HANDLE handle,
                                          CAMKIT_RAWSettings& cameraRecord) {
    // Zeroed first, so the caller does not see leftover stack contents in fields the read leaves
    // alone. The method name is passed in so that a failure is logged under the calling step.
    std::memset(&cameraRecord, 0, sizeof cameraRecord);
    const RCNVResultCode result = Instance<CAMKITClass>().GetRAWSettings(handle, &cameraRecord);
    if (result != RCNV_OK)
        DEBUG_LOG("%s-->,CAMKITClass:GetRAWSettings(Post) error, result=%08lXh", method, result);
    return result;
}

} // namespace

// Makes sure the record can be sent to the camera. The caller passes in what it read from the
// store; a record with no version or an empty IOP code is rebuilt from the camera for the sent
// image and replaced. On failure before the final read from the store, the caller's record is
// unchanged.
RCNVResultCode RCNVClass::ConvertPreviewCommonPreProcessing(RCNV_RAWSettings* record) {
    constexpr const char* kMethod = "ConvertPreviewCommonPreProcessing";
    return CatchUnknownError(kMethod, [&] {
        if (record == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", kMethod, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        // A record the camera gave is used as it is.
        if (record->lStructVer != 0 && record->strIOPCode[0] != '\0')
            return RCNV_OK;

        ImageClass& images = Instance<ImageClass>();
        // Held in a local string because its c_str() is used twice, here and in
        // TakeCameraRAWSettings further down, and must stay valid between the two.
        const std::string path = images.ImageFilePath();
        // With no file sent the path is empty and the condition read last answers.
        ImageClass::Exif_ShootCond condition;
        RCNVResultCode result = images.GetExifShootingCondition(&condition, path.c_str());
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,ImageClass:GetExifShootingCondition error, result=%08lXh", kMethod, result);
            return result;
        }
        CAMKIT_HANDLE handle = nullptr;
        result = GetConnectedCameraHandle(kMethod, &handle);
        if (result != RCNV_OK)
            return result;
        SetShootCondScopes(condition, kConvertFirstSlot);
        result = TakeCameraRAWSettings(kMethod, handle, path.c_str(), condition);
        if (result != RCNV_OK)
            return result;
        RAWSettingsClass& store = Instance<RAWSettingsClass>();
        // TakeCameraRAWSettings is not given the caller's record, so the rebuilt settings are
        // picked up from the store. Without this read the caller would go on with the incomplete
        // record it passed in.
        result = store.GetRAWSettings(record);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass:GetRAWSettings error, result=%08lXh", kMethod, result);
            return result;
        }
        return RCNV_OK;
    });
}

// Runs one full development: settings to the camera, develop, read the image, turn it, store the
// camera's settings, rate and write. The order matters, because the later steps work on the image
// and size left by the earlier ones. outputFileName must have room for kOutputFileNameCapacity
// characters; it receives the file name without the folder, and is filled in on success alone.
RCNVResultCode RCNVClass::ConvertImage(const char* outputFolder, char* outputFileName) {
    constexpr const char* kMethod = "ConvertImage";
    // The developed image belongs to the image service until the file is written; a rated copy of
    // it belongs to the conversion.
    std::unique_ptr<unsigned char[]> ratedImage;
    const RCNVResultCode result = CatchUnknownError(kMethod, [&] {
        if (outputFolder == nullptr || outputFileName == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", kMethod, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        ImageClass& images = Instance<ImageClass>();
        RAWSettingsClass& store = Instance<RAWSettingsClass>();
        RCNV_RAWSettings record;
        RCNVResultCode step = store.GetRAWSettings(&record);
        if (step != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass:GetRAWSettings error, result=%08lXh", kMethod, step);
            return step;
        }
        step = ConvertPreviewCommonPreProcessing(&record);
        if (step != RCNV_OK) {
            DEBUG_LOG("%s-->,ConvertPreviewCommonPreProcessing error, result=%08lXh", kMethod, step);
            return step;
        }
        CAMKIT_HANDLE handle = nullptr;
        step = GetConnectedCameraHandle(kMethod, &handle);
        if (step != RCNV_OK)
            return step;
        CAMKITClass& camkit = Instance<CAMKITClass>();
        CAMKIT_RAWSettings cameraRecord;
        // The settings have to reach the camera before ConvertRAWImage, which is given just the
        // handle and a quality and therefore develops with what the camera holds at that moment.
        ConvertRAWSettingsToCAMKIT(&cameraRecord, record);
        step = camkit.SetRAWSettings(handle, &cameraRecord);
        if (step != RCNV_OK) {
            DEBUG_LOG("%s-->,CAMKITClass:SetRAWSettings error, result=%08lXh", kMethod, step);
            OutputLogCAMKITRAWSettings(cameraRecord);
            return step;
        }
        step = camkit.ConvertRAWImage(handle, kConvertQuality);
        if (step != RCNV_OK) {
            DEBUG_LOG("%s-->,CAMKITClass:ConvertRAWImage error, result=%08lXh", kMethod, step);
            return step;
        }

        CAMKIT_ImageInformation information;
        std::memset(&information, 0, sizeof information);
        unsigned char* image = nullptr;
        unsigned long size = 0;
        step = images.ReadImage(handle, &information, &image, &size);
        if (step != RCNV_OK) {
            images.DeleteImage();
            DEBUG_LOG("%s-->,ImageClass:ReadImage error, result=%08lXh", kMethod, step);
            return step;
        }
        const DeliveredFormat delivered = FormatOf(information.lFormat);
        // The image pointer and size are passed by address and may both change here. Later steps
        // must use these variables and not a copy taken before the turn.
        step = images.ChangeExifImageRotation(&image, &size, record.lRotationAngle, delivered.rotationFormat,
                                              kRotateOnTop);
        if (step != RCNV_OK) {
            images.DeleteImage();
            DEBUG_LOG("%s-->,ImageClass:ChangeExifImageRotation error, result=%08lXh, lRotationAngle=%ld",
                      kMethod, step, record.lRotationAngle);
            return step;
        }
        // The record is passed by value, so the local one keeps its values from before the
        // development. The output name below is taken from that local record, not from what the
        // camera reported afterwards.
        step = ConvertImagePostProcessing(record);
        if (step != RCNV_OK) {
            images.DeleteImage();
            DEBUG_LOG("%s-->,ConvertImagePostProcessing error, result=%08lXh", kMethod, step);
            return step;
        }
        const char* code = m_currentDeviceInfo.strTetherRAWConditionCode;
        CapabilityClass::Capability capability;
        step = Instance<CapabilityClass>().GetCapability(code, capability);
        if (step != RCNV_OK) {
            images.DeleteImage();
            DEBUG_LOG("%s-->,CapabilityClass:GetCapability error, result=%08lXh, TetherRAWConditonCode=%s",
                      kMethod, step, code);
            return step;
        }

        // A camera that rates images itself needs no rating from the library.
        long rating = 0;
        // The result is not checked: if no rating is delivered, the value stays 0 and the image is
        // written unrated.
        images.GetOtherRating(&rating);
        const bool rate = !capability.bRating && rating > 0;
        // Decides where the rating is written, using the size after the turn. A TIFF of
        // kLargeTiffSize or more is rated in the finished file, which avoids a second copy of it
        // in memory; the rest are rated in memory before writing.
        const bool largeTiff = information.lFormat == kFileTypeTIFF && size >= kLargeTiffSize;
        if (rate && !largeTiff) {
            // WriteXmp works on copies of the pointer and the size, so a failed call cannot
            // disturb the image that is about to be written.
            unsigned char* rated = image;
            unsigned long ratedSize = size;
            // A failed write leaves the image without the rating.
            if (images.WriteXmp(delivered.xmpExtension, rating, &rated, &ratedSize) == RCNV_OK &&
                rated != image) {
                // Ownership is taken only when WriteXmp returned a different buffer. If it handed
                // back the same pointer, the unique_ptr would free memory that belongs to the
                // image service.
                ratedImage.reset(rated);
                image = rated;
                size = ratedSize;
            }
        }

        // The name is settled before anything is written, so a conversion without a usable name
        // leaves no file behind.
        const std::string stem = OutputStem(record.strSourceFilename, sizeof record.strSourceFilename);
        if (stem.empty()) {
            images.DeleteImage();
            DEBUG_LOG("%s-->,No file name for the converted image, result=%08lXh", kMethod,
                      RCNV_ERR_UNAVAILABLE);
            return RCNV_ERR_UNAVAILABLE;
        }
        // With folder "/out", source "IMG_0001.CR3" and a HEIF image this gives
        // "/out/IMG_0001.heic". A folder that already ends in "/" gives a double slash, which
        // FileNameOf skips when it takes the name back out.
        const std::string outputPath = std::string(outputFolder) + "/" + stem + delivered.fileExtension;
        // Receives the path actually used, which can differ from the requested one when that name
        // is taken. It is filled with zeros so that it reads as an empty string in the error log
        // if the call fails before setting it.
        std::vector<char> writtenPath(ImageClass::kCreatedPathCapacity, '\0');
        const RCNVResultCode written =
            images.CreateImageFile(outputPath.c_str(), image, size, writtenPath.data());
        // The rated copy has served its purpose once the file is written. From here on, image may
        // point to freed memory and must not be used.
        ratedImage.reset();
        // Rates the written file by its path, with null in place of a buffer. It has to wait until
        // the file exists, and its result is ignored, so a missing rating does not turn a good
        // conversion into an error.
        if (rate && largeTiff && written == RCNV_OK)
            images.WriteXmp(writtenPath.data(), rating, nullptr, nullptr);

        if (written != RCNV_OK) {
            DEBUG_LOG("%s-->,ImageClass:CreateImageFile error, result=%08lXh, pOutputFilePath=%s, "
                      "outputFileName=%s",
                      kMethod, written, outputFolder, writtenPath.data());
            return written;
        }
        // Taken from the written path and not the requested one, so the caller learns the name the
        // file really has.
        StrCopy(outputFileName, kOutputFileNameCapacity, FileNameOf(writtenPath.data()).c_str());
        return RCNV_OK;
    });
    // Catches the exits that did not release the image themselves, such as a failed write. After
    // the other failures it is a second call, so DeleteImage has to cope with having nothing left
    // to delete. GetInstance is checked for null because the service may not exist.
    if (result != RCNV_OK)
        if (ImageClass* images = ImageClass::GetInstance())
            images->DeleteImage();
    return result;
}

// Run after the development, so that what is read back is what the camera holds then. The record
// comes by value and serves as the base that StoreCameraRAWSettings fills in, leaving the caller's
// own copy alone.
RCNVResultCode RCNVClass::ConvertImagePostProcessing(RCNV_RAWSettings record) {
    constexpr const char* kMethod = "ConvertImagePostProcessing";
    return CatchUnknownError(kMethod, [&] {
        CAMKIT_HANDLE handle = nullptr;
        RCNVResultCode result = GetConnectedCameraHandle(kMethod, &handle);
        if (result != RCNV_OK)
            return result;
        CAMKIT_RAWSettings cameraRecord;
        result = ReadCameraRAWSettingsAfter(kMethod, handle, cameraRecord);
        if (result != RCNV_OK)
            return result;
        return StoreCameraRAWSettings(kMethod, record, cameraRecord);
    });
}

// Prepares the camera, develops, then puts the settings back. If the preparation fails, the other
// two steps are skipped. The caller should read the buffer and size only after RCNV_OK.
RCNVResultCode RCNVClass::PreviewImage(long previewMode, unsigned char** preview,
                                       unsigned long* previewSize) {
    constexpr const char* kMethod = "PreviewImage";
    // Declared outside the guarded block because it is needed after it as well. It passes null
    // since there may be no particular buffer to name, and does nothing if the image service does
    // not exist.
    auto dropPreview = [&] {
        if (ImageClass* images = ImageClass::GetInstance())
            images->DeletePreviewImage(nullptr);
    };
    const RCNVResultCode result = CatchUnknownError(kMethod, [&] {
        if (preview == nullptr || previewSize == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", kMethod, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        bool changed = false;
        RCNV_RAWSettings record;
        const RCNVResultCode prepared = PreviewImagePreProcessing(previewMode, &record, &changed);
        if (prepared != RCNV_OK) {
            DEBUG_LOG("%s-->,PreviewImagePreProcessing error, result=%08lXh", kMethod, prepared);
            return prepared;
        }
        const RCNVResultCode developed =
            PreviewImageConvert(previewMode, preview, previewSize, record.lRotationAngle);
        // No return here: the outputs are cleared and control goes on to the restoring step, which
        // must run whether or not the development worked.
        if (developed != RCNV_OK) {
            dropPreview();
            *preview = nullptr;
            *previewSize = 0;
            DEBUG_LOG("%s-->,PreviewImagePreProcessing error, result=%08lXh", kMethod, developed);
        }
        // The camera gets its settings back even after a failed development.
        const RCNVResultCode restored = PreviewImagePostProcessing(previewMode, record, changed);
        // A preview that was developed correctly is dropped too when the settings cannot be put
        // back, so an error is not returned together with a live buffer.
        if (restored != RCNV_OK) {
            dropPreview();
            *preview = nullptr;
            *previewSize = 0;
            DEBUG_LOG("%s-->,PreviewImagePostProcessing error, result=%08lXh", kMethod, restored);
        }
        // When both steps fail, the development's error is reported, as it came first.
        return developed != RCNV_OK ? developed : restored;
    });
    // This result can arrive without the cleanup above having run, so the preview is dropped here
    // as well.
    if (result == RCNV_ERR_UNKNOWN)
        dropPreview();
    return result;
}

// Reads the stored record afresh, completes it and sends it to the camera. The record handed back
// keeps the original settings and changed tells whether the camera was given different ones;
// PreviewImagePostProcessing needs both to undo the change.
RCNVResultCode RCNVClass::PreviewImagePreProcessing(long previewMode, RCNV_RAWSettings* record,
                                                    bool* changed) {
    constexpr const char* kMethod = "PreviewImagePreProcessing";
    return CatchUnknownError(kMethod, [&] {
        if (record == nullptr || changed == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", kMethod, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        RCNVResultCode result = Instance<RAWSettingsClass>().GetRAWSettings(record);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass:GetRAWSettings error, result=%08lXh", kMethod, result);
            return result;
        }
        result = ConvertPreviewCommonPreProcessing(record);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,ConvertPreviewCommonPreProcessing error, result=%08lXh", kMethod, result);
            return result;
        }
        CAMKIT_HANDLE handle = nullptr;
        result = GetConnectedCameraHandle(kMethod, &handle);
        if (result != RCNV_OK)
            return result;
        CAMKIT_RAWSettings cameraRecord;
        ConvertRAWSettingsToCAMKIT(&cameraRecord, *record);
        *changed = false;
        // For this development only: a JPEG of normal quality, and a TIFF's preview size.
        if (previewMode == kPreviewQualityPriority) {
            DEBUG_LOG("%s-->,Temporarily change parameters for image quality priority", kMethod);
            *changed = true;
            // The test must come before the file type is overwritten below, or a TIFF would no
            // longer be recognised. The replacement goes into cameraRecord alone: for a TIFF
            // record the camera is sent JPEG, quality 3 and the preview size, while record still
            // says TIFF.
            if (IsTIFF(cameraRecord.lFileType))
                Instance<CapabilityClass>().GetPreviewImageSize(m_currentDeviceInfo.strTetherRAWConditionCode,
                                                                &cameraRecord.lImageSize);
            cameraRecord.lImageQuality = kQualityNormal;
            cameraRecord.lFileType = kFileTypeJPEG;
        }
        result = Instance<CAMKITClass>().SetRAWSettings(handle, &cameraRecord);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,CAMKITClass:SetRAWSettings error, result=%08lXh", kMethod, result);
            OutputLogCAMKITRAWSettings(cameraRecord);
            return result;
        }
        return RCNV_OK;
    });
}

// Depends on PreviewImagePreProcessing having sent the settings. The preview mode is passed where
// ConvertImage passes its fixed quality. The outputs may already be set when the turn fails, and
// PreviewImage is the one that clears them.
RCNVResultCode RCNVClass::PreviewImageConvert(long previewMode, unsigned char** preview,
                                              unsigned long* previewSize, long rotation) {
    constexpr const char* kMethod = "PreviewImageConvert";
    return CatchUnknownError(kMethod, [&] {
        CAMKIT_HANDLE handle = nullptr;
        RCNVResultCode result = GetConnectedCameraHandle(kMethod, &handle);
        if (result != RCNV_OK)
            return result;
        result = Instance<CAMKITClass>().ConvertRAWImage(handle, previewMode);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,CAMKITClass:ConvertRAWImage error, result=%08lXh, lPreviewMode=%ld", kMethod,
                      result, previewMode);
            return result;
        }
        ImageClass& images = Instance<ImageClass>();
        // JPEG is the starting value, so the turn below has a defined format even if
        // ReadPreviewImage does not report one.
        long format = kFileTypeJPEG;
        result = images.ReadPreviewImage(handle, preview, previewSize, &format);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,ImageClass:ReadPreviewImage error, result=%08lXh", kMethod, result);
            return result;
        }
        result = images.ChangeExifImageRotation(preview, previewSize, rotation, format, kRotateOnTop);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,ImageClass:ChangeExifImageRotation error, result=%08lXh, RotationAngle=%ld",
                      kMethod, result, rotation);
            return result;
        }
        return RCNV_OK;
    });
}

// The mode is unused; the changed flag alone decides whether settings are put back, so it must be
// the one PreviewImagePreProcessing set for the same record.
RCNVResultCode RCNVClass::PreviewImagePostProcessing(long, RCNV_RAWSettings record, bool changed) {
    constexpr const char* kMethod = "PreviewImagePostProcessing";
    return CatchUnknownError(kMethod, [&] {
        CAMKIT_HANDLE handle = nullptr;
        RCNVResultCode result = GetConnectedCameraHandle(kMethod, &handle);
        if (result != RCNV_OK)
            return result;
        CAMKIT_RAWSettings cameraRecord;
        result = ReadCameraRAWSettingsAfter(kMethod, handle, cameraRecord);
        if (result != RCNV_OK)
            return result;
        if (changed) {
            // The preview's JPEG, quality and size were the camera's for one development only: the
            // store and the camera keep the record's own, whatever its shooting condition. A record
            // rebuilt later from the camera for the same image would take the preview's otherwise.
            cameraRecord.lFileType = record.lFileType;
            // Just these three fields are taken from the record, the same three the preparation
            // may replace. Everything else stays as the camera reported it after the development.
            cameraRecord.lImageSize = record.lImageSize;
            cameraRecord.lImageQuality = record.lImageQuality;
            // The camera is corrected before the store. If it refuses, the function returns
            // without storing, so the store does not claim settings the camera did not accept.
            result = Instance<CAMKITClass>().SetRAWSettings(handle, &cameraRecord);
            if (result != RCNV_OK) {
                DEBUG_LOG("%s-->,CAMKITClass:SetRAWSettings(Post) error, result=%08lXh", kMethod, result);
                OutputLogCAMKITRAWSettings(cameraRecord);
                return result;
            }
        }
        return StoreCameraRAWSettings(kMethod, record, cameraRecord);
    });
}

RCNVResultCode RCNVClass::StoreCameraRAWSettings(const char* method, RCNV_RAWSettings record,
                                                 const CAMKIT_RAWSettings& cameraRecord) {
    // The camera's values are written into a copy that already holds the caller's record, not into
    // a blank one. This is the common last step of conversion and preview, and the method name
    // keeps the log entry under the one that called it.
    ConvertRAWSettingsToRCNV(&record, cameraRecord);
    RAWSettingsClass& store = Instance<RAWSettingsClass>();
    const RCNVResultCode result = store.SetRAWSettings(record);
    if (result != RCNV_OK) {
        DEBUG_LOG("%s-->,RAWSettingsClass::SetRAWSettings(Post) error, result=%08lXh", method, result);
        return result;
    }
    store.OutputLog();
    return RCNV_OK;
}

RCNVResultCode RCNVClass::DeletePreviewImage(unsigned char* preview) {
    constexpr const char* kMethod = "DeletePreviewImage";
    return CatchUnknownError(kMethod, [&] {
        // Null is refused here because PreviewImage uses a null argument to ImageClass for its own
        // cleanup, where no particular buffer is meant. A caller has to name the buffer it was
        // given.
        if (preview == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", kMethod, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        const RCNVResultCode result = Instance<ImageClass>().DeletePreviewImage(preview);
        if (result != RCNV_OK)
            DEBUG_LOG("%s-->,ImageClass:DeletePreviewImage error, result=%08lXh", kMethod, result);
        return result;
    });
}

// Brings the stored record in line with the camera without developing anything: it uses the two
// outer steps of a preview and leaves out PreviewImageConvert.
RCNVResultCode RCNVClass::RenewRAWSettings() {
    constexpr const char* kMethod = "RenewRAWSettings";
    return CatchUnknownError(kMethod, [&] {
        RAWSettingsClass& store = Instance<RAWSettingsClass>();
        RCNV_RAWSettings record;
        RCNVResultCode result = store.GetRAWSettings(&record);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass:GetRAWSettings error, result=%08lXh", kMethod, result);
            return result;
        }
        // Settings of their own are rebuilt from the camera's for the sent image.
        if (record.lShootCondition == kShootConditionOff) {
            // Version 0 makes ConvertPreviewCommonPreProcessing rebuild the record. The change has
            // to be stored, because PreviewImagePreProcessing reads the record again from the
            // store and would overwrite a change made only to this local copy.
            record.lStructVer = 0;
            result = store.SetRAWSettings(record);
            if (result != RCNV_OK) {
                DEBUG_LOG("%s-->,RAWSettingsClass:SetRAWSettings error, result=%08lXh", kMethod, result);
                return result;
            }
        }
        bool changed = false;
        // The normal mode sends the record's own file type, size and quality, so changed stays
        // false and there is nothing to put back afterwards.
        result = PreviewImagePreProcessing(kPreviewNormal, &record, &changed);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,PreviewImagePreProcessing error, result=%08lXh", kMethod, result);
            return result;
        }
        // The rules still settle the record; the failure is reported at the end.
        const RCNVResultCode readBack = PreviewImagePostProcessing(kPreviewNormal, record, changed);
        if (readBack != RCNV_OK)
            DEBUG_LOG("%s-->,PreviewImagePostProcessing error, result=%08lXh", kMethod, readBack);
        // An error from the rules is returned at once and takes precedence over a failed
        // read-back, which is returned only if the rules succeed.
        result = ApplyExclusiveRules(kMethod);
        if (result != RCNV_OK)
            return result;
        store.OutputLog();
        return readBack;
    });
}
