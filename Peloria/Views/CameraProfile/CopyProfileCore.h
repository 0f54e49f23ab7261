// What the copy-to-camera dialog asks of the core: the camera's slots as last listed, the two
// copies, the edited file's path and the dialog's remembered choices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class MainController;

struct CopyProfileChoices {
    bool copyToCurrent = true;
    bool copyToCustom = true;
    int64_t selectedCustomSetting = 1;
};

class CopyProfileCore {
public:
    virtual ~CopyProfileCore() = default;
    virtual int64_t GetCustomSettingsNum() = 0;
    // Slot 1 to 7 as last listed: its name, read within its field, and its tone-style code.
    virtual std::string CustomSettingName(int64_t slot) = 0;
    virtual int64_t CustomSettingToneStyle(int64_t slot) = 0;
    // The full path of a registered file; none when the registry does not know it.
    virtual std::optional<std::string> FilePath(const std::string& fileID) = 0;
    // The registered file's own settings into the camera; refused when it has none to give.
    virtual int64_t SetCustomSettingsByAttachedProfile(const std::string& fileID, int64_t word,
                                                       const std::string& name, bool& adjusted) = 0;
    virtual int64_t SetCustomSettingsByRegisteredProfile(const std::string& folder, const std::string& label,
                                                         int64_t word, const std::string& name,
                                                         bool& adjusted) = 0;
    virtual CopyProfileChoices LoadChoices() = 0;
    // Stores the choices and writes the configuration file.
    virtual void SaveChoices(const CopyProfileChoices& choices) = 0;
};

class MainControllerCopyProfileCore : public CopyProfileCore {
public:
    explicit MainControllerCopyProfileCore(MainController& controller) : m_controller(controller) {}

    int64_t GetCustomSettingsNum() override;
    std::string CustomSettingName(int64_t slot) override;
    int64_t CustomSettingToneStyle(int64_t slot) override;
    std::optional<std::string> FilePath(const std::string& fileID) override;
    int64_t SetCustomSettingsByAttachedProfile(const std::string& fileID, int64_t word,
                                               const std::string& name, bool& adjusted) override;
    int64_t SetCustomSettingsByRegisteredProfile(const std::string& folder, const std::string& label,
                                                 int64_t word, const std::string& name,
                                                 bool& adjusted) override;
    CopyProfileChoices LoadChoices() override;
    void SaveChoices(const CopyProfileChoices& choices) override;

private:
    MainController& m_controller;
};
