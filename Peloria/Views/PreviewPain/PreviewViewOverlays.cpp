// A pane's overlay controls: the layout after its content view resized, the update-preview
// button, the stars, and the context menu's titles, check marks and actions.
#include <cmath>

#include "Common/Localizer.h"
#include "DebugLog.h"
#include "FileController.h"
#include "PLRFileInfo.h"
#include "PreferenceConfig.h"
#include "PreviewView.h"

namespace {

// Keeps a pane's overlay controls in step with its content view and turns clicks and menu choices
// into delegate calls. A layout pass first refreshes the geometry, carries the crop frame along
// when the image is turned, then recentres the update button and tells the delegate. The context
// menu is built as a plain model of tags, titles and check marks; the chosen tag comes back
// through doMenuAction, doSetRating or doChangeRating. The pane itself changes little: files,
// ratings and conversions are left to delegate_, which may be null and is tested before use.
constexpr double kUpdateButtonPadding = 60.0;
constexpr double kUpdateButtonY = 27.0;

} // namespace

// Rounding up keeps the caption from losing any of its padding: a caption of 100.3 gives 160.3, so
// 161 wide, and in a superview of 800 x becomes 319.5. The height is taken over from the current
// frame, and a superview narrower than the button gives a negative x.
PreviewRect UpdatePreviewButtonFrame(double captionWidth, const PreviewRect& current, double superviewWidth) {
    const double w = std::ceil(captionWidth + kUpdateButtonPadding);
    return {(superviewWidth - w) * 0.5, kUpdateButtonY, w, current.height};
}

void PreviewView::setUpdatePreviewButtonTextAttributes(double captionWidth, double superviewWidth) {
    overlays_.updatePreviewButtonFrame =
        UpdatePreviewButtonFrame(captionWidth, overlays_.updatePreviewButtonFrame, superviewWidth);
}

void PreviewView::onPushUpdatePreview() {
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewUpdatePreview(this);
}

// --- Layout ------------------------------------------------------------------------------------------

void PreviewView::delegatePreviewViewContentViewLayout() {
    // While isChangeViewSize is set the whole pass is skipped, including the button and the
    // delegate's layout call.
    PreviewGeometry& g = geometry_;
    if (g.isChangeViewSize)
        return;
    // With the factor set with the shown image: a resize runs inside Qt's layout passes, where a
    // wait for the core would serve the event loop under whoever laid the panes out.
    if (!g.rotateView) {
        g.setViewSize();
    } else {
        // Crop and layer frame must both be read before setViewSize, because the carry-over below
        // needs the pair that belonged together before the resize.
        const PreviewRect crop = g.cropScreenRect;
        const PreviewRect before = g.turnedLayerFrame();
        g.setViewSize();
        const PreviewActionMode mode = actionMode();
        // In other modes a turned image gets its new view size but its crop frame is not carried
        // over.
        if (mode == kPreviewActionCropInitial || mode == kPreviewActionCropAdjusted ||
            mode == kPreviewActionCropDrag || mode == kPreviewActionLevelWaiting) {
            g.didChangedRotateValue();
            g.restoreScrollPosition();
            // A layer without extent carries nothing over.
            g.cropScreenRect = CarryRectBetweenFrames(crop, before, g.turnedLayerFrame());
            // The path, the saved frame and the anchor follow from the new cropScreenRect, so
            // these calls have to come after the carry-over.
            g.setCropPath(g.cropScreenRect, g.isNeedDisplayGrid());
            g.saveCropFrame();
            g.updateRotatedCoordinate();
            g.updateAnchorPoint();
        }
    }
    PreviewRect& button = overlays_.updatePreviewButtonFrame;
    // Only x moves here; width, height and y stay as last set. A content width of 1000 and a
    // button of 160 give x = 420.
    button.x = g.contentFrame.width * 0.5 - button.width * 0.5;
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewLayout(this);
}

// --- Stars -------------------------------------------------------------------------------------------

void PreviewView::onClickStar(int64_t tag) {
    // A pane without a file rates nothing and keeps no stars.
    if (services_.ProcessingStatus() != 1 || currentfileID().empty())
        return;
    // Tag 1 works as a toggle: if the first star is on, the click switches it off and the rating
    // becomes 0, otherwise it becomes 1. Other tags are used as the rating unchanged.
    int64_t rating = tag;
    if (tag == 1) {
        overlays_.ratingStar1On = !overlays_.ratingStar1On;
        if (!overlays_.ratingStar1On)
            rating = 0;
    }
    PLR_TRACE_LOG("set rating [%ld]", static_cast<long>(rating));
    // The pane's own stars change first, without waiting for the delegate to deal with the rating.
    setRatingState(rating, rating);
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewSetRatingForFile(this, currentfileID(), rating);
}

// --- Context menu --------------------------------------------------------------------------------------

std::optional<PreviewMenuModel> PreviewView::menuWillOpen() const {
    // In before/after only the after pane has a menu.
    if (splitMode == kPreviewSplitBeforeAfterHorizontal && previewIndex != 1)
        return std::nullopt;
    if (services_.ProcessingStatus() != 1)
        return std::nullopt;
    // Held in a local string, so the lookup below does not depend on the pane's own state.
    const std::string fileID = currentfileID();
    if (fileID.empty())
        return std::nullopt;

    const bool showFileName = services_.InformationDisplayMode() == 0;
    // Last of this pane: the registry's wait may serve a change that frees it.
    int64_t effective = -1;
    // Without a registry or an entry for the file, effective stays -1, which equals none of the
    // ratings 5 to 0, so no rating gets a check mark.
    if (services_.files != nullptr) {
        if (PLRFileInfo* info = services_.files->GetFileInfo(fileID)) {
            effective = EffectiveRating(info->m_objectInfo.Rating, info->m_objectInfo.OVRating);
            // Gives back the reference from GetFileInfo; both ratings have been read by then, and
            // info must not be used afterwards.
            info->Release();
        }
    }
    PreviewMenuModel model;
    model.items = {
        {kPreviewMenuCopyProfile, LocaleStringUtil::getResourceStr("CONTEXTMENU_COPY_CONVERSION_PROFILE"),
         false},
        {kPreviewMenuPasteProfile, LocaleStringUtil::getResourceStr("CONTEXTMENU_PASTE_CONVERSION_PROFILE"),
         false},
        {kPreviewMenuConvert, LocaleStringUtil::getResourceStr("CONTEXTMENU_CONVERT"), false},
        {kPreviewMenuCopyToCustomSettings,
         LocaleStringUtil::getResourceStr("MENU_CAMERA_PROFILE_ATTACHED_PROFILE_COPY"), false},
        {kPreviewMenuCustomSeparator, {}, false},
        {kPreviewMenuSaveCopy, LocaleStringUtil::getResourceStr("MENU_IMAGE_COPY"), false},
        {kPreviewMenuDelete, LocaleStringUtil::getResourceStr("MENU_IMAGE_DELETE"), false},
        {kPreviewMenuOpenFolder, LocaleStringUtil::getResourceStr("MENU_OPEN_FOLDER"), false},
        {kPreviewMenuOpenFiles, LocaleStringUtil::getResourceStr("MENU_OPEN_FILES"), false},
        {kPreviewMenuSetRating, LocaleStringUtil::getResourceStr("MENU_SET_RATING"), false},
        {kPreviewMenuShowFilename, LocaleStringUtil::getResourceStr("MENU_SHOW_FILENAME"), showFileName},
        {kPreviewMenuUpdateSeparator, {}, false},
        {kPreviewMenuUpdatePreview, LocaleStringUtil::getResourceStr("UPDATE_PREVIEW_IMAGE_BUTTON_CAPTION"),
         false},
    };
    // Ordered from best to worst, so the index and the rating run in opposite directions: position
    // 2 is RATE3 and gets tag 5 - 2 = 3. Both the order and the count of six must match the loop.
    const char* const rates[] = {"MENU_RATING_RATE5", "MENU_RATING_RATE4", "MENU_RATING_RATE3",
                                 "MENU_RATING_RATE2", "MENU_RATING_RATE1", "MENU_RATING_RATE0"};
    for (int position = 0; position < 6; ++position)
        model.ratingItems.push_back(
            {5 - position, LocaleStringUtil::getResourceStr(rates[position]), effective == 5 - position});
    model.ratingItems.push_back({0, {}, false});
    // These two tags mean a direction, not a rating, and overlap with ratings 0 and 1 above. They
    // belong to doChangeRating, whereas the first six belong to doSetRating.
    model.ratingItems.push_back({0, LocaleStringUtil::getResourceStr("MENU_DECREASE_RATING"), false});
    model.ratingItems.push_back({1, LocaleStringUtil::getResourceStr("MENU_INCREASE_RATING"), false});
    return model;
}

void PreviewView::setMenuState(QMenu* menu) {
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewSetMenuState(this, menu);
}

// Without a delegate the caller gets a default-constructed source instead of an error.
OpenWithSource PreviewView::applications() {
    return delegate_ != nullptr ? delegate_->delegatePreviewViewApplications(this) : OpenWithSource();
}

void PreviewView::fillApplicationsMenu(QAction* openWith) {
    FillOpenWithMenuLater(services_.dispatcher, openWith, applications());
}

// Tags without a case, such as the separators and the rating entry, do nothing here; a chosen
// rating arrives through doSetRating or doChangeRating instead.
void PreviewView::doMenuAction(int32_t tag) {
    if (delegate_ == nullptr)
        return;
    switch (tag) {
    case kPreviewMenuCopyProfile:
        delegate_->delegatePreviewViewProfileCopy(this);
        break;
    case kPreviewMenuPasteProfile:
        delegate_->delegatePreviewViewProfilePaste(this);
        break;
    case kPreviewMenuConvert:
        delegate_->delegatePreviewViewConvertImage(this);
        break;
    case kPreviewMenuSaveCopy:
        delegate_->delegatePreviewViewSaveCopyImage(this);
        break;
    case kPreviewMenuDelete:
        delegate_->delegatePreviewViewDeleteImage(this);
        break;
    case kPreviewMenuOpenFolder:
        delegate_->delegatePreviewViewOpenFolder(this);
        break;
    case kPreviewMenuShowFilename:
        delegate_->delegatePreviewViewChangeShowFilename(this);
        break;
    case kPreviewMenuCopyToCustomSettings:
        delegate_->delegatePreviewViewCopyToCustomSettings(this);
        break;
    case kPreviewMenuUpdatePreview:
        // Goes the same way as a press on the overlay button, so both stay alike.
        onPushUpdatePreview();
        break;
    default:
        break;
    }
}

// Unlike onClickStar, this leaves the pane's stars alone and only passes the rating on.
void PreviewView::doSetRating(int64_t rating) {
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewSetRating(this, rating);
}

// Tag 0 becomes false for a decrease, any other tag true for an increase, matching the last two
// entries built in menuWillOpen.
void PreviewView::doChangeRating(int64_t tag) {
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewChangeRating(this, tag != 0);
}
