/*
 * Shows the preview panes as Qt widgets, turning Qt input into pane events and pane state back
 * into geometry, painting and cursors. A pointer event reaches PreviewPaneWidget's filter, is
 * converted to y-up pane coordinates, goes to the pane's content view, and pointerChanged() then
 * redraws from the pane's state. PreviewPainWidget hosts the pane widgets and places them when its
 * container asks. Handlers may remove the very pane they run for, so HandlerScope counts running
 * handlers and removed widgets are destroyed by a posted call once that count is zero. A pane
 * object must outlive its widget, which holds it by reference.
 */
#include "PreviewPainWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWindow>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "CImageView.h"
#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "CustomScrollView.h"
#include "PreviewView.h"

namespace {

constexpr int kArrangeMilliseconds = 200;
constexpr int kSlideMilliseconds = 150;
// Gap between the multi-raw mark and the text that follows it in the overlay.
constexpr double kMultiRawLabelOffset = 8.0;
const QColor kGrey128(128, 128, 128);
const QColor kActiveColor(0x1f, 0xeb, 0xcc);

// Scroll bars the style keeps shown take room of their own; transient ones lie over the content.
bool LegacyScrollers(const QWidget& widget) {
    return widget.style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, &widget) == 0;
}

// Draws the text twice, the dark copy 2 points down and right. The text is shortened once for both
// passes, so the shadow matches the letters even when the middle is cut out.
void DrawShadowedText(QPainter& p, const QRect& rect, const QString& text) {
    QString shown = p.fontMetrics().elidedText(text, Qt::ElideMiddle, rect.width());
    p.setPen(QColor(0, 0, 0, 128));
    p.drawText(rect.translated(2, 2), Qt::AlignLeft | Qt::AlignVCenter, shown);
    p.setPen(Qt::white);
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

QColor ColorOf(const PreviewColor& c) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

// A path of the document view (y up) in the document widget's coordinates.
QPainterPath PainterPath(const PreviewPath& path, double height) {
    QPainterPath out;
    // Painting counts y from the top, so each point is mirrored in the document height: in a
    // document 600 high, a point at y 100 is drawn at 500.
    const auto at = [height](QuadPoint p) { return QPointF(p.real(), height - p.imag()); };
    for (const PreviewPath::Element& e : path.elements()) {
        switch (e.kind) {
        case PreviewPath::ElementKind::Move:
            out.moveTo(at(e.points[0]));
            break;
        case PreviewPath::ElementKind::Line:
            out.lineTo(at(e.points[0]));
            break;
        case PreviewPath::ElementKind::Curve:
            // The first two points are the control points and the third is where the curve ends,
            // the order cubicTo() expects.
            out.cubicTo(at(e.points[0]), at(e.points[1]), at(e.points[2]));
            break;
        case PreviewPath::ElementKind::Close:
            out.closeSubpath();
            break;
        }
    }
    return out;
}

QPen LayerPen(const CropShapeLayer& layer) {
    QPen pen(ColorOf(layer.stroke), layer.lineWidth);
    if (!layer.dashPattern.empty() && layer.lineWidth > 0.0) {
        // Qt counts dashes in pen widths.
        QList<qreal> dashes;
        for (double d : layer.dashPattern)
            dashes.push_back(d / layer.lineWidth);
        pen.setDashPattern(dashes);
        pen.setDashOffset(layer.dashPhase / layer.lineWidth);
    }
    return pen;
}

} // namespace

// Paints the turned image while crop or rotation is active, the crop mask, frame and grid, and the
// rotation or level line, all in the document view's coordinates.
class PreviewPaneWidget::CropView : public QWidget {
public:
    CropView(PreviewView& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
        // This view lies over the image view, so it must not fill its own background: where
        // nothing is painted here, the plain image shows through.
        setAttribute(Qt::WA_NoSystemBackground);
        // Moves without a pressed button are needed for the cursor and for hover handling; Qt
        // reports them only with tracking on.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const PreviewGeometry& g = pane_.geometry();
        const double height = g.documentFrame.height;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // While the angle changes the low-quality copy is turned.
        const QImage& turnedImage =
            g.rotateView && g.rotateView->showsLowQualityImage && !g.rotateImage.isNull()
                ? g.rotateImage
                : pane_.shownImage();
        if (g.rotateView && !turnedImage.isNull()) {
            const TurnedLayer& layer = g.rotateView->layer;
            const double w = layer.bounds.width;
            const double h = layer.bounds.height;
            p.save();
            // The painter's origin moves to the layer's anchor point, so the turn below happens
            // around that point and the image is then placed relative to it.
            p.translate(layer.position.real(), height - layer.position.imag());
            // The layer's angle is in radians and measured with y up. QPainter turns in degrees
            // with y down, hence the factor and the changed sign.
            p.rotate(-layer.rotation * 180.0 / 3.14159265358979323846);
            // Places the image so that its anchor falls on the origin. An anchor of (0.5, 0.5) on
            // a 400 by 300 layer gives a target from (-200, -150); the y part is counted from the
            // bottom, hence one minus it.
            const QRectF target(-layer.anchorPoint.real() * w, -(1.0 - layer.anchorPoint.imag()) * h, w, h);
            p.drawImage(target, turnedImage);
            p.restore();
        }
        const CropLayerState& layers = g.cropLayers;
        if (layers.maskViewPresent && layers.maskLayer.present && layers.maskLayer.attached) {
            QPainterPath mask = PainterPath(layers.maskLayer.path, height);
            // With odd-even filling, a region enclosed by two nested outlines stays unpainted, so
            // a mask path made of an outer and an inner outline leaves the inner area clear.
            mask.setFillRule(Qt::OddEvenFill);
            p.fillPath(mask, ColorOf(layers.maskLayer.fill));
        }
        // The lines come after the mask, so they are not dimmed by it. The layers are drawn in
        // this order, a later one over an earlier one.
        for (const CropShapeLayer* layer : {&layers.lineLayer, &layers.gridLayer1, &layers.gridLayer2}) {
            if (!layers.maskViewPresent || !layer->present || !layer->attached || layer->path.isEmpty())
                continue;
            // Opacity stays set on the painter, so each layer and the guide line below set their
            // own instead of inheriting the last one.
            p.setOpacity(layer->opacity);
            p.strokePath(PainterPath(layer->path, height), LayerPen(*layer));
        }
        if (const std::optional<PreviewGuideLine>& line = pane_.rotateLine()) {
            p.setOpacity(line->opacity);
            p.setPen(QPen(Qt::white, line->lineWidth));
            p.drawLine(QPointF(line->from.real(), height - line->from.imag()),
                       QPointF(line->to.real(), height - line->to.imag()));
        }
    }

private:
    PreviewView& pane_;
};

// Paints the pane's overlays over the image; never takes the pointer.
class PreviewPaneWidget::Overlay : public QWidget {
public:
    Overlay(PreviewView& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
        // The overlay covers the whole pane and lies on top of the scroll view; without this flag
        // it would take the clicks and moves meant for the image.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const PreviewOverlays& o = pane_.overlays();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!o.activeBorderHidden) {
            p.setPen(QPen(kActiveColor, 2.0));
            // A pen 2 wide reaches 1 point to either side of its line. Moving the rectangle in by
            // 1 keeps the full border inside the widget instead of having its outer half clipped.
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        if (!o.activeBarHidden) {
            // A third of the width but at most 120: a pane 300 wide gets a bar of 100 starting at
            // x 100, a pane 600 wide one of 120 starting at x 240.
            const int barWidth = std::min(width() / 3, 120);
            p.fillRect(QRect((width() - barWidth) / 2, 0, barWidth, 3), kActiveColor);
        }
        // Left edge for the file name and the pixel shift text. It moves right past the multi-raw
        // mark when that is drawn, so both lines of text stay aligned with each other.
        double x = 10.0;
        if (!o.multiRawHidden && o.multiRaw) {
            QImage mark = UIUtility::image("NAME_MULTIRAW");
            p.drawImage(QPointF(x, 10.0), mark);
            x += mark.width() + kMultiRawLabelOffset;
        }
        if (!o.fileNameHidden && !o.fileName.empty())
            DrawShadowedText(p, QRect(static_cast<int>(x), 8, width() / 2, 20),
                             QString::fromStdString(o.fileName));
        if (!o.pixelShiftHidden && !o.pixelShiftText.empty())
            DrawShadowedText(p, QRect(static_cast<int>(x), 28, width() / 2, 20),
                             QString::fromStdString(o.pixelShiftText));
        if (!o.beforeMarkHidden || !o.afterMarkHidden) {
            // One tag serves both marks. If neither is hidden, the before mark wins.
            const QString mark =
                Localizer::text(o.beforeMarkHidden ? "PREVIEW_MARK_AFTER" : "PREVIEW_MARK_BEFORE");
            const QRect tag(width() - 90, 8, 80, 20);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 128));
            p.drawRoundedRect(tag, 4, 4);
            p.setPen(Qt::white);
            p.drawText(tag, Qt::AlignCenter, mark);
        }
        if (!o.areaNumberHidden && !o.areaNumberImage.isNull())
            p.drawImage(QPointF(width() - o.areaNumberImage.width() - 10.0, 10.0), o.areaNumberImage);
        // The error picture also stands for a refused picture. It and the unsupported picture are
        // tested separately, and when both apply the latter is painted over the former.
        if (!o.imgErrorHidden || o.pictureRefused)
            DrawCentred(p, UIUtility::image("ERROR_PIC"));
        if (!o.unsupportWarningHidden)
            DrawCentred(p, UIUtility::image("PREVIEW_UNSUPPORTED"));
    }

private:
    // The overlay covers the scroll view: centred in it.
    void DrawCentred(QPainter& p, const QImage& picture) const {
        // A picture larger than the overlay gets a negative offset and is cut equally on opposite
        // sides.
        p.drawImage(QPointF((width() - picture.width()) / 2.0, (height() - picture.height()) / 2.0), picture);
    }

    PreviewView& pane_;
};

// The pane's key and left-mouse-up monitors: an application-wide filter while the pane is in the
// crop family. A swallowed key goes no further.
class PreviewPaneWidget::EventMonitor : public QObject {
public:
    explicit EventMonitor(PreviewPaneWidget& owner) : owner_(owner) { qApp->installEventFilter(this); }
    ~EventMonitor() override { qApp->removeEventFilter(this); }

    // Removes the monitor; one that is handling an event (whose handling may end crop mode and so
    // remove it) goes when that handling is done.
    static void Drop(EventMonitor* monitor) {
        if (monitor == nullptr)
            return;
        // The filter is taken off at once even if the object must live on, so a dropped monitor
        // receives no further events.
        qApp->removeEventFilter(monitor);
        // From here a busy monitor owns itself: the caller gives up its pointer, and eventFilter()
        // deletes the object when its outermost call ends.
        if (monitor->depth_ > 0)
            monitor->dropped_ = true;
        else
            delete monitor;
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // A modal loop run by the handling may bring events here again.
        ++depth_;
        const bool swallow = handle(receiver, event);
        --depth_;
        // Handling can end crop mode or destroy the owner, and either way the monitor has been
        // dropped. This branch therefore leaves without using owner_, and after the delete only
        // the local result is read.
        if (dropped_) {
            // Inner calls of a nested event loop only unwind; the object goes with the outermost
            // one, as the calls below it on the stack still use its members.
            if (depth_ == 0)
                delete this;
            return swallow;
        }
        if (changed_)
            owner_.pointerChanged();
        return swallow;
    }

private:
    // Decides whether the event is the pane's and, if so, passes it to act() once. The result
    // tells eventFilter() whether to stop the event; false lets it travel on as usual.
    bool handle(const QObject* receiver, QEvent* event) {
        changed_ = false;
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::MouseButtonRelease)
            return false;
        // An open menu owns the keyboard: its Escape closes the menu and nothing else. A pop-up
        // list closes on the key's shortcut check, before the key itself comes to its window.
        if (type == QEvent::KeyPress && (QApplication::activePopupWidget() != nullptr || InPopUp(receiver)))
            return false;
        // A key typed into another window, such as an alert over the crop, is that window's.
        if (type == QEvent::KeyPress && !InWindowOf(receiver, owner_))
            return false;
        // An event passed on to a parent widget comes by again. Events made by the program carry
        // no time and may reuse an earlier one's address: the type tells a key from a click there.
        const auto* input = static_cast<QInputEvent*>(event);
        const Seen seen{input, input->timestamp(), type};
        if (seen == last_)
            return swallowed_;
        // Recorded before the text field test. A Return that the field passes on to its parent is
        // then recognised there and let through again, although the parent is no text field.
        last_ = seen;
        swallowed_ = false;
        // Return typed into a text field, such as the angle, is the field's: it sets the value.
        if (type == QEvent::KeyPress && qobject_cast<const QLineEdit*>(receiver) != nullptr) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return false;
        }
        const bool swallow = act(event);
        // A modal dialog run by the handling records its own events: this one is known again when
        // it passes on to a parent, and asks nothing twice.
        last_ = seen;
        // Remembered with the event, so that a second sight of it gets the same answer without
        // acting on the pane again.
        swallowed_ = swallow;
        return swallow;
    }

    // Translates the Qt event into the pane's own form and calls the pane's monitor. Keys other
    // than Return, Enter and Escape, and releases of other buttons, return before the pane is
    // touched and cause no redraw.
    bool act(QEvent* event) {
        const QEvent::Type type = event->type();
        PreviewView& pane = owner_.pane_;
        PreviewEvent e;
        bool swallow = false;
        if (type == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Return:
                e.keyCode = kKeyReturn;
                break;
            case Qt::Key_Enter:
                e.keyCode = kKeyEnter;
                break;
            case Qt::Key_Escape:
                e.keyCode = kKeyEscape;
                break;
            default:
                return false;
            }
            e.isARepeat = key->isAutoRepeat();
            // The pane answers false for a key that is to go no further, hence the inversion.
            swallow = !pane.monitorKeyDown(e);
        } else {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            // The receiver can be a widget anywhere in the application, so the position is taken
            // on the screen and mapped into this pane; it may lie outside the pane. The release
            // itself is not swallowed, and its receiver still gets it.
            const QPointF local = owner_.mapFromGlobal(mouse->globalPosition());
            e.locationInWindow = owner_.toContent(&owner_, local);
            pane.monitorMouseUp(e, e.locationInWindow);
        }
        // Set after the pane has been called: an event handled in a nested loop meanwhile passes
        // through handle(), which clears the flag.
        changed_ = true;
        return swallow;
    }

    // Qt offers a key first to the native window and then to the focus widget, so both kinds of
    // receiver are compared. An object that is neither counts as belonging to the pane's window.
    static bool InWindowOf(const QObject* receiver, const QWidget& owner) {
        if (const auto* widget = qobject_cast<const QWidget*>(receiver))
            return widget->window() == owner.window();
        if (const auto* window = qobject_cast<const QWindow*>(receiver))
            return window == owner.window()->windowHandle();
        return true;
    }

    static bool InPopUp(const QObject* receiver) {
        if (const auto* widget = qobject_cast<const QWidget*>(receiver))
            return widget->window()->windowType() == Qt::Popup;
        if (const auto* window = qobject_cast<const QWindow*>(receiver))
            return window->type() == Qt::Popup;
        return false;
    }

    // Key codes of the monitors' table.
    static constexpr int kKeyReturn = 36;
    static constexpr int kKeyEnter = 76;
    static constexpr int kKeyEscape = 53;
    PreviewPaneWidget& owner_;
    struct Seen {
        // Used only for comparing addresses and not followed: the event is normally gone when the
        // next one arrives.
        const QInputEvent* event = nullptr;
        quint64 timestamp = 0;
        QEvent::Type type = QEvent::None;
        bool operator==(const Seen&) const = default;
    };
    Seen last_;
    bool swallowed_ = false;
    bool changed_ = false;
    // Number of eventFilter() calls of this monitor now on the stack; above 1 when handling has
    // started an event loop of its own.
    int depth_ = 0;
    // Set by Drop() while handling is in progress, and read when it unwinds.
    bool dropped_ = false;
};

// The rating strip: the zero-star button and five stars; over it the content view leaves the
// cursor alone.
class PreviewPaneWidget::RatingBackgroundView : public QWidget {
public:
    static constexpr int kStar = 18;
    RatingBackgroundView(PreviewPaneWidget& owner) : QWidget(&owner), owner_(owner) {
        // Over the strip the arrow shows, whatever the pane chose.
        setCursor(Qt::ArrowCursor);
        // Six squares of 18 make the strip 108 by 22. The button for a rating sits at its tag
        // times 18, so the one for three stars starts at x 54. refreshRating() uses this size to
        // centre the strip.
        resize(6 * kStar, kStar + 4);
        for (int tag = 0; tag <= 5; ++tag) {
            auto* star = new QToolButton(this);
            star->setAutoRaise(true);
            star->setGeometry(tag * kStar, 2, kStar, kStar);
            star->setIconSize(QSize(14, 14));
            QObject::connect(star, &QToolButton::clicked, this, [this, tag] {
                owner_.pane_.onClickStar(tag);
                owner_.pointerChanged();
            });
            stars_[tag] = star;
        }
        // The zero-star button keeps this dot whatever the rating; show() changes buttons 1 to 5
        // only.
        stars_[0]->setIcon(QIcon(QPixmap::fromImage(UIUtility::image("STAR_DOT_P"))));
    }
    // Lights the stars up to the rating: 3 turns on stars 1, 2 and 3 and turns off 4 and 5. This
    // name hides QWidget::show() for the class, so visibility is set through setVisible().
    void show(const PreviewOverlays& o) {
        for (int k = 1; k <= 5; ++k)
            stars_[k]->setIcon(o.rating >= k ? on_ : off_);
    }

protected:
    void enterEvent(QEnterEvent*) override {
        owner_.pane_.content().delegateRatingbackgroundViewMouseEnter();
    }
    void leaveEvent(QEvent*) override { owner_.pane_.content().delegateRatingbackgourndViewMouseExit(); }

private:
    PreviewPaneWidget& owner_;
    QToolButton* stars_[6] = {};
    const QIcon on_{QPixmap::fromImage(UIUtility::image("STAR_ON_P"))};
    const QIcon off_{QPixmap::fromImage(UIUtility::image("STAR_OFF_P"))};
};

// Builds the button picture from a left end, a repeated middle and a right end. State 1 selects
// the pressed set, and other values the normal one.
QImage createUpdatePreviewButtonBackgroundImage(const QSize& size, int state) {
    const char* const normal[] = {"APPLY_N_L", "APPLY_N_M", "APPLY_N_R"};
    const char* const pressed[] = {"APPLY_D_L", "APPLY_D_M", "APPLY_D_R"};
    const char* const* names = state == 1 ? pressed : normal;
    const QImage left = UIUtility::image(names[0]);
    const QImage middle = UIUtility::image(names[1]);
    const QImage right = UIUtility::image(names[2]);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // A missing slice or an empty size gives back the transparent picture. Leaving here also keeps
    // the divisions by the slice heights below from meeting a zero.
    if (left.isNull() || middle.isNull() || right.isNull() || size.isEmpty())
        return out;
    const double w = size.width();
    const double h = size.height();
    // The ends keep their proportions at the button's height: a slice 20 by 56 becomes 10 wide on
    // a button 28 high.
    const double leftWidth = left.width() * (h / left.height());
    const double rightWidth = right.width() * (h / right.height());
    QPainter p(&out);
    p.drawImage(QRectF(0, 0, leftWidth, h), left);
    // The space between the ends, less one point. For a button 100 wide with ends of 10 this is
    // 79, which is also the number of tiles drawn; the right end then starts at 89.
    const double n = w - (leftWidth + rightWidth) - 1.0;
    for (int i = 0; i < n; ++i)
        p.drawImage(QRectF(leftWidth + i * middle.width(), 0, middle.width(), h), middle);
    p.drawImage(QRectF(w - rightWidth - 1.0, 0, rightWidth, h), right);
    return out;
}

// The update-preview button: a caption over a three-slice picture, built once at its first size.
class PreviewPaneWidget::UpdatePreviewButton : public QPushButton {
public:
    static constexpr int kHeight = 28;
    UpdatePreviewButton(PreviewPaneWidget& owner) : QPushButton(&owner), owner_(owner) {
        // Reached by Tab; a click leaves the focus where it was, so the arrow keys still step the strip.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::ArrowCursor);
        setFlat(true);
        QFont font = this->font();
        font.setPointSizeF(16.0);
        setFont(font);
        setText(Localizer::text("UPDATE_PREVIEW_IMAGE_BUTTON_CAPTION"));
        QObject::connect(this, &QPushButton::clicked, this, [this] {
            owner_.pane_.onPushUpdatePreview();
            owner_.pointerChanged();
        });
    }
    // Measured with the font set above. resizeEvent() hands it to the pane, which holds the frame
    // the button is later given.
    double captionWidth() const { return QFontMetricsF(font()).horizontalAdvance(text()); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (normal_.isNull()) {
            normal_ = createUpdatePreviewButtonBackgroundImage(size(), 0);
            pressed_ = createUpdatePreviewButtonBackgroundImage(size(), 1);
        }
        QPainter p(this);
        p.drawImage(0, 0, isDown() ? pressed_ : normal_);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    void enterEvent(QEnterEvent*) override { owner_.pane_.content().delegateUpdatePreviewButtonMouseEnter(); }
    void leaveEvent(QEvent*) override { owner_.pane_.content().delegateUpdatePreviewButtonMouseExit(); }

private:
    PreviewPaneWidget& owner_;
    QImage normal_;
    QImage pressed_;
};

// After a press that made the pane active at once: the second press of a double click belongs to the
// pane whatever covers it by then (the busy overlay of the step the activation started), as it would
// had the press been held back for the click delay; so does its release.
class PreviewPaneWidget::DoubleClickFollower : public QObject {
public:
    explicit DoubleClickFollower(PreviewPaneWidget& owner) : owner_(owner) { qApp->installEventFilter(this); }
    ~DoubleClickFollower() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The press can make the container remove this very pane. The scope postpones the
        // destruction of its widget, so owner_ can still be used after the pane has been called.
        const PreviewPainWidget::HandlerScope scope(qobject_cast<PreviewPainWidget*>(owner_.parentWidget()));
        // Another window's click, or a click of the other button, is none of the pair's.
        if (widget == nullptr || widget->window() != owner_.window() || mouse->button() != Qt::LeftButton)
            return false;
        // The receiver may be a widget lying over the pane, so the position goes through screen
        // coordinates rather than through the receiver.
        const QPointF local = owner_.mapFromGlobal(mouse->globalPosition());
        PreviewEvent e;
        e.locationInWindow = owner_.toContent(&owner_, local);
        if (type == QEvent::MouseButtonRelease) {
            // The release of the first press passes here too. It is left to the ordinary path;
            // only the release that belongs to the taken second press is handled here.
            if (!taken_)
                return false;
            owner_.pane_.content().mouseUp(e);
            finish();
            return true;
        }
        // Qt sends a double-click event in place of the second press, so a plain press means that
        // no double click followed. A press outside the pane, or one after the pair's second, ends
        // the watch as well.
        if (type == QEvent::MouseButtonPress || taken_ || !owner_.rect().contains(local.toPoint())) {
            finish();
            return false;
        }
        taken_ = true;
        e.clickCount = 2;
        owner_.pane_.content().mouseDown(e);
        owner_.pointerChanged();
        // Stops the event, so the widget covering the pane does not react to the same press.
        return true;
    }

private:
    // Posted: the filter may be running.
    void finish() {
        qApp->removeEventFilter(this);
        // Cleared right away: leftPress() and the destructor delete whatever follower_ points to,
        // and this object will be gone by then.
        if (owner_.follower_ == this)
            owner_.follower_ = nullptr;
        deleteLater();
    }

    PreviewPaneWidget& owner_;
    bool taken_ = false;
};

// Turns a y-up rectangle into Qt's y-down form for a parent of the given height. In a parent 100
// high, a rectangle at y 10 with height 20 gets its top at 100 - 10 - 20 = 70. Position and size
// are each rounded to whole points.
QRect FlippedRect(const PreviewRect& r, double height) {
    return QRect(static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(height - r.y - r.height)),
                 static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height)));
}

PreviewPaneWidget::PreviewPaneWidget(PreviewView& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
    scrollView_ = new CustomScrollView(this);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setWidgetResizable(false);
    QPalette palette = scrollView_->palette();
    palette.setColor(QPalette::Window, kGrey128);
    scrollView_->setPalette(palette);
    scrollView_->setBackgroundRole(QPalette::Window);
    document_ = new QWidget;
    document_->setAutoFillBackground(true);
    document_->setPalette(palette);
    imageView_ = new CImageView(document_);
    // Created after the image view in the same parent and so stacked above it; pointer events over
    // the image arrive here first.
    cropView_ = new CropView(pane_, document_);
    // The scroll view takes ownership of the document, and with it of the image and crop views, so
    // none of them is deleted by hand.
    scrollView_->setWidget(document_);
    overlay_ = new Overlay(pane_, this);
    ratingStrip_ = new RatingBackgroundView(*this);
    updatePreviewButton_ = new UpdatePreviewButton(*this);
    updatePreviewButton_->resize(100, UpdatePreviewButton::kHeight);
    pane_.contentView = this;
    pane_.setEventMonitorHook([this](bool installed) { setEventMonitorInstalled(installed); });
    // The hook reports changes from now on only. A pane that already has its monitors when this
    // widget is made is picked up here.
    setEventMonitorInstalled(pane_.hasEventMonitors());
    setMouseTracking(true);
    // Clicks reported late and automatic scrolling change the pane on a timer.
    pane_.setRedisplay([this] { pointerChanged(); });
    // The pointer is reported to whichever of these widgets is under it, so all four are watched
    // and eventFilter() brings their positions into one coordinate system.
    for (QWidget* target : {scrollView_->viewport(), document_, static_cast<QWidget*>(imageView_),
                            static_cast<QWidget*>(cropView_)}) {
        target->setMouseTracking(true);
        target->installEventFilter(this);
    }
    scrollView_->horizontalScrollBar()->installEventFilter(this);
    scrollView_->verticalScrollBar()->installEventFilter(this);
    pane_.content().legacyScrollers = LegacyScrollers(*scrollView_->horizontalScrollBar());
    connect(scrollView_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // refresh() sets the bars to rounded values. Without this test a clip origin of 10.4 would
        // put the bar at 10 and come back to the pane as 10.0.
        if (placingBars_)
            return;
        const PreviewGeometry& g = pane_.geometry();
        pane_.scrollClipTo({static_cast<double>(value), g.clipBounds.y});
    });
    connect(scrollView_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (placingBars_)
            return;
        // The scroll bar counts from the top, the clip origin from the bottom.
        const PreviewGeometry& g = pane_.geometry();
        // For a document 1000 high seen through a clip of 400, bar value 0 gives origin 600, the
        // top of the image, and value 600 gives 0, the bottom. The lower limit below absorbs a bar
        // value that rounding or the bar's own range takes a little too far.
        double y = g.documentFrame.height - g.clipBounds.height - value;
        pane_.scrollClipTo({g.clipBounds.x, std::max(0.0, y)});
    });
}

// Brings the child widgets in line with the pane's present state. It can be called at any time and
// repeatedly; a pending slide is taken from the pane, so it plays once.
void PreviewPaneWidget::refresh() {
    const PreviewGeometry& g = pane_.geometry();
    const double ratio = devicePixelRatioF();
    // The box is stored before the zoom request below, so a decode begun from here on finds the
    // size that matches the present layout and screen.
    if (auto* container = qobject_cast<PreviewPainWidget*>(parentWidget()))
        container->container().setPictureBox(pane_.previewIndex, pane_.pictureBox(ratio));
    pane_.askPictureForZoom(ratio);
    scrollView_->setGeometry(rect());
    overlay_->setGeometry(rect());
    overlay_->raise();
    const bool fit = g.currentScaleValue == kZoomStepFit;
    scrollView_->setHorizontalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    scrollView_->setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The document must have its new size before the scroll bars are set further down. Their range
    // follows from it, and a bar cuts a value down to its range.
    document_->resize(static_cast<int>(std::lround(g.documentFrame.width)),
                      static_cast<int>(std::lround(g.documentFrame.height)));
    imageView_->setImage(pane_.shownImage());
    const QRect imageRect = FlippedRect(g.imageViewFrame, g.documentFrame.height);
    // Compared before the new geometry is set, as afterwards the two would be equal.
    const bool imageMoved = imageView_->geometry() != imageRect;
    imageView_->setGeometry(imageRect);
    if (const std::optional<int> side = pane_.takePendingSlide()) {
        // A push of 0.15 s from the left or the right.
        auto* slide = new QPropertyAnimation(imageView_, "pos", imageView_);
        slide->setDuration(kSlideMilliseconds);
        // The image starts one image width away: one 800 wide starts 800 points to the left for
        // side 0 and 800 to the right otherwise, and ends at the place just set.
        const int offset = *side == 0 ? -imageRect.width() : imageRect.width();
        slide->setStartValue(imageRect.topLeft() + QPoint(offset, 0));
        slide->setEndValue(imageRect.topLeft());
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // While crop or rotation is active the turned image is painted instead.
    imageView_->setVisible(!pane_.shownImage().isNull() && !g.rotateView);
    scrollView_->setIsCropMode(pane_.scrollViewCropMode);
    cropView_->setGeometry(0, 0, document_->width(), document_->height());
    cropView_->raise();
    cropView_->update();
    {
        // The scroll bars count from the top, the clip origin from the bottom. Their signals still
        // reach the scroll view, which moves the document with them; only the pane is not told
        // back what it asked for.
        const QScopedValueRollback placing(placingBars_, true);
        scrollView_->horizontalScrollBar()->setValue(static_cast<int>(std::lround(g.clipBounds.x)));
        scrollView_->verticalScrollBar()->setValue(
            static_cast<int>(std::lround(g.documentFrame.height - g.clipBounds.height - g.clipBounds.y)));
    }
    overlay_->update();
    refreshRating();
    const PreviewOverlays& o = pane_.overlays();
    updatePreviewButton_->setGeometry(FlippedRect(o.updatePreviewButtonFrame, height()));
    updatePreviewButton_->setVisible(!o.updatePreviewButtonHidden);
    updatePreviewButton_->raise();
    // The image area, where presses of the zoom tools and the hand count, follows the image.
    if (imageMoved)
        pane_.content().updateTrackingAreas();
    setCursor(shownCursor());
}

void PreviewPaneWidget::refreshRating() {
    const PreviewOverlays& o = pane_.overlays();
    // Centred, 6 points above the lower edge: in a pane 500 wide the strip of 108 starts at x 196.
    ratingStrip_->move((width() - ratingStrip_->width()) / 2, height() - ratingStrip_->height() - 6);
    ratingStrip_->show(o);
    // A pane without a file has no rating to show, whatever its mode un-hid.
    ratingStrip_->setVisible(!o.ratingHidden && o.rating >= 0 && !pane_.currentfileID().empty());
    ratingStrip_->raise();
}

PreviewPaneWidget::~PreviewPaneWidget() {
    // Neither the follower nor the monitor has a QObject parent to delete it, and both filter the
    // whole application while referring to this widget, so they have to go here.
    delete follower_;
    setEventMonitorInstalled(false);
    // The pane may have been detached by paneRemoved() or given another widget; only a link to
    // this one is cleared. The pane must still exist at this point, which is why holdsPane()
    // counts removed widgets too.
    if (pane_.contentView == this)
        pane_.contentView = nullptr;
}

// The old monitor goes first, so a repeated request to install replaces it and the pane never has
// two handling the same key.
void PreviewPaneWidget::setEventMonitorInstalled(bool installed) {
    EventMonitor::Drop(monitor_);
    monitor_ = installed ? new EventMonitor(*this) : nullptr;
}

void PreviewPaneWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updatePreviewButton_->resize(updatePreviewButton_->width(), UpdatePreviewButton::kHeight);
    // The pane is told the measured caption width and the width available; refresh() later reads
    // the button's frame back from the pane's overlays.
    pane_.setUpdatePreviewButtonTextAttributes(updatePreviewButton_->captionWidth(), width());
    pane_.content().layout();
}

// Builds the menu from the pane's model for this one opening. Without a model no menu appears.
void PreviewPaneWidget::contextMenuEvent(QContextMenuEvent* event) {
    const std::optional<PreviewMenuModel> model = pane_.menuWillOpen();
    if (!model)
        return;
    QMenu menu(this);
    for (const PreviewMenuItem& item : model->items) {
        if (item.title.empty()) {
            // An empty title stands for a separator. It carries its tag like the other entries, so
            // it can be found in the finished menu.
            menu.addSeparator()->setData(item.tag);
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(item.title));
        action->setData(item.tag);
        if (item.tag == kPreviewMenuShowFilename) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        if (item.tag == kPreviewMenuSetRating) {
            auto* ratings = new QMenu(&menu);
            for (size_t position = 0; position < model->ratingItems.size(); ++position) {
                const PreviewMenuItem& rating = model->ratingItems[position];
                if (rating.title.empty()) {
                    ratings->addSeparator();
                    continue;
                }
                QAction* choice = ratings->addAction(QString::fromStdString(rating.title));
                const int64_t tag = rating.tag;
                // The first six positions set a rating outright and can show a check mark; later
                // ones go to doChangeRating(). Separators count as positions, so the six must stay
                // at the head of the list.
                if (position < 6) {
                    choice->setCheckable(true);
                    choice->setChecked(rating.checked);
                    connect(choice, &QAction::triggered, this, [this, tag] { pane_.doSetRating(tag); });
                } else {
                    connect(choice, &QAction::triggered, this, [this, tag] { pane_.doChangeRating(tag); });
                }
            }
            action->setMenu(ratings);
        } else if (item.tag == kPreviewMenuOpenFiles) {
            // Empty until the registry answers: the menu does not wait for it.
            action->setMenu(new QMenu(&menu));
            pane_.fillApplicationsMenu(action);
        } else {
            const int32_t tag = item.tag;
            connect(action, &QAction::triggered, this, [this, tag] { pane_.doMenuAction(tag); });
        }
    }
    // Called when the entries are in place and before the menu is shown, so the pane can still
    // adjust them.
    pane_.setMenuState(&menu);
    // Runs an event loop until the menu closes. The HandlerScope in event() is active throughout,
    // so if the pane is removed meanwhile, this widget still exists for the redraw that follows.
    menu.exec(event->globalPos());
    pointerChanged();
}

// Gives a position in this pane with y counted from the bottom: in a pane 400 high, y 100 becomes
// 300. Any other widget passed in must lie inside this one, as mapTo() requires.
QuadPoint PreviewPaneWidget::toContent(const QWidget* from, const QPointF& position) const {
    const QPointF local = from == this ? position : QPointF(from->mapTo(this, position.toPoint()));
    return {local.x(), height() - local.y()};
}

QCursor PreviewPaneWidget::shownCursor() const {
    const PreviewCursorState& state = pane_.content().cursor();
    const PreviewRect& r = state.rect;
    const QuadPoint at = pane_.content().pointer();
    // Without a rectangle the shape applies to the whole pane. Otherwise the left and lower edges
    // belong to the rectangle and the right and upper ones do not, and an empty rectangle contains
    // no point, which gives the arrow.
    const bool inside =
        !state.hasRect || (r.width > 0.0 && r.height > 0.0 && at.real() >= r.minX() && at.real() < r.maxX() &&
                           at.imag() >= r.minY() && at.imag() < r.maxY());
    if (!inside)
        return QCursor(Qt::ArrowCursor);
    // This runs at each refresh, including those from pointer moves. The last cursor is kept so
    // that a picture is loaded and scaled only when the shape changes; shape and cursor must be
    // replaced together.
    if (state.shape == cursorShape_)
        return cursor_;
    cursorShape_ = state.shape;
    cursor_ = cursorFor(state.shape);
    return cursor_;
}

QCursor PreviewPaneWidget::cursorFor(const PreviewCursorShape& shape) {
    switch (shape.kind) {
    case PreviewCursorShape::Kind::OpenHand:
        return QCursor(Qt::OpenHandCursor);
    case PreviewCursorShape::Kind::ClosedHand:
        return QCursor(Qt::ClosedHandCursor);
    case PreviewCursorShape::Kind::Picture: {
        QImage picture = UIUtility::image(shape.imageName);
        // A picture that cannot be loaded falls back to a cross, so the tool still has a precise
        // pointer.
        if (picture.isNull())
            return QCursor(Qt::CrossCursor);
        // A width of zero keeps the picture's own size. The hot spot is not scaled along, so it
        // must be given in the coordinates of the final size.
        if (shape.size.width > 0.0)
            picture = picture.scaled(static_cast<int>(shape.size.width), static_cast<int>(shape.size.height),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return QCursor(QPixmap::fromImage(picture), static_cast<int>(shape.hotSpot.real()),
                       static_cast<int>(shape.hotSpot.imag()));
    }
    case PreviewCursorShape::Kind::Arrow:
        break;
    }
    return QCursor(Qt::ArrowCursor);
}

bool PreviewPaneWidget::event(QEvent* event) {
    // Covers whatever handler the event leads to, such as a resize or the context menu. If the
    // pane is removed in the course of it, the widget is destroyed only after the handler has
    // returned.
    const PreviewPainWidget::HandlerScope scope(qobject_cast<PreviewPainWidget*>(parentWidget()));
    if (event->type() == QEvent::StyleChange) {
        pane_.content().legacyScrollers = LegacyScrollers(*scrollView_->horizontalScrollBar());
        pane_.content().updateTrackingAreas();
    }
    return QWidget::event(event);
}

// Redraws this pane and then those of the container, as a scroll or zoom here can carry over to
// the other pane of a pair. The call of its own refresh also serves a widget that the container no
// longer lists.
void PreviewPaneWidget::pointerChanged() {
    refresh();
    if (auto* container = qobject_cast<PreviewPainWidget*>(parentWidget()))
        container->refreshPanes();
}

bool PreviewPaneWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == scrollView_->horizontalScrollBar() || watched == scrollView_->verticalScrollBar()) {
        // The scroll bars lie outside the area the container tracks.
        if (type == QEvent::Enter) {
            if (auto* container = qobject_cast<PreviewPainWidget*>(parentWidget()))
                container->trackPointer(static_cast<QEnterEvent*>(event)->globalPosition());
        }
        return QWidget::eventFilter(watched, event);
    }
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    const PreviewPainWidget::HandlerScope scope(qobject_cast<PreviewPainWidget*>(parentWidget()));
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* from = qobject_cast<QWidget*>(watched);
    if (from == nullptr)
        return false;
    PreviewEvent e;
    e.locationInWindow = toContent(from, mouse->position());
    const QPointF global = mouse->globalPosition();
    // Taken from screen positions, since a drag can scroll the document and shift positions
    // measured inside it. A move from (100, 50) to (104, 47) gives 4 and -3; y grows downwards
    // here, unlike in locationInWindow.
    e.deltaX = global.x() - lastGlobal_.x();
    e.deltaY = global.y() - lastGlobal_.y();
    lastGlobal_ = global;
    PreviewViewContentView& content = pane_.content();
    bool moved = false;
    switch (type) {
    case QEvent::MouseMove:
        if ((mouse->buttons() & Qt::LeftButton) != 0) {
            content.mouseDragged(e);
        } else {
            content.mouseMoved(e);
            moved = true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Other buttons are left to Qt, so a right press can still open the context menu.
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (auto* container = qobject_cast<PreviewPainWidget*>(parentWidget()))
            emit container->picturePressed();
        // Qt replaces the second press of a pair by a double-click event, so the count follows
        // from the type.
        e.clickCount = type == QEvent::MouseButtonDblClick ? 2 : 1;
        leftPress(e);
        break;
    default:
        if (mouse->button() != Qt::LeftButton)
            return false;
        content.mouseUp(e);
        break;
    }
    pointerChanged();
    // The event is stopped below and does not reach the container's own mouseMoveEvent(), so the
    // container is told here. Drags are left out, as they are there.
    if (moved) {
        if (auto* container = qobject_cast<PreviewPainWidget*>(parentWidget()))
            container->trackPointer(global);
    }
    return true;
}

void PreviewPaneWidget::leftPress(const PreviewEvent& event) {
    PreviewViewContentView& content = pane_.content();
    // Read before the press is delivered, because the press itself can change the focus.
    const bool activates = !pane_.isFocus() && content.activatesAtPress;
    content.mouseDown(event);
    // The follower is needed only if this press really made the pane active; an earlier one is
    // replaced, so at most one is watching.
    if (activates && pane_.isFocus()) {
        delete follower_;
        follower_ = new DoubleClickFollower(*this);
    }
}

// Performs a whole left click, press and release, without a mouse event. The position is in the
// pane's y-up coordinates, as toContent() returns them.
void PreviewPaneWidget::click(const QuadPoint& at) {
    const PreviewPainWidget::HandlerScope scope(qobject_cast<PreviewPainWidget*>(parentWidget()));
    PreviewEvent e;
    e.locationInWindow = at;
    e.clickCount = 1;
    leftPress(e);
    pane_.content().mouseUp(e);
    pointerChanged();
}

void PreviewPaneWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // The pane is told first, since the cursor chosen next depends on the state this call leaves.
    pane_.content().pointerLeft();
    setCursor(shownCursor());
}

PreviewPainWidget::PreviewPainWidget(const PreviewCoreServices& services, QWidget* parent)
    : QWidget(parent), container_(services, this) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kGrey128);
    setPalette(palette);
    // Moves over the gaps between the panes.
    setMouseTracking(true);
    container_.legacyScrollers = LegacyScrollers(*this);
}

PreviewPainWidget::~PreviewPainWidget() {
    // Stopped before anything is deleted, so that no further animation step reaches the pane
    // widgets.
    if (animation_)
        animation_->stop();
    // The pane widgets refer to the container's panes, which go before the base widget's children.
    std::vector<PreviewPaneWidget*> widgets;
    // Deleting a widget runs the handler from paneAdded(), which erases it from the member lists.
    // Iterating over a separate list keeps that from disturbing the loop.
    widgets.swap(paneWidgets_);
    for (PreviewPaneWidget* widget : widgets) {
        widget->pane().contentView = nullptr;
        widget->pane().setRedisplay({});
        widget->pane().setEventMonitorHook({});
        delete widget;
    }
    widgets.swap(removedWidgets_);
    for (PreviewPaneWidget* widget : widgets)
        delete widget;
}

// Scopes may nest, as when a handler moves another widget, so they are counted. A null owner, from
// a pane widget whose parent is no PreviewPainWidget, makes the scope do nothing.
PreviewPainWidget::HandlerScope::HandlerScope(PreviewPainWidget* owner) : owner_(owner) {
    if (owner_ != nullptr)
        ++owner_->handlersRunning_;
}

PreviewPainWidget::HandlerScope::~HandlerScope() {
    // The outermost scope to end starts the clean-up that paneRemoved() put off while handlers
    // were running.
    if (owner_ != nullptr && --owner_->handlersRunning_ == 0 && !owner_->removedWidgets_.empty())
        owner_->destroyRemovedLater();
}

void PreviewPainWidget::destroyRemovedLater() {
    // Posted: the widget whose handler just ended is still on the stack of its caller.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again on arrival: an event loop inside a handler may deliver this call, or
            // an earlier one may have done the work. In the first case the ending HandlerScope
            // posts a new one.
            if (handlersRunning_ > 0 || removedWidgets_.empty())
                return;
            std::vector<PreviewPaneWidget*> widgets;
            widgets.swap(removedWidgets_);
            for (PreviewPaneWidget* widget : widgets)
                delete widget;
            // Comes after the deletions, because holdsPane() would otherwise still report these
            // panes as in use and they would be kept.
            container_.freeRetired();
        },
        Qt::QueuedConnection);
}

// Compares addresses only, so it may be asked about a pointer whose widget has been destroyed
// since the caller copied the list.
bool PreviewPainWidget::isPlaced(const PreviewPaneWidget* widget) const {
    return std::find(paneWidgets_.begin(), paneWidgets_.end(), widget) != paneWidgets_.end();
}

// Removed widgets count too: they hold a reference to the pane until they are destroyed.
bool PreviewPainWidget::holdsPane(const PreviewView& pane) const {
    const auto refersTo = [&pane](PreviewPaneWidget* widget) { return &widget->pane() == &pane; };
    return std::any_of(paneWidgets_.begin(), paneWidgets_.end(), refersTo) ||
           std::any_of(removedWidgets_.begin(), removedWidgets_.end(), refersTo);
}

PreviewPaneWidget* PreviewPainWidget::paneWidget(int index) const {
    PreviewView* pane = container_.getPreviewAtIndex(index);
    // Looked up by pane and not by position, since paneWidgets_ is in the order of arrival.
    for (PreviewPaneWidget* widget : paneWidgets_) {
        if (&widget->pane() == pane)
            return widget;
    }
    return nullptr;
}

void PreviewPainWidget::refreshPanes() {
    // A copy: a main-thread wait in a refresh may remove panes.
    const std::vector<PreviewPaneWidget*> widgets = paneWidgets_;
    for (PreviewPaneWidget* widget : widgets)
        if (isPlaced(widget))
            widget->refresh();
}

void PreviewPainWidget::paneAdded(PreviewView& pane) {
    auto* widget = new PreviewPaneWidget(pane, this);
    paneWidgets_.push_back(widget);
    // A widget its pane took along leaves the lists too.
    connect(widget, &QObject::destroyed, this, [this, widget] {
        std::erase(paneWidgets_, widget);
        std::erase(removedWidgets_, widget);
    });
    // Setting the geometry can send a resize through the pane, and its handling may remove the
    // pane again. The scope keeps the widget in existence for the calls below.
    const HandlerScope scope(this);
    widget->setGeometry(widgetRect(pane.geometry().contentFrame));
    widget->show();
}

void PreviewPainWidget::paneRemoved(PreviewView& pane) {
    // The links from the pane to its widget are cut first, so the pane no longer calls a widget
    // that is waiting to be destroyed.
    pane.contentView = nullptr;
    pane.setRedisplay({});
    pane.setEventMonitorHook({});
    // Every widget of the pane goes with it: one left behind would lay out a freed pane on its next
    // resize. It keeps its parent: without one it would become a window of its own.
    std::erase_if(paneWidgets_, [this, &pane](PreviewPaneWidget* widget) {
        if (&widget->pane() != &pane)
            return false;
        widget->hide();
        removedWidgets_.push_back(widget);
        return true;
    });
    // With a handler running, the last HandlerScope to end posts the clean-up instead.
    if (handlersRunning_ == 0)
        destroyRemovedLater();
}

QRect PreviewPainWidget::widgetRect(const PreviewRect& frame) const {
    return FlippedRect(frame, container_.bounds().height);
}

void PreviewPainWidget::placePanes(bool animated, std::function<void()> finished) {
    const HandlerScope scope(this);
    // Copies: a main-thread wait in a resize may remove panes, whose widgets are then left alone.
    const std::vector<PreviewPaneWidget*> widgets = paneWidgets_;
    // Without animation the panes are placed before this returns, and `finished` is not called.
    if (!animated) {
        for (PreviewPaneWidget* widget : widgets) {
            if (!isPlaced(widget))
                continue;
            widget->setGeometry(widgetRect(widget->pane().geometry().contentFrame));
            // Asked a second time, because the resize just made may have removed this pane.
            if (isPlaced(widget))
                widget->refresh();
        }
        return;
    }
    auto* group = new QParallelAnimationGroup(this);
    for (PreviewPaneWidget* widget : widgets) {
        auto* move = new QVariantAnimation(group);
        move->setDuration(kArrangeMilliseconds);
        move->setEasingCurve(QEasingCurve::OutCubic);
        // Starts from where the widget is now, so a pane glides from its present place even if
        // that was never a final one.
        move->setStartValue(widget->geometry());
        move->setEndValue(widgetRect(widget->pane().geometry().contentFrame));
        // Each step goes through this handler instead of a property animation, so that a removed
        // widget is skipped and a scope is open while the resize is handled.
        connect(move, &QVariantAnimation::valueChanged, this,
                [this, target = QPointer<PreviewPaneWidget>(widget)](const QVariant& value) {
                    if (target == nullptr || !isPlaced(target))
                        return;
                    const HandlerScope step(this);
                    target->setGeometry(value.toRect());
                });
        group->addAnimation(move);
    }
    connect(group, &QAbstractAnimation::finished, this, [this, finished = std::move(finished)] {
        // The panes are redrawn at their final size before the caller learns that the arrangement
        // is done. An animated call must bring a callable `finished`, as it is invoked without a
        // test.
        refreshPanes();
        finished();
    });
    animation_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PreviewPainWidget::trackPointer(const QPointF& global) {
    const QPointF local = mapFromGlobal(global);
    // The tracked area can be smaller than the widget. A pointer over the part left out counts as
    // having left, even though Qt sends no leave event there.
    if (!widgetRect(container_.trackingRect()).contains(local.toPoint())) {
        pointerExited();
        return;
    }
    pointerInside_ = true;
    PreviewEvent e;
    e.locationInWindow = {local.x(), height() - local.y()};
    container_.mouseMoved(e);
}

void PreviewPainWidget::pointerExited() {
    // Several paths can report the same exit, such as entering a scroll bar and then leaving the
    // widget; the flag passes on just the first until the pointer comes back in.
    if (!pointerInside_)
        return;
    pointerInside_ = false;
    container_.mouseExited();
}

void PreviewPainWidget::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if ((event->buttons() & Qt::LeftButton) == 0)
        trackPointer(event->globalPosition());
}

void PreviewPainWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointerExited();
}

void PreviewPainWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Keeps the container's idea of the scroll bars current, as a style change can switch between
    // bars that take room and bars that lie over the image.
    if (event->type() == QEvent::StyleChange)
        container_.legacyScrollers = LegacyScrollers(*this);
}

void PreviewPainWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The origin stays at zero because the panes' frames are relative to this widget. The height
    // matters twice: widgetRect() also uses it to turn those y-up frames into widget positions.
    container_.setBounds({0.0, 0.0, static_cast<double>(width()), static_cast<double>(height())});
}
