// What the dialog tests share: the application with its localisation table, and keys delivered
// the way typed ones are.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "Common/Localizer.h"
#include "UiTestApp.h"

namespace dialogtest {

inline QApplication& App() {
    QApplication& app = uitest::App();
    static const bool installed = (Localizer::Install(), uitest::KeepKeyboardPastExit(), true);
    (void)installed;
    return app;
}

// To the widget, passed up to its parents while ignored.
inline void SendKey(QWidget* target, QEvent::Type type, Qt::Key key) {
    QKeyEvent event(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Press and release at the window's focused widget, or at the window when none has the focus.
inline void TypeKey(QWidget* window, Qt::Key key) {
    QWidget* focused = window->focusWidget();
    QWidget* target = focused != nullptr ? focused : window;
    SendKey(target, QEvent::KeyPress, key);
    SendKey(target, QEvent::KeyRelease, key);
}

// The first visible top-level window of the dialog class, on a later turn of the modal run.
inline void OnDialog(const char* name, std::function<void(QWidget*)> act) {
    QTimer::singleShot(0, [name, act = std::move(act)]() mutable {
        QTimer::singleShot(0, [name, act = std::move(act)] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == name && top->isVisible()) {
                    act(top);
                    return;
                }
        });
    });
}

} // namespace dialogtest
