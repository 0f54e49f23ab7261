// Builds HEIF box structures byte by byte for tests: single boxes for the parser's edge cases and
// whole small files (ftyp, meta with pitm/iinf/iloc/iprp, mdat) whose item locations are filled in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace heiftest {

using Bytes = std::vector<uint8_t>;

inline void PutBE(Bytes& out, uint64_t value, unsigned bytes) {
    for (unsigned i = bytes; i > 0; --i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * (i - 1))));
    }
}
inline void Put8(Bytes& out, uint64_t value) {
    PutBE(out, value, 1);
}
inline void Put16(Bytes& out, uint64_t value) {
    PutBE(out, value, 2);
}
inline void Put32(Bytes& out, uint64_t value) {
    PutBE(out, value, 4);
}
inline void Put64(Bytes& out, uint64_t value) {
    PutBE(out, value, 8);
}
inline void PutText(Bytes& out, const std::string& text, bool terminated = true) {
    out.insert(out.end(), text.begin(), text.end());
    if (terminated) {
        out.push_back(0);
    }
}
inline void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}
inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        Append(out, part);
    }
    return out;
}

// A box with a 32-bit size header; sizeField overrides the size written into the header.
inline Bytes MakeBox(const std::string& type, const Bytes& payload, int64_t sizeField = -1) {
    Bytes out;
    Put32(out, sizeField >= 0 ? static_cast<uint64_t>(sizeField) : payload.size() + 8);
    PutText(out, type.substr(0, 4), false);
    Append(out, payload);
    return out;
}

inline Bytes MakeFullBox(const std::string& type, uint8_t version, uint32_t flags, const Bytes& payload) {
    Bytes body;
    Put8(body, version);
    PutBE(body, flags, 3);
    Append(body, payload);
    return MakeBox(type, body);
}

inline Bytes Ftyp(const std::string& major, const std::vector<std::string>& compatible) {
    Bytes payload;
    PutText(payload, major, false);
    Put32(payload, 0);
    for (const std::string& brand : compatible) {
        PutText(payload, brand, false);
    }
    return MakeBox("ftyp", payload);
}

inline Bytes Pitm(uint32_t itemID, uint8_t version = 0) {
    Bytes payload;
    PutBE(payload, itemID, version == 0 ? 2 : 4);
    return MakeFullBox("pitm", version, 0, payload);
}

// An item-information entry of version 2 (16-bit ID) or 3 (32-bit ID).
inline Bytes Infe(uint32_t itemID, const std::string& itemType, const std::string& name = "",
                  const std::string& contentType = "", uint8_t version = 2) {
    Bytes payload;
    PutBE(payload, itemID, version == 2 ? 2 : 4);
    Put16(payload, 0);
    PutText(payload, itemType, false);
    PutText(payload, name);
    if (itemType == "mime") {
        PutText(payload, contentType);
    }
    return MakeFullBox("infe", version, 0, payload);
}

inline Bytes Iinf(const std::vector<Bytes>& entries, uint8_t version = 0) {
    Bytes payload;
    PutBE(payload, entries.size(), version == 0 ? 2 : 4);
    for (const Bytes& entry : entries) {
        Append(payload, entry);
    }
    return MakeFullBox("iinf", version, 0, payload);
}

struct IlocExtent {
    uint64_t offset = 0;
    uint64_t length = 0;
};
struct IlocItem {
    uint32_t itemID = 0;
    uint64_t baseOffset = 0;
    std::vector<IlocExtent> extents;
    uint16_t constructionMethod = 0;
};
struct IlocLayout {
    uint8_t version = 0;
    unsigned offsetSize = 4;
    unsigned lengthSize = 4;
    unsigned baseOffsetSize = 0;
    unsigned indexSize = 0;
};

inline Bytes Iloc(const std::vector<IlocItem>& items, const IlocLayout& layout = {}) {
    Bytes payload;
    Put8(payload, (layout.offsetSize << 4) | layout.lengthSize);
    Put8(payload, (layout.baseOffsetSize << 4) | (layout.version >= 1 ? layout.indexSize : 0));
    PutBE(payload, items.size(), layout.version < 2 ? 2 : 4);
    for (const IlocItem& item : items) {
        PutBE(payload, item.itemID, layout.version < 2 ? 2 : 4);
        if (layout.version >= 1) {
            Put16(payload, item.constructionMethod);
        }
        Put16(payload, 0);
        PutBE(payload, item.baseOffset, layout.baseOffsetSize);
        Put16(payload, item.extents.size());
        for (const IlocExtent& extent : item.extents) {
            if (layout.version >= 1) {
                PutBE(payload, 0, layout.indexSize);
            }
            PutBE(payload, extent.offset, layout.offsetSize);
            PutBE(payload, extent.length, layout.lengthSize);
        }
    }
    return MakeFullBox("iloc", layout.version, 0, payload);
}

inline Bytes Ispe(uint32_t width, uint32_t height) {
    Bytes payload;
    Put32(payload, width);
    Put32(payload, height);
    return MakeFullBox("ispe", 0, 0, payload);
}

inline Bytes Pixi(const std::vector<uint8_t>& bits) {
    Bytes payload;
    Put8(payload, bits.size());
    Append(payload, bits);
    return MakeFullBox("pixi", 0, 0, payload);
}

inline Bytes Irot(uint8_t angle) {
    return MakeBox("irot", Bytes{angle});
}

inline Bytes ColrNclx(uint16_t primaries, uint16_t transfer, uint16_t matrix, bool fullRange) {
    Bytes payload;
    PutText(payload, "nclx", false);
    Put16(payload, primaries);
    Put16(payload, transfer);
    Put16(payload, matrix);
    Put8(payload, fullRange ? 0x80 : 0);
    return MakeBox("colr", payload);
}

struct IpmaEntry {
    uint32_t itemID = 0;
    std::vector<uint16_t> associations; // property index, with the essential bit where wanted
};

// flags bit 0 selects 15-bit property indexes.
inline Bytes Ipma(const std::vector<IpmaEntry>& entries, uint8_t version = 0, uint32_t flags = 0) {
    Bytes payload;
    Put32(payload, entries.size());
    for (const IpmaEntry& entry : entries) {
        PutBE(payload, entry.itemID, version == 0 ? 2 : 4);
        Put8(payload, entry.associations.size());
        for (uint16_t association : entry.associations) {
            PutBE(payload, association, (flags & 1) != 0 ? 2 : 1);
        }
    }
    return MakeFullBox("ipma", version, flags, payload);
}

inline Bytes Iprp(const std::vector<Bytes>& properties, const Bytes& ipma) {
    Bytes ipco;
    for (const Bytes& property : properties) {
        Append(ipco, property);
    }
    return MakeBox("iprp", Concat({MakeBox("ipco", ipco), ipma}));
}

inline Bytes Meta(const std::vector<Bytes>& children) {
    Bytes payload;
    for (const Bytes& child : children) {
        Append(payload, child);
    }
    return MakeFullBox("meta", 0, 0, payload);
}

// A whole file: ftyp, meta and an mdat holding the items' data, with the items located in it.
struct HeifRecipe {
    struct Item {
        uint32_t itemID = 0;
        std::string itemType;
        std::string contentType; // for "mime" items
        Bytes data;
        bool located = true; // false: the item has no iloc entry
        bool inIdat = false; // the data in the meta box's "idat" (construction method 1)
    };
    std::string majorBrand = "heic";
    std::vector<std::string> compatibleBrands = {"mif1", "heic"};
    uint32_t primaryItemID = 1;
    std::vector<Item> items;
    std::vector<Bytes> properties; // children of ipco, in order (property index = position + 1)
    std::vector<IpmaEntry> associations;
    bool withPitm = true;
    bool withIprp = true;
    Bytes iref; // a whole "iref" box, or none
};

inline Bytes BuildHeif(const HeifRecipe& recipe) {
    const Bytes ftyp = Ftyp(recipe.majorBrand, recipe.compatibleBrands);
    std::vector<Bytes> entries;
    for (const auto& item : recipe.items) {
        entries.push_back(Infe(item.itemID, item.itemType, "", item.contentType));
    }
    Bytes idat;
    bool anyInIdat = false;
    for (const auto& item : recipe.items) {
        anyInIdat = anyInIdat || item.inIdat;
    }
    auto makeMeta = [&](uint64_t mdatDataStart) {
        std::vector<IlocItem> locations;
        uint64_t offset = mdatDataStart;
        idat.clear();
        for (const auto& item : recipe.items) {
            if (item.inIdat) {
                if (item.located) {
                    locations.push_back({item.itemID, 0, {{idat.size(), item.data.size()}}, 1});
                }
                Append(idat, item.data);
                continue;
            }
            if (item.located) {
                locations.push_back({item.itemID, 0, {{offset, item.data.size()}}, 0});
            }
            offset += item.data.size();
        }
        std::vector<Bytes> children;
        if (recipe.withPitm) {
            children.push_back(Pitm(recipe.primaryItemID));
        }
        children.push_back(Iinf(entries));
        children.push_back(Iloc(locations, IlocLayout{static_cast<uint8_t>(anyInIdat ? 1 : 0)}));
        if (!recipe.iref.empty()) {
            children.push_back(recipe.iref);
        }
        if (recipe.withIprp) {
            children.push_back(Iprp(recipe.properties, Ipma(recipe.associations)));
        }
        if (anyInIdat) {
            children.push_back(MakeBox("idat", idat));
        }
        return Meta(children);
    };
    // The meta box's size does not depend on the offsets, so one trial build places the mdat.
    const uint64_t mdatDataStart = ftyp.size() + makeMeta(0).size() + 8;
    Bytes mdatPayload;
    for (const auto& item : recipe.items) {
        if (!item.inIdat) {
            Append(mdatPayload, item.data);
        }
    }
    return Concat({ftyp, makeMeta(mdatDataStart), MakeBox("mdat", mdatPayload)});
}

// References of one type from one item to others, in an "iref".
struct ItemReferences {
    std::string type;
    uint32_t from = 0;
    std::vector<uint32_t> to;
};

inline Bytes Iref(const std::vector<ItemReferences>& references) {
    Bytes payload;
    for (const ItemReferences& reference : references) {
        Bytes box;
        Put16(box, reference.from);
        Put16(box, reference.to.size());
        for (uint32_t id : reference.to) {
            Put16(box, id);
        }
        Append(payload, MakeBox(reference.type, box));
    }
    return MakeFullBox("iref", 0, 0, payload);
}

// An "iref" of "dimg" references: each derived item with the items it is made of.
inline Bytes DimgIref(const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& references) {
    std::vector<ItemReferences> all;
    for (const auto& [from, to] : references) {
        all.push_back({"dimg", from, to});
    }
    return Iref(all);
}

// The type of an auxiliary image, such as "urn:mpeg:hevc:2015:auxid:1" for an alpha plane.
inline Bytes AuxC(const std::string& type) {
    Bytes payload;
    PutText(payload, type);
    return MakeFullBox("auxC", 0, 0, payload);
}

// The data of a "grid" (rows x columns) or an "iovl" (one layer at 0, 0), with 16- or 32-bit sizes.
inline Bytes GridData(uint32_t width, uint32_t height, uint8_t rows = 1, uint8_t columns = 1,
                      bool wide = true) {
    Bytes data{0, static_cast<uint8_t>(wide ? 1 : 0), static_cast<uint8_t>(rows - 1),
               static_cast<uint8_t>(columns - 1)};
    PutBE(data, width, wide ? 4 : 2);
    PutBE(data, height, wide ? 4 : 2);
    return data;
}
inline Bytes OverlayData(uint32_t width, uint32_t height, bool wide = true) {
    Bytes data{0, static_cast<uint8_t>(wide ? 1 : 0)};
    PutBE(data, 0xFFFF, 8);
    PutBE(data, width, wide ? 4 : 2);
    PutBE(data, height, wide ? 4 : 2);
    PutBE(data, 0, wide ? 8 : 4);
    return data;
}

// An HEVC sequence parameter set NAL unit up to its picture size, emulation-prevention bytes
// inserted: profile_tier_level with `subLayers` sub-layers, each with its profile and level or not.
struct SpsRecipe {
    uint64_t width = 64;
    uint64_t height = 64;
    struct SubLayer {
        bool profile = false;
        bool level = false;
    };
    std::vector<SubLayer> subLayers;
    uint64_t chromaFormat = 1;
};

class BitWriter {
public:
    // The low `count` bits of value, any beyond its 64 zero.
    void Bits(uint64_t value, unsigned count) {
        for (unsigned i = count; i > 0; --i) {
            Bit(i > 64 ? 0 : (value >> (i - 1)) & 1);
        }
    }
    void Golomb(uint64_t value) {
        unsigned bits = 0;
        while ((value + 1) >> (bits + 1) != 0) {
            ++bits;
        }
        Bits(0, bits);
        Bits(value + 1, bits + 1);
    }
    size_t Count() const { return m_count; }
    // The bits so far, which end a byte.
    const Bytes& Written() const { return m_bytes; }
    // The stop bit, then zeros to the byte's end.
    Bytes Finish() {
        Bit(1);
        while (m_count % 8 != 0) {
            Bit(0);
        }
        return m_bytes;
    }

private:
    void Bit(uint64_t bit) {
        if (m_count % 8 == 0) {
            m_bytes.push_back(0);
        }
        m_bytes.back() = static_cast<uint8_t>(m_bytes.back() | (bit << (7 - m_count % 8)));
        ++m_count;
    }
    Bytes m_bytes;
    size_t m_count = 0;
};

inline Bytes EscapeNalUnit(const Bytes& raw) {
    Bytes out;
    unsigned zeros = 0;
    for (uint8_t byte : raw) {
        if (zeros >= 2 && byte <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

inline Bytes HevcSps(const SpsRecipe& recipe) {
    BitWriter bits;
    bits.Bits(33 << 9 | 1, 16); // NAL header: type 33, layer 0, temporal ID 1
    bits.Bits(0, 4);
    bits.Bits(recipe.subLayers.size(), 3);
    bits.Bits(1, 1);
    // General profile (Main, no compatibility or constraint flags: zero bytes to escape) and level.
    bits.Bits(1, 8);
    bits.Bits(0, 80);
    bits.Bits(90, 8);
    for (const auto& layer : recipe.subLayers) {
        bits.Bits(layer.profile ? 1 : 0, 1);
        bits.Bits(layer.level ? 1 : 0, 1);
    }
    if (!recipe.subLayers.empty()) {
        bits.Bits(0, 2 * (8 - recipe.subLayers.size()));
    }
    for (const auto& layer : recipe.subLayers) {
        if (layer.profile) {
            bits.Bits(0x5A5A5A5A5A5A5A5Aull, 64);
            bits.Bits(0xA5A5A5, 24);
        }
        if (layer.level) {
            bits.Bits(0xFF, 8);
        }
    }
    bits.Golomb(0);
    bits.Golomb(recipe.chromaFormat);
    if (recipe.chromaFormat == 3) {
        bits.Bits(0, 1);
    }
    bits.Golomb(recipe.width);
    bits.Golomb(recipe.height);
    bits.Bits(0, 1); // no conformance window
    return EscapeNalUnit(bits.Finish());
}

inline Bytes HevcSps(uint64_t width, uint64_t height) {
    SpsRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    return HevcSps(recipe);
}

// A coded slice NAL unit (an IDR picture's unless another type is given, temporal layer 1) whose
// first bit says whether it starts a picture.
inline Bytes HevcSlice(bool startsPicture = true, unsigned type = 19) {
    return Bytes{static_cast<uint8_t>(type << 1), 1, static_cast<uint8_t>(startsPicture ? 0x80 : 0x00), 0x10};
}

// NAL units each after a length of 4 bytes, as a coded item's data hold them; by default one
// picture of one slice.
inline Bytes NalUnits(const std::vector<Bytes>& units = {HevcSlice()}) {
    Bytes out;
    for (const Bytes& unit : units) {
        Put32(out, unit.size());
        Append(out, unit);
    }
    return out;
}

// An "hvcC" box holding the NAL units, each in an array of the type its header gives (or `kind`).
inline Bytes HvcC(const std::vector<Bytes>& units, int kind = -1) {
    Bytes payload{1, 1, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90, 0xF0, 0, 0xFC, 0xFD, 0xF8, 0xF8, 0, 0, 0x0F};
    Put8(payload, units.size());
    for (const Bytes& unit : units) {
        Put8(payload, kind >= 0 ? kind : (unit.empty() ? 0 : unit[0] >> 1));
        Put16(payload, 1);
        Put16(payload, unit.size());
        Append(payload, unit);
    }
    return MakeBox("hvcC", payload);
}

// Exif item data: the 4-byte TIFF-header offset, "Exif\0\0", then a small big-endian TIFF header.
inline Bytes ExifItemData() {
    Bytes data;
    Put32(data, 6);
    PutText(data, std::string("Exif\0\0", 6), false);
    PutText(data, std::string("MM\0*\0\0\0\x08\0\0", 10), false);
    return data;
}

} // namespace heiftest
