// The byte pipe over libusb-1.0: listing still-image interfaces, claiming one, transfers. No framing.
#include <libusb.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "UsbPipe.h"

namespace dvlptp {

namespace {

// Turns attached USB still-image devices into camera objects and moves raw bytes to and from them
// through libusb. A backend lists the bus and opens each matching device once; the camera owns the
// open handle, and a pipe made from it claims the interface and runs transfers. Ownership runs
// upward: a pipe holds its camera and a camera holds the libusb context, so each outlives what
// depends on it. The backend comes from a replaceable factory, kept with the timeouts behind one
// mutex.
constexpr uint8_t kClassStillImage = 6;
constexpr uint8_t kSubclassStillImage = 1;
constexpr uint8_t kProtocolPTP = 1;
// Room for the longest port path libusb reports; UsbLocationID packs the first six entries at
// most.
constexpr size_t kMaxPorts = 7;
constexpr int kStringArea = 256;

std::mutex g_factoryMutex;
UsbBackendFactory g_factory;
PtpTimeouts g_timeouts;

// Shared by the backend and its cameras, so libusb_exit runs only after the last camera has closed
// its handle, even when the backend goes first.
struct Context {
    libusb_context* ctx = nullptr;
    ~Context() {
        if (ctx != nullptr) {
            libusb_exit(ctx);
        }
    }
};

// libusb reads a timeout of 0 as "wait forever", so zero and negative counts become 1. Larger
// counts are capped at INT32_MAX.
unsigned int millis(PipeTimeout t) {
    return unsigned(std::clamp<int64_t>(t.count(), 1, INT32_MAX));
}

PipeResult result(int rc, int transferred) {
    PipeResult r;
    // The byte count is kept on failures too: a bulk transfer that times out may already have
    // moved part of its data.
    r.bytes = size_t(std::max(transferred, 0));
    switch (rc) {
    case LIBUSB_SUCCESS:
        r.status = PipeStatus::Ok;
        break;
    case LIBUSB_ERROR_TIMEOUT:
        r.status = PipeStatus::TimeOut;
        break;
    case LIBUSB_ERROR_PIPE:
        r.status = PipeStatus::Stall;
        break;
    case LIBUSB_ERROR_NO_DEVICE:
        r.status = PipeStatus::NoDevice;
        break;
    default:
        r.status = PipeStatus::Error;
    }
    return r;
}

struct Interface {
    int number = -1;
    uint8_t bulkIn = 0;
    uint8_t bulkOut = 0;
    uint8_t interruptIn = 0;
    size_t maxPacket = 0;
};

// The first still-image interface with its three endpoints.
bool findInterface(libusb_device* device, Interface& out) {
    libusb_config_descriptor* config = nullptr;
    // A device without an active configuration is judged by its first one. When both calls fail
    // there is no descriptor to free, hence the early return.
    if (libusb_get_active_config_descriptor(device, &config) != 0 &&
        libusb_get_config_descriptor(device, 0, &config) != 0) {
        return false;
    }
    bool found = false;
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        const libusb_interface& itf = config->interface[i];
        for (int a = 0; a < itf.num_altsetting && !found; ++a) {
            const libusb_interface_descriptor& d = itf.altsetting[a];
            if (d.bInterfaceClass != kClassStillImage || d.bInterfaceSubClass != kSubclassStillImage ||
                d.bInterfaceProtocol != kProtocolPTP) {
                continue;
            }
            // A fresh candidate for each alternate setting keeps endpoints of different settings
            // from being mixed.
            Interface candidate;
            candidate.number = d.bInterfaceNumber;
            for (int e = 0; e < d.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = d.endpoint[e];
                const int type = ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
                const bool in = (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0;
                if (type == LIBUSB_TRANSFER_TYPE_BULK && in) {
                    candidate.bulkIn = ep.bEndpointAddress;
                    // The low 11 bits hold the packet size; the bits above them carry other flags
                    // for high-speed endpoints. A value of 0x0200 gives 512.
                    candidate.maxPacket = ep.wMaxPacketSize & 0x7FF;
                } else if (type == LIBUSB_TRANSFER_TYPE_BULK) {
                    candidate.bulkOut = ep.bEndpointAddress;
                } else if (type == LIBUSB_TRANSFER_TYPE_INTERRUPT && in) {
                    candidate.interruptIn = ep.bEndpointAddress;
                }
            }
            // Zero means "not found" here. A setting lacking one of the three endpoints is passed
            // over and the search goes on.
            if (candidate.bulkIn != 0 && candidate.bulkOut != 0 && candidate.interruptIn != 0 &&
                candidate.maxPacket > 0) {
                out = candidate;
                found = true;
            }
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

std::string readString(libusb_device_handle* handle, uint8_t index) {
    // In USB descriptors, index 0 means that the device has no such string.
    if (index == 0) {
        return {};
    }
    unsigned char text[kStringArea] = {};
    const int n = libusb_get_string_descriptor_ascii(handle, index, text, sizeof text - 1);
    // An unreadable string gives an empty one, so it doesn't keep the camera out of the list.
    return n > 0 ? std::string(reinterpret_cast<const char*>(text), size_t(n)) : std::string();
}

class LibusbCamera;

class LibusbPipe : public IPTPPipe {
public:
    LibusbPipe(std::shared_ptr<LibusbCamera> camera, libusb_device_handle* handle, const Interface& itf)
        : camera_(std::move(camera)), handle_(handle), itf_(itf) {}
    // The body runs before camera_ is released, so the handle is still open when the interface is
    // given back.
    ~LibusbPipe() override { libusb_release_interface(handle_, itf_.number); }

    PipeResult BulkOut(const uint8_t* data, size_t length, PipeTimeout timeout) override {
        int done = 0;
        const int rc = libusb_bulk_transfer(handle_, itf_.bulkOut, const_cast<uint8_t*>(data), int(length),
                                            &done, millis(timeout));
        return result(rc, done);
    }
    PipeResult BulkIn(uint8_t* data, size_t length, PipeTimeout timeout) override {
        int done = 0;
        const int rc = libusb_bulk_transfer(handle_, itf_.bulkIn, data,
                                            int(std::min<size_t>(length, INT32_MAX)), &done, millis(timeout));
        return result(rc, done);
    }
    PipeResult InterruptIn(uint8_t* data, size_t length, PipeTimeout timeout) override {
        int done = 0;
        const int rc =
            libusb_interrupt_transfer(handle_, itf_.interruptIn, data, int(length), &done, millis(timeout));
        return result(rc, done);
    }
    PipeResult ClassRequest(bool toDevice, uint8_t request, uint8_t* data, size_t length,
                            PipeTimeout timeout) override {
        // Class requests go to the claimed interface, whose number travels in the index field. The
        // type byte is 0x21 towards the device and 0xA1 from it.
        const uint8_t type = uint8_t(int(LIBUSB_REQUEST_TYPE_CLASS) | int(LIBUSB_RECIPIENT_INTERFACE) |
                                     int(toDevice ? LIBUSB_ENDPOINT_OUT : LIBUSB_ENDPOINT_IN));
        const int rc = libusb_control_transfer(handle_, type, request, 0, uint16_t(itf_.number), data,
                                               uint16_t(length), millis(timeout));
        // A control transfer returns its byte count or a negative error in one value, unlike the
        // bulk calls, so the two are split here.
        return rc >= 0 ? result(LIBUSB_SUCCESS, rc) : result(rc, 0);
    }
    size_t MaxPacketSize() const override { return itf_.maxPacket; }
    PipeStatus ClearHalt(uint8_t endpointAddress) override {
        return result(libusb_clear_halt(handle_, endpointAddress), 0).status;
    }
    std::vector<uint8_t> EndpointAddresses() const override {
        return {itf_.bulkIn, itf_.bulkOut, itf_.interruptIn};
    }

private:
    // Keeps handle_ valid: the camera closes it in its destructor.
    std::shared_ptr<LibusbCamera> camera_;
    libusb_device_handle* handle_;
    Interface itf_;
};

class LibusbCamera : public IUsbCamera, public std::enable_shared_from_this<LibusbCamera> {
public:
    LibusbCamera(std::shared_ptr<Context> context, libusb_device* device, libusb_device_handle* handle,
                 const Interface& itf, UsbCameraIdentity identity)
        : context_(std::move(context)), device_(libusb_ref_device(device)), handle_(handle), itf_(itf),
          identity_(std::move(identity)) {}
    ~LibusbCamera() override {
        libusb_close(handle_);
        libusb_unref_device(device_);
    }

    const UsbCameraIdentity& Identity() const override { return identity_; }
    std::unique_ptr<IPTPPipe> Open() override {
        // A kernel driver bound to the interface is detached by the claim and reattached on
        // release. Platforms without this feature return an error, which is ignored because the
        // claim below decides.
        libusb_set_auto_detach_kernel_driver(handle_, 1);
        if (libusb_claim_interface(handle_, itf_.number) != 0) {
            return nullptr; // gone, or held by another driver or process
        }
        // shared_from_this needs a camera already owned by a shared_ptr, as make() provides.
        return std::make_unique<LibusbPipe>(shared_from_this(), handle_, itf_);
    }

private:
    std::shared_ptr<Context> context_;
    libusb_device* device_;
    libusb_device_handle* handle_;
    Interface itf_;
    UsbCameraIdentity identity_;
};

class LibusbBackend : public IUsbBackend {
public:
    LibusbBackend() : context_(std::make_shared<Context>()) {
        if (libusb_init(&context_->ctx) != 0) {
            context_->ctx = nullptr; // no bus to read: no cameras
        }
    }

    std::vector<std::shared_ptr<IUsbCamera>> ListCameras() override {
        std::vector<std::shared_ptr<IUsbCamera>> out;
        // A null context would make libusb use its default context, so the list ends here.
        if (context_->ctx == nullptr) {
            return out;
        }
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(context_->ctx, &list);
        std::map<libusb_device*, std::shared_ptr<LibusbCamera>> now;
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device* device = list[i];
            // A device seen before keeps its camera object and open handle; only new ones are
            // probed and opened.
            if (auto it = known_.find(device); it != known_.end()) {
                now.emplace(device, it->second);
                continue;
            }
            if (auto camera = make(device)) {
                now.emplace(device, std::move(camera));
            }
        }
        if (list != nullptr) {
            // The 1 drops the list's reference on each device; cameras hold their own.
            libusb_free_device_list(list, 1);
        }
        // Detached devices fall out with the old map. Their cameras close once no caller or pipe
        // holds them.
        known_.swap(now);
        for (const auto& entry : known_) {
            out.push_back(entry.second);
        }
        return out;
    }

private:
    std::shared_ptr<LibusbCamera> make(libusb_device* device) {
        Interface itf;
        // Checked from descriptors alone, before opening, so unrelated devices are never opened.
        if (!findInterface(device, itf)) {
            return nullptr;
        }
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(device, &descriptor) != 0) {
            return nullptr;
        }
        libusb_device_handle* handle = nullptr;
        if (libusb_open(device, &handle) != 0) {
            return nullptr; // no permission: left out
        }
        UsbCameraIdentity id;
        id.vendorID = descriptor.idVendor;
        id.productID = descriptor.idProduct;
        uint8_t ports[kMaxPorts] = {};
        const int depth = libusb_get_port_numbers(device, ports, int(kMaxPorts));
        // A failed port query counts as depth 0, leaving just the bus number in the location.
        id.locationID = UsbLocationID(libusb_get_bus_number(device), ports, size_t(std::max(depth, 0)));
        id.serialNumber = readString(handle, descriptor.iSerialNumber);
        id.name = readString(handle, descriptor.iProduct);
        // From here the camera owns the handle and closes it.
        return std::make_shared<LibusbCamera>(context_, device, handle, itf, std::move(id));
    }

    std::shared_ptr<Context> context_;
    // Keyed by libusb's device object, which stays the same while the device stays attached.
    std::map<libusb_device*, std::shared_ptr<LibusbCamera>> known_;
};

} // namespace

// Packs the bus into the top byte and the low four bits of each port below it, nearest the root
// first. Bus 2 with ports 1 and 4 gives 0x02140000. The sixth port fills the last four bits, so
// deeper ones are dropped.
uint32_t UsbLocationID(uint8_t bus, const uint8_t* ports, size_t count) {
    uint32_t location = uint32_t(bus) << 24;
    for (size_t i = 0; i < std::min<size_t>(count, 6); ++i) {
        location |= uint32_t(ports[i] & 0xF) << (20 - 4 * i);
    }
    return location;
}

std::shared_ptr<IUsbBackend> MakeLibusbBackend() {
    return std::make_shared<LibusbBackend>();
}

// An empty factory brings back the libusb backend. Backends already made are unaffected.
void SetUsbBackendFactory(UsbBackendFactory factory, PtpTimeouts timeouts) {
    std::lock_guard lock(g_factoryMutex);
    g_factory = std::move(factory);
    g_timeouts = timeouts;
}

std::shared_ptr<IUsbBackend> MakeUsbBackend() {
    UsbBackendFactory factory;
    {
        std::lock_guard lock(g_factoryMutex);
        // Copied under the lock but called after it is released, so a factory may itself call the
        // functions that take this non-recursive mutex.
        factory = g_factory;
    }
    return factory ? factory() : MakeLibusbBackend();
}

PtpTimeouts ConfiguredTimeouts() {
    std::lock_guard lock(g_factoryMutex);
    return g_timeouts;
}

} // namespace dvlptp
