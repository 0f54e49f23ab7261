#include "MainWindowPreview.h"

#include "DebugLog.h"
#include "Dispatcher.h"
#include "ImageController.h"
#include "MainController.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "FileController.h"
#include "Views/PreviewPain/PreviewView.h"

namespace {

// The single-pane preview shows every image in slot 0.
constexpr int32_t kPreviewSlot = 0;

} // namespace

// --- The pane container -------------------------------------------------------------------------

void MainWindowPreviewPane::setActionMode(int32_t mode) {
    m_actionMode = mode;
    m_widget.container().setActionMode(mode);
}

void MainWindowPreviewPane::setSplitMode(int32_t mode) {
    m_widget.container().setSplitMode(mode);
}

int32_t MainWindowPreviewPane::splitMode() const {
    return m_widget.container().splitMode();
}

int32_t MainWindowPreviewPane::activePreviewIndex() const {
    return m_widget.container().activePreviewIndex();
}

void MainWindowPreviewPane::setScaleValue(int32_t step) {
    m_scale = step;
    m_widget.container().setScaleValue(step);
}

std::string MainWindowPreviewPane::activePreviewFileID() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane != nullptr ? pane->currentfileID() : std::string();
}

bool MainWindowPreviewPane::isShowEnableImage() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane != nullptr && pane->isShowEnableImage();
}

// --- The active thumbnail's image ---------------------------------------------------------------

MainWindowPreviewCommands::MainWindowPreviewCommands(PreviewPainWidget& widget, Services services)
    : m_widget(widget), m_services(std::move(services)) {
    m_widget.container().setDelegate(this);
}

MainWindowPreviewCommands::~MainWindowPreviewCommands() {
    m_alive->store(false);
    m_widget.container().setDelegate(nullptr);
}

void MainWindowPreviewCommands::delegateThumbnailPainActiveThumbnail(ThumbnailPainView*,
                                                                     const std::string& fileID) {
    if (fileID == m_activeFileID)
        return;
    showImage(fileID);
}

void MainWindowPreviewCommands::updatePreviewImage() {
    const std::vector<std::string> selected =
        m_services.selectedFileIDs ? m_services.selectedFileIDs() : std::vector<std::string>();
    showImage(selected.empty() ? std::string() : selected.front());
}

void MainWindowPreviewCommands::showImage(const std::string& fileID) {
    m_activeFileID = fileID;
    const uint64_t request = ++m_latestRequest;
    if (fileID.empty()) {
        m_widget.container().clearAllPreviewImage();
        m_widget.refreshPanes();
        return;
    }
    // What the worker needs of the window is read here, on the main thread.
    const bool connected = m_services.isCameraConnected && m_services.isCameraConnected();
    const int32_t mode = m_services.previewImageMode ? m_services.previewImageMode() : 0;
    m_loader.Submit(
        [this, request, fileID, connected, mode] { loadImage(request, fileID, connected, mode); });
}

void MainWindowPreviewCommands::loadImage(uint64_t request, const std::string& fileID, bool cameraConnected,
                                          int32_t previewMode) {
    // A newer selection makes this one moot: skip the load, the newer one follows.
    if (request != m_latestRequest.load() || m_services.core == nullptr)
        return;
    MainController& core = *m_services.core;
    bool orw = false;
    if (PLRFileInfo* info = core.GetFileController()->GetFileInfo(fileID)) {
        orw = info->m_fileType == PLR_FILE_ORW;
        info->Release();
    }
    bool sizeChanged = false;
    int64_t result = 0;
    if (orw && cameraConnected) {
        result = core.PreviewImage(fileID, kPreviewSlot, previewMode, &sizeChanged, false);
    } else {
        result = core.LoadImage(fileID, kPreviewSlot, &sizeChanged, 0);
    }
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    auto step = [this, alive, request, fileID, result] {
        if (alive->load())
            display(request, fileID, result);
    };
    if (m_services.dispatcher != nullptr)
        m_services.dispatcher->PostToMain(std::move(step));
    else
        step();
}

void MainWindowPreviewCommands::display(uint64_t request, const std::string& fileID, int64_t result) {
    if (request != m_latestRequest.load())
        return;
    PreviewPainView& container = m_widget.container();
    if (result != 0) {
        PLR_TRACE_LOG("preview load failed %lld", static_cast<long long>(result));
        container.clearAllPreviewImage();
        m_widget.refreshPanes();
        return;
    }
    PLRImageInfo* image = m_services.core->GetImageController()->GetSlotImage(kPreviewSlot);
    container.setImageDataAtIndex(image, kPreviewSlot, fileID);
    if (image != nullptr)
        image->Release();
    m_widget.refreshPanes();
}
