// Paints a HistogramView with QPainter, turning its y-up geometry into widget coordinates.
#pragma once

#include <QWidget>

class HistogramView;

class HistogramViewWidget : public QWidget {
public:
    HistogramViewWidget(HistogramView& view, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HistogramView& m_view;
};
