// The strip of the main window that shows the connected camera: its name (or the not-connected
// text), the levels of up to four batteries with low levels in red, and an animated icon while the
// camera is communicating or converting.
#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QTimer;

// The battery line and the byte ranges of its low values.
struct TitleBatteryText {
    std::string text;
    std::vector<std::pair<size_t, size_t>> redRanges; // position, length

    bool operator==(const TitleBatteryText&) const = default;
};

// The label texts the battery line is built with: grip (also body battery 2 of a two-battery
// body), grip 2 (also body battery 1 of a two-battery body) and body.
struct TitleBatteryLabels {
    std::string grip, grip2, body;
    static TitleBatteryLabels localized();
};

class TitlePainView : public QWidget {
    Q_OBJECT
public:
    explicit TitlePainView(QWidget* parent = nullptr);
    ~TitlePainView() override;

    // The value text of one battery: "%ld%%" of the ratio for a level, "Charging", "AC" or empty.
    static std::string batteryRemainToString(int64_t info, int64_t ratio);
    // The battery line of the four Info values and ratios in record order, for the camera's battery
    // type.
    static TitleBatteryText makeBatteryText(int64_t bodyBatteryInfo, int64_t bodyBattery2Info,
                                            int64_t gripBatteryInfo, int64_t gripBattery2Info,
                                            int64_t bodyBatteryRatio, int64_t bodyBattery2Ratio,
                                            int64_t gripBatteryRatio, int64_t gripBattery2Ratio,
                                            int64_t batteryType, const TitleBatteryLabels& labels);

    // Where the conversion-status monitor's state goes, on the main thread; the application
    // delegate installs its updateCameraAccessIndicator. Process-wide.
    using CameraAccessHandler = std::function<void(int state)>;
    static void setCameraAccessHandler(CameraAccessHandler handler);
    // The monitor's callback: runs the handler on the main thread and waits for it.
    static void conversionStatusCallback(int state);

    void initializeProperty();
    void setViewColor();
    // An empty name shows the not-connected text.
    void setCameraName(const std::string& name);
    // Empty while the not-connected text is shown.
    std::string getCameraName() const;
    // The battery type is asked of the main controller unless given (>= 0).
    void setBatteryRemain(int64_t bodyBatteryInfo, int64_t bodyBattery2Info, int64_t gripBatteryInfo,
                          int64_t gripBattery2Info, int64_t bodyBatteryRatio, int64_t bodyBattery2Ratio,
                          int64_t gripBatteryRatio, int64_t gripBattery2Ratio, int64_t batteryType = -1);
    void updateIndicator(int state);
    void setStatusIcon(int index);
    static QImage setStatusIconImage(const std::string& name);

    // For the window and its tests.
    QLabel* cameraNameTextField() const { return m_cameraNameTextField; }
    QLabel* batteryTextView() const { return m_batteryTextView; }
    QLabel* cameraAccessIcon() const { return m_cameraAccessIcon; }
    QLabel* lblSystemSettingDesc() const { return m_lblSystemSettingDesc; }
    bool isIconTimerActive() const;
    int currentIconIndex() const { return m_currentIconIndex->load(); }

private:
    void onIconRefreshTimer();

    QWidget* m_view;
    QLabel* m_cameraNameTextField;
    QLabel* m_lblBatteryRemain;
    QLabel* m_batteryTextView;
    QLabel* m_cameraAccessIcon;
    QLabel* m_lblSystemSettingDesc;
    QTimer* m_iconRefreshTimer = nullptr;
    std::vector<QImage> m_iconArray;
    // Shared with the animation step on the background queue, which may outlive the view.
    std::shared_ptr<std::atomic<int32_t>> m_currentIconIndex;
};
