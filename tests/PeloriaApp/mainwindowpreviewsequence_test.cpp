// The preview's load-and-develop sequence in the real window over the real core and the simulated
// camera: one sequence at a time with only the newest waiting file started after it, files whose
// sending failed refused, the empty selection and the clear ordered with the sequences, the zoom
// kept or fitted by the shape of the next picture, the hover preview, the HDR shot developed on
// request with the busy overlay left to a running job, a profile job ending meanwhile leaving the
// development's status, the panes given back after a conversion,
// opened files racing list building and display steps without a deadlock, and the settings panel's
// profile update queued behind the development on the same executor, also when the window closes.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowControllerTest.h"
#include "WindowTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>
#include <utility>

#include "Common/ImageDecoder.h"
#include "Common/Localizer.h"
#include "Controller/MainWindow.h"
#include "Controller/MainWindowBatches.h"
#include "Controller/MainWindowController.h"
#include "Controller/MainWindowIndicators.h"
#include "Controller/MainWindowJobs.h"
#include "Controller/MainWindowPreview.h"
#include "Controller/MainWindowSplitZoom.h"
#include "Controller/MainWindowToolbar.h"
#include "Controller/ProcessingStatus.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "ImageController.h"
#include "JpegFixture.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "RawGen.h"
#include "ThreadObserveFile.h"
#include "Views/LeftPain/ImageInformationpain/ImageInformationpain.h"
#include "Views/LeftPain/LeftPainOutlineWidgets.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/PreviewPain/ToolbarView.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"
#include "Watchdog.h"

namespace mainwindowpreviewsequence_test {

namespace {

using maincontrollertest::ControllerTest;

constexpr char kSend[] = "CAMKIT_SendRAWFromPC";
constexpr char kDevelop[] = "CAMKIT_ConvertRAWImage";

class PreviewSequenceTest : public apptest::WindowControllerTest {
protected:
    void TearDown() override {
        window.reset();
        ControllerTest::TearDown();
    }

    void Open() { ShowIdleWindow(window, delegate, dispatcher, dialogs, commands, pane); }
    MainWindowController& Owner() { return window->controller(); }

    std::string AddJpeg(const std::string& name, int width, int height) {
        const testsupport::Bytes bytes = testsupport::EncodeJpeg({.width = width, .height = height});
        rcnvtest::WriteText(images.path / name, std::string(bytes.begin(), bytes.end()));
        return Register(name);
    }
    // A camera-made JPEG: its Exif gives the size and the orientation.
    std::string AddExifJpeg(const std::string& name, uint32_t width, uint32_t height,
                            uint16_t orientation = 1) {
        rawgen::OrwRecipe recipe = rcnvtest::Px10File();
        recipe.width = width;
        recipe.height = height;
        recipe.orientation = orientation;
        const rawgen::Bytes bytes = rawgen::PreviewJpeg(recipe);
        rcnvtest::WriteText(images.path / name, std::string(bytes.begin(), bytes.end()));
        return Register(name);
    }
    // The thumbnail pane selects the file and reports it as its active thumbnail.
    void Select(const std::string& fileID) { apptest::SelectFile(Owner(), *commands, fileID); }
    static bool WaitUntil(const std::function<bool()>& done, int msecs = 20000) {
        return apptest::PumpUntil(done, msecs);
    }
    // No sequence runs, the executor is idle and the main thread has shown what it posted.
    bool Settled() { return apptest::SettleWindow(Owner(), *commands, dispatcher); }
    // An HDR shot: several frames in one RAW, sent on demand and developed on request.
    std::string AddHdrRaw(const std::string& name) {
        rawgen::OrwRecipe recipe = Convertible();
        recipe.hdr = 0x80;
        return AddRaw(name, recipe);
    }
    bool ButtonHidden(int32_t index) {
        PreviewView* at = window->previewPainWidget()->container().getPreviewAtIndex(index);
        return at == nullptr || at->overlays().updatePreviewButtonHidden;
    }
    // Before/after with both panes showing the file's picture of slot 0 and both update buttons
    // hidden, saved as a conversion batch saves them.
    void KeepBeforeAfterPanes(const std::string& fileID) {
        PreviewPainView& container = window->previewPainWidget()->container();
        ImageController& imageSlots = *controller.GetImageController();
        container.setSplitMode(1);
        ASSERT_NE(container.getPreviewAtIndex(1), nullptr);
        ASSERT_TRUE(imageSlots.CopySlotImage(0, 1));
        for (int32_t slot = 0; slot < 2; ++slot) {
            HeldRef<PLRImageInfo> image(imageSlots.GetSlotImage(slot));
            ASSERT_TRUE(image);
            container.setImageDataAtIndex(
                image.get(), slot, fileID,
                DecodePreviewPicture(container.services(), image.get(), fileID, slot));
            container.getPreviewAtIndex(slot)->setUpdatePreviewButtonHidden(true);
        }
        commands->savePreviewInfo();
    }
    // The batch has ended: the panes are given back.
    bool RestoreAfterConversion() {
        Owner().beforeSplitMode = 1;
        Owner().isNeedPreviewUpdate = false;
        return commands->restoreAfterConversion();
    }
    size_t Alerts() const { return dialogs.shown.size() + dialogs.ran.size(); }
    // Index of the first (or last) library line holding both texts; the log's size when none does.
    static size_t IndexOf(const std::vector<std::string>& log, const std::string& a, const std::string& b,
                          bool last = false) {
        size_t found = log.size();
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].find(a) != std::string::npos && log[i].find(b) != std::string::npos) {
                found = i;
                if (!last)
                    break;
            }
        return found;
    }
    static constexpr char kProfileLoad[] = "--> LoadAttachedProfile()";
    // Waits for the library without serving the main thread: nothing posted there runs meanwhile.
    bool WaitForLibraryLine(const std::string& a, const std::string& b, int msecs = 20000) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const std::vector<std::string> log = LibraryLog();
            if (IndexOf(log, a, b) < log.size())
                return true;
            if (timer.elapsed() > msecs)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // `edited` shown, then the camera's development of `next` held on the preview executor.
    void HoldNextDevelopment(const std::string& edited, const std::string& next) {
        Open();
        Select(edited);
        ASSERT_TRUE(WaitUntil([&] { return Shows(edited); }));
        ASSERT_TRUE(Settled());
        ASSERT_EQ(camera->HoldNextCall(kDevelop), 0);
        Select(next);
        ASSERT_EQ(camera->WaitUntilHeld(kDevelop, 10000), 0);
        // The file's own image is shown before the development; the panel follows it.
        ASSERT_TRUE(WaitUntil([&] { return Shows(next); }));
        EXPECT_EQ(window->rawSettingPainView()->currentFileID(), next);
    }
    // The settings panel's table reports a change to the edited file's own settings.
    // Queues work while the preview executor is held by a job of its own, then closes the window;
    // the close serves the main thread while it waits for the executor, which lets go 300 ms in.
    void CloseWithTheExecutorHeld(const std::function<void()>& queue) {
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        commands->submitPreviewJob([opened] { opened.wait(); });
        queue();
        std::thread release([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            gate.set_value();
        });
        window.reset();
        release.join();
    }
    void UpdateCustomProfile(const std::string& edited) {
        RawSettingPainView* panel = window->rawSettingPainView();
        panel->setCurrentFileID(edited);
        panel->delegateRawSettingViewUpdateCustomProfile(&panel->settingView());
        EXPECT_EQ(RecordOf(edited).attachedProfile, 1) << "the registry flag is set at once";
    }
    bool Shows(const std::string& fileID) {
        return pane->currentfileID() == fileID && pane->isShowEnableImage();
    }
    // A hovered setting value, developed and shown.
    void HoverPreview() {
        const long developments = camera->CallCount(kDevelop);
        window->delegateRawSettingPainHoverChangeRawSetting(nullptr);
        ASSERT_TRUE(WaitUntil([&] { return camera->CallCount(kDevelop) > developments; }));
        ASSERT_TRUE(Settled());
    }
    size_t SelectLogLines(const std::string& fileID) {
        size_t count = 0;
        PLRFileInfo* file = controller.GetFileController()->GetFileInfo(fileID);
        if (file == nullptr)
            return 0;
        const std::string path = file->getFilePath();
        file->Release();
        for (const std::string& line : OperationLog())
            count += line.find("SELECT_IMAGE") != std::string::npos && line.find(path) != std::string::npos;
        return count;
    }

    QtDispatcher dispatcher{2};
    uitest::FakeDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
    std::unique_ptr<MainWindow> window;
    MainWindowPreviewCommands* commands = nullptr;
    PreviewView* pane = nullptr;
};

// Every picture decoded while a test watches: how many decodes ran on the main thread, and how often
// each run of bytes was decoded.
class DecodeWatch {
public:
    DecodeWatch() {
        Reset();
        ImageDecoder::SetDecodeWatch(&Record);
    }
    ~DecodeWatch() { ImageDecoder::SetDecodeWatch(nullptr); }
    DecodeWatch(const DecodeWatch&) = delete;
    DecodeWatch& operator=(const DecodeWatch&) = delete;

    static void Reset() {
        std::lock_guard lock(s_lock);
        s_onMain = 0;
        s_times.clear();
    }
    static int OnMain() {
        std::lock_guard lock(s_lock);
        return s_onMain;
    }
    static int TimesDecoded(const uint8_t* data, size_t size) {
        std::lock_guard lock(s_lock);
        const auto found = s_times.find(Key(data, size));
        return found != s_times.end() ? found->second : 0;
    }

private:
    static size_t Key(const uint8_t* data, size_t size) {
        return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size));
    }
    static void Record(const uint8_t* data, size_t size) {
        const bool onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        std::lock_guard lock(s_lock);
        s_onMain += onMain ? 1 : 0;
        ++s_times[Key(data, size)];
    }

    static inline std::mutex s_lock;
    static inline int s_onMain = 0;
    static inline std::map<size_t, int> s_times;
};

// A picture's decode may take seconds: none runs on the main thread, where the window would not
// answer meanwhile.
TEST_F(PreviewSequenceTest, NoStepDecodesItsPictureOnTheMainThread) {
    Connect();
    const std::string jpeg = AddJpeg("P1000300.JPG", 320, 240);
    const std::string raw = AddRaw("P1000301.ORW");
    const std::string next = AddRaw("P1000302.ORW");
    Open();
    const DecodeWatch watch;
    // Looked up afresh: before/after replaces the panes.
    const auto activeShows = [&](const std::string& fileID) {
        const PreviewView* active = window->previewPainWidget()->container().getActivePreview();
        return active != nullptr && active->currentfileID() == fileID && active->isShowEnableImage();
    };
    const auto selectDeveloped = [&](const std::string& fileID) {
        const long developments = camera->CallCount(kDevelop);
        Select(fileID);
        EXPECT_TRUE(
            WaitUntil([&] { return activeShows(fileID) && camera->CallCount(kDevelop) > developments; }));
    };
    const struct {
        const char* step;
        std::function<void()> run;
    } steps[] = {
        {"the development step", [&] { selectDeveloped(raw); }},
        {"the hover", [&] { HoverPreview(); }},
        {"before/after", [&] { window->splitZoom().setSplitMode(1); }},
        {"the before/after copy of a hover",
         [&] {
             ASSERT_EQ(window->previewPainWidget()->container().splitMode(), 1);
             Owner().isNeedSetBeforeImage = true;
             HoverPreview();
             EXPECT_TRUE(WaitUntil([&] { return !Owner().isNeedSetBeforeImage; }))
                 << "the picture was copied";
         }},
        {"the before/after copy of a step", [&] { selectDeveloped(next); }},
        {"the load step of a file the camera does not develop",
         [&] {
             Select(jpeg);
             EXPECT_TRUE(WaitUntil([&] { return activeShows(jpeg); }));
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        DecodeWatch::Reset();
        step.run();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(DecodeWatch::OnMain(), 0);
    }
}

// The after pane's picture is decoded once: the before pane and the histogram take it as it is.
TEST_F(PreviewSequenceTest, TheBeforeAfterCopyDecodesTheSlotOnce) {
    Connect();
    const std::string raw = AddRaw("P1000310.ORW");
    Open();
    Select(raw);
    ASSERT_TRUE(WaitUntil([&] { return Shows(raw); }));
    ASSERT_TRUE(Settled());
    window->splitZoom().setSplitMode(1);
    ASSERT_TRUE(Settled());
    PreviewPainView& container = window->previewPainWidget()->container();
    ASSERT_EQ(container.splitMode(), 1);
    const DecodeWatch watch;
    Owner().isNeedSetBeforeImage = true;
    HoverPreview();
    ASSERT_FALSE(Owner().isNeedSetBeforeImage) << "the hover's picture was copied";
    HeldRef<PLRImageInfo> developed(
        controller.GetImageController()->GetSlotImage(container.activePreviewIndex()));
    ASSERT_TRUE(developed);
    HeldRef<PLRImageInfo> before(controller.GetImageController()->GetSlotImage(0));
    ASSERT_EQ(before.get(), developed.get());
    EXPECT_EQ(DecodeWatch::TimesDecoded(developed->GetImageBuffer(), developed->GetImageBufferSize()), 1);
}

TEST_F(PreviewSequenceTest, OneSequenceAtATimeAndOnlyTheNewestWaits) {
    Connect();
    std::vector<std::string> raws;
    for (int i = 0; i < 7; ++i)
        raws.push_back(AddRaw("P10000" + std::to_string(10 + i) + ".ORW"));
    Open();
    Select(raws[0]);
    ASSERT_TRUE(WaitUntil([&] { return Shows(raws[0]); }));
    ASSERT_TRUE(Settled());
    const long sends = camera->CallCount(kSend);

    // The shown file again: only the settings panel reloads.
    Select(raws[0]);
    EXPECT_TRUE(Owner().currentProcessingFileID.empty());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kSend), sends);

    // Five clicks while a sequence runs: the fifth file alone follows.
    ASSERT_EQ(camera->HoldNextCall(kSend), 0);
    Select(raws[1]);
    ASSERT_EQ(camera->WaitUntilHeld(kSend, 10000), 0);
    EXPECT_EQ(Owner().currentProcessingFileID, raws[1]);
    for (int i = 2; i <= 6; ++i)
        Select(raws[i]);
    EXPECT_EQ(Owner().reservedFileID(), raws[6]);
    EXPECT_EQ(Owner().currentProcessingFileID, raws[1]);
    ASSERT_EQ(camera->ReleaseCall(kSend), 0);
    ASSERT_TRUE(WaitUntil([&] { return Shows(raws[6]); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kSend), sends + 2);
    EXPECT_EQ(controller.GetSentFileID(), raws[6]);

    // A held arrow key keeps the reserved file waiting until the key is released.
    auto* strip = dynamic_cast<ThumbnailPainView*>(&Owner().thumbnailPainView());
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(camera->HoldNextCall(kSend), 0);
    Select(raws[0]);
    ASSERT_EQ(camera->WaitUntilHeld(kSend, 10000), 0);
    strip->keyDown(Qt::Key_Right, {}, false);
    ASSERT_TRUE(strip->isKeyPress());
    Select(raws[5]);
    ASSERT_EQ(camera->ReleaseCall(kSend), 0);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Shows(raws[0]));
    EXPECT_EQ(camera->CallCount(kSend), sends + 3);
    EXPECT_EQ(Owner().reservedFileID(), raws[5]) << "kept for the release";
    // The release reports the active thumbnail again, which starts the file.
    strip->keyUp(Qt::Key_Right);
    Select(raws[5]);
    ASSERT_TRUE(WaitUntil([&] { return Shows(raws[5]); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kSend), sends + 4);
}

TEST_F(PreviewSequenceTest, AFileWhoseSendFailedIsRefusedAfterOneLogLine) {
    Connect();
    const std::string good = AddRaw("P1000020.ORW");
    const std::string bad = AddRaw("P1000021.ORW");
    Open();
    Select(good);
    ASSERT_TRUE(WaitUntil([&] { return Shows(good); }));
    ASSERT_TRUE(Settled());

    ASSERT_EQ(camera->SetFailure(kSend, 0x2004), 0);
    const long sends = camera->CallCount(kSend);
    const size_t shownDialogs = Alerts();
    Select(bad);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kSend), sends + 1);
    EXPECT_EQ(Owner().selectedInvalidID, bad);
    EXPECT_FALSE(pane->isShowEnableImage()) << "the panes are emptied";
    EXPECT_TRUE(controller.GetSentFileID().empty());
    EXPECT_EQ(SelectLogLines(bad), 1u);
    EXPECT_GT(Alerts(), shownDialogs) << "the failure is alerted";
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);

    // Selected again: nothing is logged or sent.
    ASSERT_EQ(camera->SetFailure(kSend, 0), 0);
    Select(bad);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kSend), sends + 1);
    EXPECT_EQ(SelectLogLines(bad), 1u);
    EXPECT_FALSE(pane->isShowEnableImage());
}

// A pane shown an image waits for the registry, held by a reader thread; the wait serves what was
// posted meanwhile, which empties the preview or shows another file in the pane. The pane keeps
// what that left instead of going on with the file it looked up.
TEST_F(PreviewSequenceTest, APaneChangedWhileItWaitsForTheRegistryKeepsTheChange) {
    const std::string shown = AddJpeg("P1000025.JPG", 320, 240);
    const std::string waiting = AddJpeg("P1000026.JPG", 320, 240);
    Open();
    Select(shown);
    ASSERT_TRUE(WaitUntil([&] { return Shows(shown); }));
    ASSERT_TRUE(Settled());
    PreviewPainView& container = window->previewPainWidget()->container();
    HeldRef<PLRImageInfo> image(controller.GetImageController()->GetSlotImage(0));
    ASSERT_TRUE(image);
    // Decoded before the registry is held: its own lookup would serve the change.
    const PreviewPicture picture = DecodePreviewPicture(container.services(), image.get(), shown, 0);
    struct Case {
        const char* meanwhile;
        std::function<void()> change;
        std::string fileID;
        bool showsImage;
    };
    const Case cases[] = {
        {"emptied", [&] { commands->clearPreviewImageAndRAWSettings(); }, std::string(), false},
        {"another file", [&] { container.setImageDataAtIndex(image.get(), 0, shown, picture); }, shown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        apptest::RegistryHold hold(*controller.GetFileController());
        dispatcher.PostToMain(c.change);
        dispatcher.PostToMain([&hold] { hold.release(); });
        container.setImageDataAtIndex(image.get(), 0, waiting, picture);
        EXPECT_EQ(pane->currentfileID(), c.fileID);
        EXPECT_EQ(pane->isShowEnableImage(), c.showsImage);
        EXPECT_EQ(pane->overlays().fileName, c.showsImage ? std::string("P1000025.JPG") : std::string());
    }
}

TEST_F(PreviewSequenceTest, TheClearRunsBeforeTheNextSendAndAnEmptySelectionClearsAfterTheDisplay) {
    Connect();
    const std::string first = AddRaw("P1000030.ORW");
    const std::string second = AddRaw("P1000031.ORW");
    Open();
    Select(first);
    ASSERT_TRUE(WaitUntil([&] { return Shows(first); }));
    ASSERT_TRUE(Settled());

    // The clear is queued ahead of the next file's sequence: nothing clears the store after its send.
    commands->clearPreviewImageAndRAWSettings();
    Select(second);
    ASSERT_TRUE(WaitUntil([&] { return Shows(second); }));
    ASSERT_TRUE(Settled());
    const std::vector<std::string> log = LibraryLog();
    size_t lastSend = log.size();
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].find("--> SendImage") != std::string::npos)
            lastSend = i;
    ASSERT_LT(lastSend, log.size());
    for (size_t i = lastSend; i < log.size(); ++i)
        EXPECT_EQ(log[i].find("--> ClearRAWSettings"), std::string::npos) << log[i];

    // The selection empties while the camera develops: the preview is shown, then cleared.
    ASSERT_EQ(camera->HoldNextCall(kDevelop), 0);
    Select(first);
    ASSERT_EQ(camera->WaitUntilHeld(kDevelop, 10000), 0);
    Owner().thumbnailPainView().setSelectedFileIDList({});
    ASSERT_EQ(camera->ReleaseCall(kDevelop), 0);
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(pane->isShowEnableImage());
    EXPECT_TRUE(controller.GetSentFileID().empty());
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
}

TEST_F(PreviewSequenceTest, OwnImagesOfOtherFilesLeaveBeforeAfterDisabled) {
    Connect();
    const std::string raw = AddRaw("P1000040.ORW");
    const std::string jpeg = AddJpeg("P1000041.JPG", 320, 240);
    rcnvtest::WriteText(images.path / "P1000042.HEIC", std::string(300, '\0'));
    const std::string heif = Register("P1000042.HEIC");
    Open();
    const ToolbarControls& controls = window->toolbar().toolbar().controls();
    Select(raw);
    ASSERT_TRUE(WaitUntil([&] { return Shows(raw); }));
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(controls.beforeAfterDiffRightAndLeftBtn.enabled) << "a developed ORW";

    Select(jpeg);
    ASSERT_TRUE(WaitUntil([&] { return Shows(jpeg); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(pane->shownImage().size(), QSize(320, 240));
    EXPECT_FALSE(controls.beforeAfterDiffRightAndLeftBtn.enabled);

    // An unreadable HEIF is shown as unsupported, without an alert.
    const size_t shownDialogs = Alerts();
    Select(heif);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(pane->currentfileID(), heif);
    EXPECT_FALSE(pane->overlays().unsupportWarningHidden);
    EXPECT_FALSE(controls.beforeAfterDiffRightAndLeftBtn.enabled);
    EXPECT_EQ(Alerts(), shownDialogs);
}

TEST_F(PreviewSequenceTest, TheNextPicturesShapeDecidesWhetherTheZoomStays) {
    const std::string landscape = AddExifJpeg("P1000050.JPG", 64, 48);
    const std::string wider = AddExifJpeg("P1000051.JPG", 128, 96);
    const std::string portrait = AddExifJpeg("P1000052.JPG", 48, 64);
    const std::string again = AddExifJpeg("P1000053.JPG", 64, 48);
    Open();
    PreviewPainView& container = window->previewPainWidget()->container();
    Owner().isKeepScaleValue = false;
    Select(landscape);
    ASSERT_TRUE(WaitUntil([&] { return Shows(landscape); }));
    ASSERT_TRUE(Settled());
    window->toolbar().onViewScale(4);
    ASSERT_EQ(container.scaleMode(), 4);

    struct Step {
        const std::string* fileID;
        bool keepScale;
        int32_t scaleAfter;
        const char* why;
    };
    const Step steps[] = {
        {&wider, false, 4, "same ratio, other size: the zoom stays"},
        {&portrait, true, 4, "kept scale survives the load"},
        {&again, false, 0, "kept scale was for one load only: landscape after portrait fits"},
    };
    for (const Step& step : steps) {
        Owner().isKeepScaleValue = step.keepScale;
        Select(*step.fileID);
        ASSERT_TRUE(WaitUntil([&] { return Shows(*step.fileID); })) << step.why;
        ASSERT_TRUE(Settled());
        EXPECT_EQ(container.scaleMode(), step.scaleAfter) << step.why;
        EXPECT_FALSE(Owner().isKeepScaleValue) << step.why;
    }
}

TEST_F(PreviewSequenceTest, ImageRotationOfAFile) {
    const std::string withOrientation = AddExifJpeg("P1000060.JPG", 64, 48, 6);
    const std::string plain = AddJpeg("P1000061.JPG", 64, 48);
    const std::string unreadable = AddJpeg("P1000062.JPG", 64, 48);
    std::filesystem::remove(images.path / "P1000062.JPG");

    struct Case {
        const std::string* fileID;
        int32_t rotation;
        const char* why;
    };
    const Case cases[] = {
        {nullptr, 1, "no record"},
        {&unreadable, 1, "a file that cannot be read"},
        {&plain, 0, "no orientation"},
        {&withOrientation, 6, "the file's own value"},
    };
    for (const Case& c : cases) {
        PLRFileInfo* file =
            c.fileID != nullptr ? controller.GetFileController()->GetFileInfo(*c.fileID) : nullptr;
        if (c.fileID != nullptr) {
            ASSERT_NE(file, nullptr) << c.why;
        }
        EXPECT_EQ(MainWindowPreviewCommands::getImageRotation(file), c.rotation) << c.why;
        if (file != nullptr)
            file->Release();
    }
}

TEST_F(PreviewSequenceTest, ZoomingInRedevelopsOnceForQuality) {
    Connect();
    const std::string raw = AddRaw("P1000070.ORW");
    Open();
    Select(raw);
    ASSERT_TRUE(WaitUntil([&] { return Shows(raw); }));
    ASSERT_TRUE(Settled());
    const long developments = camera->CallCount(kDevelop);
    PLRImageInfo* shown = controller.GetImageController()->GetSlotImage(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_previewMode, 0) << "fitted: developed without quality priority";
    shown->Release();

    window->toolbar().onViewScale(4);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kDevelop), developments + 1);
    window->toolbar().onViewScale(5);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kDevelop), developments + 1) << "the image has quality priority now";
    EXPECT_EQ(window->previewPainWidget()->container().scaleMode(), 5);
}

TEST_F(PreviewSequenceTest, HoverPreviewKeepsTheZoomAndAFailedOneLeavesNoOverlay) {
    Connect();
    const std::string raw = AddRaw("P1000080.ORW");
    Open();
    Select(raw);
    ASSERT_TRUE(WaitUntil([&] { return Shows(raw); }));
    ASSERT_TRUE(Settled());
    window->toolbar().onViewScale(4);
    ASSERT_TRUE(Settled());
    PreviewPainView& container = window->previewPainWidget()->container();
    const long developments = camera->CallCount(kDevelop);

    // Same size: zoom and split mode stay.
    window->delegateRawSettingPainHoverChangeRawSetting(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return camera->CallCount(kDevelop) > developments; }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(container.scaleMode(), 4);
    EXPECT_EQ(container.splitMode(), 0);
    EXPECT_TRUE(Shows(raw));
    EXPECT_TRUE(Owner().isProgressIndicatorViewHidden());

    // A failed hover hides the overlay and returns to status 1.
    ASSERT_EQ(camera->SetFailure(kDevelop, 0x2003), 0);
    window->delegateRawSettingPainHoverChangeRawSetting(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return camera->CallCount(kDevelop) > developments + 1; }));
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Owner().isProgressIndicatorViewHidden());
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    ASSERT_EQ(camera->SetFailure(kDevelop, 0), 0);
}

// Zoomed in on a supported ORW the camera holds, the sequence develops it without its own image; the
// held file's pending edit is stored before the settings store is cleared.
TEST_F(PreviewSequenceTest, ZoomedFastPathKeepsThePendingEdit) {
    Connect();
    const std::string raw = AddRaw("P1000090.ORW");
    Open();
    Select(raw);
    ASSERT_TRUE(WaitUntil([&] { return Shows(raw); }));
    ASSERT_TRUE(Settled());
    window->toolbar().onViewScale(4);
    ASSERT_TRUE(Settled());
    std::vector<int64_t> sharpnessValues;
    ASSERT_EQ(controller.CapSharpness(sharpnessValues), 0);
    ASSERT_FALSE(sharpnessValues.empty());
    const int64_t edited = sharpnessValues.back();
    ASSERT_EQ(controller.SetSharpness(edited), 0);
    ASSERT_TRUE(controller.IsSettingsChanged());
    const long sends = camera->CallCount(kSend);

    // The pane lets go of the picture while the camera still holds the file and its edit.
    window->previewPainWidget()->container().clearAllPreviewImage();
    ASSERT_NE(window->previewPainWidget()->container().scaleMode(), 0);
    Select(raw);
    ASSERT_TRUE(WaitUntil([&] { return Shows(raw); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kSend), sends) << "the camera holds the file";
    ASSERT_EQ(RecordOf(raw).attachedProfile, 1);
    ASSERT_EQ(controller.LoadAttachedProfile(raw, true), 0);
    int64_t sharpness = 0;
    ASSERT_EQ(controller.GetSharpness(sharpness), 0);
    EXPECT_EQ(sharpness, edited) << "the attached profile holds the edit";
}

// A failed development is silent while a conversion or a profile job holds the status; otherwise
// it empties the preview, marks the file and alerts.
TEST_F(PreviewSequenceTest, FailedDevelopmentByProcessingStatus) {
    Connect();
    const std::string raw = AddRaw("P1000100.ORW");
    Open();
    struct Case {
        int32_t status;
        bool reported;
    };
    for (const Case c : {Case{ProcessingStatusConverting, false}, Case{ProcessingStatusProfileJob, false},
                         Case{ProcessingStatusIdle, true}}) {
        SCOPED_TRACE(c.status);
        Owner().selectedInvalidID.clear();
        ASSERT_EQ(camera->SetFailure(kDevelop, 0), 0);
        commands->clearPreviewImageAndRAWSettings();
        Select(raw);
        ASSERT_TRUE(WaitUntil([&] { return Shows(raw); }));
        ASSERT_TRUE(Settled());
        const size_t alerts = Alerts();
        ASSERT_EQ(camera->SetFailure(kDevelop, 0x2004), 0);
        delegate.status.storeProcessingStatus(c.status);
        const long developments = camera->CallCount(kDevelop);
        commands->delegatePreviewPainUpdatePreview(nullptr);
        ASSERT_TRUE(WaitUntil([&] { return camera->CallCount(kDevelop) > developments; }));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Alerts() > alerts, c.reported);
        EXPECT_EQ(Owner().selectedInvalidID == raw, c.reported);
        EXPECT_EQ(Shows(raw), !c.reported);
        EXPECT_EQ(delegate.status.getProcessingStatus(), c.reported ? ProcessingStatusIdle : c.status);
        delegate.status.storeProcessingStatus(ProcessingStatusIdle);
    }
    ASSERT_EQ(camera->SetFailure(kDevelop, 0), 0);
}

// Emptying the preview while a conversion holds the status empties the information pane and the
// settings panel's file too: nothing is left shown for a file the panes no longer show.
TEST_F(PreviewSequenceTest, AClearWhileConvertingEmptiesTheInformationAndTheSettingsFile) {
    Connect();
    const std::string raw = AddRaw("P1000105.ORW");
    Open();
    Select(raw);
    const ImageInformationpain* information =
        window->photoInfoOutLineView()->list().imageInformationPain().get();
    ASSERT_NE(information, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Shows(raw) && !information->tableValueList().empty(); }));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(window->rawSettingPainView()->currentFileID(), raw);

    delegate.status.storeProcessingStatus(ProcessingStatusConverting);
    commands->clearPreviewImageAndRAWSettings();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(information->tableValueList().empty());
    EXPECT_TRUE(window->rawSettingPainView()->currentFileID().empty());
    delegate.status.storeProcessingStatus(ProcessingStatusIdle);
}

// Before/after: the development it starts is copied into the before pane, a hover preview of the
// same shape fills an emptied before pane and keeps the layout, one of another shape fits the zoom
// and returns to the split mode saved before.
TEST_F(PreviewSequenceTest, BeforePaneAndHoverPreviewsInBeforeAfter) {
    Connect();
    const std::string raw = AddRaw("P1000110.ORW");
    Open();
    PreviewPainView& container = window->previewPainWidget()->container();
    Select(raw);
    ASSERT_TRUE(WaitUntil([&] { return Shows(raw); }));
    ASSERT_TRUE(Settled());
    window->splitZoom().setSplitMode(1);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(container.splitMode(), 1);
    ASSERT_EQ(container.activePreviewIndex(), 1);
    // Panes are looked up afresh: a change of layout replaces them.
    auto paneAt = [&](int32_t index) { return container.getPreviewAtIndex(index); };
    ASSERT_TRUE(paneAt(0) != nullptr && paneAt(1) != nullptr);
    EXPECT_EQ(paneAt(0)->currentfileID(), raw);
    EXPECT_TRUE(paneAt(0)->isShowEnableImage()) << "the before pane starts with the development";

    // An emptied before pane is filled by the next hover preview; the layout stays.
    paneAt(0)->clearImageData();
    Owner().isNeedSetBeforeImage = true;
    long developments = camera->CallCount(kDevelop);
    window->delegateRawSettingPainHoverChangeRawSetting(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return camera->CallCount(kDevelop) > developments; }));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(container.splitMode(), 1);
    EXPECT_TRUE(paneAt(0)->isShowEnableImage());
    EXPECT_FALSE(Owner().isNeedSetBeforeImage);

    // The camera turns the picture: the hover preview has another aspect.
    std::vector<int64_t> angles;
    ASSERT_EQ(controller.CapRotation(angles), 0);
    ASSERT_GE(angles.size(), 2u);
    const QSize shown = paneAt(1)->shownImage().size();
    ASSERT_EQ(controller.SetRotation(angles[1]), 0);
    developments = camera->CallCount(kDevelop);
    window->delegateRawSettingPainHoverChangeRawSetting(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return camera->CallCount(kDevelop) > developments; }));
    ASSERT_TRUE(Settled());
    PreviewView* active = container.getActivePreview();
    ASSERT_NE(active, nullptr);
    ASSERT_NE(active->shownImage().size(), shown) << "the development turned";
    EXPECT_EQ(container.splitMode(), window->toolbar().toolbar().getSaveBeforeSplitMode());
    EXPECT_NE(container.splitMode(), 1);
    EXPECT_EQ(container.scaleMode(), 0);
}

// A file that leaves the registry before its sequence starts ends it like a failed load.
TEST_F(PreviewSequenceTest, AVanishedRecordEndsTheSequence) {
    const std::string shown = AddJpeg("P1000120.JPG", 64, 48);
    const std::string gone = AddJpeg("P1000121.JPG", 64, 48);
    Open();
    Select(shown);
    ASSERT_TRUE(WaitUntil([&] { return Shows(shown); }));
    ASSERT_TRUE(Settled());

    // The executor is busy while the record goes.
    auto release = std::make_shared<std::atomic<bool>>(false);
    commands->submitPreviewJob([release] {
        while (!release->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    Select(gone);
    ASSERT_EQ(Owner().currentProcessingFileID, gone);
    controller.GetFileController()->RemoveFileInfo(gone);
    release->store(true);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Owner().currentProcessingFileID.empty());
    EXPECT_FALSE(pane->isShowEnableImage());
    EXPECT_TRUE(controller.GetSentFileID().empty());
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
}

TEST_F(PreviewSequenceTest, AnHdrShotIsSentWithItsButtonAndThePressDevelopsIt) {
    Connect();
    const std::string hdr = AddHdrRaw("P1000110.ORW");
    {
        HeldRef<PLRFileInfo> record(controller.GetFileController()->GetFileInfo(hdr));
        ASSERT_TRUE(record);
        ASSERT_TRUE(record->isMultiRawOrw());
    }
    Open();
    const long sends = camera->CallCount(kSend), developments = camera->CallCount(kDevelop);
    Select(hdr);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kSend), sends + 1);
    EXPECT_EQ(camera->CallCount(kDevelop), developments) << "sent, not developed";
    EXPECT_EQ(controller.GetSentFileID(), hdr);
    EXPECT_FALSE(ButtonHidden(0));
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);

    HeldRef<PLRImageInfo> own(controller.GetImageController()->GetSlotImage(0));
    commands->delegatePreviewPainUpdatePreview(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return camera->CallCount(kDevelop) > developments; }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kDevelop), developments + 1);
    EXPECT_EQ(camera->CallCount(kSend), sends + 1) << "the camera holds the file already";
    EXPECT_TRUE(Shows(hdr));
    EXPECT_TRUE(ButtonHidden(0)) << "developed";
    HeldRef<PLRImageInfo> developed(controller.GetImageController()->GetSlotImage(0));
    ASSERT_TRUE(developed);
    EXPECT_NE(developed.get(), own.get()) << "the camera's development";
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
}

// Two requests for an HDR shot wait behind a running job, the first asked in before/after, the
// second in a single pane: the first develops, the second only sends, whatever the other set meanwhile.
TEST_F(PreviewSequenceTest, QueuedRequestsKeepTheirOwnSplitMode) {
    Connect();
    const std::string hdr = AddHdrRaw("P1000111.ORW");
    Open();
    Select(hdr);
    ASSERT_TRUE(Settled());
    const long developments = camera->CallCount(kDevelop);
    PreviewPainView& container = window->previewPainWidget()->container();
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    commands->submitPreviewJob([opened] { opened.wait(); });
    Owner().isNeedPreviewUpdate = true;
    container.setSplitMode(1);
    commands->developActivePane(0);
    container.setSplitMode(0);
    commands->developActivePane(0);
    gate.set_value();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kDevelop), developments + 1) << "only the before/after request develops";
}

// Before/after entered on an HDR shot that offers its button: the development fills both panes and
// the before pane no longer offers an update.
TEST_F(PreviewSequenceTest, BeforeAfterOnAnHdrShotLeavesNoButtonOnTheBeforePane) {
    Connect();
    const std::string hdr = AddHdrRaw("P1000111.ORW");
    Open();
    Select(hdr);
    ASSERT_TRUE(Settled());
    ASSERT_FALSE(ButtonHidden(0));
    const long developments = camera->CallCount(kDevelop);
    window->splitZoom().setSplitMode(1);
    ASSERT_TRUE(WaitUntil([&] { return camera->CallCount(kDevelop) > developments; }));
    ASSERT_TRUE(Settled());
    PreviewPainView& container = window->previewPainWidget()->container();
    ASSERT_EQ(container.splitMode(), 1);
    EXPECT_TRUE(container.getPreviewAtIndex(0)->isShowEnableImage());
    EXPECT_TRUE(container.getPreviewAtIndex(1)->isShowEnableImage());
    EXPECT_TRUE(ButtonHidden(0));
}

// After a conversion the restored HDR pane is sent again, and that send leaves the restored buttons
// as they were; the next send shows its button again.
TEST_F(PreviewSequenceTest, TheRestoredButtonsAreLeftAloneByOneSend) {
    Connect();
    const std::string kept = AddHdrRaw("P1000120.ORW");
    const std::string other = AddHdrRaw("P1000121.ORW");
    Open();
    Select(kept);
    ASSERT_TRUE(Settled());
    KeepBeforeAfterPanes(kept);
    // The batch showed another file meanwhile, which the camera holds now.
    window->previewPainWidget()->container().setSplitMode(0);
    Select(other);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(controller.GetSentFileID(), other);
    window->previewPainWidget()->container().setSplitMode(1);
    Owner().thumbnailPainView().setSelectedFileIDList({kept});

    const long sends = camera->CallCount(kSend), developments = camera->CallCount(kDevelop);
    ASSERT_TRUE(RestoreAfterConversion());
    EXPECT_TRUE(Owner().isResorePreview);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kSend), sends + 1);
    EXPECT_EQ(camera->CallCount(kDevelop), developments);
    EXPECT_EQ(controller.GetSentFileID(), kept);
    EXPECT_FALSE(Owner().isResorePreview) << "used once";
    EXPECT_TRUE(ButtonHidden(0));
    EXPECT_TRUE(ButtonHidden(1)) << "as restored";
    EXPECT_EQ(window->previewPainWidget()->container().getPreviewAtIndex(1)->currentfileID(), kept);

    window->previewPainWidget()->container().setSplitMode(0);
    Select(other);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(controller.GetSentFileID(), other);
    EXPECT_FALSE(ButtonHidden(0));
}

// The restore's failed development ends the sequence: the file chosen meanwhile is shown.
TEST_F(PreviewSequenceTest, AFailedRestoreDevelopmentStartsTheFileChosenMeanwhile) {
    Connect();
    const std::string kept = AddRaw("P1000130.ORW");
    const std::string chosen = AddRaw("P1000131.ORW");
    Open();
    Select(kept);
    ASSERT_TRUE(WaitUntil([&] { return Shows(kept); }));
    ASSERT_TRUE(Settled());
    KeepBeforeAfterPanes(kept);
    Owner().thumbnailPainView().setSelectedFileIDList({chosen});
    Owner().setReservedFileID(chosen);
    Owner().currentProcessingFileID = kept;

    ASSERT_EQ(camera->SetFailure(kDevelop, 0x2004), 0);
    const long developments = camera->CallCount(kDevelop);
    ASSERT_TRUE(RestoreAfterConversion());
    ASSERT_TRUE(WaitUntil([&] { return camera->CallCount(kDevelop) > developments; }));
    ASSERT_EQ(camera->SetFailure(kDevelop, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return controller.GetSentFileID() == chosen; }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->previewPainWidget()->container().getActivePreview()->currentfileID(), chosen);
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
}

// An on-demand send shows the busy overlay and refreshes the menus only while no background job
// runs; its success hides the overlay only then, leaving the job's own overlay state alone. A
// failed send hides it in any case.
TEST_F(PreviewSequenceTest, AnOnDemandSendLeavesTheBusyOverlayToARunningJob) {
    Connect();
    // A rating job held inside its run: the file it rates has gone, and its failure block waits.
    rawgen::OrwRecipe rated = Convertible();
    rated.rating = 3;
    const std::string ghost = AddRaw("P1000149.ORW", rated);
    std::filesystem::remove(images.path / "P1000149.ORW");
    Open();
    MainWindowJobs& jobs = window->jobs();
    MainWindowIndicators& indicators = Owner().indicators();

    struct Row {
        bool jobRuns;
        bool fails;
        bool shownBefore; // the overlay as the job has left it
        bool hiddenAfter;
        const char* why;
    };
    const Row rows[] = {
        {false, false, false, true, "no job: shown for the send, hidden after it"},
        {false, true, false, true, "no job, failed send: hidden"},
        {true, false, false, true, "a job runs: the send does not show the overlay"},
        {true, false, true, false, "a job runs: its shown overlay stays after the send"},
        {true, true, true, true, "a job runs, failed send: hidden all the same"},
    };
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const std::string hdr = AddHdrRaw("P100015" + std::to_string(round++) + ".ORW");
        auto blocked = std::make_shared<std::atomic<bool>>(false);
        auto release = std::make_shared<std::atomic<bool>>(false);
        if (row.jobRuns) {
            jobs.doSetRating(std::vector<std::string>{ghost}, 1, [blocked, release](int64_t) {
                blocked->store(true);
                while (!release->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            ASSERT_TRUE(WaitUntil([&] { return blocked->load(); }));
            ASSERT_NE(jobs.progressMgr(), nullptr);
        }
        indicators.setIndicatorVisibility(!row.shownBefore);
        ASSERT_TRUE(Settled());
        ASSERT_EQ(Owner().isProgressIndicatorViewHidden(), !row.shownBefore);

        // A failing camera answers before a hold takes effect: only a successful send is held.
        ASSERT_EQ(camera->SetFailure(kSend, row.fails ? 0x2004 : 0), 0);
        if (!row.fails) {
            ASSERT_EQ(camera->HoldNextCall(kSend), 0);
        }
        const int menusBefore = delegate.menuUpdates.load();
        auto code = std::make_shared<std::atomic<int64_t>>(-2);
        commands->submitPreviewJob(
            [this, hdr, code] { code->store(commands->doPreviewImage(hdr, 0, 0, 1, {})); });
        if (!row.fails) {
            ASSERT_EQ(camera->WaitUntilHeld(kSend, 10000), 0);
            // What the send posted before it reached the camera has run once this marker has.
            auto marker = std::make_shared<std::atomic<bool>>(false);
            dispatcher.PostToMain([marker] { marker->store(true); });
            ASSERT_TRUE(WaitUntil([&] { return marker->load(); }));
            EXPECT_EQ(Owner().isProgressIndicatorViewHidden(), row.jobRuns && !row.shownBefore)
                << "while sending";
            EXPECT_EQ(delegate.menuUpdates.load() > menusBefore, !row.jobRuns) << "while sending";
            ASSERT_EQ(camera->ReleaseCall(kSend), 0);
        }
        ASSERT_TRUE(WaitUntil([&] { return code->load() != -2; }));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(code->load() != 0, row.fails);
        EXPECT_EQ(Owner().isProgressIndicatorViewHidden(), row.hiddenAfter);
        EXPECT_EQ(ButtonHidden(0), row.fails) << "the update-preview button follows a sent file";
        EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);

        if (row.jobRuns) {
            release->store(true);
            ASSERT_TRUE(WaitUntil([&] { return !jobs.isJobRunning(); }));
            ASSERT_TRUE(Settled());
        }
    }
    ASSERT_EQ(camera->SetFailure(kSend, 0), 0);
}

// The custom-profile update waits on the preview executor for the development that runs, and then
// loads the profile of the panel's file as it is when the update runs.
TEST_F(PreviewSequenceTest, TheProfileUpdateRunsAfterTheRunningDevelopment) {
    Connect();
    const std::string edited = AddRaw("P1000140.ORW");
    const std::string next = AddRaw("P1000141.ORW");
    HoldNextDevelopment(edited, next);
    UpdateCustomProfile(edited);
    ASSERT_EQ(camera->ReleaseCall(kDevelop), 0);
    // The development's display would make the next file the panel's: the main thread waits aside.
    ASSERT_TRUE(WaitForLibraryLine(kProfileLoad, "P1000140.ORW"));
    const std::vector<std::string> log = LibraryLog();
    const size_t load = IndexOf(log, kProfileLoad, "P1000140.ORW");
    const size_t send = IndexOf(log, "--> SendImage()", "P1000141.ORW", true);
    ASSERT_LT(send, log.size());
    // The held development ends with the first preview given back after its send; later
    // developments may follow the update.
    size_t developed = send;
    while (developed < log.size() && log[developed].find("<-- DeletePreviewImage()") == std::string::npos)
        ++developed;
    ASSERT_LT(developed, log.size());
    EXPECT_LT(developed, load) << "the whole development ran before the update";
    ASSERT_TRUE(WaitUntil([&] { return Shows(next); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
}

// A profile job that ends on its own thread while the camera develops the preview leaves the
// preview's status, so a conversion waits until the development has ended. Once the window has gone
// the end of a job leaves the application idle.
TEST_F(PreviewSequenceTest, AProfileJobEndingWhileAPreviewDevelopsKeepsConvertWaiting) {
    Connect();
    const std::string edited = AddRaw("P1000160.ORW");
    const std::string next = AddRaw("P1000161.ORW");
    HoldNextDevelopment(edited, next);
    ASSERT_FALSE(Owner().isProgressIndicatorViewHidden());
    const auto endProfileJob = [this] {
        std::thread job([this] {
            delegate.status.setProcessingStatus(ProcessingStatusProfileJob);
            delegate.status.setProcessingStatus(ProcessingStatusProfileJobDone);
        });
        job.join();
    };
    endProfileJob();
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusUpdatingPreview);
    Owner().thumbnailPainView().setSelectedFileIDList({next});
    Owner().batches().startConvertImage();
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusUpdatingPreview) << "convert refused";

    ASSERT_EQ(camera->ReleaseCall(kDevelop), 0);
    ASSERT_TRUE(WaitUntil([&] { return Shows(next); }));
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Owner().isProgressIndicatorViewHidden());
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);

    window.reset();
    delegate.status.setProcessingStatus(ProcessingStatusUpdatingPreview);
    endProfileJob();
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
}

// An update queued while the window closes still runs, while the panel exists; what it leaves for
// the main thread finds the panel gone.
TEST_F(PreviewSequenceTest, AProfileUpdateQueuedAtCloseRunsBeforeThePanelGoes) {
    Connect();
    const std::string edited = AddRaw("P1000150.ORW");
    const std::string next = AddRaw("P1000151.ORW");
    Open();
    Select(next);
    ASSERT_TRUE(WaitUntil([&] { return Shows(next); }));
    ASSERT_TRUE(Settled());
    // The executor is busy when the update of the edited file, not the one in the camera, is
    // queued. No development is pending: one shown meanwhile would make its file the current one,
    // and the update is for the file current when it runs.
    CloseWithTheExecutorHeld([&] { UpdateCustomProfile(edited); });
    EXPECT_TRUE(WaitForLibraryLine(kProfileLoad, "P1000150.ORW", 5000)) << "the queued write was not dropped";
    dispatcher.WaitForBackground(5000);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A camera slot applied while the executor is busy, then the window closes: the apply runs during
// the close, but starts no batch over the selection on the window that goes.
TEST_F(PreviewSequenceTest, AProfileApplyQueuedAtCloseRunsWithoutABatch) {
    Connect();
    const std::string edited = AddRaw("P1000160.ORW");
    Open();
    Select(edited);
    ASSERT_TRUE(WaitUntil([&] { return Shows(edited); }));
    ASSERT_TRUE(Settled());
    CloseWithTheExecutorHeld([&] { window->rawSettingPainView()->profileView().didSelectCameraProfile(0); });
    const std::vector<std::string> log = LibraryLog();
    EXPECT_LT(IndexOf(log, "--> LoadCustomSettings()", ""), log.size()) << "the queued apply ran";
    dispatcher.WaitForBackground(5000);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A preview job that asks the strip for a pass while the window closes, after the strip's last
// passes were served: no pass starts then, since it would reach the window once it has gone.
TEST_F(PreviewSequenceTest, AStripRequestWhileTheWindowClosesStartsNoPass) {
    Connect();
    const std::string shown = AddRaw("P1000170.ORW");
    Open();
    Select(shown);
    ASSERT_TRUE(WaitUntil([&] { return Shows(shown); }));
    ASSERT_TRUE(Settled());
    IThumbnailPainView* strip = &Owner().thumbnailPainView();
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    auto started = std::make_shared<std::atomic<bool>>(false);
    commands->submitPreviewJob([this, strip, opened, started] {
        started->store(true);
        opened.wait();
        dispatcher.SyncOnMain([strip] { strip->reloadData(); });
    });
    ASSERT_TRUE(WaitUntil([&] { return started->load(); }));
    std::thread release([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        gate.set_value();
    });
    window.reset();
    release.join();
    EXPECT_TRUE(dispatcher.WaitForBackground(5000));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The jobs reach the real window's panes: the work after a camera connects empties the preview and
// develops the shown file again, and a rating written from the preview, which gives the file a new
// ID, leaves the pane on that ID.
TEST_F(PreviewSequenceTest, TheWindowsPanesFollowTheConnectionWorkAndARating) {
    Connect();
    const std::string name = "P1000160.ORW";
    const std::string file = AddRaw(name);
    Open();
    Select(file);
    ASSERT_TRUE(WaitUntil([&] { return Shows(file); }));
    ASSERT_TRUE(Settled());

    const long developments = camera->CallCount(kDevelop);
    std::atomic<bool> connected{false};
    std::thread connection([&] {
        window->jobs().doCameraConnectedProcess(true);
        connected = true;
    });
    const bool developedAgain = WaitUntil(
        [&] { return connected.load() && camera->CallCount(kDevelop) > developments && Shows(file); });
    connection.join();
    ASSERT_TRUE(developedAgain) << "developments since: " << camera->CallCount(kDevelop) - developments;
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kDevelop), developments + 1);

    window->jobs().delegatePreviewPainSetRating(file, 3);
    std::string renamed;
    ASSERT_TRUE(WaitUntil([&] {
        renamed = MakeFileID(images.path.string(), name);
        return renamed != file && pane->currentfileID() == renamed &&
               delegate.status.getProcessingStatus() == ProcessingStatusIdle;
    })) << "the pane shows "
        << pane->currentfileID() << ", the file is " << renamed;
    EXPECT_EQ(window->rawSettingPainView()->currentFileID(), renamed);
}

// Undo, redo and a profile or camera slot shown on the active image develop the shown file again
// with the settings now in the camera, although the selection has not changed.
TEST_F(PreviewSequenceTest, SettingsChangedOutsideThePanelDevelopTheShownFileAgain) {
    Connect();
    const std::string file = AddRaw("P1000165.ORW");
    Open();
    Select(file);
    ASSERT_TRUE(WaitUntil([&] { return Shows(file); }));
    ASSERT_TRUE(Settled());
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"camera slot", [&] { window->jobs().delegateRawSettingPainPushCameraProfile(2); }},
        {"user profile", [&] { window->jobs().delegateRawSettingPainPushUserProfile(); }},
        {"undo", [&] { window->jobs().doUnDoSetting(); }},
        {"redo", [&] { window->jobs().doReDoSetting(); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const long developments = camera->CallCount(kDevelop);
        change();
        EXPECT_TRUE(WaitUntil([&] { return camera->CallCount(kDevelop) > developments && Shows(file); }));
        ASSERT_TRUE(Settled());
    }
}

// The connection work empties the preview while a sequence started before the camera was usable
// still runs: what that sequence loaded is not shown, and the file starts again and is developed.
TEST_F(PreviewSequenceTest, APreviewEmptiedDuringASequenceStartsTheFileAgain) {
    Connect();
    const std::string file = AddRaw("P1000170.ORW");
    Open();
    const long developments = camera->CallCount(kDevelop);
    const auto setSupport = [&](int64_t code) {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(file));
        ASSERT_TRUE(info);
        info->m_supportCode = code;
    };
    // The sequence runs while the file is not yet known to suit the camera.
    setSupport(0);
    auto release = std::make_shared<std::atomic<bool>>(false);
    commands->submitPreviewJob([release] {
        while (!release->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    Select(file);
    // The connection work's main-thread step, while the sequence waits.
    commands->clearPreviewImageAndRAWSettings();
    commands->updatePreviewImage();
    EXPECT_EQ(Owner().reservedFileID(), file);
    release->store(true);
    // The sequence's executor part ends (its display steps wait for the main thread); then the
    // re-inspection finds the file suits the camera.
    auto drained = std::make_shared<std::atomic<bool>>(false);
    commands->submitPreviewJob([drained] { drained->store(true); });
    for (int i = 0; i < 5000 && !drained->load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(drained->load());
    setSupport(1);
    ASSERT_TRUE(WaitUntil([&] { return camera->CallCount(kDevelop) > developments && Shows(file); }))
        << "developments: " << camera->CallCount(kDevelop) - developments;
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Shows(file));
}

// A list shown while nothing was selected (files being opened empty the selection first) asks to
// restore no file, which empties the preview. Run once the opened file is selected and shown, it
// emptied the preview and left the file selected without a picture.
TEST_F(PreviewSequenceTest, ARestoreOfNoFileLeavesAFileSelectedSinceShown) {
    Connect();
    const std::string file = AddRaw("P1000180.ORW");
    Open();
    Select(file);
    ASSERT_TRUE(WaitUntil([&] { return Shows(file); }));
    ASSERT_TRUE(Settled());

    Owner().thumbnailListCommands().restoreActiveThumbnail("");
    ASSERT_TRUE(WaitUntil([&] { return dispatcher.WaitForBackground(0); }));
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Shows(file));
    EXPECT_EQ(Owner().thumbnailPainView().getSelectedFileIDList(), std::vector<std::string>{file});
}

// A display step that ran while the registry held no record of its file (another folder's files
// were let go meanwhile) leaves the pane on that file with the error shown. Opened again, the file
// is registered and selected anew, and its picture is loaded instead of counting as shown.
TEST_F(PreviewSequenceTest, AFileShownWithoutItsRecordIsLoadedWhenOpenedAgain) {
    Connect();
    const std::string file = AddRaw("P1000190.ORW");
    Open();
    Select(file);
    ASSERT_TRUE(WaitUntil([&] { return Shows(file); }));
    ASSERT_TRUE(Settled());
    const size_t loads = SelectLogLines(file);

    controller.GetFileController()->RemoveFileInfo(file);
    {
        HeldRef<PLRImageInfo> slot(controller.GetImageController()->GetSlotImage(0));
        ASSERT_TRUE(slot);
        pane->setImageData(
            slot.get(), file,
            DecodePreviewPicture(window->previewPainWidget()->container().services(), slot.get(), file, 0));
    }
    ASSERT_EQ(pane->currentfileID(), file);
    ASSERT_FALSE(pane->isShowEnableImage());

    Owner().openFiles({(images.path / "P1000190.ORW").string()});
    ASSERT_TRUE(WaitUntil([&] { return Shows(file); }))
        << "selected: " << testing::PrintToString(Owner().thumbnailPainView().getSelectedFileIDList());
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Shows(file));
    EXPECT_GT(SelectLogLines(file), loads);
}

// A file whose pane a list empties while its own sequence waits for the camera (the registry let
// go of its record meanwhile), selected again before that sequence ends, as opened files are: the
// file asked for is the very file the sequence is for. The sequence showed its picture before the
// emptying and shows nothing after it, so it must take the file again when it ends; it ended as if
// the pane still showed it, and left the file selected without a picture.
TEST_F(PreviewSequenceTest, APaneEmptiedDuringItsFilesSequenceShowsTheFileAskedForAgain) {
    Connect();
    // Registered once the window has settled on its folder.
    Open();
    ASSERT_TRUE(Settled());
    const std::string shown = AddHdrRaw("P1000200.ORW");
    const std::string hdr = AddHdrRaw("P1000201.ORW");
    Select(shown);
    ASSERT_TRUE(WaitUntil([&] { return Shows(shown); }));
    ASSERT_TRUE(Settled());
    // The HDR shot's sequence shows its own image, then only sends the file: held there.
    ASSERT_EQ(camera->HoldNextCall(kSend), 0);
    using Controls = std::remove_reference_t<decltype(*camera)>;
    struct Release {
        Controls* controls;
        ~Release() { controls->ReleaseHolds(); }
    } release{camera.get()};
    Select(hdr);
    ASSERT_EQ(camera->WaitUntilHeld(kSend, 10000), 0);
    ASSERT_TRUE(WaitUntil([&] { return Shows(hdr); }));

    // The record let go, a list shown meanwhile, the record registered again (as the kept records
    // of opened files come back) and the file selected again: the held send is still its sequence.
    FileController& registry = *controller.GetFileController();
    HeldRef<PLRFileInfo> record(registry.GetFileInfo(hdr));
    ASSERT_TRUE(record);
    registry.RemoveFileInfo(hdr);
    std::thread([this] { Owner().thumbnailListCommands().updateThumbnailPain(false); }).join();
    ASSERT_TRUE(WaitUntil([&] { return pane->currentfileID().empty(); })) << "the list kept the pane";
    registry.AddFileInfo(record.get());
    Select(hdr);
    ASSERT_EQ(Owner().currentProcessingFileID, hdr);
    ASSERT_EQ(Owner().reservedFileID(), hdr);
    camera->ReleaseCall(kSend);

    ASSERT_TRUE(WaitUntil([&] {
        return Shows(hdr) && Owner().currentProcessingFileID.empty() &&
               delegate.status.getProcessingStatus() == ProcessingStatusIdle;
    })) << "shown '" << pane->currentfileID() << "'";
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Shows(hdr));
    EXPECT_EQ(Owner().thumbnailPainView().getSelectedFileIDList(), std::vector<std::string>{hdr});
}

// A list shown just before files are opened asks to restore its first file, of the folder being
// left. Run after the opening, that restore took the selection over: it selected the left folder's
// file and examined it into the new folder's registry, and the opening's own restore then narrowed
// the selection to the first opened file. Whichever job takes the window's lock first, the opened
// files stay selected and the left folder's file stays out of the registry.
TEST_F(PreviewSequenceTest, ARestoreAskedBeforeFilesAreOpenedLeavesTheirSelection) {
    Connect();
    const std::string folders[] = {(images.path / "left").string(), (images.path / "opened").string()};
    const auto name = [](int folder, int index) {
        return std::string(folder == 0 ? "PL" : "PO") + "00000" + std::to_string(index) + ".ORW";
    };
    for (int f = 0; f < 2; ++f) {
        std::filesystem::create_directories(folders[f]);
        for (int i = 1; i < 3; ++i)
            rcnvtest::WriteRaw(std::filesystem::path(folders[f]) / name(f, i), Convertible());
    }
    Open();
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int left = round % 2;
        const int opened = 1 - left;
        const std::string first = MakeFileID(folders[opened], name(opened, 1));
        const std::string second = MakeFileID(folders[opened], name(opened, 2));
        // Both jobs queue behind the window's lock, held by another thread, and then race for it.
        std::mutex gate;
        std::unique_lock<std::mutex> closed(gate);
        std::atomic<bool> holding{false};
        std::thread holder([&] {
            std::lock_guard lock(Owner().objectLock());
            holding = true;
            std::lock_guard wait(gate);
        });
        ASSERT_TRUE(WaitUntil([&] { return holding.load(); }));
        Owner().thumbnailListCommands().restoreActiveThumbnail(folders[left] + "/" + name(left, 1));
        Owner().openFiles({folders[opened] + "/" + name(opened, 2), folders[opened] + "/" + name(opened, 1)});
        closed.unlock();
        holder.join();

        ASSERT_TRUE(WaitUntil([&] {
            return Shows(first) && Owner().currentProcessingFileID.empty() &&
                   delegate.status.getProcessingStatus() == ProcessingStatusIdle;
        }));
        ASSERT_TRUE(Settled());
        EXPECT_TRUE(Shows(first));
        EXPECT_EQ(Owner().thumbnailPainView().getSelectedFileIDList(),
                  (std::vector<std::string>{first, second}));
        HeldRef<PLRFileInfo> gone(
            controller.GetFileController()->GetFileInfo(MakeFileID(folders[left], name(left, 1))));
        EXPECT_FALSE(gone) << "the left folder's file was examined into the opened folder's registry";
    }
}

// Files opened again while the window still searches their folder: the registry is emptied and the
// opened files examined into it anew, the first one waiting for the library while the camera
// develops the very file the pane shows. A list built just before, shown meanwhile, found no record
// of that file and emptied the pane; the development then had no pane to show in, and nothing asked
// for the file again. The pane keeps its file throughout, and ends showing it.
TEST_F(PreviewSequenceTest, AListShownWhileOpenedFilesAreExaminedAgainKeepsTheirPane) {
    Connect();
    const std::filesystem::path folder = images.path / "opened";
    std::filesystem::create_directories(folder);
    for (const char* name : {"PO000001.ORW", "PO000002.ORW"})
        rcnvtest::WriteRaw(folder / name, Convertible());
    const std::string first = MakeFileID(folder.string(), "PO000001.ORW");
    const std::string second = MakeFileID(folder.string(), "PO000002.ORW");
    const std::vector<std::string> paths{(folder / "PO000002.ORW").string(), (folder / "PO000001.ORW").string()};
    Open();
    Owner().openFiles(paths);
    ASSERT_TRUE(WaitUntil([&] { return Shows(first); }));
    ASSERT_TRUE(Settled());

    // A hover preview of the shown file held in the camera, which holds the library; a failure below
    // lets it go, since the window's close waits for it.
    ASSERT_EQ(camera->HoldNextCall(kDevelop), 0);
    using Controls = std::remove_reference_t<decltype(*camera)>;
    struct Release {
        Controls* controls;
        ~Release() { controls->ReleaseHolds(); }
    } release{camera.get()};
    window->delegateRawSettingPainHoverChangeRawSetting(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld(kDevelop, 0) == 0 && dispatcher.WaitForBackground(0); }));

    // As while the folder observer searches the folder.
    Owner().setIsFolderSearching(true);
    std::thread([this] { Owner().thumbnailListCommands().updateThumbnailPain(false); }).join();
    Owner().openFiles(paths);
    // The opening has emptied the strip's list and waits for the library; watched from another
    // thread, so that nothing posted to the main thread runs before.
    std::future<bool> emptied = std::async(std::launch::async, [this] {
        FileController& registry = *controller.GetFileController();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            size_t listed = 0;
            registry.SearchFileInfo(Owner().sortOrder.load(), Owner().filterCondition.load(),
                                    [&listed](PLRFileInfo&) { ++listed; });
            if (listed == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    });
    ASSERT_TRUE(emptied.get());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(pane->currentfileID(), first) << "the pane let its file go while it was examined again";
    camera->ReleaseCall(kDevelop);

    ASSERT_TRUE(WaitUntil([&] {
        return Shows(first) && Owner().currentProcessingFileID.empty() &&
               delegate.status.getProcessingStatus() == ProcessingStatusIdle;
    })) << "shown " << pane->currentfileID();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Shows(first));
    EXPECT_EQ(Owner().thumbnailPainView().getSelectedFileIDList(), (std::vector<std::string>{first, second}));
}

// Last in this file: the process-wide core it leaves behind (other folders opened, the observer run)
// is not what the other tests of this process start from.
// Files handed over by the desktop while the folder observer and the thumbnail pane build lists and
// preview sequences show their images under the window's lock, in many interleavings: each round
// ends idle with the first opened file selected and shown. A deadlock stops the process through the
// watchdog with every thread's stack.
TEST_F(PreviewSequenceTest, OpeningFilesWhileListsBuildAndPreviewsShowAlwaysFinishes) {
    Connect();
    const std::string folders[] = {(images.path / "A").string(), (images.path / "B").string()};
    // The file ID leaves the folder out: each folder has names of its own. The JPEG sorts first, so
    // some rounds show an own image only, others a development.
    const auto name = [](int folder, int index) {
        return std::string(folder == 0 ? "PA" : "PB") + "00000" + std::to_string(index) +
               (index == 0 ? ".JPG" : ".ORW");
    };
    const testsupport::Bytes jpeg = testsupport::EncodeJpeg({.width = 64, .height = 48});
    for (int f = 0; f < 2; ++f) {
        std::filesystem::create_directories(folders[f]);
        rcnvtest::WriteText(std::filesystem::path(folders[f]) / name(f, 0),
                            std::string(jpeg.begin(), jpeg.end()));
        for (int i = 1; i < 4; ++i)
            rcnvtest::WriteRaw(std::filesystem::path(folders[f]) / name(f, i), Convertible());
    }
    Open();
    ThreadObserveFile& observer = *controller.GetThreadObserveFile();
    observer.SetObserveInterval(20);
    ASSERT_TRUE(observer.StartObserveThread(controller.GetFileController()));

    const auto pump = [](int msecs) {
        QElapsedTimer timer;
        timer.start();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        while (timer.elapsed() < msecs);
    };
    // Everything the round started has ended: executor, background pool and posted steps.
    const auto quiet = [&] {
        auto drained = std::make_shared<std::atomic<bool>>(false);
        commands->submitPreviewJob([drained] { drained->store(true); });
        return WaitUntil([&] { return drained->load() && dispatcher.WaitForBackground(0); }, 90000);
    };
    std::mt19937 random(20261214);
    const auto below = [&random](int bound) {
        return static_cast<int>(random() % static_cast<unsigned>(bound));
    };
    std::string previousOther;
    constexpr int kRounds = 24;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        testsupport::Watchdog watchdog(std::chrono::seconds(60),
                                       "round " + std::to_string(round) +
                                           " of opening files while lists build and previews show");
        // Every round switches folders, so the files of the last one leave the registry meanwhile.
        const int f = round % 2;
        const std::string& folder = folders[f];
        const int first = below(4);
        const int second = (first + 1 + below(3)) % 4;
        const std::string expected = MakeFileID(folder, name(f, std::min(first, second)));
        const std::string other = MakeFileID(folder, name(f, std::max(first, second)));
        const std::vector<std::string> paths{folder + "/" + name(f, second), folder + "/" + name(f, first)};

        // A sequence for a file of the last folder, caught at a chosen stage: just asked for, with
        // the camera developing slowly, or with its display steps posted.
        const int stage = below(4);
        std::thread cameraDelay;
        auto delayDone = std::make_shared<std::atomic<bool>>(true);
        if (stage == 2) {
            ASSERT_EQ(camera->HoldNextCall(kDevelop), 0);
            delayDone->store(false);
            const int delay = below(25);
            cameraDelay = std::thread([this, delay, delayDone] {
                camera->WaitUntilHeld(kDevelop, 1500);
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                // Also disarms a hold that no development has met.
                camera->ReleaseCall(kDevelop);
                delayDone->store(true);
            });
        }
        if (stage != 0 && !previousOther.empty())
            Select(previousOther);
        pump(stage == 3 ? below(40) : below(5));

        // The thumbnail list built again from a worker, a few times while the files are opened.
        auto builderDone = std::make_shared<std::atomic<bool>>(false);
        const int builds = 1 + below(4);
        const int spacing = below(5);
        std::thread builder([this, builds, spacing, builderDone] {
            for (int i = 0; i < builds; ++i) {
                Owner().thumbnailListCommands().updateThumbnailPain(false);
                std::this_thread::sleep_for(std::chrono::milliseconds(spacing));
            }
            builderDone->store(true);
        });
        // The remembered image of the folder restored, which builds the list under the lock too.
        if (below(3) == 0)
            Owner().thumbnailListCommands().restoreActiveThumbnail(folder + "/" +
                                                                   name(f, std::min(first, second)));
        // A hover preview of what the active pane shows: another display step under the lock.
        if (below(3) == 0)
            window->delegateRawSettingPainHoverChangeRawSetting(nullptr);
        pump(below(3));
        Owner().openFiles(paths);

        // Within the watchdog's time: a round that stays unfinished while nothing is blocked says
        // what it is left with.
        const bool finished = WaitUntil(
            [&] {
                return builderDone->load() && delayDone->load() && Shows(expected) &&
                       Owner().currentProcessingFileID.empty() &&
                       delegate.status.getProcessingStatus() == ProcessingStatusIdle;
            },
            45000);
        builder.join();
        if (cameraDelay.joinable())
            cameraDelay.join();
        ASSERT_TRUE(finished) << "stage " << stage << ", expected " << expected << ", shown "
                              << pane->currentfileID() << (pane->isShowEnableImage() ? "" : " (no image)")
                              << ", selected "
                              << testing::PrintToString(Owner().thumbnailPainView().getSelectedFileIDList())
                              << ", processing '" << Owner().currentProcessingFileID << "', status "
                              << delegate.status.getProcessingStatus();
        ASSERT_TRUE(quiet());
        pump(10);
        // A list rebuild posted late may show the file once more; the round ends once that is done.
        EXPECT_TRUE(WaitUntil([&] {
            return Owner().currentProcessingFileID.empty() &&
                   delegate.status.getProcessingStatus() == ProcessingStatusIdle;
        }));
        EXPECT_TRUE(Shows(expected)) << "stage " << stage;
        const std::vector<std::string> selected = Owner().thumbnailPainView().getSelectedFileIDList();
        // A file missing from the selection says how the registry holds it.
        const auto registered = [&](const std::string& fileID) {
            HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
            if (!info)
                return fileID + " not registered";
            return fileID + " support " + std::to_string(info->m_supportCode) + ", rating " +
                   std::to_string(info->m_objectInfo.Rating) + "/" + std::to_string(info->m_objectInfo.OVRating);
        };
        EXPECT_EQ(selected, (std::vector<std::string>{expected, other}))
            << "stage " << stage << "; " << registered(expected) << "; " << registered(other);
        EXPECT_TRUE(Owner().currentProcessingFileID.empty());
        EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
        previousOther = other;
    }
    observer.StopObserve();
}

} // namespace

} // namespace mainwindowpreviewsequence_test
