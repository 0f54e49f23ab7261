// What a preview pane uses of the application core, gathered in one place so that the panes can
// run over a core of their own in tests: the file registry, the image slots, the configuration
// and a few calls of the application delegate.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "PreviewGeometrySources.h"

class Dispatcher;
class MainThreadTimers;
class FileController;
class ImageController;
class MainController;
struct PreferenceConfig;

struct PreviewCoreServices {
    FileController* files = nullptr;
    // Where the panes look up a file's facts; null: in `files`.
    const PreviewFileLookup* fileLookup = nullptr;
    ImageController* images = nullptr;
    PreferenceConfig* config = nullptr;
    // Null: every call runs on the caller's thread.
    Dispatcher* dispatcher = nullptr;
    // The application delegate's processing status; idle (1) when unset.
    std::function<int32_t()> processingStatus;
    // Loads a HEIF file's inner image into a slot (the core's image load with the inner-image flag).
    std::function<void(const std::string& fileID, int32_t slot)> loadInnerImage;
    std::function<void()> updateMenuState;
    // A camera is connected: its developed preview replaces an image without sliding.
    std::function<bool()> isCameraConnected;
    // The click and automatic-scrolling timers of the panes; null: clicks are reported at once.
    std::shared_ptr<MainThreadTimers> timers;
    // A named picture of the application's resources.
    std::function<QImage(const std::string& name)> image;

    int32_t ProcessingStatus() const { return processingStatus ? processingStatus() : 1; }
    int64_t InformationDisplayMode() const;
};

// The services over the application's own core; the delegate hooks stay for the main window.
PreviewCoreServices PreviewCoreServicesOf(MainController& controller, Dispatcher* dispatcher);

// The preview geometry's view of the same core.
class PreviewCoreSources : public PreviewFileLookup, public PreviewCropSettings {
public:
    explicit PreviewCoreSources(const PreviewCoreServices& services) : services_(services) {}

    std::optional<PreviewFileFacts> GetFileFacts(const std::string& fileID) const override;
    int64_t CropStyle() const override;
    int64_t StoredCropRatioWidth() const override;
    int64_t StoredCropRatioHeight() const override;

private:
    const PreviewCoreServices& services_;
};
