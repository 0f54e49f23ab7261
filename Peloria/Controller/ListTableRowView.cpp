/*
 * Lays out the widgets of one list row and derives the row's background from what was added. Views
 * arrive through addSubview or by being parented to the row directly; both ways end in
 * didAddSubview, which sets the kind flags that fillGrayLevel reads at the next paint.
 */
#include "ListTableRowView.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPaintEvent>

#include <cmath>

#include "Common/UIUtility.h"
#include "SettingListHeader.h"

ListTableRowView::ListTableRowView(QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void ListTableRowView::addSubview(QWidget* view) {
    if (view == nullptr)
        return;
    // Stretch 0 keeps a button at its own width; stretch 1 lets the cell take the rest of the row.
    m_layout->addWidget(view, qobject_cast<QAbstractButton*>(view) != nullptr ? 0 : 1);
    didAddSubview(view);
}

void ListTableRowView::didAddSubview(QWidget* view) {
    if (auto* button = qobject_cast<QAbstractButton*>(view)) {
        QIcon icon;
        icon.addPixmap(QPixmap::fromImage(UIUtility::image("triangle")), QIcon::Normal, QIcon::Off);
        icon.addPixmap(QPixmap::fromImage(UIUtility::image("triangle-on")), QIcon::Normal, QIcon::On);
        button->setIcon(icon);
        button->setCheckable(true);
    }
    // Looked up by class name: the separator cell belongs to the lists, not to the row.
    if (view->inherits("SettingListSeparator"))
        m_isSeparator = true;
    else if (qobject_cast<SettingListHeader*>(view) != nullptr)
        m_isHeader = true;
    // The kind may have changed, and with it the grey of the whole row.
    update();
}

int ListTableRowView::fillGrayLevel() const {
    // Tested first, so a row with both flags set gets 80 and not 100.
    if (m_isSeparator)
        return 80;
    return m_isHeader ? 100 : 120;
}

// Rounds to the nearest pixel instead of truncating: 15.6 by 20.4 becomes 16 by 20.
QImage ListTableRowView::resizeImage(const QImage& image, float width, float height) {
    return UIUtility::resizeImage(
        image, QSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))));
}

void ListTableRowView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(event->rect(), UIUtility::grayColor(fillGrayLevel()));
}

// A view added through addSubview comes by here as well once it is polished; the second pass sets
// the same icon and flags again.
void ListTableRowView::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // A view given the row as parent directly is recognised once it is complete (polished).
    if (event->type() == QEvent::ChildPolished && event->child()->isWidgetType())
        didAddSubview(static_cast<QWidget*>(event->child()));
}
