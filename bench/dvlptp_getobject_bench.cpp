// DVL_PTP_GetObject of a 64 MiB object from the simulated camera at 512-byte packets, in bytes per second.
#include <benchmark/benchmark.h>

#include "DVLPTP.h"
#include "PtpResponder.h"

namespace {

void BM_DvlGetObject64MiB(benchmark::State& state) {
    const size_t size = 64u << 20;
    auto bus = dvlptptest::InstallSimBus(dvlptp::PtpTimeouts{});
    auto camera = bus->Plug(dvlptptest::CameraIdentity(), 512);
    dvlptptest::Bytes content(size);
    for (size_t i = 0; i < size; ++i) {
        content[i] = uint8_t(i * 131);
    }
    const uint32_t handle = camera->AddObject(std::move(content));
    DVL_Init();
    DVL_USB_ENUM filter{};
    const void* device = nullptr;
    DVL_EnumDevice(&filter, nullptr, &device, 1);
    void* session = DVL_Open(device);
    DVL_PTP_OpenSession(session);
    std::vector<uint8_t> buffer(size);
    for (auto _ : state) {
        uint32_t length = uint32_t(size);
        if (DVL_PTP_GetObject(session, handle, buffer.data(), &length) != 0 || length != size) {
            state.SkipWithError("GetObject failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    DVL_Close(session);
    DVL_Exit();
    dvlptp::SetUsbBackendFactory(nullptr);
}

} // namespace

BENCHMARK(BM_DvlGetObject64MiB)->Unit(benchmark::kMillisecond);
