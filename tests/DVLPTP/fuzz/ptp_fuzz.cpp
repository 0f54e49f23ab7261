// libFuzzer entry of one PTP parser, chosen when compiling. The input is the data received; the
// record's capacities are the fuzzed data's first byte where a parser takes one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "helper.h"

using namespace dvlptp;

namespace {

// Feeds arbitrary bytes to one PTP parser and aborts when the result breaks a bound, which
// libFuzzer records as a crash. One DVLPTP_FUZZ_ macro per build selects the branch; without one,
// compilation stops. The capacity and reader are prepared up front for the branches that need
// them.
[[maybe_unused]] void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

[[maybe_unused]] bool Ends(const char* field) {
    // strnlen stops at the field's size, so an unterminated field yields exactly kPtpStringField
    // and fails the test.
    return strnlen(field, kPtpStringField) < kPtpStringField;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Ranges from 0 to 15: a first byte of 35 gives 3. That byte also stays part of the parsed
    // input.
    const uint32_t capacity = size > 0 ? data[0] % 16 : 0;
    PtpReader reader(data, size);
    (void)capacity;
    (void)reader;
#if defined(DVLPTP_FUZZ_DeviceInfo)
    auto r = std::make_unique<DVL_PTP_DEVICE_INFO>();
    // Has to return 0 for every input, even an empty one.
    Check(arrangeDevInfoData(data, size, r.get()) == 0);
    Check(r->dwOperationsSupportedCount <= 256 && r->dwDevicePropertiesSupportedCount <= 512);
    Check(Ends(r->szModel) && Ends(r->szSerialNumber));
#elif defined(DVLPTP_FUZZ_StorageInfo)
    auto r = std::make_unique<DVL_PTP_STORAGE_INFO>();
    readStorageInfo(reader, *r);
    Check(Ends(r->szStorageDescription) && Ends(r->szVolumeLabel));
#elif defined(DVLPTP_FUZZ_ObjectInfo)
    auto r = std::make_unique<DVL_PTP_OBJECT_INFO>();
    readObjectInfo(reader, *r);
    Check(Ends(r->szFilename) && Ends(r->szKeywords));
#elif defined(DVLPTP_FUZZ_Uint32Array)
    std::vector<uint32_t> values(capacity);
    Check(readUint32Array(reader, values.data(), capacity) <= capacity);
#elif defined(DVLPTP_FUZZ_PropDescInt)
    std::vector<int32_t> values(capacity);
    DVL_PTP_DEVICE_PROP_DESC_INT r{};
    r.dwNumberOfValues = capacity;
    r.pValues = values.data();
    // dwNumberOfValues goes in as the capacity and is checked as a count only for form flags from
    // 2 up.
    if (readDevicePropDescInt(reader, r) == PropDescResult::Ok && r.dwFormFlag >= 2) {
        Check(r.dwNumberOfValues <= capacity);
    }
#elif defined(DVLPTP_FUZZ_PropDescStr)
    auto values = std::make_unique<char[][256]>(capacity);
    auto r = std::make_unique<DVL_PTP_DEVICE_PROP_DESC_STR>();
    r->dwNumberOfValues = capacity;
    r->pValues = values.get();
    if (readDevicePropDescStr(reader, *r) == PropDescResult::Ok) {
        Check(Ends(r->szCurrentValue));
        if (r->dwFormFlag == 2) {
            Check(r->dwNumberOfValues <= capacity);
        }
    }
#elif defined(DVLPTP_FUZZ_PropValue)
    // Nothing is checked afterwards; a write past the exactly sized buffer shows only under a
    // memory checker such as AddressSanitizer.
    std::vector<char> buffer(capacity);
    GET_DEVICE_PROP_DATA d;
    d.pStr = buffer.data();
    readDevicePropValue(reader, DVL_PTP_DATA_TYPE_STR, d, capacity);
#elif defined(DVLPTP_FUZZ_ResponseContainer)
    PTPContainer c;
    // Success is 0 here, but true for parseEventContainer.
    if (parseResponseContainer(data, size, capacity, c) == 0) {
        Check(c.dwNumParams <= 5 && c.dwNumParams <= capacity);
    }
#elif defined(DVLPTP_FUZZ_EventContainer)
    PTPContainer c;
    if (parseEventContainer(data, size, c)) {
        Check(c.dwNumParams <= 5 && size >= kContainerHeader);
    }
#else
#error "no parser chosen"
#endif
    return 0;
}
