#include "PreviewPainWidget.h"

#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "CImageView.h"
#include "Common/UIUtility.h"
#include "CustomScrollView.h"
#include "PreviewView.h"

namespace {

constexpr int kArrangeMilliseconds = 200;
constexpr double kMultiRawLabelOffset = 8.0;
const QColor kGrey128(128, 128, 128);
const QColor kActiveColor(0x1f, 0xeb, 0xcc);

QRect FlippedRect(const PreviewRect& r, double height) {
    return QRect(static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(height - r.y - r.height)),
                 static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height)));
}

void DrawShadowedText(QPainter& p, const QRect& rect, const QString& text) {
    QString shown = p.fontMetrics().elidedText(text, Qt::ElideMiddle, rect.width());
    p.setPen(QColor(0, 0, 0, 128));
    p.drawText(rect.translated(2, 2), Qt::AlignLeft | Qt::AlignVCenter, shown);
    p.setPen(Qt::white);
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace

// Paints the pane's overlays over the image; never takes the pointer.
class PreviewPaneWidget::Overlay : public QWidget {
public:
    Overlay(PreviewView& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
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
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        if (!o.activeBarHidden) {
            const int barWidth = std::min(width() / 3, 120);
            p.fillRect(QRect((width() - barWidth) / 2, 0, barWidth, 3), kActiveColor);
        }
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
        if (!o.areaNumberHidden && !o.areaNumberImage.isNull())
            p.drawImage(QPointF(width() - o.areaNumberImage.width() - 10.0, 10.0), o.areaNumberImage);
        if (!o.imgErrorHidden) {
            QImage error = UIUtility::image("ERROR_PIC");
            p.drawImage(QPointF((width() - error.width()) / 2.0, (height() - error.height()) / 2.0), error);
        }
        if (!o.ratingHidden && o.rating >= 0) {
            QImage on = UIUtility::image("STAR_ON_P");
            QImage off = UIUtility::image("STAR_OFF_P");
            double starX = (width() - 5 * 18.0) / 2.0;
            for (int i = 1; i <= 5; ++i)
                p.drawImage(QPointF(starX + (i - 1) * 18.0, height() - 28.0), i <= o.rating ? on : off);
        }
    }

private:
    PreviewView& pane_;
};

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
    scrollView_->setWidget(document_);
    overlay_ = new Overlay(pane_, this);
    pane_.contentView = this;
    connect(scrollView_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const PreviewGeometry& g = pane_.geometry();
        pane_.scrollClipTo({static_cast<double>(value), g.clipBounds.y});
    });
    connect(scrollView_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The scroll bar counts from the top, the clip origin from the bottom.
        const PreviewGeometry& g = pane_.geometry();
        double y = g.documentFrame.height - g.clipBounds.height - value;
        pane_.scrollClipTo({g.clipBounds.x, std::max(0.0, y)});
    });
}

void PreviewPaneWidget::refresh() {
    const PreviewGeometry& g = pane_.geometry();
    scrollView_->setGeometry(rect());
    overlay_->setGeometry(rect());
    overlay_->raise();
    const bool fit = g.currentScaleValue == kZoomStepFit;
    scrollView_->setHorizontalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    scrollView_->setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    document_->resize(static_cast<int>(std::lround(g.documentFrame.width)),
                      static_cast<int>(std::lround(g.documentFrame.height)));
    imageView_->setImage(pane_.shownImage());
    imageView_->setGeometry(FlippedRect(g.imageViewFrame, g.documentFrame.height));
    imageView_->setVisible(!pane_.shownImage().isNull());
    overlay_->update();
}

PreviewPainWidget::PreviewPainWidget(const PreviewCoreServices& services, QWidget* parent)
    : QWidget(parent), container_(services, this) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kGrey128);
    setPalette(palette);
}

PreviewPainWidget::~PreviewPainWidget() {
    if (animation_)
        animation_->stop();
    // The pane widgets refer to the container's panes, which go before the base widget's children.
    for (PreviewPaneWidget* widget : paneWidgets_) {
        widget->pane().contentView = nullptr;
        delete widget;
    }
    paneWidgets_.clear();
}

PreviewPaneWidget* PreviewPainWidget::paneWidget(int index) const {
    PreviewView* pane = container_.getPreviewAtIndex(index);
    for (PreviewPaneWidget* widget : paneWidgets_) {
        if (&widget->pane() == pane)
            return widget;
    }
    return nullptr;
}

void PreviewPainWidget::refreshPanes() {
    for (PreviewPaneWidget* widget : paneWidgets_)
        widget->refresh();
}

void PreviewPainWidget::paneAdded(PreviewView& pane) {
    auto* widget = new PreviewPaneWidget(pane, this);
    widget->setGeometry(widgetRect(pane.geometry().contentFrame));
    widget->show();
    paneWidgets_.push_back(widget);
}

void PreviewPainWidget::paneRemoved(PreviewView& pane) {
    auto it = std::find_if(paneWidgets_.begin(), paneWidgets_.end(),
                           [&pane](PreviewPaneWidget* widget) { return &widget->pane() == &pane; });
    if (it == paneWidgets_.end())
        return;
    pane.contentView = nullptr;
    delete *it;
    paneWidgets_.erase(it);
}

QRect PreviewPainWidget::widgetRect(const PreviewRect& frame) const {
    return FlippedRect(frame, container_.bounds().height);
}

void PreviewPainWidget::placePanes(bool animated, std::function<void()> finished) {
    if (!animated) {
        for (PreviewPaneWidget* widget : paneWidgets_) {
            widget->setGeometry(widgetRect(widget->pane().geometry().contentFrame));
            widget->refresh();
        }
        return;
    }
    auto* group = new QParallelAnimationGroup(this);
    for (PreviewPaneWidget* widget : paneWidgets_) {
        auto* move = new QPropertyAnimation(widget, "geometry", group);
        move->setDuration(kArrangeMilliseconds);
        move->setEasingCurve(QEasingCurve::OutCubic);
        move->setEndValue(widgetRect(widget->pane().geometry().contentFrame));
        group->addAnimation(move);
    }
    connect(group, &QAbstractAnimation::finished, this, [this, finished = std::move(finished)] {
        refreshPanes();
        finished();
    });
    animation_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PreviewPainWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    container_.setBounds({0.0, 0.0, static_cast<double>(width()), static_cast<double>(height())});
}
