// The load-and-develop sequence of the preview: which file is shown, one sequence at a time with the
// newest file chosen meanwhile waiting, the file's own image first and the camera's development
// after it. Every library step runs on the one preview executor in request order; what it needs of
// the panes is read on the main thread when the request is made, and every display step is posted
// back to the main thread.
// Before any Qt header: Qt defines "slots" as a keyword.
#include "TestLogger.h"

#include "MainWindowPreview.h"

#include <cmath>
#include <cstring>
#include <utility>

#include <QBuffer>
#include <QImage>

#include "ActiveImageRecollection.h"
#include "Common/ImageDecoder.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "ImageController.h"
#include "ImageUtility.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "MainWindowController.h"
#include "MainWindowCrop.h"
#include "MainWindowSplitZoom.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "PreferenceController.h"
#include "PreviewExecutor.h"
#include "ProcessingStatus.h"
#include "RCNV.h"
#include "Views/PreviewPain/PreviewView.h"

namespace {

// Aspect ratios closer than this count as the same picture shape.
constexpr float kAspectTolerance = 0.01f;
constexpr int64_t kProfileCustomSettings = -200;
constexpr int64_t kProfileShootingConditions = -100;

bool SequenceIsBeforeAfter(int32_t split) {
    return split == 1 || split == 2;
}

// Both aspect ratios of a shown picture and an image, or false when either has no area.
bool AspectDiffers(const QImage& shown, double width, double height) {
    if (shown.isNull() || shown.height() == 0 || height <= 0.0 || width <= 0.0)
        return false;
    const float shownRatio = static_cast<float>(shown.width()) / static_cast<float>(shown.height());
    const float imageRatio = static_cast<float>(width / height);
    return std::fabs(shownRatio - imageRatio) > kAspectTolerance;
}

// Replaces a HEIF slot image's bytes with its inner JPEG turned upright; nothing when it has none or
// once *stop turns true.
void MakeUprightJpeg(PLRImageInfo* image, const std::atomic<bool>* stop) {
    HeldRef<PLRImageInfo> inner(new PLRImageInfo);
    if (!inner->SetImageBuffer(const_cast<uint8_t*>(image->GetImageBuffer()), image->GetImageBufferSize(),
                               true) ||
        !GetHeifInnerJpg(inner.get()))
        return;
    ImageDecoder::Options options;
    options.stop = stop;
    const QImage upright = ImageDecoder::Decode(inner->GetImageBuffer(), inner->GetImageBufferSize(), options);
    if (upright.isNull())
        return;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!upright.save(&buffer, "JPEG"))
        return;
    image->SetImageBuffer(reinterpret_cast<uint8_t*>(jpeg.data()), static_cast<uint64_t>(jpeg.size()), true);
}

// Counts a step in progress for as long as it lives.
struct Counted {
    explicit Counted(int32_t& count) : m_count(count) { ++m_count; }
    ~Counted() { --m_count; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    int32_t& m_count;
};

} // namespace

MainWindowPreviewCommands::MainWindowPreviewCommands(PreviewPainWidget& widget, Services services)
    : m_widget(widget), m_services(std::move(services)), m_paneServices(widget.container().services()),
      m_ownLoader(m_services.executor == nullptr ? std::make_unique<PreviewExecutor>() : nullptr),
      m_loader(m_services.executor != nullptr ? m_services.executor : m_ownLoader.get()) {
    m_widget.container().setDelegate(this);
}

MainWindowPreviewCommands::~MainWindowPreviewCommands() {
    // Jobs still queued on the executor and posted display steps see this and do nothing.
    m_alive->store(false);
    m_widget.container().setDelegate(nullptr);
}

void MainWindowPreviewCommands::shutDown() {
    m_alive->store(false);
    m_decodeStop->store(true);
    m_sequenceStop->store(true);
    // The running job may wait for a main-thread step of the library's notifications: the drain
    // serves the event loop meanwhile.
    m_loader->drain();
}

void MainWindowPreviewCommands::submitPreviewJob(std::function<void()> job) {
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    m_loader->Submit([alive, job = std::move(job)] {
        if (alive->load())
            job();
    });
}

void MainWindowPreviewCommands::runAfterDevelopments(std::function<std::function<void()>()> job) {
    submitPreviewJob([this, job = std::move(job)] {
        if (std::function<void()> then = job())
            postMain(std::move(then));
    });
}

void MainWindowPreviewCommands::postMain(std::function<void()> step) {
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    auto guarded = [alive, step = std::move(step)] {
        if (alive->load())
            step();
    };
    if (m_services.dispatcher != nullptr)
        m_services.dispatcher->PostToMain(std::move(guarded));
    else
        guarded();
}

// --- Small services -------------------------------------------------------------------------------

void MainWindowPreviewCommands::setStatus(int32_t status) {
    if (m_services.owner != nullptr)
        m_services.owner->delegate().processingStatus().setProcessingStatus(status);
}

int32_t MainWindowPreviewCommands::status() const {
    return m_services.owner != nullptr ? m_services.owner->getProcessingStatus() : ProcessingStatusIdle;
}

void MainWindowPreviewCommands::setIndicatorVisibility(bool hide, bool multiple) {
    if (m_services.owner != nullptr)
        m_services.owner->indicators().setIndicatorVisibility(hide, multiple);
}

bool MainWindowPreviewCommands::backgroundJobRuns() const {
    return m_services.isBackgroundJobRunning && m_services.isBackgroundJobRunning();
}

void MainWindowPreviewCommands::updateMenuStatus() {
    if (m_services.owner != nullptr)
        m_services.owner->updateMenuStatus();
}

void MainWindowPreviewCommands::reloadSettings() {
    if (m_services.reloadSettings)
        m_services.reloadSettings();
}

void MainWindowPreviewCommands::reportError(int64_t code, const std::string& fileID) {
    if (m_services.owner == nullptr || m_services.core == nullptr)
        return;
    HeldRef<PLRFileInfo> file(m_services.core->GetFileController()->GetFileInfo(fileID));
    if (file)
        m_services.owner->indicators().setCameraError(code, file->getFilePath());
}

void MainWindowPreviewCommands::setActiveUpdateButtonHidden(bool hidden) {
    if (PreviewView* pane = m_widget.container().getActivePreview()) {
        pane->setUpdatePreviewButtonHidden(hidden);
        m_widget.refreshPanes();
    }
}

bool MainWindowPreviewCommands::isSupported(const std::string& fileID) const {
    return m_services.owner != nullptr && m_services.owner->isContainsSupportOrw({fileID});
}

bool MainWindowPreviewCommands::isOnDemand(PLRFileInfo* file) const {
    if (m_services.core != nullptr && m_services.core->IsPreviewType2())
        return true;
    return file != nullptr && file->isMultiRawOrw();
}

// --- Coordination (main thread) -------------------------------------------------------------------

void MainWindowPreviewCommands::delegateThumbnailPainChoseSelected(ThumbnailPainView* pane,
                                                                   const std::string& fileID) {
    if (editedFileID().empty())
        delegateThumbnailPainActiveThumbnail(pane, fileID);
}

void MainWindowPreviewCommands::delegateThumbnailPainActiveThumbnail(ThumbnailPainView*,
                                                                     const std::string& fileID) {
    MainWindowController* owner = m_services.owner;
    if (owner == nullptr)
        return;
    if (!owner->currentProcessingFileID.empty()) {
        reserveFile(fileID);
        return;
    }
    owner->setReservedFileID(std::string());
    if (fileID.empty())
        return;
    PreviewView* active = m_widget.container().getActivePreview();
    if (active == nullptr || active->currentfileID() != fileID)
        owner->isNeedPreviewUpdate = true;
    execPreview(fileID);
    const int32_t current = status();
    if (current == ProcessingStatusCropMode || current == ProcessingStatusCropModeReserved)
        owner->crop().didChangePreviewPainCropMode();
    if (m_services.core == nullptr)
        return;
    HeldRef<PLRFileInfo> file(m_services.core->GetFileController()->GetFileInfo(fileID));
    if (file) {
        saveActiveThumbnail(file->getFilePath());
        if (!owner->availability().isActiveImageSupportedCrop())
            owner->toolbarView().setHiddenCropControl(true);
    }
}

void MainWindowPreviewCommands::execPreview(const std::string& fileID) {
    if (m_services.setCurrentFileID)
        m_services.setCurrentFileID(fileID);
    if (MainWindowController* owner = m_services.owner) {
        owner->takeSelectionFromPane();
        setRawSettinrPainButtonState();
    }
    updateMenuStatus();
    updatePreviewImage();
}

void MainWindowPreviewCommands::setRawSettinrPainButtonState() {
    if (m_services.owner != nullptr)
        m_services.owner->setRawSettinrPainButtonState();
}

void MainWindowPreviewCommands::updatePreviewImage() {
    PLR_TRACE();
    MainWindowController* owner = m_services.owner;
    if (owner == nullptr || m_services.core == nullptr)
        return;
    if (restoreAfterConversion())
        return;
    PreviewView* active = m_widget.container().getActivePreview();
    // A pane that was given its file while the registry held no record of it (a folder's files let
    // go during the display) shows the error, not the file: the file, registered again, is loaded.
    const std::string shownID =
        active != nullptr && active->overlays().imgErrorHidden ? active->currentfileID() : std::string();
    const std::vector<std::string> selected =
        m_services.selectedFileIDs ? m_services.selectedFileIDs() : std::vector<std::string>();
    if (selected.empty() || selected.front() == shownID) {
        // A pane made active shows its file already: only the edited file moves to it.
        if (!selected.empty() &&
            (shownID != m_activeFileID || isOutdated(m_widget.container().activePreviewIndex(), shownID)))
            takeShownFile(shownID);
        else
            reloadSettings();
        return;
    }
    const std::string& fileID = selected.front();
    owner->isNeedSetBeforeImage = SequenceIsBeforeAfter(m_widget.container().splitMode());
    HeldRef<PLRFileInfo> file(m_services.core->GetFileController()->GetFileInfo(fileID));
    if (!file) {
        clearPreviewImageAndRAWSettings();
        reloadSettings();
        if (m_services.updateThumbnailPain)
            m_services.updateThumbnailPain();
        return;
    }
    if (file->m_firstError != 0 && !owner->selectedInvalidID.empty() && owner->selectedInvalidID == fileID) {
        clearPreviewImageAndRAWSettings();
        reloadSettings();
        return;
    }
    if (TestLogger* logger = TestLogger::GetInstance())
        logger->LogSelectImage(true, file->getFilePath());
    if (file->m_firstError != 0) {
        owner->selectedInvalidID = fileID;
        clearPreviewImageAndRAWSettings();
        reloadSettings();
        return;
    }
    if (!owner->currentProcessingFileID.empty()) {
        reserveFile(fileID);
        return;
    }
    owner->currentProcessingFileID = fileID;
    startLoadPreviewImage(fileID);
}

void MainWindowPreviewCommands::reserveFile(const std::string& fileID) {
    MainWindowController* owner = m_services.owner;
    owner->setReservedFileID(fileID);
    if (!fileID.empty() && fileID != owner->currentProcessingFileID)
        m_sequenceStop->store(true);
}

void MainWindowPreviewCommands::beginSequence(const std::string& fileID) {
    m_sequenceStop = std::make_shared<std::atomic<bool>>(false);
    setStatus(ProcessingStatusLoadingPreview);
    setIndicatorVisibility(false, true);
    if (m_services.setProfileValue)
        m_services.setProfileValue(kProfileCustomSettings);
    HeldRef<PLRFileInfo> file(m_services.core->GetFileController()->GetFileInfo(fileID));
    const bool supported = isSupported(fileID);
    if (supported && file && file->m_attachedProfile != 1 && m_services.setProfileValue)
        m_services.setProfileValue(kProfileShootingConditions);
    // Shown at the defaults while settings lie beside it unread: the user learns why, once while it
    // stays so; a profile mended and damaged again outside is told again.
    const bool unreadable = supported && file && file->m_unreadableProfile != 0;
    if (!unreadable) {
        m_toldUnreadableFileID.clear();
    } else if (fileID != m_toldUnreadableFileID && m_services.owner != nullptr) {
        m_toldUnreadableFileID = fileID;
        m_services.owner->indicators().setCameraError(MC_ERR_PROFILE_UNREADABLE,
                                                      AttachedProfilePath(file->getFilePath()));
    }
    m_activeFileID = fileID;
    m_clearsAtSequenceStart = m_clears;
    m_sequenceFileEmptied = false;
    // The panel's commands that act on the edited file follow it.
    setRawSettinrPainButtonState();
}

void MainWindowPreviewCommands::takeShownFile(const std::string& fileID) {
    MainWindowController* owner = m_services.owner;
    if (!owner->currentProcessingFileID.empty()) {
        reserveFile(fileID);
        return;
    }
    owner->currentProcessingFileID = fileID;
    const int32_t index = m_widget.container().activePreviewIndex();
    // A picture made before its file's profile was written is developed again.
    if (m_outdatedPanes.erase({index, fileID}) != 0) {
        startLoadPreviewImage(fileID);
        return;
    }
    beginSequence(fileID);
    // The pane's picture stays: the file is sent and its settings loaded without a development.
    submitPreviewJob([this, fileID, index] {
        MainController& core = *m_services.core;
        const bool supported = isSupported(fileID);
        // The file left has its pending change written by either call; a file the camera cannot
        // develop leaves the store empty.
        const int64_t code = supported ? core.PreSendImage(fileID) : core.LoadAttachedProfile(fileID, false);
        setStatus(ProcessingStatusIdle);
        if (supported && code != 0)
            reportError(code, fileID);
        postMain([this, index] {
            showPaneInformation(index);
            reloadSettings();
            endSequence(false, true);
        });
    });
}

void MainWindowPreviewCommands::startLoadPreviewImage(const std::string& fileID) {
    beginSequence(fileID);
    HeldRef<PLRFileInfo> file(m_services.core->GetFileController()->GetFileInfo(fileID));
    const bool onDemand = isOnDemand(file.get());
    setActiveUpdateButtonHidden(true);

    // What the executor needs of the panes, read now.
    PreviewPainView& container = m_widget.container();
    const int32_t index = container.activePreviewIndex();
    PreviewView* active = container.getActivePreview();
    const bool zoomed = active != nullptr && active->currentScaleValue() != 0;
    const int32_t mode = m_services.owner->getPreviewImageMode();
    const bool vanished = !file;
    // An emptying since the sequence began counts, also one served in the waits above.
    PreviewRequest request = requestNow();
    request.clears = m_clearsAtSequenceStart;
    std::shared_ptr<std::atomic<bool>> stop = m_sequenceStop;
    submitPreviewJob([this, fileID, index, zoomed, mode, onDemand, vanished, request, stop] {
        MainController& core = *m_services.core;
        HeldRef<PLRFileInfo> record(core.GetFileController()->GetFileInfo(fileID));
        // A record gone since the selection ends like a failed load.
        if (vanished || !record) {
            setStatus(ProcessingStatusIdle);
            postMain([this] { endSequence(true, true); });
            return;
        }
        const bool supportedNow = isSupported(fileID);
        if (supportedNow && !onDemand && zoomed) {
            // The held file's pending change is applied before its settings are cleared; a
            // failure is told by the core.
            core.ClearSettingsIfHeld(record.get());
            postMain([this, fileID] {
                if (m_services.viewExifInfo)
                    m_services.viewExifInfo(fileID);
            });
        } else {
            if (doLoadImage(fileID, index, stop.get()) != 0) {
                postMain([this] { endSequence(true, true); });
                return;
            }
            // Another file asked for or the preview emptied meanwhile: this one is neither shown
            // nor developed.
            if (stop->load()) {
                postMain([this] { endSequence(false, true, true); });
                return;
            }
            if (!supportedNow) {
                postMain([this] {
                    updateBAButtonState(false);
                    endSequence(false, true);
                });
                return;
            }
        }
        const bool developed = doPreviewImage(fileID, index, mode, 0, request) == 0;
        postMain([this, developed] { endSequence(false, developed); });
    });
}

void MainWindowPreviewCommands::endSequence(bool clearPreview, bool updateMenu, bool stopped) {
    const bool emptiedMeanwhile = m_clears != m_clearsAtSequenceStart || m_sequenceFileEmptied || stopped;
    setIndicatorVisibility(true, true);
    if (clearPreview)
        clearPreviewImageAndRAWSettings();
    clearCurrentProcessFileIDWithRestartCheck(emptiedMeanwhile);
    // A pane without a file made active while the sequence ran: the file it took is left now.
    const PreviewView* active = m_widget.container().getActivePreview();
    if (m_leaveWhenSequenceEnds && m_services.owner != nullptr &&
        m_services.owner->currentProcessingFileID.empty()) {
        m_leaveWhenSequenceEnds = false;
        if (active != nullptr && active->currentfileID().empty() && !m_activeFileID.empty())
            leaveEditedFile();
    }
    if (updateMenu)
        updateMenuStatus();
    // A press put off behind this load is taken once its file is shown.
    takePutOffInputWhenFree();
}

bool MainWindowPreviewCommands::previewBusy() const {
    const MainWindowController* owner = m_services.owner;
    return (owner != nullptr && !owner->currentProcessingFileID.empty()) || m_displaying > 0 ||
           m_shownFileDevelopments > 0;
}

void MainWindowPreviewCommands::takePutOffInputWhenFree() {
    // A press still waits for a load or development under way; the turn tells.
    if (m_services.owner != nullptr && !stepBusy() && m_displaying == 0)
        m_services.owner->takePutOffInput();
}

void MainWindowPreviewCommands::developShownFile(std::function<void()> develop) {
    ++m_shownFileDevelopments;
    submitPreviewJob([this, develop = std::move(develop)] {
        develop();
        postMain([this] {
            --m_shownFileDevelopments;
            takePutOffInputWhenFree();
        });
    });
}

void MainWindowPreviewCommands::clearCurrentProcessFileIDWithRestartCheck(bool emptiedMeanwhile) {
    MainWindowController* owner = m_services.owner;
    if (owner == nullptr)
        return;
    const std::string reserved = owner->reservedFileID();
    const bool keyHeld = m_services.isKeyPress && m_services.isKeyPress();
    if (reserved.empty() || (reserved == owner->currentProcessingFileID && !emptiedMeanwhile) || keyHeld) {
        owner->currentProcessingFileID.clear();
        return;
    }
    // Two hops, so that the main thread first runs what the ending sequence has queued. The
    // background hop reaches only the dispatcher, which outlives the window.
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    auto start = [this, alive] {
        if (!alive->load())
            return;
        MainWindowController* current = m_services.owner;
        current->currentProcessingFileID.clear();
        execPreview(current->reservedFileID());
        // The file waited for needed no load: what was put off behind it goes on.
        takePutOffInputWhenFree();
    };
    Dispatcher* dispatcher = m_services.dispatcher;
    if (dispatcher == nullptr) {
        start();
        return;
    }
    dispatcher->PostToBackground([dispatcher, start] { dispatcher->PostToMain(start); });
}

void MainWindowPreviewCommands::clearPreviewImageAndRAWSettings() {
    if (m_services.owner != nullptr && !m_services.owner->isMainThread()) {
        postMain([this] { clearPreviewImageAndRAWSettings(); });
        return;
    }
    if (m_clearing)
        return;
    m_clearing = true;
    ++m_clears;
    m_sequenceStop->store(true);
    PLR_TRACE();
    if (m_services.splitZoom != nullptr)
        m_services.splitZoom->moveMousePreviewPain(-1.0, -1.0);
    m_activeFileID.clear();
    m_leaveWhenSequenceEnds = false;
    m_outdatedPanes.clear();
    m_widget.container().clearAllPreviewImage();
    if (m_services.setOpenPanelButtonHidden)
        m_services.setOpenPanelButtonHidden(true);
    if (m_services.openClosedStrip)
        m_services.openClosedStrip();
    setActiveUpdateButtonHidden(true);
    m_widget.refreshPanes();
    // The histogram, the information pane and the settings panel follow the empty preview, also
    // while a conversion keeps them on its file otherwise.
    leaveEditedFileNow();
    // The name of a file that failed is no longer shown.
    if (m_services.clearCameraName)
        m_services.clearCameraName();
    m_clearing = false;
}

void MainWindowPreviewCommands::leaveStoreFile() {
    if (m_services.core == nullptr)
        return;
    MainController* core = m_services.core;
    // The pending change's write, the clear and the end of the current image are one job on the
    // executor, ahead of every later request and never between another file's load and its
    // development; a failure is told by the core. The job holds the record of the file the store
    // holds now, which the registry may let go before it runs (another folder), and nothing of the
    // window's, so it runs also while the window goes.
    FileController* registry = core->GetFileController();
    std::shared_ptr<PLRFileInfo> held(registry != nullptr ? registry->GetFileInfo(core->GetStoreFileID())
                                                          : nullptr,
                                      [](PLRFileInfo* record) {
                                          if (record != nullptr)
                                              record->Release();
                                      });
    m_loader->Submit([core, held] { core->LeavePreviewedFile(held.get()); });
}

void MainWindowPreviewCommands::leaveEditedFile() {
    MainWindowController* owner = m_services.owner;
    if (owner == nullptr)
        return;
    // The pane made active is the newest choice: a file reserved before it is not loaded into it.
    owner->setReservedFileID(std::string());
    m_leaveWhenSequenceEnds = !owner->currentProcessingFileID.empty();
    if (m_leaveWhenSequenceEnds)
        return;
    m_activeFileID.clear();
    setRawSettinrPainButtonState();
    leaveEditedFileNow();
}

std::string MainWindowPreviewCommands::editedFileID() {
    // An empty pane made active during a sequence: the file the sequence takes is left at its end.
    if (m_leaveWhenSequenceEnds)
        return {};
    const PreviewView* active = m_widget.container().getActivePreview();
    const bool loading = m_services.owner != nullptr && !m_services.owner->currentProcessingFileID.empty();
    // A pane emptied with no sequence bringing a file into it edits none, whatever it showed.
    if (!loading && (active == nullptr || active->currentfileID().empty()))
        return {};
    return m_activeFileID;
}

void MainWindowPreviewCommands::showEditedFile() {
    if (m_services.setCurrentFileID)
        m_services.setCurrentFileID(editedFileID());
}

void MainWindowPreviewCommands::leaveEditedFileNow() {
    leaveStoreFile();
    if (m_services.setHistogramImageInfo)
        m_services.setHistogramImageInfo(nullptr, PreviewPicture());
    if (m_services.showExifInfo)
        m_services.showExifInfo(std::string());
    if (m_services.setCurrentFileID)
        m_services.setCurrentFileID(std::string());
    reloadSettings();
    updateMenuStatus();
}

void MainWindowPreviewCommands::saveActiveThumbnail(const std::string& path) {
    ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance();
    if (recollection == nullptr)
        return;
    if (path.empty()) {
        PreferenceController* preferences =
            m_services.core != nullptr ? m_services.core->GetPreferenceController() : nullptr;
        if (preferences != nullptr)
            recollection->SetActiveImage(preferences->m_preferenceConfig->FolderPath.Get(), std::string());
        return;
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        recollection->SetActiveImage(std::string(), path);
    else
        recollection->SetActiveImage(path.substr(0, slash), path.substr(slash + 1));
}

// --- The file's own image (executor) --------------------------------------------------------------

int64_t MainWindowPreviewCommands::doLoadImage(const std::string& fileID, int32_t previewIndex,
                                               const std::atomic<bool>* stop) {
    PLR_TRACE();
    MainController& core = *m_services.core;
    if (core.LoadAttachedProfile(fileID, false) == 0)
        postMain([this] { reloadSettings(); });
    bool sizeChanged = false;
    const int64_t code = core.LoadImage(fileID, previewIndex, &sizeChanged, 1);
    if (code != 0) {
        setStatus(ProcessingStatusIdle);
        HeldRef<PLRFileInfo> file(core.GetFileController()->GetFileInfo(fileID));
        if (!file)
            return code;
        if (file->m_fileType != PLR_FILE_HEIF) {
            // 80 and -1 never get here with a record; an unreadable image is alerted.
            reportError(code, fileID);
            return code;
        }
        postMain([this, fileID] { displayUnsupported(fileID); });
        return 0;
    }
    std::shared_ptr<PLRImageInfo> held =
        SharedImageInfo(core.GetImageController()->GetSlotImage(previewIndex));
    // At the size the pane shows it, as decodePicture does.
    const PreviewPicture picture = DecodePreviewPicture(m_paneServices, held.get(), fileID, previewIndex, stop,
                                                        m_widget.container().pictureBox(previewIndex));
    setStatus(ProcessingStatusIdle);
    if (stop->load())
        return 0;
    postMain([this, fileID, previewIndex, held, sizeChanged, picture] {
        displayLoaded(fileID, previewIndex, held.get(), sizeChanged, picture);
    });
    return 0;
}

PreviewPicture MainWindowPreviewCommands::decodePicture(PLRImageInfo* image, const std::string& fileID,
                                                        int32_t slot) const {
    const std::shared_ptr<std::atomic<bool>> stop = m_decodeStop;
    // At the size the pane shows it: a large picture at fit costs what the pane's pixels cost.
    return DecodePreviewPicture(m_paneServices, image, fileID, slot, stop.get(),
                                m_widget.container().pictureBox(slot));
}

PreviewPicture MainWindowPreviewCommands::decodeThumbnailPicture(PLRImageInfo* image) const {
    const std::shared_ptr<std::atomic<bool>> stop = m_decodeStop;
    return DecodeThumbnailPicture(image, stop.get());
}

void MainWindowPreviewCommands::displayLoaded(const std::string& fileID, int32_t previewIndex,
                                              PLRImageInfo* image, bool sizeChanged,
                                              const PreviewPicture& picture) {
    // Emptied since this sequence began (a camera came or went): what it loaded then is not shown,
    // the file starts again when the sequence ends.
    if (m_clears != m_clearsAtSequenceStart)
        return;
    MainWindowController* owner = m_services.owner;
    PreviewPainView& container = m_widget.container();
    // The pane the sequence was started for, also when another was clicked meanwhile.
    PreviewView* active = container.getPreviewAtIndex(previewIndex);
    if (active != nullptr && image != nullptr && image->m_width != 0 && image->m_height != 0 &&
        !AspectDiffers(active->shownImage(), image->m_width, image->m_height) &&
        !active->shownImage().isNull())
        sizeChanged = false;
    if (active != nullptr)
        active->setHiddenUnsupportWarningView(true);
    if (sizeChanged && !owner->isKeepScaleValue && m_services.splitZoom != nullptr)
        m_services.splitZoom->setScaleValue(0);
    // Each call into the core below serves the event loop, where the preview may be emptied.
    const uint64_t clears = m_clears;
    if (image != nullptr) {
        if (image->m_imageKind == PLR_FILE_ORW)
            image->m_embeddedPreview = 1;
        // A pane emptied or given another image while it read the file keeps that.
        if (!container.setImageDataAtIndex(image, previewIndex, fileID, picture))
            return;
        // Looked up again: the pane's record lookup serves the event loop, where the panes may change.
        PreviewView* shown = container.getPreviewAtIndex(previewIndex);
        if (owner->isKeepScaleValue && shown != nullptr)
            shown->geometry().restoreScrollPosition();
        const uint64_t change = shown != nullptr ? shown->contentChanges() : 0;
        m_activeFileID = fileID;
        followOpenPanelButton(fileID, image, true);
        HeldRef<PLRFileInfo> file(m_services.core->GetFileController()->GetFileInfo(fileID));
        const bool ownHistogram = !isSupported(fileID) || isOnDemand(file.get());
        if (m_clears != clears)
            return;
        // The development shown in these calls' waits told the histogram its own image: the loaded
        // one's empty histogram would replace it.
        if (PreviewView* now = container.getPreviewAtIndex(previewIndex);
            now != shown || (now != nullptr && now->contentChanges() != change))
            return;
        // A pane clicked meanwhile takes the information panes when its file is taken.
        if (m_services.imageShown && container.activePreviewIndex() == previewIndex)
            m_services.imageShown(fileID, ownHistogram ? image : nullptr,
                                  ownHistogram ? picture : PreviewPicture());
    }
    owner->isKeepScaleValue = false;
    m_widget.refreshPanes();
    if (m_clears == clears && SequenceIsBeforeAfter(container.splitMode()))
        copyImageWithFileID(fileID, previewIndex, previewIndex - 1, picture);
}

void MainWindowPreviewCommands::displayUnsupported(const std::string& fileID) {
    if (m_services.splitZoom != nullptr)
        m_services.splitZoom->setScaleValue(0);
    if (PreviewView* active = m_widget.container().getActivePreview())
        active->setUnsupportWarning(nullptr, fileID);
    followOpenPanelButton(fileID, nullptr, false);
    m_activeFileID = fileID;
    m_widget.refreshPanes();
    if (m_services.imageShown)
        m_services.imageShown(fileID, nullptr, PreviewPicture());
}

void MainWindowPreviewCommands::followOpenPanelButton(const std::string& fileID, PLRImageInfo* image,
                                                      bool needsImage) {
    if (!m_services.setOpenPanelButtonHidden || m_services.core == nullptr || m_services.owner == nullptr)
        return;
    m_services.setOpenPanelButtonHidden(true);
    HeldRef<PLRFileInfo> file(m_services.core->GetFileController()->GetFileInfo(fileID));
    const bool hasData = image != nullptr && image->GetImageBufferSize() != 0;
    if (file && file->m_firstError == 0 && (hasData || !needsImage) &&
        !m_services.owner->thumbnailPainView().isLoadProgressVisible())
        m_services.setOpenPanelButtonHidden(false);
}

int32_t MainWindowPreviewCommands::getImageRotation(PLRFileInfo* file) {
    PLR_TRACE();
    if (file == nullptr)
        return 1;
    HeldRef<PLRImageInfo> image(new PLRImageInfo);
    if (!::LoadImage(file->getFilePath().c_str(), image.get(), file->m_readLimit, nullptr, true) ||
        image->GetImageBufferSize() == 0)
        return 1;
    return static_cast<int32_t>(image->m_orientation);
}

void MainWindowPreviewCommands::copyImageWithFileID(const std::string& fileID, int32_t srcIndex,
                                                    int32_t dstIndex, const PreviewPicture& picture) {
    if (!SequenceIsBeforeAfter(m_widget.container().splitMode()))
        return;
    m_services.owner->isNeedSetBeforeImage = true;
    if (srcIndex < 0 || srcIndex > 3 || dstIndex < 0 || dstIndex > 3)
        return;
    ImageController* store = m_services.core->GetImageController();
    const uint64_t clears = m_clears;
    store->CopySlotImage(srcIndex, dstIndex);
    HeldRef<PLRImageInfo> copied(store->GetSlotImage(dstIndex));
    // The slots' lock serves the event loop: a preview emptied or laid out otherwise meanwhile
    // gets no copy.
    if (copied && m_clears == clears && SequenceIsBeforeAfter(m_widget.container().splitMode())) {
        m_widget.container().setImageDataAtIndex(copied.get(), dstIndex, fileID, picture);
        m_widget.refreshPanes();
    }
}

// --- The camera's development (executor) ----------------------------------------------------------

MainWindowPreviewCommands::PreviewRequest MainWindowPreviewCommands::requestNow() const {
    PreviewRequest request;
    request.splitMode = static_cast<int32_t>(m_widget.container().splitMode());
    request.needUpdate = m_services.owner != nullptr && m_services.owner->isNeedPreviewUpdate;
    request.clears = m_clears;
    return request;
}

int64_t MainWindowPreviewCommands::doPreviewImage(const std::string& fileID, int32_t previewIndex,
                                                  int32_t mode, int32_t undoRedoMode,
                                                  PreviewRequest request) {
    MainController& core = *m_services.core;
    MainWindowController* owner = m_services.owner;
    bool onDemand = false;
    {
        HeldRef<PLRFileInfo> file(core.GetFileController()->GetFileInfo(fileID));
        onDemand = isOnDemand(file.get());
    }
    if (!onDemand) {
        if (m_services.setHoverEnabled)
            postMain([this] { m_services.setHoverEnabled(true); });
        const int64_t code = doUpdatePreview(fileID, previewIndex, mode, undoRedoMode, request);
        postMain([owner] { owner->isNeedPreviewUpdate = false; });
        return code;
    }
    if (m_services.setHoverEnabled)
        postMain([this] { m_services.setHoverEnabled(false); });
    if (request.needUpdate && SequenceIsBeforeAfter(request.splitMode)) {
        const int64_t code = doUpdatePreview(fileID, previewIndex, mode, undoRedoMode, request);
        postMain([owner] { owner->isNeedPreviewUpdate = false; });
        return code;
    }
    const int64_t code = sendOnDemandPreview(fileID);
    postMain([owner] { owner->isNeedPreviewUpdate = false; });
    return code;
}

int64_t MainWindowPreviewCommands::sendOnDemandPreview(const std::string& fileID) {
    PLR_TRACE();
    MainWindowController* owner = m_services.owner;
    setStatus(ProcessingStatusUpdatingPreview);
    // A running background job keeps the busy indicator and the menus as it has set them.
    if (!backgroundJobRuns()) {
        setIndicatorVisibility(false, false);
        postMain([this] { updateMenuStatus(); });
    }
    const int64_t code = m_services.core->PreSendImage(fileID);
    if (code == 0) {
        postMain([this, owner] {
            if (!owner->isResorePreview)
                setActiveUpdateButtonHidden(false);
            owner->isResorePreview = false;
            reloadSettings();
            setStatus(ProcessingStatusIdle);
            if (!backgroundJobRuns()) {
                setIndicatorVisibility(true, false);
                updateMenuStatus();
            }
            updateBAButtonState(true);
            stepEnded();
        });
    } else {
        postMain([this, fileID] { developFailureCleanup(fileID, false); });
        reportError(code, fileID);
        postMain([this] {
            reloadSettings();
            setIndicatorVisibility(true, false);
            setStatus(ProcessingStatusIdle);
            updateMenuStatus();
            stepEnded();
        });
    }
    return code;
}

int64_t MainWindowPreviewCommands::doUpdatePreview(const std::string& fileID, int32_t previewIndex,
                                                   int32_t mode, int32_t, PreviewRequest request) {
    PLR_TRACE();
    MainController& core = *m_services.core;
    MainWindowController* owner = m_services.owner;
    postMain([this] { showDevelopingIndicators(); });
    setStatus(ProcessingStatusUpdatingPreview);
    postMain([this] {
        updateMenuStatus();
        // A conversion batch kept its status: the information pane shows no file meanwhile.
        if (status() == ProcessingStatusConverting)
            clearExifInfo();
    });
    const bool force = owner->isThumbnailRefresh.exchange(false);
    bool sizeChanged = false;
    const int64_t code = core.PreviewImage(fileID, previewIndex, mode, &sizeChanged, force);
    if (code == 0) {
        std::shared_ptr<PLRImageInfo> held =
            SharedImageInfo(core.GetImageController()->GetSlotImage(previewIndex));
        // The camera may answer with a HEIF: its inner JPEG, upright, takes the bytes' place.
        if (held && held->GetImageBufferSize() >= 16 && GetImageTypeByMagic(held->GetImageBuffer()) == 0)
            MakeUprightJpeg(held.get(), m_decodeStop.get());
        const PreviewPicture picture = decodePicture(held.get(), fileID, previewIndex);
        postMain([this, fileID, previewIndex, held, sizeChanged, request, picture] {
            displayDeveloped(fileID, previewIndex, held.get(), sizeChanged, request, picture);
            stepEnded();
        });
        // Sent again, the file came with its own settings: an edit not stored went with them.
        if (force)
            postMain([this] { reloadSettings(); });
        return 0;
    }
    const int32_t now = status();
    if (now == ProcessingStatusConverting || now == ProcessingStatusProfileJob)
        return code;
    if (now == ProcessingStatusUpdatingPreview)
        postMain([this, fileID] { developFailureCleanup(fileID, true); });
    reportError(code, fileID);
    postMain([this] {
        reloadSettings();
        setIndicatorVisibility(true, true);
        setActiveUpdateButtonHidden(true);
        setStatus(ProcessingStatusIdle);
        updateMenuStatus();
        stepEnded();
    });
    return code;
}

void MainWindowPreviewCommands::showDevelopingIndicators() {
    PreviewPainView& container = m_widget.container();
    // The slot's lookup serves the event loop, where the development's later steps (its display, its
    // failure) may set the indicators: this earlier step then gives way to them.
    MainWindowController* owner = m_services.owner;
    const uint64_t settings = owner != nullptr ? owner->indicators().visibilitySettings() : 0;
    HeldRef<PLRImageInfo> image(m_services.core->GetImageController()->GetSlotImage(0));
    if (owner != nullptr && owner->indicators().visibilitySettings() != settings)
        return;
    if (!SequenceIsBeforeAfter(container.splitMode())) {
        setIndicatorVisibility(false, false);
        return;
    }
    // A before pane that keeps its image-quality picture without offering an update stays as it is.
    PreviewView* before = container.getPreviewAtIndex(0);
    const bool keep = before != nullptr && before->overlays().updatePreviewButtonHidden && image &&
                      image->m_previewMode == 1;
    if (keep) {
        setIndicatorVisibility(false, false);
        return;
    }
    if (before != nullptr) {
        before->setUpdatePreviewButtonHidden(true);
        m_widget.refreshPanes();
    }
    setIndicatorVisibility(false, true);
}

void MainWindowPreviewCommands::developFailureCleanup(const std::string& fileID, bool markInvalid) {
    MainWindowController* owner = m_services.owner;
    if (markInvalid)
        owner->selectedInvalidID = fileID;
    owner->thumbnailPainView().updateThumbnailItem(fileID);
    clearPreviewImageAndRAWSettings();
    clearCurrentProcessFileIDWithRestartCheck();
    owner->rawSettingPainView().setControlsEnabled(false);
}

void MainWindowPreviewCommands::displayDeveloped(const std::string& fileID, int32_t previewIndex,
                                                 PLRImageInfo* image, bool sizeChanged,
                                                 const PreviewRequest& request,
                                                 const PreviewPicture& picture) {
    const Counted displaying(m_displaying);
    PLR_TRACE();
    MainWindowController* owner = m_services.owner;
    std::lock_guard lock(owner->objectLock());
    PreviewPainView& container = m_widget.container();
    // The record first: its lookup serves the event loop, where the panes may change.
    HeldRef<PLRFileInfo> file(m_services.core->GetFileController()->GetFileInfo(fileID));
    // Emptied since the development was asked for (a camera came or went, another folder): the
    // file's leave, queued behind this development, empties the settings it loaded. Shown, the file
    // would look taken while nothing holds it; it is asked for again after the emptying (a sequence
    // starts it again when it ends).
    if (m_clears != request.clears)
        image = nullptr;
    // The pane the development was made for, also when another was clicked meanwhile.
    PreviewView* active = container.getPreviewAtIndex(previewIndex);
    const int32_t split = container.splitMode();
    if (file && image != nullptr) {
        const int32_t previous = owner->m_prevImageRotate;
        // Without an orientation recorded on entering before/after the test cannot fire: the file
        // is not read again then.
        const int32_t rotation = previous != 0 ? getImageRotation(file.get()) : 0;
        const bool upright = rotation >= 1 && rotation <= 4, previousUpright = previous >= 1 && previous <= 4;
        const bool turned = rotation >= 5 && rotation <= 8, previousTurned = previous >= 5 && previous <= 8;
        const bool rotationChanged =
            previous != 0 && !(upright && previousUpright) && !(turned && previousTurned);
        const bool aspectChanged =
            active != nullptr && AspectDiffers(active->shownImage(), image->m_width, image->m_height);
        // A record read again (after a setting wrote the file's profile) has not determined its RAW
        // size yet: that is no sign of another picture.
        const bool rawSizeKnown = file->m_rawWidth != -1 && file->m_rawHeight != -1;
        const bool rawSizeChanged =
            SequenceIsBeforeAfter(split) && rawSizeKnown &&
            (file->m_rawWidth != owner->m_prevOrwWidth || file->m_rawHeight != owner->m_prevOrwHeight);
        // The after pane given back may hold a picture of another size than a development gives
        // (the file's own, kept while the batch began); of its shape, it is the same picture.
        if (request.restoredPane && !aspectChanged)
            sizeChanged = false;
        if (!owner->isNeedChangePreviewImage)
            refitForShape(aspectChanged || rotationChanged || rawSizeChanged, sizeChanged);
    }
    active = container.getPreviewAtIndex(previewIndex);
    if (active != nullptr)
        active->geometry().backupScrollPosition();
    owner->isNeedChangePreviewImage = false;
    // A pane emptied or given another image while it read the file keeps that; the status and
    // indicators below end the development all the same.
    if (image != nullptr && container.setImageDataAtIndex(image, previewIndex, fileID, picture)) {
        const int32_t index = previewIndex;
        if (PreviewView* shown = container.getPreviewAtIndex(previewIndex))
            shown->geometry().restoreScrollPosition();
        m_activeFileID = fileID;
        updateBAButtonState(true);
        const uint64_t clears = m_clears;
        if (SequenceIsBeforeAfter(container.splitMode()) && owner->isNeedSetBeforeImage) {
            copyImageWithFileID(fileID, index, index - 1, picture);
            owner->isNeedSetBeforeImage = false;
        }
        // The histogram, the information pane and the settings panel follow the shown image, unless
        // another pane was clicked meanwhile: its file is taken next.
        if (m_clears == clears && m_services.imageShown && container.activePreviewIndex() == previewIndex)
            m_services.imageShown(fileID, image, picture);
    }
    m_widget.refreshPanes();
    setIndicatorVisibility(true, true);
    setActiveUpdateButtonHidden(true);
    setStatus(ProcessingStatusIdle);
    updateMenuStatus();
    const std::vector<std::string> selected =
        m_services.selectedFileIDs ? m_services.selectedFileIDs() : std::vector<std::string>();
    if (selected.empty())
        clearPreviewImageAndRAWSettings();
}

// --- Re-developments ------------------------------------------------------------------------------

void MainWindowPreviewCommands::doForcedPreviewImage() {
    MainWindowController* owner = m_services.owner;
    PreviewPainView& container = m_widget.container();
    // The restore of the before/after panes develops the after pane itself.
    if (container.getActivePreview() == nullptr || owner == nullptr || m_restoringPanes)
        return;
    const int32_t index = container.activePreviewIndex();
    HeldRef<PLRImageInfo> image(m_services.core->GetImageController()->GetSlotImage(index));
    if (!image)
        return;
    // The panes are read after the slot's lock and before the registry's: both waits serve the
    // event loop, where the panes may change.
    PreviewView* active = container.getActivePreview();
    if (active == nullptr)
        return;
    const std::string fileID = active->currentfileID();
    const bool zoomed = active->currentScaleValue() != 0;
    const int32_t split = container.splitMode();
    PreviewView* before = container.getPreviewAtIndex(0);
    const bool beforeButtonShown = before != nullptr && !before->overlays().updatePreviewButtonHidden;
    if (!(zoomed || SequenceIsBeforeAfter(split)) || !(image->m_previewMode == 0 || beforeButtonShown) ||
        !isSupported(fileID))
        return;
    owner->isNeedChangePreviewImage = true;
    owner->isNeedSetBeforeImage = SequenceIsBeforeAfter(split);
    const int32_t mode = owner->getPreviewImageMode();
    const PreviewRequest request = requestNow();
    developShownFile(
        [this, fileID, index, mode, request] { doUpdatePreview(fileID, index, mode, 1, request); });
}

void MainWindowPreviewCommands::doPreviewImageIfNessary() {
    MainWindowController* owner = m_services.owner;
    if (owner == nullptr || hasPreviewBackup())
        return;
    PreviewPainView& container = m_widget.container();
    if (container.getActivePreview() == nullptr)
        return;
    const int32_t index = container.activePreviewIndex();
    HeldRef<PLRImageInfo> image(m_services.core->GetImageController()->GetSlotImage(index));
    if (!image)
        return;
    // As in the forced development: the panes are read between the two waits.
    PreviewView* active = container.getActivePreview();
    if (active == nullptr)
        return;
    const std::string fileID = active->currentfileID();
    const bool zoomed = active->currentScaleValue() != 0;
    const int32_t split = container.splitMode();
    if (!(zoomed || SequenceIsBeforeAfter(split)) || image->m_previewMode != 0 || !isSupported(fileID))
        return;
    owner->isNeedChangePreviewImage = true;
    owner->isNeedSetBeforeImage = SequenceIsBeforeAfter(split);
    const PreviewRequest request = requestNow();
    const int32_t mode = owner->getPreviewImageMode();
    developShownFile(
        [this, fileID, index, mode, request] { doPreviewImage(fileID, index, mode, 1, request); });
}

void MainWindowPreviewCommands::refusedChangeDropped(const std::string& fileID) {
    postMain([this, fileID] { showPanesAsFileHolds(fileID); });
}

void MainWindowPreviewCommands::storeFileChanged() {
    postMain([this] {
        if (m_services.storeFileChanged)
            m_services.storeFileChanged();
    });
}

void MainWindowPreviewCommands::showPanesAsFileHolds(const std::string& fileID) {
    PreviewPainView& container = m_widget.container();
    // Before/after follows the active pane, whose sequence takes the file that was sent; only
    // side-by-side panes hold files of their own.
    if (m_services.core == nullptr || SequenceIsBeforeAfter(container.splitMode()))
        return;
    const int32_t active = container.activePreviewIndex();
    std::vector<int32_t> showing;
    for (int32_t index = 0; PreviewView* pane = container.getPreviewAtIndex(index); ++index)
        if (index != active && pane->currentfileID() == fileID)
            showing.push_back(index);
    if (showing.empty())
        return;
    reportError(MC_ERR_CHANGE_NOT_STORED, fileID);
    ImageController& images = *m_services.core->GetImageController();
    for (const int32_t index : showing) {
        // What the slot shows now: a request made meanwhile puts its own image there, which stays.
        std::shared_ptr<PLRImageInfo> developed = SharedImageInfo(images.GetSlotImage(index));
        // The slot's lock serves the event loop, where the pane may take another file.
        if (PreviewView* pane = container.getPreviewAtIndex(index);
            pane == nullptr || pane->currentfileID() != fileID)
            continue;
        submitPreviewJob([this, fileID, index, developed] {
            HeldRef<PLRFileInfo> file(m_services.core->GetFileController()->GetFileInfo(fileID));
            std::shared_ptr<PLRImageInfo> own =
                SharedImageInfo(file ? LoadImageInfo(file.get(), true) : nullptr);
            if (!own)
                return;
            if (own->m_imageKind == PLR_FILE_ORW)
                own->m_embeddedPreview = 1;
            if (!m_services.core->GetImageController()->ReplaceImageInfo(index, developed.get(), own.get()))
                return;
            const PreviewPicture picture = decodePicture(own.get(), fileID, index);
            postMain([this, fileID, index, own, picture] {
                PreviewView* pane = m_widget.container().getPreviewAtIndex(index);
                if (pane != nullptr && pane->currentfileID() == fileID &&
                    m_widget.container().setImageDataAtIndex(own.get(), index, fileID, picture))
                    m_widget.refreshPanes();
            });
        });
    }
}

void MainWindowPreviewCommands::delegatePreviewPainUpdatePreview(PreviewPainView*) {
    PreviewView* active = m_widget.container().getActivePreview();
    MainWindowController* owner = m_services.owner;
    if (active == nullptr || owner == nullptr)
        return;
    owner->isNeedChangePreviewImage = false;
    const std::string fileID = active->currentfileID();
    const int32_t index = active->previewIndex;
    const int32_t mode = owner->getPreviewImageMode();
    const PreviewRequest request = requestNow();
    developShownFile(
        [this, fileID, index, mode, request] { doUpdatePreview(fileID, index, mode, 0, request); });
}

void MainWindowPreviewCommands::developActivePane(int32_t undoRedoMode,
                                                  std::function<bool(const std::string& fileID)> first) {
    PreviewView* active = m_widget.container().getActivePreview();
    MainWindowController* owner = m_services.owner;
    if (active == nullptr || owner == nullptr || active->currentfileID().empty())
        return;
    owner->isNeedChangePreviewImage = false;
    const std::string fileID = active->currentfileID();
    const int32_t index = active->previewIndex;
    const int32_t mode = owner->getPreviewImageMode();
    const PreviewRequest request = requestNow();
    // The menus are refused from here until the development is shown.
    if (++m_activeDevelopments == 1)
        updateMenuStatus();
    submitPreviewJob([this, fileID, index, mode, undoRedoMode, request, first] {
        if (!first || first(fileID))
            doPreviewImage(fileID, index, mode, undoRedoMode, request);
        // After the development's own display or failure steps. The last one frees the menus, and
        // what was put off in between is taken.
        postMain([this] {
            if (--m_activeDevelopments != 0 || m_stepRuns || m_choiceSteps > 0)
                return;
            updateMenuStatus();
            stepEnded();
        });
    });
}

void MainWindowPreviewCommands::beginStep() {
    // From the click on: a press on a pane, a profile click or a menu key meanwhile is swallowed or
    // refused, and the busy overlay shows it.
    m_stepRuns = true;
    setIndicatorVisibility(false, false);
    updateMenuStatus();
}

void MainWindowPreviewCommands::stepJobEnding() {
    // The job's end leaves the busy state to the development of the step when one is under way:
    // its display or failure ends it.
    if (!std::exchange(m_stepRuns, false) || m_activeDevelopments > 0 || m_choiceSteps > 0)
        return;
    setIndicatorVisibility(true, true);
}

void MainWindowPreviewCommands::beginChoiceStep() {
    ++m_choiceSteps;
    setIndicatorVisibility(false, false);
    updateMenuStatus();
}

void MainWindowPreviewCommands::choiceStepSettled() {
    // A development the choice asked for is under way by now and ends the step when shown.
    if (m_choiceSteps == 0 || --m_choiceSteps > 0 || m_stepRuns || m_activeDevelopments > 0)
        return;
    setIndicatorVisibility(true, true);
    updateMenuStatus();
    stepEnded();
}

void MainWindowPreviewCommands::stepEnded() {
    // A step's job still running ends the step itself; a job's end leaves it to a development still
    // to be shown (its display has set the status idle by then).
    if (m_stepRuns || m_choiceSteps > 0 || m_displaying > 0 || m_services.owner == nullptr ||
        (m_activeDevelopments > 0 && status() != ProcessingStatusIdle))
        return;
    m_services.owner->takePutOffInput();
}

void MainWindowPreviewCommands::restoreHistory(
    int64_t direction, std::function<void(const std::string& fileID)> undoneToAttached) {
    // On the executor, where the file's load and development run: the step is taken only while the
    // store still holds the file the user saw, and only then developed.
    developActivePane(1, [this, direction, undoneToAttached](const std::string& fileID) {
        MainController& core = *m_services.core;
        int64_t result = 0;
        if (!core.ChangeStoreOf(fileID, [&] { result = core.RestoreHistory(direction); }))
            return false;
        postMain([this, result, undoneToAttached, fileID] {
            if (result == MC_ERR_UNDO_TO_ATTACHED && undoneToAttached)
                undoneToAttached(fileID);
            if (m_services.setProfileValue)
                m_services.setProfileValue(kProfileCustomSettings);
        });
        return true;
    });
}

void MainWindowPreviewCommands::delegatePreviewPainViewChangeScaleValue(PreviewPainView*) {
    PreviewView* active = m_widget.container().getActivePreview();
    if (active != nullptr && m_services.splitZoom != nullptr)
        m_services.splitZoom->setScaleValue(active->currentScaleValue());
    doPreviewImageIfNessary();
}

void MainWindowPreviewCommands::refitForShape(bool shapeChanged, bool sizeChanged) {
    MainWindowController* owner = m_services.owner;
    if (m_services.splitZoom == nullptr)
        return;
    auto leaveBeforeAfter = [&] {
        if (!SequenceIsBeforeAfter(m_widget.container().splitMode()))
            return;
        owner->isNeedSetBeforeImage = false;
        m_services.splitZoom->setSplitMode(owner->toolbarView().getSaveBeforeSplitMode());
    };
    if (shapeChanged) {
        m_services.splitZoom->setScaleValue(0);
        leaveBeforeAfter();
    }
    if (sizeChanged)
        leaveBeforeAfter();
}

// --- Hover preview --------------------------------------------------------------------------------

void MainWindowPreviewCommands::hoverPreview() {
    // The active pane is read on the main thread; the development joins the preview executor.
    postMain([this] {
        PreviewView* active = m_widget.container().getActivePreview();
        if (active == nullptr || m_services.owner == nullptr)
            return;
        const std::string fileID = active->currentfileID();
        const int32_t index = active->previewIndex;
        const int32_t mode = m_services.owner->getPreviewImageMode();
        submitPreviewJob([this, fileID, index, mode] {
            PLR_TRACE();
            MainController& core = *m_services.core;
            setIndicatorVisibility(false, false);
            setStatus(ProcessingStatusUpdatingPreview);
            bool sizeChanged = false;
            const int64_t code = core.PreviewImage(fileID, index, mode, &sizeChanged, false);
            if (code == 0) {
                std::shared_ptr<PLRImageInfo> held =
                    SharedImageInfo(core.GetImageController()->GetSlotImage(index));
                if (held && held->GetImageBufferSize() >= 16 &&
                    GetImageTypeByMagic(held->GetImageBuffer()) == 0)
                    MakeUprightJpeg(held.get(), m_decodeStop.get());
                const PreviewPicture picture = decodePicture(held.get(), fileID, index);
                postMain([this, fileID, held, sizeChanged, picture] {
                    displayHover(fileID, held.get(), sizeChanged, picture);
                });
            } else {
                // The overlay would swallow every click: it goes with the failed preview.
                setIndicatorVisibility(true, false);
            }
            setStatus(ProcessingStatusIdle);
            postMain([this] { updateMenuStatus(); });
        });
    });
}

void MainWindowPreviewCommands::displayHover(const std::string& fileID, PLRImageInfo* image, bool sizeChanged,
                                             const PreviewPicture& picture) {
    const Counted displaying(m_displaying);
    MainWindowController* owner = m_services.owner;
    std::lock_guard lock(owner->objectLock());
    PreviewPainView& container = m_widget.container();
    // The development is of the file the active pane showed when it was asked for: a pane that
    // shows another file or nothing by now keeps that. Looked up again after each call that
    // serves the event loop.
    const auto showing = [&container, &fileID] {
        PreviewView* active = container.getActivePreview();
        return active != nullptr && active->currentfileID() == fileID ? active : nullptr;
    };
    if (PreviewView* active = showing(); active != nullptr && image != nullptr) {
        refitForShape(AspectDiffers(active->shownImage(), image->m_width, image->m_height), sizeChanged);
        active = showing();
        if (active != nullptr) {
            active->geometry().backupScrollPosition();
            owner->isNeedChangePreviewImage = false;
        }
        if (active != nullptr &&
            container.setImageDataAtIndex(image, container.activePreviewIndex(), fileID, picture)) {
            const int32_t index = container.activePreviewIndex();
            if (PreviewView* shown = container.getActivePreview())
                shown->geometry().restoreScrollPosition();
            m_activeFileID = fileID;
            const uint64_t clears = m_clears;
            if (SequenceIsBeforeAfter(container.splitMode()) && owner->isNeedSetBeforeImage) {
                copyImageWithFileID(fileID, index, index - 1, picture);
                owner->isNeedSetBeforeImage = false;
            }
            if (m_clears == clears && m_services.setHistogramImageInfo)
                m_services.setHistogramImageInfo(image, picture);
            m_widget.refreshPanes();
        }
    }
    setIndicatorVisibility(true, false);
}
