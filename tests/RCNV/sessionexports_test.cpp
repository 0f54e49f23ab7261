// The camera session end to end: RCNV_Init with the simulated camera as it ships (its own
// configuration: one PX 10 in RAW-conversion mode) and the shipped capability file, then the
// session exports as the application's monitor calls them.
#include "RCNVLibraryFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sessionexports_test {

using namespace rcnvtest;

namespace {

// strnlen stops after 256 bytes, so a field with no terminator yields at most 256 characters
// instead of a read that runs on.
std::string Text(const char* field) {
    return std::string(field, strnlen(field, 256));
}

// The camera and the capability file go into the folder before RCNV_Init is called with the
// folder's settings. If RCNV_Init fails, the ASSERT makes gtest skip the test body, but TearDown
// still calls RCNV_Exit.
class SessionExports : public ::testing::Test {
protected:
    LibraryFolder folder;

    void SetUp() override {
        folder.AddCamera();
        folder.AddCapabilities();
        RCNV_LibrarySettings settings = folder.Settings();
        ASSERT_EQ(RCNV_Init(&settings), RCNV_OK);
    }
    void TearDown() override { RCNV_Exit(); }
};

} // namespace

TEST_F(SessionExports, TheMonitorsRound) {
    // Nothing answers for a camera before one is opened.
    RCNV_DeviceInformation info;
    std::memset(&info, 0, sizeof info);
    long b[8] = {};
    EXPECT_EQ(RCNV_Inquire(&info), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_CheckBatteryInfo(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]),
              RCNV_ERR_UNAVAILABLE);

    ASSERT_EQ(RCNV_OpenUSB(), RCNV_OK);
    // A second open without a close between is refused as a wrong state, not as an unavailable
    // camera.
    EXPECT_EQ(RCNV_OpenUSB(), RCNV_ERR_STATE);

    ASSERT_EQ(RCNV_Inquire(&info), RCNV_OK);
    EXPECT_EQ(Text(info.strProduct), "PX 10");
    EXPECT_EQ(Text(info.strFirmware), "1.20");
    EXPECT_EQ(Text(info.strSerialNo), "SIM10A000123");
    EXPECT_EQ(Text(info.strFramework), "USB-RAW 1.0");
    EXPECT_EQ(Text(info.strAPIVersion), "1.10");
    EXPECT_EQ(Text(info.strIOPCode), "IOP-PX10-0100");
    EXPECT_EQ(info.bDeviceId, 1);
    // The braces accept only a field that converts to long without narrowing, and they hand
    // EXPECT_EQ a temporary instead of the field itself.
    EXPECT_EQ(long{info.lBatteryType}, 2);
    EXPECT_EQ(long{info.lCustomSettingSupport}, 1);
    EXPECT_EQ(long{info.lPreviewType}, 1);
    EXPECT_EQ(long{info.lFileTypeKind}, 2);
    EXPECT_EQ(long{info.lWhiteBalanceKind}, 2);
    EXPECT_EQ(long{info.lNoiseReductionKind}, 2);

    ASSERT_EQ(RCNV_CheckBatteryInfo(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]), RCNV_OK);
    // The array follows the parameter order of the export: b[0] is plBodyBatteryInfo with 10 and
    // b[3] is plBodyBatteryRatio with 80. The log line checked at the end names them all.
    EXPECT_EQ(std::vector<long>(b, b + 8), (std::vector<long>{10, 0, 0, 80, 0, 0, 0, 0}));

    long communication = 0, conversion = 0;
    ASSERT_EQ(RCNV_GetConversionStatus(&communication, &conversion), RCNV_OK);
    EXPECT_EQ(communication, 2);
    EXPECT_EQ(conversion, 2);

    ASSERT_EQ(RCNV_Close(), RCNV_OK);
    EXPECT_EQ(RCNV_Inquire(&info), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_Close(), RCNV_ERR_UNAVAILABLE);
    // Closing leaves the library initialised, so the camera opens again without another RCNV_Init.
    // It stays open here, and TearDown calls RCNV_Exit on an open session.
    EXPECT_EQ(RCNV_OpenUSB(), RCNV_OK) << "the camera can be opened again";

    EXPECT_TRUE(
        folder.Logged("<-- CheckBatteryInfo(), result=00000000h, plBodyBatteryInfo=10, plGripBatteryInfo=0, "
                      "plGripBattery2Info=0, plBodyBatteryRatio=80, plGripBatteryRatio=0, "
                      "plGripBattery2Ratio=0, plBodyBattery2Info=0, plBodyBattery2Ratio=0"));
}

TEST_F(SessionExports, AnUnpluggedCameraIsReportedByTheBatteryRead) {
    CameraControls camera(folder.resources.path);
    ASSERT_EQ(RCNV_OpenUSB(), RCNV_OK);
    // The failure is set after the open has succeeded, so there is a session for the battery read
    // to fail in.
    ASSERT_EQ(camera.SetFailure("CAMKIT_CheckBatteryInfo", 0x2001), 0);
    long b[8] = {};
    EXPECT_EQ(RCNV_CheckBatteryInfo(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]),
              RCNV_ERR_NO_CAMERA);
    ASSERT_EQ(camera.SetFailure("CAMKIT_CheckBatteryInfo", 0), 0);
    // RCNV_OK shows that the failed read did not end the session, since closing with no open
    // camera gives RCNV_ERR_UNAVAILABLE.
    EXPECT_EQ(RCNV_Close(), RCNV_OK);
}

} // namespace sessionexports_test
