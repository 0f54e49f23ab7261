#include "RawSettingPainView.h"

#include <QVBoxLayout>
#include <mutex>

#include "Common/UIUtility.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "RawProfileViewWidget.h"
#include "RawSettingExecutor.h"
#include "RawSettingViewWidget.h"

RawSettingPainView::RawSettingPainView(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)),
      m_profileView(*m_services.profileCore, *m_services.dispatcher, *m_services.status),
      m_settingView(*m_services.settingCore, *m_services.settingsQueue, *m_services.dispatcher,
                    *m_services.timers, *m_services.status),
      m_splitView(new CustomSplitView(Qt::Vertical)) {
    setObjectName("RawSettingPainView");
    m_profileView.setExecutor(m_services.jobs);
    m_profileView.setDialogs(m_services.dialogs, m_services.updateMenuState);
    m_settingView.setDialogs(m_services.dialogs, m_services.updateMenuState);
    m_profileView.setLayoutRecord(m_services.layout);
    m_profileWidget = new RawProfileViewWidget(m_profileView);
    m_settingWidget = new RawSettingViewWidget(m_settingView);
    m_splitView->setObjectName("RawSettingSplitView");
    m_splitView->addWidget(m_profileWidget);
    m_splitView->addWidget(m_settingWidget);
    m_splitView->setChildrenCollapsible(false);
    m_splitView->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitView);
    initializePrpperty();
}

RawSettingPainView::~RawSettingPainView() {
    *m_alive = false;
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
    m_splitView->setDelegate(this);
}

void RawSettingPainView::setViewColor() {
    UIUtility::setGray110BackgroundColor(this);
    m_settingWidget->setViewColor();
}

void RawSettingPainView::setControlsEnabled(bool enabled) {
    m_profileWidget->setEnabled(enabled);
}

void RawSettingPainView::setSettingListsEnabled(bool enabled) {
    m_profileWidget->setEnabled(enabled);
    m_settingWidget->setEnabled(enabled);
}

void RawSettingPainView::setHideSetting(bool hide) {
    m_profileView.setHideSetting(hide);
    m_settingView.setHideSetting(hide);
}

void RawSettingPainView::reloadData() {
    m_profileView.reloadData();
    m_settingView.reloadData();
}

void RawSettingPainView::setCurrentFileID(const std::string& fileID) {
    m_profileView.setCurrentFileID(fileID);
    {
        const std::lock_guard lock(m_fileIDLock);
        m_currentFileID = fileID;
    }
    reloadData();
}

std::string RawSettingPainView::currentFileID() const {
    const std::lock_guard lock(m_fileIDLock);
    return m_currentFileID;
}

void RawSettingPainView::delegateRawSettingViewKeyDown(RawSettingView*, int key) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainKeyDown(this, key);
}

void RawSettingPainView::delegateRawSettingViewKeyUp(RawSettingView*, int key) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainKeyUp(this, key);
}

bool RawSettingPainView::delegateRawSettingViewIsORW(RawSettingView*) {
    return m_delegate != nullptr && m_delegate->delegateRawSettingPainIsORW(this);
}

void RawSettingPainView::delegateRawSettingViewRedisplay(RawSettingView*) {
    if (m_services.jobs == nullptr)
        return;
    m_services.jobs->Submit([this] {
        m_profileView.setSelectProfileValue(RawProfileView::kSelectCustom);
        if (m_delegate != nullptr)
            m_delegate->delegateRawSettingPainRedisplay(this);
    });
}

void RawSettingPainView::delegateRawSettingViewUpdateCustomProfile(RawSettingView*) {
    m_profileView.setSelectProfileValue(RawProfileView::kSelectCustom);
    MainController& core = MainController::GetInstance();
    if (FileController* registry = core.GetFileController()) {
        HeldRef<PLRFileInfo> info(registry->GetFileInfo(m_profileView.currentFileID()));
        if (info)
            info->m_attachedProfile = 1;
    }
    m_profileView.reloadData();
    if (m_services.jobs == nullptr)
        return;
    m_services.jobs->Submit([this, &core] {
        // The file current when the job runs: a later selection wins.
        core.LoadAttachedProfile(currentFileID(), false);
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
                                                            const std::string& name, int64_t result) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingPainApplyUserProfile(this, folder, name, result);
}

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

double RawSettingPainView::constrainMinCoordinate(CustomSplitView&, double, int) {
    return kMinUpperHeight;
}

double RawSettingPainView::constrainMaxCoordinate(CustomSplitView&, double, int) {
    return height() - kMinLowerHeight;
}
