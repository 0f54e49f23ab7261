// What a thumbnail cell shows besides the picture: type and state icons, the file name, the
// borders of the active file and of linked files, the pixel-shift counter and the rating stars.
// The state is computed from the file's record into a plain record the widget paints.
#pragma once

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <utility>

class FileController;
class PLRFileInfo;
class ThumbnailImageView;

class ThumbnailContentDelegate {
public:
    virtual ~ThumbnailContentDelegate() = default;
    virtual void delegateThumbnailContentSetRating(const std::string& fileID, int64_t rating) = 0;
    // True when the file stands alone in the shown list, false when it is shown linked.
    virtual bool delegateThumbnailContentIsExistParent(const std::string& fileID) = 0;
};

// Everything the widget paints; image names are those of the application's image folder.
struct ThumbnailContentState {
    std::string extensionIcon; // empty: hidden
    std::string multiRawIcon;
    std::string typeBadge;
    bool typeBadgeHidden = true;
    std::string pixelShiftText; // empty: hidden
    QColor pixelShiftColor = Qt::white;
    bool orwLinkBorder = false;
    int orwLinkBorderGrey = 90;
    bool jpgLinkBorder = false;
    int jpgLinkBorderGrey = 90;
    bool jpgLinkRightBorderHidden = false;
    bool labelShown = false;
    QString labelText;
    QString toolTip;
    QColor labelColor = QColor(200, 200, 200);
    std::string profileIcon; // empty: hidden
    bool profileEnabled = false;
    bool warning = false;
    bool activeBorder = false;
    int baseGrey = 30;
    bool starsHidden = false;
    std::array<std::string, 6> starImages{};
    std::array<bool, 6> starEnabled{true, true, true, true, true, true};
    bool star1On = false;
};

// What the content views use of the application; set once at start-up.
struct ThumbnailContentServices {
    FileController* registry = nullptr;
    std::function<int32_t()> processingStatus;
    // The layout settings' filter condition.
    std::function<uint32_t()> filterCondition;
};

class ThumbnailItemContentView : public QWidget {
public:
    static constexpr uint32_t kLinkedDisplayBit = 0x8000;
    static constexpr int kStarSize = 16;
    static constexpr int kLabelHeight = 14;
    static void SetServices(ThumbnailContentServices services);

    explicit ThumbnailItemContentView(QWidget* parent = nullptr);
    ~ThumbnailItemContentView() override;

    std::string fileID() const { return m_fileID; }
    void setFileID(const std::string& fileID) { m_fileID = fileID; }
    ThumbnailContentDelegate* delegate() const { return m_delegate; }
    void setDelegate(ThumbnailContentDelegate* delegate) { m_delegate = delegate; }
    ThumbnailImageView* thumbnailImageView() const { return m_imageView; }
    const ThumbnailContentState& state() const { return m_state; }
    bool isSelected() const { return m_isSelected; }
    bool isActive() const { return m_isActive; }
    bool isNeedUpdateState() const { return m_isNeedUpdateState; }

    void setInitState();
    void updateItem();
    void setSelectedThumbnailColor(bool selected);
    void setActiveBorderHide(bool hide);
    void setOrwLinkRightBorderHidden(bool hidden);
    void setWarningHidden() {
        m_state.warning = false;
        update();
    }
    // Takes over the reference of info (may be null).
    void updateOrwLinkBorder(PLRFileInfo* info);
    QColor getLblTextColor(const std::string& fileID, PLRFileInfo* info);
    bool isTIFFIconHidden() const;
    void setThumbnailPixelShiftFrameCount(int64_t frame, int64_t total);
    void setRatingStarImage(int64_t rating, int64_t ovRating);
    // starOn: star 1's on state after the click.
    void onClickStar(int tag, bool starOn);
    // Star hit by a point in widget coordinates, or -1.
    int starAt(const QPoint& point) const;
    QRect imageRect() const;
    // A click outside the stars, handed to the cell with the modifiers it was made with.
    void setMouseUpHandler(std::function<void(Qt::KeyboardModifiers)> handler) {
        m_mouseUp = std::move(handler);
    }
    // The context menu at a global position, and a drag that starts at a point of the widget.
    void setContextMenuHandler(std::function<void(const QPoint&)> handler) {
        m_contextMenu = std::move(handler);
    }
    void setDragHandler(std::function<void(const QPoint&)> handler) { m_drag = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    PLRFileInfo* lookUp() const;
    QRect starRect(int tag) const;
    QRect labelRect() const;
    void drawIcon(class QPainter& painter, const std::string& name, const QRect& rect, bool enabled = true);
    // The marks that lie on the image (type, profile, warning, pixel shift), in this view's
    // coordinates; painted by a layer above the image view.
    void paintImageMarks(class QPainter& painter);

    std::string m_fileID;
    bool m_isSelected = false;
    bool m_isActive = false;
    bool m_isFinishedInitColor = false;
    bool m_isNeedUpdateState = false;
    int m_pressedStar = -1;
    ThumbnailContentDelegate* m_delegate = nullptr;
    ThumbnailImageView* m_imageView;
    QWidget* m_imageMarks;
    ThumbnailContentState m_state;
    std::function<void(Qt::KeyboardModifiers)> m_mouseUp;
    std::function<void(const QPoint&)> m_contextMenu;
    std::function<void(const QPoint&)> m_drag;
    bool m_dragStarted = false;
};
