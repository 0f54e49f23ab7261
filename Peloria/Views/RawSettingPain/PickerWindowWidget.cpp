/*
 * Paints the picker grid and turns Qt's mouse, key, button and close events into calls on the
 * controller, which answers through setButtonsEnabled, showValues and closeWindow. A click goes to
 * PickerView::mouseDown, and showValues schedules the repaint that reads the new selection. The
 * dialog does not close itself: m_closing stays false until the controller calls closeWindow, and
 * until then close events are passed to the controller and reject does nothing. The controller is
 * held by reference and used in the destructor, so it has to outlive the dialog.
 */
#include "PickerWindowWidget.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"

PickerViewWidget::PickerViewWidget(PickerView& view, QWidget* parent) : QWidget(parent), m_view(view) {
    // The size is cut to whole pixels and fixed, because the cells are laid out once for
    // pickerSize; a resized widget would no longer match its hit areas.
    const int size = static_cast<int>(view.style().pickerSize);
    setFixedSize(size, size);
}

// Layers are painted bottom to top: axes, optional red fill, colour map, mark. Changing the order
// changes what covers what.
void PickerViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    auto yDown = [h](double y) { return h - y; };
    for (const PickerView::Line& line : m_view.axes(w, h)) {
        painter.setPen(QPen(line.white ? QColor(255, 255, 255) : QColor(66, 66, 66, 204), 2));
        painter.drawLine(QPointF(line.x1, yDown(line.y1)), QPointF(line.x2, yDown(line.y2)));
    }
    const PickerStyle& style = m_view.style();
    if (style.redBackground)
        painter.fillRect(rect(), QColor(255, 0, 0));
    // Without an image the grid still works, as hit tests and the mark use only the cell geometry.
    const QImage image = UIUtility::image(style.imageName);
    if (!image.isNull())
        painter.drawImage(QRectF(rect()), image);
    const PickerSelectPosition mark = m_view.selectPosition();
    if (mark.width <= 0 || mark.height <= 0)
        return;
    const QColor white(255, 255, 255);
    if (style.squareMark) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(white, 2));
        // The frame lies 2 outside the cell. In a view 100 high, a 12 by 12 cell at (10, 20) gives
        // left 8, top 100 - 34 = 66 and size 16 by 16.
        painter.drawRect(
            QRectF(mark.x - 2, yDown(mark.y + mark.height + 2), mark.width + 4, mark.height + 4));
    } else {
        painter.setBrush(white);
        painter.setPen(QPen(white, 1.5));
        // The round mark lies 2 inside the cell: the same cell gives left 12, top 100 - 30 = 70
        // and size 8 by 8.
        painter.drawEllipse(
            QRectF(mark.x + 2, yDown(mark.y + mark.height - 2), mark.width - 4, mark.height - 4));
    }
}

// The button is not checked, so a right click picks a cell just as a left click does.
void PickerViewWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    m_view.mouseDown(p.x(), height() - p.y());
}

PickerWindowWidget::PickerWindowWidget(PickerWindowController& controller, QWidget* parent)
    : QDialog(parent), m_controller(controller) {
    const PickerStyle& style = controller.style();
    setObjectName(style.captionKeys.empty() ? "WhiteBalanceShiftWindowController"
                                            : "ColorMonochromeWindowController");
    setWindowTitle(Localizer::text(style.titleKey));
    setModal(true);
    setFixedSize(static_cast<int>(style.windowWidth), static_cast<int>(style.windowHeight));
    m_picker = new PickerViewWidget(controller.view(), this);
    m_first = new QLabel(this);
    m_second = new QLabel(this);
    m_btnOK = new QPushButton(Localizer::text(style.okKey), this);
    m_btnCancel = new QPushButton(Localizer::text(style.cancelKey), this);
    // With autoDefault on, a focused button would take Return itself and the key would not reach
    // keyPressEvent.
    m_btnOK->setAutoDefault(false);
    m_btnCancel->setAutoDefault(false);
    connect(m_btnOK, &QPushButton::clicked, this, [this] { m_controller.didPushOK(); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { m_controller.didPushCancel(); });

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    if (style.captionKeys.size() == 6) {
        // Warm above, cool below, magenta left, green right of the grid.
        grid->addWidget(new QLabel(Localizer::text(style.captionKeys[0]), this), 0, 1, Qt::AlignHCenter);
        grid->addWidget(new QLabel(Localizer::text(style.captionKeys[1]), this), 2, 1, Qt::AlignHCenter);
        grid->addWidget(new QLabel(Localizer::text(style.captionKeys[2]), this), 1, 0, Qt::AlignVCenter);
        grid->addWidget(new QLabel(Localizer::text(style.captionKeys[3]), this), 1, 2, Qt::AlignVCenter);
    }
    grid->addWidget(m_picker, 1, 1, Qt::AlignCenter);
    layout->addLayout(grid);
    auto* values = new QHBoxLayout();
    // The captions have to follow the order of the controller's labelValues, since showValues
    // fills the two labels by position.
    if (style.captionKeys.size() == 6) {
        values->addWidget(new QLabel(Localizer::text(style.captionKeys[4]), this));
        values->addWidget(m_first);
        values->addWidget(new QLabel(Localizer::text(style.captionKeys[5]), this));
        values->addWidget(m_second);
    } else {
        values->addWidget(new QLabel("R", this));
        values->addWidget(m_first);
        values->addWidget(new QLabel("B", this));
        values->addWidget(m_second);
    }
    layout->addLayout(values);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnOK);
    layout->addLayout(buttons);
    // This call comes last because it shows the opening pair, which needs the picker and both
    // labels to exist.
    m_controller.windowDidLoad(this, static_cast<float>(style.pickerSize),
                               static_cast<float>(style.pickerSize));
}

PickerWindowWidget::~PickerWindowWidget() {
    m_controller.windowWillUnload(this);
}

// Only the buttons are blocked; grid clicks and keys still reach the controller.
void PickerWindowWidget::setButtonsEnabled(bool enabled) {
    m_btnOK->setEnabled(enabled);
    m_btnCancel->setEnabled(enabled);
}

void PickerWindowWidget::showValues(const QString& first, const QString& second) {
    m_picker->update();
    m_first->setText(first);
    m_second->setText(second);
}

void PickerWindowWidget::closeWindow() {
    // The flag is set before done so that a close event raised on the way is accepted, not sent to
    // the controller again. The result is Rejected whichever button was used, so it does not tell
    // OK from Cancel.
    m_closing = true;
    done(QDialog::Rejected);
}

// The base class is not called, which keeps QDialog from rejecting on Escape or pressing a default
// button on Return.
void PickerWindowWidget::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !UIUtility::isRepeatedChoosingKey(*event))
        m_controller.keyDown(PickerWindowController::kKeyReturn, m_btnCancel->hasFocus());
    // Escape acts on release.
}

void PickerWindowWidget::keyReleaseEvent(QKeyEvent* event) {
    // A held key can send repeated releases; only the real one counts.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat())
        m_controller.keyUp(PickerWindowController::kKeyEscape);
}

void PickerWindowWidget::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->accept();
        return;
    }
    // The Cancel path closes the window once the settings are back.
    if (!m_controller.windowShouldClose())
        event->ignore();
}

void PickerWindowWidget::reject() {
    if (m_closing)
        QDialog::reject();
}
