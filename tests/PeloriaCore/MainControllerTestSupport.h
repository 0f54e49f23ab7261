// The main controller over the real conversion library and the simulated camera: a temporary home
// (desktop with its "ovdbg" folder, data folder, operation log) for the whole process, a resources
// folder of the test's own, the camera's test controls, notifications collected from the callbacks,
// and RAW files made by the generator.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "BatteryInfo.h"
#include "CameraLibrarySession.h"
#include "ConversionStatusMonitor.h"
#include "FileController.h"
#include "MainController.h"
#include "PreferenceController.h"
#include "TestLogger.h"
#include "ThreadObserveCamera.h"

namespace maincontrollertest {

namespace fs = std::filesystem;
using rcnvtest::CameraControls;
using rcnvtest::LibraryFolder;
using rcnvtest::TempDir;

// One home per process: the library's log folder and the operation log live as long as the process.
struct ProcessHome {
    TempDir home;
    fs::path desktop = home.path / "Desktop";
    fs::path ovdbg = desktop / "ovdbg";
    ProcessHome() {
        setenv("HOME", home.path.c_str(), 1);
        setenv("XDG_DATA_HOME", (home.path / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.path / "config").c_str(), 1);
        fs::create_directories(ovdbg);
        fs::create_directories(home.path / "data");
        TestLogger::CreateInstance((ovdbg / "TestLog").string(), ".csv");
    }
    static ProcessHome& Get() {
        static ProcessHome instance;
        return instance;
    }
};

struct Notification {
    NotifyCode code;
    intptr_t arg1, arg2, arg3;
    std::string text;        // the camera name, a path or a file ID
    tagBATTERY_INFO battery; // the record a battery pointer named
    int64_t value = 0;       // the code a pointer named
    bool hasBattery = false;
};

// Collects the notifications of the controller and the camera monitor.
class Notifications {
public:
    static void Callback(NotifyCode code, void* user, intptr_t arg1, intptr_t arg2, intptr_t arg3) {
        static_cast<Notifications*>(user)->Add(code, arg1, arg2, arg3);
    }
    void Add(NotifyCode code, intptr_t arg1, intptr_t arg2, intptr_t arg3) {
        Notification entry{code, arg1, arg2, arg3, {}, {}, 0, false};
        switch (code) {
        case NOTIFY_CAMERA_CONNECTED:
            entry.text = reinterpret_cast<const char*>(arg1);
            if (arg2 != 0) {
                entry.battery = *reinterpret_cast<const tagBATTERY_INFO*>(arg2);
                entry.hasBattery = true;
            }
            break;
        case NOTIFY_CAMERA_INQUIRE_FAILED:
            entry.text = reinterpret_cast<const char*>(arg1);
            break;
        case NOTIFY_BATTERY_CHANGED:
            entry.battery = *reinterpret_cast<const tagBATTERY_INFO*>(arg1);
            entry.hasBattery = true;
            break;
        case NOTIFY_ATTACHED_PROFILE_ERROR:
            entry.text = *reinterpret_cast<const std::string*>(arg1);
            entry.value = *reinterpret_cast<const int64_t*>(arg2);
            break;
        case NOTIFY_THUMBNAIL_CHANGED:
            entry.text = *reinterpret_cast<const std::string*>(arg1);
            break;
        default:
            break;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
        m_changed.notify_all();
    }
    // Waits until count entries of the code have arrived; false on time-out.
    bool WaitFor(NotifyCode code, size_t count = 1,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return CountLocked(code) >= count; });
    }
    size_t Count(NotifyCode code) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return CountLocked(code);
    }
    std::vector<Notification> Entries() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    std::vector<NotifyCode> Codes() const {
        std::vector<NotifyCode> codes;
        for (const Notification& entry : Entries())
            codes.push_back(entry.code);
        return codes;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }

private:
    size_t CountLocked(NotifyCode code) const {
        size_t count = 0;
        for (const Notification& entry : m_entries)
            count += entry.code == code ? 1 : 0;
        return count;
    }
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Notification> m_entries;
};

// The controller started over a resources folder with the camera module, the capability file and a
// settings file that turns the library's trace on.
class ControllerTest : public ::testing::Test {
protected:
    ProcessHome& home = ProcessHome::Get();
    LibraryFolder folder;
    std::unique_ptr<CameraControls> camera;
    Notifications notifications;
    TempDir images;
    MainController& controller = MainController::GetInstance();

    void SetUp() override {
        folder.AddCamera();
        folder.AddCapabilities();
        ASSERT_EQ(controller.Init(), 0);
        camera = std::make_unique<CameraControls>(folder.resources.path);
        controller.SetCallback(&Notifications::Callback, &notifications);
        PreferenceConfig* config = controller.GetPreferenceController()->m_preferenceConfig;
        config->CameraConnectionMonitoringInterval = 20;
        config->CameraConnectedMonitoringInterval = 20;
    }
    void TearDown() override {
        if (camera)
            camera->ReleaseHolds();
        controller.SetCallback(nullptr, nullptr);
        // A window's title pane starts the process-wide conversion-status poll, which calls the
        // library: it ends before the library does, as at the application's end.
        ConversionStatusMonitor::DeleteInstance();
        controller.End();
        camera.reset();
    }

    ThreadObserveCamera& Monitor() { return *controller.GetThreadObserveCamera(); }

    void Attach(const std::string& ini) {
        const fs::path path = images.path / ("camera" + std::to_string(++m_configCount) + ".ini");
        rcnvtest::WriteText(path, ini);
        ASSERT_EQ(camera->Reset(path), 0) << ini;
    }
    // Starts the monitor over the camera of the configuration and waits until it is connected.
    void Connect(const std::string& ini = rcnvtest::Px10Camera()) {
        Attach(ini);
        Monitor().setPreferenceConfig(controller.GetPreferenceController()->m_preferenceConfig);
        Monitor().setCallback(&Notifications::Callback, &notifications);
        ASSERT_TRUE(Monitor().start());
        ASSERT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_CONNECTED));
        ASSERT_TRUE(Monitor().isConnected());
    }

    // A RAW file of the newer model with a sequence number, which the connected PX 10 develops.
    static rawgen::OrwRecipe Convertible() {
        rawgen::OrwRecipe recipe = rcnvtest::Px10File();
        recipe.shooting.makerShorts[0x1438] = 17;
        return recipe;
    }
    // A RAW file of the recipe in the image folder, registered; its file ID.
    std::string AddRaw(const std::string& name, const rawgen::OrwRecipe& recipe = Convertible()) {
        rcnvtest::WriteRaw(images.path / name, recipe);
        return Register(name);
    }
    std::string Register(const std::string& name) {
        EXPECT_EQ(controller.Inspect(images.path.string(), name, 0), 0) << name;
        return MakeFileID(images.path.string(), name);
    }
    // The registry's record of the file ID (a copy of the fields the tests read).
    struct Record {
        bool found = false;
        int64_t supportCode = 0, attachedProfile = 0, firstError = 0;
        uint8_t rejected = 0, heifLoaded = 0;
        std::string orgFileName;
        int64_t angle = 0;
    };
    Record RecordOf(const std::string& fileID) {
        Record record;
        if (PLRFileInfo* info = controller.GetFileController()->GetFileInfo(fileID)) {
            record = {true,
                      info->m_supportCode,
                      info->m_attachedProfile,
                      info->m_firstError,
                      info->m_rejected,
                      info->m_heifLoaded,
                      info->m_orgFileName,
                      info->m_angle};
            info->Release();
        }
        return record;
    }

    // The messages of the library's debug log.
    // The library's log rotates into numbered backups when it grows: the backups come first, oldest
    // first, then the current file. A roll-over while the files are read renames them under the
    // reader, so the read is repeated until no file changed during it.
    std::vector<std::string> LibraryLog() const {
        for (;;) {
            const std::vector<std::pair<fs::path, ino_t>> before = LibraryLogFiles();
            std::vector<std::string> messages;
            for (const auto& file : before)
                for (std::string& message : rcnvtest::LogMessages(file.first))
                    messages.push_back(std::move(message));
            if (LibraryLogFiles() == before)
                return messages;
        }
    }
    // The log's files in reading order, each with its inode.
    std::vector<std::pair<fs::path, ino_t>> LibraryLogFiles() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(home.ovdbg))
            if (entry.path().filename().string().rfind("RCNVAPILog_", 0) == 0)
                files.push_back(entry.path());
        std::error_code ec;
        std::sort(files.begin(), files.end(), [&ec](const fs::path& a, const fs::path& b) {
            return fs::last_write_time(a, ec) < fs::last_write_time(b, ec);
        });
        files.push_back(home.ovdbg / "RCNVAPILog.txt");
        std::vector<std::pair<fs::path, ino_t>> named;
        for (const fs::path& file : files) {
            struct stat info {};
            named.emplace_back(file, ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0);
        }
        return named;
    }
    // The lines of the operation log.
    std::vector<std::string> OperationLog() const {
        std::vector<std::string> lines;
        for (const auto& entry : fs::directory_iterator(home.ovdbg)) {
            if (entry.path().filename().string().rfind("TestLog", 0) == 0)
                for (const std::string& line : rcnvtest::ReadLines(entry.path()))
                    lines.push_back(line);
        }
        return lines;
    }
    static bool AnyContains(const std::vector<std::string>& lines, const std::string& a,
                            const std::string& b = "") {
        for (const std::string& line : lines)
            if (line.find(a) != std::string::npos && line.find(b) != std::string::npos)
                return true;
        return false;
    }

private:
    int m_configCount = 0;
};

} // namespace maincontrollertest
