// The library's process-wide state behind the exported functions.
#pragma once

#include <atomic>
#include <cstdint>

#include "DeviceLayerWrapper.h"
#include "ListDev.h"
#include "SocketWrapper.h"

namespace dvlptp {

extern CDeviceLayerWrapper* g_pDevMng;
extern CListDev* g_pListDev;
extern CSocketWrapper* g_pSockeMng;
extern std::atomic<uint32_t> g_dwLastError;

constexpr uint32_t kDvlFailure = 0xFFFFFFFF;
constexpr uint32_t kDvlErrEntry = 0xffff;
constexpr uint32_t kDvlErrBadArgument = 129;
constexpr uint32_t kDvlErrNotInitialised = 130;

// The session behind a handle that is open; null (with the library's last error set) otherwise.
CPTPController* prepPTPController(void* session);

} // namespace dvlptp
