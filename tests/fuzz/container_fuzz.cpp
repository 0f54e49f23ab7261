// The container library's Exif and TIFF readers over the input: the Exif JPEG reader's directories,
// sizes and thumbnails; the uncompressed Exif reader's image in bands and its thumbnails; and the
// TIFF strip readers of each directory, read band by band to the image's height. Outputs stay
// inside their buffers and no reader writes into the input.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "EXIFCMPR.h"
#include "EXIFUNCP.h"
#include "FILESTRM.h"
#include "FuzzSupport.h"
#include "IMAGE.h"
#include "TIFF.h"
#include "TIFFRD.h"

using fuzzsupport::Check;
using fuzzsupport::Fenced;

namespace {

constexpr unsigned kBand = 16;
constexpr int kMaxBands = 4096;
constexpr int kMaxDirectories = 4;
constexpr short kAllDelivered = 1001;

// The input behind a read-only stream; Unchanged tells whether the readers left it as it came.
struct Input {
    std::vector<uint8_t> original;
    std::vector<uint8_t> bytes;
    FileStream stream;
    bool open = false;
    Input(const uint8_t* data, size_t size) : original(data, data + size), bytes(original) {
        unsigned length = static_cast<unsigned>(bytes.size());
        open = stream.open(bytes.data(), &length, false) == 0;
    }
    bool Unchanged() const { return bytes == original; }
};

// Reads band after band until the reader refuses; once every row is delivered the count matches.
template <class Reader, class Image> void ReadBands(Reader& reader) {
    short result = 0;
    for (int band = 0; band < kMaxBands; ++band) {
        Image* image = nullptr;
        if constexpr (std::is_same_v<Image, Image_RGB>) {
            result = reader.readRGBLines(image, kBand);
        } else {
            result = reader.readYCCLines(image, kBand);
        }
        delete image;
        if (result != 0) {
            break;
        }
        Check(reader.rowsDelivered() <= reader.height());
    }
    if (result == kAllDelivered && reader.rowsDelivered() > 0) {
        Check(reader.isCompleted());
    }
}

// Bands from read (its rows, 0 when it fails) down to height: once the reader has delivered every
// row, a further request starts the image again.
template <class Read> void ReadDown(int height, Read read) {
    int rows = 0;
    for (int band = 0; band < kMaxBands && rows < height; ++band) {
        const int got = read();
        if (got <= 0) {
            break;
        }
        rows += got;
    }
}

// The thumbnail family both Exif readers have; the compressed thumbnail's copy stays in its buffer.
template <class Reader> void ReadThumbnails(Reader& reader) {
    reader.thumbnailWidth();
    reader.thumbnailHeight();
    reader.thumbnailOrientation();
    Image_RGB* thumbnail = nullptr;
    reader.readThumbnail(thumbnail);
    delete thumbnail;
    Fenced compressed(64 * 1024);
    reader.getCompThumbnail(compressed.data(), static_cast<unsigned>(compressed.size()));
    Check(compressed.Intact());
}

void ReadCompressed(const uint8_t* data, size_t size) {
    Input in(data, size);
    if (!in.open) {
        return;
    }
    Exif_CompReader reader(in.stream);
    if (reader.open() == 0) {
        reader.imageWidth();
        reader.imageHeight();
        reader.imageOrientation();
        ReadThumbnails(reader);
        if (reader.app2Count() > 0) {
            Fenced app2(reader.app2Block(0).length);
            reader.readAPP2(0, app2.data(), static_cast<unsigned short>(app2.size()));
            Check(app2.Intact());
        }
    }
    Check(in.Unchanged());
}

void ReadUncompressed(const uint8_t* data, size_t size, bool tiffOnly) {
    Input in(data, size);
    if (!in.open) {
        return;
    }
    Exif_UncompReader reader(in.stream);
    if ((tiffOnly ? reader.openTiff() : reader.open()) == 0) {
        reader.imageWidth();
        reader.imageOrientation();
        const int height = reader.imageHeight();
        if (reader.hasRGB() != 0) {
            ReadDown(height, [&] {
                Image_RGB* image = nullptr;
                const int rows = reader.readRGBLines(image, kBand) == 0 ? image->height : 0;
                delete image;
                return rows;
            });
        }
        if (reader.hasYCC() != 0) {
            ReadDown(height, [&] {
                Image_YCC* image = nullptr;
                const int rows = reader.readYCCLines(image, kBand) == 0 ? image->height : 0;
                delete image;
                return rows;
            });
        }
        ReadThumbnails(reader);
    }
    Check(in.Unchanged());
}

// The strip readers straight on each directory of a TIFF, following the chain of directories.
void ReadStrips(const uint8_t* data, size_t size) {
    Input in(data, size);
    if (!in.open) {
        return;
    }
    TIFF_Storage storage(in.stream);
    if (storage.open() != 0) {
        return;
    }
    unsigned offset = storage.firstIFDOffset();
    for (int directory = 0; directory < kMaxDirectories && offset != 0; ++directory) {
        TIFF_Subfile subfile(storage);
        if (subfile.read(offset) != 0) {
            break;
        }
        TIFF_RGBReader rgb(subfile);
        if (rgb.analyze() == 0) {
            ReadBands<TIFF_RGBReader, Image_RGB>(rgb);
        }
        TIFF_YCCReader ycc(subfile);
        if (ycc.analyze() == 0) {
            ReadBands<TIFF_YCCReader, Image_YCC>(ycc);
        }
        offset = subfile.nextIFDOffset();
    }
    Check(in.Unchanged());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadCompressed(data, size);
    ReadUncompressed(data, size, false);
    ReadUncompressed(data, size, true);
    ReadStrips(data, size);
    return 0;
}
