// Pictures of the attention dialog with a list, the stop confirmation and the About window, written
// into the build tree; each must show text on its background (grey 110, black for About). Runs
// offscreen and, as a test of its own, on an X server.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cstdlib>

#include "Common/DarkPalette.h"
#include "Common/UIUtility.h"
#include "DialogTestSupport.h"
#include "Dialogs/ConfirmAlertWindowController.h"
#include "Dialogs/DialogWindow.h"
#include "Dialogs/ErrorAlertWindowController.h"
#include "Dialogs/VersionInformationWindowController.h"

#include <QPushButton>

namespace DialogScreenshots_test {

namespace {

QApplication& StyledApp() {
    QApplication& app = dialogtest::App();
    static const bool styled = [&app] {
        ApplyDarkFusionStyle(app);
        return true;
    }();
    (void)styled;
    return app;
}

// Shows the window, lets its queued set-up run and takes its picture: from the X server when there
// is one, otherwise as the widget paints itself.
QImage Capture(QWidget* window) {
    window->show();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000 &&
           (window->windowHandle() == nullptr || !window->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (QGuiApplication::platformName() == "xcb")
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::string Save(const QImage& image, const char* name) {
    const char* buildDir = std::getenv("PELORIA_BUILD_DIR");
    const QString folder = QString::fromUtf8(buildDir != nullptr ? buildDir : ".") + "/screenshots";
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + "-" + QGuiApplication::platformName() + ".png";
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path.toStdString();
}

struct PixelCounts {
    double background = 0; // share of pixels of the background grey
    int text = 0;          // pixels at least as bright as the text level
};

PixelCounts Count(const QImage& image, int backgroundLevel, int textLevel) {
    PixelCounts counts;
    int background = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
            const bool grey = std::abs(r - g) <= 2 && std::abs(g - b) <= 2;
            if (grey && std::abs(r - backgroundLevel) <= 2)
                ++background;
            if (grey && r >= textLevel - 8 && std::abs(r - backgroundLevel) > 8)
                ++counts.text;
        }
    }
    counts.background =
        image.isNull() ? 0 : static_cast<double>(background) / (image.width() * image.height());
    return counts;
}

void ExpectTextOn(const QImage& image, int backgroundLevel, int textLevel, const std::string& path) {
    ASSERT_FALSE(image.isNull()) << path;
    const PixelCounts counts = Count(image, backgroundLevel, textLevel);
    EXPECT_GT(counts.background, 0.4) << path;
    EXPECT_GT(counts.text, 40) << path;
}

TEST(DialogScreenshots, AttentionDialogWithAList) {
    StyledApp();
    ErrorAlertWindowController dialog;
    dialog.window();
    dialog.setTitleTextValue(Localizer::text("WARN_TITLE_MSG"));
    dialog.setAlertTitleTextValue("Some settings could not be applied");
    dialog.setWarningList({"P1010001.ORW", "P1010002.ORW", "P1010003.ORW"});
    const QImage image = Capture(dialog.window());
    ExpectTextOn(image, 110, 255, Save(image, "attention-dialog-list"));
    dialog.close();
}

TEST(DialogScreenshots, StopConfirmation) {
    StyledApp();
    ConfirmAlertWindowController dialog;
    dialog.setIsCopyProcess(true);
    dialog.window();
    const QImage image = Capture(dialog.window());
    ExpectTextOn(image, 110, 255, Save(image, "stop-confirmation"));
    dialog.btnCancelConfirm()->click();
    dialog.close();
}

TEST(DialogScreenshots, AboutWindow) {
    StyledApp();
    VersionInformationWindowController about;
    about.window();
    const QImage image = Capture(about.window());
    const std::string path = Save(image, "about-window");
    ASSERT_FALSE(image.isNull());
    // Black background with the white product name; the version and copyright lines in grey 110.
    const PixelCounts white = Count(image, 0, 255);
    EXPECT_GT(white.background, 0.2) << path;
    EXPECT_GT(white.text, 40) << path;
    EXPECT_GT(Count(image.copy(0, 0, image.width(), image.height() / 4), 0, 110).text, 40) << path;
    about.close();
}

} // namespace

} // namespace DialogScreenshots_test
