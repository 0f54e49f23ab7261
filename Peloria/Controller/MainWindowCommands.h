// The main window's command groups as the set-up, openFiles and the teardown call them. Each group
// is filled by the commands that own it; until then the defaults below keep start-up running.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowPanes.h"
#include "Views/PreviewPain/PreviewPicture.h"

// Folder, filter, sort and the thumbnail list.
class ThumbnailListCommands {
public:
    virtual ~ThumbnailListCommands() = default;
    // The display list of the registry for the order and filter.
    virtual ThumbnailDataSource loadThumbnailData(int32_t sortOrder, uint32_t filterCondition);
    // The IDs of the list that the data shows, in list order.
    virtual std::vector<std::string> getExistSelectedFileList(const std::vector<std::string>& list,
                                                              const ThumbnailDataSource& data);
    // Shows the remembered image of a folder; resumes the monitors when done.
    virtual void restoreActiveThumbnail(const std::string& path);
    // Restores asked for until now select and show nothing when they run: opened files replace them.
    virtual void cancelPendingRestores() {}
    virtual void changeFolderRefresh(const std::string& folder) { (void)folder; }
    virtual void updateThumbnailPainOnlySupportButtonEnable(bool enable) { (void)enable; }
    // The filter, sort, rating and dock buttons: enabled for 1, disabled for any other value.
    virtual void setEnabledThumbnailPain(int enable) { (void)enable; }
    // Rebuilds and shows the list; with reselect the selection is limited to the new list.
    virtual void updateThumbnailPain(bool reselect) { (void)reselect; }
    virtual void updateDisplayThumbnailPain() {}
    virtual void updateThumbnailPainWithFileID(const std::string& fileID) { (void)fileID; }
    // The watched folder became invalid and the watch moved to this one.
    virtual void selectFallbackFolder(const std::string& folder) { (void)folder; }
    // A folder of the recent-folder menu.
    virtual void changeSelectFolder(const std::string& folder, const std::string& viewString) {
        (void)folder, (void)viewString;
    }
    virtual void folderRefresh() {}
    // Shows the files in the file manager; no files: the selection.
    virtual void openFolder(const std::vector<std::string>& fileIDs) { (void)fileIDs; }
    // The main menu's filter, rating and sort entries by their tags.
    virtual void doFiltering(int tag) { (void)tag; }
    virtual void doFilteringByRating(int tag) { (void)tag; }
    virtual void doFilteringByRatingUpDown(int tag) { (void)tag; }
    virtual void doSort(int tag) { (void)tag; }
    virtual void selectThumbnailALL() {}
};

// Preview pipeline, settings-panel link and crop mode.
class PreviewCommands {
public:
    virtual ~PreviewCommands() = default;
    virtual void updatePreviewImage() {}
    virtual void setRawSettinrPainButtonState() {}
    virtual void clearPreviewImageAndRAWSettings() {}
    // Remembers the active file (a folder followed by "/" when none).
    virtual void saveActiveThumbnail(const std::string& path) { (void)path; }
    virtual void updateBAButtonState(bool animate) { (void)animate; }
    // The camera's development of the active pane: always, or only when it is needed.
    virtual void doForcedPreviewImage() {}
    virtual void doPreviewImageIfNessary() {}
    // A conversion batch keeps what a before/after layout shows and gets it back at its end; a
    // worker waits there until the after pane's development has been shown.
    virtual void savePreviewInfo() {}
    virtual void waitForRestoreDevelopment() {}
    // The information panes during a batch.
    virtual void clearExifInfo() {}
    // The information pane shows the active pane's file again (main thread).
    virtual void showActiveExifInfo() {}
    virtual void showHistogramImage(PLRImageInfo* image) { (void)image; }
    // Off the main thread: the picture a pane shows of a slot image of fileID.
    virtual PreviewPicture decodePicture(PLRImageInfo* image, const std::string& fileID, int32_t slot) const {
        (void)image, (void)fileID, (void)slot;
        return {};
    }
    // Off the main thread: the small picture a pane shows of a slot image for a quick look.
    virtual PreviewPicture decodeThumbnailPicture(PLRImageInfo* image) const { return DecodeThumbnailPicture(image); }
    // Any thread: a change a write refused went unwritten as another file was taken; a pane that
    // still shows it is shown as the file holds it.
    virtual void refusedChangeDropped(const std::string& fileID) { (void)fileID; }
    // Any thread: the store holds another file's settings, or none; the settings panel is read.
    virtual void storeFileChanged() {}
    // Main thread: the file the settings panel edits: the active pane's file, taken or being taken
    // into it; none while the active pane shows no file or has been left for none.
    virtual std::string editedFileID() { return {}; }
    // Main thread: the settings panel takes the edited file and reads it again; every road that
    // hands the panel a file other than through a preview sequence goes here.
    virtual void showEditedFile() {}
    // Main thread: a file took a new ID; the edited file keeps being that file.
    virtual void fileRenamed(const std::string& oldFileID, const std::string& newFileID) {
        (void)oldFileID;
        (void)newFileID;
    }
    // Main thread: the registry changed; a pane that shows a file it no longer knows is emptied.
    virtual void dropGoneFiles() {}
    // Main thread: a filter's list; a pane whose file it does not list is emptied, the others keep
    // theirs. The active pane emptied beside a kept one is left as after a press on an empty pane.
    virtual void emptyPanesNotListed(const std::vector<std::string>& listed) { (void)listed; }
    // Main thread: the active pane shows and edits no file while another pane shows one, as the user
    // chose by a press or a filter left it: a list shown again keeps it so. A file the panel still
    // edits (its pane emptied under it) is left.
    virtual bool keepsEmptyActivePane() { return false; }
    // Main thread: these files changed since the panes that show them were developed; such a pane
    // other than the active one (or also the active one) is developed when it is taken.
    virtual void markOutdatedPanes(const std::vector<std::string>& fileIDs, bool activeToo) {
        (void)fileIDs, (void)activeToo;
    }
    // Undo (0) or redo (1) of the active pane's file, then its development. `undoneToAttached` runs
    // on the main thread when an undo marked the file as having a profile again.
    virtual void restoreHistory(int64_t direction,
                                std::function<void(const std::string& fileID)> undoneToAttached) {
        (void)direction;
        (void)undoneToAttached;
    }
    // Runs `job` after every development asked for before, on the preview executor, so that the
    // main thread never waits for one; the step it returns runs on the main thread.
    virtual void runAfterDevelopments(std::function<std::function<void()>()> job) {
        if (std::function<void()> then = job())
            then();
    }
    // Main thread: a profile, camera slot or shooting-conditions click began a step. The window
    // shows it is busy until the development the step asks for is shown or has failed.
    virtual void beginStep() {}
    // Main thread, before the step's job ends its status: without a development of the step under
    // way the window is no longer busy.
    virtual void stepJobEnding() {}
    // Main thread: a value chosen in the settings table holds the window busy from the choice until
    // its road has asked for its development (which then holds it) or come to nothing.
    virtual void beginChoiceStep() {}
    virtual void choiceStepSettled() {}
    // Main thread: a step or a development of the active pane holds the window busy.
    virtual bool stepBusy() const { return false; }
    // Main thread: a load-and-develop sequence runs or is to start again, or the shown file is
    // developed again: a press waits for its picture.
    virtual bool previewBusy() const { return false; }
    // Main thread, at the end of a road that may end a step (its job's end after the status, its
    // refusal, its development shown or failed): once no step's job runs, the press put off
    // meanwhile is taken.
    virtual void stepEnded() {}
    // Main thread, as the application quits: the preview's work has ended when this returns, and
    // later preview steps do nothing.
    virtual void shutDown() {}
};

// Divider positions and panel states.
class PaneLayoutCommands {
public:
    virtual ~PaneLayoutCommands() = default;
    virtual void restorePaneLayout() {}
    virtual void savePaneLayout() {}
};

// Camera connection handling, the profile copy dialog and favourites.
class CameraCommands {
public:
    virtual ~CameraCommands() = default;
    virtual void doCameraConnectedProcess(bool connected) { (void)connected; }
    virtual void closeCopyProfileWindow() {}
    virtual void createFavoritesFileIDList(const std::vector<std::string>& list) { (void)list; }
    virtual void doConvertFavorites() {}
    // A file got a new file ID: every reference follows it.
    virtual void updateFileInfo(const std::string& oldFileID, const std::string& newFileID, bool redraw) {
        (void)oldFileID, (void)newFileID, (void)redraw;
    }
};
