// What the settings table needs of the application core: the capability, current-value and set
// operations of every row kind, the undo step, the snapshot of the settings around an open menu,
// two kinds from the camera's device information, the camera monitor's flag and the hover delay.
// Called on the rebuild worker and on the settings executor, never two at a time from this view.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "RawSettingValueInfo.h"

class RawSettingCore {
public:
    virtual ~RawSettingCore() = default;
    // The kinds with one value: every kind but 8, 14 and 15. Appends to the list; 0 on success.
    virtual int64_t Cap(RawSettingKind kind, std::vector<int64_t>& list) = 0;
    // Leaves the value as it is on failure.
    virtual int64_t Get(RawSettingKind kind, int64_t& value) = 0;
    virtual int64_t Set(RawSettingKind kind, int64_t value) = 0;
    virtual int64_t CapMonochromaticColor(std::vector<int64_t>& warmCool,
                                          std::vector<int64_t>& magentaGreen) = 0;
    virtual int64_t GetMonochromaticColor(int64_t& warmCool, int64_t& magentaGreen) = 0;
    virtual int64_t SetMonochromaticColor(int64_t warmCool, int64_t magentaGreen) = 0;
    virtual int64_t CapWhiteBalance(std::vector<int64_t>& modes, std::vector<int64_t>& colorTemps) = 0;
    virtual int64_t GetWhiteBalance(int64_t& mode, int64_t& colorTemp, int64_t& shiftR, int64_t& shiftB) = 0;
    virtual int64_t SetWhiteBalance(int64_t mode, int64_t colorTemp, int64_t shiftR, int64_t shiftB) = 0;
    virtual int64_t PushHistory() = 0;
    virtual int64_t SaveRawSettings() = 0;
    virtual int64_t LoadRawSettings() = 0;
    // Runs `read` with the file whose settings the camera holds (empty: none), which nothing changes
    // meanwhile.
    virtual void readStore(const std::function<void(const std::string& fileID)>& read) = 0;
    // Runs `change` while the camera's settings are those of `fileID`, with nothing else changing
    // them meanwhile; false, without running it, once they are another file's or none.
    virtual bool changeStoreOf(const std::string& fileID, const std::function<void()>& change) = 0;
    virtual int64_t GetFileTypeKind() = 0;
    virtual int64_t GetNoiseReductionKind() = 0;
    // The camera monitor's connected flag.
    virtual bool isConnected() = 0;
    // The hover-preview delay in milliseconds.
    virtual int64_t previewTimerInterval() = 0;
};
