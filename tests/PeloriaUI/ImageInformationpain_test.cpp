// The image-information pane: its titles and values, overlapping requests and clears, and the
// values of real files read through the conversion library.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <cstring>

#include "Common/Localizer.h"
#include "Dispatcher.h"
#include "InspectedFiles.h"
#include "PLRFileInfo.h"
#include "RawGen.h"
#include "UiTestApp.h"
#include "Views/LeftPain/ImageInformationpain/ImageInformationpain.h"

namespace ImageInformationpain_test {

namespace {

// Background and main-thread jobs kept apart until the test runs them.
class StepDispatcher : public Dispatcher {
public:
    // Nothing posted here runs until the test calls RunMain, so a test can check the pane between
    // the end of a background build and the installation of its result.
    void PostToMain(DispatchJob job) override { Push(m_main, std::move(job)); }
    // Runs at once on the calling thread. Queuing it would break the promise of a synchronous
    // call, because RunMain is called only after the background job has returned.
    void SyncOnMain(DispatchJob job) override { job(); }
    void PostToBackground(DispatchJob job) override { Push(m_background, std::move(job)); }

    // Takes the lock like every other access to the queues. Tests use the count both to prove that
    // requests were queued and to drain the queue.
    size_t BackgroundCount() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_background.size();
    }
    // Runs the background job at the index.
    void RunBackground(size_t index) {
        DispatchJob job;
        {
            // The lock covers only the removal from the queue. The job runs after it is released,
            // because a job that posts further work comes back through Push, and std::mutex must
            // not be locked twice by one thread.
            std::lock_guard<std::mutex> guard(m_lock);
            // The index is not checked: it must be below BackgroundCount().
            job = std::move(m_background[index]);
            // Later jobs move down one place. With A and B queued, RunBackground(0) takes A and
            // leaves B at index 0; RunBackground(1) takes B and leaves A at 0.
            m_background.erase(m_background.begin() + static_cast<std::ptrdiff_t>(index));
        }
        job();
    }
    // Runs main-thread jobs in posting order until the queue is empty, including those that a
    // running job adds.
    void RunMain() {
        for (;;) {
            DispatchJob job;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_main.empty())
                    return;
                job = std::move(m_main.front());
                m_main.pop_front();
            }
            job();
        }
    }

private:
    void Push(std::deque<DispatchJob>& queue, DispatchJob job) {
        std::lock_guard<std::mutex> guard(m_lock);
        queue.push_back(std::move(job));
    }
    // Guards both queues, and is never held while a job runs.
    std::mutex m_lock;
    std::deque<DispatchJob> m_main, m_background;
};

// A registered record of a file that need not exist, with its camera written by the fake library.
PLRFileInfo* Record(const std::string& name) {
    // The caller holds the reference that comes with the new record and must give it up with
    // Release once the registry has the record.
    auto* info = new PLRFileInfo;
    info->m_folder = "/nowhere";
    info->m_fileName = name;
    // Tests ask for a file by this ID, so "A.ORW" is requested as "ID-A.ORW".
    info->m_fileID = "ID-" + name;
    info->m_objectInfo.FileName = name;
    return info;
}

// The fake library's record: the camera is the file's name.
RCNVResultCode FakeExif(const char* path, _RCNV_EXIF_INFO* exif) {
    // Using the file name as the camera makes the model row tell which file a shown result was
    // built from.
    const std::string name = std::filesystem::path(path).filename().string();
    std::strncpy(exif->strCamera, name.c_str(), sizeof exif->strCamera - 1);
    // The ISO row prints this with its prefix, as "ISO400".
    exif->lISOSensitivity = 400;
    return 0;
}

// The pane keeps pointers to the dispatcher and the registry, so both are declared before it:
// members are built in this order and destroyed in reverse. The registry lambda also captures
// this, so a FakePane has to stay where it was built.
struct FakePane {
    StepDispatcher dispatcher;
    FileController registry;
    ImageInformationpain pane{
        ImageInformationpainServices{&dispatcher, [this] { return &registry; }, FakeExif}};
    int reloads = 0;

    FakePane() {
        Localizer::Install();
        // The callback is set before initializeProperty, so reloads may already be above zero when
        // a test starts. Compare it with an earlier reading, not with a fixed number.
        pane.setReload([this] { ++reloads; });
        pane.initializeProperty();
        // Only these two files are registered. Any other ID, such as "ID-C.ORW", is an unknown
        // file to the pane.
        for (const char* name : {"A.ORW", "B.ORW"}) {
            PLRFileInfo* info = Record(name);
            registry.AddFileInfo(info);
            info->Release();
        }
    }
    std::string Value(size_t row) const { return pane.objectValue("VALUE", row); }
};

// Rows of the table (ids 0-41, 45-58 in order).
constexpr size_t kDateTakenRow = 0;
constexpr size_t kModelRow = 2;
constexpr size_t kCameraSerialRow = 3;
constexpr size_t kSoftwareRow = 9;
constexpr size_t kExposureRow = 17;
constexpr size_t kApertureRow = 18;
constexpr size_t kIsoRow = 19;
constexpr size_t kFileNameRow = 52;
constexpr size_t kFileSizeRow = 53;
constexpr size_t kModifiedRow = 54;

TEST(ImageInformationPaneTest, TitlesFirstThenEmptyValuesForAnUnknownFile) {
    uitest::App();
    FakePane p;
    ASSERT_EQ(p.pane.numberOfRowsInTableView(), 55U);
    // A freshly initialized pane holds 55 empty strings, which differs from the list of length
    // zero left by a request or a clear.
    EXPECT_EQ(p.pane.tableValueList(), std::vector<std::string>(55));
    p.pane.viewExifInfo("ID-C.ORW", nullptr);
    // Draining by count also works when the pane queues no job at all for an unknown ID, so the
    // test does not depend on that choice.
    while (p.dispatcher.BackgroundCount() > 0)
        p.dispatcher.RunBackground(0);
    p.dispatcher.RunMain();
    EXPECT_EQ(p.pane.numberOfRowsInTableView(), 55U);
    EXPECT_EQ(p.pane.tableTitleList().size(), 55U);
    for (size_t row = 0; row < 55; ++row) {
        EXPECT_FALSE(p.pane.objectValue("TITLE", row).empty()) << row;
        EXPECT_EQ(p.Value(row), "") << row;
    }
    // Any column but "TITLE" shows the values; past the end is empty.
    EXPECT_EQ(p.pane.objectValue("TITLE", 55), "");
}

TEST(ImageInformationPaneTest, OnlyTheLatestRequestIsShown) {
    uitest::App();
    // Both orders in which the two background builds may finish.
    for (bool laterFirst : {false, true}) {
        SCOPED_TRACE(laterFirst ? "B built first" : "A built first");
        // Each order gets a new pane, so no result or queued job of the first round reaches the
        // second.
        FakePane p;
        p.pane.viewExifInfo("ID-A.ORW", nullptr);
        p.pane.viewExifInfo("ID-B.ORW", nullptr);
        ASSERT_EQ(p.dispatcher.BackgroundCount(), 2U);
        // A request drops the old values at once, so nothing of an earlier file is shown while the
        // build is waiting.
        EXPECT_TRUE(p.pane.tableValueList().empty());
        // Index 1 is B's job. In either case one job is left, at index 0, for the second call: the
        // runs are A then B, or B then A.
        p.dispatcher.RunBackground(laterFirst ? 1 : 0);
        // The first result is delivered before the second build starts. When B was built first,
        // A's late result must therefore not replace values that are already installed.
        p.dispatcher.RunMain();
        p.dispatcher.RunBackground(0);
        p.dispatcher.RunMain();
        ASSERT_EQ(p.pane.tableValueList().size(), 55U);
        EXPECT_EQ(p.Value(kModelRow), "B.ORW");
        EXPECT_EQ(p.Value(kIsoRow), "ISO400");
    }
}

TEST(ImageInformationPaneTest, ClearDuringARequestStaysEmpty) {
    uitest::App();
    FakePane p;
    p.pane.viewExifInfo("ID-A.ORW", nullptr);
    // Read after the request, so that a reload made by viewExifInfo itself cannot satisfy the
    // check below.
    const int before = p.reloads;
    p.pane.clearExifInfo();
    EXPECT_GT(p.reloads, before);
    // Clearing does not take the queued job away. It still runs to its end, and its result must be
    // dropped.
    p.dispatcher.RunBackground(0);
    p.dispatcher.RunMain();
    EXPECT_TRUE(p.pane.tableValueList().empty());
    EXPECT_EQ(p.Value(kModelRow), "");
    // The row count follows the titles, not the values, so rows remain while the value list is
    // empty, and their values read as "".
    EXPECT_EQ(p.pane.numberOfRowsInTableView(), 55U);
}

TEST(ImageInformationPaneTest, RegisteredValueWithPrefixAndUnit) {
    uitest::App();
    FakePane p;
    // Without this the list would still begin with the 55 empty strings of initializeProperty, and
    // the two values below would follow them.
    p.pane.clearExifInfo();
    // A null value is registered as an empty string without its prefix, so a missing ISO does not
    // show as a bare "ISO".
    p.pane.registTableValue(nullptr, "ISO", "");
    p.pane.registTableValue("5", "ISO", "");
    EXPECT_EQ(p.pane.tableValueList(), (std::vector<std::string>{"", "ISO5"}));
}

// The pane with its default services: the real library and a registry of the test's own.
class ImageInformationLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::App();
        Localizer::Install();
        library.Start();
    }
    void TearDown() override { library.Stop(); }

    std::string Register(const std::string& name, const rawgen::OrwRecipe& recipe) {
        const rawgen::Bytes bytes = rawgen::GenerateOrw(recipe).bytes;
        // The stream is a temporary, closed at the end of this statement. The bytes are therefore
        // in the file before InspectFile opens it.
        std::ofstream(images / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        PLRFileInfo* info = testsupport::InspectFile(images.Path().string(), name);
        const std::string id = info->m_fileID;
        registry.AddFileInfo(info);
        info->Release();
        return id;
    }

    // The values once the pane has installed the request's result.
    std::vector<std::string> Show(const std::string& id) {
        // Declared before the pane so that it outlives it. Both are gone when Show returns, before
        // TearDown stops the library.
        QtDispatcher dispatcher(1);
        // The empty third service makes the pane read through the real library instead of
        // FakeExif.
        ImageInformationpain pane(
            ImageInformationpainServices{&dispatcher, [this] { return &registry; }, {}});
        pane.initializeProperty();
        bool reloaded = false;
        // A reload with no values is only the clearing at the start of a request. Only one that
        // finds values means that the result has arrived.
        pane.setReload([&] { reloaded = !pane.tableValueList().empty(); });
        pane.viewExifInfo(id, nullptr);
        // Waits at most 1000 rounds of 5 ms, about five seconds, and processes events in each
        // round so that work posted to the main thread can run.
        for (int i = 0; i < 1000 && !reloaded; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // This cannot be an ASSERT, which returns without a value and so needs a void function.
        EXPECT_TRUE(reloaded);
        std::vector<std::string> values;
        for (size_t row = 0; row < pane.numberOfRowsInTableView(); ++row)
            values.push_back(pane.objectValue("VALUE", row));
        return values;
    }

    testsupport::LibraryOnBuiltResources library;
    testsupport::TempDir images;
    FileController registry;
};

TEST_F(ImageInformationLibraryTest, AnOrwShowsWhatItsRecipeWrote) {
    rawgen::OrwRecipe recipe;
    recipe.model = "OV-7 Mark II";
    recipe.shooting.iso = 800;
    recipe.shooting.exposureNum = 1;
    recipe.shooting.exposureDen = 125;
    // With the denominator left as the recipe has it, 56 is shown as "F5.6".
    recipe.shooting.fNumberNum = 56;
    const std::string id = Register("P5010001.ORW", recipe);
    const std::vector<std::string> values = Show(id);
    ASSERT_EQ(values.size(), 55U);
    EXPECT_EQ(values[kModelRow], "ORVANTIS OV-7 Mark II");
    EXPECT_EQ(values[kIsoRow], "ISO800");
    EXPECT_EQ(values[kExposureRow], "1/125");
    EXPECT_EQ(values[kApertureRow], "F5.6");
    EXPECT_EQ(values[kSoftwareRow], recipe.software);
    EXPECT_EQ(values[kCameraSerialRow], recipe.serial);
    // The file's own record: capture time with its hundredths, name, size and modification time.
    EXPECT_EQ(values[kDateTakenRow], "2024/05/01 10:20:30.12");
    EXPECT_EQ(values[kFileNameRow], "P5010001.ORW");
    // The size is counted in units of 1048576 bytes with two decimals, so 1572864 bytes would read
    // "1.50MB".
    char size[32];
    std::snprintf(size, sizeof size, "%.2fMB",
                  static_cast<double>(std::filesystem::file_size(images / "P5010001.ORW")) / 1048576.0);
    EXPECT_EQ(values[kFileSizeRow], size);
    // The time of writing differs from run to run, so only the length of the text is compared: 19
    // characters.
    EXPECT_EQ(values[kModifiedRow].size(), std::string("2024/05/01 10:20:30").size());
}

// The library cannot read the file any more: its record's rows stay empty, the registry's own
// record of the file is still shown.
TEST_F(ImageInformationLibraryTest, AFileDeletedAfterRegisteringShowsOnlyItsOwnRecord) {
    const std::string id = Register("P5010002.ORW", rawgen::OrwRecipe());
    // Shown once while the file exists, to get the expected text of the four rows that must
    // survive the deletion.
    const std::vector<std::string> before = Show(id);
    std::filesystem::remove(images / "P5010002.ORW");
    const std::vector<std::string> values = Show(id);
    ASSERT_EQ(values.size(), 55U);
    for (size_t row = 0; row < values.size(); ++row) {
        const bool own =
            row == kDateTakenRow || row == kFileNameRow || row == kFileSizeRow || row == kModifiedRow;
        EXPECT_EQ(values[row], own ? before[row] : "") << row;
    }
    // The loop would also pass if the name were empty both times, so the name is checked against
    // its literal text.
    EXPECT_EQ(values[kFileNameRow], "P5010002.ORW");
}

} // namespace

} // namespace ImageInformationpain_test
