// The profile pane's layout as pure functions in bottom-up coordinates (origin at the bottom
// left): the room of the two lists, how they share it, and where every part goes.
#pragma once

#include <cstdint>
#include <optional>

#include "Controller/MainWindowPaneLayout.h"

namespace RawProfileLayout {

using Rect = PaneLayout::Rect;

struct Input {
    double width = 0;
    double height = 0;
    double rawProfileLabelHeight = 0;
    double reflectButtonHeight = 0;
    double userTitleHeight = 0;
    double cameraTitleHeight = 0;
    double footerHeight = 0;
    double shootingCheckWidth = 0;
    double shootingCheckHeight = 0;
    bool userListHidden = false;
    bool cameraListHidden = false;
    // The camera's slot count; none without a core to ask.
    std::optional<int64_t> cameraSlots;
};

constexpr double kCameraRowHeight = 23;

// The room left for both lists; never below 0.
double GetProfileListHeight(const Input& in);
double getCameraProfileListMaxHeight(const Input& in);
double GetUserProfileListHeight(const Input& in);
double GetCameraProfileListHeight(const Input& in);

struct Frames {
    Rect rawProfileLabel;
    Rect shootingProfileChk;
    Rect reflectButton;
    Rect userProfileTitleView;
    Rect userProfileScrollView;
    Rect cameraProfileTitleView;
    Rect cameraProfileScrollView;
    Rect footerView;
};

// The four stacked views below the reflect button whose bottom edge is given.
void updateProfileControlSizeAndPosition(const Input& in, double reflectButtonBottom, Frames& frames);
// Every part of the pane.
Frames resizeSubviews(const Input& in);

} // namespace RawProfileLayout
