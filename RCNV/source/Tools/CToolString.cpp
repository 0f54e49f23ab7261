#include "CToolString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

void CToolString::StrCopy(char* destination, uint32_t capacity, const char* source) {
    if (capacity == 0)
        return;
    size_t count = std::min<size_t>(strlen(source), capacity - 1);
    memmove(destination, source, count);
    destination[count] = '\0';
}

void CToolString::StrCopy(char* destination, uint32_t capacity, const char* source, uint32_t length) {
    strncpy(destination, source, std::min(length, capacity));
}

int CToolString::StrCmp(const char* first, const char* second) {
    return strcmp(first, second);
}

size_t CToolString::StrLen(const char* text) {
    return strlen(text);
}

const char* CToolString::StrFind(const char* text, const char* pattern) {
    return strstr(text, pattern);
}

void CToolString::AppendStr(char* destination, uint32_t capacity, const char* source) {
    size_t used = strnlen(destination, capacity);
    if (used >= capacity)
        return;
    StrCopy(destination + used, static_cast<uint32_t>(capacity - used), source);
}

void CToolString::StrWithFormat(char* destination, uint32_t capacity, const char* format, ...) {
    if (capacity == 0)
        return;
    va_list arguments;
    va_start(arguments, format);
    if (vsnprintf(destination, capacity, format, arguments) < 0)
        destination[0] = '\0';
    va_end(arguments);
}

long CToolString::StrToInt(const char* text) {
    return strtol(text, nullptr, 10);
}

unsigned long CToolString::StrToUInt(const char* text) {
    return strtoul(text, nullptr, 10);
}

void CToolString::IntToStr(int32_t value, char* destination) {
    snprintf(destination, 12, "%d", value);
}

void CToolString::UIntToStr(uint32_t value, char* destination) {
    snprintf(destination, 12, "%u", value);
}

int CToolString::UnicodeToChar(uint32_t* /*unused*/, char* destination, uint32_t /*capacity*/,
                               const wchar_t* text, uint32_t length) {
    memset(destination, 0, length);
    size_t converted = wcstombs(destination, text, length);
    return converted == static_cast<size_t>(-1) ? -1 : static_cast<int>(converted);
}

uint32_t CToolString::GetField(const char* text, char separator, uint32_t number, char* destination) {
    const char* start = text;
    for (uint32_t field = 0; field < number; ++field) {
        const char* next = strchr(start, separator);
        if (next == nullptr || separator == '\0')
            return 0;
        start = next + 1;
    }
    const char* end = strchr(start, separator);
    if (end == nullptr || separator == '\0')
        end = start + strlen(start);
    auto length = static_cast<uint32_t>(end - start);
    StrCopy(destination, length + 1, start, length);
    destination[length] = '\0';
    return length;
}

std::string StrFormatV(const char* format, va_list arguments) {
    va_list measure;
    va_copy(measure, arguments);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        throw std::runtime_error("the format cannot be applied");
    std::string text(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<size_t>(length));
    return text;
}
