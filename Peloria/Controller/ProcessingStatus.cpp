#include "ProcessingStatus.h"

void ProcessingStatus::setIndicatorHiddenQuery(IndicatorHiddenQuery query) {
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_indicatorHidden = std::move(query);
}

void ProcessingStatus::setIdleHandler(IdleHandler handler) {
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_idleHandler = std::move(handler);
}

void ProcessingStatus::setProcessingStatus(int32_t status) {
    IdleHandler idle;
    {
        const std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!setLocked(status))
            return;
        if (status == ProcessingStatusIdle)
            idle = m_idleHandler;
    }
    // Outside the lock: the handler may post work that sets the code again.
    if (idle)
        idle();
}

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
