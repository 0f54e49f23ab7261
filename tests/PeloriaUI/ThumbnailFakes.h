// Stand-ins for the thumbnail strip's tests: a dispatcher whose jobs wait for the test, and the
// scroll area around the document view.
#pragma once

#include <gtest/gtest.h>

#include <deque>

#include "Dispatcher.h"
#include "Views/ThumbnailPain/ThumbnailDocumentView.h"

namespace thumbtest {

// Main-thread jobs and background jobs wait until the test runs them; synchronous main-thread
// calls run at once.
class ManualDispatcher : public Dispatcher {
public:
    void PostToMain(DispatchJob job) override { m_jobs.push_back(std::move(job)); }
    void SyncOnMain(DispatchJob job) override { job(); }
    void PostToBackground(DispatchJob job) override { m_jobs.push_back(std::move(job)); }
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

class FakeHost : public ThumbnailDocumentHost {
public:
    QRectF clipBounds() const override { return m_bounds; }
    void setClipBoundsOrigin(const QPointF& origin) override { m_bounds.moveTopLeft(origin); }
    void documentFrameChanged(const QRectF& frame) override {
        m_frame = frame;
        ++m_frameChanges;
    }
    void cellAdded(ItemCell&) override {}
    void cellRemoved(ItemCell&) override {}

    QRectF m_bounds{0, 0, 350, 100};
    QRectF m_frame;
    int m_frameChanges = 0;
};

} // namespace thumbtest
