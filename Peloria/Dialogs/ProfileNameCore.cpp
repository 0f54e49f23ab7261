/*
 * Passes the name dialogs' questions on to the main controller and reads slot names from its
 * settings list with range checks.
 */
#include "ProfileNameCore.h"

#include <cstring>

#include "MainController.h"

bool MainControllerProfileNameCore::IsRegisteredProfileNameUsed(const std::string& folder,
                                                                const std::string& name) {
    return m_controller.IsRegisteredProfileNameUsed(folder, name);
}

std::string MainControllerProfileNameCore::CustomSettingName(int64_t slot) {
    constexpr int64_t kSlotCount = 7;
    const RCNV_CustomSetting* settings = m_controller.GetCustomSettings();
    // Slots count from 1 and the array from 0: slot 7 reads settings[6], while 0 and 8 answer
    // empty.
    if (settings == nullptr || slot < 1 || slot > kSlotCount)
        return {};
    // The library does not promise a terminator inside the field.
    const char* name = settings[slot - 1].strName;
    // A name that fills the whole field is copied in full without reading past it.
    return std::string(name, strnlen(name, sizeof(settings[slot - 1].strName)));
}

int64_t MainControllerProfileNameCore::SetCustomName(int64_t slot, const std::string& name) {
    return m_controller.SetCustomName(slot, name);
}
