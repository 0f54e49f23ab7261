// Transport faults at two packet sizes: each ends its operation with its code, and the next operation on
// the same session succeeds. Large and slow objects arrive whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "DvlSimFixture.h"

namespace faults_test {

using namespace dvlptptest;

namespace {

// Makes the simulated camera misbehave during an operation, checks the result and the session's
// last error, and then uses the same session again to show that it recovered. The DvlFaults tests
// run once for each packet size in the instantiation, while the DvlObjects tests use the fixture's
// default. Faults are set on the camera before the call that is to meet them. Only a disconnect is
// final: after it the session cannot be opened again.
class DvlFaults : public DvlSimTest, public ::testing::WithParamInterface<size_t> {};
class DvlObjects : public DvlSimTest {};

// An objectSize of 0 means that no object is added and an unknown handle is requested. The arrange
// step runs after the camera's defaults are restored, so it can override them.
struct FaultCase {
    std::string what;
    std::function<void(SimCamera&)> arrange;
    size_t objectSize;
    uint32_t result;    // of GetObject
    uint32_t lastError; // DVL_GetLastError(session)
};

// What the event callback did: it reads the storage list of the session, which needs the library.
struct CallbackProbe {
    void* session = nullptr;
    // Atomic because the callback and the waiting test run on different threads. Entered without
    // returned means that the callback is still inside the library.
    std::atomic<int> entered{0};
    std::atomic<int> returned{0};
};

int32_t ReadStorageOnEvent(const void*, uint16_t, uint32_t*, uint32_t, uint64_t user) {
    // The user value is the probe's address, so the probe has to outlive the last callback.
    auto* probe = reinterpret_cast<CallbackProbe*>(user);
    ++probe->entered;
    uint32_t ids[4];
    uint32_t count = 4;
    // The result is ignored, since the camera may be gone by then; what counts is that the call
    // returns.
    DVL_PTP_GetStorageIDs(probe->session, ids, &count);
    ++probe->returned;
    return 0;
}

// A hang would keep the test from ending at all: past the limit the process ends with the failure.
void WithinOrEnd(std::chrono::seconds limit, const std::function<bool()>& done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "hang: %s did not return within %lld s\n", what,
                         static_cast<long long>(limit.count()));
            // std::_Exit need not flush streams, so the message is flushed first. It also skips
            // destructors, so a hung thread cannot hold up the end of the process.
            std::fflush(stderr);
            std::_Exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

// The cases share one session, so a fault that left it out of step would also make the following
// cases fail.
TEST_P(DvlFaults, EachFaultEndsItsOperationAndTheNextSucceeds) {
    const size_t packet = GetParam();
    void* s = OpenCamera(packet);
    ASSERT_NE(s, nullptr);
    // The "exact packet multiple" size leaves room for the 12-byte container header: with 512-byte
    // packets, 4 * 512 - 12 = 2036 bytes of data plus 12 make 2048, exactly four packets. The
    // transfer then has no short packet to mark its end, and must be recognized both with and
    // without a zero-length one.
    const std::vector<FaultCase> cases = {
        {"no answer", [](SimCamera& c) { c.SetFaults({.noAnswer = true}); }, 5000, kFail, 3},
        {"late answer", [](SimCamera& c) { c.SetFaults({.lateAnswer = Millis(450)}); }, 5000, kFail, 3},
        {"stall mid-data", [](SimCamera& c) { c.SetFaults({.stallAfter = 3000}); }, 5000, kFail, 3},
        {"wrong transaction ID", [](SimCamera& c) { c.SetFaults({.wrongTransactionID = true}); }, 5000, kFail,
         3},
        {"bad response", [](SimCamera& c) { c.SetFaults({.badResponseLength = true}); }, 5000, kFail, 3},
        {"short response", [](SimCamera& c) { c.SetFaults({.shortResponse = true}); }, 5000, kFail, 3},
        {"invalid handle", [](SimCamera&) {}, 0, kFail, 0x2009},
        {"exact packet multiple with a zero-length packet", [](SimCamera&) {}, 4 * packet - 12, 0, 0},
        {"exact packet multiple without one", [](SimCamera& c) { c.SetZeroLengthPackets(false); },
         4 * packet - 12, 0, 0},
        {"more data than asked", [](SimCamera&) {}, 300000, 0, 0},
        {"status never OK",
         [](SimCamera& c) {
             c.SetStatusNeverOK(true);
             c.SetFaults({.noAnswer = true});
         },
         5000, kFail, 3},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        // These two settings last until changed, so they are reset before each case.
        camera->SetZeroLengthPackets(true);
        camera->SetStatusNeverOK(false);
        const Bytes content = Pattern(c.objectSize, uint32_t(c.objectSize));
        const uint32_t handle = c.objectSize > 0 ? camera->AddObject(content) : 0xDEAD;
        c.arrange(*camera);
        // The 64 spare bytes let the returned length prove the object's real size: 5000 bytes go
        // into a buffer of 5064. The one oversized case offers 100000 bytes for an object of
        // 300000 and expects exactly 100000 back.
        const uint32_t capacity = c.what == "more data than asked" ? 100000 : uint32_t(c.objectSize + 64);
        Bytes buffer(capacity);
        uint32_t length = capacity;
        EXPECT_EQ(DVL_PTP_GetObject(s, handle, buffer.data(), &length), c.result);
        EXPECT_EQ(DVL_GetLastError(s), c.lastError);
        if (c.result == 0) {
            const size_t expected = std::min<size_t>(capacity, c.objectSize);
            ASSERT_EQ(length, expected);
            EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + long(expected), content.begin()));
        }
        // Has to be cleared before the follow-up call, which is expected to succeed.
        camera->SetStatusNeverOK(false);
        // The late answer has arrived by now and is dropped by the next exchange.
        std::this_thread::sleep_for(Millis(c.what == "late answer" ? 300 : 0));
        // count goes in as the array's capacity, 4, and comes back as the number of storages, 2.
        uint32_t ids[4], count = 4;
        EXPECT_EQ(DVL_PTP_GetStorageIDs(s, ids, &count), 0u);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(DVL_GetLastError(s), 0u);
    }
    // Cancel and status polling ran for the failed exchanges.
    const auto requests = camera->ClassRequests();
    // Searches the requests of all cases together, so it proves that each kind was sent, not which
    // case sent it.
    EXPECT_NE(std::find(requests.begin(), requests.end(), dvlptp::kRequestCancel), requests.end());
    EXPECT_NE(std::find(requests.begin(), requests.end(), dvlptp::kRequestDeviceReset), requests.end());
}

TEST_P(DvlFaults, StrayDataAndBusyAnswers) {
    void* s = OpenCamera(GetParam());
    ASSERT_NE(s, nullptr);
    // The stray data follows a successful response. The next operation must not take it for its
    // own answer, which the exact 0x2019 below confirms.
    camera->SetFaults({.dataAfterResponse = true});
    EXPECT_EQ(DVL_PTP_InitiateOpenCapture(s, kFirstStorage, 0), 0u);
    // Unlike the faults, the busy state lasts until it is switched off.
    camera->SetBusy(true);
    EXPECT_EQ(DVL_PTP_TerminateOpenCapture(s), kFail);
    EXPECT_EQ(DVL_GetLastError(s), 0x2019u);
    camera->SetBusy(false);
    DVL_PTP_STORAGE_INFO info;
    EXPECT_EQ(DVL_PTP_GetStorageInfo(s, 0x999, &info), kFail);
    EXPECT_EQ(DVL_GetLastError(s), 0x2008u);
    uint32_t params[4] = {};
    uint8_t data[4];
    int32_t length = 4, responseCount = 0;
    uint16_t code = 0;
    uint32_t responseParams[5];
    EXPECT_EQ(DVL_PTP_VendorExtensionOperation(s, 0x9999, DVL_PTP_DATA_DIR_NONE, params, 0, data, &length,
                                               &code, responseParams, &responseCount),
              kFail);
    EXPECT_EQ(DVL_GetLastError(s), 0x2005u);
    EXPECT_EQ(DVL_PTP_TerminateOpenCapture(s), 0u); // the capture the busy camera kept open
    uint32_t ids[4], count = 4;
    EXPECT_EQ(DVL_PTP_GetStorageIDs(s, ids, &count), 0u);
}

// The camera leaves after 5000 of 20000 bytes. The running transfer reports 3 like other transport
// faults; only the later attempt to open reports 255.
TEST_P(DvlFaults, DisconnectMidTransfer) {
    void* s = OpenCamera(GetParam());
    ASSERT_NE(s, nullptr);
    const uint32_t handle = camera->AddObject(Pattern(20000));
    camera->SetFaults({.disconnectAfter = 5000});
    Bytes buffer(20000);
    uint32_t length = 20000;
    EXPECT_EQ(DVL_PTP_GetObject(s, handle, buffer.data(), &length), kFail);
    EXPECT_EQ(DVL_GetLastError(s), 3u);
    EXPECT_EQ(DVL_PTP_OpenSession(s), kFail);
    EXPECT_EQ(DVL_GetLastError(s), 255u);
}

// 64 and 512 bytes are the bulk packet sizes of full-speed and high-speed USB.
INSTANTIATE_TEST_SUITE_P(PacketSizes, DvlFaults, ::testing::Values(64, 512));

TEST_F(DvlObjects, CameraGoneMidObjectWhileTheCallbackWaitsForTheLibrary) {
    void* s = OpenCamera();
    ASSERT_NE(s, nullptr);
    const uint32_t handle = camera->AddObject(Pattern(20000));
    // Lives on the stack, which works because WithinOrEnd returns only after the callback has
    // finished and otherwise ends the process.
    CallbackProbe probe;
    probe.session = s;
    ASSERT_EQ(DVL_PTP_SetPtpEventCallback(s, ReadStorageOnEvent, reinterpret_cast<uint64_t>(&probe)), 0u);
    // The object comes slowly and the camera goes half-way, while the callback waits for the lock
    // that the transfer holds.
    camera->SetPacing(1000, Millis(50));
    camera->SetFaults({.disconnectAfter = 10000});
    std::atomic<bool> objectDone{false};
    // Needs no atomic: the client thread writes it and the test reads it only after join.
    uint32_t objectResult = 0;
    std::thread client([&] {
        Bytes buffer(20000);
        uint32_t length = 20000;
        objectResult = DVL_PTP_GetObject(s, handle, buffer.data(), &length);
        objectDone = true;
    });
    // At 1000 bytes per 50 ms the disconnect at 10000 bytes comes after roughly 500 ms, so an
    // event queued at 100 ms falls into the running transfer.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    camera->QueueEvent(SimCamera::EventContainer(0x4002, 0xFFFFFFFF, {handle}));
    WithinOrEnd(
        std::chrono::seconds(10), [&] { return objectDone.load() && probe.returned.load() > 0; },
        "GetObject or the callback's GetStorageIDs");
    client.join();
    EXPECT_EQ(objectResult, kFail);
    EXPECT_EQ(probe.entered.load(), 1);
}

// A buffer that is too small is no error: the call returns 0 with the first 1000 of 5000 bytes,
// and length gives the bytes delivered, not the object's full size.
TEST_F(DvlObjects, CutObjectSucceeds) {
    void* s = OpenCamera();
    ASSERT_NE(s, nullptr);
    const Bytes content = Pattern(5000);
    const uint32_t handle = camera->AddObject(content);
    Bytes buffer(1000);
    uint32_t length = 1000;
    ASSERT_EQ(DVL_PTP_GetObject(s, handle, buffer.data(), &length), 0u);
    EXPECT_EQ(length, 1000u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), content.begin()));
}

TEST_F(DvlObjects, SlowObjectArrivesWhole) {
    void* s = OpenCamera();
    ASSERT_NE(s, nullptr);
    const Bytes content = Pattern(20 << 20);
    const uint32_t handle = camera->AddObject(content);
    // 20 pauses of 100 ms: each under the 300 ms wait, together well beyond it.
    camera->SetPacing(1 << 20, Millis(100));
    Bytes buffer(content.size());
    uint32_t length = uint32_t(buffer.size());
    ASSERT_EQ(DVL_PTP_GetObject(s, handle, buffer.data(), &length), 0u);
    ASSERT_EQ(length, content.size());
    EXPECT_TRUE(buffer == content);
}

} // namespace faults_test
