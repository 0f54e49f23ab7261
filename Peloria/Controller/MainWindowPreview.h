// The preview pane of the main window: the pane container as the controller reaches it, and the
// preview commands that show the active thumbnail's image in it. On one worker thread the file's
// own image is loaded and shown first; for an ORW the connected camera can develop, the camera's
// development follows and replaces it. Only the newest request is shown, always on the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dialogs/DialogService.h"
#include "MainWindowCommands.h"
#include "MainWindowPanes.h"
#include "SerialExecutor.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"

class Dispatcher;
class MainController;
class MainWindowCrop;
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
    void setImageDataAtIndex(PLRImageInfo* image, int32_t index, const std::string& fileID) override {
        m_widget.container().setImageDataAtIndex(image, index, fileID);
    }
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
        // The active pane now shows the file's image (empty ID and no image: nothing is shown);
        // the histogram and information panes follow it.
        std::function<void(const std::string& fileID, PLRImageInfo* image)> imageShown;
        // Receives the crop and rotation messages of the panes.
        MainWindowCrop* crop = nullptr;
        // Receives the layout, zoom, progress and cursor messages of the panes.
        MainWindowSplitZoom* splitZoom = nullptr;
        // The convert, copy and delete commands of a pane's context menu, with that pane's file.
        std::function<void(ProgressBatch batch, const std::string& paneFileID)> batchCommand;
        // The same commands from the thumbnail pane's menu, over the selection.
        std::function<void(ProgressBatch batch)> selectionBatchCommand;
    };
    MainWindowPreviewCommands(PreviewPainWidget& widget, Services services);
    ~MainWindowPreviewCommands() override;

    void delegateThumbnailPainActiveThumbnail(ThumbnailPainView*, const std::string& fileID) override;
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
    // The preview pane's rating and profile requests, for the file of the pane that asked.
    struct JobHandlers {
        std::function<void(const std::string& fileID)> profileCopy;
        std::function<void(const std::string& fileID)> profilePaste;
        std::function<void(const std::string& fileID)> copyToCustomSettings;
        std::function<void(const std::string& fileID, int64_t rating)> setRating;
        std::function<void(const std::string& fileID, bool increase)> changeRating;
        std::function<void(const std::string& fileID, int64_t rating)> setRatingForFile;
        std::function<QList<QAction*>(const std::string& fileID)> applications;
    };
    void setJobHandlers(JobHandlers handlers) { m_jobHandlers = std::move(handlers); }
    void delegatePreviewPainProfileCopy(PreviewPainView*) override {
        if (m_jobHandlers.profileCopy)
            m_jobHandlers.profileCopy(m_activeFileID);
    }
    void delegatePreviewPainProfilePaste(PreviewPainView*) override {
        if (m_jobHandlers.profilePaste)
            m_jobHandlers.profilePaste(m_activeFileID);
    }
    void delegateThumbnailPainCopyToCustomSettings(ThumbnailPainView*, const std::string& fileID) override {
        if (m_jobHandlers.copyToCustomSettings)
            m_jobHandlers.copyToCustomSettings(fileID);
    }
    void delegatePreviewPainCopyToCustomSettings(PreviewPainView*) override {
        if (m_jobHandlers.copyToCustomSettings)
            m_jobHandlers.copyToCustomSettings(m_activeFileID);
    }
    void delegatePreviewPainSetRating(PreviewPainView*, int64_t rating) override {
        if (m_jobHandlers.setRating)
            m_jobHandlers.setRating(m_activeFileID, rating);
    }
    void delegatePreviewPainChangeRating(PreviewPainView*, bool increase) override {
        if (m_jobHandlers.changeRating)
            m_jobHandlers.changeRating(m_activeFileID, increase);
    }
    // The open-with entries for the file of the pane whose menu asks.
    QList<QAction*> delegatePreviewPainApplications(PreviewPainView* container) override {
        if (!m_jobHandlers.applications)
            return {};
        return m_jobHandlers.applications(container != nullptr ? container->menuPaneFileID()
                                                               : m_activeFileID);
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
    // Shows the active file of the thumbnail pane's selection, after the list was built again.
    void updatePreviewImage() override;
    // Drops the shown image; the next update loads the file from scratch.
    void clearPreviewImageAndRAWSettings() override;
    // The active file is loaded and developed again with the current settings.
    void doForcedPreviewImage() override;
    void doPreviewImageIfNessary() override { doForcedPreviewImage(); }
    // The image of the file shown in the single pane; an empty ID clears the pane.
    void showImage(const std::string& fileID);
    // The file whose image the pane shows or will show next.
    const std::string& activeFileID() const { return m_activeFileID; }

private:
    void loadImage(uint64_t request, const std::string& fileID, bool cameraConnected, int32_t previewMode);
    enum class Shown { OwnImage, Developed, Unsupported, Nothing };
    // Hands the slot image (one reference, released here) to the main thread for the display.
    void post(uint64_t request, const std::string& fileID, PLRImageInfo* image, Shown shown);
    void display(uint64_t request, const std::string& fileID, PLRImageInfo* image, Shown shown);

    PreviewPainWidget& m_widget;
    Services m_services;
    std::string m_activeFileID;
    RatingHandler m_ratingHandler;
    JobHandlers m_jobHandlers;
    // Cleared when the window goes, so that late display steps do nothing.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    std::atomic<uint64_t> m_latestRequest{0};
    // Last member: its thread is joined before the rest goes.
    SerialExecutor m_loader;
};
