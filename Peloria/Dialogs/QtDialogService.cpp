#include "QtDialogService.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include <utility>

#include "Common/Localizer.h"
#include "DialogWindow.h"
#include "ErrorAlertWindowController.h"
#include "FolderLodingAlertWindowController.h"
#include "PLRAlertWindowController.h"
#include "PLRConfirmWindowController.h"
#include "ProfileNameInputWindowController.h"
#include "MainController.h"
#include "PreferenceWindowWidget.h"
#include "ProgressGenericWindowWidget.h"

namespace {

QString Text(const std::string& key) {
    return key.empty() ? QString() : Localizer::text(key.c_str());
}

std::string Value(const DialogRequest& request, const char* key) {
    const auto found = request.values.find(key);
    return found != request.values.end() ? found->second : std::string();
}

// The message of a request: its key's text, followed by the texts shown as they are (a blank line
// between them unless the request names its separator).
QString MessageText(const DialogRequest& request) {
    QString message = Text(request.messageKey);
    const auto separator = request.values.find("textSeparator");
    const QString between = separator != request.values.end() ? QString::fromStdString(separator->second)
                                                              : QStringLiteral("\n\n");
    for (const std::string& text : request.texts)
        message += (message.isEmpty() ? "" : between) + QString::fromStdString(text);
    return message;
}

class NoProgressWindow : public IProgressWindow {
public:
    void setProgress(int32_t, int32_t) override {}
    void setText(const std::string&, const std::string&) override {}
    void close() override {}
};

} // namespace

class QtDialogService::AttentionDelegate : public AlertWindowControllerDelegate {
public:
    explicit AttentionDelegate(QtDialogService& owner) : m_owner(owner) {}
    void delegateAlertWindowControllerClose(BaseAlertWindowController*, int64_t status) override {
        if (m_owner.m_attentionClosed)
            m_owner.m_attentionClosed(static_cast<int32_t>(status));
    }
    void delegateAlertWindowControllerSetPreviewMode(BaseAlertWindowController*, int32_t) override {}
    void delegateAlertWindowControllerConfirmStopConvert(BaseAlertWindowController*) override {}
    void delegateAlertWindowControllerConfirmStopCopyImage(BaseAlertWindowController*) override {}
    void delegateAlertWindowControllerConfirmStopDeleteImage(BaseAlertWindowController*) override {}
    bool delegateAlertWindowControllerConfirmConvertCancel() override { return false; }
    void delegateAlertWindowControllerStopConvert(BaseAlertWindowController*) override {}
    void delegateAlertWindowControllerStopCopyImage(BaseAlertWindowController*) override {}
    void delegateAlertWindowControllerStopDeleteImage(BaseAlertWindowController*) override {}
    void delegateAlertWindowControllerContinueConvert(BaseAlertWindowController*) override {}
    void delegateAlertWindowControllerContinueCopyImage(BaseAlertWindowController*) override {}
    void delegateAlertWindowControllerContinueDeleteImage(BaseAlertWindowController*) override {}

private:
    QtDialogService& m_owner;
};

QtDialogService::QtDialogService() : m_attentionDelegate(std::make_unique<AttentionDelegate>(*this)) {}

QtDialogService::~QtDialogService() = default;

DialogAnswer QtDialogService::runDialog(const DialogRequest& request) {
    if (request.kind == "FolderLodingAlertWindowController") {
        FolderLodingAlertWindowController dialog;
        dialog.window();
        dialog.setTitleTextValue(Text(request.windowTitleKey));
        dialog.setAlertMessageTextValue(FolderLodingAlertWindowController::folderMessage(
            request.texts.empty() ? std::string() : request.texts.front()));
        if (request.buttonKeys.size() >= 2) {
            dialog.btnOKConfirm()->setText(Text(request.buttonKeys[0]));
            dialog.btnCancelConfirm()->setText(Text(request.buttonKeys[1]));
        }
        return {runModal(request.kind, dialog), {}};
    }
    if (request.kind == "PLRAlertWindowController") {
        PLRAlertWindowController dialog;
        dialog.window();
        dialog.setTitleTextValue(Text(request.windowTitleKey));
        dialog.setAlertMessageTextValue(MessageText(request));
        if (Value(request, "hideCancel") != "0")
            dialog.btnCancelConfirm()->hide();
        if (Value(request, "widthFactor") == "1.5") {
            QWidget* window = dialog.window();
            window->resize(window->width() * 3 / 2, window->height());
        }
        return {runModal(request.kind, dialog), {}};
    }
    if (request.kind == "PreferenceWindowController") {
        PreferenceController* preferences = MainController::GetInstance().GetPreferenceController();
        if (preferences == nullptr)
            return {DialogResultCancel, {}};
        PreferenceWindowController controller(*preferences);
        PreferenceWindowWidget window(controller);
        return {window.exec() ? DialogResultOK : DialogResultCancel, {}};
    }
    if (request.kind == "PLRConfirmWindowController") {
        PLRConfirmWindowController dialog;
        dialog.window()->setWindowTitle(Text(request.windowTitleKey));
        dialog.setMessageTextValue(MessageText(request));
        if (!request.buttonKeys.empty())
            dialog.btnOKConfirm()->setText(Text(request.buttonKeys[0]));
        if (request.buttonKeys.size() >= 2)
            dialog.btnCancelConfirm()->setText(Text(request.buttonKeys[1]));
        return {runModal(request.kind, dialog), {}};
    }
    if (request.kind == "ProfileNameInputWindowController" && m_profileNameCore != nullptr) {
        ProfileNameInputWindowController dialog(*m_profileNameCore);
        dialog.profileName = QString::fromStdString(Value(request, "profileName"));
        dialog.saveProfilePath = QString::fromStdString(Value(request, "saveProfilePath"));
        dialog.windowTitle = Text(request.windowTitleKey);
        const int32_t result = runModal(request.kind, dialog);
        if (result != DialogResultOK)
            return {result, {}};
        return {result, {{"profileName", dialog.profileName.toStdString()}}};
    }
    return {DialogResultCancel, {}};
}

void QtDialogService::showDialog(const DialogRequest& request) {
    if (request.kind != "ErrorAlertWindowController")
        return;
    m_attention = std::make_unique<ErrorAlertWindowController>();
    const auto status = request.values.find("errorStatus");
    m_attention->setErrorStatus(status != request.values.end() ? std::stoll(status->second) : 3);
    m_attention->setDelegate(m_attentionDelegate.get());
    m_attention->window();
    m_attention->setTitleTextValue(Text(request.windowTitleKey));
    m_attention->setAlertTitleTextValue(Text(request.titleKey));
    m_attention->setAlertMessageTextValue(MessageText(request));
    m_attention->showWindow();
}

int32_t QtDialogService::runModal(const std::string& kind, ModalDialogController& dialog) {
    const std::string outerKind = std::exchange(m_modalKind, kind);
    ModalDialogController* outer = std::exchange(m_modal, &dialog);
    const int32_t result = dialog.doModal();
    m_modalKind = outerKind;
    m_modal = outer;
    return result;
}

void QtDialogService::closeDialog(const std::string& kind) {
    if (m_modal != nullptr && kind == m_modalKind) {
        m_modal->close();
        return;
    }
    if (kind == "ErrorAlertWindowController" && m_attention) {
        m_attention->close();
        // Closed from its own OK button: deleted once that handler has returned.
        ErrorAlertWindowController* closed = m_attention.release();
        QTimer::singleShot(0, [closed] { delete closed; });
    }
}

std::optional<std::string> QtDialogService::chooseFolder(const PathRequest& request) {
    const QString folder = QFileDialog::getExistingDirectory(nullptr, Text(request.titleKey),
                                                             QString::fromStdString(request.directory));
    if (folder.isEmpty())
        return std::nullopt;
    return folder.toStdString();
}

std::optional<std::string> QtDialogService::chooseSavePath(const PathRequest& request) {
    const QString start = QString::fromStdString(request.directory + "/" + request.fileName);
    const QString path = QFileDialog::getSaveFileName(nullptr, Text(request.titleKey), start);
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

std::unique_ptr<IProgressWindow> QtDialogService::openProgress(const ProgressRequest& request) {
    (void)request;
    return std::make_unique<NoProgressWindow>();
}

std::unique_ptr<IProgressGenericWindowView>
QtDialogService::openProgressGeneric(ProgressGenericWindowController& controller) {
    return std::make_unique<ProgressGenericWindowWidget>(controller);
}
