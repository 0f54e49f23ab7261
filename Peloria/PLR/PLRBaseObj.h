// Base of the core's shared model objects: a reference count that starts at 1; the last Release
// deletes the object.
#pragma once

#include <atomic>
#include <cstdint>

#include "CriticalSection.h"

class PLRBaseObj {
public:
    PLRBaseObj();
    virtual ~PLRBaseObj();
    PLRBaseObj(const PLRBaseObj&) = delete;
    PLRBaseObj& operator=(const PLRBaseObj&) = delete;

    // The count after the increment.
    uint32_t AddRef();
    void Release();

private:
    std::atomic<uint32_t> m_refCount;
};
