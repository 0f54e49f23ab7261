// The camera layer: the connected USB cameras, refreshed from the bus at each enumeration, their PTP
// sessions, transactions and event readers. Transfers complete on the calling thread; events arrive
// on a reader thread per camera with an open session.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DVLPTP.h"
#include "PTPCommandFrame.h"
#include "PtpUsbTransport.h"
#include "UsbPipe.h"

namespace dvlptp {

class CCameraLayer;

// Event readers stopped where they could not be joined: under the library's lock, which a reader
// inside the client's callback may be waiting for, or by the last release of their camera. Joined
// later where no lock is held.
class StoppedReaders {
public:
    ~StoppedReaders();
    void Add(std::thread reader);
    // Joins the readers stopped so far; the calling thread's own is left for a later call.
    void JoinAll();

private:
    std::mutex mutex_;
    std::vector<std::thread> readers_;
};

// One attached camera. Held by the connected list, the enumeration entries and the open sessions, so
// its address, the device handle, is never reused while any of them holds it.
class CCameraDevice {
public:
    CCameraDevice(std::shared_ptr<IUsbCamera> port, std::shared_ptr<StoppedReaders> stopped);
    ~CCameraDevice();
    CCameraDevice(const CCameraDevice&) = delete;
    CCameraDevice& operator=(const CCameraDevice&) = delete;

    const UsbCameraIdentity& Identity() const { return port_->Identity(); }
    const IUsbCamera* Port() const { return port_.get(); }

private:
    friend class CCameraLayer;

    // Stops the event reader and hands it over to be joined where no lock is held.
    void StopEvents();

    std::shared_ptr<IUsbCamera> port_;
    std::mutex mutex_; // the pipe, its transport and the session flag
    // Shared with the event reader, which may outlive the camera by its last few steps.
    std::shared_ptr<IPTPPipe> pipe_;
    std::unique_ptr<PtpUsbTransport> transport_;
    bool sessionOpened_ = false;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::thread events_;
    std::shared_ptr<StoppedReaders> stopped_;
};

using CameraRef = std::shared_ptr<CCameraDevice>;

// Results of the camera layer besides 0.
constexpr uint32_t kLayerNotConnected = 18;
constexpr uint32_t kLayerTimeOut = 60;

// Owned by shared pointer: a reader that outlives the library (its end called from a callback) finds
// the layer gone instead of reading freed memory.
class CCameraLayer : public std::enable_shared_from_this<CCameraLayer> {
public:
    CCameraLayer() = default;
    ~CCameraLayer() { uninit(); }
    CCameraLayer(const CCameraLayer&) = delete;
    CCameraLayer& operator=(const CCameraLayer&) = delete;

    void init(std::shared_ptr<IUsbBackend> backend, const PtpTimeouts& timeouts);
    // Ends the sessions this library opened, stops every reader and forgets every camera.
    void uninit();

    // Reads the bus again: attached cameras keep their objects, new ones are added, gone ones leave.
    void refreshCameras();
    // Joins the event readers of cameras that have gone; called where no lock is held.
    void joinStoppedReaders();
    std::vector<CameraRef> m_arrCamera() const;
    // The connected camera at that address, null when it is not connected.
    CameraRef findCamera(const void* device) const;

    bool checkDeviceEnable(const void* device) const;
    // 0 opened (or open already); kSessionRefused with the camera's code; else the session is not open.
    uint32_t openSession(const void* device, uint32_t* cameraResponse);
    // Sends nothing: the camera's session stays open until the camera leaves or the library exits.
    uint32_t closeSession(const void* device);
    // 0, kLayerTimeOut, or kLayerNotConnected when the camera is found gone.
    uint32_t sendPTPCommand(const void* device, PTPCommandFrame* frame);
    uint32_t setEventCallback(const void* device, DVL_PTP_EVENT_CALLBACK callback, uint64_t userParam);

    // The process-wide transaction counter: the first transaction after loading carries 1.
    static uint32_t NextTransactionID();

private:
    // Opens the camera's pipe when it is not open; false when the camera cannot be claimed.
    bool claim(CCameraDevice& camera);
    uint32_t transact(CCameraDevice& camera, PTPCommandFrame& frame, uint32_t transactionID);
    void remove(const CCameraDevice* camera, bool stopEvents);
    void startEvents(const CameraRef& camera);
    static void readEvents(std::weak_ptr<CCameraLayer> layer, std::weak_ptr<CCameraDevice> camera,
                           std::shared_ptr<IPTPPipe> pipe, std::shared_ptr<std::atomic<bool>> stop,
                           PipeTimeout poll);

    std::shared_ptr<IUsbBackend> m_pBackend;
    PtpTimeouts m_timeouts;
    mutable std::mutex m_mutex; // the list, the callback and the user value
    std::vector<CameraRef> m_cameras;
    DVL_PTP_EVENT_CALLBACK m_pfnEventCallback = nullptr;
    uint64_t m_nEventUserParam = 0;
    std::shared_ptr<StoppedReaders> m_stoppedReaders = std::make_shared<StoppedReaders>();
};

} // namespace dvlptp
