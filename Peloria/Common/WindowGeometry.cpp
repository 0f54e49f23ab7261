/*
 * Computes window origins by plain arithmetic on y-up rectangles, touching no widget and keeping
 * no state. Centring on a parent and the corner placement end in KeepInside, which corrects all
 * four edges; tooltips go through OverhangOrigin, which corrects the sides and the bottom.
 */
#include "WindowGeometry.h"

namespace {

// The origin moved so that a window of the child's size lies inside the visible area; one larger
// than the area ends up aligned to its right and top edges.
ScreenPoint KeepInside(ScreenPoint origin, const ScreenRect& child, const ScreenRect& visible) {
    // The right and top corrections come last and win: a child 1200 wide in an area from 0 to 1000
    // ends at x = -200.
    if (visible.x > origin.x)
        origin.x = visible.x;
    if (origin.x + child.width > visible.right())
        origin.x = visible.right() - child.width;
    if (visible.y > origin.y)
        origin.y = visible.y;
    if (origin.y + child.height > visible.top())
        origin.y = visible.top() - child.height;
    return origin;
}

} // namespace

ScreenPoint CenterWindowOrigin(const ScreenRect& parent, const ScreenRect& child, const ScreenRect& visible) {
    return KeepInside({parent.x + (parent.width - child.width) / 2, parent.y + (parent.height - child.height) / 2},
                      child, visible);
}

ScreenPoint TopRightCornerOrigin(const ScreenPoint& corner, const ScreenRect& window, const ScreenRect& visible) {
    return KeepInside({corner.x - window.width, corner.y - window.height}, window, visible);
}

// The sides are held to the whole screen, the bottom to the visible area, and the top is not
// corrected.
ScreenPoint OverhangOrigin(const ScreenRect& window, const ScreenRect& screen, const ScreenRect& visible) {
    ScreenPoint origin{window.x, window.y};
    if (window.right() > screen.right())
        origin.x = screen.right() - window.width;
    else if (screen.x > window.x)
        origin.x = screen.x;
    if (visible.y > window.y)
        origin.y = visible.y;
    return origin;
}

// With a primary bottom of 1080, top 100 and height 300 give y = 680; ToYDownTop then returns 1080
// - 980 = 100.
ScreenRect ToYUp(double left, double top, double width, double height, double primaryBottom) {
    return ScreenRect{left, primaryBottom - (top + height), width, height};
}

double ToYDownTop(const ScreenRect& rect, double primaryBottom) {
    return primaryBottom - rect.top();
}

// The height is subtracted because y is the bottom edge: pointer 500, offset 10 and height 20 give
// y = 470.
ScreenPoint TooltipOrigin(const ScreenPoint& mouse, double width, double height, const ScreenRect& screen,
                          const ScreenRect& visible, double offset) {
    return OverhangOrigin({mouse.x + offset, mouse.y - offset - height, width, height}, screen, visible);
}

ScreenPoint CenterOverFrame(const ScreenRect& frame, double width, double height) {
    return {frame.x + frame.width / 2 - width / 2, frame.y + frame.height / 2 - height / 2};
}
