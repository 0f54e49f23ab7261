// The library's API lock: a non-recursive mutex whose waiter on the main thread keeps the
// application's run loop going.
#pragma once

#include <mutex>

#include "CToolCriticalSection.h"

class CToolCriticalSectionForMac : public CToolCriticalSection {
public:
    CToolCriticalSectionForMac();
    ~CToolCriticalSectionForMac() override;

    // On the main thread: tries the mutex and runs a 5 ms slice of the run loop between attempts,
    // without limit. Elsewhere: blocks. A thread that holds the lock must not enter it again.
    bool EnterCriticalSection() override;
    bool LeaveCriticalSection() override;

    static constexpr double kMainThreadSlice = 0.005;

private:
    std::mutex m_mutex;
};
