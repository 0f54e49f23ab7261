// The preview toolbar in the main window: it sits above the preview panes, shows the controller's
// start-up state, and its buttons and angle field reach the preview container.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>

#include "Controller/MainWindow.h"
#include "Controller/MainWindowCrop.h"
#include "Controller/MainWindowPreview.h"
#include "Controller/MainWindowSplitZoom.h"
#include "Controller/ProcessingStatus.h"
#include "JpegFixture.h"
#include "Controller/MainWindowToolbar.h"
#include "Controller/ProcessingStatus.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "PreferenceConfig.h"
#include "PreferenceController.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/PreviewPain/ToolbarViewWidget.h"

#include <QElapsedTimer>

namespace mainwindowtoolbar_test {

namespace {

using maincontrollertest::ControllerTest;

class MainWindowToolbarTest : public ControllerTest {
protected:
    void SetUp() override {
        apptest::OffscreenApp();
        ControllerTest::SetUp();
    }

    QtDispatcher dispatcher{2};
    uitest::FakeDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
};

TEST_F(MainWindowToolbarTest, SitsAboveThePreviewAndShowsTheStartState) {
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    MainWindowToolbar& toolbar = window.toolbar();
    ToolbarViewWidget* bar = toolbar.widget();
    PreviewPainWidget* preview = window.previewPainWidget();
    ASSERT_EQ(bar->parentWidget(), preview->parentWidget());
    EXPECT_LE(bar->geometry().bottom(), preview->geometry().top());

    const ToolbarControls& c = toolbar.toolbar().controls();
    EXPECT_TRUE(c.moveBtn.on);
    EXPECT_TRUE(c.singlePageBtn.on);
    EXPECT_TRUE(c.cropBtn.hidden);
    EXPECT_TRUE(c.rotateBackgroundView.hidden);
    EXPECT_EQ(toolbar.toolbar().scaleMenu().selectedIndex, 0);

    // The zoom-in tool and a zoom step reach the pane; the ratio fields store and save.
    toolbar.didSelectPreviewActionMode("zoomin");
    EXPECT_EQ(preview->container().getPreviewAtIndex(0)->actionMode(), kPreviewActionZoomIn);
    EXPECT_TRUE(c.zoomInBtn.on);
    toolbar.onViewScale(4);
    EXPECT_EQ(preview->container().scaleMode(), 4);
    EXPECT_EQ(toolbar.toolbar().scaleMenu().selectedIndex, 4);
    toolbar.toolbar().controlTextDidChange(ToolbarField::CropRatioWidth, "21");
    EXPECT_EQ(static_cast<int64_t>(controller.GetPreferenceController()->m_preferenceConfig->CropRatioWidth),
              21);
    // The thumbnail pane pumps events while the window goes: nothing may be left for half-gone widgets.
    QCoreApplication::processEvents();
}

// The zoom pop-up with the keyboard focus opens its menu on the arrow keys and on a typed character,
// as a pop-up button does: none of them chooses a zoom by itself.
TEST_F(MainWindowToolbarTest, KeysOnTheFocusedZoomPopUpOpenItsMenuAndChooseNothing) {
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    window.activateWindow();
    ASSERT_TRUE(apptest::PumpUntil([&] { return window.isActiveWindow(); }));
    MainWindowToolbar& toolbar = window.toolbar();
    auto* popUp = qobject_cast<QComboBox*>(
        toolbar.widget()->control(toolbar.toolbar().controls().magnificationSepecificationPopUp));
    ASSERT_NE(popUp, nullptr);
    popUp->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(apptest::PumpUntil([&] { return popUp->hasFocus(); }));
    PreviewPainView& container = window.previewPainWidget()->container();
    const int index = popUp->currentIndex();
    const auto scale = container.scaleMode();
    for (const Qt::Key key :
         {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_5}) {
        SCOPED_TRACE(testing::Message() << "key " << key);
        QTest::keyClick(popUp, key);
        EXPECT_EQ(popUp->currentIndex(), index);
        EXPECT_EQ(container.scaleMode(), scale);
        EXPECT_TRUE(apptest::PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
            << "no menu opened";
        while (QWidget* open = QApplication::activePopupWidget())
            QTest::keyClick(open, Qt::Key_Escape);
        ASSERT_TRUE(apptest::PumpUntil([&] { return popUp->hasFocus(); }));
    }
    EXPECT_EQ(toolbar.toolbar().scaleMenu().selectedIndex, index);
    QCoreApplication::processEvents();
}

// The crop button enters crop mode and shows the crop and rotation controls; pressed again it
// leaves crop mode and hides them.
TEST_F(MainWindowToolbarTest, CropControlsFollowCropMode) {
    const testsupport::Bytes bytes = testsupport::EncodeJpeg({.width = 400, .height = 300});
    rcnvtest::WriteText(images.path / "P1.JPG", std::string(bytes.begin(), bytes.end()));
    const std::string fileID = Register("P1.JPG");
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
    ASSERT_NE(commands, nullptr);
    window.controller().thumbnailPainView().setSelectedFileIDList({fileID});
    commands->delegateThumbnailPainActiveThumbnail(nullptr, fileID);
    PreviewView* pane = window.previewPainWidget()->container().getPreviewAtIndex(0);
    QElapsedTimer timer;
    timer.start();
    while (!(pane->currentfileID() == fileID && pane->isShowEnableImage()) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(pane->isShowEnableImage());

    MainWindowToolbar& toolbar = window.toolbar();
    const ToolbarControls& c = toolbar.toolbar().controls();
    delegate.status.storeProcessingStatus(ProcessingStatusIdle);
    toolbar.didChangePreviewPainCropMode();
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusCropMode);
    EXPECT_TRUE(c.cropBtn.on);
    EXPECT_FALSE(c.rotateBackgroundView.hidden);
    EXPECT_FALSE(c.cropStyleBackView.hidden);

    toolbar.didChangePreviewPainCropMode();
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    EXPECT_FALSE(c.cropBtn.on);
    EXPECT_TRUE(c.rotateBackgroundView.hidden);
    EXPECT_TRUE(c.cropStyleBackView.hidden);
    window.controller().crop().closeTooltip();
    QCoreApplication::processEvents();
}

TEST_F(MainWindowToolbarTest, SplitChoiceAnimatesAtStatus8AndEnablesTheButtonsAfterwards) {
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    delegate.status.storeProcessingStatus(ProcessingStatusIdle);
    MainWindowToolbar& toolbar = window.toolbar();
    const ToolbarControls& c = toolbar.toolbar().controls();
    PreviewPainView& container = window.previewPainWidget()->container();

    toolbar.didSelectPreviewPainSplitMode(3);
    EXPECT_EQ(container.splitMode(), 3);
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusSplitModeAnimating);
    EXPECT_FALSE(c.singlePageBtn.enabled);
    // Another choice while the layout animates is dropped.
    toolbar.didSelectPreviewPainSplitMode(5);
    EXPECT_EQ(container.splitMode(), 3);

    // The buttons come back a while after the animation ends, not with it. Measured from the last
    // time the status was still seen animating, so a slow machine cannot make it look early.
    QElapsedTimer sinceAnimating;
    sinceAnimating.start();
    ASSERT_TRUE(apptest::PumpUntil([&] {
        if (delegate.status.getProcessingStatus() == ProcessingStatusIdle)
            return true;
        sinceAnimating.restart();
        return false;
    }));
    ASSERT_TRUE(apptest::PumpUntil([&] { return c.singlePageBtn.enabled; }));
    EXPECT_GE(sinceAnimating.elapsed(), MainWindowSplitZoom::kSplitButtonDelay.count());
    EXPECT_TRUE(c.splitRightAndLeftBtn.enabled);

    // Back to single view; choosing it again changes nothing but the buttons.
    toolbar.didSelectPreviewPainSplitMode(0);
    ASSERT_TRUE(
        apptest::PumpUntil([&] { return delegate.status.getProcessingStatus() == ProcessingStatusIdle; }));
    EXPECT_EQ(container.splitMode(), 0);
    ASSERT_TRUE(apptest::PumpUntil([&] { return c.singlePageBtn.enabled; }));
    toolbar.didSelectPreviewPainSplitMode(0);
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    EXPECT_TRUE(c.singlePageBtn.on);
    QCoreApplication::processEvents();
}

} // namespace

} // namespace mainwindowtoolbar_test
