// The one process-wide operation log, named by the local time of its creation.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "TestLogger.h"

namespace testloggerinstance_test {

namespace fs = std::filesystem;

namespace {

// For 23:59:58 on 31 January 2024 local time this gives "PLRTest_20240131_235958.log".
std::string FileNameAt(time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[64];
    std::strftime(name, sizeof name, "PLRTest_%Y%m%d_%H%M%S.log", &local);
    return name;
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

TEST(TestLogInstance, CreatedOnceAndNamedByItsCreationTime) {
    // Holds only while nothing earlier in the same process has created the instance.
    EXPECT_EQ(TestLogger::GetInstance(), nullptr);
    testsupport::TempDir debug;
    const fs::path folder = debug.Path() / "ovdbg";
    fs::create_directory(folder);

    // The clock may move to the next second during the creation, so the times on both sides are
    // kept and either name is accepted below.
    const time_t before = std::time(nullptr);
    // The logger puts '_' and the time between the two arguments.
    TestLogger::CreateInstance((folder / "PLRTest").string(), ".log");
    const time_t after = std::time(nullptr);
    TestLogger* logger = TestLogger::GetInstance();
    ASSERT_NE(logger, nullptr);

    const std::vector<std::string> names = Entries(folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0] == FileNameAt(before) || names[0] == FileNameAt(after)) << names[0];
    EXPECT_EQ(fs::file_size(folder / names[0]), 0u);

    // A second creation changes nothing.
    const fs::path other = debug.Path() / "other";
    // The folder exists, so only the refused second creation can explain why it stays empty.
    fs::create_directory(other);
    TestLogger::CreateInstance((other / "PLRTest").string(), ".log");
    EXPECT_EQ(TestLogger::GetInstance(), logger);
    EXPECT_TRUE(fs::is_empty(other));

    // The pointer from before the second call still writes to the first file.
    logger->LogAppStart(true);
    EXPECT_GT(fs::file_size(folder / names[0]), 0u);
}

} // namespace testloggerinstance_test
