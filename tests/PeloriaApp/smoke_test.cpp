// The real application on an X server: it starts with an isolated home and lock folder, connects
// the simulated camera, searches a generated folder, is pictured from the X server and quits
// through its Quit command.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "Controller/TetherLock.h"
#include "CameraLibrarySession.h"
#include "RawGen.h"
#include "TempDir.h"
#include "XvfbAppSupport.h"

namespace smoke_test {

namespace {

namespace fs = std::filesystem;
using xvfbapp::BrightPixels;
using xvfbapp::Write;

// A shot of the simulated camera's model.
rawgen::OrwRecipe Shot(uint16_t orientation, int32_t rating) {
    rawgen::OrwRecipe recipe = rcnvtest::Px10File("PX10_0100");
    recipe.orientation = orientation;
    recipe.rating = rating;
    return recipe;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AppSmoke, StartsShowsTheCameraAndQuitsCleanly) {
    if (!xvfbapp::HasXServer())
        GTEST_SKIP() << "needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    const xvfbapp::AppHome app;
    const fs::path& home = app.home;
    const fs::path& samples = app.samples;
    const fs::path& lockRoot = app.lockRoot;
    Write(samples / "P1010001.ORW", rawgen::GenerateOrw(Shot(1, -1)).bytes);
    Write(samples / "P1010002.ORW", rawgen::GenerateOrw(Shot(6, 3)).bytes);
    Write(samples / "P1010003.JPG", rawgen::PreviewJpeg(Shot(8, 5)));
    int status = -1;
    const fs::path picture =
        app.RunAndPicture("main-window.png", (samples / "P1010001.ORW").string(), &status);
    ASSERT_EQ(status, 0);

    QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull()) << "no picture of the window";
    std::set<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 2; y += 7)
        for (int x = 0; x < image.width() && colours.size() < 2; x += 7)
            colours.insert(image.pixel(x, y));
    EXPECT_GE(colours.size(), 2u) << "the window is one colour";
    // The title pane at the top left and the accessory at the right end of the menu bar show the
    // camera's name.
    EXPECT_GT(BrightPixels(image, QRect(0, 20, 240, 50)), 40) << "no text in the title pane";
    EXPECT_GT(BrightPixels(image, QRect(image.width() / 2, 0, image.width() / 2, 20)), 40)
        << "no camera name beside the menus";

    fs::path operationLog;
    for (const fs::directory_entry& entry : fs::directory_iterator(home / "Desktop" / "ovdbg"))
        if (entry.path().filename().string().starts_with("PLRTest"))
            operationLog = entry.path();
    const std::string log = ReadAll(operationLog);
    EXPECT_NE(log.find("APP_START,OK"), std::string::npos) << log;
    EXPECT_NE(log.find("APP_END,OK"), std::string::npos) << log;
    // The camera's connection was logged with its name.
    EXPECT_NE(log.find("PX 10"), std::string::npos) << log;
    // The lock was given back: this process takes it.
    const int lock = AcquireTetherLock(lockRoot.string());
    EXPECT_GE(lock, 0);
    ReleaseTetherLock(lock);
}

} // namespace

} // namespace smoke_test
