// The conversion batch against the same work done directly: per file, SendImagePreConv followed by
// ConvertImage on the main controller, and the same files through the main window's batch (worker,
// gate, progress updates, thumbnail reload), over the real library and the simulated camera with no
// development delay. Compare the per-file times of the two cases.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CameraBenchSession.h"
#include "Controller/MainWindowBatches.h"
#include "Controller/MainWindowController.h"
#include "Controller/PlaceholderPanes.h"
#include "Controller/ProcessingStatus.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "FileController.h"
#include "MainController.h"
#include "Platform/Platform.h"
#include "PreferenceController.h"
#include "ThreadObserveCamera.h"

namespace {

namespace fs = std::filesystem;
// Both cases share one session, built on first use, and write their JPEGs into its folder, so each
// round clears them before the next. The direct case calls the core in a plain loop. The batch
// case drives a window controller over placeholder panes and waits until the worker has stopped
// and the status is idle. Clean-up runs with the timer paused. The application and the run loop
// pump are set up in main before the first case and outlast the last one.
constexpr int kFiles = 8;

// It keeps no state and ignores every command, so no real window work enters the batch's time. The
// progress indicator, for one, reads as hidden even after it was told to show.
class BenchWindow : public IMainWindowView {
public:
    void setWindowTitle(const std::string&) override {}
    double minimumWidth() const override { return 900; }
    std::vector<ScreenFrames> screens() const override { return {{{0, 0, 1920, 1080}, {0, 0, 1920, 1055}}}; }
    size_t mainScreenIndex() const override { return 0; }
    ScreenRect frame() const override { return {0, 0, 1200, 800}; }
    void setFrame(const ScreenRect&) override {}
    bool isZoomed() const override { return false; }
    bool isFullScreen() const override { return false; }
    void performZoom() override {}
    void enterFullScreen(const ScreenRect&) override {}
    bool isProgressIndicatorViewHidden() const override { return true; }
    void setProgressIndicatorViewHidden(bool) override {}
    void createTooltipWindows() override {}
    void setTitlePainLayout() override {}
    void setViewColor() override {}
    void setCameraName(const std::string&) override {}
    void setBatteryRemain(int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t) override {}
    void resetTitlePainView() override {}
};

using benchsupport::BenchDelegate;

// The library with the camera connected, and a folder of registered RAW files.
struct Session : benchsupport::CameraBenchSession {
    Session() : CameraBenchSession(kFiles, "B") {}
    // Outputs of an earlier round go, so that every round writes the same names.
    void RemoveOutputs() {
        // The match is on the exact lower-case extension, so anything else in the folder stays for
        // the next round.
        for (const auto& entry : fs::directory_iterator(images.path))
            if (entry.path().extension() == ".jpg") {
                if (PLRFileInfo* info = core.GetFileController()->GetFileInfoByPath(entry.path().string())) {
                    // The ID is copied while the reference is still held, because info is not
                    // touched again after Release.
                    const std::string fileID = info->m_fileID;
                    info->Release();
                    core.GetFileController()->RemoveFileInfo(fileID);
                }
                // The file goes even when the core has no record of it.
                fs::remove(entry.path());
            }
    }
};

// Both cases call this before their timed loop, so building the session is not measured.
Session& TheSession() {
    static Session session;
    return session;
}

void BM_DirectSendAndConvert(benchmark::State& state) {
    Session& session = TheSession();
    {
        // One untimed trial: the loop below ignores the results, so a camera that cannot develop
        // has to be caught here. Zero means success for both calls.
        const int64_t sent = session.core.SendImagePreConv(session.ids[0]);
        std::string newFileID;
        const int64_t converted =
            session.core.ConvertImage(session.ids[0], session.images.path.string(), &newFileID);
        // This comes before the check, so the trial's output is gone whether or not the case goes
        // on.
        session.RemoveOutputs();
        if (sent != 0 || converted != 0) {
            state.SkipWithError(("the camera does not develop: send " + std::to_string(sent) + ", convert " +
                                 std::to_string(converted))
                                    .c_str());
            return;
        }
    }
    for (auto _ : state) {
        for (const std::string& fileID : session.ids) {
            session.core.SendImagePreConv(fileID);
            std::string newFileID;
            session.core.ConvertImage(fileID, session.images.path.string(), &newFileID);
        }
        state.PauseTiming();
        session.RemoveOutputs();
        state.ResumeTiming();
    }
    // Items are files: 10 rounds of 8 count as 80, which gives a rate per file rather than per
    // round.
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_ConversionBatch(benchmark::State& state) {
    Session& session = TheSession();
    QtDispatcher dispatcher(2);
    uitest::FakeDialogService dialogs;
    BenchDelegate delegate;
    BenchWindow window;
    PlaceholderThumbnailPain thumbnails;
    PlaceholderPreviewPain preview;
    PlaceholderRawSettingPain settings;
    PlaceholderLeftPain left;
    // Declared last, the controller is destroyed first, while the dispatcher, dialogs and panes it
    // was given still exist. The preview and left objects fill two places each.
    MainWindowController controller(delegate, window, {thumbnails, preview, preview, settings, left, left},
                                    dispatcher, dialogs);
    // The wait below ends only on this status, so the first round has to start from it.
    delegate.status.storeProcessingStatus(ProcessingStatusIdle);
    thumbnails.setSelectedFileIDList(session.ids);
    for (auto _ : state) {
        controller.batches().startConvertImage();
        // The fake window does not start the batch: it starts here, as the window's set-up would.
        controller.batches().delegateProgressStatusStart(ProgressBatch::Convert);
        // Either condition alone could end the round early, with the worker still running or the
        // status not yet back to idle. The short RunFor between checks lets the run loop turn
        // while this thread waits.
        while (controller.batches().isWorkerRunning() ||
               delegate.status.getProcessingStatus() != ProcessingStatusIdle)
            Platform::RunFor(0.001);
        state.PauseTiming();
        session.RemoveOutputs();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

// Wall time is the measure because the batch works on other threads, whose work the main thread's
// CPU time would leave out.
BENCHMARK(BM_DirectSendAndConvert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConversionBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // This has to precede the QApplication, which picks its platform when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallQtRunLoopPump();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveQtRunLoopPump();
    return 0;
}
