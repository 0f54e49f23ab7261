// The free rotation: the rotate view's turned layer, the image quad and the crop frame kept
// inside the turned image while the angle changes.
#include "PreviewGeometry.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace {

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// Corner vectors of a w x h rectangle about its centre: top-left, top-right, bottom-right,
// bottom-left.
QuadVertices CentredCorners(double w, double h) {
    return RectCorners({-w / 2.0, -h / 2.0, w, h});
}

const PreviewColor kRotateBackgroundColor{static_cast<double>(100.0f / 255.0f),
                                          static_cast<double>(100.0f / 255.0f),
                                          static_cast<double>(100.0f / 255.0f), 1.0};
const PreviewColor kCentredBackgroundColor{1.0, 0.0, 1.0, 0.5};

// The comparison is exact and the range ends at 180 either way: -90 passes, 270 and 89.9 do not.
bool IsQuarterTurnStep(double angle) {
    return angle == -180.0 || angle == -90.0 || angle == 0.0 || angle == 90.0 || angle == 180.0;
}

} // namespace

// Turns clockwise for a positive `rotate`. Only the direction of p is used; the distance comes
// from r * zoom, so r must be the length of p for a plain turn. For p (0, 10), r 10 and a quarter
// turn the angle goes from 90 degrees to 0 and the result is (10, 0).
QuadPoint PreviewGeometry::rotatePoint(QuadPoint p, double r, double zoom, double rotate) {
    double theta = std::atan2(p.imag(), p.real());
    return {r * zoom * std::cos(theta - rotate), r * zoom * std::sin(theta - rotate)};
}

// Starts the quad at its leftmost vertex, the upper one on a tie, and keeps the clockwise order
// that the inside and outside tests need. At 90 degrees the bottom-left corner arrives at the top
// left, hence 3; at -90 it is the top-right one, hence 1. Fixing these two keeps rounding from
// deciding the tie.
QuadVertices PreviewGeometry::OrderImageQuad(const QuadVertices& turned, double angleDegrees) {
    int first = 0;
    if (angleDegrees == -90.0) {
        first = 1;
    } else if (angleDegrees == 90.0) {
        first = 3;
    } else {
        for (int i = 1; i < 4; ++i) {
            double dx = turned[i].real() - turned[first].real();
            bool tie = std::abs(dx) < GeometryTolerance;
            if ((!tie && dx < 0.0) || (tie && turned[i].imag() > turned[first].imag()))
                first = i;
        }
    }
    QuadVertices ordered;
    for (int i = 0; i < 4; ++i)
        ordered[i] = turned[first + i];
    return ordered;
}

PreviewRect PreviewGeometry::turnedLayerFrame() const {
    if (!rotateView)
        return {};
    return rotateView->layer.frame();
}

// Does nothing when the view exists, so getRotateView can call it each time. The view is centred
// in the scroll view at about 95 % of the shown size: an image of 2000 x 1000 at scale 0.5 gives
// about 950 x 475, and in a scroll view of 1000 x 800 its origin is near (25, 162.5).
void PreviewGeometry::createRotateView() {
    if (rotateView)
        return;
    double s = getScaleWithSize(currentScaleValue, imageSize, contentBounds);
    double width = s * imageSize.width * kRotateViewFitShare;
    double height = s * imageSize.height * kRotateViewFitShare;
    PreviewRect frame{(scrollViewFrame.width - width) / 2.0, (scrollViewFrame.height - height) / 2.0, width,
                      height};
    if (trace) {
        trace("create rotateView [{{" + std::to_string(frame.x) + ", " + std::to_string(frame.y) + "}, {" +
              std::to_string(frame.width) + ", " + std::to_string(frame.height) + "}}]");
    }
    RotateViewState view;
    view.frame = frame;
    view.layer.placeForViewFrame(frame);
    rotateView = view;
    // The rotate view takes the image view's place; removeRotateView shows the latter again.
    imageViewHidden = true;
}

// Creates the view on demand. The reference points into the optional, so it must not be used after
// removeRotateView.
RotateViewState& PreviewGeometry::getRotateView() {
    createRotateView();
    return *rotateView;
}

// The angle, the quad and the crop layers are left as they are; only the two views go.
void PreviewGeometry::removeRotateView() {
    rotateView.reset();
    bgView.reset();
    imageViewHidden = false;
}

// One rotation step including its record. With updatePrev false prevCropFrame stays the same, and
// setRotateOnly can let the frame grow back towards it over many steps.
void PreviewGeometry::setRotate(double angle, bool mask, bool grid, bool updatePrev) {
    // A zero prevCropFrame marks the start of a rotation. The angle must be noted before
    // prevCropFrame is filled and before setRotateOnly replaces dAngle.
    if (prevCropFrame.isZero())
        dStartRotateValue = dAngle;
    if (updatePrev)
        prevCropFrame = cropScreenRect;
    setRotateOnly(angle, mask, grid);
    // After a 90-degree command in the initial crop mode a frame of fixed ratio is fitted anew to
    // the turned image; updateCropFrame saves the result itself.
    if (actionMode == kPreviewActionCropInitial && isRotate90 && cropSettings_ != nullptr &&
        cropSettings_->CropStyle() != 0)
        updateCropFrame();
    else
        saveCropFrame();
}

// Turns the layer about the crop frame's centre, computes where the image quad lands, then shrinks
// or regrows the frame to stay inside. The order matters: the old angle, frame and layer box are
// read first, the layer is turned next, and the crop layers are rebuilt last because they copy the
// turned box.
void PreviewGeometry::setRotateOnly(double angle, bool mask, bool grid) {
    isStartRotate = true;
    double previous = dAngle;
    dAngle = angle;
    RotateViewState& view = getRotateView();
    // The quick picture stays on until didChangedRotateValue ends the rotation.
    if (previous != angle)
        view.showsLowQualityImage = true;

    const PreviewRect start = cropScreenRect;
    const PreviewRect viewFrame = view.frame;
    const PreviewSize size = view.layer.bounds;
    const QuadVertices c = CentredCorners(size.width, size.height);
    const double r = std::hypot(size.width / 2.0, size.height / 2.0);
    QuadVertices oldCorners;
    QuadVertices newCorners;
    for (int i = 0; i < 4; ++i) {
        oldCorners[i] = rotatePoint(c[i], r, 1.0, Radians(previous));
        newCorners[i] = rotatePoint(c[i], r, 1.0, Radians(angle));
    }
    PreviewRect layerFrame = view.layer.frame();
    // The corners were computed about (0, 0). Matching the lowest x and y of the old ones with the
    // origin of the layer's box gives the shift to where the image lies, and the new corners take
    // the same shift, so both quads share one centre.
    QuadPoint lowest{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    for (const QuadPoint& p : oldCorners.p)
        lowest = {std::min(lowest.real(), p.real()), std::min(lowest.imag(), p.imag())};
    QuadPoint shift = layerFrame.origin() - lowest;
    for (int i = 0; i < 4; ++i) {
        oldCorners[i] += shift;
        newCorners[i] += shift;
    }

    // (0, 0) stands for an anchor not yet set. It is then taken from the frame's centre: a centre
    // at 300 in a view that starts at 100 and is 400 wide gives 0.5.
    if (mAnchorPoint == QuadPoint{0.0, 0.0} && size.width > 0.0 && size.height > 0.0)
        mAnchorPoint = {(start.midX() - viewFrame.x) / size.width,
                        (start.midY() - viewFrame.y) / size.height};
    // The anchor has to move before the rotation changes; otherwise the layer would turn about its
    // old anchor. The minus sign is there because dAngle counts clockwise and the layer
    // counter-clockwise.
    view.layer.moveAnchorKeepingPlace(mAnchorPoint);
    view.layer.rotation = -Radians(angle);

    if (!bgView)
        bgView = BackgroundViewState{view.layer.frame(), kRotateBackgroundColor};
    else
        bgView->frame = view.layer.frame();

    cropLayers.maskLayer.path = {};
    cropLayers.lineLayer.path = {};

    if (actionMode == kPreviewActionCropInitial && isRotate90 &&
        (cropSettings_ == nullptr || cropSettings_->CropStyle() == 0)) {
        // The whole turned image becomes the frame.
        double effective = angle;
        if (!IsQuarterTurnStep(angle)) {
            if (trace)
                trace("mismatch angle and actionMode");
            // An angle off the quarter steps is treated as 0 here, so cropPath takes the image's
            // unswapped sides.
            effective = 0.0;
        }
        previusCropPath = {};
        bool quarter = effective == 90.0 || effective == -90.0;
        cropPath = {0.0, 0.0, quarter ? imageSize.height : imageSize.width,
                    quarter ? imageSize.width : imageSize.height};
        cropScreenRect = convertScreenScaleFrame();
        setCropPath(cropScreenRect, grid);
        saveCropFrame();
        return;
    }

    // The image quad after turning by angle - previous about the frame's centre, where the anchor is.
    QuadVertices v = OrderImageQuad(newCorners, angle);
    QuadPoint imageCenter = SegmentCrossPoint(v[0], v[2], v[1], v[3]);
    QuadPoint center = start.center();
    // The turn is about the crop centre, so the image's own centre moves. With the crop centre at
    // (300, 200), the image centre at (200, 200) and a quarter turn, q is (0, -100) and t is (100,
    // 100): the image centre goes to (300, 300), and the crop centre still lies on the same image
    // point.
    QuadPoint q =
        rotatePoint(center - imageCenter, std::abs(center - imageCenter), 1.0, Radians(angle - previous));
    QuadPoint t = center - (imageCenter + q);
    for (int i = 0; i < 4; ++i)
        m_rotImgVertex[i] = v[i] + t;

    // Nearest crossing of a corner's ray from the centre with its paired image edge.
    auto nearestCrossing = [this](QuadPoint middle, const QuadVertices& corners) -> std::optional<QuadPoint> {
        std::optional<QuadPoint> nearest;
        double nearestDistance = 0.0;
        // Pairing corner k with edge k works because the quad starts at its leftmost vertex: edge
        // 0 then rises to the top vertex and faces the frame's top-left corner, and the others
        // follow clockwise.
        for (int k = 0; k < 4; ++k) {
            const QuadPoint& a = m_rotImgVertex[k];
            const QuadPoint& b = m_rotImgVertex[k + 1];
            if (!SegmentsIntersect(a, b, corners[k], middle))
                continue;
            QuadPoint x = SegmentCrossPoint(a, b, corners[k], middle);
            double distance = Distance(middle, x);
            // A distance of 0 means the centre lies on the edge; it is passed over, as it would
            // give a frame without width.
            if (distance != 0.0 && (!nearest || distance < nearestDistance)) {
                nearest = x;
                nearestDistance = distance;
            }
        }
        return nearest;
    };
    // A frame of width w about `middle` with the start frame's side ratio; none without one.
    auto frameOfRatio = [this](QuadPoint middle, double width) -> std::optional<PreviewRect> {
        if (width == 0.0 || prevCropFrame.width == 0.0 || prevCropFrame.height == 0.0)
            return std::nullopt;
        // With a start frame of 300 x 200 a width of 240 gives a height of 160. Without a usable
        // ratio the callers leave cropScreenRect unchanged.
        double height = width / (prevCropFrame.width / prevCropFrame.height);
        if (height == 0.0)
            return std::nullopt;
        return PreviewRect{middle.real() - width / 2.0, middle.imag() - height / 2.0, width, height};
    };

    std::optional<QuadPoint> crossing = nearestCrossing(center, RectCorners(start));

    const PreviewColor maskColor = mask ? kCropMaskLightColor : kCropMaskDarkColor;
    // Both calls need the layer already turned, and they must run before setCropPath fills the
    // paths.
    createCropModeMaskView(maskColor);
    createCropFrame(maskColor);

    // A corner would stick out, so the frame shrinks about its centre: centre 300 and nearest
    // crossing at 420 give a width of 240.
    if (crossing) {
        if (std::optional<PreviewRect> frame =
                frameOfRatio(center, 2.0 * std::abs(crossing->real() - center.real())))
            cropScreenRect = *frame;
    } else {
        // The frame fits: grow back towards the frame the rotation started with.
        const PreviewRect& p = prevCropFrame;
        QuadVertices corners = RectCorners(p);
        QuadPoint startCenter = SegmentCrossPoint(corners[0], corners[2], corners[1], corners[3]);
        std::optional<QuadPoint> back = nearestCrossing(startCenter, corners);
        // No corner of the start frame crosses its edge, so that frame is restored in full.
        if (!back) {
            cropScreenRect = p;
        } else if (std::optional<PreviewRect> frame =
                       frameOfRatio(center, 2.0 * std::abs(back->real() - startCenter.real()))) {
            cropScreenRect = *frame;
        }
    }
    setCropPath(cropScreenRect, grid);
    saveCropFrame();
}

// Puts the middle of the image on the middle of the content view by setting position and anchor
// together. mAnchorPoint and m_rotImgVertex are not changed, so updateRotatedCoordinate has to
// follow where the quad is needed.
void PreviewGeometry::centerRotate() {
    RotateViewState& view = getRotateView();
    view.layer.position = {contentFrame.width / 2.0, contentFrame.height / 2.0};
    view.layer.anchorPoint = {0.5, 0.5};
    view.layer.rotation = -Radians(dAngle);
    if (!bgView)
        bgView = BackgroundViewState{view.layer.frame(), kCentredBackgroundColor};
    else
        bgView->frame = view.layer.frame();
    cropLayers.maskLayer.path = {};
    cropLayers.lineLayer.path = {};
    createCropModeMaskView();
    createCropFrame();
    setCropPath(convertScreenScaleFrame(), isNeedDisplayGrid());
}

// Ends a rotation that setRotateOnly began: lays the view out again for the current zoom, carries
// the crop frame over and clears the rotation flags. Without a started rotation it returns at
// once.
void PreviewGeometry::didChangedRotateValue() {
    if (!isStartRotate || isChangedAngle)
        return;
    if (rotateView) {
        // Copies, because the setRotate calls below change both cropScreenRect and the layer.
        // rebuildCropFrame carries the frame from this old pair to the new box.
        const PreviewRect start = cropScreenRect;
        const PreviewRect turned = turnedLayerFrame();
        isChangeViewSize = true;
        auto rebuildCropFrame = [&] {
            removeMaskViewAndLayers();
            createCropModeMaskView();
            createCropFrame();
            cropScreenRect = CarryRectBetweenFrames(start, turned, turnedLayerFrame());
            updateAnchorPoint();
            setCropPath(cropScreenRect, isNeedDisplayGrid());
            saveCropFrame();
        };
        if (currentScaleValue == kZoomStepFit) {
            // The turned image's bounding box fills 95 % of the pane in its tighter direction.
            if (turned.width > 0.0 && turned.height > 0.0) {
                // For a pane of 1000 x 800 and a turned box of 1250 x 800 the factors are 0.8 and
                // 1; the smaller wins, and with the 95 % the box becomes about 950 x 608.
                double f = std::min(contentBounds.width / turned.width, contentBounds.height / turned.height);
                double width = rotateView->frame.width * f * kRotateViewFitShare;
                double height = rotateView->frame.height * f * kRotateViewFitShare;
                rotateView->frame = {contentFrame.width / 2.0 - width / 2.0,
                                     contentFrame.height / 2.0 - height / 2.0, width, height};
                rotateView->layer.placeForViewFrame(rotateView->frame);
            }
            setRotate(dAngle);
            // setRotate turned the layer about the crop centre, so the view is centred again
            // before centerRotate turns it about its own middle.
            rotateView->frame.x = (contentFrame.width - rotateView->frame.width) / 2.0;
            rotateView->frame.y = (contentFrame.height - rotateView->frame.height) / 2.0;
            rotateView->layer.placeForViewFrame(rotateView->frame);
            centerRotate();
            updateRotatedCoordinate();

            double s = getScale(currentScaleValue);
            double shownWidth = s * imageSize.width;
            double shownHeight = s * imageSize.height;
            double side1 = Distance(m_rotImgVertex[0], m_rotImgVertex[1]);
            double side3 = Distance(m_rotImgVertex[0], m_rotImgVertex[3]);
            // The quad starts at its leftmost vertex, so either side may be the image's width. The
            // longer one is taken for a wide image: shown at 1000 x 500 with sides 450 and 900,
            // the width is 900 and dRotateScale 0.9.
            double widthSide = shownWidth >= shownHeight ? std::max(side1, side3) : std::min(side1, side3);
            if (shownWidth != 0.0 && std::isfinite(widthSide / shownWidth))
                dRotateScale = widthSide / shownWidth;
            rebuildCropFrame();
        } else {
            // Kept before scrollPoint clamps the clip origin to the new document, as the last
            // scroll starts from it.
            const QuadPoint clipOrigin = clipBounds.origin();
            hasHorizontalScroller = contentBounds.width < turned.width;
            hasVerticalScroller = contentBounds.height < turned.height;
            documentFrame = {0.0, 0.0, std::max(turned.width, contentFrame.width),
                             std::max(turned.height, contentFrame.height)};
            scrollPoint(clipBounds.origin());

            rotateView->frame.x = (documentFrame.width - rotateView->frame.width) / 2.0;
            rotateView->frame.y = (documentFrame.height - rotateView->frame.height) / 2.0;
            rotateView->layer.placeForViewFrame(rotateView->frame);
            setRotate(dAngle);

            // The turned image starts at the document's origin, or is centred where it is smaller.
            PreviewRect now = turnedLayerFrame();
            // Removing the box's offset and adding half the free space: a box at -40 that is wider
            // than the pane moves by 40 to start at 0, one at 30 that is 600 wide in a pane of
            // 1000 moves by -30 + 200 to start at 200.
            rotateView->frame.x -= now.x;
            rotateView->frame.y -= now.y;
            if (now.width <= contentFrame.width)
                rotateView->frame.x += (contentFrame.width - now.width) / 2.0;
            if (now.height <= contentFrame.height)
                rotateView->frame.y += (contentFrame.height - now.height) / 2.0;
            rotateView->layer.placeForViewFrame(rotateView->frame);
            setRotate(dAngle);
            updateRotatedCoordinate();
            rebuildCropFrame();

            // The frame keeps its place on screen.
            scrollPoint(clipOrigin + (cropScreenRect.origin() - start.origin()));
        }
        isChangeViewSize = false;
    }
    updateAnchorPoint();
    if (rotateView)
        rotateView->showsLowQualityImage = false;
    // The setRotate calls above set this flag again, so it can be cleared only here.
    isStartRotate = false;
    // Rebuilding the layers gave them the light default colour; the finished frame gets the dark
    // one.
    setCropMaskColorAndOpacity(kCropMaskDarkColor);
    isRotCompleteWait = false;
}

// Computes the quad afresh from the layer's present place, where setRotateOnly derives it from the
// previous step. The centre of the bounding box is the centre of the image whatever the anchor is.
void PreviewGeometry::updateRotatedCoordinate() {
    PreviewRect frame = turnedLayerFrame();
    PreviewSize size = rotateView ? rotateView->layer.bounds : PreviewSize{};
    QuadVertices c = CentredCorners(size.width, size.height);
    double r = std::hypot(size.width / 2.0, size.height / 2.0);
    QuadVertices turned;
    for (int i = 0; i < 4; ++i)
        turned[i] = rotatePoint(c[i], r, 1.0, Radians(dAngle)) + frame.center();
    m_rotImgVertex = OrderImageQuad(turned, dAngle);
}

// Returns early while a rotateImage exists, so that must be emptied before another image can be
// copied. On failure rotateImage stays null.
void PreviewGeometry::createLowQualityImage(const QImage& shownImage) {
    if (!rotateImage.isNull())
        return;
    double w = imageSize.width;
    double h = imageSize.height;
    // A picture decoded smaller than the image is copied at its own size.
    if (!shownImage.isNull() && shownImage.width() + 1 <= w && shownImage.height() + 1 <= h) {
        // Reached only when the picture is at least one whole pixel smaller both ways, so a
        // fractional image size such as 1999.5 against 1999 does not count as smaller.
        w = shownImage.width();
        h = shownImage.height();
    }
    // Written as negated comparisons so that NaN is refused too.
    if (!(w >= 1.0) || !(h >= 1.0) || !std::isfinite(w) || !std::isfinite(h))
        return;
    int width = static_cast<int>(std::floor(w));
    int height = static_cast<int>(std::floor(h));
    // Four bytes for each pixel: a width of 1001 needs 4004 bytes and gets 4016.
    size_t bytesPerRow = AlignUp16(static_cast<size_t>(std::floor(4.0 * w)));
    // Dividing tests the total size without the overflow that multiplying could bring.
    if (bytesPerRow >
        static_cast<size_t>(std::numeric_limits<qsizetype>::max()) / static_cast<size_t>(height))
        return;
    // Zeroed memory is fully transparent in this format. The image does not copy the buffer; the
    // cleanup function frees it when the last QImage sharing it is gone.
    uchar* pixels = static_cast<uchar*>(std::calloc(bytesPerRow * static_cast<size_t>(height), 1));
    if (pixels == nullptr)
        return;
    QImage bitmap(
        pixels, width, height, static_cast<qsizetype>(bytesPerRow), QImage::Format_ARGB32_Premultiplied,
        [](void* data) { std::free(data); }, pixels);
    if (bitmap.isNull()) {
        // A null image has not taken over the buffer, so it is freed here.
        std::free(pixels);
        return;
    }
    {
        // The block ends the painter before rotateImage comes to share the pixels.
        QPainter painter(&bitmap);
        painter.drawImage(QRectF(0.0, 0.0, w, h), shownImage);
    }
    rotateImage = bitmap;
}

// Compares the unturned shown size with the turned box. An image shown at 1000 x 500 and turned by
// 90 degrees gives 2 across and 0.5 up, and the smaller is returned; an upright image gets the
// larger. Without a turned box the plain scale comes back.
double PreviewGeometry::getScaleAllVisibleRotate() const {
    double s = getScale(currentScaleValue);
    PreviewRect turned = turnedLayerFrame();
    if (!(turned.width > 0.0) || !(turned.height > 0.0))
        return s;
    double across = s * imageSize.width / turned.width;
    double up = s * imageSize.height / turned.height;
    if (s * imageSize.width < s * imageSize.height)
        return std::max(across, up);
    return std::min(across, up);
}
