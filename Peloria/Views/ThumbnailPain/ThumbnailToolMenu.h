// What the thumbnail pane's tool buttons send and show: the filter buttons of the pane and of its
// tool dock, the entries of the sort and rating pop-up menus, and which tool buttons are enabled.
#pragma once

#include <string>
#include <vector>

// Who sent a filter command: a main-menu entry (with its tag) or one of the filter buttons of the
// pane or of its tool dock.
enum class FilterSender {
    MenuEntry,
    PaneSupportButton,
    PaneOrwButton,
    PaneLinkButton,
    DockSupportButton,
    DockOrwButton,
    DockLinkButton,
    Other,
};

// One entry of the sort or rating pop-up menu.
struct ThumbnailPopupEntry {
    enum class Action { Sort, Rating, RatingUpDown, Separator, Submenu };
    Action action = Action::Separator;
    std::string title;
    int tag = 0;
    bool checked = false;
    std::vector<ThumbnailPopupEntry> submenu;
};

// The pane's buttons that pop up a menu.
enum class ThumbnailMenuButton { Sort, Rating };

// The enabled state of the pane's tool buttons (and the tool dock's supported-only button).
struct ThumbnailToolButtonsEnabled {
    bool supportOnly = true;
    bool orwOnly = true;
    bool link = true;
    bool sort = true;
    bool rating = true;
    bool dock = true;
};
