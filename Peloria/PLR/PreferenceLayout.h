// The main window's layout: frame, split positions, sort and filter conditions and the open
// states of the panes, kept in "layoutsettings.plist" by the preference store.
#pragma once

#include "SharedValue.h"

#include <cstdint>

struct PreferenceLayout {
    AtomicValue<int64_t> WindowSizeWidth{1012};
    AtomicValue<int64_t> WindowSizeHeight{741};
    AtomicValue<int64_t> WindowPositionX{0};
    AtomicValue<int64_t> WindowPositionY{0};
    AtomicValue<bool> WindowMaximized{false};
    AtomicValue<int64_t> UserFrameWindowPosX{0};
    AtomicValue<int64_t> UserFrameWindowPosY{0};
    AtomicValue<int64_t> UserFrameWindowWidth{1012};
    AtomicValue<int64_t> UserFrameWindowHeight{741};
    AtomicValue<bool> WindowZoomed{false};
    AtomicValue<int64_t> SplitThumbnailHeight{0}; // -1: not known until the window is set up
    AtomicValue<int64_t> SplitRightPainWidth{0};
    AtomicValue<int64_t> SplitThumbnailPosition{0};
    AtomicValue<int64_t> SplitLeftPainPosition{0};
    AtomicValue<int64_t> SplitRightPainPosition{0};
    AtomicValue<int64_t> SplitFolderPainPosition{0};
    AtomicValue<int64_t> SplitRawInfoPosition{0};
    AtomicValue<int32_t> PreviewSplitState{0}; // 0 to 2
    AtomicValue<int32_t> SortCondition{1};
    AtomicValue<uint32_t> FilteringCondition{0x408003};
    AtomicValue<int32_t> OpenStateFolderPain{1};
    AtomicValue<int32_t> OpenStateHistgramPain{1};
    AtomicValue<int32_t> OpenStateImageInformationPain{1};
    AtomicValue<int32_t> OpenStateLeftPain{1};
    AtomicValue<int32_t> OpenStateRightPain{1};
    AtomicValue<int32_t> OpenStateUserProfile{1};
    AtomicValue<int32_t> OpenStateCameraProfile{1};
    AtomicValue<int32_t> OpenStateThumbnailPain{1};
};
