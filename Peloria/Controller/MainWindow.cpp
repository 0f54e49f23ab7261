#include "MainWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "PlaceholderPanes.h"
#include "ProcessingView.h"

namespace {

// The notifications the window shows until the full dispatch is wired: the camera's name and
// battery, and the folder search's start and end.
void PlaceholderNotify(NotifyCode code, void* userParam, intptr_t arg1, intptr_t, intptr_t) {
    auto* window = static_cast<MainWindow*>(userParam);
    MainWindowController& controller = window->controller();
    switch (code) {
    case NOTIFY_CAMERA_CONNECTED: {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(arg1));
        controller.postToMain([window, name] { window->setCameraTitle(name, QString()); });
        break;
    }
    case NOTIFY_CAMERA_DISCONNECTED:
        controller.postToMain([window] { window->setCameraTitle(QString(), QString()); });
        break;
    case NOTIFY_FOLDER_SEARCH_PROGRESS:
        controller.setIsFolderSearching(true);
        break;
    case NOTIFY_FOLDER_SEARCH_FINISHED: {
        const std::string folder = reinterpret_cast<const char*>(arg1);
        controller.postToMain([&controller, folder] {
            controller.thumbnailPainView().setSelectedPath(folder);
            controller.thumbnailPainView().setDataSource(controller.thumbnailListCommands().loadThumbnailData(
                controller.sortOrder, controller.filterCondition));
            controller.setIsFolderSearching(false);
        });
        break;
    }
    default:
        break;
    }
}

} // namespace

MainWindow::MainWindow(mainWindowDelegate& delegate, Dispatcher& dispatcher, IDialogService& dialogs)
    : m_leftPain(new PlaceholderLeftPain), m_previewPain(new PlaceholderPreviewPain),
      m_thumbnailPain(new PlaceholderThumbnailPain), m_rawSettingPain(new PlaceholderRawSettingPain),
      m_titlePain(new QLabel), m_mainSplitView(new QSplitter(Qt::Horizontal)),
      m_connectedCameraName(new QLabel) {
    setObjectName("MainWindowController");
    setMinimumSize(800, 500);

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    m_titlePain->setObjectName("titlePainView");
    m_titlePain->setMinimumHeight(48);
    m_titlePain->setMargin(8);
    m_titlePain->setStyleSheet(
        "background-color: rgb(30,30,30); color: rgb(230,230,230); font-weight: bold;");
    leftLayout->addWidget(m_titlePain);
    auto* folderSelectSplitView = new QSplitter(Qt::Vertical);
    folderSelectSplitView->setObjectName("FolderSelectSplitView");
    folderSelectSplitView->addWidget(m_leftPain);
    leftLayout->addWidget(folderSelectSplitView, 1);

    auto* thumbnailSplitView = new QSplitter(Qt::Vertical);
    thumbnailSplitView->setObjectName("ThumbnailSplitView");
    thumbnailSplitView->addWidget(m_previewPain);
    thumbnailSplitView->addWidget(m_thumbnailPain);
    thumbnailSplitView->setStretchFactor(0, 3);
    thumbnailSplitView->setStretchFactor(1, 1);

    m_mainSplitView->setObjectName("MainSplitView");
    m_mainSplitView->addWidget(left);
    m_mainSplitView->addWidget(thumbnailSplitView);
    m_mainSplitView->addWidget(m_rawSettingPain);
    m_mainSplitView->setStretchFactor(1, 1);
    m_mainSplitView->setSizes({240, 600, 260});
    setCentralWidget(m_mainSplitView);

    m_connectedCameraName->setObjectName("connectedCameraName");
    m_connectedCameraName->setContentsMargins(8, 0, 8, 0);
    menuBar()->setCornerWidget(m_connectedCameraName, Qt::TopRightCorner);

    m_progressIndicatorView = new ProcessingView(this);
    m_progressIndicatorView->hide();
    m_progressThumbnailPainView = new ProcessingView(m_thumbnailPain);
    m_progressThumbnailPainView->hide();
    setCameraTitle(QString(), QString());

    MainWindowPanes panes{*m_thumbnailPain,  *m_previewPain, *m_previewPain,
                          *m_rawSettingPain, *m_leftPain,    *m_leftPain};
    m_controller = std::make_unique<MainWindowController>(delegate, *this, panes, dispatcher, dialogs);
    m_controller->setNotifyCallback(&PlaceholderNotify, this);
    m_controller->windowDidLoad();
}

MainWindow::~MainWindow() = default;

void MainWindow::setCameraTitle(const QString& cameraName, const QString& battery) {
    m_connectedCameraName->setText(cameraName);
    // The menu bar sizes its corner widget only when the widget is set.
    m_connectedCameraName->adjustSize();
    menuBar()->setCornerWidget(m_connectedCameraName, Qt::TopRightCorner);
    QString text = cameraName.isEmpty() ? QString("No camera") : cameraName;
    if (!battery.isEmpty())
        text += "   " + battery;
    m_titlePain->setText(text);
}

QString MainWindow::cameraTitle() const {
    return m_connectedCameraName->text();
}

void MainWindow::setWindowTitle(const std::string& title) {
    QMainWindow::setWindowTitle(QString::fromStdString(title));
}

double MainWindow::minimumWidth() const {
    return QMainWindow::minimumWidth();
}

double MainWindow::primaryBottom() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? primary->geometry().bottom() + 1 : 0;
}

std::vector<ScreenFrames> MainWindow::screens() const {
    std::vector<ScreenFrames> result;
    const double bottom = primaryBottom();
    QList<QScreen*> list = QGuiApplication::screens();
    // The primary screen first: it is the main screen.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        list.removeAll(primary);
        list.prepend(primary);
    }
    for (const QScreen* screen : list) {
        const QRect whole = screen->geometry();
        const QRect visible = screen->availableGeometry();
        result.push_back({ToYUp(whole.x(), whole.y(), whole.width(), whole.height(), bottom),
                          ToYUp(visible.x(), visible.y(), visible.width(), visible.height(), bottom)});
    }
    return result;
}

ScreenRect MainWindow::frame() const {
    const QRect box = geometry();
    return ToYUp(box.x(), box.y(), box.width(), box.height(), primaryBottom());
}

void MainWindow::setFrame(const ScreenRect& frame) {
    setGeometry(static_cast<int>(frame.x), static_cast<int>(ToYDownTop(frame, primaryBottom())),
                static_cast<int>(frame.width), static_cast<int>(frame.height));
}

void MainWindow::enterFullScreen(const ScreenRect& screenFrame) {
    setFrame(screenFrame);
    setWindowState(windowState() | Qt::WindowFullScreen);
}

bool MainWindow::isProgressIndicatorViewHidden() const {
    return m_progressIndicatorView->isHidden();
}

void MainWindow::setProgressIndicatorViewHidden(bool hidden) {
    m_progressIndicatorView->setGeometry(rect());
    m_progressIndicatorView->raise();
    m_progressIndicatorView->setVisible(!hidden);
}

void MainWindow::setViewColor() {
    m_progressIndicatorView->setAttribute(Qt::WA_TranslucentBackground);
}

void MainWindow::showWindow() {
    show();
    raise();
    activateWindow();
}

void MainWindow::restoreActiveThumbnail(const std::string& path) {
    m_controller->thumbnailListCommands().restoreActiveThumbnail(path);
}

void MainWindow::changeFolderRefresh(const std::string& folder) {
    m_controller->thumbnailListCommands().changeFolderRefresh(folder);
}

void MainWindow::closeTooltip() {
    m_controller->previewCommands().closeTooltip();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The window stays until the application has finished; the application ends then.
    m_controller->windowShouldClose();
    event->ignore();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    m_controller->keyDown(event->key());
}

void MainWindow::keyReleaseEvent(QKeyEvent* event) {
    m_controller->keyUp(event->key());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    m_progressIndicatorView->setGeometry(rect());
    m_progressThumbnailPainView->setGeometry(m_thumbnailPain->rect());
}
