// Helpers shared by the LibExif tests: temporary folders, files, and a small TIFF builder that lays
// out hand-made (and deliberately broken) directories byte by byte.
#pragma once

#include "FILESTRM.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<unsigned char>;

// Owns a folder of its own: the constructor creates it and the destructor removes it with all its
// contents, so paths from file() are good only while the object lives.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // mkdtemp replaces the six trailing X characters in place, so the pattern has to be a
        // writable string that ends with them.
        std::string pattern = (std::filesystem::temp_directory_path() / "peloria-libexif-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        // With an error_code, remove_all reports a failed removal there instead of throwing, and
        // an exception leaving a destructor would end the test process.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// A file that cannot be opened reads as an empty vector, the same as an empty file.
inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A FileStream over bytes the holder owns.
struct StreamOver {
    // Declared before stream because members are destroyed in reverse order: the bytes then
    // outlast the stream that was opened on them.
    Bytes data;
    FileStream stream;
    explicit StreamOver(Bytes bytes) : data(std::move(bytes)) {
        unsigned length = static_cast<unsigned>(data.size());
        stream.open(data.data(), &length, false);
    }
    // A copied stream would still refer to the first holder's bytes, so copying is ruled out.
    StreamOver(const StreamOver&) = delete;
};

// A writable FileStream over a block of the given capacity.
struct WriteStream {
    Bytes block;
    FileStream stream;
    // The block gets its full size here and must not be resized later, since the stream was opened
    // on its memory.
    explicit WriteStream(unsigned capacity) : block(capacity) { stream.open(block.data(), &capacity, true); }
    Bytes written() { return Bytes(block.begin(), block.begin() + stream.size()); }
    WriteStream(const WriteStream&) = delete;
};

// Builds TIFF files entry by entry in either byte order. Values longer than 4 bytes follow their
// directory; an entry may instead point at another directory or at a data blob.
class TiffBuilder {
public:
    struct Entry {
        std::uint16_t tag = 0, type = 0;
        std::uint32_t count = 0;
        Bytes value;                 // file-order bytes
        // Takes precedence over blobRefs and value, both when sizes are counted and when bytes are
        // written.
        int ifdRef = -1;             // LONG x1 holding the offset of directory ifdRef
        std::vector<int> blobRefs;   // LONG values holding the offsets of these blobs
        // 64 bits wide so that -1 can mean unused while every 32-bit number, 0xFFFFFFFF included,
        // can still be written.
        std::int64_t rawOffset = -1; // value field holding this number verbatim
    };
    struct Ifd {
        std::vector<Entry> entries;
        // Index of the directory that follows in the chain; -1 writes a zero offset, which ends
        // it. A rawNext of zero or more overrides it.
        int next = -1;
        std::int64_t rawNext = -1;
    };

    explicit TiffBuilder(bool bigEndian) : big(bigEndian) {}

    bool big;
    std::vector<Ifd> ifds;
    std::vector<Bytes> blobs;

    int addIfd() {
        ifds.emplace_back();
        return int(ifds.size()) - 1;
    }
    int addBlob(Bytes b) {
        blobs.push_back(std::move(b));
        return int(blobs.size()) - 1;
    }

    // Encodes in the builder's byte order: {1, 2} becomes 00 01 00 02 when big-endian and 01 00 02
    // 00 when little-endian.
    Bytes u16(std::initializer_list<unsigned> values) const {
        Bytes b;
        for (unsigned v : values) {
            put16(b, v);
        }
        return b;
    }
    Bytes u32(std::initializer_list<unsigned> values) const {
        Bytes b;
        for (unsigned v : values) {
            put32(b, v);
        }
        return b;
    }

    // Count and type are stored as given and not checked against the value, so an entry can
    // contradict itself on purpose. The returned reference points into the directory's vector and
    // can dangle after the next add to the same directory.
    Entry& add(int ifd, std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes value) {
        Entry e;
        e.tag = tag;
        e.type = type;
        e.count = count;
        e.value = std::move(value);
        ifds[ifd].entries.push_back(std::move(e));
        return ifds[ifd].entries.back();
    }
    Entry& shorts(int ifd, std::uint16_t tag, std::initializer_list<unsigned> v) {
        return add(ifd, tag, 3, std::uint32_t(v.size()), u16(v));
    }
    Entry& longs(int ifd, std::uint16_t tag, std::initializer_list<unsigned> v) {
        return add(ifd, tag, 4, std::uint32_t(v.size()), u32(v));
    }
    // Takes numerators and denominators in turn: {72, 1} is one rational of 8 bytes, too long for
    // the 4-byte value field.
    Entry& rationals(int ifd, std::uint16_t tag, std::initializer_list<unsigned> numDen) {
        return add(ifd, tag, 5, std::uint32_t(numDen.size() / 2), u32(numDen));
    }
    // The count includes the terminating zero: "abc" counts 4 and fits the entry itself, while
    // "abcd" counts 5 and goes after the directory.
    Entry& ascii(int ifd, std::uint16_t tag, const std::string& text) {
        Bytes b(text.begin(), text.end());
        b.push_back(0);
        return add(ifd, tag, 2, std::uint32_t(b.size()), b);
    }
    Entry& undefined(int ifd, std::uint16_t tag, Bytes b) {
        // The count is taken before the bytes move: the order arguments are evaluated in is not fixed.
        const auto count = std::uint32_t(b.size());
        return add(ifd, tag, 7, count, std::move(b));
    }
    // The target is an index that build() resolves, so it may name a directory added later or one
    // that never exists.
    Entry& pointer(int ifd, std::uint16_t tag, int target) {
        Entry& e = add(ifd, tag, 4, 1, {});
        e.ifdRef = target;
        return e;
    }
    Entry& blobOffsets(int ifd, std::uint16_t tag, std::vector<int> refs) {
        Entry& e = add(ifd, tag, 4, std::uint32_t(refs.size()), {});
        e.blobRefs = std::move(refs);
        return e;
    }

    // Works in two passes: the first fixes where each directory and blob will start, the second
    // writes them, so references can point forwards as well as back. Both passes must agree on
    // every size.
    Bytes build() const {
        // Layout: header, every directory followed by its long values, then the blobs.
        std::vector<std::uint32_t> ifdAt(ifds.size()), blobAt(blobs.size());
        std::uint32_t at = 8;
        for (size_t i = 0; i < ifds.size(); ++i) {
            ifdAt[i] = at;
            // Entry count, 12 bytes per entry, next offset: a single-entry directory at 8 takes 2
            // + 12 + 4 = 18 bytes, which puts its long values at 26.
            at += 2 + 12 * std::uint32_t(ifds[i].entries.size()) + 4;
            for (const Entry& e : ifds[i].entries) {
                std::uint32_t n = valueBytes(e);
                if (n > 4) {
                    // Long values are padded to an even length, so 5 bytes occupy 6; the writing
                    // pass adds the matching zero.
                    at += n + (n & 1);
                }
            }
        }
        for (size_t i = 0; i < blobs.size(); ++i) {
            blobAt[i] = at;
            at += std::uint32_t(blobs[i].size());
        }
        Bytes out;
        out.push_back(big ? 'M' : 'I');
        out.push_back(big ? 'M' : 'I');
        put16(out, 42);
        put32(out, ifds.empty() ? 0 : 8);
        for (size_t i = 0; i < ifds.size(); ++i) {
            const Ifd& d = ifds[i];
            std::uint32_t valuesAt = ifdAt[i] + 2 + 12 * std::uint32_t(d.entries.size()) + 4;
            Bytes values;
            put16(out, unsigned(d.entries.size()));
            for (const Entry& e : d.entries) {
                put16(out, e.tag);
                put16(out, e.type);
                put32(out, e.count);
                Bytes v = resolved(e, ifdAt, blobAt);
                if (e.rawOffset >= 0) {
                    put32(out, std::uint32_t(e.rawOffset));
                } else if (v.size() > 4) {
                    put32(out, valuesAt + std::uint32_t(values.size()));
                    values.insert(values.end(), v.begin(), v.end());
                    if (v.size() & 1) {
                        values.push_back(0);
                    }
                } else {
                    // Short values sit at the start of the field with zeros behind them: a
                    // big-endian SHORT 5 is written 00 05 00 00.
                    v.resize(4, 0);
                    out.insert(out.end(), v.begin(), v.end());
                }
            }
            put32(out, d.rawNext >= 0 ? std::uint32_t(d.rawNext) : d.next >= 0 ? ifdAt[d.next] : 0);
            out.insert(out.end(), values.begin(), values.end());
        }
        for (const Bytes& b : blobs) {
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }

    // Counts back from the end of the file, where the blobs lie last and unpadded: with blobs of
    // 10 and 6 bytes in a 100-byte file, blob 1 is at 94 and blob 0 at 84. Adding entries or blobs
    // afterwards can make the answer stale.
    std::uint32_t blobOffset(int blob) const {
        Bytes whole = build();
        std::uint32_t end = std::uint32_t(whole.size());
        for (size_t i = blobs.size(); i-- > size_t(blob);) {
            end -= std::uint32_t(blobs[i].size());
        }
        return end;
    }

private:
    // Has to test the kinds of value in the same order as resolved() and give the size it will
    // return, or the offsets from the first pass would be wrong.
    static std::uint32_t valueBytes(const Entry& e) {
        if (e.ifdRef >= 0) {
            return 4;
        }
        if (!e.blobRefs.empty()) {
            return 4 * std::uint32_t(e.blobRefs.size());
        }
        return std::uint32_t(e.value.size());
    }
    Bytes resolved(const Entry& e, const std::vector<std::uint32_t>& ifdAt,
                   const std::vector<std::uint32_t>& blobAt) const {
        Bytes v;
        if (e.ifdRef >= 0) {
            // An index past the last directory becomes an offset near the top of the 32-bit range,
            // which gives tests a pointer that leads nowhere.
            put32(v, e.ifdRef < int(ifdAt.size()) ? ifdAt[e.ifdRef] : 0xFFFFFFF0u);
            return v;
        }
        if (!e.blobRefs.empty()) {
            for (int r : e.blobRefs) {
                put32(v, blobAt[r]);
            }
            return v;
        }
        return e.value;
    }
    void put16(Bytes& b, unsigned v) const {
        if (big) {
            b.push_back(std::uint8_t(v >> 8));
            b.push_back(std::uint8_t(v));
        } else {
            b.push_back(std::uint8_t(v));
            b.push_back(std::uint8_t(v >> 8));
        }
    }
    // Orders the halves and lets put16 order the bytes: 0x01020304 gives 01 02 03 04 or 04 03 02
    // 01.
    void put32(Bytes& b, std::uint32_t v) const {
        if (big) {
            put16(b, v >> 16);
            put16(b, v & 0xFFFF);
        } else {
            put16(b, v & 0xFFFF);
            put16(b, v >> 16);
        }
    }
};

} // namespace testsupport

namespace testsupport {

// Every damaged variant of a file worth feeding a reader: each truncation, and every 4-byte word
// (at every byte offset in [from, to)) set to extreme values.
template <typename Visit>
void forEachMutation(const Bytes& original, Visit visit, size_t from = 0, size_t to = ~size_t(0)) {
    // Cut anywhere in the region, and a little way into what follows it.
    const size_t lastCut = to == ~size_t(0) ? original.size() : std::min(original.size(), to + 16);
    // Cuts start at length zero whatever from is, and the undamaged file itself is not visited.
    for (size_t length = 0; length < lastCut; ++length) {
        visit(Bytes(original.begin(), original.begin() + std::ptrdiff_t(length)));
    }
    // The words are stored low byte first whatever the file's byte order, so a big-endian reader
    // sees 0x0000FFFF as 0xFFFF0000.
    static const std::uint32_t extremes[] = {0,           0xFFFFFFFFu, 0x80000000u,
                                             0x7FFFFFFFu, 0x00010000u, 0x0000FFFFu};
    // Only the first byte of the word has to lie below to; the other three may reach past it. A
    // file shorter than 4 bytes gets truncations alone.
    for (size_t at = from; at + 4 <= original.size() && at < to; ++at) {
        for (std::uint32_t v : extremes) {
            // Each variant starts from a new copy, so damage never adds up. A 100-byte file with
            // the default range gives 100 cuts and 97 * 6 = 582 altered words.
            Bytes m = original;
            for (int k = 0; k < 4; ++k) {
                m[at + k] = std::uint8_t(v >> (8 * k));
            }
            visit(m);
        }
    }
}

} // namespace testsupport
