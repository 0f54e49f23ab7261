/*
 * Checks both ways of revealing files: a ShowItems call over D-Bus, and opening the parent folders
 * through a caller-supplied opener. The first test passes a connection that cannot open, so the
 * opener receives the folders. The second puts a stub service on the session bus and calls it
 * through a separate connection in the same process, so events must be processed before the stub's
 * record can be checked.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>

#include "Common/RevealInFileManager.h"
#include "UiTestApp.h"

namespace RevealInFileManager_test {

namespace {

// A file manager on the session bus that records its ShowItems calls.
class StubFileManager : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "ShowItems")
            return false;
        // Argument 0 holds the URI list; value(0) gives an empty list if the argument is absent.
        shown = message.arguments().value(0).toStringList();
        connection.send(message.createReply());
        return true;
    }
    QStringList shown;
};

TEST(RevealInFileManager, FallsBackToTheFoldersWithoutABus) {
    uitest::App();
    QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "reveal-none");
    std::vector<QUrl> opened;
    const FolderOpener opener = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    EXPECT_TRUE(
        RevealInFileManager({"/photos/a/one.ORW", "/photos/a/two.JPG", "/photos/b/three.ORW"}, none, opener));
    // Three paths give two URLs because the two files in /photos/a share one folder entry.
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("file:///photos/a"), QUrl("file:///photos/b")}));
    // With no paths the result is false, although this opener would report success.
    EXPECT_FALSE(RevealInFileManager({}, none, opener));
    QDBusConnection::disconnectFromBus("reveal-none");
}

// Runs under a private session bus (dbus-run-session); skipped without one.
TEST(RevealInFileManager, CallsShowItemsOnTheSessionBus) {
    uitest::App();
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus";
    QDBusConnection stubBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "reveal-stub");
    ASSERT_TRUE(stubBus.isConnected());
    StubFileManager stub;
    // The object goes up before the name, so whoever finds the service also finds its path.
    ASSERT_TRUE(stubBus.registerVirtualObject("/org/freedesktop/FileManager1", &stub));
    ASSERT_TRUE(stubBus.registerService("org.freedesktop.FileManager1"));

    bool fellBack = false;
    EXPECT_TRUE(RevealInFileManager({"/photos/a/one.ORW", "/photos/a/with space.JPG"},
                                    QDBusConnection::sessionBus(),
                                    [&](const QUrl&) { return fellBack = true; }));
    QElapsedTimer timer;
    timer.start();
    // Stops at the first recorded call, or after 5 seconds so that a lost call fails the
    // comparison below instead of hanging.
    while (stub.shown.isEmpty() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_FALSE(fellBack);
    EXPECT_EQ(stub.shown, (QStringList{"file:///photos/a/one.ORW", "file:///photos/a/with%20space.JPG"}));
    // The stub is a local, so its name and path are withdrawn before it is destroyed.
    stubBus.unregisterService("org.freedesktop.FileManager1");
    stubBus.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("reveal-stub");
}

} // namespace

} // namespace RevealInFileManager_test
