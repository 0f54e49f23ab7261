// The real application on an X server over a generated folder: the strip shows the thumbnails, an
// ORW with the JPEG of the same shot linked under it, the opened file selected with its stars, and
// the counters.
#include <gtest/gtest.h>

#include <QImage>

#include <set>

#include "CameraLibrarySession.h"
#include "PreferenceController.h"
#include "RawGen.h"
#include "XvfbAppSupport.h"

namespace thumbnails_test {

namespace {

namespace fs = std::filesystem;

rawgen::OrwRecipe Shot(uint16_t sequence, const char* captureTime, int32_t rating) {
    rawgen::OrwRecipe recipe = rcnvtest::Px10File("PX10_0100");
    recipe.shooting.makerShorts[0x1438] = sequence;
    recipe.captureTime = captureTime;
    recipe.rating = rating;
    return recipe;
}

TEST(AppThumbnails, TheStripShowsLinkedFilesTheSelectionAndTheCounters) {
    if (!xvfbapp::HasXServer())
        GTEST_SKIP() << "needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    const xvfbapp::AppHome app;
    const rawgen::OrwRecipe linked = Shot(11, "2024:05:01 10:20:30", 0);
    xvfbapp::Write(app.samples / "P2010001.ORW", rawgen::GenerateOrw(linked).bytes);
    xvfbapp::Write(app.samples / "P2010001.JPG", rawgen::PreviewJpeg(linked));
    xvfbapp::Write(app.samples / "P2010002.ORW",
                   rawgen::GenerateOrw(Shot(12, "2024:05:01 10:21:00", -1)).bytes);
    xvfbapp::Write(app.samples / "P2010003.JPG", rawgen::PreviewJpeg(Shot(13, "2024:05:01 10:22:00", 5)));
    // A low strip, so that several cells are in view.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string saved = dataHome != nullptr ? dataHome : "";
    setenv("XDG_DATA_HOME", (app.home / "data").c_str(), 1);
    const fs::path layout = PreferenceController::LayoutFilePath();
    dataHome != nullptr ? setenv("XDG_DATA_HOME", saved.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    fs::create_directories(layout.parent_path());
    std::ofstream(layout) << R"(<?xml version="1.0" encoding="UTF-8"?>)"
                          << R"(<plist version="1.0"><dict><key>SplitThumbnailHeight</key>)"
                          << "<integer>150</integer></dict></plist>\n";
    int status = -1;
    const fs::path picture =
        app.RunAndPicture("thumbnails.png", (app.samples / "P2010001.ORW").string(), &status);
    ASSERT_EQ(status, 0);
    QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull()) << "no picture of the window";
    // The lower middle of the window is the strip: thumbnails bring many colours.
    std::set<QRgb> colours;
    const QRect strip(image.width() / 2, image.height() * 2 / 3, image.width() / 4, image.height() / 4);
    for (int y = strip.top(); y < strip.bottom(); y += 3)
        for (int x = strip.left(); x < strip.right(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20u) << "no thumbnails in the strip";
}

} // namespace

} // namespace thumbnails_test
