// The preview's load-and-develop sequence against the same work done directly: per file,
// MainController::LoadImage then MainController::PreviewImage, and the same files selected in the
// main window (the coordinator, the preview executor, both display steps on the main thread) over the
// real library and the simulated camera with no development delay. Compare the per-file times.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CameraBenchSession.h"
#include "Controller/MainWindow.h"
#include "Controller/MainWindowController.h"
#include "Controller/MainWindowPreview.h"
#include "Controller/ProcessingStatus.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "FileController.h"
#include "MainController.h"
#include "Platform/Platform.h"
#include "PreferenceController.h"
#include "ThreadObserveCamera.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 2;

using benchsupport::BenchDelegate;

// The library with the camera connected, and two registered RAW files the camera develops.
struct Session : benchsupport::CameraBenchSession {
    Session() : CameraBenchSession(kFiles, "S") {}
};

Session& TheSession() {
    static Session session;
    return session;
}

// Each round takes the other file, so that every round loads, sends and develops.
void BM_DirectLoadAndPreview(benchmark::State& state) {
    Session& session = TheSession();
    size_t round = 0;
    for (auto _ : state) {
        const std::string& fileID = session.ids[round++ % session.ids.size()];
        bool sizeChanged = false;
        const int64_t loaded = session.core.LoadImage(fileID, 0, &sizeChanged, 1);
        const int64_t developed = session.core.PreviewImage(fileID, 0, 0, &sizeChanged, false);
        if (loaded != 0 || developed != 0) {
            state.SkipWithError(
                ("load " + std::to_string(loaded) + ", develop " + std::to_string(developed)).c_str());
            return;
        }
    }
    session.core.SetSentFileID(std::string());
    state.SetItemsProcessed(state.iterations());
}

void BM_PreviewSequence(benchmark::State& state) {
    Session& session = TheSession();
    QtDispatcher dispatcher(2);
    uitest::FakeDialogService dialogs;
    BenchDelegate delegate;
    delegate.status.storeProcessingStatus(ProcessingStatusIdle);
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
    PreviewView* pane = window.previewPainWidget()->container().getPreviewAtIndex(0);
    if (commands == nullptr || pane == nullptr) {
        state.SkipWithError("no preview pane");
        return;
    }
    const long developments = session.camera->CallCount("CAMKIT_ConvertRAWImage");
    size_t round = 0;
    for (auto _ : state) {
        const std::string& fileID = session.ids[round++ % session.ids.size()];
        window.controller().thumbnailPainView().setSelectedFileIDList({fileID});
        commands->delegateThumbnailPainActiveThumbnail(nullptr, fileID);
        // Done once the sequence has ended and its development is shown.
        while (!window.controller().currentProcessingFileID.empty() ||
               delegate.status.getProcessingStatus() != ProcessingStatusIdle ||
               pane->currentfileID() != fileID)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (session.camera->CallCount("CAMKIT_ConvertRAWImage") - developments < state.iterations())
        state.SkipWithError("not every selection was developed");
    commands->clearPreviewImageAndRAWSettings();
    dispatcher.WaitForBackground(5000);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_DirectLoadAndPreview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewSequence)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallQtRunLoopPump();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveQtRunLoopPump();
    return 0;
}
