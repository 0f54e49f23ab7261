// The simulated camera on its own: its SDK functions called directly, as a camera SDK would be.
#include "CameraSimTestSupport.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "RawGen.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace camerasim_test {

using namespace camsimtest;

namespace {

// These names are looked up one by one by the export test. Counted from 1, the places of
// CAMKIT_ConvertRAWImage (13) and CAMKIT_GetIOPCode (14) are also the API codes that the error
// number test expects, but no code reads the order of this array.
const char* kFunctionNames[] = {
    "CAMKIT_Init",
    "CAMKIT_Exit",
    "CAMKIT_Detect",
    "CAMKIT_OpenEx",
    "CAMKIT_Close",
    "CAMKIT_GetErrorNumber",
    "CAMKIT_GetDeviceInfo",
    "CAMKIT_ReadImageInfo",
    "CAMKIT_ReadImage",
    "CAMKIT_DeleteImage",
    "CAMKIT_CheckBatteryInfo",
    "CAMKIT_SendRAWFromPC",
    "CAMKIT_ConvertRAWImage",
    "CAMKIT_GetIOPCode",
    "CAMKIT_SetRAWSettings",
    "CAMKIT_GetRAWSettings",
    "CAMKIT_GetTetherRAWConditionCode",
    "CAMKIT_GetTetherRawCompatibilityCode",
    "CAMKIT_GetSerialNo",
    "CAMKIT_SetCustomSettingParameter",
    "CAMKIT_GetCustomSettingParameter",
};

// Expected when a call comes at the wrong time: Detect before Init, a second open of an open
// camera, or settings and development asked for before a file was sent.
constexpr long kErrorState = 0x1001;
// Expected for an argument the camera cannot use, such as a malformed device text, a handle from
// before an Exit, a slot outside 1 to 7 or a buffer that is too small.
constexpr long kErrorParameter = 0x1002;
// Expected when the request is well formed but no attached camera answers it: an index past the
// attached ones, or a handle whose camera was unplugged.
constexpr long kErrorNoCamera = 0x2001;

// Runs each test against one loaded module whose state outlives the test object. A test normally
// calls Use to reset the camera to a configuration and start the SDK, takes a handle from Open and
// then calls the SDK through the function pointers below, while the controls in sim inject faults,
// queue images or pull the plug. TearDown ends the session, so the next test must set up its own
// configuration and handles.
class CameraSim : public ::testing::Test {
protected:
    // Must be set before a test object is built, because the member initialisers below dereference
    // it. GoogleTest runs SetUpTestSuite ahead of the first fixture object, which gives that
    // order.
    static inline SimModule* sim = nullptr;
    static void SetUpTestSuite() { sim = new SimModule(); }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }

    // Resolved anew for each test object. A name the module lacks is reported as a failure by Get
    // and leaves a null pointer here, so a later call through it would crash.
    CAMKIT_InitProc* Init = sim->Get<CAMKIT_InitProc>("CAMKIT_Init");
    CAMKIT_ExitProc* Exit = sim->Get<CAMKIT_ExitProc>("CAMKIT_Exit");
    CAMKIT_DetectProc* Detect = sim->Get<CAMKIT_DetectProc>("CAMKIT_Detect");
    CAMKIT_OpenExProc* OpenEx = sim->Get<CAMKIT_OpenExProc>("CAMKIT_OpenEx");
    CAMKIT_CloseProc* Close = sim->Get<CAMKIT_CloseProc>("CAMKIT_Close");
    CAMKIT_GetErrorNumberProc* GetErrorNumber = sim->Get<CAMKIT_GetErrorNumberProc>("CAMKIT_GetErrorNumber");
    CAMKIT_GetDeviceInfoProc* GetDeviceInfo = sim->Get<CAMKIT_GetDeviceInfoProc>("CAMKIT_GetDeviceInfo");
    CAMKIT_ReadImageInfoProc* ReadImageInfo = sim->Get<CAMKIT_ReadImageInfoProc>("CAMKIT_ReadImageInfo");
    CAMKIT_ReadImageProc* ReadImage = sim->Get<CAMKIT_ReadImageProc>("CAMKIT_ReadImage");
    CAMKIT_DeleteImageProc* DeleteImage = sim->Get<CAMKIT_DeleteImageProc>("CAMKIT_DeleteImage");
    CAMKIT_CheckBatteryInfoProc* CheckBatteryInfo =
        sim->Get<CAMKIT_CheckBatteryInfoProc>("CAMKIT_CheckBatteryInfo");
    CAMKIT_SendRAWFromPCProc* SendRAWFromPC = sim->Get<CAMKIT_SendRAWFromPCProc>("CAMKIT_SendRAWFromPC");
    CAMKIT_ConvertRAWImageProc* ConvertRAWImage =
        sim->Get<CAMKIT_ConvertRAWImageProc>("CAMKIT_ConvertRAWImage");
    CAMKIT_GetIOPCodeProc* GetIOPCode = sim->Get<CAMKIT_GetIOPCodeProc>("CAMKIT_GetIOPCode");
    CAMKIT_SetRAWSettingsProc* SetRAWSettings = sim->Get<CAMKIT_SetRAWSettingsProc>("CAMKIT_SetRAWSettings");
    CAMKIT_GetRAWSettingsProc* GetRAWSettings = sim->Get<CAMKIT_GetRAWSettingsProc>("CAMKIT_GetRAWSettings");
    CAMKIT_GetTetherRAWConditionCodeProc* GetTetherRAWConditionCode =
        sim->Get<CAMKIT_GetTetherRAWConditionCodeProc>("CAMKIT_GetTetherRAWConditionCode");
    CAMKIT_GetTetherRawCompatibilityCodeProc* GetTetherRawCompatibilityCode =
        sim->Get<CAMKIT_GetTetherRawCompatibilityCodeProc>("CAMKIT_GetTetherRawCompatibilityCode");
    CAMKIT_GetSerialNoProc* GetSerialNo = sim->Get<CAMKIT_GetSerialNoProc>("CAMKIT_GetSerialNo");
    CAMKIT_SetCustomSettingParameterProc* SetCustomSettingParameter =
        sim->Get<CAMKIT_SetCustomSettingParameterProc>("CAMKIT_SetCustomSettingParameter");
    CAMKIT_GetCustomSettingParameterProc* GetCustomSettingParameter =
        sim->Get<CAMKIT_GetCustomSettingParameterProc>("CAMKIT_GetCustomSettingParameter");

    // Held by the fixture rather than by Use, because some tests pass the same path to Reset again
    // later on.
    std::unique_ptr<ConfigFile> config;

    void TearDown() override {
        // The answer is ignored, since a test may end with the SDK already exited. Ending the
        // session here closes the handles the test left open.
        Exit();
        // Without this the next test that calls Reset(nullptr) would read the configuration named
        // by an earlier test instead of the shipped one.
        unsetenv("CAMSIM_CONFIG");
    }

    // Resets the camera to the configuration and initialises the SDK.
    void Use(const std::string& text) {
        config = std::make_unique<ConfigFile>(text);
        // The Reset has to follow any earlier Exit and come before Init: an Init straight after an
        // Exit goes back to the shipped configuration. A failed ASSERT leaves only this helper,
        // and the calling test carries on.
        ASSERT_EQ(sim->Reset(config->path.c_str()), 0);
        ASSERT_EQ(Init(nullptr), 0);
    }

    // The number of the last failure, for the handle or (null) the last of all.
    long LastError(CAMKIT_HANDLE handle = nullptr) {
        long api = 0, error = 0;
        // The query needs no running session, as the test of calls before Init relies on. If the
        // query itself fails, that is recorded and the helper returns 0.
        EXPECT_EQ(GetErrorNumber(handle, &api, &error), 0);
        return error;
    }

    // Asks for the cameras on interface 1, which is USB. The call goes through the normal SDK
    // entry, so it is counted, and it can be held or made to fail like a direct call to Detect.
    long DetectCount() {
        char interface[CAMKIT_TEXT_SIZE] = {}, name[CAMKIT_TEXT_SIZE] = {};
        // Starting at -1 tells a Detect that wrote nothing apart from one that found no camera.
        long count = -1;
        EXPECT_EQ(Detect(1, interface, name, &count), 0);
        return count;
    }

    CAMKIT_HANDLE Open(long index, long* mode = nullptr) {
        // The index counts attached cameras, not configuration sections. With sections 0, 1 and 2
        // and section 1 detached, "ENUM:1" opens section 2.
        const std::string device = "ENUM:" + std::to_string(index);
        CAMKIT_HANDLE handle = nullptr;
        long cameraMode = 0;
        // The error number is queried only if the open fails, because GoogleTest evaluates the
        // streamed text just for a failed check. The test then goes on with whatever handle the
        // call left, null by default.
        EXPECT_EQ(OpenEx(device.c_str(), &handle, &cameraMode, nullptr), 0) << LastError();
        if (mode != nullptr)
            *mode = cameraMode;
        return handle;
    }

    long ReadFormat(CAMKIT_HANDLE handle, CAMKIT_ImageInformation* out = nullptr) {
        CAMKIT_ImageInformation info;
        // Filled with a non-zero pattern so that a field the camera forgets to write cannot pass
        // for a zero, for instance the data size that must be 0 while an image develops.
        std::memset(&info, 0xAB, sizeof info);
        EXPECT_EQ(ReadImageInfo(handle, &info), 0);
        if (out != nullptr)
            *out = info;
        return info.lFormat;
    }

    // Sends the camera a generated RAW file of 96 x 64 pixels.
    void SendGeneratedRAW(CAMKIT_HANDLE camera, rawgen::Scene scene = rawgen::Scene::Chart) {
        rawgen::OrwRecipe recipe;
        recipe.width = 96;
        recipe.height = 64;
        recipe.scene = scene;
        const rawgen::OrwFile raw = rawgen::GenerateOrw(recipe);
        // The generated bytes are destroyed when this helper returns, while development is asked
        // for later, so the callers depend on the camera keeping its own copy.
        EXPECT_EQ(SendRAWFromPC(camera, raw.bytes.data(), raw.bytes.size()), 0);
    }

    // Develops the held file in a mode and reads the image once it is there.
    std::vector<unsigned char> DevelopAndRead(CAMKIT_HANDLE handle, long mode,
                                              CAMKIT_ImageInformation& info) {
        // Convert only starts the development, so the image is polled for below. An image already
        // waiting in the camera would be read in its place, so callers start with none left.
        EXPECT_EQ(ConvertRAWImage(handle, mode), 0);
        // A limit on the wait, so that a development that never ends becomes a failed read instead
        // of a hanging test run.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Each poll refreshes the caller's info, so after the loop it describes the image that is
        // about to be read.
        while (ReadFormat(handle, &info) == CAMKIT_FORMAT_NONE && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The clamp keeps a negative size from turning into a huge unsigned one and an enormous
        // allocation.
        std::vector<unsigned char> image(static_cast<std::size_t>(std::max(0L, info.lDataSize)));
        // Reading consumes the image, which is what lets a test call this helper several times in
        // a row and get a new development each time.
        EXPECT_EQ(ReadImage(handle, image.data(), image.size()), 0);
        return image;
    }

    // Returns 5000 bytes that are not a real RAW file. Tests that only need something sent use it,
    // and they expect the camera to accept it and still deliver a JPEG.
    std::vector<unsigned char> SomeRAW() const {
        std::vector<unsigned char> raw(5000);
        // The value is i * 7 modulo 256, so byte 36 is 252 and byte 37 is 3. Neighbouring bytes
        // differ, which makes a shifted or shortened copy show up in a comparison.
        for (std::size_t i = 0; i < raw.size(); ++i)
            raw[i] = static_cast<unsigned char>(i * 7);
        return raw;
    }
};

// Builds one configuration line with 23 consecutive numbers, one for each field of a custom
// setting. SlotText(2, "Values", 100) gives "Slot2Values = 100, 101, ..., 122" with a line end.
// Callers append it after a camera section, so it belongs to the last section in the text.
std::string SlotText(int slot, const std::string& key, long first) {
    std::string text = "Slot" + std::to_string(slot) + key + " = ";
    // A slot line needs exactly 23 values; lines of 22 and of 24 are refused as unusable.
    for (int i = 0; i < 23; ++i)
        text += std::to_string(first + i) + (i < 22 ? ", " : "\n");
    return text;
}

} // namespace

TEST_F(CameraSim, ExportsEverySDKFunction) {
    // A second opening of a module that is already loaded. The loader counts references, so
    // closing this one at the end of the test leaves the fixture's pointers valid.
    SimModule module;
    for (const char* name : kFunctionNames)
        EXPECT_NE(module.Get<void>(name), nullptr) << name;
}

TEST_F(CameraSim, TheShippedConfigurationDescribesOneCurrentCameraInRAWConversionMode) {
    // A null path with CAMSIM_CONFIG unset selects the shipped configuration. TearDown removes the
    // variable to keep this true from test to test.
    ASSERT_EQ(sim->Reset(nullptr), 0);
    ASSERT_EQ(Init(nullptr), 0);
    ASSERT_EQ(DetectCount(), 1);
    long mode = 0;
    CAMKIT_HANDLE camera = Open(0, &mode);
    // The mode is a set of bits, so just the conversion flag is compared and other bits may be set
    // as well.
    EXPECT_EQ(mode & CAMKIT_CAMERAMODE_RAW_CONVERSION, CAMKIT_CAMERAMODE_RAW_CONVERSION);

    CAMKIT_DeviceInformation info;
    ASSERT_EQ(GetDeviceInfo(camera, &info), 0);
    EXPECT_STREQ(info.strProduct, "PX 10");
    EXPECT_STREQ(info.strSerialNo, "SIM10A000123");
    char code[CAMKIT_TEXT_SIZE] = {};
    ASSERT_EQ(GetTetherRAWConditionCode(camera, code), 0);
    EXPECT_STREQ(code, "PX10_0100");
    ASSERT_EQ(GetTetherRawCompatibilityCode(camera, code), 0);
    EXPECT_STREQ(code, "PX10_0100");
    ASSERT_EQ(GetIOPCode(camera, code), 0);
    EXPECT_STRNE(code, "");

    long battery[8] = {};
    // The eight answers come in a fixed order. Element 0 is the body battery's info, 3 its ratio
    // and 4 the grip battery's ratio, as other tests show by configuring those keys.
    ASSERT_EQ(CheckBatteryInfo(camera, &battery[0], &battery[1], &battery[2], &battery[3], &battery[4],
                               &battery[5], &battery[6], &battery[7]),
              0);
    EXPECT_EQ(battery[0], 10);
    EXPECT_EQ(battery[3], 80);

    // All seven slots have to be readable, so lowering LastReadableSlot in the shipped
    // configuration would fail here.
    for (long slot = 1; slot <= 7; ++slot) {
        CAMKIT_CustomSettingParameter values, status;
        char name[CAMKIT_TEXT_SIZE] = {};
        EXPECT_EQ(GetCustomSettingParameter(camera, slot, name, &values, &status), 0) << slot;
    }
}

TEST_F(CameraSim, AnEnvironmentVariableNamesAnotherConfiguration) {
    ConfigFile two(CameraSection(0) + CameraSection(1));
    // The variable is consulted when Reset gets a null path, so it must be set before that call.
    // The last argument overwrites a value that is already there.
    setenv("CAMSIM_CONFIG", two.path.c_str(), 1);
    ASSERT_EQ(sim->Reset(nullptr), 0);
    ASSERT_EQ(Init(nullptr), 0);
    EXPECT_EQ(DetectCount(), 2);

    // A file without any camera section is valid: Reset accepts it and Detect then finds nothing,
    // unlike the refused files of the next test.
    ConfigFile none("; no camera attached\n");
    setenv("CAMSIM_CONFIG", none.path.c_str(), 1);
    // No second Init is needed, because a Reset leaves a started SDK running and Detect answers
    // straight away.
    ASSERT_EQ(sim->Reset(nullptr), 0);
    EXPECT_EQ(DetectCount(), 0);
}

TEST_F(CameraSim, AnUnusableConfigurationIsRefusedAndLeavesNoCamera) {
    // Text fields hold 256 bytes with the terminator, so 255 characters fit and these 256 do not.
    // In the same way a device name of 31 characters fits its 32 bytes and one of 32 is refused.
    const std::string tooLong(256, 'x');
    // Each text holds one defect, named by what for the failure message. Slot fields are counted
    // from 0, so 22 is the last of the 23 and the combination naming field 23 is refused.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"unknown key", CameraSection(0, {{"Lens", "wide"}})},
        {"number with trailing text", CameraSection(0, {{"DevelopDelay", "10ms"}})},
        {"negative delay", CameraSection(0, {{"DevelopDelay", "-1"}})},
        {"device id beyond a byte", CameraSection(0, {{"DeviceId", "256"}})},
        {"text without room for its terminator", CameraSection(0, {{"Product", tooLong}})},
        {"device name beyond its 32 bytes", CameraSection(0, {{"DeviceName", std::string(32, 'n')}})},
        {"22 slot values",
         CameraSection(0, {{"Slot1Values", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,"
                                           "20,21,22"}})},
        {"24 slot values",
         CameraSection(0, {{"Slot1Status", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"}})},
        {"slot limit beyond seven", CameraSection(0, {{"LastReadableSlot", "8"}})},
        {"refused combination of three numbers", CameraSection(0, {{"RefusedSlotCombination", "4, 6, 8"}})},
        {"refused combination past the last field",
         CameraSection(0, {{"RefusedSlotCombination", "4, 6, 23, 2"}})},
        {"not a boolean", CameraSection(0, {{"Attached", "maybe"}})},
        {"gap in the camera numbers", CameraSection(0) + CameraSection(2)},
        {"key outside a section", "Product = X\n" + CameraSection(0)},
        {"other section", "[Lens]\nFocal = 50\n"},
        {"duplicate key", CameraSection(0) + "Serial = again\n"},
        {"line without =", CameraSection(0) + "Serial\n"},
    };
    for (const auto& c : cases) {
        // Every round starts with a working camera. Only then does a count of 0 after the refused
        // Reset show that the refusal removed it, rather than that an earlier round had left none.
        Use(CameraSection(0));
        ConfigFile bad(c.text);
        EXPECT_EQ(sim->Reset(bad.path.c_str()), -1) << c.what;
        EXPECT_EQ(DetectCount(), 0) << c.what;
    }
    EXPECT_EQ(sim->Reset("/nonexistent/camera.ini"), -1);
    EXPECT_EQ(DetectCount(), 0);
}

TEST_F(CameraSim, ValuesAreReadAsNumbersWhateverTheirNotation) {
    // Hexadecimal is read (0x0D is 13), surrounding blanks are dropped and a ratio may be
    // negative, although a delay may not. 0xff is 255, the largest device id that fits its byte.
    Use(CameraSection(0, {{"BodyBatteryInfo", "0x0D"}, {"BodyBatteryRatio", " -5 "}, {"DeviceId", "0xff"}}));
    CAMKIT_HANDLE camera = Open(0);
    long battery[8] = {};
    ASSERT_EQ(CheckBatteryInfo(camera, &battery[0], &battery[1], &battery[2], &battery[3], &battery[4],
                               &battery[5], &battery[6], &battery[7]),
              0);
    EXPECT_EQ(battery[0], 13);
    EXPECT_EQ(battery[3], -5);
    CAMKIT_DeviceInformation info;
    ASSERT_EQ(GetDeviceInfo(camera, &info), 0);
    EXPECT_EQ(info.bDeviceId, 255);
}

TEST_F(CameraSim, CallsBeforeInitAndAfterExitAreRefused) {
    ASSERT_EQ(sim->Reset(nullptr), 0);
    // Brings the SDK into the stopped state whatever ran before. The answer is not checked,
    // because there may be no session to end.
    Exit();
    long count = 0;
    EXPECT_EQ(Detect(1, nullptr, nullptr, &count), CAMKIT_FAILURE);
    EXPECT_EQ(LastError(), kErrorState);

    ASSERT_EQ(Init(nullptr), 0);
    CAMKIT_HANDLE camera = Open(0);
    ASSERT_EQ(Exit(), 0);
    ASSERT_EQ(Init(nullptr), 0);
    char code[CAMKIT_TEXT_SIZE];
    // The SDK is running again here, so the refusal concerns the handle itself. That is why the
    // next check expects a parameter error and not the state error seen before Init.
    EXPECT_EQ(GetIOPCode(camera, code), CAMKIT_FAILURE) << "Exit closes every camera";
    EXPECT_EQ(LastError(), kErrorParameter) << "the camera started afresh knows no earlier handle";
}

TEST_F(CameraSim, TheFirstInitAfterAnExitStartsAfreshAsANewLoadWould) {
    Use(CameraSection(0) + CameraSection(1));
    ASSERT_EQ(sim->SetFailure("CAMKIT_Detect", 0x2468), 0);
    // The injected failure changes the answer of Exit but not its effect: the Init below must
    // still find that the session has ended.
    ASSERT_EQ(sim->SetFailure("CAMKIT_Exit", 0x1357), 0);
    EXPECT_EQ(Exit(), CAMKIT_FAILURE);
    // A call that answers with a failure is counted too. The count is 1 because the Reset in Use
    // had cleared the Exit made by the previous TearDown.
    EXPECT_EQ(sim->GetCallCount("CAMKIT_Exit"), 1) << "counted until the next start";
    ASSERT_EQ(Init(nullptr), 0);
    // The fresh start clears the counters before Init counts itself, which gives 0 for Exit and 1
    // for Init.
    EXPECT_EQ(sim->GetCallCount("CAMKIT_Exit"), 0);
    EXPECT_EQ(sim->GetCallCount("CAMKIT_Init"), 1);
    // One camera instead of the two configured above proves that the test's configuration is gone,
    // and a successful Detect proves that the injected failure went with it.
    EXPECT_EQ(DetectCount(), 1) << "the shipped configuration again, no injected failure";
    // A second Init without an Exit between keeps what the test set up.
    ASSERT_EQ(sim->SetFailure("CAMKIT_Detect", 0x2468), 0);
    ASSERT_EQ(Init(nullptr), 0);
    long count = 0;
    EXPECT_EQ(Detect(1, nullptr, nullptr, &count), CAMKIT_FAILURE) << "no Exit between: nothing reset";
}

TEST_F(CameraSim, DetectListsTheAttachedCamerasAndOpenExAddressesThemByIndex) {
    // Three sections with the middle one detached, so the attached cameras 0 and 1 are sections 0
    // and 2. The first also has its conversion mode switched off, which lets the mode tell the two
    // apart.
    Use(CameraSection(0, {{"RAWConversionMode", "0"}}) + CameraSection(1, {{"Attached", "0"}}) +
        CameraSection(2));
    char interface[CAMKIT_TEXT_SIZE] = {}, name[CAMKIT_TEXT_SIZE] = {};
    long count = 0;
    ASSERT_EQ(Detect(1, interface, name, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(interface, "USB");
    EXPECT_STREQ(name, "TEST CAM 0");
    EXPECT_EQ(Detect(2, interface, name, &count), CAMKIT_FAILURE) << "only USB";

    long mode = -1;
    CAMKIT_HANDLE first = Open(0, &mode);
    EXPECT_EQ(mode & CAMKIT_CAMERAMODE_RAW_CONVERSION, 0);
    CAMKIT_HANDLE second = Open(1, &mode);
    EXPECT_EQ(mode & CAMKIT_CAMERAMODE_RAW_CONVERSION, CAMKIT_CAMERAMODE_RAW_CONVERSION);
    EXPECT_NE(first, second);
    CAMKIT_DeviceInformation info;
    ASSERT_EQ(GetDeviceInfo(second, &info), 0);
    EXPECT_STREQ(info.strProduct, "TEST CAM 2") << "the unplugged camera is skipped";

    char serial[CAMKIT_TEXT_SIZE], model[CAMKIT_TEXT_SIZE];
    // Takes an index instead of a handle, with the same counting as "ENUM:". Index 2 fails below
    // because just two cameras are attached, even though a section 2 exists.
    ASSERT_EQ(GetSerialNo(1, serial, model), 0);
    EXPECT_STREQ(serial, "SERIAL2");
    EXPECT_STREQ(model, "TEST CAM 2");
    EXPECT_EQ(GetSerialNo(2, serial, model), CAMKIT_FAILURE);
    EXPECT_EQ(LastError(), kErrorNoCamera);
}

TEST_F(CameraSim, OpenExRefusesMalformedDevicesAndASecondOpen) {
    Use(CameraSection(0));
    // The prefix is matched with its case and must be followed by digits alone, without a sign or
    // a trailing blank. "ENUM:1" is well formed and fails for want of a camera, while a number
    // that is far too large counts as malformed.
    const struct {
        const char* device;
        long error;
    } cases[] = {
        {"ENUM:", kErrorParameter},
        {"ENUM:x", kErrorParameter},
        {"ENUM:-1", kErrorParameter},
        {"enum:0", kErrorParameter},
        {"ENUM:0 ", kErrorParameter},
        {"ENUM:1", kErrorNoCamera},
        {"ENUM:99999999999", kErrorParameter},
        {"", kErrorParameter},
    };
    for (const auto& c : cases) {
        CAMKIT_HANDLE handle = nullptr;
        long mode = 0;
        EXPECT_EQ(OpenEx(c.device, &handle, &mode, nullptr), CAMKIT_FAILURE) << c.device;
        // A failed open yields no handle, so its error can be asked for only through the last
        // failure of all.
        EXPECT_EQ(LastError(), c.error) << c.device;
    }
    CAMKIT_HANDLE camera = Open(0);
    CAMKIT_HANDLE again = nullptr;
    long mode = 0;
    // An open camera cannot be opened again until its handle is given back; after the Close below
    // the same index opens once more.
    EXPECT_EQ(OpenEx("ENUM:0", &again, &mode, nullptr), CAMKIT_FAILURE);
    EXPECT_EQ(LastError(), kErrorState);
    ASSERT_EQ(Close(camera), 0);
    EXPECT_EQ(Close(camera), CAMKIT_FAILURE) << "a handle is given back once";
    EXPECT_NE(Open(0), nullptr);
}

TEST_F(CameraSim, ErrorNumbersAreKeptPerHandleAndForTheLastFailureOfAll) {
    Use(CameraSection(0) + CameraSection(1));
    CAMKIT_HANDLE a = Open(0);
    CAMKIT_HANDLE b = Open(1);
    // The fault belongs to the function and not to a camera, so it is removed again before camera
    // b is used. Camera b then fails for a reason of its own.
    ASSERT_EQ(sim->SetFailure("CAMKIT_GetIOPCode", 0x4711), 0);
    char code[CAMKIT_TEXT_SIZE];
    EXPECT_EQ(GetIOPCode(a, code), CAMKIT_FAILURE);
    ASSERT_EQ(sim->SetFailure("CAMKIT_GetIOPCode", 0), 0);
    EXPECT_EQ(ConvertRAWImage(b, 1), CAMKIT_FAILURE) << "nothing sent";

    long api = 0, error = 0;
    // The failure of b came later, yet a must still report its own number. The null handle further
    // down reports that of b, the latest.
    ASSERT_EQ(GetErrorNumber(a, &api, &error), 0);
    EXPECT_EQ(error, 0x4711);
    EXPECT_EQ(api, 14) << "the API code numbers the function";
    ASSERT_EQ(GetErrorNumber(b, &api, &error), 0);
    EXPECT_EQ(error, kErrorState);
    ASSERT_EQ(GetErrorNumber(nullptr, &api, &error), 0);
    EXPECT_EQ(error, kErrorState);
    EXPECT_EQ(api, 13);

    // A value the camera never handed out must be refused by comparing it with the known handles,
    // since following it as a pointer would crash.
    EXPECT_EQ(GetErrorNumber(reinterpret_cast<CAMKIT_HANDLE>(0x1234), &api, &error), CAMKIT_FAILURE);
    EXPECT_EQ(GetErrorNumber(a, nullptr, &error), CAMKIT_FAILURE);
    // Failures of the error query have a control of their own, because SetFailure and SetBusy
    // refuse CAMKIT_GetErrorNumber.
    ASSERT_EQ(sim->SetErrorQueryFailure(1), 0);
    EXPECT_EQ(GetErrorNumber(a, &api, &error), CAMKIT_FAILURE);
    ASSERT_EQ(sim->SetErrorQueryFailure(0), 0);
    EXPECT_EQ(GetErrorNumber(a, &api, &error), 0);
}

TEST_F(CameraSim, ACameraWithoutTetherCodesAnswersNotSupported) {
    // The word "none" stands for a camera that lacks the code, so the call fails as not supported
    // instead of returning that word as text.
    Use(CameraSection(0, {{"TetherRAWConditionCode", "none"}, {"TetherRawCompatibilityCode", "none"}}));
    CAMKIT_HANDLE camera = Open(0);
    char code[CAMKIT_TEXT_SIZE] = {};
    EXPECT_EQ(GetTetherRAWConditionCode(camera, code), CAMKIT_FAILURE);
    EXPECT_EQ(LastError(camera), CAMKIT_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(GetTetherRawCompatibilityCode(camera, code), CAMKIT_FAILURE);
    EXPECT_EQ(LastError(camera), CAMKIT_ERROR_NOT_SUPPORTED);
}

TEST_F(CameraSim, LongTextsStayInsideTheirFields) {
    const std::string longest(255, 'p');
    Use(CameraSection(0, {{"Product", longest}, {"DeviceName", std::string(31, 'd')}}));
    CAMKIT_HANDLE camera = Open(0);
    CAMKIT_DeviceInformation info;
    // With every byte non-zero beforehand, a missing terminator would let the strings read below
    // run on into the next field and differ from what is expected.
    std::memset(&info, 0x7F, sizeof info);
    ASSERT_EQ(GetDeviceInfo(camera, &info), 0);
    EXPECT_EQ(std::string(info.strProduct), longest);
    EXPECT_EQ(std::string(info.strDeviceName), std::string(31, 'd'));
    EXPECT_EQ(info.strFirmware[0], '2') << "the next field starts where it should";

    // The extra last byte of model is a guard. 255 characters and the terminator fill the 256
    // bytes exactly, so a write one byte too far would change the 'Z'.
    char serial[CAMKIT_TEXT_SIZE], model[CAMKIT_TEXT_SIZE + 1];
    model[CAMKIT_TEXT_SIZE] = 'Z';
    ASSERT_EQ(GetSerialNo(0, serial, model), 0);
    EXPECT_EQ(std::string(model), longest);
    EXPECT_EQ(model[CAMKIT_TEXT_SIZE], 'Z') << "nothing is written past the 256-byte buffer";
}

TEST_F(CameraSim, TheSentFileIsKeptAndGivesTheCameraItsSettings) {
    Use(CameraSection(0));
    CAMKIT_HANDLE camera = Open(0);
    CAMKIT_RAWSettings settings;
    // The settings belong to the sent file, so neither reading nor writing them works until
    // SendRAWFromPC has succeeded.
    EXPECT_EQ(GetRAWSettings(camera, &settings), CAMKIT_FAILURE) << "no file sent yet";
    EXPECT_EQ(LastError(camera), kErrorState);
    EXPECT_EQ(SetRAWSettings(camera, &settings), CAMKIT_FAILURE);

    const std::vector<unsigned char> raw = SomeRAW();
    EXPECT_EQ(SendRAWFromPC(camera, nullptr, 10), CAMKIT_FAILURE);
    EXPECT_EQ(SendRAWFromPC(camera, raw.data(), 0), CAMKIT_FAILURE);
    ASSERT_EQ(SendRAWFromPC(camera, raw.data(), raw.size()), 0);
    std::vector<unsigned char> kept(raw.size());
    // The control takes the camera's index, not its handle, and answers the number of bytes of the
    // file.
    ASSERT_EQ(sim->GetSentRAW(0, kept.data(), kept.size()), static_cast<long>(raw.size()));
    EXPECT_EQ(kept, raw);

    ASSERT_EQ(GetRAWSettings(camera, &settings), 0);
    EXPECT_NE(settings.lStructVer, 0);
    EXPECT_STREQ(settings.strIOPCode, "IOP0");
    EXPECT_EQ(settings.lFileType, CAMKIT_FORMAT_JPEG);

    settings.lExposureBias = 30;
    settings.lToneStyle = 6;
    settings.lPortraitEnhancer = 3;
    ASSERT_EQ(SetRAWSettings(camera, &settings), 0);
    CAMKIT_RAWSettings back;
    ASSERT_EQ(GetRAWSettings(camera, &back), 0);
    // Compares the whole structure, so the camera must return every field as it was set, not just
    // the three changed here.
    EXPECT_EQ(std::memcmp(&back, &settings, sizeof back), 0);
}

TEST_F(CameraSim, ADevelopedImageWaitsForTheDelayThenIsReadOnce) {
    Use(CameraSection(0, {{"DevelopDelay", "150"}}));
    CAMKIT_HANDLE camera = Open(0);
    EXPECT_EQ(ConvertRAWImage(camera, 1), CAMKIT_FAILURE) << "nothing sent";
    const std::vector<unsigned char> raw = SomeRAW();
    ASSERT_EQ(SendRAWFromPC(camera, raw.data(), raw.size()), 0);
    EXPECT_EQ(ReadFormat(camera), CAMKIT_FORMAT_NONE);

    // Taken before the development is asked for, so the measured time can never be shorter than
    // the real delay and the check below cannot fail by chance.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(ConvertRAWImage(camera, 1), 0);
    CAMKIT_ImageInformation info;
    while (ReadFormat(camera, &info) == CAMKIT_FORMAT_NONE) {
        EXPECT_EQ(info.lDataSize, 0);
        unsigned char byte = 0;
        EXPECT_EQ(ReadImage(camera, &byte, 1), CAMKIT_FAILURE) << "nothing to read yet";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
    EXPECT_EQ(info.lFormat, CAMKIT_FORMAT_JPEG);
    ASSERT_GT(info.lDataSize, 0);
    EXPECT_GT(info.lImagePixWidth, 0);
    EXPECT_GT(info.lImagePixHeight, 0);
    EXPECT_NE(info.strInternalName[0], '\0');

    std::vector<unsigned char> image(static_cast<std::size_t>(info.lDataSize));
    // One byte too few must be refused without losing the image: the format is still reported
    // afterwards and a read with the full size succeeds.
    EXPECT_EQ(ReadImage(camera, image.data(), image.size() - 1), CAMKIT_FAILURE) << "buffer too small";
    EXPECT_EQ(LastError(camera), kErrorParameter);
    EXPECT_EQ(ReadFormat(camera), CAMKIT_FORMAT_JPEG) << "a refused read keeps the image";
    ASSERT_EQ(ReadImage(camera, image.data(), image.size()), 0);
    EXPECT_EQ(ReadFormat(camera), CAMKIT_FORMAT_NONE) << "a read consumes the image";

    // A JPEG whose first segment is Exif with Orientation 1, little-endian.
    static const unsigned char kHead[] = {0xFF, 0xD8, 0xFF, 0xE1};
    ASSERT_GT(image.size(), 40u);
    EXPECT_EQ(std::memcmp(image.data(), kHead, sizeof kHead), 0);
    // Start marker, segment marker and segment length take two bytes each, so the Exif text begins
    // at 6. Its six bytes are followed at 12 by the TIFF header, where "II" means little-endian.
    EXPECT_EQ(std::memcmp(image.data() + 6, "Exif\0\0II*\0", 10), 0);
    // Offsets inside Exif count from the TIFF header at 12, and that header is 8 bytes long, so
    // the first directory is expected at byte 20.
    const unsigned char* ifd = image.data() + 12 + 8;
    const int entries = ifd[0] | ifd[1] << 8;
    // A directory is a two-byte count and 12 bytes for each entry. Three entries end at 20 + 2 +
    // 36 = 58, and the check keeps the loop below inside the image.
    ASSERT_LT(20 + 2 + 12 * entries, static_cast<int>(image.size()));
    int orientation = 0;
    for (int i = 0; i < entries; ++i) {
        const unsigned char* entry = ifd + 2 + 12 * i;
        // An entry holds the tag in bytes 0 and 1, the type in 2 and 3, the count in 4 to 7 and
        // the value from 8. Tag 0x0112 is Orientation, a 16-bit value.
        if ((entry[0] | entry[1] << 8) == 0x0112)
            orientation = entry[8] | entry[9] << 8;
    }
    EXPECT_EQ(orientation, 1);
    const cv::Mat decoded = cv::imdecode(image, cv::IMREAD_COLOR);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(decoded.cols, info.lImagePixWidth);
    EXPECT_EQ(decoded.rows, info.lImagePixHeight);
}

TEST_F(CameraSim, DeleteImageDiscardsTheNextImageEvenWhileItDevelops) {
    // The delay is in milliseconds, here an hour, so the image is certain to be still developing
    // when it is deleted.
    Use(CameraSection(0, {{"DevelopDelay", "3600000"}}));
    CAMKIT_HANDLE camera = Open(0);
    const std::vector<unsigned char> raw = SomeRAW();
    ASSERT_EQ(SendRAWFromPC(camera, raw.data(), raw.size()), 0);
    ASSERT_EQ(ConvertRAWImage(camera, 1), 0);
    ASSERT_EQ(DeleteImage(camera), 0);
    ASSERT_EQ(sim->QueueImages(0, 1), 0);
    // Queued images are ready at once. If the deleted development still stood first in line, the
    // camera would report no image here.
    EXPECT_EQ(ReadFormat(camera), CAMKIT_FORMAT_JPEG)
        << "the developing image is gone, the queued one is next";
    ASSERT_EQ(DeleteImage(camera), 0);
    EXPECT_EQ(ReadFormat(camera), CAMKIT_FORMAT_NONE);
    EXPECT_EQ(DeleteImage(camera), 0) << "nothing to discard is no failure";
}

// The SDK's user unloads the module after CAMKIT_Exit, or the process ends: the image processor has
// finished its development and ended by then.
TEST_F(CameraSim, ExitEndsTheImageProcessorAfterItsDevelopment) {
    // The processors that still run. A joined thread stays listed, under its name, until the kernel
    // has released it a moment later; the kernel marks a thread exiting (PF_EXITING in the flags of
    // its stat) before it wakes the thread's joiner, and such a thread develops nothing any more.
    auto processors = [] {
        constexpr unsigned long kExiting = 0x4;
        int count = 0;
        for (const auto& task : fs::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            // Other threads of the test process are listed as well, so they are sorted out by
            // name.
            if (name != CAMSIM_PROCESSOR_THREAD_NAME)
                continue;
            std::ifstream statFile(task.path() / "stat");
            std::string stat;
            std::getline(statFile, stat);
            // The name stands in parentheses and may itself contain blanks or parentheses, so the
            // fields are counted from the last closing one.
            const auto nameEnd = stat.rfind(')');
            if (nameEnd == std::string::npos)
                continue; // released meanwhile
            std::istringstream fields(stat.substr(nameEnd + 1));
            std::string skipped;
            for (int field = 0; field < 6; ++field) // state, ppid, pgrp, session, tty_nr, tpgid
                fields >> skipped;
            unsigned long flags = 0;
            // Adds 1 for a thread whose flags could be read and lack the exiting bit. A line that
            // ends early adds 0, as the thread has gone.
            count += fields >> flags && (flags & kExiting) == 0;
        }
        return count;
    };
    // The processor names itself once it runs.
    auto processorsBecome = [&](int count) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (processors() != count && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Counts once more after the loop, so the answer is right both when the count was reached
        // and when the time ran out.
        return processors() == count;
    };
    Use(CameraSection(0));
    CAMKIT_HANDLE camera = Open(0);
    const std::vector<unsigned char> raw = SomeRAW();
    ASSERT_EQ(SendRAWFromPC(camera, raw.data(), raw.size()), 0);
    ASSERT_EQ(ConvertRAWImage(camera, 1), 0);
    // The thread must have been seen running first. Otherwise a count of 0 after Exit could simply
    // mean that it had not yet taken its name.
    ASSERT_TRUE(processorsBecome(1));
    ASSERT_EQ(Exit(), 0);
    // Checked once and without waiting, because Exit itself has to wait for the processor to end.
    // Polling here would hide an Exit that returns too early.
    EXPECT_EQ(processors(), 0) << "a development goes on after CAMKIT_Exit";
    // A new session's development starts a processor again.
    ASSERT_EQ(Init(nullptr), 0);
    // The Init after an Exit has brought back the shipped configuration, so this is the shipped
    // camera. The old handle is void and the file has to be sent again.
    camera = Open(0);
    ASSERT_EQ(SendRAWFromPC(camera, raw.data(), raw.size()), 0);
    ASSERT_EQ(ConvertRAWImage(camera, 1), 0);
    EXPECT_TRUE(processorsBecome(1));
}

TEST_F(CameraSim, ImagesLeftInTheCameraWaitWhenItIsOpened) {
    Use(CameraSection(0));
    // Images are queued by camera index, which works before the camera is opened. Index 1 is
    // refused below because the configuration has one camera.
    ASSERT_EQ(sim->QueueImages(0, 2), 0);
    EXPECT_EQ(sim->QueueImages(1, 1), -1);
    CAMKIT_HANDLE camera = Open(0);
    EXPECT_EQ(ReadFormat(camera), CAMKIT_FORMAT_JPEG);
    ASSERT_EQ(DeleteImage(camera), 0);
    EXPECT_EQ(ReadFormat(camera), CAMKIT_FORMAT_JPEG);
    ASSERT_EQ(DeleteImage(camera), 0);
    EXPECT_EQ(ReadFormat(camera), CAMKIT_FORMAT_NONE);
}

TEST_F(CameraSim, AnUnpluggedCameraFailsItsCallsAndLeavesDetect) {
    Use(CameraSection(0, {{"GripBatteryRatio", "55"}}));
    CAMKIT_HANDLE camera = Open(0);
    long battery[8] = {};
    ASSERT_EQ(CheckBatteryInfo(camera, &battery[0], &battery[1], &battery[2], &battery[3], &battery[4],
                               &battery[5], &battery[6], &battery[7]),
              0);
    EXPECT_EQ(battery[4], 55);
    // All eight places for the answers are required; a single null pointer makes the call fail.
    EXPECT_EQ(CheckBatteryInfo(camera, &battery[0], nullptr, &battery[2], &battery[3], &battery[4],
                               &battery[5], &battery[6], &battery[7]),
              CAMKIT_FAILURE);

    // The first argument is the camera's index and the second is 0 to unplug it or 1 to plug it
    // in. The handle stays known, so its calls report a missing camera instead of a bad argument.
    ASSERT_EQ(sim->PlugCamera(0, 0), 0);
    EXPECT_EQ(CheckBatteryInfo(camera, &battery[0], &battery[1], &battery[2], &battery[3], &battery[4],
                               &battery[5], &battery[6], &battery[7]),
              CAMKIT_FAILURE);
    EXPECT_EQ(LastError(camera), kErrorNoCamera);
    EXPECT_EQ(DetectCount(), 0);
    EXPECT_EQ(Close(camera), 0) << "the handle of an unplugged camera can be given back";

    ASSERT_EQ(sim->PlugCamera(0, 1), 0);
    EXPECT_EQ(DetectCount(), 1);
    // The old handle was given back while the camera was unplugged, so the camera can be opened
    // anew after it returns.
    EXPECT_NE(Open(0), nullptr);
    EXPECT_EQ(sim->PlugCamera(1, 1), -1);
}

TEST_F(CameraSim, CustomSettingSlotsComeFromTheConfigurationUpToTheLastReadableSlot) {
    Use(CameraSection(0, {{"LastReadableSlot", "3"}, {"Slot2Name", "Portrait"}}) +
        SlotText(2, "Values", 100) + SlotText(2, "Status", 40));
    CAMKIT_HANDLE camera = Open(0);
    char name[CAMKIT_TEXT_SIZE] = {};
    CAMKIT_CustomSettingParameter values, status;
    ASSERT_EQ(GetCustomSettingParameter(camera, 2, name, &values, &status), 0);
    EXPECT_STREQ(name, "Portrait");
    EXPECT_EQ(values.lImageSize, 100);
    // The last of 23 consecutive values is 100 + 22 = 122, and for the status it is 40 + 22 = 62.
    // Checking the first and the last field shows that the values fill the structure in order.
    EXPECT_EQ(values.lColorSpace, 122);
    EXPECT_EQ(status.lImageSize, 40);
    EXPECT_EQ(status.lColorSpace, 62);
    // The bits of 0x3000 are ignored, which leaves slot 2. By the same rule 0x1000 in the table
    // below means slot 0 and is refused.
    ASSERT_EQ(GetCustomSettingParameter(camera, 0x3002, name, &values, &status), 0) << "upper bits pass";
    EXPECT_STREQ(name, "Portrait");

    ASSERT_EQ(GetCustomSettingParameter(camera, 1, name, &values, &status), 0);
    EXPECT_EQ(values.lImageSize, 7) << "a slot left out holds the default settings";
    EXPECT_EQ(values.lNoiseReduction, 8192);
    EXPECT_EQ(status.lImageSize, 0);

    // Slots 4 and 7 exist but lie past LastReadableSlot = 3, which gives a combination error.
    // Numbers outside 1 to 7 give a parameter error. Writing is refused for the same slots as
    // reading.
    const struct {
        long slot;
        long error;
    } refused[] = {{4, CAMKIT_ERROR_COMBINATION},
                   {7, CAMKIT_ERROR_COMBINATION},
                   {0, kErrorParameter},
                   {8, kErrorParameter},
                   {0x1000, kErrorParameter}};
    for (const auto& r : refused) {
        EXPECT_EQ(GetCustomSettingParameter(camera, r.slot, name, &values, &status), CAMKIT_FAILURE)
            << r.slot;
        EXPECT_EQ(LastError(camera), r.error) << r.slot;
        EXPECT_EQ(SetCustomSettingParameter(camera, r.slot, "x", &values, &status), CAMKIT_FAILURE) << r.slot;
    }
}

TEST_F(CameraSim, AWrittenSlotIsReadBackAndAnswersItsWriteStatus) {
    // The two status lines differ on purpose: a read answers 100 to 122 and a write answers 0 to
    // 22, so a mix-up of the two would show.
    Use(CameraSection(0) + SlotText(3, "Status", 100) + SlotText(3, "WriteStatus", 0));
    CAMKIT_HANDLE camera = Open(0);
    CAMKIT_CustomSettingParameter values, status;
    std::memset(&values, 0, sizeof values);
    values.lToneStyle = 12;
    values.lWBColorTemp = 5600;
    // The write status of the first field is 0, so the structure is filled with something else to
    // prove that the camera wrote it.
    std::memset(&status, 0x55, sizeof status);
    ASSERT_EQ(SetCustomSettingParameter(camera, 3, "Night", &values, &status), 0);
    EXPECT_EQ(status.lImageSize, 0);
    EXPECT_EQ(status.lColorSpace, 22);

    char name[CAMKIT_TEXT_SIZE] = {};
    CAMKIT_CustomSettingParameter read, readStatus;
    ASSERT_EQ(GetCustomSettingParameter(camera, 3, name, &read, &readStatus), 0);
    EXPECT_STREQ(name, "Night");
    EXPECT_EQ(std::memcmp(&read, &values, sizeof read), 0);
    EXPECT_EQ(readStatus.lImageSize, 100) << "a read answers the slot's own status";

    // The first 256 bytes hold no terminator, so the camera must stop looking at the end of the
    // field and refuse the name.
    const std::string unterminated(CAMKIT_TEXT_SIZE, 'n');
    EXPECT_EQ(SetCustomSettingParameter(camera, 3, unterminated.data(), &values, &status), CAMKIT_FAILURE);
    EXPECT_EQ(SetCustomSettingParameter(camera, 3, nullptr, &values, &status), CAMKIT_FAILURE);
}

TEST_F(CameraSim, AWriteOfARefusedCombinationAnswersCombinationErrorAndChangesNothing) {
    // Tone style 6 (field 4) together with colour-depth effect 2 (field 8).
    Use(CameraSection(0, {{"RefusedSlotCombination", "4, 6, 8, 2"}, {"Slot2Name", "Kept"}}));
    CAMKIT_HANDLE camera = Open(0);
    CAMKIT_CustomSettingParameter values, status;
    std::memset(&values, 0, sizeof values);
    values.lToneStyle = 6;
    values.lColorLustreEffect = 2;
    EXPECT_EQ(SetCustomSettingParameter(camera, 2, "Refused", &values, &status), CAMKIT_FAILURE);
    EXPECT_EQ(LastError(camera), CAMKIT_ERROR_COMBINATION);
    char name[CAMKIT_TEXT_SIZE] = {};
    CAMKIT_CustomSettingParameter read, readStatus;
    ASSERT_EQ(GetCustomSettingParameter(camera, 2, name, &read, &readStatus), 0);
    EXPECT_STREQ(name, "Kept");
    // The slot still has its default tone style of 1, not the 6 that was sent, so neither the name
    // nor the values of a refused write were stored.
    EXPECT_EQ(read.lToneStyle, 1);

    // Either value alone is taken.
    values.lColorLustreEffect = 1;
    EXPECT_EQ(SetCustomSettingParameter(camera, 2, "Taken", &values, &status), 0);
    values.lToneStyle = 1;
    values.lColorLustreEffect = 2;
    EXPECT_EQ(SetCustomSettingParameter(camera, 2, "Taken", &values, &status), 0);
}

TEST_F(CameraSim, InjectedBusyAnswersAndFailuresCountDownOrStay) {
    Use(CameraSection(0));
    CAMKIT_HANDLE camera = Open(0);
    char code[CAMKIT_TEXT_SIZE];
    // Two busy answers are used up by two calls and the third one succeeds. All three are counted,
    // the refused ones included.
    ASSERT_EQ(sim->SetBusy("CAMKIT_GetIOPCode", 2), 0);
    EXPECT_EQ(GetIOPCode(camera, code), CAMKIT_FAILURE);
    EXPECT_EQ(LastError(camera), CAMKIT_ERROR_BUSY);
    EXPECT_EQ(GetIOPCode(camera, code), CAMKIT_FAILURE);
    EXPECT_EQ(GetIOPCode(camera, code), 0);
    EXPECT_EQ(sim->GetCallCount("CAMKIT_GetIOPCode"), 3);

    // Unlike busy answers, an injected failure does not wear off: it stays until it is set to 0 or
    // the camera starts afresh.
    ASSERT_EQ(sim->SetFailure("CAMKIT_Detect", 0x3333), 0);
    long count = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Detect(1, nullptr, nullptr, &count), CAMKIT_FAILURE);
        EXPECT_EQ(LastError(), 0x3333);
    }
    ASSERT_EQ(sim->SetFailure("CAMKIT_Detect", 0), 0);
    EXPECT_EQ(DetectCount(), 1);

    // The controls accept full names of functions the camera knows. A missing prefix, a null name
    // or a negative count is refused with -1.
    EXPECT_EQ(sim->SetBusy("CAMKIT_Unknown", 1), -1);
    EXPECT_EQ(sim->SetBusy(nullptr, 1), -1);
    EXPECT_EQ(sim->SetBusy("CAMKIT_GetIOPCode", -1), -1);
    EXPECT_EQ(sim->SetFailure("GetIOPCode", 1), -1);
    EXPECT_EQ(sim->GetCallCount("CAMKIT_Unknown"), -1);
    // The error query can be neither held nor made busy or failing this way, so a test can still
    // ask for the reason while other functions are disturbed.
    EXPECT_EQ(sim->HoldNextCall("CAMKIT_GetErrorNumber"), -1);
    EXPECT_EQ(sim->SetBusy("CAMKIT_GetErrorNumber", 1), -1);
    EXPECT_EQ(sim->SetFailure("CAMKIT_GetErrorNumber", 0x1006), -1);

    // Left pending on purpose: if the reset kept the five busy answers, the last call of this test
    // would fail.
    ASSERT_EQ(sim->SetBusy("CAMKIT_GetIOPCode", 5), 0);
    ASSERT_EQ(sim->Reset(config->path.c_str()), 0);
    EXPECT_EQ(sim->GetCallCount("CAMKIT_GetIOPCode"), 0) << "a reset clears counts and faults";
    // The reset has closed the camera as well, so a new handle is needed, while the SDK stays
    // initialised.
    camera = Open(0);
    EXPECT_EQ(GetIOPCode(camera, code), 0);
}

TEST_F(CameraSim, AHeldCallWaitsInsideTheCameraUntilReleased) {
    Use(CameraSection(0));
    CAMKIT_HANDLE camera = Open(0);
    EXPECT_EQ(sim->ReleaseCall("CAMKIT_GetIOPCode"), -1) << "nothing held";
    // Waits up to 10 milliseconds and answers -1, because no call was told to stop.
    EXPECT_EQ(sim->WaitUntilHeld("CAMKIT_GetIOPCode", 10), -1);

    // Set before the thread starts, so its call cannot slip through first.
    ASSERT_EQ(sim->HoldNextCall("CAMKIT_GetIOPCode"), 0);
    // Atomic because it is read while the other thread may be writing it. The plain answer is read
    // only after join, which orders the two threads.
    std::atomic<bool> returned{false};
    long answer = -2;
    std::thread caller([&] {
        char code[CAMKIT_TEXT_SIZE];
        answer = GetIOPCode(camera, code);
        returned = true;
    });
    // Returns once the call is inside the camera. Without this, the check that it has not returned
    // could pass merely because the thread had not started.
    ASSERT_EQ(sim->WaitUntilHeld("CAMKIT_GetIOPCode", 10000), 0);
    EXPECT_FALSE(returned);
    EXPECT_EQ(DetectCount(), 1) << "other calls go on while one is held";
    ASSERT_EQ(sim->ReleaseCall("CAMKIT_GetIOPCode"), 0);
    caller.join();
    EXPECT_EQ(answer, 0);

    char code[CAMKIT_TEXT_SIZE];
    EXPECT_EQ(GetIOPCode(camera, code), 0) << "only the next call is held";
}

TEST_F(CameraSim, AResetReleasesAHeldCall) {
    Use(CameraSection(0));
    ASSERT_EQ(sim->HoldNextCall("CAMKIT_Detect"), 0);
    // DetectCount expects success, so the released call must also answer normally after the reset
    // and not with a failure.
    std::thread caller([&] { DetectCount(); });
    ASSERT_EQ(sim->WaitUntilHeld("CAMKIT_Detect", 10000), 0);
    ASSERT_EQ(sim->Reset(config->path.c_str()), 0);
    // Would never return if the reset had left the call held.
    caller.join();
}

TEST_F(CameraSim, TheCameraDevelopsTheSentFileWithItsSettings) {
    Use(CameraSection(0));
    CAMKIT_HANDLE camera = Open(0);
    SendGeneratedRAW(camera);
    CAMKIT_RAWSettings settings;
    ASSERT_EQ(GetRAWSettings(camera, &settings), 0);
    settings.lToneStyle = 6; // monochrome
    // File type 11 is expected to come back as a 16-bit TIFF, and 18 further down as a HEIF.
    settings.lFileType = 11;
    ASSERT_EQ(SetRAWSettings(camera, &settings), 0);

    CAMKIT_ImageInformation info;
    const std::vector<unsigned char> tiff = DevelopAndRead(camera, 1, info);
    EXPECT_EQ(info.lFormat, CAMKIT_FORMAT_TIFF);
    EXPECT_EQ(info.lImageBitDepth, 16);
    EXPECT_EQ(info.lImagePixWidth, 96);
    EXPECT_EQ(info.lImagePixHeight, 64);
    EXPECT_TRUE(std::string(info.strInternalName).ends_with(".TIF")) << info.strInternalName;
    const cv::Mat picture = cv::imdecode(tiff, cv::IMREAD_UNCHANGED | cv::IMREAD_IGNORE_ORIENTATION);
    ASSERT_EQ(picture.type(), CV_16UC3);
    std::vector<cv::Mat> channels;
    cv::split(picture, channels);
    // The norm is the largest difference between blue and red over all pixels. TIFF output allows
    // an exact 0 here, with no margin for compression loss.
    EXPECT_EQ(cv::norm(channels[0], channels[2], cv::NORM_INF), 0) << "monochrome";

    // Mode 0 asks for a preview. The file type is still 11 at this point, so the JPEG shows that
    // the mode overrides it.
    const std::vector<unsigned char> preview = DevelopAndRead(camera, 0, info);
    EXPECT_EQ(info.lFormat, CAMKIT_FORMAT_JPEG) << "a preview is a JPEG whatever the file type";
    EXPECT_EQ(info.lImageBitDepth, 8);
    EXPECT_TRUE(std::string(info.strInternalName).ends_with(".JPG")) << info.strInternalName;
    EXPECT_FALSE(cv::imdecode(preview, cv::IMREAD_COLOR).empty());

    settings.lFileType = 18;
    ASSERT_EQ(SetRAWSettings(camera, &settings), 0);
    const std::vector<unsigned char> heif = DevelopAndRead(camera, 1, info);
    EXPECT_EQ(info.lFormat, CAMKIT_FORMAT_HEIF);
    EXPECT_TRUE(std::string(info.strInternalName).ends_with(".HIF")) << info.strInternalName;
    ASSERT_GT(heif.size(), 12u);
    // A HEIF file starts with a four-byte box length, followed by the box type "ftyp" and the
    // brand "heic".
    EXPECT_EQ(std::memcmp(heif.data() + 4, "ftypheic", 8), 0);
}

TEST_F(CameraSim, DevelopmentsOfOneFileGiveTheSameBytes) {
    Use(CameraSection(0));
    CAMKIT_HANDLE camera = Open(0);
    SendGeneratedRAW(camera);
    CAMKIT_ImageInformation info;
    const std::vector<unsigned char> first = DevelopAndRead(camera, 1, info);
    const std::vector<unsigned char> second = DevelopAndRead(camera, 1, info);
    // Two failed reads would give two empty images that compare equal, so the first has to contain
    // something.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);

    // A newly sent file is developed anew, not from what the camera read before.
    SendGeneratedRAW(camera, rawgen::Scene::Gradient);
    EXPECT_NE(DevelopAndRead(camera, 1, info), first);
}

} // namespace camerasim_test
