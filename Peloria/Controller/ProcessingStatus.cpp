#include "ProcessingStatus.h"

void ProcessingStatus::setIndicatorHiddenQuery(IndicatorHiddenQuery query) {
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_indicatorHidden = std::move(query);
}

void ProcessingStatus::setProcessingStatus(int32_t status) {
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    const int32_t current = m_status.load();
    switch (current) {
    case ProcessingStatusConverting:
        if (status == ProcessingStatusIdle || status == ProcessingStatusUpdatingPreview ||
            status == ProcessingStatusLoadingPreview)
            return;
        break;
    case ProcessingStatusProfileJob:
    case ProcessingStatusSettingDialogOpen:
        if (status == ProcessingStatusIdle || status == ProcessingStatusUpdatingPreview)
            return;
        break;
    case ProcessingStatusCropMode:
    case ProcessingStatusCropModeReserved:
        if (status == ProcessingStatusLoadingPreview)
            return;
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
    m_status.store(status);
}

bool ProcessingStatus::isCroppingProcess() const {
    return IsCropStatus(m_status.load());
}
