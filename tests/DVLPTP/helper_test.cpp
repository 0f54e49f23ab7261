// The bounded reader, the support routines and the USB containers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PtpDataSetBuilder.h"
#include "helper.h"

namespace helper_test {

using namespace dvlptp;
using dvlptptest::Bytes;
using dvlptptest::PtpDataSet;

namespace {

// Takes ints so that the byte lists in the tests need no casts; the conversion keeps the low eight
// bits of each.
Bytes Of(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) {
        out.push_back(uint8_t(b));
    }
    return out;
}

} // namespace

// Values are little-endian, and bytes missing at the end read as zero. After U16 has taken 34 12,
// U32 finds only AA: it gives 0xAA and moves the position to 3, the end, not to 6.
TEST(DvlHelperReader, ReadsPastTheEndAsZerosAndStopsThere) {
    const Bytes b = Of({0x34, 0x12, 0xAA});
    PtpReader r(b.data(), b.size());
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.U32(), 0xAAu);
    EXPECT_EQ(r.Position(), 3u);
    EXPECT_EQ(r.U64(), 0u);
    EXPECT_EQ(r.Position(), 3u);

    // A null pointer counts as no data whatever size comes with it, so nothing is left to read.
    PtpReader empty(nullptr, 100);
    EXPECT_EQ(empty.U32(), 0u);
    EXPECT_EQ(empty.Left(), 0u);
}

// Elements gives the smallest of the claimed count, the capacity and the number of whole elements
// in the bytes left. Ten bytes hold two elements of four bytes, and the odd two bytes count for
// nothing.
TEST(DvlHelperReader, ClaimedCountsAreBoundedByCapacityAndWholeElements) {
    const Bytes b(10, 0);
    PtpReader r(b.data(), b.size());
    EXPECT_EQ(r.Elements(0xFFFFFFFFu, 100, 4), 2u);
    EXPECT_EQ(r.Elements(1, 100, 4), 1u);
    EXPECT_EQ(r.Elements(7, 0, 4), 0u);
    // With both limits at their maximum only the data bounds the result, so the arithmetic must
    // not wrap.
    EXPECT_EQ(r.Elements(UINT64_MAX, UINT64_MAX, 1), 10u);
    // The position becomes 8, counted from 0, because the calls to Elements above did not move the
    // reader.
    r.SkipElements(2, 4);
    EXPECT_EQ(r.Position(), 8u);
    // Two bytes are left, less than one element, yet the claimed count is far larger: the reader
    // goes to the end at 10 and stays there.
    r.SkipElements(0xFFFFFFFFu, 4);
    EXPECT_EQ(r.Position(), 10u);
    r.Skip(UINT64_MAX);
    EXPECT_EQ(r.Position(), 10u);
}

// Signed types are sign-extended to 32 bits and unsigned ones are not: the byte FE gives
// 0xFFFFFFFE as INT8 and 0xFE as UINT8. A type without a size here, such as an array or a string,
// reads as 0 and consumes nothing, so a caller can't count on the reader having passed such a
// value.
TEST(DvlHelperTypes, SizesAndValuesByType) {
    struct Case {
        uint32_t type;
        uint32_t size;
        Bytes bytes;
        uint32_t value;
    };
    const Case cases[] = {
        {DVL_PTP_DATA_TYPE_INT8, 1, Of({0xFE}), 0xFFFFFFFEu},
        {DVL_PTP_DATA_TYPE_UINT8, 1, Of({0xFE}), 0xFEu},
        {DVL_PTP_DATA_TYPE_INT16, 2, Of({0x00, 0x80}), 0xFFFF8000u},
        {DVL_PTP_DATA_TYPE_UINT16, 2, Of({0x00, 0x80}), 0x8000u},
        {DVL_PTP_DATA_TYPE_INT32, 4, Of({1, 2, 3, 0x84}), 0x84030201u},
        {DVL_PTP_DATA_TYPE_UINT32, 4, Of({1, 2, 3, 4}), 0x04030201u},
        {7, 0, Of({1, 2, 3, 4, 5, 6, 7, 8}), 0}, // INT64
        {0x4002, 0, Of({1, 0, 0, 0, 9}), 0},     // an array
        {DVL_PTP_DATA_TYPE_STR, 0, Of({2, 0x41, 0, 0, 0}), 0},
        {0, 0, Of({1}), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getDataSize(c.type), c.size) << c.type;
        PtpReader r(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(getIntData(r, c.type), c.value) << c.type;
        EXPECT_EQ(r.Position(), c.size) << c.type;
    }
}

// The value is first cut to the width of the type, then extended by its sign. As INT16, 0x18000
// becomes 0x8000 and then 0xFFFF8000; as INT8, 0x17F becomes 0x7F, whose sign bit is clear. No
// bytes are swapped on this host, as the 32-bit cases show, and a string type gives 0.
TEST(DvlHelperTypes, ChangeEndianCutsToTheTypeAndExtendsBack) {
    EXPECT_EQ(changeEndian(DVL_PTP_DATA_TYPE_UINT16, 0x12345), 0x2345u);
    EXPECT_EQ(changeEndian(DVL_PTP_DATA_TYPE_INT16, 0x18000), 0xFFFF8000u);
    EXPECT_EQ(changeEndian(DVL_PTP_DATA_TYPE_UINT8, 0x1FF), 0xFFu);
    EXPECT_EQ(changeEndian(DVL_PTP_DATA_TYPE_INT8, 0x17F), 0x7Fu);
    EXPECT_EQ(changeEndian(DVL_PTP_DATA_TYPE_INT32, 0x87654321), 0x87654321u);
    EXPECT_EQ(changeEndian(DVL_PTP_DATA_TYPE_UINT32, 0x87654321), 0x87654321u);
    EXPECT_EQ(changeEndian(DVL_PTP_DATA_TYPE_STR, 0x87654321), 0u);
}

// The result is the reader's position, not the number of bytes read: widths 1, 2 and 4 give 1, 3
// and 7. The three calls share one reader, so their order matters.
TEST(DvlHelperTypes, FixedReadersReturnThePositionAfterTheValue) {
    const Bytes b = Of({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
    PtpReader r(b.data(), b.size());
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    EXPECT_EQ(ptpBytesToUint8(&u8, r), 1u);
    EXPECT_EQ(ptpBytesToUint16AndChangeEndian(&u16, r), 3u);
    EXPECT_EQ(ptpBytesToUint32AndChangeEndian(&u32, r), 7u);
    EXPECT_EQ(u8, 0x11);
    EXPECT_EQ(u16, 0x3322);
    EXPECT_EQ(u32, 0x77665544u);
}

// The first byte N counts 16-bit units, terminator included, so "abc" takes 1 + 4 * 2 = 9 bytes.
// Only the low byte of each unit is kept. A unit 0x3100 therefore ends the text early, but the
// reader still passes all N units, so that the next field starts at the right place. Without a
// terminator the last unit gives way to one, and "ABC" becomes "AB".
TEST(DvlHelperString, NarrowsUnitsIntoTheField) {
    struct Case {
        std::string what;
        Bytes bytes;
        std::string text;
        size_t position;
    };
    const Case cases[] = {
        {"abc", PtpDataSet().Str("abc").Data(), "abc", 9},
        {"empty (N = 0)", Of({0}), "", 1},
        {"high bytes dropped", Of({3, 0x41, 0x30, 0x42, 0x31, 0, 0}), "AB", 7},
        {"a zero low byte ends the text", Of({4, 0x41, 0, 0x00, 0x31, 0x43, 0, 0, 0}), "A", 9},
        {"no terminator unit", Of({3, 0x41, 0, 0x42, 0, 0x43, 0}), "AB", 7},
        {"cut short", Of({5, 0x41, 0, 0x42}), "AB", 4},
    };
    for (const Case& c : cases) {
        char field[kPtpStringField];
        // The fill has no zero byte, so a missing terminator would show up in the comparison.
        std::memset(field, 'x', sizeof field);
        PtpReader r(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(ptpBytesToString(field, r), c.position) << c.what;
        EXPECT_EQ(std::string(field), c.text) << c.what;
    }
}

// N is one byte, so 255 units are the most a string can claim: 254 characters and a terminator at
// index 254. The byte at index 255 must keep its fill.
TEST(DvlHelperString, TheLongestStringEndsInsideTheField) {
    Bytes raw{255};
    for (int i = 0; i < 255; ++i) {
        raw.push_back('q');
        raw.push_back(0);
    }
    char field[kPtpStringField];
    std::memset(field, 'x', sizeof field);
    PtpReader r(raw.data(), raw.size());
    EXPECT_EQ(ptpBytesToString(field, r), raw.size());
    EXPECT_EQ(std::string(field), std::string(254, 'q'));
    EXPECT_EQ(field[255], 'x'); // exactly N bytes written
}

// Both directions count the terminator in the size they are given and cut the text to make room
// for it. The dvlptp prefix keeps the calls apart from the C library function of the same name.
TEST(DvlHelperString, WideToNarrowAndBack) {
    const uint16_t wide[] = {'M', 0x0100 | 'o', 'd', 0, 'x'};
    char narrow[8];
    std::memset(narrow, 'x', sizeof narrow);
    EXPECT_EQ(dvlptp::wcstombs(narrow, wide, sizeof narrow), 0);
    EXPECT_STREQ(narrow, "Mod");
    std::memset(narrow, 'x', sizeof narrow);
    // A size of 3 leaves room for two characters and the terminator.
    EXPECT_EQ(dvlptp::wcstombs(narrow, wide, 3), 0);
    EXPECT_STREQ(narrow, "Mo");
    EXPECT_EQ(dvlptp::wcstombs(nullptr, wide, 3), kHelperBadArgument);
    EXPECT_EQ(dvlptp::wcstombs(narrow, nullptr, 3), kHelperBadArgument);

    uint16_t units[6];
    uint32_t bytes = 0;
    EXPECT_EQ(ascii2UnicodeAndChangeEndian("abc", units, 6, &bytes, 1), 0);
    // The byte count includes the terminator: (3 + 1) * 2 = 8.
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(units[0], 'a');
    EXPECT_EQ(units[3], 0);
    EXPECT_EQ(ascii2UnicodeAndChangeEndian("abcdefgh", units, 6, &bytes, 0), 0);
    // Eight characters don't fit into six units, so five are kept with a terminator, which makes
    // 12 bytes.
    EXPECT_EQ(bytes, 12u);
    EXPECT_EQ(units[4], 'e');
    EXPECT_EQ(units[5], 0);
    EXPECT_EQ(ascii2UnicodeAndChangeEndian(nullptr, units, 6, &bytes, 0), kHelperBadArgument);
}

TEST(DvlHelperContainer, CommandAndDataHeaders) {
    const uint32_t params[] = {0x10001, 2, 3, 4, 5};
    // The code is cut to 16 bits, from 0x11014 to 0x1014, and the length covers the 12 header
    // bytes themselves.
    EXPECT_EQ(buildCommandContainer(0x11014, 1, nullptr, 0), Of({12, 0, 0, 0, 1, 0, 0x14, 0x10, 1, 0, 0, 0}));
    const Bytes two = buildCommandContainer(0x1006, 7, params, 2);
    EXPECT_EQ(two, Of({20, 0, 0, 0, 1, 0, 6, 0x10, 7, 0, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0}));
    // Five parameters are the most a container holds, 12 + 5 * 4 = 32 bytes. Six of them, or a
    // count without a pointer, give an empty result instead of a shortened command.
    EXPECT_EQ(buildCommandContainer(0x1006, 7, params, 5).size(), 32u);
    EXPECT_TRUE(buildCommandContainer(0x1006, 7, params, 6).empty());
    EXPECT_TRUE(buildCommandContainer(0x1006, 7, nullptr, 1).empty());

    uint8_t header[kContainerHeader];
    // Only the header is built, but its length field already includes the three payload bytes to
    // follow: 12 + 3 = 15.
    ASSERT_TRUE(buildDataContainerHeader(header, 0x1016, 9, 3));
    EXPECT_EQ(Bytes(header, header + 12), Of({15, 0, 0, 0, 2, 0, 0x16, 0x10, 9, 0, 0, 0}));
    // The length field has 32 bits. This payload brings it to exactly 0xFFFFFFFF; one byte more
    // would wrap, so it is refused.
    EXPECT_TRUE(buildDataContainerHeader(header, 0x1016, 9, 0xFFFFFFFFull - 12));
    EXPECT_FALSE(buildDataContainerHeader(header, 0x1016, 9, 0xFFFFFFFFull - 11));
}

TEST(DvlHelperContainer, ResponseAndEventRules) {
    // The length written in the header and the number of bytes returned are set apart from each
    // other, so that a case can make them disagree. Parameters are numbered from 100, so that a
    // shifted read shows.
    const auto container = [](uint32_t length, uint16_t type, size_t params, size_t actual) {
        PtpDataSet d;
        d.U32(length).U16(type).U16(0x2001).U32(5);
        for (size_t i = 0; i < params; ++i) {
            d.U32(uint32_t(100 + i));
        }
        Bytes b = d.Data();
        b.resize(actual);
        return b;
    };
    struct Case {
        std::string what;
        Bytes bytes;
        uint32_t wanted;
        int result;
        uint32_t params;
    };
    // The claimed length must equal the bytes received, neither more nor less. The parameter count
    // is then the smallest of the number wanted, five and the whole parameters present: 22 bytes
    // give (22 - 12) / 4 = 2.
    const Case cases[] = {
        {"no parameter", container(12, 3, 0, 12), 1, 0, 0},
        {"three of five wanted", container(24, 3, 3, 24), 5, 0, 3},
        {"one of three wanted", container(24, 3, 3, 24), 1, 0, 1},
        {"never more than five", container(40, 3, 7, 40), 9, 0, 5},
        {"a part parameter is not one", container(22, 3, 3, 22), 5, 0, 2},
        {"length above the bytes", container(24, 3, 3, 20), 5, -3, 0},
        {"length below the bytes", container(16, 3, 3, 24), 5, -3, 0},
        {"shorter than a header", container(8, 3, 0, 8), 5, -3, 0},
        {"length 0", container(0, 3, 0, 0), 5, -3, 0},
        {"an event is no response", container(12, 4, 0, 12), 5, -3, 0},
    };
    for (const Case& c : cases) {
        PTPContainer out;
        EXPECT_EQ(parseResponseContainer(c.bytes.data(), c.bytes.size(), c.wanted, out), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(out.wCode, 0x2001) << c.what;
            EXPECT_EQ(out.dwTransactionID, 5u) << c.what;
            EXPECT_EQ(out.dwNumParams, c.params) << c.what;
            for (uint32_t i = 0; i < c.params; ++i) {
                EXPECT_EQ(out.dwParams[i], 100 + i) << c.what;
            }
        }
    }

    PTPContainer event;
    const Bytes e = container(20, 4, 2, 20);
    ASSERT_TRUE(parseEventContainer(e.data(), e.size(), event));
    EXPECT_EQ(event.dwNumParams, 2u);
    EXPECT_EQ(event.dwParams[1], 101u);
    // Events take no wanted count, so the limit of five alone cuts these eight parameters.
    const Bytes big = container(44, 4, 8, 44);
    ASSERT_TRUE(parseEventContainer(big.data(), big.size(), event));
    EXPECT_EQ(event.dwNumParams, 5u);
    // These are dropped in turn for being shorter than a header, for claiming 20 bytes with 16
    // present, and for carrying the response type.
    for (const Bytes& dropped : {container(8, 4, 0, 8), container(20, 4, 2, 16), container(12, 3, 0, 12)}) {
        EXPECT_FALSE(parseEventContainer(dropped.data(), dropped.size(), event));
    }
    EXPECT_FALSE(parseEventContainer(nullptr, 12, event));
}

} // namespace helper_test
