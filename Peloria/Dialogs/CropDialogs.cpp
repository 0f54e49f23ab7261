/*
 * Runs the dialogs around saving a crop: a confirmation with Save, Save As and Cancel, and two
 * alerts that share one layout. Save asks through the overwrite alert before it passes on the
 * source path; Save As suggests a free file name and passes on the path chosen in the save panel.
 * The writing itself is left to the m_save callback. The helpers at the top size the windows and
 * convert between Qt's downward y axis and the upward one used for stored positions, so a window
 * must have its final size before it is placed.
 */
#include "CropDialogs.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "DebugLog.h"
#include "DialogWindow.h"

namespace {

constexpr int kTagSave = 3;
constexpr int kTagSaveAs = 4;

QLabel* AddField(QWidget* parent, QVBoxLayout* layout) {
    QLabel* field = DialogWindow::makeTextField(parent);
    layout->addWidget(field);
    return field;
}

} // namespace

// For "/photos/A01.ORW" the stem is "A01". If "/photos/A01(1).tif" exists, number 1 is taken and
// the result is "A01(2).jpg", a bare name without the folder.
std::string CropSaveAsFileName(const std::string& sourcePath,
                               const std::function<bool(const std::string&)>& exists) {
    const size_t slash = sourcePath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : sourcePath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // A dot in first place starts a hidden file's name, not an extension, so ".crop" is kept whole
    // and gives ".crop(1).jpg".
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    for (uint64_t n = 1;; ++n) {
        const std::string candidate = stem + "(" + std::to_string(n) + ")";
        bool taken = false;
        // A number is free only when none of the three files exists, although the result is always
        // a .jpg; the new crop therefore never shares its stem with one of the other two kinds.
        for (const char* extension : {".ORW", ".jpg", ".tif"})
            if (exists(folder + candidate + extension)) {
                taken = true;
                break;
            }
        if (!taken)
            return candidate + ".jpg";
    }
}

void FitWindowToContents(QWidget* window) {
    // Polishing applies style and fonts, which Qt otherwise delays until the first show; the size
    // hints used below would be measured with the wrong fonts.
    window->ensurePolished();
    for (QWidget* child : window->findChildren<QWidget*>())
        child->ensurePolished();
    if (window->layout() != nullptr)
        window->layout()->activate();
    window->adjustSize();
    // A hidden window gets its resize event only when shown: its children are placed now.
    if (window->layout() != nullptr)
        window->layout()->setGeometry(window->rect());
}

void WidenWindow(QWidget* window, double widthFactor) {
    const int width = qRound(window->width() * widthFactor);
    // Wrapped text needs fewer lines in a wider window, so the height is asked for again at the
    // new width. The -1 marks a window whose height does not depend on its width, and the current
    // height is then kept.
    const int height = window->hasHeightForWidth() ? window->heightForWidth(width) : -1;
    window->resize(width,
                   height > 0 ? std::max(height, window->minimumSizeHint().height()) : window->height());
    if (window->layout() != nullptr)
        window->layout()->setGeometry(window->rect());
}

void MoveWindowToOrigin(QWidget* window, const ScreenPoint& origin) {
    const QRect frame = window->frameGeometry();
    const ScreenRect placed{origin.x, origin.y, static_cast<double>(frame.width()),
                            static_cast<double>(frame.height())};
    // The frame's height enters the conversion to a top edge, so resizing the window after this
    // call would shift its lower edge away from the origin.
    window->move(qRound(placed.x), qRound(ToYDownTop(placed, UIUtility::primaryScreenBottom())));
}

ScreenRect WindowFrameYUp(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    return ToYUp(frame.x(), frame.y(), frame.width(), frame.height(), UIUtility::primaryScreenBottom());
}

ScreenRect VisibleFrameYUp(const QWidget* window) {
    const QScreen* screen = window->screen();
    // A window without a screen gives a default ScreenRect, which callers have to expect.
    if (screen == nullptr)
        return {};
    const QRect visible = screen->availableGeometry();
    return ToYUp(visible.x(), visible.y(), visible.width(), visible.height(),
                 UIUtility::primaryScreenBottom());
}

std::unique_ptr<DialogWindow> CropAlertBase::loadAlertWindow(const char* name, bool withSize) {
    auto window = std::make_unique<DialogWindow>();
    window->setObjectName(name);
    window->setMinimumWidth(400);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    m_view = window.get();
    m_txtMessage = AddField(window.get(), layout);
    m_txtFileName = AddField(window.get(), layout);
    // Without the size line m_txtCropSize is not set here, so an alert loaded that way must not
    // use it.
    if (withSize)
        m_txtCropSize = AddField(window.get(), layout);
    auto [buttons, ok, cancel] = DialogWindow::makeOkCancelRow(window.get());
    layout->addLayout(buttons);
    attachButtons(window.get(), ok, cancel);
    return window;
}

void CropAlertBase::setUpAlert(const char* titleKey, const char* messageKey,
                               std::initializer_list<QWidget*> coloured) {
    activateIfNeeded();
    window()->setWindowTitle(Localizer::text(titleKey));
    m_txtMessage->setText(Localizer::text(messageKey));
    btnOKConfirm()->setText(Localizer::text("BUTTON_OK"));
    btnCancelConfirm()->setText(Localizer::text("BUTTON_CANCEL"));
    // The fields are copied into a vector because the array behind an initializer_list ends with
    // the caller's statement, while the queued colouring may run later.
    queueSetViewColor([this, fields = std::vector<QWidget*>(coloured)] {
        for (QWidget* field : fields)
            ApplyDialogColors(m_view, {field});
    });
    clearInitWindowPos();
}

std::unique_ptr<DialogWindow> CropSizeAlertWindowController::loadWindow() {
    return loadAlertWindow("CropSizeAlertWindowController", true);
}

void CropSizeAlertWindowController::windowDidLoad() {
    setUpAlert("CROP_CONFIRM_TITLE", "ERROR_ALERT_MESSAGE_WARN_MINIMUM_CROP_FRAME",
               {m_txtMessage, m_txtFileName, m_txtCropSize});
}

int32_t CropSizeAlertWindowController::doModalAtWindowPos() {
    // The call to window() comes first so that the window exists and can be placed before the
    // modal run starts.
    MoveWindowToOrigin(window(), m_windowPos);
    return doModal();
}

std::unique_ptr<DialogWindow> CropAlertWindowController::loadWindow() {
    return loadAlertWindow("CropAlertWindowController", false);
}

void CropAlertWindowController::windowDidLoad() {
    m_txtMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_txtFileName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setUpAlert("CROP_OVERWRITE_CONFIRM_TITLE", "CROP_OVERWRITE_CONFIRM_MSG", {m_txtMessage});
}

CropConfirmWindowController::CropConfirmWindowController() {
    // Default hooks for the two questions to the user. Both lambdas keep this, so they are valid
    // only as long as the controller lives.
    m_overwrite = [this](const std::string& fileName) { return showCropAlertWindow(fileName); };
    m_savePanel = [this](const std::string& folder, const std::string& name) -> std::optional<std::string> {
        QString path = QFileDialog::getSaveFileName(
            window(), QString(), QString::fromStdString(folder + "/" + name), QStringLiteral("JPEG (*.jpg)"));
        // Qt returns an empty path when the panel is cancelled; nullopt carries that to onSaveAs.
        if (path.isEmpty())
            return std::nullopt;
        if (!path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive))
            path += QStringLiteral(".jpg");
        return path.toStdString();
    };
}

std::unique_ptr<DialogWindow> CropConfirmWindowController::loadWindow() {
    auto window = std::make_unique<DialogWindow>();
    window->setObjectName("CropConfirmWindowController");
    window->setMinimumWidth(420);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    m_view = window.get();
    m_txtMessage = AddField(window.get(), layout);
    m_txtFileName = AddField(window.get(), layout);
    m_txtCropSize = AddField(window.get(), layout);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btnCancel = DialogWindow::makeButton(window.get(), DialogResultCancel);
    m_btnSaveAs = DialogWindow::makeButton(window.get(), kTagSaveAs);
    m_btnSave = DialogWindow::makeButton(window.get(), kTagSave);
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnSaveAs);
    buttons->addWidget(m_btnSave);
    layout->addLayout(buttons);
    QObject::connect(m_btnSave, &QPushButton::clicked, [this] { onSave(); });
    QObject::connect(m_btnSaveAs, &QPushButton::clicked, [this] { onSaveAs(); });
    QObject::connect(m_btnCancel, &QPushButton::clicked, [this] { onCancel(); });
    window->onKeyDown = [this](int key) { return keyDown(key); };
    return window;
}

void CropConfirmWindowController::windowDidLoad() {
    queueSetViewColor([this] { ApplyDialogColors(m_view, {m_txtMessage, m_txtFileName, m_txtCropSize}); });
    // Return acts on the focused button, so an immediate Return opens Save As and does not start
    // replacing the source.
    m_btnSaveAs->setFocus();
}

bool CropConfirmWindowController::keyDown(int key) {
    if (key == Qt::Key_Escape) {
        if (!m_btnCancel->isHidden())
            onCancel();
        // Escape counts as handled even while Cancel is hidden, so in that state the key does
        // nothing.
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // Return follows the focus. With the focus on neither save button, or nowhere, it falls to
    // Cancel, so nothing is saved without a deliberate choice.
    const QWidget* focused = window()->focusWidget();
    if (focused == m_btnSave)
        performClick(m_btnSave);
    else if (focused == m_btnSaveAs)
        performClick(m_btnSaveAs);
    else
        performClick(m_btnCancel);
    return true;
}

void CropConfirmWindowController::setEnabledUI(bool enabled) {
    // Called only for its effect: it makes sure the window is loaded, as the button pointers are
    // set in loadWindow.
    window();
    m_btnSave->setEnabled(enabled);
    m_btnSaveAs->setEnabled(enabled);
    m_btnCancel->setEnabled(enabled);
}

int32_t CropConfirmWindowController::showCropAlertWindow(const std::string& fileName) {
    CropAlertWindowController alert;
    // Loads the alert so that its file name label exists. The order from here matters: the text
    // decides the size, and the size is needed for the position.
    alert.window();
    alert.txtFileName()->setText(QString::fromStdString(fileName));
    FitWindowToContents(alert.window());
    const ScreenRect own = WindowFrameYUp(window());
    // The y axis points up here, so the alert's lower left corner lands 50 to the right of this
    // window's and 25 below it.
    MoveWindowToOrigin(alert.window(), {own.x + 50, own.y - 25});
    QScreen* screen = window()->screen();
    if (screen != nullptr)
        alert.window()->move(UIUtility::checkOverhangScreen(alert.window(), screen));
    return alert.doModal();
}

void CropConfirmWindowController::onSave() {
    // A source the registry no longer gave a path for cannot be replaced.
    if (m_sourcePath.empty())
        return;
    const std::filesystem::path source(m_sourcePath);
    // The question shows only the file name, but the full source path is what gets saved to. Any
    // result other than OK leaves the source untouched.
    if (m_overwrite(source.filename().string()) != DialogResultOK)
        return;
    if (m_save)
        m_save(m_sourcePath);
}

void CropConfirmWindowController::onSaveAs() {
    if (m_sourcePath.empty())
        return;
    const std::filesystem::path source(m_sourcePath);
    const std::string name = CropSaveAsFileName(m_sourcePath, [](const std::string& path) {
        return std::filesystem::exists(std::filesystem::path(path));
    });
    // The panel opens in the source's folder with the free name filled in. The user may change
    // both, so only the returned path is used from here on.
    const std::optional<std::string> chosen = m_savePanel(source.parent_path().string(), name);
    if (!chosen) {
        PLR_TRACE_LOG("cancel save as.");
        return;
    }
    PLR_TRACE_LOG("file saved '%s'", chosen->c_str());
    // The callback is optional; without one the choice is logged and nothing is written.
    if (m_save)
        m_save(*chosen);
}
