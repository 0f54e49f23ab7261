/*
 * Plays a USB camera in memory so that PTP host code can be tested without hardware. A SimPipe
 * passes bytes to its SimCamera: BulkOut cuts them into containers, Answer runs each complete
 * command and queues data and response segments, and BulkIn hands those out by USB packet rules.
 * Events travel apart from that, through events_ and InterruptIn. Changing state sits behind the
 * camera's mutex_, and cv_ wakes waiting reads. A session must be open for most operations, and
 * faults must be set before the command they are to spoil.
 */
#include "PtpResponder.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "PtpDataSetBuilder.h"

namespace dvlptptest {

using dvlptp::PipeResult;
using dvlptp::PipeStatus;
using Clock = std::chrono::steady_clock;

namespace {

// PTP response codes. Answer treats anything but 0x2001 as a failure and then sends no data phase
// of the command's own.
constexpr uint16_t kOK = 0x2001;
constexpr uint16_t kNotSupported = 0x2005;
constexpr uint16_t kSessionNotOpen = 0x2003;
constexpr uint16_t kInvalidStorage = 0x2008;
constexpr uint16_t kInvalidHandle = 0x2009;
constexpr uint16_t kPropNotSupported = 0x200A;
constexpr uint16_t kBusy = 0x2019;
constexpr uint16_t kSessionOpen = 0x201E;
constexpr uint16_t kTransactionCancelled = 0x201F;

// Low byte first, as PTP over USB wants it: 0x2001 goes out as 01 20.
void put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(uint8_t(v >> (8 * i)));
    }
}

// Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 as a plain int
// would reach the sign bit. Four bytes are read unchecked, so callers test the length first.
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The 12-byte start of a container: length, type (1 command, 2 data, 3 response, 4 event), code,
// transaction ID. The length is taken as given and not compared with what follows, which lets a
// fault announce a wrong one.
Bytes header(uint32_t length, uint16_t type, uint16_t code, uint32_t transactionID) {
    Bytes b;
    put32(b, length);
    put16(b, type);
    put16(b, code);
    put32(b, transactionID);
    return b;
}

// Keeps no state but a shared pointer, so the camera outlives its pipes even after the bus has
// dropped it. The time-outs of BulkOut and ClassRequest are ignored because the camera handles
// both at once, without waiting.
class SimPipe : public dvlptp::IPTPPipe {
public:
    explicit SimPipe(std::shared_ptr<SimCamera> camera) : camera_(std::move(camera)) {}
    // Undoes the count taken in Open. It locks the camera's mutex_, so a pipe must not be
    // destroyed by code that already holds it.
    ~SimPipe() override { camera_->PipeClosed(); }

    PipeResult BulkOut(const uint8_t* data, size_t length, dvlptp::PipeTimeout) override {
        return camera_->BulkOut(data, length);
    }
    PipeResult BulkIn(uint8_t* data, size_t length, dvlptp::PipeTimeout timeout) override {
        return camera_->BulkIn(data, length, timeout);
    }
    PipeResult InterruptIn(uint8_t* data, size_t length, dvlptp::PipeTimeout timeout) override {
        return camera_->InterruptIn(data, length, timeout);
    }
    PipeResult ClassRequest(bool, uint8_t request, uint8_t* data, size_t length,
                            dvlptp::PipeTimeout) override {
        return camera_->ClassRequest(request, data, length);
    }
    size_t MaxPacketSize() const override { return camera_->MaxPacket(); }
    PipeStatus ClearHalt(uint8_t endpoint) override { return camera_->ClearHalt(endpoint); }
    std::vector<uint8_t> EndpointAddresses() const override {
        return {kBulkInAddress, kBulkOutAddress, kInterruptAddress};
    }

private:
    std::shared_ptr<SimCamera> camera_;
};

} // namespace

// BulkIn divides by maxPacket, so it must not be zero.
SimCamera::SimCamera(dvlptp::UsbCameraIdentity identity, size_t maxPacket)
    : identity_(std::move(identity)), packet_(maxPacket) {}

// Returns null when the camera is unplugged or refuses the claim. shared_from_this needs a camera
// owned by a shared_ptr, as SimBus::Plug makes it.
std::unique_ptr<dvlptp::IPTPPipe> SimCamera::Open() {
    std::lock_guard lock(mutex_);
    if (!attached_ || claimRefused_) {
        return nullptr;
    }
    ++pipes_;
    return std::make_unique<SimPipe>(shared_from_this());
}

void SimCamera::PipeClosed() {
    std::lock_guard lock(mutex_);
    --pipes_;
}

// Handles count up from 1 and are not reused after a delete, so an old handle stays invalid.
uint32_t SimCamera::AddObject(Bytes data, uint32_t storage, Bytes thumb) {
    std::lock_guard lock(mutex_);
    const uint32_t handle = nextHandle_++;
    objects_[handle] = SimObject{storage, std::make_shared<const Bytes>(std::move(data)), std::move(thumb)};
    return handle;
}

// Replaces the whole set, so faults not yet used are lost. The next command to reach Answer takes
// them, whatever its code.
void SimCamera::SetFaults(const SimFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

// Copied into a segment when it is queued, so answers already waiting keep the earlier setting.
void SimCamera::SetZeroLengthPackets(bool on) {
    std::lock_guard lock(mutex_);
    zeroLengthPackets_ = on;
}

// Read at delivery time, so it also slows answers already queued. Only segments with a body are
// paced, and a chunk of 0 turns pacing off.
void SimCamera::SetPacing(size_t chunk, Millis pause) {
    std::lock_guard lock(mutex_);
    paceChunk_ = chunk;
    pause_ = pause;
}

void SimCamera::SetBusy(bool busy) {
    std::lock_guard lock(mutex_);
    busy_ = busy;
}

void SimCamera::SetOpenSessionAnswer(uint16_t code) {
    std::lock_guard lock(mutex_);
    openSessionAnswer_ = code;
}

void SimCamera::SetClaimRefused(bool refused) {
    std::lock_guard lock(mutex_);
    claimRefused_ = refused;
}

void SimCamera::SetStatusNeverOK(bool never) {
    std::lock_guard lock(mutex_);
    statusNeverOK_ = never;
}

// The bytes are queued as they are, even a malformed event. The lock is released before the notify
// so that a woken reader can take it at once.
void SimCamera::QueueEvent(Bytes raw) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(raw));
    }
    cv_.notify_all();
}

void SimCamera::HoldEventReads() {
    std::lock_guard lock(mutex_);
    holdEvents_ = true;
}

// Status and release change under one lock, so a held read that wakes sees the status meant for
// it.
void SimCamera::ReleaseEventReads(PipeStatus answer) {
    {
        std::lock_guard lock(mutex_);
        holdEvents_ = false;
        heldAnswer_ = answer;
    }
    cv_.notify_all();
}

// Counts reads inside the wait of InterruptIn, so a test can tell that a read is really blocked
// before it goes on.
bool SimCamera::EventReadHeld() const {
    std::lock_guard lock(mutex_);
    return heldReads_ > 0;
}

Bytes SimCamera::EventContainer(uint16_t code, uint32_t transactionID, const std::vector<uint32_t>& params) {
    Bytes b = header(uint32_t(12 + 4 * params.size()), 4, code, transactionID);
    for (uint32_t p : params) {
        put32(b, p);
    }
    return b;
}

// Nothing sets attached_ back to true. Waiting bulk and ordinary event reads wake and return
// NoDevice, and queued answers are no longer delivered; a held event read still needs its release.
void SimCamera::Unplug() {
    {
        std::lock_guard lock(mutex_);
        attached_ = false;
    }
    cv_.notify_all();
}

std::vector<SimCommand> SimCamera::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<uint8_t> SimCamera::ClassRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool SimCamera::SessionOpen() const {
    std::lock_guard lock(mutex_);
    return session_;
}

bool SimCamera::Attached() const {
    std::lock_guard lock(mutex_);
    return attached_;
}

bool SimCamera::HasObject(uint32_t handle) const {
    std::lock_guard lock(mutex_);
    return objects_.count(handle) != 0;
}

int SimCamera::PipesOpen() const {
    std::lock_guard lock(mutex_);
    return pipes_;
}

// Bytes gather in inbound_ until a container is complete, so the host may split one over several
// writes or send several in one. Answer runs here, under the lock, before the write returns.
PipeResult SimCamera::BulkOut(const uint8_t* data, size_t length) {
    std::lock_guard lock(mutex_);
    if (!attached_) {
        return {PipeStatus::NoDevice, 0};
    }
    inbound_.insert(inbound_.end(), data, data + length);
    while (inbound_.size() >= 12) {
        const uint32_t size = get32(inbound_.data());
        // A length below the header size cannot be stepped over: 0 would erase nothing and loop
        // forever, and 8 would turn the payload range backwards. The buffered bytes are dropped.
        if (size < 12) {
            inbound_.clear();
            break;
        }
        if (inbound_.size() < size) {
            break;
        }
        const uint16_t type = uint16_t(inbound_[4] | inbound_[5] << 8);
        SimCommand c{uint16_t(inbound_[6] | inbound_[7] << 8), get32(inbound_.data() + 8), {}, {}};
        if (type == 1) {
            // Parameters fill the rest in fours: a length of 20 gives offsets 12 and 16, so two
            // parameters. A remainder of one to three bytes is left out.
            for (size_t at = 12; at + 4 <= size; at += 4) {
                c.params.push_back(get32(inbound_.data() + at));
            }
        } else {
            c.data.assign(inbound_.begin() + 12, inbound_.begin() + size);
        }
        inbound_.erase(inbound_.begin(), inbound_.begin() + size);
        if (type == 1) {
            // These two operations carry data from the host, so the answer waits for the data
            // container. Other commands are answered at once.
            if (c.code == 0x1016 || c.code == kOpVendorStore) {
                pending_ = std::make_unique<SimCommand>(std::move(c));
            } else {
                Answer(c);
            }
        } else if (type == 2 && pending_) {
            // Reached only with a command waiting; a data container without one is consumed and
            // has no effect.
            pending_->data = std::move(c.data);
            const SimCommand command = std::move(*pending_);
            pending_.reset();
            Answer(command);
        }
    }
    return {PipeStatus::Ok, length};
}

// Builds the response, damaged as the faults ask. With badResponseLength and no parameters it
// announces 16 bytes but sends 12, and wrongTransactionID adds 1000 to the ID.
Bytes SimCamera::Response(uint16_t code, uint32_t transactionID, const std::vector<uint32_t>& params,
                          const SimFaults& faults) const {
    Bytes b = header(uint32_t(12 + 4 * params.size()) + (faults.badResponseLength ? 4 : 0), 3, code,
                     faults.wrongTransactionID ? transactionID + 1000 : transactionID);
    for (uint32_t p : params) {
        put32(b, p);
    }
    // Eight bytes end before the transaction ID, while the length field still announces the full
    // size.
    if (faults.shortResponse) {
        b.resize(8);
    }
    return b;
}

// Stamps delivery time and packet behaviour on a segment. Called with the lock held. Stall and
// disconnect apply only to the command's own data container, so the response and the stray
// container pass data as false.
void SimCamera::Queue(Segment segment, const SimFaults& faults, bool data) {
    segment.availableAt = Clock::now() + faults.lateAnswer;
    segment.zlp = zeroLengthPackets_;
    if (data) {
        // Fault offsets count payload bytes, so the 12 header bytes are added. SIZE_MAX means no
        // fault and is kept as it is, because adding 12 would wrap it round to 11.
        segment.stallAt = faults.stallAfter == SIZE_MAX ? SIZE_MAX : 12 + faults.stallAfter;
        segment.disconnectAt = faults.disconnectAfter == SIZE_MAX ? SIZE_MAX : 12 + faults.disconnectAfter;
    }
    out_.push_back(std::move(segment));
}

// Runs one complete command and queues, in order, its data container if there is one and then its
// response. The caller holds mutex_. Each case sets code, params, data or events, and the common
// end turns them into segments.
void SimCamera::Answer(const SimCommand& command) {
    commands_.push_back(command);
    // Copied and cleared before anything else, so the faults hit this one command even if it fails
    // or gets no answer.
    const SimFaults faults = faults_;
    faults_ = {};
    // The command is already recorded in commands_ but is not carried out: an unanswered delete
    // leaves the object in place.
    if (faults.noAnswer) {
        return;
    }
    const uint32_t tid = command.transactionID;
    // A parameter the host left out reads as 0.
    const auto param = [&](size_t i) { return i < command.params.size() ? command.params[i] : 0u; };
    uint16_t code = kOK;
    std::vector<uint32_t> params;
    std::shared_ptr<const Bytes> data;
    std::vector<Bytes> events;

    const auto withObject = [&](auto&& use) {
        const auto it = objects_.find(param(0));
        if (it == objects_.end()) {
            code = kInvalidHandle;
        } else {
            use(it->second);
        }
    };
    const auto dataSet = [&](const PtpDataSet& d) { data = std::make_shared<const Bytes>(d.Data()); };

    // Busy comes before everything else, so not even opening a session gets through or changes
    // state.
    if (busy_) {
        code = kBusy;
    } else if (command.code == 0x1002) {
        // An open session wins over the answer set by SetOpenSessionAnswer. Unless that answer is
        // 0x2001, a set code leaves the session closed.
        code = session_ ? kSessionOpen : openSessionAnswer_ != 0 ? openSessionAnswer_ : kOK;
        session_ = session_ || code == kOK;
    } else if (command.code == 0x1001) {
        // Device information is served without a session, which is why this branch stands before
        // the session check.
        DeviceInfoFixture f;
        f.model = identity_.name;
        f.serial = identity_.serialNumber;
        dataSet(DeviceInfo(f));
    } else if (!session_) {
        code = kSessionNotOpen;
    } else {
        switch (command.code) {
        case 0x1003:
            session_ = false;
            break;
        case 0x1004: {
            PtpDataSet d;
            dataSet(d.Values({kFirstStorage, kSecondStorage}));
            break;
        }
        case 0x1005:
            if (param(0) == kFirstStorage || param(0) == kSecondStorage) {
                dataSet(StorageInfo(param(0) == kFirstStorage ? "SD card" : "Second card"));
            } else {
                code = kInvalidStorage;
            }
            break;
        case 0x1006:
        case 0x1007: {
            std::vector<uint32_t> handles;
            for (const auto& [handle, object] : objects_) {
                // 0xFFFFFFFF selects every storage. The map is ordered, so handles come out
                // ascending, in the order the objects were added.
                if (param(0) == 0xFFFFFFFF || object.storage == param(0)) {
                    handles.push_back(handle);
                }
            }
            // The count travels as a response parameter with no data phase; the handle list
            // travels as data.
            if (command.code == 0x1006) {
                params = {uint32_t(handles.size())};
            } else {
                PtpDataSet d;
                dataSet(d.Values(handles));
            }
            break;
        }
        case 0x1008:
            withObject([&](const SimObject& o) {
                PtpDataSet d = ObjectInfo();
                dataSet(d);
                Bytes b = d.Data();
                // The fixture's storage ID (bytes 0 to 3) and compressed size (bytes 8 to 11) are
                // overwritten with this object's own, so that the size announced matches what
                // 0x1009 sends.
                b[0] = uint8_t(o.storage);
                b[1] = uint8_t(o.storage >> 8);
                b[2] = uint8_t(o.storage >> 16);
                b[3] = uint8_t(o.storage >> 24);
                const uint32_t size = uint32_t(o.data->size());
                std::memcpy(b.data() + 8, &size, 4);
                data = std::make_shared<const Bytes>(std::move(b));
            });
            break;
        case 0x1009:
            // Shares the bytes instead of copying them, so a transfer under way survives the
            // deletion of its object.
            withObject([&](const SimObject& o) { data = o.data; });
            break;
        case 0x100a:
            withObject([&](const SimObject& o) { data = std::make_shared<const Bytes>(o.thumb); });
            break;
        case 0x100b:
            withObject([&](const SimObject&) { objects_.erase(param(0)); });
            break;
        case 0x100e: {
            // A capture stores 1000 bytes of 0xC5 without a thumbnail on the first storage and
            // announces the new handle, then the end of the capture. The events are not held back
            // by lateAnswer, so they can be read before a late response.
            const uint32_t handle = nextHandle_++;
            objects_[handle] = SimObject{kFirstStorage, std::make_shared<const Bytes>(Bytes(1000, 0xC5)), {}};
            events.push_back(EventContainer(0x4002, tid, {handle}));
            events.push_back(EventContainer(0x400D, tid, {}));
            break;
        }
        case 0x1014:
            if (param(0) == kIntProperty) {
                dataSet(PropDescInt(intProperty_.type, intProperty_.factory, intProperty_.current, 2,
                                    {1, 3, 5, 7, 9, 11}));
            } else if (param(0) == kStrProperty) {
                dataSet(PropDescStr("Standard", strProperty_, 2, {"Standard", "Vivid", "Soft"}));
            } else {
                code = kPropNotSupported;
            }
            break;
        case 0x1015: {
            PtpDataSet d;
            if (param(0) == kIntProperty) {
                IntValue(d, intProperty_.type, intProperty_.current);
                dataSet(d);
            } else if (param(0) == kStrProperty) {
                dataSet(d.Str(strProperty_));
            } else {
                code = kPropNotSupported;
            }
            break;
        }
        case 0x1016:
            if (param(0) == kIntProperty && command.data.size() >= 2) {
                // The value is taken as 16 bits, low byte first, and not compared with the
                // enumeration that 0x1014 offers. Fewer than two bytes are refused.
                intProperty_.current = uint32_t(command.data[0] | command.data[1] << 8);
            } else if (param(0) == kStrProperty && !command.data.empty()) {
                std::string text;
                // Byte 0 is the character count and is skipped. The low byte of each 16-bit
                // character is kept up to the first zero: 4, 61 00, 62 00, 63 00, 00 00 gives
                // "abc".
                for (size_t at = 1; at + 1 < command.data.size() && command.data[at] != 0; at += 2) {
                    text.push_back(char(command.data[at]));
                }
                strProperty_ = text;
            } else {
                code = kPropNotSupported;
            }
            break;
        case 0x1017:
            // Both properties go back to their defaults, whatever property the command names.
            intProperty_.current = intProperty_.factory;
            strProperty_ = "Standard";
            break;
        case 0x101c:
            openCapture_ = true;
            break;
        case 0x1018:
            // Ending an open capture works once; without one opened by 0x101c it is refused.
            code = openCapture_ ? kOK : kNotSupported;
            openCapture_ = false;
            break;
        case kOpVendorStore:
            vendorData_ = command.data;
            // The echo lets a test check both directions: 5 bytes stored with a first parameter of
            // 7 answer with 5 and 8.
            params = {uint32_t(vendorData_.size()), param(0) + 1};
            break;
        case kOpVendorFetch:
            data = std::make_shared<const Bytes>(vendorData_);
            params = {uint32_t(vendorData_.size()), param(0) + 1};
            break;
        default:
            code = kNotSupported;
        }
    }
    if (code != kOK) {
        data.reset();
    }
    if (data) {
        Segment s;
        s.head = header(uint32_t(12 + data->size()), 2, command.code, tid);
        // The body is shared with the object it came from, and only the 12-byte header is built
        // new.
        s.body = data;
        s.transactionID = tid;
        Queue(std::move(s), faults, true);
    }
    // A stray container of 712 bytes ahead of the response. It also comes for a failed command,
    // since data was cleared above.
    if (faults.dataAfterResponse && !data) {
        Segment s;
        s.head = header(12 + 700, 2, command.code, tid);
        s.head.resize(12 + 700, 0x77);
        s.transactionID = tid;
        Queue(std::move(s), faults, false);
    }
    Segment r;
    r.head = Response(code, tid, params, faults);
    r.transactionID = tid;
    Queue(std::move(r), faults, false);
    for (Bytes& e : events) {
        events_.push_back(std::move(e));
    }
    cv_.notify_all();
}

// Collects packets into the caller's buffer until a transfer ends, the buffer is full or the time
// is up. Every exit reports the bytes already copied, so a time-out, a stall or an unplug can
// still carry data. State is checked afresh on each turn, because the lock is given up while
// waiting.
PipeResult SimCamera::BulkIn(uint8_t* data, size_t length, Millis timeout) {
    std::unique_lock lock(mutex_);
    const auto deadline = Clock::now() + timeout;
    size_t got = 0;
    bool paced = false;
    for (;;) {
        if (!attached_) {
            return {PipeStatus::NoDevice, got};
        }
        if (halted_) {
            return {PipeStatus::Stall, got};
        }
        const auto now = Clock::now();
        if (out_.empty() || out_.front().availableAt > now) {
            if (now >= deadline) {
                return {PipeStatus::TimeOut, got};
            }
            // A late answer at the front sets the alarm, so it is picked up when due and not at
            // the deadline.
            const auto until = out_.empty() ? deadline : std::min(deadline, out_.front().availableAt);
            cv_.wait_until(lock, until);
            continue;
        }
        Segment& s = out_.front();
        // The bytes went out in an earlier read that filled its buffer exactly; this read gets the
        // owed zero-length packet, as Ok with 0 bytes.
        if (s.zlpPending) {
            out_.pop_front();
            return {PipeStatus::Ok, got};
        }
        // A slow camera: a piece after a pause, then the host's wait runs out with progress made.
        if (paceChunk_ > 0 && s.body) {
            if (paced) {
                return {PipeStatus::TimeOut, got};
            }
            paced = true;
            // Sleeps without the lock so that other calls can go on. They may empty or change the
            // queue meanwhile, so the front is fetched again below and s is not used any more.
            lock.unlock();
            std::this_thread::sleep_for(pause_);
            lock.lock();
            if (out_.empty()) {
                continue;
            }
        }
        Segment& seg = out_.front();
        const size_t remaining = seg.Size() - seg.pos;
        const size_t room = length - got;
        // Only whole packets are taken while the segment lasts. With packets of 512, a buffer of
        // 1000 and 2000 bytes to send, 512 fit and the next turn ends in Error, as the remaining
        // 488 cannot hold a packet.
        size_t n = std::min(remaining, room / packet_ * packet_);
        if (n == 0) {
            if (remaining > room) {
                return {PipeStatus::Error, got}; // a packet larger than the host's buffer
            }
            n = remaining;
        }
        if (paceChunk_ > 0 && seg.body) {
            // The chunk is rounded down to whole packets but never below one: 700 with packets of
            // 512 becomes 512.
            n = std::min(n, std::max(paceChunk_ / packet_ * packet_, packet_));
        }
        // The earlier of the two faults cuts the segment if it falls within this piece. Whole
        // packets before it still arrive: stallAfter 1000 makes the cut at 1012, so with packets
        // of 512 the host gets 512 bytes and then the stall.
        const size_t stop = std::min(seg.stallAt, seg.disconnectAt);
        const bool cut = stop > seg.pos && stop <= seg.pos + n;
        if (cut) {
            n = (stop - seg.pos) / packet_ * packet_;
        }
        if (seg.pos < seg.head.size()) {
            const size_t h = std::min(n, seg.head.size() - seg.pos);
            std::memcpy(data + got, seg.head.data() + seg.pos, h);
            // The body is read from its start, because a piece that runs past the head has just
            // used the head up. A segment without a body never gets here.
            if (n > h) {
                std::memcpy(data + got + h, seg.body->data(), n - h);
            }
        } else if (n > 0) {
            std::memcpy(data + got, seg.body->data() + (seg.pos - seg.head.size()), n);
        }
        seg.pos += n;
        got += n;
        if (cut) {
            // A stall wins a tie. The cut segment is dropped but the response behind it stays
            // queued, out of reach until the halt is cleared.
            const bool stall = seg.stallAt <= seg.disconnectAt;
            out_.pop_front();
            if (stall) {
                halted_ = true;
                return {PipeStatus::Stall, got};
            }
            attached_ = false;
            cv_.notify_all();
            return {PipeStatus::NoDevice, got};
        }
        if (seg.pos < seg.Size()) {
            if (got == length || paceChunk_ > 0) {
                return {paceChunk_ > 0 && got < length ? PipeStatus::TimeOut : PipeStatus::Ok, got};
            }
            continue;
        }
        // A last packet shorter than packet_ ends the transfer by itself: 1012 bytes go as 512 and
        // 500.
        if (seg.Size() % packet_ != 0) {
            out_.pop_front();
            return {PipeStatus::Ok, got};
        }
        if (seg.zlp) {
            // With room left, the zero-length packet ends this same read. With a full buffer it is
            // left for the next one, so the segment stays at the front.
            if (got < length) {
                out_.pop_front();
                return {PipeStatus::Ok, got};
            }
            seg.zlpPending = true;
            return {PipeStatus::Ok, got};
        }
        // No zero-length packet: the transfer goes on into whatever the camera sends next.
        out_.pop_front();
        // Otherwise the loop goes on: a 512-byte container and its 12-byte response can arrive as
        // one read of 524 bytes, or the read times out with 512.
        if (got == length) {
            return {PipeStatus::Ok, got};
        }
    }
}

PipeResult SimCamera::InterruptIn(uint8_t* data, size_t length, Millis timeout) {
    std::unique_lock lock(mutex_);
    if (holdEvents_) {
        ++heldReads_;
        // A held read ignores the caller's time-out and waits for the release, 10 s at most. It
        // returns heldAnswer_ with no bytes, and queued events stay queued.
        cv_.wait_for(lock, std::chrono::seconds(10), [&] { return !holdEvents_; });
        --heldReads_;
        return {heldAnswer_, 0};
    }
    const auto deadline = Clock::now() + timeout;
    // After a time-out the checks below run once more, so an event that came at the last moment is
    // still delivered.
    while (attached_ && events_.empty()) {
        if (cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
            break;
        }
    }
    if (!attached_) {
        return {PipeStatus::NoDevice, 0};
    }
    if (events_.empty()) {
        return {PipeStatus::TimeOut, 0};
    }
    Bytes& e = events_.front();
    const size_t n = std::min(length, e.size());
    std::memcpy(data, e.data(), n);
    if (n == e.size()) {
        events_.pop_front();
    } else {
        // The unread rest stays at the front: a 16-byte event read into 10 bytes gives 10 and then
        // 6.
        e.erase(e.begin(), e.begin() + n);
    }
    return {PipeStatus::Ok, n};
}

PipeResult SimCamera::ClassRequest(uint8_t request, uint8_t* data, size_t length) {
    std::lock_guard lock(mutex_);
    if (!attached_) {
        return {PipeStatus::NoDevice, 0};
    }
    requests_.push_back(request);
    switch (request) {
    case dvlptp::kRequestCancel:
        // What is ready to go is dropped; an answer still in flight arrives late.
        pending_.reset();
        inbound_.clear();
        // Segments due in the future stay, so a host that has cancelled can still meet the old
        // answer later. The halt is not lifted here.
        std::erase_if(out_, [](const Segment& s) { return s.availableAt <= Clock::now(); });
        return {PipeStatus::Ok, length};
    case dvlptp::kRequestGetDeviceStatus: {
        Bytes status;
        // Length, code and, when halted, the endpoint at fault: 08 00 1F 20 81 00 00 00. Otherwise
        // four bytes are enough.
        put16(status, halted_ ? 8 : 4);
        put16(status, statusNeverOK_ ? kBusy : halted_ ? kTransactionCancelled : kOK);
        if (halted_) {
            put32(status, kBulkInAddress);
        }
        const size_t n = std::min(length, status.size());
        std::memcpy(data, status.data(), n);
        return {PipeStatus::Ok, n};
    }
    case dvlptp::kRequestDeviceReset:
        // Unlike a cancel, this lifts the halt and drops late answers too. Session, objects and
        // properties stay.
        halted_ = false;
        out_.clear();
        pending_.reset();
        inbound_.clear();
        return {PipeStatus::Ok, 0};
    default:
        return {PipeStatus::Stall, 0};
    }
}

PipeStatus SimCamera::ClearHalt(uint8_t endpoint) {
    std::lock_guard lock(mutex_);
    if (!attached_) {
        return PipeStatus::NoDevice;
    }
    // Only the bulk-in endpoint can be halted here; clearing another one succeeds without effect.
    if (endpoint == kBulkInAddress) {
        halted_ = false;
    }
    return PipeStatus::Ok;
}

// Returns a snapshot, so the caller's list does not change when cameras come or go. Each call is
// counted for Listings.
std::vector<std::shared_ptr<dvlptp::IUsbCamera>> SimBus::ListCameras() {
    std::lock_guard lock(mutex_);
    ++listings_;
    return {cameras_.begin(), cameras_.end()};
}

std::shared_ptr<SimCamera> SimBus::Plug(dvlptp::UsbCameraIdentity identity, size_t maxPacket) {
    auto camera = std::make_shared<SimCamera>(std::move(identity), maxPacket);
    std::lock_guard lock(mutex_);
    cameras_.push_back(camera);
    return camera;
}

void SimBus::Unplug(const std::shared_ptr<SimCamera>& camera) {
    // Done before the bus is locked, so the two locks are not held together. A listing made in
    // between may still show the camera, but its Open returns null.
    camera->Unplug();
    std::lock_guard lock(mutex_);
    std::erase(cameras_, camera);
}

int SimBus::Listings() const {
    std::lock_guard lock(mutex_);
    return listings_;
}

// A lateAnswer or a pause in a test has to be weighed against these waits.
dvlptp::PtpTimeouts TestTimeouts() {
    dvlptp::PtpTimeouts t;
    t.command = Millis(300);
    t.getObject = Millis(300);
    t.control = Millis(300);
    t.eventPoll = Millis(20);
    t.statusPause = Millis(5);
    t.statusPolls = 5;
    return t;
}

std::shared_ptr<SimBus> InstallSimBus(dvlptp::PtpTimeouts timeouts) {
    auto bus = std::make_shared<SimBus>();
    // The factory captures the bus and returns the same one on each call, so the test and the
    // library work on the same cameras.
    dvlptp::SetUsbBackendFactory([bus] { return bus; }, timeouts);
    return bus;
}

dvlptp::UsbCameraIdentity CameraIdentity(std::string serial, uint32_t product, std::string name) {
    dvlptp::UsbCameraIdentity id;
    id.vendorID = 0x07B4;
    id.productID = product;
    // The location is the same for every identity made here, so two cameras differ only by serial
    // number, product and name.
    id.locationID = 0x01200000;
    id.serialNumber = std::move(serial);
    id.name = std::move(name);
    return id;
}

} // namespace dvlptptest
