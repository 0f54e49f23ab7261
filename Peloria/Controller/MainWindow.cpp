#include "MainWindow.h"

#include "MainWindowCrop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QImage>
#include <QCursor>
#include <algorithm>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "AppPreferences.h"
#include "Common/FocusRing.h"
#include "Common/Localizer.h"
#include "Common/MainThreadCheck.h"
#include "Common/UIUtility.h"
#include "ImageUtility.h"
#include "DebugLog.h"
#include "Dialogs/DialogController.h"
#include "Dispatcher.h"
#include "CustomSplitView.h"
#include "Views/ThumbnailPain/ThumbnailSelectedPathView.h"
#include "Views/ThumbnailPain/ThumbnailSplitView.h"
#include "OpenWithApplications.h"
#include "MainWindowCrop.h"
#include "MainWindowBatches.h"
#include "MainWindowPaneLayout.h"
#include "MainWindowSplitLayout.h"
#include "MainWindowThumbnailList.h"
#include "PlaceholderPanes.h"
#include "PreviewExecutor.h"
#include "QtHandOff.h"
#include "MainWindowSplitZoom.h"
#include "MainWindowToolbar.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/PreviewPain/ToolbarViewWidget.h"
#include "ProcessingView.h"
#include "TitlePainView.h"
#include "FileController.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "ImageController.h"
#include "PLRImageInfo.h"
#include "PLRFileInfo.h"
#include "PreferenceController.h"
#include "ProcessingStatus.h"
#include "Views/LeftPain/FolderSelectPain/FolderViewWidget.h"
#include "Views/LeftPain/HIstogramPain/HIstogramPainViewWidget.h"
#include "Views/LeftPain/ImageInformationpain/ImageInformationpainWidget.h"
#include "Views/LeftPain/LeftPainOutlineWidgets.h"
#include "Views/RawSettingPain/MainControllerRawSettingCore.h"
#include "Views/RawSettingPain/MainThreadTimers.h"
#include "Views/RawSettingPain/RawProfileCore.h"
#include "Views/RawSettingPain/RawProfileViewWidget.h"
#include "Views/RawSettingPain/RawSettingExecutor.h"
#include "Views/ThumbnailPain/ThumbnailCell.h"
#include "Views/ThumbnailPain/ThumbnailDocumentView.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"
#include "Views/ThumbnailPain/ThumbnailScrollView.h"
#include "Views/ThumbnailPain/ThumbnailStripWidget.h"

namespace {

// The folder outline as the controller reaches it; the tree exists once its row was first shown.
class FolderOutlinePane : public IFolderSelectOutLineView {
public:
    explicit FolderOutlinePane(FolderSelectOutLineWidget& widget) : m_widget(widget) {}
    void restoreExpandState() override { m_widget.list().restoreExpandState(); }
    void makeRootOnly() override {
        if (FolderView* tree = m_widget.folderView())
            tree->makeRootOnly();
    }
    void setSelectPath(const std::string& path, bool reload) override {
        if (FolderView* tree = m_widget.folderView())
            tree->setSelectPath(path, reload);
    }
    void cancelSelectPath() override {
        if (FolderView* tree = m_widget.folderView())
            tree->cancelSelectPath();
    }
    void setEnabled(bool enabled) override { m_widget.outlineView()->setEnabled(enabled); }
    void folderRefresh() override {
        if (FolderView* tree = m_widget.folderView())
            tree->reloadFolder();
    }
    // Batches, jobs and crop mode each turn monitoring off for their time; it comes back when the
    // last of them gives it back (main thread).
    void setFolderMonitoring(bool monitoring) override {
        if (monitoring) {
            if (m_monitoringOff == 0 || --m_monitoringOff != 0)
                return;
        } else if (m_monitoringOff++ != 0) {
            return;
        }
        if (FolderView* tree = m_widget.folderView())
            tree->setFolderMonitoring(monitoring);
    }

private:
    FolderSelectOutLineWidget& m_widget;
    int m_monitoringOff = 0;
};

class PhotoInfoOutlinePane : public IPhotoInfoOutLineView {
public:
    explicit PhotoInfoOutlinePane(PhotoInfoOutLineWidget& widget) : m_widget(widget) {}
    void restoreExpandState() override { m_widget.list().restoreExpandState(); }
    void initializeHistogramPain() override {
        if (const std::shared_ptr<HIstogramPainView>& histogram = m_widget.list().histogramPainView())
            histogram->initializeProperty();
    }

private:
    PhotoInfoOutLineWidget& m_widget;
};

} // namespace

// The jobs' messages to the panes of this window.
class MainWindow::JobsHost : public MainWindowJobsHost {
public:
    JobsHost(MainWindow& window, Dispatcher& dispatcher) : m_window(window), m_dispatcher(dispatcher) {}
    // From now on posted messages find no window.
    void shutDown() { *m_alive = false; }
    void updateThumbnailItem(const std::string& fileID) override {
        post([this, fileID] { m_window.m_thumbnailPain->updateThumbnailItem(fileID); });
    }
    void setFolderMonitoring(bool monitoring) override {
        post([this, monitoring] { m_window.m_folderPane->setFolderMonitoring(monitoring); });
    }
    void showProgressOnly() override {
        post([this] {
            m_window.m_progressThumbnailPainView->setGeometry(m_window.m_thumbnailPain->rect());
            m_window.m_progressThumbnailPainView->raise();
            m_window.m_progressThumbnailPainView->show();
        });
    }
    void hideProgressOnly() override {
        post([this] { m_window.m_progressThumbnailPainView->hide(); });
    }
    int32_t previewPaneCount() override {
        RequireMainThread("MainWindowJobsHost::previewPaneCount");
        return m_window.m_previewPain->container().paneCount();
    }
    std::string previewCurrentFileID(int32_t paneIndex) override {
        RequireMainThread("MainWindowJobsHost::previewCurrentFileID");
        const PreviewView* pane = m_window.m_previewPain->container().getPreviewAtIndex(paneIndex);
        return pane != nullptr ? pane->currentfileID() : std::string();
    }
    void updateBAButtonState(bool enabled) override {
        if (m_window.m_splitZoom != nullptr)
            m_window.m_splitZoom->updateBAButtonState(enabled);
    }
    void developActivePreview(int32_t undoRedo) override {
        post([this, undoRedo] {
            if (auto* preview =
                    dynamic_cast<MainWindowPreviewCommands*>(&m_window.m_controller->previewCommands()))
                preview->developActivePane(undoRedo);
        });
    }
    std::string titleCameraName() override {
        RequireMainThread("MainWindowJobsHost::titleCameraName");
        return m_window.m_titlePainView->getCameraName();
    }
    void setConnectedCameraName(const std::string& name) override {
        RequireMainThread("MainWindowJobsHost::setConnectedCameraName");
        m_window.m_connectedCameraName->setText(QString::fromStdString(name));
        m_window.m_connectedCameraName->adjustSize();
    }
    // Waits for the main thread when called off it.
    void thumbnailUpdateFileInfo(const std::string& oldFileID, const std::string& newFileID,
                                 bool redraw) override {
        m_window.m_thumbnailPain->updateFileInfo(oldFileID, newFileID, redraw);
    }
    std::vector<std::string> visibleThumbnailFileIDs() override {
        RequireMainThread("MainWindowJobsHost::visibleThumbnailFileIDs");
        std::vector<std::string> fileIDs;
        for (const std::shared_ptr<ThumbnailItem>& item : visibleThumbnailItems())
            fileIDs.push_back(item->fileID());
        return fileIDs;
    }
    void updateItemState(const std::string& fileID) override {
        RequireMainThread("MainWindowJobsHost::updateItemState");
        for (const std::shared_ptr<ThumbnailItem>& item : visibleThumbnailItems())
            if (item->fileID() == fileID)
                item->updateItemState();
    }
    void setPreviewRatingState(int32_t paneIndex, int64_t rating, int64_t ovRating) override {
        RequireMainThread("MainWindowJobsHost::setPreviewRatingState");
        if (PreviewView* pane = m_window.m_previewPain->container().getPreviewAtIndex(paneIndex))
            pane->setRatingState(rating, ovRating);
        // The stars show it now, not at the pointer's next move.
        if (PreviewPaneWidget* widget = m_window.m_previewPain->paneWidget(paneIndex))
            widget->refreshRating();
    }
    void viewExifInfo(const std::string& fileID) override {
        RequireMainThread("MainWindowJobsHost::viewExifInfo");
        if (const std::shared_ptr<ImageInformationpain>& information =
                m_window.m_photoInfoOutLineView->list().imageInformationPain())
            information->viewExifInfo(fileID, nullptr);
    }
    // On the main thread at once, so a step the caller takes next sees it; from elsewhere posted.
    void setProfileValue(int64_t value) override {
        onMain([this, value] { m_window.m_rawSettingPain->setProfileValue(static_cast<int32_t>(value)); });
    }
    void onPushSaveCustomProfile() override {
        onMain([this] { m_window.m_rawSettingPain->profileView().onPushSaveCustomProfile(); });
    }
    void closeSettingAlertWindow() override {
        onMain([this] { m_window.m_rawSettingPain->closeAlertWindow(); });
    }
    void updateRawProfilePain() override {
        onMain([this] { m_window.m_rawSettingPain->reloadData(); });
    }
    void clearPreviewImageAndRAWSettings() override {
        onMain([this] { m_window.m_controller->previewCommands().clearPreviewImageAndRAWSettings(); });
    }

private:
    std::vector<std::shared_ptr<ThumbnailItem>> visibleThumbnailItems() {
        std::vector<std::shared_ptr<ThumbnailItem>> items;
        ThumbnailDocumentView* document = m_window.m_thumbnailPain->thumbnailScrollView().documentView();
        for (const ItemCellPtr& cell :
             document != nullptr ? document->visibleItems() : std::vector<ItemCellPtr>())
            if (auto item = std::dynamic_pointer_cast<ThumbnailItem>(cell))
                items.push_back(std::move(item));
        return items;
    }
    void onMain(std::function<void()> job) {
        if (UIUtility::isMainThread())
            job();
        else
            post(std::move(job));
    }
    void post(std::function<void()> job) {
        m_dispatcher.PostToMain([alive = m_alive, job = std::move(job)] {
            if (*alive)
                job();
        });
    }

    MainWindow& m_window;
    Dispatcher& m_dispatcher;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

MainWindow::MainWindow(mainWindowDelegate& delegate, Dispatcher& dispatcher, IDialogService& dialogs)
    : m_previewServices(PreviewCoreServicesOf(MainController::GetInstance(), &dispatcher)),
      m_previewPain(new PreviewPainWidget(m_previewServices)),
      m_previewPane(std::make_unique<MainWindowPreviewPane>(*m_previewPain)),
      m_thumbnailPain(new ThumbnailPainView(dispatcher)),
      m_rawSettingCore(std::make_unique<MainControllerRawSettingCore>(MainController::GetInstance())),
      m_rawProfileCore(std::make_unique<MainControllerRawProfileCore>(MainController::GetInstance())),
      m_rawSettingTimers(std::make_unique<QtMainThreadTimers>()),
      m_rawSettingJobs(std::make_unique<SerialRawSettingExecutor>()),
      m_previewExecutor(std::make_unique<PreviewExecutor>()), m_titlePainView(new TitlePainView),
      m_mainSplitView(new MainSplitView), m_folderSelectSplitView(new CustomSplitView(Qt::Vertical)),
      m_thumbnailSplitView(new ThumbnailSplitView), m_connectedCameraName(new QLabel) {
    setObjectName("MainWindowController");
    // The keyboard's place shows on every control that Tab reaches.
    FocusRing::Attach(*this);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget* old, QWidget* now) { focusLeftDisabledControl(old, now); });
    m_frameSettle = new QTimer(this);
    m_frameSettle->setSingleShot(true);
    m_frameSettle->setInterval(kFrameSettleMilliseconds);
    connect(m_frameSettle, &QTimer::timeout, this, [this] { applyPendingFrame(true); });
    // Dialogs centre on this window and the About window takes it as its parent.
    SetDialogMainWindow(this);
    FileController* registry = MainController::GetInstance().GetFileController();
    ThumbnailImageView::SetServices(ThumbnailLoadServices{registry, &dispatcher, {}, {}});
    ThumbnailItemContentView::SetServices(ThumbnailContentServices{
        registry, [this] { return m_controller != nullptr ? m_controller->getProcessingStatus() : 0; },
        [] { return FilterCondition.load(); }});
    // Wide enough for the side panels and the preview at their smallest.
    setMinimumSize(static_cast<int>(PaneLayout::kLeftMinWidth + PaneLayout::kCentreMinWidth +
                                    PaneLayout::kRightMinWidth) +
                       2 * m_mainSplitView->handleWidth(),
                   500);

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    m_titlePainView->setObjectName("titlePainView");
    leftLayout->addWidget(m_titlePainView);
    m_folderSelectSplitView->setObjectName("FolderSelectSplitView");
    PreferenceController* preferences = AppPreferences();
    PreferenceLayout* layoutRecord = preferences != nullptr ? preferences->m_preferenceLayout : nullptr;
    FolderSelectOutLineWidget::Services folderServices;
    folderServices.layout = layoutRecord;
    folderServices.configuredFolderPath = [] {
        PreferenceController* current = AppPreferences();
        return current != nullptr ? current->m_preferenceConfig->FolderPath.Get() : std::string();
    };
    folderServices.isOSAlertClosed = [&delegate] { return delegate.isOSAlertClosed(); };
    folderServices.folderEnvironment = [this, &delegate, &dispatcher] {
        return MakeDesktopFolderViewEnvironment(
            &dispatcher, [&delegate] { return delegate.processingStatus().isCroppingProcess(); },
            [this] { return refusesInput(); });
    };
    m_folderSelectOutLineView = new FolderSelectOutLineWidget(std::move(folderServices));
    m_folderSelectOutLineView->setObjectName("FolderSelectOutLineView");
    m_folderSelectOutLineView->list().setDelegate(this);
    PhotoInfoOutLineWidget::Services infoServices;
    infoServices.layout = layoutRecord;
    infoServices.makeHistogramPain = [&dispatcher] {
        return std::make_shared<HIstogramPainView>(HistogramPainServices{&dispatcher, {}});
    };
    infoServices.makeImageInformationPain = [&dispatcher] {
        return std::make_shared<ImageInformationpain>(ImageInformationpainServices{&dispatcher, {}, {}});
    };
    infoServices.histogramWidget = [](const std::shared_ptr<HIstogramPainView>& pane) {
        return new HIstogramPainViewWidget(pane);
    };
    infoServices.imageInformationWidget = [](const std::shared_ptr<ImageInformationpain>& pane) {
        return new ImageInformationpainWidget(pane);
    };
    m_photoInfoOutLineView = new PhotoInfoOutLineWidget(std::move(infoServices));
    m_photoInfoOutLineView->setObjectName("PhotoInfoOutLineView");
    m_photoInfoOutLineView->list().setDelegate(this);
    m_folderSelectOutLineView->outlineView()->setDelegateLeftPainOutline(this);
    m_photoInfoOutLineView->outlineView()->setDelegateLeftPainOutline(this);
    m_folderPane = std::make_unique<FolderOutlinePane>(*m_folderSelectOutLineView);
    m_photoInfoPane = std::make_unique<PhotoInfoOutlinePane>(*m_photoInfoOutLineView);
    m_folderSelectSplitView->addWidget(m_folderSelectOutLineView);
    m_folderSelectSplitView->addWidget(m_photoInfoOutLineView);
    // The split view's owner keeps each list at its own least height; the lists' size hints would
    // hold a collapsed folder section open.
    for (QWidget* list :
         {static_cast<QWidget*>(m_folderSelectOutLineView), static_cast<QWidget*>(m_photoInfoOutLineView)})
        list->setMinimumHeight(static_cast<int>(FolderSelectOutLineView::kHeaderHeight));
    leftLayout->addWidget(m_folderSelectSplitView, 1);

    m_thumbnailSplitView->setObjectName("ThumbnailSplitView");
    m_previewPain->setObjectName("PreviewPainView");
    connect(m_previewPain, &PreviewPainWidget::picturePressed, this, [this] { giveArrowsToStrip(); });
    m_previewServices.processingStatus = [this] {
        return m_controller != nullptr ? m_controller->getProcessingStatus() : 1;
    };
    m_previewPain->container().setSplitMode(0);
    MainWindowToolbar::Services toolbarServices;
    toolbarServices.preferences = preferences;
    m_toolbar =
        std::make_unique<MainWindowToolbar>(*m_previewPain, *m_previewPane, std::move(toolbarServices));
    // The toolbar sits above the preview panes.
    auto* previewArea = new QWidget;
    auto* previewLayout = new QVBoxLayout(previewArea);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    previewLayout->addWidget(m_toolbar->widget());
    previewLayout->addWidget(m_previewPain, 1);
    m_thumbnailSplitView->addWidget(previewArea);
    m_thumbnailSplitView->addWidget(m_thumbnailPain);
    m_thumbnailSplitView->setStretchFactor(0, 3);
    m_thumbnailSplitView->setStretchFactor(1, 1);

    RawSettingPainView::Services settingServices;
    settingServices.settingCore = m_rawSettingCore.get();
    settingServices.profileCore = m_rawProfileCore.get();
    settingServices.settingsQueue = &SerialRawSettingExecutor::Process();
    settingServices.jobs = m_rawSettingJobs.get();
    settingServices.previewExecutor = m_previewExecutor.get();
    settingServices.dispatcher = &dispatcher;
    settingServices.timers = m_rawSettingTimers.get();
    settingServices.status = &delegate.processingStatus();
    settingServices.dialogs = &dialogs;
    settingServices.updateMenuState = [&delegate] { delegate.updateMenuState(); };
    settingServices.layout = layoutRecord;
    m_rawSettingPain = new RawSettingPainView(std::move(settingServices));
    m_rawSettingPain->setDelegate(this);
    m_rawSettingPain->initializePrpperty();
    m_rawSettingPain->setViewColor();

    m_mainSplitView->setObjectName("MainSplitView");
    m_mainSplitView->addWidget(left);
    // The thumbnail split view's button and path bar float in this column, above its dividers.
    auto* centre = new QWidget;
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addWidget(m_thumbnailSplitView);
    m_mainSplitView->addWidget(centre);
    m_mainSplitView->addWidget(m_rawSettingPain);
    m_mainSplitView->setStretchFactor(1, 1);
    m_mainSplitView->setSizes({240, 600, 260});
    setCentralWidget(m_mainSplitView);

    m_connectedCameraName->setObjectName("connectedCameraName");
    m_connectedCameraName->setContentsMargins(8, 0, 8, 0);
    menuBar()->setCornerWidget(m_connectedCameraName, Qt::TopRightCorner);

    m_progressIndicatorView = new ProcessingView(this);
    m_progressIndicatorView->hide();
    m_progressIndicatorView->setPressHandler([this](const QPointF& global) {
        if (m_controller != nullptr && !m_closing)
            m_controller->putOffPanePress(global.x(), global.y());
    });
    delegate.processingStatus().setIndicatorHiddenQuery(
        [hidden = m_indicatorHidden] { return hidden->load(); });
    m_progressThumbnailPainView = new ProcessingView(m_thumbnailPain);
    m_progressThumbnailPainView->hide();
    TitlePainView::setCameraAccessHandler([this](int state) { m_titlePainView->updateIndicator(state); });

    MainWindowPanes panes{*m_thumbnailPain,  *m_previewPane, *m_previewPane,
                          *m_rawSettingPain, *m_folderPane,  *m_photoInfoPane};
    m_thumbnailPain->setProcessingStatusQuery(
        [this] { return m_controller != nullptr ? m_controller->getProcessingStatus() : 0; });
    m_thumbnailPain->setPutOffInputs([this] { return m_controller != nullptr && m_controller->inputsBusy(); },
                                     [this](uint16_t code, bool shift, bool down) {
                                         if (m_controller != nullptr)
                                             m_controller->arrowInput(code, shift, down);
                                     });
    m_rawSettingPain->profileWidget()->setChoiceRefusedQuery([this] { return refusesInput(); });
    ThumbnailPainView::ToolDocServices toolDoc;
    toolDoc.filterCondition = [] {
        PreferenceController* current = AppPreferences();
        return current != nullptr ? current->m_preferenceLayout->FilteringCondition.load() : 0x408003u;
    };
    toolDoc.sortCondition = [] {
        PreferenceController* current = AppPreferences();
        return current != nullptr ? current->m_preferenceLayout->SortCondition.load() : 1;
    };
    toolDoc.isConnected = [this] { return m_controller != nullptr && m_controller->isConnected(); };
    toolDoc.setProcessingStatus = [&delegate](int32_t status) {
        delegate.processingStatus().setProcessingStatus(status);
    };
    m_thumbnailPain->setToolDocServices(std::move(toolDoc));
    m_controller = std::make_unique<MainWindowController>(delegate, *this, panes, dispatcher, dialogs);
    connect(m_rawSettingPain->convertImageButton(), &QPushButton::clicked, this,
            [this] { m_controller->batches().onPushConvertImage(); });
    m_toolbar->setCrop(&m_controller->crop());
    MainWindowSplitLayout::LeftOutlines outlines;
    outlines.folderMinSplitPosition = [this] { return m_folderSelectOutLineView->list().minSplitPosition(); };
    outlines.informationMinSplitPosition = [this] {
        return m_photoInfoOutLineView->list().minSplitPosition();
    };
    outlines.isFoloderSelectExpanded = [this] {
        return m_folderSelectOutLineView->list().isFoloderSelectExpanded();
    };
    outlines.informationNaturalHeight = [this] { return m_photoInfoOutLineView->list().naturalHeight(); };
    outlines.setColumnMaximumWidth = [this](double width) {
        for (SettingListOutlineWidget* outline : std::initializer_list<SettingListOutlineWidget*>{
                 m_folderSelectOutLineView, m_photoInfoOutLineView})
            outline->setColumnMaximunWidth(static_cast<int>(width));
    };
    auto layout = std::make_unique<MainWindowSplitLayout>(*m_mainSplitView, *m_thumbnailSplitView,
                                                          *m_folderSelectSplitView, std::move(outlines),
                                                          m_rawSettingPain->splitView());
    m_splitLayout = layout.get();
    auto* openLeft = new OpenPanelButton(this);
    auto* openRight = new OpenPanelButton(this);
    m_mainSplitView->setOpenPanelButtons(openLeft, openRight);
    connect(openLeft, &QPushButton::clicked, this, [this] { m_splitLayout->pushOpenPanelLeft(); });
    connect(openRight, &QPushButton::clicked, this, [this] { m_splitLayout->pushOpenPanelRight(); });
    auto* openThumbnail = new OpenPanelButton;
    openThumbnail->setObjectName("btnOpenPanelThumbnail");
    m_thumbnailSplitView->setFloatingViews(openThumbnail, new ThumbnailSelectedPathView);
    // The bar names the folder the strip shows, which is given to the strip before it is stored.
    m_thumbnailSplitView->setFolderSource([this] { return m_thumbnailPain->selectedPath(); });
    m_thumbnailPain->setSelectedPathHandler(
        [this](const std::string&) { m_thumbnailSplitView->updateSelectedPathView(); });
    m_controller->setPaneLayoutCommands(std::move(layout));
    createSplitZoom(delegate, dispatcher);
    m_toolbar->setSplitZoom(m_splitZoom.get());
    MainWindowPreviewCommands::Services previewServices;
    previewServices.core = &MainController::GetInstance();
    previewServices.dispatcher = &dispatcher;
    previewServices.isCameraConnected = [this] { return m_controller->isConnected(); };
    previewServices.previewImageMode = [this] { return m_controller->getPreviewImageMode(); };
    previewServices.selectedFileIDs = [this] { return m_thumbnailPain->getSelectedFileIDList(); };
    previewServices.selectPaneFile = [this](const std::string& fileID) {
        m_thumbnailPain->makeFirstSelected(fileID);
    };
    previewServices.imageShown = [this](const std::string& fileID, PLRImageInfo* image,
                                        const PreviewPicture& picture) {
        if (!fileID.empty())
            m_stripClosedOnEmptyPreview = false;
        PhotoInfoOutLineView& list = m_photoInfoOutLineView->list();
        if (const std::shared_ptr<HIstogramPainView>& histogram = list.histogramPainView())
            histogram->setHistogramImageInfo(image, picture.picture, picture.wholeSize);
        // While converting the information pane keeps the file being converted.
        if (m_controller->getProcessingStatus() == ProcessingStatusConverting)
            return;
        if (const std::shared_ptr<ImageInformationpain>& information = list.imageInformationPain()) {
            information->clearExifInfo();
            information->viewExifInfo(fileID, nullptr);
        }
        // The settings panel shows the edited file's settings.
        if (m_rawSettingPain != nullptr) {
            m_rawSettingPain->setCurrentFileID(fileID);
            m_rawSettingPain->reloadData();
        }
    };
    previewServices.setOpenPanelButtonHidden = [this](bool hidden) {
        m_thumbnailSplitView->btnOpenPanelThumbnail()->setVisible(!hidden);
    };
    previewServices.openClosedStrip = [this] {
        // Posted: the clear may run inside the strip's own list building, which opening rebuilds.
        InvokeQueued(this, [this] {
            if (m_closing || m_thumbnailSplitView->isExpandThumbnailPanel() || m_stripClosedOnEmptyPreview ||
                !m_previewPane->activePreviewFileID().empty())
                return;
            pushOpenPanelThumbnail();
        });
    };
    previewServices.clearCameraName = [this] {
        if (m_rawSettingPain == nullptr)
            return;
        m_rawSettingPain->stopBlinkCameraName();
        m_rawSettingPain->setCameraName(std::string());
    };
    previewServices.crop = &m_controller->crop();
    previewServices.splitZoom = m_splitZoom.get();
    previewServices.owner = m_controller.get();
    previewServices.reloadSettings = [this] {
        if (m_rawSettingPain != nullptr)
            m_rawSettingPain->reloadData();
    };
    previewServices.storeFileChanged = [this] {
        if (m_rawSettingPain != nullptr)
            m_rawSettingPain->settingView().awaitStoreRows();
    };
    previewServices.setCurrentFileID = [this](const std::string& fileID) {
        if (m_rawSettingPain != nullptr)
            m_rawSettingPain->setCurrentFileID(fileID);
    };
    previewServices.setProfileValue = [this](int64_t value) {
        if (m_rawSettingPain != nullptr)
            m_rawSettingPain->setProfileValue(static_cast<int32_t>(value));
    };
    previewServices.setHoverEnabled = [this](bool enabled) {
        if (m_rawSettingPain != nullptr)
            m_rawSettingPain->settingView().setIsHoverEnabled(enabled);
    };
    previewServices.isBackgroundJobRunning = [this] {
        return m_jobs != nullptr && m_jobs->progressMgr() != nullptr;
    };
    previewServices.isKeyPress = [this] { return m_thumbnailPain->isKeyPress(); };
    previewServices.updateThumbnailPain = [this] {
        m_controller->thumbnailListCommands().updateThumbnailPain(false);
    };
    previewServices.setHistogramImageInfo = [this](PLRImageInfo* image, const PreviewPicture& picture) {
        if (const std::shared_ptr<HIstogramPainView>& histogram =
                m_photoInfoOutLineView->list().histogramPainView())
            histogram->setHistogramImageInfo(image, picture.picture, picture.wholeSize);
    };
    previewServices.viewExifInfo = [this](const std::string& fileID) {
        if (m_controller->getProcessingStatus() == ProcessingStatusConverting)
            return;
        if (const std::shared_ptr<ImageInformationpain>& information =
                m_photoInfoOutLineView->list().imageInformationPain())
            information->viewExifInfo(fileID, nullptr);
    };
    previewServices.selectionBatchCommand = [this](ProgressBatch batch) {
        MainWindowBatches& batches = m_controller->batches();
        if (batch == ProgressBatch::Convert)
            batches.delegateThumbnailPainConvertImage();
        else if (batch == ProgressBatch::Copy)
            batches.startSaveCopyImage();
        else
            batches.startDeleteImage();
    };
    previewServices.batchCommand = [this](ProgressBatch batch, const std::string& paneFileID) {
        MainWindowBatches& batches = m_controller->batches();
        if (batch == ProgressBatch::Convert)
            batches.delegatePreviewPainConvertImage(paneFileID);
        else if (batch == ProgressBatch::Copy)
            batches.delegatePreviewPainSaveCopyImage(paneFileID);
        else
            batches.delegatePreviewPainDeleteImage(paneFileID);
    };
    previewServices.beforeSplitMode = &m_controller->beforeSplitMode;
    previewServices.isResorePreview = &m_controller->isResorePreview;
    previewServices.setSplitMode = [this](int32_t mode) { m_splitZoom->setSplitMode(mode); };
    previewServices.executor = m_previewExecutor.get();
    previewServices.showExifInfo = [this](const std::string& fileID) {
        if (const std::shared_ptr<ImageInformationpain>& information =
                m_photoInfoOutLineView->list().imageInformationPain()) {
            information->clearExifInfo();
            information->viewExifInfo(fileID, nullptr);
        }
    };
    previewServices.refreshExifInfo = [this](const std::string& fileID) {
        if (const std::shared_ptr<ImageInformationpain>& information =
                m_photoInfoOutLineView->list().imageInformationPain();
            information && information->fileID() != fileID) {
            information->clearExifInfo();
            information->viewExifInfo(fileID, nullptr);
        }
    };
    auto preview = std::make_unique<MainWindowPreviewCommands>(*m_previewPain, std::move(previewServices));
    preview->setRatingHandler([this](const std::vector<std::string>& fileIDs, int64_t rating, bool clicked) {
        m_jobs->delegateThumbnailPainSetRating(fileIDs, rating, clicked);
    });
    MainWindowPreviewCommands::JobHandlers previewJobs;
    previewJobs.profileCopy = [this](const std::string& fileID) {
        m_jobs->delegatePreviewPainProfileCopy(fileID);
    };
    previewJobs.profilePaste = [this](const std::string& fileID) {
        m_jobs->delegatePreviewPainProfilePaste(fileID);
    };
    previewJobs.copyToCustomSettings = [this](const std::string& fileID) {
        m_jobs->doCopyToCustomSettings(fileID, std::nullopt, std::nullopt);
    };
    previewJobs.setRating = [this](const std::string& fileID, int64_t rating) {
        m_jobs->doSetRating(std::vector<std::string>{fileID}, rating);
    };
    previewJobs.changeRating = [this](const std::string& fileID, bool increase) {
        m_jobs->doChangeRating(std::vector<std::string>{fileID}, increase);
    };
    previewJobs.setRatingForFile = [this](const std::string& fileID, int64_t rating) {
        m_jobs->delegatePreviewPainSetRating(fileID, rating);
    };
    auto list = std::make_unique<MainWindowThumbnailList>(*m_controller);
    list->setPreviewDelegate(preview.get());
    list->setApplicationRegistry(std::make_unique<GioAppRegistry>());
    MainWindowThumbnailList::JobRelays relays;
    relays.profileCopy = [this](const std::string& fileID) { m_jobs->doProfileCopy(fileID); };
    relays.profilePaste = [this](const std::string& fileID) { m_jobs->doProfilePaste(fileID); };
    relays.changeRating = [this](const std::vector<std::string>& fileIDs, bool increase) {
        m_jobs->doChangeRating(fileIDs, increase);
    };
    list->setJobRelays(std::move(relays));
    MainWindowThumbnailList* thumbnailList = list.get();
    m_thumbnailList = thumbnailList;
    // The preview's open-with entries come from the strip's registry and launch through it.
    previewJobs.applications = [thumbnailList](const std::string& fileID) {
        return thumbnailList->previewApplications(fileID);
    };
    previewJobs.openFolder = [thumbnailList](const std::string& fileID) {
        thumbnailList->openFolder(std::vector<std::string>{fileID});
    };
    preview->setJobHandlers(std::move(previewJobs));
    const auto pushStripButton = [this] { pushOpenPanelThumbnail(); };
    connect(m_thumbnailSplitView->btnOpenPanelThumbnail(), &QPushButton::clicked, this, pushStripButton);
    list->setOpenPanelButtonHandler([this, pushStripButton](bool hidden) {
        m_thumbnailSplitView->btnOpenPanelThumbnail()->setVisible(!hidden);
        if (!hidden && !m_thumbnailSplitView->isExpandThumbnailPanel())
            pushStripButton();
    });
    m_thumbnailPain->setDelegate(list.get());
    m_controller->setPreviewCommands(std::move(preview));
    m_controller->setThumbnailListCommands(std::move(list));
    m_jobsHost = std::make_unique<JobsHost>(*this, dispatcher);
    auto jobs = std::make_unique<MainWindowJobs>(*m_controller, dialogs, *m_jobsHost);
    m_jobs = jobs.get();
    m_controller->setCameraCommands(std::move(jobs));
    m_controller->windowDidLoad();
}

void MainWindow::pushOpenPanelThumbnail() {
    m_splitLayout->pushOpenPanelThumbnail();
    const bool open = m_thumbnailSplitView->isExpandThumbnailPanel();
    m_stripClosedOnEmptyPreview = !open && m_previewPane->activePreviewFileID().empty();
    if (m_thumbnailList != nullptr)
        m_thumbnailList->thumbnailPanelToggled(open);
    // Keys typed after closing must not reach the hidden strip.
    if (!open)
        centralWidget()->setFocus();
}

MainWindow::~MainWindow() {
    m_closing = true;
    // The widgets' teardown moves the focus: by then this is no MainWindow to ask.
    disconnect(m_focusWatch);
    // The query outlives the window (and the window may outlive the delegate): it finds the
    // overlay gone.
    m_indicatorHidden->store(true);
    // The strip's last passes are served while every widget of the window still exists.
    m_thumbnailPain->stopStrip();
    // Nothing that runs while the panes go may reach this half-destroyed window.
    m_jobsHost->shutDown();
    // The list's posted steps reach the settings panel, which goes before the controller.
    if (auto* list = dynamic_cast<MainWindowThumbnailList*>(&m_controller->thumbnailListCommands()))
        list->shutDown();
    m_folderSelectOutLineView->list().setDelegate(nullptr);
    m_photoInfoOutLineView->list().setDelegate(nullptr);
    m_folderSelectOutLineView->outlineView()->setDelegateLeftPainOutline(nullptr);
    m_photoInfoOutLineView->outlineView()->setDelegateLeftPainOutline(nullptr);
    // From here the preview shows nothing more, but a profile write the panel queued on the preview
    // executor still runs: it reaches the panes and this window, so it runs now, while all of them
    // exist. Jobs that wait for the main thread find it serving events meanwhile.
    if (auto* preview = dynamic_cast<MainWindowPreviewCommands*>(&m_controller->previewCommands()))
        preview->shutDown();
    m_previewExecutor->drain();
    // The panel's jobs reach the panes and this window: they finish while all of them exist.
    m_rawSettingJobs.reset();
    // Before the timers and cores it uses.
    delete m_rawSettingPain;
    m_rawSettingPain = nullptr;
    // The panel's steps still queued on the process's settings queue call this window's cores: they
    // run now, while the cores exist.
    SerialRawSettingExecutor::Process().drain();
    // The thumbnail pane serves the event loop while it goes, after this window's own part is gone:
    // no pane may report to it then.
    m_folderSelectOutLineView->list().setDelegate(nullptr);
    m_photoInfoOutLineView->list().setDelegate(nullptr);
    // The preview commands and the panes reach the preview widget and its services: both go first.
    m_thumbnailPain->setDelegate(nullptr);
    if (m_toolbar != nullptr) {
        m_toolbar->setCrop(nullptr);
        m_toolbar->setSplitZoom(nullptr);
    }
    m_controller.reset();
    delete m_previewPain;
    ThumbnailImageView::EndServices();
    ThumbnailItemContentView::SetServices({});
    TitlePainView::setCameraAccessHandler({});
}

void MainWindow::createSplitZoom(mainWindowDelegate& delegate, Dispatcher& dispatcher) {
    MainWindowSplitZoom::Services services;
    MainWindowController& controller = *m_controller;
    services.preview = m_previewPane.get();
    services.toolbar = m_previewPane.get();
    services.status = &delegate.processingStatus();
    services.dispatcher = &dispatcher;
    services.timers = m_rawSettingTimers.get();
    services.isMainThread = [&controller] { return controller.isMainThread(); };
    services.isNeedSetBeforeImage = &controller.isNeedSetBeforeImage;
    services.prevOrwWidth = &controller.m_prevOrwWidth;
    services.prevOrwHeight = &controller.m_prevOrwHeight;
    services.prevImageRotate = &controller.m_prevImageRotate;
    services.showHistogramOfSlot = [this](int32_t slot) {
        ImageController* images = MainController::GetInstance().GetImageController();
        // Held: the slot lookup's wait may run an outline reload that makes a new pane.
        const std::shared_ptr<HIstogramPainView> histogram =
            m_photoInfoOutLineView->list().histogramPainView();
        if (images == nullptr || !histogram)
            return;
        HeldRef<PLRImageInfo> image(images->GetSlotImage(slot));
        if (!image)
            return;
        const PreviewPicture picture = m_previewPain->container().pictureOf(image.get());
        histogram->setHistogramImageInfo(image.get(), picture.picture, picture.wholeSize);
    };
    services.slotNeedsDevelopment = [](int32_t slot) {
        ImageController* images = MainController::GetInstance().GetImageController();
        HeldRef<PLRImageInfo> image(images != nullptr ? images->GetSlotImage(slot) : nullptr);
        return !image || image->m_previewMode == 1;
    };
    services.doForcedPreviewImage = [&controller] { controller.previewCommands().doForcedPreviewImage(); };
    services.doPreviewImageIfNessary = [&controller] {
        controller.previewCommands().doPreviewImageIfNessary();
    };
    services.sentFileShape = [] { return SentFileShapeOf(MainController::GetInstance()); };
    services.leaveCropMode = [&controller] { controller.crop().didChangePreviewPainCropMode(); };
    services.closeTooltip = [&controller] { controller.crop().closeTooltip(); };
    services.updateMenuStatus = [&controller] { controller.updateMenuStatus(); };
    services.changeInformationDisplay = [&controller] { controller.changeInformationDisplay(); };
    services.setProgressIndicatorViewHidden = [this](bool hidden) { setProgressIndicatorViewHidden(hidden); };
    services.setPreviewIndicatorHidden = [&controller](bool hidden, bool multiple) {
        controller.indicators().setPreviewIndicatorHidden(hidden, multiple);
    };
    services.histogramCursor = [this]() -> MainWindowSplitZoom::CursorSink {
        std::shared_ptr<HIstogramPainView> histogram = m_photoInfoOutLineView->list().histogramPainView();
        if (!histogram)
            return {};
        return [histogram](double x, double y) { histogram->setCursorPosition(x, y); };
    };
    m_splitZoom = std::make_unique<MainWindowSplitZoom>(std::move(services));
}

void MainWindow::delegateRawSettingPainHoverChangeRawSetting(RawSettingPainView*) {
    if (auto* preview = dynamic_cast<MainWindowPreviewCommands*>(&m_controller->previewCommands()))
        preview->hoverPreview();
}

void MainWindow::delegateRawSettingPainRedisplay(RawSettingPainView*, bool isNeedAttachProfile,
                                                 bool isNeedPreviewImage) {
    InvokeQueued(this, [this, isNeedAttachProfile, isNeedPreviewImage] {
        if (m_controller == nullptr)
            return;
        auto* preview = dynamic_cast<MainWindowPreviewCommands*>(&m_controller->previewCommands());
        // The settle of a value chosen, queued behind, may run inside the attach's lock wait: the
        // choice stays busy until the development it asks for counts.
        const bool forChoice = preview != nullptr && preview->choiceStepRuns();
        if (forChoice)
            preview->beginChoiceStep();
        if (isNeedAttachProfile && m_jobs != nullptr && m_previewPane != nullptr)
            m_jobs->doAttachProfileToSupportORW(m_previewPane->activePreviewFileID());
        // The path of a selection: a file developed on demand gets its button instead.
        if (!isNeedPreviewImage)
            m_controller->updateMenuState();
        else if (preview != nullptr)
            preview->developActivePane(0);
        if (forChoice)
            preview->choiceStepSettled();
    });
}

void MainWindow::delegateRawSettingPainChoiceSettled(RawSettingPainView*) {
    // Queued behind the development the choice's redisplay asks for, which then ends the step.
    InvokeQueued(this, [this] {
        if (m_controller != nullptr)
            m_controller->previewCommands().choiceStepSettled();
    });
}

void MainWindow::delegateRawSettingPainUpdateThumbnail(RawSettingPainView*) {
    InvokeQueued(this, [this] {
        if (ThumbnailDocumentView* document = m_thumbnailPain->thumbnailScrollView().documentView())
            for (const ItemCellPtr& cell : document->visibleItems())
                if (auto* item = dynamic_cast<ThumbnailCell*>(cell.get()))
                    item->updateItem();
    });
}

void MainWindow::setCameraName(const std::string& name) {
    m_titlePainView->setCameraName(name);
    m_connectedCameraName->setText(QString::fromStdString(name));
    // The menu bar sizes its corner widget only when the widget is set.
    m_connectedCameraName->adjustSize();
    menuBar()->setCornerWidget(m_connectedCameraName, Qt::TopRightCorner);
    // The rows and the camera's slots follow the camera.
    if (m_rawSettingPain != nullptr)
        m_rawSettingPain->reloadData();
}

void MainWindow::setBatteryRemain(int64_t bodyBatteryInfo, int64_t bodyBattery2Info, int64_t gripBatteryInfo,
                                  int64_t gripBattery2Info, int64_t bodyBatteryRatio,
                                  int64_t bodyBattery2Ratio, int64_t gripBatteryRatio,
                                  int64_t gripBattery2Ratio) {
    m_titlePainView->setBatteryRemain(bodyBatteryInfo, bodyBattery2Info, gripBatteryInfo, gripBattery2Info,
                                      bodyBatteryRatio, bodyBattery2Ratio, gripBatteryRatio,
                                      gripBattery2Ratio);
}

void MainWindow::resetTitlePainView() {
    m_titlePainView->initializeProperty();
    setCameraName(std::string());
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
    const QRect box = geometry().marginsAdded(decorations());
    return ToYUp(box.x(), box.y(), box.width(), box.height(), primaryBottom());
}

ScreenPoint MainWindow::mouseLocation() const {
    const QPoint pointer = QCursor::pos();
    return {static_cast<double>(pointer.x()), primaryBottom() - pointer.y()};
}

ScreenRect MainWindow::previewPainFrame() const {
    const QPoint topLeft = m_previewPain->mapToGlobal(QPoint(0, 0));
    return ToYUp(topLeft.x(), topLeft.y(), m_previewPain->width(), m_previewPain->height(), primaryBottom());
}

void MainWindow::changeControlsEnabled(bool enabled, const std::function<void()>& change) {
    if (!enabled) {
        QWidget* const before = focusWidget();
        if (!m_focusHeld) {
            m_focusHeld = true;
            m_heldFocus = before;
            m_focusMovedTo = before;
        }
        change();
        if (focusWidget() != before)
            heldFocusMovedTo(focusWidget());
        return;
    }
    change();
    if (!m_focusHeld)
        return;
    m_focusHeld = false;
    QWidget* const held = m_heldFocus.data();
    QWidget* const movedTo = m_focusMovedTo.data();
    m_heldFocus.clear();
    m_focusMovedTo.clear();
    if (movedTo != nullptr)
        movedTo->removeEventFilter(this);
    QWidget* const now = focusWidget();
    // The user put the focus elsewhere meanwhile, or it never left.
    if (held == nullptr || now == held || (now != nullptr && now != movedTo))
        return;
    if (held->isVisible() && held->isEnabled())
        held->setFocus(Qt::OtherFocusReason);
}

void MainWindow::heldFocusMovedTo(QWidget* now) {
    if (m_focusMovedTo == now)
        return;
    if (m_focusMovedTo)
        m_focusMovedTo->removeEventFilter(this);
    m_focusMovedTo = now;
    // The arrows typed there go on stepping the strip (eventFilter).
    if (now != nullptr && now != this)
        now->installEventFilter(this);
}

void MainWindow::focusLeftDisabledControl(QWidget* old, QWidget* now) {
    // Qt hands a disabled control's focus to the next one in the chain, where the arrow keys no
    // longer step the strip. A job's disabling keeps its own account (changeControlsEnabled), from
    // the move on: an event served within the disabling may be a key.
    if (m_focusHeld && !m_closing && old != nullptr && !old->isEnabled() && isAncestorOf(old)) {
        heldFocusMovedTo(now);
        return;
    }
    if (m_closing || m_focusHeld || old == nullptr || old->isEnabled() || !isAncestorOf(old))
        return;
    // Another window took the focus.
    if (now != nullptr && !isAncestorOf(now))
        return;
    QWidget* const strip = m_thumbnailPain->stripWidget();
    if (strip == nullptr || now == strip || strip->isAncestorOf(old) || !strip->isEnabled() ||
        !strip->isVisible())
        return;
    strip->setFocus(Qt::OtherFocusReason);
}

void MainWindow::giveArrowsToStrip() {
    QWidget* const strip = m_thumbnailPain->stripWidget();
    if (strip != nullptr && strip->isVisible() && strip->isEnabled()) {
        strip->setFocus(Qt::MouseFocusReason);
        return;
    }
    // A closed or disabled strip: the window takes the keys and passes them on, as after closing it.
    if (focusWidget() != nullptr && focusWidget() != centralWidget())
        centralWidget()->setFocus(Qt::MouseFocusReason);
}

QMargins MainWindow::decorations() const {
    return windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
}

void MainWindow::setFrame(const ScreenRect& frame) {
    // The frame holds the title bar and borders; the client area gets what they leave. Before the
    // window manager has framed the window they are unknown, and just after a change of state they
    // may still be those of the state the window left: the frame is kept until it has stood a while
    // with the margins the window has then (applyPendingFrame).
    const QMargins around = decorations();
    m_pendingFrame = PendingFrame{frame, around};
    const QRect box(static_cast<int>(frame.x), static_cast<int>(ToYDownTop(frame, primaryBottom())),
                    static_cast<int>(frame.width), static_cast<int>(frame.height));
    setGeometry(box.marginsRemoved(around));
    m_frameSettle->start();
}

void MainWindow::enterFullScreen(const ScreenRect& screenFrame) {
    setFrame(screenFrame);
    setWindowState(windowState() | Qt::WindowFullScreen);
}

bool MainWindow::refusesInput() const {
    // As a click, which the overlay takes; a step keeps the window busy when it is not up.
    return !m_progressIndicatorView->isHidden() ||
           (m_controller != nullptr && m_controller->previewCommands().stepBusy());
}

bool MainWindow::isProgressIndicatorViewHidden() const {
    return m_progressIndicatorView->isHidden();
}

void MainWindow::setProgressIndicatorViewHidden(bool hidden) {
    m_progressIndicatorView->setGeometry(rect());
    m_progressIndicatorView->raise();
    m_progressIndicatorView->setVisible(!hidden);
    m_indicatorHidden->store(hidden);
}

void MainWindow::setViewColor() {
    m_titlePainView->setViewColor();
    m_progressIndicatorView->setAttribute(Qt::WA_TranslucentBackground);
}

void MainWindow::delegateAlertWindowControllerClose(int32_t status) {
    m_controller->batches().delegateAlertWindowControllerClose(status);
}

void MainWindow::showWindow() {
    show();
    // A window manager that keeps the client where it was asked to be frames it without a move or
    // resize: the first exposure tells that it is framed.
    if (QWindow* handle = windowHandle())
        handle->installEventFilter(this);
    applyPendingFrame();
    // A window zoomed at the start gets its zoomed size from the window system later: the dividers
    // are put back against that size, or after a while without it.
    if (isMaximized() && geometry() == normalGeometry()) {
        m_restoreAfterZoom = true;
        QTimer::singleShot(kZoomWaitMilliseconds, this, [this] { restoreDividers(); });
    } else {
        restoreDividers();
        m_restoreAfterFrame = decorations().isNull();
    }
    raise();
    activateWindow();
}

void MainWindow::restoreDividers() {
    m_restoreAfterZoom = false;
    // The divider positions need the panes' sizes of the shown window.
    if (layout() != nullptr)
        layout()->activate();
    m_splitLayout->applyPendingRestore();
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange)
        applyPendingFrame();
    return handled;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        applyPendingFrame();
    // The control a job's disabling handed the focus to (a button moves the focus with them) takes
    // no arrows: the window passes them on as the control that had the focus did.
    if (m_focusHeld && watched != this && watched == m_focusMovedTo.data() &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* const key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            if (event->type() == QEvent::KeyPress)
                keyPressEvent(key);
            else
                keyReleaseEvent(key);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::applyPendingFrame(bool settle) {
    // A zoomed window takes it when it returns to its frame.
    if (isMaximized() || isFullScreen())
        return;
    const QMargins around = decorations();
    if (around.isNull())
        return;
    m_normalDecorations = around;
    if (!m_pendingFrame)
        return;
    // The window manager may answer a geometry it kept with no event at all: only the settling
    // time ends the wait.
    if (around != m_pendingFrame->margins) {
        setFrame(m_pendingFrame->frame);
    } else if (settle) {
        m_pendingFrame.reset();
        m_restoreAfterFrame = false;
    }
}

void MainWindow::restoreActiveThumbnail(const std::string& path) {
    m_controller->thumbnailListCommands().restoreActiveThumbnail(path);
}

void MainWindow::changeFolderRefresh(const std::string& folder) {
    m_controller->thumbnailListCommands().changeFolderRefresh(folder);
}

void MainWindow::closeTooltip() {
    m_controller->crop().closeTooltip();
}

void MainWindow::delegateFolderSelectOutLineViewdidSelectFolder(FolderSelectOutLineView*,
                                                                const std::string& folderPath) {
    m_controller->didSelectFolderInTree(folderPath);
}

void MainWindow::delegateFolderSelectOutLineViewdidChangeFolder(FolderSelectOutLineView*,
                                                                const std::string& folderPath) {
    m_controller->didChangeFolderInTree(folderPath);
}

void MainWindow::delegateFolderSelectOutLineViewExpandCollapseItem(FolderSelectPainView*,
                                                                   const std::string&) {
    FolderSelectOutLineView& folders = m_folderSelectOutLineView->list();
    double position = FolderSelectOutLineView::kHeaderHeight;
    if (folders.isFoloderSelectExpanded()) {
        const double height = m_folderSelectSplitView->height();
        const QWidget* tree = m_folderSelectOutLineView->folderViewWidget();
        const double want = tree != nullptr ? tree->height() + 20.0 : 145.0;
        const double infoMin = m_photoInfoOutLineView->list().minSplitPosition();
        const double folderMin = folders.minSplitPosition();
        position = infoMin > height - want - m_folderSelectSplitView->dividerThickness()
                       ? folderMin
                       : std::max(folderMin, want);
    }
    m_folderSelectSplitView->setPosition(position, 0);
    m_photoInfoOutLineView->list().resizeItem();
}

double MainWindow::delegateFolderSelectOutLineViewResizeItem() {
    return m_folderSelectSplitView->count() > 0 ? m_folderSelectSplitView->widget(0)->height() : 0.0;
}

double MainWindow::delegatePhotoInfoOutLineViewHeight() {
    return m_folderSelectSplitView->count() > 1 ? m_folderSelectSplitView->widget(1)->height() : 0.0;
}

void MainWindow::delegatePhotoInfoOutLineViewExpandCollapseItem(HIstogramPainView*) {
    // The greatest divider position leaves only the divider below it.
    const double limit = m_folderSelectSplitView->height() - m_folderSelectSplitView->dividerThickness() -
                         m_photoInfoOutLineView->list().minSplitPosition();
    if (m_photoInfoOutLineView->y() > limit)
        m_folderSelectSplitView->setPosition(limit, 0);
}

void MainWindow::delegateImageInformationPainViewViewExifInfo(PhotoInfoOutLineView* list) {
    if (const std::shared_ptr<ImageInformationpain>& pane = list->imageInformationPain())
        m_controller->viewExifInfo(*pane);
}

void MainWindow::delegateHistogramPainViewSetHistogramImageInfo(PhotoInfoOutLineView* list) {
    // Held, not referred to: the slot lookup's wait may run an outline reload that makes a new pane.
    if (const std::shared_ptr<HIstogramPainView> pane = list->histogramPainView())
        m_controller->setHistogramImageInfo(*pane);
}

void MainWindow::delegateLeftPainOutlineViewKeyDown(LeftPainOutlineView&, QKeyEvent* event) {
    m_controller->keyDown(event->key(), event->modifiers());
}

void MainWindow::delegateLeftPainOutlineViewKeyUp(LeftPainOutlineView&, QKeyEvent* event) {
    if (!event->isAutoRepeat())
        m_controller->keyUp(event->key());
}

void MainWindow::delegateRawSettingPainKeyDown(RawSettingPainView*, int key,
                                               Qt::KeyboardModifiers modifiers) {
    m_controller->keyDown(key, modifiers);
}

void MainWindow::delegateRawSettingPainKeyUp(RawSettingPainView*, int key) {
    m_controller->keyUp(key);
}

bool MainWindow::delegateRawSettingPainIsORW(RawSettingPainView* pane) {
    // The settings table asks while it paints; the registry's lock may make the main thread serve
    // the event loop, which would paint the window again inside the running paint. A file ID names
    // one file with its extension, so its answer stays. The pane asks first when its file is set;
    // a paint served inside that lookup's wait gets "no" until the pane reloads after it.
    const std::string fileID = pane->currentFileID();
    if (fileID == m_isORWFileID)
        return m_isORW;
    m_isORWFileID = fileID;
    m_isORW = false;
    FileController* registry = MainController::GetInstance().GetFileController();
    if (registry == nullptr)
        return false;
    HeldRef<PLRFileInfo> info(registry->GetFileInfo(fileID));
    const bool isORW = info && info->m_fileType == PLR_FILE_ORW;
    // A later file may have been set while the lookup waited.
    if (m_isORWFileID == fileID)
        m_isORW = isORW;
    return isORW;
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A key let go in another window comes to none: an arrow held here ends as the window loses the keys.
    if (event->type() == QEvent::ActivationChange && m_controller != nullptr && !isActiveWindow())
        m_controller->letGoOfArrows();
    if (event->type() != QEvent::WindowStateChange || m_controller == nullptr || !isMaximized())
        return;
    // The decorations now may already be the zoomed window's: the frame it returns to has those
    // of its normal state (none yet at a zoomed start, when it was set without them).
    const QRect normal = normalGeometry().marginsAdded(m_normalDecorations);
    const bool wasZoomed =
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized) != 0;
    m_controller->windowShouldZoom(
        wasZoomed, ToYUp(normal.x(), normal.y(), normal.width(), normal.height(), primaryBottom()));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The window stays until the application has finished; the application ends then.
    m_controller->windowShouldClose();
    event->ignore();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    m_controller->keyDown(event->key(), event->modifiers());
}

void MainWindow::keyReleaseEvent(QKeyEvent* event) {
    // An auto-repeated release is not the key's end, which starts the arrow's load.
    if (!event->isAutoRepeat())
        m_controller->keyUp(event->key());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    m_progressIndicatorView->setGeometry(rect());
    m_progressThumbnailPainView->setGeometry(m_thumbnailPain->rect());
    if (m_restoreAfterZoom && isMaximized() && geometry() != normalGeometry())
        restoreDividers();
    // Framed now: the panes lost the room of the title bar and borders to the tree and the preview,
    // which a close would store as the user's choice.
    if (m_restoreAfterFrame && m_pendingFrame && !decorations().isNull() && !isMaximized()) {
        m_splitLayout->restorePaneLayout();
        restoreDividers();
    }
}
