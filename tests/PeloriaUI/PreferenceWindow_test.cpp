// The preferences dialog over a preference store in a temporary home: reload on open, the digit
// filter, the limits on OK (also from the hidden page), one save for two OKs, nothing saved on
// Cancel or close; and the window's fields filtering typed text.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"

#include <QLineEdit>
#include <QTabWidget>

#include <climits>

#include "DialogTestSupport.h"
#include "Dialogs/PreferenceWindowController.h"
#include "Dialogs/PreferenceWindowWidget.h"
#include "PreferenceController.h"
#include "PropertyList.h"

namespace PreferenceWindow_test {

namespace {

// Keeps the saved flag of each close in order, so one vector comparison checks both how often the
// window closed and with which result.
class RecordingPreferenceDelegate : public PreferenceWindowDelegate {
public:
    void closePreferenceWindow(bool saved) override { closes.push_back(saved); }
    std::vector<bool> closes;
};

class PreferenceWindowTest : public ::testing::Test {
protected:
    // The values go to the file and not only into memory, because opening the window reloads the
    // file and would drop anything unsaved. The counter is cleared last: the callback is already
    // registered, so a notification from this first save would otherwise count in the test.
    void SetUp() override {
        // Makes the support folder and the file.
        store.loadConfig();
        store.setCallback(&PreferenceWindowTest::Saved, this);
        Config().MonitoringIntervalShowStatus.store(1);
        Config().CameraConnectionMonitoringInterval.store(1000);
        Config().CameraConnectedMonitoringInterval.store(3000);
        Config().FolderMonitoringInterval.store(3000);
        Config().DevelopmentMode.store(0);
        Config().HistogramViewMode.store(0);
        store.saveConfig();
        saves = 0;
    }
    // Static, since the store takes a plain function plus a user pointer; SetUp passes the fixture
    // as that pointer. Notifications with other codes are not counted.
    static void Saved(NotifyCode code, void* user, intptr_t, intptr_t, intptr_t) {
        if (code == NOTIFY_PREFERENCES_CHANGED)
            ++static_cast<PreferenceWindowTest*>(user)->saves;
    }
    PreferenceConfig& Config() { return *store.m_preferenceConfig; }
    // The configuration file's values as written, before the store's own minimums.
    struct Disk {
        int64_t connection, connected, folder, development, histogram;
    };
    // Reads the file past the store, so a check sees what was really written. A missing key gives
    // -1, a value that no test expects.
    static Disk OnDisk() {
        PlistPtr root = ReadPlistDictionary(PreferenceController::ConfigFilePath());
        const auto value = [&](const char* key) { return PlistInteger(root.get(), key).value_or(-1); };
        return {value("CameraConnectionMonitoringInterval"), value("CameraConnectedMonitoringInterval"),
                value("FolderMonitoringInterval"), value("DevelopmentMode"), value("HistogramViewMode")};
    }

    // Must stay above the store: members are built in the order of declaration, so the temporary
    // home is in place before the store is constructed.
    maincontrollertest::ProcessHome& home = maincontrollertest::ProcessHome::Get();
    PreferenceController store;
    int saves = 0;
};

TEST_F(PreferenceWindowTest, DigitFilterAndFieldValues) {
    struct Row {
        const char* typed;
        const char* filtered;
        int64_t value;
    };
    // The filter drops the minus sign, so "-5" becomes 5, and it keeps leading zeros, which only
    // the conversion loses. Empty text counts as 0, and a number too long for an int stops at
    // INT_MAX instead of wrapping.
    for (const Row& row :
         {Row{"12a3", "123", 123}, Row{"abc", "", 0}, Row{"", "", 0}, Row{"0042", "0042", 42},
          Row{"-5", "5", 5}, Row{"99999999999999999999999", "99999999999999999999999", INT_MAX}}) {
        EXPECT_EQ(PreferenceWindowController::checkInputTextAllowOnlyNumeric(row.typed), row.filtered)
            << row.typed;
        EXPECT_EQ(PreferenceWindowController::integerValue(row.filtered), row.value) << row.typed;
    }
}

TEST_F(PreferenceWindowTest, OpeningReloadsTheFileAndOKClampsAndSavesOnce) {
    PreferenceWindowController window(store);
    RecordingPreferenceDelegate delegate;
    window.setDelegatePreferenceWindow(&delegate);
    // Unsaved values in memory are replaced by the file's.
    Config().DevelopmentMode.store(1);
    // The file still holds 0 for DevelopmentMode, so the speed button is on although memory held 1
    // a moment ago.
    window.initialize();
    EXPECT_TRUE(window.radioBtnSpeedEmphasis);
    EXPECT_FALSE(window.radioBtnQualityEmphasis);
    EXPECT_TRUE(window.showsMonitoringInterval());
    EXPECT_EQ(window.txtCameraConnectionMonitoring, "1000");

    struct Row {
        const char* connection;
        const char* connected;
        const char* folder;
        // In the order connection, connected, folder. The first two are held to 50 to 30000 and
        // the folder to 250 to 3600000: "20" gives 50, "30001" gives 30000, and empty text counts
        // as 0 and so gives the minimum. The last row sits on the limits and passes unchanged.
        int64_t expected[3];
    };
    for (const Row& row :
         {Row{"20", "30001", "5000000", {50, 30000, 3600000}}, Row{"", "", "", {50, 50, 250}},
          Row{"99999999999999999999", "4000", "249", {30000, 4000, 250}},
          Row{"50", "30000", "3600000", {50, 30000, 3600000}}}) {
        // The row before ended with OK, after which the window ignores another one; initializing
        // opens it again for this row.
        window.initialize();
        // The buttons are plain fields here, so both of a pair are set by hand. Quality and RGB
        // level are each stored as 1.
        window.radioBtnSpeedEmphasis = false;
        window.radioBtnQualityEmphasis = true;
        window.radioBtnBrightnessValueDisplay = false;
        window.radioBtnRGBLevelValueDisplay = true;
        window.txtCameraConnectionMonitoring = row.connection;
        window.txtCameraConnectedMonitoring = row.connected;
        window.txtFolderMonitoring = row.folder;
        saves = 0;
        delegate.closes.clear();
        window.onOK();
        // A second OK while closing saves nothing.
        window.txtFolderMonitoring = "1000";
        // 1000 is within the limits and differs from each row's expected folder value, so a second
        // save would show on disk as well as in the counter.
        window.onOK();
        EXPECT_EQ(saves, 1) << row.connection;
        EXPECT_EQ(delegate.closes, std::vector<bool>{true});
        const Disk disk = OnDisk();
        EXPECT_EQ(disk.connection, row.expected[0]) << row.connection;
        EXPECT_EQ(disk.connected, row.expected[1]) << row.connected;
        EXPECT_EQ(disk.folder, row.expected[2]) << row.folder;
        EXPECT_EQ(disk.development, 1);
        EXPECT_EQ(disk.histogram, 1);
    }
}

TEST_F(PreferenceWindowTest, HiddenIntervalPageStillSavesItsLimitedValues) {
    Config().MonitoringIntervalShowStatus.store(0);
    Config().FolderMonitoringInterval.store(5000000);
    // Saved without the window's limits, so the file really holds 5000000 when the window reads
    // it.
    store.saveConfig();
    PreferenceWindowController window(store);
    window.initialize();
    EXPECT_FALSE(window.showsMonitoringInterval());
    // Opening shows the stored number as it is; the limit is applied only on OK.
    EXPECT_EQ(window.txtFolderMonitoring, "5000000");
    window.onOK();
    EXPECT_EQ(OnDisk().folder, 3600000);
}

TEST_F(PreferenceWindowTest, CancelAndCloseSaveNothing) {
    PreferenceWindowController window(store);
    RecordingPreferenceDelegate delegate;
    window.setDelegatePreferenceWindow(&delegate);
    window.initialize();
    window.txtFolderMonitoring = "9000";
    window.radioBtnSpeedEmphasis = false;
    window.radioBtnQualityEmphasis = true;
    window.onCancel();
    // Closing is allowed even after Cancel, and it reports to the delegate again, hence two false
    // entries below.
    EXPECT_TRUE(window.windowShouldClose());
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(delegate.closes, (std::vector<bool>{false, false}));
    EXPECT_EQ(OnDisk().folder, 3000);
    EXPECT_EQ(OnDisk().development, 0);
}

TEST_F(PreferenceWindowTest, WindowFiltersTypedTextAndShowsThePagesTheConfigurationAsks) {
    dialogtest::App();
    {
        // Declared before the widget, so it is destroyed after it. The inner scope ends both
        // before the second window is made.
        PreferenceWindowController controller(store);
        PreferenceWindowWidget window(controller);
        EXPECT_EQ(window.tab()->count(), 3);
        // Text set by code passes the filter just as typed text does. The 123 left here is below
        // the folder minimum, so 250 reaches the file; the empty connection field ends as 50.
        window.txtFolderMonitoring()->setText("12a3");
        EXPECT_EQ(window.txtFolderMonitoring()->text(), "123");
        window.txtCameraConnectionMonitoring()->setText("abc");
        EXPECT_EQ(window.txtCameraConnectionMonitoring()->text(), "");
        window.pushOK();
        EXPECT_EQ(saves, 1);
    }
    EXPECT_EQ(OnDisk().folder, 250);
    EXPECT_EQ(OnDisk().connection, 50);
    Config().MonitoringIntervalShowStatus.store(0);
    // The second window takes its page count from the saved setting: with 0 the interval page is
    // left out and two pages remain.
    store.saveConfig();
    PreferenceWindowController controller(store);
    PreferenceWindowWidget window(controller);
    EXPECT_EQ(window.tab()->count(), 2);
}

} // namespace

} // namespace PreferenceWindow_test
