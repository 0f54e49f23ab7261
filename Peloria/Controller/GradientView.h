// A view painted with a black-to-white gradient from left to right.
#pragma once

#include <QWidget>

class GradientView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
