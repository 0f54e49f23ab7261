/*
 * Lays out two small floating read-outs at fixed positions and adapts the crop panel to the length
 * of its translated texts. Each loadWindow creates a frameless window and its labels; each
 * windowDidLoad then sets the captions and colours. The value labels are left without text for the
 * owner to fill through the accessors. The two fit functions are plain arithmetic on widths and
 * touch no widget.
 */
#include "CropAreaInfo.h"

#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "DialogWindow.h"

// A text 150.3 wide in a field of 220 and a window of 236 is rounded up to 151: the field becomes
// 153 and the window 236 + (151 - 220) = 167.
HelpTextFitResult HelpTextFit(double textWidth, double fieldWidth, double windowWidth) {
    const double width = std::ceil(textWidth);
    return {width + 2, windowWidth + (width - fieldWidth)};
}

AngleCaptionFitResult AngleCaptionFit(double textWidth, double labelWidth, double valueX, double valueWidth,
                                      double windowWidth) {
    const double width = std::ceil(textWidth);
    const double grow = width - labelWidth;
    // A caption of 60 in a label of 48 grows by 12 and moves a value at 56 to 68. With a value
    // width of 64 the value ends at 132, so a window of 120 becomes 132 while one of 167 stays as
    // it is.
    if (grow <= 0)
        return {labelWidth, valueX, windowWidth};
    const double valueX2 = valueX + grow;
    const double overhang = valueX2 + valueWidth - windowWidth;
    return {width, valueX2, overhang > 0 ? windowWidth + overhang : windowWidth};
}

namespace {
// Fixed positions of the crop panel's fields, in points.
constexpr int kRow = 18;
constexpr int kCaptionWidth = 48;
constexpr int kValueWidth = 64;

double TextWidth(const QLabel* label) {
    return QFontMetricsF(label->font()).horizontalAdvance(label->text());
}
} // namespace

void TooltipWindowController::setIgnoresMouseEvents(bool ignore) {
    DialogWindow* tooltip = window();
    tooltip->setAttribute(Qt::WA_TransparentForMouseEvents, ignore);
    // Qt hides a visible window when its flags change, so call this before showing the tooltip or
    // show it again afterwards.
    tooltip->setWindowFlag(Qt::WindowTransparentForInput, ignore);
}

std::unique_ptr<DialogWindow> TooltipWindowController::makeTooltipWindow(const char* name) {
    auto window = std::make_unique<DialogWindow>();
    window->setObjectName(name);
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    // Background 30 at 0.9 with a one-point dark-grey border.
    window->setStyleSheet(QStringLiteral("QDialog#%1 { background-color: rgba(30, 30, 30, 90%); "
                                         "border: 1px solid rgb(64, 64, 64); }")
                              .arg(QString::fromLatin1(name)));
    // Without this attribute the part-transparent background colour would not let the windows
    // behind show through.
    window->setAttribute(Qt::WA_TranslucentBackground);
    return window;
}

void TooltipWindowController::applyTextColor(QLabel* field, int level) {
    UIUtility::setClearBackgroundColor(field);
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, UIUtility::grayColor(level));
    field->setPalette(palette);
}

std::unique_ptr<DialogWindow> CropAreaInfo::loadWindow() {
    auto window = makeTooltipWindow("CropAreaInfo");
    QWidget* parent = window.get();
    auto place = [parent](int x, int y, int width) {
        QLabel* field = DialogWindow::makeTextField(parent, false);
        field->setGeometry(x, y, width, kRow);
        return field;
    };
    m_lblWidth = place(8, 6, kCaptionWidth);
    m_txtWidth = place(8 + kCaptionWidth, 6, kValueWidth);
    m_lblHeight = place(8, 6 + kRow, kCaptionWidth);
    m_txtHeight = place(8 + kCaptionWidth, 6 + kRow, kValueWidth);
    m_lblAngle = place(8, 6 + 2 * kRow, kCaptionWidth);
    m_txtAngle = place(8 + kCaptionWidth, 6 + 2 * kRow, kValueWidth);
    m_txtHelp = place(8, 6 + 3 * kRow, 220);
    // The width is the 220 of the help line plus 8 on either side; the height is four rows of 18
    // plus 6 above and below, 84 in all.
    window->resize(236, 6 + 4 * kRow + 6);
    return window;
}

void CropAreaInfo::windowDidLoad() {
    DialogWindow* panel = window();
    m_lblWidth->setText(Localizer::text("TOOLTIP_IMAGE_CROP_W"));
    m_lblHeight->setText(Localizer::text("TOOLTIP_IMAGE_CROP_H"));
    m_lblAngle->setText(Localizer::text("TOOLTIP_ANGLE"));
    m_txtHelp->setText(Localizer::text("TOOLTIP_IMAGE_CROP_HELPMSG"));

    const HelpTextFitResult help = HelpTextFit(TextWidth(m_txtHelp), m_txtHelp->width(), panel->width());
    // The fit yields whole numbers from whole widget widths, so the casts here and below lose
    // nothing.
    m_txtHelp->resize(static_cast<int>(help.fieldWidth), m_txtHelp->height());
    panel->resize(static_cast<int>(help.windowWidth), panel->height());

    // Must follow the help line's fit, which may have narrowed the panel: the caption's fit needs
    // the current panel width to tell whether the value would stick out.
    const AngleCaptionFitResult angle = AngleCaptionFit(TextWidth(m_lblAngle), m_lblAngle->width(),
                                                        m_txtAngle->x(), m_txtAngle->width(), panel->width());
    m_lblAngle->resize(static_cast<int>(angle.labelWidth), m_lblAngle->height());
    m_txtAngle->move(static_cast<int>(angle.valueX), m_txtAngle->y());
    panel->resize(static_cast<int>(angle.windowWidth), panel->height());

    for (QLabel* field : {m_lblWidth, m_txtWidth, m_lblHeight, m_txtHeight, m_lblAngle, m_txtAngle})
        applyTextColor(field, 192);
    applyTextColor(m_txtHelp, 120);
}

std::unique_ptr<DialogWindow> PLRAngleTooltipWnd::loadWindow() {
    auto window = makeTooltipWindow("PLRAngleTooltipWnd");
    m_lblAngle = DialogWindow::makeTextField(window.get(), false);
    m_lblAngle->setGeometry(8, 4, kCaptionWidth, kRow);
    m_txtAngle = DialogWindow::makeTextField(window.get(), false);
    m_txtAngle->setGeometry(8 + kCaptionWidth, 4, kValueWidth, kRow);
    window->resize(8 + kCaptionWidth + kValueWidth + 8, kRow + 8);
    return window;
}

void PLRAngleTooltipWnd::windowDidLoad() {
    m_lblAngle->setText(Localizer::text("TOOLTIP_ANGLE"));
    applyTextColor(m_lblAngle, 192);
    applyTextColor(m_txtAngle, 192);
}
