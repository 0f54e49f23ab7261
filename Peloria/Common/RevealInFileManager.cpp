/*
 * Asks the desktop's file manager over D-Bus to show the files and, failing that, opens the
 * folders that hold them. The short form only supplies the session bus; the longer one does the
 * work. The fallback runs both when no service is found and when the message cannot be sent.
 */
#include "RevealInFileManager.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "DebugLog.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");

bool ServicePresent(QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kService))
        return true;
    // A file manager that the bus starts on demand counts too.
    QDBusMessage list = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "ListActivatableNames");
    // Blocks the caller for up to 2000 ms; a timeout or an error gives an invalid reply, which
    // counts as no service.
    QDBusReply<QStringList> names = bus.call(list, QDBus::Block, 2000);
    return names.isValid() && names.value().contains(kService);
}

} // namespace

bool RevealInFileManager(const std::vector<std::string>& paths, const FolderOpener& opener) {
    return RevealInFileManager(paths, QDBusConnection::sessionBus(), opener);
}

bool RevealInFileManager(const std::vector<std::string>& paths, QDBusConnection bus,
                         const FolderOpener& opener) {
    if (paths.empty())
        return false;
    if (ServicePresent(bus)) {
        QStringList uris;
        for (const auto& path : paths)
            uris << QString::fromUtf8(QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded());
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, "/org/freedesktop/FileManager1", kService, "ShowItems");
        call << uris << QString();
        // send waits for no answer, so true means the message was handed over, not that a window
        // appeared.
        if (bus.send(call))
            return true;
        PLR_TRACE_LOG("reveal: ShowItems not sent");
    }
    const FolderOpener open =
        opener ? opener : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // Each folder is listed once: /a/1.png, /a/2.png and /b/3.png give /a and /b.
    QStringList folders;
    for (const auto& path : paths) {
        const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    bool shown = false;
    // open stands left of || so that it still runs for the remaining folders after one has
    // succeeded.
    for (const QString& folder : folders)
        shown = open(QUrl::fromLocalFile(folder)) || shown;
    return shown;
}
