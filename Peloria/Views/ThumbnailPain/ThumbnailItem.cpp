/*
 * Runs one thumbnail cell: it joins a file ID, the content widget showing that file and a single
 * delegate shared by every cell, and turns clicks, context menus and drags into calls on that
 * delegate. An ID set on the item reaches the widgets only through setContentItemView, which does
 * the first fill, or replaceContentItemFileID, which does later changes. Selection flows from
 * mouseUp through setSelected to the delegate, while updateSelected changes the cell without
 * reporting back. updateItemState and setThumbnailImage may be called from another thread and
 * queue themselves to the main one.
 */
#include "ThumbnailItem.h"

#include <QAction>
#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cmath>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "QtHandOff.h"
#include "Controller/OpenWithApplications.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "ThumbnailReader.h"

namespace {

// One delegate for all cells: the pane.
std::mutex g_delegateLock;
// The lock covers reading and changing the pointer, not the calls made through it. Code below
// therefore fetches it afresh with delegate() where it may have changed in between.
ThumbnailItemDelegate* g_delegate = nullptr;
// Atomic, so that ReleaseDispatcher can compare and clear it in one step.
std::atomic<Dispatcher*> g_dispatcher{nullptr};

// Drops of the application's own drags never reach a target inside it: they only copy elsewhere.
class InternalDropRefusal : public QObject {
protected:
    // Sits on the application object, so it sees events before the widget they are meant for.
    // Drag-enter and drag-move events derive from QDropEvent, which makes the one cast valid for
    // all three types. Returning true ends delivery, so the target widget learns nothing of the
    // drag; drags without the marker pass on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData() != nullptr && drop->mimeData()->hasFormat(ThumbnailItem::kDragMarker)) {
                drop->setDropAction(Qt::IgnoreAction);
                drop->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Repeated calls install one filter only. A call before the application object exists does nothing
// and leaves the pointer null, so a later call can still install it.
void ThumbnailItem::InstallDropRefusal() {
    static InternalDropRefusal* filter = nullptr;
    if (filter != nullptr || QCoreApplication::instance() == nullptr)
        return;
    filter = new InternalDropRefusal;
    // The application owns the filter and deletes it on its own destruction.
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

// The bits add up, and mouseUp compares the whole value: Shift with Alt gives kShift | 0x80000,
// which is not equal to kShift and so does not count as a plain Shift click.
uint32_t ThumbnailItem::ModifierFlags(Qt::KeyboardModifiers modifiers) {
    uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= kShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kCommand;
    if (modifiers & Qt::AltModifier)
        flags |= 0x80000;
    return flags;
}

// The handlers capture this without any guard, which holds because the destructor deletes the
// content view that keeps them.
ThumbnailItem::ThumbnailItem() : m_contentView(new ThumbnailItemContentView) {
    m_contentView->setMouseUpHandler(
        [this](Qt::KeyboardModifiers modifiers) { mouseUp(ModifierFlags(modifiers)); });
    m_contentView->setContextMenuHandler([this](const QPoint& position) { openContextMenu(position); });
    m_contentView->setDragHandler([this](const QPoint& point) { dragOperation(point); });
}

ThumbnailItem::~ThumbnailItem() {
    // The view may be gone already, which the null checks in the other methods allow for; deleting
    // null does nothing.
    delete m_contentView.data();
}

std::string ThumbnailItem::fileID() const {
    std::lock_guard lock(m_fileIDLock);
    return m_fileID;
}

// Changes the item's own copy only. Until the content is given the new ID, the widgets go on
// showing and requesting the previous file.
void ThumbnailItem::setFileID(const std::string& fileID) {
    std::lock_guard lock(m_fileIDLock);
    m_fileID = fileID;
}

ThumbnailItemDelegate* ThumbnailItem::delegate() const {
    std::lock_guard lock(g_delegateLock);
    return g_delegate;
}

void ThumbnailItem::setDelegate(ThumbnailItemDelegate* delegate) {
    std::lock_guard lock(g_delegateLock);
    g_delegate = delegate;
}

// Clears the pointer only while it is still the caller's. If a second delegate was set before the
// first one releases itself, the second stays in place.
void ThumbnailItem::ReleaseDelegate(ThumbnailItemDelegate* delegate) {
    std::lock_guard lock(g_delegateLock);
    if (g_delegate == delegate)
        g_delegate = nullptr;
}

void ThumbnailItem::setContentItemView() {
    if (m_contentView == nullptr)
        return;
    if (!m_contentSetUp) {
        // Set before the calls below, so a delegate that calls back into this method takes the
        // short branch instead of filling the content twice.
        m_contentSetUp = true;
        const std::string id = fileID();
        m_contentView->thumbnailImageView()->setDelegate(this);
        m_contentView->thumbnailImageView()->setFileID(id);
        m_contentView->setFileID(id);
        m_contentView->setSelectedThumbnailColor(m_selected);
        m_contentView->setDelegate(this);
        if (ThumbnailItemDelegate* owner = delegate())
            owner->delegateTumbnailItemSetItemState(this);
        // The counter belongs to the file shown before; a new file starts with all its retries.
        m_contentView->thumbnailImageView()->resetRetryCounter();
    } else {
        m_contentView->setSelectedThumbnailColor(m_selected);
    }
    updateItem();
}

// Hands a new ID to content that was already filled. Unlike setContentItemView it does not call
// updateItem, so refreshing the cell is left to the caller.
void ThumbnailItem::replaceContentItemFileID() {
    if (m_contentView == nullptr)
        return;
    const std::string id = fileID();
    if (!m_contentSetUp) {
        // The first fill gives the content everything.
        return;
    }
    // From here on, a read still running for the previous file cannot reach the cell: the image
    // view compares the read's ID with this one before posting the result and again on the main
    // thread.
    m_contentView->thumbnailImageView()->setFileID(id);
    m_contentView->setFileID(id);
    if (ThumbnailItemDelegate* owner = delegate())
        owner->delegateTumbnailItemSetItemState(this);
    m_contentView->thumbnailImageView()->resetRetryCounter();
}

void ThumbnailItem::updateItem() {
    PLR_TRACE_TEXT(fileID().c_str());
    if (m_contentView != nullptr)
        m_contentView->updateItem();
}

ThumbnailImageView* ThumbnailItem::thumbnailImageView() {
    return m_contentView != nullptr ? m_contentView->thumbnailImageView() : nullptr;
}

QWidget* ThumbnailItem::cellWidget() {
    return m_contentView.data();
}

void ThumbnailItem::setFrame(const QRectF& frame) {
    ItemCell::setFrame(frame);
    // Document coordinates have y growing upwards; the parent's have it growing downwards.
    if (m_contentView == nullptr)
        return;
    // A widget without a parent keeps its geometry, and only the base class stores the frame. For
    // a parent 600 high and a frame with y 100 and height 150, the top edge lands at 600 - 100 -
    // 150 = 350.
    if (QWidget* parent = m_contentView->parentWidget())
        m_contentView->setGeometry(
            static_cast<int>(std::lround(frame.x())),
            static_cast<int>(std::lround(parent->height() - frame.y() - frame.height())),
            static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height())));
}

// The full change of selection: besides the colour, selecting hides the warning and clears the
// file's rejected flag, and the delegate hears of both selecting and deselecting. A cell with an
// empty ID changes only its own look.
void ThumbnailItem::setSelected(bool selected) {
    m_selected = selected;
    setSelectedThumbnailColor(selected);
    const std::string id = fileID();
    if (selected) {
        if (m_contentView != nullptr)
            m_contentView->setWarningHidden();
        if (!id.empty())
            MainController::GetInstance().ClearRejectedFlag(id);
    }
    if (!id.empty())
        if (ThumbnailItemDelegate* owner = delegate())
            owner->delegateThumbnailItemSelect(this, id, selected);
}

// State and colour only. The delegate is not told and the rejected flag stays, so a delegate can
// call this from its own selection handling without being called back.
void ThumbnailItem::updateSelected(bool selected) {
    m_selected = selected;
    setSelectedThumbnailColor(selected);
}

// Besides the border, this decides how mouseUp treats a click on a selected cell.
void ThumbnailItem::setActive(bool active) {
    m_active = active;
    if (m_contentView != nullptr)
        m_contentView->setActiveBorderHide(!active);
}

void ThumbnailItem::setSelectedThumbnailColor(bool selected) {
    if (m_contentView != nullptr)
        m_contentView->setSelectedThumbnailColor(selected);
}

void ThumbnailItem::setOrwLinkRightBorderHidden(bool hidden) {
    if (m_contentView != nullptr)
        m_contentView->setOrwLinkRightBorderHidden(hidden);
}

void ThumbnailItem::updateItemState() {
    if (!UIUtility::isMainThread()) {
        // The caller does not wait: when this returns, the cell has not been updated yet. The
        // queued call reads the file ID anew, so it works on the file the cell has by then.
        if (m_contentView != nullptr)
            InvokeQueued(m_contentView.data(), [this] { updateItemState(); });
        return;
    }
    const std::string id = fileID();
    if (id.empty())
        return;
    PLR_TRACE_TEXT(id.c_str());
    updateItem();
    setSelectedThumbnailColor(m_selected);
}

void ThumbnailItem::mouseUp(uint32_t modifierFlags) {
    ThumbnailItemDelegate* owner = delegate();
    // Whatever the delegate hands back is kept alive until this function returns, on each of its
    // paths.
    const std::shared_ptr<void> hold =
        owner != nullptr ? owner->delegateThumbnailItemHoldSelection(this) : nullptr;
    // A cell both selected and active is not simply toggled. Shift alone reports a mouse-down and
    // leaves the selection, no modifier reports that the cell was chosen again, and Command alone
    // falls through to the toggle, which deselects it. Other combinations, such as Shift with
    // Command, do nothing.
    if (m_selected && m_active) {
        if (modifierFlags == kShift) {
            if (owner != nullptr)
                owner->delegateThumbnailItemMouseDown(this, fileID(), modifierFlags);
            return;
        }
        if (modifierFlags != kCommand) {
            if (modifierFlags == 0 && owner != nullptr)
                owner->delegateThumbnailItemChosenAgain(this);
            return;
        }
    }
    // Must come before the toggle: m_selected is read after this call, so a change the delegate
    // makes to this cell here decides which way the toggle goes.
    if (owner != nullptr)
        owner->delegateThumbnailItemPassMouseUp(this, modifierFlags);
    setSelected(!m_selected);
    // Fetched again because setSelected calls out to the delegate, which may have been replaced or
    // released meanwhile.
    owner = delegate();
    if (owner != nullptr) {
        owner->delegateThumbnailItemMouseDown(this, fileID(), modifierFlags);
        owner->delegateThumbnailItemBecomeChangeFocus(this);
    }
}

// Asked by the image view before it queues a read. A cell without a delegate may read.
bool ThumbnailItem::canReadData() {
    ThumbnailItemDelegate* owner = delegate();
    return owner == nullptr || owner->delegateThumbnailItemCanDrawImage(this);
}

void ThumbnailItem::setThumbnailImage(const ThumbnailImage& image) {
    if (!UIUtility::isMainThread()) {
        if (m_contentView != nullptr)
            InvokeQueued(m_contentView.data(), [this, image] { setThumbnailImage(image); });
        return;
    }
    // A picture arriving while the content view has no parent is dropped, not kept for later.
    if (m_contentView != nullptr && m_contentView->parentWidget() != nullptr)
        m_contentView->thumbnailImageView()->setImage(image);
}

void ThumbnailItem::delegateThumbnailContentSetRating(const std::string& fileID, int64_t rating) {
    // Rates this one file even when more are selected, and passes true as the last argument; the
    // rating menu passes the selection and false.
    if (ThumbnailItemDelegate* owner = delegate())
        owner->delegateThumbnailItemSetRating(this, {fileID}, rating, true);
}

bool ThumbnailItem::delegateThumbnailContentIsExistParent(const std::string& fileID) {
    ThumbnailItemDelegate* owner = delegate();
    return owner == nullptr || owner->delegateThumbnailItemIsExistParent(this, fileID);
}

// ---- context menu

int64_t ThumbnailItem::CommonRating(const std::vector<std::string>& fileIDs) {
    FileController* registry = MainController::GetInstance().GetFileController();
    // Means that no rating has been seen yet, and is also the result for an empty list. Ratings 3
    // and 3 give 3; 3 and 4 give -1, as does a file that is not found or has the rating -1.
    // Neither -1 nor -1000 equals a star count from 0 to 5, so the menu then checks no entry.
    int64_t common = -1000;
    for (const std::string& fileID : fileIDs) {
        HeldRef<PLRFileInfo> info(registry != nullptr ? registry->GetFileInfo(fileID) : nullptr);
        if (!info || info->m_objectInfo.Rating == -1)
            return -1;
        const int64_t rating = info->m_objectInfo.Rating;
        if (common != -1000 && rating != common)
            return -1;
        common = rating;
    }
    return common;
}

// Returns null when the delegate reports a status other than 1, so callers must check. Otherwise
// the menu belongs to the given parent.
QMenu* ThumbnailItem::createContextMenu(QWidget* parent) {
    ThumbnailItemDelegate* owner = delegate();
    if (owner != nullptr && owner->delegateThumbnailItemProcessingStatus(this) != 1)
        return nullptr;
    auto* menu = new QMenu(parent);
    const std::string id = fileID();
    // The delegate is looked up when the entry is triggered, not when the menu is built, since it
    // may change while the menu is open. The menu is the connection's context, so the connection
    // ends with it. The tag is stored as the action's data and does not depend on the localized
    // text.
    const auto add = [this, menu](int tag, const char* key, std::function<void(ThumbnailItemDelegate&)> act) {
        QAction* action = menu->addAction(Localizer::text(key));
        action->setData(tag);
        QObject::connect(action, &QAction::triggered, menu, [this, act] {
            if (ThumbnailItemDelegate* current = delegate())
                act(*current);
        });
        return action;
    };
    // The ID is captured by value: the entry acts on the file the menu was opened for, even if the
    // cell has been given another one since.
    add(1, "CONTEXTMENU_COPY_CONVERSION_PROFILE",
        [this, id](ThumbnailItemDelegate& d) { d.delegateThumbnailItemProfileCopy(this, id); });
    add(2, "CONTEXTMENU_PASTE_CONVERSION_PROFILE",
        [this, id](ThumbnailItemDelegate& d) { d.delegateThumbnailItemProfilePaste(this, id); });
    menu->addSeparator();
    add(3, "CONTEXTMENU_CONVERT",
        [this](ThumbnailItemDelegate& d) { d.delegateThumbnailItemConvertImage(this); });
    add(4, "MENU_IMAGE_COPY",
        [this](ThumbnailItemDelegate& d) { d.delegateThumbnailItemSaveCopyImage(this); });
    add(5, "MENU_IMAGE_DELETE",
        [this](ThumbnailItemDelegate& d) { d.delegateThumbnailItemDeleteImage(this); });
    menu->addSeparator();
    add(6, "MENU_OPEN_FOLDER", [this](ThumbnailItemDelegate& d) { d.delegateThumbnailItemOpenFolder(this); });
    QAction* openWith = menu->addAction(Localizer::text("MENU_OPEN_FILES"));
    openWith->setData(7);
    openWith->setMenu(new QMenu(menu));
    FillOpenWithMenuLater(g_dispatcher, openWith,
                          owner != nullptr ? owner->delegateThumbnailItemApplications(this)
                                           : OpenWithSource());
    QAction* ratingItem = menu->addAction(Localizer::text("MENU_SET_RATING"));
    ratingItem->setData(8);
    auto* ratings = new QMenu(menu);
    ratingItem->setMenu(ratings);
    // Serves only the check marks. The rating actions ask for the selection again when triggered.
    const std::vector<std::string> selection =
        owner != nullptr ? owner->delegateThumbnailItemSelectedItems(this) : std::vector<std::string>();
    const int64_t common = CommonRating(selection);
    for (int stars = 5; stars >= 0; --stars) {
        const std::string key = "MENU_RATING_RATE" + std::to_string(stars);
        QAction* action = ratings->addAction(Localizer::text(key.c_str()));
        action->setData(stars);
        action->setCheckable(true);
        action->setChecked(common == stars);
        QObject::connect(action, &QAction::triggered, menu, [this, stars] {
            if (ThumbnailItemDelegate* current = delegate())
                current->delegateThumbnailItemSetRating(
                    this, current->delegateThumbnailItemSelectedItems(this), stars, false);
        });
    }
    ratings->addSeparator();
    for (int increase : {0, 1}) {
        QAction* action = ratings->addAction(
            Localizer::text(increase != 0 ? "MENU_INCREASE_RATING" : "MENU_DECREASE_RATING"));
        action->setData(increase);
        QObject::connect(action, &QAction::triggered, menu, [this, increase] {
            if (ThumbnailItemDelegate* current = delegate())
                current->delegateThumbnailItemChangeRating(
                    this, current->delegateThumbnailItemSelectedItems(this), increase != 0);
        });
    }
    menu->addSeparator();
    add(9, "MENU_CAMERA_PROFILE_ATTACHED_PROFILE_COPY",
        [this, id](ThumbnailItemDelegate& d) { d.delegateThumbnailItemCopyToCustomSettings(this, id); });
    // Comes last, when the menu holds all its entries for the delegate to adjust.
    if (owner != nullptr)
        owner->delegateThumbnailItemSetMenuState(this, menu);
    return menu;
}

void ThumbnailItem::SetDispatcher(Dispatcher* dispatcher) {
    g_dispatcher = dispatcher;
}

void ThumbnailItem::ReleaseDispatcher(Dispatcher* dispatcher) {
    // Clears the pointer only if it is still the caller's, so a dispatcher set later survives. A
    // failed exchange overwrites just the local parameter.
    g_dispatcher.compare_exchange_strong(dispatcher, nullptr);
}

void ThumbnailItem::openContextMenu(const QPoint& globalPosition) {
    QMenu* menu = createContextMenu(m_contentView.data());
    if (menu == nullptr)
        return;
    // popup returns at once, so the menu has to outlive this function; the attribute has it
    // deleted when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

// ---- drag-out

std::vector<ThumbnailItem::DragItem> ThumbnailItem::dragItems(const QPointF& point) {
    // Only the first six files get a picture; the rest carry just their path into the drag.
    constexpr size_t kImagedFiles = 6;
    const std::string own = fileID();
    ThumbnailItemDelegate* owner = delegate();
    std::vector<std::string> files =
        owner != nullptr ? owner->delegateThumbnailItemSelectedItems(this) : std::vector<std::string>();
    // Dragging a cell outside the selection takes that file alone: with A and B selected, a drag
    // from C gives only C. Without a delegate the same happens.
    if (std::find(files.begin(), files.end(), own) == files.end())
        files = {own};
    FileController* registry = MainController::GetInstance().GetFileController();
    const QSizeF box =
        m_contentView != nullptr ? QSizeF(m_contentView->imageRect().size()) : QSizeF(100, 100);
    ThumbnailImageView* ownView = m_contentView != nullptr ? m_contentView->thumbnailImageView() : nullptr;
    std::vector<DragItem> items;
    for (const std::string& fileID : files) {
        HeldRef<PLRFileInfo> info(registry != nullptr ? registry->GetFileInfo(fileID) : nullptr);
        if (!info)
            continue;
        // The default frame stays only on items without a picture, which dragOperation leaves out
        // when drawing.
        DragItem item{info->getFilePath(), {}, QRectF(0, 0, 256, 256)};
        if (items.size() < kImagedFiles) {
            // The pictures the strip has, read and turned upright off the main thread by its readers;
            // a file not read yet shows as its cell does meanwhile, empty. The main thread never reads
            // or decodes a file here: a decode may wait seconds for the readers' memory.
            if (ThumbnailReader* reader = ThumbnailReader::GetInstance())
                item.image = reader->findCacheImage(fileID).image;
            // The view's picture serves only for the dragged cell itself, and only while it
            // belongs to this file and is not the error picture. It may be the dimmed one, whereas
            // the reader's cache holds the undimmed image.
            if (item.image.isNull() && fileID == own && ownView != nullptr && !ownView->isErrorPicture() &&
                ownView->fileID() == own)
                item.image = ownView->image().image;
            if (item.image.isNull()) {
                // At least one pixel each way, so the divisions below never meet a zero width or
                // height.
                item.image = QImage(box.toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
                item.image.fill(Qt::transparent);
            }
            // The number of items already taken, so each picture lies 5 further right and down
            // than the one before.
            const double n = static_cast<double>(items.size());
            const double iw = item.image.width(), ih = item.image.height();
            // Fits the picture into the box and centres it on the point. A 400x200 picture in a
            // 100x100 box gets min(0.25, 0.5) = 0.25, thus 100x50; as the second item at point
            // (60, 40) its frame starts at (60 + 5 - 50, 40 + 5 - 25) = (15, 20).
            const double s = std::min(box.width() / iw, box.height() / ih);
            item.frame =
                QRectF(point.x() + 5 * n - iw * s / 2, point.y() + 5 * n - ih * s / 2, iw * s, ih * s);
        }
        items.push_back(std::move(item));
    }
    return items;
}

void ThumbnailItem::dragOperation(const QPoint& point) {
    std::vector<DragItem> items = dragItems(QPointF(point));
    if (items.empty() || m_contentView == nullptr)
        return;
    auto* data = new QMimeData;
    QList<QUrl> urls;
    // Every item's file is included, also those beyond the pictured ones.
    for (const DragItem& item : items)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(item.path)));
    data->setUrls(urls);
    // Recognised by the application's drop filter, which refuses drops inside the application.
    data->setData(kDragMarker, QByteArray("1"));
    auto* drag = new QDrag(m_contentView.data());
    // The drag takes ownership of the data.
    drag->setMimeData(data);
    QRectF bounds;
    // Uniting with the initial null rectangle yields the other one, so the origin does not stretch
    // the bounds.
    for (const DragItem& item : items)
        if (!item.image.isNull())
            bounds = bounds.united(item.frame);
    if (!bounds.isEmpty()) {
        QPixmap picture(bounds.size().toSize());
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        // Frames are in view coordinates and are shifted so that the bounds start at the pixmap's
        // origin. Later items are painted over earlier ones.
        for (const DragItem& item : items)
            if (!item.image.isNull())
                painter.drawImage(item.frame.translated(-bounds.topLeft()), item.image);
        painter.end();
        drag->setPixmap(picture);
        // Keeps the picture where it was under the cursor: with the point at (60, 40) and bounds
        // starting at (10, 15), the hot spot is (50, 25).
        drag->setHotSpot((QPointF(point) - bounds.topLeft()).toPoint());
    }
    // Copy is the only action offered, so a target cannot ask for the files to be moved.
    drag->exec(Qt::CopyAction);
}
