// The data-set parsers on fixtures from the data-set builder, the edge cases named for each.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "PtpDataSetBuilder.h"
#include "helper.h"

namespace datasets_test {

using namespace dvlptp;
using namespace dvlptptest;

namespace {

// The reader gets a bare pointer and a length, so keep the bytes alive while it is in use.
PtpReader ReaderOf(const Bytes& b) {
    return PtpReader(b.data(), b.size());
}

// Every byte is 0x5A, so a field the parser forgets to write shows up as 0x5A5A or as a run of 'Z'
// and cannot pass for zero. The memset suits only plain records without constructors or owned
// members.
template <class Record> std::unique_ptr<Record> Garbage() {
    auto r = std::make_unique<Record>();
    std::memset(r.get(), 0x5A, sizeof(Record));
    return r;
}

} // namespace

// The expected values are the defaults of DeviceInfoFixture. Fields follow each other without
// markers, so one read with the wrong width would spoil those after it, down to the serial number.
TEST(DvlDataSetDeviceInfo, ParsesEveryFieldInOrder) {
    const Bytes b = DeviceInfo().Data();
    auto r = Garbage<DVL_PTP_DEVICE_INFO>();
    ASSERT_EQ(arrangeDevInfoData(b.data(), b.size(), r.get()), 0u);
    EXPECT_EQ(PACKED(r->wStandardVersion), 100);
    EXPECT_EQ(PACKED(r->dwVendorExtensionID), 0x0Eu);
    EXPECT_EQ(PACKED(r->wVendorExtensionVersion), 200);
    EXPECT_STREQ(r->szVendorExtensionDesc, "vendor ext");
    EXPECT_EQ(PACKED(r->wFunctionalMode), 1);
    EXPECT_EQ(PACKED(r->dwOperationsSupportedCount), 3u);
    EXPECT_EQ(PACKED(r->wOperationsSupported[2]), 0x1002);
    // Three operations were sent, so the fourth slot must have been cleared by the parser; Garbage
    // had left 0x5A5A there.
    EXPECT_EQ(PACKED(r->wOperationsSupported[3]), 0); // the record is zero-filled
    EXPECT_EQ(PACKED(r->dwEventsSupportedCount), 2u);
    EXPECT_EQ(PACKED(r->wEventsSupported[1]), 0x4001);
    EXPECT_EQ(PACKED(r->dwDevicePropertiesSupportedCount), 4u);
    EXPECT_EQ(PACKED(r->wDevicePropertiesSupported[3]), 0x5003);
    EXPECT_EQ(PACKED(r->dwCaptureFormatsCount), 1u);
    EXPECT_EQ(PACKED(r->wCaptureFormats[0]), 0x3801);
    EXPECT_EQ(PACKED(r->dwImageFormatsCount), 2u);
    EXPECT_EQ(PACKED(r->wImageFormats[1]), 0x3000);
    EXPECT_STREQ(r->szManufacturer, "Maker");
    EXPECT_STREQ(r->szModel, "Model X");
    EXPECT_STREQ(r->szDeviceVersion, "1.02");
    EXPECT_STREQ(r->szSerialNumber, "SN-0042");
}

// Lists longer than the record's arrays are cut to 256 operations, 256 events and 512 properties,
// and the counts report what was stored. The parser must still step over the rest, here 44
// operations, or the following fields would be read from the wrong place.
TEST(DvlDataSetDeviceInfo, LongListsStoreWhatFitsAndSayHowMany) {
    DeviceInfoFixture f;
    f.operations = 300;
    f.events = 300;
    f.properties = 900;
    const Bytes b = DeviceInfo(f).Data();
    // The 1500 two-byte codes alone make 3000 bytes. This stops the test if the fixture no longer
    // builds a data set beyond 3072.
    ASSERT_GT(b.size(), 3072u);
    auto r = std::make_unique<DVL_PTP_DEVICE_INFO>();
    ASSERT_EQ(arrangeDevInfoData(b.data(), b.size(), r.get()), 0u);
    EXPECT_EQ(PACKED(r->dwOperationsSupportedCount), 256u);
    // Entry i of the fixture's list is 0x1000 + i, so the last one stored is 0x10FF and the cut
    // drops the tail, not the head.
    EXPECT_EQ(PACKED(r->wOperationsSupported[255]), 0x1000 + 255);
    EXPECT_EQ(PACKED(r->dwDevicePropertiesSupportedCount), 512u);
    EXPECT_EQ(PACKED(r->wDevicePropertiesSupported[511]), 0x5000 + 511);
    EXPECT_EQ(PACKED(r->dwEventsSupportedCount), 256u); // read after the cut list
    EXPECT_EQ(PACKED(r->wEventsSupported[255]), 0x4000 + 255);
    EXPECT_EQ(PACKED(r->dwCaptureFormatsCount), 1u);
    EXPECT_STREQ(r->szModel, "Model X");
    EXPECT_STREQ(r->szSerialNumber, "SN-0042");
}

TEST(DvlDataSetDeviceInfo, NullRecordAndEmptyStrings) {
    const Bytes b = DeviceInfo().Data();
    EXPECT_EQ(arrangeDevInfoData(b.data(), b.size(), nullptr), kDevInfoNullRecord);
    // A null pointer with a length of 10 is a read failure, while null with length 0, further
    // down, is an empty data set and succeeds. The temporary record lives until the whole
    // expression has been evaluated.
    EXPECT_EQ(arrangeDevInfoData(nullptr, 10, Garbage<DVL_PTP_DEVICE_INFO>().get()), kDevInfoReadFailure);

    DeviceInfoFixture f;
    f.serial = "";
    f.description = "";
    const Bytes e = DeviceInfo(f).Data();
    // Starting from garbage shows that an empty string is written as a terminator and not skipped.
    auto r = Garbage<DVL_PTP_DEVICE_INFO>();
    ASSERT_EQ(arrangeDevInfoData(e.data(), e.size(), r.get()), 0u);
    EXPECT_STREQ(r->szSerialNumber, "");
    EXPECT_STREQ(r->szVendorExtensionDesc, "");
    EXPECT_STREQ(r->szModel, "Model X");

    // Nothing received: every field reads as zero.
    auto z = Garbage<DVL_PTP_DEVICE_INFO>();
    ASSERT_EQ(arrangeDevInfoData(nullptr, 0, z.get()), 0u);
    EXPECT_EQ(PACKED(z->dwOperationsSupportedCount), 0u);
    EXPECT_STREQ(z->szModel, "");
}

TEST(DvlDataSetStorageAndObject, FieldsInTableOrder) {
    const Bytes s = StorageInfo().Data();
    DVL_PTP_STORAGE_INFO si{};
    PtpReader rs = ReaderOf(s);
    readStorageInfo(rs, si);
    EXPECT_EQ(PACKED(si.wStorageType), 4);
    EXPECT_EQ(PACKED(si.wFilesystemType), 2);
    // Both capacities are multiples of 2 to the 32nd, so a parser that took only the low 32 bits
    // would return 0 here.
    EXPECT_EQ(PACKED(si.qwMaxCapacity), 32ull << 30);
    EXPECT_EQ(PACKED(si.qwFreeSpaceInBytes), 20ull << 30);
    EXPECT_EQ(PACKED(si.dwFreeSpaceInImages), 1234u);
    EXPECT_STREQ(si.szStorageDescription, "SD card");
    EXPECT_STREQ(si.szVolumeLabel, "CARD1");

    const Bytes o = ObjectInfo().Data();
    DVL_PTP_OBJECT_INFO oi{};
    PtpReader ro = ReaderOf(o);
    readObjectInfo(ro, oi);
    EXPECT_EQ(PACKED(oi.dwStorageID), 0x10001u);
    EXPECT_EQ(PACKED(oi.wObjectFormat), 0x3801);
    EXPECT_EQ(PACKED(oi.dwObjectCompressedSize), 5000000u);
    EXPECT_EQ(PACKED(oi.wThumbFormat), 0x3808);
    EXPECT_EQ(PACKED(oi.dwThumbPixWidth), 160u);
    EXPECT_EQ(PACKED(oi.dwImagePixHeight), 4000u);
    EXPECT_EQ(PACKED(oi.dwImageBitDepth), 24u);
    EXPECT_EQ(PACKED(oi.dwSequenceNumber), 7u);
    // The strings close the data set, so they come out right only if the numeric fields before
    // them were read at their proper widths.
    EXPECT_STREQ(oi.szFilename, "DSCF0001.JPG");
    EXPECT_STREQ(oi.szCaptureDate, "20240101T101010");
    EXPECT_STREQ(oi.szModificationDate, "20240102T111111");
    EXPECT_STREQ(oi.szKeywords, "holiday");
}

// The same record is parsed into twice. A reader that skipped strings of length zero would leave
// "beach" from the first object in the second.
TEST(DvlDataSetStorageAndObject, AnEmptyStringReplacesThePreviousContent) {
    auto oi = Garbage<DVL_PTP_OBJECT_INFO>();
    const Bytes first = ObjectInfo("beach").Data();
    PtpReader r1 = ReaderOf(first);
    readObjectInfo(r1, *oi);
    EXPECT_STREQ(oi->szKeywords, "beach");
    const Bytes second = ObjectInfo("").Data();
    PtpReader r2 = ReaderOf(second);
    readObjectInfo(r2, *oi);
    EXPECT_STREQ(oi->szKeywords, "");

    auto si = Garbage<DVL_PTP_STORAGE_INFO>();
    const Bytes s = StorageInfo("", "").Data();
    PtpReader rs = ReaderOf(s);
    readStorageInfo(rs, *si);
    EXPECT_STREQ(si->szStorageDescription, "");
    EXPECT_STREQ(si->szVolumeLabel, "");
}

// The list starts with a 32-bit count that may be wrong, so the result is the smallest of three
// numbers: a claim of 10 with a capacity of 8 and two values received gives 2.
TEST(DvlDataSetArray, CountIsTheLeastOfClaimCapacityAndValuesReceived) {
    struct Case {
        std::string what;
        Bytes bytes;
        uint32_t capacity;
        uint32_t count;
    };
    const Bytes two = PtpDataSet().Values({0x10001, 0x20001}).Data();
    Bytes claimsTen = two;
    // Changes the low byte of the count, turning 2 into 10 while the two values stay as they were.
    claimsTen[0] = 10;
    const Case cases[] = {
        {"capacity 1 of two storages", two, 1, 1},
        {"capacity 4 of two storages", two, 4, 2},
        {"capacity 0", two, 0, 0},
        {"claims ten, two received", claimsTen, 8, 2},
        {"nothing received", {}, 8, 0},
    };
    for (const Case& c : cases) {
        // One slot more than the capacity serves as a guard and must keep its marker. It also
        // gives the capacity 0 case a valid pointer.
        std::vector<uint32_t> values(c.capacity + 1, 0xEEEEEEEE);
        PtpReader r = ReaderOf(c.bytes);
        EXPECT_EQ(readUint32Array(r, values.data(), c.capacity), c.count) << c.what;
        for (uint32_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(values[i], i == 0 ? 0x10001u : 0x20001u) << c.what;
        }
        EXPECT_EQ(values[c.capacity], 0xEEEEEEEEu) << c.what;
    }
}

// dwNumberOfValues works both ways: the caller puts in the capacity of pValues and reads back how
// many were written. The type decides how raw bytes widen to 32 bits: 0xFFFE is -2 as INT16 but
// 65534 as UINT16. A capacity of 0x10001 counts as 1, so only the 7 of {7, 8} is stored.
TEST(DvlDataSetPropDescInt, ValuesByTypeAndForm) {
    struct Case {
        std::string what;
        Bytes bytes;
        uint32_t capacity;
        int32_t factory;
        int32_t current;
        uint32_t form;
        std::vector<int32_t> values; // range: min, max, step; enumeration: the values written
    };
    const Case cases[] = {
        {"UINT8 default 3 current 5", PropDescInt(2, 3, 5, 0, {}).Data(), 4, 3, 5, 0, {}},
        {"INT8 sign-extended", PropDescInt(1, 0xFF, 0x80, 0, {}).Data(), 4, -1, -128, 0, {}},
        {"INT16 range", PropDescInt(3, 0xFFFE, 2, 1, {0xFFF0, 0x10, 1}).Data(), 4, -2, 2, 1, {-16, 16, 1}},
        {"UINT16 range",
         PropDescInt(4, 0xFFFE, 2, 1, {0, 0xFFFF, 1}).Data(),
         4,
         0xFFFE,
         2,
         1,
         {0, 0xFFFF, 1}},
        {"six values into four",
         PropDescInt(6, 1, 2, 2, {10, 20, 30, 40, 50, 60}).Data(),
         4,
         1,
         2,
         2,
         {10, 20, 30, 40}},
        {"six values into none", PropDescInt(6, 1, 2, 2, {10, 20, 30, 40, 50, 60}).Data(), 0, 1, 2, 2, {}},
        {"only the low 16 bits of the capacity",
         PropDescInt(5, 1, 2, 2, {7, 8}).Data(),
         0x10001,
         1,
         2,
         2,
         {7}},
        {"another form flag lists values", PropDescInt(2, 1, 2, 3, {}).Data(), 4, 1, 2, 3, {}},
    };
    for (const Case& c : cases) {
        // Eight slots hold more than any case writes, so the marker after the last expected value
        // is still inside the vector.
        std::vector<int32_t> values(8, -99);
        DVL_PTP_DEVICE_PROP_DESC_INT r{};
        r.dwNumberOfValues = c.capacity;
        r.pValues = values.data();
        PtpReader reader = ReaderOf(c.bytes);
        ASSERT_EQ(readDevicePropDescInt(reader, r), PropDescResult::Ok) << c.what;
        EXPECT_EQ(PACKED(r.wDevicePropertyCode), 0x5005) << c.what;
        EXPECT_EQ(PACKED(r.dwGetSet), 1u) << c.what;
        EXPECT_EQ(PACKED(r.nFactoryDefaultValue), c.factory) << c.what;
        EXPECT_EQ(PACKED(r.nCurrentValue), c.current) << c.what;
        EXPECT_EQ(PACKED(r.dwFormFlag), c.form) << c.what;
        // For a range, the case's values stand for minimum, maximum and step and do not go through
        // the array. Without a form there is nothing more to check.
        if (c.form == 1) {
            EXPECT_EQ(PACKED(r.nMinimumValue), c.values[0]) << c.what;
            EXPECT_EQ(PACKED(r.nMaximumValue), c.values[1]) << c.what;
            EXPECT_EQ(PACKED(r.nStepSize), c.values[2]) << c.what;
        } else if (c.form >= 2) {
            // Flags 2 and above are read as lists, so the count must have been replaced by the
            // number written, 0 for an empty one.
            EXPECT_EQ(PACKED(r.dwNumberOfValues), c.values.size()) << c.what;
            for (size_t i = 0; i < c.values.size(); ++i) {
                EXPECT_EQ(values[i], c.values[i]) << c.what;
            }
            EXPECT_EQ(values[c.values.size()], -99) << c.what;
        }
    }
}

// Strings, arrays, integers wider than 32 bits and undefined types do not fit the record's 32-bit
// fields.
TEST(DvlDataSetPropDescInt, TypesWithoutAnIntegerValueAreRefused) {
    for (uint16_t type : {0, 7, 8, 9, 10, 0x4002, 0xFFFF}) {
        PtpDataSet d;
        // Eight bytes follow the type and access fields, so the refusal comes from the type and
        // not from missing input.
        d.U16(0x5005).U16(type).U8(1).U32(0x02020202).U32(0x02020202);
        DVL_PTP_DEVICE_PROP_DESC_INT r{};
        PtpReader reader = ReaderOf(d.Data());
        EXPECT_EQ(readDevicePropDescInt(reader, r), PropDescResult::WrongType) << type;
    }
}

// NullValues is due only if at least one value would be written, that is, when both the capacity
// and the list are non-empty. A range or a missing form does not need the array, so a null one is
// accepted there even with a capacity of 4.
TEST(DvlDataSetPropDescInt, ANullArrayMattersOnlyWhenValuesAreDue) {
    struct Case {
        std::string what;
        Bytes bytes;
        uint32_t capacity;
        PropDescResult result;
    };
    const Case cases[] = {
        {"enumeration with values", PropDescInt(2, 1, 2, 2, {1, 2}).Data(), 4, PropDescResult::NullValues},
        {"enumeration, capacity 0", PropDescInt(2, 1, 2, 2, {1, 2}).Data(), 0, PropDescResult::Ok},
        {"empty enumeration", PropDescInt(2, 1, 2, 2, {}).Data(), 4, PropDescResult::Ok},
        {"range", PropDescInt(2, 1, 2, 1, {0, 9, 1}).Data(), 4, PropDescResult::Ok},
        {"no form", PropDescInt(2, 1, 2, 0, {}).Data(), 4, PropDescResult::Ok},
    };
    for (const Case& c : cases) {
        // The empty braces leave pValues null for every case.
        DVL_PTP_DEVICE_PROP_DESC_INT r{};
        r.dwNumberOfValues = c.capacity;
        PtpReader reader = ReaderOf(c.bytes);
        EXPECT_EQ(readDevicePropDescInt(reader, r), c.result) << c.what;
    }
}

// Covers a list cut to its capacity, a range, a null array and a wrong type. Two of three strings
// fit, so the third row of values must keep its 'x'.
TEST(DvlDataSetPropDescStr, StringsByForm) {
    char values[3][256];
    std::memset(values, 'x', sizeof values);
    auto r = Garbage<DVL_PTP_DEVICE_PROP_DESC_STR>();
    r->dwNumberOfValues = 2;
    r->pValues = values;
    const Bytes b = PropDescStr("", "cur", 2, {"one", "two", "three"}).Data();
    PtpReader reader = ReaderOf(b);
    ASSERT_EQ(readDevicePropDescStr(reader, *r), PropDescResult::Ok);
    EXPECT_EQ(PACKED(r->wDevicePropertyCode), 0xD001);
    EXPECT_EQ(PACKED(r->dwDataType), 0xFFFFu);
    EXPECT_EQ(PACKED(r->dwGetSet), 1u);
    EXPECT_STREQ(r->szFactoryDefaultValue, "");
    EXPECT_STREQ(r->szCurrentValue, "cur");
    EXPECT_EQ(PACKED(r->dwFormFlag), 2u);
    EXPECT_EQ(PACKED(r->dwNumberOfValues), 2u);
    EXPECT_STREQ(values[0], "one");
    EXPECT_STREQ(values[1], "two");
    EXPECT_EQ(values[2][0], 'x');

    auto range = Garbage<DVL_PTP_DEVICE_PROP_DESC_STR>();
    range->pValues = nullptr;
    // The builder is called with the range form and no values, and the three strings are appended
    // by hand in the order minimum, maximum, step.
    PtpDataSet d = PropDescStr("a", "b", 1, {});
    d.Str("min").Str("max").Str("1");
    PtpReader rr = ReaderOf(d.Data());
    ASSERT_EQ(readDevicePropDescStr(rr, *range), PropDescResult::Ok);
    EXPECT_STREQ(range->szMinimumValue, "min");
    EXPECT_STREQ(range->szMaximumValue, "max");
    EXPECT_STREQ(range->szStepSize, "1");

    auto nullValues = std::make_unique<DVL_PTP_DEVICE_PROP_DESC_STR>();
    nullValues->dwNumberOfValues = 2;
    // A new reader over the same bytes, because the first one has already moved through them.
    PtpReader rn = ReaderOf(b);
    EXPECT_EQ(readDevicePropDescStr(rn, *nullValues), PropDescResult::NullValues);

    Bytes integer = PropDescInt(2, 1, 2, 0, {}).Data();
    PtpReader ri = ReaderOf(integer);
    // The type is refused even though this integer description has no form and so asks for no
    // values.
    EXPECT_EQ(readDevicePropDescStr(ri, *nullValues), PropDescResult::WrongType);
}

// The caller's length rules a string: a longer buffer is filled up with zeros, a shorter one cuts
// the text, and with length 3 "abc" has no terminator at all. Callers cannot count on one unless
// there is room for it.
TEST(DvlDataSetPropValue, StringsFillTheBufferAndIntegersByType) {
    const Bytes abc = PtpDataSet().Str("abc").Data();
    struct Case {
        uint32_t length;
        std::string expected; // the whole buffer
    };
    // The explicit sizes matter, because a std::string built from the bare literal would stop at
    // its first zero.
    for (const Case& c : {Case{8, std::string("abc\0\0\0\0\0", 8)}, Case{3, "abc"}, Case{2, "ab"},
                          Case{4, std::string("abc\0", 4)}}) {
        // The extra character is a guard: nothing may be written past the given length.
        std::string buffer(c.length + 1, 'x');
        GET_DEVICE_PROP_DATA dst;
        dst.pStr = buffer.data();
        PtpReader r = ReaderOf(abc);
        ASSERT_TRUE(readDevicePropValue(r, DVL_PTP_DATA_TYPE_STR, dst, c.length));
        EXPECT_EQ(buffer.substr(0, c.length), c.expected) << c.length;
        EXPECT_EQ(buffer[c.length], 'x') << c.length;
    }

    struct IntCase {
        uint32_t type;
        Bytes bytes;
        int32_t value;
    };
    const IntCase ints[] = {
        {DVL_PTP_DATA_TYPE_INT8, {0x80}, -128},
        {DVL_PTP_DATA_TYPE_UINT8, {0x80}, 128},
        {DVL_PTP_DATA_TYPE_INT16, {0xFF, 0xFF}, -1},
        {DVL_PTP_DATA_TYPE_UINT16, {0x34, 0x12}, 0x1234},
        {DVL_PTP_DATA_TYPE_UINT32, {1, 2, 3, 4}, 0x04030201},
    };
    // Whatever its width, the value lands in a full int32_t. INT8 0x80 becomes -128 and UINT8 0x80
    // becomes 128, so all four bytes of the old 77 must be replaced.
    for (const IntCase& c : ints) {
        int32_t value = 77;
        GET_DEVICE_PROP_DATA dst;
        dst.pValue = &value;
        PtpReader r = ReaderOf(c.bytes);
        ASSERT_TRUE(readDevicePropValue(r, c.type, dst, 4)) << c.type;
        EXPECT_EQ(value, c.value) << c.type;
    }
    // For a refused type the destination must stay untouched. The bytes of "abc" give the reader
    // enough input, so the type is what decides.
    for (uint32_t type : {0u, 7u, 8u, 0x4002u}) {
        int32_t value = 77;
        GET_DEVICE_PROP_DATA dst;
        dst.pValue = &value;
        PtpReader r = ReaderOf(abc);
        EXPECT_FALSE(readDevicePropValue(r, type, dst, 4)) << type;
        EXPECT_EQ(value, 77) << type;
    }
}

// The opposite direction to readDevicePropValue. Integers are cut to the width of their type, so
// 0x12345 as UINT16 sends 45 23. A string starts with a character count that includes the
// terminator: "abc" counts 4 and the empty string 1. Type 7 succeeds with no bytes, while type 0
// fails.
TEST(DvlDataSetPropValue, EncodingForTheCamera) {
    struct Case {
        std::string what;
        uint32_t type;
        SET_DEVICE_PROP_DATA value;
        bool ok;
        Bytes bytes;
    };
    // 254 characters and the terminator make 255, the most a one-byte count can hold. Both strings
    // must outlive the values made from them, since str stores only the pointer.
    const std::string longest(254, 'w');
    const std::string tooLong(255, 'w');
    const auto str = [](const char* s) {
        SET_DEVICE_PROP_DATA v;
        v.pStr = s;
        return v;
    };
    const auto num = [](int32_t n) {
        SET_DEVICE_PROP_DATA v;
        v.nValue = n;
        return v;
    };
    const Case cases[] = {
        {"abc", DVL_PTP_DATA_TYPE_STR, str("abc"), true, {4, 0x61, 0, 0x62, 0, 0x63, 0, 0, 0}},
        {"empty string", DVL_PTP_DATA_TYPE_STR, str(""), true, {1, 0, 0}},
        {"UINT16 0x12345", DVL_PTP_DATA_TYPE_UINT16, num(0x12345), true, {0x45, 0x23}},
        {"INT8 -1", DVL_PTP_DATA_TYPE_INT8, num(-1), true, {0xFF}},
        {"UINT32", DVL_PTP_DATA_TYPE_UINT32, num(0x01020304), true, {4, 3, 2, 1}},
        {"INT64 has no size here", 7, num(5), true, {}},
        {"type 0", 0, num(5), false, {}},
        {"null string", DVL_PTP_DATA_TYPE_STR, str(nullptr), false, {}},
        {"255 characters", DVL_PTP_DATA_TYPE_STR, str(tooLong.c_str()), false, {}},
    };
    for (const Case& c : cases) {
        uint8_t area[kPropValueArea];
        // Starts at a value no case expects, so a success that left the length unset would be
        // noticed.
        uint32_t length = 999;
        ASSERT_EQ(encodeDevicePropValue(c.type, c.value, area, length), c.ok) << c.what;
        // After a refusal neither the area nor the length is looked at.
        if (c.ok) {
            EXPECT_EQ(Bytes(area, area + length), c.bytes) << c.what;
        }
    }
    uint8_t area[kPropValueArea];
    uint32_t length = 0;
    ASSERT_TRUE(encodeDevicePropValue(DVL_PTP_DATA_TYPE_STR, str(longest.c_str()), area, length));
    // One count byte and 255 characters of two bytes make 511. The last 'w', character 253, has
    // its low byte at 1 + 2 * 253 = 507, and the terminator starts at 509.
    EXPECT_EQ(length, 511u);
    EXPECT_EQ(area[0], 255);
    EXPECT_EQ(area[509], 0);
    EXPECT_EQ(area[507], 'w');
}

} // namespace datasets_test
