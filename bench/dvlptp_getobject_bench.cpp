// DVL_PTP_GetObject of a 64 MiB object from the simulated camera at 512-byte packets, in bytes per second;
// and the memory a 10 KiB object takes when the client offers a 1 GiB buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "DVLPTP.h"
#include "PtpResponder.h"

namespace {

// The process's peak resident size in KiB ("VmHWM"), 0 when it cannot be read.
long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Starts a new peak at the current resident size.
bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

struct OpenSession {
    std::shared_ptr<dvlptptest::SimBus> bus = dvlptptest::InstallSimBus(dvlptp::PtpTimeouts{});
    std::shared_ptr<dvlptptest::SimCamera> camera = bus->Plug(dvlptptest::CameraIdentity(), 512);
    void* session = nullptr;
    void Open() {
        DVL_Init();
        DVL_USB_ENUM filter{};
        const void* device = nullptr;
        DVL_EnumDevice(&filter, nullptr, &device, 1);
        session = DVL_Open(device);
        DVL_PTP_OpenSession(session);
    }
    ~OpenSession() {
        DVL_Close(session);
        DVL_Exit();
        dvlptp::SetUsbBackendFactory(nullptr);
    }
};

// The peak memory growth of one GetObject: the frame follows the object's 10 KiB, not the 1 GiB offered.
void BM_DvlGetObjectSmallIntoLargeBuffer(benchmark::State& state) {
    const size_t objectSize = 10u << 10;
    const size_t bufferSize = size_t(1) << 30;
    OpenSession s;
    const uint32_t handle = s.camera->AddObject(dvlptptest::Bytes(objectSize, 0x5a));
    s.Open();
    // Left untouched: only the pages the object reaches are ever committed.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bufferSize]);
    long growth = 0;
    for (auto _ : state) {
        if (!ResetPeakResident()) {
            state.SkipWithError("the peak resident size cannot be reset");
            break;
        }
        const long before = PeakResidentKiB();
        uint32_t length = uint32_t(bufferSize - 1);
        if (DVL_PTP_GetObject(s.session, handle, buffer.get(), &length) != 0 || length != objectSize) {
            state.SkipWithError("GetObject failed");
            break;
        }
        growth = std::max(growth, PeakResidentKiB() - before);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.counters["peak_growth_KiB"] = double(growth);
}

void BM_DvlGetObject64MiB(benchmark::State& state) {
    const size_t size = 64u << 20;
    OpenSession s;
    dvlptptest::Bytes content(size);
    for (size_t i = 0; i < size; ++i) {
        content[i] = uint8_t(i * 131);
    }
    const uint32_t handle = s.camera->AddObject(std::move(content));
    s.Open();
    std::vector<uint8_t> buffer(size);
    for (auto _ : state) {
        uint32_t length = uint32_t(size);
        if (DVL_PTP_GetObject(s.session, handle, buffer.data(), &length) != 0 || length != size) {
            state.SkipWithError("GetObject failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

} // namespace

BENCHMARK(BM_DvlGetObject64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DvlGetObjectSmallIntoLargeBuffer)->Unit(benchmark::kMillisecond)->Iterations(5);
