// Filling the file registry as a folder load does: 2,000 JPEG and 200 ORW records (100 ORW/JPEG
// pairs of one shot) added in listing order, then the thumbnail pane's search with the default
// filter and a re-sort by date. Goal: under 50 ms for all of it on one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FileController.h"

namespace {

constexpr int kJpegs = 2000;
constexpr int kOrws = 200;
constexpr int kPairs = 100;
constexpr double kGoalMilliseconds = 50.0;

template <size_t N> void SetText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}

PLRFileInfo* MakeRecord(int number, bool orw, bool paired) {
    char name[32];
    snprintf(name, sizeof name, "P%07d.%s", number, orw ? "ORW" : "JPG");
    auto* info = new PLRFileInfo;
    info->m_fileID = std::string(name) + "_" + std::to_string(number);
    info->m_folder = "/home/user/Pictures/2024-05-06";
    info->m_fileName = name;
    info->updateAttributes();
    PLRObjectInfo& record = info->m_objectInfo;
    record.SeqNo = paired ? number : 100000 + number * 2 + (orw ? 1 : 0);
    record.size = orw ? 20000000 + number : 8000000 + number * 7 % 1000;
    char date[32];
    snprintf(date, sizeof date, "2024/05/06 %02d:%02d:%02d", number / 3600 % 24, number / 60 % 60,
             number % 60);
    SetText(record.CapDate, date);
    snprintf(date, sizeof date, "2024/05/%02d %02d:%02d:%02d", 7 + number % 3, number / 3600 % 24,
             number / 60 % 60, number % 60);
    SetText(record.ModDate, date);
    record.Rating = number % 6 - 1;
    record.OVRating = 0;
    info->m_supportCode = 1;
    info->updateAttributes();
    return info;
}

// Listing order: by name, each ORW before the JPEG of the same number.
std::vector<PLRFileInfo*> MakeFolder() {
    std::vector<PLRFileInfo*> records;
    for (int number = 0; number < kJpegs; ++number) {
        const bool hasOrw = number < kOrws;
        const bool paired = number < kPairs;
        if (hasOrw)
            records.push_back(MakeRecord(number, true, paired));
        records.push_back(MakeRecord(number, false, paired));
    }
    return records;
}

void BM_RegistryFolderLoad(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PLRFileInfo*> records = MakeFolder();
        SortOrder = NAME_UP;
        FilterCondition = 0;
        state.ResumeTiming();

        FileController registry;
        for (PLRFileInfo* info : records)
            registry.AddFileInfo(info);
        PLRFileInfoArray* shown = registry.SearchFileInfo(NAME_UP, 0x408003);
        benchmark::DoNotOptimize(shown->count());
        shown->Release();
        PLRFileInfoArray* byDate = registry.SearchFileInfo(DATE_DOWN, 0x408003);
        benchmark::DoNotOptimize(byDate->count());
        byDate->Release();

        state.PauseTiming();
        for (PLRFileInfo* info : records)
            info->Release();
        state.ResumeTiming();
    }
    state.counters["files"] = kJpegs + kOrws;
    state.counters["goal_ms"] = kGoalMilliseconds;
}

} // namespace

BENCHMARK(BM_RegistryFolderLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
