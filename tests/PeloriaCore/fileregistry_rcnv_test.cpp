// The registry over records that the conversion library filled: a generated ORW and its preview
// JPEG share the shot and form one display entry; a JPEG of another capture time stays apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "FileController.h"
#include "FileInfoTestSupport.h"
#include "Platform/Platform.h"
#include "RawGen.h"
#include "TempDir.h"

using namespace fileinfotest;
using testsupport::TempDir;

namespace {

class RegistryLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The build tree's simulated camera and capability file, which the library loads at start.
        const std::filesystem::path built = Platform::ResourcesFolder();
        for (const char* name : {"CAMLFAPI.bundle", "ConversionCaps.XML"}) {
            ASSERT_TRUE(std::filesystem::exists(built / name)) << built / name;
            std::filesystem::create_symlink(built / name, resources / name);
        }
        std::ofstream(resources / "rcnv_settings.ini") << "[RCNV]\n";
        setenv("PELORIA_RESOURCES", resources.Path().c_str(), 1);
        RCNV_LibrarySettings settings;
        std::memset(&settings, 0, sizeof settings);
        std::strncpy(settings.strLogFolderPath, logs.Path().c_str(), sizeof settings.strLogFolderPath - 1);
        std::strncpy(settings.strSoftwareName, "Peloria", sizeof settings.strSoftwareName - 1);
        const RCNVResultCode result = RCNV_Init(&settings);
        ASSERT_TRUE(result == 0 || result == 0x1001) << std::hex << result;
        SortOrder = NAME_UP;
        FilterCondition = 0x408003;
    }
    void TearDown() override {
        RCNV_Exit();
        unsetenv("PELORIA_RESOURCES");
    }

    void Write(const std::string& name, const rawgen::Bytes& bytes) {
        std::ofstream(images / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // A record as the main controller's inspection makes it.
    Ref<PLRFileInfo> Inspect(const std::string& name) {
        Ref<PLRFileInfo> info(new PLRFileInfo);
        info->m_fileID = MakeFileID(images.Path().string(), name);
        info->m_folder = images.Path().string();
        info->m_fileName = name;
        info->updateAttributes();
        long support = 0, attached = 0, angle = 0, fileError = 0, reserved2 = 0, reserved3 = 0;
        char orgName[1024] = {};
        const RCNVResultCode result =
            RCNV_Inspect(info->getFilePath().c_str(), &support, &attached, orgName, &angle, &fileError,
                         &info->m_objectInfo, &reserved2, &reserved3);
        EXPECT_EQ(result, 0) << name;
        info->m_supportCode = support;
        info->m_attachedProfile = attached;
        info->updateAttributes();
        return info;
    }

    TempDir resources;
    TempDir logs;
    TempDir images;
};

using Listing = std::vector<std::pair<std::string, int>>;

Listing Search(FileController& registry) {
    Ref<PLRFileInfoArray> found(registry.SearchFileInfo(NAME_UP, 0x408003));
    Listing listing;
    for (int i = 0; i < found->count(); ++i)
        listing.emplace_back(found->getAt(i)->m_fileName, found->getAt(i)->m_standAlone);
    return listing;
}

} // namespace

TEST_F(RegistryLibraryTest, AnOrwAndItsPreviewJpegFormOneEntry) {
    rawgen::OrwRecipe recipe;
    recipe.shooting.makerShorts[0x1438] = 17; // the sequence number
    Write("P5010001.ORW", rawgen::GenerateOrw(recipe).bytes);
    Write("P5010001.JPG", rawgen::PreviewJpeg(recipe));
    rawgen::OrwRecipe later = recipe;
    later.captureTime = "2024:05:01 10:20:31";
    Write("P5010002.JPG", rawgen::PreviewJpeg(later));

    Ref<PLRFileInfo> orw = Inspect("P5010001.ORW");
    Ref<PLRFileInfo> jpeg = Inspect("P5010001.JPG");
    Ref<PLRFileInfo> other = Inspect("P5010002.JPG");
    EXPECT_EQ(long{orw->m_objectInfo.SeqNo}, 17);
    EXPECT_EQ(long{jpeg->m_objectInfo.SeqNo}, 17);
    EXPECT_EQ(orw->m_captureDate, 20240501102030);
    EXPECT_EQ(jpeg->m_captureDate, 20240501102030);
    EXPECT_EQ(other->m_captureDate, 20240501102031);
    EXPECT_EQ(orw->m_fileSize, static_cast<int64_t>(std::filesystem::file_size(images / "P5010001.ORW")));

    const Listing expected = {{"P5010001.ORW", 0}, {"P5010001.JPG", 0}, {"P5010002.JPG", 1}};
    for (bool orwFirst : {true, false}) {
        SCOPED_TRACE(orwFirst ? "ORW first" : "JPEG first");
        FileController registry;
        registry.AddFileInfo((orwFirst ? orw : jpeg).get());
        registry.AddFileInfo(other.get());
        registry.AddFileInfo((orwFirst ? jpeg : orw).get());
        EXPECT_EQ(Search(registry), expected);
        EXPECT_EQ(jpeg->m_linkedOrw, orw->m_fileID);
        registry.ClearDisplayList();
    }
}
