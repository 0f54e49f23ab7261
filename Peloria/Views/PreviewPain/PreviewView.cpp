/*
 * Keeps the state of one preview pane: the file and picture it shows, its overlays, zoom step,
 * action mode and the steps of cropping and rotating. Layout is kept in geometry_ and what is
 * painted above the picture in overlays_; most methods change these two and leave the drawing to
 * others. Image, warning and focus setters called from another thread are sent to the main thread
 * by runOnMain. The image setters take the file first, fetch its data, check that their change
 * still holds and only then write the overlays and the picture.
 */
#include "PreviewView.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "Dispatcher.h"
#include "FileController.h"
#include "ImageController.h"
#include "PLRImageInfo.h"
#include "Controller/ProcessingStatus.h"
#include "DebugLog.h"
#include "MainControllerRef.h"

namespace {

constexpr int64_t kMultiRawPixelShift = 2;
constexpr int kKeyReturn = 36;
constexpr int kKeyEnter = 76;
constexpr int kKeyEscape = 53;

// The zoom at which a picture decoded whole shows a pixel for each of its own; 0 (any) when it has
// the image's every pixel.
double LargestZoom(const QImage& picture, const QSize& whole) {
    // A picture 4000 wide of an image 8000 wide gives 0.5; equal widths or a null picture give 0.
    return !picture.isNull() && whole.width() > picture.width() ? double(picture.width()) / whole.width()
                                                                : 0.0;
}

bool HasBytes(const PLRImageInfo* image) {
    return image != nullptr && image->GetImageBuffer() != nullptr && image->GetImageBufferSize() != 0;
}

} // namespace

int64_t EffectiveRating(int64_t rating, int64_t ovRating) {
    // Only a rating of -1 looks at ovRating: (-1, 3) gives 0, (-1, -1) gives -1, and (2, -1) stays
    // 2.
    if (rating != -1)
        return rating;
    return ovRating < 0 ? -1 : 0;
}

PreviewView::PreviewView(const PreviewCoreServices& services, PreviewViewDelegate* delegate)
    : services_(services), delegate_(delegate), sources_(services), geometry_(&sources_, &sources_),
      content_(geometry_, services.timers.get()) {
    content_.setDelegate(this);
    initializeProperty();
    content_.initializeProperty();
}

PreviewView::~PreviewView() {
    // The larger decode is told to stop first. It works on its own copies, and its main-thread
    // step checks lifetime_ and the flag before it touches the pane.
    stopLargerPicture();
    removeEventMonitor();
    stopAutoScroll();
    content_.setDelegate(nullptr);
    // The host takes a pane's widget away before the pane goes; one still here would lay out and
    // paint a freed pane, so it goes with it.
    delete std::exchange(contentView, nullptr);
}

void PreviewView::initializeProperty() {
    setCurrentfileID({});
    slideTargetFileID.clear();
    splitMode = 0;
    content_.activatesAtPress = true;
    previewIndex = 0;
    geometry_.previewIndex = 0;
    isActive_ = false;
    isShowEnableImage_ = false;
    // setActionMode looks at the mode being left, so the value is replaced directly first and a
    // mode from earlier use plays no part.
    geometry_.actionMode = 1;
    setActionMode(kPreviewActionMove);
    geometry_.currentScaleValue = -1;
    setScaleValue(kZoomStepFit);
    slideDirection = 2;
    overlays_.fileName.clear();
    overlays_.pixelShiftText.clear();
    overlays_.ratingHidden = true;
    isDragEnable = false;
    isCropFrameMoving = false;
    stopAutoScroll();
    isStartAdjust = false;
    isCropConfirming = false;
    m_orwScale = 1.0;
    geometry_.bgView.reset();
    geometry_.dAngle = 0.0;
    geometry_.isChangeViewSize = false;
    geometry_.isStartRotate = false;
    geometry_.dStartRotateValue = 0.0;
    geometry_.isChangedAngle = false;
    geometry_.isRotCompleteWait = false;
    geometry_.dRotateScale = 1.0;
    prevActionMode = 1;
    geometry_.isRotate90 = false;
    isRotateArbitaryOff = false;
}

// Returns false when the caller must do the work itself: it is on the main thread already, or
// there is no dispatcher or application. On true the job was handed over and the caller returns,
// since the job calls the same method again on the main thread. With wait, the job may capture the
// caller's locals by reference; without it, the job may outlive the call and must own what it
// uses.
bool PreviewView::runOnMain(const std::function<void()>& job, bool wait) {
    QCoreApplication* app = QCoreApplication::instance();
    if (services_.dispatcher == nullptr || app == nullptr || QThread::currentThread() == app->thread())
        return false;
    if (wait)
        services_.dispatcher->SyncOnMain(job);
    else
        services_.dispatcher->PostToMain(job);
    return true;
}

std::string PreviewView::currentfileID() const {
    // The copy is made under the lock, so a reader on another thread does not meet the string
    // while it is being replaced.
    std::lock_guard<std::mutex> lock(fileIDLock_);
    return currentfileID_;
}

void PreviewView::setCurrentfileID(const std::string& fileID) {
    {
        std::lock_guard<std::mutex> lock(fileIDLock_);
        currentfileID_ = fileID;
    }
    geometry_.currentfileID = fileID;
}

// Drops what is tied to the earlier picture: the larger decode, picture_ and the zoom limit. A
// caller that wants larger decodes on zooming must set picture_ after this call, as setImageData
// does.
void PreviewView::setShownImage(const QImage& image) {
    stopLargerPicture();
    shownImage_ = image;
    picture_ = {};
    geometry_.largestZoom = 0.0;
    overlays_.pictureRefused = false;
}

void PreviewView::stopLargerPicture() {
    // The background task shares the flag, so it is raised before the pane lets go of its pointer.
    // Clearing largerBox_ lets the next request through whatever its size.
    if (largerStop_)
        largerStop_->store(true);
    largerStop_.reset();
    largerBox_.reset();
}

QSize PreviewView::pictureBox(double devicePixelRatio) const {
    // At a step other than fit the box is invalid, which asks for a whole decode; an area without
    // width or height gives the same. At fit, an area of 800.3 x 600 points at ratio 2 gives 1601
    // x 1200 pixels.
    if (geometry_.currentScaleValue != kZoomStepFit)
        return {};
    const QSize box(static_cast<int>(std::ceil(geometry_.contentBounds.width * devicePixelRatio)),
                    static_cast<int>(std::ceil(geometry_.contentBounds.height * devicePixelRatio)));
    return box.isEmpty() ? QSize() : box;
}

void PreviewView::askPictureForZoom(double devicePixelRatio) {
    const QImage& shown = picture_.picture;
    const QSize whole = picture_.wholeSize;
    // The cache key compares identity, not pixels: a larger decode makes sense only while the
    // shown image is the very one held in picture_. A picture that already has the whole size has
    // nothing to gain.
    if (shown.isNull() || shown.cacheKey() != shownImage_.cacheKey() || !whole.isValid() ||
        shown.size() == whole || services_.dispatcher == nullptr)
        return;
    const QSize needed(static_cast<int>(std::ceil(geometry_.imageViewFrame.width * devicePixelRatio)),
                       static_cast<int>(std::ceil(geometry_.imageViewFrame.height * devicePixelRatio)));
    // A pixel's rounding is no reason to decode again.
    if (needed.width() <= shown.width() + 1 && needed.height() <= shown.height() + 1)
        return;
    // Once either side reaches the whole size, an invalid box asks for the whole image. For a 6000
    // x 4000 image shown from 1500 x 1000 pixels, a need of 3000 x 2000 is decoded to that box and
    // a need of 6000 x 4000 is decoded whole.
    const QSize box = needed.width() >= whole.width() || needed.height() >= whole.height() ? QSize() : needed;
    // A request already made for the whole image, or for a box that covers this one, is enough.
    // The box stays recorded after its decode ends, so the same need is not decoded again even
    // when nothing came of it. A need beyond it stops the old decode and starts a new one.
    if (largerBox_ && (!largerBox_->isValid() || (box.isValid() && box.width() <= largerBox_->width() &&
                                                  box.height() <= largerBox_->height())))
        return;
    stopLargerPicture();
    largerStop_ = std::make_shared<std::atomic<bool>>(false);
    largerBox_ = box;
    Dispatcher* dispatcher = services_.dispatcher;
    // The copy in smaller keeps the image referenced while the task reads it, and stop outlives
    // the pane's own pointer. The pane's state is touched only in the main-thread step, once the
    // pane is known to exist and to want this picture still.
    dispatcher->PostToBackground([this, alive = std::weak_ptr<char>(lifetime_), dispatcher,
                                  smaller = picture_, box, stop = largerStop_] {
        const QImage larger = DecodePictureAgain(smaller, box, stop.get());
        if (larger.isNull())
            return;
        dispatcher->PostToMain([this, alive, smaller, larger, stop, whole = !box.isValid()] {
            if (!alive.expired() && !stop->load())
                showLargerPicture(smaller, larger, whole);
        });
    });
}

void PreviewView::showLargerPicture(const PreviewPicture& smaller, const QImage& larger, bool whole) {
    // The pane may have taken another image or a sharper picture while this one was decoded. The
    // image and both cache keys must still match and the new picture must be wider, or it is
    // dropped.
    if (!picture_.of(smaller.source.get()) || picture_.picture.cacheKey() != smaller.picture.cacheKey() ||
        shownImage_.cacheKey() != smaller.picture.cacheKey() || larger.width() <= smaller.picture.width())
        return;
    // The smaller picture goes: the pane holds one.
    picture_.picture = larger;
    shownImage_ = larger;
    if (whole)
        geometry_.largestZoom = LargestZoom(larger, picture_.wholeSize);
    // The layout needs no change, as it is built on the image's whole size and not on the pixels
    // decoded. Only a new zoom limit can move the step.
    const bool held = holdZoom();
    if (redisplay_)
        redisplay_();
    if (held && delegate_ != nullptr)
        delegate_->delegatePreviewViewChangeScaleValue(this, currentScaleValue());
}

bool PreviewView::holdZoom() {
    // Returns true only when the step had to change. The delegate is left to the callers, because
    // setImageData sends at most one message and prefers the one about a missing image.
    const int32_t held = StepWithin(geometry_.currentScaleValue, geometry_.largestZoom);
    if (held == geometry_.currentScaleValue)
        return false;
    setScaleValue(held);
    return true;
}

void PreviewView::showFileDetails(PLRFileInfo* info) {
    // The multi-frame type counts for ORW files only; other kinds get neither the mark nor the
    // frame text, whatever value they carry. info must not be null.
    bool orw = info->m_fileType == PLR_FILE_ORW;
    int64_t multiKind = info->m_objectInfo.MultiFrameType;
    setFileNameTextWithShadow(info->m_fileName, multiKind != 0 && orw);
    if (orw && multiKind == kMultiRawPixelShift)
        setPixelShiftFrameCount(info->m_objectInfo.MultiFrameInfo1, info->m_objectInfo.MultiFrameInfo2);
    else
        overlays_.pixelShiftText.clear();
}

void PreviewView::showRatingStrip(PLRFileInfo* info) {
    // Stars belong to the first pane, and are left out during a conversion and for a HEIF without
    // a rating. The rating is stored even while hidden, so the strip has this file's value when a
    // later call shows it.
    overlays_.ratingHidden = previewIndex != 0 ||
                             services_.ProcessingStatus() == ProcessingStatusConverting ||
                             info->isHeifWithoutRating();
    setRatingState(info->m_objectInfo.Rating, info->m_objectInfo.OVRating);
}

// Returns false when the picture was not applied: it was decoded from another image, or the change
// no longer held after the file data was fetched. A null image empties the pane and counts as
// shown.
bool PreviewView::setImageData(PLRImageInfo* image, const std::string& fileID,
                               const PreviewPicture& picture) {
    bool shown = false;
    // shown is captured by reference, which is valid only because this call waits until the job
    // has run.
    if (runOnMain([this, image, fileID, picture, &shown] { shown = setImageData(image, fileID, picture); },
                  true))
        return shown;
    if (image == nullptr) {
        showNoImage();
        return true;
    }
    if (!picture.of(image))
        return false;
    // The pane takes the file at once, so that work served meanwhile sees which file it shows.
    const ContentChange change(*this, fileID);
    HeldRef<PLRFileInfo> info(services_.files != nullptr ? services_.files->GetFileInfo(fileID) : nullptr);
    const std::optional<PreviewFileFacts> facts =
        image->m_embeddedPreview != 0 ? sources_.GetFileFacts(fileID) : std::nullopt;
    // Other main-thread work may run during the lookups above, so the change is checked before any
    // overlay or picture is written.
    if (!change.holds())
        return false;
    const bool heif = info && info->m_fileType == PLR_FILE_HEIF;
    const QImage decoded = info && HasBytes(image) ? picture.picture : QImage();

    // Nothing below calls into the core.
    overlays_.fileName.clear();
    overlays_.pixelShiftText.clear();
    overlays_.imgErrorHidden = true;
    setShownImage({});
    bool undecodable = false;
    QSize wholeSize;
    if (!info) {
        overlays_.imgErrorHidden = false;
        isShowEnableImage_ = false;
    } else {
        showFileDetails(info.get());
        showRatingStrip(info.get());
        if (!HasBytes(image)) {
            qWarning("setImageData imageInfo no data");
        } else if (heif && decoded.isNull()) {
            // A HEIF whose own bytes give no picture shows its inner image when that was decoded,
            // and otherwise the unsupported warning rather than the error mark.
            if (picture.inner && !picture.innerPicture.isNull()) {
                setEnableImage(picture.inner.get(), info.get(), picture.innerPicture);
                wholeSize = picture.innerWholeSize;
            } else
                showUnsupportWarning(info.get());
        } else {
            if (decoded.isNull()) {
                PLR_TRACE_LOG("image is nil");
                info->m_previewUndecodable = 1;
                undecodable = true;
            }
            setEnableImage(image, info.get(), decoded);
            if (!decoded.isNull()) {
                // Set after setEnableImage, which empties picture_ on its way. Only the image's
                // own picture is kept here; the inner image of a HEIF is shown without it, so
                // zooming asks for no larger decode of it.
                picture_ = picture;
                wholeSize = picture.wholeSize;
                if (picture.whole)
                    geometry_.largestZoom = LargestZoom(decoded, wholeSize);
            }
            // Must follow setEnableImage, since setShownImage inside it clears this flag.
            overlays_.pictureRefused = undecodable;
        }
    }
    // Only an embedded preview can have a factor other than 1.0. Its facts were fetched before the
    // check above, because no call into the core is made at this point.
    const double factor = image->m_embeddedPreview != 0
                              ? PreviewGeometry::ScaleRawInJpg(image->m_width, image->m_height, facts)
                              : 1.0;
    // Laid out, zoomed and cropped at the image's whole size, whatever size its picture was decoded at.
    if (shownImage_.isNull() || !wholeSize.isValid())
        wholeSize = shownImage_.size();
    geometry_.setImage({static_cast<double>(wholeSize.width()), static_cast<double>(wholeSize.height())},
                       factor);
    const bool held = holdZoom();
    // Told last: the delegate reaches the core.
    if (undecodable && delegate_ != nullptr)
        delegate_->delegatePreviewViewNoImage(this);
    else if (held && delegate_ != nullptr)
        delegate_->delegatePreviewViewChangeScaleValue(this, currentScaleValue());
    return true;
}

void PreviewView::showNoImage() {
    const ContentChange change(*this);
    overlays_.fileName.clear();
    overlays_.pixelShiftText.clear();
    overlays_.imgErrorHidden = true;
    setShownImage({});
    isShowEnableImage_ = false;
    // The stars belong to the file no longer shown; a click on them would rate it unseen.
    overlays_.ratingHidden = true;
}

void PreviewView::setEnableImage(PLRImageInfo* image, PLRFileInfo* fileInfo, const QImage& decoded) {
    // A null picture still passes through here, so the pending slide is settled and the warning
    // hidden, but the pane is not marked as showing an image.
    setSlideImage(image, fileInfo, decoded);
    overlays_.unsupportWarningHidden = true;
    isShowEnableImage_ = !decoded.isNull();
}

bool PreviewView::setThumbnailImageData(PLRImageInfo* image, const std::string& fileID,
                                        const PreviewPicture& picture) {
    // The posted call owns this reference and lets it go once it has run.
    if (image != nullptr)
        image->AddRef();
    const bool posted = runOnMain(
        [this, image, fileID, picture] {
            setThumbnailImageData(image, fileID, picture);
            if (image != nullptr)
                image->Release();
        },
        false);
    // The posted call has no result yet, so the caller gets false although the thumbnail may still
    // be shown later.
    if (posted)
        return false;
    // Gives back the reference taken at the top on every way out of a direct call. The posted
    // job's nested call takes and returns one of its own in the same way.
    HeldRef<PLRImageInfo> held(image);
    if (image == nullptr) {
        showNoImage();
        return true;
    }
    if (!picture.of(image))
        return false;
    const ContentChange change(*this, fileID);
    HeldRef<PLRFileInfo> info(services_.files != nullptr ? services_.files->GetFileInfo(fileID) : nullptr);
    if (!change.holds())
        return false;
    overlays_.fileName.clear();
    overlays_.pixelShiftText.clear();
    overlays_.imgErrorHidden = true;
    setShownImage({});
    if (!info)
        overlays_.imgErrorHidden = false;
    else
        showFileDetails(info.get());
    overlays_.ratingHidden = true;
    if (info)
        setRatingState(info->m_objectInfo.Rating, info->m_objectInfo.OVRating);
    if (HasBytes(image)) {
        // picture_ stays empty for a thumbnail, so zooming in does not start a larger decode from
        // it.
        setShownImage(picture.picture);
        isShowEnableImage_ = true;
    } else {
        qWarning("setImageData imageInfo no data");
    }
    double factor = 1.0;
    // The thumbnail's scale against the full image: 512 x 384 pixels of a 4096 x 3072 image give
    // 0.125. The smaller side ratio counts when rounding makes the two differ. Without a size or a
    // picture the factor stays 1.0, which avoids a division by zero.
    if (image->m_width != 0 && image->m_height != 0 && !shownImage_.isNull())
        factor = std::min(static_cast<double>(shownImage_.width()) / image->m_width,
                          static_cast<double>(shownImage_.height()) / image->m_height);
    geometry_.setImage({static_cast<double>(shownImage_.width()), static_cast<double>(shownImage_.height())},
                       factor);
    return true;
}

void PreviewView::setUnsupportWarning(PLRImageInfo* /*image*/, const std::string& fileID) {
    if (runOnMain([this, fileID] { setUnsupportWarning(nullptr, fileID); }, true))
        return;
    const ContentChange change(*this, fileID);
    HeldRef<PLRFileInfo> info(services_.files != nullptr ? services_.files->GetFileInfo(fileID) : nullptr);
    if (!change.holds())
        return;
    setShownImage({});
    showUnsupportWarning(info.get());
}

void PreviewView::showUnsupportWarning(PLRFileInfo* info) {
    // Without file information the warning appears alone and the name and stars are left as they
    // are.
    if (info != nullptr) {
        showFileDetails(info);
        showRatingStrip(info);
        // The empty picture goes through setSlideImage so that a slide requested for this file is
        // used up here and does not wait for a later image.
        setSlideImage(nullptr, info, {});
    }
    overlays_.unsupportWarningHidden = false;
    isShowEnableImage_ = false;
}

void PreviewView::setHiddenUnsupportWarningView(bool hidden) {
    overlays_.unsupportWarningHidden = hidden;
}

void PreviewView::setImageViewSlideDirection(int64_t direction, const std::string& fileID) {
    // Only remembers the request; setSlideImage uses it once, when the named file is the pane's
    // current one. Direction 2 stands for no slide, 0 gives a pending slide of 0 and other values
    // give 1.
    slideDirection = direction;
    slideTargetFileID = fileID;
}

void PreviewView::setSlideImage(PLRImageInfo* image, PLRFileInfo* fileInfo, const QImage& shown) {
    pendingSlide_.reset();
    if (currentfileID() == slideTargetFileID) {
        // A preview the camera developed replaces the file's own image in place.
        const bool developed = fileInfo != nullptr && fileInfo->m_fileType == PLR_FILE_ORW &&
                               services_.isCameraConnected && services_.isCameraConnected() &&
                               (image == nullptr || image->m_embeddedPreview == 0);
        if (!developed && slideDirection != 2)
            pendingSlide_ = slideDirection == 0 ? 0 : 1;
        // Cleared after the first match, so a further image of the same file replaces the shown
        // one without sliding again.
        slideTargetFileID.clear();
    }
    setShownImage(shown);
}

void PreviewView::clearImageData() {
    // Goes further than showNoImage: the multi-shot mark, the rating values and the unsupported
    // warning are reset too, so nothing of the earlier file is left in the overlays.
    const ContentChange change(*this, std::string());
    setShownImage({});
    isShowEnableImage_ = false;
    overlays_.fileName.clear();
    overlays_.pixelShiftText.clear();
    overlays_.multiRaw = false;
    setRatingState(0, 0);
    overlays_.ratingHidden = true;
    overlays_.unsupportWarningHidden = true;
}

void PreviewView::setPreviewSplitModeWithIndex(PreviewSplitMode mode, int32_t index) {
    splitMode = mode;
    content_.activatesAtPress = !IsBeforeAfter(mode);
    previewIndex = index;
    geometry_.previewIndex = index;
    // Both marks start hidden; where setActive runs below, it shows them again for a pane that
    // becomes active.
    overlays_.activeBarHidden = true;
    overlays_.activeBorderHidden = true;
    switch (mode) {
    case kPreviewSplitTwoHorizontal:
    case kPreviewSplitTwoVertical:
    case kPreviewSplitFour: {
        char name[32];
        // Indexes count from 0 and the image names from 1, so index 0 loads PREVIEW_AREA1.
        std::snprintf(name, sizeof name, "PREVIEW_AREA%d", index + 1);
        overlays_.areaNumberImageName = name;
        overlays_.areaNumberImage = services_.image ? services_.image(name) : QImage();
        overlays_.areaNumberHidden = false;
        overlays_.beforeMarkHidden = true;
        overlays_.afterMarkHidden = true;
        setActive(index == 0);
        break;
    }
    case kPreviewSplitBeforeAfterHorizontal:
    case kPreviewSplitBeforeAfterVertical:
        overlays_.areaNumberHidden = true;
        // Pane 0 carries the before mark and the stars and stays inactive. Pane 1 carries the
        // after mark, becomes active and hides its name, frame text and stars, so these are not
        // shown twice.
        if (index == 0) {
            overlays_.beforeMarkHidden = false;
            overlays_.afterMarkHidden = true;
            overlays_.ratingHidden = false;
            setActive(false);
        } else if (index == 1) {
            overlays_.beforeMarkHidden = true;
            overlays_.afterMarkHidden = false;
            overlays_.fileNameHidden = true;
            overlays_.pixelShiftHidden = true;
            overlays_.multiRawHidden = true;
            overlays_.ratingHidden = true;
            setActive(true);
        }
        break;
    case kPreviewSplitSingle:
        overlays_.beforeMarkHidden = true;
        overlays_.afterMarkHidden = true;
        overlays_.areaNumberHidden = true;
        // A single pane is index 0 whatever index was passed; showRatingStrip and setActionMode go
        // by this index when they decide about the stars.
        previewIndex = 0;
        geometry_.previewIndex = 0;
        if (!currentfileID().empty())
            overlays_.ratingHidden = false;
        setActive(true);
        break;
    default:
        break;
    }
}

void PreviewView::setActive(bool active) {
    if (runOnMain([this, active] { setActive(active); }, true))
        return;
    isActive_ = active;
    overlays_.activeBarHidden = !active;
    setFocus(active);
}

void PreviewView::setFocus(bool focus) {
    if (runOnMain([this, focus] { setFocus(focus); }, true))
        return;
    isFocus_ = focus;
    content_.isFocus = focus;
    // The border tells the focused pane from its neighbours, so a single pane gains none when it
    // is focused; losing focus hides it in every mode.
    if (!focus)
        overlays_.activeBorderHidden = true;
    else if (splitMode != kPreviewSplitSingle)
        overlays_.activeBorderHidden = false;
}

void PreviewView::setFileNameTextWithShadow(const std::string& name, bool multiRAW) {
    overlays_.fileName = name;
    overlays_.multiRaw = multiRAW;
}

void PreviewView::setPixelShiftFrameCount(int64_t frame, int64_t total) {
    // Frame 1 of 4 reads [1/4].
    char text[64];
    std::snprintf(text, sizeof text, "[%lld/%lld]", static_cast<long long>(frame),
                  static_cast<long long>(total));
    overlays_.pixelShiftText = text;
}

void PreviewView::setRatingState(int64_t rating, int64_t ovRating) {
    // The star follows the effective rating and not the raw one: a rating of -1 with an ovRating
    // of 1 becomes 0, so star 1 stays off.
    overlays_.rating = EffectiveRating(rating, ovRating);
    overlays_.ovRating = ovRating;
    overlays_.ratingStar1On = overlays_.rating == 1;
}

void PreviewView::setDisplayInformationHidden(bool hidden) {
    overlays_.fileNameHidden = hidden;
    overlays_.multiRawHidden = hidden;
    overlays_.pixelShiftHidden = hidden;
}

bool PreviewView::isAngleAdjustMode() const {
    return actionMode() == kPreviewActionLevelWaiting || actionMode() == kPreviewActionLevelDrawing;
}

void PreviewView::setActionMode(PreviewActionMode mode) {
    PreviewActionMode current = geometry_.actionMode;
    // Remembers the last resting crop mode. Escape during a frame drag or a rotation reads it to
    // know which state to go back to.
    if (current == kPreviewActionCropInitial || current == kPreviewActionCropAdjusted)
        prevActionMode = current;
    if (mode != kPreviewActionRotateDrag && mode != kPreviewActionLevelDrawing)
        removeRotateLineSegment();
    geometry_.actionMode = mode;
    content_.actionMode = mode;
    // The modes are compared by their order in the enum: from kPreviewActionCropInitial on, the
    // stars are hidden. A new mode must be placed with this in mind. Pane 1 is left out, because
    // its stars stay hidden in a before/after pair.
    if (previewIndex != 1)
        overlays_.ratingHidden = mode >= kPreviewActionCropInitial;
    if (mode == kPreviewActionLevelDrawing) {
        geometry_.setCropMaskColorAndOpacity(kCropMaskLightColor);
    } else if (mode == kPreviewActionLevelWaiting) {
        geometry_.setCropPath(geometry_.convertScreenScaleFrame(), true);
    } else if (mode == kPreviewActionCropInitial) {
        if (geometry_.rotateImage.isNull())
            geometry_.createLowQualityImage(shownImage_);
        // The flag works once: it keeps the present frame and only draws it again, where cropSetUp
        // would start over with a fresh one.
        if (isRotateArbitaryOff) {
            isRotateArbitaryOff = false;
            geometry_.setCropPath(geometry_.cropScreenRect, false);
        } else {
            cropSetUp();
        }
    } else if (mode < kPreviewActionCropInitial) {
        // Leaving the crop modes takes away the line, the mask and the rotated view first, and
        // then lays the picture out again without them.
        removeRotateLineSegment();
        geometry_.removeMaskViewAndLayers();
        geometry_.removeRotateView();
        geometry_.setViewSize();
    } else if (mode == kPreviewActionCropAdjusted) {
        // The frame settles here: the angle is noted, and the screen frame derived from the crop
        // path is drawn and stored before the anchor point is updated, the same order that
        // cropSetUp keeps.
        m_fRotAngle = geometry_.dAngle;
        PreviewRect r = geometry_.convertScreenScaleFrame();
        geometry_.setCropPath(r, false);
        geometry_.cropScreenRect = r;
        geometry_.updateAnchorPoint();
    }
    if (services_.updateMenuState)
        services_.updateMenuState();
}

void PreviewView::cropSetUp() {
    PreviewGeometry& g = geometry_;
    g.previusCropPath = {};
    g.dRotateScale = 1.0;
    double w = g.imageSize.width;
    double h = g.imageSize.height;
    // With a fixed ratio the largest centred frame of that ratio is taken: the longer side is
    // filled first, and if the other side overflows, that one is filled instead. A 6000 x 4000
    // image at 1:1 tries 6000 x 6000, falls back to 4000 x 4000 and starts at x 1000, y 0. Both
    // ratio values divide here, so neither may be zero.
    if (sources_.CropStyle() != 0) {
        double rw = sources_.CropRatioWidth();
        double rh = sources_.CropRatioHeight();
        double cw = 0.0;
        double ch = 0.0;
        if (w > h) {
            cw = w;
            ch = w * rh / rw;
            if (ch > h) {
                ch = h;
                cw = h * rw / rh;
            }
        } else {
            ch = h;
            cw = h * rw / rh;
            if (cw > w) {
                cw = w;
                ch = w * rh / rw;
            }
        }
        g.cropPath = {(w - cw) / 2.0, (h - ch) / 2.0, cw, ch};
    } else {
        g.cropPath = {0.0, 0.0, w, h};
    }
    g.removeRotateView();
    g.getRotateView();
    // cropPath is in the image's own units, so it must be set before the screen frame is derived
    // from it.
    g.cropScreenRect = g.convertScreenScaleFrame();
    g.updateAnchorPoint();
    m_fRotAngle = 0.0;
    if (g.dAngle != 0.0)
        g.setRotate(0.0);
    g.createCropModeMaskView();
    g.createCropFrame();
    g.setCropPath(g.cropScreenRect, false);
    g.setViewSize();
    g.setCropMaskColorAndOpacity(kCropMaskDarkColor);
}

void PreviewView::addEventMonitor() {
    // Removing first keeps installs and removals paired: the hook does not hear of a second
    // install without a removal between.
    removeEventMonitor();
    eventMonitorsInstalled_ = true;
    if (monitorHook_)
        monitorHook_(true);
}

void PreviewView::removeEventMonitor() {
    // The flag is cleared before the hook runs, so a nested call finds nothing to remove and the
    // hook hears of each removal once.
    const bool installed = eventMonitorsInstalled_;
    eventMonitorsInstalled_ = false;
    if (installed && monitorHook_)
        monitorHook_(false);
}

// Returns false only after Escape was handled here. Return and Enter give true even when they
// confirm the crop, as do other keys and keys pressed outside the crop modes.
bool PreviewView::monitorKeyDown(const PreviewEvent& event) {
    PreviewGeometry& g = geometry_;
    if (!IsCropActionMode(actionMode()))
        return true;
    if (event.keyCode == kKeyReturn || event.keyCode == kKeyEnter) {
        // A held key confirms once.
        if (event.isARepeat)
            return true;
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewPushEnter(this);
        // The delegate hears of the key in any case, but a crop is confirmed only from a settled
        // frame: no drag, no levelling and a width and height other than zero. From then on
        // isCropConfirming makes Escape do nothing here.
        if (!isDragging() && !isCropFrameMoving && !isAngleAdjustMode() && g.cropPath.width != 0.0 &&
            g.cropPath.height != 0.0) {
            isCropConfirming = true;
            if (delegate_ != nullptr)
                delegate_->delegatePreviewViewConfirmCrop(this, g.cropPath);
        }
        return true;
    }
    if (event.keyCode != kKeyEscape || event.isARepeat)
        return true;
    isDragEnable = false;
    if (isCropConfirming)
        return true;
    switch (actionMode()) {
    case kPreviewActionCropInitial:
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewAbortCropMode(this);
        break;
    case kPreviewActionCropDrag:
        isCropFrameMoving = false;
        // A drag begun from the initial frame starts the crop over, turned back to 0. One begun
        // from an adjusted frame puts back the path saved in previusCropPath and then empties it,
        // so it is not restored twice.
        if (prevActionMode == kPreviewActionCropInitial) {
            g.setRotate(0.0);
            setActionMode(kPreviewActionCropInitial);
            g.updateAnchorPoint();
            contentViewMouseUp(event);
        } else {
            g.cropPath = g.previusCropPath;
            setActionMode(kPreviewActionCropAdjusted);
            g.setCropMaskColorAndOpacity(kCropMaskDarkColor);
            g.previusCropPath = {};
        }
        break;
    case kPreviewActionCropAdjusted:
        setScaleValue(kZoomStepFit);
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewChangeScaleValue(this, currentScaleValue());
        g.cropPath = g.previusCropPath;
        // An all-zero saved path means there is no earlier frame to return to, so the crop goes
        // back to its initial state. Otherwise the saved frame is restored and the mask and frame
        // are built anew around it.
        if (g.previusCropPath.isZero()) {
            g.setRotate(0.0);
            g.removeMaskViewAndLayers();
            g.removeRotateView();
            g.setViewSize();
            // Comes after the removals, because entering the initial mode may build a new mask and
            // frame, which they would take away again.
            setActionMode(kPreviewActionCropInitial);
            if (delegate_ != nullptr)
                delegate_->delegatePreviewViewCancelCropMode(this);
        } else {
            setActionMode(kPreviewActionCropAdjusted);
            g.removeMaskViewAndLayers();
            g.createCropModeMaskView();
            g.createCropFrame();
            g.setCropMaskColorAndOpacity(kCropMaskDarkColor);
            g.setCropPath(g.convertScreenScaleFrame(), false);
            g.previusCropPath = {};
        }
        break;
    case kPreviewActionRotateDrag:
        removeRotateLineSegment();
        // From the initial mode the angle simply returns to 0. From an adjusted frame it returns
        // to dStartRotateValue, together with the crop path saved earlier.
        if (prevActionMode == kPreviewActionCropInitial) {
            g.setRotate(0.0);
        } else {
            g.setRotate(g.dStartRotateValue);
            if (delegate_ != nullptr)
                delegate_->delegatePreviewViewCancelRotation(this);
            g.setCropMaskColorAndOpacity(kCropMaskDarkColor);
            g.cropPath = g.previusCropPath;
            g.previusCropPath = {};
        }
        setActionMode(prevActionMode);
        // With this set, didChangedRotateValue does not take the abandoned turn for one that has
        // just ended.
        g.isChangedAngle = true;
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewEscapeRotation(this);
        contentViewMouseUp(event);
        break;
    case kPreviewActionLevelWaiting:
        if (delegate_ != nullptr) {
            delegate_->delegatePreviewViewAbortAngleAdjust(this);
            delegate_->delegatePreviewViewNotifyCropSize(this, event, g.cropPath);
        }
        break;
    case kPreviewActionLevelDrawing:
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewUpdateAngle(this, 0.0);
        // Only the line being drawn is given up: levelling goes on waiting for a new one, and a
        // second Escape then leaves it through the case above.
        setActionMode(kPreviewActionLevelWaiting);
        removeRotateLineSegment();
        contentViewMouseUp(event);
        break;
    default:
        PLR_TRACE_LOG("Unexpected ActionMode=%d", actionMode());
        break;
    }
    // The frame changed under a pointer that stays where it was.
    setCropCursor(content_.pointer());
    return false;
}

bool PreviewView::monitorMouseUp(const PreviewEvent& event, QuadPoint point) {
    stopAutoScroll();
    const PreviewRect& b = geometry_.contentBounds;
    // The edges count as inside. Only a release outside the content is passed on from here, so
    // that a drag which left the pane still ends; the result is true either way.
    bool inside = point.real() >= b.minX() && point.real() <= b.maxX() && point.imag() >= b.minY() &&
                  point.imag() <= b.maxY();
    if (!inside) {
        contentViewMouseUp(event);
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewOutOfRangeMouseUp(this);
    }
    return true;
}

void PreviewView::notifyClipChange(const PreviewRect& before) {
    // Callers copy the clip before they change the geometry, so the observer hears only of real
    // changes and not of a step or scroll that left the clip where it was.
    if (clipObserver_ && !(geometry_.clipBounds == before))
        clipObserver_(*this);
}

void PreviewView::setScaleValue(int32_t stepId) {
    PreviewRect before = geometry_.clipBounds;
    geometry_.setScaleValue(stepId);
    notifyClipChange(before);
}

void PreviewView::setStepScale(int32_t direction) {
    PreviewRect before = geometry_.clipBounds;
    int32_t step = geometry_.setStepScale(direction);
    notifyClipChange(before);
    // Unlike setScaleValue, this reports the resulting step to the delegate, even when the step
    // did not change.
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewChangeScaleValue(this, step);
}

void PreviewView::scrollClipTo(QuadPoint origin) {
    PreviewRect before = geometry_.clipBounds;
    geometry_.scrollPoint(origin);
    notifyClipChange(before);
}

void PreviewView::setClipBoundsObserver(std::function<void(PreviewView&)> observer) {
    clipObserver_ = std::move(observer);
}

void PreviewView::setContentFrame(const PreviewRect& frame) {
    // The size and the frame are both in place before setViewSize lays the picture out. The clip
    // observer is not told from here.
    geometry_.setContentSize(frame.width, frame.height);
    geometry_.contentFrame = frame;
    geometry_.setViewSize();
}

void PreviewView::setRotate(double angle, bool mask, bool grid) {
    geometry_.setRotate(angle, mask, grid);
}

void PreviewView::didChangedRotateValue() {
    // Read before the geometry's own method runs, as that may change these flags. The cursor and
    // the redraw are needed only when a rotation really ends.
    const bool ending = geometry_.isStartRotate && !geometry_.isChangedAngle;
    geometry_.didChangedRotateValue();
    if (!ending)
        return;
    // The frame moved under a pointer that stays where it was.
    setCropCursor(content_.pointer());
    if (redisplay_)
        redisplay_();
}
