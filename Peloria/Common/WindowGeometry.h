// Window placement in screen coordinates with the origin at the bottom left (y grows upwards),
// as the dialogs and tooltips reason about it; converted from and to Qt's y-down coordinates only
// at the widget edge.
#pragma once

struct ScreenPoint {
    double x = 0;
    double y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct ScreenRect {
    double x = 0; // left edge
    double y = 0; // bottom edge
    double width = 0;
    double height = 0;
    double right() const { return x + width; }
    double top() const { return y + height; }
    bool operator==(const ScreenRect&) const = default;
};

// The origin that centres the child on the parent, kept inside the visible area; a child larger
// than the visible area ends up aligned to its right and top edges.
ScreenPoint CenterWindowOrigin(const ScreenRect& parent, const ScreenRect& child, const ScreenRect& visible);

// The origin that puts the window's top right corner on the point, kept inside the visible area as
// above.
ScreenPoint TopRightCornerOrigin(const ScreenPoint& corner, const ScreenRect& window, const ScreenRect& visible);

// The origin that brings a window back onto the screen: horizontally onto the screen frame, and a
// window that reaches below the visible frame moves up until its bottom lies on the visible
// frame's bottom edge.
ScreenPoint OverhangOrigin(const ScreenRect& window, const ScreenRect& screen, const ScreenRect& visible);

// Between Qt's y-down global coordinates and the y-up ones, given the bottom edge (in y-down
// coordinates) of the primary screen, which both systems share.
ScreenRect ToYUp(double left, double top, double width, double height, double primaryBottom);
// The top edge in y-down coordinates of a y-up rectangle.
double ToYDownTop(const ScreenRect& rect, double primaryBottom);

// A tooltip right of and below the pointer by the offset, kept inside the screen horizontally and
// above the bottom of its visible frame.
ScreenPoint TooltipOrigin(const ScreenPoint& mouse, double width, double height, const ScreenRect& screen,
                          const ScreenRect& visible, double offset);
// The origin that centres a window of that size over a frame.
ScreenPoint CenterOverFrame(const ScreenRect& frame, double width, double height);
