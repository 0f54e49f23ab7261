// The dialogs a user reaches from the real main window's menus offscreen, with the real dialog
// service and conversion library: About, a help page that cannot be shown, the Delete
// confirmation's size, Escape typed into an open menu or toolbar pop-up while crop mode lasts, the
// crop questions of one Return, the attention dialog's keys and title bar with the follow-ups of
// its OK, the crop's write error closed by its OK and its keys, and Escape and Return in
// Preferences and About.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

#include "AppTestSupport.h"
#include "Common/DarkPalette.h"
#include "Common/Localizer.h"
#include "Controller/AppDelegate.h"
#include "Controller/AppDelegateMenu.h"
#include "Controller/MainWindow.h"
#include "Controller/MainWindowCrop.h"
#include "Controller/MainWindowToolbar.h"
#include "Dialogs/QtDialogService.h"
#include "Dispatcher.h"
#include "JpegFixture.h"
#include "MainController.h"
#include "PathHistory.h"
#include "PreferenceController.h"
#include "Unwritable.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/PreviewPain/ToolbarViewWidget.h"

namespace mainwindowdialogs_test {

namespace {

namespace fs = std::filesystem;

QMenu* TopMenu(MainWindow& window, const char* titleKey) {
    for (QAction* action : window.menuBar()->actions())
        if (action->menu() != nullptr && action->menu()->objectName() == titleKey)
            return action->menu();
    return nullptr;
}

QAction* ActionOf(QMenu* menu, const char* titleKey) {
    const QString title = Localizer::text(titleKey);
    for (QAction* action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

void Spin(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The first visible top-level window of the name, acted on a few turns into the modal run that
// opens it; null when none opened.
void OnWindow(const char* name, std::function<void(QWidget*)> act) {
    QTimer::singleShot(50, [name, act = std::move(act)] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == name && top->isVisible()) {
                act(top);
                return;
            }
        act(nullptr);
    });
}

void SendKey(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Pressed and released as a keyboard does, at the window's focused widget; the release only while
// the window is still there.
void TypeInto(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointer<QWindow> handle(window->windowHandle());
    ASSERT_FALSE(handle.isNull());
    QTest::keyPress(handle.data(), key, modifiers);
    if (!handle.isNull())
        QTest::keyRelease(handle.data(), key, modifiers);
}

class MainWindowDialogsTest : public maincontrollertest::ControllerTest {
protected:
    QApplication& app = apptest::OffscreenApp();
    QtDispatcher dispatcher{2};
    QtDialogService dialogs;
    apptest::FakeAppHost host;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<apptest::QuitCountingMenu> menu;

    // Before a fixture's library folder takes the place of the resources folder.
    static void SetUpTestSuite() {
        apptest::OffscreenApp();
        Localizer::Install();
        // Typed keys make a default keyboard as a child of the application object, whose
        // destruction at exit comes after the platform it unregisters from: it is kept out of that.
        static QInputDevice* const keyboard = [] {
            auto* device = const_cast<QInputDevice*>(QInputDevice::primaryKeyboard());
            device->setParent(nullptr);
            return device;
        }();
        (void)keyboard;
    }
    void SetUp() override {
        ControllerTest::SetUp();
        ASSERT_NE(Localizer::text("MENU_ABOUT"), QString("MENU_ABOUT"));
        delegate = std::make_unique<AppDelegate>(host, dispatcher, dialogs);
        window = std::make_unique<MainWindow>(*delegate, dispatcher, dialogs);
        // The attention dialog's OK reaches the window, as the application wires it.
        dialogs.setAttentionClosedHandler(
            [this](int32_t status) { window->delegateAlertWindowControllerClose(status); });
        menu = std::make_unique<apptest::QuitCountingMenu>(*delegate, dispatcher, dialogs);
        menu->model().localizeAll();
        menu->attachWindow(*window);
        menu->model().setMenuEnabled(true);
        delegate->processingStatus().storeProcessingStatus(ProcessingStatusIdle);
        menu->model().updateMenuState();
        window->show();
        Spin(50);
    }
    void TearDown() override {
        if (menu)
            menu->detachWindow();
        if (window)
            window->hide();
        apptest::SettleBackground(dispatcher);
        menu.reset();
        window.reset();
        delegate.reset();
        PathHistory::DeleteInstance();
        ControllerTest::TearDown();
    }
    // A JPEG of the image folder shown in the preview.
    PreviewView* ShowJpeg(const std::string& name, int width = 640, int height = 480) {
        const testsupport::Bytes bytes = testsupport::EncodeJpeg({.width = width, .height = height});
        rcnvtest::WriteText(images.path / name, std::string(bytes.begin(), bytes.end()));
        const std::string fileID = Register(name);
        PreviewView* pane = window->previewPainWidget()->container().getPreviewAtIndex(0);
        auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window->controller().previewCommands());
        if (pane == nullptr || commands == nullptr)
            return nullptr;
        return apptest::SelectAndShow(window->controller(), *commands, *pane, fileID) ? pane : nullptr;
    }
    // The JPEG shown, crop mode started by Ctrl+K typed with the preview focused; its pane.
    void StartCropByKeys(const std::string& name, PreviewView*& pane) {
        pane = ShowJpeg(name);
        ASSERT_NE(pane, nullptr);
        menu->model().updateMenuState();
        window->activateWindow();
        ASSERT_TRUE(apptest::PumpUntil([&] { return window->isActiveWindow(); }));
        QWidget* preview = window->previewPainWidget()->paneWidget(0);
        ASSERT_NE(preview, nullptr);
        preview->setFocus();
        ASSERT_TRUE(apptest::PumpUntil([&] { return QApplication::focusWidget() == preview; }));
        TypeInto(window.get(), Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(apptest::PumpUntil([&] {
            return delegate->processingStatus().getProcessingStatus() == ProcessingStatusCropMode;
        })) << "Ctrl+K did not start crop mode";
    }
    // The names in the image folder, sorted.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(images.path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(MainWindowDialogsTest, AboutOpensModallyOverTheMainWindow) {
    QMenu* application = TopMenu(*window, "MENU_TITLE");
    ASSERT_NE(application, nullptr);
    QAction* about = ActionOf(application, "MENU_ABOUT");
    ASSERT_NE(about, nullptr);
    bool seen = false;
    OnWindow("VersionInformationWindowController", [&](QWidget* shown) {
        ASSERT_NE(shown, nullptr) << "no About window";
        seen = true;
        EXPECT_EQ(shown->parentWidget(), window.get());
        EXPECT_EQ(QApplication::activeModalWidget(), shown);
        EXPECT_TRUE(shown->isWindow());
        auto* ok = shown->findChild<QPushButton*>();
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
    about->trigger();
    EXPECT_TRUE(seen);
}

TEST_F(MainWindowDialogsTest, AHelpPageNoBrowserShowsSaysSoInTheAttentionDialog) {
    fs::create_directories(folder.resources.path / "help");
    rcnvtest::WriteText(folder.resources.path / "help" / "index.html", "<html></html>");
    std::vector<QUrl> asked;
    menu->setHelpPageOpener([&asked](const QUrl& url) {
        asked.push_back(url);
        return false;
    });
    QMenu* help = TopMenu(*window, "MENU_HELP");
    ASSERT_NE(help, nullptr);
    QAction* show = ActionOf(help, "MENU_HELP_ORVANTIS");
    ASSERT_NE(show, nullptr);
    show->trigger();
    Spin(100);
    ASSERT_EQ(asked.size(), 1u);
    QWidget* alert = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "ErrorAlertWindowController" && top->isVisible())
            alert = top;
    ASSERT_NE(alert, nullptr) << "the failure went unsaid";
    bool named = false;
    for (QLabel* label : alert->findChildren<QLabel*>())
        named = named || label->text() == Localizer::text("ERROR_ALERT_MESSAGE_HELP_OPEN_FAILED");
    EXPECT_TRUE(named);
    // OK closes it.
    const QPointer<QWidget> closed(alert);
    for (QPushButton* button : alert->findChildren<QPushButton*>())
        if (button->isVisible())
            button->click();
    Spin(100);
    EXPECT_TRUE(closed.isNull() || !closed->isVisible());

    // A page the opener takes brings no dialog.
    menu->setHelpPageOpener([](const QUrl&) { return true; });
    show->trigger();
    Spin(100);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == "ErrorAlertWindowController" && top->isVisible());
}

// The attention dialog opens with its top right corner on the main window's centre; from a window
// reaching past the screen's left edge it stays on the screen, title bar and all.
TEST_F(MainWindowDialogsTest, TheAttentionDialogsCornerSitsOnTheWindowsCentre) {
    fs::create_directories(folder.resources.path / "help");
    rcnvtest::WriteText(folder.resources.path / "help" / "index.html", "<html></html>");
    menu->setHelpPageOpener([](const QUrl&) { return false; });
    struct Case {
        const char* name;
        QRect frame;
        bool onCentre;
    };
    const Case cases[] = {
        {"in the middle", QRect(400, 200, 1100, 760), true},
        {"past the left edge", QRect(-400, 0, 1000, 760), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->setGeometry(c.frame);
        Spin(50);
        ASSERT_TRUE(apptest::ChooseFromMenuBar(*window->menuBar(), "MENU_HELP",
                                               Localizer::text("MENU_HELP_ORVANTIS")));
        QWidget* alert = nullptr;
        apptest::PumpUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == "ErrorAlertWindowController" && top->isVisible())
                    alert = top;
            return alert != nullptr;
        });
        ASSERT_NE(alert, nullptr) << "no attention dialog";
        Spin(100);
        const QRect shown = alert->frameGeometry();
        const QRect main = window->frameGeometry();
        const QRect screen = window->screen()->availableGeometry();
        if (c.onCentre) {
            EXPECT_NEAR(shown.x() + shown.width(), main.x() + main.width() / 2.0, 1.0);
            EXPECT_NEAR(shown.y(), main.y() + main.height() / 2.0, 1.0);
        } else {
            EXPECT_GT(shown.width(), main.x() + main.width() / 2 - screen.x())
                << "the dialog would fit left of the centre";
            EXPECT_EQ(shown.x(), screen.x());
        }
        EXPECT_TRUE(screen.contains(shown));
        const QPointer<QWidget> closed(alert);
        for (QPushButton* button : alert->findChildren<QPushButton*>())
            if (button->isVisible())
                QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(apptest::PumpUntil([&] { return closed.isNull() || !closed->isVisible(); }));
    }
}

// In the application's look a disabled menu item reads dimmer than an enabled one: no bright
// etching around its grey text.
TEST_F(MainWindowDialogsTest, DisabledMenuItemsLookDisabled) {
    // The application's look for this test; the process's other tests keep theirs.
    struct LookKept {
        const QString style = QApplication::style()->name();
        const QPalette palette = QApplication::palette();
        ~LookKept() {
            QApplication::setStyle(QStyleFactory::create(style));
            QApplication::setPalette(palette);
        }
    } kept;
    ApplyDarkFusionStyle(app);
    menu->model().updateMenuState();
    QMenuBar& bar = *window->menuBar();
    QMenu* file = TopMenu(*window, "MENU_FILE");
    ASSERT_NE(file, nullptr);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(apptest::PumpUntil([&] { return file->isVisible(); }));
    Spin(50);
    const QImage picture = file->grab().toImage();
    // The lightest pixel of the item's row, its text's colour.
    const auto lightest = [&](QAction* action) {
        const QRect row = file->actionGeometry(action);
        int most = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x)
                most = std::max(most, QColor(picture.pixel(x, y)).lightness());
        return most;
    };
    QAction* enabled = nullptr;
    QAction* disabled = nullptr;
    for (QAction* action : file->actions()) {
        if (action->isSeparator() || action->text().isEmpty() || !action->isVisible() || file->activeAction() == action)
            continue;
        (action->isEnabled() ? enabled : disabled) = action;
    }
    ASSERT_NE(enabled, nullptr);
    ASSERT_NE(disabled, nullptr);
    EXPECT_LT(lightest(disabled) + 60, lightest(enabled))
        << disabled->text().toStdString() << " against " << enabled->text().toStdString();
    file->close();
}

TEST_F(MainWindowDialogsTest, TheDeleteConfirmationFitsItsTextAtOneAndAHalfTheAlertsWidth) {
    ASSERT_NE(ShowJpeg("P1.jpg"), nullptr);
    // The same question as a plain alert, for its width.
    DialogRequest plain;
    plain.kind = "PLRAlertWindowController";
    plain.windowTitleKey = "TITLE_IMAGE_DELETE";
    plain.messageKey = "IMAGE_DELETE_MSG_1";
    plain.values = {{"hideCancel", "0"}};
    QSize alertSize;
    OnWindow("PLRAlertWindowController", [&](QWidget* shown) {
        ASSERT_NE(shown, nullptr);
        alertSize = shown->size();
        shown->close();
    });
    dialogs.runDialog(plain);
    ASSERT_TRUE(alertSize.isValid());

    QMenu* thumbnails = TopMenu(*window, "MENU_THUMBNAIL");
    ASSERT_NE(thumbnails, nullptr);
    QAction* erase = ActionOf(thumbnails, "MENU_IMAGE_DELETE");
    ASSERT_NE(erase, nullptr);
    menu->model().updateMenuState();
    ASSERT_TRUE(erase->isEnabled());
    QSize confirmSize;
    QSize needed;
    OnWindow("PLRAlertWindowController", [&](QWidget* shown) {
        ASSERT_NE(shown, nullptr) << "no delete confirmation";
        confirmSize = shown->size();
        needed = shown->minimumSizeHint();
        // Cancel keeps the file.
        shown->close();
    });
    erase->trigger();
    ASSERT_TRUE(confirmSize.isValid());
    EXPECT_NEAR(confirmSize.width(), alertSize.width() * 1.5, 2.0);
    EXPECT_LE(confirmSize.height(), alertSize.height()) << "no empty band below the text";
    EXPECT_GE(confirmSize.height(), needed.height());
    EXPECT_TRUE(fs::exists(images.path / "P1.jpg"));
}

TEST_F(MainWindowDialogsTest, EscapeIntoAnOpenMenuClosesOnlyTheMenuInCropMode) {
    PreviewView* pane = ShowJpeg("P1.jpg");
    ASSERT_NE(pane, nullptr);
    MainWindowCrop& crop = window->controller().crop();
    crop.didChangePreviewPainCropMode();
    ASSERT_EQ(delegate->processingStatus().getProcessingStatus(), ProcessingStatusCropMode);

    QMenu* view = TopMenu(*window, "MENU_VIEW");
    ASSERT_NE(view, nullptr);
    view->popup(window->mapToGlobal(QPoint(100, 100)));
    Spin(50);
    ASSERT_EQ(QApplication::activePopupWidget(), view);
    SendKey(view, Qt::Key_Escape);
    Spin(50);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(delegate->processingStatus().getProcessingStatus(), ProcessingStatusCropMode)
        << "the menu's Escape left crop mode";

    // With no menu open, Escape still leaves crop mode.
    SendKey(window->previewPainWidget(), Qt::Key_Escape);
    Spin(50);
    EXPECT_EQ(delegate->processingStatus().getProcessingStatus(), ProcessingStatusIdle);
}

// The first visible button of the window with the text of the key; null when it has none.
QPushButton* ButtonOf(QWidget* window, const char* titleKey) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == Localizer::text(titleKey))
            return button;
    return nullptr;
}

// Answers each modal question once while it lives, by the answers in order and then with Cancel,
// and keeps the names of the questions asked; after a dozen it leaves them to the test's end. A
// question answered already and shown again when the one over it closed is not asked again.
class QuestionsAnswered {
public:
    // ChooserSave takes the file chooser's proposed name.
    enum class Answer { CancelButton, EscapeKey, OkButton, SaveButton, SaveAsButton, ChooserSave };
    explicit QuestionsAnswered(std::vector<Answer> answers = {}) : m_answers(std::move(answers)) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }
    const std::vector<std::string>& asked() const { return m_asked; }

private:
    void answer() {
        QWidget* shown = QApplication::activeModalWidget();
        if (shown == nullptr || !shown->isVisible() ||
            std::find(m_answered.begin(), m_answered.end(), shown) != m_answered.end())
            return;
        m_answered.emplace_back(shown);
        m_asked.push_back(shown->objectName().toStdString());
        if (m_asked.size() > 12)
            return;
        const size_t at = m_asked.size() - 1;
        const Answer answer = at < m_answers.size() ? m_answers[at] : Answer::CancelButton;
        // Answered once this tick has returned: a question the answer opens is answered by a later
        // tick, which a tick still running would hold back.
        if (answer == Answer::EscapeKey) {
            QTimer::singleShot(0, shown, [shown] { TypeInto(shown, Qt::Key_Escape); });
            return;
        }
        if (answer == Answer::ChooserSave) {
            auto* box = shown->findChild<QDialogButtonBox*>();
            ASSERT_NE(box, nullptr) << "not a file chooser";
            for (QAbstractButton* accept : box->buttons())
                if (box->buttonRole(accept) == QDialogButtonBox::AcceptRole)
                    QTimer::singleShot(0, accept, [accept] { QTest::mouseClick(accept, Qt::LeftButton); });
            return;
        }
        QPushButton* button = ButtonOf(shown, answer == Answer::OkButton       ? "BUTTON_OK"
                                              : answer == Answer::SaveButton   ? "BUTTON_SAVE"
                                              : answer == Answer::SaveAsButton ? "BUTTON_SAVE_AS"
                                                                               : "BUTTON_CANCEL");
        ASSERT_NE(button, nullptr) << shown->objectName().toStdString();
        QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    }

    std::vector<Answer> m_answers;
    std::vector<std::string> m_asked;
    std::vector<QPointer<QWidget>> m_answered;
    QTimer m_timer;
};

// Crop mode lasts, with the pane's action mode and frame as they were.
void ExpectCropKept(AppDelegate& delegate, PreviewView& pane, PreviewActionMode mode,
                    const PreviewRect& frame) {
    EXPECT_EQ(delegate.processingStatus().getProcessingStatus(), ProcessingStatusCropMode)
        << "crop mode ended";
    EXPECT_EQ(pane.actionMode(), mode);
    const PreviewRect kept = pane.getCropArea();
    EXPECT_NEAR(kept.x, frame.x, 1e-6);
    EXPECT_NEAR(kept.y, frame.y, 1e-6);
    EXPECT_NEAR(kept.width, frame.width, 1e-6);
    EXPECT_NEAR(kept.height, frame.height, 1e-6);
}

// One Return on a small crop frame asks once, whatever closes the question: the key's way up the
// main window's widgets brings it back to the crop's key monitor after the modal run, which knows
// it then. Crop mode and the frame stay as they were.
TEST_F(MainWindowDialogsTest, OneReturnOnASmallCropFrameAsksOnceAndCancelKeepsTheFrame) {
    PreviewView* pane = ShowJpeg("P1.jpg", 372, 223);
    ASSERT_NE(pane, nullptr);
    MainWindowCrop& crop = window->controller().crop();
    crop.didChangePreviewPainCropMode();
    ASSERT_EQ(delegate->processingStatus().getProcessingStatus(), ProcessingStatusCropMode);
    // The key starts where a photographer's would, deep in the window: at the preview.
    QWidget* preview = window->previewPainWidget()->paneWidget(0);
    ASSERT_NE(preview, nullptr);
    window->activateWindow();
    preview->setFocus();
    ASSERT_TRUE(apptest::PumpUntil([&] { return QApplication::focusWidget() == preview; }));
    ASSERT_NE(preview->parentWidget(), nullptr);
    const PreviewRect frame = pane->getCropArea();
    ASSERT_NEAR(frame.width, 372, 1e-6);
    const PreviewActionMode mode = pane->actionMode();

    using Answer = QuestionsAnswered::Answer;
    struct Case {
        const char* name;
        // By question, in order; a question past them is cancelled.
        std::vector<Answer> answers;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"Cancel on the size question", {Answer::CancelButton}, {"CropSizeAlertWindowController"}},
        {"Escape on the size question", {Answer::EscapeKey}, {"CropSizeAlertWindowController"}},
        {"Cancel on the save question",
         {Answer::OkButton, Answer::CancelButton},
         {"CropSizeAlertWindowController", "CropConfirmWindowController"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuestionsAnswered questions(c.answers);
        TypeInto(window.get(), Qt::Key_Return);
        Spin(100);
        EXPECT_EQ(questions.asked(), c.asked);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a question is still open";
        EXPECT_FALSE(crop.isCropConfirming());
        ExpectCropKept(*delegate, *pane, mode, frame);
    }
}

// Escape on an open pop-up of the toolbar closes only the pop-up: crop mode and the frame stay, with
// the free ratio's whole-image frame and with a ratio's own frame, from the aspect-ratio pop-up and
// from the magnification's. Return that chooses a ratio in the pop-up only chooses it.
TEST_F(MainWindowDialogsTest, EscapeOnAnOpenToolbarPopUpClosesOnlyThePopUp) {
    PreviewView* pane = ShowJpeg("P1.jpg");
    ASSERT_NE(pane, nullptr);
    window->activateWindow();
    ASSERT_TRUE(apptest::PumpUntil([&] { return window->isActiveWindow(); }));
    window->controller().crop().didChangePreviewPainCropMode();
    ASSERT_EQ(delegate->processingStatus().getProcessingStatus(), ProcessingStatusCropMode);
    MainWindowToolbar& toolbar = window->toolbar();
    const auto popUpOf = [&](const ToolbarControl& control) {
        return qobject_cast<QComboBox*>(toolbar.widget()->control(control));
    };
    QComboBox* ratios = popUpOf(toolbar.toolbar().controls().cropStylePopUp);
    QComboBox* zoom = popUpOf(toolbar.toolbar().controls().magnificationSepecificationPopUp);
    ASSERT_NE(ratios, nullptr);
    ASSERT_NE(zoom, nullptr);
    ASSERT_GT(ratios->count(), 1);
    const auto open = [](QComboBox* box) -> QWidget* {
        if (!box->isVisible() || !box->isEnabled())
            return nullptr;
        QTest::mouseClick(box, Qt::LeftButton);
        apptest::PumpUntil([] { return QApplication::activePopupWidget() != nullptr; });
        return QApplication::activePopupWidget();
    };
    struct Case {
        const char* name;
        QComboBox* box;
        int ratio;
    };
    const Case cases[] = {
        {"the ratios, free", ratios, 0},
        {"the ratios, a ratio's frame", ratios, 1},
        {"the magnification, a ratio's frame", zoom, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ratio != ratios->currentIndex()) {
            QWidget* popUp = open(ratios);
            ASSERT_NE(popUp, nullptr) << "the ratios did not open";
            // Return chooses the ratio and asks no crop question.
            const QuestionsAnswered questions;
            for (int step = ratios->currentIndex(); step < c.ratio; ++step)
                TypeInto(popUp, Qt::Key_Down);
            TypeInto(popUp, Qt::Key_Return);
            ASSERT_TRUE(apptest::PumpUntil([&] { return ratios->currentIndex() == c.ratio; }));
            Spin(50);
            EXPECT_EQ(questions.asked(), std::vector<std::string>{});
        }
        ASSERT_EQ(delegate->processingStatus().getProcessingStatus(), ProcessingStatusCropMode);
        const PreviewActionMode mode = pane->actionMode();
        const PreviewRect frame = pane->getCropArea();
        ASSERT_GT(frame.width, 0);
        const int shown = c.box->currentIndex();

        QWidget* popUp = open(c.box);
        ASSERT_NE(popUp, nullptr) << "the pop-up did not open";
        const QPointer<QWidget> opened(popUp);
        TypeInto(popUp, Qt::Key_Escape);
        ASSERT_TRUE(apptest::PumpUntil([&] { return opened.isNull() || !opened->isVisible(); }))
            << "Escape left the pop-up open";
        Spin(50);
        ExpectCropKept(*delegate, *pane, mode, frame);
        EXPECT_EQ(c.box->currentIndex(), shown);
    }
    // The ratio is kept for the next crop: the free one is put back for the tests after this one.
    window->controller().crop().onCropStyle(0);
}

// The attention dialog's keys answer as its OK does, follow-ups included: the warnings of a paste
// closed with Return bring its failures, which Escape closes with nothing after them; an error
// that ends the application ends it on keypad Enter.
TEST_F(MainWindowDialogsTest, KeysCloseTheAttentionDialogWithTheFollowUpsOfItsOk) {
    MainWindowIndicators& indicators = window->controller().indicators();
    indicators.warningList() = {"w.ORW"};
    indicators.errorList() = {"e.ORW"};
    indicators.showAttentionDialog("", "WARN_ALERT_TITLE_PROFILE_PASTE_MSG", true, 1);
    QWidget* warnings = apptest::ActiveAttentionDialog();
    ASSERT_NE(warnings, nullptr) << "no warnings shown";
    const QPointer<QWidget> warningsShown(warnings);
    TypeInto(warnings, Qt::Key_Return);
    QWidget* failures = apptest::ActiveAttentionDialog(warnings);
    ASSERT_NE(failures, nullptr) << "Return did not bring the paste's failures";
    EXPECT_TRUE(warningsShown.isNull() || !warningsShown->isVisible());
    const auto* list = failures->findChild<QTableWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 0)->text(), "e.ORW");
    const QPointer<QWidget> failuresShown(failures);
    TypeInto(failures, Qt::Key_Escape);
    ASSERT_TRUE(apptest::PumpUntil([&] { return failuresShown.isNull() || !failuresShown->isVisible(); }))
        << "Escape left the failures open";
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == "ErrorAlertWindowController" && top->isVisible()) << "a third dialog";
    EXPECT_TRUE(indicators.errorList().empty());

    indicators.showAttentionDialog("", "ERROR_ALERT_MESSAGE_LOADLIB_FAIL_MSG", false, 4);
    QWidget* fatal = apptest::ActiveAttentionDialog();
    ASSERT_NE(fatal, nullptr);
    TypeInto(fatal, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(apptest::PumpUntil([&] {
        return std::find(host.events.begin(), host.events.end(), "terminate") != host.events.end();
    })) << "keypad Enter did not end the application";
}

// The attention dialog closed by its title bar gives what its one OK gives: the write alert an apply
// job held behind its warnings comes, an identical later failure is told again, the paste's failures
// follow its warnings, and an error that ends the application ends it.
TEST_F(MainWindowDialogsTest, TheTitleBarClosesTheAttentionDialogWithTheFollowUpsOfItsOk) {
    MainWindowIndicators& indicators = window->controller().indicators();
    const std::string locked = (images.path / "locked.ORW").string();
    const QString writeTitle = Localizer::text("ERROR_ALERT_MESSAGE_ERROR_WRITE_MSG");
    const auto says = [](QWidget* dialog, const QString& text) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    };
    // As an apply job ends with warnings and a file it could not write.
    indicators.warningList() = {"replaced.ORW"};
    indicators.holdCameraErrorForList(kCameraErrorWrite, locked);
    indicators.showAttentionDialog("", "WARN_ALERT_TITLE_PROFILE_PASTE_MSG", true, 2);
    QWidget* warnings = apptest::ActiveAttentionDialog();
    ASSERT_NE(warnings, nullptr) << "no warnings shown";
    ASSERT_TRUE(apptest::CloseByTitleBar(warnings));
    QWidget* write = apptest::ActiveAttentionDialog(warnings);
    ASSERT_NE(write, nullptr) << "the held write alert did not come";
    EXPECT_TRUE(says(write, writeTitle));
    EXPECT_TRUE(says(write, QString::fromStdString(locked)));
    const QPointer<QWidget> writeShown(write);
    ASSERT_TRUE(apptest::CloseByTitleBar(write));
    ASSERT_TRUE(apptest::PumpUntil([&] { return writeShown.isNull() || !writeShown->isVisible(); }));

    // The same failure once more, as the next apply job reports it.
    indicators.setCameraError(kCameraErrorWrite, locked);
    QWidget* again = apptest::ActiveAttentionDialog();
    ASSERT_NE(again, nullptr) << "the identical failure went unsaid";
    EXPECT_TRUE(says(again, writeTitle));
    ASSERT_TRUE(apptest::CloseByTitleBar(again));

    indicators.warningList() = {"w.ORW"};
    indicators.errorList() = {"e.ORW"};
    indicators.showAttentionDialog("", "WARN_ALERT_TITLE_PROFILE_PASTE_MSG", true, 1);
    QWidget* pasted = apptest::ActiveAttentionDialog();
    ASSERT_NE(pasted, nullptr);
    ASSERT_TRUE(apptest::CloseByTitleBar(pasted));
    QWidget* failures = apptest::ActiveAttentionDialog(pasted);
    ASSERT_NE(failures, nullptr) << "the paste's failures did not follow";
    const auto* list = failures->findChild<QTableWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 0)->text(), "e.ORW");
    ASSERT_TRUE(apptest::CloseByTitleBar(failures));
    EXPECT_TRUE(indicators.errorList().empty());

    indicators.showAttentionDialog("", "ERROR_ALERT_MESSAGE_LOADLIB_FAIL_MSG", false, 4);
    QWidget* fatal = apptest::ActiveAttentionDialog();
    ASSERT_NE(fatal, nullptr);
    ASSERT_TRUE(apptest::CloseByTitleBar(fatal));
    EXPECT_TRUE(apptest::PumpUntil([&] {
        return std::find(host.events.begin(), host.events.end(), "terminate") != host.events.end();
    })) << "the title bar's close did not end the application";
}

// The visible attention dialogs.
int AttentionDialogsShown() {
    int shown = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        shown += top->objectName() == "ErrorAlertWindowController" && top->isVisible();
    return shown;
}

// Closes the window by the key, as typed into it; false when the key left it open, which the title
// bar's close then ends, so that a modal run under it returns.
bool ClosedByKey(QWidget* window, Qt::Key key) {
    const QPointer<QWidget> open(window);
    TypeInto(window, key);
    const bool closed = apptest::PumpUntil([&] { return open.isNull() || !open->isVisible(); }, 3000);
    if (!closed && !open.isNull())
        apptest::CloseByTitleBar(open.data());
    return closed;
}

// A crop saved over its file in a folder that takes no files: the "Error" window that says so closes
// with a click on its OK, with Escape and with Return, each key its own alone (no crop question comes
// back, the frame stays); nothing of the file is lost, and Ctrl+Q then quits.
TEST_F(MainWindowDialogsTest, TheCropsWriteErrorClosesByItsOkAndItsKeysAndCtrlQThenQuits) {
    PreviewView* pane = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartCropByKeys("P1.jpg", pane));
    const std::string original = rcnvtest::ReadText(images.path / "P1.jpg");
    const PreviewRect frame = pane->getCropArea();
    ASSERT_GT(frame.width, 240);
    const PreviewActionMode mode = pane->actionMode();
    const testsupport::Unwritable locked(images.path);
    if (locked.Writable())
        GTEST_SKIP() << "the folder takes files here all the same";
    const std::vector<std::string> files = FolderNames();

    using Answer = QuestionsAnswered::Answer;
    enum class Close { OkClick, EscapeKey, ReturnKey };
    for (const Close close : {Close::OkClick, Close::EscapeKey, Close::ReturnKey}) {
        SCOPED_TRACE(close == Close::OkClick ? "OK" : close == Close::EscapeKey ? "Escape" : "Return");
        const QuestionsAnswered questions({Answer::SaveButton, Answer::OkButton});
        TypeInto(window.get(), Qt::Key_Return);
        QWidget* error = apptest::ActiveAttentionDialog();
        ASSERT_NE(error, nullptr) << "the failed write went unsaid";
        EXPECT_EQ(questions.asked(),
                  (std::vector<std::string>{"CropConfirmWindowController", "CropAlertWindowController"}));
        // Its texts come through the main queue; the folder's refusal is its reason.
        EXPECT_TRUE(apptest::PumpUntil([&] {
            for (QLabel* label : error->findChildren<QLabel*>())
                if (label->text() == Localizer::text("ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_PERMISSION_MSG"))
                    return true;
            return false;
        }));
        const QPointer<QWidget> shown(error);
        if (close == Close::OkClick) {
            QPushButton* ok = ButtonOf(error, "BUTTON_OK");
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
            EXPECT_TRUE(apptest::PumpUntil([&] { return shown.isNull() || !shown->isVisible(); }, 3000))
                << "its OK left it open";
            if (!shown.isNull() && shown->isVisible())
                apptest::CloseByTitleBar(shown.data());
        } else {
            EXPECT_TRUE(ClosedByKey(error, close == Close::EscapeKey ? Qt::Key_Escape : Qt::Key_Return))
                << "the key left it open";
        }
        Spin(100);
        EXPECT_EQ(AttentionDialogsShown(), 0);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a crop question came back";
        EXPECT_EQ(questions.asked().size(), 2u);
        ExpectCropKept(*delegate, *pane, mode, frame);
        EXPECT_FALSE(window->controller().crop().isCropConfirming());
        // The offscreen platform leaves no window active once a modal one has closed; a desktop
        // gives the activation back to the window.
        window->activateWindow();
        ASSERT_TRUE(apptest::PumpUntil([&] { return window->isActiveWindow(); }));
    }
    EXPECT_EQ(rcnvtest::ReadText(images.path / "P1.jpg"), original);
    EXPECT_EQ(FolderNames(), files) << "a file was left behind";

    TypeInto(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(menu->quits, 1) << "Ctrl+Q did not quit";
}

// The texts an attention dialog shows: its labels and the rows of its list.
std::vector<std::string> ShownTexts(QWidget* dialog) {
    std::vector<std::string> texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            texts.push_back(label->text().toStdString());
    for (QTableWidget* list : dialog->findChildren<QTableWidget*>())
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->item(row, 0) != nullptr)
                texts.push_back(list->item(row, 0)->text().toStdString());
    return texts;
}

// A crop that cannot be written, saved over its file in a folder that takes no files, over a file
// that refuses writes, and as a new file into such a folder: the error names the file it was to
// write and says there is no permission to write it or its folder; crop mode and the frame stay and
// nothing of the folder changes.
TEST_F(MainWindowDialogsTest, ACropThatCannotBeWrittenNamesTheFileAndSaysWhy) {
    PreviewView* pane = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartCropByKeys("P1.jpg", pane));
    const fs::path source = images.path / "P1.jpg";
    const std::string original = rcnvtest::ReadText(source);
    const PreviewRect frame = pane->getCropArea();
    ASSERT_GT(frame.width, 240);
    const PreviewActionMode mode = pane->actionMode();
    const std::vector<std::string> files = FolderNames();
    const std::string reason =
        Localizer::text("ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_PERMISSION_MSG").toStdString();

    using Answer = QuestionsAnswered::Answer;
    struct Case {
        const char* name;
        fs::path locked;
        std::vector<Answer> answers;
        bool replaces;
    };
    const Case cases[] = {
        {"Save into a folder that takes no files", images.path, {Answer::SaveButton, Answer::OkButton}, true},
        {"Save over a file that refuses writes", source, {Answer::SaveButton, Answer::OkButton}, true},
        {"Save As into a folder that takes no files",
         images.path,
         {Answer::SaveAsButton, Answer::ChooserSave},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::Unwritable locked(c.locked);
        if (locked.Writable())
            GTEST_SKIP() << "the folder or file takes writes all the same here";
        const QuestionsAnswered questions(c.answers);
        TypeInto(window.get(), Qt::Key_Return);
        QWidget* error = apptest::ActiveAttentionDialog();
        ASSERT_NE(error, nullptr) << "the failed write went unsaid; asked "
                                  << testing::PrintToString(questions.asked());
        // Its texts come through the main queue.
        std::string named;
        EXPECT_TRUE(apptest::PumpUntil([&] {
            const std::vector<std::string> texts = ShownTexts(error);
            if (std::find(texts.begin(), texts.end(), reason) == texts.end())
                return false;
            for (const std::string& text : texts)
                if (fs::path(text).parent_path() == images.path && fs::path(text).extension() == ".jpg")
                    named = text;
            return !named.empty();
        })) << testing::PrintToString(ShownTexts(error));
        if (c.replaces)
            EXPECT_EQ(named, source.string());
        else
            EXPECT_NE(named, source.string());
        QPushButton* ok = ButtonOf(error, "BUTTON_OK");
        ASSERT_NE(ok, nullptr);
        const QPointer<QWidget> shown(error);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(apptest::PumpUntil([&] { return shown.isNull() || !shown->isVisible(); }, 3000))
            << "its OK left it open";
        if (!shown.isNull() && shown->isVisible())
            apptest::CloseByTitleBar(shown.data());
        ExpectCropKept(*delegate, *pane, mode, frame);
        EXPECT_EQ(rcnvtest::ReadText(source), original);
        EXPECT_EQ(FolderNames(), files) << "a file was left behind";
        window->activateWindow();
        ASSERT_TRUE(apptest::PumpUntil([&] { return window->isActiveWindow(); }));
    }
}

// Preferences opened with Ctrl+, answer Escape as Cancel, the choice not saved, and Return as OK, the
// choice saved; About closes on Escape and on Return.
TEST_F(MainWindowDialogsTest, PreferencesAndAboutAnswerEscapeAndReturn) {
    PreferenceController& preferences = *MainController::GetInstance().GetPreferenceController();
    const int64_t before = preferences.m_preferenceConfig->HistogramViewMode.load();
    const QString other =
        Localizer::text(before == 1 ? "PREFERENCE_BRIGHTNESS_VALUE" : "PREFERENCE_RGBLEVEL_VALUE");
    struct Case {
        const char* name;
        Qt::Key key;
        bool saves;
    };
    for (const Case& c : {Case{"Escape", Qt::Key_Escape, false}, Case{"Return", Qt::Key_Return, true}}) {
        SCOPED_TRACE(c.name);
        // The offscreen platform leaves no window active once a modal one has closed.
        window->activateWindow();
        ASSERT_TRUE(apptest::PumpUntil([&] { return window->isActiveWindow(); }));
        bool opened = false;
        bool closed = false;
        OnWindow("PreferenceWindowController", [&](QWidget* shown) {
            ASSERT_NE(shown, nullptr) << "Ctrl+, opened no preferences";
            opened = true;
            auto* tabs = shown->findChild<QTabBar*>();
            ASSERT_NE(tabs, nullptr);
            for (int page = 0; page < tabs->count(); ++page)
                if (tabs->tabText(page) == Localizer::text("PREFERENCE_HISTOGRAM"))
                    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
            for (QRadioButton* radio : shown->findChildren<QRadioButton*>())
                if (radio->text() == other && radio->isVisible())
                    QTest::mouseClick(radio, Qt::LeftButton);
            closed = ClosedByKey(shown, c.key);
        });
        TypeInto(window.get(), Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(opened);
        EXPECT_TRUE(closed) << "the key left the preferences open";
        EXPECT_EQ(preferences.m_preferenceConfig->HistogramViewMode.load(), c.saves ? 1 - before : before);
    }
    // The process's other tests start from the saved choice.
    preferences.m_preferenceConfig->HistogramViewMode.store(before);
    preferences.saveConfig();

    QMenu* application = TopMenu(*window, "MENU_TITLE");
    ASSERT_NE(application, nullptr);
    QAction* about = ActionOf(application, "MENU_ABOUT");
    ASSERT_NE(about, nullptr);
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "About, Escape" : "About, Return");
        bool closed = false;
        OnWindow("VersionInformationWindowController", [&](QWidget* shown) {
            ASSERT_NE(shown, nullptr) << "no About window";
            closed = ClosedByKey(shown, key);
        });
        about->trigger();
        EXPECT_TRUE(closed) << "the key left About open";
    }
}

} // namespace

} // namespace mainwindowdialogs_test
