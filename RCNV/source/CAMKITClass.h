// The library's only door to the camera SDK: loads "CAMLFAPI.bundle" from the resources folder,
// resolves the SDK's functions and wraps each call with the connecting status, the debug log and
// the translation of the SDK's answer into a result code.
#pragma once

#include <atomic>
#include <cstdint>

#include "CAMKITAPI.h"
#include "RCNV.h"

class CAMKITClass {
public:
    // Values of the connecting status.
    static constexpr int32_t kConnecting = 1;
    static constexpr int32_t kIdle = 2;

    static void CreateInstance();
    static CAMKITClass* GetInstance();
    static void DeleteInstance();

    CAMKITClass(const CAMKITClass&) = delete;
    CAMKITClass& operator=(const CAMKITClass&) = delete;

    // True when the bundle is loaded and all 21 functions are resolved; otherwise nothing stays loaded.
    bool LoadCAMKIT();
    void UnLoadCAMKIT();
    void* GetLibHandle() const { return m_hBundle; }

    // The loadable inside a bundle of the resources folder ("X.bundle/libX.so"), loaded; null when absent.
    static void* LoadLibraryForMac(const char* name);
    static void* GetProcAddress(void* bundle, const char* name);
    static void UnloadLibraryForMac(void* bundle);

    RCNVResultCode GetReturnStatus(CAMKIT_HANDLE hCamera, long answer);

    // Readable from any thread without the API lock.
    int32_t GetConnectingStatus() const { return m_lConnectingStatus.load(); }
    void CAMKITConnectStart() { m_lConnectingStatus.store(kConnecting); }
    void CAMKITConnectEnd() { m_lConnectingStatus.store(kIdle); }

    RCNVResultCode Init(void* bundle);
    RCNVResultCode Exit();
    RCNVResultCode Detect(long lInterface, char* pInterface, char* pDeviceName, long* plCount);
    RCNVResultCode OpenEx(const char* pDevice, CAMKIT_HANDLE* phCamera, long* plCameraMode, void* option);
    RCNVResultCode Close(CAMKIT_HANDLE hCamera);
    // The SDK's raw answer (-1 when the query itself fails).
    long GetErrorNumber(CAMKIT_HANDLE hCamera, long* plAPICode, long* plERRCode);
    RCNVResultCode GetDeviceInfo(CAMKIT_HANDLE hCamera, CAMKIT_DeviceInformation* pDevInfo);
    RCNVResultCode ReadImageInfo(CAMKIT_HANDLE hCamera, CAMKIT_ImageInformation* pImgInfo);
    RCNVResultCode ReadImage(CAMKIT_HANDLE hCamera, unsigned char* pData, unsigned long dataSize);
    RCNVResultCode DeleteImage(CAMKIT_HANDLE hCamera);
    RCNVResultCode CheckBatteryInfo(CAMKIT_HANDLE hCamera, long* pBodyBatteryInfo, long* pGripBatteryInfo,
                                    long* pGripBattery2Info, long* pBodyBatteryRatio, long* pGripBatteryRatio,
                                    long* pGripBattery2Ratio, long* pBodyBattery2Info,
                                    long* pBodyBattery2Ratio);
    RCNVResultCode SendRAWFromPC(CAMKIT_HANDLE hCamera, const unsigned char* pImageBuff,
                                 unsigned long ulBuffSize);
    RCNVResultCode ConvertRAWImage(CAMKIT_HANDLE hCamera, long lQuality);
    RCNVResultCode GetIOPCode(CAMKIT_HANDLE hCamera, char* pIOPCode);
    RCNVResultCode SetRAWSettings(CAMKIT_HANDLE hCamera, const CAMKIT_RAWSettings* pRAWSettings);
    RCNVResultCode GetRAWSettings(CAMKIT_HANDLE hCamera, CAMKIT_RAWSettings* pRAWSettings);
    RCNVResultCode GetTetherRAWConditionCode(CAMKIT_HANDLE hCamera, char* pTetherRAWConditionCode);
    RCNVResultCode GetTetherRawCompatibilityCode(CAMKIT_HANDLE hCamera, char* pTetherRawCompatibilityCode);
    RCNVResultCode GetSerialNo(long lDevIndex, char* pSerialNo, char* pModelName);
    RCNVResultCode SetCustomSettingParameter(CAMKIT_HANDLE hCamera, long lSlot, const char* pName,
                                             const CAMKIT_CustomSettingParameter* pValues,
                                             CAMKIT_CustomSettingParameter* pStatus);
    RCNVResultCode GetCustomSettingParameter(CAMKIT_HANDLE hCamera, long lSlot, char* pName,
                                             CAMKIT_CustomSettingParameter* pValues,
                                             CAMKIT_CustomSettingParameter* pStatus);

private:
    CAMKITClass() = default;
    ~CAMKITClass();

    // Calls one SDK entry point up to ten times while it answers busy, pausing after each busy answer.
    template <typename Call> RCNVResultCode RetryWhileBusy(CAMKIT_HANDLE hCamera, Call&& call);
    void OutputLogRAWSettings(const CAMKIT_RAWSettings* pRAWSettings);

    // Read without the API lock by the status query, so the pointer itself is atomic.
    static std::atomic<CAMKITClass*> s_pInstance;

    void* m_hBundle = nullptr;
    std::atomic<int32_t> m_lConnectingStatus{kIdle};
    static_assert(std::atomic<int32_t>::is_always_lock_free);

    struct EntryPoints {
        CAMKIT_InitProc* Init = nullptr;
        CAMKIT_ExitProc* Exit = nullptr;
        CAMKIT_DetectProc* Detect = nullptr;
        CAMKIT_OpenExProc* OpenEx = nullptr;
        CAMKIT_CloseProc* Close = nullptr;
        CAMKIT_GetErrorNumberProc* GetErrorNumber = nullptr;
        CAMKIT_GetDeviceInfoProc* GetDeviceInfo = nullptr;
        CAMKIT_ReadImageInfoProc* ReadImageInfo = nullptr;
        CAMKIT_ReadImageProc* ReadImage = nullptr;
        CAMKIT_DeleteImageProc* DeleteImage = nullptr;
        CAMKIT_CheckBatteryInfoProc* CheckBatteryInfo = nullptr;
        CAMKIT_SendRAWFromPCProc* SendRAWFromPC = nullptr;
        CAMKIT_ConvertRAWImageProc* ConvertRAWImage = nullptr;
        CAMKIT_GetIOPCodeProc* GetIOPCode = nullptr;
        CAMKIT_SetRAWSettingsProc* SetRAWSettings = nullptr;
        CAMKIT_GetRAWSettingsProc* GetRAWSettings = nullptr;
        CAMKIT_GetTetherRAWConditionCodeProc* GetTetherRAWConditionCode = nullptr;
        CAMKIT_GetTetherRawCompatibilityCodeProc* GetTetherRawCompatibilityCode = nullptr;
        CAMKIT_GetSerialNoProc* GetSerialNo = nullptr;
        CAMKIT_SetCustomSettingParameterProc* SetCustomSettingParameter = nullptr;
        CAMKIT_GetCustomSettingParameterProc* GetCustomSettingParameter = nullptr;
    };
    EntryPoints m_api;
};
