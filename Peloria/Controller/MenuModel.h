// The application's main menu without widgets: the seven top-level menus with their items (command,
// tag, identifier, title key), the localised titles, and the enabled, hidden and marked states that
// follow the processing status and the main window's state. Every command turns into a call on the
// main window controller. A thin Qt binding (MainMenuBar) shows the model and reports the user's
// choices back to it.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Dispatcher;
class IDialogService;
class ProcessingStatus;
struct OpenWithSource;
struct PathHistoryEntry;

enum MainMenuTag : int {
    MainMenuApplication = 0,
    MainMenuConversion = 1,
    MainMenuView = 2,
    MainMenuThumbnail = 3,
    MainMenuHelp = 4,
    MainMenuFile = 5,
    MainMenuImage = 6,
};

// Tags the state rules look items up by.
enum : int {
    MenuTagPasteProfile = 1,
    MenuTagZoomSubmenu = 1,
    MenuTagSplitSubmenu = 2,
    MenuTagActualPixels = 4,
    MenuTagRatingFilter = 1000,
    MenuTagRatingCriterion = 1001,
    MenuTagSetRating = 1002,
    MenuTagRawOnly = 1,
    MenuTagTargetOnly = 2,
    MenuTagLinkOriginalRaw = 0x8000,
};

// Bits of the filter condition the rating items use.
enum : uint32_t {
    RatingStarMask = 0xF0000,
    RatingCriterionMask = 0x700000,
    RatingCriterionAtMost = 0x100000,
    RatingCriterionEqual = 0x200000,
    RatingCriterionAtLeast = 0x400000,
};

// The command an item sends (its action).
enum class MenuCommand {
    None,
    About,
    ShowPreferences,
    Hide,
    Quit,
    ProfileCopy,
    ProfilePaste,
    ProfileRegister,
    Undo,
    Redo,
    ConvertImage,
    UpdatePreviewImage,
    StepZoomIn,
    StepZoomOut,
    SetPreviewActionMode,
    SetScaleValue,
    SetFullViewVisible,
    SetSplitMode,
    FolderRefresh,
    OpenFolder,
    ChangeInformationDisplay,
    Filtering,
    FilteringByRating,
    FilteringByRatingUpDown,
    Sort,
    SetRating,
    ChangeRating,
    SaveImageCopy,
    Delete,
    UpdateThumbnailList,
    SelectAll,
    ShowHelp,
    Update,
    Crop,
    Rotate90,
    RotateArbitrary,
    SelectFolder,
    DeleteRecentFolderHistory,
    OpenWithApplication,
};

struct MenuModelMenu;

struct MenuModelItem {
    MenuCommand command = MenuCommand::None;
    int tag = 0;
    std::string identifier;
    std::string titleKey; // empty: the built-in title stays
    QString title;
    QString toolTip;
    std::string shortcut; // QKeySequence texts, the shown one first, "; " between them
    bool separator = false;
    bool shortcutOnly = false; // not shown in the menu, reached by its key only
    bool enabled = true;
    bool hidden = false;
    bool marked = false;
    // Recent folders: "fullpath", "viewpath"; open with: "app" and "fileIDList" (joined by '\n').
    std::map<std::string, std::string> represented;
    std::string iconName;
    std::unique_ptr<MenuModelMenu> submenu;
};

struct MenuModelMenu {
    QString title;
    std::vector<MenuModelItem> items;
    // Bumped when the items are replaced, so that a view knows to rebuild.
    int revision = 0;
};

struct MenuModelTopItem {
    int tag = 0;
    std::string titleKey;
    bool enabled = true;
    MenuModelMenu menu;
};

// One item of the open-with submenu; an empty application id is a separator.
struct OpenWithMenuItem {
    std::string appId;
    QString title;
    std::string iconName;
    std::vector<std::string> fileIDList; // empty: the selection at the moment of choosing
};

// What the menu asks of the main window controller, the application core and the preferences.
class MenuStateSource {
public:
    virtual ~MenuStateSource() = default;
    virtual bool isConnected() const = 0;
    virtual bool CheckCopiedProfile() const = 0;
    virtual bool isSelectedThumbnails() const = 0;
    virtual bool isSelectedSupportImages() const = 0;
    virtual bool isSelectedRatingSupportImages() const = 0;
    virtual bool isActiveImagesSupported() const = 0;
    virtual bool isActiveImageHasProfile() const = 0;
    virtual bool isActiveImagesSupportedAndHasProfile() const = 0;
    virtual bool isActiveImageMultiOrLarge() const = 0;
    virtual bool isActiveImageSupportedCrop() const = 0;
    virtual bool isHiddenUpdatePreviewButton() const = 0;
    virtual bool isShowEnableImage() const = 0;
    virtual bool isShowThumbnailImages() const = 0;
    // Called from a worker thread.
    virtual bool isEnableUnDo() const = 0;
    virtual bool isEnableReDo() const = 0;
    virtual bool isEnableItem(int index) const = 0;
    virtual bool isCropConfirming() const = 0;
    // A step of the main window busy, from its click until its development is shown.
    virtual bool stepBusy() const { return false; }
    virtual bool isEnableRotate90() const = 0;
    virtual bool isEnableAngleAdjust() const = 0;
    virtual bool isAngleAdjustMode() const = 0;
    // -1000 nothing selected, -1 mixed or unknown, else the common rating.
    virtual int getSelectedThumbnailRating() const = 0;
    // The main window's current filter condition.
    virtual uint32_t getFilterCondition() const = 0;
    // Layout record "SortCondition" and "FilteringCondition"; configuration "InformationDisplayMode".
    virtual int32_t sortCondition() const = 0;
    virtual uint32_t filteringCondition() const = 0;
    virtual int64_t informationDisplayMode() const = 0;
    // Recent folders, newest first, and the display form of a folder without a view string.
    virtual std::vector<PathHistoryEntry> recentFolders() const = 0;
    virtual std::string displayPath(const std::string& fullPath) const = 0;
    virtual bool isValidFolder(const std::string& fullPath) const = 0;
    // The File menu's open-with entries for the selection of this moment, asked on the main thread.
    // The lookup runs on a worker thread and reaches neither this source nor a window; its entries
    // name no files, so that choosing one opens the selection at the moment of choosing.
    virtual OpenWithSource openWithSource() const = 0;
};

// The calls the menu's commands make: the main window controller's methods and the delegate's own.
class MenuCommandTarget {
public:
    virtual ~MenuCommandTarget() = default;
    virtual void doProfileCopy() = 0;
    virtual void doProfilePaste() = 0;
    virtual void doProfileRegistere() = 0;
    virtual void doUnDoSetting() = 0;
    virtual void doReDoSetting() = 0;
    virtual void startConvertImage() = 0;
    virtual void doUpdatePreviewImage() = 0;
    virtual void onStepZoom() = 0;
    virtual void onStepOut() = 0;
    virtual void setPreviewActionMode(const std::string& identifier) = 0;
    virtual void setScaleValue(int stepId) = 0;
    virtual void didSelectPreviewPainSplitMode(int mode) = 0;
    virtual void folderRefresh() = 0;
    virtual void openFolder() = 0;
    virtual void changeInformationDisplay() = 0;
    virtual void doFiltering(int tag) = 0;
    virtual void doFilteringByRating(int tag) = 0;
    virtual void doFilteringByRatingUpDown(int tag) = 0;
    virtual void doSort(int tag) = 0;
    virtual void doSetRating(int rating) = 0;
    virtual void doChangeRating(bool increase) = 0;
    virtual void startSaveCopyImage() = 0;
    virtual void startDeleteImage() = 0;
    virtual void doRefreshThumbnail() = 0;
    virtual void selectThumbnailALL() = 0;
    virtual void didChangePreviewPainCropMode() = 0;
    virtual void onRotate90() = 0;
    virtual void didChangePreviewPainRotateArbitaryMode() = 0;
    virtual void changeSelectFolder(const std::string& fullPath, const std::string& viewString) = 0;
    virtual void selectApplication(const std::string& appId, const std::vector<std::string>& fileIDList) = 0;
    // The delegate's side.
    virtual void alertFolderSelect(const std::string& viewPath) = 0;
    // PathHistory::Clear and Save.
    virtual void clearRecentFolderHistory() = 0;
    virtual void willTerminate() = 0;
    virtual void minimizeMainWindow() = 0;
    virtual void openHelpPage() = 0;
    virtual void updateCameraAccessindicator(int state) = 0;
};

// Modifier bits of a key event, as the keyboard rating commands test them.
enum : uint32_t {
    MenuKeyModifierMask = 0xFFFF0000,
    MenuKeyKeypad = 0x200000,
};

class MenuModel {
public:
    // The dialog service runs About and Preferences; the dispatcher runs the undo/redo conditions and
    // the open-with gathering off the main thread.
    MenuModel(MenuStateSource& source, MenuCommandTarget& target, ProcessingStatus& status,
              IDialogService& dialogs, Dispatcher& dispatcher);

    // Called whenever states or items changed (also from a main-queue job).
    void setChangedCallback(std::function<void()> callback) { m_changed = std::move(callback); }

    std::vector<MenuModelTopItem>& topItems() { return m_top; }
    MenuModelTopItem* topItem(int tag);
    MenuModelMenu* menu(int tag);
    MenuModelMenu* zoomMenu();
    static MenuModelItem* itemWithIdentifier(MenuModelMenu& menu, const std::string& identifier);
    static MenuModelItem* itemWithTag(MenuModelMenu& menu, int tag);

    // Localisation of every top-level menu, then the removal of the View menu's item 9.
    void localizeAll();
    void setMenuLocalizeName(int tag);

    void menuWillOpen(int tag);
    void menuDidClose(int tag);
    void updateMenuState();
    void setMenuState(int tag);
    void setMenuStateForceChange(MenuModelMenu& menu, bool enable);
    void setMenuEnabled(bool enable);
    void updateMenuScaleVal(int stepId);
    bool isCroppingProcess() const;
    void updateCameraAccessIndicator(int state) { m_target.updateCameraAccessindicator(state); }

    void setMenuRecentFolderHistory();
    void setMenuApplications();
    void createApplicationsMenuItem();

    // The user chose the item.
    void perform(const MenuModelItem& item);
    void doMenuAbout();
    void doMenuShowPreferenceWindow();
    void closePreferenceWindow();
    bool isPreferenceWindowOpen() const { return m_preferencesOpen; }

    // Keyboard rating commands: modifiers in the key event's bit layout (keypad 0x200000).
    bool doPressKeyBoradForSetRating(uint32_t modifiers, const QString& title);
    bool doPressKeyBoradForChangeRating(uint32_t modifiers, const QString& title);

    // The criterion label of a filter condition.
    static const char* ratingCriterionKey(uint32_t condition);

private:
    void build();
    void changed();
    void setMenuPLRState();
    void setMenuConversionState();
    void setMenuViewState();
    void setMenuThumbnailState();
    void setMenuHelpState();
    void setMenuFileState();
    void setMenuImageState();
    void setMenuSortOrderState(MenuModelItem& item);
    void setMenuFilterByRatingState(MenuModelItem& item);
    void setMenuFilterByRatingUpDownState(MenuModelItem& item);
    void setCriterionTitle(MenuModelItem& item, uint32_t condition);
    void doMenuSelectFolder(const MenuModelItem& item);
    void doMenuDeleteRecentFolderHistory();
    bool pressRatingKey(const QString& title, MenuCommand command);

    MenuStateSource& m_source;
    MenuCommandTarget& m_target;
    ProcessingStatus& m_status;
    IDialogService& m_dialogs;
    Dispatcher& m_dispatcher;
    std::vector<MenuModelTopItem> m_top;
    bool m_preferencesOpen = false;
    // Guards main-queue jobs posted by workers against a model that is gone.
    std::shared_ptr<MenuModel*> m_alive;
    std::function<void()> m_changed;
};

// A recent-folder title: whole under 61 characters, else the first and last 29 around " ... ".
QString RecentFolderTitle(const QString& view, QString* toolTip);
