// Fetching developed and preview images from the camera: polling until the image is ready, reading
// it, and discarding an image that turns up after the time-out.
#include "ImageClass.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <thread>

#include "CAMKITClass.h"
#include "CDebugLogMac.h"
#include "RCNVClass.h"
#include "RCNVSettingsClass.h"
#include "RCNVUnknownError.h"

namespace {

// Formats 7 (JPEG), 9 (TIFF) and 18 (HEIF), as bits over the codes 0 to 18.
constexpr long kAcceptedFormats = 0x40280;
// The upper bound also keeps the shift in ReadConvertImage defined, because a masked code can be
// as large as 255, more than the bits in a long.
constexpr long kHighestFormat = 18;

// Only the low byte of lFormat carries the code, so a value such as 0x0107 counts as format 7. The
// result lies between 0 and 255 and is never negative.
long FormatCode(const CAMKIT_ImageInformation& information) {
    return information.lFormat & 0xFF;
}

} // namespace

// A missing core instance counts as not connected, so DeletePreviewImage then keeps its buffer.
bool ImageClass::CameraAccess::IsConnected() {
    RCNVClass* core = RCNVClass::GetInstance();
    return core != nullptr && core->GetCameraConnected();
}

RCNVResultCode ImageClass::CameraAccess::ReadImageInfo(CAMKIT_HANDLE camera,
                                                       CAMKIT_ImageInformation* information) {
    return RequireInstance(CAMKITClass::GetInstance()).ReadImageInfo(camera, information);
}

RCNVResultCode ImageClass::CameraAccess::ReadImage(CAMKIT_HANDLE camera, unsigned char* data,
                                                   unsigned long size) {
    return RequireInstance(CAMKITClass::GetInstance()).ReadImage(camera, data, size);
}

RCNVResultCode ImageClass::CameraAccess::DeleteImage(CAMKIT_HANDLE camera) {
    return RequireInstance(CAMKITClass::GetInstance()).DeleteImage(camera);
}

void ImageClass::CameraAccess::Sleep(int64_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Passing null goes back to the built-in m_cameraSDK, so m_camera is never null after this call.
// The pointer is stored as it is, so the given object has to outlive its use here.
void ImageClass::SetCameraAccess(CameraAccess* access) {
    m_camera = access != nullptr ? access : &m_cameraSDK;
}

// Polls ReadImageInfo until a format shows up, then reads the image into a new array. On RCNV_OK
// the caller owns *data and has to free it with delete[]; on any other result *data is null and
// *size is 0, provided the pointers were valid. No exception leaves the polling or reading, since
// the catch blocks turn them into RCNV_ERR_UNKNOWN.
RCNVResultCode ImageClass::ReadConvertImage(CAMKIT_HANDLE camera, CAMKIT_ImageInformation* information,
                                            unsigned char** data, unsigned long* size, int64_t pollingMs,
                                            int64_t timeoutMs) {
    static const char* const kName = "ReadConvertImage";
    if (information == nullptr || data == nullptr || size == nullptr)
        return RCNV_ERR_PARAM;
    *data = nullptr;
    *size = 0;
    try {
        // A negative time-out skips polling altogether and goes straight to discarding a waiting
        // image.
        if (timeoutMs < 0) {
            DEBUG_LOG("%s-->,Conversion image read timeout", kName);
        } else {
            // The elapsed time counts pauses, not the time the camera takes to answer. A pause of
            // at least 1 ms makes sure the count reaches the time-out.
            const int64_t pause = std::max<int64_t>(pollingMs, 1);
            // With a 100 ms pause and a 250 ms time-out, the count goes 100, 200, 300 and the loop
            // ends after the third pause. A time-out of 0 still allows one query and one pause,
            // because the comparison below is strict.
            double elapsed = 0;
            for (;;) {
                RCNVResultCode result = m_camera->ReadImageInfo(camera, information);
                if (result != RCNV_OK) {
                    DEBUG_LOG("%s-->,CAMKIT_ReadImageInfo error, result=%08Xh", kName,
                              static_cast<unsigned int>(result));
                    // A time-out reported by the camera leaves the loop so that the late image is
                    // discarded as well; other errors return at once without that step.
                    if (result == RCNV_ERR_TIMEOUT)
                        break;
                    return result;
                }
                const long format = FormatCode(*information);
                // No format means the image is not ready yet, which is the only case that polls
                // again.
                if (format == CAMKIT_FORMAT_NONE) {
                    m_camera->Sleep(pause);
                    elapsed += static_cast<double>(pause);
                    if (elapsed > static_cast<double>(timeoutMs)) {
                        DEBUG_LOG("%s-->,Conversion image read timeout", kName);
                        break;
                    }
                    continue;
                }
                // The range is tested first so that the shift stays within the mask. For format 9,
                // 0x40280 >> 9 is 0x201, whose lowest bit is set, so it is accepted; for format 8
                // the shift gives 0x402 and the format is refused.
                if (format > kHighestFormat || ((kAcceptedFormats >> format) & 1) == 0) {
                    DEBUG_LOG("%s-->,Files other than JPEG or TIFF or HEIF, format=%08lxh", kName,
                              information->lFormat);
                    return RCNV_ERR_UNKNOWN;
                }
                // A size the camera cannot have sent is refused before anything is allocated.
                if (information->lDataSize < 1) {
                    DEBUG_LOG("%s-->,Image data size error, size=%ld", kName, information->lDataSize);
                    return RCNV_ERR_UNKNOWN;
                }
                const auto count = static_cast<unsigned long>(information->lDataSize);
                // The smart pointer frees the array when the read fails or something throws;
                // ownership passes to the caller only after a successful read.
                std::unique_ptr<unsigned char[]> buffer(new unsigned char[count]);
                DEBUG_LOG("%s-->,new *data=%08Xh", kName, AddressBits(buffer.get()));
                result = m_camera->ReadImage(camera, buffer.get(), count);
                if (result == RCNV_OK) {
                    *data = buffer.release();
                    *size = count;
                    return RCNV_OK;
                }
                DEBUG_LOG("%s-->,CAMKIT_ReadImage error, result=%08Xh", kName,
                          static_cast<unsigned int>(result));
                // Leaving the loop here frees the partly used buffer and takes the same clean-up
                // path as a time-out while polling.
                if (result == RCNV_ERR_TIMEOUT)
                    break;
                return result;
            }
        }
        // An image that became ready meanwhile would be taken for the result of the next request.
        CAMKIT_ImageInformation late{};
        // The answer goes into a separate structure so the caller's information is not
        // overwritten. The tests run in order: the image is deleted only if the query succeeded
        // and a format is present. A failure here changes nothing, since the time-out is reported
        // either way.
        if (m_camera->ReadImageInfo(camera, &late) == RCNV_OK && FormatCode(late) != CAMKIT_FORMAT_NONE &&
            m_camera->DeleteImage(camera) == RCNV_OK)
            DEBUG_LOG("%s-->,CAMKITClass::DeleteImage result=%08Xh", kName, 0u);
        return RCNV_ERR_TIMEOUT;
    } catch (const std::bad_alloc& error) {
        DEBUG_LOG("%s-->,Failed to allocate memory exceptions:%s", kName, error.what());
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", kName);
    }
    return RCNV_ERR_UNKNOWN;
}

// The object keeps the developed image in m_image, and the caller only borrows the pointer. It
// must not free it, nor use it after m_image is reset or replaced.
RCNVResultCode ImageClass::ReadImage(CAMKIT_HANDLE camera, CAMKIT_ImageInformation* information,
                                     unsigned char** data, unsigned long* size) {
    if (information == nullptr || data == nullptr || size == nullptr)
        return RCNV_ERR_PARAM;
    *data = nullptr;
    *size = 0;
    return CatchUnknownError("ReadImage", [&] {
        DeleteImage();
        const RCNVSettingsClass& settings = RequireInstance(RCNVSettingsClass::GetInstance());
        unsigned char* bytes = nullptr;
        unsigned long count = 0;
        // The result goes into local variables first, so the caller's outputs stay null and 0
        // until m_image has taken the buffer.
        const RCNVResultCode result =
            ReadConvertImage(camera, information, &bytes, &count, settings.GetConvertPollingCycle(),
                             settings.GetConvertTimeout());
        if (result != RCNV_OK)
            return result;
        m_image.reset(bytes);
        m_imageSize = count;
        *data = m_image.get();
        *size = count;
        return RCNV_OK;
    });
}

// The preview is held through a plain pointer, which the caller hands back through
// DeletePreviewImage. On failure *data and *size are cleared, but *format is written only on
// success.
RCNVResultCode ImageClass::ReadPreviewImage(CAMKIT_HANDLE camera, unsigned char** data, unsigned long* size,
                                            long* format) {
    if (data == nullptr || size == nullptr || format == nullptr)
        return RCNV_ERR_PARAM;
    *data = nullptr;
    *size = 0;
    return CatchUnknownError("ReadPreviewImage", [&] {
        // The earlier preview has to go first, because m_previewImage is overwritten below without
        // freeing what it pointed to.
        DeletePreviewImage(nullptr);
        const RCNVSettingsClass& settings = RequireInstance(RCNVSettingsClass::GetInstance());
        CAMKIT_ImageInformation information{};
        unsigned char* bytes = nullptr;
        unsigned long count = 0;
        const RCNVResultCode result =
            ReadConvertImage(camera, &information, &bytes, &count, settings.GetPreviewPollingCycle(),
                             settings.GetPreviewTimeout());
        if (result != RCNV_OK) {
            // Frees an earlier preview that the first call had to keep because the camera was not
            // connected at that moment, if it is connected now.
            DeletePreviewImage(nullptr);
            return result;
        }
        m_previewImage = bytes;
        m_previewImageSize = count;
        m_previewGivenBack = false;
        *data = bytes;
        *size = count;
        *format = FormatCode(information);
        return RCNV_OK;
    });
}

// Null frees whatever preview is kept, while any other pointer must be the kept buffer itself.
// Nothing is freed without a connection, and the result is RCNV_OK in every case.
RCNVResultCode ImageClass::DeletePreviewImage(unsigned char* data) {
    if (!m_camera->IsConnected()) {
        // The buffer stays kept; the first preview after the next connection frees it, or the
        // service's end when no preview follows.
        if (data != nullptr && data == m_previewImage)
            m_previewGivenBack = true;
        return RCNV_OK;
    }
    // Null passes this test on purpose, as it asks for the kept buffer to be freed. A second call
    // with the same pointer finds m_previewImage null, so the two differ and delete[] does not run
    // twice.
    if (data != nullptr && data != m_previewImage) {
        // Given back twice, or after the next preview freed it: nothing of ours to free.
        DEBUG_LOG("%s-->,Not the kept preview buffer, pPreview=%p", "DeletePreviewImage",
                  static_cast<void*>(data));
        return RCNV_OK;
    }
    // With nothing kept this is delete[] on null, which does nothing. Resetting the pointer
    // afterwards is what lets the comparison above recognise a repeated call.
    delete[] m_previewImage;
    m_previewImage = nullptr;
    m_previewImageSize = 0;
    m_previewGivenBack = false;
    return RCNV_OK;
}
