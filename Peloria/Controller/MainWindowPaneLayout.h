// The main window's pane layout: the fixed minimum sizes that every divider move and window resize
// keeps, how the panes share a changed size, the divider positions restored at start and the sizes
// saved at close, and the three buttons that open and close the side panels and the thumbnail strip.
// Plain functions over sizes in the split views' own coordinates (y down, origin at the top left).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace PaneLayout {

inline constexpr double kLeftMinWidth = 303;
inline constexpr double kRightMinWidth = 270;
inline constexpr double kCentreMinWidth = 450;
inline constexpr double kPreviewMinHeight = 370; // 80 + 145 + 85 + 60
inline constexpr double kStripMinHeight = 130;
inline constexpr double kInformationMinHeight = 225;
inline constexpr double kFolderTreeMinHeight = 85;
inline constexpr double kFolderTreeCollapsedHeight = 20;
inline constexpr double kStripGap = 5;
inline constexpr double kCollapsedRightInset = 18;

enum class SplitView { Main, Thumbnail, Folder, Other };

// What the limits read of the window, its panes and the layout record.
struct LimitContext {
    bool leftOpen = true;
    bool rightOpen = true;
    bool stripOpen = true;
    bool folderTreeExpanded = true;
    double splitLeftPainPosition = 0; // layout "SplitLeftPainPosition"
    double splitRightPainWidth = 0;   // layout "SplitRightPainWidth"
    double contentFrameHeight = 0;    // height of the window's content rectangle for its frame
    double windowFrameWidth = 0;
    double folderOutlineMin = 0;      // the folder outline's minSplitPosition
    double informationOutlineMin = 0; // the information outline's minSplitPosition
    double folderSplitHeight = 0;
};

// The limits of a divider for the proposed position p and divider thickness d.
double constrainMinCoordinate(SplitView view, int divider, double p, double d, const LimitContext& context);
double constrainMaxCoordinate(SplitView view, int divider, double p, double d, const LimitContext& context);

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// The panes after the split view took the size (width, height); the given panes are the old ones.
std::array<Rect, 2> resizeThumbnailSplit(double width, double height, double d,
                                         const std::array<Rect, 2>& panes, bool stripOpen);
std::array<Rect, 3> resizeMainSplit(double width, double height, double d, const std::array<Rect, 3>& panes,
                                    bool leftOpen, bool rightOpen);
std::array<Rect, 2> resizeFolderSplit(double width, double height, double d, const std::array<Rect, 2>& panes,
                                      bool treeExpanded);

// The layout record's pane fields.
struct LayoutFields {
    int64_t OpenStateLeftPain = 1;
    int64_t OpenStateRightPain = 1;
    int64_t OpenStateThumbnailPain = 1;
    int64_t SplitLeftPainPosition = 0;
    int64_t SplitRightPainWidth = 0;
    int64_t SplitThumbnailHeight = -1;
    int64_t SplitFolderPainPosition = 0;
    int64_t SplitRawInfoPosition = 0;
};

enum class Divider { Main0, Main1, Thumbnail0, Folder0, Settings0 };
struct DividerMove {
    Divider divider;
    double position;
    bool operator==(const DividerMove&) const = default;
};

struct RestorePlan {
    bool leftOpen = false;
    bool rightOpen = false;
    std::vector<DividerMove> moves; // in order; each passes through the limits
};
// The restore at set-up, once "SplitThumbnailHeight" has been derived.
RestorePlan restoreLayout(const LayoutFields& layout, double contentWidth, double contentHeight, double d);

// The sizes of the panes read at close.
struct PaneSizes {
    double leftWidth = 0, rightWidth = 0, stripHeight = 0, folderTreeHeight = 0, settingsFirstHeight = 0;
};
// The record's fields after the save at close; the open states are left alone.
LayoutFields saveLayout(LayoutFields layout, const PaneSizes& sizes, bool leftOpen, bool rightOpen,
                        bool stripOpen);

// A panel button's effect: the new open flag, the record, and the divider move.
struct ButtonResult {
    bool open = false;
    LayoutFields layout;
    DividerMove move{Divider::Main0, 0};
};
ButtonResult pushOpenPanelLeft(bool leftOpen, LayoutFields layout, double leftWidth);
ButtonResult pushOpenPanelRight(bool rightOpen, LayoutFields layout, double rightWidth, double contentWidth,
                                double d);
ButtonResult pushOpenPanelThumbnail(bool stripOpen, LayoutFields layout, double stripHeight,
                                    double contentHeight);

// The strip's scroll position as a share of its document width; 0 for an empty document.
double thumbnailScrollRatio(double visibleX, double documentWidth);

} // namespace PaneLayout
