// Loading an image file into a slot and reading the size of a developed image.
#include "MainController.h"

#include <memory>

#include "DebugLog.h"
#include "ExifMetaInfo.h"
#include "FileController.h"
#include "ImageController.h"
#include "ImageUtility.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"

namespace {

constexpr uint16_t kOrientationTag = 274;
// Orientations 5 to 8 turn the picture by a quarter.
constexpr uint32_t kFirstTurnedOrientation = 5;

} // namespace

// Returns 0 on every path, so the result does not tell a caller whether width and height were
// filled in.
int64_t MainController::GetImageWidthAndHeight(const uint8_t* image, uint64_t size, uint32_t& width,
                                               uint32_t& height) {
    auto reader = std::make_unique<CExifMetaInfo>();
    if (reader->LoadMemory(image, size, 0) != 0)
        return 0;
    // The size is read before the tags are parsed: if parsing fails, width and height stay as
    // stored, unturned.
    if (reader->GetJpegSize(width, height) && reader->Parse() == 0) {
        uint32_t orientation = 0;
        // Orientation 6 turns a stored 6000 x 4000 into 4000 x 6000; 3 leaves it alone, as does a
        // missing tag.
        if (reader->Get0thTagUInt32(kOrientationTag, orientation) == 0 &&
            orientation >= kFirstTurnedOrientation)
            std::swap(width, height);
        reader->ClearParse();
    }
    reader->Release();
    return 0;
}

int64_t MainController::LoadImage(const std::string& fileID, int32_t slot, bool* sizeChanged, uint8_t heif) {
    PLR_TRACE();
    if (fileID.empty())
        return MC_ERR_EMPTY_FILEID;
    // A repeated ID ends here as a success, with *sizeChanged left unwritten.
    if (fileID == GetSentFileID())
        return RCNV_OK;
    HeldRef<PLRFileInfo> info(GetFileInfo(fileID));
    if (!info)
        return MC_ERR_NOT_REGISTERED;
    SetSentFileID(fileID);
    HeldRef<PLRImageInfo> image(new PLRImageInfo);
    // The leading :: picks the global function; without it the name would resolve to this method.
    const bool loaded =
        ::LoadImage(info->getFilePath().c_str(), image.get(), info->m_readLimit, info.get(), heif != 0);
    // Recorded before the failure return below, so that a failed HEIF load is marked too.
    if (info->m_fileType == PLR_FILE_HEIF)
        info->m_heifLoaded = loaded ? 1 : 0;
    if (!loaded)
        return MC_ERR_IMAGE_LOAD;
    // Asked before SetImageInfo hands the slot its new image.
    const bool changed = IsSizeChanged(slot, image->m_width, image->m_height);
    if (sizeChanged != nullptr)
        *sizeChanged = changed;
    if (ImageController* imageSlots = m_imageController)
        imageSlots->SetImageInfo(slot, image.get());
    return RCNV_OK;
}
