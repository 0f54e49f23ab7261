/*
 * Draws one cell of the thumbnail strip and turns mouse input on it into star ratings, cell
 * clicks, drags and menu requests. The update methods read a reference-counted file record and
 * write what is to be shown into m_state; the paint methods read m_state and never look a file up.
 * The first resize completes the set-up and replays selection and active changes that arrived
 * earlier. A release of the mouse is judged against what the press recorded, so the press, move
 * and release handlers share m_pressedStar and m_dragStarted. The registry and the callbacks for
 * filter and processing status are shared by all cells.
 */
#include "ThumbnailItemContentView.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <functional>
#include <mutex>
#include <utility>

#include "Common/UIUtility.h"
#include "DebugLog.h"
#include "FileController.h"
#include "PLRFileInfo.h"
#include "ThumbnailImageView.h"

namespace {

std::mutex g_contentServicesLock;
ThumbnailContentServices g_contentServices;

// Returns a copy, so the lock is free again before a caller invokes one of the callbacks; a
// callback may therefore call SetServices without deadlocking.
ThumbnailContentServices ContentServices() {
    std::lock_guard lock(g_contentServicesLock);
    return g_contentServices;
}

constexpr int64_t kSupported = 1;
// These two names end in three escaped bytes, not in a plain N as STAR_OFF_N does. Image lookup
// goes by name, so keep the bytes exactly as they are.
const char* const kStarOnN = "STAR_ON_\xEF\xBC\xAE";
const char* const kStarDotN = "STAR_DOT_\xEF\xBC\xAE";

QColor Grey(int level) {
    return QColor(level, level, level);
}

// Releases a taken-over record on every way out.
struct Released {
    PLRFileInfo* info;
    ~Released() {
        if (info != nullptr)
            info->Release();
    }
};

// Over the image view and as large as it, passing every mouse event through to the cell.
class ImageMarksLayer : public QWidget {
public:
    // A child widget is painted after its parent, so marks drawn in the cell's own paintEvent
    // would end up beneath the image view; hence this separate layer.
    ImageMarksLayer(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent), m_paint(std::move(paint)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_paint(painter);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

} // namespace

void ThumbnailItemContentView::SetServices(ThumbnailContentServices services) {
    std::lock_guard lock(g_contentServicesLock);
    g_contentServices = std::move(services);
}

ThumbnailItemContentView::ThumbnailItemContentView(QWidget* parent)
    : QWidget(parent), m_imageView(new ThumbnailImageView(this)),
      m_imageMarks(new ImageMarksLayer(this, [this](QPainter& painter) {
          // The layer's origin is the corner of imageRect(), while paintImageMarks works in cell
          // coordinates; the shift makes the two agree.
          painter.translate(-imageRect().topLeft());
          paintImageMarks(painter);
      })) {
    // With both values at -1 the five stars start unlit and disabled, so they take no clicks until
    // a rating is known.
    setRatingStarImage(-1, -1);
}

ThumbnailItemContentView::~ThumbnailItemContentView() = default;

// The caller owns one reference to the returned record and has to release it. The result is null
// without a registry or a file ID, and whenever the registry has no record to give.
PLRFileInfo* ThumbnailItemContentView::lookUp() const {
    FileController* registry = ContentServices().registry;
    return registry != nullptr && !m_fileID.empty() ? registry->GetFileInfo(m_fileID) : nullptr;
}

// Runs from the first resizeEvent. Setters called before that raise m_isNeedUpdateState, and their
// values, kept in m_isSelected and m_isActive, are applied again here because the active border
// has just been cleared.
void ThumbnailItemContentView::setInitState() {
    m_isFinishedInitColor = true;
    m_state.activeBorder = false;
    if (m_isNeedUpdateState) {
        setSelectedThumbnailColor(m_isSelected);
        setActiveBorderHide(!m_isActive);
        m_isNeedUpdateState = false;
    }
    update();
}

// Rebuilds the displayed state from the file's record. Without a file ID the cell is emptied and
// shows the error picture; with an ID but no record it keeps what it showed before.
void ThumbnailItemContentView::updateItem() {
    if (m_fileID.empty()) {
        m_state.extensionIcon.clear();
        m_state.typeBadge.clear();
        m_state.profileIcon.clear();
        m_state.warning = false;
        m_state.labelShown = false;
        m_state.pixelShiftText.clear();
        m_imageView->showErrorPicture();
        update();
        return;
    }
    PLRFileInfo* info = lookUp();
    if (info == nullptr)
        return;
    // Holds the lookup's reference to the end of the method, which also keeps the object reference
    // below valid while other methods release references of their own.
    Released released{info};
    const bool supported = info->m_supportCode == kSupported;
    const int32_t type = info->m_fileType;
    const PLRObjectInfo& object = info->m_objectInfo;
    m_state.extensionIcon.clear();
    m_state.multiRawIcon.clear();
    m_state.typeBadge.clear();
    m_state.pixelShiftText.clear();
    if (type == PLR_FILE_ORW) {
        m_state.extensionIcon = supported ? "TYPE_RAW_N" : "TYPE_RAW_D";
        if (object.MultiFrameType != 0)
            m_state.multiRawIcon = supported ? "TYPE_MULTIRAW_N" : "TYPE_MULTIRAW_D";
        // The link border values set in these branches are provisional: updateOrwLinkBorder
        // decides at the end whether the borders are shown. The grey for the non-ORW border,
        // however, is set nowhere else here.
        m_state.orwLinkBorder = true;
        m_state.jpgLinkBorder = false;
    } else {
        if (type == PLR_FILE_TIFF)
            m_state.typeBadge = object.FileType == 11 ? "TYPE_TIFF16_D" : "TYPE_TIFF_D";
        else if (type == PLR_FILE_HEIF)
            m_state.typeBadge = "TYPE_HEIF_D";
        m_state.orwLinkBorder = false;
        m_state.jpgLinkBorder = true;
        m_state.jpgLinkBorderGrey = supported ? 90 : 40;
    }
    m_state.labelText = QString::fromStdString(info->m_fileName);
    m_state.labelShown = true;
    // Has to follow the assignments of typeBadge and labelText, since the test measures both.
    m_state.typeBadgeHidden = isTIFFIconHidden();
    if (type == PLR_FILE_ORW && object.MultiFrameType == 2)
        setThumbnailPixelShiftFrameCount(object.MultiFrameInfo1, object.MultiFrameInfo2);
    // The tooltip carries the name only when it is too wide for the label and will be drawn
    // shortened.
    const QFontMetrics metrics(font());
    m_state.toolTip =
        metrics.horizontalAdvance(m_state.labelText) <= labelRect().width() ? QString() : m_state.labelText;
    setToolTip(m_state.toolTip);
    m_state.profileIcon.clear();
    if (info->m_attachedProfile == 1)
        m_state.profileIcon = supported ? "PROFILE_N" : "PROFILE_D";
    else if (info->m_unreadableProfile != 0)
        m_state.profileIcon = "PROFILE_UNREADABLE";
    m_state.profileEnabled = supported;
    m_state.warning = info->m_rejected != 0;
    if (!supported) {
        // getLblTextColor releases the record passed to it, so it gets a reference of its own;
        // otherwise the count would drop once too often.
        info->AddRef();
        m_state.labelColor = getLblTextColor(m_fileID, info);
    }
    // A failure replaces the thumbnail; once it is cleared the thumbnail is read again.
    if (info->m_firstError != 0)
        m_imageView->showErrorPicture();
    else if (m_imageView->isErrorPicture())
        m_imageView->readData();
    // As above, updateOrwLinkBorder consumes one reference.
    info->AddRef();
    updateOrwLinkBorder(info);
    m_state.star1On = object.Rating == 1;
    update();
}

void ThumbnailItemContentView::setSelectedThumbnailColor(bool selected) {
    if (!m_isFinishedInitColor)
        m_isNeedUpdateState = true;
    // Set before the calls below, because both the label colour and the choice of star images
    // depend on it.
    m_isSelected = selected;
    m_state.baseGrey = selected ? 90 : 30;
    m_state.labelColor = getLblTextColor(m_fileID, nullptr);
    if (PLRFileInfo* info = lookUp()) {
        Released released{info};
        m_state.starsHidden = info->isHeifWithoutRating();
        setRatingStarImage(info->m_objectInfo.Rating, info->m_objectInfo.OVRating);
    }
    update();
}

void ThumbnailItemContentView::setActiveBorderHide(bool hide) {
    if (!m_isFinishedInitColor)
        m_isNeedUpdateState = true;
    m_isActive = !hide;
    m_state.activeBorder = !hide;
    update();
}

void ThumbnailItemContentView::setOrwLinkRightBorderHidden(bool hidden) {
    m_state.jpgLinkRightBorderHidden = hidden;
    update();
}

// Takes over one reference to a given record; with null it looks the record up itself. A non-ORW
// file gets its border when the filter has the linked display bit set and the delegate reports no
// existing parent; without a filter callback or a delegate there is none.
void ThumbnailItemContentView::updateOrwLinkBorder(PLRFileInfo* info) {
    if (info == nullptr)
        info = lookUp();
    // Copies the pointer, so it must come after the fallback lookup, or the record found there
    // would never be released.
    Released released{info};
    if (info == nullptr) {
        m_state.orwLinkBorder = false;
        m_state.jpgLinkBorder = false;
    } else if (info->m_fileType == PLR_FILE_ORW) {
        m_state.orwLinkBorder = true;
        m_state.jpgLinkBorder = false;
        m_state.orwLinkBorderGrey = info->m_supportCode == kSupported ? 90 : 40;
    } else {
        const auto filter = ContentServices().filterCondition;
        const bool linked = filter && (filter() & kLinkedDisplayBit) != 0 && m_delegate != nullptr &&
                            !m_delegate->delegateThumbnailContentIsExistParent(m_fileID);
        m_state.jpgLinkBorder = linked;
        m_state.orwLinkBorder = false;
    }
    update();
}

// Takes over a reference to a given record, while one it looks up itself is released separately
// below. Selection wins over the support state: a selected cell has a white label even for an
// unsupported or unknown file.
QColor ThumbnailItemContentView::getLblTextColor(const std::string& fileID, PLRFileInfo* info) {
    Released released{info};
    QColor color = Grey(100);
    if (!fileID.empty()) {
        PLRFileInfo* record = info != nullptr ? info : lookUp();
        if (record != nullptr) {
            color = record->m_supportCode == kSupported ? Grey(200) : Grey(100);
            if (info == nullptr)
                record->Release();
        }
    }
    return m_isSelected ? QColor(Qt::white) : color;
}

// The name is centred, so the badge has half of the remaining width. In a cell 200 wide with a
// name of 140, that is 30: a badge 36 wide is hidden, one 30 wide still fits. The full name is
// measured, not the shortened one, so a name wider than the cell hides the badge.
bool ThumbnailItemContentView::isTIFFIconHidden() const {
    const QImage badge = UIUtility::image(m_state.typeBadge.empty() ? "TYPE_TIFF_D" : m_state.typeBadge);
    const QFontMetrics metrics(font());
    return badge.width() > (width() - metrics.horizontalAdvance(m_state.labelText)) / 2.0;
}

// Frame 3 of 16 gives "[3/16]". The text is set even when no record is found; the colour then
// stays as it was.
void ThumbnailItemContentView::setThumbnailPixelShiftFrameCount(int64_t frame, int64_t total) {
    m_state.pixelShiftText =
        QString::asprintf("[%ld/%ld]", static_cast<long>(frame), static_cast<long>(total)).toStdString();
    if (PLRFileInfo* info = lookUp()) {
        Released released{info};
        m_state.pixelShiftColor = info->m_supportCode == kSupported ? QColor(Qt::white) : Grey(100);
    }
    update();
}

// Slot 0 is the dot, slots 1 to 5 the stars. Rating 3 lights stars 1 to 3; a value outside 1 to 5
// lights none. Select state is read from m_isSelected, so a change of selection needs another
// call.
void ThumbnailItemContentView::setRatingStarImage(int64_t rating, int64_t ovRating) {
    m_state.starImages.fill(std::string());
    const std::string on = m_isSelected ? kStarOnN : "STAR_ON_D";
    const std::string off = m_isSelected ? "STAR_OFF_N" : "STAR_OFF_D";
    m_state.starImages[0] = m_isSelected ? kStarDotN : "STAR_DOT_D";
    // A rating of -1 disables the stars unless ovRating is 0 or more: (-1, 0) becomes 0, unlit but
    // clickable, while (-1, -1) stays disabled.
    const int64_t effective = rating == -1 && ovRating >= 0 ? 0 : rating;
    for (int star = 1; star <= 5; ++star) {
        m_state.starImages[star] = effective >= 1 && effective <= 5 && star <= effective ? on : off;
        m_state.starEnabled[star] = effective != -1;
    }
    update();
}

void ThumbnailItemContentView::onClickStar(int tag, bool starOn) {
    // Ratings are accepted only at processing status 1; without a status callback the click is
    // dropped.
    const auto status = ContentServices().processingStatus;
    if (!status || status() != 1)
        return;
    // Star 1 switched off means rating 0, the same value the dot gives through its tag.
    const int64_t rating = tag == 1 && !starOn ? 0 : tag;
    PLR_TRACE_LOG("set rating [%ld]", static_cast<long>(rating));
    // The cell shows the new rating at once, before the delegate is told.
    setRatingStarImage(rating, 0);
    m_state.star1On = rating == 1;
    if (m_delegate != nullptr)
        m_delegate->delegateThumbnailContentSetRating(m_fileID, rating);
}

// Six slots in a centred row, tag 0 leftmost, ending 2 pixels above the cell's bottom edge.
// Painting and hit testing both use it, so they cannot drift apart.
QRect ThumbnailItemContentView::starRect(int tag) const {
    const int left = (width() - 6 * kStarSize) / 2;
    return QRect(left + tag * kStarSize, height() - kStarSize - 2, kStarSize, kStarSize);
}

QRect ThumbnailItemContentView::labelRect() const {
    return QRect(4, height() - kStarSize - kLabelHeight - 4, std::max(0, width() - 8), kLabelHeight);
}

// Starts 6 pixels from the top and ends 2 above the label: with the label at 100 the height is 92,
// so the area covers 6 to 97. Small cells give zero sizes, not negative ones.
QRect ThumbnailItemContentView::imageRect() const {
    return QRect(6, 6, std::max(0, width() - 12), std::max(0, labelRect().top() - 8));
}

// A disabled star counts as no star, so a press on it is handled as a press on the cell.
int ThumbnailItemContentView::starAt(const QPoint& point) const {
    if (m_state.starsHidden)
        return -1;
    for (int tag = 0; tag < 6; ++tag)
        if (starRect(tag).contains(point) && m_state.starEnabled[tag])
            return tag;
    return -1;
}

void ThumbnailItemContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_imageView->setGeometry(imageRect());
    m_imageMarks->setGeometry(imageRect());
    if (!m_isFinishedInitColor)
        setInitState();
    // A new width can change whether the badge fits beside the name; updateItem runs again only
    // when that answer flips.
    if (!m_fileID.empty() && !m_state.typeBadge.empty() && m_state.typeBadgeHidden != isTIFFIconHidden())
        updateItem();
}

void ThumbnailItemContentView::mousePressEvent(QMouseEvent* event) {
    m_pressedStar = starAt(event->position().toPoint());
    m_dragStarted = false;
}

void ThumbnailItemContentView::mouseMoveEvent(QMouseEvent* event) {
    // A drag starts with the first movement of a pressed button; no distance threshold.
    if ((event->buttons() & Qt::LeftButton) == 0 || m_pressedStar >= 0 || m_dragStarted || !m_drag)
        return;
    // Set before the callback, so that a movement delivered while it runs cannot start a second
    // drag; it also marks the coming release as the drag's end.
    m_dragStarted = true;
    m_drag(event->position().toPoint());
}

void ThumbnailItemContentView::contextMenuEvent(QContextMenuEvent* event) {
    if (m_contextMenu)
        m_contextMenu(event->globalPos());
}

void ThumbnailItemContentView::mouseReleaseEvent(QMouseEvent* event) {
    // The release that ends a drag neither rates nor selects.
    if (std::exchange(m_dragStarted, false)) {
        m_pressedStar = -1;
        return;
    }
    // A star counts only if press and release hit the same one. Pressing a star and letting go
    // elsewhere does nothing, while a press outside the stars remains a cell click even if
    // released over one.
    const int star = starAt(event->position().toPoint());
    if (star >= 0 && star == m_pressedStar) {
        // Star 1 toggles: a click on the lit single star turns it off.
        onClickStar(star, star == 1 ? !m_state.star1On : true);
    } else if (m_pressedStar < 0 && m_mouseUp) {
        m_mouseUp(event->modifiers());
    }
    m_pressedStar = -1;
}

void ThumbnailItemContentView::drawIcon(QPainter& painter, const std::string& name, const QRect& rect,
                                        bool enabled) {
    const QImage icon = UIUtility::image(name);
    if (icon.isNull())
        return;
    painter.setOpacity(enabled ? 1.0 : 0.4);
    // Scales to fit and anchors at the top left: a 72 by 56 image in a 36 by 14 slot is drawn 18
    // by 14.
    painter.drawImage(QRect(rect.topLeft(), icon.size().scaled(rect.size(), Qt::KeepAspectRatio)), icon);
    painter.setOpacity(1.0);
}

void ThumbnailItemContentView::paintImageMarks(QPainter& painter) {
    const QRect image = imageRect();
    int x = image.left() + 2;
    if (!m_state.extensionIcon.empty()) {
        drawIcon(painter, m_state.extensionIcon, QRect(x, image.bottom() - 14, 36, 14));
        // Icon width 36 plus a gap of 2.
        x += 38;
    }
    if (!m_state.multiRawIcon.empty())
        drawIcon(painter, m_state.multiRawIcon, QRect(x, image.bottom() - 14, 16, 14));
    // Uses the same place as the extension icon; updateItem fills one of the two at most.
    if (!m_state.typeBadge.empty() && !m_state.typeBadgeHidden)
        drawIcon(painter, m_state.typeBadge, QRect(image.left() + 2, image.bottom() - 14, 36, 14));
    if (!m_state.profileIcon.empty())
        drawIcon(painter, m_state.profileIcon, QRect(image.right() - 16, image.top() + 2, 16, 16),
                 m_state.profileEnabled);
    // Sits left of the profile icon's place with a gap of 2, whether or not that icon is drawn.
    if (m_state.warning)
        drawIcon(painter, "WARNING_N", QRect(image.right() - 34, image.top() + 2, 16, 16));
    if (!m_state.pixelShiftText.empty()) {
        painter.setPen(m_state.pixelShiftColor);
        painter.drawText(image.adjusted(0, 2, -2, 0), Qt::AlignRight | Qt::AlignTop,
                         QString::fromStdString(m_state.pixelShiftText));
    }
}

void ThumbnailItemContentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Grey(10));
    // The inset leaves a 2 pixel frame, which the link and active borders then paint over. The
    // active border comes last and covers the link borders.
    painter.fillRect(rect().adjusted(2, 2, -2, -2), Grey(m_state.baseGrey));
    if (m_state.orwLinkBorder)
        painter.fillRect(QRect(0, 0, width(), 2), Grey(m_state.orwLinkBorderGrey));
    if (m_state.jpgLinkBorder) {
        // With the right border shown, the top line stops 2 pixels short and the vertical strip
        // fills the corner; hidden, the line runs to the cell's edge.
        const int right = m_state.jpgLinkRightBorderHidden ? width() : width() - 2;
        painter.fillRect(QRect(0, 0, right, 2), Grey(m_state.jpgLinkBorderGrey));
        if (!m_state.jpgLinkRightBorderHidden)
            painter.fillRect(QRect(width() - 2, 0, 2, height()), Grey(m_state.jpgLinkBorderGrey));
    }
    if (m_state.activeBorder) {
        painter.setPen(QPen(QColor(31, 235, 204), 2));
        // A pen 2 wide is centred on its line, so the inset by 1 keeps the border from being cut
        // off at the widget's edge.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
    if (m_state.labelShown) {
        painter.setPen(m_state.labelColor);
        const QFontMetrics metrics(font());
        painter.drawText(labelRect(), Qt::AlignCenter,
                         metrics.elidedText(m_state.labelText, Qt::ElideMiddle, labelRect().width()));
    }
    if (!m_state.starsHidden)
        for (int tag = 0; tag < 6; ++tag)
            drawIcon(painter, m_state.starImages[tag], starRect(tag), m_state.starEnabled[tag]);
}
