// One-shot and repeating timers whose jobs run on the main thread. The settings table and the
// colour-temperature list take them as an interface so that tests can drive time by hand.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

class MainThreadTimers {
public:
    using TimerId = uint64_t; // 0 is never a timer
    using Job = std::function<void()>;
    virtual ~MainThreadTimers() = default;
    virtual TimerId ScheduleOnce(std::chrono::milliseconds delay, Job job) = 0;
    virtual TimerId ScheduleRepeating(std::chrono::milliseconds interval, Job job) = 0;
    // Unknown, finished and cancelled timers are ignored; a job may cancel its own timer.
    virtual void Cancel(TimerId id) = 0;
    // The wall clock as the timers see it.
    virtual std::chrono::system_clock::time_point Now() const = 0;
};

// Qt timers of the calling (main) thread; pending ones stop with the object.
class QtMainThreadTimers : public MainThreadTimers {
public:
    QtMainThreadTimers();
    ~QtMainThreadTimers() override;
    QtMainThreadTimers(const QtMainThreadTimers&) = delete;
    QtMainThreadTimers& operator=(const QtMainThreadTimers&) = delete;

    TimerId ScheduleOnce(std::chrono::milliseconds delay, Job job) override;
    TimerId ScheduleRepeating(std::chrono::milliseconds interval, Job job) override;
    void Cancel(TimerId id) override;
    std::chrono::system_clock::time_point Now() const override;

private:
    TimerId Start(std::chrono::milliseconds interval, bool repeating, Job job);

    TimerId m_next = 0;
    std::map<TimerId, std::unique_ptr<QTimer>> m_timers;
};
