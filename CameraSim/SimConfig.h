// The simulated camera's configuration: the cameras that can be attached, read from an INI file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "CAMKITAPI.h"

namespace camsim {

constexpr int kSlotCount = 7;
constexpr int kSlotFieldCount = 23;
static_assert(sizeof(CAMKIT_CustomSettingParameter) == kSlotFieldCount * sizeof(long));

struct SlotConfig {
    std::string name;
    CAMKIT_CustomSettingParameter values{};
    CAMKIT_CustomSettingParameter status{};
    // The status record a write of the slot answers with.
    CAMKIT_CustomSettingParameter writeStatus{};
};

// Two slot fields (indices in slot order, from 0) whose values the camera refuses together.
struct RefusedCombination {
    long firstField = -1;
    long firstValue = 0;
    long secondField = -1;
    long secondValue = 0;
};

struct CameraConfig {
    std::string product;
    std::string vendor;
    std::string manufacturer;
    std::string firmware;
    std::string deviceType;
    std::string serial;
    std::string framework;
    std::string deviceName;
    std::string yNo;
    unsigned char deviceId = 0;
    bool attached = true;
    bool rawConversionMode = true;
    // No value: the camera answers 0x1005 (it has no such code).
    std::optional<std::string> tetherRAWConditionCode;
    std::optional<std::string> tetherRawCompatibilityCode;
    std::string iopCode;
    // Body, grip, grip 2 information; body, grip, grip 2 ratio; body 2 information, body 2 ratio.
    std::array<long, 8> battery{};
    std::array<SlotConfig, kSlotCount> slots;
    // Slots after this number answer 0x2003.
    long lastReadableSlot = kSlotCount;
    // A write holding this combination answers 0x2003 and leaves the slot as it was.
    std::optional<RefusedCombination> refusedSlotCombination;
    long developDelayMs = 0;
};

struct SimConfig {
    std::vector<CameraConfig> cameras;
};

// Reads the INI file; on failure returns false with a reason and leaves the configuration empty.
bool ReadSimConfig(const std::string& path, SimConfig& config, std::string& error);

// $CAMSIM_CONFIG when set, else "CAMLFAPI.ini" beside the loaded module.
std::string DefaultConfigPath();

} // namespace camsim
