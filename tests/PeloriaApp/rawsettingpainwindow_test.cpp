// The development settings panel in the main window over the real core: it sits right of the
// preview column with the profile pane above the settings table, and the window goes cleanly while
// the panel's jobs are still queued.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include "Controller/CustomSplitView.h"
#include "Controller/MainWindow.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "Views/RawSettingPain/RawProfileViewWidget.h"
#include "Views/RawSettingPain/RawSettingViewWidget.h"
#include "Common/Localizer.h"
#include "Controller/ProcessingStatus.h"
#include "Dialogs/QtDialogService.h"
#include "Views/RawSettingPain/PickerWindowWidget.h"
#include "Views/RawSettingPain/RawSettingExecutor.h"

#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <future>
#include <thread>

namespace rawsettingpainwindow_test {

namespace {

using maincontrollertest::ProcessHome;

// The real core over a library folder with the simulated camera and its capability file.
class MainWindowRawSettingPain : public ::testing::Test {
protected:
    void SetUp() override {
        Localizer::Install();
        ProcessHome::Get();
        library.AddCamera();
        library.AddCapabilities();
        ASSERT_EQ(MainController::GetInstance().Init(), 0);
    }
    void TearDown() override { MainController::GetInstance().End(); }

    // Before the dispatcher, which posts to the application object.
    QApplication& app = apptest::OffscreenApp();
    rcnvtest::LibraryFolder library;
    QtDispatcher dispatcher;
};

TEST_F(MainWindowRawSettingPain, SitsInTheRightPaneAndGoesWithItsJobsQueued) {
    uitest::FakeDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
    {
        auto window = std::make_unique<MainWindow>(delegate, dispatcher, dialogs);
        window->showWindow();
        QCoreApplication::processEvents();
        auto* mainSplit = window->findChild<MainSplitView*>("MainSplitView");
        ASSERT_NE(mainSplit, nullptr);
        RawSettingPainView* pane = window->rawSettingPainView();
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(mainSplit->widget(2), pane);
        auto* split = pane->findChild<CustomSplitView*>("RawSettingSplitView");
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->widget(0), pane->profileWidget());
        EXPECT_EQ(split->widget(1), pane->settingWidget());
        EXPECT_EQ(pane->delegate(), window.get());

        // Jobs that reach the panes and the window, queued just before it goes.
        for (int i = 0; i < 50; ++i) {
            pane->delegateRawSettingViewRedisplay(&pane->settingView());
            pane->delegateRawSettingViewUpdateCustomProfile(&pane->settingView());
        }
        window.reset();
        // What the jobs left for the main thread finds the panes gone.
        dispatcher.WaitForBackground();
        QCoreApplication::processEvents();
    }
}

TEST_F(MainWindowRawSettingPain, ShiftPickerRunsModallyAndCancels) {
    QtDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
    {
        auto window = std::make_unique<MainWindow>(delegate, dispatcher, dialogs);
        window->showWindow();
        QCoreApplication::processEvents();
        RawSettingPainView* pane = window->rawSettingPainView();
        ASSERT_NE(pane, nullptr);
        bool pictured = false;
        // While the picker runs: picture it, then press Cancel.
        QTimer::singleShot(200, [&pictured] {
            auto* picker = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (picker == nullptr)
                return;
            const QImage image = picker->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const char* buildDir = std::getenv("PELORIA_BUILD_DIR");
            const QString folder = QString::fromUtf8(buildDir != nullptr ? buildDir : ".") + "/screenshots";
            QDir().mkpath(folder);
            pictured = image.save(folder + "/wbshift-picker.png") &&
                       image.pixel(image.width() / 2, 40) != image.pixel(2, image.height() - 2);
            EXPECT_EQ(picker->objectName(), "WhiteBalanceShiftWindowController");
            for (QPushButton* button : picker->findChildren<QPushButton*>())
                if (button->text() == Localizer::text("WBShift_Cancel"))
                    button->click();
        });
        pane->settingView().onChangeWhiteBalanceShift();
        EXPECT_TRUE(pictured) << "the picker was shown and not blank";
        // The close steps run on the settings queue and report back on the main thread.
        for (int i = 0; i < 50 && pane->settingView().wbShiftWindow() != nullptr; ++i)
            QCoreApplication::processEvents();
        dispatcher.WaitForBackground();
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->settingView().wbShiftWindow(), nullptr);
        window.reset();
        dispatcher.WaitForBackground();
        QCoreApplication::processEvents();
    }
}

// The picker's steps wait on the process's settings queue, held by a job of its own, when the window
// closes: they still run with the panel's core, which goes only after them.
TEST_F(MainWindowRawSettingPain, SettingsStepsQueuedAtCloseRunBeforeTheCoreGoes) {
    QtDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
    {
        auto window = std::make_unique<MainWindow>(delegate, dispatcher, dialogs);
        window->showWindow();
        QCoreApplication::processEvents();
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        std::atomic<bool> held{false};
        SerialRawSettingExecutor::Process().Submit([opened, &held] {
            held = true;
            opened.wait();
        });
        QTimer::singleShot(200, [] {
            if (auto* picker = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                for (QPushButton* button : picker->findChildren<QPushButton*>())
                    if (button->text() == Localizer::text("WBShift_Cancel"))
                        button->click();
        });
        window->rawSettingPainView()->settingView().onChangeWhiteBalanceShift();
        EXPECT_TRUE(held.load());
        std::thread release([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            gate.set_value();
        });
        window.reset();
        release.join();
        dispatcher.WaitForBackground();
        QCoreApplication::processEvents();
    }
}

} // namespace

} // namespace rawsettingpainwindow_test
