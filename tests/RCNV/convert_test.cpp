// Conversion and preview end to end: generated RAW files sent to the simulated camera, developed
// with the settings of the store, and written into a temporary output folder or returned as preview
// buffers; the settings renewed through the camera; the developing status seen from another thread.
#include "CameraLibraryFixture.h"

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>
#include <tiffio.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "CapabilityClass.h"
#include "ImageClass.h"
#include "JpegFixture.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"

namespace convert_test {

using namespace rcnvtest;

namespace {

using Bytes = std::vector<unsigned char>;

// The character fields of a settings record have a fixed width. strnlen stops at that width, so a
// name that fills its field without a closing zero is still read within bounds, and a shorter one
// ends at its zero.
std::string Text(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

Bytes ReadBytes(const fs::path& file) {
    const std::string text = ReadText(file);
    return Bytes(text.begin(), text.end());
}

// A directory iterator gives its entries in no defined order, so the names are sorted before a
// test compares them with a fixed list. The order is by character code: "IMG(1).jpg" comes before
// "IMG.jpg", because '(' is 0x28 and '.' is 0x2E.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The XMP rating of a file as exiv2 reads it; -1 without one.
long XmpRating(const fs::path& file) {
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    const Exiv2::XmpData& xmp = image->xmpData();
    const auto rating = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
    // The value -1 keeps a file without the key apart from one that carries a rating of 0. The
    // Rating tests depend on that difference.
    return rating == xmp.end() ? -1 : rating->toLong();
}

// Averages the blue, green and red means into one brightness between 0 and 255. IMREAD_COLOR
// forces three channels, so the division by 3 also holds for a grey picture.
double MeanLevel(const Bytes& encoded) {
    const cv::Mat picture = cv::imdecode(encoded, cv::IMREAD_COLOR);
    EXPECT_FALSE(picture.empty());
    const cv::Scalar mean = cv::mean(picture);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

bool IsJpeg(const unsigned char* data, unsigned long size) {
    // The size is tested first, and the short circuit keeps the indexes size - 2 and size - 1 from
    // wrapping on an empty buffer. The byte pairs are the JPEG start marker FF D8 and end marker
    // FF D9, so a truncated picture fails here too.
    return size > 4 && data[0] == 0xFF && data[1] == 0xD8 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
}

// The development values of a record: from lShootCondition to its end.
Bytes Values(const RCNV_RAWSettings& record) {
    // The range runs by address from this member to the end of the struct, so a field added behind
    // it joins the comparison by itself, while one placed before it is left out. Padding bytes are
    // compared as well, which is one reason Current() zeroes its record.
    const auto* begin = reinterpret_cast<const unsigned char*>(&record.lShootCondition);
    return Bytes(begin, reinterpret_cast<const unsigned char*>(&record) + sizeof record);
}

// Base of the conversion tests. RAW files go to one temporary folder and developed files to
// another, so a listing of the output folder shows nothing but what conversions wrote there. Tests
// open a camera first, then call Send(), then convert or preview.
class Convert : public CameraLibrary {
protected:
    TempDir photos;
    TempDir work;
    // Built from work.path, so it has to stay declared after work: members are initialised in the
    // order of their declaration.
    fs::path output = work.path / "out";

    // One key=value pair on each line. A derived fixture that overrides this replaces the whole
    // text, so it has to repeat the keys it still wants, as SlowCamera does with RCNV_TRACE.
    std::string SettingsKeys() const override {
        return "RCNV_TRACE=1\nCONVERT_POLLING=10\nPREVIEW_POLLING=10\n";
    }

    void SetUp() override {
        CameraLibrary::SetUp();
        // The folder has to exist even for tests in which no conversion succeeds, because they
        // list it afterwards to show that it stayed empty.
        fs::create_directories(output);
    }

    // Needs an open camera. The path is returned because ratings and attached profiles are
    // addressed by the RAW file's path. A second call with the same name writes to the same path
    // again.
    fs::path Send(const rawgen::OrwRecipe& recipe = Px10File(), const std::string& name = "IMG.ORW") {
        const fs::path file = WriteRaw(photos.path / name, recipe);
        // EXPECT is used because the ASSERT macros return without a value and so compile only in
        // void functions. A failed send is reported here, and the test carries on.
        EXPECT_EQ(RCNV_SendImage(const_cast<char*>(file.c_str())), RCNV_OK);
        return file;
    }

    // Converts into the output folder; the written file's name, or "" after a failure.
    RCNVResultCode ConvertInto(std::string& name, const fs::path& folder) {
        // Zeroed, so that the name reads as an empty string when the export fails before it writes
        // one. The capacity is the library's own constant for this parameter.
        char buffer[RCNVClass::kOutputFileNameCapacity] = {};
        const RCNVResultCode result = RCNV_ConvertImage(const_cast<char*>(folder.c_str()), buffer);
        name = buffer;
        return result;
    }
    // For conversions that have to succeed. A failure is recorded here and the returned name is
    // what the buffer held, so a caller that compares names fails as well.
    std::string ConvertOk() {
        std::string name;
        EXPECT_EQ(ConvertInto(name, output), RCNV_OK);
        return name;
    }

    static RCNV_RAWSettings Current() {
        RCNV_RAWSettings record;
        // Clears padding and whatever the store might leave unwritten, so that two records fetched
        // at different times can be compared byte by byte in Values().
        std::memset(&record, 0, sizeof record);
        EXPECT_EQ(RAWSettingsClass::GetInstance()->GetRAWSettings(&record), RCNV_OK);
        return record;
    }
    // Reads the whole record, lets the callback alter some fields and stores the whole record
    // again, so the fields it does not touch keep their current values.
    static void ChangeCurrent(const std::function<void(RCNV_RAWSettings&)>& change) {
        RCNV_RAWSettings record = Current();
        change(record);
        // In a helper, ASSERT leaves the helper and not the calling test. After a failed store the
        // test goes on with the old settings, already marked as failed.
        ASSERT_EQ(RAWSettingsClass::GetInstance()->SetRAWSettings(record), RCNV_OK);
    }

    struct Preview {
        RCNVResultCode result = RCNV_OK;
        Bytes bytes;
    };
    // Copies the preview and gives the library's buffer back at once, so callers own plain bytes
    // and cannot leak. After a failure the pointer is expected to be null and the bytes stay
    // empty. Tests about the lifetime of the buffer use PreviewLifetime instead.
    static Preview PreviewOf(long mode) {
        unsigned char* data = nullptr;
        unsigned long size = 0;
        Preview preview;
        preview.result = RCNV_PreviewImage(mode, &data, &size);
        if (data != nullptr) {
            preview.bytes.assign(data, data + size);
            EXPECT_EQ(RCNV_DeletePreviewImage(data), RCNV_OK);
        }
        return preview;
    }
    // The size comes from decoding the picture, not from a header field alone, so a damaged stream
    // is reported here before its dimensions are compared.
    static cv::Size SizeOf(const Bytes& jpeg) {
        int width = 0, height = 0;
        EXPECT_TRUE(testsupport::DecodesCleanly(jpeg, &width, &height));
        return {width, height};
    }
};

} // namespace

TEST_F(Convert, ASecondConversionTakesTheNextFreeName) {
    Open(Px10Camera());
    Send();
    EXPECT_EQ(ConvertOk(), "IMG.jpg");
    EXPECT_EQ(ConvertOk(), "IMG(1).jpg");
    // Both files are there, so the second conversion neither replaced nor renamed the first.
    EXPECT_EQ(FolderEntries(output), (std::vector<std::string>{"IMG(1).jpg", "IMG.jpg"}));
    EXPECT_TRUE(testsupport::DecodesCleanly(ReadBytes(output / "IMG.jpg")));
    EXPECT_TRUE(folder.Logged("<-- ConvertImage(), result=00000000h, pOutputFileName=IMG(1).jpg"));

    // The sent file stays in the camera for further developments.
    std::vector<char> sent(RCNVClass::kSentImageCapacity, '\0');
    EXPECT_EQ(RCNV_GetSentImage(sent.data()), RCNV_OK);
    long communication = 0, conversion = 0;
    ASSERT_EQ(RCNV_GetConversionStatus(&communication, &conversion), RCNV_OK);
    // The value 2 is the state after a finished conversion. While one is running the same call
    // gives 1, as the test with the held camera call shows.
    EXPECT_EQ(conversion, 2);
}

TEST_F(Convert, TheRotationSettingTurnsTheDevelopedImage) {
    Open(Px10Camera());
    Send();
    auto orientation = [](const fs::path& file) {
        auto image = Exiv2::ImageFactory::open(file.string());
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto found = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        // The value -1 stands for a missing tag, so a file without an orientation cannot pass for
        // an upright one, which has the value 1.
        return found == exif.end() ? -1L : static_cast<long>(found->toLong());
    };
    // Exif orientation values: 1 is upright, 6 asks the viewer for a quarter turn clockwise, and 8
    // for a quarter turn the other way.
    EXPECT_EQ(orientation(output / ConvertOk()), 1);
    // 90 degrees on top of the camera's upright picture.
    ASSERT_EQ(RCNV_SetRotation(2), RCNV_OK);
    EXPECT_EQ(orientation(output / ConvertOk()), 6);
    // The setting replaces the former one and is not added to it. Value 2 gave a quarter turn and
    // value 4 gives three; added together they would make a full turn and the orientation would be
    // 1 again, not 8.
    ASSERT_EQ(RCNV_SetRotation(4), RCNV_OK);
    EXPECT_EQ(orientation(output / ConvertOk()), 8);
}

TEST_F(Convert, TiffAndHeifSettingsWriteFilesOfTheirKind) {
    Open(Px10Camera());
    Send();
    struct Case {
        long fileType;
        const char* name;
    };
    // The order of the cases fixes the names. File types 9 and 11 both write .tif, so the second
    // finds IMG.tif taken and becomes IMG(1).tif, while the HEIF has an extension of its own and
    // gets the plain name.
    for (const Case c : {Case{9, "IMG.tif"}, Case{11, "IMG(1).tif"}, Case{18, "IMG.heic"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RCNV_SetFileType(c.fileType), RCNV_OK);
        ASSERT_EQ(ConvertOk(), c.name);
        const fs::path file = output / c.name;

        // Our reader takes the written file.
        ImageClass::Exif_ShootCond condition;
        EXPECT_EQ(ImageClass::GetInstance()->GetExifShootingCondition(&condition, file.c_str()), RCNV_OK);
        EXPECT_EQ(condition.strModel, "PX10");

        if (c.fileType == 18) {
            heif_context* context = heif_context_alloc();
            const heif_error error = heif_context_read_from_file(context, file.c_str(), nullptr);
            EXPECT_EQ(error.code, heif_error_Ok) << error.message;
            // Stays null if no primary image is found, so the width check and the release are
            // skipped, and the context is still freed below.
            heif_image_handle* handle = nullptr;
            EXPECT_EQ(heif_context_get_primary_image_handle(context, &handle).code, heif_error_Ok);
            if (handle != nullptr) {
                EXPECT_GT(heif_image_handle_get_width(handle), 0);
                heif_image_handle_release(handle);
            }
            heif_context_free(context);
        } else {
            TIFF* tiff = TIFFOpen(file.c_str(), "r");
            ASSERT_NE(tiff, nullptr);
            // TIFFGetField takes its result pointer through variable arguments, so the compiler
            // cannot check it. This tag is written as 16 bits, and a variable of another width
            // would be filled wrongly.
            uint16_t bits = 0;
            EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits), 1);
            // File type 11 is the 16-bit TIFF and 9 the 8-bit one. This is what tells the two .tif
            // cases apart.
            EXPECT_EQ(bits, c.fileType == 11 ? 16 : 8);
            TIFFClose(tiff);
        }
    }
}

TEST_F(Convert, ASettingChangedThroughItsSetExportChangesThePicture) {
    Open(Px10Camera());
    Send();
    const double before = MeanLevel(ReadBytes(output / ConvertOk()));

    long count = 0;
    // The capability is read in two calls: a null array asks for the count alone, and the second
    // call fills an array of that size.
    ASSERT_EQ(RCNV_CapExposureBias(&count, nullptr), RCNV_OK);
    // With a single value the maximum would be the setting already in force, and the picture could
    // not become brighter. The check also keeps max_element away from an empty range.
    ASSERT_GT(count, 1);
    std::vector<long> biases(static_cast<size_t>(count));
    ASSERT_EQ(RCNV_CapExposureBias(&count, biases.data()), RCNV_OK);
    ASSERT_EQ(RCNV_SetExposureBias(*std::max_element(biases.begin(), biases.end())), RCNV_OK);
    const double brighter = MeanLevel(ReadBytes(output / ConvertOk()));
    // The margin of 10 levels out of 255 keeps small differences in coding from passing as a
    // brighter picture.
    EXPECT_GT(brighter, before + 10);

    // The camera reported back what it developed with.
    long bias = 0;
    ASSERT_EQ(RCNV_GetExposureBias(&bias), RCNV_OK);
    EXPECT_EQ(bias, *std::max_element(biases.begin(), biases.end()));
}

TEST_F(Convert, PreviewModesAndTheSettingsTheyLeave) {
    Open(Px10Camera());
    Send();
    // Settings of the user's own, to be kept whatever a preview changes for the camera.
    ChangeCurrent([](RCNV_RAWSettings& r) { r.lShootCondition = 2; });
    ASSERT_EQ(RCNV_SetFileType(9), RCNV_OK);
    // Taken after both changes, so it holds the shooting condition 2 and the TIFF file type that
    // each preview has to leave in place.
    const RCNV_RAWSettings stored = Current();

    const Preview normal = PreviewOf(0);
    ASSERT_EQ(normal.result, RCNV_OK);
    ASSERT_TRUE(IsJpeg(normal.bytes.data(), normal.bytes.size())) << "a normal preview is always a JPEG";
    const cv::Size normalSize = SizeOf(normal.bytes);
    // The limit applies to the longer side, so it holds for upright pictures as well as for wide
    // ones.
    EXPECT_LE(std::max(normalSize.width, normalSize.height), 1920);
    EXPECT_EQ(Values(Current()), Values(stored));

    const Preview priority = PreviewOf(1);
    ASSERT_EQ(priority.result, RCNV_OK);
    ASSERT_TRUE(IsJpeg(priority.bytes.data(), priority.bytes.size()))
        << "the TIFF setting is developed as JPEG";
    EXPECT_EQ(Values(Current()), Values(stored)) << "file type, size and quality went back to the camera";
    EXPECT_TRUE(
        LoggedSomewhere("PreviewImagePreProcessing-->,Temporarily change parameters for image quality "
                        "priority"));
    EXPECT_TRUE(folder.Logged("<-- PreviewImage(), result=00000000h, pPreviewSize=" +
                              std::to_string(priority.bytes.size())));

    // A small picture's normal preview has the size of a JPEG conversion of the same settings; the
    // quality-priority preview of a TIFF setting that of a JPEG conversion at the camera's preview
    // size.
    ASSERT_EQ(RCNV_SetFileType(7), RCNV_OK);
    EXPECT_EQ(SizeOf(ReadBytes(output / ConvertOk())), normalSize);
    long previewSize = 0;
    ASSERT_EQ(CapabilityClass::GetInstance()->GetPreviewImageSize("PX10_0100", &previewSize), RCNV_OK);
    // If the camera's preview size equalled the stored size, the comparisons below could not tell
    // which of the two the quality-priority preview had used.
    ASSERT_NE(previewSize, stored.lImageSize) << "the test needs a preview size of its own";
    ASSERT_EQ(RCNV_SetImageSize(previewSize), RCNV_OK);
    EXPECT_EQ(SizeOf(priority.bytes), SizeOf(ReadBytes(output / ConvertOk())));
    // Gives the two equalities above their weight: the preview modes really produce different
    // sizes, so each match is with a size of its own.
    EXPECT_NE(SizeOf(priority.bytes), normalSize);
}

// Whatever the shooting condition, a preview leaves the store's file type, size and quality as they
// were, so the next conversion is written as before it.
TEST_F(Convert, APreviewLeavesTheNextConversionsFileTypeSizeAndQuality) {
    Open(Px10Camera());
    Send();
    struct Case {
        long condition, fileType;
        const char* extension;
    };
    // Two shooting conditions, two file types and two preview modes make eight rounds. Each round
    // sets the condition and file type again and takes its own reference record, so it does not
    // lean on what the round before left.
    for (const Case c : {Case{1, 7, ".jpg"}, Case{2, 7, ".jpg"}, Case{1, 9, ".tif"}, Case{2, 9, ".tif"}}) {
        for (const long mode : {0L, 1L}) {
            SCOPED_TRACE("condition " + std::to_string(c.condition) + ", file type " +
                         std::to_string(c.fileType) + ", mode " + std::to_string(mode));
            ChangeCurrent([&](RCNV_RAWSettings& r) { r.lShootCondition = c.condition; });
            ASSERT_EQ(RCNV_SetFileType(c.fileType), RCNV_OK);
            const RCNV_RAWSettings stored = Current();
            // If the stored quality were already 3, a preview that forgot to restore it would go
            // unnoticed.
            ASSERT_NE(stored.lImageQuality, 3) << "the preview's own quality must differ";
            // Written before the preview as the reference. The conversion after it takes the next
            // free name, so both files exist when their sizes are compared.
            const std::string before = ConvertOk();
            ASSERT_TRUE(before.ends_with(c.extension)) << before;

            ASSERT_EQ(PreviewOf(mode).result, RCNV_OK);
            const RCNV_RAWSettings after = Current();
            EXPECT_EQ(after.lFileType, stored.lFileType);
            EXPECT_EQ(after.lImageSize, stored.lImageSize);
            EXPECT_EQ(after.lImageQuality, stored.lImageQuality);
            EXPECT_EQ(after.lShootCondition, c.condition);

            const std::string next = ConvertOk();
            ASSERT_TRUE(next.ends_with(c.extension)) << next;
            // The same picture at the same quality encodes to the same size.
            EXPECT_EQ(fs::file_size(output / next), fs::file_size(output / before));
        }
    }
}

// A quality-priority preview leaves the camera with the record's own file type, size and quality,
// whatever the shooting condition: settings cleared and rebuilt from the camera for the same image,
// as after a step to another file and back, are the ones from before the preview.
TEST_F(Convert, AQualityPreviewLeavesTheCameraTheRecordsOwnQuality) {
    Open(Px10Camera());
    Send();
    for (const long condition : {1L, 2L}) {
        SCOPED_TRACE("condition " + std::to_string(condition));
        ChangeCurrent([&](RCNV_RAWSettings& r) { r.lShootCondition = condition; });
        const RCNV_RAWSettings stored = Current();
        ASSERT_NE(stored.lImageQuality, 3) << "the preview's own quality must differ";
        ASSERT_EQ(PreviewOf(1).result, RCNV_OK);

        // Clearing comes first so that the renewal has no record to hand to the camera and must
        // read the camera's own values. Without it the stored values would be sent over and would
        // hide a setting that the preview left behind.
        ASSERT_EQ(RCNV_ClearRAWSettings(), RCNV_OK);
        ASSERT_EQ(RCNV_RenewRAWSettings(), RCNV_OK);
        const RCNV_RAWSettings rebuilt = Current();
        EXPECT_EQ(rebuilt.lFileType, stored.lFileType);
        EXPECT_EQ(rebuilt.lImageSize, stored.lImageSize);
        EXPECT_EQ(rebuilt.lImageQuality, stored.lImageQuality);
    }
}

TEST_F(Convert, APreviewWhoseDevelopmentFailsStillGivesTheCameraItsSettingsBack) {
    Open(Px10Camera());
    Send();
    // The baseline is read after Send(), so calls made while opening and sending do not count. The
    // preview may then add exactly one, the read in its post-processing.
    const long reads = camera->CallCount("CAMKIT_GetRAWSettings");
    camera->SetFailure("CAMKIT_ConvertRAWImage", 0x4444);
    // The pointer and the size start with values that are neither null nor zero. Finding null and
    // 0 afterwards proves that the failing call cleared both, where variables cleared beforehand
    // would prove nothing.
    unsigned char* data = reinterpret_cast<unsigned char*>(&data);
    unsigned long size = 77;
    EXPECT_EQ(RCNV_PreviewImage(0, &data, &size), 0x4444);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(camera->CallCount("CAMKIT_GetRAWSettings"), reads + 1) << "the post-processing ran";
    EXPECT_TRUE(LoggedSomewhere("PreviewImageConvert-->,CAMKITClass:ConvertRAWImage error, result=00004444h, "
                                "lPreviewMode=0"));
}

// No camera is opened here. Null arguments still answer RCNV_ERR_PARAM, so they are checked before
// the connection. Valid arguments get past that check and answer RCNV_ERR_UNAVAILABLE.
TEST_F(Convert, NullPointersAndNoCamera) {
    unsigned long size = 0;
    unsigned char* data = nullptr;
    char name[RCNVClass::kOutputFileNameCapacity] = {};
    EXPECT_EQ(RCNV_PreviewImage(0, nullptr, &size), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_PreviewImage(0, &data, nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_ConvertImage(nullptr, name), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_ConvertImage(const_cast<char*>(output.c_str()), nullptr), RCNV_ERR_PARAM);
    EXPECT_TRUE(folder.Logged("<-- ConvertImage(), result=00001002h")) << "no name buffer to show";
    EXPECT_EQ(RCNV_DeletePreviewImage(nullptr), RCNV_ERR_PARAM);
    // The address of a local variable, which must never reach delete. The call has to answer
    // RCNV_OK without touching it.
    unsigned char stray = 0;
    EXPECT_EQ(RCNV_DeletePreviewImage(&stray), RCNV_OK) << "nothing is freed while no camera is connected";
    EXPECT_EQ(RCNV_ConvertImage(const_cast<char*>(output.c_str()), name), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_PreviewImage(0, &data, &size), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_RenewRAWSettings(), RCNV_ERR_UNAVAILABLE);
    EXPECT_TRUE(FolderEntries(output).empty());
}

namespace {

// A preview lent to the test: its bytes are read (the sanitizer sees a freed buffer) and summed.
class PreviewLifetime : public Convert {
protected:
    unsigned char* data = nullptr;
    unsigned long size = 0;

    void LendPreview() {
        Open(Px10Camera());
        Send();
        ASSERT_EQ(RCNV_PreviewImage(0, &data, &size), RCNV_OK);
        ASSERT_NE(data, nullptr);
    }
    // Touches each byte of the buffer, so a sanitizer build reports memory that was freed too
    // early. Comparing sums taken before and after a step also shows that the content was not
    // overwritten.
    unsigned long ReadEveryByte() const {
        unsigned long sum = 0;
        for (unsigned long i = 0; i < size; ++i)
            sum += data[i];
        return sum;
    }
};

} // namespace

TEST_F(PreviewLifetime, AClosedCameraLeavesThePreviewToTheCallerUntilItIsGivenBack) {
    LendPreview();
    const unsigned long sum = ReadEveryByte();
    // Closing the camera does not end the loan: the bytes have to stay readable until the caller
    // gives the buffer back.
    ASSERT_EQ(RCNV_Close(), RCNV_OK);
    EXPECT_EQ(ReadEveryByte(), sum);
    EXPECT_TRUE(IsJpeg(data, size));
    Open(Px10Camera());
    EXPECT_EQ(RCNV_DeletePreviewImage(data), RCNV_OK) << "freed once, now";
    EXPECT_EQ(RCNV_DeletePreviewImage(data), RCNV_OK) << "given back twice: nothing is freed again";
    EXPECT_TRUE(LoggedSomewhere("DeletePreviewImage-->,Not the kept preview buffer"));
}

TEST_F(PreviewLifetime, ABufferGivenBackAfterTheNextPreviewIsNotFreedAgain) {
    LendPreview();
    // The next preview overwrites data and size, so the old address has to be kept aside to be
    // given back late.
    unsigned char* first = data;
    ASSERT_EQ(RCNV_PreviewImage(0, &data, &size), RCNV_OK) << "frees the first buffer";
    EXPECT_EQ(RCNV_DeletePreviewImage(first), RCNV_OK);
    // A call that freed whatever buffer is current, without comparing addresses, would have
    // released the second one here. The sum cannot be 0 for a JPEG, which starts with FF D8.
    EXPECT_GT(ReadEveryByte(), 0u) << "the second buffer is still lent";
    EXPECT_EQ(RCNV_DeletePreviewImage(data), RCNV_OK);
}

TEST_F(PreviewLifetime, ABufferGivenBackWhileDisconnectedIsKeptUntilTheNextPreview) {
    LendPreview();
    ASSERT_EQ(RCNV_Close(), RCNV_OK);
    // Answers RCNV_OK although nothing is freed yet: with no camera connected the buffer remains
    // with the library.
    EXPECT_EQ(RCNV_DeletePreviewImage(data), RCNV_OK);
    // The next connection's first preview frees it (the leak check sees it otherwise).
    Open(Px10Camera());
    Send();
    ASSERT_EQ(RCNV_PreviewImage(0, &data, &size), RCNV_OK);
    EXPECT_EQ(RCNV_DeletePreviewImage(data), RCNV_OK);
}

TEST_F(PreviewLifetime, ExitFreesABufferGivenBackWhileDisconnected) {
    LendPreview();
    ASSERT_EQ(RCNV_Close(), RCNV_OK);
    EXPECT_EQ(RCNV_DeletePreviewImage(data), RCNV_OK);
    EXPECT_EQ(RCNV_Exit(), RCNV_OK) << "the leak check sees a buffer left behind";
}

TEST_F(PreviewLifetime, ExitLeavesABufferNotGivenBackToTheCaller) {
    LendPreview();
    const unsigned long sum = ReadEveryByte();
    ASSERT_EQ(RCNV_Close(), RCNV_OK);
    EXPECT_EQ(RCNV_Exit(), RCNV_OK);
    EXPECT_EQ(ReadEveryByte(), sum) << "still the caller's";
    // After the exit the library no longer frees this buffer, so the test does, with delete[]
    // because it is an array.
    delete[] data;
}

TEST_F(Convert, ARecordNotTakenFromTheCameraIsRebuiltFromIt) {
    Open(Px10Camera());
    Send();
    ASSERT_EQ(RCNV_ClearRAWSettings(), RCNV_OK);
    // Confirms the starting point: with the source name empty, whatever the record holds after the
    // renewal was taken from the camera.
    ASSERT_EQ(Text(Current().strSourceFilename, 512), "");
    ASSERT_EQ(RCNV_RenewRAWSettings(), RCNV_OK);
    const RCNV_RAWSettings record = Current();
    EXPECT_EQ(Text(record.strSourceFilename, sizeof record.strSourceFilename), "IMG.ORW");
    EXPECT_EQ(Text(record.strIOPCode, sizeof record.strIOPCode), "IOP-PX10-0100");
    EXPECT_NE(record.lStructVer, 0);
}

TEST_F(Convert, RenewingHandsTheSettingsToTheCameraAndTakesBackItsAnswer) {
    Open(Px10Camera());
    Send();
    // The setter changes the stored record. The value 20 read after the renewal has therefore gone
    // to the camera and come back in its answer.
    ASSERT_EQ(RCNV_SetSharpness(20), RCNV_OK);
    ASSERT_EQ(RCNV_RenewRAWSettings(), RCNV_OK);
    long sharpness = 0;
    ASSERT_EQ(RCNV_GetSharpness(&sharpness), RCNV_OK);
    EXPECT_EQ(sharpness, 20);

    // The camera's answer cannot be read: the renewal reports it, after settling the record.
    camera->SetFailure("CAMKIT_GetRAWSettings", 0x4444);
    EXPECT_EQ(RCNV_RenewRAWSettings(), 0x4444);
    EXPECT_TRUE(LoggedSomewhere("RenewRAWSettings-->,PreviewImagePostProcessing error, result=00004444h"));
}

// The record's source name may have been set by anyone: only its last component names the output.
TEST_F(Convert, OnlyTheLastComponentOfTheSourceNameNamesTheOutput) {
    Open(Px10Camera());
    const fs::path sent = Send();
    // Each case starts from this copy, so no source name is left over from the case before.
    const RCNV_RAWSettings sentRecord = Current();
    struct Case {
        const char* source;
        const char* written;
    };
    // The folder part and the last extension are dropped: "a/b.ORW" gives "b" and "two.dots.ORW"
    // gives "two.dots". Where that leaves no usable name, as with "", ".ORW", ".." and "dir/", the
    // name of the sent file, IMG, is used.
    const Case cases[] = {
        {"../x.ORW", "x.jpg"}, {"a/b.ORW", "b.jpg"},   {"/tmp/abs.ORW", "abs.jpg"},
        {"", "IMG.jpg"},       {".ORW", "IMG.jpg"},    {"..", "IMG.jpg"},
        {"dir/", "IMG.jpg"},   {"NOEXT", "NOEXT.jpg"}, {"two.dots.ORW", "two.dots.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        RCNV_RAWSettings record = sentRecord;
        std::strcpy(record.strSourceFilename, c.source);
        ASSERT_EQ(RAWSettingsClass::GetInstance()->SetRAWSettings(record), RCNV_OK);
        // Emptied for each case, since several cases expect IMG.jpg and the second of them would
        // otherwise be written as IMG(1).jpg.
        fs::remove_all(output);
        fs::create_directories(output);
        EXPECT_EQ(ConvertOk(), c.written);
        EXPECT_EQ(FolderEntries(output), std::vector<std::string>{c.written});
        // A name that kept its "../" would put x.jpg into work.path, next to the output folder,
        // where this listing would show it.
        EXPECT_EQ(FolderEntries(work.path), std::vector<std::string>{"out"}) << "nothing beside the folder";
    }
}

// A profile copied or renamed with its RAW file still names the file it was written for; the file
// it now sits beside names the output and the settings written beside the output.
TEST_F(Convert, ALoadedProfileNamesTheOutputAfterTheFileItSitsBeside) {
    Open(Px10Camera());
    const fs::path sent = Send(Px10File(), "A002.ORW");
    RCNV_RAWSettings profile = Current();
    // The profile now names another file and another folder than the ones it will lie beside, so
    // the names checked below show which source was followed.
    std::strcpy(profile.strSourceFilename, "A004.ORW");
    std::strcpy(profile.strSourceFilePath, "/elsewhere/");
    // A marker: finding 30 in the store after loading proves that the values came from the profile
    // and not from the camera.
    profile.lExposureBias = 30;
    const fs::path attached = fs::path(sent).replace_extension(".VQ2");
    ASSERT_EQ(RAWSettingsClass::GetInstance()->SaveProfile(profile, "", attached.string(), "PX10", ""),
              RCNV_OK);
    // Kept so that the file can be compared after loading: the name is corrected in the store, and
    // the profile on disk stays as it was.
    const std::string written = ReadText(attached);

    // Loaded over a cleared store, as the application does once it has let go of the last file.
    ASSERT_EQ(RCNV_ClearRAWSettings(), RCNV_OK);
    ASSERT_EQ(RCNV_LoadAttachedProfile(sent.c_str()), RCNV_OK);
    EXPECT_EQ(Text(Current().strSourceFilename, sizeof profile.strSourceFilename), "A002.ORW");
    EXPECT_EQ(Current().lExposureBias, 30);
    EXPECT_EQ(ReadText(attached), written) << "loading writes nothing";
    EXPECT_EQ(ConvertOk(), "A002.jpg");
    EXPECT_EQ(FolderEntries(output), std::vector<std::string>{"A002.jpg"});

    ASSERT_EQ(RCNV_AttachProfile(1, (output / "A002.jpg").c_str()), RCNV_OK);
    RCNV_RAWSettings beside;
    ASSERT_EQ(RAWSettingsClass::GetInstance()->ReadProfile(&beside, (output / "A002.VQ3").string()), RCNV_OK);
    // The new profile carries the name of the file that was loaded, A002.ORW, and not the A004.ORW
    // that stood in the profile it came from.
    EXPECT_EQ(Text(beside.strSourceFilename, sizeof beside.strSourceFilename), "A002.ORW");

    // A fixed profile too takes its name from the file it lies beside.
    ASSERT_EQ(RCNV_LoadAttachedProfile((output / "A002.jpg").c_str()), RCNV_OK);
    EXPECT_EQ(Text(Current().strSourceFilename, sizeof profile.strSourceFilename), "A002.jpg");
}

TEST_F(Convert, NoFreeNameLeftWritesNothing) {
    Open(Px10Camera());
    Send();
    WriteText(output / "IMG.jpg", "taken");
    // Together with the plain IMG.jpg this makes 1000 taken names, the plain one and the numbers 1
    // to 999. The unchanged count below shows that the failed conversion left no further file.
    for (int n = 1; n <= 999; ++n)
        WriteText(output / ("IMG(" + std::to_string(n) + ").jpg"), "taken");
    std::string name = "unchanged";
    EXPECT_EQ(ConvertInto(name, output), RCNV_ERR_WRITE);
    EXPECT_EQ(FolderEntries(output).size(), 1000u);
    EXPECT_TRUE(LoggedSomewhere("ConvertImage-->,ImageClass:CreateImageFile error, result=00002004h"));
}

TEST_F(Convert, TheDevelopingStatusAnswersBusyFromAnotherThread) {
    Open(Px10Camera());
    Send();
    // Armed before the thread starts, so the conversion cannot run through the call before it is
    // held.
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    RCNVResultCode result = -1;
    std::string name;
    // The thread writes result and name through references, so the test reads neither before
    // join().
    std::thread converting([&] { result = ConvertInto(name, output); });
    ASSERT_EQ(camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 10000), 0);
    long communication = 0, conversion = 0;
    // EXPECT and not ASSERT: leaving the test here would skip the release and the join, and
    // destroying a thread that is still joinable ends the whole process.
    EXPECT_EQ(RCNV_GetConversionStatus(&communication, &conversion), RCNV_OK);
    EXPECT_EQ(conversion, 1);
    EXPECT_EQ(communication, 1);
    // Has to come before join(), which would otherwise wait for a thread that is itself waiting in
    // the held call.
    camera->ReleaseCall("CAMKIT_ConvertRAWImage");
    converting.join();
    ASSERT_EQ(RCNV_GetConversionStatus(&communication, &conversion), RCNV_OK);
    EXPECT_EQ(conversion, 2);
    EXPECT_EQ(communication, 2);
}

namespace {

// A camera that develops for three seconds, and time-outs far shorter.
class SlowCamera : public Convert {
protected:
    // Both time-outs, 200 and 100, lie well below the camera's delay of 3000, and the polling
    // interval of 20 lies below both, so the camera is asked several times before the library
    // gives up.
    std::string SettingsKeys() const override {
        return "RCNV_TRACE=1\nCONVERT_POLLING=20\nCONVERT_TIMEOUT=200\nPREVIEW_POLLING=20\nPREVIEW_TIMEOUT="
               "100\n";
    }
};

} // namespace

TEST_F(SlowCamera, TimesOut) {
    Open(Px10Camera({{"DevelopDelay", "3000"}}));
    Send();
    std::string name = "unchanged";
    EXPECT_EQ(ConvertInto(name, output), RCNV_ERR_TIMEOUT);
    // A conversion that timed out must not leave an empty or partial file behind.
    EXPECT_TRUE(FolderEntries(output).empty());
    EXPECT_TRUE(LoggedSomewhere("ConvertImage-->,ImageClass:ReadImage error, result=00002002h"));

    unsigned char* data = reinterpret_cast<unsigned char*>(&data);
    unsigned long size = 77;
    EXPECT_EQ(RCNV_PreviewImage(0, &data, &size), RCNV_ERR_TIMEOUT);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}

namespace {

// Ratings are written by the library only for a camera that does not rate images itself.
class Rating : public Convert {
protected:
    // A rating of 0 skips RCNV_SetRating, so that case covers a file that was never rated. The
    // rating is given after the file was sent and under the same path, which is how the library
    // recognises it.
    long ConvertWithKeptRating(const std::string& ini, const rawgen::OrwRecipe& recipe, long rating) {
        Open(ini);
        const fs::path file = Send(recipe);
        if (rating > 0) {
            EXPECT_EQ(RCNV_SetRating(const_cast<char*>(file.c_str()), 0, 0, 1, rating), RCNV_OK);
        }
        return XmpRating(output / ConvertOk());
    }
};

} // namespace

TEST_F(Rating, ACameraWithoutRatingsGetsTheKeptRating) {
    EXPECT_EQ(ConvertWithKeptRating(Px5Camera(), Px5File(), 3), 3);
}

TEST_F(Rating, NoRatingIsWrittenForARatingCameraOrARatingOfZero) {
    EXPECT_EQ(ConvertWithKeptRating(Px10Camera(), Px10File(), 3), -1);
    // The second half needs another camera model, so the first connection is closed before the
    // next one is opened.
    ASSERT_EQ(RCNV_Close(), RCNV_OK);
    EXPECT_EQ(ConvertWithKeptRating(Px5Camera(), Px5File(), 0), -1);
}

TEST_F(Rating, RatingAnotherFileLeavesTheKeptRating) {
    Open(Px5Camera());
    const fs::path sent = Send(Px5File());
    const fs::path other = WriteRaw(photos.path / "OTHER.ORW", Px5File());
    ASSERT_EQ(RCNV_SetRating(const_cast<char*>(other.c_str()), 0, 0, 1, 4), RCNV_OK);
    // The log keeps growing during the test, so the check that the line is absent has to run
    // before the call that writes it. The line marks the branch in which the rated path is the one
    // that was sent.
    EXPECT_FALSE(LoggedSomewhere("SetRating-->,_tcscmp == 0"));
    ASSERT_EQ(RCNV_SetRating(const_cast<char*>(sent.c_str()), 0, 0, 1, 2), RCNV_OK);
    EXPECT_TRUE(LoggedSomewhere("SetRating-->,_tcscmp == 0"));
    EXPECT_EQ(XmpRating(output / ConvertOk()), 2);
    EXPECT_EQ(RCNV_SetRating(nullptr, 0, 0, 1, 2), RCNV_ERR_PARAM);
}

TEST_F(Rating, ARatingCameraCarriesTheSentFilesStarsAndExposureIntoEveryKind) {
    Open(Px10Camera());
    rawgen::OrwRecipe recipe = Px10File();
    recipe.shooting.exposureNum = 1;
    recipe.shooting.exposureDen = 125;
    recipe.shooting.fNumberNum = 56;
    recipe.shooting.fNumberDen = 10;
    recipe.shooting.iso = 800;
    const fs::path raw = WriteRaw(photos.path / "IMG.ORW", recipe);
    // The rating goes into the RAW file before it is sent, so the camera receives it with the
    // picture. In the tests above it is set afterwards and kept by the library.
    ASSERT_EQ(RCNV_SetRating(const_cast<char*>(raw.c_str()), 0, 0, 1, 4), RCNV_OK);
    ASSERT_EQ(RCNV_SendImage(const_cast<char*>(raw.c_str())), RCNV_OK);

    ImageClass& images = *ImageClass::GetInstance();
    ImageClass::Exif_ShootCond shot;
    ASSERT_EQ(images.GetExifInformation(&shot, raw.c_str()), RCNV_OK);
    // A reference into shot, which therefore has to live as long as the loop that compares with
    // it.
    const _RCNV_EXIF_INFO& rawExif = shot.tExifInfo;
    EXPECT_EQ(rawExif.lISOSensitivity, 800);
    for (const long fileType : {7L, 9L, 11L, 18L}) {
        SCOPED_TRACE(fileType);
        ASSERT_EQ(RCNV_SetFileType(fileType), RCNV_OK);
        const fs::path file = output / ConvertOk();
        std::ifstream in(file, std::ios::binary);
        long rating = -1;
        ASSERT_EQ(images.GetRating(&rating, in, file.extension().string()), RCNV_OK);
        EXPECT_EQ(rating, 4);

        ImageClass::Exif_ShootCond developed;
        ASSERT_EQ(images.GetExifInformation(&developed, file.c_str()), RCNV_OK);
        const _RCNV_EXIF_INFO& exif = developed.tExifInfo;
        // The reader shows no Exif of a 16-bit TIFF.
        if (fileType == 11)
            continue;
        EXPECT_STREQ(exif.strShutterSpeed, rawExif.strShutterSpeed);
        EXPECT_STREQ(exif.strAperture, rawExif.strAperture);
        EXPECT_EQ(exif.lISOSensitivity, 800);
        EXPECT_STREQ(exif.strFocalLength, rawExif.strFocalLength);
    }
}

TEST_F(Rating, AHeifOfAnUnratedFileCarriesARatingOfZeroThatCanBeChanged) {
    Open(Px10Camera());
    Send();
    ASSERT_EQ(RCNV_SetFileType(18), RCNV_OK);
    const fs::path file = output / ConvertOk();
    ImageClass& images = *ImageClass::GetInstance();
    long rating = -1;
    {
        std::ifstream in(file, std::ios::binary);
        ASSERT_EQ(images.GetRating(&rating, in, ".heic"), RCNV_OK);
        EXPECT_EQ(rating, 0);
    }
    // The inner scope above has closed its stream by now, so the file is not held open while it is
    // rewritten. The check afterwards opens a new stream and cannot see old buffered data.
    ASSERT_EQ(RCNV_SetRating(const_cast<char*>(file.c_str()), 0, 0, 1, 1), RCNV_OK);
    std::ifstream in(file, std::ios::binary);
    ASSERT_EQ(images.GetRating(&rating, in, ".heic"), RCNV_OK);
    EXPECT_EQ(rating, 1);
}

TEST_F(Rating, AnUnsupportedFileStillLeavesItsRatingKept) {
    Open(Px10Camera());
    const fs::path file = WriteRaw(photos.path / "OTHER.ORW", Px5File());
    ASSERT_EQ(RCNV_SetRating(const_cast<char*>(file.c_str()), 0, 0, 1, 4), RCNV_OK);
    // The file is made for the other model, so the connected camera refuses it. The rating given
    // before must survive that refusal.
    EXPECT_EQ(RCNV_SendImage(const_cast<char*>(file.c_str())), RCNV_ERR_UNSUPPORTED);
    long kept = -1;
    ASSERT_EQ(ImageClass::GetInstance()->GetOtherRating(&kept), RCNV_OK);
    EXPECT_EQ(kept, 4);
}

} // namespace convert_test
