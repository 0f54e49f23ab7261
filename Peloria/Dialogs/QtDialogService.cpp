/*
 * Turns requests, made of a kind string, text keys, literal texts and string values, into Qt
 * windows, and their outcome into a result code with string values. Modal dialogs live on the
 * stack of the call that runs them; members point to the running ones, and each call puts the
 * outer value back, so closeDialog() and setDialogEnabled() can reach a dialog from code that runs
 * meanwhile. The error dialog and the tooltips do not block and are owned by the service. Kinds
 * whose core or dispatcher has not been set answer Cancel or get an inert progress window.
 * Positions in requests are y up and are converted for Qt.
 */
#include "QtDialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <utility>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "CropAreaInfo.h"
#include "CropDialogs.h"
#include "ConfirmAlertWindowController.h"
#include "CustomNameChangeWindowController.h"
#include "Views/CameraProfile/CopyProfileWindowWidget.h"
#include "DialogWindow.h"
#include "ErrorAlertWindowController.h"
#include "FolderLodingAlertWindowController.h"
#include "ImageDeleteORWConfirmWindowController.h"
#include "PLRAlertWindowController.h"
#include "PLRConfirmWindowController.h"
#include "ProfileNameInputWindowController.h"
#include "ProgressStatusCore.h"
#include "ProgressStatusWindowConroller.h"
#include "MainController.h"
#include "PreferenceWindowWidget.h"
#include "ProgressGenericWindowWidget.h"
#include "VersionInformationWindowController.h"
#include "Views/RawSettingPain/PickerWindowWidget.h"

namespace {

// An empty key means that the request leaves this text out, so the localizer is not asked.
QString Text(const std::string& key) {
    return key.empty() ? QString() : Localizer::text(key.c_str());
}

// A missing key reads as an empty string, so a test such as == "1" is simply false. Where absent
// and empty must differ, the callers check values.count() first.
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
    // The separator goes between parts only: a key text "A" with the texts "b" and "c" gives A,
    // blank line, b, blank line, c, while without a key text the result starts directly with b.
    for (const std::string& text : request.texts)
        message += (message.isEmpty() ? "" : between) + QString::fromStdString(text);
    return message;
}

// A missing value, one that is not a number and one out of range all read as 0, so placement code
// needs no error path.
double Double(const DialogRequest& request, const std::string& key) {
    const auto found = request.values.find(key);
    if (found == request.values.end())
        return 0.0;
    try {
        return std::stod(found->second);
    } catch (const std::exception&) {
        return 0.0;
    }
}

// The prefix "preview" reads previewX, previewY, previewWidth and previewHeight. Without these
// values the rectangle is all zeros, which callers can recognise by its width.
ScreenRect Rect(const DialogRequest& request, const std::string& prefix) {
    return {Double(request, prefix + "X"), Double(request, prefix + "Y"), Double(request, prefix + "Width"),
            Double(request, prefix + "Height")};
}

// A crop dialog centred over the preview, then kept on the main window's screen.
ScreenPoint CropDialogOrigin(const DialogRequest& request, QWidget* window) {
    // The size has to be final before the frame is measured, because both the centring and the
    // overhang are worked out from it.
    FitWindowToContents(window);
    const ScreenRect frame = WindowFrameYUp(window);
    const ScreenPoint centred = CenterOverFrame(Rect(request, "preview"), frame.width, frame.height);
    return OverhangOrigin({centred.x, centred.y, frame.width, frame.height}, Rect(request, "screen"),
                          Rect(request, "visible"));
}

// An index past the end gives an empty text, so a short request leaves a label blank.
QString TextAt(const DialogRequest& request, size_t index) {
    return index < request.texts.size() ? QString::fromStdString(request.texts[index]) : QString();
}

// The window's top right corner on a point, the window kept on the visible frame of the screen
// there.
void PlaceTopRightCorner(QWidget* window, const ScreenPoint& corner) {
    const double bottom = UIUtility::primaryScreenBottom();
    // The corner is y up and Qt's screens are y down: with the bottom at 1080, a corner at y 780
    // is looked up at y 300. A point on no screen falls back to the primary one.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(qRound(corner.x), qRound(bottom - corner.y)));
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // Leaves out the room that panels and docks reserve; it is y down and is flipped below to
    // match the corner.
    const QRect visible = screen->availableGeometry();
    MoveWindowToOrigin(window, TopRightCornerOrigin(corner, WindowFrameYUp(window),
                                                    ToYUp(visible.x(), visible.y(), visible.width(),
                                                          visible.height(), bottom)));
}

// The dialog's texts arrive through the main queue: once they are in, the window takes the size
// they need, widened by the factor; given a corner, its top right corner goes there.
void FitToTexts(QWidget* window, double widthFactor, std::optional<ScreenPoint> corner = std::nullopt) {
    // The window is the timer's context, so the call is dropped if the window is deleted first.
    // For a modal dialog it is queued before the modal loop starts and runs inside it.
    QTimer::singleShot(0, window, [window, widthFactor, corner] {
        // A window already placed keeps its centre.
        const QPoint centre = window->frameGeometry().center();
        // Read together with the centre before any resizing, since both describe the window as the
        // user last saw it.
        const bool placed = window->isVisible();
        FitWindowToContents(window);
        if (widthFactor != 1.0)
            WidenWindow(window, widthFactor);
        // A corner takes precedence over the old centre. Otherwise a visible window is shifted by
        // the difference of the centres: if widening moved the centre from x 500 to 560, the
        // window goes back by 60.
        if (corner)
            PlaceTopRightCorner(window, *corner);
        else if (placed)
            window->move(window->pos() + centre - window->frameGeometry().center());
    });
}

// Stands in when no real progress window can be opened, so that the caller can report progress
// without checking for null.
class NoProgressWindow : public IProgressWindow {
public:
    void setProgress(int32_t, int32_t) override {}
    void setText(const std::string&, const std::string&) override {}
    void close() override {}
};

// The stop confirmation's answer: OK stops, Cancel (or any other close) goes on.
class ConfirmStopAnswer : public AlertWindowControllerDelegate {
public:
    int32_t result = DialogResultCancel;
    void delegateAlertWindowControllerClose(BaseAlertWindowController*, int64_t) override {}
    void delegateAlertWindowControllerSetPreviewMode(BaseAlertWindowController*, int32_t) override {}
    void delegateAlertWindowControllerConfirmStopConvert(BaseAlertWindowController*) override {}
    void delegateAlertWindowControllerConfirmStopCopyImage(BaseAlertWindowController*) override {}
    void delegateAlertWindowControllerConfirmStopDeleteImage(BaseAlertWindowController*) override {}
    bool delegateAlertWindowControllerConfirmConvertCancel() override { return false; }
    // Each kind of batch has its own stop and continue callbacks, but they all end in the same
    // result, so the caller need not know which batch was asked about.
    void delegateAlertWindowControllerStopConvert(BaseAlertWindowController* sender) override {
        Answer(sender, true);
    }
    void delegateAlertWindowControllerStopCopyImage(BaseAlertWindowController* sender) override {
        Answer(sender, true);
    }
    void delegateAlertWindowControllerStopDeleteImage(BaseAlertWindowController* sender) override {
        Answer(sender, true);
    }
    void delegateAlertWindowControllerContinueConvert(BaseAlertWindowController* sender) override {
        Answer(sender, false);
    }
    void delegateAlertWindowControllerContinueCopyImage(BaseAlertWindowController* sender) override {
        Answer(sender, false);
    }
    void delegateAlertWindowControllerContinueDeleteImage(BaseAlertWindowController* sender) override {
        Answer(sender, false);
    }

private:
    // Stores the result before closing, because runDialog() reads it as soon as the close ends
    // exec().
    void Answer(BaseAlertWindowController* sender, bool stop) {
        result = stop ? DialogResultOK : DialogResultCancel;
        // isWindowLoaded() is asked first, as window() would load a window just to find it hidden.
        // A window no longer visible is not closed a second time.
        if (sender != nullptr && sender->isWindowLoaded() && sender->window()->isVisible())
            sender->close();
    }
};

} // namespace

// Passes the error dialog's close status to the callback held by the service. One object serves
// the successive error dialogs, and the batch callbacks of the interface are left empty.
class QtDialogService::AttentionDelegate : public AlertWindowControllerDelegate {
public:
    explicit AttentionDelegate(QtDialogService& owner) : m_owner(owner) {}
    void delegateAlertWindowControllerClose(BaseAlertWindowController*, int64_t status) override {
        // The callback is looked up at each close, so one that is set or replaced while the dialog
        // is open takes effect.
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

// Each branch builds its dialog on the stack, fills it, blocks until it is closed and copies out
// what the caller needs, because the dialog is gone on return. Branches compare the kind in turn,
// and a kind that matches none ends as Cancel.
DialogAnswer QtDialogService::runDialog(const DialogRequest& request) {
    if (request.kind == "FolderLodingAlertWindowController") {
        FolderLodingAlertWindowController dialog;
        // Loads the window first, so that the labels and buttons used below exist.
        dialog.window();
        dialog.setTitleTextValue(Text(request.windowTitleKey));
        dialog.setAlertMessageTextValue(FolderLodingAlertWindowController::folderMessage(
            request.texts.empty() ? std::string() : request.texts.front()));
        // The captions are replaced as a pair: a request with a single key keeps both of the
        // dialog's own.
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
        // Hidden is the default: Cancel stays only when the value is exactly "0", and a request
        // without it shows OK alone.
        if (Value(request, "hideCancel") != "0")
            dialog.btnCancelConfirm()->hide();
        // Only the exact text "1.5" widens the window; any other value keeps the fitted width.
        FitToTexts(dialog.window(), Value(request, "widthFactor") == "1.5" ? 1.5 : 1.0);
        return {runModal(request.kind, dialog), {}};
    }
    if (request.kind == "CropSizeAlertWindowController") {
        CropSizeAlertWindowController dialog;
        dialog.window();
        dialog.window()->setWindowTitle(Text(request.windowTitleKey));
        dialog.txtFileName()->setText(TextAt(request, 0));
        dialog.txtCropSize()->setText(TextAt(request, 1));
        // Comes after the texts, since the origin depends on the size they give the window.
        dialog.setWindowPos(CropDialogOrigin(request, dialog.window()));
        // This dialog starts through doModalAtWindowPos(), so it does by hand what runModal() does
        // for the others: register itself, then restore the outer dialog.
        const std::string outerKind = std::exchange(m_modalKind, request.kind);
        ModalDialogController* outer = std::exchange(m_modal, &dialog);
        const int32_t result = dialog.doModalAtWindowPos();
        m_modalKind = outerKind;
        m_modal = outer;
        return {result, {}};
    }
    if (request.kind == kConfirmStopKind) {
        ConfirmAlertWindowController dialog;
        ConfirmStopAnswer answer;
        dialog.setIsCopyProcess(Value(request, "isCopyProcess") == "1");
        dialog.setIsDeleteProcess(Value(request, "isDeleteProcess") == "1");
        dialog.setDelegate(&answer);
        DialogWindow* window = dialog.window();
        window->setWindowModality(Qt::ApplicationModal);
        // The return value of exec() is not used; the answer is what the delegate recorded, which
        // stays Cancel if no button reported one.
        window->exec();
        return {answer.result, {}};
    }
    if (request.kind == kDeleteQuestionKind) {
        ImageDeleteORWConfirmWindowController dialog(*this, request.texts.empty() ? std::string()
                                                                                  : request.texts.front());
        std::optional<QPoint> origin;
        // Both coordinates are needed; with only one of them no origin is passed on.
        if (request.values.count("originX") != 0 && request.values.count("originY") != 0) {
            // Given y up, from the primary screen's bottom edge.
            const QScreen* screen = QGuiApplication::primaryScreen();
            const int screenHeight = screen != nullptr ? screen->geometry().height() : 0;
            const int height = dialog.window()->sizeHint().height();
            // The value is the window's bottom edge, so the height is taken off as well: on a
            // screen 1080 high, originY 300 and height 150 give a top edge of 1080 - 300 - 150 =
            // 630.
            origin = QPoint(std::stoi(Value(request, "originX")),
                            screenHeight - std::stoi(Value(request, "originY")) - height);
        }
        const uint64_t flags = dialog.runModal(origin);
        // The result is OK whatever was chosen. The choice itself travels in "flags" as a decimal
        // number, which the caller has to read.
        return {DialogResultOK, {{"flags", std::to_string(flags)}}};
    }
    if (request.kind == "VersionInformationWindowController") {
        VersionInformationWindowController about;
        about.setParentWindow(DialogMainWindow());
        about.runModal();
        return {DialogResultOK, {}};
    }
    if (request.kind == "PreferenceWindowController") {
        // Without a preference controller there is nothing to edit, and the request counts as
        // cancelled.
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
        // Here the captions are independent: one key renames OK alone, two rename both buttons.
        if (!request.buttonKeys.empty())
            dialog.btnOKConfirm()->setText(Text(request.buttonKeys[0]));
        if (request.buttonKeys.size() >= 2)
            dialog.btnCancelConfirm()->setText(Text(request.buttonKeys[1]));
        return {runModal(request.kind, dialog), {}};
    }
    // Run without a query, so the dialog gets no delegate.
    if (request.kind == "CustomNameChangeWindowController")
        return runQueryDialog(request, {});
    if (request.kind == "CopyProfileWindowController")
        return runCopyProfile(request);
    // Without a core the test fails and the request drops to the final Cancel.
    if (request.kind == "ProfileNameInputWindowController" && m_profileNameCore != nullptr) {
        ProfileNameInputWindowController dialog(*m_profileNameCore);
        dialog.profileName = QString::fromStdString(Value(request, "profileName"));
        dialog.saveProfilePath = QString::fromStdString(Value(request, "saveProfilePath"));
        dialog.windowTitle = Text(request.windowTitleKey);
        const int32_t result = runModal(request.kind, dialog);
        // The name goes in and comes back through the same field, but it is handed out only after
        // OK, so a cancelled edit does not reach the caller.
        if (result != DialogResultOK)
            return {result, {}};
        return {result, {{"profileName", dialog.profileName.toStdString()}}};
    }
    return {DialogResultCancel, {}};
}

namespace {
// The slot-name dialog's OK handed to the caller's query, and its placement beside the dialog that
// opened it when the request gives that dialog's frames.
class SlotNameQuery : public CustomNameChangeWindowControllerDelegate {
public:
    // The request is kept by reference and must outlive this object, which holds because both last
    // for the runQueryDialog() call. The query is moved in and owned.
    SlotNameQuery(const DialogRequest& request, IDialogService::DialogQuery query)
        : m_request(request), m_query(std::move(query)) {}
    // Calling an empty std::function throws, so runQueryDialog() sets the delegate only when this
    // is true.
    bool hasQuery() const { return static_cast<bool>(m_query); }
    int64_t delegateCustomNameChangeCopyToCustomSettings(CustomNameChangeWindowController*,
                                                         const QString& customName) override {
        // The caller's return code goes back to the dialog unchanged.
        return m_query({{"customName", customName.toStdString()}});
    }
    void delegateCustomNameChangeSetWindowPos(CustomNameChangeWindowController* sender) override {
        // A width of 0 means that the request named no owner frame, and the window is then not
        // moved.
        const ScreenRect owner = Rect(m_request, "owner");
        if (owner.width <= 0)
            return;
        QWidget* window = sender->window();
        FitWindowToContents(window);
        MoveWindowToOrigin(window, SlotNameDialogOrigin(owner, Rect(m_request, "anchor"),
                                                        WindowFrameYUp(window), VisibleFrameYUp(window)));
    }

private:
    const DialogRequest& m_request;
    IDialogService::DialogQuery m_query;
};
} // namespace

// runDialog() sends the slot-name kind here and this sends every other kind there, so the two do
// not call each other in a circle. For those other kinds onQuery is not used.
DialogAnswer QtDialogService::runQueryDialog(const DialogRequest& request, DialogQuery onQuery) {
    if (request.kind != "CustomNameChangeWindowController")
        return runDialog(request);
    if (m_profileNameCore == nullptr || m_dispatcher == nullptr)
        return {DialogResultCancel, {}};
    CustomNameChangeWindowController dialog(*m_profileNameCore, *m_dispatcher);
    SlotNameQuery query(request, std::move(onQuery));
    if (query.hasQuery())
        dialog.setDelegate(&query);
    // A missing or non-numeric slot number throws here and cancels the request before any window
    // appears.
    try {
        dialog.lCustomNo = std::stoll(Value(request, "lCustomNo"));
    } catch (const std::exception&) {
        return {DialogResultCancel, {}};
    }
    // Set only when the request has the value; otherwise the dialog keeps its own initial name
    // instead of an empty one.
    if (request.values.count("profileName") != 0)
        dialog.profileName = QString::fromStdString(Value(request, "profileName"));
    dialog.window();
    dialog.initializeController();
    // Registered here in addition to runModal(), because closeDialog() needs the concrete type to
    // mark the dialog as disconnected before closing it.
    CustomNameChangeWindowController* outer = std::exchange(m_slotName, &dialog);
    const int32_t result = runModal(request.kind, dialog);
    m_slotName = outer;
    return {result, {}};
}

// The logic object and its widget are separate. The logic is the one registered, as closeDialog()
// talks to it and not to the widget, and it is declared first so that it outlives the widget that
// refers to it.
DialogAnswer QtDialogService::runCopyProfile(const DialogRequest& request) {
    if (m_copyProfileCore == nullptr)
        return {DialogResultCancel, {}};
    CopyProfileWindowController logic(*m_copyProfileCore, *this);
    logic.currentFileID = Value(request, "currentFileID");
    if (request.values.count("profileName") != 0)
        logic.profileName = Value(request, "profileName");
    if (request.values.count("profileSavePath") != 0)
        logic.profileSavePath = Value(request, "profileSavePath");
    CopyProfileWindowWidget widget(logic);
    CopyProfileWindowController* outer = std::exchange(m_copyProfile, &logic);
    const int64_t result = widget.runDialog();
    m_copyProfile = outer;
    return {static_cast<int32_t>(result), {}};
}

// The user's choice to save arrives through onAction, not through the return value, which is
// DialogResultNone however the dialog ends. Other kinds go to runDialog() without the action.
DialogAnswer QtDialogService::runActionDialog(const DialogRequest& request, DialogAction onAction) {
    if (request.kind != "CropConfirmWindowController")
        return runDialog(request);
    CropConfirmWindowController dialog;
    dialog.window();
    dialog.window()->setWindowTitle(Text(request.windowTitleKey));
    dialog.txtMessage()->setText(Text(request.messageKey));
    dialog.txtFileName()->setText(TextAt(request, 0));
    dialog.txtCropSize()->setText(TextAt(request, 1));
    // The keys are matched by position: Save, Save As, Cancel. Missing ones leave the caption as
    // it is, and any beyond the third are ignored.
    QPushButton* buttons[] = {dialog.btnSave(), dialog.btnSaveAs(), dialog.btnCancel()};
    for (size_t i = 0; i < request.buttonKeys.size() && i < 3; ++i)
        buttons[i]->setText(Text(request.buttonKeys[i]));
    dialog.setSourcePath(Value(request, "sourcePath"));
    // The handler holds its own copies of the action and the file id, so it does not depend on the
    // request.
    dialog.setSaveHandler([onAction, fileID = Value(request, "fileID")](const std::string& savePath) {
        if (onAction)
            onAction({{"fileID", fileID}, {"savePath", savePath}});
    });
    MoveWindowToOrigin(dialog.window(), CropDialogOrigin(request, dialog.window()));
    // Lets setDialogEnabled() and closeDialog() reach the dialog while runModal() blocks; the
    // previous pointer is put back afterwards.
    CropConfirmWindowController* outer = std::exchange(m_cropConfirm, &dialog);
    dialog.runModal();
    m_cropConfirm = outer;
    return {DialogResultNone, {}};
}

// The controller belongs to the caller and outlives the window, so whatever it holds can be read
// after the return. Without an origin the window is not moved.
void QtDialogService::runPicker(PickerWindowController& picker, std::optional<ScreenPoint> origin) {
    PickerWindowWidget window(picker);
    if (origin)
        MoveWindowToOrigin(&window, *origin);
    window.exec();
}

// Has an effect only while the crop confirmation runs, since the pointer is null otherwise; other
// kinds are ignored.
void QtDialogService::setDialogEnabled(const std::string& kind, bool enabled) {
    if (kind == "CropConfirmWindowController" && m_cropConfirm != nullptr)
        m_cropConfirm->setEnabledUI(enabled);
}

// Each tooltip is created at its first use and then kept, so repeated calls during a drag only
// change the texts and the position. showDialog() lets just two kinds through, so the else branch
// is the angle tooltip.
void QtDialogService::showTooltip(const DialogRequest& request) {
    TooltipWindowController* tooltip = nullptr;
    if (request.kind == "CropAreaInfo") {
        if (!m_cropArea)
            m_cropArea = std::make_unique<CropAreaInfo>();
        m_cropArea->window();
        m_cropArea->txtWidth()->setText(TextAt(request, 0));
        m_cropArea->txtHeight()->setText(TextAt(request, 1));
        m_cropArea->txtAngle()->setText(TextAt(request, 2));
        tooltip = m_cropArea.get();
    } else {
        if (!m_angleTooltip)
            m_angleTooltip = std::make_unique<PLRAngleTooltipWnd>();
        m_angleTooltip->window();
        m_angleTooltip->txtAngle()->setText(TextAt(request, 0));
        tooltip = m_angleTooltip.get();
    }
    QWidget* window = tooltip->window();
    // Mouse handling is set before the first show; while the tooltip stays visible, later calls
    // skip both steps.
    if (!window->isVisible()) {
        tooltip->setIgnoresMouseEvents(true);
        tooltip->showWindow();
    }
    // Measured after the new texts are in and the window is shown, so the placement uses the
    // current size.
    const ScreenRect frame = WindowFrameYUp(window);
    MoveWindowToOrigin(window, TooltipOrigin({Double(request, "mouseX"), Double(request, "mouseY")},
                                             frame.width, frame.height, Rect(request, "screen"),
                                             Rect(request, "visible"), Double(request, "offset")));
}

namespace {

// A tool window owned by the main window: the window manager keeps it above its owner until it is
// closed, and gives the focus back to the owner then. It is not the owner's child, so the owner's
// end does not delete it.
void FloatAboveMainWindow(QWidget* window) {
    QWidget* owner = DialogMainWindow();
    if (owner == nullptr)
        return;
    // Only the type bits are exchanged and the other window hints stay. Changing flags hides a
    // visible widget, so this has to run before showWindow().
    window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
    // winId() forces the native windows into being; until then windowHandle() can be null and
    // there would be nothing to link.
    window->winId();
    owner->winId();
    if (window->windowHandle() != nullptr)
        window->windowHandle()->setTransientParent(owner->windowHandle());
}

} // namespace

// Returns at once, unlike runDialog(). It handles the two tooltips and the error dialog and
// ignores any other kind.
void QtDialogService::showDialog(const DialogRequest& request) {
    if (request.kind == "CropAreaInfo" || request.kind == "PLRAngleTooltipWnd") {
        showTooltip(request);
        return;
    }
    if (request.kind != "ErrorAlertWindowController")
        return;
    // A dialog that replaces another gives the focus back to where the first one took it from.
    if (QWidget* active = QApplication::activeWindow();
        active != nullptr && active->objectName() != "ErrorAlertWindowController")
        m_attentionFocus = active;
    // The assignment deletes an error dialog that is still held, so there is at most one at a
    // time.
    m_attention = std::make_unique<ErrorAlertWindowController>();
    const auto status = request.values.find("errorStatus");
    m_attention->setErrorStatus(status != request.values.end() ? std::stoll(status->second) : 3);
    m_attention->setDelegate(m_attentionDelegate.get());
    FloatAboveMainWindow(m_attention->window());
    m_attention->setTitleTextValue(Text(request.windowTitleKey));
    m_attention->setAlertTitleTextValue(Text(request.titleKey));
    if (Value(request, "isList") == "1") {
        // Hundreds of lines scroll in the list, so the dialog and its OK stay on the screen.
        QStringList lines;
        for (const std::string& line : request.texts)
            lines.append(QString::fromStdString(line));
        m_attention->setWarningList(lines);
    } else {
        m_attention->setAlertMessageTextValue(MessageText(request));
    }
    m_attention->showWindow();
    std::optional<ScreenPoint> corner;
    // Both values are required. The point is used as the place for the dialog's top right corner,
    // not for its centre.
    if (request.values.count("mainWindowCenterX") != 0 && request.values.count("mainWindowCenterY") != 0)
        corner = ScreenPoint{Double(request, "mainWindowCenterX"), Double(request, "mainWindowCenterY")};
    FitToTexts(m_attention->window(), 1.0, corner);
}

// Registers the dialog for closeDialog() while doModal() blocks. If dialog A opens B, the members
// name B until B returns, and then A again, because each call keeps the outer values in its own
// locals.
int32_t QtDialogService::runModal(const std::string& kind, ModalDialogController& dialog) {
    const std::string outerKind = std::exchange(m_modalKind, kind);
    ModalDialogController* outer = std::exchange(m_modal, &dialog);
    const int32_t result = dialog.doModal();
    m_modalKind = outerKind;
    m_modal = outer;
    return result;
}

// Kinds with a pointer of their own are tried first, then the innermost modal dialog, then the
// error dialog. A kind that is not open is ignored, so a caller may ask without knowing.
void QtDialogService::closeDialog(const std::string& kind) {
    if (kind == "CropConfirmWindowController") {
        if (m_cropConfirm != nullptr)
            m_cropConfirm->close();
        return;
    }
    // The tooltip is closed but not deleted; the next showTooltip() uses the same object again.
    if (kind == "CropAreaInfo" && m_cropArea) {
        m_cropArea->close();
        return;
    }
    if (kind == "PLRAngleTooltipWnd" && m_angleTooltip) {
        m_angleTooltip->close();
        return;
    }
    if (kind == "CopyProfileWindowController") {
        if (m_copyProfile != nullptr) {
            // The mark is set before the close, so it is already in place when the closing code
            // runs.
            m_copyProfile->setDisconnected(true);
            m_copyProfile->closeWindow();
        }
        return;
    }
    if (kind == "CustomNameChangeWindowController") {
        if (m_slotName != nullptr) {
            m_slotName->setDisconnected(true);
            m_slotName->closeAlertWindow();
        }
        return;
    }
    // m_modalKind names the innermost dialog only, so one that lies beneath another does not match
    // until the upper one has returned.
    if (m_modal != nullptr && kind == m_modalKind) {
        m_modal->close();
        return;
    }
    if (kind == "ErrorAlertWindowController" && m_attention) {
        m_attention->close();
        // Closed from its own OK button: deleted once that handler has returned.
        ErrorAlertWindowController* closed = m_attention.release();
        // Since release() has already emptied m_attention, a second closeDialog() finds nothing
        // and a new showDialog() cannot delete the same object again.
        QTimer::singleShot(0, [closed] { delete closed; });
        // A window that has been hidden since then is not brought back.
        if (m_attentionFocus != nullptr && m_attentionFocus->isVisible())
            m_attentionFocus->activateWindow();
    }
}

std::optional<std::string> QtDialogService::chooseFolder(const PathRequest& request) {
    const QString folder = QFileDialog::getExistingDirectory(nullptr, Text(request.titleKey),
                                                             QString::fromStdString(request.directory));
    // Qt returns an empty string when the user cancels, which becomes nullopt here.
    if (folder.isEmpty())
        return std::nullopt;
    return folder.toStdString();
}

std::optional<std::string> QtDialogService::chooseSavePath(const PathRequest& request) {
    // The folder and the name are joined so that the dialog opens there with the name filled in:
    // "/photos" and "a.tif" give "/photos/a.tif". Qt itself asks before an existing file is
    // chosen.
    const QString start = QString::fromStdString(request.directory + "/" + request.fileName);
    const QString path = QFileDialog::getSaveFileName(nullptr, Text(request.titleKey), start);
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

// Maps the kind to a batch and returns the core as the progress window. The caller owns the core
// and, through it, the view, so both end together.
std::unique_ptr<IProgressWindow> QtDialogService::openProgress(const ProgressRequest& request) {
    std::optional<ProgressBatch> batch;
    if (request.kind == "ProgressStatusWindowConroller")
        batch = ProgressBatch::Convert;
    else if (request.kind == "CopyProgressStatusWindowController")
        batch = ProgressBatch::Copy;
    else if (request.kind == "ImageDeleteProgressWindowController")
        batch = ProgressBatch::Delete;
    if (!batch || m_dispatcher == nullptr)
        return std::make_unique<NoProgressWindow>();
    // The core comes first because the view refers to it. The raw pointer stays valid after the
    // move, which hands over ownership without moving the widget controller.
    auto core = std::make_unique<ProgressStatusCore>(*batch, request, *this, *m_dispatcher);
    auto view = std::make_unique<ProgressStatusWindowConroller>(*core);
    ProgressStatusWindowConroller* shown = view.get();
    // Modality takes effect when a window is shown, so it is set beforehand. attachView() also
    // comes before showWindow(), so the window appears with its initial state filled in.
    shown->window()->setWindowModality(Qt::ApplicationModal);
    core->attachView(std::move(view));
    shown->showWindow();
    return core;
}

std::unique_ptr<IProgressGenericWindowView>
QtDialogService::openProgressGeneric(ProgressGenericWindowController& controller) {
    // Needs neither the dispatcher nor a core of this service: the caller supplies the controller
    // and owns the returned view.
    return std::make_unique<ProgressGenericWindowWidget>(controller);
}
