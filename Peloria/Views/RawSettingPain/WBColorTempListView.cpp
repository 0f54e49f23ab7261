/*
 * Turns pointer and arrow-key moves into a selected row, and the selected row into a value for the
 * delegate. Both inputs ask the table to select; the table reports the change to
 * tableViewSelectionDidChange, and doHoverEvent starts the delayed preview from there. Return and
 * clicks go through doClick, which drops a waiting preview and applies the row at once.
 */
#include "WBColorTempListView.h"

#include "TimerClass.h"

WBColorTempListView::WBColorTempListView(std::vector<WBColorTempValueInfo> dataList)
    : m_WBColorTempValues(std::move(dataList)), m_self(std::make_shared<WBColorTempListView*>(this)) {}

WBColorTempListView::~WBColorTempListView() {
    *m_self = nullptr;
}

// Among equal values the first row wins here, while showsCheckMark marks each of them. An empty
// list returns 0 and scrolls nothing.
int64_t WBColorTempListView::scrollRowToVisible() {
    int64_t row = 0;
    for (int64_t i = 0; i < numberOfRowsInTableView(); ++i)
        if (m_WBColorTempValues[static_cast<size_t>(i)].value == m_currentValue) {
            row = i;
            break;
        }
    if (m_ui != nullptr && numberOfRowsInTableView() > 0)
        m_ui->scrollRowToVisible(row);
    return row;
}

bool WBColorTempListView::showsCheckMark(int64_t row) const {
    return inRange(row) && m_WBColorTempValues[static_cast<size_t>(row)].value == m_currentValue;
}

QString WBColorTempListView::titleForRow(int64_t row) const {
    return inRange(row) ? m_WBColorTempValues[static_cast<size_t>(row)].title : QString();
}

void WBColorTempListView::tableViewSelectionDidChange() {
    if (m_ui == nullptr)
        return;
    const int64_t row = m_ui->selectedRow();
    if (inRange(row))
        doHoverEvent(row);
}

void WBColorTempListView::doHoverEvent(int64_t index) {
    if (m_ui != nullptr)
        m_ui->makeFirstResponder();
    // The same row reported again leaves a running delay alone, though the table has already taken
    // the focus.
    if (index == m_hoverIndex)
        return;
    m_hoverIndex = index;
    TimerClass::cancelTimer();
    // The timer is process-wide and can outlive this list, so the block holds a weak pointer and
    // gives up once the list is gone.
    std::weak_ptr<WBColorTempListView*> self = m_self;
    TimerClass::asyncAfterDelay(kHoverDelaySeconds, [self] {
        const auto alive = self.lock();
        if (!alive || *alive == nullptr)
            return;
        WBColorTempListView& list = **alive;
        // The row as it is when the delay ends.
        if (list.m_delegate != nullptr && list.inRange(list.m_hoverIndex))
            list.m_delegate->SetWBColorTempValue(
                list.m_WBColorTempValues[static_cast<size_t>(list.m_hoverIndex)], true);
    });
}

void WBColorTempListView::doSelectedRow(int64_t index) {
    if (m_ui != nullptr && inRange(index))
        m_ui->selectRowAlone(index);
}

void WBColorTempListView::doDeselectRow(int64_t index) {
    if (m_ui != nullptr && inRange(index))
        m_ui->deselectRow(index);
}

void WBColorTempListView::mouseEnteredRow(int64_t index) {
    setMouseEnterIndex(index);
    if (!isKeyUpEventArrow())
        doSelectedRow(index);
}

void WBColorTempListView::keyDownEventDownArrow() {
    if (m_ui == nullptr)
        return;
    // With nothing selected selectedRow() is -1, so Down goes to row 0. On the last of 5 rows next
    // is 5 and the key does nothing.
    const int64_t next = m_ui->selectedRow() + 1;
    if (next >= numberOfRowsInTableView())
        return;
    m_isKeyDown = true;
    m_ui->selectRowAlone(next);
    m_ui->scrollRowToVisible(next);
}

void WBColorTempListView::keyDownEventUpArrow() {
    if (m_ui == nullptr)
        return;
    const int64_t selected = m_ui->selectedRow();
    if (selected < 1)
        return;
    m_isKeyDown = true;
    m_ui->selectRowAlone(selected - 1);
    m_ui->scrollRowToVisible(selected - 1);
}

void WBColorTempListView::keyUpEventArrow() {
    // Say Down moved the selection from row 3 to 4 and the mouse then stirs over row 3: the
    // recorded 3 is selected, the record goes back to -1 and the mouse leads again.
    if (m_isKeyDown && m_mousePositionIndex != -1) {
        doSelectedRow(m_mousePositionIndex);
        m_mousePositionIndex = -1;
    }
    m_isKeyDown = false;
}

void WBColorTempListView::keyDownEnterKey() {
    if (m_ui != nullptr && m_ui->selectedRow() >= 0)
        doClick();
}

void WBColorTempListView::doClick() {
    if (m_ui == nullptr)
        return;
    const int64_t row = m_ui->selectedRow();
    // Cancelled before applying, or a preview still waiting could reach the delegate after the
    // final value.
    TimerClass::cancelTimer();
    if (inRange(row) && m_delegate != nullptr)
        m_delegate->SetWBColorTempValue(m_WBColorTempValues[static_cast<size_t>(row)], false);
}
