// Encoded image bytes to a QImage: JPEG (through libjpeg) with its Exif orientation applied, TIFF
// (uncompressed 16-bit RGB and grey strips as RGBX64 and Grayscale16, keeping every bit), HEIF;
// anything else gives a null image, as does a file whose decode would cost far more than its size
// tells: a JPEG whose decode libjpeg finds past the limits on scans, coefficient memory, work or
// CPU time as it goes, or whose picture is larger than its bytes or the picture limit allow, a HEIF
// whose pictures exceed the allocation limit. The coefficient buffers of the JPEG decodes running
// at once share one memory budget: a decode waits for its share. A JPEG decode can be stopped.
// Safe on any thread (QImage only).
#pragma once

#include <QImage>
#include <QSize>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace ImageDecoder {

struct Options {
    // When valid, the decoded image fits within it as shown, turned when it is turned (aspect kept,
    // never enlarged); a JPEG is then decoded by libjpeg at the smallest of its reduced scales that
    // still covers that size, so its decode's output and buffers follow the size asked.
    QSize bounds;
    // Turn a JPEG upright by its own Exif orientation.
    bool applyOrientation = true;
    // When set, the decode is given up (a null image) soon after *stop turns true: at libjpeg's
    // next progress call, or within a few milliseconds while it waits in the memory budget or for
    // a decode of the same bytes. The caller keeps the flag alive until Decode returns.
    const std::atomic<bool>* stop = nullptr;
};

// The bytes of the buffers libjpeg keeps for a whole picture (every coefficient of a progressive or
// multi-scan JPEG), for one decode and for all JPEG decodes at once: a progressive 4:4:4 picture of
// 45 MP needs 260 MiB.
constexpr uint64_t kJpegMemoryLimit = uint64_t{288} << 20;

// The CPU time a JPEG decode's thread may spend from the decode's start, checked at each of
// libjpeg's progress calls: a backstop behind the limits on what the bytes may state, which no
// honest file meets on a machine a few times slower than one where the costliest honest files take
// 8 s (an arithmetic-coded progressive 4:4:4 picture of 45 MP from noise, 40 MB) and a small file
// stating the largest frame the limits admit 2 s. It grows with the file's bytes from a floor: a
// hostile file of a few bytes pays the floor, once (a refused file is not decoded again).
constexpr std::chrono::milliseconds kJpegCpuFloor{8000};
constexpr uint64_t kJpegCpuBytesPerMillisecond = 2000;
std::chrono::milliseconds JpegCpuLimit(uint64_t bytes);

// A JPEG refused for what its bytes state (its scans, segments, work, the bytes its frame, restarts
// and refinements need, the CPU time) is remembered by the bytes' size and hash: a decode of the same
// bytes is refused at once, unwatched, until ForgetRefusals. A stop, a wait in the budget given up
// or a whole picture past the picture limit is not remembered.
// A decode of bytes that another decode at its priority or above is reading waits for that one's
// verdict (refused at once, or decoding itself; its stop request ends the wait), off the main
// thread; beside one at a lower priority it decodes at once, and gives up at its next progress call
// once that one's refusal is remembered.
void ForgetRefusals();

// storedSize, when given, receives the size the image has undecoded, turned as the image was turned:
// a bounded decode rounds its own size to whole pixels.
QImage Decode(const uint8_t* data, size_t size, const Options& options = {}, QSize* storedSize = nullptr);

// The size that fits within bounds with the aspect of size, never larger than size.
QSize FitWithin(const QSize& size, const QSize& bounds);

// Told of every decode as it starts, on the decoding thread; the tests see where pictures are
// decoded through it. Null: no one is told.
using DecodeWatch = void (*)(const uint8_t* data, size_t size);
void SetDecodeWatch(DecodeWatch watch);

// Told of each change of the JPEG memory budget, under its lock: a decode begins to wait for its
// share, takes it or gives it back, with the bytes all decodes hold after the change. Null: no one.
enum class BudgetStep { Waiting, Taken, Given };
using BudgetWatch = void (*)(BudgetStep step, uint64_t heldBytes);
void SetBudgetWatch(BudgetWatch watch);

// Told at each of libjpeg's progress calls of a JPEG decode, on the decoding thread, before the
// decode's limits and stop request are looked at: the bytes decoded and the scan being read.
using ProgressWatch = void (*)(const uint8_t* data, int scan);
void SetProgressWatch(ProgressWatch watch);

// Bounds below the product's for every JPEG decode of this process, for a harness that has to end
// each input sooner (the fuzz target under the sanitizers): one decode's coefficient memory, the
// work its scans may state and its CPU time. Zero keeps the product's.
struct JpegBounds {
    uint64_t memory = 0;
    uint64_t work = 0;
    std::chrono::milliseconds cpu{0};
};
void SetJpegBounds(const JpegBounds& bounds);

// Told when a JPEG decode begins to wait for the verdict of a decode of the same bytes, on the
// waiting thread, with the bytes it was handed. Null: no one.
using PeerWatch = void (*)(const uint8_t* data);
void SetPeerWatch(PeerWatch watch);

} // namespace ImageDecoder
