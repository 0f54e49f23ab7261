// The conversion core's side of the settings-state exports: it drives the RAW settings store.
#include <stdexcept>

#include "CDebugLogMac.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"

namespace {

// The store lives as long as the core; its absence is a fault that ends the call as unknown.
RAWSettingsClass& Store() {
    RAWSettingsClass* store = RAWSettingsClass::GetInstance();
    if (store == nullptr)
        throw std::logic_error("the RAW settings store does not exist");
    return *store;
}

template <typename Method> RCNVResultCode CoreMethod(const char* name, Method&& method) noexcept {
    try {
        return method();
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", name);
        return RCNV_ERR_UNKNOWN;
    }
}

} // namespace

RCNVResultCode RCNVClass::ClearAllRAWSettings() {
    return CoreMethod("ClearAllRAWSettings", [&] {
        RAWSettingsClass& store = Store();
        RCNVResultCode result = store.ClearCurrentRAWSettings();
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::ClearCurrentRAWSettings error, result=%08lXh",
                      "ClearAllRAWSettings", result);
            return result;
        }
        result = store.ClearRAWSettingsHistory();
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::ClearRAWSettingsHistory error, result=%08lXh",
                      "ClearAllRAWSettings", result);
            return result;
        }
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::ClearRAWSettings() {
    return CoreMethod("ClearRAWSettings", [&] {
        RCNVResultCode result = ClearAllRAWSettings();
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RCNVClass:ClearAllRAWSettings error, result=%08lXh", "ClearRAWSettings", result);
            return result;
        }
        SetUnrestrictedScope();
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::GetRAWSettings(RCNV_RAWSettings* pRAWSettings) {
    return CoreMethod("GetRAWSettings", [&] {
        if (pRAWSettings == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", "GetRAWSettings", RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        RAWSettingsClass& store = Store();
        RCNVResultCode result = store.GetRAWSettings(pRAWSettings);
        store.OutputLog();
        return result;
    });
}

RCNVResultCode RCNVClass::SaveRAWSettings() {
    return CoreMethod("SaveRAWSettings", [&] {
        RAWSettingsClass& store = Store();
        RCNVResultCode result = store.SaveRAWSettings();
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass:SaveRAWSettings error, result=%08lXh", "SaveRAWSettings",
                      result);
            return result;
        }
        store.OutputLogTemp();
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::LoadRAWSettings() {
    return CoreMethod("LoadRAWSettings", [&] {
        RAWSettingsClass& store = Store();
        RCNVResultCode result = store.LoadRAWSettings();
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass:LoadRAWSettings error, result=%08lXh", "LoadRAWSettings",
                      result);
            return result;
        }
        store.OutputLog();
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::RestoreHistory(long lRestore) {
    return CoreMethod("RestoreHistory", [&] {
        RAWSettingsClass& store = Store();
        RCNVResultCode result = RCNV_OK;
        if (lRestore == 1) {
            result = store.RedoRAWSettingsHistory();
            if (result != RCNV_OK)
                DEBUG_LOG("%s-->,RAWSettingsClass::RedoRAWSettingsHistory error, result=%08lXh",
                          "RestoreHistory", result);
        } else if (lRestore == 0) {
            result = store.UndoRAWSettingsHistory();
            if (result != RCNV_OK)
                DEBUG_LOG("%s-->,RAWSettingsClass::UndoRAWSettingsHistory error, result=%08lXh",
                          "RestoreHistory", result);
        } else {
            DEBUG_LOG("%s-->,Parameter error, result=%ld, lRestore=%ld", "RestoreHistory", RCNV_ERR_PARAM,
                      lRestore);
            result = RCNV_ERR_PARAM;
        }
        return result;
    });
}

RCNVResultCode RCNVClass::GetHistoryNum(long* plMaxNum, long* plCurrentNum) {
    return CoreMethod("GetHistoryNum", [&] {
        if (plMaxNum == nullptr || plCurrentNum == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", "GetHistoryNum", RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        return Store().GetRAWSettingsHistoryNum(plMaxNum, plCurrentNum);
    });
}

RCNVResultCode RCNVClass::PushHistory() {
    return CoreMethod("PushHistory", [&] {
        RCNVResultCode result = Store().PushRAWSettingsHistory();
        if (result != RCNV_OK)
            DEBUG_LOG("%s-->,RAWSettingsClass::PushRAWSettingsHistory error, result=%08lXh", "PushHistory",
                      result);
        return result;
    });
}
