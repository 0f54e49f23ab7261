// The application delegate's main menu in the running application: the menu model with what it
// reads of the main window, the core and the preferences, and where its commands go. The model
// exists from launch (its titles are localised before the window is made); the menu bar is bound
// once the main window exists. Commands whose features are not built yet do nothing. It also tells
// the delegate when the application stops being the active one.
#pragma once

#include <QMetaObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/HelpPage.h"
#include "MenuModel.h"

class AppDelegate;
class Dispatcher;
class IAppRegistry;
class IDialogService;
class MainMenuBar;
class MainWindow;
class MainWindowController;
class MainWindowSplitZoom;
class OpenWithApplications;
class QAction;

class AppDelegateMenu : public MenuStateSource, public MenuCommandTarget {
public:
    AppDelegateMenu(AppDelegate& delegate, Dispatcher& dispatcher, IDialogService& dialogs);
    ~AppDelegateMenu() override;
    AppDelegateMenu(const AppDelegateMenu&) = delete;
    AppDelegateMenu& operator=(const AppDelegateMenu&) = delete;

    MenuModel& model() { return *m_model; }
    // Shows the model in the window's menu bar and reads the window's state from now on.
    void attachWindow(MainWindow& window);
    // Forgets the window before it is destroyed.
    void detachWindow();
    // The application menu's Quit item; null before the window exists.
    QAction* quitAction() const;
    // Where the File menu's open-with entries are looked up and launched; the system's by default.
    void setApplicationRegistry(std::unique_ptr<IAppRegistry> registry);
    // How Help shows its page; the desktop's default browser when not set.
    void setHelpPageOpener(HelpPageOpener opener) { m_helpPageOpener = std::move(opener); }

    // MenuStateSource.
    bool isConnected() const override;
    bool CheckCopiedProfile() const override;
    bool isSelectedThumbnails() const override;
    bool isSelectedSupportImages() const override;
    bool isSelectedRatingSupportImages() const override;
    bool isActiveImagesSupported() const override;
    bool isActiveImageHasProfile() const override;
    bool isActiveImagesSupportedAndHasProfile() const override;
    bool isActiveImageMultiOrLarge() const override;
    bool isActiveImageSupportedCrop() const override;
    bool isHiddenUpdatePreviewButton() const override;
    bool isShowEnableImage() const override;
    bool isShowThumbnailImages() const override;
    bool isEnableUnDo() const override;
    bool isEnableReDo() const override;
    bool isEnableItem(int index) const override;
    bool isCropConfirming() const override;
    bool stepBusy() const override;
    bool isEnableRotate90() const override;
    bool isEnableAngleAdjust() const override;
    bool isAngleAdjustMode() const override;
    int getSelectedThumbnailRating() const override;
    uint32_t getFilterCondition() const override;
    int32_t sortCondition() const override;
    uint32_t filteringCondition() const override;
    int64_t informationDisplayMode() const override;
    std::vector<PathHistoryEntry> recentFolders() const override;
    std::string displayPath(const std::string& fullPath) const override;
    bool isValidFolder(const std::string& fullPath) const override;
    OpenWithSource openWithSource() const override;

    // MenuCommandTarget.
    void doProfileCopy() override;
    void doProfilePaste() override;
    void doProfileRegistere() override;
    void doUnDoSetting() override;
    void doReDoSetting() override;
    void startConvertImage() override;
    void doUpdatePreviewImage() override;
    void onStepZoom() override;
    void onStepOut() override;
    void setPreviewActionMode(const std::string& identifier) override;
    void setScaleValue(int stepId) override;
    void didSelectPreviewPainSplitMode(int mode) override;
    void folderRefresh() override;
    void openFolder() override;
    void changeInformationDisplay() override;
    void doFiltering(int tag) override;
    void doFilteringByRating(int tag) override;
    void doFilteringByRatingUpDown(int tag) override;
    void doSort(int tag) override;
    void doSetRating(int rating) override;
    void doChangeRating(bool increase) override;
    void startSaveCopyImage() override;
    void startDeleteImage() override;
    void doRefreshThumbnail() override;
    void selectThumbnailALL() override;
    void didChangePreviewPainCropMode() override;
    void onRotate90() override;
    void didChangePreviewPainRotateArbitaryMode() override;
    void changeSelectFolder(const std::string& fullPath, const std::string& viewString) override;
    void selectApplication(const std::string& appId, const std::vector<std::string>& fileIDList) override;
    void alertFolderSelect(const std::string& viewPath) override;
    void clearRecentFolderHistory() override;
    void willTerminate() override;
    void minimizeMainWindow() override;
    void openHelpPage() override;
    // The title pane receives the camera-access state directly from the main window.
    void updateCameraAccessindicator(int) override {}

private:
    void withSplitZoom(const std::function<void(MainWindowSplitZoom&)>& command);
    // The window's thumbnail selection; asked on the main thread only.
    std::vector<std::string> selectedFileIDs() const;

    AppDelegate& m_delegate;
    MainWindow* m_window = nullptr;
    // Written on the main thread; the history predicates read it on a background thread.
    std::atomic<MainWindowController*> m_controller = nullptr;
    // Shared with lookups still running, which may outlive these menus.
    std::shared_ptr<OpenWithApplications> m_openWith;
    std::unique_ptr<MenuModel> m_model;
    std::unique_ptr<MainMenuBar> m_bar;
    HelpPageOpener m_helpPageOpener;
    // The application leaving the active state (another application took the focus) reaches the
    // delegate, which closes the window's tooltips.
    QMetaObject::Connection m_applicationState;
    bool m_applicationActive = false;
};
