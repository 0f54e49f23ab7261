// What the tests of the real application on an X server share: an isolated home with a sample
// folder, the run of the application that pictures its window and quits, and the picture's checks.
#pragma once

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"

namespace xvfbapp {

namespace fs = std::filesystem;

inline bool HasXServer() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform != nullptr && std::string(platform) == "xcb" && std::getenv("DISPLAY") != nullptr;
}

template <typename Bytes> void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Pixels much brighter than the dark panes: the strokes of text.
inline int BrightPixels(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect box = area.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (QColor(image.pixel(x, y)).lightness() > 170)
                ++count;
    return count;
}

// A home with the logs' folder and a sample folder under Pictures, and a lock folder.
struct AppHome {
    testsupport::TempDir temp;
    fs::path home = temp / "home";
    fs::path samples = home / "Pictures" / "samples";
    fs::path lockRoot = temp / "lock";
    AppHome() {
        fs::create_directories(home / "Desktop" / "ovdbg");
        fs::create_directories(samples);
        fs::create_directories(lockRoot);
    }
    // Runs the application on the files until it is ready, pictures it and quits; the picture's
    // path. The picture goes to this run's own folder, so that runs of one build tree at once never
    // read each other's, and is then copied into the build tree's "screenshots" folder for a person.
    fs::path RunAndPicture(const std::string& pictureName, const std::string& arguments, int* status) const {
        const fs::path build = std::getenv("PELORIA_BUILD_DIR");
        const fs::path picture = temp / pictureName;
        const std::string command =
            "env HOME=" + home.string() + " XDG_DATA_HOME=" + (home / "data").string() +
            " XDG_CONFIG_HOME=" + (home / "config").string() + " PELORIA_LOCK_ROOT=" + lockRoot.string() +
            " PELORIA_QUIT_WHEN_READY=1 PELORIA_SCREENSHOT=" + picture.string() + " timeout 240 " +
            (build / "bin" / "Peloria").string() + " " + arguments;
        *status = std::system(command.c_str());
        const fs::path shown = build / "screenshots" / pictureName;
        const fs::path copy = shown.parent_path() / (temp.Path().filename().string() + "-" + pictureName);
        std::error_code ignored;
        fs::create_directories(shown.parent_path(), ignored);
        // Renamed into place whole: a reader of the folder never sees half a picture, nor an old
        // one when this run took none.
        if (fs::exists(picture) &&
            fs::copy_file(picture, copy, fs::copy_options::overwrite_existing, ignored))
            fs::rename(copy, shown, ignored);
        else
            fs::remove(shown, ignored);
        return picture;
    }
};

} // namespace xvfbapp
