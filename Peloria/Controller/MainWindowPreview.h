// The preview pane of the main window: the pane container as the controller reaches it, and the
// preview commands that show the active thumbnail's image in it. On one worker thread the file's
// own image is loaded and shown first; for an ORW the connected camera can develop, the camera's
// development follows and replaces it. Only the newest request is shown, always on the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "BackUpPreviewInfo.h"
#include "Dialogs/DialogService.h"
#include "MainWindowCommands.h"
#include "MainWindowPanes.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"

class Dispatcher;
class MainController;
class MainWindowController;
class MainWindowCrop;
class PreviewExecutor;
class PLRFileInfo;
class MainWindowSplitZoom;
class PLRImageInfo;
class ToolbarView;

// The pane container and its toolbar state as the controller reaches them.
class MainWindowPreviewPane : public IPreviewPainView, public IToolbarView {
public:
    explicit MainWindowPreviewPane(PreviewPainWidget& widget) : m_widget(widget) {}

    void setActionMode(int32_t mode) override;
    void setIsAnimation(bool on) override { m_widget.container().isAnimation = on; }
    void setSplitMode(int32_t mode) override;
    int32_t splitMode() const override;
    int32_t scaleMode() const override { return m_scale; }
    int32_t activePreviewIndex() const override;
    void setScaleValue(int32_t step) override;
    void changeInformationDisplay(bool on) override { m_widget.container().changeInformationDisplay(on); }
    std::string activePreviewFileID() const override;
    int32_t activePreviewActionMode() const override;
    bool isShowEnableImage() const override;
    PreviewPicture pictureOf(const PLRImageInfo* image) const override;
    bool isUpdatePreviewButtonHidden() const override;
    void setPreviewIndicatorHidden(int32_t, bool) override {}
    void setRotate(double angle) override;
    void didChangedRotateValue() override;
    double activePreviewAngle() const override;
    int32_t activePreviewPrevActionMode() const override;
    void setActivePreviewPrevActionMode(int32_t mode) override;
    bool isActivePreviewChangedAngle() const override;
    void setActivePreviewChangedAngle(bool changed) override;
    void setActivePreviewRotCompleteWait(bool wait) override;
    void setActivePreviewRotate90(bool rotate90) override;
    void setActivePreviewRotateArbitaryOff(bool off) override;
    void setActivePreviewCropConfirming(bool confirming) override;
    void updateActivePreviewCropFrame() override;
    void setActivePreviewRotate(double angle, bool mask, bool grid, bool updatePrev) override;
    double activePreviewImageWidth() const override;
    double activePreviewImageHeight() const override;
    void backupScrollPosition() override;
    void restoreScrollPosition() override;
    void clearAllPreviewImage() override { m_widget.container().clearAllPreviewImage(); }
    int32_t focusPreviewIndex() const override;
    bool isUpdatePreviewButtonHiddenAt(int32_t index) const override;
    void setStepScale(int32_t direction) override;
    bool isLayoutAnimating() const override { return m_widget.container().isLayoutAnimating(); }
    std::optional<PanePress> paneAt(double globalX, double globalY) const override;
    bool takePress(const PanePress& press) override;
    bool setImageDataAtIndex(PLRImageInfo* image, int32_t index, const std::string& fileID,
                             const PreviewPicture& picture) override {
        return m_widget.container().setImageDataAtIndex(image, index, fileID, picture);
    }
    bool setThumbnailImageDataAtIndex(PLRImageInfo* image, int32_t index, const std::string& fileID,
                                      const PreviewPicture& picture) override;
    void hideUpdatePreviewButton() override;
    // The toolbar, once the window has made it.
    void setToolbar(ToolbarView* toolbar) { m_toolbar = toolbar; }
    void setPreviewActionMode(int32_t mode) override;
    void setPreviewSplitMode(int32_t mode) override;
    void setHiddenCropControl(bool hidden) override;
    int32_t getSaveBeforeSplitMode() const override;
    void setSplitButtonEnable(bool enable) override;
    void setBeforeAfterButtonEnable(bool enable) override;
    bool isCropButtonOn() const override;
    bool isMoveButtonOn() const override;
    bool isZoomInButtonOn() const override;
    bool isZoomOutButtonOn() const override;
    void setCropStyle(int32_t index) override;
    void setRotateValue(double degrees) override;
    void setTimerRotateCompleted() override;
    bool isChangedRoteteValue() const override;
    void invalidateRoteteTimer() override;
    bool isChangedRatioValue() const override;
    void invalidateRatioTimer() override;
    void doCompletedChangeText() override;

private:
    // The active pane, redrawn after the change.
    void changeActive(const std::function<void(PreviewView&)>& change);

    PreviewPainWidget& m_widget;
    ToolbarView* m_toolbar = nullptr;
    int32_t m_actionMode = 4;
    int32_t m_scale = 0;
};

class MainWindowPreviewCommands : public PreviewCommands,
                                  public ThumbnailPainViewDelegate,
                                  public PreviewPainViewDelegate {
public:
    struct Services {
        MainController* core = nullptr;
        Dispatcher* dispatcher = nullptr;
        std::function<bool()> isCameraConnected;
        // The development quality for the camera's preview.
        std::function<int32_t()> previewImageMode;
        // The thumbnail pane's selection; its first file is the active one.
        std::function<std::vector<std::string>()> selectedFileIDs;
        // The file made the first of the strip's selection, without the strip's report.
        std::function<void(const std::string& fileID)> selectPaneFile;
        // The active pane now shows the file's image (empty ID and no image: nothing is shown);
        // the histogram and information panes follow it.
        std::function<void(const std::string& fileID, PLRImageInfo* image, const PreviewPicture& picture)>
            imageShown;
        // The thumbnail split view's open-panel button shown or hidden.
        std::function<void(bool hidden)> setOpenPanelButtonHidden;
        // The emptied preview hides the strip's open button: a closed strip is opened, unless the
        // preview was already empty when it was closed.
        std::function<void()> openClosedStrip;
        // The settings panel's camera name: its blinking stopped, the label emptied.
        std::function<void()> clearCameraName;
        // Receives the crop and rotation messages of the panes.
        MainWindowCrop* crop = nullptr;
        // Receives the layout, zoom, progress and cursor messages of the panes.
        MainWindowSplitZoom* splitZoom = nullptr;
        // The convert, copy and delete commands of a pane's context menu, with that pane's file.
        std::function<void(ProgressBatch batch, const std::string& paneFileID)> batchCommand;
        // The same commands from the thumbnail pane's menu, over the selection.
        std::function<void(ProgressBatch batch)> selectionBatchCommand;
        // The sequence members, the status, indicators, menus and alerts of the main window.
        MainWindowController* owner = nullptr;
        // The settings panel: reloaded, told the current file, its profile selection (-200 custom
        // settings, -100 shooting conditions), its table's hover preview on or off.
        std::function<void()> reloadSettings;
        // Main thread: the store holds another file's settings, or none.
        std::function<void()> storeFileChanged;
        std::function<void(const std::string& fileID)> setCurrentFileID;
        std::function<void(int64_t value)> setProfileValue;
        std::function<void(bool enabled)> setHoverEnabled;
        // A background batch job runs (its manager exists); the job owns the busy indicator and
        // the menus meanwhile.
        std::function<bool()> isBackgroundJobRunning;
        // The thumbnail pane: an arrow key held down; its list built again.
        std::function<bool()> isKeyPress;
        std::function<void()> updateThumbnailPain;
        // The histogram pane alone takes the image (a hover preview); main thread.
        std::function<void(PLRImageInfo* image, const PreviewPicture& picture)> setHistogramImageInfo;
        // The information pane shows the file (empty: nothing); main thread.
        std::function<void(const std::string& fileID)> viewExifInfo;
        // The main window's before/after members of a conversion batch.
        int32_t* beforeSplitMode = nullptr;
        bool* isResorePreview = nullptr;
        std::function<void(int32_t mode)> setSplitMode;
        // The information pane cleared and showing the file, also while converting (empty: cleared).
        std::function<void(const std::string& fileID)> showExifInfo;
        // The same, unless the pane shows that file already.
        std::function<void(const std::string& fileID)> refreshExifInfo;
        // The executor the library steps run on; the main window lends it to the settings panel too.
        // It outlives these commands. Without one the commands keep their own.
        PreviewExecutor* executor = nullptr;
    };
    MainWindowPreviewCommands(PreviewPainWidget& widget, Services services);
    ~MainWindowPreviewCommands() override;

    void delegateThumbnailPainActiveThumbnail(ThumbnailPainView*, const std::string& fileID) override;
    // The selected file chosen again fills an active pane without a file, as another file would.
    void delegateThumbnailPainChoseSelected(ThumbnailPainView*, const std::string& fileID) override;
    // Crop mode and rotation.
    void delegatePreviewPainMouseDragged(PreviewPainView*, const PreviewEvent& event,
                                         PreviewSize size) override;
    void delegatePreviewPainMouseUp(PreviewPainView*, const PreviewEvent& event) override;
    void delegatePreviewPainNotifyCropSize(PreviewPainView*, const PreviewEvent& event,
                                           const PreviewRect& frame) override;
    void delegatePreviewPainConfirmCropArea(PreviewPainView*, const PreviewRect& area) override;
    void delegatePreviewViewPushEnter(PreviewPainView*) override;
    void delegatePreviewPainOutOfRangeMouseUp(PreviewPainView*) override;
    void delegatePreviewPainAbortCropMode(PreviewPainView*) override;
    void delegatePreviewPainCancelCropMode(PreviewPainView*) override;
    void delegatePreviewPainAbortAngleAdjust(PreviewPainView*) override;
    void delegatePreviewPainCancelRotation(PreviewPainView*) override;
    void delegatePreviewPainUpdateAngle(PreviewPainView*, double angle) override;
    bool delegatePreviewPainIsUpdatingCropRatio(PreviewPainView*) override;
    void delegatePreviewPainNoImage(PreviewPainView*) override;
    // Layout, zoom, progress and cursor.
    void delegatePreviewPainFinishScreenAnimation(PreviewPainView*) override;
    void delegatePreviewPainMouseExited(PreviewPainView*) override;
    void delegatePreviewPainMouseMove(PreviewPainView*, QuadPoint point) override;
    void delegatePreviewPainChangeShowFilename(PreviewPainView*) override;
    void delegatePreviewPainSetHiddenProgress(PreviewPainView*, bool hidden) override;
    void updateBAButtonState(bool enabled) override;
    void delegateThumbnailPainConvertImage(ThumbnailPainView*) override;
    void delegateThumbnailPainSaveImageCopy(ThumbnailPainView*) override;
    void delegateThumbnailPainDeleteImage(ThumbnailPainView*) override;
    void delegatePreviewPainConvertImage(PreviewPainView* container) override;
    void delegatePreviewPainSaveCopyImage(PreviewPainView* container) override;
    void delegatePreviewPainDeleteImage(PreviewPainView* container) override;
    // The stars clicked or typed in the thumbnail pane go to the rating commands.
    using RatingHandler = std::function<void(const std::vector<std::string>&, int64_t, bool)>;
    void setRatingHandler(RatingHandler handler) { m_ratingHandler = std::move(handler); }
    // The preview pane's rating and profile requests, for the file of the pane whose menu asked.
    struct JobHandlers {
        std::function<void(const std::string& fileID)> profileCopy;
        std::function<void(const std::string& fileID)> profilePaste;
        std::function<void(const std::string& fileID)> copyToCustomSettings;
        std::function<void(const std::string& fileID, int64_t rating)> setRating;
        std::function<void(const std::string& fileID, bool increase)> changeRating;
        std::function<void(const std::string& fileID, int64_t rating)> setRatingForFile;
        std::function<OpenWithSource(const std::string& fileID)> applications;
        // Reveals the file in the file manager.
        std::function<void(const std::string& fileID)> openFolder;
    };
    void setJobHandlers(JobHandlers handlers) { m_jobHandlers = std::move(handlers); }
    void delegatePreviewPainProfileCopy(PreviewPainView* container) override {
        if (m_jobHandlers.profileCopy)
            m_jobHandlers.profileCopy(container->menuPaneFileID());
    }
    void delegatePreviewPainProfilePaste(PreviewPainView* container) override {
        if (m_jobHandlers.profilePaste)
            m_jobHandlers.profilePaste(container->menuPaneFileID());
    }
    void delegateThumbnailPainCopyToCustomSettings(ThumbnailPainView*, const std::string& fileID) override {
        if (m_jobHandlers.copyToCustomSettings)
            m_jobHandlers.copyToCustomSettings(fileID);
    }
    void delegatePreviewPainCopyToCustomSettings(PreviewPainView* container) override {
        if (m_jobHandlers.copyToCustomSettings)
            m_jobHandlers.copyToCustomSettings(container->menuPaneFileID());
    }
    void delegatePreviewPainSetRating(PreviewPainView* container, int64_t rating) override {
        if (m_jobHandlers.setRating)
            m_jobHandlers.setRating(container->menuPaneFileID(), rating);
    }
    void delegatePreviewPainChangeRating(PreviewPainView* container, bool increase) override {
        if (m_jobHandlers.changeRating)
            m_jobHandlers.changeRating(container->menuPaneFileID(), increase);
    }
    // The open-with entries for the file of the pane whose menu asks.
    OpenWithSource delegatePreviewPainApplications(PreviewPainView* container) override {
        if (!m_jobHandlers.applications)
            return {};
        return m_jobHandlers.applications(container != nullptr ? container->menuPaneFileID()
                                                               : m_activeFileID);
    }
    void delegatePreviewPainOpenFolder(PreviewPainView* container) override {
        if (m_jobHandlers.openFolder)
            m_jobHandlers.openFolder(container->menuPaneFileID());
    }
    void delegatePreviewPainSetRatingForFile(PreviewView*, const std::string& fileID,
                                             int64_t rating) override {
        if (m_jobHandlers.setRatingForFile)
            m_jobHandlers.setRatingForFile(fileID, rating);
    }
    void delegateThumbnailPainSetRating(ThumbnailPainView*, const std::vector<std::string>& fileIDs,
                                        int64_t rating, bool clicked) override {
        if (m_ratingHandler)
            m_ratingHandler(fileIDs, rating, clicked);
    }
    // --- The load-and-develop sequence (main thread) -------------------------------------------
    // Makes the file current: the settings panel, the selection list, the menus, the preview.
    void execPreview(const std::string& fileID);
    // Shows the first file of the thumbnail pane's selection; one sequence runs at a time, the
    // newest file chosen meanwhile waits.
    void updatePreviewImage() override;
    void setRawSettinrPainButtonState() override;
    void startLoadPreviewImage(const std::string& fileID);
    // Ends a sequence; starts the reserved file unless an arrow key is held.
    // emptiedMeanwhile: the preview was emptied while the ending sequence ran, so a reserved file
    // that is the one it showed starts again.
    void clearCurrentProcessFileIDWithRestartCheck(bool emptiedMeanwhile = false);
    // Any thread: empties the panes and the settings store; the next file loads from scratch.
    void clearPreviewImageAndRAWSettings() override;
    // Main thread: the active pane shows no file, so none is edited: the file left has its pending
    // change written and leaves the store, the panel shows no values; the panes and the strip's
    // selection stay. After a running sequence, which ends on its own file.
    void leaveEditedFile();
    void saveActiveThumbnail(const std::string& path) override;

    // --- Loading and developing (the preview executor) -----------------------------------------
    // stop: the sequence's; once set, nothing of the file is shown.
    int64_t doLoadImage(const std::string& fileID, int32_t previewIndex, const std::atomic<bool>* stop);
    // What a development request saw on the main thread: it travels with its own job, so a newer
    // request never changes what a queued one develops.
    struct PreviewRequest {
        int32_t splitMode = 0;
        bool needUpdate = false;
        // The after pane given back after a batch: a picture of the shape it shows keeps the layout.
        bool restoredPane = false;
        // The preview's emptyings counted when it was asked for: a development asked for before an
        // emptying is not shown.
        uint64_t clears = 0;
    };
    // Main thread: what a development asked for now travels with.
    PreviewRequest requestNow() const;
    int64_t doPreviewImage(const std::string& fileID, int32_t previewIndex, int32_t mode,
                           int32_t undoRedoMode, PreviewRequest request);
    int64_t doUpdatePreview(const std::string& fileID, int32_t previewIndex, int32_t mode,
                            int32_t undoRedoMode, PreviewRequest request);
    // The Exif orientation of the file: 1 without a record or for an unreadable file, 0 when the
    // image carries none.
    static int32_t getImageRotation(PLRFileInfo* file);
    // In before/after: the source slot's image also into the destination slot and its pane, which
    // shows the source's picture; a slot changed meanwhile leaves the pane as it is.
    void copyImageWithFileID(const std::string& fileID, int32_t srcIndex, int32_t dstIndex,
                             const PreviewPicture& picture);
    // Off the main thread: the picture a pane shows of a slot image of fileID.
    PreviewPicture decodePicture(PLRImageInfo* image, const std::string& fileID, int32_t slot) const override;
    PreviewPicture decodeThumbnailPicture(PLRImageInfo* image) const override;

    // Re-developments for image quality: on entering before/after, and when a zoom needs it.
    void doForcedPreviewImage() override;
    // Nothing while a conversion batch keeps the before/after panes.
    void doPreviewImageIfNessary() override;
    // The active pane's update-preview button: develops its file.
    void delegatePreviewPainUpdatePreview(PreviewPainView*) override;
    // The settings in the camera changed outside the panel (undo, redo, a profile or camera slot,
    // a batch that covered the shown file): the active pane's file is developed again.
    // `first`, when given, runs on the executor before the development, which it may call off.
    void developActivePane(int32_t undoRedoMode, std::function<bool(const std::string& fileID)> first = {});
    void beginStep() override;
    void stepJobEnding() override;
    void beginChoiceStep() override;
    void choiceStepSettled() override;
    bool choiceStepRuns() const { return m_choiceSteps > 0; }
    bool stepBusy() const override { return m_stepRuns || m_choiceSteps > 0 || m_activeDevelopments > 0; }
    bool previewBusy() const override;
    void stepEnded() override;
    void restoreHistory(int64_t direction,
                        std::function<void(const std::string& fileID)> undoneToAttached) override;
    void delegatePreviewPainViewChangeScaleValue(PreviewPainView*) override;
    // Any thread: a hovered setting value is developed for the active pane and shown.
    void hoverPreview();
    // The file of the active pane, or the file its sequence is loading.
    void savePreviewInfo() override;
    void restorePreviewInfo();
    // A pane's image whose picture was not kept: decoded on the executor and shown, unless the
    // pane was given anything else meanwhile.
    void showWhenDecoded(int32_t index, const std::string& fileID, PLRImageInfo* image);
    // Gives the before/after panes back after a conversion; false when no backup was due.
    bool restoreAfterConversion();
    void waitForRestoreDevelopment() override;
    bool hasPreviewBackup() const { return !m_backUpImageInfoArray.empty() || m_restoringPanes; }
    void clearExifInfo() override;
    void showActiveExifInfo() override;
    void showHistogramImage(PLRImageInfo* image) override;
    // A click on a pane (not in before/after) makes its file the edited one.
    void delegatePreviewPainSelected(PreviewPainView*, int32_t index) override;
    void refusedChangeDropped(const std::string& fileID) override;
    void storeFileChanged() override;
    std::string editedFileID() override;
    void showEditedFile() override;
    // Every pane that shows the file, and the edited file, follow its new ID.
    void fileRenamed(const std::string& oldFileID, const std::string& newFileID) override;
    void dropGoneFiles() override;
    void emptyPanesNotListed(const std::vector<std::string>& listed) override;
    bool keepsEmptyActivePane() override;
    void markOutdatedPanes(const std::vector<std::string>& fileIDs, bool activeToo) override;
    const std::string& activeFileID() const { return m_activeFileID; }
    // Main thread, as the application quits or the window goes: later preview steps do nothing;
    // the executor runs what else is queued on it (the settings panel's writes) before this returns.
    void shutDown() override;
    bool isShutDown() const { return !m_alive->load(); }
    // Runs the job on the preview executor, after every request made before.
    void submitPreviewJob(std::function<void()> job);
    // A development of the shown file again, on the executor: presses made meanwhile wait for it.
    void developShownFile(std::function<void()> develop);
    // The window's inputs put off go on once no step, sequence or development holds them.
    void takePutOffInputWhenFree();
    void runAfterDevelopments(std::function<std::function<void()>()> job) override;
    // The executor the library steps run on, for a look at whether any is queued or running.
    const PreviewExecutor& previewExecutor() const { return *m_loader; }

private:
    bool isSupported(const std::string& fileID) const;
    bool isOnDemand(PLRFileInfo* file) const;
    // The on-demand preview file goes to the camera undeveloped; its pane gets the update-preview
    // button unless a restore has just set the buttons.
    int64_t sendOnDemandPreview(const std::string& fileID);
    // Main-thread steps posted by the executor; they do nothing once the window has gone.
    void postMain(std::function<void()> step);
    // stopped: the sequence's file was not shown, so a file asked for again is loaded.
    void endSequence(bool clearPreview, bool updateMenu, bool stopped = false);
    // The pending change's write, the clear and the end of the current image, on the executor.
    void leaveStoreFile();
    // The store left, and the information panes and the settings panel of no file.
    void leaveEditedFileNow();
    // The status, indicators and profile selection of a sequence that takes the file.
    void beginSequence(const std::string& fileID);
    // Main thread: the file to load once the running sequence ends; another file than the
    // sequence's stops its decode.
    void reserveFile(const std::string& fileID);
    // The file the active pane shows becomes the edited one, without a new development.
    void takeShownFile(const std::string& fileID);
    // The histogram and information panes show the pane's image.
    void showPaneInformation(int32_t index);
    // The lookup may serve the event loop.
    bool isRegistered(const std::string& fileID) const;
    std::string paneFileID(int32_t index) const;
    // The pane shows nothing and names no file.
    void emptyPane(int32_t index);
    // The pane at the index shows the file with profile values written since its development.
    bool isOutdated(int32_t index, const std::string& fileID) const {
        return m_outdatedPanes.contains({index, fileID});
    }
    void displayLoaded(const std::string& fileID, int32_t previewIndex, PLRImageInfo* image, bool sizeChanged,
                       const PreviewPicture& picture);
    // The strip's open button is offered for a file shown without error once its folder has
    // loaded; needsImage asks for image data too.
    void followOpenPanelButton(const std::string& fileID, PLRImageInfo* image, bool needsImage);
    // The busy indicators of a development; in before/after also the before pane's button.
    void showDevelopingIndicators();
    void displayUnsupported(const std::string& fileID);
    void displayDeveloped(const std::string& fileID, int32_t previewIndex, PLRImageInfo* image,
                          bool sizeChanged, const PreviewRequest& request, const PreviewPicture& picture);
    void displayHover(const std::string& fileID, PLRImageInfo* image, bool sizeChanged,
                      const PreviewPicture& picture);
    // Fits a picture of another shape and, in before/after, returns to the saved split mode.
    void refitForShape(bool shapeChanged, bool sizeChanged);
    void developFailureCleanup(const std::string& fileID, bool markInvalid);
    void setStatus(int32_t status);
    int32_t status() const;
    void setIndicatorVisibility(bool hide, bool multiple);
    bool backgroundJobRuns() const;
    void updateMenuStatus();
    void reloadSettings();
    void reportError(int64_t code, const std::string& fileID);
    void setActiveUpdateButtonHidden(bool hidden);
    // The panes other than the active one that still show the file developed with a change that
    // went unwritten: the user is told, and they show the file's own picture.
    void showPanesAsFileHolds(const std::string& fileID);

    // The before/after comparison after a batch is of the after pane's file again.
    void keepComparedFileShape(const std::string& fileID);
    // The after pane's development after the restore, on the preview executor as any request's:
    // an on-demand preview file is only sent, unless before/after waits for its development.
    void developRestoredPane(const std::string& fileID, int32_t paneIndex, int32_t previewMode,
                             bool needUpdate);

    PreviewPainWidget& m_widget;
    Services m_services;
    // What the panes' pictures are decoded with: the window's, which outlives every job.
    const PreviewCoreServices& m_paneServices;
    // Entry n: the pane at position n and image slot n.
    std::vector<std::unique_ptr<BackUpPreviewInfo>> m_backUpImageInfoArray;
    std::shared_future<void> m_restoreDevelopment;
    // The layout and the panes are being put back after a conversion.
    bool m_restoringPanes = false;
    std::mutex m_restoreLock;
    std::string m_activeFileID;
    // Main thread: an empty pane was made active while a sequence ran; its end leaves the file.
    bool m_leaveWhenSequenceEnds = false;
    // Main thread: the panes (index and file) whose picture predates their file's profile.
    std::set<std::pair<int32_t, std::string>> m_outdatedPanes;
    RatingHandler m_ratingHandler;
    JobHandlers m_jobHandlers;
    // Cleared when the window goes, so that late display steps do nothing.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    // Set at the shut-down: the pictures' decodes under way give up.
    std::shared_ptr<std::atomic<bool>> m_decodeStop = std::make_shared<std::atomic<bool>>(false);
    // Main thread: the running sequence's own stop, set when its file is no longer the one asked for.
    std::shared_ptr<std::atomic<bool>> m_sequenceStop = std::make_shared<std::atomic<bool>>(false);
    // A clear running on the main thread; nested clears return at once.
    bool m_clearing = false;
    // Developments of the active pane asked for and not yet ended on the main thread, and whether a
    // step's click has shown the busy overlay that its job's end has not yet handed on (main thread).
    int32_t m_activeDevelopments = 0;
    bool m_stepRuns = false;
    // Values chosen in the settings table whose road has not yet asked for their development.
    int32_t m_choiceSteps = 0;
    // A display's waits serve the event loop: what was put off during a step is taken only after the
    // display has made its picture the active file's.
    int32_t m_displaying = 0;
    // Developments of the shown file again (its zoom or before/after) not yet ended on the main thread.
    int32_t m_shownFileDevelopments = 0;
    // Counts the emptyings of the preview; the count when the running sequence began.
    uint64_t m_clears = 0;
    uint64_t m_clearsAtSequenceStart = 0;
    // A pane showing the running sequence's file was emptied alone (main thread).
    bool m_sequenceFileEmptied = false;
    // The shown file whose unreadable profile the user was told of; told again once another was shown.
    std::string m_toldUnreadableFileID;
    // Last members: a thread of its own is joined before the rest goes.
    std::unique_ptr<PreviewExecutor> m_ownLoader;
    PreviewExecutor* m_loader;
};
