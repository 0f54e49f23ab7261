// The picker windows on screen: the grid over its colour map, the value labels and OK / Cancel.
// All decisions are the controller's; the widgets convert between Qt's y-down pixels and the
// grid's y-up points.
#pragma once

#include <QDialog>
#include <QWidget>

#include "PickerWindowController.h"

class QLabel;
class QPushButton;

// The grid with the axes, the colour map and the mark of the selected cell.
class PickerViewWidget : public QWidget {
public:
    PickerViewWidget(PickerView& view, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    PickerView& m_view;
};

class PickerWindowWidget : public QDialog, public PickerWindowView {
public:
    explicit PickerWindowWidget(PickerWindowController& controller, QWidget* parent = nullptr);
    ~PickerWindowWidget() override;

    void setButtonsEnabled(bool enabled) override;
    void showValues(const QString& first, const QString& second) override;
    void closeWindow() override;

    QPushButton* btnOK() const { return m_btnOK; }
    QPushButton* btnCancel() const { return m_btnCancel; }
    QLabel* firstValueLabel() const { return m_first; }
    QLabel* secondValueLabel() const { return m_second; }
    PickerViewWidget* pickerView() const { return m_picker; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    PickerWindowController& m_controller;
    PickerViewWidget* m_picker = nullptr;
    QLabel* m_first = nullptr;
    QLabel* m_second = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
    bool m_closing = false;
};
