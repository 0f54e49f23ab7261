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
    };
    std::string majorBrand = "heic";
    std::vector<std::string> compatibleBrands = {"mif1", "heic"};
    uint32_t primaryItemID = 1;
    std::vector<Item> items;
    std::vector<Bytes> properties; // children of ipco, in order (property index = position + 1)
    std::vector<IpmaEntry> associations;
    bool withPitm = true;
    bool withIprp = true;
};

inline Bytes BuildHeif(const HeifRecipe& recipe) {
    const Bytes ftyp = Ftyp(recipe.majorBrand, recipe.compatibleBrands);
    std::vector<Bytes> entries;
    for (const auto& item : recipe.items) {
        entries.push_back(Infe(item.itemID, item.itemType, "", item.contentType));
    }
    auto makeMeta = [&](uint64_t mdatDataStart) {
        std::vector<IlocItem> locations;
        uint64_t offset = mdatDataStart;
        for (const auto& item : recipe.items) {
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
        children.push_back(Iloc(locations));
        if (recipe.withIprp) {
            children.push_back(Iprp(recipe.properties, Ipma(recipe.associations)));
        }
        return Meta(children);
    };
    // The meta box's size does not depend on the offsets, so one trial build places the mdat.
    const uint64_t mdatDataStart = ftyp.size() + makeMeta(0).size() + 8;
    Bytes mdatPayload;
    for (const auto& item : recipe.items) {
        Append(mdatPayload, item.data);
    }
    return Concat({ftyp, makeMeta(mdatDataStart), MakeBox("mdat", mdatPayload)});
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
