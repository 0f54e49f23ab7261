#include "FocusRing.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegion>

#include <memory>

namespace {

constexpr int kRingWidth = 2;

bool DrawsNoFocus(const QWidget& widget) {
    // A scroll area shows its focus at most as a cell's frame, and not when no cell is current.
    if (qobject_cast<const QAbstractScrollArea*>(&widget) != nullptr)
        return true;
    if (const auto* button = qobject_cast<const QPushButton*>(&widget))
        return button->isFlat();
    // A widget class that declares no meta-object of its own paints no focus.
    return widget.metaObject() == &QWidget::staticMetaObject;
}

// Drawn inside the edge of the focused widget, over its children: a widget that fills its parent
// would leave a ring outside it clipped away.
class Ring : public QWidget {
public:
    Ring() {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    void follow(QWidget& widget) {
        if (m_widget != nullptr)
            m_widget->removeEventFilter(this);
        m_widget = &widget;
        setParent(&widget);
        widget.installEventFilter(this);
        fit();
        raise();
        show();
    }
    void leave() {
        if (m_widget != nullptr)
            m_widget->removeEventFilter(this);
        m_widget = nullptr;
        hide();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Resize)
            fit();
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
    }

private:
    void fit() {
        const QRect area = m_widget->rect();
        setGeometry(area);
        setMask(QRegion(area).subtracted(
            QRegion(area.adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth))));
    }

    QPointer<QWidget> m_widget;
};

} // namespace

void FocusRing::Attach(QWidget& window) {
    const QPointer<QWidget> target(&window);
    // The ring is a child of the widget it surrounds and goes when that widget goes.
    auto ring = std::make_shared<QPointer<Ring>>();
    QObject::connect(qApp, &QApplication::focusChanged, &window, [target, ring](QWidget*, QWidget* now) {
        if (target.isNull())
            return;
        if (now == nullptr || now->window() != target.data() || !DrawsNoFocus(*now)) {
            if (!ring->isNull())
                (*ring)->leave();
            return;
        }
        if (ring->isNull())
            *ring = new Ring;
        (*ring)->follow(*now);
    });
}
