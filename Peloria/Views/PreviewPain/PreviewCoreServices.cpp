/*
 * Connects the preview panes to the application core. PreviewCoreServicesOf gathers controllers
 * and wraps core calls in callbacks, and PreviewCoreSources answers the geometry's questions from
 * those services, with fallbacks where one is absent. The callbacks hold a reference to the
 * controller, and the sources one to the services, so both must outlive their users.
 */
#include "PreviewCoreServices.h"

#include "Common/UIUtility.h"
#include "FileController.h"
#include "ImageController.h"
#include "MainController.h"
#include "PreferenceController.h"
#include "ThreadObserveCamera.h"
#include "Views/RawSettingPain/MainThreadTimers.h"

int64_t PreviewCoreServices::InformationDisplayMode() const {
    return config != nullptr ? static_cast<int64_t>(config->InformationDisplayMode) : 0;
}

PreviewCoreServices PreviewCoreServicesOf(MainController& controller, Dispatcher* dispatcher) {
    PreviewCoreServices services;
    services.files = controller.GetFileController();
    services.images = controller.GetImageController();
    if (PreferenceController* preferences = controller.GetPreferenceController())
        services.config = preferences->m_preferenceConfig;
    services.dispatcher = dispatcher;
    services.loadInnerImage = [&controller](const std::string& fileID, int32_t slot) {
        // LoadImage reports a size change through this; the callback discards it.
        bool sizeChanged = false;
        controller.LoadImage(fileID, slot, &sizeChanged, 1);
    };
    services.image = [](const std::string& name) { return UIUtility::image(name); };
    services.timers = std::make_shared<QtMainThreadTimers>();
    services.isCameraConnected = [&controller] {
        ThreadObserveCamera* camera = controller.GetThreadObserveCamera();
        return camera != nullptr && camera->isConnected();
    };
    return services;
}

std::optional<PreviewFileFacts> PreviewCoreSources::GetFileFacts(const std::string& fileID) const {
    // An empty pane is laid out inside Qt's resize passes, which a wait for the registry would
    // interrupt to serve the event loop.
    if (fileID.empty())
        return std::nullopt;
    // A lookup that is set has the final word: when it finds nothing, the file controller is not
    // asked.
    if (services_.fileLookup != nullptr)
        return services_.fileLookup->GetFileFacts(fileID);
    if (services_.files == nullptr)
        return std::nullopt;
    PLRFileInfo* info = services_.files->GetFileInfo(fileID);
    if (info == nullptr)
        return std::nullopt;
    // The values are copied out before Release, after which info must not be used.
    PreviewFileFacts facts{info->m_fileType, info->m_rawWidth, info->m_rawHeight};
    info->Release();
    return facts;
}

int64_t PreviewCoreSources::CropStyle() const {
    return services_.config != nullptr ? static_cast<int64_t>(services_.config->CropStyle) : 0;
}

// Without a configuration the stored ratio is 1 to 1, so neither side is 0.
int64_t PreviewCoreSources::StoredCropRatioWidth() const {
    return services_.config != nullptr ? static_cast<int64_t>(services_.config->CropRatioWidth) : 1;
}

int64_t PreviewCoreSources::StoredCropRatioHeight() const {
    return services_.config != nullptr ? static_cast<int64_t>(services_.config->CropRatioHeight) : 1;
}
