// Helpers shared by the simulated camera's test files: the camera module opened by the test itself,
// and configurations written into temporary folders.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RCNVTestSupport.h"
#include "CameraSimConfig.h"
#include "CAMKITAPI.h"
#include "CDebugLogMac.h"
#include "CameraSim/CameraSimControl.h"
#include "RCNVSettingsClass.h"
#include "Platform/Platform.h"

namespace camsimtest {

namespace fs = std::filesystem;

inline fs::path CameraModulePath() {
    return fs::path(Platform::ResourcesFolder()) / "CAMLFAPI.bundle" / "libCAMLFAPI.so";
}

// The simulated camera as the test opens it: the same module RCNV loads, reached by name.
class SimModule {
    // First, so that it is opened before the controls below are resolved.
    void* m_handle = Open();

    static void* Open() {
        void* handle = dlopen(CameraModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            ADD_FAILURE() << "cannot open " << CameraModulePath() << ": " << dlerror();
        return handle;
    }

public:
    SimModule() = default;
    ~SimModule() {
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    SimModule(const SimModule&) = delete;
    SimModule& operator=(const SimModule&) = delete;

    template <typename Proc> Proc* Get(const char* name) const {
        void* symbol = m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
        if (symbol == nullptr)
            ADD_FAILURE() << "the simulated camera has no " << name;
        return reinterpret_cast<Proc*>(symbol);
    }

    CAMSIM_ResetProc* Reset = Get<CAMSIM_ResetProc>("CAMSIM_Reset");
    CAMSIM_PlugCameraProc* PlugCamera = Get<CAMSIM_PlugCameraProc>("CAMSIM_PlugCamera");
    CAMSIM_SetBusyProc* SetBusy = Get<CAMSIM_SetBusyProc>("CAMSIM_SetBusy");
    CAMSIM_SetFailureProc* SetFailure = Get<CAMSIM_SetFailureProc>("CAMSIM_SetFailure");
    CAMSIM_SetErrorQueryFailureProc* SetErrorQueryFailure =
        Get<CAMSIM_SetErrorQueryFailureProc>("CAMSIM_SetErrorQueryFailure");
    CAMSIM_HoldNextCallProc* HoldNextCall = Get<CAMSIM_HoldNextCallProc>("CAMSIM_HoldNextCall");
    CAMSIM_WaitUntilHeldProc* WaitUntilHeld = Get<CAMSIM_WaitUntilHeldProc>("CAMSIM_WaitUntilHeld");
    CAMSIM_ReleaseCallProc* ReleaseCall = Get<CAMSIM_ReleaseCallProc>("CAMSIM_ReleaseCall");
    CAMSIM_QueueImagesProc* QueueImages = Get<CAMSIM_QueueImagesProc>("CAMSIM_QueueImages");
    CAMSIM_GetCallCountProc* GetCallCount = Get<CAMSIM_GetCallCountProc>("CAMSIM_GetCallCount");
    CAMSIM_GetSentRAWProc* GetSentRAW = Get<CAMSIM_GetSentRAWProc>("CAMSIM_GetSentRAW");
};

// A configuration file in a temporary folder.
struct ConfigFile {
    rcnvtest::TempDir folder;
    fs::path path;
    explicit ConfigFile(const std::string& text) : path(folder.path / "camera.ini") {
        rcnvtest::WriteText(path, text);
    }
};

// The library debug log, switched on into a folder of its own for the life of the object.
class TraceLog {
public:
    TraceLog() {
        rcnvtest::ResourcesOverride settingsOnly(m_resources.path);
        rcnvtest::WriteText(m_resources.path / "rcnv_settings.ini", "[RCNV]\nRCNV_TRACE=1\n");
        RCNVSettingsClass::CreateInstance();
        EXPECT_EQ(RCNVSettingsClass::GetInstance()->ReadSettingsFile(), RCNV_OK);
        DEBUG_StartLog(nullptr, m_logs.path.c_str());
    }
    ~TraceLog() {
        DEBUG_EndLog();
        RCNVSettingsClass::DeleteInstance();
    }
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // The messages logged so far, without their time stamp and thread.
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (const std::string& line : rcnvtest::ReadLines(m_logs.path / "RCNVAPILog.txt")) {
            const auto thread = line.find("] [");
            const auto end = thread == std::string::npos ? thread : line.find("] ", thread + 3);
            if (line.starts_with("[") && end != std::string::npos)
                messages.push_back(line.substr(end + 2));
        }
        return messages;
    }

    // The messages since the last call.
    std::vector<std::string> NewMessages() {
        std::vector<std::string> all = Messages();
        std::vector<std::string> fresh(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(m_seen, all.size())), all.end());
        m_seen = all.size();
        return fresh;
    }

private:
    rcnvtest::TempDir m_resources;
    rcnvtest::TempDir m_logs;
    std::size_t m_seen = 0;
};

} // namespace camsimtest
