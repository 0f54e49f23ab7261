// A resources folder for RCNV_Init: the simulated camera and the shipped capability file of the build
// tree, linked in on request, and a settings file of the test's own; and a log folder beside it.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "CameraSim/CameraSimControl.h"
#include "Platform/Platform.h"
#include "RCNV.h"
#include "RCNVTestSupport.h"

namespace rcnvtest {

class LibraryFolder {
public:
    // The build tree's resources, taken before the override below hides them.
    const fs::path built{Platform::ResourcesFolder()};
    TempDir resources;
    TempDir logs;
    ResourcesOverride override{resources.path};

    LibraryFolder() { WriteSettings("RCNV_TRACE=1\n"); }

    void WriteSettings(const std::string& keys) {
        WriteText(resources.path / "rcnv_settings.ini", "[RCNV]\n" + keys);
    }
    void AddCamera() { Link("CAMLFAPI.bundle"); }
    void AddCapabilities() { Link("ConversionCaps.XML"); }
    void RemoveCamera() { fs::remove(resources.path / "CAMLFAPI.bundle"); }

    RCNV_LibrarySettings Settings(const std::string& software = "Peloria 1.0",
                                  const std::string& second = "/second") const {
        RCNV_LibrarySettings settings;
        memset(&settings, 0, sizeof settings);
        strncpy(settings.strLogFolderPath, logs.path.c_str(), sizeof settings.strLogFolderPath - 1);
        strncpy(settings.strSecondFolderPath, second.c_str(), sizeof settings.strSecondFolderPath - 1);
        strncpy(settings.strSoftwareName, software.c_str(), sizeof settings.strSoftwareName - 1);
        return settings;
    }

    fs::path LogFile() const { return logs.path / "RCNVAPILog.txt"; }
    std::vector<std::string> Messages() const { return LogMessages(LogFile()); }
    bool Logged(const std::string& message) const {
        std::vector<std::string> messages = Messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

private:
    void Link(const char* name) {
        ASSERT_TRUE(fs::exists(built / name)) << built / name;
        fs::create_symlink(built / name, resources.path / name);
    }
};

// The simulated camera opened by the test itself, so that its controls reach the module RCNV loads.
class CameraControls {
public:
    explicit CameraControls(const fs::path& resources)
        : m_handle(
              dlopen((resources / "CAMLFAPI.bundle" / "libCAMLFAPI.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
        EXPECT_NE(m_handle, nullptr) << dlerror();
    }
    ~CameraControls() {
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    CameraControls(const CameraControls&) = delete;
    CameraControls& operator=(const CameraControls&) = delete;

    long SetFailure(const char* function, long errorNumber) {
        return Control<CAMSIM_SetFailureProc>("CAMSIM_SetFailure", function, errorNumber);
    }
    long SetBusy(const char* function, long count) {
        return Control<CAMSIM_SetBusyProc>("CAMSIM_SetBusy", function, count);
    }
    long CallCount(const char* function) {
        return Control<CAMSIM_GetCallCountProc>("CAMSIM_GetCallCount", function);
    }
    // Replaces the attached cameras by those of the configuration file.
    long Reset(const fs::path& ini) { return Control<CAMSIM_ResetProc>("CAMSIM_Reset", ini.c_str()); }
    long HoldNextCall(const char* function) {
        m_holds.insert(function);
        return Control<CAMSIM_HoldNextCallProc>("CAMSIM_HoldNextCall", function);
    }
    // Lets every held call go and disarms every hold: a test that failed while the camera held a
    // call must not leave the window's teardown waiting for it.
    void ReleaseHolds() {
        for (const std::string& function : m_holds)
            ReleaseCall(function.c_str());
        m_holds.clear();
    }
    long WaitUntilHeld(const char* function, long timeoutMs) {
        return Control<CAMSIM_WaitUntilHeldProc>("CAMSIM_WaitUntilHeld", function, timeoutMs);
    }
    long ReleaseCall(const char* function) {
        return Control<CAMSIM_ReleaseCallProc>("CAMSIM_ReleaseCall", function);
    }
    // Plugs the first camera in (1) or pulls it out (0).
    long PlugCamera(long attached) {
        return Control<CAMSIM_PlugCameraProc>("CAMSIM_PlugCamera", 0L, attached);
    }
    // The size of the RAW file the first camera holds.
    long SentRAWSize() {
        return Control<CAMSIM_GetSentRAWProc>("CAMSIM_GetSentRAW", 0L, static_cast<unsigned char*>(nullptr),
                                              0UL);
    }

private:
    void* Symbol(const char* name) {
        void* symbol = m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
        EXPECT_NE(symbol, nullptr) << name;
        return symbol;
    }
    // A control by name; -1 when the module does not have it.
    template <typename Proc, typename... Arguments> long Control(const char* name, Arguments... arguments) {
        auto* control = reinterpret_cast<Proc*>(Symbol(name));
        return control != nullptr ? control(arguments...) : -1;
    }
    void* m_handle;
    std::set<std::string> m_holds;
};

} // namespace rcnvtest
