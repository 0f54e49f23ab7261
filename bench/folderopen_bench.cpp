// Opening a folder in the real application: how long from launch until the window is ready (shown,
// the simulated camera connected, the folder searched) for generated folders of 20, 2,000 and 10,000
// RAW files, each launch a process of its own on the offscreen platform with a home of its own.
// Goal: the 10,000-file folder is ready within 2.5 times the 20-file one. Pin it to one core with
// `taskset -c N build-release/bench/folderopen_bench`: the application's threads inherit the pin.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RawGen.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 3;
constexpr int kSizes[] = {20, 2000, 10000};
constexpr double kGoalRatio = 2.5;
constexpr int kLaunchLimitMs = 600000;

fs::path FixtureRoot() {
    return fs::path(PELORIA_BENCH_FIXTURE_DIR);
}

fs::path FolderOf(int files) {
    return FixtureRoot() / ("folder" + std::to_string(files));
}

std::string Name(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "P%07d.ORW", number);
    return name;
}

// Small RAW files of the sample camera, hard links of a few generated ones (file IDs come from the
// names); made once, a marker written last.
void EnsureFixture() {
    const fs::path done = FixtureRoot() / "complete";
    if (fs::exists(done))
        return;
    std::fprintf(stderr, "generating the folders in %s (once)\n", FixtureRoot().c_str());
    fs::remove_all(FixtureRoot());
    const rawgen::Scene scenes[] = {rawgen::Scene::Chart, rawgen::Scene::Gradient, rawgen::Scene::Noise};
    std::vector<fs::path> originals;
    fs::create_directories(FixtureRoot() / "originals");
    for (int v = 0; v < 3; ++v) {
        rawgen::OrwRecipe recipe;
        recipe.width = 1200;
        recipe.height = 800;
        recipe.scene = scenes[v];
        recipe.seed = static_cast<uint64_t>(v + 1);
        recipe.model = "PX 10";
        recipe.software = "Digital Camera PX 10 Ver.1.0";
        recipe.conditionCode = "PX10_0100";
        recipe.compatibilityCode = "PX10_0100";
        recipe.headerCode = "PX10RAW1";
        recipe.rating = v;
        const rawgen::Bytes bytes = rawgen::GenerateOrw(recipe).bytes;
        originals.push_back(FixtureRoot() / "originals" / ("V" + std::to_string(v) + ".ORW"));
        std::ofstream out(originals.back(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    for (int files : kSizes) {
        fs::create_directories(FolderOf(files));
        for (int i = 0; i < files; ++i)
            fs::create_hard_link(originals[static_cast<size_t>(i) % originals.size()], FolderOf(files) / Name(i));
    }
    std::ofstream(done) << "ok\n";
}

// Seconds from launch to the application's "ready" report; negative when it never came.
double LaunchOnce(const fs::path& application, int files) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString root = home.path();
    env.insert("HOME", root);
    env.insert("XDG_DATA_HOME", root + "/.local/share");
    env.insert("XDG_CONFIG_HOME", root + "/.config");
    env.insert("XDG_CACHE_HOME", root + "/.cache");
    env.insert("PELORIA_LOCK_ROOT", root);
    env.insert("PELORIA_QUIT_WHEN_READY", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // The report comes on standard error: waiting on that channel wakes as soon as it does.
    child.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    child.start(QString::fromStdString(application.string()),
                {QString::fromStdString((FolderOf(files) / Name(0)).string())});
    if (!child.waitForStarted())
        return -1;
    double ready = -1;
    QByteArray pending;
    while (clock.elapsed() < kLaunchLimitMs && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(100);
        pending += child.readAllStandardError();
        if (ready < 0 && pending.contains("Peloria: ready after"))
            ready = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (ready >= 0)
            break;
    }
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
    }
    return ready;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    EnsureFixture();
    const fs::path application = fs::path(PELORIA_BENCH_BINARY_DIR) / "bin" / "Peloria";
    double base = 0;
    int failures = 0;
    for (int files : kSizes) {
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            const double seconds = LaunchOnce(application, files);
            if (seconds < 0) {
                std::fprintf(stderr, "folder of %d files: the application never reported ready\n", files);
                ++failures;
                continue;
            }
            times.push_back(seconds);
        }
        if (times.empty())
            continue;
        const double median = Median(times);
        const auto [low, high] = std::minmax_element(times.begin(), times.end());
        if (files == kSizes[0])
            base = median;
        std::printf("folder of %5d files: ready in %.2f s (median of %zu, %.2f-%.2f s), %.3f ms a file",
                    files, median, times.size(), *low, *high, median * 1000 / files);
        if (base > 0 && files != kSizes[0])
            std::printf(", %.2fx the %d-file folder (goal <= %.1fx)", median / base, kSizes[0], kGoalRatio);
        std::printf("\n");
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
