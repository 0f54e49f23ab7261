// The base of the window tests over the real core: the offscreen application and the texts, then
// the core over a temporary library folder.
#pragma once

#include <memory>

#include "Common/Localizer.h"
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include <QIcon>
#include <QToolButton>

#include "Common/UIUtility.h"
#include "Controller/AppDelegate.h"
#include "Controller/AppDelegateMenu.h"
#include "Controller/MainWindow.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"

namespace apptest {

// The stars the pane's rating strip shows lit, read from the buttons' pictures; -1 when the pane
// shows no strip or the pictures are missing.
inline int LitPreviewStars(PreviewPainWidget& preview, int index) {
    PreviewPaneWidget* pane = preview.paneWidget(index);
    if (pane == nullptr)
        return -1;
    const QSize size(14, 14);
    const QImage star = UIUtility::image("STAR_ON_P");
    if (star.isNull())
        return -1;
    const QImage lit = QIcon(QPixmap::fromImage(star)).pixmap(size).toImage();
    for (QWidget* strip : pane->findChildren<QWidget*>()) {
        const QList<QToolButton*> stars = strip->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        if (stars.size() != 6)
            continue;
        if (!strip->isVisible())
            return -1;
        int count = 0;
        for (int k = 1; k <= 5; ++k)
            count += stars[k]->icon().pixmap(size).toImage() == lit;
        return count;
    }
    return -1;
}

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
    // The built pictures in the test's resources folder, for what reads the window's pictures.
    void UseBuiltImages() {
        std::filesystem::create_symlink(folder.built / "images", folder.resources.path / "images");
    }
    // The window with the application's main menu bound to it and enabled and the status idle, as
    // at the end of a launch; not shown yet.
    static void MakeWindowWithMenu(AppDelegate& appDelegate, Dispatcher& dispatcher, IDialogService& dialogs,
                                   std::unique_ptr<MainWindow>& window,
                                   std::unique_ptr<AppDelegateMenu>& menu) {
        window = std::make_unique<MainWindow>(appDelegate, dispatcher, dialogs);
        menu = std::make_unique<AppDelegateMenu>(appDelegate, dispatcher, dialogs);
        menu->model().localizeAll();
        menu->attachWindow(*window);
        menu->model().setMenuEnabled(true);
        appDelegate.processingStatus().storeProcessingStatus(ProcessingStatusIdle);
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
