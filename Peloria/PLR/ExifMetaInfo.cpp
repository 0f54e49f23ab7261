/*
 * Keeps a JPEG's bytes in one owned buffer, has the container library parse them in place, and
 * hands out single tag values and display texts. LoadFile or LoadMemory fills m_data; Parse then
 * opens a stream and a compressed reader over it and takes the 0th and Exif directory pointers
 * from that reader, which the tag getters search. Because the readers point into m_data, whatever
 * replaces, frees or hands over the buffer runs ResetParseState first. Until Parse succeeds the
 * directories are null and the tag getters report failure, while GetJpegSize needs the loaded
 * bytes alone.
 */
#include "ExifMetaInfo.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <numeric>
#include <utility>

#include "EXIFCMPR.h"
#include "EXIFUNCP.h"
#include "RESULT.h"
#include "TIFF.h"
#include "WinHandle.h"

namespace {

constexpr uint16_t kTagExposureTime = 33434;
constexpr uint16_t kTagShutterSpeedValue = 37377;
constexpr uint16_t kTagInteropPointer = 40965;
// Where the first Interoperability entry's value lies when the Exif APP1 follows SOI directly:
// SOI, marker, length and "Exif\0\0" (12 bytes), the IFD's count (2) and the entry's tag, type and
// count (8).
constexpr uint32_t kInteropValueOffset = 22;
// The bytes of a file read between looks at a stop request: a few milliseconds of reading.
constexpr uint64_t kReadPiece = uint64_t{4} << 20;

// The first value of an entry, read from the field or, for longer values, from the storage.
// destination receives the type's size of bytes (host order).
short FirstValue(const TIFF_Subfile& directory, const TIFF_DirectoryEntry& entry, void* destination) {
    if (entry.count == 0)
        return LibExif::kWrongCount;
    // The type comes from the file, so it is checked before it indexes the size table.
    const unsigned short typeBytes = entry.type <= TIFFType::Double ? theTypeBytes[entry.type] : 0;
    if (typeBytes == 0)
        return LibExif::kWrongType;
    // The product is taken in 64 bits: 0x20000000 rationals of 8 bytes would come to 0 in 32 bits
    // and pass for an inline value. Two shorts (4 bytes) still sit in the field; three (6 bytes)
    // are reached through the offset.
    if (uint64_t{typeBytes} * entry.count <= 4) {
        std::memcpy(destination, entry.value, typeBytes);
        return LibExif::kOK;
    }
    TIFF_Storage& storage = directory.storage();
    if (short rc = storage.movePosition(entry.offset()))
        return rc;
    switch (entry.type) {
    case TIFFType::Short:
    case TIFFType::SShort:
        return storage.readShort(1, static_cast<unsigned short*>(destination));
    case TIFFType::Long:
    case TIFFType::SLong:
        return storage.readLong(1, static_cast<unsigned*>(destination));
    case TIFFType::Rational:
    case TIFFType::SRational:
        return storage.readRational(1, static_cast<TIFF_Rational*>(destination));
    default:
        return storage.readByte(typeBytes, destination);
    }
}

// The nominal exposure times of the APEX time values Tv = 0.0 .. 20.0, one row per tenth.
// Whole stops take the usual series (1, 2, 4, 8, 15, 30, 60, 125, ...; 18 is 260000). A tenth t
// above a whole stop s is the nominal time of s times 2^(t/10), rounded to two significant digits.
// The rows listed in kFixedRows are the established values and stand as they are.
constexpr int kShutterRows = 201;
// One entry for each whole stop 0 to 20. The last row, 200, is stop 20 with no tenth above it, so
// no index beyond this array is needed.
constexpr double kWholeStops[] = {1,    2,    4,    8,     15,    30,    60,     125,    250,    500,    1000,
                                  2000, 4000, 8000, 16000, 32000, 64000, 128000, 260000, 500000, 1000000};
struct ShutterRow {
    int tenths;
    double nominal;
};
// Written over the computed rows. Row 4 would come out as 2^0.4 = 1.32, so 1.3, and row 199 as
// 500000 x 2^0.9 = 933033, so 930000; the entries here replace them with 1.4 and 950000.
constexpr ShutterRow kFixedRows[] = {{199, 950000}, {4, 1.4}, {1, 1.1}};

// The value must be above 0 for the logarithm. For 73.9 the scale is 10^(1-1) = 1 and the result
// 74; for 933033 it is 10^(5-1) = 10000 and the result 930000.
double TwoSignificantDigits(double value) {
    const double scale = std::pow(10.0, std::floor(std::log10(value)) - 1);
    return std::round(value / scale) * scale;
}

// Indexed by Tv in tenths.
const std::array<double, kShutterRows>& ShutterTable() {
    // Built on first use; the language makes the initialisation of a local static run once even
    // when several threads arrive together.
    static const std::array<double, kShutterRows> table = [] {
        std::array<double, kShutterRows> rows{};
        for (int tenths = 0; tenths < kShutterRows; ++tenths) {
            const int stop = tenths / 10;
            const int rest = tenths % 10;
            rows[tenths] = rest == 0 ? kWholeStops[stop]
                                     : TwoSignificantDigits(kWholeStops[stop] * std::exp2(rest / 10.0));
        }
        for (const ShutterRow& row : kFixedRows)
            rows[row.tenths] = row.nominal;
        return rows;
    }();
    return table;
}

// Tenths of r rounded to one decimal as the display does: r + 0.05, times 10, rounded down.
double RoundToTenth(double r) {
    // 1.26 becomes 1.31, then 13.1, then 13, and returns as 1.3.
    return std::floor((r + 0.05) * 10.0) / 10.0;
}

// The format must hold exactly one conversion for a double. Text beyond 63 characters would be cut
// off.
std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

CExifMetaInfo::CExifMetaInfo() = default;

// The parse state goes first, since closing the readers and the stream must happen while the
// buffer they use still exists.
CExifMetaInfo::~CExifMetaInfo() {
    ResetParseState();
    FreeData();
    delete[] m_makerNote;
}

// Callers must have run ResetParseState before this, or the readers would be left pointing at
// freed memory.
void CExifMetaInfo::FreeData() {
    delete[] m_data;
    m_data = nullptr;
    m_dataLength = 0;
}

// When the file cannot be opened or its size cannot be read, the bytes loaded before stay, though
// their parse state is already gone. Later failures leave the object empty. An empty file loads
// with 0 and a length of 0, which Parse then answers with -3.
int CExifMetaInfo::LoadFile(const char* path, int64_t sizeCap, const std::atomic<bool>* stop) {
    // The readers point into the buffer about to be replaced.
    ResetParseState();
    HANDLE file = CreateFile(path, O_RDONLY, 0, nullptr, 0, 0);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    uint64_t length = GetFileSize(file, nullptr);
    if (length == INVALID_FILE_SIZE) {
        CloseHandle(file);
        return -1;
    }
    if (sizeCap > 0 && length > static_cast<uint64_t>(sizeCap))
        length = static_cast<uint64_t>(sizeCap);
    FreeData();
    // The length is kept in 32 bits. The cap has been applied by now, so a file above 4 GB still
    // loads when the cap brings it below the limit.
    if (length > UINT32_MAX) {
        CloseHandle(file);
        return -2;
    }
    m_data = new (std::nothrow) uint8_t[length == 0 ? 1 : length];
    if (m_data == nullptr) {
        CloseHandle(file);
        return -2;
    }
    m_dataLength = static_cast<uint32_t>(length);
    // One read may return less than asked; a file shorter than its size is not read.
    uint64_t done = 0;
    while (done < length) {
        int64_t count = 0;
        // A count of 0 means the file ended before its reported size; without that test the loop
        // would never finish.
        if ((stop != nullptr && stop->load()) ||
            !ReadFile(file, m_data + done, std::min(length - done, kReadPiece), &count, nullptr) ||
            count <= 0) {
            // A partly filled buffer must not stay behind, because m_dataLength already states the
            // full length.
            FreeData();
            CloseHandle(file);
            return -1;
        }
        done += static_cast<uint64_t>(count);
    }
    CloseHandle(file);
    return 0;
}

// The buffer must not be this object's own data, which is freed before the copy. A null buffer is
// accepted with length 0 only; every failure leaves the object empty.
int CExifMetaInfo::LoadMemory(const uint8_t* buffer, uint64_t length, int64_t sizeCap) {
    ResetParseState();
    if (sizeCap > 0 && length > static_cast<uint64_t>(sizeCap))
        length = static_cast<uint64_t>(sizeCap);
    FreeData();
    if (buffer == nullptr && length != 0)
        return -1;
    if (length > UINT32_MAX)
        return -2;
    m_data = new (std::nothrow) uint8_t[length == 0 ? 1 : length];
    if (m_data == nullptr)
        return -2;
    if (length != 0)
        std::memcpy(m_data, buffer, length);
    m_dataLength = static_cast<uint32_t>(length);
    return 0;
}

uint8_t* CExifMetaInfo::TakeData() {
    // The readers point into the buffer handed over.
    ResetParseState();
    uint8_t* data = std::exchange(m_data, nullptr);
    m_dataLength = 0;
    return data;
}

int CExifMetaInfo::Release() {
    ResetParseState();
    FreeData();
    return 0;
}

// Works on a stream and reader of its own, so the members used by Parse stay as they are. True
// means that the data could be opened, not that a frame was found: when analyze fails, the size is
// 0 x 0 and the result still true.
bool CExifMetaInfo::GetJpegSize(uint32_t& width, uint32_t& height) {
    if (m_compReader != nullptr)
        return true;
    if (m_data == nullptr || m_dataLength == 0)
        return false;
    FileStream stream;
    const uint32_t length = m_dataLength;
    if (stream.open(m_data, &length, false) != LibExif::kOK)
        return false;
    Exif_CompReader reader(stream);
    if (reader.open() != LibExif::kOK)
        return false;
    reader.close();
    if (reader.analyze() == LibExif::kOK) {
        width = reader.width;
        height = reader.height;
    } else {
        width = 0;
        height = 0;
    }
    reader.release();
    stream.close();
    return true;
}

int CExifMetaInfo::Parse() {
    ResetParseState();
    if (m_data == nullptr || m_dataLength == 0)
        return -3;
    const uint32_t length = m_dataLength;
    if (m_dataStream.open(m_data, &length, false) != LibExif::kOK)
        return -4;
    // Set before the reader is made, so that the failure path below closes the stream through
    // ResetParseState.
    m_dataStreamAttached = 1;
    m_compReader = new (std::nothrow) Exif_CompReader(m_dataStream);
    if (m_compReader == nullptr || m_compReader->open() != LibExif::kOK) {
        ResetParseState();
        return -4;
    }
    // Both directories are taken from the reader and are not deleted separately; ResetParseState
    // clears the pointers once the reader is gone.
    m_0thIFD = m_compReader->zerothIFD();
    m_exifIFD = m_compReader->exifIFD();
    delete[] m_makerNote;
    m_makerNote = nullptr;
    m_makerNoteLength = 0;
    if (m_uncompReader != nullptr) {
        m_uncompReader->close();
        delete m_uncompReader;
        m_uncompReader = nullptr;
    }
    if (m_spareStreamAttached) {
        m_spareStream.close();
        m_spareStreamAttached = 0;
    }
    return 0;
}

// Unlike Release, this keeps the loaded bytes, so Parse can be called again without another load.
int CExifMetaInfo::ClearParse() {
    delete[] m_makerNote;
    m_makerNote = nullptr;
    m_makerNoteLength = 0;
    ResetParseState();
    return 0;
}

// Readers are closed and deleted before the stream they were built on is closed. Each pointer is
// nulled and each flag cleared, so repeated calls do nothing more; the load functions, Parse,
// Release and the destructor rely on that.
void CExifMetaInfo::ResetParseState() {
    if (m_uncompReader != nullptr) {
        m_uncompReader->close();
        delete m_uncompReader;
        m_uncompReader = nullptr;
    }
    if (m_spareStreamAttached) {
        m_spareStream.close();
        m_spareStreamAttached = 0;
    }
    if (m_compReader != nullptr) {
        m_compReader->close();
        delete m_compReader;
        m_compReader = nullptr;
    }
    m_0thIFD = nullptr;
    m_exifIFD = nullptr;
    m_makerNoteIFD = nullptr;
    if (m_dataStreamAttached) {
        m_dataStream.close();
        m_dataStreamAttached = 0;
    }
}

// Only the first value is read: a tag with many values must not write past the output.
int CExifMetaInfo::GetTagUInt32(const TIFF_Subfile* directory, uint16_t tag, uint32_t& value) const {
    value = 0;
    if (directory == nullptr)
        return -1;
    const TIFF_DirectoryEntry* entry = directory->search(tag);
    if (entry == nullptr)
        return -1;
    // Short and Long are both accepted and widened to 32 bits. Another type counts as a failure,
    // with the output left at 0.
    if (entry->type == TIFFType::Short) {
        unsigned short v = 0;
        if (FirstValue(*directory, *entry, &v) != LibExif::kOK)
            return -1;
        value = v;
        return 0;
    }
    if (entry->type == TIFFType::Long) {
        unsigned v = 0;
        if (FirstValue(*directory, *entry, &v) != LibExif::kOK)
            return -1;
        value = v;
        return 0;
    }
    return -1;
}

// A Long is accepted too, but just its low 16 bits come out, still with 0 as the result: 70000
// gives 4464. Use GetTagUInt32 where a tag may hold more than 65535.
int CExifMetaInfo::GetTagUInt16(const TIFF_Subfile* directory, uint16_t tag, uint16_t& value) const {
    uint32_t wide = 0;
    const int rc = GetTagUInt32(directory, tag, wide);
    value = static_cast<uint16_t>(wide);
    return rc;
}

int CExifMetaInfo::GetTagRational(const TIFF_Subfile* directory, uint16_t tag, uint32_t& numerator,
                                  uint32_t& denominator) const {
    // The output on failure is 0/1, which can be divided without a check. On success the
    // denominator is the file's own and may be 0. A signed rational arrives as its bit pattern, so
    // -1 reads as 4294967295.
    numerator = 0;
    denominator = 1;
    if (directory == nullptr)
        return -1;
    const TIFF_DirectoryEntry* entry = directory->search(tag);
    if (entry == nullptr || (entry->type != TIFFType::Rational && entry->type != TIFFType::SRational))
        return -1;
    TIFF_Rational value{};
    if (FirstValue(*directory, *entry, &value) != LibExif::kOK)
        return -1;
    numerator = value.numerator;
    denominator = value.denominator;
    return 0;
}

// The size is compared with the buffer before valueAt writes anything. The four bytes "ABC" plus
// terminator fit buffers of 5 and of 4, but a buffer of 3 gives -1. Four letters without a
// terminator need a buffer of 5. On failure the text is empty, provided there is a buffer at all.
int CExifMetaInfo::GetTagString(const TIFF_Subfile* directory, uint16_t tag, uint32_t bufferSize,
                                char* text) const {
    if (text == nullptr || bufferSize == 0)
        return -1;
    text[0] = '\0';
    if (directory == nullptr || directory->search(tag) == nullptr)
        return -1;
    const unsigned size = directory->sizeAt(tag);
    if (size > bufferSize)
        return -1;
    if (directory->valueAt(tag, text) != LibExif::kOK) {
        text[0] = '\0';
        return -1;
    }
    if (size < bufferSize) {
        text[size] = '\0';
        return 0;
    }
    // A value filling the whole buffer needs its own terminator.
    if (size != 0 && text[size - 1] == '\0')
        return 0;
    text[0] = '\0';
    return -1;
}

// This getter and those after it fix the directory and pass everything on, so the clearing of
// outputs and the results are those of the general getters above.
int CExifMetaInfo::Get0thTagUInt32(uint16_t tag, uint32_t& value) const {
    return GetTagUInt32(m_0thIFD, tag, value);
}
int CExifMetaInfo::Get0thTagUInt16(uint16_t tag, uint16_t& value) const {
    return GetTagUInt16(m_0thIFD, tag, value);
}
int CExifMetaInfo::Get0thTagRational(uint16_t tag, uint32_t& numerator, uint32_t& denominator) const {
    return GetTagRational(m_0thIFD, tag, numerator, denominator);
}
int CExifMetaInfo::Get0thTagString(uint16_t tag, uint32_t bufferSize, char* text) const {
    return GetTagString(m_0thIFD, tag, bufferSize, text);
}
int CExifMetaInfo::GetExifTagUInt32(uint16_t tag, uint32_t& value) const {
    return GetTagUInt32(m_exifIFD, tag, value);
}
int CExifMetaInfo::GetExifTagUInt16(uint16_t tag, uint16_t& value) const {
    return GetTagUInt16(m_exifIFD, tag, value);
}
int CExifMetaInfo::GetExifTagRational(uint16_t tag, uint32_t& numerator, uint32_t& denominator) const {
    return GetTagRational(m_exifIFD, tag, numerator, denominator);
}
int CExifMetaInfo::GetExifTagString(uint16_t tag, uint32_t bufferSize, char* text) const {
    return GetTagString(m_exifIFD, tag, bufferSize, text);
}
int CExifMetaInfo::GetMakerNoteTagUInt32(uint16_t tag, uint32_t& value) const {
    return GetTagUInt32(m_makerNoteIFD, tag, value);
}
int CExifMetaInfo::GetMakerNoteTagUInt16(uint16_t tag, uint16_t& value) const {
    return GetTagUInt16(m_makerNoteIFD, tag, value);
}
int CExifMetaInfo::GetMakerNoteTagRational(uint16_t tag, uint32_t& numerator, uint32_t& denominator) const {
    return GetTagRational(m_makerNoteIFD, tag, numerator, denominator);
}
int CExifMetaInfo::GetMakerNoteTagString(uint16_t tag, uint32_t bufferSize, char* text) const {
    return GetTagString(m_makerNoteIFD, tag, bufferSize, text);
}

namespace {

// The checks of the Exif-IFD value readers: one rational of the given type.
short SingleRational(const TIFF_Subfile* exif, uint16_t tag, unsigned short type, TIFF_Rational& value) {
    if (exif == nullptr)
        return LibExif::kNotExif;
    const TIFF_DirectoryEntry* entry = exif->search(tag);
    if (entry == nullptr)
        return LibExif::kTagAbsent;
    if (entry->type != type)
        return LibExif::kWrongType;
    // valueAt copies the whole value, and the output has room for one rational, so any other count
    // has to be refused before the call.
    if (entry->count != 1)
        return LibExif::kWrongCount;
    return exif->valueAt(tag, &value);
}

} // namespace

// Outputs 0/1 when a check fails. The result is the library's code, not the -1 of the general tag
// getters.
int CExifMetaInfo::GetExposureTime(uint32_t& numerator, uint32_t& denominator) const {
    TIFF_Rational value{0, 1};
    const short rc = SingleRational(m_exifIFD, kTagExposureTime, TIFFType::Rational, value);
    numerator = value.numerator;
    denominator = value.denominator;
    return rc;
}

int CExifMetaInfo::GetShutterSpeedValue(int32_t& numerator, int32_t& denominator) const {
    TIFF_Rational value{0, 1};
    const short rc = SingleRational(m_exifIFD, kTagShutterSpeedValue, TIFFType::SRational, value);
    // The library's rational holds unsigned halves; the cast gives a negative APEX value its sign
    // back.
    numerator = static_cast<int32_t>(value.numerator);
    denominator = static_cast<int32_t>(value.denominator);
    return rc;
}

// Prefers the exposure time and turns to the APEX shutter speed when that tag cannot be read for
// whatever reason. If both fail, the code of the second is returned. An empty text with 0 means
// that a value was found but cannot be shown, as with a zero denominator.
int CExifMetaInfo::GetShutterSpeedText(std::string& text) const {
    text.clear();
    uint32_t n = 0;
    uint32_t d = 0;
    if (GetExposureTime(n, d) == LibExif::kOK) {
        // Tested before the denominator, so 0/0 gives "0" and not an empty text.
        if (n == 0) {
            text = "0";
            return 0;
        }
        if (d == 0)
            return 0;
        const double r = static_cast<double>(n) / d;
        if (r >= 1) {
            // Whole seconds are shown without decimals: 20/10 gives "2" and 13/10 gives "1.3".
            text = r == std::floor(r) ? Format("%.0f", r) : Format("%.1f", RoundToTenth(r));
        } else {
            // Below one second the fraction is turned over: 10/600 gives q = 60 and "1/60", 10/25
            // gives 2.5 and "1/2.5".
            const double q = static_cast<double>(d) / n;
            text = q == std::floor(q) ? Format("1/%.0f", q) : Format("1/%.1f", RoundToTenth(q));
        }
        return 0;
    }
    int32_t tvNum = 0;
    int32_t tvDen = 0;
    if (const int rc = GetShutterSpeedValue(tvNum, tvDen); rc != LibExif::kOK)
        return rc;
    if (tvDen == 0)
        return 0;
    const double tv = static_cast<double>(tvNum) / tvDen;
    // The absolute value keeps the index from being negative; the sign decides the format below.
    // Tv 6.3 reaches row 63, which is 60 x 2^0.3 = 73.9, so "1/74". Tv -2 reaches row 20 and gives
    // "4" seconds.
    const double tenths = std::floor((std::fabs(tv) + 0.05) * 10.0);
    // Speeds past the last row leave the text empty, still with 0. The test is made on the double,
    // before the cast to an index.
    if (tenths < kShutterRows)
        text = Format(tv > 0 ? "1/%.0f" : "%.0f", ShutterTable()[static_cast<size_t>(tenths)]);
    return 0;
}

// Reads the first entry's value straight from the loaded bytes, without looking at that entry's
// tag. This relies on the TIFF header standing at byte 12, from which the pointer counts.
int CExifMetaInfo::GetInteropIndex(std::string& text) const {
    text.clear();
    uint32_t offset = 0;
    if (GetTagUInt32(m_exifIFD, kTagInteropPointer, offset) != 0)
        return -256;
    // Summed in 64 bits so that a pointer near the 32-bit limit cannot wrap past the range check.
    // A pointer of 500 puts the text at bytes 522 to 524, so at least 525 bytes must be loaded.
    const uint64_t start = uint64_t{offset} + kInteropValueOffset;
    if (m_data == nullptr || start + 3 > m_dataLength)
        return -1;
    text.assign(reinterpret_cast<const char*>(m_data + start), 3);
    // Cuts the text at its first zero byte, so an index shorter than three characters carries no
    // trailing zeros.
    text.resize(std::strlen(text.c_str()));
    return 0;
}

// These texts come from maker-note tags, whose directory this reader never opens.
int CExifMetaInfo::GetQualityText(std::string& text) const {
    text.clear();
    return 0;
}

int CExifMetaInfo::GetToneStyleText(std::string& text) const {
    text.clear();
    return -256;
}

int CExifMetaInfo::GetWhiteBalanceText(std::string& text) const {
    text.clear();
    return 0;
}

int ReduceFraction(int64_t numerator, int64_t denominator, int64_t& reducedNumerator,
                   int64_t& reducedDenominator) {
    if (denominator == 0) {
        reducedNumerator = 0;
        reducedDenominator = 1;
        return -1;
    }
    // The divisor is not 0, as the denominator is not, and never negative, so signs stay where
    // they were: -6/4 gives -3/2 and 6/-4 gives 3/-2. 0/8 gives 0/1. INT64_MIN is outside what
    // std::gcd accepts.
    const int64_t divisor = std::gcd(numerator, denominator);
    reducedNumerator = numerator / divisor;
    reducedDenominator = denominator / divisor;
    return 0;
}
