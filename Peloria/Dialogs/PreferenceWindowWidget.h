// The preferences window on screen: a tab per page, the radio pairs, the interval fields with
// their digit filter and an OK and a Cancel button on every page.
#pragma once

#include "PreferenceWindowController.h"

class DialogWindow;
class QLineEdit;
class QRadioButton;
class QTabWidget;

class PreferenceWindowWidget : public PreferenceWindowDelegate {
public:
    explicit PreferenceWindowWidget(PreferenceWindowController& controller);
    ~PreferenceWindowWidget() override;

    // Runs the window modally; true when OK saved.
    bool exec();
    DialogWindow* window() const { return m_window; }
    QTabWidget* tab() const { return m_tab; }
    QLineEdit* txtCameraConnectionMonitoring() const { return m_fields[0]; }
    QLineEdit* txtCameraConnectedMonitoring() const { return m_fields[1]; }
    QLineEdit* txtFolderMonitoring() const { return m_fields[2]; }
    // OK and Cancel of the shown page.
    void pushOK();
    void pushCancel();

    void closePreferenceWindow(bool saved) override;

private:
    void readControls();

    PreferenceWindowController& m_controller;
    DialogWindow* m_window;
    QTabWidget* m_tab;
    QRadioButton* m_speed;
    QRadioButton* m_quality;
    QRadioButton* m_brightness;
    QRadioButton* m_rgbLevel;
    QLineEdit* m_fields[3];
    bool m_closed = false;
    bool m_saved = false;
};
