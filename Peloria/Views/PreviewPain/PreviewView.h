// One preview pane: the image of its slot with the file name, pixel-shift counter, rating stars,
// split-mode marks and the active and focus marks, its action mode and its geometry. A plain
// object: the pane's widget (PreviewPaneWidget) reads `overlays()`, `shownImage()` and the
// geometry and paints them.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "PreviewCoreServices.h"
#include "PreviewGeometry.h"
#include "PreviewModes.h"
#include "PreviewViewDelegate.h"

class PLRFileInfo;
class PLRImageInfo;
class QWidget;

// What the pane's overlay controls show; hidden flags as the controls' own.
struct PreviewOverlays {
    std::string fileName;
    bool fileNameHidden = false;
    bool multiRaw = false; // the multi-RAW mark shows its picture
    bool multiRawHidden = false;
    std::string pixelShiftText;
    bool pixelShiftHidden = false;
    bool imgErrorHidden = true;
    bool unsupportWarningHidden = true;
    bool ratingHidden = true;
    int64_t rating = 0;   // the effective rating the stars show
    int64_t ovRating = 0; // the maker's rating
    bool beforeMarkHidden = true;
    bool afterMarkHidden = true;
    bool areaNumberHidden = true;
    std::string areaNumberImageName; // "PREVIEW_AREA<n>"
    QImage areaNumberImage;
    bool activeBarHidden = true;
    bool activeBorderHidden = true;
};

// The stars' rating of a file's rating and maker rating: the rating unless it is -1, then -1 for a
// negative maker rating and 0 otherwise.
int64_t EffectiveRating(int64_t rating, int64_t ovRating);

class PreviewView {
public:
    // Creates the pane (initView): views, then initializeProperty, then move mode.
    PreviewView(const PreviewCoreServices& services, PreviewViewDelegate* delegate);
    ~PreviewView();
    PreviewView(const PreviewView&) = delete;
    PreviewView& operator=(const PreviewView&) = delete;

    void initializeProperty();

    // --- Images -------------------------------------------------------------------------------
    void setImageData(PLRImageInfo* image, const std::string& fileID);
    void setThumbnailImageData(PLRImageInfo* image, const std::string& fileID);
    void setEnableImage(PLRImageInfo* image, PLRFileInfo* fileInfo, const QImage& decoded);
    void setUnsupportWarning(PLRImageInfo* image, const std::string& fileID);
    void clearImageData();
    std::string currentfileID() const;
    void setCurrentfileID(const std::string& fileID);
    const QImage& shownImage() const { return shownImage_; }

    // --- Marks, active and focus --------------------------------------------------------------
    void setPreviewSplitModeWithIndex(PreviewSplitMode mode, int32_t index);
    void setActive(bool active);
    void setFocus(bool focus);
    bool isActive() const { return isActive_; }
    bool isFocus() const { return isFocus_; }
    bool isShowEnableImage() const { return isShowEnableImage_; }

    // --- Overlays -----------------------------------------------------------------------------
    void setFileNameTextWithShadow(const std::string& name, bool multiRAW);
    void setPixelShiftFrameCount(int64_t frame, int64_t total);
    void setRatingState(int64_t rating, int64_t ovRating);
    void setDisplayInformationHidden(bool hidden);
    const PreviewOverlays& overlays() const { return overlays_; }

    // --- Action modes -------------------------------------------------------------------------
    void setActionMode(PreviewActionMode mode);
    PreviewActionMode actionMode() const { return geometry_.actionMode; }
    bool isAngleAdjustMode() const;
    void updateRotAngle() { m_fRotAngle = geometry_.dAngle; }
    bool isRotateLineShown() const { return rotateLineShown_; }
    void removeRotateLineSegment() { rotateLineShown_ = false; }

    // The local key and mouse-up monitors of the crop family.
    void addEventMonitor();
    void removeEventMonitor();
    bool hasEventMonitors() const { return eventMonitorsInstalled_; }
    // What the monitors do with an application event; false swallows it. The mouse-up point is in
    // the content view's coordinates.
    bool monitorKeyDown(const PreviewEvent& event);
    bool monitorMouseUp(const PreviewEvent& event, QuadPoint pointInContentView);
    // The pane's own handling of a mouse-up of its content view; the pointer tracking fills it in.
    void contentViewMouseUp(const PreviewEvent&) {}

    // --- Zoom and scrolling -------------------------------------------------------------------
    void setScaleValue(int32_t stepId);
    void setStepScale(int32_t direction);
    int32_t currentScaleValue() const { return geometry_.currentScaleValue; }
    // Scrolls the clip view; observers of its bounds hear of it.
    void scrollClipTo(QuadPoint origin);
    // Bounds changes of the clip view are posted to this observer while it is set.
    void setClipBoundsObserver(std::function<void(PreviewView&)> observer);
    bool isClipObserved() const { return static_cast<bool>(clipObserver_); }
    void setViewSize(double k);
    void setContentFrame(const PreviewRect& frame);
    void setRotate(double angle, bool mask, bool grid);
    void didChangedRotateValue();

    // Pointer feedback after a zoom or scroll; the pointer tracking fills these in.
    void fireMouseMoveEvent() {}
    void fireScrollEvent() {}
    bool isDragging() const { return false; }

    PreviewGeometry& geometry() { return geometry_; }
    const PreviewGeometry& geometry() const { return geometry_; }
    PreviewRect getCropArea() const { return geometry_.cropPath; }

    // The widget that shows the pane (the content view), set by the container's host.
    QWidget* contentView = nullptr;

    PreviewSplitMode splitMode = 0;
    int32_t previewIndex = 0;
    int32_t prevActionMode = 1;
    bool isCropConfirming = false;
    bool isRotate90 = false;
    bool isRotateArbitaryOff = false;
    bool isDragEnable = false;
    bool isCropFrameMoving = false;
    double m_orwScale = 1.0;
    double m_fRotAngle = 0.0;
    std::string slideTargetFileID;
    int64_t slideDirection = 2;

private:
    bool runOnMain(const std::function<void()>& job, bool wait);
    void showFileDetails(PLRFileInfo* info);
    void showRatingStrip(PLRFileInfo* info);
    void setShownImage(const QImage& image);
    void cropSetUp();
    void notifyClipChange(const PreviewRect& before);

    const PreviewCoreServices& services_;
    PreviewViewDelegate* delegate_;
    PreviewCoreSources sources_;
    PreviewGeometry geometry_;
    PreviewOverlays overlays_;
    QImage shownImage_;
    mutable std::mutex fileIDLock_;
    std::string currentfileID_;
    bool isActive_ = false;
    bool isFocus_ = false;
    bool isShowEnableImage_ = false;
    bool rotateLineShown_ = false;
    bool eventMonitorsInstalled_ = false;
    std::function<void(PreviewView&)> clipObserver_;
};
