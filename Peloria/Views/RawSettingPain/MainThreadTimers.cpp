/*
 * Runs jobs from QTimer timeouts, with one map entry per live timer under an increasing id. Both
 * kinds of schedule go through Start; an entry leaves the map when its one-shot job has run or
 * when Cancel is called. In both cases the QTimer is deleted through the event loop, as it may
 * still be emitting its signal.
 */
#include "MainThreadTimers.h"

#include <QTimer>

#include <algorithm>

// Defined here, where QTimer is complete; the header only declares it, and destroying the map's
// unique_ptrs needs the full type.
QtMainThreadTimers::QtMainThreadTimers() = default;
QtMainThreadTimers::~QtMainThreadTimers() = default;

MainThreadTimers::TimerId QtMainThreadTimers::ScheduleOnce(std::chrono::milliseconds delay, Job job) {
    return Start(delay, false, std::move(job));
}

MainThreadTimers::TimerId QtMainThreadTimers::ScheduleRepeating(std::chrono::milliseconds interval, Job job) {
    return Start(interval, true, std::move(job));
}

MainThreadTimers::TimerId QtMainThreadTimers::Start(std::chrono::milliseconds interval, bool repeating,
                                                    Job job) {
    const TimerId id = ++m_next;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(!repeating);
    timer->setTimerType(Qt::PreciseTimer);
    // A job may cancel its own timer: the timer is dropped only after the job has returned.
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id, repeating, job = std::move(job)] {
        job();
        if (!repeating) {
            auto found = m_timers.find(id);
            if (found != m_timers.end())
                found->second.release()->deleteLater();
            // If the job cancelled its own timer, the entry is already gone and this erase does
            // nothing.
            m_timers.erase(id);
        }
    });
    // A negative delay becomes 0. The timeout comes from the event loop, so the map entry added
    // next exists before the job can run.
    timer->start(std::max(interval, std::chrono::milliseconds(0)));
    m_timers.emplace(id, std::move(timer));
    return id;
}

void QtMainThreadTimers::Cancel(TimerId id) {
    auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;
    // Stopped at once, since the deferred deletion would otherwise leave time for another timeout.
    found->second->stop();
    // The timer may be inside its own job.
    found->second.release()->deleteLater();
    m_timers.erase(found);
}

std::chrono::system_clock::time_point QtMainThreadTimers::Now() const {
    return std::chrono::system_clock::now();
}
