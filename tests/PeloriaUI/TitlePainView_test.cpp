/*
 * Checks the battery text, the camera name, the access indicator and the layout of the title pane.
 * The battery cases call static functions with plain numbers: a code and a ratio give one piece of
 * text, and four such pairs with a body type give the whole line plus the ranges to mark red. The
 * widget cases build real views on a fixture that clears the static access handler and deletes the
 * shared monitor after each test, since both outlive a view. An access state travels from a worker
 * thread through the event loop to a handler on the main thread, so that case has to keep
 * processing events.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "ConversionStatusMonitor.h"
#include "Controller/TitlePainView.h"
#include "WidgetTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>

namespace TitlePainView_test {

namespace {

// Plain bracketed labels make the red offsets countable by hand: "[grip]" and "[body]" take 6
// characters, "[grip2]" takes 7.
const TitleBatteryLabels kLabels{"[grip]", "[grip2]", "[body]"};

TEST(TitlePainBattery, ValueTextOfEachInfoCode) {
    // Codes 1 and 7 to 12 show the ratio, 13 and 255 show a fixed word and ignore it. The
    // remaining rows, neighbours of the valid codes and a negative one among them, must give an
    // empty text.
    struct Row {
        int64_t info, ratio;
        const char* text;
    } rows[] = {{1, 80, "80%"},  {7, 15, "15%"},  {8, 0, "0%"},      {9, 50, "50%"},
                {10, 40, "40%"}, {11, 30, "30%"}, {12, 100, "100%"}, {13, 50, "Charging"},
                {255, 10, "AC"}, {0, 80, ""},     {2, 80, ""},       {6, 80, ""},
                {14, 80, ""},    {254, 80, ""},   {-1, 80, ""},      {256, 80, ""}};
    for (const Row& row : rows)
        EXPECT_EQ(TitlePainView::batteryRemainToString(row.info, row.ratio), row.text) << row.info;
}

TEST(TitlePainBattery, LineAndRedRanges) {
    // The first four numbers are codes and the next four are their ratios in the same order, so b1
    // goes with r1 and g2 with rg2. The numbering does not follow the labels: g2 is shown behind
    // "[grip]" and g1 behind "[grip2]". For type 2 the body values are shown likewise, b2 behind
    // "[grip]" and b1 behind "[grip2]".
    struct Row {
        int64_t b1, b2, g1, g2, r1, r2, rg1, rg2, type;
        TitleBatteryText expected;
    } rows[] = {
        // Low body battery of a one-battery body.
        {7, 0, 0, 0, 15, 0, 0, 0, 1, {"[body]15%", {{6, 3}}}},
        // All four Info values 1: nothing.
        {1, 1, 1, 1, 50, 50, 50, 50, 1, {"", {}}},
        // Grip battery 2 charging and grip battery on mains, no body part for type 0.
        {8, 0, 255, 13, 50, 0, 0, 0, 0, {"[grip]Charging [grip2]AC", {}}},
        // Two-battery body with the first missing: the body part follows without a space.
        {0, 10, 0, 0, 0, 40, 0, 0, 2, {"[grip]40%[grip2]---", {}}},
        {0, 0, 13, 0, 0, 0, 0, 0, 2, {"[grip2]Charging[grip]---[grip2]---", {}}},
        // A full level in the normal colour; an unknown code leaves its label alone.
        {12, 0, 0, 0, 100, 0, 0, 0, 1, {"[body]100%", {}}},
        {2, 0, 0, 0, 100, 0, 0, 0, 1, {"[body]", {}}},
        // No body battery on a one-battery body: no body part.
        {0, 0, 9, 0, 0, 0, 70, 0, 1, {"[grip2]70%", {}}},
        // Several low values, each marked where it stands.
        {7, 1, 0, 1, 10, 20, 0, 5, 2, {"[grip]5%[grip]20%[grip2]10%", {{6, 2}, {14, 3}, {24, 3}}}},
        {8, 0, 7, 0, 50, 0, 3, 0, 1, {"[grip2]3% [body]50%", {{7, 2}}}},
    };
    // A red range is a start and a length, covering the value without its label. In
    // "[grip]5%[grip]20%[grip2]10%" the values start at 6, at 8 + 6 = 14 and at 17 + 7 = 24, with
    // lengths 2, 3 and 3.
    for (const Row& row : rows) {
        const TitleBatteryText text = TitlePainView::makeBatteryText(
            row.b1, row.b2, row.g1, row.g2, row.r1, row.r2, row.rg1, row.rg2, row.type, kLabels);
        EXPECT_EQ(text.text, row.expected.text);
        EXPECT_EQ(text.redRanges, row.expected.redRanges) << row.expected.text;
    }
}

// A view with the application's look, and the conversion-status monitor it creates stopped after.
class TitlePainViewTest : public testing::Test {
protected:
    static void SetUpTestSuite() { uitest::WidgetApp(); }
    void TearDown() override {
        // The handler is static, and a test may install a lambda that captures its locals by
        // reference. Clearing it keeps a later state from calling into a finished test.
        TitlePainView::setCameraAccessHandler({});
        ConversionStatusMonitor::DeleteInstance();
    }
    // Keeps the event loop running for a fixed time, for cases that wait for layout or painting
    // and have no condition to test. The 10 ms cap makes a busy event queue return often enough
    // for the clock to be checked.
    static void Pump(int msecs) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < msecs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

TEST_F(TitlePainViewTest, StartsNotConnectedWithItsMonitorRunning) {
    TitlePainView view;
    EXPECT_NE(ConversionStatusMonitor::GetInstance(), nullptr);
    EXPECT_EQ(view.getCameraName(), "");
    EXPECT_EQ(view.cameraNameTextField()->text(), "No camera connected");
    EXPECT_TRUE(view.cameraAccessIcon()->isHidden());
    EXPECT_TRUE(view.lblSystemSettingDesc()->isHidden());
    EXPECT_TRUE(view.batteryTextView()->text().isEmpty());
    // A second view keeps the one monitor.
    ConversionStatusMonitor* monitor = ConversionStatusMonitor::GetInstance();
    TitlePainView second;
    EXPECT_EQ(ConversionStatusMonitor::GetInstance(), monitor);
}

TEST_F(TitlePainViewTest, CameraNameAndHint) {
    TitlePainView view;
    view.setCameraName("ORVANTIS X1    V1.0");
    EXPECT_EQ(view.getCameraName(), "ORVANTIS X1    V1.0");
    EXPECT_TRUE(view.lblSystemSettingDesc()->isHidden());
    // Clearing the name twice must end like clearing it once. The hint label is then no longer
    // hidden but has no text, unlike in a fresh view, where it is hidden.
    view.setCameraName("");
    view.setCameraName("");
    EXPECT_EQ(view.getCameraName(), "");
    EXPECT_FALSE(view.lblSystemSettingDesc()->isHidden());
    EXPECT_TRUE(view.lblSystemSettingDesc()->text().isEmpty());
    view.setCameraName("again");
    EXPECT_EQ(view.getCameraName(), "again");
}

TEST_F(TitlePainViewTest, IndicatorTimerLivesFromBusyToTheNextOtherState) {
    TitlePainView view;
    // State 1 is reported twice on purpose: a repeated busy state must not leave a second timer
    // behind, and the single 0 further down has to stop the animation.
    view.updateIndicator(1);
    view.updateIndicator(1);
    EXPECT_FALSE(view.cameraAccessIcon()->isHidden());
    EXPECT_TRUE(view.isIconTimerActive());
    // The animation shows the second to fourth images only.
    std::set<int> seen;
    QElapsedTimer timer;
    timer.start();
    // Samples the icon index for 800 ms, which has to cover a full round of the animation. The set
    // drops repeats, and index 0 turning up would fail the comparison.
    while (timer.elapsed() < 800) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        seen.insert(view.currentIconIndex());
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    view.updateIndicator(0);
    EXPECT_TRUE(view.cameraAccessIcon()->isHidden());
    EXPECT_FALSE(view.isIconTimerActive());
    // State 2 arrives with the timer already stopped and must neither restart it nor bring the
    // icon back.
    view.updateIndicator(2);
    EXPECT_TRUE(view.cameraAccessIcon()->isHidden());
    EXPECT_FALSE(view.isIconTimerActive());
}

TEST_F(TitlePainViewTest, MonitorStateReachesTheIndicatorOnTheMainThread) {
    TitlePainView view;
    std::thread::id handledOn;
    TitlePainView::setCameraAccessHandler([&](int state) {
        handledOn = std::this_thread::get_id();
        view.updateIndicator(state);
    });
    std::atomic<bool> done{false};
    std::thread monitor([&] {
        // The flag is set after the callback returns, and this thread serves no events once it
        // sees the flag. The test therefore relies on the handler having run by the time the
        // callback comes back.
        TitlePainView::conversionStatusCallback(1);
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    monitor.join();
    // A default thread id equals that of no running thread, so this also fails when the handler
    // was not called at all.
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    EXPECT_FALSE(view.cameraAccessIcon()->isHidden());
    view.updateIndicator(2);
}

// The pane sits at the top of the left column, 303 points at its narrowest: a two-battery body's
// levels stay in view beside the camera name's row rather than being cut off after it.
TEST_F(TitlePainViewTest, TwoBodyBatteriesFitTheNarrowestLeftColumn) {
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new TitlePainView;
    layout->addWidget(view);
    layout->addStretch(1);
    view->setCameraName("ORVANTIS PX 10    V1.20");
    // One level at 100% and one missing battery on a two-battery body make a long line: by the
    // table above, type 2 still shows a missing battery as dashes.
    view->setBatteryRemain(1, 0, 0, 0, 100, 0, 0, 0, 2);
    ASSERT_TRUE(view->batteryTextView()->text().contains("100%"));
    column.resize(303, 200);
    column.show();
    Pump(50);
    const QLabel* text = view->batteryTextView();
    // Maps the right end of the text's natural width into the pane, which must contain it. The
    // next check makes sure that the label was not squeezed below that width either.
    EXPECT_LE(text->mapTo(view, QPoint(text->sizeHint().width(), 0)).x(), view->width());
    EXPECT_GE(text->width(), text->sizeHint().width());
}

TEST_F(TitlePainViewTest, PictureShowsNameBatteryAndIcon) {
    TitlePainView view;
    view.setViewColor();
    view.resize(900, 40);
    view.setCameraName("ORVANTIS X1    V1.0");
    // Body code 7 at 15% is the low value that must turn red. The grip values, 80% and charging,
    // stay in the normal colour.
    view.setBatteryRemain(7, 0, 10, 13, 15, 0, 80, 0, 1);
    EXPECT_TRUE(view.batteryTextView()->text().contains("color:#ff0000"));
    view.updateIndicator(1);
    view.show();
    Pump(150);
    const std::string path = uitest::SaveWidgetPicture(view, "title-pain");
    // The picture is read back from the saved file, so a failed save shows up as a null image
    // before the pixels are counted.
    const QImage picture(QString::fromStdString(path));
    ASSERT_FALSE(picture.isNull());
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Adds 1 for each strongly red pixel. The limits on green and blue keep white and grey
            // out, and the check asks for more than 5 so that a few stray edge pixels do not pass
            // for text.
            red += c.red() > 150 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(red, 5);
    view.updateIndicator(0);
}

} // namespace

} // namespace TitlePainView_test
