/*
 * Decodes the nested boxes of a HEIF file, each starting with a big-endian size and a
 * four-character type. Box checks the header against the enclosing range, FullBox adds version and
 * flags, and the derived constructors read their fields through BoxReader, marking the box as
 * failed when the data runs out. Containers do not parse their children on construction: the Find
 * methods do that and fill the members that the lookups then search. The boxes hold pointers into
 * the caller's buffer, so it must outlive them. The only write to it is made by BoxIrot::SetAngle.
 */
#include "exif_heif_box.h"

#include <algorithm>
#include <cstring>

namespace {

// Big-endian reads over [position, end); a read that does not fit fails and leaves the reader failed.
class BoxReader {
public:
    // A null or reversed range starts out failed, so later reads return zeros without touching the
    // pointers.
    BoxReader(const uint8_t* position, const uint8_t* end) : m_position(position), m_end(end) {
        if (m_position == nullptr || m_end == nullptr || m_end < m_position) {
            m_ok = false;
        }
    }

    bool Ok() const { return m_ok; }
    const uint8_t* Position() const { return m_position; }
    size_t Remaining() const { return m_ok ? static_cast<size_t>(m_end - m_position) : 0; }

    // Takes up to 8 bytes, most significant first: 0x01 0x02 gives 0x0102. Because a failure
    // sticks, a constructor can read a whole row of fields and test Ok() once at the end. Zeros
    // returned by a failed read look like data, so that test must not be left out.
    uint64_t Read(size_t bytes) {
        if (!m_ok || Remaining() < bytes) {
            m_ok = false;
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) {
            value = (value << 8) | m_position[i];
        }
        m_position += bytes;
        return value;
    }
    uint8_t U8() { return static_cast<uint8_t>(Read(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Read(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Read(4)); }

    // The four characters have no terminator in the file, so the length is given explicitly.
    std::string Chars4() {
        if (!m_ok || Remaining() < 4) {
            m_ok = false;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(m_position), 4);
        m_position += 4;
        return text;
    }

    // A field whose width the box declares: 0 (absent), 4 or 8 bytes; any other width fails.
    uint64_t Field(unsigned width) {
        // An absent field counts as 0 and consumes nothing, so an iloc box without base offsets
        // simply adds 0.
        if (width == 0) {
            return 0;
        }
        if (width != 4 && width != 8) {
            m_ok = false;
            return 0;
        }
        return Read(width);
    }

private:
    const uint8_t* m_position;
    const uint8_t* m_end;
    bool m_ok = true;
};

// Property lists are kept in ascending property index, so a lookup is a binary search.
template <class T>
T* FindProperty(const std::vector<std::unique_ptr<T>>& boxes, const std::vector<uint16_t>& indexes) {
    // The search goes on after a match, so the last matching index in the list wins: with boxes at
    // 2 and 5 and indexes {2, 5}, the box at 5 is returned. Index 0 matches nothing, because
    // numbering starts at 1. Null means that the item has no property of this type.
    T* match = nullptr;
    for (uint16_t index : indexes) {
        auto it = std::lower_bound(
            boxes.begin(), boxes.end(), index,
            [](const std::unique_ptr<T>& box, uint32_t wanted) { return box->GetPropertyIndex() < wanted; });
        if (it != boxes.end() && (*it)->GetPropertyIndex() == index) {
            match = it->get();
        }
    }
    return match;
}

} // namespace

// ---------------------------------------------------------------------------------------------- Box

Box::Box(uint8_t* start, const uint8_t* end) : m_pStart(start), m_pLimit(end) {
    // The header has to fit before its size and type are read below.
    if (start == nullptr || end == nullptr || end < start || static_cast<size_t>(end - start) < HEADER_SIZE) {
        m_bError = true;
        return;
    }
    m_size = ReadUInt32(start);
    std::memcpy(m_type, start + 4, 4);
    // Sizes 0 (to the end of the file) and 1 (64-bit size) are not supported.
    if (m_size < HEADER_SIZE || m_size > static_cast<size_t>(end - start)) {
        m_bError = true;
        return;
    }
    // The stored size counts the header itself, which is why a value below HEADER_SIZE was refused
    // above and this subtraction cannot wrap.
    m_dataSize = m_size - HEADER_SIZE;
    m_pData = start + HEADER_SIZE;
    // Marks where the fields or child boxes start. FullBox moves it past version and flags, and
    // BoxIinf also past its entry count.
    m_pContents = m_pData;
    m_pBoxEnd = start + m_size;
}

// Walks sibling boxes, beginning with the one at start, and returns the first of the wanted type.
// A malformed sibling ends the search, since its size cannot be relied on to find the next one.
// The walk terminates because a valid box moves the position on by at least HEADER_SIZE.
uint8_t* Box::FindBox(uint8_t* start, const uint8_t* end, const char* type) {
    uint8_t* position = start;
    while (position != nullptr) {
        Box box(position, end);
        if (!box.IsValid()) {
            return nullptr;
        }
        if (box.CheckBoxType(type)) {
            return position;
        }
        position = box.GetNextBox();
    }
    return nullptr;
}

uint8_t* Box::GetNextBox() const {
    // A box that ends exactly at the limit is the last one. A box whose header was rejected has no
    // end pointer and so no successor.
    if (m_pBoxEnd == nullptr || m_pBoxEnd >= m_pLimit) {
        return nullptr;
    }
    return m_pBoxEnd;
}

// Compares exactly four bytes, because m_type is copied from the file without a terminator.
bool Box::CheckBoxType(const char* type) const {
    return type != nullptr && std::strlen(type) == 4 && std::memcmp(m_type, type, 4) == 0;
}

// Appends the text up to a zero byte and returns the position after it, ready for the next string.
// From "abc", 0, "de" it takes "abc" and returns the position of 'd'. Without a terminator the
// rest of the box is the text and the box end is returned. A position outside the box also gives
// the box end and adds no text, so calls can be chained.
const uint8_t* Box::GetStringBoxData(const uint8_t* position, std::string& text) const {
    if (m_pBoxEnd == nullptr || position == nullptr || position < m_pStart || position >= m_pBoxEnd) {
        return m_pBoxEnd;
    }
    const uint8_t* terminator =
        static_cast<const uint8_t*>(std::memchr(position, 0, static_cast<size_t>(m_pBoxEnd - position)));
    const uint8_t* textEnd = terminator != nullptr ? terminator : m_pBoxEnd;
    text.append(reinterpret_cast<const char*>(position), static_cast<size_t>(textEnd - position));
    return terminator != nullptr ? terminator + 1 : m_pBoxEnd;
}

// ------------------------------------------------------------------------------------------ FullBox

FullBox::FullBox(uint8_t* start, const uint8_t* end) : Box(start, end) {
    if (m_bError) {
        return;
    }
    // Version and flags must be present before they are read; a shorter box is marked as failed.
    if (m_dataSize < EXTEND_DATA_SIZE) {
        SetError();
        return;
    }
    m_version = m_pData[0];
    // Keeps the low 16 bits of the three flag bytes: 00 00 01 gives 1. BoxIpma tests bit 0 of this
    // value.
    m_flags = static_cast<uint16_t>((m_pData[2] << 8) | m_pData[3]);
    m_pContents = m_pData + EXTEND_DATA_SIZE;
}

// ------------------------------------------------------------------------------------------ BoxFtyp

BoxFtyp::BoxFtyp(uint8_t* start, const uint8_t* end) : Box(start, end) {
    if (m_bError) {
        return;
    }
    BoxReader reader(m_pData, m_pBoxEnd);
    // A short box is not an error here. The brands that do not fit stay empty and then match
    // nothing in IsHeifFormat.
    if (m_dataSize >= 4) {
        m_majorBrand = reader.Chars4();
    }
    if (m_dataSize >= 8) {
        m_minorVersion = reader.U32();
        // The 8 bytes are the major brand and the minor version. With 20 data bytes, (20 - 8) / 4
        // gives three compatible brands; one to three leftover bytes are ignored.
        for (uint32_t i = 0; i < (m_dataSize - 8) / 4; ++i) {
            m_compatibleBrands.push_back(reader.Chars4());
        }
    }
}

bool BoxFtyp::IsHeifFormat() const {
    // The constructor accepts a box of any type, so the type has to be tested here.
    if (m_bError || !CheckBoxType(BOX_TYPE)) {
        return false;
    }
    auto isHeif = [](const std::string& brand) { return brand == HEIX || brand == HEIC; };
    return isHeif(m_majorBrand) || std::any_of(m_compatibleBrands.begin(), m_compatibleBrands.end(), isHeif);
}

// ------------------------------------------------------------------------------------------ BoxPitm

BoxPitm::BoxPitm(uint8_t* start, const uint8_t* end) : FullBox(start, end) {
    if (m_bError) {
        return;
    }
    BoxReader reader(m_pContents, m_pBoxEnd);
    // Version 0 stores a 16-bit item ID, later versions a 32-bit one.
    m_itemID = m_version == 0 ? reader.U16() : reader.U32();
    if (!reader.Ok()) {
        SetError();
    }
}

// ------------------------------------------------------------------------------------------ BoxInfe

BoxInfe::BoxInfe(uint8_t* start, const uint8_t* end) : FullBox(start, end) {
    // Versions 0 and 1 carry no item type. Such an entry stays valid with an empty type, so it
    // does not fail the list in FindInfe but is not found by type either.
    if (m_bError || m_version < 2) {
        return;
    }
    BoxReader reader(m_pContents, m_pBoxEnd);
    m_itemID = m_version == 2 ? reader.U16() : reader.U32();
    m_protectionIndex = reader.U16();
    m_itemType = reader.Chars4();
    if (!reader.Ok()) {
        // Clearing the type keeps a partly read entry from matching a lookup.
        m_itemType.clear();
        SetError();
        return;
    }
    // The strings follow the fixed fields in file order, so the name is read first even when only
    // a later string is wanted.
    const uint8_t* position = GetStringBoxData(reader.Position(), m_itemName);
    if (m_itemType == ITEM_TYPE_MIME) {
        position = GetStringBoxData(position, m_contentType);
        // The encoding is optional: when the content type ended at the box end, there is none to
        // read.
        if (position < m_pBoxEnd) {
            GetStringBoxData(position, m_contentEncoding);
        }
    } else if (m_itemType == ITEM_TYPE_URI) {
        GetStringBoxData(position, m_uriType);
    }
}

// ------------------------------------------------------------------------------------------ BoxIinf

BoxIinf::BoxIinf(uint8_t* start, const uint8_t* end) : FullBox(start, end) {
    if (m_bError) {
        return;
    }
    BoxReader reader(m_pContents, m_pBoxEnd);
    // The count is read mainly to get past it. FindInfe goes by the box sizes and does not depend
    // on this number.
    m_entryCount = m_version == 0 ? reader.U16() : reader.U32();
    if (!reader.Ok()) {
        SetError();
        return;
    }
    m_pContents = const_cast<uint8_t*>(reader.Position());
}

// Rebuilds the list from scratch, so it can be called again. Children of other types are skipped.
// One infe box with broken contents discards the whole list, while a child with a broken header
// only ends the walk and keeps the entries read so far.
int BoxIinf::FindInfe() {
    m_infe.clear();
    if (m_bError) {
        return RESULT_ERROR;
    }
    // An iinf box that ends right after its count has no children, which gives "not found".
    uint8_t* position = m_pContents < m_pBoxEnd ? m_pContents : nullptr;
    while (position != nullptr) {
        uint8_t* found = FindBox(position, m_pBoxEnd, BoxInfe::BOX_TYPE);
        if (found == nullptr) {
            break;
        }
        auto entry = std::make_unique<BoxInfe>(found, m_pBoxEnd);
        if (!entry->IsValid()) {
            m_infe.clear();
            return RESULT_ERROR;
        }
        // Must come before the move, after which entry is null.
        position = entry->GetNextBox();
        m_infe.push_back(std::move(entry));
    }
    return m_infe.empty() ? RESULT_NOT_FOUND : RESULT_OK;
}

// n counts from 1 among the entries of that type, in file order, and 0 finds nothing. The entry
// remains owned by this box and is lost when FindInfe runs again.
BoxInfe* BoxIinf::GetBoxInfe(const char* type, size_t n) const {
    if (type == nullptr || n == 0) {
        return nullptr;
    }
    size_t seen = 0;
    for (const auto& entry : m_infe) {
        // The counter rises only for entries of the wanted type, because && skips the increment
        // for the others.
        if (entry->GetItemType() == type && ++seen == n) {
            return entry.get();
        }
    }
    return nullptr;
}

// ------------------------------------------------------------------------------------------ BoxIloc

BoxIloc::BoxIloc(uint8_t* start, const uint8_t* end) : FullBox(start, end) {
    if (m_bError) {
        return;
    }
    // The field layout depends on the version, so an unknown one is refused rather than misread.
    if (m_version > 2) {
        SetError();
        return;
    }
    BoxReader reader(m_pContents, m_pBoxEnd);
    // Each half byte gives the width of a later field: 0x44 means 4-byte offsets and 4-byte
    // lengths, and a second byte of 0x40 means 4-byte base offsets and no extent index.
    const uint8_t sizes = reader.U8();
    const unsigned offsetSize = sizes >> 4;
    const unsigned lengthSize = sizes & 0x0F;
    const uint8_t sizes2 = reader.U8();
    const unsigned baseOffsetSize = sizes2 >> 4;
    // Version 0 gives the low half byte no meaning, so it must not add an index field to the
    // extents.
    const unsigned indexSize = m_version >= 1 ? (sizes2 & 0x0F) : 0;
    const uint32_t itemCount = m_version < 2 ? reader.U16() : reader.U32();
    // Every item takes at least a few bytes, so a count larger than the box fails at its end.
    for (uint32_t i = 0; i < itemCount && reader.Ok(); ++i) {
        Item item;
        item.itemID = m_version < 2 ? reader.U16() : reader.U32();
        if (m_version >= 1) {
            // Only the low four bits hold the construction method. Version 0 has no such field,
            // and its items are not given one here.
            item.constructionMethod = reader.U16() & 0x0F;
        }
        item.dataReferenceIndex = reader.U16();
        item.baseOffset = reader.Field(baseOffsetSize);
        const uint16_t extentCount = reader.U16();
        for (uint16_t e = 0; e < extentCount && reader.Ok(); ++e) {
            Extent extent;
            // The order of these three reads is the order in the file. An absent index takes no
            // bytes.
            extent.index = reader.Field(indexSize);
            extent.offset = reader.Field(offsetSize);
            extent.length = reader.Field(lengthSize);
            item.extents.push_back(extent);
        }
        if (reader.Ok()) {
            m_items.push_back(std::move(item));
        }
    }
    // One field that does not fit drops the whole table, so a lookup cannot work from a partial
    // one.
    if (!reader.Ok()) {
        m_items.clear();
        SetError();
    }
}

// The first entry with the ID decides; a later one with the same ID is not tried. A base offset of
// 4096 and an extent offset of 32 give 4128. The outputs are written only on success.
int BoxIloc::GetOffsetLength(uint32_t itemID, uint64_t& offset, uint64_t& length) const {
    for (const Item& item : m_items) {
        if (item.itemID != itemID) {
            continue;
        }
        // Only items stored at a file offset of this file have a location to hand out.
        if (item.extents.empty() || item.constructionMethod != 0 || item.dataReferenceIndex != 0) {
            return RESULT_NOT_FOUND;
        }
        const Extent& first = item.extents.front();
        // Tested before the addition, because a wrapped sum would be a small offset that could
        // pass the buffer check in ExifHeif::GetItemInBuffer.
        if (first.offset > UINT64_MAX - item.baseOffset) {
            return RESULT_ERROR;
        }
        offset = item.baseOffset + first.offset;
        length = first.length;
        return RESULT_OK;
    }
    return RESULT_NOT_FOUND;
}

// ------------------------------------------------------------------------------- property boxes

BoxIspe::BoxIspe(uint8_t* start, const uint8_t* end, uint32_t propertyIndex)
    : FullBox(start, end), m_propertyIndex(propertyIndex) {
    if (m_bError) {
        return;
    }
    BoxReader reader(m_pContents, m_pBoxEnd);
    m_width = reader.U32();
    m_height = reader.U32();
    // One test covers both reads, since a failed width makes the height fail too.
    if (!reader.Ok()) {
        SetError();
    }
}

BoxColr::BoxColr(uint8_t* start, const uint8_t* end, uint32_t propertyIndex)
    : Box(start, end), m_propertyIndex(propertyIndex) {
    if (m_bError) {
        return;
    }
    BoxReader reader(m_pData, m_pBoxEnd);
    m_colourType = reader.Chars4();
    // Only the nclx form is decoded further. For other colour types the four characters are all
    // that is read, and the box remains valid.
    if (reader.Ok() && m_colourType == COLOUR_TYPE_NCLX) {
        m_colourPrimaries = reader.U16();
        m_transferCharacteristics = reader.U16();
        m_matrixCoefficients = reader.U16();
        // The range flag is the top bit of its byte, so 0x80 means full range.
        m_fullRange = (reader.U8() & 0x80) != 0;
    }
    if (!reader.Ok()) {
        SetError();
    }
}

BoxPixi::BoxPixi(uint8_t* start, const uint8_t* end, uint32_t propertyIndex)
    : FullBox(start, end), m_propertyIndex(propertyIndex) {
    if (m_bError) {
        return;
    }
    BoxReader reader(m_pContents, m_pBoxEnd);
    // A channel count is followed by one depth byte per channel: 03 08 08 08 gives three channels
    // of 8 bits. A count that runs past the box fails it and leaves no depths.
    const uint8_t channels = reader.U8();
    for (unsigned i = 0; i < channels && reader.Ok(); ++i) {
        m_bitsPerChannel.push_back(reader.U8());
    }
    if (!reader.Ok()) {
        m_bitsPerChannel.clear();
        SetError();
    }
}

BoxIrot::BoxIrot(uint8_t* start, const uint8_t* end, uint32_t propertyIndex)
    : Box(start, end), m_propertyIndex(propertyIndex) {
    if (m_bError) {
        return;
    }
    // Guarantees the one byte that is read below and later written by SetAngle.
    if (m_dataSize < 1) {
        SetError();
        return;
    }
    m_angle = m_pData[0] & 0x03;
}

// Changes the buffer and the held value together. The upper six bits of the byte are kept: 0xFD
// with angle 2 becomes 0xFE. A failed box is left alone, as it may have no data byte.
void BoxIrot::SetAngle(uint8_t angle) {
    if (m_bError) {
        return;
    }
    m_angle = angle & 0x03;
    m_pData[0] = static_cast<uint8_t>((m_pData[0] & ~0x03) | m_angle);
}

// ------------------------------------------------------------------------------------------ BoxIpco

BoxIpco::BoxIpco(uint8_t* start, const uint8_t* end) : Box(start, end) {}

// Sorts the children into one list per known type, each with its position in the box. If the
// children are an unknown type, ispe and pixi, ispe gets index 2 and pixi index 3. These are the
// numbers ipma refers to. Walking in file order also leaves the lists ascending, as FindProperty
// requires. A box without children is a success with empty lists.
int BoxIpco::FindPropertyItems() {
    m_ispe.clear();
    m_colr.clear();
    m_pixi.clear();
    m_irot.clear();
    if (m_bError) {
        return RESULT_ERROR;
    }
    // Every child counts towards the property index, also those that are not kept.
    uint32_t index = 1;
    uint8_t* position = m_pContents < m_pBoxEnd ? m_pContents : nullptr;
    while (position != nullptr) {
        // A plain Box is enough to learn the type and the position of the next child.
        Box child(position, m_pBoxEnd);
        // A header that does not fit ends the walk and keeps the properties found so far, unlike
        // bad contents in a known type, which fail the call below.
        if (!child.IsValid()) {
            break;
        }
        bool valid = true;
        if (child.CheckBoxType(BoxIspe::BOX_TYPE)) {
            m_ispe.push_back(std::make_unique<BoxIspe>(position, m_pBoxEnd, index));
            valid = m_ispe.back()->IsValid();
        } else if (child.CheckBoxType(BoxColr::BOX_TYPE)) {
            m_colr.push_back(std::make_unique<BoxColr>(position, m_pBoxEnd, index));
            valid = m_colr.back()->IsValid();
        } else if (child.CheckBoxType(BoxPixi::BOX_TYPE)) {
            m_pixi.push_back(std::make_unique<BoxPixi>(position, m_pBoxEnd, index));
            valid = m_pixi.back()->IsValid();
        } else if (child.CheckBoxType(BoxIrot::BOX_TYPE)) {
            m_irot.push_back(std::make_unique<BoxIrot>(position, m_pBoxEnd, index));
            valid = m_irot.back()->IsValid();
        }
        if (!valid) {
            // The lists may be partly filled at this point, with the failed box as the last of its
            // type, so the lookups are meant to follow a successful call only.
            return RESULT_ERROR;
        }
        position = child.GetNextBox();
        ++index;
    }
    return RESULT_OK;
}

BoxIspe* BoxIpco::GetBoxIspe(const std::vector<uint16_t>& indexes) const {
    return FindProperty(m_ispe, indexes);
}
BoxColr* BoxIpco::GetBoxColr(const std::vector<uint16_t>& indexes) const {
    return FindProperty(m_colr, indexes);
}
BoxPixi* BoxIpco::GetBoxPixi(const std::vector<uint16_t>& indexes) const {
    return FindProperty(m_pixi, indexes);
}
BoxIrot* BoxIpco::GetBoxIrot(const std::vector<uint16_t>& indexes) const {
    return FindProperty(m_irot, indexes);
}

// The pointers are borrowed from m_irot and are valid until the next FindPropertyItems call or the
// end of this box.
std::vector<BoxIrot*> BoxIpco::GetBoxIrotList() const {
    std::vector<BoxIrot*> list;
    for (const auto& irot : m_irot) {
        list.push_back(irot.get());
    }
    return list;
}

// ------------------------------------------------------------------------------------------ BoxIpma

BoxIpma::BoxIpma(uint8_t* start, const uint8_t* end) : FullBox(start, end) {
    if (m_bError) {
        return;
    }
    BoxReader reader(m_pContents, m_pBoxEnd);
    // Bit 0 of the flags selects 16-bit associations instead of 8-bit ones, for the whole table.
    const bool wideIndexes = (m_flags & 0x0001) != 0;
    const uint32_t entryCount = reader.U32();
    // Every entry takes at least three bytes, so a count larger than the box fails at its end.
    for (uint32_t i = 0; i < entryCount && reader.Ok(); ++i) {
        Entry entry;
        // The ID width depends on the version and the association width on the flags; the two are
        // independent.
        entry.itemID = m_version == 0 ? reader.U16() : reader.U32();
        const uint8_t associationCount = reader.U8();
        for (unsigned a = 0; a < associationCount && reader.Ok(); ++a) {
            Association association;
            if (wideIndexes) {
                // The top bit marks the property as essential and the other 15 are the index:
                // 0x8102 gives essential and 258.
                const uint16_t value = reader.U16();
                association.essential = (value & 0x8000) != 0;
                association.propertyIndex = value & 0x7FFF;
            } else {
                // The same split in one byte: 0x83 gives essential and index 3.
                const uint8_t value = reader.U8();
                association.essential = (value & 0x80) != 0;
                association.propertyIndex = value & 0x7F;
            }
            entry.associations.push_back(association);
        }
        if (reader.Ok()) {
            m_entries.push_back(std::move(entry));
        }
    }
    // As with iloc, a table that runs past its box is dropped as a whole.
    if (!reader.Ok()) {
        m_entries.clear();
        SetError();
    }
}

// Collects the indexes of every entry with this ID, in file order. That order matters, since
// FindProperty lets the last match win. The previous contents of the list are discarded, and the
// essential mark is not passed on.
int BoxIpma::GetPropertyIndexList(uint32_t itemID, std::vector<uint16_t>* indexes) const {
    if (indexes == nullptr) {
        return RESULT_ERROR;
    }
    indexes->clear();
    for (const Entry& entry : m_entries) {
        if (entry.itemID != itemID) {
            continue;
        }
        for (const Association& association : entry.associations) {
            indexes->push_back(association.propertyIndex);
        }
    }
    return indexes->empty() ? RESULT_NOT_FOUND : RESULT_OK;
}

// ------------------------------------------------------------------------------------------ BoxIprp

BoxIprp::BoxIprp(uint8_t* start, const uint8_t* end) : Box(start, end) {}

int BoxIprp::FindIpco() {
    // A failed box has no dependable content range, so it is not searched.
    return m_bError ? RESULT_ERROR : CreateBox(m_pContents, m_pBoxEnd, m_ipco);
}
int BoxIprp::FindIpma() {
    return m_bError ? RESULT_ERROR : CreateBox(m_pContents, m_pBoxEnd, m_ipma);
}

// ------------------------------------------------------------------------------------------ BoxMeta

BoxMeta::BoxMeta(uint8_t* start, const uint8_t* end) : FullBox(start, end) {}

// The search starts at m_pContents, which for this FullBox lies past the version and flags.
// Starting at m_pData would read those four bytes as the size of a child.
int BoxMeta::FindPitm() {
    return m_bError ? RESULT_ERROR : CreateBox(m_pContents, m_pBoxEnd, m_pitm);
}
// Creates the iinf box only. Its entries are read by a separate FindInfe call on it.
int BoxMeta::FindIinf() {
    return m_bError ? RESULT_ERROR : CreateBox(m_pContents, m_pBoxEnd, m_iinf);
}
int BoxMeta::FindIloc() {
    return m_bError ? RESULT_ERROR : CreateBox(m_pContents, m_pBoxEnd, m_iloc);
}
int BoxMeta::FindIprp() {
    return m_bError ? RESULT_ERROR : CreateBox(m_pContents, m_pBoxEnd, m_iprp);
}
