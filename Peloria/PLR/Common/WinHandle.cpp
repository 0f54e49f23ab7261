/*
 * Gives the program Windows-style handles for files, events, threads, mutexes and semaphores on
 * top of POSIX calls, plus critical sections, timing and module loading. A successful Create call
 * returns a heap object; WaitForSingleObject and CloseHandle reach the Wait and Close of its kind,
 * and most calls meant for one kind test Kind() before they cast. CloseHandle deletes the object,
 * so no thread may still be using the handle by then. Critical sections are no handles: they
 * record the locks held by the main thread and by hooked threads, which decides when the run loop
 * is served and when a release is reported.
 */
#include "WinHandle.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <vector>

#include "BlockingScope.h"
#include "Platform/Platform.h"

namespace {

// A waiter on the main thread lets the run loop turn for this long between attempts.
constexpr double kWinHandleMainThreadSlice = 0.01;

std::mutex gModulePathMutex;
std::string gModulePath;

// Must read the same clock that EventHandle sets on its condition variable, or the deadlines built
// from it would mean nothing there.
timespec MonotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec DeadlineAfter(uint64_t milliseconds) {
    timespec deadline = MonotonicNow();
    // Far-away deadlines are capped rather than overflowing time_t.
    constexpr uint64_t kMaxSeconds = uint64_t{1} << 40;
    uint64_t seconds = std::min<uint64_t>(milliseconds / 1000, kMaxSeconds);
    deadline.tv_sec += static_cast<time_t>(seconds);
    // One carry is enough, since both nanosecond parts are below a second. With 1500 ms and a
    // clock at 700000000 ns, one second is added and the sum is 1200000000 ns, which becomes one
    // more second and 200000000 ns.
    deadline.tv_nsec += static_cast<long>((milliseconds % 1000) * 1000000);
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    return deadline;
}

// The locks the main thread holds, one entry per entry, kept in the mode that serves at lock
// entries: a recursive entry never waits, so it serves nothing.
std::vector<const CRITICAL_SECTION*>& MainThreadHeldLocks() {
    static std::vector<const CRITICAL_SECTION*> held;
    return held;
}

// The list of the main thread has no lock of its own. This test keeps every other thread away from
// it, so call it before touching the list.
bool TracksMainThreadLocks() {
    return Platform::ServesAtLockEntry() && Platform::IsMainThread();
}

bool MainThreadHolds(const CRITICAL_SECTION* cs) {
    const auto& held = MainThreadHeldLocks();
    return std::find(held.begin(), held.end(), cs) != held.end();
}

// Takes out the latest entry only, so a recursive lock stays listed until its last leave: {A, B,
// A} becomes {A, B}. The step by std::next is needed because base() of a reverse iterator points
// one element behind the one found. A lock that is not listed changes nothing.
void ForgetOneEntry(std::vector<const CRITICAL_SECTION*>& held, const CRITICAL_SECTION* cs) {
    if (auto last = std::find(held.rbegin(), held.rend(), cs); last != held.rend())
        held.erase(std::next(last).base());
}

// The locks a thread with lock hooks holds, one entry per entry.
std::vector<const CRITICAL_SECTION*>& HookedThreadHeldLocks() {
    thread_local std::vector<const CRITICAL_SECTION*> held;
    return held;
}

// Cuts the text to fit and always terminates it when there is room for at least one byte. "abcdef"
// into a buffer of 4 gives "abc" and returns 3, so the result does not tell the caller that text
// was lost.
size_t CopyBounded(char* buffer, size_t size, const std::string& text) {
    if (buffer == nullptr || size == 0)
        return 0;
    size_t count = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

} // namespace

// Returns a reference to the calling thread's own pointer, so assigning to the result installs or
// removes the hooks for that thread alone. Each thread starts with null.
BlockingHooks*& CurrentBlockingHooks() {
    thread_local BlockingHooks* hooks = nullptr;
    return hooks;
}

// Per thread like the blocking hooks. The critical section functions consult it only off the main
// thread.
LockHooks*& CurrentLockHooks() {
    thread_local LockHooks* hooks = nullptr;
    return hooks;
}

// ---- FileHandle

FileHandle::~FileHandle() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileHandle::Close() {
    if (m_fd < 0)
        return false;
    ::close(m_fd);
    // Forgets the number at once: the system may give it to the next file opened, and the
    // destructor would then close that one.
    m_fd = -1;
    return true;
}

bool FileHandle::Flush() {
    return m_fd >= 0 && ::fsync(m_fd) == 0;
}

// ---- EventHandle

EventHandle::EventHandle(bool manualReset) : HandleObj(HANDLE_KIND_EVENT) {
    pthread_mutex_init(&m_mutex, nullptr);
    // Deadlines follow the monotonic clock, so a step of the wall clock neither stretches nor
    // cuts a wait.
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
    m_valid = 1;
    m_manualReset = manualReset ? 1 : 0;
}

EventHandle::~EventHandle() {
    EventHandle::Close();
}

// Runs twice for a handle closed through CloseHandle, once directly and once from the destructor.
// m_valid lets only the first run destroy the mutex and the condition, as destroying them again is
// undefined.
bool EventHandle::Close() {
    bool wasValid = m_valid != 0;
    if (wasValid) {
        pthread_cond_destroy(&m_cond);
        pthread_mutex_destroy(&m_mutex);
        m_valid = 0;
    }
    return wasValid;
}

// Returns WAIT_OBJECT_0 when the event is signalled in time, WAIT_TIMEOUT when it is not, and
// WAIT_FAILED with errno set when the mutex cannot be locked. A timeout of zero only looks at the
// flag.
uint64_t EventHandle::Wait(uint64_t timeout) {
    int rc = pthread_mutex_lock(&m_mutex);
    if (rc != 0) {
        errno = rc;
        return WAIT_FAILED;
    }
    // The blocking scope opens only when the thread is really about to wait, so a poll or an event
    // already signalled passes without it.
    if (m_signalled == 0 && timeout != 0) {
        BlockingScope blocking;
        if (timeout == INFINITE) {
            // The loop is needed because a condition wait may return without a signal, and because
            // another waiter may have taken the signal of an auto-reset event first.
            while (m_signalled == 0)
                pthread_cond_wait(&m_cond, &m_mutex);
        } else {
            timespec deadline = DeadlineAfter(timeout);
            while (m_signalled == 0) {
                // The flag decides, also when the deadline has passed meanwhile.
                if (pthread_cond_timedwait(&m_cond, &m_mutex, &deadline) == ETIMEDOUT)
                    break;
            }
        }
    }
    if (m_signalled == 0) {
        pthread_mutex_unlock(&m_mutex);
        return WAIT_TIMEOUT;
    }
    // Still under the mutex, so exactly one waiter consumes the signal of an auto-reset event. A
    // manual-reset event stays signalled until Reset.
    if (m_manualReset == 0)
        m_signalled = 0;
    pthread_mutex_unlock(&m_mutex);
    return WAIT_OBJECT_0;
}

bool EventHandle::Set() {
    int rc = pthread_mutex_lock(&m_mutex);
    if (rc != 0) {
        errno = rc;
        return false;
    }
    // The signal is a flag and not a count: it is kept when nobody waits, but two calls before a
    // wait let an auto-reset event through once.
    m_signalled = 1;
    // Every waiter wakes: the waiters of a manual-reset event all return, those of an auto-reset
    // event compete for the one signal and the others go back to waiting.
    rc = pthread_cond_broadcast(&m_cond);
    pthread_mutex_unlock(&m_mutex);
    if (rc != 0) {
        errno = rc;
        return false;
    }
    return true;
}

bool EventHandle::Reset() {
    int rc = pthread_mutex_lock(&m_mutex);
    if (rc != 0) {
        errno = rc;
        return false;
    }
    m_signalled = 0;
    pthread_mutex_unlock(&m_mutex);
    return true;
}

// ---- ThreadHandle

struct ThreadHandle::Run {
    // What the running thread needs, shared by the handle and the thread so that it outlives
    // whichever ends first. The exit event is manual-reset, so every wait after the thread's end
    // succeeds, however many there are.
    Run(ThreadFunction runFunction, void* runParameter)
        : function(runFunction), parameter(runParameter), exitEvent(true) {}
    ThreadFunction function;
    void* parameter;
    EventHandle exitEvent;
};

ThreadHandle::ThreadHandle(ThreadFunction function, void* parameter)
    : HandleObj(HANDLE_KIND_THREAD), m_run(std::make_shared<Run>(function, parameter)),
      m_exitEvent(&m_run->exitEvent) {}

ThreadHandle::~ThreadHandle() {
    ThreadHandle::Close();
}

// A null m_exitEvent marks the handle as closed, which makes the second call from the destructor
// do nothing. From another thread this blocks until the thread has ended, even when nobody waited
// for it before.
bool ThreadHandle::Close() {
    if (m_exitEvent == nullptr)
        return false;
    m_exitEvent = nullptr;
    if (m_started && !m_joined) {
        if (pthread_equal(pthread_self(), m_thread)) {
            // A thread cannot join itself; it runs on with its own reference to what it uses.
            pthread_detach(m_thread);
            m_joined = true;
        } else {
            // The owners wait for the exit event first, so this waits only for the last return.
            Join();
        }
    }
    return true;
}

// Waits for the exit event and does not join, so it can time out and be repeated. Close or
// JoinThread still has to collect the thread.
uint64_t ThreadHandle::Wait(uint64_t timeout) {
    if (m_exitEvent == nullptr)
        return WAIT_FAILED;
    return m_exitEvent->Wait(timeout);
}

int ThreadHandle::Start() {
    // The new thread gets its own shared reference on the heap, because pthread_create passes a
    // single pointer. StartRoutine takes it over; when no thread was created, it has to be deleted
    // here.
    auto* run = new std::shared_ptr<Run>(m_run);
    int rc = pthread_create(&m_thread, nullptr, &ThreadHandle::StartRoutine, run);
    if (rc != 0)
        delete run;
    m_started = rc == 0;
    m_createResult = rc;
    return rc;
}

int ThreadHandle::Join() {
    // A thread may be joined only once, so a repeated call, or one for a thread that never
    // started, reports success without doing anything.
    if (!m_started || m_joined)
        return 0;
    int rc;
    {
        BlockingScope blocking;
        rc = pthread_join(m_thread, nullptr);
    }
    // A thread joining itself gets EDEADLK and is still joinable.
    m_joined = rc == 0;
    return rc;
}

void* ThreadHandle::StartRoutine(void* run) {
    // Frees the heap copy on return. Until then it keeps the Run alive, even if the thread
    // function has closed its own handle.
    std::unique_ptr<std::shared_ptr<Run>> owner(static_cast<std::shared_ptr<Run>*>(run));
    Run& self = **owner;
    void* result = self.function(self.parameter);
    // Set after the function has returned, so a waiter that wakes can rely on the function's work
    // being finished. The thread itself still has a few steps to go, which is why Close joins it.
    self.exitEvent.Set();
    return result;
}

// ---- MutexHandle

MutexHandle::MutexHandle() : HandleObj(HANDLE_KIND_MUTEX) {
    if (pthread_mutex_init(&m_mutex, nullptr) == 0)
        m_valid = 1;
}

MutexHandle::~MutexHandle() {
    MutexHandle::Close();
}

bool MutexHandle::Close() {
    bool wasValid = m_valid != 0;
    if (wasValid) {
        pthread_mutex_destroy(&m_mutex);
        m_valid = 0;
    }
    return wasValid;
}

// The timeout is not used: the call waits until the mutex is free. The mutex has default
// attributes and is not recursive, unlike a CRITICAL_SECTION, so a thread must release it before
// it waits for it again.
uint64_t MutexHandle::Wait(uint64_t /*timeout*/) {
    if (m_valid == 0)
        return WAIT_FAILED;
    // Tried first so that the blocking scope covers only a wait for another holder.
    int rc = pthread_mutex_trylock(&m_mutex);
    if (rc == EBUSY) {
        BlockingScope blocking;
        rc = pthread_mutex_lock(&m_mutex);
    }
    if (rc != 0) {
        errno = rc;
        return WAIT_FAILED;
    }
    return WAIT_OBJECT_0;
}

bool MutexHandle::Release() {
    return m_valid != 0 && pthread_mutex_unlock(&m_mutex) == 0;
}

// ---- SemaphoreHandle

SemaphoreHandle::SemaphoreHandle(const char* name, unsigned initialCount)
    : HandleObj(HANDLE_KIND_SEMAPHORE), m_name(name != nullptr ? name : "/sem") {
    // Only the owner may post or drain the semaphore.
    sem_t* semaphore = sem_open(m_name.c_str(), O_CREAT, 0600, initialCount);
    // Null stands for a semaphore that is not open, and the other methods test for it. If the name
    // already exists in the system, sem_open opens that semaphore and ignores the initial count.
    m_semaphore = semaphore == SEM_FAILED ? nullptr : semaphore;
}

SemaphoreHandle::~SemaphoreHandle() {
    SemaphoreHandle::Close();
}

bool SemaphoreHandle::Close() {
    if (m_semaphore == nullptr)
        return false;
    m_closing = 1;
    sem_post(m_semaphore);
    sem_close(m_semaphore);
    sem_unlink(m_name.c_str());
    m_semaphore = nullptr;
    return false;
}

// Waits without limit, whatever the timeout. Like the mutex, it reports errors as WAIT_FAILED.
uint64_t SemaphoreHandle::Wait(uint64_t /*timeout*/) {
    if (m_semaphore == nullptr || m_closing != 0)
        return WAIT_FAILED;
    BlockingScope blocking;
    int rc;
    do {
        // A signal handler can interrupt the wait without a post having come, so EINTR starts it
        // again.
        rc = sem_wait(m_semaphore);
    } while (rc != 0 && errno == EINTR);
    // Close sets m_closing before it posts, so a wake that came from closing is reported as a
    // failure and not as a count taken.
    if (rc != 0 || m_closing != 0)
        return WAIT_FAILED;
    return WAIT_OBJECT_0;
}

bool SemaphoreHandle::Release() {
    return m_semaphore != nullptr && sem_post(m_semaphore) == 0;
}

// ---- Files

HANDLE CreateFile(const char* path, int access, int share, void* /*security*/, int creation,
                  int /*attributes*/) {
    if (path == nullptr)
        return INVALID_HANDLE_VALUE;
    // The access and creation values go to open as its flags, and share serves as the permission
    // bits when a file is created. O_CLOEXEC keeps the descriptor out of programs started later.
    int fd = ::open(path, access | creation | O_CLOEXEC, static_cast<mode_t>(share));
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    return new FileHandle(fd);
}

namespace {

// The kind is tested before the cast, so a null, invalid or foreign handle gives null and the
// callers fail instead of misusing the object.
FileHandle* AsFile(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || handle->Kind() != HANDLE_KIND_FILE)
        return nullptr;
    return static_cast<FileHandle*>(handle);
}

} // namespace

bool ReadFile(HANDLE file, void* buffer, size_t length, int64_t* bytesRead, void* overlapped) {
    FileHandle* handle = AsFile(file);
    if (handle == nullptr || overlapped != nullptr)
        return false;
    // May deliver fewer bytes than asked for. At the end of the file it succeeds with a count of
    // 0, so callers have to look at bytesRead; on an error that holds -1.
    ssize_t count = ::read(handle->Descriptor(), buffer, length);
    if (bytesRead != nullptr)
        *bytesRead = count;
    return count != -1;
}

bool WriteFile(HANDLE file, const void* buffer, size_t length, int64_t* bytesWritten, void* overlapped) {
    FileHandle* handle = AsFile(file);
    if (handle == nullptr || overlapped != nullptr)
        return false;
    // A single write can take only part of the data and still count as success, so a caller that
    // needs all of it must compare bytesWritten with length.
    ssize_t count = ::write(handle->Descriptor(), buffer, length);
    if (bytesWritten != nullptr)
        *bytesWritten = count;
    return count != -1;
}

// The whole 64-bit size is in the return value. The high part is set to 0, so a caller that
// combines the two halves gets the right size too.
uint64_t GetFileSize(HANDLE file, uint32_t* sizeHigh) {
    if (sizeHigh != nullptr)
        *sizeHigh = 0;
    FileHandle* handle = AsFile(file);
    struct stat st {};
    if (handle == nullptr || ::fstat(handle->Descriptor(), &st) != 0 || st.st_size < 0)
        return INVALID_FILE_SIZE;
    return static_cast<uint64_t>(st.st_size);
}

bool FlushFileBuffers(HANDLE file) {
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return false;
    return file->Flush();
}

// Removes the name only: a file that is still open stays readable through its descriptor until
// that is closed.
bool DeleteFile(const char* path) {
    return path != nullptr && ::unlink(path) == 0;
}

void CopyMemory(void* destination, const void* source, size_t length) {
    // memcpy must not get null pointers even for zero bytes, so an empty copy is skipped.
    if (length != 0)
        std::memcpy(destination, source, length);
}

// The result has no slash added at its end, and the returned length leaves out the terminator.
size_t GetTempPath(size_t size, char* buffer) {
    const char* tmpdir = std::getenv("TMPDIR");
    return CopyBounded(buffer, size, tmpdir != nullptr ? tmpdir : "/tmp");
}

// ---- Handles

bool CloseHandle(HANDLE handle) {
    // Both values have to be tested, since CreateFile reports failure with INVALID_HANDLE_VALUE
    // and the other Create functions with null.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    bool result = handle->Close();
    delete handle;
    return result;
}

uint64_t WaitForSingleObject(HANDLE handle, uint64_t timeout) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return WAIT_FAILED;
    return handle->Wait(timeout);
}

// ---- Events

HANDLE CreateEvent(void* /*security*/, bool manualReset, bool initialState, const char* /*name*/) {
    auto* event = new EventHandle(manualReset);
    if (initialState)
        event->Set();
    return event;
}

namespace {

EventHandle* AsEvent(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || handle->Kind() != HANDLE_KIND_EVENT)
        return nullptr;
    return static_cast<EventHandle*>(handle);
}

} // namespace

bool SetEvent(HANDLE event) {
    EventHandle* handle = AsEvent(event);
    return handle != nullptr && handle->Set();
}

bool ResetEvent(HANDLE event) {
    EventHandle* handle = AsEvent(event);
    return handle != nullptr && handle->Reset();
}

// ---- Threads

HANDLE CreateThread(void* /*security*/, size_t /*stackSize*/, ThreadFunction function, void* parameter,
                    uint32_t /*flags*/, int64_t* threadId) {
    if (function == nullptr) {
        if (threadId != nullptr)
            *threadId = EINVAL;
        return nullptr;
    }
    auto* handle = new ThreadHandle(function, parameter);
    int rc = handle->Start();
    if (threadId != nullptr)
        *threadId = rc;
    if (rc != 0) {
        // The exit event of a thread that never ran would never fire.
        delete handle;
        return nullptr;
    }
    return handle;
}

HANDLE BeginThread(void* security, size_t stackSize, ThreadFunction function, void* parameter, uint32_t flags,
                   int64_t* threadId) {
    return CreateThread(security, stackSize, function, parameter, flags, threadId);
}

namespace {

ThreadHandle* AsThread(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || handle->Kind() != HANDLE_KIND_THREAD)
        return nullptr;
    return static_cast<ThreadHandle*>(handle);
}

} // namespace

// True means only that the handle was a thread; whether the join worked is in result, as an error
// number or 0.
bool JoinThread(HANDLE thread, int64_t* result) {
    ThreadHandle* handle = AsThread(thread);
    if (handle == nullptr)
        return false;
    int rc = handle->Join();
    if (result != nullptr)
        *result = rc;
    return true;
}

// Returns an error number, 0 on success, and moves the thread to the round-robin real-time policy,
// which the system may refuse without the needed privilege.
int SetThreadPriority(HANDLE thread, int priority) {
    ThreadHandle* handle = AsThread(thread);
    if (handle == nullptr)
        return EINVAL;
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(handle->Thread(), SCHED_RR, &param);
}

void Sleep(uint64_t milliseconds) {
    // Zero gives up the processor once; a zero nanosleep would wait out the timer slack instead.
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec duration{};
    duration.tv_sec = static_cast<time_t>(milliseconds / 1000);
    duration.tv_nsec = static_cast<long>((milliseconds % 1000) * 1000000);
    // An interrupted nanosleep writes the time left into duration, so the next turn sleeps only
    // the rest.
    while (nanosleep(&duration, &duration) != 0 && errno == EINTR) {
    }
}

uint32_t GetTickCount() {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
    // Wraps to 0 after 2^32 ms, about 49.7 days. The difference of two ticks taken as uint32_t
    // stays right across one wrap, while comparing them directly does not.
    return static_cast<uint32_t>(ms);
}

// ---- Locks

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Recursive, so a thread may enter again while it holds the lock, and must leave as often as
    // it entered.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&cs->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

// The list knows locks by address. An entry left behind would make a new lock at the same address
// look held, and its first entry would not be served.
void DeleteCriticalSection(CRITICAL_SECTION* cs) {
    if (TracksMainThreadLocks())
        std::erase(MainThreadHeldLocks(), cs);
    pthread_mutex_destroy(&cs->mutex);
}

// Off the main thread this is a plain lock with hooks around it; the main thread never blocks in
// it but tries again between slices of its run loop.
void EnterCriticalSection(CRITICAL_SECTION* cs) {
    if (!Platform::IsMainThread()) {
        LockHooks* hooks = CurrentLockHooks();
        // Waiting and Taken are called only when the first try fails, as a pair around the wait. A
        // lock that is free or already held by this thread is taken without them.
        if (pthread_mutex_trylock(&cs->mutex) != 0) {
            if (hooks != nullptr)
                hooks->Waiting(cs);
            {
                BlockingScope blocking;
                pthread_mutex_lock(&cs->mutex);
            }
            if (hooks != nullptr)
                hooks->Taken(cs);
        }
        // Recorded for every entry, contended or not, since LeaveCriticalSection needs the full
        // count to recognise the last one.
        if (hooks != nullptr)
            HookedThreadHeldLocks().push_back(cs);
        return;
    }
    // Read once, so the check before the lock and the record after it agree.
    const bool tracked = TracksMainThreadLocks();
    if (tracked && !MainThreadHolds(cs))
        Platform::ServeAtLockEntry();
    // The main thread keeps serving its run loop while another thread holds the lock, so a holder
    // that waits for work on the main thread finishes.
    while (pthread_mutex_trylock(&cs->mutex) != 0)
        Platform::RunFor(kWinHandleMainThreadSlice);
    if (tracked)
        MainThreadHeldLocks().push_back(cs);
}

// Never waits, serves nothing and calls no hook, but records the entry as EnterCriticalSection
// does, so that the matching leave finds it.
bool TryEnterCriticalSection(CRITICAL_SECTION* cs) {
    if (pthread_mutex_trylock(&cs->mutex) != 0)
        return false;
    if (Platform::IsMainThread()) {
        if (TracksMainThreadLocks())
            MainThreadHeldLocks().push_back(cs);
    } else if (CurrentLockHooks() != nullptr) {
        HookedThreadHeldLocks().push_back(cs);
    }
    return true;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) {
    if (TracksMainThreadLocks())
        ForgetOneEntry(MainThreadHeldLocks(), cs);
    LockHooks* hooks = Platform::IsMainThread() ? nullptr : CurrentLockHooks();
    if (hooks != nullptr)
        ForgetOneEntry(HookedThreadHeldLocks(), cs);
    pthread_mutex_unlock(&cs->mutex);
    // Released is called after the unlock, and only when no entry of this lock is left: after two
    // entries the first leave is silent and the second reports.
    if (hooks != nullptr && std::find(HookedThreadHeldLocks().begin(), HookedThreadHeldLocks().end(), cs) ==
                                HookedThreadHeldLocks().end())
        hooks->Released(cs);
}

// The mutex starts unowned whatever the arguments say, so the creator has to wait for it like any
// other thread.
HANDLE CreateMutex(void* /*security*/, bool /*initialOwner*/, const char* /*name*/) {
    return new MutexHandle();
}

bool ReleaseMutex(HANDLE mutex) {
    if (mutex == nullptr || mutex == INVALID_HANDLE_VALUE || mutex->Kind() != HANDLE_KIND_MUTEX)
        return false;
    return static_cast<MutexHandle*>(mutex)->Release();
}

HANDLE CreateSemaphore(void* /*security*/, unsigned initialCount, unsigned /*maximumCount*/,
                       const char* name) {
    auto* semaphore = new SemaphoreHandle(name, initialCount);
    if (!semaphore->IsOpen()) {
        delete semaphore;
        return nullptr;
    }
    return semaphore;
}

bool ReleaseSemaphore(HANDLE semaphore) {
    if (semaphore == nullptr || semaphore == INVALID_HANDLE_VALUE ||
        semaphore->Kind() != HANDLE_KIND_SEMAPHORE)
        return false;
    return static_cast<SemaphoreHandle*>(semaphore)->Release();
}

// ---- Modules and diagnostics

void SetModuleFileName(const char* path) {
    std::lock_guard<std::mutex> lock(gModulePathMutex);
    gModulePath = path != nullptr ? path : "";
}

const char* GetModuleFileNameString() {
    // The text stays valid until the next SetModuleFileName.
    std::lock_guard<std::mutex> lock(gModulePathMutex);
    return gModulePath.c_str();
}

size_t GetModuleFileName(HMODULE /*module*/, char* buffer, size_t size) {
    std::lock_guard<std::mutex> lock(gModulePathMutex);
    return CopyBounded(buffer, size, gModulePath);
}

HMODULE LoadLibrary(const char* bundlePath) {
    if (bundlePath == nullptr)
        return nullptr;
    syslog(LOG_INFO, "resourcePath=[%s]", bundlePath);
    std::filesystem::path bundle(bundlePath);
    // A path ending in a slash has no file name, so its parent is taken. "/a/Foo.bundle/" becomes
    // "/a/Foo.bundle", whose stem gives "libFoo.so", and the file loaded is
    // "/a/Foo.bundle/libFoo.so".
    if (!bundle.has_filename())
        bundle = bundle.parent_path();
    std::string module = "lib" + bundle.stem().string() + ".so";
    // RTLD_NOW makes a module with unresolved symbols fail here with null instead of at a later
    // call, and RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
    return dlopen((bundle / module).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr || name == nullptr)
        return nullptr;
    return dlsym(module, name);
}

bool FreeLibrary(HMODULE module) {
    return module != nullptr && dlclose(module) == 0;
}

void OutputDebugString(const char* text) {
    // The text is passed as an argument, so a percent sign in it is not read as a format.
    syslog(LOG_DEBUG, "%s", text != nullptr ? text : "");
}
