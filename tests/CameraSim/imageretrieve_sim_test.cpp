// The image-file service fetching developed and preview images from the simulated camera.
#include "CAMKITClass.h"
#include "CameraSimTestSupport.h"
#include "ImageClass.h"

namespace imageretrieve_sim_test {

using namespace camsimtest;

namespace {

// The camera SDK, with the camera counted as connected: the session that would mark it lies
// outside these tests.
class ConnectedSDK : public ImageClass::CameraAccess {
public:
    bool IsConnected() override { return true; }
};

// The simulator module and CAMKITClass serve the whole suite, while the settings, ImageClass, the
// attached camera and its uploaded RAW data are set up anew for each test.
class SimRetrieval : public ::testing::Test {
protected:
    static inline SimModule* sim = nullptr;

    static void SetUpTestSuite() {
        sim = new SimModule();
        CAMKITClass::CreateInstance();
    }
    static void TearDownTestSuite() {
        CAMKITClass::DeleteInstance();
        delete sim;
    }

    rcnvtest::TempDir resources;
    // The delay of 300 lies between the limits SetUp writes: above the convert polling of 20 and
    // the preview time-out of 30, but below the convert time-out of 5000. A full read therefore
    // succeeds after more than one poll, while a preview read runs out of time.
    ConfigFile config{CameraSection(0, {{"DevelopDelay", "300"}})};
    CAMKITClass& camkit = *CAMKITClass::GetInstance();
    ConnectedSDK access;
    ImageClass* images = nullptr;
    CAMKIT_HANDLE camera = nullptr;

    void SetUp() override {
        {
            // The override lives only in this block, so the settings have to be read before it
            // closes.
            rcnvtest::ResourcesOverride settingsOnly(resources.path);
            rcnvtest::WriteText(resources.path / "rcnv_settings.ini",
                                "[RCNV]\nCONVERT_POLLING=20\nCONVERT_TIMEOUT=5000\n"
                                "PREVIEW_POLLING=10\nPREVIEW_TIMEOUT=30\n");
            RCNVSettingsClass::CreateInstance();
            ASSERT_EQ(RCNVSettingsClass::GetInstance()->ReadSettingsFile(), RCNV_OK);
        }
        ImageClass::CreateInstance();
        images = ImageClass::GetInstance();
        // ImageClass is handed the address of a fixture member, which is why TearDown deletes
        // ImageClass before the fixture itself goes.
        images->SetCameraAccess(&access);

        ASSERT_EQ(sim->Reset(config.path.c_str()), 0);
        // The instance outlives a single test, so a library handle may still be held from an
        // earlier one; loading is then skipped.
        if (camkit.GetLibHandle() == nullptr) {
            ASSERT_TRUE(camkit.LoadCAMKIT());
        }
        ASSERT_EQ(camkit.Init(camkit.GetLibHandle()), RCNV_OK);
        long mode = 0;
        ASSERT_EQ(camkit.OpenEx("ENUM:0", &camera, &mode, nullptr), RCNV_OK);
        const std::vector<unsigned char> raw(4096, 0x5A);
        ASSERT_EQ(camkit.SendRAWFromPC(camera, raw.data(), raw.size()), RCNV_OK);
    }
    void TearDown() override {
        images->DeletePreviewImage(nullptr);
        ImageClass::DeleteInstance();
        camkit.Exit();
        RCNVSettingsClass::DeleteInstance();
    }

    // A failed query counts as no image waiting, so a fault injected into this call has to be
    // lifted before the answer means anything. The mask compares the low byte of the format alone.
    bool ImageWaiting() {
        CAMKIT_ImageInformation information{};
        return camkit.ReadImageInfo(camera, &information) == RCNV_OK &&
               (information.lFormat & 0xFF) != CAMKIT_FORMAT_NONE;
    }
};

} // namespace

TEST_F(SimRetrieval, TheDevelopedImageIsReadOnceTheCameraHasFinished) {
    ASSERT_EQ(camkit.ConvertRAWImage(camera, 1), RCNV_OK);
    CAMKIT_ImageInformation information{};
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // Taken after the conversion was started, so that the difference below counts only the polls
    // made by this read.
    const long before = sim->GetCallCount("CAMKIT_ReadImageInfo");
    ASSERT_EQ(images->ReadImage(camera, &information, &data, &size), RCNV_OK);
    EXPECT_GE(sim->GetCallCount("CAMKIT_ReadImageInfo") - before, 2) << "not ready at the first poll";
    ASSERT_EQ(size, static_cast<unsigned long>(information.lDataSize));
    ASSERT_GE(size, 4u);
    // FF D8 is the marker every JPEG stream starts with, so the buffer holds the image from its
    // first byte.
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(data[1], 0xD8);
    EXPECT_FALSE(ImageWaiting()) << "the image was taken from the camera";
    EXPECT_EQ(images->DeleteImage(), RCNV_OK);
}

TEST_F(SimRetrieval, APreviewTooSlowForItsTimeOutGivesTimeOut) {
    ASSERT_EQ(camkit.ConvertRAWImage(camera, 1), RCNV_OK);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    long format = 0;
    EXPECT_EQ(images->ReadPreviewImage(camera, &data, &size, &format), RCNV_ERR_TIMEOUT);
    EXPECT_EQ(data, nullptr);
}

TEST_F(SimRetrieval, AnImageLeftByAFailedReadIsDeletedInTheCamera) {
    // The queued image is ready at once, so the information query succeeds and the injected
    // time-out strikes in the transfer itself.
    ASSERT_EQ(sim->QueueImages(0, 1), 0);
    ASSERT_EQ(sim->SetFailure("CAMKIT_ReadImage", RCNV_ERR_TIMEOUT), 0);
    CAMKIT_ImageInformation information{};
    unsigned char* data = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(images->ReadImage(camera, &information, &data, &size), RCNV_ERR_TIMEOUT);
    EXPECT_EQ(sim->GetCallCount("CAMKIT_DeleteImage"), 1);
    EXPECT_FALSE(ImageWaiting()) << "the late image cannot be taken for the next request's result";
    EXPECT_EQ(data, nullptr);
}

TEST_F(SimRetrieval, OtherCameraErrorsPassThroughWithoutDeleting) {
    ASSERT_EQ(sim->QueueImages(0, 1), 0);
    ASSERT_EQ(sim->SetFailure("CAMKIT_ReadImageInfo", 0x2001), 0);
    CAMKIT_ImageInformation information{};
    unsigned char* data = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(images->ReadImage(camera, &information, &data, &size), 0x2001);
    EXPECT_EQ(sim->GetCallCount("CAMKIT_DeleteImage"), 0);
    // ImageWaiting asks through the same call, so the fault is lifted first; only then can it show
    // that the queued image is still there.
    ASSERT_EQ(sim->SetFailure("CAMKIT_ReadImageInfo", 0), 0);
    EXPECT_TRUE(ImageWaiting());
}

} // namespace imageretrieve_sim_test
