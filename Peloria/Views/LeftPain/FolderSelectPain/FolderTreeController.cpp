/*
 * Serves a tree of file system items to Qt views, with the raw item pointer as each index's
 * internal pointer. The way down comes from the items' child lists; the way up is kept in
 * m_treeParent, which index() fills as it hands out rows and parent() and indexOfItem() read.
 * Entries there can be out of date, so they are checked against the current lists before use. Rows
 * change through setRootItems(), which resets the model, and replaceChildren(), which announces
 * single steps.
 */
#include "FolderTreeController.h"

#include <QPixmap>

#include <algorithm>
#include <unordered_set>

FolderTreeController::FolderTreeController(QObject* parent) : QAbstractItemModel(parent), m_selection(this) {}

FileSystemItem* FolderTreeController::itemAt(const QModelIndex& index) {
    return index.isValid() ? static_cast<FileSystemItem*>(index.internalPointer()) : nullptr;
}

// Returns a copy, so the items stay alive while a caller works through it. A list that is not in
// place yet counts as no rows.
FileSystemItemList FolderTreeController::listOf(const FileSystemItem* item) const {
    if (item == nullptr)
        return m_rootItems;
    FileSystemChildList list = item->getChildren();
    return list ? *list : FileSystemItemList();
}

void FolderTreeController::setRootItems(FileSystemItemList items) {
    beginResetModel();
    m_rootItems = std::move(items);
    m_treeParent.clear();
    endResetModel();
}

// Below the root list this finds items that index() has handed out; one that is listed but was not
// asked for yet gives nothing.
std::optional<QModelIndex> FolderTreeController::indexOfItem(const FileSystemItem* item) const {
    if (item == nullptr)
        return std::nullopt;
    for (size_t row = 0; row < m_rootItems.size(); ++row) {
        if (m_rootItems[row].get() == item)
            return createIndex(static_cast<int>(row), 0, m_rootItems[row].get());
    }
    auto above = m_treeParent.find(item);
    // The parent has to be found in the tree before listOf() touches it, as a stale entry may
    // point to an item that is gone.
    if (above == m_treeParent.end() || above->second == nullptr || !indexOfItem(above->second))
        return std::nullopt;
    const FileSystemItemList siblings = listOf(above->second);
    for (size_t row = 0; row < siblings.size(); ++row) {
        if (siblings[row].get() == item)
            return createIndex(static_cast<int>(row), 0, siblings[row].get());
    }
    return std::nullopt;
}

// {0, 4} means row 4 below the first root row; an empty path gives the invalid index. Going
// through index() also records the parents on the way.
QModelIndex FolderTreeController::indexAtPath(const std::vector<int>& indexPath) const {
    QModelIndex at;
    for (int row : indexPath) {
        if (row < 0 || row >= rowCount(at))
            return QModelIndex();
        at = index(row, 0, at);
    }
    return at;
}

void FolderTreeController::forget(const FileSystemItem* item) {
    m_treeParent.erase(item);
}

// Matches items by object, not by path. From A, B, C to C, A, D: B is removed, C moves from 1 to 0
// and D is inserted at 2. Each step stores a new list between its begin and end call, because Qt
// expects the row count to change there.
void FolderTreeController::replaceChildren(FileSystemItem* item, FileSystemChildList list) {
    std::optional<QModelIndex> shown = indexOfItem(item);
    if (!shown) {
        item->setChildren(std::move(list));
        return;
    }
    const QModelIndex parentIndex = *shown;
    const FileSystemItemList target = list ? *list : FileSystemItemList();
    FileSystemItemList work = listOf(item);
    // Put back at the end, so that a nested call does not end the outer one's state.
    const bool wasChanging = m_changing;
    m_changing = true;
    std::unordered_set<const FileSystemItem*> wanted;
    for (const FileSystemItemPtr& child : target)
        wanted.insert(child.get());
    // From the last row up, so the rows still to check keep their numbers.
    for (int row = static_cast<int>(work.size()) - 1; row >= 0; --row) {
        if (wanted.contains(work[static_cast<size_t>(row)].get()))
            continue;
        beginRemoveRows(parentIndex, row, row);
        // Keeps the item alive until the views have dropped its row.
        FileSystemItemPtr removed = work[static_cast<size_t>(row)];
        work.erase(work.begin() + row);
        item->setChildren(std::make_shared<const FileSystemItemList>(work));
        endRemoveRows();
        forget(removed.get());
    }
    for (size_t row = 0; row < target.size(); ++row) {
        if (row < work.size() && work[row] == target[row])
            continue;
        // Rows before this one already match, so a found item lies further down and moves up,
        // which makes the target row a valid destination for beginMoveRows().
        auto found = std::find(work.begin() + static_cast<std::ptrdiff_t>(row), work.end(), target[row]);
        const int to = static_cast<int>(row);
        if (found != work.end()) {
            const int from = static_cast<int>(found - work.begin());
            beginMoveRows(parentIndex, from, from, parentIndex, to);
            FileSystemItemPtr moved = *found;
            work.erase(found);
            work.insert(work.begin() + to, moved);
            item->setChildren(std::make_shared<const FileSystemItemList>(work));
            endMoveRows();
        } else {
            beginInsertRows(parentIndex, to, to);
            work.insert(work.begin() + to, target[row]);
            item->setChildren(std::make_shared<const FileSystemItemList>(work));
            endInsertRows();
        }
    }
    // The caller's own list goes in last; a null one stays null and does not become an empty list.
    item->setChildren(std::move(list));
    m_changing = wasChanging;
    emit dataChanged(parentIndex, parentIndex);
}

// Nothing moves between the two signals, so persistent indexes stay right while the views lay out
// afresh.
void FolderTreeController::rearrangeObjects() {
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void FolderTreeController::setSelectionIndexPath(const std::vector<int>& indexPath) {
    selectIndex(indexAtPath(indexPath));
}

void FolderTreeController::selectIndex(const QModelIndex& index) {
    if (!index.isValid()) {
        m_selection.clearSelection();
        return;
    }
    m_selection.setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

QModelIndex FolderTreeController::selectedIndex() const {
    const QModelIndexList selected = m_selection.selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

FileSystemItem* FolderTreeController::selectedItem() const {
    return itemAt(selectedIndex());
}

QModelIndex FolderTreeController::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return QModelIndex();
    FileSystemItem* above = itemAt(parent);
    const FileSystemItemList list = listOf(above);
    if (row >= static_cast<int>(list.size()))
        return QModelIndex();
    FileSystemItem* child = list[static_cast<size_t>(row)].get();
    // Root rows get no entry, which is how parent() knows them.
    if (above != nullptr)
        m_treeParent[child] = above;
    return createIndex(row, 0, child);
}

QModelIndex FolderTreeController::parent(const QModelIndex& child) const {
    FileSystemItem* item = itemAt(child);
    if (item == nullptr)
        return QModelIndex();
    auto above = m_treeParent.find(item);
    if (above == m_treeParent.end() || above->second == nullptr)
        return QModelIndex();
    return indexOfItem(above->second).value_or(QModelIndex());
}

int FolderTreeController::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(listOf(itemAt(parent)).size());
}

int FolderTreeController::columnCount(const QModelIndex&) const {
    return 1;
}

// Asks the item, since rowCount() is 0 for a folder whose list is not in place yet.
bool FolderTreeController::hasChildren(const QModelIndex& parent) const {
    FileSystemItem* item = itemAt(parent);
    if (item == nullptr)
        return !m_rootItems.empty();
    // While rows are being announced the views must not start reads that change rows again.
    if (m_changing)
        return !item->isLeafFlag();
    return !item->isLeaf();
}

QVariant FolderTreeController::data(const QModelIndex& index, int role) const {
    FileSystemItem* item = itemAt(index);
    if (item == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(item->dispName());
    case Qt::DecorationRole:
        return item->icon();
    case kFullPathRole:
        return QString::fromStdString(item->fullPath());
    default:
        return {};
    }
}

Qt::ItemFlags FolderTreeController::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemFlags();
}
