/*
 * Builds and fills the two warning windows that have only an OK button. In each controller,
 * loadWindow creates the labels and the button through one shared helper, which stores their
 * addresses in the controller's own members, and windowDidLoad then gives those members their
 * localized texts. loadWindow therefore has to run first: until then the members are null.
 */
#include "SystemAlertWindowControllers.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "DialogWindow.h"

namespace {
// A warning window: the message fields, then OK on the right.
std::unique_ptr<DialogWindow> WarningWindow(const char* name, std::initializer_list<QLabel**> fields,
                                            QPushButton** ok) {
    // Adding a widget to the layout makes it a child of the window, so the pointers written to the
    // fields are valid only while the returned window exists.
    auto window = std::make_unique<DialogWindow>();
    window->setObjectName(name);
    // A fixed width, so the size the window is centred with is the size it shows with.
    window->setFixedWidth(440);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    for (QLabel** field : fields) {
        *field = DialogWindow::makeTextField(window.get());
        layout->addWidget(*field);
    }
    *ok = DialogWindow::makeButton(window.get(), DialogResultOK);
    layout->addWidget(*ok, 0, Qt::AlignRight);
    return window;
}

void SetUpWarning(DialogWindow* window, std::initializer_list<std::pair<QLabel*, const char*>> fields,
                  QPushButton* ok) {
    // The texts go in before adjustSize because the window's height depends on them, and centring
    // comes last because it needs the final size.
    for (const auto& [field, key] : fields) {
        field->setText(Localizer::text(key));
        ApplyDialogColors(window, {field});
    }
    window->setWindowTitle(Localizer::text("WARN_TITLE_MSG"));
    ok->setText(Localizer::text("BUTTON_OK"));
    window->adjustSize();
    UIUtility::centerWindowFrame(DialogMainWindow(), window);
}
} // namespace

std::unique_ptr<DialogWindow> OSAlertWindowController::loadWindow() {
    auto window = WarningWindow("OSAlertWindowController", {&m_textMessage}, &m_btnOK);
    m_view = window.get();
    // The lambda holds the bare controller, which has to live as long as the button can be
    // clicked.
    QObject::connect(m_btnOK, &QPushButton::clicked, [this] { didPushOKButton(); });
    return window;
}

void OSAlertWindowController::windowDidLoad() {
    SetUpWarning(window(), {{m_textMessage, "ERROR_ALERT_MESSAGE_WARN_OS_10_15_2"}}, m_btnOK);
}

std::unique_ptr<DialogWindow> PhotoAppAccessDeniedWindowController::loadWindow() {
    auto window =
        WarningWindow("PhotoAppAccessDeniedWindowController", {&m_textMessage1, &m_textMessage2}, &m_btnOK);
    m_view = window.get();
    QObject::connect(m_btnOK, &QPushButton::clicked, [this] { didPushOKButton(); });
    return window;
}

void PhotoAppAccessDeniedWindowController::windowDidLoad() {
    SetUpWarning(window(),
                 {{m_textMessage1, "ERROR_ALERT_MESSAGE_WARN_PERMISSIONS"},
                  {m_textMessage2, "ERROR_ALERT_MESSAGE_WARN_PERMISSIONS2"}},
                 m_btnOK);
}
