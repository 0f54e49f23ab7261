/*
 * Filters and translates a requested status code under m_lock, stores it in an atomic, and calls
 * the idle handlers when the code has turned idle. The handlers sit in a table with its own mutex,
 * which the status owns and registrations reach through a weak pointer. Where both locks are
 * needed, m_lock is taken first.
 */
#include "ProcessingStatus.h"

#include <utility>
#include <vector>

void ProcessingStatus::setIndicatorHiddenQuery(IndicatorHiddenQuery query) {
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_indicatorHidden = std::move(query);
}

struct ProcessingStatus::IdleRegistration::Handlers {
    std::mutex lock;
    std::map<int, IdleHandler> byKey;
    // Keys start at 1, so the 0 of an empty registration matches no handler.
    int nextKey = 1;
};

ProcessingStatus::IdleRegistration::IdleRegistration(IdleRegistration&& other) noexcept
    : m_handlers(std::move(other.m_handlers)), m_key(std::exchange(other.m_key, 0)) {}

ProcessingStatus::IdleRegistration&
ProcessingStatus::IdleRegistration::operator=(IdleRegistration&& other) noexcept {
    if (this != &other) {
        // The handler held so far is removed first; once m_key is overwritten nothing could find
        // it in the table.
        reset();
        m_handlers = std::move(other.m_handlers);
        m_key = std::exchange(other.m_key, 0);
    }
    return *this;
}

void ProcessingStatus::IdleRegistration::reset() {
    // The lock yields null once the status and its table are gone, and then there is nothing to
    // erase.
    if (const std::shared_ptr<Handlers> handlers = m_handlers.lock()) {
        const std::lock_guard<std::mutex> guard(handlers->lock);
        handlers->byKey.erase(m_key);
    }
    m_handlers.reset();
    m_key = 0;
}

ProcessingStatus::ProcessingStatus() : m_idleHandlers(std::make_shared<IdleRegistration::Handlers>()) {}

ProcessingStatus::~ProcessingStatus() = default;

ProcessingStatus::IdleRegistration ProcessingStatus::addIdleHandler(IdleHandler handler) {
    // Declared before the guard, so that if emplace throws, the guard lets go of the mutex before
    // this object's reset() takes it.
    IdleRegistration registration;
    const std::lock_guard<std::mutex> guard(m_idleHandlers->lock);
    registration.m_key = m_idleHandlers->nextKey++;
    registration.m_handlers = m_idleHandlers;
    m_idleHandlers->byKey.emplace(registration.m_key, std::move(handler));
    return registration;
}

void ProcessingStatus::setProcessingStatus(int32_t status) {
    std::vector<IdleHandler> idle;
    {
        const std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!setLocked(status))
            return;
        if (status == ProcessingStatusIdle) {
            const std::lock_guard<std::mutex> handlers(m_idleHandlers->lock);
            for (const auto& [key, handler] : m_idleHandlers->byKey)
                idle.push_back(handler);
        }
    }
    // Outside the lock: a handler may post work that sets the code again.
    for (const IdleHandler& handler : idle)
        if (handler)
            handler();
}

// The refusals test the code as requested, before it is translated. While converting (3), a plain
// idle (1) is refused, but ConvertStopped (4) passes, is stored as 1 and sets off the handlers.
// The result goes back through the reference, for the caller to compare with idle.
bool ProcessingStatus::setLocked(int32_t& status) {
    const int32_t current = m_status.load();
    switch (current) {
    case ProcessingStatusConverting:
        if (status == ProcessingStatusIdle || status == ProcessingStatusUpdatingPreview ||
            status == ProcessingStatusLoadingPreview)
            return false;
        break;
    case ProcessingStatusProfileJob:
    case ProcessingStatusSettingDialogOpen:
        if (status == ProcessingStatusIdle || status == ProcessingStatusUpdatingPreview)
            return false;
        break;
    case ProcessingStatusCropMode:
    case ProcessingStatusCropModeReserved:
        if (status == ProcessingStatusLoadingPreview)
            return false;
        break;
    default:
        break;
    }
    switch (status) {
    case ProcessingStatusConvertStopped:
    case ProcessingStatusSettingDialogClosed:
    case ProcessingStatusRatingDone:
        status = ProcessingStatusIdle;
        break;
    case ProcessingStatusProfileJobDone:
        // Without a query the indicator counts as hidden. The query runs with m_lock held; the
        // mutex is recursive, so the query may call the setter on the same thread.
        status = (!m_indicatorHidden || m_indicatorHidden()) ? ProcessingStatusIdle
                                                             : ProcessingStatusUpdatingPreview;
        break;
    default:
        break;
    }
    // A code set again is no change: only a turn to idle calls the handler.
    return m_status.exchange(status) != status;
}

bool ProcessingStatus::isCroppingProcess() const {
    return IsCropStatus(m_status.load());
}
