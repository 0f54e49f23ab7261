/*
 * Decides which commands make sense at the moment by asking the context and the file records
 * afresh on each call; no answer is cached. Record checks go through WithRecord, and the broader
 * predicates are built from the narrower ones. previewMenuItemState turns a menu tag into optional
 * enabled and hidden states, which delegatePreviewPainSetMenuState then applies item by item.
 * Enabling or disabling the window also requests a menu refresh, which runs at once on the main
 * thread or is posted there through the dispatcher.
 */
#include "CommandAvailability.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

#include "DebugLog.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "PLRBaseObj.h"
#include "Platform/Platform.h"

namespace {

// Looks the record up and releases it again when the visitor has read it. False without a record.
bool WithRecord(FileController& registry, const std::string& fileID,
                const std::function<void(const PLRFileInfo&)>& visit) {
    PLRFileInfo* info = registry.GetFileInfo(fileID);
    if (info == nullptr)
        return false;
    // The reference is meant for the length of this call only: visitors copy out a flag or a
    // string, because the record is given back right after.
    visit(*info);
    info->Release();
    return true;
}

// An initializer_list only points at its elements. Written as braces inside the namespace-scope
// table, those elements live as long as the table does.
struct CropTableRow {
    int32_t actionMode;
    std::initializer_list<int> indexes;
};

// Searched in this order.
const CropTableRow kCropTable[] = {
    {PreviewActionCropNoFrame, {0, 1, 2, 3, 5, 6, 8, 9, 10, 11, 12, 17, 18, 21, 22}},
    {PreviewActionCropRotating, {0, 3, 5, 17, 21}},
    {PreviewActionRotation, {0, 3, 5, 17, 21}},
    {PreviewActionWaitLevelLine, {0, 2, 3, 5, 10, 11, 12, 17, 18, 21, 22}},
    {PreviewActionDrawLevelLine, {0, 2, 3, 5, 8, 17, 21}},
    {PreviewActionCropFrame, {3, 5, 6, 8, 9, 10, 11, 12, 17, 18, 21, 22}},
};

// The one item left enabled while a crop dialog is open. Each row of the table lists 17 as well,
// so in those modes it is enabled with or without a dialog.
constexpr int kCropDialogIndex = 17;

} // namespace

// Only references are kept, so the context, the registry and the dispatcher must outlive this
// object.
CommandAvailability::CommandAvailability(AvailabilityContext& context, FileController& registry,
                                         Dispatcher& dispatcher)
    : m_context(context), m_registry(registry), m_dispatcher(dispatcher) {}

// Without a camera the answer is false before any record is looked up. An ID without a record is
// passed over, and an empty list gives false. m_firstError is not looked at here, so callers that
// need a valid record also ask hasValidRecord.
bool CommandAvailability::isContainsSupportOrw(const std::vector<std::string>& fileIDs) const {
    if (!m_context.isConnected())
        return false;
    for (const std::string& fileID : fileIDs) {
        bool supported = false;
        WithRecord(m_registry, fileID, [&](const PLRFileInfo& info) {
            supported = info.m_fileType == PLR_FILE_ORW && info.m_supportCode == 1;
        });
        if (supported)
            return true;
    }
    return false;
}

bool CommandAvailability::isContainsSupportRating(const std::vector<std::string>& fileIDs) const {
    PLR_TRACE();
    for (const std::string& fileID : fileIDs) {
        bool rated = false;
        WithRecord(m_registry, fileID, [&](const PLRFileInfo& info) {
            // A Rating of -1 counts as none, while 0 counts as a rating; the maker rating counts
            // from 0 up. So -1 with a maker rating of 0 passes, and -1 with -1 does not.
            const long rating = info.m_objectInfo.Rating;
            const long makerRating = info.m_objectInfo.OVRating;
            // A HEIF takes a rating only into an XMP item it already has.
            rated = (rating != -1 || makerRating >= 0) && !info.isHeifWithoutRating();
        });
        if (rated)
            return true;
    }
    return false;
}

std::optional<std::string> CommandAvailability::activeFileID() const {
    const std::vector<std::string> selected = m_context.getSelectedFileIDList();
    // front() on an empty list is undefined, so no selection becomes nullopt, which the predicates
    // below turn into false.
    if (selected.empty())
        return std::nullopt;
    return selected.front();
}

bool CommandAvailability::hasValidRecord(const std::string& fileID) const {
    // Starts as false so that a file without a record is treated like one with an error.
    bool valid = false;
    WithRecord(m_registry, fileID, [&](const PLRFileInfo& info) { valid = info.m_firstError == 0; });
    return valid;
}

bool CommandAvailability::isSelectedThumbnails() const {
    return !m_context.copySelectedList().empty();
}

bool CommandAvailability::isInvalidImagesOnly() const {
    const std::vector<std::string> selection = m_context.copySelectedList();
    // none_of is true for an empty range, so without this test an empty selection would count as
    // all invalid. With two files, a single m_firstError of 0 is enough for false.
    if (selection.empty())
        return false;
    return std::none_of(selection.begin(), selection.end(),
                        [this](const std::string& fileID) { return hasValidRecord(fileID); });
}

bool CommandAvailability::isSelectedSupportImages() const {
    const std::vector<std::string> selection = m_context.copySelectedList();
    // The two tests look at the selection as a whole: one file must have a valid record and one
    // must be a supported ORW, but it need not be the same file.
    return !selection.empty() && !isInvalidImagesOnly() && isContainsSupportOrw(selection);
}

bool CommandAvailability::isSelectedRatingSupportImages() const {
    PLR_TRACE();
    const std::vector<std::string> selection = m_context.copySelectedList();
    return !selection.empty() && isContainsSupportRating(selection);
}

bool CommandAvailability::isActiveImagesSupported() const {
    const std::optional<std::string> active = activeFileID();
    return active && isContainsSupportOrw({*active});
}

bool CommandAvailability::isActiveImageHasProfile() const {
    const std::optional<std::string> active = activeFileID();
    bool result = false;
    if (active)
        WithRecord(m_registry, *active, [&](const PLRFileInfo& info) {
            // A profile counts only on a record without an error; no active file or no record
            // leaves the result false.
            result = info.m_firstError == 0 && info.m_attachedProfile == 1;
        });
    return result;
}

bool CommandAvailability::isActiveImagesSupportedAndHasProfile() const {
    // The settings saved are the edited file's, whatever the strip selects first; a JPEG or TIFF
    // edited leaves the camera without any.
    const std::string edited = m_context.editedFileID();
    // The type is tested separately because isSupportedFile also accepts other types with an
    // attached profile. No camera connection is asked for here.
    bool raw = false;
    WithRecord(m_registry, edited, [&](const PLRFileInfo& info) { raw = info.m_fileType == PLR_FILE_ORW; });
    return raw && hasValidRecord(edited) && isSupportedFile(edited);
}

bool CommandAvailability::isActiveImageMultiOrLarge() const {
    const std::optional<std::string> active = activeFileID();
    bool multi = false;
    // The active file needs a record before the camera's preview type is asked, so type 2 alone
    // does not give true.
    if (!active ||
        !WithRecord(m_registry, *active, [&](const PLRFileInfo& info) { multi = info.isMultiRawOrw(); }))
        return false;
    return multi || m_context.IsPreviewType2();
}

bool CommandAvailability::isActiveImageSupportedCrop() const {
    const std::optional<std::string> active = activeFileID();
    bool candidate = false;
    std::string path;
    if (active)
        WithRecord(m_registry, *active, [&](const PLRFileInfo& info) {
            candidate = info.m_fileType == PLR_FILE_JPEG && info.m_previewUndecodable == 0;
            path = info.getFilePath();
        });
    // The first bytes are read only for a file whose record already says JPEG, and after that
    // record has been released; hence the copied path. Both sources must agree.
    return candidate && m_context.GetImageTypeFromFile(path) == PLR_FILE_JPEG;
}

bool CommandAvailability::isSupportedFile(const std::string& fileID) const {
    bool supported = false;
    WithRecord(m_registry, fileID, [&](const PLRFileInfo& info) {
        // Support code 1 is required in either case. A JPEG with code 1 passes only with an
        // attached profile, an ORW passes without one.
        supported =
            info.m_supportCode == 1 && (info.m_fileType == PLR_FILE_ORW || info.m_attachedProfile == 1);
    });
    return supported;
}

bool CommandAvailability::isShowEnableImage() const {
    return m_context.isShowEnableImage();
}

bool CommandAvailability::isShowThumbnailImages() const {
    return m_context.isExistValidData();
}

bool CommandAvailability::isEnableUnDo() const {
    int64_t maximum = 0, current = 0;
    m_context.GetHistoryNum(maximum, current);
    // With a maximum of 5 and a current number of 3, both undo and redo are enabled; at 0 there is
    // nothing to undo, at 5 nothing to redo.
    return current > 0;
}

bool CommandAvailability::isEnableReDo() const {
    int64_t maximum = 0, current = 0;
    m_context.GetHistoryNum(maximum, current);
    return current < maximum;
}

bool CommandAvailability::isHiddenUpdatePreviewButton() const {
    return m_context.isUpdatePreviewButtonHidden();
}

bool CommandAvailability::isEnableRotate90() const {
    // An open crop dialog blocks the rotation whatever the mode is.
    if (m_context.isCropSizeAlertOpen() || m_context.isConfirmCropOpen())
        return false;
    const int32_t mode = m_context.activePreviewActionMode();
    return mode == PreviewActionCropNoFrame || mode == PreviewActionCropFrame;
}

bool CommandAvailability::isEnableAngleAdjust() const {
    if (m_context.isCropSizeAlertOpen() || m_context.isConfirmCropOpen())
        return false;
    const int32_t mode = m_context.activePreviewActionMode();
    // Accepts the two crop modes of isEnableRotate90 plus both level-line modes; the two rotating
    // modes are in neither list.
    return mode == PreviewActionCropNoFrame || mode == PreviewActionCropFrame ||
           mode == PreviewActionWaitLevelLine || mode == PreviewActionDrawLevelLine;
}

// Reports the mode alone: it stays true while a crop dialog is open, when isEnableAngleAdjust is
// already false.
bool CommandAvailability::isAngleAdjustMode() const {
    const int32_t mode = m_context.activePreviewActionMode();
    return mode == PreviewActionWaitLevelLine || mode == PreviewActionDrawLevelLine;
}

bool CommandAvailability::isEnableItem(int index) const {
    if (m_context.isConfirmCropOpen() || m_context.isCropSizeAlertOpen())
        return index == kCropDialogIndex;
    const int32_t mode = m_context.activePreviewActionMode();
    for (const CropTableRow& row : kCropTable) {
        // The first row with the active mode decides, and a mode without a row enables nothing. In
        // PreviewActionCropFrame, index 3 is found and gives true, while index 0 is not in the row
        // and gives false.
        if (row.actionMode == mode)
            return std::find(row.indexes.begin(), row.indexes.end(), index) != row.indexes.end();
    }
    return false;
}

MenuItemState CommandAvailability::previewMenuItemState(int tag) const {
    // Any status other than 1 disables the item whatever its tag, and leaves its visibility as it
    // was.
    if (m_context.getProcessingStatus() != 1)
        return {false, std::nullopt};
    const std::string fileID = m_context.activePreviewFileID();
    const bool customSettings = m_context.isConnected() && m_context.IsCustomSettingSupported();
    switch (tag) {
    case PreviewMenuCopyProfile:
        // This item is hidden rather than disabled. It asks about the active file of the thumbnail
        // pane, whereas the cases using fileID ask about the file in the preview.
        return {true, !(isActiveImageHasProfile() && isActiveImagesSupported())};
    case PreviewMenuPasteProfile:
        return {isContainsSupportOrw({fileID}) && hasValidRecord(fileID) && m_context.CheckCopiedProfile(),
                std::nullopt};
    case PreviewMenuConvert:
        if (!m_context.isConnected())
            return {false, std::nullopt};
        return {isContainsSupportOrw({fileID}) && hasValidRecord(fileID), std::nullopt};
    case PreviewMenuImageCopy:
    case PreviewMenuImageDelete:
    case PreviewMenuOpenFolder:
    case PreviewMenuOpenFiles:
        return {true, std::nullopt};
    case PreviewMenuSetRating:
        return {isContainsSupportRating({fileID}), std::nullopt};
    case PreviewMenuCopyToCustomSetting:
        // Without custom settings the item is only hidden. Otherwise hidden is set to false
        // explicitly, so that an item hidden at an earlier opening comes back.
        if (!customSettings)
            return {std::nullopt, true};
        return {isSupportedFile(fileID), false};
    case PreviewMenuCustomSettingSeparator:
        return {std::nullopt, !customSettings};
    case PreviewMenuUpdatePreview:
        // The item and its separator share the same hidden test, so they appear and vanish
        // together.
        return {!isHiddenUpdatePreviewButton(), !isActiveImageMultiOrLarge()};
    case PreviewMenuUpdatePreviewSeparator:
        return {std::nullopt, !isActiveImageMultiOrLarge()};
    default:
        // Both fields stay empty for tags without a case, such as PreviewMenuShowFilename, so the
        // item is left untouched.
        return {};
    }
}

void CommandAvailability::delegatePreviewPainSetMenuState(ContextMenuItems& menu) const {
    for (int i = 0; i < menu.count(); ++i) {
        const MenuItemState state = previewMenuItemState(menu.tag(i));
        // Tests whether a value is present, not whether it is true: {false, nullopt} disables the
        // item and skips setHidden.
        if (state.enabled)
            menu.setEnabled(i, *state.enabled);
        if (state.hidden)
            menu.setHidden(i, *state.hidden);
    }
}

void CommandAvailability::setEnabledMainWindow(MainWindowControls& controls, bool enabled) {
    PLR_TRACE_LOG("main window enabled[%s]", enabled ? "YES" : "NO");
    // The parameter means hidden, so an enabled window hides the indicator;
    // setThumbnailProgressHidden below works the same way.
    controls.setIndicatorVisibility(enabled);
    controls.setFolderTreeEnabled(enabled);
    controls.setUserProfileViewEnabled(enabled);
    controls.setCameraProfileViewEnabled(enabled);
    controls.setSettingsTableEnabled(enabled);
    controls.setThumbnailScrollerEnabled(enabled);
    controls.setThumbnailProgressHidden(enabled);
    // Off the main thread this only queues the refresh, so the window buttons may change before
    // the menus do.
    updateMenuStatus();
    controls.setWindowButtonsEnabled(enabled);
}

void CommandAvailability::updateMenuStatus() {
    PLR_TRACE();
    if (Platform::IsMainThread()) {
        m_context.updateMenuState();
        return;
    }
    // The weak pointer is checked before anything is reached through this. The lock does not keep
    // the object alive, so the object must be destroyed on the main thread, where the task runs.
    m_dispatcher.PostToMain([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.lock())
            m_context.updateMenuState();
    });
}
