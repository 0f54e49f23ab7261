/*
 * Counts a job from before it is queued until it ends, which drain() waits for.
 */
#include "PreviewExecutor.h"

void PreviewExecutor::Submit(std::function<void()> job) {
    m_pending.fetch_add(1);
    m_submitted.fetch_add(1);
    m_executor.Submit([this, job = std::move(job)] {
        // The destructor also uncounts when job() unwinds.
        struct Done {
            std::atomic<int>& pending;
            ~Done() { pending.fetch_sub(1); }
        } done{m_pending};
        job();
    });
}

void PreviewExecutor::drain() {
    WaitServingMainThread([this] { return m_pending.load() == 0; });
}
