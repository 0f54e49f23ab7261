// What the application is busy with: one small code that panes, dialogs and menus read to refuse a
// command that would collide with the running activity. The setter refuses some changes and
// stores some codes as others, so that a late "finished" or "preview" cannot overwrite a running
// conversion, profile job, picker or crop mode.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

enum ProcessingStatusCode : int32_t {
    ProcessingStatusIdle = 1,
    ProcessingStatusUpdatingPreview = 2,
    ProcessingStatusConverting = 3,
    ProcessingStatusConvertStopped = 4,
    ProcessingStatusLoadingPreview = 5,
    ProcessingStatusProfileJob = 6,
    ProcessingStatusProfileJobDone = 7,
    ProcessingStatusSplitModeAnimating = 8,
    ProcessingStatusSelectingFolder = 9,
    ProcessingStatusSavingCopies = 10,
    ProcessingStatusConfirmingDelete = 11,
    ProcessingStatusDeleting = 12,
    ProcessingStatusDialogOpen = 13,
    ProcessingStatusSettingDialogOpen = 14,
    ProcessingStatusSettingDialogClosed = 15,
    ProcessingStatusRating = 16,
    ProcessingStatusRatingDone = 17,
    ProcessingStatusCopyToCustomSettings = 18,
    ProcessingStatusConfirmFavoritesConvert = 19,
    ProcessingStatusConvertingFavorites = 20,
    ProcessingStatusCropMode = 21,
    ProcessingStatusCropModeReserved = 22,
    ProcessingStatusRefreshingThumbnails = 23,
};

// Whether the code is one of the crop mode's.
inline bool IsCropStatus(int32_t status) {
    return status == ProcessingStatusCropMode || status == ProcessingStatusCropModeReserved;
}

class ProcessingStatus {
public:
    // Whether the main window's progress indicator is hidden: a finished profile job then leaves
    // the application idle, otherwise a preview is still being developed.
    using IndicatorHiddenQuery = std::function<bool()>;

    // Called, on the thread that set it, each time the setter turns the code idle from another
    // one: a request that found the application busy asks again, the window follows the end of
    // whatever ran. A handler may still be called once from a setter that was running when it was
    // removed, so it reaches its owner only through something that outlives this.
    using IdleHandler = std::function<void()>;

    // Keeps a handler added while it lives. It may outlive the status (the main window outlives the
    // delegate that owns it): its end then removes nothing.
    class IdleRegistration {
    public:
        IdleRegistration() = default;
        ~IdleRegistration() { reset(); }
        IdleRegistration(IdleRegistration&& other) noexcept;
        IdleRegistration& operator=(IdleRegistration&& other) noexcept;
        IdleRegistration(const IdleRegistration&) = delete;
        IdleRegistration& operator=(const IdleRegistration&) = delete;
        void reset();

    private:
        friend class ProcessingStatus;
        struct Handlers;
        std::weak_ptr<Handlers> m_handlers;
        int m_key = 0;
    };

    ProcessingStatus();
    ~ProcessingStatus();
    void setIndicatorHiddenQuery(IndicatorHiddenQuery query);
    [[nodiscard]] IdleRegistration addIdleHandler(IdleHandler handler);

    void setProcessingStatus(int32_t status);
    // Read without the lock: the code is a single atomic word that batch threads also write.
    int32_t getProcessingStatus() const { return m_status.load(); }
    // Stores the code as it is, without the setter's rules (the successful launch sets idle so).
    void storeProcessingStatus(int32_t status) { m_status.store(status); }
    bool isCroppingProcess() const;

private:
    // The setter's rules, under the lock; stores the code it turns into and tells whether it
    // changed.
    bool setLocked(int32_t& status);

    std::recursive_mutex m_lock;
    std::atomic<int32_t> m_status{0};
    IndicatorHiddenQuery m_indicatorHidden;
    std::shared_ptr<IdleRegistration::Handlers> m_idleHandlers;
};
