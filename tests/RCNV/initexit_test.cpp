// RCNV_Init and RCNV_Exit with the simulated camera. Every test ends the library again, so the next
// one starts from a process without library singletons.
#include "CAMKITClass.h"
#include "CapabilityClass.h"
#include "ImageClass.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVLibraryFolder.h"
#include "RCNVSingletons.h"
#include "RCNVSettingsClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace initexit_test {

using namespace rcnvtest;

namespace {

// Fixture with the folders a library start needs. A test puts in the camera bundle, the capability
// file or the settings before it calls RCNV_Init, and leaves one out to provoke the matching
// failure.
class Library : public ::testing::Test {
protected:
    LibraryFolder folder;

    void TearDown() override {
        // The result is ignored: a test may have ended the library itself, or left it half
        // started, and then an error is the right answer. What counts is that no instance is left
        // for the next test.
        RCNV_Exit();
        EXPECT_EQ(RCNVClass::GetInstance(), nullptr);
    }

    // Every export of the library answers without a library instance.
    static void ExpectNoInstance() {
        EXPECT_EQ(RCNVClass::GetInstance(), nullptr);
        EXPECT_EQ(CapabilityClass::GetInstance(), nullptr);
        EXPECT_EQ(ImageClass::GetInstance(), nullptr);
        EXPECT_EQ(RAWSettingsClass::GetInstance(), nullptr);
        EXPECT_EQ(RCNVSettingsClass::GetInstance(), nullptr);
        EXPECT_EQ(CAMKITClass::GetInstance(), nullptr);
        ExpectSettingsExportsAnswer(RCNV_ERR_STATE);
        // Ending a library that does not exist is a state error and must not create an instance on
        // the way.
        EXPECT_EQ(RCNV_Exit(), RCNV_ERR_STATE);
    }

    // Counts how often the log was started, over all files in the log folder, by the header line
    // each start writes. Searching backwards from position 0 can match at the start of a line
    // alone, which makes rfind a prefix test.
    size_t Headers() const {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder.logs.path))
            for (const std::string& line : ReadLines(entry.path()))
                count += line.rfind("//    File index", 0) == 0 ? 1 : 0;
        return count;
    }
};

} // namespace

TEST_F(Library, TheCoreCreatesTheOtherSingletonsAndKeepsExistingOnes) {
    RAWSettingsClass::CreateInstance();
    // Remembered to be compared after the core is created. If the core replaced an existing
    // singleton, settings made before the start would be lost and this pointer would dangle.
    RAWSettingsClass* existing = RAWSettingsClass::GetInstance();
    EXPECT_EQ(CapabilityClass::GetInstance(), nullptr);
    RCNVClass::CreateInstance();
    EXPECT_NE(CapabilityClass::GetInstance(), nullptr);
    EXPECT_NE(ImageClass::GetInstance(), nullptr);
    EXPECT_EQ(RAWSettingsClass::GetInstance(), existing);
    EXPECT_NE(RCNVSettingsClass::GetInstance(), nullptr);
    EXPECT_NE(CAMKITClass::GetInstance(), nullptr);
    // Exit reports that there was no SDK to end, but still takes all the singletons down, the one
    // created by hand included.
    EXPECT_EQ(RCNV_Exit(), RCNV_ERR_LOADLIB_FAIL) << "no camera SDK was loaded";
    ExpectNoInstance();
}

TEST_F(Library, InitWithTheSimulatedCameraAndTheShippedCapabilities) {
    // Both have to be in place before Init, which loads the camera bundle and reads the capability
    // file.
    folder.AddCamera();
    folder.AddCapabilities();
    RCNV_LibrarySettings settings = folder.Settings();
    ASSERT_EQ(RCNV_Init(&settings), RCNV_OK);

    RCNVClass* core = RCNVClass::GetInstance();
    ASSERT_NE(core, nullptr);
    EXPECT_TRUE(core->GetInitialized());
    ASSERT_NE(CAMKITClass::GetInstance(), nullptr);
    EXPECT_NE(CAMKITClass::GetInstance()->GetLibHandle(), nullptr);
    ASSERT_NE(CapabilityClass::GetInstance(), nullptr);
    EXPECT_FALSE(CapabilityClass::GetInstance()->GetEntries().empty());

    RCNV_LibrarySettings kept = core->GetInitialInitSetting();
    EXPECT_STREQ(kept.strLogFolderPath, folder.logs.path.c_str());
    EXPECT_STREQ(kept.strSecondFolderPath, "/second");
    EXPECT_STREQ(kept.strSoftwareName, "Peloria 1.0");
    ASSERT_NE(ImageClass::GetInstance(), nullptr);
    std::string software;
    EXPECT_EQ(ImageClass::GetInstance()->GetSoftwareName(software), RCNV_OK);
    EXPECT_EQ(software, "Peloria 1.0");

    RCNV_RAWSettings record;
    // Both records start from the same zeroed bytes, so bytes that ClearRAWSettings does not set
    // cannot make memcmp fail.
    memset(&record, 0, sizeof record);
    RCNV_RAWSettings defaults = record;
    RAWSettingsClass::ClearRAWSettings(&defaults);
    ASSERT_EQ(RCNV_GetRAWSettings(&record), RCNV_OK);
    EXPECT_EQ(memcmp(&record, &defaults, sizeof record), 0) << "the settings were reset";

    // The log proves the nesting: the lock is entered, Init logs its entry, the SDK starts, Init
    // logs its result and the lock is left. The neighbours entry[-1] and exit[1] have to be the
    // lock's own messages.
    std::vector<std::string> messages = folder.Messages();
    auto entry = std::find(messages.begin(), messages.end(), "--> Init()");
    auto exit = std::find(messages.begin(), messages.end(), "<-- Init(), result=00000000h");
    ASSERT_NE(entry, messages.end());
    ASSERT_NE(exit, messages.end());
    EXPECT_LT(entry, exit);
    EXPECT_EQ(entry[-1], "CToolCriticalSectionForMac::EnterCriticalSection");
    EXPECT_NE(std::find(entry, exit, "CAMKIT_Init Start-->"), exit)
        << "the SDK is initialised inside the lock";
    EXPECT_EQ(exit[1], "CToolCriticalSectionForMac::LeaveCriticalSection");
}

TEST_F(Library, ASecondInitAnswersStateErrorAndRenewsSettingsAndLog) {
    folder.AddCamera();
    folder.AddCapabilities();
    RCNV_LibrarySettings settings = folder.Settings();
    ASSERT_EQ(RCNV_Init(&settings), RCNV_OK);
    EXPECT_EQ(Headers(), 1u);

    // Written between the two calls, so the value 7 can only come from reading the settings file a
    // second time.
    folder.WriteSettings("RCNV_TRACE=1\nMAX_RESTORE=7\n");
    RCNV_LibrarySettings again = folder.Settings("Peloria 2.0", "/elsewhere");
    // The state error does not mean that the call did nothing. The new record, software name,
    // settings and log are taken over; the SDK and the capabilities are left as they are.
    EXPECT_EQ(RCNV_Init(&again), RCNV_ERR_STATE);
    EXPECT_TRUE(RCNVClass::GetInstance()->GetInitialized()) << "still initialised";
    EXPECT_EQ(RCNVSettingsClass::GetInstance()->GetRAWSettingsHistoryNum(), 7)
        << "the settings file was read again";
    RCNV_LibrarySettings kept = RCNVClass::GetInstance()->GetInitialInitSetting();
    EXPECT_STREQ(kept.strSecondFolderPath, "/elsewhere");
    EXPECT_STREQ(kept.strSoftwareName, "Peloria 2.0");
    std::string software;
    ImageClass::GetInstance()->GetSoftwareName(software);
    EXPECT_EQ(software, "Peloria 2.0") << "the software name was replaced";
    EXPECT_EQ(Headers(), 2u) << "the log was started again";
    std::vector<std::string> expected = {
        "--> Init()",
        "RCNV_Init-->,Already initialized",
        "<-- Init(), result=00001001h",
        "CToolCriticalSectionForMac::LeaveCriticalSection",
    };
    std::vector<std::string> messages = folder.Messages();
    // Fatal, because end() - 4 is undefined for a shorter list.
    ASSERT_GE(messages.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(messages.end() - 4, messages.end()), expected);
}

TEST_F(Library, AMissingCameraBundleAnswersLoadFailureAndIsTriedAgain) {
    folder.AddCapabilities();
    RCNV_LibrarySettings settings = folder.Settings();
    // A failed start keeps the instance but not the initialised state. That difference is what
    // lets the second Init below try again instead of answering RCNV_ERR_STATE.
    EXPECT_EQ(RCNV_Init(&settings), RCNV_ERR_LOADLIB_FAIL);
    ASSERT_NE(RCNVClass::GetInstance(), nullptr) << "the instance stays";
    EXPECT_FALSE(RCNVClass::GetInstance()->GetInitialized());
    EXPECT_TRUE(folder.Logged("Init-->CAMKITClass::LoadCAMKIT error"));
    EXPECT_TRUE(folder.Logged("<-- Init(), result=00001004h"));

    long total = -1, current = -1;
    // The history exports need the instance and not the camera, so they answer OK after a failed
    // start.
    EXPECT_EQ(RCNV_GetHistoryNum(&total, &current), RCNV_OK)
        << "the exports run on a library not initialised";

    folder.AddCamera();
    EXPECT_EQ(RCNV_Init(&settings), RCNV_OK);
    EXPECT_TRUE(RCNVClass::GetInstance()->GetInitialized());
}

TEST_F(Library, AMissingCapabilityFileLeavesTheLibraryNotInitialised) {
    folder.AddCamera();
    RCNV_LibrarySettings settings = folder.Settings();
    EXPECT_EQ(RCNV_Init(&settings), RCNV_ERR_CAPABILITY);
    EXPECT_FALSE(RCNVClass::GetInstance()->GetInitialized());
    EXPECT_TRUE(folder.Logged("Init-->CapabilityClass::ReadCapabilityFile error, result=00090003h"));
    // The camera is loaded before the capability file is read, so this failure comes with the SDK
    // already in memory. It is not unloaded again.
    EXPECT_NE(CAMKITClass::GetInstance()->GetLibHandle(), nullptr) << "the SDK stays loaded";
}

TEST_F(Library, ANullRecordCreatesTheInstanceAndNothingElse) {
    folder.AddCamera();
    folder.AddCapabilities();
    // The instance is created before the record is looked at. The missing record then ends the
    // call before the log is started or the camera loaded.
    EXPECT_EQ(RCNV_Init(nullptr), RCNV_ERR_STATE);
    ASSERT_NE(RCNVClass::GetInstance(), nullptr);
    EXPECT_FALSE(RCNVClass::GetInstance()->GetInitialized());
    EXPECT_FALSE(fs::exists(folder.LogFile())) << "the log was not started";
    EXPECT_EQ(CAMKITClass::GetInstance()->GetLibHandle(), nullptr);

    RCNV_LibrarySettings settings = folder.Settings();
    // The instance left by the call with null is not initialised, so a proper Init goes through on
    // it.
    EXPECT_EQ(RCNV_Init(&settings), RCNV_OK);
}

TEST_F(Library, TheTraceSwitchOffWritesNoLog) {
    // Written before Init, because the switch has to be known before the log is started. With 0
    // not even an empty file appears.
    folder.WriteSettings("RCNV_TRACE=0\n");
    folder.AddCamera();
    folder.AddCapabilities();
    RCNV_LibrarySettings settings = folder.Settings();
    EXPECT_EQ(RCNV_Init(&settings), RCNV_OK);
    EXPECT_FALSE(fs::exists(folder.LogFile()));
}

TEST_F(Library, ExitEndsEverythingAndANewInitStartsAfresh) {
    folder.AddCamera();
    folder.AddCapabilities();
    RCNV_LibrarySettings settings = folder.Settings();
    ASSERT_EQ(RCNV_Init(&settings), RCNV_OK);
    // A changed setting and a history entry are left behind on purpose, so that the checks after
    // the second start can show that neither survives Exit.
    RAWSettingsClass::GetInstance()->SetExposureBias(30);
    ASSERT_EQ(RCNV_PushHistory(), RCNV_OK);

    EXPECT_EQ(RCNV_Exit(), RCNV_OK);
    ExpectNoInstance();
    std::vector<std::string> messages = folder.Messages();
    auto entry = std::find(messages.begin(), messages.end(), "--> Exit()");
    ASSERT_NE(entry, messages.end());
    EXPECT_NE(std::find(entry, messages.end(), "<-- Exit(), result=00000000h"), messages.end());
    EXPECT_EQ(messages.back(), "~CToolCriticalSectionForMac")
        << "the lock goes last, with the log still open";
    // ExpectNoInstance calls the exports again, and an unchanged line count shows that they return
    // before they log anything.
    size_t linesAfterExit = messages.size();
    ExpectNoInstance();
    EXPECT_EQ(folder.Messages().size(), linesAfterExit) << "nothing is written without an instance";

    ASSERT_EQ(RCNV_Init(&settings), RCNV_OK);
    EXPECT_TRUE(RCNVClass::GetInstance()->GetInitialized());
    // Start values the call has to overwrite, so the 0 below is an answer and not a leftover.
    long total = -1, current = -1;
    EXPECT_EQ(RCNV_GetHistoryNum(&total, &current), RCNV_OK);
    EXPECT_EQ(current, 0) << "the history of the earlier library is gone";
    EXPECT_EQ(RAWSettingsClass::GetInstance()->GetExposureBias(), 0);
}

TEST_F(Library, AFailingSDKExitIsReturnedAndTheLibraryEndsAllTheSame) {
    folder.AddCamera();
    folder.AddCapabilities();
    RCNV_LibrarySettings settings = folder.Settings();
    ASSERT_EQ(RCNV_Init(&settings), RCNV_OK);
    {
        // Kept in a block of its own, so the object that steers the simulated camera is gone
        // before the library is started again.
        CameraControls camera(folder.resources.path);
        ASSERT_EQ(camera.SetFailure("CAMKIT_Exit", 0x2468), 0);
        // The SDK's code comes back unchanged, but it does not stop the shutdown. An early return
        // would leave the singletons alive and block the next start.
        EXPECT_EQ(RCNV_Exit(), 0x2468);
        // One call, so a failing exit is not tried again.
        EXPECT_EQ(camera.CallCount("CAMKIT_Exit"), 1);
    }
    EXPECT_TRUE(folder.Logged("Exit-->CAMKITClass::Exit error, result=00002468h"));
    ExpectNoInstance();

    ASSERT_EQ(RCNV_Init(&settings), RCNV_OK) << "a later start loads the camera afresh";
}

} // namespace initexit_test
