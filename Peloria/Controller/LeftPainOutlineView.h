// The outline of the left-pane lists. The left and right arrows belong to the window's owner (it
// moves through the thumbnails with them), so the outline hands those keys to its delegate and
// keeps every other key. Each row is a `ListTableRowView` laid over the item's row.
#pragma once

#include <QTreeView>

class QKeyEvent;
class ListTableRowView;
class LeftPainOutlineView;

class LeftPainOutlineViewDelegate {
public:
    virtual ~LeftPainOutlineViewDelegate() = default;
    virtual void delegateLeftPainOutlineViewKeyDown(LeftPainOutlineView& outlineView, QKeyEvent* event) = 0;
    virtual void delegateLeftPainOutlineViewKeyUp(LeftPainOutlineView& outlineView, QKeyEvent* event) = 0;
};

class LeftPainOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit LeftPainOutlineView(QWidget* parent = nullptr);

    void setDelegateLeftPainOutline(LeftPainOutlineViewDelegate* delegate) { m_delegate = delegate; }
    LeftPainOutlineViewDelegate* delegateLeftPainOutline() const { return m_delegate; }

    // Lays the row view over the item's row; an item with children first gets its disclosure
    // triangle in the row, checked while the item is expanded, then the cell follows. The outline
    // owns the row view. The row's height is the item's size hint.
    void setRowView(const QModelIndex& index, ListTableRowView* rowView, QWidget* cellView);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    LeftPainOutlineViewDelegate* m_delegate = nullptr;
};
