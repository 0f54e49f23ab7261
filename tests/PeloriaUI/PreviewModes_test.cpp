/*
 * Checks the zoom table, the stepping rules and the mode lookups that the preview pane builds on.
 * Step IDs run against the factors: a smaller ID is a larger zoom, so direction -1 zooms in and 1
 * zooms out, while ID 0 means fit.
 */
#include <gtest/gtest.h>

#include "Views/PreviewPain/PreviewModes.h"

namespace PreviewModes_test {

TEST(PreviewModesTest, StepIdsSitAtTheirIndexAndFitEndsTheTable) {
    for (int32_t id = 1; id <= 13; ++id)
        EXPECT_EQ(getScaleTblIndex(id), id - 1);
    // Fit has the lowest ID but the last place in the table, after the 13 fixed steps; IDs outside
    // 0 to 13 give -1.
    EXPECT_EQ(getScaleTblIndex(0), 13);
    EXPECT_EQ(getScaleTblIndex(14), -1);
    EXPECT_EQ(getScaleTblIndex(-5), -1);
}

TEST(PreviewModesTest, FactorsAreSinglePrecisionAndUnknownIdsFit) {
    // The factors are floats widened to double, so the expected value has to be built the same
    // way; the double 0.0933 would not compare equal.
    EXPECT_EQ(ZoomFactorOfStep(11), static_cast<double>(0.0933f));
    EXPECT_EQ(ZoomFactorOfStep(5), static_cast<double>(0.667f));
    EXPECT_EQ(ZoomFactorOfStep(1), 4.0);
    EXPECT_EQ(ZoomFactorOfStep(0), 0.0);
    EXPECT_EQ(ZoomFactorOfStep(14), 0.0);
    EXPECT_EQ(ZoomFactorOfStep(-5), 0.0);
}

TEST(PreviewModesTest, StepFromAFittedView) {
    struct Case {
        double fitted;
        int32_t direction;
        int32_t expected;
    };
    // The two ends differ. With no fixed factor above the fitted one (4.0 or 5.0, direction -1)
    // the result is 0, so the view stays fitted. Below the smallest factor either direction gives
    // 13.
    const Case cases[] = {
        {0.3, -1, 7}, {0.3, 1, 8}, {0.5, -1, 5},   {0.5, 1, 6},   {4.0, -1, 0},
        {5.0, -1, 0}, {4.0, 1, 1}, {0.03, -1, 13}, {0.03, 1, 13}, {0.05, 1, 13},
    };
    for (const Case& c : cases)
        EXPECT_EQ(adjustScaleValue(c.fitted, c.direction), c.expected) << c.fitted << " " << c.direction;
}

TEST(PreviewModesTest, StepFromAFixedStepStopsAtTheEndsAndNeverReachesFit) {
    EXPECT_EQ(StepFromFixedStep(4, -1), 3);
    EXPECT_EQ(StepFromFixedStep(4, 1), 5);
    EXPECT_EQ(StepFromFixedStep(1, -1), 1);
    EXPECT_EQ(StepFromFixedStep(13, 1), 13);
    EXPECT_EQ(StepFromFixedStep(13, -1), 12);
}

// A step above the bound gives the largest fixed step not above it; fit and steps within it stay.
TEST(PreviewModesTest, StepWithinABound) {
    struct Case {
        int32_t step;
        double largest;
        int32_t within;
    };
    // A bound of 0.0 means no bound, so step 4 stays. At 0.01 no factor is small enough, and the
    // smallest step, 13, is used.
    for (const Case& c :
         {Case{4, 0.0, 4}, Case{1, 0.875, 5}, Case{4, 0.875, 5}, Case{5, 0.875, 5}, Case{8, 0.875, 8},
          Case{kZoomStepFit, 0.875, kZoomStepFit}, Case{4, 1.0, 4}, Case{4, 0.5, 6}, Case{1, 0.01, 13}}) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " within " << c.largest);
        EXPECT_EQ(StepWithin(c.step, c.largest), c.within);
    }
}

TEST(PreviewModesTest, IdentifiersAndModeFamilies) {
    EXPECT_EQ(ActionModeFromIdentifier("zoomin"), 3);
    EXPECT_EQ(ActionModeFromIdentifier("zoomout"), 2);
    EXPECT_EQ(ActionModeFromIdentifier("move"), 4);
    EXPECT_EQ(ActionModeFromIdentifier(""), 4);
    // Matching is case-sensitive, and an unrecognised or empty identifier falls back to 4, the
    // value for "move".
    EXPECT_EQ(ActionModeFromIdentifier("ZoomIn"), 4);
    for (PreviewActionMode mode : {0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006})
        EXPECT_TRUE(IsCropActionMode(mode));
    for (PreviewActionMode mode : {1, 2, 3, 4})
        EXPECT_FALSE(IsCropActionMode(mode));
    EXPECT_EQ(PreviewPaneCount(0), 1);
    EXPECT_EQ(PreviewPaneCount(1), 2);
    EXPECT_EQ(PreviewPaneCount(4), 2);
    EXPECT_EQ(PreviewPaneCount(5), 4);
    // A split mode outside 0 to 5 has no panes at all, not a single one.
    EXPECT_EQ(PreviewPaneCount(-1), 0);
    EXPECT_EQ(PreviewPaneCount(6), 0);
}

} // namespace PreviewModes_test
