// Fetching developed and preview images, against a scripted camera: polling, time-outs, refused
// formats, SDK errors and the preview buffer's life.
#include "ImageTestSupport.h"

#include <cstring>
#include <deque>

namespace imageretrieve_test {

using namespace imagetest;

namespace {

// A camera that answers from a script. Without script entries left it keeps reporting the last
// answer (or "not ready").
class ScriptedCamera : public ImageClass::CameraAccess {
public:
    // The defaults spell "not ready": a successful call with no format and no size. The service
    // keeps polling on this answer.
    struct Answer {
        RCNVResultCode result = RCNV_OK;
        long format = CAMKIT_FORMAT_NONE;
        long size = 0;
    };
    // Used up from the front, one entry for each info call. The check for a late image after a
    // time-out is an info call too and takes an entry as well.
    std::deque<Answer> infoAnswers;
    // Repeated once the queue is empty, so a time-out test needs no script. It outlives a read, so
    // a test that reads several times has to reset it or queue new answers.
    Answer lastAnswer;
    // One result for each read call; with none left, the reads succeed.
    std::deque<RCNVResultCode> readResults;
    Bytes image;
    bool connected = true;
    int infoCalls = 0;
    int readCalls = 0;
    int deleteCalls = 0;
    // The periods asked for, recorded instead of waited. The service adds up periods rather than
    // reading a clock, so a time-out of a minute is tested in no time.
    std::vector<int64_t> sleeps;

    // NotReadyThen(4, ...) queues four empty answers and then the image, so the fifth info call
    // finds it. It appends to whatever is still queued but replaces the image bytes.
    void NotReadyThen(int notReady, long format, const Bytes& bytes) {
        for (int i = 0; i < notReady; ++i)
            infoAnswers.push_back({});
        infoAnswers.push_back({RCNV_OK, format, static_cast<long>(bytes.size())});
        image = bytes;
    }

    bool IsConnected() override { return connected; }
    RCNVResultCode ReadImageInfo(CAMKIT_HANDLE, CAMKIT_ImageInformation* information) override {
        ++infoCalls;
        if (!infoAnswers.empty()) {
            lastAnswer = infoAnswers.front();
            infoAnswers.pop_front();
        }
        // Clears the whole record first, so the fields the script does not set have a defined
        // value.
        memset(information, 0, sizeof *information);
        information->lFormat = lastAnswer.format;
        information->lDataSize = lastAnswer.size;
        return lastAnswer.result;
    }
    RCNVResultCode ReadImage(CAMKIT_HANDLE, unsigned char* data, unsigned long size) override {
        ++readCalls;
        RCNVResultCode result = RCNV_OK;
        if (!readResults.empty()) {
            result = readResults.front();
            readResults.pop_front();
        }
        // Copies no more than the smaller of the two sizes, since a script may announce a size
        // that differs from the image. A failing read leaves the buffer untouched.
        if (result == RCNV_OK)
            memcpy(data, image.data(), std::min<size_t>(size, image.size()));
        return result;
    }
    RCNVResultCode DeleteImage(CAMKIT_HANDLE) override {
        ++deleteCalls;
        return RCNV_OK;
    }
    void Sleep(int64_t milliseconds) override { sleeps.push_back(milliseconds); }
};

const Bytes kJpeg = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x02, 0xFF, 0xD9};

class Retrieval : public ImageService {
protected:
    ScriptedCamera camera;
    // An arbitrary value that is not null. The scripted camera ignores it, so nothing dereferences
    // it.
    CAMKIT_HANDLE handle = reinterpret_cast<CAMKIT_HANDLE>(0x1234);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    CAMKIT_ImageInformation information{};

    void SetUp() override {
        ImageService::SetUp();
        images->SetCameraAccess(&camera);
    }
    void TearDown() override {
        // A test may have ended with the camera disconnected, and in that state DeletePreviewImage
        // frees nothing.
        camera.connected = true;
        images->DeletePreviewImage(nullptr);
        ImageService::TearDown();
    }
};

// Settings with short polling periods, as a test would configure the library.
class RetrievalWithSettings : public Retrieval {
protected:
    std::string SettingsLines() const override {
        return "CONVERT_POLLING=30\nCONVERT_TIMEOUT=200\nPREVIEW_POLLING=7\nPREVIEW_TIMEOUT=20\n";
    }
};

} // namespace

TEST_F(Retrieval, AnImageReadyAfterSomePollsIsReadAndKept) {
    camera.NotReadyThen(4, CAMKIT_FORMAT_JPEG, kJpeg);
    ASSERT_EQ(images->ReadImage(handle, &information, &data, &size), RCNV_OK);
    EXPECT_EQ(Bytes(data, data + size), kJpeg);
    EXPECT_EQ(information.lFormat, CAMKIT_FORMAT_JPEG);
    // Four answers "not ready" and the image make five info calls but only four pauses, as there
    // is no pause after a ready answer.
    EXPECT_EQ(camera.infoCalls, 5);
    EXPECT_EQ(camera.sleeps, std::vector<int64_t>(4, 100)) << "the default conversion period";
    // A successful read leaves the image in the camera; discarding it there belongs to the
    // time-out paths.
    EXPECT_EQ(camera.deleteCalls, 0);
    EXPECT_EQ(images->DeleteImage(), RCNV_OK);
}

TEST_F(Retrieval, ConversionAndPreviewGiveUpAfterTheirDefaultTimeOuts) {
    ASSERT_EQ(images->ReadImage(handle, &information, &data, &size), RCNV_ERR_TIMEOUT);
    // The loop goes on while the sum of the periods is not above the limit: 600 pauses of 100 ms
    // give exactly 60000, so one more is needed.
    EXPECT_EQ(camera.sleeps.size(), 601u) << "the count must exceed 60000 ms";
    EXPECT_EQ(camera.infoCalls, 602) << "601 polls and the check for a late image";
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(Logged("ReadConvertImage-->,Conversion image read timeout"));

    // The records start again, but the camera still repeats "not ready", so the preview runs into
    // its time-out as well.
    camera.sleeps.clear();
    camera.infoCalls = 0;
    long format = 0;
    ASSERT_EQ(images->ReadPreviewImage(handle, &data, &size, &format), RCNV_ERR_TIMEOUT);
    // The preview has a period and a limit of its own: 201 pauses of 50 ms make 10050 ms, the
    // first sum above it.
    EXPECT_EQ(camera.sleeps, std::vector<int64_t>(201, 50));
    EXPECT_EQ(camera.infoCalls, 202);
    EXPECT_EQ(camera.deleteCalls, 0) << "nothing turned up late";
}

TEST_F(RetrievalWithSettings, TheSettingsGiveThePeriodsAndTimeOuts) {
    EXPECT_EQ(images->ReadImage(handle, &information, &data, &size), RCNV_ERR_TIMEOUT);
    // Six pauses make 180 ms, which is still within the limit, and the seventh passes it. The
    // preview below goes the same way: 14 ms is within 20, 21 is not.
    EXPECT_EQ(camera.sleeps, std::vector<int64_t>(7, 30)) << "210 > 200";
    camera.sleeps.clear();
    long format = 0;
    EXPECT_EQ(images->ReadPreviewImage(handle, &data, &size, &format), RCNV_ERR_TIMEOUT);
    EXPECT_EQ(camera.sleeps, std::vector<int64_t>(3, 7)) << "21 > 20";
}

TEST_F(Retrieval, AnImageThatTurnsUpAtTheTimeOutIsDeletedInTheCamera) {
    // With a period of 10 and a limit of 25 the sums are 10, 20 and 30, so the loop takes exactly
    // these three answers. The fourth is left for the check after the loop.
    for (int i = 0; i < 3; ++i)
        camera.infoAnswers.push_back({});
    camera.infoAnswers.push_back({RCNV_OK, CAMKIT_FORMAT_JPEG, 8});
    EXPECT_EQ(images->ReadConvertImage(handle, &information, &data, &size, 10, 25), RCNV_ERR_TIMEOUT);
    EXPECT_EQ(camera.sleeps.size(), 3u);
    // The late image is not read, as the caller is already being told of a time-out. It is deleted
    // so that it does not wait in the camera for the next request.
    EXPECT_EQ(camera.deleteCalls, 1);
    EXPECT_EQ(camera.readCalls, 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_TRUE(Logged("ReadConvertImage-->,CAMKITClass::DeleteImage result=00000000h"));
}

TEST_F(Retrieval, TimeOutZeroPollsAndSleepsOnceANegativeOneNeither) {
    // The sum starts at 0, which is not above a limit of 0, so one poll and one pause happen
    // before 100 passes it. The second info call is the late check. A limit of -1 is passed from
    // the start, so the loop is not entered.
    EXPECT_EQ(images->ReadConvertImage(handle, &information, &data, &size, 100, 0), RCNV_ERR_TIMEOUT);
    EXPECT_EQ(camera.infoCalls, 2);
    EXPECT_EQ(camera.sleeps.size(), 1u);

    camera.infoCalls = 0;
    camera.sleeps.clear();
    camera.infoAnswers.push_back({RCNV_OK, CAMKIT_FORMAT_TIFF, 8});
    EXPECT_EQ(images->ReadConvertImage(handle, &information, &data, &size, 100, -1), RCNV_ERR_TIMEOUT);
    EXPECT_EQ(camera.infoCalls, 1) << "only the check for a late image";
    EXPECT_TRUE(camera.sleeps.empty());
    EXPECT_EQ(camera.deleteCalls, 1) << "the waiting image is discarded";
}

TEST_F(Retrieval, APeriodBelowOneStillReachesTheTimeOut) {
    EXPECT_EQ(images->ReadConvertImage(handle, &information, &data, &size, 0, 5), RCNV_ERR_TIMEOUT);
    // The period 0 counts as 1, giving the sums 1 to 6 against a limit of 5. With a real 0 the sum
    // would not grow and the loop would not end.
    EXPECT_EQ(camera.sleeps, std::vector<int64_t>(6, 1));
}

TEST_F(Retrieval, OnlyJpegTiffAndHeifAreAccepted) {
    // The low byte alone decides: 0x107 counts as 7 and is accepted, 0x10B as 11 and is refused.
    // Format 0 with a size of 8 is refused at once and not polled again, so "not ready" needs the
    // size to be 0 as well.
    struct Case {
        long format;
        RCNVResultCode result;
    } cases[] = {
        {7, RCNV_OK},
        {9, RCNV_OK},
        {18, RCNV_OK},
        {0x107, RCNV_OK},
        {0, RCNV_ERR_UNKNOWN},
        {1, RCNV_ERR_UNKNOWN},
        {6, RCNV_ERR_UNKNOWN},
        {8, RCNV_ERR_UNKNOWN},
        {11, RCNV_ERR_UNKNOWN},
        {17, RCNV_ERR_UNKNOWN},
        {19, RCNV_ERR_UNKNOWN},
        {255, RCNV_ERR_UNKNOWN},
        {0x10B, RCNV_ERR_UNKNOWN},
    };
    for (const Case& c : cases) {
        camera.readCalls = 0;
        camera.infoAnswers = {{RCNV_OK, c.format, static_cast<long>(kJpeg.size())}};
        camera.image = kJpeg;
        EXPECT_EQ(images->ReadImage(handle, &information, &data, &size), c.result) << c.format;
        // A refused format must be noticed from the information alone, before any image data is
        // fetched.
        EXPECT_EQ(camera.readCalls, c.result == RCNV_OK ? 1 : 0) << c.format;
        if (c.result != RCNV_OK) {
            EXPECT_EQ(data, nullptr) << c.format;
        }
    }
    EXPECT_TRUE(Logged("ReadConvertImage-->,Files other than JPEG or TIFF or HEIF, format=0000000bh"));
    EXPECT_EQ(camera.deleteCalls, 0);
}

TEST_F(Retrieval, ImpossibleSizesAreRefusedBeforeAllocating) {
    // A negative size converted to unsigned would ask for an enormous buffer. The size 0 comes
    // with a JPEG format here, so it is an error and not the "not ready" answer.
    for (long bad : {0L, -1L, -4096L}) {
        camera.infoAnswers = {{RCNV_OK, CAMKIT_FORMAT_JPEG, bad}};
        EXPECT_EQ(images->ReadImage(handle, &information, &data, &size), RCNV_ERR_UNKNOWN) << bad;
        EXPECT_EQ(camera.readCalls, 0);
    }
}

TEST_F(Retrieval, SdkErrors) {
    struct Case {
        const char* what;
        RCNVResultCode infoResult;
        RCNVResultCode readResult;
        RCNVResultCode result;
        // How often the image is deleted in the camera. Of these rows only the read that times out
        // asks for it; other errors go back to the caller unchanged.
        int deletes;
    } cases[] = {
        {"info fails", 0x2001, RCNV_OK, 0x2001, 0},
        {"info times out", RCNV_ERR_TIMEOUT, RCNV_OK, RCNV_ERR_TIMEOUT, 0},
        {"read fails", RCNV_OK, 0x2345, 0x2345, 0},
        {"read times out", RCNV_OK, RCNV_ERR_TIMEOUT, RCNV_ERR_TIMEOUT, 1},
    };
    for (const Case& c : cases) {
        camera.deleteCalls = 0;
        camera.infoAnswers = {{c.infoResult, CAMKIT_FORMAT_JPEG, static_cast<long>(kJpeg.size())}};
        // Assigned and not appended: the rows whose info call fails do not reach the read, and
        // their unused result must not slip into the next row.
        camera.readResults = {c.readResult};
        camera.image = kJpeg;
        EXPECT_EQ(images->ReadImage(handle, &information, &data, &size), c.result) << c.what;
        EXPECT_EQ(data, nullptr) << c.what;
        EXPECT_EQ(size, 0u) << c.what;
        EXPECT_EQ(camera.deleteCalls, c.deletes) << c.what;
        camera.lastAnswer = {};
    }
    EXPECT_TRUE(Logged("ReadConvertImage-->,CAMKIT_ReadImageInfo error, result=00002001h"));
    EXPECT_TRUE(Logged("ReadConvertImage-->,CAMKIT_ReadImage error, result=00002345h"));
}

TEST_F(Retrieval, WithoutTheSettingsTheReadIsAnUnknownError) {
    // The periods and time-outs come from this singleton. An image is waiting, yet the camera is
    // not asked at all, so the settings are looked up before the first poll.
    RCNVSettingsClass::DeleteInstance();
    camera.NotReadyThen(0, CAMKIT_FORMAT_JPEG, kJpeg);
    EXPECT_EQ(images->ReadImage(handle, &information, &data, &size), RCNV_ERR_UNKNOWN);
    EXPECT_EQ(camera.infoCalls, 0);
}

TEST_F(Retrieval, APreviewIsKeptAndLentWithItsFormat) {
    // The low byte of 0x112 is 0x12, or 18, which is the HEIF format. The caller gets this reduced
    // value and not the camera's own.
    camera.NotReadyThen(2, 0x112, kJpeg);
    long format = 0;
    ASSERT_EQ(images->ReadPreviewImage(handle, &data, &size, &format), RCNV_OK);
    EXPECT_EQ(format, CAMKIT_FORMAT_HEIF) << "the low byte of the format";
    EXPECT_EQ(Bytes(data, data + size), kJpeg);
    EXPECT_EQ(camera.sleeps, std::vector<int64_t>(2, 50)) << "the default preview period";

    // The next preview frees the kept one first; a failed one leaves none.
    camera.NotReadyThen(0, CAMKIT_FORMAT_JPEG, kJpeg);
    // A separate pointer, because this read frees the buffer data points to.
    unsigned char* second = nullptr;
    ASSERT_EQ(images->ReadPreviewImage(handle, &second, &size, &format), RCNV_OK);
    camera.infoAnswers = {{0x2001, CAMKIT_FORMAT_NONE, 0}};
    EXPECT_EQ(images->ReadPreviewImage(handle, &data, &size, &format), 0x2001);
}

TEST_F(Retrieval, DeletePreviewImageFreesOnlyTheKeptBuffer) {
    camera.NotReadyThen(0, CAMKIT_FORMAT_JPEG, kJpeg);
    long format = 0;
    ASSERT_EQ(images->ReadPreviewImage(handle, &data, &size, &format), RCNV_OK);
    unsigned char* kept = data;

    // Another buffer is not ours to free (the sanitizer would see a double free or a leak).
    unsigned char foreign[16] = {};
    // The buffer lies on the stack, so freeing it would crash. The service compares the pointer
    // with the one it keeps and answers OK without doing anything.
    EXPECT_EQ(images->DeletePreviewImage(foreign), RCNV_OK);
    // Without a camera nothing is freed.
    camera.connected = false;
    EXPECT_EQ(images->DeletePreviewImage(kept), RCNV_OK);
    EXPECT_EQ(kept[0], 0xFF) << "still the kept buffer";
    camera.connected = true;
    EXPECT_EQ(images->DeletePreviewImage(kept), RCNV_OK);
    // The pointer dangles by now. The call gets by because nothing kept matches it any more.
    EXPECT_EQ(images->DeletePreviewImage(kept), RCNV_OK) << "given back twice";
    EXPECT_EQ(images->DeletePreviewImage(nullptr), RCNV_OK) << "nothing kept any more";
}

} // namespace imageretrieve_test
