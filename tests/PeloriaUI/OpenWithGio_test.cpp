// The open-with lists against the real GIO registry, over a private data folder with two
// applications for JPEG images and a default chosen in mimeapps.list.
#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Common/Localizer.h"
#include "Controller/OpenWithApplications.h"
#include "TempDir.h"
#include "UiTestApp.h"

namespace OpenWithGio_test {

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed when the statement ends. The script
// depends on this, as it is run later.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A minimal desktop entry. %U lets the application take a list of files, and the MimeType line
// agrees with the associations in mimeinfo.cache.
std::string Desktop(const std::string& name, const fs::path& exec) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec.string() +
           " %U\nMimeType=image/jpeg;\nNoDisplay=false\n";
}

class OpenWithGioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        uitest::App();
        ASSERT_TRUE(Localizer::Install());
    }
    void SetUp() override {
        // GIO reads these when it first looks at the application folders: this file runs in its own process.
        const fs::path data = dir / "data";
        record = dir / "args.txt";
        const fs::path script = dir / "record.sh";
        // The script writes each argument it gets on a line of its own to args.txt, which is how
        // the test learns what was launched.
        WriteText(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + "'\n");
        // Without the execute permission GIO could not start the script.
        fs::permissions(script, fs::perms::owner_all);
        WriteText(data / "applications" / "peloriatest-zeta.desktop", Desktop("zeta Viewer", script));
        WriteText(data / "applications" / "peloriatest-alpha.desktop", Desktop("Alpha Paint", script));
        // What update-desktop-database writes: GIO takes the type associations from it.
        WriteText(data / "applications" / "mimeinfo.cache",
                  "[MIME Cache]\nimage/jpeg=peloriatest-alpha.desktop;peloriatest-zeta.desktop;\n");
        WriteText(dir / "config" / "mimeapps.list",
                  "[Default Applications]\nimage/jpeg=peloriatest-zeta.desktop;\n");
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // The system folder stays in the search path beside the private one, so applications
        // installed on the machine may be listed too.
        setenv("XDG_DATA_DIRS", "/usr/share", 1);
        // The space in the name shows whether the path survives being turned into a URI and back.
        image = dir / "photo one.jpg";
        testsupport::WriteFile(image, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00});
    }

    testsupport::TempDir dir;
    fs::path record;
    fs::path image;
    GioAppRegistry registry;
};

TEST_F(OpenWithGioTest, ListsDefaultFirstAndLaunches) {
    EXPECT_EQ(registry.contentTypeOf(image.string()), "image/jpeg");
    OpenWithApplications open(
        registry,
        [&](const std::string&) {
            return std::optional<OpenWithFile>(OpenWithFile{image.string(), 2});
        },
        [] { return std::vector<std::string>{"1"}; }, "peloria.desktop", "/nonexistent/Peloria");
    // Keeps the two test applications and the separator and drops whatever else the machine offers
    // for JPEG, so the count of three holds on any system.
    std::vector<OpenWithMenuItem> items;
    for (auto& item : open.getOtherAppMenuItems(std::vector<std::string>{"1"}))
        if (item.appId.empty() || item.appId.rfind("peloriatest-", 0) == 0)
            items.push_back(item);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].appId, "peloriatest-zeta.desktop");
    EXPECT_EQ(items[0].title, "zeta Viewer " + Localizer::text("MENU_OPEN_FILES_DEFAULT"));
    EXPECT_TRUE(items[1].appId.empty());
    // Alpha Paint would come first by name; it is third because the default from mimeapps.list and
    // the separator precede it.
    EXPECT_EQ(items[2].title, "Alpha Paint");

    // The empty list makes the launch use the selection callback, which names "1"; the file
    // callback answers with the image for any id.
    ASSERT_TRUE(open.selectApplication(items[2].appId, {}));
    // The script runs in another process, so its output is polled for up to ten seconds. On a
    // timeout args is still empty and the comparison below fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string args;
    while (std::chrono::steady_clock::now() < deadline) {
        // Serves pending GLib events without blocking, so that work GIO left to the main loop can
        // go on.
        g_main_context_iteration(nullptr, FALSE);
        std::ifstream in(record);
        // The shell creates the file before printf fills it, so an existing but empty file means
        // keep waiting.
        if (std::getline(in, args) && !args.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // GIO hands a local file to the application as its path.
    EXPECT_EQ(args, image.string());
}

} // namespace

} // namespace OpenWithGio_test
