// Where a saved main window opens and what a zoom keeps as the user frame, in y-up screen
// coordinates.
#include <gtest/gtest.h>

#include "Controller/MainWindowController.h"

namespace windowframe_test {

namespace {

// A main screen with a 25-point menu bar at its top, and a second screen to its right.
const std::vector<ScreenFrames> kScreens = {
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1055}},
    {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}},
};

// Leaves the maximized and zoomed flags and the user frame at their defaults; a case that needs
// them sets them on the returned value.
SavedWindowFrame Saved(int64_t x, int64_t y, int64_t width, int64_t height) {
    SavedWindowFrame saved;
    saved.x = x;
    saved.y = y;
    saved.width = width;
    saved.height = height;
    return saved;
}

TEST(WindowFrameRestore, FitsTheSavedFrameOntoAScreen) {
    struct Case {
        const char* name;
        SavedWindowFrame saved;
        double minimumWidth;
        RestoredWindowFrame expected;
    };
    SavedWindowFrame maximizedOnSecond = Saved(1920, 0, 1280, 1024);
    maximizedOnSecond.maximized = true;
    // A frame starting at 5000 touches neither screen, so the result falls to screen 0. It takes
    // that screen's whole 1080 points, not the visible 1055, since full screen also covers the
    // menu bar.
    SavedWindowFrame maximizedNowhere = Saved(5000, 5000, 640, 480);
    maximizedNowhere.maximized = true;
    // The user frame differs from the saved one in every number, so the result shows which was
    // used. Its width of 700 is below the row's minimum of 900 and must still come back as 700.
    SavedWindowFrame zoomed = Saved(300, 200, 1000, 800);
    zoomed.zoomed = true;
    zoomed.userX = 10;
    zoomed.userY = 20;
    zoomed.userWidth = 700;
    zoomed.userHeight = 500;
    // Each expected value lists frame, full screen, zoom and screen index. An ordinary frame is
    // moved before it is shrunk: past the right edge, x becomes 1920 - 800 = 1120; under the menu
    // bar, y becomes 1055 - 600 = 455. Only a size beyond the visible frame is cut to it.
    const Case cases[] = {
        {"fits", Saved(100, 100, 1012, 741), 800, {{100, 100, 1012, 741}, false, false, 0}},
        {"left of and below the visible frame",
         Saved(-100, -50, 800, 600),
         800,
         {{0, 0, 800, 600}, false, false, 0}},
        {"narrower than the minimum",
         Saved(100, 100, 500, 600),
         900,
         {{100, 100, 900, 600}, false, false, 0}},
        {"past the right edge", Saved(1500, 100, 800, 600), 800, {{1120, 100, 800, 600}, false, false, 0}},
        {"larger than the visible frame",
         Saved(100, 100, 3000, 2000),
         800,
         {{0, 0, 1920, 1055}, false, false, 0}},
        {"under the menu bar", Saved(100, 600, 800, 600), 800, {{100, 455, 800, 600}, false, false, 0}},
        {"on the second screen", Saved(2000, 100, 800, 600), 800, {{2000, 100, 800, 600}, false, false, 1}},
        {"on no screen", Saved(9000, 9000, 800, 600), 800, {{1120, 455, 800, 600}, false, false, 0}},
        {"full screen on the screen of its frame",
         maximizedOnSecond,
         800,
         {{1920, 0, 1280, 1024}, true, false, 1}},
        {"full screen on no screen", maximizedNowhere, 800, {{0, 0, 1920, 1080}, true, false, 0}},
        {"zoomed: the user frame, no minimum", zoomed, 900, {{10, 20, 700, 500}, false, true, 0}},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, as all rows share the same four checks.
        SCOPED_TRACE(c.name);
        const RestoredWindowFrame restored = RestoreWindowFrame(c.saved, kScreens, 0, c.minimumWidth);
        EXPECT_EQ(restored.frame, c.expected.frame);
        EXPECT_EQ(restored.fullScreen, c.expected.fullScreen);
        EXPECT_EQ(restored.zoom, c.expected.zoom);
        EXPECT_EQ(restored.screen, c.expected.screen);
    }
}

TEST(WindowFrameRestore, UserFrameIsTruncatedAndNotTakenFromAZoomedWindow) {
    // The negative y tells truncation from flooring: -3.2 gives -3, not -4. Likewise 10.7 gives
    // 10, so nothing is rounded.
    EXPECT_EQ(UserFrameToStore(false, {10.7, -3.2, 800.9, 600.1}), (UserFrame{10, -3, 800, 600}));
    // A zoomed window yields no frame even when its numbers are valid.
    EXPECT_EQ(UserFrameToStore(true, {10, 20, 800, 600}), std::nullopt);
}

} // namespace

} // namespace windowframe_test
