/*
 * Writes log lines through the debug log's functions and trace macros, closes the log, and reads
 * the file back as tab-separated columns to check them. The file is read only after the close.
 * Scope tracing is tested with two nested functions, whose entry, inner and exit lines show the
 * indentation, on one thread and on several at once. The last tests open the log themselves, to
 * cover a folder that does not exist and a second run on the same path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DebugLog.h"
#include "TempDir.h"

namespace debuglog_test {

namespace fs = std::filesystem;

namespace {

// The five tab-separated columns of one line.
struct LogLine {
    std::string stamp, location, thread, ticks, message;
};

std::vector<LogLine> ReadLog(const fs::path& path) {
    std::ifstream in(path);
    std::vector<LogLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        LogLine line;
        std::string* columns[] = {&line.stamp, &line.location, &line.thread, &line.ticks, &line.message};
        size_t start = 0;
        // The fifth column takes the rest of the line, tabs included, so a message such as ">>>",
        // tab, "outer text" stays whole. If a line has too few tabs, start moves to the end of the
        // text and the remaining columns come out empty.
        for (int i = 0; i < 5; ++i) {
            size_t tab = i < 4 ? text.find('\t', start) : std::string::npos;
            *columns[i] = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            start = tab == std::string::npos ? text.size() : tab + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

class PlrDebugLog : public ::testing::Test {
protected:
    void SetUp() override { DebugLogOpen(Path().c_str()); }
    void TearDown() override { DebugLogClose(); }
    fs::path Path() const { return dir_ / "PLR.log"; }
    // Closes before reading so the file is complete. TearDown closes a second time, so closing a
    // closed log has to be harmless.
    std::vector<LogLine> Close() {
        DebugLogClose();
        return ReadLog(Path());
    }

    testsupport::TempDir dir_;
};

void Inner() {
    PLR_TRACE();
    PLR_TRACE_LOG("inside inner");
}

// Each call writes six lines: its own entry, "inside outer", the three lines of Inner, and its own
// exit. The line counts expected in the tests rest on this.
void Outer() {
    PLR_TRACE_TEXT("outer text");
    PLR_TRACE_LOG("inside outer");
    Inner();
}

} // namespace

TEST_F(PlrDebugLog, ColumnsOfTickAndFreeLines) {
    // A start tick of 0 means a line without time: its ticks column is ten blanks. The function
    // returns the tick it was given, which lets a caller pass it on.
    EXPECT_EQ(DebugLogWrite("/src/Main.cpp", "Init", 12, 0, "free %d", 5), 0u);
    uint32_t start = DebugLogStartTick();
    EXPECT_EQ(DebugLogWrite("/src/Main.cpp", "Init", 7, start, "at start"), start);
    auto lines = Close();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].stamp.size(), 23u);
    EXPECT_EQ(lines[0].stamp[4], '/');
    EXPECT_EQ(lines[0].location.size(), 80u);
    // The source line number is right-aligned in five places: "Main.cpp", "   12", " - " and
    // "Init()" make the 22 characters compared.
    EXPECT_EQ(lines[0].location.substr(0, 22), "Main.cpp   12 - Init()");
    EXPECT_EQ(lines[0].thread.substr(0, 2), "0x");
    EXPECT_EQ(lines[0].ticks, "          ");
    EXPECT_EQ(lines[0].message, "free 5");
    EXPECT_EQ(lines[1].ticks, "0000000000");
    EXPECT_EQ(lines[1].message, "at start");
}

TEST_F(PlrDebugLog, FunctionNamesOfSixtyAndSixtyOneCharacters) {
    const std::string sixty(60, 'a');
    // 1 + 3 + 57 = 61 characters, one over the limit. The shortened name is "..." and the last 57,
    // which is 60 again, so the "b" and the three "c" must disappear.
    const std::string sixtyOne = "b" + std::string(3, 'c') + std::string(57, 'd');
    DebugLogWrite("f.cpp", sixty.c_str(), 1, 0, "x");
    DebugLogWrite("f.cpp", sixtyOne.c_str(), 1, 0, "x");
    DebugLogWrite("f.cpp", "A::B::Run", 1, 0, "x");
    DebugLogWrite("plain.cpp", "f", 1, 0, "x");
    auto lines = Close();
    ASSERT_EQ(lines.size(), 4u);
    // The location column is padded to 80 characters.
    auto padded = [](std::string text) {
        text.resize(80, ' ');
        return text;
    };
    EXPECT_EQ(lines[0].location, padded("f.cpp    1 - " + sixty + "()"));
    EXPECT_EQ(lines[1].location, padded("f.cpp    1 - ..." + std::string(57, 'd') + "()"));
    // Only the part after the last "::" is kept, so both qualifiers of A::B::Run are dropped.
    EXPECT_EQ(lines[2].location.substr(0, 19), "f.cpp    1 - Run() ");
    EXPECT_EQ(lines[3].location.substr(0, 19), "plain.cpp    1 - f(");
    EXPECT_EQ(GetSourceFileName("plain.cpp"), "plain.cpp");
    EXPECT_EQ(GetSourceFileName("/a/b/c.mm"), "c.mm");
    EXPECT_EQ(ShortenFunctionName("Outer::Inner::Method"), "Method");
    EXPECT_EQ(ShortenFunctionName("Method"), "Method");
}

TEST_F(PlrDebugLog, NestedScopesIndentAndUnwind) {
    Outer();
    DebugLogWrite("f.cpp", "after", 1, 0, "after");
    auto lines = Close();
    std::vector<std::string> messages;
    for (const LogLine& line : lines)
        messages.push_back(line.message);
    // Six lines from Outer and one written after it. The entry and exit of a scope stand at the
    // same depth and the lines between them two spaces deeper; "after" without indentation shows
    // that the depth returned to zero.
    ASSERT_EQ(messages.size(), 7u);
    EXPECT_EQ(messages[0], ">>>\touter text");
    EXPECT_EQ(messages[1], "  inside outer");
    EXPECT_EQ(messages[2], "  >>>\t");
    EXPECT_EQ(messages[3], "    inside inner");
    EXPECT_EQ(messages[4].substr(0, 6), "  <<<\t");
    EXPECT_EQ(messages[5].substr(0, 4), "<<<\t");
    EXPECT_NE(messages[5].find(" mSec"), std::string::npos);
    EXPECT_EQ(messages[6], "after");
    // The exit line carries the entry tick.
    EXPECT_EQ(lines[0].ticks, lines[5].ticks);
    EXPECT_NE(lines[0].ticks, "          ");
}

TEST_F(PlrDebugLog, ThreadsKeepSeparateIndentation) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i)
                Outer();
        });
    }
    for (auto& thread : threads)
        thread.join();
    auto lines = Close();
    // 4 threads, 50 calls each and 6 lines per call give 1200 lines, so none may be lost or split
    // when threads write together.
    ASSERT_EQ(lines.size(), 4u * 50u * 6u);
    for (const LogLine& line : lines) {
        if (line.message.find("inside inner") != std::string::npos) {
            // Always four spaces, whatever the other threads are doing. A depth shared between
            // threads would give other widths.
            EXPECT_EQ(line.message, "    inside inner");
        }
        if (line.message.find("inside outer") != std::string::npos) {
            EXPECT_EQ(line.message, "  inside outer");
        }
    }
}

TEST(PlrDebugLogClosed, MissingFolderWritesNothing) {
    testsupport::TempDir dir;
    fs::path path = dir / "ovdbg" / "PLR.log";
    DebugLogOpen(path.c_str());
    // The trace macros must run without effect when no log could be opened.
    Outer();
    // The given tick comes back even though nothing is written, so timing code works the same with
    // the log closed.
    EXPECT_EQ(DebugLogWrite("f.cpp", "f", 1, 42, "x"), 42u);
    DebugLogClose();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(dir / "ovdbg"));
}

TEST(PlrDebugLogClosed, ReopeningStartsANewLog) {
    testsupport::TempDir dir;
    fs::path path = dir / "PLR.log";
    DebugLogOpen(path.c_str());
    DebugLogWrite("f.cpp", "f", 1, 0, "first run");
    DebugLogClose();
    DebugLogOpen(path.c_str());
    DebugLogWrite("f.cpp", "f", 1, 0, "second run");
    DebugLogClose();
    auto lines = ReadLog(path);
    // One line only: opening an existing file discards the earlier run and does not append to it.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "second run");
}

} // namespace debuglog_test
