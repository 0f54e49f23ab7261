// Records the folder observer's notifications with their arguments copied, and waits for them with a
// bound.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "NotifyCallback.h"

namespace observetest {

using namespace std::chrono_literals;

// Which fields are filled depends on the code; the rest keep their defaults, so an empty string
// means that the code does not use that field, while a null argument is stored as "<null>".
struct Event {
    NotifyCode code = 0;
    int64_t number = 0; // the result of NOTIFY_FILE_ERROR
    std::string first, second, third;
    uint64_t added = 0, removed = 0;

    // "1000(120,0)", "1002(-1)" or the code alone: what a sequence is compared by.
    std::string Brief() const {
        // The longest form has eight hex digits, two counts of up to 20 digits and three
        // punctuation marks. With the terminator that is 52 bytes, so nothing is cut off.
        char text[64];
        if (code == NOTIFY_FILES_CHANGED)
            std::snprintf(text, sizeof text, "%x(%llu,%llu)", code, static_cast<unsigned long long>(added),
                          static_cast<unsigned long long>(removed));
        else if (code == NOTIFY_FILE_ERROR)
            std::snprintf(text, sizeof text, "%x(%lld)", code, static_cast<long long>(number));
        else
            std::snprintf(text, sizeof text, "%x", code);
        return text;
    }
};

inline std::vector<std::string> Briefs(const std::vector<Event>& events) {
    std::vector<std::string> briefs;
    for (const Event& event : events)
        briefs.push_back(event.Brief());
    return briefs;
}

class Recorder {
public:
    // Static, so that it can be handed over as a plain function pointer. The self argument must be
    // the Recorder itself, and it has to outlive the last notification.
    static void Callback(NotifyCode code, void* self, intptr_t arg1, intptr_t arg2, intptr_t arg3) {
        static_cast<Recorder*>(self)->Record(code, arg1, arg2, arg3);
    }

    std::vector<Event> Events() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // Take Size() before an action and pass it here afterwards to get the later events alone. With
    // 3 events recorded, 3 or more gives an empty list instead of an iterator past the end.
    std::vector<Event> EventsFrom(size_t first) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return first < m_events.size()
                   ? std::vector<Event>(m_events.begin() + static_cast<long>(first), m_events.end())
                   : std::vector<Event>();
    }
    size_t Size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.size();
    }
    size_t Count(NotifyCode code) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return CountLocked(code);
    }
    // True once at least count events of the code were recorded; false after the limit.
    bool WaitFor(NotifyCode code, size_t count, std::chrono::milliseconds limit = 20s) const {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is tested before the first wait, so events that are already recorded count
        // at once. Waiting releases the mutex, which lets Record append.
        return m_changed.wait_for(lock, limit, [&] { return CountLocked(code) >= count; });
    }

private:
    void Record(NotifyCode code, intptr_t arg1, intptr_t arg2, intptr_t arg3) {
        (void)arg3;
        Event event;
        event.code = code;
        auto text = [](intptr_t arg) {
            return arg != 0 ? std::string(reinterpret_cast<const char*>(arg)) : "<null>";
        };
        // These arguments point to a std::string object, not to characters as in the lambda above;
        // swapping the two would read the wrong memory.
        auto string = [](intptr_t arg) {
            return arg != 0 ? *reinterpret_cast<const std::string*>(arg) : "<null>";
        };
        switch (code) {
        case NOTIFY_FOLDER_INVALID:
        case NOTIFY_FOLDER_SEARCH_PROGRESS:
        case NOTIFY_FOLDER_SEARCH_FINISHED:
        case NOTIFY_PROFILE_DELETE_FAILED:
            event.first = text(arg1);
            break;
        case NOTIFY_FILE_ERROR:
            // Here arg1 is the number itself and not a pointer, so the texts go to second and
            // third and first stays empty.
            event.number = static_cast<int64_t>(arg1);
            event.second = text(arg2);
            event.third = text(arg3);
            break;
        case NOTIFY_RELOAD_THUMBNAILS:
            event.first = string(arg1);
            break;
        case NOTIFY_FILE_UPDATED:
            event.first = string(arg1);
            event.second = string(arg2);
            break;
        case NOTIFY_FILES_CHANGED: {
            // Two adjacent 64-bit counts, added before removed. The pointer is read without a null
            // check.
            const auto* counts = reinterpret_cast<const uint64_t*>(arg1);
            event.added = counts[0];
            event.removed = counts[1];
            break;
        }
        default:
            break;
        }
        {
            // The lock ends with this block, before the notification, so a woken waiter does not
            // run straight into a held mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(std::move(event));
        }
        m_changed.notify_all();
    }
    // The caller must hold m_mutex. It is not recursive, so WaitFor's condition has to use this
    // and not Count.
    size_t CountLocked(NotifyCode code) const {
        size_t count = 0;
        for (const Event& event : m_events)
            count += event.code == code ? 1 : 0;
        return count;
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Event> m_events;
};

} // namespace observetest
