// A simulated USB camera speaking PTP behind the library's byte pipe: sessions, device information,
// storages, objects, thumbnails, capture with its events, properties and a vendor operation that echoes
// data both ways, with faults on demand. Packets follow USB rules: a short or zero-length packet ends a
// transfer. Every wait is bounded by the caller's time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "UsbPipe.h"

namespace dvlptptest {

using Bytes = std::vector<uint8_t>;
using Millis = std::chrono::milliseconds;

constexpr uint16_t kOpVendorStore = 0x9001; // data to the camera, kept
constexpr uint16_t kOpVendorFetch = 0x9002; // the kept data back
constexpr uint16_t kIntProperty = 0x5005;
constexpr uint16_t kStrProperty = 0xD001;
constexpr uint32_t kFirstStorage = 0x10001;
constexpr uint32_t kSecondStorage = 0x20001;
constexpr uint8_t kBulkInAddress = 0x81;
constexpr uint8_t kBulkOutAddress = 0x02;
constexpr uint8_t kInterruptAddress = 0x83;

// Faults of the next answered command; each is cleared when it is used.
struct SimFaults {
    bool noAnswer = false;
    Millis lateAnswer{0};              // the whole answer arrives this long after the command
    size_t stallAfter = SIZE_MAX;      // bulk-in stalls after this many bytes of the data container
    size_t disconnectAfter = SIZE_MAX; // the camera is unplugged after this many bytes of it
    bool wrongTransactionID = false;
    bool badResponseLength = false;
    bool shortResponse = false;
    bool dataAfterResponse = false; // a stray data container before the response of a no-data command
};

struct SimCommand {
    uint16_t code;
    uint32_t transactionID;
    std::vector<uint32_t> params;
    Bytes data; // what came with it
};

struct SimObject {
    uint32_t storage = kFirstStorage;
    std::shared_ptr<const Bytes> data;
    Bytes thumb;
};

class SimCamera : public dvlptp::IUsbCamera, public std::enable_shared_from_this<SimCamera> {
public:
    SimCamera(dvlptp::UsbCameraIdentity identity, size_t maxPacket);

    const dvlptp::UsbCameraIdentity& Identity() const override { return identity_; }
    std::unique_ptr<dvlptp::IPTPPipe> Open() override;

    // Set-up, before or between operations.
    uint32_t AddObject(Bytes data, uint32_t storage = kFirstStorage, Bytes thumb = {});
    void SetFaults(const SimFaults& faults);
    void SetZeroLengthPackets(bool on);
    // Data goes out in pieces of chunk bytes, each after a pause.
    void SetPacing(size_t chunk, Millis pause);
    void SetBusy(bool busy);
    void SetOpenSessionAnswer(uint16_t code); // 0: the usual answer
    void SetClaimRefused(bool refused);
    void SetStatusNeverOK(bool never);
    // An interrupt transfer as the camera sends it.
    void QueueEvent(Bytes raw);
    // Event reads from now on wait until released (10 s at most) and then answer the given status.
    void HoldEventReads();
    void ReleaseEventReads(dvlptp::PipeStatus answer);
    // Whether a read waits now.
    bool EventReadHeld() const;
    static Bytes EventContainer(uint16_t code, uint32_t transactionID, const std::vector<uint32_t>& params);
    void Unplug();

    // What the camera saw.
    std::vector<SimCommand> Commands() const;
    std::vector<uint8_t> ClassRequests() const;
    bool SessionOpen() const;
    bool Attached() const;
    bool HasObject(uint32_t handle) const;
    int PipesOpen() const;

    // The pipe's side, under the camera's lock.
    dvlptp::PipeResult BulkOut(const uint8_t* data, size_t length);
    dvlptp::PipeResult BulkIn(uint8_t* data, size_t length, Millis timeout);
    dvlptp::PipeResult InterruptIn(uint8_t* data, size_t length, Millis timeout);
    dvlptp::PipeResult ClassRequest(uint8_t request, uint8_t* data, size_t length);
    dvlptp::PipeStatus ClearHalt(uint8_t endpoint);
    size_t MaxPacket() const { return packet_; }
    void PipeClosed();

private:
    struct Segment {
        Bytes head;
        std::shared_ptr<const Bytes> body;
        size_t pos = 0;
        bool zlp = false;
        bool zlpPending = false;
        std::chrono::steady_clock::time_point availableAt;
        size_t stallAt = SIZE_MAX;
        size_t disconnectAt = SIZE_MAX;
        uint32_t transactionID = 0;
        size_t Size() const { return head.size() + (body ? body->size() : 0); }
        uint8_t At(size_t i) const { return i < head.size() ? head[i] : (*body)[i - head.size()]; }
    };
    struct IntProperty {
        uint16_t type = 4;
        uint32_t factory = 3;
        uint32_t current = 5;
    };

    void Answer(const SimCommand& command);
    void Queue(Segment segment, const SimFaults& faults, bool data);
    Bytes Response(uint16_t code, uint32_t transactionID, const std::vector<uint32_t>& params,
                   const SimFaults& faults) const;

    dvlptp::UsbCameraIdentity identity_;
    size_t packet_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool attached_ = true;
    bool session_ = false;
    bool halted_ = false;
    bool busy_ = false;
    bool zeroLengthPackets_ = true;
    bool claimRefused_ = false;
    bool statusNeverOK_ = false;
    bool openCapture_ = false;
    uint16_t openSessionAnswer_ = 0;
    size_t paceChunk_ = 0;
    Millis pause_{0};
    int pipes_ = 0;
    SimFaults faults_;
    Bytes inbound_;
    std::unique_ptr<SimCommand> pending_; // a command waiting for its data
    std::deque<Segment> out_;
    std::deque<Bytes> events_;
    bool holdEvents_ = false;
    int heldReads_ = 0;
    dvlptp::PipeStatus heldAnswer_ = dvlptp::PipeStatus::Error;
    std::vector<SimCommand> commands_;
    std::vector<uint8_t> requests_;
    std::map<uint32_t, SimObject> objects_;
    uint32_t nextHandle_ = 1;
    IntProperty intProperty_;
    std::string strProperty_ = "Standard";
    Bytes vendorData_;
};

// The bus: the cameras plugged in now.
class SimBus : public dvlptp::IUsbBackend {
public:
    std::vector<std::shared_ptr<dvlptp::IUsbCamera>> ListCameras() override;
    std::shared_ptr<SimCamera> Plug(dvlptp::UsbCameraIdentity identity, size_t maxPacket = 512);
    void Unplug(const std::shared_ptr<SimCamera>& camera);
    int Listings() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<SimCamera>> cameras_;
    int listings_ = 0;
};

// Waits short enough for tests.
dvlptp::PtpTimeouts TestTimeouts();
// Installs a bus for the next DVL_Init.
std::shared_ptr<SimBus> InstallSimBus(dvlptp::PtpTimeouts timeouts = TestTimeouts());

dvlptp::UsbCameraIdentity CameraIdentity(std::string serial = "SN-0042", uint32_t product = 0x0101,
                                         std::string name = "Model X");

} // namespace dvlptptest
