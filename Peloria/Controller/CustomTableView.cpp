#include "CustomTableView.h"

#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include <algorithm>
#include <optional>

#include "Common/UIUtility.h"

CustomTableView::CustomTableView(QWidget* parent) : QTableView(parent) {
    // Tab moves the focus to the next control: walking the cells would select rows, and a selection
    // applies what the row stands for.
    setTabKeyNavigation(false);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (m_rowsChosenByUser)
            chooseRow(index);
    });
}

int CustomTableView::selectedRow() const {
    if (selectionModel() == nullptr)
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    int last = -1;
    for (const QModelIndex& index : rows)
        last = std::max(last, index.row());
    // A selection of single cells counts its rows too.
    if (last < 0)
        for (const QModelIndex& index : selectionModel()->selectedIndexes())
            last = std::max(last, index.row());
    return last;
}

void CustomTableView::deselectRow(int row) {
    if (row < 0 || model() == nullptr || selectionModel() == nullptr)
        return;
    selectionModel()->select(model()->index(row, 0, rootIndex()),
                             QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void CustomTableView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    // A row's pop-up menu and another window becoming active leave the table's focus where it was.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    deselectRow(selectedRow());
}

QItemSelectionModel::SelectionFlags CustomTableView::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const {
    // Rows chosen by the user are selected by chooseRow alone: a press, a drag, a key or a reload
    // only moves the focus frame.
    if (m_rowsChosenByUser)
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}

void CustomTableView::keyPressEvent(QKeyEvent* event) {
    if (!m_rowsChosenByUser || selectionModel() == nullptr) {
        QTableView::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    std::optional<CursorAction> move;
    // The window's: they step through the thumbnails.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        event->ignore();
        return;
    }
    if (m_choiceRefused && m_choiceRefused()) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (modifiers == Qt::NoModifier) {
            if (!UIUtility::isRepeatedChoosingKey(*event))
                chooseRow(currentIndex());
            event->accept();
            return;
        }
        break;
    case Qt::Key_Up:
        move = MoveUp;
        break;
    case Qt::Key_Down:
        move = MoveDown;
        break;
    case Qt::Key_Home:
        move = MoveHome;
        break;
    case Qt::Key_End:
        move = MoveEnd;
        break;
    case Qt::Key_PageUp:
        move = MovePageUp;
        break;
    case Qt::Key_PageDown:
        move = MovePageDown;
        break;
    default:
        break;
    }
    if (move) {
        // Home and End go to the first and the last row, not to the ends of the row.
        const Qt::KeyboardModifiers rows = *move == MoveHome || *move == MoveEnd
                                               ? event->modifiers() | Qt::ControlModifier
                                               : event->modifiers();
        const QModelIndex next = moveCursor(*move, rows);
        if (next.isValid()) {
            selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
            scrollTo(next);
        }
        event->accept();
        return;
    }
    // A typed letter moves the frame to a row of that name; the view's search would select it too.
    const QItemSelection kept = selectionModel()->selection();
    QTableView::keyPressEvent(event);
    if (selectionModel()->selection() != kept)
        selectionModel()->select(kept, QItemSelectionModel::ClearAndSelect);
}

void CustomTableView::chooseRow(const QModelIndex& index) {
    if (!index.isValid() || selectionModel() == nullptr)
        return;
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit rowChosen(index.row());
}
