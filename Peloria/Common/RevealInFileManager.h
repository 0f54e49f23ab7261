// Shows files in the user's file manager: the file manager's ShowItems call on the session bus
// when a file manager offers it, else the folders opened with the desktop's default handler.
#pragma once

#include <QDBusConnection>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

using FolderOpener = std::function<bool(const QUrl& folder)>;

// The default opener is QDesktopServices::openUrl. False when nothing could be shown.
bool RevealInFileManager(const std::vector<std::string>& paths, const FolderOpener& opener = {});
bool RevealInFileManager(const std::vector<std::string>& paths, QDBusConnection bus,
                         const FolderOpener& opener);
