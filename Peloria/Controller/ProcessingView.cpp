#include "ProcessingView.h"

#include <QMouseEvent>

ProcessingView::ProcessingView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    // What it swallows shows: the pointer over the busy window is the busy one.
    setCursor(Qt::BusyCursor);
}

void ProcessingView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (m_pressHandler && event->button() == Qt::LeftButton)
        m_pressHandler(event->globalPosition());
}

void ProcessingView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void ProcessingView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

// A double click's second press belongs to its first, which was told.
void ProcessingView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
