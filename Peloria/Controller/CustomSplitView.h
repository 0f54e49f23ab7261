// The split views of the main window's frame: a thin-divider split view whose owner keeps the
// panes within their limits and lays them out after a size change, and the main split view with
// its wide dividers and the two buttons that open and close the side panels.
#pragma once

#include <QPushButton>
#include <QRectF>
#include <QSplitter>

#include <initializer_list>
#include <vector>

class CustomSplitView;

// The owner of a split view; dividers are counted from 0 between pane i and pane i + 1.
class CustomSplitViewDelegate {
public:
    virtual ~CustomSplitViewDelegate() = default;
    virtual double constrainMinCoordinate(CustomSplitView& splitView, double proposed, int divider) = 0;
    virtual double constrainMaxCoordinate(CustomSplitView& splitView, double proposed, int divider) = 0;
    // Lays the panes out after the split view changed size; false leaves it to the split view.
    virtual bool resizeSubviews(CustomSplitView& splitView) = 0;
    virtual void didResizeSubviews(CustomSplitView& splitView) = 0;
};

// A pane's frame and whether it is collapsed.
struct SplitPaneFrame {
    QRectF frame;
    bool collapsed = false;
};
// The right (vertical dividers) or bottom edge of the last pane at or before the index that is not
// collapsed; 0 for a negative index or when all of them are collapsed.
double positionOfDividerAtIndex(const std::vector<SplitPaneFrame>& panes, int index, bool vertical);

class CustomSplitView : public QSplitter {
public:
    explicit CustomSplitView(Qt::Orientation orientation, QWidget* parent = nullptr,
                             int dividerThickness = 5);

    void setDelegate(CustomSplitViewDelegate* delegate) { m_delegate = delegate; }
    double dividerThickness() const { return handleWidth(); }
    // True for panes side by side.
    bool isVertical() const { return orientation() == Qt::Horizontal; }
    // Moves the divider, within the owner's limits.
    void setPosition(double position, int divider);
    std::vector<SplitPaneFrame> paneFrames() const;
    // The pane frames with the lengths last chosen for them (a divider moved, a panel opened or
    // closed): what a resize lays out from, so that a pane squeezed by a small window gets its
    // length back when the room comes back. The current frames until a length was chosen.
    std::vector<SplitPaneFrame> chosenPaneFrames() const;
    bool hasChosenLengths() const { return !m_chosenLengths.empty(); }
    // Gives the panes these lengths along the split (their frames follow the layout).
    void setPaneLengths(const std::vector<double>& lengths);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // After the dividers or the split view moved: the views floating above the dividers follow.
    virtual void dividersMoved() {}
    // Moves the views into the split view's parent, above the dividers, and follows the panes:
    // the split view may lay them out later than it is told to.
    void floatInParent(std::initializer_list<QWidget*> views);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double clampPosition(double position, int divider);
    void onSplitterMoved(int position, int handle);

    void keepChosenLengths();

    CustomSplitViewDelegate* m_delegate = nullptr;
    bool m_adjusting = false;
    bool m_resizing = false;
    std::vector<double> m_chosenLengths;
};

// The button on a divider that opens or closes a panel; the arrow cursor shows over all of it.
class OpenPanelButton : public QPushButton {
public:
    explicit OpenPanelButton(QWidget* parent = nullptr);
};

class MainSplitView : public CustomSplitView {
public:
    explicit MainSplitView(QWidget* parent = nullptr);

    // The buttons live in the split view's parent, above the dividers.
    void setOpenPanelButtons(OpenPanelButton* left, OpenPanelButton* right);
    OpenPanelButton* btnOpenPanelLeft() const { return m_btnOpenPanelLeft; }
    OpenPanelButton* btnOpenPanelRight() const { return m_btnOpenPanelRight; }
    double positionOfDividerAtIndex(int index) const;
    void updateDividerButtonPosition();
    void setIsExpandLeftPanel(bool expanded);
    void setIsExpandRightPanel(bool expanded);
    bool isExpandLeftPanel() const { return m_isExpandLeftPanel; }
    bool isExpandRightPanel() const { return m_isExpandRightPanel; }

protected:
    void dividersMoved() override { updateDividerButtonPosition(); }

private:
    bool m_isExpandLeftPanel = true;
    bool m_isExpandRightPanel = true;
    OpenPanelButton* m_btnOpenPanelLeft = nullptr;
    OpenPanelButton* m_btnOpenPanelRight = nullptr;
};
