/*
 * Lets a HistogramView draw itself on a Qt widget. Each paint event wraps a QPainter in a
 * PainterCanvas and passes it to drawLayer with the widget's current size. The canvas flips y
 * against that same height, so both must come from one paint.
 */
#include "HistogramViewWidget.h"

#include <QPainter>
#include <QPainterPath>

#include "HistogramView.h"

namespace {

QColor ToColor(const HistogramColour& c) {
    return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}

class PainterCanvas : public HistogramCanvas {
public:
    PainterCanvas(QPainter& painter, double height) : m_painter(painter), m_height(height) {}

    void setBackground(const HistogramColour& colour) override {
        m_painter.fillRect(m_painter.viewport(), ToColor(colour));
    }
    void fillPath(const std::vector<HistogramPoint>& closedPath, const HistogramColour& colour) override {
        m_painter.fillPath(Path(closedPath, true), ToColor(colour));
    }
    void strokePolyline(const std::vector<HistogramPoint>& points, const HistogramColour& colour,
                        double lineWidth) override {
        m_painter.strokePath(Path(points, false), QPen(ToColor(colour), lineWidth));
    }
    void fillRect(double x, double y, double width, double height, const HistogramColour& colour) override {
        // Qt places a rectangle by its top edge, so the height is subtracted too: in a widget 100
        // high, y = 0 and height 30 start at 70.
        m_painter.fillRect(QRectF(x, m_height - y - height, width, height), ToColor(colour));
    }

private:
    QPointF Flip(const HistogramPoint& p) const { return QPointF(p.x, m_height - p.y); }
    QPainterPath Path(const std::vector<HistogramPoint>& points, bool close) const {
        QPainterPath path;
        if (points.empty())
            return path;
        path.moveTo(Flip(points.front()));
        for (size_t i = 1; i < points.size(); ++i)
            path.lineTo(Flip(points[i]));
        if (close)
            path.closeSubpath();
        return path;
    }

    QPainter& m_painter;
    double m_height;
};

} // namespace

HistogramViewWidget::HistogramViewWidget(HistogramView& view, QWidget* parent)
    : QWidget(parent), m_view(view) {
    // Qt does not erase behind an opaque widget, so every paint has to cover it all; drawLayer
    // does this by setting the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HistogramViewWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PainterCanvas canvas(painter, height());
    m_view.drawLayer(canvas, width(), height());
}
