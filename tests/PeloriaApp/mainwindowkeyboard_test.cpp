// The main window by keyboard alone, over the real core and the simulated camera: Tab and Shift+Tab go
// round every control and change nothing; the menus' keys and letters; the settings table's rows
// opened, chosen in and closed from the keyboard; Ctrl+= zooms in.
#include "PhotographerWindowTest.h"

#include <algorithm>
#include <memory>
#include <set>

#include "AppTestSupport.h"
#include "Controller/AppDelegate.h"
#include "Controller/AppDelegateMenu.h"
#include "Controller/CustomTableView.h"
#include "Views/LeftPain/FolderSelectPain/FolderViewWidget.h"
#include "Views/RawSettingPain/MainThreadTimers.h"
#include "Views/RawSettingPain/RawProfileViewWidget.h"
#include "Views/RawSettingPain/RawSettingExecutor.h"
#include "Views/RawSettingPain/TimerClass.h"
#include "Views/RawSettingPain/WBColorTempListViewWidget.h"

namespace mainwindowkeyboard_test {

namespace {

namespace fs = std::filesystem;

std::string Describe(const QWidget* widget) {
    if (widget == nullptr)
        return "nothing";
    std::string text = widget->metaObject()->className();
    if (!widget->objectName().isEmpty())
        text += " " + widget->objectName().toStdString();
    for (const QWidget* above = widget->parentWidget(); above != nullptr; above = above->parentWidget())
        if (!above->objectName().isEmpty() && !above->objectName().startsWith("qt_")) {
            text += " in " + above->objectName().toStdString();
            break;
        }
    return text;
}

// The process's one-shot timer of delayed work (the temperature list's rest) on Qt's timers, watched
// while this lives: whether one is still to run.
class WatchedTimers : public MainThreadTimers {
public:
    WatchedTimers() { TimerClass::setTimers(this); }
    ~WatchedTimers() override { TimerClass::setTimers(nullptr); }
    WatchedTimers(const WatchedTimers&) = delete;
    WatchedTimers& operator=(const WatchedTimers&) = delete;
    TimerId ScheduleOnce(std::chrono::milliseconds delay, Job job) override {
        auto id = std::make_shared<TimerId>(0);
        *id = m_timers.ScheduleOnce(delay, [this, id, job = std::move(job)] {
            m_pending.erase(*id);
            job();
        });
        m_pending.insert(*id);
        return *id;
    }
    TimerId ScheduleRepeating(std::chrono::milliseconds interval, Job job) override {
        return m_timers.ScheduleRepeating(interval, std::move(job));
    }
    void Cancel(TimerId id) override {
        m_pending.erase(id);
        m_timers.Cancel(id);
    }
    std::chrono::system_clock::time_point Now() const override { return m_timers.Now(); }
    bool AllRun() const { return m_pending.empty(); }

private:
    QtMainThreadTimers m_timers;
    std::set<TimerId> m_pending;
};

class TabWalkWindowTest : public apptest::PhotographerWindowTest {
protected:
    CustomTableView* CameraList() { return Profiles().cameraProfileView(); }

    // A user profile registered and the camera's custom-setting slots read, both lists open.
    void ShowBothProfileLists() {
        ASSERT_EQ(controller.RegisterProfile(ProfileLogic().saveProfilePath(), "Bright"), 0);
        ASSERT_EQ(controller.EnumCustomSettings(), 0);
        ProfileLogic().reloadData();
        ASSERT_TRUE(WaitUntil([&] { return UserList().model()->rowCount() == 1 && Settled(); }));
        for (QToolButton* disclosure :
             {Profiles().disclosureUserProfile(), Profiles().disclosureCameraProfile()})
            if (!disclosure->isChecked())
                Click(disclosure);
        ASSERT_TRUE(WaitUntil([&] {
            return UserList().isVisible() && UserList().isEnabled() && CameraList()->isVisible() &&
                   CameraList()->isEnabled() && CameraList()->model()->rowCount() > 0;
        }));
    }
    bool ProfileWritten() { return fs::exists(images.path / "P1010001.VQ2"); }

    struct Walk {
        // The widgets that had the focus, in order, the start left out.
        std::vector<QWidget*> stops;
        bool cameRound = false;
        // Where the focus was when a profile file first showed up.
        std::string writtenAt;
        // The stops whose picture did not change when they took the focus.
        std::vector<std::string> unseen;
    };
    // Whether the pictures differ within the widget's rectangle and a few pixels round it.
    bool ChangedAround(const QImage& before, const QImage& after, const QWidget& widget) {
        const QRect area =
            QRect(widget.mapTo(window.get(), QPoint(0, 0)), widget.size()).adjusted(-3, -3, 3, 3) &
            before.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y))
                    return true;
        return false;
    }
    // Presses the key in the focused widget until the focus is back where it began.
    Walk WalkRound(Qt::Key key) {
        Walk walk;
        QWidget* const start = QApplication::focusWidget();
        for (int step = 0; step < 200 && !walk.cameRound; ++step) {
            QWidget* at = QApplication::focusWidget();
            const QImage before = window->grab().toImage();
            QTest::keyClick(at != nullptr ? at : window.get(), key);
            // Whatever the key started has ended before the stop is looked at.
            EXPECT_TRUE(Settled()) << Describe(QApplication::focusWidget());
            at = QApplication::focusWidget();
            if (at != nullptr && !ChangedAround(before, window->grab().toImage(), *at))
                walk.unseen.push_back(Describe(at));
            if (walk.writtenAt.empty() && ProfileWritten())
                walk.writtenAt = Describe(at);
            walk.cameRound = at == start;
            if (!walk.cameRound)
                walk.stops.push_back(at);
        }
        return walk;
    }
    // What Tab must leave as it was.
    struct State {
        std::vector<std::string> rows;
        int64_t historyMax = 0;
        int64_t historyCurrent = 0;
        int32_t profileMark = 0;
        std::vector<std::string> selection;
        std::string shown;
        bool operator==(const State&) const = default;
    };
    State Now() {
        State state;
        state.rows = Rows();
        controller.GetHistoryNum(state.historyMax, state.historyCurrent);
        state.profileMark = ProfileLogic().selectProfileValue();
        state.selection = Strip().getSelectedFileIDList();
        state.shown = Pane()->currentfileID();
        return state;
    }
};

// With a RAW file shown that carries no profile, Tab goes once round every control of the window, each
// showing that it has the focus, and Shift+Tab retraces it. Neither applies anything on the way: no profile
// file is written, and the settings panel, the profile marks, the undo history and the strip's selection stay
// as they were. Return in the focused profile list then applies its profile.
TEST_F(TabWalkWindowTest, TabAndShiftTabGoRoundTheWindowAndApplyNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_NO_FATAL_FAILURE(ShowBothProfileLists());
    // The shot clicked in the strip, which takes the focus.
    ThumbnailItemContentView* cell = Cell(files[0]);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->imageRect().center());
    ASSERT_TRUE(PanelSettled(files[0])) << testing::PrintToString(Rows());
    ASSERT_FALSE(ProfileWritten());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    const State before = Now();
    ASSERT_EQ(before.selection, std::vector<std::string>{files[0]});

    const Walk forward = WalkRound(Qt::Key_Tab);
    const Walk backward = WalkRound(Qt::Key_Backtab);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(forward.writtenAt, "") << "Tab applied a profile";
    EXPECT_EQ(backward.writtenAt, "") << "Shift+Tab applied a profile";
    EXPECT_FALSE(ProfileWritten());
    EXPECT_EQ(ProfileTexts(), "");
    EXPECT_TRUE(Now() == before) << "the panel, the history or the selection changed";
    EXPECT_EQ(forward.unseen, std::vector<std::string>{}) << "the focus shows nowhere";
    ASSERT_TRUE(forward.cameRound) << forward.stops.size() << " stops";
    ASSERT_TRUE(backward.cameRound) << backward.stops.size() << " stops";
    std::vector<std::string> names;
    for (QWidget* stop : forward.stops)
        names.push_back(Describe(stop));
    const auto visits = [&](QWidget* widget) {
        return std::count(forward.stops.begin(), forward.stops.end(), widget) +
               (widget == QApplication::focusWidget() ? 1 : 0);
    };
    // Each list and tree once: Tab does not walk inside them.
    auto* folders = window->findChild<FolderViewWidget*>();
    auto* strip = window->findChild<QWidget*>("thumbnailScrollView");
    ASSERT_NE(folders, nullptr);
    ASSERT_NE(strip, nullptr);
    for (QWidget* list : {static_cast<QWidget*>(&UserList()), static_cast<QWidget*>(CameraList()),
                          static_cast<QWidget*>(Table().tableView()), static_cast<QWidget*>(folders),
                          static_cast<QWidget*>(strip)})
        EXPECT_EQ(visits(list), 1) << Describe(list) << " in " << testing::PrintToString(names);
    std::vector<QWidget*> retraced(backward.stops.rbegin(), backward.stops.rend());
    EXPECT_EQ(retraced, forward.stops) << "Shift+Tab does not retrace Tab";

    // In the white-balance menu's list of colour temperatures Tab neither moves the highlighted row nor
    // has the camera preview another temperature.
    const WatchedTimers rests;
    RawSettingView& settings = window->rawSettingPainView()->settingView();
    const QRect wbCell = Table().tableView()->visualRect(
        Table().model()->index(RowOf(RawSettingKindWhiteBalance), RawSettingTableModel::Values));
    QTest::mouseClick(Table().tableView()->viewport(), Qt::LeftButton, {}, wbCell.center());
    ASSERT_TRUE(WaitUntil([&] { return Table().openMenu() != nullptr && Table().openMenu()->isVisible(); }));
    QMenu* wbMenu = Table().openMenu();
    QAction* temperatures = nullptr;
    for (QAction* action : wbMenu->actions())
        if (action->menu() != nullptr && action->menu() == Table().wbColorTempMenu())
            temperatures = action;
    ASSERT_NE(temperatures, nullptr);
    for (qsizetype step = 0; wbMenu->activeAction() != temperatures && step < 2 * wbMenu->actions().size();
         ++step)
        QTest::keyClick(wbMenu, Qt::Key_Down);
    QTest::keyClick(wbMenu, Qt::Key_Right);
    WBColorTempListViewWidget* list = Table().wbColorTempListView();
    ASSERT_TRUE(WaitUntil([&] { return list->isVisible() && list->tableView()->hasFocus(); }));
    // What the hovers asked for has been set and developed: the list's rest has run, the settings
    // queue has done its steps and the window has developed them.
    const auto hoversDone = [&] {
        if (!rests.AllRun())
            return false;
        SerialRawSettingExecutor::Process().drain();
        return Settled();
    };
    // The menu's item highlighted last, the temperatures, is previewed once the hover requests are
    // polled with the window idle.
    ASSERT_TRUE(WaitUntil([&] {
        return settings.hoverValue() == kWhiteBalanceColorTemperature && hoversDone();
    })) << "the highlighted item was not previewed";
    const int64_t highlighted = list->selectedRow();
    const std::pair<int64_t, int64_t> previewed{settings.hoverValue(), settings.hoverValue2()};
    const long developments = camera->CallCount("CAMKIT_ConvertRAWImage");
    for (int tab = 0; tab < 3; ++tab)
        QTest::keyClick(list->tableView(), Qt::Key_Tab);
    EXPECT_EQ(list->selectedRow(), highlighted);
    EXPECT_EQ(wbMenu->activeAction(), temperatures) << "Tab moved the menu's highlight";
    // A rest that Tab began has run and been developed.
    EXPECT_TRUE(WaitUntil(hoversDone));
    EXPECT_EQ(list->selectedRow(), highlighted);
    EXPECT_EQ((std::pair{settings.hoverValue(), settings.hoverValue2()}), previewed);
    EXPECT_EQ(camera->CallCount("CAMKIT_ConvertRAWImage"), developments) << "Tab previewed a temperature";
    while (QWidget* popup = QApplication::activePopupWidget())
        QTest::keyClick(popup, Qt::Key_Escape);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Now() == before);
    EXPECT_FALSE(ProfileWritten());

    // Return in the user list applies the profile that has the focus frame.
    for (int step = 0; step < 200 && QApplication::focusWidget() != &UserList(); ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &UserList());
    ASSERT_FALSE(ProfileWritten());
    const long beforeApply = camera->CallCount("CAMKIT_ConvertRAWImage");
    QTest::keyClick(&UserList(), Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return ProfileWritten(); })) << "Return applied nothing";
    // The camera develops the new preview after the profile is written.
    EXPECT_TRUE(WaitUntil([&] { return camera->CallCount("CAMKIT_ConvertRAWImage") > beforeApply; }, 60000))
        << "the applied profile was not developed";
    EXPECT_TRUE(WaitUntil([&] { return Settled(); }, 60000))
        << "processing status " << delegate.status.getProcessingStatus();
    EXPECT_EQ(ProfileLogic().selectProfileValue(), 0);
}

// The window with the application's main menu over an empty folder, active, as at a launch.
class MenuKeysWindowTest : public apptest::WindowControllerTest {
protected:
    void SetUp() override {
        WindowControllerTest::SetUp();
        appDelegate = std::make_unique<AppDelegate>(host, dispatcher, dialogs);
        MakeWindowWithMenu(*appDelegate, dispatcher, dialogs, window, menu);
        menu->model().updateMenuState();
        window->showWindow();
        window->activateWindow();
        ASSERT_TRUE(apptest::PumpUntil([&] { return window->isActiveWindow(); }));
    }
    void TearDown() override {
        CloseMenus();
        apptest::SettleBackground(dispatcher);
        menu.reset();
        window.reset();
        appDelegate.reset();
        ControllerTest::TearDown();
    }
    // The key typed where the keyboard goes: an open menu, else the focused widget.
    void Type(int key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* to = QApplication::activePopupWidget();
        if (to == nullptr)
            to = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window.get();
        QTest::keyClick(to, static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents();
    }
    // The key of the letter marked in the menu's title.
    static Qt::Key MarkedKey(const QMenu& top) {
        const QString title = top.title();
        const qsizetype mark = title.indexOf(u'&');
        return mark >= 0 && mark + 1 < title.size() ? QKeySequence(QString(title[mark + 1]))[0].key()
                                                    : Qt::Key_unknown;
    }
    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    void CloseMenus() {
        for (int i = 0; i < 5 && QApplication::activePopupWidget() != nullptr; ++i)
            Type(Qt::Key_Escape);
    }
    std::vector<QMenu*> TopMenus() {
        std::vector<QMenu*> tops;
        for (QAction* action : window->menuBar()->actions())
            if (action->menu() != nullptr)
                tops.push_back(action->menu());
        return tops;
    }

    QtDispatcher dispatcher{2};
    uitest::FakeDialogService dialogs;
    apptest::FakeAppHost host;
    std::unique_ptr<AppDelegate> appDelegate;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<AppDelegateMenu> menu;
};

// The menu bar by keyboard alone: F10 opens the first menu and Right and Left walk the menus round;
// Alt with the letter marked in a menu's title opens that menu, each menu its own letter; inside a
// menu Down and Return choose a command that has no shortcut.
TEST_F(MenuKeysWindowTest, F10AndAltLettersOpenTheMenusAndTheArrowsChoose) {
    const std::vector<QMenu*> tops = TopMenus();
    ASSERT_EQ(tops.size(), 7u);

    Type(Qt::Key_F10);
    ASSERT_TRUE(apptest::PumpUntil([&] { return OpenMenu() == tops[0]; }, 5000)) << "F10 opened no menu";
    for (size_t step = 1; step <= tops.size(); ++step) {
        Type(Qt::Key_Right);
        EXPECT_TRUE(apptest::PumpUntil([&] { return OpenMenu() == tops[step % tops.size()]; }, 5000))
            << "Right to menu " << step % tops.size();
    }
    Type(Qt::Key_Left);
    EXPECT_TRUE(apptest::PumpUntil([&] { return OpenMenu() == tops.back(); }, 5000))
        << "Left to the last menu";
    CloseMenus();
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);

    QString letters;
    for (QMenu* top : tops) {
        SCOPED_TRACE(top->objectName().toStdString());
        const QString title = top->title();
        const qsizetype mark = title.indexOf(u'&');
        ASSERT_GE(mark, 0) << "no letter marked in " << title.toStdString();
        ASSERT_LT(mark + 1, title.size());
        EXPECT_EQ(QString(title).remove(mark, 1), Localizer::text(top->objectName().toUtf8().constData()));
        const QChar letter = title[mark + 1].toLower();
        EXPECT_FALSE(letters.contains(letter)) << "two menus answer Alt+" << QString(letter).toStdString();
        letters += letter;
        Type(MarkedKey(*top), Qt::AltModifier);
        EXPECT_TRUE(apptest::PumpUntil([&] { return OpenMenu() == top; }, 5000))
            << "Alt+" << QString(letter).toStdString() << " opened no menu";
        CloseMenus();
    }

    // Thumbnails > sort by file name, descending: no shortcut, no mouse.
    QMenu* thumbnails = nullptr;
    for (QMenu* top : tops)
        if (top->objectName() == "MENU_THUMBNAIL")
            thumbnails = top;
    ASSERT_NE(thumbnails, nullptr);
    const QString wanted = Localizer::text("MENU_SORT_IN_FILE_NAME_DESC");
    QAction* sort = nullptr;
    for (QAction* action : thumbnails->actions())
        if (action->text() == wanted)
            sort = action;
    ASSERT_NE(sort, nullptr);
    ASSERT_NE(window->controller().sortOrder.load(), NAME_DOWN);
    PreferenceController& preferences = *controller.GetPreferenceController();
    const int32_t kept = preferences.m_preferenceLayout->SortCondition.load();
    Type(MarkedKey(*thumbnails), Qt::AltModifier);
    ASSERT_TRUE(apptest::PumpUntil([&] { return OpenMenu() == thumbnails; }, 5000));
    for (qsizetype step = 0; thumbnails->activeAction() != sort && step < 2 * thumbnails->actions().size();
         ++step)
        Type(Qt::Key_Down);
    ASSERT_EQ(thumbnails->activeAction(), sort);
    Type(Qt::Key_Return);
    EXPECT_TRUE(apptest::PumpUntil([&] { return window->controller().sortOrder.load() == NAME_DOWN; }, 5000));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The order chosen is kept for the next start, which the next test would be.
    preferences.m_preferenceLayout->SortCondition.store(kept);
    preferences.saveLayout();
}

// The settings table from the keyboard: Space, Return, F4 and Alt+Down open the focused row's values
// with its value marked, Escape closes them with nothing written; the arrows move in them and Return
// picks, which is written to the file's profile; Left and Right still step through the strip.
TEST_F(TabWalkWindowTest, TheSettingsTableOpensAndChoosesFromTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_TRUE(WaitUntil([&] { return apptest::PanelReadForShownFile(*window) && Settled(); }));
    const int row = RowOf(RawSettingKindToneStyle);
    ASSERT_NE(row, -1);
    QTableView& table = *Table().tableView();
    const QModelIndex title = Table().model()->index(row, RawSettingTableModel::Title);
    table.scrollTo(title);
    apptest::ClickThroughWindow(table.viewport(), table.visualRect(title).center());
    ASSERT_TRUE(WaitUntil([&] {
        return QApplication::focusWidget() == &table && table.currentIndex().row() == row;
    })) << "the row's title took no focus";
    ASSERT_TRUE(WaitUntil([&] { return Settled(); }));
    const QString shown = apptest::SettingValue(*window, RawSettingKindToneStyle);
    ASSERT_FALSE(shown.isEmpty());
    const std::string written = ProfileTexts();
    RawSettingView& rows = window->rawSettingPainView()->settingView();
    const auto type = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    };
    const auto openMenu = [&]() -> QMenu* {
        WaitUntil([&] { return Table().openMenu() != nullptr && Table().openMenu()->isVisible(); }, 5000);
        return Table().openMenu();
    };
    const auto closed = [&](const QPointer<QMenu>& menu) {
        return WaitUntil(
            [&] { return (menu.isNull() || !menu->isVisible()) && !rows.isMenuOpen() && Settled(); });
    };

    struct Opening {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Opening& opening :
         {Opening{"Space", Qt::Key_Space, {}}, Opening{"Return", Qt::Key_Return, {}},
          Opening{"F4", Qt::Key_F4, {}}, Opening{"Alt+Down", Qt::Key_Down, Qt::AltModifier}}) {
        SCOPED_TRACE(opening.name);
        type(opening.key, opening.modifiers);
        QMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr) << "the key opened nothing";
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_EQ(menu->activeAction()->text(), shown);
        const QPointer<QMenu> open(menu);
        type(Qt::Key_Escape);
        ASSERT_TRUE(closed(open)) << "Escape left the values open";
        EXPECT_EQ(apptest::SettingValue(*window, RawSettingKindToneStyle), shown);
        EXPECT_EQ(ProfileTexts(), written) << "Escape wrote the profile";
        ASSERT_EQ(QApplication::focusWidget(), &table);
    }

    type(Qt::Key_F4);
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    type(Qt::Key_Down);
    ASSERT_NE(menu->activeAction(), nullptr);
    const QString chosen = menu->activeAction()->text();
    ASSERT_NE(chosen, shown) << "Down did not move in the values";
    const QPointer<QMenu> open(menu);
    type(Qt::Key_Return);
    ASSERT_TRUE(closed(open));
    EXPECT_TRUE(WaitUntil([&] {
        return apptest::SettingValue(*window, RawSettingKindToneStyle) == chosen &&
               ProfileTexts() != written && Settled();
    })) << "Return did not choose "
        << chosen.toStdString();

    ASSERT_EQ(QApplication::focusWidget(), &table);
    type(Qt::Key_Right);
    EXPECT_TRUE(WaitUntil([&] { return Developed(files[1]) && Settled(); }))
        << "Right did not reach the strip";
}

// Zoom In answers Ctrl+= as well as the Ctrl++ its menu item shows.
class ZoomKeysWindowTest : public apptest::WithApplicationMenu<apptest::PhotographerWindowTest> {};

TEST_F(ZoomKeysWindowTest, CtrlEqualsZoomsInAsCtrlPlusDoes) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    for (const Qt::Key key : {Qt::Key_Equal, Qt::Key_Plus}) {
        SCOPED_TRACE(key == Qt::Key_Equal ? "Ctrl+=" : "Ctrl++");
        window->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow() && Settled(); }));
        // From the whole picture, which a small file's first step in may already enlarge to its most.
        QTest::keyClick(window->windowHandle(), Qt::Key_0, Qt::ControlModifier);
        ASSERT_TRUE(WaitUntil([&] { return Pane()->currentScaleValue() == 0 && Settled(); }));
        const int32_t before = Pane()->currentScaleValue();
        QTest::keyClick(window->windowHandle(), key, Qt::ControlModifier);
        EXPECT_TRUE(WaitUntil([&] { return Pane()->currentScaleValue() > before && Settled(); }, 5000))
            << "the preview stayed at " << before;
    }
}

} // namespace

} // namespace mainwindowkeyboard_test
