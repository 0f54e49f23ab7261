/*
 * Turns pane sizes, open flags and stored layout values into divider limits, pane rectangles and
 * divider positions. It holds no state: callers pass in every size and apply the returned values
 * themselves. A width or height saved when a panel closes or the layout is saved is what the
 * button functions and restoreLayout later convert back into a position. The two constrain
 * functions and the resize functions share the same minimum sizes, so dragging and window resizing
 * work to the same floors.
 */
#include "MainWindowPaneLayout.h"

#include <algorithm>

namespace PaneLayout {

double constrainMinCoordinate(SplitView view, int divider, double p, double d, const LimitContext& context) {
    switch (view) {
    case SplitView::Thumbnail:
        if (divider != 0)
            return 0;
        // A closed strip gets the bottom edge as its minimum, so even a proposed position of 0
        // ends up there.
        return context.stripOpen ? p + kPreviewMinHeight : context.contentFrameHeight - d;
    case SplitView::Main:
        if (divider == 1) {
            if (!context.rightOpen)
                return context.windowFrameWidth - kCollapsedRightInset;
            // With the left panel closed, its stored width is added to the minimum, which leaves
            // room to reopen it: p = 1 and a stored 303 give 754 instead of 451.
            return p + kCentreMinWidth + (context.leftOpen ? 0 : context.splitLeftPainPosition);
        }
        if (divider == 0)
            return context.leftOpen ? p + kLeftMinWidth : 0;
        return 0;
    case SplitView::Folder:
        return divider == 0 ? context.folderOutlineMin : 0;
    case SplitView::Other:
        break;
    }
    return 0;
}

double constrainMaxCoordinate(SplitView view, int divider, double p, double d, const LimitContext& context) {
    switch (view) {
    case SplitView::Thumbnail:
        if (divider != 0)
            return 0;
        return context.stripOpen ? p - kStripMinHeight : p;
    case SplitView::Main:
        if (divider == 1)
            return context.rightOpen ? p - kRightMinWidth : context.windowFrameWidth - d;
        if (divider == 0) {
            // Minimum and maximum are both 0 for a closed left panel, which pins the divider to
            // the edge.
            if (!context.leftOpen)
                return 0;
            // A closed right panel still has its stored width set aside. With p = 1000 and 270
            // stored, q is 730, and 730 - 450 = 280 is raised to 303.
            const double q = context.rightOpen ? p : p - context.splitRightPainWidth;
            return std::max(kLeftMinWidth, q - kCentreMinWidth);
        }
        return 0;
    case SplitView::Folder:
        if (divider != 0)
            return 0;
        if (!context.folderTreeExpanded)
            return kFolderTreeCollapsedHeight;
        // When both outlines' minimums don't fit, the maximum equals the minimum from
        // constrainMinCoordinate, so the divider can't move.
        if (context.informationOutlineMin + context.folderOutlineMin > context.folderSplitHeight)
            return context.folderOutlineMin;
        return p - context.informationOutlineMin < 0 ? p : p - context.informationOutlineMin;
    case SplitView::Other:
        break;
    }
    return 0;
}

// The strip keeps its height and the preview absorbs the change until it reaches its minimum; from
// there the strip shrinks, even below its own minimum. Height 600, d 1 and strip 300 leave 299 for
// the preview, so the result is 370 and 229.
std::array<Rect, 2> resizeThumbnailSplit(double width, double height, double d,
                                         const std::array<Rect, 2>& panes, bool stripOpen) {
    double bottom = panes[1].height;
    if (stripOpen && bottom < kStripMinHeight)
        bottom = kStripMinHeight;
    double top = height - bottom - d;
    if (top < kPreviewMinHeight) {
        top = kPreviewMinHeight;
        bottom = height - kPreviewMinHeight - d;
    }
    return {Rect{panes[0].x, panes[0].y, width, top}, Rect{panes[1].x, top + d, width, bottom}};
}

// Side panels keep their widths and the centre takes the rest. Once the centre would fall below
// its minimum, two open panels split the shortfall equally: width 1100, d 1, left 400 and right
// 350 leave 348, so each side gives up 51, ending at 349, 450 and 299.
std::array<Rect, 3> resizeMainSplit(double width, double height, double d, const std::array<Rect, 3>& panes,
                                    bool leftOpen, bool rightOpen) {
    double left = panes[0].width;
    if (leftOpen && left < kLeftMinWidth)
        left = kLeftMinWidth;
    double right = panes[2].width;
    if (rightOpen && right < kRightMinWidth)
        right = kRightMinWidth;
    double centre = width - left - right - 2 * d;
    if (centre < kCentreMinWidth) {
        if (leftOpen) {
            const double excess = (kCentreMinWidth - centre) / 2;
            const double proposedLeft = left - excess;
            left = std::max(kLeftMinWidth, proposedLeft);
            if (rightOpen) {
                // The right panel also gives up what the left couldn't. With width 1030, d 1, left
                // 320 and right 360, the left stops at 303 instead of 269, and the right drops by
                // 51 + 34 to 275.
                right = right - excess - std::max(0.0, kLeftMinWidth - proposedLeft);
                if (right < kRightMinWidth) {
                    left = std::max(kLeftMinWidth, left - (kRightMinWidth - right));
                    right = kRightMinWidth;
                }
            }
        } else if (rightOpen) {
            right = kRightMinWidth;
        }
        centre = kCentreMinWidth;
    }
    return {Rect{panes[0].x, panes[0].y, left, height}, Rect{left + d, panes[1].y, centre, height},
            Rect{left + centre + 2 * d, panes[2].y, right, height}};
}

std::array<Rect, 2> resizeFolderSplit(double width, double height, double d, const std::array<Rect, 2>& panes,
                                      bool treeExpanded) {
    double top = kFolderTreeCollapsedHeight;
    double bottom = height - kFolderTreeCollapsedHeight - d;
    if (treeExpanded) {
        // The information pane keeps its height and the tree takes the rest. If the tree falls
        // short, the pane gives up the difference: height 300, d 1 and pane 225 leave 74, so the
        // result is 85 and 214.
        bottom = std::max(panes[1].height, kInformationMinHeight);
        top = height - bottom - d;
        if (top < kFolderTreeMinHeight) {
            bottom -= kFolderTreeMinHeight - top;
            top = kFolderTreeMinHeight;
        }
    }
    return {Rect{panes[0].x, panes[0].y, width, top}, Rect{panes[1].x, top + d, width, bottom}};
}

RestorePlan restoreLayout(const LayoutFields& layout, double contentWidth, double contentHeight, double d) {
    RestorePlan plan;
    double left = static_cast<double>(layout.SplitLeftPainPosition);
    plan.leftOpen = layout.OpenStateLeftPain == 1;
    if (!plan.leftOpen) {
        plan.moves.push_back({Divider::Main0, 0});
        // Zero marks the panel as closed, so the later step that applies the stored width is
        // skipped.
        left = 0;
    }
    double right = static_cast<double>(layout.SplitRightPainWidth);
    plan.rightOpen = layout.OpenStateRightPain == 1;
    if (!plan.rightOpen) {
        plan.moves.push_back({Divider::Main1, contentWidth - d});
        right = 0;
    }
    // Only 0 means no stored height; the field's default of -1 would pass this test, so it has to
    // be replaced beforehand.
    if (layout.SplitThumbnailHeight != 0)
        plan.moves.push_back({Divider::Thumbnail0,
                              contentHeight - static_cast<double>(layout.SplitThumbnailHeight) - kStripGap});
    if (right != 0)
        plan.moves.push_back({Divider::Main1, contentWidth - right - d});
    if (left != 0)
        plan.moves.push_back({Divider::Main0, left});
    if (layout.SplitFolderPainPosition != 0)
        plan.moves.push_back({Divider::Folder0, static_cast<double>(layout.SplitFolderPainPosition)});
    if (layout.SplitRawInfoPosition != 0)
        plan.moves.push_back({Divider::Settings0, static_cast<double>(layout.SplitRawInfoPosition)});
    return plan;
}

LayoutFields saveLayout(LayoutFields layout, const PaneSizes& sizes, bool leftOpen, bool rightOpen,
                        bool stripOpen) {
    // A closed panel's measured size is not stored, so the size to reopen it with survives. The
    // casts drop fractions: 303.7 becomes 303.
    if (stripOpen)
        layout.SplitThumbnailHeight = static_cast<int64_t>(sizes.stripHeight);
    if (leftOpen)
        layout.SplitLeftPainPosition = static_cast<int64_t>(sizes.leftWidth);
    if (rightOpen)
        layout.SplitRightPainWidth = static_cast<int64_t>(sizes.rightWidth);
    layout.SplitFolderPainPosition = static_cast<int64_t>(sizes.folderTreeHeight);
    layout.SplitRawInfoPosition = static_cast<int64_t>(sizes.settingsFirstHeight);
    return layout;
}

// Closing stores the current width, and the next opening reads it back as the divider position.
// The limits need the new open flag before the move to 0, since an open left panel has a minimum
// of p + 303.
ButtonResult pushOpenPanelLeft(bool leftOpen, LayoutFields layout, double leftWidth) {
    ButtonResult result{!leftOpen, layout, {Divider::Main0, 0}};
    if (!result.open) {
        result.layout.SplitLeftPainPosition = static_cast<int64_t>(leftWidth);
        result.layout.OpenStateLeftPain = 0;
    } else {
        result.move.position = static_cast<double>(layout.SplitLeftPainPosition);
        result.layout.OpenStateLeftPain = 1;
    }
    return result;
}

ButtonResult pushOpenPanelRight(bool rightOpen, LayoutFields layout, double rightWidth, double contentWidth,
                                double d) {
    ButtonResult result{!rightOpen, layout, {Divider::Main1, 0}};
    if (result.open) {
        // The divider sits left of the panel, so its thickness is subtracted too: content 1200,
        // stored width 300 and d 1 give 899.
        result.move.position = contentWidth - static_cast<double>(layout.SplitRightPainWidth) - d;
        result.layout.OpenStateRightPain = 1;
    } else {
        result.layout.SplitRightPainWidth = static_cast<int64_t>(rightWidth);
        result.move.position = contentWidth - d;
        result.layout.OpenStateRightPain = 0;
    }
    return result;
}

ButtonResult pushOpenPanelThumbnail(bool stripOpen, LayoutFields layout, double stripHeight,
                                    double contentHeight) {
    // On closing, the position stays 0, and the closed-strip minimum in constrainMinCoordinate is
    // what takes the divider to the bottom. On opening, content height 800 and a stored 150 give
    // 645, the same formula as in restoreLayout.
    ButtonResult result{!stripOpen, layout, {Divider::Thumbnail0, 0}};
    if (result.open) {
        result.move.position = contentHeight - static_cast<double>(layout.SplitThumbnailHeight) - kStripGap;
        result.layout.OpenStateThumbnailPain = 1;
    } else {
        result.layout.SplitThumbnailHeight = static_cast<int64_t>(stripHeight);
        result.layout.OpenStateThumbnailPain = 0;
    }
    return result;
}

double thumbnailScrollRatio(double visibleX, double documentWidth) {
    // The test avoids 0 / 0, which would yield NaN. The ratio isn't clamped to the range 0 to 1.
    return documentWidth == 0 ? 0 : visibleX / documentWidth;
}

} // namespace PaneLayout
