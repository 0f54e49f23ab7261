/*
 * Builds a dialog that takes a name for a camera slot, checks it on OK and then hands it to a
 * delegate or to the camera. loadWindow makes the fields, and initializeController must run before
 * each use to fill them and clear the last outcome. With a delegate the answer comes back within
 * onPushOK; without one the rename goes to a background job, whose result returns through
 * finishRename on the main thread. A bad name or a failed rename sets m_iSettingResult first,
 * because the alert picks its text by it, and leaves the dialog open for another try unless the
 * camera was lost.
 */
#include "CustomNameChangeWindowController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <utility>

#include "Dispatcher.h"
#include "Common/Localizer.h"
#include "CropDialogs.h"
#include "DialogWindow.h"
#include "ProfileNameCore.h"

namespace {
// Each entry turns one character into two, so a spelled-out name grows by one unit for every
// umlaut it holds.
constexpr std::pair<char16_t, const char*> kUmlauts[] = {
    {u'Ä', "Ae"}, {u'Ö', "Oe"}, {u'Ü', "Ue"}, {u'ß', "ss"}, {u'ä', "ae"}, {u'ö', "oe"}, {u'ü', "ue"},
};
} // namespace

CustomNameChangeWindowController::CustomNameChangeWindowController(ProfileNameCore& core,
                                                                   Dispatcher& dispatcher)
    : m_core(core), m_dispatcher(dispatcher),
      m_self(std::make_shared<CustomNameChangeWindowController*>(this)) {}

// A rename still under way shares this pointer. Clearing it makes the posted answer skip
// finishRename instead of calling into a destroyed dialog, which needs the destructor to run on
// the main thread like that answer.
CustomNameChangeWindowController::~CustomNameChangeWindowController() {
    *m_self = nullptr;
}

QString CustomNameChangeWindowController::replaceUmlautString(const QString& text) {
    QString replaced = text;
    for (const auto& [umlaut, spelled] : kUmlauts)
        replaced.replace(QChar(umlaut), QLatin1String(spelled));
    return replaced;
}

// Serves both as a cleaner and as a test: "#" is itself allowed, so a name is valid exactly when
// it comes back unchanged. "Café 1" becomes "Caf# 1", and an empty text stays empty.
QString CustomNameChangeWindowController::checkInputString(const QString& text) {
    static const QRegularExpression notAllowed(
        QStringLiteral("[^0-9a-zA-Z !#\\$%&'\\+=\\-@;\\(\\)\\[\\],_\\}\\{.*:<>?^`~|/\"\\\\\\¥]"));
    QString checked = text;
    checked.replace(notAllowed, QStringLiteral("#"));
    return checked;
}

std::unique_ptr<DialogWindow> CustomNameChangeWindowController::loadWindow() {
    auto window = std::make_unique<DialogWindow>();
    window->setObjectName("CustomNameChangeWindowController");
    window->setMinimumWidth(400);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    m_lblMessage = DialogWindow::makeTextField(window.get());
    m_txtCustomName = new QLineEdit(window.get());
    m_lblLimitMessage = DialogWindow::makeTextField(window.get());
    m_lblValueNotify = DialogWindow::makeTextField(window.get());
    // The characters the name may hold; the alert's own text is for a name that broke the rule.
    m_lblValueNotify->setText(Localizer::text("CUSTOM_PROFILE_NAME_CHANGE_RULE"));
    auto [buttons, ok, cancel] = DialogWindow::makeOkCancelRow(window.get());
    layout->addWidget(m_lblMessage);
    layout->addWidget(m_txtCustomName);
    layout->addWidget(m_lblLimitMessage);
    layout->addWidget(m_lblValueNotify);
    layout->addLayout(buttons);
    attachButtons(window.get(), ok, cancel);
    // OK checks the name and sets it before the dialog closes.
    QObject::disconnect(ok, &QPushButton::clicked, nullptr, nullptr);
    // Connected after the disconnect above, which removes every handler from the OK click,
    // including this one if it were already there.
    QObject::connect(ok, &QPushButton::clicked, [this] { onPushOK(); });
    window->onKeyDown = [this](int key) { return returnKey(key); };
    window->watchKeyReleases(m_txtCustomName);
    return window;
}

// The call to window() builds the dialog if needed, so the field pointers used below are set. The
// result, the lost-camera flag and any old alert are reset here, so one controller can be opened
// more than once.
void CustomNameChangeWindowController::initializeController() {
    DialogWindow* dialog = window();
    queueSetViewColor([this] {
        ApplyDialogColors(loadedWindow(), {m_lblMessage, m_lblLimitMessage, m_lblValueNotify});
    });
    if (m_delegate != nullptr)
        m_delegate->delegateCustomNameChangeSetWindowPos(this);
    m_disconnected = false;
    dialog->setWindowTitle(Localizer::text("CUSTOM_PROFILE_NAME_CHANGE_TITLE"));
    const QString slotName = QString::fromStdString(m_core.CustomSettingName(lCustomNo));
    const QString prompt = Localizer::text("CUSTOM_PROFILE_NAME_CHANGE_MESSAGE");
    m_lblMessage->setText(slotName.isEmpty() ? prompt : QStringLiteral("%1 (%2)").arg(prompt, slotName));
    m_lblLimitMessage->setText(Localizer::text("CUSTOM_PROFILE_NAME_CHANGE_LIMIT_MESSAGE"));
    btnOKConfirm()->setText(Localizer::text("BUTTON_OK"));
    btnCancelConfirm()->setText(Localizer::text("BUTTON_CANCEL"));
    // Umlauts are spelled out before the check, which would otherwise turn them into "#": "Grün"
    // gives "Gruen", not "Gr#n". Nothing is cut to length here; onPushOK does the length test.
    m_txtCustomName->setText(profileName ? checkInputString(replaceUmlautString(*profileName)) : slotName);
    m_iSettingResult = kSettingNone;
    m_alertWindowController.reset();
    m_txtCustomName->setFocus();
}

bool CustomNameChangeWindowController::returnKey(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // From the name field Return is OK; elsewhere OK only while OK holds the focus.
    if (loadedWindow()->focusWidget() == m_txtCustomName)
        performClick(btnOKConfirm());
    else
        clickForReturn(btnOKConfirm(), btnCancelConfirm());
    // True marks the key as handled, also when the click went to Cancel; all keys but Return and
    // Enter are left to others.
    return true;
}

void CustomNameChangeWindowController::setEnabledButton(bool enabled) {
    btnOKConfirm()->setEnabled(enabled);
    btnCancelConfirm()->setEnabled(enabled);
}

// Both buttons stay disabled while a check, copy or rename is under way. A disabled button ignores
// click(), so Return cannot start a second one either.
void CustomNameChangeWindowController::onPushOK() {
    setEnabledButton(false);
    // A camera loss may close the dialog before OK succeeds: it still answers OK.
    setResultBtnTag(DialogWindow::buttonTag(btnOKConfirm()));
    const QString text = m_txtCustomName->text();
    // Exactly 25 units pass and 26 fail; an empty text passes both tests.
    if (text.size() > kMaxLength || checkInputString(text) != text) {
        m_iSettingResult = kSettingNameNotAllowed;
        showAlertDialog();
        setEnabledButton(true);
        return;
    }
    if (m_delegate != nullptr) {
        // The delegate gets the text as typed, with any yen sign kept, and its copy is finished
        // when the call returns.
        const int64_t result = m_delegate->delegateCustomNameChangeCopyToCustomSettings(this, text);
        setEnabledButton(true);
        // A refused copy was told by its caller: no name typed again would change it.
        if (result == 0 || m_disconnected)
            didPushOKButton();
        else
            didPushCancelButton();
        return;
    }
    QString cameraName = text;
    // Only the direct rename swaps the yen sign for a backslash, so "A¥1" is sent as "A\1" while
    // the field still shows the typed text.
    cameraName.replace(QChar(u'¥'), QChar(u'\\'));
    // The dialog may close while the camera renames: the job keeps to what outlives it.
    m_dispatcher.PostToBackground([&core = m_core, &dispatcher = m_dispatcher, self = m_self,
                                   slot = lCustomNo, name = cameraName.toStdString()] {
        // This runs off the main thread, so it touches no widget and does not read the shared
        // pointer. That is left to the block posted below, where the test and the call cannot be
        // interrupted by the dialog's destruction on the same thread.
        const int64_t result = core.SetCustomName(slot, name);
        dispatcher.PostToMain([self, result] {
            if (*self != nullptr)
                (*self)->finishRename(result);
        });
    });
}

// After a failure the buttons come back only once the alert has ended, and the typed name stays in
// the field.
void CustomNameChangeWindowController::finishRename(int64_t result) {
    if (result == 0) {
        setEnabledButton(true);
        didPushOKButton();
        return;
    }
    m_iSettingResult = kSettingRejected;
    showAlertDialog();
    setEnabledButton(true);
}

void CustomNameChangeWindowController::onPushCancel() {
    didPushCancelButton();
}

// Blocks until the alert is closed. The controller is kept in the member during that time so that
// closeAlertWindow can see the open alert; the lost-camera flag is read after the reset, since it
// may be set while the alert is up.
void CustomNameChangeWindowController::showAlertDialog() {
    m_alertWindowController = std::make_unique<PLRAlertWindowController>();
    m_alertWindowController->setDelegate(this);
    m_alertWindowController->doModal();
    m_alertWindowController.reset();
    if (m_disconnected)
        close();
}

// Closes this dialog, not the alert. While an alert is open it does nothing, and showAlertDialog
// closes the dialog afterwards if setDisconnected(true) was called.
void CustomNameChangeWindowController::closeAlertWindow() {
    if (!m_alertWindowController)
        close();
}

void CustomNameChangeWindowController::didInitalized_AlertWindowController(PLRAlertWindowController* sender) {
    sender->window()->setWindowTitle(Localizer::text("ERROR_TITLE_MSG"));
    sender->btnCancelConfirm()->hide();
    if (m_iSettingResult == kSettingNameNotAllowed) {
        // The rule is long: the alert is widened from the size its texts give it, and its
        // left-aligned message gets room for more lines. The text goes in at once, for the layout.
        QLabel* message = sender->alertMessageText();
        message->setText(Localizer::text("CUSTOM_PROFILE_NAME_VALUE_NOTIFY"));
        message->setAlignment(Qt::AlignLeft);
        QWidget* alert = sender->window();
        FitWindowToContents(alert);
        // Needs the layout made just above, as the height is read from the laid-out label: 50
        // pixels become a minimum of 90. It is set before the widening so that the wider window
        // still keeps this room.
        message->setMinimumHeight(qRound(message->height() * 1.8));
        WidenWindow(alert, 1.5);
        return;
    }
    sender->setAlertMessageTextValue(Localizer::text(
        m_delegate != nullptr ? "ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_COPY_FAILED"
                              : "ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_NAMECHANGE_FAILED"));
}
