#include "PreviewPicture.h"

#include "Common/ImageDecoder.h"
#include "FileController.h"
#include "ImageController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "PreviewCoreServices.h"

namespace {

constexpr int kThumbnailSide = 512;

QImage Decode(const PLRImageInfo* image, const ImageDecoder::Options& options, QSize* wholeSize = nullptr) {
    if (image == nullptr || image->GetImageBuffer() == nullptr || image->GetImageBufferSize() == 0)
        return {};
    return ImageDecoder::Decode(image->GetImageBuffer(), static_cast<size_t>(image->GetImageBufferSize()),
                                options, wholeSize);
}

} // namespace

std::shared_ptr<PLRImageInfo> SharedImageInfo(PLRImageInfo* image) {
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
    if (!decoded.picture.isNull() || image->GetImageBufferSize() == 0 || (stop != nullptr && stop->load()))
        return decoded;
    // A HEIF's own bytes may be of a form the decoder refuses: its inner image, loaded once, stands in.
    HeldRef<PLRFileInfo> info(services.files != nullptr ? services.files->GetFileInfo(fileID) : nullptr);
    if (!info || info->m_fileType != PLR_FILE_HEIF || info->m_heifLoaded != 0)
        return decoded;
    if (services.loadInnerImage)
        services.loadInnerImage(fileID, slot);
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
