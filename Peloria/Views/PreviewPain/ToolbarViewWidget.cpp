/*
 * Shows a ToolbarView with Qt widgets and passes the user's input on. add() pairs each widget with
 * the control state it displays, and refresh() walks these pairs to copy position, visibility,
 * text and checked state into the widgets. Clicks and pop-up choices go to target_, while field
 * edits and slider movements go to the ToolbarView, whose change observer leads back to refresh().
 * State thus flows one way, and refreshing_ keeps the slider update from being taken for user
 * input.
 */
#include "ToolbarViewWidget.h"

#include <QComboBox>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QToolTip>

#include <cmath>

#include "Common/UIUtility.h"
#include "PreviewPainWidget.h"

namespace {

// The slider moves in tenths of a degree.
constexpr double kSliderSteps = 10.0;

// The caption is only the fallback for a button without a picture or whose picture cannot be
// loaded. Buttons start out checkable; those that merely trigger an action switch that off
// afterwards.
QToolButton* MakeButton(QToolButton* button, const QString& caption, const char* picture = nullptr) {
    button->setCheckable(true);
    button->setAutoRaise(true);
    if (picture != nullptr) {
        const QImage image = UIUtility::image(picture);
        if (!image.isNull()) {
            button->setIcon(QIcon(QPixmap::fromImage(image)));
            button->setIconSize(QSize(18, 18));
            return button;
        }
    }
    button->setText(caption);
    return button;
}

} // namespace

// Stores the address of the state, not a copy, so the ToolbarView must outlive the use of this
// list. The order of the calls is the order in which refresh() places the widgets: a parent has to
// be added before its children.
template <typename T> T* ToolbarViewWidget::add(const ToolbarControl& control, QWidget* parent) {
    auto* widget = new T(parent);
    controls_.emplace_back(&control, widget);
    return widget;
}

ToolbarViewWidget::ToolbarViewWidget(ToolbarView& toolbar, QWidget* parent)
    : QWidget(parent), toolbar_(toolbar) {
    setObjectName("ToolbarView");
    setFixedHeight(static_cast<int>(ToolbarView::kHeight));
    const ToolbarControls& c = toolbar_.controls();

    // Groups first, so that the buttons drawn over a group's background come later.
    auto* magnification = add<QWidget>(c.magnificationSepecificationBackView, this);
    auto* cropGroup = add<QWidget>(c.cropBackgroundView, this);
    auto* ratioGroup = add<QWidget>(c.cropRatioBackgroundView, this);
    auto* rotateGroup = add<QWidget>(c.rotateBackgroundView, this);

    const auto split = [this](const ToolbarControl& control, const QString& caption, PreviewSplitMode mode) {
        auto* button = MakeButton(add<QToolButton>(control, this), caption);
        // A checkable button flips its own checked state on a click. The refresh() after the
        // handler sets it back to what the toolbar holds, which matters when the request was
        // refused or there is no target.
        connect(button, &QToolButton::clicked, this, [this, mode] {
            if (target_ != nullptr)
                target_->didSelectPreviewPainSplitMode(mode);
            refresh();
        });
    };
    split(c.singlePageBtn, "1", kPreviewSplitSingle);
    split(c.splitRightAndLeftBtn, "2", kPreviewSplitTwoHorizontal);
    split(c.beforeAfterDiffRightAndLeftBtn, "B|A", kPreviewSplitBeforeAfterHorizontal);

    scalePopUp_ = add<QComboBox>(c.magnificationSepecificationPopUp, magnification);
    scalePopUp_->installEventFilter(this);
    // activated comes only from a choice by the user, even of the item already selected, so
    // setting the index in refresh() does not lead back here.
    connect(scalePopUp_, &QComboBox::activated, this, [this](int index) {
        if (target_ != nullptr)
            target_->onViewScale(index);
        refresh();
    });
    const auto scale = [this](const ToolbarControl& control, const QString& caption, int32_t stepId) {
        auto* button = MakeButton(add<QToolButton>(control, this), caption);
        // Not checkable, because these buttons trigger a zoom step and have no lasting state;
        // refresh() then skips their checked state.
        button->setCheckable(false);
        dynamicToolTips_.push_back(button);
        connect(button, &QToolButton::clicked, this, [this, stepId] {
            if (target_ != nullptr)
                target_->onViewScale(stepId);
            refresh();
        });
    };
    scale(c.dotByDotBtn, "1:1", 4);
    scale(c.fullViewAngleDisplayBtn, "Fit", kZoomStepFit);
    MakeButton(add<QToolButton>(c.twoScreenZoomInterlockBtn, this), "=");

    const auto tool = [this](const ToolbarControl& control, const QString& caption, const char* picture,
                             const char* identifier) {
        auto* button = MakeButton(add<QToolButton>(control, this), caption, picture);
        dynamicToolTips_.push_back(button);
        // The lambda keeps the bare pointer, so identifier must be a string that lives as long as
        // the button, as the literals passed below do.
        connect(button, &QToolButton::clicked, this, [this, identifier] {
            if (target_ != nullptr)
                target_->didSelectPreviewActionMode(identifier);
            refresh();
        });
    };
    tool(c.zoomInBtn, "+", "CUR_ZOOM_16_P", "zoomin");
    tool(c.zoomOutBtn, "-", "CUR_ZOOM_16_M", "zoomout");
    tool(c.moveBtn, "H", "CUR_HAND_N", "move");
    for (QWidget* button : dynamicToolTips_)
        button->installEventFilter(this);

    auto* separator = add<QWidget>(c.separator, this);
    UIUtility::setBackGroundColor(separator, QColor::fromRgbF(0.7019608F, 0.7019608F, 0.7019608F, 1.0F));

    auto* crop = MakeButton(add<QToolButton>(c.cropBtn, this), "Crop", "S_CUR_CROP_START");
    connect(crop, &QToolButton::clicked, this, [this] {
        if (target_ != nullptr)
            target_->didChangePreviewPainCropMode();
        refresh();
    });
    add<QLabel>(c.cropStyleLbl, cropGroup);
    auto* styleBack = add<QWidget>(c.cropStyleBackView, cropGroup);
    cropStylePopUp_ = add<QComboBox>(c.cropStylePopUp, styleBack);
    cropStylePopUp_->installEventFilter(this);
    connect(cropStylePopUp_, &QComboBox::activated, this, [this](int index) {
        if (target_ != nullptr)
            target_->onCropStyle(index);
        refresh();
    });

    add<QLabel>(c.cropRatioWLbl, ratioGroup);
    ratioWidthField_ = add<QLineEdit>(c.cropRatioWValue, ratioGroup);
    add<QLabel>(c.cropRatioHLbl, ratioGroup);
    ratioHeightField_ = add<QLineEdit>(c.cropRatioHValue, ratioGroup);

    auto* arbitrary =
        MakeButton(add<QToolButton>(c.RotateArbitraryBtn, rotateGroup), "L", "CUR_CROP_ROTATE_POINT");
    connect(arbitrary, &QToolButton::clicked, this, [this] {
        if (target_ != nullptr)
            target_->didChangePreviewPainRotateArbitaryMode();
        refresh();
    });
    auto* rotate90 = MakeButton(add<QToolButton>(c.Rotate90Btn, rotateGroup), "90", "CUR_CROP_ROTATE_RU");
    rotate90->setCheckable(false);
    connect(rotate90, &QToolButton::clicked, this, [this] {
        if (target_ != nullptr)
            target_->onRotate90();
        refresh();
    });
    angleField_ = add<QLineEdit>(c.AngleValueTxt, rotateGroup);
    angleSlider_ = add<QSlider>(c.AngleSlider, rotateGroup);
    angleSlider_->setOrientation(Qt::Horizontal);
    // Gives -1800 to 1800. The range is set before the signal is connected, so it cannot trigger
    // an angle change.
    angleSlider_->setRange(static_cast<int>(ToolbarView::kAngleSliderMin * kSliderSteps),
                           static_cast<int>(ToolbarView::kAngleSliderMax * kSliderSteps));
    // valueChanged also fires when refresh() moves the slider, hence the check of refreshing_. A
    // user's value of 123 arrives as 12.3 degrees.
    connect(angleSlider_, &QSlider::valueChanged, this, [this](int value) {
        if (!refreshing_)
            toolbar_.didChangeAngleSlider(value / kSliderSteps);
    });

    const std::pair<QLineEdit*, ToolbarField> fields[] = {{angleField_, ToolbarField::AngleValue},
                                                          {ratioWidthField_, ToolbarField::CropRatioWidth},
                                                          {ratioHeightField_, ToolbarField::CropRatioHeight}};
    for (const auto& [field, which] : fields) {
        const ToolbarField kind = which;
        // textEdited fires for the user's typing but not for setText(), so text written back by
        // refresh() is not validated again as new input.
        connect(field, &QLineEdit::textEdited, this, [this, kind](const QString& text) {
            toolbar_.controlTextDidChange(kind, text.toStdString());
        });
        // Comes when Return is pressed or the field loses the focus, so leaving the angle field
        // commits a typed angle as well.
        connect(field, &QLineEdit::editingFinished, this,
                [this, kind] { toolbar_.controlTextDidEndEditing(kind); });
    }

    // Installed last, because refresh() uses both pop-ups and the slider without checking them; a
    // notification any earlier would meet null pointers.
    toolbar_.setChangeObserver([this] { refresh(); });
    refresh();
}

// Matches by address, so it finds only states that belong to this toolbar and were passed to
// add(); a copy of a control gives nullptr.
QWidget* ToolbarViewWidget::control(const ToolbarControl& control) const {
    for (const auto& [state, widget] : controls_)
        if (state == &control)
            return widget;
    return nullptr;
}

void ToolbarViewWidget::setViewColor() {
    const ToolbarControls& c = toolbar_.controls();
    UIUtility::setGray110BackgroundColor(this);
    for (const ToolbarControl* group :
         {&c.cropBackgroundView, &c.cropRatioBackgroundView, &c.rotateBackgroundView})
        UIUtility::setGray110BackgroundColor(control(*group));
    for (const ToolbarControl* group : {&c.magnificationSepecificationBackView, &c.cropStyleBackView})
        UIUtility::setGray95BackgroundColor(control(*group));
    // The cast holds because the constructor adds moveBtn as a QToolButton. The new icon replaces
    // the one from MakeButton and has a second picture for the checked state.
    auto* hand = static_cast<QToolButton*>(control(c.moveBtn));
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(UIUtility::image("CUR_HAND_N")), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap::fromImage(UIUtility::image("CUR_HAND_P")), QIcon::Normal, QIcon::On);
    hand->setIcon(icon);
}

// The frames count y upwards and Qt counts it downwards, so the conversion needs the parent's
// height. For a group that is its current height, which is right only once the group itself has
// been placed.
void ToolbarViewWidget::place(const ToolbarControl& state, QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    const double height = parent == this ? ToolbarView::kHeight : parent->height();
    widget->setGeometry(FlippedRect(state.frame, height));
}

void ToolbarViewWidget::refresh() {
    refreshing_ = true;
    // Groups come first in the list: their children are placed in their new size.
    for (const auto& [state, widget] : controls_) {
        place(*state, widget);
        widget->setVisible(!state->hidden);
        widget->setEnabled(state->enabled);
        // An empty tooltip leaves the widget's present one untouched instead of clearing it.
        if (!state->toolTip.empty())
            widget->setToolTip(QString::fromStdString(state->toolTip));
        if (auto* button = qobject_cast<QToolButton*>(widget); button != nullptr && button->isCheckable())
            button->setChecked(state->on);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(QString::fromStdString(state->text));
        else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            const QString text = QString::fromStdString(state->text);
            // setText() moves the cursor to the end and drops the selection even for equal text.
            // Without this check, a refresh while the user edits in the middle of a field would
            // make the cursor jump.
            if (field->text() != text)
                field->setText(text);
        }
    }
    const auto fill = [](QComboBox* popUp, const ToolbarPopUp& items) {
        const QSignalBlocker block(popUp);
        // The items are rebuilt only when their number changes, so new titles in a list of the
        // same length are not picked up. An index of -1 clears the selection.
        if (popUp->count() != static_cast<int>(items.titles.size())) {
            popUp->clear();
            for (const std::string& title : items.titles)
                popUp->addItem(QString::fromStdString(title));
        }
        popUp->setCurrentIndex(items.selectedIndex);
    };
    fill(scalePopUp_, toolbar_.scaleMenu());
    fill(cropStylePopUp_, toolbar_.cropStyleMenu());
    // 12.34 degrees become the slider position 123. With refreshing_ still set the resulting
    // signal is ignored; otherwise it would overwrite the exact angle with 12.3 and start the
    // slider timer.
    angleSlider_->setValue(static_cast<int>(std::lround(toolbar_.angleSliderValue() * kSliderSteps)));
    refreshing_ = false;
}

bool ToolbarViewWidget::eventFilter(QObject* watched, QEvent* event) {
    // A focused pop-up opens its menu on the keys that would choose another item on their own:
    // an item chosen develops the preview again.
    if (event->type() == QEvent::KeyPress && (watched == scalePopUp_ || watched == cropStylePopUp_)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool moves = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                           key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown ||
                           key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
        // Printable keys count because a combo box searches its items by typed text. With Ctrl,
        // Alt or Meta held the key passes through, so shortcuts keep working: "1" opens the menu,
        // Ctrl+1 does not.
        const bool typed =
            !key->text().isEmpty() && key->text().at(0).isPrint() &&
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
        if (moves || typed) {
            static_cast<QComboBox*>(watched)->showPopup();
            // Consumes the key, so the combo box never sees it and cannot change its selection.
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* help = static_cast<QHelpEvent*>(event);
        if (widget != nullptr) {
            // The position is relative to the hovered widget. It is mapped to the bar and flipped
            // to y up, so 10 from the top of the 36 high bar becomes 26, as stringForToolTip
            // expects.
            const QPoint inBar = widget->mapTo(this, help->pos());
            const QuadPoint point(inBar.x(), ToolbarView::kHeight - inBar.y());
            const std::string text = toolbar_.stringForToolTip(point);
            if (text.empty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), QString::fromStdString(text), widget);
            // Handled even with empty text, so that Qt does not go on to show a tooltip of its
            // own.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Puts the controls back in their places after a change of size; the frames themselves do not
// depend on the bar's width.
void ToolbarViewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}
