#include "CustomTableView.h"

#include <QFocusEvent>
#include <QItemSelectionModel>

#include <algorithm>

CustomTableView::CustomTableView(QWidget* parent) : QTableView(parent) {
    // Tab moves the focus to the next control: walking the cells would select rows, and a selection
    // applies what the row stands for.
    setTabKeyNavigation(false);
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
