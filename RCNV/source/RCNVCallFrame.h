// The frame every RCNV_* export runs in, so that an export is its lines and its core call:
//
//   RCNVResultCode RCNV_SendImage(char* pFilepath) {
//       return RCNVCallFrame(
//           [&] { return RCNVFrameLine("--> SendImage(), pFilepath=%s", RCNVLogText(pFilepath)); },
//           [&](RCNVClass& core) { return core.SendImage(pFilepath); },
//           [&](RCNVResultCode result) {
//               return RCNVFrameLine("<-- SendImage(), result=%08lXh, pFilepath=%s", result,
//               RCNVLogText(pFilepath));
//           });
//   }
//
// The frame: no instance answers RCNV_ERR_STATE with no line; otherwise it enters the API lock and
// writes the entry line (API_Start), runs the core call, writes the exit line made from the result
// and leaves the lock (API_End). Nothing escapes: an exception becomes RCNV_ERR_UNKNOWN. Steps
// before and after the core method (a developing status, a dump of the store) belong in the core
// call; RCNVClass::RawDevelopingScope holds the status for the call's lifetime.
#pragma once

#include <string>

#include "CDebugLogMac.h"
#include "RCNV.h"
#include "RCNVClass.h"

enum class RCNVApiLock {
    Take, // every export but RCNV_GetConversionStatus
    None, // polled while another call holds the lock
};

// One entry or exit line; empty, and nothing formatted, while the frame writes no lines.
std::string RCNVFrameLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A text argument of a line: a null pointer prints as the empty text.
inline const char* RCNVLogText(const char* text) {
    return text != nullptr ? text : "";
}

namespace rcnvframe {

template <typename MakeLine> std::string SafeLine(MakeLine&& makeLine) noexcept {
    try {
        return makeLine();
    } catch (...) {
        return {};
    }
}

} // namespace rcnvframe

template <typename EntryLine, typename Core, typename ExitLine>
RCNVResultCode RCNVCallFrame(EntryLine&& entryLine, Core&& core, ExitLine&& exitLine,
                             RCNVApiLock lock = RCNVApiLock::Take) noexcept {
    RCNVClass* rcnv = RCNVClass::GetInstance();
    if (rcnv == nullptr)
        return RCNV_ERR_STATE;
    std::string entry = rcnvframe::SafeLine(entryLine);
    if (lock == RCNVApiLock::Take)
        rcnv->API_Start("%s", entry.c_str());
    else
        rcnv->API_Start_No_Use_CriticalSection("%s", entry.c_str());

    RCNVResultCode result = RCNV_ERR_UNKNOWN;
    try {
        result = core(*rcnv);
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", "RCNVCallFrame");
        result = RCNV_ERR_UNKNOWN;
    }

    std::string exit = rcnvframe::SafeLine([&] { return exitLine(result); });
    if (lock == RCNVApiLock::Take)
        rcnv->API_End("%s", exit.c_str());
    else
        rcnv->API_End_No_Use_CriticalSection("%s", exit.c_str());
    return result;
}
