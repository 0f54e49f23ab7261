// The help page shipped beside the localisation table, shown in the default browser.
#pragma once

#include <QUrl>

#include <functional>

// Shows the page; false when nothing could.
using HelpPageOpener = std::function<bool(const QUrl&)>;

QUrl HelpPageUrl();
// False when the page is missing or no browser took it. Without an opener, the desktop's default
// browser is asked.
bool OpenHelpPage(const HelpPageOpener& opener = {});
