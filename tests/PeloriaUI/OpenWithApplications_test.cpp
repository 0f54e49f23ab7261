/*
 * Tests how OpenWithApplications lists the applications that can open some files and how it
 * launches them, against a registry held in memory. The fixture gives five files of three kinds,
 * and a file id leads to a path, the path to a content type, and the type to its applications and
 * default. The lists of the kinds are intersected, this application is removed, and the rest is
 * sorted into menu items. Launching takes the item's file ids, or the current selection when it
 * carries none, and hands file URIs to the registry. The tests change the registry, the files or
 * the selection and then query again through the same object.
 */
#include <gtest/gtest.h>

#include <map>

#include "Common/Localizer.h"
#include "Controller/OpenWithApplications.h"
#include "UiTestApp.h"

namespace OpenWithApplications_test {

namespace {

// Content types by file extension; applications and defaults by content type.
class FakeAppRegistry : public IAppRegistry {
public:
    std::map<std::string, std::vector<AppRegistryEntry>> apps;
    std::map<std::string, AppRegistryEntry> defaults;
    // One entry per applicationsForType call, so a test can see that files of a kind already
    // looked up cost no second query.
    std::vector<std::string> typeQueries;
    std::vector<std::pair<std::string, std::vector<std::string>>> launched;
    // The answer of launch; a launch is recorded even when this makes it fail.
    bool launchWorks = true;

    // Takes the text after the last dot, with case mattering: "/p/a.ORW" gives "ORW". An extension
    // not listed here gives an empty type.
    std::string contentTypeOf(const std::string& path) override {
        const std::string ext = path.substr(path.rfind('.') + 1);
        return ext == "ORW"   ? "image/x-olympus-orf"
               : ext == "JPG" ? "image/jpeg"
               : ext == "TIF" ? "image/tiff"
                              : "";
    }
    std::vector<AppRegistryEntry> applicationsForType(const std::string& type) override {
        typeQueries.push_back(type);
        // operator[] adds an empty list for a type that was not set up, so an unknown type has no
        // applications rather than an error.
        return apps[type];
    }
    std::optional<AppRegistryEntry> defaultForType(const std::string& type) override {
        auto it = defaults.find(type);
        return it == defaults.end() ? std::nullopt : std::optional<AppRegistryEntry>(it->second);
    }
    bool launch(const std::string& appId, const std::vector<std::string>& uris) override {
        launched.emplace_back(appId, uris);
        return launchWorks;
    }
};

// The default executable differs from the one the fixture names as this application, so an entry
// counts as a copy of it by path only when a test passes that path.
AppRegistryEntry App(const char* id, const char* name, const char* exe = "/usr/bin/x") {
    return {id, name, exe, ""};
}

class OpenWithTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        uitest::App();
        ASSERT_TRUE(Localizer::Install());
    }
    void SetUp() override {
        // The number after the path is the file's kind: "1" and "2" are ORW, "3" and "4" JPEG, "5"
        // TIFF. "99" is left out on purpose and stands for an id that no longer resolves.
        files = {{"1", {"/p/a.ORW", 1}},
                 {"2", {"/p/b.ORW", 1}},
                 {"3", {"/p/c.JPG", 2}},
                 {"4", {"/p/d e.JPG", 2}},
                 {"5", {"/p/e.TIF", 3}}};
        registry.apps["image/x-olympus-orf"] = {App("dark.desktop", "Darkroom"),
                                                App("peloria.desktop", "Peloria"),
                                                App("gimp.desktop", "gimp"), App("view.desktop", "Viewer")};
        registry.apps["image/jpeg"] = {App("view.desktop", "Viewer"), App("gimp.desktop", "gimp"),
                                       App("self2.desktop", "Peloria copy", "/opt/peloria/bin/Peloria"),
                                       App("paint.desktop", "Paint")};
        registry.apps["image/tiff"] = {App("paint.desktop", "Paint")};
    }
    // Flattens a menu for comparison. An item with an empty appId is the separator and shows as
    // "---".
    std::vector<std::string> titles(const std::vector<OpenWithMenuItem>& items) {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(item.appId.empty() ? "---" : item.title.toStdString());
        return out;
    }

    FakeAppRegistry registry;
    std::map<std::string, OpenWithFile> files;
    std::vector<std::string> selection = {"1"};
    // Declared after the members its callbacks read. The selection is fetched when it is needed,
    // so a test may change it after construction.
    OpenWithApplications open{registry,
                              [this](const std::string& id) -> std::optional<OpenWithFile> {
                                  auto it = files.find(id);
                                  return it == files.end() ? std::nullopt
                                                           : std::optional<OpenWithFile>(it->second);
                              },
                              [this] { return selection; }, "peloria.desktop", "/opt/peloria/bin/Peloria"};
};

// Five ids, two kinds: "2" and "4" repeat a kind and "99" resolves to nothing, so two type queries
// remain. ORW offers dark, peloria, gimp, view and JPEG offers view, gimp, self2, paint; what they
// share, in JPEG order, is view, gimp.
TEST_F(OpenWithTest, MixedKindsListOnlyCommonApplications) {
    std::vector<AppRegistryEntry> defaults;
    const auto apps =
        open.createApplicationURLs(defaults, std::vector<std::string>{"1", "2", "3", "4", "99"});
    std::vector<std::string> ids;
    for (const auto& app : apps)
        ids.push_back(app.id);
    // In the order of the later kind's list; the first ORW and the first JPEG decide.
    EXPECT_EQ(ids, (std::vector<std::string>{"view.desktop", "gimp.desktop"}));
    EXPECT_EQ(registry.typeQueries, (std::vector<std::string>{"image/x-olympus-orf", "image/jpeg"}));
}

TEST_F(OpenWithTest, CommonDefaultIsFirstWithMarker) {
    registry.defaults["image/x-olympus-orf"] = App("view.desktop", "Viewer");
    registry.defaults["image/jpeg"] = App("view.desktop", "Viewer");
    const auto items = open.getOtherAppMenuItems(std::vector<std::string>{"1", "3"});
    const std::string marker = "Viewer " + Localizer::text("MENU_OPEN_FILES_DEFAULT").toStdString();
    EXPECT_EQ(titles(items), (std::vector<std::string>{marker, "---", "gimp"}));

    // The kinds now disagree about the default, so neither application gets the marker, the
    // separator goes too, and plain sorting puts gimp before Viewer.
    registry.defaults["image/jpeg"] = App("gimp.desktop", "gimp");
    EXPECT_EQ(titles(open.getOtherAppMenuItems(std::vector<std::string>{"1", "3"})),
              (std::vector<std::string>{"gimp", "Viewer"}));
}

// A comparison by character code would put "gimp" after "Viewer", as lower case follows upper
// case; these lists need it among the capitals.
TEST_F(OpenWithTest, SortedCaseInsensitivelyWithoutThisApplication) {
    // peloria.desktop by id; the other copy of this application by its executable.
    EXPECT_EQ(titles(open.getOtherAppMenuItems(std::vector<std::string>{"1"})),
              (std::vector<std::string>{"Darkroom", "gimp", "Viewer"}));
    EXPECT_EQ(titles(open.getOtherAppMenuItems(std::vector<std::string>{"3"})),
              (std::vector<std::string>{"gimp", "Paint", "Viewer"}));
}

// A shared name is told apart by the id without its ".desktop" ending, in full-width parentheses.
// Paint is unique and keeps its plain name.
TEST_F(OpenWithTest, SameDisplayNameShowsIds) {
    registry.apps["image/jpeg"] = {App("org.viewer.desktop", "Viewer"), App("viewer-beta.desktop", "Viewer"),
                                   App("paint.desktop", "Paint")};
    EXPECT_EQ(titles(open.getOtherAppMenuItems(std::vector<std::string>{"3"})),
              (std::vector<std::string>{"Paint", "Viewer （org.viewer）", "Viewer （viewer-beta）"}));
}

// An intersection that has run empty must stay distinct from one that has not started, or the
// third kind would be taken as the first.
TEST_F(OpenWithTest, EmptyIntersectionStaysEmpty) {
    // ORW and TIFF share nothing; the JPEG after them must not bring its applications back.
    EXPECT_TRUE(open.getOtherAppMenuItems(std::vector<std::string>{"1", "5", "3"}).empty());
}

TEST_F(OpenWithTest, LaunchesWithTheFilesOfTheItemOrTheSelection) {
    auto items = open.getOtherAppMenuItems(std::vector<std::string>{"3", "4"});
    ASSERT_FALSE(items.empty());
    // Sorted, the first JPEG item is gimp, and it carries ids "3" and "4". Both files go out in
    // one launch, the space in "d e.JPG" encoded as %20.
    EXPECT_TRUE(open.selectApplication(items[0].appId, items[0].fileIDList));
    selection = {"2", "99"};
    const auto fromSelection = open.delegateThumbnailPainApplications();
    ASSERT_FALSE(fromSelection.empty());
    // Items built from the selection carry no ids; the empty list tells selectApplication to read
    // the selection at launch. "99" is skipped there, so b.ORW goes alone.
    EXPECT_TRUE(fromSelection[0].fileIDList.empty());
    EXPECT_TRUE(open.selectApplication("view.desktop", fromSelection[0].fileIDList));
    ASSERT_EQ(registry.launched.size(), 2u);
    EXPECT_EQ(registry.launched[0].second,
              (std::vector<std::string>{"file:///p/c.JPG", "file:///p/d%20e.JPG"}));
    EXPECT_EQ(registry.launched[1].second, (std::vector<std::string>{"file:///p/b.ORW"}));
    registry.launchWorks = false;
    EXPECT_FALSE(open.selectApplication("view.desktop", {"1"}));
    EXPECT_FALSE(open.selectApplication("view.desktop", {"99"})); // nothing registered
}

// Without a selection query only named files are listed and launched.
TEST_F(OpenWithTest, WithoutASelectionQueryTheSelectionIsEmpty) {
    OpenWithApplications named{registry,
                               [this](const std::string& id) -> std::optional<OpenWithFile> {
                                   auto it = files.find(id);
                                   return it == files.end() ? std::nullopt
                                                            : std::optional<OpenWithFile>(it->second);
                               },
                               {}, "peloria.desktop", ""};
    EXPECT_TRUE(named.delegateThumbnailPainApplications().empty());
    // An empty id list falls back on the selection, and with no query for it there is nothing to
    // launch: the answer is false and the registry is not called.
    EXPECT_FALSE(named.selectApplication("view.desktop", {}));
    EXPECT_EQ(titles(named.getOtherAppMenuItems(std::vector<std::string>{"5"})),
              std::vector<std::string>{"Paint"});
    EXPECT_TRUE(registry.launched.empty());
}

TEST_F(OpenWithTest, PreviewPaneListsItsFile) {
    const auto items = open.delegatePreviewPainApplications("5");
    ASSERT_EQ(items.size(), 1u);
    // Unlike the thumbnail items, those of the preview pane name their file, so a later change of
    // selection does not alter what is opened.
    EXPECT_EQ(items[0].fileIDList, (std::vector<std::string>{"5"}));
}

} // namespace

} // namespace OpenWithApplications_test
