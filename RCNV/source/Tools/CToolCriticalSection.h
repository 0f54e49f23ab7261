// The lock interface of the library; the base class locks nothing.
#pragma once

class CToolCriticalSection {
public:
    CToolCriticalSection() = default;
    virtual ~CToolCriticalSection() = default;
    CToolCriticalSection(const CToolCriticalSection&) = delete;
    CToolCriticalSection& operator=(const CToolCriticalSection&) = delete;

    virtual bool EnterCriticalSection() { return true; }
    virtual bool LeaveCriticalSection() { return true; }
};
