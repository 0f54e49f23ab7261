#include "ThumbnailStripWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

#include "ThumbnailCell.h"
#include "ThumbnailScrollView.h"

ThumbnailStripWidget::ThumbnailStripWidget(QWidget* parent)
    : QAbstractScrollArea(parent), m_canvas(new QWidget(viewport())) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    placeCanvas();
}

ThumbnailStripWidget::~ThumbnailStripWidget() {
    // Cells belong to the strip's queue, not to this widget.
    for (QObject* child : m_canvas->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child))
            widget->setParent(nullptr);
    }
}

QRectF ThumbnailStripWidget::clipBounds() const {
    return QRectF(horizontalScrollBar()->value(), 0, viewport()->width(), viewport()->height());
}

void ThumbnailStripWidget::setClipBoundsOrigin(const QPointF& origin) {
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(origin.x())));
}

void ThumbnailStripWidget::documentFrameChanged(const QRectF& frame) {
    m_frame = frame;
    updateRange();
    placeCanvas();
}

void ThumbnailStripWidget::cellAdded(ItemCell& cell) {
    auto* thumbnail = dynamic_cast<ThumbnailCell*>(&cell);
    QWidget* widget = thumbnail != nullptr ? thumbnail->cellWidget() : nullptr;
    if (widget == nullptr)
        return;
    widget->setParent(m_canvas);
    cell.setFrame(cell.frame()); // now that the cell has a parent to be placed in
    widget->show();
}

void ThumbnailStripWidget::cellRemoved(ItemCell& cell) {
    auto* thumbnail = dynamic_cast<ThumbnailCell*>(&cell);
    if (QWidget* widget = thumbnail != nullptr ? thumbnail->cellWidget() : nullptr)
        widget->hide();
}

void ThumbnailStripWidget::updateRange() {
    const int width = static_cast<int>(std::ceil(m_frame.width()));
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    // Cells are about as wide as the strip is high: one notch of the wheel moves one cell.
    const int lines = std::max(1, QApplication::wheelScrollLines());
    horizontalScrollBar()->setSingleStep(std::max(1, viewport()->height() / lines));
}

void ThumbnailStripWidget::scrollToStart() {
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

void ThumbnailStripWidget::scrollToEnd() {
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
}

void ThumbnailStripWidget::wheelEvent(QWheelEvent* event) {
    // The larger axis decides, so a vertical wheel, a tilted one and Shift with the wheel all move
    // the strip; down and right go towards the end.
    const auto dominant = [](const QPoint& delta) {
        return std::abs(delta.x()) >= std::abs(delta.y()) ? delta.x() : delta.y();
    };
    int pixels = dominant(event->pixelDelta());
    if (pixels == 0)
        pixels = dominant(event->angleDelta()) * QApplication::wheelScrollLines() *
                 horizontalScrollBar()->singleStep() / 120;
    if (pixels == 0) {
        event->ignore();
        return;
    }
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - pixels);
    event->accept();
}

void ThumbnailStripWidget::placeCanvas() {
    const int width = std::max(static_cast<int>(std::ceil(m_frame.width())), viewport()->width());
    m_canvas->setGeometry(-horizontalScrollBar()->value(), 0, width, viewport()->height());
}

void ThumbnailStripWidget::scrollContentsBy(int, int) {
    placeCanvas();
    if (m_scrollView != nullptr && m_scrollView->documentView() != nullptr)
        m_scrollView->documentView()->didScroll();
}

void ThumbnailStripWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    placeCanvas();
    if (m_scrollView != nullptr && m_scrollView->documentView() != nullptr)
        m_scrollView->documentView()->didScroll();
}

void ThumbnailStripWidget::keyPressEvent(QKeyEvent* event) {
    // The arrow keys step the pane's selection, which the strip then scrolls to; scrolling by a line
    // here would leave the selection where it was.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        event->ignore();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}
