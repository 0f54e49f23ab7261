// One preview pane: the image of its slot with the file name, pixel-shift counter, rating stars,
// split-mode marks and the active and focus marks, its action mode and its geometry. A plain
// object: the pane's widget (PreviewPaneWidget) reads `overlays()`, `shownImage()` and the
// geometry and paints them.
#pragma once

#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "PreviewCoreServices.h"
#include "PreviewGeometry.h"
#include "PreviewModes.h"
#include "PreviewPicture.h"
#include "PreviewViewContentView.h"
#include "PreviewViewDelegate.h"

class PLRFileInfo;
class PLRImageInfo;
class QAction;
class QMenu;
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
    // The file's picture did not decode: the error picture stands in for it, as in the strip.
    bool pictureRefused = false;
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
    bool updatePreviewButtonHidden = true;
    // The button's frame in the content view (y up); its x follows the content view's width.
    PreviewRect updatePreviewButtonFrame{0.0, 27.0, 0.0, 28.0};
    bool ratingStar1On = false; // the single-star button flips on every click
};

// The update-preview button's frame for a caption width: the caption plus 60 points, rounded up,
// centred in the superview at y 27.
PreviewRect UpdatePreviewButtonFrame(double captionWidth, const PreviewRect& current, double superviewWidth);

// The pane's context menu as it opens: the titles and check marks by tag, and the rating submenu.
enum PreviewMenuTag : int32_t {
    kPreviewMenuCopyProfile = 1,
    kPreviewMenuPasteProfile = 2,
    kPreviewMenuConvert = 3,
    kPreviewMenuSaveCopy = 4,
    kPreviewMenuDelete = 5,
    kPreviewMenuOpenFolder = 6,
    kPreviewMenuOpenFiles = 7,
    kPreviewMenuSetRating = 8,
    kPreviewMenuShowFilename = 9,
    kPreviewMenuCopyToCustomSettings = 10,
    kPreviewMenuCustomSeparator = 11,
    kPreviewMenuUpdatePreview = 12,
    kPreviewMenuUpdateSeparator = 13,
};
struct PreviewMenuItem {
    int32_t tag = 0;
    std::string title; // empty for a separator
    bool checked = false;
};
struct PreviewMenuModel {
    std::vector<PreviewMenuItem> items;
    // Positions 0 to 8: rate 5 down to 0, a separator, decrease, increase.
    std::vector<PreviewMenuItem> ratingItems;
};

// The stars' rating of a file's rating and maker rating: the rating unless it is -1, then -1 for a
// negative maker rating and 0 otherwise.
int64_t EffectiveRating(int64_t rating, int64_t ovRating);

// The rotation or level line drawn while dragging, in document coordinates.
struct PreviewGuideLine {
    QuadPoint from{0.0, 0.0};
    QuadPoint to{0.0, 0.0};
    double opacity = 1.0;
    double lineWidth = 1.0;
};

// The deviation in degrees, in [-45, 45], of the line from s to p from the nearest horizontal or
// vertical.
double LevelLineDeviation(QuadPoint s, QuadPoint p);

class PreviewView : public PreviewViewContentViewDelegate {
public:
    // Creates the pane (initView): views, then initializeProperty, then move mode.
    PreviewView(const PreviewCoreServices& services, PreviewViewDelegate* delegate);
    ~PreviewView() override;
    PreviewView(const PreviewView&) = delete;
    PreviewView& operator=(const PreviewView&) = delete;

    void initializeProperty();

    // --- Images -------------------------------------------------------------------------------
    // False when the pane was emptied, given another image or freed while the file was looked up
    // (the lookups serve the event loop): it then keeps what that left. A picture not decoded from
    // image is not shown either.
    bool setImageData(PLRImageInfo* image, const std::string& fileID, const PreviewPicture& picture);
    // False as setImageData, and when called from another thread: the call is posted.
    bool setThumbnailImageData(PLRImageInfo* image, const std::string& fileID, const PreviewPicture& picture);
    void setEnableImage(PLRImageInfo* image, PLRFileInfo* fileInfo, const QImage& decoded);
    void setUnsupportWarning(PLRImageInfo* image, const std::string& fileID);
    void setHiddenUnsupportWarningView(bool hidden);
    // The next display of that file slides in: 0 from the left, 1 from the right, 2 not at all.
    void setImageViewSlideDirection(int64_t direction, const std::string& fileID);
    // Shows the image in place of the current one, sliding when asked.
    void setSlideImage(PLRImageInfo* image, PLRFileInfo* fileInfo, const QImage& shown);
    // The side the last new image slides in from (0 left, 1 right), taken once by the widget.
    std::optional<int> takePendingSlide() { return std::exchange(pendingSlide_, std::nullopt); }
    void clearImageData();
    std::string currentfileID() const;
    void setCurrentfileID(const std::string& fileID);
    const QImage& shownImage() const { return shownImage_; }
    // The picture shown and the image it was decoded from; empty when the pane shows none.
    const PreviewPicture& picture() const { return picture_; }
    // The box (device pixels at devicePixelRatio) a new picture of the pane is decoded to fit: the
    // content's at fit; empty, the whole picture, at any other zoom.
    QSize pictureBox(double devicePixelRatio) const;
    // When the zoom shows the picture at more pixels than it was decoded with, decodes it again off
    // the main thread at the size shown, or whole from 1:1 on, and shows it in place of the smaller.
    void askPictureForZoom(double devicePixelRatio);

    // --- Marks, active and focus --------------------------------------------------------------
    void setPreviewSplitModeWithIndex(PreviewSplitMode mode, int32_t index);
    void setActive(bool active);
    void setFocus(bool focus);
    bool isActive() const { return isActive_; }
    bool isFocus() const { return isFocus_; }
    bool isShowEnableImage() const { return isShowEnableImage_; }
    // Counts the changes of what the pane shows: a caller that served the event loop since its own
    // change compares it to know whether another took the pane meanwhile.
    uint64_t contentChanges() const { return contentChanges_; }

    // --- Overlays -----------------------------------------------------------------------------
    void setFileNameTextWithShadow(const std::string& name, bool multiRAW);
    void setPixelShiftFrameCount(int64_t frame, int64_t total);
    void setRatingState(int64_t rating, int64_t ovRating);
    void setDisplayInformationHidden(bool hidden);
    const PreviewOverlays& overlays() const { return overlays_; }
    void setUpdatePreviewButtonHidden(bool hidden) { overlays_.updatePreviewButtonHidden = hidden; }
    // The caption's width as drawn; sets the button's frame in a superview of that width.
    void setUpdatePreviewButtonTextAttributes(double captionWidth, double superviewWidth);
    void onPushUpdatePreview();
    // A star button of the rating strip (its tag is its star count).
    void onClickStar(int64_t tag);

    // --- Context menu -------------------------------------------------------------------------
    // Titles and check marks, or nothing when the menu closes at once.
    std::optional<PreviewMenuModel> menuWillOpen() const;
    // Lets the main window enable and hide the items of the built menu by tag.
    void setMenuState(QMenu* menu);
    // Where the open-with items for the pane's file come from.
    OpenWithSource applications();
    // The open-with item's submenu gets those items once the background lookup has them.
    void fillApplicationsMenu(QAction* openWith);
    // The chosen item's message.
    void doMenuAction(int32_t tag);
    void doSetRating(int64_t rating);
    void doChangeRating(int64_t tag);

    // --- Action modes -------------------------------------------------------------------------
    void setActionMode(PreviewActionMode mode);
    PreviewActionMode actionMode() const { return geometry_.actionMode; }
    bool isAngleAdjustMode() const;
    void updateRotAngle() { m_fRotAngle = geometry_.dAngle; }
    bool isRotateLineShown() const { return rotateLine_.has_value(); }
    const std::optional<PreviewGuideLine>& rotateLine() const { return rotateLine_; }
    void removeRotateLineSegment() { rotateLine_.reset(); }

    // The local key and mouse-up monitors of the crop family.
    void addEventMonitor();
    void removeEventMonitor();
    bool hasEventMonitors() const { return eventMonitorsInstalled_; }
    // Installs (true) or removes (false) the application-wide filter that feeds the monitors.
    void setEventMonitorHook(std::function<void(bool)> hook) { monitorHook_ = std::move(hook); }
    // What the monitors do with an application event; false swallows it. The mouse-up point is in
    // the content view's coordinates.
    bool monitorKeyDown(const PreviewEvent& event);
    bool monitorMouseUp(const PreviewEvent& event, QuadPoint pointInContentView);
    // The pane's own handling of a mouse-up of its content view.
    void contentViewMouseUp(const PreviewEvent& event) { delegatePreviewViewContentViewMouseUp(event); }

    // --- Zoom and scrolling -------------------------------------------------------------------
    void setScaleValue(int32_t stepId);
    void setStepScale(int32_t direction);
    int32_t currentScaleValue() const { return geometry_.currentScaleValue; }
    // Scrolls the clip view; observers of its bounds hear of it.
    void scrollClipTo(QuadPoint origin);
    // Bounds changes of the clip view are posted to this observer while it is set.
    void setClipBoundsObserver(std::function<void(PreviewView&)> observer);
    bool isClipObserved() const { return static_cast<bool>(clipObserver_); }
    void setContentFrame(const PreviewRect& frame);
    void setRotate(double angle, bool mask, bool grid);
    void didChangedRotateValue();

    void scaleZoomInWithCenter(const PreviewEvent& event);
    void scaleZoomOutWithCenter(const PreviewEvent& event);
    void scaleDoubleClickScaleValueWithCenter(int32_t stepId, const PreviewEvent& event);

    // --- Pointer: presses, releases, moves and cursors -------------------------------------------
    PreviewViewContentView& content() { return content_; }
    const PreviewViewContentView& content() const { return content_; }
    void delegatePreviewViewContentViewMouseDown(const PreviewEvent& event) override;
    void delegatePreviewViewContentViewMouseUp(const PreviewEvent& event) override;
    void delegatePreviewViewContentViewMouseMoved(const PreviewEvent& event) override;
    void delegatePreviewViewContentViewMouseDragged(const PreviewEvent& event) override;
    void delegatePreviewViewContentViewLayout() override;
    void delegatePreviewViewContentSetMouseCursor(QuadPoint pointInWindow) override {
        setCropCursor(pointInWindow);
    }
    bool delegatePreviewViewContentContainsImageArea(QuadPoint pointInDocument) override;
    bool isCropMoveCursor() const { return content_.cropCursorType == kCropCursorMove; }
    bool isCropFrameCursor() const;
    bool isRotateCursor() const;
    QuadPoint getStartPoint(int64_t type) const;
    void cropEnter(const PreviewEvent& event);
    void doAngleAdjust(const PreviewEvent& event);
    // Reports the pointer over the image, in image pixels, or (-1, -1).
    void fireMouseMoveEvent();
    void setCropCursor(QuadPoint pointInWindow);
    void setCursorForRotateView(QuadPoint pointInWindow);
    void setRotateCursor(QuadPoint pointInRotateView);
    bool isDragging() const;
    void displayRotateLineSegment(QuadPoint pointInRotateView);
    void displayAngleAdjustLineSegment(QuadPoint pointInRotateView);

    // --- Dragging ---------------------------------------------------------------------------------
    void mouseDraggedForCropScaling(const PreviewEvent& event);
    void cropScaling(QuadPoint start, QuadPoint end);
    void cropMoving(QuadPoint pointInRotateView, QuadPoint grabbedPoint);
    void mouseDraggedForRotation(const PreviewEvent& event);
    void mouseDraggedForAngleAdjust(const PreviewEvent& event);
    void fireScrollEvent();
    bool isAutoScrolling() const { return timerAutoScroll != 0; }
    void stopAutoScroll();
    static constexpr double kAutoScrollBand = 30.0;
    static constexpr std::chrono::milliseconds kAutoScrollInterval{30};

    // --- Coordinates: the content view's points (the pane's "window") into its views ---------------
    QuadPoint toDocument(QuadPoint pointInWindow) const;
    QuadPoint toRotateView(QuadPoint pointInWindow) const;
    QuadPoint toImageView(QuadPoint pointInWindow) const;

    PreviewGeometry& geometry() { return geometry_; }
    const PreviewGeometry& geometry() const { return geometry_; }
    PreviewRect getCropArea() const { return geometry_.cropPath; }

    // Called after a pointer step that a timer ran (a late click, automatic scrolling).
    void setRedisplay(std::function<void()> redisplay) { redisplay_ = std::move(redisplay); }

    // The widget that shows the pane (the content view), set by the container's host.
    QWidget* contentView = nullptr;

    PreviewSplitMode splitMode = 0;
    int32_t previewIndex = 0;
    int32_t prevActionMode = 1;
    bool isCropConfirming = false;
    bool isRotateArbitaryOff = false;
    bool isDragEnable = false;
    bool isCropFrameMoving = false;
    double m_orwScale = 1.0;
    double m_fRotAngle = 0.0;
    bool m_bPrevRotSnapped = false;
    double m_fPrevRotSnapAngle = 0.0;
    bool m_bSnapDirPosi = true;
    QuadPoint startPoint{0.0, 0.0};
    QuadPoint reservedPoint{0.0, 0.0};
    bool isStartAdjust = false;
    MainThreadTimers::TimerId timerAutoScroll = 0;
    // The scroll view drops the scroll wheel while a crop press is held.
    bool scrollViewCropMode = false;
    std::string slideTargetFileID;
    int64_t slideDirection = 2;

private:
    // A change of what the pane shows, begun before its reads of the core, each of which may serve
    // the event loop: afterwards it holds only while the pane exists and no later change has begun.
    class ContentChange {
    public:
        explicit ContentChange(PreviewView& pane)
            : m_pane(pane), m_alive(pane.lifetime_), m_number(++pane.contentChanges_) {}
        // Also takes the file at once, so that work served meanwhile sees which file the pane shows.
        ContentChange(PreviewView& pane, const std::string& fileID) : ContentChange(pane) {
            pane.setCurrentfileID(fileID);
        }
        bool holds() const { return !m_alive.expired() && m_pane.contentChanges_ == m_number; }

    private:
        PreviewView& m_pane;
        std::weak_ptr<char> m_alive;
        uint64_t m_number;
    };

    bool runOnMain(const std::function<void()>& job, bool wait);
    void showUnsupportWarning(PLRFileInfo* info);
    // A pane given no image: it keeps its file and shows nothing.
    void showNoImage();
    void showFileDetails(PLRFileInfo* info);
    void showRatingStrip(PLRFileInfo* info);
    void setShownImage(const QImage& image);
    void stopLargerPicture();
    // whole: decoded without a box, as large as the decoder makes it.
    void showLargerPicture(const PreviewPicture& smaller, const QImage& larger, bool whole);
    // Holds a fixed zoom to the largest the picture shown has pixels for; true when it changed.
    bool holdZoom();
    void cropSetUp();
    void notifyClipChange(const PreviewRect& before);

    const PreviewCoreServices& services_;
    PreviewViewDelegate* delegate_;
    PreviewCoreSources sources_;
    PreviewGeometry geometry_;
    PreviewOverlays overlays_;
    QImage shownImage_;
    PreviewPicture picture_;
    // The decode askPictureForZoom began for picture_, and the box it was asked for (empty: whole).
    std::shared_ptr<std::atomic<bool>> largerStop_;
    std::optional<QSize> largerBox_;
    mutable std::mutex fileIDLock_;
    std::string currentfileID_;
    bool isActive_ = false;
    bool isFocus_ = false;
    bool isShowEnableImage_ = false;
    std::optional<PreviewGuideLine> rotateLine_;
    bool eventMonitorsInstalled_ = false;
    std::function<void(PreviewView&)> clipObserver_;
    std::function<void()> redisplay_;
    std::function<void(bool)> monitorHook_;
    std::optional<int> pendingSlide_;
    PreviewViewContentView content_;
    uint64_t contentChanges_ = 0;
    // Expires with the pane.
    std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};
