/*
 * Places row widgets over tree items, keeps each disclosure triangle and its item's expansion in
 * step, and sorts the keys. A click on a triangle expands or collapses the item, and the tree's
 * expanded and collapsed signals set the triangle in turn, so expansion from elsewhere shows too.
 * Home and End are offered to a scroll helper first, Left and Right go to the delegate, and other
 * keys keep the tree's own handling.
 */
#include "LeftPainOutlineView.h"

#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QToolButton>

#include "Common/UIUtility.h"
#include "ListTableRowView.h"

namespace {

bool IsLeftOrRightArrow(const QKeyEvent* event) {
    return event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
}

} // namespace

LeftPainOutlineView::LeftPainOutlineView(QWidget* parent) : QTreeView(parent) {
    // The row views span the whole row and carry the triangle themselves.
    setHeaderHidden(true);
    setIndentation(0);
    setRootIsDecorated(false);
}

void LeftPainOutlineView::setRowView(const QModelIndex& index, ListTableRowView* rowView, QWidget* cellView) {
    if (!index.isValid() || rowView == nullptr)
        return;
    if (model()->hasChildren(index)) {
        auto* triangle = new QToolButton;
        triangle->setAutoRaise(true);
        triangle->setFixedSize(16, 16);
        triangle->setFocusPolicy(Qt::NoFocus);
        // Must come before setChecked: adding the button to the row makes it checkable, and a
        // button that is not checkable ignores setChecked.
        rowView->addSubview(triangle);
        triangle->setChecked(isExpanded(index));
        // A persistent index follows its item when rows are inserted or removed above it, and
        // turns invalid when the item goes, so a late click does nothing.
        const QPersistentModelIndex item(index);
        connect(triangle, &QToolButton::clicked, this, [this, item](bool checked) {
            if (item.isValid())
                setExpanded(item, checked);
        });
        const auto follow = [triangle, item](const QModelIndex& changed, bool expanded) {
            if (changed == item)
                triangle->setChecked(expanded);
        };
        // With the triangle as context object, both connections end when it is destroyed, so the
        // lambdas cannot touch a deleted button.
        connect(this, &QTreeView::expanded, triangle, [follow](const QModelIndex& i) { follow(i, true); });
        connect(this, &QTreeView::collapsed, triangle, [follow](const QModelIndex& i) { follow(i, false); });
    }
    if (cellView != nullptr)
        rowView->addSubview(cellView);
    setIndexWidget(index, rowView);
}

void LeftPainOutlineView::keyPressEvent(QKeyEvent* event) {
    if (UIUtility::scrollForHomeOrEnd(*this, *event)) {
        event->accept();
        return;
    }
    if (!IsLeftOrRightArrow(event)) {
        QTreeView::keyPressEvent(event);
        return;
    }
    // Accepted even without a delegate, so the arrow does not travel on to the parent widget.
    event->accept();
    if (m_delegate != nullptr)
        m_delegate->delegateLeftPainOutlineViewKeyDown(*this, event);
}

void LeftPainOutlineView::keyReleaseEvent(QKeyEvent* event) {
    if (!IsLeftOrRightArrow(event)) {
        QTreeView::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (m_delegate != nullptr)
        m_delegate->delegateLeftPainOutlineViewKeyUp(*this, event);
}
