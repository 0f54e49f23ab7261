// Thumbnail loading against the real registry, tag reader and image loader: the tag image of a
// JPEG, the load fallback, ORW previews and the JPEG inside a HEIF, 512 on the long side with
// fractional sizes, dimming of files the library cannot convert, retries with an injected clock,
// the HEIF and error pictures, and files that get no thumbnail at all.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Common/ImageDecoder.h"
#include "Common/UIUtility.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "HeifGridFixture.h"
#include "HeifLibheif.h"
#include "JpegFixture.h"
#include "JpegScanForms.h"
#include "JpegSegments.h"
#include "RawGen.h"
#include "SimHeif.h"
#include "TempDir.h"
#include "ThumbnailFakes.h"
#include "TiffBuilder.h"
#include "UiTestApp.h"
#include "Views/ThumbnailPain/ThumbnailImageView.h"

namespace ThumbnailImageView_test {

namespace {

using namespace std::chrono_literals;
using rawgen::Bytes;
using rawgen::Ifd;
using testsupport::TempDir;
using testsupport::WriteFile;

// A TIFF whose tag 50426 names region through a (position, length) pair stored after the
// directory; positionShift moves the position past the region.
Bytes TiffWithThumbnail(const Bytes& region, uint32_t length, uint32_t positionShift = 0) {
    auto build = [](uint32_t pairOffset) {
        return rawgen::BuildTiff(Ifd().Short(274, {1}).Long(50426, {pairOffset}), false).bytes;
    };
    Bytes file = build(0);
    const uint32_t pairOffset = static_cast<uint32_t>(file.size());
    file = build(pairOffset);
    rawgen::ByteWriter pair(false);
    pair.U32(pairOffset + 8 + positionShift).U32(length);
    file.insert(file.end(), pair.Data().begin(), pair.Data().end());
    file.insert(file.end(), region.begin(), region.end());
    return file;
}

Bytes Jpeg(int width, int height) {
    return testsupport::EncodeJpeg({.width = width, .height = height});
}

// A camera-like JPEG of the main size whose Exif carries a tag image of the thumbnail size.
Bytes JpegWithTagImage(int width, int height, int thumbWidth, int thumbHeight) {
    const Bytes thumbnail = Jpeg(thumbWidth, thumbHeight);
    return testsupport::WithSegments(
        Jpeg(width, height),
        {rawgen::ExifSegment(TiffWithThumbnail(thumbnail, static_cast<uint32_t>(thumbnail.size())))});
}

class FakeCell : public ThumbnailImageViewDelegate {
public:
    bool canReadData() override { return m_canRead; }
    void setThumbnailImage(const ThumbnailImage& image) override { m_shown.push_back(image); }

    bool m_canRead = true;
    std::vector<ThumbnailImage> m_shown;
};

class ThumbImageView : public ::testing::Test {
protected:
    void SetUp() override {
        m_dispatcher = std::make_unique<QtDispatcher>(1);
        ThumbnailImageView::SetServices(
            ThumbnailLoadServices{&m_registry, m_dispatcher.get(),
                                  [this](std::chrono::milliseconds delay, std::function<void()> job) {
                                      m_delays.push_back(delay);
                                      m_later.push_back(std::move(job));
                                  },
                                  [this] { return &m_reader; }});
        m_view.setDelegate(&m_cell);
    }
    void TearDown() override { ThumbnailImageView::SetServices({}); }

    std::string Register(const std::string& name, const Bytes& bytes, int64_t supportCode = 1,
                         int64_t firstError = 0) {
        EXPECT_TRUE(WriteFile(m_folder / name, bytes));
        auto* info = new PLRFileInfo;
        info->m_folder = m_folder.Path().string();
        info->m_fileName = name;
        info->m_fileID = MakeFileID(info->m_folder, name);
        info->updateAttributes();
        info->m_supportCode = supportCode;
        info->m_firstError = firstError;
        m_registry.AddFileInfo(info);
        info->Release();
        return MakeFileID(m_folder.Path().string(), name);
    }

    // Reads as a reader thread would, then lets the main thread show the result.
    ThumbnailImage Read(const std::string& fileID, const ThumbnailImage& cached = {}) {
        m_view.setFileID(fileID);
        ThumbnailImage kept = m_view.readThumbnailImage(fileID, cached);
        Drain();
        return kept;
    }

    // Runs what was posted to the main thread; bounded.
    void Drain() {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(1ms);
        }
    }

    static void ExpectSize(const QSizeF& size, double width, double height) {
        EXPECT_NEAR(size.width(), width, 0.01);
        EXPECT_NEAR(size.height(), height, 0.01);
    }

    QApplication& m_app = uitest::App(); // before any widget
    TempDir m_folder;
    FileController m_registry;
    std::unique_ptr<QtDispatcher> m_dispatcher;
    ThumbnailReader m_reader{20, 0}; // no threads: requests stay queued for the test to see
    std::vector<std::chrono::milliseconds> m_delays;
    std::vector<std::function<void()>> m_later;
    FakeCell m_cell;
    ThumbnailImageView m_view;
};

TEST_F(ThumbImageView, TagImagesScaleToALongSideOf512WithFractionalSizes) {
    struct Case {
        int width, height;
        double expectedWidth, expectedHeight;
    } cases[] = {{150, 100, 512, 341.333}, {100, 150, 341.333, 512}, {120, 120, 512, 512}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width * 1000 + c.height);
        // The main image is large and of another shape: only the tag image is used.
        const std::string id =
            Register("T" + std::to_string(n++) + ".JPG", JpegWithTagImage(640, 640, c.width, c.height));
        const ThumbnailImage kept = Read(id);
        ExpectSize(kept.size, c.expectedWidth, c.expectedHeight);
        EXPECT_EQ(kept.image.size(), kept.size.toSize());
        ASSERT_FALSE(m_cell.m_shown.empty());
        ExpectSize(m_cell.m_shown.back().size, c.expectedWidth, c.expectedHeight);
    }
    EXPECT_TRUE(m_later.empty());
}

TEST_F(ThumbImageView, FilesWithoutAUsableTagImageGoThroughTheImageLoader) {
    const uint32_t huge = 0xFFFFFFFFu;
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"NOTAG.JPG", Jpeg(600, 400)},
        {"PAST.JPG",
         testsupport::WithSegments(Jpeg(600, 400),
                                   {rawgen::ExifSegment(TiffWithThumbnail(Jpeg(90, 90), 500, 100000))})},
        {"HUGE.JPG", testsupport::WithSegments(Jpeg(600, 400),
                                               {rawgen::ExifSegment(TiffWithThumbnail(Jpeg(90, 90), huge))})},
        {"ZERO.JPG", testsupport::WithSegments(
                         Jpeg(600, 400), {rawgen::ExifSegment(TiffWithThumbnail(Bytes(64, 0x11), 64))})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThumbnailImage kept = Read(Register(c.name, c.bytes));
        // The main picture's 3:2 shape, not the square tag image.
        ASSERT_FALSE(kept.isNull());
        EXPECT_NEAR(kept.size.width(), 512, 0.01);
        EXPECT_NEAR(kept.size.height(), 341.33, 0.01);
    }
    EXPECT_TRUE(m_later.empty());
}

TEST_F(ThumbImageView, OrwPreviewAndHeifInnerJpeg) {
    rawgen::OrwRecipe recipe;
    recipe.width = 96;
    recipe.height = 64;
    const ThumbnailImage orw = Read(Register("P0000001.ORW", rawgen::GenerateOrw(recipe).bytes));
    ExpectSize(orw.size, 512, 341.333);

    heiftest::LibheifFile heif;
    heif.jpegItem = Jpeg(120, 80);
    const ThumbnailImage inner = Read(Register("P0000002.HEIC", heiftest::WriteWithLibheif(heif)));
    ExpectSize(inner.size, 512, 341.333);

    // Larger than the thumbnail and turned upright by a quarter: the shape of the whole picture,
    // not of the whole pixels it was decoded to.
    heif.jpegItem = Jpeg(768, 512);
    heif.orientation = heif_orientation_rotate_90_cw;
    const ThumbnailImage turned = Read(Register("P0000003.HEIC", heiftest::WriteWithLibheif(heif)));
    ExpectSize(turned.size, 341.333, 512);
    EXPECT_TRUE(m_later.empty());
}

TEST_F(ThumbImageView, UnsupportedFilesShowDimmedWhileTheCacheKeepsTheOpaqueImage) {
    const std::string id = Register("DIM.JPG", JpegWithTagImage(300, 200, 150, 100), 0);
    const ThumbnailImage kept = Read(id);
    ASSERT_FALSE(kept.isNull());
    ASSERT_EQ(m_cell.m_shown.size(), 1u);
    const QPoint middle(100, 100);
    EXPECT_EQ(qAlpha(kept.image.pixel(middle)), 255);
    EXPECT_NEAR(qAlpha(m_cell.m_shown[0].image.pixel(middle)), 76.5, 2);

    // Shown again from the cache: dimmed again, the cache keeps what it had.
    const ThumbnailImage again = Read(id, kept);
    EXPECT_EQ(again.image, kept.image);
    ASSERT_EQ(m_cell.m_shown.size(), 2u);
    EXPECT_NEAR(qAlpha(m_cell.m_shown[1].image.pixel(middle)), 76.5, 2);
    ExpectSize(m_cell.m_shown[1].size, 512, 341.333);
}

TEST_F(ThumbImageView, AnUnreadableOrwIsTriedSixTimesBeforeTheErrorPicture) {
    const std::string id = Register("BAD00001.ORW", Bytes(4096, 0x5A));
    for (int attempt = 1; attempt <= 5; ++attempt) {
        EXPECT_TRUE(Read(id).isNull());
        EXPECT_EQ(m_view.retryCount(), attempt);
        ASSERT_EQ(m_later.size(), static_cast<size_t>(attempt));
        EXPECT_EQ(m_delays.back(), 1000ms);
        EXPECT_TRUE(m_cell.m_shown.empty());
    }
    // The scheduled retry asks the reader again.
    m_later.back()();
    EXPECT_EQ(m_reader.requestQue().count(), 1);

    EXPECT_TRUE(Read(id).isNull());
    EXPECT_EQ(m_later.size(), 5u);
    ASSERT_EQ(m_cell.m_shown.size(), 1u);
    const QImage error = UIUtility::image("ERROR_PIC");
    ASSERT_FALSE(error.isNull());
    EXPECT_EQ(m_cell.m_shown[0].image.convertToFormat(QImage::Format_ARGB32),
              error.convertToFormat(QImage::Format_ARGB32));

    // A cell refilled with another file starts again at zero.
    m_view.setFileID(Register("BAD00002.ORW", Bytes(4096, 0x5A)));
    m_view.resetRetryCounter();
    EXPECT_EQ(m_view.retryCount(), 0);
}

TEST_F(ThumbImageView, ARetryEndsWhenTheCellMayNotReadOrIsGone) {
    const std::string id = Register("BAD00003.ORW", Bytes(128, 0x5A));
    Read(id);
    ASSERT_EQ(m_later.size(), 1u);
    m_cell.m_canRead = false;
    m_later[0]();
    EXPECT_EQ(m_reader.requestQue().count(), 0);

    auto gone = std::make_unique<ThumbnailImageView>();
    gone->setDelegate(&m_cell);
    gone->setFileID(id);
    gone->readThumbnailImage(id, {});
    ASSERT_EQ(m_later.size(), 2u);
    m_cell.m_canRead = true;
    gone.reset();
    m_later[1]();
    EXPECT_EQ(m_reader.requestQue().count(), 0);
}

TEST_F(ThumbImageView, AnUnreadableHeifShowsItsPictureAtOnce) {
    const std::string id = Register("BAD.HEIC", Bytes(256, 0x33));
    EXPECT_TRUE(Read(id).isNull());
    EXPECT_TRUE(m_later.empty());
    EXPECT_EQ(m_view.retryCount(), 0);
    ASSERT_EQ(m_cell.m_shown.size(), 1u);
    EXPECT_EQ(m_cell.m_shown[0].image.convertToFormat(QImage::Format_ARGB32),
              UIUtility::image("S_HEIFNG_THUMB").convertToFormat(QImage::Format_ARGB32));
}

// A HEIF named as a JPEG that claims more pixels than the allocation limit allows, or decodes to
// more than it states, is not decoded: the cell gets nothing, as for any JPEG it cannot read. A
// HEIF whose inner JPEG item is such a file shows the picture of a HEIF that cannot be decoded.
TEST_F(ThumbImageView, AHeifLargerThanTheAllocationLimitGivesNoPicture) {
    EXPECT_TRUE(Read(Register("GRID.jpg", testsupport::HugeHeifGrid())).isNull());
    for (const testsupport::NamedHeif& file : testsupport::LyingHeifGrids()) {
        if (file.name == testsupport::kInnerGrid)
            continue;
        SCOPED_TRACE(file.name);
        EXPECT_TRUE(Read(Register(file.name + ".jpg", file.bytes)).isNull());
    }
    EXPECT_TRUE(m_cell.m_shown.empty());
    const auto inner =
        std::find_if(testsupport::LyingHeifGrids().begin(), testsupport::LyingHeifGrids().end(),
                     [](const testsupport::NamedHeif& file) { return file.name == testsupport::kInnerGrid; });
    ASSERT_NE(inner, testsupport::LyingHeifGrids().end());
    EXPECT_TRUE(Read(Register("INNER.HEIC", inner->bytes)).isNull());
    ASSERT_EQ(m_cell.m_shown.size(), 1u);
    EXPECT_EQ(m_cell.m_shown[0].image.convertToFormat(QImage::Format_ARGB32),
              UIUtility::image("S_HEIFNG_THUMB").convertToFormat(QImage::Format_ARGB32));
}

// A JPEG of 600 x 400 refused for its repeated scans, and one that decodes, padded to its size.
std::pair<Bytes, Bytes> RefusedAndDecodable() {
    const Bytes progressive = testsupport::EncodeJpeg({.width = 600, .height = 400, .progressive = true});
    const Bytes refused = testsupport::jpegforms::WithScanRepeated(
        progressive, testsupport::jpegforms::ShortestScan(progressive), 100);
    Bytes decodes = Jpeg(600, 400);
    EXPECT_LT(decodes.size(), refused.size());
    decodes.resize(refused.size(), 0);
    return {refused, decodes};
}

// A file whose complete bytes give no picture is not read again, by the cell's retries or by another
// cell of the file: bytes that decode, put in at the same size and time, are not looked at. Touched
// or grown, as a file still being copied is, it is read again.
TEST_F(ThumbImageView, AFileRefusedForItsContentIsReadAgainOnlyOnceItChanges) {
    namespace fs = std::filesystem;
    const auto [refused, decodes] = RefusedAndDecodable();
    for (bool grown : {false, true}) {
        SCOPED_TRACE(grown ? "grown" : "touched");
        const std::string name = grown ? "GROWN.JPG" : "TOUCHED.JPG";
        const std::string id = Register(name, refused);
        const fs::path path = m_folder / name;
        const fs::file_time_type time = fs::last_write_time(path);
        EXPECT_TRUE(Read(id).isNull());
        ASSERT_TRUE(WriteFile(path, decodes));
        fs::last_write_time(path, time);
        EXPECT_TRUE(Read(id).isNull());
        ThumbnailImageView other;
        FakeCell otherCell;
        other.setDelegate(&otherCell);
        other.setFileID(id);
        EXPECT_TRUE(other.readThumbnailImage(id, {}).isNull());

        if (grown) {
            Bytes longer = decodes;
            longer.push_back(0);
            ASSERT_TRUE(WriteFile(path, longer));
            fs::last_write_time(path, time);
        } else {
            fs::last_write_time(path, time + 1s);
        }
        EXPECT_FALSE(Read(id).isNull());
    }
}

TEST_F(ThumbImageView, FilesThatGetNoThumbnailAtAll) {
    const std::string failed = Register("SENT.JPG", JpegWithTagImage(300, 200, 150, 100), 1, 0x2001);
    EXPECT_TRUE(Read(failed).isNull());
    EXPECT_TRUE(Read("unregistered_1_20240101000000").isNull());
    EXPECT_TRUE(m_cell.m_shown.empty());
    EXPECT_TRUE(m_later.empty());
}

TEST_F(ThumbImageView, AResultForAFileTheViewNoLongerShowsIsCachedButNotShown) {
    const std::string first = Register("A.JPG", JpegWithTagImage(300, 200, 150, 100));
    const std::string second = Register("B.JPG", JpegWithTagImage(300, 200, 150, 100));
    m_view.setFileID(second);
    EXPECT_FALSE(m_view.readThumbnailImage(first, {}).isNull());
    Drain();
    EXPECT_TRUE(m_cell.m_shown.empty());
}

TEST_F(ThumbImageView, ReadDataQueuesOnlyWhenTheCellAllows) {
    m_view.setFileID("X");
    m_cell.m_canRead = false;
    m_view.readData();
    EXPECT_EQ(m_reader.requestQue().count(), 0);
    m_cell.m_canRead = true;
    m_view.readData();
    EXPECT_EQ(m_reader.requestQue().count(), 1);
}

// A reader made the picture, so its memory lies in that reader's heap: the main thread hands it
// back to be freed there rather than wait on that heap's lock behind a reader at low priority.
TEST_F(ThumbImageView, PicturesLeftBehindAreFreedOnAReaderThread) {
    std::mutex lock;
    std::vector<std::thread::id> freedOn;
    auto picture = [&] {
        auto* pixels = new uchar[16 * 16 * 4]();
        struct Freed {
            std::mutex* lock;
            std::vector<std::thread::id>* on;
            uchar* pixels;
        };
        auto* freed = new Freed{&lock, &freedOn, pixels};
        QImage image(
            pixels, 16, 16, QImage::Format_RGB32,
            [](void* info) {
                auto* freed = static_cast<Freed*>(info);
                {
                    std::lock_guard<std::mutex> guard(*freed->lock);
                    freed->on->push_back(std::this_thread::get_id());
                }
                delete[] freed->pixels;
                delete freed;
            },
            freed);
        return ThumbnailImage{image, QSizeF(16, 16), image};
    };
    auto reader = std::make_unique<ThumbnailReader>(20, 1);
    // Asked for on the reader's own threads too: let go before the reader, which joins them.
    std::atomic<ThumbnailReader*> current{reader.get()};
    ThumbnailImageView::SetServices(
        ThumbnailLoadServices{&m_registry, m_dispatcher.get(), {}, [&] { return current.load(); }});
    m_view.setImage(picture());
    m_view.setImage(picture()); // replaces the first
    m_view.cleraImage();
    EXPECT_TRUE(m_view.image().isNull());
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_TRUE(freedOn.empty());
    }
    m_view.setFileID(Register("A.JPG", JpegWithTagImage(300, 200, 150, 100)));
    m_view.readData(); // the next request takes them along
    const auto end = std::chrono::steady_clock::now() + 5s;
    auto freedCount = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return freedOn.size();
    };
    while (freedCount() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    current = nullptr;
    reader.reset();
    Drain();
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(freedOn.size(), 2u);
    for (const std::thread::id& thread : freedOn)
        EXPECT_NE(thread, std::this_thread::get_id());
}

// Refresh and a folder change forget the files that gave no picture: one rewritten at the same size
// within the file system's time granule is read again and shown.
TEST_F(ThumbImageView, AFileRefusedIsReadAgainOnceTheFailedReadsAreForgotten) {
    namespace fs = std::filesystem;
    const auto [refused, decodes] = RefusedAndDecodable();
    const std::string id = Register("REWRITTEN.JPG", refused);
    const fs::path path = m_folder / "REWRITTEN.JPG";
    const fs::file_time_type time = fs::last_write_time(path);
    EXPECT_TRUE(Read(id).isNull());
    ASSERT_TRUE(WriteFile(path, decodes));
    fs::last_write_time(path, time);
    EXPECT_TRUE(Read(id).isNull());
    ThumbnailImageView::ForgetFailedReads();
    const ThumbnailImage shown = Read(id);
    ASSERT_FALSE(shown.isNull());
    ExpectSize(shown.size, 512, 341.333);
}

// The decode watch of the test below: the first decode after arming is held until released; every
// decode is counted by the size of its bytes.
struct HeldDecodes {
    std::mutex lock;
    std::condition_variable changed;
    std::map<size_t, int> started;
    bool armed = false;
    bool holding = false;
    bool released = false;
    size_t heldSize = 0;
};

HeldDecodes& Held() {
    static HeldDecodes held;
    return held;
}

void HoldFirstDecode(const uint8_t*, size_t size) {
    HeldDecodes& held = Held();
    std::unique_lock<std::mutex> lock(held.lock);
    ++held.started[size];
    held.changed.notify_all();
    if (held.armed && !held.holding) {
        held.holding = true;
        held.heldSize = size;
        held.changed.wait(lock, [&] { return held.released; });
    }
}

// Counts and holds the decodes from now on.
HeldDecodes& ArmHeldDecodes() {
    HeldDecodes& held = Held();
    {
        std::lock_guard<std::mutex> lock(held.lock);
        held.started.clear();
        held.armed = true;
        held.holding = held.released = false;
    }
    ImageDecoder::SetDecodeWatch(&HoldFirstDecode);
    return held;
}

// A request for a file whose read is under way is not served again: with its first decode held
// until the second request is taken and another file's read went past it, the file is decoded once
// and both cells show its picture. A JPEG, and a HEIF grid decoded whole.
TEST_F(ThumbImageView, ASecondRequestForAFileUnderWayGetsTheFirstReadsPicture) {
    const cv::Mat tile(64, 64, CV_8UC3, cv::Scalar(40, 90, 160));
    const camsim::Bytes grid = camsim::HeifGridFile(tile, 60, {1000, 600}, {2, 2});
    const std::pair<std::string, Bytes> files[] = {{"ONE.JPG", Jpeg(600, 400)},
                                                   {"GRID.JPG", Bytes(grid.begin(), grid.end())}};
    const std::string other = Register("OTHER.JPG", Jpeg(64, 48));
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string id = Register(name, bytes);
        auto reader = std::make_unique<ThumbnailReader>(20, 2);
        ThumbnailImageView::SetServices(
            ThumbnailLoadServices{&m_registry, m_dispatcher.get(), {}, [&] { return reader.get(); }});
        HeldDecodes& held = ArmHeldDecodes();
        FakeCell cells[3];
        ThumbnailImageView views[3];
        for (int i = 0; i < 3; ++i) {
            views[i].setDelegate(&cells[i]);
            views[i].setFileID(i < 2 ? id : other);
        }
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        views[0].readData();
        {
            std::unique_lock<std::mutex> lock(held.lock);
            ASSERT_TRUE(held.changed.wait_until(lock, deadline, [&] { return held.holding; }));
        }
        views[1].readData();
        while (reader->requestQue().count() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(reader->requestQue().count(), 0);
        // The other reader thread is free for another file once the second request is set aside.
        views[2].readData();
        {
            std::unique_lock<std::mutex> lock(held.lock);
            EXPECT_TRUE(held.changed.wait_until(lock, deadline, [&] {
                return std::any_of(held.started.begin(), held.started.end(),
                                   [&](const auto& entry) { return entry.first != held.heldSize; });
            }));
            EXPECT_EQ(held.started[held.heldSize], 1);
            held.released = true;
            held.armed = false;
        }
        held.changed.notify_all();
        while ((cells[0].m_shown.empty() || cells[1].m_shown.empty()) &&
               std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(1ms);
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(cells[i].m_shown.size(), 1u);
            EXPECT_FALSE(views[i].isErrorPicture());
            ExpectSize(cells[i].m_shown[0].size, 512, name == "ONE.JPG" ? 341.333 : 307.2);
        }
        {
            std::lock_guard<std::mutex> lock(held.lock);
            EXPECT_EQ(held.started[held.heldSize], 1);
        }
        ImageDecoder::SetDecodeWatch(nullptr);
        ThumbnailImageView::SetServices({});
        reader.reset();
        Drain();
    }
}

// Ending the services waits for a read that is held up, however long: its registry and dispatcher
// go once the wait returns. Readers run at the idle policy, so a busy machine holds them for seconds.
TEST_F(ThumbImageView, EndingTheServicesWaitsForAReadHeldUpLongerThanAnyBound) {
    const std::string id = Register("A.JPG", JpegWithTagImage(300, 200, 150, 100));
    std::promise<void> holding;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread holder([&] {
        bool first = true;
        m_registry.SearchFileInfo(0, 3, [&](PLRFileInfo&) {
            if (std::exchange(first, false)) {
                holding.set_value();
                released.wait();
            }
        });
    });
    holding.get_future().wait();
    std::thread read([&] { m_view.readThumbnailImage(id, {}); });
    std::this_thread::sleep_for(300ms); // the read is waiting for the registry
    std::atomic<bool> ended{false};
    std::thread ender([&] {
        ThumbnailImageView::EndServices();
        ended = true;
    });
    std::this_thread::sleep_for(11s);
    EXPECT_FALSE(ended.load()) << "the services ended while a read still used them";
    release.set_value();
    holder.join();
    read.join();
    ender.join();
    EXPECT_TRUE(ended.load());
    Drain();
}

// The real reader threads end to end, stopped while requests wait and reads run.
TEST_F(ThumbImageView, ReaderThreadsShowThumbnailsAndStopCleanly) {
    std::vector<std::unique_ptr<ThumbnailImageView>> views;
    std::vector<std::unique_ptr<FakeCell>> cells;
    auto reader = std::make_unique<ThumbnailReader>(20, 5);
    std::atomic<ThumbnailReader*> current{reader.get()};
    ThumbnailImageView::SetServices(
        ThumbnailLoadServices{&m_registry, m_dispatcher.get(), {}, [&] { return current.load(); }});
    for (int i = 0; i < 12; ++i) {
        cells.push_back(std::make_unique<FakeCell>());
        views.push_back(std::make_unique<ThumbnailImageView>());
        views.back()->setDelegate(cells.back().get());
        views.back()->setFileID(
            Register("R" + std::to_string(i) + ".JPG", JpegWithTagImage(300, 200, 150, 100)));
        views.back()->readData();
    }
    const auto end = std::chrono::steady_clock::now() + 60s;
    auto shown = [&] {
        int count = 0;
        for (const auto& cell : cells)
            count += cell->m_shown.empty() ? 0 : 1;
        return count;
    };
    while (shown() < 12 && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(shown(), 12);

    for (int i = 0; i < 12; ++i)
        views[static_cast<size_t>(i)]->readData();
    views.clear(); // requesters go while their requests wait
    current = nullptr;
    reader.reset();
    Drain();
}

// Large JPEGs of noise without a tag image, each read whole, through five reader threads whose
// budget of whole-file bytes is set against the files' sizes.
class ThumbReadBudgetStrip : public ThumbImageView {
protected:
    static constexpr int kFiles = 5;

    void SetUp() override {
        ThumbImageView::SetUp();
        for (int i = 0; i < kFiles; ++i) {
            const Bytes bytes = testsupport::EncodeJpeg({.width = 1200 + 8 * i,
                                                         .height = 800,
                                                         .quality = 95,
                                                         .sampling = testsupport::Sampling::S444,
                                                         .noise = true});
            m_largest = std::max<uint64_t>(m_largest, bytes.size());
            m_smallest = std::min<uint64_t>(m_smallest, bytes.size());
            m_ids.push_back(Register("BIG" + std::to_string(i) + ".JPG", bytes));
        }
    }
    void TearDown() override {
        Release(); // a test that failed early may still hold a decode
        ImageDecoder::SetDecodeWatch(nullptr);
        ThumbnailImageView::SetServices({});
        if (m_reader)
            m_reader.reset();
        Drain();
        ThumbImageView::TearDown();
    }

    // Arms the hold of the first decode, then asks every cell for its thumbnail.
    void Start(uint64_t budget) {
        m_reader = std::make_unique<ThumbnailReader>(20, kFiles, budget);
        ThumbnailImageView::SetServices(
            ThumbnailLoadServices{&m_registry, m_dispatcher.get(), {}, [this] { return m_reader.get(); }});
        HeldDecodes& held = ArmHeldDecodes();
        for (int i = 0; i < kFiles; ++i) {
            m_views[i].setDelegate(&m_cells[i]);
            m_views[i].setFileID(m_ids[static_cast<size_t>(i)]);
            m_views[i].readData();
        }
        std::unique_lock<std::mutex> lock(held.lock);
        ASSERT_TRUE(held.changed.wait_for(lock, 60s, [&] { return held.holding; }));
    }
    void Release() {
        HeldDecodes& held = Held();
        {
            std::lock_guard<std::mutex> lock(held.lock);
            held.released = true;
            held.armed = false;
        }
        held.changed.notify_all();
    }
    int Shown() const {
        return static_cast<int>(std::count_if(std::begin(m_cells), std::end(m_cells),
                                              [](const FakeCell& cell) { return !cell.m_shown.empty(); }));
    }
    bool WaitForShown(int count) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (Shown() < count && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(1ms);
        }
        return Shown() >= count;
    }

    thumbtest::ReadBudgetLog m_log;
    std::vector<std::string> m_ids;
    uint64_t m_largest = 0;
    uint64_t m_smallest = UINT64_MAX;
    FakeCell m_cells[kFiles];
    ThumbnailImageView m_views[kFiles];
    std::unique_ptr<ThumbnailReader> m_reader;
};

// Room for two files: while one read's decode is held, the other files are read beside it one at a
// time, the bytes held never more than the budget, and every cell gets its picture.
TEST_F(ThumbReadBudgetStrip, TheReadersHoldNoMoreBytesThanTheBudgetAndEveryCellGetsItsPicture) {
    ASSERT_GT(m_smallest * 3, m_largest * 2 + m_largest / 2) << "three files must not fit";
    const uint64_t budget = m_largest * 2 + m_largest / 2;
    ASSERT_NO_FATAL_FAILURE(Start(budget));
    ASSERT_TRUE(WaitForShown(kFiles - 1));
    Release();
    ASSERT_TRUE(WaitForShown(kFiles));
    uint64_t most = 0;
    for (const auto& [step, held] : m_log.steps()) {
        EXPECT_LE(held, budget);
        most = std::max(most, held);
    }
    EXPECT_GT(most, m_largest) << "two files were never read at once";
    EXPECT_EQ(m_log.last(), std::make_pair(ThumbnailReadBudget::Step::Given, uint64_t{0}));
    for (int i = 0; i < kFiles; ++i) {
        ASSERT_EQ(m_cells[i].m_shown.size(), 1u);
        EXPECT_FALSE(m_views[i].isErrorPicture());
        ExpectSize(m_cells[i].m_shown[0].size, 512, 512.0 * 800 / (1200 + 8 * i));
    }
}

// Files larger than the budget are read one at a time. Quit, or another folder, while the others
// wait for the first one ends their waits at once, while the first still holds its bytes: nothing
// more is decoded, and the readers end once the first read gives up.
TEST_F(ThumbReadBudgetStrip, QuitOrAnotherFolderWhileReadsWaitInTheBudgetEndsTheWaitsAtOnce) {
    const std::pair<const char*, std::function<void()>> stops[] = {
        {"another folder", [] { ThumbnailImageView::StopReads(); }},
        {"Quit", [] { ThumbnailImageView::CloseServices(); }}};
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        thumbtest::ReadBudgetLog log;
        ASSERT_NO_FATAL_FAILURE(Start(m_smallest / 2));
        using Step = ThumbnailReadBudget::Step;
        ASSERT_TRUE(log.waitFor(Step::Waiting, kFiles - 1));
        EXPECT_EQ(log.count(Step::Taken), 1u);
        stop();
        EXPECT_TRUE(log.waitFor(Step::GaveUp, kFiles - 1));
        EXPECT_EQ(log.count(Step::Given), 0u) << "the waits ended only once the first read gave back";
        Release();
        m_reader.reset(); // waits for its threads
        EXPECT_EQ(log.count(Step::Taken), 1u);
        EXPECT_EQ(log.last(), std::make_pair(Step::Given, uint64_t{0}));
        {
            std::lock_guard<std::mutex> lock(Held().lock);
            size_t decodes = 0;
            for (const auto& [size, count] : Held().started)
                decodes += static_cast<size_t>(count);
            EXPECT_EQ(decodes, 1u);
        }
        Drain();
        EXPECT_EQ(Shown(), 0);
        ImageDecoder::SetDecodeWatch(nullptr);
    }
}

} // namespace

} // namespace ThumbnailImageView_test
