/*
 * Drives the folder tree's widget over a temporary home and two pretend volumes, without ever
 * showing it. The fixture makes the view, puts the widget on it, builds the root and expands it;
 * each test then acts and lets queued work settle before looking. Where a result depends on
 * painting, such as the column width, grab() makes the widget paint off screen. Results are read
 * from the model, from the widget's geometry and from what the fixture recorded.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointingDevice>

#include <filesystem>

#include "FolderTreeFakes.h"
#include "DialogTestSupport.h"
#include "Views/LeftPain/FolderSelectPain/FolderViewWidget.h"

namespace FolderViewWidget_test {

using foldertest::TreeFixture;

namespace {

class FolderViewWidgetTest : public ::testing::Test, public TreeFixture {
protected:
    void SetUp() override {
        dialogtest::App();
        // The widget is never shown and clicks come from a mouse of the test's own: the default
        // mouse that showing or clicking would make outlives the platform at exit.
        mkdir("media/CARD");
        mkdir("media/Backup");
        mkdir("Pictures/Holidays");
        // Given in this order on purpose: the tree is expected to list Backup before CARD.
        volumes->m_mounts = {path("media/CARD"), path("media/Backup")};
        m_view = makeView();
        m_widget = std::make_unique<FolderViewWidget>(*m_view);
        m_widget->resize(240, 260);
        m_view->makeRootOnly();
        // Row 0 at the top is Computer. It is expanded through the widget, so that the rows below
        // it are laid out and have rectangles to click.
        m_widget->expandItem(m_view->treeController().index(0, 0));
        settle();
    }
    // Dispatcher jobs can cause Qt events and events can queue new jobs, so the two are run in
    // turn. The fixed five rounds keep a job that queues itself again from hanging the test, but a
    // longer chain would not be finished.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            dispatcher.RunAll();
            QApplication::processEvents();
        }
    }
    // Rows under Computer, counted from 0: home, Desktop, Documents, Pictures, File System,
    // Backup, CARD.
    QModelIndex topRow(int row) const {
        FolderTreeController& tree = m_view->treeController();
        return tree.index(row, 0, tree.index(0, 0));
    }

    // Declared before the widget, which is built on a reference to it: members are destroyed in
    // reverse order, so the widget goes first. Both go before the TreeFixture base they depend on.
    std::unique_ptr<FolderView> m_view;
    std::unique_ptr<FolderViewWidget> m_widget;
};

} // namespace

TEST_F(FolderViewWidgetTest, ShowsComputerWithStandardFoldersAndVolumes) {
    settle();
    FolderTreeController& tree = m_view->treeController();
    EXPECT_EQ(tree.data(tree.index(0, 0)).toString(), "Computer");
    std::vector<QString> rows;
    for (int row = 0; row < tree.rowCount(tree.index(0, 0)); ++row)
        rows.push_back(tree.data(topRow(row)).toString());
    EXPECT_EQ(rows, (std::vector<QString>{"home", "Desktop", "Documents", "Pictures", "File System", "Backup",
                                          "CARD"}));
    // The last row has a rectangle only if Computer is expanded and laid out.
    EXPECT_TRUE(m_widget->visualRect(topRow(6)).isValid());
    m_widget->grab(); // the column grows to the names it painted
    settle();
    const QImage shot = m_widget->grab().toImage();
    // The picture is written only when this variable names a folder; otherwise the test just
    // checks that painting gave an image.
    const char* dir = std::getenv("PELORIA_SCREENSHOT_DIR");
    if (dir != nullptr)
        shot.save(QString::fromStdString(std::string(dir) + "/folder_tree.png"));
    EXPECT_FALSE(shot.isNull());
}

TEST_F(FolderViewWidgetTest, ClickReportsFolderBeforeSelectionMoves) {
    settle();
    std::optional<std::string> selectedWhenReported;
    struct Probe : FolderViewDelegate {
        FolderView* view = nullptr;
        std::vector<std::string> events;
        std::optional<std::string> before;
        void delegatefolderViewDidSelectFolder(FolderView*, const std::string& path) override {
            events.push_back(path);
            // Reads the selection from inside the report, which is the only moment that shows
            // whether it had moved yet.
            before = view->selectPath();
        }
        void delegatefolderViewDidChangeFolder(FolderView*, const std::string&) override {}
    } probe;
    probe.view = m_view.get();
    m_view->setDelegate(&probe);
    const QRect rect = m_widget->visualRect(topRow(2));
    const QPointingDevice mouse("test mouse", 1, QInputDevice::DeviceType::Mouse,
                                QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1,
                                3);
    const QPointF global = m_widget->viewport()->mapToGlobal(rect.center());
    // Only the press is sent, without a release, so both the report and the new selection must
    // come from the press alone.
    QMouseEvent press(QEvent::MouseButtonPress, rect.center(), rect.center(), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier, &mouse);
    QApplication::sendEvent(m_widget->viewport(), &press);
    EXPECT_EQ(probe.events, std::vector<std::string>{path("Documents")});
    // Nothing was selected during the report, yet after the event Documents is.
    EXPECT_FALSE(probe.before);
    EXPECT_EQ(m_view->selectPath().value_or(""), path("Documents"));
}

TEST_F(FolderViewWidgetTest, ContextMenuRefusedInCropMode) {
    const QPoint point = m_widget->visualRect(topRow(1)).center();
    QMenu* menu = m_widget->contextMenuAt(point);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), Localizer::text("MENU_OPEN_FOLDER"));
    // Triggering the entry must reach the environment's openFolder, which records the path in
    // opened.
    menu->actions().front()->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{path("Desktop")});
    // The menu belongs to the caller, so the test deletes it.
    delete menu;
    cropping = true;
    EXPECT_EQ(m_widget->contextMenuAt(point), nullptr);
}

TEST_F(FolderViewWidgetTest, LongNameWidensColumnAndShortNeverNarrows) {
    settle();
    const int before = m_widget->columnWidthNow();
    mkdir("Pictures/A folder with a really very long name indeed to widen the column");
    // The long folder was made after the tree was built, so Pictures, item 3, is asked to refresh
    // before the new path is selected.
    m_view->root()->getChildren()->at(3)->updateChildren();
    m_view->setSelectPath(path("Pictures/A folder with a really very long name indeed to widen the column"));
    settle();
    // The column grows to names that have been painted, so it takes a grab to measure the long one
    // and a settle to apply the new width.
    m_widget->grab();
    settle();
    const int widened = m_widget->columnWidthNow();
    EXPECT_GT(widened, before);
    // The selection moves away and Pictures is collapsed, so the long name is no longer shown.
    // Painting again must still leave the column at its widened size.
    m_view->setSelectPath(path("Desktop"));
    m_widget->collapseItem(topRow(3));
    settle();
    m_widget->grab();
    settle();
    EXPECT_EQ(m_widget->columnWidthNow(), widened);
}

} // namespace FolderViewWidget_test
