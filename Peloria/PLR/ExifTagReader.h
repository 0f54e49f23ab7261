// A small reader of the TIFF tag directories of an image file (ORW, JPEG beginning with APP0 or
// APP1, TIFF): IFD0 and the Exif IFD in one table keyed by tag number, each value decoded by its
// TIFF type. Tag 50426 names an embedded thumbnail, whose bytes become the tag's value.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <streambuf>
#include <vector>

namespace Peloria::Exif {

// A tag value; it owns its bytes. size is one element's size for the numeric types and the total
// byte count for ASCII and UNDEFINED; count is 1 except for the rational types.
class IValue {
public:
    virtual ~IValue() = default;
    uint32_t GetType() const { return m_type; }
    uint64_t GetSize() const { return m_size; }
    const uint8_t* GetData() const { return m_data.data(); }
    uint64_t GetCount() const { return m_count; }
    // A value of the same class with its own copy of the bytes.
    virtual std::unique_ptr<IValue> Clone() const = 0;

protected:
    const std::vector<uint8_t>& Bytes() const { return m_data; }
    IValue(uint32_t type, uint64_t size, uint64_t count, std::vector<uint8_t> data)
        : m_type(type), m_size(size), m_data(std::move(data)), m_count(count) {}

private:
    uint32_t m_type;
    uint64_t m_size;
    std::vector<uint8_t> m_data;
    uint64_t m_count;
};

template <class Derived, uint32_t Type> class TypedValue : public IValue {
public:
    TypedValue(uint64_t size, uint64_t count, std::vector<uint8_t> data)
        : IValue(Type, size, count, std::move(data)) {}
    std::unique_ptr<IValue> Clone() const override {
        return std::make_unique<Derived>(GetSize(), GetCount(), Bytes());
    }
};

// One byte.
class ValBYTE final : public TypedValue<ValBYTE, 1> {
    using TypedValue::TypedValue;
};
// The text and a zero byte.
class ValASCII final : public TypedValue<ValASCII, 2> {
    using TypedValue::TypedValue;
};
// One 16-bit value in host order.
class ValUINT16 final : public TypedValue<ValUINT16, 3> {
    using TypedValue::TypedValue;
};
// One 32-bit value whose bytes stand in the file's byte order.
class ValUINT32 final : public TypedValue<ValUINT32, 4> {
    using TypedValue::TypedValue;
};
// Numerator and denominator pairs in host order.
class ValURATIONAL final : public TypedValue<ValURATIONAL, 5> {
    using TypedValue::TypedValue;
};
// The bytes, with a zero byte after them when they came from the value field.
class ValBINARY final : public TypedValue<ValBINARY, 7> {
    using TypedValue::TypedValue;
};
// One signed 32-bit value whose bytes stand in the file's byte order.
class ValINT32 final : public TypedValue<ValINT32, 9> {
    using TypedValue::TypedValue;
};
// Signed numerator and denominator pairs in host order.
class ValSRATIONAL final : public TypedValue<ValSRATIONAL, 10> {
    using TypedValue::TypedValue;
};

} // namespace Peloria::Exif

class ExifTagEntry {
public:
    ExifTagEntry(uint16_t tag, std::unique_ptr<Peloria::Exif::IValue> value)
        : m_tag(tag), m_value(std::move(value)) {}
    uint16_t GetTag() const { return m_tag; }
    const Peloria::Exif::IValue* GetValue() const { return m_value.get(); }

private:
    uint16_t m_tag;
    std::unique_ptr<Peloria::Exif::IValue> m_value;
};

// A read-only stream buffer over a caller's memory range; it does not own the memory.
class MemStreamBuf : public std::streambuf {
public:
    MemStreamBuf(const char* start, const char* end);

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    char* m_start;
    char* m_end;
};

class ExifTagReader {
public:
    // File kinds.
    static constexpr uint32_t kKindNone = 0;
    static constexpr uint32_t kKindOrw = 1;
    static constexpr uint32_t kKindJpegApp0 = 2;
    static constexpr uint32_t kKindJpegApp1 = 3;
    static constexpr uint32_t kKindTiff = 4;

    // A new reader owned by the caller, or null.
    static ExifTagReader* CreateFromFile(const char* path);
    static ExifTagReader* CreateFromMemory(const uint8_t* data, uint64_t length);
    ~ExifTagReader();
    ExifTagReader(const ExifTagReader&) = delete;
    ExifTagReader& operator=(const ExifTagReader&) = delete;

    const ExifTagEntry* GetTag(uint16_t tag) const;
    uint32_t GetFileKind() const { return m_fileKind; }
    // The embedded JPEG of an ORW source; false (outputs untouched) for the other kinds.
    bool GetEmbeddedJpeg(uint32_t& offset, uint32_t& length) const;
    uint64_t GetThumbnailSize() const;
    const uint8_t* GetThumbnailData() const;
    // Replaces the table by copies of the other reader's entries.
    void Assign(const ExifTagReader& other);

private:
    ExifTagReader(std::istream& stream, uint64_t sourceSize, uint64_t base, bool bigEndian);
    static ExifTagReader* Create(std::istream& stream, uint64_t sourceSize);

    // count bytes at position, all or nothing (zero-filled when they do not lie in the source).
    bool ReadAt(uint64_t position, void* destination, uint64_t count);
    uint16_t Order16(const uint8_t* bytes) const;
    uint32_t Order32(const uint8_t* bytes) const;
    void ReadDirectory(uint64_t position);
    std::unique_ptr<Peloria::Exif::IValue> DecodeValue(uint16_t tag, uint16_t type, uint32_t count,
                                                       const uint8_t field[4]);
    std::unique_ptr<Peloria::Exif::IValue> ReadThumbnail(uint32_t offset);
    // The bytes at base + offset when count of them lie in the source and the budget allows them.
    bool ReadValueBytes(uint64_t offset, uint64_t count, std::vector<uint8_t>& out);

    uint64_t m_base = 0;
    bool m_bigEndian = false;
    std::map<uint16_t, std::unique_ptr<ExifTagEntry>> m_tags;
    uint32_t m_fileKind = 0;
    uint32_t m_embeddedOffset = UINT32_MAX;
    uint32_t m_embeddedLength = UINT32_MAX;

    // Only while the directories are read.
    std::istream* m_stream = nullptr;
    uint64_t m_sourceSize = 0;
    // Value bytes still allowed: a well-formed file's values never overlap, so their sum stays
    // within the source's size; a hostile table cannot make every entry allocate the whole file.
    uint64_t m_budget = 0;
};
