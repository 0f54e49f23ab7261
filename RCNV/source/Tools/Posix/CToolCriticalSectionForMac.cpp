/*
 * Guards with one mutex that the main thread polls and other threads block on; each successful
 * enter needs one leave from the same thread.
 */
#include "CToolCriticalSectionForMac.h"

#include <system_error>

#include "CDebugLogMac.h"
#include "Platform/Platform.h"

CToolCriticalSectionForMac::CToolCriticalSectionForMac() {
    DEBUG_LOG("CToolCriticalSectionForMac");
}

CToolCriticalSectionForMac::~CToolCriticalSectionForMac() {
    DEBUG_LOG("~CToolCriticalSectionForMac");
}

bool CToolCriticalSectionForMac::EnterCriticalSection() {
    // Written before waiting, so the log's own lock is never taken inside this one in the other order.
    DEBUG_LOG("CToolCriticalSectionForMac::EnterCriticalSection");
    if (Platform::IsMainThread()) {
        Platform::ServeAtLockEntry();
        // The slice runs only after a failed attempt, so a free mutex is taken without delay.
        while (!m_mutex.try_lock())
            Platform::RunFor(kMainThreadSlice);
        return true;
    }
    try {
        m_mutex.lock();
        return true;
    } catch (const std::system_error&) {
        // The mutex is not held here, so the caller must not leave.
        return false;
    }
}

bool CToolCriticalSectionForMac::LeaveCriticalSection() {
    DEBUG_LOG("CToolCriticalSectionForMac::LeaveCriticalSection");
    m_mutex.unlock();
    return true;
}
