/*
 * Writes the trace log, one line per call, to a single file shared by all threads. Opening sets a
 * flag that makes the other functions take the log lock; until then they return without locking or
 * writing. A trace scope raises its thread's indentation when built, and lowers it and writes the
 * exit line when destroyed, so nested scopes appear as steps in the text.
 */
#include "DebugLog.h"

#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

namespace {

constexpr size_t kMessageSize = 10240;
constexpr size_t kFunctionWidth = 60;

const uint32_t gStartTick = GetTickCount();

// A leaf lock, held only while one line is formatted and written and never across a wait for
// the main thread: the main thread takes it without serving its run loop, so a trace line is no
// point at which posted work runs. Everything below it is used under it only.
std::mutex gLogLock;
std::atomic<bool> gLogOpened{false};
FILE* gLogFile = nullptr;
std::string gLogPath;
std::map<uint64_t, std::string> gIndents;
char gMessage[kMessageSize];

// Takes the log lock once the log has been opened; before, nothing is written and nothing locked.
class LogLockScope {
public:
    // The flag is read once and the result kept, so the destructor unlocks exactly what was locked
    // even if the log is opened or closed in between.
    LogLockScope() : m_locked(gLogOpened.load()) {
        if (m_locked)
            gLogLock.lock();
    }
    ~LogLockScope() {
        if (m_locked)
            gLogLock.unlock();
    }
    LogLockScope(const LogLockScope&) = delete;
    LogLockScope& operator=(const LogLockScope&) = delete;
    bool Locked() const { return m_locked; }

private:
    bool m_locked;
};

std::string TimeStamp() {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_usec / 1000));
    return text;
}

} // namespace

void DebugLogOpen(const char* path) {
    // Must come before the scope below, which takes the lock only when the flag is already set.
    gLogOpened.store(true);
    LogLockScope scope;
    if (gLogFile != nullptr) {
        std::fclose(gLogFile);
        gLogFile = nullptr;
    }
    gIndents.clear();
    gLogPath = path != nullptr ? path : "";
    // With no path the log still counts as open: indentation is tracked, but lines are dropped for
    // want of a file.
    if (gLogPath.empty())
        return;
    ::unlink(gLogPath.c_str());
    gLogFile = std::fopen(gLogPath.c_str(), "a");
}

void DebugLogClose() {
    // Locks directly, whatever the flag says, so closing a log that was never opened is harmless.
    std::lock_guard lock(gLogLock);
    if (gLogFile != nullptr) {
        std::fclose(gLogFile);
        gLogFile = nullptr;
    }
    gIndents.clear();
    gLogOpened.store(false);
}

uint32_t DebugLogStartTick() {
    return gStartTick;
}

uint32_t DebugLogWrite(const char* sourceFile, const char* function, uint32_t line, uint32_t tick,
                       const char* format, ...) {
    LogLockScope scope;
    if (!scope.Locked() || gLogFile == nullptr || format == nullptr)
        return tick;

    std::memset(gMessage, 0, sizeof gMessage);
    va_list args;
    va_start(args, format);
    // Longer messages are cut to fit the shared buffer, terminator included.
    std::vsnprintf(gMessage, sizeof gMessage, format, args);
    va_end(args);

    std::string name = ShortenFunctionName(function != nullptr ? function : "");
    // Keeps the end of a long name: one of 70 characters becomes "..." plus its last 57, 60 in
    // all.
    if (name.size() > kFunctionWidth)
        name = "..." + name.substr(name.size() - (kFunctionWidth - 3));
    std::string file = GetSourceFileName(sourceFile != nullptr ? sourceFile : "");
    std::string location(file.size() + name.size() + 32, '\0');
    int length =
        std::snprintf(location.data(), location.size(), "%.60s %4u - %s()", file.c_str(), line, name.c_str());
    location.resize(length > 0 ? static_cast<size_t>(length) : 0);

    uint32_t thread = static_cast<uint32_t>(pthread_self());
    char columns[160];
    // The location is padded or cut to 80 characters and a missing time is replaced by ten blanks,
    // so the columns line up in both forms.
    if (tick != 0) {
        std::snprintf(columns, sizeof columns, "\t%-80.80s\t0x%04x\t%010d\t", location.c_str(), thread,
                      static_cast<int32_t>(tick - gStartTick));
    } else {
        std::snprintf(columns, sizeof columns, "\t%-80.80s\t0x%04x\t          \t", location.c_str(), thread);
    }

    auto indent = gIndents.find(GetCurrentThreadId());
    std::string text = TimeStamp();
    text += columns;
    if (indent != gIndents.end())
        text += indent->second;
    text += gMessage;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), gLogFile);
    // Handing the tick back lets the trace macros write the entry line and pass its tick to the
    // scope in one expression.
    return tick;
}

std::string GetSourceFileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ShortenFunctionName(const std::string& name) {
    // "A::B::f" gives "f"; a name without colons is returned whole.
    size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

void TraceIndentPush() {
    LogLockScope scope;
    if (!scope.Locked())
        return;
    gIndents[GetCurrentThreadId()] += "  ";
}

void TraceIndentPop() {
    LogLockScope scope;
    if (!scope.Locked())
        return;
    auto indent = gIndents.find(GetCurrentThreadId());
    // Opening or closing the log inside a running scope clears the indentation, so a pop may find
    // nothing to remove.
    if (indent != gIndents.end() && indent->second.size() >= 2)
        indent->second.resize(indent->second.size() - 2);
}

uint64_t GetCurrentThreadId() {
    return static_cast<uint64_t>(gettid());
}

TraceScope::TraceScope(const char* sourceFile, const char* function, uint32_t line, uint32_t entryTick)
    : m_entryTick(entryTick), m_sourceFile(sourceFile != nullptr ? sourceFile : ""),
      m_function(function != nullptr ? function : ""), m_line(line) {
    // The entry line was written while the arguments were evaluated, so it stays at the outer
    // level and only what follows is indented.
    TraceIndentPush();
}

TraceScope::~TraceScope() {
    // Popped before the exit line is written, which puts that line at the same level as the entry
    // line.
    TraceIndentPop();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    int32_t elapsed = static_cast<int32_t>(GetTickCount() - static_cast<uint32_t>(m_entryTick));
    DebugLogWrite(m_sourceFile.c_str(), m_function.c_str(), m_line, static_cast<uint32_t>(m_entryTick),
                  "<<<\t%d mSec", elapsed);
}
