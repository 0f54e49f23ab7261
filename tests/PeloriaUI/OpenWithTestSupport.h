// Test aids for the open-with submenus: a registry of two JPEG viewers, the same registry held at a
// gate until the test lets it answer, and a widget's context menu driven from inside its own loop.
#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Controller/OpenWithApplications.h"

namespace openwithtest {

// Two viewers for JPEG files, one of them the default; launches are recorded.
class JpegViewers : public IAppRegistry {
public:
    std::vector<std::pair<std::string, std::vector<std::string>>>* launched = nullptr;
    std::string contentTypeOf(const std::string& path) override {
        return path.ends_with(".JPG") ? "image/jpeg" : "";
    }
    std::vector<AppRegistryEntry> applicationsForType(const std::string& type) override {
        if (type != "image/jpeg")
            return {};
        return {{"view.desktop", "Viewer", "/usr/bin/view", ""},
                {"paint.desktop", "Paint", "/usr/bin/paint", ""}};
    }
    std::optional<AppRegistryEntry> defaultForType(const std::string& type) override {
        if (type != "image/jpeg")
            return std::nullopt;
        return AppRegistryEntry{"view.desktop", "Viewer", "/usr/bin/view", ""};
    }
    bool launch(const std::string& appId, const std::vector<std::string>& uris) override {
        launched->emplace_back(appId, uris);
        return true;
    }
};

// The viewers, listed only once the test releases the gate. A lookup left waiting answers after a
// few seconds all the same, so that one made on the main thread fails the test instead of hanging it.
class GatedJpegViewers : public JpegViewers {
public:
    std::vector<AppRegistryEntry> applicationsForType(const std::string& type) override {
        std::unique_lock lock(m_mutex);
        m_gate.wait_for(lock, std::chrono::seconds(5), [this] { return m_open; });
        ++m_answered;
        return JpegViewers::applicationsForType(type);
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_gate.notify_all();
    }
    int answered() {
        std::lock_guard lock(m_mutex);
        return m_answered;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_gate;
    bool m_open = false;
    int m_answered = 0;
};

// Hands every call to a registry the test keeps, so that the test still reaches that one after
// whoever was given this has gone.
class ForwardingRegistry : public IAppRegistry {
public:
    explicit ForwardingRegistry(std::shared_ptr<IAppRegistry> target) : m_target(std::move(target)) {}
    std::string contentTypeOf(const std::string& path) override { return m_target->contentTypeOf(path); }
    std::vector<AppRegistryEntry> applicationsForType(const std::string& type) override {
        return m_target->applicationsForType(type);
    }
    std::optional<AppRegistryEntry> defaultForType(const std::string& type) override {
        return m_target->defaultForType(type);
    }
    bool launch(const std::string& appId, const std::vector<std::string>& uris) override {
        return m_target->launch(appId, uris);
    }

private:
    std::shared_ptr<IAppRegistry> m_target;
};

// The submenu's entries as they came ("---" for a separator) list both viewers, the default first,
// and the last one chosen launched Paint.
inline void ExpectViewersListedAndPaintLaunched(
    const QStringList& filled, const std::vector<std::pair<std::string, std::vector<std::string>>>& launched) {
    ASSERT_EQ(filled.size(), 3) << filled.join(", ").toStdString();
    EXPECT_TRUE(filled[0].startsWith("Viewer"));
    EXPECT_EQ(filled[2], "Paint");
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].first, "paint.desktop");
}

// The first action of the menu whose data is the tag.
inline QAction* Tagged(QMenu& menu, int tag) {
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && action->data().toInt() == tag)
            return action;
    return nullptr;
}

// Right-clicks the widget and runs the step inside the loop of the menu that opens (a menu shown
// with exec does not return before it closes) or on the next turn (one shown with popup); the menu
// is closed after the step. False when no menu opened. The step waits for the menu: events served
// while it is built (a busy lock's wait) turn the timer too.
inline bool WhileContextMenuOpen(QWidget& widget, const QPoint& at, const std::function<void(QMenu&)>& step) {
    bool opened = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &widget, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        poll.stop();
        opened = true;
        step(*menu);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &escape);
    });
    poll.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
    QCoreApplication::sendEvent(&widget, &event);
    // A menu shown with popup is up now, and the timer still to come.
    if (!opened)
        QCoreApplication::processEvents();
    poll.stop();
    return opened;
}

} // namespace openwithtest
