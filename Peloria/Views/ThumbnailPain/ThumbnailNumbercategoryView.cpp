/*
 * Shows two centred count labels with a thin line between them, the selected count above and the
 * total below. Both setters may be called off the main thread: they then queue themselves there
 * and return at once, so the labels change a little later. A new total also resizes the line,
 * whose share of the width follows the digits of the total, and a change of width places it again
 * from the stored total.
 */
#include "ThumbnailNumbercategoryView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>

#include <cmath>

#include "Common/UIUtility.h"
#include "ThumbnailPainTools.h"

namespace {

QLabel* MakeCountLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, QColor(160, 160, 160));
    label->setPalette(colours);
    return label;
}

} // namespace

ThumbnailNumbercategoryView::ThumbnailNumbercategoryView(QWidget* parent)
    : QWidget(parent), m_selected(MakeCountLabel(this, "lblSelectedNum")),
      m_total(MakeCountLabel(this, "lblTotalNum")), m_separator(new QWidget(this)) {
    setObjectName("categoryNumberView");
    m_separator->setObjectName("separator");
    m_separator->setAutoFillBackground(true);
    QPalette colours = m_separator->palette();
    colours.setColor(QPalette::Window, QColor(160, 160, 160));
    m_separator->setPalette(colours);
    setSelectedNum(0);
    // The stored total starts at -1, so this 0 passes the early return in setTotalNum and fills
    // the label.
    setTotalNum(0);
}

QSize ThumbnailNumbercategoryView::sizeHint() const {
    return QSize(width(), 2 * kLabelHeight + kSeparatorHeight + 2);
}

void ThumbnailNumbercategoryView::setSelectedNum(int32_t count) {
    if (!UIUtility::isMainThread()) {
        QMetaObject::invokeMethod(
            this, [this, count] { setSelectedNum(count); }, Qt::QueuedConnection);
        return;
    }
    m_selected->setText(QString::number(CappedCount(count)));
}

void ThumbnailNumbercategoryView::setTotalNum(int32_t count) {
    if (!UIUtility::isMainThread()) {
        QMetaObject::invokeMethod(
            this, [this, count] { setTotalNum(count); }, Qt::QueuedConnection);
        return;
    }
    if (count == m_currentTotalNum)
        return;
    // Stored before the separator is placed, because placeSeparator reads it.
    m_currentTotalNum = count;
    placeSeparator();
    m_total->setText(QString::number(CappedCount(count)));
}

void ThumbnailNumbercategoryView::placeSeparator() {
    // A total of 1234 has the factor 0.75: in a view 40 wide the line is 30 wide and starts at x =
    // 5.
    const double newWidth = SeparatorFactor(m_currentTotalNum) * width();
    m_separator->setGeometry(static_cast<int>(std::lround((width() - newWidth) * 0.5)), kLabelHeight + 1,
                             static_cast<int>(std::lround(newWidth)), kSeparatorHeight);
}

void ThumbnailNumbercategoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_selected->setGeometry(0, 0, width(), kLabelHeight);
    // The rows add up to sizeHint: label 0 to 15, a gap, the line at 17, a gap, label 19 to 34.
    m_total->setGeometry(0, kLabelHeight + kSeparatorHeight + 2, width(), kLabelHeight);
    // The separator keeps its share of a new width.
    if (event->oldSize().width() != width())
        placeSeparator();
}

void ThumbnailNumbercategoryView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (m_delegate != nullptr)
        m_delegate->delegateThumbnailNumbercategoryViewUpdateTooltip(this);
}

void ThumbnailNumbercategoryView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void ThumbnailNumbercategoryView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
