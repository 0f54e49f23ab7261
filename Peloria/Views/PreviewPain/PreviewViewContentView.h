// The root of a preview pane: it keeps the two pointer areas (the whole pane and the part the
// image covers), chooses the cursor for the action mode and the crop-frame zone, tells a single
// click from a double click and reports presses, releases, moves and drags to the pane. Plain
// logic in the content view's own coordinates (y up); the pane's widget feeds it pointer events
// and shows the cursor it chose.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "PreviewModes.h"
#include "PreviewShapes.h"
#include "PreviewViewDelegate.h"
#include "Views/RawSettingPain/MainThreadTimers.h"

class PreviewGeometry;

// The crop-frame zone under the pointer and the cursor that goes with it.
enum CropCursorType : int64_t {
    kCropCursorLeft = 0,
    kCropCursorRight = 1,
    kCropCursorTop = 2,
    kCropCursorBottom = 3,
    kCropCursorTopLeft = 4,
    kCropCursorBottomLeft = 5,
    kCropCursorTopRight = 6,
    kCropCursorBottomRight = 7,
    kCropCursorMove = 8,
    kCropCursorRotateLU = 9,
    kCropCursorRotateRU = 10,
    kCropCursorRotateLD = 11,
    kCropCursorRotateRD = 12,
    kCropCursorStart = 13,
};
inline constexpr int kCropCursorCount = 14;

// A cursor: one of the system's, or a named picture with its hot spot and size in points.
struct PreviewCursorShape {
    enum class Kind { Arrow, OpenHand, ClosedHand, Picture };
    Kind kind = Kind::Arrow;
    std::string imageName;
    QuadPoint hotSpot{8.0, 8.0};
    PreviewSize size; // zero: the picture's own size
    bool operator==(const PreviewCursorShape&) const = default;
};

// What the pane shows: a cursor set at once, or a cursor rectangle (the shape inside the
// rectangle, the arrow elsewhere).
struct PreviewCursorState {
    PreviewCursorShape shape;
    bool hasRect = false;
    PreviewRect rect;
};

// The press, release, move and drag reports of the content view to its pane.
class PreviewViewContentViewDelegate {
public:
    virtual ~PreviewViewContentViewDelegate() = default;
    virtual void delegatePreviewViewContentViewMouseDown(const PreviewEvent& event) = 0;
    virtual void delegatePreviewViewContentViewMouseUp(const PreviewEvent& event) = 0;
    virtual void delegatePreviewViewContentViewMouseMoved(const PreviewEvent& event) = 0;
    virtual void delegatePreviewViewContentViewMouseDragged(const PreviewEvent& event) = 0;
    virtual void delegatePreviewViewContentViewLayout() = 0;
    // The pointer in window coordinates after the areas were rebuilt in a crop mode.
    virtual void delegatePreviewViewContentSetMouseCursor(QuadPoint pointInWindow) = 0;
    // Whether a point of the document view lies on the shown (turned) image.
    virtual bool delegatePreviewViewContentContainsImageArea(QuadPoint pointInDocument) = 0;
};

// The pointer areas.
enum : int32_t { kTrackingAreaNone = -1, kTrackingAreaPain = 0, kTrackingAreaImage = 1 };

class PreviewViewContentView {
public:
    static constexpr std::chrono::milliseconds kClickDelay{300};
    // The legacy scrollers' width, taken from the image area.
    static constexpr double kLegacyScrollerWidth = 15.0;

    // The geometry gives the bounds, the image view's or rotate view's frame and the scrollers.
    PreviewViewContentView(const PreviewGeometry& geometry, MainThreadTimers* timers);
    ~PreviewViewContentView();
    PreviewViewContentView(const PreviewViewContentView&) = delete;
    PreviewViewContentView& operator=(const PreviewViewContentView&) = delete;

    void setDelegate(PreviewViewContentViewDelegate* delegate) { delegate_ = delegate; }
    void initializeProperty();

    // --- Areas ---------------------------------------------------------------------------------
    // The pointer in content-view coordinates as the widget last saw it; none without a window.
    void setPointer(QuadPoint point) { pointer_ = point; }
    QuadPoint pointer() const { return pointer_; }
    void updateTrackingAreas();
    void layout();
    void imageViewFrameChange();
    // The image area: the bounds meeting the image view (its layer while turned), less legacy scrollers.
    PreviewRect imageArea() const { return imageArea_; }
    // Enter and exit of an area (0 or 1; -1 an event without area number, none: no event).
    void mouseEntered(int32_t area);
    void mouseExited(int32_t area);
    void mouseExited() { mouseExited(kNoEventArea); }
    // The pointer left the view: the exits of the areas it was in.
    void pointerLeft();

    // --- Pointer events (window = content-view coordinates) --------------------------------------
    // A move or drag first delivers the enter and exit of the areas it crosses.
    void mouseMoved(const PreviewEvent& event);
    void mouseDown(const PreviewEvent& event);
    void mouseUp(const PreviewEvent& event);
    void mouseDragged(const PreviewEvent& event);

    // --- Cursors -------------------------------------------------------------------------------
    void setCursor();
    void setCursor(int64_t type);
    void resetCursor();
    // The arrow at once, the crop-cursor type kept.
    void showArrow();
    PreviewRect getCursorRect() const;
    const PreviewCursorState& cursor() const { return cursor_; }
    static PreviewCursorShape cropCursor(int64_t type);

    // --- The update-preview button and the rating strip ------------------------------------------
    void delegateUpdatePreviewButtonMouseEnter() { isOtherControlEnter = true; }
    void delegateUpdatePreviewButtonMouseExit();
    void delegateRatingbackgroundViewMouseEnter() { isOtherControlEnter = true; }
    void delegateRatingbackgourndViewMouseExit() { delegateUpdatePreviewButtonMouseExit(); }

    PreviewActionMode actionMode = 1;
    bool isFocus = false;
    // A press without focus makes the pane active at once, so that what is chosen right after it
    // is for the pane's file; a before/after pane, where a press moves only the focus, waits to
    // tell a single click from a double one.
    bool activatesAtPress = false;
    int64_t cropCursorType = kCropCursorStart;
    int32_t mouseInRect = kTrackingAreaNone;
    bool isDrag = false;
    bool isOtherControlEnter = false;
    // Legacy (always shown) scrollers narrow the image area by their width.
    bool legacyScrollers = false;
    MainThreadTimers::TimerId doubleClickTImer = 0;

    // The grey the view fills its bounds with.
    static constexpr int kBackgroundGrey = 100;

private:
    static constexpr int32_t kNoEventArea = -2;
    void createTrackingArea();
    void crossAreas(QuadPoint from, QuadPoint to);
    void scheduleClick(const PreviewEvent& event);
    void onClickTimeout(const PreviewEvent& event);
    bool inBounds(QuadPoint p) const;
    QuadPoint toDocument(QuadPoint p) const;
    void setCursorRect(const PreviewRect& rect, const PreviewCursorShape& shape);
    void setShape(const PreviewCursorShape& shape);

    const PreviewGeometry& geometry_;
    MainThreadTimers* timers_;
    PreviewViewContentViewDelegate* delegate_ = nullptr;
    QuadPoint pointer_{0.0, 0.0};
    PreviewRect imageArea_;
    bool hasImageArea_ = false;
    PreviewCursorState cursor_;
};
