// What the main window writes for a RAW file over the real core and the simulated camera: the file's
// own settings outlive a quality preview and a step to another file and back, and a conversion
// beside a camera JPEG of the same name in another case takes a name and a profile of its own.
#include "PhotographerWindowTest.h"

#include "Controller/MainWindowBatches.h"

#include <future>

namespace mainwindowkeptsettings_test {

namespace {

namespace fs = std::filesystem;

class KeptSettingsWindowTest : public apptest::PhotographerWindowTest {
protected:
    void TearDown() override {
        if (m_developmentMode) {
            PreferenceController& preferences = *controller.GetPreferenceController();
            preferences.m_preferenceConfig->DevelopmentMode.store(*m_developmentMode);
            preferences.saveConfig();
        }
        PhotographerWindowTest::TearDown();
    }
    // Preferences › Quality first (1) or Speed first (0) until the test ends.
    void SetDevelopmentMode(int32_t mode) {
        PreferenceController& preferences = *controller.GetPreferenceController();
        if (!m_developmentMode)
            m_developmentMode = preferences.m_preferenceConfig->DevelopmentMode.load();
        preferences.m_preferenceConfig->DevelopmentMode.store(mode);
    }
    // Presses and releases the key where the keyboard's focus is.
    void PressKey(Qt::Key key) {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window.get();
        QTest::keyPress(target, key);
        Pump(30);
        QTest::keyRelease(target, key);
    }
    // Converts the file the camera holds, as the conversion batch does for each of its files, while
    // the window runs; true once the file of that name is written and the window has settled.
    bool ConvertHeld(const fs::path& output) {
        std::future<int64_t> converted = std::async(std::launch::async, [this] {
            std::string fileID;
            return controller.ConvertImage(files[0], images.path.string(), &fileID);
        });
        const bool ended = WaitUntil([&] {
            return converted.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }, 60000);
        return ended && converted.get() == 0 && fs::exists(output) && Settled();
    }
    // The window settled with the first file's settings in full, at the file's own quality.
    bool TableFilled() {
        if (!PanelSettled(files[0]))
            return false;
        const std::vector<std::string> rows = Rows();
        return std::find(rows.begin(), rows.end(), "Compression: FINE") != rows.end();
    }

private:
    std::optional<int32_t> m_developmentMode;
};

struct QualityCase {
    const char* name;
    bool oneToOne;      // 1:1 at speed first, else quality first at Fit
    bool jpegNeighbour; // the next file a camera JPEG, else an ORW the camera cannot develop
};

class QualityPreviewStep : public KeptSettingsWindowTest, public ::testing::WithParamInterface<QualityCase> {};

// A quality preview of an ORW without a profile, a step to the next file and back: the table shows
// the same settings, the RAW file is not sent again, and the conversion is written at the file's own
// quality.
TEST_P(QualityPreviewStep, TheFilesOwnQualityOutlivesIt) {
    const QualityCase& c = GetParam();
    SetDevelopmentMode(c.oneToOne ? 0 : 1);
    if (c.jpegNeighbour) {
        rcnvtest::WriteBytes(images.path / "P1010002.JPG", rawgen::PreviewJpeg(Convertible()));
        ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, {}, 1));
    } else {
        ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1, [](int i, rawgen::OrwRecipe& recipe) {
            if (i == 2) {
                recipe = rcnvtest::Px5File();
                recipe.shooting.makerShorts[0x1438] = 8;
                recipe.software = "Digital Camera PX 5 Ver.1.0";
            }
        }));
        ASSERT_EQ(RecordOf(files[1]).supportCode, 0);
    }
    const std::vector<std::string> strip = Strip().getFileIDList();
    ASSERT_EQ(strip.size(), 2u);
    ASSERT_TRUE(WaitUntil([&] { return TableFilled(); })) << testing::PrintToString(Rows());
    if (c.oneToOne) {
        const long developments = camera->CallCount("CAMKIT_ConvertRAWImage");
        Click(ToolbarControl(&ToolbarControls::dotByDotBtn));
        ASSERT_TRUE(WaitUntil([&] { return camera->CallCount("CAMKIT_ConvertRAWImage") > developments; }));
        // The development may reload the table: sampled once that has ended.
        ASSERT_TRUE(PanelSettled(files[0])) << testing::PrintToString(Rows());
    }
    const std::vector<std::string> before = Rows();
    const long sends = camera->CallCount("CAMKIT_SendRAWFromPC");

    PressKey(Qt::Key_Right);
    ASSERT_TRUE(WaitUntil([&] { return Shows(strip[1]) && Settled(); }));
    PressKey(Qt::Key_Left);
    ASSERT_TRUE(WaitUntil([&] { return Developed(files[0]) && Settled(); }));
    ASSERT_TRUE(WaitUntil([&] { return TableFilled(); }, 5000)) << testing::PrintToString(Rows());
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(camera->CallCount("CAMKIT_SendRAWFromPC"), sends) << "the camera still held the RAW file";

    ASSERT_TRUE(ConvertHeld(images.path / "P1010001.jpg"));
    const std::string profile = rcnvtest::ReadText(images.path / "P1010001.VQ3");
    EXPECT_NE(profile.find("<ImageQuality>"), std::string::npos) << profile;
    EXPECT_EQ(profile.find("<ImageQuality>Normal"), std::string::npos) << profile;
}

INSTANTIATE_TEST_SUITE_P(Cases, QualityPreviewStep,
                         ::testing::Values(QualityCase{"OneToOneThenJpeg", true, true},
                                           QualityCase{"OneToOneThenUndevelopableOrw", true, false},
                                           QualityCase{"QualityFirstThenJpeg", false, true},
                                           QualityCase{"QualityFirstThenUndevelopableOrw", false, false}),
                         [](const ::testing::TestParamInfo<QualityCase>& info) { return info.param.name; });

// An ORW converted beside the camera's JPEG of the same name in capitals: the conversion takes the
// next free name, so the camera JPEG keeps its bytes and neither file shares the other's profile.
TEST_F(KeptSettingsWindowTest, AConversionBesideACameraJpegTakesANameOfItsOwn) {
    const rawgen::Bytes cameraJpeg = rawgen::PreviewJpeg(Convertible());
    rcnvtest::WriteBytes(images.path / "P1010001.JPG", cameraJpeg);
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, {}, 1));
    ASSERT_TRUE(WaitUntil([&] { return TableFilled(); })) << testing::PrintToString(Rows());

    ASSERT_TRUE(ConvertHeld(images.path / "P1010001(1).jpg"));
    EXPECT_FALSE(fs::exists(images.path / "P1010001.jpg"));
    EXPECT_FALSE(fs::exists(images.path / "P1010001.VQ3")) << "the camera JPEG was given a profile";
    EXPECT_TRUE(fs::exists(images.path / "P1010001(1).VQ3"));
    const std::string kept = rcnvtest::ReadText(images.path / "P1010001.JPG");
    EXPECT_EQ(kept, std::string(cameraJpeg.begin(), cameraJpeg.end()));
}

// An edit of the first file, a step to the second, and another folder chosen in the tree while the
// second one develops: the first file's profile holds its edit under its own name, with the
// camera's settings in full, and the second file gets no profile.
TEST_F(KeptSettingsWindowTest, AnEditLeftAsAnotherFolderIsChosenStaysWithItsFile) {
    const fs::path other = images.path / "other";
    fs::create_directory(other);
    rcnvtest::WriteRaw(other / "P1020001.ORW", Convertible());
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    const fs::path firstProfile = images.path / "P1010001.VQ2";
    const long developments = camera->CallCount("CAMKIT_ConvertRAWImage");
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    // The choice's redisplay is queued: the window settles once it has developed the choice.
    ASSERT_TRUE(WaitUntil([&] { return camera->CallCount("CAMKIT_ConvertRAWImage") > developments; }));
    ASSERT_TRUE(PanelSettled(files[0]));

    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    ThumbnailItemContentView* second = Cell(files[1]);
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center() - QPoint(0, 10));
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    Owner().didSelectFolderInTree(other.string());
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    ASSERT_TRUE(WaitUntil([&] { return Strip().getFileIDList().size() == 1 && Settled(); }));

    ASSERT_TRUE(fs::is_regular_file(firstProfile));
    const std::string written = rcnvtest::ReadText(firstProfile);
    EXPECT_NE(written.find("<SourceFileName>P1010001.ORW</SourceFileName>"), std::string::npos) << written;
    EXPECT_EQ(written.find("P1010002"), std::string::npos) << written;
    EXPECT_NE(written.find("<StructVer>256</StructVer>"), std::string::npos) << written;
    EXPECT_EQ(written.find("<WhiteBalance>Auto</WhiteBalance>"), std::string::npos) << written;
    EXPECT_FALSE(fs::exists(images.path / "P1010002.VQ2"));
}

// An edit not yet written when the folder is read again or another one is chosen from the recent
// folders: the file is left with its change written before the registry lets it go.
TEST_F(KeptSettingsWindowTest, AnEditThenAFolderReadAgainStaysWithItsFile) {
    const fs::path other = images.path / "other";
    fs::create_directory(other);
    rcnvtest::WriteRaw(other / "P1020001.ORW", Convertible());
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"Refresh", [&] { Owner().batches().doRefreshThumbnail(); }},
        {"a recent folder",
         [&] { Owner().thumbnailListCommands().changeSelectFolder(other.string(), "other"); }},
    };
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    const fs::path profile = images.path / "P1010001.VQ2";
    ASSERT_FALSE(fs::exists(profile));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PanelSettled(files[0]));
        fs::remove(profile);
        int64_t shown = 0;
        ASSERT_EQ(controller.GetSharpness(shown), 0);
        std::vector<int64_t> caps;
        ASSERT_EQ(controller.CapSharpness(caps), 0);
        const auto edit =
            std::find_if(caps.begin(), caps.end(), [shown](int64_t value) { return value != shown; });
        ASSERT_NE(edit, caps.end());
        // Made as the panel makes a choice, with nothing written yet.
        ASSERT_TRUE(
            controller.ChangeStoreOf(files[0], [&] { EXPECT_EQ(controller.SetSharpness(*edit), 0); }));
        ASSERT_TRUE(controller.IsSettingsChanged());
        c.leave();
        ASSERT_TRUE(WaitUntil([&] { return Settled(); }));
        if (!fs::is_regular_file(profile)) {
            ADD_FAILURE() << "the edit was dropped";
            continue;
        }
        const std::string written = rcnvtest::ReadText(profile);
        EXPECT_NE(written.find("<SourceFileName>P1010001.ORW</SourceFileName>"), std::string::npos)
            << written;
    }
}

} // namespace

} // namespace mainwindowkeptsettings_test
