// The decoding layer over the input, once, shrunk into bounds and turned upright: a second decode
// of a costly input would pay its cost again (the whole picture's decode differs only in its scale).
#include <QImage>
#include <QSize>

#include <cstdint>

#include "Common/ImageDecoder.h"
#include "FuzzSupport.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each input is decoded, not answered from an earlier input's refusal.
    ImageDecoder::ForgetRefusals();
    const QSize bounds(160, 120);
    const QImage bounded = ImageDecoder::Decode(data, size, ImageDecoder::Options{bounds, true});
    Check(bounded.isNull() || (bounded.width() <= bounds.width() && bounded.height() <= bounds.height()));
    return 0;
}
