/*
 * Exercises the debug log through its DEBUG_ calls and checks the files it leaves in temporary
 * folders. Most tests write a settings file with a chosen trace value, load it into the settings
 * singleton, start the log, write lines and read the result back. The trace value has to be loaded
 * before the log starts. Log and settings are process-wide, so teardown ends the one and deletes
 * the other to keep tests independent.
 */
#include "CDebugLogMac.h"
#include "RCNVSettingsClass.h"
#include "RCNVTestSupport.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace debuglog_test {

using namespace rcnvtest;

namespace {

const std::string kRule(112, '/');

// A library with its settings read from a test resources folder, and a log folder of its own.
class DebugLog : public ::testing::Test {
protected:
    // Declaration order matters: the override below is built from this folder's path, so the
    // folder must exist first, and it is destroyed after the override.
    TempDir resources;
    TempDir logs;
    ResourcesOverride override{resources.path};

    // Stays void because ASSERT_EQ needs a function without a return value.
    void UseTrace(int trace) {
        WriteText(resources.path / "rcnv_settings.ini", "[RCNV]\nRCNV_TRACE=" + std::to_string(trace) + "\n");
        RCNVSettingsClass::CreateInstance();
        ASSERT_EQ(RCNVSettingsClass::GetInstance()->ReadSettingsFile(), RCNV_OK);
    }
    fs::path LogFile() const { return logs.path / "RCNVAPILog.txt"; }
    // The number is padded to three digits, so Backup(1) is RCNVAPILog_001.txt.
    fs::path Backup(int number) const {
        char name[32];
        snprintf(name, sizeof name, "RCNVAPILog_%03d.txt", number);
        return logs.path / name;
    }
    void TearDown() override {
        DEBUG_EndLog();
        RCNVSettingsClass::DeleteInstance();
    }
};

// Eleven lines, the first and last of them empty. In a fresh file the first logged line is
// therefore lines[11].
std::vector<std::string> Header(int index) {
    return {"",
            kRule,
            "//",
            "//    File index = " + std::to_string(index),
            "//    RCNV debug log file",
            "//",
            kRule,
            "",
            "[Now time]",
            "           [Thread ID (Low uint16)]",
            ""};
}

// Sixteen upper-case hex digits with leading zeros: id 4660 gives 0000000000001234.
std::string ThreadIdText(long id) {
    char text[32];
    snprintf(text, sizeof text, "%016lX", id);
    return text;
}

} // namespace

TEST_F(DebugLog, WritesTheHeaderThenTimeStampedLinesWithTheCallingThread) {
    UseTrace(1);
    EXPECT_EQ(DEBUG_StartLog(nullptr, logs.path.c_str()), 1);
    EXPECT_TRUE(DEBUG_CheckLog());
    EXPECT_EQ(DEBUG_LOG("%s-->,value=%ld", "Probe", 1234567890123L), 1);
    std::string otherThread;
    // Joining before the file is read ensures that the worker's line is written and otherThread is
    // set, so neither needs a lock.
    std::thread([&] {
        otherThread = ThreadIdText(syscall(SYS_gettid));
        DEBUG_LOG("from a worker");
    }).join();

    std::vector<std::string> lines = ReadLines(LogFile());
    // Eleven header lines plus one line from each thread.
    ASSERT_EQ(lines.size(), 13u);
    std::vector<std::string> header(lines.begin(), lines.begin() + 11);
    EXPECT_EQ(header, Header(1));

    Stamped line;
    ASSERT_TRUE(ParseStamped(lines[11], line)) << lines[11];
    EXPECT_EQ(line.thread, ThreadIdText(syscall(SYS_gettid)));
    EXPECT_EQ(line.message, "Probe-->,value=1234567890123");
    // "s.mmm" below 10 seconds (0 included), "ss.mmm" from 10 on.
    EXPECT_TRUE(line.seconds.size() == 5 || (line.seconds.size() == 6 && line.seconds[0] != '0'))
        << "seconds below 10 have no leading zero: " << line.seconds;

    ASSERT_TRUE(ParseStamped(lines[12], line)) << lines[12];
    EXPECT_EQ(line.thread, otherThread);
    EXPECT_EQ(line.message, "from a worker");
}

TEST_F(DebugLog, AFolderWithATrailingSlashGetsTheFileDirectlyInside) {
    UseTrace(1);
    std::string folder = logs.path.string() + "/";
    DEBUG_StartLog(nullptr, folder.c_str());
    DEBUG_LOG("line");
    EXPECT_TRUE(fs::exists(LogFile()));
    // Exactly one entry also rules out a subfolder or a second file beside the log.
    EXPECT_EQ(std::distance(fs::directory_iterator(logs.path), fs::directory_iterator()), 1);
}

TEST_F(DebugLog, AnEmptyFolderMeansTheResourcesFolder) {
    UseTrace(1);
    DEBUG_StartLog(nullptr, "");
    DEBUG_LOG("line");
    EXPECT_TRUE(fs::exists(resources.path / "RCNVAPILog.txt"));
}

TEST_F(DebugLog, NothingIsWrittenWhileTheTraceSwitchIsOff) {
    UseTrace(0);
    // Starting reports 1 even with the trace off, so this result does not tell whether a log is
    // open.
    EXPECT_EQ(DEBUG_StartLog(nullptr, logs.path.c_str()), 1);
    EXPECT_FALSE(DEBUG_CheckLog());
    EXPECT_EQ(DEBUG_LOG("dropped"), 0);
    const unsigned char bytes[] = {1, 2, 3};
    EXPECT_EQ(DEBUG_LOG_WRITE_DATA(bytes, 3), 0);
    EXPECT_FALSE(DEBUG_SaveBinary(bytes, 3, "x.bin"));
    EXPECT_TRUE(fs::is_empty(logs.path));
}

TEST_F(DebugLog, ANegativeTraceSwitchOpensNoLogButStillAsksForFrameLines) {
    UseTrace(-1);
    DEBUG_StartLog(nullptr, logs.path.c_str());
    // The two answers part here: DEBUG_CheckLog says true for -1, yet DEBUG_LOG stores nothing and
    // returns 0.
    EXPECT_TRUE(DEBUG_CheckLog());
    EXPECT_EQ(DEBUG_LOG("dropped"), 0);
    EXPECT_TRUE(fs::is_empty(logs.path));
}

// No UseTrace here, so teardown also runs without a started log or a settings instance made by
// this test.
TEST_F(DebugLog, NoSettingsMeansNoFrameLines) {
    EXPECT_FALSE(DEBUG_CheckLog());
    EXPECT_EQ(DEBUG_LOG("dropped"), 0);
}

TEST_F(DebugLog, TheFirstStartContinuesAnEarlierFileAndTheSecondMovesItToBackupOne) {
    UseTrace(1);
    WriteText(LogFile(), "earlier run\n");
    DEBUG_StartLog(nullptr, logs.path.c_str());
    DEBUG_LOG("first");
    std::vector<std::string> lines = ReadLines(LogFile());
    // The earlier line is lines[0] and the header fills lines[1] to lines[11], which puts the
    // index text at 4 instead of 3 and "first" at 12.
    ASSERT_GE(lines.size(), 13u);
    EXPECT_EQ(lines[0], "earlier run");
    EXPECT_EQ(lines[4], "//    File index = 1");
    EXPECT_FALSE(fs::exists(Backup(1)));

    // The new file still appears in the first folder. The whole old file, earlier run included,
    // becomes backup 1, and the fresh one holds only a header whose index is 1 again.
    DEBUG_StartLog(nullptr, "/the/second/folder/is/ignored");
    EXPECT_EQ(ReadLines(Backup(1)), lines);
    lines = ReadLines(LogFile());
    std::vector<std::string> header(lines.begin(), lines.end());
    EXPECT_EQ(header, Header(1));
}

TEST_F(DebugLog, WithAllFiveBackupsTheOldestIsReplaced) {
    UseTrace(1);
    auto now = fs::file_time_type::clock::now();
    for (int number = 1; number <= 5; ++number) {
        WriteText(Backup(number), "backup " + std::to_string(number) + "\n");
        // Backup 3 is the oldest; the others are newer the higher their number.
        int ageHours = number == 3 ? 100 : 10 - number;
        // The ages come out as 9, 8, 100, 6 and 5 hours. Choosing by lowest or highest number, or
        // by newest time, would hit a backup other than 3. Times are set by hand because files
        // written in a row would be almost equally old.
        fs::last_write_time(Backup(number), now - std::chrono::hours(ageHours));
    }
    DEBUG_StartLog(nullptr, logs.path.c_str());
    DEBUG_LOG("the current file");
    // Read before the second start, which moves this content away.
    std::string current = ReadText(LogFile());

    DEBUG_StartLog(nullptr, logs.path.c_str());
    EXPECT_EQ(ReadText(Backup(3)), current);
    for (int number : {1, 2, 4, 5})
        EXPECT_EQ(ReadText(Backup(number)), "backup " + std::to_string(number) + "\n");
}

TEST_F(DebugLog, AFullFileRollsOverIntoTheFirstFreeBackupWithTheNextIndex) {
    UseTrace(1);
    WriteText(Backup(1), "taken\n");
    DEBUG_StartLog(nullptr, logs.path.c_str());
    // Long enough to fill the file quickly, yet short enough to stay below the 1023-byte line
    // limit tested further down.
    const std::string filler(900, 'x');
    int written = 0;
    // 2000 lines of 900 characters exceed 1048576 bytes well before the bound, so the count only
    // ends the loop when no roll-over happens.
    while (!fs::exists(Backup(2)) && written < 2000) {
        DEBUG_LOG("%s", filler.c_str());
        ++written;
    }
    ASSERT_TRUE(fs::exists(Backup(2))) << "no roll-over after " << written << " lines";
    EXPECT_GE(fs::file_size(Backup(2)), 1048576u);
    // Before the last line the file was still below 1048576 bytes, and one line adds less than
    // 1024.
    EXPECT_LT(fs::file_size(Backup(2)), 1048576u + 1024u) << "rolled over right after the line that crossed";
    EXPECT_EQ(ReadText(Backup(1)), "taken\n");
    // The line that crossed the limit went into the backup, so the new file has nothing but its
    // header.
    EXPECT_EQ(ReadLines(LogFile()), Header(2));

    DEBUG_LOG("after the roll-over");
    std::vector<std::string> lines = ReadLines(LogFile());
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_NE(lines[11].find("] after the roll-over"), std::string::npos);
}

TEST_F(DebugLog, HexDumpRows) {
    UseTrace(1);
    DEBUG_StartLog(nullptr, logs.path.c_str());
    unsigned char bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<unsigned char>(0x41 + i);
    // These three replace 'B', 'C' and 'D' with values outside printable ASCII, which the text
    // column shows as dots.
    bytes[1] = 0x1F;
    bytes[2] = 0x80;
    bytes[3] = 0xFF;
    EXPECT_EQ(DEBUG_LOG_WRITE_DATA(bytes, 20), 1);
    EXPECT_EQ(DEBUG_LOG_WRITE_DATA(bytes, 0), 1);
    EXPECT_EQ(DEBUG_LOG_WRITE_DATA(bytes, 65536), 1) << "only the low 16 bits of the length count";

    std::vector<std::string> lines = ReadLines(LogFile());
    // The 20 bytes give a heading and two rows. Both other calls give a heading alone, as 65536
    // has zero in its low 16 bits.
    ASSERT_EQ(lines.size(), 11u + 5u);
    const std::string heading = "\t +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F";
    EXPECT_EQ(lines[11], heading);
    EXPECT_EQ(lines[12], "0000 41 1F 80 FF 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  A...EFGHIJKLMNOP");
    // 4 offset digits, 16 times 3 for the bytes and 2 spaces make 54; the 16 text characters bring
    // it to 70.
    EXPECT_EQ(lines[12].size(), 70u);
    // The short row has 16 characters before its padding, so filling up to 54 keeps the text
    // column aligned with full rows.
    EXPECT_EQ(lines[13], "0010 51 52 53 54" + std::string(54 - 16, ' ') + "QRST");
    EXPECT_EQ(lines[14], heading);
    EXPECT_EQ(lines[15], heading);
}

TEST_F(DebugLog, AnOverlongLineIsCutAtACharacterBoundary) {
    UseTrace(1);
    DEBUG_StartLog(nullptr, logs.path.c_str());
    // Four-byte characters: a cut at a fixed byte count would split one, whatever the stamp's length.
    std::string text;
    // 500 characters of four bytes make 2000 bytes, about twice what a line can hold.
    for (int i = 0; i < 500; ++i)
        text += "\xF0\x9F\x98\x80";
    DEBUG_LOG("%s", text.c_str());
    std::vector<std::string> lines = ReadLines(LogFile());
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_LE(lines[11].size(), 1023u);
    // Backing up to a character boundary gives up at most three bytes, so the length must lie
    // between 1020 and 1023.
    EXPECT_GT(lines[11].size(), 1019u);
    Stamped line;
    ASSERT_TRUE(ParseStamped(lines[11], line));
    EXPECT_EQ(line.message.size() % 4, 0u) << "no character is split";
    EXPECT_EQ(line.message, text.substr(0, line.message.size()));
}

TEST_F(DebugLog, SaveBinaryWritesNothing) {
    UseTrace(1);
    DEBUG_StartLog(nullptr, logs.path.c_str());
    const unsigned char bytes[] = {1, 2, 3};
    // With the log on the call reports success although no file appears; with the trace off it
    // returns false.
    EXPECT_TRUE(DEBUG_SaveBinary(bytes, 3, (logs.path / "dump.bin").c_str()));
    EXPECT_FALSE(fs::exists(logs.path / "dump.bin"));
}

TEST(DebugLogConstant, FolderNameText) {
    EXPECT_STREQ(kDebugLogMacFolderName, "RCNVLog");
}

} // namespace debuglog_test
