// The preview area: one, two or four panes arranged by the split mode, pane i always showing
// image slot i, the before/after pair kept scrolled and zoomed together, and every pane message
// passed on to the main window. Plain logic; PreviewPainWidget places the panes' widgets.
#pragma once

#include <QList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PreviewCoreServices.h"
#include "PreviewPicture.h"
#include "Views/RawSettingPain/MainThreadTimers.h"
#include "PreviewModes.h"
#include "PreviewShapes.h"
#include "PreviewViewDelegate.h"

class PLRImageInfo;
class PreviewPainView;
class PreviewView;
class QWidget;

class PreviewPainViewDelegate {
public:
    virtual ~PreviewPainViewDelegate() = 0;

    virtual void delegatePreviewPainSelected(PreviewPainView*, int32_t /*index*/) {}
    virtual void delegatePreviewPainFinishScreenAnimation(PreviewPainView*) {}
    virtual void delegatePreviewPainMouseExited(PreviewPainView*) {}
    virtual void delegatePreviewPainViewChangeScaleValue(PreviewPainView*) {}
    virtual void delegatePreviewPainMouseMove(PreviewPainView*, QuadPoint /*point*/) {}
    virtual void delegatePreviewPainMouseDragged(PreviewPainView*, const PreviewEvent&, PreviewSize) {}
    virtual void delegatePreviewPainMouseUp(PreviewPainView*, const PreviewEvent&) {}
    virtual void delegatePreviewPainNotifyCropSize(PreviewPainView*, const PreviewEvent&,
                                                   const PreviewRect&) {}
    virtual void delegatePreviewPainConfirmCropArea(PreviewPainView*, const PreviewRect&) {}
    virtual void delegatePreviewViewPushEnter(PreviewPainView*) {}
    virtual void delegatePreviewPainOutOfRangeMouseUp(PreviewPainView*) {}
    virtual void delegatePreviewPainAbortCropMode(PreviewPainView*) {}
    virtual void delegatePreviewPainCancelCropMode(PreviewPainView*) {}
    virtual void delegatePreviewPainAbortAngleAdjust(PreviewPainView*) {}
    virtual void delegatePreviewPainCancelRotation(PreviewPainView*) {}
    virtual void delegatePreviewPainUpdateAngle(PreviewPainView*, double /*angle*/) {}
    virtual bool delegatePreviewPainIsUpdatingCropRatio(PreviewPainView*) { return false; }
    virtual void delegatePreviewPainProfileCopy(PreviewPainView*) {}
    virtual void delegatePreviewPainProfilePaste(PreviewPainView*) {}
    virtual void delegatePreviewPainConvertImage(PreviewPainView*) {}
    virtual void delegatePreviewPainSaveCopyImage(PreviewPainView*) {}
    virtual void delegatePreviewPainDeleteImage(PreviewPainView*) {}
    virtual void delegatePreviewPainOpenFolder(PreviewPainView*) {}
    virtual void delegatePreviewPainChangeShowFilename(PreviewPainView*) {}
    virtual void delegatePreviewPainCopyToCustomSettings(PreviewPainView*) {}
    virtual void delegatePreviewPainUpdatePreview(PreviewPainView*) {}
    virtual void delegatePreviewPainNoImage(PreviewPainView*) {}
    virtual void delegatePreviewPainSetRating(PreviewPainView*, int64_t /*rating*/) {}
    virtual void delegatePreviewPainChangeRating(PreviewPainView*, bool /*increase*/) {}
    virtual void delegatePreviewPainSetMenuState(PreviewPainView*, QMenu*) {}
    virtual OpenWithSource delegatePreviewPainApplications(PreviewPainView*) { return {}; }
    // The first argument is the pane that was clicked.
    virtual void delegatePreviewPainSetRatingForFile(PreviewView*, const std::string& /*fileID*/, int64_t) {}
    virtual void delegatePreviewPainSetHiddenProgress(PreviewPainView*, bool /*hidden*/) {}
};

inline PreviewPainViewDelegate::~PreviewPainViewDelegate() = default;

// The widget side of the container: it shows and drops the panes' widgets and places them at the
// panes' content frames, animated when asked (then it calls `finished` when done).
class PreviewPainHost {
public:
    virtual ~PreviewPainHost() = default;
    virtual void paneAdded(PreviewView& pane) = 0;
    virtual void paneRemoved(PreviewView& pane) = 0;
    virtual void placePanes(bool animated, std::function<void()> finished) = 0;
    // Whether a widget of the host still refers to the pane; a removed pane is kept until none does.
    virtual bool holdsPane(const PreviewView& pane) const {
        (void)pane;
        return false;
    }
};

class PreviewPainView : public PreviewViewDelegate {
public:
    explicit PreviewPainView(const PreviewCoreServices& services, PreviewPainHost* host = nullptr);
    ~PreviewPainView() override;
    const PreviewCoreServices& services() const { return services_; }

    void initializeProperty();
    void setDelegate(PreviewPainViewDelegate* delegate) { delegate_ = delegate; }
    // The container's bounds (y up); a change arranges the panes again.
    void setBounds(const PreviewRect& bounds);
    const PreviewRect& bounds() const { return bounds_; }

    // --- Panes --------------------------------------------------------------------------------
    PreviewSplitMode splitMode() const { return splitMode_; }
    void setSplitMode(PreviewSplitMode mode);
    PreviewView* getActivePreview() const;
    // The file of the pane whose context menu sent the last convert, copy or delete message; the
    // active pane does not change for it.
    std::string menuPaneFileID() const;
    PreviewView* getFocusPreview() const;
    int32_t activePreviewIndex();
    int32_t focusPreviewIndex();
    void setActivePreviewIndex(int32_t index);
    void setFocusPreviewIndex(int32_t index);
    PreviewView* getPreviewAtIndex(int32_t index) const;
    // The box (device pixels) the next picture of the pane at index is decoded to fit; empty: whole.
    // Set on the main thread as the pane is laid out, read by the decodes on any thread.
    void setPictureBox(int32_t index, QSize box);
    QSize pictureBox(int32_t index) const;
    int32_t getParentPreview(const QWidget* view) const;
    int paneCount() const { return static_cast<int>(previewViewList_.size()); }
    // Frees the removed panes that no widget of the host refers to any more, once their moment has
    // passed; the host calls it when it has let go of a removed pane's widget.
    void freeRetired();
    int32_t scaleMode() const;

    // --- Images -------------------------------------------------------------------------------
    // False for no such pane, or when the pane was changed or freed while it read the file.
    bool setImageDataAtIndex(PLRImageInfo* image, int32_t index, const std::string& fileID,
                             const PreviewPicture& picture);
    bool setThumbnailImageDataAtIndex(PLRImageInfo* image, int32_t index, const std::string& fileID,
                                      const PreviewPicture& picture);
    void clearAllPreviewImage();
    // The picture a pane shows of the image; an empty one when no pane shows it.
    PreviewPicture pictureOf(const PLRImageInfo* image) const;

    // --- Zoom, scrolling, modes ---------------------------------------------------------------
    void setStepScale(int32_t direction);
    void setScaleValue(int32_t stepId);
    void setNotSyncScaleView(PreviewView& pane, int32_t stepId);
    void syncScroll(PreviewView& source, PreviewView& dest);
    void synchronizedViewContentBoundsDidChange(PreviewView& clipOwner);
    void setActionMode(PreviewActionMode mode);
    void setRotate(double angle);
    void didChangedRotateValue();
    void changeInformationDisplay(bool hidden);
    void setDisplayInformationHidden(PreviewView& pane, bool hidden);

    // --- Pointer ------------------------------------------------------------------------------
    // The tracked area: the bounds less the active pane's legacy scroll bars (15 points each).
    PreviewRect trackingRect() const;
    void mouseMoved(const PreviewEvent& event);
    void mouseExited();

    // Arranges the panes (y up, 2-point gaps); skipped while an animated arrangement runs.
    void layout();
    bool isLayoutAnimating() const { return layoutAnimating_; }

    bool isAnimation = false;
    bool isEscapeRotate = false;
    // Legacy (always shown) scroll bars take room from the tracked area.
    bool legacyScrollers = false;

    // --- PreviewViewDelegate ------------------------------------------------------------------
    void delegatePreviewViewSelected(PreviewView*, int32_t index) override;
    void delegatePreviewViewChangeScaleValue(PreviewView*, int32_t stepId) override;
    void delegatePreviewViewContentViewMouseMoved(PreviewView*, QuadPoint point) override;
    void delegatePreviewViewContentViewMouseDragged(PreviewView*, const PreviewEvent&, PreviewSize) override;
    void delegatePreviewViewContentViewMouseUp(PreviewView*, const PreviewEvent&) override;
    void delegatePreviewViewNotifyCropSize(PreviewView*, const PreviewEvent&, const PreviewRect&) override;
    void delegatePreviewViewConfirmCrop(PreviewView*, const PreviewRect&) override;
    void delegatePreviewViewPushEnter(PreviewView*) override;
    void delegatePreviewViewOutOfRangeMouseUp(PreviewView*) override;
    void delegatePreviewViewAbortCropMode(PreviewView*) override;
    void delegatePreviewViewCancelCropMode(PreviewView*) override;
    void delegatePreviewViewAbortAngleAdjust(PreviewView*) override;
    void delegatePreviewViewCancelRotation(PreviewView*) override;
    void delegatePreviewViewEscapeRotation(PreviewView*) override { isEscapeRotate = true; }
    void delegatePreviewViewUpdateAngle(PreviewView*, double angle) override;
    bool delegatePreviewViewIsUpdatingCropRatio(PreviewView*) override;
    void delegatePreviewViewProfileCopy(PreviewView*) override;
    void delegatePreviewViewProfilePaste(PreviewView*) override;
    void delegatePreviewViewConvertImage(PreviewView*) override;
    void delegatePreviewViewSaveCopyImage(PreviewView*) override;
    void delegatePreviewViewDeleteImage(PreviewView*) override;
    void delegatePreviewViewOpenFolder(PreviewView*) override;
    void delegatePreviewViewChangeShowFilename(PreviewView*) override;
    void delegatePreviewViewCopyToCustomSettings(PreviewView*) override;
    void delegatePreviewViewUpdatePreview(PreviewView*) override;
    void delegatePreviewViewNoImage(PreviewView*) override;
    void delegatePreviewViewSetRating(PreviewView*, int64_t rating) override;
    void delegatePreviewViewChangeRating(PreviewView*, bool increase) override;
    void delegatePreviewViewSetMenuState(PreviewView*, QMenu* menu) override;
    OpenWithSource delegatePreviewViewApplications(PreviewView*) override;
    void delegatePreviewViewSetRatingForFile(PreviewView*, const std::string& fileID,
                                             int64_t rating) override;
    void delegatePreviewViewSetHiddenProgress(PreviewView*, bool hidden) override;

private:
    std::vector<PreviewView*> getActivePreviewWithSplitMode(PreviewSplitMode mode);
    void purgePreviewOther(const std::vector<PreviewView*>& keep);
    void retire(std::unique_ptr<PreviewView> pane);
    std::unique_ptr<PreviewView> createPreview();
    bool imageIndexValid(int32_t index) const;
    void observeClip(PreviewView* pane);
    void stopObservingClip(PreviewView* pane);
    int indexOf(const PreviewView* pane) const;

    const PreviewCoreServices& services_;
    mutable std::mutex pictureBoxLock_;
    std::map<int32_t, QSize> pictureBoxes_;
    PreviewPainHost* host_;
    PreviewPainViewDelegate* delegate_ = nullptr;
    PreviewView* m_menuPane = nullptr;
    std::vector<std::unique_ptr<PreviewView>> previewViewList_;
    // Panes taken out of the list live on for a moment, and for as long as a widget of the host
    // refers to them: one of the widget's handlers may still be running.
    std::vector<std::unique_ptr<PreviewView>> retired_;
    std::optional<MainThreadTimers::TimerId> retiredTimer_;
    PreviewSplitMode splitMode_ = kPreviewSplitNone;
    bool isAnimationExec_ = false;
    PreviewRect bounds_;
    // Both flags are per container here: one container exists per window.
    bool layoutAnimating_ = false;
    bool scrollSyncing_ = false;
};
