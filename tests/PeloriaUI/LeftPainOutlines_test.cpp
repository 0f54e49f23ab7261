/*
 * Tests the two section lists of the left side: one with the histogram and image information, one
 * with the folder tree. Each test builds a list through the fixture, which hands it a fake outline
 * and a set of services, and then toggles sections, restores the stored state or asks for heights
 * and views. The outline calls back into the list as soon as a section opens or closes; the list
 * stores the state in the shared layout and reports to a recording main window. A list is a local
 * of its test, so the fixture members it works on outlive it.
 */
#include <gtest/gtest.h>

#include <set>

#include "FolderTreeFakes.h"
#include "UiTestApp.h"
#include "Dispatcher.h"
#include "Views/LeftPain/HIstogramPain/HIstogramPainView.h"
#include "Views/LeftPain/ImageInformationpain/ImageInformationpain.h"
#include "Views/LeftPain/LeftPainOutlines.h"

namespace LeftPainOutlines_test {

using foldertest::TreeFixture;

namespace {

// An outline that finishes expansions at once and tells the list, as the animator's end does.
class FakeLeftOutline : public LeftPainOutline {
public:
    bool isItemExpanded(const std::string& item) const override { return m_expanded.contains(item); }
    void expandItem(const std::string& item) override {
        // The set changes before the callback runs, so a list that asks isItemExpanded from its
        // handler already gets the new state. RowHeights edits the set directly to open a section
        // without any notification.
        m_expanded.insert(item);
        // The hooks are empty until infoList() or folderList() installs them, and calling an empty
        // std::function throws.
        if (m_didExpand)
            m_didExpand(item);
    }
    void collapseItem(const std::string& item) override {
        m_expanded.erase(item);
        if (m_didCollapse)
            m_didCollapse(item);
    }
    void reloadData() override { ++m_reloads; }
    void reloadItem(const std::string&, bool) override { ++m_itemReloads; }
    std::set<std::string> m_expanded;
    std::function<void(const std::string&)> m_didExpand;
    std::function<void(const std::string&)> m_didCollapse;
    int m_reloads = 0;
    int m_itemReloads = 0;
};

// Plays the main window for both lists, so one log holds their reports in the order they came.
// Tests clear it between steps to see what a single action adds.
class RecordingMainWindow : public FolderSelectOutLineViewDelegate, public PhotoInfoOutLineViewDelegate {
public:
    void delegateFolderSelectOutLineViewdidSelectFolder(FolderSelectOutLineView*,
                                                        const std::string& p) override {
        m_events.push_back("select " + p);
    }
    void delegateFolderSelectOutLineViewdidChangeFolder(FolderSelectOutLineView*,
                                                        const std::string& p) override {
        m_events.push_back("change " + p);
    }
    void delegateFolderSelectOutLineViewExpandCollapseItem(FolderSelectPainView*,
                                                           const std::string& item) override {
        m_events.push_back("folder section " + item);
    }
    // Both height queries answer from the same field, so a test sets one pane height for whichever
    // list it is asking.
    double delegateFolderSelectOutLineViewResizeItem() override { return m_paneHeight; }
    double delegatePhotoInfoOutLineViewHeight() override { return m_paneHeight; }
    void delegatePhotoInfoOutLineViewExpandCollapseItem(HIstogramPainView*) override {
        m_events.push_back("histogram section");
    }
    void delegateImageInformationPainViewViewExifInfo(PhotoInfoOutLineView*) override {
        m_events.push_back("exif info");
    }
    void delegateHistogramPainViewSetHistogramImageInfo(PhotoInfoOutLineView*) override {
        m_events.push_back("histogram image");
    }
    double m_paneHeight = 0;
    std::vector<std::string> m_events;
};

class LeftPainOutlineTest : public ::testing::Test, public TreeFixture {
protected:
    void SetUp() override { uitest::App(); }
    std::unique_ptr<PhotoInfoOutLineView> infoList() {
        PhotoInfoOutLineView::Services services;
        services.layout = &m_layout;
        services.makeHistogramPain = [this] {
            // The histogram pane runs its jobs on the spot, so nothing is left pending when a test
            // checks its result.
            return std::make_shared<HIstogramPainView>(
                HistogramPainServices{&m_inline, [](std::function<void()> job) { job(); }});
        };
        services.makeImageInformationPain = [this] {
            return std::make_shared<ImageInformationpain>(ImageInformationpainServices{&m_inline, {}, {}});
        };
        auto list = std::make_unique<PhotoInfoOutLineView>(m_outline, services);
        list->setDelegate(&m_mainWindow);
        // The hook captures the raw pointer because the unique_ptr itself is moved out to the
        // caller. It dangles once the list is gone, so the outline must not be toggled after that.
        // Building the other kind of list replaces both hooks.
        m_outline.m_didExpand = [raw = list.get()](const std::string& item) {
            raw->outlineViewItemDidExpand(item);
        };
        m_outline.m_didCollapse = [raw = list.get()](const std::string& item) {
            raw->outlineViewItemDidCollapse(item);
        };
        return list;
    }
    std::unique_ptr<FolderSelectOutLineView> folderList() {
        FolderSelectOutLineView::Services services;
        services.layout = &m_layout;
        services.configuredFolderPath = [this] { return path("Pictures"); };
        // Reads the flag at each call, so a test may change m_alertsClosed after the list is
        // built.
        services.isOSAlertClosed = [this] { return m_alertsClosed; };
        services.makeFolderPane = [this] {
            // The fixture owns the tree, so tests can look into it while the pane works on a
            // reference. A second call would destroy the tree under the first pane, which is why
            // the list has to make its pane once.
            m_tree = makeView();
            return std::make_unique<FolderSelectPainView>(*m_tree);
        };
        auto list = std::make_unique<FolderSelectOutLineView>(m_outline, services);
        list->setDelegate(&m_mainWindow);
        m_outline.m_didExpand = [raw = list.get()](const std::string& item) {
            // Asking for the view comes before the notification, so the pane and its tree exist by
            // the time the list handles the opening.
            raw->viewForItem("FolderSelectPain"); // the outline shows the opened row
            raw->outlineViewItemDidExpand(item);
        };
        m_outline.m_didCollapse = [raw = list.get()](const std::string& item) {
            raw->outlineViewItemDidCollapse(item);
        };
        return list;
    }

    PreferenceLayout m_layout;
    InlineDispatcher m_inline;
    FakeLeftOutline m_outline;
    RecordingMainWindow m_mainWindow;
    std::unique_ptr<FolderView> m_tree;
    bool m_alertsClosed = true;
};

} // namespace

TEST_F(LeftPainOutlineTest, ItemScheme) {
    auto list = infoList();
    const SettingList& scheme = list->list();
    // nullopt stands for the root, whose children are the two headers. Each header has its pane as
    // a child, and a pane has no children.
    EXPECT_EQ(scheme.numberOfChildrenOfItem(std::nullopt), 2);
    EXPECT_EQ(scheme.childOfItem(1, std::nullopt), "ImageInformationHeader");
    EXPECT_EQ(scheme.childOfItem(0, std::string("ImageInformationHeader")), "ImageInformationpain");
    EXPECT_EQ(scheme.numberOfChildrenOfItem(std::string("HistogramPain")), 0);
    EXPECT_TRUE(scheme.isItemExpandable("histogramPainHeader"));
    EXPECT_FALSE(SettingList::isHeader("HistogramPain"));
}

TEST_F(LeftPainOutlineTest, RowHeights) {
    struct Case {
        bool histogramOpen;
        double pane;
        const char* item;
        double height;
    };
    // The information pane gets what the other rows leave, but at least 60. With the histogram
    // open, 400 - 20 - 125 - 20 = 235; closed, 400 - 20 - 20 = 360. A pane of 200 would leave 35
    // and one of 99 would leave 59, so both give 60. An unknown item has height 0.
    const Case infoCases[] = {
        {true, 400, "ImageInformationpain", 235},
        {false, 400, "ImageInformationpain", 360},
        {true, 200, "ImageInformationpain", 60},
        {false, 99, "ImageInformationpain", 60},
        {true, 400, "HistogramPain", 125},
        {true, 400, "histogramPainHeader", 20},
        {true, 400, "Other", 0},
    };
    auto info = infoList();
    for (const Case& c : infoCases) {
        m_outline.m_expanded.clear();
        if (c.histogramOpen)
            m_outline.m_expanded.insert("histogramPainHeader");
        m_mainWindow.m_paneHeight = c.pane;
        EXPECT_EQ(info->heightOfRowByItem(c.item), c.height) << c.item << " " << c.pane;
    }
    // The last case left the histogram open, so the minimum is both headers, the histogram and the
    // smallest information pane: 20 + 125 + 20 + 60 = 225. Closing it takes off the 125.
    EXPECT_EQ(info->minSplitPosition(), 225.0);
    m_outline.m_expanded.clear();
    EXPECT_EQ(info->minSplitPosition(), 100.0);

    auto folders = folderList();
    // The tree gets the pane less its 20 high header, but at least 20: a pane of 30 would leave 10
    // and gives 20, one of 300 gives 280.
    for (const auto& [pane, height] : {std::pair{30.0, 20.0}, {300.0, 280.0}}) {
        m_mainWindow.m_paneHeight = pane;
        EXPECT_EQ(folders->heightOfRowByItem("FolderSelectPain"), height) << pane;
    }
    EXPECT_EQ(folders->heightOfRowByItem("FolderSelectPainHeader"), 20.0);
    EXPECT_EQ(folders->minSplitPosition(), 20.0);
    m_outline.m_expanded.insert("FolderSelectPainHeader");
    EXPECT_EQ(folders->minSplitPosition(), 85.0);
}

TEST_F(LeftPainOutlineTest, InformationSectionsStoreStateAndOnlyHistogramOpeningIsReported) {
    auto info = infoList();
    // The fresh layout has both sections open, yet the log gets one entry, because opening the
    // image information is not reported.
    info->restoreExpandState();
    EXPECT_EQ(m_mainWindow.m_events, std::vector<std::string>{"histogram section"});
    m_mainWindow.m_events.clear();
    info->expandCollapseItem("histogramPainHeader");
    info->expandCollapseItem("ImageInformationHeader");
    EXPECT_TRUE(m_mainWindow.m_events.empty());
    EXPECT_EQ(m_layout.OpenStateHistgramPain, 0);
    EXPECT_EQ(m_layout.OpenStateImageInformationPain, 0);
    // The counter has run since the list was built: two openings by restoreExpandState and two
    // closings make 4.
    EXPECT_EQ(m_outline.m_itemReloads, 4);
    info->expandCollapseItem("ImageInformationHeader");
    EXPECT_TRUE(m_mainWindow.m_events.empty());
    info->expandCollapseItem("histogramPainHeader");
    EXPECT_EQ(m_mainWindow.m_events, std::vector<std::string>{"histogram section"});
    EXPECT_EQ(m_layout.OpenStateHistgramPain, 1);
    EXPECT_EQ(m_layout.OpenStateImageInformationPain, 1);

    m_mainWindow.m_events.clear();
    EXPECT_TRUE(info->viewForItem("HistogramPain"));
    EXPECT_TRUE(info->viewForItem("ImageInformationpain"));
    auto first = info->imageInformationPain();
    EXPECT_TRUE(info->viewForItem("ImageInformationpain"));
    EXPECT_NE(info->imageInformationPain(), first); // made anew per request
    EXPECT_FALSE(info->viewForItem("histogramPainHeader"));
    // Handing out a pane asks the main window to fill it, so the second information pane brings a
    // second "exif info".
    EXPECT_EQ(m_mainWindow.m_events, (std::vector<std::string>{"histogram image", "exif info", "exif info"}));
}

TEST_F(LeftPainOutlineTest, ClosedFolderSectionStaysClosedAndBuildsTreeWhenFirstOpened) {
    m_layout.OpenStateFolderPain = 0;
    auto folders = folderList();
    // A stored 0 leaves the section closed, and neither pane nor tree is made for it.
    folders->restoreExpandState();
    EXPECT_FALSE(folders->isFoloderSelectExpanded());
    EXPECT_EQ(m_tree, nullptr);

    folders->expandCollapseItem("FolderSelectPainHeader");
    ASSERT_NE(m_tree, nullptr);
    EXPECT_TRUE(m_tree->isMakedRoot());
    // Selecting the configured folder goes through the queued dispatcher of the tree fixture, so
    // the path can be checked after the queue has run.
    dispatcher.RunAll();
    EXPECT_EQ(m_tree->selectPath().value_or(""), path("Pictures"));
    EXPECT_EQ(m_layout.OpenStateFolderPain, 1);
    EXPECT_TRUE(folders->isFoloderSelectExpanded());
    ASSERT_EQ(m_mainWindow.m_events.front(), "folder section FolderSelectPainHeader");
    EXPECT_EQ(m_mainWindow.m_events.back(), "change " + path("Pictures"));

    FolderSelectPainView* pane = folders->folderSelectPainView();
    folders->expandCollapseItem("FolderSelectPainHeader");
    EXPECT_EQ(m_layout.OpenStateFolderPain, 0);
    EXPECT_FALSE(folders->isFoloderSelectExpanded());
    folders->expandCollapseItem("FolderSelectPainHeader");
    EXPECT_EQ(folders->folderSelectPainView(), pane); // made once

    m_mainWindow.m_events.clear();
    // A selection through the tree arrives as "select", while the configured folder applied on
    // opening ended in "change".
    m_tree->shouldSelectItem(m_tree->root().get());
    EXPECT_EQ(m_mainWindow.m_events, std::vector<std::string>{"select /"});
}

TEST_F(LeftPainOutlineTest, TreeWaitsForStartUpAlerts) {
    m_alertsClosed = false;
    auto folders = folderList();
    // The section opens and the tree object is made, but while alerts are open no root is built
    // and no job is queued.
    folders->restoreExpandState();
    ASSERT_NE(m_tree, nullptr);
    EXPECT_FALSE(m_tree->isMakedRoot());
    EXPECT_TRUE(dispatcher.m_jobs.empty());
}

} // namespace LeftPainOutlines_test
