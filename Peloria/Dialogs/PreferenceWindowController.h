// The preferences dialog: the development mode, the histogram mode and, when the configuration
// asks for it, the three monitoring intervals. It reloads the configuration when it opens, edits
// it in place, limits the intervals on OK and saves once. Plain C++: the window
// (PreferenceWindowWidget) shows and edits the control states held here.
#pragma once

#include <cstdint>
#include <string>

class PreferenceController;

class PreferenceWindowDelegate {
public:
    virtual ~PreferenceWindowDelegate() = default;
    // true after OK, false after Cancel or the close button.
    virtual void closePreferenceWindow(bool saved) = 0;
};

class PreferenceWindowController {
public:
    explicit PreferenceWindowController(PreferenceController& preferences);

    void setDelegatePreferenceWindow(PreferenceWindowDelegate* delegate) { m_delegate = delegate; }
    PreferenceWindowDelegate* delegatePreferenceWindow() const { return m_delegate; }

    // Reloads the configuration from disk and fills the controls.
    void initialize();
    void onOK();
    void onCancel();
    // The close button: as Cancel.
    bool windowShouldClose();
    // The digit filter of the interval fields.
    void controlTextDidChange(std::string& text) const { text = checkInputTextAllowOnlyNumeric(text); }
    static std::string checkInputTextAllowOnlyNumeric(const std::string& text);
    // A field's integer value: empty reads 0, digits beyond the integer range read as its maximum.
    static int64_t integerValue(const std::string& text);

    bool isFinishAction() const { return m_isFinishAction; }
    bool showsMonitoringInterval() const { return m_showsMonitoringInterval; }

    // The controls' states.
    bool radioBtnSpeedEmphasis = true;
    bool radioBtnQualityEmphasis = false;
    bool radioBtnBrightnessValueDisplay = true;
    bool radioBtnRGBLevelValueDisplay = false;
    std::string txtCameraConnectionMonitoring;
    std::string txtCameraConnectedMonitoring;
    std::string txtFolderMonitoring;

private:
    PreferenceController& m_preferences;
    PreferenceWindowDelegate* m_delegate = nullptr;
    bool m_isFinishAction = false;
    bool m_showsMonitoringInterval = false;
};
