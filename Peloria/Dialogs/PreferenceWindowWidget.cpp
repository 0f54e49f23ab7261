/*
 * Shows the preferences window and links its widgets to the controller's plain states. The
 * constructor registers this object as the delegate, loads the configuration and copies the states
 * into the controls; OK copies them back before the controller saves. OK, Cancel and the close
 * button all go through the controller, which answers with closePreferenceWindow(), and that ends
 * the modal run exec() waits in. m_closed keeps the ending from being handled twice.
 */
#include "PreferenceWindowWidget.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "DialogService.h"
#include "DialogWindow.h"

namespace {

// A page with its controls above and Cancel and OK at the bottom right.
QWidget* MakePage(QWidget* content, PreferenceWindowWidget& owner) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(content);
    layout->addStretch(1);
    DialogWindow::OkCancelRow row = DialogWindow::makeOkCancelRow(page);
    row.ok->setText(Localizer::text("BUTTON_OK"));
    row.cancel->setText(Localizer::text("BUTTON_CANCEL"));
    // The page is the context object, so the connection goes when the page does. The owner is
    // captured by reference and has to outlive the page, which holds because its destructor
    // deletes the window the pages belong to.
    QObject::connect(row.ok, &QPushButton::clicked, page, [&owner] { owner.pushOK(); });
    QObject::connect(row.cancel, &QPushButton::clicked, page, [&owner] { owner.pushCancel(); });
    layout->addLayout(row.layout);
    return page;
}

QWidget* RadioPair(const char* labelKey, QRadioButton* first, QRadioButton* second) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(Localizer::text(labelKey)));
    // The group is exclusive by default: checking one button unchecks the other.
    auto* group = new QButtonGroup(box);
    group->addButton(first);
    group->addButton(second);
    // The buttons arrive without a parent; adding them to the layout makes them children of box,
    // so they are deleted with it.
    layout->addWidget(first);
    layout->addWidget(second);
    return box;
}

} // namespace

PreferenceWindowWidget::PreferenceWindowWidget(PreferenceWindowController& controller)
    : m_controller(controller), m_window(new DialogWindow), m_tab(new QTabWidget),
      m_speed(new QRadioButton(Localizer::text("PREFERENCE_SPEED_EMPHASIS"))),
      m_quality(new QRadioButton(Localizer::text("PREFERENCE_QUALITY_EMPHASIS"))),
      m_brightness(new QRadioButton(Localizer::text("PREFERENCE_BRIGHTNESS_VALUE"))),
      m_rgbLevel(new QRadioButton(Localizer::text("PREFERENCE_RGBLEVEL_VALUE"))) {
    m_controller.setDelegatePreferenceWindow(this);
    // Runs before the controls are built, because the field texts, the radio states and the choice
    // of the third page are all read from the controller further down.
    m_controller.initialize();
    m_window->setObjectName("PreferenceWindowController");
    m_window->setWindowTitle(Localizer::text("PREFERENCE_TITLE"));
    auto* layout = new QVBoxLayout(m_window);
    layout->addWidget(m_tab);
    m_tab->addTab(MakePage(RadioPair("PREFERENCE_LBL_DEVELOPMENT_MODE", m_speed, m_quality), *this),
                  Localizer::text("PREFERENCE_DEVELOPMENT_MODE"));
    m_tab->addTab(MakePage(RadioPair("PREFERENCE_LBL_DISPLAY_MODE", m_brightness, m_rgbLevel), *this),
                  Localizer::text("PREFERENCE_HISTOGRAM"));
    auto* intervals = new QWidget;
    auto* form = new QFormLayout(intervals);
    const char* labels[] = {"PREFERENCE_LBL_CAMERA_CONNECTION_MONITORING",
                            "PREFERENCE_LBL_CAMERA_CONNECTED_MONITORING", "PREFERENCE_LBL_FOLDER_MONITORING"};
    // Same order as the labels and m_fields. readControls() and the header's accessors rely on
    // these indices, so a change of order has to be made in all of them.
    const std::string values[] = {m_controller.txtCameraConnectionMonitoring,
                                  m_controller.txtCameraConnectedMonitoring,
                                  m_controller.txtFolderMonitoring};
    for (int i = 0; i < 3; ++i) {
        // The text is set before the filter is connected, so a negative stored value keeps its
        // sign on screen until the first edit.
        m_fields[i] = new QLineEdit(QString::fromStdString(values[i]));
        QLineEdit* field = m_fields[i];
        // Text typed or pasted keeps only its digits.
        QObject::connect(field, &QLineEdit::textChanged, field, [this, field](const QString& text) {
            std::string filtered = text.toStdString();
            m_controller.controlTextDidChange(filtered);
            // Writing back only on a difference ends the recursion: "1a2" is set to "12", which
            // emits textChanged again, and that second pass finds nothing to remove.
            if (QString::fromStdString(filtered) != text)
                field->setText(QString::fromStdString(filtered));
        });
        form->addRow(Localizer::text(labels[i]), field);
    }
    // The page exists only when the configuration asks for it; its fields are read either way.
    if (m_controller.showsMonitoringInterval()) {
        m_tab->addTab(MakePage(intervals, *this), Localizer::text("PREFERENCE_MONITORING_INTERVAL"));
    } else {
        // Hidden, it still belongs to the window and goes with it.
        intervals->setParent(m_window);
        intervals->hide();
    }
    // The controller gives each pair opposite values, so exactly one button of each ends up
    // checked.
    m_speed->setChecked(m_controller.radioBtnSpeedEmphasis);
    m_quality->setChecked(m_controller.radioBtnQualityEmphasis);
    m_brightness->setChecked(m_controller.radioBtnBrightnessValueDisplay);
    m_rgbLevel->setChecked(m_controller.radioBtnRGBLevelValueDisplay);
    // Return answers a focused Cancel button and OK otherwise, at its press; Escape is Cancel at its
    // release, as in every dialog.
    m_window->onKeyDown = [this](int key) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // A field or a radio button makes the cast yield null, so Return counts as OK there.
        const auto* focused = qobject_cast<const QPushButton*>(m_window->focusWidget());
        if (focused != nullptr && DialogWindow::buttonTag(focused) == DialogResultCancel)
            pushCancel();
        else
            pushOK();
        return true;
    };
    m_window->onKeyUp = [this](int key) {
        if (key != Qt::Key_Escape)
            return false;
        pushCancel();
        return true;
    };
    for (QLineEdit* field : m_fields)
        m_window->watchKeyReleases(field);
    // The close button acts as Cancel.
    m_window->onWillClose = [this] {
        // Without this check, closing after OK or during destruction would reach the controller as
        // a Cancel.
        if (!m_closed)
            m_controller.windowShouldClose();
    };
}

PreferenceWindowWidget::~PreferenceWindowWidget() {
    // Set before the delete, so that onWillClose, should it fire while the window goes, does not
    // call the controller.
    m_closed = true;
    delete m_window;
}

bool PreferenceWindowWidget::exec() {
    m_window->exec();
    // Only closePreferenceWindow(true) sets this, so any other way out reads as not saved.
    return m_saved;
}

void PreferenceWindowWidget::readControls() {
    m_controller.radioBtnSpeedEmphasis = m_speed->isChecked();
    m_controller.radioBtnQualityEmphasis = m_quality->isChecked();
    m_controller.radioBtnBrightnessValueDisplay = m_brightness->isChecked();
    m_controller.radioBtnRGBLevelValueDisplay = m_rgbLevel->isChecked();
    // Fields of a page that was not added still hold the text from the constructor, so OK writes
    // those values back, limited like typed ones.
    m_controller.txtCameraConnectionMonitoring = m_fields[0]->text().toStdString();
    m_controller.txtCameraConnectedMonitoring = m_fields[1]->text().toStdString();
    m_controller.txtFolderMonitoring = m_fields[2]->text().toStdString();
}

void PreferenceWindowWidget::pushOK() {
    // The controller saves its own states and knows nothing of the widgets, so the copy has to
    // come first.
    readControls();
    m_controller.onOK();
}

void PreferenceWindowWidget::pushCancel() {
    m_controller.onCancel();
}

void PreferenceWindowWidget::closePreferenceWindow(bool saved) {
    if (m_closed)
        return;
    // Both flags are set before done(), since ending the dialog can fire onWillClose, which tests
    // m_closed, and exec() then returns m_saved.
    m_closed = true;
    m_saved = saved;
    // exec() ignores this code and answers from m_saved.
    m_window->done(saved ? 1 : 2);
}
