// An overlay laid over a region while the window is busy: it swallows presses, releases, drags
// and right presses so that the views below get none, and shows the busy pointer.
#pragma once

#include <QWidget>

class ProcessingView : public QWidget {
public:
    explicit ProcessingView(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
