// The settings table's core over the application's main controller.
#pragma once

#include "RawSettingCore.h"

// A forward declaration is enough here because only a reference is stored; the .cpp includes the
// full class.
class MainController;

class MainControllerRawSettingCore : public RawSettingCore {
public:
    // Only binds the reference; no call reaches the controller until the table asks for something.
    explicit MainControllerRawSettingCore(MainController& controller) : m_controller(controller) {}

    // Cap, Get and Set serve the single-value kinds. For the monochrome, white-balance and shift
    // kinds they return RCNV_ERR_PARAM, and the methods below must be used.
    int64_t Cap(RawSettingKind kind, std::vector<int64_t>& list) override;
    int64_t Get(RawSettingKind kind, int64_t& value) override;
    int64_t Set(RawSettingKind kind, int64_t value) override;
    int64_t CapMonochromaticColor(std::vector<int64_t>& warmCool,
                                  std::vector<int64_t>& magentaGreen) override;
    int64_t GetMonochromaticColor(int64_t& warmCool, int64_t& magentaGreen) override;
    int64_t SetMonochromaticColor(int64_t warmCool, int64_t magentaGreen) override;
    int64_t CapWhiteBalance(std::vector<int64_t>& modes, std::vector<int64_t>& colorTemps) override;
    int64_t GetWhiteBalance(int64_t& mode, int64_t& colorTemp, int64_t& shiftR, int64_t& shiftB) override;
    int64_t SetWhiteBalance(int64_t mode, int64_t colorTemp, int64_t shiftR, int64_t shiftB) override;
    int64_t PushHistory() override;
    int64_t SaveRawSettings() override;
    int64_t LoadRawSettings() override;
    void readStore(const std::function<void(const std::string& fileID)>& read) override;
    bool changeStoreOf(const std::string& fileID, const std::function<void()>& change) override;
    int64_t GetFileTypeKind() override;
    int64_t GetNoiseReductionKind() override;
    bool isConnected() override;
    // Read afresh from the preferences at each call, so a changed value is seen the next time it
    // is asked for.
    int64_t previewTimerInterval() override;

private:
    // Not owned: the controller must outlive this object.
    MainController& m_controller;
};
