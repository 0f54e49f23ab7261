// Stand-ins for the thumbnail strip's tests: a dispatcher whose jobs wait for the test, the scroll
// area around the document view, and a log of the read budget's steps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "ManualDispatcher.h"
#include "Views/ThumbnailPain/ThumbnailDocumentView.h"
#include "Views/ThumbnailPain/ThumbnailReader.h"

namespace thumbtest {

using testsupport::ManualDispatcher;

// Stands in for the scroll area and records read-budget steps so tests can check them. The host
// keeps the last bounds and frame it was given. A log registers a static callback, which appends
// each step under a mutex and wakes waiting tests; its queries take the same mutex.
class FakeHost : public ThumbnailDocumentHost {
public:
    QRectF clipBounds() const override { return m_bounds; }
    // Moves the rectangle without resizing it: an origin of (0, 40) leaves it 350 by 100.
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

// What the read budgets' watch tells, in order, while the log lives.
class ReadBudgetLog {
public:
    using Step = ThumbnailReadBudget::Step;
    using Entry = std::pair<Step, uint64_t>;

    // Old steps go before the watch is set, so counts start at zero. All logs share one list and
    // one watch: a second log empties the first one's steps, and its destructor stops recording
    // for both.
    ReadBudgetLog() {
        std::lock_guard<std::mutex> lock(State().lock);
        State().steps.clear();
        ThumbnailReadBudget::SetWatch(&Record);
    }
    ~ReadBudgetLog() { ThumbnailReadBudget::SetWatch(nullptr); }
    ReadBudgetLog(const ReadBudgetLog&) = delete;
    ReadBudgetLog& operator=(const ReadBudgetLog&) = delete;

    // Returns a copy, so a caller can loop over it while readers append.
    std::vector<Entry> steps() const {
        std::lock_guard<std::mutex> lock(State().lock);
        return State().steps;
    }
    size_t count(Step step) const {
        std::lock_guard<std::mutex> lock(State().lock);
        return CountOf(step);
    }
    // Bounded: false when fewer such steps came within the time.
    bool waitFor(Step step, size_t count, std::chrono::seconds timeout = std::chrono::seconds(60)) const {
        std::unique_lock<std::mutex> lock(State().lock);
        // Counts from the log's start, not from this call: steps already recorded can satisfy it
        // at once.
        return State().changed.wait_for(lock, timeout, [&] { return CountOf(step) >= count; });
    }
    Entry last() const {
        std::lock_guard<std::mutex> lock(State().lock);
        // With nothing recorded, the largest uint64_t stands in for the bytes, so an empty log
        // never equals {Given, 0}.
        return State().steps.empty() ? Entry{Step::Given, ~uint64_t{0}} : State().steps.back();
    }

private:
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<Entry> steps;
    };
    static Shared& State() {
        static Shared shared;
        return shared;
    }
    // The caller must hold the lock; taking it here would lock a non-recursive mutex twice.
    static size_t CountOf(Step step) {
        return static_cast<size_t>(std::count_if(State().steps.begin(), State().steps.end(),
                                                 [&](const Entry& entry) { return entry.first == step; }));
    }
    static void Record(Step step, uint64_t heldBytes) {
        std::lock_guard<std::mutex> lock(State().lock);
        State().steps.emplace_back(step, heldBytes);
        State().changed.notify_all();
    }
};

} // namespace thumbtest
