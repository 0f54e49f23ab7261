// The library debug log: one writer per process behind the exported DEBUG_* functions.
#pragma once

#include <cstdarg>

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
