// The main window's folder, filter and sort commands and the thumbnail list: what the thumbnail
// pane lists, the list built off the main thread from the file registry, the restore of a folder's
// remembered image, the pop-up menus of the pane's sort and rating buttons, and the pane's
// selection reports. The filter and the sort order live in the controller and in the layout record.
#pragma once

#include <cstdint>
#include <functional>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MainWindowCommands.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"

class IAppRegistry;
class MainWindowController;
class OpenWithApplications;
class PLRFileInfo;

class MainWindowThumbnailList : public ThumbnailListCommands, public ThumbnailPainViewDelegate {
public:
    // Shows files in the file manager, or the folder when no file is known; false when nothing was shown.
    using Revealer = std::function<bool(const std::vector<std::string>& paths, const std::string& folder)>;
    // Runs a step on the main thread after a delay in milliseconds.
    using Delayed = std::function<void(int milliseconds, std::function<void()> step)>;

    explicit MainWindowThumbnailList(MainWindowController& owner);
    ~MainWindowThumbnailList() override;
    // Steps posted from here on are dropped: the window is going, and they reach its panes.
    void shutDown();

    // The receiver of the active-thumbnail and rating reports (the preview commands).
    void setPreviewDelegate(ThumbnailPainViewDelegate* delegate) { m_previewDelegate = delegate; }
    void setRevealer(Revealer reveal) { m_reveal = std::move(reveal); }
    void setDelayed(Delayed delayed) { m_delayed = std::move(delayed); }
    // The registry the context menu's open-with entries come from and the chosen application
    // starts through; without one the submenu stays empty.
    void setApplicationRegistry(std::unique_ptr<IAppRegistry> registry);
    // The preview menu's open-with entries for the file it shows, from the same registry.
    OpenWithSource previewApplications(const std::string& previewFileID);
    // After the strip's button opened or closed the strip: a closed strip keeps only the active
    // file selected and remembers its scroll position; both rebuild the list.
    void thumbnailPanelToggled(bool open);
    // The main window's jobs behind the context menu's profile and rating commands.
    struct JobRelays {
        std::function<void(const std::string& fileID)> profileCopy;
        std::function<void(const std::string& fileID)> profilePaste;
        std::function<void(const std::vector<std::string>& fileIDs, bool increase)> changeRating;
    };
    void setJobRelays(JobRelays relays) { m_jobRelays = std::move(relays); }
    // Hides or shows the thumbnail split view's open button; shown over a closed strip, it opens it.
    void setOpenPanelButtonHandler(std::function<void(bool hidden)> handler) {
        m_openPanelButton = std::move(handler);
    }

    // The filter word after a command, by the command tables.
    static uint32_t FilterAfter(uint32_t filter, FilterSender sender, int tag);
    static uint32_t FilterAfterRating(uint32_t filter, int tag);
    static uint32_t FilterAfterRatingUpDown(uint32_t filter, int tag);
    // Whether the file passes the filter word (saved form; the link bit is not looked at).
    static bool isMathcFiltering(const PLRFileInfo* info, uint32_t filter);
    // The slide direction of the preview for a key: 0 left, 1 right, 2 any other.
    static int SlideDirection(uint16_t keyCode);
    std::vector<ThumbnailPopupEntry> sortMenuEntries() const;
    std::vector<ThumbnailPopupEntry> ratingMenuEntries() const;

    // ThumbnailListCommands.
    ThumbnailDataSource loadThumbnailData(int32_t sortOrder, uint32_t filterCondition) override;
    std::vector<std::string> getExistSelectedFileList(const std::vector<std::string>& list,
                                                      const ThumbnailDataSource& data) override;
    void restoreActiveThumbnail(const std::string& path) override;
    void cancelPendingRestores() override { ++m_restoreGeneration; }
    void changeFolderRefresh(const std::string& folder) override;
    void updateThumbnailPainOnlySupportButtonEnable(bool enable) override;
    void updateThumbnailPain(bool reselect) override;
    void updateDisplayThumbnailPain() override;
    void updateThumbnailPainWithFileID(const std::string& fileID) override;
    void selectFallbackFolder(const std::string& folder) override;
    void changeSelectFolder(const std::string& folder, const std::string& viewString) override;
    void folderRefresh() override;
    void openFolder(const std::vector<std::string>& fileIDs) override;
    void doFiltering(int tag) override { doFiltering(FilterSender::MenuEntry, tag); }
    void doFilteringByRating(int tag) override;
    void doFilteringByRatingUpDown(int tag) override;
    void doSort(int tag) override { doSort(true, tag); }
    void selectThumbnailALL() override;

    void doFiltering(FilterSender sender, int tag = 0);
    // A sort command; only a menu entry carries an order.
    void doSort(bool fromMenuEntry, int tag);
    void updateFilterCondition();
    // Whether the file passes the layout's saved filter.
    bool isMathcFiltering(const PLRFileInfo* info) const;
    void setEnabledThumbnailPain(int enable) override;
    std::vector<std::string> getSupportOrwList(const std::vector<std::string>& fileIDs) const;
    bool isValidFolder(const std::string& path) const;
    void deSelectThumbnailPostProcessing();

    // ThumbnailPainViewDelegate.
    void delegateThumbnailPainDidSelect(ThumbnailPainView*, const std::string& fileID) override;
    void delegateThumbnailPainDidDeSelect(ThumbnailPainView*, const std::string& fileID) override;
    void delegateThumbnailPainActiveThumbnail(ThumbnailPainView* pane, const std::string& fileID) override;
    void delegateThumbnailPainChoseSelected(ThumbnailPainView* pane, const std::string& fileID) override {
        if (m_previewDelegate != nullptr)
            m_previewDelegate->delegateThumbnailPainChoseSelected(pane, fileID);
    }
    void delegateThumbnailPainSetDirection(ThumbnailPainView*, uint16_t keyCode,
                                           const std::optional<std::string>& fileID) override;
    void delegateThumbnailPainSetDataSourceFinish() override;
    void delegateThumbnailPainSetOpenPanelButtonState(ThumbnailPainView*, bool hidden) override;
    void delegateThumbnailPainSetRating(ThumbnailPainView* pane, const std::vector<std::string>& fileIDs,
                                        int64_t rating, bool clicked) override;
    bool delegateThumbnailPainIsExistParent(ThumbnailPainView*, const std::string& fileID) override;
    void delegateThumbnailPainOpenFolder(ThumbnailPainView*) override { openFolder({}); }
    // The context menu's batches and copy to the camera go to the preview commands, which hold them.
    void delegateThumbnailPainConvertImage(ThumbnailPainView* pane) override;
    void delegateThumbnailPainSaveImageCopy(ThumbnailPainView* pane) override;
    void delegateThumbnailPainDeleteImage(ThumbnailPainView* pane) override;
    void delegateThumbnailPainCopyToCustomSettings(ThumbnailPainView* pane,
                                                   const std::string& fileID) override;
    void delegateThumbnailPainProfileCopy(ThumbnailPainView*, const std::string& fileID) override;
    void delegateThumbnailPainProfilePaste(ThumbnailPainView*, const std::string& fileID) override;
    void delegateThumbnailPainChangeRating(ThumbnailPainView*, const std::vector<std::string>& fileIDs,
                                           bool increase) override;
    void didSelectFilterButton(ThumbnailPainView*, FilterSender button) override;
    void didSelectThumbnailSortButton(ThumbnailPainView*) override;
    void didSelectThumbnailRatingButton(ThumbnailPainView*) override;
    void didSelectPopupEntry(ThumbnailPainView*, const ThumbnailPopupEntry& entry) override;
    void didPushThumbnailToolDocButton(ThumbnailPainView*) override;
    OpenWithSource delegateThumbnailPainApplications(ThumbnailPainView*) override;

private:
    // Posted steps that find the commands gone do nothing.
    void onMain(std::function<void()> step);
    void inBackground(std::function<void()> job);
    // The list rebuilt and shown for that reason: a filter, sort or folder change starts the strip at
    // its first file.
    void updateThumbnailPain(bool reselect, ThumbnailListReason reason);
    // Off the main thread: builds the list under the pane lock and posts its display.
    void buildAndShow(bool reselect, ThumbnailListReason reason);
    void showList(const ThumbnailDataSource& data, uint64_t number, ThumbnailListReason reason);
    void restoreInBackground(const std::string& path, uint64_t generation);
    void commonFilterTail();
    void savedFilterToLayout();
    std::string fullPathOf(const std::string& fileID) const;

    MainWindowController& m_owner;
    ThumbnailPainViewDelegate* m_previewDelegate = nullptr;
    Revealer m_reveal;
    Delayed m_delayed;
    ThumbnailToolButtonsEnabled m_toolButtons;
    std::function<void(bool hidden)> m_openPanelButton;
    JobRelays m_jobRelays;
    // Owns the registry too, so that a lookup holding it keeps both.
    std::shared_ptr<OpenWithApplications> m_openWith;
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    // Counts the cancels: a restore runs only while the count is the one it was asked under.
    std::atomic<uint64_t> m_restoreGeneration{0};
};
