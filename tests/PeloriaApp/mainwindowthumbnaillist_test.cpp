// The main window's folder, filter and sort commands over the real core and registry with recording
// panes and an inline dispatcher (a queued one where the order of main-thread steps counts): the filter
// tables, the filter test of one file, the pop-up menus, the list with its linked files, the selection kept
// or dropped by a rebuild, the restore of the remembered image and the stores the commands write.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include <QUrl>

#include <fstream>
#include <thread>

#include "ActiveImageRecollection.h"
#include "Common/Localizer.h"
#include "Common/LocalizedFormats.h"
#include "Common/MainThreadCheck.h"
#include "Controller/MainWindowController.h"
#include "Controller/MainWindowThumbnailList.h"
#include "Controller/OpenWithApplications.h"
#include "Controller/PlaceholderPanes.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "PathHistory.h"
#include "PumpedDispatcher.h"
#include "RawGen.h"

namespace mainwindowthumbnaillist_test {

namespace {

namespace fs = std::filesystem;
using maincontrollertest::ControllerTest;

// Keeps the last value handed to each recorded setter, so a test reads the pane's state after a
// command. Lists also leave their reason behind, one per call, which shows how many lists a
// command sent and not just the final one.
class RecordingThumbnailPane : public PlaceholderThumbnailPain {
public:
    ThumbnailDataSource data;
    uint32_t filterShown = 0;
    // Starts at -1, so a sort order shown by a command can be told from the untouched start value.
    int32_t sortShown = -1;
    int closedDocs = 0;
    ThumbnailToolButtonsEnabled buttons;
    std::vector<ThumbnailPopupEntry> menu;
    // Set by a test and handed back through isLoadProgressVisible, to play a pane that is still
    // loading.
    bool loading = false;

    std::vector<ThumbnailListReason> reasons;

    void setDataSource(const ThumbnailDataSource& list, ThumbnailListReason reason) override {
        data = list;
        reasons.push_back(reason);
        // The list still goes to the base class after it is recorded, so recording adds to the
        // base handling and does not replace it.
        PlaceholderThumbnailPain::setDataSource(list, reason);
    }
    void setFilteringButtonState(uint32_t filter) override { filterShown = filter; }
    void setSortButtonState(int32_t order) override { sortShown = order; }
    void closeDocMenu() override { ++closedDocs; }
    void setToolButtonsEnabled(const ThumbnailToolButtonsEnabled& enabled) override { buttons = enabled; }
    void popUpMenu(ThumbnailMenuButton, const std::vector<ThumbnailPopupEntry>& entries) override {
        menu = entries;
    }
    bool isLoadProgressVisible() const override { return loading; }
    // A pane is read on the main thread only.
    std::vector<std::string> getSelectedFileIDList() const override {
        // The check runs before the selection is read, so a command that asks the pane from a
        // worker thread is noticed here even when the value it would get is right.
        RequireMainThread("RecordingThumbnailPane::getSelectedFileIDList");
        return PlaceholderThumbnailPain::getSelectedFileIDList();
    }
};

// One object fills both toolbar slots of the window's panes, so whichever slot a command goes
// through, its calls land in the same record.
class RecordingToolbar : public PlaceholderPreviewPain {
public:
    // Every call is kept in order. Tests look at the last one for the final state and at emptiness
    // to see whether the control was touched at all.
    std::vector<bool> cropHidden;
    std::string activeFile;
    void setHiddenCropControl(bool hidden) override { cropHidden.push_back(hidden); }
    std::string activePreviewFileID() const override { return activeFile; }
};

// Writes each command down as text in the order it arrives. The window owns this object and the
// fixture keeps only a plain pointer to it.
class RecordingPreviewCommands : public PreviewCommands {
public:
    std::vector<std::string> calls;
    void updatePreviewImage() override { calls.push_back("updatePreviewImage"); }
    void setRawSettinrPainButtonState() override { calls.push_back("setRawSettinrPainButtonState"); }
    void clearPreviewImageAndRAWSettings() override { calls.push_back("clearPreviewImageAndRAWSettings"); }
    // The path is joined to the name with one space, so a test counts a save of one exact path,
    // such as "saveActiveThumbnail " followed by the folder and "/P1.ORW".
    void saveActiveThumbnail(const std::string& path) override {
        calls.push_back("saveActiveThumbnail " + path);
    }
    // The flag is not recorded, so tests can count these updates but not tell which state they
    // asked for.
    void updateBAButtonState(bool) override { calls.push_back("updateBAButtonState"); }
    // Compares whole strings. A bare "saveActiveThumbnail" therefore counts nothing, because the
    // recorded entry has its path attached.
    size_t count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }
};

// Builds a window controller over the recording panes for each test, on top of the core that
// ControllerTest sets up. Tests drive the list commands through the list pointer and read the
// results from the panes, the preview record and the window's own fields.
class ThumbnailListTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        Open(dispatcher);
    }
    // Takes the dispatcher as a parameter so that a derived fixture can open the same window over
    // a queue. The core must be set up before this call.
    void Open(Dispatcher& through) {
        auto recording = std::make_unique<RecordingPreviewCommands>();
        // The plain pointer is taken before ownership moves into the window, since the unique_ptr
        // is empty after the move. The list commands below are handled the same way.
        preview = recording.get();
        window = std::make_unique<MainWindowController>(delegate, view, Panes(), through, dialogs);
        window->setPreviewCommands(std::move(recording));
        // The list commands are built on a reference to the window, so the window has to exist
        // first, and it then takes ownership of them.
        auto commands = std::make_unique<MainWindowThumbnailList>(*window);
        list = commands.get();
        window->setThumbnailListCommands(std::move(commands));
        window->setIsFolderSearching(false);
    }
    void TearDown() override {
        // The window goes before the core is torn down, while the panes and the dispatcher it was
        // built on still exist. From here on the preview and list pointers must not be used.
        window.reset();
        ControllerTest::TearDown();
    }
    // Six slots are filled from four objects: the toolbar and the left pane each appear twice.
    MainWindowPanes Panes() { return {thumbnails, toolbar, toolbar, settings, left, left}; }
    PreferenceLayout& Layout() { return *controller.GetPreferenceController()->m_preferenceLayout; }
    std::string Folder() const { return images.path.string(); }
    // Writes the preview JPEG made from an ORW recipe and registers it. Passing the recipe of an
    // ORW gives a JPEG of the same shot; changing its capture time first gives one of another
    // shot.
    std::string AddJpegOf(const std::string& name, const rawgen::OrwRecipe& recipe) {
        const rawgen::Bytes bytes = rawgen::PreviewJpeg(recipe);
        rcnvtest::WriteText(images.path / name, std::string(bytes.begin(), bytes.end()));
        return Register(name);
    }

    // Before the panes: widgets need the application object.
    QApplication& app = apptest::OffscreenApp();
    InlineDispatcher dispatcher;
    uitest::FakeDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
    apptest::FakeWindowView view;
    RecordingThumbnailPane thumbnails;
    RecordingToolbar toolbar;
    PlaceholderRawSettingPain settings;
    PlaceholderLeftPain left;
    // Not owned: points into the window and is valid from Open until TearDown resets it.
    RecordingPreviewCommands* preview = nullptr;
    // Declared after the dispatcher, the dialogs and the panes. Members are destroyed in reverse
    // order, so even without TearDown the window would go before the objects it was given.
    std::unique_ptr<MainWindowController> window;
    MainWindowThumbnailList* list = nullptr;
};

// The two low bits hold the kinds, 0x8000 the links, the bits from 0x10000 the stars, and
// 0x100000, 0x200000 and 0x400000 the comparisons at most, exactly and at least. So 0x408003 reads
// as both kinds, linked, at least 0 stars.
TEST(ThumbnailListTables, FilterCommandsChangeTheirBits) {
    using S = FilterSender;
    struct Case {
        uint32_t before;
        S sender;
        int tag;
        uint32_t after;
    };
    // Menu entries set a kind while buttons toggle it: tag 2 on 0x408001 leaves it as it is, but
    // the support button turns 0x408001 back into 0x408003. Tag 0x8000 is the menu entry that does
    // toggle, flipping the link bit. A sender outside the table's commands changes nothing, even
    // with a valid tag.
    const Case cases[] = {
        // List all keeps the link bit and resets the rest to both kinds, at least 0 stars.
        {0x8003, S::MenuEntry, 0, 0x408003},
        {0x38000, S::MenuEntry, 0, 0x408003},
        {0x130001, S::MenuEntry, 7, 0x400003},
        {0x408003, S::MenuEntry, 2, 0x408001},
        {0x408001, S::MenuEntry, 2, 0x408001},
        {0x408003, S::MenuEntry, 1, 0x408002},
        {0x408003, S::MenuEntry, 0x8000, 0x400003},
        {0x400003, S::MenuEntry, 0x8000, 0x408003},
        {0x408003, S::PaneSupportButton, 0, 0x408001},
        {0x408001, S::DockSupportButton, 0, 0x408003},
        {0x408003, S::PaneOrwButton, 0, 0x408002},
        {0x408002, S::DockOrwButton, 0, 0x408003},
        {0x408003, S::PaneLinkButton, 0, 0x400003},
        {0x400003, S::DockLinkButton, 0, 0x408003},
        {0x408003, S::Other, 2, 0x408003},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainWindowThumbnailList::FilterAfter(c.before, c.sender, c.tag), c.after)
            << std::hex << c.before << " " << static_cast<int>(c.sender) << " " << c.tag;

    // Three stars with the comparison at most.
    uint32_t filter = MainWindowThumbnailList::FilterAfterRating(0x408003, 0x30000);
    // The first call gives 0x438003, since a rating keeps the comparison. This one swaps 0x400000
    // for 0x100000 and keeps the three stars, which makes 0x138003.
    filter = MainWindowThumbnailList::FilterAfterRatingUpDown(filter, 0x100000);
    EXPECT_EQ(filter, 0x138003u);
    // A rating tag is accepted only as a whole number of stars from 0 to 5, shifted by 16. Six
    // stars, stray low bits and negative values leave the filter unchanged.
    for (int tag : {0x60000, 0x10001, 1, -1})
        EXPECT_EQ(MainWindowThumbnailList::FilterAfterRating(0x408003, tag), 0x408003u) << tag;
    // A comparison tag must be exactly one of the three comparison bits. None, two at once
    // (0x300000) or the next bit up (0x800000) are ignored.
    for (int tag : {0, 0x300000, 0x800000})
        EXPECT_EQ(MainWindowThumbnailList::FilterAfterRatingUpDown(0x408003, tag), 0x408003u) << tag;
    // Zero stars is a real choice and not a missing one: it clears the star bits, so 0x438003
    // becomes 0x408003.
    EXPECT_EQ(MainWindowThumbnailList::FilterAfterRating(0x438003, 0), 0x408003u);
    EXPECT_EQ(MainWindowThumbnailList::FilterAfterRatingUpDown(0x438003, 0x200000), 0x238003u);
}

// Checks the filter on a single file record, without a window or a registry. Both the kind and the
// rating have to pass.
TEST(ThumbnailListTables, OneFilePassesTheSavedFilter) {
    struct Case {
        const char* name;
        int32_t type;
        int64_t support;
        long rating, ovRating;
        uint32_t filter;
        bool passes;
    };
    // A rating of -1 means unrated and then the second rating decides: 0 there makes the file
    // count as 0 stars, -1 leaves it below 0. The plain value 3 passes even an unsupported file of
    // another type, whereas 0x8003, which also has no comparison bit, passes nothing by rating.
    const Case cases[] = {
        {"supported-only lets a rated JPEG of support 2 through", PLR_FILE_JPEG, 2, 1, 0, 0x408001, true},
        {"but not one of support 0", PLR_FILE_JPEG, 0, 1, 0, 0x408001, false},
        {"ORW-only lists an ORW rated 0", PLR_FILE_ORW, 1, 0, 0, 0x408002, true},
        {"also an unsupported one", PLR_FILE_ORW, 0, 2, 0, 0x408002, true},
        {"and no JPEG", PLR_FILE_JPEG, 1, 2, 0, 0x408002, false},
        {"unrated counts as 0 stars", PLR_FILE_JPEG, 1, -1, 0, 0x208003, true},
        {"without the maker's rating it is below 0", PLR_FILE_JPEG, 1, -1, -1, 0x408003, false},
        {"exactly 3 lets everything through", PLR_FILE_OTHER, 0, -1, -1, 3, true},
        {"no comparison bits", PLR_FILE_ORW, 1, 0, 0, 0x8003, false},
        {"at most 2", PLR_FILE_ORW, 1, 3, 0, 0x128003, false},
        {"at least 2", PLR_FILE_ORW, 1, 3, 0, 0x428003, true},
    };
    for (const Case& c : cases) {
        HeldRef<PLRFileInfo> info(new PLRFileInfo);
        info->m_fileType = c.type;
        info->m_supportCode = c.support;
        info->m_objectInfo.Rating = c.rating;
        info->m_objectInfo.OVRating = c.ovRating;
        EXPECT_EQ(MainWindowThumbnailList::isMathcFiltering(info.get(), c.filter), c.passes) << c.name;
    }
    // No record never matches, even with the value 3 that lets every file in the table through.
    EXPECT_FALSE(MainWindowThumbnailList::isMathcFiltering(nullptr, 3));
}

// Only 123 and 124 have a direction of their own here; the neighbouring 125 and the far value
// 65535 both fall into direction 2.
TEST(ThumbnailListTables, SlideDirectionByKey) {
    EXPECT_EQ(MainWindowThumbnailList::SlideDirection(123), 0);
    EXPECT_EQ(MainWindowThumbnailList::SlideDirection(124), 1);
    EXPECT_EQ(MainWindowThumbnailList::SlideDirection(125), 2);
    EXPECT_EQ(MainWindowThumbnailList::SlideDirection(65535), 2);
}

TEST_F(ThumbnailListTest, PopUpMenusCheckTheCurrentEntries) {
    window->sortOrder = 3;
    list->didSelectThumbnailSortButton(nullptr);
    ASSERT_EQ(thumbnails.menu.size(), 8u);
    // Counting the checks as well as testing their tag catches both a wrong entry being checked
    // and two entries being checked together.
    int checked = 0;
    for (const ThumbnailPopupEntry& entry : thumbnails.menu)
        if (entry.checked) {
            ++checked;
            EXPECT_EQ(entry.tag, 3);
        }
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(thumbnails.menu[0].tag, 1);
    EXPECT_EQ(thumbnails.menu[0].title, Localizer::text("MENU_SORT_IN_FILE_NAME_ASC").toStdString());

    // Both kinds, linked, at most three stars: the rating menu has to check the star entry and the
    // comparison entry separately from this one value.
    window->filterCondition = 0x138003;
    list->didSelectThumbnailRatingButton(nullptr);
    // A reference into the pane's record, as is criteria below. Another pop-up would overwrite the
    // vector and leave criteria dangling, so no menu is opened until the last use.
    const std::vector<ThumbnailPopupEntry>& menu = thumbnails.menu;
    ASSERT_EQ(menu.size(), 8u);
    for (size_t i = 0; i < 6; ++i) {
        // The stars run downwards from five, so entry 2 carries 3 << 16 = 0x30000. That matches
        // the star bits of 0x138003, and it is the one entry expected to be checked.
        EXPECT_EQ(menu[i].tag, static_cast<int>(5 - i) << 16);
        EXPECT_EQ(menu[i].checked, i == 2) << i;
    }
    EXPECT_EQ(menu[6].action, ThumbnailPopupEntry::Action::Separator);
    const ThumbnailPopupEntry& criteria = menu[7];
    EXPECT_EQ(criteria.title,
              Localizer::format(LocFormat::MENU_RATING_CRITERIA, Localizer::text("MENU_RATING_LESS_THAN"))
                  .toStdString());
    ASSERT_EQ(criteria.submenu.size(), 3u);
    EXPECT_EQ(criteria.submenu[0].tag, 0x200000);
    EXPECT_EQ(criteria.submenu[2].tag, 0x100000);
    EXPECT_TRUE(criteria.submenu[2].checked);
    EXPECT_FALSE(criteria.submenu[0].checked || criteria.submenu[1].checked);

    // Choosing an entry runs its command.
    list->didSelectPopupEntry(nullptr, criteria.submenu[0]);
    // Only the comparison changes, from 0x138003 to 0x238003. The star entry chosen next then
    // changes only the stars, from three to five, giving 0x258003.
    EXPECT_EQ(window->filterCondition.load(), 0x238003u);
    list->didSelectPopupEntry(nullptr, menu[0]);
    EXPECT_EQ(window->filterCondition.load(), 0x258003u);
}

TEST_F(ThumbnailListTest, SortAndFilterChangesAreStoredInTheLayoutFile) {
    AddRaw("P1.ORW");
    list->doSort(3);
    EXPECT_EQ(window->sortOrder.load(), 3);
    EXPECT_EQ(thumbnails.sortShown, 3);
    // The dock count is checked after each step because the commands differ: both sorts and the
    // dock button close the dock, while the filter menu entry leaves it open.
    EXPECT_EQ(thumbnails.closedDocs, 1);
    EXPECT_EQ(thumbnails.data.size(), 1u);
    // A sort without a menu entry only closes the dock.
    list->doSort(false, 5);
    EXPECT_EQ(window->sortOrder.load(), 3);
    EXPECT_EQ(thumbnails.closedDocs, 2);

    // Three stars without a comparison bit. List all has to drop the stars and put in the at least
    // comparison while keeping the link bit.
    window->filterCondition = 0x38000;
    list->doFiltering(0);
    EXPECT_EQ(window->filterCondition.load(), 0x408003u);
    EXPECT_EQ(thumbnails.filterShown, 0x408003u);
    EXPECT_EQ(thumbnails.closedDocs, 2);
    list->doFiltering(FilterSender::DockSupportButton);
    EXPECT_EQ(thumbnails.closedDocs, 3);
    EXPECT_EQ(Layout().FilteringCondition.load(), 0x408001u);

    // The file is read back directly, so the test sees what was written to disk and not just the
    // value held in memory.
    std::ifstream in(PreferenceController::LayoutFilePath());
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // Looks the key up as text and takes the first integer after it. This relies on the key being
    // directly followed by its own integer element.
    const auto valueOf = [&text](const std::string& key) {
        const size_t at = text.find("<key>" + key + "</key>");
        // A missing key yields an empty string, which fails the comparison instead of searching on
        // from a position that does not exist.
        if (at == std::string::npos)
            return std::string();
        const size_t open = text.find("<integer>", at);
        const size_t close = text.find("</integer>", open);
        // "<integer>" is 9 characters long. For "<integer>3</integer>" the closing tag is 10
        // characters after the opening one, so the length is 10 - 9 = 1 and the result is "3".
        return text.substr(open + 9, close - open - 9);
    };
    EXPECT_EQ(valueOf("SortCondition"), "3");
    // The store writes "at least" as no comparison.
    EXPECT_EQ(valueOf("FilteringCondition"), std::to_string(0x8001));
}

// Each list handed to the pane says why it came: a filter, a sort and a folder change are new views
// of the files that start the strip at its first file; a rebuild for files that came or went and
// the strip opened or closed keep its place.
TEST_F(ThumbnailListTest, EachListSaysWhyItCame) {
    AddRaw("P1.ORW");
    // The commands below write to the layout, so the starting filter and sort order are kept here
    // and stored again at the end.
    const uint32_t filter = Layout().FilteringCondition.load();
    const int32_t order = Layout().SortCondition.load();
    using R = ThumbnailListReason;
    struct Case {
        const char* what;
        std::function<void()> command;
        std::vector<R> reasons;
    };
    // The rows share one window and run in order, so each command starts from the filter, sort
    // order and folder the rows before it left.
    const Case cases[] = {
        {"a filter button", [&] { list->doFiltering(FilterSender::PaneOrwButton); }, {R::Filter}},
        {"a filter menu entry", [&] { list->doFiltering(1); }, {R::Filter}},
        {"a rating filter", [&] { list->doFilteringByRating(0x10000); }, {R::Filter}},
        {"a rating filter's comparison", [&] { list->doFilteringByRatingUpDown(0x200000); }, {R::Filter}},
        {"a sort", [&] { list->doSort(NAME_DOWN); }, {R::Sort}},
        {"a folder chosen in the tree", [&] { window->didSelectFolderInTree(Folder()); }, {R::Folder}},
        {"a recent folder", [&] { list->changeSelectFolder(Folder(), "images"); }, {R::Folder}},
        {"the watched folder gone", [&] { list->selectFallbackFolder(Folder()); }, {R::Folder}},
        {"files changed in the folder", [&] { list->updateThumbnailPain(true); }, {R::Update}},
        {"the strip closed", [&] { list->thumbnailPanelToggled(false); }, {R::Update}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each row, so that the comparison below also proves the command sent exactly
        // one list and not a second one for the same change.
        thumbnails.reasons.clear();
        c.command();
        EXPECT_EQ(thumbnails.reasons, c.reasons);
    }
    Layout().FilteringCondition.store(filter);
    Layout().SortCondition.store(order);
    // Storing the values only changes memory; the save is what puts the layout file back as well.
    controller.GetPreferenceController()->saveLayout();
}

TEST_F(ThumbnailListTest, AListOfAnOrwWithItsJpegRecordsTheLinks) {
    rawgen::OrwRecipe shot = Convertible();
    const std::string orw = AddRaw("P5010001.ORW", shot);
    const std::string linked = AddJpegOf("P5010001.JPG", shot);
    rawgen::OrwRecipe later = shot;
    // The second JPEG differs from the ORW in both its name and its capture time, so it cannot be
    // taken for the same shot.
    later.captureTime = "2024:05:01 10:20:31";
    const std::string alone = AddJpegOf("P5010002.JPG", later);
    // The call returns the list and also rewrites the window's stand-alone record, which the next
    // checks read. With both kinds on, the linked JPEG stays in the list next to its ORW.
    const ThumbnailDataSource data = list->loadThumbnailData(NAME_UP, 0x408003);
    EXPECT_EQ(data, (ThumbnailDataSource{orw, linked, alone}));
    EXPECT_EQ(window->dicStandAlone.copy(), (StandAloneFiles::FileIDs{alone}));
    // The answer follows the stand-alone record: true for the JPEG without an ORW, false for the
    // linked one and for an ID that was never listed.
    EXPECT_TRUE(list->delegateThumbnailPainIsExistParent(nullptr, alone));
    EXPECT_FALSE(list->delegateThumbnailPainIsExistParent(nullptr, linked));
    EXPECT_FALSE(list->delegateThumbnailPainIsExistParent(nullptr, "unknown"));
    // ORW only: the JPEG files leave the list and the links.
    EXPECT_EQ(list->loadThumbnailData(NAME_UP, 0x408002), (ThumbnailDataSource{orw}));
    EXPECT_TRUE(window->dicStandAlone.copy().empty()) << "an ORW never counts as stand-alone";
}

// Filters a wanted selection against a list, then stores the result as the window's selection.
// Each call replaces the earlier selection, also when nothing is left.
TEST_F(ThumbnailListTest, TheSelectionIsLimitedToTheListedFiles) {
    const std::string a = AddRaw("A.ORW");
    const std::string b = AddRaw("B.ORW");
    // One ID is listed but has no registry entry, which separates the two conditions: a file must
    // be in the list and also be known to the registry.
    const ThumbnailDataSource data{a, b, "not-registered"};
    struct Case {
        std::vector<std::string> reselect;
        ThumbnailDataSource data;
        std::vector<std::string> kept;
    };
    // The kept files follow the order of the wanted selection and not that of the list: {b, gone,
    // a} gives {b, a} although the list has a first.
    const Case cases[] = {
        {{b, a}, {}, {}},     {{}, data, {}}, {{b, "gone", a}, data, {b, a}}, {{"not-registered"}, data, {}},
        {{"gone"}, data, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list->getExistSelectedFileList(c.reselect, c.data), c.kept);
        EXPECT_EQ(window->selectedThumbnailList.copySelectedList(), c.kept);
    }
}

// Main-thread jobs wait in a queue until the test runs them.
class ThumbnailListQueuedTest : public ThumbnailListTest {
protected:
    // Goes straight to the grandparent's SetUp. The parent's would open a window over the inline
    // dispatcher first, and its steps would run at once.
    void SetUp() override {
        ControllerTest::SetUp();
        Open(queued);
    }
    // Destroyed before the members of the base fixture, which is sound because TearDown has
    // already released the window that uses it.
    testsupport::PumpedDispatcher queued;
};

// A reload from the folder observer waits for the main thread while the list of a filter change is
// queued there: the filter's list is the one the pane keeps.
TEST_F(ThumbnailListQueuedTest, AListQueuedWhileAReloadWaitsStays) {
    const std::string orw = AddRaw("A.ORW");
    rawgen::OrwRecipe other = Convertible();
    other.captureTime = "2024:05:01 10:20:31";
    const std::string jpeg = AddJpegOf("B.JPG", other);
    // Written by the observer thread and read by the pumping test thread, hence atomic.
    std::atomic<bool> ended{false};
    // The notification has to come from a second thread: it waits for its main-thread step, and
    // the test thread must stay free to run the queue.
    std::thread observer([this, &ended] {
        MainWindowNotifyCallback(NOTIFY_RELOAD_THUMBNAILS, window->notifyHost(), 0, 0, 0);
        ended = true;
    });
    // Polls about once a millisecond, for at least 20 seconds before giving up. It returns the
    // number of jobs really pending, so a timeout shows up as a failed count in the caller.
    const auto queuedJobs = [this](size_t count) {
        for (int i = 0; i < 20000 && queued.Pending() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return queued.Pending();
    };
    // The reload's main-thread step waits in the queue; then the ORW-only list is queued behind it.
    ASSERT_EQ(queuedJobs(1), 1U);
    // The condition is set directly and only the list is rebuilt, so the filter change adds just
    // one job to the queue.
    window->filterCondition = 0x408002;
    list->updateThumbnailPain(false);
    ASSERT_EQ(queuedJobs(2), 2U);
    // Runs the waiting jobs on this thread until the observer has finished. Joining first would
    // deadlock, since the observer waits for a job that only this thread runs.
    EXPECT_TRUE(queued.PumpUntil([&] { return ended.load(); }));
    observer.join();
    // Background work is finished before the pane is checked, so no late list can arrive after the
    // comparison.
    ASSERT_TRUE(queued.JoinBackground());
    EXPECT_EQ(thumbnails.data, (ThumbnailDataSource{orw})) << "not the reload's list with " << jpeg;
}

// A filter change that hides the selection hands it to the nearest listed ORW when only the kinds
// changed away from JPEG; otherwise the selection empties and the preview is cleared.
TEST_F(ThumbnailListTest, FilteringOutTheSelectionSelectsTheNearestOrwOrClearsThePreview) {
    rawgen::OrwRecipe shot = Convertible();
    const std::string orw = AddRaw("P1.ORW", shot);
    const std::string jpeg = AddJpegOf("P2.JPG", shot);
    using Ids = std::vector<std::string>;
    // Each value stands for one command: the menu entry that goes to ORW only, the pane button
    // that toggles it, and a rating filter that leaves the kinds alone.
    enum class Change { OrwOnly, OrwButton, AtLeastOneStar };
    struct Case {
        const char* name;
        Ids shown;
        Ids selected;
        Change change;
        ThumbnailDataSource listed;
        Ids selectedAfter;
        bool cleared;
    };
    // The first two rows differ only in what the pane showed before. The nearest ORW is searched
    // for in the old list, so with an empty one there is nothing to select although the new list
    // does hold the ORW.
    const Case cases[] = {
        {"ORW only with the list shown: the nearest ORW is selected and shown",
         {orw, jpeg},
         {jpeg},
         Change::OrwOnly,
         {orw},
         {orw},
         false},
        {"nothing shown yet: no ORW to go to, the preview is cleared",
         {},
         {jpeg},
         Change::OrwOnly,
         {orw},
         {},
         true},
        {"a rating filter keeps the kinds: the selection empties",
         {orw, jpeg},
         {jpeg},
         Change::AtLeastOneStar,
         {},
         {},
         true},
        {"a selection with an ORW keeps it", {orw, jpeg}, {jpeg, orw}, Change::OrwOnly, {orw}, {orw}, false},
        {"a selection that stays listed is kept whole",
         {orw},
         {orw},
         Change::OrwButton,
         {orw, jpeg},
         {orw},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The button row starts from ORW only, so that its toggle widens the list: 0x408002
        // becomes 0x408003 and the JPEG appears. The other rows start with both kinds and narrow
        // it.
        window->filterCondition = c.change == Change::OrwButton ? 0x408002 : 0x408003;
        // The stored condition gets the same value as the window's, so nothing left from the
        // previous row takes part in the change.
        Layout().FilteringCondition.store(window->filterCondition.load());
        thumbnails.setDataSource(c.shown, ThumbnailListReason::Update);
        thumbnails.setSelectedFileIDList(c.selected);
        // The selection is kept in two places, the pane and the window, and both have to agree
        // before the command runs.
        window->selectedThumbnailList.setList(c.selected);
        // Cleared after the set-up and just before the command, so the counts below belong to the
        // command alone.
        preview->calls.clear();
        toolbar.cropHidden.clear();
        if (c.change == Change::AtLeastOneStar)
            list->doFilteringByRating(0x10000);
        else if (c.change == Change::OrwOnly)
            list->doFiltering(1);
        else
            list->doFiltering(FilterSender::PaneOrwButton);
        EXPECT_EQ(thumbnails.data, c.listed);
        EXPECT_EQ(thumbnails.getSelectedFileIDList(), c.selectedAfter);
        if (c.change != Change::OrwButton) {
            EXPECT_EQ(window->selectedThumbnailList.copySelectedList(), c.selectedAfter);
        }
        EXPECT_EQ(preview->count("clearPreviewImageAndRAWSettings"), c.cleared ? 1u : 0u);
        // Clearing and updating exclude each other: a row that clears the preview must not update
        // it, and a row that keeps a selection must update it at least once.
        EXPECT_EQ(preview->count("updatePreviewImage") > 0, !c.cleared);
        // Has to stop the test when empty, because back() on an empty vector is undefined.
        ASSERT_FALSE(toolbar.cropHidden.empty());
        EXPECT_TRUE(toolbar.cropHidden.back()) << "no JPEG is active";
    }
}

TEST_F(ThumbnailListTest, RestoringTheRememberedImage) {
    // The recollection is shared by the whole process, so entries are set explicitly below before
    // the restores that should forget them.
    ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance();
    ASSERT_NE(recollection, nullptr);
    const std::string orw = AddRaw("P1.ORW");
    // Written to disk without being registered, unlike the first file. The restore therefore has
    // to bring it into the registry itself.
    rcnvtest::WriteRaw(images.path / "P2.ORW", Convertible());

    // A file the registry does not know yet is inspected, selected, listed and remembered.
    list->restoreActiveThumbnail(Folder() + "/P2.ORW");
    const std::string second = MakeFileID(Folder(), "P2.ORW");
    EXPECT_EQ(thumbnails.getSelectedFileIDList(), (std::vector<std::string>{second}));
    EXPECT_EQ(thumbnails.data, (ThumbnailDataSource{orw, second}));
    EXPECT_EQ(recollection->GetActiveImage(Folder()), Folder() + "/P2.ORW");
    EXPECT_EQ(preview->count("updatePreviewImage"), 1u);

    // A deleted file clears the preview and is forgotten.
    fs::remove(images.path / "P9.ORW");
    recollection->SetActiveImage(Folder(), "P9.ORW");
    list->restoreActiveThumbnail(Folder() + "/P9.ORW");
    EXPECT_EQ(preview->count("clearPreviewImageAndRAWSettings"), 1u);
    EXPECT_EQ(recollection->GetActiveImage(Folder()), "");

    // A file the filter hides is forgotten too.
    recollection->SetActiveImage(Folder(), "P1.ORW");
    // The window asks for exactly 0 stars and the stored layout for exactly 5. The two are set
    // apart on purpose here, unlike in the tests that keep them equal.
    window->filterCondition = 0x208003;
    Layout().FilteringCondition.store(0x258003);
    list->restoreActiveThumbnail(Folder() + "/P1.ORW");
    // The preview record is not cleared between the steps, so 2 means one more clear since the
    // deleted file.
    EXPECT_EQ(preview->count("clearPreviewImageAndRAWSettings"), 2u);
    EXPECT_EQ(recollection->GetActiveImage(Folder()), "");
}

// One selection is followed through all its effects: the window's selection, the folder history in
// memory and on disk, the remembered image, and the preview's saved thumbnail.
TEST_F(ThumbnailListTest, SelectingAFileRemembersItsFolderAndImage) {
    const std::string orw = AddRaw("P1.ORW");
    // The pane's selection is set first because the notification only reports a change that the
    // pane has already made.
    thumbnails.setSelectedFileIDList({orw});
    list->delegateThumbnailPainDidSelect(nullptr, orw);
    EXPECT_EQ(window->selectedThumbnailList.copySelectedList(), (std::vector<std::string>{orw}));
    ASSERT_NE(window->folderHistory(), nullptr);
    const std::vector<PathHistoryEntry> history = window->folderHistory()->GetList();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front().FullPath, Folder());
    // The history file is read as raw text, which shows that selecting the file has already
    // written the history to disk.
    std::ifstream in(PathHistory::FilePath());
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find(Folder()), std::string::npos);
    EXPECT_EQ(ActiveImageRecollection::GetInstance()->GetActiveImage(Folder()), Folder() + "/P1.ORW");
    EXPECT_EQ(preview->count("saveActiveThumbnail " + Folder() + "/P1.ORW"), 1u);

    // An unknown file leaves the history alone.
    list->delegateThumbnailPainDidSelect(nullptr, "unknown");
    EXPECT_EQ(window->folderHistory()->GetList().size(), history.size());
}

TEST_F(ThumbnailListTest, DeselectingTheLastFileSettlesLaterInABeforeAfterLayout) {
    const std::string orw = AddRaw("P1.ORW");
    // Holds the delayed steps instead of running a timer, so the test can look at the state both
    // before and after they run.
    std::vector<std::function<void()>> delayed;
    list->setDelayed([&delayed](int milliseconds, std::function<void()> step) {
        EXPECT_EQ(milliseconds, 250);
        delayed.push_back(std::move(step));
    });
    for (int32_t split : {0, 1}) {
        SCOPED_TRACE(split);
        preview->calls.clear();
        delayed.clear();
        toolbar.setSplitMode(split);
        thumbnails.setSelectedFileIDList({});
        window->selectedInvalidID = orw;
        list->delegateThumbnailPainDidDeSelect(nullptr, orw);
        EXPECT_TRUE(window->selectedInvalidID.empty());
        EXPECT_EQ(preview->count("clearPreviewImageAndRAWSettings"), 1u);
        // The saved path ends in a slash with no name after it: the folder is kept but without an
        // active image.
        EXPECT_EQ(preview->count("saveActiveThumbnail " + Folder() + "/"), 1u);
        EXPECT_EQ(delayed.size(), split == 1 ? 1u : 0u);
        // Without a split the button state is updated twice at once. With a split nothing is
        // updated yet; a single update waits in the delayed step.
        EXPECT_EQ(preview->count("updateBAButtonState"), split == 1 ? 0u : 2u);
        // For split 0 the vector is empty and the count stays at 2; for split 1 the one stored
        // step raises it from 0 to 1.
        for (auto& step : delayed)
            step();
        EXPECT_EQ(preview->count("updateBAButtonState"), split == 1 ? 1u : 2u);
    }
}

TEST_F(ThumbnailListTest, CameraDisconnectListsUnsupportedFilesAndDisablesTheirButtons) {
    // Starts with supported files only. Switching the button off must also widen the filter to
    // both kinds, or the user would be left with a filter whose button no longer responds.
    window->filterCondition = 0x408001;
    list->updateThumbnailPainOnlySupportButtonEnable(false);
    EXPECT_EQ(window->filterCondition.load(), 0x408003u);
    EXPECT_EQ(Layout().FilteringCondition.load(), 0x408003u);
    EXPECT_EQ(thumbnails.filterShown, 0x408003u);
    EXPECT_FALSE(thumbnails.buttons.supportOnly);
    list->updateThumbnailPainOnlySupportButtonEnable(true);
    EXPECT_TRUE(thumbnails.buttons.supportOnly);

    // Without a camera the supported-only button stays off when the pane is enabled again.
    list->setEnabledThumbnailPain(1);
    EXPECT_FALSE(thumbnails.buttons.supportOnly);
    EXPECT_TRUE(thumbnails.buttons.orwOnly && thumbnails.buttons.link && thumbnails.buttons.sort &&
                thumbnails.buttons.rating && thumbnails.buttons.dock);
    list->setEnabledThumbnailPain(0);
    EXPECT_FALSE(thumbnails.buttons.orwOnly || thumbnails.buttons.link || thumbnails.buttons.sort ||
                 thumbnails.buttons.rating || thumbnails.buttons.dock);
    // No camera: no file is a supported ORW.
    EXPECT_TRUE(list->getSupportOrwList({AddRaw("P1.ORW"), "unknown"}).empty());
}

TEST_F(ThumbnailListTest, RevealingFilesFallsBackToTheWatchedFolder) {
    const std::string orw = AddRaw("P1.ORW");
    controller.GetPreferenceController()->m_preferenceConfig->FolderPath.Set(Folder());
    std::vector<std::string> shown;
    std::string folder;
    // Both values are overwritten on each call, so the checks after the second call cannot pass on
    // what the first one left.
    list->setRevealer([&](const std::vector<std::string>& paths, const std::string& opened) {
        shown = paths;
        folder = opened;
        return true;
    });
    thumbnails.setSelectedFileIDList({"unknown", orw});
    // An empty argument means the pane's selection. Its unknown ID has no path and is dropped, and
    // the one remaining file is enough to avoid the folder.
    list->openFolder({});
    EXPECT_EQ(shown, (std::vector<std::string>{Folder() + "/P1.ORW"}));
    EXPECT_TRUE(folder.empty());
    // A list that is given is used as it is, without going back to the pane's selection. None of
    // its IDs has a path, so the configured folder is opened instead.
    list->openFolder({"unknown"});
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(folder, Folder());
}

// The strip's context-menu batches and copy to the camera reach the preview commands that hold them.
TEST_F(ThumbnailListTest, ContextMenuBatchesReachThePreviewCommands) {
    struct Recorder : ThumbnailPainViewDelegate {
        std::vector<std::string> calls;
        void delegateThumbnailPainConvertImage(ThumbnailPainView*) override { calls.emplace_back("convert"); }
        void delegateThumbnailPainSaveImageCopy(ThumbnailPainView*) override { calls.emplace_back("copy"); }
        void delegateThumbnailPainDeleteImage(ThumbnailPainView*) override { calls.emplace_back("delete"); }
        void delegateThumbnailPainCopyToCustomSettings(ThumbnailPainView*,
                                                       const std::string& fileID) override {
            calls.push_back("to camera " + fileID);
        }
    } recorder;
    list->setPreviewDelegate(&recorder);
    list->delegateThumbnailPainConvertImage(nullptr);
    list->delegateThumbnailPainSaveImageCopy(nullptr);
    list->delegateThumbnailPainDeleteImage(nullptr);
    list->delegateThumbnailPainCopyToCustomSettings(nullptr, "id-1");
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"convert", "copy", "delete", "to camera id-1"}));
    // The recorder is a local object while the list lives until TearDown, so the pointer is taken
    // back before the recorder goes out of scope.
    list->setPreviewDelegate(nullptr);
}

// The entries for the selection as it was when the menu opened: looked up on another thread without
// asking the panes, and launched with those files.
TEST_F(ThumbnailListTest, OpenWithListsTheSelectionsApplicationsAndStartsTheChosenOne) {
    // Without a registry the returned source has no lookup at all, so a caller has to test find
    // before using it. The same holds below for an empty selection.
    EXPECT_FALSE(list->delegateThumbnailPainApplications(nullptr).find);
    std::vector<std::pair<std::string, std::vector<std::string>>> launched;
    auto registry = std::make_unique<apptest::JpegViewers>();
    // The registry writes into a local vector. It is removed further down, before the vector goes
    // out of scope.
    registry->launched = &launched;
    list->setApplicationRegistry(std::move(registry));
    const std::string a = AddJpegOf("A B.JPG", {}), b = AddJpegOf("C.JPG", {});
    thumbnails.setSelectedFileIDList({});
    EXPECT_FALSE(list->delegateThumbnailPainApplications(nullptr).find);
    thumbnails.setSelectedFileIDList({a, b});
    OpenWithSource source = list->delegateThumbnailPainApplications(nullptr);
    ASSERT_TRUE(source.find);
    // The selection changes after the source was made but before the lookup. The entries must
    // still carry both files, which shows that the source holds its own copy.
    thumbnails.setSelectedFileIDList({b});
    std::vector<OpenWithMenuItem> entries;
    // The recording pane refuses to be read off the main thread, so a lookup that asked it for the
    // selection would be caught here. Joining at once makes the entries ready for the checks.
    std::thread([&] { entries = source.find(); }).join();
    // The common default, a separator, then the others by name.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].appId, "view.desktop");
    EXPECT_TRUE(entries[1].appId.empty());
    EXPECT_EQ(entries[2].appId, "paint.desktop");
    EXPECT_EQ(entries[2].fileIDList, (std::vector<std::string>{a, b}));
    // Each file as its own URL; a file gone meanwhile is left out.
    source.choose(entries[2].appId, entries[2].fileIDList);
    source.choose("view.desktop", {a, "gone"});
    // The expected addresses are built from the encoded folder, since the folder's own path may
    // need escaping just like the space in "A B.JPG", which becomes %20.
    const std::string folder =
        QUrl::fromLocalFile(QString::fromStdString(Folder())).toEncoded().toStdString();
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0].first, "paint.desktop");
    EXPECT_EQ(launched[0].second, (std::vector<std::string>{folder + "/A%20B.JPG", folder + "/C.JPG"}));
    EXPECT_EQ(launched[1].first, "view.desktop");
    EXPECT_EQ(launched[1].second, std::vector<std::string>{folder + "/A%20B.JPG"});
    // The lookup done, a choice made after the registry went launches nothing.
    source.find = nullptr;
    list->setApplicationRegistry(nullptr);
    source.choose("view.desktop", {a});
    EXPECT_EQ(launched.size(), 2u);
}

TEST_F(ThumbnailListTest, TheStripsOpenButtonHidesWithoutAPreviewedFileOrWhileLoading) {
    struct Row {
        bool hidden;
        const char* activeFile;
        bool loading;
        bool buttonHidden;
    } rows[] = {
        {false, "id-1", false, false},
        {true, "id-1", false, true},
        {false, "", false, true},
        {false, "id-1", true, true},
    };
    std::vector<bool> reported;
    list->setOpenPanelButtonHandler([&reported](bool hidden) { reported.push_back(hidden); });
    for (const Row& row : rows) {
        toolbar.activeFile = row.activeFile;
        thumbnails.loading = row.loading;
        list->delegateThumbnailPainSetOpenPanelButtonState(nullptr, row.hidden);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), row.buttonHidden)
            << row.hidden << " " << row.activeFile << " " << row.loading;
    }
    // Four rows and four reports: the handler is told once per call, also when the state is the
    // same as before.
    EXPECT_EQ(reported.size(), 4u);
}

TEST_F(ThumbnailListTest, ProfileAndRatingCommandsReachTheJobs) {
    std::vector<std::string> calls;
    MainWindowThumbnailList::JobRelays relays;
    relays.profileCopy = [&calls](const std::string& fileID) { calls.push_back("copy " + fileID); };
    relays.profilePaste = [&calls](const std::string& fileID) { calls.push_back("paste " + fileID); };
    relays.changeRating = [&calls](const std::vector<std::string>& fileIDs, bool increase) {
        // Takes the first ID, so it needs a list that is not empty. The flag false is recorded as
        // "down".
        calls.push_back((increase ? "up " : "down ") + fileIDs.front());
    };
    // No relays are set yet, so this call has to do nothing. Its ID is missing from the expected
    // calls, which also shows that it is not kept and delivered later.
    list->delegateThumbnailPainProfileCopy(nullptr, "id-0");
    list->setJobRelays(std::move(relays));
    list->delegateThumbnailPainProfileCopy(nullptr, "id-1");
    list->delegateThumbnailPainProfilePaste(nullptr, "id-2");
    list->delegateThumbnailPainChangeRating(nullptr, {"id-3"}, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"copy id-1", "paste id-2", "down id-3"}));
}

TEST_F(ThumbnailListTest, ClosingTheStripKeepsOnlyTheActiveFileSelected) {
    const std::string a = AddJpegOf("A.JPG", {}), b = AddJpegOf("B.JPG", {});
    // The active file is the first one selected, not the first by name: b leads here although a
    // comes first in the list.
    thumbnails.setSelectedFileIDList({b, a});
    list->thumbnailPanelToggled(true);
    EXPECT_EQ(thumbnails.getSelectedFileIDList(), (std::vector<std::string>{b, a}));
    EXPECT_EQ(thumbnails.data.size(), 2u);
    // Emptied by hand, so that two files afterwards prove that closing the strip sent a new list
    // and did not just leave the old one.
    thumbnails.data.clear();
    list->thumbnailPanelToggled(false);
    EXPECT_EQ(thumbnails.getSelectedFileIDList(), std::vector<std::string>{b});
    EXPECT_EQ(thumbnails.data.size(), 2u);
    EXPECT_EQ(window->thumbnailScrollRatio, 0.0);
}

} // namespace

} // namespace mainwindowthumbnaillist_test
