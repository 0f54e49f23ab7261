// The shape of the file the camera holds, as the before/after layout records it: the RAW size from
// the file registry and the Exif orientation from the file, over the real core and rawgen files.
#include <gtest/gtest.h>

#include "MainControllerTestSupport.h"

#include <filesystem>

#include "Controller/MainWindowSplitZoom.h"
#include "RawGen.h"

namespace mainwindowsplitzoom_test {

namespace {

using maincontrollertest::ControllerTest;

class SplitZoomSentFileTest : public ControllerTest {};

TEST_F(SplitZoomSentFileTest, SentFileShapeComesFromRegistryAndFile) {
    // Nothing sent yet.
    EXPECT_FALSE(SentFileShapeOf(controller).has_value());

    rawgen::OrwRecipe recipe = Convertible();
    recipe.width = 96;
    recipe.height = 64;
    recipe.orientation = 6;
    const std::string raw = AddRaw("P3000001.ORW", recipe);
    bool changed = false;
    ASSERT_EQ(controller.LoadImage(raw, 0, &changed, 0), 0);
    ASSERT_EQ(controller.GetSentFileID(), raw);

    std::optional<MainWindowSplitZoom::SentFileShape> shape = SentFileShapeOf(controller);
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(shape->width, 96);
    EXPECT_EQ(shape->height, 64);
    EXPECT_EQ(shape->rotation, 6);

    // A file that can no longer be read counts as upright.
    std::filesystem::remove(images.path / "P3000001.ORW");
    shape = SentFileShapeOf(controller);
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(shape->rotation, 1);
}

} // namespace

} // namespace mainwindowsplitzoom_test
