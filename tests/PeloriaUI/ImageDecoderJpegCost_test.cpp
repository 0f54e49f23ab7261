// The JPEG decodes' stop request, memory budget and CPU time, and honest large pictures decoded
// whole and bounded.
#include <gtest/gtest.h>

#include <QImage>
#include <QSize>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Common/ImageDecoder.h"
#include "JpegDecodeProbes.h"
#include "JpegFixture.h"
#include "JpegScanForms.h"
#include "Platform/Platform.h"

namespace ImageDecoderJpegCost_test {

namespace {

using rawgen::Bytes;
using testsupport::BudgetProbe;
using testsupport::DecodedBytes;
using testsupport::ProgressProbe;
using testsupport::RowsUnlikeLibjpeg;
using testsupport::ThreadCpuTime;

QImage Decode(const Bytes& bytes, QSize bounds = {}) {
    return ImageDecoder::Decode(bytes.data(), bytes.size(), ImageDecoder::Options{bounds, true});
}

// The arithmetic-coded grey picture of 11584 x 11584 of one DC scan and `refinements` AC refinement
// scans, made once a process: its coefficients take 256 MiB, more than half the memory budget.
const Bytes& GreyRefinementsOf11584(size_t refinements) {
    static std::map<size_t, Bytes> made;
    static std::mutex lock;
    std::lock_guard guard(lock);
    Bytes& bytes = made[refinements];
    if (bytes.empty())
        bytes = testsupport::jpegforms::GreyRefinements(refinements, 11584, 11584, true);
    return bytes;
}

// An ordinary high-quality export without an Exif thumbnail, progressive 4:4:4 of 45 MP: its
// coefficients fit the memory limit.
const testsupport::JpegOptions kProgressive444Of45Megapixels{
    .width = 8256, .height = 5504, .quality = 90, .sampling = testsupport::Sampling::S444, .progressive = true};

// Made once a process.
const Bytes& Progressive444Of45Megapixels() {
    static const Bytes file = testsupport::EncodeJpeg(kProgressive444Of45Megapixels);
    return file;
}

// A stop request made while a decode reads its scans or writes its rows ends it at that very
// progress call, before libjpeg absorbs another row of blocks, and gives its budget share back: a
// hostile file of 64 scans, the arithmetic DC swings, and an honest progressive 4:4:4 picture of
// 45 MP (its scans read, and its rows written).
TEST(ImageDecoderJpegStop, ARequestEndsTheDecodeAtTheNextProgressCall) {
    struct Row {
        const char* name;
        const Bytes& bytes;
        std::vector<int> stopAt;
    };
    const Row rows[] = {
        {"64-scans-over-11584-grey", GreyRefinementsOf11584(63), {1, 10, 5000}},
        // Refused itself as its second scan begins, at call 1522.
        {"arithmetic-dc-swings-of-64-scans", testsupport::JpegCpuForms().at(0).bytes, {1, 10, 1000}},
        {"progressive-444-of-45-mp", Progressive444Of45Megapixels(), {10, 5000, 7200}},
    };
    const BudgetProbe budget;
    for (const Row& row : rows) {
        for (const int stopAt : row.stopAt) {
            SCOPED_TRACE(testing::Message() << row.name << ", stopped at call " << stopAt);
            const ProgressProbe probe(row.bytes, stopAt);
            ImageDecoder::Options options{QSize(512, 512), true};
            options.stop = probe.stop();
            EXPECT_TRUE(ImageDecoder::Decode(row.bytes.data(), row.bytes.size(), options).isNull());
            EXPECT_EQ(probe.calls(), stopAt);
            EXPECT_EQ(probe.callsAfterStop(), 0);
            EXPECT_EQ(budget.held(), 0u);
        }
    }
    // The picture's decode, left alone, makes more calls than the last request was made at.
    const ProgressProbe probe(Progressive444Of45Megapixels());
    EXPECT_EQ(Decode(Progressive444Of45Megapixels(), QSize(512, 512)).size(), QSize(512, 341));
    EXPECT_GT(probe.calls(), 7200);
}

// Decodes on a thread of its own, with the stop request given; at background priority, as the
// strip's readers decode, when asked.
class DecodeThread {
public:
    DecodeThread(const Bytes& bytes, ImageDecoder::Options options, const std::atomic<bool>* stop,
                 bool background = false)
        : m_thread([this, &bytes, options, stop, background]() mutable {
              if (background) {
                  EXPECT_TRUE(Platform::RunAtBackgroundPriority());
              }
              options.stop = stop;
              QImage image = ImageDecoder::Decode(bytes.data(), bytes.size(), options);
              std::lock_guard lock(m_mutex);
              m_image = std::move(image);
              m_done = true;
              m_changed.notify_all();
          }) {}
    ~DecodeThread() { m_thread.join(); }
    DecodeThread(const DecodeThread&) = delete;
    DecodeThread& operator=(const DecodeThread&) = delete;

    // Waits until the decode returned; false when it has not within a minute.
    bool AwaitDone() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_done; });
    }
    QImage image() {
        std::lock_guard lock(m_mutex);
        return m_image;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    QImage m_image;
    std::thread m_thread;
};

// Two decodes whose coefficient buffers (256 MiB each) do not fit the budget together never hold
// it at once: the second waits while the first reads its scans, and goes on when the first ends.
// Meanwhile a decode of a background thread takes no room, even where its share would fit beside
// the first: the picture asked for never waits for the strip's queue.
TEST(ImageDecoderJpegBudget, DecodesThatDoNotFitTogetherHoldTheBudgetInTurnAheadOfBackgroundOnes) {
    // Other bytes: a decode of the same bytes would wait for the first's verdict, not for the budget.
    const Bytes& first = GreyRefinementsOf11584(2);
    const Bytes& second = GreyRefinementsOf11584(3);
    // 8 MiB of coefficients: room for it beside the first.
    const Bytes small = testsupport::jpegforms::GreyRefinements(2, 2048, 2048, true);
    const BudgetProbe budget;
    std::atomic<bool> keepGoing{false};
    {
        ProgressProbe probe(first, 0, {}, true);
        DecodeThread holding(first, {QSize(512, 512), true}, &keepGoing);
        ASSERT_TRUE(probe.AwaitHeld());
        DecodeThread waiting(second, {QSize(512, 512), true}, &keepGoing);
        ASSERT_TRUE(budget.Await(2, 1));
        EXPECT_EQ(budget.waits(), 1u);
        DecodeThread background(small, {QSize(512, 512), true}, &keepGoing, true);
        // Taken or held back.
        ASSERT_TRUE(budget.Await(2, 2));
        EXPECT_EQ(budget.waits(), 2u) << "the background decode took room while the other waited";
        EXPECT_LE(budget.largestHeld(), ImageDecoder::kJpegMemoryLimit);
        probe.Release();
        for (DecodeThread* decode : {&holding, &waiting, &background}) {
            EXPECT_TRUE(decode->AwaitDone());
            EXPECT_EQ(decode->image().size(), QSize(512, 512));
        }
    }
    EXPECT_LE(budget.largestHeld(), ImageDecoder::kJpegMemoryLimit);
    EXPECT_EQ(budget.held(), 0u);
}

// A decode waiting in the budget returns, refused, at its stop request, while the decode that
// holds the budget still holds it.
TEST(ImageDecoderJpegBudget, AStopRequestEndsAWaitInTheBudget) {
    const Bytes& first = GreyRefinementsOf11584(2);
    const Bytes& second = GreyRefinementsOf11584(3);
    const BudgetProbe budget;
    std::atomic<bool> stopWaiting{false};
    ProgressProbe probe(first, 0, {}, true);
    DecodeThread holding(first, {QSize(512, 512), true}, probe.stop());
    ASSERT_TRUE(probe.AwaitHeld());
    DecodeThread waiting(second, {QSize(512, 512), true}, &stopWaiting);
    ASSERT_TRUE(budget.Await(2, 1));
    stopWaiting.store(true);
    EXPECT_TRUE(waiting.AwaitDone());
    EXPECT_TRUE(waiting.image().isNull());
    probe.stop()->store(true);
    probe.Release();
    EXPECT_TRUE(holding.AwaitDone());
    EXPECT_TRUE(holding.image().isNull());
}

// A grey arithmetic-coded frame of 2048 x 2048 whose first DC refinement, its second scan, refines a
// bit never read: refused as that scan begins, at its decode's progress call kCallsToItsRefusal.
Bytes RefusedAtItsSecondScan() {
    return testsupport::jpegforms::StatedWork(true, false, true, 0, 63, 2048);
}
constexpr int kCallsToItsRefusal = 258;

// A decode of bytes that another decode at its priority or above is reading waits for its verdict,
// on a thread of its own, copies of the same bytes telling the two apart: refused bytes give the
// waiter a null image at once, without a progress call of its own; honest ones decode in turn. A
// strip reader's decode waits for the user's as for another strip reader's.
TEST(ImageDecoderJpegPeers, ADecodeOfBytesUnderWayWaitsForItsVerdict) {
    struct Row {
        const char* name;
        Bytes bytes;
        bool firstInBackground;
        bool secondInBackground;
    };
    const Bytes honest = testsupport::EncodeJpeg({.width = 1536, .height = 1024, .progressive = true});
    const Row rows[] = {
        {"refused", RefusedAtItsSecondScan(), false, false},
        {"refused, the second in the background", RefusedAtItsSecondScan(), false, true},
        {"refused, both in the background", RefusedAtItsSecondScan(), true, true},
        {"honest", honest, false, false},
        {"honest, the second in the background", honest, false, true},
    };
    const QImage picture = Decode(honest, QSize(512, 512));
    ASSERT_EQ(picture.size(), QSize(512, 341));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool refused = row.bytes != honest;
        const Bytes& first = row.bytes;
        const Bytes second = first;
        std::atomic<bool> keepGoing{false};
        testsupport::PeerProbe probe;
        probe.Hold(first);
        DecodeThread firstDecode(first, {QSize(512, 512), true}, &keepGoing, row.firstInBackground);
        ASSERT_TRUE(probe.AwaitHeld(first));
        DecodeThread secondDecode(second, {QSize(512, 512), true}, &keepGoing, row.secondInBackground);
        EXPECT_TRUE(probe.AwaitWaiting(second));
        EXPECT_EQ(probe.calls(second), 0);
        probe.Release(first);
        ASSERT_TRUE(firstDecode.AwaitDone());
        ASSERT_TRUE(secondDecode.AwaitDone());
        if (refused) {
            EXPECT_TRUE(firstDecode.image().isNull());
            EXPECT_TRUE(secondDecode.image().isNull());
            EXPECT_EQ(probe.calls(first), kCallsToItsRefusal);
            EXPECT_EQ(probe.calls(second), 0) << "the waiter decoded the refused bytes itself";
        } else {
            EXPECT_EQ(firstDecode.image(), picture);
            EXPECT_EQ(secondDecode.image(), picture);
            EXPECT_EQ(probe.calls(second), probe.calls(first));
        }
    }
}

// A stop request ends a wait for a decode of the same bytes while that decode still runs, and is no
// verdict: a decode awaited that was stopped leaves its waiter to decode the bytes itself.
TEST(ImageDecoderJpegPeers, AStopEndsAWaitAndIsNoVerdict) {
    const Bytes first = RefusedAtItsSecondScan();
    const Bytes second = first;
    for (const bool waiterStopped : {true, false}) {
        SCOPED_TRACE(waiterStopped ? "the waiter stopped" : "the decode awaited stopped");
        std::atomic<bool> stopFirst{false};
        std::atomic<bool> stopSecond{false};
        testsupport::PeerProbe probe;
        probe.Hold(first);
        DecodeThread firstDecode(first, {QSize(512, 512), true}, &stopFirst);
        ASSERT_TRUE(probe.AwaitHeld(first));
        DecodeThread secondDecode(second, {QSize(512, 512), true}, &stopSecond);
        EXPECT_TRUE(probe.AwaitWaiting(second));
        if (waiterStopped) {
            stopSecond.store(true);
            ASSERT_TRUE(secondDecode.AwaitDone());
            EXPECT_TRUE(secondDecode.image().isNull());
            EXPECT_EQ(probe.calls(second), 0);
            EXPECT_EQ(probe.calls(first), 1) << "the decode awaited went on";
            probe.Release(first);
            ASSERT_TRUE(firstDecode.AwaitDone());
            EXPECT_EQ(probe.calls(first), kCallsToItsRefusal);
        } else {
            stopFirst.store(true);
            probe.Release(first);
            ASSERT_TRUE(firstDecode.AwaitDone());
            ASSERT_TRUE(secondDecode.AwaitDone());
            EXPECT_EQ(probe.calls(first), 1);
            // Refused by its own guard as its second scan begins.
            EXPECT_EQ(probe.calls(second), kCallsToItsRefusal);
        }
        EXPECT_TRUE(firstDecode.image().isNull());
        EXPECT_TRUE(secondDecode.image().isNull());
    }
}

// A decode never waits for a decode of the same bytes at a lower priority (the user's picture for a
// strip reader's): it runs at once, and gives up at its next progress call once the other's refusal
// is remembered.
TEST(ImageDecoderJpegPeers, ADecodeDoesNotWaitForALowerPriorityOneAndGivesUpAtItsRefusal) {
    const Bytes background = RefusedAtItsSecondScan();
    const Bytes user = background;
    std::atomic<bool> keepGoing{false};
    testsupport::PeerProbe probe;
    probe.Hold(background);
    probe.Hold(user);
    DecodeThread backgroundDecode(background, {QSize(512, 512), true}, &keepGoing, true);
    ASSERT_TRUE(probe.AwaitHeld(background));
    DecodeThread userDecode(user, {QSize(512, 512), true}, &keepGoing);
    EXPECT_TRUE(probe.AwaitHeld(user));
    probe.Release(background);
    ASSERT_TRUE(backgroundDecode.AwaitDone());
    EXPECT_TRUE(backgroundDecode.image().isNull());
    probe.Release(user);
    ASSERT_TRUE(userDecode.AwaitDone());
    EXPECT_TRUE(userDecode.image().isNull());
    EXPECT_FALSE(probe.waited(user));
    EXPECT_EQ(probe.calls(background), kCallsToItsRefusal);
    EXPECT_EQ(probe.calls(user), 1) << "the decode went on past the other's refusal";
}

// A decode whose thread has used more CPU time than the limit is refused at libjpeg's next
// progress call: here each call spends 100 ms of it, so one progress interval is that and a row.
TEST(ImageDecoderJpegCpu, ADecodePastTheCpuLimitIsRefusedAtTheNextProgressCall) {
    const Bytes file = testsupport::EncodeJpeg({.width = 2048, .height = 2048});
    constexpr std::chrono::milliseconds kBurn{100};
    const ProgressProbe probe(file, 0, kBurn);
    const std::chrono::nanoseconds start = ThreadCpuTime();
    EXPECT_TRUE(Decode(file).isNull());
    EXPECT_LT(ThreadCpuTime() - start, ImageDecoder::JpegCpuLimit(file.size()) + 2 * kBurn);
    EXPECT_LT(probe.calls(), 2048);
}

// Files of about a kilobyte whose decode would take seconds of CPU time (DC differences of 32768
// in an arithmetic-coded picture of 12160 x 12160, 64 and 65 scans, as an Exif thumbnail and as a
// HEIF's inner JPEG) are refused with the strip's and the preview's arguments, within the CPU
// limit and one progress interval, as their second scan begins: it reads the DC bits again.
TEST(ImageDecoderJpegCpu, ArithmeticDcSwingsAreRefusedAsAScanBegins) {
    for (const testsupport::JpegForm& form : testsupport::JpegCpuForms()) {
        SCOPED_TRACE(form.name);
        const Bytes bytes = DecodedBytes(form.bytes, form.inner, form.thumbnail);
        ASSERT_FALSE(bytes.empty());
        if (form.thumbnail) {
            EXPECT_EQ(Decode(form.bytes).size(), QSize(160, 120));
        }
        for (const QSize bounds : {QSize(512, 512), QSize()}) {
            SCOPED_TRACE(testing::Message() << "bounds " << bounds.width() << " x " << bounds.height());
            const ProgressProbe probe(bytes);
            const std::chrono::nanoseconds start = ThreadCpuTime();
            EXPECT_TRUE(Decode(bytes, bounds).isNull());
            EXPECT_LT(ThreadCpuTime() - start,
                      ImageDecoder::JpegCpuLimit(bytes.size()) + std::chrono::milliseconds(50));
            EXPECT_LE(probe.callsInLastScan(), 1);
            EXPECT_EQ(probe.lastScan(), 2);
        }
    }
}

// Files of a few hundred bytes to a few hundred kilobytes stating scans whose restarts, DC
// refinements or visits of every block their bytes cannot carry (Huffman and arithmetic coding, grey
// and 4:4:4, restart intervals of 1 and 4 MCUs and none, AC and DC refinement scans; AC scans without
// restarts over a frame of more blocks than bytes, the Huffman-coded ones padded to a bit a block
// after the EOI and skipping the blocks in EOB runs) are refused at the progress call that begins the
// scan that states too much, before libjpeg reads a row of it (-1: as the first scan's header is
// read, before any progress call): restarts at the first scan, Huffman-coded scans at the first,
// whose few bytes are not the bit a block its DC codes take, a DC refinement of a bit never read at
// the first refinement, visits past ten of every block of a component at the scan that passes them
// over a frame of more blocks than the file has bytes. A second decode of the same bytes is refused
// at once, without a progress call.
TEST(ImageDecoderJpegCost, FormsStatingMoreWorkThanTheirBytesCarryAreRefusedAsTheScanBegins) {
    for (const bool arithmetic : {true, false}) {
        for (const bool colour : {false, true}) {
            for (const bool dcRefinements : {false, true}) {
                for (const int restartMcus : {1, 4, 0}) {
                    SCOPED_TRACE(testing::Message()
                                 << (arithmetic ? "arithmetic" : "huffman") << (colour ? " 4:4:4" : " grey")
                                 << (dcRefinements ? " dc refinements" : " ac scans") << ", restart interval "
                                 << restartMcus);
                    const uint16_t side = colour ? 7000 : 12160;
                    const Bytes bytes = testsupport::jpegforms::StatedWork(arithmetic, colour, dcRefinements,
                                                                           restartMcus, 63, side);
                    ASSERT_FALSE(bytes.empty());
                    const int refusedAt = restartMcus != 0 || !arithmetic ? -1 : dcRefinements ? 2 : 11;
                    const ProgressProbe probe(bytes);
                    EXPECT_TRUE(Decode(bytes, QSize(512, 512)).isNull());
                    EXPECT_EQ(probe.lastScan(), refusedAt);
                    EXPECT_LE(probe.callsInLastScan(), 1);
                    const int calls = probe.calls();
                    EXPECT_TRUE(Decode(bytes, QSize(512, 512)).isNull());
                    EXPECT_TRUE(Decode(bytes).isNull());
                    EXPECT_EQ(probe.calls(), calls) << "refused bytes were decoded again";
                }
            }
        }
    }
}

// Frames of 49 and 148 MP in every coding whose scans carry no entropy-coded byte, fewer than the
// flattest honest coding of their blocks takes, each scan within the other limits (a DC scan and
// nine DC refinements, a DC scan and nine scans of the AC band 1..1, one sequential scan; Huffman
// coded ones padded after the EOI to a bit a block), are refused as the first scan's header is read,
// before any progress call; a second decode of the same bytes is refused at once.
TEST(ImageDecoderJpegCost, FramesWhoseScansCarryNoBytesAreRefusedAtTheirFirstScan) {
    for (const testsupport::JpegForm& form : testsupport::JpegEmptyScanForms()) {
        SCOPED_TRACE(form.name);
        ASSERT_FALSE(form.bytes.empty());
        const ProgressProbe probe(form.bytes);
        EXPECT_TRUE(Decode(form.bytes, QSize(512, 512)).isNull());
        EXPECT_EQ(probe.calls(), 0);
        EXPECT_TRUE(Decode(form.bytes, QSize(512, 512)).isNull());
        EXPECT_TRUE(Decode(form.bytes).isNull());
        EXPECT_EQ(probe.calls(), 0) << "refused bytes were decoded";
    }
}

// Flat pictures, every coefficient 0, take the fewest bytes an honest coding of their blocks takes
// (arithmetic-coded, 2 bytes a scan); they decode whole in every coding, equal to libjpeg's own
// decode: Huffman and arithmetic, sequential at the pixel limit, progressive grey at the pixel limit
// and progressive 4:4:4 of 45 MP (in colour, a picture of several scans meets the memory limit
// first). The arithmetic-coded sequential one is 4:2:0: in 4:4:4 its frame states more work than the
// work limit allows.
TEST(ImageDecoderJpeg, FlatPicturesDecodeInEveryCodingAtThePixelLimit) {
    for (const bool arithmetic : {false, true}) {
        const testsupport::JpegOptions rows[] = {
            {.width = 11648,
             .height = 8736,
             .sampling = arithmetic ? testsupport::Sampling::S420 : testsupport::Sampling::S444},
            {.width = 11648, .height = 8736, .progressive = true, .colour = testsupport::JpegColour::Grey},
            {.width = 8256, .height = 5504, .sampling = testsupport::Sampling::S444, .progressive = true},
        };
        for (testsupport::JpegOptions options : rows) {
            options.arithmetic = arithmetic;
            options.flat = true;
            SCOPED_TRACE(testing::Message() << (arithmetic ? "arithmetic " : "huffman ")
                                            << (options.progressive ? "progressive " : "sequential ")
                                            << options.width << " x " << options.height);
            const Bytes file = testsupport::EncodeJpeg(options);
            ASSERT_FALSE(file.empty());
            const QImage whole = Decode(file);
            EXPECT_EQ(whole.size(), QSize(options.width, options.height));
            EXPECT_EQ(RowsUnlikeLibjpeg(file, whole), 0);
        }
    }
}

// Honest large pictures decode whole, equal to libjpeg's own decode, and bounded to the strip's
// 512 pixels, equal to Qt's reader: arithmetic-coded progressive of 24 MP, baseline of 36, 61 and
// 102 MP, progressive 4:4:4 of 45 MP and 4:2:0 of 61 MP.
TEST(ImageDecoderJpeg, HonestLargePicturesDecodeWholeAndBounded) {
    struct Row {
        const char* name;
        testsupport::JpegOptions options;
    };
    const Row rows[] = {
        {"arithmetic-progressive-24-mp",
         {.width = 6000, .height = 4000, .progressive = true, .arithmetic = true}},
        {"baseline-36-mp", {.width = 7360, .height = 4912}},
        {"baseline-61-mp", {.width = 9568, .height = 6376}},
        {"baseline-102-mp", {.width = 11648, .height = 8736}},
        {"progressive-444-45-mp", kProgressive444Of45Megapixels},
        {"progressive-420-61-mp", {.width = 9568, .height = 6376, .progressive = true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes file = testsupport::EncodeJpeg(row.options);
        ASSERT_FALSE(file.empty());
        const QSize size(row.options.width, row.options.height);
        QSize stored;
        {
            const QImage whole = ImageDecoder::Decode(file.data(), file.size(), {}, &stored);
            EXPECT_EQ(whole.size(), size);
            EXPECT_EQ(stored, size);
            EXPECT_EQ(RowsUnlikeLibjpeg(file, whole), 0);
        }
        const QImage bounded =
            ImageDecoder::Decode(file.data(), file.size(), ImageDecoder::Options{QSize(512, 512), true}, &stored);
        EXPECT_EQ(stored, size);
        EXPECT_EQ(bounded.size(), ImageDecoder::FitWithin(size, QSize(512, 512)));
        QSize expectedStored;
        const QImage expected = testsupport::QtReaderDecode(file, QSize(512, 512), expectedStored);
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(bounded.convertToFormat(expected.format()), expected);
    }
}

// Honest pictures with a restart after every MCU, their scans' RST markers filling much of the
// file, in both codings, baseline and progressive, of noise and of a gradient, decode whole equal
// to libjpeg's own decode.
TEST(ImageDecoderJpeg, HonestPicturesWithARestartAfterEveryMcuDecodeEqualToLibjpeg) {
    for (const bool arithmetic : {false, true}) {
        for (const bool progressive : {false, true}) {
            for (const bool noise : {false, true}) {
                SCOPED_TRACE(testing::Message() << (arithmetic ? "arithmetic" : "huffman")
                                                << (progressive ? " progressive" : " baseline")
                                                << (noise ? " of noise" : " of a gradient"));
                const Bytes file = testsupport::EncodeJpeg({.width = 1536,
                                                            .height = 1024,
                                                            .quality = 95,
                                                            .progressive = progressive,
                                                            .restartMcus = 1,
                                                            .arithmetic = arithmetic,
                                                            .noise = noise});
                ASSERT_FALSE(file.empty());
                const QImage whole = Decode(file);
                EXPECT_EQ(whole.size(), QSize(1536, 1024));
                EXPECT_EQ(RowsUnlikeLibjpeg(file, whole), 0);
            }
        }
    }
}

// A picture above the pixel limit decoded whole comes at the largest of libjpeg's scales within
// the limit, equal to libjpeg's own decode at that scale, with its whole size as its stored size;
// bounded, it decodes as any other: a baseline picture of 12000 x 9000 at 7/8, and the grey
// arithmetic-coded one of 12160 x 12160 of one DC scan at 6/8.
TEST(ImageDecoderJpeg, APictureAboveThePixelLimitDecodesWholeAtTheLargestScaleWithin) {
    struct Row {
        const char* name;
        Bytes bytes;
        QSize size;
        unsigned eighths;
    };
    const Row rows[] = {
        {"baseline-12000-x-9000", testsupport::EncodeJpeg({.width = 12000, .height = 9000}),
         QSize(12000, 9000), 7},
        {"arithmetic-grey-12160-of-one-dc-scan", testsupport::jpegforms::ArithmeticDcSwing12160(),
         QSize(12160, 12160), 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.bytes.empty());
        QSize stored;
        {
            const QImage whole = ImageDecoder::Decode(row.bytes.data(), row.bytes.size(), {}, &stored);
            EXPECT_EQ(whole.size(), row.size * row.eighths / 8);
            EXPECT_EQ(stored, row.size);
            EXPECT_EQ(RowsUnlikeLibjpeg(row.bytes, whole, row.eighths), 0);
        }
        const QImage bounded = ImageDecoder::Decode(row.bytes.data(), row.bytes.size(),
                                                    ImageDecoder::Options{QSize(512, 512), true}, &stored);
        EXPECT_EQ(stored, row.size);
        EXPECT_EQ(bounded.size(), ImageDecoder::FitWithin(row.size, QSize(512, 512)));
    }
}

} // namespace

} // namespace ImageDecoderJpegCost_test
