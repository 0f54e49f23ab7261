// The exported interface's life cycle, argument checks and last-error mapping, and the open-device list.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "DvlSimFixture.h"
#include "ListDev.h"

namespace dllmain_test {

using namespace dvlptptest;

// Drives the exported functions against a simulated camera and compares return values and last
// errors with expected ones. The last error is read in two ways: with nullptr for the library as a
// whole, and with a session pointer for that session. A test reaches the camera by a fixed path:
// DVL_Init, enumeration, DVL_Open on a listed handle, then DVL_PTP_OpenSession. OpenCamera of the
// fixture hands back a session that is ready for operations. The last test leaves the exports
// aside and works on CListDev directly, without a bus or a camera.
class DvlExports : public DvlSimTest {};

namespace {

int32_t NoEvent(const void*, uint16_t, uint32_t*, uint32_t, uint64_t) {
    return 0;
}

} // namespace

// The rows form one script, not independent cases: each runs on the library state left by the rows
// before it. Moving "enum" below "open", for example, would leave handles[0] null when it is
// opened.
TEST_F(DvlExports, DvlExportsEdgeCases) {
    camera = bus->Plug(CameraIdentity(), 512);
    DVL_USB_ENUM filter{};
    const void* handles[4] = {};
    // Its address is non-null but was never handed out by the library, so it stands for an
    // unlisted handle.
    int bogus = 0;
    struct Case {
        std::string what;
        // The calls are deferred and capture by reference, so a row sees the session and handles
        // that earlier rows stored. While the table is being built, session is still null.
        std::function<uint32_t()> call;
        uint32_t result;
        uint32_t lastError; // DVL_GetLastError(NULL) afterwards
    };
    void* session = nullptr;
    void* closed = nullptr;
    // A result of 0 has two meanings in the DVL_Open rows: in the failing ones it stands for a
    // null return, in "open" for a non-null one. DVL_Close returns 0 even for a handle it refuses,
    // so only the last error, 5, shows the refusal. Before init the last error is 255, but after
    // exit it is 0.
    const std::vector<Case> cases = {
        {"last error before init", [] { return 0u; }, 0, 255},
        {"stubs before init",
         [] { return DVL_PTP_GetObject_Command(nullptr, 1) | DVL_PTP_CancelBulkIn(nullptr); }, 0, 255},
        {"enum with a null filter before init", [&] { return DVL_EnumDevice(nullptr, nullptr, handles, 4); },
         kFail, 5},
        {"enum before init", [&] { return DVL_EnumDevice(&filter, nullptr, handles, 4); }, kFail, 5},
        {"append with a null array before init",
         [&] { return DVL_AppendDevice(&filter, nullptr, nullptr, nullptr, 4); }, kFail, 5},
        {"close before init", [&] { return DVL_Close(&bogus); }, 0, 5},
        {"open before init", [&] { return DVL_Open(&bogus) == nullptr ? 0u : 1u; }, 0, 5},
        {"init", [] { return DVL_Init(); }, 0, 0},
        {"init twice", [] { return DVL_Init(); }, kFail, 5},
        {"enum with capacity 0", [&] { return DVL_EnumDevice(&filter, nullptr, handles, 0); }, 0, 0},
        {"enum with a null filter", [&] { return DVL_EnumDevice(nullptr, nullptr, handles, 4); }, kFail, 5},
        {"enum", [&] { return DVL_EnumDevice(&filter, nullptr, handles, 4); }, 1, 0},
        {"open an unlisted handle", [&] { return DVL_Open(&bogus) == nullptr ? 0u : 1u; }, 0, 5},
        {"open", [&] { return (session = DVL_Open(handles[0])) != nullptr ? 0u : 1u; }, 0, 0},
        {"open twice", [&] { return DVL_Open(handles[0]) == nullptr ? 0u : 1u; }, 0, 5},
        {"device info of an unlisted handle",
         [&] {
             DVL_DEVICEINFO info;
             return DVL_GetDeviceInfo(&bogus, &info);
         },
         kFail, 5},
        {"device info with a null record", [&] { return DVL_GetDeviceInfo(handles[0], nullptr); }, kFail, 5},
        {"close a null handle", [] { return DVL_Close(nullptr); }, 0, 5},
        {"close a bogus handle", [&] { return DVL_Close(&bogus); }, 0, 5},
        {"operation on a bogus handle", [&] { return DVL_PTP_OpenSession(&bogus); }, kFail, 5},
        {"null pointer before the session check",
         [&] { return DVL_PTP_GetObject(&bogus, 1, nullptr, nullptr); }, kFail, 5},
        {"callback", [&] { return DVL_PTP_SetPtpEventCallback(session, NoEvent, 1); }, 0, 0},
        {"busy retry stub", [] { return DVL_SetDeviceBusyRetryInfo(nullptr); }, 0, 0},
        {"close",
         [&] {
             // Keeps the stale pointer value, because the next rows check that a closed session is
             // refused like an unlisted handle.
             closed = session;
             return DVL_Close(session);
         },
         0, 0},
        {"close a closed handle", [&] { return DVL_Close(closed); }, 0, 5},
        {"operation on a closed handle", [&] { return DVL_PTP_DeleteObject(closed, 1); }, kFail, 5},
        {"exit",
         [] {
             // DVL_Exit gives no result to compare, so the row supplies 0 and only the last error
             // is really tested.
             DVL_Exit();
             return 0u;
         },
         0, 0},
        {"stubs after exit", [] { return DVL_PTP_GetObject_Data(nullptr, nullptr, nullptr); }, 0, 0},
        {"init again", [] { return DVL_Init(); }, 0, 0},
    };
    for (const Case& c : cases) {
        // All rows share the same expectations below, so the row's name is needed to tell which
        // one failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(DVL_GetLastError(nullptr), c.lastError);
        // The same failure reads differently by argument: the library reports 5, while the closed
        // handle itself reports 255.
        if (c.what == "operation on a closed handle") {
            EXPECT_EQ(DVL_GetLastError(closed), 255u);
        }
    }
}

TEST_F(DvlExports, DvlDeviceInfoWritesOnlyModelAndSerial) {
    // The 200-character serial number is longer than its 128-unit field and forces the cut checked
    // below.
    camera = bus->Plug(CameraIdentity(std::string(200, 'S'), 0x101, "Model X"), 512);
    ASSERT_EQ(DVL_Init(), 0u);
    const auto handles = Enumerate();
    ASSERT_EQ(handles.size(), 1u);
    DVL_DEVICEINFO info;
    // The fill pattern makes stray writes visible: a byte that no longer reads 0xAB was touched by
    // the call.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(DVL_GetDeviceInfo(handles[0], &info), 0u);
    EXPECT_EQ(DVL_GetLastError(nullptr), 0u);
    uint16_t model[128];
    // The checks pin the binary layout by byte offset. A field is 128 units of 2 bytes, 256 bytes
    // in all: the model starts at 264 and the serial number at 776, so the first byte after the
    // latter is 776 + 256 = 1032.
    std::memcpy(model, reinterpret_cast<const uint8_t*>(&info) + 264, sizeof model);
    EXPECT_EQ(model[0], 'M');
    // "Model X" has seven characters, so the terminator is at index 7.
    EXPECT_EQ(model[7], 0);
    uint16_t serial[128];
    std::memcpy(serial, reinterpret_cast<const uint8_t*>(&info) + 776, sizeof serial);
    EXPECT_EQ(serial[126], 'S');
    EXPECT_EQ(serial[127], 0);                                      // cut at 127 and terminated
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&info)[8], 0xAB);    // manufacturer untouched
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&info)[1032], 0xAB); // after the serial field
    // Enumerating and reading the device info must not send a PTP command to the camera.
    EXPECT_TRUE(camera->Commands().empty());
}

TEST_F(DvlExports, DvlPtpErrorsMapThroughTheSession) {
    void* session = OpenCamera();
    ASSERT_NE(session, nullptr);
    DVL_PTP_OBJECT_INFO info;
    // The camera's own response code, here 0x2009, becomes the session's last error unchanged,
    // while the library's stays 0. A caller therefore has to ask with the session to learn the
    // cause.
    EXPECT_EQ(DVL_PTP_GetObjectInfo(session, 999, &info), kFail);
    EXPECT_EQ(DVL_GetLastError(nullptr), 0u);
    EXPECT_EQ(DVL_GetLastError(session), 0x2009u);

    camera->SetFaults({.noAnswer = true});
    EXPECT_EQ(DVL_PTP_DeleteObject(session, 1), kFail);
    EXPECT_EQ(DVL_GetLastError(session), 3u);

    // A bad argument of the session maps to 3.
    DVL_PTP_DEVICE_PROP_DESC_INT* none = nullptr;
    EXPECT_EQ(DVL_PTP_GetDevicePropDesc_Int(session, kIntProperty, none), kFail);
    EXPECT_EQ(DVL_GetLastError(session), 3u);

    bus->Unplug(camera);
    // Enumerating again after the unplugging comes before the attempt to open. The resulting 255
    // is also what a closed handle reports, so the code alone does not tell the two apart.
    Enumerate();
    EXPECT_EQ(DVL_PTP_OpenSession(session), kFail);
    EXPECT_EQ(DVL_GetLastError(session), 255u);
}

// DVL_Open only yields the session object; the PTP session starts with DVL_PTP_OpenSession. A
// refusal by the camera keeps its response code, but silence gives 255 here, not the 3 that other
// operations report.
TEST_F(DvlExports, DvlOpenSessionOutcomes) {
    camera = bus->Plug(CameraIdentity(), 512);
    ASSERT_EQ(DVL_Init(), 0u);
    const auto handles = Enumerate();
    ASSERT_EQ(handles.size(), 1u);
    void* session = DVL_Open(handles[0]);
    ASSERT_NE(session, nullptr);

    camera->SetOpenSessionAnswer(0x2019);
    EXPECT_EQ(DVL_PTP_OpenSession(session), kFail);
    EXPECT_EQ(DVL_GetLastError(session), 0x2019u);

    camera->SetOpenSessionAnswer(0);
    camera->SetFaults({.noAnswer = true});
    EXPECT_EQ(DVL_PTP_OpenSession(session), kFail);
    EXPECT_EQ(DVL_GetLastError(session), 255u);

    // Succeeds without the fault being cleared first: a fault set with SetFaults is used up by the
    // exchange it hits.
    EXPECT_EQ(DVL_PTP_OpenSession(session), 0u);
    EXPECT_TRUE(camera->SessionOpen());
    const auto commands = camera->Commands();
    ASSERT_FALSE(commands.empty());
    // In PTP, OpenSession is operation 0x1002. It carries transaction ID 0 and the session ID,
    // here 1, as its parameter.
    EXPECT_EQ(commands.back().code, 0x1002);
    EXPECT_EQ(commands.back().transactionID, 0u);
    EXPECT_EQ(commands.back().params, std::vector<uint32_t>{1});

    // Open already: nothing is sent; a camera that says so counts as open.
    EXPECT_EQ(DVL_PTP_OpenSession(session), 0u);
    EXPECT_EQ(camera->Commands().size(), commands.size());
}

TEST_F(DvlExports, DvlOpenSessionOnAnInterfaceHeldElsewhere) {
    camera = bus->Plug(CameraIdentity(), 512);
    // The refusal does not hide the camera from enumeration; it shows up as 255 when the PTP
    // session is opened.
    camera->SetClaimRefused(true);
    ASSERT_EQ(DVL_Init(), 0u);
    const auto handles = Enumerate();
    ASSERT_EQ(handles.size(), 1u);
    void* session = DVL_Open(handles[0]);
    EXPECT_EQ(DVL_PTP_OpenSession(session), kFail);
    EXPECT_EQ(DVL_GetLastError(session), 255u);
}

TEST_F(DvlExports, DvlExitEndsLibrarySessionsAndReleasesTheCamera) {
    void* session = OpenCamera();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(camera->PipesOpen(), 1);
    // No DVL_Close comes first: DVL_Exit itself has to send CloseSession, 0x1003, and give up the
    // pipes.
    DVL_Exit();
    EXPECT_EQ(camera->PipesOpen(), 0);
    EXPECT_FALSE(camera->SessionOpen());
    EXPECT_EQ(camera->Commands().back().code, 0x1003);
}

// Nodes pair a device address with a session and can be found or removed by either one. The
// integers serve only as distinct addresses. DelDevice and DelSession take out the node but leave
// the controller to the caller, which is why a delete follows each successful removal.
TEST(DvlListDev, NodesSessionsAndTail) {
    dvlptp::CListDev list;
    int a = 0, b = 0, c = 0;
    auto* s1 = new dvlptp::CPTPController;
    auto* s2 = new dvlptp::CPTPController;
    auto* s3 = new dvlptp::CPTPController;
    EXPECT_EQ(list.Add(&a, s1), 0);
    EXPECT_EQ(list.Add(&b, s2), 0);
    EXPECT_EQ(list.GetDeviceCount(), 2u);
    EXPECT_TRUE(list.IsDevice(&b));
    EXPECT_FALSE(list.IsDevice(&c));
    EXPECT_TRUE(list.IsSession(s1));
    EXPECT_FALSE(list.IsSession(nullptr));
    EXPECT_EQ(list.FindSession(&b), s2);
    EXPECT_EQ(list.FindSession(nullptr), nullptr);
    EXPECT_EQ(list.FindDeviceHandle(s1), &a);
    EXPECT_EQ(list.FindDeviceHandle(nullptr), nullptr);
    // Removing the tail moves it back, so the next node still lands at the end.
    EXPECT_TRUE(list.DelDevice(&b));
    delete s2;
    // A second removal finds nothing and returns false.
    EXPECT_FALSE(list.DelDevice(&b));
    EXPECT_EQ(list.Add(&c, s3), 0);
    EXPECT_EQ(list.FindSession(&c), s3);
    EXPECT_TRUE(list.DelSession(s1));
    delete s1;
    EXPECT_EQ(list.GetDeviceCount(), 1u);
    EXPECT_TRUE(list.DelSession(s3));
    delete s3;
    EXPECT_EQ(list.GetDeviceCount(), 0u);
    // The list owns what is left in it.
    list.Add(&a, new dvlptp::CPTPController);
}

} // namespace dllmain_test
