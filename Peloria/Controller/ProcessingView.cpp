#include "ProcessingView.h"

#include <QMouseEvent>

ProcessingView::ProcessingView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
}

void ProcessingView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void ProcessingView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void ProcessingView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void ProcessingView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
