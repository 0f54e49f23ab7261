/*
 * Lets the user pick a pair of values on a square grid and applies each pick at once, with a way
 * back to the starting pair. PickerView maps points to cells and cells to values; a hit goes to
 * PickerWindowController, which applies the pair on a background job and then updates marker and
 * labels on the main thread. One update runs at a time, and clicks made meanwhile share a single
 * reserved slot. Call initializePair before windowDidLoad, which shows that pair. The two
 * subclasses supply the style and the delegate calls, and PickerWindowOrigin places the window on
 * screen.
 */
#include "PickerWindowController.h"

#include <algorithm>

#include "Dispatcher.h"

// 19 columns from -9 in steps of 1 give the values -9 to 9 on both axes, with 0 in the middle
// cell.
const PickerStyle& WhiteBalanceShiftStyle() {
    static const PickerStyle style{19,
                                   6.5f,
                                   13.0f,
                                   -9,
                                   1,
                                   1,
                                   false,
                                   "WBmap",
                                   false,
                                   "WBShift_WindowTitle",
                                   "WBShift_OK",
                                   "WBShift_Cancel",
                                   {},
                                   250,
                                   290,
                                   190};
    return style;
}

// 37 columns from -180 in steps of 10 give -180 to 180. Labels are divided by 10, so they read -18
// to 18.
const PickerStyle& ColorMonochromeStyle() {
    static const PickerStyle style{
        37,
        20.0f,
        20.0f,
        -180,
        10,
        10,
        true,
        "PIXMAP_MONOCOLOR",
        true,
        "RawSetting_MonochromaticColor",
        "BUTTON_OK",
        "BUTTON_CANCEL",
        {"RawSetting_MonochromaticColor_WARM", "RawSetting_MonochromaticColor_COOL",
         "RawSetting_MonochromaticColor_MAGENTA", "RawSetting_MonochromaticColor_GREEN",
         "RawSetting_MonochromaticColor_WARMCOOL", "RawSetting_MonochromaticColor_MAGENTAGREEN"},
        330,
        350,
        230};
    return style;
}

// The inset is taken off on both sides, hence twice from each dimension: a frame 200 wide with an
// inset of 10 has cells from 10 to 190. A click in that margin hits no cell.
void PickerView::initializeProperty(float frameWidth, float frameHeight) {
    const float inset = m_style.inset;
    createCellsInfo(inset, inset, frameWidth - 2 * inset, frameHeight - 2 * inset);
}

// Rebuilds the grid row by row, the cell of row r and column c being at n * r + c. With 19 columns
// from -9, row 9 and column 10 are index 181 and stand for posH 1, posV 0.
void PickerView::createCellsInfo(float startX, float startY, float width, float height) {
    const int n = m_style.columns;
    const float w = width / static_cast<float>(n);
    const float h = height / static_cast<float>(n);
    m_cellsInfo.assign(static_cast<size_t>(n * n), {});
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            PickerCellInfo& cell = m_cellsInfo[static_cast<size_t>(n * r + c)];
            cell.x = startX + static_cast<float>(c) * w;
            cell.y = startY + static_cast<float>(r) * h;
            cell.width = w;
            cell.height = h;
            cell.centerX = cell.x + w / 2;
            cell.centerY = cell.y + h / 2;
            cell.posH = m_style.firstValue + m_style.step * c;
            cell.posV = m_style.firstValue + m_style.step * r;
        }
    }
}

// Needs an exact match: with steps of 10 from -180, the value 15 belongs to no cell and gives -1.
// So does any value before the grid is built.
int PickerView::checkSelectAreaAtPosition(int64_t posH, int64_t posV) const {
    for (size_t i = 0; i < m_cellsInfo.size(); ++i)
        if (m_cellsInfo[i].posH == posH && m_cellsInfo[i].posV == posV)
            return static_cast<int>(i);
    return -1;
}

int PickerView::checkSelectAreaAtLocationPoint(double x, double y) const {
    for (size_t i = 0; i < m_cellsInfo.size(); ++i) {
        const PickerCellInfo& c = m_cellsInfo[i];
        // The lower bounds are inclusive and the upper ones exclusive, so a point on a shared edge
        // belongs to one cell, not two.
        if (c.x <= x && x < c.x + c.width && c.y <= y && y < c.y + c.height)
            return static_cast<int>(i);
    }
    return -1;
}

// Stores the marker for a pair. A pair that is not on the grid keeps its values but gets a marker
// of zero size.
void PickerView::setSelectPos(int64_t posH, int64_t posV) {
    PickerSelectPosition select{posH, posV, 0, 0, 0, 0};
    const int index = checkSelectAreaAtPosition(posH, posV);
    if (index >= 0) {
        const PickerCellInfo& c = m_cellsInfo[static_cast<size_t>(index)];
        // The marker is a square with the cell's height as its side, centred across the cell: in a
        // cell 12 wide and 10 high it starts 1 to the right and is 10 wide.
        select.x = c.x + (c.width - c.height) / 2;
        select.y = c.y;
        select.width = c.height;
        select.height = c.height;
    }
    const std::lock_guard<std::mutex> lock(m_selectLock);
    m_select = select;
}

PickerSelectPosition PickerView::selectPosition() const {
    const std::lock_guard<std::mutex> lock(m_selectLock);
    return m_select;
}

// Reports the values of the cell and leaves the marker alone; the controller moves it once the
// update has run.
void PickerView::mouseDown(double x, double y) {
    const int index = checkSelectAreaAtLocationPoint(x, y);
    if (index < 0 || m_delegate == nullptr)
        return;
    const PickerCellInfo& c = m_cellsInfo[static_cast<size_t>(index)];
    m_delegate->notifyMouseClicked(c.posH, c.posV);
}

// Two long lines through the centre carry the flag false; the four pieces of length m at the ends
// of the axes carry true.
std::vector<PickerView::Line> PickerView::axes(double width, double height) const {
    const double m = m_style.axesMargin;
    const double cx = width / 2;
    const double cy = height / 2;
    return {{cx, m, cx, height - m, false},     {0, cy, width, cy, false}, {cx, 0, cx, m, true},
            {cx, height - m, cx, height, true}, {0, cy, m, cy, true},      {width - m, cy, width, cy, true}};
}

PickerWindowController::PickerWindowController(const PickerStyle& style, Dispatcher& dispatcher)
    : m_style(style), m_dispatcher(dispatcher), m_view(style) {}

// Makes the pair both the current one and the one Cancel returns to. OK without a click then
// reports no change, and Cancel has nothing to restore.
void PickerWindowController::initializePair(int64_t posH, int64_t posV) {
    m_previousH = posH;
    m_previousV = posV;
    {
        const std::lock_guard<std::mutex> lock(m_currentLock);
        m_currentH = posH;
        m_currentV = posV;
    }
    m_bUpdating = false;
    m_reservedH = kNoReserved;
    m_reservedV = kNoReserved;
}

int64_t PickerWindowController::currentH() const {
    const std::lock_guard<std::mutex> lock(m_currentLock);
    return m_currentH;
}

int64_t PickerWindowController::currentV() const {
    const std::lock_guard<std::mutex> lock(m_currentLock);
    return m_currentV;
}

QString PickerWindowController::labelText(int64_t value) const {
    // The division is done on integers, so 130 with a divisor of 10 shows as 13.
    return QString::number(value / m_style.labelDivisor);
}

void PickerWindowController::windowDidLoad(PickerWindowView* window, float pickerWidth, float pickerHeight) {
    m_window = window;
    m_view.setDelegate(this);
    // The cells must exist before setSelectPos looks the pair up; otherwise the marker would have
    // no size.
    m_view.initializeProperty(pickerWidth, pickerHeight);
    m_view.setSelectPos(m_previousH, m_previousV);
    if (m_window != nullptr) {
        const auto [first, second] = labelValues(m_previousH, m_previousV);
        m_window->showValues(labelText(first), labelText(second));
    }
}

// Starts an update, or reserves the click if one is running. A later click overwrites the reserved
// one: with A running, clicks on B and then C lead to A and C being applied, and B is skipped.
void PickerWindowController::notifyMouseClicked(int64_t posH, int64_t posV) {
    if (m_closed || m_cancelling || m_closeRequested)
        return;
    if (m_bUpdating) {
        m_reservedH = posH;
        m_reservedV = posV;
        return;
    }
    m_bUpdating = true;
    if (m_window != nullptr)
        m_window->setButtonsEnabled(false);
    // The job holds a shared pointer to keep the controller alive until it ends, so the controller
    // must itself be owned by a shared_ptr.
    m_dispatcher.PostToBackground([self = shared_from_this(), posH, posV] {
        int64_t oldH = 0;
        int64_t oldV = 0;
        {
            const std::lock_guard<std::mutex> lock(self->m_currentLock);
            // The new pair becomes current before it is applied, and the old one is kept so that a
            // refusal can put it back.
            oldH = std::exchange(self->m_currentH, posH);
            oldV = std::exchange(self->m_currentV, posV);
        }
        if (!self->m_closed && !self->applyPair(posH, posV)) {
            const std::lock_guard<std::mutex> lock(self->m_currentLock);
            self->m_currentH = oldH;
            self->m_currentV = oldV;
        }
        // The job borrows self by reference, so SyncOnMain must not return before it has run. It
        // reads the current pair again, so after a refusal the marker and labels show the old
        // values.
        self->m_dispatcher.SyncOnMain([&self] {
            self->m_view.setSelectPos(self->currentH(), self->currentV());
            self->updateWindowSettings();
        });
        self->m_dispatcher.PostToMain([self] { self->finishUpdate(); });
    });
}

void PickerWindowController::finishUpdate() {
    if (m_closed) {
        m_bUpdating = false;
        return;
    }
    if (m_window != nullptr)
        m_window->setButtonsEnabled(true);
    // Must be cleared before the reserved click is replayed below, or notifyMouseClicked would
    // only reserve it again.
    m_bUpdating = false;
    // A close asked for during the update wins over the clicks made meanwhile.
    if (m_closeRequested) {
        m_closeRequested = false;
        m_reservedH = m_reservedV = kNoReserved;
        runCancel();
        return;
    }
    if (m_reservedH != kNoReserved && m_reservedV != kNoReserved) {
        // The slot is emptied before the replay, so that the same click is not applied again when
        // its own update finishes.
        const int64_t h = std::exchange(m_reservedH, kNoReserved);
        const int64_t v = std::exchange(m_reservedV, kNoReserved);
        notifyMouseClicked(h, v);
    }
}

// Ignored while an update runs. The pair was applied when it was clicked, so this only reports
// whether it differs from the starting one.
void PickerWindowController::didPushOK() {
    if (m_bUpdating || m_closed || m_cancelling)
        return;
    sendClose(currentH() != m_previousH || currentV() != m_previousV);
}

void PickerWindowController::didPushCancel() {
    if (m_closed || m_cancelling)
        return;
    // Unlike OK, a cancel during an update is remembered, and finishUpdate carries it out.
    if (m_bUpdating) {
        m_closeRequested = true;
        return;
    }
    runCancel();
}

// Refuses the direct close, because cancelling may first have to restore the starting pair in the
// background. The window is closed later through windowWillClose.
bool PickerWindowController::windowShouldClose() {
    didPushCancel();
    return false;
}

void PickerWindowController::runCancel() {
    // Set before the job is posted, so that clicks, OK and a second cancel are ignored while the
    // starting pair is being restored.
    m_cancelling = true;
    m_dispatcher.PostToBackground([self = shared_from_this()] {
        // Applies the starting pair only if the current one differs. The window is closed whatever
        // the outcome.
        if (!self->m_closed &&
            (self->currentH() != self->m_previousH || self->currentV() != self->m_previousV))
            self->applyPair(self->m_previousH, self->m_previousV);
        self->m_dispatcher.SyncOnMain([&self] { self->closeWindow(); });
    });
}

// Return acts as Cancel if that button has the focus, else as OK; during an update it does
// nothing.
void PickerWindowController::keyDown(int key, bool cancelHasFocus) {
    if (key != kKeyReturn || m_bUpdating)
        return;
    if (cancelHasFocus)
        didPushCancel();
    else
        didPushOK();
}

void PickerWindowController::keyUp(int key) {
    // During an update Escape is dropped, not remembered as a push of the Cancel button is.
    if (key == kKeyEscape && !m_bUpdating)
        didPushCancel();
}

void PickerWindowController::updateWindowSettings() {
    if (m_window == nullptr || m_closed)
        return;
    const auto [first, second] = labelValues(currentH(), currentV());
    m_window->showValues(labelText(first), labelText(second));
}

void PickerWindowController::closeWindow() {
    if (!m_closed)
        sendClose(false);
}

void PickerWindowController::windowWillClose() {
    m_closed = true;
    // The pointer is cleared before the window is told to close, so a nested call finds null and
    // does not close it twice.
    if (m_window != nullptr)
        std::exchange(m_window, nullptr)->closeWindow();
}

WhiteBalanceShiftWindowController::WhiteBalanceShiftWindowController(Dispatcher& dispatcher)
    : PickerWindowController(WhiteBalanceShiftStyle(), dispatcher) {}

bool WhiteBalanceShiftWindowController::applyPair(int64_t posH, int64_t posV) {
    // Loaded once, so the null test and the call use the same pointer. Without a delegate the pair
    // counts as applied and stays current.
    WBShiftWindowDelegate* delegate = m_delegate.load();
    return delegate == nullptr || delegate->delegateWBShiftWindowSetWBTune(this, posH, posV);
}

void WhiteBalanceShiftWindowController::sendClose(bool isButtonOK) {
    if (WBShiftWindowDelegate* delegate = m_delegate.load())
        delegate->closeWBShiftWindow(this, isButtonOK);
}

ColorMonochromeWindowController::ColorMonochromeWindowController(Dispatcher& dispatcher)
    : PickerWindowController(ColorMonochromeStyle(), dispatcher) {}

bool ColorMonochromeWindowController::applyPair(int64_t posH, int64_t posV) {
    ColorMonochromeWindowDelegate* delegate = m_delegate.load();
    // This delegate takes the vertical value first, the reverse of the white-balance one; keeping
    // posH first would exchange the two axes.
    return delegate == nullptr || delegate->delegateColorMonochromeWindowSetColorMonochrome(this, posV, posH);
}

void ColorMonochromeWindowController::sendClose(bool isButtonOK) {
    if (ColorMonochromeWindowDelegate* delegate = m_delegate.load())
        delegate->closeColorMonochromeWindow(this, isButtonOK);
}

// Gives the lower-left corner of a picker placed under its anchor, with y growing upwards, or
// nothing without an anchor. For a picker of 330 by 350, an anchor at (1200, 800) and both frames
// from 0 to 1440 across, 1530 passes the limit of 1405, so x becomes 1075; y is 800 - 350 - 5 =
// 445 if that lies within the visible frame.
std::optional<ScreenPoint> PickerWindowOrigin(const std::optional<ScreenRect>& anchor, double width,
                                              double height, const ScreenRect& mainFrame,
                                              const ScreenRect& visible) {
    if (!anchor)
        return std::nullopt;
    double x = anchor->x;
    if (x + width > mainFrame.right() - 35)
        x = mainFrame.right() - 35 - width;
    // A picker wider than the visible frame starts at its left edge.
    if (x + width > visible.right())
        x = visible.right() - width;
    // Comes after the right-hand limits so that the left edge has the last word.
    if (x < visible.x)
        x = visible.x;
    double y = anchor->y - height - 5;
    // An anchor near the bottom, say at y 200 with a height of 350, would give -155; the picker
    // then rests on the lower edge of the visible frame.
    if (y < visible.y)
        y = visible.y;
    else if (y + height > visible.top())
        y = visible.top() - height;
    return ScreenPoint{x, y};
}
