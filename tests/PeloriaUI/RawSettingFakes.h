// Stand-ins for the settings table's tests: a core that records every call, settings executors that
// run at once or when the test drains them, timers driven by hand, and a recording delegate and UI.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <mutex>
#include <map>
#include <string>
#include <vector>

#include "Views/RawSettingPain/MainThreadTimers.h"
#include "Views/RawSettingPain/RawSettingCore.h"
#include "Views/RawSettingPain/RawSettingExecutor.h"
#include "Views/RawSettingPain/RawSettingView.h"

namespace rawsettingtest {

// A camera's settings: per kind an answer, a list and a value; every call is recorded.
class RecordingCore : public RawSettingCore {
public:
    // capResult starts as a failure code, and kinds is a std::map read through operator[], so a
    // kind that no test has set up is created on first use and answers Cap and Get with 0x1003.
    struct Kind {
        int64_t capResult = 0x1003;
        std::vector<int64_t> list;
        int64_t value = 0;
    };
    RecordingCore() {
        // Without a camera only the white balance answers, with empty lists.
        connected = false;
    }
    // A connected camera with a two-value list for every standard kind.
    void ConnectAll() {
        connected = true;
        // The three kinds left out have their own calls further down, so for them the generic Cap
        // and Get go on answering 0x1003 even with a camera connected.
        for (int k = 0; k < kRawSettingKindCount; ++k)
            if (k != RawSettingKindColorMonochrome && k != RawSettingKindWhiteBalance &&
                k != RawSettingKindWhiteBalanceShift)
                kinds[k] = {0, {0, 10}, 0};
        // This has to follow the loop, which has just given the file type the common {0, 10} list.
        // The current value 7 is an entry of the new list.
        kinds[RawSettingKindFileType] = {0, {7, 9, 18}, 7};
        monoResult = 0;
        warmCool = {-20, 35};
        magentaGreen = {-20, 35};
        modes = {2, 4, kWhiteBalanceColorTemperature};
        temps = {5500, 5000, 4500};
        wb = {2, 5000, 0, 0};
    }

    int64_t Cap(RawSettingKind kind, std::vector<int64_t>& list) override {
        const std::lock_guard<std::recursive_mutex> state(m_state);
        // The query is noted before its result is known, so CapCalls counts refused queries as
        // well.
        Record("Cap" + std::to_string(kind));
        const Kind& k = kinds[kind];
        // Entries are appended and the caller's list is not cleared first. A refused query leaves
        // the list as it was.
        if (k.capResult == 0)
            list.insert(list.end(), k.list.begin(), k.list.end());
        return k.capResult;
    }
    int64_t Get(RawSettingKind kind, int64_t& value) override {
        const std::lock_guard<std::recursive_mutex> state(m_state);
        // On failure the caller's value is left untouched. Reads are not recorded, so they do not
        // show up in what a test expects from Calls.
        if (kinds[kind].capResult != 0)
            return 0x1003;
        value = kinds[kind].value;
        return 0;
    }
    int64_t Set(RawSettingKind kind, int64_t value) override {
        const std::lock_guard<std::recursive_mutex> state(m_state);
        Record("Set" + std::to_string(kind) + "=" + std::to_string(value));
        // A non-zero setResult makes the change fail after it was recorded: the test sees the
        // attempt in the log, while a later Get still gives the old value.
        if (setResult != 0)
            return setResult;
        kinds[kind].value = value;
        return 0;
    }
    int64_t CapMonochromaticColor(std::vector<int64_t>& wc, std::vector<int64_t>& rg) override {
        const std::lock_guard<std::recursive_mutex> state(m_state);
        // monoResult decides both the lists and the current pair; SetMonochromaticColor does not
        // look at it and stores its pair in any case.
        if (monoResult != 0)
            return monoResult;
        wc.insert(wc.end(), warmCool.begin(), warmCool.end());
        rg.insert(rg.end(), magentaGreen.begin(), magentaGreen.end());
        return 0;
    }
    int64_t GetMonochromaticColor(int64_t& wc, int64_t& rg) override {
        const std::lock_guard<std::recursive_mutex> state(m_state);
        if (monoResult != 0)
            return monoResult;
        wc = mono[0];
        rg = mono[1];
        return 0;
    }
    int64_t SetMonochromaticColor(int64_t wc, int64_t rg) override {
        const std::lock_guard<std::recursive_mutex> state(m_state);
        Record("SetMono=" + std::to_string(wc) + "," + std::to_string(rg));
        mono = {wc, rg};
        return 0;
    }
    int64_t CapWhiteBalance(std::vector<int64_t>& m, std::vector<int64_t>& t) override {
        const std::lock_guard<std::recursive_mutex> state(m_state);
        // Without a camera this still succeeds and adds nothing to either list, whereas
        // GetWhiteBalance answers 0x1003 in the same state.
        if (connected) {
            m.insert(m.end(), modes.begin(), modes.end());
            t.insert(t.end(), temps.begin(), temps.end());
        }
        return 0;
    }
    int64_t GetWhiteBalance(int64_t& mode, int64_t& temp, int64_t& r, int64_t& b) override {
        const std::lock_guard<std::recursive_mutex> state(m_state);
        if (!connected)
            return 0x1003;
        mode = wb[0];
        temp = wb[1];
        r = wb[2];
        b = wb[3];
        return 0;
    }
    int64_t SetWhiteBalance(int64_t mode, int64_t temp, int64_t r, int64_t b) override {
        const std::lock_guard<std::recursive_mutex> state(m_state);
        Record("SetWB=" + std::to_string(mode) + "," + std::to_string(temp) + "," + std::to_string(r) + "," +
               std::to_string(b));
        // As in Set, a refused change is already in the log at this point and wb keeps its four
        // old values.
        if (setResult != 0)
            return setResult;
        wb = {mode, temp, r, b};
        return 0;
    }
    int64_t PushHistory() override {
        Record("PushHistory");
        return pushResult;
    }
    int64_t SaveRawSettings() override {
        Record("Save");
        return saveResult;
    }
    int64_t LoadRawSettings() override {
        Record("Load");
        return loadResult;
    }
    void readStore(const std::function<void(const std::string& fileID)>& read) override {
        // The callback runs with the state lock held, so no other thread can change the settings
        // or the file ID through the locking methods until it returns. The callback itself may
        // call Cap, Get or Set, because the mutex is recursive.
        const std::lock_guard<std::recursive_mutex> state(m_state);
        read(storeFileID);
    }
    // A change made for another file than the one the settings are of is refused, and recorded.
    bool changeStoreOf(const std::string& fileID, const std::function<void()>& change) override {
        // Comparison and change share one lock, so SetStoreFileID cannot switch the file between
        // them. A false result means that change was not run at all.
        const std::lock_guard<std::recursive_mutex> state(m_state);
        if (fileID != storeFileID) {
            Record("Refused for " + fileID);
            return false;
        }
        change();
        return true;
    }
    int64_t GetFileTypeKind() override { return fileTypeKind; }
    int64_t GetNoiseReductionKind() override { return noiseReductionKind; }
    bool isConnected() override { return connected; }
    int64_t previewTimerInterval() override { return 500; }
    void SetStoreFileID(const std::string& fileID) {
        // Waits for a readStore or changeStoreOf callback running on another thread, so such a
        // callback sees one file from start to end.
        const std::lock_guard<std::recursive_mutex> state(m_state);
        storeFileID = fileID;
    }

    void Record(const std::string& call) {
        // The log has its own mutex, which lets a call be recorded with or without m_state held.
        // Where both are held, m_state is taken first; keep that order, and take no m_state while
        // holding m_lock, or two threads can block each other.
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(call);
    }
    // The calls since the last time, without the capability queries of rebuilds.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<std::string> calls;
        for (const std::string& call : m_calls)
            if (call.rfind("Cap", 0) != 0)
                calls.push_back(call);
        // The capability queries left out of the result are dropped here too, so CapCalls starts
        // again from zero after each Calls.
        m_calls.clear();
        return calls;
    }
    int CapCalls(RawSettingKind kind) {
        std::lock_guard<std::mutex> lock(m_lock);
        int count = 0;
        // The whole text is compared, so kind 1 does not count an entry such as "Cap12". The log
        // is only read, and asking twice gives the same count.
        for (const std::string& call : m_calls)
            count += call == "Cap" + std::to_string(kind) ? 1 : 0;
        return count;
    }

    std::map<int, Kind> kinds;
    int64_t monoResult = 0x1003;
    std::vector<int64_t> warmCool, magentaGreen;
    // The warm-cool value comes first and the magenta-green value second, as SetMonochromaticColor
    // stores them.
    std::array<int64_t, 2> mono{0, 0};
    std::vector<int64_t> modes, temps;
    // Held in the order of SetWhiteBalance's arguments: mode, temperature, r, b.
    std::array<int64_t, 4> wb{0, 0, 0, 0};
    int64_t setResult = 0;
    int64_t pushResult = 0;
    int64_t saveResult = 0;
    int64_t loadResult = 0;
    int64_t fileTypeKind = 0;
    int64_t noiseReductionKind = 0;
    bool connected = false;

private:
    // The file whose settings the camera holds.
    std::string storeFileID;
    // The rebuild worker and the settings executor call at the same time in the threaded tests.
    std::recursive_mutex m_state;
    // Guards m_calls only. It is held just for the moment of writing or reading the log, never
    // while a callback runs.
    std::mutex m_lock;
    std::vector<std::string> m_calls;
};

class InlineExecutor : public RawSettingExecutor {
public:
    // The job is finished when Submit returns, so a test can check its effects on the next line. A
    // job that submits another runs it nested inside itself.
    void Submit(std::function<void()> job) override { job(); }
};

// Jobs wait until the test drains them.
class DrainedExecutor : public RawSettingExecutor {
public:
    void Submit(std::function<void()> job) override { m_jobs.push_back(std::move(job)); }
    void Drain() {
        // Jobs submitted by a running job are run in the same drain. The limit of 1000 ends the
        // loop for a job that keeps submitting itself; what is left then stays queued and shows in
        // Pending.
        for (int i = 0; i < 1000 && !m_jobs.empty(); ++i) {
            // The job leaves the queue before it runs, so it does not count itself in Pending, and
            // whatever it submits goes behind the jobs already waiting.
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            job();
        }
    }
    size_t Pending() const { return m_jobs.size(); }

private:
    std::deque<std::function<void()>> m_jobs;
};

// Time moves only when the test advances it; due jobs run in time order.
class ManualTimers : public MainThreadTimers {
public:
    // An interval of 0 marks a timer that runs once: Advance removes it instead of giving it a new
    // due time.
    TimerId ScheduleOnce(std::chrono::milliseconds delay, Job job) override {
        return Add(delay, std::chrono::milliseconds(0), std::move(job));
    }
    TimerId ScheduleRepeating(std::chrono::milliseconds interval, Job job) override {
        return Add(interval, interval, std::move(job));
    }
    // Erasing by key does nothing for an id that has already run or was never given out.
    void Cancel(TimerId id) override { m_timers.erase(id); }
    std::chrono::system_clock::time_point Now() const override {
        return std::chrono::system_clock::time_point(m_now);
    }
    void Advance(std::chrono::milliseconds by) {
        // With a repeating timer of 100 ms, Advance(250) runs it at 100 and at 200, leaves it due
        // at 300 and ends with the clock at 250. A timer due exactly at the end still runs.
        const std::chrono::milliseconds end = m_now + by;
        for (;;) {
            // The search starts afresh after every job, since a job may add or cancel timers. Of
            // two timers due at the same time the one with the lower id goes first, because only a
            // strictly earlier time replaces the one found.
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (it->second.due <= end && (next == m_timers.end() || it->second.due < next->second.due))
                    next = it;
            if (next == m_timers.end())
                break;
            // The clock stands at the job's own due time while it runs, so a timer scheduled from
            // inside counts from there and may still fall due within this same Advance.
            m_now = next->second.due;
            const TimerId id = next->first;
            // Copied because a repeating timer needs its job again. The entry is moved on or
            // erased before the call, so the job may cancel its own timer, and next is not used
            // afterwards.
            Job job = next->second.job;
            if (next->second.interval.count() > 0)
                next->second.due += next->second.interval;
            else
                m_timers.erase(next);
            job();
            (void)id;
        }
        m_now = end;
    }
    size_t Pending() const { return m_timers.size(); }

private:
    struct Timer {
        std::chrono::milliseconds due, interval;
        Job job;
    };
    TimerId Add(std::chrono::milliseconds delay, std::chrono::milliseconds interval, Job job) {
        // Ids count up from 1 and are not reused, so 0 is never the id of a timer.
        m_timers[++m_next] = {m_now + delay, interval, std::move(job)};
        return m_next;
    }
    std::chrono::milliseconds m_now{1000000};
    TimerId m_next = 0;
    std::map<TimerId, Timer> m_timers;
};

class RecordingDelegate : public RawSettingViewDelegate {
public:
    void delegateRawSettingViewKeyDown(RawSettingView*, int key, Qt::KeyboardModifiers) override {
        messages.push_back("KeyDown" + std::to_string(key));
    }
    void delegateRawSettingViewKeyUp(RawSettingView*, int key) override {
        messages.push_back("KeyUp" + std::to_string(key));
    }
    bool delegateRawSettingViewIsORW(RawSettingView*) override { return isORW; }
    void delegateRawSettingViewRedisplay(RawSettingView*) override { messages.push_back("Redisplay"); }
    void delegateRawSettingViewUpdateCustomProfile(RawSettingView*) override {
        messages.push_back("UpdateCustomProfile");
    }
    void delegateRawSettingViewRedisplay(RawSettingView*, bool attach, bool preview) override {
        // The first letter is attach, the second preview: attach without preview gives
        // "Redisplay3(YN)".
        messages.push_back(std::string("Redisplay3(") + (attach ? "Y" : "N") + (preview ? "Y" : "N") + ")");
    }
    void delegateRawSettingViewHoverChangeRawSetting(RawSettingView*) override {
        messages.push_back("Hover");
    }
    void delegateRawSettingViewUpdateThumbnail(RawSettingView*) override { messages.push_back("Thumbnail"); }
    std::optional<std::string> delegateRawSettingViewEditedFileID(RawSettingView*) override {
        return editedFileID;
    }
    void delegateRawSettingViewChoiceBegun(RawSettingView*) override { choices.push_back("Begun"); }
    void delegateRawSettingViewChoiceSettled(RawSettingView*) override {
        choices.push_back("Settled after " + (messages.empty() ? std::string("nothing") : messages.back()));
    }
    // Leaves messages empty but keeps choices, so a choice settled right after Take reads "Settled
    // after nothing".
    std::vector<std::string> Take() { return std::exchange(messages, {}); }

    std::optional<std::string> editedFileID;
    bool isORW = true;
    std::vector<std::string> messages;
    // A chosen value's begin and settle, the settle with the message last sent before it.
    std::vector<std::string> choices;
};

class FakeUi : public RawSettingViewUi {
public:
    void reloadTable() override { ++reloads; }
    // With view set, the close is reported before this call returns, so the view must cope with
    // menuDidClose arriving inside its own cancel. Without a view or a menu the call is only
    // counted.
    void cancelMenuTracking(RawSettingMenuHandle menu) override {
        ++cancelled;
        if (view != nullptr && menu != nullptr)
            view->menuDidClose(menuInfo);
    }
    // Rows are 20 high without gaps: row 3 covers y from 60 to 80.
    QRectF rectOfRow(int row) override { return QRectF(0, row * 20, 200, 20); }
    double availableScreenHeight() override { return screenHeight; }
    void makeColorTempList(const std::vector<WBColorTempValueInfo>& items, double height,
                           int64_t current) override {
        listItems = items;
        listHeight = height;
        listCurrent = current;
        ++listsMade;
    }
    void scrollColorTempListToCurrent() override { ++scrolls; }
    // Counts the requests to show the waiting state; those that end it add nothing.
    void setRowsWaiting(bool waiting) override { waitingShown += waiting ? 1 : 0; }
    // The table's rows shifted onto a screen whose y grows upwards from 1000.
    ScreenRect rowRectOnScreen(const QRectF& r) override {
        // Subtracting the height as well makes y the lower edge. Row 3, at y 60 and 20 high,
        // becomes x 100, y 920, 200 wide and 20 high.
        return {r.x() + 100, 1000 - r.y() - r.height(), r.width(), r.height()};
    }
    ScreenRect mainWindowFrame() override { return mainFrame; }
    ScreenRect mainScreenVisibleFrame() override { return visibleFrame; }

    RawSettingView* view = nullptr;
    RawSettingMenuInfo menuInfo;
    int reloads = 0, cancelled = 0, scrolls = 0, listsMade = 0, waitingShown = 0;
    ScreenRect mainFrame{0, 0, 1200, 1000};
    ScreenRect visibleFrame{0, 0, 1600, 1000};
    double screenHeight = 900;
    std::vector<WBColorTempValueInfo> listItems;
    double listHeight = 0;
    int64_t listCurrent = 0;
};

} // namespace rawsettingtest
