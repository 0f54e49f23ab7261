// The folder tree on screen: a tree view over the tree's rows that asks FolderView before a row is
// selected, expanded or collapsed by the user, draws each row as icon and name, grows its column
// for long names, shows an unfocused selection in grey 105 and offers "open folder" on a right
// click.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>

#include "FolderView.h"

class QMenu;

class CustomOutlineViewDelegate {
public:
    virtual ~CustomOutlineViewDelegate() = default;
    virtual void delegateCustomOutlineViewDoubleClick() = 0;
};

// Draws the icon at x + 2 and the name at x + 22; the column grows to fit the name, never shrinks.
class FolderViewCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static int neededWidth(int x, int nameWidth) { return x + 22 + 16 + nameWidth; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void widthNeeded(int width) const;
};

class CustomOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit CustomOutlineView(QWidget* parent = nullptr);
    void setDelegateCustomOutline(CustomOutlineViewDelegate* delegate) { m_delegateCustomOutline = delegate; }
    bool isFocusIn() const { return hasFocus(); }
    void keyboardSearch(const QString&) override {} // typing selects no row

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CustomOutlineViewDelegate* m_delegateCustomOutline = nullptr;
};

class FolderViewWidget : public CustomOutlineView, public FolderOutline, public CustomOutlineViewDelegate {
    Q_OBJECT
public:
    FolderViewWidget(FolderView& folderView, QWidget* parent = nullptr);

    void reloadData() override;
    void expandItem(const QModelIndex& index) override;
    void collapseItem(const QModelIndex& index) override;
    bool isItemExpanded(const QModelIndex& index) const override { return isExpanded(index); }
    void scrollSelectionToVisible() override;
    void delegateCustomOutlineViewDoubleClick() override;
    void setColumnMaximunWidth(int width) { m_maximumWidth = width; }
    int columnWidthNow() const { return columnWidth(0); }
    // Builds the context menu for the row under the point; null when it is not to open.
    QMenu* contextMenuAt(const QPoint& point);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void growColumn(int width);
    void userExpanded(const QModelIndex& index);
    void userCollapsed(const QModelIndex& index);

    FolderView& m_folderView;
    FolderViewCell* m_cell;
    bool m_programmatic = false;
    // Set when a folder chosen by the key being handled was refused.
    mutable bool m_refused = false;
    int m_maximumWidth = 0;
};

// The tree's services on this desktop: the local file system, GIO's volumes, timers on the main
// thread and the file manager.
FolderViewEnvironment MakeDesktopFolderViewEnvironment(Dispatcher* dispatcher,
                                                       std::function<bool()> isCroppingProcess,
                                                       std::function<bool()> isStepBusy);
