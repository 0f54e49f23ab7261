/*
 * Joins the profile pane and the settings pane in one view, with the save button, the convert
 * button and the camera name below them. The view is the delegate of both panes and of the split
 * view: it handles some pane events itself and passes most on to its own delegate, with itself as
 * the sender. Changing the file runs through setCurrentFileID, which gives it to the profiles
 * first and reloads both panes last. Whether the profile controls are enabled is worked out from
 * stored flags and the settings pane's greyed state. Slow work goes to the lent queues and returns
 * to the main thread by the dispatcher.
 */
#include "RawSettingPainView.h"

#include "Common/MainThreadCheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "PreferenceController.h"
#include "RawProfileViewWidget.h"
#include "RawSettingExecutor.h"
#include "RawSettingViewWidget.h"

namespace {

// Within the 72 of the convert area the camera name takes 8 to 28 and the button 34 to 62, as
// centerConvertImageButton places them.
constexpr int kConvertAreaHeight = 72;
constexpr int kConvertButtonWidth = 180;
constexpr int kPainButtonHeight = 28;
constexpr int kPainLabelHeight = 20;

// A 1-point grey-60 border on grey 70, drawn by the style sheet.
void setButtonColor(QPushButton* button) {
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgb(70, 70, 70); "
                       "border: 1px solid rgb(60, 60, 60); color: white; padding: 2px 10px; }"
                       "QPushButton:disabled { color: rgb(130, 130, 130); }"));
}

} // namespace

namespace RawSettingPainLayout {

// Shares the height out so that upper, divider and lower add up to it exactly. If both minimums
// were 100, a height of 250 with a divider of 10 and an upper of 200 would leave 40 below; the
// missing 60 comes off the upper, giving 140 and 100.
SplitHeights resizeSplit(double height, double divider, double upperHeight) {
    double upper = std::max(upperHeight, RawSettingPainView::kMinUpperHeight);
    double lower = height - upper - divider;
    // Checked last, so the lower minimum wins: when the height cannot hold both, the upper pane
    // ends below its own minimum.
    if (lower < RawSettingPainView::kMinLowerHeight) {
        upper -= RawSettingPainView::kMinLowerHeight - lower;
        lower = RawSettingPainView::kMinLowerHeight;
    }
    return {upper, lower};
}

// A pane of 300 and a button of 180 give 60. The result is negative when the item is wider than
// the pane, which then overhangs equally on both sides.
double centeredX(double paneWidth, double width) {
    return paneWidth / 2.0 - width / 2.0;
}

// Keeps whole seconds only, so 2500 gives 2 s. A value below 1000, zero and negatives included,
// has no whole second and is raised to 1 ms, which keeps the repeating timer's interval above
// zero.
std::chrono::milliseconds blinkInterval(int64_t milliseconds) {
    const std::chrono::seconds whole(milliseconds / 1000);
    return std::max<std::chrono::milliseconds>(whole, std::chrono::milliseconds(1));
}

QColor cameraNameColor() {
    return UIUtility::grayColor(45);
}

// The colour shown is the whole blink state. Grey turns white and every other colour turns grey,
// so the blink settles into the two colours whatever it starts from.
QColor blinkColorAfter(const QColor& current) {
    return current == cameraNameColor() ? QColor(Qt::white) : cameraNameColor();
}

} // namespace RawSettingPainLayout

// m_services has to be declared before the two panes, whose initialisers read it. The two cores,
// the settings queue, the dispatcher, the timers and the status are dereferenced here and must not
// be null, whereas previewExecutor and jobs may be: the methods that use them test for it.
RawSettingPainView::RawSettingPainView(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)),
      m_profileView(*m_services.profileCore, *m_services.dispatcher, *m_services.status),
      m_settingView(*m_services.settingCore, *m_services.settingsQueue, *m_services.dispatcher,
                    *m_services.timers, *m_services.status),
      m_splitView(new CustomSplitView(Qt::Vertical)), m_saveCustomProfileBtn(new QPushButton),
      m_convertArea(new QWidget), m_lblCameraName(new QLabel(m_convertArea)),
      m_convertImageButton(new QPushButton(m_convertArea)) {
    setObjectName("RawSettingPainView");
    m_profileView.setExecutor(m_services.previewExecutor);
    m_profileView.setDialogs(m_services.dialogs, m_services.updateMenuState);
    m_settingView.setDialogs(m_services.dialogs, m_services.updateMenuState);
    m_profileView.setLayoutRecord(m_services.layout);
    m_profileWidget = new RawProfileViewWidget(m_profileView);
    m_settingWidget = new RawSettingViewWidget(m_settingView);
    m_splitView->setObjectName("RawSettingSplitView");
    m_splitView->addWidget(m_profileWidget);
    m_splitView->addWidget(m_settingWidget);
    // Keeps a drag of the divider from closing a pane completely.
    m_splitView->setChildrenCollapsible(false);
    m_splitView->setStretchFactor(1, 1);
    m_saveCustomProfileBtn->setObjectName("saveCustomProfileBtn");
    m_saveCustomProfileBtn->setFixedHeight(kPainButtonHeight);
    connect(m_saveCustomProfileBtn, &QPushButton::clicked, this,
            [this] { m_profileView.onPushSaveCustomProfile(); });
    m_lblCameraName->setObjectName("lblCameraName");
    m_lblCameraName->setAlignment(Qt::AlignCenter);
    m_convertImageButton->setObjectName("convertImageButton");
    // Reached by Tab; a click leaves the focus where it was, so the arrow keys still step the strip.
    for (QPushButton* button : {m_saveCustomProfileBtn, m_convertImageButton})
        button->setFocusPolicy(Qt::TabFocus);
    m_convertArea->setFixedHeight(kConvertAreaHeight);
    auto* saveRow = new QHBoxLayout;
    saveRow->setContentsMargins(8, 6, 8, 0);
    saveRow->addStretch(1);
    saveRow->addWidget(m_saveCustomProfileBtn);
    // Being this view's layout, it also makes the split view, the save button and the convert
    // area, all created without a parent, children of this view.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_splitView, 1);
    layout->addLayout(saveRow);
    layout->addWidget(m_convertArea);
    // Comes last because it sets texts, colours and positions on the widgets made above.
    initializePrpperty();
}

// Clears the alive flag first, so that a job already posted to the main thread by the custom
// profile update returns without touching the view. The split view is deleted by hand because
// QWidget's own destructor would delete it only after the member panes are gone.
RawSettingPainView::~RawSettingPainView() {
    *m_alive = false;
    // The timer's callback holds a bare pointer to this view, so it must not outlive it.
    if (m_blinkTimer != 0)
        m_services.timers->Cancel(m_blinkTimer);
    // The widgets reach the panes, which are members: they go first.
    delete m_splitView;
    m_profileView.setDelegate(nullptr);
    m_settingView.setDelegate(nullptr);
}

void RawSettingPainView::initializePrpperty() {
    m_profileView.setDelegate(this);
    m_profileView.initializeProperty();
    m_settingView.setDelegate(this);
    m_settingView.initializeProperty();
    m_convertImageButton->setText(Localizer::text("RawSetting_ConvertImageTitle"));
    m_saveCustomProfileBtn->setText(Localizer::text("RawProfile_SAVE_PROFILE"));
    m_splitView->setDelegate(this);
    // Without preferences the blink interval keeps the value it already has. The number is copied,
    // so startBlinkCameraName uses the preference as it was at this call.
    PreferenceController* preferences = MainController::GetInstance().GetPreferenceController();
    if (preferences != nullptr && preferences->m_preferenceConfig != nullptr)
        m_blinkIntervalMs = preferences->m_preferenceConfig->blinkInterval;
    setCameraNameColor(RawSettingPainLayout::cameraNameColor());
    centerConvertImageButton();
}

void RawSettingPainView::setViewColor() {
    UIUtility::setGray110BackgroundColor(this);
    m_settingWidget->setViewColor();
    m_profileWidget->setViewColor();
    setButtonColor(m_convertImageButton);
    setButtonColor(m_saveCustomProfileBtn);
}

void RawSettingPainView::setProfileSectionsOpen(bool userProfiles, bool cameraProfiles) {
    RequireMainThread("RawSettingPainView::setProfileSectionsOpen");
    // The pane gets both states before either button changes, so the reload that the first button
    // sets off already sees the second state too.
    m_profileView.setDisclosureStates(userProfiles, cameraProfiles);
    // The buttons follow; a change reloads the lists.
    m_profileWidget->disclosureUserProfile()->setChecked(userProfiles);
    m_profileWidget->disclosureCameraProfile()->setChecked(cameraProfiles);
}

void RawSettingPainView::closeAlertWindow() {
    RequireMainThread("RawSettingPainView::closeAlertWindow");
    m_profileView.closeAlertWindow();
}

void RawSettingPainView::setCameraName(const std::string& name) {
    RequireMainThread("RawSettingPainView::setCameraName");
    m_lblCameraName->setText(QString::fromStdString(name));
}

// Changes only the text colour in the label's palette. blinkCameraName reads the same role back to
// find out which colour is showing, so the two must go on using WindowText.
void RawSettingPainView::setCameraNameColor(const QColor& color) {
    QPalette palette = m_lblCameraName->palette();
    palette.setColor(QPalette::WindowText, color);
    m_lblCameraName->setPalette(palette);
}

void RawSettingPainView::startBlinkCameraName() {
    RequireMainThread("RawSettingPainView::startBlinkCameraName");
    // The handle is kept so that stopBlinkCameraName and the destructor can cancel the timer; 0
    // stands for no timer. From the resting grey the first tick shows white and the second grey
    // again.
    m_blinkTimer = m_services.timers->ScheduleRepeating(
        RawSettingPainLayout::blinkInterval(m_blinkIntervalMs), [this] { blinkCameraName(); });
}

void RawSettingPainView::blinkCameraName() {
    setCameraNameColor(
        RawSettingPainLayout::blinkColorAfter(m_lblCameraName->palette().color(QPalette::WindowText)));
}

void RawSettingPainView::stopBlinkCameraName() {
    RequireMainThread("RawSettingPainView::stopBlinkCameraName");
    // Clearing the handle keeps a second stop, or the destructor, from cancelling the same timer
    // twice.
    if (m_blinkTimer != 0) {
        m_services.timers->Cancel(m_blinkTimer);
        m_blinkTimer = 0;
    }
    // The blink may have been stopped on white, so the resting grey is set whether or not a timer
    // was running.
    setCameraNameColor(RawSettingPainLayout::cameraNameColor());
}

void RawSettingPainView::centerConvertImageButton() {
    RequireMainThread("RawSettingPainView::centerConvertImageButton");
    // The convert area spans the pane's width from its left edge.
    const double paneWidth = width();
    // For a pane 300 wide the button starts at 60 and the label, 284 wide, at 8. Below a width of
    // 16 the label's width stays at 0 instead of going negative.
    m_convertImageButton->setGeometry(
        static_cast<int>(RawSettingPainLayout::centeredX(paneWidth, kConvertButtonWidth)),
        kPainLabelHeight + 14, kConvertButtonWidth, kPainButtonHeight);
    const int labelWidth = std::max(0, width() - 16);
    m_lblCameraName->setGeometry(static_cast<int>(RawSettingPainLayout::centeredX(paneWidth, labelWidth)), 8,
                                 labelWidth, kPainLabelHeight);
}

// The convert area has no layout of its own, so its label and button must be placed again at every
// new size.
void RawSettingPainView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    centerConvertImageButton();
}

void RawSettingPainView::setControlsEnabled(bool enabled) {
    RequireMainThread("RawSettingPainView::setControlsEnabled");
    // Control by control: a disabled profile pane would keep every control in it disabled when
    // the selection later enables some of them.
    setButtonStates(enabled, enabled);
}

// The wishes for the reflect button and the lists are stored and not applied directly, because
// greying or the window's lock may hold them off for now; showProfileControlsEnabled applies them
// again when either changes. The save, copy and convert buttons are set at once and do not depend
// on greying here.
void RawSettingPainView::setButtonStates(bool profileButtons, bool supportOrwControls) {
    RequireMainThread("RawSettingPainView::setButtonStates");
    setProfileButtonsEnabled(profileButtons);
    m_reflectButtonOn = supportOrwControls;
    m_profileListsOn = supportOrwControls;
    showProfileControlsEnabled();
    m_convertImageButton->setEnabled(supportOrwControls);
}

// Has to run after every change to one of its inputs: the two stored wishes, the lock and the
// greyed state. With the wishes on, the lock closed and nothing greyed, the reflect button is
// enabled and both lists are disabled, since the lock does not count for the button.
void RawSettingPainView::showProfileControlsEnabled() {
    const bool greyed = m_settingView.greyed();
    m_profileWidget->reflectPhotographingConditionsBtn()->setEnabled(m_reflectButtonOn && !greyed);
    // The shown file's verdict and the window's lock each keep the lists off on their own.
    const bool lists = m_profileListsOn && m_listsUnlocked && !greyed;
    m_profileWidget->userProfileView()->setEnabled(lists);
    m_profileWidget->cameraProfileView()->setEnabled(lists);
}

void RawSettingPainView::setProfileButtonsEnabled(bool enabled) {
    RequireMainThread("RawSettingPainView::setProfileButtonsEnabled");
    m_saveCustomProfileBtn->setEnabled(enabled);
    m_profileWidget->customSettingsCopyBtn()->setEnabled(enabled);
}

// The settings table is switched as a whole, but the profile lists go through
// showProfileControlsEnabled, so unlocking does not enable lists that the shown file or the
// greying keeps off.
void RawSettingPainView::setSettingListsEnabled(bool enabled) {
    RequireMainThread("RawSettingPainView::setSettingListsEnabled");
    m_listsUnlocked = enabled;
    showProfileControlsEnabled();
    m_settingWidget->setEnabled(enabled);
}

void RawSettingPainView::setHideSetting(bool hide) {
    RequireMainThread("RawSettingPainView::setHideSetting");
    m_profileView.setHideSetting(hide);
    m_settingView.setHideSetting(hide);
}

void RawSettingPainView::reloadData() {
    RequireMainThread("RawSettingPainView::reloadData");
    m_profileView.reloadData();
    m_settingView.reloadData();
}

// Safe to re-enter only through its two checks. If B is set while the call for A waits, the inner
// call shows B in full; back in the outer call the current file is B and not A, so it returns
// before it can reload for A.
void RawSettingPainView::setCurrentFileID(const std::string& fileID) {
    RequireMainThread("RawSettingPainView::setCurrentFileID");
    // Each question below may wait for the core, serving the event loop: a file set meanwhile has
    // been shown in full, and this one is dropped. Until the profiles have the file, the table
    // paints for the one before.
    m_profileView.setCurrentFileID(fileID);
    if (m_profileView.currentFileID() != fileID)
        return;
    {
        // Held for the assignment alone. The calls after it may serve events and reach
        // currentFileID, which takes the same lock.
        const std::lock_guard lock(m_fileIDLock);
        m_currentFileID = fileID;
    }
    // Without a file the rows and lists grey at once, not only once the rows are read again.
    m_settingView.showGreyed();
    // Asked once here, outside any paint, so that the window has the answer for the file when the
    // table's cells ask while they paint.
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainIsORW(this);
    if (currentFileID() != fileID)
        return;
    reloadData();
}

// Returns a copy made under the lock, because the preview job of the custom profile update asks
// for the file from its executor while the main thread may be setting it.
std::string RawSettingPainView::currentFileID() const {
    const std::lock_guard lock(m_fileIDLock);
    return m_currentFileID;
}

void RawSettingPainView::delegateRawSettingViewKeyDown(RawSettingView*, int key,
                                                       Qt::KeyboardModifiers modifiers) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainKeyDown(this, key, modifiers);
}

void RawSettingPainView::delegateRawSettingViewKeyUp(RawSettingView*, int key) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainKeyUp(this, key);
}

// Without a delegate the answer is no.
bool RawSettingPainView::delegateRawSettingViewIsORW(RawSettingView*) {
    return m_delegate != nullptr && m_delegate->delegateRawSettingPainIsORW(this);
}

// Runs as a job: the selection moves to the custom entry first and then the window is told, both
// on the queue. Without a job queue nothing happens at all. The overload with two flags calls the
// delegate directly instead.
void RawSettingPainView::delegateRawSettingViewRedisplay(RawSettingView*) {
    if (m_services.jobs == nullptr)
        return;
    m_services.jobs->Submit([this] {
        m_profileView.setSelectProfileValue(RawProfileView::kSelectCustom);
        if (m_delegate != nullptr)
            m_delegate->delegateRawSettingPainRedisplay(this);
    });
}

// Works in three stages. The custom entry is selected, the file marked as having an attached
// profile and the profile lists reloaded at once; the preview executor then loads the attached
// profile; last, the main thread reloads the settings table and asks for a new thumbnail, so the
// table is read only after the load. Without a preview executor it ends after the first stage.
void RawSettingPainView::delegateRawSettingViewUpdateCustomProfile(RawSettingView*) {
    m_profileView.setSelectProfileValue(RawProfileView::kSelectCustom);
    MainController& core = MainController::GetInstance();
    if (FileController* registry = core.GetFileController()) {
        HeldRef<PLRFileInfo> info(registry->GetFileInfo(m_profileView.currentFileID()));
        if (info)
            info->m_attachedProfile = 1;
    }
    m_profileView.reloadData();
    if (m_services.previewExecutor == nullptr)
        return;
    // Behind the developments already queued, which decide on their own which file the camera holds.
    m_services.previewExecutor->Submit([this, &core] {
        // The file current when the job runs: a later selection wins.
        core.LoadAttachedProfile(currentFileID(), false);
        // Widgets may be touched only on the main thread, so the reload is posted there. The job
        // holds a weak pointer and does not keep the flag alive: a failed lock means the view is
        // gone, and a false flag means its destructor has begun, even if something else still
        // holds the pointer.
        m_services.dispatcher->PostToMain([this, alive = std::weak_ptr<bool>(m_alive)] {
            const std::shared_ptr<bool> living = alive.lock();
            if (!living || !*living)
                return;
            m_settingView.reloadData();
            if (m_delegate != nullptr)
                m_delegate->delegateRawSettingPainUpdateThumbnail(this);
        });
    });
}

void RawSettingPainView::delegateRawSettingViewRedisplay(RawSettingView*, bool isNeedAttachProfile,
                                                         bool isNeedPreviewImage) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainRedisplay(this, isNeedAttachProfile, isNeedPreviewImage);
}

void RawSettingPainView::delegateRawSettingViewHoverChangeRawSetting(RawSettingView*) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainHoverChangeRawSetting(this);
}

// Always names a file id, which is empty while no file is shown. Unlike the profile pane's
// question below, it does not ask the window.
std::optional<std::string> RawSettingPainView::delegateRawSettingViewEditedFileID(RawSettingView*) {
    return currentFileID();
}

// The flag passed in is not used; showProfileControlsEnabled asks the settings pane for its state.
void RawSettingPainView::delegateRawSettingViewGreyed(RawSettingView*, bool) {
    showProfileControlsEnabled();
}

void RawSettingPainView::delegateRawSettingViewChoiceBegun(RawSettingView*) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainChoiceBegun(this);
}

void RawSettingPainView::delegateRawSettingViewChoiceSettled(RawSettingView*) {
    // Through the jobs, behind a redisplay the choice submitted there.
    if (m_services.jobs == nullptr) {
        if (m_delegate != nullptr)
            m_delegate->delegateRawSettingPainChoiceSettled(this);
        return;
    }
    m_services.jobs->Submit([this] {
        if (m_delegate != nullptr)
            m_delegate->delegateRawSettingPainChoiceSettled(this);
    });
}

void RawSettingPainView::delegateRawSettingViewUpdateThumbnail(RawSettingView*) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainUpdateThumbnail(this);
}

void RawSettingPainView::delegateRawProfileRCNVError(RawProfileView*, int64_t errcode) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainRCNVError(this, errcode);
}

void RawSettingPainView::delegateRawProfilePushUserProfile(RawProfileView*) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainPushUserProfile(this);
}

void RawSettingPainView::delegateRawProfileApplyUserProfile(RawProfileView*, const std::string& folder,
                                                            const std::string& name, int64_t result,
                                                            ApplyStep failedStep) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainApplyUserProfile(this, folder, name, result, failedStep);
}

// The slot of the pane's custom settings is reported to the window as a camera profile.
void RawSettingPainView::delegateRawProfilePushCustomSettings(RawProfileView*, int64_t slot) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainPushCameraProfile(this, slot);
}

void RawSettingPainView::delegateRawProfileApplyCameraProfile(RawProfileView*, int64_t slot, int64_t result) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainApplyCameraProfile(this, slot, result);
}

void RawSettingPainView::delegateRawProfileSetFolderMonitoring(RawProfileView*, bool monitoring) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainSetFolderMonitoring(this, monitoring);
}

void RawSettingPainView::delegateRawProfileCopyToCustomSettings(RawProfileView*, const std::string& folder,
                                                                const std::string& name) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainCopyToCustomSettings(this, folder, name);
}

void RawSettingPainView::delegateRawProfilePushShootingCondition(RawProfileView*) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainPushShootingCondition(this);
}

void RawSettingPainView::delegateRawProfileStepBegun(RawProfileView*) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainStepBegun(this);
}

void RawSettingPainView::delegateRawProfileChoiceRefused(RawProfileView*) {
    // The settings pane is told before the window, so it is already waiting when the window
    // handles the refusal.
    m_settingView.awaitStoreRows();
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainStepRefused(this);
}

// The window's answer comes first, as it may name another file than the one shown; without a
// delegate, or when it gives none, the current file is used.
std::optional<std::string> RawSettingPainView::delegateRawProfileEditedFileID(RawProfileView*) {
    if (m_delegate != nullptr)
        if (std::optional<std::string> edited = m_delegate->delegateRawSettingPainEditedFileID(this))
            return edited;
    return currentFileID();
}

std::optional<std::vector<std::string>> RawSettingPainView::delegateRawProfileSelection(RawProfileView*) {
    return m_delegate != nullptr ? m_delegate->delegateRawSettingPainSelection(this) : std::nullopt;
}

// Ignores the proposed limit and returns the same minimum that resizeSplit keeps, so dragging and
// resizing agree on it.
double RawSettingPainView::constrainMinCoordinate(CustomSplitView&, double, int) {
    return kMinUpperHeight;
}

double RawSettingPainView::constrainMaxCoordinate(CustomSplitView&, double, int) {
    return height() - kMinLowerHeight;
}

bool RawSettingPainView::resizeSubviews(CustomSplitView& splitView) {
    // Takes over only for this view's own split view, and only once both panes are in it, since
    // pane 0 is read below.
    if (splitView.objectName() != QLatin1String("RawSettingSplitView") || splitView.count() < 2)
        return false;
    // From the height chosen for the profiles, which a small window may have squeezed; before any
    // choice, from the height the pane has.
    const double upper = splitView.hasChosenLengths() ? splitView.chosenPaneFrames()[0].frame.height()
                                                      : splitView.widget(0)->height();
    const RawSettingPainLayout::SplitHeights heights =
        RawSettingPainLayout::resizeSplit(splitView.height(), splitView.handleWidth(), upper);
    splitView.setPaneLengths({heights.upper, heights.lower});
    return true;
}
