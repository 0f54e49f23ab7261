/*
 * Drives the two outline lists of the left pane, folders and photo information, as real widgets
 * over a temporary folder tree and a main window that records the calls it gets. The fixture hands
 * each list its layout, services and delegate; a test shows the list, restores its open sections
 * and lets queued work finish before it looks. Header clicks then open and close sections, and the
 * outcome is read from row heights, child widgets, the recorded events and the open states written
 * back to the layout. Open states must be set before restoreExpandState, and settle has to run
 * before results are read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include "Common/UIUtility.h"
#include "Controller/ListTableRowView.h"
#include "FolderTreeFakes.h"
#include "Views/LeftPain/FolderSelectPain/FolderViewWidget.h"
#include "Views/LeftPain/LeftPainOutlineWidgets.h"
#include "WidgetTestSupport.h"

namespace LeftPainOutlineWidgets_test {

using foldertest::TreeFixture;

namespace {

// Serves as delegate of both lists and keeps the calls as text in one sequence, so a single
// comparison checks their order, their number and their arguments.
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
    void delegateFolderSelectOutLineViewExpandCollapseItem(FolderSelectPainView* pane,
                                                           const std::string& item) override {
        // Records whether a pane was passed, so "pane FolderSelectPainHeader" also proves that the
        // tree's view existed when the call was made.
        m_events.push_back(std::string(pane != nullptr ? "pane " : "no pane ") + item);
    }
    // Both lists get the height from the same field. A test changes it and then makes the list
    // measure again, by resizeItem or by a resize.
    double delegateFolderSelectOutLineViewResizeItem() override { return m_paneHeight; }
    double delegatePhotoInfoOutLineViewHeight() override { return m_paneHeight; }
    void delegatePhotoInfoOutLineViewExpandCollapseItem(HIstogramPainView*) override {
        m_events.push_back("histogram section");
    }
    // Left unrecorded, so these calls do not appear in the event lists that the tests compare.
    void delegateImageInformationPainViewViewExifInfo(PhotoInfoOutLineView*) override {}
    void delegateHistogramPainViewSetHistogramImageInfo(PhotoInfoOutLineView*) override {}
    double m_paneHeight = 300;
    std::vector<std::string> m_events;
};

// Returns void because ASSERT needs it. A failed ASSERT leaves only this helper, and the calling
// test goes on.
void ClickHeader(SettingListOutlineWidget& list, const std::string& item) {
    auto* row = list.outlineView()->indexWidget(list.indexOfItem(item));
    ASSERT_NE(row, nullptr);
    auto* header = row->findChild<SettingListHeader*>();
    ASSERT_NE(header, nullptr);
    const QPoint point(header->width() / 2, header->height() / 2);
    // Only a press is sent, without a release: the header reacts to the press. sendEvent delivers
    // it before returning, while work that the click queues still waits for settle.
    QMouseEvent press(QEvent::MouseButtonPress, point, header->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &press);
}

// Measures the row as laid out by the view, so it is meaningful only after the list has been shown
// and settled.
int RowHeight(SettingListOutlineWidget& list, const std::string& item) {
    return list.outlineView()->visualRect(list.indexOfItem(item)).height();
}

class LeftPainOutlineWidgetsTest : public ::testing::Test, public TreeFixture {
protected:
    static void SetUpTestSuite() { uitest::WidgetApp(); }
    void SetUp() override {
        mkdir("Pictures/Holidays");
        mkdir("media/CARD");
        volumes->m_mounts = {path("media/CARD")};
    }
    // A job may cause events and an event may post new jobs, so the two are run in turn. The fixed
    // five rounds let such chains finish without risking an endless loop.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            dispatcher.RunAll();
            QApplication::processEvents();
        }
    }
    // The services capture the fixture and point at m_layout, so the list must not outlive the
    // test. The tests hold it in a local variable, which is destroyed before the fixture.
    std::unique_ptr<FolderSelectOutLineWidget> folderList() {
        FolderSelectOutLineWidget::Services services;
        services.layout = &m_layout;
        services.configuredFolderPath = [this] { return path("Pictures"); };
        services.isOSAlertClosed = [] { return true; };
        services.folderEnvironment = [this] { return environment(); };
        auto list = std::make_unique<FolderSelectOutLineWidget>(services);
        // Set before the caller restores the open sections, since that step already reports to the
        // delegate.
        list->list().setDelegate(&m_mainWindow);
        list->resize(240, 320);
        return list;
    }
    std::unique_ptr<PhotoInfoOutLineWidget> infoList() {
        PhotoInfoOutLineWidget::Services services;
        services.layout = &m_layout;
        // A plain label takes the place of the information table, so a test can recognise the
        // row's content by the text "exif".
        services.imageInformationWidget = [](const std::shared_ptr<ImageInformationpain>&) {
            return new QLabel("exif");
        };
        auto list = std::make_unique<PhotoInfoOutLineWidget>(services);
        list->list().setDelegate(&m_mainWindow);
        list->resize(240, 400);
        return list;
    }

    PreferenceLayout m_layout;
    RecordingMainWindow m_mainWindow;
};

} // namespace

TEST_F(LeftPainOutlineWidgetsTest, FolderSectionShowsTitledHeaderAndTree) {
    auto list = folderList();
    list->show();
    list->list().restoreExpandState();
    settle();
    EXPECT_TRUE(list->isItemExpanded("FolderSelectPainHeader"));
    auto* headerRow = qobject_cast<ListTableRowView*>(list->rowViewOfItem("FolderSelectPainHeader"));
    ASSERT_NE(headerRow, nullptr);
    EXPECT_TRUE(headerRow->isHeader());
    EXPECT_EQ(headerRow->findChild<SettingListHeader*>()->headerTitleLabel()->text(), "Folders");
    EXPECT_EQ(RowHeight(*list, "FolderSelectPainHeader"), 20);
    // The tree gets what the header leaves of the pane: 300 - 20 = 280.
    EXPECT_EQ(RowHeight(*list, "FolderSelectPain"), 280);
    ASSERT_NE(list->folderViewWidget(), nullptr);
    EXPECT_TRUE(list->folderViewWidget()->isVisible());
    // The tree reached the configured folder.
    EXPECT_EQ(m_mainWindow.m_events,
              (std::vector<std::string>{"pane FolderSelectPainHeader", "change " + path("Pictures")}));

    FolderTreeController& tree = list->folderView()->treeController();
    EXPECT_EQ(tree.data(tree.index(0, 0)).toString(), "Computer");
    EXPECT_EQ(list->folderView()->selectPath(), path("Pictures"));
    list->folderViewWidget()->grab(); // the tree's column grows to the names it painted
    settle();
    const std::string picture = uitest::SaveWidgetPicture(*list, "folder-outline");
    // The saved picture is read back, and the pixel tested at (200, 2) lies inside the 20-pixel
    // header row, near its right end.
    const QImage image(QString::fromStdString(picture));
    // Header grey above the tree's own background.
    EXPECT_EQ(image.pixelColor(200, 2), UIUtility::grayColor(100).toRgb());

    // A smaller pane never leaves the tree less than one row.
    m_mainWindow.m_paneHeight = 30;
    // 30 - 20 would leave 10, so the lower limit of one row, 20, applies.
    list->list().resizeItem();
    EXPECT_EQ(RowHeight(*list, "FolderSelectPain"), 20);

    // The pane shrinks or grows with the window and the panes around it: the tree follows it.
    for (const int height : {250, 290}) {
        m_mainWindow.m_paneHeight = height;
        // resizeItem is not called here: the widget's own resize must bring the new height in. At
        // 250 the tree gets 230, at 290 it gets 270.
        list->resize(240, height);
        settle();
        EXPECT_EQ(RowHeight(*list, "FolderSelectPain"), height - 20) << height;
    }
}

TEST_F(LeftPainOutlineWidgetsTest, ClosedFolderSectionBuildsTheTreeWhenFirstOpened) {
    // Zero stands for a closed section and has to be set before the list restores its state.
    m_layout.OpenStateFolderPain = 0;
    auto list = folderList();
    list->show();
    list->list().restoreExpandState();
    settle();
    EXPECT_FALSE(list->isItemExpanded("FolderSelectPainHeader"));
    // No folder view exists until the section is opened, so a closed section costs no tree.
    EXPECT_EQ(list->folderView(), nullptr);

    ClickHeader(*list, "FolderSelectPainHeader");
    settle();
    EXPECT_TRUE(list->isItemExpanded("FolderSelectPainHeader"));
    ASSERT_NE(list->folderView(), nullptr);
    // A tree built late still goes to the configured folder, as one built at the start does.
    EXPECT_EQ(list->folderView()->selectPath(), path("Pictures"));
    EXPECT_EQ(m_layout.OpenStateFolderPain, 1);
    FolderViewWidget* tree = list->folderViewWidget();

    // Closes and opens again without settling in between, so the second click meets the section
    // before any queued work has run.
    ClickHeader(*list, "FolderSelectPainHeader");
    ClickHeader(*list, "FolderSelectPainHeader");
    settle();
    EXPECT_EQ(list->folderViewWidget(), tree); // made once, kept while closed
    // Opening, closing and opening again each report the section, but "change" appears once: the
    // kept tree does not select its folder anew.
    EXPECT_EQ(m_mainWindow.m_events,
              (std::vector<std::string>{"pane FolderSelectPainHeader", "change " + path("Pictures"),
                                        "pane FolderSelectPainHeader", "pane FolderSelectPainHeader"}));
}

TEST_F(LeftPainOutlineWidgetsTest, InformationSectionsSizeTheirRowsAndRemakePanes) {
    m_mainWindow.m_paneHeight = 400;
    auto list = infoList();
    list->show();
    list->list().restoreExpandState();
    settle();
    EXPECT_EQ(RowHeight(*list, "HistogramPain"), 125);
    // The pane of 400 is shared out as 125 for the histogram, 20 for each of the two headers and
    // the remaining 235 for the information.
    EXPECT_EQ(RowHeight(*list, "ImageInformationpain"), 235);
    EXPECT_EQ(list->rowViewOfItem("ImageInformationpain")->findChild<QLabel*>()->text(), "exif");
    // Without a histogram view of its own the row shows the pane's grey.
    auto* histogramRow = list->rowViewOfItem("HistogramPain");
    ASSERT_NE(histogramRow, nullptr);
    EXPECT_EQ(histogramRow->grab().toImage().pixelColor(60, 60), UIUtility::grayColor(120).toRgb());
    uitest::SaveWidgetPicture(*list, "information-outline");

    // Drops what restoring the sections recorded, so that only the clicks below are compared.
    m_mainWindow.m_events.clear();
    ClickHeader(*list, "histogramPainHeader");
    settle();
    EXPECT_FALSE(list->isItemExpanded("histogramPainHeader"));
    EXPECT_EQ(m_layout.OpenStateHistgramPain, 0);
    // The closed histogram gives its 125 to the information row: 235 + 125 = 360. Both headers
    // stay visible.
    EXPECT_EQ(RowHeight(*list, "ImageInformationpain"), 360);
    // Closing tells the main window nothing; only opening the section again reports it, as the
    // last check of the events shows.
    EXPECT_TRUE(m_mainWindow.m_events.empty());

    ClickHeader(*list, "histogramPainHeader");
    settle();
    EXPECT_EQ(m_mainWindow.m_events, (std::vector<std::string>{"histogram section"}));
    EXPECT_EQ(RowHeight(*list, "ImageInformationpain"), 235);
}

} // namespace LeftPainOutlineWidgets_test
