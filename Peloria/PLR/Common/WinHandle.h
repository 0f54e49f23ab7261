// Windows-style files, events, threads, locks, modules and INI files over POSIX, which the
// application core is written against. Every kernel-like object is a HandleObj on the heap.
#pragma once

#include <pthread.h>
#include <semaphore.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

enum HandleKind : uint32_t {
    HANDLE_KIND_FILE = 1,
    HANDLE_KIND_EVENT = 2,
    HANDLE_KIND_THREAD = 3,
    HANDLE_KIND_MUTEX = 4,
    HANDLE_KIND_SEMAPHORE = 5,
};

// Timeouts in milliseconds; INFINITE waits without limit.
inline constexpr uint64_t INFINITE = ~uint64_t{0};
inline constexpr uint64_t WAIT_OBJECT_0 = 0;
inline constexpr uint64_t WAIT_TIMEOUT = 258;
inline constexpr uint64_t WAIT_FAILED = ~uint64_t{0};

class HandleObj {
public:
    explicit HandleObj(HandleKind kind) : m_kind(kind) {}
    virtual ~HandleObj() = default;
    HandleObj(const HandleObj&) = delete;
    HandleObj& operator=(const HandleObj&) = delete;

    virtual bool Close() { return true; }
    virtual uint64_t Wait(uint64_t /*timeout*/) { return WAIT_FAILED; }
    virtual bool Flush() { return false; }

    HandleKind Kind() const { return m_kind; }

private:
    HandleKind m_kind;
};

using HANDLE = HandleObj*;
// What CreateFile returns on failure: the pointer value with all bits set (never null).
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t{0});

class FileHandle : public HandleObj {
public:
    explicit FileHandle(int fd) : HandleObj(HANDLE_KIND_FILE), m_fd(fd) {}
    ~FileHandle() override;
    bool Close() override;
    bool Flush() override;
    int Descriptor() const { return m_fd; }

private:
    int m_fd;
};

class EventHandle : public HandleObj {
public:
    explicit EventHandle(bool manualReset);
    ~EventHandle() override;
    bool Close() override;
    uint64_t Wait(uint64_t timeout) override;
    bool Set();
    bool Reset();

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    uint8_t m_valid = 0;
    uint8_t m_signalled = 0;
    uint8_t m_manualReset = 0;
};

using ThreadFunction = void* (*)(void* parameter);

class ThreadHandle : public HandleObj {
public:
    ThreadHandle(ThreadFunction function, void* parameter);
    ~ThreadHandle() override;
    // Joins the thread, or detaches it when the thread closes its own handle.
    bool Close() override;
    uint64_t Wait(uint64_t timeout) override;

    // Starts the POSIX thread; the POSIX error code, 0 on success.
    int Start();
    // Waits for the thread to end (once); the POSIX error code of the join.
    int Join();
    int64_t CreateResult() const { return m_createResult; }
    pthread_t Thread() const { return m_thread; }
    bool HasExitEvent() const { return m_exitEvent != nullptr; }

private:
    // What the running thread uses: it stays alive until the thread has ended, even when the
    // thread closed its own handle.
    struct Run;
    static void* StartRoutine(void* run);

    std::shared_ptr<Run> m_run;
    pthread_t m_thread{};
    int64_t m_createResult = 0;
    bool m_started = false;
    bool m_joined = false;
    EventHandle* m_exitEvent;
};

class MutexHandle : public HandleObj {
public:
    MutexHandle();
    ~MutexHandle() override;
    bool Close() override;
    uint64_t Wait(uint64_t timeout) override;
    bool Release();

private:
    pthread_mutex_t m_mutex;
    uint8_t m_valid = 0;
};

class SemaphoreHandle : public HandleObj {
public:
    SemaphoreHandle(const char* name, unsigned initialCount);
    ~SemaphoreHandle() override;
    bool Close() override;
    uint64_t Wait(uint64_t timeout) override;
    bool Release();
    bool IsOpen() const { return m_semaphore != nullptr; }

private:
    sem_t* m_semaphore = nullptr;
    std::string m_name;
    uint8_t m_closing = 0;
};

// Files.
HANDLE CreateFile(const char* path, int access, int share, void* security, int creation, int attributes);
bool ReadFile(HANDLE file, void* buffer, size_t length, int64_t* bytesRead, void* overlapped);
bool WriteFile(HANDLE file, const void* buffer, size_t length, int64_t* bytesWritten, void* overlapped);
// The file's size; INVALID_FILE_SIZE when the handle is not an open file or fstat fails.
inline constexpr uint64_t INVALID_FILE_SIZE = ~uint64_t{0};
uint64_t GetFileSize(HANDLE file, uint32_t* sizeHigh);
bool FlushFileBuffers(HANDLE file);
bool DeleteFile(const char* path);
void CopyMemory(void* destination, const void* source, size_t length);
// "TMPDIR" or "/tmp", bounded and terminated in the buffer; the length placed there.
size_t GetTempPath(size_t size, char* buffer);

// Handles in general.
bool CloseHandle(HANDLE handle);
uint64_t WaitForSingleObject(HANDLE handle, uint64_t timeout);

// Events.
HANDLE CreateEvent(void* security, bool manualReset, bool initialState, const char* name);
bool SetEvent(HANDLE event);
bool ResetEvent(HANDLE event);

// Threads. CreateThread returns null when the thread cannot be started (threadId then holds the
// POSIX error code; on success 0).
HANDLE CreateThread(void* security, size_t stackSize, ThreadFunction function, void* parameter,
                    uint32_t flags, int64_t* threadId);
HANDLE BeginThread(void* security, size_t stackSize, ThreadFunction function, void* parameter, uint32_t flags,
                   int64_t* threadId);
bool JoinThread(HANDLE thread, int64_t* result);
int SetThreadPriority(HANDLE thread, int priority);
void Sleep(uint64_t milliseconds);
// Milliseconds of a monotonic clock, low 32 bits (wraps about every 49.7 days).
uint32_t GetTickCount();

// Recursive lock; on the main thread a waiter keeps the run loop turning in 0.01 s slices.
struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
};
// A test's view of the locks one thread other than the main thread takes, set on that thread: told
// before the thread waits for a lock another holds, once it has taken it after that wait, and after
// it lets go of a lock it then no longer holds at all. Set while the thread holds no lock.
class LockHooks {
public:
    virtual ~LockHooks() = default;
    virtual void Waiting(CRITICAL_SECTION*) {}
    virtual void Taken(CRITICAL_SECTION*) {}
    virtual void Released(CRITICAL_SECTION*) {}
};
LockHooks*& CurrentLockHooks();
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
// Enters only when no other thread holds the section; true when entered.
bool TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);

HANDLE CreateMutex(void* security, bool initialOwner, const char* name);
bool ReleaseMutex(HANDLE mutex);
// Named POSIX semaphore ("/sem" without a name), readable and writable by its owner only; null when
// it cannot be opened.
HANDLE CreateSemaphore(void* security, unsigned initialCount, unsigned maximumCount, const char* name);
bool ReleaseSemaphore(HANDLE semaphore);

// Modules and diagnostics.
using HMODULE = void*;
void SetModuleFileName(const char* path);
const char* GetModuleFileNameString();
size_t GetModuleFileName(HMODULE module, char* buffer, size_t size);
// Loads the module of a bundle folder: "<dir>/Name.bundle" loads "<dir>/Name.bundle/libName.so".
HMODULE LoadLibrary(const char* bundlePath);
void* GetProcAddress(HMODULE module, const char* name);
bool FreeLibrary(HMODULE module);
void OutputDebugString(const char* text);

// Profile (INI) files.
// One line without its line feed; carriage returns are dropped. False at the end of the file or
// at a byte of value 255 (the characters collected so far are dropped).
bool ReadProfileLine(FILE* file, std::string& line);
// The value of key in section, or defaultValue; nullopt when the file cannot be opened.
std::optional<std::string> GetPrivateProfileText(const char* section, const char* key,
                                                 const char* defaultValue, const char* path);
// Copies the value (or the default) into buffer, bounded and terminated; the number of characters
// placed. A file that cannot be opened leaves the buffer untouched and gives 0.
size_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                               size_t size, const char* path);
// Sets key in section, creating the file or section when needed. The new contents go to a
// temporary file beside path that is renamed over it; on any failure the old file stays as it was.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path);
