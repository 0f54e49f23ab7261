// Every PTP operation end to end through the exported functions, against the simulated camera.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "DvlSimFixture.h"
#include "PtpDataSetBuilder.h"

namespace operations_test {

using namespace dvlptptest;

// Fixture for the callback test, kept apart from DvlOperations because TEST_F cannot use a fixture
// that takes a parameter; here OpenCamera() is called without a packet size.
class DvlCallbacks : public DvlSimTest {};

namespace {

// The parameter goes to OpenCamera, so the whole sequence runs once for each packet size in the
// instantiation below.
class DvlOperations : public DvlSimTest, public ::testing::WithParamInterface<size_t> {};

// Filled by Record on the library's thread and read by the test's thread, so both sides take the
// mutex before they touch events.
struct EventLog {
    std::mutex mutex;
    std::vector<std::pair<uint16_t, std::vector<uint32_t>>> events;
    uint64_t user = 0;
};

// The user value carries the address of an EventLog. The parameters are copied into a vector of
// their own, so the log does not depend on the library's buffer once the callback has returned.
int32_t Record(const void* device, uint16_t code, uint32_t* params, uint32_t count, uint64_t user) {
    EXPECT_EQ(device, nullptr);
    auto* log = reinterpret_cast<EventLog*>(user);
    std::lock_guard lock(log->mutex);
    log->events.push_back({code, std::vector<uint32_t>(params, params + count)});
    return 0;
}

// Polls up to 200 times with 10 ms between, about two seconds in all. The last call to done()
// catches a condition met during the final sleep; it also means done() runs again after it has
// first succeeded, so it must be repeatable.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace

// Walks one session through the operations in a fixed order. Later steps rest on earlier ones: the
// reads compare with what was added or set before, and the object is deleted only after its data,
// thumbnail and info have been checked.
TEST_P(DvlOperations, EveryOperationMatchesTheCamera) {
    void* s = OpenCamera(GetParam());
    ASSERT_NE(s, nullptr);
    // Far larger than the biggest packet tested: 200000 bytes need 196 packets even at 1024 bytes
    // each, so the transfer has to be put together from many reads.
    const Bytes big = Pattern(200000);
    const uint32_t object = camera->AddObject(big, kFirstStorage, Pattern(5000, 7));
    // A second object on the other card lets the two queries below differ: two objects over both
    // storages, one on the first alone.
    camera->AddObject(Pattern(10), kSecondStorage);

    DVL_PTP_DEVICE_INFO info;
    ASSERT_EQ(DVL_PTP_GetDeviceInfo(s, &info), 0u);
    EXPECT_STREQ(info.szModel, "Model X");
    EXPECT_STREQ(info.szSerialNumber, "SN-0042");

    // The count is the array's capacity on the way in and the number of entries on the way out: 4
    // becomes 2.
    uint32_t ids[4] = {}, count = 4;
    ASSERT_EQ(DVL_PTP_GetStorageIDs(s, ids, &count), 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ids[1], kSecondStorage);

    DVL_PTP_STORAGE_INFO storage;
    ASSERT_EQ(DVL_PTP_GetStorageInfo(s, kSecondStorage, &storage), 0u);
    EXPECT_STREQ(storage.szStorageDescription, "Second card");

    uint32_t n = 0;
    ASSERT_EQ(DVL_PTP_GetNumObjects(s, 0xFFFFFFFF, 0, &n), 0u);
    EXPECT_EQ(n, 2u);
    uint32_t handles[8] = {};
    count = 8;
    ASSERT_EQ(DVL_PTP_GetObjectHandles(s, kFirstStorage, 0, handles, &count), 0u);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(handles[0], object);

    DVL_PTP_OBJECT_INFO objectInfo;
    ASSERT_EQ(DVL_PTP_GetObjectInfo(s, object, &objectInfo), 0u);
    EXPECT_EQ(PACKED(objectInfo.dwObjectCompressedSize), big.size());
    EXPECT_STREQ(objectInfo.szFilename, "DSCF0001.JPG");

    Bytes buffer(big.size() + 100);
    // In: the room in the buffer, 200100 bytes. Out: the bytes received, 200000. The 100 spare
    // bytes show that the length comes from the camera's data and not from the buffer.
    uint32_t length = uint32_t(buffer.size());
    ASSERT_EQ(DVL_PTP_GetObject(s, object, buffer.data(), &length), 0u);
    ASSERT_EQ(length, big.size());
    EXPECT_TRUE(std::equal(big.begin(), big.end(), buffer.begin()));

    // Must be set again, since GetObject left the object's size in it. The thumbnail then brings
    // it from 6000 down to 5000.
    length = 6000;
    ASSERT_EQ(DVL_PTP_GetThumb(s, object, buffer.data(), &length), 0u);
    EXPECT_EQ(length, 5000u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 5000, Pattern(5000, 7).begin()));

    DVL_PTP_DEVICE_PROP_DESC_INT descInt{};
    int32_t values[4] = {};
    // The caller supplies the value array and its capacity before the call. All four slots are
    // filled here, while the string property further down offers four and gets three.
    descInt.dwNumberOfValues = 4;
    descInt.pValues = values;
    ASSERT_EQ(DVL_PTP_GetDevicePropDesc_Int(s, kIntProperty, &descInt), 0u);
    EXPECT_EQ(PACKED(descInt.nFactoryDefaultValue), 3);
    EXPECT_EQ(PACKED(descInt.nCurrentValue), 5);
    EXPECT_EQ(PACKED(descInt.dwNumberOfValues), 4u);
    EXPECT_EQ(values[3], 7);

    DVL_PTP_DEVICE_PROP_DESC_STR descStr{};
    char strings[4][256] = {};
    descStr.dwNumberOfValues = 4;
    descStr.pValues = strings;
    ASSERT_EQ(DVL_PTP_GetDevicePropDesc_Str(s, kStrProperty, &descStr), 0u);
    EXPECT_STREQ(descStr.szCurrentValue, "Standard");
    EXPECT_EQ(PACKED(descStr.dwNumberOfValues), 3u);
    EXPECT_STREQ(strings[1], "Vivid");

    SET_DEVICE_PROP_DATA set;
    // Wider than the type on purpose. As a 16-bit value 0x12345 loses its top digit and becomes
    // 0x2345, which travels low byte first as 45 23 and is read back below as 0x2345.
    set.nValue = 0x12345;
    ASSERT_EQ(DVL_PTP_SetDevicePropValue(s, kIntProperty, DVL_PTP_DATA_TYPE_UINT16, set), 0u);
    EXPECT_EQ(camera->Commands().back().data, (Bytes{0x45, 0x23}));
    int32_t value = 0;
    GET_DEVICE_PROP_DATA get;
    get.pValue = &value;
    ASSERT_EQ(DVL_PTP_GetDevicePropValue(s, kIntProperty, DVL_PTP_DATA_TYPE_UINT16, get, 4), 0u);
    EXPECT_EQ(value, 0x2345);
    set.pStr = "Vivid";
    ASSERT_EQ(DVL_PTP_SetDevicePropValue(s, kStrProperty, DVL_PTP_DATA_TYPE_STR, set), 0u);
    char text[32];
    get.pStr = text;
    ASSERT_EQ(DVL_PTP_GetDevicePropValue(s, kStrProperty, DVL_PTP_DATA_TYPE_STR, get, sizeof text), 0u);
    EXPECT_STREQ(text, "Vivid");
    ASSERT_EQ(DVL_PTP_ResetDevicePropValue(s), 0u);
    // A reset without a property goes out with 0xFFFFFFFF as its one parameter, and the integer
    // property then reads 3, the factory default seen in its description.
    EXPECT_EQ(camera->Commands().back().params, std::vector<uint32_t>{0xFFFFFFFF});
    get.pValue = &value;
    ASSERT_EQ(DVL_PTP_GetDevicePropValue(s, kIntProperty, DVL_PTP_DATA_TYPE_UINT16, get, 4), 0u);
    EXPECT_EQ(value, 3); // the factory default again

    // Vendor data both ways.
    const Bytes sent = Pattern(3000, 3);
    // One parameter is passed, 41. The simulated camera answers with the length it stored, 3000,
    // and with 42, which shows that both the data and the parameter arrived.
    uint32_t params[4] = {41, 0, 0, 0};
    Bytes data = sent;
    int32_t dataLength = int32_t(data.size());
    uint16_t responseCode = 0;
    uint32_t responseParams[5] = {};
    int32_t responseCount = 2;
    ASSERT_EQ(DVL_PTP_VendorExtensionOperation(s, kOpVendorStore, DVL_PTP_DATA_DIR_OUT, params, 1,
                                               data.data(), &dataLength, &responseCode, responseParams,
                                               &responseCount),
              0u);
    EXPECT_EQ(responseCode, 0x2001);
    EXPECT_EQ(responseParams[0], 3000u);
    EXPECT_EQ(responseParams[1], 42u);
    Bytes back(4096);
    // Capacity again, 4096, replaced by the 3000 bytes stored by the previous operation.
    dataLength = int32_t(back.size());
    ASSERT_EQ(DVL_PTP_VendorExtensionOperation(s, kOpVendorFetch, DVL_PTP_DATA_DIR_IN, params, 1, back.data(),
                                               &dataLength, &responseCode, responseParams, &responseCount),
              0u);
    ASSERT_EQ(dataLength, 3000);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), back.begin()));

    // Capture: a new object and its two events, delivered on the library's thread.
    EventLog log;
    // Registered before the capture, so that neither event can pass unheard. The log lives in this
    // function, so the callback has to be reset before the log goes out of scope.
    ASSERT_EQ(DVL_PTP_SetPtpEventCallback(s, Record, reinterpret_cast<uint64_t>(&log)), 0u);
    ASSERT_EQ(DVL_PTP_InitiateCapture(s, kFirstStorage, 0x3801), 0u);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(log.mutex);
        return log.events.size() == 2;
    }));
    {
        std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.events[0].first, 0x4002);
        ASSERT_EQ(log.events[0].second.size(), 1u);
        // The first event's single parameter is the handle of an object the camera now holds.
        EXPECT_TRUE(camera->HasObject(log.events[0].second[0]));
        EXPECT_EQ(log.events[1].first, 0x400D);
    }
    ASSERT_EQ(DVL_PTP_ResetPtpEventCallback(s), 0u);

    ASSERT_EQ(DVL_PTP_InitiateOpenCapture(s, kFirstStorage, 0), 0u);
    ASSERT_EQ(DVL_PTP_TerminateOpenCapture(s), 0u);
    EXPECT_EQ(camera->Commands().back().params, std::vector<uint32_t>{1});

    ASSERT_EQ(DVL_PTP_DeleteObject(s, object), 0u);
    EXPECT_FALSE(camera->HasObject(object));

    // The library's close sends nothing; the camera's session stays open.
    const size_t before = camera->Commands().size();
    ASSERT_EQ(DVL_PTP_CloseSession(s), 0u);
    EXPECT_EQ(camera->Commands().size(), before);
    EXPECT_TRUE(camera->SessionOpen());
}

INSTANTIATE_TEST_SUITE_P(PacketSizes, DvlOperations, ::testing::Values(64, 512, 1024));

TEST_F(DvlCallbacks, DvlCallbackMayRunOperationsAndResetItself) {
    // Static, because the lambda below must convert to a plain function pointer and so cannot
    // capture locals.
    static void* session = nullptr;
    static std::atomic<int> calls{0};
    session = OpenCamera();
    ASSERT_NE(session, nullptr);
    const auto callback = [](const void*, uint16_t, uint32_t*, uint32_t, uint64_t) -> int32_t {
        uint32_t ids[2], count = 2;
        EXPECT_EQ(DVL_PTP_GetStorageIDs(session, ids, &count), 0u);
        EXPECT_EQ(DVL_PTP_ResetPtpEventCallback(session), 0u);
        // Counted last, so a count of 1 tells the test that the operation and the reset have both
        // returned. If either blocked inside the callback, the wait below would run out and fail.
        ++calls;
        return 0;
    };
    ASSERT_EQ(DVL_PTP_SetPtpEventCallback(session, callback, 0), 0u);
    camera->QueueEvent(SimCamera::EventContainer(0x4008, 0, {1}));
    ASSERT_TRUE(WaitFor([] { return calls == 1; }));
    camera->QueueEvent(SimCamera::EventContainer(0x4008, 0, {2}));
    // Gives the second event time to arrive. The count must stay at 1, because the callback
    // removed itself during the first event.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(calls, 1);
}

} // namespace operations_test
