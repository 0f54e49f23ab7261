// The geometry of one preview pane: zoom and scrolling, the crop frame and the free rotation,
// with every view rectangle it reads or sets held as a field (y up). The pane's widgets convert
// these at their edge and paint what they describe; this class touches no widget.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PreviewGeometrySources.h"
#include "PreviewModes.h"
#include "PreviewShapes.h"
#include "QuadGeometry.h"

// A layer of a view: bounds (0, 0, size), turned about its anchor point (unit coordinates of the
// bounds, origin bottom-left), which sits at `position` in the superview. A view's own layer
// starts with the anchor (0, 0).
struct TurnedLayer {
    QuadPoint position{0.0, 0.0};
    QuadPoint anchorPoint{0.0, 0.0};
    PreviewSize bounds;
    double rotation = 0.0; // radians, counter-clockwise

    // Axis-aligned bounding box of the turned bounds in the superview.
    PreviewRect frame() const;
    // The turned bounds' corners in the superview: top-left, top-right, bottom-right, bottom-left.
    QuadVertices corners() const;
    // Moves the anchor without moving the layer on screen.
    void moveAnchorKeepingPlace(QuadPoint anchor);
    // The layer of a view given this frame: the bounds take the size, the anchor its place in it.
    void placeForViewFrame(const PreviewRect& viewFrame);
};

struct RotateViewState {
    PreviewRect frame;
    TurnedLayer layer;
    bool showsLowQualityImage = false;
};

struct BackgroundViewState {
    PreviewRect frame;
    PreviewColor color;
    double opacity = 0.3;
    double zPosition = -1.0;
    int autoresizingMask = 18;
};

// Paths are in the document view's coordinates (those of `cropScreenRect`); `position` is where
// the layer's origin sits in its parent, so the frame line lies half a point off.
struct CropShapeLayer {
    bool present = false;
    bool attached = false;
    PreviewRect bounds;
    QuadPoint position{0.0, 0.0};
    PreviewPath path;
    PreviewColor fill;
    bool evenOddFill = false;
    PreviewColor stroke;
    double lineWidth = 0.0;
    std::vector<double> dashPattern;
    double dashPhase = 0.0;
    double opacity = 1.0;
    int autoresizingMask = 0;
};

// The mask view and its layers: base layer, the mask colour layer masked by `maskLayer` (even-odd:
// the turned image minus the frame), the frame line and the two dash colours of the grid.
struct CropLayerState {
    bool maskViewPresent = false;
    PreviewRect maskViewFrame;
    bool baseLayerPresent = false;
    bool baseLayerAttached = false; // the mask view's layer
    PreviewRect baseLayerBounds;
    QuadPoint baseLayerPosition{0.0, 0.0};
    int baseLayerAutoresizing = 0;
    bool maskBaseLayerPresent = false;
    bool maskBaseLayerInBase = false;
    PreviewColor maskBaseColor;
    int maskBaseAutoresizing = 0;
    CropShapeLayer maskLayer;
    CropShapeLayer lineLayer;
    CropShapeLayer gridLayer1;
    CropShapeLayer gridLayer2;
};

inline constexpr PreviewColor kCropMaskLightColor{0.0, 0.0, 0.0, 0.4};
inline constexpr PreviewColor kCropMaskDarkColor{0.0, 0.0, 0.0, 0.75};
inline constexpr PreviewColor kCropFrameLineColor{168.0 / 255.0, 168.0 / 255.0, 168.0 / 255.0, 1.0};

// The single-precision 0.95 that fits a rotate view into the pane.
inline constexpr double kRotateViewFitShare = static_cast<double>(0.95f);

// Row length of a bitmap: rounded up to a multiple of 16 bytes, 0 staying 0.
inline size_t AlignUp16(size_t n) {
    return (n + 15) & ~static_cast<size_t>(15);
}

class PreviewGeometry {
public:
    // Any source may be null: no file facts, a free crop frame.
    PreviewGeometry(const PreviewFileLookup* files, const PreviewCropSettings* cropSettings);

    // --- View rectangles ---------------------------------------------------------------------
    PreviewRect contentBounds;   // the pane's content view, in its own coordinates
    PreviewRect contentFrame;    // the content view in its superview
    PreviewRect scrollViewFrame; // the image's scroll view
    PreviewRect documentFrame;   // the scroll view's document view
    PreviewRect clipBounds;      // the visible part of the document: origin = scroll position
    PreviewRect imageViewFrame;  // the image view inside the document
    bool imageViewHidden = false;
    bool hasHorizontalScroller = false;
    bool hasVerticalScroller = false;
    std::optional<RotateViewState> rotateView;
    std::optional<BackgroundViewState> bgView;
    CropLayerState cropLayers;

    // --- The pane's geometric fields ----------------------------------------------------------
    PreviewSize imageSize; // the image view's image size in image pixels; zero without an image
    std::string currentfileID;
    int32_t previewIndex = 0;
    PreviewActionMode actionMode = kPreviewActionMove; // the content view's action mode
    int32_t currentScaleValue = -1;
    // The largest zoom the picture shown has pixels for, when it was decoded whole smaller than the
    // image (a picture above the decoder's pixel limit); 0: any. Fixed steps are held to it.
    double largestZoom = 0.0;
    double backupScrollPosX = 0.0;
    double backupScrollPosY = 0.0;
    PreviewRect cropPath; // image pixels, origin top-left, y down
    PreviewRect previusCropPath;
    PreviewRect cropScreenRect;
    PreviewRect prevCropFrame;
    QuadVertices m_rotImgVertex;
    double dRotateScale = 1.0;
    QuadPoint mAnchorPoint{0.0, 0.0};
    double dAngle = 0.0;
    double dStartRotateValue = 0.0;
    bool isStartRotate = false;
    bool isChangedAngle = false;
    bool isRotCompleteWait = false;
    // A 90-degree command is turning the image; the pane's readers and the rotation share it.
    bool isRotate90 = false;
    bool isChangeViewSize = false;
    QImage rotateImage;

    // Trace lines ("create rotateView [...]", "mismatch angle and actionMode").
    std::function<void(const std::string&)> trace;

    // Sizes the content view, the scroll view and the clip view alike.
    void setContentSize(double width, double height);
    // A new image: its size, and the display factor it is shown with.
    void setImage(PreviewSize size, double displayFactor);
    double displayFactor() const { return displayFactor_; }

    // --- Zoom and scrolling -------------------------------------------------------------------
    double getScaleWithSize(int32_t stepId, PreviewSize size, const PreviewRect& viewRect) const;
    double getScale(int32_t stepId) const;
    // Resizes with the display factor of the last explicit setViewSize(k).
    void setViewSize();
    void setViewSize(double k);
    double setScaleValue(int32_t stepId);
    double setStepScaleValue(int32_t direction);
    // 1 zooms in, any other value out; returns the step to report.
    int32_t setStepScale(int32_t direction);
    void setScrollDocument(double ratio, QuadPoint center);
    // Moves the clip origin to the point, clamped to the document as a scroll view does.
    void scrollPoint(QuadPoint p);
    void backupScrollPosition();
    void restoreScrollPosition();
    PreviewRect convertScreenScaleFrame() const;
    double getScaleRawInJpg(double width, double height, const std::string& fileID) const;
    // The same from facts already read: 1 without them.
    static double ScaleRawInJpg(double width, double height, const std::optional<PreviewFileFacts>& facts);

    // --- Crop frame ---------------------------------------------------------------------------
    void createCropModeMaskView(PreviewColor color = kCropMaskLightColor);
    void createCropFrame(PreviewColor color = kCropMaskLightColor);
    void setCropPath(const PreviewRect& r, bool grid);
    void setCropMaskColorAndOpacity(PreviewColor color);
    void removeMaskViewAndLayers();
    bool isNeedDisplayGrid() const { return actionMode == kPreviewActionLevelWaiting; }
    void saveCropFrame();
    bool validateCropFrame(const PreviewRect& r) const;
    static bool calcIntersection_ls(QuadPoint* out, QuadPoint a1, QuadPoint a2, QuadPoint b1, QuadPoint b2);
    // cursorType: 0 and 1 a left or right edge grabbed, 2 and 3 a top or bottom edge, else a corner.
    bool getMaxCropRect(PreviewRect* out, QuadPoint startPoint, const PreviewRect& currentRect,
                        int cursorType) const;
    void updateCropFrame();
    void updateAnchorPoint();

    // --- Free rotation ------------------------------------------------------------------------
    void createRotateView();
    RotateViewState& getRotateView();
    void removeRotateView();
    void setRotate(double angle) { setRotate(angle, true, true, true); }
    void setRotate(double angle, bool mask, bool grid, bool updatePrev = true);
    void setRotateOnly(double angle, bool mask, bool grid);
    void centerRotate();
    void didChangedRotateValue();
    void updateRotatedCoordinate();
    // Makes `rotateImage` from the shown image, once per image: one pixel per point of the image
    // size (rounded down), or of the shown picture's when it was decoded smaller, rows padded to a
    // multiple of 16 bytes.
    void createLowQualityImage(const QImage& shownImage);
    static QuadPoint rotatePoint(QuadPoint p, double r, double zoom, double rotate);
    double getScaleAllVisibleRotate() const;
    // The rotate view's turned layer frame; its own frame without a layer, zero without a view.
    PreviewRect turnedLayerFrame() const;
    // The image quad of a rectangle's corners turned clockwise by the angle (degrees) about the
    // origin, in the quad's vertex order.
    static QuadVertices OrderImageQuad(const QuadVertices& turnedCorners, double angleDegrees);

private:
    struct ZoomContext {
        bool hadRotateView = false;
        PreviewRect oldTurnedFrame;
        // The frame as it was drawn over the old turned frame: the resize rebuilds cropScreenRect
        // for the new zoom already, so only the old one may be carried.
        PreviewRect oldCropScreenRect;
        PreviewRect oldDocument;
        PreviewRect oldClip;
    };
    ZoomContext beginZoom() const;
    void finishZoom(const ZoomContext& context);
    double cropDisplayScale() const;
    void layOutCropLayer(CropShapeLayer& layer) const;

    const PreviewFileLookup* files_;
    const PreviewCropSettings* cropSettings_;
    double displayFactor_ = 1.0;
};
