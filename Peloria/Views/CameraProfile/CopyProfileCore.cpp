/*
 * Carries the copy dialog's requests to the main controller and to the file registry and
 * preferences reached through it. The object holds nothing but a reference to that controller, so
 * the controller must outlive it and each call reads the state of the moment. A missing file entry
 * or preference controller gives a plain fallback value instead of an error.
 */
#include "CopyProfileCore.h"

#include <cstring>

#include "Dialogs/ProfileNameCore.h"
#include "FileController.h"
#include "MainController.h"
#include "PLRFileInfo.h"
#include "PreferenceController.h"

int64_t MainControllerCopyProfileCore::GetCustomSettingsNum() {
    return m_controller.GetCustomSettingsNum();
}

std::string MainControllerCopyProfileCore::CustomSettingName(int64_t slot) {
    return MainControllerProfileNameCore(m_controller).CustomSettingName(slot);
}

int64_t MainControllerCopyProfileCore::CustomSettingToneStyle(int64_t slot) {
    const RCNV_CustomSetting* settings = m_controller.GetCustomSettings();
    // Slots count from 1 while the array counts from 0, so slot 3 reads settings[2]. Without a
    // list or outside the range the answer is -1, which ends as an empty caption key.
    if (settings == nullptr || slot < 1 || slot > MainController::kCustomSettingSlots)
        return -1;
    return settings[slot - 1].lToneStyle;
}

std::optional<std::string> MainControllerCopyProfileCore::FilePath(const std::string& fileID) {
    FileController* files = m_controller.GetFileController();
    PLRFileInfo* info = files != nullptr ? files->GetFileInfo(fileID) : nullptr;
    if (info == nullptr)
        return std::nullopt;
    // The path is taken into its own string before Release, because info must not be used after
    // that.
    std::string path = info->getFilePath();
    info->Release();
    return path;
}

int64_t MainControllerCopyProfileCore::SetCustomSettingsByAttachedProfile(const std::string& fileID,
                                                                          int64_t word,
                                                                          const std::string& name,
                                                                          bool& adjusted) {
    return m_controller.SetCustomSettingsByAttachedProfile(fileID, word, name, adjusted);
}

int64_t MainControllerCopyProfileCore::SetCustomSettingsByRegisteredProfile(const std::string& folder,
                                                                            const std::string& label,
                                                                            int64_t word,
                                                                            const std::string& name,
                                                                            bool& adjusted) {
    return m_controller.SetCustomSettingsByRegisteredProfile(folder, label, word, name, adjusted);
}

CopyProfileChoices MainControllerCopyProfileCore::LoadChoices() {
    PreferenceController* preferences = m_controller.GetPreferenceController();
    // Without preferences the struct's defaults apply: both copies on and slot 1 selected.
    if (preferences == nullptr)
        return {};
    const PreferenceConfig& config = *preferences->m_preferenceConfig;
    // The values fill CopyProfileChoices by position; swapping the two flags would still compile.
    return {config.ProfileCopyToCurrent.load(), config.ProfileCopyToCustom.load(),
            config.SelectedCustomSetting.load()};
}

void MainControllerCopyProfileCore::SaveChoices(const CopyProfileChoices& choices) {
    PreferenceController* preferences = m_controller.GetPreferenceController();
    if (preferences == nullptr)
        return;
    PreferenceConfig& config = *preferences->m_preferenceConfig;
    config.ProfileCopyToCurrent = choices.copyToCurrent;
    config.ProfileCopyToCustom = choices.copyToCustom;
    config.SelectedCustomSetting = choices.selectedCustomSetting;
    // The new values must be in the configuration before it is written.
    preferences->saveConfig();
}
