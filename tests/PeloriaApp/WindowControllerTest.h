// The base of the window tests over the real core: the offscreen application and the texts, then
// the core over a temporary library folder.
#pragma once

#include <memory>

#include "Common/Localizer.h"
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include "Controller/MainWindow.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"

namespace apptest {

class WindowControllerTest : public maincontrollertest::ControllerTest {
protected:
    static void SetUpTestSuite() {
        OffscreenApp();
        Localizer::Install();
    }
    void SetUp() override {
        OffscreenApp();
        ControllerTest::SetUp();
    }
    // Makes the window and shows it with the status idle; its preview commands and first pane.
    static void ShowIdleWindow(std::unique_ptr<MainWindow>& window, RecordingMainWindowDelegate& delegate,
                               Dispatcher& dispatcher, IDialogService& dialogs,
                               MainWindowPreviewCommands*& commands, PreviewView*& pane) {
        window = std::make_unique<MainWindow>(delegate, dispatcher, dialogs);
        delegate.status.setProcessingStatus(ProcessingStatusIdle);
        window->showWindow();
        commands = dynamic_cast<MainWindowPreviewCommands*>(&window->controller().previewCommands());
        ASSERT_NE(commands, nullptr);
        pane = window->previewPainWidget()->container().getPreviewAtIndex(0);
        ASSERT_NE(pane, nullptr);
    }
};

} // namespace apptest
