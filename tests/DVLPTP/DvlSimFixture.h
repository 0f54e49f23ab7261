// A library initialised over the simulated bus, and helpers to list and open its cameras.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DVLPTP.h"
#include "PtpResponder.h"

namespace dvlptptest {

// Tests built on the fixture get a simulated bus before their body runs, then plug in a camera and
// reach it through the library's own calls: initialise, enumerate, open, start a PTP session. Bus
// and camera stay reachable as members, so a test can steer the device side while it calls the
// library.
constexpr uint32_t kFail = 0xFFFFFFFF;

class DvlSimTest : public ::testing::Test {
protected:
    void SetUp() override { bus = InstallSimBus(Timeouts()); }
    void TearDown() override {
        DVL_Exit();
        dvlptp::SetUsbBackendFactory(nullptr);
    }
    virtual dvlptp::PtpTimeouts Timeouts() const { return TestTimeouts(); }

    std::vector<const void*> Enumerate(DVL_USB_ENUM filter = {}) {
        const void* handles[16] = {};
        const uint32_t n = DVL_EnumDevice(&filter, nullptr, handles, 16);
        EXPECT_NE(n, kFail);
        return n == kFail ? std::vector<const void*>{} : std::vector<const void*>(handles, handles + n);
    }
    // A camera plugged in, listed, opened and in a PTP session.
    void* OpenCamera(size_t maxPacket = 512) {
        camera = bus->Plug(CameraIdentity(), maxPacket);
        if (DVL_Init() != 0) {
            // ASSERT_ macros return void and cannot be used in a function that returns a pointer,
            // hence the explicit failure and null result.
            ADD_FAILURE() << "DVL_Init";
            return nullptr;
        }
        const std::vector<const void*> handles = Enumerate();
        if (handles.size() != 1) {
            ADD_FAILURE() << "one camera expected";
            return nullptr;
        }
        void* session = DVL_Open(handles[0]);
        EXPECT_NE(session, nullptr);
        EXPECT_EQ(DVL_PTP_OpenSession(session), 0u);
        return session;
    }

    std::shared_ptr<SimBus> bus;
    std::shared_ptr<SimCamera> camera;
};

inline Bytes Pattern(size_t n, uint32_t seed = 1) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so the top byte is taken.
        b[i] = uint8_t(x >> 24);
    }
    return b;
}

} // namespace dvlptptest
