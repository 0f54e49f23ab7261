// The colour-temperature list of the white-balance sub-menu: one row per temperature with a check
// mark at the current one. It follows the mouse and the arrow keys, previews a row the selection
// has rested on for half a second, and applies a row on a click or Return.
//
// Two input modes: the mouse (entering a row selects it) and the arrow keys (entering a row only
// records it; the next mouse movement selects the recorded row and gives the mouse back control).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "WBColorTempValueInfo.h"

// What the list needs of its table widget.
class WBColorTempTableUi {
public:
    virtual ~WBColorTempTableUi() = default;
    // -1 when no row is selected.
    virtual int64_t selectedRow() const = 0;
    // Selects the row alone; the table then reports the selection change.
    virtual void selectRowAlone(int64_t row) = 0;
    virtual void deselectRow(int64_t row) = 0;
    virtual void scrollRowToVisible(int64_t row) = 0;
    virtual void makeFirstResponder() = 0;
};

class WBColorTempListView {
public:
    static constexpr double kHoverDelaySeconds = 0.5;

    explicit WBColorTempListView(std::vector<WBColorTempValueInfo> dataList);
    ~WBColorTempListView();
    WBColorTempListView(const WBColorTempListView&) = delete;
    WBColorTempListView& operator=(const WBColorTempListView&) = delete;

    void setUi(WBColorTempTableUi* ui) { m_ui = ui; }
    void setDelegate(WBColorTempListViewDelegate* delegate) { m_delegate = delegate; }
    WBColorTempListViewDelegate* delegate() const { return m_delegate; }
    void SetCurrentValue(int64_t value) { m_currentValue = value; }
    int64_t currentValue() const { return m_currentValue; }
    int64_t hoverIndex() const { return m_hoverIndex; }
    int64_t mousePositionIndex() const { return m_mousePositionIndex; }
    bool isKeyDown() const { return m_isKeyDown; }
    const std::vector<WBColorTempValueInfo>& values() const { return m_WBColorTempValues; }

    // The first row showing the current value, else row 0, scrolled into view; its row.
    int64_t scrollRowToVisible();
    int64_t numberOfRowsInTableView() const { return static_cast<int64_t>(m_WBColorTempValues.size()); }
    bool showsCheckMark(int64_t row) const;
    QString titleForRow(int64_t row) const;
    void tableViewSelectionDidChange();

    // The table's keys and mouse.
    void keyDownEventDownArrow();
    void keyDownEventUpArrow();
    void keyUpEventArrow();
    void keyDownEnterKey();
    void doClick();

    // The row views' mouse tracking.
    void doHoverEvent(int64_t index);
    void doSelectedRow(int64_t index);
    void doDeselectRow(int64_t index);
    bool isKeyUpEventArrow() const { return m_isKeyDown; }
    void setMouseEnterIndex(int64_t index) { m_mousePositionIndex = index; }
    void mouseEnteredRow(int64_t index);
    void mouseExitedRow(int64_t index) { doDeselectRow(index); }

private:
    bool inRange(int64_t row) const { return row >= 0 && row < numberOfRowsInTableView(); }

    std::vector<WBColorTempValueInfo> m_WBColorTempValues;
    int64_t m_hoverIndex = -1;
    int64_t m_currentValue = -1;
    int64_t m_mousePositionIndex = -1;
    bool m_isKeyDown = false;
    WBColorTempListViewDelegate* m_delegate = nullptr;
    WBColorTempTableUi* m_ui = nullptr;
    // The delayed preview's block holds the list only while it lives.
    std::shared_ptr<WBColorTempListView*> m_self;
};
