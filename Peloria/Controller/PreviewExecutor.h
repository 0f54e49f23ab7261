// The main window's preview executor: one worker on which every library step of the preview runs
// in request order, and with it every change that the settings panel makes to the settings of the
// file in the camera, so that neither interleaves with a development.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "SerialExecutor.h"
#include "Views/RawSettingPain/RawSettingExecutor.h"

class PreviewExecutor : public RawSettingExecutor {
public:
    // Every submitted job runs, also while the window closes: some write the user's files.
    void Submit(std::function<void()> job) override;
    // Main thread: returns once nothing is queued or running, jobs submitted meanwhile included. The
    // event loop turns while it waits, so a job that waits for the main thread can end.
    void drain();
    // Whether no job is queued or running, and how many were ever submitted: two looks that both
    // see it idle and the same count saw nothing pass through between them.
    bool idle() const { return m_pending.load() == 0; }
    uint64_t submitted() const { return m_submitted.load(); }

private:
    std::atomic<int> m_pending{0};
    std::atomic<uint64_t> m_submitted{0};
    // Last member: its thread is joined before the counter goes.
    SerialExecutor m_executor;
};
