// Probes into the decoding layer's JPEG decodes (its progress calls, its memory budget, the CPU
// time they take), the bytes the application decodes of a file, and Qt's reader and libjpeg's own
// decode as references.
#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

// libjpeg's header needs stdio's declarations first.
#include <cstdio>
#include <jpeglib.h>

#include "Common/ImageDecoder.h"
#include "HeifBoxInfo.h"
#include "JpegFixture.h"

namespace testsupport {

inline uint32_t TiffNumber(const Bytes& tiff, size_t at, size_t bytes, bool bigEndian) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes && at + i < tiff.size(); ++i)
        value = value << 8 | tiff[at + (bigEndian ? i : bytes - 1 - i)];
    return value;
}

// The thumbnail named by the first directory after the 0th of a JPEG's Exif segment; empty without.
inline Bytes ExifThumbnail(const Bytes& jpeg) {
    static const uint8_t kExif[] = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    for (size_t i = 2; i + sizeof(kExif) < jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xE1 || std::memcmp(&jpeg[i + 4], kExif + 4, 6) != 0)
            continue;
        const size_t length = size_t{jpeg[i + 2]} << 8 | jpeg[i + 3];
        const Bytes tiff(jpeg.begin() + std::ptrdiff_t(i + 10), jpeg.begin() + std::ptrdiff_t(i + 2 + length));
        const bool big = tiff.at(0) == 'M';
        const uint32_t zeroth = TiffNumber(tiff, 4, 4, big);
        const uint32_t first = TiffNumber(tiff, zeroth + 2 + TiffNumber(tiff, zeroth, 2, big) * 12, 4, big);
        uint32_t offset = 0;
        uint32_t bytes = 0;
        for (uint32_t e = 0; e < TiffNumber(tiff, first, 2, big); ++e) {
            const size_t entry = first + 2 + e * 12;
            const uint32_t tag = TiffNumber(tiff, entry, 2, big);
            if (tag == 0x0201)
                offset = TiffNumber(tiff, entry + 8, 4, big);
            if (tag == 0x0202)
                bytes = TiffNumber(tiff, entry + 8, 4, big);
        }
        if (bytes == 0 || size_t{offset} + bytes > tiff.size())
            return {};
        return Bytes(tiff.begin() + offset, tiff.begin() + offset + bytes);
    }
    return {};
}

// The bytes the application decodes of a file: its own, those of its inner JPEG item, or those of
// its Exif thumbnail.
inline Bytes DecodedBytes(const Bytes& file, bool inner, bool thumbnail = false) {
    if (thumbnail)
        return ExifThumbnail(file);
    if (!inner)
        return file;
    Peloria::Heif::CHeifBoxInfo boxes;
    EXPECT_EQ(boxes.Analyze(file.data(), file.size()), 0);
    return Bytes(boxes.m_innerJpeg, boxes.m_innerJpeg + boxes.m_innerJpegLength);
}

inline std::chrono::nanoseconds ThreadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Watches libjpeg's progress calls in the decodes of one buffer, one decode at a time: counts them
// and those of the scan last read, asks the decode to stop at call `stopAt` (1: the first), spends
// `burn` of the thread's CPU time at each, and when holding, waits at the first until let go.
class ProgressProbe {
public:
    explicit ProgressProbe(const Bytes& bytes, int stopAt = 0, std::chrono::milliseconds burn = {},
                           bool hold = false) {
        State& s = Shared();
        std::lock_guard lock(s.mutex);
        s.data = bytes.data();
        s.stopAt = stopAt;
        s.burn = burn;
        s.hold = hold;
        s.held = false;
        s.calls = 0;
        s.callsAfterStop = 0;
        s.scan = -1;
        s.callsInScan = 0;
        s.stop.store(false);
        // The buffer's decodes run again, also where an earlier one was refused.
        ImageDecoder::ForgetRefusals();
        ImageDecoder::SetProgressWatch(&OnProgress);
    }
    ~ProgressProbe() {
        Release();
        ImageDecoder::SetProgressWatch(nullptr);
    }
    ProgressProbe(const ProgressProbe&) = delete;
    ProgressProbe& operator=(const ProgressProbe&) = delete;

    // The stop request the probe makes; a decode of the buffer is given it.
    std::atomic<bool>* stop() const { return &Shared().stop; }
    int calls() const { return Locked([](State& s) { return s.calls; }); }
    int callsAfterStop() const { return Locked([](State& s) { return s.callsAfterStop; }); }
    int callsInLastScan() const { return Locked([](State& s) { return s.callsInScan; }); }
    int lastScan() const { return Locked([](State& s) { return s.scan; }); }
    // Waits until the decode holds at its first call; false when it has not within a minute.
    bool AwaitHeld() const {
        State& s = Shared();
        std::unique_lock lock(s.mutex);
        return s.changed.wait_for(lock, std::chrono::minutes(1), [&] { return s.held; });
    }
    void Release() {
        State& s = Shared();
        {
            std::lock_guard lock(s.mutex);
            s.hold = false;
        }
        s.changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        const uint8_t* data = nullptr;
        int stopAt = 0;
        std::chrono::milliseconds burn{};
        bool hold = false;
        bool held = false;
        int calls = 0;
        int callsAfterStop = 0;
        int scan = -1;
        int callsInScan = 0;
        std::atomic<bool> stop{false};
    };
    static State& Shared() {
        static State state;
        return state;
    }
    template <class F> static int Locked(F read) {
        State& s = Shared();
        std::lock_guard lock(s.mutex);
        return read(s);
    }
    static void OnProgress(const uint8_t* data, int scan) {
        State& s = Shared();
        std::unique_lock lock(s.mutex);
        if (data != s.data)
            return;
        if (s.stop.load())
            ++s.callsAfterStop;
        if (++s.calls == s.stopAt)
            s.stop.store(true);
        if (scan != s.scan)
            s.callsInScan = 0;
        s.scan = scan;
        ++s.callsInScan;
        if (s.hold) {
            s.held = true;
            s.changed.notify_all();
            s.changed.wait(lock, [&] { return !s.hold; });
        }
        const std::chrono::nanoseconds until = ThreadCpuTime() + s.burn;
        while (ThreadCpuTime() < until) {
        }
    }
};

// Watches the decodes of several buffers at once, each buffer by its address (copies of the same
// bytes tell their decodes apart): counts each one's progress calls, holds its decodes at their first
// call while asked, and notes those that waited for a decode of the same bytes.
class PeerProbe {
public:
    PeerProbe() {
        State& s = Shared();
        std::lock_guard lock(s.mutex);
        s.buffers.clear();
        // The buffers' decodes run again, also where an earlier one was refused.
        ImageDecoder::ForgetRefusals();
        ImageDecoder::SetProgressWatch(&OnProgress);
        ImageDecoder::SetPeerWatch(&OnWait);
    }
    ~PeerProbe() {
        State& s = Shared();
        {
            std::lock_guard lock(s.mutex);
            for (auto& [data, buffer] : s.buffers)
                buffer.hold = false;
        }
        s.changed.notify_all();
        ImageDecoder::SetProgressWatch(nullptr);
        ImageDecoder::SetPeerWatch(nullptr);
    }
    PeerProbe(const PeerProbe&) = delete;
    PeerProbe& operator=(const PeerProbe&) = delete;

    void Hold(const Bytes& bytes) { Change(bytes, true); }
    void Release(const Bytes& bytes) { Change(bytes, false); }
    int calls(const Bytes& bytes) const {
        return Read(bytes, [](const Buffer& b) { return b.calls; });
    }
    bool waited(const Bytes& bytes) const {
        return Read(bytes, [](const Buffer& b) { return int(b.waited); }) != 0;
    }
    // Wait until a decode of the buffer holds at its first call, or waits for a decode of the same
    // bytes; false when it has not within a minute.
    bool AwaitHeld(const Bytes& bytes) const {
        return Await(bytes, [](const Buffer& b) { return b.held; });
    }
    bool AwaitWaiting(const Bytes& bytes) const {
        return Await(bytes, [](const Buffer& b) { return b.waited; });
    }

private:
    struct Buffer {
        int calls = 0;
        bool hold = false;
        bool held = false;
        bool waited = false;
    };
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::map<const uint8_t*, Buffer> buffers;
    };
    static State& Shared() {
        static State state;
        return state;
    }
    void Change(const Bytes& bytes, bool hold) {
        State& s = Shared();
        {
            std::lock_guard lock(s.mutex);
            s.buffers[bytes.data()].hold = hold;
        }
        s.changed.notify_all();
    }
    template <class F> int Read(const Bytes& bytes, F read) const {
        State& s = Shared();
        std::lock_guard lock(s.mutex);
        return read(s.buffers[bytes.data()]);
    }
    template <class F> bool Await(const Bytes& bytes, F done) const {
        State& s = Shared();
        std::unique_lock lock(s.mutex);
        return s.changed.wait_for(lock, std::chrono::minutes(1),
                                  [&] { return done(s.buffers[bytes.data()]); });
    }
    static void OnProgress(const uint8_t* data, int) {
        State& s = Shared();
        std::unique_lock lock(s.mutex);
        Buffer& buffer = s.buffers[data];
        if (++buffer.calls == 1 && buffer.hold) {
            buffer.held = true;
            s.changed.notify_all();
            s.changed.wait(lock, [&] { return !s.buffers[data].hold; });
        }
    }
    static void OnWait(const uint8_t* data) {
        State& s = Shared();
        {
            std::lock_guard lock(s.mutex);
            s.buffers[data].waited = true;
        }
        s.changed.notify_all();
    }
};

// Records the JPEG memory budget's changes: the most held at once, what is held now, and how many
// decodes waited for their share.
class BudgetProbe {
public:
    BudgetProbe() {
        State& s = Shared();
        std::lock_guard lock(s.mutex);
        s.counts = {};
        ImageDecoder::SetBudgetWatch(&OnChange);
    }
    ~BudgetProbe() { ImageDecoder::SetBudgetWatch(nullptr); }
    BudgetProbe(const BudgetProbe&) = delete;
    BudgetProbe& operator=(const BudgetProbe&) = delete;

    uint64_t largestHeld() const { return Locked([](const Counts& c) { return c.largest; }); }
    uint64_t held() const { return Locked([](const Counts& c) { return c.held; }); }
    uint64_t waits() const { return Locked([](const Counts& c) { return c.waits; }); }
    // Waits until `takes` shares were taken or `waits` decodes waited; false when not within a minute.
    bool Await(uint64_t takes, uint64_t waits) const {
        State& s = Shared();
        std::unique_lock lock(s.mutex);
        return s.changed.wait_for(lock, std::chrono::minutes(1),
                                  [&] { return s.counts.takes >= takes || s.counts.waits >= waits; });
    }

private:
    struct Counts {
        uint64_t largest = 0, held = 0, takes = 0, waits = 0;
    };
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        Counts counts;
    };
    static State& Shared() {
        static State state;
        return state;
    }
    template <class F> static uint64_t Locked(F read) {
        State& s = Shared();
        std::lock_guard lock(s.mutex);
        return read(s.counts);
    }
    static void OnChange(ImageDecoder::BudgetStep step, uint64_t held) {
        State& s = Shared();
        {
            std::lock_guard lock(s.mutex);
            s.counts.held = held;
            s.counts.largest = std::max(s.counts.largest, held);
            s.counts.takes += step == ImageDecoder::BudgetStep::Taken ? 1 : 0;
            s.counts.waits += step == ImageDecoder::BudgetStep::Waiting ? 1 : 0;
        }
        s.changed.notify_all();
    }
};

// The picture Qt's JPEG reader gives of the bytes, as the decoder gave it when it decoded through
// that reader: turned by its Exif orientation, reduced to fit the bounds as turned, and the
// stored size.
inline QImage QtReaderDecode(const Bytes& bytes, QSize bounds, QSize& stored) {
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    stored = reader.size();
    // The bounds hold the picture as turned.
    const bool quarter = (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
    const QSize box = quarter ? bounds.transposed() : bounds;
    if (box.isValid() && ImageDecoder::FitWithin(stored, box) != stored)
        reader.setScaledSize(ImageDecoder::FitWithin(stored, box));
    const QImage image = reader.read();
    if (quarter)
        stored.transpose();
    return image;
}

// The rows of the picture unlike libjpeg's own decode of the file at eighths / 8 of its size; all of
// them when the sizes differ.
inline int RowsUnlikeLibjpeg(const Bytes& bytes, const QImage& image, unsigned eighths = 8) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = eighths;
    info.scale_denom = 8;
    const bool grey = info.num_components == 1;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    const bool sized = image.size() == QSize(int(info.output_width), int(info.output_height));
    int unlike = 0;
    std::vector<uint8_t> row(size_t(info.output_width) * size_t(info.output_components));
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        if (!sized) {
            ++unlike;
            continue;
        }
        const uchar* line = image.constScanLine(y);
        bool same = true;
        for (JDIMENSION x = 0; x < info.output_width && same; ++x) {
            if (grey) {
                same = line[x] == row[x];
            } else {
                const QRgb pixel = reinterpret_cast<const QRgb*>(line)[x];
                same = qRed(pixel) == row[x * 3] && qGreen(pixel) == row[x * 3 + 1] && qBlue(pixel) == row[x * 3 + 2];
            }
        }
        unlike += same ? 0 : 1;
    }
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return unlike;
}

} // namespace testsupport
