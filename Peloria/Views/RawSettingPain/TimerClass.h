// One process-wide one-shot timer for delayed work on the main thread: arming replaces a pending
// one, and the block runs once.
#pragma once

#include <chrono>
#include <functional>

class MainThreadTimers;

class TimerClass {
public:
    using Block = std::function<void()>;
    using Date = std::chrono::system_clock::time_point;

    static void setTimer(Date fireDate, Block block);
    static void asyncAfterDelay(double seconds, Block block);
    static void asyncAfterDate(Date date, Block block);
    static void cancelTimer();
    // The timers behind it (main thread); null goes back to the process's Qt timers.
    static void setTimers(MainThreadTimers* timers);
};
