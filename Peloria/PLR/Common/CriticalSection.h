// The core's recursive lock object; on the main thread a waiter keeps the run loop turning.
#pragma once

#include "WinHandle.h"

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&m_criticalSection); }
    ~CriticalSection() { DeleteCriticalSection(&m_criticalSection); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { EnterCriticalSection(&m_criticalSection); }
    bool TryEnter() { return TryEnterCriticalSection(&m_criticalSection); }
    void Leave() { LeaveCriticalSection(&m_criticalSection); }
    CRITICAL_SECTION* Native() { return &m_criticalSection; }

private:
    CRITICAL_SECTION m_criticalSection;
};

// Enters a critical section for the lifetime of the object.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& cs) : CriticalSectionLock(cs.Native()) {}
    explicit CriticalSectionLock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~CriticalSectionLock() { LeaveCriticalSection(m_cs); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};
