#include "ThumbnailItem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>

#include <cmath>

#include "DebugLog.h"
#include "MainController.h"

namespace {

// One delegate for all cells: the pane.
std::mutex g_delegateLock;
ThumbnailItemDelegate* g_delegate = nullptr;
std::function<uint32_t()> g_modifierSource;

bool OnMainThread() {
    return QCoreApplication::instance() == nullptr ||
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

uint32_t QtModifierFlags() {
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= ThumbnailItem::kShift;
    if (modifiers & Qt::ControlModifier)
        flags |= ThumbnailItem::kCommand;
    if (modifiers & Qt::AltModifier)
        flags |= 0x80000;
    return flags;
}

} // namespace

void ThumbnailItem::SetModifierSource(std::function<uint32_t()> source) {
    g_modifierSource = std::move(source);
}

uint32_t ThumbnailItem::CurrentModifierFlags() {
    // Only the device-independent part counts.
    return (g_modifierSource ? g_modifierSource() : QtModifierFlags()) & ~0xFFFFu;
}

ThumbnailItem::ThumbnailItem() : m_contentView(new ThumbnailItemContentView) {
    m_contentView->setMouseUpHandler([this] { mouseUp(CurrentModifierFlags()); });
}

ThumbnailItem::~ThumbnailItem() {
    delete m_contentView.data();
}

std::string ThumbnailItem::fileID() const {
    std::lock_guard lock(m_fileIDLock);
    return m_fileID;
}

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

void ThumbnailItem::setContentItemView() {
    if (m_contentView == nullptr)
        return;
    if (!m_contentSetUp) {
        m_contentSetUp = true;
        const std::string id = fileID();
        m_contentView->thumbnailImageView()->setDelegate(this);
        m_contentView->thumbnailImageView()->setFileID(id);
        m_contentView->setFileID(id);
        m_contentView->setSelectedThumbnailColor(m_selected);
        m_contentView->setDelegate(this);
        if (ThumbnailItemDelegate* owner = delegate())
            owner->delegateTumbnailItemSetItemState(this);
        m_contentView->thumbnailImageView()->resetRetryCounter();
    } else {
        m_contentView->setSelectedThumbnailColor(m_selected);
    }
    updateItem();
}

void ThumbnailItem::replaceContentItemFileID() {
    if (m_contentView == nullptr)
        return;
    const std::string id = fileID();
    if (!m_contentSetUp) {
        // The first fill gives the content everything.
        return;
    }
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
    if (QWidget* parent = m_contentView->parentWidget())
        m_contentView->setGeometry(
            static_cast<int>(std::lround(frame.x())),
            static_cast<int>(std::lround(parent->height() - frame.y() - frame.height())),
            static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height())));
}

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

void ThumbnailItem::updateSelected(bool selected) {
    m_selected = selected;
    setSelectedThumbnailColor(selected);
}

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
    if (!OnMainThread()) {
        if (m_contentView != nullptr)
            QMetaObject::invokeMethod(
                m_contentView.data(), [this] { updateItemState(); }, Qt::QueuedConnection);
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
    if (m_selected && m_active) {
        if (modifierFlags == kShift) {
            if (owner != nullptr)
                owner->delegateThumbnailItemMouseDown(this, fileID());
            return;
        }
        if (modifierFlags != kCommand)
            return;
    }
    if (owner != nullptr)
        owner->delegateThumbnailItemPassMouseUp(this);
    setSelected(!m_selected);
    owner = delegate();
    if (owner != nullptr) {
        owner->delegateThumbnailItemMouseDown(this, fileID());
        owner->delegateThumbnailItemBecomeChangeFocus(this);
    }
}

bool ThumbnailItem::canReadData() {
    ThumbnailItemDelegate* owner = delegate();
    return owner == nullptr || owner->delegateThumbnailItemCanDrawImage(this);
}

void ThumbnailItem::setThumbnailImage(const ThumbnailImage& image) {
    if (!OnMainThread()) {
        if (m_contentView != nullptr)
            QMetaObject::invokeMethod(
                m_contentView.data(), [this, image] { setThumbnailImage(image); }, Qt::QueuedConnection);
        return;
    }
    if (m_contentView != nullptr && m_contentView->parentWidget() != nullptr)
        m_contentView->thumbnailImageView()->setImage(image);
}

void ThumbnailItem::delegateThumbnailContentSetRating(const std::string& fileID, int64_t rating) {
    if (ThumbnailItemDelegate* owner = delegate())
        owner->delegateThumbnailItemSetRating(this, {fileID}, rating, true);
}

bool ThumbnailItem::delegateThumbnailContentIsExistParent(const std::string& fileID) {
    ThumbnailItemDelegate* owner = delegate();
    return owner == nullptr || owner->delegateThumbnailItemIsExistParent(this, fileID);
}
