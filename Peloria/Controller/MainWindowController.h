// The main window's controller: its members and their initial values, the set-up of the window
// and its panes, the window frame, the teardown at close, the key routing and the queries that
// many command groups share. Plain C++: the window, the panes, the command groups and the
// application delegate are reached through interfaces, so tests build it without a display.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Common/WindowGeometry.h"
#include "CommandAvailability.h"
#include "ConditionGate.h"
#include "MainWindowCommands.h"
#include "MainWindowIndicators.h"
#include "MainWindowNotifyCallback.h"
#include "MainWindowPanes.h"
#include "NotifyCallback.h"
#include "ProcessingStatus.h"
#include "Views/ThumbnailPain/StandAloneFiles.h"
#include "Views/ThumbnailPain/ThumbnailSelectedList.h"

class Dispatcher;
class IDialogService;
class MainWindowCrop;
class MainWindowCropHost;
class MainWindowBatches;
class HIstogramPainView;
class ImageInformationpain;
class PathHistory;

// What the main window asks of the application delegate.
class mainWindowDelegate {
public:
    virtual ~mainWindowDelegate() = default;
    // The window has been taken down; the delegate finishes the application.
    virtual void closeMainWindow() = 0;
    virtual ProcessingStatus& processingStatus() = 0;
    virtual void updateMenuState() = 0;
    virtual void setMenuRecentFolderHistory() = 0;
    // The start-up alerts are closed: the folder tree may be built.
    virtual bool isOSAlertClosed() const { return true; }
};

// A screen's whole frame and the part not covered by panels, y up.
struct ScreenFrames {
    ScreenRect frame;
    ScreenRect visible;
};

// The window of the controller: frame in y-up screen coordinates, zoom and full screen, the
// overlays and the title-bar accessory.
class IMainWindowView {
public:
    virtual ~IMainWindowView() = default;
    virtual void setWindowTitle(const std::string& title) = 0;
    virtual double minimumWidth() const = 0;
    virtual std::vector<ScreenFrames> screens() const = 0;
    virtual size_t mainScreenIndex() const = 0;
    virtual ScreenRect frame() const = 0;
    virtual void setFrame(const ScreenRect& frame) = 0;
    virtual bool isZoomed() const = 0;
    virtual bool isFullScreen() const = 0;
    virtual void performZoom() = 0;
    virtual void enterFullScreen(const ScreenRect& screenFrame) = 0;
    virtual bool isProgressIndicatorViewHidden() const = 0;
    virtual void setProgressIndicatorViewHidden(bool hidden) = 0;
    // The crop-size and angle tooltip windows, created hidden.
    virtual void createTooltipWindows() = 0;
    virtual void setTitlePainLayout() = 0;
    virtual void setViewColor() = 0;
    // The title pane (main thread).
    virtual void setCameraName(const std::string& name) = 0;
    virtual void setBatteryRemain(int64_t bodyBatteryInfo, int64_t bodyBattery2Info, int64_t gripBatteryInfo,
                                  int64_t gripBattery2Info, int64_t bodyBatteryRatio,
                                  int64_t bodyBattery2Ratio, int64_t gripBatteryRatio,
                                  int64_t gripBattery2Ratio) = 0;
    virtual void resetTitlePainView() = 0;
    // The pointer and the preview container's frame, y up.
    virtual ScreenPoint mouseLocation() const { return {}; }
    virtual ScreenRect previewPainFrame() const { return frame(); }
    // Runs the change that disables or enables the window's controls for a job. The control that had
    // the focus when they were disabled has it again when they are enabled, unless the focus was
    // moved meanwhile.
    virtual void changeControlsEnabled(bool enabled, const std::function<void()>& change) {
        (void)enabled;
        change();
    }
    // Takes the window off the screen (Quit), before the teardown's waits.
    virtual void hideWindow() {}
};

// The layout values the frame restore reads.
struct SavedWindowFrame {
    int64_t x = 0, y = 0, width = 0, height = 0;
    bool zoomed = false;
    bool maximized = false;
    int64_t userX = 0, userY = 0, userWidth = 0, userHeight = 0;
};

struct RestoredWindowFrame {
    ScreenRect frame;
    // The frame is a screen's whole frame, shown full screen.
    bool fullScreen = false;
    // The window is zoomed after the frame is set.
    bool zoom = false;
    size_t screen = 0;
};

// Where a saved window opens, y up.
RestoredWindowFrame RestoreWindowFrame(const SavedWindowFrame& saved,
                                       const std::vector<ScreenFrames>& screens, size_t mainScreen,
                                       double minimumWidth);

// What a zoom stores as the user frame: the frame truncated, or nothing for a zoomed window.
struct UserFrame {
    int64_t x, y, width, height;
    bool operator==(const UserFrame&) const = default;
};
std::optional<UserFrame> UserFrameToStore(bool zoomed, const ScreenRect& frame);

class MainWindowController;

// The notification dispatch's view of the main window controller.
class MainWindowNotifyHost : public IMainWindowNotifyHost {
public:
    explicit MainWindowNotifyHost(MainWindowController& owner) : m_owner(owner) {}

    Dispatcher& dispatcher() override;
    PreferenceController* preferenceController() override;
    ThreadObserveFile* folderObserver() override;
    ThreadObserveCamera* cameraMonitor() override;
    FileController* fileRegistry() override;
    bool IsCustomSettingSupported() override;
    int64_t EnumCustomSettings() override;
    void ClearCustomSettings() override;
    ThumbnailListData copySelectedList() override;
    void underSelectionLock(const std::function<void()>& job) override;
    bool isChangedFolder() override;
    void setIsChangedFolder(bool changed) override;
    void setIsFolderSearching(bool searching) override;
    void setSelectedFileIDList(const ThumbnailListData& list) override;
    void setDataSource(const ThumbnailListData& list, uint64_t number) override;
    void lockThumbnailPainData() override { m_thumbnailPainDataLock.lock(); }
    void unlockThumbnailPainData() override { m_thumbnailPainDataLock.unlock(); }
    void resetProgressNum() override;
    void setProgressNum(int32_t percent) override;
    void setProgressHidden(bool hidden) override;
    void hideProgress() override { setProgressHidden(true); }
    void setIsFolderLoading(bool loading) override;
    void closeDocMenu() override;
    ThumbnailListData loadThumbnailData(uint64_t& number) override;
    ThumbnailListData getExistSelectedFileList(const ThumbnailListData& list) override;
    void updateThumbnailPain(bool rebuildSelection) override;
    void updateDisplayThumbnailPain() override;
    void updateThumbnailPainWithFileID(const std::string& fileID) override;
    bool filtersByRating() override;
    void restoreActiveThumbnail(const std::string& path) override;
    void selectFallbackFolder(const std::string& folder) override;
    void doCameraConnectedProcess(bool connected) override;
    void setCameraName(const std::string& name) override;
    void resetTitlePainView() override;
    void setBatteryRemain(int64_t bodyBatteryInfo, int64_t bodyBattery2Info, int64_t gripBatteryInfo,
                          int64_t gripBattery2Info, int64_t bodyBatteryRatio, int64_t bodyBattery2Ratio,
                          int64_t gripBatteryRatio, int64_t gripBattery2Ratio) override;
    void updateFileInfo(const std::string& oldFileID, const std::string& newFileID, bool redraw) override;
    void closeCopyProfileWindow() override;
    void createFavoritesFileIDList(const ThumbnailListData& list) override;
    void doConvertFavorites() override;
    void initializeHistogramPain() override;
    void setCameraError(int64_t resultCode, const std::string& errorMsg) override;
    void refusedChangeDropped(const std::string& fileID) override;
    void storeFileChanged() override;

private:
    MainWindowController& m_owner;
    // The thumbnail pane's lock, held while its data source is replaced.
    std::mutex m_thumbnailPainDataLock;
};

class MainWindowController : public AvailabilityContext, public IMainWindowIndicatorHost {
public:
    MainWindowController(mainWindowDelegate& delegate, IMainWindowView& window, const MainWindowPanes& panes,
                         Dispatcher& dispatcher, IDialogService& dialogs);
    ~MainWindowController() override;
    MainWindowController(const MainWindowController&) = delete;
    MainWindowController& operator=(const MainWindowController&) = delete;

    // The command groups, replaced by the commands that own them.
    void setThumbnailListCommands(std::unique_ptr<ThumbnailListCommands> commands);
    void setPreviewCommands(std::unique_ptr<PreviewCommands> commands);
    void setPaneLayoutCommands(std::unique_ptr<PaneLayoutCommands> commands);
    void setCameraCommands(std::unique_ptr<CameraCommands> commands);
    ThumbnailListCommands& thumbnailListCommands() { return *m_thumbnailListCommands; }
    PreviewCommands& previewCommands() { return *m_previewCommands; }
    CameraCommands& cameraCommands() { return *m_cameraCommands; }
    // Crop mode, the crop dialogs and the crop rotation commands.
    MainWindowCrop& crop() { return *m_crop; }
    // The conversion, copy and delete batches.
    MainWindowBatches& batches() { return *m_batches; }
    IMainWindowView& window() { return m_window; }
    IFolderSelectOutLineView& folderSelectOutLineView() { return m_panes.folderSelectOutLineView; }
    // The user parameter of the notification callback.
    IMainWindowNotifyHost* notifyHost() { return &m_notifyHost; }

    void initializeProperty();
    void windowDidLoad();
    void initializeController();
    void restoreWindowFrame();
    void initFolderSelectPain();
    // A folder chosen in the folder tree becomes the watched folder.
    void didSelectFolderInTree(const std::string& folder);
    // The tree's current folder changed without a new selection: the path bar follows it.
    void didChangeFolderInTree(const std::string& folder);
    // The information panes ask for their content.
    void viewExifInfo(ImageInformationpain& pane);
    void setHistogramImageInfo(HIstogramPainView& pane);
    bool windowShouldClose();
    // The window is about to be zoomed (maximised); its state and frame are those before the zoom.
    bool windowShouldZoom(bool zoomed, const ScreenRect& frame);
    void closeMainWindow();
    // A key of another view, with its event's modifiers, for the strip.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void keyUp(int key);

    // Selects the files in their folder (from the main thread; the work runs in the background).
    void openFiles(const std::vector<std::string>& paths);

    bool isContainsSupportOrw(const std::vector<std::string>& fileIDs) const;
    // The settings panel's buttons and camera name follow the selection; main thread.
    void setRawSettinrPainButtonState();
    bool isContainsOrw(const std::vector<std::string>& fileIDs) const;
    bool isContainsSupportRating(const std::vector<std::string>& fileIDs) const;
    std::vector<std::string> selectedSupportOrwFileIDList();
    int32_t getPreviewImageMode() const;
    void changeInformationDisplay();
    // The histogram pane reads its preferences again and asks for the shown image; from any thread.
    void initializeHistogramPain();

    // Inputs made while the preview is busy (a step, a load-and-develop sequence, a development of
    // the shown file, an arrow held) are kept in the order made: presses on the panes that the
    // overlay swallowed, arrows and their key-ups. One turn at a time carries them out once nothing
    // holds them; an input made meanwhile is added, also during a turn. A press waits for the file
    // the inputs before it asked for, and then makes its pane active whatever it shows; consecutive
    // arrows step the selection at once. Quit and a folder change drop them. Main thread.
    bool inputsBusy() const;
    void putOffPanePress(double globalX, double globalY);
    // An arrow's key-down (with Shift) or key-up from the strip.
    void arrowInput(uint16_t code, bool shift, bool down);
    // The window lost the keyboard: the key-up of an arrow held will not come, it is taken now.
    void letGoOfArrows();
    void takePutOffInput();
    void dropPutOffInput();

    // Properties.
    bool isFolderSearching() const { return m_isFolderSearching.load(); }
    void setIsFolderSearching(bool searching) { m_isFolderSearching.store(searching); }
    bool isConnectUpdating() const { return m_isConnectUpdating.load(); }
    void setIsConnectUpdating(bool updating) { m_isConnectUpdating.store(updating); }
    bool isChangedFolder() const { return m_isChangedFolder.load(); }
    // Every road that changes the strip's folder (the tree, files opened from another folder, the
    // fallback when the folder goes, the recent folders, Refresh) sets it: the strip's reads stop and
    // its failed reads are forgotten here. Any thread.
    void setIsChangedFolder(bool changed);
    std::string reservedFileID() const;
    void setReservedFileID(const std::string& fileID);
    mainWindowDelegate& delegate() { return m_delegate; }

    // Members the command groups share, with their values after set-up.
    std::atomic<int32_t> sortOrder{1};
    std::atomic<uint32_t> filterCondition{0x408003};
    bool isNeedSetBeforeImage = false;
    std::atomic<bool> isFinishConvertImage{false};
    bool isNeedChangePreviewImage = false;
    ThumbnailSelectedList selectedThumbnailList;
    // The pane's selection taken as the window's, under the object lock that the background
    // writers of both hold: a selection they set meanwhile is not overwritten by an older one.
    void takeSelectionFromPane();
    std::string currentProcessingFileID;
    // The pause gate of the batches and its condition: 1 running, 0 paused.
    ConditionGate lockConvertImage{1};
    std::atomic<int32_t> lockCondition{1};
    uint32_t assertionID = 0;
    int32_t beforeSplitMode = 0;
    // One whole-list re-inspection at a time.
    ConditionGate lockUpdateInfo{0};
    std::atomic<bool> isThumbnailRefresh{false};
    std::atomic<bool> isFinishCopyImage{false};
    int64_t m_prevOrwWidth = 0;
    int64_t m_prevOrwHeight = 0;
    int32_t m_prevImageRotate = 0;
    std::string selectedInvalidID;
    uint64_t m_ApplyContinue = 0;
    std::atomic<bool> isFinishDelete{false};
    std::vector<std::string> openFilesFileIDList;
    std::vector<std::string> procFileIDListMember;
    // Filled on the folder observer's thread, read and emptied on others: under favoritesLock, as is
    // the folder of the files listed.
    std::vector<std::string> favoritesfileIDList;
    std::string favoritesFolder;
    std::mutex favoritesLock;
    // Empties the favourites list (a folder left or refreshed, a question answered); with a folder,
    // only when the files listed lie elsewhere.
    void clearFavoritesList(const std::string& unlessOf = {});
    StandAloneFiles dicStandAlone;
    bool isNeedPreviewUpdate = false;
    bool isResorePreview = false;
    bool isKeepScaleValue = true;
    std::string copyFolderPathMember;
    double thumbnailScrollRatio = 0.0;
    // The controller's own lock: list building, the restore of the remembered image and the display
    // of a developed or hover preview take it.
    std::recursive_mutex& objectLock() { return m_objectLock; }
    std::mutex& lockThumbnailPain() { return m_lockThumbnailPain; }
    // The strip's lists are numbered in the order they are built, the number taken under the object
    // lock with the build: each path posts its list later, and a list that arrives after one built
    // later would show an older filter's or folder's files. Any thread.
    ThumbnailDataSource buildThumbnailList(int32_t order, uint32_t filter, uint64_t& number);
    // The number of a list made without the registry (the empty list of a folder change).
    uint64_t nextThumbnailListNumber() { return ++m_thumbnailListNumber; }
    // Main thread: the strip takes the list unless a list built after it is shown; false then.
    bool showThumbnailList(const ThumbnailDataSource& data, uint64_t number, ThumbnailListReason reason);
    PathHistory* folderHistory() const { return m_folderHistory; }
    MainWindowIndicators& indicators() { return *m_indicators; }
    CommandAvailability& availability() { return *m_availability; }
    IThumbnailPainView& thumbnailPainView() { return m_panes.thumbnailPainView; }
    Dispatcher& dispatcherRef() { return m_dispatcher; }
    IPreviewPainView& previewPainView() { return m_panes.previewPainView; }
    IToolbarView& toolbarView() { return m_panes.toolbarView; }
    IRawSettingPainView& rawSettingPainView() { return m_panes.rawSettingPainView; }

    // AvailabilityContext.
    std::vector<std::string> copySelectedList() const override;
    std::vector<std::string> getSelectedFileIDList() const override;
    std::string activePreviewFileID() const override;
    std::string editedFileID() const override;
    int32_t activePreviewActionMode() const override;
    bool isShowEnableImage() const override;
    bool isUpdatePreviewButtonHidden() const override;
    bool isExistValidData() const override;
    bool isConfirmCropOpen() const override;
    bool isCropSizeAlertOpen() const override;
    int32_t getProcessingStatus() const override;
    bool isConnected() const override;
    bool IsPreviewType2() const override;
    bool CheckCopiedProfile() const override;
    void GetHistoryNum(int64_t& maximum, int64_t& current) const override;
    bool IsCustomSettingSupported() const override;
    int32_t GetImageTypeFromFile(const std::string& path) const override;
    // The menu refresh itself; main thread only.
    void updateMenuState() override;
    // From any thread: the menu refresh runs on the main thread, never after the window has gone.
    void updateMenuStatus();
    // Main thread, after the status turned idle: whatever ran has ended, so the menus and their
    // shortcuts follow the status, and the information pane shows the active file again.
    void statusTurnedIdle();

    // IMainWindowIndicatorHost.
    bool isMainThread() const override;
    void postToMain(std::function<void()> block) override;
    int32_t previewSplitMode() const override;
    int32_t activePreviewIndex() const override;
    void setPreviewIndicatorHidden(int32_t paneIndex, bool hidden) override;
    bool isProgressIndicatorViewHidden() const override;
    void setProgressIndicatorViewHidden(bool hidden) override;
    void setHideSetting(bool hide) override;
    void reloadData() override;
    std::vector<std::string> procFileIDList() const override { return procFileIDListMember; }
    FileController& fileRegistry() override;
    int32_t processingStatus() const override { return getProcessingStatus(); }
    void setEnabledMainWindow(bool enabled) override;
    void saveCopyImage() override;
    std::string copyFolderPath() const override { return copyFolderPathMember; }
    int32_t previewDisplayMode() const override;
    ScreenRect mainWindowFrame() const override { return m_window.frame(); }

private:
    void openFilesInBackground(std::vector<std::string> paths, std::vector<std::string> selection);
    // One pass of takePutOffInput.
    void takePutOffInputTurn();
    // An input put off: a press, or an arrow's key-down or key-up.
    struct PutOffInput {
        std::optional<PanePress> press;
        uint16_t code = 0;
        bool shift = false;
        bool down = false;
    };
    const PutOffInput* lastPutOffArrow() const;
    // Shows the overlay from an arrow's key-down while it is held, and while inputs wait; hides it
    // after them.
    void showInputsOverlay(bool arrowDown = false);

    mainWindowDelegate& m_delegate;
    IMainWindowView& m_window;
    MainWindowPanes m_panes;
    Dispatcher& m_dispatcher;
    IDialogService& m_dialogs;
    std::unique_ptr<ThumbnailListCommands> m_thumbnailListCommands;
    std::unique_ptr<PreviewCommands> m_previewCommands;
    std::unique_ptr<PaneLayoutCommands> m_paneLayoutCommands;
    std::unique_ptr<CameraCommands> m_cameraCommands;
    std::unique_ptr<MainWindowIndicators> m_indicators;
    std::unique_ptr<CommandAvailability> m_availability;
    std::unique_ptr<MainWindowCropHost> m_cropHost;
    std::unique_ptr<MainWindowCrop> m_crop;
    MainWindowNotifyHost m_notifyHost{*this};
    std::unique_ptr<MainWindowBatches> m_batches;

    std::recursive_mutex m_objectLock;
    std::mutex m_lockThumbnailPain;
    std::atomic<uint64_t> m_thumbnailListNumber{0};
    // Main thread only.
    uint64_t m_shownThumbnailListNumber = 0;
    PathHistory* m_folderHistory = nullptr;
    std::atomic<bool> m_isFolderSearching{true};
    std::atomic<bool> m_isConnectUpdating{false};
    std::atomic<bool> m_isChangedFolder{false};
    mutable std::mutex m_reservedLock;
    std::string m_reservedFileID;
    std::atomic<bool> m_closed{false};
    // Main thread only.
    std::deque<PutOffInput> m_putOffInputs;
    // The overlay was shown for the inputs.
    bool m_inputsOverlay = false;
    // takePutOffInput runs, and was asked again meanwhile.
    bool m_takingPutOffInput = false;
    bool m_putOffInputAskedAgain = false;
    // The status's idle handler; its posted refresh runs only while this lives.
    ProcessingStatus::IdleRegistration m_idleHandler;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
