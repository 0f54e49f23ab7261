/*
 * Asks for a profile name, cleaning it while it is typed and checking it when it is accepted.
 * textDidChange() cuts and filters the text and enables OK only if something is left. onOK() asks
 * the core whether the name is taken, runs a nested alert if so, and then stores the name, tells
 * the delegate and ends the modal run. The core is held by reference and has to outlive the
 * dialog.
 */
#include "ProfileNameInputWindowController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "DialogWindow.h"
#include "ProfileNameCore.h"

ProfileNameInputWindowController::ProfileNameInputWindowController(ProfileNameCore& core) : m_core(core) {}

ProfileNameInputWindowController::~ProfileNameInputWindowController() {
    // The textChanged lambda captures this without a context object, so the field's connections
    // are cut while this object is still whole.
    if (m_txtProfileName != nullptr)
        QObject::disconnect(m_txtProfileName, nullptr, nullptr, nullptr);
}

QString ProfileNameInputWindowController::checkInputInhibitCharacter(const QString& text) {
    // Four backslashes in the source are two in the pattern, which match a single one in the text.
    static const QRegularExpression onlyForbidden(QStringLiteral("^[\\\\¥/:*?\"<>|]*$"));
    static const QRegularExpression forbidden(QStringLiteral("[\\\\¥/:*?\"<>|]"));
    // A name of forbidden characters only is emptied as well, so that OK cannot accept it.
    if (onlyForbidden.match(text).hasMatch())
        return QString();
    // For example, "a/b:c" becomes "abc".
    QString filtered = text;
    filtered.remove(forbidden);
    return filtered;
}

std::unique_ptr<DialogWindow> ProfileNameInputWindowController::loadWindow() {
    auto window = std::make_unique<DialogWindow>();
    window->setObjectName("ProfileNameInputWindowController");
    window->setMinimumWidth(400);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    m_alertTitleTextValue = DialogWindow::makeTextField(window.get());
    m_txtProfileName = new QLineEdit(window.get());
    auto [buttons, ok, cancel] = DialogWindow::makeOkCancelRow(window.get());
    layout->addWidget(m_alertTitleTextValue);
    layout->addWidget(m_txtProfileName);
    layout->addLayout(buttons);
    attachButtons(window.get(), ok, cancel);
    // OK asks about duplicates before it closes, Cancel tells the delegate first.
    QObject::disconnect(ok, &QPushButton::clicked, nullptr, nullptr);
    // attachButtons() has already connected both buttons. Left in place, those handlers would run
    // as well and close the window even when the duplicate question is declined.
    QObject::disconnect(cancel, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(ok, &QPushButton::clicked, [this] { onOK(); });
    QObject::connect(cancel, &QPushButton::clicked, [this] { onCancel(); });
    // Replaces the base handler, which would take Return in the name field as Cancel. The onKeyUp
    // set by attachButtons() stays, so Escape still clicks Cancel.
    window->onKeyDown = [this](int key) { return returnKey(key); };
    window->watchKeyReleases(m_txtProfileName);
    window->onWillClose = [this] { windowWillClose(); };
    return window;
}

void ProfileNameInputWindowController::windowDidLoad() {
    activateIfNeeded();
    initializeController();
}

void ProfileNameInputWindowController::initializeController() {
    queueSetViewColor([this] { ApplyDialogColors(loadedWindow(), {m_alertTitleTextValue}); });
    m_confirmAlertWindow.reset();
    loadedWindow()->setWindowTitle(windowTitle);
    m_alertTitleTextValue->setText(Localizer::text("RawProfile_SAVE_PROFILE_MSG"));
    btnOKConfirm()->setText(Localizer::text("BUTTON_OK"));
    btnCancelConfirm()->setText(Localizer::text("BUTTON_CANCEL"));
    m_txtProfileName->setText(profileName);
    // Set by hand, because textChanged is not connected yet when the proposal is written.
    btnOKConfirm()->setEnabled(!profileName.isEmpty());
    // Connected after the proposal is in place, so the proposal is neither cut nor filtered until
    // the first edit.
    QObject::connect(m_txtProfileName, &QLineEdit::textChanged, [this] { textDidChange(); });
    m_txtProfileName->setFocus();
}

void ProfileNameInputWindowController::textDidChange() {
    // Writing the text back changes it once more; that turn finds nothing left to do.
    if (m_filtering)
        return;
    m_filtering = true;
    QString text = m_txtProfileName->text();
    // The cut comes before the filter, so forbidden characters count towards the limit: a "/"
    // followed by 40 letters leaves 39.
    if (text.size() > kMaxLength)
        text.truncate(kMaxLength);
    text = checkInputInhibitCharacter(text);
    // Written back only when it differs, since setText() moves the cursor to the end.
    if (text != m_txtProfileName->text())
        m_txtProfileName->setText(text);
    // The nested call returned early, so the button is set here, from the cleaned text.
    btnOKConfirm()->setEnabled(!text.isEmpty());
    m_filtering = false;
}

bool ProfileNameInputWindowController::returnKey(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // Return clicks Cancel only while Cancel holds the focus; from the name field it is OK.
    QWidget* focused = loadedWindow()->focusWidget();
    performClick(focused == btnCancelConfirm() ? btnCancelConfirm() : btnOKConfirm());
    return true;
}

void ProfileNameInputWindowController::onOK() {
    // Read once before the nested alert, so the name stored below is the one that was checked.
    const QString text = m_txtProfileName->text();
    if (m_core.IsRegisteredProfileNameUsed(saveProfilePath.toStdString(), text.toStdString())) {
        m_confirmAlertWindow = std::make_unique<PLRAlertWindowController>();
        // Set before anything loads the alert's window, because its windowDidLoad() asks the
        // delegate for the message.
        m_confirmAlertWindow->setDelegate(this);
        m_confirmAlertWindow->window()->setWindowTitle(
            Localizer::text("ERROR_ALERT_MESSAGE_ERROR_DUPLICATE_PROFILE_NAME_TITLE"));
        const int32_t answer = m_confirmAlertWindow->doModal();
        m_confirmAlertWindow.reset();
        // Any answer but OK, also an alert closed without a button, returns to the name dialog
        // with its text kept.
        if (answer != DialogResultOK)
            return;
    }
    // Stored first, so that the delegate finds the accepted name in the sender.
    profileName = text;
    if (m_delegate != nullptr)
        m_delegate->profileNameInputWindowOnOK(this);
    // Stores OK's tag and closes, so the delegate above is told before the window goes.
    didPushOKButton();
}

void ProfileNameInputWindowController::onCancel() {
    if (m_delegate != nullptr)
        m_delegate->profileNameInputWindowOnCancel(this);
    didPushCancelButton();
}

void ProfileNameInputWindowController::didInitalized_AlertWindowController(PLRAlertWindowController* sender) {
    sender->setAlertMessageTextValue(Localizer::text("ERROR_ALERT_MESSAGE_ERROR_DUPLICATE_PROFILE_NAME_MSG"));
}

void ProfileNameInputWindowController::windowWillClose() {
    // The pointer is set only while onOK() is busy with the alert. Closing the alert without a
    // button ends its nested run with DialogResultNone, so the name is not accepted.
    if (m_confirmAlertWindow)
        m_confirmAlertWindow->close();
}
