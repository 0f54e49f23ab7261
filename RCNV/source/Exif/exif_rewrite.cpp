// In-place rewrite of Orientation, Software and DateTime (and of any table tag) inside the IFD
// entries of a buffer. Every write is located and checked before the first byte changes, so a
// refused rewrite leaves the buffer as it was.
#include <algorithm>
#include <functional>

#include "exif_local.h"

using namespace elib;

namespace {

// The rewrite state of one call: the buffer the reported positions count from, and the list.
struct RewriteState {
    const uint8_t* start;
    ELIB_REWRITE_INFO* list;
    uint32_t pairs;
};
RewriteState ltRewriteState{};

// A TIFF structure inside the buffer.
struct Tiff {
    uint8_t* header;
    uint64_t size; // bytes from the header to the end of the buffer
    bool be;
};

// One located write: the whole value range of an entry and what goes there.
struct Patch {
    uint8_t* at;
    uint64_t length;
    const uint8_t* value;
    uint64_t copyBytes;
    uint16_t type;
    bool be;
};

bool _elibWriteInfo(uint64_t position, uint64_t length) {
    ELIB_REWRITE_INFO* p = ltRewriteState.list + ltRewriteState.pairs;
    if (p->position != 0 || p->length != 0) {
        return false;
    }
    *p = {position, length};
    p[1] = {};
    ++ltRewriteState.pairs;
    return true;
}

void BeginRewrite(const uint8_t* start, ELIB_REWRITE_INFO* list) {
    ltRewriteState = {start, list, 0};
    list[0] = {};
}

// _elibAnlysIFD: the IFD at an offset from base must hold at least one entry and lie, with its
// link, inside the TIFF structure. Gives its entry count and the link to the next IFD.
bool _elibAnlysIFD(const Tiff& t, uint64_t base, uint32_t offset, bool be, uint32_t* count, uint32_t* next) {
    const uint64_t at = base + offset;
    if (!Fits(at, 2, t.size)) {
        return false;
    }
    *count = Get16(t.header + at, be);
    if (*count == 0 || !Fits(at + 2, 12 * uint64_t(*count) + 4, t.size)) {
        return false;
    }
    *next = Get32(t.header + at + 2 + 12 * uint64_t(*count), be);
    return true;
}

// _elibWriteTag, first half: finds the entry of a tag and checks where its value goes.
bool Locate(const Tiff& t, uint32_t ifdType, uint64_t base, uint32_t offset, bool be, uint16_t tag,
            const void* value, Patch* patch) {
    uint32_t count = 0, next = 0;
    if (value == nullptr || !_elibAnlysIFD(t, base, offset, be, &count, &next)) {
        return false;
    }
    const uint8_t* ifd = t.header + base + offset;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* e = const_cast<uint8_t*>(ifd) + 2 + 12 * i;
        if (Get16(e, be) != tag) {
            continue;
        }
        const uint16_t type = Get16(e + 2, be);
        const _ELIB_TAG_TBL* row = FindRow(ifdType, tag, type, nullptr);
        if (row == nullptr || row->type != type) {
            return false;
        }
        const uint32_t n = Get32(e + 4, be);
        const uint32_t size = elibGetTypeSize(type);
        const uint64_t total = uint64_t(n) * size;
        uint8_t* at = e + 8;
        if (total > 4) {
            const uint32_t off = Get32(e + 8, be);
            if (!Fits(base + off, total, t.size)) {
                return false;
            }
            at = t.header + base + off;
        }
        const uint64_t max = row->maxCount < 0 ? n : std::min<uint64_t>(n, uint64_t(row->maxCount));
        *patch = {at, total, static_cast<const uint8_t*>(value), max * size, type, be};
        return true;
    }
    return false;
}

// _elibWriteTag, second half: writes the located value in the file's order and reports it.
bool Apply(const Patch& p) {
    if (!_elibWriteInfo(uint64_t(p.at - ltRewriteState.start), p.length)) {
        return false;
    }
    std::memcpy(p.at, p.value, p.copyBytes);
    if (p.be) {
        SwapElements(p.at, uint32_t(p.copyBytes / elibGetTypeSize(p.type)), p.type);
    }
    std::memset(p.at + p.copyBytes, p.type == 2 ? ' ' : 0, p.length - p.copyBytes);
    return true;
}

// _elibRewriteHoldData: the held Orientation of the 0th or 1st IFD takes the new value.
bool _elibRewriteHoldData(uint32_t type, uint16_t value, ELIB_WORK_DATA* hold, bool required) {
    if (hold == nullptr) {
        return !required;
    }
    const HeldIfd h = HeldOf(hold, type);
    uint32_t row = 0;
    if (FindRow(type, 0x0112, 3, &row) == nullptr || !h.desc[row].present || h.desc[row].type != 3 ||
        h.desc[row].count == 0) {
        return !required;
    }
    std::memcpy(h.pool + h.desc[row].position, &value, 2);
    const uint16_t decoded = value >= 1 && value <= 8 ? value : 0;
    for (_ELIB_RD_STIL_INFO* r : {&hold->res, ptWkDataHold == hold ? ptRdStlInfoHold : nullptr}) {
        if (r != nullptr) {
            (type == ELIB_IFD_0TH ? r->orientation : r->orientation1st) = decoded;
        }
    }
    return true;
}

bool HeldHasOrientation(ELIB_WORK_DATA* hold, uint32_t type) {
    if (hold == nullptr) {
        return false;
    }
    const HeldIfd h = HeldOf(hold, type);
    uint32_t row = 0;
    return FindRow(type, 0x0112, 3, &row) != nullptr && h.desc[row].present && h.desc[row].type == 3;
}

// The three writes of the 0th IFD and the 1st IFD's Orientation (patches[3], when found).
struct OrientationPlan {
    Patch patches[4];
    int count;
    bool wrote1st;
};

bool PlanOrientation(const Tiff& t, uint32_t ifd0, const ELIB_REWRITE_DATA* data, const uint16_t* orientation,
                     bool require1st, OrientationPlan* plan) {
    plan->count = 0;
    plan->wrote1st = false;
    if (!Locate(t, ELIB_IFD_0TH, 0, ifd0, t.be, 0x0112, orientation, &plan->patches[0]) ||
        !Locate(t, ELIB_IFD_0TH, 0, ifd0, t.be, 0x0131, data->software, &plan->patches[1]) ||
        !Locate(t, ELIB_IFD_0TH, 0, ifd0, t.be, 0x0132, data->dateTime, &plan->patches[2])) {
        return false;
    }
    plan->count = 3;
    uint32_t count = 0, next = 0;
    _elibAnlysIFD(t, 0, ifd0, t.be, &count, &next);
    if (next != 0) {
        if (Locate(t, ELIB_IFD_1ST, 0, next, t.be, 0x0112, orientation, &plan->patches[3])) {
            plan->count = 4;
            plan->wrote1st = true;
        } else if (require1st) {
            return false;
        }
    }
    return true;
}

bool ApplyPlan(const OrientationPlan& plan) {
    for (int i = 0; i < plan.count; ++i) {
        if (!Apply(plan.patches[i])) {
            return false;
        }
    }
    return true;
}

// _elibRotateApp1: the payload of an Exif APP1 (or HEIF Exif item) beginning "Exif", with its TIFF
// header tiffOffset bytes in.
int RotateApp1(uint8_t* payload, uint64_t length, uint64_t tiffOffset, const ELIB_REWRITE_DATA* data,
               ELIB_WORK_DATA* hold, const std::function<bool()>& beforeWrite) {
    uint8_t order = 0;
    uint32_t ifd0 = 0;
    if (!StrEquN(payload, length, "Exif") || tiffOffset > length ||
        !TiffHeader(payload + tiffOffset, length - tiffOffset, &order, &ifd0)) {
        return ELIB_NG;
    }
    const Tiff t{payload + tiffOffset, length - tiffOffset, order == 1};
    const uint16_t orientation = uint16_t(data->orientation);
    OrientationPlan plan{};
    if (!PlanOrientation(t, ifd0, data, &orientation, false, &plan)) {
        return ELIB_NG;
    }
    if (beforeWrite && !beforeWrite()) {
        return ELIB_NG;
    }
    if (!ApplyPlan(plan)) {
        return ELIB_NG;
    }
    _elibRewriteHoldData(ELIB_IFD_0TH, orientation, hold, false);
    if (plan.wrote1st) {
        _elibRewriteHoldData(ELIB_IFD_1ST, orientation, hold, false);
    }
    return ELIB_OK;
}

} // namespace

extern "C" {

int elibRotateStill(unsigned char* jpeg, ELIB_REWRITE_INFO* out, uint64_t length,
                    const ELIB_REWRITE_DATA* data) {
    if (out == nullptr) {
        return ELIB_NG;
    }
    BeginRewrite(jpeg, out);
    if (jpeg == nullptr || data == nullptr || length <= 5 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 ||
        jpeg[2] != 0xFF || jpeg[3] != 0xE1) {
        return ELIB_NG;
    }
    const uint64_t app1 = Get16(jpeg + 4, true);
    if (app1 <= 1 || 4 + app1 > length) {
        return ELIB_NG;
    }
    return RotateApp1(jpeg + 6, app1 - 2, 6, data, HeldParseOf(jpeg + 6, app1 - 2), nullptr);
}

int elibRotateTiff(unsigned char* tiff, ELIB_REWRITE_INFO* out, uint64_t length,
                   const ELIB_REWRITE_DATA* data) {
    if (out == nullptr) {
        return ELIB_NG;
    }
    BeginRewrite(tiff, out);
    uint8_t order = 0;
    uint32_t ifd0 = 0;
    if (tiff == nullptr || data == nullptr || !TiffHeader(tiff, length, &order, &ifd0)) {
        return ELIB_NG;
    }
    const Tiff t{tiff, length, order == 1};
    const uint16_t orientation = uint16_t(data->orientation);
    // The held parse is the one of the JPEG this TIFF embeds (a keep read of the TIFF).
    ELIB_WORK_DATA* held = HeldParseOf(tiff, length);
    OrientationPlan plan{};
    if (!PlanOrientation(t, ifd0, data, &orientation, true, &plan) ||
        !HeldHasOrientation(held, ELIB_IFD_0TH) || !HeldHasOrientation(held, ELIB_IFD_1ST)) {
        return ELIB_NG;
    }
    if (!ApplyPlan(plan)) {
        return ELIB_NG;
    }
    _elibRewriteHoldData(ELIB_IFD_0TH, orientation, held, true);
    _elibRewriteHoldData(ELIB_IFD_1ST, orientation, held, true);
    return ELIB_OK;
}

int elibRotateHeif(unsigned char* heif, ELIB_REWRITE_INFO* out, uint64_t length,
                   const ELIB_REWRITE_DATA* data, int quarterTurns) {
    if (out == nullptr) {
        return ELIB_NG;
    }
    BeginRewrite(heif, out);
    if (heif == nullptr || data == nullptr || quarterTurns < 0 || quarterTurns > 3) {
        return ELIB_NG;
    }
    uint64_t exif = 0, size = 0;
    uint16_t tiffOffset = 0;
    const int found = HeifExif(heif, length, &exif, &tiffOffset, &size);
    if (found != 0) {
        return found & 0xFF;
    }
    int angle = 0;
    const int result = RotateApp1(heif + exif, size, tiffOffset, data, nullptr, [&] {
        angle = HeifSetAngle(heif, length, quarterTurns);
        return angle == 0;
    });
    return angle != 0 ? angle & 0xFF : result;
}

int elibReWriteExifTag(unsigned char* data, uint64_t length, int byteOrder, ELIB_REWRITE_INFO* out,
                       uint64_t tiffOffset, uint32_t ifd0Offset, const ELIB_REWRITE_TAG* list) {
    if (out == nullptr) {
        return ELIB_NG;
    }
    BeginRewrite(data, out);
    if (data == nullptr || list == nullptr || !Fits(tiffOffset, 8, length)) {
        return ELIB_NG;
    }
    const bool be = byteOrder == 1;
    const Tiff t{data + tiffOffset, length - tiffOffset, be};
    // The IFDs a request may name: offset and base from the TIFF header, and their byte order.
    struct Ifd {
        bool present;
        uint64_t base;
        uint32_t offset;
        bool be;
    } ifds[7] = {};
    uint32_t count = 0, next = 0;
    if (!_elibAnlysIFD(t, 0, ifd0Offset, be, &count, &next)) {
        return ELIB_NG;
    }
    ifds[ELIB_IFD_0TH] = {true, 0, ifd0Offset, be};
    if (next != 0) {
        uint32_t c = 0, n = 0;
        if (!_elibAnlysIFD(t, 0, next, be, &c, &n)) {
            return ELIB_NG;
        }
        ifds[ELIB_IFD_1ST] = {true, 0, next, be};
    }
    // The Exif IFD from tag 8769, the maker note from tag 927C.
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = t.header + ifd0Offset + 2 + 12 * i;
        if (Get16(e, be) == 0x8769) {
            const uint32_t exif = Get32(e + 8, be);
            uint32_t c = 0, n = 0;
            if (!_elibAnlysIFD(t, 0, exif, be, &c, &n)) {
                return ELIB_NG;
            }
            ifds[ELIB_IFD_EXIF] = {true, 0, exif, be};
            for (uint32_t k = 0; k < c; ++k) {
                const uint8_t* m = t.header + exif + 2 + 12 * k;
                if (Get16(m, be) != 0x927C || Get32(m + 4, be) <= 4) {
                    continue;
                }
                const uint32_t sig = Get32(m + 8, be);
                static const uint8_t kTwelve[4] = {12, 0, 0, 0};
                if (!Fits(sig, 12, t.size) || std::memcmp(t.header + sig, "ORVANTIS", 8) != 0 ||
                    std::memcmp(t.header + sig + 8, kTwelve, 4) != 0) {
                    return ELIB_NG;
                }
                uint32_t mc = 0, mn = 0;
                if (!_elibAnlysIFD(t, sig, 12, false, &mc, &mn)) {
                    return ELIB_NG;
                }
                ifds[ELIB_IFD_MAKER] = {true, sig, 12, false};
            }
        }
    }
    // Every request is located before anything is written.
    constexpr uint32_t kMaxRequests = 65535;
    uint32_t requests = 0;
    for (const ELIB_REWRITE_TAG* r = list; r->ifdType != -1; ++r, ++requests) {
        Patch p{};
        if (requests == kMaxRequests || r->ifdType < 0 || r->ifdType > 6 || !ifds[r->ifdType].present ||
            (r->ifdType != ELIB_IFD_0TH && r->ifdType != ELIB_IFD_EXIF && r->ifdType != ELIB_IFD_MAKER &&
             r->ifdType != ELIB_IFD_1ST)) {
            return ELIB_NG;
        }
        const Ifd& ifd = ifds[r->ifdType];
        if (!Locate(t, uint32_t(r->ifdType), ifd.base, ifd.offset, ifd.be, r->tag, r->value, &p)) {
            return ELIB_NG;
        }
    }
    for (const ELIB_REWRITE_TAG* r = list; r->ifdType != -1; ++r) {
        const Ifd& ifd = ifds[r->ifdType];
        Patch p{};
        Locate(t, uint32_t(r->ifdType), ifd.base, ifd.offset, ifd.be, r->tag, r->value, &p);
        if (!Apply(p)) {
            return ELIB_NG;
        }
    }
    return ELIB_OK;
}

} // extern "C"
