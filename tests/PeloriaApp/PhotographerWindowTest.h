// The main window as a photographer uses it, offscreen over the real core and the simulated camera:
// a folder of generated RAW files opened as at a launch, and the clicks, waits and read-outs the
// tests of the whole window share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowControllerTest.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QLabel>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "AppTestSupport.h"
#include "Common/Localizer.h"
#include "Controller/AppDelegate.h"
#include "Controller/AppDelegateMenu.h"
#include "Controller/CustomTableView.h"
#include "Controller/MainWindow.h"
#include "Dialogs/DialogWindow.h"
#include "Dialogs/PreferenceWindowController.h"
#include "Dialogs/PreferenceWindowWidget.h"
#include "Dialogs/QtDialogService.h"
#include "Views/LeftPain/HIstogramPain/HIstogramPainView.h"
#include "Views/LeftPain/LeftPainOutlineWidgets.h"
#include "Controller/MainWindowController.h"
#include "Controller/MainWindowNotifyCallback.h"
#include "Controller/MainWindowPreview.h"
#include "Controller/MainWindowToolbar.h"
#include "Controller/ProcessingStatus.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "FileController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "RawGen.h"
#include "ThreadObserveFile.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/PreviewPain/ToolbarViewWidget.h"
#include "Views/RawSettingPain/RawProfileViewWidget.h"
#include "Views/RawSettingPain/RawSettingPainView.h"
#include "Views/RawSettingPain/RawSettingViewWidget.h"
#include "Views/ThumbnailPain/ThumbnailItemContentView.h"
#include "Views/ThumbnailPain/ThumbnailSplitView.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"

namespace apptest {

namespace fs = std::filesystem;

// The row of the setting's kind in the window's settings table, or -1.
inline int SettingRow(MainWindow& window, int kind) {
    const auto& rows = window.rawSettingPainView()->settingView().rawSettingValues();
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row].settingId == kind)
            return static_cast<int>(row);
    return -1;
}

// What the values cell of the setting's row shows; empty without the row.
inline QString SettingValue(MainWindow& window, int kind) {
    const int row = SettingRow(window, kind);
    RawSettingTableModel& model = *window.rawSettingPainView()->settingWidget()->model();
    return row == -1 ? QString() : model.index(row, RawSettingTableModel::Values).data().toString();
}

// The settings panel is of the file the active pane shows, and its rows are read for that file and
// shown: a value chosen now is made for the file on screen.
inline bool PanelReadForShownFile(MainWindow& window) {
    PreviewView* active = window.previewPainWidget()->container().getActivePreview();
    RawSettingPainView& panel = *window.rawSettingPainView();
    const RawSettingView& rows = panel.settingView();
    const std::string shown = active != nullptr ? active->currentfileID() : std::string();
    return !shown.empty() && panel.currentFileID() == shown && rows.rowsFileID() == shown &&
           rows.viewRedrawExecNum() == 0 && !rows.rowsWaiting();
}

// Clicks the values cell of the setting's row, once the panel is read for the shown file, and finds
// the item of the title in the menu that opens; null when the row, the menu or the item is missing.
inline QAction* OpenSettingMenu(MainWindow& window, int kind, const QString& title, QMenu*& menu) {
    if (!PumpUntil([&] { return PanelReadForShownFile(window); }))
        return nullptr;
    RawSettingViewWidget& settings = *window.rawSettingPainView()->settingWidget();
    const int row = SettingRow(window, kind);
    if (row == -1)
        return nullptr;
    QTableView& table = *settings.tableView();
    // As the user scrolls the row into view.
    const QModelIndex values = settings.model()->index(row, RawSettingTableModel::Values);
    table.scrollTo(values);
    const QRect cell = table.visualRect(values);
    if (cell.isEmpty() || !table.viewport()->rect().contains(cell.center()))
        return nullptr;
    ClickThroughWindow(table.viewport(), cell.center());
    if (!PumpUntil([&] { return settings.openMenu() != nullptr && settings.openMenu()->isVisible(); }))
        return nullptr;
    menu = settings.openMenu();
    for (QAction* action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

class PhotographerWindowTest : public WindowControllerTest {
protected:
    void TearDown() override {
        camera->ReleaseHolds();
        if (window)
            Settled();
        controller.GetThreadObserveFile()->StopObserve();
        // The camera's notifications end before the window goes, as the application ends the core
        // before its window.
        Monitor().stop();
        window.reset();
        ControllerTest::TearDown();
    }

    static bool WaitUntil(const std::function<bool()>& done, int msecs = 20000) {
        return apptest::PumpUntil(done, msecs);
    }
    static void Pump(int msecs) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < msecs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    MainWindowController& Owner() { return window->controller(); }
    ThumbnailPainView& Strip() { return dynamic_cast<ThumbnailPainView&>(Owner().thumbnailPainView()); }
    PreviewPainView& Container() { return window->previewPainWidget()->container(); }
    PreviewView* Pane(int32_t index = 0) { return Container().getPreviewAtIndex(index); }

    // No sequence runs, the preview executor and the background work are idle and the main thread
    // has shown what they posted.
    bool Settled() { return apptest::SettleWindowIdle(Owner(), *commands, dispatcher); }
    // What the window is made with: the recording delegate and the scripted dialogs, unless a test
    // brings the application's own.
    virtual mainWindowDelegate& WindowDelegate() { return delegate; }
    virtual IDialogService& WindowDialogs() { return dialogs; }
    // Called once the window is made, before it is shown.
    virtual void WindowMade() {}

    // Files P1010001.ORW and onwards in the folder, the window open on it with `selected` chosen.
    // `recipe` may change the recipe of the file numbered i. `others`: files of other kinds that the
    // folder holds already.
    void OpenFolder(int count, int selected, const std::function<void(int, rawgen::OrwRecipe&)>& recipe = {},
                    int others = 0) {
        ASSERT_NO_FATAL_FAILURE(Launch(count, selected, recipe));
        const size_t listed = static_cast<size_t>(count + others);
        ASSERT_TRUE(WaitUntil([&] { return Strip().getFileIDList().size() == listed; }))
            << "the strip lists " << Strip().getFileIDList().size() << " of " << listed
            << " files, the registry " << [&] {
                   size_t listed = 0;
                   controller.GetFileController()->SearchFileInfo(SortOrder.load(), 3,
                                                                  [&](PLRFileInfo&) { ++listed; });
                   return listed;
               }();
        ASSERT_TRUE(WaitUntil([&] { return Developed(files[static_cast<size_t>(selected - 1)]); }));
        // The search's end rebuilds the strip and may scroll it: done before the test goes on.
        ASSERT_TRUE(WaitUntil([&] { return SearchesFinished() >= 1 && Settled(); }));
        ASSERT_TRUE(WaitUntil([&] { return WrittenValues() > 10; })) << "the table shows the file's settings";
    }
    // Searches of the image folder whose end the window has handled, since the launch.
    static std::atomic<int>& SearchesFinished() {
        static std::atomic<int> count{0};
        return count;
    }
    static inline std::string s_searchedFolder;
    static void CountingCallback(NotifyCode code, void* user, intptr_t arg1, intptr_t arg2, intptr_t arg3) {
        MainWindowNotifyCallback(code, user, arg1, arg2, arg3);
        if (code == NOTIFY_FOLDER_SEARCH_FINISHED && arg1 != 0 &&
            reinterpret_cast<const char*>(arg1) == s_searchedFolder)
            ++SearchesFinished();
    }
    // The window shown and active, its preview commands at hand.
    void ShowWindow() {
        window = std::make_unique<MainWindow>(WindowDelegate(), dispatcher, WindowDialogs());
        WindowMade();
        WindowDelegate().processingStatus().setProcessingStatus(ProcessingStatusIdle);
        window->showWindow();
        // Keys reach the focus widget of the active window, as on a desktop.
        window->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
        commands = dynamic_cast<MainWindowPreviewCommands*>(&Owner().previewCommands());
        ASSERT_NE(commands, nullptr);
    }
    // The window opened on the numbered file, the folder observer started, as at a launch; nothing
    // waited for.
    void Launch(int count, int selected, const std::function<void(int, rawgen::OrwRecipe&)>& recipe) {
        Connect();
        for (int i = 1; i <= count; ++i) {
            rawgen::OrwRecipe file = Convertible();
            if (recipe)
                recipe(i, file);
            files.push_back(AddRaw(Name(i), file));
        }
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        // The folder observer lists the whole folder, as at a launch on one of its files.
        ThreadObserveFile& observer = *controller.GetThreadObserveFile();
        SearchesFinished() = 0;
        s_searchedFolder = images.path.string();
        observer.SetObserveCallback(&CountingCallback, Owner().notifyHost());
        observer.SetObserveInterval(20);
        ASSERT_TRUE(observer.StartObserveThread(controller.GetFileController()));
        Owner().openFiles({(images.path / Name(selected)).string()});
    }
    int WrittenValues() {
        int written = 0;
        RawSettingTableModel& model = *Table().model();
        for (int row = 0; row < model.rowCount(); ++row)
            written += !model.index(row, RawSettingTableModel::Values).data().toString().isEmpty();
        return written;
    }
    // The settings panel shows the file's settings in full: no reload of the table is on its way and
    // the rows the camera's answer fills last, the file type and the image size, have their values.
    bool PanelFilled(const std::string& fileID) {
        RawSettingPainView& panel = *window->rawSettingPainView();
        return panel.currentFileID() == fileID && panel.settingView().viewRedrawExecNum() == 0 &&
               !SettingValue(*window, RawSettingKindFileType).isEmpty() &&
               !SettingValue(*window, RawSettingKindImageSize).isEmpty();
    }
    // The window settled with the panel filled for the file. A reload's end may post the next one:
    // settled is two rounds in a row with the panel filled.
    bool PanelSettled(const std::string& fileID, int msecs = 20000) {
        QElapsedTimer timer;
        timer.start();
        do {
            if (Settled() && PanelFilled(fileID) && Settled() && PanelFilled(fileID))
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        } while (timer.elapsed() < msecs);
        return false;
    }
    static std::string Name(int i) { return "P101000" + std::to_string(i) + ".ORW"; }
    bool Shows(const std::string& fileID, int32_t index = 0) {
        PreviewView* pane = Pane(index);
        return pane != nullptr && pane->currentfileID() == fileID && pane->isShowEnableImage();
    }
    // The pane shows the camera's development of the file.
    bool Developed(const std::string& fileID) {
        return Shows(fileID) && Owner().currentProcessingFileID.empty() &&
               window->rawSettingPainView()->currentFileID() == fileID;
    }

    void Click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    QWidget* ToolbarControl(const ToolbarControl ToolbarControls::*which) {
        MainWindowToolbar& toolbar = window->toolbar();
        return toolbar.widget()->control(toolbar.toolbar().controls().*which);
    }
    const ToolbarControls& Buttons() { return window->toolbar().toolbar().controls(); }

    RawSettingViewWidget& Table() { return *window->rawSettingPainView()->settingWidget(); }
    int RowOf(int kind) { return SettingRow(*window, kind); }
    // What the settings table shows, title and value of every row.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        RawSettingTableModel& model = *Table().model();
        for (int row = 0; row < model.rowCount(); ++row)
            rows.push_back(model.index(row, RawSettingTableModel::Title).data().toString().toStdString() +
                           ": " +
                           model.index(row, RawSettingTableModel::Values).data().toString().toStdString());
        return rows;
    }
    // Clicks the values cell of the row and the menu item of the title; with `previewFirst` the
    // item is highlighted first, until the camera has developed its hover preview.
    void ChooseValue(int kind, const QString& title, bool previewFirst = false) {
        QMenu* menu = nullptr;
        QAction* chosen = OpenSettingMenu(*window, kind, title, menu);
        ASSERT_NE(chosen, nullptr) << title.toStdString();
        const QPoint at = menu->actionGeometry(chosen).center();
        if (previewFirst) {
            const long developments = camera->CallCount("CAMKIT_ConvertRAWImage");
            // By the arrow keys: a menu opened under the pointer takes no small move of it.
            for (qsizetype step = 0; menu->activeAction() != chosen && step < 2 * menu->actions().size();
                 ++step)
                QTest::keyClick(menu, Qt::Key_Down);
            ASSERT_EQ(menu->activeAction(), chosen);
            ASSERT_TRUE(WaitUntil([&] { return camera->CallCount("CAMKIT_ConvertRAWImage") > developments; }))
                << "no hover preview";
            ASSERT_TRUE(WaitUntil([&] { return Settled(); }));
        }
        ClickThroughWindow(menu, at);
    }
    RawProfileViewWidget& Profiles() { return *window->rawSettingPainView()->profileWidget(); }
    RawProfileView& ProfileLogic() { return window->rawSettingPainView()->profileView(); }
    CustomTableView& UserList() { return *Profiles().userProfileView(); }
    // A profile's tone style as the monochrome one writes it.
    static constexpr const char* kMonochromeTone = "<ToneStyle>BW</ToneStyle>";
    // Registers the camera's current settings, made monochrome, as a user profile.
    void AddMonochromeUserProfile(const std::string& name) {
        ASSERT_NO_FATAL_FAILURE(AddUserProfile(name, [](std::string& text) {
            const std::string close = "</ToneStyle>";
            const size_t at = text.find("<ToneStyle>");
            const size_t end = text.find(close, at);
            ASSERT_NE(end, std::string::npos) << text;
            text.replace(at, end + close.size() - at, kMonochromeTone);
        }));
    }
    // Registers the camera's current settings as a user profile, its text changed by `edit` when one
    // is given; the list shows it open.
    void AddUserProfile(const std::string& name, const std::function<void(std::string&)>& edit = {}) {
        const std::string folder = ProfileLogic().saveProfilePath();
        ASSERT_EQ(controller.RegisterProfile(folder, name), 0);
        if (edit) {
            size_t edited = 0;
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                if (entry.path().filename() != name + ".VQ1")
                    continue;
                std::string text = rcnvtest::ReadText(entry.path());
                edit(text);
                rcnvtest::WriteText(entry.path(), text);
                ++edited;
            }
            ASSERT_EQ(edited, 1u);
        }
        ProfileLogic().reloadData();
        ASSERT_TRUE(WaitUntil([&] { return UserRow(name) != -1 && Settled(); }));
        if (!Profiles().disclosureUserProfile()->isChecked())
            Click(Profiles().disclosureUserProfile());
        ASSERT_TRUE(WaitUntil([&] { return UserList().isVisible() && UserList().isEnabled(); }));
    }
    // The user list's row of the profile, -1 when it lists none of that name.
    int UserRow(const std::string& name) {
        for (int row = 0; row < UserList().model()->rowCount(); ++row)
            if (UserList().model()->index(row, 1).data().toString().toStdString() == name)
                return row;
        return -1;
    }
    static QPoint RowCenter(CustomTableView& table, int row) {
        return table.visualRect(table.model()->index(row, 1)).center();
    }
    // Clicks the user profile in the list, which applies it to the edited file.
    void ClickUserProfile(const std::string& name) {
        const int row = UserRow(name);
        ASSERT_NE(row, -1) << "the user list does not show " << name;
        ClickThroughWindow(UserList().viewport(), RowCenter(UserList(), row));
    }
    // The text of the profile files written for the folder's files.
    std::string ProfileTexts() {
        std::string texts;
        for (const fs::path& root : {home.home.path, images.path}) {
            for (const auto& entry : fs::recursive_directory_iterator(root)) {
                if (entry.path().extension() != ".VQ2")
                    continue;
                std::ifstream in(entry.path());
                std::stringstream text;
                text << in.rdbuf();
                texts += text.str();
            }
        }
        return texts;
    }

    // A filter is stored for the next start, which the next test would be: the test's end puts
    // back the one it began with.
    struct FilterKept {
        PreferenceController& preferences;
        const uint32_t condition = preferences.m_preferenceLayout->FilteringCondition.load();
        ~FilterKept() {
            preferences.m_preferenceLayout->FilteringCondition.store(condition);
            preferences.saveLayout();
        }
    };
    // Opens two files, the first shown, with the table at the white-balance shift row, which asks
    // whether the file is an ORW.
    void OpenWithTheShiftRowShown() {
        ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
        const int shiftRow = RowOf(RawSettingKindWhiteBalanceShift);
        ASSERT_NE(shiftRow, -1);
        Table().tableView()->scrollTo(Table().model()->index(shiftRow, RawSettingTableModel::Values));
        Pump(50);
    }
    // Collects Qt's warnings of a painter still open while another paint begins, while it lives.
    class OpenPainters {
    public:
        OpenPainters() {
            Texts().clear();
            m_previous =
                qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                    if (text.contains("active painter"))
                        Texts().push_back(text.toStdString());
                });
        }
        ~OpenPainters() { qInstallMessageHandler(m_previous); }
        OpenPainters(const OpenPainters&) = delete;
        OpenPainters& operator=(const OpenPainters&) = delete;
        std::vector<std::string> warnings() const { return Texts(); }

    private:
        static std::vector<std::string>& Texts() {
            static std::vector<std::string> texts;
            return texts;
        }
        QtMessageHandler m_previous = nullptr;
    };
    // The strip selects only the numbered file, and the preview and the settings panel show it.
    void ExpectOnlyFileShown(int number) {
        const std::string& expected = files[static_cast<size_t>(number - 1)];
        EXPECT_TRUE(WaitUntil([&] { return Developed(expected) && Settled(); }));
        EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{expected});
        EXPECT_EQ(Strip().selectedNum(), 1);
        EXPECT_EQ(Pane()->currentfileID(), expected);
        EXPECT_EQ(window->rawSettingPainView()->currentFileID(), expected);
    }
    // The shown cell of the file in the strip; null when none comes. The strip's passes place cells
    // again whenever its list is built again (the folder changed): one may be on its way.
    ThumbnailItemContentView* Cell(const std::string& fileID) {
        ThumbnailItemContentView* shown = nullptr;
        WaitUntil([&] {
            // The view declares no meta-object of its own.
            for (QWidget* widget : window->findChildren<QWidget*>())
                if (auto* cell = dynamic_cast<ThumbnailItemContentView*>(widget);
                    cell != nullptr && cell->fileID() == fileID && cell->isVisible()) {
                    shown = cell;
                    return true;
                }
            return false;
        });
        return shown;
    }
    // Clicks the star of the tag on the file's thumbnail.
    void ClickStripStar(const std::string& fileID, int tag) {
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        for (int y = cell->height() - 1; y >= 0; --y)
            for (int x = 0; x < cell->width(); ++x)
                if (cell->starAt(QPoint(x, y)) == tag) {
                    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(x + 3, y - 3));
                    return;
                }
        FAIL() << "no star " << tag << " on the thumbnail";
    }
    // Clicks the star of the tag in the pane's rating strip.
    void ClickPreviewStar(int32_t index, int tag) {
        PreviewPaneWidget* paneWidget = window->previewPainWidget()->paneWidget(index);
        ASSERT_NE(paneWidget, nullptr);
        QTest::mouseMove(paneWidget, paneWidget->rect().center());
        for (QWidget* strip : paneWidget->findChildren<QWidget*>()) {
            const QList<QToolButton*> stars = strip->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
            if (stars.size() == 6) {
                QTest::mouseClick(stars[tag], Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no rating strip in the pane";
    }
    // The library's rating writes so far, done or failed.
    size_t RatingWrites() {
        size_t count = 0;
        for (const std::string& line : LibraryLog())
            count += line.find("<-- SetRating(), result=") != std::string::npos;
        return count;
    }
    int64_t RegistryRating(const std::string& fileID) {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
        return info ? static_cast<int64_t>(info->m_objectInfo.Rating) : -100;
    }
    // The same for the files numbered 1 to count, found by their paths: a rating written into a file
    // changes its ID.
    std::vector<int64_t> RegistryRatings(int count) {
        std::vector<int64_t> ratings;
        for (int i = 1; i <= count; ++i) {
            HeldRef<PLRFileInfo> info(
                controller.GetFileController()->GetFileInfoByPath((images.path / Name(i)).string()));
            ratings.push_back(info ? static_cast<int64_t>(info->m_objectInfo.Rating) : -100);
        }
        return ratings;
    }

    // The names in the folder, by default the shots' folder.
    std::set<std::filesystem::path> Listing(const std::filesystem::path& folder = {}) const {
        std::set<std::filesystem::path> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? images.path : folder))
            names.insert(entry.path().filename());
        return names;
    }

    // The error alerts shown since the first'th dialog, as their title and message keys.
    std::vector<std::string> AlertsSince(size_t first) {
        std::vector<std::string> titles;
        for (size_t i = first; i < dialogs.shown.size(); ++i)
            if (dialogs.shown[i].kind == "ErrorAlertWindowController")
                titles.push_back(dialogs.shown[i].titleKey + " " + dialogs.shown[i].messageKey);
        return titles;
    }

    QtDispatcher dispatcher{2};
    uitest::FakeDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
    std::unique_ptr<MainWindow> window;
    MainWindowPreviewCommands* commands = nullptr;
    std::vector<std::string> files;
};

// The desktop around the application's delegate, which passes the window's menu refreshes on to the
// main menu as the application's does.
class MenuHost : public FakeAppHost {
public:
    void updateMenuState() override {
        if (menu != nullptr)
            menu->model().updateMenuState();
    }
    // The core has ended when the delegate ends the event loop.
    void terminate() override {
        if (onTerminate)
            onTerminate();
        FakeAppHost::terminate();
    }
    AppDelegateMenu* menu = nullptr;
    std::function<void()> onTerminate;
};

// The fixture's window under the application's delegate, main menu and dialogs: the menus' keys
// reach it, and the attention dialog's OK reaches the window, as the application wires them.
template <class Fixture, class Dialogs = QtDialogService, class Menu = AppDelegateMenu>
class WithApplicationMenu : public Fixture {
protected:
    mainWindowDelegate& WindowDelegate() override { return appDelegate; }
    IDialogService& WindowDialogs() override { return appDialogs; }
    void WindowMade() override {
        appDialogs.setDispatcher(&this->dispatcher);
        appDialogs.setAttentionClosedHandler(
            [this](int32_t status) { this->window->delegateAlertWindowControllerClose(status); });
        menu = std::make_unique<Menu>(appDelegate, this->dispatcher, appDialogs);
        menu->model().localizeAll();
        menu->attachWindow(*this->window);
        menu->model().setMenuEnabled(true);
        host.menu = menu.get();
    }
    void TearDown() override {
        host.menu = nullptr;
        menu.reset();
        Fixture::TearDown();
    }
    // After a quit that ended the core and the notifications: the window goes at once, and the core
    // is started again for the fixture's own tear-down.
    void EndQuitWindow() {
        host.menu = nullptr;
        menu.reset();
        this->window.reset();
        if (!this->controller.IsInitialized()) {
            EXPECT_EQ(this->controller.Init(), 0);
        }
    }

    MenuHost host;
    Dialogs appDialogs;
    AppDelegate appDelegate{host, this->dispatcher, appDialogs};
    std::unique_ptr<Menu> menu;
};

} // namespace apptest
