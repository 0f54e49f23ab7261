/*
 * Carries one PTP transaction at a time over bulk USB: a command container goes out, a data
 * container may follow in either direction, and a response container closes the exchange. Transact
 * drives this. Its reads go through one shared staging buffer, so a container's header must be
 * decoded before the next read overwrites it. A failed step goes to Fail, which picks the frame's
 * code and, unless the device is gone, runs Recover so that the next transaction starts on a quiet
 * pipe. Event containers are gathered separately from interrupt transfers.
 */
#include "PtpUsbTransport.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace dvlptp {

namespace {

// Containers are read into the staging area; a data phase goes straight into the frame in large
// chunks while it has room for whole packets.
constexpr size_t kStaging = 64 * 1024;
constexpr size_t kDirectChunk = 4 * 1024 * 1024;
// Zero-length packets and answers of earlier transactions taken before the response.
constexpr int kMaxSkipped = 16;
// Reads that drop what a camera still sends after a recovery.
constexpr int kMaxDrainReads = 64;
// A container with this length does not announce its size; a short or zero-length packet then
// marks its end.
constexpr uint32_t kUnknownLength = 0xFFFFFFFF;
constexpr uint16_t kCancelCode = 0x4001;
constexpr uint16_t kStatusOK = 0x2001;
constexpr size_t kStatusArea = 64;

uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// With 512-byte packets, 513 becomes 1024 and 512 stays 512. m must not be zero, which is why the
// constructor takes a packet size of at least 1.
size_t roundUp(size_t n, size_t m) {
    return (n + m - 1) / m * m;
}

} // namespace

// The staging area holds a whole number of packets, so a read capped at its size still asks for
// whole packets. The pipe is held by reference and must outlive the transport.
PtpUsbTransport::PtpUsbTransport(IPTPPipe& pipe, const PtpTimeouts& timeouts)
    : pipe_(pipe), timeouts_(timeouts), packet_(std::max<size_t>(1, pipe.MaxPacketSize())),
      staging_(roundUp(kStaging, packet_)) {}

PtpUsbTransport::Step PtpUsbTransport::Send(const uint8_t* data, size_t length, PipeTimeout wait) {
    size_t sent = 0;
    for (;;) {
        const PipeResult r = pipe_.BulkOut(data + sent, length - sent, wait);
        sent += std::min(r.bytes, length - sent);
        if (r.status == PipeStatus::Ok && sent >= length) {
            break;
        }
        // A time-out after some bytes went is progress; anything else ends the transfer.
        if (!(r.status == PipeStatus::TimeOut && r.bytes > 0) && r.status != PipeStatus::Ok) {
            return r.status == PipeStatus::TimeOut    ? Step::TimeOut
                   : r.status == PipeStatus::NoDevice ? Step::NoDevice
                   : r.status == PipeStatus::Stall    ? Step::Stall
                                                      : Step::Error;
        }
        // A successful write that moved nothing would be repeated without end, so it counts as an
        // error.
        if (r.status == PipeStatus::Ok && r.bytes == 0) {
            return Step::Error;
        }
    }
    // A transfer of whole packets has no short packet to mark its end, so an empty one follows:
    // with 512-byte packets, 1024 bytes need it and 1000 do not.
    if (length % packet_ == 0) {
        static const uint8_t none = 0;
        const PipeResult z = pipe_.BulkOut(&none, 0, wait);
        if (z.status == PipeStatus::NoDevice) {
            return Step::NoDevice;
        }
        if (z.status != PipeStatus::Ok) {
            return z.status == PipeStatus::TimeOut ? Step::TimeOut : Step::Error;
        }
    }
    return Step::Ok;
}

PtpUsbTransport::Step PtpUsbTransport::ReadStaging(size_t request, PipeTimeout wait, size_t& count,
                                                   bool& ended) {
    // Asking for whole packets keeps a full packet from overflowing the request: 276 bytes wanted
    // with 512-byte packets becomes a read of 512. More than was wanted may therefore arrive, and
    // the caller must check the count.
    request = std::min(staging_.size(), roundUp(std::max<size_t>(request, 1), packet_));
    const PipeResult r = pipe_.BulkIn(staging_.data(), request, wait);
    count = std::min(r.bytes, request);
    switch (r.status) {
    case PipeStatus::Ok:
        ended = count < request;
        return Step::Ok;
    case PipeStatus::TimeOut:
        // Bytes that came before the time-out count as progress, with the end still open; a
        // time-out is reported when nothing came.
        ended = false;
        return count > 0 ? Step::Ok : Step::TimeOut;
    case PipeStatus::NoDevice:
        return Step::NoDevice;
    case PipeStatus::Stall:
        return Step::Stall;
    default:
        return Step::Error;
    }
}

PtpUsbTransport::Step PtpUsbTransport::Drain(uint32_t length, size_t count, bool ended, PipeTimeout wait) {
    // The bytes already read, header included, count towards length, so a container that came
    // whole in the first packet needs no further read.
    uint64_t got = count;
    while (!ended && (length == kUnknownLength || got < length)) {
        const size_t want = length == kUnknownLength ? staging_.size() : size_t(length - got);
        if (const Step s = ReadStaging(want, wait, count, ended); s != Step::Ok) {
            return s;
        }
        got += count;
    }
    return Step::Ok;
}

// got counts the payload received, stored the part kept in the frame. When the container exceeds
// the capacity, the rest is still read and dropped, so that the response comes next on the pipe.
// Transact has checked that count and length cover a header; otherwise the subtractions below
// would wrap.
PtpUsbTransport::Step PtpUsbTransport::ReadData(PTPCommandFrame& frame, uint32_t length, size_t count,
                                                bool ended, PipeTimeout wait, uint32_t& stored,
                                                bool& complete) {
    const uint32_t capacity = frame.dwDataLength;
    const bool known = length != kUnknownLength;
    const uint64_t total = known ? uint64_t(length) - kContainerHeader : UINT64_MAX;
    uint64_t got = count - kContainerHeader;
    stored = uint32_t(std::min<uint64_t>(got, capacity));
    std::memcpy(frame.Data(), staging_.data() + kContainerHeader, stored);
    complete = false;
    for (;;) {
        if (got > total) {
            return Step::Ok; // more than the container holds: not this container's bytes
        }
        // A known length ends the data without waiting for a short packet; a zero-length packet
        // that still follows is skipped by Transact's loop.
        if (known ? got == total : ended) {
            complete = true;
            return Step::Ok;
        }
        // Only a header sent in a packet of its own may end short before the data.
        if (ended && got > 0) {
            return Step::Ok;
        }
        const uint64_t want = known ? total - got : kDirectChunk;
        const size_t room = capacity - stored;
        if (room >= packet_) {
            // Whole packets that fit the room left. With 512-byte packets, a capacity of 1800 and
            // a container of 1812 bytes, the first packet leaves 500 stored and 1300 of room. The
            // next 1024 go straight into the frame; the last 276 are less than a packet and pass
            // through staging.
            const size_t request = size_t(std::min<uint64_t>(
                {room / packet_ * packet_, roundUp(size_t(std::min<uint64_t>(want, kDirectChunk)), packet_),
                 kDirectChunk}));
            PrepareFrameArea(frame.Data() + stored, request);
            const PipeResult r = pipe_.BulkIn(frame.Data() + stored, request, wait);
            const size_t n = std::min(r.bytes, request);
            if (r.status == PipeStatus::Ok || (r.status == PipeStatus::TimeOut && n > 0)) {
                got += n;
                stored += uint32_t(n);
                ended = r.status == PipeStatus::Ok && n < request;
                continue;
            }
            return r.status == PipeStatus::TimeOut    ? Step::TimeOut
                   : r.status == PipeStatus::NoDevice ? Step::NoDevice
                   : r.status == PipeStatus::Stall    ? Step::Stall
                                                      : Step::Error;
        }
        size_t n = 0;
        if (const Step s = ReadStaging(size_t(std::min<uint64_t>(want, staging_.size())), wait, n, ended);
            s != Step::Ok) {
            return s;
        }
        const size_t keep = std::min(n, room);
        std::memcpy(frame.Data() + stored, staging_.data(), keep);
        stored += uint32_t(keep);
        got += n;
    }
}

// Turns a failed step into the outcome and the frame's code. The code passed in counts for
// Step::Error alone: a stall stores kTransportError and a time-out stores 0. With the device gone,
// no recovery is tried.
TransportOutcome PtpUsbTransport::Fail(Step step, PTPCommandFrame& frame, uint32_t code,
                                       uint32_t transactionID) {
    switch (step) {
    case Step::NoDevice:
        frame.dwResponseCode = kTransportError;
        return TransportOutcome::NoDevice;
    case Step::TimeOut:
        frame.dwResponseCode = 0;
        Recover(transactionID);
        return TransportOutcome::TimeOut;
    case Step::Stall:
        frame.dwResponseCode = kTransportError;
        break;
    default:
        frame.dwResponseCode = code;
    }
    Recover(transactionID);
    return TransportOutcome::Failed;
}

TransportOutcome PtpUsbTransport::Transact(PTPCommandFrame& frame, uint32_t transactionID) {
    const uint32_t op = frame.dwOperationCode & 0xFFFF;
    const PipeTimeout wait = op == kOpGetObjectCode ? timeouts_.getObject : timeouts_.command;
    const uint32_t capacity = frame.dwDataLength;
    const bool fromCamera = frame.dwDirection == kFrameDirFromCamera;

    const std::vector<uint8_t> command = buildCommandContainer(
        op, transactionID, frame.dwParams, std::min(frame.dwNumCommandParams, kMaxFrameParams));
    if (const Step s = Send(command.data(), command.size(), wait); s != Step::Ok) {
        return Fail(s, frame, kTransportError, transactionID);
    }
    if (frame.dwDirection == kFrameDirToCamera) {
        // Header and payload are joined in one buffer so that they go out as one transfer, with a
        // short or empty packet just at its end.
        std::vector<uint8_t> data(kContainerHeader + size_t(capacity));
        uint8_t header[kContainerHeader];
        if (!buildDataContainerHeader(header, op, transactionID, capacity)) {
            return Fail(Step::Error, frame, kTransportBadContainer, transactionID);
        }
        std::memcpy(data.data(), header, kContainerHeader);
        std::memcpy(data.data() + kContainerHeader, frame.Data(), capacity);
        if (const Step s = Send(data.data(), data.size(), wait); s != Step::Ok) {
            return Fail(s, frame, kTransportError, transactionID);
        }
    }

    uint32_t stored = 0;
    bool dataTaken = false;
    // skipped is shared by zero-length packets, late answers and unasked data: sixteen are dropped
    // and the seventeenth fails the transaction, so a camera that keeps sending them cannot hold
    // the loop.
    for (int skipped = 0;;) {
        size_t count = 0;
        bool ended = false;
        // One packet first: a container that ends on a packet boundary without a zero-length packet
        // runs on into the next one, so no read may go past the length its header gives.
        if (const Step s = ReadStaging(packet_, wait, count, ended); s != Step::Ok) {
            return Fail(s, frame, kTransportError, transactionID);
        }
        if (count == 0) {
            // The zero-length packet after a container of whole packets.
            if (++skipped > kMaxSkipped) {
                return Fail(Step::Error, frame, kTransportBadContainer, transactionID);
            }
            continue;
        }
        if (count < kContainerHeader) {
            return Fail(Step::Error, frame, kTransportBadContainer, transactionID);
        }
        const uint32_t length = get32(staging_.data());
        const uint16_t type = get16(staging_.data() + 4);
        const uint16_t code = get16(staging_.data() + 6);
        const uint32_t id = get32(staging_.data() + 8);
        if (length < kContainerHeader) {
            return Fail(Step::Error, frame, kTransportBadContainer, transactionID);
        }
        // The signed difference orders IDs across the wrap: in transaction 1, ID 0xFFFFFFFE gives
        // -3 and counts as earlier, while ID 3 gives 2 and fails.
        if (id != transactionID) {
            // A late answer to an earlier transaction is dropped; any other ID is a broken exchange.
            if (int32_t(id - transactionID) < 0 && ++skipped <= kMaxSkipped) {
                if (const Step s = Drain(length, count, ended, wait); s != Step::Ok) {
                    return Fail(s, frame, kTransportError, transactionID);
                }
                continue;
            }
            return Fail(Step::Error, frame, kTransportBadContainer, transactionID);
        }
        if (type == kContainerData) {
            if (!fromCamera || dataTaken) {
                // Data nobody asked for.
                if (++skipped > kMaxSkipped) {
                    return Fail(Step::Error, frame, kTransportBadContainer, transactionID);
                }
                if (const Step s = Drain(length, count, ended, wait); s != Step::Ok) {
                    return Fail(s, frame, kTransportError, transactionID);
                }
                continue;
            }
            if (code != op) {
                return Fail(Step::Error, frame, kTransportWrongCode, transactionID);
            }
            bool complete = false;
            if (const Step s = ReadData(frame, length, count, ended, wait, stored, complete); s != Step::Ok) {
                return Fail(s, frame, kTransportError, transactionID);
            }
            if (!complete) {
                return Fail(Step::Error, frame, kTransportBadContainer, transactionID);
            }
            dataTaken = true;
            continue;
        }
        // The response has to end within the one packet read, hence the test of ended; nothing
        // here reads a remainder.
        PTPContainer response;
        if (type != kContainerResponse || !ended ||
            parseResponseContainer(staging_.data(), count, frame.dwNumResponseParams, response) != 0) {
            return Fail(Step::Error, frame, kTransportBadContainer, transactionID);
        }
        frame.dwResponseCode = response.wCode;
        std::copy_n(response.dwParams, response.dwNumParams, frame.dwParams);
        frame.dwNumResponseParams = response.dwNumParams;
        // Without a data container, as when the camera refuses the operation, the length becomes
        // 0. With one, it is the number of bytes kept, not the size the camera announced.
        if (fromCamera) {
            frame.dwDataLength = stored;
        }
        return TransportOutcome::Done;
    }
}

void PtpUsbTransport::Recover(uint32_t transactionID) {
    // Six bytes, low byte first: the cancel code, then the ID of the transaction to drop. A failed
    // request is passed over unless the device is gone, because the status polls decide whether a
    // reset is needed.
    uint8_t cancel[6] = {uint8_t(kCancelCode),         uint8_t(kCancelCode >> 8),
                         uint8_t(transactionID),       uint8_t(transactionID >> 8),
                         uint8_t(transactionID >> 16), uint8_t(transactionID >> 24)};
    if (pipe_.ClassRequest(true, kRequestCancel, cancel, sizeof cancel, timeouts_.control).status ==
        PipeStatus::NoDevice) {
        return;
    }
    bool ready = false;
    for (int i = 0; i < timeouts_.statusPolls && !ready; ++i) {
        uint8_t status[kStatusArea] = {};
        const PipeResult r =
            pipe_.ClassRequest(false, kRequestGetDeviceStatus, status, sizeof status, timeouts_.control);
        if (r.status == PipeStatus::NoDevice) {
            return;
        }
        if (r.status == PipeStatus::Ok && r.bytes >= 4) {
            // The camera's own length field is capped by the bytes received and by the buffer. A
            // length of 8 names one endpoint, at offset 4; a length of 4 names none.
            const size_t length = std::min<size_t>({r.bytes, get16(status), sizeof status});
            ready = get16(status + 2) == kStatusOK;
            // The endpoints the camera names as halted.
            for (size_t at = 4; at + 4 <= length; at += 4) {
                pipe_.ClearHalt(uint8_t(get32(status + at)));
            }
        }
        if (!ready) {
            std::this_thread::sleep_for(timeouts_.statusPause);
        }
    }
    if (!ready) {
        if (pipe_.ClassRequest(true, kRequestDeviceReset, nullptr, 0, timeouts_.control).status ==
            PipeStatus::NoDevice) {
            return;
        }
        for (uint8_t endpoint : pipe_.EndpointAddresses()) {
            pipe_.ClearHalt(endpoint);
        }
    }
    // The first read that is not Ok, such as a time-out, is taken to mean that the pipe is quiet.
    // The bound ends the loop for a camera that goes on sending.
    for (int i = 0; i < kMaxDrainReads; ++i) {
        const PipeResult r = pipe_.BulkIn(staging_.data(), staging_.size(), timeouts_.statusPause);
        if (r.status != PipeStatus::Ok) {
            break;
        }
    }
}

bool PtpEventAssembler::Add(size_t count, size_t requested, PTPContainer& event) {
    have_ += std::min(count, SpaceLeft());
    // A transfer that fills its request may have more behind it. With 8 bytes requested, a full 8
    // waits for the next transfer, and 4 more complete a 12-byte event. A full buffer is parsed as
    // it is.
    if (count >= requested && have_ < kMaxEvent) {
        return false; // the event goes on in the next transfer
    }
    const bool ok = parseEventContainer(buffer_, have_, event);
    have_ = 0;
    return ok;
}

} // namespace dvlptp
