/*
 * Builds a TIFF or maker-note block in memory from a tree of Ifd objects. The Ifd methods just
 * collect entries, with values held as host-order bytes; no offset is known until TiffWriter walks
 * the tree. That walk writes a directory with zero placeholders, appends the data it points to,
 * and patches the real offsets in afterwards. While writing, it records the positions of counts,
 * types, offsets and links as Field items in a list shared with the caller. A maker note goes
 * through a writer of its own and is then copied in, with its field positions shifted.
 */
#include "TiffBuilder.h"

#include <algorithm>
#include <cstring>

namespace rawgen {

namespace {

// Bytes per element of a TIFF type. A type beyond the table gives 0, which ToFileOrder takes as
// nothing to swap.
uint32_t TypeSize(uint16_t type) {
    static const uint8_t sizes[13] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? sizes[type] : 0;
}

// Converts host-order elements to the file's order in place.
void ToFileOrder(Bytes& v, uint16_t type, bool bigEndian) {
    if (!bigEndian) {
        return;
    }
    // A rational is 8 bytes but holds two 4-byte numbers, which are reversed separately.
    // Big-endian 1/200 turns 01 00 00 00 C8 00 00 00 into 00 00 00 01 00 00 00 C8; reversing all 8
    // bytes at once would also swap numerator and denominator.
    const uint32_t unit = type == kRational || type == kSRational ? 4 : TypeSize(type);
    if (unit < 2) {
        return;
    }
    // Trailing bytes that do not fill a whole unit stay as they are.
    for (size_t i = 0; i + unit <= v.size(); i += unit) {
        std::reverse(v.begin() + long(i), v.begin() + long(i + unit));
    }
}

std::string Hex(uint16_t tag) {
    // Six characters and the NUL need 7 bytes, so 8 are enough for any 16-bit tag.
    char s[8];
    std::snprintf(s, sizeof s, "0x%04X", tag);
    return s;
}

} // namespace

// Copies the numbers as raw host-order bytes; swapping waits until Write knows the file's byte
// order. The count is the number of elements of T, which the rational methods have to correct.
template <typename T> Ifd& Ifd::Numbers(uint16_t tag, uint16_t type, const std::vector<T>& values) {
    Bytes b(values.size() * sizeof(T));
    std::memcpy(b.data(), values.data(), b.size());
    return Add({tag, type, uint32_t(values.size()), Kind::Value, std::move(b), 0, nullptr});
}

Ifd& Ifd::Add(Entry e) {
    // Removing first keeps tags unique, so setting a tag twice replaces the earlier entry. The new
    // entry is then always the last one, which Rational and SRational rely on.
    Remove(e.tag);
    entries_.push_back(std::move(e));
    return *this;
}

Ifd& Ifd::Byte(uint16_t tag, std::vector<uint8_t> values) {
    return Numbers(tag, kByte, values);
}

Ifd& Ifd::Ascii(uint16_t tag, std::string_view text) {
    return AsciiN(tag, text, uint32_t(text.size() + 1));
}

Ifd& Ifd::AsciiN(uint16_t tag, std::string_view text, uint32_t count) {
    // The zero fill supplies the padding: "abc" with count 5 becomes abc and two NULs, while count
    // 2 stores "ab" with no NUL at all.
    Bytes b(count, 0);
    std::memcpy(b.data(), text.data(), std::min<size_t>(text.size(), count));
    return Add({tag, kAscii, count, Kind::Value, std::move(b), 0, nullptr});
}

Ifd& Ifd::Short(uint16_t tag, std::vector<uint16_t> values) {
    return Numbers(tag, kShort, values);
}

Ifd& Ifd::SShort(uint16_t tag, std::vector<int16_t> values) {
    return Numbers(tag, kSShort, values);
}

Ifd& Ifd::Long(uint16_t tag, std::vector<uint32_t> values) {
    return Numbers(tag, kLong, values);
}

Ifd& Ifd::SLong(uint16_t tag, std::vector<int32_t> values) {
    return Numbers(tag, kSLong, values);
}

Ifd& Ifd::Rational(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> values) {
    std::vector<uint32_t> flat;
    for (auto [n, d] : values) {
        flat.push_back(n);
        flat.push_back(d);
    }
    Numbers(tag, kRational, flat);
    // Numbers counted the flattened list, two per fraction. One pair gives a count of 2 there and
    // is set back to 1 here, while the value keeps its 8 bytes.
    entries_.back().count = uint32_t(values.size());
    return *this;
}

Ifd& Ifd::SRational(uint16_t tag, std::vector<std::pair<int32_t, int32_t>> values) {
    std::vector<int32_t> flat;
    for (auto [n, d] : values) {
        flat.push_back(n);
        flat.push_back(d);
    }
    Numbers(tag, kSRational, flat);
    // Same correction as in Rational: the count is in pairs, not in single numbers.
    entries_.back().count = uint32_t(values.size());
    return *this;
}

Ifd& Ifd::Undefined(uint16_t tag, Bytes bytes) {
    const auto n = uint32_t(bytes.size());
    return Add({tag, kUndefined, n, Kind::Value, std::move(bytes), 0, nullptr});
}

Ifd& Ifd::RawEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField) {
    return Add({tag, type, count, Kind::Raw, {}, valueField, nullptr});
}

Ifd& Ifd::Sub(uint16_t tag, Ifd sub) {
    // The value field stays 0 until Write has placed the child. The child is held by shared_ptr,
    // so copies of the outer Ifd share it.
    return Add({tag, kLong, 1, Kind::Sub, {}, 0, std::make_shared<Ifd>(std::move(sub))});
}

Ifd& Ifd::MakerNote(Ifd maker) {
    // The count of 0 is a placeholder: the length is known once the note has been built, and Write
    // patches it in.
    return Add({0x927C, kUndefined, 0, Kind::Maker, {}, 0, std::make_shared<Ifd>(std::move(maker))});
}

Ifd& Ifd::MakerNoteBytes(Bytes bytes) {
    return Undefined(0x927C, std::move(bytes));
}

Ifd& Ifd::Next(Ifd next) {
    next_ = std::make_shared<Ifd>(std::move(next));
    return *this;
}

Ifd& Ifd::JpegThumbnail(Bytes jpeg) {
    thumbnail_ = std::move(jpeg);
    // Offset and length are both filled in by Write. Removing these tags later drops the entries
    // but not the thumbnail bytes, which Write still appends.
    Add({0x0201, kLong, 1, Kind::ThumbOffset, {}, 0, nullptr});
    return Add({0x0202, kLong, 1, Kind::ThumbLength, {}, 0, nullptr});
}

Ifd& Ifd::Remove(uint16_t tag) {
    std::erase_if(entries_, [tag](const Entry& e) { return e.tag == tag; });
    return *this;
}

bool Ifd::Has(uint16_t tag) const {
    return std::any_of(entries_.begin(), entries_.end(), [tag](const Entry& e) { return e.tag == tag; });
}

// Lays out an IFD and everything it names, offsets counted from base.
class TiffWriter {
public:
    TiffWriter(ByteWriter& w, std::vector<Field>& fields) : w_(w), fields_(fields) {}

    // Returns where the directory starts, after alignment, so that the caller can patch its own
    // pointer to it. Positions are absolute in the writer, and base is subtracted to get the
    // stored offsets.
    size_t Write(const Ifd& ifd, size_t base, const std::string& name) {
        std::vector<const Ifd::Entry*> entries;
        for (const Ifd::Entry& e : ifd.entries_) {
            entries.push_back(&e);
        }
        // TIFF wants entries in ascending tag order, whatever order they were added in. Sorting
        // pointers leaves the const Ifd untouched.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Ifd::Entry* a, const Ifd::Entry* b) { return a->tag < b->tag; });
        w_.Align(2);
        const size_t start = w_.Size();
        Note(start, 2, name + " entry count");
        w_.U16(uint16_t(entries.size()));
        // Positions of the value and count fields, indexed like the sorted entries, for the
        // patches made once the data is placed.
        std::vector<size_t> valueAt(entries.size());
        std::vector<size_t> countAt(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const Ifd::Entry& e = *entries[i];
            w_.U16(e.tag);
            Note(w_.Size(), 2, name + " " + Hex(e.tag) + " type");
            w_.U16(e.type);
            countAt[i] = w_.Size();
            Note(countAt[i], 4, name + " " + Hex(e.tag) + " count");
            w_.U32(e.count);
            valueAt[i] = w_.Size();
            if (e.kind == Ifd::Kind::Raw) {
                w_.U32(e.raw);
            } else if (e.kind == Ifd::Kind::Value && e.value.size() <= 4) {
                Bytes v = e.value;
                ToFileOrder(v, e.type, w_.BigEndian());
                v.resize(4, 0);
                w_.Append(v);
            } else {
                Note(valueAt[i], 4, name + " " + Hex(e.tag) + " offset");
                w_.U32(0);
            }
        }
        const size_t link = w_.Size();
        Note(link, 4, name + " next link");
        // Zero ends the chain of IFDs; it stays unless a next IFD is written below.
        w_.U32(0);
        for (size_t i = 0; i < entries.size(); ++i) {
            const Ifd::Entry& e = *entries[i];
            if (e.kind != Ifd::Kind::Value || e.value.size() <= 4) {
                continue;
            }
            // Align before reading the size, or the patched offset could point at the padding
            // byte.
            w_.Align(2);
            w_.Patch32(valueAt[i], uint32_t(w_.Size() - base));
            Bytes v = e.value;
            ToFileOrder(v, e.type, w_.BigEndian());
            w_.Append(v);
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            const Ifd::Entry& e = *entries[i];
            if (e.kind == Ifd::Kind::Sub) {
                const std::string sub = e.tag == 0x8769   ? "Exif IFD"
                                        : e.tag == 0x8825 ? "GPS IFD"
                                        : e.tag == 0xA005 ? "Interoperability IFD"
                                                          : name + " sub " + Hex(e.tag);
                // The recursive call aligns before it starts, so its return value is used rather
                // than the size beforehand.
                w_.Patch32(valueAt[i], uint32_t(Write(*e.sub, base, sub) - base));
            } else if (e.kind == Ifd::Kind::Maker) {
                w_.Align(2);
                const size_t at = w_.Size();
                Built maker = BuildMakerNote(*e.sub);
                // Field positions counted from the signature become positions in this writer: the
                // maker's entry count, at 12, moves to 212 if the note lands at 200. The offsets
                // inside the note need no change, as they count from its own start.
                ShiftFields(maker.fields, at);
                fields_.insert(fields_.end(), maker.fields.begin(), maker.fields.end());
                w_.Append(maker.bytes);
                w_.Patch32(countAt[i], uint32_t(maker.bytes.size()));
                w_.Patch32(valueAt[i], uint32_t(at - base));
            }
        }
        if (!ifd.thumbnail_.empty()) {
            w_.Align(2);
            const size_t at = w_.Size();
            w_.Append(ifd.thumbnail_);
            for (size_t i = 0; i < entries.size(); ++i) {
                if (entries[i]->kind == Ifd::Kind::ThumbOffset) {
                    w_.Patch32(valueAt[i], uint32_t(at - base));
                } else if (entries[i]->kind == Ifd::Kind::ThumbLength) {
                    w_.Patch32(valueAt[i], uint32_t(ifd.thumbnail_.size()));
                }
            }
        }
        if (ifd.next_) {
            w_.Patch32(link, uint32_t(Write(*ifd.next_, base, "1st IFD") - base));
        }
        return start;
    }

private:
    void Note(size_t pos, int size, std::string what) {
        // Stores the byte order with the position, because a little-endian maker note can sit
        // inside a big-endian block.
        fields_.push_back({pos, size, w_.BigEndian(), std::move(what)});
    }

    ByteWriter& w_;
    std::vector<Field>& fields_;
};

Built BuildTiff(const Ifd& ifd0, bool bigEndian) {
    ByteWriter w(bigEndian);
    Built out;
    // The explicit length of 4 is needed because the literals contain a NUL, where a plain C
    // string would end.
    w.Text(bigEndian ? std::string_view("MM\0*", 4) : std::string_view("II*\0", 4));
    out.fields.push_back({4, 4, bigEndian, "0th IFD offset"});
    // The header is 4 + 4 = 8 bytes, already even, so the IFD starts exactly at 8.
    w.U32(8);
    TiffWriter(w, out.fields).Write(ifd0, 0, "0th IFD");
    out.bytes = w.Take();
    return out;
}

Built BuildMakerNote(const Ifd& maker) {
    ByteWriter w(false);
    Built out;
    // The signature's 8 bytes and this 4-byte number make 12, which is where the IFD begins.
    w.Text("ORVANTIS").U32(12);
    TiffWriter(w, out.fields).Write(maker, 0, "maker IFD");
    out.bytes = w.Take();
    return out;
}

Bytes AliasedStripTiff(uint32_t width, uint32_t height) {
    const uint32_t rowBytes = width * 2;
    auto build = [&](uint32_t rowOffset) {
        Ifd ifd;
        ifd.Long(256, {width})
            .Long(257, {height})
            .Short(258, {16})
            .Short(259, {1})
            .Short(262, {1})
            .Long(273, std::vector<uint32_t>(height, rowOffset))
            .Short(277, {1})
            .Long(278, {1})
            .Long(279, std::vector<uint32_t>(height, rowBytes));
        return BuildTiff(ifd, false).bytes;
    };
    // The first build, with offset 0, only measures the directory; the second stores that size as
    // the row's offset. Both have the same length because a LONG takes 4 bytes whatever its value.
    // For 4 x 3 pixels the directory ends at 8 + 2 + 9 * 12 + 4 = 122, two 12-byte strip arrays
    // bring it to 146, and the 8-byte row makes 154.
    Bytes file = build(static_cast<uint32_t>(build(0).size()));
    file.resize(file.size() + rowBytes, 0x5A);
    return file;
}

// Changes the list in place; an empty prefix leaves the names alone.
void ShiftFields(std::vector<Field>& fields, size_t offset, const std::string& prefix) {
    for (Field& f : fields) {
        f.pos += offset;
        if (!prefix.empty()) {
            f.what = prefix + f.what;
        }
    }
}

} // namespace rawgen
