// The folder observer: one background thread that keeps the file registry equal to the watched
// folder. At an interval it lists the folder, has new image files inspected, re-inspects changed
// ones, removes the records of vanished ones and reports each step through the notification
// callback (on its own thread). Setting a new folder abandons the pass in progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "CriticalSection.h"
#include "NotifyCallback.h"
#include "PauseCounter.h"
#include "WinHandle.h"

class FileController;

// What the observer asks of the main controller and the conversion library.
class ObserveFileHost {
public:
    virtual ~ObserveFileHost() = default;
    // Inspects folder + name and registers its record; 0 on success.
    virtual int64_t Inspect(const std::string& folder, const std::string& name) = 0;
    // Interrupts a running whole-list update of the file information.
    virtual void CancelUpdate() = 0;
    // Moves the attached profile of the image at the path to the Trash; 0 when none is left beside
    // it, non-zero when it stays where it is.
    virtual int64_t TrashAttachedProfile(const std::string& imagePath) = 0;
    // Milliseconds between passes as configured.
    virtual int64_t ConfiguredInterval() = 0;
    // Brings the file's record to its profile changed outside since the file was inspected; true
    // when the profile's state (attached, cannot be read) changed.
    virtual bool FollowProfile(const std::string& /*fileID*/) { return false; }
};

// Progress of the folder search, read by the thumbnail pane and the main window: image files found
// by the latest completed listing, and new files inspected so far.
extern std::atomic<int32_t> g_observeTotalCount;
extern std::atomic<int32_t> g_observeDoneCount;

// Notification arguments: texts are zero-terminated (const char*), file IDs of NOTIFY_RELOAD_THUMBNAILS
// and NOTIFY_FILE_UPDATED are std::string*, NOTIFY_FILES_CHANGED points at two uint64_t (added,
// removed), NOTIFY_FILE_ERROR carries the result code itself. All are valid only during the call.
class ThreadObserveFile {
public:
    // Observes for the main controller, with its configured interval.
    ThreadObserveFile();
    explicit ThreadObserveFile(ObserveFileHost& host);
    // The thread must have been stopped before.
    virtual ~ThreadObserveFile();
    ThreadObserveFile(const ThreadObserveFile&) = delete;
    ThreadObserveFile& operator=(const ThreadObserveFile&) = delete;

    // False when the thread cannot be created, already runs or was stopped.
    bool StartObserveThread(FileController* fileController);
    // Abandons the pass in progress; the next waits until resumed. Not counted: one resume undoes
    // any number of pauses.
    void PauseObserve();
    // Starts a pass at once (unless a pause token lives).
    void ResumeObserve();
    // Counted pauses beside PauseObserve: the observer stays parked while any token lives, whatever
    // ResumeObserve says, and taking one abandons the pass in progress.
    PauseToken PauseObserveToken();
    // Returns once the thread has ended.
    void StopObserve();
    // Counted holds: while any token lives, no listed file is handled. One holder's release leaves
    // another's hold in place.
    PauseToken HoldObserveToken();
    bool IsObserveHeld() const { return m_holdTokens.IsPaused(); }
    // Whether a pause token lives.
    bool IsObservePaused() const { return m_pauseTokens.IsPaused(); }
    void SetObserveInterval(int64_t milliseconds);
    // No folder is listed while the callback is null.
    void SetObserveCallback(NotifyCallback callback, void* userParam);
    // Watches the path from the next pass on; true when it is an existing directory.
    bool setFolderPath(const std::string& path);
    // The folder watched now.
    std::string FolderPath();

    // The image kind of a name by its last four, then three characters (PLR_FILE_*); false and 0
    // when it has none.
    static bool GetObserveFileType(const std::string& name, int& kind);
    static bool CanOpenFile(const std::string& path);

protected:
    // Hands every entry of the folder to visit (which returns false to stop early); false when the
    // folder cannot be opened or read.
    using EntryVisitor = std::function<bool(const std::string& name, bool isDirectory)>;
    virtual bool ListFolder(const std::string& folder, const EntryVisitor& visit);

private:
    static void* ThreadFileMonitoring(void* parameter);
    void Run();
    // Blocks while a pause token lives (or until stopped); true when it did.
    bool ParkWhileTokens();
    // One pass after the waits; returns when it is completed or abandoned.
    void ObservePass();
    // Stop, pause or a new path since the pass copied it.
    bool ShouldAbandon(const std::string& folder);
    void Notify(NotifyCode code, intptr_t arg1, intptr_t arg2, intptr_t arg3);

    ObserveFileHost& m_host;
    std::string m_folderPath;
    HANDLE m_threadHandle = nullptr;
    HANDLE m_stopEvent;
    HANDLE m_runEvent;
    std::atomic<NotifyCallback> m_callback{nullptr};
    std::atomic<void*> m_userParam{nullptr};
    std::atomic<FileController*> m_fileController{nullptr};
    std::atomic<int64_t> m_interval;
    HANDLE m_wakeEvent;
    std::atomic<bool> m_folderChanged{false};
    std::atomic<bool> m_cancel{false};
    CriticalSection m_pathLock;
    PauseCounter m_pauseTokens;
    PauseCounter m_holdTokens;
    std::atomic<bool> m_stopped{false};
};
