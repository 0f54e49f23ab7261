#include "CDebugLogMac.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <ctime>
#include <filesystem>

#include "CToolString.h"
#include "Platform/Platform.h"
#include "RCNVSettingsClass.h"

namespace fs = std::filesystem;

extern "C" const char kDebugLogMacFolderName[] = "RCNVLog";

namespace {

// The writer is created and deleted only while no other call is in flight (library start and end);
// every other call only reads the pointer.
std::atomic<CDebugLogMac*> gDebugLogMac{nullptr};

// A line longer than this is cut, at a character boundary.
constexpr size_t kMaxLineBytes = 1023;

const std::string kRule(112, '/');

void CutAtCharacterBoundary(std::string& text, size_t limit) {
    if (text.size() <= limit)
        return;
    size_t end = limit;
    // Step back over UTF-8 continuation bytes so no character is split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

} // namespace

CDebugLogMac::CDebugLogMac(const char* folder) {
    if (folder != nullptr)
        m_logFolder = folder;
    if (!m_logFolder.empty() && m_logFolder.back() == '/')
        m_logFolder.pop_back();
}

CDebugLogMac::~CDebugLogMac() {
    LOG_End();
}

std::string CDebugLogMac::BackupName(const std::string& folder, int number) {
    char suffix[16];
    snprintf(suffix, sizeof suffix, "_%03d", number);
    return folder + "/" + kLogName + suffix + kLogExtension;
}

bool CDebugLogMac::LOG_Start() {
    if (m_logFolder.empty()) {
        m_logFolder = Platform::ResourcesFolder();
        if (!m_logFolder.empty() && m_logFolder.back() == '/')
            m_logFolder.pop_back();
        if (m_logFolder.empty())
            return true;
    }
    LOG_End();
    backupLogFile(m_logFolder);
    m_logFilePath = m_logFolder + "/" + kLogName + kLogExtension;
    m_file = fopen(m_logFilePath.c_str(), "a");
    if (m_file == nullptr)
        return true;
    WriteHeader();
    return true;
}

bool CDebugLogMac::LOG_End() {
    if (m_file != nullptr) {
        fclose(m_file);
        m_file = nullptr;
    }
    return true;
}

void CDebugLogMac::WriteHeader() {
    fprintf(m_file, "\n");
    fprintf(m_file, "%s\n", kRule.c_str());
    fprintf(m_file, "//\n");
    fprintf(m_file, "//    File index = %d\n", m_fileIndex);
    fprintf(m_file, "//    %s\n", "RCNV debug log file");
    fprintf(m_file, "//\n");
    fprintf(m_file, "%s\n", kRule.c_str());
    fprintf(m_file, "\n");
    fprintf(m_file, "[Now time]\n");
    fprintf(m_file, "           [Thread ID (Low uint16)]\n");
    fprintf(m_file, "\n");
    fflush(m_file);
}

void CDebugLogMac::backupLogFile(const std::string& folder) {
    std::error_code ec;
    if (m_logFilePath.empty() || !fs::exists(m_logFilePath, ec))
        return;
    if (m_backupCount < 1) {
        fs::remove(m_logFilePath, ec);
        return;
    }
    std::string oldest;
    time_t oldestTime = 0;
    for (int number = 1; number <= m_backupCount; ++number) {
        std::string name = BackupName(folder, number);
        struct stat info {};
        if (stat(name.c_str(), &info) != 0) {
            fs::rename(m_logFilePath, name, ec);
            return;
        }
        if (oldest.empty() || info.st_mtime < oldestTime) {
            oldest = name;
            oldestTime = info.st_mtime;
        }
    }
    fs::remove(oldest, ec);
    fs::rename(m_logFilePath, oldest, ec);
}

void CDebugLogMac::checkFileSizeAndBackup() {
    if (m_maxFileSize == 0 || m_file == nullptr)
        return;
    struct stat info {};
    uint64_t size = 0;
    if (fstat(fileno(m_file), &info) == 0)
        size = static_cast<uint64_t>(info.st_size);
    if (size >= m_maxFileSize) {
        ++m_fileIndex;
        LOG_Start();
    }
}

void CDebugLogMac::PrintFormat(const char* format, va_list arguments) {
    try {
        std::lock_guard<std::mutex> lock(m_writerLock);
        AddLog(StrFormatV(format, arguments));
    } catch (...) {
        // A line that cannot be locked, formatted or written is dropped.
    }
}

void CDebugLogMac::AddLog(const std::string& message) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    if (localtime_r(&now.tv_sec, &local) == nullptr) {
        local = tm{};
        local.tm_year = -1900;
        local.tm_mon = -1;
        now.tv_nsec = 0;
    }
    double seconds = local.tm_sec + static_cast<double>(now.tv_nsec / 1000000) / 1000.0;
    auto threadId = static_cast<uint64_t>(syscall(SYS_gettid));
    char stamp[96];
    snprintf(stamp, sizeof stamp, "[%04d/%02d/%02d %02d:%02d:%02.03f] [%016" PRIX64 "] ",
             local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, seconds,
             threadId);
    AddLine(stamp + message);
}

void CDebugLogMac::AddLine(const std::string& text) {
    std::string line = text;
    CutAtCharacterBoundary(line, kMaxLineBytes);
    line += '\n';
    if (m_file == nullptr)
        return;
    fwrite(line.data(), 1, line.size(), m_file);
    fflush(m_file);
    checkFileSizeAndBackup();
}

void CDebugLogMac::PrintMemory(const unsigned char* data, uint16_t length) {
    try {
        std::lock_guard<std::mutex> lock(m_writerLock);
        AddLine("\t +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F");
        if (data == nullptr)
            return;
        for (size_t offset = 0; offset < length; offset += 16) {
            size_t count = std::min<size_t>(16, length - offset);
            std::string row(256, ' ');
            char digits[8];
            snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(offset));
            row.replace(0, 4, digits);
            for (size_t i = 0; i < count; ++i) {
                unsigned char byte = data[offset + i];
                snprintf(digits, sizeof digits, "%02X", byte);
                row.replace(5 + 3 * i, 2, digits);
                row[54 + i] = (byte < 0x20 || byte >= 0x80) ? '.' : static_cast<char>(byte);
            }
            row.resize(54 + count);
            AddLine(row);
        }
    } catch (...) {
        // A dump that cannot be locked or written is dropped.
    }
}

extern "C" {

int DEBUG_StartLog(void* /*bundle: no bundles here; the default folder is the resources folder*/,
                   const char* folder) {
    RCNVSettingsClass::CreateInstance();
    RCNVSettingsClass* settings = RCNVSettingsClass::GetInstance();
    if (settings == nullptr || settings->GetTraceMode() <= 0)
        return 1;
    try {
        CDebugLogMac* writer = gDebugLogMac.load();
        if (writer == nullptr) {
            writer = new CDebugLogMac(folder);
            gDebugLogMac.store(writer);
        }
        writer->LOG_Start();
    } catch (...) {
        // Without memory for a writer the library runs without its log.
    }
    return 1;
}

void DEBUG_EndLog(void) {
    CDebugLogMac* writer = gDebugLogMac.exchange(nullptr);
    if (writer == nullptr)
        return;
    writer->LOG_End();
    delete writer;
}

bool DEBUG_CheckLog(void) {
    RCNVSettingsClass* settings = RCNVSettingsClass::GetInstance();
    return settings != nullptr && settings->GetTraceMode() != 0;
}

int DEBUG_LOG(const char* format, ...) {
    CDebugLogMac* writer = gDebugLogMac.load();
    if (writer == nullptr)
        return 0;
    va_list arguments;
    va_start(arguments, format);
    writer->PrintFormat(format, arguments);
    va_end(arguments);
    return 1;
}

int DEBUG_LOG_API_TIMESTAMP(const char* format, va_list arguments) {
    CDebugLogMac* writer = gDebugLogMac.load();
    if (writer == nullptr)
        return 0;
    writer->PrintFormat(format, arguments);
    return 1;
}

int DEBUG_LOG_WRITE_DATA(const unsigned char* data, unsigned int length) {
    CDebugLogMac* writer = gDebugLogMac.load();
    if (writer == nullptr)
        return 0;
    writer->PrintMemory(data, static_cast<uint16_t>(length & 0xFFFF));
    return 1;
}

bool DEBUG_SaveBinary(const unsigned char* /*data*/, unsigned int /*length*/, const char* /*fileName*/) {
    return gDebugLogMac.load() != nullptr;
}

} // extern "C"
