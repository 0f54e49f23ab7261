/*
 * Builds the thumbnail list from the file registry, keeps the selection, the filter and the sort
 * order in step with it, and handles the strip's events. A change of filter, sort order or folder
 * leads to a build on a worker, which numbers its result and posts it to the main thread; there
 * showList refuses a result older than the one on screen. Showing a list can in turn ask for a
 * file to be restored, which again runs on a worker and posts its pane updates. The owner's object
 * lock guards the registry reads and the builds. The live filter and sort order sit in the owner,
 * and a saved copy goes to the layout preferences.
 */
#include "MainWindowThumbnailList.h"

#include "MainWindowCrop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>

#include "ActiveImageRecollection.h"
#include "AppPreferences.h"
#include "Common/Localizer.h"
#include "Common/LocalizedFormats.h"
#include "Common/RevealInFileManager.h"
#include "Common/UIUtility.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "MainWindowBatches.h"
#include "MainWindowController.h"
#include "OpenWithApplications.h"
#include "PLRFileInfo.h"
#include "PathFunctions.h"
#include "PathHistory.h"
#include "Platform/Platform.h"
#include "PreferenceController.h"
#include "ProcessingStatus.h"
#include "ThreadObserveCamera.h"
#include "ThreadObserveFile.h"
#include "Views/RawSettingPain/RawProfileView.h"
#include "Views/ThumbnailPain/ThumbnailPainTools.h"

namespace {

// The star count is stored as a number in bits 16 to 19, so three stars are 0x30000. It is not a
// set of flags.
constexpr uint32_t kStarMask = 0xF0000;
// Bits 20 to 22 say how the stars are compared, one bit per comparison: 0x100000 less than,
// 0x200000 equal to, 0x400000 greater than.
constexpr uint32_t kCriterionMask = 0x700000;
// The filter after a reset: the two low bits set, zero stars and the greater-than comparison. It
// differs from kEveryFile by the comparison bit, so it still goes through the rating test in
// isMathcFiltering.
constexpr uint32_t kListAll = 0x400003;
constexpr uint32_t kEveryFile = 3;
constexpr int kMenuTagRawOnly = 1;
constexpr int kMenuTagTargetOnly = 2;
// How long the deselection follow-up waits in split modes 1 and 2; in the other modes it runs at
// once.
constexpr int kDeselectSettleMs = 250;

// May be null, so callers test the pointer before use.
FileController* Registry() {
    return MainController::GetInstance().GetFileController();
}

// Each way out of restoreInBackground must reach this, the early returns included; a new return
// added there without it would leave the monitors as they were. Both threads are optional.
void ResumeMonitors() {
    MainController& core = MainController::GetInstance();
    if (ThreadObserveCamera* camera = core.GetThreadObserveCamera())
        camera->resume();
    if (ThreadObserveFile* observer = core.GetThreadObserveFile())
        observer->ResumeObserve();
}

// Stores an empty name for the folder, which replaces the remembered file instead of removing the
// folder's entry.
void ForgetActiveImage(const std::string& folder) {
    if (ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance())
        recollection->SetActiveImage(folder, "");
}

// Files take precedence: the folder is opened only when there are no paths. With neither, the
// result is false, which openFolder reports as a failure.
bool DefaultReveal(const std::vector<std::string>& paths, const std::string& folder) {
    if (!paths.empty())
        return RevealInFileManager(paths);
    return !folder.empty() && QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

// The application object is the timer's context, so the step runs in that object's thread. Without
// an application there is no event loop to wait on, and the step runs at once in the caller.
void DefaultDelayed(int milliseconds, std::function<void()> step) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(milliseconds, app, std::move(step));
    else
        step();
}

// The folder of a full path: all before the last "/", or the whole path without one.
std::string FolderOf(const std::string& path) {
    // "/photos/a.orw" gives "/photos", and a file directly under the root, such as "/a.orw", gives
    // an empty string.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

} // namespace

// Only a reference to the owner is kept, so the owner must outlive this object. The reveal and
// delay functions start with the platform defaults above.
MainWindowThumbnailList::MainWindowThumbnailList(MainWindowController& owner)
    : m_owner(owner), m_reveal(DefaultReveal), m_delayed(DefaultDelayed) {}

MainWindowThumbnailList::~MainWindowThumbnailList() {
    shutDown();
}

// Turns steps still queued by onMain and inBackground into no-ops. It does not wait for a step
// that is already running, and calling it again, as the destructor does, changes nothing.
void MainWindowThumbnailList::shutDown() {
    m_alive->store(false);
}

// The lambda holds its own share of the flag, so the test works even after this object is gone;
// only then is the step, which usually captures this, allowed to run.
void MainWindowThumbnailList::onMain(std::function<void()> step) {
    m_owner.dispatcherRef().PostToMain([alive = m_alive, step = std::move(step)] {
        if (alive->load())
            step();
    });
}

// The flag is tested once, before the job starts. A job under way runs to its end even if shutDown
// is called meanwhile.
void MainWindowThumbnailList::inBackground(std::function<void()> job) {
    m_owner.dispatcherRef().PostToBackground([alive = m_alive, job = std::move(job)] {
        if (alive->load())
            job();
    });
}

// ---- filter tables

uint32_t MainWindowThumbnailList::FilterAfter(uint32_t filter, FilterSender sender, int tag) {
    // Computes the new filter without storing it; doFiltering does that. The buttons toggle their
    // bit, so a second press undoes the first, whereas the two "only" menu tags clear a bit and
    // choosing them twice changes nothing more.
    switch (sender) {
    case FilterSender::MenuEntry:
        if (tag == kMenuTagTargetOnly)
            return filter & ~kFilterKindUnsupported;
        if (tag == kMenuTagRawOnly)
            return filter & ~kFilterKindImages;
        if (tag == static_cast<int>(kFilterLinked))
            return filter ^ kFilterLinked;
        // A menu tag not handled above resets the filter but keeps the link bit. With that bit
        // clear, 0x250000 becomes 0x400003: stars, comparison and file kinds all return to the
        // values of kListAll.
        return (filter & kFilterLinked) | kListAll;
    case FilterSender::PaneSupportButton:
    case FilterSender::DockSupportButton:
        return filter ^ kFilterKindUnsupported;
    case FilterSender::PaneOrwButton:
    case FilterSender::DockOrwButton:
        return filter ^ kFilterKindImages;
    case FilterSender::PaneLinkButton:
    case FilterSender::DockLinkButton:
        return filter ^ kFilterLinked;
    case FilterSender::Other:
        break;
    }
    return filter;
}

// Replaces the star count and leaves the other bits alone: filter 0x400003 with tag 0x30000 gives
// 0x430003.
uint32_t MainWindowThumbnailList::FilterAfterRating(uint32_t filter, int tag) {
    const auto word = static_cast<uint32_t>(tag);
    // A tag must lie wholly in the star bits and name 0 to 5 stars. 0x60000 fails as six stars,
    // 0x30001 fails for its stray low bit, and a negative tag fails because the cast sets high
    // bits outside the mask.
    if ((word & ~kStarMask) != 0 || (word >> 16) > 5)
        return filter;
    return (filter & ~kStarMask) | word;
}

uint32_t MainWindowThumbnailList::FilterAfterRatingUpDown(uint32_t filter, int tag) {
    const auto word = static_cast<uint32_t>(tag);
    // Exactly one comparison bit is accepted; zero or a combination leaves the filter unchanged,
    // so two comparisons can't end up set together. Filter 0x430003 with tag 0x200000 becomes
    // 0x230003, keeping its three stars.
    if (word != 0x100000 && word != 0x200000 && word != 0x400000)
        return filter;
    return (filter & ~kCriterionMask) | word;
}

// Decides in order: no record fails, the plain filter 3 passes, then the rating must match, and
// last the file kind.
bool MainWindowThumbnailList::isMathcFiltering(const PLRFileInfo* info, uint32_t filter) {
    if (info == nullptr)
        return false;
    // An exact comparison, not a bit test: a filter that also holds star or comparison bits, such
    // as 0x400003, goes on to the rating test.
    if (filter == kEveryFile)
        return true;
    if (!PassesRatingFilter(info, filter))
        return false;
    if ((filter & kFilterKindImages) != 0 && (filter & kFilterKindUnsupported) != 0)
        return true;
    // With only the images bit set, a file needs a non-zero support code, whatever its type.
    if ((filter & kFilterKindImages) != 0)
        return info->m_supportCode != 0;
    // Reached with the images bit clear: only ORW files pass, and their support code is not looked
    // at.
    return info->m_fileType == PLR_FILE_ORW;
}

// Tests against the filter saved in the layout preferences, not the live one in the owner. Without
// preferences the filter is 3, which lets through every file that has a record.
bool MainWindowThumbnailList::isMathcFiltering(const PLRFileInfo* info) const {
    PreferenceController* preferences = AppPreferences();
    const uint32_t saved =
        preferences != nullptr ? preferences->m_preferenceLayout->FilteringCondition.load() : kEveryFile;
    return isMathcFiltering(info, saved);
}

// Turns a key into the preview's slide direction: 0 for left, 1 for right, 2 for any other key.
int MainWindowThumbnailList::SlideDirection(uint16_t keyCode) {
    if (keyCode == ThumbnailPainView::kKeyLeft)
        return 0;
    if (keyCode == ThumbnailPainView::kKeyRight)
        return 1;
    return 2;
}

std::vector<ThumbnailPopupEntry> MainWindowThumbnailList::sortMenuEntries() const {
    // Each number is the sort order itself and comes back as the tag given to doSort. The pairing
    // isn't uniform: ascending is the odd number for name, time and size, but the even one, 6, for
    // file type, so the order can't be worked out from the parity.
    static constexpr std::pair<const char*, int> kEntries[] = {
        {"MENU_SORT_IN_FILE_NAME_ASC", 1}, {"MENU_SORT_IN_FILE_NAME_DESC", 0},
        {"MENU_SORT_IN_TIMESTAMP_ASC", 3}, {"MENU_SORT_IN_TIMESTAMP_DESC", 2},
        {"MENU_SORT_IN_FILE_SIZE_ASC", 5}, {"MENU_SORT_IN_FILE_SIZE_DESC", 4},
        {"MENU_SORT_IN_FILE_TYPE_ASC", 6}, {"MENU_SORT_IN_FILE_TYPE_DESC", 7},
    };
    std::vector<ThumbnailPopupEntry> entries;
    // Read once, so the entries are compared with the same value even if another thread changes
    // the order meanwhile.
    const int32_t order = m_owner.sortOrder.load();
    for (const auto& [key, tag] : kEntries)
        entries.push_back(
            {ThumbnailPopupEntry::Action::Sort, Localizer::text(key).toStdString(), tag, order == tag, {}});
    return entries;
}

std::vector<ThumbnailPopupEntry> MainWindowThumbnailList::ratingMenuEntries() const {
    using Action = ThumbnailPopupEntry::Action;
    // One snapshot serves the ticks on the star rows, the ticks in the submenu and the submenu's
    // title, so they agree with each other.
    const uint32_t filter = m_owner.filterCondition.load();
    std::vector<ThumbnailPopupEntry> entries;
    for (int stars = 5; stars >= 0; --stars) {
        const std::string key = "MENU_RATING_FILTER_RATE" + std::to_string(stars);
        // Builds the tag in the layout FilterAfterRating accepts: four stars give 0x40000. The
        // same value is compared with the masked filter to set the tick.
        const int tag = stars << 16;
        entries.push_back({Action::Rating,
                           Localizer::text(key.c_str()).toStdString(),
                           tag,
                           (filter & kStarMask) == static_cast<uint32_t>(tag),
                           {}});
    }
    entries.push_back({});
    static constexpr std::pair<const char*, int> kCriteria[] = {{"MENU_RATING_EQUAL_TO", 0x200000},
                                                                {"MENU_RATING_GREATER_THAN", 0x400000},
                                                                {"MENU_RATING_LESS_THAN", 0x100000}};
    ThumbnailPopupEntry criteria;
    criteria.action = Action::Submenu;
    for (const auto& [key, tag] : kCriteria)
        criteria.submenu.push_back({Action::RatingUpDown,
                                    Localizer::text(key).toStdString(),
                                    tag,
                                    (filter & kCriterionMask) == static_cast<uint32_t>(tag),
                                    {}});
    // The submenu's own title names the current comparison. With no comparison bit set, as in
    // filter 3, the title falls back to "equal to" while no entry inside the submenu is ticked.
    const uint32_t criterion = filter & kCriterionMask;
    const char* shown = criterion == 0x100000   ? "MENU_RATING_LESS_THAN"
                        : criterion == 0x400000 ? "MENU_RATING_GREATER_THAN"
                                                : "MENU_RATING_EQUAL_TO";
    criteria.title = Localizer::format(LocFormat::MENU_RATING_CRITERIA, Localizer::text(shown)).toStdString();
    entries.push_back(std::move(criteria));
    return entries;
}

// ---- list building

ThumbnailDataSource MainWindowThumbnailList::loadThumbnailData(int32_t sortOrder, uint32_t filterCondition) {
    // Reads the registry for one sort order and filter, returning the file IDs in the order the
    // search reports them. As a side effect it replaces the owner's stand-alone links; without a
    // registry both the list and the links come out empty.
    ThumbnailDataSource data;
    StandAloneFiles::FileIDs standAlone;
    {
        std::lock_guard lock(m_owner.objectLock());
        if (FileController* registry = Registry())
            registry->SearchFileInfo(static_cast<uint32_t>(sortOrder), filterCondition,
                                     [&data, &standAlone](const PLRFileInfo& info) {
                                         // The ID is appended for each report, so a record
                                         // reported twice is listed twice, while the stand-alone
                                         // set holds it at most once.
                                         data.push_back(info.m_fileID);
                                         // A record listed twice counts as it was listed last.
                                         if (info.m_standAlone != 0)
                                             standAlone.insert(info.m_fileID);
                                         else if (!standAlone.empty())
                                             standAlone.erase(info.m_fileID);
                                     });
        // Under the building lock: the links always describe the last list built.
        m_owner.dicStandAlone.replace(std::move(standAlone));
    }
    return data;
}

std::vector<std::string>
MainWindowThumbnailList::getExistSelectedFileList(const std::vector<std::string>& list,
                                                  const ThumbnailDataSource& data) {
    // Cuts a wanted selection down to the files that are in the new list and still have a record,
    // and writes the result to the owner's selection as well as returning it. Wanted {c, a, x}
    // against a list {a, b, c} leaves {c, a}.
    PLR_TRACE();
    ThumbnailSelectedList& selected = m_owner.selectedThumbnailList;
    // Nothing is listed, so nothing can stay selected.
    if (data.empty()) {
        selected.removeAllObjects();
        return selected.copySelectedList();
    }
    // Stored before the loop because the loop asks the shared selection, not the argument, whether
    // a file is wanted.
    selected.setList(list);
    if (list.empty())
        return selected.copySelectedList();
    FileController* registry = Registry();
    std::vector<std::string> listed;
    for (const std::string& fileID : data) {
        // Without a registry no file counts as listed, and the selection ends up empty.
        if (!selected.containsObject(fileID) || registry == nullptr)
            continue;
        HeldRef<PLRFileInfo> info(registry->GetFileInfo(fileID));
        if (info)
            listed.push_back(fileID);
    }
    if (listed.empty()) {
        selected.removeAllObjects();
    } else {
        // The files found are in list order, so they are picked again in the caller's order. This
        // matters because showList treats the first selected file as the one to show.
        std::vector<std::string> kept;
        for (const std::string& fileID : list)
            if (std::find(listed.begin(), listed.end(), fileID) != listed.end())
                kept.push_back(fileID);
        selected.setList(kept);
    }
    return selected.copySelectedList();
}

void MainWindowThumbnailList::updateThumbnailPain(bool reselect) {
    updateThumbnailPain(reselect, ThumbnailListReason::Update);
}

// From the main thread the build moves to a worker and the call returns at once. From any other
// thread it runs in the caller, so the list is built on return, though its display is only posted.
void MainWindowThumbnailList::updateThumbnailPain(bool reselect, ThumbnailListReason reason) {
    PLR_TRACE();
    // Shown before the build starts, so the wait is visible while a folder is still being
    // searched.
    if (m_owner.isFolderSearching())
        m_owner.thumbnailPainView().showProgress();
    if (Platform::IsMainThread()) {
        inBackground([this, reselect, reason] { buildAndShow(reselect, reason); });
        return;
    }
    buildAndShow(reselect, reason);
}

void MainWindowThumbnailList::buildAndShow(bool reselect, ThumbnailListReason reason) {
    // The pane lock is taken before the object lock; code that needs both must keep this order or
    // two threads can block each other.
    std::lock_guard lock(m_owner.lockThumbnailPain());
    std::lock_guard building(m_owner.objectLock());
    uint64_t number = 0;
    // The sort order and filter are read here, when the job runs, so a change made after the
    // request is already included. The number returned lets the main thread tell this list from
    // later ones.
    ThumbnailDataSource data =
        m_owner.buildThumbnailList(m_owner.sortOrder.load(), m_owner.filterCondition.load(), number);
    // Done before the list is posted, because showList reads the pane's selection to decide which
    // file to show.
    if (reselect) {
        PLR_TRACE_LOG("recreating select list.");
        IThumbnailPainView& pane = m_owner.thumbnailPainView();
        pane.setSelectedFileIDList(getExistSelectedFileList(pane.getReSelectThumbnailList(), data));
    }
    // Posted while both locks are held, but never waited for. The data is moved into the step, so
    // it must not be used after this line.
    onMain([this, data = std::move(data), number, reason] { showList(data, number, reason); });
}

// Main-thread half of a build: shows the list, then brings the preview, the crop control and the
// menus in line with the selection. It changes nothing beyond the list when the first selected
// file is already in the settings panel.
void MainWindowThumbnailList::showList(const ThumbnailDataSource& data, uint64_t number,
                                       ThumbnailListReason reason) {
    PLR_TRACE_LOG("reload thumbnail list");
    IThumbnailPainView& pane = m_owner.thumbnailPainView();
    // A list built later is shown already, with its own selection steps.
    if (!m_owner.showThumbnailList(data, number, reason))
        return;
    pane.reloadData();
    const std::vector<std::string> selection = pane.getSelectedFileIDList();
    IToolbarView& toolbar = m_owner.toolbarView();
    PreviewCommands& preview = m_owner.previewCommands();
    // Comes before the empty-pane test below, since a pane emptied here can be the active one that
    // must stay empty.
    if (reason == ThumbnailListReason::Filter)
        preview.emptyPanesNotListed(data);
    // An empty pane the user chose, or a filter emptied, stays so while another pane shows a file; a
    // new folder has emptied every pane.
    if (reason != ThumbnailListReason::Folder && preview.keepsEmptyActivePane()) {
        preview.setRawSettinrPainButtonState();
        m_owner.updateMenuState();
        return;
    }
    if (selection.empty()) {
        // An empty path asks the worker to clear the preview. It checks the selection again first,
        // as a file may be chosen before the job runs.
        restoreActiveThumbnail("");
        // As a deselection does: the panel's commands must not act on files that left the list.
        m_owner.previewCommands().setRawSettinrPainButtonState();
        toolbar.setHiddenCropControl(true);
        m_owner.updateMenuState();
        return;
    }
    const std::string& first = selection.front();
    // The settings panel already holds this file, so developing and restoring it again would be
    // wasted work.
    if (first == m_owner.rawSettingPainView().currentFileID())
        return;
    m_owner.previewCommands().setRawSettinrPainButtonState();
    m_owner.previewCommands().updatePreviewImage();
    m_owner.previewCommands().showEditedFile();
    if (FileController* registry = Registry()) {
        HeldRef<PLRFileInfo> info(registry->GetFileInfo(first));
        if (info) {
            // Set from the file type for now; if the file passes the filter, the last step of
            // restoreInBackground sets it again from the availability check.
            toolbar.setHiddenCropControl(info->m_fileType != PLR_FILE_JPEG);
            restoreActiveThumbnail(info->getFilePath());
        }
    }
    m_owner.updateMenuState();
}

// Redraws the items from the list already shown; nothing is rebuilt.
void MainWindowThumbnailList::updateDisplayThumbnailPain() {
    onMain([this] { m_owner.thumbnailPainView().reloadData(); });
}

void MainWindowThumbnailList::updateThumbnailPainWithFileID(const std::string& fileID) {
    // Only files in the shared selection are refreshed; for others the call does nothing.
    if (!m_owner.selectedThumbnailList.containsObject(fileID))
        return;
    inBackground([this, fileID] {
        onMain([this, fileID] { m_owner.thumbnailPainView().updateThumbnailItem(fileID); });
    });
}

// ---- the remembered image

void MainWindowThumbnailList::restoreActiveThumbnail(const std::string& path) {
    // Taken when the restore is asked for, not when the job starts. Read inside the job, it would
    // already include files opened in between, and the outdated request would go unnoticed.
    const uint64_t generation = m_restoreGeneration.load();
    inBackground([this, path, generation] { restoreInBackground(path, generation); });
}

// Makes a file the selected and remembered one, or clears the preview when the path is empty or
// the file can't be shown. The decision and the list build happen under the object lock; the pane
// changes that follow are posted to the main thread. Each way out resumes the monitors.
void MainWindowThumbnailList::restoreInBackground(const std::string& path, uint64_t generation) {
    PLR_TRACE();
    PreviewCommands& preview = m_owner.previewCommands();
    std::string folder, name, fileID, rememberFolder, rememberName;
    // Carried out of the locked block: whether the file passes the saved filter, and whether it
    // has a record at all. The code below treats a file that is merely filtered out differently
    // from one that is unknown.
    bool passes = false;
    bool known = false;
    {
        // Held only while reading and building: the main-queue steps are posted, never waited for.
        std::lock_guard lock(m_owner.objectLock());
        // Files opened since it was asked for (a list shown just before them asks for its first
        // file) hold the selection now: a file of the folder left would take it over, and be
        // examined into the registry of the folder opened.
        if (generation != m_restoreGeneration.load()) {
            ResumeMonitors();
            return;
        }
        // Asked for no file by a list shown with nothing selected: a file selected since (opened
        // files) is shown by its own steps, and emptying the preview now would leave it blank.
        if (path.empty() && m_owner.selectedThumbnailList.count() != 0) {
            ResumeMonitors();
            return;
        }
        folder = path.empty() ? std::string() : GetParentPath(path);
        name = path.empty() ? std::string() : GetFileName(path);
        fileID = MakeFileID(folder, name);
        if (fileID.empty()) {
            // The captured reference names the owner's object rather than anything on this stack,
            // so the step can run after this function has returned.
            onMain([&preview] { preview.clearPreviewImageAndRAWSettings(); });
            ForgetActiveImage(folder);
            ResumeMonitors();
            return;
        }
        FileController* registry = Registry();
        HeldRef<PLRFileInfo> info(registry != nullptr ? registry->GetFileInfo(fileID) : nullptr);
        // A file not yet in the registry is examined first and then looked up again. If that
        // fails, the record stays null, the filter test returns false and the preview is cleared.
        if (!info) {
            if (MainController::GetInstance().Inspect(folder, name, 0) != 0) {
                ForgetActiveImage(folder);
                PLR_TRACE_LOG("open files inspect error. [%s]", path.c_str());
            }
            if (registry != nullptr)
                info.reset(registry->GetFileInfo(fileID));
        }
        // The filter test alone can't tell a missing record from one that is filtered out, as it
        // answers false for both.
        known = static_cast<bool>(info);
        passes = isMathcFiltering(info.get());
        if (passes) {
            IThumbnailPainView& pane = m_owner.thumbnailPainView();
            onMain([&pane] { pane.setIsManualScrolled(false); });
            // A file that is already selected keeps the selection it belongs to: replacing it would
            // undo the files opened with it or the selection a list rebuild kept.
            const std::vector<std::string> current = pane.getSelectedFileIDList();
            if (std::find(current.begin(), current.end(), fileID) == current.end()) {
                const std::vector<std::string> one{fileID};
                // The pane's selection and the owner's are separate lists and must be set
                // together, or the commands and the strip would act on different files.
                pane.setSelectedFileIDList(one);
                m_owner.selectedThumbnailList.setList(one);
            }
            // Built again because the examination above may have added the file to the registry
            // after the last list was made.
            uint64_t number = 0;
            ThumbnailDataSource data =
                m_owner.buildThumbnailList(m_owner.sortOrder.load(), m_owner.filterCondition.load(), number);
            // Goes straight to the owner's display step instead of showList, whose selection
            // handling could ask for another restore.
            onMain([this, data = std::move(data), number] {
                m_owner.showThumbnailList(data, number, ThumbnailListReason::Update);
            });
        }
    }
    if (!passes) {
        onMain([&preview] { preview.clearPreviewImageAndRAWSettings(); });
        // A file that exists but is hidden by the filter is forgotten, so it isn't the remembered
        // image of its folder any more. For a file that failed examination this was done above.
        if (known)
            ForgetActiveImage(folder);
        ResumeMonitors();
        return;
    }
    // Posted after the list and run without the object lock. The monitors resume inside this step,
    // once the panes have been updated, and not when the worker finishes.
    onMain([this] {
        m_owner.previewCommands().setRawSettinrPainButtonState();
        m_owner.previewCommands().updatePreviewImage();
        m_owner.previewCommands().showEditedFile();
        m_owner.toolbarView().setHiddenCropControl(!m_owner.availability().isActiveImageSupportedCrop());
        ResumeMonitors();
    });
    // Remembers the file from the worker, without waiting for the posted pane updates.
    if (ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance())
        recollection->SetActiveImage(folder, name);
}

// ---- folders

void MainWindowThumbnailList::changeFolderRefresh(const std::string& folder) {
    m_owner.folderSelectOutLineView().setSelectPath(folder, false);
}

// Switches to another folder in a fixed order: pause the file observer, save the path, clear the
// preview and the registry, point the observer at the new folder, resume it, and then empty the
// selection and the strip. Moving the resume earlier would let the observer register files that
// are wiped straight after.
void MainWindowThumbnailList::changeSelectFolder(const std::string& folder, const std::string& viewString) {
    PLR_TRACE();
    MainController& core = MainController::GetInstance();
    ThreadObserveFile* observer = core.GetThreadObserveFile();
    FileController* registry = Registry();
    if (observer != nullptr)
        observer->PauseObserve();
    if (PreferenceController* preferences = AppPreferences()) {
        preferences->m_preferenceConfig->FolderPath.Set(folder);
        preferences->saveConfig();
    }
    // Left before the registry lets its record go: the pending change is written into the file.
    m_owner.previewCommands().clearPreviewImageAndRAWSettings();
    if (registry != nullptr)
        registry->ClearFileRegistry();
    if (observer != nullptr)
        observer->setFolderPath(folder);
    // Set while the observer is still paused, so the change is on record before it reports
    // anything from the new folder.
    m_owner.setIsChangedFolder(true);
    // Emptied before the observer runs again: a file it registers from now on must stay listed.
    if (registry != nullptr)
        registry->ClearDisplayList();
    // Numbered before the observer runs again: the lists it builds of the new folder come after.
    const uint64_t emptied = m_owner.nextThumbnailListNumber();
    if (observer != nullptr)
        observer->ResumeObserve();
    m_owner.folderSelectOutLineView().setSelectPath(folder, false);
    IThumbnailPainView& pane = m_owner.thumbnailPainView();
    m_owner.selectedThumbnailList.removeAllObjects();
    pane.clearSelectedList();
    // Shows an empty strip under the number reserved above. If the observer has already had a
    // newer list shown, this one is older and is refused instead of wiping it.
    m_owner.showThumbnailList({}, emptied, ThumbnailListReason::Folder);
    if (PathHistory* history = m_owner.folderHistory()) {
        history->AddPath(folder, viewString);
        history->Save();
    }
    m_owner.delegate().setMenuRecentFolderHistory();
    if (ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance()) {
        // An empty answer means no file is remembered, and the strip starts without a selection.
        const std::string active = recollection->GetActiveImage(folder);
        if (!active.empty())
            restoreActiveThumbnail(active);
    }
}

// A lighter switch than changeSelectFolder: no path is saved, no history entry is added and the
// registry is left as it is. The selection is emptied before the rebuild, which is told not to
// reselect.
void MainWindowThumbnailList::selectFallbackFolder(const std::string& folder) {
    m_owner.folderSelectOutLineView().setSelectPath(folder, false);
    m_owner.thumbnailPainView().setSelectedFileIDList({});
    updateThumbnailPain(false, ThumbnailListReason::Folder);
    m_owner.thumbnailPainView().setSelectedPath(folder);
}

// From another thread the call posts itself to the main thread and returns before the refresh has
// happened.
void MainWindowThumbnailList::folderRefresh() {
    if (!Platform::IsMainThread()) {
        onMain([this] { folderRefresh(); });
        return;
    }
    m_owner.folderSelectOutLineView().folderRefresh();
}

bool MainWindowThumbnailList::isValidFolder(const std::string& path) const {
    std::error_code error;
    // The error-code form doesn't throw for file system errors: a missing or unreadable path
    // simply counts as not a folder.
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// Gives an empty string when there is no registry or no record for the ID; callers test for that
// instead of handling an error.
std::string MainWindowThumbnailList::fullPathOf(const std::string& fileID) const {
    FileController* registry = Registry();
    if (registry == nullptr)
        return {};
    HeldRef<PLRFileInfo> info(registry->GetFileInfo(fileID));
    return info ? info->getFilePath() : std::string();
}

void MainWindowThumbnailList::openFolder(const std::vector<std::string>& fileIDs) {
    if (!Platform::IsMainThread()) {
        // The IDs are copied into the step, since the caller's list may be gone by the time it
        // runs.
        onMain([this, fileIDs] { openFolder(fileIDs); });
        return;
    }
    // An empty argument stands for the current selection.
    const std::vector<std::string> list =
        fileIDs.empty() ? m_owner.thumbnailPainView().getSelectedFileIDList() : fileIDs;
    std::vector<std::string> paths;
    // Files without a record are dropped silently, so fewer files may be revealed than were asked
    // for.
    for (const std::string& fileID : list)
        if (std::string path = fullPathOf(fileID); !path.empty())
            paths.push_back(std::move(path));
    PreferenceController* preferences = AppPreferences();
    const std::string folder =
        preferences != nullptr ? preferences->m_preferenceConfig->FolderPath.Get() : "";
    // The saved folder is passed only when no file path was found. The dialog appears when the
    // reveal function returns false; if no function is set, nothing happens at all.
    if (m_reveal && !m_reveal(paths, paths.empty() ? folder : std::string()))
        m_owner.indicators().showAttentionDialog(std::string(), "ERROR_ALERT_MESSAGE_REVEAL_FAILED", false,
                                                 3);
}

// ---- filter and sort

void MainWindowThumbnailList::doFiltering(FilterSender sender, int tag) {
    if (m_owner.isFolderSearching())
        m_owner.thumbnailPainView().showProgress();
    // Stored before the refresh starts, because the worker reads the owner's filter when it builds
    // the list.
    m_owner.filterCondition = FilterAfter(m_owner.filterCondition.load(), sender, tag);
    if (sender == FilterSender::DockSupportButton || sender == FilterSender::DockOrwButton ||
        sender == FilterSender::DockLinkButton)
        m_owner.thumbnailPainView().closeDocMenu();
    // Refreshes the strip first and saves second; both steps read the value just stored.
    commonFilterTail();
    savedFilterToLayout();
}

// Shared by the kind, link and rating filters, and expects the new filter to be in the owner
// already. It adjusts the selection, updates the buttons and starts the rebuild.
void MainWindowThumbnailList::commonFilterTail() {
    IThumbnailPainView& pane = m_owner.thumbnailPainView();
    pane.setIsManualScrolled(false);
    // A selected JPEG, TIFF or HEIF file that the filter now hides hands the selection to the
    // nearest ORW.
    {
        std::lock_guard lock(m_owner.objectLock());
        // No result leaves the selection untouched. Otherwise the pane and the owner both get the
        // single file, before the rebuild reads the selection.
        if (const std::optional<std::string> nearest = m_owner.batches().getNextSelectNearyORW()) {
            const std::vector<std::string> one{*nearest};
            pane.setSelectedFileIDList(one);
            m_owner.selectedThumbnailList.setList(one);
        }
    }
    pane.setFilteringButtonState(m_owner.filterCondition.load());
    // Reselecting drops files the filter now hides, and the Filter reason makes showList empty the
    // preview panes whose files are no longer listed.
    updateThumbnailPain(true, ThumbnailListReason::Filter);
}

// Writes the live filter to the layout preferences, the copy isMathcFiltering tests single files
// against. Without preferences the filter lasts only as long as the owner keeps it.
void MainWindowThumbnailList::savedFilterToLayout() {
    if (PreferenceController* preferences = AppPreferences()) {
        preferences->m_preferenceLayout->FilteringCondition.store(m_owner.filterCondition.load());
        preferences->saveLayout();
    }
}

// The rating filters' ending. It closes the dock menu in every case, whereas doFiltering does so
// only for the dock's own buttons.
void MainWindowThumbnailList::updateFilterCondition() {
    commonFilterTail();
    m_owner.thumbnailPainView().closeDocMenu();
    savedFilterToLayout();
}

void MainWindowThumbnailList::doFilteringByRating(int tag) {
    if (m_owner.isFolderSearching())
        m_owner.thumbnailPainView().showProgress();
    // An invalid tag gives back the same filter, yet the strip is still refreshed and the filter
    // saved as for a real change.
    m_owner.filterCondition = FilterAfterRating(m_owner.filterCondition.load(), tag);
    updateFilterCondition();
}

void MainWindowThumbnailList::doFilteringByRatingUpDown(int tag) {
    if (m_owner.isFolderSearching())
        m_owner.thumbnailPainView().showProgress();
    m_owner.filterCondition = FilterAfterRatingUpDown(m_owner.filterCondition.load(), tag);
    updateFilterCondition();
}

// Changes the order only for a menu entry whose tag is below SORT_ORDER_COUNT and not negative;
// any other call just closes the dock menu.
void MainWindowThumbnailList::doSort(bool fromMenuEntry, int tag) {
    IThumbnailPainView& pane = m_owner.thumbnailPainView();
    if (m_owner.isFolderSearching())
        pane.showProgress();
    if (fromMenuEntry && tag >= 0 && tag < static_cast<int>(SORT_ORDER_COUNT)) {
        // Set before the update is started, as the build reads the order from the owner and not
        // from an argument.
        m_owner.sortOrder = tag;
        pane.setSortButtonState(tag);
        // Sorting lists the same files in another order, so the selection is left as it is.
        updateThumbnailPain(false, ThumbnailListReason::Sort);
        if (PreferenceController* preferences = AppPreferences()) {
            preferences->m_preferenceLayout->SortCondition.store(tag);
            preferences->saveLayout();
        }
    }
    pane.closeDocMenu();
}

void MainWindowThumbnailList::updateThumbnailPainOnlySupportButtonEnable(bool enable) {
    // A disabled button can't be used to bring unsupported files back, so their bit is switched on
    // and saved here. This runs on the calling thread, before the call is passed on; on the second
    // pass through the main thread the bit is set already and nothing is saved twice.
    if (!enable && (m_owner.filterCondition.load() & kFilterKindUnsupported) == 0) {
        m_owner.filterCondition |= kFilterKindUnsupported;
        savedFilterToLayout();
    }
    if (!Platform::IsMainThread()) {
        onMain([this, enable] { updateThumbnailPainOnlySupportButtonEnable(enable); });
        return;
    }
    IThumbnailPainView& pane = m_owner.thumbnailPainView();
    if (!enable)
        pane.setFilteringButtonState(m_owner.filterCondition.load());
    // Works on a copy of the last state, so only the support button changes and the others keep
    // what setEnabledThumbnailPain gave them.
    ThumbnailToolButtonsEnabled buttons = m_toolButtons;
    buttons.supportOnly = enable;
    m_toolButtons = buttons;
    pane.setToolButtonsEnabled(buttons);
}

void MainWindowThumbnailList::setEnabledThumbnailPain(int enable) {
    // Only the value 1 enables the tools; 0, 2 or a negative number disables them.
    const bool on = enable == 1;
    ThumbnailToolButtonsEnabled buttons;
    buttons.orwOnly = buttons.link = buttons.sort = buttons.rating = buttons.dock = on;
    // The support button also needs a connected camera, so it can stay disabled while the other
    // tools are on.
    buttons.supportOnly = on && m_owner.isConnected();
    m_toolButtons = buttons;
    m_owner.thumbnailPainView().setToolButtonsEnabled(buttons);
}

std::vector<std::string>
MainWindowThumbnailList::getSupportOrwList(const std::vector<std::string>& fileIDs) const {
    std::vector<std::string> result;
    FileController* registry = Registry();
    if (registry == nullptr)
        return result;
    for (const std::string& fileID : fileIDs) {
        HeldRef<PLRFileInfo> info(registry->GetFileInfo(fileID));
        // Stricter than the list filter, which accepts any non-zero support code: here it must be
        // exactly 1 and the file an ORW. Order and duplicates of the input are kept.
        if (info && info->m_fileType == PLR_FILE_ORW && info->m_supportCode == 1)
            result.push_back(fileID);
    }
    return result;
}

void MainWindowThumbnailList::selectThumbnailALL() {
    m_owner.thumbnailPainView().selectAll();
}

// ---- the pane's tools

void MainWindowThumbnailList::didSelectFilterButton(ThumbnailPainView*, FilterSender button) {
    doFiltering(button);
}

void MainWindowThumbnailList::didSelectThumbnailSortButton(ThumbnailPainView*) {
    // The entries are made anew for each press, so the tick shows the sort order at that moment.
    m_owner.thumbnailPainView().popUpMenu(ThumbnailMenuButton::Sort, sortMenuEntries());
}

void MainWindowThumbnailList::didSelectThumbnailRatingButton(ThumbnailPainView*) {
    m_owner.thumbnailPainView().popUpMenu(ThumbnailMenuButton::Rating, ratingMenuEntries());
}

// Sends a chosen menu entry to the matching command, using the tag that sortMenuEntries or
// ratingMenuEntries put in it.
void MainWindowThumbnailList::didSelectPopupEntry(ThumbnailPainView*, const ThumbnailPopupEntry& entry) {
    switch (entry.action) {
    case ThumbnailPopupEntry::Action::Sort:
        doSort(true, entry.tag);
        break;
    case ThumbnailPopupEntry::Action::Rating:
        doFilteringByRating(entry.tag);
        break;
    case ThumbnailPopupEntry::Action::RatingUpDown:
        doFilteringByRatingUpDown(entry.tag);
        break;
    // Entries that only structure the menu, such as the submenu's parent row, carry no command.
    default:
        break;
    }
}

void MainWindowThumbnailList::didPushThumbnailToolDocButton(ThumbnailPainView*) {
    m_owner.thumbnailPainView().pushToolDocButton();
}

// ---- open with

void MainWindowThumbnailList::setApplicationRegistry(std::unique_ptr<IAppRegistry> registry) {
    // Every lookup names its files, taken on the main thread: no selection query reaches the panes
    // from the lookup's thread.
    m_openWith = OpenWithApplications::Holding(std::move(registry));
}

// Offers applications for the whole selection, read here so that the lookup has its files by name.
OpenWithSource MainWindowThumbnailList::delegateThumbnailPainApplications(ThumbnailPainView*) {
    return OpenWithSourceFor(m_openWith, m_owner.thumbnailPainView().getSelectedFileIDList());
}

OpenWithSource MainWindowThumbnailList::previewApplications(const std::string& previewFileID) {
    // Names just the previewed file, whatever is selected in the strip; with no file there is an
    // empty source.
    return previewFileID.empty() ? OpenWithSource() : OpenWithSourceFor(m_openWith, {previewFileID});
}

// ---- the pane's reports

void MainWindowThumbnailList::delegateThumbnailPainDidSelect(ThumbnailPainView*, const std::string& fileID) {
    IThumbnailPainView& pane = m_owner.thumbnailPainView();
    // Must come first: the counts and availability checks below read the owner's selection, which
    // is out of date until the pane's is taken over.
    m_owner.takeSelectionFromPane();
    // During a select-all the commands and menus are not refreshed for each file. Once the
    // selection covers every item the flag is cleared, so this report passes the test below and
    // does the refresh.
    if (pane.itemCount() == static_cast<int64_t>(m_owner.selectedThumbnailList.count()))
        pane.setIsSelectAll(false);
    if (!pane.isDeSelectAll())
        MainController::GetInstance().ClearRejectedFlag(fileID);
    if (!pane.isSelectAll()) {
        m_owner.previewCommands().setRawSettinrPainButtonState();
        m_owner.updateMenuState();
        m_owner.toolbarView().setHiddenCropControl(!m_owner.availability().isActiveImageSupportedCrop());
    }
    const std::string path = fullPathOf(fileID);
    // Without a path, history and remembered image stay as they were, but the scroll position is
    // still handled below.
    if (path.empty()) {
        PLR_TRACE_LOG("folder history push error. can't get file information.");
    } else {
        const std::string folder = FolderOf(path);
        if (PathHistory* history = m_owner.folderHistory()) {
            history->AddPath(folder, UIUtility::createDisplayPathString(folder));
            history->Save();
        }
        // Stores the name after the last slash. For a path without one, npos plus 1 wraps to 0 and
        // the whole string is taken.
        if (ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance())
            recollection->SetActiveImage(folder, path.substr(path.rfind('/') + 1));
        m_owner.previewCommands().saveActiveThumbnail(path);
        m_owner.delegate().setMenuRecentFolderHistory();
    }
    double x = 0, y = 0, width = 0;
    // Saves the position as a share of the strip's width, so it still fits when the width changes:
    // 500 of 2000 gives 0.25. The width test prevents a division by zero, and a strip already at
    // the saved position is left alone.
    if (pane.stripScrollPosition(x, y, width) && width > 0 &&
        !(x == width * m_owner.thumbnailScrollRatio && y == 0))
        m_owner.thumbnailScrollRatio = x / width;
}

void MainWindowThumbnailList::delegateThumbnailPainDidDeSelect(ThumbnailPainView*,
                                                               const std::string& fileID) {
    PLR_TRACE();
    IThumbnailPainView& pane = m_owner.thumbnailPainView();
    PreviewCommands& preview = m_owner.previewCommands();
    m_owner.takeSelectionFromPane();
    // While everything is being deselected this refresh is skipped, as the steps for an empty
    // selection below do it once at the end.
    if (!pane.isDeSelectAll()) {
        preview.setRawSettinrPainButtonState();
        PLR_TRACE_LOG("updateMenuStatus isDeSelectAll=not");
        m_owner.updateMenuState();
        m_owner.toolbarView().setHiddenCropControl(!m_owner.availability().isActiveImageSupportedCrop());
    }
    // What follows empties the preview, so it applies only when the last selected file has gone.
    if (m_owner.selectedThumbnailList.count() != 0)
        return;
    pane.setIsDeSelectAll(false);
    const int32_t split = m_owner.previewPainView().splitMode();
    // In split modes 1 and 2 the follow-up waits 250 ms. In the others the before/after button is
    // disabled and the follow-up runs straight away.
    if (split == 1 || split == 2) {
        m_delayed(kDeselectSettleMs, [this] { deSelectThumbnailPostProcessing(); });
    } else {
        preview.updateBAButtonState(false);
        deSelectThumbnailPostProcessing();
    }
    // Looked up before the preview is cleared and kept for the last step, which needs the folder
    // of the deselected file.
    const std::string path = fullPathOf(fileID);
    if (!path.empty() && m_owner.selectedInvalidID == fileID)
        m_owner.selectedInvalidID.clear();
    preview.clearPreviewImageAndRAWSettings();
    preview.setRawSettinrPainButtonState();
    PLR_TRACE_LOG("updateMenuStatus delegateThumbnailPainDidDeSelect");
    m_owner.updateMenuState();
    if (IsCropStatus(m_owner.getProcessingStatus()))
        m_owner.crop().didChangePreviewPainCropMode();
    // Saves the folder with a closing slash and no file name, such as "/photos/" after
    // "/photos/a.orw", where a selection saves the full path.
    if (!path.empty())
        preview.saveActiveThumbnail(FolderOf(path) + "/");
}

void MainWindowThumbnailList::deSelectThumbnailPostProcessing() {
    // Tested again because a file may have been selected during the delay, and its settings must
    // not be reset.
    if (m_owner.selectedThumbnailList.count() != 0)
        return;
    m_owner.rawSettingPainView().setProfileValue(RawProfileView::kSelectCustom);
    IPreviewPainView& preview = m_owner.previewPainView();
    // Animation is off only while the before/after button is updated, and must be switched on
    // again afterwards.
    preview.setIsAnimation(false);
    m_owner.previewCommands().updateBAButtonState(false);
    preview.setIsAnimation(true);
}

void MainWindowThumbnailList::delegateThumbnailPainActiveThumbnail(ThumbnailPainView* pane,
                                                                   const std::string& fileID) {
    // This report and the five after it are passed on unchanged to the preview delegate; until one
    // is set they are dropped.
    if (m_previewDelegate != nullptr)
        m_previewDelegate->delegateThumbnailPainActiveThumbnail(pane, fileID);
}

void MainWindowThumbnailList::delegateThumbnailPainSetRating(ThumbnailPainView* pane,
                                                             const std::vector<std::string>& fileIDs,
                                                             int64_t rating, bool clicked) {
    if (m_previewDelegate != nullptr)
        m_previewDelegate->delegateThumbnailPainSetRating(pane, fileIDs, rating, clicked);
}

void MainWindowThumbnailList::delegateThumbnailPainConvertImage(ThumbnailPainView* pane) {
    if (m_previewDelegate != nullptr)
        m_previewDelegate->delegateThumbnailPainConvertImage(pane);
}

void MainWindowThumbnailList::delegateThumbnailPainSaveImageCopy(ThumbnailPainView* pane) {
    if (m_previewDelegate != nullptr)
        m_previewDelegate->delegateThumbnailPainSaveImageCopy(pane);
}

void MainWindowThumbnailList::delegateThumbnailPainDeleteImage(ThumbnailPainView* pane) {
    if (m_previewDelegate != nullptr)
        m_previewDelegate->delegateThumbnailPainDeleteImage(pane);
}

void MainWindowThumbnailList::delegateThumbnailPainCopyToCustomSettings(ThumbnailPainView* pane,
                                                                        const std::string& fileID) {
    if (m_previewDelegate != nullptr)
        m_previewDelegate->delegateThumbnailPainCopyToCustomSettings(pane, fileID);
}

void MainWindowThumbnailList::delegateThumbnailPainProfileCopy(ThumbnailPainView*,
                                                               const std::string& fileID) {
    // The copy, paste and change-rating reports go to functions that may be unset, in which case
    // nothing happens.
    if (m_jobRelays.profileCopy)
        m_jobRelays.profileCopy(fileID);
}

void MainWindowThumbnailList::delegateThumbnailPainProfilePaste(ThumbnailPainView*,
                                                                const std::string& fileID) {
    if (m_jobRelays.profilePaste)
        m_jobRelays.profilePaste(fileID);
}

void MainWindowThumbnailList::delegateThumbnailPainChangeRating(ThumbnailPainView*,
                                                                const std::vector<std::string>& fileIDs,
                                                                bool increase) {
    if (m_jobRelays.changeRating)
        m_jobRelays.changeRating(fileIDs, increase);
}

void MainWindowThumbnailList::delegateThumbnailPainSetDirection(ThumbnailPainView*, uint16_t keyCode,
                                                                const std::optional<std::string>& fileID) {
    const int direction = SlideDirection(keyCode);
    // A missing file ID becomes an empty string. Both values are copied, as the step runs after
    // the caller has returned.
    const std::string id = fileID.value_or(std::string());
    onMain([this, direction, id] { m_owner.previewPainView().setImageViewSlideDirection(direction, id); });
}

// Opening scrolls the strip to the remembered share of its width. Closing remembers that share and
// cuts the pane's selection to its first file. Both end with a rebuild that doesn't reselect.
void MainWindowThumbnailList::thumbnailPanelToggled(bool open) {
    IThumbnailPainView& pane = m_owner.thumbnailPainView();
    double x = 0, y = 0, width = 0;
    const bool hasDocument = pane.stripScrollPosition(x, y, width);
    if (open) {
        pane.centerToolsButton();
        // The reverse of the sum made on closing: a saved 0.25 with a width of 2000 scrolls to
        // 500, and a strip that is now 4000 wide scrolls to 1000.
        if (hasDocument)
            pane.scrollStripPoint(width * m_owner.thumbnailScrollRatio, 0);
    } else {
        std::lock_guard lock(m_owner.objectLock());
        const std::vector<std::string> selection = pane.getSelectedFileIDList();
        if (!selection.empty())
            pane.setSelectedFileIDList({selection.front()});
        // With no document or no width there is no position to keep, and the next opening starts
        // at the left edge.
        m_owner.thumbnailScrollRatio = hasDocument && width > 0 ? x / width : 0.0;
    }
    updateThumbnailPain(false);
}

void MainWindowThumbnailList::delegateThumbnailPainSetOpenPanelButtonState(ThumbnailPainView*, bool hidden) {
    // Without a file in the preview, or while a folder loads, there is nothing to open the strip for.
    const bool hide = hidden || m_owner.previewPainView().activePreviewFileID().empty() ||
                      m_owner.thumbnailPainView().isLoadProgressVisible();
    // The main window's button is reached through an optional function; until it is set the result
    // is dropped.
    if (m_openPanelButton)
        m_openPanelButton(hide);
}

void MainWindowThumbnailList::delegateThumbnailPainSetDataSourceFinish() {
    // More files are still coming in during a folder search, so neither the progress display nor
    // the items are touched yet.
    if (m_owner.isFolderSearching())
        return;
    IThumbnailPainView& pane = m_owner.thumbnailPainView();
    // The progress display stays up while a camera connection is being updated, but the items are
    // reloaded either way.
    if (!m_owner.isConnectUpdating())
        pane.setProgressHidden(true);
    pane.reloadData();
}

bool MainWindowThumbnailList::delegateThumbnailPainIsExistParent(ThumbnailPainView*,
                                                                 const std::string& fileID) {
    // Answers from the set loadThumbnailData filled at the last list build, so it describes that
    // list and not later changes in the registry.
    return m_owner.dicStandAlone.isStandAlone(fileID);
}
