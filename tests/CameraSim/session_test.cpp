// The camera session against the simulated camera: opening among the detected cameras, closing,
// describing the camera, its batteries and the status poll that takes no lock. The core is driven
// directly and through its exports, with the shipped capability file.
#include "CAMKITClass.h"
#include "CameraSimTestSupport.h"
#include "CapabilityClass.h"
#include "ImageClass.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

namespace session_test {

using namespace camsimtest;

namespace {

// A camera the shipped capability file lists ("PX10_0100"), in RAW-conversion mode.
std::map<std::string, std::string> Listed(std::map<std::string, std::string> keys = {}) {
    // try_emplace leaves a key alone that the caller has already given, so a case can override one
    // of these defaults: Listed({{"TetherRAWConditionCode", "none"}}) keeps "none" and still gets
    // the product and the compatibility code.
    keys.try_emplace("Product", "PX 10");
    keys.try_emplace("TetherRAWConditionCode", "PX10_0100");
    keys.try_emplace("TetherRawCompatibilityCode", "PX10_0200");
    return keys;
}

// The messages without the API lock's own lines.
std::vector<std::string> WithoutLockLines(const std::vector<std::string>& messages) {
    // The order of the remaining lines is kept, so callers can compare the result with an exact
    // list.
    std::vector<std::string> kept;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(kept),
                 [](const std::string& message) { return !message.starts_with("CToolCriticalSection"); });
    return kept;
}

// Matches a part of a message, so callers may leave out prefixes and changing tails. An empty text
// would match any message, which is why OpeningOutcomes skips the check for cases that name no
// line.
bool Contains(const std::vector<std::string>& messages, const std::string& text) {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& message) { return message.find(text) != std::string::npos; });
}

// strnlen stops at the field's width, so a field without a terminator yields its full width
// instead of reading on into the next one.
std::string Text(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

// The simulator is loaded once for the suite, while the core and its singletons are created and
// deleted around each test. Tests compare absolute call counts, so they rely on the simulator
// starting again from zero in Configure.
class Session : public ::testing::Test {
protected:
    static inline SimModule* sim = nullptr;

    static void SetUpTestSuite() { sim = new SimModule(); }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }

    TraceLog log;
    std::unique_ptr<ConfigFile> config;
    RCNVClass* core = nullptr;

    void SetUp() override {
        // The core creates the library's other singletons.
        RCNVClass::CreateInstance();
        core = RCNVClass::GetInstance();
        // The capability entries have to be in the model before a camera is opened, because
        // opening looks up the camera's condition code there.
        ASSERT_EQ(CapabilityClass::GetInstance()->ReadCapabilityFile(), RCNV_OK);
        ASSERT_TRUE(Camkit().LoadCAMKIT());
        // Comes after LoadCAMKIT, since Configure passes the library handle to Init.
        Configure(CameraSection(0, Listed()));
        // Drops the lines written during the set-up, so a test sees only its own.
        log.NewMessages();
    }
    void TearDown() override {
        // Exit needs the CAMKITClass instance, so it runs before the singletons are deleted.
        Camkit().Exit();
        RCNVClass::DeleteSingletons();
    }

    static CAMKITClass& Camkit() { return *CAMKITClass::GetInstance(); }

    // Replaces the attached cameras; the SDK starts afresh.
    void Configure(const std::string& ini) {
        // Kept in the fixture so that the file object outlives this call. The simulator is given
        // the new configuration before Init starts the SDK on it.
        config = std::make_unique<ConfigFile>(ini);
        ASSERT_EQ(sim->Reset(config->path.c_str()), 0);
        ASSERT_EQ(Camkit().Init(Camkit().GetLibHandle()), RCNV_OK);
    }

    long Calls(const char* function) const { return sim->GetCallCount(function); }

    RCNVClass::CurrentDeviceInfo Identity() const {
        RCNVClass::CurrentDeviceInfo identity;
        // The filling makes untouched bytes visible: whatever GetCurrentDeviceInfo does not write
        // stays 0x55 and fails the comparisons with empty or zeroed texts.
        std::memset(&identity, 0x55, sizeof identity);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_EQ(core->GetCurrentDeviceInfo(&identity), RCNV_OK);
        return identity;
    }
};

// Every outcome of opening, each from a configuration of attached cameras and injected faults.
struct OpenCase {
    const char* name;
    std::string ini;
    // Runs after Configure, which would otherwise wipe out the faults and queued images it sets
    // up.
    std::function<void(SimModule&)> prepare;
    RCNVResultCode result;
    std::string logged;        // a line the attempt writes ("" for none in particular)
    std::string conditionCode; // of the opened camera, when one was opened
};

// For a single camera that can be opened, two questions decide: is it listed, and is it in
// RAW-conversion mode? Listed but outside the mode gives INVALID_CAMERAMODE, unlisted and outside
// it NO_CAMERA, unlisted but in it CAPABILITY_NOT_EXIST. A camera that fails these questions does
// not end the search: a suitable second one is still opened.
std::vector<OpenCase> OpenCases() {
    const auto nothing = [](SimModule&) {};
    // A camera without a condition code is looked up by its product without blanks plus "_0100":
    // "PX 10" becomes "PX10_0100", which is listed, and "NEW CAM" becomes "NEWCAM_0100", which is
    // not. Failures of detection and of the image queue are returned with the SDK's own code, here
    // 0x4444, while failures to open or identify a camera are turned into one of the library's
    // results.
    return {
        {"no camera attached", CameraSection(0, Listed({{"Attached", "0"}})), nothing, RCNV_ERR_NO_CAMERA,
         "OpenUSB-->,No USB connection camera", ""},
        {"a listed camera outside RAW-conversion mode",
         CameraSection(0, Listed({{"RAWConversionMode", "0"}})), nothing, RCNV_ERR_INVALID_CAMERAMODE,
         "OpenUSB-->,Camera in RAW mode is not connected", ""},
        {"an unlisted camera outside RAW-conversion mode", CameraSection(0, {{"RAWConversionMode", "0"}}),
         nothing, RCNV_ERR_NO_CAMERA,
         "OpenUSB-->,The connected camera does not support the USB-RAW mode, "
         "tetherRAWConditionCode=TESTCAM0_0100",
         ""},
        {"a camera in RAW-conversion mode without a capability entry", CameraSection(0), nothing,
         RCNV_ERR_CAPABILITY_NOT_EXIST,
         "OpenUSB-->,There is no capability definition of the connected camera, "
         "tetherRAWConditionCode=TESTCAM0_0100",
         ""},
        {"the second camera when the first is unlisted", CameraSection(0) + CameraSection(1, Listed()),
         nothing, RCNV_OK, "There is no capability definition", "PX10_0100"},
        {"the second camera when the first is not in RAW-conversion mode",
         CameraSection(0, Listed({{"RAWConversionMode", "0"}})) +
             CameraSection(1, Listed({{"TetherRAWConditionCode", "PX10_0200"}})),
         nothing, RCNV_OK, "", "PX10_0200"},
        {"without codes of its own the camera is listed as its product",
         CameraSection(0, Listed({
                              {"TetherRAWConditionCode", "none"},
                              {"TetherRawCompatibilityCode", "none"},
                          })),
         nothing, RCNV_OK, "", "PX10_0100"},
        {"a product without a capability entry and without codes",
         CameraSection(0, {{"Product", "NEW CAM"}, {"TetherRAWConditionCode", "none"}}), nothing,
         RCNV_ERR_CAPABILITY_NOT_EXIST, "tetherRAWConditionCode=NEWCAM_0100", ""},
        {"blanks are removed from the codes",
         CameraSection(0, Listed({{"TetherRAWConditionCode", "PX 10_0100"}})), nothing, RCNV_OK, "",
         "PX10_0100"},
        {"a listed camera that cannot be opened", CameraSection(0, Listed()),
         [](SimModule& s) { s.SetFailure("CAMKIT_OpenEx", 0x2222); }, RCNV_ERR_INVALID_CAMERAMODE,
         "OpenUSB-->,CAMKITClass::OpenEx error, result=00002222h, pDevice=ENUM:0", ""},
        {"an unlisted camera that cannot be opened", CameraSection(0),
         [](SimModule& s) { s.SetFailure("CAMKIT_OpenEx", 0x2222); }, RCNV_ERR_NO_CAMERA,
         "does not support the USB-RAW mode, tetherRAWConditionCode=TESTCAM0_0100", ""},
        {"an open failure that is passed over without asking", CameraSection(0, Listed()),
         [](SimModule& s) { s.SetFailure("CAMKIT_OpenEx", 0x9001); }, RCNV_ERR_NO_CAMERA, "", ""},
        {"a serial-number query that fails", CameraSection(0, Listed()),
         [](SimModule& s) {
             // The open failure alone gives INVALID_CAMERAMODE for this listed camera, as a case
             // above shows. With the serial-number query failing as well, the camera is passed
             // over and the result is NO_CAMERA.
             s.SetFailure("CAMKIT_OpenEx", 0x2222);
             s.SetFailure("CAMKIT_GetSerialNo", 0x4444);
         },
         RCNV_ERR_NO_CAMERA, "OpenUSB-->,CAMKITClass::GetSerialNo error, result=00004444h, i=0", ""},
        {"the device information cannot be read", CameraSection(0, Listed()),
         [](SimModule& s) { s.SetFailure("CAMKIT_GetDeviceInfo", 0x4444); }, RCNV_ERR_NO_CAMERA,
         "OpenUSB-->,CAMKITClass::GetDeviceInfo error, result=00004444h", ""},
        {"the IOP code cannot be read", CameraSection(0, Listed()),
         [](SimModule& s) { s.SetFailure("CAMKIT_GetIOPCode", 0x4444); }, RCNV_ERR_INVALID_CAMERAMODE,
         "OpenUSB-->,CAMKITClass::GetIOPCode error, result=00004444h", ""},
        {"the condition code cannot be read", CameraSection(0, Listed()),
         [](SimModule& s) { s.SetFailure("CAMKIT_GetTetherRAWConditionCode", 0x4444); },
         RCNV_ERR_INVALID_CAMERAMODE,
         "OpenUSB-->,CAMKITClass::GetTetherRAWConditionCode error, result=00004444h, tetherRAWConditionCode=",
         ""},
        {"the compatibility code cannot be read", CameraSection(0, Listed()),
         [](SimModule& s) { s.SetFailure("CAMKIT_GetTetherRawCompatibilityCode", 0x4444); },
         RCNV_ERR_INVALID_CAMERAMODE,
         "OpenUSB-->,CAMKITClass::GetTetherRawCompatibilityCode error, result=00004444h, "
         "tetherRawCompatibilityCode=",
         ""},
        {"detection fails", CameraSection(0, Listed()),
         [](SimModule& s) { s.SetFailure("CAMKIT_Detect", 0x4444); }, 0x4444,
         "OpenUSB-->,CAMKITClass::Detect error, result=00004444h, deviceName=, count=0", ""},
        {"the image queue cannot be read: no further camera is tried",
         CameraSection(0, Listed()) + CameraSection(1, Listed()),
         [](SimModule& s) { s.SetFailure("CAMKIT_ReadImageInfo", 0x4444); }, 0x4444,
         "OpenUSB-->,CAMKITClass::ReadImageInfo error, result=00004444h", ""},
        {"a waiting image cannot be deleted", CameraSection(0, Listed()),
         [](SimModule& s) {
             // Without a waiting image nothing would be deleted and the fault on the next line
             // would never strike.
             s.QueueImages(0, 1);
             s.SetFailure("CAMKIT_DeleteImage", 0x4444);
         },
         0x4444, "OpenUSB-->,CAMKITClass::DeleteImage error, result=00004444h", ""},
    };
}

} // namespace

// Runs the cases one after another on the same core and simulator, so each pass has to leave no
// session behind.
TEST_F(Session, OpeningOutcomes) {
    for (const OpenCase& c : OpenCases()) {
        SCOPED_TRACE(c.name);
        // The order matters: Configure restarts the SDK, prepare then injects the faults into it,
        // and the log is emptied last so that only lines from the opening are searched.
        Configure(c.ini);
        c.prepare(*sim);
        log.NewMessages();
        EXPECT_EQ(core->OpenUSB(), c.result);
        const std::vector<std::string> lines = log.NewMessages();
        if (!c.logged.empty()) {
            EXPECT_TRUE(Contains(lines, c.logged)) << c.logged;
        }
        // The expected condition code doubles as the sign that a session should exist; an empty
        // one means the attempt must leave none.
        EXPECT_EQ(core->GetCameraConnected(), !c.conditionCode.empty());
        if (c.conditionCode.empty()) {
            EXPECT_EQ(Text(Identity().strDeviceName, CAMKIT_TEXT_SIZE), "");
            // A camera left open would answer that it is open already.
            CAMKIT_HANDLE handle = nullptr;
            long mode = 0;
            // Only the "already open" answer is a failure here. Success is fine, and so is another
            // error, because some cases have no camera attached or still have a fault on OpenEx. A
            // camera opened by this probe is dropped when the next case restarts the SDK.
            EXPECT_NE(Camkit().OpenEx("ENUM:0", &handle, &mode, nullptr), RCNV_ERR_STATE)
                << "every camera that was opened is closed again";
        } else {
            EXPECT_EQ(Text(Identity().strTetherRAWConditionCode, CAMKIT_TEXT_SIZE), c.conditionCode);
            // One open has no matching close, namely that of the session. If two cameras were
            // opened in the search, the counts are 2 opens and 1 close.
            EXPECT_EQ(Calls("CAMKIT_Close"), Calls("CAMKIT_OpenEx") - 1)
                << "all but the opened camera are closed";
            // Configure restarts only the SDK and leaves the core's session alone, so the session
            // is ended here before the next case.
            ASSERT_EQ(core->Close(), RCNV_OK);
        }
    }
}

TEST_F(Session, TheOpenedCameraIsKeptWithItsIdentity) {
    // Both values contain a blank, to show that blanks are taken out of the product and the codes
    // but not out of the serial number or the IOP code.
    Configure(CameraSection(0, Listed({{"Serial", "SN 0042"}, {"IOPCode", "IOP 7"}})));
    ASSERT_EQ(core->OpenUSB(), RCNV_OK);
    EXPECT_TRUE(core->GetCameraConnected());
    EXPECT_NE(core->GetCameraHandle(), nullptr);
    const RCNVClass::CurrentDeviceInfo identity = Identity();
    EXPECT_EQ(Text(identity.strDeviceName, CAMKIT_TEXT_SIZE), "PX10") << "the product without blanks";
    EXPECT_EQ(Text(identity.strTetherRAWConditionCode, CAMKIT_TEXT_SIZE), "PX10_0100");
    EXPECT_EQ(Text(identity.strTetherRawCompatibilityCode, CAMKIT_TEXT_SIZE), "PX10_0200");
    EXPECT_EQ(Text(identity.strIOPCode, CAMKIT_TEXT_SIZE), "IOP 7") << "as the camera gives it";
    EXPECT_EQ(Text(identity.strSerialNo, CAMKIT_TEXT_SIZE), "SN 0042") << "as the camera gives it";
    // Texts are terminated and zero behind the terminator.
    EXPECT_EQ(identity.strDeviceName[4], '\0');
    // "PX10" ends at index 4, checked above; the last position shows that the zeros reach the end
    // of the field, since Identity had filled it with 0x55.
    EXPECT_EQ(identity.strDeviceName[CAMKIT_TEXT_SIZE - 1], '\0');
    EXPECT_EQ(core->GetCurrentDeviceInfo(nullptr), RCNV_ERR_PARAM);
}

TEST_F(Session, ImagesLeftInTheCameraAreDeletedBeforeTheSessionOpens) {
    ASSERT_EQ(sim->QueueImages(0, 2), 0);
    ASSERT_EQ(core->OpenUSB(), RCNV_OK);
    EXPECT_EQ(Calls("CAMKIT_DeleteImage"), 2);
    // One query before each of the two deletions, and a third that finds the queue empty and ends
    // the loop.
    EXPECT_EQ(Calls("CAMKIT_ReadImageInfo"), 3);
    CAMKIT_ImageInformation image{};
    ASSERT_EQ(Camkit().ReadImageInfo(core->GetCameraHandle(), &image), RCNV_OK);
    EXPECT_EQ(image.lFormat, CAMKIT_FORMAT_NONE);
}

TEST_F(Session, ACameraThatKeepsReportingImagesIsGivenUp) {
    // More images than opening deletes: the camera never reports an empty queue in time.
    ASSERT_EQ(sim->QueueImages(0, RCNVClass::kMaxDrainedImages + 20), 0);
    // With a limit of 100, 120 images are queued: opening deletes 100, still finds one waiting and
    // gives up. The limit keeps a camera that never reports an empty queue from holding the call
    // forever.
    EXPECT_EQ(core->OpenUSB(), RCNV_ERR_UNKNOWN);
    EXPECT_EQ(Calls("CAMKIT_DeleteImage"), RCNVClass::kMaxDrainedImages);
    // Giving up must also return the camera that was already opened for draining.
    EXPECT_EQ(Calls("CAMKIT_Close"), 1);
    EXPECT_FALSE(core->GetCameraConnected());
    EXPECT_TRUE(Contains(log.NewMessages(), "OpenUSB-->,Images remain after 100 were deleted"));
}

// The limit itself is still allowed: after the 100th deletion the queue is found empty and the
// session opens. Together with the test above this pins both sides of the boundary.
TEST_F(Session, ExactlyTheLargestDrainOpens) {
    ASSERT_EQ(sim->QueueImages(0, RCNVClass::kMaxDrainedImages), 0);
    EXPECT_EQ(core->OpenUSB(), RCNV_OK);
    EXPECT_EQ(Calls("CAMKIT_DeleteImage"), RCNVClass::kMaxDrainedImages);
}

TEST_F(Session, OpeningAgainWhileOpenChangesNothing) {
    ASSERT_EQ(RCNV_OpenUSB(), RCNV_OK);
    // Both counts are taken after the first opening, so equality below means that the second call
    // did not reach the SDK for detecting or opening.
    const long opens = Calls("CAMKIT_OpenEx");
    const long detects = Calls("CAMKIT_Detect");
    log.NewMessages();
    EXPECT_EQ(RCNV_OpenUSB(), RCNV_ERR_STATE);
    EXPECT_EQ(Calls("CAMKIT_OpenEx"), opens);
    EXPECT_EQ(Calls("CAMKIT_Detect"), detects);
    EXPECT_TRUE(core->GetCameraConnected());
    // The full list is compared, so an extra line would fail as well. The lines of the API lock
    // are left out because the export also logs its locking.
    EXPECT_EQ(WithoutLockLines(log.NewMessages()),
              (std::vector<std::string>{"--> OpenUSB()", "RCNV_OpenUSB-->,Already opened",
                                        "<-- OpenUSB(), result=00001001h"}));
}

TEST_F(Session, ClosingEndsTheSessionAndClearsTheSettings) {
    ASSERT_EQ(core->OpenUSB(), RCNV_OK);
    RAWSettingsClass& store = *RAWSettingsClass::GetInstance();
    // Each store gets a value that differs from its cleared state, so that the checks after the
    // close cannot pass by accident. The file type is 9 here and has to be 7 afterwards.
    store.SetFileType(9);
    store.CreateTempRAWSettings();
    ASSERT_EQ(store.PushRAWSettingsHistory(5), RCNV_OK);
    ImageClass& image = *ImageClass::GetInstance();
    ASSERT_EQ(image.SetImageFilePath("/photos/P1.ORW"), RCNV_OK);

    EXPECT_EQ(RCNV_Close(), RCNV_OK);
    EXPECT_FALSE(core->GetCameraConnected());
    EXPECT_EQ(core->GetCameraHandle(), nullptr);
    const RCNVClass::CurrentDeviceInfo identity = Identity();
    const RCNVClass::CurrentDeviceInfo empty{};
    // The comparison covers the whole structure, so bytes behind the terminators count too; a
    // field that was not written would still hold the 0x55 from Identity.
    EXPECT_EQ(std::memcmp(&identity, &empty, sizeof empty), 0) << "all five texts are emptied";
    EXPECT_EQ(store.GetFileType(), 7) << "the current settings are cleared";
    // Starts at -1 so that a total of 0 must have been written by the call.
    long total = -1, current = -1;
    ASSERT_EQ(store.GetRAWSettingsHistoryNum(&total, &current), RCNV_OK);
    EXPECT_EQ(total, 0);
    EXPECT_FALSE(store.ExistTempRAWSettings()) << "the copied settings are dropped";
    char sent[ImageClass::kPathCapacity];
    // The buffer is filled with 'x', so the empty string below can only come from a terminator
    // that the call wrote.
    std::memset(sent, 'x', sizeof sent);
    ASSERT_EQ(image.GetImageFilePath(sent), RCNV_OK);
    EXPECT_STREQ(sent, "") << "no image is sent any more";
    // The camera is free again.
    EXPECT_EQ(core->OpenUSB(), RCNV_OK);
}

// The SDK's error is returned unchanged, and the connected state and identity stay as they were;
// they are cleared only once the camera has really been closed.
TEST_F(Session, AFailedCloseKeepsTheSession) {
    ASSERT_EQ(core->OpenUSB(), RCNV_OK);
    const RCNVClass::CurrentDeviceInfo before = Identity();
    ASSERT_EQ(sim->SetFailure("CAMKIT_Close", 0x4444), 0);
    EXPECT_EQ(core->Close(), 0x4444);
    EXPECT_TRUE(Contains(log.NewMessages(), "Close-->,CAMKITClass::Close error, result=00004444h"));
    EXPECT_TRUE(core->GetCameraConnected());
    const RCNVClass::CurrentDeviceInfo after = Identity();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// After a close the old handle never reaches the camera again: every camera call answers "no camera".
TEST_F(Session, WithoutAnOpenCameraTheCameraIsNotAsked) {
    // Both ways of having no camera must behave alike: a core that never opened one, and a core
    // whose session has ended.
    for (bool openedBefore : {false, true}) {
        SCOPED_TRACE(openedBefore ? "after a close" : "never opened");
        Configure(CameraSection(0, Listed()));
        if (openedBefore) {
            ASSERT_EQ(core->OpenUSB(), RCNV_OK);
            ASSERT_EQ(core->Close(), RCNV_OK);
        }
        // Read after the regular close of the second pass, so that close is not counted against
        // the refused one below.
        const long closes = Calls("CAMKIT_Close");
        RCNV_DeviceInformation info{};
        long b[8] = {};
        EXPECT_EQ(core->Inquire(&info), RCNV_ERR_UNAVAILABLE);
        EXPECT_EQ(core->CheckBatteryInfo(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]),
                  RCNV_ERR_UNAVAILABLE);
        EXPECT_EQ(core->Close(), RCNV_ERR_UNAVAILABLE);
        // A marker that is never dereferenced. It must come back unchanged, because a refused
        // request does not write to its output.
        CAMKIT_HANDLE handle = reinterpret_cast<CAMKIT_HANDLE>(0x1);
        EXPECT_EQ(core->GetConnectedCameraHandle("Test", &handle), RCNV_ERR_UNAVAILABLE);
        EXPECT_EQ(handle, reinterpret_cast<CAMKIT_HANDLE>(0x1));
        // The single call in the second pass belongs to OpenUSB, which reads the device
        // information to identify the camera; Inquire adds none.
        EXPECT_EQ(Calls("CAMKIT_GetDeviceInfo"), openedBefore ? 1 : 0);
        EXPECT_EQ(Calls("CAMKIT_CheckBatteryInfo"), 0);
        EXPECT_EQ(Calls("CAMKIT_Close"), closes);
        const std::vector<std::string> lines = log.NewMessages();
        EXPECT_TRUE(Contains(lines, "Inquire-->,Camera is not connected, result=00001003h"));
        EXPECT_TRUE(Contains(lines, "CheckBatteryInfo-->,Camera is not connected, result=00001003h"));
        EXPECT_TRUE(Contains(lines, "Close-->,Camera is not connected, result=00001003h"));
    }
}

TEST_F(Session, InquireFillsEveryField) {
    Configure(CameraSection(0, Listed({{"Firmware", "3.1"},
                                       {"Serial", "SN 0042"},
                                       {"Framework", "USB-RAW 1.0"},
                                       {"DeviceId", "77"},
                                       {"IOPCode", "IOP-PX10"}})));
    ASSERT_EQ(core->OpenUSB(), RCNV_OK);
    RCNV_DeviceInformation info;
    // Filled with 0xAA so that the byte count at the end can find each place Inquire leaves
    // unwritten.
    std::memset(&info, 0xAA, sizeof info);
    ASSERT_EQ(RCNV_Inquire(&info), RCNV_OK);

    CapabilityClass::Capability capability;
    // The type and kind fields are expected to match the entry for the session's condition code,
    // so this lookup supplies the values to compare with.
    ASSERT_EQ(CapabilityClass::GetInstance()->GetCapability("PX10_0100", capability), RCNV_OK);
    EXPECT_EQ(Text(info.strProduct, 256), "PX 10");
    EXPECT_EQ(Text(info.strFirmware, 256), "3.1");
    EXPECT_EQ(Text(info.strSerialNo, 256), "SN 0042");
    EXPECT_EQ(Text(info.strFramework, 256), "USB-RAW 1.0");
    EXPECT_EQ(Text(info.strAPIVersion, 256), "1.10");
    EXPECT_EQ(Text(info.strIOPCode, 256), "IOP-PX10");
    EXPECT_EQ(info.bDeviceId, 77);
    EXPECT_EQ(long{info.lBatteryType}, capability.lBatteryType);
    EXPECT_EQ(long{info.lCustomSettingSupport}, 1);
    EXPECT_EQ(long{info.lPreviewType}, 1);
    EXPECT_EQ(long{info.lFileTypeKind}, capability.lFileTypeKind);
    EXPECT_EQ(long{info.lWhiteBalanceKind}, capability.lWhiteBalanceKind);
    EXPECT_EQ(long{info.lNoiseReductionKind}, capability.lNoiseReductionKind);
    EXPECT_EQ(long{info.lFileTypeKind}, 2) << "the current model has the extended file types";

    // Nothing of the 0xAA filling is left, not even behind a text's terminator.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
    // This works because none of the expected values contains the byte 0xAA; the device id 77, for
    // example, is 0x4D.
    EXPECT_EQ(std::count(bytes, bytes + sizeof info, 0xAA), 0);
    const std::vector<std::string> lines = log.NewMessages();
    EXPECT_TRUE(Contains(lines, "pDevInfo->lBatteryType =0002h"));
    EXPECT_TRUE(Contains(lines, "pDevInfo->lPreviewType =0001h"));
}

TEST_F(Session, InquireWithoutTheIOPCodeStillSucceeds) {
    ASSERT_EQ(core->OpenUSB(), RCNV_OK);
    // Injected only after the opening, because the same fault during OpenUSB makes the opening
    // itself fail. Here it costs just one text.
    ASSERT_EQ(sim->SetFailure("CAMKIT_GetIOPCode", 0x4444), 0);
    RCNV_DeviceInformation info;
    std::memset(&info, 0xAA, sizeof info);
    EXPECT_EQ(core->Inquire(&info), RCNV_OK);
    EXPECT_TRUE(Contains(log.NewMessages(), "Inquire-->,CAMKITClass::GetIOPCode error, result=00004444h"));
    // The structure was filled with 0xAA, so the empty text shows that the field is written even
    // though its query failed; the fields after it are still filled in.
    EXPECT_EQ(Text(info.strIOPCode, 256), "");
    EXPECT_EQ(Text(info.strProduct, 256), "PX 10");
    EXPECT_EQ(long{info.lPreviewType}, 1);
}

TEST_F(Session, InquireFailures) {
    // No camera is open yet, and the answer is still the parameter error, so the pointer is
    // checked before the connection.
    EXPECT_EQ(core->Inquire(nullptr), RCNV_ERR_PARAM);
    EXPECT_TRUE(Contains(log.NewMessages(), "Inquire-->,Parameter pointer is NULL, result=00001002h"));
    ASSERT_EQ(core->OpenUSB(), RCNV_OK);
    // Set after the opening, which needs the same call to identify the camera. Unlike the missing
    // IOP code, this failure ends Inquire with the SDK's code.
    ASSERT_EQ(sim->SetFailure("CAMKIT_GetDeviceInfo", 0x4444), 0);
    RCNV_DeviceInformation info{};
    EXPECT_EQ(core->Inquire(&info), 0x4444);
    EXPECT_TRUE(Contains(log.NewMessages(), "Inquire-->,CAMKITClass::GetDeviceInfo error, result=00004444h"));
}

TEST_F(Session, InquireNeedsTheCapabilityEntryOfTheSession) {
    ASSERT_EQ(core->OpenUSB(), RCNV_OK);
    // The model no longer lists the camera (a new, empty model).
    CapabilityClass::DeleteInstance();
    // The new instance has not read the capability file, so it knows no camera. The session keeps
    // its condition code, and Inquire looks that code up again instead of relying on the entry
    // found at opening.
    CapabilityClass::CreateInstance();
    RCNV_DeviceInformation info{};
    EXPECT_EQ(core->Inquire(&info), RCNV_ERR_CAPABILITY_NOT_EXIST);
    EXPECT_TRUE(Contains(log.NewMessages(),
                         "Inquire-->,CapabilityClass:GetCapability error, result=00090004h, "
                         "TetherRAWConditonCode=PX10_0100"));
}

TEST_F(Session, BatteryValuesPassThroughInTheCamerasOrder) {
    // All eight values differ, so two outputs that were swapped would show. The second body
    // battery comes last in the call, behind the information and ratio groups of the other three.
    Configure(CameraSection(0, Listed({{"BodyBatteryInfo", "1"},
                                       {"GripBatteryInfo", "2"},
                                       {"GripBattery2Info", "3"},
                                       {"BodyBatteryRatio", "81"},
                                       {"GripBatteryRatio", "62"},
                                       {"GripBattery2Ratio", "43"},
                                       {"BodyBattery2Info", "4"},
                                       {"BodyBattery2Ratio", "24"}})));
    ASSERT_EQ(core->OpenUSB(), RCNV_OK);
    log.NewMessages();
    long b[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    ASSERT_EQ(RCNV_CheckBatteryInfo(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]), RCNV_OK);
    EXPECT_EQ(std::vector<long>(b, b + 8), (std::vector<long>{1, 2, 3, 81, 62, 43, 4, 24}));
    EXPECT_TRUE(
        Contains(log.NewMessages(),
                 "<-- CheckBatteryInfo(), result=00000000h, plBodyBatteryInfo=1, plGripBatteryInfo=2, "
                 "plGripBattery2Info=3, plBodyBatteryRatio=81, plGripBatteryRatio=62, "
                 "plGripBattery2Ratio=43, plBodyBattery2Info=4, plBodyBattery2Ratio=24"));
}

TEST_F(Session, AnUnpluggedCameraFailsTheBatteryRead) {
    ASSERT_EQ(core->OpenUSB(), RCNV_OK);
    // Sets the plugged state of camera 0 to 0 behind the core's back: the core still counts the
    // session as open, so the request reaches the SDK and fails there.
    ASSERT_EQ(sim->PlugCamera(0, 0), 0);
    long b[8] = {};
    EXPECT_EQ(core->CheckBatteryInfo(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]),
              RCNV_ERR_NO_CAMERA);
    EXPECT_TRUE(Contains(log.NewMessages(), "CheckBatteryInfo-->,CAMKITClass::CheckBatteryInfo error, "
                                            "result=00002001h"));
    // Closing still gives the handle back.
    EXPECT_EQ(core->Close(), RCNV_OK);
    EXPECT_FALSE(core->GetCameraConnected());
}

TEST_F(Session, ABatteryReadWithANullOutputIsRefused) {
    ASSERT_EQ(core->OpenUSB(), RCNV_OK);
    long b[8] = {};
    // Each pass leaves out exactly one of the eight pointers, so every parameter is shown to be
    // checked by itself.
    for (int missing = 0; missing < 8; ++missing) {
        SCOPED_TRACE(missing);
        long* p[8];
        for (int i = 0; i < 8; ++i)
            p[i] = i == missing ? nullptr : &b[i];
        log.NewMessages();
        EXPECT_EQ(RCNV_CheckBatteryInfo(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]), RCNV_ERR_PARAM);
        EXPECT_EQ(WithoutLockLines(log.NewMessages()),
                  (std::vector<std::string>{"--> CheckBatteryInfo()",
                                            "CheckBatteryInfo-->,Parameter pointer is NULL, result=00001002h",
                                            "<-- CheckBatteryInfo(), result=00001002h"}));
    }
    // Checked once after all eight passes: the refusal comes before the camera is asked, even when
    // only the last pointer is missing.
    EXPECT_EQ(Calls("CAMKIT_CheckBatteryInfo"), 0);
}

TEST_F(Session, TheConversionStatusAnswersWhileAnotherThreadHoldsTheLock) {
    ASSERT_EQ(core->OpenUSB(), RCNV_OK);
    // Set after OpenUSB, which calls the same function; set earlier, the hold would catch the
    // opening on this thread instead of the worker's Inquire.
    ASSERT_EQ(sim->HoldNextCall("CAMKIT_GetDeviceInfo"), 0);
    // No development is running, so the status is set by hand to a value that the poll must
    // report.
    core->SetRawDevelopingStatus(RCNVClass::kRawDeveloping);
    RCNV_DeviceInformation info{};
    RCNVResultCode inquired = -1;
    std::thread worker([&] { inquired = RCNV_Inquire(&info); });
    // Waits until the worker has arrived in the held call. Without this the poll could run before
    // the lock is taken and prove nothing.
    ASSERT_EQ(sim->WaitUntilHeld("CAMKIT_GetDeviceInfo", 10000), 0);

    // The worker is inside the camera with the API lock held.
    long communication = 0, conversion = 0;
    // The worker is released only further down, so a poll that waited for the lock would never
    // return. Communication counts as connecting because a camera call is in progress.
    EXPECT_EQ(RCNV_GetConversionStatus(&communication, &conversion), RCNV_OK);
    EXPECT_EQ(communication, CAMKITClass::kConnecting);
    EXPECT_EQ(conversion, RCNVClass::kRawDeveloping);

    ASSERT_EQ(sim->ReleaseCall("CAMKIT_GetDeviceInfo"), 0);
    // The worker writes the result and the structure, so they are read only after the join.
    worker.join();
    EXPECT_EQ(inquired, RCNV_OK);
    core->SetRawDevelopingStatus(RCNVClass::kRawIdle);
    // Asked again with the camera call finished and the status reset, the poll has to report idle
    // for both values, which the log shows as 2 and 2.
    EXPECT_EQ(RCNV_GetConversionStatus(&communication, &conversion), RCNV_OK);
    EXPECT_EQ(communication, CAMKITClass::kIdle);
    EXPECT_EQ(conversion, RCNVClass::kRawIdle);
    EXPECT_TRUE(Contains(log.NewMessages(),
                         "<-- GetConversionStatus(), result=00000000h, plCommunication=2, plConversion=2"));
}

TEST_F(Session, TheConversionStatusNeedsBothOutputs) {
    long value = 0;
    EXPECT_EQ(RCNV_GetConversionStatus(nullptr, &value), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_GetConversionStatus(&value, nullptr), RCNV_ERR_PARAM);
    // Only the last line is examined, which is the closing line of the second refused call.
    EXPECT_EQ(log.NewMessages().back(), "<-- GetConversionStatus(), result=00001002h");
    // Without the camera binding nothing talks to the camera.
    CAMKITClass::DeleteInstance();
    long communication = 0, conversion = 0;
    // A missing instance is no error for the poll: it succeeds and reports idle communication.
    EXPECT_EQ(core->GetConversionStatus(&communication, &conversion), RCNV_OK);
    EXPECT_EQ(communication, CAMKITClass::kIdle);
    // Created again because TearDown calls Exit through the instance.
    CAMKITClass::CreateInstance();
}

TEST_F(Session, TheExportsWriteTheirLines) {
    ASSERT_EQ(RCNV_OpenUSB(), RCNV_OK);
    RCNV_DeviceInformation info{};
    ASSERT_EQ(RCNV_Inquire(&info), RCNV_OK);
    ASSERT_EQ(RCNV_Close(), RCNV_OK);
    std::vector<std::string> frame;
    // Keeps the entry and exit lines alone, so the check covers their order and results without
    // depending on the diagnostic lines between them.
    for (const std::string& line : log.NewMessages())
        if (line.starts_with("--> ") || line.starts_with("<-- "))
            frame.push_back(line);
    EXPECT_EQ(frame, (std::vector<std::string>{"--> OpenUSB()", "<-- OpenUSB(), result=00000000h",
                                               "--> Inquire()", "<-- Inquire(), result=00000000h",
                                               "--> Close()", "<-- Close(), result=00000000h"}));
}

// A plain TEST without the fixture, so no core is created for it.
TEST(SessionWithoutCore, EveryExportAnswersWrongState) {
    // A core left over from an earlier test would make the answers below meaningless, so its
    // absence is checked first.
    ASSERT_EQ(RCNVClass::GetInstance(), nullptr);
    RCNV_DeviceInformation info{};
    long b[8] = {};
    EXPECT_EQ(RCNV_OpenUSB(), RCNV_ERR_STATE);
    EXPECT_EQ(RCNV_Close(), RCNV_ERR_STATE);
    EXPECT_EQ(RCNV_Inquire(&info), RCNV_ERR_STATE);
    EXPECT_EQ(RCNV_CheckBatteryInfo(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]), RCNV_ERR_STATE);
    EXPECT_EQ(RCNV_GetConversionStatus(&b[0], &b[1]), RCNV_ERR_STATE);
}

} // namespace session_test
