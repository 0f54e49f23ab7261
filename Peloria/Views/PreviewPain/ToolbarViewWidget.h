// The preview toolbar on screen: one Qt control per control of ToolbarView, placed at its frame
// (turned from y up), showing its state after every change. Clicks of the buttons and pop-ups go
// to the target; the fields' keystrokes and end of editing and the slider go to the toolbar.
#pragma once

#include <QWidget>

#include <utility>
#include <vector>

#include "ToolbarView.h"

class QComboBox;
class QLineEdit;
class QSlider;

class ToolbarViewWidget : public QWidget {
    Q_OBJECT

public:
    explicit ToolbarViewWidget(ToolbarView& toolbar, QWidget* parent = nullptr);

    ToolbarView& toolbar() { return toolbar_; }
    void setTarget(ToolbarViewTarget* target) { target_ = target; }
    // Background colours of the bar and its groups, and the hand tool's pictures.
    void setViewColor();
    // Shows the toolbar's current state.
    void refresh();

    QWidget* control(const ToolbarControl& control) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    template <typename T> T* add(const ToolbarControl& control, QWidget* parent);
    void place(const ToolbarControl& control, QWidget* widget);

    ToolbarView& toolbar_;
    ToolbarViewTarget* target_ = nullptr;
    std::vector<std::pair<const ToolbarControl*, QWidget*>> controls_;
    std::vector<QWidget*> dynamicToolTips_;
    QComboBox* scalePopUp_ = nullptr;
    QComboBox* cropStylePopUp_ = nullptr;
    QLineEdit* angleField_ = nullptr;
    QLineEdit* ratioWidthField_ = nullptr;
    QLineEdit* ratioHeightField_ = nullptr;
    QSlider* angleSlider_ = nullptr;
    bool refreshing_ = false;
};
