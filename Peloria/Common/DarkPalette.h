// The application's look: Qt's Fusion style with a dark palette of fixed grey levels. Panes and
// dialogs add their own backgrounds through UIUtility.
#pragma once

class QApplication;
class QPalette;

QPalette DarkPalette();
void ApplyDarkFusionStyle(QApplication& app);
