// The decoding layer over the input, once, shrunk into bounds and turned upright: a second decode
// of a costly input would pay its cost again (the whole picture's decode differs only in its scale).
// The JPEG decodes run within bounds of this target's own, so that under the sanitizers every input
// ends well within libFuzzer's timeout: frames of a size past them are refused as their decode
// starts, and the seeds state each hostile form within them too, where the form's own limit refuses it.
#include <QImage>
#include <QSize>

#include <chrono>
#include <cstdint>

#include "Common/ImageDecoder.h"
#include "FuzzSupport.h"

using fuzzsupport::Check;

namespace {

// Coefficients of a grey picture of 4096 x 4096 or a 4:4:4 one of 2360 x 2360, and the work limit
// lowered as much: each limit still refuses the forms it is for before the bounds do.
constexpr ImageDecoder::JpegBounds kBounds{uint64_t{32} << 20, 1'500'000'000 / 9,
                                           std::chrono::milliseconds(1000)};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageDecoder::SetJpegBounds(kBounds);
    // Each input is decoded, not answered from an earlier input's refusal.
    ImageDecoder::ForgetRefusals();
    const QSize bounds(160, 120);
    const QImage bounded = ImageDecoder::Decode(data, size, ImageDecoder::Options{bounds, true});
    Check(bounded.isNull() || (bounded.width() <= bounds.width() && bounded.height() <= bounds.height()));
    return 0;
}
