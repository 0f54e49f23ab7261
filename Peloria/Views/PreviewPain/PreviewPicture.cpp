/*
 * Turns the encoded bytes of a slot image into upright pictures, bounded by a box when one is
 * given. The preview, repeat and thumbnail decodes all pass through Decode, which hands an image's
 * buffer, kind and orientation to DecodeUpright. A PreviewPicture holds a counted reference to its
 * image in source, so a later decode at another size can read the same bytes. The stop flag
 * travels down to the decoder, and a null picture results both from giving up and from bytes that
 * do not decode.
 */
#include "PreviewPicture.h"

#include <algorithm>

#include "Common/ImageDecoder.h"
#include "Common/UIUtility.h"
#include "FileController.h"
#include "ImageController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "PreviewCoreServices.h"

namespace {

constexpr int kThumbnailSide = 512;

// A HEIF's inner JPEG, stored unturned, is turned by the file's rotation as the strip turns it (its
// own Exif orientation left aside); 0 for any other image. The HEIF's own picture comes turned from
// its decoder.
int InnerJpegTurn(const uint8_t* data, size_t size, uint32_t kind, uint32_t orientation) {
    // The opening bytes FF D8 FF tell a JPEG from the HEIF's own data. Orientation 0 is raised to
    // 1, so a result above 0 marks an inner JPEG even when it needs no turn.
    const bool jpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    return kind == PLR_FILE_HEIF && jpeg ? std::max(static_cast<int>(orientation), 1) : 0;
}

QImage Decode(const PLRImageInfo* image, const ImageDecoder::Options& options, QSize* wholeSize = nullptr) {
    if (image == nullptr)
        return {};
    return DecodeUpright(image->GetImageBuffer(), static_cast<size_t>(image->GetImageBufferSize()),
                         image->m_imageKind, image->m_orientation, options.bounds, options.stop, wholeSize);
}

} // namespace

QImage DecodeUpright(const uint8_t* data, size_t size, uint32_t kind, uint32_t orientation, QSize box,
                     const std::atomic<bool>* stop, QSize* wholeSize) {
    if (data == nullptr || size == 0)
        return {};
    ImageDecoder::Options options;
    options.bounds = box;
    options.stop = stop;
    const int turn = InnerJpegTurn(data, size, kind, orientation);
    const bool quarter = turn == 6 || turn == 8;
    if (turn != 0)
        options.applyOrientation = false;
    // The decoder fits the stored, unturned pixels, so for a quarter turn the box is swapped
    // first: 300 x 200 becomes 200 x 300, and the turned picture fits 300 x 200 again.
    if (quarter)
        options.bounds.transpose();
    QSize stored;
    QImage picture = ImageDecoder::Decode(data, size, options, &stored);
    // Turn 1 is already upright and costs no rotation. The whole size is swapped along with a
    // picture turned by a quarter, so both describe the same upright image.
    if (turn > 1 && !picture.isNull()) {
        picture = UIUtility::rotateImage(picture, turn);
        if (quarter)
            stored.transpose();
    }
    if (wholeSize != nullptr)
        *wholeSize = stored;
    return picture;
}

std::shared_ptr<PLRImageInfo> SharedImageInfo(PLRImageInfo* image) {
    // Takes over one reference and adds none, which is why borrowed images get an AddRef before
    // they come here.
    return std::shared_ptr<PLRImageInfo>(image, [](PLRImageInfo* p) {
        if (p != nullptr)
            p->Release();
    });
}

PreviewPicture DecodePreviewPicture(const PreviewCoreServices& services, PLRImageInfo* image,
                                    const std::string& fileID, int32_t slot, const std::atomic<bool>* stop,
                                    QSize box) {
    PreviewPicture decoded;
    if (image == nullptr)
        return decoded;
    ImageDecoder::Options options;
    options.bounds = box;
    options.stop = stop;
    image->AddRef();
    decoded.source = SharedImageInfo(image);
    decoded.whole = !box.isValid();
    // Decoded whatever the registry holds now: a folder's files let go meanwhile are registered
    // again before the picture is shown.
    decoded.picture = Decode(image, options, &decoded.wholeSize);
    // A stopped decode also leaves a null picture, so the flag is checked here to keep it from
    // starting the inner image's load.
    if (!decoded.picture.isNull() || image->GetImageBufferSize() == 0 || (stop != nullptr && stop->load()))
        return decoded;
    // A HEIF's own bytes may be of a form the decoder refuses: its inner image, loaded once, stands in.
    HeldRef<PLRFileInfo> info(services.files != nullptr ? services.files->GetFileInfo(fileID) : nullptr);
    if (!info || info->m_fileType != PLR_FILE_HEIF || info->m_heifLoaded != 0)
        return decoded;
    if (services.loadInnerImage)
        services.loadInnerImage(fileID, slot);
    // The flag is read again to learn whether the load took place; while it is still 0 the slot is
    // not read.
    if (info->m_heifLoaded == 0 || services.images == nullptr)
        return decoded;
    decoded.inner = SharedImageInfo(services.images->GetSlotImage(slot));
    decoded.innerPicture = Decode(decoded.inner.get(), options, &decoded.innerWholeSize);
    return decoded;
}

QImage DecodePictureAgain(const PreviewPicture& picture, QSize box, const std::atomic<bool>* stop) {
    ImageDecoder::Options options;
    options.bounds = box;
    options.stop = stop;
    return Decode(picture.source.get(), options);
}

PreviewPicture DecodeThumbnailPicture(PLRImageInfo* image, const std::atomic<bool>* stop) {
    PreviewPicture decoded;
    if (image == nullptr)
        return decoded;
    image->AddRef();
    decoded.source = SharedImageInfo(image);
    ImageDecoder::Options options;
    options.bounds = QSize(kThumbnailSide, kThumbnailSide);
    options.stop = stop;
    decoded.picture = Decode(image, options, &decoded.wholeSize);
    return decoded;
}
