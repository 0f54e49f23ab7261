// The widgets of the preview area: the container widget places one PreviewPaneWidget per pane at
// the pane's content frame (turned from y up to Qt's y down) and animates arrangement changes;
// a pane widget shows the pane's image in its scroll view and paints the overlays over it.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "PreviewPainView.h"
#include "PreviewViewContentView.h"

class CImageView;

// A frame given y up in a parent of that height, as Qt places it (y down, whole points).
QRect FlippedRect(const PreviewRect& r, double height);

class CustomScrollView;
class PreviewView;
class QParallelAnimationGroup;

class PreviewPaneWidget : public QWidget {
    Q_OBJECT

public:
    PreviewPaneWidget(PreviewView& pane, QWidget* parent);

    ~PreviewPaneWidget() override;

    PreviewView& pane() { return pane_; }
    // Shows the pane's current image, sizes and scroll position and repaints the overlays.
    void refresh();
    // Shows the pane's rating in its stars.
    void refreshRating();
    // The cursor the pane chose for the pointer's place.
    QCursor shownCursor() const;
    // Pointer events of the widget's area as the content view takes them (y up).
    QuadPoint toContent(const QWidget* from, const QPointF& position) const;
    // A left press and release at a point of the content, taken as those of the window are.
    void click(const QuadPoint& at);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Overlay;
    class CropView;
    class EventMonitor;
    class DoubleClickFollower;
    class RatingBackgroundView;
    class UpdatePreviewButton;
    void pointerChanged();
    void leftPress(const PreviewEvent& event);
    void setEventMonitorInstalled(bool installed);
    static QCursor cursorFor(const PreviewCursorShape& shape);

    PreviewView& pane_;
    CustomScrollView* scrollView_;
    QWidget* document_;
    CImageView* imageView_;
    CropView* cropView_;
    Overlay* overlay_;
    RatingBackgroundView* ratingStrip_;
    UpdatePreviewButton* updatePreviewButton_;
    EventMonitor* monitor_ = nullptr;
    DoubleClickFollower* follower_ = nullptr;
    QPointF lastGlobal_;
    // Set while refresh puts the scroll bars where the pane's clip is.
    bool placingBars_ = false;
    // The last cursor made, kept while the pane's choice stays the same.
    mutable PreviewCursorShape cursorShape_;
    mutable QCursor cursor_;
};

// The update-preview button's picture for a size: the left cap, the middle repeated, the right cap
// ("APPLY_D_*" for state 1, "APPLY_N_*" otherwise), each scaled to the height.
QImage createUpdatePreviewButtonBackgroundImage(const QSize& size, int state);

class PreviewPainWidget : public QWidget, public PreviewPainHost {
    Q_OBJECT

public:
    explicit PreviewPainWidget(const PreviewCoreServices& services, QWidget* parent = nullptr);
    ~PreviewPainWidget() override;

    PreviewPainView& container() { return container_; }
    PreviewPaneWidget* paneWidget(int index) const;
    // Shows every pane's current state.
    void refreshPanes();
    // The pointer at a global position over the preview area: a move inside the tracking area goes
    // to the container, the first one outside it reports the pointer gone.
    void trackPointer(const QPointF& global);

    void paneAdded(PreviewView& pane) override;
    // The pane's widget is hidden and leaves the arrangement at once; it is destroyed later, from
    // the event loop, once no pane widget's handler and no arrangement step runs.
    void paneRemoved(PreviewView& pane) override;
    void placePanes(bool animated, std::function<void()> finished) override;
    bool holdsPane(const PreviewView& pane) const override;

    // Held by the pane widgets' handlers and the arrangement's steps while they run. A main-thread
    // wait inside one runs posted work, which may remove that very widget.
    class HandlerScope {
    public:
        explicit HandlerScope(PreviewPainWidget* owner);
        ~HandlerScope();
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        QPointer<PreviewPainWidget> owner_;
    };

signals:
    // The left button pressed on a pane's picture, before the pane takes the press.
    void picturePressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect widgetRect(const PreviewRect& frame) const;
    bool isPlaced(const PreviewPaneWidget* widget) const;
    // Posts the destruction of the removed widgets; it runs once no handler scope is held.
    void destroyRemovedLater();
    void pointerExited();

    std::vector<PreviewPaneWidget*> paneWidgets_;
    // Removed, hidden and waiting for their handlers to return.
    std::vector<PreviewPaneWidget*> removedWidgets_;
    int handlersRunning_ = 0;
    QPointer<QParallelAnimationGroup> animation_;
    // As the tracking area assumes: the first exit is reported even without a move before it.
    bool pointerInside_ = true;
    PreviewPainView container_;
};
