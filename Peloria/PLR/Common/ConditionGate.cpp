/*
 * Implements the gate as a flag and an integer guarded by a mutex that is held just for short
 * steps, so the gate belongs to no thread and one thread may unlock what another locked. The
 * blocking calls go through Acquire, which sleeps until the gate is free and, if asked, the
 * condition matches. Both unlocks change the state under the mutex and then wake the waiters.
 */
#include "ConditionGate.h"

#include "BlockingScope.h"

bool ConditionGate::Acquire(const int* condition, const std::chrono::steady_clock::time_point* deadline) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto ready = [this, condition] {
        return !m_locked && (condition == nullptr || m_condition == *condition);
    };
    // The pool hooks are called only when the caller really has to wait; a free gate is taken
    // without them.
    if (!ready()) {
        BlockingScope blocking;
        if (deadline == nullptr)
            m_changed.wait(lock, ready);
        else if (!m_changed.wait_until(lock, *deadline, ready))
            return false;
    }
    m_locked = true;
    return true;
}

void ConditionGate::Lock() {
    Acquire(nullptr, nullptr);
}

void ConditionGate::LockWhenCondition(int condition) {
    Acquire(&condition, nullptr);
}

bool ConditionGate::LockBefore(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    return Acquire(nullptr, &deadline);
}

bool ConditionGate::LockWhenConditionBefore(int condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    return Acquire(&condition, &deadline);
}

bool ConditionGate::TryLock() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_locked)
        return false;
    m_locked = true;
    return true;
}

bool ConditionGate::TryLockWhenCondition(int condition) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_locked || m_condition != condition)
        return false;
    m_locked = true;
    return true;
}

void ConditionGate::Unlock() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_locked = false;
    }
    // Waiters may want different conditions; waking just one could pick a thread that cannot
    // proceed and leave a ready one asleep.
    m_changed.notify_all();
}

void ConditionGate::UnlockWithCondition(int condition) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_locked = false;
        m_condition = condition;
    }
    m_changed.notify_all();
}

int ConditionGate::Condition() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_condition;
}
