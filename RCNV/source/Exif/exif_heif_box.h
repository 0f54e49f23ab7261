// Box classes of the HEIF container (ISO base media file format) over a buffer held whole in memory.
// A box object points into the caller's buffer, which must stay alive and unchanged while it is used;
// only the parsed numbers and names are copied out. Every read is bounded by the box it belongs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Box {
public:
    // Result codes of the parser.
    static constexpr int RESULT_OK = 0;
    static constexpr int RESULT_NOT_FOUND = 8;
    static constexpr int RESULT_NO_OBJECT = 254; // a structure was found but its object is missing
    static constexpr int RESULT_ERROR = 255;

    static constexpr uint32_t HEADER_SIZE = 8;

    // start: the box header; end: one past the last byte the box may occupy (the buffer's or its
    // container's end).
    Box(uint8_t* start, const uint8_t* end);
    virtual ~Box() = default;
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    // The first valid box of the given type in the run of siblings beginning at start, or null. The
    // walk stops at the first invalid box.
    static uint8_t* FindBox(uint8_t* start, const uint8_t* end, const char* type);

    // Finds the first valid box of T's type in the run beginning at start and creates its object:
    // 0, 8 when there is none, 255 when its fields do not fit in it.
    template <class T> static int CreateBox(uint8_t* start, uint8_t* end, std::unique_ptr<T>& box) {
        uint8_t* found = start != nullptr ? FindBox(start, end, T::BOX_TYPE) : nullptr;
        if (found == nullptr) {
            return RESULT_NOT_FOUND;
        }
        auto object = std::make_unique<T>(found, end);
        if (!object->IsValid()) {
            return RESULT_ERROR;
        }
        box = std::move(object);
        return RESULT_OK;
    }

    // Big-endian 32-bit value at p.
    static uint32_t ReadUInt32(const uint8_t* p) {
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
    }

    // The start of the following box, or null when this box reaches the end.
    uint8_t* GetNextBox() const;
    bool CheckBoxType(const char* type) const;
    // Appends the text at position up to its terminator or the box's end; returns the position after
    // the terminator (the box's end when there is none).
    const uint8_t* GetStringBoxData(const uint8_t* position, std::string& text) const;

    // False when the header is unusable or the box's own fields run past its end.
    bool IsValid() const { return !m_bError; }
    const char* GetBoxType() const { return m_type; }
    uint32_t GetBoxSize() const { return m_size; }
    uint32_t GetDataSize() const { return m_dataSize; }
    uint8_t* GetBoxStart() const { return m_pStart; }
    uint8_t* GetData() const { return m_pData; }
    uint8_t* GetContents() const { return m_pContents; }
    // One past the box's last byte.
    uint8_t* GetBoxEnd() const { return m_pBoxEnd; }

protected:
    // Marks the box unusable: its own fields do not fit in it.
    void SetError() { m_bError = true; }

    char m_type[5] = {};
    uint32_t m_size = 0;
    uint32_t m_dataSize = 0;
    uint8_t* m_pStart = nullptr;
    uint8_t* m_pData = nullptr;
    uint8_t* m_pContents = nullptr;
    uint8_t* m_pBoxEnd = nullptr;
    const uint8_t* m_pLimit = nullptr;
    bool m_bError = false;
};

// A box whose data begins with a version byte and 24 bits of flags.
class FullBox : public Box {
public:
    static constexpr uint32_t EXTEND_DATA_SIZE = 4;
    FullBox(uint8_t* start, const uint8_t* end);

    uint8_t GetVersion() const { return m_version; }
    uint16_t GetFlags() const { return m_flags; }

protected:
    uint8_t m_version = 0;
    uint16_t m_flags = 0;
};

class BoxFtyp : public Box {
public:
    static constexpr const char* BOX_TYPE = "ftyp";
    static constexpr const char* HEIX = "heix";
    static constexpr const char* HEIC = "heic";
    BoxFtyp(uint8_t* start, const uint8_t* end);

    bool IsHeifFormat() const;
    const std::string& GetMajorBrand() const { return m_majorBrand; }
    uint32_t GetMinorVersion() const { return m_minorVersion; }
    const std::vector<std::string>& GetCompatibleBrands() const { return m_compatibleBrands; }

private:
    std::string m_majorBrand;
    uint32_t m_minorVersion = 0;
    std::vector<std::string> m_compatibleBrands;
};

class BoxPitm : public FullBox {
public:
    static constexpr const char* BOX_TYPE = "pitm";
    BoxPitm(uint8_t* start, const uint8_t* end);
    uint32_t GetItemID() const { return m_itemID; }

private:
    uint32_t m_itemID = 0;
};

class BoxInfe : public FullBox {
public:
    static constexpr const char* BOX_TYPE = "infe";
    static constexpr const char* ITEM_TYPE_EXIF = "Exif";
    static constexpr const char* ITEM_TYPE_MIME = "mime";
    static constexpr const char* ITEM_TYPE_JPEG = "jpeg";
    static constexpr const char* ITEM_TYPE_URI = "uri ";
    BoxInfe(uint8_t* start, const uint8_t* end);

    uint32_t GetItemID() const { return m_itemID; }
    uint16_t GetProtectionIndex() const { return m_protectionIndex; }
    // Empty for entries of versions 0 and 1.
    const std::string& GetItemType() const { return m_itemType; }
    const std::string& GetItemName() const { return m_itemName; }
    const std::string& GetContentType() const { return m_contentType; }
    const std::string& GetContentEncoding() const { return m_contentEncoding; }
    const std::string& GetUriType() const { return m_uriType; }

private:
    uint32_t m_itemID = 0;
    uint16_t m_protectionIndex = 0;
    std::string m_itemType;
    std::string m_itemName;
    std::string m_contentType;
    std::string m_contentEncoding;
    std::string m_uriType;
};

class BoxIinf : public FullBox {
public:
    static constexpr const char* BOX_TYPE = "iinf";
    BoxIinf(uint8_t* start, const uint8_t* end);

    uint32_t GetEntryCount() const { return m_entryCount; }
    // Creates every "infe" child in file order: 0, 8 when there is none, 255 for a malformed entry.
    int FindInfe();
    // The n-th entry (1-based) whose item type is type, or null.
    BoxInfe* GetBoxInfe(const char* type, size_t n) const;
    const std::vector<std::unique_ptr<BoxInfe>>& GetInfeList() const { return m_infe; }

private:
    uint32_t m_entryCount = 0;
    std::vector<std::unique_ptr<BoxInfe>> m_infe;
};

class BoxIloc : public FullBox {
public:
    static constexpr const char* BOX_TYPE = "iloc";

    struct Extent {
        uint64_t index = 0;
        uint64_t offset = 0;
        uint64_t length = 0;
    };
    struct Item {
        uint32_t itemID = 0;
        uint16_t constructionMethod = 0;
        uint16_t dataReferenceIndex = 0;
        uint64_t baseOffset = 0;
        std::vector<Extent> extents;
    };

    // The whole item list is read here; a list that does not fit in the box makes the box invalid.
    BoxIloc(uint8_t* start, const uint8_t* end);

    // 0 with the item's file location (base offset + first extent offset, first extent length); 8
    // when no item has that ID or the item has no file location (no extent, or data kept elsewhere
    // than at a file offset); 255 when the offset does not fit in 64 bits.
    int GetOffsetLength(uint32_t itemID, uint64_t& offset, uint64_t& length) const;
    const std::vector<Item>& GetItems() const { return m_items; }

private:
    std::vector<Item> m_items;
};

// Property boxes keep their 1-based position among all children of "ipco".
class BoxIspe : public FullBox {
public:
    static constexpr const char* BOX_TYPE = "ispe";
    BoxIspe(uint8_t* start, const uint8_t* end, uint32_t propertyIndex);
    uint32_t GetPropertyIndex() const { return m_propertyIndex; }
    uint32_t GetImageWidth() const { return m_width; }
    uint32_t GetImageHeight() const { return m_height; }

private:
    uint32_t m_propertyIndex;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

class BoxColr : public Box {
public:
    static constexpr const char* BOX_TYPE = "colr";
    static constexpr const char* COLOUR_TYPE_NCLX = "nclx";
    BoxColr(uint8_t* start, const uint8_t* end, uint32_t propertyIndex);
    uint32_t GetPropertyIndex() const { return m_propertyIndex; }
    const std::string& GetColourType() const { return m_colourType; }
    uint16_t GetColourPrimaries() const { return m_colourPrimaries; }
    uint16_t GetTransferCharacteristics() const { return m_transferCharacteristics; }
    uint16_t GetMatrixCoefficients() const { return m_matrixCoefficients; }
    bool GetFullRangeFlag() const { return m_fullRange; }

private:
    uint32_t m_propertyIndex;
    std::string m_colourType;
    uint16_t m_colourPrimaries = 0;
    uint16_t m_transferCharacteristics = 0;
    uint16_t m_matrixCoefficients = 0;
    bool m_fullRange = false;
};

class BoxPixi : public FullBox {
public:
    static constexpr const char* BOX_TYPE = "pixi";
    BoxPixi(uint8_t* start, const uint8_t* end, uint32_t propertyIndex);
    uint32_t GetPropertyIndex() const { return m_propertyIndex; }
    uint8_t GetChannelCount() const { return static_cast<uint8_t>(m_bitsPerChannel.size()); }
    const std::vector<uint8_t>& GetBitsPerChannel() const { return m_bitsPerChannel; }

private:
    uint32_t m_propertyIndex;
    std::vector<uint8_t> m_bitsPerChannel;
};

class BoxIrot : public Box {
public:
    static constexpr const char* BOX_TYPE = "irot";
    BoxIrot(uint8_t* start, const uint8_t* end, uint32_t propertyIndex);
    uint32_t GetPropertyIndex() const { return m_propertyIndex; }
    // Quarter turns anticlockwise.
    uint8_t GetAngle() const { return m_angle; }
    // Writes angle & 3 into the box's data byte, keeping its reserved bits.
    void SetAngle(uint8_t angle);

private:
    uint32_t m_propertyIndex;
    uint8_t m_angle = 0;
};

class BoxIpco : public Box {
public:
    static constexpr const char* BOX_TYPE = "ipco";
    BoxIpco(uint8_t* start, const uint8_t* end);

    // Keeps the ispe, colr, pixi and irot children with their property indexes: 0, or 255 when one
    // of them is malformed.
    int FindPropertyItems();
    // For the property indexes in the list, the box whose index matches (the one matched by the
    // list's last matching index), or null.
    BoxIspe* GetBoxIspe(const std::vector<uint16_t>& indexes) const;
    BoxColr* GetBoxColr(const std::vector<uint16_t>& indexes) const;
    BoxPixi* GetBoxPixi(const std::vector<uint16_t>& indexes) const;
    BoxIrot* GetBoxIrot(const std::vector<uint16_t>& indexes) const;
    std::vector<BoxIrot*> GetBoxIrotList() const;

private:
    std::vector<std::unique_ptr<BoxIspe>> m_ispe;
    std::vector<std::unique_ptr<BoxColr>> m_colr;
    std::vector<std::unique_ptr<BoxPixi>> m_pixi;
    std::vector<std::unique_ptr<BoxIrot>> m_irot;
};

class BoxIpma : public FullBox {
public:
    static constexpr const char* BOX_TYPE = "ipma";

    struct Association {
        bool essential = false;
        uint16_t propertyIndex = 0;
    };
    struct Entry {
        uint32_t itemID = 0;
        std::vector<Association> associations;
    };

    // The whole entry list is read here; a list that does not fit in the box makes the box invalid.
    BoxIpma(uint8_t* start, const uint8_t* end);

    // 0 with the property indexes of every entry of that item (in order) when there is at least one;
    // 8 otherwise; 255 without a list.
    int GetPropertyIndexList(uint32_t itemID, std::vector<uint16_t>* indexes) const;
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

class BoxIprp : public Box {
public:
    static constexpr const char* BOX_TYPE = "iprp";
    BoxIprp(uint8_t* start, const uint8_t* end);

    int FindIpco();
    int FindIpma();
    BoxIpco* GetIpco() const { return m_ipco.get(); }
    BoxIpma* GetIpma() const { return m_ipma.get(); }

private:
    std::unique_ptr<BoxIpco> m_ipco;
    std::unique_ptr<BoxIpma> m_ipma;
};

class BoxMeta : public FullBox {
public:
    static constexpr const char* BOX_TYPE = "meta";
    BoxMeta(uint8_t* start, const uint8_t* end);

    // Each finds its child among the meta box's contents and keeps its object: 0, 8 when absent,
    // 255 when the child is malformed.
    int FindPitm();
    int FindIinf();
    int FindIloc();
    int FindIprp();
    BoxPitm* GetPitm() const { return m_pitm.get(); }
    BoxIinf* GetIinf() const { return m_iinf.get(); }
    BoxIloc* GetIloc() const { return m_iloc.get(); }
    BoxIprp* GetIprp() const { return m_iprp.get(); }

private:
    std::unique_ptr<BoxIinf> m_iinf;
    std::unique_ptr<BoxIloc> m_iloc;
    std::unique_ptr<BoxIprp> m_iprp;
    std::unique_ptr<BoxPitm> m_pitm;
};
