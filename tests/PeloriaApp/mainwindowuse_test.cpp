// The main window as a photographer uses it, offscreen over the real core and the simulated camera:
// clicks on the toolbar, the settings table, the strip's stars and arrow keys, and what the window
// shows and writes afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "PhotographerWindowTest.h"
#include "Unwritable.h"

#include <QHelpEvent>
#include <QPointer>
#include <QTableWidget>
#include <QToolTip>

#include "AppTestSupport.h"
#include "Controller/AppDelegate.h"
#include "Controller/AppDelegateMenu.h"
#include "Controller/MainWindowBatches.h"
#include "Dialogs/ImageDeleteORWConfirmWindowController.h"
#include "Dialogs/QtDialogService.h"
#include "Platform/Platform.h"
#include "Views/LeftPain/FolderSelectPain/FolderViewWidget.h"
#include "Views/LeftPain/ImageInformationpain/ImageInformationpain.h"
#include "Views/PreviewPain/CImageView.h"

namespace mainwindowuse_test {

namespace {

namespace fs = std::filesystem;
using maincontrollertest::ControllerTest;

using apptest::PhotographerWindowTest;
using testsupport::Unwritable;

// 1:1 develops the shown file at quality priority; back at Fit, every setting row is as it was and
// the next edit writes the file's own quality into its profile.
TEST_F(PhotographerWindowTest, OneToOneAndBackChangesNoSetting) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    // The table is filled from the camera's answer, which may come after the preview settled.
    ASSERT_TRUE(PanelSettled(files[0])) << testing::PrintToString(Rows());
    const std::vector<std::string> before = Rows();
    ASSERT_GT(before.size(), 5u);
    ASSERT_NE(std::find(before.begin(), before.end(), "Compression: FINE"), before.end());
    const long developments = camera->CallCount("CAMKIT_ConvertRAWImage");

    Click(ToolbarControl(&ToolbarControls::dotByDotBtn));
    ASSERT_TRUE(WaitUntil([&] { return camera->CallCount("CAMKIT_ConvertRAWImage") > developments; }));
    ASSERT_TRUE(PanelSettled(files[0]));
    EXPECT_EQ(Rows(), before);
    Click(ToolbarControl(&ToolbarControls::fullViewAngleDisplayBtn));
    ASSERT_TRUE(PanelSettled(files[0]));
    EXPECT_EQ(Rows(), before);

    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    ASSERT_TRUE(WaitUntil([&] { return ProfileTexts().find("<ImageQuality>") != std::string::npos; }));
    ASSERT_TRUE(Settled());
    const std::string profile = ProfileTexts();
    EXPECT_EQ(profile.find("<ImageQuality>Normal"), std::string::npos) << profile;
}

// At 1:1 the hand drags the picture along with the pointer; in before/after the other pane's
// picture follows too.
TEST_F(PhotographerWindowTest, TheHandAtOneToOneMovesThePicture) {
    // Larger than the pane at 1:1.
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, [](int, rawgen::OrwRecipe& recipe) {
        recipe.width = 2400;
        recipe.height = 1600;
    }));
    for (const bool beforeAfter : {false, true}) {
        SCOPED_TRACE(beforeAfter ? "before/after" : "one pane");
        if (beforeAfter) {
            Click(ToolbarControl(&ToolbarControls::beforeAfterDiffRightAndLeftBtn));
            // Settled once the panes' arrangement has ended.
            ASSERT_TRUE(WaitUntil([&] { return Shows(files[0], 1) && Settled(); }));
        }
        Click(ToolbarControl(&ToolbarControls::dotByDotBtn));
        ASSERT_TRUE(WaitUntil([&] { return Settled(); }));
        Click(ToolbarControl(&ToolbarControls::moveBtn));
        ASSERT_TRUE(WaitUntil([&] { return Settled(); }));
        const std::vector<int> panes = beforeAfter ? std::vector<int>{0, 1} : std::vector<int>{0};
        // Where each pane's picture lies in its pane.
        const auto pictures = [&] {
            std::vector<QPoint> at;
            for (const int index : panes) {
                PreviewPaneWidget* pane = window->previewPainWidget()->paneWidget(index);
                const auto* picture = pane != nullptr ? pane->findChild<CImageView*>() : nullptr;
                at.push_back(picture != nullptr ? picture->mapTo(pane, QPoint(0, 0)) : QPoint(-9999, -9999));
            }
            return at;
        };
        PreviewPaneWidget* dragged = window->previewPainWidget()->paneWidget(panes.back());
        ASSERT_NE(dragged, nullptr);
        auto* scroller = dragged->findChild<QAbstractScrollArea*>();
        ASSERT_NE(scroller, nullptr);
        QScrollBar* across = scroller->horizontalScrollBar();
        QScrollBar* down = scroller->verticalScrollBar();
        ASSERT_GT(across->maximum(), 0) << "the picture fits the pane at 1:1";
        ASSERT_GT(down->maximum(), 0) << "the picture fits the pane at 1:1";
        // Towards the end with room: the picture moves against the bar.
        const int dx = across->value() >= across->maximum() / 2 ? 30 : -30;
        const int dy = down->value() >= down->maximum() / 2 ? 20 : -20;
        const std::vector<QPoint> before = pictures();
        QWidget* viewport = scroller->viewport();
        const QPoint start = viewport->rect().center();
        QTest::mouseMove(viewport, start);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 3; ++step)
            QTest::mouseMove(viewport, start + QPoint(dx * step / 3, dy * step / 3));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(dx, dy));
        const auto moved = [&] {
            const std::vector<QPoint> now = pictures();
            for (size_t i = 0; i < panes.size(); ++i)
                if (now[i] - before[i] != QPoint(dx, dy))
                    return false;
            return true;
        };
        WaitUntil(moved, 5000);
        const std::vector<QPoint> after = pictures();
        for (size_t i = 0; i < panes.size(); ++i)
            EXPECT_EQ(after[i] - before[i], QPoint(dx, dy)) << "pane " << panes[i];
    }
}

// A value the settings table may cut is read whole in its tooltip when the pointer rests on it.
TEST_F(PhotographerWindowTest, ATableValueIsReadWholeInItsTooltip) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    const QString value = Localizer::text("RawSetting_WhiteBalance_INCANDESCENT");
    ChooseValue(RawSettingKindWhiteBalance, value);
    ASSERT_TRUE(WaitUntil([&] {
        const int row = RowOf(RawSettingKindWhiteBalance);
        return row != -1 &&
               Table().model()->index(row, RawSettingTableModel::Values).data().toString() == value &&
               Settled();
    }));
    QTableView& table = *Table().tableView();
    const QRect cell = table.visualRect(
        Table().model()->index(RowOf(RawSettingKindWhiteBalance), RawSettingTableModel::Values));
    // The help event the pointer's rest on the cell brings.
    QTest::mouseMove(table.viewport(), cell.center());
    QHelpEvent rest(QEvent::ToolTip, cell.center(), table.viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(table.viewport(), &rest);
    EXPECT_TRUE(WaitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == value; }, 5000))
        << "tooltip: " << QToolTip::text().toStdString();
    QToolTip::hideText();
}

// Home and End in the folder tree and in the folder outline around it scroll the view and choose
// no folder.
TEST_F(PhotographerWindowTest, HomeAndEndInTheFolderTreeOnlyScrollIt) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    auto* tree = window->findChild<FolderViewWidget*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !tree->selectionModel()->selectedIndexes().isEmpty() && Settled(); }))
        << "the tree never reached the folder";
    const std::string folder = controller.GetPreferenceController()->m_preferenceConfig->FolderPath.Get();
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(tree),
          static_cast<QAbstractItemView*>(window->folderSelectOutLineView()->outlineView())}) {
        SCOPED_TRACE(view == tree ? "tree" : "outline");
        // Persistent: other folders may come and go in the tree meanwhile and move the rows.
        QList<QPersistentModelIndex> selected;
        for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
            selected.push_back(index);
        const auto selectedNow = [view] {
            QList<QPersistentModelIndex> now;
            for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
                now.push_back(index);
            return now;
        };
        QScrollBar* bar = view->verticalScrollBar();
        for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home}) {
            QTest::keyClick(view, key);
            EXPECT_EQ(bar->value(), key == Qt::Key_Home ? bar->minimum() : bar->maximum());
            Pump(100);
            ASSERT_TRUE(Settled());
            EXPECT_EQ(selectedNow(), selected);
            EXPECT_EQ(controller.GetPreferenceController()->m_preferenceConfig->FolderPath.Get(), folder);
            EXPECT_TRUE(Developed(files[0]));
        }
    }
}

// The strip closed with its button while a file is shown opens again when a rating filter leaves
// nothing to show and the preview empties: the emptied preview takes the button away.
TEST_F(PhotographerWindowTest, AClosedStripOpensWhenThePreviewEmpties) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ThumbnailSplitView* strip = window->thumbnailSplitView();
    ASSERT_NE(strip, nullptr);
    QAbstractButton* button = strip->btnOpenPanelThumbnail();
    ASSERT_TRUE(WaitUntil([&] { return button->isVisible(); })) << "the strip's button is not offered";
    Click(button);
    ASSERT_TRUE(Settled());
    ASSERT_FALSE(strip->isExpandThumbnailPanel());
    ASSERT_TRUE(Shows(files[0])) << "closing the strip changed the shown file";

    // The Thumbnails menu's "at least one star": no file of the folder is rated.
    FilterKept kept{*controller.GetPreferenceController()};
    Owner().thumbnailListCommands().doFilteringByRating(0x10000);
    ASSERT_TRUE(WaitUntil([&] { return Pane()->currentfileID().empty(); })) << "the preview was not emptied";
    EXPECT_TRUE(WaitUntil([&] { return strip->isExpandThumbnailPanel(); }));
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(strip->isExpandThumbnailPanel());
    EXPECT_TRUE(button->isHidden());
}

// A strip filtered to the files without stars, a file's rating written outside: the strip follows,
// the file rated leaves it and comes back once its stars are taken away again.
TEST_F(PhotographerWindowTest, AFilteredStripFollowsARatingChangedOutside) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 1));
    FilterKept kept{*controller.GetPreferenceController()};
    // The Thumbnails menu's "exactly no star".
    Owner().thumbnailListCommands().doFilteringByRatingUpDown(0x200000);
    Owner().thumbnailListCommands().doFilteringByRating(0);
    ASSERT_TRUE(WaitUntil([&] { return Strip().getFileIDList().size() == 3u && Settled(); }))
        << testing::PrintToString(Strip().getFileIDList());

    // As another program writes ratings: new bytes and a new time.
    const auto rateOutside = [&](int number, int rating) {
        const fs::path path = images.path / Name(number);
        const auto time = fs::last_write_time(path);
        ASSERT_EQ(controller.SetRating(path.string(), 0, 0, rating), 0);
        fs::last_write_time(path, time + std::chrono::seconds(10 * (rating + 1)));
    };
    const auto listedNames = [&] {
        std::set<std::string> names;
        for (const std::string& fileID : Strip().getFileIDList()) {
            HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
            names.insert(info ? info->m_fileName : fileID);
        }
        return names;
    };
    ASSERT_NO_FATAL_FAILURE(rateOutside(2, 3));
    EXPECT_TRUE(WaitUntil([&] {
        return RegistryRatings(3)[1] == 3 && listedNames() == std::set<std::string>{Name(1), Name(3)};
    })) << testing::PrintToString(listedNames());
    ASSERT_NO_FATAL_FAILURE(rateOutside(2, 0));
    EXPECT_TRUE(WaitUntil([&] {
        return RegistryRatings(3)[1] == 0 &&
               listedNames() == std::set<std::string>{Name(1), Name(2), Name(3)};
    })) << testing::PrintToString(listedNames());
    ASSERT_TRUE(Settled());
}

// Unplugging the camera leaves no file it develops: the filter that showed supported files only
// now shows the others too, and the strip lists the file it hid.
TEST_F(PhotographerWindowTest, AnUnpluggedCameraListsTheFilesTheSupportFilterHid) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1, [](int i, rawgen::OrwRecipe& recipe) {
        // Without its sequence number the camera cannot develop the file.
        if (i == 2)
            recipe.shooting.makerShorts.erase(0x1438);
    }));
    FilterKept kept{*controller.GetPreferenceController()};
    // The Thumbnails menu's entry for the files the camera develops.
    Owner().thumbnailListCommands().doFiltering(2);
    ASSERT_EQ(Owner().filterCondition.load(), 0x408001u);
    ASSERT_TRUE(WaitUntil([&] { return Strip().getFileIDList() == std::vector<std::string>{files[0]}; }));
    ASSERT_TRUE(Settled());

    ASSERT_EQ(camera->PlugCamera(0), 0);
    const bool listed = WaitUntil([&] {
        return !Owner().isConnected() && !Owner().isConnectUpdating() &&
               Strip().getFileIDList().size() == 2 && Settled();
    });
    EXPECT_TRUE(listed) << "the strip lists " << Strip().getFileIDList().size() << " files";
    EXPECT_EQ(Owner().filterCondition.load(), 0x408003u);
}

// A value chosen in the settings table attaches the settings to the shown file, and its thumbnail
// in the strip shows the profile mark with no other click.
TEST_F(PhotographerWindowTest, ATableChangeMarksTheShownThumbnail) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    // The folder observer would redraw the strip for the written profile whatever the change did.
    const PauseToken held = controller.GetThreadObserveFile()->HoldObserveToken();

    struct Case {
        const char* name;
        size_t file;
        // The value's hover preview developed before it is chosen: the camera has the settings. The
        // shot was opened just before, so the table may still show the other shot's values.
        bool previewFirst;
    };
    for (const Case& c :
         {Case{"chosen at once", 0, false}, Case{"chosen after its hover preview", 1, true}}) {
        SCOPED_TRACE(c.name);
        const std::string& file = files[c.file];
        ThumbnailItemContentView* cell = Cell(file);
        ASSERT_NE(cell, nullptr);
        if (!Developed(file)) {
            QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center() - QPoint(0, 10));
            ASSERT_TRUE(WaitUntil([&] { return Developed(file) && Settled(); }));
        }
        ASSERT_TRUE(Cell(file)->state().profileIcon.empty());

        ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"),
                    c.previewFirst);
        ASSERT_TRUE(WaitUntil([&] {
            HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(file));
            return info && info->m_attachedProfile == 1;
        })) << "the change attached no profile";
        ASSERT_TRUE(Settled());
        cell = Cell(file);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->state().profileIcon, "PROFILE_N");
        for (size_t other = c.file + 1; other < files.size(); ++other)
            EXPECT_TRUE(Cell(files[other])->state().profileIcon.empty());
    }
}

// Before/after stays through a committed setting: the split mode, its toolbar button and the new
// result in the after pane.
TEST_F(PhotographerWindowTest, BeforeAfterSurvivesASettingChange) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    Click(ToolbarControl(&ToolbarControls::beforeAfterDiffRightAndLeftBtn));
    ASSERT_TRUE(WaitUntil([&] { return Shows(files[0], 1); }));
    ASSERT_TRUE(Settled());
    const int32_t mode = Container().splitMode();
    ASSERT_NE(mode, 0);
    ASSERT_TRUE(Buttons().beforeAfterDiffRightAndLeftBtn.on);

    struct Case {
        int kind;
        const char* title;
    };
    for (const Case& c : {Case{RawSettingKindWhiteBalance, "RawSetting_WhiteBalance_INCANDESCENT"},
                          Case{RawSettingKindToneStyle, "RawSetting_TONESTYLE_MONOCHRO"}}) {
        SCOPED_TRACE(c.title);
        const long developments = camera->CallCount("CAMKIT_ConvertRAWImage");
        ChooseValue(c.kind, Localizer::text(c.title));
        ASSERT_TRUE(WaitUntil([&] { return camera->CallCount("CAMKIT_ConvertRAWImage") > developments; }));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Container().splitMode(), mode);
        EXPECT_TRUE(Buttons().beforeAfterDiffRightAndLeftBtn.on);
        EXPECT_TRUE(Shows(files[0], 1));
        EXPECT_EQ(Container().getActivePreview(), Pane(1));
    }
}

// Arrow steps at a photographer's pace and faster: whatever the gaps between the keys, the strip
// ends with one file selected, the one the last step reached, and the preview, the settings panel
// and the counter follow it.
TEST_F(PhotographerWindowTest, ArrowKeysEndWithThePreviewOnTheSelectedFile) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(8, 2));
    ThumbnailPainView& strip = Strip();
    struct Case {
        std::vector<std::pair<Qt::Key, int>> keys; // key and the pause after its release, ms
        int expected;                              // the file the steps end on
        // The keys go to the strip itself, as after a click on the cell that is already active.
        bool stripFocus = false;
    };
    const Case cases[] = {
        {{{Qt::Key_Right, 400}, {Qt::Key_Right, 0}, {Qt::Key_Right, 0}}, 5},
        {{{Qt::Key_Right, 0}, {Qt::Key_Right, 0}, {Qt::Key_Right, 0}, {Qt::Key_Right, 0}}, 6},
        {{{Qt::Key_Right, 50}, {Qt::Key_Right, 150}, {Qt::Key_Left, 20}}, 3},
        {{{Qt::Key_Right, 500}, {Qt::Key_Right, 300}, {Qt::Key_Right, 10}}, 5},
        {{{Qt::Key_Left, 0}, {Qt::Key_Right, 0}, {Qt::Key_Right, 250}, {Qt::Key_Right, 5}}, 4},
        {{{Qt::Key_Right, 100},
          {Qt::Key_Right, 100},
          {Qt::Key_Right, 100},
          {Qt::Key_Right, 100},
          {Qt::Key_Right, 100}},
         7},
        {{{Qt::Key_Right, 400}, {Qt::Key_Right, 0}, {Qt::Key_Right, 0}}, 5, true},
        {{{Qt::Key_Left, 0}}, 1, true},
    };
    auto* scroller = window->findChild<QAbstractScrollArea*>("thumbnailScrollView");
    ASSERT_NE(scroller, nullptr);
    const auto click = [&](const std::string& fileID) {
        scroller->horizontalScrollBar()->setValue(0);
        ASSERT_TRUE(WaitUntil([&] { return Cell(fileID) != nullptr; }));
        ThumbnailItemContentView* cell = Cell(fileID);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center() - QPoint(0, 10));
        ASSERT_TRUE(WaitUntil([&] { return Developed(fileID) && Settled(); }));
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(round++));
        // Each case starts from a click on P1010002, made the active file by the click.
        ASSERT_NO_FATAL_FAILURE(click(files[0]));
        ASSERT_NO_FATAL_FAILURE(click(files[1]));
        ASSERT_EQ(strip.getSelectedFileIDList(), std::vector<std::string>{files[1]});
        if (c.stripFocus)
            scroller->setFocus();
        for (const auto& [key, pause] : c.keys) {
            QWidget* target =
                QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window.get();
            QTest::keyPress(target, key);
            Pump(30);
            QTest::keyRelease(target, key);
            Pump(pause);
        }
        ExpectOnlyFileShown(c.expected);
    }
}

// A thumbnail reader holds the registry while an arrow step redraws the cells it deselects: the step
// waits for the registry and the wait serves the event loop, where the next presses arrive. They are
// dropped; a nested step would find the selection empty, start again from the first file and leave
// two files selected with the preview on the wrong one.
TEST_F(PhotographerWindowTest, ArrowPressesWhileAStepWaitsForTheRegistryAreDropped) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(6, 2));
    ThumbnailPainView& strip = Strip();
    struct Case {
        std::vector<std::pair<Qt::Key, int>> presses; // key and when it is pressed, ms after the first
        int expected;
        std::optional<Qt::Key> then = std::nullopt; // pressed once the waiting step has ended
    };
    constexpr int kHeldMs = 400;
    auto* scroller = window->findChild<QAbstractScrollArea*>("thumbnailScrollView");
    ASSERT_NE(scroller, nullptr);
    const Case cases[] = {
        {{{Qt::Key_Right, 0}, {Qt::Key_Right, 60}, {Qt::Key_Right, 120}}, 3},
        {{{Qt::Key_Right, 0}, {Qt::Key_Left, 80}}, 3},
        {{{Qt::Key_Left, 0}, {Qt::Key_Right, 50}, {Qt::Key_Right, 100}, {Qt::Key_Right, 150}}, 1},
        {{{Qt::Key_Right, 0}, {Qt::Key_Right, 50}}, 4, Qt::Key_Right},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(round++));
        scroller->horizontalScrollBar()->setValue(0);
        ASSERT_TRUE(WaitUntil([&] { return Cell(files[1]) != nullptr; }));
        ThumbnailItemContentView* cell = Cell(files[1]);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center() - QPoint(0, 10));
        ASSERT_TRUE(WaitUntil([&] { return Developed(files[1]) && Settled(); }));
        ASSERT_EQ(strip.getSelectedFileIDList(), std::vector<std::string>{files[1]});

        apptest::RegistryHold hold(*controller.GetFileController());
        // Timers run in order: the presses before this one arrive while the registry is held.
        QTimer::singleShot(kHeldMs, window.get(), [&] { hold.release(); });
        int pending = 0;
        for (const auto& [key, at] : c.presses) {
            for (const bool press : {true, false}) {
                ++pending;
                QTimer::singleShot(at + (press ? 0 : 30), window.get(), [&, key = key, press] {
                    QWidget* target =
                        QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window.get();
                    press ? QTest::keyPress(target, key) : QTest::keyRelease(target, key);
                    --pending;
                });
            }
        }
        EXPECT_TRUE(WaitUntil([&] { return pending == 0; }));
        hold.release();
        if (c.then) {
            ASSERT_TRUE(WaitUntil([&] { return Settled(); }));
            QWidget* target =
                QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window.get();
            QTest::keyPress(target, *c.then);
            Pump(30);
            QTest::keyRelease(target, *c.then);
        }
        ExpectOnlyFileShown(c.expected);
    }
}

// The settings panel names the camera of the selected shot; for an ORW of a model the camera cannot
// develop the name blinks.
TEST_F(PhotographerWindowTest, TheCameraNameBlinksForAShotTheCameraCannotDevelop) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 1, [](int i, rawgen::OrwRecipe& recipe) {
        if (i == 3) {
            recipe = rcnvtest::Px5File();
            recipe.shooting.makerShorts[0x1438] = 8;
            recipe.software = "Digital Camera PX 5 Ver.1.0";
        } else {
            recipe.software = "Digital Camera PX 10 Ver.1.0";
        }
    }));
    ASSERT_EQ(RecordOf(files[2]).supportCode, 0);
    RawSettingPainView& panel = *window->rawSettingPainView();
    struct Case {
        int file;
        const char* name;
        bool blinking;
    };
    for (const Case& c : {Case{3, "PX 5 Ver.1.0", true}, Case{2, "PX 10 Ver.1.0", false}}) {
        SCOPED_TRACE(c.name);
        const std::string& fileID = files[static_cast<size_t>(c.file - 1)];
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center() - QPoint(0, 10));
        ASSERT_TRUE(WaitUntil([&] { return Shows(fileID) && Settled(); }));
        EXPECT_EQ(panel.lblCameraName()->text().toStdString(), c.name);
        EXPECT_TRUE(panel.lblCameraName()->isVisible());
        EXPECT_EQ(panel.isBlinking(), c.blinking);
    }
}

// The folder searched again without a change in it (chosen again) ends its search with the
// selection it had, not with every file of the folder selected.
TEST_F(PhotographerWindowTest, SearchingTheFolderAgainKeepsTheSelection) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 2));
    ASSERT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[1]});
    const int searched = SearchesFinished().load();
    controller.GetThreadObserveFile()->setFolderPath(images.path.string());
    ASSERT_TRUE(WaitUntil([&] { return SearchesFinished().load() > searched && Settled(); }));
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[1]});
    EXPECT_EQ(Strip().selectedNum(), 1);
    EXPECT_TRUE(Developed(files[1]));
}

// At a launch the camera's arrival empties the preview while the opened file may already develop.
// Once the development ends the file is shown with its settings in the panel, and the camera's
// store holds it, so that a choice or a camera slot applies to it.
TEST_F(PhotographerWindowTest, TheCameraArrivingWhileTheFileDevelopsLeavesItTakenWithItsSettings) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    ThumbnailItemContentView* second = Cell(files[1]);
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center() - QPoint(0, 10));
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    // What the camera's connection does on the main thread once the folder is read again.
    commands->clearPreviewImageAndRAWSettings();
    window->rawSettingPainView()->setCurrentFileID(files[1]);
    commands->updatePreviewImage();
    ASSERT_TRUE(Pane()->currentfileID().empty());
    ASSERT_EQ(Owner().reservedFileID(), files[1]);
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);

    EXPECT_TRUE(PanelSettled(files[1])) << testing::PrintToString(Rows());
    EXPECT_TRUE(Developed(files[1]));
    EXPECT_EQ(controller.GetStoreFileID(), files[1]);
}

// A development asked for outside a step (a zoom, Undo, the pane's update button) while the preview
// is emptied, as choosing the shown folder again from the recent folders empties it; the file is
// asked for again once the folder is read, which may be after the development has ended. The
// emptied pane is not given the development, and the file asked for again is shown with its
// settings in the panel, the camera's store holds it, and a choice lands in its profile.
class RedevelopmentWhileEmptied : public PhotographerWindowTest,
                                  public ::testing::WithParamInterface<const char*> {};

TEST_P(RedevelopmentWhileEmptied, IsNotShownAndTheFileAskedForAgainIsTaken) {
    const std::string starter = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_TRUE(PanelSettled(files[0])) << testing::PrintToString(Rows());
    const fs::path profile = images.path / "P1010001.VQ2";
    if (starter == "Undo") {
        ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_SHADE"));
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(profile) && PanelSettled(files[0]); }));
    }
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    if (starter == "Zoom")
        Click(ToolbarControl(&ToolbarControls::dotByDotBtn));
    else if (starter == "Undo")
        window->jobs().doUnDoSetting();
    else
        commands->delegatePreviewPainUpdatePreview(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    // The folder's main-thread steps: the preview emptied now, the file asked for once it is read.
    commands->clearPreviewImageAndRAWSettings();
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    ASSERT_TRUE(WaitUntil([&] {
        return delegate.status.getProcessingStatus() == ProcessingStatusIdle &&
               commands->previewExecutor().idle();
    }));
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Pane()->currentfileID().empty()) << "the emptied pane was given the development";
    EXPECT_TRUE(Owner().isProgressIndicatorViewHidden()) << "the development's end left its indicator";
    commands->updatePreviewImage();

    ASSERT_TRUE(PanelSettled(files[0])) << testing::PrintToString(Rows());
    EXPECT_TRUE(Developed(files[0]));
    EXPECT_EQ(controller.GetStoreFileID(), files[0]);
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    EXPECT_TRUE(WaitUntil([&] {
        return fs::exists(profile) &&
               rcnvtest::ReadText(profile).find("<WhiteBalance>Incand</WhiteBalance>") != std::string::npos &&
               Settled();
    })) << ProfileTexts();
}

INSTANTIATE_TEST_SUITE_P(Starters, RedevelopmentWhileEmptied,
                         ::testing::Values("Zoom", "Undo", "UpdateButton"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return info.param; });

// At a launch the folder tree reaches the opened folder on its own time, which may be while the
// favourites question is open; a yes still rates the files the question was about.
TEST_F(PhotographerWindowTest, FavouritesConfirmedWhileTheTreeReachesTheFolderAreRated) {
    dialogs.answers.push_back(DialogAnswer{DialogResultOK, {}});
    dialogs.duringRun = [this](const DialogRequest& request) {
        if (request.messageKey == "MESSAGE_CONFIRM_CONVERT_FAVORITE")
            Owner().didChangeFolderInTree(images.path.string());
    };
    // The camera's favourite mark of each file is its number; none has a rating yet. The rating job
    // starts when the search ends, so the launch is not waited for as a whole.
    ASSERT_NO_FATAL_FAILURE(Launch(3, 1, [](int i, rawgen::OrwRecipe& recipe) { recipe.rating = i; }));
    const std::vector<int64_t> marks{1, 2, 3};
    EXPECT_TRUE(WaitUntil([&] { return RegistryRatings(3) == marks && Settled(); }))
        << "ratings " << testing::PrintToString(RegistryRatings(3));
    EXPECT_EQ(dialogs.ran.size(), 1u) << "one question";
}

// A folder searched while the window is busy is asked about once the window turns idle, also when
// the folder tree reaches the folder in between, as it does on its own time at a launch.
TEST_F(PhotographerWindowTest, FavouritesFoundWhileTheWindowIsBusyAreAskedOnceItIsIdle) {
    // Declined at the launch: the files keep the camera's marks and no rating.
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 1, [](int i, rawgen::OrwRecipe& recipe) { recipe.rating = i; }));
    ASSERT_TRUE(WaitUntil([&] { return dialogs.ran.size() == 1 && Settled(); }));
    // The folder searched again while a picker of the settings table holds the window.
    ProcessingStatus& status = WindowDelegate().processingStatus();
    status.setProcessingStatus(ProcessingStatusSettingDialogOpen);
    const int searched = SearchesFinished().load();
    controller.GetThreadObserveFile()->setFolderPath(images.path.string());
    ASSERT_TRUE(WaitUntil([&] { return SearchesFinished().load() > searched; }));
    EXPECT_EQ(dialogs.ran.size(), 1u) << "asked while the picker is open";

    Owner().didChangeFolderInTree(images.path.string());
    dialogs.answers.push_back(DialogAnswer{DialogResultOK, {}});
    status.setProcessingStatus(ProcessingStatusSettingDialogClosed);
    const std::vector<int64_t> marks{1, 2, 3};
    EXPECT_TRUE(WaitUntil([&] { return RegistryRatings(3) == marks && Settled(); }))
        << "ratings " << testing::PrintToString(RegistryRatings(3));
    EXPECT_EQ(dialogs.ran.size(), 2u);
}

// The histogram's display chosen in the preferences takes effect at once: OK saves the choice, and
// the histogram pane reads it again and shows the image with it.
TEST_F(PhotographerWindowTest, TheHistogramPreferenceTakesEffectAtOnce) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    HistogramView& histogram = window->photoInfoOutLineView()->list().histogramPainView()->histogramView();
    ASSERT_TRUE(WaitUntil([&] { return histogram.imageWidth > 0; }));
    const int before = histogram.histogramDispMode;
    const QString choice =
        Localizer::text(before == 0 ? "PREFERENCE_RGBLEVEL_VALUE" : "PREFERENCE_BRIGHTNESS_VALUE");
    histogram.imageWidth = 0;

    PreferenceWindowController preferences(*controller.GetPreferenceController());
    PreferenceWindowWidget dialog(preferences);
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitUntil([&] { return dialog.window()->isVisible(); }));
        QTabBar& tabs = *dialog.tab()->tabBar();
        for (int page = 0; page < tabs.count(); ++page)
            if (tabs.tabText(page) == Localizer::text("PREFERENCE_HISTOGRAM"))
                QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(page).center());
        for (QRadioButton* radio : dialog.window()->findChildren<QRadioButton*>())
            if (radio->text() == choice && radio->isVisible())
                QTest::mouseClick(radio, Qt::LeftButton);
        for (QPushButton* button : dialog.window()->findChildren<QPushButton*>())
            if (button->text() == Localizer::text("BUTTON_OK") && button->isVisible() && !clicked) {
                clicked = true;
                QTest::mouseClick(button, Qt::LeftButton);
            }
    });
    ASSERT_TRUE(dialog.exec());
    ASSERT_TRUE(clicked);
    EXPECT_EQ(static_cast<int>(controller.GetPreferenceController()->m_preferenceConfig->HistogramViewMode),
              1 - before);
    EXPECT_TRUE(WaitUntil([&] { return histogram.histogramDispMode == 1 - before; }));
    EXPECT_TRUE(WaitUntil([&] { return histogram.imageWidth > 0; })) << "the image was asked for again";
    // The process's other tests start from the saved choice.
    controller.GetPreferenceController()->m_preferenceConfig->HistogramViewMode.store(before);
    controller.GetPreferenceController()->saveConfig();
    ASSERT_TRUE(WaitUntil([&] { return histogram.histogramDispMode == before && Settled(); }));
}

// "Save Profile" follows the selection: a click on a RAW file the camera develops enables it, a click
// on the strip's empty end deselects everything and disables it again.
TEST_F(PhotographerWindowTest, SaveProfileFollowsTheSelection) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    RawSettingPainView& panel = *window->rawSettingPainView();
    EXPECT_TRUE(panel.saveCustomProfileBtn()->isEnabled());

    auto* scroller = window->findChild<QAbstractScrollArea*>("thumbnailScrollView");
    ASSERT_NE(scroller, nullptr);
    QWidget* viewport = scroller->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 5, viewport->height() / 2));
    ASSERT_TRUE(WaitUntil([&] { return Strip().getSelectedFileIDList().empty() && Settled(); }));
    EXPECT_FALSE(panel.saveCustomProfileBtn()->isEnabled());
    EXPECT_FALSE(panel.convertImageButton()->isEnabled());

    ThumbnailItemContentView* cell = Cell(files[1]);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center() - QPoint(0, 10));
    ASSERT_TRUE(WaitUntil([&] { return Developed(files[1]) && Settled(); }));
    EXPECT_TRUE(panel.saveCustomProfileBtn()->isEnabled());
}

// A star clicked on a file that cannot be written, itself or in its folder, from the strip and from
// the preview: the file, the registry, the thumbnail and the preview keep the old rating, one file
// opens no job window, and each click gives the one write alert, which names the file and says that
// there is no permission to write it or its folder.
TEST_F(PhotographerWindowTest, AStarThatCannotBeWrittenLeavesTheOldRating) {
    UseBuiltImages();
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    const std::string fileID = files[0];
    const fs::path path = images.path / Name(1);
    size_t tried = 0;
    for (const fs::path& what : {path, images.path}) {
        SCOPED_TRACE(what == path ? "the file refuses writes" : "its folder refuses writes");
        const Unwritable locked(what);
        if (locked.Writable())
            GTEST_SKIP() << "no way to make a file refuse writes here";
        const std::string bytes = rcnvtest::ReadText(path);
        const int64_t rating = RegistryRating(fileID);
        const int64_t shown = Pane()->overlays().rating;
        const int lit = apptest::LitPreviewStars(*window->previewPainWidget(), 0);
        ASSERT_NE(lit, -1) << "the preview shows no stars";
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        const std::array<std::string, 6> stars = cell->state().starImages;

        for (const bool fromStrip : {true, false}) {
            SCOPED_TRACE(fromStrip ? "strip" : "preview");
            Owner().indicators().closeAttentionDialog();
            const size_t alerts = dialogs.shown.size();
            const size_t windows = dialogs.ran.size() + dialogs.progressRequests.size();
            if (fromStrip)
                ClickStripStar(fileID, 4);
            else
                ClickPreviewStar(0, 4);
            ASSERT_TRUE(WaitUntil([&] { return RatingWrites() > tried && Settled(); }));
            tried = RatingWrites();
            Pump(100);
            EXPECT_EQ(rcnvtest::ReadText(path), bytes);
            EXPECT_EQ(RegistryRating(fileID), rating);
            EXPECT_EQ(Pane()->overlays().rating, shown);
            EXPECT_EQ(apptest::LitPreviewStars(*window->previewPainWidget(), 0), lit);
            ASSERT_NE(Cell(fileID), nullptr);
            EXPECT_EQ(Cell(fileID)->state().starImages, stars);
            EXPECT_EQ(dialogs.ran.size() + dialogs.progressRequests.size(), windows);
            ASSERT_EQ(dialogs.shown.size(), alerts + 1) << "no write alert";
            EXPECT_EQ(dialogs.shown.back().titleKey,
                      Localizer::text("ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_PERMISSION_MSG").toStdString());
            EXPECT_EQ(dialogs.shown.back().messageKey, path.string());
        }
    }
}

// The preview's stars belong to the file it shows: a star clicked on another file's cell, written or
// refused, leaves them as they are.
TEST_F(PhotographerWindowTest, AStarOnAnotherFilesCellLeavesThePreviewsStars) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 2));
    size_t tried = RatingWrites();
    ClickPreviewStar(0, 2);
    ASSERT_TRUE(WaitUntil([&] { return RatingWrites() > tried && Settled(); }));
    const std::string shown = Pane()->currentfileID();
    ASSERT_EQ(RegistryRating(shown), 2);
    ASSERT_EQ(Pane()->overlays().rating, 2);
    const Unwritable locked(images.path / Name(3));
    for (const int file : {1, 3}) {
        SCOPED_TRACE("file " + std::to_string(file));
        if (file == 3 && locked.Writable())
            GTEST_SKIP() << "no way to make a file refuse writes here";
        const std::string& fileID = files[static_cast<size_t>(file - 1)];
        QScrollBar* bar =
            window->findChild<QAbstractScrollArea*>("thumbnailScrollView")->horizontalScrollBar();
        bar->setValue(file == 1 ? bar->minimum() : bar->maximum());
        ASSERT_TRUE(WaitUntil([&] { return Cell(fileID) != nullptr; }));
        tried = RatingWrites();
        ClickStripStar(fileID, 4);
        ASSERT_TRUE(WaitUntil([&] { return RatingWrites() > tried && Settled(); }));
        Pump(100);
        EXPECT_EQ(Pane()->currentfileID(), shown);
        EXPECT_EQ(Pane()->overlays().rating, 2);
    }
}

// The settings table is painted while a thumbnail reader holds the file registry. Painting asks
// nothing that waits for the registry: a wait serves the event loop, which would paint the window
// again inside the running paint, with its painter still open.
TEST_F(PhotographerWindowTest, TheSettingsTablePaintsWithoutWaitingForTheRegistry) {
    ASSERT_NO_FATAL_FAILURE(OpenWithTheShiftRowShown());
    const OpenPainters openPainters;
    apptest::RegistryHold hold(*controller.GetFileController());
    Table().tableView()->viewport()->update();
    // Something else of the window changes meanwhile.
    bool released = false;
    QTimer::singleShot(100, window.get(), [&] { window->update(); });
    QTimer::singleShot(300, window.get(), [&] {
        hold.release();
        released = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return released; }));
    hold.release();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(openPainters.warnings(), std::vector<std::string>());
}

// The settings panel gets the other file while the table keeps asking to be painted: the panel's
// questions about the file may serve the event loop, where the table paints. The paint asks nothing
// that waits, also before the window has the new file's kind.
TEST_F(PhotographerWindowTest, TheSettingsTablePaintsWhileItsNewFileIsAskedAbout) {
    ASSERT_NO_FATAL_FAILURE(OpenWithTheShiftRowShown());
    const OpenPainters openPainters;
    QTimer repaint;
    repaint.setInterval(0);
    QObject::connect(&repaint, &QTimer::timeout, [&] { Table().tableView()->viewport()->update(); });
    repaint.start();
    window->rawSettingPainView()->setCurrentFileID(files[1]);
    repaint.stop();
    Pump(50);
    EXPECT_EQ(openPainters.warnings(), std::vector<std::string>());
    EXPECT_EQ(window->rawSettingPainView()->currentFileID(), files[1]);
}

// The Trash takes no file while it lives: its folder cannot be made. Whatever it held comes back.
class RefusingTrash {
public:
    RefusingTrash() {
        m_kept = fs::exists(m_trash);
        if (m_kept)
            fs::rename(m_trash, m_aside);
        std::ofstream(m_trash).put('\n');
    }
    ~RefusingTrash() {
        fs::remove(m_trash);
        if (m_kept)
            fs::rename(m_aside, m_trash);
    }
    RefusingTrash(const RefusingTrash&) = delete;
    RefusingTrash& operator=(const RefusingTrash&) = delete;
    bool Refuses() const {
        const fs::path probe = m_trash.parent_path() / "probe";
        std::ofstream(probe).put('\n');
        const bool moved = Platform::MoveToTrash(probe.string());
        fs::remove(probe);
        return !moved;
    }

private:
    fs::path m_trash = fs::path(Platform::DataHome()) / "Trash";
    fs::path m_aside = fs::path(Platform::DataHome()) / "Trash.aside";
    bool m_kept = false;
};

// The application's dialogs, but for the copy's folder chooser and the delete questions, which the
// script answers: the folder given, the files deleted.
class ScriptedAppDialogs : public QtDialogService {
public:
    std::optional<std::string> chooseFolder(const PathRequest&) override { return copyFolder; }
    DialogAnswer runDialog(const DialogRequest& request) override {
        if (request.kind == kDeleteQuestionKind)
            return {DialogResultOK, {{"flags", std::to_string(ApplyContinueDelete)}}};
        if (request.windowTitleKey == "TITLE_IMAGE_DELETE")
            return {DialogResultOK, {}};
        return QtDialogService::runDialog(request);
    }
    std::string copyFolder;
};

using apptest::QuitCountingMenu;

// The photographer's window under the application's delegate, main menu and dialogs.
class AppWindowTest
    : public apptest::WithApplicationMenu<PhotographerWindowTest, ScriptedAppDialogs, QuitCountingMenu> {
protected:
    // The shown list of failures or warnings; null when none is open.
    static QWidget* OpenList() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "ErrorAlertWindowController" && top->isVisible())
                return top;
        return nullptr;
    }
    // The rows of the shown list.
    static std::vector<std::string> ListedRows() {
        std::vector<std::string> listed;
        auto* table = OpenList() != nullptr ? OpenList()->findChild<QTableWidget*>() : nullptr;
        for (int row = 0; table != nullptr && row < table->rowCount(); ++row)
            listed.push_back(table->item(row, 0) != nullptr ? table->item(row, 0)->text().toStdString() : "");
        return listed;
    }
    const ImageInformationpain& Information() {
        return *window->photoInfoOutLineView()->list().imageInformationPain();
    }
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(window.get(), key, modifiers);
    }
    void ExpectBothListedWithoutPermission(Qt::Key key);
};

// Every job that can end in failures, run on the shown file so that it fails, its list of failures
// or warnings closed with OK: afterwards the menus' keys work again (Ctrl+] and Ctrl+[ rate the
// shown file, Ctrl+Q quits) and the information pane shows the shown file.
TEST_F(AppWindowTest, CommandsAndInformationComeBackAfterEveryJobThatFailed) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    const auto shown = [&] { return Pane()->currentfileID(); };
    const fs::path path = images.path / Name(1);
    const auto rejected = [&](uint8_t flag) {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(shown()));
        ASSERT_TRUE(info);
        info->m_rejected = flag;
    };
    // What makes the running case fail, until it is mended.
    std::shared_ptr<void> failing;
    const auto lock = [&](const fs::path& what) {
        return [&failing, what] {
            auto locked = std::make_shared<Unwritable>(what);
            failing = locked;
            return !locked->Writable();
        };
    };
    const auto refuseTrash = [&] {
        auto trash = std::make_shared<RefusingTrash>();
        failing = trash;
        return trash->Refuses();
    };
    const auto mend = [&] { failing.reset(); };
    // The profile pane asks for its applies from its own queue, and the job's set-up waits for the
    // main thread.
    const auto fromPanel = [&](const std::function<void()>& ask) {
        std::atomic<bool> asked{false};
        std::thread panel([&] {
            ask();
            asked = true;
        });
        const bool done = WaitUntil([&] { return asked.load(); });
        panel.join();
        ASSERT_TRUE(done);
    };
    appDialogs.copyFolder = (path / "copies").string();
    struct Case {
        const char* job;
        // Makes the job fail; false when it cannot here.
        std::function<bool()> fail;
        std::function<void()> start;
        std::function<void()> mend;
        // The job lists what failed, or warns.
        bool lists;
    };
    const Case cases[] = {
        {"conversion into a folder that takes no files", lock(images.path), [&] { Press(Qt::Key_R); }, mend,
         true},
        {"copy", [] { return true; }, [&] { Press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); },
         [] {}, true},
        {"move to the Trash", refuseTrash, [&] { Press(Qt::Key_Backspace); }, mend, true},
        {"rating", lock(path), [&] { Press(Qt::Key_BracketRight); }, mend, false},
        {"user profile apply",
         [&] {
             rejected(1);
             return true;
         },
         [&] {
             fromPanel([&] {
                 window->jobs().delegateRawSettingPainApplyUserProfile(images.path.string(), "none", 0x2004,
                                                                       ApplyStep::TargetWrite);
             });
         },
         [&] { rejected(0); }, true},
        {"camera slot apply",
         [&] {
             rejected(1);
             return true;
         },
         [&] { fromPanel([&] { window->jobs().delegateRawSettingPainApplyCameraProfile(1, 0x2004); }); },
         [&] { rejected(0); }, true},
        {"settings paste", [] { return true; },
         [&] { window->jobs().delegatePreviewPainProfilePaste(shown()); }, [] {}, true},
    };
    // Closes the shown list with its OK.
    // Each is closed with its OK: a list may be followed by the alert it would have replaced.
    const auto closeList = [&] {
        for (QWidget* list = OpenList(); list != nullptr; list = OpenList()) {
            const QPointer<QWidget> closing(list);
            QPushButton* ok = list->findChild<QPushButton*>();
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
            ASSERT_TRUE(WaitUntil([&] { return closing.isNull() || !closing->isVisible(); }));
        }
    };
    // One job, failed and its list closed, then the keys and the pane checked; a fatal failure ends
    // only this row.
    const auto runFailed = [&](const Case& c) {
        const size_t writes = RatingWrites();
        c.start();
        if (c.lists) {
            ASSERT_TRUE(WaitUntil([&] { return OpenList() != nullptr; })) << "nothing listed";
        } else {
            ASSERT_TRUE(WaitUntil([&] { return RatingWrites() > writes; }));
        }
        ASSERT_TRUE(WaitUntil([&] { return !window->jobs().isJobRunning() && Settled(); }));
        c.mend();
        ASSERT_NO_FATAL_FAILURE(closeList());
        window->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow() && Settled(); }));

        EXPECT_TRUE(WaitUntil([&] { return !Information().tableValueList().empty(); }, 5000))
            << "the information pane stays empty";
        for (const auto& [key, rating] :
             {std::pair{Qt::Key_BracketRight, 1}, std::pair{Qt::Key_BracketLeft, 0}}) {
            const size_t before = RatingWrites();
            Press(key);
            EXPECT_TRUE(WaitUntil([&] { return RatingWrites() > before && Settled(); }, 5000))
                << (key == Qt::Key_BracketRight ? "Ctrl+]" : "Ctrl+[") << " does nothing";
            EXPECT_EQ(RegistryRating(shown()), rating);
        }
        const int quits = menu->quits;
        Press(Qt::Key_Q);
        EXPECT_EQ(menu->quits, quits + 1) << "Ctrl+Q does nothing";
    };
    ASSERT_TRUE(WaitUntil([&] { return !Information().tableValueList().empty(); }));
    std::string unfailed;
    // Every row runs and reports, also after one that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        if (!c.fail()) {
            c.mend();
            unfailed += std::string(unfailed.empty() ? "" : ", ") + c.job;
            continue;
        }
        runFailed(c);
        // A row that stopped early leaves no failure made and no list open for the next.
        c.mend();
        ASSERT_NO_FATAL_FAILURE(closeList());
        ASSERT_TRUE(WaitUntil([&] { return !window->jobs().isJobRunning() && Settled(); }));
    }
    if (!unfailed.empty())
        GTEST_SKIP() << "no way to make these fail here: " << unfailed;
}

// Quit while the camera develops the file clicked last: the window's preview work has ended when the
// core ends, and nothing it runs afterwards reaches the ended core.
// The shown file rated with Ctrl+] after the camera took it, then converted with Ctrl+R: the output
// carries the new rating, read back by the library when the folder lists it.
TEST_F(AppWindowTest, AFileRatedAfterItsSendIsConvertedWithItsNewStars) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    ASSERT_EQ(RegistryRatings(1), std::vector<int64_t>{0});
    for (int64_t stars = 1; stars <= 2; ++stars) {
        const size_t writes = RatingWrites();
        Press(Qt::Key_BracketRight);
        ASSERT_TRUE(WaitUntil([&] { return RatingWrites() > writes && Settled(); }));
        ASSERT_EQ(RegistryRatings(1), std::vector<int64_t>{stars});
    }
    Press(Qt::Key_R);
    const fs::path output = images.path / "P1010001.jpg";
    const auto outputRating = [&] {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfoByPath(output.string()));
        return info ? static_cast<int64_t>(info->m_objectInfo.Rating) : -100;
    };
    ASSERT_TRUE(WaitUntil([&] { return outputRating() != -100 && Settled(); })) << "no output listed";
    EXPECT_EQ(outputRating(), 2);
}

// Both files of the folder selected with Ctrl+A, the folder made to refuse writes, and the batch of
// the key begun: the list of failures names each file with the reason, and the folder holds what it
// held; its OK closes it.
void AppWindowTest::ExpectBothListedWithoutPermission(Qt::Key key) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    Press(Qt::Key_A);
    ASSERT_TRUE(WaitUntil([&] { return Strip().getSelectedFileIDList().size() == 2 && Settled(); }))
        << "the strip did not select both files";
    const std::set<fs::path> before = Listing();
    const Unwritable shut(images.path);
    ASSERT_FALSE(shut.Writable());
    Press(key);
    ASSERT_TRUE(WaitUntil([&] { return OpenList() != nullptr && Settled(); })) << "nothing listed";
    const std::string reason = " (" + Localizer::text("ERROR_LIST_WRITE_NO_PERMISSION").toStdString() + ")";
    EXPECT_EQ(ListedRows(), (std::vector<std::string>{Name(1) + reason, Name(2) + reason}));
    EXPECT_EQ(Listing(), before) << "a file was made, left behind or taken away";
    QPushButton* ok = OpenList()->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return OpenList() == nullptr && Settled(); }));
}

// Both files converted with Ctrl+R into their folder, which refuses writes: each is listed with the
// reason, and no output is made.
TEST_F(AppWindowTest, ABatchIntoAFolderThatRefusesWritesListsEachFileWithItsReason) {
    ExpectBothListedWithoutPermission(Qt::Key_R);
}

// Both files moved to the Trash with Ctrl+Backspace out of their folder, which refuses writes: each
// is listed with the reason, and both stay where they were.
TEST_F(AppWindowTest, AMoveToTheTrashOutOfAFolderThatRefusesWritesListsEachFileWithItsReason) {
    ExpectBothListedWithoutPermission(Qt::Key_Backspace);
}

// Copy Profile of the shown file whose profile holds what is shown: copied by reading, though the
// profile cannot be written, and pasted into the next file. A file without a profile has its own
// written first, as before.
TEST_F(AppWindowTest, CopyProfileWritesOnlyWhatItsProfileDoesNotHoldYet) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 1));
    const QString incandescent = Localizer::text("RawSetting_WhiteBalance_INCANDESCENT");
    const auto profileOf = [&](int i) { return images.path / fs::path(Name(i)).replace_extension(".VQ2"); };
    ChooseValue(RawSettingKindWhiteBalance, incandescent);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(profileOf(1)) && PanelSettled(files[0]); }));
    const std::string written = rcnvtest::ReadText(profileOf(1));
    const auto showFile = [&](int i) {
        ThumbnailItemContentView* cell = Cell(files[static_cast<size_t>(i - 1)]);
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(cell->width() / 2, cell->height() / 2));
        ASSERT_TRUE(WaitUntil([&] { return Shows(files[static_cast<size_t>(i - 1)]) && Settled(); }));
        window->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow() && Settled(); }));
    };
    const auto copyAndPasteInto = [&](int target) {
        Press(Qt::Key_C);
        ASSERT_TRUE(WaitUntil([&] { return controller.CheckCopiedProfile() && Settled(); }))
            << "nothing copied";
        ASSERT_NO_FATAL_FAILURE(showFile(target));
        Press(Qt::Key_V);
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(profileOf(target)) && Settled(); }))
            << "nothing pasted";
    };
    {
        const Unwritable locked(profileOf(1));
        if (locked.Writable())
            GTEST_SKIP() << "no way to make a file refuse writes here";
        ASSERT_NO_FATAL_FAILURE(copyAndPasteInto(2));
        EXPECT_EQ(rcnvtest::ReadText(profileOf(1)), written) << "the locked profile changed";
    }
    const std::size_t balanceAt = written.find("<WhiteBalance>");
    ASSERT_NE(balanceAt, std::string::npos) << written;
    const std::string balance = written.substr(balanceAt, written.find("</WhiteBalance>") - balanceAt);
    EXPECT_NE(rcnvtest::ReadText(profileOf(2)).find(balance), std::string::npos)
        << rcnvtest::ReadText(profileOf(2));

    // The third file has no profile (the menu's Copy is off for it): the job writes its own first,
    // then it pastes into the first.
    ASSERT_NO_FATAL_FAILURE(showFile(3));
    ASSERT_FALSE(fs::exists(profileOf(3)));
    window->jobs().doProfileCopy(files[2]);
    ASSERT_TRUE(
        WaitUntil([&] { return fs::exists(profileOf(3)) && controller.CheckCopiedProfile() && Settled(); }));
    ASSERT_NO_FATAL_FAILURE(showFile(1));
    Press(Qt::Key_V);
    EXPECT_TRUE(WaitUntil([&] { return rcnvtest::ReadText(profileOf(1)) != written && Settled(); }));
}

class AppQuitTest : public AppWindowTest {
protected:
    void TearDown() override {
        // The quit stopped the camera's and the folder's notifications and the preview's work: the
        // window goes at once, without waiting for a status the preview no longer ends. The
        // fixture's teardown expects a running core.
        host.onTerminate = {};
        host.menu = nullptr;
        menu.reset();
        window.reset();
        if (!controller.IsInitialized()) {
            EXPECT_EQ(controller.Init(), 0);
        }
        AppWindowTest::TearDown();
    }
};

TEST_F(AppQuitTest, QuitDuringADevelopmentEndsThePreviewBeforeTheCore) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    ThumbnailItemContentView* cell = Cell(files[1]);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center() - QPoint(0, 10));
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    // The development is let go once the quit has begun.
    std::thread release([&] {
        for (int i = 0; i < 60000 && !controller.IsClosing(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        camera->ReleaseCall("CAMKIT_ConvertRAWImage");
    });
    bool previewEnded = false;
    host.onTerminate = [&] { previewEnded = commands->isShutDown() && commands->previewExecutor().idle(); };
    Owner().closeMainWindow();
    EXPECT_TRUE(WaitUntil([&] { return host.count("terminate") == 1; }, 60000));
    release.join();
    EXPECT_FALSE(controller.IsInitialized());
    EXPECT_TRUE(previewEnded) << "the core ended while the preview's work could still run";
}

// Quit met inside a wait that the main thread serves (a lock found busy) within a step a background
// job handed it: the quit's last step waits for the background work, so it waits for the step to
// return first, and the application ends.
TEST_F(AppQuitTest, AQuitMetInsideAServedWaitEndsOnceTheStepReturns) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    ASSERT_TRUE(Settled());
    std::atomic<bool> stepReturned{false};
    dispatcher.PostToBackground([&] {
        dispatcher.SyncOnMain([&] {
            Owner().closeMainWindow();
            // Served until the quit's background work has ended and handed its last step over,
            // which this wait then meets.
            const auto handedOver = [&] {
                const QtDispatcher::Activity now = dispatcher.CurrentActivity();
                return now.background == 1 && now.mainWaiting == 0 && host.count("terminate") == 0;
            };
            do {
                Platform::RunFor(0.01);
            } while (!handedOver());
            stepReturned = true;
        });
    });
    EXPECT_TRUE(WaitUntil([&] { return host.count("terminate") == 1; }, 60000)) << "the application did not end";
    EXPECT_TRUE(stepReturned);
    EXPECT_FALSE(controller.IsInitialized());
}

} // namespace

} // namespace mainwindowuse_test
