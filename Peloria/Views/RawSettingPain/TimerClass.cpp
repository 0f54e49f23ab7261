/*
 * Keeps one pending shot for the whole process, held with its timers in a function-local static.
 * setTimer turns a date into a delay and asyncAfterDelay turns it back into a date, so both end in
 * asyncAfterDate, which cancels the pending shot before scheduling the next. A pending id of 0
 * means nothing is armed.
 */
#include "TimerClass.h"

#include "MainThreadTimers.h"

namespace {

struct TimerState {
    MainThreadTimers* timers = nullptr;
    MainThreadTimers::TimerId pending = 0;
};

TimerState& State() {
    static TimerState state;
    return state;
}

MainThreadTimers& Timers() {
    TimerState& state = State();
    if (state.timers == nullptr) {
        static QtMainThreadTimers qtTimers;
        state.timers = &qtTimers;
    }
    return *state.timers;
}

} // namespace

void TimerClass::setTimer(Date fireDate, Block block) {
    const std::chrono::duration<double> delay = fireDate - Timers().Now();
    asyncAfterDelay(delay.count(), std::move(block));
}

void TimerClass::asyncAfterDelay(double seconds, Block block) {
    const auto delay = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(seconds));
    asyncAfterDate(Timers().Now() + delay, std::move(block));
}

void TimerClass::asyncAfterDate(Date date, Block block) {
    MainThreadTimers& timers = Timers();
    TimerState& state = State();
    timers.Cancel(state.pending);
    // Rounded up so the block doesn't run before its date: 0.2 ms left becomes 1 ms, not 0.
    auto delay = std::chrono::ceil<std::chrono::milliseconds>(date - timers.Now());
    if (delay.count() < 0)
        delay = std::chrono::milliseconds(0);
    state.pending = timers.ScheduleOnce(delay, [block = std::move(block)] {
        // Cleared before the block runs: the block may arm the timer again, and clearing
        // afterwards would wipe the new id.
        State().pending = 0;
        block();
    });
}

void TimerClass::cancelTimer() {
    TimerState& state = State();
    if (state.timers != nullptr)
        state.timers->Cancel(state.pending);
    state.pending = 0;
}

void TimerClass::setTimers(MainThreadTimers* timers) {
    // The pending id belongs to the old timers, so it is cancelled there before they are swapped.
    cancelTimer();
    State().timers = timers;
}
