// The white-balance shift and monochrome colour pickers: a grid of cells over a colour map in a
// small modal window. A click applies its pair at once (off the main thread, through the settings
// table), OK keeps the pair, Cancel sends the opening pair back. Both pickers share one
// implementation; they differ in the grid, the captions and the messages to the settings table.
//
// Geometry is in the picker view's coordinates with y growing upwards.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Common/WindowGeometry.h"

class Dispatcher;

// One cell of the grid. posH is the value along x (R, or magenta/green), posV along y (B, or
// warm/cool).
struct PickerCellInfo {
    float x = 0;
    float y = 0; // bottom edge
    float width = 0;
    float height = 0;
    float centerX = 0;
    float centerY = 0;
    int32_t posH = 0;
    int32_t posV = 0;
};
using WBShiftCellInfo = PickerCellInfo;
using ColorMonochromeCellInfo = PickerCellInfo;

// The selected cell and the rectangle its mark is drawn from (all zero: no mark).
struct PickerSelectPosition {
    int64_t posH = 0;
    int64_t posV = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};
using WBShiftSelectPosition = PickerSelectPosition;
using ColorMonochromeSelectPosition = PickerSelectPosition;

// What tells the two pickers apart.
struct PickerStyle {
    int columns = 0; // as many rows
    float inset = 0; // of the grid, on every side
    float axesMargin = 0;
    int32_t firstValue = 0; // of column 0 and row 0
    int32_t step = 0;
    // Values are shown divided by this, truncating.
    int64_t labelDivisor = 1;
    bool squareMark = false; // else a ring
    const char* imageName = "";
    bool redBackground = false;
    const char* titleKey = "";
    const char* okKey = "";
    const char* cancelKey = "";
    // Warm, cool, magenta, green, warm/cool, magenta/green; empty for none.
    std::vector<const char*> captionKeys;
    double windowWidth = 0;
    double windowHeight = 0;
    double pickerSize = 0;
};
const PickerStyle& WhiteBalanceShiftStyle();
const PickerStyle& ColorMonochromeStyle();

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual void notifyMouseClicked(int64_t posH, int64_t posV) = 0;
};

// The grid, its hit tests and the selection (WhiteBalanceShiftView, ColorMonochromeView).
class PickerView {
public:
    explicit PickerView(const PickerStyle& style) : m_style(style) {}
    // Builds the grid for a view of that size.
    void initializeProperty(float frameWidth, float frameHeight);
    void createCellsInfo(float startX, float startY, float width, float height);
    // The first cell with that pair, or -1.
    int checkSelectAreaAtPosition(int64_t posH, int64_t posV) const;
    // The first cell that holds the point, or -1.
    int checkSelectAreaAtLocationPoint(double x, double y) const;
    void setSelectPos(int64_t posH, int64_t posV);
    // A click at that point: the cell's pair goes to the delegate; between cells nothing happens.
    void mouseDown(double x, double y);

    struct Line {
        double x1, y1, x2, y2;
        bool white; // else the translucent grey
    };
    // The axes through the middle and their continuations in the margin.
    std::vector<Line> axes(double width, double height) const;

    int cellsCount() const { return static_cast<int>(m_cellsInfo.size()); }
    const std::vector<PickerCellInfo>& cellsInfo() const { return m_cellsInfo; }
    PickerSelectPosition selectPosition() const;
    void setDelegate(PickerViewDelegate* delegate) { m_delegate = delegate; }
    const PickerStyle& style() const { return m_style; }

private:
    const PickerStyle& m_style;
    std::vector<PickerCellInfo> m_cellsInfo;
    mutable std::mutex m_selectLock;
    PickerSelectPosition m_select;
    PickerViewDelegate* m_delegate = nullptr;
};
using WhiteBalanceShiftView = PickerView;
using ColorMonochromeView = PickerView;

// What the controller needs of its window.
class PickerWindowView {
public:
    virtual ~PickerWindowView() = default;
    virtual void setButtonsEnabled(bool enabled) = 0;
    // Redraws the grid and shows the two values.
    virtual void showValues(const QString& first, const QString& second) = 0;
    // Closes the window, which ends its modal run.
    virtual void closeWindow() = 0;
};

class PickerWindowController : public PickerViewDelegate,
                               public std::enable_shared_from_this<PickerWindowController> {
public:
    static constexpr int64_t kNoReserved = 65535;
    static constexpr int kKeyReturn = 36;
    static constexpr int kKeyEscape = 53;

    PickerWindowController(const PickerStyle& style, Dispatcher& dispatcher);
    ~PickerWindowController() override = default;

    // The opening pair in grid order (posH, posV).
    void initializePair(int64_t posH, int64_t posV);
    // The window was made: the grid is built and the opening pair selected and shown.
    void windowDidLoad(PickerWindowView* window, float pickerWidth, float pickerHeight);

    void notifyMouseClicked(int64_t posH, int64_t posV) override;
    void didPushOK();
    void didPushCancel();
    // The window's close box: the Cancel path, which closes the window itself. The window stays
    // open until then.
    bool windowShouldClose();
    // cancelHasFocus: the Cancel button is the window's first responder.
    void keyDown(int key, bool cancelHasFocus);
    void keyUp(int key);
    void updateWindowSettings();
    // Tells the settings table that the window closes without a pair to keep.
    void closeWindow();
    // The settings table closes the window; nothing reaches the table after this.
    void windowWillClose();
    // The window goes away (main thread); later updates reach no window.
    void windowWillUnload(PickerWindowView* window) {
        if (m_window == window)
            m_window = nullptr;
    }

    const PickerStyle& style() const { return m_style; }
    PickerView& view() { return m_view; }
    bool isUpdating() const { return m_bUpdating; }
    bool isClosed() const { return m_closed; }
    int64_t previousH() const { return m_previousH; }
    int64_t previousV() const { return m_previousV; }
    int64_t currentH() const;
    int64_t currentV() const;
    int64_t reservedH() const { return m_reservedH; }
    int64_t reservedV() const { return m_reservedV; }
    // The value as its label shows it.
    QString labelText(int64_t value) const;

protected:
    // The messages to the settings table; called off the main thread for the pairs.
    virtual bool applyPair(int64_t posH, int64_t posV) = 0;
    virtual void sendClose(bool isButtonOK) = 0;
    // The label order: R then B, or warm/cool then magenta/green.
    virtual std::pair<int64_t, int64_t> labelValues(int64_t posH, int64_t posV) const = 0;

private:
    void finishUpdate();
    void runCancel();

    const PickerStyle& m_style;
    Dispatcher& m_dispatcher;
    PickerView m_view;
    PickerWindowView* m_window = nullptr;
    int64_t m_previousH = 0;
    int64_t m_previousV = 0;
    mutable std::mutex m_currentLock;
    int64_t m_currentH = 0;
    int64_t m_currentV = 0;
    // Main thread only.
    bool m_bUpdating = false;
    int64_t m_reservedH = kNoReserved;
    int64_t m_reservedV = kNoReserved;
    bool m_closeRequested = false;
    bool m_cancelling = false;
    std::atomic<bool> m_closed{false};
};

class WhiteBalanceShiftWindowController;
class WBShiftWindowDelegate {
public:
    virtual ~WBShiftWindowDelegate() = default;
    // The pair to apply now; false when refused.
    virtual bool delegateWBShiftWindowSetWBTune(WhiteBalanceShiftWindowController* c, int64_t r,
                                                int64_t b) = 0;
    virtual void closeWBShiftWindow(WhiteBalanceShiftWindowController* c, bool isButtonOK) = 0;
};

class WhiteBalanceShiftWindowController : public PickerWindowController {
public:
    explicit WhiteBalanceShiftWindowController(Dispatcher& dispatcher);
    void initializeProperty(int64_t r, int64_t b) { initializePair(r, b); }
    // Cleared on the main thread while an update job may be reading it.
    void setDelegate(WBShiftWindowDelegate* delegate) { m_delegate.store(delegate); }
    int64_t previusShiftR() const { return previousH(); }
    int64_t previusShiftB() const { return previousV(); }
    int64_t currentShiftR() const { return currentH(); }
    int64_t currentShiftB() const { return currentV(); }

protected:
    bool applyPair(int64_t posH, int64_t posV) override;
    void sendClose(bool isButtonOK) override;
    std::pair<int64_t, int64_t> labelValues(int64_t posH, int64_t posV) const override {
        return {posH, posV};
    }

private:
    std::atomic<WBShiftWindowDelegate*> m_delegate{nullptr};
};

class ColorMonochromeWindowController;
class ColorMonochromeWindowDelegate {
public:
    virtual ~ColorMonochromeWindowDelegate() = default;
    virtual bool delegateColorMonochromeWindowSetColorMonochrome(ColorMonochromeWindowController* c,
                                                                 int64_t wc, int64_t mg) = 0;
    virtual void closeColorMonochromeWindow(ColorMonochromeWindowController* c, bool isButtonOK) = 0;
};

class ColorMonochromeWindowController : public PickerWindowController {
public:
    explicit ColorMonochromeWindowController(Dispatcher& dispatcher);
    void initializeProperty(int64_t wc, int64_t mg) { initializePair(mg, wc); }
    // Cleared on the main thread while an update job may be reading it.
    void setDelegate(ColorMonochromeWindowDelegate* delegate) { m_delegate.store(delegate); }
    int64_t previusWC() const { return previousV(); }
    int64_t previusMG() const { return previousH(); }
    int64_t currentWC() const { return currentV(); }
    int64_t currentMG() const { return currentH(); }

protected:
    bool applyPair(int64_t posH, int64_t posV) override;
    void sendClose(bool isButtonOK) override;
    std::pair<int64_t, int64_t> labelValues(int64_t posH, int64_t posV) const override {
        return {posV, posH};
    }

private:
    std::atomic<ColorMonochromeWindowDelegate*> m_delegate{nullptr};
};

// Where the picker window goes (y up): at the row's left edge, 5 points below the row, kept 35
// points inside the main window's right edge and inside the visible frame. Nothing for a zero
// anchor: the window keeps its default position.
std::optional<ScreenPoint> PickerWindowOrigin(const std::optional<ScreenRect>& anchor, double width,
                                              double height, const ScreenRect& mainFrame,
                                              const ScreenRect& visible);
