// The JPEG interchange-format reader over the input: the analysis, then the whole image as YCbCr
// planes and as RGB, in strips of lines, and into a caller's bitmap whose guard bytes must stay.
#include <cstdint>
#include <memory>
#include <vector>

#include "FILESTRM.h"
#include "FuzzSupport.h"
#include "IMAGE.h"
#include "JPEGRD.h"

using fuzzsupport::Check;

namespace {

// Frames the fuzzer makes large cost memory and time, not coverage: they are analysed only.
constexpr size_t kMaxDecodedPixels = size_t{1} << 22;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    unsigned length = static_cast<unsigned>(bytes.size());
    FileStream stream;
    if (stream.open(bytes.data(), &length, false) != 0) {
        return 0;
    }
    JPEG_JIFReader reader(stream);
    if (reader.analyze() != 0 || size_t{reader.width} * reader.height > kMaxDecodedPixels) {
        return 0;
    }
    Image_YCC* ycc = nullptr;
    if (reader.readYCC(ycc) == 0) {
        Check(ycc != nullptr && ycc->width >= int{reader.width} && ycc->height >= int{reader.height});
    }
    delete ycc;
    Image_RGB* rgb = nullptr;
    if (reader.readRGB(rgb) == 0) {
        Check(rgb != nullptr && rgb->width == int{reader.width} && rgb->height == int{reader.height});
    }
    delete rgb;
    // Strips down to the last row; a further request would start the picture again.
    for (unsigned rows = 0; rows < reader.height;) {
        Image_YCC* strip = nullptr;
        const short result = reader.readYCCLines(strip, 16);
        Check(result != 0 || (strip != nullptr && strip->height > 0));
        rows = result == 0 ? rows + static_cast<unsigned>(strip->height) : reader.height;
        delete strip;
    }
    const size_t rowBytes = (size_t{reader.width} * 3 + 3) & ~size_t{3};
    fuzzsupport::Fenced bitmap(40 + rowBytes * reader.height);
    reader.readDIB(bitmap.data(), static_cast<unsigned>(bitmap.size()));
    Check(bitmap.Intact());
    return 0;
}
