// The rows of the folder tree: the root list, each row's children from its item's child list, its
// leaf state from the item and its value the item itself; with the tree's selection. Child lists
// change only through replaceChildren, on the main thread, which announces the rows it removes,
// moves and inserts so that kept rows keep their identity, expansion and selection.
#pragma once

#include <QAbstractItemModel>
#include <QItemSelectionModel>

#include <optional>
#include <unordered_map>
#include <vector>

#include "FileSystemItem.h"

class FolderTreeController : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int kFullPathRole = Qt::UserRole + 1;

    explicit FolderTreeController(QObject* parent = nullptr);

    void setRootItems(FileSystemItemList items);
    const FileSystemItemList& rootItems() const { return m_rootItems; }
    // Puts the list in place under the item, row by row when the item is shown.
    void replaceChildren(FileSystemItem* item, FileSystemChildList list);
    // The tree refreshes its rows from the items.
    void rearrangeObjects();

    static FileSystemItem* itemAt(const QModelIndex& index);
    // The row of an item the tree shows; nothing for an item outside the tree.
    std::optional<QModelIndex> indexOfItem(const FileSystemItem* item) const;
    // The row of an index path (row numbers from the root list down); invalid when one is missing.
    QModelIndex indexAtPath(const std::vector<int>& indexPath) const;

    QItemSelectionModel* selectionModel() { return &m_selection; }
    void setSelectionIndexPath(const std::vector<int>& indexPath);
    void selectIndex(const QModelIndex& index);
    FileSystemItem* selectedItem() const;
    QModelIndex selectedIndex() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    FileSystemItemList listOf(const FileSystemItem* item) const;
    void forget(const FileSystemItem* item);

    FileSystemItemList m_rootItems;
    // The row above each item that index() has handed out; checked before use.
    mutable std::unordered_map<const FileSystemItem*, FileSystemItem*> m_treeParent;
    QItemSelectionModel m_selection;
    bool m_changing = false;
};
