// Every localised text that is used as a format, with the number of arguments its callers pass.
// Declared once here: callers name the key through LocFormat, so the argument count is checked
// when they compile, and the tests check each text holds exactly %1..%n.
#pragma once

#include <cstddef>

// Pairs each localisation key with its argument count, and is expanded twice through the macro
// passed as X. The first expansion gives LocFormat a constant per key with the count in its type,
// so Localizer::format, which requires exactly that many arguments, does not compile when a caller
// passes too few or too many. The second puts the same pairs into kFormatKeys as plain data that
// can be looped over. Both come from this one list, so a key added or a count changed here reaches
// both together.
#define PELORIA_FORMAT_KEYS(X)                                                                               \
    X(CAMERA_PROFILE_CUSTOM_ROW_TITLE, 1)                                                                    \
    X(CROP_CONFIRM_MSG_SIZE, 2)                                                                              \
    X(ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH, 1)                                                              \
    X(ERROR_COUNT, 1)                                                                                        \
    X(ERROR_COUNT_1, 1)                                                                                      \
    X(MENU_RATING_CRITERIA, 1)                                                                               \
    X(MESSAGE_PROGRESS_COUNT_CAMERAPROFILE, 2)                                                               \
    X(MESSAGE_PROGRESS_COUNT_FAVORITE_CONVERT, 2)                                                            \
    X(MESSAGE_PROGRESS_COUNT_PROFILE_PASTE, 2)                                                               \
    X(MESSAGE_PROGRESS_COUNT_RATING, 2)                                                                      \
    X(MESSAGE_PROGRESS_COUNT_SHOTCONDITION, 2)                                                               \
    X(MESSAGE_PROGRESS_COUNT_USERPROFILE, 2)                                                                 \
    X(RAW_DELETE_MSG, 1)                                                                                     \
    X(REMAINING_TIME, 2)                                                                                     \
    X(REMAINING_TIME_1M, 1)                                                                                  \
    X(REMAINING_TIME_1M_1S, 2)                                                                               \
    X(REMAINING_TIME_1S, 1)                                                                                  \
    X(REMAINING_TIME_M_1S, 1)                                                                                \
    X(REMAINING_TIME_S, 1)                                                                                   \
    X(SKIP_COUNT, 1)                                                                                         \
    X(SKIP_COUNT_1, 1)                                                                                       \
    X(STATUS_ALERT_MESSSAGE_MSG, 1)                                                                          \
    X(STATUS_ALERT_TITLE_MSG, 2)                                                                             \
    X(STATUS_IMAGE_COPY, 2)                                                                                  \
    X(STATUS_IMAGE_DELETE, 2)                                                                                \
    X(ToolTip_Format_ThumbItems, 4)                                                                          \
    X(ToolTip_Format_ThumbItemsRate0, 1)                                                                     \
    X(ToolTip_Format_ThumbItemsRate1, 1)                                                                     \
    X(ToolTip_Format_ThumbItemsRate2, 1)                                                                     \
    X(ToolTip_Format_ThumbItemsRate3, 1)                                                                     \
    X(ToolTip_Format_ThumbItemsRate4, 1)                                                                     \
    X(ToolTip_Format_ThumbItemsRate5, 1)

// A localisation key whose text takes N arguments.
template <size_t N> struct FormatKey { const char* key; };

namespace LocFormat {
// The # turns the identifier into the lookup string, so the constant's name and the key's text
// cannot differ: X(RAW_DELETE_MSG, 1) becomes FormatKey<1> RAW_DELETE_MSG{"RAW_DELETE_MSG"}. The
// semicolon belongs in this macro because the list puts no separator between its entries.
#define PELORIA_DECLARE_FORMAT_KEY(name, count) inline constexpr FormatKey<count> name{#name};
PELORIA_FORMAT_KEYS(PELORIA_DECLARE_FORMAT_KEY)
#undef PELORIA_DECLARE_FORMAT_KEY
} // namespace LocFormat

// Holds the count as a value, not as a template argument: FormatKey<1> and FormatKey<2> are
// different types and could not share one array.
struct FormatKeyInfo {
    // Points at a string literal, so it stays valid for the whole run and is never freed.
    const char* key;
    // Also the highest placeholder number the text may hold: 4 means %1 to %4.
    size_t argumentCount;
};

// The length follows from the list, and the entries keep its order; X(ERROR_COUNT, 1) becomes
// {"ERROR_COUNT", 1}.
inline constexpr FormatKeyInfo kFormatKeys[] = {
#define PELORIA_FORMAT_KEY_INFO(name, count) {#name, count},
    PELORIA_FORMAT_KEYS(PELORIA_FORMAT_KEY_INFO)
#undef PELORIA_FORMAT_KEY_INFO
};
