// The crop commands' host over the main window controller and the application core.
#include <memory>

#include "DebugLog.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "MainController.h"
#include "MainWindowController.h"
#include "MainWindowCrop.h"
#include "MainWindowIndicators.h"
#include "PLRFileInfo.h"
#include "PreferenceController.h"
#include "ProcessingStatus.h"
#include "RCNV.h"
#include "ThreadObserveCamera.h"
#include "ThreadObserveFile.h"

namespace {

// Hands the crop commands' requests to the controller's views and services, or to the application
// core behind MainController::GetInstance(). It keeps a reference to the controller and no state
// of its own, so the controller has to outlive it. The observer threads, the file registry and the
// preferences are looked up again at each call and may be null.
class ControllerCropHost : public MainWindowCropHost {
public:
    explicit ControllerCropHost(MainWindowController& controller) : m_controller(controller) {}

    int32_t processingStatus() const override { return m_controller.getProcessingStatus(); }
    void setProcessingStatus(int32_t status) override {
        m_controller.delegate().processingStatus().setProcessingStatus(status);
    }
    void updateMenuStatus() override { m_controller.updateMenuStatus(); }
    // Without a camera thread an empty token comes back, so the caller can hold and drop the
    // result the same way in both cases.
    PauseToken pauseCameraMonitor() override {
        ThreadObserveCamera* camera = MainController::GetInstance().GetThreadObserveCamera();
        return camera != nullptr ? camera->pauseToken() : PauseToken();
    }
    PauseToken pauseFolderObserver() override {
        ThreadObserveFile* observer = MainController::GetInstance().GetThreadObserveFile();
        return observer != nullptr ? observer->PauseObserveToken() : PauseToken();
    }
    void setFolderMonitoring(bool on) override {
        m_controller.folderSelectOutLineView().setFolderMonitoring(on);
    }
    void setSettingListsEnabled(bool enabled) override {
        m_controller.rawSettingPainView().setSettingListsEnabled(enabled);
    }
    bool isThumbnailLoadProgressVisible() const override {
        return m_controller.thumbnailPainView().isLoadProgressVisible();
    }
    // The flag is a hide flag in spite of the method's name, and goes on to the thumbnail view
    // unchanged.
    void showThumbnailProgressIndicator(bool hide) override {
        m_controller.thumbnailPainView().showProgressIndicator(hide);
    }
    // Both conditions must hold, and availability is asked only in the idle status, as && stops at
    // the first false. In another status the profile buttons go off whatever the active files are.
    void setEnabledProfilePain(int32_t status) override {
        m_controller.rawSettingPainView().setProfileButtonsEnabled(
            status == ProcessingStatusIdle &&
            m_controller.availability().isActiveImagesSupportedAndHasProfile());
    }
    void setEnabledThumbnailPain(int32_t status) override {
        m_controller.thumbnailListCommands().setEnabledThumbnailPain(status);
    }
    bool isActiveImageSupportedCrop() const override {
        return m_controller.availability().isActiveImageSupportedCrop();
    }
    // The style goes into the configuration in memory before saveConfig; the other order would
    // save the previous style.
    void saveCropStyle(int64_t style) override {
        PreferenceController* preferences = MainController::GetInstance().GetPreferenceController();
        if (preferences == nullptr)
            return;
        preferences->m_preferenceConfig->CropStyle.store(style);
        preferences->saveConfig();
    }
    std::optional<CropSourceFile> cropSourceFile(const std::string& fileID) const override {
        FileController* registry = MainController::GetInstance().GetFileController();
        if (registry == nullptr || fileID.empty())
            return std::nullopt;
        PLRFileInfo* info = registry->GetFileInfo(fileID);
        if (info == nullptr)
            return std::nullopt;
        // Name and path are copied before Release, after which the record must not be touched.
        // GetFileInfo hands out a counted reference, so the path that got a record has to give it
        // back.
        CropSourceFile file{info->m_fileName, info->getFilePath()};
        info->Release();
        return file;
    }
    int64_t cropImage(const std::string& sourcePath, const std::string& outputPath, int64_t width,
                      int64_t height, const CropAreaValues& area, double angle) override {
        // Zeroed first, so that a field of the library's record that is not set below carries no
        // stray value.
        _RCNV_CropArea record{};
        record.lX = area.x;
        record.lY = area.y;
        record.lLlength_H = area.width;
        record.lLength_V = area.height;
        return MainController::GetInstance().CropImage(sourcePath, outputPath, width, height, record, angle);
    }
    int64_t cropWriteRefusal(const std::string& outputPath) override {
        return MainController::GetInstance().ImageWriteRefusal(outputPath);
    }
    void runInBackground(std::function<void()> job) override {
        m_controller.dispatcherRef().PostToBackground(std::move(job));
    }
    void postToMain(std::function<void()> job) override {
        m_controller.dispatcherRef().PostToMain(std::move(job));
    }
    void showAttentionDialog(DialogRequest request) override {
        m_controller.indicators().showAttentionRequest(std::move(request));
    }
    void clearPreviewImageAndRAWSettings() override {
        m_controller.previewCommands().clearPreviewImageAndRAWSettings();
    }
    void reloadSettingsPanel() override { m_controller.reloadData(); }
    void updatePreviewImage() override { m_controller.previewCommands().updatePreviewImage(); }
    ScreenPoint mouseLocation() const override { return m_controller.window().mouseLocation(); }
    ScreenFrames mainWindowScreen() const override {
        const std::vector<ScreenFrames> screens = m_controller.window().screens();
        if (screens.empty())
            return {};
        // The index is clamped to the last screen: with two screens an index of 5 gives screen 1.
        // The empty check has to come first, as size() - 1 of an empty list wraps to a huge number
        // and would let the index through.
        return screens[std::min(m_controller.window().mainScreenIndex(), screens.size() - 1)];
    }
    ScreenRect previewPainFrame() const override { return m_controller.window().previewPainFrame(); }

private:
    MainWindowController& m_controller;
};

} // namespace

// The host's class is local to this file, so callers get it here as the interface. They own the
// result and must drop it before the controller goes.
std::unique_ptr<MainWindowCropHost> MakeMainWindowCropHost(MainWindowController& controller) {
    return std::make_unique<ControllerCropHost>(controller);
}
