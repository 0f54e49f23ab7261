/*
 * Runs the thumbnail pane: it keeps the list of shown file IDs and the selection, whose first
 * entry is the active file, and carries clicks, arrow keys, tool buttons and scrolling between the
 * strip of cells and a delegate. Widgets and the list are changed on the main thread, and several
 * methods post themselves there when called from another. Waits for the core serve the event loop,
 * so steps that deselect or look up files work on copies of the list. Destruction stops the strip
 * and waits for its background passes before the cells lose their delegate.
 */
#include "ThumbnailPainView.h"

#include "Common/MainThreadCheck.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QAction>
#include <QProgressBar>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "Common/WindowGeometry.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "Platform/Platform.h"
#include "ThreadObserveFile.h"
#include "ThumbnailSelectedPathView.h"
#include "ThumbnailStripWidget.h"

namespace {

// Values of the processing status this pane tests or sets: key presses are ignored at 16, the
// context menu's entries are usable at 1, and the tool dock sets 13 while it is open and 1 when it
// closes.
constexpr int32_t kStatusRatingChange = 16;
constexpr int32_t kStatusIdle = 1;
constexpr int32_t kStatusDialogOpen = 13;
// The same bits as kFilterKindUnsupported and kFilterLinked in ThumbnailPainTools.h. They are
// tested against the same filter condition, so the values must stay equal.
constexpr uint32_t kPainKindUnsupported = 0x2;
constexpr uint32_t kLinkedDisplayBit = 0x8000;
constexpr int kButtonSide = 26;
// Wide enough for a four-digit count.
constexpr int kToolsWidth = kButtonSide + 14;

// Positions in the two button arrays and in the name and tooltip tables of buildTools. A tool
// added or moved here must be added or moved in those tables too.
enum ToolIndex { kSort, kSupportOnly, kOrwOnly, kLink, kRating, kToolCount };

// The tool dock: a pop-up that reports when it appears and disappears and closes on Esc.
class ToolDocPopup : public QWidget {
public:
    ToolDocPopup(QWidget* parent, std::function<void()> appeared, std::function<void()> disappeared)
        : QWidget(parent, Qt::Popup), m_appeared(std::move(appeared)), m_disappeared(std::move(disappeared)) {
        setObjectName("ThumbnailToolDocView");
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(0, 0, 0));
        setPalette(colours);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        m_appeared();
    }
    // Esc, a click outside the pop-up and closeDocMenu all end in a hide, so the disappearance is
    // reported from here rather than from each way of closing.
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        m_disappeared();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            close();
    }

private:
    std::function<void()> m_appeared;
    std::function<void()> m_disappeared;
};

QToolButton* MakeToolButton(QWidget* parent, const char* name, const char* toolTipKey, bool focus) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setIconSize(QSize(kButtonSide - 4, kButtonSide - 8));
    button->setToolTip(Localizer::text(toolTipKey));
    // The dock's buttons are made without focus, so key presses reach the pop-up itself, which
    // closes on Esc. The bar's buttons keep their normal focus.
    if (!focus)
        button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The bar beside the strip. A click on its background is not a click on the pane's: it keeps the
// selection.
class SortAndFilteringCategoryView : public QWidget {
protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

// Reports each press, key and wheel turn of the user anywhere in the application before it is
// handled, and the start of a scroll the user makes in any scroll area: a wheel turn over one, or a
// press on a scroller.
class LiveScrollFilter : public QObject {
public:
    LiveScrollFilter(QObject* parent, std::function<void()> acted, std::function<void()> started)
        : QObject(parent), m_acted(std::move(acted)), m_started(std::move(started)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // This runs before the event is delivered, so a live resize that ends here has finished
        // its own scrolling before the click, key or wheel turn takes effect.
        if (type == QEvent::Wheel || type == QEvent::MouseButtonPress || type == QEvent::KeyPress)
            m_acted();
        if ((type == QEvent::Wheel || type == QEvent::MouseButtonPress) && watched->isWidgetType()) {
            // The widget that gets the event is often a child of the one that matters: a wheel
            // turn arrives at the viewport, whose parent is the scroll area. A scroll bar counts
            // for a press and a wheel turn alike, while a press elsewhere inside a scroll area is
            // an ordinary click and starts no scroll.
            for (auto* widget = static_cast<QWidget*>(watched); widget != nullptr;
                 widget = widget->parentWidget()) {
                const bool scroller = qobject_cast<QScrollBar*>(widget) != nullptr;
                if (scroller || (type == QEvent::Wheel && qobject_cast<QAbstractScrollArea*>(widget))) {
                    m_started();
                    break;
                }
            }
        }
        // The base class returns false, so the event goes on to its widget: the filter watches and
        // holds nothing back.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_acted;
    std::function<void()> m_started;
};

} // namespace

ThumbnailPainView::ThumbnailPainView(Dispatcher& dispatcher, QWidget* parent)
    : QWidget(parent), m_dispatcher(dispatcher), m_strip(new ThumbnailStripWidget),
      m_counters(new ThumbnailNumbercategoryView) {
    setObjectName("ThumbnailPainView");
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(10, 10, 10));
    setPalette(colours);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The band above the strip: the progress indicator over the tools, then the path bar or, while a
    // folder loads, its percentage and bar.
    auto* band = new QWidget;
    band->setObjectName("thumbnailPathBand");
    band->setFixedHeight(static_cast<int>(kBarHeight));
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(0, 0, 8, 0);
    // The indicator lies in a slot of fixed size rather than in the layout itself. Hiding it
    // therefore does not shift the path bar, and centerToolsButton can use its position whether or
    // not it is shown.
    auto* indicatorSlot = new QWidget;
    indicatorSlot->setFixedSize(kToolsWidth, static_cast<int>(kBarHeight));
    m_progressIndicator = new QProgressBar(indicatorSlot);
    m_progressIndicator->setObjectName("thumbnailProgressIndicatorView");
    // An empty range turns the bar into Qt's busy animation, which shows activity without a
    // percentage.
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setGeometry(4, (static_cast<int>(kBarHeight) - 6) / 2, kToolsWidth - 8, 6);
    m_progressIndicator->hide();
    bandLayout->addWidget(indicatorSlot);
    m_pathView = new ThumbnailSelectedPathView;
    bandLayout->addWidget(m_pathView, 1);
    m_progressPanel = new QWidget;
    m_progressPanel->setObjectName("thumbnailProgressBaseView");
    auto* progressLayout = new QHBoxLayout(m_progressPanel);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    m_progressLabel = new QLabel("0%");
    m_progressLabel->setObjectName("lblLoadProgress");
    m_progressLabel->setStyleSheet("color: rgb(160, 160, 160);");
    m_progressBar = new QProgressBar;
    m_progressBar->setObjectName("loadProgress");
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(8);
    progressLayout->addWidget(m_progressLabel);
    progressLayout->addWidget(m_progressBar, 1);
    m_progressPanel->hide();
    // The path bar and this panel have the same stretch and take turns being visible, so whichever
    // is shown fills the rest of the band.
    bandLayout->addWidget(m_progressPanel, 1);
    layout->addWidget(band);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    buildTools();
    body->addWidget(m_toolColumn);
    m_strip->setObjectName("thumbnailScrollView");
    m_strip->setFrameShape(QFrame::NoFrame);
    // With the bar kept on, a scroller that takes room takes it whether or not the row needs
    // scrolling, so the cell size does not jump when files are added or removed.
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body->addWidget(m_strip, 1);
    layout->addLayout(body, 1);
    // Built after the strip and the tools, and before the first sizing, which reads it. The cell
    // size of 100 by 100 holds until adjustItemSizeForScrollerStyle finds a positive side.
    m_scrollView = std::make_unique<ThumbnailScrollView>(
        dispatcher, m_strip, [] { return std::make_shared<ThumbnailItem>(); }, QSizeF(100, 100));
    m_strip->setScrollView(m_scrollView.get());
    m_scrollView->setDelegate(this);
    m_scrollView->setDataSource({}, this, ThumbnailListReason::Update);
    adjustItemSizeForScrollerStyle();
    setSelectedNum(0);
    layoutTools();
    centerToolsButton();
    ThumbnailItem::InstallDropRefusal();
    ThumbnailItem::SetDispatcher(&dispatcher);
    // Each resize event starts this timer again, and inLiveResize is simply whether it is running.
    // The live resize thus ends once the size has been still for kLiveResizeQuietMs.
    m_liveResizeQuiet = new QTimer(this);
    m_liveResizeQuiet->setSingleShot(true);
    m_liveResizeQuiet->setInterval(kLiveResizeQuietMs);
    connect(m_liveResizeQuiet, &QTimer::timeout, this, [this] { viewDidEndLiveResize(); });
    // The filter is a child of the pane and goes with it. Until then it can still fire while
    // stopStrip serves the main thread, which is why both of its callbacks test m_stripStopped.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(new LiveScrollFilter(
            this, [this] { endLiveResizeBeforeInput(); }, [this] { willStartLiveScroll(); }));
}

ThumbnailPainView::~ThumbnailPainView() {
    stopStrip();
    // Once no pass places cells any more: a cell event or queued cell call after this finds no delegate.
    ThumbnailItem::ReleaseDelegate(this);
    ThumbnailItem::ReleaseDispatcher(&m_dispatcher);
}

// Ends the strip in a fixed order: cut its link to the scroll view, refuse new passes, take the
// cells back, then wait for the passes still running. The flag goes up first because the wait
// serves the main thread, where the input callbacks look at it. A second call does nothing, so the
// destructor may follow an earlier stop.
void ThumbnailPainView::stopStrip() {
    if (m_stripStopped)
        return;
    m_stripStopped = true;
    m_strip->setScrollView(nullptr);
    // A request made while the window goes (a queued follow-up, a scroll) would start a pass that
    // outlives the wait below.
    if (ThumbnailDocumentView* document = m_scrollView->documentView())
        document->shutDown();
    m_scrollView->recycleView();
    // Passes still running place cells through the main thread: serve it until none is left.
    ServeUntilBackgroundDone(m_dispatcher);
}

// Gives the side of a square cell. With a pane 120 higher than kBarHeight and an overlay scroller
// of 15 the side is 135, then cut to the content height if that is lower. A pane lower than the
// bar gives no side.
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
    // A transient scroller floats over the cells and takes no room. One that does take room is
    // subtracted from the pane height before ItemSide: for a pane 120 higher than kBarHeight and a
    // scroller of 15, the side is at most 105.
    const bool overlay = m_strip->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, m_strip) != 0;
    const double scroller = m_strip->horizontalScrollBar()->isVisible() ||
                                    m_strip->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                                ? m_strip->horizontalScrollBar()->sizeHint().height()
                                : 0.0;
    const double paneHeight = height();
    const double content = std::max(0, paneHeight > 0 ? m_strip->viewport()->height() : 0);
    std::optional<double> side = ItemSide(paneHeight - (overlay ? 0 : scroller), overlay, scroller, content);
    // A pane squeezed to nothing keeps its last cell size instead of handing the strip an empty
    // one.
    if (!side || *side <= 0)
        return;
    m_scrollView->setItemSize(QSizeF(*side, *side));
    if (ThumbnailDocumentView* document = m_scrollView->documentView())
        document->resizeData(m_referenceIndex);
}

// The first event of a resize notes the reference cell before the cells change size, since
// afterwards the strip no longer shows what the user was looking at. That test must come before
// the timer is started, because the running timer is what marks a live resize. The tools are
// centred last, from the geometry that layoutTools has just set.
void ThumbnailPainView::resizeEvent(QResizeEvent* event) {
    // Size changes in quick succession are one live resize, ended by a short quiet time.
    if (!inLiveResize())
        viewWillStartLiveResize();
    m_liveResizeQuiet->start();
    QWidget::resizeEvent(event);
    adjustItemSizeForScrollerStyle();
    // At every size on the way, not only when the live resize ends: the cell never leaves the view.
    keepActiveReferenceInView();
    layoutTools();
    centerToolsButton();
}

// Picks the cell that a resize is arranged around: the active one if it is in view, otherwise the
// middle of the visible run. With the first visible cell 20 and 9 cells generated, the middle is
// 20 + 4 = 24.
int64_t ThumbnailPainView::ReferenceIndex(bool selectionEmpty, int64_t activeVisibleIndex,
                                          int64_t firstVisible, int64_t generated) {
    if (!selectionEmpty && activeVisibleIndex >= 0)
        return activeVisibleIndex;
    return firstVisible + generated / 2;
}

bool ThumbnailPainView::inLiveResize() const {
    return m_liveResizeQuiet->isActive();
}

void ThumbnailPainView::viewWillStartLiveResize() {
    ThumbnailDocumentView* document = m_scrollView->documentView();
    if (document == nullptr)
        return;
    const std::vector<std::string> selection = getSelectedFileIDList();
    int64_t activeVisible = -1;
    // The first selected file is the active one. When nothing is selected or the list does not
    // show that file, the index is negative and the middle of the view is used instead.
    if (const int64_t active =
            selection.empty() ? -1 : findThumbnailItemIndexWithFileIDStr(selection.front());
        active >= 0) {
        for (const ItemCellPtr& cell : document->visibleItems())
            if (cell->ItemTag() == active)
                activeVisible = active;
        // A pass begun before the strip last scrolled may have taken the cell back while it is
        // still in view.
        if (m_strip->clipBounds().intersects(document->itemRectAtIndex(active)))
            activeVisible = active;
    }
    const auto [first, generated] = document->getVisibleItemIndex();
    m_referenceIndex = ReferenceIndex(selection.empty(), activeVisible, first, generated);
}

// Works in the order of what must win: a scroll position put off during the resize is applied
// first, then the active cell is brought back into view if it was the reference, and the cells are
// reloaded last for the place finally reached.
void ThumbnailPainView::viewDidEndLiveResize() {
    ThumbnailDocumentView* document = m_scrollView->documentView();
    if (document == nullptr)
        return;
    if (const std::optional<double> share = std::exchange(m_pendingScrollShare, std::nullopt))
        m_strip->horizontalScrollBar()->setValue(
            static_cast<int>(std::lround(*share * document->frame().width())));
    keepActiveReferenceInView();
    document->reloadData();
}

void ThumbnailPainView::endLiveResizeBeforeInput() {
    // A live resize lasts until the user does something else, as where the window system ends it with
    // the button's release: its end, run after the quiet time, would scroll back over the scroll or
    // selection the user made meanwhile.
    if (m_stripStopped || !inLiveResize())
        return;
    // Stopped first, so that its timeout cannot run the end a second time and inLiveResize is
    // already false while the end runs.
    m_liveResizeQuiet->stop();
    viewDidEndLiveResize();
}

// Acts when the active file is still at the index noted at the start of the resize. If the
// reference was just the middle of the view, or the active file has since moved in the list, the
// indexes differ and the scroll position is left alone.
void ThumbnailPainView::keepActiveReferenceInView() {
    ThumbnailDocumentView* document = m_scrollView->documentView();
    // A strip lower than its cells is being closed: it shows none to keep.
    if (document == nullptr || m_referenceIndex < 0 ||
        m_strip->viewport()->height() < m_scrollView->delegateThumbnailDocumentViewItemSize().height())
        return;
    // The row's share kept through a resize may leave the active cell, shown when the resize
    // started, out of view: it comes back into view. A place that shows it stays.
    if (const std::vector<std::string> selection = getSelectedFileIDList();
        !selection.empty() && findThumbnailItemIndexWithFileIDStr(selection.front()) == m_referenceIndex)
        document->scrollToIndex(m_referenceIndex);
}

void ThumbnailPainView::willStartLiveScroll() {
    if (m_stripStopped || m_scrollView->isManualScrolled())
        return;
    // The job holds a bare pointer to the scroll view. It stays valid because stopStrip serves the
    // main thread until the background work is done, and that happens before m_scrollView is
    // destroyed.
    ThumbnailScrollView* strip = m_scrollView.get();
    m_dispatcher.PostToBackground([strip] { strip->setIsManualScrolled(true); });
}

// A linear search that returns the first match or -1. The selection may hold files the list does
// not show, so callers must be ready for -1.
int64_t ThumbnailPainView::findThumbnailItemIndexWithFileIDStr(const std::string& fileID) const {
    const auto found = std::find(m_fileIDList.begin(), m_fileIDList.end(), fileID);
    return found == m_fileIDList.end() ? -1 : found - m_fileIDList.begin();
}

// Swaps an ID in place, so the file keeps its index and its neighbours. The strip is told
// afterwards on the caller's own thread, and not at all if the old ID is not in the list.
void ThumbnailPainView::updateFileInfo(const std::string& oldFileID, const std::string& newFileID,
                                       bool redraw) {
    // The main thread reads the list without a lock: the entry is replaced there.
    bool listed = false;
    m_dispatcher.SyncOnMain([&] {
        const auto found = std::find(m_fileIDList.begin(), m_fileIDList.end(), oldFileID);
        if (found == m_fileIDList.end())
            return;
        *found = newFileID;
        listed = true;
    });
    if (listed)
        m_scrollView->updateFileID(oldFileID, newFileID, redraw);
}

std::vector<std::string> ThumbnailPainView::getSelectedFileIDList() const {
    return m_selectedThumbnailList.copySelectedList();
}

void ThumbnailPainView::setSelectedFileIDList(const std::vector<std::string>& list) {
    m_selectedThumbnailList.setList(list);
}

void ThumbnailPainView::setDataSource(const ThumbnailDataSource& data, ThumbnailListReason reason) {
    RequireMainThread("ThumbnailPainView::setDataSource");
    m_isExistValidData = !data.empty();
    m_fileIDList = data;
    m_scrollView->setDataSource(m_fileIDList, this, reason);
    // The selection may still hold files that the new list leaves out, so the count shown is kept
    // within the list: 12 selected files and a list of 8 show as 8.
    setSelectedNum(static_cast<int64_t>(std::min(m_selectedThumbnailList.count(), m_fileIDList.size())));
    setTotalNum(static_cast<int64_t>(m_fileIDList.size()));
    if (m_delegate != nullptr)
        m_delegate->delegateThumbnailPainSetDataSourceFinish();
}

void ThumbnailPainView::reloadData() {
    RequireMainThread("ThumbnailPainView::reloadData");
    if (ThumbnailDocumentView* document = m_scrollView->documentView())
        document->reloadData();
}

void ThumbnailPainView::setSelectedNum(int64_t count) {
    m_selectedNum = count;
    setTotalNum(m_totalNum);
}

// Both setters end here, so the two counters are written together from the stored values. The
// stored counts stay whole; the cut to 9999 comes before the narrowing to 32 bits, so a large
// count cannot wrap round.
void ThumbnailPainView::setTotalNum(int64_t count) {
    m_totalNum = count;
    const auto capped = [](int64_t n) { return static_cast<int32_t>(std::min<int64_t>(n, 9999)); };
    m_counters->setSelectedNum(capped(m_selectedNum));
    m_counters->setTotalNum(capped(m_totalNum));
}

// Ignores a negative index, so the result of findThumbnailItemIndexWithFileIDStr can be passed in
// without a test.
void ThumbnailPainView::updateItemAt(int64_t index) {
    if (ThumbnailDocumentView* document = m_scrollView->documentView(); document != nullptr && index >= 0)
        document->updateItem(index);
}

void ThumbnailPainView::updateChangedMarks() {
    ThumbnailDocumentView* document = m_scrollView->documentView();
    if (document == nullptr)
        return;
    const std::vector<std::string> selection = m_selectedThumbnailList.copySelectedList();
    std::vector<int64_t> changed;
    // Collects the cells whose selected or active mark no longer agrees with the selection. The
    // updates wait until the walk is over, so that updating a cell cannot disturb the list being
    // walked, and cells already right are not redrawn.
    for (const ItemCellPtr& cell : document->visibleItems()) {
        auto* item = dynamic_cast<ThumbnailItem*>(cell.get());
        if (item == nullptr)
            continue;
        const std::string id = item->fileID();
        const bool selected = std::find(selection.begin(), selection.end(), id) != selection.end();
        const bool active = !selection.empty() && selection.front() == id;
        if (item->isSelected() != selected || item->isActive() != active)
            changed.push_back(item->ItemTag());
    }
    for (int64_t index : changed)
        document->updateItem(index);
}

// Changes the active file by moving it to the front of the selection. It does not go through
// doSelectAction, so the delegate hears nothing of it from here.
void ThumbnailPainView::makeFirstSelected(const std::string& fileID) {
    m_selectedThumbnailList.makeFirst(fileID);
    setSelectedNum(static_cast<int64_t>(m_selectedThumbnailList.count()));
    updateChangedMarks();
}

ThumbnailPainView::SelectionStep::~SelectionStep() {
    // Steps nest: a Shift click holds one and the deSelectAll inside it holds another. The count
    // reaches 0 when the outermost step ends, and the report held back is posted then. Nothing is
    // posted when m_pane is null.
    if (m_pane && --m_pane->m_selectionSteps == 0)
        m_pane->postDeselection();
}

std::shared_ptr<void> ThumbnailPainView::delegateThumbnailItemHoldSelection(ThumbnailItem*) {
    // The step lasts as long as the caller keeps the pointer. A shared_ptr<void> made this way
    // still runs the destructor of SelectionStep when its last copy goes.
    return std::make_shared<SelectionStep>(*this);
}

void ThumbnailPainView::postDeselection() {
    if (!m_pendingDeselection || m_selectionSteps != 0)
        return;
    // The pane may be gone by the time the main thread reaches the call, in which case the
    // QPointer is null and nothing happens.
    QPointer<ThumbnailPainView> self(this);
    m_dispatcher.PostToMain([self] {
        if (self)
            self->deliverDeselection();
    });
}

void ThumbnailPainView::deliverDeselection() {
    // A step started meanwhile reports it when it ends.
    if (m_selectionSteps != 0)
        return;
    const std::optional<PendingDeselection> pending = std::exchange(m_pendingDeselection, std::nullopt);
    // A report made since (the click's or the arrow's own selection) already told the window more.
    // Otherwise a selection refilled without a report (a Shift-click range) reaches the window
    // through this one, which it reads as not empty.
    if (pending && pending->reports == m_selectionReports)
        doSelectAction(false, pending->fileID);
}

void ThumbnailPainView::doSelectAction(bool select, const std::string& fileID) {
    // Numbers the reports so that deliverDeselection can tell whether a newer one was made. If
    // deSelectAll stored 7 and the same click then selected a file through here, the number is 8
    // and the held report is dropped.
    ++m_selectionReports;
    setSelectedNum(static_cast<int64_t>(m_selectedThumbnailList.count()));
    if (m_delegate != nullptr) {
        if (select)
            m_delegate->delegateThumbnailPainDidSelect(this, fileID);
        else
            m_delegate->delegateThumbnailPainDidDeSelect(this, fileID);
    }
    changeActive();
}

// Tells the delegate which file is active, except while an arrow key is held or a deselect-all is
// running. takeArrow calls it again on the key-up, so a long run of repeats leads to one report
// for the file where it stopped. An active file missing from the shown list is not reported
// either.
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
    // The folder observer handles no file while the selection changes. The hold is counted: its
    // end leaves a running job's hold in place.
    ThreadObserveFile* observer = MainController::GetInstance().GetThreadObserveFile();
    const PauseToken hold = observer != nullptr ? observer->HoldObserveToken() : PauseToken();
    if (isSelect) {
        // A file already selected keeps its place. The order matters, because the first entry is
        // the active file.
        if (!m_selectedThumbnailList.containsObject(fileID))
            m_selectedThumbnailList.addObject(fileID);
        doSelectAction(true, fileID);
    } else {
        const bool wasSelected = m_selectedThumbnailList.containsObject(fileID);
        m_selectedThumbnailList.removeObject(fileID);
        // During a deselect-all only the removal that empties the selection is reported.
        if (wasSelected && (!m_isDeSelectAll || m_selectedThumbnailList.count() == 0)) {
            // doSelectAction ends in changeActive, which returns at once while this flag is set.
            // It is lowered for the report and raised again only if the report left something
            // selected.
            const bool holding = m_isDeSelectAll.exchange(false);
            doSelectAction(false, fileID);
            m_isDeSelectAll = holding && m_selectedThumbnailList.count() != 0;
        }
        if (item != nullptr && item->isActive())
            item->setActive(false);
    }
    if (m_selectedThumbnailList.count() != 0)
        updateChangedMarks();
}

void ThumbnailPainView::deSelectAll() {
    PLR_TRACE_TEXT("-[ThumbnailPainView deSelectAll]");
    // Its waits for the core serve the event loop: an earlier deselection is not reported while
    // the selection is half emptied.
    const SelectionStep step(*this);
    m_isDeSelectAll = m_selectedThumbnailList.count() != 0;
    m_isSelectAll = false;
    std::string emptiedBy;
    // Walks a copy, since the list shrinks on the way. emptiedBy becomes the file whose removal
    // left the list empty; if nothing was selected it stays empty and no deselection is held for
    // the delegate.
    for (const std::string& fileID : m_selectedThumbnailList.copySelectedList()) {
        MainController::GetInstance().ClearRejectedFlag(fileID);
        m_selectedThumbnailList.removeObject(fileID);
        if (m_selectedThumbnailList.count() == 0)
            emptiedBy = fileID;
    }
    m_isDeSelectAll = false;
    setSelectedNum(0);
    if (ThumbnailDocumentView* document = m_scrollView->documentView())
        for (const ItemCellPtr& cell : document->visibleItems())
            if (auto* item = dynamic_cast<ThumbnailItem*>(cell.get())) {
                item->updateSelected(false);
                item->setActive(false);
                item->updateItemState();
            }
    // The removal that empties the selection is the one the main window hears of, once the click
    // or key that deselected has chosen again (the step's end posts it).
    if (!emptiedBy.empty())
        m_pendingDeselection = PendingDeselection{emptiedBy, m_selectionReports};
}

void ThumbnailPainView::paneMouseUp(uint32_t modifierFlags) {
    if (m_delegate != nullptr)
        m_delegate->delegateThumbnailPainSetDirection(this, 65535, std::nullopt);
    // Shift keeps the selection in any combination, while Command keeps it only when it is the
    // sole modifier. A plain click, or Command with another key such as Alt, deselects.
    if (m_selectedThumbnailList.count() != 0 && (modifierFlags & ThumbnailItem::kShift) == 0 &&
        modifierFlags != ThumbnailItem::kCommand)
        deSelectAll();
}

void ThumbnailPainView::mouseReleaseEvent(QMouseEvent* event) {
    paneMouseUp(ThumbnailItem::ModifierFlags(event->modifiers()));
}

void ThumbnailPainView::choseSelected() {
    const std::string first = m_selectedThumbnailList.firstObject();
    if (!first.empty() && m_delegate != nullptr)
        m_delegate->delegateThumbnailPainChoseSelected(this, first);
}

void ThumbnailPainView::delegateThumbnailItemPassMouseUp(ThumbnailItem*, uint32_t modifierFlags) {
    paneMouseUp(modifierFlags);
}

void ThumbnailPainView::delegateThumbnailItemMouseDown(ThumbnailItem*, const std::string& fileID,
                                                       uint32_t modifierFlags) {
    if ((modifierFlags & ThumbnailItem::kShift) == 0 || fileID.empty())
        return;
    PLR_TRACE_LOG("MouseDown range select");
    const std::string anchor = m_selectedThumbnailList.firstObject();
    // The range runs from the active file to the clicked one. Both must be in the shown list;
    // otherwise the selection stays as it was, as this is settled before anything is deselected.
    const int64_t a = findThumbnailItemIndexWithFileIDStr(anchor);
    const int64_t b = findThumbnailItemIndexWithFileIDStr(fileID);
    if (a < 0 || b < 0)
        return;
    // Keeps the deselection below from being reported until the range is filled. The step inside
    // deSelectAll alone would end, and post its report, before the first file is added.
    const SelectionStep step(*this);
    // The range is taken from the list as it was clicked: the deselection waits for the core and
    // serves the event loop, where a new list may come.
    const std::vector<std::string> shown = m_fileIDList;
    deSelectAll();
    for (int64_t index = std::min(a, b); index <= std::max(a, b); ++index) {
        const std::string& id = shown[static_cast<size_t>(index)];
        if (m_selectedThumbnailList.containsObject(id))
            continue;
        // The anchor goes to the front so that it stays the active file. With the anchor at index
        // 5 and a click at index 2, the walk appends 2, 3 and 4 and then puts 5 before them, which
        // gives 5, 2, 3, 4.
        if (id == anchor)
            m_selectedThumbnailList.insertObject(id, 0);
        else
            m_selectedThumbnailList.addObject(id);
    }
    updateChangedMarks();
    setSelectedNum(static_cast<int64_t>(m_selectedThumbnailList.count()));
}

// Sets a cell's marks from the current selection. With the linked display on, it also decides
// whether the cell of a file other than an ORW draws the right border that closes its group. An
// ORW, or a file the registry does not know, gets its marks and nothing more.
void ThumbnailPainView::delegateTumbnailItemSetItemState(ThumbnailItem* item) {
    const std::vector<std::string> selection = m_selectedThumbnailList.copySelectedList();
    const std::string id = item->fileID();
    item->updateSelected(std::find(selection.begin(), selection.end(), id) != selection.end());
    item->setActive(!selection.empty() && selection.front() == id);
    if (!m_toolDoc.filterCondition || (m_toolDoc.filterCondition() & kLinkedDisplayBit) == 0)
        return;
    FileController* registry = MainController::GetInstance().GetFileController();
    if (registry == nullptr)
        return;
    {
        // The inner scope gives this record's reference back before the next file is looked up.
        HeldRef<PLRFileInfo> info(registry->GetFileInfo(id));
        if (!info || info->m_fileType == PLR_FILE_ORW)
            return;
    }
    const int64_t index = findThumbnailItemIndexWithFileIDStr(id);
    if (index < 0)
        return;
    // A linked group ends where the next file is an ORW, stands alone, or is missing.
    bool hidden = true;
    // The last file of the list has no neighbour, so its value stays true.
    if (static_cast<size_t>(index) + 1 < m_fileIDList.size()) {
        // A copy: the lookup serves the event loop, where a new list may replace this one.
        const std::string next = m_fileIDList[static_cast<size_t>(index) + 1];
        HeldRef<PLRFileInfo> nextInfo(registry->GetFileInfo(next));
        // Take an ORW followed by two files linked to it at the end of the list: the first of the
        // two gets false, because its neighbour belongs to the same group, and the second gets
        // true.
        hidden = !nextInfo || nextInfo->m_fileType == PLR_FILE_ORW ||
                 delegateThumbnailItemIsExistParent(item, next);
    }
    item->setOrwLinkRightBorderHidden(hidden);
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

void ThumbnailPainView::delegateThumbnailItemProfileCopy(ThumbnailItem*, const std::string& fileID) {
    if (m_delegate == nullptr)
        return;
    // A file of the selection copies the active file's profile.
    const std::vector<std::string> selection = getSelectedFileIDList();
    const bool inSelection = std::find(selection.begin(), selection.end(), fileID) != selection.end();
    m_delegate->delegateThumbnailPainProfileCopy(this, inSelection ? selection.front() : fileID);
}

OpenWithSource ThumbnailPainView::delegateThumbnailItemApplications(ThumbnailItem*) {
    RequireMainThread("ThumbnailPainView::delegateThumbnailItemApplications");
    return m_delegate != nullptr ? m_delegate->delegateThumbnailPainApplications(this) : OpenWithSource();
}

bool ThumbnailPainView::delegateThumbnailItemIsExistParent(ThumbnailItem*, const std::string& fileID) {
    // Without a delegate each file counts as standing alone.
    return m_delegate == nullptr || m_delegate->delegateThumbnailPainIsExistParent(this, fileID);
}

void ThumbnailPainView::doPressKeySelectEvent(uint16_t key, bool shift) {
    if (m_bSelectEvent)
        return;
    // The waits below serve the event loop, so another arrow press can arrive in the middle of
    // this one. It is dropped rather than nested, and the small guard object clears the flag on
    // each way out.
    m_bSelectEvent = true;
    const struct StepEnd {
        bool& running;
        ~StepEnd() { running = false; }
    } stepEnd{m_bSelectEvent};
    const SelectionStep step(*this);
    // The step works on the list as it was pressed: its waits for the core serve the event loop,
    // where a new list may come.
    const std::vector<std::string> shown = m_fileIDList;
    const auto count = static_cast<int64_t>(shown.size());
    const bool left = key == kKeyLeft;
    if (!shift) {
        const std::string first = m_selectedThumbnailList.firstObject();
        // In a list of 10 with nothing selected, Left starts at 9 and Right at 0. With the active
        // file at index 4 they give 3 and 5. An active file missing from the list counts as -1, so
        // Right starts at 0 and Left does nothing.
        int64_t n = first.empty() ? (left ? count - 1 : 0)
                                  : findThumbnailItemIndexWithFileIDStr(first) + (left ? -1 : 1);
        // Tested before the deselection, so an arrow pressed at the end of the list leaves the
        // selection alone.
        if (n < 0 || n >= count)
            return;
        deSelectAll();
        if (ThumbnailDocumentView* document = m_scrollView->documentView()) {
            // The target is scrolled into view and the strip refreshed before the file is
            // selected. The delegate also gets the direction and the target first, ahead of the
            // selection report.
            document->scrollToIndex(n);
            document->refresh();
        }
        const std::string& id = shown[static_cast<size_t>(n)];
        if (m_delegate != nullptr)
            m_delegate->delegateThumbnailPainSetDirection(this, key, id);
        // A selection made inside those waits came after this key: it stands.
        if (m_selectedThumbnailList.count() != 0)
            return;
        m_selectedThumbnailList.addObject(id);
        doSelectAction(true, id);
        updateChangedMarks();
        return;
    }
    const std::vector<std::string> selection = m_selectedThumbnailList.copySelectedList();
    if (selection.empty())
        return;
    // These start crossed over, at count and -1, so if the list shows none of the selected files
    // they stay crossed after the step below and the test after it returns.
    int64_t lo = count, hi = -1;
    for (const std::string& id : selection) {
        const int64_t index = findThumbnailItemIndexWithFileIDStr(id);
        if (index < 0)
            continue;
        lo = std::min(lo, index);
        hi = std::max(hi, index);
    }
    // Widens the span by one file on the side of the arrow. With files 3 and 6 selected, Shift and
    // Right give 3 to 7 and Shift and Left give 2 to 6; the loop below then fills the gap at 4 and
    // 5 as well.
    left ? --lo : ++hi;
    if (lo < 0 || hi >= count || lo > hi)
        return;
    if (ThumbnailDocumentView* document = m_scrollView->documentView())
        document->scrollToIndex(left ? lo : hi);
    const std::string anchor = selection.front();
    for (int64_t index = lo; index <= hi; ++index) {
        const std::string& id = shown[static_cast<size_t>(index)];
        if (!m_selectedThumbnailList.containsObject(id)) {
            if (id == anchor)
                m_selectedThumbnailList.insertObject(id, 0);
            else
                m_selectedThumbnailList.addObject(id);
        }
        setSelectedNum(static_cast<int64_t>(m_selectedThumbnailList.count()));
    }
    doSelectAction(true, shown[static_cast<size_t>(hi)]);
    updateChangedMarks();
}

// Handles Home, End, Return and the arrows, and drops them all while a rating is being changed or
// the tool dock is open. Keys passed on from another controller act here only if they are arrows.
// Home and End scroll the strip without touching the selection.
void ThumbnailPainView::keyDown(int key, Qt::KeyboardModifiers modifiers, bool fromOtherController) {
    if ((m_status && m_status() == kStatusRatingChange) || isToolDocOpen())
        return;
    if (!fromOtherController && (key == Qt::Key_Home || key == Qt::Key_End)) {
        key == Qt::Key_Home ? m_strip->scrollToStart() : m_strip->scrollToEnd();
        return;
    }
    // A step's picture or an input put off would be overtaken by a file chosen now.
    if (!fromOtherController && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (!m_inputsBusy || !m_inputsBusy())
            choseSelected();
        return;
    }
    const uint16_t code = key == Qt::Key_Left ? kKeyLeft : key == Qt::Key_Right ? kKeyRight : 0;
    if (code == 0)
        return;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    // When a handler is set, the arrow goes to it with its direction, the Shift state and whether
    // it is a press; otherwise it is carried out here at once.
    if (m_arrowInput)
        m_arrowInput(code, shift, true);
    else
        takeArrow(code, shift, true);
}

// Unlike keyDown, this does not look at the status or the dock. A key may be released after either
// has changed, and a lost release would leave m_isKeyPress set and hold back the active file.
void ThumbnailPainView::keyUp(int key) {
    if (key != Qt::Key_Left && key != Qt::Key_Right)
        return;
    const uint16_t code = key == Qt::Key_Left ? kKeyLeft : kKeyRight;
    if (m_arrowInput)
        m_arrowInput(code, false, false);
    else
        takeArrow(code, false, false);
}

// While the key is down each press or repeat moves the selection, but changeActive stays silent.
// The release reloads the strip and reports the active file once.
void ThumbnailPainView::takeArrow(uint16_t code, bool shift, bool down) {
    if (down) {
        // Held from the first press through its repeats until the key-up.
        m_isKeyPress = true;
        doPressKeySelectEvent(code, shift);
        return;
    }
    // A release without a press taken here, such as one whose press was dropped by keyDown, does
    // nothing.
    if (!m_isKeyPress)
        return;
    // Cleared before changeActive, which returns at once while it is set.
    m_isKeyPress = false;
    reloadData();
    changeActive();
}

void ThumbnailPainView::keyPressEvent(QKeyEvent* event) {
    // Shift is read from each key's own modifiers: its release may go to another widget or window.
    keyDown(event->key(), event->modifiers(), false);
}

void ThumbnailPainView::keyReleaseEvent(QKeyEvent* event) {
    // A held key sends a release and a press for each repeat. Only the real release may end the
    // step.
    if (!event->isAutoRepeat())
        keyUp(event->key());
}

// ---- tools

void ThumbnailPainView::buildTools() {
    // The three tables follow the order of ToolIndex, which is also the index into the button
    // arrays.
    static constexpr const char* kNames[kToolCount] = {
        "thumbnailSortButton", "thumbnailTargetOnlySupportButton", "thumbnailTargetOnlyORWButton",
        "thumbnailORWLinkButton", "thumbnailTargetRatingButton"};
    static constexpr const char* kDockNames[kToolCount] = {
        "toolDocSortButton", "toolDocTargetOnlySupportButton", "toolDocTargetOnlyORWButton",
        "toolDocORWLinkButton", "toolDocTargetRatingButton"};
    static constexpr const char* kToolTips[kToolCount] = {
        "ToolTip_Caption_Sort", "ToolTip_Caption_SupportOnly", "ToolTip_Caption_RAWOnly",
        "MENU_LINK_ORIGINAL_RAW_FILE", "MENU_IMAGE_FILTER_BY_RATING"};
    // The bar beside the strip: the tools, or the dock button, placed by hand between the progress
    // indicator above and the counters at the bottom.
    m_toolColumn = new SortAndFilteringCategoryView;
    m_toolColumn->setObjectName("sortAndFilterGroupView");
    m_toolColumn->setFixedWidth(kToolsWidth);
    // The counters were made without a parent in the constructor; from here on the bar owns them
    // and their coordinates are the bar's.
    m_counters->setParent(m_toolColumn);
    m_counters->resize(kToolsWidth, m_counters->sizeHint().height());
    m_counters->setDelegate(this);
    m_viewTools = new QWidget(m_toolColumn);
    m_viewTools->setObjectName("viewTools");
    auto* tools = new QVBoxLayout(m_viewTools);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(6);
    m_toolDocView = new ToolDocPopup(
        this, [this] { toolDocDidAppear(); }, [this] { toolDocDidDisappear(); });
    auto* dock = new QHBoxLayout(m_toolDocView);
    dock->setContentsMargins(6, 6, 6, 6);
    for (int i = 0; i < kToolCount; ++i) {
        m_barButtons[static_cast<size_t>(i)] = MakeToolButton(m_viewTools, kNames[i], kToolTips[i], true);
        tools->addWidget(m_barButtons[static_cast<size_t>(i)]);
        m_dockButtons[static_cast<size_t>(i)] =
            MakeToolButton(m_toolDocView, kDockNames[i], kToolTips[i], false);
        dock->addWidget(m_dockButtons[static_cast<size_t>(i)]);
    }
    m_docMenuButton = MakeToolButton(m_toolColumn, "docMenuButton", "ToolTip_Caption_OpenToolDock", true);
    m_viewTools->adjustSize();
    // Only x is final here: the bar is 40 wide and the dock button 26, which puts that button at
    // 7. The rows are set later by centerToolsButton.
    m_viewTools->move((kToolsWidth - m_viewTools->width()) / 2, 0);
    m_docMenuButton->move((kToolsWidth - m_docMenuButton->width()) / 2, 0);
    const auto sendFilter = [this](FilterSender sender) {
        if (m_delegate != nullptr)
            m_delegate->didSelectFilterButton(this, sender);
    };
    const auto sendSort = [this] {
        if (m_delegate != nullptr)
            m_delegate->didSelectThumbnailSortButton(this);
    };
    const auto sendRating = [this] {
        if (m_delegate != nullptr)
            m_delegate->didSelectThumbnailRatingButton(this);
    };
    // Both sets of buttons lead to the same delegate calls. The filter buttons also say which set
    // they belong to, while sort and rating do not: popUpMenu works that out from whether the dock
    // is open.
    for (bool inDock : {false, true}) {
        const std::array<QToolButton*, 5>& buttons = inDock ? m_dockButtons : m_barButtons;
        connect(buttons[kSort], &QToolButton::clicked, this, sendSort);
        connect(buttons[kRating], &QToolButton::clicked, this, sendRating);
        connect(buttons[kSupportOnly], &QToolButton::clicked, this, [sendFilter, inDock] {
            sendFilter(inDock ? FilterSender::DockSupportButton : FilterSender::PaneSupportButton);
        });
        connect(buttons[kOrwOnly], &QToolButton::clicked, this, [sendFilter, inDock] {
            sendFilter(inDock ? FilterSender::DockOrwButton : FilterSender::PaneOrwButton);
        });
        connect(buttons[kLink], &QToolButton::clicked, this, [sendFilter, inDock] {
            sendFilter(inDock ? FilterSender::DockLinkButton : FilterSender::PaneLinkButton);
        });
    }
    connect(m_docMenuButton, &QToolButton::clicked, this, [this] {
        if (m_delegate != nullptr)
            m_delegate->didPushThumbnailToolDocButton(this);
    });
    // The images shown until the real settings arrive: sort order 1, and a condition with both
    // kinds and the linked bit on and a rating of 0 or more. The second call also sets the dock
    // button's image, so it must come after that button is made.
    setSortButtonState(1);
    setFilteringButtonState(0x408003);
}

void ThumbnailPainView::layoutTools() {
    if (m_viewTools == nullptr)
        return;
    // The bar's height comes from the pane's layout; before the pane is first shown it is not run yet.
    layout()->activate();
    const int barHeight = m_toolColumn->height();
    const int countersHeight = m_counters->sizeHint().height();
    // The counters stand 4 pixels above the bottom of the bar. They are 35 high, so in a bar of
    // 300 they start at 261.
    m_counters->setGeometry(0, barHeight - countersHeight - 4, kToolsWidth, countersHeight);
    // Either the column of tools or the dock button is shown, depending on whether the bar is at
    // least kToolsHeight high.
    const bool roomy = barHeight >= kToolsHeight;
    m_viewTools->setVisible(roomy);
    m_docMenuButton->setVisible(!roomy);
}

void ThumbnailPainView::setButtonImages(QToolButton* bar, QToolButton* dock, const ButtonImages& images) {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(UIUtility::image(images.normal)), QIcon::Normal);
    // Qt draws an auto-raise button with the Active image while the pointer is over it.
    icon.addPixmap(QPixmap::fromImage(UIUtility::image(images.alternate)), QIcon::Active);
    for (QToolButton* button : {bar, dock}) {
        // The dock button has no twin, so null is passed in for the second button.
        if (button == nullptr)
            continue;
        button->setIcon(icon);
        button->setProperty("imageName", QString::fromStdString(images.normal));
    }
}

void ThumbnailPainView::setSortButtonState(int32_t sortOrder) {
    RequireMainThread("ThumbnailPainView::setSortButtonState");
    // An order outside the table gives no images, and the buttons keep those they have.
    if (const std::optional<ButtonImages> images = SortButtonImages(sortOrder))
        setButtonImages(m_barButtons[kSort], m_dockButtons[kSort], *images);
}

void ThumbnailPainView::setFilteringButtonState(uint32_t condition) {
    RequireMainThread("ThumbnailPainView::setFilteringButtonState");
    const FilterButtonImages images = FilterButtonImagesFor(condition);
    setButtonImages(m_barButtons[kSupportOnly], m_dockButtons[kSupportOnly], images.supportOnly);
    setButtonImages(m_barButtons[kOrwOnly], m_dockButtons[kOrwOnly], images.orwOnly);
    setButtonImages(m_barButtons[kLink], m_dockButtons[kLink], images.link);
    if (images.rating)
        setButtonImages(m_barButtons[kRating], m_dockButtons[kRating], *images.rating);
    setButtonImages(m_docMenuButton, nullptr, images.dock);
}

void ThumbnailPainView::setToolButtonsEnabled(const ThumbnailToolButtonsEnabled& enabled) {
    RequireMainThread("ThumbnailPainView::setToolButtonsEnabled");
    const bool states[kToolCount] = {enabled.sort, enabled.supportOnly, enabled.orwOnly, enabled.link,
                                     enabled.rating};
    for (int i = 0; i < kToolCount; ++i)
        m_barButtons[static_cast<size_t>(i)]->setEnabled(states[i]);
    // Of the dock's own buttons this is the one the flags change. toolDocDidAppear sets it again
    // from the connection state each time the dock opens.
    m_dockButtons[kSupportOnly]->setEnabled(enabled.supportOnly);
    m_docMenuButton->setEnabled(enabled.dock);
}

void ThumbnailPainView::popUpMenu(ThumbnailMenuButton which,
                                  const std::vector<ThumbnailPopupEntry>& entries) {
    RequireMainThread("ThumbnailPainView::popUpMenu");
    const int index = which == ThumbnailMenuButton::Sort ? kSort : kRating;
    // The menu opens beside the button the user sees: the dock's while the dock is open, otherwise
    // the bar's.
    QToolButton* button = isToolDocOpen() ? m_dockButtons[static_cast<size_t>(index)]
                                          : m_barButtons[static_cast<size_t>(index)];
    auto* menu = new QMenu(this);
    // popup returns at once and the menu lives on after this method, so it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Calls itself for submenus, which is why it is a named std::function that captures itself by
    // reference. That reference is used only during the call to fill below.
    const std::function<void(QMenu*, const std::vector<ThumbnailPopupEntry>&)> fill =
        [this, &fill](QMenu* into, const std::vector<ThumbnailPopupEntry>& list) {
            for (const ThumbnailPopupEntry& entry : list) {
                if (entry.action == ThumbnailPopupEntry::Action::Separator) {
                    into->addSeparator();
                } else if (entry.action == ThumbnailPopupEntry::Action::Submenu) {
                    fill(into->addMenu(QString::fromStdString(entry.title)), entry.submenu);
                } else {
                    QAction* action = into->addAction(QString::fromStdString(entry.title));
                    action->setCheckable(true);
                    action->setChecked(entry.checked);
                    // The entry is captured by value because the choice comes after this method,
                    // and perhaps the caller's list, has ended.
                    connect(action, &QAction::triggered, this, [this, entry] {
                        if (m_delegate != nullptr)
                            m_delegate->didSelectPopupEntry(this, entry);
                    });
                }
            }
        };
    fill(menu, entries);
    // At the button's corner: its right edge, level with its top.
    menu->popup(button->mapToGlobal(QPoint(button->width(), 0)));
}

bool ThumbnailPainView::isToolDocOpen() const {
    return m_toolDocView != nullptr && m_toolDocView->isVisible();
}

void ThumbnailPainView::pushToolDocButton() {
    if (isToolDocOpen())
        return;
    m_docMenuButton->setFocus();
    // The pop-up takes its final size before it is placed at the top right corner of the dock
    // button.
    m_toolDocView->adjustSize();
    m_toolDocView->move(m_docMenuButton->mapToGlobal(QPoint(m_docMenuButton->width(), 0)));
    m_toolDocView->show();
}

void ThumbnailPainView::closeDocMenu() {
    if (!Platform::IsMainThread()) {
        m_dispatcher.PostToMain([this] { closeDocMenu(); });
        return;
    }
    if (isToolDocOpen())
        m_toolDocView->close();
}

void ThumbnailPainView::toolDocDidAppear() {
    // The in-memory layout: reading the file again would drop changes not saved yet.
    uint32_t condition = m_toolDoc.filterCondition ? m_toolDoc.filterCondition() : 0x408003;
    const bool connected = m_toolDoc.isConnected && m_toolDoc.isConnected();
    m_dockButtons[kSupportOnly]->setEnabled(connected);
    // With nothing connected the support button is disabled, and it shows the image for the bit
    // being on. The bit is set in the local copy, so the stored condition does not change.
    if (!connected)
        condition |= kPainKindUnsupported;
    setFilteringButtonState(condition);
    if (m_toolDoc.sortCondition)
        setSortButtonState(m_toolDoc.sortCondition());
    if (m_toolDoc.setProcessingStatus)
        m_toolDoc.setProcessingStatus(kStatusDialogOpen);
}

void ThumbnailPainView::toolDocDidDisappear() {
    if (m_toolDoc.setProcessingStatus)
        m_toolDoc.setProcessingStatus(kStatusIdle);
    // pushToolDocButton gave the focus to the dock button. It goes to the strip now, so the next
    // keys are for the thumbnails.
    m_strip->setFocus();
}

// ---- progress and path bar

bool ThumbnailPainView::isProgressShown() const {
    // isHidden tells whether the panel was hidden on purpose. isVisible would also be false
    // whenever the window around it is not on screen.
    return !m_progressPanel->isHidden();
}

void ThumbnailPainView::setProgressHidden(bool hidden) {
    if (!Platform::IsMainThread()) {
        m_dispatcher.PostToMain([this, hidden] { setProgressHidden(hidden); });
        return;
    }
    // The panel and the path bar take turns in the same place. The comparison is made before the
    // panel changes, since it decides whether the delegate hears of the switch or the path bar is
    // just set to match.
    const bool changed = m_progressPanel->isHidden() != hidden;
    m_progressPanel->setVisible(!hidden);
    m_progressIndicator->setVisible(!hidden);
    // Every list rebuild hides the progress: reporting the path bar again would reopen a strip the
    // user has closed.
    if (changed)
        setSelectedPathViewHidden(!hidden);
    else
        m_pathView->setVisible(hidden);
}

void ThumbnailPainView::resetProgressNum() {
    if (!Platform::IsMainThread()) {
        m_dispatcher.PostToMain([this] { resetProgressNum(); });
        return;
    }
    // Goes round the rule that the percentage never falls during a load, so a new folder can begin
    // at 0 while loading is under way.
    m_progress.reset();
    m_progressLabel->setText("0%");
    m_progressBar->setValue(0);
}

void ThumbnailPainView::setProgressNum(int32_t percent) {
    if (!Platform::IsMainThread()) {
        m_dispatcher.PostToMain([this, percent] { setProgressNum(percent); });
        return;
    }
    if (!m_progress.set(percent))
        return;
    m_progressLabel->setText(QString("%1%").arg(percent));
    // The label shows the percentage as given, but the bar is kept within its range: a value of
    // 120 reads "120%" beside a full bar.
    m_progressBar->setValue(std::clamp(percent, 0, 100));
}

void ThumbnailPainView::setSelectedPath(const std::string& path) {
    RequireMainThread("ThumbnailPainView::setSelectedPath");
    m_selectedPath = path;
    m_pathView->showFolder(path);
    m_pathView->txtSelectedPath()->setToolTip(QString::fromStdString(path));
    resetProgressNum();
    // Told last, when the path bar, its tooltip and the percentage already belong to the new
    // folder.
    if (m_selectedPathHandler)
        m_selectedPathHandler(path);
}

void ThumbnailPainView::setSelectedPathViewHidden(bool hidden) {
    RequireMainThread("ThumbnailPainView::setSelectedPathViewHidden");
    m_pathView->setVisible(!hidden);
    if (m_delegate != nullptr)
        m_delegate->delegateThumbnailPainSetOpenPanelButtonState(this, hidden);
}

// ---- selection relays

void ThumbnailPainView::clearSelectedList() {
    // Empties the list without telling the delegate or changing the cells' marks. deSelectAll is
    // the way to deselect with both.
    m_selectedThumbnailList.removeAllObjects();
    setSelectedNum(0);
}

void ThumbnailPainView::selectAll() {
    PLR_TRACE();
    if (static_cast<size_t>(m_fileIDList.size()) == m_selectedThumbnailList.count())
        return;
    m_isSelectAll = !m_fileIDList.empty();
    m_isDeSelectAll = false;
    PLR_TRACE_LOG("update selectedThumbnailList START");
    std::string anchor = m_selectedThumbnailList.firstObject();
    std::vector<std::string> all;
    // The active file goes first so that it stays active, and the rest follow in list order: with
    // the third of four files active, the result is 3, 1, 2, 4. With nothing selected, the first
    // file of the list becomes the active one.
    if (!anchor.empty())
        all.push_back(anchor);
    for (const std::string& fileID : m_fileIDList)
        if (fileID != anchor)
            all.push_back(fileID);
    if (anchor.empty() && !all.empty())
        anchor = all.front();
    m_selectedThumbnailList.setList(all);
    PLR_TRACE_LOG("update selectedThumbnailList END");
    if (m_isSelectAll)
        m_isSelectAll = m_selectedThumbnailList.count() != m_fileIDList.size();
    // The whole selection is reported once, with the active file, rather than once for each file.
    if (!anchor.empty())
        doSelectAction(true, anchor);
    reloadData();
    updateChangedMarks();
    setSelectedNum(static_cast<int64_t>(m_selectedThumbnailList.count()));
}

// Returns false, and leaves the three values untouched, when there is no document. The vertical
// position is 0 because the strip moves sideways only.
bool ThumbnailPainView::stripScrollPosition(double& x, double& y, double& width) const {
    ThumbnailDocumentView* document = m_scrollView->documentView();
    if (document == nullptr)
        return false;
    x = m_strip->horizontalScrollBar()->value();
    y = 0;
    width = document->frame().width();
    return true;
}

void ThumbnailPainView::scrollStripPoint(double x, double) {
    RequireMainThread("ThumbnailPainView::scrollStripPoint");
    // The strip scrolls sideways only. While it is still being resized its document width is not
    // final: the point is taken as a share of the width when the resize has settled.
    ThumbnailDocumentView* document = m_scrollView->documentView();
    const double width = document != nullptr ? document->frame().width() : 0.0;
    if (inLiveResize() && width > 0) {
        // For x = 500 in a document 2000 wide, 0.25 is kept. If the document settles at 3000,
        // viewDidEndLiveResize scrolls to 750.
        m_pendingScrollShare = x / width;
        return;
    }
    // A direct scroll replaces a share still waiting, which would otherwise move the strip again
    // later.
    m_pendingScrollShare.reset();
    m_strip->horizontalScrollBar()->setValue(static_cast<int>(std::lround(x)));
}

void ThumbnailPainView::centerToolsButton() {
    RequireMainThread("ThumbnailPainView::centerToolsButton");
    if (m_toolColumn == nullptr)
        return;
    // The centre is worked out with y growing upwards in the bar, and turned into widget rows here.
    const double barHeight = m_toolColumn->height();
    const QRect counters = m_counters->geometry();
    // The indicator is in the band above and not inside the bar, so its corner is mapped up to the
    // pane and then down into the bar. Its row comes out negative there, which is a height above
    // the bar's top once y grows upwards.
    const QPoint indicatorOrigin =
        m_toolColumn->mapFrom(this, m_progressIndicator->mapTo(this, QPoint(0, 0)));
    const ScreenRect n = ToYUp(counters.x(), counters.y(), counters.width(), counters.height(), barHeight);
    const ScreenRect p = ToYUp(indicatorOrigin.x(), indicatorOrigin.y(), m_progressIndicator->width(),
                               m_progressIndicator->height(), barHeight);
    // Both are placed although one of them is hidden, so whichever layoutTools shows is already in
    // its row. In a bar of 300 with the counters at row 261, their top edge is at 39 counted from
    // below.
    for (QWidget* item : {m_viewTools, static_cast<QWidget*>(m_docMenuButton)}) {
        const ScreenRect placed{static_cast<double>(item->x()), CenteredToolsY(n.top(), p.y, item->height()),
                                static_cast<double>(item->width()), static_cast<double>(item->height())};
        item->move(item->x(), static_cast<int>(std::lround(ToYDownTop(placed, barHeight))));
    }
}

void ThumbnailPainView::updateThumbnailItem(const std::string& fileID) {
    if (!Platform::IsMainThread()) {
        m_dispatcher.PostToMain([this, fileID] { updateThumbnailItem(fileID); });
        return;
    }
    updateItemAt(findThumbnailItemIndexWithFileIDStr(fileID));
}

std::string ThumbnailPainView::ratingTooltip(uint32_t condition) const {
    // Each lookup serves the event loop, where a new list may replace this one.
    const std::vector<std::string> shown = m_fileIDList;
    RatingCounts counts;
    counts.total = shown.size();
    counts.selected = m_selectedThumbnailList.count();
    FileController* registry = MainController::GetInstance().GetFileController();
    for (const std::string& fileID : shown) {
        // A file without a record is part of the total but appears in neither the ORW count nor a
        // rating line. The reference is given back at the end of each round.
        HeldRef<PLRFileInfo> info(registry != nullptr ? registry->GetFileInfo(fileID) : nullptr);
        if (info)
            counts.add(info->m_fileType == PLR_FILE_ORW, m_selectedThumbnailList.containsObject(fileID),
                       info->m_objectInfo.Rating);
    }
    return RatingTooltip(counts, condition);
}

void ThumbnailPainView::delegateThumbnailNumbercategoryViewUpdateTooltip(ThumbnailNumbercategoryView* view) {
    // Without the layout's condition the default lets ratings from 0 up pass, so the tooltip lists
    // all six rating lines.
    const uint32_t condition = m_toolDoc.filterCondition ? m_toolDoc.filterCondition() : 0x408003;
    view->setToolTip(QString::fromStdString(ratingTooltip(condition)));
}

// ---- context menu state

namespace {

// Runs the check on the file's record; false for a file the registry does not know.
template <typename Check> bool WithRecord(const std::string& fileID, Check check) {
    FileController* registry = MainController::GetInstance().GetFileController();
    // The record is held until the check has run and is released on return, so a check must not
    // keep a pointer to it.
    HeldRef<PLRFileInfo> info(registry != nullptr ? registry->GetFileInfo(fileID) : nullptr);
    return info && check(*info.get());
}

} // namespace

bool ThumbnailPainView::isContainsSupportOrw(const std::vector<std::string>& fileIDs) const {
    // With nothing connected the answer is no, without a lookup. An empty list also gives false.
    if (!m_toolDoc.isConnected || !m_toolDoc.isConnected())
        return false;
    return std::any_of(fileIDs.begin(), fileIDs.end(), [](const std::string& fileID) {
        return WithRecord(fileID, [](const PLRFileInfo& info) {
            return info.m_fileType == PLR_FILE_ORW && info.m_supportCode == 1;
        });
    });
}

bool ThumbnailPainView::isContainsSupportRating(const std::vector<std::string>& fileIDs) const {
    return std::any_of(fileIDs.begin(), fileIDs.end(), [](const std::string& fileID) {
        return WithRecord(fileID, [](const PLRFileInfo& info) {
            // A file without a rating of its own still counts when its second value is 0 or more:
            // Rating -1 with OVRating 0 passes, and -1 with -1 does not.
            return (info.m_objectInfo.Rating != -1 || info.m_objectInfo.OVRating >= 0) &&
                   !info.isHeifWithoutRating();
        });
    });
}

bool ThumbnailPainView::isInvalidImagesOnly() const {
    const std::vector<std::string> selection = m_selectedThumbnailList.copySelectedList();
    if (selection.empty())
        return false;
    // A file the registry does not know fails the check and so counts as invalid. One known file
    // without an error is enough to make the answer false.
    return std::none_of(selection.begin(), selection.end(), [](const std::string& fileID) {
        return WithRecord(fileID, [](const PLRFileInfo& info) { return info.m_firstError == 0; });
    });
}

bool ThumbnailPainView::isSelectedSupportImages() const {
    const std::vector<std::string> selection = m_selectedThumbnailList.copySelectedList();
    // The selection as a whole is judged: it needs one file without an error and one supported
    // ORW, and these may be different files.
    return !selection.empty() && !isInvalidImagesOnly() && isContainsSupportOrw(selection);
}

bool ThumbnailPainView::isSelectedRatingSupportImages() const {
    const std::vector<std::string> selection = m_selectedThumbnailList.copySelectedList();
    return !selection.empty() && isContainsSupportRating(selection);
}

bool ThumbnailPainView::isSupportedImageHasProfile(const std::string& fileID) const {
    return WithRecord(fileID, [](const PLRFileInfo& info) {
        return info.m_firstError == 0 && info.m_supportCode == 1 && info.m_attachedProfile == 1;
    });
}

void ThumbnailPainView::delegateThumbnailItemSetMenuState(ThumbnailItem* item, QMenu* menu) {
    const bool idle = !m_status || m_status() == kStatusIdle;
    const std::string fileID = item != nullptr ? item->fileID() : std::string();
    const bool hasSelection = m_selectedThumbnailList.count() != 0;
    const bool connected = m_toolDoc.isConnected && m_toolDoc.isConnected();
    MainController& core = MainController::GetInstance();
    const bool customSlots = connected && core.IsCustomSettingSupported();
    for (QAction* action : menu->actions()) {
        bool ok = false;
        // Entries are told apart by the number in their data. Separators, and entries without such
        // a number, are left as they are.
        const int tag = action->data().toInt(&ok);
        if (!ok || action->isSeparator())
            continue;
        // While another process is running the numbered entries are disabled, and their visibility
        // stays as it was.
        if (!idle) {
            action->setEnabled(false);
            continue;
        }
        switch (tag) {
        case 1:
            action->setEnabled(true);
            // This entry is hidden rather than greyed out when the clicked file has no profile to
            // offer.
            action->setVisible(isSupportedImageHasProfile(fileID));
            break;
        case 2: {
            const bool copied = core.CheckCopiedProfile();
            // A click on a selected file is judged by the selection, and a click on another file
            // by that file alone. In the second case a file without a record leaves the entry
            // unchanged, because the check that would set it does not run.
            if (m_selectedThumbnailList.containsObject(fileID))
                action->setEnabled(isSelectedSupportImages() && copied);
            else
                WithRecord(fileID, [&](const PLRFileInfo& info) {
                    action->setEnabled(isContainsSupportOrw({fileID}) && info.m_firstError == 0 && copied);
                    return true;
                });
            break;
        }
        case 3:
            action->setEnabled(connected && isSelectedSupportImages());
            break;
        case 4:
        case 5:
        case 7:
            // These three act on the selection, so having one is enough.
            action->setEnabled(hasSelection);
            break;
        case 6:
            action->setEnabled(true);
            break;
        case 8:
            action->setEnabled(isSelectedRatingSupportImages());
            break;
        case 9:
            // The entry appears only with a connection that supports custom settings. It is then
            // usable for a supported file that is an ORW or has a profile attached.
            action->setVisible(customSlots);
            if (customSlots)
                action->setEnabled(WithRecord(fileID, [](const PLRFileInfo& info) {
                    return info.m_supportCode == 1 &&
                           (info.m_fileType == PLR_FILE_ORW || info.m_attachedProfile == 1);
                }));
            break;
        default:
            break;
        }
    }
}

void ThumbnailPainView::delegateThumbnailItemOpenFolder(ThumbnailItem*) {
    if (m_delegate != nullptr)
        m_delegate->delegateThumbnailPainOpenFolder(this);
}
