/*
 * Carries out camera operations, each as one request and one answer. An operation's body runs
 * inside run: it checks its arguments, lets exchange send a frame through the device layer and
 * decodes the answer into the caller's memory. Session and event calls go to the layer directly.
 * Failures travel as thrown codes that run stores in m_dwLastError, while a refusal by the camera
 * also leaves its code in m_dwLastPTPResponse. setCurDevice must come first, since an exchange
 * without a device layer fails.
 */
#include "PTPController.h"

#include <algorithm>
#include <cstring>

#include "helper.h"

namespace dvlptp {

namespace {

constexpr uint32_t kPtpOpGetDeviceInfo = 0x1001;
constexpr uint32_t kOpGetStorageIDs = 0x1004;
constexpr uint32_t kOpGetStorageInfo = 0x1005;
constexpr uint32_t kOpGetNumObjects = 0x1006;
constexpr uint32_t kOpGetObjectHandles = 0x1007;
constexpr uint32_t kOpGetObjectInfo = 0x1008;
constexpr uint32_t kOpGetObject = 0x1009;
constexpr uint32_t kOpGetThumb = 0x100a;
constexpr uint32_t kOpDeleteObject = 0x100b;
constexpr uint32_t kOpInitiateCapture = 0x100e;
constexpr uint32_t kOpGetDevicePropDesc = 0x1014;
constexpr uint32_t kOpGetDevicePropValue = 0x1015;
constexpr uint32_t kOpSetDevicePropValue = 0x1016;
constexpr uint32_t kOpResetDevicePropValue = 0x1017;
constexpr uint32_t kOpTerminateOpenCapture = 0x1018;
constexpr uint32_t kOpInitiateOpenCapture = 0x101c;

// Device, storage and object information of a camera with many operations and properties outgrow
// 1 KiB; their data sets are received up to 64 KiB.
constexpr uint32_t kDataSetCapacity = 64 * 1024;
// Room for the 4-byte count and 63 IDs of 4 bytes.
constexpr uint32_t kStorageIDsCapacity = 256;
constexpr uint32_t kPropDescIntCapacity = 3040;
constexpr uint32_t kPropDescStrCapacity = 15200;
constexpr uint32_t kPropValueCapacity = 1024;
constexpr uint32_t kAllProperties = 0xFFFFFFFF;
constexpr uint32_t kMaxVendorCommandParams = 4;

PtpReader answer(const FramePtr& frame) {
    return PtpReader(frame->Data(), frame->dwDataLength);
}

} // namespace

// The first handler matches only the exact type uint32_t, so error codes must be thrown as that;
// anything else, such as a failed allocation in the body, ends as kErrInternal. Success clears
// m_dwLastError but not m_dwLastPTPResponse, which therefore has a meaning only after
// kErrResponse.
template <class Body> uint32_t CPTPController::run(Body&& body) {
    try {
        body();
        m_dwLastError = 0;
        return 0;
    } catch (uint32_t code) {
        m_dwLastError = code;
    } catch (...) {
        m_dwLastError = kErrInternal;
    }
    return kPTPFailure;
}

// Returns only when the camera has answered OK; everything else is thrown, so callers can decode
// at once. The capacity has two meanings: the bytes to send when outData is given, otherwise the
// room for received data.
FramePtr CPTPController::exchange(const Request& q, const uint8_t* outData) {
    FramePtr frame = AllocateFrame(q.capacity);
    if (!frame) {
        throw kErrInternal;
    }
    frame->dwOperationCode = q.operationCode;
    frame->dwNumCommandParams = std::min(q.paramCount, kMaxFrameParams);
    frame->dwNumResponseParams = q.wanted;
    std::copy_n(q.params, kMaxFrameParams, frame->dwParams);
    frame->dwDirection = q.direction;
    frame->dwDataLength = q.capacity;
    if (outData != nullptr && q.capacity > 0) {
        std::memcpy(frame->Data(), outData, q.capacity);
    }
    const int sent = sendMessageToPtpCamera(frame.get());
    if (sent != 0 || frame->dwResponseCode != kPTPResponseOK) {
        // The code is read as signed: 0x2005 is kept as the camera's answer, while a negative
        // transport code, or the 0 left in a frame that was not sent, becomes kPTPResponseNone.
        m_dwLastPTPResponse = int32_t(frame->dwResponseCode) > 0 ? frame->dwResponseCode : kPTPResponseNone;
        throw kErrResponse;
    }
    // Never trust the answer beyond the frame.
    frame->dwDataLength = std::min(frame->dwDataLength, q.capacity);
    // Callers compare against this count before reading dwParams; a reported 9 becomes 5.
    frame->dwNumResponseParams = std::min(frame->dwNumResponseParams, kMaxFrameParams);
    return frame;
}

// Only remembers the pair; no session is opened. A null device is refused and the former pair
// stays, whereas a null layer is accepted and shows up as a failure in openSession or exchange.
uint32_t CPTPController::setCurDevice(const void* device, IPTPDeviceLayer* deviceLayer) {
    if (device == nullptr) {
        m_dwLastError = kErrBadArgument;
        return kPTPFailure;
    }
    m_pDevice = device;
    m_pDeviceLayer = deviceLayer;
    m_dwLastError = 0;
    return 0;
}

int CPTPController::sendMessageToPtpCamera(PTPCommandFrame* frame) {
    if (m_pDeviceLayer == nullptr || frame == nullptr) {
        return -1;
    }
    return m_pDeviceLayer->SendPTPCommand(m_pDevice, frame) != 0 ? -1 : 0;
}

uint32_t CPTPController::openSession() {
    return run([&] {
        if (m_pDevice == nullptr || m_pDeviceLayer == nullptr) {
            throw kErrNoDevice;
        }
        uint32_t cameraResponse = 0;
        const uint32_t result = m_pDeviceLayer->OpenSession(m_pDevice, &cameraResponse);
        // A refusal carries the camera's own code and is reported like a refused operation; other
        // failures of the layer get kErrOpenSession and no response code.
        if (result == kSessionRefused) {
            m_dwLastPTPResponse = int32_t(cameraResponse) > 0 ? cameraResponse : kPTPResponseNone;
            throw kErrResponse;
        }
        if (result != 0) {
            throw kErrOpenSession;
        }
    });
}

// Closing counts as done once a device is set: the layer's result and exceptions are ignored, and
// a missing layer is no error. The device stays set, so openSession can be called again.
uint32_t CPTPController::closeSession() {
    return run([&] {
        if (m_pDevice == nullptr) {
            throw kErrNoDevice;
        }
        if (m_pDeviceLayer != nullptr) {
            try {
                m_pDeviceLayer->CloseSession(m_pDevice);
            } catch (...) {
                // Its result is not used either.
            }
        }
    });
}

// There are two outcomes to tell apart: kPTPFailure when the call could not be made or threw, and
// otherwise the layer's own result, passed on unchanged with m_dwLastError at 0.
uint32_t CPTPController::setPtpEventCallback(DVL_PTP_EVENT_CALLBACK callback, uint64_t userValue) {
    uint32_t result = 0;
    if (run([&] {
            if (m_pDeviceLayer == nullptr) {
                throw kErrNoDevice;
            }
            result = m_pDeviceLayer->setEventCallback(m_pDevice, callback, userValue);
        }) != 0) {
        return kPTPFailure;
    }
    return result;
}

uint32_t CPTPController::resetPtpEventCallback() {
    return setPtpEventCallback(nullptr, 0);
}

uint32_t CPTPController::getDeviceInfo(DVL_PTP_DEVICE_INFO* record) {
    return run([&] {
        if (m_pDevice == nullptr) {
            throw kErrNoDevice;
        }
        if (record == nullptr) {
            throw kErrBadArgument;
        }
        const FramePtr f = exchange({kPtpOpGetDeviceInfo, 0, {}, 0, kFrameDirFromCamera, kDataSetCapacity});
        if (const uint32_t code = arrangeDevInfoData(f->Data(), f->dwDataLength, record); code != 0) {
            // The decoder's nonzero code survives as an offset: 3 is stored as kErrDevInfoBase +
            // 3.
            throw kErrDevInfoBase + code;
        }
    });
}

// The count goes in as the limit for ids and comes back as what readUint32Array returns. It is
// written after the exchange, so a failure there leaves it alone.
uint32_t CPTPController::getStorageIDs(uint32_t* ids, uint32_t* count) {
    return run([&] {
        if (ids == nullptr || count == nullptr) {
            throw kErrBadArgument;
        }
        if (m_pDevice == nullptr) {
            throw kErrNoDevice;
        }
        const FramePtr f = exchange({kOpGetStorageIDs, 0, {}, 0, kFrameDirFromCamera, kStorageIDsCapacity});
        PtpReader reader = answer(f);
        *count = readUint32Array(reader, ids, *count);
    });
}

uint32_t CPTPController::getStorageInfo(uint32_t storageID, DVL_PTP_STORAGE_INFO* record) {
    return run([&] {
        if (record == nullptr) {
            throw kErrBadArgument;
        }
        const FramePtr f =
            exchange({kOpGetStorageInfo, 1, {storageID}, 0, kFrameDirFromCamera, kDataSetCapacity});
        PtpReader reader = answer(f);
        readStorageInfo(reader, *record);
    });
}

uint32_t CPTPController::getNumObjects(uint32_t storageID, uint32_t format, uint32_t* count) {
    return run([&] {
        if (count == nullptr) {
            throw kErrBadArgument;
        }
        // The number comes back as a response parameter, so one is asked for and no data area is
        // needed.
        const FramePtr f = exchange({kOpGetNumObjects, 2, {storageID, format}, 1, kFrameDirNone, 0});
        // Without a response parameter the slot still holds the storage ID that was sent.
        if (f->dwNumResponseParams < 1) {
            throw kErrInternal;
        }
        *count = f->dwParams[0];
    });
}

uint32_t CPTPController::getObjectHandles(uint32_t storageID, uint32_t format, uint32_t* handles,
                                          uint32_t* count) {
    return run([&] {
        if (handles == nullptr || count == nullptr) {
            throw kErrBadArgument;
        }
        // The count and the values must fit the frame's 32-bit data length.
        const uint32_t fits = std::min(*count, (UINT32_MAX - 4) / 4);
        // For 10 handles the capacity is 44 bytes. Without the limit a count of 1073741823 would
        // give 4294967296, which wraps to 0; the limit of 1073741822 gives 4294967292, which still
        // fits.
        const FramePtr f =
            exchange({kOpGetObjectHandles, 2, {storageID, format}, 0, kFrameDirFromCamera, 4 * fits + 4});
        PtpReader reader = answer(f);
        *count = readUint32Array(reader, handles, fits);
    });
}

uint32_t CPTPController::getObjectInfo(uint32_t handle, DVL_PTP_OBJECT_INFO* record) {
    return run([&] {
        if (record == nullptr) {
            throw kErrBadArgument;
        }
        const FramePtr f =
            exchange({kOpGetObjectInfo, 1, {handle}, 0, kFrameDirFromCamera, kDataSetCapacity});
        PtpReader reader = answer(f);
        readObjectInfo(reader, *record);
    });
}

// The length goes in as the buffer's size and comes back as the bytes received. The copy stays
// within that size because exchange cuts dwDataLength to it; on failure buffer and length are
// untouched.
uint32_t CPTPController::getBytes(uint32_t operationCode, uint32_t handle, uint8_t* buffer,
                                  uint32_t* length) {
    return run([&] {
        if (buffer == nullptr || length == nullptr) {
            throw kErrBadArgument;
        }
        const FramePtr f = exchange({operationCode, 1, {handle}, 0, kFrameDirFromCamera, *length});
        std::memcpy(buffer, f->Data(), f->dwDataLength);
        *length = f->dwDataLength;
    });
}

uint32_t CPTPController::getObject(uint32_t handle, uint8_t* buffer, uint32_t* length) {
    return getBytes(kOpGetObject, handle, buffer, length);
}

uint32_t CPTPController::getThumb(uint32_t handle, uint8_t* buffer, uint32_t* length) {
    return getBytes(kOpGetThumb, handle, buffer, length);
}

// Success here means merely that exchange did not throw. The copy is unchecked, so the list must
// fit q.params; the callers pass one or two values.
uint32_t CPTPController::noData(uint32_t operationCode, std::initializer_list<uint32_t> params) {
    return run([&] {
        Request q{operationCode, uint32_t(params.size()), {}, 0, kFrameDirNone, 0};
        std::copy(params.begin(), params.end(), q.params);
        exchange(q);
    });
}

uint32_t CPTPController::deleteObject(uint32_t handle) {
    return noData(kOpDeleteObject, {handle});
}

uint32_t CPTPController::initiateCapture(uint32_t storageID, uint32_t format) {
    return noData(kOpInitiateCapture, {storageID, format});
}

uint32_t CPTPController::resetDevicePropValue() {
    return noData(kOpResetDevicePropValue, {kAllProperties});
}

uint32_t CPTPController::terminateOpenCapture() {
    return noData(kOpTerminateOpenCapture, {1});
}

uint32_t CPTPController::initiateOpenCapture(uint32_t storageID, uint32_t format) {
    return noData(kOpInitiateOpenCapture, {storageID, format});
}

namespace {

// The session's reaction to a property description it could not take.
void checkPropDesc(PropDescResult result, uint32_t& lastPTPResponse) {
    // The camera did answer OK at this point, so a description of the wrong type has no refusal
    // code of its own. One is put in its place, and the caller sees kErrResponse as if the camera
    // had refused.
    switch (result) {
    case PropDescResult::Ok:
        return;
    case PropDescResult::WrongType:
        lastPTPResponse = kPTPResponseInvalidDevicePropFormat;
        throw kErrResponse;
    case PropDescResult::NullValues:
        throw kErrBadArgument;
    }
}

} // namespace

uint32_t CPTPController::getDevicePropDesc_Int(uint16_t code, DVL_PTP_DEVICE_PROP_DESC_INT* record) {
    return run([&] {
        if (record == nullptr) {
            throw kErrBadArgument;
        }
        const FramePtr f =
            exchange({kOpGetDevicePropDesc, 1, {code}, 0, kFrameDirFromCamera, kPropDescIntCapacity});
        PtpReader reader = answer(f);
        checkPropDesc(readDevicePropDescInt(reader, *record), m_dwLastPTPResponse);
    });
}

// Sends the same operation as the integer form, but with five times the room, 15200 bytes against
// 3040.
uint32_t CPTPController::getDevicePropDesc_Str(uint16_t code, DVL_PTP_DEVICE_PROP_DESC_STR* record) {
    return run([&] {
        if (record == nullptr) {
            throw kErrBadArgument;
        }
        const FramePtr f =
            exchange({kOpGetDevicePropDesc, 1, {code}, 0, kFrameDirFromCamera, kPropDescStrCapacity});
        PtpReader reader = answer(f);
        checkPropDesc(readDevicePropDescStr(reader, *record), m_dwLastPTPResponse);
    });
}

// The type tells the reader how to decode the bytes. When the reader fails, the result is
// kErrBadArgument although the camera has already been asked.
uint32_t CPTPController::getDevicePropValue(uint16_t code, DVL_PTP_DATA_TYPE type,
                                            GET_DEVICE_PROP_DATA destination, uint32_t length) {
    return run([&] {
        if (destination.pStr == nullptr) {
            throw kErrBadArgument;
        }
        const FramePtr f =
            exchange({kOpGetDevicePropValue, 1, {code}, 0, kFrameDirFromCamera, kPropValueCapacity});
        PtpReader reader = answer(f);
        if (!readDevicePropValue(reader, type, destination, length)) {
            throw kErrBadArgument;
        }
    });
}

// The value is encoded before anything is sent, so one that cannot be encoded never reaches the
// camera. The encoded length serves as the frame's capacity, so exactly those bytes are handed
// over.
uint32_t CPTPController::setDevicePropValue(uint16_t code, DVL_PTP_DATA_TYPE type,
                                            SET_DEVICE_PROP_DATA value) {
    return run([&] {
        uint8_t area[kPropValueArea] = {};
        uint32_t length = 0;
        if (!encodeDevicePropValue(type, value, area, length)) {
            throw kErrBadArgument;
        }
        exchange({kOpSetDevicePropValue, 1, {code}, 0, kFrameDirToCamera, length}, area);
    });
}

// The length and responseCount go in as limits; length is updated only for incoming data, and
// responseCount is not changed. No pointer may be null, not even data when no data moves. If the
// exchange fails, the outputs stay as they were, and a refusal's code is found in
// m_dwLastPTPResponse.
uint32_t CPTPController::vendorExtensionOperation(uint16_t code, DVL_PTP_DATA_DIR direction,
                                                  const uint32_t* params, int32_t count, uint8_t* data,
                                                  int32_t* length, uint16_t* responseCode,
                                                  uint32_t* responseParams, int32_t* responseCount) {
    return run([&] {
        if (params == nullptr || data == nullptr || length == nullptr || responseCode == nullptr ||
            responseParams == nullptr || responseCount == nullptr) {
            throw kErrBadArgument;
        }
        // A negative length must be caught before the cast below, where -1 would become a capacity
        // of 4294967295.
        if (count < 0 || uint32_t(count) > kMaxVendorCommandParams || *responseCount < 0 ||
            uint32_t(*responseCount) > kMaxFrameParams || *length < 0) {
            throw kErrBadArgument;
        }
        const uint32_t wanted = uint32_t(*responseCount);
        Request q{code, uint32_t(count), {}, wanted, kFrameDirNone, uint32_t(*length)};
        std::copy_n(params, count, q.params);
        if (direction == DVL_PTP_DATA_DIR_OUT) {
            q.direction = kFrameDirToCamera;
        } else if (direction == DVL_PTP_DATA_DIR_IN) {
            q.direction = kFrameDirFromCamera;
        }
        // This throws unless the camera answered OK, so OK can be stored as the response code
        // afterwards.
        const FramePtr f = exchange(q, q.direction == kFrameDirToCamera ? data : nullptr);
        if (direction == DVL_PTP_DATA_DIR_IN) {
            std::memcpy(data, f->Data(), f->dwDataLength);
            *length = int32_t(f->dwDataLength);
        }
        *responseCode = uint16_t(kPTPResponseOK);
        // Slots the camera did not fill would still hold the command parameters.
        for (uint32_t i = 0; i < wanted; ++i) {
            // With 3 wanted and 1 returned, the caller gets that value and two zeros.
            responseParams[i] = i < f->dwNumResponseParams ? f->dwParams[i] : 0;
        }
    });
}

} // namespace dvlptp
