// A main window for the main menu's tests: answers the menu's questions from plain fields and
// records every call it receives as one line of text. The recent folders are read under a lock of
// the core, as the history's are, whose entry on the main thread may serve posted work.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Controller/MenuModel.h"
#include "Controller/OpenWithApplications.h"
#include "CriticalSection.h"
#include "PathHistory.h"

namespace menutest {

// Stands in for the main window on both sides of the menu: as the state source it answers from
// fields a test sets, and as the command target it appends one line to calls per command. A test
// sets fields, has the model refresh or perform an item, then reads the menus or compares calls.
// Nothing is cached, so a changed field counts from the next question on. Commands leave the
// fields alone, except that clearing the recent folders empties history, which the next read of
// recentFolders then reports.
class FakeMenuController : public MenuStateSource, public MenuCommandTarget {
public:
    // These defaults let the selection and profile questions pass, so a test changes only the
    // fields its rule depends on.
    bool connected = true, copiedProfile = true, selected = true, selectedSupport = true,
         ratingSupport = true;
    bool activeSupported = true, activeProfile = true, activeSupportedProfile = true, multiOrLarge = false;
    bool supportedCrop = true, updateButtonHidden = false, showImage = true, showThumbnails = true;
    bool undo = true, redo = false, cropConfirming = false, rotate90 = true, angleAdjust = true,
         angleMode = false;
    // Matches none of the star values 0 to 5, so by default no item of the rating submenu is
    // marked.
    int rating = -1000;
    // As the tests read these bits, 0x200000 is the equal-to criterion, 0x8000 marks the
    // MenuTagLinkOriginalRaw item, and the star count sits from bit 16 up, so three stars would
    // add 0x30000. The default has the first two set and a star count of 0.
    uint32_t filter = 0x208003;
    int32_t sort = 1;
    int64_t infoMode = 0;
    int32_t actionMode = 0x1001;
    // Indexes for which isEnableItem answers true. Left empty, it refuses every index.
    std::vector<int> enabledIndexes;
    std::vector<PathHistoryEntry> history;
    bool validFolder = true;
    std::vector<OpenWithMenuItem> apps;
    // Commands in the order they arrived. Tests compare the exact text, so changing the wording or
    // spacing of a line breaks their expectations.
    std::vector<std::string> calls;
    // Mutable because recentFolders is const and still has to enter the lock.
    mutable CriticalSection historyLock;
    // Runs as a folder or an application is chosen, before the choice is recorded: the real ones
    // refresh the menu's submenus meanwhile.
    std::function<void()> whileChoosing;

    bool isConnected() const override { return connected; }
    bool CheckCopiedProfile() const override { return copiedProfile; }
    bool isSelectedThumbnails() const override { return selected; }
    bool isSelectedSupportImages() const override { return selectedSupport; }
    bool isSelectedRatingSupportImages() const override { return ratingSupport; }
    bool isActiveImagesSupported() const override { return activeSupported; }
    bool isActiveImageHasProfile() const override { return activeProfile; }
    bool isActiveImagesSupportedAndHasProfile() const override { return activeSupportedProfile; }
    bool isActiveImageMultiOrLarge() const override { return multiOrLarge; }
    bool isActiveImageSupportedCrop() const override { return supportedCrop; }
    bool isHiddenUpdatePreviewButton() const override { return updateButtonHidden; }
    bool isShowEnableImage() const override { return showImage; }
    bool isShowThumbnailImages() const override { return showThumbnails; }
    bool isEnableUnDo() const override { return undo; }
    bool isEnableReDo() const override { return redo; }
    // Answers by membership alone, so neither the order of enabledIndexes nor a duplicate in it
    // matters.
    bool isEnableItem(int index) const override {
        for (int i : enabledIndexes)
            if (i == index)
                return true;
        return false;
    }
    bool isCropConfirming() const override { return cropConfirming; }
    bool isEnableRotate90() const override { return rotate90; }
    bool isEnableAngleAdjust() const override { return angleAdjust; }
    bool isAngleAdjustMode() const override { return angleMode; }
    int getSelectedThumbnailRating() const override { return rating; }
    uint32_t getFilterCondition() const override { return filter; }
    int32_t sortCondition() const override { return sort; }
    uint32_t filteringCondition() const override { return filter; }
    int64_t informationDisplayMode() const override { return infoMode; }
    // The result is copied while the lock is held and belongs to the caller. Entering the lock is
    // the point at which a posted refresh may run inside the caller's own refresh, so a model must
    // not rely on its submenu staying unchanged across this call.
    std::vector<PathHistoryEntry> recentFolders() const override {
        CriticalSectionLock lock(historyLock);
        return history;
    }
    // The prefix shows in a test that the path went through this conversion: /full/three becomes
    // display:/full/three.
    std::string displayPath(const std::string& fullPath) const override { return "display:" + fullPath; }
    bool isValidFolder(const std::string&) const override { return validFolder; }
    // The lambda captures a copy of apps, so a source already handed out keeps its list when a
    // test changes the field later, and it does not depend on this object's lifetime.
    OpenWithSource openWithSource() const override {
        OpenWithSource source;
        source.find = [apps = apps] { return apps; };
        return source;
    }

    void doProfileCopy() override { calls.push_back("doProfileCopy"); }
    void doProfilePaste() override { calls.push_back("doProfilePaste"); }
    void doProfileRegistere() override { calls.push_back("doProfileRegistere"); }
    void doUnDoSetting() override { calls.push_back("doUnDoSetting"); }
    void doReDoSetting() override { calls.push_back("doReDoSetting"); }
    void startConvertImage() override { calls.push_back("startConvertImage"); }
    void doUpdatePreviewImage() override { calls.push_back("doUpdatePreviewImage"); }
    void onStepZoom() override { calls.push_back("onStepZoom"); }
    void onStepOut() override { calls.push_back("onStepOut"); }
    // Commands with an argument append it after one space, which lets a test check the value
    // passed as well as the call.
    void setPreviewActionMode(const std::string& id) override {
        calls.push_back("setPreviewActionMode " + id);
    }
    void setScaleValue(int step) override { calls.push_back("setScaleValue " + std::to_string(step)); }
    void didSelectPreviewPainSplitMode(int mode) override {
        calls.push_back("didSelectPreviewPainSplitMode " + std::to_string(mode));
    }
    void folderRefresh() override { calls.push_back("folderRefresh"); }
    void openFolder() override { calls.push_back("openFolder"); }
    void changeInformationDisplay() override { calls.push_back("changeInformationDisplay"); }
    void doFiltering(int tag) override { calls.push_back("doFiltering " + std::to_string(tag)); }
    void doFilteringByRating(int tag) override {
        calls.push_back("doFilteringByRating " + std::to_string(tag));
    }
    void doFilteringByRatingUpDown(int tag) override {
        calls.push_back("doFilteringByRatingUpDown " + std::to_string(tag));
    }
    void doSort(int tag) override { calls.push_back("doSort " + std::to_string(tag)); }
    void doSetRating(int rating) override { calls.push_back("doSetRating " + std::to_string(rating)); }
    // The std::string wrapper is needed because two character pointers cannot be added. The flag
    // is recorded as a word, so an increase reads doChangeRating up.
    void doChangeRating(bool increase) override {
        calls.push_back(std::string("doChangeRating ") + (increase ? "up" : "down"));
    }
    void startSaveCopyImage() override { calls.push_back("startSaveCopyImage"); }
    void startDeleteImage() override { calls.push_back("startDeleteImage"); }
    void doRefreshThumbnail() override { calls.push_back("doRefreshThumbnail"); }
    void selectThumbnailALL() override { calls.push_back("selectThumbnailALL"); }
    void didChangePreviewPainCropMode() override { calls.push_back("didChangePreviewPainCropMode"); }
    void onRotate90() override { calls.push_back("onRotate90"); }
    void didChangePreviewPainRotateArbitaryMode() override {
        calls.push_back("didChangePreviewPainRotateArbitaryMode");
    }
    // The parameters are references and are read only after whileChoosing has run. If the model
    // passed strings belonging to the menu item itself, a refresh in the hook would destroy them
    // before they are recorded. The test for the empty hook is needed because calling an empty
    // std::function throws.
    void changeSelectFolder(const std::string& full, const std::string& view) override {
        if (whileChoosing)
            whileChoosing();
        calls.push_back("changeSelectFolder " + full + " " + view);
    }
    // Runs the hook before touching its arguments, for the same reason as changeSelectFolder. Each
    // file follows after a space, so an application chosen without files gives a line with no
    // trailing space.
    void selectApplication(const std::string& app, const std::vector<std::string>& files) override {
        if (whileChoosing)
            whileChoosing();
        std::string line = "selectApplication " + app;
        for (const auto& f : files)
            line += " " + f;
        calls.push_back(line);
    }
    void alertFolderSelect(const std::string& view) override { calls.push_back("alertFolderSelect " + view); }
    // Empties the history as well as recording the call, so that a refresh afterwards finds no
    // folders and the model's submenu can be seen to become empty.
    void clearRecentFolderHistory() override {
        history.clear();
        calls.push_back("clearRecentFolderHistory");
    }
    void willTerminate() override { calls.push_back("willTerminate"); }
    void minimizeMainWindow() override { calls.push_back("minimizeMainWindow"); }
    void openHelpPage() override { calls.push_back("openHelpPage"); }
    void updateCameraAccessindicator(int state) override {
        calls.push_back("updateCameraAccessindicator " + std::to_string(state));
    }
};

} // namespace menutest
