// The application core's readers over the input: the Exif tag reader from memory and from a file,
// the Exif of a JPEG through the metadata reader, the HEIF box reader and its inner JPEG, and the
// image loading of the watched folder's files.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "ExifMetaInfo.h"
#include "ExifTagReader.h"
#include "FuzzSupport.h"
#include "HeifBoxInfo.h"
#include "ImageUtility.h"
#include "PLRImageInfo.h"

using fuzzsupport::Check;

namespace {

// Reads the table and copies it into a second reader of the same bytes.
void ReadTags(std::unique_ptr<ExifTagReader> reader, const uint8_t* data, size_t size) {
    // A creator that accepts nothing in the input hands over null, which ends the pass here.
    if (!reader) {
        return;
    }
    const uint64_t thumbnailSize = reader->GetThumbnailSize();
    Check(thumbnailSize == 0 || reader->GetThumbnailData() != nullptr);
    // 271, 274 and 34665 are TIFF's Make, Orientation and Exif directory pointer; the lookups run
    // for their memory accesses, so their results are dropped.
    for (uint16_t tag : {0, 271, 274, 34665, 50426}) {
        reader->GetTag(tag);
    }
    uint32_t offset = 0;
    uint32_t length = 0;
    reader->GetEmbeddedJpeg(offset, length);
    // The target of Assign is always built from memory, even when the source reader came from the
    // file. Both readers are alive during the copy and each is freed by its own unique_ptr.
    if (const std::unique_ptr<ExifTagReader> copy{ExifTagReader::CreateFromMemory(data, size)}) {
        copy->Assign(*reader);
    }
}

void ReadMetaInfo(const uint8_t* data, size_t size) {
    CExifMetaInfo info;
    if (info.LoadMemory(data, size, 0) != 0) {
        return;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    info.GetJpegSize(width, height);
    // The size query above needs only loaded bytes, while the tag and text getters below run only
    // after a successful parse.
    if (info.Parse() != 0) {
        return;
    }
    char text[64];
    uint32_t numerator = 0;
    uint32_t denominator = 0;
    uint16_t value16 = 0;
    uint32_t value32 = 0;
    // The buffer's size goes along with it, so a string tag longer than 64 bytes tests the
    // getter's own limit.
    info.Get0thTagString(271, sizeof text, text);
    info.Get0thTagUInt16(274, value16);
    info.GetExifTagRational(33434, numerator, denominator);
    info.GetExifTagUInt32(40962, value32);
    info.GetMakerNoteTagString(0x1000, sizeof text, text);
    info.GetMakerNoteTagUInt16(0x1003, value16);
    std::string words;
    info.GetShutterSpeedText(words);
    info.GetInteropIndex(words);
    info.GetQualityText(words);
    info.GetToneStyleText(words);
    info.GetWhiteBalanceText(words);
}

void ReadHeif(const uint8_t* data, size_t size, const std::string& path) {
    Peloria::Heif::CHeifBoxInfo fromMemory;
    if (fromMemory.Analyze(data, size) == 0) {
        // An input may be analysed successfully without an inner JPEG, but a null pointer must
        // then come with length 0.
        Check(fromMemory.m_innerJpeg != nullptr || fromMemory.m_innerJpegLength == 0);
    }
    Peloria::Heif::CHeifBoxInfo fromFile;
    fromFile.Analyze(path.c_str());
    Peloria::Heif::CHeifBoxInfo properties;
    properties.AnalyzeOnlyProperty(path.c_str());
    Peloria::Heif::CHeifBoxInfo::DecodeSize decode;
    // The sizes are read only when this returns true; decode has no initial values of its own
    // here.
    if (properties.PrimaryDecodeSize(decode)) {
        // The largest figures must cover the primary picture: for 4000 x 3000, largestSide is at
        // least 4000 and largestPixels at least 12000000.
        Check(decode.largestSide >= std::max(decode.width, decode.height));
        Check(decode.largestPixels >= decode.width * decode.height);
    }
}

void Load(const std::string& path) {
    for (bool fullHeif : {false, true}) {
        auto* image = new PLRImageInfo();
        // The inner JPEG is asked for only after a successful load with fullHeif false.
        if (LoadImage(path.c_str(), image, 0, nullptr, fullHeif) && !fullHeif) {
            GetHeifInnerJpg(image);
        }
        // Reached whether the load succeeded or not, so each pass gives up its own image through
        // Release.
        image->Release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The memory readers run before the file is written, so a failed write skips only the readers
    // that need a path.
    ReadTags(std::unique_ptr<ExifTagReader>(ExifTagReader::CreateFromMemory(data, size)), data, size);
    ReadMetaInfo(data, size);
    const std::string name = fuzzsupport::NameFor("input", data, size);
    if (!fuzzsupport::WriteFile(name, data, size)) {
        return 0;
    }
    const std::string path = fuzzsupport::Folder() + "/" + name;
    ReadTags(std::unique_ptr<ExifTagReader>(ExifTagReader::CreateFromFile(path.c_str())), data, size);
    ReadHeif(data, size, path);
    Load(path);
    return 0;
}
