#include "ProcessingView.h"

#include <QMouseEvent>

ProcessingView::ProcessingView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    // What it swallows shows: the pointer over the busy window is the busy one.
    setCursor(Qt::BusyCursor);
}

void ProcessingView::swallowPress(QMouseEvent* event) {
    event->accept();
    if (m_pressHandler && event->button() == Qt::LeftButton)
        m_pressHandler(event->globalPosition());
}

void ProcessingView::mousePressEvent(QMouseEvent* event) {
    swallowPress(event);
}

void ProcessingView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void ProcessingView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void ProcessingView::mouseDoubleClickEvent(QMouseEvent* event) {
    swallowPress(event);
}
