/*
 * Builds the copy dialog's window and keeps it in step with the controller. User actions go to the
 * logic, which changes its state and calls back refresh, and refresh rewrites the widgets from
 * that state, so the widgets hold no state of their own that counts. runDialog prepares the logic,
 * sizes and centres the window, blocks until it closes and returns the tag the logic recorded. The
 * frame getters give the logic positions with y up, for placing the slot-name dialog.
 */
#include "CopyProfileWindowWidget.h"

#include <QCheckBox>
#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "Dialogs/CropDialogs.h"
#include "Dialogs/DialogWindow.h"

CopyProfileWindowWidget::CopyProfileWindowWidget(CopyProfileWindowController& logic) : m_logic(logic) {
    m_logic.setView(this);
}

CopyProfileWindowWidget::~CopyProfileWindowWidget() {
    // The logic keeps a plain pointer to this view, so it must be cleared before the widget is
    // gone.
    m_logic.setView(nullptr);
}

std::unique_ptr<DialogWindow> CopyProfileWindowWidget::loadWindow() {
    // The widgets made below have the window as parent and are deleted with it; the members only
    // point to them.
    auto window = std::make_unique<DialogWindow>();
    window->setObjectName("CopyProfileWindowController");
    window->setWindowTitle(Localizer::text("CAMERA_PROFILE_COPY_TITLE"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    m_lblMessage = DialogWindow::makeTextField(window.get());
    m_lblMessage->setText(Localizer::text("CAMERA_PROFILE_DESTINATION_TITLE"));
    m_chkCopyToCurrent = new QCheckBox(Localizer::text("CAMERA_PROFILE_DESTINATION_CURRENT"), window.get());
    m_chkCopyToCustom = new QCheckBox(Localizer::text("CAMERA_PROFILE_DESTINATION_CUSTOM"), window.get());
    layout->addWidget(m_lblMessage);
    layout->addWidget(m_chkCopyToCurrent);
    layout->addWidget(m_chkCopyToCustom);
    auto* grid = new QGridLayout;
    // No gaps between rows, so that a hidden slot gives back its row height and nothing more, as
    // heightReduction assumes.
    grid->setVerticalSpacing(0);
    const char* titleKeys[] = {"CAMERA_PROFILE_COPY_DESTINATION_TITLE", "CAMERA_PROFILE_CUSTOMNAME_TITLE",
                               "CAMERA_PROFILE_FS_TITLE"};
    for (int column = 0; column < 3; ++column) {
        m_titles[column] = DialogWindow::makeTextField(window.get(), false);
        m_titles[column]->setText(Localizer::text(titleKeys[column]));
        grid->addWidget(m_titles[column], 0, column);
    }
    for (int row = 0; row < CopyProfileWindowController::kSlotCount; ++row) {
        m_radios[row] = new QRadioButton(window.get());
        m_radios[row]->setFixedHeight(CopyProfileWindowController::kRowHeight);
        m_names[row] = DialogWindow::makeTextField(window.get(), false);
        m_settings[row] = DialogWindow::makeTextField(window.get(), false);
        // Grid row 0 holds the headings, so slot rows start at 1.
        grid->addWidget(m_radios[row], row + 1, 0);
        grid->addWidget(m_names[row], row + 1, 1);
        grid->addWidget(m_settings[row], row + 1, 2);
        // The signal clicked comes from the user and not from setChecked, so refresh can set the
        // buttons without calling back into the logic.
        QObject::connect(m_radios[row], &QRadioButton::clicked,
                         [this, row] { m_logic.didSelectCustomSetting(row + 1); });
    }
    layout->addLayout(grid);
    auto [buttons, copy, cancel] = DialogWindow::makeOkCancelRow(window.get());
    copy->setText(Localizer::text("CAMERA_PROFILE_COPY_BUTTON"));
    cancel->setText(Localizer::text("BUTTON_CANCEL"));
    layout->addLayout(buttons);
    attachButtons(window.get(), copy, cancel);
    // Copy and Cancel go through the dialog's own logic, which closes the window itself.
    QObject::disconnect(copy, &QPushButton::clicked, nullptr, nullptr);
    QObject::disconnect(cancel, &QPushButton::clicked, nullptr, nullptr);
    // Connected after the disconnects above, which drop every receiver of clicked and would take
    // these with them.
    QObject::connect(copy, &QPushButton::clicked, [this] { m_logic.didPushCopy(DialogResultOK); });
    QObject::connect(cancel, &QPushButton::clicked, [this] { m_logic.didPushCancel(DialogResultCancel); });
    const auto boxes = [this] {
        // Both boxes are reported together, whichever was clicked, so the logic always gets the
        // full pair.
        m_logic.didSelectCopyTo(m_chkCopyToCurrent->isChecked(), m_chkCopyToCustom->isChecked());
    };
    QObject::connect(m_chkCopyToCurrent, &QCheckBox::clicked, boxes);
    QObject::connect(m_chkCopyToCustom, &QCheckBox::clicked, boxes);
    window->onKeyDown = [this](int key) { return keyDownRule(key); };
    return window;
}

// Returns true when the key was used up here. With the focus on a slot's radio button, for
// example, Return presses Copy.
bool CopyProfileWindowWidget::keyDownRule(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // Return is Cancel only while Cancel holds the focus.
    performClick(loadedWindow()->focusWidget() == btnCancel() ? btnCancel() : btnCopy());
    return true;
}

int64_t CopyProfileWindowWidget::runDialog() {
    DialogWindow* dialog = window();
    // This ends in refresh, which does nothing without a loaded window, so the window is fetched
    // first.
    m_logic.initializeController();
    ApplyDialogColors(dialog, {m_lblMessage});
    FitWindowToContents(dialog);
    // m_shrunk lets the height be reduced only once for this widget, even if the dialog is run
    // again.
    if (!m_shrunk && m_logic.heightReduction() > 0) {
        // The hidden rows give their room back.
        dialog->resize(dialog->width(), std::max(0, dialog->height() - m_logic.heightReduction()));
        m_shrunk = true;
    }
    // Centred last, once the final height is known.
    UIUtility::centerWindowFrame(DialogMainWindow(), dialog);
    doModal();
    // The tag is 0 if the window closed without Copy or Cancel being pushed.
    return m_logic.resultBtnTag();
}

void CopyProfileWindowWidget::refresh() {
    if (!isWindowLoaded())
        return;
    const bool custom = m_logic.customEnabled();
    m_chkCopyToCurrent->setChecked(m_logic.copyToCurrent());
    m_chkCopyToCustom->setChecked(m_logic.copyToCustom());
    // The labels are not disabled themselves; they are painted in the disabled text colour while
    // no slot is a destination.
    const QPalette::ColorGroup group = custom ? QPalette::Active : QPalette::Disabled;
    const QColor textColor = window()->palette().color(group, QPalette::WindowText);
    const auto paint = [&textColor](QLabel* label) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, textColor);
        label->setPalette(palette);
    };
    for (QLabel* title : m_titles)
        paint(title);
    for (int row = 0; row < CopyProfileWindowController::kSlotCount; ++row) {
        const CopyProfileWindowController::Row& shown = m_logic.rows()[row];
        m_radios[row]->setVisible(shown.visible);
        m_names[row]->setVisible(shown.visible);
        m_settings[row]->setVisible(shown.visible);
        m_radios[row]->setText(QString::fromStdString(shown.buttonTitle));
        // An auto-exclusive radio button that is the checked one of its group cannot be unchecked
        // by setChecked(false). Exclusivity is therefore lifted while the state is set and
        // restored afterwards, so that each row shows exactly what the logic says.
        m_radios[row]->setAutoExclusive(false);
        m_radios[row]->setChecked(shown.checked);
        m_radios[row]->setAutoExclusive(true);
        m_radios[row]->setEnabled(custom);
        m_names[row]->setText(QString::fromStdString(shown.name));
        // A slot without a known tone style shows blank text; the empty key is not looked up.
        m_settings[row]->setText(shown.toneStyleKey.empty() ? QString()
                                                            : Localizer::text(shown.toneStyleKey.c_str()));
        paint(m_names[row]);
        paint(m_settings[row]);
    }
    // Copy needs at least one destination ticked.
    btnCopy()->setEnabled(m_logic.copyEnabled());
}

ScreenRect CopyProfileWindowWidget::windowFrame() const {
    return isWindowLoaded() ? WindowFrameYUp(loadedWindow()) : ScreenRect{};
}

ScreenRect CopyProfileWindowWidget::cancelButtonFrame() const {
    if (!isWindowLoaded())
        return {};
    const QWidget* dialog = loadedWindow();
    const QRect button = btnCancel()->geometry();
    // Mapped through the parents, because geometry() is relative to the direct parent; only its
    // size is used. For a window 400 high and a button 32 high at 350 from the top, the y returned
    // is 400 - 350 - 32 = 18.
    const QPoint inWindow = btnCancel()->mapTo(dialog, QPoint(0, 0));
    // In the window, y up from its bottom edge.
    return {static_cast<double>(inWindow.x()),
            static_cast<double>(dialog->height() - inWindow.y() - button.height()),
            static_cast<double>(button.width()), static_cast<double>(button.height())};
}
