// The conversion core: the process-wide object behind every exported RCNV_* function.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "CToolCriticalSection.h"
#include "RCNV.h"

static_assert(sizeof(long) == 8, "the library's interface assumes a 64-bit long");

class RCNVClass {
public:
    static void CreateInstance();
    // The singleton, or null before CreateInstance and after DeleteInstance.
    static RCNVClass* GetInstance();
    static void DeleteInstance();

    RCNVClass(const RCNVClass&) = delete;
    RCNVClass& operator=(const RCNVClass&) = delete;

    // The frame of every export: API_Start enters the API lock and writes the entry line, API_End
    // writes the exit line and leaves the lock. Lines are written only while DEBUG_CheckLog() holds.
    void API_Start(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void API_End(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void API_Start_No_Use_CriticalSection(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void API_End_No_Use_CriticalSection(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool EnterSection();
    bool LeaveSection();

    bool GetInitialized() const { return m_initialized.load(); }
    bool GetCameraConnected() const { return m_cameraConnected.load(); }

    // 1 while a conversion or preview runs, 2 otherwise; other values are ignored.
    int32_t GetRawDevelopingStatus() const { return m_rawDevelopingStatus.load(); }
    void SetRawDevelopingStatus(int32_t status);
    static constexpr int32_t kRawDeveloping = 1;
    static constexpr int32_t kRawIdle = 2;

    // Marks a conversion or preview as running for its lifetime.
    class RawDevelopingScope {
    public:
        explicit RawDevelopingScope(RCNVClass& core) : m_core(core) {
            m_core.SetRawDevelopingStatus(kRawDeveloping);
        }
        ~RawDevelopingScope() { m_core.SetRawDevelopingStatus(kRawIdle); }
        RawDevelopingScope(const RawDevelopingScope&) = delete;
        RawDevelopingScope& operator=(const RawDevelopingScope&) = delete;

    private:
        RCNVClass& m_core;
    };

    // Shooting-condition scopes. `which` 1 selects the first slot (the current settings), any other
    // value the second (a record a profile or custom-setting slot is pasted or applied to).
    void SetDynamicRangeScope(long value, long wideDynamicRange, long which);
    void SetWideDRangeScope(long value, long which) { Slot(which).wideDRange = value; }
    void SetOpticAcuityScope(long value, long which) { Slot(which).opticAcuity = value; }
    void SetCropModeScope(long value, long which) { Slot(which).cropMode = value; }
    void SetHDRScope(long hdrShot, long which);
    void SetDigitalTeleConvScope(long value, long which) { Slot(which).digitalTeleConv = value; }
    void SetDigitalTeleConvMagnificationScope(float magnification, long which) {
        Slot(which).digitalTeleConvMagnification = magnification;
    }
    long GetDynamicRangeScope(long which) const { return Slot(which).dynamicRange; }
    long GetWideDRangeScope(long which) const { return Slot(which).wideDRange; }
    long GetOpticAcuityScope(long which) const { return Slot(which).opticAcuity; }
    long GetCropModeScope(long which) const { return Slot(which).cropMode; }
    long GetHDRScope(long which) const { return Slot(which).hdr; }
    long GetDigitalTeleConvScope(long which) const { return Slot(which).digitalTeleConv; }
    float GetDigitalTeleConvMagnificationScope(long which) const {
        return Slot(which).digitalTeleConvMagnification;
    }
    // Puts the first slot into the state that restricts nothing (clearing the RAW settings does).
    void SetUnrestrictedScope();

    static constexpr long kHDRShot = 0x80;

    // Text operations of the core.
    static void StrCopy(char* destination, uint32_t capacity, const char* source);
    static void WStrCopy(char* destination, uint32_t capacity, const char* source);
    static void AppendStr(char* destination, uint32_t capacity, const char* source);
    static int StrCmp(const char* first, const char* second);
    // Splits at the last "/": the folder before it, the name after it. Without "/" both are the
    // whole path.
    static void SplitFilePath(const std::string& path, std::string& folder, std::string& name);
    // From the last "." of the whole path to its end, lower-cased. Throws std::out_of_range when the
    // path has no "."; callers turn that into RCNV_ERR_UNKNOWN.
    static std::string GetFileExtension(const std::string& path);

private:
    RCNVClass();
    ~RCNVClass();

    struct ShootingConditionScope {
        long dynamicRange;
        long wideDRange;
        long opticAcuity;
        long cropMode;
        long hdr;
        long digitalTeleConv;
        float digitalTeleConvMagnification;
    };
    static ShootingConditionScope Unrestricted();
    ShootingConditionScope& Slot(long which) { return which == 1 ? m_scope[0] : m_scope[1]; }
    const ShootingConditionScope& Slot(long which) const { return which == 1 ? m_scope[0] : m_scope[1]; }

    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_cameraConnected{false};
    std::atomic<int32_t> m_rawDevelopingStatus{kRawIdle};
    std::unique_ptr<CToolCriticalSection> m_criticalSection;
    ShootingConditionScope m_scope[2];
};
