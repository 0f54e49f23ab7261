/*
 * Holds the panes of the preview, arranges them for a split mode and stands between them and one
 * delegate. setSplitMode drives the rest: getActivePreviewWithSplitMode reorders or creates panes,
 * purgePreviewOther retires those left over, and layout places what remains. The position of a
 * pane in previewViewList_ is also its image slot number, so the list and the slots must be
 * reordered together. In the before/after modes panes 0 and 1 share zoom and scroll position
 * through clip observers. Events come back through the delegatePreviewView methods and are passed
 * on to delegate_ when one is set.
 */
#include "PreviewPainView.h"

#include <QWidget>
#include <QtGlobal>

#include <algorithm>
#include <optional>

#include "DebugLog.h"
#include "ImageController.h"
#include "PLRImageInfo.h"
#include "PreviewView.h"

namespace {

// Taken off on both sides of the split line: side by side in a width of 1000, the panes span 0 to
// 498 and 502 to 1000.
constexpr double kPaneGap = 2.0;

// The pane whose context menu sent a command, for the length of its relay.
class MenuPaneScope {
public:
    // The slot is held by reference, so the container's own member is set here and cleared again
    // when the relay returns or throws.
    MenuPaneScope(PreviewView*& slot, PreviewView* pane) : m_slot(slot) { m_slot = pane; }
    ~MenuPaneScope() { m_slot = nullptr; }
    // A copy would clear the slot as soon as it was destroyed, while the first guard's relay was
    // still running.
    MenuPaneScope(const MenuPaneScope&) = delete;
    MenuPaneScope& operator=(const MenuPaneScope&) = delete;

private:
    PreviewView*& m_slot;
};
// Width of the strip that trackingRect leaves out for each legacy scroller of the active pane.
constexpr double kLegacyScrollerWidth = 15.0;

} // namespace

PreviewPainView::PreviewPainView(const PreviewCoreServices& services, PreviewPainHost* host)
    : services_(services), host_(host) {
    initializeProperty();
}

// Both the timer callback and the clip observers capture this, so they are taken away before the
// members go. Panes in retired_ lost their observer in purgePreviewOther.
PreviewPainView::~PreviewPainView() {
    if (retiredTimer_ && services_.timers)
        services_.timers->Cancel(*retiredTimer_);
    for (auto& pane : previewViewList_)
        pane->setClipBoundsObserver(nullptr);
}

// The empty keep list retires every pane. The container is then left in the mode with a pane count
// of 0, and the next real split mode builds its panes from nothing.
void PreviewPainView::initializeProperty() {
    purgePreviewOther({});
    splitMode_ = kPreviewSplitNone;
    setSplitMode(kPreviewSplitNone);
    isEscapeRotate = false;
}

void PreviewPainView::setBounds(const PreviewRect& bounds) {
    bounds_ = bounds;
    layout();
}

// -1 means that the pane is not in the list, as is the case once it has been retired.
int PreviewPainView::indexOf(const PreviewView* pane) const {
    for (size_t i = 0; i < previewViewList_.size(); ++i) {
        if (previewViewList_[i].get() == pane)
            return static_cast<int>(i);
    }
    return -1;
}

// --- Panes -----------------------------------------------------------------------------------

void PreviewPainView::setSplitMode(PreviewSplitMode mode) {
    if (mode == splitMode_)
        return;
    {
        // The panes move together with their image slots. The slots are held from before anything
        // changes: the wait for them may serve the event loop, a swap inside then does not.
        std::optional<ImageController::Hold> held;
        if (services_.images != nullptr)
            held.emplace(*services_.images);
        // Tested again because a call served during the wait may already have set this mode.
        if (mode == splitMode_)
            return;
        // The observers come off while splitMode_ and the indices still describe the old
        // arrangement; after the reordering the same index can name another pane.
        if (IsBeforeAfter(splitMode_)) {
            stopObservingClip(getPreviewAtIndex(1));
            stopObservingClip(getPreviewAtIndex(0));
        } else if (activePreviewIndex() < paneCount()) {
            stopObservingClip(getPreviewAtIndex(activePreviewIndex()));
        }
        // Set before the panes are collected, because getActivePreviewWithSplitMode hands
        // splitMode_ to each pane it returns.
        splitMode_ = mode;
        purgePreviewOther(getActivePreviewWithSplitMode(mode));
    }

    // Raised for this one call, so that a layout coming from setBounds is placed without
    // animation.
    isAnimationExec_ = true;
    layout();
    isAnimationExec_ = false;

    if (paneCount() > 0)
        setDisplayInformationHidden(*previewViewList_[0], services_.InformationDisplayMode() != 0);

    if (IsBeforeAfter(mode)) {
        bool copied = services_.images != nullptr && services_.images->CopySlotImage(0, 1);
        if (getPreviewAtIndex(1) != nullptr) {
            PLRImageInfo* image = nullptr;
            if (copied) {
                image = services_.images->GetSlotImage(1);
            } else if (services_.images != nullptr) {
                // Nothing in slot 0: the after pane must not go on showing slot 1's old image.
                services_.images->SetImageInfo(1, nullptr);
            }
            // The panes are looked up after each wait for a lock (the slots', the registry's in
            // setImageData): the wait serves the event loop, where the split may change again.
            // The after pane shows the before pane's picture, decoded once.
            PreviewView* before = getPreviewAtIndex(0);
            if (PreviewView* after = getPreviewAtIndex(1); after != nullptr && image != nullptr)
                after->setImageData(image, before != nullptr ? before->currentfileID() : std::string(),
                                    before != nullptr ? before->picture() : PreviewPicture());
            else if (after != nullptr)
                after->clearImageData();
            // Gives back the reference obtained from GetSlotImage; image is null when nothing was
            // copied, and then there is nothing to release.
            if (image != nullptr)
                image->Release();
            before = getPreviewAtIndex(0);
            if (PreviewView* after = getPreviewAtIndex(1); before != nullptr && after != nullptr) {
                // syncScroll copies the clip origin without converting it, so the zoom steps are
                // made equal first.
                after->setScaleValue(before->currentScaleValue());
                after->setActionMode(before->actionMode());
                syncScroll(*before, *after);
            }
        }
        // Attached last, so that the scaling and scrolling above do not run through the observers.
        // From here on each of the two panes moves the other.
        observeClip(getPreviewAtIndex(1));
        observeClip(getPreviewAtIndex(0));
    } else if (activePreviewIndex() < paneCount()) {
        observeClip(getPreviewAtIndex(activePreviewIndex()));
    }
}

// Collects the panes for the new mode, starting with the active one, then those after it, then
// wrapping to the front; new ones are made when the list is used up. It also reorders
// previewViewList_ so that result i sits at index i. Going from four panes to two with pane 2
// active keeps old panes 2 and 3 as the new 0 and 1. The panes not returned stay in the list for
// purgePreviewOther to retire.
std::vector<PreviewView*> PreviewPainView::getActivePreviewWithSplitMode(PreviewSplitMode mode) {
    std::vector<PreviewView*> result;
    int n = PreviewPaneCount(mode);
    if (n == 0)
        return result;
    // Without an active pane the collection starts at pane 0.
    int s = 0;
    for (int i = 0; i < paneCount(); ++i) {
        if (previewViewList_[static_cast<size_t>(i)]->isActive()) {
            s = i;
            break;
        }
    }
    bool reuse = true;
    for (int i = 0; i < n; ++i) {
        PreviewView* pane = nullptr;
        PreviewView* candidate =
            reuse && s < paneCount() ? previewViewList_[static_cast<size_t>(s)].get() : nullptr;
        // The result check keeps one pane from filling two places after the index has wrapped.
        if (candidate != nullptr && std::find(result.begin(), result.end(), candidate) == result.end()) {
            // With panes A B C D and C active, the first round moves C from 2 to 0, giving C A B
            // D. The second moves D from 3 to 1, giving C D A B.
            if (i != s) {
                std::unique_ptr<PreviewView> moved = std::move(previewViewList_[static_cast<size_t>(s)]);
                previewViewList_.erase(previewViewList_.begin() + s);
                previewViewList_.insert(previewViewList_.begin() + i, std::move(moved));
                // Each pane keeps its image: slot s moves to i, slots i to s - 1 move up by one.
                if (services_.images != nullptr) {
                    // Swapping neighbours downwards makes the same rotation as the erase and
                    // insert: for s = 2 and i = 0 the swaps (1,2) and (0,1) turn images a b c into
                    // c a b.
                    for (int j = s; j > i; --j)
                        services_.images->SwapSlotImages(j - 1, j);
                }
            }
            // After the last pane the search goes on at i + 1, the first place not yet settled. If
            // that is past the end too, the next round creates a pane.
            s = s + 1 == paneCount() ? i + 1 : s + 1;
            pane = candidate;
        } else {
            std::unique_ptr<PreviewView> created = createPreview();
            pane = created.get();
            // A starting frame only; the layout call in setSplitMode gives the pane its place.
            pane->setContentFrame(bounds_);
            previewViewList_.push_back(std::move(created));
            if (host_ != nullptr)
                host_->paneAdded(*pane);
            // Once one pane had to be created, the old ones are used up and the rest are created
            // as well.
            reuse = false;
        }
        pane->setPreviewSplitModeWithIndex(splitMode_, i);
        result.push_back(pane);
    }
    return result;
}

// Runs from the back so that erasing an entry does not shift those still to be looked at.
void PreviewPainView::purgePreviewOther(const std::vector<PreviewView*>& keep) {
    for (int i = paneCount() - 1; i >= 0; --i) {
        PreviewView* pane = previewViewList_[static_cast<size_t>(i)].get();
        if (std::find(keep.begin(), keep.end(), pane) != keep.end())
            continue;
        pane->setClipBoundsObserver(nullptr);
        // The host is told while the pane is still alive and before it changes owner.
        if (host_ != nullptr)
            host_->paneRemoved(*pane);
        retire(std::move(previewViewList_[static_cast<size_t>(i)]));
        previewViewList_.erase(previewViewList_.begin() + i);
    }
}

// Ends the pane's own activity at once but, when timers are available, puts off its destruction,
// so that a call still running in the pane can finish. Without timers the pane is freed right here
// unless the host holds it.
void PreviewPainView::retire(std::unique_ptr<PreviewView> pane) {
    pane->removeEventMonitor();
    pane->stopAutoScroll();
    retired_.push_back(std::move(pane));
    if (!services_.timers) {
        freeRetired();
        return;
    }
    // Restarting counts the delay from the last pane retired: panes retired at 0 ms and 400 ms are
    // both due at 1400 ms.
    if (retiredTimer_)
        services_.timers->Cancel(*retiredTimer_);
    retiredTimer_ = services_.timers->ScheduleOnce(std::chrono::milliseconds(1000), [this] {
        // Must come first, since freeRetired returns at once while retiredTimer_ is set.
        retiredTimer_.reset();
        freeRetired();
    });
}

// While a timer is pending the work is left to its callback, so calling this early does not cut
// the delay short.
void PreviewPainView::freeRetired() {
    if (retiredTimer_)
        return;
    // Taken out first: a pane's destructor may reach this container.
    std::vector<std::unique_ptr<PreviewView>> gone;
    for (auto it = retired_.begin(); it != retired_.end();) {
        // A pane the host still holds stays in retired_ until a later call finds it released.
        if (host_ != nullptr && host_->holdsPane(**it)) {
            ++it;
            continue;
        }
        gone.push_back(std::move(*it));
        it = retired_.erase(it);
    }
}

// The new pane takes over the active pane's action mode, so that both react to the pointer in the
// same way.
std::unique_ptr<PreviewView> PreviewPainView::createPreview() {
    auto pane = std::make_unique<PreviewView>(services_, this);
    if (PreviewView* active = getActivePreview())
        pane->setActionMode(active->actionMode());
    return pane;
}

PreviewView* PreviewPainView::getActivePreview() const {
    for (const auto& pane : previewViewList_) {
        if (pane->isActive())
            return pane.get();
    }
    return nullptr;
}

PreviewView* PreviewPainView::getFocusPreview() const {
    for (const auto& pane : previewViewList_) {
        if (pane->isFocus())
            return pane.get();
    }
    return nullptr;
}

// Reading the index can change state: when no pane is active, pane 0 is made active. With no panes
// at all the result is still 0, so callers must compare it with paneCount before using it.
int32_t PreviewPainView::activePreviewIndex() {
    if (PreviewView* pane = getActivePreview())
        return pane->previewIndex;
    if (paneCount() > 0)
        previewViewList_[0]->setActive(true);
    return 0;
}

// Has the same fallback as activePreviewIndex, applied to the focus: pane 0 receives it when no
// pane has it.
int32_t PreviewPainView::focusPreviewIndex() {
    if (PreviewView* pane = getFocusPreview())
        return pane->previewIndex;
    if (paneCount() > 0)
        previewViewList_[0]->setFocus(true);
    return 0;
}

// The old pane is deactivated before the range test. An index outside the list therefore leaves no
// pane active, and the delegate hears nothing.
void PreviewPainView::setActivePreviewIndex(int32_t index) {
    if (PreviewView* pane = getActivePreview())
        pane->setActive(false);
    if (index >= 0 && index < paneCount()) {
        previewViewList_[static_cast<size_t>(index)]->setActive(true);
        if (delegate_ != nullptr)
            delegate_->delegatePreviewPainSelected(this, index);
    }
}

// Moves the focus without touching the active pane, yet reports through the same delegate call as
// setActivePreviewIndex.
void PreviewPainView::setFocusPreviewIndex(int32_t index) {
    if (PreviewView* pane = getFocusPreview())
        pane->setFocus(false);
    if (index >= 0 && index < paneCount()) {
        previewViewList_[static_cast<size_t>(index)]->setFocus(true);
        if (delegate_ != nullptr)
            delegate_->delegatePreviewPainSelected(this, index);
    }
}

// Takes pictureBoxLock_ just as pictureBox does, so a box can be written and read from different
// threads.
void PreviewPainView::setPictureBox(int32_t index, QSize box) {
    std::lock_guard<std::mutex> lock(pictureBoxLock_);
    pictureBoxes_[index] = box;
}

// An index that was never set gives a default QSize, which is not valid in Qt's sense.
QSize PreviewPainView::pictureBox(int32_t index) const {
    std::lock_guard<std::mutex> lock(pictureBoxLock_);
    const auto found = pictureBoxes_.find(index);
    return found != pictureBoxes_.end() ? found->second : QSize();
}

// Gives null for an index outside the list, which lets setSplitMode ask for panes that may have
// gone in the meantime.
PreviewView* PreviewPainView::getPreviewAtIndex(int32_t index) const {
    if (index < 0 || index >= paneCount())
        return nullptr;
    return previewViewList_[static_cast<size_t>(index)].get();
}

// Finds a picture that some pane already has for this image, so it can be shared; an empty picture
// means that no pane has one.
PreviewPicture PreviewPainView::pictureOf(const PLRImageInfo* image) const {
    for (const auto& pane : previewViewList_)
        if (pane->picture().of(image))
            return pane->picture();
    return {};
}

// The climb starts at the parent, so a pane's contentView itself does not count as lying inside
// that pane, while widgets nested in it at any depth do. The result is -1 when the top is reached
// without a match.
int32_t PreviewPainView::getParentPreview(const QWidget* view) const {
    for (const QWidget* w = view != nullptr ? view->parentWidget() : nullptr; w != nullptr;
         w = w->parentWidget()) {
        for (int i = 0; i < paneCount(); ++i) {
            if (previewViewList_[static_cast<size_t>(i)]->contentView == w)
                return i;
        }
    }
    return -1;
}

// A result of 0 can mean fit or that no pane is active.
int32_t PreviewPainView::scaleMode() const {
    PreviewView* pane = getActivePreview();
    return pane != nullptr ? pane->currentScaleValue() : 0;
}

// --- Images ----------------------------------------------------------------------------------

bool PreviewPainView::imageIndexValid(int32_t index) const {
    // Four panes are needed for kPreviewSplitFour, two for modes 1 to 4 and one otherwise. When
    // fewer exist, even an index inside the list is refused: index 0 fails in a two-pane mode that
    // has only one pane so far.
    int needed = splitMode_ == kPreviewSplitFour ? 4 : (splitMode_ >= 1 && splitMode_ <= 4 ? 2 : 1);
    if (paneCount() < needed || index < 0 || index >= paneCount()) {
        qWarning("setImageDataAtindex index error");
        return false;
    }
    return true;
}

// The index test comes first and short-circuits, so a pane is not reached with a bad index.
// Otherwise the pane's own result is returned.
bool PreviewPainView::setImageDataAtIndex(PLRImageInfo* image, int32_t index, const std::string& fileID,
                                          const PreviewPicture& picture) {
    PLR_TRACE();
    return imageIndexValid(index) &&
           previewViewList_[static_cast<size_t>(index)]->setImageData(image, fileID, picture);
}

bool PreviewPainView::setThumbnailImageDataAtIndex(PLRImageInfo* image, int32_t index,
                                                   const std::string& fileID, const PreviewPicture& picture) {
    return imageIndexValid(index) &&
           previewViewList_[static_cast<size_t>(index)]->setThumbnailImageData(image, fileID, picture);
}

void PreviewPainView::clearAllPreviewImage() {
    for (auto& pane : previewViewList_)
        pane->clearImageData();
}

// --- Zoom, scrolling, modes ------------------------------------------------------------------

void PreviewPainView::setStepScale(int32_t direction) {
    if (PreviewView* pane = getActivePreview())
        pane->setStepScale(direction);
}

// In a before/after split both panes get the step directly, each with its observer off, so that
// the scrolling caused by one zoom change is not copied to the other half way through. In other
// modes the active pane alone changes.
void PreviewPainView::setScaleValue(int32_t stepId) {
    if (IsBeforeAfter(splitMode_)) {
        for (int i = paneCount() - 1; i >= 0; --i) {
            PreviewView& pane = *previewViewList_[static_cast<size_t>(i)];
            setNotSyncScaleView(pane, stepId);
            pane.fireMouseMoveEvent();
        }
        return;
    }
    if (PreviewView* pane = getActivePreview()) {
        pane->setScaleValue(stepId);
        pane->fireMouseMoveEvent();
    }
}

// The observer is put back only if there was one, so a pane that was not followed before does not
// become followed by zooming.
void PreviewPainView::setNotSyncScaleView(PreviewView& pane, int32_t stepId) {
    bool observed = pane.isClipObserved();
    stopObservingClip(&pane);
    pane.setScaleValue(stepId);
    if (observed)
        observeClip(&pane);
}

// Copies the raw clip origin, which matches the two views when both are at the same zoom step.
void PreviewPainView::syncScroll(PreviewView& source, PreviewView& dest) {
    dest.scrollClipTo(source.geometry().clipBounds.origin());
}

// The callback captures this, so it has to be removed before the pane leaves the container;
// purgePreviewOther and the destructor see to that.
void PreviewPainView::observeClip(PreviewView* pane) {
    if (pane != nullptr)
        pane->setClipBoundsObserver([this](PreviewView& p) { synchronizedViewContentBoundsDidChange(p); });
}

void PreviewPainView::stopObservingClip(PreviewView* pane) {
    if (pane != nullptr)
        pane->setClipBoundsObserver(nullptr);
}

// Runs when an observed pane has scrolled. Moving the partner in syncScroll can trigger the
// partner's own observer, and scrollSyncing_ stops that second call; without it the two panes
// would go on calling each other.
void PreviewPainView::synchronizedViewContentBoundsDidChange(PreviewView& clipOwner) {
    if (scrollSyncing_)
        return;
    scrollSyncing_ = true;
    // A pane no longer in the list gives -1 and is ignored, since it has no partner to move.
    int i = indexOf(&clipOwner);
    if (i != -1) {
        if (IsBeforeAfter(splitMode_) && paneCount() >= 2)
            syncScroll(clipOwner, *previewViewList_[i == 1 ? 0 : 1]);
        if (clipOwner.isFocus())
            clipOwner.fireMouseMoveEvent();
        // During a crop drag the content moves under a pointer that may be at rest, so the pane is
        // told about the scrolling separately.
        if (clipOwner.actionMode() == kPreviewActionCropDrag)
            clipOwner.fireScrollEvent();
    }
    scrollSyncing_ = false;
}

void PreviewPainView::setActionMode(PreviewActionMode mode) {
    for (auto& pane : previewViewList_) {
        pane->setActionMode(mode);
        // Only modes up to kPreviewActionCropInitial touch the event monitor: that one adds it,
        // and zoom and move remove it. The later crop, rotation and level modes keep the monitor
        // as it was.
        if (mode < kPreviewActionCropDrag) {
            if (mode == kPreviewActionCropInitial)
                pane->addEventMonitor();
            else
                pane->removeEventMonitor();
        }
    }
}

void PreviewPainView::setRotate(double angle) {
    if (PreviewView* pane = getActivePreview())
        pane->setRotate(angle, true, true);
}

// Decides whether a changed angle counts as an adjusted crop. In kPreviewActionCropInitial a 90
// degree turn or an escaped rotation keeps the mode, while any other change moves on to
// kPreviewActionCropAdjusted. From every other mode it goes there directly.
void PreviewPainView::didChangedRotateValue() {
    PreviewView* pane = getActivePreview();
    if (pane == nullptr)
        return;
    if (pane->actionMode() == kPreviewActionCropInitial) {
        if (pane->geometry().isRotate90)
            pane->updateRotAngle();
        if (!pane->geometry().isRotate90 && !isEscapeRotate)
            pane->setActionMode(kPreviewActionCropAdjusted);
    } else {
        pane->setActionMode(kPreviewActionCropAdjusted);
    }
    // Both marks hold for one change only; left set, they would keep the next ordinary rotation
    // from counting as an adjustment.
    isEscapeRotate = false;
    pane->geometry().isRotate90 = false;
    pane->didChangedRotateValue();
}

// A before/after split shows one image twice, so only the before pane is switched; in other modes
// each pane follows.
void PreviewPainView::changeInformationDisplay(bool hidden) {
    if (IsBeforeAfter(splitMode_)) {
        if (PreviewView* pane = getPreviewAtIndex(0))
            setDisplayInformationHidden(*pane, hidden);
        return;
    }
    for (int i = paneCount() - 1; i >= 0; --i)
        setDisplayInformationHidden(*previewViewList_[static_cast<size_t>(i)], hidden);
}

void PreviewPainView::setDisplayInformationHidden(PreviewView& pane, bool hidden) {
    pane.setDisplayInformationHidden(hidden);
}

// --- Pointer ---------------------------------------------------------------------------------

PreviewRect PreviewPainView::trackingRect() const {
    PreviewRect r = bounds_;
    PreviewView* pane = getActivePreview();
    if (pane == nullptr || !legacyScrollers)
        return r;
    if (pane->geometry().hasHorizontalScroller) {
        r.y += kLegacyScrollerWidth;
        r.height -= kLegacyScrollerWidth;
    }
    if (pane->geometry().hasVerticalScroller)
        r.width -= kLegacyScrollerWidth;
    return r;
}

// While a crop is set up, each move reports the crop area again. While a level line is awaited it
// reports the angle 0, and in the remaining modes nothing is sent.
void PreviewPainView::mouseMoved(const PreviewEvent& event) {
    PreviewView* pane = getActivePreview();
    if (pane == nullptr || delegate_ == nullptr)
        return;
    PreviewActionMode mode = pane->actionMode();
    if (mode == kPreviewActionCropInitial || mode == kPreviewActionCropDrag ||
        mode == kPreviewActionCropAdjusted)
        delegate_->delegatePreviewPainNotifyCropSize(this, event, pane->getCropArea());
    else if (mode == kPreviewActionLevelWaiting)
        delegate_->delegatePreviewPainUpdateAngle(this, 0.0);
}

// A drag that leaves the area is not reported as an exit, because the active pane is still
// following the pointer.
void PreviewPainView::mouseExited() {
    PreviewView* pane = getActivePreview();
    if ((pane == nullptr || !pane->isDragging()) && delegate_ != nullptr)
        delegate_->delegatePreviewPainMouseExited(this);
}

// --- Arrangement -----------------------------------------------------------------------------

void PreviewPainView::layout() {
    if (layoutAnimating_)
        return;
    bool animated = isAnimation && isAnimationExec_;
    if (animated)
        layoutAnimating_ = true;
    const PreviewRect& b = bounds_;
    double w = b.width;
    double h = b.height;
    // 1, 2 and 4 panes give 0, 1 and 2, which select the full area, a pair and a grid.
    int k = paneCount() / 2;
    for (int i = 0; i < paneCount(); ++i) {
        PreviewView& pane = *previewViewList_[static_cast<size_t>(i)];
        PreviewRect frame = pane.geometry().contentFrame;
        if (k == 0) {
            frame = b;
        } else if (k == 1) {
            if (splitMode_ == kPreviewSplitBeforeAfterHorizontal || splitMode_ == kPreviewSplitTwoHorizontal)
                frame = {b.x + (w / 2 + kPaneGap) * i, b.y, w / 2 - kPaneGap, h};
            else if (splitMode_ == kPreviewSplitBeforeAfterVertical || splitMode_ == kPreviewSplitTwoVertical)
                frame = {b.x, b.y + h / 2 - (h / 2 + kPaneGap) * i, w, h / 2 - kPaneGap};
        } else if (k == 2) {
            // Pane 2 of the grid gets column 0 and row 1; row 0 has the higher y.
            int c = i % 2;
            int r = i / 2;
            frame = {b.x + (w / 2 + kPaneGap) * c, b.y + h / 2 - (h / 2 + kPaneGap) * r, w / 2 - kPaneGap,
                     h / 2 - kPaneGap};
        }
        pane.setContentFrame(frame);
    }
    // The flag is dropped before anything else, because the closing layout call would return at
    // once while it is set.
    auto finished = [this] {
        layoutAnimating_ = false;
        if (delegate_ != nullptr)
            delegate_->delegatePreviewPainFinishScreenAnimation(this);
        // Arrangements asked for while the animation ran are done now.
        layout();
    };
    // The host gets a callback only for an animated arrangement and must run it when the movement
    // ends; until then further layouts are held back.
    if (host_ != nullptr) {
        host_->placePanes(animated, animated ? std::function<void()>(finished) : std::function<void()>());
    } else if (animated) {
        // Without a host nothing moves: the arrangement ends here, and none was asked for meanwhile.
        layoutAnimating_ = false;
        if (delegate_ != nullptr)
            delegate_->delegatePreviewPainFinishScreenAnimation(this);
    }
}

// --- Relays ----------------------------------------------------------------------------------

void PreviewPainView::delegatePreviewViewSelected(PreviewView*, int32_t index) {
    if (IsBeforeAfter(splitMode_))
        setFocusPreviewIndex(index);
    else
        setActivePreviewIndex(index);
}

// Carries a zoom change made in one before/after pane over to its partner, step first and scroll
// position second, so that the copied origin is applied at the new zoom.
void PreviewPainView::delegatePreviewViewChangeScaleValue(PreviewView* pane, int32_t stepId) {
    if (IsBeforeAfter(splitMode_) && pane != nullptr) {
        if (PreviewView* other = getPreviewAtIndex(pane->previewIndex == 1 ? 0 : 1)) {
            setNotSyncScaleView(*other, stepId);
            syncScroll(*pane, *other);
        }
    }
    if (delegate_ != nullptr)
        delegate_->delegatePreviewPainViewChangeScaleValue(this);
}

// The do-while wrapper makes the expansion a single statement that takes a semicolon. Without a
// delegate the event is dropped, and the arguments are not evaluated either.
#define PREVIEW_RELAY(call)                                                                                  \
    do {                                                                                                     \
        if (delegate_ != nullptr)                                                                            \
            delegate_->call;                                                                                 \
    } while (0)

void PreviewPainView::delegatePreviewViewContentViewMouseMoved(PreviewView*, QuadPoint point) {
    PREVIEW_RELAY(delegatePreviewPainMouseMove(this, point));
}
void PreviewPainView::delegatePreviewViewContentViewMouseDragged(PreviewView*, const PreviewEvent& e,
                                                                 PreviewSize s) {
    PREVIEW_RELAY(delegatePreviewPainMouseDragged(this, e, s));
}
void PreviewPainView::delegatePreviewViewContentViewMouseUp(PreviewView*, const PreviewEvent& e) {
    PREVIEW_RELAY(delegatePreviewPainMouseUp(this, e));
}
void PreviewPainView::delegatePreviewViewNotifyCropSize(PreviewView*, const PreviewEvent& e,
                                                        const PreviewRect& r) {
    PREVIEW_RELAY(delegatePreviewPainNotifyCropSize(this, e, r));
}
void PreviewPainView::delegatePreviewViewConfirmCrop(PreviewView*, const PreviewRect& r) {
    PREVIEW_RELAY(delegatePreviewPainConfirmCropArea(this, r));
}
void PreviewPainView::delegatePreviewViewPushEnter(PreviewView*) {
    PREVIEW_RELAY(delegatePreviewViewPushEnter(this));
}
void PreviewPainView::delegatePreviewViewOutOfRangeMouseUp(PreviewView*) {
    PREVIEW_RELAY(delegatePreviewPainOutOfRangeMouseUp(this));
}
void PreviewPainView::delegatePreviewViewAbortCropMode(PreviewView*) {
    PREVIEW_RELAY(delegatePreviewPainAbortCropMode(this));
}
void PreviewPainView::delegatePreviewViewCancelCropMode(PreviewView*) {
    PREVIEW_RELAY(delegatePreviewPainCancelCropMode(this));
}
void PreviewPainView::delegatePreviewViewAbortAngleAdjust(PreviewView*) {
    PREVIEW_RELAY(delegatePreviewPainAbortAngleAdjust(this));
}
void PreviewPainView::delegatePreviewViewCancelRotation(PreviewView*) {
    PREVIEW_RELAY(delegatePreviewPainCancelRotation(this));
}
void PreviewPainView::delegatePreviewViewUpdateAngle(PreviewView*, double angle) {
    PREVIEW_RELAY(delegatePreviewPainUpdateAngle(this, angle));
}
// Needs an answer, so it does not use the relay macro; without a delegate the answer is false.
bool PreviewPainView::delegatePreviewViewIsUpdatingCropRatio(PreviewView*) {
    return delegate_ != nullptr && delegate_->delegatePreviewPainIsUpdatingCropRatio(this);
}
// The scope lets the delegate ask menuPaneFileID which file the command is for, as the menu may
// belong to a pane that is not the active one. The other menu relays with a scope work the same
// way.
void PreviewPainView::delegatePreviewViewProfileCopy(PreviewView* pane) {
    const MenuPaneScope scope(m_menuPane, pane);
    PREVIEW_RELAY(delegatePreviewPainProfileCopy(this));
}
void PreviewPainView::delegatePreviewViewProfilePaste(PreviewView* pane) {
    const MenuPaneScope scope(m_menuPane, pane);
    PREVIEW_RELAY(delegatePreviewPainProfilePaste(this));
}
void PreviewPainView::delegatePreviewViewConvertImage(PreviewView* pane) {
    const MenuPaneScope scope(m_menuPane, pane);
    PREVIEW_RELAY(delegatePreviewPainConvertImage(this));
}
void PreviewPainView::delegatePreviewViewSaveCopyImage(PreviewView* pane) {
    const MenuPaneScope scope(m_menuPane, pane);
    PREVIEW_RELAY(delegatePreviewPainSaveCopyImage(this));
}
void PreviewPainView::delegatePreviewViewDeleteImage(PreviewView* pane) {
    const MenuPaneScope scope(m_menuPane, pane);
    PREVIEW_RELAY(delegatePreviewPainDeleteImage(this));
}

// Meant to be read during a relay. Once the scope has ended m_menuPane is null again, so a handler
// that needs the file later has to keep the id. The result is empty when there is no pane to ask.
std::string PreviewPainView::menuPaneFileID() const {
    // Without a pane the active one answers.
    const PreviewView* pane = m_menuPane != nullptr ? m_menuPane : getActivePreview();
    return pane != nullptr ? pane->currentfileID() : std::string();
}
void PreviewPainView::delegatePreviewViewOpenFolder(PreviewView* pane) {
    const MenuPaneScope scope(m_menuPane, pane);
    PREVIEW_RELAY(delegatePreviewPainOpenFolder(this));
}
void PreviewPainView::delegatePreviewViewChangeShowFilename(PreviewView*) {
    PREVIEW_RELAY(delegatePreviewPainChangeShowFilename(this));
}
void PreviewPainView::delegatePreviewViewCopyToCustomSettings(PreviewView* pane) {
    const MenuPaneScope scope(m_menuPane, pane);
    PREVIEW_RELAY(delegatePreviewPainCopyToCustomSettings(this));
}
void PreviewPainView::delegatePreviewViewUpdatePreview(PreviewView*) {
    PREVIEW_RELAY(delegatePreviewPainUpdatePreview(this));
}
void PreviewPainView::delegatePreviewViewNoImage(PreviewView*) {
    PREVIEW_RELAY(delegatePreviewPainNoImage(this));
}
void PreviewPainView::delegatePreviewViewSetRating(PreviewView* pane, int64_t rating) {
    const MenuPaneScope scope(m_menuPane, pane);
    PREVIEW_RELAY(delegatePreviewPainSetRating(this, rating));
}
void PreviewPainView::delegatePreviewViewChangeRating(PreviewView* pane, bool increase) {
    const MenuPaneScope scope(m_menuPane, pane);
    PREVIEW_RELAY(delegatePreviewPainChangeRating(this, increase));
}
void PreviewPainView::delegatePreviewViewSetMenuState(PreviewView* pane, QMenu* menu) {
    const MenuPaneScope scope(m_menuPane, pane);
    PREVIEW_RELAY(delegatePreviewPainSetMenuState(this, menu));
}
OpenWithSource PreviewPainView::delegatePreviewViewApplications(PreviewView* pane) {
    const MenuPaneScope scope(m_menuPane, pane);
    // The scope lasts until the return value has been built, so the delegate can still use
    // menuPaneFileID while it puts the list together.
    return delegate_ != nullptr ? delegate_->delegatePreviewPainApplications(this) : OpenWithSource();
}
// Names its file outright and therefore needs no menu scope; here the delegate receives the pane
// instead of the container.
void PreviewPainView::delegatePreviewViewSetRatingForFile(PreviewView* pane, const std::string& fileID,
                                                          int64_t rating) {
    // The reference may point at a string that the handler's own work changes, so the id is copied
    // before the call.
    std::string copy = fileID;
    PREVIEW_RELAY(delegatePreviewPainSetRatingForFile(pane, copy, rating));
}
void PreviewPainView::delegatePreviewViewSetHiddenProgress(PreviewView*, bool hidden) {
    PREVIEW_RELAY(delegatePreviewPainSetHiddenProgress(this, hidden));
}
