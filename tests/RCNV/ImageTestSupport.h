// Helpers of the image-file service's tests: the service with the library's settings and debug log
// in folders of their own, byte files, and ways to make writing fail.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "CDebugLogMac.h"
#include "ImageClass.h"
#include "RCNVSettingsClass.h"
#include "RCNVTestSupport.h"

namespace imagetest {

using namespace rcnvtest;
using Bytes = std::vector<unsigned char>;

// The files of a folder, by name.
inline std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The image-file service with the library's settings file (trace on, plus the given lines) and its
// debug log in temporary folders.
class ImageService : public ::testing::Test {
protected:
    TempDir resources;
    TempDir logs;
    TempDir folder;
    ImageClass* images = nullptr;

    virtual std::string SettingsLines() const { return ""; }

    void SetUp() override {
        ResourcesOverride override(resources.path);
        WriteText(resources.path / "rcnv_settings.ini", "[RCNV]\nRCNV_TRACE=1\n" + SettingsLines());
        RCNVSettingsClass::CreateInstance();
        ASSERT_EQ(RCNVSettingsClass::GetInstance()->ReadSettingsFile(), RCNV_OK);
        DEBUG_StartLog(nullptr, logs.path.c_str());
        ImageClass::CreateInstance();
        images = ImageClass::GetInstance();
        ASSERT_NE(images, nullptr);
    }
    void TearDown() override {
        ImageClass::DeleteInstance();
        DEBUG_EndLog();
        RCNVSettingsClass::DeleteInstance();
    }

    std::vector<std::string> Messages() const { return LogMessages(logs.path / "RCNVAPILog.txt"); }
    bool Logged(const std::string& message) const {
        const auto messages = Messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
    fs::path File(const std::string& name) const { return folder.path / name; }
};

// Runs the check in a child process that cannot pass permission checks: as root the child takes
// the identity of "nobody" so that the folder's permissions apply. The child's result is the
// check's; gtest failures inside it are reported through its exit code.
inline bool RunUnprivileged(const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// While it lives, no file of this process can grow beyond the limit: a write past it fails (the
// signal that would end the process is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    sighandler_t m_previousHandler = SIG_DFL;
};

} // namespace imagetest
