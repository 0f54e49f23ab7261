// The session object against a fake device layer that answers each frame as the transport does.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "PTPController.h"
#include "PtpDataSetBuilder.h"

namespace PTPController_test {

using namespace dvlptp;
using namespace dvlptptest;

namespace {

// Runs a CPTPController against a scripted device layer, so no bus or camera takes part. A test
// sets the fake's result fields and calls a session operation, and the controller passes a command
// frame down to the fake. The fake records the frame, writes the scripted response code,
// parameters and data back into that same frame and returns; the test then compares the recorded
// frame, the caller's outputs, LastError and LastPTPResponse. Scripted fields keep their values
// until changed, so a test with several calls must set again whatever the earlier ones left
// behind.
const int kCamera = 0;
// Serves purely as an identity: the fake compares or stores this address and does not read through
// it.
const void* const kDevice = &kCamera;

// A copy of the frame as it arrived. It has to be a copy because the answer reuses the frame:
// response parameters land in the command's parameter slots, and the data length changes from room
// offered to bytes received. Directions in the table below are 0 for data to the camera, 1 for
// data from it and 2 for no data.
struct SentFrame {
    uint32_t op;
    std::vector<uint32_t> params;
    uint32_t wanted;
    uint32_t direction;
    uint32_t capacity;
    Bytes data; // what went to the camera
};

class FakeDeviceLayer : public IPTPDeviceLayer {
public:
    uint32_t OpenSession(const void* device, uint32_t* cameraResponse) override {
        opened.push_back(device);
        *cameraResponse = refusal;
        return openResult;
    }
    uint32_t CloseSession(const void* device) override {
        closed.push_back(device);
        // A nonzero result on purpose: closeSession is expected to drop it and still return 0 with
        // LastError 0.
        return 7;
    }
    uint32_t setEventCallback(const void* device, DVL_PTP_EVENT_CALLBACK cb, uint64_t user) override {
        callbackDevice = device;
        callback = cb;
        userValue = user;
        return callbackResult;
    }
    // Stores what the camera answered the way the transport completes a frame.
    uint32_t SendPTPCommand(const void* device, PTPCommandFrame* f) override {
        EXPECT_EQ(device, kDevice);
        // Taken before the response fields are written, since those overwrite the parameter slots,
        // the response count and the length. Data is added just for frames going to the camera;
        // for the others it stays empty, as their table rows expect.
        SentFrame s{
            f->dwOperationCode,     std::vector<uint32_t>(f->dwParams, f->dwParams + f->dwNumCommandParams),
            f->dwNumResponseParams, f->dwDirection,
            f->dwDataLength,        {}};
        if (f->dwDirection == kFrameDirToCamera) {
            s.data.assign(f->Data(), f->Data() + f->dwDataLength);
        }
        sent.push_back(s);
        if (throwing) {
            throw std::runtime_error("device layer");
        }
        f->dwResponseCode = responseCode;
        // No more parameters are stored than the frame asked for, and slots past those stored keep
        // the command's own values. With parameters {1, 2, 3}, three wanted and {70, 71} scripted,
        // the slots end as {70, 71, 3} and the count becomes 2, so the count is the sole sign that
        // slot 2 is stale.
        const uint32_t params = std::min<uint32_t>(uint32_t(responseParams.size()), f->dwNumResponseParams);
        std::copy_n(responseParams.begin(), params, f->dwParams);
        f->dwNumResponseParams = params;
        if (f->dwDirection == kFrameDirFromCamera) {
            // On entry the length is the room in the frame, on return the bytes stored. Room for
            // 1000 and an answer of 5000 gives 1000; an answer of 300 gives 300.
            const uint32_t n = std::min<uint32_t>(f->dwDataLength, uint32_t(answer.size()));
            std::copy_n(answer.begin(), n, f->Data());
            f->dwDataLength = n;
        }
        return sendResult;
    }

    std::vector<SentFrame> sent;
    std::vector<const void*> opened, closed;
    uint32_t openResult = 0;
    // The code OpenSession hands back. The session looks for it when openResult is
    // kSessionRefused; 0 then means a refusal that carries no code.
    uint32_t refusal = 0;
    uint32_t sendResult = 0;
    uint32_t responseCode = kPTPResponseOK;
    bool throwing = false;
    std::vector<uint32_t> responseParams;
    Bytes answer;
    const void* callbackDevice = nullptr;
    DVL_PTP_EVENT_CALLBACK callback = nullptr;
    uint64_t userValue = 0;
    uint32_t callbackResult = 0;
};

// The fake stores the pointer without calling it, so the body does not matter; the test compares
// the address.
int32_t Callback(const void*, uint16_t, uint32_t*, uint32_t, uint64_t) {
    return 0;
}

class DvlController : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs on a
    // session without its device.
    void SetUp() override { ASSERT_EQ(session.setCurDevice(kDevice, &layer), 0u); }

    // Declared before the session, which keeps this object's address after setCurDevice; members
    // are destroyed in reverse order, so the layer outlives the session.
    FakeDeviceLayer layer;
    CPTPController session;
};

// Bytes 0, 7, 14 and so on, modulo 256. As 7 is odd, the values do not repeat within 256 bytes, so
// data shifted by a few positions compares unequal.
Bytes Counted(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = uint8_t(i * 7);
    }
    return b;
}

} // namespace

TEST(DvlControllerState, FreshSessionAndItsFirstMember) {
    CPTPController s;
    EXPECT_EQ(s.LastError(), 0u);
    EXPECT_EQ(s.LastPTPResponse(), kPTPResponseOK);
    EXPECT_EQ(s.setCurDevice(nullptr, nullptr), kPTPFailure);
    // Pins the object's layout: the last error is the first four bytes of the session. A member
    // placed before it, or on common platforms a first virtual method, would break this.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(&s), kErrBadArgument);
    EXPECT_EQ(s.LastError(), kErrBadArgument);
}

// One row per operation: the call, the frame it must produce, the scripted answer, and a check of
// the outputs. Rows share the output variables through reference captures, so a check has to run
// right after its own call, before the next row overwrites them.
TEST_F(DvlController, EveryOperationSendsItsFrameAndReadsTheAnswer) {
    DeviceInfoFixture bigInfo;
    // More codes than the record takes. The 300 operations come back as 256, and the model and
    // serial number lie behind the lists, so the reader must still step over the 44 surplus codes,
    // 88 bytes, to find them.
    bigInfo.operations = 300;
    bigInfo.events = 300;
    bigInfo.properties = 900;

    DVL_PTP_DEVICE_INFO info{};
    DVL_PTP_STORAGE_INFO storage{};
    DVL_PTP_OBJECT_INFO object{};
    DVL_PTP_DEVICE_PROP_DESC_INT descInt{};
    DVL_PTP_DEVICE_PROP_DESC_STR descStr{};
    uint32_t ids[4] = {};
    uint32_t count = 0;
    std::vector<uint8_t> buffer(1000);
    int32_t intValue = 0;
    char strValue[16] = {};
    int32_t enumValues[4] = {};
    char strValues[2][256] = {};
    uint32_t vendorParams[4] = {1, 2, 3, 4};
    uint8_t vendorData[64] = {};
    int32_t vendorLength = 0;
    uint16_t vendorResponse = 0;
    uint32_t vendorResponseParams[5] = {};
    int32_t vendorResponseCount = 0;
    const auto vendor = [&](DVL_PTP_DATA_DIR dir, int32_t params, int32_t length, int32_t wanted) {
        // The arguments of vendor are captured by value because they are gone when the row is
        // finally run. The in-out length and count are set inside the call, not while the table is
        // built, since an earlier row will have changed them.
        return [&, dir, params, length, wanted](CPTPController& s) {
            vendorLength = length;
            vendorResponseCount = wanted;
            // A marker for slots that must not be touched: with three responses wanted, slot 3
            // still has to hold it afterwards.
            std::fill_n(vendorResponseParams, 5, 0xEEEEEEEE);
            const Bytes out = Counted(size_t(length));
            std::copy(out.begin(), out.end(), vendorData);
            return s.vendorExtensionOperation(0x9001, dir, vendorParams, params, vendorData, &vendorLength,
                                              &vendorResponse, vendorResponseParams, &vendorResponseCount);
        };
    };

    struct Case {
        std::string what;
        std::function<uint32_t(CPTPController&)> call;
        SentFrame frame;
        Bytes answer;
        std::vector<uint32_t> responseParams;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"device info",
         [&](CPTPController& s) { return s.getDeviceInfo(&info); },
         {0x1001, {}, 0, 1, 65536, {}},
         DeviceInfo(bigInfo).Data(),
         {},
         [&] {
             EXPECT_EQ(PACKED(info.dwOperationsSupportedCount), 256u);
             EXPECT_STREQ(info.szModel, "Model X");
             EXPECT_STREQ(info.szSerialNumber, "SN-0042");
         }},
        {"storage IDs into 1",
         [&](CPTPController& s) {
             // The count is room on entry and IDs copied on return. The frame offers 256 bytes
             // whatever the count, so the limit is applied while copying: two IDs arrive, one is
             // stored, and the result is 1, not the camera's total.
             count = 1;
             return s.getStorageIDs(ids, &count);
         },
         {0x1004, {}, 0, 1, 256, {}},
         PtpDataSet().Values({0x10001, 0x20001}).Data(),
         {},
         [&] {
             EXPECT_EQ(count, 1u);
             EXPECT_EQ(ids[0], 0x10001u);
         }},
        {"storage IDs into 4",
         [&](CPTPController& s) {
             count = 4;
             return s.getStorageIDs(ids, &count);
         },
         {0x1004, {}, 0, 1, 256, {}},
         PtpDataSet().Values({0x10001, 0x20001}).Data(),
         {},
         [&] {
             EXPECT_EQ(count, 2u);
             EXPECT_EQ(ids[1], 0x20001u);
         }},
        {"storage info",
         [&](CPTPController& s) { return s.getStorageInfo(0x10001, &storage); },
         {0x1005, {0x10001}, 0, 1, 65536, {}},
         StorageInfo().Data(),
         {},
         [&] { EXPECT_STREQ(storage.szVolumeLabel, "CARD1"); }},
        {"number of objects",
         [&](CPTPController& s) { return s.getNumObjects(0x10001, 0x3801, &count); },
         {0x1006, {0x10001, 0x3801}, 1, 2, 0, {}},
         {},
         {42},
         [&] { EXPECT_EQ(count, 42u); }},
        {"object handles into 3",
         [&](CPTPController& s) {
             // Here the frame's room follows the count: 4 bytes for the array's own count plus 4
             // per handle, so 3 gives 16 and 0 gives 4.
             count = 3;
             return s.getObjectHandles(0x10001, 0, ids, &count);
         },
         {0x1007, {0x10001, 0}, 0, 1, 16, {}},
         PtpDataSet().Values({5, 6}).Data(),
         {},
         [&] {
             EXPECT_EQ(count, 2u);
             EXPECT_EQ(ids[1], 6u);
         }},
        {"object handles into 0",
         [&](CPTPController& s) {
             // The fake cuts the answer to its first 4 bytes, which announce two handles with none
             // behind them. The call must succeed and report 0, so the announced number cannot be
             // taken as it stands.
             count = 0;
             return s.getObjectHandles(0xFFFFFFFF, 0x3801, ids, &count);
         },
         {0x1007, {0xFFFFFFFF, 0x3801}, 0, 1, 4, {}},
         PtpDataSet().Values({5, 6}).Data(),
         {},
         [&] { EXPECT_EQ(count, 0u); }},
        {"object info",
         [&](CPTPController& s) { return s.getObjectInfo(7, &object); },
         {0x1008, {7}, 0, 1, 65536, {}},
         ObjectInfo().Data(),
         {},
         [&] { EXPECT_STREQ(object.szFilename, "DSCF0001.JPG"); }},
        {"object cut to the buffer",
         [&](CPTPController& s) {
             // The caller's buffer size becomes the frame's room, so the surplus 4000 bytes are
             // cut off and the call still counts as a success.
             count = 1000;
             return s.getObject(9, buffer.data(), &count);
         },
         {0x1009, {9}, 0, 1, 1000, {}},
         Counted(5000),
         {},
         [&] {
             EXPECT_EQ(count, 1000u);
             EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), Counted(1000));
         }},
        {"thumbnail smaller than the buffer",
         [&](CPTPController& s) {
             // Set again because the call changes it: after this one it is 300, the bytes
             // received.
             count = 1000;
             return s.getThumb(9, buffer.data(), &count);
         },
         {0x100a, {9}, 0, 1, 1000, {}},
         Counted(300),
         {},
         [&] {
             EXPECT_EQ(count, 300u);
             EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 300), Counted(300));
         }},
        {"delete",
         [&](CPTPController& s) { return s.deleteObject(9); },
         {0x100b, {9}, 0, 2, 0, {}},
         {},
         {},
         [] {}},
        {"capture",
         [&](CPTPController& s) { return s.initiateCapture(1, 0x3801); },
         {0x100e, {1, 0x3801}, 0, 2, 0, {}},
         {},
         {},
         [] {}},
        {"integer property description",
         [&](CPTPController& s) {
             // Room in the value array on entry, values stored on return. The camera lists six,
             // four fit, and the last one stored is 4.
             descInt.dwNumberOfValues = 4;
             descInt.pValues = enumValues;
             return s.getDevicePropDesc_Int(0xD001, &descInt);
         },
         {0x1014, {0xD001}, 0, 1, 3040, {}},
         PropDescInt(2, 3, 5, 2, {1, 2, 3, 4, 5, 6}).Data(),
         {},
         [&] {
             EXPECT_EQ(PACKED(descInt.nFactoryDefaultValue), 3);
             EXPECT_EQ(PACKED(descInt.nCurrentValue), 5);
             EXPECT_EQ(PACKED(descInt.dwNumberOfValues), 4u);
             EXPECT_EQ(enumValues[3], 4);
         }},
        {"string property description",
         [&](CPTPController& s) {
             // The same rule for strings, with one 256-byte row of strValues for each: three are
             // offered, two are stored.
             descStr.dwNumberOfValues = 2;
             descStr.pValues = strValues;
             return s.getDevicePropDesc_Str(0xD002, &descStr);
         },
         {0x1014, {0xD002}, 0, 1, 15200, {}},
         PropDescStr("a", "b", 2, {"x", "y", "z"}).Data(),
         {},
         [&] {
             EXPECT_STREQ(descStr.szCurrentValue, "b");
             EXPECT_EQ(PACKED(descStr.dwNumberOfValues), 2u);
             EXPECT_STREQ(strValues[1], "y");
         }},
        {"integer value",
         [&](CPTPController& s) {
             GET_DEVICE_PROP_DATA d;
             // The answer FE FF is 0xFFFE in little-endian order. Read as INT16 it must be
             // sign-extended into the 32-bit destination, giving -2 and not 65534.
             d.pValue = &intValue;
             return s.getDevicePropValue(0x5005, DVL_PTP_DATA_TYPE_INT16, d, 4);
         },
         {0x1015, {0x5005}, 0, 1, 1024, {}},
         {0xFE, 0xFF},
         {},
         [&] { EXPECT_EQ(intValue, -2); }},
        {"string value",
         [&](CPTPController& s) {
             GET_DEVICE_PROP_DATA d;
             // The answer is a length byte of 5 and five 16-bit units, terminator included; the
             // caller gets them as plain 8-bit characters.
             d.pStr = strValue;
             return s.getDevicePropValue(0xD003, DVL_PTP_DATA_TYPE_STR, d, sizeof strValue);
         },
         {0x1015, {0xD003}, 0, 1, 1024, {}},
         PtpDataSet().Str("1.10").Data(),
         {},
         [&] { EXPECT_STREQ(strValue, "1.10"); }},
        {"set UINT16",
         [&](CPTPController& s) {
             SET_DEVICE_PROP_DATA v;
             // Wider than the type: the low 16 bits, 0x2345, are sent as 45 23 and the rest is
             // dropped without an error.
             v.nValue = 0x12345;
             return s.setDevicePropValue(0x5005, DVL_PTP_DATA_TYPE_UINT16, v);
         },
         {0x1016, {0x5005}, 0, 0, 2, {0x45, 0x23}},
         {},
         {},
         [] {}},
        {"set string",
         [&](CPTPController& s) {
             SET_DEVICE_PROP_DATA v;
             // Three characters and a terminator make a length byte of 4 and four 16-bit units, 9
             // bytes in total.
             v.pStr = "abc";
             return s.setDevicePropValue(0xD003, DVL_PTP_DATA_TYPE_STR, v);
         },
         {0x1016, {0xD003}, 0, 0, 9, {4, 0x61, 0, 0x62, 0, 0x63, 0, 0, 0}},
         {},
         {},
         [] {}},
        {"reset every property",
         [&](CPTPController& s) { return s.resetDevicePropValue(); },
         {0x1017, {0xFFFFFFFF}, 0, 2, 0, {}},
         {},
         {},
         [] {}},
        {"terminate open capture",
         [&](CPTPController& s) { return s.terminateOpenCapture(); },
         {0x1018, {1}, 0, 2, 0, {}},
         {},
         {},
         [] {}},
        {"open capture",
         [&](CPTPController& s) { return s.initiateOpenCapture(1, 0x3801); },
         {0x101c, {1, 0x3801}, 0, 2, 0, {}},
         {},
         {},
         [] {}},
        {"vendor operation receiving",
         vendor(DVL_PTP_DATA_DIR_IN, 3, 64, 3),
         {0x9001, {1, 2, 3}, 3, 1, 64, {}},
         Counted(20),
         {70, 71},
         [&] {
             EXPECT_EQ(vendorLength, 20);
             EXPECT_EQ(Bytes(vendorData, vendorData + 20), Counted(20));
             EXPECT_EQ(vendorResponse, 0x2001);
             // The count stays at the three asked for although the camera returned two; the
             // missing parameter reads as 0.
             EXPECT_EQ(vendorResponseCount, 3);
             EXPECT_EQ(vendorResponseParams[0], 70u);
             EXPECT_EQ(vendorResponseParams[1], 71u);
             EXPECT_EQ(vendorResponseParams[2], 0u); // not the command parameter
             EXPECT_EQ(vendorResponseParams[3], 0xEEEEEEEEu);
         }},
        {"vendor operation sending",
         vendor(DVL_PTP_DATA_DIR_OUT, 4, 3, 0),
         {0x9001, {1, 2, 3, 4}, 0, 0, 3, {0, 7, 14}},
         {},
         {70},
         [&] {
             EXPECT_EQ(vendorLength, 3);
             // No response parameter was asked for, so the scripted 70 is dropped and the marker
             // remains.
             EXPECT_EQ(vendorResponseParams[0], 0xEEEEEEEEu);
         }},
        {"vendor operation without data",
         vendor(0, 0, 0, 5),
         {0x9001, {}, 5, 2, 0, {}},
         {},
         {},
         [&] {
             EXPECT_EQ(vendorResponseCount, 5);
             EXPECT_EQ(vendorResponseParams[4], 0u);
         }},
    };
    for (const Case& c : cases) {
        // Without this the frame count below would include those of earlier rows.
        layer.sent.clear();
        layer.answer = c.answer;
        layer.responseParams = c.responseParams;
        ASSERT_EQ(c.call(session), 0u) << c.what;
        EXPECT_EQ(session.LastError(), 0u) << c.what;
        // Stops the test before sent[0] is read from an empty vector, and also catches an
        // operation that sends a second frame.
        ASSERT_EQ(layer.sent.size(), 1u) << c.what;
        const SentFrame& s = layer.sent[0];
        EXPECT_EQ(s.op, c.frame.op) << c.what;
        EXPECT_EQ(s.params, c.frame.params) << c.what;
        EXPECT_EQ(s.wanted, c.frame.wanted) << c.what;
        EXPECT_EQ(s.direction, c.frame.direction) << c.what;
        EXPECT_EQ(s.capacity, c.frame.capacity) << c.what;
        EXPECT_EQ(s.data, c.frame.data) << c.what;
        c.check();
    }
}

// A frame code that comes from the camera is reported as it is, even if the send itself failed: 60
// with 0x2009 gives 0x2009. When there is no such code, either 0 or one of the negative transport
// codes, LastPTPResponse becomes 3. LastError is kErrResponse in both cases.
TEST_F(DvlController, FailedExchangesKeepTheCamerasCodeOrThree) {
    struct Case {
        std::string what;
        uint32_t sendResult;
        uint32_t frameCode;
        uint32_t lastResponse;
    };
    const Case cases[] = {
        {"transport error -1", 0, uint32_t(-1), 3},
        {"command code mismatch -2", 0, uint32_t(-2), 3},
        {"bad response container -3", 0, uint32_t(-3), 3},
        {"camera gone", 18, 0, 3},
        {"timed out", 60, 0, 3},
        {"camera busy", 0, 0x2019, 0x2019},
        {"session not open", 0, 0x2003, 0x2003},
        {"access denied", 0, 0x200f, 0x200f},
        {"a code with a failed send", 60, 0x2009, 0x2009},
    };
    for (const Case& c : cases) {
        layer.sendResult = c.sendResult;
        layer.responseCode = c.frameCode;
        uint32_t ids[2];
        uint32_t count = 2;
        EXPECT_EQ(session.getStorageIDs(ids, &count), kPTPFailure) << c.what;
        EXPECT_EQ(session.LastError(), kErrResponse) << c.what;
        EXPECT_EQ(session.LastPTPResponse(), c.lastResponse) << c.what;
    }

    // The last row left 60 here, which would make the later success impossible to script.
    layer.sendResult = 0;
    layer.responseCode = 0x2009;
    EXPECT_EQ(session.deleteObject(3), kPTPFailure);
    EXPECT_EQ(session.LastPTPResponse(), 0x2009u);
    // A success clears LastError but not LastPTPResponse, so the response code describes the
    // latest failure and is no test of whether the last call worked.
    layer.responseCode = kPTPResponseOK;
    EXPECT_EQ(session.deleteObject(3), 0u);
    EXPECT_EQ(session.LastError(), 0u);
    EXPECT_EQ(session.LastPTPResponse(), 0x2009u); // kept after a success
}

TEST_F(DvlController, BadArgumentsAreRefusedBeforeAnythingIsSent) {
    // These variables give a call valid values for its other arguments, so that a refusal points
    // to the one that is wrong.
    uint32_t u = 4;
    uint8_t byte = 0;
    uint16_t code = 0;
    int32_t length = 4, responseCount = 1;
    uint32_t params[5] = {};
    // The length byte counts the terminator too: 255 characters would need 256, which does not fit
    // in 8 bits.
    const std::string tooLong(255, 'a');
    const auto vendor = [&](int32_t count, int32_t len, int32_t wanted, bool nullCount = false) {
        // Mutable because the call takes non-const pointers to the captured length and count, and
        // copies in a plain lambda are const.
        return [=, &byte, &code, &params](CPTPController& s) mutable {
            return s.vendorExtensionOperation(1, DVL_PTP_DATA_DIR_IN, params, count, &byte, &len, &code,
                                              params, nullCount ? nullptr : &wanted);
        };
    };
    // The vendor rows probe just outside the limits: four parameters and five responses pass in
    // the table of successful calls, five and six are refused here, and so are negative counts and
    // lengths.
    const std::pair<std::string, std::function<uint32_t(CPTPController&)>> cases[] = {
        {"device info", [](CPTPController& s) { return s.getDeviceInfo(nullptr); }},
        {"storage IDs", [&](CPTPController& s) { return s.getStorageIDs(nullptr, &u); }},
        {"storage ID count", [&](CPTPController& s) { return s.getStorageIDs(&u, nullptr); }},
        {"storage info", [](CPTPController& s) { return s.getStorageInfo(1, nullptr); }},
        {"number of objects", [](CPTPController& s) { return s.getNumObjects(1, 0, nullptr); }},
        {"handles", [&](CPTPController& s) { return s.getObjectHandles(1, 0, nullptr, &u); }},
        {"handle count", [&](CPTPController& s) { return s.getObjectHandles(1, 0, &u, nullptr); }},
        {"object info", [](CPTPController& s) { return s.getObjectInfo(1, nullptr); }},
        {"object buffer", [&](CPTPController& s) { return s.getObject(1, nullptr, &u); }},
        {"object length", [&](CPTPController& s) { return s.getObject(1, &byte, nullptr); }},
        {"thumb buffer", [&](CPTPController& s) { return s.getThumb(1, nullptr, &u); }},
        {"integer description", [](CPTPController& s) { return s.getDevicePropDesc_Int(1, nullptr); }},
        {"string description", [](CPTPController& s) { return s.getDevicePropDesc_Str(1, nullptr); }},
        {"value destination",
         [](CPTPController& s) {
             GET_DEVICE_PROP_DATA d;
             d.pStr = nullptr;
             return s.getDevicePropValue(1, DVL_PTP_DATA_TYPE_STR, d, 4);
         }},
        {"set type 0",
         [](CPTPController& s) {
             // Setting a value of type 0 is refused up front, whereas reading one is refused after
             // the exchange.
             SET_DEVICE_PROP_DATA v;
             v.nValue = 1;
             return s.setDevicePropValue(1, 0, v);
         }},
        {"set null string",
         [](CPTPController& s) {
             SET_DEVICE_PROP_DATA v;
             v.pStr = nullptr;
             return s.setDevicePropValue(1, DVL_PTP_DATA_TYPE_STR, v);
         }},
        {"set 255 characters",
         [&](CPTPController& s) {
             SET_DEVICE_PROP_DATA v;
             v.pStr = tooLong.c_str();
             return s.setDevicePropValue(1, DVL_PTP_DATA_TYPE_STR, v);
         }},
        {"vendor, five parameters", vendor(5, 4, 1)},
        {"vendor, negative parameter count", vendor(-1, 4, 1)},
        {"vendor, six responses", vendor(0, 4, 6)},
        {"vendor, negative responses", vendor(0, 4, -1)},
        {"vendor, negative length", vendor(0, -1, 1)},
        {"vendor, no response count", vendor(0, 4, 1, true)},
        {"vendor, no data",
         [&](CPTPController& s) {
             return s.vendorExtensionOperation(1, 1, params, 0, nullptr, &length, &code, params,
                                               &responseCount);
         }},
        {"vendor, no parameters",
         [&](CPTPController& s) {
             // A null parameter array is refused even though the count says it holds nothing.
             return s.vendorExtensionOperation(1, 1, nullptr, 0, &byte, &length, &code, params,
                                               &responseCount);
         }},
    };
    for (const auto& [what, call] : cases) {
        EXPECT_EQ(call(session), kPTPFailure) << what;
        EXPECT_EQ(session.LastError(), kErrBadArgument) << what;
    }
    // Checked once for the whole table. The response code also keeps its initial value, since a
    // refused argument is not an exchange.
    EXPECT_TRUE(layer.sent.empty());
    EXPECT_EQ(session.LastPTPResponse(), kPTPResponseOK);
}

TEST_F(DvlController, AnswersThatCannotBeTaken) {
    // A string description of an integer property, and an integer one of a 64-bit property.
    DVL_PTP_DEVICE_PROP_DESC_STR descStr{};
    // The type inside the answer decides, not the property asked for. The camera answered OK here,
    // so the session itself puts the format code into LastPTPResponse.
    layer.answer = PropDescInt(2, 1, 2, 0, {}).Data();
    EXPECT_EQ(session.getDevicePropDesc_Str(0x5005, &descStr), kPTPFailure);
    EXPECT_EQ(session.LastError(), kErrResponse);
    EXPECT_EQ(session.LastPTPResponse(), kPTPResponseInvalidDevicePropFormat);

    DVL_PTP_DEVICE_PROP_DESC_INT descInt{};
    // Type 8 carries 8-byte values, 3 and 5, which the integer description does not take even
    // though these two numbers are small.
    layer.answer = PtpDataSet().U16(0x5005).U16(8).U8(1).U64(3).U64(5).U8(0).Data();
    EXPECT_EQ(session.getDevicePropDesc_Int(0x5005, &descInt), kPTPFailure);
    EXPECT_EQ(session.LastError(), kErrResponse);
    EXPECT_EQ(session.LastPTPResponse(), kPTPResponseInvalidDevicePropFormat);

    // Values due into a null array; none due is fine.
    descInt = {};
    // Claims room for four values while pValues is still null from the reset above.
    descInt.dwNumberOfValues = 4;
    layer.answer = PropDescInt(2, 1, 2, 2, {1, 2}).Data();
    EXPECT_EQ(session.getDevicePropDesc_Int(0x5005, &descInt), kPTPFailure);
    EXPECT_EQ(session.LastError(), kErrBadArgument);
    // Form 1 is a range of minimum 0, maximum 9 and step 1. These go into the record itself, so
    // the null array is not needed.
    layer.answer = PropDescInt(2, 1, 2, 1, {0, 9, 1}).Data();
    EXPECT_EQ(session.getDevicePropDesc_Int(0x5005, &descInt), 0u);
    EXPECT_EQ(PACKED(descInt.nMaximumValue), 9);

    // A value of type 0 or of a type without a size: sent, then refused.
    for (uint32_t type : {0u, 8u}) {
        layer.sent.clear();
        int32_t value = 5;
        GET_DEVICE_PROP_DATA d;
        d.pValue = &value;
        // Eight bytes are enough even for a 64-bit value, so it is the type that gets refused and
        // not a short answer. The destination must keep its 5.
        layer.answer = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(session.getDevicePropValue(0x5005, type, d, 4), kPTPFailure) << type;
        EXPECT_EQ(session.LastError(), kErrBadArgument) << type;
        EXPECT_EQ(layer.sent.size(), 1u) << type;
        EXPECT_EQ(value, 5) << type;
    }

    // A response without the count: the slot still holds the storage ID that was sent.
    uint32_t count = 99;
    layer.responseParams = {};
    // Taking the slot regardless would report 0x10001, that is 65537 objects. The session has to
    // look at the returned parameter count, and it leaves the caller's variable alone on failure.
    EXPECT_EQ(session.getNumObjects(0x10001, 0, &count), kPTPFailure);
    EXPECT_EQ(session.LastError(), kErrInternal);
    EXPECT_EQ(count, 99u);
}

TEST_F(DvlController, NothingThrownInsideLeavesAnOperation) {
    // The exception starts inside the device layer, below the session. It must end as
    // kErrInternal, not kErrResponse, for an operation with a data phase and for one without.
    layer.throwing = true;
    DVL_PTP_STORAGE_INFO storage{};
    EXPECT_EQ(session.getStorageInfo(1, &storage), kPTPFailure);
    EXPECT_EQ(session.LastError(), kErrInternal);
    EXPECT_EQ(session.deleteObject(1), kPTPFailure);
    EXPECT_EQ(session.LastError(), kErrInternal);
}

TEST(DvlControllerSession, OpenCloseAndEvents) {
    FakeDeviceLayer layer;
    // Built without the fixture, because the first half needs a session that has no device yet.
    CPTPController s;
    EXPECT_EQ(s.openSession(), kPTPFailure);
    EXPECT_EQ(s.LastError(), kErrNoDevice);
    EXPECT_EQ(s.closeSession(), kPTPFailure);
    EXPECT_EQ(s.LastError(), kErrNoDevice);

    // Without a device, device information and storage IDs say so; the others fail in the exchange.
    DVL_PTP_DEVICE_INFO info{};
    uint32_t ids[1];
    uint32_t count = 1;
    EXPECT_EQ(s.getDeviceInfo(&info), kPTPFailure);
    EXPECT_EQ(s.LastError(), kErrNoDevice);
    // The order of checks differs between operations: getDeviceInfo looks for the device before
    // its argument, so null still gives kErrNoDevice, while getStorageIDs looks at its arguments
    // first.
    EXPECT_EQ(s.getDeviceInfo(nullptr), kPTPFailure);
    EXPECT_EQ(s.LastError(), kErrNoDevice);
    EXPECT_EQ(s.getStorageIDs(nullptr, &count), kPTPFailure);
    EXPECT_EQ(s.LastError(), kErrBadArgument);
    EXPECT_EQ(s.getStorageIDs(ids, &count), kPTPFailure);
    EXPECT_EQ(s.LastError(), kErrNoDevice);
    EXPECT_EQ(s.deleteObject(1), kPTPFailure);
    EXPECT_EQ(s.LastError(), kErrResponse);
    EXPECT_EQ(s.LastPTPResponse(), 3u);

    ASSERT_EQ(s.setCurDevice(kDevice, &layer), 0u);
    EXPECT_EQ(s.openSession(), 0u);
    // A plain failure gives kErrOpenSession, unlike a refusal by the camera, which gives
    // kErrResponse.
    layer.openResult = 1;
    EXPECT_EQ(s.openSession(), kPTPFailure);
    EXPECT_EQ(s.LastError(), kErrOpenSession);
    // A refusal keeps the camera's code; one that carries none counts as no positive answer.
    layer.openResult = kSessionRefused;
    layer.refusal = 0x2019;
    EXPECT_EQ(s.openSession(), kPTPFailure);
    EXPECT_EQ(s.LastError(), kErrResponse);
    EXPECT_EQ(s.LastPTPResponse(), 0x2019u);
    layer.refusal = 0;
    EXPECT_EQ(s.openSession(), kPTPFailure);
    EXPECT_EQ(s.LastPTPResponse(), 3u);
    layer.openResult = 0;
    // The latest open failed, yet the close still reaches the device layer: the session does not
    // hold it back.
    EXPECT_EQ(s.closeSession(), 0u);
    EXPECT_EQ(s.LastError(), 0u);
    // Four opens: one success, one failure and two refusals. The attempts made before a device was
    // set did not get this far.
    EXPECT_EQ(layer.opened, (std::vector<const void*>(4, kDevice)));
    EXPECT_EQ(layer.closed, (std::vector<const void*>{kDevice}));

    // The layer's result is passed through unchanged, so a caller sees 18 and not kPTPFailure, and
    // LastError stays 0.
    layer.callbackResult = 18;
    EXPECT_EQ(s.setPtpEventCallback(Callback, 77), 18u);
    EXPECT_EQ(s.LastError(), 0u);
    EXPECT_EQ(layer.callback, &Callback);
    EXPECT_EQ(layer.userValue, 77u);
    EXPECT_EQ(layer.callbackDevice, kDevice);
    layer.callbackResult = 0;
    // Resetting is the same layer call with a null callback and a user value of 0, which clears
    // the 77 stored before.
    EXPECT_EQ(s.resetPtpEventCallback(), 0u);
    EXPECT_EQ(layer.callback, nullptr);
    EXPECT_EQ(layer.userValue, 0u);
}

} // namespace PTPController_test
