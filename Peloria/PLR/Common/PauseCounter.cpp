/*
 * Counts live pauses under one mutex and lets a worker block until the count is zero or a stop is
 * set. Pause hands out a token whose release calls Resume; Resume and Stop both notify, and the
 * waiter then tests its condition again. Nothing here clears a stop.
 */
#include "PauseCounter.h"

#include "BlockingScope.h"

PauseToken& PauseToken::operator=(PauseToken&& other) noexcept {
    if (this != &other) {
        // The pause held so far is given back before the other is taken over; on self-assignment
        // that would lose it, hence the check above.
        Release();
        m_owner = other.m_owner;
        other.m_owner = nullptr;
    }
    return *this;
}

void PauseToken::Release() {
    if (m_owner != nullptr) {
        m_owner->Resume();
        m_owner = nullptr;
    }
}

PauseToken PauseCounter::Pause() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_count;
    return PauseToken(this);
}

void PauseCounter::Resume() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_count;
    }
    m_changed.notify_all();
}

bool PauseCounter::IsPaused() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count > 0;
}

int PauseCounter::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

bool PauseCounter::WaitWhilePaused() {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto ready = [this] { return m_stopped || m_count == 0; };
    if (!ready()) {
        BlockingScope blocking;
        m_changed.wait(lock, ready);
    }
    // A stop outranks the count: stopped with two tokens alive still returns at once, with false.
    return !m_stopped;
}

void PauseCounter::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

bool PauseCounter::IsStopped() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}
