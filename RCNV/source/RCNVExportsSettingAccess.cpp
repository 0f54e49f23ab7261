// The setting-access exports: Cap, Set and Get of every setting kind, made from the table of kinds,
// then the white balance, the monochrome colour and the return to the shooting conditions.
#include "RCNVCallFrame.h"

extern "C" {

// Makes the Cap, Set and Get export of one setting kind. Kind is pasted into the export and core
// method names and turned into text for the log; the other three arguments serve only as log
// labels. An empty valueName becomes the text "", whose size is 1 for the terminator alone, so Set
// logs no value; a label such as lValue has size 7 and selects the line with the number. Do not
// put a // comment inside: the backslashes join the lines first, so it would swallow the rest of
// the macro.
#define RCNV_DEFINE_SETTING_EXPORTS(Kind, countName, valueName, outputName)                                  \
    RCNVResultCode RCNV_Cap##Kind(long* count, long* list) {                                                 \
        return RCNVCallFrame([] { return RCNVFrameLine("--> Cap" #Kind "()"); },                             \
                             [&](RCNVClass& core) { return core.Cap##Kind(count, list); },                   \
                             [&](RCNVResultCode result) {                                                    \
                                 if (count == nullptr)                                                       \
                                     return RCNVFrameLine("<-- Cap" #Kind "(), result=%08lXh", result);      \
                                 return RCNVFrameLine("<-- Cap" #Kind "(), result=%08lXh, " #countName       \
                                                      "=%ld",                                                \
                                                      result, *count);                                       \
                             });                                                                             \
    }                                                                                                        \
    RCNVResultCode RCNV_Set##Kind(long value) {                                                              \
        return RCNVCallFrame(                                                                                \
            [&] {                                                                                            \
                if constexpr (sizeof(#valueName) == 1)                                                       \
                    return RCNVFrameLine("--> Set" #Kind "()");                                              \
                else                                                                                         \
                    return RCNVFrameLine("--> Set" #Kind "(), " #valueName "=%ld", value);                   \
            },                                                                                               \
            [&](RCNVClass& core) { return core.Set##Kind(value); },                                          \
            [](RCNVResultCode result) {                                                                      \
                return RCNVFrameLine("<-- Set" #Kind "(), result=%08lXh", result);                           \
            });                                                                                              \
    }                                                                                                        \
    RCNVResultCode RCNV_Get##Kind(long* value) {                                                             \
        return RCNVCallFrame([] { return RCNVFrameLine("--> Get" #Kind "()"); },                             \
                             [&](RCNVClass& core) { return core.Get##Kind(value); },                         \
                             [&](RCNVResultCode result) {                                                    \
                                 if (value == nullptr)                                                       \
                                     return RCNVFrameLine("<-- Get" #Kind "(), result=%08lXh", result);      \
                                 return RCNVFrameLine("<-- Get" #Kind "(), result=%08lXh, " #outputName      \
                                                      "=%ld",                                                \
                                                      result, *value);                                       \
                             });                                                                             \
    }
// Expands once for each kind in the list. A new kind therefore needs matching Cap, Set and Get
// members in RCNVClass, or this line fails to compile. For a kind spelled X, the pieces "--> Cap",
// "X" and "()" join into the log text "--> CapX()". In Cap the count is logged but the list never
// is, and a null count or value pointer only shortens the exit line.
RCNV_ALL_SETTING_KINDS(RCNV_DEFINE_SETTING_EXPORTS)
#undef RCNV_DEFINE_SETTING_EXPORTS

RCNVResultCode RCNV_CapWhiteBalance(long* plNumWBMode, long* plWBModeList, long* plWBColorTempUnit,
                                    long* plNumWBColorTemp, long* plWBColorTempList, long* plWBColorTemp_Min,
                                    long* plWBColorTemp_Max, long* plTuneR_Min, long* plTuneR_Max,
                                    long* plTuneB_Min, long* plTuneB_Max) {
    // The entry line carries no values, because all eleven parameters are outputs; the numbers
    // appear in the exit line, after the core has run.
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> CapWhiteBalance()"); },
        [&](RCNVClass& core) {
            // The arguments follow the export's own order: modes, unit, colour temperatures with
            // their limits, then the limits of the two tuning axes. All are long pointers, so the
            // compiler does not catch a swap.
            return core.CapWhiteBalance(plNumWBMode, plWBModeList, plWBColorTempUnit, plNumWBColorTemp,
                                        plWBColorTempList, plWBColorTemp_Min, plWBColorTemp_Max, plTuneR_Min,
                                        plTuneR_Max, plTuneB_Min, plTuneB_Max);
        },
        [&](RCNVResultCode result) {
            // Tests nine of the eleven pointers. The two lists are left out because they are never
            // printed, so a call that passes null for a list still gets its counts and limits
            // logged.
            if (plNumWBMode == nullptr || plWBColorTempUnit == nullptr || plNumWBColorTemp == nullptr ||
                plWBColorTemp_Min == nullptr || plWBColorTemp_Max == nullptr || plTuneR_Min == nullptr ||
                plTuneR_Max == nullptr || plTuneB_Min == nullptr || plTuneB_Max == nullptr)
                return RCNVFrameLine("<-- CapWhiteBalance(), result=%08lXh", result);
            // The result and nine values fill ten placeholders. The lists themselves are not
            // printed, only their lengths.
            return RCNVFrameLine(
                "<-- CapWhiteBalance(), result=%08lXh, plNumWBMode=%ld, plWBColorTempUnit=%ld, "
                "plNumWBColorTemp=%ld, plWBColorTemp_Min=%ld, plWBColorTemp_Max=%ld, "
                "plTuneR_Min=%ld, plTuneR_Max=%ld, plTuneB_Min=%ld, plTuneB_Max=%ld",
                result, *plNumWBMode, *plWBColorTempUnit, *plNumWBColorTemp, *plWBColorTemp_Min,
                *plWBColorTemp_Max, *plTuneR_Min, *plTuneR_Max, *plTuneB_Min, *plTuneB_Max);
        });
}

// The mode, the temperature and the two tuning values go to the core in one call, so it can judge
// them together. No check is made at this level.
RCNVResultCode RCNV_SetWhiteBalance(long lWBMode, long lWBColorTemp, long lTuneR, long lTuneB) {
    return RCNVCallFrame(
        [&] {
            // Logged before the core sees the values, so the log shows what was asked for even
            // when the setting is then refused.
            return RCNVFrameLine(
                "--> SetWhiteBalance(), lWBMode=%ld, lWBColorTemp=%ld, lTuneR=%ld, lTuneB=%ld", lWBMode,
                lWBColorTemp, lTuneR, lTuneB);
        },
        [&](RCNVClass& core) { return core.SetWhiteBalance(lWBMode, lWBColorTemp, lTuneR, lTuneB); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- SetWhiteBalance(), result=%08lXh", result); });
}

// Mirrors RCNV_SetWhiteBalance: the same four quantities in the same order, as pointers.
RCNVResultCode RCNV_GetWhiteBalance(long* plWBMode, long* plWBColorTemp, long* plTuneR, long* plTuneB) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> GetWhiteBalance()"); },
        [&](RCNVClass& core) { return core.GetWhiteBalance(plWBMode, plWBColorTemp, plTuneR, plTuneB); },
        [&](RCNVResultCode result) {
            // All four pointers have to be valid for the long line. If only plTuneB is null, the
            // mode, temperature and red tuning are left out of the log as well.
            if (plWBMode == nullptr || plWBColorTemp == nullptr || plTuneR == nullptr || plTuneB == nullptr)
                return RCNVFrameLine("<-- GetWhiteBalance(), result=%08lXh", result);
            // These are the values the variables hold after the core's work, whatever the result
            // code says.
            return RCNVFrameLine("<-- GetWhiteBalance(), result=%08lXh, plWBMode=%ld, plWBColorTemp=%ld, "
                                 "plTuneR=%ld, plTuneB=%ld",
                                 result, *plWBMode, *plWBColorTemp, *plTuneR, *plTuneB);
        });
}

// Returns two independent lists, one for each colour axis, each with its own count; the WC pair
// comes before the RG pair.
RCNVResultCode RCNV_CapMonochromaticColor(long* plMonochromaticColorWCNum, long* plMonochromaticColorWCList,
                                          long* plMonochromaticColorRGNum, long* plMonochromaticColorRGList) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> CapMonochromaticColor()"); },
        [&](RCNVClass& core) {
            // Each count is followed by its own list. Crossing the pairs would still compile and
            // would mix up the two axes.
            return core.CapMonochromaticColor(plMonochromaticColorWCNum, plMonochromaticColorWCList,
                                              plMonochromaticColorRGNum, plMonochromaticColorRGList);
        },
        [&](RCNVResultCode result) {
            // Only the two counts are tested, since only they are dereferenced below; null lists
            // do not shorten the line.
            if (plMonochromaticColorWCNum == nullptr || plMonochromaticColorRGNum == nullptr)
                return RCNVFrameLine("<-- CapMonochromaticColor(), result=%08lXh", result);
            return RCNVFrameLine("<-- CapMonochromaticColor(), result=%08lXh, plMonochromaticColorWCNum=%ld, "
                                 "plMonochromaticColorRGNum=%ld",
                                 result, *plMonochromaticColorWCNum, *plMonochromaticColorRGNum);
        });
}

// Sets both axes in one call. Unlike the white balance, the entry line leaves out the values, so
// the log tells that the call was made and how it ended, but not what was asked for.
RCNVResultCode RCNV_SetMonochromaticColor(long lMonochromaticColorWC, long lMonochromaticColorRG) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> SetMonochromaticColor()"); },
                         [&](RCNVClass& core) {
                             // WC goes first and RG second, as in the Cap and Get exports of this
                             // colour.
                             return core.SetMonochromaticColor(lMonochromaticColorWC, lMonochromaticColorRG);
                         },
                         [](RCNVResultCode result) {
                             return RCNVFrameLine("<-- SetMonochromaticColor(), result=%08lXh", result);
                         });
}

// Reads both axes together, so a caller who wants only one still has to take the pair.
RCNVResultCode RCNV_GetMonochromaticColor(long* plMonochromaticColorWC, long* plMonochromaticColorRG) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> GetMonochromaticColor()"); },
                         [&](RCNVClass& core) {
                             return core.GetMonochromaticColor(plMonochromaticColorWC,
                                                               plMonochromaticColorRG);
                         },
                         [&](RCNVResultCode result) {
                             // With either pointer null, the exit line falls back to the result
                             // alone.
                             if (plMonochromaticColorWC == nullptr || plMonochromaticColorRG == nullptr)
                                 return RCNVFrameLine("<-- GetMonochromaticColor(), result=%08lXh", result);
                             // The labels begin with l although the parameters begin with pl, so a
                             // search of the log has to use the shorter form.
                             return RCNVFrameLine("<-- GetMonochromaticColor(), result=%08lXh, "
                                                  "lMonochromaticColorWC=%ld, lMonochromaticColorRG=%ld",
                                                  result, *plMonochromaticColorWC, *plMonochromaticColorRG);
                         });
}

// Takes no arguments and reports only a result; any settings it changes have to be read back with
// the Get exports.
RCNVResultCode RCNV_ReflectShootingCond(void) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> ReflectShootingCond()"); },
                         [](RCNVClass& core) { return core.ReflectShootingCond(); },
                         [](RCNVResultCode result) {
                             // The result is the only thing this line can tell, as the call has no
                             // outputs.
                             return RCNVFrameLine("<-- ReflectShootingCond(), result=%08lXh", result);
                         });
}

} // extern "C"
