// The application object the widget, translation and main-thread tests need, made once per process
// on the test's main thread.
#pragma once

#include <QApplication>
#include <QInputDevice>

namespace uitest {

inline QApplication& App() {
    // The input-device registry must outlive the application, whose destructor unregisters the
    // devices that item views create on first use: made first, it is destroyed last.
    static const bool registry = (QInputDevice::devices(), true);
    (void)registry;
    static int argc = 1;
    static char name[] = "PeloriaUI_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

} // namespace uitest
