// The application's trace log: entries and exits of traced scopes and free messages, with time
// stamp, source location, thread, milliseconds since start and per-thread indentation.
#pragma once

#include <cstdint>
#include <string>

#include "WinHandle.h"

// Starts a new log at path (an old file there is deleted). When the file cannot be created, for
// example because its folder does not exist, every later write is dropped.
void DebugLogOpen(const char* path);
void DebugLogClose();
// Writes one line and returns tick unchanged; a tick of 0 leaves the time column blank.
uint32_t DebugLogWrite(const char* sourceFile, const char* function, uint32_t line, uint32_t tick,
                       const char* format, ...) __attribute__((format(printf, 5, 6)));
// The tick taken when the program was loaded.
uint32_t DebugLogStartTick();

std::string GetSourceFileName(const std::string& path);
std::string ShortenFunctionName(const std::string& name);
void TraceIndentPush();
void TraceIndentPop();
// The calling thread's system thread id.
uint64_t GetCurrentThreadId();

class TraceScope {
public:
    TraceScope(const char* sourceFile, const char* function, uint32_t line, uint32_t entryTick);
    ~TraceScope();
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    int64_t m_entryTick;
    std::string m_sourceFile;
    std::string m_function;
    uint32_t m_line;
};

#define PLR_TRACE_JOIN2(a, b) a##b
#define PLR_TRACE_JOIN(a, b) PLR_TRACE_JOIN2(a, b)

// At the top of a traced function: writes the entry line and keeps a scope that writes the exit
// line with the elapsed time. PLR_TRACE_TEXT adds a text to the entry line.
#define PLR_TRACE()                                                                                          \
    TraceScope PLR_TRACE_JOIN(plrTraceScope_, __LINE__)(                                                     \
        __FILE__, __func__, __LINE__, DebugLogWrite(__FILE__, __func__, __LINE__, GetTickCount(), ">>>\t"))
#define PLR_TRACE_TEXT(text)                                                                                 \
    TraceScope PLR_TRACE_JOIN(plrTraceScope_, __LINE__)(                                                     \
        __FILE__, __func__, __LINE__,                                                                        \
        DebugLogWrite(__FILE__, __func__, __LINE__, GetTickCount(), ">>>\t%s", (text)))
// A free message without time value.
#define PLR_TRACE_LOG(...) DebugLogWrite(__FILE__, __func__, __LINE__, 0, __VA_ARGS__)
