// The thumbnail strip end to end on the offscreen platform, with the real registry, image loader,
// reader threads and cache, over a folder generated once into the build tree: 2,000 camera-like
// JPEGs (1920 x 1280 with an Exif thumbnail) and 200 ORW files (1600 x 1200 preview), and a
// 10,000-entry folder of hard links to them. Goals: the first screen of a 1,600-point strip of
// 128-point cells shows every thumbnail within 0.3 s of setDataSource; scrolling the 10,000 list
// end to end while thumbnails load never blocks the main thread for 16 ms or more; resident memory
// after that scroll stays within 10 % of the same scroll over the 2,200 files, each scroll in a
// process of its own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Dispatcher.h"
#include "FileController.h"
#include "RawGen.h"
#include "ThreadObserveFileForMac.h"
#include "Views/ThumbnailPain/ThumbnailItem.h"
#include "Views/ThumbnailPain/ThumbnailReader.h"
#include "Views/ThumbnailPain/ThumbnailScrollView.h"
#include "Views/ThumbnailPain/ThumbnailStripWidget.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kJpegs = 2000;
constexpr int kOrws = 200;
constexpr int kLinks = 10000;
constexpr int kJpegVariants = 6;
constexpr int kOrwVariants = 4;
constexpr int kStripWidth = 1600;
constexpr double kCell = 128;
// A steady fling: eight cells a frame.
constexpr int kScrollPerFrame = 8 * 128;
constexpr auto kFrame = 16ms;
constexpr double kFirstScreenGoalSeconds = 0.3;
constexpr double kLongestTaskGoalMs = 16;
constexpr double kMemoryGoalRatio = 1.10;

fs::path FixtureRoot() {
    return fs::path(PELORIA_BENCH_FIXTURE_DIR);
}
fs::path Folder2200() {
    return FixtureRoot() / "folder2200";
}
fs::path Folder10000() {
    return FixtureRoot() / "folder10000";
}

void WriteBytes(const fs::path& path, const rawgen::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Name(int number, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "P%07d.%s", number, extension);
    return name;
}

// Generated once; a marker written last tells a complete folder from an interrupted one.
void EnsureFixture() {
    const fs::path done = FixtureRoot() / "complete";
    if (fs::exists(done))
        return;
    std::fprintf(stderr, "generating the thumbnail folders in %s (once)\n", FixtureRoot().c_str());
    fs::remove_all(FixtureRoot());
    fs::create_directories(Folder2200());
    fs::create_directories(Folder10000());
    const rawgen::Scene scenes[] = {rawgen::Scene::Noise, rawgen::Scene::Chart, rawgen::Scene::Gradient};
    std::vector<rawgen::Bytes> jpegs;
    for (int v = 0; v < kJpegVariants; ++v) {
        rawgen::OrwRecipe recipe;
        recipe.width = 3840; // the preview is half the sensor: 1920 x 1280
        recipe.height = 2560;
        recipe.scene = scenes[v % 3];
        recipe.seed = static_cast<uint64_t>(v + 1);
        jpegs.push_back(rawgen::PreviewJpeg(recipe));
    }
    for (int i = 0; i < kJpegs; ++i)
        WriteBytes(Folder2200() / Name(i, "JPG"), jpegs[static_cast<size_t>(i % kJpegVariants)]);
    jpegs.clear();
    for (int v = 0; v < kOrwVariants; ++v) {
        rawgen::OrwRecipe recipe;
        recipe.width = 3200; // 1600 x 1200 preview
        recipe.height = 2400;
        recipe.scene = scenes[v % 3];
        recipe.seed = static_cast<uint64_t>(v + 11);
        const fs::path first = Folder2200() / Name(v, "ORW");
        WriteBytes(first, rawgen::GenerateOrw(recipe).bytes);
        for (int i = v + kOrwVariants; i < kOrws; i += kOrwVariants)
            fs::copy_file(first, Folder2200() / Name(i, "ORW"), fs::copy_options::overwrite_existing);
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder2200()))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (int i = 0; i < kLinks; ++i) {
        const fs::path& target = files[static_cast<size_t>(i) % files.size()];
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "L%05d_", i);
        fs::create_hard_link(target, Folder10000() / (prefix + target.filename().string()));
    }
    std::ofstream(done) << "ok\n";
}

// The shown-file list of a registered folder, by name.
ThumbnailFileList ListOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ThumbnailFileList list;
    for (const std::string& name : names)
        list.push_back(MakeFileID(folder.string(), name));
    return list;
}

int g_thumbnailsShown = 0;

// The strip's production cell, with its label, icons and stars drawn from the registry.
class CountingCell : public ThumbnailItem {
protected:
    void setThumbnailImage(const ThumbnailImage& image) override {
        ++g_thumbnailsShown;
        ThumbnailItem::setThumbnailImage(image);
    }
};

// The longest time the main thread's event loop went without coming back to a 1 ms timer.
class Watchdog {
public:
    Watchdog() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start() {
        m_longest = {};
        m_last = Clock::now();
        m_timer.start();
    }
    double stopMs() {
        m_timer.stop();
        return std::chrono::duration<double, std::milli>(m_longest).count() - 1.0;
    }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    Clock::duration m_longest{};
};

// Serves the main thread's events as the application's idle event loop does: sleeping until one
// comes. A loop that polled instead would keep the core from the background readers.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    const Clock::time_point end = Clock::now() + limit;
    QTimer wake;
    wake.start(5); // bounds the sleep, so the deadline is seen
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds time) {
    const Clock::time_point end = Clock::now() + time;
    PumpUntil([&] { return Clock::now() >= end; }, time + 1s);
}

// Heap bytes in use, mapped blocks included; unlike the resident size, free heap pages do not count.
double HeapInUseMiB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double ResidentMiB() {
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// One strip on screen with its own dispatcher and reader.
struct Strip {
    explicit Strip(FileController& registry, ThumbnailReader* reader) : reader(reader) {
        ThumbnailImageView::SetServices(
            ThumbnailLoadServices{&registry, &dispatcher, {}, [this] { return this->reader; }});
        widget.resize(kStripWidth + 2 * widget.frameWidth(), 160);
        widget.show();
        widget.setScrollView(&view);
    }
    ~Strip() {
        widget.setScrollView(nullptr);
        // Passes hop to this thread and may queue follow-ups here: serve them until all is quiet.
        for (int round = 0; round < 3; ++round) {
            PumpUntil([this] { return idle() && dispatcher.WaitForBackground(0); });
            PumpFor(30ms);
        }
        // Reads still under way post to this strip's dispatcher: they end before it goes.
        ThumbnailImageView::EndServices();
    }
    bool idle() const {
        ThumbnailDocumentView* document = view.documentView();
        return document != nullptr && document->iReloadData() == 0 && document->iRefreshData() == 0;
    }
    // Every cell at least partly inside the viewport shows a thumbnail.
    bool screenShown() const {
        ThumbnailDocumentView* document = view.documentView();
        if (document == nullptr)
            return false;
        const QRectF visible = widget.clipBounds();
        const auto first = static_cast<int64_t>(visible.left() / kCell);
        const int64_t last =
            std::min<int64_t>(static_cast<int64_t>((visible.right() - 1) / kCell), view.count() - 1);
        for (int64_t i = first; i <= last; ++i) {
            auto* cell = dynamic_cast<ThumbnailCell*>(document->viewWithItemTag(i));
            if (cell == nullptr || cell->thumbnailImageView()->image().isNull())
                return false;
        }
        return true;
    }

    QtDispatcher dispatcher;
    ThumbnailReader* reader;
    ThumbnailStripWidget widget;
    ThumbnailScrollView view{dispatcher, &widget, [] { return std::make_shared<CountingCell>(); },
                             QSizeF(kCell, kCell)};
};

// Scrolls from the start to the end at kScrollPerFrame per frame, then lets the loads finish.
void ScrollEndToEnd(Strip& strip) {
    QScrollBar* bar = strip.widget.horizontalScrollBar();
    QEventLoop loop;
    QTimer frame;
    frame.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frame, &QTimer::timeout, [&] {
        if (bar->value() >= bar->maximum()) {
            frame.stop();
            loop.quit();
            return;
        }
        bar->setValue(std::min(bar->maximum(), bar->value() + kScrollPerFrame));
    });
    frame.start(kFrame);
    loop.exec();
    PumpUntil([&] { return strip.idle() && strip.screenShown(); });
}

void BM_FirstScreen(benchmark::State& state) {
    FileController registry;
    ThreadObserveFileForMac::imageFileFind(registry, Folder2200().c_str());
    const ThumbnailFileList list = ListOf(Folder2200());
    double worst = 0;
    for (auto _ : state) {
        // A cold cache every time: a reader of its own.
        ThumbnailReader reader(ThumbnailReader::kMaxQueue);
        Strip strip(registry, &reader);
        PumpFor(50ms);
        QElapsedTimer timer;
        timer.start();
        strip.view.setDataSource(list, nullptr, ThumbnailListReason::Folder);
        if (!PumpUntil([&] { return strip.screenShown(); })) {
            state.SkipWithError("the first screen never showed all its thumbnails");
            break;
        }
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
        PumpUntil([&] { return strip.idle(); });
    }
    state.counters["worst_s"] = worst;
    state.counters["goal_s"] = kFirstScreenGoalSeconds;
    state.counters["met"] = worst < kFirstScreenGoalSeconds ? 1 : 0;
    ThumbnailImageView::SetServices({});
}

struct ScrollResult {
    double longestTaskMs = 0;
    double residentMiB = 0;
    double heapMiB = 0;
    // What the folder's registry records and file list hold: they grow with the folder by design.
    double registryMiB = 0;
    double thumbnailsPerSecond = 0;
};

ScrollResult ScrollFolder(FileController& registry, const fs::path& folder, ThumbnailReader* reader) {
    ScrollResult result;
    registry.ClearFileRegistry();
    const double heapBefore = HeapInUseMiB();
    ThreadObserveFileForMac::imageFileFind(registry, folder.c_str());
    const ThumbnailFileList list = ListOf(folder);
    result.registryMiB = HeapInUseMiB() - heapBefore;
    {
        Strip strip(registry, reader);
        PumpFor(50ms);
        Watchdog watchdog;
        g_thumbnailsShown = 0;
        watchdog.start();
        QElapsedTimer timer;
        timer.start();
        strip.view.setDataSource(list, nullptr, ThumbnailListReason::Folder);
        PumpUntil([&] { return strip.idle(); });
        ScrollEndToEnd(strip);
        result.longestTaskMs = watchdog.stopMs();
        result.thumbnailsPerSecond = g_thumbnailsShown / (static_cast<double>(timer.nsecsElapsed()) / 1e9);
        PumpFor(200ms);
        result.residentMiB = ResidentMiB();
        result.heapMiB = HeapInUseMiB();
    }
    return result;
}

// Each scroll runs in a fresh process of this program, so neither inherits the other's heap, and
// three times over, alternating. The goals are judged on the medians: the resident size of one run
// moves by some megabytes with what the reader threads' heaps keep, and its longest task with what
// else the machine runs. The spread is reported.
constexpr int kScrollRuns = 3;
constexpr char kScrollChildFlag[] = "--scroll-child=";

std::optional<ScrollResult> ScrollInChild(const fs::path& folder) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromStdString(kScrollChildFlag + folder.string())});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    ScrollResult result;
    const QByteArray line = child.readAllStandardOutput().trimmed();
    if (std::sscanf(line.constData(), "%lf %lf %lf %lf %lf", &result.longestTaskMs, &result.residentMiB,
                    &result.heapMiB, &result.registryMiB, &result.thumbnailsPerSecond) != 5)
        return std::nullopt;
    return result;
}

int RunScrollChild(const fs::path& folder) {
    FileController registry;
    const ScrollResult result = ScrollFolder(registry, folder, ThumbnailReader::GetInstance());
    registry.ClearFileRegistry();
    ThumbnailImageView::SetServices({});
    std::printf("%f %f %f %f %f\n", result.longestTaskMs, result.residentMiB, result.heapMiB, result.registryMiB,
                result.thumbnailsPerSecond);
    return 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void ReportScrolls(benchmark::State& state, const char* suffix, const std::vector<ScrollResult>& runs) {
    const auto series = [&](double ScrollResult::*field) {
        std::vector<double> values;
        for (const ScrollResult& run : runs)
            values.push_back(run.*field);
        return values;
    };
    const std::string tail = std::string("_") + suffix;
    const std::vector<double> tasks = series(&ScrollResult::longestTaskMs);
    const std::vector<double> resident = series(&ScrollResult::residentMiB);
    state.counters["longest_task_ms" + tail] = Median(tasks);
    state.counters["longest_task_ms_worst" + tail] = *std::max_element(tasks.begin(), tasks.end());
    state.counters["rss_mib" + tail] = Median(resident);
    state.counters["rss_mib_min" + tail] = *std::min_element(resident.begin(), resident.end());
    state.counters["rss_mib_max" + tail] = *std::max_element(resident.begin(), resident.end());
    state.counters["heap_mib" + tail] = Median(series(&ScrollResult::heapMiB));
    state.counters["registry_mib" + tail] = Median(series(&ScrollResult::registryMiB));
    state.counters["thumbs_per_s" + tail] = Median(series(&ScrollResult::thumbnailsPerSecond));
}

void BM_ScrollEndToEnd(benchmark::State& state) {
    std::vector<ScrollResult> small;
    std::vector<ScrollResult> large;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int run = 0; run < kScrollRuns; ++run) {
            const std::optional<ScrollResult> first = ScrollInChild(Folder2200());
            const std::optional<ScrollResult> second = ScrollInChild(Folder10000());
            if (!first || !second) {
                state.SkipWithError("a scroll process failed");
                return;
            }
            small.push_back(*first);
            large.push_back(*second);
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    ReportScrolls(state, "2200", small);
    ReportScrolls(state, "10000", large);
    const double ratio = state.counters["rss_mib_10000"] / state.counters["rss_mib_2200"];
    state.counters["rss_ratio"] = ratio;
    state.counters["task_goal_ms"] = kLongestTaskGoalMs;
    state.counters["met"] = state.counters["longest_task_ms_10000"] < kLongestTaskGoalMs && ratio <= kMemoryGoalRatio;
}

} // namespace

BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ScrollEndToEnd)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallQtRunLoopPump();
    if (argc == 2 && std::strncmp(argv[1], kScrollChildFlag, std::strlen(kScrollChildFlag)) == 0) {
        const int status = RunScrollChild(argv[1] + std::strlen(kScrollChildFlag));
        ThumbnailReader::Shutdown();
        RemoveQtRunLoopPump();
        return status;
    }
    EnsureFixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The readers hand their results to this thread: they stop before the application goes.
    ThumbnailReader::Shutdown();
    RemoveQtRunLoopPump();
    return 0;
}
