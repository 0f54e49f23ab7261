// The main window's side of the preview's layout, zoom and mouse tool: the user's choice of a split
// mode guarded by the processing status, the development a before/after layout needs, the zoom
// kept in step in the container, the toolbar and the menus, and the cursor position fed to the
// histogram pane from a worker. Plain C++ over the pane interfaces; main thread unless said.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "MainWindowPanes.h"
#include "Views/RawSettingPain/MainThreadTimers.h"

class Dispatcher;
class MainController;
class ProcessingStatus;

class MainWindowSplitZoom {
public:
    // The RAW size and Exif orientation of the file the camera holds.
    struct SentFileShape {
        int64_t width = -1;
        int64_t height = -1;
        int32_t rotation = 1;
    };
    // The histogram pane's cursor; any thread.
    using CursorSink = std::function<void(double x, double y)>;

    struct Services {
        IPreviewPainView* preview = nullptr;
        IToolbarView* toolbar = nullptr;
        ProcessingStatus* status = nullptr;
        Dispatcher* dispatcher = nullptr;
        MainThreadTimers* timers = nullptr;
        std::function<bool()> isMainThread;
        // The main window's before/after members.
        bool* isNeedSetBeforeImage = nullptr;
        int64_t* prevOrwWidth = nullptr;
        int64_t* prevOrwHeight = nullptr;
        int32_t* prevImageRotate = nullptr;
        // The histogram pane shows the image of an image slot.
        std::function<void(int32_t slot)> showHistogramOfSlot;
        // The slot holds no image, or a preview developed with image-quality priority.
        std::function<bool(int32_t slot)> slotNeedsDevelopment;
        std::function<void()> doForcedPreviewImage;
        std::function<void()> doPreviewImageIfNessary;
        // Nothing when no file was sent or its record is gone.
        std::function<std::optional<SentFileShape>()> sentFileShape;
        std::function<void()> leaveCropMode;
        std::function<void()> closeTooltip;
        // The View menu's zoom items; the whole menu state.
        std::function<void(int32_t stepId)> updateMenuScaleVal;
        std::function<void()> updateMenuStatus;
        std::function<void()> changeInformationDisplay;
        // The window's progress indicator, then the panes' indicators.
        std::function<void(bool hidden)> setProgressIndicatorViewHidden;
        std::function<void(bool hidden, bool multiple)> setPreviewIndicatorHidden;
        // Read on the main thread, called on the worker.
        std::function<CursorSink()> histogramCursor;
    };
    static constexpr std::chrono::milliseconds kSplitButtonDelay{200};

    explicit MainWindowSplitZoom(Services services);
    ~MainWindowSplitZoom();
    MainWindowSplitZoom(const MainWindowSplitZoom&) = delete;
    MainWindowSplitZoom& operator=(const MainWindowSplitZoom&) = delete;

    // The View menu's zoom items, once the menus reach this window.
    void setMenuScaleHandler(std::function<void(int32_t stepId)> handler) {
        m_services.updateMenuScaleVal = std::move(handler);
    }

    // A split button's mode or a View-menu item's tag; -1 and unknown modes are ignored.
    void didSelectPreviewPainSplitMode(int32_t mode);
    void setSplitMode(int32_t mode);
    // Any thread.
    void updateBAButtonState(bool enabled);
    void delegatePreviewPainFinishScreenAnimation();

    void setScaleValue(int32_t stepId);
    // Any thread; off the main thread the whole menu state is refreshed instead.
    void updateMenuScaleValue(int32_t stepId);
    void onViewScale(int32_t stepId);
    void onStepZoom();
    void onStepOut();
    void onClearImage();

    void didSelectPreviewActionMode(const std::string& identifier) { setPreviewActionMode(identifier); }
    // "zoomin" 3, "zoomout" 2, anything else the hand (4).
    void setPreviewActionMode(const std::string& identifier);

    void delegatePreviewPainChangeShowFilename();
    void delegatePreviewPainSetHiddenProgress(bool hidden);
    void delegatePreviewPainMouseMove(double x, double y);
    void moveMousePreviewPain(double x, double y);
    static std::pair<double, double> convertCursorPointForHeif(double x, double y) { return {x, y}; }
    void delegatePreviewPainMouseExited();

private:
    // Without a dispatcher every call runs where it is made.
    bool onMainThread() const {
        return !m_services.isMainThread || m_services.dispatcher == nullptr || m_services.isMainThread();
    }
    void clearNeedSetBeforeImage();

    Services m_services;
    MainThreadTimers::TimerId m_enableTimer = 0;
    // Cleared when this object goes, so that re-posted calls do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The RAW size and Exif orientation of the file, from the file registry and the file itself
// (orientation 1 when the file cannot be read, 0 when it gives none); nothing for an empty file ID
// or a record that is gone.
std::optional<MainWindowSplitZoom::SentFileShape> FileShapeOf(MainController& core,
                                                              const std::string& fileID);
// The same of the file the camera holds.
std::optional<MainWindowSplitZoom::SentFileShape> SentFileShapeOf(MainController& core);
