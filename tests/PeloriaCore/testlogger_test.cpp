// The operation log with real files: which file exists when, the exact line of every event, and
// lines from many threads at once.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "TestLogger.h"

namespace testlogger_test {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps a '\r' in the line, where it would break the comparisons. A missing file gives
// no lines, just like an empty one.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Keeps the line ends that ReadLines strips, so that they can be checked too.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "YYYY/MM/DD hh:mm:ss.mmm": digits everywhere but at the separators.
bool IsStamp(const std::string& text) {
    const std::string form = "dddd/dd/dd dd:dd:dd.ddd";
    // With the length settled first, text[n] and the substr calls below stay in range.
    if (text.size() != form.size())
        return false;
    for (std::size_t n = 0; n < form.size(); ++n)
        if (form[n] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[n])) : text[n] != form[n])
            return false;
    // std::stoi cannot throw here, since the loop has found digits at these places.
    const int month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
    const int hour = std::stoi(text.substr(11, 2)), minute = std::stoi(text.substr(14, 2));
    // Only ranges are checked, not the calendar: 02/31 passes. Second 60 allows for a leap second.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 &&
           std::stoi(text.substr(17, 2)) <= 60;
}

// The line without its time stamp and comma; empty when the stamp is not there.
std::string Fields(const std::string& line) {
    // The length of the form in IsStamp; the two must change together.
    constexpr std::size_t kStampSize = 23;
    // A line of exactly 23 characters has no line[23] to compare, hence <=. The empty result
    // equals none of the expected texts, so a damaged stamp fails the tests too.
    if (line.size() <= kStampSize || !IsStamp(line.substr(0, kStampSize)) || line[kStampSize] != ',')
        return "";
    return line.substr(kStampSize + 1);
}

TestLogger::tagBatteryInfo Battery(int64_t body, int64_t bodyRatio, int64_t grip = 0, int64_t gripRatio = 0) {
    tagBATTERY_INFO info;
    info.bodyBatteryInfo = body;
    info.bodyBatteryRatio = bodyRatio;
    info.gripBatteryInfo = grip;
    info.gripBatteryRatio = gripRatio;
    TestLogger::tagBatteryInfo battery;
    battery.SetInfo(info);
    return battery;
}

// The initialiser of folder uses debug and that of path uses folder, so the declaration order must
// stay. Each test gets a new directory.
class TestLogFile : public ::testing::Test {
protected:
    testsupport::TempDir debug;
    fs::path folder = debug.Path() / "ovdbg";
    fs::path path = folder / "PLRTest_20240131_235958.log";

    // The logger does not create the folder and stays off without it, so it must exist before a
    // test constructs one.
    void SetUp() override { fs::create_directory(folder); }
};

} // namespace

TEST_F(TestLogFile, TimeStampHasTheFixedForm) {
    for (int n = 0; n < 20; ++n) {
        const std::string stamp = GetTestLogTimestamp();
        EXPECT_TRUE(IsStamp(stamp)) << stamp;
    }
}

TEST_F(TestLogFile, ExactLineOfEveryEvent) {
    TestLogger logger(path.string());
    const TestLogger::tagBatteryInfo none;
    // Body 1 with 80 is expected as "ボディ1:80%"; grip 13 is expected as "グリップ1:Charging", without
    // its ratio.
    const TestLogger::tagBatteryInfo battery = Battery(1, 80, 13, 0);
    // Building the table writes nothing; each lambda runs in the loop below, in row order and on
    // the same logger. Empty arguments keep their commas: a failed inquiry ends in "NG,,".
    const struct {
        const char* name;
        std::function<void()> write;
        std::string fields;
    } cases[] = {
        {"start", [&] { logger.LogAppStart(true); }, "APP_START,OK"},
        {"start failed", [&] { logger.LogAppStart(false); }, "APP_START,NG"},
        {"end", [&] { logger.LogAppEnd(true); }, "APP_END,OK"},
        {"inquiry failed", [&] { logger.LogCameraConnect(false, "", "", none); }, "DSC_CONNECT,NG,,"},
        {"connected without battery", [&] { logger.LogCameraConnect(true, "PX 10", "not written", none); },
         "DSC_CONNECT,OK,PX 10,"},
        {"connected", [&] { logger.LogCameraConnect(true, "PX 10", "", battery); },
         "DSC_CONNECT,OK,PX 10,ボディ1:80%&グリップ1:Charging"},
        {"disconnected", [&] { logger.LogCameraDisconnect(true, "PX 10", "", battery); },
         "DSC_DISCONNECT,OK,PX 10,,ボディ1:80%&グリップ1:Charging"},
        {"close failed", [&] { logger.LogCameraDisconnect(false, "PX 10", "", none); },
         "DSC_DISCONNECT,NG,PX 10,,"},
        {"second text written on disconnection", [&] { logger.LogCameraDisconnect(true, "PX 5", "x", none); },
         "DSC_DISCONNECT,OK,PX 5,x,"},
        {"folder with a comma", [&] { logger.LogSelectFolder(false, "/photos/a,b"); },
         "SELECT_FOLDER,NG,/photos/a,b"},
        {"folder", [&] { logger.LogSelectFolder(true, "/photos/2024"); }, "SELECT_FOLDER,OK,/photos/2024"},
        {"image, UTF-8 and quotes unescaped", [&] { logger.LogSelectImage(true, "/photos/写真 \"1\".ORW"); },
         "SELECT_IMAGE,OK,/photos/写真 \"1\".ORW"},
        {"preview without a library", [&] { logger.LogConversionPreview(false, "/photos/P1.ORW"); },
         "CONVERSION_PREVIEW,NG,/photos/P1.ORW,"},
        {"conversion", [&] { logger.LogConversionImage(true, "/photos/P1.ORW", "P1.jpg"); },
         "CONVERSION_IMAGE,OK,/photos/P1.ORW,,P1.jpg"},
        {"send failed", [&] { logger.LogConversionImage(false, "/photos/P1.ORW", ""); },
         "CONVERSION_IMAGE,NG,/photos/P1.ORW,,"},
        {"plain event", [&] { logger.WriteEvent("ANY", true); }, "ANY,OK"},
        {"plain event with detail", [&] { logger.WriteEventDetail("ANY", false, ""); }, "ANY,NG,"},
    };
    for (const auto& c : cases) {
        // Lines of earlier rows stay in the file, so each event is judged by the one line it adds.
        const std::size_t before = ReadLines(path).size();
        c.write();
        // Read while the logger is still alive: a line must be in the file as soon as the call
        // returns.
        const std::vector<std::string> lines = ReadLines(path);
        // Stops the test before lines.back() could be called on an empty vector.
        ASSERT_EQ(lines.size(), before + 1) << c.name;
        EXPECT_EQ(Fields(lines.back()), c.fields) << c.name << ": " << lines.back();
    }
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_F(TestLogFile, WithoutTheFolderNothingIsEverWritten) {
    // Must come before the logger is constructed, because that is when the log is found to be off.
    fs::remove(folder);
    TestLogger logger(path.string());
    logger.LogAppStart(true);
    logger.LogSelectFolder(true, "/photos");
    logger.LogConversionPreview(true, "/photos/P1.ORW");
    logger.LogConversionImage(true, "/photos/P1.ORW", "P1.jpg");
    EXPECT_FALSE(fs::exists(folder));
    // Not even once the folder appears: the log stays off for the whole run.
    fs::create_directory(folder);
    logger.LogAppEnd(true);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(TestLogFile, ALoggerOfTheSameNameStartsAnEmptyFile) {
    {
        // The inner block ends the first logger before the second one opens the same name.
        TestLogger first(path.string());
        first.LogAppStart(true);
    }
    ASSERT_EQ(ReadLines(path).size(), 1u);
    TestLogger second(path.string());
    EXPECT_TRUE(fs::exists(path));
    // The constructor alone creates the file and drops the old line, before any event is written.
    EXPECT_EQ(fs::file_size(path), 0u);
    second.LogAppStart(true);
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Fields(lines[0]), "APP_START,OK");
}

TEST_F(TestLogFile, ALineThatCannotBeOpenedIsDroppedAndLaterLinesWritten) {
    TestLogger logger(path.string());
    logger.LogAppStart(true);
    // Unlike the test without a folder, this logger started with one and is on; only the line
    // written while the folder is gone is lost.
    fs::remove_all(folder);
    logger.LogSelectFolder(true, "/lost");
    EXPECT_FALSE(fs::exists(folder));
    fs::create_directory(folder);
    // Finds the new folder by its path, so the file is opened again for the event. The first line
    // went with the old folder, which leaves one line.
    logger.LogAppEnd(true);
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Fields(lines[0]), "APP_END,OK");
}

TEST_F(TestLogFile, LinesFromEightThreadsNeverInterleave) {
    TestLogger logger(path.string());
    constexpr int kThreads = 8;
    constexpr int kLines = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&logger, t] {
            // Each thread has its own letter and length, from 3000 times 'a' to 3700 times 'h', so
            // a line mixed from two threads equals no expected text.
            const std::string detail(3000 + t * 100, static_cast<char>('a' + t));
            for (int n = 0; n < kLines; ++n) {
                // Each thread alternates 75 long and 75 short lines.
                if (n % 2 == 0)
                    logger.LogSelectImage(true, detail);
                else
                    logger.LogAppStart(false);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Nine texts are possible: one short line shared by the threads and eight long ones.
    std::set<std::string> expected = {"APP_START,NG"};
    for (int t = 0; t < kThreads; ++t)
        expected.insert("SELECT_IMAGE,OK," + std::string(3000 + t * 100, static_cast<char>('a' + t)));
    const std::vector<std::string> lines = ReadLines(path);
    // 8 * 150 = 1200; a lost or split line changes the count.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    for (const std::string& line : lines)
        ASSERT_EQ(expected.count(Fields(line)), 1u) << line.substr(0, 80);
}

} // namespace testlogger_test
