// A lock with an integer condition that any thread may unlock, not only the one that locked it:
// lock when the condition has a value, unlock setting a new value.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class ConditionGate {
public:
    explicit ConditionGate(int condition = 0) : m_condition(condition) {}
    ConditionGate(const ConditionGate&) = delete;
    ConditionGate& operator=(const ConditionGate&) = delete;

    void Lock();
    void Unlock();
    void LockWhenCondition(int condition);
    void UnlockWithCondition(int condition);
    bool TryLock();
    bool TryLockWhenCondition(int condition);
    // False when the timeout passed before the gate could be taken.
    bool LockBefore(std::chrono::milliseconds timeout);
    bool LockWhenConditionBefore(int condition, std::chrono::milliseconds timeout);
    int Condition() const;

private:
    bool Acquire(const int* condition, const std::chrono::steady_clock::time_point* deadline);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_locked = false;
    int m_condition;
};
