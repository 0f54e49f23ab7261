// Text operations shared by the library's classes, and the text holder used for log arguments.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// Callers create an instance for an operation or a few. Destinations are bounded by the capacity
// given with them: a copy is cut at capacity - 1 bytes and always terminated.
class CToolString {
public:
    CToolString() = default;
    virtual ~CToolString() = default;

    virtual void StrCopy(char* destination, uint32_t capacity, const char* source);
    // As strncpy: at most `length` bytes (and never more than the capacity), zero-padded to that
    // count; the result is not terminated when the source is at least that long.
    virtual void StrCopy(char* destination, uint32_t capacity, const char* source, uint32_t length);
    virtual int StrCmp(const char* first, const char* second);
    virtual size_t StrLen(const char* text);
    virtual const char* StrFind(const char* text, const char* pattern);
    virtual void AppendStr(char* destination, uint32_t capacity, const char* source);
    virtual void StrWithFormat(char* destination, uint32_t capacity, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    virtual long StrToInt(const char* text);
    virtual unsigned long StrToUInt(const char* text);
    // The destination holds at least 12 bytes.
    virtual void IntToStr(int32_t value, char* destination);
    virtual void UIntToStr(uint32_t value, char* destination);
    // Zero-fills `length` bytes, then converts the wide text in the current C locale into them;
    // the byte count of the conversion, or -1 when a character does not convert.
    virtual int UnicodeToChar(uint32_t* unused, char* destination, uint32_t capacity, const wchar_t* text,
                              uint32_t length);
    // Copies field `number` (from 0) of the text split at `separator` into the destination and
    // returns its length; 0 with the destination untouched when the text has fewer fields.
    virtual uint32_t GetField(const char* text, char separator, uint32_t number, char* destination);
};

// printf-style formatting into a string of the needed length; throws std::runtime_error when the
// format cannot be applied.
std::string StrFormatV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

// An owned copy of a text, for "%s" arguments of log lines. A null text is held as the empty text.
class tstring {
public:
    explicit tstring(const char* text) : m_text(text != nullptr ? text : "") {}
    const char* c_str() const { return m_text.c_str(); }

private:
    std::string m_text;
};
