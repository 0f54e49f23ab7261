// What the benchmarks over the main window and the real library share: a main-window delegate that
// does nothing, and the library with the simulated camera connected and registered RAW files it
// develops.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CameraLibrarySession.h"
#include "Controller/MainWindowController.h"
#include "Controller/ProcessingStatus.h"
#include "FileController.h"
#include "MainController.h"
#include "Platform/Platform.h"
#include "PreferenceController.h"
#include "ThreadObserveCamera.h"

namespace benchsupport {

class BenchDelegate : public mainWindowDelegate {
public:
    ProcessingStatus status;
    void closeMainWindow() override {}
    ProcessingStatus& processingStatus() override { return status; }
    void updateMenuState() override {}
    void setMenuRecentFolderHistory() override {}
};

struct CameraBenchSession {
    rcnvtest::LibraryFolder library;
    rcnvtest::TempDir home;
    rcnvtest::TempDir images;
    std::unique_ptr<rcnvtest::CameraControls> camera;
    std::vector<std::string> ids;
    MainController& core = MainController::GetInstance();

    // `files` RAW files named <prefix><n>.ORW.
    CameraBenchSession(int files, const std::string& prefix) {
        namespace fs = std::filesystem;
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
        // The monitor connects only while someone listens.
        monitor.setCallback([](NotifyCode, void*, intptr_t, intptr_t, intptr_t) {}, nullptr);
        monitor.start();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!monitor.isConnected() && std::chrono::steady_clock::now() < end)
            Platform::RunFor(0.01);
        // A shot with a sequence number, which the connected camera develops.
        rawgen::OrwRecipe recipe = rcnvtest::Px10File();
        recipe.shooting.makerShorts[0x1438] = 17;
        for (int i = 0; i < files; ++i) {
            const std::string name = prefix + std::to_string(i) + ".ORW";
            rcnvtest::WriteRaw(images.path / name, recipe);
            core.Inspect(images.path.string(), name, 0);
            ids.push_back(MakeFileID(images.path.string(), name));
        }
    }
    ~CameraBenchSession() { core.End(); }
};

} // namespace benchsupport
