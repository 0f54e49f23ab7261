/*
 * Turns an INI file into the list of cameras that the simulated camera offers. ReadSimConfig loads
 * the file into a property tree, orders its camera sections by number and hands each to
 * ParseCamera, which starts from the defaults and passes every key's text to a parser looked up by
 * name. The small parsers report a bad value by returning false, and one bad value fails the whole
 * read. DefaultConfigPath is independent of the rest and only works out where the file lies.
 */
#include "SimConfig.h"

#include <dlfcn.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

namespace camsim {

namespace {

using boost::property_tree::ptree;

constexpr std::string_view kCameraSection = "Camera";

// A slot that the configuration leaves out holds the library's default development settings.
constexpr long kDefaultSlotValues[kSlotFieldCount] = {
    7, 2, 100, 0, 1, 0, 0, 1, 1, 1, 1, 2, 0, 0, 10000, 0, 0, 0, 0, 8192, 0, 2, 1,
};

// Strips blanks and tabs only. The result is a view into the caller's text, so it must not outlive
// that text.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Decimal, or hexadecimal after "0x"; an optional leading "-". Independent of the locale.
bool ParseLong(std::string_view text, long& value) {
    text = Trim(text);
    bool negative = false;
    // The sign comes off before the base is chosen, so "-0x10" reads as -16. A second sign, a plus
    // or a blank after the sign is refused by from_chars, which accepts none of them for an
    // unsigned number.
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // At least one character must follow the prefix. A bare "0x" stays decimal, stops at the "x"
    // and is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    unsigned long magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // Both an overflow and leftover characters, as in "12ms", fail here, and value is left
    // untouched.
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    // The negative range reaches one further than the positive, so the smallest long can be
    // written. The limits assume a 64-bit long.
    const unsigned long limit = negative ? 0x8000000000000000UL : 0x7FFFFFFFFFFFFFFFUL;
    if (magnitude > limit)
        return false;
    // Subtracting from zero while still unsigned lets the smallest long through, whose magnitude
    // has no positive long to negate.
    value = negative ? static_cast<long>(0UL - magnitude) : static_cast<long>(magnitude);
    return true;
}

// The words are matched in lower case only; "True" or "on" is refused and leaves value as it was.
bool ParseBool(std::string_view text, bool& value) {
    text = Trim(text);
    if (text == "1" || text == "true" || text == "yes") {
        value = true;
        return true;
    }
    if (text == "0" || text == "false" || text == "no") {
        value = false;
        return true;
    }
    return false;
}

// Exactly `count` comma-separated numbers.
bool ParseLongs(std::string_view text, long* values, int count) {
    int parsed = 0;
    while (true) {
        const auto comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // The count is tested before the item is stored, so a surplus number never lands past the
        // end of the array. A trailing comma leaves an empty last item, which ParseLong refuses.
        // On failure the numbers before the bad one are already stored, so callers pass a local
        // array.
        if (parsed == count || !ParseLong(item, values[parsed]))
            return false;
        ++parsed;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return parsed == count;
}

bool ParseList(std::string_view text, CAMKIT_CustomSettingParameter& record) {
    long values[kSlotFieldCount] = {};
    if (!ParseLongs(text, values, kSlotFieldCount))
        return false;
    // The record is filled as a plain run of longs, so the numbers in the file stand in the order
    // of its fields. The size assertion in SimConfig.h is what makes this copy valid.
    std::memcpy(&record, values, sizeof record);
    return true;
}

bool ParseCombination(std::string_view text, std::optional<RefusedCombination>& value) {
    if (Trim(text) == "none") {
        value.reset();
        return true;
    }
    // The four numbers are field, value, field, value: "0,7,1,2" refuses a write in which field 0
    // is 7 and field 1 is 2.
    long items[4] = {};
    if (!ParseLongs(text, items, 4))
        return false;
    // Only the two field indices are checked, against 0 to 22; the values may be any number.
    for (const long field : {items[0], items[2]})
        if (field < 0 || field >= kSlotFieldCount)
            return false;
    value = RefusedCombination{items[0], items[1], items[2], items[3]};
    return true;
}

// A text must fit its SDK buffer with the terminator.
bool ParseText(std::string_view text, std::size_t capacity, std::string& value) {
    // A capacity of 32 admits at most 31 characters. Longer text is refused, not cut.
    if (text.size() >= capacity)
        return false;
    value = std::string(text);
    return true;
}

bool ParseCode(std::string_view text, std::optional<std::string>& value) {
    // The word "none" clears the optional, which stands for a camera without the code, so it
    // cannot itself be configured as a code.
    if (text == "none") {
        value.reset();
        return true;
    }
    std::string code;
    if (!ParseText(text, CAMKIT_TEXT_SIZE, code))
        return false;
    value = std::move(code);
    return true;
}

using KeyParser = std::function<bool(std::string_view, CameraConfig&)>;

// Builds the table from key name to parser. Names match exactly, including case. The stored
// lambdas capture by value because they outlive this function; only the local helper holds a
// reference to the table.
std::map<std::string, KeyParser, std::less<>> MakeKeyParsers() {
    std::map<std::string, KeyParser, std::less<>> parsers;
    auto text = [&](const char* key, std::string CameraConfig::*field, std::size_t capacity) {
        parsers[key] = [field, capacity](std::string_view v, CameraConfig& c) {
            return ParseText(v, capacity, c.*field);
        };
    };
    text("Product", &CameraConfig::product, CAMKIT_TEXT_SIZE);
    text("Vendor", &CameraConfig::vendor, CAMKIT_TEXT_SIZE);
    text("Manufacturer", &CameraConfig::manufacturer, CAMKIT_TEXT_SIZE);
    text("Firmware", &CameraConfig::firmware, CAMKIT_TEXT_SIZE);
    text("DeviceType", &CameraConfig::deviceType, CAMKIT_TEXT_SIZE);
    text("Serial", &CameraConfig::serial, CAMKIT_TEXT_SIZE);
    text("Framework", &CameraConfig::framework, CAMKIT_TEXT_SIZE);
    text("DeviceName", &CameraConfig::deviceName, sizeof(CAMKIT_DeviceInformation::strDeviceName));
    text("YNo", &CameraConfig::yNo, sizeof(CAMKIT_DeviceInformation::strYNo));
    text("IOPCode", &CameraConfig::iopCode, CAMKIT_TEXT_SIZE);
    parsers["DeviceId"] = [](std::string_view v, CameraConfig& c) {
        long id = 0;
        // The range is checked before the cast, which would otherwise turn 256 into 0.
        if (!ParseLong(v, id) || id < 0 || id > 255)
            return false;
        c.deviceId = static_cast<unsigned char>(id);
        return true;
    };
    parsers["Attached"] = [](std::string_view v, CameraConfig& c) { return ParseBool(v, c.attached); };
    parsers["RAWConversionMode"] = [](std::string_view v, CameraConfig& c) {
        return ParseBool(v, c.rawConversionMode);
    };
    parsers["TetherRAWConditionCode"] = [](std::string_view v, CameraConfig& c) {
        return ParseCode(v, c.tetherRAWConditionCode);
    };
    parsers["TetherRawCompatibilityCode"] = [](std::string_view v, CameraConfig& c) {
        return ParseCode(v, c.tetherRawCompatibilityCode);
    };
    static constexpr const char* kBatteryKeys[8] = {
        "BodyBatteryInfo",  "GripBatteryInfo",   "GripBattery2Info", "BodyBatteryRatio",
        "GripBatteryRatio", "GripBattery2Ratio", "BodyBattery2Info", "BodyBattery2Ratio",
    };
    for (std::size_t i = 0; i < 8; ++i)
        parsers[kBatteryKeys[i]] = [i](std::string_view v, CameraConfig& c) {
            return ParseLong(v, c.battery[i]);
        };
    // Slots count from 1 in the file and from 0 in the array: "Slot1Name" fills slots[0] and
    // "Slot7Name" slots[6].
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::string prefix = "Slot" + std::to_string(slot + 1);
        parsers[prefix + "Name"] = [slot](std::string_view v, CameraConfig& c) {
            return ParseText(v, CAMKIT_TEXT_SIZE, c.slots[slot].name);
        };
        parsers[prefix + "Values"] = [slot](std::string_view v, CameraConfig& c) {
            return ParseList(v, c.slots[slot].values);
        };
        parsers[prefix + "Status"] = [slot](std::string_view v, CameraConfig& c) {
            return ParseList(v, c.slots[slot].status);
        };
        parsers[prefix + "WriteStatus"] = [slot](std::string_view v, CameraConfig& c) {
            return ParseList(v, c.slots[slot].writeStatus);
        };
    }
    parsers["LastReadableSlot"] = [](std::string_view v, CameraConfig& c) {
        // The number is stored before its range is checked. That does no harm because a failed
        // read discards the whole camera.
        return ParseLong(v, c.lastReadableSlot) && c.lastReadableSlot >= 0 &&
               c.lastReadableSlot <= kSlotCount;
    };
    parsers["RefusedSlotCombination"] = [](std::string_view v, CameraConfig& c) {
        return ParseCombination(v, c.refusedSlotCombination);
    };
    parsers["DevelopDelay"] = [](std::string_view v, CameraConfig& c) {
        // The delay is in milliseconds, up to one hour.
        return ParseLong(v, c.developDelayMs) && c.developDelayMs >= 0 && c.developDelayMs <= 3600000;
    };
    return parsers;
}

// Gives every slot the default values, while the status and write status records stay all zero.
CameraConfig DefaultCamera() {
    CameraConfig camera;
    camera.iopCode = "IOP0100";
    for (SlotConfig& slot : camera.slots)
        std::memcpy(&slot.values, kDefaultSlotValues, sizeof slot.values);
    return camera;
}

bool ParseCamera(const std::string& section, const ptree& keys, CameraConfig& camera, std::string& error) {
    // The table is built at the first call and then shared by all cameras; nothing changes it
    // afterwards.
    static const auto parsers = MakeKeyParsers();
    camera = DefaultCamera();
    for (const auto& [key, value] : keys) {
        if (!value.empty()) {
            error = "[" + section + "] " + key + ": not a key";
            return false;
        }
        const auto parser = parsers.find(key);
        if (parser == parsers.end()) {
            error = "[" + section + "] unknown key " + key;
            return false;
        }
        // Values are trimmed here, so the text parsers can compare and measure them as they are.
        if (!parser->second(Trim(value.data()), camera)) {
            error = "[" + section + "] " + key + ": bad value \"" + value.data() + "\"";
            return false;
        }
    }
    return true;
}

} // namespace

bool ReadSimConfig(const std::string& path, SimConfig& config, std::string& error) {
    // Cleared first, so every early return leaves the caller with no cameras. The result is
    // collected in a local and moved over only at the end.
    config = SimConfig{};
    ptree root;
    try {
        boost::property_tree::ini_parser::read_ini(path, root);
    } catch (const boost::property_tree::ini_parser_error& failure) {
        error = failure.what();
        return false;
    }
    // Sections "Camera0", "Camera1", ... describe the cameras in this order.
    std::map<long, std::pair<std::string, const ptree*>> sections;
    for (const auto& [name, section] : root) {
        long index = -1;
        const std::string_view view(name);
        // Comparing the number written back as text allows one spelling for each index.
        // "Camera01", "Camera0x1" and "Camera-0" all parse as numbers but are refused, so two
        // sections cannot claim the same camera.
        if (!section.data().empty() || view.substr(0, kCameraSection.size()) != kCameraSection ||
            !ParseLong(view.substr(kCameraSection.size()), index) || index < 0 ||
            std::to_string(index) != view.substr(kCameraSection.size())) {
            error = "unknown section or key outside a section: " + name;
            return false;
        }
        // The pointer refers into root, which therefore has to live until the cameras are parsed.
        // Ordering by number puts Camera10 after Camera9, wherever they stand in the file.
        sections[index] = {name, &section};
    }
    SimConfig parsed;
    for (const auto& [index, section] : sections) {
        // With Camera0 and Camera2 only, index 2 meets a list of size 1 and the read fails. A file
        // without sections succeeds with no cameras.
        if (index != static_cast<long>(parsed.cameras.size())) {
            error = "camera sections must be numbered from 0 without gaps";
            return false;
        }
        CameraConfig camera;
        if (!ParseCamera(section.first, *section.second, camera, error))
            return false;
        parsed.cameras.push_back(std::move(camera));
    }
    config = std::move(parsed);
    return true;
}

std::string DefaultConfigPath() {
    const char* overridden = std::getenv("CAMSIM_CONFIG");
    // An empty variable counts as not set.
    if (overridden != nullptr && *overridden != '\0')
        return overridden;
    Dl_info info{};
    // The address of this very function makes the loader name the module that contains it, not the
    // program that loaded it. If that fails, the path returned is empty.
    if (dladdr(reinterpret_cast<void*>(&DefaultConfigPath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return (std::filesystem::path(info.dli_fname).parent_path() / "CAMLFAPI.ini").string();
}

} // namespace camsim
