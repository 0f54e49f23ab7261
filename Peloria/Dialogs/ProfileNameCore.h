// What the name dialogs ask of the core: whether a registered profile name is taken, the name a
// camera slot has, and renaming a slot.
#pragma once

#include <cstdint>
#include <string>

class MainController;

class ProfileNameCore {
public:
    virtual ~ProfileNameCore() = default;
    // Compared without regard to case.
    virtual bool IsRegisteredProfileNameUsed(const std::string& folder, const std::string& name) = 0;
    // The name of slot 1 to 7 as last listed; empty when the slot has none or is out of range.
    virtual std::string CustomSettingName(int64_t slot) = 0;
    virtual int64_t SetCustomName(int64_t slot, const std::string& name) = 0;
};

class MainControllerProfileNameCore : public ProfileNameCore {
public:
    explicit MainControllerProfileNameCore(MainController& controller) : m_controller(controller) {}

    bool IsRegisteredProfileNameUsed(const std::string& folder, const std::string& name) override;
    std::string CustomSettingName(int64_t slot) override;
    int64_t SetCustomName(int64_t slot, const std::string& name) override;

private:
    MainController& m_controller;
};
