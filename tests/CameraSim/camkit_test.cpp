// CAMKITClass driving the simulated camera: loading, the wrappers, the return-status rule, the busy
// retry, the connecting status and the log lines.
#include "CAMKITClass.h"
#include "CameraSimTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace camkit_test {

using namespace camsimtest;
using namespace std::chrono_literals;

namespace {

// Everything one wrapper call needs, prepared against an open camera that holds a RAW file.
struct Context {
    CAMKITClass& camkit;
    CAMKIT_HANDLE camera = nullptr;
    // Its 5000 bytes are the size the log test expects to find in the send line.
    std::vector<unsigned char> raw = std::vector<unsigned char>(5000, 0x5A);
    // One MiB, 1048576 bytes; ReadImage is given this whole size, not the size of the waiting
    // image.
    std::vector<unsigned char> image = std::vector<unsigned char>(1 << 20);
    CAMKIT_RAWSettings settings{};
    CAMKIT_DeviceInformation device{};
    CAMKIT_ImageInformation info{};
    CAMKIT_CustomSettingParameter values{};
    CAMKIT_CustomSettingParameter status{};
    char text[CAMKIT_TEXT_SIZE] = {};
    char text2[CAMKIT_TEXT_SIZE] = {};
    long count = 0;
    long mode = 0;
    long battery[8] = {};
    // Receives the handle of camera 1 in the OpenEx entry, so that the open handle in camera is
    // not overwritten.
    CAMKIT_HANDLE other = nullptr;
};

// One row of the table that the looping tests share: how to make the call, and which rules the
// wrapper is expected to follow.
struct Wrapper {
    const char* function; // the SDK function it calls
    // True if GetConnectingStatus must give kConnecting while the call is inside the camera; false
    // if it must stay kIdle.
    bool marksStatus;
    // True if a busy answer is tried again inside the wrapper; false if it goes straight back to
    // the caller.
    bool retriesBusy;
    // A plain function pointer, so the lambdas capture nothing and reach all they need through the
    // Context.
    RCNVResultCode (*call)(Context&);
};

// The tests for failures, busy answers and the connecting status run through this whole table, so
// a row added here is covered by them too. The row needs arguments with which the call succeeds
// after PrepareCamera, since the busy test expects RCNV_OK from a retrying wrapper.
const Wrapper kWrappers[] = {
    {"CAMKIT_Init", false, false, [](Context& c) { return c.camkit.Init(c.camkit.GetLibHandle()); }},
    {"CAMKIT_Exit", false, false, [](Context& c) { return c.camkit.Exit(); }},
    {"CAMKIT_Detect", true, false, [](Context& c) { return c.camkit.Detect(1, c.text, c.text2, &c.count); }},
    {"CAMKIT_OpenEx", true, false,
     [](Context& c) { return c.camkit.OpenEx("ENUM:1", &c.other, &c.mode, nullptr); }},
    {"CAMKIT_Close", true, false, [](Context& c) { return c.camkit.Close(c.camera); }},
    {"CAMKIT_GetDeviceInfo", true, false,
     [](Context& c) { return c.camkit.GetDeviceInfo(c.camera, &c.device); }},
    {"CAMKIT_ReadImageInfo", true, false,
     [](Context& c) { return c.camkit.ReadImageInfo(c.camera, &c.info); }},
    {"CAMKIT_ReadImage", true, false,
     [](Context& c) { return c.camkit.ReadImage(c.camera, c.image.data(), c.image.size()); }},
    {"CAMKIT_DeleteImage", true, false, [](Context& c) { return c.camkit.DeleteImage(c.camera); }},
    {"CAMKIT_CheckBatteryInfo", false, false,
     [](Context& c) {
         long* b = c.battery;
         return c.camkit.CheckBatteryInfo(c.camera, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]);
     }},
    {"CAMKIT_SendRAWFromPC", true, true,
     [](Context& c) { return c.camkit.SendRAWFromPC(c.camera, c.raw.data(), c.raw.size()); }},
    {"CAMKIT_ConvertRAWImage", true, false, [](Context& c) { return c.camkit.ConvertRAWImage(c.camera, 1); }},
    {"CAMKIT_GetIOPCode", true, false, [](Context& c) { return c.camkit.GetIOPCode(c.camera, c.text); }},
    {"CAMKIT_SetRAWSettings", true, true,
     [](Context& c) { return c.camkit.SetRAWSettings(c.camera, &c.settings); }},
    {"CAMKIT_GetRAWSettings", true, false,
     [](Context& c) { return c.camkit.GetRAWSettings(c.camera, &c.settings); }},
    {"CAMKIT_GetTetherRAWConditionCode", true, false,
     [](Context& c) { return c.camkit.GetTetherRAWConditionCode(c.camera, c.text); }},
    {"CAMKIT_GetTetherRawCompatibilityCode", true, false,
     [](Context& c) { return c.camkit.GetTetherRawCompatibilityCode(c.camera, c.text); }},
    {"CAMKIT_GetSerialNo", false, false, [](Context& c) { return c.camkit.GetSerialNo(0, c.text, c.text2); }},
    {"CAMKIT_SetCustomSettingParameter", true, true,
     [](Context& c) {
         return c.camkit.SetCustomSettingParameter(c.camera, 1, "Slot", &c.values, &c.status);
     }},
    {"CAMKIT_GetCustomSettingParameter", true, false,
     [](Context& c) {
         return c.camkit.GetCustomSettingParameter(c.camera, 1, c.text, &c.values, &c.status);
     }},
};

// Runs the tests against one simulated camera module and one two-camera configuration shared by
// the suite. SetUp brings the module back to that configuration and initialises the SDK through
// the wrapper class. A test then arms a failure, a busy answer or a hold through sim, calls a
// wrapper through camkit, and compares the answer, the call count or the log. The looping tests
// call SetUp again after each wrapper, so that the next one starts from a reset camera.
class CAMKIT : public ::testing::Test {
protected:
    static inline SimModule* sim = nullptr;
    static inline ConfigFile* config = nullptr;

    static void SetUpTestSuite() {
        sim = new SimModule();
        config = new ConfigFile(CameraSection(0) + CameraSection(1));
        CAMKITClass::CreateInstance();
    }
    // Takes things down in the reverse order of their creation: the instance goes while the module
    // and the configuration file are still there.
    static void TearDownTestSuite() {
        CAMKITClass::DeleteInstance();
        delete config;
        delete sim;
    }

    // Bound when the fixture object is built, which googletest does anew for each test, so it
    // refers to the instance that exists at that moment.
    CAMKITClass& camkit = *CAMKITClass::GetInstance();
    Context context{camkit};

    void SetUp() override {
        // The reset comes before Init, so the SDK is initialised against the fresh state. It also
        // makes the path of the configuration current again after a test that used its own.
        ASSERT_EQ(sim->Reset(config->path.c_str()), 0);
        // Loads only when needed: for the first test, or after a test that left the instance
        // without a module. Otherwise the module stays loaded from test to test.
        if (camkit.GetLibHandle() == nullptr) {
            ASSERT_TRUE(camkit.LoadCAMKIT());
        }
        ASSERT_EQ(camkit.Init(camkit.GetLibHandle()), RCNV_OK);
    }
    // Asks for the instance again instead of using camkit, because the test that deletes the
    // instance leaves a different object in its place.
    void TearDown() override { CAMKITClass::GetInstance()->Exit(); }

    // Opens camera 0, sends it a RAW file, takes its settings and leaves one developed image waiting.
    void PrepareCamera() {
        ASSERT_EQ(camkit.OpenEx("ENUM:0", &context.camera, &context.mode, nullptr), RCNV_OK);
        ASSERT_EQ(camkit.SendRAWFromPC(context.camera, context.raw.data(), context.raw.size()), RCNV_OK);
        // Fills context.settings with the camera's own values, which the SetRAWSettings row later
        // sends back as its input.
        ASSERT_EQ(camkit.GetRAWSettings(context.camera, &context.settings), RCNV_OK);
        // Gives ReadImageInfo, ReadImage and DeleteImage an image to work on without waiting for a
        // conversion.
        ASSERT_EQ(sim->QueueImages(0, 1), 0);
    }

    // Tests that prepare the camera first take the difference of two counts, since SetUp and
    // PrepareCamera call some of the same functions themselves.
    long Calls(const char* function) const { return sim->GetCallCount(function); }
};

} // namespace

TEST_F(CAMKIT, LoadsTheCameraFromTheResourcesFolderOfTheBuildTree) {
    EXPECT_NE(camkit.GetLibHandle(), nullptr);
    EXPECT_EQ(CAMKITClass::GetInstance(), &camkit);
    CAMKITClass::CreateInstance();
    EXPECT_EQ(CAMKITClass::GetInstance(), &camkit) << "a second creation keeps the instance";
    // The library's handle reaches the same module the test opened: the test's controls act on it.
    ASSERT_EQ(sim->SetFailure("CAMKIT_Detect", 0x2468), 0);
    // The number was armed through the test's own handle and comes back through the library's. Had
    // the two opened separate copies of the module, Detect would not have seen it.
    EXPECT_EQ(camkit.Detect(1, context.text, context.text2, &context.count), 0x2468);
}

TEST_F(CAMKIT, EveryAnswerButMinusOneIsSuccessWithoutAnErrorQuery) {
    // Includes other negative numbers, a value that looks like an error code and both ends of the
    // range of long, so a check such as "below zero" or "not zero" would fail here.
    for (long answer : {0L, 1L, 2L, -2L, 0x1006L, LONG_MAX, LONG_MIN})
        EXPECT_EQ(camkit.GetReturnStatus(nullptr, answer), RCNV_OK) << answer;
    EXPECT_EQ(Calls("CAMKIT_GetErrorNumber"), 0);
}

TEST_F(CAMKIT, AFailureWithoutAnErrorNumberIsNeverSuccess) {
    // Right after a reset the camera has recorded no failure: its error number is 0.
    EXPECT_EQ(camkit.GetReturnStatus(nullptr, CAMKIT_FAILURE), RCNV_ERR_UNKNOWN);
    EXPECT_EQ(Calls("CAMKIT_GetErrorNumber"), 1);
}

TEST_F(CAMKIT, AFailedCallPassesTheCamerasErrorNumberOn) {
    for (const Wrapper& wrapper : kWrappers) {
        SCOPED_TRACE(wrapper.function);
        PrepareCamera();
        ASSERT_EQ(sim->SetFailure(wrapper.function, 0x7654), 0);
        // Taken after PrepareCamera, which already calls OpenEx, SendRAWFromPC and GetRAWSettings.
        const long before = Calls(wrapper.function);
        EXPECT_EQ(wrapper.call(context), 0x7654);
        // One call only, for the retrying wrappers too: an error other than busy is not tried
        // again.
        EXPECT_EQ(Calls(wrapper.function) - before, 1);
        SetUp();
    }
}

TEST_F(CAMKIT, AFailedErrorQueryGivesUnknownError) {
    for (const Wrapper& wrapper : kWrappers) {
        SCOPED_TRACE(wrapper.function);
        PrepareCamera();
        ASSERT_EQ(sim->SetFailure(wrapper.function, 0x1005), 0);
        // The armed 0x1005 would reach the caller as RCNV_ERR_UNSUPPORTED if the query worked.
        // With the query failing as well, the number can't be known and RCNV_ERR_UNKNOWN takes its
        // place.
        ASSERT_EQ(sim->SetErrorQueryFailure(1), 0);
        EXPECT_EQ(wrapper.call(context), RCNV_ERR_UNKNOWN);
        SetUp();
    }
}

TEST_F(CAMKIT, OnlySendSetSettingsAndSetCustomSettingRetryWhileBusy) {
    for (const Wrapper& wrapper : kWrappers) {
        SCOPED_TRACE(wrapper.function);
        PrepareCamera();
        const long before = Calls(wrapper.function);
        // One busy answer, after which the function works normally. A retrying wrapper therefore
        // makes two calls and succeeds, while the others stop after the first.
        ASSERT_EQ(sim->SetBusy(wrapper.function, 1), 0);
        if (wrapper.retriesBusy) {
            EXPECT_EQ(wrapper.call(context), RCNV_OK);
            EXPECT_EQ(Calls(wrapper.function) - before, 2);
        } else {
            EXPECT_EQ(wrapper.call(context), RCNV_ERR_BUSY) << "a busy answer is returned at once";
            EXPECT_EQ(Calls(wrapper.function) - before, 1);
        }
        SetUp();
    }
}

TEST_F(CAMKIT, BusyNineTimesThenSuccessGivesSuccess) {
    PrepareCamera();
    // Nine busy answers use up nine attempts, and the tenth, the last one allowed, succeeds.
    ASSERT_EQ(sim->SetBusy("CAMKIT_SendRAWFromPC", 9), 0);
    const long before = Calls("CAMKIT_SendRAWFromPC");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(camkit.SendRAWFromPC(context.camera, context.raw.data(), context.raw.size()), RCNV_OK);
    // Only a lower bound is checked, because a sleep may last longer than asked but not shorter.
    // The steady clock is not moved by changes to the system time.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms) << "nine pauses of 100 ms";
    EXPECT_EQ(Calls("CAMKIT_SendRAWFromPC") - before, 10);
}

TEST_F(CAMKIT, BusyTenTimesGivesBusyAfterTenPauses) {
    PrepareCamera();
    for (const char* function : {"CAMKIT_SendRAWFromPC", "CAMKIT_SetCustomSettingParameter"}) {
        SCOPED_TRACE(function);
        // As many busy answers as there are attempts, so no attempt succeeds and the wrapper has
        // to give up.
        ASSERT_EQ(sim->SetBusy(function, 10), 0);
        const long before = Calls(function);
        const auto started = std::chrono::steady_clock::now();
        const RCNVResultCode result =
            function == std::string("CAMKIT_SendRAWFromPC")
                ? camkit.SendRAWFromPC(context.camera, context.raw.data(), context.raw.size())
                : camkit.SetCustomSettingParameter(context.camera, 2, "Two", &context.values,
                                                   &context.status);
        EXPECT_EQ(result, RCNV_ERR_BUSY);
        // Ten pauses of 100 ms make 1000 ms. Leaving out the pause after the last attempt would
        // give about 900 ms and fail here.
        EXPECT_GE(std::chrono::steady_clock::now() - started, 1000ms)
            << "the tenth busy answer is paused too";
        EXPECT_EQ(Calls(function) - before, 10);
    }
}

TEST_F(CAMKIT, TheConnectingStatusIsOneWhileAMarkingWrapperIsInsideTheCamera) {
    EXPECT_EQ(camkit.GetConnectingStatus(), CAMKITClass::kIdle);
    for (const Wrapper& wrapper : kWrappers) {
        SCOPED_TRACE(wrapper.function);
        PrepareCamera();
        // Armed only after PrepareCamera, whose own calls to functions such as CAMKIT_OpenEx would
        // otherwise be held on this thread, with nobody left to release them.
        ASSERT_EQ(sim->HoldNextCall(wrapper.function), 0);
        std::thread caller([&] { wrapper.call(context); });
        // Makes sure that the other thread has reached the camera function; without this the
        // status could be read before the call began.
        ASSERT_EQ(sim->WaitUntilHeld(wrapper.function, 10000), 0);
        // Read from this thread while the call is in flight on the other, with no lock taken.
        EXPECT_EQ(camkit.GetConnectingStatus(),
                  wrapper.marksStatus ? CAMKITClass::kConnecting : CAMKITClass::kIdle);
        // The release has to come before the join, because the held call can't return until then
        // and the join would wait for it.
        ASSERT_EQ(sim->ReleaseCall(wrapper.function), 0);
        caller.join();
        // The call has returned by now, so a wrapper that marks the status must also have set it
        // back.
        EXPECT_EQ(camkit.GetConnectingStatus(), CAMKITClass::kIdle);
        SetUp();
    }
}

TEST_F(CAMKIT, TheConnectingStatusStaysOneThroughTheBusyPauses) {
    PrepareCamera();
    // The busy answers are used up first and the hold catches the attempt after them, so the
    // wrapper has already been through two pauses when it is held.
    ASSERT_EQ(sim->SetBusy("CAMKIT_SendRAWFromPC", 2), 0);
    ASSERT_EQ(sim->HoldNextCall("CAMKIT_SendRAWFromPC"), 0);
    const long before = Calls("CAMKIT_SendRAWFromPC");
    RCNVResultCode result = -1;
    // The lambda writes result on the other thread; it is read here only after the join, which
    // orders the two accesses.
    std::thread caller(
        [&] { result = camkit.SendRAWFromPC(context.camera, context.raw.data(), context.raw.size()); });
    ASSERT_EQ(sim->WaitUntilHeld("CAMKIT_SendRAWFromPC", 10000), 0);
    // Two busy answers and the held call make three, so a call is counted when it enters the
    // function and not when it returns.
    EXPECT_EQ(Calls("CAMKIT_SendRAWFromPC") - before, 3) << "the third attempt is the held one";
    EXPECT_EQ(camkit.GetConnectingStatus(), CAMKITClass::kConnecting);
    ASSERT_EQ(sim->ReleaseCall("CAMKIT_SendRAWFromPC"), 0);
    caller.join();
    EXPECT_EQ(result, RCNV_OK);
    EXPECT_EQ(camkit.GetConnectingStatus(), CAMKITClass::kIdle);
}

TEST_F(CAMKIT, OpenSendSettingsConvertPollReadAndDeleteThroughTheWrappers) {
    long count = 0;
    ASSERT_EQ(camkit.Detect(1, context.text, context.text2, &count), RCNV_OK);
    // The suite's configuration has two camera sections, for cameras 0 and 1.
    ASSERT_EQ(count, 2);
    CAMKIT_HANDLE camera = nullptr;
    long mode = 0;
    ASSERT_EQ(camkit.OpenEx("ENUM:0", &camera, &mode, nullptr), RCNV_OK);
    EXPECT_NE(mode & CAMKIT_CAMERAMODE_RAW_CONVERSION, 0);

    CAMKIT_DeviceInformation device;
    ASSERT_EQ(camkit.GetDeviceInfo(camera, &device), RCNV_OK);
    EXPECT_STREQ(device.strProduct, "TEST CAM 0");

    ASSERT_EQ(camkit.SendRAWFromPC(camera, context.raw.data(), context.raw.size()), RCNV_OK);
    CAMKIT_RAWSettings settings;
    ASSERT_EQ(camkit.GetRAWSettings(camera, &settings), RCNV_OK);
    EXPECT_NE(settings.lStructVer, 0);
    EXPECT_STRNE(settings.strIOPCode, "");
    settings.lExposureBias = -30;
    settings.lSharpness = 20;
    ASSERT_EQ(camkit.SetRAWSettings(camera, &settings), RCNV_OK);
    CAMKIT_RAWSettings back;
    ASSERT_EQ(camkit.GetRAWSettings(camera, &back), RCNV_OK);
    // Compares every byte of the two structures. Both were filled by GetRAWSettings, so this
    // covers the two changed fields as well as those that had to stay as they were.
    EXPECT_EQ(std::memcmp(&back, &settings, sizeof back), 0);

    CAMKIT_ImageInformation info;
    ASSERT_EQ(camkit.ReadImageInfo(camera, &info), RCNV_OK);
    // This test does not use PrepareCamera, so no image is waiting until the first conversion.
    EXPECT_EQ(info.lFormat, CAMKIT_FORMAT_NONE);
    ASSERT_EQ(camkit.ConvertRAWImage(camera, 1), RCNV_OK);
    // ConvertRAWImage may return before the image is ready, so the test asks repeatedly. With 1000
    // polls and 5 ms between them it gives up after roughly five seconds, and the format check
    // after the loop then fails.
    for (int polls = 0; polls < 1000; ++polls) {
        ASSERT_EQ(camkit.ReadImageInfo(camera, &info), RCNV_OK);
        if (info.lFormat != CAMKIT_FORMAT_NONE)
            break;
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(info.lFormat, CAMKIT_FORMAT_JPEG);
    // Sized from the image information, so the buffer holds exactly the number of bytes the camera
    // reported.
    std::vector<unsigned char> image(static_cast<std::size_t>(info.lDataSize));
    ASSERT_EQ(camkit.ReadImage(camera, image.data(), image.size()), RCNV_OK);
    // FF D8 is the marker that starts a JPEG file.
    EXPECT_EQ(image[0], 0xFF);
    EXPECT_EQ(image[1], 0xD8);
    ASSERT_EQ(camkit.ReadImageInfo(camera, &info), RCNV_OK);
    // Reading the image also removed it, so none is waiting any more and no DeleteImage is needed.
    EXPECT_EQ(info.lFormat, CAMKIT_FORMAT_NONE);

    ASSERT_EQ(camkit.ConvertRAWImage(camera, 0), RCNV_OK);
    // Called straight after the conversion is asked for, without polling; afterwards the camera
    // must report no image.
    ASSERT_EQ(camkit.DeleteImage(camera), RCNV_OK);
    ASSERT_EQ(camkit.ReadImageInfo(camera, &info), RCNV_OK);
    EXPECT_EQ(info.lFormat, CAMKIT_FORMAT_NONE);

    char code[CAMKIT_TEXT_SIZE];
    ASSERT_EQ(camkit.GetTetherRAWConditionCode(camera, code), RCNV_OK);
    EXPECT_STREQ(code, "TESTCAM0_0100");
    ASSERT_EQ(camkit.Close(camera), RCNV_OK);
}

TEST_F(CAMKIT, TheSDKsOwnNumbersReachTheCaller) {
    // One camera only, without a condition code and with slot 1 as the last readable one. Asking
    // for the code, for slot 2 and for ENUM:5 then gives three different errors, each from the
    // camera itself.
    ConfigFile noCodes(CameraSection(0, {{"TetherRAWConditionCode", "none"}, {"LastReadableSlot", "1"}}));
    ASSERT_EQ(sim->Reset(noCodes.path.c_str()), 0);
    CAMKIT_HANDLE camera = nullptr;
    long mode = 0;
    ASSERT_EQ(camkit.OpenEx("ENUM:0", &camera, &mode, nullptr), RCNV_OK);
    EXPECT_EQ(camkit.GetTetherRAWConditionCode(camera, context.text), RCNV_ERR_UNSUPPORTED);
    EXPECT_EQ(camkit.GetCustomSettingParameter(camera, 2, context.text, &context.values, &context.status),
              RCNV_ERR_COMBINATION);
    EXPECT_EQ(camkit.OpenEx("ENUM:5", &camera, &mode, nullptr), RCNV_ERR_NO_CAMERA);
}

TEST_F(CAMKIT, WithTheSDKGivenUpEveryWrapperAnswersWithoutCallingIt) {
    // SetUp has loaded and initialised the SDK, so this checks a module given up after use, not
    // one that was never loaded.
    camkit.UnLoadCAMKIT();
    EXPECT_EQ(camkit.GetLibHandle(), nullptr);
    for (const Wrapper& wrapper : kWrappers)
        EXPECT_EQ(wrapper.call(context), RCNV_ERR_LOADLIB_FAIL) << wrapper.function;
    long api = 0, error = 0;
    // Returns the SDK's own failure value, not an RCNV code, because callers treat it like an
    // answer of the SDK function.
    EXPECT_EQ(camkit.GetErrorNumber(nullptr, &api, &error), CAMKIT_FAILURE);
    EXPECT_EQ(camkit.GetConnectingStatus(), CAMKITClass::kIdle);
    // Brings the module back, which shows that it can be used again after being given up and lets
    // TearDown call Exit as usual.
    ASSERT_TRUE(camkit.LoadCAMKIT());
    EXPECT_EQ(camkit.Init(camkit.GetLibHandle()), RCNV_OK);
}

TEST_F(CAMKIT, WrappersLogTheirCallsAndAnswers) {
    TraceLog log;
    PrepareCamera();
    // Drops the lines that PrepareCamera logged. Each later call returns just what was logged
    // since the one before, so the checks below depend on their order.
    log.NewMessages();

    char handle[32];
    // Written as the log writes a handle: lower-case hexadecimal, filled with zeros to at least
    // eight digits. A handle of 0x1234 becomes 00001234, and a longer one keeps all its digits.
    std::snprintf(handle, sizeof handle, "%08lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(context.camera)));
    const std::string h = handle;

    ASSERT_EQ(camkit.Init(camkit.GetLibHandle()), RCNV_OK);
    EXPECT_EQ(log.NewMessages(),
              (std::vector<std::string>{"CAMKIT_Init Start-->", "CAMKIT_Init End  -->, result=00000000h"}));

    ASSERT_EQ(camkit.GetDeviceInfo(context.camera, &context.device), RCNV_OK);
    EXPECT_EQ(log.NewMessages(), (std::vector<std::string>{
                                     "CAMKIT_GetDeviceInfo Start-->, hCamera=" + h + "h",
                                     " pDevInfo->strVendor       = Test Vendor",
                                     " pDevInfo->strManufacturer = Test Manufacturer",
                                     " pDevInfo->strProduct      = TEST CAM 0",
                                     " pDevInfo->strFirmware     = 2.00",
                                     " pDevInfo->strDeviceType   = ",
                                     " pDevInfo->strSerialNo     = SERIAL0",
                                     " pDevInfo->strFramework    = ",
                                     " pDevInfo->bDeviceId       = 10",
                                     " pDevInfo->strDeviceName   = ",
                                     " pDevInfo->strYNo          = ",
                                     "CAMKIT_GetDeviceInfo End  -->, result=00000000h",
                                 }));

    ASSERT_EQ(camkit.ReadImageInfo(context.camera, &context.info), RCNV_OK);
    std::vector<std::string> lines = log.NewMessages();
    ASSERT_EQ(lines.size(), 9u);
    // The image queued by PrepareCamera is still waiting, so the fields have real values: the
    // format is logged as eight hexadecimal digits, the size as a decimal number.
    EXPECT_EQ(lines[2], " pImgInfo->lFormat         = 00000007h");
    EXPECT_EQ(lines[3], " pImgInfo->lDataSize       = " + std::to_string(context.info.lDataSize));

    ASSERT_EQ(sim->SetBusy("CAMKIT_SetRAWSettings", 2), 0);
    ASSERT_EQ(camkit.SetRAWSettings(context.camera, &context.settings), RCNV_OK);
    lines = log.NewMessages();
    ASSERT_GE(lines.size(), 27u);
    EXPECT_EQ(lines[0], " pRAWSettings->lStructVer         = 256");
    EXPECT_EQ(lines[1], " pRAWSettings->strIOPCode         = IOP0");
    EXPECT_EQ(lines[26], " pRAWSettings->lPortraitEnhancer  = 1");
    const std::vector<std::string> attempts(lines.begin() + 27, lines.end());
    const std::string start = "CAMKIT_SetRAWSettings Start-->, hCamera=" + h + "h";
    // Two busy answers and the success make three attempts, each with a start line of its own.
    EXPECT_EQ(std::count(attempts.begin(), attempts.end(), start), 3)
        << "the dump comes once, before the first";
    EXPECT_EQ(attempts.back(), "CAMKIT_SetRAWSettings End  -->, result=00000000h");
    // A busy answer is only a failure until the error number is asked for, so the query shows up
    // among the attempts.
    EXPECT_NE(
        std::find(attempts.begin(), attempts.end(), "CAMKIT_GetErrorNumber Start-->, hCamera=" + h + "h"),
        attempts.end());

    ASSERT_EQ(camkit.SendRAWFromPC(context.camera, context.raw.data(), 5000), RCNV_OK);
    lines = log.NewMessages();
    // A successful call leaves just its start and end lines, with no error query after them.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("CAMKIT_SendRAWFromPC Start-->, hCamera=" + h + "h, pImageBuff="));
    EXPECT_TRUE(lines[0].ends_with("h, ulBuffSize=5000"));

    ASSERT_EQ(sim->SetFailure("CAMKIT_ConvertRAWImage", 0x2003), 0);
    // The armed 0x2003 is the number behind RCNV_ERR_COMBINATION.
    EXPECT_EQ(camkit.ConvertRAWImage(context.camera, 1), RCNV_ERR_COMBINATION);
    lines = log.NewMessages();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "CAMKIT_ConvertRAWImage Start-->, hCamera=" + h + "h, lQuality=1");
    // The failure value -1 in a 64-bit long prints as sixteen F digits. The query that follows has
    // its own result, 0, because asking for the number succeeded.
    EXPECT_EQ(lines[1], "CAMKIT_ConvertRAWImage End  -->, result=FFFFFFFFFFFFFFFFh");
    EXPECT_EQ(lines[2], "CAMKIT_GetErrorNumber Start-->, hCamera=" + h + "h");
    EXPECT_TRUE(lines[3].starts_with("CAMKIT_GetErrorNumber End  -->, result=00000000h, plAPICode="));

    ASSERT_EQ(camkit.GetSerialNo(0, context.text, context.text2), RCNV_OK);
    EXPECT_EQ(log.NewMessages(),
              (std::vector<std::string>{"CAMKIT_GetSerialNo Start-->, lDevIndex=0",
                                        "CAMKIT_GetSerialNo End  -->, result=00000000h, pSerialNo=SERIAL0, "
                                        "pModelName=TEST CAM 0"}));

    ASSERT_EQ(camkit.GetTetherRawCompatibilityCode(context.camera, context.text), RCNV_OK);
    EXPECT_EQ(log.NewMessages().back(), "CAMKIT_GetTetherRawCompatibilityCode End  -->, result=00000000h, "
                                        "pTetherRawCompatibilityCode=TESTCAM0_0200");
}

TEST_F(CAMKIT, ALoggedTextNeverRunsPastItsBuffer) {
    TraceLog log;
    PrepareCamera();
    ASSERT_EQ(sim->SetFailure("CAMKIT_GetIOPCode", 0x1005), 0);
    // The failing call leaves the caller's buffer as it was: full, without a terminator.
    std::vector<char> buffer(CAMKIT_TEXT_SIZE + 16, 'a');
    std::fill(buffer.begin() + CAMKIT_TEXT_SIZE, buffer.end(), 'b');
    buffer.back() = '\0';
    EXPECT_EQ(camkit.GetIOPCode(context.camera, buffer.data()), RCNV_ERR_UNSUPPORTED);
    const std::vector<std::string> lines = log.Messages();
    const auto end = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("CAMKIT_GetIOPCode End");
    });
    ASSERT_NE(end, lines.end());
    // One character less than the buffer holds: the logged text ends at CAMKIT_TEXT_SIZE - 1 even
    // when no terminator was found.
    EXPECT_TRUE(end->ends_with("pIOPCode=" + std::string(CAMKIT_TEXT_SIZE - 1, 'a'))) << *end;
}

TEST_F(CAMKIT, DeleteInstanceGivesTheSDKUp) {
    // From here on camkit and context.camkit refer to a deleted object, so the rest of the test
    // works through fresh.
    CAMKITClass::DeleteInstance();
    EXPECT_EQ(CAMKITClass::GetInstance(), nullptr);
    // A new instance is needed for more than this test: TearDown and the fixtures built later use
    // GetInstance without checking for null.
    CAMKITClass::CreateInstance();
    CAMKITClass* fresh = CAMKITClass::GetInstance();
    ASSERT_NE(fresh, nullptr);
    // The new instance starts without a module and takes nothing over from the deleted one, so it
    // has to load the SDK itself.
    EXPECT_EQ(fresh->GetLibHandle(), nullptr);
    EXPECT_EQ(fresh->GetConnectingStatus(), CAMKITClass::kIdle);
    ASSERT_TRUE(fresh->LoadCAMKIT());
    EXPECT_EQ(fresh->Init(fresh->GetLibHandle()), RCNV_OK);
}

} // namespace camkit_test
