// The main window's widget: the panes in their splitters, the camera name at the right end of the
// menu bar, the busy overlays, and the window frame in y-up screen coordinates for the controller.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <memory>
#include <optional>

#include "AppDelegate.h"
#include "LeftPainOutlineView.h"
#include "MainWindowController.h"
#include "MainWindowJobs.h"
#include "MainWindowPreview.h"
#include "Views/PreviewPain/PreviewCoreServices.h"
#include "Views/LeftPain/LeftPainOutlines.h"
#include "Views/RawSettingPain/RawSettingPainView.h"

class QLabel;
class QTimer;
class CustomSplitView;
class ThumbnailSplitView;
class MainSplitView;
class MainWindowSplitLayout;
class MainWindowThumbnailList;
class TitlePainView;
class ProcessingView;
class FolderSelectOutLineWidget;
class PhotoInfoOutLineWidget;
class MainThreadTimers;
class MainWindowToolbar;
class MainWindowSplitZoom;
class PreviewExecutor;
class PreviewPainWidget;
class RawProfileCore;
class RawSettingCore;
class SerialRawSettingExecutor;
class ThumbnailPainView;

class MainWindow : public QMainWindow,
                   public IMainWindowView,
                   public AppMainWindow,
                   public FolderSelectOutLineViewDelegate,
                   public PhotoInfoOutLineViewDelegate,
                   public LeftPainOutlineViewDelegate,
                   public RawSettingPainViewDelegate {
public:
    MainWindow(mainWindowDelegate& delegate, Dispatcher& dispatcher, IDialogService& dialogs);
    ~MainWindow() override;

    MainWindowController& controller() { return *m_controller; }
    // The background jobs, ratings, profile commands and camera handling.
    MainWindowJobs& jobs() { return *m_jobs; }
    // The camera's name in the title-bar accessory; empty while none is connected.
    QString cameraTitle() const;
    TitlePainView* titlePainView() const { return m_titlePainView; }
    RawSettingPainView* rawSettingPainView() const { return m_rawSettingPain; }
    ThumbnailSplitView* thumbnailSplitView() const { return m_thumbnailSplitView; }
    PreviewPainWidget* previewPainWidget() const { return m_previewPain; }
    MainWindowToolbar& toolbar() const { return *m_toolbar; }
    // The split mode, zoom and mouse-tool commands.
    MainWindowSplitZoom& splitZoom() const { return *m_splitZoom; }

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
    // The window takes no click or choice now: the busy overlay is up or a step runs.
    bool refusesInput() const;
    void setProgressIndicatorViewHidden(bool hidden) override;
    void createTooltipWindows() override {}
    void setTitlePainLayout() override {}
    void setViewColor() override;
    void setCameraName(const std::string& name) override;
    void setBatteryRemain(int64_t bodyBatteryInfo, int64_t bodyBattery2Info, int64_t gripBatteryInfo,
                          int64_t gripBattery2Info, int64_t bodyBatteryRatio, int64_t bodyBattery2Ratio,
                          int64_t gripBatteryRatio, int64_t gripBattery2Ratio) override;
    void resetTitlePainView() override;
    ScreenPoint mouseLocation() const override;
    ScreenRect previewPainFrame() const override;
    void changeControlsEnabled(bool enabled, const std::function<void()>& change) override;
    void hideWindow() override { hide(); }

    // AppMainWindow.
    void showWindow() override;
    void delegateAlertWindowControllerClose(int32_t status) override;
    void openFiles(const std::vector<std::string>& paths) override { m_controller->openFiles(paths); }
    void restoreActiveThumbnail(const std::string& path) override;
    void initFolderSelectPain() override { m_controller->initFolderSelectPain(); }
    void changeFolderRefresh(const std::string& folder) override;
    void closeMainWindow() override { m_controller->closeMainWindow(); }
    void closeTooltip() override;

    // The left-pane outlines.
    FolderSelectOutLineWidget* folderSelectOutLineView() const { return m_folderSelectOutLineView; }
    PhotoInfoOutLineWidget* photoInfoOutLineView() const { return m_photoInfoOutLineView; }
    void delegateFolderSelectOutLineViewdidSelectFolder(FolderSelectOutLineView* list,
                                                        const std::string& folderPath) override;
    void delegateFolderSelectOutLineViewdidChangeFolder(FolderSelectOutLineView* list,
                                                        const std::string& folderPath) override;
    void delegateFolderSelectOutLineViewExpandCollapseItem(FolderSelectPainView* pane,
                                                           const std::string& item) override;
    double delegateFolderSelectOutLineViewResizeItem() override;
    double delegatePhotoInfoOutLineViewHeight() override;
    void delegatePhotoInfoOutLineViewExpandCollapseItem(HIstogramPainView* histogram) override;
    void delegateImageInformationPainViewViewExifInfo(PhotoInfoOutLineView* list) override;
    void delegateHistogramPainViewSetHistogramImageInfo(PhotoInfoOutLineView* list) override;
    // The left and right arrows typed in either outline move through the thumbnails.
    void delegateLeftPainOutlineViewKeyDown(LeftPainOutlineView& outlineView, QKeyEvent* event) override;
    void delegateLeftPainOutlineViewKeyUp(LeftPainOutlineView& outlineView, QKeyEvent* event) override;

    // The development settings panel.
    void delegateRawSettingPainKeyDown(RawSettingPainView* pane, int key,
                                       Qt::KeyboardModifiers modifiers) override;
    void delegateRawSettingPainKeyUp(RawSettingPainView* pane, int key) override;
    // A changed setting (from any thread): the settings are attached to the shown file and it is
    // developed again as each flag asks; without a development the menus follow.
    void delegateRawSettingPainRedisplay(RawSettingPainView* pane) override {
        delegateRawSettingPainRedisplay(pane, true, true);
    }
    void delegateRawSettingPainRedisplay(RawSettingPainView*, bool isNeedAttachProfile,
                                         bool isNeedPreviewImage) override;
    void delegateRawSettingPainHoverChangeRawSetting(RawSettingPainView*) override;
    void delegateRawSettingPainUpdateThumbnail(RawSettingPainView*) override;
    bool delegateRawSettingPainIsORW(RawSettingPainView* pane) override;
    std::optional<std::string> delegateRawSettingPainEditedFileID(RawSettingPainView*) override {
        return m_controller->previewCommands().editedFileID();
    }
    std::optional<std::vector<std::string>> delegateRawSettingPainSelection(RawSettingPainView*) override {
        return m_controller->thumbnailPainView().getSelectedFileIDListToCopy();
    }
    // While the window closes the panel's writes still run, but start no batch and show no alert:
    // the window those would reach is going.
    void delegateRawSettingPainPushShootingCondition(RawSettingPainView*) override {
        if (!m_closing)
            m_jobs->delegateRawSettingPainPushShootingCondition();
    }
    void delegateRawSettingPainPushUserProfile(RawSettingPainView*) override {
        m_jobs->delegateRawSettingPainPushUserProfile();
    }
    void delegateRawSettingPainApplyUserProfile(RawSettingPainView*, const std::string& folderPath,
                                                const std::string& profileName, int64_t currentResult,
                                                ApplyStep failedStep) override {
        if (!m_closing)
            m_jobs->delegateRawSettingPainApplyUserProfile(folderPath, profileName, currentResult,
                                                           failedStep);
    }
    void delegateRawSettingPainSetFolderMonitoring(RawSettingPainView*, bool monitoring) override {
        m_folderPane->setFolderMonitoring(monitoring);
    }
    void delegateRawSettingPainCopyToCustomSettings(RawSettingPainView*, const std::string& folder,
                                                    const std::string& name) override {
        m_jobs->delegateRawSettingPainCopyToCustomSettings(folder, name);
    }
    void delegateRawSettingPainStepBegun(RawSettingPainView*) override {
        if (m_closing)
            return;
        m_jobs->takeClickSelection();
        m_controller->previewCommands().beginStep();
    }
    void delegateRawSettingPainStepRefused(RawSettingPainView*) override {
        if (m_closing)
            return;
        m_jobs->dropClickSelection();
        m_controller->previewCommands().stepJobEnding();
        m_controller->previewCommands().stepEnded();
    }
    void delegateRawSettingPainChoiceBegun(RawSettingPainView*) override {
        if (!m_closing)
            m_controller->previewCommands().beginChoiceStep();
    }
    void delegateRawSettingPainChoiceSettled(RawSettingPainView*) override;
    void delegateRawSettingPainPushCameraProfile(RawSettingPainView*, int64_t customNo) override {
        m_jobs->delegateRawSettingPainPushCameraProfile(customNo);
    }
    void delegateRawSettingPainApplyCameraProfile(RawSettingPainView*, int64_t customNo,
                                                  int64_t currentResult) override {
        if (!m_closing)
            m_jobs->delegateRawSettingPainApplyCameraProfile(customNo, currentResult);
    }
    void delegateRawSettingPainRCNVError(RawSettingPainView*, int64_t errcode) override {
        if (!m_closing)
            m_jobs->delegateRawSettingPainRCNVError(errcode, std::string());
    }

protected:
    // A frame set before the window manager framed the window is set again once it has.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A window maximised by the user or the window manager keeps its frame from before as the
    // frame it returns to.
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The strip's open/close button pushed: the strip opens or closes.
    void pushOpenPanelThumbnail();
    double primaryBottom() const;
    // The focus left a control of this window that was disabled under it: the strip takes it.
    void focusLeftDisabledControl(QWidget* old, QWidget* now);
    // A job's disabling moved the focus there: the arrows typed there are the strip's.
    void heldFocusMovedTo(QWidget* now);
    // A press on the picture: the arrow keys step the strip, whatever control had the focus.
    void giveArrowsToStrip();
    // The title bar and borders around the client area; none before the window is framed.
    QMargins decorations() const;
    // In the normal state: notes the decorations, and sets the asked-for frame again while it was
    // set with other margins than the window has now. Once settled, a frame set with the window's
    // margins stands, and later moves are the user's.
    void applyPendingFrame(bool settle = false);
    // Puts the saved divider positions back, once, against the window's current size.
    void restoreDividers();
    void createSplitZoom(mainWindowDelegate& delegate, Dispatcher& dispatcher);

    FolderSelectOutLineWidget* m_folderSelectOutLineView;
    PhotoInfoOutLineWidget* m_photoInfoOutLineView;
    // The outlines as the controller reaches them.
    std::unique_ptr<IFolderSelectOutLineView> m_folderPane;
    std::unique_ptr<IPhotoInfoOutLineView> m_photoInfoPane;
    // Referenced by the preview panes; declared before them.
    PreviewCoreServices m_previewServices;
    PreviewPainWidget* m_previewPain;
    std::unique_ptr<MainWindowPreviewPane> m_previewPane;
    std::unique_ptr<MainWindowToolbar> m_toolbar;
    ThumbnailPainView* m_thumbnailPain;
    // The panel's cores and queues; the job queue is drained before the panel goes.
    std::unique_ptr<RawSettingCore> m_rawSettingCore;
    std::unique_ptr<RawProfileCore> m_rawProfileCore;
    std::unique_ptr<MainThreadTimers> m_rawSettingTimers;
    std::unique_ptr<SerialRawSettingExecutor> m_rawSettingJobs;
    // The preview's executor, lent to the settings panel; drained while the panel still exists.
    std::unique_ptr<PreviewExecutor> m_previewExecutor;
    RawSettingPainView* m_rawSettingPain;
    // The settings panel's last file and whether it is an ORW.
    std::string m_isORWFileID;
    bool m_isORW = false;
    TitlePainView* m_titlePainView;
    MainSplitView* m_mainSplitView;
    CustomSplitView* m_folderSelectSplitView;
    ThumbnailSplitView* m_thumbnailSplitView;
    // Closed while the preview showed nothing: a later emptying of the preview leaves it closed
    // until a file is shown.
    bool m_stripClosedOnEmptyPreview = false;
    QLabel* m_connectedCameraName;
    ProcessingView* m_progressIndicatorView;
    ProcessingView* m_progressThumbnailPainView;
    MainWindowSplitLayout* m_splitLayout = nullptr;
    std::unique_ptr<MainWindowController> m_controller;
    // After the timers it uses; the controller's preview commands reach it until they go.
    std::unique_ptr<MainWindowSplitZoom> m_splitZoom;
    class JobsHost;
    std::unique_ptr<JobsHost> m_jobsHost;
    // Owned by the controller as its camera commands.
    MainWindowJobs* m_jobs = nullptr;
    MainWindowThumbnailList* m_thumbnailList = nullptr;
    // Set as the window starts to go; read by the panel's jobs on the preview executor.
    std::atomic<bool> m_closing{false};
    // Whether the busy overlay is hidden, for the job threads that end a profile job: they never
    // read the widget. Shared with the processing status's query, which outlives the window.
    std::shared_ptr<std::atomic<bool>> m_indicatorHidden = std::make_shared<std::atomic<bool>>(true);
    // The frame asked for and the decorations it was set with, until they are the window's.
    struct PendingFrame {
        ScreenRect frame;
        QMargins margins;
    };
    std::optional<PendingFrame> m_pendingFrame;
    // Started with each setting of the frame: the time the window manager has to answer it.
    QTimer* m_frameSettle = nullptr;
    static constexpr int kFrameSettleMilliseconds = 1000;
    // The decorations as last seen in the window's normal state.
    QMargins m_normalDecorations;
    // The dividers wait for the size of a window zoomed at the start.
    bool m_restoreAfterZoom = false;
    // Shown before the window manager framed it: its title bar and borders take their room from the
    // panes later, and the dividers are put back against what they leave until the frame settles.
    bool m_restoreAfterFrame = false;
    // From disabling the controls for a job to enabling them: the widget that had the focus, and
    // where the disabling moved it (Qt hands a disabled widget's focus to the next one).
    bool m_focusHeld = false;
    QMetaObject::Connection m_focusWatch;
    QPointer<QWidget> m_heldFocus;
    QPointer<QWidget> m_focusMovedTo;
    static constexpr int kZoomWaitMilliseconds = 1000;
};
