#include "PLRBaseObj.h"

PLRBaseObj::PLRBaseObj() {
    m_refCount.exchange(1);
}

PLRBaseObj::~PLRBaseObj() = default;

uint32_t PLRBaseObj::AddRef() {
    CriticalSectionLock lock(m_refLock);
    return m_refCount.fetch_add(1) + 1;
}

void PLRBaseObj::Release() {
    uint32_t count;
    {
        CriticalSectionLock lock(m_refLock);
        count = m_refCount.fetch_sub(1) - 1;
    }
    // Decided on the value read under the lock, and only after leaving it, so exactly one holder
    // deletes and the lock is never destroyed while held.
    if (count == 0)
        delete this;
}
