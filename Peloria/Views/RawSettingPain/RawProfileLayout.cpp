/*
 * Turns the pane's given heights and widths into frames without touching a widget. resizeSubviews
 * places the label and the reflect button from the top edge down, then passes the button's bottom
 * edge to updateProfileControlSizeAndPosition, which stacks the titles and lists below it. Both
 * list heights are cut from one shared room, so the two height functions have to stay
 * complementary.
 */
#include "RawProfileLayout.h"

#include <algorithm>

namespace RawProfileLayout {

namespace {
constexpr int64_t kMaxCameraSlots = 7;
}

double GetProfileListHeight(const Input& in) {
    const double fixed = in.rawProfileLabelHeight + in.reflectButtonHeight + in.userTitleHeight +
                         in.cameraTitleHeight + in.footerHeight;
    return std::max(0.0, in.height - fixed);
}

double getCameraProfileListMaxHeight(const Input& in) {
    return static_cast<double>(in.cameraSlots.value_or(kMaxCameraSlots)) * kCameraRowHeight;
}

double GetUserProfileListHeight(const Input& in) {
    if (in.userListHidden)
        return 0;
    const double room = GetProfileListHeight(in);
    if (in.cameraListHidden)
        return room;
    const double camera = getCameraProfileListMaxHeight(in);
    // In a room of 300, 3 slots need 69 and the user list gets 231; 7 slots need 161, more than
    // half, so each list gets 150. With both lists shown, this and GetCameraProfileListHeight add
    // up to the room.
    return camera < room / 2 ? room - camera : room / 2;
}

double GetCameraProfileListHeight(const Input& in) {
    if (in.cameraListHidden)
        return 0;
    const double room = GetProfileListHeight(in);
    if (in.userListHidden)
        return room;
    return std::min(getCameraProfileListMaxHeight(in), room / 2);
}

void updateProfileControlSizeAndPosition(const Input& in, double reflectButtonBottom, Frames& frames) {
    double top = reflectButtonBottom;
    const auto stack = [&](double x, double width, double height) {
        // y is a view's bottom edge, so the height comes off first; the calls below have to run
        // from the top view to the bottom one.
        top -= height;
        return Rect{x, top, width, height};
    };
    frames.userProfileTitleView = stack(9, in.width - 9, in.userTitleHeight);
    frames.userProfileScrollView = stack(0, in.width, GetUserProfileListHeight(in));
    frames.cameraProfileTitleView = stack(9, in.width - 9, in.cameraTitleHeight);
    frames.cameraProfileScrollView = stack(0, in.width, GetCameraProfileListHeight(in));
}

Frames resizeSubviews(const Input& in) {
    Frames frames;
    frames.rawProfileLabel = {0, in.height - in.rawProfileLabelHeight, in.width, in.rawProfileLabelHeight};
    const double checkY = frames.rawProfileLabel.y - in.reflectButtonHeight;
    frames.shootingProfileChk = {12, checkY, in.shootingCheckWidth, in.shootingCheckHeight};
    const double buttonX = 12 + in.shootingCheckWidth;
    frames.reflectButton = {buttonX, checkY, in.width - buttonX, in.reflectButtonHeight};
    updateProfileControlSizeAndPosition(in, checkY, frames);
    frames.footerView = {0, 0, in.width, in.footerHeight};
    return frames;
}

} // namespace RawProfileLayout
