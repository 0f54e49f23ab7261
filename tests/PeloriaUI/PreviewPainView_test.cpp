// The preview container over real image slots and a real file registry: split-mode changes with
// their pane and slot moves and frames, scroll and zoom locking, the pane's image display, marks,
// action modes, and one picture of the container on the offscreen platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "FileController.h"
#include "HeifGridFixture.h"
#include "ImageController.h"
#include "JpegFixture.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "PreferenceConfig.h"
#include "Common/UIUtility.h"
#include "UiTestApp.h"
#include "WidgetTestSupport.h"
#include "Views/PreviewPain/PreviewPainView.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/RawSettingPain/MainThreadTimers.h"

namespace PreviewPainView_test {

namespace {

// Hands back an image with one reference that the caller must give up with Release. Width and
// height are set by hand instead of being read from the bytes, so a test can state sizes the bytes
// do not have: the huge HEIF cases state 20480 x 20480 for a file of a few kilobytes.
PLRImageInfo* NewImage(const testsupport::Bytes& bytes, uint32_t width, uint32_t height) {
    auto* image = new PLRImageInfo;
    image->SetImageBuffer(const_cast<uint8_t*>(bytes.data()), bytes.size(), true);
    image->m_width = width;
    image->m_height = height;
    return image;
}

// Keeps selections in the order they arrive, so a test can tell one message from two. The other
// two messages carry nothing worth keeping and are just counted.
struct RecordingDelegate : PreviewPainViewDelegate {
    std::vector<int32_t> selected;
    int finished = 0;
    int noImage = 0;
    void delegatePreviewPainSelected(PreviewPainView*, int32_t index) override { selected.push_back(index); }
    void delegatePreviewPainFinishScreenAnimation(PreviewPainView*) override { ++finished; }
    void delegatePreviewPainNoImage(PreviewPainView*) override { ++noImage; }
};

// Holds an animated arrangement open until the test ends it.
struct PendingHost : PreviewPainHost {
    // Counts animated and plain calls alike, so an unchanged count means that no arrangement of
    // either kind was asked for.
    int placements = 0;
    // Holds one callback. A second animated arrangement would overwrite it, so a test that goes on
    // changing modes has to move it out first.
    std::function<void()> pending;
    void paneAdded(PreviewView&) override {}
    void paneRemoved(PreviewView&) override {}
    // An animated call stores its callback and returns, which leaves the container in the middle
    // of its animation until the test calls it. The callback of a plain call is dropped without
    // being run.
    void placePanes(bool animated, std::function<void()> finished) override {
        ++placements;
        if (animated)
            pending = std::move(finished);
    }
};

// A core of its own: registry, slots, configuration; files "F0".."F3" with one JPEG each.
struct PreviewRig {
    FileController files;
    ImageController images;
    PreferenceConfig config;
    // Points at the three members above. It is declared after them and is therefore destroyed
    // before them.
    PreviewCoreServices services;
    // The rig's own references, one for each image Fill has made. They keep the pointers valid
    // when a split change drops an image from its slot, so tests can compare slots by address. The
    // index is the slot at filling time and does not follow later moves.
    std::vector<PLRImageInfo*> slotImages;

    PreviewRig() {
        services.files = &files;
        services.images = &images;
        services.config = &config;
        // A null picture for any name. Tests that compare geometry or state need no artwork; the
        // side-by-side picture test puts the application's lookup here instead.
        services.image = [](const std::string&) { return QImage(); };
        // Ratings run from 1 for "F0" to 4 for "F3". Tests rely on this: "F2" must show three
        // stars, and the menu opened on "F3" must have the item for 4 checked.
        for (int i = 0; i < 4; ++i)
            AddFile("F" + std::to_string(i), PLR_FILE_JPEG, i + 1)->Release();
    }
    // Gives up just the references made in Fill. It runs before the members are destroyed, so the
    // slots may still hold theirs at this point.
    ~PreviewRig() {
        for (PLRImageInfo* image : slotImages)
            image->Release();
    }

    // Registers a file and returns it with a reference that the caller must release. Callers that
    // need no pointer release it on the spot; the HEIF tests keep it so that their loader can set
    // m_heifLoaded.
    PLRFileInfo* AddFile(const std::string& id, int32_t type, long rating) {
        auto* info = new PLRFileInfo;
        info->m_fileID = id;
        info->m_folder = "/nowhere";
        info->m_fileName = id + (type == PLR_FILE_HEIF ? ".HEIC" : ".JPG");
        info->m_fileType = type;
        info->m_objectInfo.Rating = rating;
        files.AddFileInfo(info);
        // Ends the reference from the creation. From here on the registry's own reference keeps
        // the file alive, and the lookup below returns the caller's.
        info->Release();
        return files.GetFileInfo(id);
    }

    // Slot i gets its own JPEG, shown in pane i under file "Fi".
    void Fill(PreviewPainView& container, int count) {
        // Each slot gets its own width, 64, 80, 96 and 112 for slots 0 to 3, so the size of a
        // shown image tells which file it came from.
        for (int i = 0; i < count; ++i) {
            PLRImageInfo* image =
                NewImage(testsupport::EncodeJpeg({.width = 64 + 16 * i, .height = 48}), 64 + 16 * i, 48);
            // The reference from NewImage goes to the rig here, which is why this loop has no
            // Release.
            slotImages.push_back(image);
            // Slot and pane receive the same pointer under the same index. That is the starting
            // state which the split tests expect to stay matched after panes have moved.
            images.SetImageInfo(i, image);
            container.setImageDataAtIndex(image, i, "F" + std::to_string(i),
                                          DecodePreviewPicture(services, image, "F" + std::to_string(i), i));
        }
    }

    // The container laid out in four panes of 800 x 600, filled, with the given pane active.
    void FourPanes(PreviewPainView& container, int32_t active) {
        // The order matters: the mode creates the four panes, filling needs them, and index 3 can
        // be made active once a fourth pane exists.
        container.setBounds({0, 0, 800, 600});
        container.setSplitMode(5);
        Fill(container, 4);
        container.setActivePreviewIndex(active);
    }

    // Returns a borrowed pointer, or null for an empty slot. GetSlotImage hands out a reference
    // that is released at once, so the result suits comparing and is not to be released again.
    PLRImageInfo* Slot(int i) {
        PLRImageInfo* image = images.GetSlotImage(i);
        if (image != nullptr)
            image->Release(); // the slot keeps its own reference
        return image;
    }
};

// One split change and what it must leave behind. The expected vectors are read from the new
// arrangement's side: entry i says where new pane or slot i came from.
struct FrameCase {
    const char* name;
    PreviewSplitMode from;
    int activeBefore;
    PreviewSplitMode to;
    std::vector<int> panesFromOld; // new pane i is old pane panesFromOld[i]; -1 a new pane
    // May be shorter than the number of slots, as the test checks just the listed ones. An image
    // may also appear twice, as in before/after, where slots 0 and 1 share it.
    std::vector<int> slotsFromOld; // slot i holds the image of old slot slotsFromOld[i]
    std::vector<PreviewRect> frames;
};

class PreviewContainerSplit : public ::testing::TestWithParam<FrameCase> {};

// Builds the old arrangement, remembers its panes by address, changes the mode and then compares
// panes, slots, frames and the active pane with the table row.
TEST_P(PreviewContainerSplit, MovesPanesWithTheirSlotsAndArranges) {
    const FrameCase& c = GetParam();
    PreviewRig rig;
    PreviewPainView container(rig.services);
    RecordingDelegate delegate;
    container.setDelegate(&delegate);
    container.setBounds({0, 0, 800, 600});
    container.setSplitMode(c.from);
    // Fills as many slots as the old mode has panes: one for mode 0, four for mode 5.
    rig.Fill(container, container.paneCount());
    // After the change these pointers serve for comparing addresses and are not followed, because
    // a pane that the new mode has no place for may be gone.
    std::vector<PreviewView*> old;
    for (int i = 0; i < container.paneCount(); ++i)
        old.push_back(container.getPreviewAtIndex(i));
    // The active pane decides which one moves to the front, so it is set last before the change
    // under test.
    container.setActivePreviewIndex(c.activeBefore);

    container.setSplitMode(c.to);

    // Stops the test on a wrong count, since the loop below indexes the row's frames and
    // panesFromOld by pane.
    ASSERT_EQ(container.paneCount(), static_cast<int>(c.frames.size()));
    for (int i = 0; i < container.paneCount(); ++i) {
        PreviewView* pane = container.getPreviewAtIndex(i);
        SCOPED_TRACE(i);
        if (c.panesFromOld[i] >= 0)
            EXPECT_EQ(pane, old[c.panesFromOld[i]]);
        else
            EXPECT_TRUE(std::find(old.begin(), old.end(), pane) == old.end());
        // A pane that moved must have been renumbered as well. In "FourToTwo", old pane 3 becomes
        // pane 0 and has to say 0.
        EXPECT_EQ(pane->previewIndex, i);
        EXPECT_EQ(pane->geometry().contentFrame, c.frames[i]);
    }
    for (size_t i = 0; i < c.slotsFromOld.size(); ++i)
        EXPECT_EQ(rig.Slot(static_cast<int>(i)), rig.slotImages[c.slotsFromOld[i]]) << "slot " << i;
    // Mode 1 makes the second pane of the pair active; the other two target modes in the table
    // make pane 0 active.
    EXPECT_EQ(container.getActivePreview(), container.getPreviewAtIndex(c.to == 1 ? 1 : 0));
    // An index equal to the pane count is already outside and gives null.
    EXPECT_EQ(container.getPreviewAtIndex(container.paneCount()), nullptr);
}

// Four panes become two with the last one active while another thread holds the image slots, and
// a change to one pane is posted meanwhile. The wait for the slots serves that change before any
// pane moves: the two panes are laid out as asked, each showing its own slot's image.
TEST(PreviewContainerSplitWait, PanesMoveWithTheirSlotsAfterWhatTheWaitServed) {
    // The application object must exist before events are posted to qApp and served by the wait.
    uitest::App();
    PreviewRig rig;
    PreviewPainView container(rig.services);
    rig.FourPanes(container, 3);
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::thread holder([&] {
        ImageController::Hold hold(rig.images);
        // Set after the hold has been taken. The main thread waits for this flag, so the split
        // change further down is sure to find the slots taken.
        held = true;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!held)
        std::this_thread::yield();
    // Both posted calls go to qApp and run in the order of posting: first the change to one pane,
    // then the release. The holder lets go after the release has run, so the wait inside the split
    // change has to serve events. If it did not, the flag would stay false and the test would
    // hang.
    QMetaObject::invokeMethod(
        qApp, [&container] { container.setSplitMode(0); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        qApp, [&released] { released = true; }, Qt::QueuedConnection);

    // Blocks on the slots and runs the posted change to one pane during the wait. Pane 3 was
    // active, so "F3" is the file that remains, and the change to two panes then has to start from
    // that single pane rather than from the four seen on entry.
    container.setSplitMode(3);
    holder.join();

    // The outer request wins over the one served during its wait: two panes in mode 3, with the
    // image of old slot 3 in slot 0 below pane 0.
    EXPECT_EQ(container.splitMode(), 3);
    ASSERT_EQ(container.paneCount(), 2);
    EXPECT_EQ(container.getPreviewAtIndex(0)->currentfileID(), "F3");
    EXPECT_EQ(rig.Slot(0), rig.slotImages[3]);
}

// Frames for bounds of 800 x 600 with gaps of 4. Across: 398 + 4 + 398 = 800, so the right column
// starts at 402. In the other direction the quarters are 298 high and start at -2 and 300, so the
// lower range ends at 296, 4 short of the next one.
const PreviewRect kQuarter0{0, 300, 398, 298}, kQuarter1{402, 300, 398, 298}, kQuarter2{0, -2, 398, 298},
    kQuarter3{402, -2, 398, 298}, kLeft{0, 0, 398, 600}, kRight{402, 0, 398, 600};

// In "FourToTwo" pane 3 is active: it moves to the front, old pane 0 follows, and the slots turn
// from 0, 1, 2, 3 to 3, 0, 1, 2. In "FourToBeforeAfter" pane 2 is active: its image fills slots 0
// and 1, old slots 0 and 1 move to 2 and 3, and the image of old slot 3 drops out. The second pane
// of that pair is old pane 3, reused.
INSTANTIATE_TEST_SUITE_P(
    Table, PreviewContainerSplit,
    ::testing::Values(
        FrameCase{"OneToFour", 0, 0, 5, {0, -1, -1, -1}, {0}, {kQuarter0, kQuarter1, kQuarter2, kQuarter3}},
        FrameCase{"FourToBeforeAfter", 5, 2, 1, {2, 3}, {2, 2, 0, 1}, {kLeft, kRight}},
        FrameCase{"FourToTwo", 5, 3, 3, {3, 0}, {3, 0, 1, 2}, {kLeft, kRight}}),
    [](const auto& info) { return std::string(info.param.name); });

// Pane 2 is active, so its file moves to pane 0 and is shown in both. The second pane is old pane
// 3, which showed "F3" before and must have taken over the new file.
TEST(PreviewContainer, BeforeAfterShowsPaneZerosFileInBothPanes) {
    PreviewRig rig;
    PreviewPainView container(rig.services);
    rig.FourPanes(container, 2);
    container.setSplitMode(1);
    PreviewView* before = container.getPreviewAtIndex(0);
    PreviewView* after = container.getPreviewAtIndex(1);
    EXPECT_EQ(before->currentfileID(), "F2");
    EXPECT_EQ(after->currentfileID(), "F2");
    // Images differ in width from slot to slot, so equal sizes show that the second pane dropped
    // its 112 pixel wide picture for the 96 pixel wide one of "F2".
    EXPECT_EQ(after->shownImage().size(), before->shownImage().size());
    EXPECT_FALSE(before->overlays().beforeMarkHidden);
    EXPECT_FALSE(after->overlays().afterMarkHidden);
    EXPECT_TRUE(after->isActive());
}

TEST(PreviewContainer, BeforeAfterWithEmptySlotZeroShowsNothingInTheAfterPane) {
    PreviewRig rig;
    PreviewPainView container(rig.services);
    container.setBounds({0, 0, 800, 600});
    container.setSplitMode(3);
    rig.Fill(container, 2);
    // Slot and pane are emptied together so that they agree before the mode changes. Slot 1 still
    // holds the image of "F1" at this point.
    rig.images.SetImageInfo(0, nullptr);
    container.getPreviewAtIndex(0)->clearImageData();
    container.setSplitMode(1);
    PreviewView* after = container.getPreviewAtIndex(1);
    // The second slot takes over what slot 0 has, even when that is nothing: the image of "F1"
    // must be gone from the slot, and its picture and file id from the pane.
    EXPECT_EQ(rig.Slot(1), nullptr);
    EXPECT_TRUE(after->shownImage().isNull());
    EXPECT_TRUE(after->currentfileID().empty());
    EXPECT_FALSE(after->isShowEnableImage());
}

TEST(PreviewContainer, SameModeAgainSendsNothing) {
    PreviewRig rig;
    PendingHost host;
    PreviewPainView container(rig.services, &host);
    RecordingDelegate delegate;
    container.setDelegate(&delegate);
    container.setBounds({0, 0, 800, 600});
    container.setSplitMode(3);
    PreviewView* pane0 = container.getPreviewAtIndex(0);
    // The baseline is taken after the first change, which does arrange the panes and may report a
    // selection. What counts is that the second, equal request adds nothing to either.
    int placements = host.placements;
    delegate.selected.clear();
    container.setSplitMode(3);
    EXPECT_EQ(host.placements, placements);
    EXPECT_TRUE(delegate.selected.empty());
    EXPECT_EQ(container.getPreviewAtIndex(0), pane0);
}

TEST(PreviewContainer, ChangeDuringAnimationIsArrangedWhenItEnds) {
    PreviewRig rig;
    PendingHost host;
    PreviewPainView container(rig.services, &host);
    RecordingDelegate delegate;
    container.setDelegate(&delegate);
    container.setBounds({0, 0, 800, 600});
    // Makes the next split change ask the host for an animated arrangement, whose callback the
    // host then keeps.
    container.isAnimation = true;
    container.setSplitMode(3);
    ASSERT_TRUE(host.pending);
    EXPECT_TRUE(container.isLayoutAnimating());
    // The callback is taken out of the host, so that a further animated arrangement could not
    // replace it before the test runs it.
    auto first = std::move(host.pending);
    // A moved-from std::function may still hold something, so it is emptied explicitly.
    host.pending = nullptr;

    // A change in the middle of the animation creates its panes at once but leaves the arranging
    // for later: the new fourth pane still has the whole bounds of 800 x 600 as its frame.
    container.setSplitMode(5);
    EXPECT_EQ(container.paneCount(), 4);
    EXPECT_EQ(container.getPreviewAtIndex(3)->geometry().contentFrame, (PreviewRect{0, 0, 800, 600}));

    // Ending the first animation reports one finish and lays out the four panes that have been
    // waiting. No animation may be running afterwards, so this second arrangement is made without
    // one.
    first();
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_FALSE(container.isLayoutAnimating());
    EXPECT_EQ(container.getPreviewAtIndex(3)->geometry().contentFrame, kQuarter3);
}

TEST(PreviewContainer, BeforeAfterPanesScrollAndZoomTogether) {
    PreviewRig rig;
    PreviewPainView container(rig.services);
    // Mode 2 stacks its two panes, which makes each 200 wide and (200 - 4) / 2 = 98 high.
    container.setBounds({0, 0, 200, 200});
    container.setSplitMode(0);
    rig.Fill(container, 1);
    container.setSplitMode(2);
    container.setScaleValue(1); // 4x: 256 x 192 in panes of 200 x 98
    PreviewView* pane0 = container.getPreviewAtIndex(0);
    PreviewView* pane1 = container.getPreviewAtIndex(1);
    EXPECT_EQ(pane0->currentScaleValue(), 1);
    EXPECT_EQ(pane1->currentScaleValue(), 1);
    // Without a document wider than the pane there would be nothing to scroll, and the comparisons
    // below would say nothing about the lock.
    ASSERT_GT(pane0->geometry().documentFrame.width, 200.0) << pane0->geometry().imageSize.width;
    // Scrolling is tried from both sides because either pane may lead. The points lie inside the
    // scrollable range: 256 - 200 = 56 across and 192 - 98 = 94 down.
    pane0->scrollClipTo({30, 40});
    EXPECT_EQ(pane1->geometry().clipBounds.origin(), (QuadPoint{30, 40}));
    pane1->scrollClipTo({10, 20});
    EXPECT_EQ(pane0->geometry().clipBounds.origin(), (QuadPoint{10, 20}));
}

TEST(PreviewContainer, TwoFilePanesScrollAlone) {
    PreviewRig rig;
    PreviewPainView container(rig.services);
    container.setBounds({0, 0, 200, 200});
    container.setSplitMode(3);
    rig.Fill(container, 2);
    // Each pane is zoomed by itself to 4x, giving 256 x 192 and 320 x 192 in panes 98 wide, so
    // both have room to scroll across.
    container.getPreviewAtIndex(0)->setScaleValue(1);
    container.getPreviewAtIndex(1)->setScaleValue(1);
    QuadPoint untouched = container.getPreviewAtIndex(1)->geometry().clipBounds.origin();
    container.getPreviewAtIndex(0)->scrollClipTo({30, 0});
    EXPECT_EQ(container.getPreviewAtIndex(0)->geometry().clipBounds.origin(), (QuadPoint{30, 0}));
    EXPECT_EQ(container.getPreviewAtIndex(1)->geometry().clipBounds.origin(), untouched);
    // Zooming through the container reaches the active pane 0 and leaves the other at step 1,
    // unlike in before/after, where both follow.
    container.setScaleValue(2);
    EXPECT_EQ(container.getPreviewAtIndex(0)->currentScaleValue(), 2);
    EXPECT_EQ(container.getPreviewAtIndex(1)->currentScaleValue(), 1);
}

// The commands of a pane's context menu (convert, copy, delete, profile and rating) act on that
// pane's file, not on the active pane's, and leave the active pane as it was.
TEST(PreviewContainer, MenuCommandsNameThePaneTheMenuWasOpenedOn) {
    // Asks the container for the file while the command is being relayed, which is when
    // menuPaneFileID names the menu's pane. Asking after the call would give the active pane's
    // file.
    struct MenuDelegate : PreviewPainViewDelegate {
        std::vector<std::string> files;
        void delegatePreviewPainConvertImage(PreviewPainView* c) override {
            files.push_back(c->menuPaneFileID());
        }
        void delegatePreviewPainSaveCopyImage(PreviewPainView* c) override {
            files.push_back(c->menuPaneFileID());
        }
        void delegatePreviewPainDeleteImage(PreviewPainView* c) override {
            files.push_back(c->menuPaneFileID());
        }
        void delegatePreviewPainProfileCopy(PreviewPainView* c) override {
            files.push_back(c->menuPaneFileID());
        }
        void delegatePreviewPainProfilePaste(PreviewPainView* c) override {
            files.push_back(c->menuPaneFileID());
        }
        void delegatePreviewPainCopyToCustomSettings(PreviewPainView* c) override {
            files.push_back(c->menuPaneFileID());
        }
        void delegatePreviewPainSetRating(PreviewPainView* c, int64_t) override {
            files.push_back(c->menuPaneFileID());
        }
        void delegatePreviewPainChangeRating(PreviewPainView* c, bool) override {
            files.push_back(c->menuPaneFileID());
        }
    };
    PreviewRig rig;
    PreviewPainView container(rig.services);
    MenuDelegate delegate;
    container.setDelegate(&delegate);
    container.setBounds({0, 0, 800, 600});
    container.setSplitMode(5);
    rig.Fill(container, 4);
    const int32_t active = container.activePreviewIndex();
    // Picks a pane that is sure not to be the active one, otherwise the two answers could not be
    // told apart.
    const int32_t other = active == 2 ? 3 : 2;
    PreviewView* pane = container.getPreviewAtIndex(other);
    // The container is called the way a pane calls its delegate. Eight commands are relayed, and
    // each must add one entry with the file of this pane.
    container.delegatePreviewViewConvertImage(pane);
    container.delegatePreviewViewSaveCopyImage(pane);
    container.delegatePreviewViewDeleteImage(pane);
    container.delegatePreviewViewProfileCopy(pane);
    container.delegatePreviewViewProfilePaste(pane);
    container.delegatePreviewViewCopyToCustomSettings(pane);
    container.delegatePreviewViewSetRating(pane, 3);
    container.delegatePreviewViewChangeRating(pane, true);
    const std::string file = "F" + std::to_string(other);
    // Compares the whole list, so a command that was not relayed, or was relayed twice, fails here
    // as well as a wrong file.
    EXPECT_EQ(delegate.files, std::vector<std::string>(8, file));
    EXPECT_EQ(container.activePreviewIndex(), active);
    // Outside a relay the active pane answers.
    EXPECT_EQ(container.menuPaneFileID(), "F" + std::to_string(active));
}

TEST(PreviewContainer, ClickInBeforeAfterMovesOnlyTheFocus) {
    PreviewRig rig;
    PreviewPainView container(rig.services);
    RecordingDelegate delegate;
    container.setDelegate(&delegate);
    container.setBounds({0, 0, 800, 600});
    container.setSplitMode(1);
    // The first pane of the pair. In mode 1 the second one is active from the start, and a click
    // must not change that.
    PreviewView* pane0 = container.getPreviewAtIndex(0);
    container.delegatePreviewViewSelected(pane0, 0);
    // Focus and active state part here: focus goes to the clicked pane 0, while pane 1 stays
    // active. The delegate still hears of the click, with the index of the clicked pane.
    EXPECT_TRUE(pane0->isFocus());
    EXPECT_FALSE(pane0->isActive());
    EXPECT_TRUE(container.getPreviewAtIndex(1)->isActive());
    EXPECT_FALSE(container.getPreviewAtIndex(1)->isFocus());
    EXPECT_EQ(delegate.selected, std::vector<int32_t>{0});
    EXPECT_EQ(container.activePreviewIndex(), 1);
    EXPECT_EQ(container.focusPreviewIndex(), 0);
}

TEST(PreviewContainer, ImageIndexOutsideThePanesIsRefused) {
    PreviewRig rig;
    PreviewPainView container(rig.services);
    container.setBounds({0, 0, 800, 600});
    container.setSplitMode(3);
    PLRImageInfo* image = NewImage(testsupport::EncodeJpeg(), 64, 48);
    // Decoded for this very image, so the index is the one thing wrong with the two calls below.
    const PreviewPicture picture = DecodePreviewPicture(rig.services, image, "F0", 0);
    // Two panes accept the indices 0 and 1. The first index past the end and a negative one are
    // both tried, and neither may end up in an existing pane.
    container.setImageDataAtIndex(image, 2, "F0", picture);
    container.setImageDataAtIndex(image, -1, "F0", picture);
    EXPECT_TRUE(container.getPreviewAtIndex(0)->currentfileID().empty());
    EXPECT_TRUE(container.getPreviewAtIndex(1)->currentfileID().empty());
    image->Release();
}

TEST(PreviewContainer, CropModeInstallsMonitorsAndMoveRemovesThem) {
    PreviewRig rig;
    PreviewPainView container(rig.services);
    container.setBounds({0, 0, 800, 600});
    container.setSplitMode(3);
    rig.Fill(container, 2);
    // The mode is set on the container but checked on pane 1, which shows that it reaches panes
    // other than the active one.
    container.setActionMode(kPreviewActionCropInitial);
    EXPECT_TRUE(container.getPreviewAtIndex(1)->hasEventMonitors());
    // Going from one crop mode to another must keep the monitors; going back to moving takes them
    // away along with the rotate view.
    container.setActionMode(kPreviewActionCropDrag);
    EXPECT_TRUE(container.getPreviewAtIndex(1)->hasEventMonitors());
    container.setActionMode(kPreviewActionMove);
    EXPECT_FALSE(container.getPreviewAtIndex(0)->hasEventMonitors());
    EXPECT_FALSE(container.getPreviewAtIndex(0)->geometry().rotateView.has_value());
}

// --- One pane ---------------------------------------------------------------------------------

TEST(PreviewPane, NullImageHidesTheStarsAndKeepsTheFile) {
    PreviewRig rig;
    // A pane works without a delegate, so tests that look at its own state pass null.
    PreviewView pane(rig.services, nullptr);
    PLRImageInfo* image = NewImage(testsupport::EncodeJpeg(), 64, 48);
    pane.setImageData(image, "F2", DecodePreviewPicture(rig.services, image, "F2", 0));
    EXPECT_FALSE(pane.overlays().ratingHidden);
    // "F2" was registered with a rating of 3, so the stars come from the registry and not from the
    // image.
    EXPECT_EQ(pane.overlays().rating, 3);
    EXPECT_EQ(pane.overlays().fileName, "F2.JPG");
    EXPECT_TRUE(pane.isShowEnableImage());
    // A null image clears the picture and hides the stars, but the id passed with it is not taken
    // over: the pane goes on naming "F2", not "F3".
    pane.setImageData(nullptr, "F3", {});
    EXPECT_TRUE(pane.overlays().ratingHidden);
    EXPECT_TRUE(pane.shownImage().isNull());
    EXPECT_FALSE(pane.isShowEnableImage());
    EXPECT_EQ(pane.currentfileID(), "F2");
    image->Release();
}

TEST(PreviewPane, UnknownFileShowsTheErrorAndUndecodableBytesMarkTheFile) {
    PreviewRig rig;
    RecordingDelegate delegate;
    PreviewPainView container(rig.services);
    container.setDelegate(&delegate);
    container.setBounds({0, 0, 400, 300});
    container.setSplitMode(0);
    PreviewView* pane = container.getPreviewAtIndex(0);
    PLRImageInfo* image = NewImage(testsupport::EncodeJpeg(), 64, 48);
    // The image itself decodes; what is missing is the file in the registry. The pane shows the
    // error for that, but does not count the picture as refused.
    pane->setImageData(image, "unknown", DecodePreviewPicture(rig.services, image, "unknown", 0));
    EXPECT_FALSE(pane->overlays().imgErrorHidden);
    EXPECT_FALSE(pane->isShowEnableImage());
    EXPECT_FALSE(pane->overlays().pictureRefused);

    // A hundred equal bytes are no JPEG, so this time the decoding itself fails, for a file that
    // the registry does know.
    testsupport::Bytes junk(100, 0x5a);
    PLRImageInfo* bad = NewImage(junk, 64, 48);
    pane->setImageData(bad, "F1", DecodePreviewPicture(rig.services, bad, "F1", 0));
    // The count is 1 after two failed attempts: the unknown file sent no such message, the
    // undecodable bytes did.
    EXPECT_EQ(delegate.noImage, 1);
    // The error picture stands in for the refused one until another image is shown.
    EXPECT_TRUE(pane->overlays().pictureRefused);
    pane->setImageData(image, "F1", DecodePreviewPicture(rig.services, image, "F1", 0));
    EXPECT_FALSE(pane->overlays().pictureRefused);
    EXPECT_TRUE(pane->isShowEnableImage());
    PLRFileInfo* info = rig.files.GetFileInfo("F1");
    // The mark on the file outlasts the good image shown in the meantime. GetFileInfo returns a
    // reference, hence the Release after it.
    EXPECT_EQ(info->m_previewUndecodable, 1);
    info->Release();
    bad->Release();
    image->Release();
}

TEST(PreviewPane, HeifDecodesThroughTheInnerImageOnceThenWarns) {
    PreviewRig rig;
    PLRFileInfo* heif = rig.AddFile("H", PLR_FILE_HEIF, 0);
    PLRImageInfo* inner = NewImage(testsupport::EncodeJpeg({.width = 80, .height = 60}), 80, 60);
    int loads = 0;
    // Stands in for the loader: it marks the file as loaded and puts the inner image into the slot
    // it is given. The mark is what keeps a later decode from calling it again.
    rig.services.loadInnerImage = [&](const std::string&, int32_t slot) {
        ++loads;
        heif->m_heifLoaded = 1;
        rig.images.SetImageInfo(slot, inner);
    };
    PreviewView pane(rig.services, nullptr);
    // Bytes that cannot be decoded as a HEIF, so a picture can come from the inner image alone.
    // The 80 x 60 seen below is the size of that JPEG.
    PLRImageInfo* container = NewImage(testsupport::Bytes(64, 0x11), 80, 60);
    pane.setImageData(container, "H", DecodePreviewPicture(rig.services, container, "H", 0));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(pane.shownImage().size(), QSize(80, 60));
    EXPECT_TRUE(pane.isShowEnableImage());

    // The same bytes a second time: the file is already marked as loaded, so the loader stays at
    // one call and the pane shows the warning instead of a picture.
    pane.setImageData(container, "H", DecodePreviewPicture(rig.services, container, "H", 0));
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(pane.overlays().unsupportWarningHidden);
    EXPECT_FALSE(pane.isShowEnableImage());
    container->Release();
    inner->Release();
    heif->Release();
}

// A HEIF of a few kilobytes that claims more pixels than the allocation limit allows, or decodes to
// more than it states, is not decoded: the pane shows its inner image. An inner image that is such
// a file itself shows nothing.
TEST(PreviewPane, AHeifLargerThanTheAllocationLimitShowsItsInnerImage) {
    // One file that openly states a huge size, followed by those that decode to more than they
    // state. The one named kInnerGrid is left out of the list.
    std::vector<testsupport::NamedHeif> files = {{"stated", testsupport::HugeHeifGrid()}};
    for (const testsupport::NamedHeif& file : testsupport::LyingHeifGrids()) {
        if (file.name != testsupport::kInnerGrid)
            files.push_back(file);
    }
    for (const testsupport::NamedHeif& file : files) {
        // Each file runs twice: once with a proper 80 x 60 JPEG inside, and once with the same
        // oversized file as its own inner image, which leaves nothing to show.
        for (bool innerLies : {false, true}) {
            SCOPED_TRACE(testing::Message() << file.name << (innerLies ? ", inner image too" : ""));
            PreviewRig rig;
            PLRFileInfo* heif = rig.AddFile("H", PLR_FILE_HEIF, 0);
            PLRImageInfo* inner =
                innerLies ? NewImage(file.bytes, 80, 60)
                          : NewImage(testsupport::EncodeJpeg({.width = 80, .height = 60}), 80, 60);
            rig.services.loadInnerImage = [&](const std::string&, int32_t slot) {
                heif->m_heifLoaded = 1;
                rig.images.SetImageInfo(slot, inner);
            };
            PreviewView pane(rig.services, nullptr);
            // The image states the huge size as well: 20480 x 20480 is over 419 million pixels,
            // against 80 x 60 for the inner one.
            PLRImageInfo* container = NewImage(file.bytes, 20480, 20480);
            pane.setImageData(container, "H", DecodePreviewPicture(rig.services, container, "H", 0));
            // A null QImage has the size 0 x 0, so this expectation means that no picture is shown
            // at all.
            EXPECT_EQ(pane.shownImage().size(), innerLies ? QSize(0, 0) : QSize(80, 60));
            EXPECT_EQ(pane.isShowEnableImage(), !innerLies);
            container->Release();
            inner->Release();
            heif->Release();
        }
    }
}

// The inner image is loaded while the picture is decoded, before any pane sees it; a picture decoded
// for another image is not shown, and the pane keeps what it shows.
TEST(PreviewPane, APictureOfAnotherImageLeavesThePaneAsItIs) {
    PreviewRig rig;
    PLRFileInfo* heif = rig.AddFile("H", PLR_FILE_HEIF, 0);
    PLRImageInfo* inner = NewImage(testsupport::EncodeJpeg({.width = 80, .height = 60}), 80, 60);
    // Its size of 100 x 50 differs from the inner image's 80 x 60, so the size tells which picture
    // the pane shows.
    PLRImageInfo* newer = NewImage(testsupport::EncodeJpeg({.width = 100, .height = 50}), 100, 50);
    PreviewView pane(rig.services, nullptr);
    int loads = 0;
    rig.services.loadInnerImage = [&](const std::string&, int32_t slot) {
        ++loads;
        heif->m_heifLoaded = 1;
        rig.images.SetImageInfo(slot, inner);
    };
    PLRImageInfo* container = NewImage(testsupport::Bytes(64, 0x11), 80, 60);
    // Decoding is a step of its own: the loader has run and the inner picture is ready before any
    // pane is involved. The picture remembers the image it was decoded for.
    const PreviewPicture picture = DecodePreviewPicture(rig.services, container, "H", 0);
    EXPECT_EQ(loads, 1);
    ASSERT_EQ(picture.innerPicture.size(), QSize(80, 60));
    pane.setImageData(newer, "F1", DecodePreviewPicture(rig.services, newer, "F1", 0));
    // The picture belongs to the HEIF and is offered together with another image. The pane refuses
    // it with false and keeps file, picture and state as they were.
    EXPECT_FALSE(pane.setImageData(newer, "F1", picture));
    EXPECT_EQ(pane.currentfileID(), "F1");
    EXPECT_EQ(pane.shownImage().size(), QSize(100, 50));
    EXPECT_TRUE(pane.isShowEnableImage());
    EXPECT_TRUE(pane.picture().of(newer));
    // The same picture is accepted as soon as it comes with the image it was decoded for, so a
    // refusal does not spoil it.
    EXPECT_TRUE(pane.setImageData(container, "H", picture));
    EXPECT_EQ(pane.shownImage().size(), QSize(80, 60));
    container->Release();
    newer->Release();
    inner->Release();
    heif->Release();
}

// Four panes with the first active; a change to one pane, posted while the last pane waits for a
// lock of the core, frees the other three (the rig has no timers to keep them for a moment).
struct FreedInAWait {
    PreviewRig rig;
    // Built from the rig's services and declared after the rig, so the panes go before the
    // registry and the slots they use.
    PreviewPainView container{rig.services};
    // Points into the container and dangles once the change to one pane has run. Tests use it for
    // the one call under test and not after Settle.
    PreviewView* last = nullptr;

    FreedInAWait() {
        uitest::App();
        rig.FourPanes(container, 0);
        // Pane 0 is active and survives the change to one pane; this is one of the three that it
        // frees.
        last = container.getPreviewAtIndex(3);
    }
    // Queues the change without running it. It runs when events are next served, which the tests
    // want to happen inside the call on the last pane.
    void PostSingleScreen() {
        QMetaObject::invokeMethod(
            qApp, [this] { container.setSplitMode(0); }, Qt::QueuedConnection);
    }
    // Whatever the wait left for later has run; the active pane alone is left.
    void Settle() {
        // Runs the posted change too if the call under test served no events, so the pane count
        // below holds in either case.
        QCoreApplication::processEvents();
        ASSERT_EQ(container.paneCount(), 1);
        EXPECT_EQ(container.getPreviewAtIndex(0)->currentfileID(), "F0");
    }
};

// A HEIF shown through its inner image looks its file up, whose wait may serve a change that frees
// the pane: the pane reads nothing of itself after the lookup.
TEST(PreviewPaneFreedInAWait, WhileItsInnerImageLoads) {
    FreedInAWait panes;
    PLRFileInfo* heif = panes.rig.AddFile("H", PLR_FILE_HEIF, 0);
    PLRImageInfo* inner = NewImage(testsupport::EncodeJpeg({.width = 80, .height = 60}), 80, 60);
    panes.rig.services.loadInnerImage = [&](const std::string&, int32_t slot) {
        heif->m_heifLoaded = 1;
        panes.rig.images.SetImageInfo(slot, inner);
    };
    PLRImageInfo* image = NewImage(testsupport::Bytes(64, 0x11), 80, 60);
    // Decoded before the change is posted, so that the waits of the decoding cannot serve it too
    // early and free the pane before its call.
    const PreviewPicture picture = DecodePreviewPicture(panes.rig.services, image, "H", 3);
    ASSERT_FALSE(picture.innerPicture.isNull());
    panes.PostSingleScreen();
    // The pane may be freed while this call is still running. The result is not checked; what
    // matters is that the call returns and the container is left with "F0" alone.
    panes.last->setImageData(image, "H", picture);
    panes.Settle();
    image->Release();
    inner->Release();
    heif->Release();
}

// The context menu looks up the file's rating under the registry's lock, whose wait may serve a
// change that frees the pane: the menu is made without reading the pane again.
TEST(PreviewPaneFreedInAWait, WhileItsMenuLooksUpTheRating) {
    FreedInAWait panes;
    panes.PostSingleScreen();
    // The model comes back by value, so it can still be read after the pane that made it is gone.
    const std::optional<PreviewMenuModel> menu = panes.last->menuWillOpen();
    panes.Settle();
    ASSERT_TRUE(menu);
    // "F3" is rated 4: the second of the rating items.
    ASSERT_GE(menu->ratingItems.size(), 6u);
    EXPECT_TRUE(menu->ratingItems[1].checked);
}

TEST(PreviewPane, ThumbnailIsDecodedSmallAndSizedAsTheFullImage) {
    PreviewRig rig;
    PreviewView pane(rig.services, nullptr);
    // Larger than the image in both directions, so the frame does not cut the picture off at the
    // 1:1 step.
    pane.setContentFrame({0, 0, 2048, 2048});
    pane.setScaleValue(4); // 1:1
    PLRImageInfo* image = NewImage(testsupport::EncodeJpeg({.width = 1024, .height = 768}), 1024, 768);
    pane.setThumbnailImageData(image, "F0", DecodeThumbnailPicture(image));
    // The thumbnail is decoded at half the size, 512 x 384 for 1024 x 768, and keeps the ratio of
    // 4:3. The stars stay hidden while a thumbnail is shown, although "F0" has a rating.
    EXPECT_EQ(pane.shownImage().size(), QSize(512, 384));
    EXPECT_TRUE(pane.overlays().ratingHidden);
    EXPECT_DOUBLE_EQ(pane.geometry().imageViewFrame.width, 256.0);
    image->Release();
}

// What a pane must show after being told its mode and its index in that mode. An empty areaImage
// stands for "no number" and is turned into the expected hidden flag by the test.
struct MarkCase {
    PreviewSplitMode mode;
    int32_t index;
    const char* areaImage; // empty: area number hidden
    bool before;
    bool after;
    bool active;
};

// Area numbers count from 1 while indices count from 0, so index 3 in mode 5 shows
// "PREVIEW_AREA4". In modes 1 and 2 the pair shows its before and after marks instead, and the
// second pane is the active one.
TEST(PreviewPane, SplitModeMarks) {
    const MarkCase cases[] = {
        {3, 0, "PREVIEW_AREA1", false, false, true},
        {4, 1, "PREVIEW_AREA2", false, false, false},
        {5, 3, "PREVIEW_AREA4", false, false, false},
        {1, 0, "", true, false, false},
        {2, 1, "", false, true, true},
        {0, 0, "", false, false, true},
    };
    PreviewRig rig;
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.index);
        PreviewView pane(rig.services, nullptr);
        pane.setPreviewSplitModeWithIndex(c.mode, c.index);
        const PreviewOverlays& o = pane.overlays();
        EXPECT_EQ(o.areaNumberHidden, std::string(c.areaImage).empty());
        // The image name is compared just for panes that show a number, because a hidden number
        // says nothing about the name left behind.
        if (!o.areaNumberHidden) {
            EXPECT_EQ(o.areaNumberImageName, c.areaImage);
        }
        EXPECT_EQ(!o.beforeMarkHidden, c.before);
        EXPECT_EQ(!o.afterMarkHidden, c.after);
        EXPECT_EQ(pane.isActive(), c.active);
        EXPECT_EQ(o.activeBarHidden, !c.active);
        // The focus border shows for an active pane except in the one-pane mode.
        EXPECT_EQ(o.activeBorderHidden, !c.active || c.mode == 0);
    }
    // Before/after with an index past the pair only hides the area number.
    PreviewView pane(rig.services, nullptr);
    // Gives the pane an area number and the active state first, so that the next call has
    // something to hide and something to leave alone.
    pane.setPreviewSplitModeWithIndex(3, 0);
    pane.setPreviewSplitModeWithIndex(1, 2);
    EXPECT_TRUE(pane.overlays().areaNumberHidden);
    EXPECT_TRUE(pane.overlays().beforeMarkHidden);
    EXPECT_TRUE(pane.overlays().afterMarkHidden);
    // Index 2 is neither of the pair, so the active state from the call before stays as it was.
    EXPECT_TRUE(pane.isActive());
}

// A ratio, an image size and the crop frame expected for them, in pixels of the image. Style 0
// leaves the ratio unused and frames the whole image.
struct CropCase {
    int64_t style, rw, rh;
    double w, h;
    PreviewRect expected;
};

// For 16:9 in 4000 x 3000 the full width fits: the height is 4000 * 9 / 16 = 2250, and centring
// gives y = (3000 - 2250) / 2 = 375. The ratio is not turned for an upright image: 3:2 in 4000 x
// 6000 gives 4000 x 2666.67 at y = 1666.67.
TEST(PreviewPane, CropSetUpCentresTheLargestFrameOfTheRatio) {
    const CropCase cases[] = {
        {1, 16, 9, 4000, 3000, {0, 375, 4000, 2250}},
        {1, 3, 2, 6000, 4000, {0, 0, 6000, 4000}},
        {1, 3, 2, 4000, 6000, {0, 6000.0 / 2 - 4000.0 / 3, 4000, 8000.0 / 3}},
        {1, 3, 2, 3000, 3000, {0, 500, 3000, 2000}},
        {0, 3, 2, 4000, 3000, {0, 0, 4000, 3000}},
    };
    for (const CropCase& c : cases) {
        PreviewRig rig;
        // The ratio goes into the configuration before the mode is entered, since entering the
        // initial crop mode is what sets the frame up.
        rig.config.CropStyle = c.style;
        rig.config.CropRatioWidth = c.rw;
        rig.config.CropRatioHeight = c.rh;
        PreviewView pane(rig.services, nullptr);
        pane.setContentFrame({0, 0, 400, 300});
        // Sets the image size in the geometry alone. The frame is computed from sizes, so no
        // pixels have to be decoded.
        pane.geometry().setImage({c.w, c.h}, 1.0);
        pane.setActionMode(kPreviewActionCropInitial);
        const PreviewRect& r = pane.getCropArea();
        EXPECT_NEAR(r.x, c.expected.x, 1e-6);
        EXPECT_NEAR(r.y, c.expected.y, 1e-6);
        EXPECT_NEAR(r.width, c.expected.width, 1e-6);
        EXPECT_NEAR(r.height, c.expected.height, 1e-6);
        EXPECT_TRUE(pane.overlays().ratingHidden);
        EXPECT_TRUE(pane.geometry().rotateView.has_value());

        pane.setActionMode(kPreviewActionCropAdjusted);
        pane.setActionMode(kPreviewActionMove);
        // Leaving records the mode that was left. Escape uses the same field to find its way back
        // from a drag.
        EXPECT_EQ(pane.prevActionMode, kPreviewActionCropAdjusted);
        EXPECT_FALSE(pane.geometry().rotateView.has_value());
        EXPECT_FALSE(pane.geometry().cropLayers.maskViewPresent);
        EXPECT_FALSE(pane.overlays().ratingHidden);
        pane.setActionMode(kPreviewActionMove); // harmless again
        EXPECT_FALSE(pane.isAngleAdjustMode());
        // Adjusting the angle is a state of the level modes: plain moving just before does not
        // count as one.
        pane.setActionMode(kPreviewActionLevelWaiting);
        EXPECT_TRUE(pane.isAngleAdjustMode());
    }
}

TEST(PreviewPane, CropSetUpTurnsATurnedImageBack) {
    PreviewRig rig;
    PreviewView pane(rig.services, nullptr);
    pane.setContentFrame({0, 0, 400, 300});
    pane.geometry().setImage({4000, 3000}, 1.0);
    // The angle is written directly into the geometry, as if the image had been turned earlier.
    pane.geometry().dAngle = 5.0;
    pane.setActionMode(kPreviewActionCropInitial);
    // Setting up a crop starts from an unturned image, so the 5 degrees must be gone and the frame
    // has to lie inside 4000 x 3000. The small tolerance allows for rounding.
    EXPECT_DOUBLE_EQ(pane.geometry().dAngle, 0.0);
    const PreviewRect& r = pane.getCropArea();
    EXPECT_GE(r.x, -1e-6);
    EXPECT_GE(r.y, -1e-6);
    EXPECT_LE(r.maxX(), 4000 + 1e-6);
    EXPECT_LE(r.maxY(), 3000 + 1e-6);
}

// Writes a short word for each message into one list, so a test checks which messages were sent
// and in what order. The zoom step is part of its word: going back to step 0 reads "scale0".
struct PaneMessages : PreviewViewDelegate {
    std::vector<std::string> sent;
    void delegatePreviewViewPushEnter(PreviewView*) override { sent.push_back("enter"); }
    void delegatePreviewViewConfirmCrop(PreviewView*, const PreviewRect&) override {
        sent.push_back("confirm");
    }
    void delegatePreviewViewAbortCropMode(PreviewView*) override { sent.push_back("abortCrop"); }
    void delegatePreviewViewCancelCropMode(PreviewView*) override { sent.push_back("cancelCrop"); }
    void delegatePreviewViewChangeScaleValue(PreviewView*, int32_t step) override {
        sent.push_back("scale" + std::to_string(step));
    }
    void delegatePreviewViewAbortAngleAdjust(PreviewView*) override { sent.push_back("abortAngle"); }
    void delegatePreviewViewNotifyCropSize(PreviewView*, const PreviewEvent&, const PreviewRect&) override {
        sent.push_back("cropSize");
    }
    void delegatePreviewViewUpdateAngle(PreviewView*, double) override { sent.push_back("angle"); }
    void delegatePreviewViewCancelRotation(PreviewView*) override { sent.push_back("cancelRotation"); }
    void delegatePreviewViewEscapeRotation(PreviewView*) override { sent.push_back("escapeRotation"); }
    void delegatePreviewViewOutOfRangeMouseUp(PreviewView*) override { sent.push_back("outOfRange"); }
};

// The state before Escape and what must follow from it. An empty list means that the pane handles
// the key without telling its delegate.
struct EscapeCase {
    PreviewActionMode mode;
    int32_t prevMode;
    // Whether an earlier crop frame exists to go back to. With one, Escape restores it; without
    // one, there is no frame to check afterwards.
    bool earlierFrame;
    std::vector<std::string> sent;
    PreviewActionMode after;
};

// Escape goes back one step at a time. From an adjusted frame without an earlier one, the zoom is
// reset, the crop is cancelled and the mode returns to the initial one. With an earlier frame just
// the zoom is reset, the mode stays and the old frame returns. A drag ends in the mode that came
// before it.
TEST(PreviewPane, EscapeActsByActionMode) {
    const EscapeCase cases[] = {
        {kPreviewActionCropInitial, 1, false, {"abortCrop"}, kPreviewActionCropInitial},
        {kPreviewActionCropDrag, kPreviewActionCropInitial, false, {}, kPreviewActionCropInitial},
        {kPreviewActionCropDrag, kPreviewActionCropAdjusted, true, {}, kPreviewActionCropAdjusted},
        {kPreviewActionCropAdjusted, 1, false, {"scale0", "cancelCrop"}, kPreviewActionCropInitial},
        {kPreviewActionCropAdjusted, 1, true, {"scale0"}, kPreviewActionCropAdjusted},
        {kPreviewActionRotateDrag,
         kPreviewActionCropInitial,
         false,
         {"escapeRotation"},
         kPreviewActionCropInitial},
        {kPreviewActionRotateDrag,
         kPreviewActionCropAdjusted,
         true,
         {"cancelRotation", "escapeRotation"},
         kPreviewActionCropAdjusted},
        {kPreviewActionLevelWaiting, 1, false, {"abortAngle", "cropSize"}, kPreviewActionLevelWaiting},
        {kPreviewActionLevelDrawing, 1, false, {"angle"}, kPreviewActionLevelWaiting},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.mode << " prev " << c.prevMode << " " << c.earlierFrame);
        PreviewRig rig;
        PaneMessages messages;
        PreviewView pane(rig.services, &messages);
        pane.setContentFrame({0, 0, 400, 300});
        pane.geometry().setImage({4000, 3000}, 1.0);
        // Enters crop mode the regular way, so that what its set-up creates exists before the
        // state is bent to the row's values.
        pane.setActionMode(kPreviewActionCropInitial);
        pane.setScaleValue(4);
        // Written past setActionMode on purpose: that call would run the mode's own set-up and
        // record a previous mode, while the row needs both values exactly as given.
        pane.geometry().actionMode = c.mode;
        pane.prevActionMode = c.prevMode;
        if (c.earlierFrame)
            pane.geometry().previusCropPath = {10, 10, 100, 100};
        // Drops whatever the preparation has sent, so that the list holds the answer to the key
        // alone.
        messages.sent.clear();
        // The arguments are the point, the key code (53 is Escape) and whether the key repeats.
        // False means that the pane used the event up; true passes it on.
        EXPECT_FALSE(pane.monitorKeyDown({{0, 0}, 53, false}));
        EXPECT_EQ(messages.sent, c.sent);
        EXPECT_EQ(pane.actionMode(), c.after);
        // The zoom was put at step 4 above, so 0 here shows that the pane reset it itself and did
        // not leave that to the delegate.
        if (c.mode == kPreviewActionCropAdjusted) {
            EXPECT_EQ(pane.currentScaleValue(), 0);
        }
        if (c.earlierFrame) {
            EXPECT_EQ(pane.getCropArea(), (PreviewRect{10, 10, 100, 100}));
        }
    }
}

TEST(PreviewPane, EscapeRepeatedOrWhileConfirmingPassesOn) {
    PreviewRig rig;
    PaneMessages messages;
    PreviewView pane(rig.services, &messages);
    pane.geometry().actionMode = kPreviewActionCropInitial;
    // Three reasons to pass Escape on are tried in turn: the key is a repeat, a crop is being
    // confirmed, or the pane is not in a crop or level mode. Nothing may be sent for any of them.
    EXPECT_TRUE(pane.monitorKeyDown({{0, 0}, 53, true}));
    EXPECT_TRUE(messages.sent.empty());
    pane.isCropConfirming = true;
    EXPECT_TRUE(pane.monitorKeyDown({{0, 0}, 53, false}));
    EXPECT_TRUE(messages.sent.empty());
    pane.geometry().actionMode = kPreviewActionMove;
    pane.isCropConfirming = false;
    EXPECT_TRUE(pane.monitorKeyDown({{0, 0}, 53, false}));
    EXPECT_TRUE(messages.sent.empty());
}

TEST(PreviewPane, ReturnConfirmsOnlyANonEmptyFrame) {
    PreviewRig rig;
    PaneMessages messages;
    PreviewView pane(rig.services, &messages);
    pane.geometry().actionMode = kPreviewActionCropAdjusted;
    // A width of 0 makes the frame empty even though its height is 50. The key is reported, but
    // nothing is confirmed.
    pane.geometry().cropPath = {10, 10, 0, 50};
    EXPECT_TRUE(pane.monitorKeyDown({{0, 0}, 36, false}));
    EXPECT_EQ(messages.sent, std::vector<std::string>{"enter"});
    EXPECT_FALSE(pane.isCropConfirming);
    // With an area to crop, the other key code sends "enter" first and then "confirm", and marks
    // the pane as confirming until the crop is done.
    pane.geometry().cropPath = {10, 10, 40, 50};
    EXPECT_TRUE(pane.monitorKeyDown({{0, 0}, 76, false}));
    EXPECT_EQ(messages.sent, (std::vector<std::string>{"enter", "enter", "confirm"}));
    EXPECT_TRUE(pane.isCropConfirming);
    // In a level mode the key is still reported, but it does not confirm the frame, although that
    // frame is not empty.
    pane.geometry().actionMode = kPreviewActionLevelWaiting;
    messages.sent.clear();
    pane.monitorKeyDown({{0, 0}, 36, false});
    EXPECT_EQ(messages.sent, std::vector<std::string>{"enter"});
}

// A held Return or Enter confirms the frame with its first press only; the repeats pass on.
TEST(PreviewPane, ARepeatedReturnConfirmsNothing) {
    for (const int key : {36, 76}) {
        SCOPED_TRACE(key);
        PreviewRig rig;
        PaneMessages messages;
        PreviewView pane(rig.services, &messages);
        pane.geometry().actionMode = kPreviewActionCropAdjusted;
        // A frame that a first press would confirm, so the repeat flag is the one thing that holds
        // the message back. Not even "enter" is sent.
        pane.geometry().cropPath = {10, 10, 40, 50};
        EXPECT_TRUE(pane.monitorKeyDown({{0, 0}, key, true}));
        EXPECT_TRUE(messages.sent.empty());
        EXPECT_FALSE(pane.isCropConfirming);
    }
}

TEST(PreviewPane, MouseUpOutsideThePaneIsReported) {
    PreviewRig rig;
    PaneMessages messages;
    PreviewView pane(rig.services, &messages);
    pane.setContentFrame({0, 0, 400, 300});
    // Inside the frame of 400 x 300 nothing is reported; at x = 450 the button was let go outside.
    // Both calls pass the event on, so the report takes nothing away from other receivers.
    EXPECT_TRUE(pane.monitorMouseUp({}, {100, 100}));
    EXPECT_TRUE(messages.sent.empty());
    EXPECT_TRUE(pane.monitorMouseUp({}, {450, 100}));
    EXPECT_EQ(messages.sent, std::vector<std::string>{"outOfRange"});
}

TEST(PreviewPane, EffectiveRating) {
    // A first value other than -1 is used as it is. With -1 there, a second value of -1 leaves the
    // result at -1, while a second value of 2 gives 0 and not 2.
    EXPECT_EQ(EffectiveRating(3, -1), 3);
    EXPECT_EQ(EffectiveRating(-1, -1), -1);
    EXPECT_EQ(EffectiveRating(-1, 2), 0);
}

// --- Picture ---------------------------------------------------------------------------------

TEST(PreviewPainWidgetPicture, TwoFilesSideBySide) {
    uitest::App();
    PreviewRig rig;
    // Puts the application's artwork in place of the rig's null pictures. This has to happen
    // before the widget is built from the services.
    rig.services.image = [](const std::string& name) { return UIUtility::image(name); };
    PreviewPainWidget widget(rig.services);
    widget.resize(800, 400);
    PreviewPainView& container = widget.container();
    container.setSplitMode(3);
    // One image lies wide and one stands upright, so the two panes have to fit them differently.
    testsupport::Bytes a = testsupport::EncodeJpeg({.width = 320, .height = 240});
    testsupport::Bytes b = testsupport::EncodeJpeg({.width = 240, .height = 320});
    PLRImageInfo* imageA = NewImage(a, 320, 240);
    PLRImageInfo* imageB = NewImage(b, 240, 320);
    rig.images.SetImageInfo(0, imageA);
    rig.images.SetImageInfo(1, imageB);
    container.setImageDataAtIndex(imageA, 0, "F0", DecodePreviewPicture(rig.services, imageA, "F0", 0));
    container.setImageDataAtIndex(imageB, 1, "F1", DecodePreviewPicture(rig.services, imageB, "F1", 1));
    // Brings the pane widgets up to date with their panes before the picture is taken.
    widget.refreshPanes();
    QImage shot = widget.grab().toImage();
    // The picture goes to the build folder if the variable is set, otherwise to the current
    // folder. It is there to be looked at; whether it could be saved is not checked.
    const char* dir = std::getenv("PELORIA_BUILD_DIR");
    std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : ".") / "preview_split3.png";
    shot.save(QString::fromStdString(out.string()));

    for (int i = 0; i < 2; ++i) {
        PreviewView* pane = container.getPreviewAtIndex(i);
        PreviewPaneWidget* paneWidget = widget.paneWidget(i);
        ASSERT_NE(paneWidget, nullptr);
        QPoint centre = paneWidget->geometry().center();
        QColor shown = shot.pixelColor(centre);
        // The image is centred in its pane, so the middle of the pane shows the middle of the
        // image. The tolerance of 24 per channel leaves room for the scaling.
        const QImage& decoded = pane->shownImage();
        QColor expected = decoded.pixelColor(decoded.width() / 2, decoded.height() / 2);
        EXPECT_NEAR(shown.red(), expected.red(), 24) << i;
        EXPECT_NEAR(shown.green(), expected.green(), 24) << i;
        EXPECT_NEAR(shown.blue(), expected.blue(), 24) << i;
    }
    // 800 less the gap of 4 leaves two panes of 398, the second one starting at 402. The full
    // height of 400 goes to both.
    EXPECT_EQ(widget.paneWidget(0)->geometry(), QRect(0, 0, 398, 400));
    EXPECT_EQ(widget.paneWidget(1)->geometry(), QRect(402, 0, 398, 400));
    imageA->Release();
    imageB->Release();
}

// Looks a file up as the registry does while another thread holds its lock: the main thread runs a
// slice of its event loop meanwhile. A lookup of the watched file runs `duringSlice` there.
struct SlicingLookup : PreviewFileLookup {
    std::string watched;
    // Mutable because the lookup is const but has to clear the function when it runs it.
    mutable std::function<void()> duringSlice;
    std::optional<PreviewFileFacts> GetFileFacts(const std::string& fileID) const override {
        if (fileID == watched && duringSlice) {
            // The function is taken out before it runs, so it runs once, and a lookup made from
            // inside it or from the events after it does not start it again.
            std::exchange(duringSlice, nullptr)();
            QCoreApplication::processEvents();
        }
        // The same facts for every file, as this test is about when a lookup happens and not about
        // what it returns.
        return PreviewFileFacts{2, -1, -1};
    }
};

// An arrangement resizes a pane's widget, and a split change that removes that very pane is
// posted. The resize sizes the pane with the factor set with its image, without a lookup that
// would serve the event loop under the arrangement; the change runs after it, and the removed
// widget goes.
TEST(PreviewPainWidgetLifetime, AResizeLooksNothingUpAndTheRemovedPaneGoesAfterIt) {
    uitest::WidgetApp();
    // Runs without and with timers, because the removed widget has to go in both set-ups.
    for (const bool timers : {false, true}) {
        SCOPED_TRACE(timers ? "with timers" : "without timers");
        PreviewRig rig;
        // Declared before the widget so that it outlives it, as the services hold just its
        // address.
        SlicingLookup lookup;
        rig.services.fileLookup = &lookup;
        if (timers)
            rig.services.timers = std::make_shared<QtMainThreadTimers>();
        PreviewPainWidget widget(rig.services);
        widget.resize(800, 600);
        widget.show();
        PreviewPainView& container = widget.container();
        container.setSplitMode(5);
        rig.Fill(container, 4);
        ASSERT_NE(widget.paneWidget(1), nullptr);
        // Turns null by itself when the widget is destroyed, so the loops below can ask for it
        // without touching freed memory.
        QPointer<PreviewPaneWidget> resized = widget.paneWidget(1);
        const QSize before = resized->size();
        // Set after the four panes have been laid out. Just the next change is animated, which
        // means that the resize comes from the event loop.
        container.isAnimation = true;
        container.setSplitMode(3);
        bool lookedUp = false;
        // Armed after filling, whose lookups are allowed. From here on a lookup of "F1" would be
        // noted, and would also post the change that removes the pane being resized.
        lookup.watched = "F1";
        lookup.duringSlice = [&] {
            lookedUp = true;
            QMetaObject::invokeMethod(
                &widget, [&container] { container.setSplitMode(0); }, Qt::QueuedConnection);
        };
        QElapsedTimer clock;
        clock.start();
        // Ends when the widget has a new size or is gone, and at the latest after five seconds, so
        // a missing resize fails the test instead of hanging it. The second loop shares the same
        // clock.
        while (!resized.isNull() && resized->size() == before && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(resized.isNull() || resized->size() != before)
            << "the arrangement resized the pane's widget";
        EXPECT_FALSE(lookedUp) << "the resize looked the pane's file up";
        // Posted now that a resize has been seen. One pane is left afterwards, so the watched
        // second pane must go while the event loop runs.
        QMetaObject::invokeMethod(
            &widget, [&container] { container.setSplitMode(0); }, Qt::QueuedConnection);
        while (!resized.isNull() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(resized.isNull()) << "the removed widget goes once its handlers returned";
        EXPECT_EQ(container.paneCount(), 1);
        // Hidden first: a shown window losing the widgets under the pointer makes Qt build a
        // desktop widget that outlives the test.
        widget.hide();
    }
}

// --- Pointer over the container ------------------------------------------------------------

struct PointerMessages : PreviewPainViewDelegate {
    std::vector<std::string> sent;
    void delegatePreviewPainNotifyCropSize(PreviewPainView*, const PreviewEvent&,
                                           const PreviewRect&) override {
        sent.push_back("crop size");
    }
    void delegatePreviewPainUpdateAngle(PreviewPainView*, double angle) override {
        // std::to_string writes six decimals, so an angle of zero reads "angle 0.000000" in the
        // expected lists.
        sent.push_back("angle " + std::to_string(angle));
    }
    void delegatePreviewPainMouseExited(PreviewPainView*) override { sent.push_back("exited"); }
};

// A shown container of one filled pane at the zoom step and in the action mode, whose messages
// are recorded from then on.
struct PointerRig {
    PreviewRig rig;
    // Comes after the rig whose services it uses. The messages come last and are destroyed first,
    // which is why the destructor takes the delegate away by hand.
    PreviewPainWidget widget{rig.services};
    PointerMessages messages;

    PointerRig(QSize size, PreviewActionMode mode, std::optional<int32_t> scale = std::nullopt) {
        widget.resize(size);
        widget.show();
        PreviewPainView& container = widget.container();
        container.setDelegate(&messages);
        container.setSplitMode(0);
        rig.Fill(container, 1);
        // The zoom is set before the crop mode, so the crop is set up on the zoomed pane.
        if (scale)
            container.setScaleValue(*scale);
        // The other crop and level modes build on what the initial crop mode sets up, so they are
        // entered through it. For plain moving this step is left out.
        if (mode != kPreviewActionMove)
            container.setActionMode(kPreviewActionCropInitial);
        container.setActionMode(mode);
        widget.refreshPanes();
        // Showing, filling and changing modes may send messages of their own, which do not belong
        // to the test.
        messages.sent.clear();
    }
    ~PointerRig() {
        // The widget outlives the messages member during destruction, and hiding it can still send
        // a leave message, so the delegate is removed first.
        widget.container().setDelegate(nullptr);
        // Hidden first: a shown window losing the widgets under the pointer makes Qt build a
        // desktop widget that outlives the test.
        widget.hide();
    }
    // The container keeps the address of the messages member, which a copy would not carry over.
    PointerRig(const PointerRig&) = delete;
    PointerRig& operator=(const PointerRig&) = delete;
};

TEST(PreviewPainWidgetPointer, MovesAndLeavingReachTheDelegateByActionMode) {
    uitest::App();
    struct Case {
        PreviewActionMode mode;
        std::vector<std::string> onMove;
        std::vector<std::string> onLeave;
    };
    // Moving the pointer reports a crop size in the crop modes, an angle while waiting for a level
    // line, and nothing in plain move mode. Leaving is reported except during a crop drag, which
    // goes on outside the pane.
    const Case cases[] = {
        {kPreviewActionMove, {}, {"exited"}},
        {kPreviewActionCropInitial, {"crop size"}, {"exited"}},
        {kPreviewActionCropDrag, {"crop size"}, {}},
        {kPreviewActionCropAdjusted, {"crop size"}, {"exited"}},
        {kPreviewActionLevelWaiting, {"angle 0.000000"}, {"exited"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode);
        PointerRig pointer(QSize(800, 600), c.mode);
        PointerMessages& messages = pointer.messages;
        PreviewPaneWidget* pane = pointer.widget.paneWidget(0);
        ASSERT_NE(pane, nullptr);
        const QPoint centre = pane->rect().center();
        // sendEvent delivers to exactly the widget it is given and looks for no child below the
        // pointer, so the test finds the child under the centre itself and converts the point to
        // it.
        QWidget* target = pane->childAt(centre);
        ASSERT_NE(target, nullptr);
        const QPoint at = target->mapFrom(pane, centre);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        EXPECT_EQ(messages.sent, c.onMove);

        messages.sent.clear();
        QEvent leave(QEvent::Leave);
        // Sent to the widget as a whole and not to the child, because leaving is a matter of the
        // container's tracked area.
        QApplication::sendEvent(&pointer.widget, &leave);
        EXPECT_EQ(messages.sent, c.onLeave);
    }
}

// The style's scroll bars stay shown and lie outside the tracked area: entering the zoomed pane's
// bar in crop mode reports the pointer gone instead of a crop size over the bar.
TEST(PreviewPainWidgetPointer, EnteringAZoomedPanesScrollBarLeavesTheTrackedArea) {
    uitest::App();
    // The picture of 256 x 192 is larger than the window of 200 x 150 in both directions, so both
    // scroll bars are needed.
    PointerRig pointer(QSize(200, 150), kPreviewActionCropInitial, 1); // 4x: 256 x 192
    // The scroll area shows its bars from the event loop.
    QCoreApplication::processEvents();
    PreviewPaneWidget* pane = pointer.widget.paneWidget(0);
    ASSERT_NE(pane, nullptr);
    auto* scroller = pane->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    QScrollBar* bar = scroller->horizontalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // Cleared after the event loop has run, since showing the bars may have sent messages.
    pointer.messages.sent.clear();

    const QPoint at = bar->rect().center();
    // The event takes the same point three times: in the bar, in its window and on the screen. All
    // three must agree, because a receiver may use any of them.
    QEnterEvent enter(at, bar->mapTo(bar->window(), at), bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &enter);
    EXPECT_EQ(pointer.messages.sent, std::vector<std::string>{"exited"});
}

// Scroll bars that lie over the content while they are shown.
class TransientScrollBars : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Answers the one hint that says whether bars lie over the content and passes the others on,
    // so that the rest of the look stays that of the wrapped style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_ScrollBar_Transient)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The pane's image area and the container's tracked area follow the style's scroll bars: bars the
// style keeps shown are left out of both from the start; once the style lays its bars over the
// content, the image area covers their bands and entering a bar is no longer leaving the tracked area.
TEST(PreviewPainWidgetPointer, TheTrackedAreasFollowTheStylesScrollBars) {
    uitest::App();
    // The application's style for this test; the process's other tests keep theirs.
    struct StyleKept {
        // The name is read before the style is changed. The guard is declared before the pointer
        // rig, so the old style returns after the rig's widget is gone.
        const QString name = QApplication::style()->name();
        ~StyleKept() { QApplication::setStyle(QStyleFactory::create(name)); }
    } kept;
    PointerRig pointer(QSize(200, 150), kPreviewActionCropInitial, 1); // 4x: 256 x 192
    QCoreApplication::processEvents();
    PreviewPaneWidget* pane = pointer.widget.paneWidget(0);
    ASSERT_NE(pane, nullptr);
    PreviewView* logic = pointer.widget.container().getPreviewAtIndex(0);
    ASSERT_NE(logic, nullptr);
    auto* scroller = pane->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    QScrollBar* bar = scroller->horizontalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // Clears the list, enters the bar at its centre and returns a copy of what was sent, so the
    // result does not change with later events.
    const auto enterBar = [&] {
        pointer.messages.sent.clear();
        const QPoint at = bar->rect().center();
        QEnterEvent enter(at, bar->mapTo(bar->window(), at), bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &enter);
        return pointer.messages.sent;
    };
    logic->content().updateTrackingAreas();
    // The kept bar takes its band from the image area, which moves the area's start from 0 to the
    // width of the bar.
    EXPECT_EQ(logic->content().imageArea().y, PreviewViewContentView::kLegacyScrollerWidth)
        << "kept bars are left out of the image area";

    // QApplication takes over the new style and the proxy takes over the style it wraps, so
    // neither is deleted here. The events that follow let the widgets take notice of the change.
    QApplication::setStyle(new TransientScrollBars(QStyleFactory::create(kept.name)));
    QCoreApplication::processEvents();
    logic->content().updateTrackingAreas();
    EXPECT_EQ(logic->content().imageArea().y, 0.0) << "bars over the content belong to the image area";
    const std::vector<std::string> sent = enterBar();
    // Counts just "exited" and does not compare the whole list, because entering a bar inside the
    // tracked area may well send other messages, such as a crop size.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "exited"), 0) << "the bar lies inside the tracked area";
}

TEST(PreviewPainWidgetPicture, UnsupportedFileShowsTheCentredWarningUntilHidden) {
    uitest::App();
    PreviewRig rig;
    rig.AddFile("H0", PLR_FILE_HEIF, 0)->Release();
    PreviewPainWidget widget(rig.services);
    widget.resize(600, 400);
    PreviewPainView& container = widget.container();
    container.setSplitMode(0);
    PreviewView* pane = container.getPreviewAtIndex(0);
    ASSERT_NE(pane, nullptr);
    // The warning needs no image; the file id is enough.
    pane->setUnsupportWarning(nullptr, "H0");
    widget.refreshPanes();
    const QImage shown = widget.grab().toImage();
    const char* dir = std::getenv("PELORIA_BUILD_DIR");
    shown.save(QString::fromStdString(
        (std::filesystem::path(dir != nullptr ? dir : ".") / "preview_unsupported.png").string()));

    const QImage warning = UIUtility::image("PREVIEW_UNSUPPORTED");
    // Without the artwork there would be no pixels to compare with.
    ASSERT_FALSE(warning.isNull());
    // QRect rounds its centre down: for 600 x 400 it is (299, 199). Adding (1, 1) gives the true
    // middle (300, 200), from which half the picture's size leads to its corner.
    const QPoint origin = widget.paneWidget(0)->geometry().center() -
                          QPoint(warning.width() / 2, warning.height() / 2) + QPoint(1, 1);
    int matching = 0;
    int opaque = 0;
    // Every fourth pixel in each direction is enough to recognise the picture.
    for (int y = 0; y < warning.height(); y += 4) {
        for (int x = 0; x < warning.width(); x += 4) {
            const QColor want = warning.pixelColor(x, y);
            // Translucent pixels are mixed with the background in the grab and cannot be compared
            // directly.
            if (want.alpha() != 255)
                continue;
            ++opaque;
            const QColor got = shown.pixelColor(origin + QPoint(x, y));
            if (std::abs(got.red() - want.red()) <= 8 && std::abs(got.green() - want.green()) <= 8 &&
                std::abs(got.blue() - want.blue()) <= 8)
                ++matching;
        }
    }
    // Asks for enough samples first, so that the share below means something. Of 200 opaque
    // samples, more than 180 would have to match.
    ASSERT_GT(opaque, 100);
    EXPECT_GT(matching, opaque * 9 / 10);

    pane->setHiddenUnsupportWarningView(true);
    widget.refreshPanes();
    const QImage hidden = widget.grab().toImage();
    // With the warning hidden and no image loaded, the middle of the pane shows the plain grey
    // background.
    EXPECT_EQ(hidden.pixelColor(widget.paneWidget(0)->geometry().center()), QColor(128, 128, 128));
}

TEST(PreviewPainWidgetPicture, TurningShowsTheLowQualityCopyUntilTheAngleSettles) {
    uitest::App();
    PreviewRig rig;
    PreviewPainWidget widget(rig.services);
    widget.resize(600, 400);
    // Shown, so that a picture lays nothing out again.
    widget.show();
    PreviewPainView& container = widget.container();
    container.setSplitMode(0);
    rig.Fill(container, 1);
    container.setActionMode(kPreviewActionCropInitial);
    PreviewView* pane = container.getPreviewAtIndex(0);
    ASSERT_TRUE(pane->geometry().rotateView.has_value());
    // A plain red copy in the size of the shown image, put in place of the real low-quality one.
    // Red in the grab then tells that the copy is being drawn and not the image itself.
    QImage copy(pane->shownImage().size(), QImage::Format_RGB32);
    copy.fill(Qt::red);
    pane->geometry().rotateImage = copy;
    const QPoint centre = widget.paneWidget(0)->geometry().center();
    widget.refreshPanes();
    widget.grab();
    // Turning by the smallest step keeps the centre on the image.
    // The mask may lie over it: red stays the strongest colour.
    const auto reddish = [](const QColor& c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
    pane->setRotate(0.5, true, true);
    EXPECT_TRUE(reddish(widget.grab().toImage().pixelColor(centre)));
    // Tells the pane that the angle has settled. From then on the image itself has to be drawn
    // again, so the red must be gone.
    pane->didChangedRotateValue();
    EXPECT_FALSE(reddish(widget.grab().toImage().pixelColor(centre)));
}
} // namespace

} // namespace PreviewPainView_test
