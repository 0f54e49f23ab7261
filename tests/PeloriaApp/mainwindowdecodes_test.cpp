// Pictures the strip, the preview and the panes decode, in the window over the real core and the
// simulated camera: a drag of a cell not read yet decodes nothing on the main thread, Ctrl+Q stops
// the strip's decodes rather than wait for them, a step past a file stops its preview decode, a large
// camera JPEG is shown with crop offered, decoded at the size shown at fit and whole at 1:1, one above
// the pixel limit shows its reduced picture at 1:1 with the zoom held below, a file refused for its
// bytes is decoded once on every road, and a folder chosen in the tree reads again a file that gave
// no picture.
#include "PhotographerWindowTest.h"

#include <QComboBox>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "Common/ImageDecoder.h"
#include "JpegFixture.h"
#include "JpegScanForms.h"
#include "Views/LeftPain/ImageInformationpain/ImageInformationpain.h"
#include "Views/PreviewPain/PreviewModes.h"
#include "Views/ThumbnailPain/ThumbnailImageView.h"
#include "Views/ThumbnailPain/ThumbnailReader.h"

namespace mainwindowdecodes_test {

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

// Every decode the decoder starts: on the main thread counted, off it counted by the size of its
// bytes and, for the sizes held, held at its start until let go.
struct Decodes {
    std::mutex lock;
    std::condition_variable changed;
    std::set<size_t> held;
    bool holding = false;
    int onMainThread = 0;
    int holdingNow = 0;
    std::multiset<size_t> started;
    // Set as Ctrl+Q is pressed: decodes started afterwards.
    bool quitPressed = false;
    int startedAfterQuit = 0;
    // The first decode off the main thread of bytes of this size once set: its progress calls
    // counted, the first held until let go.
    size_t watchedSize = 0;
    const uint8_t* watchedData = nullptr;
    int watchedCalls = 0;

    static Decodes& Instance() {
        static Decodes decodes;
        return decodes;
    }
    static void Watch(const uint8_t* data, size_t size) {
        Decodes& d = Instance();
        std::unique_lock<std::mutex> guard(d.lock);
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++d.onMainThread;
            return;
        }
        d.started.insert(size);
        d.startedAfterQuit += d.quitPressed ? 1 : 0;
        if (d.watchedSize != 0 && size == d.watchedSize && d.watchedData == nullptr)
            d.watchedData = data;
        if (d.held.count(size) == 0)
            return;
        ++d.holdingNow;
        d.changed.notify_all();
        d.changed.wait(guard, [&] { return !d.holding; });
        --d.holdingNow;
        d.changed.notify_all();
    }
    static void Progress(const uint8_t* data, int) {
        Decodes& d = Instance();
        std::unique_lock<std::mutex> guard(d.lock);
        if (data != d.watchedData)
            return;
        if (++d.watchedCalls > 1)
            return;
        d.changed.notify_all();
        d.changed.wait(guard, [&] { return !d.holding; });
    }
    void watch(size_t size) {
        std::lock_guard<std::mutex> guard(lock);
        watchedSize = size;
        watchedData = nullptr;
        watchedCalls = 0;
        holding = true;
    }
    void reset(std::set<size_t> sizes) {
        std::lock_guard<std::mutex> guard(lock);
        held = std::move(sizes);
        holding = !held.empty();
        onMainThread = 0;
        holdingNow = 0;
        started.clear();
        quitPressed = false;
        startedAfterQuit = 0;
        watchedSize = 0;
        watchedData = nullptr;
        watchedCalls = 0;
    }
    void letGo() {
        std::lock_guard<std::mutex> guard(lock);
        holding = false;
        changed.notify_all();
    }
    template <class T> T read(T Decodes::*field) {
        std::lock_guard<std::mutex> guard(lock);
        return this->*field;
    }
};

// A folder removed with everything in it when the object ends.
struct MadeFolder {
    explicit MadeFolder(fs::path path) : path(std::move(path)) { fs::create_directories(this->path); }
    ~MadeFolder() {
        std::error_code error;
        fs::remove_all(path, error);
    }
    fs::path path;
};

// The main window under the application's delegate and menu: Ctrl+Q quits as in the application.
class DecodesTest : public apptest::WithApplicationMenu<apptest::PhotographerWindowTest, QtDialogService,
                                                        apptest::QuitMenu> {
protected:
    void SetUp() override {
        WithApplicationMenu::SetUp();
        Decodes::Instance().reset({});
        ImageDecoder::SetDecodeWatch(&Decodes::Watch);
        ImageDecoder::SetProgressWatch(&Decodes::Progress);
    }
    void WindowMade() override {
        WithApplicationMenu::WindowMade();
        menu->window = window.get();
    }
    void TearDown() override {
        Decodes::Instance().letGo();
        if (m_quit) {
            EndQuitWindow();
        }
        WithApplicationMenu::TearDown();
        ImageDecoder::SetDecodeWatch(nullptr);
        ImageDecoder::SetProgressWatch(nullptr);
    }

    // JPEGs of `scans` scans (a baseline one for fewer than 2) in the image folder, each of another
    // size in bytes; their file IDs by size.
    std::map<size_t, std::string> AddJpegs(int count, int scans, const std::string& stem) {
        std::map<size_t, std::string> bySize;
        for (int i = 0; i < count; ++i) {
            testsupport::JpegOptions options;
            options.width = 640 + 16 * i;
            options.height = 480;
            options.sampling = testsupport::Sampling::S444;
            if (scans > 1)
                options.scans = testsupport::jpegforms::Progression(scans);
            const Bytes jpeg = testsupport::EncodeJpeg(options);
            const std::string name = stem + std::to_string(i) + ".JPG";
            rcnvtest::WriteBytes(images.path / name, jpeg);
            EXPECT_EQ(bySize.count(jpeg.size()), 0u);
            bySize[jpeg.size()] = MakeFileID(images.path.string(), name);
        }
        return bySize;
    }
    static std::set<size_t> Sizes(const std::map<size_t, std::string>& bySize) {
        std::set<size_t> sizes;
        for (const auto& [size, id] : bySize)
            sizes.insert(size);
        return sizes;
    }
    // The point of the cell in the window, scrolled into the strip's view as the user does.
    bool CellPoint(const std::string& fileID, QPoint& at) {
        auto* scroller = window->findChild<QAbstractScrollArea*>("thumbnailScrollView");
        if (scroller == nullptr)
            return false;
        return WaitUntil([&] {
            ThumbnailItemContentView* cell = Cell(fileID);
            if (cell == nullptr)
                return false;
            const QRect inView(cell->mapTo(scroller->viewport(), QPoint(0, 0)), cell->size());
            if (!scroller->viewport()->rect().contains(inView)) {
                scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->value() +
                                                          inView.left());
                return false;
            }
            at = cell->mapTo(window.get(), cell->rect().center() - QPoint(0, 10));
            QWidget* under = window->childAt(at);
            return under == cell || cell->isAncestorOf(under);
        });
    }
    void ClickCell(const std::string& fileID) {
        QPoint at;
        ASSERT_TRUE(CellPoint(fileID, at)) << "the cell is not in view";
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    }
    // Once a reader is inside a held decode, the strip is scrolled to its end, as the user does:
    // the files shown there ask too, until every reader holds one.
    bool EveryReaderHeld() {
        Decodes& decodes = Decodes::Instance();
        if (!WaitUntil([&] { return decodes.read(&Decodes::holdingNow) > 0; }))
            return false;
        auto* scroller = window->findChild<QAbstractScrollArea*>("thumbnailScrollView");
        if (scroller == nullptr)
            return false;
        scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
        return WaitUntil([&] { return decodes.read(&Decodes::holdingNow) == ThumbnailReader::kThreadCount; });
    }
    // A cell in view whose file no reader has begun; empty when there is none.
    std::string UnreadCellInView(const std::map<size_t, std::string>& bySize) {
        const std::multiset<size_t> started = Decodes::Instance().read(&Decodes::started);
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            auto* cell = dynamic_cast<ThumbnailItemContentView*>(widget);
            if (cell == nullptr || !cell->isVisible())
                continue;
            for (const auto& [size, id] : bySize)
                if (id == cell->fileID() && started.count(size) == 0)
                    return id;
        }
        return {};
    }
    ThumbnailImageView* CellPicture(const std::string& fileID) {
        ThumbnailItemContentView* cell = Cell(fileID);
        return cell != nullptr ? cell->thumbnailImageView() : nullptr;
    }

    bool m_quit = false;
};

// A drag of a cell whose file the strip has not read, while every reader is inside a decode of the
// strip: the drag begins with the picture the strip has, and nothing is decoded on the main thread.
TEST_F(DecodesTest, ADragOfACellNotReadDecodesNothingOnTheMainThread) {
    const std::map<size_t, std::string> jpegs = AddJpegs(12, 12, "S");
    Decodes& decodes = Decodes::Instance();
    decodes.reset(Sizes(jpegs));
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, {}, static_cast<int>(jpegs.size())));
    ASSERT_TRUE(EveryReaderHeld()) << "the strip's readers are not all decoding";
    std::string unread;
    // The strip may have reached every cell in view before its readers were all held: then there is
    // no unread cell to drag.
    if (!WaitUntil([&] { return !(unread = UnreadCellInView(jpegs)).empty(); }))
        GTEST_SKIP() << "no cell in view is left unread";
    QPoint at;
    ASSERT_TRUE(CellPoint(unread, at));
    const int mainBefore = decodes.read(&Decodes::onMainThread);

    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseMove(window->windowHandle(), at + QPoint(12, 4));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at + QPoint(12, 4));

    // A drag, not a click: the release chose no file.
    EXPECT_TRUE(Settled());
    EXPECT_FALSE(Owner().selectedThumbnailList.containsObject(unread)) << "the press was taken as a click";
    EXPECT_EQ(decodes.read(&Decodes::onMainThread), mainBefore) << "the drag decoded on the main thread";
    decodes.letGo();
}

// Ctrl+Q while the strip's readers decode and more files wait: the window leaves the screen at once,
// no waiting file's decode starts after the press, the reads under way give up (nothing kept), and
// the window's teardown ends.
TEST_F(DecodesTest, CtrlQStopsTheStripsDecodesUnderWayAndWaiting) {
    const std::map<size_t, std::string> jpegs = AddJpegs(12, 16, "R");
    Decodes& decodes = Decodes::Instance();
    decodes.reset(Sizes(jpegs));
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, {}, static_cast<int>(jpegs.size())));
    ASSERT_TRUE(EveryReaderHeld()) << "the strip's readers are not all decoding";
    ThumbnailReader* reader = ThumbnailReader::GetInstance();
    ASSERT_NE(reader, nullptr);
    // The middle of the strip shown too: its files wait for a reader.
    auto* scroller = window->findChild<QAbstractScrollArea*>("thumbnailScrollView");
    ASSERT_NE(scroller, nullptr);
    scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum() / 2);
    ASSERT_TRUE(WaitUntil([&] { return reader->requestQue().count() > 0; })) << "no file waits for a reader";
    ASSERT_TRUE(window->isVisible());
    {
        std::lock_guard<std::mutex> guard(decodes.lock);
        decodes.quitPressed = true;
    }
    m_quit = true;
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(controller.IsClosing()) << "Ctrl+Q did not quit";
    EXPECT_FALSE(window->isVisible()) << "the window stays on the screen while it is torn down";
    decodes.letGo();
    ASSERT_TRUE(WaitUntil([&] { return host.count("terminate") == 1; }, 60000));
    // The menu bar goes before the window it is bound to, as in the application.
    host.menu = nullptr;
    menu.reset();
    window.reset();
    EXPECT_EQ(decodes.read(&Decodes::startedAfterQuit), 0) << "a waiting file was decoded after Ctrl+Q";
    EXPECT_EQ(reader->requestQue().count(), 0);
    for (const auto& [size, id] : jpegs)
        EXPECT_TRUE(reader->findCacheImage(id).isNull()) << "a read under way went on to its end";
}

// Right pressed while the preview decodes a large progressive JPEG: that decode gives up at its next
// progress call, and the next file is shown without waiting for it.
TEST_F(DecodesTest, RightDuringAPreviewDecodeStopsItAndShowsTheNextFile) {
    const Bytes large = testsupport::EncodeJpeg(
        {.width = 2400, .height = 1600, .sampling = testsupport::Sampling::S444, .progressive = true});
    rcnvtest::WriteBytes(images.path / "Q0.JPG", large);
    rcnvtest::WriteBytes(images.path / "Q1.JPG", testsupport::EncodeJpeg({.width = 640, .height = 480}));
    const std::string largeID = MakeFileID(images.path.string(), "Q0.JPG");
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, {}, 2));
    const std::vector<std::string> listed = Strip().getFileIDList();
    const auto at = std::find(listed.begin(), listed.end(), largeID);
    ASSERT_TRUE(at != listed.end() && at + 1 != listed.end()) << "no file follows the large one";
    const std::string next = *(at + 1);
    // The strip decodes the picture too, at its cell's size: its read ends before the preview's
    // decode is the one watched. The wait sleeps between its looks, as the window's event loop
    // does: on one core the strip's reader, at idle priority, runs only then.
    ThumbnailReader* reader = ThumbnailReader::GetInstance();
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader->findCacheImage(largeID).isNull(); }, 60000))
        << "the strip did not read the large file";
    Decodes& decodes = Decodes::Instance();
    decodes.watch(large.size());
    ASSERT_NO_FATAL_FAILURE(ClickCell(largeID));
    ASSERT_TRUE(WaitUntil([&] { return decodes.read(&Decodes::watchedCalls) == 1; }))
        << "the preview does not decode the large file";

    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);
    ASSERT_TRUE(WaitUntil([&] { return Strip().getSelectedFileIDList() == std::vector<std::string>{next}; }))
        << "Right did not step";
    // The preview takes the step when its turn on the main thread comes, which may follow the strip's.
    ASSERT_TRUE(WaitUntil([&] { return Owner().reservedFileID() == next; }))
        << "the preview was not asked for the next file";
    decodes.letGo();

    EXPECT_TRUE(WaitUntil([&] { return Pane()->currentfileID() == next && Settled(); }, 60000))
        << "the next file is not shown";
    EXPECT_EQ(decodes.read(&Decodes::watchedCalls), 1) << "the decode of the file stepped past went on";
}

// A baseline camera JPEG of 7360 x 4912 opened from its cell: the preview shows it, crop is offered,
// and the histogram and the information pane take it.
TEST_F(DecodesTest, ALargeCameraJpegIsShownWithCropOffered) {
    testsupport::JpegOptions options;
    options.width = 7360;
    options.height = 4912;
    options.quality = 75;
    rcnvtest::WriteBytes(images.path / "LARGE.JPG", testsupport::EncodeJpeg(options));
    const std::string large = MakeFileID(images.path.string(), "LARGE.JPG");
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, {}, 1));
    ASSERT_NO_FATAL_FAILURE(ClickCell(large));
    ASSERT_TRUE(WaitUntil([&] { return Pane()->currentfileID() == large && Settled(); }, 60000));
    EXPECT_TRUE(Pane()->isShowEnableImage()) << "the preview shows no picture";
    EXPECT_FALSE(Buttons().cropBtn.hidden) << "crop is not offered";
    EXPECT_TRUE(Owner().availability().isActiveImageSupportedCrop());
    const std::shared_ptr<HIstogramPainView> histogram =
        window->photoInfoOutLineView()->list().histogramPainView();
    ASSERT_NE(histogram, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return histogram->histogramView().imageWidth > 0 && Settled(); }))
        << "the histogram stays empty";
    const ImageInformationpain& information = *window->photoInfoOutLineView()->list().imageInformationPain();
    EXPECT_TRUE(WaitUntil([&] { return !information.tableValueList().empty(); }))
        << "the information pane is empty";
}

// A baseline camera JPEG of 7360 x 4912 at fit: its picture is decoded at the size the pane shows
// it, off the main thread, while the pane lays it out, crops it and the histogram reads it in the
// file's pixels. At 1:1 it is decoded whole, off the main thread, and replaces the smaller picture.
TEST_F(DecodesTest, ALargeJpegIsDecodedAtTheSizeShownAtFitAndWholeAt1To1) {
    const QSize whole(7360, 4912);
    testsupport::JpegOptions options;
    options.width = whole.width();
    options.height = whole.height();
    options.quality = 75;
    const Bytes bytes = testsupport::EncodeJpeg(options);
    rcnvtest::WriteBytes(images.path / "LARGE.JPG", bytes);
    const std::string large = MakeFileID(images.path.string(), "LARGE.JPG");
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, {}, 1));
    ASSERT_NO_FATAL_FAILURE(ClickCell(large));
    ASSERT_TRUE(WaitUntil([&] { return Pane()->currentfileID() == large && Settled(); }, 60000));
    ASSERT_TRUE(Pane()->isShowEnableImage()) << "the preview shows no picture";
    ASSERT_EQ(Pane()->geometry().currentScaleValue, kZoomStepFit);
    Decodes& decodes = Decodes::Instance();

    // At fit: no more pixels than the pane has, laid out at the file's size.
    const QSize atFit = Pane()->shownImage().size();
    const double ratio = window->previewPainWidget()->paneWidget(0)->devicePixelRatioF();
    const PreviewRect content = Pane()->geometry().contentBounds;
    EXPECT_LE(atFit.width(), std::ceil(content.width * ratio) + 1);
    EXPECT_LE(atFit.height(), std::ceil(content.height * ratio) + 1);
    EXPECT_LT(atFit.width(), whole.width()) << "the picture was decoded whole at fit";
    EXPECT_EQ(Pane()->picture().wholeSize, whole);
    EXPECT_DOUBLE_EQ(Pane()->geometry().imageSize.width, whole.width());
    EXPECT_DOUBLE_EQ(Pane()->geometry().imageSize.height, whole.height());
    const std::shared_ptr<HIstogramPainView> histogram =
        window->photoInfoOutLineView()->list().histogramPainView();
    ASSERT_NE(histogram, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return histogram->histogramView().imageWidth > 0 && Settled(); }))
        << "the histogram stays empty";
    EXPECT_LE(histogram->histogramView().imageWidth, atFit.width());

    // Crop offered and taken at fit: its frame is in the file's pixels.
    EXPECT_FALSE(Buttons().cropBtn.hidden) << "crop is not offered";
    ASSERT_NO_FATAL_FAILURE(Click(ToolbarControl(&ToolbarControls::cropBtn)));
    ASSERT_TRUE(WaitUntil([&] { return Owner().getProcessingStatus() == ProcessingStatusCropMode; }))
        << "crop mode did not begin";
    EXPECT_TRUE(Buttons().cropBtn.on);
    const PreviewRect frame = Pane()->getCropArea();
    EXPECT_GT(frame.width, atFit.width());
    EXPECT_LE(frame.x + frame.width, whole.width() + 1e-6);
    EXPECT_LE(frame.y + frame.height, whole.height() + 1e-6);
    EXPECT_GT(frame.width * frame.height, 0.5 * whole.width() * whole.height());
    ASSERT_NO_FATAL_FAILURE(Click(ToolbarControl(&ToolbarControls::cropBtn)));
    ASSERT_TRUE(WaitUntil([&] { return Owner().getProcessingStatus() == ProcessingStatusIdle && Settled(); }))
        << "crop mode did not end";
    EXPECT_FALSE(Buttons().cropBtn.on);

    // 1:1 from the zoom pop-up: one more decode of the file, off the main thread, whole.
    auto* zoom = qobject_cast<QComboBox*>(ToolbarControl(&ToolbarControls::magnificationSepecificationPopUp));
    ASSERT_NE(zoom, nullptr);
    // The pop-up's items are the zoom steps by id, fit first.
    const int oneToOne = 4;
    ASSERT_DOUBLE_EQ(ZoomFactorOfStep(oneToOne), 1.0);
    const int mainBefore = decodes.read(&Decodes::onMainThread);
    const size_t decodedBefore = decodes.read(&Decodes::started).count(bytes.size());
    zoom->setCurrentIndex(oneToOne);
    emit zoom->activated(oneToOne);
    ASSERT_TRUE(WaitUntil([&] { return Pane()->geometry().currentScaleValue == oneToOne && Settled(); }));
    EXPECT_TRUE(WaitUntil([&] { return Pane()->shownImage().size() == whole && Settled(); }, 60000))
        << "the picture stays at the size of fit at 1:1";
    EXPECT_EQ(Pane()->picture().picture.size(), whole);
    // One more decode, whole; a step of the layout on the way may start one at its size, which the
    // whole one stops.
    const size_t decodedAt1To1 = decodes.read(&Decodes::started).count(bytes.size());
    EXPECT_GE(decodedAt1To1, decodedBefore + 1);
    EXPECT_LE(decodedAt1To1, decodedBefore + 2);
    EXPECT_EQ(decodes.read(&Decodes::onMainThread), mainBefore) << "a picture was decoded on the main thread";
    EXPECT_DOUBLE_EQ(Pane()->geometry().imageSize.width, whole.width());
}

// A JPEG refused for what its bytes state (a restart after every block of 12160 x 12160 grey):
// read by the strip, opened from its cell, its histogram asked, stepped off and back with the
// arrows, and then the same bytes as the Exif thumbnail of a file added to the folder: the bytes are
// decoded once in all, off the main thread; every later road is refused at once.
TEST_F(DecodesTest, AFileRefusedForItsBytesIsDecodedOnce) {
    const Bytes refused = testsupport::jpegforms::StatedWork(true, false, false, 1, 63, 12160);
    rcnvtest::WriteBytes(images.path / "R0.JPG", refused);
    const std::string refusedID = MakeFileID(images.path.string(), "R0.JPG");
    Decodes& decodes = Decodes::Instance();
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, {}, 1));
    // The strip's read first, to its end: decodes of the same bytes at once would each pay.
    const std::string path = (images.path / "R0.JPG").string();
    const FileStamp stamp{refused.size(), std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              fs::last_write_time(path).time_since_epoch())
                                              .count()};
    ThumbnailReader* reader = ThumbnailReader::GetInstance();
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return reader->failedBefore(path, stamp) && Settled(); }, 120000))
        << "the strip did not read the file";
    ASSERT_NO_FATAL_FAILURE(ClickCell(refusedID));
    ASSERT_TRUE(WaitUntil([&] { return Pane()->currentfileID() == refusedID && Settled(); }, 60000));
    EXPECT_FALSE(Pane()->isShowEnableImage()) << "the refused file shows a picture";
    ASSERT_NE(window->photoInfoOutLineView()->list().histogramPainView(), nullptr);
    // The pane asks for the shown file's histogram, as when it is opened.
    window->delegateHistogramPainViewSetHistogramImageInfo(&window->photoInfoOutLineView()->list());
    ASSERT_TRUE(WaitUntil([&] { return Settled(); }));

    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
    const std::vector<std::string> listed = Strip().getFileIDList();
    const auto at = std::find(listed.begin(), listed.end(), refusedID);
    ASSERT_TRUE(at != listed.end() && listed.size() == 2);
    const bool last = at + 1 == listed.end();
    const std::string other = last ? listed.front() : listed.back();
    for (const auto& [key, id] : {std::pair{last ? Qt::Key_Left : Qt::Key_Right, other},
                                  std::pair{last ? Qt::Key_Right : Qt::Key_Left, refusedID}}) {
        QTest::keyClick(window->windowHandle(), key);
        ASSERT_TRUE(WaitUntil([&] { return Pane()->currentfileID() == id && Settled(); }, 60000))
            << id << " is not shown after the step";
    }

    // The same bytes as a new file's Exif thumbnail: its cell shows the file's own picture.
    rcnvtest::WriteBytes(images.path / "R1.JPG", testsupport::AsExifThumbnail(refused));
    const std::string thumbnailID = MakeFileID(images.path.string(), "R1.JPG");
    EXPECT_TRUE(WaitUntil(
        [&] {
            ThumbnailImageView* picture = CellPicture(thumbnailID);
            return picture != nullptr && !picture->image().isNull() && Settled();
        },
        120000))
        << "the added file shows no picture in the strip";
    EXPECT_EQ(decodes.read(&Decodes::started).count(refused.size()), 1u);
    EXPECT_EQ(decodes.read(&Decodes::onMainThread), 0) << "a picture was decoded on the main thread";
}

// A baseline JPEG of 12000 x 9000 is above the decoder's pixel limit: decoded whole it comes at 7/8
// of its size, and the zoom is held at 2/3, the largest step not above that.
class LargerThanTheLimitTest : public DecodesTest {
protected:
    static constexpr int kOneToOne = 4;
    static constexpr int kTwoThirds = 5;
    const QSize whole{12000, 9000};
    const QSize reduced{10500, 7875};

    void SetUp() override {
        DecodesTest::SetUp();
        testsupport::JpegOptions options;
        options.width = whole.width();
        options.height = whole.height();
        options.quality = 40;
        rcnvtest::WriteBytes(images.path / "HUGE.JPG", testsupport::EncodeJpeg(options));
        huge = MakeFileID(images.path.string(), "HUGE.JPG");
        ASSERT_DOUBLE_EQ(ZoomFactorOfStep(kOneToOne), 1.0);
        ASSERT_LE(ZoomFactorOfStep(kTwoThirds), 7.0 / 8.0);
        ASSERT_GT(ZoomFactorOfStep(kTwoThirds - 1), 7.0 / 8.0);
    }
    QComboBox* ZoomPopUp() {
        return qobject_cast<QComboBox*>(ToolbarControl(&ToolbarControls::magnificationSepecificationPopUp));
    }
    // 1:1 chosen from the zoom pop-up, whose items are the zoom steps by id, fit first.
    void ChooseOneToOne() {
        QComboBox* zoom = ZoomPopUp();
        ASSERT_NE(zoom, nullptr);
        zoom->setCurrentIndex(kOneToOne);
        emit zoom->activated(kOneToOne);
    }
    // The reduced picture shown, laid out at the whole size, with the zoom held at 2/3 in the pane and
    // in the pop-up.
    void ExpectTheReducedPictureHeld() {
        EXPECT_TRUE(WaitUntil([&] { return Pane()->shownImage().size() == reduced && Settled(); }, 60000))
            << "the picture shown is " << Pane()->shownImage().width() << " x "
            << Pane()->shownImage().height();
        EXPECT_TRUE(Pane()->isShowEnableImage());
        EXPECT_FALSE(Pane()->overlays().pictureRefused) << "the error picture stands in";
        EXPECT_EQ(Pane()->picture().wholeSize, whole);
        EXPECT_DOUBLE_EQ(Pane()->geometry().imageSize.width, whole.width());
        EXPECT_EQ(Pane()->geometry().currentScaleValue, kTwoThirds);
        EXPECT_EQ(ZoomPopUp()->currentIndex(), kTwoThirds);
    }

    std::string huge;
};

// At fit, then 1:1 from the zoom pop-up: the reduced picture replaces the one of fit and the zoom is
// held at 2/3; 1:1 asked again stays held.
TEST_F(LargerThanTheLimitTest, At1To1ItShowsItsReducedPictureWithTheZoomHeld) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, {}, 1));
    ASSERT_NO_FATAL_FAILURE(ClickCell(huge));
    ASSERT_TRUE(WaitUntil([&] { return Pane()->currentfileID() == huge && Settled(); }, 60000));
    ASSERT_TRUE(Pane()->isShowEnableImage()) << "the preview shows no picture";
    ASSERT_EQ(Pane()->geometry().currentScaleValue, kZoomStepFit);
    ASSERT_LT(Pane()->shownImage().width(), reduced.width());
    ASSERT_NO_FATAL_FAILURE(ChooseOneToOne());
    ASSERT_NO_FATAL_FAILURE(ExpectTheReducedPictureHeld());
    ASSERT_NO_FATAL_FAILURE(ChooseOneToOne());
    ASSERT_TRUE(Settled());
    ASSERT_NO_FATAL_FAILURE(ExpectTheReducedPictureHeld());
}

// Opened from its cell while the pane shows a JPEG of the same shape at 1:1, which a new file of that
// shape keeps: decoded whole, it shows its reduced picture with the zoom held at 2/3.
TEST_F(LargerThanTheLimitTest, OpenedAt1To1ItShowsItsReducedPictureWithTheZoomHeld) {
    rcnvtest::WriteBytes(images.path / "SMALL.JPG", testsupport::EncodeJpeg({.width = 1200, .height = 900}));
    const std::string small = MakeFileID(images.path.string(), "SMALL.JPG");
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, {}, 2));
    ASSERT_NO_FATAL_FAILURE(ClickCell(small));
    ASSERT_TRUE(WaitUntil([&] { return Pane()->currentfileID() == small && Settled(); }));
    ASSERT_NO_FATAL_FAILURE(ChooseOneToOne());
    ASSERT_TRUE(WaitUntil([&] { return Pane()->geometry().currentScaleValue == kOneToOne && Settled(); }));
    // The strip scrolled back to its start, where the file's cell is, as the user scrolls it.
    auto* scroller = window->findChild<QAbstractScrollArea*>("thumbnailScrollView");
    ASSERT_NE(scroller, nullptr);
    scroller->horizontalScrollBar()->setValue(0);
    ASSERT_TRUE(WaitUntil([&] { return Cell(huge) != nullptr && Settled(); })) << "the file has no cell";
    ASSERT_NO_FATAL_FAILURE(ClickCell(huge));
    ASSERT_TRUE(WaitUntil([&] { return Pane()->currentfileID() == huge && Settled(); }, 60000));
    ASSERT_NO_FATAL_FAILURE(ExpectTheReducedPictureHeld());
}

// A JPEG that gave no picture, rewritten at the same size and time with one that decodes: another
// folder chosen in the tree and this one again, its cell shows the new picture.
TEST_F(DecodesTest, ARefusedJpegIsReadAgainAfterAnotherFolderInTheTree) {
    const Bytes progressive = testsupport::EncodeJpeg({.width = 600, .height = 400, .progressive = true});
    const Bytes refused = testsupport::jpegforms::WithScanRepeated(
        progressive, testsupport::jpegforms::ShortestScan(progressive), 100);
    Bytes decodes = testsupport::EncodeJpeg({.width = 600, .height = 400});
    ASSERT_LT(decodes.size(), refused.size());
    decodes.resize(refused.size(), 0);
    const fs::path path = images.path / "REFUSED.JPG";
    rcnvtest::WriteBytes(path, refused);
    const fs::file_time_type time = fs::last_write_time(path);
    const std::string id = MakeFileID(images.path.string(), "REFUSED.JPG");
    const MadeFolder otherFolder(images.path.parent_path() / (images.path.filename().string() + "-other"));
    const fs::path& other = otherFolder.path;
    UseBuiltImages();
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, {}, 1));
    // The picture decoded from the rewritten bytes, 512 pixels wide; the error picture is not.
    const QSizeF decoded = ThumbnailImageView::ThumbnailSize(QSizeF(600, 400));
    ASSERT_TRUE(WaitUntil([&] {
        ThumbnailImageView* picture = CellPicture(id);
        return picture != nullptr && !picture->image().isNull() && picture->image().size != decoded;
    })) << "the refused file shows no error picture";
    rcnvtest::WriteBytes(path, decodes);
    fs::last_write_time(path, time);
    ASSERT_EQ(MakeFileID(images.path.string(), "REFUSED.JPG"), id);

    // The tree's handler of a chosen row, as a click on the row calls it.
    const auto chooseFolder = [&](const fs::path& folder) {
        Owner().didSelectFolderInTree(folder.string());
        ASSERT_TRUE(WaitUntil([&] {
            return controller.GetPreferenceController()->m_preferenceConfig->FolderPath.Get() ==
                       folder.string() &&
                   Settled();
        })) << "the folder was not chosen";
    };
    ASSERT_NO_FATAL_FAILURE(chooseFolder(other));
    ASSERT_NO_FATAL_FAILURE(chooseFolder(images.path));
    EXPECT_TRUE(WaitUntil([&] {
        ThumbnailImageView* picture = CellPicture(id);
        return picture != nullptr && picture->image().size == decoded;
    })) << "the rewritten file keeps its error picture";
}

} // namespace

} // namespace mainwindowdecodes_test
