/*
 * Keeps a splitter's panes within limits set by a delegate and remembers the lengths last chosen
 * for them. A divider move, by hand or through setPosition, is clamped, recorded, and then
 * reported to dividersMoved and the delegate. On a size change the delegate may lay the panes out
 * itself, starting from the chosen lengths, which stay unchanged meanwhile. MainSplitView uses the
 * dividersMoved hook to keep its two panel buttons on the dividers.
 */
#include "CustomSplitView.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"

double positionOfDividerAtIndex(const std::vector<SplitPaneFrame>& panes, int index, bool vertical) {
    if (index < 0 || panes.empty())
        return 0;
    // An index past the end means the last pane. With panes ending at 200 and 600 and a collapsed
    // third, index 2 steps back once and gives 600.
    index = std::min(index, static_cast<int>(panes.size()) - 1);
    while (panes[static_cast<size_t>(index)].collapsed) {
        if (index == 0)
            return 0;
        --index;
    }
    const QRectF& frame = panes[static_cast<size_t>(index)].frame;
    return vertical ? frame.x() + frame.width() : frame.y() + frame.height();
}

CustomSplitView::CustomSplitView(Qt::Orientation orientation, QWidget* parent, int dividerThickness)
    : QSplitter(orientation, parent) {
    setHandleWidth(dividerThickness);
    // Dragging cannot collapse a pane; collapsed in the pane frames means that the widget is
    // hidden.
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, &CustomSplitView::onSplitterMoved);
}

std::vector<SplitPaneFrame> CustomSplitView::paneFrames() const {
    std::vector<SplitPaneFrame> frames;
    const QList<int> lengths = sizes();
    double end = 0;
    for (int i = 0; i < count(); ++i) {
        const QWidget* pane = widget(i);
        QRectF frame(pane->geometry());
        // A pane the splitter squeezed to nothing is moved out of sight: it sits where it would begin.
        if (!pane->isHidden() && i < lengths.size() && lengths[i] == 0)
            frame = isVertical() ? QRectF(end, 0, 0, height()) : QRectF(0, end, width(), 0);
        // Tracks where the next visible pane would begin: one ending at 200 with a handle of 5
        // gives 205. Hidden panes do not advance it.
        if (!pane->isHidden())
            end = (isVertical() ? frame.x() + frame.width() : frame.y() + frame.height()) + handleWidth();
        frames.push_back({frame, pane->isHidden()});
    }
    return frames;
}

std::vector<SplitPaneFrame> CustomSplitView::chosenPaneFrames() const {
    std::vector<SplitPaneFrame> frames = paneFrames();
    // Lengths recorded for a different number of panes cannot be matched up, so the current frames
    // are used.
    if (m_chosenLengths.size() != frames.size())
        return frames;
    double start = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        QRectF& frame = frames[i].frame;
        const double length = frames[i].collapsed ? 0.0 : m_chosenLengths[i];
        if (isVertical())
            frame = QRectF(start, frame.y(), length, frame.height());
        else
            frame = QRectF(frame.x(), start, frame.width(), length);
        // A hidden pane takes neither length nor handle: chosen lengths of 200, hidden and 400
        // with a handle of 5 start at 0, 205 and 205.
        if (!frames[i].collapsed)
            start += length + handleWidth();
    }
    return frames;
}

void CustomSplitView::keepChosenLengths() {
    m_chosenLengths.clear();
    for (int length : sizes())
        m_chosenLengths.push_back(length);
}

double CustomSplitView::clampPosition(double position, int divider) {
    if (m_delegate == nullptr)
        return position;
    // The proposed range: from the start of the pane before the divider to the end of the pane after it.
    const std::vector<SplitPaneFrame> frames = paneFrames();
    const double d = dividerThickness();
    const size_t index = static_cast<size_t>(divider);
    if (index + 1 >= frames.size())
        return position;
    const QRectF before = frames[index].frame;
    const QRectF after = frames[index + 1].frame;
    const double proposedMin = isVertical() ? before.x() : before.y();
    // A position is the divider's leading edge, so its thickness is taken off: a following pane
    // that ends at 605 with a divider of 5 allows at most 600.
    const double proposedMax = (isVertical() ? after.x() + after.width() : after.y() + after.height()) - d;
    const double minimum = m_delegate->constrainMinCoordinate(*this, proposedMin, divider);
    const double maximum = m_delegate->constrainMaxCoordinate(*this, proposedMax, divider);
    // If the delegate's limits cross, the minimum wins.
    return std::max(minimum, std::min(position, maximum));
}

void CustomSplitView::setPosition(double position, int divider) {
    const double clamped = clampPosition(position, divider);
    m_adjusting = true;
    // QSplitter's handle 0 belongs to the first pane and is never shown, so divider 0 is handle 1.
    // moveSplitter emits splitterMoved, and m_adjusting makes onSplitterMoved ignore that signal.
    moveSplitter(static_cast<int>(std::lround(clamped)), divider + 1);
    m_adjusting = false;
    keepChosenLengths();
    dividersMoved();
    if (m_delegate != nullptr)
        m_delegate->didResizeSubviews(*this);
}

void CustomSplitView::setPaneLengths(const std::vector<double>& lengths) {
    QList<int> sizes;
    for (double length : lengths)
        sizes.push_back(static_cast<int>(std::lround(std::max(0.0, length))));
    m_adjusting = true;
    setSizes(sizes);
    m_adjusting = false;
    // Lengths set during a resize are only a fit to the present room; recording them would lose
    // the chosen ones. The delegate is not notified from here.
    if (!m_resizing)
        keepChosenLengths();
    dividersMoved();
}

void CustomSplitView::onSplitterMoved(int position, int handle) {
    if (m_adjusting)
        return;
    const int divider = handle - 1;
    const double clamped = clampPosition(position, divider);
    // Corrects the drag only if clamping changed it: a drag to 150 with a minimum of 180 is moved
    // on to 180. The flag keeps this second move from running the handler again.
    if (static_cast<int>(std::lround(clamped)) != position) {
        m_adjusting = true;
        moveSplitter(static_cast<int>(std::lround(clamped)), handle);
        m_adjusting = false;
    }
    keepChosenLengths();
    dividersMoved();
    if (m_delegate != nullptr)
        m_delegate->didResizeSubviews(*this);
}

void CustomSplitView::resizeEvent(QResizeEvent* event) {
    // The panes still have their old frames here; the owner's layout starts from the chosen ones.
    m_resizing = true;
    // A delegate that returns true replaces QSplitter's own layout for this event. The flag is
    // cleared before didResizeSubviews, so lengths set from there count as chosen again.
    const bool laidOut = m_delegate != nullptr && m_delegate->resizeSubviews(*this);
    m_resizing = false;
    if (laidOut)
        m_delegate->didResizeSubviews(*this);
    else
        QSplitter::resizeEvent(event);
    dividersMoved();
}

void CustomSplitView::moveEvent(QMoveEvent* event) {
    QSplitter::moveEvent(event);
    dividersMoved();
}

void CustomSplitView::floatInParent(std::initializer_list<QWidget*> views) {
    for (QWidget* view : views)
        if (view != nullptr && parentWidget() != nullptr) {
            view->setParent(parentWidget());
            // setParent hides a widget, so it has to be shown again before it is raised.
            view->show();
            view->raise();
        }
    // Only panes already in the splitter are watched, so they must be added before this call.
    for (int i = 0; i < count(); ++i)
        widget(i)->installEventFilter(this);
}

bool CustomSplitView::eventFilter(QObject* watched, QEvent* event) {
    // Only listens: the event is passed on, so the panes still handle it themselves.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        dividersMoved();
    return QSplitter::eventFilter(watched, event);
}

OpenPanelButton::OpenPanelButton(QWidget* parent) : QPushButton(parent) {
    // Reached by Tab; a click leaves the focus where it was, so the arrow keys still step the strip.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    setFlat(true);
    setFixedSize(18, 18);
    setIconSize(QSize(16, 16));
}

// The dividers are 18 wide to match the fixed width of OpenPanelButton.
MainSplitView::MainSplitView(QWidget* parent) : CustomSplitView(Qt::Horizontal, parent, 18) {}

void MainSplitView::setOpenPanelButtons(OpenPanelButton* left, OpenPanelButton* right) {
    m_btnOpenPanelLeft = left;
    m_btnOpenPanelRight = right;
    floatInParent({left, right});
    // The setters return early without a button, so the stored states are applied again now that
    // icons and tooltips can be set.
    setIsExpandLeftPanel(m_isExpandLeftPanel);
    setIsExpandRightPanel(m_isExpandRightPanel);
    updateDividerButtonPosition();
}

double MainSplitView::positionOfDividerAtIndex(int index) const {
    // The leading :: is needed because this member hides the free function of the same name.
    return ::positionOfDividerAtIndex(paneFrames(), index, isVertical());
}

void MainSplitView::updateDividerButtonPosition() {
    // The buttons sit in the parent: split-view coordinates move by the split view's origin.
    const QPoint origin = geometry().topLeft();
    for (auto [button, index] : {std::pair{m_btnOpenPanelLeft, 0}, std::pair{m_btnOpenPanelRight, 1}}) {
        if (button == nullptr)
            continue;
        const double x = positionOfDividerAtIndex(index);
        // Aligned with the bottom of the split view: with its origin at (10, 30), a height of 500
        // and a divider at 200, the button goes to (210, 512).
        button->move(origin.x() + static_cast<int>(std::lround(x)), origin.y() + height() - button->height());
        button->raise();
    }
}

void MainSplitView::setIsExpandLeftPanel(bool expanded) {
    // Stored before the button test, so a state set early is not lost.
    m_isExpandLeftPanel = expanded;
    if (m_btnOpenPanelLeft == nullptr)
        return;
    m_btnOpenPanelLeft->setIcon(
        QIcon(QPixmap::fromImage(UIUtility::image(expanded ? "panelopen_left" : "panelopen_right"))));
    m_btnOpenPanelLeft->setToolTip(
        Localizer::text(expanded ? "ToolTip_Caption_Close" : "ToolTip_Caption_Open"));
}

void MainSplitView::setIsExpandRightPanel(bool expanded) {
    m_isExpandRightPanel = expanded;
    if (m_btnOpenPanelRight == nullptr)
        return;
    // Uses the same two pictures as the left button, but swapped, since this panel opens towards
    // the other side.
    m_btnOpenPanelRight->setIcon(
        QIcon(QPixmap::fromImage(UIUtility::image(expanded ? "panelopen_right" : "panelopen_left"))));
    m_btnOpenPanelRight->setToolTip(
        Localizer::text(expanded ? "ToolTip_Caption_Close" : "ToolTip_Caption_Open"));
}
