// An overlay laid over a region while the window is busy: it swallows presses, releases, drags
// and right presses so that the views below get none, and shows the busy pointer.
#pragma once

#include <QWidget>

#include <functional>

class ProcessingView : public QWidget {
public:
    explicit ProcessingView(QWidget* parent = nullptr);
    // Told the screen point of each left press it swallows, a double click's once.
    void setPressHandler(std::function<void(const QPointF& global)> handler) {
        m_pressHandler = std::move(handler);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::function<void(const QPointF& global)> m_pressHandler;
};
