// PTP over the byte pipe: one transaction as command, data and response containers, the recovery
// that leaves a clean pipe after a failed one, and the reading of event containers.
#pragma once

#include <cstdint>
#include <vector>

#include "PTPCommandFrame.h"
#include "UsbPipe.h"
#include "helper.h"

namespace dvlptp {

// Response codes the transport stores in a frame when no response container was taken.
constexpr uint32_t kTransportError = uint32_t(-1);     // stall, I/O error, device gone
constexpr uint32_t kTransportWrongCode = uint32_t(-2); // a data container of another operation
constexpr uint32_t kTransportBadContainer = uint32_t(-3);

enum class TransportOutcome {
    Done,     // a response container was taken; the frame holds its code
    Failed,   // the frame holds a negative transport code; the pipe was recovered
    TimeOut,  // no progress within the wait; the pipe was recovered
    NoDevice, // the camera is gone
};

constexpr uint32_t kOpOpenSession = 0x1002;
constexpr uint32_t kOpCloseSession = 0x1003;
constexpr uint32_t kOpGetObjectCode = 0x1009;
constexpr uint16_t kPTPResponseSessionAlreadyOpen = 0x201E;

class PtpUsbTransport {
public:
    PtpUsbTransport(IPTPPipe& pipe, const PtpTimeouts& timeouts);

    // Carries the frame as the transaction with this ID. On Done the frame holds the response code,
    // the response parameters wanted and, for data from the camera, up to its capacity of bytes.
    TransportOutcome Transact(PTPCommandFrame& frame, uint32_t transactionID);

    // Cancel, device status until OK (clearing the halts it names), else a device reset; then whatever
    // the camera still sends is read and dropped.
    void Recover(uint32_t transactionID);

private:
    enum class Step { Ok, TimeOut, NoDevice, Stall, Error };

    Step Send(const uint8_t* data, size_t length, PipeTimeout wait);
    // One read into the staging area; count receives the bytes, ended whether the transfer ended short.
    Step ReadStaging(size_t request, PipeTimeout wait, size_t& count, bool& ended);
    // Reads and drops the rest of a container of which count bytes arrived.
    Step Drain(uint32_t length, size_t count, bool ended, PipeTimeout wait);
    Step ReadData(PTPCommandFrame& frame, uint32_t length, size_t count, bool ended, PipeTimeout wait,
                  uint32_t& stored, bool& complete);
    TransportOutcome Fail(Step step, PTPCommandFrame& frame, uint32_t code, uint32_t transactionID);

    IPTPPipe& pipe_;
    PtpTimeouts timeouts_;
    size_t packet_;
    std::vector<uint8_t> staging_;
};

// Gathers interrupt transfers into event containers.
class PtpEventAssembler {
public:
    static constexpr size_t kMaxEvent = 64;
    // Room for the next transfer.
    uint8_t* Space() { return buffer_ + have_; }
    size_t SpaceLeft() const { return kMaxEvent - have_; }
    // Adds a transfer of count bytes that asked for requested; true with the container when one is
    // complete and well formed. A bad one is dropped.
    bool Add(size_t count, size_t requested, PTPContainer& event);
    void Reset() { have_ = 0; }

private:
    uint8_t buffer_[kMaxEvent] = {};
    size_t have_ = 0;
};

} // namespace dvlptp
