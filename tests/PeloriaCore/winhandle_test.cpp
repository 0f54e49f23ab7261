/*
 * Exercises a Win32-style handle API on Linux: events, threads, files, mutexes, semaphores,
 * modules and a few process calls. One HANDLE type covers the waitable objects and files, and
 * WaitForSingleObject's result tells a signal, a timeout and a failure apart. The thread tests
 * pass a small start function a pointer to state in the test's own frame or to an event, so the
 * test must not leave or close it before the thread is done with it. Tests that change TMPDIR or
 * the module name affect the whole process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "TempDir.h"
#include "WinHandle.h"

namespace winhandle_test {

namespace {

// One row of the event table. The second wait shows what the first one left behind: an automatic
// event loses its signal to the wait that succeeds, a manual one keeps it.
struct EventWaitCase {
    const char* name;
    bool manualReset;
    bool signalled;
    uint64_t timeout;
    uint64_t first;  // result of the first wait
    uint64_t second; // result of a second wait with timeout 0
};

void* ReturnAtOnce(void* parameter) {
    static_cast<std::atomic<int>*>(parameter)->store(1);
    return nullptr;
}

// Keeps its thread running until the event is set. The event must stay open until this function
// has returned.
void* WaitForEvent(void* parameter) {
    WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
    return nullptr;
}

// Ends its thread slowly after the thread function has returned (and set the exit event).
struct SlowThreadExit {
    std::atomic<bool>* ended = nullptr;
    ~SlowThreadExit() {
        // Only a thread that stored a pointer is delayed; in others the destructor does nothing.
        if (ended == nullptr)
            return;
        // Widens the gap between the function's return and the thread's real end, so a close that
        // did not join would find the flag still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended->store(true);
    }
};
// Each thread that uses this gets its own object, destroyed as that thread exits, after its start
// function has returned.
thread_local SlowThreadExit tSlowExit;

void* EndSlowly(void* parameter) {
    tSlowExit.ended = static_cast<std::atomic<bool>*>(parameter);
    return nullptr;
}

// Shared between the test and a thread that closes its own handle. The handle is atomic because
// the thread may be running before CreateThread has returned it to the test. The event reports the
// close, since the thread's handle can no longer be waited on by then.
struct SelfClose {
    std::atomic<HANDLE> handle{nullptr};
    HANDLE closed = CreateEvent(nullptr, true, false, nullptr);
};

void* CloseOwnHandle(void* parameter) {
    auto* self = static_cast<SelfClose*>(parameter);
    // Spins until the test has stored the handle; closing before that would pass null.
    while (self->handle.load() == nullptr)
        std::this_thread::yield();
    CloseHandle(self->handle.load());
    SetEvent(self->closed);
    return nullptr;
}

} // namespace

TEST(PlrWinEvent, WaitResultsByKindStateAndTimeout) {
    const EventWaitCase cases[] = {
        {"auto, reset, poll", false, false, 0, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"auto, reset, finite", false, false, 30, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"auto, set, poll", false, true, 0, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {"auto, set, finite", false, true, 30, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {"auto, set, infinite", false, true, INFINITE, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {"manual, reset, poll", true, false, 0, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"manual, reset, finite", true, false, 30, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"manual, set, poll", true, true, 0, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {"manual, set, finite", true, true, 30, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {"manual, set, infinite", true, true, INFINITE, WAIT_OBJECT_0, WAIT_OBJECT_0},
    };
    for (const EventWaitCase& c : cases) {
        HANDLE event = CreateEvent(nullptr, c.manualReset, c.signalled, nullptr);
        ASSERT_NE(event, nullptr);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitForSingleObject(event, c.timeout), c.first) << c.name;
        if (c.first == WAIT_TIMEOUT) {
            // Only a lower bound is checked, since a busy machine may wake the thread late. A row
            // with timeout 30 must take at least 30 ms; for a poll the bound is 0.
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.timeout))
                << c.name;
        }
        // For "auto, set, finite" the first wait used up the signal, so this one times out; for
        // "manual, set, finite" it succeeds again.
        EXPECT_EQ(WaitForSingleObject(event, 0), c.second) << c.name;
        EXPECT_TRUE(CloseHandle(event));
    }
}

TEST(PlrWinEvent, ResetEndsManualSignal) {
    HANDLE event = CreateEvent(nullptr, true, false, nullptr);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // A second success shows that the first wait did not consume the signal.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_FALSE(ResetEvent(nullptr));
}

TEST(PlrWinEvent, OneSetWakesEveryWaiterOfManualEvent) {
    HANDLE event = CreateEvent(nullptr, true, false, nullptr);
    std::atomic<uint64_t> results[2] = {99, 99};
    auto waiter = [&](int i) { results[i] = WaitForSingleObject(event, 5000); };
    std::thread first(waiter, 0);
    std::thread second(waiter, 1);
    // Lets both threads block first, so that one SetEvent has to wake two waiters. A thread that
    // arrives late passes as well, because the event stays set.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto start = std::chrono::steady_clock::now();
    SetEvent(event);
    first.join();
    second.join();
    EXPECT_EQ(results[0], WAIT_OBJECT_0);
    EXPECT_EQ(results[1], WAIT_OBJECT_0);
    // Both woke on the signal, not at their deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
    CloseHandle(event);
}

TEST(PlrWinEvent, AutoEventReleasesOneWaiterPerSet) {
    HANDLE event = CreateEvent(nullptr, false, false, nullptr);
    std::atomic<int> woken{0};
    auto waiter = [&] {
        // The limit of 3000 ms is far above the 250 ms of sleeps below, so the second waiter is
        // still blocked when the second set comes.
        if (WaitForSingleObject(event, 3000) == WAIT_OBJECT_0)
            ++woken;
    };
    std::thread first(waiter);
    std::thread second(waiter);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SetEvent(event);
    // Gives a wrongly released second waiter time to show up before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(woken.load(), 1);
    SetEvent(event);
    first.join();
    second.join();
    EXPECT_EQ(woken.load(), 2);
    CloseHandle(event);
}

TEST(PlrWinThread, WaitReturnsZeroOnceFunctionReturnedAndThen) {
    std::atomic<int> ran{0};
    // Starts at -1 so that the check for 0 proves CreateThread wrote it.
    int64_t id = -1;
    HANDLE thread = CreateThread(nullptr, 0, &ReturnAtOnce, &ran, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ran.load(), 1);
    // A finished thread stays signalled like a manual event, so later waits succeed whatever their
    // timeout.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_OBJECT_0);
    int64_t joined = -1;
    // Joining works after the waits and yields 0 for the null pointer the function returned. The
    // close that follows must cope with a thread that is already joined.
    EXPECT_TRUE(JoinThread(thread, &joined));
    EXPECT_EQ(joined, 0);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(PlrWinThread, ClosingTheHandleJoinsTheThread) {
    std::atomic<bool> ended{false};
    HANDLE thread = CreateThread(nullptr, 0, &EndSlowly, &ended, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // This wait ends once the function has returned, while the thread-local destructor may still
    // be sleeping. CloseHandle has to wait out the rest, or the flag would still be false.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
    // The thread has ended for good, its thread-local objects included.
    EXPECT_TRUE(ended.load());
}

TEST(PlrWinThread, AThreadClosingItsOwnHandleRunsOnAndEnds) {
    SelfClose self;
    HANDLE thread = CreateThread(nullptr, 0, &CloseOwnHandle, &self, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Releases the thread from its spin. From here on the handle belongs to the thread, so the
    // test neither waits on it nor closes it.
    self.handle.store(thread);
    EXPECT_EQ(WaitForSingleObject(self.closed, 5000), WAIT_OBJECT_0);
    // Time for the thread to leave its start routine, which must not touch the closed handle.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CloseHandle(self.closed);
}

TEST(PlrWinThread, RunningThreadTimesOutUntilItReturns) {
    HANDLE release = CreateEvent(nullptr, true, false, nullptr);
    HANDLE thread = BeginThread(nullptr, 0, &WaitForEvent, release, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread cannot finish before the event is set, so both the poll and the 20 ms wait must
    // time out.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    // The result pointer may be null. The event is closed only after the join, because the thread
    // waits on it.
    JoinThread(thread, nullptr);
    CloseHandle(thread);
    CloseHandle(release);
}

TEST(PlrWinHandle, NullAndFileHandlesFailToWait) {
    // A null handle gives all 64 bits set, while an open file, which is valid but not waitable,
    // gives WAIT_FAILED.
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), ~uint64_t{0});
    EXPECT_FALSE(CloseHandle(nullptr));
    HANDLE file = CreateFile("/proc/self/exe", O_RDONLY, 0, nullptr, 0, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_FAILED);
    EXPECT_TRUE(CloseHandle(file));
}

TEST(PlrWinFile, CreateReadWriteSizeDelete) {
    testsupport::TempDir dir;
    std::string path = (dir / "data.bin").string();
    // A failed open returns INVALID_HANDLE_VALUE and not null, so callers must compare with that
    // value.
    EXPECT_EQ(CreateFile((dir / "missing").c_str(), O_RDONLY, 0, nullptr, 0, 0), INVALID_HANDLE_VALUE);

    // The Win32 positions carry POSIX values: access flags second, permission bits third, creation
    // flags fifth. O_EXCL makes the call fail if the file already exists.
    HANDLE out = CreateFile(path.c_str(), O_WRONLY, 0600, nullptr, O_CREAT | O_EXCL, 0);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    int64_t written = 0;
    EXPECT_TRUE(WriteFile(out, "hello", 5, &written, nullptr));
    EXPECT_EQ(written, 5);
    // Serves only as a non-null address for the overlapped argument, which makes both writing and
    // reading fail. The size of 5 read back later shows that the refused write added nothing.
    int overlapped = 0;
    EXPECT_FALSE(WriteFile(out, "x", 1, &written, &overlapped));
    EXPECT_FALSE(WriteFile(nullptr, "x", 1, &written, nullptr));
    EXPECT_TRUE(FlushFileBuffers(out));
    EXPECT_FALSE(FlushFileBuffers(nullptr));
    CloseHandle(out);

    HANDLE in = CreateFile(path.c_str(), O_RDONLY, 0, nullptr, 0, 0);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    // Starts at 7 to prove that the call writes the upper half of the size: 5 bytes give 5 in the
    // low part and 0 here.
    uint32_t high = 7;
    EXPECT_EQ(GetFileSize(in, &high), 5u);
    EXPECT_EQ(high, 0u);
    char buffer[8] = {};
    int64_t read = 0;
    // Asks for 8 bytes and gets 5: a short read at the end of the file still succeeds, so callers
    // must use the returned count.
    EXPECT_TRUE(ReadFile(in, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_FALSE(ReadFile(in, buffer, sizeof buffer, &read, &overlapped));
    // A closed file reports its size query as failed, distinct from any real size.
    EXPECT_TRUE(in->Close());
    // Closing the file through the object leaves the handle usable, so a second Close can report
    // false and the size query can fail cleanly. CloseHandle is still called for the handle
    // itself.
    EXPECT_FALSE(in->Close());
    EXPECT_EQ(GetFileSize(in, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
    CloseHandle(in);

    EXPECT_TRUE(DeleteFile(path.c_str()));
    EXPECT_FALSE(DeleteFile(path.c_str()));
}

TEST(PlrWinMisc, TempPathBoundedAndTerminated) {
    const char* saved = std::getenv("TMPDIR");
    // Copied because changing the environment may invalidate the pointer from getenv. Later the
    // pointer is only compared with null, to choose between restoring and unsetting.
    std::string savedValue = saved != nullptr ? saved : "";
    unsetenv("TMPDIR");
    char buffer[64];
    // Filled with letters so that a missing terminator would make the string comparison fail.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetTempPath(sizeof buffer, buffer), 4u);
    EXPECT_STREQ(buffer, "/tmp");
    setenv("TMPDIR", "/var/tmp/long-folder", 1);
    // Room for four characters and the terminator: "/var/tmp/long-folder" is cut to "/var", and
    // the result 4 counts the characters stored without the terminator.
    char small[5];
    EXPECT_EQ(GetTempPath(sizeof small, small), 4u);
    EXPECT_STREQ(small, "/var");
    if (saved != nullptr)
        setenv("TMPDIR", savedValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(PlrWinMisc, ModuleFileNameBoundedAndTerminated) {
    SetModuleFileName("/opt/peloria/bin/Peloria");
    EXPECT_STREQ(GetModuleFileNameString(), "/opt/peloria/bin/Peloria");
    char buffer[8];
    // A buffer of 8 keeps 7 characters and the terminator, so the path is cut to "/opt/pe". The
    // larger buffer below takes all 24 characters.
    EXPECT_EQ(GetModuleFileName(nullptr, buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "/opt/pe");
    char large[64];
    EXPECT_EQ(GetModuleFileName(nullptr, large, sizeof large), 24u);
    EXPECT_STREQ(large, "/opt/peloria/bin/Peloria");
    SetModuleFileName("");
}

TEST(PlrWinMisc, TickCountIsMonotonicMilliseconds) {
    uint32_t before = GetTickCount();
    Sleep(30);
    // Unsigned subtraction stays right when the counter wraps: from 4294967280 to 16 gives 32. The
    // upper bound would also catch a counter in microseconds, where 30 ms reads as 30000.
    uint32_t elapsed = GetTickCount() - before;
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 5000u);
}

// A zero sleep gives up the processor and stays ready to run: it never blocks the thread, as a timed
// sleep does (a blocked thread counts a voluntary context switch).
TEST(PlrWinMisc, AZeroSleepYieldsWithoutBlocking) {
    auto voluntarySwitches = [] {
        rusage usage{};
        // RUSAGE_THREAD counts the calling thread alone, so other threads in the process cannot
        // disturb the figures.
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_nvcsw;
    };
    constexpr long kCalls = 200;
    const long before = voluntarySwitches();
    for (long i = 0; i < kCalls; ++i)
        Sleep(0);
    // Fewer than 20 switches are tolerated over 200 calls; if every zero sleep blocked, the count
    // would rise by about 200.
    EXPECT_LT(voluntarySwitches() - before, kCalls / 10);
    const long timed = voluntarySwitches();
    Sleep(1);
    EXPECT_GT(voluntarySwitches(), timed) << "a timed sleep blocks";
}

TEST(PlrWinMutex, MutexAndSemaphoreHandles) {
    HANDLE mutex = CreateMutex(nullptr, false, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));

    // The process id keeps test processes running at the same time from sharing one named
    // semaphore.
    std::string name = "/plrtest" + std::to_string(getpid());
    HANDLE semaphore = CreateSemaphore(nullptr, 1, 1, name.c_str());
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, INFINITE), WAIT_OBJECT_0);
    // The count goes from 1 to 0 with the first wait and back to 1 here. Without this release the
    // next wait, which has no time limit, would hang.
    EXPECT_TRUE(ReleaseSemaphore(semaphore));
    EXPECT_EQ(WaitForSingleObject(semaphore, INFINITE), WAIT_OBJECT_0);
    CloseHandle(semaphore);
    // Only the owner may open it: mode 0600 (the creation mode, less the umask).
    HANDLE again = CreateSemaphore(nullptr, 0, 1, name.c_str());
    ASSERT_NE(again, nullptr);
    struct stat st {};
    // On Linux a named semaphore appears as a file under /dev/shm with "sem." before its name and
    // no leading slash: "/plrtest42" becomes "sem.plrtest42". The mask 077 picks out the group and
    // other permission bits.
    ASSERT_EQ(stat(("/dev/shm/sem." + name.substr(1)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    CloseHandle(again);
}

TEST(PlrWinModule, LoadsModuleInsideBundleFolder) {
    const char* build = std::getenv("PELORIA_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    std::string bundle = std::string(build) + "/share/peloria/CAMLFAPI.bundle";
    // Looks for the library inside the bundle and skips the test if it is absent, so a build
    // without the simulated camera does not fail.
    if (access((bundle + "/libCAMLFAPI.so").c_str(), F_OK) != 0)
        GTEST_SKIP() << "simulated camera not built";
    // Passes the bundle's folder, not the library in it; finding the exported function below shows
    // that the library inside was loaded.
    HMODULE module = LoadLibrary(bundle.c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "CAMKIT_Close"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(LoadLibrary("/nonexistent/None.bundle"), nullptr);
}

} // namespace winhandle_test
