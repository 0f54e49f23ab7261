// The library debug log: one writer per process behind the exported DEBUG_* functions.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "RCNV.h"

extern "C" {
RCNV_EXPORT extern const char kDebugLogMacFolderName[];

RCNV_EXPORT int DEBUG_StartLog(void* bundle, const char* folder);
RCNV_EXPORT void DEBUG_EndLog(void);
RCNV_EXPORT bool DEBUG_CheckLog(void);
RCNV_EXPORT int DEBUG_LOG(const char* format, ...) __attribute__((format(printf, 1, 2)));
RCNV_EXPORT int DEBUG_LOG_API_TIMESTAMP(const char* format, va_list arguments)
    __attribute__((format(printf, 1, 0)));
RCNV_EXPORT int DEBUG_LOG_WRITE_DATA(const unsigned char* data, unsigned int length);
RCNV_EXPORT bool DEBUG_SaveBinary(const unsigned char* data, unsigned int length, const char* fileName);
}

// The writer of the log file "RCNVAPILog.txt": a header per start, one time-stamped line per entry,
// and a roll-over into up to five numbered backups once the file reaches its maximum size.
class CDebugLogMac {
public:
    // An empty folder means the application's resources folder, taken at the first start.
    explicit CDebugLogMac(const char* folder);
    virtual ~CDebugLogMac();
    CDebugLogMac(const CDebugLogMac&) = delete;
    CDebugLogMac& operator=(const CDebugLogMac&) = delete;

    // Closes an open file, moves it to a backup (not at the first start) and opens a fresh one.
    bool LOG_Start();
    bool LOG_End();
    void PrintFormat(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
    void PrintMemory(const unsigned char* data, uint16_t length);

    const std::string& LogFolder() const { return m_logFolder; }
    const std::string& LogFilePath() const { return m_logFilePath; }
    int FileIndex() const { return m_fileIndex; }

    static constexpr const char* kLogName = "RCNVAPILog";
    static constexpr const char* kLogExtension = ".txt";

private:
    void AddLog(const std::string& message);
    void AddLine(const std::string& text);
    void WriteHeader();
    void checkFileSizeAndBackup();
    void backupLogFile(const std::string& folder);
    static std::string BackupName(const std::string& folder, int number);

    std::string m_logFolder;
    std::string m_logFilePath;
    std::mutex m_writerLock;
    FILE* m_file = nullptr;
    int m_fileIndex = 1;
    int m_backupCount = 5;
    uint64_t m_maxFileSize = 0x100000;
};
