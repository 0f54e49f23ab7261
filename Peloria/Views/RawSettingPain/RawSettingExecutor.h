// A serial queue the panel is lent: the settings queue, on which the core calls made around a
// settings menu run, and the main window's preview executor. Jobs run one at a time, in the order
// they were submitted.
#pragma once

#include <functional>

#include "SerialExecutor.h"

class RawSettingExecutor {
public:
    virtual ~RawSettingExecutor() = default;
    virtual void Submit(std::function<void()> job) = 0;
};

// Returns once `done` holds. On the main thread the event loop turns meanwhile, so a job that waits
// for the main thread can end.
void WaitServingMainThread(const std::function<bool()>& done);

// The application's settings queue: one thread for the whole process.
class SerialRawSettingExecutor : public RawSettingExecutor {
public:
    void Submit(std::function<void()> job) override { m_executor.Submit(std::move(job)); }
    // Returns once every job submitted before the call has run (see WaitServingMainThread).
    void drain();
    static SerialRawSettingExecutor& Process() {
        static SerialRawSettingExecutor instance;
        return instance;
    }

private:
    SerialExecutor m_executor;
};
