/*
 * Holds the menu bar as plain data: seven top menus whose items carry a command, a tag, a title
 * and perhaps a submenu. The constructor builds the lists with title keys only, and localizeAll()
 * then fills in the text and drops a placeholder from the View menu. After that, updateMenuState()
 * and menuWillOpen() set the enabled flags and marks from MenuStateSource and ProcessingStatus,
 * and perform() turns a chosen item into a call on MenuCommandTarget or a dialog. Slow queries run
 * in the background, but the items are changed on the main queue. State methods find items by tag,
 * command or position, so list order matters.
 */
#include "MenuModel.h"

#include "DebugLog.h"
#include "Dialogs/DialogService.h"
#include "Dispatcher.h"
#include "Common/Localizer.h"
#include "Common/MainThreadCheck.h"
#include "OpenWithApplications.h"
#include "PathHistory.h"
#include "PLRFileInfo.h"
#include "ProcessingStatus.h"

#include <QStringList>

#include <array>

namespace {

using C = MenuCommand;

// The tag has no single meaning: depending on the command it is a zoom step, a filter, a sort
// order, a rating or a submenu marker. Many items keep the default 0, so a search by tag is useful
// only for tags that are distinct within one menu.
MenuModelItem Item(C command, const char* titleKey, int tag = 0, const char* identifier = "",
                   const char* shortcut = "") {
    MenuModelItem item;
    item.command = command;
    item.titleKey = titleKey;
    item.tag = tag;
    item.identifier = identifier;
    item.shortcut = shortcut;
    return item;
}

// An item whose text is not in the localisation table.
MenuModelItem Builtin(C command, const char* title, int tag = 0, const char* shortcut = "") {
    // The empty key makes setMenuLocalizeName() pass over the item, so the title set here stays as
    // it is in any language.
    MenuModelItem item = Item(command, "", tag, "", shortcut);
    item.title = QString::fromUtf8(title);
    return item;
}

MenuModelItem Separator() {
    MenuModelItem item;
    item.separator = true;
    return item;
}

// Takes the children by value and moves them one by one, because an item owns its submenu through
// a unique_ptr and cannot be copied.
MenuModelItem WithSubmenu(MenuModelItem item, std::vector<MenuModelItem> items) {
    item.submenu = std::make_unique<MenuModelMenu>();
    for (auto& child : items)
        item.submenu->items.push_back(std::move(child));
    return item;
}

// Builds the vector by moving the arguments in. A braced initialiser list would have to copy its
// elements, which move-only items do not allow. The fold over the comma operator runs from left to
// right, so the items keep the order in which they are written.
template <typename... Ts> std::vector<MenuModelItem> Items(Ts&&... items) {
    std::vector<MenuModelItem> list;
    (list.push_back(std::forward<Ts>(items)), ...);
    return list;
}

std::vector<MenuModelItem> ApplicationItems() {
    // Hiding other applications and showing all have no counterpart here.
    return Items(Item(C::About, "MENU_ABOUT"), Item(C::ShowPreferences, "MENU_PREFERENCES", 0, "", "Ctrl+,"),
                 Separator(), Item(C::Hide, "MENU_HIDE_APP", 0, "", "Ctrl+H"), Separator(),
                 Item(C::Quit, "MENU_QUIT_APP", 0, "", "Ctrl+Q"));
}

std::vector<MenuModelItem> ConversionItems() {
    // setMenuConversionState() sorts these items out by command, so they can be reordered freely.
    // Only paste has a tag, because menuWillOpen() and menuDidClose() look it up on its own.
    return Items(Item(C::ProfileCopy, "MENU_COPY_CONVERSION_PROFILE", 0, "", "Ctrl+C"),
                 Item(C::ProfilePaste, "MENU_PASTE_CONVERSION_PROFILE", MenuTagPasteProfile, "", "Ctrl+V"),
                 Separator(), Item(C::ProfileRegister, "MENU_REGISTER_CONVERSION_PROFILE"), Separator(),
                 Item(C::Undo, "MENU_UNDO", 0, "", "Ctrl+Z"),
                 Item(C::Redo, "MENU_REDO", 0, "", "Ctrl+Shift+Z"), Separator(),
                 Item(C::ConvertImage, "MENU_CONVERT", 0, "", "Ctrl+R"), Separator(),
                 Item(C::UpdatePreviewImage, "UPDATE_PREVIEW_IMAGE_BUTTON_CAPTION"));
}

// The position of the items matters up to the Update placeholder: three tools (0 to 2), the zoom
// submenu (3), two scale items (4 and 5), a separator (6), the split submenu (7) and the single
// screen (8) put it at index 9, which is kRemovedViewItem. Adding or removing an item before it
// means changing that constant too.
std::vector<MenuModelItem> ViewItems() {
    std::vector<MenuModelItem> zoom;
    // The tag is both the scale step sent to setScaleValue() and the number in the localisation
    // key: step 3 gets its text from MENU_SCALE_VALUE_3. The key is left empty here because
    // setMenuLocalizeName() composes it.
    for (int step = 1; step <= 13; ++step)
        zoom.push_back(Item(C::SetScaleValue, "", step));
    // Tag 0 stands last and is the one entry titled from MENU_SCALE_FULLVIEW instead of a numbered
    // key. It sends the same value as the Fit on Screen item.
    zoom.push_back(Item(C::SetScaleValue, "", 0));
    return Items(
        Item(C::SetPreviewActionMode, "MENU_ZOOM_IN", 0, "zoomin"),
        Item(C::SetPreviewActionMode, "MENU_ZOOM_OUT", 0, "zoomout"),
        Item(C::SetPreviewActionMode, "MENU_HAND_TOOL", 0, "move"),
        WithSubmenu(Item(C::None, "MENU_ZOOM", MenuTagZoomSubmenu), std::move(zoom)),
        Item(C::SetScaleValue, "MENU_FIT_ON_SCREEN", 0, "", "Ctrl+0"),
        Item(C::SetScaleValue, "MENU_ACTUAL_PIXELS", MenuTagActualPixels, "ActualPixel", "Ctrl+Alt+0"),
        Separator(),
        WithSubmenu(
            Item(C::None, "MENU_BEFORE_AFTER", MenuTagSplitSubmenu),
            Items(Item(C::SetSplitMode, "MENU_LEFT_AFTER", 1), Builtin(C::SetSplitMode, "Before Above", 2))),
        Item(C::SetSplitMode, "MENU_SINGLE_SCREEN", 0, "SingleScreen"),
        // Present in the definition so the localisation indexes hold; removed after localisation.
        // Zoom In takes the unshifted key of "+" too.
        Builtin(C::Update, "Update"), Builtin(C::StepZoomIn, "Zoom In Step", 0, "Ctrl++; Ctrl+="),
        Builtin(C::StepZoomOut, "Zoom Out Step", 0, "Ctrl+-"),
        Item(C::ChangeInformationDisplay, "MENU_SHOW_FILENAME", 0, "", "Ctrl+I"), [] {
            MenuModelItem full = Builtin(C::SetFullViewVisible, "Actual Pixels", 0, "Alt+0");
            // Carries only a key sequence. perform() passes it on to the item tagged
            // MenuTagActualPixels, so that item's enabled flag decides whether the key does
            // anything.
            full.shortcutOnly = true;
            return full;
        }());
}

std::vector<MenuModelItem> ThumbnailItems() {
    std::vector<MenuModelItem> ratingFilter;
    static constexpr std::array<const char*, 6> kFilterKeys = {
        "MENU_RATING_FILTER_RATE5", "MENU_RATING_FILTER_RATE4", "MENU_RATING_FILTER_RATE3",
        "MENU_RATING_FILTER_RATE2", "MENU_RATING_FILTER_RATE1", "MENU_RATING_FILTER_RATE0"};
    // The star count goes into the upper half of the tag, so it can be compared directly with the
    // filter condition masked by RatingStarMask. The first entry has 5 << 16 = 327680, the last
    // has 0.
    for (int i = 0; i < 6; ++i)
        ratingFilter.push_back(Item(C::FilteringByRating, kFilterKeys[i], (5 - i) << 16));
    ratingFilter.push_back(Separator());
    // Has no title key, because its text contains the criterion now in force. setCriterionTitle()
    // writes it at localisation and again on each state update.
    ratingFilter.push_back(WithSubmenu(
        Item(C::None, "", MenuTagRatingCriterion),
        Items(Item(C::FilteringByRatingUpDown, "MENU_RATING_EQUAL_TO", RatingCriterionEqual),
              Item(C::FilteringByRatingUpDown, "MENU_RATING_GREATER_THAN", RatingCriterionAtLeast),
              Item(C::FilteringByRatingUpDown, "MENU_RATING_LESS_THAN", RatingCriterionAtMost))));

    std::vector<MenuModelItem> setRating;
    static constexpr std::array<const char*, 6> kRateKeys = {"MENU_RATING_RATE5", "MENU_RATING_RATE4",
                                                             "MENU_RATING_RATE3", "MENU_RATING_RATE2",
                                                             "MENU_RATING_RATE1", "MENU_RATING_RATE0"};
    // The tag here is the plain rating from 5 down to 0, unlike the shifted tags of the filter.
    // These must stay the first six entries, since setMenuThumbnailState() marks ratings by tag
    // only below index 6.
    for (int i = 0; i < 6; ++i)
        setRating.push_back(Item(C::SetRating, kRateKeys[i], 5 - i));
    setRating.push_back(Separator());
    // For ChangeRating the tag is a direction: 0 lowers the rating and 1 raises it. The values
    // overlap with ratings 0 and 1 above, so code that compares tags must also look at the
    // position or the command.
    setRating.push_back(Item(C::ChangeRating, "MENU_DECREASE_RATING", 0, "", "Ctrl+["));
    setRating.push_back(Item(C::ChangeRating, "MENU_INCREASE_RATING", 1, "", "Ctrl+]"));

    return Items(Item(C::Filtering, "MENU_LIST_ALL", 0),
                 Item(C::Filtering, "MENU_LIST_TARGET_FILE_ONLY", MenuTagTargetOnly),
                 Item(C::Filtering, "MENU_LIST_RAW_FILE_ONLY", MenuTagRawOnly),
                 WithSubmenu(Item(C::None, "MENU_IMAGE_FILTER_BY_RATING", MenuTagRatingFilter),
                             std::move(ratingFilter)),
                 Separator(), Item(C::Filtering, "MENU_LINK_ORIGINAL_RAW_FILE", MenuTagLinkOriginalRaw),
                 Separator(), Item(C::Sort, "MENU_SORT_IN_FILE_NAME_ASC", NAME_UP),
                 Item(C::Sort, "MENU_SORT_IN_FILE_NAME_DESC", NAME_DOWN),
                 Item(C::Sort, "MENU_SORT_IN_TIMESTAMP_ASC", DATE_UP),
                 Item(C::Sort, "MENU_SORT_IN_TIMESTAMP_DESC", DATE_DOWN),
                 Item(C::Sort, "MENU_SORT_IN_FILE_SIZE_ASC", SIZE_UP),
                 Item(C::Sort, "MENU_SORT_IN_FILE_SIZE_DESC", SIZE_DOWN),
                 Item(C::Sort, "MENU_SORT_IN_FILE_TYPE_ASC", FILE_UP),
                 Item(C::Sort, "MENU_SORT_IN_FILE_TYPE_DESC", FILE_DOWN), Separator(),
                 WithSubmenu(Item(C::None, "MENU_SET_RATING", MenuTagSetRating), std::move(setRating)),
                 Item(C::SaveImageCopy, "MENU_IMAGE_COPY", 0, "", "Ctrl+Shift+S"),
                 Item(C::Delete, "MENU_IMAGE_DELETE", 0, "", "Ctrl+Backspace"), Separator(),
                 Item(C::SelectAll, "MENU_SELECT_ALL", 0, "", "Ctrl+A"),
                 Item(C::UpdateThumbnailList, "MENU_REFRESH", 0, "", "F5"));
}

// The two submenus start empty and are filled at run time, by setMenuRecentFolderHistory() and
// createApplicationsMenuItem(). Both are reached through fixed positions, kRecentFolderItem and
// kOpenFilesItem, so new items belong after them unless the constants move too.
std::vector<MenuModelItem> FileItems() {
    return Items(Item(C::FolderRefresh, "MENU_REFRESH_FOLDER_LIST"), Item(C::OpenFolder, "MENU_OPEN_FOLDER"),
                 WithSubmenu(Item(C::None, "MENU_OPEN_RECENT_FOLDER"), {}),
                 WithSubmenu(Item(C::None, "MENU_OPEN_FILES"), {}));
}

// setMenuImageState() addresses these four entries by index, with the separator counted as 1. Keep
// both in step when the list changes.
std::vector<MenuModelItem> ImageItems() {
    return Items(Item(C::Crop, "MENU_IMAGE_CROP", 0, "", "Ctrl+K"), Separator(),
                 Item(C::Rotate90, "MENU_IMAGE_ROTATE", 0, "", "Ctrl+L"),
                 Item(C::RotateArbitrary, "MENU_IMAGE_ROTATE_ARBITRARY"));
}

// Index of the Update placeholder in the list that ViewItems() returns, counted from 0 with
// separators included.
constexpr int kRemovedViewItem = 9;
constexpr size_t kRecentFolderItem = 2;
constexpr size_t kOpenFilesItem = 3;
// Titles of this many characters or more are shortened to both ends.
constexpr qsizetype kRecentTitleLimit = 61;
constexpr qsizetype kRecentTitleEnd = 29;

// Visits the direct items only and does not go down into submenus. Callers that want the children
// changed must call it on the submenu as well.
template <typename Fn> void ForEachItem(MenuModelMenu& menu, Fn&& fn) {
    for (auto& item : menu.items)
        fn(item);
}

void SetAllEnabled(MenuModelMenu& menu, bool enable) {
    ForEachItem(menu, [&](MenuModelItem& item) { item.enabled = enable; });
}

} // namespace

// Returns the path as it is up to 60 characters. From 61 on it keeps 29 from each end with " ... "
// between them, so a path of 100 characters becomes 29 + 5 + 29 = 63. The full path then goes to
// toolTip, which is cleared for a short path and may be null. The lengths are QString units, so a
// character outside the basic plane counts as two.
QString RecentFolderTitle(const QString& view, QString* toolTip) {
    if (view.size() < kRecentTitleLimit) {
        if (toolTip)
            toolTip->clear();
        return view;
    }
    if (toolTip)
        *toolTip = view;
    return view.left(kRecentTitleEnd) + " ... " + view.right(kRecentTitleEnd);
}

// The references are kept, not owned, so the five objects must outlive the model. m_alive is a
// token for queued work: jobs hold a weak_ptr to it, and once the model is gone the lock fails and
// the late result is dropped.
MenuModel::MenuModel(MenuStateSource& source, MenuCommandTarget& target, ProcessingStatus& status,
                     IDialogService& dialogs, Dispatcher& dispatcher)
    : m_source(source), m_target(target), m_status(status), m_dialogs(dialogs), m_dispatcher(dispatcher),
      m_alive(std::make_shared<MenuModel*>(this)) {
    build();
}

// Creates the seven menus with keys but no localised text; localizeAll() has to follow before
// titles can be shown or matched. Methods here dereference menu(tag) without a null test, which
// relies on each of these tags having been added.
void MenuModel::build() {
    // The application menu first; the others in the order the bar shows them.
    const std::array<std::pair<int, const char*>, 7> menus = {{{MainMenuApplication, "MENU_TITLE"},
                                                               {MainMenuFile, "MENU_FILE"},
                                                               {MainMenuConversion, "MENU_CONVERSION"},
                                                               {MainMenuView, "MENU_VIEW"},
                                                               {MainMenuImage, "MENU_IMAGE"},
                                                               {MainMenuThumbnail, "MENU_THUMBNAIL"},
                                                               {MainMenuHelp, "MENU_HELP"}}};
    for (const auto& [tag, key] : menus) {
        MenuModelTopItem top;
        top.tag = tag;
        top.titleKey = key;
        switch (tag) {
        case MainMenuApplication:
            top.menu.items = ApplicationItems();
            break;
        case MainMenuConversion:
            top.menu.items = ConversionItems();
            break;
        case MainMenuView:
            top.menu.items = ViewItems();
            break;
        case MainMenuThumbnail:
            top.menu.items = ThumbnailItems();
            break;
        case MainMenuHelp:
            top.menu.items = Items(Item(C::ShowHelp, "MENU_HELP_ORVANTIS", 0, "", "F1"));
            break;
        case MainMenuFile:
            top.menu.items = FileItems();
            break;
        case MainMenuImage:
            top.menu.items = ImageItems();
            break;
        }
        m_top.push_back(std::move(top));
    }
}

void MenuModel::changed() {
    if (m_changed)
        m_changed();
}

// The pointer leads into m_top, so it stays valid only while no top menu is added or removed.
// Returns null for an unknown tag.
MenuModelTopItem* MenuModel::topItem(int tag) {
    for (auto& top : m_top)
        if (top.tag == tag)
            return &top;
    return nullptr;
}

MenuModelMenu* MenuModel::menu(int tag) {
    MenuModelTopItem* top = topItem(tag);
    return top ? &top->menu : nullptr;
}

// Null when the View menu has no item with the zoom tag or that item has no submenu.
MenuModelMenu* MenuModel::zoomMenu() {
    MenuModelItem* item = itemWithTag(*menu(MainMenuView), MenuTagZoomSubmenu);
    return item && item->submenu ? item->submenu.get() : nullptr;
}

MenuModelItem* MenuModel::itemWithIdentifier(MenuModelMenu& menu, const std::string& identifier) {
    for (auto& item : menu.items)
        if (item.identifier == identifier)
            return &item;
    return nullptr;
}

// Returns the first match among the direct items, without searching submenus. Separators are left
// out because they have a tag field too, which could otherwise match a search for its default
// value.
MenuModelItem* MenuModel::itemWithTag(MenuModelMenu& menu, int tag) {
    for (auto& item : menu.items)
        if (!item.separator && item.tag == tag)
            return &item;
    return nullptr;
}

// Anything that is neither at most nor at least, including a condition with no criterion set,
// reads as equal to.
const char* MenuModel::ratingCriterionKey(uint32_t condition) {
    switch (condition & RatingCriterionMask) {
    case RatingCriterionAtMost:
        return "MENU_RATING_LESS_THAN";
    case RatingCriterionAtLeast:
        return "MENU_RATING_GREATER_THAN";
    default:
        return "MENU_RATING_EQUAL_TO";
    }
}

// Puts one localised text into another: the name of the criterion is looked up first and then
// inserted into the MENU_RATING_CRITERIA pattern.
void MenuModel::setCriterionTitle(MenuModelItem& item, uint32_t condition) {
    item.title =
        Localizer::format(LocFormat::MENU_RATING_CRITERIA, Localizer::text(ratingCriterionKey(condition)));
}

// ---- localisation

void MenuModel::setMenuLocalizeName(int tag) {
    MenuModelTopItem* top = topItem(tag);
    if (!top)
        return;
    top->menu.title = Localizer::text(top->titleKey.c_str());
    // A std::function rather than a plain lambda, because the body calls itself for nested
    // submenus, such as the criterion list inside the rating filter of the Thumbnail menu.
    std::function<void(MenuModelMenu&)> localize = [&](MenuModelMenu& menu) {
        for (auto& item : menu.items) {
            // Items without a key keep their title: those made by Builtin(), the zoom steps and
            // the criterion item, whose text comes from elsewhere.
            if (!item.titleKey.empty())
                item.title = Localizer::text(item.titleKey.c_str());
            if (item.tag == MenuTagRatingCriterion && item.submenu)
                setCriterionTitle(item, m_source.getFilterCondition());
            if (item.submenu)
                localize(*item.submenu);
        }
    };
    localize(top->menu);
    if (tag == MainMenuView) {
        for (auto& item : zoomMenu()->items)
            item.title = item.tag == 0
                             ? Localizer::text("MENU_SCALE_FULLVIEW")
                             : Localizer::text(("MENU_SCALE_VALUE_" + std::to_string(item.tag)).c_str());
    }
    if (tag == MainMenuFile) {
        // The application entries carry finished titles rather than keys, so they are dropped
        // here. createApplicationsMenuItem() fills the list anew when the File menu next opens
        // with thumbnails selected.
        top->menu.items[kOpenFilesItem].submenu = std::make_unique<MenuModelMenu>();
    }
}

// Belongs right after construction. The erase below goes by position, and only while the list is
// still as ViewItems() built it does index 9 hold the Update placeholder.
void MenuModel::localizeAll() {
    for (int tag : {0, 1, 2, 3, 4, 5, 6})
        setMenuLocalizeName(tag);
    // The localisation indexes count this item; it goes only now.
    auto& view = menu(MainMenuView)->items;
    if (view.size() > kRemovedViewItem)
        view.erase(view.begin() + kRemovedViewItem);
    // The number of items has changed, not just their flags, so the revision moves on before the
    // listener is told.
    menu(MainMenuView)->revision++;
    changed();
}

// ---- states

bool MenuModel::isCroppingProcess() const {
    return m_status.isCroppingProcess();
}

// The general state comes first, because it also writes the paste flag in its default branch. The
// stricter paste condition, which asks for a copied profile as well, must therefore be applied
// after it.
void MenuModel::menuWillOpen(int tag) {
    setMenuState(tag);
    if (tag == MainMenuConversion) {
        if (MenuModelItem* paste = itemWithTag(*menu(MainMenuConversion), MenuTagPasteProfile))
            paste->enabled = m_source.isSelectedSupportImages() && m_source.CheckCopiedProfile();
    } else if (tag == MainMenuFile) {
        // The list of applications depends on the selected files, so it is looked up each time the
        // File menu opens rather than kept up to date in between.
        createApplicationsMenuItem();
    }
    changed();
}

// Undoes the narrowing that menuWillOpen() applied to paste. With the menu closed nothing would
// refresh that flag when a profile is copied, so it is left on and perform() tests the condition
// at the time of use.
void MenuModel::menuDidClose(int tag) {
    // The paste command checks its condition itself.
    if (tag == MainMenuConversion) {
        if (MenuModelItem* paste = itemWithTag(*menu(MainMenuConversion), MenuTagPasteProfile))
            paste->enabled = true;
        changed();
    }
}

// Refreshes all menus and notifies the listener once at the end, since setMenuState() itself does
// not notify. Call it on the main thread.
void MenuModel::updateMenuState() {
    RequireMainThread("MenuModel::updateMenuState");
    for (auto& top : m_top)
        setMenuState(top.tag);
    changed();
}

// Decides in order of precedence: a running process or step first, then an open preference window,
// then the rules of the single menu. Cropping also has a status other than idle, but it is let
// through because each menu has its own rules for it.
void MenuModel::setMenuState(int tag) {
    MenuModelMenu* target = menu(tag);
    if (!target)
        return;
    const int32_t status = m_status.getProcessingStatus();
    // Between a step's job and its development the status may be idle for a moment.
    if ((status != ProcessingStatusIdle && !isCroppingProcess()) || m_source.stepBusy()) {
        // Quit goes the close button's way, which a busy window takes too.
        ForEachItem(*target, [&](MenuModelItem& item) { item.enabled = item.command == C::Quit; });
        // Returns before the per-menu rules, which would otherwise switch items back on. Marks,
        // hidden flags and the flags of submenu children keep their last values.
        return;
    }
    if (m_preferencesOpen) {
        // While the preference window is open, only the Application and Help menus stay usable;
        // the others are disabled as a whole.
        setMenuStateForceChange(*target, tag == MainMenuApplication || tag == MainMenuHelp);
        return;
    }
    switch (tag) {
    case MainMenuApplication:
        setMenuPLRState();
        break;
    case MainMenuConversion:
        setMenuConversionState();
        break;
    case MainMenuView:
        setMenuViewState();
        break;
    case MainMenuThumbnail:
        setMenuThumbnailState();
        break;
    case MainMenuHelp:
        setMenuHelpState();
        break;
    case MainMenuFile:
        setMenuFileState();
        break;
    case MainMenuImage:
        setMenuImageState();
        break;
    default:
        break;
    }
}

void MenuModel::setMenuStateForceChange(MenuModelMenu& menu, bool enable) {
    SetAllEnabled(menu, enable);
}

// Sets the flag of the top menus and leaves the items alone, so their own states are still there
// when the menus are enabled again. pressRatingKey() respects this flag too.
void MenuModel::setMenuEnabled(bool enable) {
    for (auto& top : m_top)
        top.enabled = enable;
    changed();
}

// Marks the zoom entry whose tag equals stepId and clears the others, so at most one mark remains.
// Step 0 marks the full view entry; a step without an entry leaves none marked.
void MenuModel::updateMenuScaleVal(int stepId) {
    if (MenuModelMenu* zoom = zoomMenu())
        ForEachItem(*zoom, [&](MenuModelItem& item) { item.marked = item.tag == stepId; });
    changed();
}

void MenuModel::setMenuPLRState() {
    const bool cropping = isCroppingProcess();
    // During cropping only Quit remains enabled; otherwise the whole menu is.
    ForEachItem(*menu(MainMenuApplication),
                [&](MenuModelItem& item) { item.enabled = !cropping || item.command == C::Quit; });
}

// Most answers are taken at once from the source, but Undo and Redo are answered later. Until then
// these two keep their previous enabled flag, so a caller must not read them as current right
// after this returns.
void MenuModel::setMenuConversionState() {
    PLR_TRACE();
    MenuModelMenu& conversion = *menu(MainMenuConversion);
    if (isCroppingProcess()) {
        SetAllEnabled(conversion, false);
        return;
    }
    for (size_t index = 0; index < conversion.items.size(); ++index) {
        MenuModelItem& item = conversion.items[index];
        switch (item.command) {
        case C::Undo:
        case C::Redo: {
            // The history conditions may wait for the core; the result is applied on the main queue.
            const bool undo = item.command == C::Undo;
            // The job takes the weak token instead of this, since the model may be destroyed while
            // it waits. Source and dispatcher are captured by reference and used before any such
            // check, so they must outlive the queued jobs.
            std::weak_ptr<MenuModel*> alive = m_alive;
            MenuStateSource& source = m_source;
            Dispatcher& dispatcher = m_dispatcher;
            // The item is passed on by index rather than by pointer or reference, since its
            // address might no longer hold when the answer arrives. The index is checked against
            // the size again on the main queue.
            dispatcher.PostToBackground([alive, &source, &dispatcher, undo, index] {
                const bool enable = source.isActiveImagesSupported() &&
                                    (undo ? source.isEnableUnDo() : source.isEnableReDo());
                dispatcher.PostToMain([alive, enable, index] {
                    // The token is tested on the main queue, right before the model is used. An
                    // expired token means there is no menu left to update.
                    auto self = alive.lock();
                    if (!self)
                        return;
                    MenuModelMenu& menu = *(*self)->menu(MainMenuConversion);
                    if (index < menu.items.size()) {
                        menu.items[index].enabled = enable;
                        (*self)->changed();
                    }
                });
            });
            break;
        }
        case C::ConvertImage:
            item.enabled = m_source.isConnected() && m_source.isSelectedSupportImages();
            break;
        case C::ProfileCopy:
            item.enabled = m_source.isActiveImageHasProfile();
            break;
        case C::ProfileRegister:
            item.enabled = m_source.isActiveImagesSupportedAndHasProfile();
            break;
        case C::UpdatePreviewImage:
            // Hidden and enabled are answered by two separate questions, so the item can be
            // visible and still disabled.
            item.hidden = !m_source.isActiveImageMultiOrLarge();
            item.enabled = !m_source.isHiddenUpdatePreviewButton();
            break;
        default:
            // Covers paste as well, with the weaker condition; menuWillOpen() adds the test for a
            // copied profile when the menu is shown.
            item.enabled = m_source.isSelectedSupportImages();
            break;
        }
    }
}

// Has two sets of rules. During cropping, zooming, the single screen and the file name display
// follow isEnableItem(), and the rest, the split submenu included, is disabled. Otherwise submenus
// are handled by tag and plain items by command.
void MenuModel::setMenuViewState() {
    PLR_TRACE();
    const bool cropping = isCroppingProcess();
    for (auto& item : menu(MainMenuView)->items) {
        if (cropping) {
            if (item.tag == MenuTagZoomSubmenu && item.submenu) {
                // Only the entry that opens the submenu is enabled here; its children keep the
                // flags they had before cropping began.
                item.enabled = true;
            } else if (item.command == C::SetScaleValue || item.command == C::StepZoomIn ||
                       item.command == C::StepZoomOut || item.command == C::SetFullViewVisible ||
                       item.identifier == "ActualPixel") {
                item.enabled = m_source.isEnableItem(18);
            } else if (item.identifier == "SingleScreen") {
                item.enabled = m_source.isEnableItem(21);
            } else if (item.command == C::ChangeInformationDisplay) {
                item.enabled = m_source.isEnableItem(22);
            } else {
                item.enabled = false;
            }
            // Skips the normal rules below, which would overwrite the cropping state just set.
            continue;
        }
        if (item.submenu) {
            bool enable;
            switch (item.tag) {
            case 1:
                enable = m_source.isShowEnableImage();
                break;
            case 2:
                enable = m_source.isConnected() && m_source.isShowEnableImage() &&
                         m_source.isActiveImagesSupported();
                break;
            case 3:
                enable = true;
                break;
            default:
                // A submenu with an unexpected tag is left exactly as it is, children included.
                continue;
            }
            item.enabled = enable;
            // The children are set along with their parent, because SetAllEnabled() on the menu
            // itself would not reach them.
            SetAllEnabled(*item.submenu, enable);
            continue;
        }
        switch (item.command) {
        case C::SetSplitMode:
        case C::FolderRefresh:
            item.enabled = true;
            break;
        case C::OpenFolder:
            item.enabled = m_source.isSelectedThumbnails();
            break;
        case C::ChangeInformationDisplay:
            item.enabled = true;
            item.marked = m_source.informationDisplayMode() == 0;
            break;
        default:
            item.enabled = m_source.isShowEnableImage();
            break;
        }
    }
}

void MenuModel::setMenuThumbnailState() {
    PLR_TRACE();
    MenuModelMenu& thumbnail = *menu(MainMenuThumbnail);
    if (isCroppingProcess()) {
        SetAllEnabled(thumbnail, false);
        return;
    }
    for (auto& item : thumbnail.items) {
        // The two submenus are recognised by tag before the command is looked at, since their own
        // command is None and would fall into the default branch.
        if (item.tag == MenuTagRatingFilter && item.submenu) {
            item.enabled = true;
            ForEachItem(*item.submenu, [&](MenuModelItem& child) { setMenuFilterByRatingState(child); });
        } else if (item.tag == MenuTagSetRating && item.submenu) {
            PLR_TRACE_LOG("---> update rating menu state");
            item.enabled = m_source.isSelectedRatingSupportImages();
            const int rating = m_source.getSelectedThumbnailRating();
            for (size_t i = 0; i < item.submenu->items.size(); ++i) {
                MenuModelItem& child = item.submenu->items[i];
                // The index test keeps the mark off the two ChangeRating items, whose tags 0 and 1
                // look like ratings. With rating 1 the entry at index 4 is marked (5 - 4 = 1);
                // without the test Increase Rating at index 8, also tag 1, would be marked too.
                child.marked = i < 6 && child.tag == rating;
            }
            PLR_TRACE_LOG("<--- update rating menu state");
        } else {
            switch (item.command) {
            case C::SelectAll:
                item.enabled = m_source.isShowThumbnailImages();
                break;
            case C::Filtering:
                if (item.tag == MenuTagTargetOnly) {
                    item.enabled = m_source.isConnected();
                } else if (item.tag == MenuTagLinkOriginalRaw) {
                    item.enabled = true;
                    // Here the tag serves as a bit of the filtering condition, so the link can be
                    // on together with another filter. The mark shows that bit alone.
                    item.marked = (m_source.filteringCondition() & MenuTagLinkOriginalRaw) != 0;
                } else {
                    item.enabled = true;
                }
                break;
            case C::SaveImageCopy:
            case C::Delete:
                item.enabled = m_source.isSelectedThumbnails();
                break;
            case C::Sort:
                item.enabled = true;
                setMenuSortOrderState(item);
                break;
            default:
                item.enabled = true;
                break;
            }
        }
    }
}

// Sort tags are the sort orders themselves, so exactly the item of the order in force gets the
// mark.
void MenuModel::setMenuSortOrderState(MenuModelItem& item) {
    item.marked = item.tag == m_source.sortCondition();
}

// Handles one entry of the rating filter. Star entries compare their shifted tag with the star
// bits; the criterion entry passes the update on to its children and renews its title, which names
// the current criterion.
void MenuModel::setMenuFilterByRatingState(MenuModelItem& item) {
    if (item.separator)
        return;
    const uint32_t condition = m_source.getFilterCondition();
    if (item.tag != MenuTagRatingCriterion) {
        item.marked = static_cast<uint32_t>(item.tag) == (condition & RatingStarMask);
        return;
    }
    if (item.submenu)
        ForEachItem(*item.submenu, [&](MenuModelItem& child) { setMenuFilterByRatingUpDownState(child); });
    setCriterionTitle(item, condition);
}

// Looks only at the criterion bits, so the choice of stars does not affect this mark, nor the
// other way round.
void MenuModel::setMenuFilterByRatingUpDownState(MenuModelItem& item) {
    item.marked = static_cast<uint32_t>(item.tag) == (m_source.getFilterCondition() & RatingCriterionMask);
}

void MenuModel::setMenuHelpState() {
    SetAllEnabled(*menu(MainMenuHelp), !isCroppingProcess());
}

void MenuModel::setMenuFileState() {
    if (isCroppingProcess()) {
        SetAllEnabled(*menu(MainMenuFile), false);
        return;
    }
    // Enables everything first; setMenuApplications() must come after it to turn Open With off
    // again when no thumbnail is selected.
    SetAllEnabled(*menu(MainMenuFile), true);
    if (m_status.getProcessingStatus() != ProcessingStatusDeleting)
        setMenuApplications();
}

// Uses fixed positions from ImageItems(): 0 crop, 1 separator, 2 rotate by 90, 3 free rotation.
// While a crop is being confirmed everything is disabled, and marks and visibility stay as they
// were.
void MenuModel::setMenuImageState() {
    auto& items = menu(MainMenuImage)->items;
    if (m_source.isCropConfirming()) {
        for (auto& item : items)
            item.enabled = false;
        return;
    }
    const bool cropping = isCroppingProcess();
    const int32_t status = m_status.getProcessingStatus();
    items[0].marked = cropping;
    items[0].enabled = (status == ProcessingStatusCropMode || status == ProcessingStatusIdle) &&
                       m_source.isActiveImageSupportedCrop();
    // The separator and both rotation items appear only during cropping; outside it the menu shows
    // just the crop item.
    for (size_t i = 1; i <= 3 && i < items.size(); ++i)
        items[i].hidden = !cropping;
    items[2].enabled = m_source.isEnableRotate90();
    items[3].enabled = m_source.isEnableAngleAdjust();
    items[3].marked = m_source.isAngleAdjustMode();
}

// ---- run-time submenus

void MenuModel::setMenuRecentFolderHistory() {
    // The history first and the submenu built whole: the history's lock may serve a refresh posted
    // meanwhile, which replaces the submenu in its turn.
    const std::vector<PathHistoryEntry> list = m_source.recentFolders();
    // The finished submenu is swapped in at the end, and the reference to the recent item is taken
    // only after the calls to the source, so a nested refresh cannot leave a half-filled list
    // behind.
    auto submenu = std::make_unique<MenuModelMenu>();
    for (const auto& entry : list) {
        const std::string view =
            entry.ViewString.empty() ? m_source.displayPath(entry.FullPath) : entry.ViewString;
        MenuModelItem item;
        item.command = C::SelectFolder;
        item.title = RecentFolderTitle(QString::fromStdString(view), &item.toolTip);
        // Keeps both paths next to the title, because the title may be shortened and cannot be
        // turned back into a path. doMenuSelectFolder() reads exactly these two keys.
        item.represented = {{"fullpath", entry.FullPath}, {"viewpath", view}};
        submenu->items.push_back(std::move(item));
    }
    // With no history the submenu stays empty, without a separator or a delete command that would
    // have nothing to delete.
    if (!list.empty()) {
        submenu->items.push_back(Separator());
        MenuModelItem clear;
        clear.command = C::DeleteRecentFolderHistory;
        clear.title = Localizer::text("MENU_DELETE_RECENT_FOLDER");
        submenu->items.push_back(std::move(clear));
    }
    MenuModelItem& recent = menu(MainMenuFile)->items[kRecentFolderItem];
    // The new submenu continues the count of the one it replaces, so a reader that compares
    // revisions sees a change although the object is a different one.
    submenu->revision = recent.submenu ? recent.submenu->revision + 1 : 0;
    submenu->title = recent.title;
    if (!list.empty())
        recent.enabled = true;
    recent.submenu = std::move(submenu);
    changed();
}

// Makes sure that the submenu exists and ties the parent item to the selection. It does not touch
// the entries, so the last list remains until a new lookup is finished.
void MenuModel::setMenuApplications() {
    MenuModelItem& openWith = menu(MainMenuFile)->items[kOpenFilesItem];
    if (!openWith.submenu)
        openWith.submenu = std::make_unique<MenuModelMenu>();
    openWith.enabled = m_source.isSelectedThumbnails();
}

// Searches for applications in the background and replaces the entries on the main queue. Until
// then the menu shows the previous list. With nothing selected, or no search function supplied, no
// lookup is started.
void MenuModel::createApplicationsMenuItem() {
    setMenuApplications();
    if (!m_source.isSelectedThumbnails())
        return;
    OpenWithSource source = m_source.openWithSource();
    if (!source.find)
        return;
    std::weak_ptr<MenuModel*> alive = m_alive;
    Dispatcher& dispatcher = m_dispatcher;
    // Only the search function is moved into the job, not the model, so the search can run to its
    // end even if the model is destroyed meanwhile. The dispatcher is held by reference and must
    // still exist then.
    dispatcher.PostToBackground([alive, &dispatcher, find = std::move(source.find)] {
        std::vector<OpenWithMenuItem> apps = find();
        dispatcher.PostToMain([alive, apps = std::move(apps)] {
            auto self = alive.lock();
            if (!self)
                return;
            // Looks the item up afresh, since localisation may have replaced the submenu while the
            // search was running.
            MenuModelItem& openWith = (*self)->menu(MainMenuFile)->items[kOpenFilesItem];
            if (!openWith.submenu)
                openWith.submenu = std::make_unique<MenuModelMenu>();
            MenuModelMenu& submenu = *openWith.submenu;
            submenu.items.clear();
            submenu.revision++;
            for (const auto& app : apps) {
                // An entry without an application ID is the sign for a separator in the search
                // result.
                if (app.appId.empty()) {
                    submenu.items.push_back(Separator());
                    continue;
                }
                MenuModelItem item;
                item.command = C::OpenWithApplication;
                item.title = app.title;
                item.iconName = app.iconName;
                std::string files;
                // Joins the file IDs with line breaks into one string, as represented holds plain
                // strings: the IDs a and b become "a\nb". perform() splits at the same character,
                // so an ID must not contain a line break.
                for (const auto& id : app.fileIDList)
                    files += (files.empty() ? "" : "\n") + id;
                item.represented = {{"app", app.appId}, {"fileIDList", files}};
                submenu.items.push_back(std::move(item));
            }
            (*self)->changed();
        });
    });
}

// ---- commands

void MenuModel::perform(const MenuModelItem& item) {
    switch (item.command) {
    case C::None:
    case C::Update:
        break;
    case C::About:
        doMenuAbout();
        break;
    case C::ShowPreferences:
        doMenuShowPreferenceWindow();
        break;
    case C::Hide:
        m_target.minimizeMainWindow();
        break;
    case C::Quit:
        m_target.willTerminate();
        break;
    case C::ProfileCopy:
        m_target.doProfileCopy();
        break;
    case C::ProfilePaste:
        // Needed because menuDidClose() leaves the item enabled, whether or not a profile can be
        // pasted.
        if (m_source.isSelectedSupportImages() && m_source.CheckCopiedProfile())
            m_target.doProfilePaste();
        break;
    case C::ProfileRegister:
        m_target.doProfileRegistere();
        break;
    case C::Undo:
        m_target.doUnDoSetting();
        break;
    case C::Redo:
        m_target.doReDoSetting();
        break;
    case C::ConvertImage:
        m_target.startConvertImage();
        break;
    case C::UpdatePreviewImage:
        m_target.doUpdatePreviewImage();
        break;
    case C::StepZoomIn:
        m_target.onStepZoom();
        break;
    case C::StepZoomOut:
        m_target.onStepOut();
        break;
    case C::SetPreviewActionMode:
        m_target.setPreviewActionMode(item.identifier);
        break;
    case C::SetScaleValue:
        m_target.setScaleValue(item.tag);
        break;
    case C::SetFullViewVisible:
        // Looks up the visible Actual Pixels item and performs that one, so the key and the menu
        // entry share one action and one enabled state. Nothing happens if it is missing or
        // disabled.
        if (MenuModelItem* full = itemWithTag(*menu(MainMenuView), MenuTagActualPixels);
            full && full->enabled)
            perform(*full);
        break;
    case C::SetSplitMode:
        m_target.didSelectPreviewPainSplitMode(item.tag);
        break;
    case C::FolderRefresh:
        m_target.folderRefresh();
        break;
    case C::OpenFolder:
        m_target.openFolder();
        break;
    case C::ChangeInformationDisplay:
        m_target.changeInformationDisplay();
        break;
    case C::Filtering:
        m_target.doFiltering(item.tag);
        break;
    case C::FilteringByRating:
        m_target.doFilteringByRating(item.tag);
        break;
    case C::FilteringByRatingUpDown:
        m_target.doFilteringByRatingUpDown(item.tag);
        break;
    case C::Sort:
        m_target.doSort(item.tag);
        break;
    case C::SetRating:
        m_target.doSetRating(item.tag);
        break;
    case C::ChangeRating:
        // Turns the direction tag into a flag: 0 gives false for lower, 1 gives true for raise.
        m_target.doChangeRating(item.tag != 0);
        break;
    case C::SaveImageCopy:
        m_target.startSaveCopyImage();
        break;
    case C::Delete:
        m_target.startDeleteImage();
        break;
    case C::UpdateThumbnailList:
        m_target.doRefreshThumbnail();
        break;
    case C::SelectAll:
        m_target.selectThumbnailALL();
        break;
    case C::ShowHelp:
        m_target.openHelpPage();
        break;
    case C::Crop:
        m_target.didChangePreviewPainCropMode();
        break;
    case C::Rotate90:
        m_target.onRotate90();
        break;
    case C::RotateArbitrary:
        m_target.didChangePreviewPainRotateArbitaryMode();
        break;
    case C::SelectFolder:
        doMenuSelectFolder(item);
        break;
    case C::DeleteRecentFolderHistory:
        doMenuDeleteRecentFolderHistory();
        break;
    case C::OpenWithApplication: {
        std::vector<std::string> files;
        const auto it = item.represented.find("fileIDList");
        // An empty string is skipped because split() would return one empty part for it, and the
        // target would receive a file ID that names nothing.
        if (it != item.represented.end() && !it->second.empty()) {
            for (const auto& part : QString::fromStdString(it->second).split('\n'))
                files.push_back(part.toStdString());
        }
        // A copy: the lookup of the files may serve a refresh that replaces the item.
        const auto app = item.represented.find("app");
        if (app != item.represented.end())
            m_target.selectApplication(std::string(app->second), files);
        break;
    }
    }
}

void MenuModel::doMenuAbout() {
    DialogRequest request;
    request.kind = "VersionInformationWindowController";
    m_dialogs.runDialog(request);
}

// The flag must be set before the menus are updated, as setMenuState() reads it to lock all but
// two of them. runDialog() returns once the window is closed, and the second update then restores
// the normal state.
void MenuModel::doMenuShowPreferenceWindow() {
    m_preferencesOpen = true;
    updateMenuState();
    DialogRequest request;
    request.kind = "PreferenceWindowController";
    request.values["aboveMainWindow"] = "1";
    m_dialogs.runDialog(request);
    // The modal run is over however the window closed.
    m_preferencesOpen = false;
    updateMenuState();
}

// Lets other code close the window while doMenuShowPreferenceWindow() is still waiting in
// runDialog(). Does nothing when no window is open. The waiting method clears the flag and updates
// the menus once more afterwards, which does no harm.
void MenuModel::closePreferenceWindow() {
    if (!m_preferencesOpen)
        return;
    m_preferencesOpen = false;
    m_dialogs.closeDialog("PreferenceWindowController");
    updateMenuState();
}

// Does nothing for an item without both paths. The full path is used for the check and the change,
// the view path for what the user reads in the alert.
void MenuModel::doMenuSelectFolder(const MenuModelItem& item) {
    const auto full = item.represented.find("fullpath");
    const auto view = item.represented.find("viewpath");
    if (full == item.represented.end() || view == item.represented.end())
        return;
    // Copies: the folder change refreshes the recent folders, which replaces the item.
    const std::string fullPath = full->second;
    const std::string viewPath = view->second;
    if (m_source.isValidFolder(fullPath))
        m_target.changeSelectFolder(fullPath, viewPath);
    else
        m_target.alertFolderSelect(viewPath);
}

// Clears the stored history before the submenu is built again, as the rebuild reads the list back
// from the source.
void MenuModel::doMenuDeleteRecentFolderHistory() {
    m_target.clearRecentFolderHistory();
    setMenuRecentFolderHistory();
}

// Looks for an entry of the rating submenu with the given title and command and performs it; true
// means that the key was used up. Titles are compared after localisation, so the caller must pass
// the text as shown. A disabled Thumbnail menu or Set Rating item blocks the key, but the flag of
// the entry itself is not asked.
bool MenuModel::pressRatingKey(const QString& title, MenuCommand command) {
    MenuModelTopItem* thumbnail = topItem(MainMenuThumbnail);
    if (!thumbnail->enabled)
        return false;
    MenuModelItem* setRating = itemWithTag(thumbnail->menu, MenuTagSetRating);
    if (!setRating || !setRating->enabled || !setRating->submenu)
        return false;
    for (auto& item : setRating->submenu->items) {
        // The command is compared too, so a key meant for a fixed rating cannot set off Increase
        // or Decrease Rating, which share the submenu.
        if (!item.separator && item.title == title && item.command == command) {
            perform(item);
            return true;
        }
    }
    return false;
}

// Accepts the key without modifiers or with the keypad flag alone, so digits on the number pad
// work as well. The mask first drops bits that are not modifiers, and any other modifier makes it
// return false.
bool MenuModel::doPressKeyBoradForSetRating(uint32_t modifiers, const QString& title) {
    if ((modifiers & MenuKeyModifierMask & ~uint32_t(MenuKeyKeypad)) != 0)
        return false;
    return pressRatingKey(title, C::SetRating);
}

// Stricter than the method for fixed ratings: here the keypad flag also turns the key down.
bool MenuModel::doPressKeyBoradForChangeRating(uint32_t modifiers, const QString& title) {
    if ((modifiers & MenuKeyModifierMask) != 0)
        return false;
    return pressRatingKey(title, C::ChangeRating);
}
