#include "Platform/Platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include <gio/gio.h>

namespace fs = std::filesystem;

namespace Platform {

namespace {

std::mutex gPumpMutex;
RunLoopPump gPump;
std::atomic<LockEntryVeto> gLockEntryVeto{nullptr};
thread_local int tWorkerStandIns = 0;

// Every lock of the application asks which thread it is on, so the two ids are asked of the
// kernel once; a forked child forgets them, as its ids are new.
thread_local pid_t tThreadId = 0;
std::atomic<pid_t> gProcessId{0};

void ForgetIdsInChild() {
    tThreadId = 0;
    gProcessId.store(0, std::memory_order_relaxed);
}

const int gForgetIdsRegistered = pthread_atfork(nullptr, nullptr, ForgetIdsInChild);

std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string SpecialDir(GUserDirectory which, const char* fallbackName) {
    const gchar* dir = g_get_user_special_dir(which);
    if (dir != nullptr && *dir != '\0')
        return dir;
    return (fs::path(HomeFolder()) / fallbackName).string();
}

pid_t CurrentThreadId() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

bool SetThreadNice(int nice) {
    return setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), nice) == 0;
}

bool SetThreadPolicy(int policy) {
    sched_param param{};
    param.sched_priority = 0;
    return sched_setscheduler(CurrentThreadId(), policy, &param) == 0;
}

} // namespace

bool RunAtBackgroundPriority() {
    // Nice 19 under the batch policy: a fair share still, so the thread makes progress however
    // busy other programs keep the cores (the idle policy got none beside a busy program of the
    // same group), yet small. Nice 19 alone lets a woken thread run for several milliseconds ahead
    // of the main thread (up to 20 ms seen on one core); a batch thread never preempts one at its
    // wakeup. Nice first, so that it stays where the policy is refused.
    const bool niced = SetThreadNice(19);
    return SetThreadPolicy(SCHED_BATCH) || niced;
}

ThreadPriority CurrentThreadPriority() {
    ThreadPriority priority;
    const int policy = sched_getscheduler(CurrentThreadId());
    priority.policy = policy < 0 ? SCHED_OTHER : policy;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()));
    priority.nice = errno == 0 ? nice : 0;
    return priority;
}

bool AtBackgroundPriority() {
    const ThreadPriority priority = CurrentThreadPriority();
    // Where the batch policy was refused, nice 19 marks it: a whole program run under a smaller
    // nice value keeps its threads' ranks.
    return priority.policy == SCHED_BATCH || priority.policy == SCHED_IDLE || priority.nice >= 19;
}

bool RestoreThreadPriority(const ThreadPriority& priority) {
    const bool policy = sched_getscheduler(CurrentThreadId()) == priority.policy || SetThreadPolicy(priority.policy);
    return SetThreadNice(priority.nice) && policy;
}

bool IsMainThread() {
    if (tThreadId == 0)
        tThreadId = static_cast<pid_t>(syscall(SYS_gettid));
    pid_t pid = gProcessId.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = getpid();
        gProcessId.store(pid, std::memory_order_relaxed);
    }
    return tThreadId == pid;
}

void SetRunLoopPump(RunLoopPump pump) {
    std::lock_guard<std::mutex> lock(gPumpMutex);
    gPump = std::move(pump);
}

void RunFor(double seconds) {
    if (seconds < 0)
        seconds = 0;
    RunLoopPump pump;
    if (IsMainThread()) {
        std::lock_guard<std::mutex> lock(gPumpMutex);
        pump = gPump;
    }
    if (pump)
        pump(seconds);
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool ServesAtLockEntry() {
    static const bool serves = [] {
        const char* value = std::getenv("PELORIA_TEST_SERVE_ON_LOCK");
        return value != nullptr && std::string(value) == "1";
    }();
    return serves;
}

void ServeAtLockEntry() {
    if (!ServesAtLockEntry() || tWorkerStandIns > 0 || !IsMainThread())
        return;
    if (LockEntryVeto veto = gLockEntryVeto.load(); veto != nullptr && veto())
        return;
    RunLoopPump pump;
    {
        std::lock_guard<std::mutex> lock(gPumpMutex);
        pump = gPump;
    }
    if (pump)
        pump(0);
}

WorkerStandIn::WorkerStandIn() {
    ++tWorkerStandIns;
}

WorkerStandIn::~WorkerStandIn() {
    --tWorkerStandIns;
}

void SetLockEntryVeto(LockEntryVeto veto) {
    gLockEntryVeto.store(veto);
}

std::string ResourcesFolder() {
    std::string overridden = EnvOrEmpty("PELORIA_RESOURCES");
    if (!overridden.empty())
        return overridden;
    // The library does not move while it is loaded: resolved once, as views ask on every paint.
    static const std::string installed = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&ResourcesFolder), &info) == 0 || info.dli_fname == nullptr)
            return std::string();
        std::error_code ec;
        fs::path library = fs::canonical(info.dli_fname, ec);
        if (ec)
            return std::string();
        fs::path folder = library.parent_path().parent_path() / "share" / "peloria";
        return folder.lexically_normal().string();
    }();
    return installed;
}

bool MoveToTrash(const std::string& path) {
    // A folder that refuses the file's removal refuses the move: GIO is not asked, as its failed
    // trash keeps the strings it made.
    const std::string folder = fs::path(path).parent_path().string();
    if (faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    gboolean moved = g_file_trash(file, nullptr, &error);
    if (error != nullptr)
        g_error_free(error);
    g_object_unref(file);
    return moved && error == nullptr;
}

std::string HomeFolder() {
    std::string home = EnvOrEmpty("HOME");
    if (!home.empty())
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return "/";
}

std::string DataHome() {
    std::string dataHome = EnvOrEmpty("XDG_DATA_HOME");
    if (!dataHome.empty() && fs::path(dataHome).is_absolute())
        return dataHome;
    return (fs::path(HomeFolder()) / ".local" / "share").string();
}

std::string PicturesFolder() {
    return SpecialDir(G_USER_DIRECTORY_PICTURES, "Pictures");
}

std::string DesktopFolder() {
    return SpecialDir(G_USER_DIRECTORY_DESKTOP, "Desktop");
}

std::string DocumentsFolder() {
    return SpecialDir(G_USER_DIRECTORY_DOCUMENTS, "Documents");
}

} // namespace Platform
