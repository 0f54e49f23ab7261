// The main window's three split views driven by the pane layout rules: the owner that keeps every
// divider within its limits and shares a changed size among the panes, and the restore at set-up
// and the save at close of the divider positions in the layout record.
#pragma once

#include <functional>

#include "CustomSplitView.h"
#include "MainWindowCommands.h"
#include "MainWindowPaneLayout.h"
#include "Views/ThumbnailPain/ThumbnailSplitView.h"

struct PreferenceLayout;

class MainWindowSplitLayout : public PaneLayoutCommands, public CustomSplitViewDelegate {
public:
    // What the limits read of the left pane's two outlines.
    struct LeftOutlines {
        // The least heights each outline keeps when the divider moves (its minSplitPosition).
        std::function<double()> folderMinSplitPosition;
        std::function<double()> informationMinSplitPosition;
        std::function<bool()> isFoloderSelectExpanded;
        // The information outline's height at a first start, when no folder divider was saved.
        std::function<double()> informationNaturalHeight;
        // Both outlines' column maximum: the left panel's widest width.
        std::function<void(double width)> setColumnMaximumWidth;
    };
    // The settings panel's split view is only saved and restored; it may be missing.
    MainWindowSplitLayout(MainSplitView& mainSplitView, ThumbnailSplitView& thumbnailSplitView,
                          CustomSplitView& folderSelectSplitView, LeftOutlines outlines,
                          CustomSplitView* settingsSplitView);

    // Set-up asks for the restore before the window is laid out; it is applied once it is.
    void restorePaneLayout() override { m_restorePending = true; }
    void applyPendingRestore();
    void savePaneLayout() override;
    // The panel buttons on the main split view's dividers: close the panel, remembering its size,
    // or open it again at that size.
    void pushOpenPanelLeft();
    void pushOpenPanelRight();
    // The button on the thumbnail divider: close the strip down to the divider, remembering its
    // height, or open it again at that height.
    void pushOpenPanelThumbnail();

    double constrainMinCoordinate(CustomSplitView& splitView, double proposed, int divider) override;
    double constrainMaxCoordinate(CustomSplitView& splitView, double proposed, int divider) override;
    bool resizeSubviews(CustomSplitView& splitView) override;
    void didResizeSubviews(CustomSplitView&) override {}

private:
    PaneLayout::SplitView kind(const CustomSplitView& splitView) const;
    PaneLayout::LimitContext context() const;
    bool folderTreeExpanded() const;
    static PreferenceLayout* Layout();

    MainSplitView& m_main;
    ThumbnailSplitView& m_thumbnail;
    CustomSplitView& m_folder;
    LeftOutlines m_outlines;
    CustomSplitView* m_settings;
    bool m_restorePending = false;
};
