// The conversion library's Exif readers over the input: every information reader, held or not, the
// held tags read back, and the orientation rewrites, each on a copy of the input.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "exif.h"

using fuzzsupport::Check;

namespace {

using Reader = int (*)(const unsigned char*, void*, uint64_t, uint64_t, int);

// One shared signature lets a single loop drive them all: input, work area, their two sizes in
// that order, then the keep flag.
constexpr Reader kReaders[] = {elibRdGetInfoStill, SR_elibRdGetInfoStill, elibRdGetInfoTiff,
                               elibRdGetInfoHeif,  elibRdGetInfoOrw,      SR_elibRdGetInfoOrw,
                               SR_elibRdGetInfoAvi};

struct HeldTag {
    uint32_t ifd;
    uint16_t tag;
};
// A tag number has meaning only within its directory, so each is paired with one: 0x0112 is
// Orientation in the 0th directory, 0x02 the latitude in GPS.
constexpr HeldTag kHeldTags[] = {{ELIB_IFD_0TH, 0x0112},   {ELIB_IFD_0TH, 0x0131},   {ELIB_IFD_EXIF, 0x9003},
                                 {ELIB_IFD_EXIF, 0x927C},  {ELIB_IFD_MAKER, 0x1000}, {ELIB_IFD_MAKER, 0x1447},
                                 {ELIB_IFD_INTEROP, 0x01}, {ELIB_IFD_GPS, 0x02},     {ELIB_IFD_1ST, 0x0201}};

// Held reads keep pointers into their work area until the next one: it lives as long as the process.
void* WorkArea() {
    // The size is in bytes, hence the division by 8; 64-bit elements also align the area for
    // values that wide.
    static std::vector<uint64_t> area(ELIB_WORK_AREA_SIZE / 8);
    return area.data();
}

ELIB_REWRITE_DATA Rewrite() {
    ELIB_REWRITE_DATA data{};
    data.orientation = 6;
    constexpr char kSoftware[] = "Peloria";
    constexpr char kDateTime[] = "2024:05:01 10:20:30";
    // The text has 19 characters and a terminator, 20 bytes, so the copy below fills dateTime
    // exactly.
    static_assert(sizeof kDateTime == sizeof data.dateTime);
    std::memcpy(data.software, kSoftware, sizeof kSoftware);
    std::memcpy(data.dateTime, kDateTime, sizeof kDateTime);
    return data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    elibRdGetFileType(input.data(), input.size());
    for (Reader read : kReaders) {
        for (int keep : {0, 1}) {
            read(input.data(), WorkArea(), input.size(), ELIB_WORK_AREA_SIZE, keep);
            // Held tags are queried straight after the keeping read, before the next read reuses
            // the work area. The read's result is not consulted, so the queries also follow failed
            // reads.
            if (keep == 1) {
                for (const HeldTag& held : kHeldTags) {
                    _ELIB_READ_HOLD_TAG tag{};
                    if (elibReadHoldTag(held.ifd, held.tag, &tag) == ELIB_OK && tag.count > 0) {
                        Check(tag.value != nullptr);
                    }
                }
                ELIB_ROI_INFO roi{};
                elibReadRoiInfoMoreDetailsTag(&roi);
            }
        }
    }
    const ELIB_REWRITE_DATA rewrite = Rewrite();
    using Rotate = int (*)(unsigned char*, ELIB_REWRITE_INFO*, uint64_t, const ELIB_REWRITE_DATA*);
    for (Rotate rotate : {Rotate{elibRotateStill}, Rotate{elibRotateTiff}, Rotate{elibRotateOrw}}) {
        // A rotation writes into its buffer, so each one starts from a fresh copy of the input.
        std::vector<uint8_t> copy = input;
        ELIB_REWRITE_INFO ranges[8] = {};
        if (rotate(copy.data(), ranges, copy.size(), &rewrite) == ELIB_OK) {
            for (const ELIB_REWRITE_INFO& range : ranges) {
                // Subtracting avoids a sum that could wrap, and the first test keeps the
                // difference from going below zero. With 100 bytes, position 90 and length 20
                // fail, as 20 exceeds 10. Entries left zeroed pass.
                Check(range.position <= copy.size() && range.length <= copy.size() - range.position);
            }
        }
    }
    std::vector<uint8_t> copy = input;
    ELIB_REWRITE_INFO ranges[8] = {};
    // Called outside the loop because its extra last argument does not fit the Rotate signature.
    elibRotateHeif(copy.data(), ranges, copy.size(), &rewrite, 3);
    return 0;
}
