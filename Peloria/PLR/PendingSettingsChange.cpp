/*
 * Carries a settings change from its edit to its end, whether written, refused or dropped, with
 * m_edits as the version that ties a write to the state it began from. A writer calls Take,
 * writes, then hands the snapshot to WriteSucceeded, WriteRefused or FileLeft, which do nothing if
 * m_edits has moved on. Operations that can move m_storeFileID run through Changing, so that the
 * observer hears of it; the others take the lock directly. EndLocked is the shared ending and
 * needs m_lock held by its caller.
 */
#include "PendingSettingsChange.h"

#include <type_traits>

template <typename Change> auto PendingSettingsChange::Changing(Change change) {
    // A unique_lock, because told has to release it before this function returns.
    std::unique_lock<std::mutex> lock(m_lock);
    const std::string before = m_storeFileID;
    auto told = [&] {
        const bool moved = before != m_storeFileID;
        // The observer runs unlocked: std::mutex is not recursive, so an observer calling
        // StoreFileID under the lock would deadlock.
        lock.unlock();
        if (moved && m_storeFileObserver)
            m_storeFileObserver();
    };
    // A void result cannot be kept in a variable, hence two branches; the result is formed under
    // the lock and returned after the observer ran.
    if constexpr (std::is_void_v<decltype(change())>) {
        change();
        told();
    } else {
        auto result = change();
        told();
        return result;
    }
}

PendingSettingsChange::Snapshot PendingSettingsChange::Take() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return {m_settingsChanged, m_settingsSaved,   m_atShootingCond, m_sentFileID,
            m_storeFileID,     m_refusedChangeOf, m_edits};
}

std::string PendingSettingsChange::SentFileID() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sentFileID;
}

void PendingSettingsChange::SetSentFileID(const std::string& fileID) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_sentFileID = fileID;
}

bool PendingSettingsChange::IsChanged() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_settingsChanged;
}

bool PendingSettingsChange::IsSaved() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_settingsSaved;
}

bool PendingSettingsChange::IsAtShootingCond() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_atShootingCond;
}

std::string PendingSettingsChange::StoreFileID() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_storeFileID;
}

std::string PendingSettingsChange::RefusedOf() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_refusedChangeOf;
}

void PendingSettingsChange::Reset() {
    Changing([this] {
        m_sentFileID.clear();
        m_storeFileID.clear();
        m_settingsChanged = false;
        m_settingsSaved = false;
        m_atShootingCond = true;
        m_refusedChangeOf.clear();
        m_refusalTold = false;
        // Counted on, not zeroed: a zero could match an old snapshot and let its late write
        // commit.
        ++m_edits;
    });
}

void PendingSettingsChange::Edit(std::optional<bool> atShootingCond) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (atShootingCond)
        m_atShootingCond = *atShootingCond;
    m_settingsChanged = true;
    m_refusedChangeOf.clear();
    m_refusalTold = false;
    ++m_edits;
}

void PendingSettingsChange::SetSaved(bool saved) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_settingsSaved = saved;
}

void PendingSettingsChange::ProfileLoaded() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_atShootingCond = false;
}

void PendingSettingsChange::FileSettingsLoaded(bool attached, const std::string& fileID) {
    Changing([&] {
        m_storeFileID = fileID;
        m_settingsChanged = false;
        m_settingsSaved = false;
        m_atShootingCond = !attached;
        m_refusedChangeOf.clear();
        m_refusalTold = false;
        ++m_edits;
    });
}

void PendingSettingsChange::WriteSucceeded(const Snapshot& before) {
    std::lock_guard<std::mutex> lock(m_lock);
    // With a snapshot at 4 and an Edit making it 5, the finished write leaves the change pending.
    if (m_edits != before.edits)
        return;
    EndLocked(true);
}

bool PendingSettingsChange::WriteRefused(const Snapshot& before) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_edits != before.edits)
        return false;
    // No edit and no load came since the snapshot, so the store still holds the file written; a
    // rename meanwhile gave it the ID it has now.
    m_refusedChangeOf = m_storeFileID;
    const bool tell = !m_refusalTold;
    m_refusalTold = true;
    return tell;
}

void PendingSettingsChange::StoreRefused(const std::string& fileID) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_atShootingCond = false;
    m_settingsChanged = true;
    m_refusedChangeOf = fileID;
    m_refusalTold = true;
    ++m_edits;
}

void PendingSettingsChange::FileRenamed(const std::string& oldFileID, const std::string& newFileID) {
    // An empty ID means no file here; matching it would give the new ID to fields that name none.
    if (oldFileID.empty())
        return;
    // m_edits stays, since a rename alters no settings and a running write must still commit.
    Changing([&] {
        if (m_sentFileID == oldFileID)
            m_sentFileID = newFileID;
        if (m_storeFileID == oldFileID)
            m_storeFileID = newFileID;
        if (m_refusedChangeOf == oldFileID)
            m_refusedChangeOf = newFileID;
    });
}

std::string PendingSettingsChange::FileLeft(const Snapshot* before) {
    return Changing([&] {
        if (before != nullptr && before->edits != m_edits)
            return std::string();
        // EndLocked leaves the stash mark alone, so leaving the file drops it here.
        m_settingsSaved = false;
        return EndLocked(false);
    });
}

std::string PendingSettingsChange::SettingsCleared() {
    return Changing([this] { return EndLocked(false); });
}

std::string PendingSettingsChange::CameraClosed() {
    return Changing([this] { return EndLocked(false); });
}

std::string PendingSettingsChange::EndLocked(bool written) {
    // Read before the fields are cleared below; a refusal counts only while a change is pending.
    std::string refused = m_settingsChanged ? m_refusedChangeOf : std::string();
    if (!written)
        m_storeFileID.clear();
    m_atShootingCond = true;
    m_settingsChanged = false;
    m_refusedChangeOf.clear();
    m_refusalTold = false;
    // Ending counts as an edit too, so a second outcome for the same snapshot is ignored.
    ++m_edits;
    return refused;
}
