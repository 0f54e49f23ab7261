/*
 * Ties the window's main, thumbnail and folder split views to the PaneLayout functions, which do
 * the arithmetic. The constructor registers this object as delegate of those three views, whose
 * limit and resize requests are then answered from their current state, the layout record and the
 * outline callbacks. Pane positions travel between record and views through a plain copy: read,
 * passed to a PaneLayout function, then written back or applied. A restore is only requested at
 * first and carried out by applyPendingRestore; until then saving does nothing. The panel buttons
 * update the record and the view's open flag before moving a divider, because the limits read
 * both.
 */
#include "MainWindowSplitLayout.h"

#include <algorithm>

#include "MainController.h"
#include "PreferenceController.h"
#include "PreferenceLayout.h"

namespace {

PaneLayout::Rect ToRect(const QRectF& frame) {
    return {frame.x(), frame.y(), frame.width(), frame.height()};
}

// The panes a resize starts from: as last chosen, so that a squeeze is undone when the room is back.
template <size_t N> std::array<PaneLayout::Rect, N> Panes(const CustomSplitView& splitView) {
    // Value-initialised, so if the view reports fewer than N frames the remaining panes count as
    // zero-sized rather than holding garbage. Frames beyond N are ignored.
    std::array<PaneLayout::Rect, N> panes{};
    const std::vector<SplitPaneFrame> frames = splitView.chosenPaneFrames();
    for (size_t i = 0; i < N && i < frames.size(); ++i)
        panes[i] = ToRect(frames[i].frame);
    return panes;
}

// Only the length along the split direction is handed over: a vertical split with panes 200x600
// and 1000x600 gets the lengths 200 and 1000. The other dimension of the computed rectangles is
// dropped.
template <size_t N> void Apply(CustomSplitView& splitView, const std::array<PaneLayout::Rect, N>& panes) {
    std::vector<double> lengths;
    for (const PaneLayout::Rect& pane : panes)
        lengths.push_back(splitView.isVertical() ? pane.width : pane.height);
    splitView.setPaneLengths(lengths);
}

// The layout record's pane fields.
PaneLayout::LayoutFields Fields(const PreferenceLayout& layout) {
    // Copied out so that the PaneLayout functions work on plain values and the record changes only
    // when a result is passed to Store. A field added to LayoutFields has to be added both here
    // and in Store.
    PaneLayout::LayoutFields fields;
    fields.OpenStateLeftPain = layout.OpenStateLeftPain.load();
    fields.OpenStateRightPain = layout.OpenStateRightPain.load();
    fields.OpenStateThumbnailPain = layout.OpenStateThumbnailPain.load();
    fields.SplitLeftPainPosition = layout.SplitLeftPainPosition.load();
    fields.SplitRightPainWidth = layout.SplitRightPainWidth.load();
    fields.SplitThumbnailHeight = layout.SplitThumbnailHeight.load();
    fields.SplitFolderPainPosition = layout.SplitFolderPainPosition.load();
    fields.SplitRawInfoPosition = layout.SplitRawInfoPosition.load();
    return fields;
}

// Writes all eight fields, whatever the caller meant to change. The argument therefore has to
// start from a Fields copy of the same record, or the untouched positions would be overwritten
// with defaults.
void Store(PreferenceLayout& layout, const PaneLayout::LayoutFields& fields) {
    layout.OpenStateLeftPain.store(fields.OpenStateLeftPain);
    layout.OpenStateRightPain.store(fields.OpenStateRightPain);
    layout.OpenStateThumbnailPain.store(fields.OpenStateThumbnailPain);
    layout.SplitLeftPainPosition.store(fields.SplitLeftPainPosition);
    layout.SplitRightPainWidth.store(fields.SplitRightPainWidth);
    layout.SplitThumbnailHeight.store(fields.SplitThumbnailHeight);
    layout.SplitFolderPainPosition.store(fields.SplitFolderPainPosition);
    layout.SplitRawInfoPosition.store(fields.SplitRawInfoPosition);
}

// A panel button's divider move, as pane widths. A closed panel has no width at all, which the split
// view allows only for a pane that may collapse; an opened one gets back the width it had.
void MoveMainDivider(MainSplitView& main, const PaneLayout::ButtonResult& result,
                     const std::vector<SplitPaneFrame>& panes) {
    // Any divider other than Main0 is taken as the right panel's. The callers have checked that
    // there are exactly three panes: 0 is the left panel, 1 the centre, 2 the right panel.
    const bool left = result.move.divider == PaneLayout::Divider::Main0;
    const size_t side = left ? 0 : 2;
    std::vector<double> lengths;
    for (const SplitPaneFrame& pane : panes)
        lengths.push_back(pane.frame.width());
    // Only the centre and the panel being moved share this total, so the opposite panel keeps its
    // width. With widths 0, 1000, 300 and a saved left width of 250, opening gives 250, 750, 300.
    const double total = lengths[1] + lengths[side];
    if (result.open) {
        const double width = left ? static_cast<double>(result.layout.SplitLeftPainPosition)
                                  : static_cast<double>(result.layout.SplitRightPainWidth);
        // A remembered width can exceed the room there is now. With a total of 1000, a saved 1200
        // becomes 1000 and leaves the centre at 0 instead of a negative length.
        lengths[side] = std::clamp(width, 0.0, total);
    } else {
        // Has to come before setPaneLengths, since a zero width is accepted only for a collapsible
        // pane. When opening, the order is reversed: the pane first gets its width and then loses
        // the right to collapse.
        main.setCollapsible(static_cast<int>(side), true);
        lengths[side] = 0;
    }
    lengths[1] = total - lengths[side];
    main.setPaneLengths(lengths);
    if (result.open)
        main.setCollapsible(static_cast<int>(side), false);
}

} // namespace

// The three split views are held by reference and must outlive this object. The settings view gets
// no delegate here, so its divider is neither limited nor resized by this class.
MainWindowSplitLayout::MainWindowSplitLayout(MainSplitView& mainSplitView,
                                             ThumbnailSplitView& thumbnailSplitView,
                                             CustomSplitView& folderSelectSplitView, LeftOutlines outlines,
                                             CustomSplitView* settingsSplitView)
    : m_main(mainSplitView), m_thumbnail(thumbnailSplitView), m_folder(folderSelectSplitView),
      m_outlines(std::move(outlines)), m_settings(settingsSplitView) {
    m_main.setDelegate(this);
    m_thumbnail.setDelegate(this);
    m_folder.setDelegate(this);
}

// Without a callback the tree counts as expanded.
bool MainWindowSplitLayout::folderTreeExpanded() const {
    return !m_outlines.isFoloderSelectExpanded || m_outlines.isFoloderSelectExpanded();
}

// Looked up afresh at each call. The result is null while there is no preference controller or it
// has no layout record, and callers have to check for that.
PreferenceLayout* MainWindowSplitLayout::Layout() {
    PreferenceController* preferences = MainController::GetInstance().GetPreferenceController();
    return preferences != nullptr ? preferences->m_preferenceLayout : nullptr;
}

// Views are told apart by address, not by type or content. One that is not among the three, such
// as the settings view, is Other.
PaneLayout::SplitView MainWindowSplitLayout::kind(const CustomSplitView& splitView) const {
    if (&splitView == &m_main)
        return PaneLayout::SplitView::Main;
    if (&splitView == &m_thumbnail)
        return PaneLayout::SplitView::Thumbnail;
    if (&splitView == &m_folder)
        return PaneLayout::SplitView::Folder;
    return PaneLayout::SplitView::Other;
}

// Gathers what the limit functions need, afresh for each request, so a flag or record field
// changed just before a divider move already counts. The side panels' open state comes from the
// main view, the strip's from the record.
PaneLayout::LimitContext MainWindowSplitLayout::context() const {
    PaneLayout::LimitContext context;
    context.leftOpen = m_main.isExpandLeftPanel();
    context.rightOpen = m_main.isExpandRightPanel();
    // Without a record, the strip state and the two saved widths keep the defaults of
    // LimitContext.
    if (const PreferenceLayout* layout = Layout()) {
        context.stripOpen = layout->OpenStateThumbnailPain.load() == 1;
        context.splitLeftPainPosition = static_cast<double>(layout->SplitLeftPainPosition.load());
        context.splitRightPainWidth = static_cast<double>(layout->SplitRightPainWidth.load());
    }
    context.contentFrameHeight = m_main.height();
    context.windowFrameWidth = m_main.width();
    context.folderTreeExpanded = folderTreeExpanded();
    // Each outline's own minimum is asked for at this moment; the fixed constants stand in when
    // the callback was not supplied.
    context.folderOutlineMin = m_outlines.folderMinSplitPosition ? m_outlines.folderMinSplitPosition()
                                                                 : PaneLayout::kFolderTreeMinHeight;
    context.informationOutlineMin = m_outlines.informationMinSplitPosition
                                        ? m_outlines.informationMinSplitPosition()
                                        : PaneLayout::kInformationMinHeight;
    context.folderSplitHeight = m_folder.height();
    return context;
}

double MainWindowSplitLayout::constrainMinCoordinate(CustomSplitView& splitView, double proposed,
                                                     int divider) {
    return PaneLayout::constrainMinCoordinate(kind(splitView), divider, proposed,
                                              splitView.dividerThickness(), context());
}

// Besides returning the limit, this has a side effect: for the main view's first divider the
// result is also passed on as the outlines' column maximum. pushOpenPanelLeft calls it for that
// effect alone and drops the return value.
double MainWindowSplitLayout::constrainMaxCoordinate(CustomSplitView& splitView, double proposed,
                                                     int divider) {
    const PaneLayout::SplitView view = kind(splitView);
    const double maximum =
        PaneLayout::constrainMaxCoordinate(view, divider, proposed, splitView.dividerThickness(), context());
    if (view == PaneLayout::SplitView::Main && divider == 0 && m_outlines.setColumnMaximumWidth)
        m_outlines.setColumnMaximumWidth(maximum);
    return maximum;
}

// Returns true once new lengths have been set, and false without touching the panes when the view
// is unknown, not laid out yet or has an unexpected number of panes.
bool MainWindowSplitLayout::resizeSubviews(CustomSplitView& splitView) {
    const double d = splitView.dividerThickness();
    const double width = splitView.width();
    const double height = splitView.height();
    // Before the first layout the panes have no frames to share out.
    const QList<int> sizes = splitView.sizes();
    // QList::value gives 0 for an index that does not exist, so a list with a single zero entry is
    // also treated as not laid out.
    if (sizes.isEmpty() || (sizes.value(0) == 0 && sizes.value(1) == 0))
        return false;
    switch (kind(splitView)) {
    case PaneLayout::SplitView::Main:
        // The fixed-size array from Panes would not match a view with another number of panes, so
        // such a view is left alone. The two-pane cases below check for the same reason.
        if (splitView.count() != 3)
            return false;
        Apply(splitView,
              PaneLayout::resizeMainSplit(width, height, d, Panes<3>(splitView), m_main.isExpandLeftPanel(),
                                          m_main.isExpandRightPanel()));
        return true;
    case PaneLayout::SplitView::Thumbnail:
        if (splitView.count() != 2)
            return false;
        // The strip's open state is taken through context(), that is from the record, and not from
        // the thumbnail view's own flag.
        Apply(splitView,
              PaneLayout::resizeThumbnailSplit(width, height, d, Panes<2>(splitView), context().stripOpen));
        return true;
    case PaneLayout::SplitView::Folder:
        if (splitView.count() != 2)
            return false;
        Apply(splitView,
              PaneLayout::resizeFolderSplit(width, height, d, Panes<2>(splitView), folderTreeExpanded()));
        return true;
    case PaneLayout::SplitView::Other:
        break;
    }
    return false;
}

// Does its work once per request. If the record is not there yet, the request stays pending and a
// later call can still carry it out.
void MainWindowSplitLayout::applyPendingRestore() {
    PreferenceLayout* layout = Layout();
    if (!m_restorePending || layout == nullptr)
        return;
    m_restorePending = false;
    // Passes the height the window has beyond the main split view: a window of 900 with a split
    // view of 820 gives 80. It runs before the record is copied below, so that a thumbnail height
    // changed by it is the one restored.
    if (PreferenceController* preferences = MainController::GetInstance().GetPreferenceController())
        preferences->adjustSplitThumbnailHeight(
            static_cast<int64_t>(m_main.window()->height() - m_main.height()));
    const PaneLayout::LayoutFields fields = Fields(*layout);
    const PaneLayout::RestorePlan plan =
        PaneLayout::restoreLayout(fields, m_main.width(), m_thumbnail.height(), m_main.dividerThickness());
    // The open flags are set before any divider moves because context() reads them for the limits;
    // moving first would measure the positions against the old state.
    m_main.setIsExpandLeftPanel(plan.leftOpen);
    m_main.setIsExpandRightPanel(plan.rightOpen);
    // A closed strip's limits then keep its divider at the bottom.
    m_thumbnail.setIsExpandThumbnailPanel(fields.OpenStateThumbnailPain == 1);
    // Moves are carried out in the order the plan lists them. The settings move is skipped when
    // that view is missing.
    for (const PaneLayout::DividerMove& move : plan.moves) {
        switch (move.divider) {
        case PaneLayout::Divider::Main0:
            m_main.setPosition(move.position, 0);
            break;
        case PaneLayout::Divider::Main1:
            m_main.setPosition(move.position, 1);
            break;
        case PaneLayout::Divider::Thumbnail0:
            m_thumbnail.setPosition(move.position, 0);
            break;
        case PaneLayout::Divider::Folder0:
            m_folder.setPosition(move.position, 0);
            break;
        case PaneLayout::Divider::Settings0:
            if (m_settings != nullptr)
                m_settings->setPosition(move.position, 0);
            break;
        }
    }
    // Without a saved folder divider the information panes would keep their least height, three
    // rows of the table: they get the height they are drawn for, the tree the rest.
    if (fields.SplitFolderPainPosition == 0 && m_outlines.informationNaturalHeight)
        m_folder.setPosition(
            m_folder.height() - m_folder.dividerThickness() - m_outlines.informationNaturalHeight(), 0);
}

// Takes the current pane frames, not the chosen ones that a resize starts from, and lets
// saveLayout combine them with the existing record. A view without the expected panes leaves its
// size at the PaneSizes default.
void MainWindowSplitLayout::savePaneLayout() {
    PreferenceLayout* layout = Layout();
    // A layout not put back yet (a zoomed window closed at once) is kept as it was read.
    if (layout == nullptr || m_restorePending)
        return;
    PaneLayout::LayoutFields fields = Fields(*layout);
    PaneLayout::PaneSizes sizes;
    const std::vector<SplitPaneFrame> main = m_main.paneFrames();
    const std::vector<SplitPaneFrame> thumbnail = m_thumbnail.paneFrames();
    const std::vector<SplitPaneFrame> folder = m_folder.paneFrames();
    if (main.size() == 3) {
        sizes.leftWidth = main[0].frame.width();
        sizes.rightWidth = main[2].frame.width();
    }
    if (thumbnail.size() == 2)
        sizes.stripHeight = thumbnail[1].frame.height();
    if (!folder.empty())
        sizes.folderTreeHeight = folder[0].frame.height();
    if (const std::vector<SplitPaneFrame> settings =
            m_settings != nullptr ? m_settings->paneFrames() : std::vector<SplitPaneFrame>();
        !settings.empty())
        sizes.settingsFirstHeight = settings[0].frame.height();
    Store(*layout,
          PaneLayout::saveLayout(fields, sizes, m_main.isExpandLeftPanel(), m_main.isExpandRightPanel(),
                                 layout->OpenStateThumbnailPain.load() == 1));
}

// The frames are read before anything changes, since both the width to remember and the new
// lengths are worked out from them.
void MainWindowSplitLayout::pushOpenPanelLeft() {
    PreferenceLayout* layout = Layout();
    const std::vector<SplitPaneFrame> panes = m_main.paneFrames();
    if (layout == nullptr || panes.size() != 3)
        return;
    const PaneLayout::ButtonResult result =
        PaneLayout::pushOpenPanelLeft(m_main.isExpandLeftPanel(), Fields(*layout), panes[0].frame.width());
    // The record and the flag must be up to date before the limit is computed below, because
    // context() reads both.
    Store(*layout, result.layout);
    m_main.setIsExpandLeftPanel(result.open);
    // The move below skips the limits; a closed start left the outlines' columns at 0 wide. Set
    // ahead of the move, so the columns widen with the panel. The centre's end stays where it is.
    constrainMaxCoordinate(m_main, panes[1].frame.right() - m_main.dividerThickness(), 0);
    MoveMainDivider(m_main, result, panes);
}

// Unlike the left side, this needs no call for the column maximum, which belongs to the main
// view's first divider only.
void MainWindowSplitLayout::pushOpenPanelRight() {
    PreferenceLayout* layout = Layout();
    const std::vector<SplitPaneFrame> panes = m_main.paneFrames();
    if (layout == nullptr || panes.size() != 3)
        return;
    const PaneLayout::ButtonResult result =
        PaneLayout::pushOpenPanelRight(m_main.isExpandRightPanel(), Fields(*layout), panes[2].frame.width(),
                                       m_main.width(), m_main.dividerThickness());
    Store(*layout, result.layout);
    m_main.setIsExpandRightPanel(result.open);
    MoveMainDivider(m_main, result, panes);
}

// Moves the divider with setPosition instead of setting pane lengths, so this button relies on the
// limits. They take the strip's state from the record, which is why Store has to come before the
// move.
void MainWindowSplitLayout::pushOpenPanelThumbnail() {
    PreferenceLayout* layout = Layout();
    const std::vector<SplitPaneFrame> panes = m_thumbnail.paneFrames();
    if (layout == nullptr || panes.size() != 2)
        return;
    const PaneLayout::ButtonResult result = PaneLayout::pushOpenPanelThumbnail(
        m_thumbnail.isExpandThumbnailPanel(), Fields(*layout), panes[1].frame.height(), m_thumbnail.height());
    Store(*layout, result.layout);
    m_thumbnail.setIsExpandThumbnailPanel(result.open);
    // Closing asks for 0; the closed strip's limits move the divider to the bottom.
    m_thumbnail.setPosition(result.move.position, 0);
}
