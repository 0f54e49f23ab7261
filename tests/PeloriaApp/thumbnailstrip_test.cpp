// The thumbnail strip of the real main window offscreen over the real library and the simulated
// camera, driven with the mouse and the keyboard: a file rated from its cell or from the preview
// gets a new ID and stays in its place for the arrow keys, select-all and a conversion, and in its
// own cell when the strip was busy; the wheel and Home and End scroll the strip; a cell's marks
// follow what is done to its file.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "PhotographerWindowTest.h"
#include "WindowControllerTest.h"
#include "Unwritable.h"
#include "WindowTestSupport.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTransform>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <thread>

#include "AppTestSupport.h"
#include "Common/Localizer.h"
#include "Controller/AppDelegate.h"
#include "Controller/AppDelegateMenu.h"
#include "Controller/LeftPainOutlineView.h"
#include "Controller/MainWindow.h"
#include "Controller/MainWindowBatches.h"
#include "Controller/MainWindowController.h"
#include "Controller/MainWindowSplitZoom.h"
#include "Controller/MainWindowNotifyCallback.h"
#include "Controller/MainWindowPreview.h"
#include "Controller/MainWindowThumbnailList.h"
#include "CriticalSection.h"
#include "Dialogs/ProgressStatusCore.h"
#include "Dialogs/QtDialogService.h"
#include "FakeDialogService.h"
#include "Dispatcher.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "Platform/Platform.h"
#include "ThreadObserveFile.h"
#include "Views/PreviewPain/PreviewPainView.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/RawSettingPain/RawProfileViewWidget.h"
#include "Views/RawSettingPain/RawSettingExecutor.h"
#include "Views/RawSettingPain/RawSettingPainView.h"
#include "Views/ThumbnailPain/ThumbnailItem.h"
#include "Views/ThumbnailPain/ThumbnailItemContentView.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"
#include "Views/ThumbnailPain/ThumbnailReader.h"
#include "Views/ThumbnailPain/ThumbnailSplitView.h"
#include "Views/ThumbnailPain/ThumbnailStripWidget.h"

namespace thumbnailstrip_test {

namespace {

namespace fs = std::filesystem;

class SilentProgressView : public IProgressStatusView {
public:
    void setWindowTitle(const QString&) override {}
    void setStatusLine(const QString&) override {}
    void setFileLine(const QString&) override {}
    void setCountLine(const QString&, bool) override {}
    void setRemainingLine(const QString&, bool) override {}
    void setBar(int32_t, int32_t) override {}
    void setCancelEnabled(bool) override {}
    void setPreviewModeChoice(int32_t) override {}
    void setFolderLine(const QString&, const QString&) override {}
    void closeWindow() override {}
    ScreenRect frame() const override { return {100, 500, 400, 200}; }
};

// Scripted dialogs, with a real progress window core that runs the conversion it is opened for.
// The favourites question may be shown in the application's own dialog and answered there with a
// click on its button.
class ConvertingDialogs : public uitest::FakeDialogService {
public:
    explicit ConvertingDialogs(Dispatcher& dispatcher) : m_dispatcher(dispatcher) {}
    std::unique_ptr<IProgressWindow> openProgress(const ProgressRequest& request) override {
        progressRequests.push_back(request);
        auto core =
            std::make_unique<ProgressStatusCore>(ProgressBatch::Convert, request, *this, m_dispatcher);
        core->attachView(std::make_unique<SilentProgressView>());
        return core;
    }
    DialogAnswer runDialog(const DialogRequest& request) override {
        if (whileAsked && request.kind == "PLRConfirmWindowController")
            return askForReal(request);
        if (!clickSetRatings || request.kind != "PLRConfirmWindowController")
            return FakeDialogService::runDialog(request);
        ran.push_back(request);
        QtDialogService real;
        real.setDispatcher(&m_dispatcher);
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&poll] {
            QWidget* shown = QApplication::activeModalWidget();
            if (shown == nullptr || !shown->isVisible())
                return;
            for (QPushButton* button : shown->findChildren<QPushButton*>())
                if (button->text() == Localizer::text("MESSAGE_TITLE_CONVERT_FAVORITE")) {
                    poll.stop();
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
        });
        poll.start();
        return real.runDialog(request);
    }

    // Runs inside the application's own folder chooser once it is the active window; what it leaves
    // open is closed, unanswered.
    std::function<void()> whileChoosingFolder;
    std::optional<std::string> chooseFolder(const PathRequest& request) override {
        if (!whileChoosingFolder)
            return FakeDialogService::chooseFolder(request);
        pathRequests.push_back(request);
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [this, &poll] {
            QWidget* shown = QApplication::activeModalWidget();
            if (shown == nullptr || !shown->isVisible() || !shown->isActiveWindow())
                return;
            poll.stop();
            whileChoosingFolder();
            if (QWidget* open = QApplication::activeModalWidget())
                open->close();
        });
        poll.start();
        QtDialogService real;
        return real.chooseFolder(request);
    }

    bool clickSetRatings = false;
    // Runs while the favourites question is shown in the application's own dialog; Cancel then
    // answers it.
    std::function<void()> whileAsked;
    // The question was asked from inside a wait of the main thread that served events.
    bool askedInsideAWait = false;

private:
    DialogAnswer askForReal(const DialogRequest& request) {
        ran.push_back(request);
        askedInsideAWait = askedInsideAWait || IsServingAWait();
        QtDialogService real;
        real.setDispatcher(&m_dispatcher);
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [this, &poll] {
            QWidget* shown = QApplication::activeModalWidget();
            // Looked at from the question's own loop, as a person looks, not from a step of the
            // window that serves events while it waits; a question asked inside such a wait is
            // looked at as it is.
            if (shown == nullptr || !shown->isVisible() || (IsServingAWait() && !askedInsideAWait))
                return;
            poll.stop();
            whileAsked();
            for (QPushButton* button : shown->findChildren<QPushButton*>())
                if (button->text() == Localizer::text("BUTTON_CANCEL"))
                    QTest::mouseClick(button, Qt::LeftButton);
        });
        poll.start();
        return real.runDialog(request);
    }

    Dispatcher& m_dispatcher;
};

// Keeps the thumbnail reader's threads at work until released, as a loaded machine keeps them
// from a core at their background priority: the strip's requests wait in the reader's queue. The
// readers run at the idle policy and get a core only when nothing else wants it, so each wait for
// them blocks, leaving the core to them, for as long as they take.
class ReaderStall {
public:
    ReaderStall() { hold(); }
    ~ReaderStall() { release(); }
    ReaderStall(const ReaderStall&) = delete;
    ReaderStall& operator=(const ReaderStall&) = delete;
    void release() {
        {
            std::lock_guard lock(m_state->lock);
            m_state->released = true;
        }
        m_state->changed.notify_all();
    }
    // Once released: waits until the readers have served every request queued so far, and holds
    // them again. A reader takes the stall only once its read under way has ended; what the reads
    // posted to the main thread waits there.
    void holdOnceServed() {
        ThumbnailQueue& queue = ThumbnailReader::GetInstance()->requestQue();
        for (;;) {
            // Newest first: a stall queued before the requests drained would be taken before them.
            while (queue.count() != 0)
                ServeMainThreadEvents(5);
            hold();
            if (queue.count() == 0)
                return;
            release();
        }
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        int entered = 0;
        bool released = false;
    };
    class Blocker : public ThumbnailReaderDelegate {
    public:
        explicit Blocker(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        ThumbnailImage readThumbnailImage(const std::string&, const ThumbnailImage&,
                                          const std::atomic<bool>&) override {
            std::unique_lock lock(m_state->lock);
            ++m_state->entered;
            m_state->changed.notify_all();
            m_state->changed.wait(lock, [&] { return m_state->released; });
            return {};
        }

    private:
        std::shared_ptr<State> m_state;
    };
    // Each hold has a state of its own: the readers of the last one may not have woken yet.
    void hold() {
        m_state = std::make_shared<State>();
        m_blockers.clear();
        ThumbnailReader* reader = ThumbnailReader::GetInstance();
        for (int i = 0; i < ThumbnailReader::kThreadCount; ++i) {
            m_blockers.push_back(std::make_shared<Blocker>(m_state));
            reader->requestImageFile("stalled " + std::to_string(i), m_blockers.back());
        }
        std::unique_lock lock(m_state->lock);
        m_state->changed.wait(lock, [&] { return m_state->entered == ThumbnailReader::kThreadCount; });
    }

    std::shared_ptr<State> m_state;
    std::vector<std::shared_ptr<Blocker>> m_blockers;
};

class StripWindowTest : public apptest::WindowControllerTest {
protected:
    StripWindowTest() = default;
    // Background threads beyond the usual two, for a test that keeps some of them waiting.
    explicit StripWindowTest(int backgroundThreads) : dispatcher(backgroundThreads) {}

    void TearDown() override {
        controller.GetThreadObserveFile()->StopObserve();
        if (window) {
            apptest::SettleBackground(dispatcher);
            menu.reset();
            window.reset();
        }
        appDelegate.reset();
        ControllerTest::TearDown();
    }

    // Files written an hour ago: a rating written now gives them a new ID. Into the images folder
    // unless another is given.
    std::vector<std::string> AddShots(int count, fs::path folder = {}) {
        if (folder.empty())
            folder = images.path;
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i) {
            rawgen::OrwRecipe recipe = Convertible();
            recipe.rating = i % 3;
            const std::string name = "P10100" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ORW";
            rcnvtest::WriteRaw(folder / name, recipe);
            fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
            names.push_back(name);
        }
        return names;
    }
    // The window with its main menu, showing the folder of the first file with that file selected
    // unless `clickFirst` is false.
    void Open(size_t files, int width = 1600, bool clickFirst = true) {
        appDelegate = std::make_unique<AppDelegate>(host, dispatcher, dialogs);
        MakeWindowWithMenu(*appDelegate, dispatcher, dialogs, window, menu);
        window->resize(width, 1000);
        window->showWindow();
        window->activateWindow();
        ThreadObserveFile& observer = *controller.GetThreadObserveFile();
        observer.SetObserveInterval(20);
        ASSERT_TRUE(observer.StartObserveThread(controller.GetFileController()));
        // The folder chosen in the tree, then its first file clicked.
        Owner().didSelectFolderInTree(images.path.string());
        ASSERT_TRUE(WaitUntil([&] { return Strip().itemCount() == static_cast<int64_t>(files) && Cell(0); }));
        ASSERT_TRUE(Settled());
        if (!clickFirst)
            return;
        ClickCell(0);
        ASSERT_TRUE(WaitUntil([&] { return Shows(ListedAt(0)); }));
        ASSERT_TRUE(Settled());
    }
    // The folder open, its last file reached with End and clicked, and shown.
    void OpenAtTheLastFile(size_t files, int width, std::string& active) {
        ASSERT_NO_FATAL_FAILURE(Open(files, width));
        const auto last = static_cast<int64_t>(files) - 1;
        QTest::keyClick(&Strip(), Qt::Key_End);
        ASSERT_TRUE(WaitUntil([&] { return Cell(last) != nullptr; }));
        ClickCell(last);
        active = ListedAt(static_cast<size_t>(last));
        ASSERT_TRUE(WaitUntil([&] { return Shows(active); }));
        ASSERT_TRUE(Settled());
    }
    MainWindowController& Owner() { return window->controller(); }
    ThumbnailPainView& Strip() {
        return *dynamic_cast<ThumbnailPainView*>(window->findChild<QWidget*>("ThumbnailPainView"));
    }
    PreviewView* Preview() { return window->previewPainWidget()->container().getPreviewAtIndex(0); }
    std::string ListedAt(size_t index) { return Strip().getFileIDList().at(index); }

    ThumbnailItemContentView* Cell(int64_t index) {
        ThumbnailDocumentView* document = Strip().thumbnailScrollView().documentView();
        if (document == nullptr)
            return nullptr;
        for (const ItemCellPtr& cell : document->visibleItems())
            if (cell->ItemTag() == index)
                if (auto* item = dynamic_cast<ThumbnailItem*>(cell.get()))
                    return item->thumbnailContentView();
        return nullptr;
    }
    // The placed cells that show no thumbnail, by their files' names.
    std::string CellsWithoutThumbnail() {
        ThumbnailDocumentView* document = Strip().thumbnailScrollView().documentView();
        if (document == nullptr)
            return "no strip";
        std::string blank;
        for (const ItemCellPtr& placed : document->visibleItems())
            if (auto* cell = dynamic_cast<ThumbnailItem*>(placed.get());
                cell != nullptr && cell->thumbnailImageView()->image().isNull())
                blank += cell->thumbnailContentView()->state().labelText.toStdString() + "; ";
        return blank;
    }
    // Where the placed cells differ from the pane's list, each named; empty when every cell shows
    // the file listed at its place, by ID and by name.
    std::string CellsUnlikeTheList() {
        const std::vector<std::string> listed = Strip().getFileIDList();
        ThumbnailDocumentView* document = Strip().thumbnailScrollView().documentView();
        if (document == nullptr)
            return "no strip";
        std::string unlike;
        for (const ItemCellPtr& placed : document->visibleItems()) {
            const auto* cell = dynamic_cast<ThumbnailItem*>(placed.get());
            const int64_t tag = placed->ItemTag();
            const std::string at = "cell " + std::to_string(tag);
            if (cell == nullptr || tag < 0 || tag >= static_cast<int64_t>(listed.size())) {
                unlike += at + " is off the list; ";
                continue;
            }
            const std::string& fileID = listed[static_cast<size_t>(tag)];
            if (cell->fileID() != fileID)
                unlike += at + " holds " + cell->fileID() + " for " + fileID + "; ";
            HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
            const std::string label = cell->thumbnailContentView()->state().labelText.toStdString();
            if (!info || label != info->m_fileName)
                unlike += at + " reads \"" + label + "\" for " + fileID + "; ";
        }
        return unlike;
    }
    // The cells in the strip's view that are not placed, by their indices; empty when every one is.
    std::string CellsInViewUnplaced() {
        ThumbnailStripWidget* strip = Strip().stripWidget();
        const QSizeF size = Strip().thumbnailScrollView().delegateThumbnailDocumentViewItemSize();
        const double pitch =
            size.width() + Strip().thumbnailScrollView().delegateThumbnailDocumentViewItemSpacing();
        const QRectF view = strip->clipBounds();
        const auto listed = static_cast<int64_t>(Strip().getFileIDList().size());
        std::string unplaced;
        for (auto index = static_cast<int64_t>(view.left() / pitch);
             index < listed && static_cast<double>(index) * pitch < view.right(); ++index)
            if (Cell(index) == nullptr)
                unplaced += std::to_string(index) + " ";
        return unplaced;
    }
    // A click on the strip's band above the cells, at its end past the folder's path: nothing there
    // to choose, as a user deselects.
    void ClickStripBackground() {
        auto* band = Strip().findChild<QWidget*>("thumbnailPathBand");
        ASSERT_NE(band, nullptr);
        const QPoint at(band->width() - 4, band->height() / 2);
        QWidget* under = band->childAt(at) != nullptr ? band->childAt(at) : band;
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(band, at));
    }
    // Where the keyboard goes now: an open pop-up, else the focused widget, else the active window.
    QWidget* KeyboardFocus() {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup;
        if (QWidget* focused = QApplication::focusWidget())
            return focused;
        return QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : window.get();
    }
    // A key typed as on a keyboard: its press, and its modifiers' before it, go where the keyboard
    // is then, its release and its modifiers' after it where the keyboard is by then.
    void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyPress(KeyboardFocus(), key, modifiers);
        QTest::keyRelease(KeyboardFocus(), key, modifiers);
    }
    // Shift+Tab, as a user presses it again and again, until the widget has the focus; false when it
    // never gets it. The window's events run between the presses: a table greyed while its file's
    // values are on their way takes the focus once they came.
    bool ShiftTabTo(const QWidget* target) {
        return WaitUntil([&] {
            if (QApplication::focusWidget() != target)
                Type(Qt::Key_Backtab, Qt::ShiftModifier);
            return QApplication::focusWidget() == target;
        });
    }
    void ClickCell(int64_t index, Qt::KeyboardModifiers modifiers = {}) {
        ThumbnailItemContentView* cell = Cell(index);
        ASSERT_NE(cell, nullptr) << index;
        QTest::mouseClick(cell, Qt::LeftButton, modifiers, cell->imageRect().center());
    }
    // The distance from one cell's left edge to the next one's.
    double Pitch() {
        return Strip().thumbnailScrollView().delegateThumbnailDocumentViewItemSize().width() +
               Strip().thumbnailScrollView().delegateThumbnailDocumentViewItemSpacing();
    }
    // Whether the cell lies in the strip's view, by the row's geometry and where its placed
    // thumbnail shows in the strip's viewport; `where` says where both are.
    bool CellInView(int64_t index, std::string& where) {
        // Whether a span lies wholly in another, or fills it where it is wider.
        const auto within = [](double left, double right, double viewLeft, double viewRight) {
            return right - left <= viewRight - viewLeft ? viewLeft <= left && right <= viewRight
                                                        : left <= viewLeft + 1 && viewLeft < right;
        };
        ThumbnailStripWidget* strip = Strip().stripWidget();
        const double width = Strip().thumbnailScrollView().delegateThumbnailDocumentViewItemSize().width();
        const QRectF view = strip->clipBounds();
        const double left = static_cast<double>(index) * Pitch();
        where = "cell " + std::to_string(index) + " from " + std::to_string(left) + " to " +
                std::to_string(left + width) + ", view from " + std::to_string(view.left()) + " to " +
                std::to_string(view.right());
        ThumbnailItemContentView* cell = Cell(index);
        if (cell == nullptr) {
            where += ", the cell not placed";
            return false;
        }
        const QRect shown(cell->mapTo(strip->viewport(), QPoint(0, 0)), cell->size());
        where += ", thumbnail at " + std::to_string(shown.left()) + " to " + std::to_string(shown.right()) +
                 " of the viewport's " + std::to_string(strip->viewport()->width());
        return within(left, left + width, view.left(), view.right()) &&
               within(shown.left(), shown.right() + 1, 0, strip->viewport()->width());
    }
    // The strip scrolled with its bar so that the cell stands in the middle of its view.
    void CentreCell(int64_t index) {
        ThumbnailStripWidget* strip = Strip().stripWidget();
        strip->horizontalScrollBar()->setValue(static_cast<int>(
            static_cast<double>(index) * Pitch() + (Pitch() - strip->viewport()->width()) / 2.0));
    }
    // A press at a point of the widget, moves and a release made through the window, as the mouse
    // makes them.
    void DragThroughWindow(QWidget* from, QPoint at, QPoint by) {
        QWindow* top = window->windowHandle();
        const QPoint grip = from->mapTo(window.get(), at);
        ASSERT_EQ(window->childAt(grip), from) << "the widget is covered";
        QTest::mousePress(top, Qt::LeftButton, {}, grip);
        QTest::mouseMove(top, grip + by / 2);
        QTest::mouseMove(top, grip + by);
        QTest::mouseRelease(top, Qt::LeftButton, {}, grip + by);
    }
    // No live resize running any more, and the window settled.
    bool ResizeSettled() {
        return WaitUntil([&] { return !Strip().inLiveResize(); }) && Settled();
    }
    // A click on the cell's star with that tag.
    void ClickCellStar(int64_t index, int tag) {
        ThumbnailItemContentView* cell = Cell(index);
        ASSERT_NE(cell, nullptr) << index;
        for (int y = cell->height() - 1; y >= 0; --y)
            for (int x = 0; x < cell->width(); ++x)
                if (cell->starAt(QPoint(x, y)) == tag) {
                    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(x + 4, y - 4));
                    return;
                }
        FAIL() << "no star " << tag;
    }
    // The entry with that tag of the cell's context menu, chosen with the mouse; `whileOpen` runs
    // once the menu is open.
    void ChooseFromCellMenu(int64_t index, int tag, const std::function<void()>& whileOpen = {}) {
        ThumbnailItemContentView* cell = Cell(index);
        ASSERT_NE(cell, nullptr) << index;
        const QPoint at = cell->imageRect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, cell->mapToGlobal(at));
        QCoreApplication::sendEvent(cell, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu on cell " << index;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() == tag) {
                ASSERT_TRUE(action->isEnabled()) << "entry " << tag;
                if (whileOpen) {
                    ASSERT_NO_FATAL_FAILURE(whileOpen());
                }
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        FAIL() << "no entry " << tag;
    }
    // The shown RAW file converted to HEIF through the settings panel's File Type and Convert; the
    // HEIF's place in the strip.
    void ConvertToHeif(int64_t& index) {
        const QString heifTitle = Localizer::text("RawSetting_FileType_HEIF");
        QMenu* menu = nullptr;
        QAction* heif = apptest::OpenSettingMenu(*window, RawSettingKindFileType, heifTitle, menu);
        ASSERT_NE(heif, nullptr);
        // The preview is developed again with the new setting before the conversion can start.
        const long developments = camera->CallCount("CAMKIT_ConvertRAWImage");
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(heif).center());
        ASSERT_TRUE(
            WaitUntil([&] { return apptest::SettingValue(*window, RawSettingKindFileType) == heifTitle; }));
        ASSERT_TRUE(WaitUntil([&] { return camera->CallCount("CAMKIT_ConvertRAWImage") > developments; }));
        ASSERT_TRUE(Settled());
        const size_t listed = Strip().getFileIDList().size();
        QTest::mouseClick(window->rawSettingPainView()->convertImageButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Strip().getFileIDList().size() == listed + 1; }))
            << "no HEIF listed";
        ASSERT_TRUE(Settled());
        index = -1;
        for (size_t i = 0; i < listed + 1; ++i) {
            HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(ListedAt(i)));
            if (info && info->m_fileType == PLR_FILE_HEIF)
                index = static_cast<int64_t>(i);
        }
        ASSERT_NE(index, -1) << "no HEIF converted";
    }
    // The folder of one RAW file of that recipe, opened with the camera connected, and the file
    // converted to HEIF; the HEIF's place in the strip.
    void OpenConvertedToHeif(const rawgen::OrwRecipe& recipe, int64_t& index,
                             const std::string& name = "P1010001.ORW") {
        Connect();
        rcnvtest::WriteRaw(images.path / name, recipe);
        UseBuiltImages();
        Open(1);
        ASSERT_NO_FATAL_FAILURE(ConvertToHeif(index));
    }
    static bool WaitUntil(const std::function<bool()>& done, int msecs = 30000) {
        return apptest::PumpUntil(done, msecs);
    }
    bool Settled() {
        const bool idle = WaitUntil([&] {
            return Owner().currentProcessingFileID.empty() &&
                   appDelegate->processingStatus().getProcessingStatus() == ProcessingStatusIdle;
        });
        // A copy or a redisplay's attach runs on the preview executor and posts its end.
        auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&Owner().previewCommands());
        const bool drained = commands != nullptr && apptest::DrainPreviewExecutor(*commands);
        apptest::SettleBackground(dispatcher);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return idle && drained;
    }
    // The notification sent from another thread, as the folder observer sends it; false when its
    // handling never ended.
    bool NotifyAsObserver(NotifyCode code) {
        std::atomic<bool> handled{false};
        std::thread observer([&] {
            MainWindowNotifyCallback(code, Owner().notifyHost(), 0, 0, 0);
            handled = true;
        });
        const bool ended = WaitUntil([&] { return handled.load(); });
        observer.join();
        return ended;
    }
    bool Shows(const std::string& fileID) {
        PreviewView* pane = Preview();
        return pane != nullptr && pane->currentfileID() == fileID && pane->isShowEnableImage();
    }
    bool Known(const std::string& fileID) {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
        return static_cast<bool>(info);
    }
    std::vector<std::string> Selection() { return Strip().getSelectedFileIDList(); }
    // A JPEG shot beside the RAW ones; its name.
    std::string AddJpegShot() {
        const rawgen::Bytes jpeg = rawgen::PreviewJpeg(Convertible());
        rcnvtest::WriteText(images.path / "P1010001.JPG", std::string(jpeg.begin(), jpeg.end()));
        return "P1010001.JPG";
    }
    // The registry the open-with entries come from; the test keeps it past the window.
    void UseRegistry(const std::shared_ptr<IAppRegistry>& registry) {
        auto* list = dynamic_cast<MainWindowThumbnailList*>(&Owner().thumbnailListCommands());
        ASSERT_NE(list, nullptr);
        list->setApplicationRegistry(std::make_unique<openwithtest::ForwardingRegistry>(registry));
    }
    // The same for the main menu's File > Open With.
    void UseMenuRegistry(const std::shared_ptr<IAppRegistry>& registry) {
        menu->setApplicationRegistry(std::make_unique<openwithtest::ForwardingRegistry>(registry));
    }
    // The main menu's File menu, opened with a click on the menu bar.
    QMenu* OpenFileMenu() {
        QMenuBar& bar = *window->menuBar();
        for (QAction* action : bar.actions())
            if (action->menu() != nullptr && action->menu()->objectName() == "MENU_FILE") {
                QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(action).center());
                return action->menu()->isVisible() ? action->menu() : nullptr;
            }
        return nullptr;
    }
    static void CloseMenu(QMenu& opened) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&opened, &escape);
    }
    // The menus and the window closed while an open-with lookup waits for the registry. The closing
    // window serves events while its strip stops: the registry answers then, or after; the answer
    // reaches no window and adds no menu.
    void CloseWhileTheLookupWaits(const std::shared_ptr<openwithtest::GatedJpegViewers>& registry) {
        EXPECT_EQ(registry->answered(), 0);
        QTimer::singleShot(0, QCoreApplication::instance(), [registry] { registry->release(); });
        controller.GetThreadObserveFile()->StopObserve();
        menu.reset();
        window.reset();
        ASSERT_TRUE(apptest::SettleBackground(dispatcher));
        EXPECT_EQ(registry->answered(), 1);
        for (QWidget* widget : QApplication::allWidgets())
            EXPECT_EQ(qobject_cast<QMenu*>(widget), nullptr) << "a menu outlived its window";
    }

    QtDispatcher dispatcher{2};
    ConvertingDialogs dialogs{dispatcher};
    apptest::FakeAppHost host;
    std::unique_ptr<AppDelegate> appDelegate;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<AppDelegateMenu> menu;
};

// Rated from its cell and from the preview's stars, a file gets a new ID in the strip as in the
// selection: the arrows step from it, select-all takes it, and Convert develops every file.
TEST_F(StripWindowTest, RatedFilesKeepTheirPlaceForArrowsSelectAllAndConvert) {
    Connect();
    const std::vector<std::string> names = AddShots(6);
    Open(names.size());
    controller.GetPreferenceController()->m_preferenceConfig->PreviewDisplayMode.store(2);

    ClickCell(2);
    const std::string third = ListedAt(2);
    ASSERT_TRUE(WaitUntil([&] { return Shows(third); }));
    ASSERT_TRUE(Settled());
    ClickCellStar(2, 4);
    // The written file's new ID reaches the selection first.
    ASSERT_TRUE(WaitUntil([&] { return Selection().size() == 1 && Selection()[0] != third; }))
        << "the rating gave the file no new ID";
    ASSERT_TRUE(Settled());
    const std::string rated = Selection()[0];
    EXPECT_TRUE(Known(rated));
    EXPECT_EQ(ListedAt(2), rated);

    QTest::keyClick(&Strip(), Qt::Key_Right);
    EXPECT_TRUE(WaitUntil([&] { return Shows(ListedAt(3)); }));
    EXPECT_EQ(Selection(), std::vector<std::string>{ListedAt(3)});
    ASSERT_TRUE(Settled());
    QTest::keyClick(&Strip(), Qt::Key_Left);
    EXPECT_TRUE(WaitUntil([&] { return Shows(rated); }));
    EXPECT_EQ(Selection(), std::vector<std::string>{rated});
    ASSERT_TRUE(Settled());

    // The fourth file rated with the preview's stars.
    ClickCell(3);
    const std::string fourth = ListedAt(3);
    ASSERT_TRUE(WaitUntil([&] { return Shows(fourth); }));
    ASSERT_TRUE(Settled());
    QList<QToolButton*> stars;
    for (QToolButton* button : window->previewPainWidget()->findChildren<QToolButton*>())
        if (button->parentWidget() != nullptr && button->parentWidget()->children().size() == 6)
            stars.push_back(button);
    ASSERT_EQ(stars.size(), 6);
    QTest::mouseClick(stars[2], Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Selection().size() == 1 && Selection()[0] != fourth; }))
        << "the rating gave the file no new ID";
    ASSERT_TRUE(Settled());
    EXPECT_EQ(ListedAt(3), Selection()[0]);

    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return Selection().size() == names.size(); }));
    const std::vector<std::string> listed = Strip().getFileIDList();
    const std::vector<std::string> selected = Selection();
    EXPECT_EQ(std::set<std::string>(selected.begin(), selected.end()),
              std::set<std::string>(listed.begin(), listed.end()));
    for (const std::string& fileID : selected)
        EXPECT_TRUE(Known(fileID)) << fileID;

    QTest::mouseClick(window->rawSettingPainView()->convertImageButton(), Qt::LeftButton);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    Platform::RunFor(0.05);
    while ((Owner().batches().isWorkerRunning() ||
            appDelegate->processingStatus().getProcessingStatus() != ProcessingStatusIdle) &&
           std::chrono::steady_clock::now() < end)
        Platform::RunFor(0.01);
    ASSERT_FALSE(dialogs.progressRequests.empty());
    EXPECT_EQ(dialogs.progressRequests.back().total, static_cast<int32_t>(names.size()));
    for (const std::string& name : names) {
        const std::string stem = name.substr(0, name.size() - 4);
        EXPECT_TRUE(fs::exists(images.path / (stem + ".jpg"))) << stem;
    }
}

// Rated by the camera only, the folder's files are named in the question its search ends with, and
// Set Ratings gives each a new ID while the thumbnail reader, busy as on a loaded machine, has not
// read their thumbnails yet. The reads asked for the old IDs find no file then: each cell reads its
// thumbnail again for its file's new ID, so that none stays blank.
TEST_F(StripWindowTest, CellsWhoseThumbnailsWaitedShowThemAfterSetRatings) {
    Connect();
    const std::vector<std::string> names = {"Café déjà vu.ORW", "P1010002.ORW", "P1010003.ORW",
                                            "P1010004.ORW"};
    for (size_t i = 0; i < names.size(); ++i) {
        rawgen::OrwRecipe recipe = Convertible();
        recipe.rating = static_cast<int32_t>(i % 5 + 1);
        rcnvtest::WriteRaw(images.path / names[i], recipe);
        fs::last_write_time(images.path / names[i], fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    dialogs.clickSetRatings = true;
    ReaderStall stall;
    Open(names.size(), 1600, false);
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.ran.empty(); })) << "no question about the camera's marks";
    const auto unrated = [&] {
        std::string names;
        for (const std::string& fileID : Strip().getFileIDList()) {
            HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
            if (!info || info->m_objectInfo.Rating == -1)
                names += fileID + "; ";
        }
        return names;
    };
    ASSERT_TRUE(WaitUntil([&] { return unrated().empty() && Settled(); })) << "not rated: " << unrated();
    stall.release();
    stall.holdOnceServed();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(CellsWithoutThumbnail(), "") << "blank cells";
    EXPECT_EQ(CellsUnlikeTheList(), "");
}

// While the question about the camera's favourite marks waits for its answer, the strip behind it
// shows the folder: its files in their order, from the first one, each cell with the file listed
// at its place; the answer changes none of it.
TEST_F(StripWindowTest, TheStripShowsTheFolderWhileTheFavouritesQuestionWaits) {
    Connect();
    // JPEGs of names that sort first, and RAW files some of which the camera marked.
    for (const char* name : {"A0001.JPG", "A0002.JPG", "A0003.JPG"}) {
        rcnvtest::WriteBytes(images.path / name, rawgen::PreviewJpeg(Convertible()));
        fs::last_write_time(images.path / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    const size_t files = 3 + AddShots(9).size();
    const auto names = [&] {
        std::vector<std::string> listed;
        for (const std::string& fileID : Strip().getFileIDList()) {
            HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
            listed.push_back(info ? info->m_fileName : "unknown " + fileID);
        }
        return listed;
    };
    const auto firstPlaced = [&] {
        int64_t first = -1;
        if (ThumbnailDocumentView* document = Strip().thumbnailScrollView().documentView())
            for (const ItemCellPtr& cell : document->visibleItems())
                if (first == -1 || cell->ItemTag() < first)
                    first = cell->ItemTag();
        return first;
    };
    std::vector<std::string> asked;
    std::string unlikeWhileAsked = "not asked";
    int64_t firstWhileAsked = -1;
    dialogs.whileAsked = [&] {
        // The strip has done what the search's end handed it. The cells' lookups serve posted work,
        // which may start more: the strip and the background are looked at after them.
        EXPECT_TRUE(apptest::PumpUntil([&] {
            if (Strip().itemCount() != static_cast<int64_t>(files) || !CellsUnlikeTheList().empty())
                return false;
            ThumbnailDocumentView* document = Strip().thumbnailScrollView().documentView();
            return document != nullptr && document->iReloadData() == 0 && document->iRefreshData() == 0 &&
                   dispatcher.WaitForBackground(0);
        })) << "the strip lists "
            << Strip().itemCount() << " of " << files << " files; " << CellsUnlikeTheList();
        asked = names();
        unlikeWhileAsked = CellsUnlikeTheList();
        firstWhileAsked = firstPlaced();
    };
    ASSERT_NO_FATAL_FAILURE(Open(files, 1600, false));
    // The question waits until the main thread is out of any wait that serves events.
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.ran.empty(); })) << "no question about the camera's marks";
    ASSERT_EQ(dialogs.ran.size(), 1u);
    EXPECT_FALSE(dialogs.askedInsideAWait) << "the question held a step of the window that waited";
    ASSERT_TRUE(Settled());
    EXPECT_EQ(asked, names()) << "the strip listed other files while the question waited";
    EXPECT_EQ(unlikeWhileAsked, "");
    EXPECT_EQ(firstWhileAsked, 0) << "the strip did not start at the folder's first file";
    EXPECT_EQ(CellsUnlikeTheList(), "");
}

// A RAW file without a rating converted to HEIF by the camera: its HEIF carries a rating of no
// stars, shown on its cell and in the preview, and Ctrl+] gives it one star.
TEST_F(StripWindowTest, AConvertedHeifOfAnUnratedFileTakesAStarFromCtrlBracket) {
    rawgen::OrwRecipe recipe = Convertible();
    recipe.rating = -1;
    int64_t index = -1;
    ASSERT_NO_FATAL_FAILURE(OpenConvertedToHeif(recipe, index));
    const std::string converted = ListedAt(static_cast<size_t>(index));
    fs::path heifPath;
    {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(converted));
        ASSERT_TRUE(info);
        heifPath = info->getFilePath();
        EXPECT_EQ(info->m_objectInfo.Rating, 0);
    }
    ThumbnailItemContentView* cell = Cell(index);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->state().starsHidden) << "no stars on the HEIF's cell";
    ClickCell(index);
    ASSERT_TRUE(WaitUntil([&] { return Shows(converted); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(apptest::LitPreviewStars(*window->previewPainWidget(), 0), 0);

    // Nor is it taken for a file the camera marked: the folder's search asks nothing at its end.
    ASSERT_TRUE(NotifyAsObserver(NOTIFY_FOLDER_SEARCH_FINISHED));
    ASSERT_TRUE(Settled());
    for (const DialogRequest& asked : dialogs.ran)
        EXPECT_NE(asked.kind, "PLRConfirmWindowController") << "the HEIF was taken for a marked file";

    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow() && Settled(); }));
    QTest::keyClick(window.get(), Qt::Key_BracketRight, Qt::ControlModifier);
    const auto heifRating = [&] {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfoByPath(heifPath.string()));
        return info ? static_cast<int64_t>(info->m_objectInfo.Rating) : -100;
    };
    EXPECT_TRUE(WaitUntil([&] { return heifRating() == 1 && Settled(); })) << heifRating();
}

// The mean difference of two pictures' channels, the first scaled to the second's size.
double MeanDifference(const QImage& picture, const QImage& to) {
    const QImage a = picture.scaled(to.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    const QImage b = to.convertToFormat(QImage::Format_RGB32);
    double sum = 0.0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return b.isNull() ? 0.0 : sum / (3.0 * b.width() * b.height());
}

// A RAW file shot turned converted to HEIF by the camera: the preview shows the HEIF upright, as its
// cell shows it, and not as the picture lies in the file.
class TurnedHeifTest : public StripWindowTest {
protected:
    void ExpectUprightInThePreview(uint16_t orientation) {
        rawgen::OrwRecipe recipe = Convertible();
        recipe.orientation = orientation;
        int64_t index = -1;
        // A name of its own: a file's ID is its name and time, and the strip's cache outlives a test.
        ASSERT_NO_FATAL_FAILURE(
            OpenConvertedToHeif(recipe, index, "P10" + std::to_string(orientation) + "0001.ORW"));
        const std::string converted = ListedAt(static_cast<size_t>(index));
        ThumbnailItemContentView* cell = Cell(index);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !cell->thumbnailImageView()->image().isNull(); }));
        const QImage upright = cell->thumbnailImageView()->image().image;
        ClickCell(index);
        ASSERT_TRUE(WaitUntil([&] { return Shows(converted); }));
        ASSERT_TRUE(Settled());
        const QImage shown = Preview()->shownImage();
        ASSERT_FALSE(shown.isNull());
        if (orientation == 6) {
            EXPECT_GT(upright.height(), upright.width()) << "the cell lies on its side";
            EXPECT_GT(shown.height(), shown.width()) << "the preview lies on its side";
            EXPECT_GT(Preview()->picture().wholeSize.height(), Preview()->picture().wholeSize.width());
        }
        const double same = MeanDifference(shown, upright);
        const double turned = MeanDifference(shown.transformed(QTransform().rotate(180)), upright);
        EXPECT_LT(same, turned / 2) << "the preview is not turned as its cell";
    }
};

TEST_F(TurnedHeifTest, OfAShotTurnedAQuarterShowsUprightInThePreview) {
    ExpectUprightInThePreview(6);
}

TEST_F(TurnedHeifTest, OfAShotUpsideDownShowsUprightInThePreview) {
    ExpectUprightInThePreview(3);
}

// A selection of a RAW file and the HEIF converted from it, rated with Ctrl+] and with the
// Thumbnails menu's Rating: both take each rating, and nothing is alerted.
TEST_F(StripWindowTest, RatingARawFileWithItsConvertedHeifRatesBothAndAlertsNothing) {
    Connect();
    // A shot the camera marked with no star: its HEIF counts as one that can take a rating.
    rcnvtest::WriteRaw(images.path / "P1010001.ORW", Convertible());
    UseBuiltImages();
    Open(1);
    const std::string raw = ListedAt(0);
    int64_t index = -1;
    ASSERT_NO_FATAL_FAILURE(ConvertToHeif(index));
    fs::path heifPath;
    {
        HeldRef<PLRFileInfo> info(
            controller.GetFileController()->GetFileInfo(ListedAt(static_cast<size_t>(index))));
        ASSERT_TRUE(info);
        heifPath = info->getFilePath();
    }
    const auto ratingOf = [&](const fs::path& path) {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfoByPath(path.string()));
        return info ? static_cast<int64_t>(info->m_objectInfo.Rating) : -100;
    };
    const auto rawRating = [&] { return ratingOf(images.path / "P1010001.ORW"); };
    ASSERT_EQ(rawRating(), 0);
    ClickCell(0);
    ClickCell(1, Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil([&] { return Selection().size() == 2; }));
    // The keys reach the window's menus while it is the active one.
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow() && Settled(); }));
    const auto alerts = [&] {
        return std::count_if(dialogs.shown.begin(), dialogs.shown.end(), [](const DialogRequest& request) {
            return request.kind == "ErrorAlertWindowController";
        });
    };
    const auto shownBefore = alerts();
    struct Case {
        const char* how;
        std::function<void()> rate;
        int64_t rating;
    };
    const Case cases[] = {
        {"Ctrl+]", [&] { QTest::keyClick(window.get(), Qt::Key_BracketRight, Qt::ControlModifier); }, 1},
        {"menu",
         [&] {
             // The Rating submenu, not the filter's.
             ASSERT_TRUE(apptest::ChooseFromMenuBar(*window->menuBar(), "MENU_THUMBNAIL",
                                                    Localizer::text("MENU_RATING_RATE3"),
                                                    Localizer::text("MENU_INCREASE_RATING")));
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(c.rate());
        // Both files are written: their new ratings are what tells (a busy log may have rolled
        // over the lines of earlier writes).
        EXPECT_TRUE(WaitUntil(
            [&] { return rawRating() == c.rating && ratingOf(heifPath) == c.rating && Settled(); }))
            << rawRating() << " " << ratingOf(heifPath);
        EXPECT_EQ(alerts(), shownBefore)
            << dialogs.shown.back().titleKey << " " << dialogs.shown.back().messageKey;
        ASSERT_TRUE(WaitUntil([&] { return Selection().size() == 2; }));
    }
}

// The strip's passes waiting behind a held one keep their threads: room for the window's other work.
class BusyStripWindowTest : public StripWindowTest {
protected:
    BusyStripWindowTest() : StripWindowTest(4) {}
};

// Every file is rated while the strip is busy placing cells and a list the folder observer handed
// in waits for it: the files' new IDs reach that list too, so that every cell then shows its own
// file, not an ID the registry no longer knows under the name of the file the cell showed before.
TEST_F(BusyStripWindowTest, FilesRatedWhileAListWaitsShowInTheirCells) {
    Connect();
    const std::vector<std::string> names = AddShots(12);
    Open(names.size());
    const auto ratings = [&] {
        std::vector<int64_t> ratings;
        for (const std::string& name : names) {
            HeldRef<PLRFileInfo> info(
                controller.GetFileController()->GetFileInfoByPath((images.path / name).string()));
            ratings.push_back(info ? static_cast<int64_t>(info->m_objectInfo.Rating) : -100);
        }
        return ratings;
    };
    const std::vector<int64_t> before = ratings();
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return Selection().size() == names.size(); }));
    ASSERT_TRUE(Settled());

    // A pass over a long folder holds the strip. The folder observer rebuilds the list twice, as
    // for files changed in the folder: the first list asks for a pass, which waits behind the
    // running one, and the second waits for that.
    ThumbnailDocumentView& document = *Strip().thumbnailScrollView().documentView();
    std::unique_lock<std::mutex> busy(document.lockObj());
    for (int reload = 0; reload < 2; ++reload)
        ASSERT_TRUE(NotifyAsObserver(NOTIFY_RELOAD_THUMBNAILS));
    // The lists are built on posted work: the pass they ask for may come after the notices return.
    ASSERT_TRUE(WaitUntil([&] { return document.iRefreshData() + document.iReloadData() > 0; }))
        << "the observer's lists asked for no pass";
    QTest::keyClick(window.get(), Qt::Key_BracketRight, Qt::ControlModifier);
    const bool rated = WaitUntil([&] {
        const std::vector<int64_t> now = ratings();
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] == before[i])
                return false;
        return true;
    });
    busy.unlock();
    ASSERT_TRUE(rated) << "not every file was rated";
    ASSERT_TRUE(Settled());
    EXPECT_EQ(CellsUnlikeTheList(), "");
}

// A profile pasted from a cell's menu onto another visible file shows on its cell at once.
TEST_F(StripWindowTest, APastedProfileShowsOnItsCellAtOnce) {
    Connect();
    const std::vector<std::string> names = AddShots(5);
    const std::string first = Register(names[0]);
    ASSERT_EQ(controller.PreSendImage(first), 0);
    ASSERT_EQ(controller.AttachProfile(first), 0);
    Open(names.size());
    ASSERT_TRUE(WaitUntil([&] { return !Cell(0)->state().profileIcon.empty(); }));
    ASSERT_TRUE(Cell(3)->state().profileIcon.empty());
    ChooseFromCellMenu(0, 1);
    ASSERT_TRUE(Settled());
    ChooseFromCellMenu(3, 2);
    ASSERT_TRUE(Settled());
    HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(ListedAt(3)));
    ASSERT_TRUE(info);
    ASSERT_EQ(info->m_attachedProfile, 1) << "the paste attached no profile";
    EXPECT_EQ(Cell(3)->state().profileIcon, "PROFILE_N");
    EXPECT_EQ(Selection(), std::vector<std::string>{ListedAt(0)}) << "the pasted file is not the active one";
}

// A profile pasted from a cell's menu onto a file whose folder refuses writes: the list of files it
// could not be pasted into says why.
TEST_F(StripWindowTest, APasteRefusedByItsFolderSaysWhy) {
    Connect();
    const std::vector<std::string> names = AddShots(4);
    const std::string first = Register(names[0]);
    ASSERT_EQ(controller.PreSendImage(first), 0);
    ASSERT_EQ(controller.AttachProfile(first), 0);
    Open(names.size());
    ChooseFromCellMenu(0, 1);
    ASSERT_TRUE(WaitUntil([&] { return controller.CheckCopiedProfile() && Settled(); }));
    std::string target;
    {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(ListedAt(3)));
        ASSERT_TRUE(info);
        target = info->m_fileName;
    }
    const testsupport::Unwritable locked(images.path);
    if (locked.Writable())
        GTEST_SKIP() << "no way to make a folder refuse writes here";
    const size_t shown = dialogs.shown.size();
    ChooseFromCellMenu(3, 2);
    ASSERT_TRUE(WaitUntil([&] { return dialogs.shown.size() > shown && Settled(); })) << "nothing was said";
    const DialogRequest& told = dialogs.shown.back();
    EXPECT_EQ(told.titleKey, "ERROR_ALERT_MESSAGE_ERROR_FAILED_PASTE_PROFILE_MSG");
    EXPECT_EQ(told.texts,
              std::vector<std::string>{
                  target + " (" + Localizer::text("ERROR_LIST_WRITE_NO_PERMISSION").toStdString() + ")"});
}

// Copy from a cell's menu while the camera holds a development of the shown file: the menu's action
// returns before the development ends, and the copy is made once it has ended.
TEST_F(StripWindowTest, ACopyFromACellsMenuDoesNotWaitForADevelopment) {
    Connect();
    const std::vector<std::string> names = AddShots(2);
    const std::string first = Register(names[0]);
    ASSERT_EQ(controller.PreSendImage(first), 0);
    ASSERT_EQ(controller.AttachProfile(first), 0);
    Open(names.size());
    ASSERT_FALSE(controller.CheckCopiedProfile());
    // Let go once the menu's action has returned. An action that waits for the development serves
    // events meanwhile: after many rounds of them the development is let go there, and the test
    // fails.
    bool returned = false, released = false, waited = false;
    int roundsInside = 0;
    QTimer release;
    release.setInterval(0);
    QObject::connect(&release, &QTimer::timeout, [&] {
        if (QApplication::activePopupWidget() != nullptr || (!returned && ++roundsInside < 500))
            return;
        release.stop();
        released = true;
        waited = !returned;
        EXPECT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    });
    // A test that stops early lets the development go too.
    const std::unique_ptr<QTimer, std::function<void(QTimer*)>> letGo(&release, [&](QTimer*) {
        if (!released)
            camera->ReleaseCall("CAMKIT_ConvertRAWImage");
    });
    // Started once the menu is open, the development of the shown file is held in the camera.
    std::future<int64_t> developed;
    const auto develop = [&] {
        ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
        developed = std::async(std::launch::async, [&] {
            bool sizeChanged = false;
            return controller.PreviewImage(ListedAt(0), 0, 0, &sizeChanged, false);
        });
        ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
        release.start();
    };
    ChooseFromCellMenu(0, 1, develop);
    returned = true;
    ASSERT_TRUE(WaitUntil([&] { return controller.CheckCopiedProfile() && Settled(); }));
    EXPECT_FALSE(waited) << "the menu's action waited for the development";
    ASSERT_TRUE(developed.valid());
    EXPECT_EQ(developed.get(), 0);
}

// The preview's stars show the shown file's new rating at once, however it was given: Ctrl+], the
// Thumbnails menu's Rating or a star on the file's cell. The pointer never comes over the preview.
TEST_F(StripWindowTest, ThePreviewsStarsShowANewRatingAtOnce) {
    UseBuiltImages();
    Connect();
    Open(AddShots(2).size());
    PreviewPainWidget& preview = *window->previewPainWidget();
    const int before = static_cast<int>(Preview()->overlays().rating);
    ASSERT_LT(before, 5);
    ASSERT_EQ(apptest::LitPreviewStars(preview, 0), before);
    struct Case {
        const char* how;
        std::function<void()> rate;
        int stars;
    };
    const Case cases[] = {
        {"Ctrl+]", [&] { QTest::keyClick(window.get(), Qt::Key_BracketRight, Qt::ControlModifier); },
         before + 1},
        {"menu",
         [&] {
             // The Rating submenu, not the filter's.
             ASSERT_TRUE(apptest::ChooseFromMenuBar(*window->menuBar(), "MENU_THUMBNAIL",
                                                    Localizer::text("MENU_RATING_RATE5"),
                                                    Localizer::text("MENU_INCREASE_RATING")));
         },
         5},
        {"cell", [&] { ClickCellStar(0, 3); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(c.rate());
        EXPECT_TRUE(WaitUntil([&] { return apptest::LitPreviewStars(preview, 0) == c.stars && Settled(); }))
            << "the preview shows " << apptest::LitPreviewStars(preview, 0) << " stars, its model "
            << Preview()->overlays().rating << ", the file " << [&] {
                   HeldRef<PLRFileInfo> info(
                       controller.GetFileController()->GetFileInfo(Preview()->currentfileID()));
                   return info ? static_cast<int64_t>(info->m_objectInfo.Rating) : -100;
               }();
    }
}

// The stars lit on a cell.
int LitCellStars(const ThumbnailItemContentView& cell) {
    const std::array<std::string, 6>& stars = cell.state().starImages;
    return static_cast<int>(std::count_if(stars.begin() + 1, stars.end(), [](const std::string& image) {
        return image.rfind("STAR_ON_", 0) == 0;
    }));
}

// Ctrl+] pressed three times in quick succession, each as soon as the window takes it: the shown
// file's cell shows the file's rating after the last press, as the file and the preview do.
TEST_F(StripWindowTest, TheCellShowsTheRatingAfterQuickPresses) {
    UseBuiltImages();
    Connect();
    Open(AddShots(2).size());
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow() && Settled(); }));
    const fs::path path = images.path / "P1010001.ORW";
    const auto rating = [&] {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfoByPath(path.string()));
        return info ? static_cast<int64_t>(info->m_objectInfo.Rating) : -100;
    };
    const int64_t before = std::max<int64_t>(rating(), 0);
    ASSERT_LE(before, 2);
    // Each write within the second of the one before: the file keeps its ID.
    for (int press = 1; press <= 3; ++press) {
        QTest::keyClick(window.get(), Qt::Key_BracketRight, Qt::ControlModifier);
        ASSERT_TRUE(WaitUntil([&] {
            return rating() == before + press &&
                   window->controller().getProcessingStatus() == ProcessingStatusIdle;
        })) << "press " << press << ": " << rating();
    }
    ASSERT_TRUE(Settled());
    ThumbnailItemContentView* cell = Cell(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(apptest::LitPreviewStars(*window->previewPainWidget(), 0), before + 3);
    EXPECT_EQ(LitCellStars(*cell), before + 3);
}

// Over the window's strip every wheel scrolls sideways, and Home and End go to its first and last
// file while the selection stays.
TEST_F(StripWindowTest, WheelHomeAndEndScrollTheWindowsStrip) {
    const std::vector<std::string> names = AddShots(12);
    Open(names.size(), 1000);
    ThumbnailStripWidget* strip = Strip().stripWidget();
    QScrollBar* bar = strip->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the strip shows every file";
    const std::vector<std::string> selected = Selection();
    bar->setValue(0);
    for (const QPoint angle : {QPoint(0, -120), QPoint(-120, 0)}) {
        const int before = bar->value();
        const QPointF at(strip->viewport()->width() / 2.0, strip->viewport()->height() / 2.0);
        QWheelEvent wheel(at, strip->viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->viewport(), &wheel);
        EXPECT_GT(bar->value(), before) << angle.x() << "," << angle.y();
    }
    QTest::keyClick(&Strip(), Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(&Strip(), Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Selection(), selected);
}

// After a sort the strip brings the active file, reached with End and a click, into view at its new
// place.
TEST_F(StripWindowTest, ASortCentresTheActiveFile) {
    const std::vector<std::string> names = AddShots(16);
    std::string active;
    ASSERT_NO_FATAL_FAILURE(OpenAtTheLastFile(names.size(), 1000, active));
    Owner().thumbnailListCommands().doSort(NAME_DOWN);
    ASSERT_TRUE(WaitUntil([&] { return ListedAt(0) == active; }));
    ASSERT_TRUE(Settled());
    ThumbnailStripWidget* strip = Strip().stripWidget();
    const QRectF visible = strip->clipBounds();
    ItemCell* cell = Strip().thumbnailScrollView().documentView()->viewWithItemTag(0);
    ASSERT_NE(cell, nullptr) << "the active file's cell is not placed";
    // Cells here may be wider than the strip: the active one's left edge is on screen.
    EXPECT_TRUE(visible.left() <= cell->frame().x() && cell->frame().x() < visible.right())
        << "cell at " << cell->frame().x() << ", visible from " << visible.x() << " to " << visible.right();
    EXPECT_EQ(Selection(), std::vector<std::string>{active});
}

// A resize of the window, made in one go or in steps, a drag of the strip's divider and the strip
// closed and opened again with its button leave the selected file's cell in the strip's view. Steps
// made quickly are one live resize; steps a window manager makes slowly are one each.
TEST_F(StripWindowTest, AResizeOrADividerDragKeepsTheSelectedCellInView) {
    enum class Road { Window, SettledSteps, Divider, CloseAndOpen };
    struct Case {
        const char* name;
        Road road;
        std::vector<QSize> sizes; // the window's sizes in turn
    };
    const std::vector<QSize> steps = {{1000, 680}, {900, 620}, {800, 560}, {700, 500},
                                      {800, 560},  {950, 650}, {1059, 716}};
    const std::vector<Case> cases = {
        {"small and large again", Road::Window, {{700, 500}, {1059, 716}}},
        {"in steps", Road::Window, steps},
        {"in steps, each settled", Road::SettledSteps, steps},
        {"lower and higher", Road::Window, {{1059, 500}, {1059, 716}}},
        {"narrower and wider", Road::Window, {{700, 716}, {1059, 716}}},
        {"the divider", Road::Divider, {}},
        {"closed and opened", Road::CloseAndOpen, {}},
    };
    const std::vector<std::string> names = AddShots(30);
    ASSERT_NO_FATAL_FAILURE(Open(names.size(), 1059));
    window->resize(1059, 716);
    ASSERT_TRUE(ResizeSettled());
    const int64_t active = 24;
    ThumbnailStripWidget* strip = Strip().stripWidget();
    // Scrolled with the bar until the cell shows, and clicked.
    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum() * active / 30);
    ASSERT_TRUE(WaitUntil([&] { return Cell(active) != nullptr; }));
    ClickCell(active);
    ASSERT_TRUE(WaitUntil([&] { return Shows(ListedAt(static_cast<size_t>(active))); }));
    const auto inView = [&](std::string& where) { return CellInView(active, where); };
    auto* divider = window->findChild<ThumbnailSplitView*>("ThumbnailSplitView");
    ASSERT_NE(divider, nullptr);
    for (const Case& test : cases) {
        // Each road from the active cell centred in the view, as the user scrolled it.
        ASSERT_TRUE(ResizeSettled()) << test.name;
        CentreCell(active);
        ASSERT_TRUE(ResizeSettled()) << test.name;
        std::string where;
        ASSERT_TRUE(inView(where)) << test.name << " before: " << where;
        switch (test.road) {
        case Road::Divider:
            // Down and up, then up and down: from wherever the divider stands, some drags move it.
            {
                bool moved = false;
                for (const int by : {60, -60, -60, 60}) {
                    const int height = Strip().height();
                    QSplitterHandle* handle = divider->handle(1);
                    ASSERT_NO_FATAL_FAILURE(DragThroughWindow(handle, handle->rect().center(), QPoint(0, by)))
                        << test.name;
                    ASSERT_TRUE(ResizeSettled()) << test.name;
                    moved = moved || Strip().height() != height;
                    EXPECT_TRUE(inView(where)) << test.name << " by " << by << ": " << where;
                }
                EXPECT_TRUE(moved) << test.name << ": the divider never moved";
            }
            break;
        case Road::CloseAndOpen:
            for (const bool open : {false, true}) {
                QAbstractButton* button = divider->btnOpenPanelThumbnail();
                ASSERT_TRUE(button->isVisible()) << test.name;
                apptest::ClickThroughWindow(button, button->rect().center());
                ASSERT_TRUE(WaitUntil([&] { return divider->isExpandThumbnailPanel() == open; }))
                    << test.name;
                ASSERT_TRUE(ResizeSettled()) << test.name;
            }
            EXPECT_TRUE(inView(where)) << test.name << ": " << where;
            break;
        case Road::Window:
        case Road::SettledSteps:
            for (const QSize& size : test.sizes) {
                window->resize(size);
                QCoreApplication::processEvents();
                if (test.road == Road::SettledSteps) {
                    ASSERT_TRUE(ResizeSettled()) << test.name;
                    EXPECT_TRUE(inView(where))
                        << test.name << " at " << size.width() << "x" << size.height() << ": " << where;
                }
            }
            ASSERT_TRUE(ResizeSettled()) << test.name;
            EXPECT_TRUE(inView(where)) << test.name << ": " << where;
            break;
        }
        EXPECT_EQ(Selection(), std::vector<std::string>{ListedAt(static_cast<size_t>(active))}) << test.name;
    }
}

// A scroll or a selection the user makes right after a resize, while the resize's place is still
// taken, stays: the resize's end does not scroll back to the cell that was active when it began.
TEST_F(StripWindowTest, AScrollOrSelectionRightAfterAResizeStays) {
    const std::vector<std::string> names = AddShots(30);
    const auto last = static_cast<int64_t>(names.size()) - 1;
    const int64_t active = 12;
    ThumbnailStripWidget* strip = nullptr;
    QScrollBar* bar = nullptr;
    // The scroll position the user's action left, and the cell it selected, for the check.
    int placed = 0;
    int64_t selected = active;
    // The active cell taken out of view, and where that left the strip.
    const auto movedAway = [&] {
        std::string where;
        ASSERT_FALSE(CellInView(active, where)) << where;
        placed = bar->value();
    };
    const auto wheel = [&] {
        const QPointF at(strip->viewport()->width() / 2.0, strip->viewport()->height() / 2.0);
        QWheelEvent turn(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * 8), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->viewport(), &turn);
        movedAway();
    };
    const auto dragBar = [&] {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Horizontal;
        option.state |= QStyle::State_Horizontal;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        const QRect slider =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        ASSERT_NO_FATAL_FAILURE(DragThroughWindow(bar, slider.center(), QPoint(bar->width() / 3, 0)));
        movedAway();
    };
    const auto endAndClickTheLast = [&] {
        QTest::keyClick(&Strip(), Qt::Key_End);
        ASSERT_TRUE(WaitUntil([&] { return Cell(last) != nullptr; }));
        ClickCell(last);
        selected = last;
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        // Whether the strip stands where the action left it.
        std::function<bool()> holds;
    };
    const auto stays = [&] { return bar->value() == placed; };
    const std::vector<Case> cases = {
        {"End", [&] { QTest::keyClick(&Strip(), Qt::Key_End); },
         [&] { return bar->value() == bar->maximum(); }},
        {"Home", [&] { QTest::keyClick(&Strip(), Qt::Key_Home); }, [&] { return bar->value() == 0; }},
        {"a wheel", wheel, stays},
        {"the scroll bar dragged", dragBar, stays},
        {"End and a click on the last cell", endAndClickTheLast, [&] { return true; }},
        {"the right arrow",
         [&] {
             QTest::keyClick(&Strip(), Qt::Key_Right);
             selected = active + 1;
         },
         [&] { return true; }},
    };
    ASSERT_NO_FATAL_FAILURE(Open(names.size(), 1059));
    strip = Strip().stripWidget();
    bar = strip->horizontalScrollBar();
    for (const Case& test : cases) {
        // Each from the active cell centred in the large window's strip.
        window->resize(1059, 716);
        ASSERT_TRUE(ResizeSettled()) << test.name;
        CentreCell(active);
        ASSERT_TRUE(WaitUntil([&] { return Cell(active) != nullptr; })) << test.name;
        if (Selection() != std::vector<std::string>{ListedAt(static_cast<size_t>(active))}) {
            ClickCell(active);
            ASSERT_TRUE(WaitUntil([&] { return Shows(ListedAt(static_cast<size_t>(active))); })) << test.name;
        }
        ASSERT_TRUE(ResizeSettled()) << test.name;
        std::string where;
        ASSERT_TRUE(CellInView(active, where)) << test.name << " before: " << where;
        // The window made smaller, and the user acts before the resize's quiet time has passed.
        for (int step = 0; step < 20 && !Strip().inLiveResize(); ++step) {
            window->resize(step % 2 == 0 ? QSize(700, 500) : QSize(720, 510));
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(Strip().inLiveResize()) << test.name;
        selected = active;
        ASSERT_NO_FATAL_FAILURE(test.act()) << test.name;
        ASSERT_TRUE(ResizeSettled()) << test.name;
        EXPECT_TRUE(test.holds()) << test.name << ": the strip at " << bar->value() << " of "
                                  << bar->maximum() << ", left at " << placed;
        EXPECT_EQ(Selection(), std::vector<std::string>{ListedAt(static_cast<size_t>(selected))})
            << test.name;
        EXPECT_TRUE(CellInView(selected, where) || selected == active) << test.name << ": " << where;
    }
}

// A rating filter that hides the active file, reached with End and a click, shows the strip from
// its first match, not from where the active file stood in the longer list.
TEST_F(StripWindowTest, AFilterHidingTheActiveFileShowsTheStripFromItsStart) {
    const std::vector<std::string> names = AddShots(24);
    std::string active;
    ASSERT_NO_FATAL_FAILURE(OpenAtTheLastFile(names.size(), 700, active));
    // Every other file rated one star, as Set Ratings leaves them.
    for (const std::string& fileID : Strip().getFileIDList()) {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
        ASSERT_TRUE(info);
        info->m_objectInfo.Rating = fileID == active ? 0 : 1;
    }
    PreferenceController& preferences = *controller.GetPreferenceController();
    const uint32_t condition = preferences.m_preferenceLayout->FilteringCondition.load();
    // The Thumbnails menu's filter by one star.
    Owner().thumbnailListCommands().doFilteringByRating(0x10000);
    ASSERT_TRUE(WaitUntil([&] { return Strip().getFileIDList().size() == names.size() - 1 && Settled(); }));
    ThumbnailStripWidget* strip = Strip().stripWidget();
    ASSERT_GT(strip->horizontalScrollBar()->maximum(), 0) << "the matches fit the strip";
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
    EXPECT_NE(Cell(0), nullptr) << "the first match is not placed";
    preferences.m_preferenceLayout->FilteringCondition.store(condition);
    preferences.saveLayout();
}

// Walked with the arrow keys to a far file and deselected with a click on the strip's band,
// the strip keeps its place for a list the folder observer hands in (a file copied in ahead of the
// files in view), with the cells in view placed; a sort and another folder show it from its first
// file.
TEST_F(StripWindowTest, ADeselectedStripKeepsItsPlaceUnlessTheListIsSortedOrTheFolderChanged) {
    const std::vector<std::string> names = AddShots(24);
    const fs::path second = images.path / "Second";
    fs::create_directory(second);
    AddShots(20, second);
    Open(names.size(), 700);
    ThumbnailStripWidget* strip = Strip().stripWidget();
    QScrollBar* bar = strip->horizontalScrollBar();
    PreferenceController& preferences = *controller.GetPreferenceController();
    const int32_t order = preferences.m_preferenceLayout->SortCondition.load();
    struct Case {
        const char* what;
        std::function<void()> change;
        size_t listed;
        bool kept;
    };
    const Case cases[] = {
        {"a file copied in", [&] { fs::copy_file(images.path / names[0], images.path / "P1010000.ORW"); },
         names.size() + 1, true},
        {"a sort",
         [&] {
             // The other name order than the one an earlier test may have left.
             const char* entry = Owner().sortOrder.load() == NAME_DOWN ? "MENU_SORT_IN_FILE_NAME_ASC"
                                                                       : "MENU_SORT_IN_FILE_NAME_DESC";
             ASSERT_TRUE(
                 apptest::ChooseFromMenuBar(*window->menuBar(), "MENU_THUMBNAIL", Localizer::text(entry)));
         },
         names.size() + 1, false},
        {"another folder", [&] { Owner().didSelectFolderInTree(second.string()); }, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // From the first file, twelve steps to the right, then a click above the cells.
        QTest::keyClick(&Strip(), Qt::Key_Home);
        // The list the last row changed may still be placing its cells.
        ASSERT_TRUE(WaitUntil([&] { return Cell(0) != nullptr && Settled(); }));
        ClickCell(0);
        ASSERT_TRUE(WaitUntil([&] { return Shows(ListedAt(0)) && Settled(); }));
        for (size_t step = 1; step <= 12; ++step) {
            QTest::keyClick(&Strip(), Qt::Key_Right);
            ASSERT_TRUE(WaitUntil([&] { return Selection() == std::vector<std::string>{ListedAt(step)}; }))
                << "step " << step;
        }
        ASSERT_TRUE(WaitUntil([&] { return Shows(ListedAt(12)) && Settled(); }));
        ASSERT_NO_FATAL_FAILURE(ClickStripBackground());
        ASSERT_TRUE(WaitUntil([&] { return Selection().empty() && Settled(); }));
        const int offset = bar->value();
        ASSERT_GT(offset, 0) << "the walk did not scroll the strip";
        const std::vector<std::string> before = Strip().getFileIDList();

        ASSERT_NO_FATAL_FAILURE(c.change());
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<std::string> now = Strip().getFileIDList();
            return now.size() == c.listed && now != before && Settled();
        }));
        ASSERT_GT(bar->maximum(), 0) << "the list fits the strip";
        EXPECT_EQ(bar->value(), c.kept ? std::min(offset, bar->maximum()) : 0);
        EXPECT_EQ(CellsInViewUnplaced(), "");
        EXPECT_EQ(CellsUnlikeTheList(), "");
    }
    preferences.m_preferenceLayout->SortCondition.store(order);
    preferences.saveLayout();
}

// A cell's menu opens before the registry answers; its open-with entries come while it is open and
// the chosen application gets the file the menu was opened on.
TEST_F(StripWindowTest, ACellsOpenWithEntriesComeWhileItsMenuIsOpen) {
    const std::string name = AddJpegShot();
    Open(1);
    std::vector<std::pair<std::string, std::vector<std::string>>> launched;
    auto registry = std::make_shared<openwithtest::GatedJpegViewers>();
    registry->launched = &launched;
    ASSERT_NO_FATAL_FAILURE(UseRegistry(registry));
    ThumbnailItemContentView* cell = Cell(0);
    ASSERT_NE(cell, nullptr);
    qsizetype emptyAtFirst = -1;
    QStringList filled;
    ASSERT_TRUE(openwithtest::WhileContextMenuOpen(*cell, cell->imageRect().center(), [&](QMenu& menu) {
        QAction* item = openwithtest::Tagged(menu, 7);
        ASSERT_NE(item, nullptr);
        emptyAtFirst = item->menu()->actions().size();
        registry->release();
        ASSERT_TRUE(WaitUntil([item] { return !item->menu()->actions().isEmpty(); }));
        for (QAction* entry : item->menu()->actions())
            filled.push_back(entry->isSeparator() ? "---" : entry->text());
        item->menu()->actions().back()->trigger();
    }));
    EXPECT_EQ(emptyAtFirst, 0);
    ASSERT_NO_FATAL_FAILURE(openwithtest::ExpectViewersListedAndPaintLaunched(filled, launched));
    const std::string url =
        QUrl::fromLocalFile(QString::fromStdString((images.path / name).string())).toEncoded().toStdString();
    EXPECT_EQ(launched[0].second, std::vector<std::string>{url});
}

// A cell's menu closed while the registry is still looking, then the window closed: the late answer
// reaches neither the window nor its registry holder, and adds no menu.
TEST_F(StripWindowTest, AWindowClosedWhileACellsOpenWithLookupWaitsIsLeftAlone) {
    AddJpegShot();
    Open(1);
    auto registry = std::make_shared<openwithtest::GatedJpegViewers>();
    ASSERT_NO_FATAL_FAILURE(UseRegistry(registry));
    ThumbnailItemContentView* cell = Cell(0);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(openwithtest::WhileContextMenuOpen(*cell, cell->imageRect().center(), [](QMenu&) {}));
    CloseWhileTheLookupWaits(registry);
}

// File > Open With lists the applications for the selection once the registry answers, which it is
// asked for on a worker thread while the menu is open (the selection is read on the main thread: a
// read elsewhere fails the test); a chosen entry opens the files selected when it is chosen.
TEST_F(StripWindowTest, TheFileMenusOpenWithEntriesComeWhileItIsOpenAndOpenTheSelection) {
    const std::string name = AddJpegShot();
    fs::copy_file(images.path / name, images.path / "P1010002.JPG");
    Open(2);
    std::vector<std::pair<std::string, std::vector<std::string>>> launched;
    auto registry = std::make_shared<openwithtest::GatedJpegViewers>();
    registry->launched = &launched;
    UseMenuRegistry(registry);
    QMenu* file = OpenFileMenu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(registry->answered(), 0);
    registry->release();
    QAction* openWith = file->actions().at(3);
    ASSERT_TRUE(
        WaitUntil([&] { return openWith->menu() != nullptr && openWith->menu()->actions().size() == 3; }));
    QStringList filled;
    for (QAction* entry : openWith->menu()->actions())
        filled.push_back(entry->isSeparator() ? "---" : entry->text());
    EXPECT_TRUE(filled[0].startsWith("Viewer")) << filled.join(", ").toStdString();
    EXPECT_EQ(filled[1], "---");
    EXPECT_EQ(filled[2], "Paint");
    QPointer<QAction> paint = openWith->menu()->actions().back();
    CloseMenu(*file);
    // Another file selected before the entry is chosen: that one opens.
    ClickCell(1);
    ASSERT_TRUE(WaitUntil([&] { return Selection() == std::vector<std::string>{ListedAt(1)}; }));
    ASSERT_NE(paint, nullptr);
    paint->trigger();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].first, "paint.desktop");
    HeldRef<PLRFileInfo> chosen(controller.GetFileController()->GetFileInfo(ListedAt(1)));
    ASSERT_TRUE(chosen);
    const std::string url =
        QUrl::fromLocalFile(QString::fromStdString(chosen->getFilePath())).toEncoded().toStdString();
    EXPECT_EQ(launched[0].second, std::vector<std::string>{url});
}

// The File menu's open-with lookup still waiting for the registry when the menus and the window go
// (the application quitting): the late answer reaches neither, nor the lists they held.
TEST_F(StripWindowTest, AWindowClosedWhileTheFileMenusOpenWithLookupWaitsIsLeftAlone) {
    AddJpegShot();
    Open(1);
    auto registry = std::make_shared<openwithtest::GatedJpegViewers>();
    UseMenuRegistry(registry);
    QMenu* file = OpenFileMenu();
    ASSERT_NE(file, nullptr);
    CloseMenu(*file);
    CloseWhileTheLookupWaits(registry);
}

// A click that deselects before it chooses: the window hears of the deselection after the click has
// chosen again, so neither a Shift-click range nor a click with the second pane active empties the
// preview. The panes, the counter, the window's copy of the selection and Convert follow the files
// chosen.
TEST_F(StripWindowTest, AClickThatDeselectsFirstKeepsThePreviewAndTheCommands) {
    Connect();
    const std::vector<std::string> names = AddShots(5);
    Open(names.size());
    PreviewPainView& container = window->previewPainWidget()->container();
    struct Case {
        const char* name;
        int32_t split;
        std::function<void()> click;
        std::vector<size_t> selected; // indices in the strip, the active file first
        std::vector<size_t> panes;    // the file each pane shows
    };
    const Case cases[] = {
        {"Shift-click range",
         0,
         [&] {
             ClickCell(1);
             ASSERT_TRUE(WaitUntil([&] { return Shows(ListedAt(1)) && Settled(); }));
             QTest::keyPress(&Strip(), Qt::Key_Shift);
             ClickCell(3, Qt::ShiftModifier);
             QTest::keyRelease(&Strip(), Qt::Key_Shift);
         },
         {1, 2, 3},
         {1}},
        {"click with the second pane active",
         3,
         [&] {
             ClickCell(0);
             ASSERT_TRUE(WaitUntil([&] { return Shows(ListedAt(0)) && Settled(); }));
             window->splitZoom().setSplitMode(3);
             ASSERT_TRUE(Settled());
             PreviewPaneWidget* second = window->previewPainWidget()->paneWidget(1);
             ASSERT_NE(second, nullptr);
             auto* scroller = second->findChild<QAbstractScrollArea*>();
             ASSERT_NE(scroller, nullptr);
             ASSERT_TRUE(WaitUntil([&] { return scroller->viewport()->isVisible(); }));
             QWidget* content = scroller->viewport();
             QTest::mouseClick(content, Qt::LeftButton, {}, content->rect().center());
             ASSERT_TRUE(WaitUntil([&] { return container.activePreviewIndex() == 1; }));
             ClickCell(4);
         },
         {4},
         {0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.click());
        std::vector<std::string> expected;
        for (size_t index : c.selected)
            expected.push_back(ListedAt(index));
        EXPECT_TRUE(WaitUntil([&] {
            PreviewView* pane = container.getPreviewAtIndex(static_cast<int32_t>(c.panes.size()) - 1);
            return pane != nullptr && pane->currentfileID() == ListedAt(c.panes.back()) && Settled();
        }));
        EXPECT_EQ(container.splitMode(), c.split);
        for (size_t pane = 0; pane < c.panes.size(); ++pane) {
            PreviewView* view = container.getPreviewAtIndex(static_cast<int32_t>(pane));
            ASSERT_NE(view, nullptr) << pane;
            EXPECT_EQ(view->currentfileID(), ListedAt(c.panes[pane])) << "pane " << pane;
            EXPECT_TRUE(view->isShowEnableImage()) << "pane " << pane;
        }
        EXPECT_EQ(Selection(), expected);
        EXPECT_EQ(Strip().selectedNum(), static_cast<int64_t>(expected.size()));
        EXPECT_EQ(Owner().selectedThumbnailList.copySelectedList(), expected);
        EXPECT_TRUE(window->rawSettingPainView()->convertImageButton()->isEnabled());
    }
}

// The arrows read Shift from their own events. Each key event goes where the keyboard is at that
// moment, so the release of a Shift pressed in the strip may go elsewhere: after Shift+Tab and Tab,
// after a Ctrl+Shift shortcut whose dialog Escape closed, or when the arrows are typed in another
// view that hands them to the strip. Left, Left then steps to one file and the preview follows it;
// Shift+Left still extends the selection, and the preview stays.
TEST_F(StripWindowTest, ArrowsStepOneFileOnceShiftWentUpElsewhere) {
    Connect();
    const std::vector<std::string> names = AddShots(6);
    Open(names.size());
    QWidget* settings = window->rawSettingPainView()->settingWidget()->tableView();
    QWidget* outline = nullptr;
    for (LeftPainOutlineView* view : window->findChildren<LeftPainOutlineView*>())
        if (view->isVisible() && (view->focusPolicy() & Qt::TabFocus) != 0)
            outline = view;
    ASSERT_NE(outline, nullptr);
    const auto inStrip = [&] {
        QWidget* focused = QApplication::focusWidget();
        return focused == &Strip() || Strip().isAncestorOf(focused);
    };
    const auto leftLeft = [&] {
        Type(Qt::Key_Left);
        Type(Qt::Key_Left);
    };
    struct Case {
        const char* name;
        std::function<void()> keys;
        std::vector<size_t> selected; // indices in the strip, the active file first
    };
    const Case cases[] = {
        {"Shift+Tab, Tab, Left, Left",
         [&] {
             Type(Qt::Key_Backtab, Qt::ShiftModifier);
             ASSERT_FALSE(inStrip());
             Type(Qt::Key_Tab);
             ASSERT_TRUE(inStrip());
             leftLeft();
         },
         {2}},
        {"Ctrl+Shift+S, Escape, Left, Left",
         [&] {
             bool typed = false;
             dialogs.whileChoosingFolder = [&] {
                 typed = true;
                 QTest::keyRelease(KeyboardFocus(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
                 Type(Qt::Key_Escape);
                 EXPECT_EQ(QApplication::activeModalWidget(), nullptr)
                     << "Escape left the folder dialog open";
             };
             QTest::keyPress(KeyboardFocus(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
             dialogs.whileChoosingFolder = nullptr;
             ASSERT_TRUE(typed) << "no folder dialog";
             ASSERT_TRUE(Settled());
             // The window manager gives the keyboard back to the window, whose focus is where it was.
             window->activateWindow();
             ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
             ASSERT_TRUE(inStrip());
             leftLeft();
         },
         {2}},
        {"Left, Left in an information list",
         [&] {
             ASSERT_TRUE(ShiftTabTo(outline));
             leftLeft();
         },
         {2}},
        {"Left, Left in the settings table",
         [&] {
             ASSERT_TRUE(ShiftTabTo(settings));
             leftLeft();
         },
         {2}},
        {"Shift+Left", [&] { Type(Qt::Key_Left, Qt::ShiftModifier); }, {4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A click on the active file changes nothing: another file is clicked first, at the strip's
        // start.
        QTest::keyClick(&Strip(), Qt::Key_Home);
        for (const int64_t index : {0, 4}) {
            ASSERT_TRUE(WaitUntil([&] { return Cell(index) != nullptr; }));
            ClickCell(index);
            ASSERT_TRUE(WaitUntil([&] { return Shows(ListedAt(static_cast<size_t>(index))) && Settled(); }));
        }
        ASSERT_EQ(Selection(), std::vector<std::string>{ListedAt(4)});
        ASSERT_NO_FATAL_FAILURE(c.keys());
        std::vector<std::string> expected;
        for (size_t index : c.selected)
            expected.push_back(ListedAt(index));
        EXPECT_TRUE(WaitUntil([&] { return Selection() == expected && Settled(); }));
        EXPECT_EQ(Selection(), expected);
        EXPECT_EQ(Strip().selectedNum(), static_cast<int64_t>(expected.size()));
        EXPECT_TRUE(WaitUntil([&] { return Shows(expected.front()); })) << "the preview shows another file";
    }
}

// The strip pane alone over the real registry, its waits for the core serving the event loop as in
// the application.
class StripPaneTest : public apptest::WindowControllerTest {
protected:
    void SetUp() override {
        WindowControllerTest::SetUp();
        pane = std::make_unique<ThumbnailPainView>(dispatcher);
        pane->setToolDocServices({[this] {
                                      if (beforeLookups)
                                          std::exchange(beforeLookups, nullptr)();
                                      return 0x408003u;
                                  },
                                  {},
                                  {},
                                  {}});
    }
    void TearDown() override {
        pane.reset();
        apptest::SettleBackground(dispatcher);
        ControllerTest::TearDown();
    }
    // The pane has placed what it shows.
    void Settle() {
        apptest::SettleBackground(dispatcher);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QtDispatcher dispatcher{2};
    std::unique_ptr<ThumbnailPainView> pane;
    // Runs once, when the pane next reads the filter condition: just before a cell's lookups.
    std::function<void()> beforeLookups;
};

// A thumbnail reader holds the registry while a shorter list is posted, as while a folder loads. A
// step that waits for the registry serves the event loop, where the new list replaces the one the
// step was reading: it goes on with the list it started with.
TEST_F(StripPaneTest, AStepWaitingForTheRegistryKeepsTheListItStartedWith) {
    // The holder waits inside its visit of a record.
    AddRaw("P1010001.ORW");
    const rawgen::Bytes jpegBytes = rawgen::PreviewJpeg(Convertible());
    rcnvtest::WriteText(images.path / "P1010002.JPG", std::string(jpegBytes.begin(), jpegBytes.end()));
    const std::string jpeg = Register("P1010002.JPG");
    // IDs of the JPEG's length, each its own allocation, beside the two the registry knows.
    const auto Listed = [&](size_t count) {
        std::vector<std::string> shown;
        for (size_t i = 0; i < count; ++i) {
            const std::string number = std::to_string(1000000 + i);
            shown.push_back(jpeg.substr(0, jpeg.size() - number.size()) + number);
        }
        return shown;
    };
    const auto item = std::make_shared<ThumbnailItem>();
    item->setFileID(jpeg);
    std::string tooltip;
    struct Case {
        const char* name;
        std::vector<std::string> shown;
        // The registry is taken before the step, or just after the step's first lookup.
        bool heldBefore;
        std::function<void()> step;
        std::function<void(const std::vector<std::string>& shown)> expect;
    };
    // The cell's link edge looks up the file after its own. The long list gives the holder time
    // to take the registry between the two lookups.
    std::vector<std::string> linked = Listed(200000);
    linked[linked.size() - 2] = jpeg;
    const Case cases[] = {
        {"link edge", linked, false, [&] { pane->delegateTumbnailItemSetItemState(item.get()); },
         [&](const std::vector<std::string>&) { EXPECT_EQ(item->fileID(), jpeg); }},
        {"arrow step", Listed(12), true,
         [&] {
             pane->setSelectedFileIDList({pane->getFileIDList().back()});
             pane->doPressKeySelectEvent(ThumbnailPainView::kKeyLeft, false);
         },
         [&](const std::vector<std::string>& shown) {
             EXPECT_EQ(pane->getSelectedFileIDList(), std::vector<std::string>{shown[10]});
         }},
        {"Shift-click range", Listed(12), true,
         [&] {
             const std::vector<std::string> shown = pane->getFileIDList();
             pane->setSelectedFileIDList({shown[2]});
             pane->delegateThumbnailItemMouseDown(nullptr, shown[11], ThumbnailItem::kShift);
         },
         [&](const std::vector<std::string>& shown) {
             EXPECT_EQ(pane->getSelectedFileIDList(),
                       std::vector<std::string>(shown.begin() + 2, shown.end()));
         }},
        {"rating tooltip", Listed(12), true, [&] { tooltip = pane->ratingTooltip(0x408003); },
         [&](const std::vector<std::string>& shown) {
             pane->setDataSource(shown, ThumbnailListReason::Update);
             EXPECT_EQ(tooltip, pane->ratingTooltip(0x408003));
         }},
    };
    FileController& registry = *controller.GetFileController();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pane->setSelectedFileIDList({});
        pane->setDataSource(c.shown, ThumbnailListReason::Update);
        const std::vector<std::string> shorter(c.shown.begin(), c.shown.begin() + 3);
        std::optional<apptest::RegistryHold> hold;
        bool posted = false;
        const auto postShorter = [&] {
            dispatcher.PostToMain([&] {
                pane->setDataSource(shorter, ThumbnailListReason::Update);
                posted = true;
                hold->release();
            });
        };
        if (c.heldBefore) {
            Settle();
            hold.emplace(registry);
            postShorter();
        } else {
            // The holder's thread sleeps until it is woken, and takes the registry well after the
            // first lookup and well before the second.
            hold.emplace(registry, std::chrono::microseconds(200), postShorter);
            Settle();
            beforeLookups = [&] { hold->take(); };
        }
        c.step();
        ASSERT_TRUE(apptest::PumpUntil([&] { return posted; }));
        hold.reset();
        EXPECT_EQ(pane->getFileIDList(), shorter);
        c.expect(c.shown);
        Settle();
    }
}

// A cell's selection holds the folder observer while the window hears of it. The hold is counted:
// the click's end leaves a job's own hold in place.
TEST_F(StripPaneTest, ACellSelectionHoldsTheFolderObserverAndLeavesAJobsHold) {
    class HeldAtSelect : public ThumbnailPainViewDelegate {
    public:
        explicit HeldAtSelect(ThreadObserveFile& observer) : m_observer(observer) {}
        std::vector<bool> held;
        void delegateThumbnailPainDidSelect(ThumbnailPainView*, const std::string&) override {
            held.push_back(m_observer.IsObserveHeld());
        }

    private:
        ThreadObserveFile& m_observer;
    };
    ThreadObserveFile& observer = *controller.GetThreadObserveFile();
    HeldAtSelect recorder(observer);
    pane->setDelegate(&recorder);
    const std::vector<std::string> shown = {"first", "second"};
    pane->setDataSource(shown, ThumbnailListReason::Update);
    pane->delegateThumbnailItemSelect(nullptr, shown[0], true);
    EXPECT_EQ(recorder.held, std::vector<bool>{true});
    EXPECT_FALSE(observer.IsObserveHeld());
    PauseToken job = observer.HoldObserveToken();
    pane->delegateThumbnailItemSelect(nullptr, shown[1], true);
    pane->delegateThumbnailItemSelect(nullptr, shown[1], false);
    EXPECT_TRUE(observer.IsObserveHeld()) << "a click ended the job's hold";
    job.Release();
    EXPECT_FALSE(observer.IsObserveHeld());
    pane->setDelegate(nullptr);
}

// A click, key or range that deselects first tells the window the selection is empty only when it
// stays so, and never while it is choosing again: the lookups of a clicked cell serve the event loop
// (every lock entry does in the served entry). A step that chose again with its own report leaves
// the deselection unreported; a range, which makes none, reports it with the range selected.
TEST_F(StripPaneTest, ADeselectionIsReportedOnlyWhenTheSelectionStaysEmpty) {
    class Deselections : public ThumbnailPainViewDelegate {
    public:
        explicit Deselections(ThumbnailPainView& pane) : m_pane(pane) {}
        // The selection's size at each deselection report.
        std::vector<size_t> sizes;
        void delegateThumbnailPainDidDeSelect(ThumbnailPainView*, const std::string&) override {
            sizes.push_back(m_pane.getSelectedFileIDList().size());
        }

    private:
        ThumbnailPainView& m_pane;
    };
    Deselections recorder(*pane);
    pane->setDelegate(&recorder);
    const std::vector<std::string> shown = {"id0", "id1", "id2", "id3", "id4", "id5"};
    pane->setDataSource(shown, ThumbnailListReason::Update);
    const auto ClickCell = [&](size_t index, uint32_t flags) {
        const auto item = std::make_shared<ThumbnailItem>();
        item->setFileID(shown[index]);
        item->setDelegate(pane.get());
        item->updateSelected(pane->getSelectedFileIDList() == std::vector<std::string>{shown[index]});
        item->setActive(item->isSelected());
        item->mouseUp(flags);
    };
    struct Case {
        const char* name;
        std::function<void()> step;
        std::vector<std::string> selected;
        std::vector<size_t> reported;
    };
    const Case cases[] = {
        {"click", [&] { ClickCell(4, 0); }, {"id4"}, {}},
        {"arrow step",
         [&] { pane->doPressKeySelectEvent(ThumbnailPainView::kKeyRight, false); },
         {"id2"},
         {}},
        {"Shift-click range", [&] { ClickCell(3, ThumbnailItem::kShift); }, {"id1", "id2", "id3"}, {3}},
        {"Command-click on the active file", [&] { ClickCell(1, ThumbnailItem::kCommand); }, {}, {0}},
        {"click on the background", [&] { pane->paneMouseUp(0); }, {}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pane->setSelectedFileIDList({"id1"});
        recorder.sizes.clear();
        c.step();
        Settle();
        EXPECT_EQ(pane->getSelectedFileIDList(), c.selected);
        EXPECT_EQ(recorder.sizes, c.reported);
    }
    pane->setDelegate(nullptr);
}

// A pop-up menu is freed once its action has returned, never inside it, whatever main-thread wait
// the action meets: a lock entry's pass, a busy lock, the wait for the background jobs, for the
// settings queue, or for the strip's last passes. Each wait serves what was posted meanwhile.
TEST_F(StripPaneTest, APopUpMenuIsFreedOnlyAfterItsActionHasWaited) {
    // While the action runs: whether the menu's deferred delete came, or the menu went. A delete that
    // comes then is held back, so that the fault shows as a failure rather than as a crash.
    class ActionWatch : public QObject, public ThumbnailPainViewDelegate {
    public:
        std::function<void()> wait;
        bool running = false;
        bool deleteInside = false;
        bool destroyedInside = false;
        bool servedInside = false;
        bool served = false;
        void watch(QMenu* menu) {
            menu->installEventFilter(this);
            connect(menu, &QObject::destroyed, this,
                    [this] { destroyedInside = destroyedInside || running; });
        }
        void didSelectPopupEntry(ThumbnailPainView*, const ThumbnailPopupEntry&) override {
            QTimer::singleShot(0, this, [this] { served = true; });
            running = true;
            wait();
            running = false;
            servedInside = served;
        }

    protected:
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() != QEvent::DeferredDelete || !running)
                return false;
            deleteInside = true;
            return true;
        }
    };
    const auto busyFor = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
    CriticalSection lock;
    struct Case {
        const char* name;
        std::function<void()> wait;
    };
    const Case cases[] = {
        {"a lock entry's pass", [] { Platform::RunFor(0); }},
        {"a busy lock",
         [&] {
             std::atomic<bool> held{false};
             std::thread holder([&] {
                 const CriticalSectionLock locked(lock);
                 held = true;
                 busyFor();
             });
             while (!held.load())
                 std::this_thread::yield();
             { const CriticalSectionLock locked(lock); }
             holder.join();
         }},
        {"the background jobs",
         [&] {
             dispatcher.PostToBackground(busyFor);
             dispatcher.WaitForBackground();
         }},
        {"the settings queue",
         [&] {
             SerialRawSettingExecutor::Process().Submit(busyFor);
             SerialRawSettingExecutor::Process().drain();
         }},
        {"the strip's last passes",
         [&] {
             ThumbnailPainView other(dispatcher);
             dispatcher.PostToBackground(busyFor);
             other.stopStrip();
         }},
    };
    ThumbnailPopupEntry entry;
    entry.action = ThumbnailPopupEntry::Action::Sort;
    entry.title = "Sort";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionWatch watch;
        watch.wait = c.wait;
        pane->setDelegate(&watch);
        pane->popUpMenu(ThumbnailMenuButton::Sort, {entry});
        QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        watch.watch(menu);
        ASSERT_EQ(menu->actions().size(), 1);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().front()).center());
        pane->setDelegate(nullptr);
        EXPECT_TRUE(watch.servedInside) << "the wait served nothing";
        EXPECT_FALSE(watch.deleteInside) << "the menu's deferred delete came while its action ran";
        EXPECT_FALSE(watch.destroyedInside) << "the menu went while its action ran";
        if (watch.deleteInside)
            delete menu.data();
        EXPECT_TRUE(apptest::PumpUntil([&] { return menu.isNull(); })) << "the menu was never freed";
    }
}

// A file shown and selected vanishes from the folder: the list rebuilt without it empties the
// selection, and the settings panel's Save Profile, Copy to Camera and Convert go off with it; a
// click on Save Profile then asks nothing.
TEST_F(StripWindowTest, ThePanelsCommandsGoOffWhenTheSelectedFileVanishes) {
    Connect();
    const std::vector<std::string> names = AddShots(2);
    Open(names.size());
    RawSettingPainView& panel = *window->rawSettingPainView();
    QPushButton* save = panel.saveCustomProfileBtn();
    QPushButton* copy = panel.profileWidget()->customSettingsCopyBtn();
    QPushButton* convert = panel.convertImageButton();
    ASSERT_TRUE(save->isEnabled());
    ASSERT_TRUE(copy->isEnabled());
    ASSERT_TRUE(convert->isEnabled());

    ASSERT_EQ(Selection().size(), 1u);
    std::string shown;
    {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(Selection()[0]));
        ASSERT_TRUE(info);
        shown = info->getFilePath();
    }
    fs::remove(shown);
    ASSERT_TRUE(WaitUntil([&] { return Strip().itemCount() == 1 && Selection().empty(); }))
        << Strip().itemCount() << " listed, " << Selection().size() << " selected";
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(convert->isEnabled());
    const size_t asked = dialogs.ran.size();
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(dialogs.ran.size(), asked);
}

// Show in File Manager from a cell's menu: when nothing could show the file the user is told so;
// a file shown says nothing.
TEST_F(StripWindowTest, ShowInFileManagerSaysWhenNothingCouldShowTheFile) {
    const std::vector<std::string> names = AddShots(1);
    Open(names.size());
    auto* list = dynamic_cast<MainWindowThumbnailList*>(&Owner().thumbnailListCommands());
    ASSERT_NE(list, nullptr);
    const auto failures = [&] {
        return std::count_if(dialogs.shown.begin(), dialogs.shown.end(), [](const DialogRequest& request) {
            return request.messageKey == "ERROR_ALERT_MESSAGE_REVEAL_FAILED";
        });
    };
    std::vector<std::string> revealed;
    for (const bool shows : {true, false}) {
        SCOPED_TRACE(shows ? "shown" : "not shown");
        revealed.clear();
        list->setRevealer([&](const std::vector<std::string>& paths, const std::string&) {
            revealed = paths;
            return shows;
        });
        ChooseFromCellMenu(0, 6);
        ASSERT_TRUE(WaitUntil([&] { return !revealed.empty(); }));
        EXPECT_EQ(revealed, std::vector<std::string>{(images.path / names[0]).string()});
        EXPECT_TRUE(WaitUntil([&] { return failures() == (shows ? 0 : 1); }));
        ASSERT_TRUE(Settled());
    }
}

// A reload of the folder observer that has built its list and waits for the strip's lock, held
// here. Released, it shows its list unless a list built after it is shown.
class WaitingReload {
public:
    explicit WaitingReload(MainWindowController& owner) : m_host(*owner.notifyHost()) {
        m_host.lockThumbnailPainData();
        // The numbers taken here leave a gap for the reload's build, which holds the object lock
        // until its list is complete.
        uint64_t last = owner.nextThumbnailListNumber();
        m_thread = std::thread([this] {
            MainWindowNotifyCallback(NOTIFY_RELOAD_THUMBNAILS, &m_host, 0, 0, 0);
            m_ended = true;
        });
        m_built = apptest::PumpUntil(
            [&] {
                if (!m_built) {
                    const uint64_t next = owner.nextThumbnailListNumber();
                    m_built = std::exchange(last, next) + 1 < next;
                }
                return m_built;
            },
            20000);
        std::lock_guard built(owner.objectLock());
    }
    ~WaitingReload() { release(); }
    WaitingReload(const WaitingReload&) = delete;
    WaitingReload& operator=(const WaitingReload&) = delete;
    bool built() const { return m_built; }
    // The reload's step on the main thread runs in the events served here.
    bool release() {
        if (!m_thread.joinable())
            return m_ended;
        m_host.unlockThumbnailPainData();
        const bool ended = apptest::PumpUntil([&] { return m_ended.load(); }, 20000);
        if (ended)
            m_thread.join();
        else
            m_thread.detach();
        return ended;
    }

private:
    IMainWindowNotifyHost& m_host;
    std::thread m_thread;
    std::atomic<bool> m_ended{false};
    bool m_built = false;
};

// The strip shows lists in the order they were built, whatever order they arrive in: a reload built
// before a click on the ORW-only button and arriving after its list leaves the filter's files; one
// built after them shows its own.
TEST_F(StripWindowTest, AListBuiltBeforeTheShownOneNeverReplacesIt) {
    Connect();
    std::vector<std::string> names = AddShots(2);
    const rawgen::Bytes jpeg = rawgen::PreviewJpeg(Convertible());
    rcnvtest::WriteText(images.path / "P2020001.JPG", std::string(jpeg.begin(), jpeg.end()));
    Open(names.size() + 1);
    // The listed files' names, in name order.
    const auto listedNames = [&] {
        std::vector<std::string> listed;
        // A copy: the lookups below serve the event loop, where a new list may replace the strip's.
        const std::vector<std::string> fileIDs = Strip().getFileIDList();
        for (const std::string& fileID : fileIDs) {
            HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
            listed.push_back(info ? fs::path(info->getFilePath()).filename().string() : fileID);
        }
        std::sort(listed.begin(), listed.end());
        return listed;
    };
    ASSERT_EQ(listedNames(), (std::vector<std::string>{names[0], names[1], "P2020001.JPG"}));

    {
        WaitingReload reload(Owner());
        ASSERT_TRUE(reload.built());
        QTest::mouseClick(Strip().barButton(2), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return listedNames() == names; }));
        ASSERT_TRUE(reload.release());
    }
    ASSERT_TRUE(Settled());
    EXPECT_EQ(listedNames(), names) << "the reload built first replaced the filter's list";

    // A file registered while the observer rests, then a reload built after the filter's list.
    controller.GetThreadObserveFile()->PauseObserve();
    rcnvtest::WriteRaw(images.path / "P1010003.ORW", Convertible());
    Register("P1010003.ORW");
    names.push_back("P1010003.ORW");
    {
        WaitingReload reload(Owner());
        ASSERT_TRUE(reload.built());
        ASSERT_TRUE(reload.release());
    }
    ASSERT_TRUE(Settled());
    EXPECT_EQ(listedNames(), names);
    controller.GetThreadObserveFile()->ResumeObserve();
    // The layout keeps the filter for the tests after this one: every file again.
    QTest::mouseClick(Strip().barButton(2), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return listedNames().size() == names.size() + 1; }));
    ASSERT_TRUE(Settled());
}

} // namespace

} // namespace thumbnailstrip_test
