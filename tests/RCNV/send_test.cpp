// Sending a RAW file to the simulated camera: the support decision on the compatibility codes, the
// camera's settings as the new current record, the sent-image path and its bounded copy, and the
// sends that fail.
#include "CameraLibraryFixture.h"

#include <cstring>
#include <vector>

#include "CapabilityClass.h"
#include "ImageClass.h"
#include "RCNVClass.h"

namespace send_test {

using namespace rcnvtest;

namespace {

// The fields of the record have a fixed width, and reading stops there even if no terminator is
// found.
std::string Text(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

class Send : public CameraLibrary {
protected:
    TempDir photos;

    // Gives an empty string for every failure, so the tests below compare with "" to say that no
    // file counts as sent.
    static std::string SentImage() {
        std::vector<char> buffer(RCNVClass::kSentImageCapacity, '\0');
        return RCNV_GetSentImage(buffer.data()) == RCNV_OK ? std::string(buffer.data()) : std::string();
    }
    static RCNV_RAWSettings Current() {
        RCNV_RAWSettings record;
        // Zeroed first, so a field that the call does not fill reads as empty or 0 instead of as
        // leftover memory.
        std::memset(&record, 0, sizeof record);
        EXPECT_EQ(RCNV_GetRAWSettings(&record), RCNV_OK);
        return record;
    }
};

} // namespace

TEST_F(Send, TheCamerasSettingsForTheFileBecomeTheCurrentRecord) {
    Open(Px10Camera());
    const fs::path file = WriteRaw(photos.path / "IMG.ORW", Px10File());
    // Puts something into the history, so that the count of 0 after the send shows a reset and not
    // a history that was empty all along.
    ASSERT_EQ(RCNV_PushHistory(), RCNV_OK);
    // Drops the messages logged so far; the lines collected after the send then belong to the
    // send.
    NewMessages();

    ASSERT_EQ(RCNV_SendImage(const_cast<char*>(file.c_str())), RCNV_OK);
    EXPECT_EQ(SentImage(), file.string());
    EXPECT_EQ(camera->SentRAWSize(), static_cast<long>(fs::file_size(file)));

    const RCNV_RAWSettings record = Current();
    EXPECT_EQ(Text(record.strSourceFilename, sizeof record.strSourceFilename), "IMG.ORW");
    EXPECT_EQ(Text(record.strSourceFilePath, sizeof record.strSourceFilePath), photos.path.string());
    EXPECT_EQ(Text(record.strSerialNumber, sizeof record.strSerialNumber), "SIM10A000123");
    EXPECT_EQ(Text(record.strTetherRAWConditonCode, sizeof record.strTetherRAWConditonCode), "PX10_0100");
    EXPECT_EQ(Text(record.strTetherRAWCompatibilityCode, sizeof record.strTetherRAWCompatibilityCode),
              "PX10_0100");
    EXPECT_EQ(Text(record.strIOPCode, sizeof record.strIOPCode), "IOP-PX10-0100");
    EXPECT_NE(record.lStructVer, 0);
    // Starting at -1 makes a value that was never written differ from the expected 0.
    long total = -1, current = -1;
    ASSERT_EQ(RCNV_GetHistoryNum(&total, &current), RCNV_OK);
    EXPECT_EQ(total, 0) << "the history starts afresh";

    // The capability dump of the file's entry, one line per capability.
    CapabilityClass::Capability capability;
    ASSERT_EQ(CapabilityClass::GetInstance()->GetCapability("PX10_0100", capability), RCNV_OK);
    std::string fileTypes;
    // The expected list is built from the capability itself and follows the default in brackets,
    // so the check holds for whatever file types the entry has.
    for (long type : capability.vFileType)
        fileTypes += "," + std::to_string(type);
    const std::vector<std::string> lines = NewMessages();
    EXPECT_TRUE(Contains(
        lines, "OutputLogCapability-->,Capability Data Output START, TetherRAWConditonCode=PX10_0100"));
    EXPECT_TRUE(Contains(lines, "  ->FileType          = [1]" + fileTypes));
    EXPECT_TRUE(Contains(lines, "  ->WBShiftR          = [-9]-[9]"));
    EXPECT_TRUE(Contains(lines, "  ->Rating        = [1]"));
    EXPECT_TRUE(Contains(
        lines, "OutputLogCapability-->,Capability Data Output END, TetherRAWConditonCode=PX10_0100"));
    EXPECT_TRUE(Contains(lines, "<-- SendImage(), result=00000000h, pFilepath=" + file.string()));
}

// A camera of the line PX10 at version 0200.
TEST_F(Send, TheCompatibilityCodesDecideWhichFilesTheCameraDevelops) {
    Open(Px10Camera({{"TetherRawCompatibilityCode", "PX10_0200"}}));
    struct Case {
        const char* code;
        RCNVResultCode result;
    };
    // The part before the underscore must match as a whole, which is why PX100 fails although it
    // begins with PX10. After that the file's version may not exceed the camera's: 0100 and 0200
    // pass against 0200, 0300 does not.
    const Case cases[] = {
        {"PX10_0100", RCNV_OK},
        {"PX10_0200", RCNV_OK},
        {"PX10_0300", RCNV_ERR_UNSUPPORTED},
        {"PX5_0100", RCNV_ERR_UNSUPPORTED},
        {"PX100_0100", RCNV_ERR_UNSUPPORTED},
        // Without "_": another line is simply not supported, the same line has no version to compare.
        {"PX5", RCNV_ERR_UNSUPPORTED},
        {"PX10", RCNV_ERR_UNKNOWN},
        {"PX10_", RCNV_ERR_UNKNOWN},
        {"PX10_X100", RCNV_ERR_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A send that works comes before each attempt. An empty path after a failure therefore
        // shows that the earlier one was cleared, not that none was ever set.
        const fs::path good = WriteRaw(photos.path / "GOOD.ORW", Px10File());
        ASSERT_EQ(RCNV_SendImage(const_cast<char*>(good.c_str())), RCNV_OK);
        const fs::path file = WriteRaw(photos.path / "TRY.ORW", Px10File(c.code));
        EXPECT_EQ(RCNV_SendImage(const_cast<char*>(file.c_str())), c.result);
        EXPECT_EQ(SentImage(), c.result == RCNV_OK ? file.string() : "")
            << "a failed send leaves no file sent, not even the one sent before";
    }
}

TEST_F(Send, TheSupportRules) {
    Open(Px10Camera({{"TetherRawCompatibilityCode", "PX10_0200"}}));
    const RCNVClass& core = *RCNVClass::GetInstance();
    ImageClass::Exif_ShootCond condition;
    // A file that records no compatibility code is taken for one of the camera's own at 0100.
    condition.strTetherRawCompatibleCode = "";
    EXPECT_TRUE(core.IsSupportFile(condition));
    // The versions are compared as numbers: " 0200" counts as 200 and "0150abc" as 150, neither
    // above the camera's 200.
    condition.strTetherRawCompatibleCode = "PX10_ 0200";
    EXPECT_TRUE(core.IsSupportFile(condition)) << "leading blanks of a version are allowed";
    condition.strTetherRawCompatibleCode = "PX10_0150abc";
    EXPECT_TRUE(core.IsSupportFile(condition)) << "the version ends at the first non-digit";
    // Nothing stands before the underscore, and an empty line name does not match PX10. This
    // differs from a code that is empty altogether, which is accepted.
    condition.strTetherRawCompatibleCode = "_0100";
    EXPECT_FALSE(core.IsSupportFile(condition));

    // This variant decides by the model name. The blank in "PX 10" does not matter, but the name
    // must match as a whole, so PX100 is refused.
    condition.strModel = "PX10";
    EXPECT_TRUE(core.IsSupportFile_NoExif(condition));
    condition.strModel = "PX 10";
    EXPECT_TRUE(core.IsSupportFile_NoExif(condition));
    condition.strModel = "PX100";
    EXPECT_FALSE(core.IsSupportFile_NoExif(condition));
}

TEST_F(Send, SplitReadsPiecesAsGetlineDoes) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(RCNVClass::Split("", '_'), Pieces{});
    EXPECT_EQ(RCNVClass::Split("PX10_0100", '_'), (Pieces{"PX10", "0100"}));
    EXPECT_EQ(RCNVClass::Split("a__b", '_'), (Pieces{"a", "", "b"}));
    // A separator at the end adds no empty piece, while one at the start does. "PX10_" thus splits
    // into a single piece and has no version, as in the table of compatibility codes.
    EXPECT_EQ(RCNVClass::Split("a_", '_'), (Pieces{"a"}));
    EXPECT_EQ(RCNVClass::Split("_a", '_'), (Pieces{"", "a"}));
    EXPECT_EQ(RCNVClass::Split("a", '_'), (Pieces{"a"}));
}

// The fixture opens no camera by itself, so leaving out Open is enough to have none connected.
TEST_F(Send, WithoutACameraThereIsNoOneToSendTo) {
    const fs::path file = WriteRaw(photos.path / "IMG.ORW", Px10File());
    EXPECT_EQ(RCNV_SendImage(const_cast<char*>(file.c_str())), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(SentImage(), "");
    EXPECT_TRUE(LoggedSomewhere("SendImage-->,Camera is not connected, result=00001003h"));
}

TEST_F(Send, FailingSends) {
    Open(Px10Camera());
    const fs::path file = WriteRaw(photos.path / "IMG.ORW", Px10File());
    EXPECT_EQ(RCNV_SendImage(nullptr), RCNV_ERR_PARAM);
    EXPECT_TRUE(folder.Logged("--> SendImage(), pFilepath="));

    const fs::path missing = photos.path / "MISSING.ORW";
    // Only the fact of failure is checked here; the log line tells at which step the send stopped.
    EXPECT_NE(RCNV_SendImage(const_cast<char*>(missing.c_str())), RCNV_OK);
    EXPECT_TRUE(LoggedSomewhere("SendImage-->,ImageClass:GetExifShootingCondition error"));

    // The camera's own error code has to come through unchanged, in the result and in the log.
    camera->SetFailure("CAMKIT_SendRAWFromPC", 0x4444);
    EXPECT_EQ(RCNV_SendImage(const_cast<char*>(file.c_str())), 0x4444);
    EXPECT_TRUE(LoggedSomewhere("SendImage-->,CAMKITClass:SendRAWFromPC error, result=00004444h"));
    EXPECT_EQ(SentImage(), "");
    camera->SetFailure("CAMKIT_SendRAWFromPC", 0);

    // The send itself no longer fails here, but without the settings it does not count as done:
    // the path stays empty. Each failure is switched off again before the next, so that one cause
    // is tested at a time.
    camera->SetFailure("CAMKIT_GetRAWSettings", 0x4444);
    EXPECT_EQ(RCNV_SendImage(const_cast<char*>(file.c_str())), 0x4444);
    EXPECT_TRUE(LoggedSomewhere("SendImage-->,CAMKITClass:GetRAWSettings error, result=00004444h"));
    EXPECT_EQ(SentImage(), "");
    camera->SetFailure("CAMKIT_GetRAWSettings", 0);

    // After all the failures the same file goes through, so none of them leaves a state that
    // blocks later sends.
    ASSERT_EQ(RCNV_SendImage(const_cast<char*>(file.c_str())), RCNV_OK);
}

TEST_F(Send, TheSentImage) {
    // The text in the buffer lets the test see that a refused call empties it. 16 bytes are enough
    // because only an empty string is expected back.
    char buffer[16] = "untouched";
    EXPECT_EQ(RCNV_GetSentImage(nullptr), RCNV_ERR_PARAM);
    EXPECT_TRUE(folder.Logged("<-- GetSendedImage(), result=00001002h")) << "no buffer to show";
    EXPECT_EQ(RCNV_GetSentImage(buffer), RCNV_ERR_STATE);
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(LoggedSomewhere("GetSentImage-->,Image file is not sent to the camera"));

    Open(Px10Camera());
    const fs::path file = WriteRaw(photos.path / "IMG.ORW", Px10File());
    ASSERT_EQ(RCNV_SendImage(const_cast<char*>(file.c_str())), RCNV_OK);
    EXPECT_TRUE(folder.Logged("<-- GetSendedImage(), result=00001001h, pFilepath="));
    EXPECT_EQ(SentImage(), file.string());
    EXPECT_TRUE(folder.Logged("<-- GetSendedImage(), result=00000000h, pFilepath=" + file.string()));

    // Closing forgets the sent image, and the call then answers as it did before the first send.
    ASSERT_EQ(RCNV_Close(), RCNV_OK);
    // Filled with x and without a terminator, so the empty string read below must have been
    // written by the call.
    std::vector<char> after(RCNVClass::kSentImageCapacity, 'x');
    EXPECT_EQ(RCNV_GetSentImage(after.data()), RCNV_ERR_STATE);
    EXPECT_STREQ(after.data(), "");
}

TEST_F(Send, ALongSentPathIsCutToTheCallersBuffer) {
    Open(Px10Camera());
    fs::path deep = photos.path;
    // A single name may not be much longer than 200 characters on common file systems, so the
    // length is built up from nested folders.
    while (deep.string().size() < 2200)
        deep /= std::string(200, 'd');
    fs::create_directories(deep);
    const fs::path file = WriteRaw(deep / "IMG.ORW", Px10File());
    // Without this the test could pass with nothing cut, for instance after a larger capacity.
    ASSERT_GT(file.string().size(), RCNVClass::kSentImageCapacity);
    ASSERT_EQ(RCNV_SendImage(const_cast<char*>(file.c_str())), RCNV_OK);

    // The documented buffer, then a guard that must stay as it was.
    constexpr std::size_t kGuard = 64;
    std::vector<char> buffer(RCNVClass::kSentImageCapacity + kGuard, 'g');
    EXPECT_EQ(RCNV_GetSentImage(buffer.data()), RCNV_OK);
    EXPECT_EQ(buffer[RCNVClass::kSentImageCapacity - 1], '\0');
    // One byte of the capacity goes to the terminator, which leaves room for capacity minus one
    // characters of the path.
    EXPECT_EQ(std::string(buffer.data()), file.string().substr(0, RCNVClass::kSentImageCapacity - 1));
    EXPECT_EQ(std::string(buffer.begin() + RCNVClass::kSentImageCapacity, buffer.end()),
              std::string(kGuard, 'g'));
}

TEST_F(Send, AFailedRatingWriteLeavesTheKeptRating) {
    Open(Px10Camera());
    const fs::path file = WriteRaw(photos.path / "IMG.ORW", Px10File());
    ASSERT_EQ(RCNV_SendImage(const_cast<char*>(file.c_str())), RCNV_OK);
    // The path still equals the one sent to the camera, but there is no file left to write the
    // rating to.
    fs::remove(file);
    EXPECT_NE(RCNV_SetRating(const_cast<char*>(file.c_str()), 0, 0, 1, 3), RCNV_OK);
    // Starts at -1, so the 0 expected below has to come from the call. It is the rating kept since
    // the send, which the failed write must not replace.
    long kept = -1;
    ASSERT_EQ(ImageClass::GetInstance()->GetOtherRating(&kept), RCNV_OK);
    EXPECT_EQ(kept, 0);
    // The line must be missing from the log, so the failed write ended before reaching the step
    // that reports it.
    EXPECT_FALSE(LoggedSomewhere("SetRating-->,_tcscmp == 0"));
}

} // namespace send_test
