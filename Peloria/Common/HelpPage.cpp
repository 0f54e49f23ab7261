/*
 * Finds the help page in the resources folder and hands its address to the given opener or to the
 * desktop.
 */
#include "HelpPage.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <filesystem>

#include "Platform/Platform.h"

QUrl HelpPageUrl() {
    const std::filesystem::path page =
        std::filesystem::path(Platform::ResourcesFolder()) / "help" / "index.html";
    return QUrl::fromLocalFile(QString::fromStdString(page.string()));
}

bool OpenHelpPage(const HelpPageOpener& opener) {
    const QUrl url = HelpPageUrl();
    // Checked first, so no opener is called for a missing page.
    if (!QFileInfo::exists(url.toLocalFile()))
        return false;
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}
