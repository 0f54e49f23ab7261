/*
 * Builds the application's palette and installs it together with the Fusion style. Surfaces get
 * dark greys and text light ones, with a single coloured highlight that carries black text.
 */
#include "DarkPalette.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include "UIUtility.h"

QPalette DarkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, UIUtility::grayColor(45));
    palette.setColor(QPalette::WindowText, UIUtility::grayColor(255));
    palette.setColor(QPalette::Base, UIUtility::grayColor(30));
    palette.setColor(QPalette::AlternateBase, UIUtility::grayColor(45));
    palette.setColor(QPalette::Button, UIUtility::grayColor(80));
    palette.setColor(QPalette::ButtonText, UIUtility::grayColor(255));
    palette.setColor(QPalette::Text, UIUtility::grayColor(255));
    palette.setColor(QPalette::BrightText, UIUtility::grayColor(255));
    palette.setColor(QPalette::ToolTipBase, UIUtility::grayColor(30));
    palette.setColor(QPalette::ToolTipText, UIUtility::grayColor(192));
    palette.setColor(QPalette::PlaceholderText, UIUtility::grayColor(128));
    palette.setColor(QPalette::Highlight, QColor(31, 235, 204));
    palette.setColor(QPalette::HighlightedText, UIUtility::grayColor(0));
    // The calls above set a role in every colour group, disabled included, so the disabled greys
    // have to come after them; set earlier, they would be overwritten with the enabled colours.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, UIUtility::grayColor(128));
    // Fusion etches disabled text with Light: white would make it look enabled on the dark menus.
    palette.setColor(QPalette::Disabled, QPalette::Light, UIUtility::grayColor(45));
    return palette;
}

void ApplyDarkFusionStyle(QApplication& app) {
    // The application takes ownership of the style object, so it is not deleted here.
    app.setStyle(QStyleFactory::create("Fusion"));
    app.setPalette(DarkPalette());
}
