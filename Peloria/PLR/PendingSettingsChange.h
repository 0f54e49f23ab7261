// The current image and its development settings change not yet written into its profile: which
// file's settings the library's store holds, whether they changed, are stashed or stand at the
// shooting conditions, the file a write refused and whether that was told, and a count of edits.
// Every road changes it through one operation, under one lock that is a leaf: no library call,
// registry lookup or notification runs while it is held. A write takes a snapshot, writes without
// the lock and commits only when no edit came meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class PendingSettingsChange {
public:
    struct Snapshot {
        bool changed = false;
        bool saved = false;
        bool atShootingCond = true;
        std::string sentFileID;
        // The file whose settings the store holds; empty when it holds none.
        std::string storeFileID;
        // The file a write of this change was refused for; empty when none was refused.
        std::string refusedOf;
        uint64_t edits = 0;
    };

    Snapshot Take() const;
    std::string SentFileID() const;
    void SetSentFileID(const std::string& fileID);
    bool IsChanged() const;
    bool IsSaved() const;
    bool IsAtShootingCond() const;
    // The file whose settings the library's store holds: loaded for it (its profile or its shooting
    // conditions) and changed since only by edits made for it. Empty while the store holds none.
    std::string StoreFileID() const;
    // The file whose pending change a write refused; empty when none.
    std::string RefusedOf() const;

    // Told on the changing thread, after the lock is let go, each time the store's file changes.
    // Set before any other thread uses the state.
    void SetStoreFileObserver(std::function<void()> observer) { m_storeFileObserver = std::move(observer); }

    // Nothing current, nothing pending (the controller's start).
    void Reset();
    // An edit of the settings: a new change, whose refusal is told anew. The shooting-condition mark
    // becomes the given value, or stays.
    void Edit(std::optional<bool> atShootingCond);
    // The settings were stashed (true) or the stash given back (false).
    void SetSaved(bool saved);
    // A profile was loaded into the settings; nothing else changes.
    void ProfileLoaded();
    // The store now holds what the file holds: its profile (attached) or its shooting conditions.
    void FileSettingsLoaded(bool attached, const std::string& fileID);
    // The write taken at the snapshot succeeded: the change ends, unless an edit came meanwhile,
    // which stays pending.
    void WriteSucceeded(const Snapshot& before);
    // The write taken at the snapshot was refused: the change stays pending for its file, under the
    // ID the file has now. True when the refusal is to be told: the first of this change. An edit that came
    // meanwhile stays pending as it is; its own write tells its refusal.
    bool WriteRefused(const Snapshot& before);
    // The settings of the store were the file's profile write and it was refused, told by the
    // writer: they stay pending for the file.
    void StoreRefused(const std::string& fileID);
    // The file got a new ID: the current image, the store's file and a refused change follow it.
    void FileRenamed(const std::string& oldFileID, const std::string& newFileID);
    // The change ends unwritten and the store holds no file's settings any more: its file was left
    // (or its record is gone; given the snapshot of a write, only when no edit came since), the
    // settings were cleared, the camera was closed. Each returns the file of a refused change that
    // went with it, empty when none.
    std::string FileLeft(const Snapshot* before = nullptr);
    std::string SettingsCleared();
    std::string CameraClosed();

private:
    // Runs the change under the lock; tells the observer when it moved the store's file.
    template <typename Change> auto Changing(Change change);
    // Ends the change; the store keeps its file only after the change was written into it.
    std::string EndLocked(bool written);

    std::function<void()> m_storeFileObserver;
    mutable std::mutex m_lock;
    std::string m_sentFileID;
    std::string m_storeFileID;
    bool m_settingsChanged = false;
    bool m_settingsSaved = false;
    bool m_atShootingCond = true;
    std::string m_refusedChangeOf;
    bool m_refusalTold = false;
    uint64_t m_edits = 0;
};
