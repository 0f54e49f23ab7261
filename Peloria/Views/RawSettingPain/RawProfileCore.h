// What the profile pane needs of the application core: the registered profiles, the camera's
// custom-setting slots, the camera monitor's flag and the edited file's kind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ApplyStep.h"
#include "Dialogs/ProfileNameCore.h"
#include "PauseCounter.h"

class MainController;

struct RawProfileFileState {
    bool known = false;
    // An ORW file the connected camera can develop.
    bool supportedRaw = false;
    bool attachedProfile = false;
};

class RawProfileCore : public ProfileNameCore {
public:
    // Appends the names in the library's order; 0 on success.
    virtual int64_t EnumRegisteredProfile(const std::string& folder, std::vector<std::string>& names) = 0;
    // Appends the names of those that cannot be read; 0 on success.
    virtual int64_t EnumUnreadableRegisteredProfile(const std::string& folder,
                                                    std::vector<std::string>& names) = 0;
    virtual int64_t GetCustomSettingsNum() = 0;
    virtual bool IsCustomSettingSupported() = 0;
    virtual bool isConnected() = 0;
    // A file unknown to the registry is no supported RAW file.
    virtual RawProfileFileState fileState(const std::string& fileID) = 0;
    virtual int64_t RegisterProfile(const std::string& folder, const std::string& name) = 0;
    // Why a user profile of the name could not be saved into the folder; 0 when nothing tells.
    virtual int64_t RegisteredProfileWriteRefusal(const std::string& folder, const std::string& name) = 0;
    // The settings of camera slot 1 to 7 as a new registered profile.
    virtual int64_t RegisterProfileByCustomSettings(const std::string& folder, const std::string& name,
                                                    int64_t slot) = 0;
    virtual int64_t RenameRegisteredProfile(const std::string& folder, const std::string& oldName,
                                            const std::string& newName) = 0;
    virtual int64_t DeleteRegisteredProfile(const std::string& folder, const std::string& name) = 0;
    virtual std::string MakeUniqueProfileName(const std::string& folder, const std::string& base,
                                              uint32_t first) = 0;
    // Runs `change` while the camera's settings are those of `fileID`, with nothing else changing
    // them meanwhile; false, without running it, once they are another file's or none.
    virtual bool changeStoreOf(const std::string& fileID, const std::function<void()>& change) = 0;
    // The calls that change the settings of the file in the camera; made on the lent executor,
    // inside changeStoreOf.
    virtual int64_t PushHistory() = 0;
    // `failedStep` says which step a failure came from.
    virtual int64_t ApplyRegisteredProfile(const std::string& folder, const std::string& name,
                                           const std::string& fileID, ApplyStep& failedStep) = 0;
    virtual int64_t LoadAttachedProfile(const std::string& fileID) = 0;
    virtual int64_t LoadCustomSettings(int64_t slot, const std::string& fileID) = 0;
    virtual int64_t ReflectShootingCond() = 0;
    // Reads the camera's slots again.
    virtual int64_t EnumCustomSettings() = 0;
    // The folder observer stays parked while the token lives.
    virtual PauseToken pauseFolderObserver() = 0;
};

class MainControllerRawProfileCore : public RawProfileCore {
public:
    explicit MainControllerRawProfileCore(MainController& controller)
        : m_controller(controller), m_names(controller) {}

    bool IsRegisteredProfileNameUsed(const std::string& folder, const std::string& name) override {
        return m_names.IsRegisteredProfileNameUsed(folder, name);
    }
    std::string CustomSettingName(int64_t slot) override { return m_names.CustomSettingName(slot); }
    int64_t SetCustomName(int64_t slot, const std::string& name) override {
        return m_names.SetCustomName(slot, name);
    }
    int64_t EnumRegisteredProfile(const std::string& folder, std::vector<std::string>& names) override;
    int64_t EnumUnreadableRegisteredProfile(const std::string& folder,
                                            std::vector<std::string>& names) override;
    int64_t GetCustomSettingsNum() override;
    bool IsCustomSettingSupported() override;
    bool isConnected() override;
    RawProfileFileState fileState(const std::string& fileID) override;
    int64_t RegisterProfile(const std::string& folder, const std::string& name) override;
    int64_t RegisteredProfileWriteRefusal(const std::string& folder, const std::string& name) override;
    int64_t RegisterProfileByCustomSettings(const std::string& folder, const std::string& name,
                                            int64_t slot) override;
    int64_t RenameRegisteredProfile(const std::string& folder, const std::string& oldName,
                                    const std::string& newName) override;
    int64_t DeleteRegisteredProfile(const std::string& folder, const std::string& name) override;
    std::string MakeUniqueProfileName(const std::string& folder, const std::string& base,
                                      uint32_t first) override;
    bool changeStoreOf(const std::string& fileID, const std::function<void()>& change) override;
    int64_t PushHistory() override;
    int64_t ApplyRegisteredProfile(const std::string& folder, const std::string& name,
                                   const std::string& fileID, ApplyStep& failedStep) override;
    int64_t LoadAttachedProfile(const std::string& fileID) override;
    int64_t LoadCustomSettings(int64_t slot, const std::string& fileID) override;
    int64_t ReflectShootingCond() override;
    int64_t EnumCustomSettings() override;
    PauseToken pauseFolderObserver() override;

private:
    MainController& m_controller;
    MainControllerProfileNameCore m_names;
};
