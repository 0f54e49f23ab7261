// The floating read-outs of the preview: the crop panel (width, height, angle and a help line)
// and the angle tooltip. Frameless tool windows above the main window; they take no input when
// asked to ignore the mouse.
#pragma once

#include "DialogController.h"

class QLabel;

// The help line's fit: the field keeps 2 points more than its text, and the window grows or
// shrinks by the text's difference to the old field width.
struct HelpTextFitResult {
    double fieldWidth;
    double windowWidth;
};
HelpTextFitResult HelpTextFit(double textWidth, double fieldWidth, double windowWidth);

// The angle caption's fit: a longer caption widens its label, pushes the value right and widens
// the window only by what the value would stick out; a shorter one changes nothing.
struct AngleCaptionFitResult {
    double labelWidth;
    double valueX;
    double windowWidth;
};
AngleCaptionFitResult AngleCaptionFit(double textWidth, double labelWidth, double valueX, double valueWidth,
                                      double windowWidth);

// What both tooltips share: the look and the mouse setting.
class TooltipWindowController : public DialogController {
public:
    void setIgnoresMouseEvents(bool ignore);

protected:
    std::unique_ptr<DialogWindow> makeTooltipWindow(const char* name);
    static void applyTextColor(QLabel* field, int level);
};

class CropAreaInfo : public TooltipWindowController {
public:
    QLabel* lblWidth() const { return m_lblWidth; }
    QLabel* txtWidth() const { return m_txtWidth; }
    QLabel* lblHeight() const { return m_lblHeight; }
    QLabel* txtHeight() const { return m_txtHeight; }
    QLabel* lblAngle() const { return m_lblAngle; }
    QLabel* txtAngle() const { return m_txtAngle; }
    QLabel* txtHelp() const { return m_txtHelp; }

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void windowDidLoad() override;

private:
    QLabel* m_lblWidth = nullptr;
    QLabel* m_txtWidth = nullptr;
    QLabel* m_lblHeight = nullptr;
    QLabel* m_txtHeight = nullptr;
    QLabel* m_lblAngle = nullptr;
    QLabel* m_txtAngle = nullptr;
    QLabel* m_txtHelp = nullptr;
};

class PLRAngleTooltipWnd : public TooltipWindowController {
public:
    QLabel* lblAngle() const { return m_lblAngle; }
    QLabel* txtAngle() const { return m_txtAngle; }

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void windowDidLoad() override;

private:
    QLabel* m_lblAngle = nullptr;
    QLabel* m_txtAngle = nullptr;
};
