/*
 * Answers questions about a HEIF image held in memory and rewrites its rotation in place. An
 * exported function builds a short-lived ExifHeif over the caller's buffer, and its result goes
 * out as one of a few codes. Item requests walk from the meta box to iinf, which turns an item
 * type into an ID, and then to iloc, which turns the ID into a location. Image properties take the
 * ID from pitm, the property indexes from ipma and the property boxes from ipco. At each level the
 * Find call has to succeed before the matching Get call is used.
 */
#include "exif_heif.h"

#include "exif_heif_box.h"

#include <vector>

namespace {

constexpr int kExportedFailure = -1;

// Parser codes as the exported functions report them: 0 and 8 pass, every other code is a failure.
int ToExported(int result) {
    return result == Box::RESULT_OK || result == Box::RESULT_NOT_FOUND ? result : kExportedFailure;
}

// Every request runs inside this guard: nothing the parser throws leaves the library.
template <class Request> int Guarded(const unsigned char* data, Request request) {
    // Answered before the request runs, so the lambdas below can build their ExifHeif without a
    // null check of their own.
    if (data == nullptr) {
        return kExportedFailure;
    }
    try {
        return ToExported(request());
    } catch (...) {
        // Also catches failed allocations in the parser's vectors and strings. An exception must
        // not cross the extern "C" boundary into a caller that may not be C++.
        return kExportedFailure;
    }
}

// The facade writes only through SetAngle; every other request reads.
unsigned char* Writable(const unsigned char* data) {
    return const_cast<unsigned char*>(data);
}

} // namespace

// Null data forces the length to 0 whatever the caller passed. The end pointer is then null too,
// and the box constructors reject such a range.
ExifHeif::ExifHeif(unsigned char* data, size_t length)
    : m_pData(data), m_length(data != nullptr ? length : 0),
      m_pEnd(data != nullptr ? data + length : nullptr) {}

// Looks only at the box at the very start of the buffer, so the head of a file is enough as long
// as it holds the whole ftyp box.
int ExifHeif::IsHeifFormat() {
    BoxFtyp ftyp(m_pData, m_pEnd);
    return ftyp.IsHeifFormat() ? 1 : 0;
}

// A buffer that is not HEIF gives "not found" rather than an error, so the exported functions
// report 8 for it and not -1. On success the caller owns the meta box, which still points into the
// buffer.
int ExifHeif::FindMeta(std::unique_ptr<BoxMeta>& meta) {
    BoxFtyp ftyp(m_pData, m_pEnd);
    if (!ftyp.IsHeifFormat()) {
        return Box::RESULT_NOT_FOUND;
    }
    // meta is looked for among the top-level boxes after ftyp.
    return Box::CreateBox(ftyp.GetNextBox(), m_pEnd, meta);
}

// Joins two tables by item ID. If iinf lists a "mime" item with ID 3, iloc is searched for ID 3,
// and a base offset of 1000 with a first extent at 24 gives 1024. The outputs are written only on
// success, and the location is not compared with the buffer length here.
int ExifHeif::GetItemOffsetSize(const char* itemType, uint64_t* offset, uint64_t* length) {
    if (itemType == nullptr || offset == nullptr || length == nullptr) {
        return Box::RESULT_ERROR;
    }
    std::unique_ptr<BoxMeta> meta;
    int result = FindMeta(meta);
    if (result != Box::RESULT_OK) {
        return result;
    }
    if ((result = meta->FindIinf()) != Box::RESULT_OK) {
        return result;
    }
    BoxIinf* iinf = meta->GetIinf();
    if (iinf == nullptr) {
        return Box::RESULT_NO_OBJECT;
    }
    if ((result = iinf->FindInfe()) != Box::RESULT_OK) {
        return result;
    }
    // The position counts from 1, so this asks for the first item of the type.
    const BoxInfe* entry = iinf->GetBoxInfe(itemType, 1);
    if (entry == nullptr) {
        return Box::RESULT_NOT_FOUND;
    }
    if ((result = meta->FindIloc()) != Box::RESULT_OK) {
        return result;
    }
    const BoxIloc* iloc = meta->GetIloc();
    if (iloc == nullptr) {
        return Box::RESULT_NO_OBJECT;
    }
    return iloc->GetOffsetLength(entry->GetItemID(), *offset, *length);
}

// The second test subtracts instead of adding, since offset + length could wrap around 64 bits;
// the first test keeps the subtraction from going below zero. In a buffer of 100 bytes, offset 90
// with length 20 fails because 20 > 10. The outputs may already be set when this returns an error,
// which is why the callers here pass locals.
int ExifHeif::GetItemInBuffer(const char* itemType, uint64_t* offset, uint64_t* length) {
    const int result = GetItemOffsetSize(itemType, offset, length);
    if (result != Box::RESULT_OK) {
        return result;
    }
    // A location handed out as a pointer must lie whole inside the buffer.
    if (*offset > m_length || *length > m_length - *offset) {
        return Box::RESULT_ERROR;
    }
    return Box::RESULT_OK;
}

// An item at offset 500 with length 1004 gives a pointer to data + 504 and a size of 1000.
int ExifHeif::GetExifOffsetSize(unsigned char** exif, unsigned short* tiffHeaderOffset, unsigned long* size) {
    uint64_t offset = 0;
    uint64_t length = 0;
    const int result = GetItemInBuffer(BoxInfe::ITEM_TYPE_EXIF, &offset, &length);
    if (result != Box::RESULT_OK) {
        return result;
    }
    // The item begins with the 4-byte offset of the TIFF header.
    if (length < 4) {
        // Keeps the 4-byte read inside the item and length - 4 from wrapping.
        return Box::RESULT_ERROR;
    }
    // A null exif turns the call into a test for a usable item: it still passes through the checks
    // above.
    if (exif == nullptr) {
        return Box::RESULT_OK;
    }
    *exif = m_pData + offset + 4;
    if (tiffHeaderOffset != nullptr) {
        *tiffHeaderOffset = static_cast<unsigned short>(Box::ReadUInt32(m_pData + offset) & 0xFFFF);
    }
    if (size != nullptr) {
        *size = static_cast<unsigned long>(length - 4);
    }
    return Box::RESULT_OK;
}

int ExifHeif::GetXmpOffsetSize(unsigned long* offset, unsigned long* size) {
    uint64_t itemOffset = 0;
    uint64_t itemLength = 0;
    // Uses the lookup without the buffer check, because only numbers are handed out and no pointer
    // is formed from them.
    const int result = GetItemOffsetSize(BoxInfe::ITEM_TYPE_MIME, &itemOffset, &itemLength);
    if (result != Box::RESULT_OK) {
        return result;
    }
    if (offset != nullptr) {
        *offset = static_cast<unsigned long>(itemOffset);
    }
    if (size != nullptr) {
        *size = static_cast<unsigned long>(itemLength);
    }
    return Box::RESULT_OK;
}

int ExifHeif::GetIntensionsJepegOffsetSize(unsigned char** jpeg, unsigned long* size) {
    uint64_t offset = 0;
    uint64_t length = 0;
    const int result = GetItemInBuffer(BoxInfe::ITEM_TYPE_JPEG, &offset, &length);
    // A null jpeg returns success here once the item has been found inside the buffer, so the call
    // can serve as a presence test.
    if (result != Box::RESULT_OK || jpeg == nullptr) {
        return result;
    }
    *jpeg = m_pData + offset;
    if (size != nullptr) {
        *size = static_cast<unsigned long>(length);
    }
    return Box::RESULT_OK;
}

// The record is not touched until every step that can fail is done, so an error leaves it as it
// was. On success, fields whose property the primary item lacks also keep their old values; a
// caller that must tell them apart fills the record beforehand.
int ExifHeif::GetImageInfo(_ELIB_RD_HEIF_INFO* info) {
    if (info == nullptr) {
        return Box::RESULT_ERROR;
    }
    std::unique_ptr<BoxMeta> meta;
    int result = FindMeta(meta);
    if (result != Box::RESULT_OK) {
        return result;
    }
    if ((result = meta->FindPitm()) != Box::RESULT_OK) {
        return result;
    }
    const BoxPitm* pitm = meta->GetPitm();
    if ((result = meta->FindIprp()) != Box::RESULT_OK) {
        return result;
    }
    BoxIprp* iprp = meta->GetIprp();
    if (pitm == nullptr || iprp == nullptr) {
        return Box::RESULT_NO_OBJECT;
    }
    if ((result = iprp->FindIpco()) != Box::RESULT_OK || (result = iprp->FindIpma()) != Box::RESULT_OK) {
        return result;
    }
    BoxIpco* ipco = iprp->GetIpco();
    const BoxIpma* ipma = iprp->GetIpma();
    if (ipco == nullptr || ipma == nullptr) {
        return Box::RESULT_NO_OBJECT;
    }
    // Must run before the GetBox lookups below, which search only the lists this call fills.
    if ((result = ipco->FindPropertyItems()) != Box::RESULT_OK) {
        return result;
    }
    std::vector<uint16_t> indexes;
    // An item without any associated property ends the request here with "not found".
    if ((result = ipma->GetPropertyIndexList(pitm->GetItemID(), &indexes)) != Box::RESULT_OK) {
        return result;
    }
    if (const BoxIspe* ispe = ipco->GetBoxIspe(indexes)) {
        info->width = ispe->GetImageWidth();
        info->height = ispe->GetImageHeight();
    }
    if (const BoxPixi* pixi = ipco->GetBoxPixi(indexes)) {
        const std::vector<uint8_t>& bits = pixi->GetBitsPerChannel();
        // The record has room for three depths. A single 8-bit channel is stored as 8, 0, 0.
        for (size_t i = 0; i < 3; ++i) {
            info->bits[i] = i < bits.size() ? bits[i] : 0;
        }
        info->channels = pixi->GetChannelCount();
    }
    if (const BoxIrot* irot = ipco->GetBoxIrot(indexes)) {
        info->rotation = irot->GetAngle();
    }
    return Box::RESULT_OK;
}

// Goes through the property boxes directly, without pitm or ipma, so the change is not limited to
// the primary item. The field has two bits, hence the limit of 3. A file without an irot box
// returns success and stays unchanged, since no box is inserted.
int ExifHeif::SetAngle(unsigned int angle) {
    if (angle >= 4) {
        return Box::RESULT_ERROR;
    }
    std::unique_ptr<BoxMeta> meta;
    int result = FindMeta(meta);
    if (result != Box::RESULT_OK) {
        return result;
    }
    if ((result = meta->FindIprp()) != Box::RESULT_OK) {
        return result;
    }
    BoxIprp* iprp = meta->GetIprp();
    if (iprp == nullptr) {
        return Box::RESULT_NO_OBJECT;
    }
    if ((result = iprp->FindIpco()) != Box::RESULT_OK) {
        return result;
    }
    BoxIpco* ipco = iprp->GetIpco();
    if (ipco == nullptr) {
        return Box::RESULT_NO_OBJECT;
    }
    // Every irot box is checked before the first is written, so a malformed one writes nothing.
    if ((result = ipco->FindPropertyItems()) != Box::RESULT_OK) {
        return result;
    }
    // The list holds plain pointers to boxes owned by ipco. Another FindPropertyItems call inside
    // the loop would destroy them.
    for (BoxIrot* irot : ipco->GetBoxIrotList()) {
        irot->SetAngle(static_cast<uint8_t>(angle));
    }
    return Box::RESULT_OK;
}

// ------------------------------------------------------------------------------ exported functions

extern "C" {

// Does not use Guarded: its failure code of -1 would count as true to a caller that tests the
// result as a yes or no.
int IsHeifFormat(const unsigned char* data, unsigned long length) {
    if (data == nullptr) {
        return 0;
    }
    try {
        return ExifHeif(Writable(data), length).IsHeifFormat();
    } catch (...) {
        return 0;
    }
}

int GetHeifExifOffsetSize(const unsigned char* data, unsigned long length, unsigned char** exif,
                          unsigned short* tiffHeaderOffset, unsigned long* size) {
    // Capturing by reference is fine because Guarded calls the lambda before it returns and does
    // not keep it.
    return Guarded(data, [&] {
        return ExifHeif(Writable(data), length).GetExifOffsetSize(exif, tiffHeaderOffset, size);
    });
}

int GetHeifXmpOffsetSize(const unsigned char* data, unsigned long length, unsigned long* offset,
                         unsigned long* size) {
    return Guarded(data, [&] { return ExifHeif(Writable(data), length).GetXmpOffsetSize(offset, size); });
}

int GetHeifImageInfo(const unsigned char* data, unsigned long length, _ELIB_RD_HEIF_INFO* info) {
    return Guarded(data, [&] { return ExifHeif(Writable(data), length).GetImageInfo(info); });
}

int SetHeifAngle(unsigned char* data, unsigned long length, unsigned int angle) {
    // The data is already writable here, so this wrapper has no need of the Writable cast.
    return Guarded(data, [&] { return ExifHeif(data, length).SetAngle(angle); });
}

int GetHeifIntensionsJepegOffsetSize(const unsigned char* data, unsigned long length, unsigned char** jpeg,
                                     unsigned long* size) {
    return Guarded(data,
                   [&] { return ExifHeif(Writable(data), length).GetIntensionsJepegOffsetSize(jpeg, size); });
}

} // extern "C"
