// What a session needs of the device layer: open and close the camera's PTP session, carry one
// transaction, forward the camera's events. The device layer stores the camera's response code in the
// frame, or a negative transport code; a nonzero result means the transaction did not complete.
#pragma once

#include <cstdint>

#include "DVLPTP.h"
#include "PTPCommandFrame.h"

namespace dvlptp {

constexpr uint32_t kSessionRefused = 0x31;

class IPTPDeviceLayer {
public:
    virtual ~IPTPDeviceLayer() = default;

    // 0 when the camera's session is open; kSessionRefused when the camera refused it with the code
    // stored in cameraResponse; any other value when no session could be opened.
    virtual uint32_t OpenSession(const void* device, uint32_t* cameraResponse) = 0;
    virtual uint32_t SendPTPCommand(const void* device, PTPCommandFrame* frame) = 0;
    virtual uint32_t CloseSession(const void* device) = 0;
    // 0, or 18 when the camera is no longer connected.
    virtual uint32_t setEventCallback(const void* device, DVL_PTP_EVENT_CALLBACK callback,
                                      uint64_t userValue) = 0;
};

} // namespace dvlptp
