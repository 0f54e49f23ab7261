// The UI utilities: window placement in y-up screen coordinates, file-name cleaning, image turning,
// display paths, the palette and background colours on real widgets, and the main-thread hop.
#include <gtest/gtest.h>

#include <QThread>
#include <QWidget>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Common/DarkPalette.h"
#include "Common/DisplayPath.h"
#include "Common/UIUtility.h"
#include "Common/WindowGeometry.h"
#include "TempDir.h"
#include "UiTestApp.h"

namespace UIUtility_test {

namespace {

class UIUtilityTest : public ::testing::Test {
protected:
    // The widgets and event calls below need a QApplication. App() makes it at the first call and
    // returns the same one after that, on the thread that runs the tests, so that thread counts as
    // the main thread in the hop test.
    static void SetUpTestSuite() { uitest::App(); }
};

} // namespace

// An origin is a window's bottom-left corner, since y grows upwards. The first case centres with x
// = 100 + (800 - 400) / 2 = 300 and y = 100 + (600 - 200) / 2 = 300. The other cases start from
// that formula and are then pushed back inside the visible area, which spans x 0 to 1920 and y 40
// to 1040. A child too large for it is aligned to the top or right edge: 1040 - 1200 = -160 and
// 1920 - 2000 = -80, so these two edges win over bottom and left.
TEST_F(UIUtilityTest, CenterWindowOrigin) {
    const ScreenRect visible{0, 40, 1920, 1000}; // a dock below
    struct Case {
        const char* name;
        ScreenRect parent;
        ScreenRect child;
        ScreenPoint origin;
    };
    const Case cases[] = {
        {"centred", {100, 100, 800, 600}, {0, 0, 400, 200}, {300, 300}},
        {"kept right of the left edge", {-300, 100, 400, 600}, {0, 0, 600, 200}, {0, 300}},
        {"kept left of the right edge", {1700, 100, 400, 600}, {0, 0, 600, 200}, {1320, 300}},
        {"kept above the visible bottom", {100, -200, 800, 300}, {0, 0, 400, 400}, {300, 40}},
        {"kept below the visible top", {100, 900, 800, 300}, {0, 0, 400, 400}, {300, 640}},
        {"taller than the visible area: top on its top",
         {100, 100, 800, 600},
         {0, 0, 400, 1200},
         {300, -160}},
        {"wider than the visible area: right on its right",
         {100, 100, 800, 600},
         {0, 0, 2000, 200},
         {-80, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CenterWindowOrigin(c.parent, c.child, visible), c.origin) << c.name;
}

// The origin is the corner minus the window's size: (960 - 400, 540 - 200) = (560, 340). The same
// limits as for centring follow. With the corner at y 1100 the origin would be 900, but the top of
// the visible area allows at most 1040 - 200 = 840.
TEST_F(UIUtilityTest, TopRightCornerOrigin) {
    const ScreenRect visible{0, 40, 1920, 1000}; // a dock below
    struct Case {
        const char* name;
        ScreenPoint corner;
        ScreenPoint origin;
    };
    const ScreenRect window{0, 0, 400, 200};
    const Case cases[] = {
        {"top right corner on the point", {960, 540}, {560, 340}},
        {"kept right of the left edge", {100, 540}, {0, 340}},
        {"kept above the visible bottom", {960, 100}, {560, 40}},
        {"kept below the visible top", {960, 1100}, {560, 840}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TopRightCornerOrigin(c.corner, window, visible), c.origin) << c.name;
}

// Here the window has a place already and moves no further than its overhang. On the right, 1800 +
// 300 passes 1920 by 180, so x becomes 1620. The bottom is measured against the visible frame's y
// 60, not the screen's 0. A window past the top is left alone: 1000 + 200 lies above 1080, yet y
// stays 1000. In the last check the right edge at 40 passes the empty frame's 0 by 40, so x goes
// from -10 to -50 and is not brought back to the left edge.
TEST_F(UIUtilityTest, OverhangOriginInAllFourDirections) {
    const ScreenRect screen{0, 0, 1920, 1080};
    const ScreenRect visible{0, 60, 1920, 995};
    struct Case {
        const char* name;
        ScreenRect window;
        ScreenPoint origin;
    };
    const Case cases[] = {
        {"inside", {100, 200, 300, 200}, {100, 200}},
        {"over the right edge", {1800, 200, 300, 200}, {1620, 200}},
        {"over the left edge", {-50, 200, 300, 200}, {0, 200}},
        // Up until the bottom lies on the visible frame's bottom edge, not by the window's height.
        {"below the visible frame", {100, 20, 300, 200}, {100, 60}},
        {"below the screen", {100, -150, 300, 200}, {100, 60}},
        {"over the top edge stays", {100, 1000, 300, 200}, {100, 1000}},
        {"right and below", {1800, -10, 300, 200}, {1620, 60}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OverhangOrigin(c.window, screen, visible), c.origin) << c.name;
    // Without a screen every frame is the empty rectangle at the origin.
    EXPECT_EQ(OverhangOrigin({-10, -10, 50, 50}, {}, {}), (ScreenPoint{-50, 0}));
}

// The flip needs the window's height as well as the screen's, because y names the top edge on one
// side and the bottom edge on the other: 1080 - 100 - 200 = 780, and back 1080 - 780 - 200 = 100.
TEST_F(UIUtilityTest, YUpConversionRoundTrips) {
    const ScreenRect up = ToYUp(10, 100, 300, 200, 1080);
    EXPECT_EQ(up, (ScreenRect{10, 780, 300, 200}));
    EXPECT_EQ(ToYDownTop(up, 1080), 100);
}

// Each forbidden character is replaced singly, so the ten in a row give ten dashes, and an empty
// replacement deletes them. A name made up of nothing but forbidden characters is expected back
// unchanged, as "***" shows.
TEST_F(UIUtilityTest, ReplaceInhibitCharacters) {
    struct Case {
        QString name;
        QString replacement;
        QString expected;
    };
    const Case cases[] = {
        {"a:b*c", "_", "a_b_c"},
        {"***", "_", "***"},
        {"", "_", ""},
        {QString::fromUtf8("\\\u00A5/:*?\"<>|x"), "-", "----------x"},
        {QString::fromUtf8("photo\u00A5 1"), "", "photo 1"},
        {"plain name", "_", "plain name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIUtility::replaceInhibitCharacterForFileName(c.name, c.replacement), c.expected)
            << c.name.toStdString();
}

// The size alone cannot tell orientation 1 from 3 or 6 from 8, so one red pixel marks the top-left
// corner and shows where it ends up. Value 6 turns clockwise, taking the corner to the top right
// at (399, 0); value 8 turns the other way, to (0, 599). For 0 and for the mirrored orientation 5
// the image is expected as it was.
TEST_F(UIUtilityTest, RotateByExifOrientation) {
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixelColor(0, 0, Qt::red); // top left
    struct Case {
        int orientation;
        QSize size;
        QPoint red;
    };
    const Case cases[] = {
        {1, {600, 400}, {0, 0}},   {3, {600, 400}, {599, 399}}, {6, {400, 600}, {399, 0}},
        {8, {400, 600}, {0, 599}}, {0, {600, 400}, {0, 0}},     {5, {600, 400}, {0, 0}},
    };
    for (const Case& c : cases) {
        const QImage turned = UIUtility::rotateImage(image, c.orientation);
        EXPECT_EQ(turned.size(), c.size) << c.orientation;
        EXPECT_EQ(turned.pixelColor(c.red), QColor(Qt::red)) << c.orientation;
    }
    // The result has exactly the size asked for, although 600 × 400 has a different aspect ratio.
    EXPECT_EQ(UIUtility::resizeImage(image, {60, 60}).size(), QSize(60, 60));
}

TEST_F(UIUtilityTest, DateStringAndOperatingSystemTests) {
    const QDateTime date(QDate(2024, 5, 1), QTime(9, 8, 7, 65));
    // Milliseconds are padded to three digits: 65 becomes 065.
    EXPECT_EQ(UIUtility::getDateString(date), "2024/05/01 09:08:07.065");
    EXPECT_FALSE(UIUtility::isOSVer10_15_2());
    EXPECT_FALSE(UIUtility::isMacOS14AtLeast());
    // Even a limit far above real version numbers answers false.
    EXPECT_FALSE(UIUtility::isLessThanTargetOSVersion(2000.0));
}

TEST_F(UIUtilityTest, DisplayPathWalk) {
    // Existing folders answer for themselves; the rest walks up.
    const DisplayComponentsLookup lookup =
        [](const std::string& path) -> std::optional<std::vector<std::string>> {
        // The answer spells the folder "Ann" while the path says "ann", so a result with the
        // capital can only have come from the lookup.
        if (path == "/home/ann")
            return std::vector<std::string>{"home", "Ann"};
        return std::nullopt;
    };
    // For "/home/ann/gone/deeper/" the lookup fails twice, then answers at "/home/ann", and the
    // names passed on the way are appended in order; the trailing slash adds no empty part. Below
    // a removable-media root the volume's name comes first, so the user's folder is dropped. When
    // nothing answers, the plain path parts remain.
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/ann", "home > Ann"},
        {"/home/ann/gone/deeper/", "home > Ann > gone > deeper"},
        {"/media/ann/CARD/DCIM/100", "CARD > DCIM > 100"},
        {"/run/media/ann/CARD", "CARD"},
        {"/nowhere/at/all", "nowhere > at > all"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinDisplayComponents(DisplayPathComponents(c.path, lookup)), c.expected) << c.path;
    EXPECT_TRUE(IsRemovableMediaRoot("/media/ann"));
    EXPECT_TRUE(IsRemovableMediaRoot("/run/media/ann/"));
    EXPECT_FALSE(IsRemovableMediaRoot("/media"));
    EXPECT_FALSE(IsRemovableMediaRoot("/home/ann"));
}

TEST_F(UIUtilityTest, DisplayPathThroughGio) {
    testsupport::TempDir dir;
    const std::filesystem::path folder = dir.Path() / "Shots";
    std::filesystem::create_directories(folder);
    const std::string existing = UIUtility::createDisplayPathString(folder.string());
    // What comes before " > Shots" depends on the machine, so just the last 8 characters are
    // compared. The size test must stay in front: on a shorter string size() - 8 would wrap around
    // and compare() would throw.
    EXPECT_TRUE(existing.size() >= 8 && existing.compare(existing.size() - 8, 8, " > Shots") == 0)
        << existing;
    EXPECT_EQ(UIUtility::createDisplayPathString((folder / "gone" / "deeper").string()),
              existing + " > gone > deeper");
    EXPECT_EQ(UIUtility::createDisplayPathString("/media/nobody-here/EJECTED/DCIM"), "EJECTED > DCIM");
}

TEST_F(UIUtilityTest, Gray110WidgetAndDarkPalette) {
    EXPECT_EQ(DarkPalette().color(QPalette::Window), QColor(45, 45, 45));
    EXPECT_EQ(DarkPalette().color(QPalette::Highlight), QColor(31, 235, 204));
    QWidget widget;
    widget.resize(40, 30);
    widget.setPalette(DarkPalette());
    QWidget child(&widget);
    child.setGeometry(10, 10, 20, 10);
    // Parent and child get different greys, 45 and 110, so one grab shows that the colour fills
    // the child and does not spread to its parent. The point (15, 15) lies in the child's
    // rectangle, (2, 2) outside it.
    UIUtility::setGray110BackgroundColor(&child);
    const QImage shot = widget.grab().toImage();
    shot.save(
        QString::fromStdString((std::filesystem::temp_directory_path() / "peloria_gray110.png").string()));
    EXPECT_EQ(shot.pixelColor(15, 15), QColor(110, 110, 110));
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(45, 45, 45));
}

TEST_F(UIUtilityTest, SyncMainFromAWorkerRunsOnTheMainThread) {
    QThread* const mainThread = QThread::currentThread();
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> returned{false};
    // The worker's call waits until the main thread has run the block, so the loop below must
    // serve events before join(); joining at once would deadlock. The flag is atomic because the
    // worker writes it while the main thread polls it.
    std::thread worker([&] {
        UIUtility::_dispatch_sync_main([&] { ranOnMain = QThread::currentThread() == mainThread; });
        returned = true;
    });
    while (!returned)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(ranOnMain);
    // On the main thread the block runs at once.
    bool inline_ = false;
    UIUtility::_dispatch_sync_main([&] { inline_ = true; });
    EXPECT_TRUE(inline_);
    bool later = false;
    // With false as the last argument the call does not wait. join() comes back although no events
    // have been served yet, and the block runs in the processEvents() after it. A waiting call
    // would hang here.
    std::thread poster([&] { UIUtility::performBlockOnMainThread([&] { later = true; }, false); });
    poster.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(later);
}

} // namespace UIUtility_test
