// The localisation table against the code: every key the code looks up is in the table, every
// format text takes exactly the arguments its callers pass, and lookups behave as the panes
// expect (a missing key shows the key, numbers in the C locale).
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Common/Localizer.h"
#include "UiTestApp.h"

namespace Localizer_test {

namespace {

std::map<std::string, QString> ReadTable() {
    std::map<std::string, QString> table;
    QFile file(PELORIA_SOURCE_DIR "/Peloria/Resources/peloria_en.ts");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::string id;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"message")
            id = xml.attributes().value("id").toString().toStdString();
        else if (xml.name() == u"translation")
            table[id] = xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return table;
}

// The arguments a text refers to: the numbers of its %N markers.
std::set<int> Markers(const QString& text) {
    std::set<int> found;
    QRegularExpressionMatchIterator it = QRegularExpression(R"(%(\d+))").globalMatch(text);
    while (it.hasNext())
        found.insert(it.next().captured(1).toInt());
    return found;
}

class LocalizerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        uitest::App();
        ASSERT_TRUE(Localizer::Install());
    }
    const std::map<std::string, QString> table = ReadTable();
};

} // namespace

TEST_F(LocalizerTest, EveryKeyTheCodeLooksUpIsInTheTable) {
    // A literal followed by "+" starts a key formed at run time; the next test covers those.
    const QRegularExpression lookup(R"((?:Localizer::text|getResourceStr)\(\s*"([^"]+)\"(?!\s*\+))");
    const QRegularExpression format(R"(LocFormat::([A-Za-z0-9_]+))");
    std::set<std::string> keys;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PELORIA_SOURCE_DIR "/Peloria")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const QString source = QString::fromStdString(text.str());
        for (const QRegularExpression* re : {&lookup, &format}) {
            QRegularExpressionMatchIterator it = re->globalMatch(source);
            while (it.hasNext())
                keys.insert(it.next().captured(1).toStdString());
        }
    }
    for (const FormatKeyInfo& info : kFormatKeys)
        keys.insert(info.key);
    for (const std::string& key : keys)
        EXPECT_TRUE(table.count(key)) << key << " is used but not in the table";
}

TEST_F(LocalizerTest, KeysFormedAtRunTimeAreInTheTable) {
    struct Family {
        const char* prefix;
        int first;
        int last;
    };
    const Family families[] = {{"MENU_SCALE_VALUE_", 1, 13},
                               {"TOOLBAR_SCALE_VALUE_", 1, 13},
                               {"MENU_RATING_RATE", 0, 5},
                               {"MENU_RATING_FILTER_RATE", 0, 5},
                               {"ToolTip_Format_ThumbItemsRate", 0, 5}};
    for (const Family& family : families)
        for (int n = family.first; n <= family.last; ++n) {
            const std::string key = family.prefix + std::to_string(n);
            EXPECT_TRUE(table.count(key)) << key;
            EXPECT_NE(Localizer::text(key.c_str()).toStdString(), key);
        }
}

TEST_F(LocalizerTest, FormatTextsTakeExactlyTheirCallersArguments) {
    for (const FormatKeyInfo& info : kFormatKeys) {
        SCOPED_TRACE(info.key);
        ASSERT_TRUE(table.count(info.key));
        std::set<int> expected;
        for (size_t n = 1; n <= info.argumentCount; ++n)
            expected.insert(static_cast<int>(n));
        EXPECT_EQ(Markers(table.at(info.key)), expected) << table.at(info.key).toStdString();
    }
    // A text that is not declared as a format must not expect arguments.
    std::set<std::string> formats;
    for (const FormatKeyInfo& info : kFormatKeys)
        formats.insert(info.key);
    for (const auto& [key, text] : table) {
        if (!formats.count(key)) {
            EXPECT_TRUE(Markers(text).empty()) << key << ": " << text.toStdString();
        }
    }
}

TEST_F(LocalizerTest, LookupsAndSubstitution) {
    EXPECT_EQ(Localizer::text("BUTTON_OK"), "OK");
    EXPECT_EQ(Localizer::text("NO_SUCH_KEY_IN_THE_TABLE"), "NO_SUCH_KEY_IN_THE_TABLE");
    // The warning of the apply jobs of profiles and slots, as of the paste, speaks of no paste.
    const QString notApplied = Localizer::text("WARN_ALERT_TITLE_PROFILE_PASTE_MSG");
    EXPECT_NE(notApplied, "WARN_ALERT_TITLE_PROFILE_PASTE_MSG");
    EXPECT_FALSE(notApplied.contains("paste", Qt::CaseInsensitive)) << notApplied.toStdString();
    EXPECT_EQ(LocaleStringUtil::getResourceStr("NO_SUCH_KEY"), "NO_SUCH_KEY");
    EXPECT_EQ(LocaleStringUtilForMac::getResourceStr("BUTTON_CANCEL"), "Cancel");
    EXPECT_EQ(Localizer::format(LocFormat::CROP_CONFIRM_MSG_SIZE, 1200, 800), "1200 × 800 pixels");
    EXPECT_EQ(Localizer::format(LocFormat::STATUS_ALERT_MESSSAGE_MSG, "P%2.ORW"), "File: P%2.ORW");
    // Arguments in the order the texts give them, any count of digits.
    EXPECT_EQ(Localizer::substitute("%2-%1-%10", {"a", "b"}), "b-a-%10");
    EXPECT_EQ(Localizer::substitute("100%", {"a"}), "100%");
}

TEST_F(LocalizerTest, NumbersAreFormattedInTheCLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Localizer::substitute("f/%1", {LocArg::Fixed(2.8, 1).text()}), "f/2.8");
    EXPECT_EQ(Localizer::format(LocFormat::ERROR_COUNT, 12345), "12345 files could not be processed");
    QLocale::setDefault(saved);
}

TEST_F(LocalizerTest, LookupFromAWorkerThread) {
    std::string text;
    std::thread worker([&] { text = LocaleStringUtil::getResourceStr("BUTTON_SAVE"); });
    worker.join();
    EXPECT_EQ(text, "Save");
}

} // namespace Localizer_test
