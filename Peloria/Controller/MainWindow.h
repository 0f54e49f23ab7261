// The main window's widget: the panes in their splitters, the camera name at the right end of the
// menu bar, the busy overlays, and the window frame in y-up screen coordinates for the controller.
#pragma once

#include <QMainWindow>
#include <memory>

#include "AppDelegate.h"
#include "MainWindowController.h"

class QLabel;
class QSplitter;
class ProcessingView;
class PlaceholderLeftPain;
class PlaceholderPreviewPain;
class PlaceholderRawSettingPain;
class PlaceholderThumbnailPain;

class MainWindow : public QMainWindow, public IMainWindowView, public AppMainWindow {
public:
    MainWindow(mainWindowDelegate& delegate, Dispatcher& dispatcher, IDialogService& dialogs);
    ~MainWindow() override;

    MainWindowController& controller() { return *m_controller; }
    // The camera's name and battery text in the title pane and the title-bar accessory.
    void setCameraTitle(const QString& cameraName, const QString& battery);
    QString cameraTitle() const;

    // IMainWindowView.
    void setWindowTitle(const std::string& title) override;
    double minimumWidth() const override;
    std::vector<ScreenFrames> screens() const override;
    size_t mainScreenIndex() const override { return 0; }
    ScreenRect frame() const override;
    void setFrame(const ScreenRect& frame) override;
    bool isZoomed() const override { return isMaximized(); }
    bool isFullScreen() const override { return QMainWindow::isFullScreen(); }
    void performZoom() override { setWindowState(windowState() | Qt::WindowMaximized); }
    void enterFullScreen(const ScreenRect& screenFrame) override;
    bool isProgressIndicatorViewHidden() const override;
    void setProgressIndicatorViewHidden(bool hidden) override;
    void createTooltipWindows() override {}
    void setTitlePainLayout() override {}
    void setViewColor() override;

    // AppMainWindow.
    void showWindow() override;
    void openFiles(const std::vector<std::string>& paths) override { m_controller->openFiles(paths); }
    void restoreActiveThumbnail(const std::string& path) override;
    void initFolderSelectPain() override { m_controller->initFolderSelectPain(); }
    void changeFolderRefresh(const std::string& folder) override;
    void closeMainWindow() override { m_controller->closeMainWindow(); }
    void closeTooltip() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double primaryBottom() const;

    PlaceholderLeftPain* m_leftPain;
    PlaceholderPreviewPain* m_previewPain;
    PlaceholderThumbnailPain* m_thumbnailPain;
    PlaceholderRawSettingPain* m_rawSettingPain;
    // Stand-ins for the title pane and the split views.
    QLabel* m_titlePain;
    QSplitter* m_mainSplitView;
    QLabel* m_connectedCameraName;
    ProcessingView* m_progressIndicatorView;
    ProcessingView* m_progressThumbnailPainView;
    std::unique_ptr<MainWindowController> m_controller;
};
