// Setting access of the conversion core: for each setting kind, the values the connected camera
// allows now (Cap), storing a value in the current record (Set) and reading it (Get). The kinds
// differ only in a few points, which the table of kinds below lists; white balance, monochrome
// colour and rotation have shapes of their own.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "CDebugLogMac.h"
#include "CapabilityClass.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVSettingCodes.h"
#include "RCNVUnknownError.h"

namespace {

using namespace RCNVCode;

using CapabilityQuery = RCNVResultCode (CapabilityClass::*)(const std::string&, long*, long*);
using StoreSetter = void (RAWSettingsClass::*)(long);
using StoreGetter = long (RAWSettingsClass::*)() const;
using Rule = long (RAWSettingsClass::*)(long);

// What Cap answers while no camera is open.
enum class WithoutCamera { Unavailable, NoValues };
// When Set runs the kind's rejected-setting rule.
enum class RuleRuns { Never, Always, FromOffToOn };

// One row of the kinds table: the member pointers and log texts that CapSetting, SetSetting and
// GetSetting need to serve a setting without knowing which one it is. The defaults describe the
// ordinary kind, so Differences only has to touch the exceptions.
struct SettingKind {
    // Called with a null list when only the number of values is wanted. It is null for kRotation,
    // so a kind without a query must not reach CapSetting or GetSetting.
    CapabilityQuery query;
    const char* queryName;    // in the lines of Get
    const char* capQueryName; // in the failure line of Cap
    // SetSetting reads through read before it writes through store, so both pointers must belong
    // to the same setting.
    StoreSetter store;
    StoreGetter read;
    const char* valueName; // the value in the rule's failure line
    WithoutCamera withoutCamera = WithoutCamera::Unavailable;
    RuleRuns ruleRuns = RuleRuns::Never;
    // Called without a null check as soon as ruleRuns lets it run. A kind that sets ruleRuns to
    // anything but Never must therefore set rule and ruleName as well.
    Rule rule = nullptr;
    const char* ruleName = nullptr;
};

// One enumerator per row of RCNV_SETTING_KINDS. They serve as case labels in Differences while the
// constants are built; the methods themselves work with the finished SettingKind.
enum class KindId {
#define RCNV_ENUMERATE_KIND(Kind, countName, valueName, outputName) Kind,
    RCNV_SETTING_KINDS(RCNV_ENUMERATE_KIND)
#undef RCNV_ENUMERATE_KIND
};

// Where a kind differs from the rest.
constexpr SettingKind Differences(KindId id, SettingKind kind) {
    // The kind arrives by value with the common defaults; a case changes that copy and the result
    // becomes the constant. A kind with no case here keeps the defaults: unavailable without a
    // camera and no rule after Set.
    switch (id) {
    case KindId::ExposureBias:
        kind.withoutCamera = WithoutCamera::NoValues;
        break;
    // The only kind that departs in both respects: its Cap answers zero values without a camera,
    // and its Set runs a rule after each store.
    case KindId::ToneStyle:
        kind.withoutCamera = WithoutCamera::NoValues;
        kind.ruleRuns = RuleRuns::Always;
        kind.rule = &RAWSettingsClass::SetToneStyleRejectedSetting;
        kind.ruleName = "SetToneStyleRejectedSetting";
        break;
    case KindId::FileType:
        kind.ruleRuns = RuleRuns::Always;
        kind.rule = &RAWSettingsClass::SetFileTypeRejectedSetting;
        kind.ruleName = "SetFileTypeRejectedSetting";
        break;
    case KindId::ImageSize:
        kind.ruleRuns = RuleRuns::Always;
        kind.rule = &RAWSettingsClass::SetImageSizeRejectedSetting;
        kind.ruleName = "SetImageSizeRejectedSetting";
        break;
    case KindId::WideDRange:
        kind.ruleRuns = RuleRuns::Always;
        kind.rule = &RAWSettingsClass::SetWideDRangeRejectedSetting;
        kind.ruleName = "SetWideDRangeRejectedSetting";
        break;
    case KindId::DigitalTeleConv:
        // Switching the converter on may exclude image sizes; switching it off excludes nothing.
        kind.ruleRuns = RuleRuns::FromOffToOn;
        // Because of FromOffToOn, this rule runs only when the stored value was kOff and the new
        // one is kOn. Storing kOn over kOn does not run it again.
        kind.rule = &RAWSettingsClass::SetDigitalTeleConvRejectedSetting;
        kind.ruleName = "SetDigitalTeleConvRejectedSetting";
        break;
    // The failure lines of these two Cap operations carry texts of their own.
    case KindId::ImageQuality:
        // Only the failure line of Cap takes this text. The lines of Get use queryName, which
        // keeps the name built from the kind.
        kind.capQueryName = "GetImageQualiry";
        break;
    case KindId::GrainEffectSize:
        kind.capQueryName = "GrainEffectSize";
        break;
    default:
        break;
    }
    return kind;
}

// Builds the constant of a kind from its name alone. For ImageSize it defines kImageSize with the
// GetImageSize query, the SetImageSize and GetImageSize accessors and the log text "GetImageSize".
// A row whose name lacks one of these members in either class does not compile.
#define RCNV_DESCRIBE_KIND(Kind, countName, valueName, outputName)                                           \
    constexpr SettingKind k##Kind = Differences(                                                             \
        KindId::Kind, SettingKind{&CapabilityClass::Get##Kind, "Get" #Kind, "Get" #Kind,                     \
                                  &RAWSettingsClass::Set##Kind, &RAWSettingsClass::Get##Kind, #valueName});
RCNV_SETTING_KINDS(RCNV_DESCRIBE_KIND)
#undef RCNV_DESCRIBE_KIND

// Rotation is stored like the others but has no capability query.
constexpr SettingKind kRotation{
    // With no query and the default ruleRuns of Never, this constant fits SetSetting only.
    // CapRotation and GetRotation do their own work instead of using the shared functions.
    nullptr,         nullptr, nullptr, &RAWSettingsClass::SetRotation, &RAWSettingsClass::GetRotation,
    "lRotationAngle"};
// The rotation codes for 0, 90, 180 and 270 degrees.
constexpr long RotationParamTable[] = {1, 2, 3, 4};

// The current record stands for the sent image.
constexpr long kCurrentRecord = kTargetCurrent;

// Logs and returns the code in one step, so a caller can leave with a single return. It runs
// before Checks is built, which is why its line carries no condition code.
RCNVResultCode NullParameter(const char* method) {
    DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", method, RCNV_ERR_PARAM);
    return RCNV_ERR_PARAM;
}

// The checks of the core with their lines: a camera is open, an image is sent.
class Checks {
public:
    // The condition code is fetched once and kept, so the queries and log lines of one operation
    // all use the same code even if the core's code changes meanwhile.
    Checks(const RCNVClass& core, const char* method)
        : m_core(core), m_method(method), m_code(core.GetCurrentTetherRAWConditonCode()) {}

    const std::string& Code() const { return m_code; }

    // Logs the reason itself when it fails, so callers only choose the result. Joined with
    // ImageSent by ||, a missing camera ends the test and only one line is logged.
    bool CameraConnected() const {
        if (m_core.GetCameraConnected())
            return true;
        DEBUG_LOG("%s-->,Camera not connected, tetherRAWConditonCode =%s", m_method, m_code.c_str());
        return false;
    }
    bool ImageSent() const {
        // An empty original file name in the settings store is the sign that no image has been
        // sent.
        if (!Instance<RAWSettingsClass>().GetOrgFileName().empty())
            return true;
        DEBUG_LOG("%s-->,Source file is not set, tetherRAWConditonCode =%s", m_method, m_code.c_str());
        return false;
    }
    // A capability query that failed, in the form of Cap (a blank before "=") or of Get.
    RCNVResultCode QueryFailed(const char* query, RCNVResultCode result, bool capForm) const {
        if (capForm)
            DEBUG_LOG("%s-->,CapabilityClass::%s error, result=%08lXh, tetherRAWConditonCode =%s", m_method,
                      query, result, m_code.c_str());
        else
            DEBUG_LOG("%s-->,CapabilityClass::%s error, result=%08lXh, tetherRAWConditonCode=%s", m_method,
                      query, result, m_code.c_str());
        // Hands the query's own result back, so a caller can log and return it in one statement.
        return result;
    }

private:
    // The core and the method name are borrowed, not owned. A Checks object is a local of one
    // operation, and the method names passed in are string literals, so both outlive it.
    const RCNVClass& m_core;
    const char* m_method;
    std::string m_code;
};

// Fills count, and list if one is given, with what the camera allows. A caller can ask with a null
// list first, allocate count values, and then call again with the list.
RCNVResultCode CapSetting(const RCNVClass& core, const char* method, const SettingKind& kind, long* count,
                          long* list) {
    return CatchUnknownError(method, [&] {
        if (count == nullptr)
            return NullParameter(method);
        // Tested before Checks so that this normal answer leaves no "not connected" line in the
        // log. The list stays untouched, which agrees with a count of 0.
        if (kind.withoutCamera == WithoutCamera::NoValues && !core.GetCameraConnected()) {
            *count = 0;
            return RCNV_OK;
        }
        const Checks checks(core, method);
        if (!checks.CameraConnected())
            return RCNV_ERR_UNAVAILABLE;
        // The null list is passed on as it is; count is the only pointer this function insists on.
        const RCNVResultCode result = (Instance<CapabilityClass>().*kind.query)(checks.Code(), count, list);
        if (result != RCNV_OK)
            return checks.QueryFailed(kind.capQueryName, result, true);
        return RCNV_OK;
    });
}

// Stores first and applies the rule afterwards. The value is not compared with what Cap offers, so
// a value outside that list is stored too.
RCNVResultCode SetSetting(const RCNVClass& core, const char* method, const SettingKind& kind, long value) {
    return CatchUnknownError(method, [&] {
        const Checks checks(core, method);
        // Needs an image as well as a camera, because the value goes into the current record,
        // which stands for that image.
        if (!checks.CameraConnected() || !checks.ImageSent())
            return RCNV_ERR_UNAVAILABLE;
        RAWSettingsClass& store = Instance<RAWSettingsClass>();
        // Must be read before the store on the next line, or the change from off to on could no
        // longer be recognised.
        const long previous = (store.*kind.read)();
        (store.*kind.store)(value);
        // With FromOffToOn, kOff followed by kOn gives true; kOn to kOn, kOn to kOff and kOff to
        // kOff give false. With Always the old value does not matter.
        const bool runRule = kind.ruleRuns == RuleRuns::Always ||
                             (kind.ruleRuns == RuleRuns::FromOffToOn && previous == kOff && value == kOn);
        if (!runRule)
            return RCNV_OK;
        // Runs after the store, so the rule meets the record with the new value already in it.
        const long result = (store.*kind.rule)(kCurrentRecord);
        if (result != RCNV_OK) {
            // The new value stays stored.
            DEBUG_LOG("%s-->,RAWSettingsClass::%s error, result=%08lXh, param %s=%ld", method, kind.ruleName,
                      result, kind.valueName, value);
            return result;
        }
        return RCNV_OK;
    });
}

// Asks the camera how many values it offers before reading the store, so a setting that is
// unavailable now is reported as such instead of returning a stale value. *value is written only
// on success.
RCNVResultCode GetSetting(const RCNVClass& core, const char* method, const SettingKind& kind, long* value) {
    return CatchUnknownError(method, [&] {
        if (value == nullptr)
            return NullParameter(method);
        const Checks checks(core, method);
        if (!checks.CameraConnected())
            return RCNV_ERR_UNAVAILABLE;
        // Only the number matters here, so the query gets a null list and no buffer is needed.
        long count = 0;
        const RCNVResultCode result =
            (Instance<CapabilityClass>().*kind.query)(checks.Code(), &count, nullptr);
        if (result != RCNV_OK)
            return checks.QueryFailed(kind.queryName, result, false);
        // Nothing on offer now: the camera lacks the setting, no image is sent, or other settings
        // exclude it. The stored value is read even when it is not among those offered.
        if (count == 0) {
            // The query itself succeeded, hence RCNV_OK in the line; the count of 0 is what makes
            // the caller receive RCNV_ERR_UNAVAILABLE.
            DEBUG_LOG("%s-->,CapabilityClass::%s error, result=%08lXh, tetherRAWConditonCode=%s, capNum=%ld",
                      method, kind.queryName, RCNV_OK, checks.Code().c_str(), count);
            return RCNV_ERR_UNAVAILABLE;
        }
        *value = (Instance<RAWSettingsClass>().*kind.read)();
        return RCNV_OK;
    });
}

} // namespace

// Each method only adds its name and its constant to a shared function. The name is a literal
// because Checks and the log lines keep just the pointer.
#define RCNV_DEFINE_SETTING_METHODS(Kind, countName, valueName, outputName)                                  \
    RCNVResultCode RCNVClass::Cap##Kind(long* count, long* list) {                                           \
        return CapSetting(*this, "Cap" #Kind, k##Kind, count, list);                                         \
    }                                                                                                        \
    RCNVResultCode RCNVClass::Set##Kind(long value) {                                                        \
        return SetSetting(*this, "Set" #Kind, k##Kind, value);                                               \
    }                                                                                                        \
    RCNVResultCode RCNVClass::Get##Kind(long* value) {                                                       \
        return GetSetting(*this, "Get" #Kind, k##Kind, value);                                               \
    }
// This is the third expansion of the same list, after KindId and the constants. A new row
// therefore gets its enumerator, its constant and its three methods together, and RCNVClass must
// declare those methods.
RCNV_SETTING_KINDS(RCNV_DEFINE_SETTING_METHODS)
#undef RCNV_DEFINE_SETTING_METHODS

RCNVResultCode RCNVClass::CapRotation(long* count, long* list) {
    constexpr const char* kMethod = "CapRotation";
    return CatchUnknownError(kMethod, [&] {
        if (count == nullptr)
            return NullParameter(kMethod);
        const Checks checks(*this, kMethod);
        // Unlike CapSetting, a missing camera or image is answered with zero values and RCNV_OK.
        // The checks still log their line.
        if (!checks.CameraConnected() || !checks.ImageSent()) {
            *count = 0;
            return RCNV_OK;
        }
        const RAWSettingsClass& store = Instance<RAWSettingsClass>();
        // A nonzero GetEditable narrows the choice to the one angle the store reports, so the list
        // needs room for one value here and for four otherwise.
        if (store.GetEditable() != 0) {
            *count = 1;
            if (list != nullptr)
                list[0] = store.GetRotationAngle();
            return RCNV_OK;
        }
        *count = static_cast<long>(std::size(RotationParamTable));
        if (list != nullptr)
            std::copy(std::begin(RotationParamTable), std::end(RotationParamTable), list);
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::SetRotation(long value) {
    // Needs no code of its own: kRotation never runs a rule, so SetSetting checks the camera and
    // the image, stores the value and returns.
    return SetSetting(*this, "SetRotation", kRotation, value);
}

RCNVResultCode RCNVClass::GetRotation(long* value) {
    constexpr const char* kMethod = "GetRotation";
    return CatchUnknownError(kMethod, [&] {
        if (value == nullptr)
            return NullParameter(kMethod);
        const Checks checks(*this, kMethod);
        // There is no capability count to reveal a missing image, as there is in GetSetting, so
        // the image is checked directly.
        if (!checks.CameraConnected() || !checks.ImageSent())
            return RCNV_ERR_UNAVAILABLE;
        *value = Instance<RAWSettingsClass>().GetRotation();
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::CapWhiteBalance(long* plNumWBMode, long* plWBModeList, long* plWBColorTempUnit,
                                          long* plNumWBColorTemp, long* plWBColorTempList,
                                          long* plWBColorTemp_Min, long* plWBColorTemp_Max, long* plTuneR_Min,
                                          long* plTuneR_Max, long* plTuneB_Min, long* plTuneB_Max) {
    constexpr const char* kMethod = "CapWhiteBalance";
    return CatchUnknownError(kMethod, [&] {
        // The nine outputs that must be present. plWBModeList and plWBColorTempList are left out
        // on purpose: a null there asks for the counts only.
        const long* required[] = {plNumWBMode,       plWBColorTempUnit, plNumWBColorTemp,
                                  plWBColorTemp_Min, plWBColorTemp_Max, plTuneR_Min,
                                  plTuneR_Max,       plTuneB_Min,       plTuneB_Max};
        if (std::find(std::begin(required), std::end(required), nullptr) != std::end(required))
            return NullParameter(kMethod);
        // No camera means zero modes, zero temperatures and zero shift limits with RCNV_OK, and
        // this is decided before Checks so nothing is logged.
        if (!GetCameraConnected()) {
            *plNumWBMode = *plNumWBColorTemp = 0;
            *plTuneR_Min = *plTuneR_Max = *plTuneB_Min = *plTuneB_Max = 0;
            return RCNV_OK;
        }
        const Checks checks(*this, kMethod);
        CapabilityClass& capabilities = Instance<CapabilityClass>();
        // Three queries fill the outputs in turn and the first failure ends the call. Outputs of
        // the earlier queries are then already written, so callers must go by the result and not
        // by the values.
        RCNVResultCode result = capabilities.GetWBMode(checks.Code(), plNumWBMode, plWBModeList);
        if (result != RCNV_OK)
            return checks.QueryFailed("GetWBMode", result, false);
        result = capabilities.GetWBColorTemp(checks.Code(), plWBColorTempUnit, plNumWBColorTemp,
                                             plWBColorTempList, plWBColorTemp_Min, plWBColorTemp_Max);
        if (result != RCNV_OK)
            return checks.QueryFailed("GetWBColorTemp", result, false);
        result = capabilities.GetWBShiftRB(checks.Code(), plTuneR_Min, plTuneR_Max, plTuneB_Min, plTuneB_Max);
        if (result != RCNV_OK)
            return checks.QueryFailed("GetWBShiftRB", result, false);
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::SetWhiteBalance(long lWBMode, long lWBColorTemp, long lTuneR, long lTuneB) {
    constexpr const char* kMethod = "SetWhiteBalance";
    return CatchUnknownError(kMethod, [&] {
        const Checks checks(*this, kMethod);
        if (!checks.CameraConnected() || !checks.ImageSent())
            return RCNV_ERR_UNAVAILABLE;
        // Temperature and shifts are stored in both cases below; only the mode is treated
        // differently. With a stored mode of M, choosing RCNV_WB_AS_SHOT sets the flag and leaves
        // M, and GetWhiteBalance reports as shot until another mode clears the flag.
        RAWSettingsClass& store = Instance<RAWSettingsClass>();
        // "As shot" is no mode of its own: the mode chosen before stays for when it is switched off.
        if (lWBMode == RCNV_WB_AS_SHOT) {
            store.SetWBShootCond(kOn);
        } else {
            store.SetWBShootCond(kOff);
            store.SetWhiteBalance(lWBMode);
        }
        store.SetWBColorTemp(lWBColorTemp);
        store.SetWBShift_R(lTuneR);
        store.SetWBShift_B(lTuneB);
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::GetWhiteBalance(long* plWBMode, long* plWBColorTemp, long* plTuneR, long* plTuneB) {
    constexpr const char* kMethod = "GetWhiteBalance";
    return CatchUnknownError(kMethod, [&] {
        if (plWBMode == nullptr || plWBColorTemp == nullptr || plTuneR == nullptr || plTuneB == nullptr)
            return NullParameter(kMethod);
        const Checks checks(*this, kMethod);
        if (!checks.CameraConnected())
            return RCNV_ERR_UNAVAILABLE;
        CapabilityClass& capabilities = Instance<CapabilityClass>();
        const std::string& code = checks.Code();
        // The three queries below run with null lists, since only counts and limits are needed to
        // judge whether white balance is available.
        long modes = 0;
        RCNVResultCode result = capabilities.GetWBMode(code, &modes, nullptr);
        if (result != RCNV_OK)
            return checks.QueryFailed("GetWBMode", result, false);
        long unit = 0, temperatures = 0, minimum = 0, maximum = 0;
        result = capabilities.GetWBColorTemp(code, &unit, &temperatures, nullptr, &minimum, &maximum);
        if (result != RCNV_OK)
            return checks.QueryFailed("GetWBColorTemp", result, false);
        long limits[4] = {};
        result = capabilities.GetWBShiftRB(code, &limits[0], &limits[1], &limits[2], &limits[3]);
        if (result != RCNV_OK)
            return checks.QueryFailed("GetWBShiftRB", result, false);
        // Only the number of modes decides. The test waits until all three queries are done so
        // that its line can show every count and limit.
        if (modes == 0) {
            DEBUG_LOG("%s-->,CapabilityClass::GetWBShiftRB error, result=%08lXh, tetherRAWConditonCode=%s, "
                      "numWBMode=%ld, numWBColorTemp=%ld, numWork1=%ld, numWork2=%ld, numWork3=%ld, "
                      "numWork4=%ld",
                      kMethod, RCNV_OK, code.c_str(), modes, temperatures, limits[0], limits[1], limits[2],
                      limits[3]);
            return RCNV_ERR_UNAVAILABLE;
        }
        // The flag outranks the stored mode: while it is kOn the caller gets RCNV_WB_AS_SHOT,
        // whatever GetWhiteBalance of the store would return.
        const RAWSettingsClass& store = Instance<RAWSettingsClass>();
        *plWBMode = store.GetWBShootCond() == kOn ? RCNV_WB_AS_SHOT : store.GetWhiteBalance();

        // No temperature stored: the top of a range, or the first temperature of a list. An empty
        // list leaves 0.
        RCNVResultCode listResult = RCNV_OK;
        *plWBColorTemp = store.GetWBColorTemp();
        if (*plWBColorTemp == 0) {
            // A nonzero unit marks a range, for which no list is fetched; a unit of 0 means
            // separate temperatures, of which the first is taken.
            if (unit != 0) {
                *plWBColorTemp = CapabilityClass::kWBColorTempRangeMax;
            } else if (temperatures > 0) {
                // Sized by the count of the first query, which had no list. With 5 temperatures
                // the second query gets room for 5 values, and its own count goes to a separate
                // variable that is checked before list[0] is used.
                std::vector<long> list(static_cast<size_t>(temperatures));
                long count = 0;
                listResult =
                    capabilities.GetWBColorTemp(code, &unit, &count, list.data(), &minimum, &maximum);
                // A failure here does not leave at once: the shifts below are still written, the
                // temperature stays 0, and the failure is returned at the end.
                if (listResult != RCNV_OK)
                    checks.QueryFailed("GetWBColorTemp", listResult, false);
                else if (count > 0)
                    *plWBColorTemp = list[0];
            }
        }
        *plTuneR = store.GetWBShift_R();
        *plTuneB = store.GetWBShift_B();
        return listResult;
    });
}

RCNVResultCode RCNVClass::CapMonochromaticColor(long* warmCoolCount, long* warmCoolList, long* redGreenCount,
                                                long* redGreenList) {
    constexpr const char* kMethod = "CapMonochromaticColor";
    return CatchUnknownError(kMethod, [&] {
        // Only the two counts are required. Either list may be null and is then handed to the
        // query as null.
        if (warmCoolCount == nullptr || redGreenCount == nullptr)
            return NullParameter(kMethod);
        const Checks checks(*this, kMethod);
        if (!checks.CameraConnected())
            return RCNV_ERR_UNAVAILABLE;
        // The query takes both counts first and then both lists, while this method pairs each
        // count with its list. All four are pointers to long, so a mix-up would still compile.
        const RCNVResultCode result = Instance<CapabilityClass>().GetMonochromaticColor(
            checks.Code(), warmCoolCount, redGreenCount, warmCoolList, redGreenList);
        if (result != RCNV_OK)
            return checks.QueryFailed("GetMonochromaticColor", result, true);
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::SetMonochromaticColor(long warmCool, long redGreen) {
    constexpr const char* kMethod = "SetMonochromaticColor";
    return CatchUnknownError(kMethod, [&] {
        const Checks checks(*this, kMethod);
        if (!checks.CameraConnected() || !checks.ImageSent())
            return RCNV_ERR_UNAVAILABLE;
        // The two axes are stored as a pair, with no rule run afterwards, so nothing else in the
        // record is adjusted by this call.
        RAWSettingsClass& store = Instance<RAWSettingsClass>();
        store.SetMonochromaticColor_WC(warmCool);
        store.SetMonochromaticColor_RG(redGreen);
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::GetMonochromaticColor(long* warmCool, long* redGreen) {
    constexpr const char* kMethod = "GetMonochromaticColor";
    return CatchUnknownError(kMethod, [&] {
        if (warmCool == nullptr || redGreen == nullptr)
            return NullParameter(kMethod);
        const Checks checks(*this, kMethod);
        if (!checks.CameraConnected())
            return RCNV_ERR_UNAVAILABLE;
        long warmCoolCount = 0, redGreenCount = 0;
        const RCNVResultCode result = Instance<CapabilityClass>().GetMonochromaticColor(
            checks.Code(), &warmCoolCount, &redGreenCount, nullptr, nullptr);
        if (result != RCNV_OK)
            return checks.QueryFailed("GetMonochromaticColor", result, false);
        // Both axes must offer values. Counts of 19 and 0, for example, end in
        // RCNV_ERR_UNAVAILABLE, and neither output is written.
        if (warmCoolCount <= 0 || redGreenCount <= 0) {
            DEBUG_LOG("%s-->,CapabilityClass::GetMonochromaticColor error, result=%08lXh, "
                      "tetherRAWConditonCode=%s, capNum=%ld, capNum1=%ld",
                      kMethod, RCNV_OK, checks.Code().c_str(), warmCoolCount, redGreenCount);
            return RCNV_ERR_UNAVAILABLE;
        }
        const RAWSettingsClass& store = Instance<RAWSettingsClass>();
        *warmCool = store.GetMonochromaticColor_WC();
        *redGreen = store.GetMonochromaticColor_RG();
        return RCNV_OK;
    });
}

// Puts the current record back to the shooting conditions: the flag is switched on, the rotation
// goes to its first code, and the rejected settings are cleared last. The result of that last step
// is the result of the call.
RCNVResultCode RCNVClass::ReflectShootingCond() {
    constexpr const char* kMethod = "ReflectShootingCond";
    return CatchUnknownError(kMethod, [&] {
        const Checks checks(*this, kMethod);
        if (!checks.CameraConnected() || !checks.ImageSent())
            return RCNV_ERR_UNAVAILABLE;
        RAWSettingsClass& store = Instance<RAWSettingsClass>();
        store.SetShootCond(kOn);
        // The first table entry is code 1, which stands for 0 degrees.
        store.SetRotation(RotationParamTable[0]);
        // Every replaced value comes back; the current record keeps its HDR setting.
        return store.ClearRejectedSettings(kCurrentRecord);
    });
}
