/*
 * Finds out what kind of image a file is, first by its leading bytes and then by its extension,
 * and fills a record with its bytes, size and orientation. LoadImageInfo creates the record and
 * LoadImage fills it: HEIF goes through the box reader, the other kinds through CExifMetaInfo,
 * where an ORW is first replaced by its embedded preview. The content test does not know HEIF, so
 * only the extension names it. LoadImageReadSize makes the same choices to tell beforehand how
 * much a load reads, and GetHeifInnerJpg exchanges a HEIF already in a record for its inner JPEG.
 */
#include "ImageUtility.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <utility>

#include "DebugLog.h"
#include "ExifMetaInfo.h"
#include "HeifBoxInfo.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "WinHandle.h"

namespace {

constexpr char kUtilityOrwMagic[] = "ORVANTISCCD-RAW";
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagRawSize = 0x111;
// Bytes 84-91 of the header name the preview: the data must reach past them.
constexpr uint64_t kOrwPreviewHeader = 93;
// Bytes 92-95 hold the tag directory's offset.
constexpr uint64_t kOrwDirectoryHeader = 96;

// The bytes are widened before the shift: as a plain int, a first byte of 0x80 or more would be
// shifted into the sign bit. Bytes 00 00 02 10 give 528.
uint32_t UtilityBigEndian32(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

uint16_t BigEndian16(const uint8_t* bytes) {
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

// EXIF orientations 5 to 8 exchange rows and columns, so width and height must be swapped for
// display; 1 to 4 keep them, and so does 0, used here for none.
bool TurnsByQuarter(uint32_t orientation) {
    return orientation >= 5 && orientation <= 8;
}

// The first bytes of a file, and its size; false when the file is shorter or unreadable.
bool ReadFileHead(const char* path, uint8_t* head, uint64_t count, uint64_t& size) {
    HANDLE file = CreateFile(path, O_RDONLY, 0, nullptr, 0, 0);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    size = GetFileSize(file, nullptr);
    int64_t read = 0;
    // A short read counts as a failure, so a true result means that all `count` bytes of `head`
    // are filled.
    const bool whole = size != INVALID_FILE_SIZE && size >= count &&
                       ReadFile(file, head, count, &read, nullptr) && read == static_cast<int64_t>(count);
    CloseHandle(file);
    return whole;
}

// How much of an ORW to read for its preview alone: up to the preview's end when that lies within
// the limit, else the limit, whose read then fails the preview's checks as before. A thumbnail then
// reads tens of kilobytes instead of the limit's megabytes.
int64_t OrwPreviewReadSize(const char* path, uint64_t readLimit) {
    uint8_t head[kOrwPreviewHeader];
    uint64_t size = 0;
    // A limit of 0 is handed on as 0, which LoadImageReadSize counts as the whole file.
    if (readLimit == 0 || !ReadFileHead(path, head, sizeof head, size))
        return static_cast<int64_t>(readLimit);
    // Offset 148 and length 20000 end at 20148, so that many bytes are read under a limit of
    // 1000000. The sum is made in 64 bits because two 32-bit fields can exceed 32. The floor of 93
    // keeps LoadImage from passing over its preview step when the fields name an earlier end.
    const uint64_t end = uint64_t{UtilityBigEndian32(head + 84)} + UtilityBigEndian32(head + 88);
    return static_cast<int64_t>(std::min(readLimit, std::max(end, kOrwPreviewHeader)));
}

const char* KindTrace(uint32_t kind) {
    switch (kind) {
    case PLR_FILE_ORW:
        return "\tORW";
    case PLR_FILE_JPEG:
        return "\tJPEG";
    case PLR_FILE_TIFF:
        return "\tTIFF";
    default:
        return "\tHIF";
    }
}

// With `fullHeif` the record gets the inner JPEG and the load fails if there is none; without it,
// the record gets the file's own bytes, and only rotation and sizes are read from the boxes.
bool LoadHeif(const char* path, PLRImageInfo* image, bool fullHeif) {
    Peloria::Heif::CHeifBoxInfo boxes;
    if (fullHeif) {
        if (boxes.Analyze(path) != 0) {
            PLR_TRACE_LOG("\tAbort");
            return false;
        }
        image->SetImageBuffer(boxes.m_innerJpeg, boxes.m_innerJpegLength, true);
    } else {
        if (boxes.AnalyzeOnlyProperty(path) != 0) {
            PLR_TRACE_LOG("\tAbort");
            return false;
        }
        CExifMetaInfo reader;
        reader.LoadFile(path, 0);
        // These bytes still belong to the reader, which is released next, hence the true;
        // LoadImage passes false where it gives its bytes away.
        image->SetImageBuffer(const_cast<uint8_t*>(reader.GetData()), reader.GetDataLength(), true);
        reader.Release();
    }
    // A size of 0 stands for one the boxes did not state.
    image->m_width = boxes.m_imageSizeFound ? boxes.m_imageWidth : 0;
    image->m_height = boxes.m_imageSizeFound ? boxes.m_imageHeight : 0;
    image->m_orientation = boxes.m_rotationFound ? HeifRotationToOrientation(boxes.m_rotation) : 0;
    // The stated size is that of the picture before its turn: 4000 x 3000 with a quarter turn is
    // recorded as 3000 x 4000.
    if (TurnsByQuarter(image->m_orientation))
        std::swap(image->m_width, image->m_height);
    PLR_TRACE_LOG("\tWidth=%d, Height=%d, rotation=%d", static_cast<int>(image->m_width),
                  static_cast<int>(image->m_height), static_cast<int>(image->m_orientation));
    return true;
}

} // namespace

PLRImageInfo* LoadImageInfo(PLRFileInfo* file, bool fullHeif) {
    if (file == nullptr)
        return nullptr;
    auto* image = new PLRImageInfo();
    const std::string path = file->getFilePath();
    if (!LoadImage(path.c_str(), image, file->m_readLimit, file, fullHeif)) {
        image->Release();
        return nullptr;
    }
    // ReadOrwRawSize leaves -1 when it finds no size. The image's own size, already swapped for a
    // quarter turn, then takes its place; any other value is kept.
    if (file->m_rawWidth == -1)
        file->m_rawWidth = image->m_width;
    if (file->m_rawHeight == -1)
        file->m_rawHeight = image->m_height;
    return image;
}

// `file` may be null, and then no raw size is looked for; `stop` may be null too. A false result
// can leave the kind already set in the record.
bool LoadImage(const char* path, PLRImageInfo* image, uint64_t readLimit, PLRFileInfo* file, bool fullHeif,
               const std::atomic<bool>* stop) {
    PLR_TRACE();
    if (path == nullptr || image == nullptr) {
        PLR_TRACE_LOG("\tAbort");
        return false;
    }
    // Content goes before the name: a file called photo.orw that starts as an Exif JPEG is loaded
    // as a JPEG.
    uint32_t kind = GetImageTypeFromFile(path);
    if (kind == PLR_FILE_OTHER) {
        kind = GetImageTypeByExtension(path);
        if (kind == PLR_FILE_OTHER) {
            PLR_TRACE_LOG("\tAbort Unknown Image Type");
            return false;
        }
    }
    PLR_TRACE_LOG("%s", KindTrace(kind));
    image->m_imageKind = kind;
    if (kind == PLR_FILE_HEIF)
        return LoadHeif(path, image, fullHeif);

    CExifMetaInfo reader;
    // The raw size's tag directory may lie anywhere within the limit: only a load that does not ask
    // for it reads no further than the preview.
    int64_t sizeCap = 0;
    if (kind == PLR_FILE_ORW)
        sizeCap = file == nullptr ? OrwPreviewReadSize(path, readLimit) : static_cast<int64_t>(readLimit);
    // Leaving here takes both a failed read and a set flag: data read completely before the flag
    // was set are still used.
    if (reader.LoadFile(path, sizeCap, stop) != 0 && stop != nullptr && stop->load())
        return false;
    PLR_TRACE_LOG("\tDataSize=%d", static_cast<int>(reader.GetDataLength()));
    if (kind == PLR_FILE_ORW && reader.GetDataLength() >= kOrwPreviewHeader) {
        const uint8_t* data = reader.GetData();
        const uint64_t size = reader.GetDataLength();
        if (file != nullptr) {
            // ReadOrwRawSize sets both to -1 before it searches, so sizes the file record held
            // earlier are overwritten even when the tag is missing.
            int64_t width = file->m_rawWidth, height = file->m_rawHeight;
            ReadOrwRawSize(data, size, width, height);
            file->m_rawWidth = width;
            file->m_rawHeight = height;
            PLR_TRACE_LOG("\tORW Size in TAG\t(%d, %d)", static_cast<int>(file->m_rawWidth),
                          static_cast<int>(file->m_rawHeight));
        }
        // Offset 148 and length 20000 pass in a read of 20148 bytes, as 20000 is not more than
        // 20148 - 148. The offset is tested first so that this subtraction cannot wrap.
        const uint64_t offset = UtilityBigEndian32(data + 84);
        const uint64_t length = UtilityBigEndian32(data + 88);
        if (readLimit != 0 && length > readLimit)
            return false;
        // The preview must lie within the bytes read.
        if (offset > size || length > size - offset)
            return false;
        // The length comes from the file, so a failed allocation ends the load instead of
        // throwing.
        std::unique_ptr<uint8_t[]> preview(new (std::nothrow) uint8_t[length == 0 ? 1 : length]);
        if (preview == nullptr)
            return false;
        // `data` points into the reader's bytes, so the preview is copied out before the reader is
        // released and loaded again with it.
        std::memcpy(preview.get(), data + offset, length);
        reader.Release();
        reader.LoadMemory(preview.get(), length, 0);
    }
    uint32_t width = 0;
    uint32_t height = 0;
    bool orientationRead = false;
    // Without a readable JPEG size the load still succeeds; size and orientation then stay as the
    // record had them.
    if (reader.GetJpegSize(width, height)) {
        image->m_width = width;
        image->m_height = height;
        uint32_t orientation = 0;
        if (reader.Parse() == 0 && reader.Get0thTagUInt32(kTagOrientation, orientation) == 0) {
            image->m_orientation = orientation;
            orientationRead = true;
        }
        reader.ClearParse();
    }
    // The image takes the bytes read rather than a copy: a whole JPEG may be a hundred megabytes.
    const uint64_t length = reader.GetDataLength();
    image->SetImageBuffer(reader.TakeData(), length, false);
    // An orientation the record held before does not count: the swap needs one read here, along
    // with the size. A 6000 x 4000 JPEG of orientation 6 becomes 4000 x 6000.
    if (orientationRead && TurnsByQuarter(image->m_orientation))
        std::swap(image->m_width, image->m_height);
    PLR_TRACE_LOG("\tWidth=%d, Height=%d, rotation=%d", static_cast<int>(image->m_width),
                  static_cast<int>(image->m_height), static_cast<int>(image->m_orientation));
    return true;
}

// Returns 0 where no amount can be told: no path, no file size, an unknown kind or a HEIF. An ORW
// is counted as for a load without a file record, so one of 25000000 bytes whose preview ends at
// 20148 gives 20148.
uint64_t LoadImageReadSize(const char* path, uint64_t readLimit) {
    if (path == nullptr)
        return 0;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return 0;
    uint32_t kind = GetImageTypeFromFile(path);
    if (kind == PLR_FILE_OTHER)
        kind = GetImageTypeByExtension(path);
    if (kind == PLR_FILE_OTHER || kind == PLR_FILE_HEIF)
        return 0;
    if (kind == PLR_FILE_ORW) {
        const int64_t cap = OrwPreviewReadSize(path, readLimit);
        if (cap > 0)
            return std::min<uint64_t>(size, static_cast<uint64_t>(cap));
    }
    return size;
}

uint32_t GetImageTypeFromFile(const char* path) {
    uint8_t header[16];
    uint64_t size = 0;
    // A file of 64 bytes or less is not judged by content, even if its start would match.
    if (!ReadFileHead(path, header, sizeof header, size) || size <= 64)
        return PLR_FILE_OTHER;
    return GetImageTypeByMagic(header);
}

// The caller must supply all 16 bytes; the ORW test compares 15 of them. GetHeifInnerJpg relies on
// HEIF data coming out as PLR_FILE_OTHER.
uint32_t GetImageTypeByMagic(const uint8_t header[16]) {
    if (std::memcmp(header, kUtilityOrwMagic, sizeof kUtilityOrwMagic - 1) == 0)
        return PLR_FILE_ORW;
    // The segment's two length bytes follow its marker, so its name starts at byte 6. A JPEG that
    // opens with another segment is left to the extension.
    if (header[0] == 0xFF && header[1] == 0xD8 && header[2] == 0xFF) {
        if (header[3] == 0xE0 && std::memcmp(header + 6, "JFIF", 4) == 0)
            return PLR_FILE_JPEG;
        if (header[3] == 0xE1 && std::memcmp(header + 6, "Exif", 4) == 0)
            return PLR_FILE_JPEG;
    }
    // The number 42, which is '*', follows the byte order mark: low byte first after II, high byte
    // first after MM. The zero byte is part of the test, so the length is given as 4.
    if (std::memcmp(header, "II*\0", 4) == 0 || std::memcmp(header, "MM\0*", 4) == 0)
        return PLR_FILE_TIFF;
    return PLR_FILE_OTHER;
}

uint32_t GetImageTypeByExtension(const std::string& path) {
    if (path.size() < 4)
        return PLR_FILE_OTHER;
    auto upper = [](std::string text) {
        // toupper is undefined for negative values, which bytes of a non-ASCII name can be where
        // char is signed.
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    // No dot is looked for, only the last letters count: "a.jpg" gives ".JPG" here and "JPG"
    // below.
    const std::string four = upper(path.substr(path.size() - 4));
    if (four == "HEIC" || four == "HEIF")
        return PLR_FILE_HEIF;
    if (four == "TIFF")
        return PLR_FILE_TIFF;
    if (four == "JPEG")
        return PLR_FILE_JPEG;
    const std::string three = four.substr(1);
    if (three == "ORW")
        return PLR_FILE_ORW;
    if (three == "JPG")
        return PLR_FILE_JPEG;
    if (three == "TIF")
        return PLR_FILE_TIFF;
    if (three == "HIF")
        return PLR_FILE_HEIF;
    return PLR_FILE_OTHER;
}

// Walks the tag directory: two bytes passed over, a two-byte count, then entries of tag, length
// and that many data bytes. Width and height are set together or both stay -1.
bool ReadOrwRawSize(const uint8_t* data, uint64_t size, int64_t& width, int64_t& height) {
    width = -1;
    height = -1;
    if (data == nullptr || size < kOrwDirectoryHeader)
        return false;
    const uint32_t directory = UtilityBigEndian32(data + 92);
    if (directory >= 0x80000000u || directory > size || size - directory < 4)
        return false;
    const uint16_t count = BigEndian16(data + directory + 2);
    uint64_t position = uint64_t{directory} + 4;
    for (uint16_t i = 0; i < count; ++i) {
        // `position` never passes `size`, since each entry's length is checked before it is added;
        // the subtraction therefore cannot wrap.
        if (size - position < 4)
            return false;
        const uint16_t tag = BigEndian16(data + position);
        const uint16_t length = BigEndian16(data + position + 2);
        if (length > size - position - 4)
            return false;
        if (tag == kTagRawSize) {
            if (length < 4)
                return false;
            // Height comes before width: data bytes 0F A0 17 70 mean 4000 high and 6000 wide.
            height = BigEndian16(data + position + 4);
            width = BigEndian16(data + position + 6);
            return true;
        }
        position += 4 + uint64_t{length};
    }
    return false;
}

bool GetHeifInnerJpg(PLRImageInfo* image) {
    PLR_TRACE();
    if (image == nullptr) {
        PLR_TRACE_LOG("\tinvalid parameter.");
        return false;
    }
    // The content test needs 16 bytes.
    if (image->GetImageBuffer() == nullptr || image->GetImageBufferSize() < 16) {
        PLR_TRACE_LOG("\tinvalid image buffer.");
        return false;
    }
    // Kinds known by content are refused, and the box reader judges the rest. A record that
    // already holds its inner JPEG, starting with JFIF or Exif, therefore gives false on a second
    // call.
    const uint32_t kind = GetImageTypeByMagic(image->GetImageBuffer());
    if (kind == PLR_FILE_ORW || kind == PLR_FILE_JPEG || kind == PLR_FILE_TIFF) {
        PLR_TRACE_LOG("\timage type not heif.");
        return false;
    }
    Peloria::Heif::CHeifBoxInfo boxes;
    if (boxes.Analyze(image->GetImageBuffer(), image->GetImageBufferSize()) != 0) {
        PLR_TRACE_LOG("\tinvalid heif image.");
        return false;
    }
    if (!image->SetImageBuffer(boxes.m_innerJpeg, boxes.m_innerJpegLength, true)) {
        PLR_TRACE_LOG("\tinvalid heif inner jpeg.");
        return false;
    }
    // Set only once the bytes are exchanged, so a failure above leaves the old orientation; width
    // and height are not touched here.
    image->m_orientation = HeifRotationToOrientation(boxes.m_rotation);
    return true;
}
