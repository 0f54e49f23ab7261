// A resources folder for RCNV_Init: the simulated camera and the shipped capability file of the build
// tree, linked in on request, and a settings file of the test's own; and a log folder beside it.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CameraSim/CameraSimControl.h"
#include "Platform/Platform.h"
#include "RCNV.h"
#include "RCNVTestSupport.h"

namespace rcnvtest {

// The order of the members matters. The build tree's folder is looked up first, then the temporary
// folders are created, and only then does override point PELORIA_RESOURCES at the new one. On
// destruction the order is reversed, so the variable is restored before the folders it named are
// deleted.
class LibraryFolder {
public:
    // The build tree's resources, taken before the override below hides them.
    const fs::path built{Platform::ResourcesFolder()};
    TempDir resources;
    TempDir logs;
    ResourcesOverride override{resources.path};

    // Tracing starts switched on, because RCNVFrameLine gives empty text while it is off and a
    // test reading the log would find no entry or exit lines.
    LibraryFolder() { WriteSettings("RCNV_TRACE=1\n"); }

    // The file is replaced as a whole, so a test that changes one key must repeat RCNV_TRACE=1 to
    // keep tracing. Several keys each need their own line feed.
    void WriteSettings(const std::string& keys) {
        WriteText(resources.path / "rcnv_settings.ini", "[RCNV]\n" + keys);
    }
    void AddCamera() { Link("CAMLFAPI.bundle"); }
    void AddCapabilities() { Link("ConversionCaps.XML"); }
    // Removes only the link, so the bundle in the build tree stays. A link that was not added is
    // no error.
    void RemoveCamera() { fs::remove(resources.path / "CAMLFAPI.bundle"); }

    RCNV_LibrarySettings Settings(const std::string& software = "Peloria 1.0",
                                  const std::string& second = "/second") const {
        RCNV_LibrarySettings settings;
        memset(&settings, 0, sizeof settings);
        // Copying at most size - 1 bytes into the zeroed record keeps the last byte zero, so an
        // overlong string is cut but still terminated.
        strncpy(settings.strLogFolderPath, logs.path.c_str(), sizeof settings.strLogFolderPath - 1);
        strncpy(settings.strSecondFolderPath, second.c_str(), sizeof settings.strSecondFolderPath - 1);
        strncpy(settings.strSoftwareName, software.c_str(), sizeof settings.strSoftwareName - 1);
        return settings;
    }

    fs::path LogFile() const { return logs.path / "RCNVAPILog.txt"; }
    std::vector<std::string> Messages() const { return LogMessages(LogFile()); }
    // The whole message must be equal; part of a line does not count.
    bool Logged(const std::string& message) const {
        std::vector<std::string> messages = Messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

private:
    // A failed assertion leaves only this function, and the caller carries on without the link.
    // Linking the same name twice throws, because create_symlink does not replace an existing
    // entry.
    void Link(const char* name) {
        ASSERT_TRUE(fs::exists(built / name)) << built / name;
        fs::create_symlink(built / name, resources.path / name);
    }
};

// The simulated camera opened by the test itself, so that its controls reach the module RCNV loads.
class CameraControls {
public:
    // AddCamera must have run, since the path goes through its link. Opening a library that is
    // already loaded yields the same module with the same globals, which is how both sides share
    // one state.
    explicit CameraControls(const fs::path& resources)
        : m_handle(
              dlopen((resources / "CAMLFAPI.bundle" / "libCAMLFAPI.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
        EXPECT_NE(m_handle, nullptr) << dlerror();
    }
    // Gives up this object's reference only; the module stays loaded while another dlopen of it is
    // open.
    ~CameraControls() {
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    CameraControls(const CameraControls&) = delete;
    CameraControls& operator=(const CameraControls&) = delete;

    // As in the other controls, -1 means that the symbol was not found, and Symbol has already
    // failed the test by then.
    long SetFailure(const char* function, long errorNumber) {
        auto* control = reinterpret_cast<CAMSIM_SetFailureProc*>(Symbol("CAMSIM_SetFailure"));
        return control != nullptr ? control(function, errorNumber) : -1;
    }
    long CallCount(const char* function) {
        auto* control = reinterpret_cast<CAMSIM_GetCallCountProc*>(Symbol("CAMSIM_GetCallCount"));
        return control != nullptr ? control(function) : -1;
    }
    // Replaces the attached cameras by those of the configuration file.
    long Reset(const fs::path& ini) {
        auto* control = reinterpret_cast<CAMSIM_ResetProc*>(Symbol("CAMSIM_Reset"));
        return control != nullptr ? control(ini.c_str()) : -1;
    }
    long HoldNextCall(const char* function) {
        auto* control = reinterpret_cast<CAMSIM_HoldNextCallProc*>(Symbol("CAMSIM_HoldNextCall"));
        return control != nullptr ? control(function) : -1;
    }
    long WaitUntilHeld(const char* function, long timeoutMs) {
        auto* control = reinterpret_cast<CAMSIM_WaitUntilHeldProc*>(Symbol("CAMSIM_WaitUntilHeld"));
        return control != nullptr ? control(function, timeoutMs) : -1;
    }
    long ReleaseCall(const char* function) {
        auto* control = reinterpret_cast<CAMSIM_ReleaseCallProc*>(Symbol("CAMSIM_ReleaseCall"));
        return control != nullptr ? control(function) : -1;
    }
    long SentRAWSize() {
        auto* control = reinterpret_cast<CAMSIM_GetSentRAWProc*>(Symbol("CAMSIM_GetSentRAW"));
        return control != nullptr ? control(0, nullptr, 0) : -1;
    }

private:
    // The failure is not fatal, so callers must check for null before calling through the result.
    void* Symbol(const char* name) {
        void* symbol = m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
        EXPECT_NE(symbol, nullptr) << name;
        return symbol;
    }
    void* m_handle;
};

} // namespace rcnvtest
