// A dispatcher whose main-thread and background jobs wait until the test runs them; synchronous
// main-thread calls run at once.
#pragma once

#include <gtest/gtest.h>

#include <deque>

#include "Dispatcher.h"
#include "Platform/Platform.h"

namespace testsupport {

class ManualDispatcher : public Dispatcher {
public:
    void PostToMain(DispatchJob job) override { m_jobs.push_back(std::move(job)); }
    void SyncOnMain(DispatchJob job) override { job(); }
    void PostToBackground(DispatchJob job) override {
        m_jobs.push_back([job = std::move(job)] {
            Platform::WorkerStandIn worker;
            job();
        });
    }
    // Bounded, so that a pass that keeps asking for more cannot hang the test.
    void RunAll() {
        for (int i = 0; i < 1000 && !m_jobs.empty(); ++i) {
            DispatchJob job = std::move(m_jobs.front());
            m_jobs.pop_front();
            job();
        }
        EXPECT_TRUE(m_jobs.empty());
    }
    std::deque<DispatchJob> m_jobs;
};

} // namespace testsupport
