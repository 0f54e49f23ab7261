// The exported functions. Failures inside travel as thrown codes or results; none leaves a function.
#include "dllmain.h"

#include <cstring>
#include <memory>

#include "DVLPTP.h"

namespace dvlptp {

// These three objects exist from a successful DVL_Init until DVL_Exit. The exported functions test
// g_pDevMng or g_pListDev for null to tell whether the library is initialised.
CDeviceLayerWrapper* g_pDevMng = nullptr;
CListDev* g_pListDev = nullptr;
CSocketWrapper* g_pSockeMng = nullptr;
std::atomic<uint32_t> g_dwLastError{kDvlErrEntry};

namespace {

struct PtpErrPair {
    uint32_t response;
    uint32_t client;
};

// mapLastError searches these rows in order, and a code without a row reaches the client as it is.
// Each row pairs a code with itself, so 0x2019 is reported as 0x2019. Adding or removing a row
// means changing the 34 below.
constexpr PtpErrPair ptpErrTbl[] = {
    {0x2000, 0x2000}, {0x2002, 0x2002}, {0x2003, 0x2003}, {0x2004, 0x2004}, {0x2005, 0x2005},
    {0x2006, 0x2006}, {0x2007, 0x2007}, {0x2008, 0x2008}, {0x2009, 0x2009}, {0x200a, 0x200a},
    {0x200b, 0x200b}, {0x200c, 0x200c}, {0x200d, 0x200d}, {0x200e, 0x200e}, {0x200f, 0x200f},
    {0x2010, 0x2010}, {0x2011, 0x2011}, {0x2012, 0x2012}, {0x2013, 0x2013}, {0x2014, 0x2014},
    {0x2015, 0x2015}, {0x2016, 0x2016}, {0x2017, 0x2017}, {0x2018, 0x2018}, {0x2019, 0x2019},
    {0x201a, 0x201a}, {0x201b, 0x201b}, {0x201c, 0x201c}, {0x201d, 0x201d}, {0x201e, 0x201e},
    {0x201f, 0x201f}, {0xa001, 0xa001}, {0xa002, 0xa002}, {0xa00a, 0xa00a},
};
static_assert(std::size(ptpErrTbl) == 34);

// Folds internal codes into the few that clients see: 129 and 130 both become 5, and 0xffff
// becomes 255. A code with no case passes through unchanged unless it stands for a camera
// response. The case labels come from several sets of constants and must keep distinct values, or
// the switch will not compile.
uint32_t mapLastError(uint32_t value, const CPTPController* session) {
    switch (value) {
    case 0:
        return 0;
    case kDvlErrEntry:
    case kErrOpenSession:
    case kErrInternal:
    case kDevErrFailed:
        return 255;
    case kDvlErrBadArgument:
    case kDvlErrNotInitialised:
    case kDevErrBadArgument:
    case kDevErrNotEnumerated:
        return 5;
    case kErrBadArgument:
    case kErrNoDevice:
        return 3;
    default:
        break;
    }
    // The detail behind this code is the camera's last response, which the session holds. With a
    // null session there is nowhere to fetch it from, and kErrResponse itself is returned.
    if (value == kErrResponse && session != nullptr) {
        const uint32_t code = session->LastPTPResponse();
        for (const PtpErrPair& pair : ptpErrTbl) {
            if (pair.response == code) {
                return pair.client;
            }
        }
        return code;
    }
    return value;
}

// Each pointer is nulled right after its delete, so a second call deletes null pointers, which
// does nothing. The device manager goes first, while the other two objects still exist.
void destroyAll() {
    delete g_pDevMng;
    g_pDevMng = nullptr;
    delete g_pListDev;
    g_pListDev = nullptr;
    delete g_pSockeMng;
    g_pSockeMng = nullptr;
}

// The shape of every PTP operation: argument test, session check, the operation under the lock.
template <class Op> uint32_t ptpCall(void* handle, bool nullArgument, Op&& op) {
    try {
        g_dwLastError = kDvlErrEntry;
        // Tested before the handle, so a call with both a null pointer and a bad handle is refused
        // for the pointer, and op does not run with a null its caller flagged.
        if (nullArgument) {
            g_dwLastError = kDvlErrBadArgument;
            return kDvlFailure;
        }
        CPTPController* session = prepPTPController(handle);
        if (session == nullptr) {
            return kDvlFailure;
        }
        CDeviceLayerWrapper::enterCriticalSection();
        uint32_t result = kDvlFailure;
        // A throw from op is caught here rather than by the outer handler, so that the critical
        // section is left on that path too; result then still holds kDvlFailure.
        try {
            result = op(*session);
        } catch (...) {
        }
        CDeviceLayerWrapper::leaveCriticalSection();
        // Done after leaving the critical section, so that joining the readers does not hold up
        // other threads that need it.
        if (g_pDevMng != nullptr) {
            g_pDevMng->joinStoppedReaders();
        }
        // Any nonzero result becomes 0xFFFFFFFF. No library-wide code is stored here: the reason
        // is read with DVL_GetLastError on the session handle, which asks the session for its own
        // code.
        if (result != 0) {
            return kDvlFailure;
        }
        g_dwLastError = 0;
        return 0;
    } catch (...) {
        return kDvlFailure;
    }
}

// Device handles are read through a copy: the client's filter may sit anywhere.
DVL_USB_ENUM readFilter(const DVL_USB_ENUM* filter) {
    DVL_USB_ENUM copy;
    // Copies the bytes instead of dereferencing, since a misaligned pointer must not be read as a
    // DVL_USB_ENUM. The pointer must not be null; both callers test that first.
    std::memcpy(&copy, filter, sizeof copy);
    return copy;
}

uint16_t* unitsAt(DVL_DEVICEINFO* record, size_t offset) {
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(record) + offset);
}

} // namespace

CPTPController* prepPTPController(void* session) {
    if (g_pListDev == nullptr) {
        g_dwLastError = kDvlErrNotInitialised;
        return nullptr;
    }
    // The list is asked about the bare pointer before the cast, so a handle it does not know is
    // not used as a CPTPController.
    if (!g_pListDev->IsSession(session)) {
        g_dwLastError = kDvlErrBadArgument;
        return nullptr;
    }
    g_dwLastError = 0;
    return static_cast<CPTPController*>(session);
}

} // namespace dvlptp

using namespace dvlptp;

extern "C" {

uint32_t DVL_Init(void) {
    try {
        g_dwLastError = kDvlErrEntry;
        // A second call without DVL_Exit in between is refused with 130 and leaves the running
        // objects as they are.
        if (g_pDevMng != nullptr) {
            g_dwLastError = kDvlErrNotInitialised;
            return kDvlFailure;
        }
        // All three are built before a global is touched. If a constructor throws, the unique_ptrs
        // free what was built, the globals stay null and DVL_Init can be called again.
        auto devices = std::make_unique<CDeviceLayerWrapper>();
        auto sockets = std::make_unique<CSocketWrapper>();
        auto list = std::make_unique<CListDev>();
        g_pDevMng = devices.release();
        g_pListDev = list.release();
        g_pSockeMng = sockets.release();
        g_dwLastError = 0;
        return 0;
    } catch (...) {
        return kDvlFailure;
    }
}

void DVL_Exit(void) {
    try {
        destroyAll();
    } catch (...) {
    }
    g_dwLastError = 0;
}

// A null session asks for the library-wide code, a handle for that session's own. Reading does not
// reset g_dwLastError.
uint32_t DVL_GetLastError(const void* session) {
    try {
        if (session == nullptr) {
            return mapLastError(g_dwLastError, nullptr);
        }
        // A closed or unknown handle gives 255 and leaves g_dwLastError as it was, so the caller
        // can still read that with a null session.
        if (g_pListDev == nullptr || !g_pListDev->IsSession(session)) {
            return 255;
        }
        const auto* s = static_cast<const CPTPController*>(session);
        return mapLastError(s->LastError(), s);
    } catch (...) {
        return 255;
    }
}

uint32_t DVL_SetDeviceBusyRetryInfo(const void*) {
    return 0;
}

// Starts from cleared device info, where DVL_AppendDevice adds to what is there. The result is a
// count, so 0 is not a failure; failure is 0xFFFFFFFF.
uint32_t DVL_EnumDevice(const DVL_USB_ENUM* filter, const void*, const void** handles, uint32_t capacity) {
    try {
        g_dwLastError = kDvlErrEntry;
        if (g_pDevMng == nullptr) {
            // Before DVL_Init a null pointer outranks the missing initialisation: 129 if filter or
            // handles is null, 130 if neither is. Both read as 5 through DVL_GetLastError.
            g_dwLastError =
                filter != nullptr && handles != nullptr ? kDvlErrNotInitialised : kDvlErrBadArgument;
            return kDvlFailure;
        }
        // Runs before the argument test, so a call refused for a null pointer has cleared the
        // earlier enumeration as well.
        g_pDevMng->clearDeviceInfo();
        if (filter == nullptr || handles == nullptr) {
            g_dwLastError = kDvlErrBadArgument;
            return kDvlFailure;
        }
        if (const uint32_t code = g_pDevMng->enumDeviceInfo(readFilter(filter)); code != 0) {
            g_dwLastError = code;
            return kDvlFailure;
        }
        uint32_t count = capacity;
        if (const uint32_t code = g_pDevMng->getEnumDevInfo(&count, handles, nullptr); code != 0) {
            g_dwLastError = code;
            return kDvlFailure;
        }
        g_dwLastError = 0;
        return count;
    } catch (...) {
        return kDvlFailure;
    }
}

uint32_t DVL_AppendDevice(const DVL_USB_ENUM* filter, const void*, const void** handles, bool* present,
                          uint32_t capacity) {
    try {
        g_dwLastError = kDvlErrEntry;
        if (filter == nullptr || handles == nullptr) {
            g_dwLastError = kDvlErrBadArgument;
            return kDvlFailure;
        }
        if (g_pDevMng == nullptr) {
            g_dwLastError = kDvlErrNotInitialised;
            return kDvlFailure;
        }
        if (const uint32_t code = g_pDevMng->addDeviceInfo(readFilter(filter)); code != 0) {
            g_dwLastError = code;
            return kDvlFailure;
        }
        uint32_t count = capacity;
        if (const uint32_t code = g_pDevMng->getEnumDevInfo(&count, handles, present); code != 0) {
            g_dwLastError = code;
            return kDvlFailure;
        }
        g_dwLastError = 0;
        return count;
    } catch (...) {
        return kDvlFailure;
    }
}

uint32_t DVL_GetDeviceInfo(const void* device, DVL_DEVICEINFO* record) {
    try {
        if (g_pDevMng == nullptr) {
            g_dwLastError = kDvlErrNotInitialised;
            return kDvlFailure;
        }
        g_dwLastError = kDvlErrEntry;
        if (record == nullptr) {
            g_dwLastError = kDvlErrBadArgument;
            return kDvlFailure;
        }
        // The handle check and both reads share one stay in the critical section, so code that
        // takes it cannot drop the device between them.
        CDeviceLayerWrapper::enterCriticalSection();
        const bool listed = g_pDevMng->checkDeviceHandle(device);
        if (listed) {
            g_pDevMng->getModelName(device, unitsAt(record, offsetof(DVL_DEVICEINFO, wszModelName)));
            g_pDevMng->getSerialNumber(device, unitsAt(record, offsetof(DVL_DEVICEINFO, wszSerialNumber)));
        }
        CDeviceLayerWrapper::leaveCriticalSection();
        g_pDevMng->joinStoppedReaders();
        // A handle that is not listed is a bad argument, not a success with the record untouched.
        g_dwLastError = listed ? 0 : kDvlErrBadArgument;
        return listed ? 0 : kDvlFailure;
    } catch (...) {
        return kDvlFailure;
    }
}

void* DVL_Open(const void* device) {
    try {
        g_dwLastError = kDvlErrEntry;
        if (g_pDevMng == nullptr || g_pListDev == nullptr) {
            g_dwLastError = kDvlErrNotInitialised;
            return nullptr;
        }
        if (!g_pDevMng->checkDeviceHandle(device)) {
            g_dwLastError = kDvlErrBadArgument;
            return nullptr;
        }
        // A device has at most one session. Opening it again is refused with 130, which the client
        // reads as 5, the same as for a bad handle.
        if (g_pListDev->IsDevice(device)) {
            g_dwLastError = kDvlErrNotInitialised;
            return nullptr;
        }
        // Owned here until the release at the end, after which the client holds the session and
        // DVL_Close deletes it.
        auto session = std::make_unique<CPTPController>();
        CameraRef camera = g_pDevMng->holdNowDevice(device);
        g_pListDev->Add(device, session.get(), camera);
        // The session is already in the list, so it has to be taken out before the unique_ptr
        // frees it, or the list would keep a dangling pointer. A null camera takes the same path,
        // and testing it first keeps setCurDevice from receiving null.
        if (!camera || session->setCurDevice(camera.get(), g_pDevMng) != 0) {
            g_pListDev->DelSession(session.get());
            g_dwLastError = kDvlErrBadArgument;
            return nullptr;
        }
        g_dwLastError = 0;
        return session.release();
    } catch (...) {
        return nullptr;
    }
}

// Returns 0 on every path. A refused handle shows only in the library's last error: 129, or 130
// before DVL_Init.
uint32_t DVL_Close(void* session) {
    try {
        g_dwLastError = kDvlErrEntry;
        if (g_pListDev == nullptr) {
            g_dwLastError = kDvlErrNotInitialised;
            return 0;
        }
        if (!g_pListDev->IsSession(session)) {
            g_dwLastError = kDvlErrBadArgument;
            return 0;
        }
        // Taken off the list before the delete, so the list does not hold a pointer to a freed
        // session.
        g_pListDev->DelSession(static_cast<CPTPController*>(session));
        delete static_cast<CPTPController*>(session);
        g_dwLastError = 0;
    } catch (...) {
    }
    return 0;
}

uint32_t DVL_PTP_GetDeviceInfo(void* session, DVL_PTP_DEVICE_INFO* record) {
    // The lambda can capture the parameters by reference because ptpCall runs it before returning
    // and does not keep it. The other PTP functions rely on the same.
    return ptpCall(session, record == nullptr, [&](CPTPController& s) { return s.getDeviceInfo(record); });
}

uint32_t DVL_PTP_OpenSession(void* session) {
    return ptpCall(session, false, [&](CPTPController& s) { return s.openSession(); });
}

uint32_t DVL_PTP_CloseSession(void* session) {
    return ptpCall(session, false, [&](CPTPController& s) { return s.closeSession(); });
}

uint32_t DVL_PTP_GetStorageIDs(void* session, uint32_t* ids, uint32_t* count) {
    return ptpCall(session, ids == nullptr || count == nullptr,
                   [&](CPTPController& s) { return s.getStorageIDs(ids, count); });
}

uint32_t DVL_PTP_GetStorageInfo(void* session, uint32_t storageID, DVL_PTP_STORAGE_INFO* record) {
    return ptpCall(session, record == nullptr,
                   [&](CPTPController& s) { return s.getStorageInfo(storageID, record); });
}

uint32_t DVL_PTP_GetNumObjects(void* session, uint32_t storageID, uint32_t format, uint32_t* count) {
    return ptpCall(session, count == nullptr,
                   [&](CPTPController& s) { return s.getNumObjects(storageID, format, count); });
}

uint32_t DVL_PTP_GetObjectHandles(void* session, uint32_t storageID, uint32_t format, uint32_t* handles,
                                  uint32_t* count) {
    // Null handles are refused, so this call cannot be used to ask for the count alone;
    // DVL_PTP_GetNumObjects gives one without a buffer.
    return ptpCall(session, handles == nullptr || count == nullptr,
                   [&](CPTPController& s) { return s.getObjectHandles(storageID, format, handles, count); });
}

uint32_t DVL_PTP_GetObjectInfo(void* session, uint32_t handle, DVL_PTP_OBJECT_INFO* record) {
    return ptpCall(session, record == nullptr,
                   [&](CPTPController& s) { return s.getObjectInfo(handle, record); });
}

uint32_t DVL_PTP_GetObject(void* session, uint32_t handle, uint8_t* buffer, uint32_t* length) {
    // A null buffer is refused whatever length points to, so the object's size cannot be asked for
    // that way.
    return ptpCall(session, buffer == nullptr || length == nullptr,
                   [&](CPTPController& s) { return s.getObject(handle, buffer, length); });
}

uint32_t DVL_PTP_GetThumb(void* session, uint32_t handle, uint8_t* buffer, uint32_t* length) {
    return ptpCall(session, buffer == nullptr || length == nullptr,
                   [&](CPTPController& s) { return s.getThumb(handle, buffer, length); });
}

uint32_t DVL_PTP_DeleteObject(void* session, uint32_t handle) {
    return ptpCall(session, false, [&](CPTPController& s) { return s.deleteObject(handle); });
}

uint32_t DVL_PTP_InitiateCapture(void* session, uint32_t storageID, uint32_t format) {
    return ptpCall(session, false, [&](CPTPController& s) { return s.initiateCapture(storageID, format); });
}

uint32_t DVL_PTP_GetDevicePropDesc_Int(void* session, uint16_t code, DVL_PTP_DEVICE_PROP_DESC_INT* record) {
    return ptpCall(session, false, [&](CPTPController& s) { return s.getDevicePropDesc_Int(code, record); });
}

uint32_t DVL_PTP_GetDevicePropDesc_Str(void* session, uint16_t code, DVL_PTP_DEVICE_PROP_DESC_STR* record) {
    return ptpCall(session, false, [&](CPTPController& s) { return s.getDevicePropDesc_Str(code, record); });
}

uint32_t DVL_PTP_GetDevicePropValue(void* session, uint16_t code, DVL_PTP_DATA_TYPE type,
                                    GET_DEVICE_PROP_DATA destination, uint32_t length) {
    return ptpCall(session, destination.pStr == nullptr,
                   [&](CPTPController& s) { return s.getDevicePropValue(code, type, destination, length); });
}

uint32_t DVL_PTP_SetDevicePropValue(void* session, uint16_t code, DVL_PTP_DATA_TYPE type,
                                    SET_DEVICE_PROP_DATA value) {
    // An integer type skips the pointer test, so a value of 0 is not taken for a null string.
    return ptpCall(session, type == DVL_PTP_DATA_TYPE_STR && value.pStr == nullptr,
                   [&](CPTPController& s) { return s.setDevicePropValue(code, type, value); });
}

uint32_t DVL_PTP_ResetDevicePropValue(void* session) {
    return ptpCall(session, false, [&](CPTPController& s) { return s.resetDevicePropValue(); });
}

uint32_t DVL_PTP_InitiateOpenCapture(void* session, uint32_t storageID, uint32_t format) {
    return ptpCall(session, false,
                   [&](CPTPController& s) { return s.initiateOpenCapture(storageID, format); });
}

uint32_t DVL_PTP_TerminateOpenCapture(void* session) {
    return ptpCall(session, false, [&](CPTPController& s) { return s.terminateOpenCapture(); });
}

uint32_t DVL_PTP_SetPtpEventCallback(void* session, DVL_PTP_EVENT_CALLBACK callback, uint64_t userValue) {
    // The callback is changed inside the critical section like any other operation, so calls made
    // through ptpCall take turns with the change.
    return ptpCall(session, false,
                   [&](CPTPController& s) { return s.setPtpEventCallback(callback, userValue); });
}

uint32_t DVL_PTP_ResetPtpEventCallback(void* session) {
    return ptpCall(session, false, [&](CPTPController& s) { return s.resetPtpEventCallback(); });
}

uint32_t DVL_PTP_VendorExtensionOperation(void* session, uint16_t code, DVL_PTP_DATA_DIR direction,
                                          uint32_t* params, int32_t count, uint8_t* data, int32_t* length,
                                          uint16_t* responseCode, uint32_t* responseParams,
                                          int32_t* responseCount) {
    // params and data must be non-null even when count is 0 or the direction carries no data, so a
    // caller with nothing to pass still supplies an address. responseCount is not part of the test
    // and goes on as given.
    const bool nullArgument = params == nullptr || data == nullptr || length == nullptr ||
                              responseCode == nullptr || responseParams == nullptr;
    return ptpCall(session, nullArgument, [&](CPTPController& s) {
        return s.vendorExtensionOperation(code, direction, params, count, data, length, responseCode,
                                          responseParams, responseCount);
    });
}

uint32_t DVL_PTP_GetObject_Command(void*, uint32_t) {
    return 0;
}

uint32_t DVL_PTP_GetObject_Data(void*, uint8_t*, uint32_t*) {
    return 0;
}

uint32_t DVL_PTP_GetObject_Response(void*) {
    return 0;
}

uint32_t DVL_PTP_CancelBulkIn(void*) {
    return 0;
}

} // extern "C"
