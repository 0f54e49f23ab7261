// The application object the widget, translation and main-thread tests need, made once per process
// on the test's main thread.
#pragma once

#include <QApplication>

namespace uitest {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "PeloriaUI_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

} // namespace uitest
