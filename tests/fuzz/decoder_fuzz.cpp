// The decoding layer over the input: the whole image, and the image shrunk into bounds.
#include <QImage>
#include <QSize>

#include <cstdint>

#include "Common/ImageDecoder.h"
#include "FuzzSupport.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageDecoder::Decode(data, size, ImageDecoder::Options{QSize(), true});
    const QSize bounds(160, 120);
    const QImage bounded = ImageDecoder::Decode(data, size, ImageDecoder::Options{bounds, false});
    Check(bounded.isNull() || (bounded.width() <= bounds.width() && bounded.height() <= bounds.height()));
    return 0;
}
