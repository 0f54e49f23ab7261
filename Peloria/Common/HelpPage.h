// The help page shipped beside the localisation table, shown in the default browser.
#pragma once

#include <QUrl>

QUrl HelpPageUrl();
// False when the page is missing or no browser took it.
bool OpenHelpPage();
