// Linked into the application's test executables: where lock entries serve posted work, an entry
// inside a paint event fails the running test instead (its stack is in the test's output just
// above the failure). A view paints from state set before; serving there would run posted work
// in the middle of the paint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "Peloria/Common/MainThreadCheck.h"
#include "Platform/Platform.h"

namespace {

bool FailEntryInPaint() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    const QWidgetList widgets = QApplication::allWidgets();
    for (const QWidget* widget : widgets) {
        if (!widget->testAttribute(Qt::WA_WState_InPaintEvent))
            continue;
        WriteCallerStack();
        ADD_FAILURE() << "a lock was entered inside the paint event of a "
                      << widget->metaObject()->className() << " (stack above)";
        return true;
    }
    return false;
}

const bool gInstalled = [] {
    Platform::SetLockEntryVeto(&FailEntryInPaint);
    return true;
}();

} // namespace
