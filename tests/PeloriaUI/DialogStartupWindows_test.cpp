// The start-up question after a crash while loading a folder, the two system warnings and the
// About window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "Common/DisplayPath.h"
#include "DialogTestSupport.h"
#include "Dialogs/DialogWindow.h"
#include "Dialogs/FolderLodingAlertWindowController.h"
#include "Dialogs/SystemAlertWindowControllers.h"
#include "Dialogs/VersionInformationWindowController.h"

namespace DialogStartupWindows_test {

namespace {

using dialogtest::App;

// Supplies the title and message while the dialog is being set up, so both are in place before the
// run starts. The components A, B and C are joined for display as "A > B > C".
class CrashDelegate : public FolderLodingAlertWindowControllerDelegate {
public:
    void didInitalized_AlertWindowController(FolderLodingAlertWindowController* sender) override {
        sender->window()->setWindowTitle(Localizer::text("ERROR_TITLE_MSG"));
        sender->setAlertMessageTextValue(
            FolderLodingAlertWindowController::folderMessage(JoinDisplayComponents({"A", "B", "C"})));
    }
};

TEST(DialogStartupFolderQuestion, AnswersAndMessage) {
    App();
    struct Case {
        const char* name;
        std::function<void(FolderLodingAlertWindowController&)> act;
        int32_t expected;
    };
    const Case cases[] = {
        {"Return",
         [](FolderLodingAlertWindowController& d) { dialogtest::TypeKey(d.window(), Qt::Key_Return); },
         DialogResultCancel},
        {"Escape",
         [](FolderLodingAlertWindowController& d) { dialogtest::TypeKey(d.window(), Qt::Key_Escape); },
         DialogResultCancel},
        {"OK", [](FolderLodingAlertWindowController& d) { d.btnOKConfirm()->click(); }, DialogResultOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the dialog, so it is destroyed after it and the pointer the dialog holds
        // stays valid for the dialog's whole life.
        CrashDelegate delegate;
        FolderLodingAlertWindowController dialog;
        dialog.setDelegate(&delegate);
        QString message;
        // Queued before doModal, which blocks. The message is read before the action because the
        // action ends the run; capturing locals by reference works since they outlive that call.
        QTimer::singleShot(0, [&] {
            message = dialog.alertMessageText()->text();
            c.act(dialog);
        });
        EXPECT_EQ(dialog.doModal(), c.expected);
        EXPECT_TRUE(message.contains("A > B > C")) << message.toStdString();
        EXPECT_EQ(dialog.window()->windowTitle(), Localizer::text("ERROR_TITLE_MSG"));
    }
}

TEST(DialogStartupWarnings, OpenCentredOnTheMainWindowAndCloseWithOk) {
    App();
    QWidget mainWindow;
    // Gives a centre of (429, 299), against which both warnings are measured.
    mainWindow.setGeometry(120, 60, 620, 480); // inside the offscreen screen
    mainWindow.show();
    SetDialogMainWindow(&mainWindow);
    // The two warnings are handled through their common base, so the caller passes in what
    // differs: how to reach the OK button and how to start the run. The getters capture nothing
    // and therefore convert to plain function pointers.
    auto centredAndClosed = [&](DialogController& controller, QPushButton* (*ok)(DialogController&),
                                std::function<void()> run) {
        QPoint centre;
        bool visible = false;
        // Position and visibility have to be noted during the run, since the OK click closes the
        // window. visible starts as false, so the check after the run also fails if this callback
        // never fired.
        QTimer::singleShot(0, [&] {
            centre = controller.window()->frameGeometry().center();
            visible = controller.window()->isVisible();
            ok(controller)->click();
        });
        run();
        EXPECT_TRUE(visible);
        EXPECT_NEAR(centre.x(), mainWindow.frameGeometry().center().x(), 2);
        EXPECT_NEAR(centre.y(), mainWindow.frameGeometry().center().y(), 2);
        EXPECT_FALSE(controller.window()->isVisible());
    };
    OSAlertWindowController os;
    centredAndClosed(
        os, [](DialogController& c) { return static_cast<OSAlertWindowController&>(c).btnOK(); },
        [&] { os.runModal(); });
    EXPECT_EQ(os.window()->windowTitle(), Localizer::text("WARN_TITLE_MSG"));
    EXPECT_EQ(os.textMessage()->text(), Localizer::text("ERROR_ALERT_MESSAGE_WARN_OS_10_15_2"));

    PhotoAppAccessDeniedWindowController photos;
    centredAndClosed(
        photos,
        [](DialogController& c) { return static_cast<PhotoAppAccessDeniedWindowController&>(c).btnOK(); },
        [&] { photos.runModal(); });
    EXPECT_EQ(photos.textMessage1()->text(), Localizer::text("ERROR_ALERT_MESSAGE_WARN_PERMISSIONS"));
    EXPECT_EQ(photos.textMessage2()->text(), Localizer::text("ERROR_ALERT_MESSAGE_WARN_PERMISSIONS2"));
    EXPECT_EQ(photos.btnOK()->text(), "OK");
    // mainWindow is about to be destroyed, so the dialogs must not keep pointing at it.
    SetDialogMainWindow(nullptr);
}

// The build number is appended to the short version with a dot: "1.2" and "3" become "Version
// 1.2.3". The text helper is static and needs no application object, so it is checked before
// App().
TEST(DialogAbout, VersionLineFromTheShortVersionAndTheBuildNumber) {
    EXPECT_EQ(VersionInformationWindowController::makeVersionText("1.2", "3"), "Version 1.2.3");
    App();
    VersionInformationWindowController about({"Peloria", "1.2", "3", "Copyright line"});
    about.window();
    EXPECT_EQ(about.productText()->text(), "Peloria");
    EXPECT_EQ(about.versionText()->text(), "Version 1.2.3");
    EXPECT_EQ(about.copyrightText()->text(), "Copyright line");
    EXPECT_EQ(about.licenseText()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

// The input mixes both line endings on purpose. Each must come out as a single CR LF, so an
// existing "\r\n" may not turn into "\r\r\n", and the final newline must not add an empty line.
// The first "\r\n" ends the JPEG sentence and the next five are the empty lines.
TEST(DialogAbout, LicenceTextIsTheJpegNoticeFiveEmptyLinesAndTheNoticesInCrLfLines) {
    const QString text = VersionInformationWindowController::makeLicenseText("first\nsecond\r\nthird\n");
    EXPECT_EQ(text, "this software is based in part on the work of the Independent JPEG Group\r\n"
                    "\r\n\r\n\r\n\r\n\r\n"
                    "first\r\nsecond\r\nthird\r\n");
}

TEST(DialogAbout, InstalledNoticesHoldEveryLinkedLibrary) {
    App();
    const QString notices = VersionInformationWindowController::installedNotices();
    ASSERT_FALSE(notices.isEmpty());
    // Searching for the whole heading, equals signs included, keeps a mere mention of a library
    // inside another notice from counting as its own section.
    for (const char* heading : {"==== OpenCV ====", "==== libjpeg-turbo ====", "==== Qt ====", "==== libheif ====",
                                "==== Highway ====", "==== libplist ====", "==== GLib and GIO ====", "==== Boost ====",
                                "==== libusb ====", "==== libudev ===="}) {
        EXPECT_TRUE(notices.contains(QString::fromLatin1(heading))) << heading;
    }
    // Notices: who holds the code and under which licence, not the packages' per-file records.
    EXPECT_TRUE(notices.contains("Intel Corporation"));
    EXPECT_TRUE(notices.contains("License: Apache-2.0 AND BSD-3-Clause"));
    EXPECT_FALSE(notices.contains("Files: "));
    EXPECT_FALSE(notices.contains("Format: https://"));
    // The full licence texts, not only their names, each shared one once.
    EXPECT_EQ(notices.count("TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION"), 1);
    // The version line is part of the search because licence texts mention each other by name;
    // only the title block has this line break and indentation. A count of exactly 1 fails both
    // when the text is missing and when it is repeated. The LGPL title does not contain "GNU
    // GENERAL", so the next check counts separately.
    EXPECT_EQ(notices.count("GNU LESSER GENERAL PUBLIC LICENSE\n                       Version 3"), 1);
    EXPECT_EQ(notices.count("GNU GENERAL PUBLIC LICENSE\n                       Version 3"), 1);
    EXPECT_TRUE(notices.contains("Redistribution and use in source and binary forms"));
    EXPECT_TRUE(notices.contains("Boost Software License - Version 1.0"));
    // OpenCV's notice comes before Qt's, in the order the window lists them.
    EXPECT_LT(notices.indexOf("==== OpenCV ===="), notices.indexOf("==== Qt ===="));

    // Built without arguments, the window shows the installed notices instead of values supplied
    // by a test.
    VersionInformationWindowController about;
    about.window();
    // toPlainText() separates lines with "\n" alone, so the expected text has no "\r" although
    // makeLicenseText produces CR LF. Again one line end and five empty lines come before the
    // first heading.
    const QString shown = about.licenseText()->toPlainText();
    EXPECT_TRUE(shown.startsWith("this software is based in part on the work of the Independent JPEG Group\n"
                                 "\n\n\n\n\n==== OpenCV ===="));
}

} // namespace

} // namespace DialogStartupWindows_test
