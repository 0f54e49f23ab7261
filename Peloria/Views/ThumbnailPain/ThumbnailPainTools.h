// The status side of the thumbnail pane's bar as plain rules: the tool buttons' images for the sort
// order and the filter condition, the rating test of the filter, the counters' caps and separator
// width, the rating breakdown tooltip, the tools' place between the counters and the progress
// indicator, and the load percentage that never moves back during a load.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

struct ButtonImages {
    std::string normal;
    std::string alternate;
    bool operator==(const ButtonImages&) const = default;
};

// The sort button's images; nothing for an order outside 0-7.
std::optional<ButtonImages> SortButtonImages(int32_t sortOrder);

struct FilterButtonImages {
    ButtonImages supportOnly;
    ButtonImages orwOnly;
    ButtonImages link;
    // Nothing when the rating part is not in the table: the rating buttons keep their images.
    std::optional<ButtonImages> rating;
    ButtonImages dock;
};
FilterButtonImages FilterButtonImagesFor(uint32_t condition);

// Bits of the filter condition that the list's filter and the pane's buttons both read.
constexpr uint32_t kFilterKindImages = 0x1;
constexpr uint32_t kFilterKindUnsupported = 0x2;
constexpr uint32_t kFilterLinked = 0x8000;

// Whether a rating passes the condition's rating filter (signed comparisons).
bool isMatchRateCondition(uint32_t condition, int64_t rating);

// A count as the counters show it: capped at 9999.
int32_t CappedCount(int32_t count);
// The separator's share of the bar width for a total.
double SeparatorFactor(int32_t total);

// The shown and selected files counted for the rating tooltip.
struct RatingCounts {
    uint64_t total = 0;
    uint64_t selected = 0;
    int32_t orwTotal = 0;
    int32_t orwSelected = 0;
    // Index 0 holds the unrated files and those rated 0.
    std::array<int32_t, 6> byRating{};
    // Counts one shown file; ratings outside -1..5 are not counted by rating.
    void add(bool isOrw, bool isSelected, int64_t rating);
};
std::string RatingTooltip(const RatingCounts& counts, uint32_t condition);

// The y of a tool item of that height centred between the top edge of the counters and the bottom
// edge of the progress indicator, all in the bar's coordinates with y growing upwards.
double CenteredToolsY(double countersMaxY, double indicatorMinY, double itemHeight);

// The load percentage: while a folder loads it never moves back.
class LoadProgressValue {
public:
    // True when the shown value changed.
    bool set(int32_t percent);
    void reset() { m_value = 0; }
    void setIsFolderLoading(bool loading) { m_isFolderLoading = loading; }
    bool isFolderLoading() const { return m_isFolderLoading; }
    int32_t value() const { return m_value; }

private:
    int32_t m_value = 0;
    // Set by the folder observer's thread, read when the main thread shows the progress.
    std::atomic<bool> m_isFolderLoading{false};
};
