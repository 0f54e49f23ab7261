// The development settings panel in the real main window on an X server, with the simulated camera:
// the developed ORW's settings are written in the table under the camera's profile slots, and the
// white-balance shift picker opens over the window.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowControllerTest.h"
#include "WindowTestSupport.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "Common/Localizer.h"
#include "Controller/MainWindow.h"
#include "Controller/MainWindowPreview.h"
#include "Dialogs/QtDialogService.h"
#include "Dispatcher.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/RawSettingPain/RawProfileViewWidget.h"
#include "Views/RawSettingPain/RawSettingViewWidget.h"
#include "WidgetTestSupport.h"
#include "XvfbAppSupport.h"

namespace rawsettingpainscreen_test {

namespace {

using maincontrollertest::ControllerTest;

// The fixture's dispatcher, dialogs and delegate are handed to a MainWindow that lives in the test
// body. They outlast it, because the body's locals are destroyed before the fixture.
class RawSettingPainScreen : public apptest::WindowControllerTest {
protected:
    void SetUp() override {
        WindowControllerTest::SetUp();
        // The pickers' maps come from the built images.
        std::filesystem::create_symlink(folder.built / "images", folder.resources.path / "images");
        // Starting from idle gives the test a known status to compare with once the picker has
        // closed.
        delegate.status.storeProcessingStatus(ProcessingStatusIdle);
    }
    // Runs the event loop on the calling thread until the condition holds or the time is up. The
    // condition is tested before the first pass, so one that already holds returns at once. It is
    // called repeatedly and should therefore have no side effects.
    static bool PumpUntil(const std::function<bool()>& done, int ms = 30000) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Asked once more after the loop, so a condition met during the last pass still counts
        // even if the time has run out.
        return done();
    }
    // Rows of the table whose values cell has a text.
    static int WrittenValues(RawSettingViewWidget& table) {
        RawSettingTableModel& model = *table.model();
        int written = 0;
        // Each comparison adds 0 or 1, so a table with the values "100", "" and "Auto" counts 2.
        for (int row = 0; row < model.rowCount(); ++row)
            written += !model.index(row, RawSettingTableModel::Values).data().toString().isEmpty();
        return written;
    }
    static QString PicturePath(const char* name) {
        const char* buildDir = std::getenv("PELORIA_BUILD_DIR");
        return QString::fromUtf8(buildDir != nullptr ? buildDir : ".") + "/screenshots/" + name;
    }

    QtDispatcher dispatcher{2};
    QtDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
};

TEST_F(RawSettingPainScreen, DevelopedOrwAndTheShiftPicker) {
    if (!xvfbapp::HasXServer())
        GTEST_SKIP() << "needs an X server";
    Connect();
    // The camera's slots, as the application reads them when the camera connects.
    ASSERT_EQ(controller.EnumCustomSettings(), 0);
    // With no slots, the later comparison of row counts could pass as 0 against 0 and prove
    // nothing.
    ASSERT_GT(controller.GetCustomSettingsNum(), 0);
    const std::string raw = AddRaw("P1000004.ORW");
    MainWindow window(delegate, dispatcher, dialogs);
    window.resize(1500, 900);
    window.showWindow();
    window.move(0, 0);
    RawSettingPainView* pane = window.rawSettingPainView();
    ASSERT_NE(pane, nullptr);
    PreviewView* preview = window.previewPainWidget()->container().getPreviewAtIndex(0);
    ASSERT_NE(preview, nullptr);
    auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
    ASSERT_NE(commands, nullptr);
    // The selection and the active thumbnail are set by direct calls, with no mouse event. The
    // selection comes first, so the file is already selected when it becomes the active one.
    window.controller().thumbnailPainView().setSelectedFileIDList({raw});
    commands->delegateThumbnailPainActiveThumbnail(nullptr, raw);

    RawSettingViewWidget& table = *pane->settingWidget();
    ASSERT_TRUE(PumpUntil([&] {
        return preview->isShowEnableImage() && pane->currentFileID() == raw && WrittenValues(table) > 5;
    })) << "the developed file's settings are written in the table";
    apptest::SettleBackground(dispatcher);
    // A condition that is never true keeps the event loop running for the full 300 ms. The result
    // is false by design and is ignored.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(pane->profileView().numberOfRows(ProfileTable::Camera), controller.GetCustomSettingsNum());
    pane->setControlsEnabled(true);
    pane->setCameraName("PX 10");
    pane->setProfileSectionsOpen(true, true);
    PumpUntil([] { return false; }, 300);
    CustomTableView* cameraSlots = pane->profileWidget()->cameraProfileView();
    EXPECT_TRUE(cameraSlots->isVisible() && cameraSlots->height() > 40)
        << "the camera's slots above the rows";

    const std::string picture = uitest::SaveWidgetPicture(*pane, "rawsetting-panel");
    const QImage shot(QString::fromStdString(picture));
    ASSERT_FALSE(shot.isNull());
    // Text in the values column of the table, and on the buttons and the label below it.
    const QRect tableArea = table.geometry().translated(table.mapTo(pane, QPoint(0, 0)) - table.pos());
    // The right half of the table: one that starts at x = 10 and is 400 wide gives a strip from x
    // = 210, 200 wide. All areas are mapped to the panel, because the picture was taken of the
    // panel and has its origin there.
    const QRect values(tableArea.left() + tableArea.width() / 2, tableArea.top(), tableArea.width() / 2,
                       tableArea.height());
    EXPECT_GT(xvfbapp::BrightPixels(shot, values), 200) << "values are written";
    const QRect convert(pane->convertImageButton()->mapTo(pane, QPoint(0, 0)),
                        pane->convertImageButton()->size());
    EXPECT_GT(xvfbapp::BrightPixels(shot, convert), 20) << "the convert button's title";
    const QRect label(pane->lblCameraName()->mapTo(pane, QPoint(0, 0)), pane->lblCameraName()->size());
    // The label's top left pixel stands for the background, and each pixel that differs from it
    // counts as text. The test thus needs no fixed colours. QRect's right and bottom are
    // inclusive, hence the <= in both loops.
    int written = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            written += shot.pixel(x, y) != shot.pixel(label.topLeft());
    EXPECT_GT(written, 20) << "the camera name is drawn";
    EXPECT_TRUE(pane->convertImageButton()->isVisible());
    EXPECT_TRUE(pane->saveCustomProfileBtn()->isVisible());

    // The picker opened from its row: the whole screen pictured, then Cancel.
    int shiftRow = -1;
    for (int row = 0; row < pane->settingView().numberOfRowsInTableView(); ++row)
        if (pane->settingView().rawSettingValues()[static_cast<size_t>(row)].settingId ==
            RawSettingKindWhiteBalanceShift)
            shiftRow = row;
    ASSERT_NE(shiftRow, -1);
    bool pictured = false;
    bool cancelled = false;
    // The timer is started before the picker is opened, so its handler runs from whichever event
    // loop is active, including one run by the dialog itself. The handler captures the locals by
    // reference; they live as long as the timer does.
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* picker = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (picker == nullptr || !picker->isVisible())
            return;
        // Stopped before events are processed below, otherwise another timeout could enter this
        // handler again while it is still running.
        poll.stop();
        EXPECT_EQ(picker->objectName(), "WhiteBalanceShiftWindowController");
        EXPECT_GT(WrittenValues(table), 5) << "the values stay while the picker is open";
        QCoreApplication::processEvents();
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        // The format without alpha makes the pixel comparison below depend on colour alone.
        const QImage alone = picker->grab().toImage().convertToFormat(QImage::Format_RGB32);
        pictured = screen.save(PicturePath("rawsetting-wbshift-screen.png")) &&
                   alone.save(PicturePath("rawsetting-wbshift-picker.png"));
        // The map's colours differ from one corner of the grid to the other.
        const QRect map(alone.width() / 4, alone.height() / 4, alone.width() / 2, alone.height() / 3);
        // For a picker of 400 by 300 the area is 200 by 100 at (100, 75), so the pixels (100, 75)
        // and (299, 174) are compared. A blank picker would have the same colour at both.
        pictured = pictured && alone.pixel(map.topLeft()) != alone.pixel(map.bottomRight());
        // Placed by its row: at its left edge, below it or on the screen's bottom edge.
        const QRect row = table.tableView()->visualRect(table.model()->index(shiftRow, 0));
        // visualRect gives viewport coordinates, so the point is mapped from the viewport and not
        // from the table view, whose origin may differ by the headers and frame.
        const QPoint rowBottom = table.tableView()->viewport()->mapToGlobal(row.bottomLeft());
        const QRect frame = picker->frameGeometry();
        const QRect screenArea = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(frame.left(), rowBottom.x());
        // With a row ending at y = 850 on a screen 900 high, a picker 300 high cannot fit below
        // it. It passes if its bottom is 899, the screen's last line.
        EXPECT_TRUE(frame.top() >= rowBottom.y() || frame.bottom() == screenArea.bottom()) << frame.top();
        EXPECT_TRUE(screenArea.contains(frame));
        for (QPushButton* button : picker->findChildren<QPushButton*>())
            if (button->text() == Localizer::text("WBShift_Cancel")) {
                button->click();
                cancelled = true;
            }
    });
    poll.start();
    table.openValuesMenu(shiftRow);
    EXPECT_TRUE(PumpUntil([&] { return cancelled; }, 15000));
    EXPECT_TRUE(pictured) << "the picker was shown and not blank";
    // The click is noted inside the handler, possibly before the picker has finished closing, so
    // its release and the change of status are awaited separately.
    EXPECT_TRUE(PumpUntil([&] {
        return pane->settingView().wbShiftWindow() == nullptr &&
               delegate.status.getProcessingStatus() != ProcessingStatusSettingDialogOpen;
    }));
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    // Background work and queued events are dealt with while the window still exists, as it is
    // destroyed at the end of this body.
    apptest::SettleBackground(dispatcher);
    QCoreApplication::processEvents();
}

} // namespace

} // namespace rawsettingpainscreen_test
