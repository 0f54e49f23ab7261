/*
 * Keeps the state behind the profile tables and refreshes it without blocking the main thread.
 * reloadData stores the request in Shared and startReading posts a job, which calls read outside
 * the lock and hands the finished Reading to publish on the main thread; publish swaps the lists
 * in, settles the selection value and reloads the tables. That one value carries either a
 * user-list index or a negative code, and the check marks are derived from it. Clicks pass through
 * tableViewSelectionDidChange, while menuForEvent stores the rows that later menu commands act on.
 */
#include "RawProfileView.h"

#include <condition_variable>
#include <mutex>

#include "Common/Localizer.h"
#include "Controller/ProcessingStatus.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "PathUtility.h"
#include "PreferenceLayout.h"

// The result of one background pass, moved as a whole to publish. A list whose enumeration failed
// stays empty.
struct RawProfileView::Reading {
    std::vector<std::string> names;
    std::vector<std::string> unreadable;
    bool hide = false;
    std::string fileID;
    RawProfileFileState file;
    bool cameraSection = false;
};

// The reading's bookkeeping, shared with the background job so that the pane can go away while a
// job waits in the pool.
struct RawProfileView::Shared {
    std::mutex mutex;
    std::condition_variable idle;
    bool reading = false;   // a job is queued or running
    bool readAgain = false; // asked for while it runs
    bool running = false;   // the job is using the pane now
    bool closed = false;
    // These three are the arguments of the latest request. reloadData overwrites them under the
    // mutex and the job copies them at the start of each pass.
    std::string folder;
    std::string fileID;
    bool hide = false;
};

RawProfileView::RawProfileView(RawProfileCore& core, Dispatcher& dispatcher, ProcessingStatus& status)
    : m_core(core), m_dispatcher(dispatcher), m_status(status), m_shared(std::make_shared<Shared>()) {}

RawProfileView::~RawProfileView() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->closed = true;
    // A queued job sees closed and returns at once, but a running one still uses the pane's core
    // and dispatcher, so destruction waits until it has cleared running. Since closed also ends
    // the job's loop, the wait covers one pass at most.
    m_shared->idle.wait(lock, [this] { return !m_shared->running; });
}

void RawProfileView::initializeProperty() {
    m_currentRowIndex = 0;
    m_currentCameraProfileRowIndex = 0;
    m_selectProfileValue.store(kSelectCustom);
    m_currentFileID.clear();
    m_currentSupportedRaw = false;
    m_saveProfilePath = GetAppSupportPath();
    m_customChkHidden = true;
    reloadData();
}

// Requests that arrive during a pass are merged: three calls while a job reads lead to one more
// pass, made with the arguments of the third.
void RawProfileView::reloadData() {
    m_customChkHidden = false;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->folder = m_saveProfilePath;
        m_shared->fileID = m_currentFileID;
        m_shared->hide = m_isHideSetting;
        if (m_shared->reading) {
            m_shared->readAgain = true;
            return;
        }
        m_shared->reading = true;
    }
    // Counted only when a new job is started, because a merged request gets no publish of its own
    // to count it down again.
    ++m_viewRedrawExecNum;
    startReading();
}

void RawProfileView::startReading() {
    // The job owns a reference to Shared, so it can lock the mutex and test closed even if the
    // pane went away while the job was queued. Nothing of the pane may be touched before that
    // test.
    m_dispatcher.PostToBackground([this, shared = m_shared] {
        std::unique_lock lock(shared->mutex);
        if (shared->closed)
            return;
        shared->running = true;
        Reading reading;
        for (;;) {
            const std::string folder = shared->folder;
            const std::string fileID = shared->fileID;
            const bool hide = shared->hide;
            // Cleared before the lock is released, so a request made during the read below sets it
            // again and is noticed at the end of the pass.
            shared->readAgain = false;
            // The core is asked without the lock, or reloadData would hold up the main thread for
            // the length of the enumeration.
            lock.unlock();
            reading = read(m_core, folder, fileID, hide);
            lock.lock();
            if (!shared->readAgain || shared->closed)
                break;
        }
        // Posted under the lock: a reading started after this one publishes after it.
        shared->reading = false;
        // Cleared in the same locked stretch as the post and the notification: the destructor
        // cannot get past its wait until the job is done with the pane.
        shared->running = false;
        if (!shared->closed) {
            std::weak_ptr<Shared> weak = shared;
            m_dispatcher.PostToMain([this, weak, reading = std::move(reading)]() mutable {
                const std::shared_ptr<Shared> alive = weak.lock();
                // A later job still in the pool can keep Shared alive after the pane is gone, so a
                // successful lock() alone does not prove that the pane exists; closed does.
                if (alive && !alive->closed)
                    publish(std::move(reading));
            });
        }
        shared->idle.notify_all();
    });
}

// Static, with all its input passed in, so the background thread reads no member that the main
// thread may be changing. With hide set, only the camera section is answered, as publish needs
// that in both cases.
RawProfileView::Reading RawProfileView::read(RawProfileCore& core, const std::string& folder,
                                             const std::string& fileID, bool hide) {
    Reading reading;
    reading.hide = hide;
    reading.cameraSection = core.isConnected() && core.IsCustomSettingSupported();
    if (hide)
        return reading;
    std::vector<std::string> names;
    if (core.EnumRegisteredProfile(folder, names) == 0)
        reading.names = std::move(names);
    std::vector<std::string> unreadable;
    if (core.EnumUnreadableRegisteredProfile(folder, unreadable) == 0)
        reading.unreadable = std::move(unreadable);
    reading.fileID = fileID;
    reading.file = core.fileState(fileID);
    return reading;
}

void RawProfileView::publish(Reading reading) {
    // The selected profile is followed by name into the new list.
    const int32_t value = m_selectProfileValue.load();
    // An index means nothing in the new list, so the name is kept: with A, B and value 1, B is
    // remembered, and in a new list A, A2, B the value becomes 2. Negative codes are no index and
    // are left alone.
    std::string remembered;
    if (value >= 0 && static_cast<size_t>(value) < m_rawProfileValueInfo.size())
        remembered = m_rawProfileValueInfo[static_cast<size_t>(value)];
    m_rawProfileValueInfo = std::move(reading.names);
    // Taken before the unreadable names are appended: this count is the border between the two
    // groups, and rows from it on never get a check mark.
    m_readableProfileCount = m_rawProfileValueInfo.size();
    m_rawProfileValueInfo.insert(m_rawProfileValueInfo.end(), reading.unreadable.begin(),
                                 reading.unreadable.end());
    for (size_t index = 0; !remembered.empty() && index < m_readableProfileCount; ++index) {
        if (m_rawProfileValueInfo[index] == remembered)
            m_selectProfileValue.store(static_cast<int32_t>(index));
    }
    m_cameraSection = reading.cameraSection;
    if (reading.hide) {
        m_shootingChkHidden = true;
        m_customChkHidden = true;
    } else {
        m_supportedRaw = reading.file.supportedRaw;
        // The edited file may have changed while the job ran; an answer for the former file must
        // not colour the marks of the new one.
        if (reading.fileID == m_currentFileID)
            m_currentSupportedRaw = reading.file.supportedRaw;
        // A RAW file without an attached profile is on its shooting settings, which overrides the
        // index followed by name above. The two mark flags are computed after this for that
        // reason.
        if (reading.file.supportedRaw && !reading.file.attachedProfile)
            m_selectProfileValue.store(kSelectShootingCondition);
        m_shootingChkHidden = m_selectProfileValue.load() != kSelectShootingCondition;
        m_customChkHidden = m_selectProfileValue.load() != kSelectCustom;
    }
    // Pairs with the increment in reloadData, once for each job that publishes.
    --m_viewRedrawExecNum;
    if (m_ui != nullptr)
        m_ui->reloadTables();
}

void RawProfileView::setCurrentFileID(const std::string& fileID) {
    m_currentFileID = fileID;
    const bool supported = !fileID.empty() && m_core.fileState(fileID).supportedRaw;
    // A file set while the registry was asked (its wait serves the event loop) keeps its own answer.
    if (m_currentFileID == fileID)
        m_currentSupportedRaw = supported;
}

bool RawProfileView::isSupportOrw() {
    return m_currentSupportedRaw;
}

void RawProfileView::replaceProfileName(size_t index, const std::string& name) {
    if (index < m_rawProfileValueInfo.size())
        m_rawProfileValueInfo[index] = name;
}

int64_t RawProfileView::numberOfRows(ProfileTable table) {
    switch (table) {
    case ProfileTable::User:
        return static_cast<int64_t>(m_rawProfileValueInfo.size());
    case ProfileTable::Camera:
        // Asked from the core on each call and not kept in the Reading, so a changed slot count
        // needs only a table reload.
        return m_core.GetCustomSettingsNum();
    case ProfileTable::Other:
        break;
    }
    return 0;
}

QString RawProfileView::userProfileName(int64_t row) const {
    if (row < 0 || static_cast<size_t>(row) >= m_rawProfileValueInfo.size())
        return QString();
    return QString::fromStdString(m_rawProfileValueInfo[static_cast<size_t>(row)]);
}

// The white mark stands on a file that is edited but takes no RAW profile.
ProfileCheckMark RawProfileView::checkMark() {
    if (m_currentFileID.empty())
        return ProfileCheckMark::None;
    return isSupportOrw() ? ProfileCheckMark::Check : ProfileCheckMark::CheckWhite;
}

ProfileCheckMark RawProfileView::userProfileCheck(int64_t row) {
    if (row < 0 || static_cast<size_t>(row) >= m_readableProfileCount)
        return ProfileCheckMark::None;
    return m_selectProfileValue.load() == row ? checkMark() : ProfileCheckMark::None;
}

ProfileCheckMark RawProfileView::cameraProfileCheck(int64_t row) {
    // Row 0 is slot 1, so it matches -301, and row 6 matches -307.
    return m_selectProfileValue.load() == kSelectCameraSlotBase - 1 - row ? checkMark()
                                                                          : ProfileCheckMark::None;
}

QString RawProfileView::cameraProfileName(int64_t row) {
    const QString number =
        Localizer::format(LocFormat::CAMERA_PROFILE_CUSTOM_ROW_TITLE, static_cast<qlonglong>(row + 1));
    return number + QStringLiteral("    ") + QString::fromStdString(m_core.CustomSettingName(row + 1));
}

bool RawProfileView::tableViewSelectionDidChange(ProfileTable table, int64_t row) {
    PLR_TRACE();
    if (table == ProfileTable::Other) {
        PLR_TRACE_LOG("unknown object.");
        return false;
    }
    // Answered before the busy test, so that an empty selection does not cause a deselection.
    if (row < 0)
        return false;
    if (m_status.getProcessingStatus() != kIdleStatus) {
        if (m_ui != nullptr)
            m_ui->deselectRow(table);
        return false;
    }
    if (table == ProfileTable::User)
        didSelectUserProfile(row);
    else
        didSelectCameraProfile(row);
    // Says only that the click was passed on; the select methods have refusals of their own.
    return true;
}

std::vector<ProfileMenuItem> RawProfileView::menuForEvent(int64_t cameraRow, int64_t userRow) {
    using Action = ProfileMenuItem::Action;
    // A camera row wins over a user row. The index of the table that was not hit becomes -1, which
    // makes commands for that table find an empty name or slot 0 and do nothing. While cropping,
    // both rows are stored as clicked and no menu is given.
    m_currentCameraProfileRowIndex = cameraRow;
    const bool cropping = m_status.isCroppingProcess();
    if (cameraRow == -1 || cropping) {
        m_currentRowIndex = userRow;
        if (userRow == -1 || cropping)
            return {};
        m_currentCameraProfileRowIndex = -1;
        std::vector<ProfileMenuItem> items = {
            {"RawProfile_DELETE_PROFILE", Action::DeleteUserProfile},
            {"RawProfile_RENAME_PROFILE", Action::RenameUserProfile},
        };
        if (m_core.isConnected() && m_core.IsCustomSettingSupported())
            items.push_back({"MENU_CAMERA_PROFILE_COPY_FROM_USER_PROFILE", Action::CopyToCustomSettings});
        return items;
    }
    m_currentRowIndex = -1;
    PLR_TRACE_LOG("currentCameraProfileRowIndex = [%ld]", static_cast<long>(cameraRow));
    return {
        {"MENU_CAMERA_PROFILE_SAVE_TO_USER_PROFILE", Action::SaveUserProfile},
        {"MENU_CAMERA_PROFILE_NAME_CHANGE", Action::ChangeCustomName},
    };
}

// Unlike the two push handlers, this neither writes the layout record nor reloads the tables.
void RawProfileView::setDisclosureStates(bool user, bool camera) {
    m_disclosureUserProfile = user;
    m_disclosureCameraProfile = camera;
}

void RawProfileView::onPushDisclosureUserProfile(bool on) {
    m_disclosureUserProfile = on;
    if (m_layout != nullptr)
        m_layout->OpenStateUserProfile = on ? 1 : 0;
    if (m_ui != nullptr)
        m_ui->reloadTables();
}

void RawProfileView::onPushDisclosureCameraProfile(bool on) {
    m_disclosureCameraProfile = on;
    if (m_layout != nullptr)
        m_layout->OpenStateCameraProfile = on ? 1 : 0;
    if (m_ui != nullptr)
        m_ui->reloadTables();
}

void RawProfileView::onClickUserProfileLabel() {
    onPushDisclosureUserProfile(!m_disclosureUserProfile);
}
