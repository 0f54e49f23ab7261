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

#include "CameraLibrarySession.h"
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

class BenchDelegate : public mainWindowDelegate {
public:
    ProcessingStatus status;
    void closeMainWindow() override {}
    ProcessingStatus& processingStatus() override { return status; }
    void updateMenuState() override {}
    void setMenuRecentFolderHistory() override {}
};

// The library with the camera connected, and two registered RAW files the camera develops.
struct Session {
    rcnvtest::LibraryFolder library;
    rcnvtest::TempDir home;
    rcnvtest::TempDir images;
    std::unique_ptr<rcnvtest::CameraControls> camera;
    std::vector<std::string> ids;
    MainController& core = MainController::GetInstance();

    Session() {
        setenv("HOME", home.path.c_str(), 1);
        setenv("XDG_DATA_HOME", (home.path / "data").c_str(), 1);
        fs::create_directories(home.path / "Desktop" / "ovdbg");
        library.WriteSettings("");
        library.AddCamera();
        library.AddCapabilities();
        core.Init();
        camera = std::make_unique<rcnvtest::CameraControls>(library.resources.path);
        rcnvtest::WriteText(images.path / "camera.ini", rcnvtest::Px10Camera());
        camera->Reset(images.path / "camera.ini");
        PreferenceConfig* config = core.GetPreferenceController()->m_preferenceConfig;
        config->CameraConnectionMonitoringInterval = 20;
        config->CameraConnectedMonitoringInterval = 20;
        ThreadObserveCamera& monitor = *core.GetThreadObserveCamera();
        monitor.setPreferenceConfig(config);
        monitor.setCallback([](NotifyCode, void*, intptr_t, intptr_t, intptr_t) {}, nullptr);
        monitor.start();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!monitor.isConnected() && std::chrono::steady_clock::now() < end)
            Platform::RunFor(0.01);
        rawgen::OrwRecipe recipe = rcnvtest::Px10File();
        recipe.shooting.makerShorts[0x1438] = 17;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "S" + std::to_string(i) + ".ORW";
            rcnvtest::WriteRaw(images.path / name, recipe);
            core.Inspect(images.path.string(), name, 0);
            ids.push_back(MakeFileID(images.path.string(), name));
        }
    }
    ~Session() { core.End(); }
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
