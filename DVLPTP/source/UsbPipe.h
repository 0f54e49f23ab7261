// The byte pipe to a USB camera: its bulk and interrupt endpoints and the still-image class requests,
// with no PTP framing. The libusb backend implements it for real cameras, the tests' simulated
// responder for theirs; everything above it is shared.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dvlptp {

enum class PipeStatus { Ok, TimeOut, Stall, NoDevice, Error };

// A time-out may come with bytes: the transfer moved before it stalled.
struct PipeResult {
    PipeStatus status = PipeStatus::Ok;
    size_t bytes = 0;
};

using PipeTimeout = std::chrono::milliseconds;

// Still-image class requests.
constexpr uint8_t kRequestCancel = 0x64;
constexpr uint8_t kRequestDeviceReset = 0x66;
constexpr uint8_t kRequestGetDeviceStatus = 0x67;

class IPTPPipe {
public:
    virtual ~IPTPPipe() = default;

    // One transfer to the camera; length 0 sends a zero-length packet.
    virtual PipeResult BulkOut(const uint8_t* data, size_t length, PipeTimeout timeout) = 0;
    // Up to length bytes (a multiple of the max packet size); a short or zero-length packet ends it.
    virtual PipeResult BulkIn(uint8_t* data, size_t length, PipeTimeout timeout) = 0;
    // One interrupt transfer of up to length bytes.
    virtual PipeResult InterruptIn(uint8_t* data, size_t length, PipeTimeout timeout) = 0;
    // A class request to the camera's interface, its data going to the camera or coming from it.
    virtual PipeResult ClassRequest(bool toDevice, uint8_t request, uint8_t* data, size_t length,
                                    PipeTimeout timeout) = 0;
    virtual size_t MaxPacketSize() const = 0;
    // Clears the halt of an endpoint given by its address (direction bit included).
    virtual PipeStatus ClearHalt(uint8_t endpointAddress) = 0;
    virtual std::vector<uint8_t> EndpointAddresses() const = 0;
};

struct UsbCameraIdentity {
    uint32_t vendorID = 0;
    uint32_t productID = 0;
    uint32_t locationID = 0;
    std::string serialNumber;
    std::string name;
};

// The bus number in the top byte, then each port of the path as one 4-bit digit.
uint32_t UsbLocationID(uint8_t bus, const uint8_t* ports, size_t count);

// One still-image interface on the bus, the same object for as long as it stays attached.
class IUsbCamera {
public:
    virtual ~IUsbCamera() = default;
    virtual const UsbCameraIdentity& Identity() const = 0;
    // Claims the interface; null when the camera is gone, held elsewhere or refused.
    virtual std::unique_ptr<IPTPPipe> Open() = 0;
};

class IUsbBackend {
public:
    virtual ~IUsbBackend() = default;
    // The cameras attached now; empty when the bus cannot be read. An interface still attached is
    // listed as the same object as before.
    virtual std::vector<std::shared_ptr<IUsbCamera>> ListCameras() = 0;
};

// Waits of the transport. Each bounds one wait for progress, not a whole transfer.
struct PtpTimeouts {
    PipeTimeout command{15000};
    PipeTimeout getObject{30000};
    PipeTimeout control{5000};
    PipeTimeout eventPoll{200};
    PipeTimeout statusPause{50};
    int statusPolls = 20;
};

using UsbBackendFactory = std::function<std::shared_ptr<IUsbBackend>()>;

// The backend and the waits the next DVL_Init uses; a null factory (the default) means libusb.
void SetUsbBackendFactory(UsbBackendFactory factory, PtpTimeouts timeouts = {});
std::shared_ptr<IUsbBackend> MakeUsbBackend();
PtpTimeouts ConfiguredTimeouts();

// The libusb backend; one whose bus cannot be read lists nothing.
std::shared_ptr<IUsbBackend> MakeLibusbBackend();

} // namespace dvlptp
