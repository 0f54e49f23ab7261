// The application for shown widgets, and pictures of widgets painted offscreen, written into the
// build tree's "screenshots" folder so that a person can look at them.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPointingDevice>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "Common/DarkPalette.h"
#include "DialogTestSupport.h"

namespace uitest {

// The styled application with its localisation; the pointing device, which a shown widget
// creates as a child of the application object, is kept out of the teardown at exit like the
// keyboard.
inline QApplication& WidgetApp() {
    QApplication& app = dialogtest::App();
    static QInputDevice* const pointer = [&app] {
        ApplyDarkFusionStyle(app);
        auto* device = const_cast<QPointingDevice*>(QPointingDevice::primaryPointingDevice());
        device->setParent(nullptr);
        return device;
    }();
    (void)pointer;
    return app;
}

inline std::string SaveWidgetPicture(QWidget& widget, const char* name) {
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const char* buildDir = std::getenv("PELORIA_BUILD_DIR");
    const QString folder = QString::fromUtf8(buildDir != nullptr ? buildDir : ".") + "/screenshots";
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path.toStdString();
}

} // namespace uitest
