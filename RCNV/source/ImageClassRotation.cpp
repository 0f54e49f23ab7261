// The Exif orientation of developed images: the camera's orientation turned by the development
// setting's rotation, rewritten in place in a JPEG, a TIFF with its embedded JPEG, or a HEIF file.
#include "ImageClass.h"

#include <cstring>
#include <new>
#include <vector>

#include "CDebugLogMac.h"
#include "CToolString.h"
#include "exif.h"

namespace {

// The value of an orientation field that the image does not have. AngleOf has no angle for it, so
// CalcImageRotation refuses it.
constexpr long kAbsentOrientation = 0xFFFF;

// Clockwise angle of an orientation that needs no mirroring; -1 for the others.
int AngleOf(long orientation) {
    switch (orientation) {
    case 1:
        return 0;
    case 6:
        return 90;
    case 3:
        return 180;
    case 8:
        return 270;
    default:
        return -1;
    }
}

// Quarter turns counter-clockwise of the HEIF rotation property for an orientation.
int HeifQuarterTurns(long orientation) {
    // Orientation 6 is 90 degrees clockwise, which equals 270 degrees the other way, hence 3.
    // Orientation 1 and the mirrored ones give 0.
    switch (orientation) {
    case 3:
        return 2;
    case 6:
        return 3;
    case 8:
        return 1;
    default:
        return 0;
    }
}

// The work area of one read. A parse the read holds points into it, so the hold is released
// before the area goes.
class RotationWork {
public:
    // The size is given in bytes and the vector counts 8-byte elements, hence the division. Such
    // elements also give the area the alignment Info() needs for its cast, and the vector starts
    // out zeroed.
    RotationWork() : m_area(ELIB_WORK_AREA_SIZE / sizeof(uint64_t)) {}
    // Fetches the current hold and writes back an empty one only if it points at this object's
    // area, so a hold on some other area stays untouched.
    ~RotationWork() {
        _ELIB_HOLD_DATA hold{};
        elibAccessHoldData(&hold, 0, 0);
        if (static_cast<void*>(hold.stilInfo) == m_area.data()) {
            hold = {};
            elibAccessHoldData(&hold, 0, 1);
        }
    }
    // A copy would have its own area at another address, which the hold does not point to.
    RotationWork(const RotationWork&) = delete;
    RotationWork& operator=(const RotationWork&) = delete;

    void* Area() { return m_area.data(); }
    // Meaningful only after a reader has filled the area, and valid only as long as this object
    // lives.
    const _ELIB_RD_STIL_INFO& Info() const {
        return *reinterpret_cast<const _ELIB_RD_STIL_INFO*>(m_area.data());
    }

private:
    std::vector<uint64_t> m_area;
};

} // namespace

// Adds a turn of (addDirection - 1) * 90 degrees clockwise to the orientation. Orientation 6 with
// direction 3 gives 90 + 180 = 270, so 8; orientation 8 with direction 2 gives 360, which wraps to
// 0, so 1. Invalid input returns 0, which is no Exif orientation, so the caller can tell it apart.
long ImageClass::CalcImageRotation(long orientation, long addDirection) {
    static const char* const kName = "CalcImageRotation";
    if (addDirection < 1 || addDirection > 4) {
        DEBUG_LOG("%s-->,Add direction parameter is invalid, AddDirection=%d", kName,
                  static_cast<int>(addDirection));
        return 0;
    }
    const int angle = AngleOf(orientation);
    // Mirrored and absent orientations end here, since they have no angle to add to.
    if (angle < 0) {
        DEBUG_LOG("%s-->,Exif orientation parameter is invalid, Orientation=%d", kName,
                  static_cast<int>(orientation));
        return 0;
    }
    switch ((angle + (addDirection - 1) * 90) % 360) {
    case 0:
        return 1;
    case 90:
        return 6;
    case 180:
        return 3;
    // Both angles are multiples of 90, so only 270 is left.
    default:
        return 8;
    }
}

// Changes the bytes in place; the pointer and the size stay the same. The meaning of rotation
// depends on the mode: for a TIFF, or when overwrite is 0, it is a direction from 1 to 4 added to
// the image's own orientation; otherwise it is the new orientation itself.
RCNVResultCode ImageClass::ChangeExifImageRotation(unsigned char** data, unsigned long* size, long rotation,
                                                   long format, long overwrite) {
    static const char* const kName = "ChangeExifImageRotation";
    try {
        if (data == nullptr || size == nullptr || *data == nullptr)
            return RCNV_ERR_UNKNOWN;
        unsigned char* buffer = *data;
        const unsigned long length = *size;
        // Declared before the parse so that each later return, and an exception too, releases the
        // hold through the destructor. The info reference below points into this area.
        RotationWork work;
        DEBUG_LOG("%s-->,new outBuf=%08Xh", kName, AddressBits(work.Area()));

        using Reader = int(const unsigned char*, void*, uint64_t, uint64_t, int);
        Reader* reader = nullptr;
        const char* readerName = nullptr;
        if (format == CAMKIT_FORMAT_JPEG) {
            reader = elibRdGetInfoStill;
            readerName = "elibRdGetInfoStill";
        } else if (format == CAMKIT_FORMAT_TIFF || format == kFormatTiff16) {
            reader = elibRdGetInfoTiff;
            readerName = "elibRdGetInfoTiff";
        } else if (format == CAMKIT_FORMAT_HEIF) {
            reader = elibRdGetInfoHeif;
            readerName = "elibRdGetInfoHeif";
        } else {
            DEBUG_LOG("%s-->,RAWSettings FileType is invalid, FileType=%d", kName, static_cast<int>(format));
            return RCNV_ERR_UNKNOWN;
        }
        // Only the low byte is compared as the status, as with the rewrite calls further down.
        const int read = reader(buffer, work.Area(), length, ELIB_WORK_AREA_SIZE, 1) & 0xFF;
        if (read != ELIB_OK)
            DEBUG_LOG("%s-->,%s error, result=%08Xh", kName, readerName, static_cast<unsigned int>(read));
        if (read != ELIB_OK)
            return RCNV_ERR_UNKNOWN;
        const _ELIB_RD_STIL_INFO& info = work.Info();
        // Other formats have already returned, so what is neither JPEG nor HEIF is one of the two
        // TIFF codes.
        const bool tiff = format != CAMKIT_FORMAT_JPEG && format != CAMKIT_FORMAT_HEIF;

        long orientation = 0;
        // A TIFF ignores overwrite. For a JPEG with orientation 6 and rotation 2, overwrite 0
        // gives 90 + 90 = 180 degrees, so 3, while a non-zero overwrite sets 2 directly.
        if (tiff || overwrite == 0) {
            orientation = CalcImageRotation(info.orientation, rotation);
        } else {
            // An image without any orientation needs none set.
            if (info.orientation == kAbsentOrientation && info.orientation1st == kAbsentOrientation)
                return RCNV_OK;
            orientation = rotation;
        }
        // Zero comes from a refusal by CalcImageRotation or from an overwrite with rotation 0;
        // either way nothing has been written yet.
        if (orientation == 0)
            return RCNV_ERR_UNKNOWN;

        ELIB_REWRITE_DATA record{};
        record.orientation = static_cast<int32_t>(orientation);
        CToolString text;
        // The Exif fields may fill their whole width without a closing zero. The zeroed copies are
        // one byte longer, so they always end properly before StrCopy reads them as strings.
        char software[sizeof info.exif.software + 1] = {};
        char dateTime[sizeof info.exif.dateTime + 1] = {};
        memcpy(software, info.exif.software, sizeof info.exif.software);
        memcpy(dateTime, info.exif.dateTime, sizeof info.exif.dateTime);
        text.StrCopy(record.software, sizeof record.software, software);
        text.StrCopy(record.dateTime, sizeof record.dateTime, dateTime);

        // Room for the changed ranges a rewrite reports, and the end of the list.
        ELIB_REWRITE_INFO changed[16] = {};
        if (format == CAMKIT_FORMAT_JPEG) {
            const int result = elibRotateStill(buffer, changed, length, &record) & 0xFF;
            if (result != ELIB_OK) {
                DEBUG_LOG("%s-->,elibRotateStill error, result=%08Xh", kName,
                          static_cast<unsigned int>(result));
                return RCNV_ERR_UNKNOWN;
            }
        } else if (tiff) {
            const uint64_t jpegOffset = info.tiffJpeg[0];
            const uint64_t jpegLength = info.tiffJpeg[1];
            // The offset is checked first so that the subtraction cannot wrap, and no sum is
            // formed that could overflow. With a length of 1000 and an offset of 900, a JPEG
            // length of 200 exceeds the remaining 100 and is refused.
            if (jpegOffset > length || jpegLength > length - jpegOffset) {
                DEBUG_LOG("%s-->,elibRotateTiff error, result=%08Xh", kName,
                          static_cast<unsigned int>(ELIB_NG));
                return RCNV_ERR_UNKNOWN;
            }
            // The embedded JPEG is turned in a copy first, so that a refusal of either rewrite
            // leaves the whole buffer as it was.
            std::vector<unsigned char> jpeg(buffer + jpegOffset, buffer + jpegOffset + jpegLength);
            int result = elibRotateStill(jpeg.data(), changed, jpeg.size(), &record) & 0xFF;
            if (result == ELIB_OK)
                result = elibRotateTiff(buffer, changed, length, &record) & 0xFF;
            if (result != ELIB_OK) {
                DEBUG_LOG("%s-->,elibRotateTiff error, result=%08Xh", kName,
                          static_cast<unsigned int>(result));
                return RCNV_ERR_UNKNOWN;
            }
            // Comes after the TIFF rewrite, once both have succeeded. The copy has the length
            // checked above, so it fits exactly where it was taken from.
            memcpy(buffer + jpegOffset, jpeg.data(), jpeg.size());
        } else {
            // Only an overwrite can bring such a value here, as CalcImageRotation yields just 1,
            // 3, 6 or 8 besides 0. It is logged and the rewrite goes on with zero quarter turns.
            if (AngleOf(orientation) < 0)
                DEBUG_LOG("%s-->,Calculate orientation is invalid, changedOrientation=%d", kName,
                          static_cast<int>(orientation));
            // HEIF receives the rotation twice: as the Exif orientation in the record and as
            // quarter turns for its own property. For orientation 8 the second value is 1.
            const int result =
                elibRotateHeif(buffer, changed, length, &record, HeifQuarterTurns(orientation)) & 0xFF;
            if (result != ELIB_OK) {
                DEBUG_LOG("%s-->,elibRotateHeif error, result=%08Xh", kName,
                          static_cast<unsigned int>(result));
                return RCNV_ERR_UNKNOWN;
            }
        }
        return RCNV_OK;
    } catch (const std::bad_alloc& error) {
        DEBUG_LOG("%s-->,Failed to allocate memory exceptions:%s", kName, error.what());
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", kName);
    }
    // Both catch blocks end here, after the work area and any copy of the embedded JPEG have been
    // freed.
    return RCNV_ERR_UNKNOWN;
}
