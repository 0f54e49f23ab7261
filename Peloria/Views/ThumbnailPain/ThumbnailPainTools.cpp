/*
 * Turns the sort order, the filter condition and file counts into image names, text and positions
 * without touching a widget. The condition packs its rating rule into bits 16 to 22, the low four
 * a number of stars and the upper three the comparison; the button images and the rating test both
 * take it apart that way, and the tooltip uses the test to choose its rating lines. The rating
 * counts and the load percentage are the state kept between calls.
 */
#include "ThumbnailPainTools.h"

#include <cmath>

#include "Common/Localizer.h"
#include "Common/LocalizedFormats.h"

namespace {

constexpr uint32_t kRatingPart = 0x7F0000;

ButtonImages Pair(const std::string& stem) {
    return {stem + "_N", stem + "_P"};
}

} // namespace

std::optional<ButtonImages> SortButtonImages(int32_t sortOrder) {
    static const char* const kStems[] = {"NAME_DOWN", "NAME_UP", "DATE_DOWN", "DATE_UP",
                                         "SIZE_DOWN", "SIZE_UP", "FILE_UP",   "FILE_DOWN"};
    if (sortOrder < 0 || sortOrder > 7)
        return std::nullopt;
    return Pair(kStems[sortOrder]);
}

FilterButtonImages FilterButtonImagesFor(uint32_t condition) {
    FilterButtonImages images;
    images.supportOnly = Pair((condition & kFilterKindUnsupported) != 0 ? "ALL_CAMREA" : "OTHER_CAMERA");
    images.orwOnly = Pair((condition & kFilterKindImages) != 0 ? "JPEG_ON" : "JPEG_OFF");
    images.link = Pair((condition & kFilterLinked) != 0 ? "LINK_JPEG_ON" : "LINK_JPEG_OFF");
    const uint32_t rating = condition & kRatingPart;
    const uint32_t stars = (rating >> 16) & 0xF;
    // 0x430000 means three stars or more and gives STAR_3UP. A star number above 5, or a
    // comparison outside the three cases, leaves the optional empty.
    if (stars <= 5) {
        switch (rating & 0x700000) {
        case 0x200000:
            images.rating = Pair("STAR_" + std::to_string(stars));
            break;
        case 0x400000:
            images.rating = Pair("STAR_" + std::to_string(stars) + "UP");
            break;
        case 0x100000:
            images.rating = Pair("STAR_" + std::to_string(stars) + "DOWN");
            break;
        default:
            break;
        }
    }
    // The dock button carries no mark when both kinds are on and the rating rule is "at most 5" or
    // "at least 0". The linked bit plays no part.
    const bool unmarked = (condition & kFilterKindImages) != 0 && (condition & kFilterKindUnsupported) != 0 &&
                          (rating == 0x150000 || rating == 0x400000);
    images.dock = Pair(unmarked ? "DOCKMENU" : "DOCKMENU_MARK");
    return images;
}

// A rating of -1 passes each "at most" rule but fails "at least 0", since the comparison is
// signed.
bool isMatchRateCondition(uint32_t condition, int64_t rating) {
    const int64_t stars = (condition >> 16) & 15;
    switch (condition & 0x700000) {
    case 0x100000:
        return rating <= stars;
    case 0x200000:
        return rating == stars;
    case 0x400000:
        return rating >= stars;
    default:
        return false;
    }
}

int32_t CappedCount(int32_t count) {
    return count < 9999 ? count : 9999;
}

double SeparatorFactor(int32_t total) {
    const int32_t shown = CappedCount(total);
    // The logarithm of 0 or a negative total is not finite: those count as one digit.
    const int digits = shown > 0 ? static_cast<int>(std::log10(static_cast<double>(shown)) + 1.0) : 1;
    switch (digits) {
    case 2:
        return 0.4;
    case 3:
        return 0.6;
    case 4:
        return 0.75;
    default:
        return 0.3;
    }
}

void RatingCounts::add(bool isOrw, bool isSelected, int64_t rating) {
    if (isOrw) {
        ++orwTotal;
        if (isSelected)
            ++orwSelected;
    }
    // Ratings -1 and 0 share slot 0.
    if (rating == -1 || rating == 0)
        ++byRating[0];
    else if (rating >= 1 && rating <= 5)
        ++byRating[static_cast<size_t>(rating)];
}

std::string RatingTooltip(const RatingCounts& counts, uint32_t condition) {
    QString text = Localizer::format(LocFormat::ToolTip_Format_ThumbItems, counts.selected,
                                     counts.orwSelected, counts.total, counts.orwTotal);
    // Indexed by the rating itself, so the order must stay 0 to 5.
    const FormatKey<1> keys[] = {
        LocFormat::ToolTip_Format_ThumbItemsRate0, LocFormat::ToolTip_Format_ThumbItemsRate1,
        LocFormat::ToolTip_Format_ThumbItemsRate2, LocFormat::ToolTip_Format_ThumbItemsRate3,
        LocFormat::ToolTip_Format_ThumbItemsRate4, LocFormat::ToolTip_Format_ThumbItemsRate5};
    for (int rating = 5; rating >= 0; --rating)
        if (isMatchRateCondition(condition, rating))
            text += Localizer::format(keys[rating], counts.byRating[static_cast<size_t>(rating)]);
    return text.toStdString();
}

double CenteredToolsY(double countersMaxY, double indicatorMinY, double itemHeight) {
    const double centre = countersMaxY + (indicatorMinY - countersMaxY) * 0.5;
    return centre - itemHeight * 0.5;
}

bool LoadProgressValue::set(int32_t percent) {
    // During a load 40 after 60 is refused, while a repeated 60 is accepted and returns true.
    // Outside a load the value may fall.
    if (m_isFolderLoading && m_value > percent)
        return false;
    m_value = percent;
    return true;
}
