/*
 * Keeps the floating button and path bar in step with the divider and the panel's open state.
 * Opening or closing sets the divider's thickness and the button's look, then places the button; a
 * moved divider enters at that last step. The path bar is laid out from the button's geometry, so
 * the button is placed first.
 */
#include "ThumbnailSplitView.h"

#include <cmath>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "ThumbnailSelectedPathView.h"

ThumbnailSplitView::ThumbnailSplitView(QWidget* parent)
    : CustomSplitView(Qt::Vertical, parent, kOpenThickness) {}

void ThumbnailSplitView::setFloatingViews(OpenPanelButton* button, ThumbnailSelectedPathView* pathBar) {
    m_button = button;
    m_pathBar = pathBar;
    floatInParent({button, pathBar});
    // Applies the present state again, so that views attached later get their icon, tooltip and
    // place.
    setIsExpandThumbnailPanel(m_isExpandThumbnailPanel);
}

void ThumbnailSplitView::setIsExpandThumbnailPanel(bool expanded) {
    m_isExpandThumbnailPanel = expanded;
    setHandleWidth(expanded ? kOpenThickness : kClosedThickness);
    // A closed panel shrinks to nothing below the divider.
    if (count() > 1)
        setCollapsible(count() - 1, !expanded);
    if (m_button != nullptr) {
        m_button->setIcon(
            QIcon(QPixmap::fromImage(UIUtility::image(expanded ? "panelopen_down" : "panelopen_up"))));
        m_button->setToolTip(Localizer::text(expanded ? "ToolTip_Caption_Close" : "ToolTip_Caption_Open"));
    }
    updateDividerButtonPosition();
}

double ThumbnailSplitView::positionOfDividerAtIndex(int index) const {
    return ::positionOfDividerAtIndex(paneFrames(), index, isVertical());
}

void ThumbnailSplitView::updateDividerButtonPosition() {
    if (m_button != nullptr) {
        // On the divider line at its left end, in the parent's coordinates.
        const QPoint origin = geometry().topLeft();
        const double d = positionOfDividerAtIndex(0);
        // The divider position counts from the split view's top, hence the added origin: 300.6
        // under a top of 10 gives 311.
        m_button->move(origin.x(), origin.y() + static_cast<int>(std::lround(d)));
        m_button->raise();
    }
    updateSelectedPathView();
}

void ThumbnailSplitView::updateSelectedPathView() {
    if (m_pathBar == nullptr)
        return;
    if (m_isExpandThumbnailPanel || m_button == nullptr) {
        m_pathBar->hide();
        return;
    }
    const QRect button = m_button->geometry();
    // QRect's right() is the last pixel inside, hence the 1: a button at x 0 and 22 wide ends at
    // 21, and the bar starts at 26.
    m_pathBar->setGeometry(button.right() + 1 + kPathBarGap, button.y(), width() - button.width(),
                           button.height());
    m_pathBar->show();
    m_pathBar->raise();
    m_pathBar->showFolder(m_folderSource ? m_folderSource() : ThumbnailSelectedPathView::ConfiguredFolder());
}
