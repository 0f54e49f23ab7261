/*
 * Answers the menu model's questions about the application and carries out the commands it sends.
 * The constructor builds the model with this object as both state source and command target, and
 * attachWindow later supplies the window, its controller and the menu bar. Queries then go to the
 * controller, the window, the preferences or the folder history, and commands go mainly to the
 * window's or controller's helper objects. Without a window, queries that need one give a fallback
 * value and commands that need one do nothing. detachWindow must run while the window still
 * exists, because it calls into it.
 */
#include "AppDelegateMenu.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>

#include <utility>

#include "AppDelegate.h"
#include "MainWindowBatches.h"
#include "Common/HelpPage.h"
#include "Common/MainThreadCheck.h"
#include "Common/UIUtility.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "MainMenuBar.h"
#include "MainWindow.h"
#include "Views/ThumbnailPain/ThumbnailItem.h"
#include "MainWindowCrop.h"
#include "MainWindowSplitZoom.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "OpenWithApplications.h"
#include "PathHistory.h"
#include "PreferenceController.h"

namespace {

// Looked up on each call instead of being kept. The result can be null, so the callers below test
// it and fall back to 0.
PreferenceController* MenuPreferences() {
    return MainController::GetInstance().GetPreferenceController();
}

} // namespace

AppDelegateMenu::AppDelegateMenu(AppDelegate& delegate, Dispatcher& dispatcher, IDialogService& dialogs)
    : m_delegate(delegate), m_openWith(OpenWithApplications::Holding(std::make_unique<GioAppRegistry>())) {
    // The model gets this object twice, as state source and as command target. The window and
    // controller pointers are still null here, so a question asked this early gets the no-window
    // answer.
    m_model = std::make_unique<MenuModel>(*this, *this, delegate.processingStatus(), dialogs, dispatcher);
    // Read before connecting, so that the first state change is compared with the real starting
    // state and not with the default false.
    m_applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // The lambda has no receiver object that would end the connection with this object's life, so
    // the handle is kept and the destructor disconnects it.
    m_applicationState = QObject::connect(
        qGuiApp, &QGuiApplication::applicationStateChanged, [this](Qt::ApplicationState state) {
            // The exchange stores the new state and returns the old one, so the delegate hears
            // only of the step from active to not active. Going active, inactive, hidden calls it
            // once: the first change finds true and stores false, the second finds false.
            const bool wasActive = std::exchange(m_applicationActive, state == Qt::ApplicationActive);
            if (wasActive && !m_applicationActive)
                m_delegate.applicationWillResignActive();
        });
}

AppDelegateMenu::~AppDelegateMenu() {
    // Done first, so that no state change can reach the lambda, and through it the delegate, while
    // the members are being torn down.
    QObject::disconnect(m_applicationState);
    // The window may outlive the menus: it must not call back into them.
    if (m_window != nullptr)
        m_window->splitZoom().setMenuScaleHandler({});
    // The bar was built with a reference to the model, so it goes while the model is still there.
    m_bar.reset();
}

void AppDelegateMenu::attachWindow(MainWindow& window) {
    m_window = &window;
    m_controller = &window.controller();
    // The bar fills the window's own QMenuBar from the model. The window and controller are set
    // beforehand, so state read while the bar is being built already comes from them.
    m_bar = std::make_unique<MainMenuBar>(*m_model, *window.menuBar(), &window);
    // The opposite direction to setScaleValue: a scale step reported by the split and zoom code
    // goes to the model. The handler captures this object, which is why both detachWindow and the
    // destructor replace it with an empty one.
    window.splitZoom().setMenuScaleHandler([this](int32_t stepId) { m_model->updateMenuScaleVal(stepId); });
}

void AppDelegateMenu::detachWindow() {
    // The handler and the bar are dropped while the window is still valid, and the pointers are
    // cleared last. The null test lets this run when no window is attached, or a second time.
    if (m_window != nullptr)
        m_window->splitZoom().setMenuScaleHandler({});
    m_bar.reset();
    m_controller = nullptr;
    m_window = nullptr;
}

void AppDelegateMenu::setApplicationRegistry(std::unique_ptr<IAppRegistry> registry) {
    // Replaces the whole holder and not the registry inside it, so a lookup that shares the old
    // holder can finish with it.
    m_openWith = OpenWithApplications::Holding(std::move(registry));
}

// Finds the action by position: the index of the Quit command in the model's menu is used as the
// index into the bar's actions. If Quit is the sixth item, the action at index 5 is returned.
// Inserting an action in that menu behind the model's back would shift the result.
QAction* AppDelegateMenu::quitAction() const {
    if (!m_bar)
        return nullptr;
    QMenu* application = m_bar->topMenu(MainMenuApplication);
    MenuModelMenu* menu = m_model->menu(MainMenuApplication);
    if (application == nullptr || menu == nullptr)
        return nullptr;
    // The binding keeps one action per item, in the model's order.
    const QList<QAction*> actions = application->actions();
    // Bounded by both lists, so a bar menu with fewer actions than the model has items gives null
    // instead of an index past the end.
    for (size_t i = 0; i < menu->items.size() && i < static_cast<size_t>(actions.size()); ++i)
        if (menu->items[i].command == MenuCommand::Quit)
            return actions[static_cast<qsizetype>(i)];
    return nullptr;
}

bool AppDelegateMenu::isConnected() const {
    return m_controller != nullptr && m_controller.load()->isConnected();
}

bool AppDelegateMenu::CheckCopiedProfile() const {
    return m_controller != nullptr && m_controller.load()->CheckCopiedProfile();
}

// The availability predicates, false while there is no window. The history ones run on a
// background thread as well, so each reads the window's controller once.
#define PLR_MENU_AVAILABILITY(name)                                                                          \
    bool AppDelegateMenu::name() const {                                                                     \
        MainWindowController* controller = m_controller.load();                                              \
        return controller != nullptr && controller->availability().name();                                   \
    }
// The macro uses a name twice, for the override here and for the method it calls on
// availability(), so both must be spelled alike. A predicate that takes an argument, such as
// isEnableItem, needs a body of its own.
PLR_MENU_AVAILABILITY(isSelectedThumbnails)
PLR_MENU_AVAILABILITY(isSelectedSupportImages)
PLR_MENU_AVAILABILITY(isSelectedRatingSupportImages)
PLR_MENU_AVAILABILITY(isActiveImagesSupported)
PLR_MENU_AVAILABILITY(isActiveImageHasProfile)
PLR_MENU_AVAILABILITY(isActiveImagesSupportedAndHasProfile)
PLR_MENU_AVAILABILITY(isActiveImageMultiOrLarge)
PLR_MENU_AVAILABILITY(isActiveImageSupportedCrop)
PLR_MENU_AVAILABILITY(isHiddenUpdatePreviewButton)
PLR_MENU_AVAILABILITY(isShowEnableImage)
PLR_MENU_AVAILABILITY(isShowThumbnailImages)
PLR_MENU_AVAILABILITY(isEnableUnDo)
PLR_MENU_AVAILABILITY(isEnableReDo)
PLR_MENU_AVAILABILITY(isEnableRotate90)
PLR_MENU_AVAILABILITY(isEnableAngleAdjust)
PLR_MENU_AVAILABILITY(isAngleAdjustMode)
#undef PLR_MENU_AVAILABILITY

bool AppDelegateMenu::isEnableItem(int index) const {
    return m_controller != nullptr && m_controller.load()->availability().isEnableItem(index);
}

bool AppDelegateMenu::isCropConfirming() const {
    return m_controller != nullptr && m_controller.load()->crop().isCropConfirming();
}

bool AppDelegateMenu::stepBusy() const {
    return m_controller != nullptr && m_controller.load()->previewCommands().stepBusy();
}

// The View menu's split, zoom and tool items; the panes are redrawn after each.
void AppDelegateMenu::withSplitZoom(const std::function<void(MainWindowSplitZoom&)>& command) {
    // Shared path of the five zoom, tool and split commands below. The command runs before this
    // returns, so the callers may capture their arguments by reference; a deferred call would
    // break that. The panes are refreshed afterwards so that they are drawn with the changed
    // state.
    if (m_window == nullptr)
        return;
    command(m_window->splitZoom());
    m_window->previewPainWidget()->refreshPanes();
}

void AppDelegateMenu::onStepZoom() {
    withSplitZoom([](MainWindowSplitZoom& commands) { commands.onStepZoom(); });
}

void AppDelegateMenu::onStepOut() {
    withSplitZoom([](MainWindowSplitZoom& commands) { commands.onStepOut(); });
}

void AppDelegateMenu::setPreviewActionMode(const std::string& identifier) {
    withSplitZoom([&](MainWindowSplitZoom& commands) { commands.setPreviewActionMode(identifier); });
}

void AppDelegateMenu::setScaleValue(int stepId) {
    withSplitZoom([&](MainWindowSplitZoom& commands) { commands.setScaleValue(stepId); });
}

void AppDelegateMenu::didSelectPreviewPainSplitMode(int mode) {
    withSplitZoom([&](MainWindowSplitZoom& commands) { commands.didSelectPreviewPainSplitMode(mode); });
}

// The crop and rotate commands go straight to the controller's crop object and, unlike the split
// and zoom ones, ask for no pane refresh here.
void AppDelegateMenu::didChangePreviewPainCropMode() {
    if (m_controller != nullptr)
        m_controller.load()->crop().didChangePreviewPainCropMode();
}

void AppDelegateMenu::onRotate90() {
    if (m_controller != nullptr)
        m_controller.load()->crop().onRotate90();
}

void AppDelegateMenu::didChangePreviewPainRotateArbitaryMode() {
    if (m_controller != nullptr)
        m_controller.load()->crop().didChangePreviewPainRotateArbitaryMode();
}

int AppDelegateMenu::getSelectedThumbnailRating() const {
    // With no window there is no selection to ask about, and -1000 is returned in place of a
    // rating.
    if (m_window == nullptr)
        return -1000;
    return static_cast<int>(m_window->jobs().getSelectedThumbnailRating());
}

// The filter held by the window's controller, whereas filteringCondition reads the one in the
// preference layout. Without a window this gives 0 while the other can still answer.
uint32_t AppDelegateMenu::getFilterCondition() const {
    return m_controller != nullptr ? m_controller.load()->filterCondition.load() : 0;
}

int32_t AppDelegateMenu::sortCondition() const {
    PreferenceController* preferences = MenuPreferences();
    return preferences != nullptr ? preferences->m_preferenceLayout->SortCondition.load() : 0;
}

uint32_t AppDelegateMenu::filteringCondition() const {
    PreferenceController* preferences = MenuPreferences();
    return preferences != nullptr ? preferences->m_preferenceLayout->FilteringCondition.load() : 0;
}

int64_t AppDelegateMenu::informationDisplayMode() const {
    PreferenceController* preferences = MenuPreferences();
    return preferences != nullptr ? preferences->m_preferenceConfig->InformationDisplayMode.load() : 0;
}

std::vector<PathHistoryEntry> AppDelegateMenu::recentFolders() const {
    PathHistory* history = PathHistory::GetInstance();
    return history != nullptr ? history->GetList() : std::vector<PathHistoryEntry>();
}

std::string AppDelegateMenu::displayPath(const std::string& fullPath) const {
    return UIUtility::createDisplayPathString(fullPath);
}

bool AppDelegateMenu::isValidFolder(const std::string& fullPath) const {
    return m_controller != nullptr && m_controller.load()->notifyHost()->isValidFolder(fullPath);
}

std::vector<std::string> AppDelegateMenu::selectedFileIDs() const {
    // The selection is copied from the controller on the main thread. Code that runs elsewhere
    // must be handed the list, not call this.
    RequireMainThread("AppDelegateMenu::selectedFileIDs");
    return m_controller != nullptr ? m_controller.load()->copySelectedList() : std::vector<std::string>();
}

// The selection is read now, on the main thread, and handed to the lookup. The entries found come
// back without their file lists, so that selectApplication asks for the selection again at launch.
// If two files were selected when the menu was filled and five when an entry is chosen, an entry
// passed back with its empty list opens the five.
OpenWithSource AppDelegateMenu::openWithSource() const {
    OpenWithSource source = OpenWithSourceFor(m_openWith, selectedFileIDs());
    // An empty find stays empty: wrapping it would make it look callable, and the call inside
    // would then throw. The wrapper owns the moved function and does not capture this object, so
    // it does not depend on the menus still existing.
    if (source.find)
        source.find = [find = std::move(source.find)] {
            std::vector<OpenWithMenuItem> items = find();
            for (OpenWithMenuItem& item : items)
                item.fileIDList.clear();
            return items;
        };
    return source;
}

void AppDelegateMenu::doUpdatePreviewImage() {
    if (m_controller != nullptr)
        m_controller.load()->previewCommands().updatePreviewImage();
}

void AppDelegateMenu::doProfileCopy() {
    if (m_window != nullptr)
        m_window->jobs().doProfileCopy(std::nullopt);
}

void AppDelegateMenu::doProfilePaste() {
    if (m_window != nullptr)
        m_window->jobs().doProfilePaste(std::nullopt);
}

void AppDelegateMenu::doProfileRegistere() {
    if (m_window != nullptr)
        m_window->jobs().doProfileRegistere();
}

void AppDelegateMenu::doUnDoSetting() {
    if (m_window != nullptr)
        m_window->jobs().doUnDoSetting();
}

void AppDelegateMenu::doReDoSetting() {
    if (m_window != nullptr)
        m_window->jobs().doReDoSetting();
}

void AppDelegateMenu::doSetRating(int rating) {
    if (m_window != nullptr)
        m_window->jobs().doSetRating(std::nullopt, rating);
}

void AppDelegateMenu::doChangeRating(bool increase) {
    if (m_window != nullptr)
        m_window->jobs().doChangeRating(std::nullopt, increase);
}

void AppDelegateMenu::changeInformationDisplay() {
    if (m_controller != nullptr)
        m_controller.load()->changeInformationDisplay();
}

void AppDelegateMenu::changeSelectFolder(const std::string& fullPath, const std::string& viewString) {
    if (m_controller != nullptr)
        m_controller.load()->thumbnailListCommands().changeSelectFolder(fullPath, viewString);
}

void AppDelegateMenu::folderRefresh() {
    if (m_controller != nullptr)
        m_controller.load()->thumbnailListCommands().folderRefresh();
}

void AppDelegateMenu::openFolder() {
    if (m_controller != nullptr)
        m_controller.load()->thumbnailListCommands().openFolder({});
}

void AppDelegateMenu::doFiltering(int tag) {
    if (m_controller != nullptr)
        m_controller.load()->thumbnailListCommands().doFiltering(tag);
}

void AppDelegateMenu::doFilteringByRating(int tag) {
    if (m_controller != nullptr)
        m_controller.load()->thumbnailListCommands().doFilteringByRating(tag);
}

void AppDelegateMenu::doFilteringByRatingUpDown(int tag) {
    if (m_controller != nullptr)
        m_controller.load()->thumbnailListCommands().doFilteringByRatingUpDown(tag);
}

void AppDelegateMenu::doSort(int tag) {
    if (m_controller != nullptr)
        m_controller.load()->thumbnailListCommands().doSort(tag);
}

void AppDelegateMenu::selectThumbnailALL() {
    if (m_controller != nullptr)
        m_controller.load()->thumbnailListCommands().selectThumbnailALL();
}

void AppDelegateMenu::selectApplication(const std::string& appId,
                                        const std::vector<std::string>& fileIDList) {
    // An empty list means the current selection, which is what entries from openWithSource carry.
    // A list that has entries is used as given, and the selection is then not read.
    if (m_openWith != nullptr)
        m_openWith->selectApplication(appId, fileIDList.empty() ? selectedFileIDs() : fileIDList);
}

void AppDelegateMenu::alertFolderSelect(const std::string& viewPath) {
    m_delegate.alertFolderSelect(viewPath);
}

void AppDelegateMenu::clearRecentFolderHistory() {
    if (PathHistory* history = PathHistory::GetInstance()) {
        // Cleared before saving, so that the stored history is emptied too; without the save, the
        // old folders would remain in the store.
        history->Clear();
        history->Save();
    }
}

void AppDelegateMenu::willTerminate() {
    // Quit goes to the delegate and not through the window, so it needs no attached window.
    m_delegate.willTerminate();
}

void AppDelegateMenu::minimizeMainWindow() {
    if (m_window != nullptr)
        m_window->showMinimized();
}

void AppDelegateMenu::openHelpPage() {
    // The page is tried first, window or not. The error dialog belongs to the controller, so a
    // failure with no window ends here without a message.
    if (OpenHelpPage(m_helpPageOpener) || m_controller == nullptr)
        return;
    m_controller.load()->indicators().showAttentionDialog(std::string(),
                                                          "ERROR_ALERT_MESSAGE_HELP_OPEN_FAILED", false, 3);
}

void AppDelegateMenu::startConvertImage() {
    if (m_controller != nullptr)
        m_controller.load()->batches().startConvertImage();
}

void AppDelegateMenu::startSaveCopyImage() {
    if (m_controller != nullptr)
        m_controller.load()->batches().startSaveCopyImage();
}

void AppDelegateMenu::startDeleteImage() {
    if (m_controller != nullptr)
        m_controller.load()->batches().startDeleteImage();
}

void AppDelegateMenu::doRefreshThumbnail() {
    if (m_controller != nullptr)
        m_controller.load()->batches().doRefreshThumbnail();
}
