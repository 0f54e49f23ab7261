// Camera sections of the simulated camera's configuration files, with nothing of the library's
// internals, so the application's tests write them too.
#pragma once

#include <map>
#include <string>

namespace camsimtest {

// One camera section of a configuration: test values for the identity and codes, no development
// delay, and the given keys in place of or besides them.
inline std::string CameraSection(int index, const std::map<std::string, std::string>& keys = {}) {
    const std::string n = std::to_string(index);
    std::map<std::string, std::string> values = {
        {"Product", "TEST CAM " + n},
        {"Vendor", "Test Vendor"},
        {"Manufacturer", "Test Manufacturer"},
        {"Firmware", "2.0" + n},
        {"Serial", "SERIAL" + n},
        {"DeviceId", std::to_string(10 + index)},
        {"TetherRAWConditionCode", "TESTCAM" + n + "_0100"},
        {"TetherRawCompatibilityCode", "TESTCAM" + n + "_0200"},
        {"IOPCode", "IOP" + n},
        {"DevelopDelay", "0"},
    };
    for (const auto& [key, value] : keys)
        values[key] = value;
    std::string section = "[Camera" + n + "]\n";
    for (const auto& [key, value] : values)
        section += key + " = " + value + "\n";
    return section;
}

} // namespace camsimtest
