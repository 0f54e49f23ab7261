// The widgets of the preview area: the container widget places one PreviewPaneWidget per pane at
// the pane's content frame (turned from y up to Qt's y down) and animates arrangement changes;
// a pane widget shows the pane's image in its scroll view and paints the overlays over it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "PreviewPainView.h"

class CImageView;
class CustomScrollView;
class PreviewView;
class QParallelAnimationGroup;

class PreviewPaneWidget : public QWidget {
    Q_OBJECT

public:
    PreviewPaneWidget(PreviewView& pane, QWidget* parent);

    PreviewView& pane() { return pane_; }
    // Shows the pane's current image, sizes and scroll position and repaints the overlays.
    void refresh();

private:
    class Overlay;
    PreviewView& pane_;
    CustomScrollView* scrollView_;
    QWidget* document_;
    CImageView* imageView_;
    Overlay* overlay_;
};

class PreviewPainWidget : public QWidget, public PreviewPainHost {
    Q_OBJECT

public:
    explicit PreviewPainWidget(const PreviewCoreServices& services, QWidget* parent = nullptr);
    ~PreviewPainWidget() override;

    PreviewPainView& container() { return container_; }
    PreviewPaneWidget* paneWidget(int index) const;
    // Shows every pane's current state.
    void refreshPanes();

    void paneAdded(PreviewView& pane) override;
    void paneRemoved(PreviewView& pane) override;
    void placePanes(bool animated, std::function<void()> finished) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect widgetRect(const PreviewRect& frame) const;

    std::vector<PreviewPaneWidget*> paneWidgets_;
    QPointer<QParallelAnimationGroup> animation_;
    PreviewPainView container_;
};
