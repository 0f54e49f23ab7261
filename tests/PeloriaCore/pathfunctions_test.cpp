#include <gtest/gtest.h>

#include "PathFunctions.h"

namespace {

struct JoinCase {
    const char* folder;
    const char* name;
    const char* joined;
};

} // namespace

TEST(PlrPathFunctions, JoinPath) {
    const JoinCase cases[] = {
        {"/a/", "b", "/a/b"},
        {"/a", "b", "/a/b"},
        {"", "b", "/b"},
        {"/", "b", "/b"},
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(JoinPath(std::string(c.folder), std::string(c.name)), c.joined) << c.folder;
        EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder;
    }
}
