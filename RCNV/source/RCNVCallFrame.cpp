/*
 * Formats one log line only while DEBUG_CheckLog() holds, and ends the argument list on the normal
 * and throwing paths.
 */
#include "RCNVCallFrame.h"

#include <cstdarg>

#include "CToolString.h"

std::string RCNVFrameLine(const char* format, ...) {
    if (!DEBUG_CheckLog())
        return {};
    va_list arguments;
    va_start(arguments, format);
    std::string line;
    try {
        line = StrFormatV(format, arguments);
    } catch (...) {
        va_end(arguments);
        throw;
    }
    va_end(arguments);
    return line;
}
