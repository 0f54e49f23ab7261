/*
 * Joins the main window's panes, its command groups and the core. Start-up state is read from the
 * preferences and handed to the panes, while a folder chosen in the tree or files opened by path
 * clear the registry and bring up a new thumbnail list. Lists are numbered as they are built, and
 * one older than the shown list is refused. Pane presses and arrow keys that come during a running
 * step wait in one queue and are carried out in order. The notify host at the end takes the core's
 * notifications to the controller and its command groups. Closing saves the window state before
 * the monitors are stopped in the background.
 */
#include "MainWindowController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <utility>

#include "ActiveImageRecollection.h"
#include "Common/ImageDecoder.h"
#include "Common/Localizer.h"
#include "Common/MainThreadCheck.h"
#include "Common/UIUtility.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "ImageController.h"
#include "ImageUtility.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "MainWindowThumbnailList.h"
#include "MainWindowCrop.h"
#include "MainWindowBatches.h"
#include "PLRFileInfo.h"
#include "PathFunctions.h"
#include "PathHistory.h"
#include "Platform/Platform.h"
#include "PreferenceController.h"
#include "ProcessingStatus.h"
#include "ThreadObserveCamera.h"
#include "ThreadObserveFile.h"
#include "Views/LeftPain/HIstogramPain/HIstogramPainView.h"
#include "Views/LeftPain/ImageInformationpain/ImageInformationpain.h"
#include "Views/ThumbnailPain/ThumbnailImageView.h"

namespace {

constexpr int32_t kActionModeMove = 4;

// The rectangle contains the point when it lies on its lower or left edge or inside.
bool ContainsPoint(const ScreenRect& rect, double x, double y) {
    // The right and upper edges are left out, so a point on the border of two adjoining screens
    // belongs to one of them: with screens at 0 to 1920 and 1920 to 3840, x = 1920 lies in the
    // second.
    return x >= rect.x && x < rect.right() && y >= rect.y && y < rect.top();
}

// Fits one axis of the frame into the visible range.
void FitAxis(double& origin, double& size, double visibleOrigin, double visibleSize) {
    // An axis that starts before the visible range moves to its start and is shortened only when
    // longer than the range: -50 with size 400 in a range of 0 to 1000 becomes 0 with size 400.
    if (origin <= visibleOrigin) {
        origin = visibleOrigin;
        size = std::min(size, visibleSize);
    }
    // Past the far end the size is kept if it fits: 700 with size 500 in 0 to 1000 moves to 500,
    // while 100 with size 1200 takes the whole range. After the case above this test no longer
    // applies, as the size was already limited.
    if (origin + size > visibleOrigin + visibleSize) {
        if (size > visibleSize) {
            origin = visibleOrigin;
            size = visibleSize;
        } else {
            origin = visibleOrigin + visibleSize - size;
        }
    }
}

// The result may be null, so the callers test it before they read or store a setting.
PreferenceController* ControllerPreferences() {
    return MainController::GetInstance().GetPreferenceController();
}

} // namespace

// Coordinates run upwards from the lower left. The screen is chosen first, by the window's upper
// left corner, and the frame is then fitted to that screen's visible part. When no screen matches,
// the main screen is used, which brings back a window whose monitor has gone.
RestoredWindowFrame RestoreWindowFrame(const SavedWindowFrame& saved,
                                       const std::vector<ScreenFrames>& screens, size_t mainScreen,
                                       double minimumWidth) {
    double x = static_cast<double>(saved.x);
    double y = static_cast<double>(saved.y);
    double width = std::max(static_cast<double>(saved.width), minimumWidth);
    double height = static_cast<double>(saved.height);
    // A zoomed window is rebuilt from the frame the user gave it before the zoom, so that leaving
    // the zoom later returns to that frame and not to the enlarged one.
    if (saved.zoomed) {
        x = static_cast<double>(saved.userX);
        y = static_cast<double>(saved.userY);
        width = static_cast<double>(saved.userWidth);
        height = static_cast<double>(saved.userHeight);
    }
    RestoredWindowFrame result;
    result.screen = mainScreen;
    bool found = false;
    // The title bar's corner decides, not the origin: a window at y = 100 with height 600 is
    // looked up at y = 700. The first screen that contains the point wins.
    for (size_t i = 0; i < screens.size() && !found; ++i)
        if (ContainsPoint(screens[i].frame, x, y + height)) {
            result.screen = i;
            found = true;
        }
    // A full-screen frame has its upper corner on the edge that ContainsPoint leaves out: {0, 0,
    // 1920, 1080} is looked up at y = 1080, outside its own screen. Comparing the whole frame
    // finds the screen in that case.
    if (!found && saved.maximized)
        for (size_t i = 0; i < screens.size() && !found; ++i)
            if (screens[i].frame == ScreenRect{x, y, width, height}) {
                result.screen = i;
                found = true;
            }
    // With no screen there is nothing to fit to, and indexing the list below would be out of
    // range, so the saved frame is handed back unfitted with the zoom wish kept.
    if (screens.empty())
        return {ScreenRect{x, y, width, height}, false, saved.zoomed, 0};
    // The limit covers a main screen index beyond the list: index 3 with two screens takes the
    // last one, index 1.
    const ScreenFrames& screen = screens[std::min(result.screen, screens.size() - 1)];
    // Full screen comes before the fitting because it covers the whole screen, not just the
    // visible part that FitAxis would cut it to.
    if (saved.maximized) {
        result.frame = screen.frame;
        result.fullScreen = true;
        return result;
    }
    FitAxis(x, width, screen.visible.x, screen.visible.width);
    FitAxis(y, height, screen.visible.y, screen.visible.height);
    result.frame = {x, y, width, height};
    result.zoom = saved.zoomed;
    return result;
}

// The zoomed frame is not handed out for storing, so the preferences keep the last frame the user
// chose, which RestoreWindowFrame reads back for a zoomed window.
std::optional<UserFrame> UserFrameToStore(bool zoomed, const ScreenRect& frame) {
    if (zoomed)
        return std::nullopt;
    // Fractions are cut towards zero, also on a screen left of or below the main one: -10.7 is
    // stored as -10, not -11.
    return UserFrame{static_cast<int64_t>(std::trunc(frame.x)), static_cast<int64_t>(std::trunc(frame.y)),
                     static_cast<int64_t>(std::trunc(frame.width)),
                     static_cast<int64_t>(std::trunc(frame.height))};
}

// The thumbnail list starts with its full commands, while the preview, layout and camera groups
// start with their defaults, so calls made before the setters replace them find an object. The
// indicators, crop and batches are made in the body because they take this controller or parts
// made before them.
MainWindowController::MainWindowController(mainWindowDelegate& delegate, IMainWindowView& window,
                                           const MainWindowPanes& panes, Dispatcher& dispatcher,
                                           IDialogService& dialogs)
    : m_delegate(delegate), m_window(window), m_panes(panes), m_dispatcher(dispatcher), m_dialogs(dialogs),
      m_thumbnailListCommands(std::make_unique<MainWindowThumbnailList>(*this)),
      m_previewCommands(std::make_unique<PreviewCommands>()),
      m_paneLayoutCommands(std::make_unique<PaneLayoutCommands>()),
      m_cameraCommands(std::make_unique<CameraCommands>()) {
    m_indicators = std::make_unique<MainWindowIndicators>(*this, m_dialogs);
    // The keeper answers true when the overlay has to stay, because inputs still wait or an arrow
    // is held, and false when it may be hidden. The weak flag is captured since the posted turn
    // can run after the controller is gone.
    m_indicators->setOverlayKeeper([dispatcher = &m_dispatcher, alive = std::weak_ptr<bool>(m_alive), this] {
        if (m_putOffInputs.empty() && !m_panes.thumbnailPainView.isArrowHeld())
            return false;
        // The road that ended its load or step goes on; the turn after it carries the inputs out
        // and hides the overlay after them.
        dispatcher->PostToMain([alive, this] {
            if (alive.lock())
                takePutOffInput();
        });
        return true;
    });
    m_cropHost = MakeMainWindowCropHost(*this);
    m_crop = std::make_unique<MainWindowCrop>(*m_cropHost, m_panes.previewPainView, m_panes.toolbarView,
                                              m_dialogs);
    m_batches = std::make_unique<MainWindowBatches>(*this, m_dialogs);
    // The delegate can be set only now, after the batches exist, although the indicators were made
    // earlier.
    m_indicators->setProgressDelegate(m_batches.get());
    initializeProperty();
    // Every job ends by turning the status idle, from whichever thread ran it; some end with
    // nothing refreshed after that turn.
    m_idleHandler = m_delegate.processingStatus().addIdleHandler(
        [dispatcher = &m_dispatcher, alive = std::weak_ptr<bool>(m_alive), this] {
            // The handler runs on the thread that ended the job, so the work on menus and panes is
            // posted. The flag is checked inside the posted turn, not here, as the controller may
            // go in between.
            dispatcher->PostToMain([alive, this] {
                if (alive.lock())
                    statusTurnedIdle();
            });
        });
}

MainWindowController::~MainWindowController() {
    // The idle handler goes first, so a job that ends from now on posts nothing more. Resetting
    // the flag then turns the idle and overlay turns already posted into no-ops, as they lock it
    // before they touch this object.
    m_idleHandler.reset();
    m_alive.reset();
    // A running batch ends before the panes and indicators it reaches go.
    m_batches.reset();
    MainController& core = MainController::GetInstance();
    // No notification may reach a controller that is gone.
    if (core.GetThreadObserveCamera() != nullptr)
        core.GetThreadObserveCamera()->setCallback(nullptr, nullptr);
    if (core.GetThreadObserveFile() != nullptr)
        core.GetThreadObserveFile()->SetObserveCallback(nullptr, nullptr);
    if (core.GetPreferenceController() != nullptr)
        core.GetPreferenceController()->setCallback(nullptr, nullptr);
    // These are the same four sources that initializeController registered. The preference and
    // core callbacks are taken off here as well as the monitors', since the window may be
    // destroyed without closeMainWindow having run.
    core.SetCallback(nullptr, nullptr);
    // The history is one shared instance made in initializeProperty. The pointer also tells
    // whether this controller made it, so it is deleted once.
    if (m_folderHistory != nullptr) {
        PathHistory::DeleteInstance();
        m_folderHistory = nullptr;
    }
}

// The assignment destroys the former group, so no call into it may be under way and no reference
// to it may be kept across this. The same holds for the three setters that follow.
void MainWindowController::setThumbnailListCommands(std::unique_ptr<ThumbnailListCommands> commands) {
    m_thumbnailListCommands = std::move(commands);
}

void MainWindowController::setPreviewCommands(std::unique_ptr<PreviewCommands> commands) {
    m_previewCommands = std::move(commands);
}

void MainWindowController::setPaneLayoutCommands(std::unique_ptr<PaneLayoutCommands> commands) {
    m_paneLayoutCommands = std::move(commands);
}

void MainWindowController::setCameraCommands(std::unique_ptr<CameraCommands> commands) {
    m_cameraCommands = std::move(commands);
}

void MainWindowController::initializeProperty() {
    // The availability object is given the registry by reference. fileRegistry never answers null,
    // so this works even when the core has no registry at this moment.
    m_availability = std::make_unique<CommandAvailability>(*this, fileRegistry(), m_dispatcher);
    selectedThumbnailList.removeAllObjects();
    // The history is loaded before the delegate is asked to set up the recent-folder menu, so the
    // menu can take the stored folders.
    m_folderHistory = PathHistory::CreateInstance(-1);
    m_folderHistory->Load();
    m_delegate.setMenuRecentFolderHistory();
}

void MainWindowController::windowDidLoad() {
    initializeController();
    // The colours are set in a later turn of the main thread, after initializeController has given
    // the panes their first state.
    m_dispatcher.PostToMain([this] { m_window.setViewColor(); });
}

void MainWindowController::initializeController() {
    PLR_TRACE();
    MainController& core = MainController::GetInstance();
    PreferenceController* preferences = core.GetPreferenceController();
    m_window.setWindowTitle(Localizer::text("WINDOW_TITLE").toStdString());
    m_panes.previewPainView.setActionMode(kActionModeMove);
    m_panes.previewPainView.setIsAnimation(true);
    m_panes.toolbarView.setPreviewActionMode(kActionModeMove);
    m_panes.previewPainView.setScaleValue(0);
    m_panes.toolbarView.setScaleValue(0);
    // Nothing is selected at the start, in step with the RAW settings panel, whose controls are
    // turned off further down.
    selectedThumbnailList.removeAllObjects();
    restoreWindowFrame();
    if (preferences != nullptr) {
        PreferenceLayout& layout = *preferences->m_preferenceLayout;
        // One value goes to the preview, the thumbnail pane and the toolbar, which have to agree
        // on the split. It is read once so that a change in between cannot give them different
        // layouts.
        const int32_t split = layout.PreviewSplitState.load();
        m_panes.previewPainView.setSplitMode(split);
        m_panes.thumbnailPainView.setActivePreviewIndex(0);
        m_panes.thumbnailPainView.setSplitMode(split);
        m_panes.toolbarView.setPreviewSplitMode(split);
        // Both values stay in members because later list builds, such as those of
        // openFilesInBackground and the notify host, read them there and not from the preferences.
        sortOrder = layout.SortCondition.load();
        filterCondition = layout.FilteringCondition.load();
        m_thumbnailListCommands->updateThumbnailPainOnlySupportButtonEnable(false);
        m_panes.thumbnailPainView.setSortButtonState(sortOrder);
        // Only a stored 1 opens a profile section; any other value leaves it closed.
        m_panes.rawSettingPainView.setProfileSectionsOpen(layout.OpenStateUserProfile.load() == 1,
                                                          layout.OpenStateCameraProfile.load() == 1);
    }
    m_panes.rawSettingPainView.initializePrpperty();
    m_panes.folderSelectOutLineView.restoreExpandState();
    m_panes.photoInfoOutlineView.restoreExpandState();
    m_panes.rawSettingPainView.setControlsEnabled(false);
    m_paneLayoutCommands->restorePaneLayout();
    {
        // The callbacks are registered after the panes have their saved state, since a
        // notification may arrive as soon as its callback is set. All four sources share one
        // function and one host.
        void* user = notifyHost();
        if (ThreadObserveCamera* camera = core.GetThreadObserveCamera())
            camera->setCallback(&MainWindowNotifyCallback, user);
        if (ThreadObserveFile* observer = core.GetThreadObserveFile())
            observer->SetObserveCallback(&MainWindowNotifyCallback, user);
        if (preferences != nullptr)
            preferences->setCallback(&MainWindowNotifyCallback, user);
        core.SetCallback(&MainWindowNotifyCallback, user);
    }
    if (preferences != nullptr) {
        PreferenceConfig& config = *preferences->m_preferenceConfig;
        // Any stored value but 0 turns the information display on, which matches the test in
        // changeInformationDisplay.
        m_panes.previewPainView.changeInformationDisplay(config.InformationDisplayMode.load() != 0);
        m_panes.thumbnailPainView.setSelectedPathViewHidden(true);
        m_panes.thumbnailPainView.setSelectedPath(config.FolderPath.Get());
        // The last copy folder is taken into a member here, apart from the watched folder that the
        // line above shows in the thumbnail pane.
        copyFolderPathMember = config.CopyImageFolderPath.Get();
    }
    m_panes.toolbarView.setHiddenCropControl(true);
    m_window.createTooltipWindows();
    m_window.setTitlePainLayout();
}

void MainWindowController::restoreWindowFrame() {
    PreferenceController* preferences = ControllerPreferences();
    if (preferences == nullptr)
        return;
    const PreferenceLayout& layout = *preferences->m_preferenceLayout;
    SavedWindowFrame saved;
    saved.x = layout.WindowPositionX.load();
    saved.y = layout.WindowPositionY.load();
    saved.width = layout.WindowSizeWidth.load();
    saved.height = layout.WindowSizeHeight.load();
    saved.zoomed = layout.WindowZoomed.load();
    saved.maximized = layout.WindowMaximized.load();
    saved.userX = layout.UserFrameWindowPosX.load();
    saved.userY = layout.UserFrameWindowPosY.load();
    saved.userWidth = layout.UserFrameWindowWidth.load();
    saved.userHeight = layout.UserFrameWindowHeight.load();
    // The choice of screen and the fitting are left to the free function, which gets plain numbers
    // and touches no window. This method reads the preferences before it and applies the result
    // after it.
    const RestoredWindowFrame restored =
        RestoreWindowFrame(saved, m_window.screens(), m_window.mainScreenIndex(), m_window.minimumWidth());
    // Full screen ends the restore here: the normal frame and the zoom below would act against it.
    if (restored.fullScreen) {
        m_window.enterFullScreen(restored.frame);
        return;
    }
    // The frame is set before the zoom, so that the window has the user's size to go back to when
    // the zoom ends.
    m_window.setFrame(restored.frame);
    if (restored.zoom)
        m_window.performZoom();
}

void MainWindowController::initFolderSelectPain() {
    PreferenceController* preferences = ControllerPreferences();
    // The root is made even without preferences; only the choice of the remembered folder depends
    // on them.
    m_panes.folderSelectOutLineView.makeRootOnly();
    if (preferences == nullptr)
        return;
    const std::string folder = preferences->m_preferenceConfig->FolderPath.Get();
    PLR_TRACE_LOG("init folder tree [%s]", folder.c_str());
    m_panes.folderSelectOutLineView.setSelectPath(folder, true);
}

void MainWindowController::setIsChangedFolder(bool changed) {
    m_isChangedFolder.store(changed);
    if (!changed)
        return;
    // Raising the flag does more than mark the change: running thumbnail reads are stopped, and
    // files that failed or were refused before may be tried again. Lowering it changes the flag
    // alone.
    ThumbnailImageView::StopReads();
    ThumbnailImageView::ForgetFailedReads();
    ImageDecoder::ForgetRefusals();
}

// Inputs that wait count as busy by themselves. Without that, a new press could overtake an older
// one in the short time between a step's end and the turn that empties the queue.
bool MainWindowController::inputsBusy() const {
    return m_previewCommands->stepBusy() || m_previewCommands->previewBusy() ||
           m_panes.thumbnailPainView.isArrowHeld() || !m_putOffInputs.empty();
}

void MainWindowController::putOffPanePress(double globalX, double globalY) {
    RequireMainThread("MainWindowController::putOffPanePress");
    // A batch's or a job's overlay swallows the press for good.
    if (m_closed.load() || !inputsBusy())
        return;
    // A press that hits no pane is dropped. One that does is found now, while the position still
    // fits the layout, and queued; the call after it carries it out at once if nothing holds it
    // back.
    if (std::optional<PanePress> press = m_panes.previewPainView.paneAt(globalX, globalY)) {
        m_putOffInputs.push_back({std::move(press), 0, false, false});
        takePutOffInput();
    }
}

void MainWindowController::arrowInput(uint16_t code, bool shift, bool down) {
    RequireMainThread("MainWindowController::arrowInput");
    if (m_closed.load())
        return;
    // Nothing waits: the arrow is carried out now, also during a load, whose newest file waits.
    if (m_putOffInputs.empty() && !m_previewCommands->stepBusy()) {
        // The overlay is raised before the arrow is taken, because taking it can serve the event
        // loop, where a click may come in. The second call looks at the pane's state afterwards
        // and lowers the overlay again if no arrow is held.
        showInputsOverlay(down);
        m_panes.thumbnailPainView.takeArrow(code, shift, down);
        showInputsOverlay();
        return;
    }
    // A key held, kept or carried out, repeats: it counts once; a key-up ends the last one.
    const PutOffInput* last = lastPutOffArrow();
    // The newest queued arrow tells how the key will stand once the queue is done; only without
    // one does the pane's own state count.
    const bool held = last != nullptr ? last->down : m_panes.thumbnailPainView.isArrowHeld();
    // With a waiting key-down of code 1, another down of 1 is a repeat and dropped, a down of 2 is
    // queued, and a key-up is queued. After a waiting key-up, a second key-up is dropped.
    if (down ? held && (last == nullptr || last->code == code) : !held)
        return;
    // A key-up waits behind its key-down like any other input; carried out ahead of it, it would
    // leave the arrow held.
    m_putOffInputs.push_back({std::nullopt, code, shift, down});
    takePutOffInput();
}

// Searches from the newest input backwards and passes over pane presses. The pointer leads into
// the queue, so it must not be used after inputs have been taken out.
const MainWindowController::PutOffInput* MainWindowController::lastPutOffArrow() const {
    for (auto kept = m_putOffInputs.rbegin(); kept != m_putOffInputs.rend(); ++kept)
        if (!kept->press)
            return &*kept;
    return nullptr;
}

// Makes up the key-up of an arrow that is still down, in the queue or in the pane. The code may be
// 0 when the pane holds the arrow, as arrowInput does not compare codes for a key-up.
void MainWindowController::letGoOfArrows() {
    const PutOffInput* last = lastPutOffArrow();
    if (last != nullptr ? last->down : m_panes.thumbnailPainView.isArrowHeld())
        arrowInput(last != nullptr ? last->code : 0, false, false);
}

void MainWindowController::showInputsOverlay(bool arrowDown) {
    // From an arrow's key-down until its file is shown, and while inputs wait, the overlay takes
    // the clicks: a press on a pane joins the inputs. Shown again when a load's end hid it meanwhile.
    const bool busy = arrowDown || m_panes.thumbnailPainView.isArrowHeld() || !m_putOffInputs.empty();
    if (busy) {
        m_inputsOverlay = true;
        // The two arguments say hidden, so false shows the overlay. Repeating it while the inputs
        // are busy is intended: it brings back an overlay that something else has hidden.
        m_indicators->setIndicatorVisibility(false, false);
    } else if (m_inputsOverlay) {
        // The flag records that the inputs raised the overlay. An overlay raised by other work is
        // therefore left alone when no input waits.
        m_inputsOverlay = false;
        // A load or development asked for by the inputs keeps it until its picture is shown.
        if (!m_previewCommands->stepBusy() && !m_previewCommands->previewBusy())
            m_indicators->setIndicatorVisibility(true, true);
    }
}

void MainWindowController::takePutOffInput() {
    RequireMainThread("MainWindowController::takePutOffInput");
    // An input carried out serves the event loop, where another step's end, a file shown or a new
    // input asks again: the turn under way carries out what was added, in order.
    if (m_takingPutOffInput) {
        // A nested call leaves a note and returns. Were it to run a turn of its own, a later input
        // could be carried out inside an earlier one, out of order.
        m_putOffInputAskedAgain = true;
        return;
    }
    m_takingPutOffInput = true;
    showInputsOverlay();
    // The loop runs again when a nested call left a note, unless a step has begun. Then the inputs
    // stay queued, and the end of that step asks for them anew.
    do {
        m_putOffInputAskedAgain = false;
        takePutOffInputTurn();
    } while (m_putOffInputAskedAgain && !m_previewCommands->stepBusy());
    m_takingPutOffInput = false;
    // The overlay is checked once more after the guard is lowered, since the last input may have
    // emptied the queue or let go of the arrow.
    showInputsOverlay();
}

void MainWindowController::takePutOffInputTurn() {
    // After the close the panes take no more inputs; those left over are dropped, not kept for a
    // turn that would find the same state.
    if (m_closed.load()) {
        dropPutOffInput();
        return;
    }
    // The step test is repeated before each input, because the one just carried out may itself
    // have begun a step. Example: press, arrow, press; if the first press starts a step, the other
    // two remain in the queue in that order.
    while (!m_putOffInputs.empty() && !m_previewCommands->stepBusy()) {
        // A press waits until the file asked for by the inputs before it is shown; arrows step the
        // selection at once, and only the newest file waits for the load under way.
        if (m_putOffInputs.front().press && m_previewCommands->previewBusy())
            return;
        // Taken out first: carrying it out serves the event loop, where inputs are added.
        const PutOffInput input = std::move(m_putOffInputs.front());
        m_putOffInputs.pop_front();
        if (input.press)
            m_panes.previewPainView.takePress(*input.press);
        else
            m_panes.thumbnailPainView.takeArrow(input.code, input.shift, input.down);
    }
}

// The overlay follows the queue: with the inputs gone it is lowered, unless an arrow is still held
// or a load needs it.
void MainWindowController::dropPutOffInput() {
    m_putOffInputs.clear();
    showInputsOverlay();
}

// Replaces everything that belonged to the former folder. Waiting inputs go first, as they were
// meant for its files; then the observer is paused, the selection, list and previews are emptied,
// and only after the registry has been cleared and the new path set does the observer run again.
void MainWindowController::didSelectFolderInTree(const std::string& folder) {
    PLR_TRACE();
    dropPutOffInput();
    MainController& core = MainController::GetInstance();
    ThreadObserveFile* observer = core.GetThreadObserveFile();
    FileController* registry = core.GetFileController();
    PreferenceController* preferences = ControllerPreferences();
    setIsChangedFolder(true);
    if (observer != nullptr)
        observer->PauseObserve();
    didChangeFolderInTree(folder);
    m_panes.thumbnailPainView.setProgressHidden(false);
    // The selection is emptied in the member and in the pane together, and the settings buttons
    // are set again because they follow the selected files.
    if (selectedThumbnailList.count() != 0) {
        selectedThumbnailList.removeAllObjects();
        m_panes.thumbnailPainView.setSelectedFileIDList({});
        m_previewCommands->setRawSettinrPainButtonState();
    }
    // The empty list takes a fresh number. A list of the former folder that was numbered earlier
    // but arrives later is then refused by showThumbnailList.
    showThumbnailList({}, nextThumbnailListNumber(), ThumbnailListReason::Folder);
    m_panes.thumbnailPainView.setIsManualScrolled(false);
    currentProcessingFileID.clear();
    m_previewCommands->clearPreviewImageAndRAWSettings();
    if (preferences != nullptr) {
        // The preference has to be written before the observer is set up, as the folder handed to
        // the observer below is read back from it.
        preferences->m_preferenceConfig->FolderPath.Set(folder);
        preferences->saveConfig();
    }
    if (registry != nullptr)
        registry->ClearFileRegistry();
    if (observer != nullptr && preferences != nullptr)
        observer->setFolderPath(preferences->m_preferenceConfig->FolderPath.Get());
    // Raised a second time once the registry is cleared, which also stops reads and forgets
    // refusals that arose since the first call.
    setIsChangedFolder(true);
    // Emptied before the observer runs again: a file it registers from now on must stay listed,
    // since its later passes skip the files the registry knows.
    if (registry != nullptr)
        registry->ClearDisplayList();
    if (observer != nullptr)
        observer->ResumeObserve();
    // A crop concerned the picture that has just been cleared. The call is made only when the
    // status says crop mode is on or reserved.
    const int32_t status = getProcessingStatus();
    if (status == ProcessingStatusCropMode || status == ProcessingStatusCropModeReserved)
        m_crop->didChangePreviewPainCropMode();
    // The crop control depends on the active image, so it is worked out after the previews are
    // cleared.
    m_panes.toolbarView.setHiddenCropControl(!m_availability->isActiveImageSupportedCrop());
    if (ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance()) {
        const std::string active = recollection->GetActiveImage(folder);
        // An empty answer means that no image is remembered for this folder; the selection then
        // stays empty.
        if (!active.empty())
            m_thumbnailListCommands->restoreActiveThumbnail(active);
    }
}

void MainWindowController::didChangeFolderInTree(const std::string& folder) {
    // The path shown above the thumbnails changes in any case; the favourites are cleared only
    // when the folder differs from the one they were searched in.
    m_panes.thumbnailPainView.setSelectedPath(folder);
    // The tree reaching the folder already searched (on its own time at a launch, or again after a
    // change below it) is no folder change: a question waiting for the window to turn idle still asks.
    clearFavoritesList(folder);
}

void MainWindowController::clearFavoritesList(const std::string& unlessOf) {
    {
        std::lock_guard lock(favoritesLock);
        // An empty argument skips this test, so a call without a folder clears the list whatever
        // folder it came from.
        if (!unlessOf.empty() && unlessOf == favoritesFolder)
            return;
        // List and folder change under one lock, so no reader that takes it sees the list of one
        // folder with the name of another.
        favoritesfileIDList.clear();
        favoritesFolder.clear();
    }
    PLR_TRACE_LOG("clear favorites fileIDList");
}

void MainWindowController::viewExifInfo(ImageInformationpain& pane) {
    if (m_panes.previewPainView.isShowEnableImage())
        pane.viewExifInfo(MainController::GetInstance().GetSentFileID(), nullptr);
}

void MainWindowController::setHistogramImageInfo(HIstogramPainView& pane) {
    ImageController* images = MainController::GetInstance().GetImageController();
    if (images == nullptr)
        return;
    // The slot image is held until the pane has taken its data, as a load running meanwhile may
    // put another image into the slot.
    HeldRef<PLRImageInfo> image(images->GetSlotImage(m_panes.previewPainView.activePreviewIndex()));
    if (!image || !m_panes.previewPainView.isShowEnableImage())
        return;
    // The histogram is handed the picture the preview makes of this image together with the size
    // of the whole image, not just the slot image.
    const PreviewPicture picture = m_panes.previewPainView.pictureOf(image.get());
    pane.setHistogramImageInfo(image.get(), picture.picture, picture.wholeSize);
}

bool MainWindowController::windowShouldClose() {
    closeMainWindow();
    // The window may go at once: what is left of the close runs in the background and reports to
    // the delegate when done.
    return true;
}

bool MainWindowController::windowShouldZoom(bool zoomed, const ScreenRect& frame) {
    // Stored before the zoom takes place, while the frame is still the user's. A call on a zoomed
    // window gives no frame and leaves the stored one as it was.
    if (const std::optional<UserFrame> user = UserFrameToStore(zoomed, frame);
        user && ControllerPreferences() != nullptr) {
        PreferenceLayout& layout = *ControllerPreferences()->m_preferenceLayout;
        layout.UserFrameWindowPosX.store(user->x);
        layout.UserFrameWindowPosY.store(user->y);
        layout.UserFrameWindowWidth.store(user->width);
        layout.UserFrameWindowHeight.store(user->height);
    }
    return true;
}

// Runs once. What is visible is saved first, then the window is hidden and the preview work ended,
// and the monitors are stopped last on a background thread, so that the main thread does not wait
// for theirs.
void MainWindowController::closeMainWindow() {
    PLR_TRACE();
    const ScreenRect frame = m_window.frame();
    MainController& core = MainController::GetInstance();
    // The exchange sets the flag and tells whether it was set before, so of two calls one goes on.
    // It is not reached when the core is already closing.
    if (core.IsClosing() || m_closed.exchange(true))
        return;
    dropPutOffInput();
    core.SetClosing();
    if (PreferenceController* preferences = core.GetPreferenceController()) {
        PreferenceLayout& layout = *preferences->m_preferenceLayout;
        layout.WindowPositionX.store(static_cast<int64_t>(std::trunc(frame.x)));
        layout.WindowPositionY.store(static_cast<int64_t>(std::trunc(frame.y)));
        layout.WindowSizeWidth.store(static_cast<int64_t>(std::trunc(frame.width)));
        layout.WindowSizeHeight.store(static_cast<int64_t>(std::trunc(frame.height)));
        // Zoom and full screen are stored beside the frame because the frame alone cannot tell
        // them apart from a window the user made large; RestoreWindowFrame treats the three cases
        // differently.
        layout.WindowZoomed.store(m_window.isZoomed());
        layout.WindowMaximized.store(m_window.isFullScreen());
    }
    // Saved before the window is hidden, while the panes still have their shown sizes.
    m_paneLayoutCommands->savePaneLayout();
    // Nothing more is shown: the window goes from the screen now, and the strip's decodes stop
    // rather than hold the teardown; no read asked for while the window closes starts another.
    m_window.hideWindow();
    ThumbnailImageView::CloseServices();
    // A running load or development reaches the core, which ends once the stores are saved.
    m_previewCommands->shutDown();
    // Stopping the monitors waits for their threads.
    m_dispatcher.PostToBackground([this, &core] {
        if (ThreadObserveCamera* camera = core.GetThreadObserveCamera()) {
            // Stop comes before the callback is removed: once the thread has ended, no
            // notification can be on its way through the old pointer.
            camera->stop();
            camera->setCallback(nullptr, nullptr);
        }
        if (ThreadObserveFile* observer = core.GetThreadObserveFile()) {
            observer->StopObserve();
            observer->SetObserveCallback(nullptr, nullptr);
        }
        core.SetCallback(nullptr, nullptr);
        // The delegate is told last, when the monitors have stopped and no callback leads here any
        // more.
        m_delegate.closeMainWindow();
    });
}

void MainWindowController::keyDown(int key, Qt::KeyboardModifiers modifiers) {
    m_panes.thumbnailPainView.keyDown(key, modifiers, true);
}

void MainWindowController::keyUp(int key) {
    m_panes.thumbnailPainView.keyUp(key);
}

void MainWindowController::openFiles(const std::vector<std::string>& named) {
    PLR_TRACE();
    // Paths named on the command line may be relative to the folder the application started in.
    std::vector<std::string> paths;
    // Relative names are resolved here and not on the worker: "../b/x.orw" named in /data/a
    // becomes "/data/b/x.orw". An empty name, an absolute one, or one that cannot be resolved is
    // passed on unchanged. The clean-up works on the text alone and does not follow links.
    for (const std::string& path : named) {
        std::error_code error;
        const std::filesystem::path full = std::filesystem::absolute(path, error);
        paths.push_back(path.empty() || path.front() == '/' || error ? path
                                                                     : full.lexically_normal().string());
    }
    // The tree may still be resolving the remembered folder; found gone, it would fall back to
    // Pictures over the folder opened here. The opened folder is selected once it is settled.
    m_panes.folderSelectOutLineView.cancelSelectPath();
    // A restore still queued, asked for by a list shown just before, would take the selection of
    // the opened files over.
    m_thumbnailListCommands->cancelPendingRestores();
    // The old selection is emptied at once in the pane and the member, so nothing of it is acted
    // on while the worker examines the files.
    std::vector<std::string> selection;
    m_panes.thumbnailPainView.setSelectedFileIDList(selection);
    selectedThumbnailList.setList(selection);
    // The paths are copied into the block, as the local list is gone by the time the worker runs.
    m_dispatcher.PostToBackground([this, paths] { openFilesInBackground(paths, {}); });
}

// Examines the files, settles on the folder of the first usable one, builds the list and limits
// the selection to it, then shows everything in one step on the main thread. Files from other
// folders are skipped, since one folder is watched at a time.
void MainWindowController::openFilesInBackground(std::vector<std::string> paths,
                                                 std::vector<std::string> selection) {
    MainController& core = MainController::GetInstance();
    FileController* registry = core.GetFileController();
    ThreadObserveFile* observer = core.GetThreadObserveFile();
    PreferenceController* preferences = core.GetPreferenceController();
    ThumbnailDataSource data;
    uint64_t number = 0;
    std::string settledFolder, firstFile;
    bool folderChanged = false;
    {
        // Held for the list work only: the main thread's display steps take this lock too, so it
        // is left before the synchronous step on the main thread.
        std::lock_guard lock(m_objectLock);
        // Paused until the list has been shown, so that the observer does not register files of
        // one folder while the registry is changed to another.
        if (observer != nullptr)
            observer->PauseObserve();
        // The registry lets go of every record but those of the files opened in `folder`, which
        // their inspection below replaces: a pane or a list that reads the registry meanwhile must
        // not take a file being examined again for one that vanished.
        std::set<std::string> examinedAgain;
        const auto clearRegistry = [&](const std::string& folder) {
            // Only paths directly in the folder are kept, and only those that yield an ID. Their
            // IDs are noted so that the inspection does not take the old record as up to date.
            std::vector<std::pair<std::string, std::string>> kept;
            for (const std::string& path : paths)
                if (GetParentPath(path) == folder)
                    if (std::string fileID = MakeFileID(folder, GetFileName(path)); !fileID.empty())
                        kept.emplace_back(JoinPath(folder, GetFileName(path)), std::move(fileID));
            registry->ClearFileRegistry(kept);
            for (const auto& file : kept)
                examinedAgain.insert(file.second);
        };
        // A folder search under way may have left the registry half filled. It is cleared before
        // the files are looked up; later a change of folder clears it again for the new one.
        if (isFolderSearching() && registry != nullptr)
            clearRegistry(preferences != nullptr ? preferences->m_preferenceConfig->FolderPath.Get()
                                                 : std::string());
        // The order decides which folder wins, regardless of case: "/b/x.orw" and "/A/y.orw" are
        // sorted with "/A" first, so that folder is opened and the other file skipped. The cast to
        // unsigned char is needed because tolower is undefined for negative values.
        std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char l, char r) {
                return std::tolower(static_cast<unsigned char>(l)) <
                       std::tolower(static_cast<unsigned char>(r));
            });
        });
        for (const std::string& path : paths) {
            int kind = 0;
            // A path of a type the observer does not take is passed over and cannot settle the
            // folder.
            if (!ThreadObserveFile::GetObserveFileType(path, kind))
                continue;
            const std::string folder = GetParentPath(path);
            const std::string name = GetFileName(path);
            // Adds one file to the selection, inspecting it first unless the registry holds a
            // current record. With settle, the file is the one that decided the folder, and its
            // failure undoes that decision.
            const auto inspect = [&](bool settle) {
                const std::string fileID = MakeFileID(folder, name);
                HeldRef<PLRFileInfo> info(registry != nullptr ? registry->GetFileInfo(fileID) : nullptr);
                // A record kept through a clear is examined again, as one the clear let go would be.
                const bool known = info && !examinedAgain.contains(fileID);
                // A file that cannot be examined (gone, unreadable) has no file ID to select.
                if (fileID.empty() || (!known && core.Inspect(folder, name, 0) != 0)) {
                    PLR_TRACE_LOG("open files inspect error. [%s]", path.c_str());
                    // A record kept through the clear is removed once its file proves unreadable;
                    // otherwise the list would show a file that is gone.
                    if (info && registry != nullptr)
                        registry->RemoveFileInfo(fileID, info.get());
                    if (settle) {
                        // With the folder emptied again, the next path in the loop gets its chance
                        // to settle one.
                        settledFolder.clear();
                        firstFile.clear();
                    }
                    return;
                }
                // The file counts as known from now on, so the same path named twice is inspected
                // once, and the search below keeps its ID from being listed twice.
                examinedAgain.erase(fileID);
                if (std::find(selection.begin(), selection.end(), fileID) == selection.end())
                    selection.push_back(fileID);
            };
            if (settledFolder.empty()) {
                // A file in the folder already watched needs no switch, and its check is left to
                // the inspection below. Without preferences no path counts as elsewhere.
                const bool elsewhere =
                    preferences != nullptr && folder != preferences->m_preferenceConfig->FolderPath.Get();
                // The folder switches only for a file that can be examined; the watched folder stays
                // as it is for one that cannot.
                if (elsewhere && (MakeFileID(folder, name).empty() || core.Inspect(folder, name, 0) != 0)) {
                    PLR_TRACE_LOG("open files inspect error. [%s]", path.c_str());
                    continue;
                }
                // Both are set before the inspection, because a failure there has to be able to
                // empty them.
                firstFile = name;
                settledFolder = folder;
                if (elsewhere) {
                    folderChanged = true;
                    // The steps keep the order of didSelectFolderInTree: preference, registry,
                    // observer path, flag, display list. The observer is still paused, so it meets
                    // the new folder with its registry already cleared.
                    preferences->m_preferenceConfig->FolderPath.Set(folder);
                    preferences->saveConfig();
                    if (registry != nullptr)
                        clearRegistry(folder);
                    if (observer != nullptr)
                        observer->setFolderPath(folder);
                    setIsChangedFolder(true);
                    if (registry != nullptr)
                        registry->ClearDisplayList();
                    // A selection gathered so far named files of the former folder, whose records
                    // have just been dropped.
                    selection.clear();
                    m_panes.thumbnailPainView.setSelectedFileIDList(selection);
                }
                inspect(true);
            } else if (folder != settledFolder) {
                PLR_TRACE_LOG("skip diffrent folder path. [%s]", path.c_str());
            } else {
                inspect(false);
            }
        }
        // Without a surviving file there is nothing to restore and no folder to remember.
        if (!settledFolder.empty()) {
            // The full path of the file that settled the folder is passed on, so the thumbnail
            // commands can bring it up as the active one.
            const std::string first = settledFolder + "/" + firstFile;
            m_thumbnailListCommands->restoreActiveThumbnail(first);
            PLR_TRACE_LOG("drug&drop. [%s]", first.c_str());
        }
        m_panes.thumbnailPainView.setIsManualScrolled(false);
        data = buildThumbnailList(sortOrder, filterCondition, number);
        // The pane and the member first get the whole selection, then the part the new list shows.
        // A file hidden by the filter is thus opened but not left selected.
        m_panes.thumbnailPainView.setSelectedFileIDList(selection);
        selectedThumbnailList.setList(selection);
        selection = m_thumbnailListCommands->getExistSelectedFileList(selection, data);
        m_panes.thumbnailPainView.setSelectedFileIDList(selection);
        selectedThumbnailList.setList(selection);
        // What remains of the selection is kept apart, as the selection itself can change before
        // it is used again.
        openFilesFileIDList = selection;
        // The folder enters the history only when a file in it could be opened; the menu is
        // refreshed later, on the main thread.
        if (!settledFolder.empty() && m_folderHistory != nullptr) {
            m_folderHistory->AddPath(settledFolder, UIUtility::createDisplayPathString(settledFolder));
            m_folderHistory->Save();
        }
    }
    // The block may capture by reference because this thread waits until it has run.
    m_dispatcher.SyncOnMain([&] {
        std::lock_guard lock(m_objectLock);
        const int32_t status = getProcessingStatus();
        if (status == ProcessingStatusCropMode || status == ProcessingStatusCropModeReserved)
            m_crop->didChangePreviewPainCropMode();
        // Without a file to show, the tree shows the watched folder, as at a launch without files.
        const std::string shownFolder = !settledFolder.empty() ? settledFolder
                                        : preferences != nullptr
                                            ? preferences->m_preferenceConfig->FolderPath.Get()
                                            : std::string();
        if (!shownFolder.empty())
            m_panes.folderSelectOutLineView.setSelectPath(shownFolder, false);
        // The reason tells the pane whether the list is of a new folder or a newer state of the
        // same one.
        showThumbnailList(data, number,
                          folderChanged ? ThumbnailListReason::Folder : ThumbnailListReason::Update);
        m_panes.thumbnailPainView.reloadData();
        m_previewCommands->setRawSettinrPainButtonState();
        // The preview and the settings panel come after the list, since they follow the selection
        // set above.
        m_previewCommands->updatePreviewImage();
        m_previewCommands->showEditedFile();
        m_delegate.setMenuRecentFolderHistory();
        // Resumed at the very end, after the list has been shown, so that what the observer finds
        // next comes on top of it.
        if (observer != nullptr)
            observer->ResumeObserve();
    });
}

// Number and search share one lock, so a higher number stands for a later look at the registry.
// openFilesInBackground calls this while it holds the same lock, which therefore has to be one
// that a thread can take again.
ThumbnailDataSource MainWindowController::buildThumbnailList(int32_t order, uint32_t filter,
                                                             uint64_t& number) {
    std::lock_guard lock(m_objectLock);
    number = nextThumbnailListNumber();
    return m_thumbnailListCommands->loadThumbnailData(order, filter);
}

bool MainWindowController::showThumbnailList(const ThumbnailDataSource& data, uint64_t number,
                                             ThumbnailListReason reason) {
    // With list 7 shown, list 6 is dropped, while 7 or 8 is accepted: showing the same list twice
    // does no harm, going back to an older one would bring vanished files back.
    if (number < m_shownThumbnailListNumber) {
        PLR_TRACE_LOG("list %llu built before the shown list %llu: dropped",
                      static_cast<unsigned long long>(number),
                      static_cast<unsigned long long>(m_shownThumbnailListNumber));
        return false;
    }
    // Taken before the pane is handed the list: the pane's own waits may show a later one inside.
    m_shownThumbnailListNumber = number;
    m_panes.thumbnailPainView.setDataSource(data, reason);
    // Every pane follows the registry the list was built from, not only the active one.
    m_previewCommands->dropGoneFiles();
    return true;
}

void MainWindowController::setRawSettinrPainButtonState() {
    PLR_TRACE();
    IRawSettingPainView& panel = m_panes.rawSettingPainView;
    const std::vector<std::string> selected = m_panes.thumbnailPainView.getSelectedFileIDList();
    panel.setButtonStates(m_availability->isActiveImagesSupportedAndHasProfile(),
                          m_availability->isContainsSupportOrw(selected));
    // Stopped before the new file is looked at, so the blinking of the former file does not carry
    // over.
    panel.stopBlinkCameraName();
    std::string name;
    // The first selected file names the camera. With nothing selected, or a file the registry does
    // not know, the name is emptied.
    HeldRef<PLRFileInfo> info(selected.empty() ? nullptr : fileRegistry().GetFileInfo(selected.front()));
    if (info) {
        name = info->m_objectInfo.CamVer;
        // A RAW file the camera cannot develop, or one that failed, draws the eye to the camera.
        if (info->m_fileType == PLR_FILE_ORW && (info->m_supportCode == 0 || info->m_firstError != 0))
            panel.startBlinkCameraName();
    }
    panel.setCameraName(name);
}

bool MainWindowController::isContainsSupportOrw(const std::vector<std::string>& fileIDs) const {
    return m_availability->isContainsSupportOrw(fileIDs);
}

// Asks for the file type alone, so an ORW counts here even when it cannot be developed;
// isContainsSupportOrw is the stricter test. Unknown IDs are passed over.
bool MainWindowController::isContainsOrw(const std::vector<std::string>& fileIDs) const {
    FileController* registry = MainController::GetInstance().GetFileController();
    if (registry == nullptr)
        return false;
    for (const std::string& fileID : fileIDs) {
        HeldRef<PLRFileInfo> info(registry->GetFileInfo(fileID));
        if (info && info->m_fileType == PLR_FILE_ORW)
            return true;
    }
    return false;
}

bool MainWindowController::isContainsSupportRating(const std::vector<std::string>& fileIDs) const {
    PLR_TRACE();
    return m_availability->isContainsSupportRating(fileIDs);
}

std::vector<std::string> MainWindowController::selectedSupportOrwFileIDList() {
    std::vector<std::string> source;
    // The one-time list of a request takes precedence over the selection and is emptied by taking
    // it, so the next call falls back to the selection.
    if (!procFileIDListMember.empty())
        source = std::exchange(procFileIDListMember, {});
    else
        source = m_panes.thumbnailPainView.getSelectedFileIDListToCopy();
    std::vector<std::string> result;
    // Files are tested one at a time because the test on a list answers for the list as a whole.
    // The result can be empty even when files were selected.
    for (const std::string& fileID : source)
        if (isContainsSupportOrw({fileID}))
            result.push_back(fileID);
    return result;
}

int32_t MainWindowController::getPreviewImageMode() const {
    // A scale mode other than 0 gives 2 in any layout. At scale mode 0 the layout decides: 1 and 2
    // give 2, while 0 or 3 gives 0.
    if (m_panes.previewPainView.scaleMode() != 0)
        return 2;
    const int32_t split = m_panes.previewPainView.splitMode();
    return split == 1 || split == 2 ? 2 : 0;
}

void MainWindowController::initializeHistogramPain() {
    // Saved preferences may be announced from a worker; the pane is the main thread's.
    if (!Platform::IsMainThread()) {
        // Off the main thread the method posts itself and returns, so the caller must not expect
        // the pane to be changed yet.
        m_dispatcher.PostToMain([this] { initializeHistogramPain(); });
        return;
    }
    m_panes.photoInfoOutlineView.initializeHistogramPain();
}

void MainWindowController::changeInformationDisplay() {
    if (!Platform::IsMainThread()) {
        m_dispatcher.PostToMain([this] { changeInformationDisplay(); });
        return;
    }
    PreferenceController* preferences = ControllerPreferences();
    if (preferences == nullptr)
        return;
    // A switch: any value but 0 counts as on and becomes 0, and 0 becomes 1. The pane is told the
    // new state, which is the same as having been off before.
    const bool wasOff = preferences->m_preferenceConfig->InformationDisplayMode.load() == 0;
    m_panes.previewPainView.changeInformationDisplay(wasOff);
    preferences->m_preferenceConfig->InformationDisplayMode.store(wasOff ? 1 : 0);
    preferences->saveConfig();
}

std::string MainWindowController::reservedFileID() const {
    // A lock of its own guards the string, and the caller gets a copy, so the value may be
    // replaced by another thread right after.
    std::lock_guard lock(m_reservedLock);
    return m_reservedFileID;
}

void MainWindowController::setReservedFileID(const std::string& fileID) {
    std::lock_guard lock(m_reservedLock);
    m_reservedFileID = fileID;
}

void MainWindowController::takeSelectionFromPane() {
    // The pane's selection and the member are brought together under the lock that the list
    // builders and the notify host take.
    std::lock_guard lock(m_objectLock);
    selectedThumbnailList.setList(m_panes.thumbnailPainView.getReSelectThumbnailList());
}

std::vector<std::string> MainWindowController::copySelectedList() const {
    return selectedThumbnailList.copySelectedList();
}

std::vector<std::string> MainWindowController::getSelectedFileIDList() const {
    return m_panes.thumbnailPainView.getSelectedFileIDList();
}

std::string MainWindowController::activePreviewFileID() const {
    return m_panes.previewPainView.activePreviewFileID();
}

std::string MainWindowController::editedFileID() const {
    // Without preview commands the active pane's file stands for the edited one. With them the two
    // can differ, for instance while a file is still being taken into the pane.
    return m_previewCommands != nullptr ? m_previewCommands->editedFileID() : activePreviewFileID();
}

int32_t MainWindowController::activePreviewActionMode() const {
    return m_panes.previewPainView.activePreviewActionMode();
}

bool MainWindowController::isShowEnableImage() const {
    return m_panes.previewPainView.isShowEnableImage();
}

bool MainWindowController::isUpdatePreviewButtonHidden() const {
    return m_panes.previewPainView.isUpdatePreviewButtonHidden();
}

bool MainWindowController::isExistValidData() const {
    return m_panes.thumbnailPainView.isExistValidData();
}

bool MainWindowController::isConfirmCropOpen() const {
    return m_crop->isConfirmCropOpen();
}

bool MainWindowController::isCropSizeAlertOpen() const {
    return m_crop->isCropSizeAlertOpen();
}

int32_t MainWindowController::getProcessingStatus() const {
    return m_delegate.processingStatus().getProcessingStatus();
}

bool MainWindowController::isConnected() const {
    ThreadObserveCamera* camera = MainController::GetInstance().GetThreadObserveCamera();
    return camera != nullptr && camera->isConnected();
}

bool MainWindowController::IsPreviewType2() const {
    return MainController::GetInstance().IsPreviewType2();
}

bool MainWindowController::CheckCopiedProfile() const {
    return MainController::GetInstance().CheckCopiedProfile();
}

void MainWindowController::GetHistoryNum(int64_t& maximum, int64_t& current) const {
    MainController::GetInstance().GetHistoryNum(maximum, current);
}

bool MainWindowController::IsCustomSettingSupported() const {
    return MainController::GetInstance().IsCustomSettingSupported();
}

int32_t MainWindowController::GetImageTypeFromFile(const std::string& path) const {
    // The leading colons reach the free function; without them the name would find this method,
    // which would call itself without end.
    return static_cast<int32_t>(::GetImageTypeFromFile(path.c_str()));
}

void MainWindowController::updateMenuState() {
    RequireMainThread("MainWindowController::updateMenuState");
    m_delegate.updateMenuState();
}

void MainWindowController::updateMenuStatus() {
    // The availability object takes this over once it exists. Before that the menus are set
    // directly, and on another thread the call does nothing, since updateMenuState demands the
    // main thread.
    if (m_availability)
        m_availability->updateMenuStatus();
    else if (Platform::IsMainThread())
        updateMenuState();
}

void MainWindowController::statusTurnedIdle() {
    // The menus read the status as it is now, which may no longer be idle, because this turn was
    // posted and runs some time after the job's end.
    updateMenuState();
    // A job that began meanwhile keeps the pane as it wants it.
    if (getProcessingStatus() == ProcessingStatusIdle)
        m_previewCommands->showActiveExifInfo();
}

bool MainWindowController::isMainThread() const {
    return Platform::IsMainThread();
}

void MainWindowController::postToMain(std::function<void()> block) {
    // The block is posted as it is, without the m_alive check of the handlers made in the
    // constructor, so whatever it captures has to outlive its run.
    m_dispatcher.PostToMain(std::move(block));
}

int32_t MainWindowController::previewSplitMode() const {
    return m_panes.previewPainView.splitMode();
}

int32_t MainWindowController::activePreviewIndex() const {
    return m_panes.previewPainView.activePreviewIndex();
}

void MainWindowController::setPreviewIndicatorHidden(int32_t paneIndex, bool hidden) {
    m_panes.previewPainView.setPreviewIndicatorHidden(paneIndex, hidden);
}

bool MainWindowController::isProgressIndicatorViewHidden() const {
    return m_window.isProgressIndicatorViewHidden();
}

void MainWindowController::setProgressIndicatorViewHidden(bool hidden) {
    m_window.setProgressIndicatorViewHidden(hidden);
}

void MainWindowController::setHideSetting(bool hide) {
    m_panes.rawSettingPainView.setHideSetting(hide);
}

void MainWindowController::reloadData() {
    m_panes.rawSettingPainView.reloadData();
}

FileController& MainWindowController::fileRegistry() {
    // The registry lives from the core's start to its end; a window exists only in between.
    static FileController empty;
    FileController* registry = MainController::GetInstance().GetFileController();
    // Callers get a reference in any case and need no null test; lookups in the empty registry
    // find nothing.
    return registry != nullptr ? *registry : empty;
}

void MainWindowController::setEnabledMainWindow(bool enabled) {
    // The two panes are changed in the block handed to the window, not directly, so that they
    // change together with the window's own controls.
    m_window.changeControlsEnabled(enabled, [this, enabled] {
        m_panes.folderSelectOutLineView.setEnabled(enabled);
        m_panes.rawSettingPainView.setSettingListsEnabled(enabled);
    });
}

void MainWindowController::saveCopyImage() {
    m_batches->saveCopyImage();
}

int32_t MainWindowController::previewDisplayMode() const {
    PreferenceController* preferences = ControllerPreferences();
    // Without preferences the mode is 1.
    return preferences != nullptr ? preferences->m_preferenceConfig->PreviewDisplayMode.load() : 1;
}

// The notify host owns no state of the window: its methods pass on to the core or the owner. They
// run on the thread of the notification unless the call itself posts to the main thread.
Dispatcher& MainWindowNotifyHost::dispatcher() {
    return m_owner.dispatcherRef();
}

PreferenceController* MainWindowNotifyHost::preferenceController() {
    return MainController::GetInstance().GetPreferenceController();
}

ThreadObserveFile* MainWindowNotifyHost::folderObserver() {
    return MainController::GetInstance().GetThreadObserveFile();
}

ThreadObserveCamera* MainWindowNotifyHost::cameraMonitor() {
    return MainController::GetInstance().GetThreadObserveCamera();
}

FileController* MainWindowNotifyHost::fileRegistry() {
    return MainController::GetInstance().GetFileController();
}

bool MainWindowNotifyHost::IsCustomSettingSupported() {
    return MainController::GetInstance().IsCustomSettingSupported();
}

int64_t MainWindowNotifyHost::EnumCustomSettings() {
    return MainController::GetInstance().EnumCustomSettings();
}

void MainWindowNotifyHost::ClearCustomSettings() {
    MainController::GetInstance().ClearCustomSettings();
}

// A copy is handed out, so the notification code can work on it while the selection changes.
ThumbnailListData MainWindowNotifyHost::copySelectedList() {
    return m_owner.selectedThumbnailList.copySelectedList();
}

void MainWindowNotifyHost::underSelectionLock(const std::function<void()>& job) {
    // This is the lock of buildThumbnailList and takeSelectionFromPane. A job may build a list
    // inside it, as the thread can take the lock again, and then sees selection and list in step.
    std::lock_guard lock(m_owner.objectLock());
    job();
}

bool MainWindowNotifyHost::isChangedFolder() {
    return m_owner.isChangedFolder();
}

void MainWindowNotifyHost::setIsChangedFolder(bool changed) {
    m_owner.setIsChangedFolder(changed);
}

void MainWindowNotifyHost::setIsFolderSearching(bool searching) {
    m_owner.setIsFolderSearching(searching);
}

void MainWindowNotifyHost::setSelectedFileIDList(const ThumbnailListData& list) {
    m_owner.thumbnailPainView().setSelectedFileIDList(list);
}

void MainWindowNotifyHost::setDataSource(const ThumbnailListData& list, uint64_t number) {
    // The number must be the one loadThumbnailData gave with this list; with it a list overtaken
    // by a newer one is refused. Its reason is an update, as the folder stays the same.
    m_owner.showThumbnailList(list, number, ThumbnailListReason::Update);
}

ThumbnailListData MainWindowNotifyHost::loadThumbnailData(uint64_t& number) {
    // Order and filter are read at the time of the call, so a list built after the user changed
    // them already follows the new ones.
    return m_owner.buildThumbnailList(m_owner.sortOrder, m_owner.filterCondition, number);
}

ThumbnailListData MainWindowNotifyHost::getExistSelectedFileList(const ThumbnailListData& list) {
    // The pane's selection limited to the list, not the list taken for a selection.
    return m_owner.thumbnailListCommands().getExistSelectedFileList(
        m_owner.thumbnailPainView().getReSelectThumbnailList(), list);
}

// The pane moves its progress work to the main thread itself.
void MainWindowNotifyHost::resetProgressNum() {
    m_owner.thumbnailPainView().resetProgressNum();
}

void MainWindowNotifyHost::setProgressNum(int32_t percent) {
    m_owner.thumbnailPainView().setProgressNum(percent);
}

void MainWindowNotifyHost::setProgressHidden(bool hidden) {
    m_owner.thumbnailPainView().setProgressHidden(hidden);
}

void MainWindowNotifyHost::setIsFolderLoading(bool loading) {
    m_owner.thumbnailPainView().setIsFolderLoading(loading);
}

void MainWindowNotifyHost::closeDocMenu() {
    m_owner.thumbnailPainView().closeDocMenu();
}

void MainWindowNotifyHost::updateThumbnailPain(bool rebuildSelection) {
    m_owner.thumbnailListCommands().updateThumbnailPain(rebuildSelection);
}

void MainWindowNotifyHost::updateDisplayThumbnailPain() {
    m_owner.thumbnailListCommands().updateDisplayThumbnailPain();
}

void MainWindowNotifyHost::updateThumbnailPainWithFileID(const std::string& fileID) {
    m_owner.thumbnailListCommands().updateThumbnailPainWithFileID(fileID);
}

bool MainWindowNotifyHost::filtersByRating() {
    // At least no star and at most five let every file through.
    const uint32_t rating = m_owner.filterCondition.load() & 0x7f0000;
    // Bits outside the mask do not matter: 0x400003 is reduced to 0x400000 and answers false,
    // while 0x420000 answers true.
    return rating != 0x400000 && rating != 0x150000;
}

void MainWindowNotifyHost::restoreActiveThumbnail(const std::string& path) {
    m_owner.thumbnailListCommands().restoreActiveThumbnail(path);
}

void MainWindowNotifyHost::selectFallbackFolder(const std::string& folder) {
    m_owner.thumbnailListCommands().selectFallbackFolder(folder);
}

void MainWindowNotifyHost::doCameraConnectedProcess(bool connected) {
    m_owner.cameraCommands().doCameraConnectedProcess(connected);
}

void MainWindowNotifyHost::setCameraName(const std::string& name) {
    // The name is captured by copy, since the block runs later, when the notification's own string
    // may be gone.
    m_owner.postToMain([this, name] { m_owner.window().setCameraName(name); });
}

void MainWindowNotifyHost::resetTitlePainView() {
    m_owner.postToMain([this] { m_owner.window().resetTitlePainView(); });
}

void MainWindowNotifyHost::setBatteryRemain(int64_t bodyBatteryInfo, int64_t bodyBattery2Info,
                                            int64_t gripBatteryInfo, int64_t gripBattery2Info,
                                            int64_t bodyBatteryRatio, int64_t bodyBattery2Ratio,
                                            int64_t gripBatteryRatio, int64_t gripBattery2Ratio) {
    // The eight values are copied into one block, so the window shows the levels and ratios of a
    // single notification together.
    m_owner.postToMain([=, this] {
        m_owner.window().setBatteryRemain(bodyBatteryInfo, bodyBattery2Info, gripBatteryInfo,
                                          gripBattery2Info, bodyBatteryRatio, bodyBattery2Ratio,
                                          gripBatteryRatio, gripBattery2Ratio);
    });
}

void MainWindowNotifyHost::updateFileInfo(const std::string& oldFileID, const std::string& newFileID,
                                          bool redraw) {
    // Handed on directly on the calling thread, so the references have been passed the new ID by
    // the time the call returns.
    m_owner.cameraCommands().updateFileInfo(oldFileID, newFileID, redraw);
}

void MainWindowNotifyHost::closeCopyProfileWindow() {
    m_owner.cameraCommands().closeCopyProfileWindow();
}

void MainWindowNotifyHost::createFavoritesFileIDList(const ThumbnailListData& list) {
    m_owner.cameraCommands().createFavoritesFileIDList(list);
}

void MainWindowNotifyHost::doConvertFavorites() {
    m_owner.cameraCommands().doConvertFavorites();
}

void MainWindowNotifyHost::initializeHistogramPain() {
    m_owner.initializeHistogramPain();
}

void MainWindowNotifyHost::setCameraError(int64_t resultCode, const std::string& errorMsg) {
    m_owner.indicators().setCameraError(resultCode, errorMsg);
}

void MainWindowNotifyHost::refusedChangeDropped(const std::string& fileID) {
    m_owner.previewCommands().refusedChangeDropped(fileID);
}

void MainWindowNotifyHost::storeFileChanged() {
    m_owner.previewCommands().storeFileChanged();
}
