/*
 * Keeps the list of connected cameras in step with the USB bus, opens their sessions on demand,
 * runs PTP transactions and passes camera events to the client's callback. A call looks its camera
 * up by address in m_cameras, claims the pipe if needed and runs the transaction under that
 * camera's mutex_; a camera found gone during a transaction leaves the list. A successful
 * openSession starts a thread that polls the event pipe. Stopped readers collect in StoppedReaders
 * until refreshCameras, uninit or joinStoppedReaders joins them. m_mutex is not held together with
 * a camera's mutex_, nor while joining.
 */
#include "DeviceLayer.h"

#include <algorithm>

#include "PTPController.h"
#include "PTPDeviceLayer.h"

namespace dvlptp {

namespace {

constexpr uint32_t kOpenSessionID = 1;
constexpr uint32_t kLayerFailed = 0x4ffff;

std::atomic<uint32_t> g_transactionID{0};

// Set on the event reader threads.
thread_local bool t_eventReader = false;

} // namespace

StoppedReaders::~StoppedReaders() {
    JoinAll();
    // Left only when the library ends from a reader's callback: those readers run out on their own.
    for (std::thread& reader : readers_) {
        // Destroying a std::thread that is still joinable ends the process, so a reader that
        // JoinAll passed over has to be detached.
        reader.detach();
    }
}

void StoppedReaders::Add(std::thread reader) {
    std::lock_guard lock(mutex_);
    readers_.push_back(std::move(reader));
}

void StoppedReaders::JoinAll() {
    // A reader never waits for another: two stopped readers inside their callbacks would wait for
    // each other.
    if (t_eventReader) {
        return;
    }
    // The list is swapped out so that the joins run without mutex_: a reader on its way out may
    // release the last reference to its camera, whose destructor calls Add.
    std::vector<std::thread> readers;
    {
        std::lock_guard lock(mutex_);
        readers.swap(readers_);
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
}

CCameraDevice::CCameraDevice(std::shared_ptr<IUsbCamera> port, std::shared_ptr<StoppedReaders> stopped)
    : port_(std::move(port)), stop_(std::make_shared<std::atomic<bool>>(false)),
      stopped_(std::move(stopped)) {}

CCameraDevice::~CCameraDevice() {
    StopEvents();
}

// The flag alone does not wake the reader, which sees it once its current poll returns. Moving
// events_ out leaves it not joinable, so a second call, such as the one from the destructor, adds
// nothing.
void CCameraDevice::StopEvents() {
    stop_->store(true);
    if (events_.joinable()) {
        stopped_->Add(std::move(events_));
    }
}

uint32_t CCameraLayer::NextTransactionID() {
    return ++g_transactionID;
}

void CCameraLayer::init(std::shared_ptr<IUsbBackend> backend, const PtpTimeouts& timeouts) {
    std::lock_guard lock(m_mutex);
    m_pBackend = std::move(backend);
    m_timeouts = timeouts;
    m_cameras.clear();
    m_cameras.reserve(16);
    m_pfnEventCallback = nullptr;
    m_nEventUserParam = 0;
}

void CCameraLayer::uninit() {
    std::vector<CameraRef> cameras;
    {
        // With the list emptied and the callback cleared under one lock, a reader that looks them
        // up from here on finds no camera to remove and no callback to run.
        std::lock_guard lock(m_mutex);
        cameras.swap(m_cameras);
        m_pfnEventCallback = nullptr;
        m_nEventUserParam = 0;
    }
    for (const CameraRef& camera : cameras) {
        camera->StopEvents();
        // Before the session ends: a reader must not be reading the pipe's events while it does.
        m_stoppedReaders->JoinAll();
        // Taken after the join, since a reader's callback may be inside a transaction that needs
        // this same mutex.
        std::lock_guard lock(camera->mutex_);
        if (camera->sessionOpened_ && camera->transport_) {
            // The camera's session ends with the library; its answer changes nothing.
            const FramePtr frame = AllocateFrame(0);
            if (frame) {
                frame->dwOperationCode = kOpCloseSession;
                frame->dwDirection = kFrameDirNone;
                camera->transport_->Transact(*frame, NextTransactionID());
            }
        }
        camera->sessionOpened_ = false;
        // The transport was built on *pipe_, so it goes before the pipe does.
        camera->transport_.reset();
        camera->pipe_.reset();
    }
    cameras.clear();
    // Every reader, also those of cameras that went before, ends before the layer it reports to.
    m_stoppedReaders->JoinAll();
    std::lock_guard lock(m_mutex);
    m_pBackend.reset();
}

void CCameraLayer::refreshCameras() {
    std::shared_ptr<IUsbBackend> backend;
    {
        // The backend is copied so that the bus scan runs without m_mutex. After uninit there is
        // no backend, the port list stays empty and any camera still listed counts as gone.
        std::lock_guard lock(m_mutex);
        backend = m_pBackend;
    }
    std::vector<std::shared_ptr<IUsbCamera>> ports;
    if (backend) {
        ports = backend->ListCameras();
    }
    std::vector<CameraRef> gone;
    {
        std::lock_guard lock(m_mutex);
        std::vector<CameraRef> now;
        now.reserve(std::max<size_t>(16, ports.size()));
        for (std::shared_ptr<IUsbCamera>& port : ports) {
            if (!port) {
                continue;
            }
            // A camera is recognised by the address of its port object, so it keeps its
            // CCameraDevice, and with it its session and handle, as long as the backend lists the
            // same port object.
            const auto known = std::find_if(m_cameras.begin(), m_cameras.end(),
                                            [&](const CameraRef& c) { return c->Port() == port.get(); });
            now.push_back(known != m_cameras.end()
                              ? *known
                              : std::make_shared<CCameraDevice>(std::move(port), m_stoppedReaders));
        }
        for (CameraRef& camera : m_cameras) {
            if (std::find(now.begin(), now.end(), camera) == now.end()) {
                gone.push_back(std::move(camera));
            }
        }
        m_cameras.swap(now);
    }
    // Outside the lock: a reader may be waiting for it to hand over an event.
    for (const CameraRef& camera : gone) {
        camera->StopEvents();
    }
    gone.clear();
    m_stoppedReaders->JoinAll();
}

void CCameraLayer::joinStoppedReaders() {
    m_stoppedReaders->JoinAll();
}

// Returns a copy, so callers can walk it without the lock while the list changes; the references
// keep the cameras alive meanwhile.
std::vector<CameraRef> CCameraLayer::m_arrCamera() const {
    std::lock_guard lock(m_mutex);
    return m_cameras;
}

CameraRef CCameraLayer::findCamera(const void* device) const {
    if (device == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    // The handle is only compared, not dereferenced, so a stale one simply finds nothing. The
    // returned reference keeps the camera alive for the caller even if it leaves the list.
    const auto it = std::find_if(m_cameras.begin(), m_cameras.end(),
                                 [&](const CameraRef& c) { return c.get() == device; });
    return it != m_cameras.end() ? *it : nullptr;
}

bool CCameraLayer::checkDeviceEnable(const void* device) const {
    return findCamera(device) != nullptr;
}

void CCameraLayer::remove(const CCameraDevice* camera, bool stopEvents) {
    // Declared outside the locked block: if this is the last reference, the camera is destroyed
    // after m_mutex is released.
    CameraRef removed;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_cameras.begin(), m_cameras.end(),
                                     [&](const CameraRef& c) { return c.get() == camera; });
        if (it == m_cameras.end()) {
            // Not an error: a reader and a transaction can both find the same camera gone, and the
            // second one ends here.
            return;
        }
        removed = std::move(*it);
        m_cameras.erase(it);
    }
    if (stopEvents) {
        removed->StopEvents();
    }
}

// The caller holds camera.mutex_. The pipe stays open for later calls, so a transport that exists
// means there is nothing to do.
bool CCameraLayer::claim(CCameraDevice& camera) {
    if (camera.transport_) {
        return true;
    }
    std::unique_ptr<IPTPPipe> pipe = camera.port_->Open();
    if (!pipe) {
        return false;
    }
    camera.pipe_ = std::move(pipe);
    camera.transport_ = std::make_unique<PtpUsbTransport>(*camera.pipe_, m_timeouts);
    return true;
}

// Done and Failed both give 0, so 0 says no more than that the camera was not lost and did not
// time out. Callers must still read the frame's dwResponseCode. The caller holds camera.mutex_ and
// has claimed the camera.
uint32_t CCameraLayer::transact(CCameraDevice& camera, PTPCommandFrame& frame, uint32_t transactionID) {
    switch (camera.transport_->Transact(frame, transactionID)) {
    case TransportOutcome::Done:
    case TransportOutcome::Failed:
        return 0;
    case TransportOutcome::TimeOut:
        return kLayerTimeOut;
    case TransportOutcome::NoDevice:
        break;
    }
    return kLayerNotConnected;
}

uint32_t CCameraLayer::openSession(const void* device, uint32_t* cameraResponse) {
    const CameraRef camera = findCamera(device);
    if (!camera) {
        return kLayerNotConnected;
    }
    uint32_t result = 0;
    {
        std::lock_guard lock(camera->mutex_);
        if (camera->sessionOpened_) {
            return 0;
        }
        if (!claim(*camera)) {
            return kLayerFailed;
        }
        const FramePtr frame = AllocateFrame(0);
        if (!frame) {
            return kLayerFailed;
        }
        frame->dwOperationCode = kOpOpenSession;
        frame->dwNumCommandParams = 1;
        frame->dwParams[0] = kOpenSessionID;
        frame->dwDirection = kFrameDirNone;
        // Transaction ID 0 as the standard asks of OpenSession; the counter is left alone.
        result = transact(*camera, *frame, 0);
        if (result == 0) {
            const uint32_t code = frame->dwResponseCode;
            // A camera that reports an open session is treated like one that has just opened it,
            // event reader included.
            if (code == kPTPResponseOK || code == kPTPResponseSessionAlreadyOpen) {
                camera->sessionOpened_ = true;
                startEvents(camera);
                return 0;
            }
            if (cameraResponse != nullptr) {
                *cameraResponse = code;
            }
            // The sign test separates a real answer from none: 0x2005 is positive and gives
            // kSessionRefused, while 0 or a value with the top bit set gives kLayerFailed.
            return int32_t(code) > 0 ? kSessionRefused : kLayerFailed;
        }
    }
    // Runs after camera->mutex_ is released, because remove takes m_mutex. The stopped reader is
    // handed over, not joined, since the caller may hold the library's lock.
    if (result == kLayerNotConnected) {
        remove(camera.get(), true);
    }
    return result;
}

uint32_t CCameraLayer::closeSession(const void* /*device*/) {
    return 0;
}

uint32_t CCameraLayer::sendPTPCommand(const void* device, PTPCommandFrame* frame) {
    const CameraRef camera = findCamera(device);
    if (!camera || frame == nullptr) {
        return kLayerNotConnected;
    }
    uint32_t result = 0;
    {
        std::lock_guard lock(camera->mutex_);
        if (!claim(*camera)) {
            // A failed claim leaves the camera in the list, so a later call can try again; a
            // device lost during the transaction is removed below.
            return kLayerNotConnected;
        }
        result = transact(*camera, *frame, NextTransactionID());
    }
    if (result == kLayerNotConnected) {
        remove(camera.get(), true);
    }
    return result;
}

// One callback and user value serve all cameras; the device is ignored and a new call replaces the
// previous pair.
uint32_t CCameraLayer::setEventCallback(const void* /*device*/, DVL_PTP_EVENT_CALLBACK callback,
                                        uint64_t userParam) {
    std::lock_guard lock(m_mutex);
    m_pfnEventCallback = callback;
    m_nEventUserParam = userParam;
    return 0;
}

void CCameraLayer::startEvents(const CameraRef& camera) {
    // A reader that ended because its device vanished is still joinable, so it also stops a second
    // one from being started here.
    if (camera->events_.joinable()) {
        return;
    }
    camera->stop_->store(false);
    // The reader holds its camera only weakly: the camera goes when its last holder lets it go.
    camera->events_ = std::thread(&CCameraLayer::readEvents, weak_from_this(),
                                  std::weak_ptr<CCameraDevice>(camera), camera->pipe_, camera->stop_,
                                  m_timeouts.eventPoll);
}

// uninit joins the readers, except where the library ends from a reader's callback: the readers
// then run out after the layer, so they hold it only for the moment they use it.
void CCameraLayer::readEvents(std::weak_ptr<CCameraLayer> layer, std::weak_ptr<CCameraDevice> camera,
                              std::shared_ptr<IPTPPipe> pipe, std::shared_ptr<std::atomic<bool>> stop,
                              PipeTimeout poll) {
    // Makes JoinAll return at once on this thread, so a callback that ends or refreshes the
    // library does not wait for its own thread.
    t_eventReader = true;
    PtpEventAssembler events;
    while (!stop->load()) {
        const size_t requested = events.SpaceLeft();
        const PipeResult r = pipe->InterruptIn(events.Space(), requested, poll);
        if (r.status == PipeStatus::NoDevice) {
            // The thread stays joinable; whoever drops the camera hands it over to be joined.
            const std::shared_ptr<CCameraLayer> owner = layer.lock();
            // If this turns out to be the last reference, the camera's destructor runs on this
            // thread and hands the thread's own handle to StoppedReaders.
            const CameraRef gone = camera.lock();
            if (owner && gone) {
                owner->remove(gone.get(), false);
            }
            return;
        }
        if (r.status != PipeStatus::Ok || r.bytes == 0) {
            events.Reset();
            // A timeout has already waited for the poll time. Other errors and empty reads may
            // return at once, and without the pause the loop would spin.
            if (r.status != PipeStatus::TimeOut) {
                std::this_thread::sleep_for(poll);
            }
            continue;
        }
        PTPContainer event;
        // The flag is read again because a stop may have arrived during the transfer; a completed
        // event is then dropped.
        if (!events.Add(r.bytes, requested, event) || stop->load()) {
            continue;
        }
        DVL_PTP_EVENT_CALLBACK callback = nullptr;
        uint64_t user = 0;
        // The strong reference ends with this block, so the layer is not kept alive by a callback
        // that runs for long.
        if (const std::shared_ptr<CCameraLayer> owner = layer.lock()) {
            std::lock_guard lock(owner->m_mutex);
            callback = owner->m_pfnEventCallback;
            user = owner->m_nEventUserParam;
        }
        if (callback != nullptr) {
            // No lock is held: the callback may run PTP operations or reset itself.
            uint32_t params[kMaxContainerParams] = {};
            std::copy_n(event.dwParams, event.dwNumParams, params);
            // The first argument is null, so the callback is not told which camera sent the event.
            // Entries of params past dwNumParams are zero.
            callback(nullptr, event.wCode, params, event.dwNumParams, user);
        }
    }
}

} // namespace dvlptp
