// A slot image with its picture decoded off the main thread, handed to the pane that shows it: a
// picture's decode may take seconds, in which the window would not answer.
#pragma once

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class PLRImageInfo;
struct PreviewCoreServices;

// Off the main thread: an image's bytes of the kind and orientation given, decoded upright as a pane
// shows them, fitting box when it is valid, else whole: a HEIF's inner JPEG is turned by the file's
// rotation at the size decoded. wholeSize, when given, receives the image's whole size upright.
QImage DecodeUpright(const uint8_t* data, size_t size, uint32_t kind, uint32_t orientation, QSize box,
                     const std::atomic<bool>* stop, QSize* wholeSize = nullptr);

// A slot image held for a posted step; its reference is given back with the last copy.
std::shared_ptr<PLRImageInfo> SharedImageInfo(PLRImageInfo* image);

struct PreviewPicture {
    // The image decoded; a pane shows a picture only with the image it was decoded from.
    std::shared_ptr<PLRImageInfo> source;
    // Null when the image's bytes do not decode. It may be decoded smaller than the image is.
    QImage picture;
    // The image's whole size, upright: what the pane lays out, zooms and crops in.
    QSize wholeSize;
    // Decoded without a box: as large as the decoder makes it.
    bool whole = false;
    // A HEIF file whose own bytes do not decode: its inner image, loaded into the slot, decoded.
    std::shared_ptr<PLRImageInfo> inner;
    QImage innerPicture;
    QSize innerWholeSize;

    bool of(const PLRImageInfo* image) const { return image != nullptr && source.get() == image; }
};

// Off the main thread: the picture of the image that a pane shows for fileID from slot, fitting
// box (device pixels) when it is valid, else whole. A decode under way gives up (a null picture)
// once *stop turns true.
PreviewPicture DecodePreviewPicture(const PreviewCoreServices& services, PLRImageInfo* image,
                                    const std::string& fileID, int32_t slot,
                                    const std::atomic<bool>* stop = nullptr, QSize box = {});

// Off the main thread: the picture of the same image decoded again, fitting box when it is valid,
// else whole; null when it gives up.
QImage DecodePictureAgain(const PreviewPicture& picture, QSize box, const std::atomic<bool>* stop);

// Off the main thread: the small picture a pane shows for a quick look, within 512 x 512.
PreviewPicture DecodeThumbnailPicture(PLRImageInfo* image, const std::atomic<bool>* stop = nullptr);
