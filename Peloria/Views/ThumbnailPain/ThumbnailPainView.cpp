#include "ThumbnailPainView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "DebugLog.h"
#include "Dispatcher.h"
#include "MainController.h"
#include "ThumbnailStripWidget.h"

namespace {

constexpr int32_t kStatusRatingChange = 16;

} // namespace

ThumbnailPainView::ThumbnailPainView(Dispatcher& dispatcher, QWidget* parent)
    : QWidget(parent), m_dispatcher(dispatcher), m_strip(new ThumbnailStripWidget), m_counters(new QLabel) {
    setObjectName("ThumbnailPainView");
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(10, 10, 10));
    setPalette(colours);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_counters->setObjectName("categoryNumberView");
    m_counters->setFixedHeight(static_cast<int>(kBarHeight));
    m_counters->setContentsMargins(8, 0, 8, 0);
    m_counters->setStyleSheet("color: rgb(200, 200, 200);");
    layout->addWidget(m_counters);
    m_strip->setObjectName("thumbnailScrollView");
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_strip, 1);
    m_scrollView = std::make_unique<ThumbnailScrollView>(
        dispatcher, m_strip, [] { return std::make_shared<ThumbnailItem>(); }, QSizeF(100, 100));
    m_strip->setScrollView(m_scrollView.get());
    m_scrollView->setDelegate(this);
    m_scrollView->setDataSource({}, this);
    adjustItemSizeForScrollerStyle();
    setSelectedNum(0);
}

ThumbnailPainView::~ThumbnailPainView() {
    m_strip->setScrollView(nullptr);
    m_scrollView->recycleView();
    // Passes still running place cells through the main thread: serve it until none is left.
    if (auto* qt = dynamic_cast<QtDispatcher*>(&m_dispatcher))
        while (!qt->WaitForBackground(0))
            QCoreApplication::processEvents();
}

std::optional<double> ThumbnailPainView::ItemSide(double paneHeight, bool overlayScroller,
                                                  double scrollerHeight, double contentHeight) {
    double side = paneHeight - kBarHeight;
    if (side < 0)
        return std::nullopt;
    if (overlayScroller)
        side += scrollerHeight;
    return std::min(side, contentHeight);
}

void ThumbnailPainView::adjustItemSizeForScrollerStyle() {
    const bool overlay = m_strip->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, m_strip) != 0;
    const double scroller = m_strip->horizontalScrollBar()->isVisible() ||
                                    m_strip->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                                ? m_strip->horizontalScrollBar()->sizeHint().height()
                                : 0.0;
    const double paneHeight = height();
    const double content = std::max(0, paneHeight > 0 ? m_strip->viewport()->height() : 0);
    std::optional<double> side = ItemSide(paneHeight - (overlay ? 0 : scroller), overlay, scroller, content);
    if (!side || *side <= 0)
        return;
    m_scrollView->setItemSize(QSizeF(*side, *side));
    if (ThumbnailDocumentView* document = m_scrollView->documentView())
        document->resizeData(0);
}

void ThumbnailPainView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    adjustItemSizeForScrollerStyle();
}

int64_t ThumbnailPainView::findThumbnailItemIndexWithFileIDStr(const std::string& fileID) const {
    const auto found = std::find(m_fileIDList.begin(), m_fileIDList.end(), fileID);
    return found == m_fileIDList.end() ? -1 : found - m_fileIDList.begin();
}

std::vector<std::string> ThumbnailPainView::getSelectedFileIDList() const {
    return m_selectedThumbnailList.copySelectedList();
}

void ThumbnailPainView::setSelectedFileIDList(const std::vector<std::string>& list) {
    m_selectedThumbnailList.setList(list);
}

void ThumbnailPainView::setDataSource(const ThumbnailDataSource& data) {
    m_isExistValidData = !data.empty();
    m_fileIDList = data;
    m_scrollView->setDataSource(m_fileIDList, this);
    setSelectedNum(static_cast<int64_t>(std::min(m_selectedThumbnailList.count(), m_fileIDList.size())));
    setTotalNum(static_cast<int64_t>(m_fileIDList.size()));
    if (m_delegate != nullptr)
        m_delegate->delegateThumbnailPainSetDataSourceFinish();
}

void ThumbnailPainView::reloadData() {
    if (ThumbnailDocumentView* document = m_scrollView->documentView())
        document->reloadData();
}

void ThumbnailPainView::setSelectedNum(int64_t count) {
    m_selectedNum = count;
    setTotalNum(m_totalNum);
}

void ThumbnailPainView::setTotalNum(int64_t count) {
    m_totalNum = count;
    m_counters->setText(QString("%1 / %2").arg(m_selectedNum).arg(m_totalNum));
}

void ThumbnailPainView::updateItemAt(int64_t index) {
    if (ThumbnailDocumentView* document = m_scrollView->documentView(); document != nullptr && index >= 0)
        document->updateItem(index);
}

void ThumbnailPainView::refreshThumbnailItem() {
    ThumbnailDocumentView* document = m_scrollView->documentView();
    if (document == nullptr)
        return;
    for (ItemCell* cell : document->visibleItems())
        if (auto* item = dynamic_cast<ThumbnailItem*>(cell))
            delegateTumbnailItemSetItemState(item);
}

void ThumbnailPainView::doSelectAction(bool select, const std::string& fileID) {
    setSelectedNum(static_cast<int64_t>(m_selectedThumbnailList.count()));
    if (m_delegate != nullptr) {
        if (select)
            m_delegate->delegateThumbnailPainDidSelect(this, fileID);
        else
            m_delegate->delegateThumbnailPainDidDeSelect(this, fileID);
    }
    changeActive();
}

void ThumbnailPainView::changeActive() {
    if (m_isKeyPress || m_isDeSelectAll)
        return;
    const std::string first = m_selectedThumbnailList.firstObject();
    if (!first.empty() && findThumbnailItemIndexWithFileIDStr(first) >= 0 && m_delegate != nullptr)
        m_delegate->delegateThumbnailPainActiveThumbnail(this, first);
}

void ThumbnailPainView::delegateThumbnailItemSelect(ThumbnailItem* item, const std::string& fileID,
                                                    bool isSelect) {
    PLR_TRACE();
    if (isSelect) {
        if (!m_selectedThumbnailList.containsObject(fileID))
            m_selectedThumbnailList.addObject(fileID);
        doSelectAction(true, fileID);
    } else {
        const bool wasSelected = m_selectedThumbnailList.containsObject(fileID);
        m_selectedThumbnailList.removeObject(fileID);
        // During a deselect-all only the removal that empties the selection is reported.
        if (wasSelected && (!m_isDeSelectAll || m_selectedThumbnailList.count() == 0)) {
            const bool holding = m_isDeSelectAll.exchange(false);
            doSelectAction(false, fileID);
            m_isDeSelectAll = holding && m_selectedThumbnailList.count() != 0;
        }
        if (item != nullptr && item->isActive())
            item->setActive(false);
    }
    const std::string first = m_selectedThumbnailList.firstObject();
    if (!first.empty())
        refreshThumbnailItem();
}

void ThumbnailPainView::deSelectAll() {
    PLR_TRACE_TEXT("-[ThumbnailPainView deSelectAll]");
    m_isDeSelectAll = m_selectedThumbnailList.count() != 0;
    m_isSelectAll = false;
    for (const std::string& fileID : m_selectedThumbnailList.copySelectedList()) {
        MainController::GetInstance().ClearRejectedFlag(fileID);
        m_selectedThumbnailList.removeObject(fileID);
        if (m_selectedThumbnailList.count() == 0) {
            // The removal that empties the selection is the one the main window hears of.
            m_isDeSelectAll = false;
            doSelectAction(false, fileID);
        }
    }
    m_isDeSelectAll = false;
    setSelectedNum(0);
    if (ThumbnailDocumentView* document = m_scrollView->documentView())
        for (ItemCell* cell : document->visibleItems())
            if (auto* item = dynamic_cast<ThumbnailItem*>(cell)) {
                item->updateSelected(false);
                item->setActive(false);
                item->updateItemState();
            }
}

void ThumbnailPainView::paneMouseUp(uint32_t modifierFlags) {
    if (m_delegate != nullptr)
        m_delegate->delegateThumbnailPainSetDirection(this, 65535, std::nullopt);
    if (m_selectedThumbnailList.count() != 0 && m_selectMode == 0 && modifierFlags != ThumbnailItem::kCommand)
        deSelectAll();
}

void ThumbnailPainView::mouseReleaseEvent(QMouseEvent*) {
    paneMouseUp(ThumbnailItem::CurrentModifierFlags());
}

void ThumbnailPainView::delegateThumbnailItemPassMouseUp(ThumbnailItem*) {
    m_selectMode = (ThumbnailItem::CurrentModifierFlags() & ThumbnailItem::kShift) != 0 ? 2 : 0;
    paneMouseUp(ThumbnailItem::CurrentModifierFlags());
}

void ThumbnailPainView::delegateThumbnailItemMouseDown(ThumbnailItem*, const std::string& fileID) {
    if (m_selectMode != 2 || fileID.empty())
        return;
    PLR_TRACE_LOG("MouseDown range select");
    const std::string anchor = m_selectedThumbnailList.firstObject();
    const int64_t a = findThumbnailItemIndexWithFileIDStr(anchor);
    const int64_t b = findThumbnailItemIndexWithFileIDStr(fileID);
    if (a < 0 || b < 0)
        return;
    deSelectAll();
    for (int64_t index = std::min(a, b); index <= std::max(a, b); ++index) {
        const std::string& id = m_fileIDList[static_cast<size_t>(index)];
        if (m_selectedThumbnailList.containsObject(id))
            continue;
        if (id == anchor)
            m_selectedThumbnailList.insertObject(id, 0);
        else
            m_selectedThumbnailList.addObject(id);
    }
    refreshThumbnailItem();
    setSelectedNum(static_cast<int64_t>(m_selectedThumbnailList.count()));
}

void ThumbnailPainView::delegateTumbnailItemSetItemState(ThumbnailItem* item) {
    const std::vector<std::string> selection = m_selectedThumbnailList.copySelectedList();
    const std::string id = item->fileID();
    item->updateSelected(std::find(selection.begin(), selection.end(), id) != selection.end());
    item->setActive(!selection.empty() && selection.front() == id);
}

std::optional<std::string> ThumbnailPainView::delegateThumbnailScrollViewSelected(ThumbnailScrollView*) {
    std::string first = m_selectedThumbnailList.firstObject();
    return first.empty() ? std::nullopt : std::optional<std::string>(first);
}

void ThumbnailPainView::delegateThumbnailItemSetRating(ThumbnailItem*,
                                                       const std::vector<std::string>& fileIDList,
                                                       int64_t rating, bool clicked) {
    if (m_delegate != nullptr)
        m_delegate->delegateThumbnailPainSetRating(this, fileIDList, rating, clicked);
}

bool ThumbnailPainView::delegateThumbnailItemIsExistParent(ThumbnailItem*, const std::string& fileID) {
    return m_delegate == nullptr || m_delegate->delegateThumbnailPainIsExistParent(this, fileID);
}

void ThumbnailPainView::doPressKeySelectEvent(uint16_t key) {
    const auto count = static_cast<int64_t>(m_fileIDList.size());
    const bool left = key == kKeyLeft;
    if (m_selectMode == 0) {
        const std::string first = m_selectedThumbnailList.firstObject();
        int64_t n = first.empty() ? (left ? count - 1 : 0)
                                  : findThumbnailItemIndexWithFileIDStr(first) + (left ? -1 : 1);
        if (n < 0 || n >= count)
            return;
        deSelectAll();
        if (ThumbnailDocumentView* document = m_scrollView->documentView()) {
            document->scrollToIndex(n);
            document->refresh();
        }
        const std::string& id = m_fileIDList[static_cast<size_t>(n)];
        if (m_delegate != nullptr)
            m_delegate->delegateThumbnailPainSetDirection(this, key, id);
        m_selectedThumbnailList.addObject(id);
        doSelectAction(true, id);
        refreshThumbnailItem();
        return;
    }
    const std::vector<std::string> selection = m_selectedThumbnailList.copySelectedList();
    if (selection.empty())
        return;
    int64_t lo = count, hi = -1;
    for (const std::string& id : selection) {
        const int64_t index = findThumbnailItemIndexWithFileIDStr(id);
        if (index < 0)
            continue;
        lo = std::min(lo, index);
        hi = std::max(hi, index);
    }
    left ? --lo : ++hi;
    if (lo < 0 || hi >= count || lo > hi)
        return;
    if (ThumbnailDocumentView* document = m_scrollView->documentView())
        document->scrollToIndex(left ? lo : hi);
    const std::string anchor = selection.front();
    for (int64_t index = lo; index <= hi; ++index) {
        const std::string& id = m_fileIDList[static_cast<size_t>(index)];
        if (!m_selectedThumbnailList.containsObject(id)) {
            if (id == anchor)
                m_selectedThumbnailList.insertObject(id, 0);
            else
                m_selectedThumbnailList.addObject(id);
        }
        setSelectedNum(static_cast<int64_t>(m_selectedThumbnailList.count()));
    }
    doSelectAction(true, m_fileIDList[static_cast<size_t>(hi)]);
    refreshThumbnailItem();
}

void ThumbnailPainView::keyDown(int key, bool fromOtherController) {
    (void)fromOtherController;
    if (m_status && m_status() == kStatusRatingChange)
        return;
    const uint16_t code = key == Qt::Key_Left ? kKeyLeft : key == Qt::Key_Right ? kKeyRight : 0;
    if (code == 0)
        return;
    // Held from the first press through its repeats until the key-up.
    m_isKeyPress = true;
    doPressKeySelectEvent(code);
}

void ThumbnailPainView::keyUp(int key) {
    if ((key != Qt::Key_Left && key != Qt::Key_Right) || !m_isKeyPress)
        return;
    m_isKeyPress = false;
    reloadData();
    changeActive();
}

void ThumbnailPainView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift)
        m_selectMode = 2;
    keyDown(event->key(), false);
}

void ThumbnailPainView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift)
        m_selectMode = 0;
    if (!event->isAutoRepeat())
        keyUp(event->key());
}
