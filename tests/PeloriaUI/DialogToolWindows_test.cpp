// The crop panel's and the angle tooltip's fits, and the debug panel's texts.
#include <gtest/gtest.h>

#include <QLabel>
#include <QFontMetricsF>
#include <QStandardPaths>

#include <cmath>

#include "DialogTestSupport.h"
#include "Dialogs/CropAreaInfo.h"
#include "Dialogs/DebugWindow.h"
#include "Common/UIUtility.h"
#include "Dialogs/DialogWindow.h"

namespace DialogToolWindows_test {

namespace {

using dialogtest::App;

// The field becomes the text width rounded up plus 2, while the window moves by the rounded text
// width less the old field width, so the extra 2 never reaches the window. For text 260.2 in a
// field of 220 and a window of 236: 261 + 2 = 263 and 236 + (261 - 220) = 277.
TEST(DialogToolFits, HelpTextFitsItsFieldAndTheWindowFollows) {
    struct Case {
        const char* name;
        double text, field, window;
        HelpTextFitResult expected;
    };
    const Case cases[] = {
        {"shorter text narrows field and window", 150, 220, 236, {152, 166}},
        {"longer text widens both", 260.2, 220, 236, {263, 277}},
        {"fractional width rounds up", 219.1, 220, 236, {222, 236}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HelpTextFitResult fit = HelpTextFit(c.text, c.field, c.window);
        EXPECT_DOUBLE_EQ(fit.fieldWidth, c.expected.fieldWidth);
        EXPECT_DOUBLE_EQ(fit.windowWidth, c.expected.windowWidth);
    }
}

// A longer caption moves the value right by as much as the label grows, and the window grows only
// when the value's right edge passes it. With caption 80 over label 48 the value goes from 56 to
// 88, its right edge is 88 + 64 = 152, and a window of 130 becomes 152. At 236 the same kind of
// push leaves the window alone.
TEST(DialogToolFits, LongerAngleCaptionPushesTheValueAndWidensOnlyByTheOverhang) {
    struct Case {
        const char* name;
        double text, label, valueX, valueWidth, window;
        AngleCaptionFitResult expected;
    };
    const Case cases[] = {
        {"shorter caption changes nothing", 30, 48, 56, 64, 236, {48, 56, 236}},
        {"equal caption changes nothing", 48, 48, 56, 64, 236, {48, 56, 236}},
        {"longer caption inside the window", 60, 48, 56, 64, 236, {60, 68, 236}},
        {"longer caption past the edge", 80, 48, 56, 64, 130, {80, 88, 152}},
        {"fractional caption rounds up", 59.3, 48, 56, 64, 120, {60, 68, 132}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AngleCaptionFitResult fit = AngleCaptionFit(c.text, c.label, c.valueX, c.valueWidth, c.window);
        EXPECT_DOUBLE_EQ(fit.labelWidth, c.expected.labelWidth);
        EXPECT_DOUBLE_EQ(fit.valueX, c.expected.valueX);
        EXPECT_DOUBLE_EQ(fit.windowWidth, c.expected.windowWidth);
    }
}

TEST(DialogToolWindows, CropPanelCaptionsAndFittedHelpField) {
    App();
    CropAreaInfo info;
    info.window();
    EXPECT_EQ(info.lblWidth()->text(), Localizer::text("TOOLTIP_IMAGE_CROP_W"));
    EXPECT_EQ(info.lblHeight()->text(), Localizer::text("TOOLTIP_IMAGE_CROP_H"));
    EXPECT_EQ(info.lblAngle()->text(), Localizer::text("TOOLTIP_ANGLE"));
    EXPECT_EQ(info.txtHelp()->text(), Localizer::text("TOOLTIP_IMAGE_CROP_HELPMSG"));
    // Measured with the field's own font, so the expected width holds whatever font the machine
    // has. Rounding up and adding 2 repeats the rule of HelpTextFit.
    const int textWidth = static_cast<int>(
        std::ceil(QFontMetricsF(info.txtHelp()->font()).horizontalAdvance(info.txtHelp()->text())));
    EXPECT_EQ(info.txtHelp()->width(), textWidth + 2);
    EXPECT_TRUE(info.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(info.txtWidth()->palette().color(QPalette::WindowText), UIUtility::grayColor(192));
    EXPECT_EQ(info.txtHelp()->palette().color(QPalette::WindowText), UIUtility::grayColor(120));

    info.setIgnoresMouseEvents(true);
    EXPECT_TRUE(info.window()->testAttribute(Qt::WA_TransparentForMouseEvents));
    PLRAngleTooltipWnd angle;
    angle.window();
    EXPECT_EQ(angle.lblAngle()->text(), Localizer::text("TOOLTIP_ANGLE"));
}

TEST(DialogToolWindows, DebugPanelTexts) {
    App();
    // Set before the panel is built, so that standard paths looked up from then on point at Qt's
    // test locations and not at the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    QWidget parent;
    DebugWindow panel(&parent);
    EXPECT_EQ(panel.message(), "DEBUG Window");
    panel.messageClear();
    panel.appendFormat("%s", "a");
    panel.appendFormat("%s", "b");
    EXPECT_EQ(panel.message(), "ab");
    panel.setAppendString("c");
    EXPECT_EQ(panel.message(), "abc");
    // Unlike the append calls above, stringFormat replaces the text: the earlier "abc" is gone.
    panel.stringFormat("%d files", 3);
    EXPECT_EQ(panel.message(), "3 files");
    panel.setMessage("set");
    EXPECT_EQ(panel.messageView()->text(), "set");

    panel.hideWindow();
    // Read between the two calls, so the comparison below covers showWindow alone.
    const QPoint where = panel.pos();
    panel.showWindow();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.pos(), where);
}

} // namespace

} // namespace DialogToolWindows_test
