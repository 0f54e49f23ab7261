// The device layer as the rest of the library sees it: the enumeration list whose camera objects are
// the device handles, the library's lock, and the camera layer that carries the sessions.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "DVLPTP.h"
#include "DeviceLayer.h"
#include "PTPDeviceLayer.h"

namespace dvlptp {

// Device-layer codes of the enumeration and the device information.
constexpr uint32_t kDevErrBadArgument = 0x40081;
constexpr uint32_t kDevErrNotEnumerated = 0x40082;
constexpr uint32_t kDevErrNotListed = 0x400ff;
constexpr uint32_t kDevErrDeviceInfo = 0x40031;
constexpr uint32_t kDevErrDevInfoBase = 0x40000;
constexpr uint32_t kDevErrFailed = 0x4ffff;

constexpr size_t kEnumStringSize = 128;

struct ENUMDEV_DEVINFO {
    CameraRef device; // the device handle the client holds
    uint32_t dwVendorID = 0;
    uint32_t dwProductID = 0;
    uint32_t dwLocationID = 0;
    char szSerialNumber[kEnumStringSize] = {};
    char szName[kEnumStringSize] = {};
    bool bPresent = false;
    CameraRef currentDevice; // the camera object that stands for this entry now
};

class CDeviceLayerWrapper : public IPTPDeviceLayer {
public:
    // Takes the backend and the waits set for this process (libusb and the standard waits unless a
    // test installed others).
    CDeviceLayerWrapper();
    CDeviceLayerWrapper(std::shared_ptr<IUsbBackend> backend, const PtpTimeouts& timeouts);
    ~CDeviceLayerWrapper() override;
    CDeviceLayerWrapper(const CDeviceLayerWrapper&) = delete;
    CDeviceLayerWrapper& operator=(const CDeviceLayerWrapper&) = delete;

    uint32_t enumDeviceInfo(const DVL_USB_ENUM& filter);
    uint32_t addDeviceInfo(const DVL_USB_ENUM& filter);
    // Forgets the previous enumeration.
    void clearDeviceInfo();
    static int checkSpecificDevice(const DVL_USB_ENUM& filter, const ENUMDEV_DEVINFO& entry);
    uint32_t getEnumDevInfo(uint32_t* count, const void** handles, bool* present) const;
    bool checkDeviceHandle(const void* device) const;
    const void* getNowDeviceHandle(const void* device) const;
    // The current camera object of a listed device, held for as long as the caller keeps it.
    CameraRef holdNowDevice(const void* device) const;
    // 128-unit fields; nothing is written for a handle that is not listed.
    void getModelName(const void* device, uint16_t* destination) const;
    void getSerialNumber(const void* device, uint16_t* destination) const;
    uint32_t getDeviceInfo(const void* device, DVL_DEVICEINFO* record);
    // The source cut to 127 bytes as 16-bit units into a 128-unit field; 0x40081 for a null pointer.
    static uint32_t ascii2UnicodeAndStrcpy(const char* source, uint16_t* destination);

    uint32_t OpenSession(const void* device, uint32_t* cameraResponse) override;
    uint32_t SendPTPCommand(const void* device, PTPCommandFrame* frame) override;
    uint32_t CloseSession(const void* device) override;
    uint32_t setEventCallback(const void* device, DVL_PTP_EVENT_CALLBACK callback,
                              uint64_t userValue) override;

    static void enterCriticalSection();
    static void leaveCriticalSection();
    // Joins the event readers of cameras found gone; called without the library's lock, which a
    // reader inside the client's callback may be waiting for.
    void joinStoppedReaders();

private:
    const ENUMDEV_DEVINFO* find(const void* device) const;
    template <class Add> uint32_t enumerate(const DVL_USB_ENUM& filter, bool present, Add&& add);

    std::shared_ptr<CCameraLayer> m_pCameraLayer;
    std::vector<ENUMDEV_DEVINFO> m_list;
    bool m_bEnumerated = false;
    static std::mutex m_Mutex;
};

} // namespace dvlptp
