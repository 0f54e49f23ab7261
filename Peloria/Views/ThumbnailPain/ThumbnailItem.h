// The production cell of the thumbnail strip: one file shown through its content view, with its
// selected and active state, the click rule, and the reports to the pane.
#pragma once

#include <QImage>
#include <QRectF>

class QMenu;

#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Controller/OpenWithApplications.h"
#include "ThumbnailCell.h"
#include "ThumbnailItemContentView.h"

class Dispatcher;
class ThumbnailItem;

class ThumbnailItemDelegate {
public:
    virtual ~ThumbnailItemDelegate() = default;
    virtual void delegateThumbnailItemProfileCopy(ThumbnailItem* item, const std::string& fileID) = 0;
    virtual void delegateThumbnailItemProfilePaste(ThumbnailItem* item, const std::string& fileID) = 0;
    virtual void delegateThumbnailItemConvertImage(ThumbnailItem* item) = 0;
    virtual void delegateThumbnailItemSaveCopyImage(ThumbnailItem* item) = 0;
    virtual void delegateThumbnailItemDeleteImage(ThumbnailItem* item) = 0;
    virtual void delegateThumbnailItemOpenFolder(ThumbnailItem* item) = 0;
    virtual void delegateThumbnailItemCopyToCustomSettings(ThumbnailItem* item,
                                                           const std::string& fileID) = 0;
    virtual void delegateThumbnailItemSelect(ThumbnailItem* item, const std::string& fileID,
                                             bool isSelect) = 0;
    // With Shift in the click's modifier flags, a range from the active file.
    virtual void delegateThumbnailItemMouseDown(ThumbnailItem* item, const std::string& fileID,
                                                uint32_t modifierFlags) = 0;
    virtual void delegateThumbnailItemBecomeChangeFocus(ThumbnailItem* item) = 0;
    virtual void delegateTumbnailItemSetItemState(ThumbnailItem* item) = 0;
    virtual bool delegateThumbnailItemCanDrawImage(ThumbnailItem* item) = 0;
    virtual std::vector<std::string> delegateThumbnailItemSelectedItems(ThumbnailItem* item) = 0;
    virtual void delegateThumbnailItemSetRating(ThumbnailItem* item,
                                                const std::vector<std::string>& fileIDList, int64_t rating,
                                                bool clicked) = 0;
    virtual void delegateThumbnailItemChangeRating(ThumbnailItem* item,
                                                   const std::vector<std::string>& fileIDList,
                                                   bool increase) = 0;
    virtual bool delegateThumbnailItemIsExistParent(ThumbnailItem* item, const std::string& fileID) = 0;
    // Where the open-with submenu's entries come from; asked on the main thread as the menu is built.
    virtual OpenWithSource delegateThumbnailItemApplications(ThumbnailItem*) { return {}; }
    // Mouse-up handling of the pane, reached by a cell's click before it toggles itself.
    virtual void delegateThumbnailItemPassMouseUp(ThumbnailItem* item, uint32_t modifierFlags) = 0;
    // A plain click on the cell that is selected and active already: it changes no selection.
    virtual void delegateThumbnailItemChosenAgain(ThumbnailItem* item) { (void)item; }
    // Held by a cell for the whole of its click: a deselection the click makes on its way is not
    // reported while the click is still choosing again.
    virtual std::shared_ptr<void> delegateThumbnailItemHoldSelection(ThumbnailItem*) { return nullptr; }
    // The processing status that decides whether the context menu opens (1: idle).
    virtual int32_t delegateThumbnailItemProcessingStatus(ThumbnailItem*) { return 1; }
    // Enables, disables or hides the context menu's items by their tags.
    virtual void delegateThumbnailItemSetMenuState(ThumbnailItem*, QMenu*) {}
};

class ThumbnailItem : public ThumbnailCell,
                      private ThumbnailImageViewDelegate,
                      private ThumbnailContentDelegate {
public:
    static constexpr uint32_t kShift = 0x20000;
    static constexpr uint32_t kCommand = 0x100000;
    // An event's modifiers as device-independent flags.
    static uint32_t ModifierFlags(Qt::KeyboardModifiers modifiers);

    ThumbnailItem();
    ~ThumbnailItem() override;

    std::string fileID() const override;
    void setFileID(const std::string& fileID) override;
    // One delegate for every cell.
    ThumbnailItemDelegate* delegate() const override;
    void setDelegate(ThumbnailItemDelegate* delegate) override;
    // Clears the cells' delegate when it is still this one; a delegate about to go calls it.
    static void ReleaseDelegate(ThumbnailItemDelegate* delegate);
    void replaceContentItemFileID() override;
    void setContentItemView() override;
    void updateItem() override;
    ThumbnailImageView* thumbnailImageView() override;
    QWidget* cellWidget() override;
    void setFrame(const QRectF& frame) override;

    ThumbnailItemContentView* thumbnailContentView() const { return m_contentView.data(); }
    void setSelected(bool selected);
    void updateSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    void setSelectedThumbnailColor(bool selected);
    void setOrwLinkRightBorderHidden(bool hidden);
    // Any thread.
    void updateItemState();
    // The selection click with the given modifier flags.
    void mouseUp(uint32_t modifierFlags);

    // The rating every listed file shares: -1000 for no files, -1 for mixed, unrated or unknown files.
    static int64_t CommonRating(const std::vector<std::string>& fileIDs);
    // Where the open-with entries are gathered and brought back; without one, on the calling thread.
    static void SetDispatcher(Dispatcher* dispatcher);
    // Forgets the dispatcher only while it is still this one: another strip may have set its own.
    static void ReleaseDispatcher(Dispatcher* dispatcher);
    // The context menu, filled; null while the application is busy. The caller owns it. The
    // open-with submenu is filled later, on the main thread, when its entries are known.
    QMenu* createContextMenu(QWidget* parent);
    // One dragged file: its path, and for the first six its image and frame in cell coordinates.
    struct DragItem {
        std::string path;
        QImage image;
        QRectF frame;
    };
    // The files a drag from the point takes, the first six with the pictures the strip has of them;
    // nothing is read or decoded.
    std::vector<DragItem> dragItems(const QPointF& point);
    // The marker format that tells the application's own drags apart.
    static constexpr const char* kDragMarker = "application/x-peloria-drag";
    // Refuses the application's own drags wherever they are dropped inside it (once per process).
    static void InstallDropRefusal();

protected:
    void setThumbnailImage(const ThumbnailImage& image) override;

private:
    void openContextMenu(const QPoint& globalPosition);
    void dragOperation(const QPoint& point);
    bool canReadData() override;
    void delegateThumbnailContentSetRating(const std::string& fileID, int64_t rating) override;
    bool delegateThumbnailContentIsExistParent(const std::string& fileID) override;

    mutable std::mutex m_fileIDLock;
    std::string m_fileID;
    bool m_selected = false;
    bool m_active = false;
    bool m_contentSetUp = false;
    // Deleted with the cell unless the strip's canvas went first.
    QPointer<ThumbnailItemContentView> m_contentView;
};
