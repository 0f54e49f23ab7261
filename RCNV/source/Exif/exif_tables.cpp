// The tag tables of the nine IFD types, the type sizes and the slots of the writer's field blocks.
//
// Write groups (bit m selects the row in write mode m): mode 0 writes everything including the
// multi-picture IFDs, mode 1 everything else, mode 2 leaves out the maker note, mode 3 also the
// 1st IFD. GPS rows carry only the GPS group bit (0x10): they are written whenever GPS is enabled.
//
// Read-modify columns (source kind 1 and 2): kind 1 re-saves the source file, keeping every
// value but the ones a re-save changes (Orientation, Software, DateTime, the pixel dimensions);
// kind 2 writes a developed copy, keeping the shooting data of the source and taking the image
// structure from the record. Tags that the Exif standard requires are indispensable in kind 2.
#include <array>

#include "exif_local.h"

namespace {

// The three masks occupy separate groups of four bits, so they can be joined: kNew |
// kIndispensable is 0x0F0F00.
constexpr uint64_t kOrigin = 0x0F;
constexpr uint64_t kNew = 0x0F00;
constexpr uint64_t kIndispensable = 0x0F0000;

constexpr uint16_t kAllModes = 0x0F;
constexpr uint16_t kFullModes = 0x03; // maker rows: not in modes 2 and 3
constexpr uint16_t kMpMode = 0x01;
constexpr uint16_t kGpsGroup = 0x10;

// The short form in which the tables below are written; Build turns it into _ELIB_TAG_TBL. The
// defaults describe the common row, and each setter returns a changed copy, so calls can be
// chained in a constant expression and a row states only where it differs.
struct Row {
    uint16_t tag;
    uint16_t type;
    uint16_t count;
    int64_t max = -2; // -2: same as count
    // Position of the row's bit in the 64-bit mask Build makes; -1 gives an empty mask.
    int bit = -1;
    uint16_t group = kAllModes;
    uint64_t rm1 = kOrigin;
    uint64_t rm2 = kOrigin;

    constexpr Row Max(int64_t m) const {
        Row r = *this;
        r.max = m;
        return r;
    }
    // Stores -1, which does not enlarge the slot: SlotSize then falls back to count. Locate in the
    // rewriter takes -1 as no limit and uses the entry's own count.
    constexpr Row Unlimited() const { return Max(-1); }
    constexpr Row Bit(int b) const {
        Row r = *this;
        r.bit = b;
        return r;
    }
    // Replaces the whole group and does not add to it, so the last call in a chain decides.
    constexpr Row Group(uint16_t g) const {
        Row r = *this;
        r.group = g;
        return r;
    }
    constexpr Row Kind1(uint64_t f) const {
        Row r = *this;
        r.rm1 = f;
        return r;
    }
    constexpr Row Kind2(uint64_t f) const {
        Row r = *this;
        r.rm2 = f;
        return r;
    }
};

constexpr Row TagRow(uint16_t tag, uint16_t type, uint16_t count) {
    return Row{tag, type, count};
}

constexpr uint32_t TypeSize(uint16_t type) {
    // Indexed by the TIFF type number: 3 (SHORT) takes 2 bytes, 4 (LONG) 4 and 5 (RATIONAL) 8.
    // Numbers above 12 give 0.
    constexpr uint8_t sizes[13] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? sizes[type] : 0;
}

// Bytes of a row's slot in a field block: the count (u32) and room for the row's largest value,
// rounded up to 8.
constexpr uint64_t SlotSize(uint16_t type, uint16_t count, int64_t max) {
    // The comparison is signed, so a max of -1 loses to count instead of turning into a huge size.
    const uint64_t n = max > count ? uint64_t(max) : count;
    // One SHORT needs 4 + 2 bytes and gets 8; one RATIONAL needs 4 + 8 and gets 16; a SHORT row
    // with max 128 needs 260 and gets 264.
    return (4 + n * TypeSize(type) + 7) / 8 * 8;
}

// Gives each row the position of its slot, counted from the start of its IFD's block, by adding up
// the slots before it. In the 0th IFD the first slots lie at 0, 8, 16 and 32, since 0x0102 with
// three SHORTs takes 16 bytes. Inserting, moving or resizing a row therefore shifts the slots
// behind it and changes the record's layout.
template <size_t N> constexpr std::array<_ELIB_TAG_TBL, N> Build(const Row (&rows)[N]) {
    std::array<_ELIB_TAG_TBL, N> t{};
    uint64_t pos = 0;
    for (size_t i = 0; i < N; ++i) {
        const Row& r = rows[i];
        // The -2 marker ends here: a finished table holds either a real maximum or -1.
        const int64_t max = r.max == -2 ? r.count : r.max;
        t[i] = _ELIB_TAG_TBL{
            r.tag,          r.group, r.type, r.count, 0, max, r.bit < 0 ? 0 : uint64_t(1) << r.bit,
            {r.rm1, r.rm2}, pos};
        pos += SlotSize(r.type, r.count, max);
    }
    return t;
}

// The end of the last slot is the size of the block. It must call SlotSize with the same values as
// Build, and as slots are multiples of 8, so is the block.
template <size_t N> constexpr uint64_t BlockSize(const std::array<_ELIB_TAG_TBL, N>& t) {
    return t[N - 1].fieldPos + SlotSize(t[N - 1].type, t[N - 1].count, t[N - 1].maxCount);
}

// Image-structure tags: refreshed from the record by a developed copy (kind 2).
constexpr uint64_t kStructure = kNew;
constexpr uint64_t kStructureRequired = kNew | kIndispensable;
constexpr uint64_t kKeepRequired = kOrigin | kIndispensable;
// The same bits as kStructureRequired, under a second name for the kind 1 column.
constexpr uint64_t kResave = kNew | kIndispensable;

// Orientation, Software and DateTime (0x0112, 0x0131, 0x0132) carry kResave because a re-save
// changes them. The rewriter looks up the same three rows and refuses an entry whose type differs
// from the row's. 0x8773 is unlimited, but its slot has room for the 3144 bytes of its count, 3152
// bytes in all.
constexpr Row kRows0th[] = {
    TagRow(0x0100, 3, 1).Bit(0).Kind2(kStructure),
    TagRow(0x0101, 3, 1).Bit(1).Kind2(kStructure),
    TagRow(0x0102, 3, 3).Bit(2).Kind2(kStructure),
    TagRow(0x0103, 3, 1).Bit(3).Kind2(kStructure),
    TagRow(0x0106, 3, 1).Bit(4).Kind2(kStructure),
    TagRow(0x010F, 2, 32).Bit(5),
    TagRow(0x0110, 2, 32).Bit(6),
    TagRow(0x0111, 4, 1).Bit(7).Kind2(kStructure),
    TagRow(0x0112, 3, 1).Kind1(kResave).Kind2(kStructure),
    TagRow(0x0115, 3, 1).Bit(8).Kind2(kStructure),
    TagRow(0x0116, 4, 1).Bit(9).Kind2(kStructure),
    TagRow(0x0117, 4, 1).Bit(10).Kind2(kStructure),
    TagRow(0x011A, 5, 1).Bit(11).Kind2(kStructureRequired),
    TagRow(0x011B, 5, 1).Bit(12).Kind2(kStructureRequired),
    TagRow(0x011C, 3, 1).Kind2(kStructure),
    TagRow(0x0128, 3, 1).Bit(13).Kind2(kStructureRequired),
    TagRow(0x0131, 2, 64).Kind1(kResave).Kind2(kStructure),
    TagRow(0x0132, 2, 20).Kind1(kResave).Kind2(kStructure),
    TagRow(0x013B, 2, 256),
    TagRow(0x013E, 5, 2),
    TagRow(0x013F, 5, 6),
    TagRow(0x0201, 4, 1).Unlimited(),
    TagRow(0x0202, 4, 1).Unlimited(),
    TagRow(0x0211, 5, 3),
    TagRow(0x0213, 3, 1).Bit(17).Kind2(kStructureRequired),
    TagRow(0x8298, 2, 512),
    TagRow(0x8769, 4, 1).Unlimited().Bit(18),
    TagRow(0x8773, 7, 3144).Unlimited(),
    TagRow(0x8825, 4, 1).Unlimited(),
    TagRow(0xC4A5, 7, 106).Unlimited(),
    TagRow(0xC4FA, 4, 4),
};

// The pixel dimensions 0xA002 and 0xA003 are the rows here that a re-save replaces. The maker note
// 0x927C is unlimited with a count of one byte, so its slot stays at 8 bytes however long the note
// is; it is also the one row left out of modes 2 and 3.
constexpr Row kRowsExif[] = {
    TagRow(0x829A, 5, 1),
    TagRow(0x829D, 5, 1),
    TagRow(0x8822, 3, 1),
    TagRow(0x8827, 3, 1).Max(128),
    TagRow(0x8830, 3, 1),
    TagRow(0x8831, 4, 1),
    TagRow(0x8832, 4, 1),
    TagRow(0x8833, 4, 1),
    TagRow(0x9000, 7, 4).Bit(0).Kind2(kKeepRequired),
    TagRow(0x9003, 2, 20).Bit(1),
    TagRow(0x9004, 2, 20).Bit(2),
    TagRow(0x9101, 7, 4).Bit(3).Kind2(kKeepRequired),
    TagRow(0x9102, 5, 1),
    TagRow(0x9201, 10, 1),
    TagRow(0x9202, 5, 1),
    TagRow(0x9203, 10, 1),
    TagRow(0x9204, 10, 1),
    TagRow(0x9205, 5, 1),
    TagRow(0x9207, 3, 1),
    TagRow(0x9208, 3, 1),
    TagRow(0x9209, 3, 1),
    TagRow(0x920A, 5, 1),
    TagRow(0x927C, 7, 1).Unlimited().Group(kFullModes),
    TagRow(0x9286, 7, 256),
    TagRow(0x9290, 2, 256),
    TagRow(0x9291, 2, 256),
    TagRow(0x9292, 2, 256),
    TagRow(0x9405, 10, 1),
    TagRow(0xA000, 7, 4).Bit(4).Kind2(kKeepRequired),
    TagRow(0xA001, 3, 1).Bit(5).Kind2(kStructureRequired),
    TagRow(0xA002, 4, 1).Bit(6).Kind1(kResave).Kind2(kStructureRequired),
    TagRow(0xA003, 4, 1).Bit(7).Kind1(kResave).Kind2(kStructureRequired),
    TagRow(0xA005, 4, 1).Unlimited().Bit(8),
    TagRow(0xA20E, 5, 1),
    TagRow(0xA20F, 5, 1),
    TagRow(0xA210, 3, 1),
    TagRow(0xA217, 3, 1),
    TagRow(0xA300, 7, 1),
    TagRow(0xA301, 7, 1),
    TagRow(0xA401, 3, 1),
    TagRow(0xA402, 3, 1),
    TagRow(0xA403, 3, 1),
    TagRow(0xA405, 3, 1),
    TagRow(0xA406, 3, 1),
    TagRow(0xA40A, 3, 1),
    TagRow(0xA40C, 3, 1),
    TagRow(0xA431, 2, 11).Max(12),
    TagRow(0xA432, 5, 4),
    TagRow(0xA433, 2, 13).Max(14),
    TagRow(0xA434, 2, 64),
    TagRow(0xA435, 2, 11).Max(12),
    TagRow(0xA460, 3, 1),
    TagRow(0xA500, 5, 1),
};

// The maker's own tags. Types and counts follow each tag's use; arrays whose length varies per
// file (see IsVariableMakerTag) keep the file's count.
constexpr Row M(uint16_t tag, uint16_t type, uint16_t count) {
    // A row that needs another group calls Group again, as the 0xB101 to 0xB214 rows do; the later
    // call overrides this one.
    return TagRow(tag, type, count).Group(kFullModes);
}
constexpr Row S(uint16_t tag) { // one SHORT
    return M(tag, 3, 1);
}

// The rows are not in tag order, so a lookup has to scan them. 0x102B and 0x102D each appear
// twice, once as SHORT and once as LONG, and FindRow tells them apart by the type in the file.
// Each of the two has its own slot.
constexpr Row kRowsMaker[] = {
    M(0x0000, 7, 4),
    M(0x0010, 2, 48),
    M(0x1000, 2, 8),
    S(0x1001),
    S(0x1002),
    S(0x1003),
    S(0x1004),
    S(0x1005),
    M(0x100A, 4, 2),
    S(0x100B),
    S(0x100D),
    S(0x100E),
    M(0x100F, 8, 1),
    S(0x1450),
    S(0x1010),
    S(0x1011),
    S(0x1021),
    S(0x1022),
    M(0x1023, 3, 2),
    S(0x1026),
    M(0x1027, 3, 30),
    S(0x1028),
    S(0x1029),
    S(0x102A),
    S(0x102B),
    S(0x102C),
    M(0x102D, 4, 1),
    S(0x102E),
    S(0x1030),
    S(0x1031),
    S(0x1032),
    S(0x1033),
    S(0x1034),
    S(0x1035),
    S(0x1037),
    S(0x1038),
    M(0x1040, 8, 1),
    M(0x1041, 8, 1),
    S(0x1042),
    S(0x1043),
    M(0x1044, 4, 1),
    S(0x1045),
    S(0x1046),
    S(0x1047),
    S(0x1048),
    S(0x1049),
    S(0x104A),
    S(0x104B),
    S(0x104C),
    S(0x104E),
    S(0x1050),
    S(0x1100),
    S(0x1101),
    S(0x1105),
    M(0x102B, 4, 1),
    M(0x102D, 3, 1),
    S(0x1102),
    S(0x1103),
    M(0x1150, 4, 1),
    S(0x1151),
    S(0x1152),
    S(0x1153),
    S(0x1154),
    S(0x1200),
    M(0x1201, 4, 1),
    S(0x1210),
    S(0x1300),
    S(0x1301),
    S(0x1302),
    S(0x1303),
    S(0x1304),
    S(0x1305),
    S(0x1400),
    S(0x1401),
    S(0x1402),
    S(0x1403),
    M(0x1404, 5, 1),
    M(0x1405, 5, 1),
    M(0x1406, 5, 1),
    M(0x1407, 5, 1),
    M(0x1408, 7, 4),
    M(0x1409, 7, 4),
    S(0x140A),
    S(0x140B),
    M(0x140C, 7, 4),
    S(0x1420),
    M(0x1422, 3, 3),
    S(0x1423),
    S(0x1424),
    S(0x1425),
    S(0x1427),
    M(0x1428, 3, 32),
    M(0x1430, 7, 129),
    M(0x1431, 9, 1),
    S(0x1432),
    S(0x1433),
    M(0x1434, 5, 1),
    S(0x1435),
    S(0x1436),
    M(0x1437, 4, 1),
    S(0x1438),
    M(0x1439, 2, 48),
    S(0x1443),
    S(0x1444),
    S(0x1445),
    M(0x1447, 2, 256),
    M(0x1448, 2, 256),
    M(0x144D, 10, 1),
    M(0x144E, 8, 1),
    M(0x144F, 8, 1),
    S(0x104D),
    M(0x3000, 7, 4),
    M(0x3010, 7, 4),
    M(0x3020, 7, 4),
    M(0x3810, 7, 4),
    M(0x3820, 7, 4),
    M(0x3821, 7, 4),
    M(0x3822, 7, 4),
    M(0x3823, 7, 4),
    M(0x4000, 7, 4),
    M(0x4001, 1, 1),
    S(0x4002),
    M(0x4003, 1, 1),
    S(0x4004),
    M(0x4005, 1, 1),
    S(0x4006),
    M(0x4007, 1, 1),
    S(0x4008),
    M(0x4009, 3, 64),
    M(0x400A, 3, 16),
    M(0x400B, 3, 16),
    M(0x4100, 3, 64),
    M(0x4101, 3, 64),
    M(0x4102, 3, 64),
    M(0x4103, 3, 64),
    M(0x4104, 3, 64),
    M(0x4105, 3, 64),
    M(0x4106, 7, 3840),
    M(0x4180, 3, 60),
    M(0x4181, 3, 60),
    M(0x4200, 3, 64),
    M(0x4201, 3, 64),
    M(0x4202, 3, 64),
    M(0x4203, 3, 64),
    M(0x4204, 3, 64),
    M(0x4205, 3, 64),
    M(0x4206, 3, 64),
    M(0x4208, 3, 64),
    M(0x4280, 3, 64),
    M(0x4281, 3, 64),
    M(0x4282, 7, 8).Unlimited(),
    M(0x4283, 3, 64),
    M(0x4284, 3, 64),
    M(0x4500, 7, 4),
    M(0x4510, 3, 2),
    S(0x4520),
    S(0x4521),
    S(0x4522),
    S(0x4523),
    S(0x4524),
    S(0x4525),
    S(0x4526),
    S(0x4527),
    S(0x4528),
    S(0x4529),
    M(0x452A, 7, 16),
    M(0x452B, 7, 16),
    M(0x452C, 7, 16),
    M(0x452D, 7, 16),
    M(0x452E, 7, 16),
    M(0x452F, 7, 16),
    M(0x4530, 7, 16),
    M(0x4531, 7, 16),
    S(0x4532),
    M(0x4533, 1, 1),
    M(0x4534, 2, 48),
    M(0x4535, 1, 1),
    M(0x4536, 2, 48),
    S(0x4537),
    M(0xB101, 4, 1).Group(kMpMode),
    M(0xB204, 4, 1).Group(kMpMode),
    M(0xB205, 10, 1).Group(kMpMode),
    M(0xB206, 5, 1).Group(kMpMode),
    M(0xB211, 4, 1).Group(kMpMode),
    M(0xB212, 4, 1).Group(kMpMode),
    M(0xB213, 4, 1).Group(kMpMode),
    M(0xB214, 4, 1).Group(kMpMode),
};

// Group 0 has no bit set, so neither a write mode nor the GPS group selects these rows. They still
// have slots and can be found by FindRow.
constexpr Row kRowsRoi[] = {
    TagRow(0x0100, 4, 1).Group(0),   TagRow(0x1000, 3, 1).Group(0),   TagRow(0x1001, 7, 32).Group(0),
    TagRow(0x1020, 4, 1).Group(0),   TagRow(0x1021, 7, 8).Group(0),   TagRow(0x1100, 3, 1).Group(0),
    TagRow(0x1110, 7, 256).Group(0), TagRow(0x1111, 7, 256).Group(0), TagRow(0x1112, 7, 256).Group(0),
};

// The count is 0, so the slot size comes from the maximum: 4 + 4 bytes, which makes this block 16
// bytes long.
constexpr Row kRowsInterop[] = {
    TagRow(0x0001, 2, 0).Max(4).Bit(0),
    TagRow(0x0002, 7, 0).Max(4).Bit(1),
};

constexpr Row G(uint16_t tag, uint16_t type, uint16_t count) {
    return TagRow(tag, type, count).Group(kGpsGroup);
}

// 0x0008 and 0x0012 have a maximum far above their count, and their slots follow the maximum: 4 +
// 128 bytes, rounded up to 136.
constexpr Row kRowsGps[] = {
    G(0x0000, 1, 4), G(0x0001, 2, 2),           G(0x0002, 5, 3),  G(0x0003, 2, 2),          G(0x0004, 5, 3),
    G(0x0005, 1, 1), G(0x0006, 5, 1),           G(0x0007, 5, 3),  G(0x0008, 2, 3).Max(128), G(0x0009, 2, 2),
    G(0x000A, 2, 2), G(0x000B, 5, 1),           G(0x000C, 2, 2),  G(0x000D, 5, 1),          G(0x0010, 2, 2),
    G(0x0011, 5, 1), G(0x0012, 2, 12).Max(128), G(0x001D, 2, 11),
};

constexpr Row T(uint16_t tag, uint16_t type, uint16_t count) { // 1st IFD: image structure of the thumbnail
    return TagRow(tag, type, count).Kind2(kStructure);
}

// Tags shared with the 0th IFD have the same bit numbers there, so a bit stands for the same tag
// in both tables; keep them in step. Bits 14 and 15 are given to 0x0201 and 0x0202 here, while
// their 0th IFD rows have none. T marks no row as indispensable, unlike the 0th IFD's resolution
// rows.
constexpr Row kRows1st[] = {
    T(0x0100, 3, 1).Bit(0),
    T(0x0101, 3, 1).Bit(1),
    T(0x0102, 3, 3).Bit(2),
    T(0x0103, 3, 1).Bit(3),
    T(0x0106, 3, 1).Bit(4),
    T(0x0111, 4, 1).Bit(7),
    T(0x0112, 3, 1).Kind1(kResave),
    T(0x0115, 3, 1).Bit(8),
    T(0x0116, 4, 1).Bit(9),
    T(0x0117, 4, 1).Bit(10),
    T(0x011A, 5, 1).Bit(11),
    T(0x011B, 5, 1).Bit(12),
    T(0x011C, 3, 1),
    T(0x0128, 3, 1).Bit(13),
    T(0x013B, 2, 256),
    T(0x0201, 4, 1).Unlimited().Bit(14),
    T(0x0202, 4, 1).Unlimited().Bit(15),
    T(0x0213, 3, 1).Bit(17),
};

constexpr Row kRowsMpIdx[] = {
    TagRow(0xB000, 7, 4).Unlimited().Group(kMpMode),
    TagRow(0xB001, 4, 1).Unlimited().Group(kMpMode),
    TagRow(0xB002, 7, 32).Unlimited().Group(kMpMode),
};

// 0xB000 is also in kRowsMpIdx, and the other four tags are in the maker table, so a tag finds the
// right row only together with its IFD type.
constexpr Row kRowsMpInf[] = {
    TagRow(0xB000, 7, 4).Unlimited().Group(kMpMode), TagRow(0xB101, 4, 1).Unlimited().Group(kMpMode),
    TagRow(0xB204, 4, 1).Unlimited().Group(kMpMode), TagRow(0xB205, 10, 1).Unlimited().Group(kMpMode),
    TagRow(0xB206, 5, 1).Unlimited().Group(kMpMode),
};

// The tables are built at compile time and live for the whole program, which lets kTables and the
// callers of elibGetTagTbl keep pointers into them.
constexpr auto ltaTagTblIFD0 = Build(kRows0th);
constexpr auto ltaTagTblExif = Build(kRowsExif);
constexpr auto ltaTagTblMaker = Build(kRowsMaker);
constexpr auto ltaTagTblRoiInfoMoreDetails = Build(kRowsRoi);
constexpr auto ltaTagTblTbd = Build(kRowsInterop);
constexpr auto ltaTagTblGPS = Build(kRowsGps);
constexpr auto ltaTagTblIFD1 = Build(kRows1st);
constexpr auto ltaTagTblMPIDX = Build(kRowsMpIdx);
constexpr auto ltaTagTblMPINF = Build(kRowsMpInf);

// kTables takes its row counts from these constants and not from the arrays, so a mismatch would
// make FindRow stop early or read past a table. Adding or removing a row means changing its
// constant too.
static_assert(ltaTagTblIFD0.size() == ELIB_ROWS_0TH && ltaTagTblExif.size() == ELIB_ROWS_EXIF);
static_assert(ltaTagTblMaker.size() == ELIB_ROWS_MAKER &&
              ltaTagTblRoiInfoMoreDetails.size() == ELIB_ROWS_ROI);
static_assert(ltaTagTblTbd.size() == ELIB_ROWS_INTEROP && ltaTagTblGPS.size() == ELIB_ROWS_GPS);
static_assert(ltaTagTblIFD1.size() == ELIB_ROWS_1ST && ltaTagTblMPIDX.size() == ELIB_ROWS_MPIDX);
static_assert(ltaTagTblMPINF.size() == ELIB_ROWS_MPINF);

struct TableRef {
    const _ELIB_TAG_TBL* rows;
    uint32_t count;
    uint64_t blockSize;
};

// The index is the IFD type number that callers pass, so the order is fixed: swapping two lines
// would give both types the wrong rows and block sizes.
constexpr TableRef kTables[9] = {
    {ltaTagTblIFD0.data(), ELIB_ROWS_0TH, BlockSize(ltaTagTblIFD0)},
    {ltaTagTblExif.data(), ELIB_ROWS_EXIF, BlockSize(ltaTagTblExif)},
    {ltaTagTblMaker.data(), ELIB_ROWS_MAKER, BlockSize(ltaTagTblMaker)},
    {ltaTagTblRoiInfoMoreDetails.data(), ELIB_ROWS_ROI, BlockSize(ltaTagTblRoiInfoMoreDetails)},
    {ltaTagTblTbd.data(), ELIB_ROWS_INTEROP, BlockSize(ltaTagTblTbd)},
    {ltaTagTblGPS.data(), ELIB_ROWS_GPS, BlockSize(ltaTagTblGPS)},
    {ltaTagTblIFD1.data(), ELIB_ROWS_1ST, BlockSize(ltaTagTblIFD1)},
    {ltaTagTblMPIDX.data(), ELIB_ROWS_MPIDX, BlockSize(ltaTagTblMPIDX)},
    {ltaTagTblMPINF.data(), ELIB_ROWS_MPINF, BlockSize(ltaTagTblMPINF)},
};

// Running sum of the block sizes: entry i is where the block of type i starts, and the tenth entry
// is the size of all nine. The GPS block, for example, starts 16 bytes after the Interop block.
// Growing one table moves the blocks of the later types.
constexpr std::array<uint64_t, 10> BlockBases() {
    std::array<uint64_t, 10> b{};
    for (int i = 0; i < 9; ++i) {
        b[i + 1] = b[i] + kTables[i].blockSize;
    }
    return b;
}
constexpr auto kBlockBase = BlockBases();
static_assert(kBlockBase[9] <= ELIB_ALL_FIELDS_SIZE, "the field blocks must fit the all-information record");

} // namespace

extern "C" {

// An unknown type gives null here and 0 from elibGetTotalTagCount, so a loop bounded by that count
// never touches the null pointer.
const _ELIB_TAG_TBL* elibGetTagTbl(uint32_t type) {
    return type < 9 ? kTables[type].rows : nullptr;
}

uint32_t elibGetTotalTagCount(uint32_t type) {
    return type < 9 ? kTables[type].count : 0;
}

} // extern "C"

namespace elib {

// Rows of a tag: the one whose type matches the file's, else the first with the tag.
const _ELIB_TAG_TBL* FindRow(uint32_t ifdType, uint16_t tag, uint16_t type, uint32_t* index) {
    if (ifdType >= 9) {
        return nullptr;
    }
    const TableRef& t = kTables[ifdType];
    const _ELIB_TAG_TBL* first = nullptr;
    uint32_t firstIndex = 0;
    for (uint32_t i = 0; i < t.count; ++i) {
        if (t.rows[i].tag != tag) {
            continue;
        }
        // An exact type match wins even when it comes later: 0x102B as LONG skips the SHORT row
        // above it and gets the second one.
        if (t.rows[i].type == type) {
            if (index != nullptr) {
                *index = i;
            }
            return &t.rows[i];
        }
        if (first == nullptr) {
            first = &t.rows[i];
            firstIndex = i;
        }
    }
    // When the tag is not in the table, index keeps what the caller put there, so test the
    // returned pointer before using it.
    if (first != nullptr && index != nullptr) {
        *index = firstIndex;
    }
    // This fallback row has a different type from the file's entry; a caller that needs the types
    // to agree must compare them, as Locate does.
    return first;
}

// Maker tags whose count varies per file: the reader keeps the file's count for them.
bool IsVariableMakerTag(uint16_t tag) {
    // The ranges begin just after 0x4100 and 0x4200, so those two give false although their rows
    // look like the neighbouring ones.
    return tag == 0x1428 || tag == 0x1447 || tag == 0x1448 || (tag >= 0x4009 && tag <= 0x400B) ||
           (tag >= 0x4101 && tag <= 0x4107) || tag == 0x4180 || tag == 0x4181 ||
           (tag >= 0x4201 && tag <= 0x4208) || (tag >= 0x4280 && tag <= 0x4284);
}

uint64_t FieldBlockBase(uint32_t ifdType) {
    // An unknown type gives 0, which is also the base of type 0, so the caller has to check the
    // type first. A row's slot lies at this base plus its fieldPos.
    return ifdType < 9 ? kBlockBase[ifdType] : 0;
}

uint64_t FieldSlotCapacity(const _ELIB_TAG_TBL& row) {
    // Leaves out the 4-byte count at the front but includes the padding: a single SHORT has a
    // capacity of 4 bytes. For an unlimited row this is the room for its count only, so longer
    // values do not fit the slot.
    return SlotSize(row.type, row.count, row.maxCount) - 4;
}

} // namespace elib
