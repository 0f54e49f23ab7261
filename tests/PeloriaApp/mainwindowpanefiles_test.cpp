// Two panes side by side over the real core and the simulated camera, each pane's file changed while
// the other pane is active: a file rated in the strip, deleted or renamed outside the application,
// given a pasted profile or a user profile. The pane that is not active follows its file, and a
// click on it takes the file as it now is. The strip's list built again (a sort, a filter, the folder
// observer's pass) leaves each pane what the user chose. Every click goes through the window, as a
// user's.
#include "PhotographerWindowTest.h"

#include <sys/stat.h>

#include <array>
#include <ctime>

#include <QApplication>

#include "Controller/MainWindowJobs.h"
#include "Controller/MainWindowSplitZoom.h"
#include "Views/LeftPain/FolderSelectPain/FolderViewWidget.h"

namespace mainwindowpanefiles_test {

namespace {

namespace fs = std::filesystem;

class PaneFilesWindowTest : public apptest::PhotographerWindowTest {
protected:
    // A press and release at the widget's point, given to the window, where the busy overlay and
    // modal windows stand in the way as they do for a user.
    void ClickThroughWindow(QWidget* widget, const QPoint& point, Qt::KeyboardModifiers modifiers = {}) {
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(window->windowHandle(), nullptr);
        const QPoint at = widget->mapTo(window.get(), point);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, modifiers, at);
    }
    QWidget* PaneContent(int32_t index) {
        PreviewPaneWidget* pane = window->previewPainWidget()->paneWidget(index);
        auto* scroller = pane != nullptr ? pane->findChild<QAbstractScrollArea*>() : nullptr;
        return scroller != nullptr ? scroller->viewport() : nullptr;
    }
    // Clicks the middle of the pane; the pane is then the active one.
    void ClickPane(int32_t index) {
        QWidget* content = PaneContent(index);
        ASSERT_NE(content, nullptr);
        // Placed once the layout's animation has ended.
        ASSERT_TRUE(WaitUntil([&] {
            return content->isVisible() && !content->rect().isEmpty() && !Container().isLayoutAnimating() &&
                   Settled();
        })) << "the pane has no room";
        ASSERT_NO_FATAL_FAILURE(ClickThroughWindow(content, content->rect().center()));
        ASSERT_TRUE(WaitUntil([&] { return Container().activePreviewIndex() == index; }));
    }
    void ClickCell(const std::string& fileID, Qt::KeyboardModifiers modifiers = {}) {
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        // The strip may show the cell in part.
        const QRect visible = cell->visibleRegion().boundingRect();
        ASSERT_FALSE(visible.isEmpty());
        ASSERT_NO_FATAL_FAILURE(ClickThroughWindow(cell, visible.center(), modifiers));
    }
    // Clicks the cell's star of the rating.
    void ClickStar(const std::string& fileID, int rating) {
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        QRect star;
        for (int y = 0; y < cell->height(); ++y)
            for (int x = 0; x < cell->width(); ++x)
                if (cell->starAt({x, y}) == rating && cell->visibleRegion().contains({x, y}))
                    star |= QRect(x, y, 1, 1);
        ASSERT_FALSE(star.isEmpty()) << "the strip shows no star " << rating << " of the cell";
        ASSERT_NO_FATAL_FAILURE(ClickThroughWindow(cell, star.center()));
    }
    // Pane 0 shows the first file, pane 1, active, the second; both developed, the panel the second's.
    void OpenTwoPanes(int count = 2) {
        ASSERT_NO_FATAL_FAILURE(
            OpenFolder(count, 1, [](int, rawgen::OrwRecipe& recipe) { recipe.rating = 0; }));
        window->splitZoom().setSplitMode(3);
        ASSERT_TRUE(Settled());
        ASSERT_NO_FATAL_FAILURE(ClickPane(1));
        ASSERT_NO_FATAL_FAILURE(ClickCell(files[1]));
        ASSERT_TRUE(WaitUntil([&] { return Shows(files[1], 1) && PanelSettled(files[1]); }));
        ASSERT_TRUE(Shows(files[0], 0));
    }
    fs::path Path(size_t index) { return images.path / Name(static_cast<int>(index) + 1); }
    fs::path Profile(size_t index) { return images.path / ("P101000" + std::to_string(index + 1) + ".VQ2"); }
    std::string ProfileText(size_t index) {
        return fs::exists(Profile(index)) ? rcnvtest::ReadText(Profile(index)) : std::string();
    }
    // The ID the registry gives the file at the path now; empty when it knows none there.
    std::string RegisteredID(const fs::path& path) {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfoByPath(path.string()));
        return info ? info->m_fileID : std::string();
    }
    bool Registered(const std::string& fileID) {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
        return static_cast<bool>(info);
    }
    std::string ToneStyle() { return apptest::SettingValue(*window, RawSettingKindToneStyle).toStdString(); }
    // The file of the pane of the same index rated with the star of the pane's rating strip, which
    // may give the file a new ID.
    void RateInPane(size_t index, int stars) {
        ASSERT_NO_FATAL_FAILURE(ClickPreviewStar(static_cast<int32_t>(index), stars));
        ASSERT_TRUE(WaitUntil([&] {
            const std::string now = RegisteredID(Path(index));
            return !now.empty() && RegistryRating(now) == stars && !window->jobs().isJobRunning() &&
                   Settled();
        })) << "the star was not written";
        files[index] = RegisteredID(Path(index));
    }
    // The strip's sort (0) or rating (4) tool clicked, on its bar or in its dock when the bar has no
    // room, and the entry of the title chosen in the menu that opens.
    void ChooseFromStripTool(int tool, const QString& title) {
        QToolButton* button = Strip().barButton(tool);
        if (!button->isVisible()) {
            ASSERT_NO_FATAL_FAILURE(ClickThroughWindow(Strip().docMenuButton(), {4, 4}));
            button = Strip().dockButton(tool);
            ASSERT_TRUE(WaitUntil([&] { return button->isVisible(); })) << "the tools' dock did not open";
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            ASSERT_NO_FATAL_FAILURE(ClickThroughWindow(button, button->rect().center()));
        }
        QMenu* menu = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr && menu->isVisible();
        })) << "no menu opened";
        for (QAction* action : menu->actions())
            if (action->text() == title) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        FAIL() << "the menu has no entry " << title.toStdString();
    }
    // The rating filter of so many stars and more.
    void FilterByStars(int stars) {
        ASSERT_NO_FATAL_FAILURE(ChooseFromStripTool(
            4, Localizer::text(("MENU_RATING_FILTER_RATE" + std::to_string(stars)).c_str())));
    }
    // The panel shows no file's values, with the window settled.
    bool PanelEmpty() {
        RawSettingPainView& panel = *window->rawSettingPainView();
        return Settled() && panel.currentFileID().empty() && panel.settingView().viewRedrawExecNum() == 0 &&
               WrittenValues() == 0;
    }
};

// The sort order is kept for the next start, which the next test would be: the test's end puts back
// the one it began with.
struct SortKept {
    PreferenceController& preferences;
    const int32_t order = preferences.m_preferenceLayout->SortCondition.load();
    ~SortKept() {
        preferences.m_preferenceLayout->SortCondition.store(order);
        preferences.saveLayout();
    }
};

// The inactive pane's file rated with a star in the strip, which writes the file and gives it a new
// ID: the pane names the new ID, a click on it gives the panel of that file, and a choice lands in
// its profile.
TEST_F(PaneFilesWindowTest, ARatingInTheStripRenamesTheInactivePanesFile) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes());
    // Written within the second the file was made, the file would keep its ID.
    struct stat status {};
    ASSERT_EQ(stat(Path(0).c_str(), &status), 0);
    const std::time_t made = status.st_mtime;
    ASSERT_TRUE(WaitUntil([&] { return std::time(nullptr) > made; }));
    const std::string secondProfile = ProfileText(1);

    ASSERT_NO_FATAL_FAILURE(ClickStar(files[0], 3));
    ASSERT_TRUE(WaitUntil([&] {
        return !Registered(files[0]) && !RegisteredID(Path(0)).empty() && !window->jobs().isJobRunning() &&
               Settled();
    })) << "the rating gave the file no new ID";
    const std::string renamed = RegisteredID(Path(0));
    EXPECT_EQ(Pane(0)->currentfileID(), renamed);
    EXPECT_TRUE(Shows(files[1], 1));

    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(renamed); })) << testing::PrintToString(Rows());
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{renamed});
    EXPECT_EQ(controller.GetStoreFileID(), renamed);
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    EXPECT_TRUE(WaitUntil([&] {
        return ProfileText(0).find("<WhiteBalance>Auto</WhiteBalance>") == std::string::npos &&
               !ProfileText(0).empty() && Settled();
    })) << ProfileText(0);
    EXPECT_EQ(ProfileText(1), secondProfile);
}

// The inactive pane's file deleted, or renamed, outside the application: once the folder's change is
// seen the pane is empty, and a click on it takes no file the registry does not know.
class PaneFileGone : public PaneFilesWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PaneFileGone, EmptiesTheInactivePane) {
    const bool deleted = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes());
    if (deleted)
        fs::remove(Path(0));
    else
        fs::rename(Path(0), images.path / "P1010009.ORW");
    ASSERT_TRUE(WaitUntil([&] {
        return !Registered(files[0]) && Strip().getFileIDList().size() == (deleted ? 1u : 2u) && Settled();
    })) << "the folder's change was not seen";
    EXPECT_TRUE(WaitUntil([&] { return Pane(0)->currentfileID().empty(); }, 5000))
        << "the pane keeps " << Pane(0)->currentfileID();
    EXPECT_FALSE(Pane(0)->isShowEnableImage());
    EXPECT_TRUE(Shows(files[1], 1));

    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    ASSERT_TRUE(Settled());
    const std::vector<std::string> selected = Strip().getSelectedFileIDList();
    EXPECT_EQ(std::find(selected.begin(), selected.end(), files[0]), selected.end());
    EXPECT_NE(window->rawSettingPainView()->currentFileID(), files[0]);
    EXPECT_NE(controller.GetStoreFileID(), files[0]);
    EXPECT_TRUE(Pane(0)->currentfileID().empty());
}

INSTANTIATE_TEST_SUITE_P(Outside, PaneFileGone, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Deleted" : "Renamed";
                         });

// The profiles of both panes' files written while the first pane is active, by Paste or by a user
// profile applied to the strip's selection of both: a click on the other pane develops its file
// with the values written.
class BothPanesWritten : public PaneFilesWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BothPanesWritten, TheOtherPaneIsDevelopedWhenClicked) {
    const bool paste = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes());
    const std::string monochrome = kMonochromeTone;
    if (!paste) {
        ASSERT_NO_FATAL_FAILURE(AddMonochromeUserProfile("Mono"));
    }
    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    ASSERT_TRUE(WaitUntil([&] { return PanelSettled(files[0]); })) << testing::PrintToString(Rows());
    if (paste) {
        // The first file made monochrome, its profile copied.
        ChooseValue(RawSettingKindToneStyle, Localizer::text("RawSetting_TONESTYLE_MONOCHRO"));
        ASSERT_TRUE(WaitUntil([&] {
            return ProfileText(0).find(monochrome) != std::string::npos && PanelSettled(files[0]);
        })) << ProfileText(0);
        // As the Edit menu's Copy does.
        window->jobs().doProfileCopy(std::nullopt);
        ASSERT_TRUE(WaitUntil([&] { return Settled(); }));
    }
    ASSERT_NO_FATAL_FAILURE(ClickCell(files[1], Qt::ShiftModifier));
    ASSERT_TRUE(WaitUntil([&] { return Strip().getSelectedFileIDList().size() == 2u && Settled(); }));
    ASSERT_EQ(Strip().getSelectedFileIDList().front(), files[0]);
    ASSERT_EQ(ProfileText(1).find(monochrome), std::string::npos);

    if (paste) {
        // As the Edit menu's Paste does.
        window->jobs().doProfilePaste(std::nullopt);
    } else {
        ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Mono"));
    }
    ASSERT_TRUE(WaitUntil([&] {
        return ProfileText(1).find(monochrome) != std::string::npos && !window->jobs().isJobRunning() &&
               PanelSettled(files[0]);
    })) << ProfileText(1);
    ASSERT_TRUE(Shows(files[1], 1));

    const long developments = camera->CallCount("CAMKIT_ConvertRAWImage");
    const uint64_t shown = Pane(1)->contentChanges();
    ASSERT_NO_FATAL_FAILURE(ClickPane(1));
    EXPECT_TRUE(WaitUntil([&] {
        return PanelSettled(files[1]) && camera->CallCount("CAMKIT_ConvertRAWImage") > developments &&
               Pane(1)->contentChanges() > shown && Settled();
    })) << "the pane keeps the picture developed before the profile was written";
    EXPECT_TRUE(Shows(files[1], 1));
    EXPECT_EQ(ToneStyle(), Localizer::text("RawSetting_TONESTYLE_MONOCHRO").toStdString());
    EXPECT_EQ(controller.GetStoreFileID(), files[1]);
}

INSTANTIATE_TEST_SUITE_P(Jobs, BothPanesWritten, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Paste" : "UserProfile";
                         });

// Copy on one file and Paste on another while a development of the window's own step is held in
// the camera: the paste's job waits until the development has ended, then writes the copied
// profile.
TEST_F(PaneFilesWindowTest, APasteAfterCopyWaitsForTheHeldDevelopment) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_TRUE(PanelSettled(files[0]));
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));

    // As the preview pane's menu does, for the file of each.
    window->jobs().doProfileCopy(files[0]);
    window->jobs().doProfilePaste(files[1]);
    // What the main thread and the background have been given meanwhile is done.
    ASSERT_TRUE(apptest::SettleBackground(dispatcher));
    EXPECT_FALSE(window->jobs().isJobRunning()) << "the paste started before the held development";
    EXPECT_FALSE(fs::exists(Profile(1)));

    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    EXPECT_TRUE(WaitUntil([&] {
        return ProfileText(1).find("<WhiteBalance>Auto</WhiteBalance>") == std::string::npos &&
               !ProfileText(1).empty() && !window->jobs().isJobRunning() && Settled();
    })) << ProfileText(1);
    const auto whiteBalance = [](const std::string& text) {
        const size_t at = text.find("<WhiteBalance>");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('<', at + 1) - at);
    };
    if (fs::exists(Profile(0))) {
        EXPECT_EQ(whiteBalance(ProfileText(1)), whiteBalance(ProfileText(0)));
    }
}

// What builds the strip's list again.
enum class NewList { Sort, Filter, FolderPass };

class AnEmptyPaneChosen : public PaneFilesWindowTest, public ::testing::WithParamInterface<NewList> {};

// Two panes, the first showing a file, the empty second one pressed: a sort, the filter of RAW files
// that hides a JPEG no pane shows, or the folder observer's pass over a new file leaves the pressed
// pane empty and active, the panel greyed, and the first pane's file shown.
TEST_P(AnEmptyPaneChosen, StaysEmptyThroughANewList) {
    FilterKept filterKept{*controller.GetPreferenceController()};
    SortKept sortKept{*controller.GetPreferenceController()};
    rcnvtest::WriteBytes(images.path / "P1010009.JPG", rawgen::PreviewJpeg(Convertible()));
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1, {}, 1));
    window->splitZoom().setSplitMode(3);
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(Shows(files[0], 0));
    ASSERT_NO_FATAL_FAILURE(ClickPane(1));
    ASSERT_TRUE(WaitUntil([&] { return PanelEmpty(); })) << testing::PrintToString(Rows());
    ASSERT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[0]});

    switch (GetParam()) {
    case NewList::Sort:
        ASSERT_NO_FATAL_FAILURE(ChooseFromStripTool(0, Localizer::text("MENU_SORT_IN_FILE_NAME_DESC")));
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<std::string> listed = Strip().getFileIDList();
            const auto first = std::find(listed.begin(), listed.end(), files[0]);
            return std::find(listed.begin(), first, files[1]) != first && Settled();
        })) << "the strip was not sorted: "
            << testing::PrintToString(Strip().getFileIDList());
        break;
    case NewList::Filter:
        // RAW files only.
        ASSERT_NO_FATAL_FAILURE(
            ClickThroughWindow(Strip().barButton(2), Strip().barButton(2)->rect().center()));
        ASSERT_TRUE(WaitUntil([&] { return Strip().getFileIDList().size() == 2u && Settled(); }))
            << "the strip was not filtered";
        break;
    case NewList::FolderPass:
        rcnvtest::WriteRaw(images.path / "P1010008.ORW", Convertible());
        ASSERT_TRUE(WaitUntil([&] { return Strip().getFileIDList().size() == 4u && Settled(); }))
            << "the folder observer did not list the new file";
        break;
    }
    EXPECT_TRUE(WaitUntil([&] { return PanelEmpty(); }, 3000)) << testing::PrintToString(Rows());
    EXPECT_EQ(Container().activePreviewIndex(), 1);
    EXPECT_EQ(Pane(1)->currentfileID(), std::string());
    EXPECT_TRUE(Shows(files[0], 0));
    EXPECT_EQ(controller.GetStoreFileID(), std::string());

    // A click on the first pane takes its file again.
    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[0]); })) << testing::PrintToString(Rows());
    EXPECT_EQ(controller.GetStoreFileID(), files[0]);
}

INSTANTIATE_TEST_SUITE_P(Lists, AnEmptyPaneChosen,
                         ::testing::Values(NewList::Sort, NewList::Filter, NewList::FolderPass),
                         [](const ::testing::TestParamInfo<NewList>& info) {
                             switch (info.param) {
                             case NewList::Sort:
                                 return "Sort";
                             case NewList::Filter:
                                 return "Filter";
                             case NewList::FolderPass:
                                 return "FolderPass";
                             }
                             return "";
                         });

// The control: an empty pane pressed, then another folder chosen in the folder tree and the first one
// again, or a file opened: the active pane shows the file chosen so.
TEST_F(PaneFilesWindowTest, AFolderChangeOrAnOpenedFileFillsTheEmptyPaneChosen) {
    fs::create_directory(images.path / "Inner");
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    window->splitZoom().setSplitMode(3);
    ASSERT_TRUE(Settled());
    ASSERT_NO_FATAL_FAILURE(ClickPane(1));
    ASSERT_TRUE(WaitUntil([&] { return PanelEmpty(); })) << testing::PrintToString(Rows());

    // The folder inside chosen in the tree, then the folder of the files again.
    auto* tree = window->findChild<FolderViewWidget*>();
    ASSERT_NE(tree, nullptr);
    const QPersistentModelIndex folder = tree->currentIndex();
    ASSERT_TRUE(folder.isValid());
    tree->expand(folder);
    QPersistentModelIndex inner;
    ASSERT_TRUE(WaitUntil([&] {
        for (int row = 0; row < tree->model()->rowCount(folder); ++row)
            if (const QModelIndex child = tree->model()->index(row, 0, folder);
                child.data().toString() == "Inner")
                inner = child;
        return inner.isValid();
    })) << "the tree does not show the folder inside";
    const auto choose = [&](const QPersistentModelIndex& index) {
        tree->scrollTo(index);
        ClickThroughWindow(tree->viewport(), tree->visualRect(index).center());
    };
    choose(inner);
    ASSERT_TRUE(WaitUntil([&] { return Strip().getFileIDList().empty() && Settled(); }));
    EXPECT_EQ(Pane(0)->currentfileID(), std::string());
    choose(folder);
    EXPECT_TRUE(WaitUntil([&] {
        const PreviewView* active = Container().getActivePreview();
        return Strip().getFileIDList().size() == 2u && active != nullptr &&
               active->currentfileID() == files[0] && PanelSettled(files[0]);
    })) << "the folder's remembered file is not shown";

    // An empty pane pressed again, then a file opened.
    const int32_t other = 1 - Container().activePreviewIndex();
    ASSERT_NO_FATAL_FAILURE(ClickPane(other));
    ASSERT_TRUE(WaitUntil([&] { return PanelEmpty(); })) << testing::PrintToString(Rows());
    Owner().openFiles({Path(1).string()});
    EXPECT_TRUE(WaitUntil([&] { return Shows(files[1], other) && PanelSettled(files[1]); }))
        << testing::PrintToString(Rows());
    EXPECT_EQ(Container().activePreviewIndex(), other);
}

// Pane 0 and pane 1 (active) each on a rated file, then a rating filter of so many stars and more.
struct FilterCase {
    const char* name;
    std::array<int, 2> ratings;
    int stars;
    // Whether pane 0 and pane 1 keep their files.
    bool firstKept, secondKept;
};

class AFilterOverTwoPanes : public PaneFilesWindowTest, public ::testing::WithParamInterface<FilterCase> {};

// A filter keeps every pane whose file passes it and empties those whose file does not; the active
// pane emptied stays active and empty with the panel greyed, and the other keeps its picture.
TEST_P(AFilterOverTwoPanes, KeepsEveryPaneWhoseFilePasses) {
    const FilterCase& c = GetParam();
    FilterKept kept{*controller.GetPreferenceController()};
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes());
    ASSERT_NO_FATAL_FAILURE(RateInPane(0, c.ratings[0]));
    ASSERT_NO_FATAL_FAILURE(RateInPane(1, c.ratings[1]));
    ASSERT_EQ(Container().activePreviewIndex(), 1);
    ASSERT_TRUE(Shows(files[0], 0));
    ASSERT_TRUE(Shows(files[1], 1));
    ASSERT_TRUE(PanelSettled(files[1])) << testing::PrintToString(Rows());
    const uint64_t firstShown = Pane(0)->contentChanges();
    const uint64_t secondShown = Pane(1)->contentChanges();

    ASSERT_NO_FATAL_FAILURE(FilterByStars(c.stars));
    const size_t listed = static_cast<size_t>(c.firstKept) + static_cast<size_t>(c.secondKept);
    ASSERT_TRUE(WaitUntil([&] { return Strip().getFileIDList().size() == listed && Settled(); }))
        << "the strip lists " << Strip().getFileIDList().size();
    EXPECT_EQ(Container().activePreviewIndex(), 1);
    EXPECT_EQ(Shows(files[0], 0), c.firstKept);
    EXPECT_EQ(Shows(files[1], 1), c.secondKept);
    if (c.firstKept)
        EXPECT_EQ(Pane(0)->contentChanges(), firstShown) << "the kept pane's picture was made again";
    else
        EXPECT_EQ(Pane(0)->currentfileID(), std::string());
    if (c.secondKept) {
        EXPECT_EQ(Pane(1)->contentChanges(), secondShown) << "the kept pane's picture was made again";
        EXPECT_TRUE(PanelSettled(files[1])) << testing::PrintToString(Rows());
        EXPECT_EQ(controller.GetStoreFileID(), files[1]);
    } else {
        EXPECT_EQ(Pane(1)->currentfileID(), std::string());
        EXPECT_TRUE(WaitUntil([&] { return PanelEmpty(); }, 3000)) << testing::PrintToString(Rows());
        EXPECT_EQ(controller.GetStoreFileID(), std::string());
    }
}

INSTANTIATE_TEST_SUITE_P(Ratings, AFilterOverTwoPanes,
                         ::testing::Values(FilterCase{"BothPass", {3, 2}, 2, true, true},
                                           FilterCase{"OnlyTheInactivePasses", {3, 2}, 3, true, false},
                                           FilterCase{"OnlyTheActivePasses", {2, 3}, 3, false, true}),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

} // namespace mainwindowpanefiles_test
