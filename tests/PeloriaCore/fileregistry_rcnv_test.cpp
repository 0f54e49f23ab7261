// The registry over records that the conversion library filled: a generated ORW and its preview
// JPEG share the shot and form one display entry; a JPEG of another capture time stays apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "FileController.h"
#include "FileInfoTestSupport.h"
#include "InspectedFiles.h"
#include "Platform/Platform.h"
#include "RawGen.h"
#include "TempDir.h"

namespace fileregistry_rcnv_test {

using namespace fileinfotest;
using testsupport::TempDir;

namespace {

// Each test runs between a Start and a Stop of the conversion library, because Inspect relies on
// it to fill records from the files that Write puts into the temporary folder.
class RegistryLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { library.Start(); }
    void TearDown() override { library.Stop(); }

    void Write(const std::string& name, const rawgen::Bytes& bytes) {
        testsupport::WriteFile(images / name, bytes);
    }

    // A record as the main controller's inspection makes it.
    Ref<PLRFileInfo> Inspect(const std::string& name) {
        // The Ref takes over the reference that comes with the returned pointer, so no AddRef is
        // made here.
        return Ref<PLRFileInfo>(testsupport::InspectFile(images.Path().string(), name));
    }

    testsupport::LibraryOnBuiltResources library;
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
    // Set before any bytes are generated, since the ORW, its preview and the later copy take it
    // from the recipe. It must not be 0, because the registry links nothing under sequence number
    // 0.
    recipe.shooting.makerShorts[0x1438] = 17; // the sequence number
    Write("P5010001.ORW", rawgen::GenerateOrw(recipe).bytes);
    Write("P5010001.JPG", rawgen::PreviewJpeg(recipe));
    // The copy keeps sequence number 17 and is one second later, 10:20:31 against 10:20:30, so the
    // capture time alone has to hold this JPEG apart.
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
    // The unrelated JPEG goes in between the pair, so linking cannot rest on neighbouring calls.
    // Both rounds use the same three records, so the second registry meets whatever link state the
    // first one left in them.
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

} // namespace fileregistry_rcnv_test
