// The user's configuration: modes, warning levels, the folders last used, the monitoring
// intervals, the profile-copy options, the custom-setting slot, the crop style and the last active
// file. The preference store fills it from "configsettings.plist" (one key per field but the two
// intervals of the settings panel) and writes it back.
//
// Monitor threads read the intervals on every pass while the store may be loading, so every
// number is atomic and every text is read as a copy.
#pragma once

#include "SharedValue.h"

#include <cstdint>

struct PreferenceConfig {
    AtomicValue<int32_t> DevelopmentMode{0};   // 0 speed emphasis, 1 quality emphasis
    AtomicValue<int32_t> HistogramViewMode{0}; // 0 brightness, 1 RGB levels
    AtomicValue<int64_t> OverExposedWarning{250};
    AtomicValue<int64_t> UnderExposedWarning{5};
    SharedString FolderPath{"~/Pictures"};
    AtomicValue<int64_t> CameraConnectionMonitoringInterval{1000}; // ms, while no camera answers
    AtomicValue<int64_t> CameraConnectedMonitoringInterval{3000};  // ms, battery checks
    AtomicValue<int64_t> FolderMonitoringInterval{3000};           // ms, folder scans
    AtomicValue<int64_t> MonitoringIntervalShowStatus{0};
    AtomicValue<int32_t> PreviewDisplayMode{1};
    SharedString CopyImageFolderPath{"~/Pictures"};
    AtomicValue<int64_t> InformationDisplayMode{0}; // an unsigned 32-bit value
    AtomicValue<int64_t> blinkInterval{1000};       // ms; never stored
    AtomicValue<int64_t> previewTimerInterval{500}; // ms; never stored
    AtomicValue<bool> ProfileCopyToCurrent{true};
    AtomicValue<bool> ProfileCopyToCustom{true};
    AtomicValue<int64_t> SelectedCustomSetting{1}; // camera slot 1 to 7
    AtomicValue<int64_t> CropStyle{0};
    AtomicValue<int64_t> CropRatioWidth{1};
    AtomicValue<int64_t> CropRatioHeight{1};
    SharedString ActiveFilePath;
};
