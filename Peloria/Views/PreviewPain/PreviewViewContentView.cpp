/*
 * Turns pointer events into area crossings, a cursor choice and reports to the delegate.
 * createTrackingArea() rebuilds the image area from the geometry and places the last known pointer
 * in it again; moves and drags go through crossAreas(), which updates mouseInRect by way of
 * mouseEntered() and mouseExited(). setCursor() combines mouseInRect, actionMode, isFocus and
 * cropCursorType and leaves its choice in cursor_. Presses reach the delegate at once or after a
 * timer that waits for a second click. crossAreas() needs the previous pointer_, so it has to run
 * before that field is overwritten.
 */
#include "PreviewViewContentView.h"

#include <algorithm>

#include "DebugLog.h"
#include "PreviewGeometry.h"

namespace {

// The default hot spot (8, 8) is the middle of a 16 x 16 picture. Without small the size stays
// zero, which stands for the picture's own size.
PreviewCursorShape Picture(const char* name, bool small = false, QuadPoint hotSpot = {8.0, 8.0}) {
    PreviewCursorShape shape;
    shape.kind = PreviewCursorShape::Kind::Picture;
    shape.imageName = name;
    shape.hotSpot = hotSpot;
    // The rotate pictures and the level-line picture are shown at 16 x 16 points.
    if (small)
        shape.size = {16.0, 16.0};
    return shape;
}

PreviewCursorShape System(PreviewCursorShape::Kind kind) {
    PreviewCursorShape shape;
    shape.kind = kind;
    return shape;
}

const PreviewCursorShape kArrow = System(PreviewCursorShape::Kind::Arrow);
const PreviewCursorShape kOpenHand = System(PreviewCursorShape::Kind::OpenHand);
const PreviewCursorShape kClosedHand = System(PreviewCursorShape::Kind::ClosedHand);

PreviewCursorShape ZoomInCursor() {
    return Picture("CUR_ZOOM_16_P");
}
PreviewCursorShape ZoomOutCursor() {
    return Picture("CUR_ZOOM_16_M");
}
// The hot spot is the picture's corner here, not its middle, so the level line is aimed with the
// corner.
PreviewCursorShape AngleAdjustCursor() {
    return Picture("CUR_CROP_ROTATE_POINT", true, {0.0, 0.0});
}

// Rectangles that merely touch count as apart and give an empty rectangle. Spans 0 to 100 and 60
// to 140 give x0 = 60 and x1 = 100, so a width of 40.
PreviewRect Intersection(const PreviewRect& a, const PreviewRect& b) {
    const double x0 = std::max(a.minX(), b.minX());
    const double y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX());
    const double y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Low edges inside, high edges outside, as rectangles hold points.
bool Holds(const PreviewRect& r, QuadPoint p) {
    // The image area can get a negative side once the scroller widths are taken off; such a
    // rectangle holds no point.
    return r.width > 0.0 && r.height > 0.0 && p.real() >= r.minX() && p.real() < r.maxX() &&
           p.imag() >= r.minY() && p.imag() < r.maxY();
}

} // namespace

// Opposite edges share a picture, as do opposite corners, because the resize direction is the same
// for both. A type outside the enum gives the arrow.
PreviewCursorShape PreviewViewContentView::cropCursor(int64_t type) {
    switch (type) {
    case kCropCursorLeft:
    case kCropCursorRight:
        return Picture("S_CUR_CROP_VERTICAL");
    case kCropCursorTop:
    case kCropCursorBottom:
        return Picture("S_CUR_CROP_HORIZONTAL");
    case kCropCursorTopLeft:
    case kCropCursorBottomRight:
        return Picture("S_CUR_CROP_DIAGONALR");
    case kCropCursorBottomLeft:
    case kCropCursorTopRight:
        return Picture("S_CUR_CROP_DIAGONALL");
    case kCropCursorMove:
        return Picture("S_CUR_CROP_SHIFT");
    case kCropCursorRotateLU:
        return Picture("CUR_CROP_ROTATE_LU", true);
    case kCropCursorRotateRU:
        return Picture("CUR_CROP_ROTATE_RU", true);
    case kCropCursorRotateLD:
        return Picture("CUR_CROP_ROTATE_LD", true);
    case kCropCursorRotateRD:
        return Picture("CUR_CROP_ROTATE_RD", true);
    case kCropCursorStart:
        return Picture("S_CUR_CROP_START");
    default:
        return kArrow;
    }
}

// The geometry is kept by reference and read afresh on use, so it must outlive this view. Null
// timers are allowed: clicks are then reported without the wait.
PreviewViewContentView::PreviewViewContentView(const PreviewGeometry& geometry, MainThreadTimers* timers)
    : geometry_(geometry), timers_(timers) {}

PreviewViewContentView::~PreviewViewContentView() {
    if (timers_ != nullptr && doubleClickTImer != 0)
        timers_->Cancel(doubleClickTImer);
}

// createTrackingArea() works out mouseInRect, but the last line sets it back to none. The area is
// known again from the next enter or rebuild, or from a move inside the bounds.
void PreviewViewContentView::initializeProperty() {
    createTrackingArea();
    cropCursorType = kCropCursorStart;
    isOtherControlEnter = false;
    mouseInRect = kTrackingAreaNone;
}

bool PreviewViewContentView::inBounds(QuadPoint p) const {
    return Holds(geometry_.contentBounds, p);
}

// Takes off the scroll view's place and adds the scrolled distance. With the scroll view at x = 20
// and the clip scrolled to 300, a pointer at x = 120 is at 120 - 20 + 300 = 400 in the document.
QuadPoint PreviewViewContentView::toDocument(QuadPoint p) const {
    return p - geometry_.scrollViewFrame.origin() + geometry_.clipBounds.origin();
}

// --- Areas ------------------------------------------------------------------------------------------

void PreviewViewContentView::createTrackingArea() {
    // While crop or rotation is active the rotate view stands in for the image view.
    PreviewRect shown = geometry_.rotateView ? geometry_.turnedLayerFrame() : geometry_.imageViewFrame;
    const QuadPoint offset = geometry_.scrollViewFrame.origin() - geometry_.clipBounds.origin();
    shown.x += offset.real();
    shown.y += offset.imag();
    PreviewRect r = Intersection(geometry_.contentBounds, shown);
    // With y pointing up, the horizontal scroller lies along the low edge, so the area starts 15
    // higher and loses 15 in height. The vertical one lies on the right and costs width alone.
    if (legacyScrollers && geometry_.hasHorizontalScroller) {
        r.y += kLegacyScrollerWidth;
        r.height -= kLegacyScrollerWidth;
    }
    if (legacyScrollers && geometry_.hasVerticalScroller)
        r.width -= kLegacyScrollerWidth;
    imageArea_ = r;
    hasImageArea_ = true;

    // The area may have moved under a resting pointer, so mouseInRect is derived again from the
    // stored position without waiting for an event.
    const QuadPoint p = pointer_;
    mouseInRect = kTrackingAreaNone;
    if (Holds(r, p))
        mouseInRect = kTrackingAreaImage;
    if (mouseInRect == kTrackingAreaNone) {
        if (!inBounds(p)) {
            // The form without an area number leaves mouseInRect at none and just resets the
            // cursor.
            mouseExited();
            return;
        }
        mouseInRect = kTrackingAreaPain;
    }
    // The comparison relies on the order of the mode values: modes from kPreviewActionCropInitial
    // upwards take part. The delegate runs before mouseEntered(), so that a crop zone it sets is
    // in place when the cursor is chosen.
    if (actionMode >= kPreviewActionCropInitial && delegate_ != nullptr)
        delegate_->delegatePreviewViewContentSetMouseCursor(p);
    // kNoEventArea keeps the mouseInRect found above and merely refreshes the cursor.
    mouseEntered(kNoEventArea);
}

void PreviewViewContentView::updateTrackingAreas() {
    createTrackingArea();
}

void PreviewViewContentView::layout() {
    updateTrackingAreas();
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewContentViewLayout();
}

void PreviewViewContentView::imageViewFrameChange() {
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewContentViewLayout();
    // Here the areas come after the delegate, the other way round from layout(), so they take in
    // what its layout may have changed in the geometry.
    updateTrackingAreas();
}

// Area numbers other than the image's count as the pane, -1 included.
void PreviewViewContentView::mouseEntered(int32_t area) {
    if (area != kNoEventArea)
        mouseInRect = area == kTrackingAreaImage ? kTrackingAreaImage : kTrackingAreaPain;
    setCursor();
}

void PreviewViewContentView::mouseExited(int32_t area) {
    // The image lies within the pane, so leaving it puts the pointer in the pane, and leaving the
    // pane puts it nowhere.
    if (area == kTrackingAreaImage)
        mouseInRect = kTrackingAreaPain;
    else if (area == kTrackingAreaPain)
        mouseInRect = kTrackingAreaNone;
    // The empty rectangle remains if the view has no focus, since resetCursor() then does nothing.
    // With focus the arrow replaces it at once.
    cursor_.hasRect = true;
    cursor_.rect = {};
    resetCursor();
}

void PreviewViewContentView::crossAreas(QuadPoint from, QuadPoint to) {
    const bool inImageBefore = Holds(imageArea_, from);
    const bool inImageAfter = Holds(imageArea_, to);
    const bool inPaneBefore = inBounds(from);
    const bool inPaneAfter = inBounds(to);
    // Exits run from the inner area to the outer and enters from the outer to the inner, because
    // the last call decides mouseInRect. A jump from the image to outside the pane goes image,
    // pane, none; with the exits swapped it would end as pane.
    if (inImageBefore && !inImageAfter)
        mouseExited(kTrackingAreaImage);
    if (inPaneBefore && !inPaneAfter)
        mouseExited(kTrackingAreaPain);
    if (!inPaneBefore && inPaneAfter)
        mouseEntered(kTrackingAreaPain);
    if (!inImageBefore && inImageAfter)
        mouseEntered(kTrackingAreaImage);
}

void PreviewViewContentView::pointerLeft() {
    // Same order as in crossAreas(): image first, so that mouseInRect ends as none.
    if (Holds(imageArea_, pointer_))
        mouseExited(kTrackingAreaImage);
    if (inBounds(pointer_))
        mouseExited(kTrackingAreaPain);
    // Far outside, so that a later move enters again.
    pointer_ = {-1e9, -1e9};
}

// --- Pointer events -----------------------------------------------------------------------------------

void PreviewViewContentView::mouseMoved(const PreviewEvent& event) {
    crossAreas(pointer_, event.locationInWindow);
    pointer_ = event.locationInWindow;
    // While another control has the pointer, the areas are still followed, but the move is not
    // reported.
    if (!isOtherControlEnter) {
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewContentViewMouseMoved(event);
        setCursor();
    }
    // A missed enter is mended here.
    if (mouseInRect == kTrackingAreaNone && inBounds(pointer_)) {
        PLR_TRACE_LOG("PreviewViewContentView mouseMoved. mouseInRect <= TRACKING_AREA_PAIN");
        mouseInRect = kTrackingAreaPain;
    }
}

// The event is captured by value, so the caller's object need not live until the timer fires.
void PreviewViewContentView::scheduleClick(const PreviewEvent& event) {
    if (timers_ == nullptr) {
        onClickTimeout(event);
        return;
    }
    // An earlier pending click is not cancelled: it is reported as well.
    doubleClickTImer = timers_->ScheduleOnce(kClickDelay, [this, event] {
        doubleClickTImer = 0;
        onClickTimeout(event);
    });
}

void PreviewViewContentView::onClickTimeout(const PreviewEvent& event) {
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewContentViewMouseDown(event);
}

// Presses without focus are handled first and return, so they never start a hand drag. With focus,
// crop presses go out without the click delay, as do level-line presses on the image; other
// presses count only inside the image area.
void PreviewViewContentView::mouseDown(const PreviewEvent& event) {
    pointer_ = event.locationInWindow;
    if (!isFocus) {
        if (!activatesAtPress)
            scheduleClick(event);
        else if (delegate_ != nullptr)
            delegate_->delegatePreviewViewContentViewMouseDown(event);
        return;
    }
    if (actionMode == kPreviewActionCropInitial || actionMode == kPreviewActionCropAdjusted) {
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewContentViewMouseDown(event);
        return;
    }
    // The image may be turned, so the delegate is asked about its real outline. A press beside it
    // falls through to the rectangle test and the delayed click below.
    if (actionMode == kPreviewActionLevelWaiting && delegate_ != nullptr &&
        delegate_->delegatePreviewViewContentContainsImageArea(toDocument(event.locationInWindow))) {
        delegate_->delegatePreviewViewContentViewMouseDown(event);
        return;
    }
    if (!hasImageArea_ || !Holds(imageArea_, pointer_))
        return;
    // Done before the clicks are sorted, so that the hand closes at the press and not after the
    // 300 ms wait.
    if (actionMode == kPreviewActionMove) {
        setShape(kClosedHand);
        isDrag = true;
    }
    // A second press within 300 ms cancels the waiting first click, and just the double click is
    // reported. If it comes later, the first click has already gone out and both are reported.
    if (event.clickCount >= 2) {
        if (timers_ != nullptr && doubleClickTImer != 0)
            timers_->Cancel(doubleClickTImer);
        doubleClickTImer = 0;
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewContentViewMouseDown(event);
    } else if (event.clickCount == 1) {
        scheduleClick(event);
    }
}

void PreviewViewContentView::mouseUp(const PreviewEvent& event) {
    if (mouseInRect != kTrackingAreaNone) {
        // The open hand is set directly, because isDrag is still true here and setCursor() would
        // choose the closed one.
        if (actionMode == kPreviewActionMove && isFocus)
            setShape(kOpenHand);
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewContentViewMouseUp(event);
    }
    // Cleared even when the release is outside both areas and goes unreported; otherwise the
    // closed hand would stay.
    isDrag = false;
}

void PreviewViewContentView::mouseDragged(const PreviewEvent& event) {
    crossAreas(pointer_, event.locationInWindow);
    pointer_ = event.locationInWindow;
    switch (actionMode) {
    case kPreviewActionMove:
    case kPreviewActionCropInitial:
    case kPreviewActionCropDrag:
    case kPreviewActionCropAdjusted:
    case kPreviewActionRotateDrag:
    case kPreviewActionLevelDrawing:
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewContentViewMouseDragged(event);
        // Runs after the delegate, so that the cursor fits the new mode if the drag changed
        // actionMode.
        setCursor();
        break;
    case kPreviewActionLevelWaiting:
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewContentViewMouseDragged(event);
        break;
    default:
        break;
    }
}

// --- Cursors --------------------------------------------------------------------------------------------

void PreviewViewContentView::setShape(const PreviewCursorShape& shape) {
    cursor_.shape = shape;
    cursor_.hasRect = false;
}

void PreviewViewContentView::setCursorRect(const PreviewRect& rect, const PreviewCursorShape& shape) {
    cursor_.shape = shape;
    cursor_.hasRect = true;
    cursor_.rect = rect;
}

// Leaves out the scroller strips, so that the arrow and not the crop cursor shows over them.
PreviewRect PreviewViewContentView::getCursorRect() const {
    PreviewRect r = geometry_.contentBounds;
    if (geometry_.hasHorizontalScroller) {
        r.y += kLegacyScrollerWidth;
        r.height -= kLegacyScrollerWidth;
    }
    if (geometry_.hasVerticalScroller)
        r.width -= kLegacyScrollerWidth;
    return r;
}

void PreviewViewContentView::setCursor() {
    if (!isFocus)
        return;
    // Start from an empty rectangle, so that a pointer outside both areas leaves no special cursor
    // behind. The modes below overwrite it.
    cursor_.hasRect = true;
    cursor_.rect = {};
    if (mouseInRect == kTrackingAreaNone)
        return;
    switch (actionMode) {
    case kPreviewActionCropInitial:
    case kPreviewActionCropAdjusted:
    case kPreviewActionRotateDrag:
        setCursorRect(getCursorRect(), cropCursor(cropCursorType));
        break;
    case kPreviewActionCropDrag:
        // A frame being drawn shows the start cursor over the whole pane, whatever zone was
        // grabbed. cropCursorType is left alone, since the frame scaling still reads it.
        setCursorRect(geometry_.contentBounds, cropCursor(kCropCursorStart));
        break;
    case kPreviewActionLevelWaiting: {
        const bool onImage = delegate_ != nullptr &&
                             delegate_->delegatePreviewViewContentContainsImageArea(toDocument(pointer_));
        setShape(onImage ? AngleAdjustCursor() : kArrow);
        break;
    }
    case kPreviewActionLevelDrawing:
        setShape(AngleAdjustCursor());
        break;
    case kPreviewActionZoomOut:
        setCursorRect(geometry_.contentBounds, ZoomOutCursor());
        break;
    case kPreviewActionZoomIn:
        setCursorRect(geometry_.contentBounds, ZoomInCursor());
        break;
    case kPreviewActionMove:
        setShape(isDrag ? kClosedHand : kOpenHand);
        break;
    default:
        setShape(kArrow);
        break;
    }
}

void PreviewViewContentView::setCursor(int64_t type) {
    // Stored before the focus test, so that the zone is remembered even if the cursor may not
    // change yet.
    cropCursorType = type;
    if (!isFocus)
        return;
    cursor_.hasRect = true;
    cursor_.rect = {};
    if (mouseInRect == kTrackingAreaNone)
        return;
    switch (actionMode) {
    case kPreviewActionCropInitial:
    case kPreviewActionCropAdjusted:
        setCursorRect(getCursorRect(), cropCursor(type));
        break;
    case kPreviewActionLevelWaiting:
    case kPreviewActionLevelDrawing:
        // These cursors depend on the pointer and the mode, not on type, so the form without an
        // argument picks them.
        setCursor();
        break;
    default:
        setShape(kArrow);
        break;
    }
}

void PreviewViewContentView::showArrow() {
    setShape(kArrow);
}

void PreviewViewContentView::resetCursor() {
    if (isFocus)
        setShape(kArrow);
}

// The cursor was not refreshed by moves while the other control had the pointer, so it is chosen
// again here.
void PreviewViewContentView::delegateUpdatePreviewButtonMouseExit() {
    isOtherControlEnter = false;
    setCursor();
}
