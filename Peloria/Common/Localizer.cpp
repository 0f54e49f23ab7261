/*
 * Installs the translation table once per process, looks texts up by key and fills their numbered
 * placeholders. Lookups go through Qt's installed translators, so Install has to succeed before
 * text and getResourceStr can return translations.
 */
#include "Localizer.h"

#include <QCoreApplication>
#include <QTranslator>

#include <filesystem>
#include <memory>
#include <mutex>

#include "Platform/Platform.h"

bool Localizer::Install() {
    static std::mutex lock;
    static std::unique_ptr<QTranslator> installed;
    const std::lock_guard<std::mutex> guard(lock);
    if (QCoreApplication::instance() == nullptr)
        return false;
    if (installed)
        return true;
    auto translator = std::make_unique<QTranslator>();
    const std::filesystem::path table = std::filesystem::path(Platform::ResourcesFolder()) / "peloria_en.qm";
    if (!translator->load(QString::fromStdString(table.string())))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    // Kept only once installed, since Qt does not take ownership; after a failure the pointer
    // stays empty and a later call tries again.
    installed = std::move(translator);
    return true;
}

QString Localizer::text(const char* key) {
    if (key == nullptr)
        return {};
    return qtTrId(key);
}

QString Localizer::substitute(const QString& pattern, const std::vector<QString>& args) {
    QString result;
    result.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1].isDigit()) {
            qsizetype end = i + 1;
            size_t number = 0;
            // Stops once the number exceeds the argument count, so a long run of digits cannot
            // overflow it. With two arguments, "%12" reads 12, matches none and stays as written,
            // as "%0" does.
            while (end < pattern.size() && pattern[end].isDigit() && number <= args.size())
                number = number * 10 + static_cast<size_t>(pattern[end++].digitValue());
            if (number >= 1 && number <= args.size()) {
                result += args[number - 1];
                i = end - 1;
                continue;
            }
        }
        result += pattern[i];
    }
    return result;
}

std::string LocaleStringUtil::getResourceStr(const char* key) {
    return Localizer::text(key).toStdString();
}
