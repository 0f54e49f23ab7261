/*
 * Appends time-stamped, comma-separated lines to a log file that is opened and closed again for
 * each line. CreateInstance publishes the one logger through an atomic pointer, so GetInstance
 * returns null until that has happened. The event functions pass their name and details down to
 * WriteLine, which does the file work under the lock. The two conversion events first read the
 * library's settings in WriteConversionEvent and add them to their line.
 */
#include "TestLogger.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

constexpr char kFieldSeparator[] = ",";
constexpr char kOk[] = "OK";
constexpr char kNg[] = "NG";

constexpr char kAppStart[] = "APP_START";
constexpr char kAppEnd[] = "APP_END";
constexpr char kCameraConnect[] = "DSC_CONNECT";
constexpr char kCameraDisconnect[] = "DSC_DISCONNECT";
constexpr char kSelectFolder[] = "SELECT_FOLDER";
constexpr char kSelectImage[] = "SELECT_IMAGE";
constexpr char kConversionPreview[] = "CONVERSION_PREVIEW";
constexpr char kConversionImage[] = "CONVERSION_IMAGE";

// Stored only after construction has finished, so a thread that sees a pointer sees a complete
// logger.
std::atomic<TestLogger*> g_testLogger{nullptr};
std::once_flag g_createOnce;

// One clock reading, so that the calendar fields and the fraction belong to the same instant.
struct LocalTime {
    std::tm calendar{};
    long microseconds = 0;
};

LocalTime Now() {
    timeval now{};
    gettimeofday(&now, nullptr);
    LocalTime local;
    const time_t seconds = now.tv_sec;
    // Writes into the caller's record; localtime would share one static buffer among the logging
    // threads.
    localtime_r(&seconds, &local.calendar);
    local.microseconds = static_cast<long>(now.tv_usec);
    return local;
}

int OpenForAppend(const std::string& path) {
    // O_APPEND puts each write at the current end of the file, O_CREAT brings back a file deleted
    // meanwhile, and O_CLOEXEC keeps the descriptor out of programs started by exec.
    return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// One write of the whole line; a short write (a full disk) finishes what it can.
void TestLoggerWriteAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of zero ends the loop as well, which could otherwise spin without progress.
        if (n <= 0)
            return;
        // After 60 of 100 bytes, the next round sends the remaining 40 from offset 60.
        written += static_cast<std::size_t>(n);
    }
}

} // namespace

std::string GetTestLogTimestamp() {
    const LocalTime now = Now();
    char text[96]; // room for any int the calendar fields could hold
    // tm_year counts from 1900 and tm_mon from 0. The division cuts off rather than rounds, so
    // 999999 microseconds give 999 and never a four-digit 1000.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%03ld", now.calendar.tm_year + 1900,
                  now.calendar.tm_mon + 1, now.calendar.tm_mday, now.calendar.tm_hour, now.calendar.tm_min,
                  now.calendar.tm_sec, now.microseconds / 1000);
    return text;
}

void TestLogger::CreateInstance(const std::string& basePath, const std::string& extension) {
    // Callers arriving at the same time wait for the first one. If construction throws, the flag
    // stays unset and a later call tries again.
    std::call_once(g_createOnce, [&] {
        const LocalTime now = Now();
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, "_%04d%02d%02d_%02d%02d%02d", now.calendar.tm_year + 1900,
                      now.calendar.tm_mon + 1, now.calendar.tm_mday, now.calendar.tm_hour,
                      now.calendar.tm_min, now.calendar.tm_sec);
        // Lives until the process ends: threads may still log while the application finishes.
        g_testLogger.store(new TestLogger(basePath + suffix + extension));
    });
}

TestLogger* TestLogger::GetInstance() {
    return g_testLogger.load();
}

TestLogger::TestLogger(const std::string& path) : m_logPath(path) {
    // The result is ignored, since usually there is no such file; the open below decides whether
    // logging works.
    unlink(m_logPath.c_str());
    const int fd = OpenForAppend(m_logPath);
    if (fd >= 0) {
        // Set only here, before the logger is published, which is why WriteLine may read it
        // without the lock.
        m_enabled = true;
        close(fd);
    }
    // Fills the maps now, so the first conversion event does not have to build them.
    GetLabelMaps();
}

TestLogger::~TestLogger() = default;

void TestLogger::WriteEvent(const std::string& event, bool ok) {
    WriteLine(event + kFieldSeparator + (ok ? kOk : kNg));
}

void TestLogger::WriteEventDetail(const std::string& event, bool ok, const std::string& detail) {
    WriteLine(event + kFieldSeparator + (ok ? kOk : kNg) + kFieldSeparator + detail);
}

void TestLogger::WriteLine(const std::string& fields) {
    if (!m_enabled)
        return;
    std::lock_guard lock(m_lock);
    const int fd = OpenForAppend(m_logPath);
    if (fd >= 0) {
        // The stamp is taken under the lock, so lines stand in the file in the order of their
        // stamps as long as the clock is not set back.
        TestLoggerWriteAll(fd, GetTestLogTimestamp() + kFieldSeparator + fields + "\n");
        close(fd);
    }
}

void TestLogger::LogAppStart(bool ok) {
    WriteEvent(kAppStart, ok);
}

void TestLogger::LogAppEnd(bool ok) {
    WriteEvent(kAppEnd, ok);
}

void TestLogger::LogCameraConnect(bool ok, const std::string& cameraName, const std::string& /*second*/,
                                  const tagBatteryInfo& battery) {
    // An empty battery text still leaves its comma, so the field remains in the line.
    WriteEventDetail(kCameraConnect, ok, cameraName + kFieldSeparator + MakeBatteryText(battery));
}

void TestLogger::LogCameraDisconnect(bool ok, const std::string& cameraName, const std::string& second,
                                     const tagBatteryInfo& battery) {
    WriteEventDetail(kCameraDisconnect, ok,
                     cameraName + kFieldSeparator + second + kFieldSeparator + MakeBatteryText(battery));
}

void TestLogger::LogSelectFolder(bool ok, const std::string& folderPath) {
    WriteEventDetail(kSelectFolder, ok, folderPath);
}

void TestLogger::LogSelectImage(bool ok, const std::string& filePath) {
    WriteEventDetail(kSelectImage, ok, filePath);
}

void TestLogger::LogConversionPreview(bool ok, const std::string& filePath) {
    WriteConversionEvent(kConversionPreview, ok, filePath, nullptr);
}

void TestLogger::LogConversionImage(bool ok, const std::string& filePath, const std::string& second) {
    // Passed by address so that an empty text still adds its field, whereas the preview's null
    // adds none.
    WriteConversionEvent(kConversionImage, ok, filePath, &second);
}

void TestLogger::ReadCurrentSettings() {
    tagSettingsInfo settings;
    // Read into a local record first, so the library is not called under the lock.
    ReadSettings(settings);
    std::lock_guard lock(m_lock);
    m_settings = std::move(settings);
}

void TestLogger::WriteConversionEvent(const std::string& event, bool ok, const std::string& filePath,
                                      const std::string* second) {
    // Each event reads into a record of its own, so a hover preview beside a batch conversion never
    // mixes the other's texts, and no library call runs while the log lock is held.
    tagSettingsInfo settings;
    // Runs with the log disabled too: m_settings is then refreshed although no line is written.
    ReadSettings(settings);
    // Has to be built before the settings are moved away below.
    std::string detail = filePath + kFieldSeparator + MakeSettingsSummary(settings);
    if (second != nullptr)
        detail += kFieldSeparator + *second;
    // Held over both steps, so that m_settings matches the conversion line written last. WriteLine
    // takes the same lock again, which the recursive mutex allows.
    std::lock_guard lock(m_lock);
    m_settings = std::move(settings);
    WriteEventDetail(event, ok, detail);
}
