/*
 * Maps the handles a client holds to the camera objects that are connected now, and forwards
 * sessions, commands and callbacks to the camera layer. An enumeration refreshes the layer,
 * filters its cameras and stores them in m_list, whose references keep each handle's address
 * valid. A later addDeviceInfo merges a returning camera into its old entry, so device stays while
 * currentDevice moves on. m_bEnumerated gates getEnumDevInfo and getDeviceInfo and is true only
 * after a complete enumeration. The methods do not take m_Mutex themselves; callers bracket them
 * with enterCriticalSection and leaveCriticalSection.
 */
#include "DeviceLayerWrapper.h"

#include <algorithm>
#include <cstring>

#include "PTPController.h"
#include "helper.h"

namespace dvlptp {

namespace {

constexpr uint32_t kOpGetDeviceInfo = 0x1001;
constexpr uint32_t kDeviceInfoCapacity = 1024;
constexpr size_t kWorkArea = 256;

// Text is cut to leave room for the terminator: 200 bytes give n = 127, and field[127] becomes the
// zero.
void copyCut(char (&field)[kEnumStringSize], const std::string& text) {
    const size_t n = std::min(text.size(), kEnumStringSize - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

ENUMDEV_DEVINFO makeEntry(const CameraRef& camera, bool present) {
    ENUMDEV_DEVINFO entry;
    entry.device = camera;
    // Both references start out equal; they part when addDeviceInfo finds the camera again under a
    // new object.
    entry.currentDevice = camera;
    const UsbCameraIdentity& id = camera->Identity();
    entry.dwVendorID = id.vendorID;
    entry.dwProductID = id.productID;
    entry.dwLocationID = id.locationID;
    copyCut(entry.szSerialNumber, id.serialNumber);
    copyCut(entry.szName, id.name);
    entry.bPresent = present;
    return entry;
}

// The location is left out on purpose of matching, so a camera moved to another USB port is still
// the same entry. The strings compared are the cut ones.
bool sameCamera(const ENUMDEV_DEVINFO& a, const ENUMDEV_DEVINFO& b) {
    return a.dwVendorID == b.dwVendorID && a.dwProductID == b.dwProductID &&
           std::strcmp(a.szSerialNumber, b.szSerialNumber) == 0 && std::strcmp(a.szName, b.szName) == 0;
}

// A string as 16-bit units into a 128-unit field that may sit at any address of a packed record.
void writeUnits(const char* text, uint16_t* destination) {
    // The conversion runs in an aligned local array, and memcpy then copes with an unaligned
    // destination. Only the byte count reported by the conversion is copied.
    uint16_t units[kEnumStringSize] = {};
    uint32_t bytes = 0;
    ascii2UnicodeAndChangeEndian(text, units, kEnumStringSize, &bytes, 0);
    std::memcpy(destination, units, bytes);
}

} // namespace

std::mutex CDeviceLayerWrapper::m_Mutex;

CDeviceLayerWrapper::CDeviceLayerWrapper() : CDeviceLayerWrapper(MakeUsbBackend(), ConfiguredTimeouts()) {}

// The layer has to be owned by a shared_ptr before any session opens, since its readers are
// started with weak_from_this.
CDeviceLayerWrapper::CDeviceLayerWrapper(std::shared_ptr<IUsbBackend> backend, const PtpTimeouts& timeouts)
    : m_pCameraLayer(std::make_shared<CCameraLayer>()) {
    m_pCameraLayer->init(std::move(backend), timeouts);
}

CDeviceLayerWrapper::~CDeviceLayerWrapper() {
    // Called explicitly because a reader may hold the layer for a moment, in which case reset()
    // alone would not end it here. m_list still holds its cameras until the sessions have been
    // closed.
    m_pCameraLayer->uninit();
    m_pCameraLayer.reset();
    m_list.clear();
}

template <class Add>
uint32_t CDeviceLayerWrapper::enumerate(const DVL_USB_ENUM& filter, bool present, Add&& add) {
    // Stays false if anything below throws. Entries added before the failure remain in m_list, but
    // getEnumDevInfo will not report them.
    m_bEnumerated = false;
    try {
        m_pCameraLayer->refreshCameras();
        for (const CameraRef& camera : m_pCameraLayer->m_arrCamera()) {
            ENUMDEV_DEVINFO entry = makeEntry(camera, present);
            if (checkSpecificDevice(filter, entry) == 0) {
                add(std::move(entry));
            }
        }
    } catch (...) {
        return kDevErrFailed;
    }
    m_bEnumerated = true;
    return 0;
}

uint32_t CDeviceLayerWrapper::enumDeviceInfo(const DVL_USB_ENUM& filter) {
    // Appends without looking for duplicates, so a fresh list needs clearDeviceInfo first;
    // otherwise a camera already listed appears twice.
    return enumerate(filter, false, [&](ENUMDEV_DEVINFO&& entry) { m_list.push_back(std::move(entry)); });
}

// Entries are marked absent first and set present again when matched, so a camera that has left
// keeps its entry and handle. For example, a client holds A, the camera is replugged and becomes
// object B: the entry keeps device A, currentDevice becomes B, and getNowDeviceHandle(A) returns
// B.
uint32_t CDeviceLayerWrapper::addDeviceInfo(const DVL_USB_ENUM& filter) {
    for (ENUMDEV_DEVINFO& entry : m_list) {
        entry.bPresent = false;
    }
    return enumerate(filter, true, [&](ENUMDEV_DEVINFO&& entry) {
        bool matched = false;
        for (ENUMDEV_DEVINFO& old : m_list) {
            if (sameCamera(old, entry)) {
                // The camera came back under a new object: the client's handle stays.
                old.bPresent = true;
                // Copied, not moved: the loop goes on, and another old entry may match the same
                // camera.
                old.currentDevice = entry.device;
                matched = true;
            }
        }
        if (!matched) {
            m_list.push_back(std::move(entry));
        }
    });
}

void CDeviceLayerWrapper::clearDeviceInfo() {
    m_bEnumerated = false;
    m_list.clear();
}

// Returns 0 for a match and -1 otherwise; with no flags set, every camera matches. MATCH_PRODUCT1
// is decided first, so when both product flags are set the second product ID is not considered.
int CDeviceLayerWrapper::checkSpecificDevice(const DVL_USB_ENUM& filter, const ENUMDEV_DEVINFO& entry) {
    const uint32_t flags = filter.dwFlags;
    if ((flags & DVL_USB_ENUM_MATCH_VENDOR) != 0 && entry.dwVendorID != filter.dwVendorID) {
        return -1;
    }
    if ((flags & DVL_USB_ENUM_MATCH_PRODUCT1) != 0) {
        return entry.dwProductID == filter.dwProductID1 ? 0 : -1;
    }
    if ((flags & DVL_USB_ENUM_MATCH_PRODUCT1_OR_2) != 0) {
        return entry.dwProductID == filter.dwProductID1 || entry.dwProductID == filter.dwProductID2 ? 0 : -1;
    }
    return 0;
}

uint32_t CDeviceLayerWrapper::getEnumDevInfo(uint32_t* count, const void** handles, bool* present) const {
    if (count == nullptr || handles == nullptr) {
        return kDevErrBadArgument;
    }
    if (!m_bEnumerated) {
        return kDevErrNotEnumerated;
    }
    // count carries the array capacity in and the number written out: 10 with three entries
    // becomes 3, and 2 with three entries stays 2. The handles are borrowed and stay valid while
    // their entries are in m_list.
    const size_t n = std::min<size_t>(*count, m_list.size());
    for (size_t i = 0; i < n; ++i) {
        handles[i] = m_list[i].device.get();
        if (present != nullptr) {
            present[i] = m_list[i].bPresent;
        }
    }
    *count = uint32_t(n);
    return 0;
}

// Searches by the client's handle, not by currentDevice. The result points into m_list, so it must
// not be kept across a call that adds or clears entries.
const ENUMDEV_DEVINFO* CDeviceLayerWrapper::find(const void* device) const {
    if (device == nullptr) {
        return nullptr;
    }
    const auto it = std::find_if(m_list.begin(), m_list.end(),
                                 [&](const ENUMDEV_DEVINFO& e) { return e.device.get() == device; });
    return it != m_list.end() ? &*it : nullptr;
}

bool CDeviceLayerWrapper::checkDeviceHandle(const void* device) const {
    return find(device) != nullptr;
}

const void* CDeviceLayerWrapper::getNowDeviceHandle(const void* device) const {
    const ENUMDEV_DEVINFO* entry = find(device);
    return entry != nullptr ? entry->currentDevice.get() : nullptr;
}

CameraRef CDeviceLayerWrapper::holdNowDevice(const void* device) const {
    const ENUMDEV_DEVINFO* entry = find(device);
    return entry != nullptr ? entry->currentDevice : nullptr;
}

void CDeviceLayerWrapper::getModelName(const void* device, uint16_t* destination) const {
    if (const ENUMDEV_DEVINFO* entry = find(device); entry != nullptr && destination != nullptr) {
        writeUnits(entry->szName, destination);
    }
}

void CDeviceLayerWrapper::getSerialNumber(const void* device, uint16_t* destination) const {
    if (const ENUMDEV_DEVINFO* entry = find(device); entry != nullptr && destination != nullptr) {
        writeUnits(entry->szSerialNumber, destination);
    }
}

uint32_t CDeviceLayerWrapper::ascii2UnicodeAndStrcpy(const char* source, uint16_t* destination) {
    if (source == nullptr || destination == nullptr) {
        return kDevErrBadArgument;
    }
    char work[kWorkArea] = {};
    // Reads at most 255 bytes, and the zero-filled work area supplies the terminator. The 128-unit
    // limit is applied afterwards in writeUnits.
    std::memcpy(work, source, strnlen(source, kWorkArea - 1));
    writeUnits(work, destination);
    return 0;
}

uint32_t CDeviceLayerWrapper::getDeviceInfo(const void* device, DVL_DEVICEINFO* record) {
    if (!m_bEnumerated) {
        return kDevErrNotEnumerated;
    }
    if (record == nullptr) {
        return kDevErrBadArgument;
    }
    const ENUMDEV_DEVINFO* entry = find(device);
    if (entry == nullptr) {
        return kDevErrNotListed;
    }
    try {
        // The serial number comes from the enumeration, not from the camera's answer. It is copied
        // first so that the entry is not needed after the transfers.
        char serial[kEnumStringSize];
        std::memcpy(serial, entry->szSerialNumber, sizeof serial);
        uint32_t refusal = 0;
        // The device must itself be a connected camera object as well as a listed handle; this
        // call checks the former. The camera's own refusal code is dropped, and the caller gets
        // the layer's result.
        if (const uint32_t opened = OpenSession(device, &refusal); opened != 0) {
            return opened;
        }
        const FramePtr frame = AllocateFrame(kDeviceInfoCapacity);
        if (!frame) {
            return kDevErrFailed;
        }
        frame->dwOperationCode = kOpGetDeviceInfo;
        frame->dwDirection = kFrameDirFromCamera;
        frame->dwDataLength = kDeviceInfoCapacity;
        const uint32_t sent = SendPTPCommand(device, frame.get());
        CloseSession(device);
        // Both tests are needed: the layer also returns 0 for a failed transfer, which then has to
        // show in the response code.
        if (sent != 0 || frame->dwResponseCode != kPTPResponseOK) {
            return kDevErrDeviceInfo;
        }
        auto info = std::make_unique<DVL_PTP_DEVICE_INFO>();
        if (const uint32_t code = arrangeDevInfoData(
                frame->Data(), std::min(frame->dwDataLength, kDeviceInfoCapacity), info.get());
            code != 0) {
            // The parser's code is carried in the low part of the result: a code of 5 gives
            // 0x40005.
            return kDevErrDevInfoBase + code;
        }
        auto out = std::make_unique<DVL_DEVICEINFO>();
        std::memset(out.get(), 0, sizeof *out);
        ascii2UnicodeAndStrcpy(info->szManufacturer, out->wszManufacturer);
        ascii2UnicodeAndStrcpy(info->szModel, out->wszModelName);
        ascii2UnicodeAndStrcpy(info->szDeviceVersion, out->wszDeviceVersion);
        ascii2UnicodeAndStrcpy(serial, out->wszSerialNumber);
        // The record is filled in one step at the end, so each earlier return leaves the client's
        // memory untouched.
        std::memcpy(record, out.get(), sizeof *record);
        return 0;
    } catch (...) {
        return kDevErrFailed;
    }
}

uint32_t CDeviceLayerWrapper::OpenSession(const void* device, uint32_t* cameraResponse) {
    try {
        // The layer looks the camera up again, so one that leaves between the check and the call
        // still yields kLayerNotConnected.
        return m_pCameraLayer->checkDeviceEnable(device) ? m_pCameraLayer->openSession(device, cameraResponse)
                                                         : kLayerNotConnected;
    } catch (...) {
        return kDevErrFailed;
    }
}

uint32_t CDeviceLayerWrapper::SendPTPCommand(const void* device, PTPCommandFrame* frame) {
    try {
        return m_pCameraLayer->checkDeviceEnable(device) ? m_pCameraLayer->sendPTPCommand(device, frame)
                                                         : kLayerNotConnected;
    } catch (...) {
        return kDevErrFailed;
    }
}

uint32_t CDeviceLayerWrapper::CloseSession(const void* device) {
    return m_pCameraLayer->checkDeviceEnable(device) ? m_pCameraLayer->closeSession(device)
                                                     : kLayerNotConnected;
}

uint32_t CDeviceLayerWrapper::setEventCallback(const void* device, DVL_PTP_EVENT_CALLBACK callback,
                                               uint64_t userValue) {
    // The device serves only as a check that the camera is connected; the callback then applies to
    // the whole layer.
    return m_pCameraLayer->checkDeviceEnable(device)
               ? m_pCameraLayer->setEventCallback(device, callback, userValue)
               : kLayerNotConnected;
}

// One lock for the whole process, and not recursive: a thread that already holds it must not enter
// again, and the same thread has to leave it.
void CDeviceLayerWrapper::enterCriticalSection() {
    m_Mutex.lock();
}

void CDeviceLayerWrapper::leaveCriticalSection() {
    m_Mutex.unlock();
}

void CDeviceLayerWrapper::joinStoppedReaders() {
    m_pCameraLayer->joinStoppedReaders();
}

} // namespace dvlptp
