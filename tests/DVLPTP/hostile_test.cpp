// Every parser over hostile variants of valid data sets and containers: every truncation, every count
// and length set to 0, 1, 0xFF, 0xFFFF and 0xFFFFFFFF, and random byte flips. Each ends in a defined
// result, with counts within the capacity and the data received and strings ending inside their fields;
// the sanitizers watch every read and write.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Mutator.h"
#include "PtpDataSetBuilder.h"
#include "helper.h"

namespace hostile_test {

using namespace dvlptp;
using namespace dvlptptest;
using testsupport::Mutant;

namespace {

// The field positions recorded by the builder tell Mutants where the counts and lengths lie. A
// larger truncationStep thins out the truncations of big data sets. Callers pass fixed seeds, so
// that a failure can be repeated.
std::vector<Mutant> Hostile(const PtpDataSet& d, uint64_t seed, size_t truncationStep = 1) {
    std::vector<Mutant> m =
        testsupport::Mutants(d.Data(), d.Fields(), truncationStep, {0u, 1u, 0xFFu, 0xFFFFu, 0xFFFFFFFFu});
    for (Mutant& f : testsupport::RandomFlips(d.Data(), 300, 4, seed)) {
        m.push_back(std::move(f));
    }
    return m;
}

// strnlen stops at the field size, so the check itself stays inside a field that has no
// terminator.
bool Ends(const char* field) {
    return strnlen(field, kPtpStringField) < kPtpStringField;
}

// The data on the heap at its exact size, so that any read past it is seen.
struct Exact {
    // A vector may own spare capacity that would hide a short overrun, hence the copy into an
    // array of exactly the right size, which may be empty.
    explicit Exact(const Bytes& b) : data(new uint8_t[b.size()]), size(b.size()) {
        std::copy(b.begin(), b.end(), data.get());
    }
    // The reader borrows the bytes, so it must not outlive this object.
    PtpReader Reader() const { return PtpReader(data.get(), size); }
    std::unique_ptr<uint8_t[]> data;
    size_t size;
};

} // namespace

// The larger set has 300 operations and 600 properties, above the capacities of 256 and 512, so
// the cut to capacity is reached even where a mutant leaves the counts alone. It is truncated in
// steps of seven to keep the run short.
TEST(DvlHostileDataSets, DeviceInfo) {
    DeviceInfoFixture big;
    big.operations = 300;
    big.properties = 600;
    for (const auto& [d, step] :
         {std::pair{DeviceInfo(), size_t(1)}, std::pair{DeviceInfo(big), size_t(7)}}) {
        for (const Mutant& m : Hostile(d, 1, step)) {
            const Exact e(m.bytes);
            auto r = std::make_unique<DVL_PTP_DEVICE_INFO>();
            // A field the parser forgets to set then shows as an unterminated string or as a count
            // of 0x5A5A5A5A, which breaks the limits below.
            std::memset(r.get(), 0x5A, sizeof *r);
            // Damage is no error here: the call must return 0 for each mutant, with whatever could
            // be read.
            ASSERT_EQ(arrangeDevInfoData(e.data.get(), e.size, r.get()), 0u) << m.what;
            // Array elements are two bytes wide, so no count can be above half of the bytes
            // received.
            const uint32_t halves = uint32_t(e.size / 2);
            for (auto [count, capacity] : {std::pair{PACKED(r->dwOperationsSupportedCount), 256u},
                                           std::pair{PACKED(r->dwEventsSupportedCount), 256u},
                                           std::pair{PACKED(r->dwDevicePropertiesSupportedCount), 512u},
                                           std::pair{PACKED(r->dwCaptureFormatsCount), 256u},
                                           std::pair{PACKED(r->dwImageFormatsCount), 256u}}) {
                EXPECT_LE(count, capacity) << m.what;
                EXPECT_LE(count, halves) << m.what;
            }
            for (const char* s : {r->szVendorExtensionDesc, r->szManufacturer, r->szModel, r->szDeviceVersion,
                                  r->szSerialNumber}) {
                EXPECT_TRUE(Ends(s)) << m.what;
            }
        }
    }
}

TEST(DvlHostileDataSets, StorageAndObjectInfo) {
    for (const Mutant& m : Hostile(StorageInfo(), 2)) {
        const Exact e(m.bytes);
        auto r = std::make_unique<DVL_PTP_STORAGE_INFO>();
        std::memset(r.get(), 0x5A, sizeof *r);
        // The fill has no zero byte, so the last byte of each string is set by hand. A string that
        // stays unwritten still ends in its field, and the check fails only when a write removes
        // the end.
        r->szStorageDescription[255] = 0;
        r->szVolumeLabel[255] = 0;
        PtpReader reader = e.Reader();
        readStorageInfo(reader, *r);
        EXPECT_TRUE(Ends(r->szStorageDescription) && Ends(r->szVolumeLabel)) << m.what;
        // The reader stops at the end of the data even when a length claims more.
        EXPECT_LE(reader.Position(), e.size) << m.what;
    }
    for (const Mutant& m : Hostile(ObjectInfo(), 3)) {
        const Exact e(m.bytes);
        auto r = std::make_unique<DVL_PTP_OBJECT_INFO>();
        PtpReader reader = e.Reader();
        readObjectInfo(reader, *r);
        for (const char* s : {r->szFilename, r->szCaptureDate, r->szModificationDate, r->szKeywords}) {
            EXPECT_TRUE(Ends(s)) << m.what;
        }
    }
}

TEST(DvlHostileDataSets, Arrays) {
    PtpDataSet d;
    d.Values({1, 2, 3, 4, 5, 6}, "count");
    for (const Mutant& m : Hostile(d, 4)) {
        const Exact e(m.bytes);
        // The set holds six values, so capacities 0, 1 and 4 are limited by the caller's room and
        // 64 by the data. The vector has exactly that many elements, which lets the sanitizers see
        // a write beyond them.
        for (uint32_t capacity : {0u, 1u, 4u, 64u}) {
            std::vector<uint32_t> values(capacity);
            PtpReader reader = e.Reader();
            const uint32_t n = readUint32Array(reader, values.data(), capacity);
            EXPECT_LE(n, capacity) << m.what;
            // Each stored value needs four bytes of input, so a huge claimed count can't produce
            // values that were never received.
            EXPECT_LE(n, e.size / 4) << m.what;
        }
    }
}

TEST(DvlHostileDataSets, IntegerPropertyDescriptions) {
    const PtpDataSet sets[] = {
        PropDescInt(1, 0xFF, 1, 0, {}),
        PropDescInt(2, 3, 5, 1, {0, 9, 1}),
        PropDescInt(4, 3, 5, 2, {1, 2, 3, 4, 5, 6}),
        PropDescInt(6, 3, 5, 2, {1, 2, 3}),
        PropDescInt(3, 3, 5, 1, {1, 2, 3}),
    };
    // Each set gets its own seed, so that the random flips differ between them.
    uint64_t seed = 10;
    for (const PtpDataSet& d : sets) {
        for (const Mutant& m : Hostile(d, seed++)) {
            const Exact e(m.bytes);
            for (uint32_t capacity : {0u, 4u}) {
                std::vector<int32_t> values(capacity);
                DVL_PTP_DEVICE_PROP_DESC_INT r{};
                // The field works both ways: on entry it holds the room in pValues, on return the
                // number of values stored. A capacity of 0 goes with a null pointer, which must
                // not be written through.
                r.dwNumberOfValues = capacity;
                r.pValues = capacity ? values.data() : nullptr;
                PtpReader reader = e.Reader();
                const PropDescResult result = readDevicePropDescInt(reader, r);
                if (result == PropDescResult::Ok) {
                    EXPECT_LE(PACKED(r.dwNumberOfValues), capacity) << m.what;
                } else {
                    // A changed type field can make the data set something other than an integer
                    // description. That is the one failure allowed; a short or damaged set must
                    // still give Ok.
                    EXPECT_EQ(result, PropDescResult::WrongType) << m.what;
                }
            }
        }
    }
}

TEST(DvlHostileDataSets, StringPropertyDescriptionsAndValues) {
    // The range form is given no list of values, so its minimum, maximum and step are appended by
    // hand. Their lengths are named so that the mutants reach them as well.
    PtpDataSet range = PropDescStr("a", "bc", 1, {});
    range.Str("min", "minimum length").Str("max", "maximum length").Str("1", "step length");
    const PtpDataSet sets[] = {PropDescStr("def", "cur", 2, {"one", "two", "three", "four"}), range};
    uint64_t seed = 20;
    for (const PtpDataSet& d : sets) {
        for (const Mutant& m : Hostile(d, seed++)) {
            const Exact e(m.bytes);
            // Room for three strings is less than the four in the first set, so the cut happens
            // even without damage.
            for (uint32_t capacity : {0u, 3u}) {
                auto values = std::make_unique<char[][256]>(capacity);
                auto r = std::make_unique<DVL_PTP_DEVICE_PROP_DESC_STR>();
                r->dwNumberOfValues = capacity;
                r->pValues = capacity ? values.get() : nullptr;
                PtpReader reader = e.Reader();
                const PropDescResult result = readDevicePropDescStr(reader, *r);
                if (result != PropDescResult::Ok) {
                    EXPECT_EQ(result, PropDescResult::WrongType) << m.what;
                    continue;
                }
                for (const char* s : {r->szFactoryDefaultValue, r->szCurrentValue}) {
                    EXPECT_TRUE(Ends(s)) << m.what;
                }
                // The branch follows the form flag as it was read, because a mutant may have
                // changed it from the one the set was built with. Each form fills its own fields.
                if (r->dwFormFlag == 2) {
                    // This has to stop the test, since the loop below uses the count as its limit
                    // and would index past the array.
                    ASSERT_LE(PACKED(r->dwNumberOfValues), capacity) << m.what;
                    for (uint32_t i = 0; i < r->dwNumberOfValues; ++i) {
                        EXPECT_TRUE(Ends(values[i])) << m.what;
                    }
                } else if (r->dwFormFlag == 1) {
                    for (const char* s : {r->szMinimumValue, r->szMaximumValue, r->szStepSize}) {
                        EXPECT_TRUE(Ends(s)) << m.what;
                    }
                }
            }
        }
    }

    PtpDataSet value;
    value.Str("a value of some length", "value length");
    for (const Mutant& m : Hostile(value, 30)) {
        const Exact e(m.bytes);
        // The buffer is exactly as long as stated: 0 leaves no room even for a terminator, 1 room
        // for nothing else, 5 cuts the text and 300 holds all of it.
        for (uint32_t length : {0u, 1u, 5u, 300u}) {
            std::vector<char> buffer(length);
            GET_DEVICE_PROP_DATA d;
            d.pStr = buffer.data();
            PtpReader reader = e.Reader();
            // A damaged string still counts as a value that was read, so the result is true for
            // each mutant and length.
            EXPECT_TRUE(readDevicePropValue(reader, DVL_PTP_DATA_TYPE_STR, d, length)) << m.what;
        }
    }
}

TEST(DvlHostileContainers, ResponsesAndEvents) {
    for (uint16_t type : {kContainerResponse, kContainerEvent}) {
        PtpDataSet d;
        // The valid length is 12 + 3 * 4 = 24. Each container goes to both parsers, so each also
        // meets the type it has to refuse.
        d.U32(24, "length").U16(type, "type").U16(0x2001).U32(1).U32(10).U32(11).U32(12);
        for (const Mutant& m : Hostile(d, 40 + type)) {
            const Exact e(m.bytes);
            // 9 and 0xFFFFFFFF ask for more than the five parameter slots of PTPContainer, which
            // must not lead to a write beyond them.
            for (uint32_t wanted : {0u, 1u, 5u, 9u, 0xFFFFFFFFu}) {
                PTPContainer c;
                const int result = parseResponseContainer(e.data.get(), e.size, wanted, c);
                if (result == 0) {
                    // The subtraction two lines below is unsigned. With fewer bytes than a header
                    // it would wrap to a huge number and let any count pass, so the size is
                    // checked first.
                    EXPECT_GE(e.size, kContainerHeader) << m.what;
                    EXPECT_LE(c.dwNumParams, std::min<uint32_t>(wanted, 5)) << m.what;
                    EXPECT_LE(c.dwNumParams, (e.size - kContainerHeader) / 4) << m.what;
                } else {
                    EXPECT_EQ(result, kContainerRefused) << m.what;
                }
            }
            PTPContainer c;
            if (parseEventContainer(e.data.get(), e.size, c)) {
                EXPECT_LE(c.dwNumParams, 5u) << m.what;
                EXPECT_LE(c.dwNumParams, (e.size - kContainerHeader) / 4) << m.what;
            }
        }
    }
}

} // namespace hostile_test
