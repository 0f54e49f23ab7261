// One opened camera: the session handle that the exported interface hands out. Each operation sends
// one PTP transaction through the device layer and reads the answer into the caller's record.
// Operations return 0 or kPTPFailure; the reason is the last error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "DVLPTP.h"
#include "PTPCommandFrame.h"
#include "PTPDeviceLayer.h"

namespace dvlptp {

constexpr uint32_t kPTPFailure = 0xFFFFFFFF;

// Session error codes.
constexpr uint32_t kErrBadArgument = 0x30081;
constexpr uint32_t kErrNoDevice = 0x30082;
constexpr uint32_t kErrResponse = 0x30031;
constexpr uint32_t kErrOpenSession = 0x300ff;
constexpr uint32_t kErrInternal = 0x3ffff;
constexpr uint32_t kErrDevInfoBase = 0x30000;

// PTP response codes the session itself uses.
constexpr uint32_t kPTPResponseOK = 0x2001;
constexpr uint32_t kPTPResponseInvalidDevicePropFormat = 0x201b;
constexpr uint32_t kPTPResponseNone = 3; // no positive response code arrived

class CPTPController {
public:
    CPTPController() = default;

    uint32_t LastError() const { return m_dwLastError; }
    uint32_t LastPTPResponse() const { return m_dwLastPTPResponse; }

    uint32_t setCurDevice(const void* device, IPTPDeviceLayer* deviceLayer);
    int sendMessageToPtpCamera(PTPCommandFrame* frame);
    uint32_t openSession();
    uint32_t closeSession();
    uint32_t setPtpEventCallback(DVL_PTP_EVENT_CALLBACK callback, uint64_t userValue);
    uint32_t resetPtpEventCallback();

    uint32_t getDeviceInfo(DVL_PTP_DEVICE_INFO* record);
    uint32_t getStorageIDs(uint32_t* ids, uint32_t* count);
    uint32_t getStorageInfo(uint32_t storageID, DVL_PTP_STORAGE_INFO* record);
    uint32_t getNumObjects(uint32_t storageID, uint32_t format, uint32_t* count);
    uint32_t getObjectHandles(uint32_t storageID, uint32_t format, uint32_t* handles, uint32_t* count);
    uint32_t getObjectInfo(uint32_t handle, DVL_PTP_OBJECT_INFO* record);
    uint32_t getObject(uint32_t handle, uint8_t* buffer, uint32_t* length);
    uint32_t getThumb(uint32_t handle, uint8_t* buffer, uint32_t* length);
    uint32_t deleteObject(uint32_t handle);
    uint32_t initiateCapture(uint32_t storageID, uint32_t format);
    uint32_t getDevicePropDesc_Int(uint16_t code, DVL_PTP_DEVICE_PROP_DESC_INT* record);
    uint32_t getDevicePropDesc_Str(uint16_t code, DVL_PTP_DEVICE_PROP_DESC_STR* record);
    uint32_t getDevicePropValue(uint16_t code, DVL_PTP_DATA_TYPE type, GET_DEVICE_PROP_DATA destination,
                                uint32_t length);
    uint32_t setDevicePropValue(uint16_t code, DVL_PTP_DATA_TYPE type, SET_DEVICE_PROP_DATA value);
    uint32_t resetDevicePropValue();
    uint32_t terminateOpenCapture();
    uint32_t initiateOpenCapture(uint32_t storageID, uint32_t format);
    uint32_t vendorExtensionOperation(uint16_t code, DVL_PTP_DATA_DIR direction, const uint32_t* params,
                                      int32_t count, uint8_t* data, int32_t* length, uint16_t* responseCode,
                                      uint32_t* responseParams, int32_t* responseCount);

private:
    struct Request {
        uint32_t operationCode;
        uint32_t paramCount;
        uint32_t params[kMaxFrameParams];
        uint32_t wanted;
        uint32_t direction;
        uint32_t capacity;
    };

    // Runs an operation: a thrown code becomes the last error and the failure result.
    template <class Body> uint32_t run(Body&& body);
    // A frame for the request, sent and checked; throws the session error on failure.
    FramePtr exchange(const Request& request, const uint8_t* outData = nullptr);
    uint32_t getBytes(uint32_t operationCode, uint32_t handle, uint8_t* buffer, uint32_t* length);
    uint32_t noData(uint32_t operationCode, std::initializer_list<uint32_t> params);

    // The first member: a session handle points at the last error.
    uint32_t m_dwLastError = 0;
    const void* m_pDevice = nullptr;
    IPTPDeviceLayer* m_pDeviceLayer = nullptr;
    uint32_t m_dwLastPTPResponse = kPTPResponseOK;

    friend struct CPTPControllerLayout;
};

struct CPTPControllerLayout {
    static_assert(offsetof(CPTPController, m_dwLastError) == 0);
};

} // namespace dvlptp
