// The application's progress bar: a rounded grey track and a blue bar from the left as wide as the
// value's share of the maximum. The minimum is kept but not drawn from (the bar starts at 0), and
// a value above the maximum draws past the track's end.
#pragma once

#include <QRectF>
#include <QWidget>

class CustomProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit CustomProgressIndicator(QWidget* parent = nullptr);

    double minValue() const { return m_minValue; }
    double maxValue() const { return m_maxValue; }
    double doubleValue() const { return m_doubleValue; }
    void setMinValue(double value);
    void setMaxValue(double value);
    void setDoubleValue(double value);

    // The track and the bar in a widget of these bounds; the bar is empty for a value of 0.
    static QRectF trackRect(const QRectF& bounds);
    QRectF barRect(const QRectF& bounds) const;

    QSize sizeHint() const override { return {160, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_minValue = 0.0;
    double m_maxValue = 100.0;
    double m_doubleValue = 0.0;
};
