/*
 * Moves the configuration and layout records to and from their files through two tables that pair
 * a key with a member and a load rule. Loading runs each table entry through LoadField, which
 * takes the file's value or a default and applies the rule; saving builds a new dictionary from
 * the same table. The running mark shares the configuration file: checkPreviousCrashed reads it
 * and sets it to 1, saveConfig writes 1 again and clearApplicationRunning writes 0. The first
 * checkPreviousCrashed must therefore come before any saveConfig, or it would read this run's own
 * mark as a crash.
 */
#include "PreferenceController.h"

#include "ActiveImageRecollection.h"
#include "Platform/Platform.h"
#include "PropertyList.h"
#include "PathFunctions.h"
#include "PathUtility.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>
#include <variant>

namespace {

// What a load does with a value read from the file (or with the default of a missing key).
enum class PreferenceRule {
    None,
    AtLeast1000, // 999 or less becomes the default
    AtLeast3000, // below 3000 becomes the default
    Slot1To7,    // outside 1..7 becomes the default
    Range0To2,   // outside 0..2 becomes the default
    Low32Bits,   // only the low 32 bits remain
    ExpandTilde, // a leading "~" names the home folder
    Derived,     // missing: computed after the other fields
};

// The alternative held tells std::visit the member's type, so fields of five types fit in one
// table and each gets its matching plist call.
template <typename Record>
using FieldPointer =
    std::variant<AtomicValue<int32_t> Record::*, AtomicValue<uint32_t> Record::*,
                 AtomicValue<int64_t> Record::*, AtomicValue<bool> Record::*, SharedString Record::*>;

// The rule acts on loading only; StoreField writes a value as it is held.
template <typename Record> struct Field {
    const char* key;
    FieldPointer<Record> field;
    PreferenceRule rule = PreferenceRule::None;
};

using C = PreferenceConfig;
// An entry here makes a field both loaded and saved. setConfig copies from its own list, so a new
// field that callers may set needs a line there too.
const Field<C> kConfigFields[] = {
    {"DevelopmentMode", &C::DevelopmentMode},
    {"HistogramViewMode", &C::HistogramViewMode},
    {"OverExposedWarning", &C::OverExposedWarning},
    {"UnderExposedWarning", &C::UnderExposedWarning},
    {"FolderPath", &C::FolderPath, PreferenceRule::ExpandTilde},
    {"CameraConnectionMonitoringInterval", &C::CameraConnectionMonitoringInterval,
     PreferenceRule::AtLeast1000},
    {"CameraConnectedMonitoringInterval", &C::CameraConnectedMonitoringInterval, PreferenceRule::AtLeast3000},
    {"FolderMonitoringInterval", &C::FolderMonitoringInterval, PreferenceRule::AtLeast3000},
    {"MonitoringIntervalShowStatus", &C::MonitoringIntervalShowStatus},
    {"PreviewDisplayMode", &C::PreviewDisplayMode},
    {"CopyImageFolderPath", &C::CopyImageFolderPath, PreferenceRule::ExpandTilde},
    {"InformationDisplayMode", &C::InformationDisplayMode, PreferenceRule::Low32Bits},
    {"ProfileCopyToCurrent", &C::ProfileCopyToCurrent},
    {"ProfileCopyToCustom", &C::ProfileCopyToCustom},
    {"SelectedCustomSetting", &C::SelectedCustomSetting, PreferenceRule::Slot1To7},
    {"CropStyle", &C::CropStyle},
    {"CropRatioWidth", &C::CropRatioWidth},
    {"CropRatioHeight", &C::CropRatioHeight},
    {"ActiveFilePath", &C::ActiveFilePath},
};

using L = PreferenceLayout;
// The order of entries does not matter: the one derived field is computed after the whole table
// has been loaded. setLayout copies the full record and needs no list of its own.
const Field<L> kLayoutFields[] = {
    {"WindowSizeWidth", &L::WindowSizeWidth},
    {"WindowSizeHeight", &L::WindowSizeHeight},
    {"WindowPositionX", &L::WindowPositionX},
    {"WindowPositionY", &L::WindowPositionY},
    {"WindowMaximized", &L::WindowMaximized},
    {"UserFrameWindowPosX", &L::UserFrameWindowPosX},
    {"UserFrameWindowPosY", &L::UserFrameWindowPosY},
    {"UserFrameWindowWidth", &L::UserFrameWindowWidth},
    {"UserFrameWindowHeight", &L::UserFrameWindowHeight},
    {"WindowZoomed", &L::WindowZoomed},
    {"SplitThumbnailHeight", &L::SplitThumbnailHeight},
    {"SplitRightPainWidth", &L::SplitRightPainWidth, PreferenceRule::Derived},
    {"SplitThumbnailPosition", &L::SplitThumbnailPosition},
    {"SplitLeftPainPosition", &L::SplitLeftPainPosition},
    {"SplitRightPainPosition", &L::SplitRightPainPosition},
    {"SplitFolderPainPosition", &L::SplitFolderPainPosition},
    {"SplitRawInfoPosition", &L::SplitRawInfoPosition},
    {"PreviewSplitState", &L::PreviewSplitState, PreferenceRule::Range0To2},
    {"SortCondition", &L::SortCondition},
    {"FilteringCondition", &L::FilteringCondition},
    {"OpenStateFolderPain", &L::OpenStateFolderPain},
    {"OpenStateHistgramPain", &L::OpenStateHistgramPain},
    {"OpenStateImageInformationPain", &L::OpenStateImageInformationPain},
    {"OpenStateLeftPain", &L::OpenStateLeftPain},
    {"OpenStateRightPain", &L::OpenStateRightPain},
    {"OpenStateUserProfile", &L::OpenStateUserProfile},
    {"OpenStateCameraProfile", &L::OpenStateCameraProfile},
    {"OpenStateThumbnailPain", &L::OpenStateThumbnailPain},
};

// Kept out of kConfigFields because it is no field of the record; code that writes the file has to
// add it by hand.
constexpr const char* kApplicationRunning = "ApplicationRunning";
// Must equal the key in kLayoutFields, as saveLayout overwrites that entry with its adjusted
// value.
constexpr const char* kFilteringCondition = "FilteringCondition";
// Bits 20 to 22. The at-least bit, 22, is one of them, so clearing this mask clears it as well.
constexpr uint32_t kFilterCriterionBits = 0x700000;
constexpr uint32_t kFilterAtLeastBit = 0x400000;

// The values a load takes for a key the file does not hold, where they differ from construction.
const PreferenceConfig& MissingConfigValues() {
    static const PreferenceConfig values = [] {
        PreferenceConfig config;
        // The table gives this field no ExpandTilde rule, so a load leaves the tilde in place.
        config.ActiveFilePath = "~/Pictures";
        return config;
    }();
    return values;
}

const PreferenceLayout& MissingLayoutValues() {
    static const PreferenceLayout values = [] {
        PreferenceLayout layout;
        // -1 marks a height not yet known; adjustSplitThumbnailHeight replaces it once the window
        // has its size.
        layout.SplitThumbnailHeight = -1;
        return layout;
    }();
    return values;
}

// With the home folder "/home/me", "~/Pictures" becomes "/home/me/Pictures". Forms such as
// "~other/x" or "a/~" come back unchanged.
std::string PreferenceExpandTilde(const std::string& path) {
    if (path != "~" && !path.starts_with("~/"))
        return path;
    std::string home = Platform::HomeFolder();
    // Drops a closing slash so that the join below does not double it; the size test keeps a bare
    // "/" whole.
    if (home.size() > 1 && home.back() == '/')
        home.pop_back();
    if (path == "~")
        return home;
    // substr(1) keeps the slash after the tilde, so a home of "/" has to contribute nothing: "~/x"
    // gives "/x", not "//x".
    return (home == "/" ? std::string() : home) + path.substr(1);
}

// A value out of range is replaced by the default, not moved to the nearest limit: slot 9 with a
// default of 1 gives 1, not 7. The fallback itself is not checked, so a default must satisfy its
// own rule.
int64_t ApplyRule(PreferenceRule rule, int64_t value, int64_t fallback) {
    switch (rule) {
    case PreferenceRule::AtLeast1000:
        return value <= 999 ? fallback : value;
    case PreferenceRule::AtLeast3000:
        return value < 3000 ? fallback : value;
    case PreferenceRule::Slot1To7:
        return value < 1 || value > 7 ? fallback : value;
    case PreferenceRule::Range0To2:
        return value < 0 || value > 2 ? fallback : value;
    case PreferenceRule::Low32Bits:
        // The result is never negative: -1 becomes 4294967295.
        return static_cast<int64_t>(static_cast<uint32_t>(value));
    // ExpandTilde is handled by LoadField for texts and Derived by loadLayout, so neither has
    // anything to do here.
    default:
        return value;
    }
}

// Sets one field of target from the dictionary (null when the file was unreadable).
template <typename Record>
void LoadField(Record& target, const Record& missing, plist_t dict, const Field<Record>& entry) {
    // The lambda is compiled once for each member type, and "if constexpr" drops the branches that
    // would not compile for it.
    std::visit(
        [&](auto member) {
            auto& field = target.*member;
            const auto& fallback = missing.*member;
            using Value = std::remove_cvref_t<decltype(field)>;
            if constexpr (std::is_same_v<Value, SharedString>) {
                // The default is chosen before the tilde is expanded, so a default of "~/Pictures"
                // turns into a full path as well.
                std::string text = PlistString(dict, entry.key).value_or(fallback.Get());
                field =
                    entry.rule == PreferenceRule::ExpandTilde ? PreferenceExpandTilde(text) : std::move(text);
            } else if constexpr (std::is_same_v<Value, AtomicValue<bool>>) {
                field = PlistBoolean(dict, entry.key).value_or(fallback.load());
            } else {
                using Number = decltype(field.load());
                const std::optional<int64_t> stored = PlistInteger(dict, entry.key);
                // A 32-bit field takes the low 32 bits of what the file holds.
                const Number value = stored ? static_cast<Number>(*stored) : fallback.load();
                // The rule sees the value after narrowing, which is what the field will hold:
                // 4294967297 in a 32-bit field is checked as 1.
                field = static_cast<Number>(ApplyRule(entry.rule, value, fallback.load()));
            }
        },
        entry.field);
}

// An unsigned 32-bit field is written as a signed number, so 0x80000000 goes out as -2147483648;
// LoadField's narrowing turns it back into the same bits.
template <typename Record> void StoreField(plist_t dict, const Record& source, const Field<Record>& entry) {
    std::visit(
        [&](auto member) {
            const auto& field = source.*member;
            using Value = std::remove_cvref_t<decltype(field)>;
            if constexpr (std::is_same_v<Value, SharedString>)
                PlistSetString(dict, entry.key, field.Get());
            else if constexpr (std::is_same_v<Value, AtomicValue<bool>>)
                PlistSetBoolean(dict, entry.key, field.load());
            else if constexpr (std::is_same_v<Value, AtomicValue<uint32_t>>)
                PlistSetInteger(dict, entry.key, static_cast<int32_t>(field.load())); // a 32-bit number
            else
                PlistSetInteger(dict, entry.key, field.load());
        },
        entry.field);
}

// Starts from an empty dictionary, so keys of the old file that the table does not list are lost
// on a save unless the caller adds them. N is deduced, which keeps the loop in step with the
// table.
template <typename Record, std::size_t N>
PlistPtr BuildDictionary(const Record& source, const Field<Record> (&fields)[N]) {
    PlistPtr dict(plist_new_dict());
    for (const auto& entry : fields)
        StoreField(dict.get(), source, entry);
    return dict;
}

// Truncation toward zero of a single-precision result, saturated at the ends of the range
// (the file's values may be anything).
int64_t TruncateToInt64(float value) {
    // NaN fails both comparisons below, and converting it to an integer is undefined in C++.
    if (std::isnan(value))
        return 0;
    // The largest int64_t, 2^63 - 1, has no exact float; 2^63 has one, so the test is "at or
    // above" this limit.
    constexpr float kLimit = 9.2233720368547758e18f; // 2^63
    if (value >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Difference of two stored values without overflow: the file's values may be anything.
float Difference(int64_t a, int64_t b) {
    // Subtracting as int64_t could overflow for values of opposite sign. Doubles are exact up to
    // 2^53 and the float result up to 2^24, ample for window sizes.
    return static_cast<float>(static_cast<double>(a) - static_cast<double>(b));
}

// The error_code overload reports a file system error without throwing, and the result is dropped,
// so a caller does not learn that the folder is missing.
void CreateFolders(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
}

// An error while looking, such as a folder that may not be read, counts as not existing.
bool FileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// Guards g_previousRun, which belongs to the process and not to a controller: a second controller
// gets the first answer instead of reading back the 1 that the first check wrote.
std::mutex g_previousRunLock;
std::unique_ptr<PreviousRunFlag> g_previousRun;

} // namespace

// Both records hold their construction defaults until a load or a setter runs. The controller owns
// them, and the pointers are const, so they cannot be redirected.
PreferenceController::PreferenceController()
    : m_preferenceConfig(new PreferenceConfig), m_preferenceLayout(new PreferenceLayout) {}

PreferenceController::~PreferenceController() {
    delete m_preferenceConfig;
    delete m_preferenceLayout;
}

std::string PreferenceController::ConfigFilePath() {
    return JoinPath(GetAppSupportPath(), "configsettings.plist");
}

std::string PreferenceController::LayoutFilePath() {
    return JoinPath(GetAppSupportPath(), "layoutsettings.plist");
}

int PreferenceController::loadConfig() {
    CriticalSectionLock lock(m_ConfigCriticalSection);
    const std::string path = ConfigFilePath();
    // A missing file is written first and then read like any other, so the record's values pass
    // through the same rules on a first start.
    if (!FileExists(path)) {
        CreateFolders(GetAppSupportPath());
        // This file has no running mark yet, so a check that follows finds none and reports no
        // crash.
        WritePlistFile(path, BuildDictionary(*m_preferenceConfig, kConfigFields).get());
    }
    const PlistPtr dict = ReadPlistStore(path, "STORE_NAME_PREFERENCES");
    // Every listed field is set, even when its key is missing: it then falls back to the default
    // and does not keep its former value.
    for (const auto& entry : kConfigFields)
        LoadField(*m_preferenceConfig, MissingConfigValues(), dict.get(), entry);
    return 0;
}

void PreferenceController::saveConfig() {
    {
        // The inner scope ends the lock before the callback runs, so other threads can load or
        // save while it works.
        CriticalSectionLock lock(m_ConfigCriticalSection);
        PlistPtr dict = BuildDictionary(*m_preferenceConfig, kConfigFields);
        // The dictionary is new and would lose the mark; without it, a crash after this save would
        // look like a normal end at the next start.
        PlistSetInteger(dict.get(), kApplicationRunning, 1);
        WritePlistFile(ConfigFilePath(), dict.get());
    }
    // Loaded once into a local, so a setCallback(nullptr) on another thread cannot turn it null
    // between the test and the call.
    if (NotifyCallback callback = m_callback.load())
        callback(NOTIFY_PREFERENCES_CHANGED, m_userParam.load(), 0, 0, 0);
}

// Changes memory only, until saveConfig writes it, and applies no load rule to the values.
// MonitoringIntervalShowStatus, InformationDisplayMode, blinkInterval and previewTimerInterval are
// not copied and keep what they held.
int PreferenceController::setConfig(const PreferenceConfig& source) {
    CriticalSectionLock lock(m_ConfigCriticalSection);
    PreferenceConfig& config = *m_preferenceConfig;
    config.DevelopmentMode = source.DevelopmentMode;
    config.HistogramViewMode = source.HistogramViewMode;
    config.OverExposedWarning = source.OverExposedWarning;
    config.UnderExposedWarning = source.UnderExposedWarning;
    config.FolderPath = source.FolderPath;
    config.CameraConnectionMonitoringInterval = source.CameraConnectionMonitoringInterval;
    config.CameraConnectedMonitoringInterval = source.CameraConnectedMonitoringInterval;
    config.FolderMonitoringInterval = source.FolderMonitoringInterval;
    config.PreviewDisplayMode = source.PreviewDisplayMode;
    config.CopyImageFolderPath = source.CopyImageFolderPath;
    config.ProfileCopyToCurrent = source.ProfileCopyToCurrent;
    config.ProfileCopyToCustom = source.ProfileCopyToCustom;
    config.SelectedCustomSetting = source.SelectedCustomSetting;
    config.CropStyle = source.CropStyle;
    config.CropRatioWidth = source.CropRatioWidth;
    config.CropRatioHeight = source.CropRatioHeight;
    // The record's own ActiveFilePath is left untouched; without a recollection instance the
    // source's path is ignored.
    if (ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance()) {
        const std::string activeFile = source.ActiveFilePath.Get();
        recollection->SetActiveImage(GetParentPath(activeFile), GetFileName(activeFile));
    }
    return 0;
}

int PreferenceController::loadLayout() {
    CriticalSectionLock lock(m_LayoutCriticalSection);
    const std::string path = LayoutFilePath();
    // The folder is not created here: on a first start the layout keeps its defaults until saved.
    if (!FileExists(path))
        WritePlistFile(path, BuildDictionary(*m_preferenceLayout, kLayoutFields).get());
    const PlistPtr dict = ReadPlistStore(path, "STORE_NAME_LAYOUT");
    PreferenceLayout& layout = *m_preferenceLayout;
    for (const auto& entry : kLayoutFields)
        LoadField(layout, MissingLayoutValues(), dict.get(), entry);
    // Asks the dictionary, because after LoadField the field holds a default and no longer shows
    // that its key was missing. A width of 1280 and a position of 1000 give 1280 - 1000 - 18 =
    // 262.
    if (!PlistInteger(dict.get(), "SplitRightPainWidth")) {
        layout.SplitRightPainWidth =
            TruncateToInt64(Difference(layout.WindowSizeWidth, layout.SplitRightPainPosition) + -18.0f);
    }
    // A filter without a comparison keeps the files rated at least N stars.
    if ((layout.FilteringCondition & kFilterCriterionBits) == 0)
        layout.FilteringCondition = layout.FilteringCondition | kFilterAtLeastBit;
    return 0;
}

void PreferenceController::saveLayout() {
    CriticalSectionLock lock(m_LayoutCriticalSection);
    PlistPtr dict = BuildDictionary(*m_preferenceLayout, kLayoutFields);
    // Works on a copy, so the record in memory keeps its comparison bits.
    uint32_t filter = m_preferenceLayout->FilteringCondition;
    // At-least is the comparison loadLayout assumes when no bit is set, so it is stored as none:
    // 0x400003 is saved as 3 and loads as 0x400003 again.
    if (filter & kFilterAtLeastBit)
        filter &= ~kFilterCriterionBits;
    PlistSetInteger(dict.get(), kFilteringCondition, static_cast<int32_t>(filter));
    WritePlistFile(LayoutFilePath(), dict.get());
}

// Takes every field unchecked, the -1 of SplitThumbnailHeight included, which lets
// adjustSplitThumbnailHeight compute it again.
int PreferenceController::setLayout(const PreferenceLayout& source) {
    CriticalSectionLock lock(m_LayoutCriticalSection);
    *m_preferenceLayout = source;
    return 0;
}

void PreferenceController::setCallback(NotifyCallback callback, void* userParam) {
    // Set before the callback, so a thread that picks up the new callback also finds its
    // parameter.
    m_userParam = userParam;
    m_callback = callback;
}

void PreferenceController::adjustSplitThumbnailHeight(int64_t reservedHeight) {
    PreferenceLayout& layout = *m_preferenceLayout;
    // A height from the file or an earlier call stays. Otherwise a window height of 800, a
    // position of 600 and 20 reserved give 800 - 600 - 5 - 20 = 175.
    if (layout.SplitThumbnailHeight != -1)
        return;
    layout.SplitThumbnailHeight =
        TruncateToInt64(Difference(layout.WindowSizeHeight, layout.SplitThumbnailPosition) - 5.0f -
                        static_cast<float>(reservedHeight));
}

PreviousRunFlag* PreferenceController::checkPreviousCrashed() {
    std::lock_guard guard(g_previousRunLock);
    // Reading again would find the 1 written by the first call and report a crash that never
    // happened.
    if (g_previousRun)
        return g_previousRun.get();
    // Made before the file is read, so a missing or unreadable file leaves the answer at false.
    g_previousRun = std::make_unique<PreviousRunFlag>();
    const std::string path = ConfigFilePath();
    if (FileExists(path)) {
        if (PlistPtr dict = ReadPlistDictionary(path)) {
            // plist_get_uint_val is meant for integer nodes only, so the type is tested first; a
            // mark of another type counts as no crash.
            if (plist_t running = plist_dict_get_item(dict.get(), kApplicationRunning);
                running != nullptr && plist_get_node_type(running) == PLIST_UINT) {
                uint64_t value = 0;
                plist_get_uint_val(running, &value);
                g_previousRun->m_previousCrashed = value == 1;
            }
            // Set in the dictionary just read, so the settings in the file are written back with
            // it.
            PlistSetInteger(dict.get(), kApplicationRunning, 1);
            WritePlistFile(path, dict.get());
        }
    }
    return g_previousRun.get();
}

bool PreferenceController::isPreviousCrashed(const PreviousRunFlag* flag) {
    return flag != nullptr && flag->m_previousCrashed;
}

void PreferenceController::clearApplicationRunning() {
    std::lock_guard guard(g_previousRunLock);
    // Without a check in this run there is no mark of its own to clear, and the file stays as it
    // is.
    if (!g_previousRun)
        return;
    const std::string path = ConfigFilePath();
    // Read afresh so that settings saved during the run are kept; only the mark changes.
    if (PlistPtr dict = ReadPlistDictionary(path)) {
        PlistSetInteger(dict.get(), kApplicationRunning, 0);
        WritePlistFile(path, dict.get());
    }
    // Pointers returned by checkPreviousCrashed are invalid from here on, and a later check reads
    // the file again.
    g_previousRun.reset();
}
