// The application object the widget, translation and main-thread tests need, made once per process
// on the test's main thread.
#pragma once

#include <QApplication>
#include <QInputDevice>

#include "Dispatcher.h"

namespace uitest {

inline QApplication& App() {
    // The input-device registry must outlive the application, whose destructor unregisters the
    // devices that item views create on first use: made first, it is destroyed last.
    static const bool registry = (QInputDevice::devices(), true);
    (void)registry;
    static int argc = 1;
    static char name[] = "PeloriaUI_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: a widget Qt makes for itself once events have been served would be torn down
    // at exit after the graphics state its window asks for.
    static QApplication* const app = new QApplication(argc, argv);
    // A busy main-thread lock serves the event loop, as in the application.
    static const bool pumped = (InstallQtRunLoopPump(), true);
    (void)pumped;
    return *app;
}

// Key delivery makes a default keyboard as a child of the application object, which is destroyed at
// exit after the platform it unregisters from; the keyboard is kept out of that teardown and held
// for the rest of the process.
inline void KeepKeyboardPastExit() {
    static QInputDevice* const keyboard = [] {
        auto* device = const_cast<QInputDevice*>(QInputDevice::primaryKeyboard());
        device->setParent(nullptr);
        return device;
    }();
    (void)keyboard;
}

} // namespace uitest
