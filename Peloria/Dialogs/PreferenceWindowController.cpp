/*
 * Moves the preferences between the configuration and plain control states, without any GUI code.
 * initialize() loads the states, the window edits them, and onOK() writes them back within limits,
 * saves and tells the delegate, while onCancel() only tells the delegate. initialize() has to run
 * for each opening, since it also clears the flag that lets onOK() work just once.
 */
#include "PreferenceWindowController.h"

#include <algorithm>
#include <climits>

#include "PreferenceController.h"

PreferenceWindowController::PreferenceWindowController(PreferenceController& preferences)
    : m_preferences(preferences) {}

void PreferenceWindowController::initialize() {
    m_preferences.loadConfig();
    m_isFinishAction = false;
    const PreferenceConfig& config = *m_preferences.m_preferenceConfig;
    // Only 1 selects quality. Any other stored value, say 2, shows as speed, and OK then writes 0.
    radioBtnQualityEmphasis = config.DevelopmentMode.load() == 1;
    radioBtnSpeedEmphasis = !radioBtnQualityEmphasis;
    radioBtnRGBLevelValueDisplay = config.HistogramViewMode.load() == 1;
    radioBtnBrightnessValueDisplay = !radioBtnRGBLevelValueDisplay;
    m_showsMonitoringInterval = config.MonitoringIntervalShowStatus.load() != 0;
    // The low 32 bits of the stored values, filled in whether the page is shown or not.
    const auto field = [](int64_t value) { return std::to_string(static_cast<int32_t>(value)); };
    // For example, a stored 4294967346, which is 2^32 + 50, shows as 50.
    txtCameraConnectionMonitoring = field(config.CameraConnectionMonitoringInterval.load());
    txtCameraConnectedMonitoring = field(config.CameraConnectedMonitoringInterval.load());
    txtFolderMonitoring = field(config.FolderMonitoringInterval.load());
}

std::string PreferenceWindowController::checkInputTextAllowOnlyNumeric(const std::string& text) {
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    return digits;
}

int64_t PreferenceWindowController::integerValue(const std::string& text) {
    int64_t value = 0;
    for (char c : text) {
        // Reading stops at the first character that is no digit: "12a3" gives 12 and "-5" gives 0.
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is:
        // "2147483648" returns 2147483647.
        if (value > INT_MAX)
            return INT_MAX;
    }
    return value;
}

void PreferenceWindowController::onOK() {
    // A repeated OK would otherwise save and notify the delegate twice.
    if (m_isFinishAction)
        return;
    m_isFinishAction = true;
    PreferenceConfig& config = *m_preferences.m_preferenceConfig;
    if (radioBtnSpeedEmphasis)
        config.DevelopmentMode.store(0);
    else if (radioBtnQualityEmphasis)
        config.DevelopmentMode.store(1);
    if (radioBtnBrightnessValueDisplay)
        config.HistogramViewMode.store(0);
    else if (radioBtnRGBLevelValueDisplay)
        config.HistogramViewMode.store(1);
    // An empty field reads 0 and is stored as 50, while 99999 becomes 30000.
    config.CameraConnectionMonitoringInterval.store(
        std::clamp<int64_t>(integerValue(txtCameraConnectionMonitoring), 50, 30000));
    config.CameraConnectedMonitoringInterval.store(
        std::clamp<int64_t>(integerValue(txtCameraConnectedMonitoring), 50, 30000));
    config.FolderMonitoringInterval.store(
        std::clamp<int64_t>(integerValue(txtFolderMonitoring), 250, 3600000));
    m_preferences.saveConfig();
    if (m_delegate != nullptr)
        m_delegate->closePreferenceWindow(true);
}

void PreferenceWindowController::onCancel() {
    if (m_delegate != nullptr)
        m_delegate->closePreferenceWindow(false);
}

bool PreferenceWindowController::windowShouldClose() {
    onCancel();
    return true;
}
