// Small stand-ins for the desktop platform services that RCNV and Peloria share.
// One shared library, so process-wide state such as the run-loop pump exists once.
#pragma once

#include <functional>
#include <string>

#define PLATFORM_API __attribute__((visibility("default")))

namespace Platform {

// True on the process's main thread (the thread whose id is the process id).
PLATFORM_API bool IsMainThread();

// The application registers a pump that serves its event loop for at most the given number of
// seconds. An empty function removes it.
using RunLoopPump = std::function<void(double seconds)>;
PLATFORM_API void SetRunLoopPump(RunLoopPump pump);

// One slice of the run loop: runs the registered pump when called on the main thread, otherwise
// (or without a pump) sleeps for the slice.
PLATFORM_API void RunFor(double seconds);

// A test mode, switched on by PELORIA_TEST_SERVE_ON_LOCK=1: a lock entry on the main thread first
// runs the pump once without waiting, as if the lock had been busy for an instant, so that tests
// meet posted work inside every call that takes a lock. Locks call ServeAtLockEntry at a first
// entry only (a recursive entry never waits); it serves nothing off the main thread, without a
// pump, inside a WorkerStandIn, or when the veto refuses.
PLATFORM_API bool ServesAtLockEntry();
PLATFORM_API void ServeAtLockEntry();

// Held while the calling thread runs a job in place of a worker thread (a test's inline
// dispatcher): its lock entries serve nothing, as a worker's block without serving.
class PLATFORM_API WorkerStandIn {
public:
    WorkerStandIn();
    ~WorkerStandIn();
    WorkerStandIn(const WorkerStandIn&) = delete;
    WorkerStandIn& operator=(const WorkerStandIn&) = delete;
};

// Asked before a lock entry serves; true refuses (the test build fails the running test there, for
// an entry inside a paint event). Null removes it.
using LockEntryVeto = bool (*)();
PLATFORM_API void SetLockEntryVeto(LockEntryVeto veto);

// Puts the calling thread, for good, at a low but fair priority: nice 19 under the batch scheduling
// policy, so that it yields to the user's threads at once and still progresses while other programs
// keep the cores busy. For threads that only decode or analyse for display: an unprivileged thread
// cannot be raised again. False when neither took effect.
PLATFORM_API bool RunAtBackgroundPriority();
// The calling thread's scheduling policy and nice value, and putting them back: a thread lent by a
// pool goes back to it as it came, where raising it again is allowed. False when not all of it took.
struct ThreadPriority {
    int policy = 0;
    int nice = 0;
};
PLATFORM_API ThreadPriority CurrentThreadPriority();
PLATFORM_API bool RestoreThreadPriority(const ThreadPriority& priority);
// Whether the calling thread runs at background priority: the batch or idle policy, or nice 19.
PLATFORM_API bool AtBackgroundPriority();

// The application's resources folder: $PELORIA_RESOURCES when set, else share/peloria beside the
// lib/ folder that holds this library. Never derived from the current directory.
PLATFORM_API std::string ResourcesFolder();

// Moves a file or folder to the user's freedesktop Trash. False when it stays where it was.
PLATFORM_API bool MoveToTrash(const std::string& path);

// XDG folders: $XDG_DATA_HOME (else ~/.local/share), the user's Pictures, Desktop and Documents
// folders (from user-dirs.dirs, else ~/Pictures, ~/Desktop and ~/Documents), and the home folder.
PLATFORM_API std::string DataHome();
PLATFORM_API std::string PicturesFolder();
PLATFORM_API std::string DesktopFolder();
PLATFORM_API std::string DocumentsFolder();
PLATFORM_API std::string HomeFolder();

} // namespace Platform
