// Development settings of the held image: accepted values, current values, history and the stash
// around modal edits. A successful change marks the settings as the current image's pending edit.
// Every change of the store holds the preview lock, as the roads that load, clear and write it do.
#include "MainController.h"

#include <vector>

#include "DebugLog.h"
#include "FileController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"

namespace {

// The two-pass fetch of one list: the count first, then a zeroed array of that many values.
template <typename Cap> int64_t FetchList(Cap cap, std::vector<int64_t>& out) {
    long count = 0;
    RCNVResultCode result = cap(&count, nullptr);
    if (result != RCNV_OK)
        return result;
    // A zero or negative count gives an empty array, and the fetch then ends with RCNV_OK without
    // a second call.
    std::vector<long> values(count > 0 ? static_cast<size_t>(count) : 0, 0);
    if (values.empty())
        return RCNV_OK;
    result = cap(&count, values.data());
    if (result != RCNV_OK)
        return result;
    // The values go behind whatever out already holds. Both calls have succeeded by now, so a
    // failure in either leaves the caller's list untouched.
    out.insert(out.end(), values.begin(), values.end());
    return RCNV_OK;
}

// Clamps before the cast: a count of -1 turned straight into size_t would ask for an enormous
// array.
size_t CountOf(long count) {
    return count > 0 ? static_cast<size_t>(count) : 0;
}

} // namespace

// For one kind, defines a list query, a setter and a getter around the library functions with the
// same suffix. The setter marks the pending edit before it lets go of the lock, so another holder
// of the lock cannot find the store changed but not yet marked; a refused value leaves m_pending
// alone. The getter takes no lock and assigns value even when the call fails, so the result has to
// be checked before the value is used.
#define MC_DEFINE_SETTING_ACCESS(Kind, countName, valueName, outputName)                                     \
    int64_t MainController::Cap##Kind(std::vector<int64_t>& list) {                                          \
        return FetchList([](long* count, long* values) { return RCNV_Cap##Kind(count, values); }, list);     \
    }                                                                                                        \
    int64_t MainController::Set##Kind(int64_t value) {                                                       \
        CriticalSectionLock lock(m_previewLock);                                                             \
        const RCNVResultCode result = RCNV_Set##Kind(value);                                                 \
        if (result == RCNV_OK)                                                                               \
            m_pending.Edit(false);                                                                           \
        return result;                                                                                       \
    }                                                                                                        \
    int64_t MainController::Get##Kind(int64_t& value) {                                                      \
        long current = 0;                                                                                    \
        const RCNVResultCode result = RCNV_Get##Kind(&current);                                              \
        value = current;                                                                                     \
        return result;                                                                                       \
    }
// A kind added to this list gets its three definitions here, and the class must declare them.
RCNV_ALL_SETTING_KINDS(MC_DEFINE_SETTING_ACCESS)
#undef MC_DEFINE_SETTING_ACCESS

int64_t MainController::CapMonochromaticColor(std::vector<int64_t>& wcList, std::vector<int64_t>& rgList) {
    long wcCount = 0, rgCount = 0;
    RCNVResultCode result = RCNV_CapMonochromaticColor(&wcCount, nullptr, &rgCount, nullptr);
    if (result != RCNV_OK)
        return result;
    // The two lists are sized independently and one may be empty: with counts 3 and 0 the second
    // call gets an array for wc and null for rg.
    std::vector<long> wc(CountOf(wcCount), 0), rg(CountOf(rgCount), 0);
    result = RCNV_CapMonochromaticColor(&wcCount, wc.empty() ? nullptr : wc.data(), &rgCount,
                                        rg.empty() ? nullptr : rg.data());
    if (result != RCNV_OK)
        return result;
    // Both lists grow together or not at all, since neither is touched until the second call has
    // succeeded.
    wcList.insert(wcList.end(), wc.begin(), wc.end());
    rgList.insert(rgList.end(), rg.begin(), rg.end());
    return RCNV_OK;
}

int64_t MainController::SetMonochromaticColor(int64_t wc, int64_t rg) {
    CriticalSectionLock lock(m_previewLock);
    const RCNVResultCode result = RCNV_SetMonochromaticColor(wc, rg);
    // Only an accepted pair becomes a pending edit.
    if (result == RCNV_OK)
        m_pending.Edit(false);
    return result;
}

int64_t MainController::GetMonochromaticColor(int64_t& wc, int64_t& rg) {
    // The library writes through long pointers, so the 64-bit outputs are filled from locals. They
    // start at 0, which is what the caller gets if a failing call writes nothing.
    long wcValue = 0, rgValue = 0;
    const RCNVResultCode result = RCNV_GetMonochromaticColor(&wcValue, &rgValue);
    wc = wcValue;
    rg = rgValue;
    return result;
}

int64_t MainController::CapWhiteBalance(std::vector<int64_t>& modes, std::vector<int64_t>& colorTemps,
                                        int64_t& shiftRMin, int64_t& shiftRMax, int64_t& shiftBMin,
                                        int64_t& shiftBMax) {
    long modeCount = 0, unit = 0, tempCount = 0, tempMin = 0, tempMax = 0, rMin = 0, rMax = 0, bMin = 0,
         bMax = 0;
    RCNVResultCode result = RCNV_CapWhiteBalance(&modeCount, nullptr, &unit, &tempCount, nullptr, &tempMin,
                                                 &tempMax, &rMin, &rMax, &bMin, &bMax);
    // The shift limits come from the first pass and are handed over before its result is checked,
    // so they are assigned on failure too.
    shiftRMin = rMin;
    shiftRMax = rMax;
    shiftBMin = bMin;
    shiftBMax = bMax;
    if (result != RCNV_OK)
        return result;
    std::vector<long> modeValues(CountOf(modeCount), 0);
    std::vector<long> temps;
    // A non-zero unit means the library describes the temperatures by limits instead of a list.
    // With limits 2500 and 10000 and a unit of 1000 this gives 10000, 9000 and so on to 3000; the
    // minimum appears only when whole steps reach it. The 64-bit counter can step below the
    // minimum without wrapping, and the sign of the unit is ignored. These values are added before
    // the second pass and stay if that pass fails.
    if (unit != 0) {
        // A range: the temperatures from the maximum down in steps of the unit.
        for (int64_t temp = tempMax; temp >= tempMin; temp -= unit < 0 ? -unit : unit)
            colorTemps.push_back(temp);
    } else {
        // Room for the listed temperatures, which the second pass fills. For a range temps stays
        // empty, so that pass gets null for it and the later insert adds nothing.
        temps.assign(CountOf(tempCount), 0);
    }
    long fillUnit = 0, fillTempCount = tempCount;
    result = RCNV_CapWhiteBalance(&modeCount, modeValues.empty() ? nullptr : modeValues.data(), &fillUnit,
                                  &fillTempCount, temps.empty() ? nullptr : temps.data(), &tempMin, &tempMax,
                                  &rMin, &rMax, &bMin, &bMax);
    if (result != RCNV_OK)
        return result;
    colorTemps.insert(colorTemps.end(), temps.begin(), temps.end());
    modes.insert(modes.end(), modeValues.begin(), modeValues.end());
    return RCNV_OK;
}

int64_t MainController::SetWhiteBalance(int64_t mode, int64_t colorTemp, int64_t shiftR, int64_t shiftB) {
    // Mode, temperature and both shifts travel in one library call and so count as one edit.
    CriticalSectionLock lock(m_previewLock);
    const RCNVResultCode result = RCNV_SetWhiteBalance(mode, colorTemp, shiftR, shiftB);
    if (result == RCNV_OK)
        m_pending.Edit(false);
    return result;
}

int64_t MainController::GetWhiteBalance(int64_t& mode, int64_t& colorTemp, int64_t& shiftR, int64_t& shiftB) {
    long values[4] = {};
    const RCNVResultCode result = RCNV_GetWhiteBalance(&values[0], &values[1], &values[2], &values[3]);
    mode = values[0];
    colorTemp = values[1];
    shiftR = values[2];
    shiftB = values[3];
    return result;
}

int64_t MainController::ClearRAWSettings() {
    CriticalSectionLock lock(m_previewLock);
    const RCNVResultCode result = RCNV_ClearRAWSettings();
    // A change refused before goes with the settings it stood for.
    if (result == RCNV_OK)
        m_pending.SettingsCleared();
    return result;
}

int64_t MainController::PushHistory() {
    CriticalSectionLock lock(m_previewLock);
    return RCNV_PushHistory();
}

int64_t MainController::GetHistoryNum(int64_t& maxNum, int64_t& currentNum) {
    // Reads both numbers without the lock and assigns them whatever the result.
    long maxValue = 0, currentValue = 0;
    const RCNVResultCode result = RCNV_GetHistoryNum(&maxValue, &currentValue);
    maxNum = maxValue;
    currentNum = currentValue;
    return result;
}

int64_t MainController::RestoreHistory(int64_t direction) {
    CriticalSectionLock lock(m_previewLock);
    // Takes over the reference added by the lookup, so every return below gives it back. Being
    // declared after the lock, it is released while the lock is still held.
    HeldRef<PLRFileInfo> info(GetFileInfo(m_pending.StoreFileID()));
    // False when no file info was found, so wherever this is true info can be dereferenced.
    const bool convertibleOrw = info && info->m_fileType == PLR_FILE_ORW && info->m_supportCode == 1;
    // Marked before the library's step and again after it: a write that came between stored the
    // settings from before the step, which is then a change of its own.
    if (direction != 0) {
        // A value of false is passed on only for a convertible file whose attached profile is
        // already 1; otherwise the edit carries no value.
        const std::optional<bool> atShootingCond =
            convertibleOrw && info->m_attachedProfile == 1 ? std::optional<bool>(false) : std::nullopt;
        m_pending.Edit(atShootingCond);
        const RCNVResultCode result = RCNV_RestoreHistory(direction);
        if (result == RCNV_OK)
            m_pending.Edit(atShootingCond);
        return result;
    }
    // Direction 0 is marked twice as well, but the first mark carries no value; false follows for
    // a convertible file once the restore has succeeded. If the restore fails, the first mark
    // remains.
    m_pending.Edit(std::nullopt);
    const RCNVResultCode result = RCNV_RestoreHistory(0);
    if (result != RCNV_OK)
        return result;
    m_pending.Edit(convertibleOrw ? std::optional<bool>(false) : std::nullopt);
    if (!convertibleOrw)
        return RCNV_OK;
    // The restore itself has succeeded here. The first time, the profile goes from 0 to 1 and the
    // special code tells the caller about that switch; a repeat finds 1 and returns RCNV_OK.
    if (info->m_attachedProfile == 0) {
        info->m_attachedProfile = 1;
        return MC_ERR_UNDO_TO_ATTACHED;
    }
    return RCNV_OK;
}

int64_t MainController::SaveRawSettings() {
    CriticalSectionLock lock(m_previewLock);
    const RCNVResultCode result = RCNV_SaveRAWSettings();
    if (result != RCNV_OK)
        PLR_TRACE_LOG("Error RCNV_SaveRAWSettings Return Code = 0x%08x", static_cast<unsigned>(result));
    else
        m_pending.SetSaved(true);
    return result;
}

int64_t MainController::LoadRawSettings() {
    CriticalSectionLock lock(m_previewLock);
    const RCNVResultCode result = RCNV_LoadRAWSettings();
    if (result != RCNV_OK)
        PLR_TRACE_LOG("Error RCNV_LoadRAWSettings Return Code = 0x%08x", static_cast<unsigned>(result));
    // Runs after a failed load too, so in either case the settings no longer count as saved.
    m_pending.SetSaved(false);
    return result;
}
