// The device layer: enumeration and its filter, replugged cameras, response and event containers, the
// close that sends nothing, the location ID and the readers' end.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "DeviceLayerWrapper.h"
#include "DvlSimFixture.h"
#include "dllmain.h"

namespace DeviceLayer_test {

using namespace dvlptptest;

// The tests here share the simulated bus, so a camera plugged in by one step stays listed for the
// next until it is unplugged. OpenSecondCamera needs the fixture's camera to be plugged in
// already: it expects exactly two handles and takes handles[1] as the new one.
class DvlDeviceLayer : public DvlSimTest {
protected:
    // A second camera plugged in beside the fixture's open one and in a session; handles lists both.
    std::shared_ptr<SimCamera> OpenSecondCamera(std::vector<const void*>& handles) {
        auto second = bus->Plug(CameraIdentity("two"), 512);
        handles = Enumerate();
        if (handles.size() != 2 || DVL_PTP_OpenSession(DVL_Open(handles[1])) != 0) {
            // ASSERT macros need a void function, so the failure is recorded and nullptr returned;
            // callers must check for it before going on.
            ADD_FAILURE() << "a second camera in a session expected";
            return nullptr;
        }
        return second;
    }
};

namespace {

// The callback adds events while the test thread polls, so the list is touched only under the
// mutex.
struct Seen {
    std::mutex mutex;
    std::vector<std::pair<uint16_t, std::vector<uint32_t>>> events;
};
// Nothing empties this list, so another test that registers Record would have to clear it first.
Seen g_seen;

// Copies the parameters into a vector, so the record does not depend on the caller's buffer after
// the return.
int32_t Record(const void*, uint16_t code, uint32_t* params, uint32_t count, uint64_t) {
    std::lock_guard lock(g_seen.mutex);
    g_seen.events.push_back({code, std::vector<uint32_t>(params, params + count)});
    return 0;
}

size_t SeenCount() {
    std::lock_guard lock(g_seen.mutex);
    return g_seen.events.size();
}

// Ends the library from a callback, then lets the held camera's event read fail.
struct ExitInCallback {
    std::shared_ptr<SimCamera> held;
    // Set last in the callback, so a test that sees true knows that the exit has returned and the
    // held read was released.
    std::atomic<bool> done{false};
};
ExitInCallback g_exitInCallback;

// The order is the point of the test: DVL_Exit must return while the other reader is still inside
// its read. Releasing the read first would let that reader finish before the library does.
int32_t ExitLibrary(const void*, uint16_t, uint32_t*, uint32_t, uint64_t) {
    DVL_Exit();
    g_exitInCallback.held->ReleaseEventReads(dvlptp::PipeStatus::Error);
    g_exitInCallback.done = true;
    return 0;
}

} // namespace

TEST_F(DvlDeviceLayer, DvlDeviceLayerEdgeCases) {
    ASSERT_EQ(DVL_Init(), 0u);
    {
        SCOPED_TRACE("empty list");
        dvlptp::CDeviceLayerWrapper& layer = *dvlptp::g_pDevMng;
        EXPECT_EQ(layer.enumDeviceInfo({}), 0u);
        // Goes in as the capacity of handles and comes back as the number written; starting at 5
        // makes the 0 below a visible change.
        uint32_t count = 5;
        const void* handles[5];
        EXPECT_EQ(layer.getEnumDevInfo(&count, handles, nullptr), 0u);
        EXPECT_EQ(count, 0u);
    }
    {
        SCOPED_TRACE("filter bits");
        bus->Plug(CameraIdentity("1", 0x101), 512);
        bus->Plug(CameraIdentity("2", 0x102), 512);
        bus->Plug(CameraIdentity("3", 0x103), 512);
        struct Case {
            DVL_USB_ENUM filter;
            size_t listed;
        };
        // Fields are flags, vendor and two products. No flags list all three cameras. With both
        // product flags set, the exact match decides: only 0x101 is listed, though 0x102 also fits
        // the either-or flag. The last row needs the vendor and one of 0x103 or 0x999, which
        // leaves one camera.
        const Case cases[] = {
            {{0, 0, 0, 0}, 3},
            {{DVL_USB_ENUM_MATCH_VENDOR, 0x07B4, 0, 0}, 3},
            {{DVL_USB_ENUM_MATCH_VENDOR, 0x1234, 0, 0}, 0},
            {{DVL_USB_ENUM_MATCH_PRODUCT1 | DVL_USB_ENUM_MATCH_PRODUCT1_OR_2, 0, 0x101, 0x102}, 1},
            {{DVL_USB_ENUM_MATCH_PRODUCT1_OR_2, 0, 0x101, 0x102}, 2},
            {{DVL_USB_ENUM_MATCH_VENDOR | DVL_USB_ENUM_MATCH_PRODUCT1_OR_2, 0x07B4, 0x103, 0x999}, 1},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(Enumerate(c.filter).size(), c.listed);
        }
    }
    {
        SCOPED_TRACE("replug under the old handle");
        // The three cameras of the filter block are still plugged in and would break the count of
        // one below.
        for (auto& port : bus->ListCameras()) {
            bus->Unplug(std::static_pointer_cast<SimCamera>(port));
        }
        auto first = bus->Plug(CameraIdentity("R"), 512);
        const auto handles = Enumerate();
        ASSERT_EQ(handles.size(), 1u);
        const void* old = handles[0];
        bus->Unplug(first);
        DVL_USB_ENUM filter{};
        const void* listed[4] = {};
        // Seeded with true, so the false expected for the unplugged camera must have been written
        // by the call.
        bool present[4] = {true, true};
        // Still 1 with nothing plugged in: a camera once listed keeps its entry and is only marked
        // absent.
        ASSERT_EQ(DVL_AppendDevice(&filter, nullptr, listed, present, 4), 1u);
        EXPECT_FALSE(present[0]);
        // Same identity as the camera that left, so it must take over entry 0 and the old handle,
        // while the other camera is appended as entry 1.
        bus->Plug(CameraIdentity("R"), 512);
        bus->Plug(CameraIdentity("other"), 512);
        ASSERT_EQ(DVL_AppendDevice(&filter, nullptr, listed, present, 4), 2u);
        EXPECT_EQ(listed[0], old);
        EXPECT_TRUE(present[0]);
        EXPECT_TRUE(present[1]);
        // The caller's handle stays the same, but the layer maps it to a different current one.
        const void* now = dvlptp::g_pDevMng->getNowDeviceHandle(old);
        EXPECT_NE(now, nullptr);
        EXPECT_NE(now, old);
        // A session opened on the old handle talks to the camera behind it now.
        void* session = DVL_Open(old);
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(DVL_PTP_OpenSession(session), 0u);
        EXPECT_EQ(DVL_Close(session), 0u);
    }
}

TEST_F(DvlDeviceLayer, DvlResponseLengthMismatchIsSeenAs3) {
    void* s = OpenCamera();
    ASSERT_NE(s, nullptr);
    // Set after opening, so the delete is the only call that meets the fault.
    camera->SetFaults({.badResponseLength = true});
    EXPECT_EQ(DVL_PTP_DeleteObject(s, 1), kFail);
    // The call itself returns just kFail; the reason, 3, is kept as the session's last error.
    EXPECT_EQ(DVL_GetLastError(s), 3u);
}

TEST_F(DvlDeviceLayer, DvlEventsGoodAndBad) {
    void* s = OpenCamera(64);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(DVL_PTP_SetPtpEventCallback(s, Record, 9), 0u);
    // A container is a 4-byte length, 2-byte type, 2-byte code, 4-byte transaction ID and 4-byte
    // parameters, little-endian. One parameter makes 16 bytes, so a length of 40 is false.
    Bytes wrongLength = SimCamera::EventContainer(0x4001, 0, {1});
    wrongLength[0] = 40;
    Bytes wrongType = SimCamera::EventContainer(0x4001, 0, {1});
    // Byte 4 holds the type: 4 is an event, 3 a response.
    wrongType[4] = 3;
    // Length and type agree with each other here, but 80 bytes exceed the 64 given to OpenCamera.
    Bytes tooLong(80, 0);
    tooLong[0] = 80;
    tooLong[4] = 4;
    camera->QueueEvent(wrongLength);
    camera->QueueEvent(wrongType);
    // Shorter than the length field itself.
    camera->QueueEvent(Bytes{1, 2, 3});
    camera->QueueEvent(tooLong);
    // Queued last, so its arrival also shows that the reader survived the four bad ones. Its size
    // is 12 header bytes plus two parameters of 4.
    const Bytes good = SimCamera::EventContainer(0x4006, 0, {0x11, 0x22});
    ASSERT_EQ(good.size(), 20u);
    camera->QueueEvent(good);
    for (int i = 0; i < 200 && SeenCount() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Gives a wrongly accepted container time to show up before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Held to the end of the test; calling SeenCount from here on would lock the same mutex twice.
    std::lock_guard lock(g_seen.mutex);
    ASSERT_EQ(g_seen.events.size(), 1u);
    EXPECT_EQ(g_seen.events[0].first, 0x4006);
    EXPECT_EQ(g_seen.events[0].second, (std::vector<uint32_t>{0x11, 0x22}));
}

TEST_F(DvlDeviceLayer, DvlCloseSessionSendsNothing) {
    void* s = OpenCamera();
    ASSERT_NE(s, nullptr);
    // Counted after opening, so only traffic caused by the close can change the numbers.
    const size_t before = camera->Commands().size();
    const size_t requests = camera->ClassRequests().size();
    EXPECT_EQ(DVL_PTP_CloseSession(s), 0u);
    EXPECT_EQ(camera->Commands().size(), before);
    EXPECT_EQ(camera->ClassRequests().size(), requests);
}

TEST_F(DvlDeviceLayer, DvlReadersStopOnUnplugAndAtExit) {
    void* s = OpenCamera();
    ASSERT_NE(s, nullptr);
    std::vector<const void*> handles;
    const auto second = OpenSecondCamera(handles);
    ASSERT_NE(second, nullptr);
    // The first camera leaves: its reader sees it and the camera leaves the connected list.
    camera->Unplug();
    const auto* layer = dvlptp::g_pDevMng;
    // Polls for up to 2 seconds, until the handle maps to nothing or opening it reports 18.
    for (int i = 0; i < 200 && layer->getNowDeviceHandle(handles[0]) != nullptr &&
                    dvlptp::g_pDevMng->OpenSession(handles[0], nullptr) != 18;
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(dvlptp::g_pDevMng->OpenSession(handles[0], nullptr), 18u);
    // The pipes are checked right after this without polling, so DVL_Exit must not return before
    // the readers have let go.
    DVL_Exit();
    // Every pipe is released: no reader holds one.
    EXPECT_EQ(second->PipesOpen(), 0);
    EXPECT_EQ(camera->PipesOpen(), 0);
}

// The library ends from one camera's callback while another camera's reader is inside a read: that
// reader runs out after the library without touching it, and the library starts again.
TEST_F(DvlDeviceLayer, DvlExitFromACallbackWhileAnotherReaderReads) {
    void* s = OpenCamera();
    ASSERT_NE(s, nullptr);
    std::vector<const void*> handles;
    const auto second = OpenSecondCamera(handles);
    ASSERT_NE(second, nullptr);
    second->HoldEventReads();
    for (int i = 0; i < 500 && !second->EventReadHeld(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The event may be queued only once the second reader is known to be inside its read, or the
    // exit would not overlap with it.
    ASSERT_TRUE(second->EventReadHeld());
    // Must be set before the callback is registered, because ExitLibrary dereferences it.
    g_exitInCallback.held = second;
    ASSERT_EQ(DVL_PTP_SetPtpEventCallback(s, ExitLibrary, 0), 0u);
    camera->QueueEvent(SimCamera::EventContainer(0x4006, 0, {1}));
    // Both readers have ended once neither holds its pipe.
    for (int i = 0; i < 500 && !(g_exitInCallback.done && second->PipesOpen() == 0 && camera->PipesOpen() == 0);
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(g_exitInCallback.done);
    EXPECT_EQ(second->PipesOpen(), 0);
    EXPECT_EQ(camera->PipesOpen(), 0);
    // The global would otherwise keep the simulated camera alive after the test.
    g_exitInCallback.held.reset();
    ASSERT_EQ(DVL_Init(), 0u);
    EXPECT_EQ(Enumerate().size(), 2u);
}

TEST(DvlDeviceLayerHelpers, LocationAndCutStrings) {
    const uint8_t ports[] = {2, 3, 1};
    // The bus number fills the top byte and each port takes one hex digit after it: bus 1 with
    // ports 2, 3, 1 gives 01, 231, then zeros. No ports leave only the bus byte.
    EXPECT_EQ(dvlptp::UsbLocationID(1, ports, 3), 0x01231000u);
    EXPECT_EQ(dvlptp::UsbLocationID(0xFE, ports, 0), 0xFE000000u);

    const std::string longText(255, 'x');
    uint16_t field[130];
    // The filler shows where writing stops: 127 characters, a terminator at index 127, and index
    // 128 untouched.
    std::fill(std::begin(field), std::end(field), 0xEEEE);
    EXPECT_EQ(dvlptp::CDeviceLayerWrapper::ascii2UnicodeAndStrcpy(longText.c_str(), field), 0u);
    EXPECT_EQ(field[126], 'x');
    EXPECT_EQ(field[127], 0);
    EXPECT_EQ(field[128], 0xEEEE);
    EXPECT_EQ(dvlptp::CDeviceLayerWrapper::ascii2UnicodeAndStrcpy(nullptr, field), 0x40081u);
}

TEST(DvlDeviceLayerHelpers, DeviceInfoCodesAndStrings) {
    auto bus = std::make_shared<SimBus>();
    auto camera = bus->Plug(CameraIdentity(std::string(200, 'S'), 0x101, std::string(250, 'M')), 512);
    dvlptp::CDeviceLayerWrapper layer(bus, TestTimeouts());
    DVL_DEVICEINFO info;
    int bogus = 0;
    // An unknown handle gives 0x40082 before the first enumeration and 0x400ff after it.
    EXPECT_EQ(layer.getDeviceInfo(&bogus, &info), 0x40082u);
    ASSERT_EQ(layer.enumDeviceInfo({}), 0u);
    uint32_t count = 1;
    const void* handle = nullptr;
    ASSERT_EQ(layer.getEnumDevInfo(&count, &handle, nullptr), 0u);
    EXPECT_EQ(layer.getDeviceInfo(handle, nullptr), 0x40081u);
    EXPECT_EQ(layer.getDeviceInfo(&bogus, &info), 0x400ffu);
    ASSERT_EQ(layer.getDeviceInfo(handle, &info), 0u);
    uint16_t model[129];
    // Reads 129 units, one more than the 128 of the model field, so the last one is the first
    // character of the field behind it.
    std::memcpy(model, reinterpret_cast<const uint8_t*>(&info) + 264, sizeof model);
    EXPECT_EQ(model[126], 'M');
    EXPECT_EQ(model[127], 0);
    EXPECT_EQ(model[128], '1'); // the device version's own text, not the model's overflow
    // The same handle worked just above, so the busy state alone accounts for the new code.
    camera->SetBusy(true);
    EXPECT_EQ(layer.getDeviceInfo(handle, &info), 0x40031u);
}

} // namespace DeviceLayer_test
