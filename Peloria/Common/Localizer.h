// The application's localised texts: looked up by key in the id-based translation table; a key
// missing from the table shows the key itself. Callable from any thread.
#pragma once

#include <QString>

#include <concepts>
#include <string>
#include <vector>

#include "LocalizedFormats.h"

// One argument of a localised format, already turned into text. Numbers are written in the C
// locale whatever the user's locale is, so "%.1f" of 2.8 reads "2.8" everywhere.
class LocArg {
public:
    LocArg(const QString& text) : m_text(text) {}
    LocArg(const char* text) : m_text(QString::fromUtf8(text)) {}
    LocArg(const std::string& text) : m_text(QString::fromStdString(text)) {}
    template <std::integral T> LocArg(T value) : m_text(QString::number(value)) {}
    // A fixed-point number with the given count of decimals ("%.1f" is Fixed(value, 1)).
    static LocArg Fixed(double value, int decimals) { return LocArg(QString::number(value, 'f', decimals)); }

    const QString& text() const { return m_text; }

private:
    QString m_text;
};

class Localizer {
public:
    // Loads "peloria_en.qm" from the resources folder and installs it as the application's
    // translator. False when there is no application object or the table cannot be read.
    static bool Install();
    static QString text(const char* key);
    // The text of a format key with %1..%n replaced by the arguments, in one pass (an argument
    // that itself holds "%2" stays as it is).
    template <size_t N, typename... Args>
    requires(sizeof...(Args) == N) static QString format(FormatKey<N> key, const Args&... args) {
        return substitute(text(key.key), {LocArg(args).text()...});
    }
    static QString substitute(const QString& pattern, const std::vector<QString>& args);
};

// The same lookup for code that works with UTF-8 byte strings (the information panes, the core).
namespace LocaleStringUtil {
std::string getResourceStr(const char* key);
inline std::string getResourceStr(const std::string& key) {
    return getResourceStr(key.c_str());
}
} // namespace LocaleStringUtil

class LocaleStringUtilForMac {
public:
    static std::string getResourceStr(const char* key) { return LocaleStringUtil::getResourceStr(key); }
};
