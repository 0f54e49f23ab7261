#include "PLRBaseObj.h"

PLRBaseObj::PLRBaseObj() {
    m_refCount.exchange(1);
}

PLRBaseObj::~PLRBaseObj() = default;

// The count is atomic and taken without a lock: a lock entered on the main thread may serve posted
// work, and references are taken inside the registry's lookups, where that work could change the
// registry under its caller.
uint32_t PLRBaseObj::AddRef() {
    return m_refCount.fetch_add(1) + 1;
}

void PLRBaseObj::Release() {
    // Exactly one holder sees the count reach zero.
    if (m_refCount.fetch_sub(1) == 1)
        delete this;
}
