// The core's headers come before Qt's, whose "slots" keyword would break them.
#include "ConversionStatusMonitor.h"
#include "MainController.h"
#include "TestLogger.h"

#include "QtHandOff.h"
#include "TitlePainView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <mutex>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"

namespace {

// The text under this key also marks "no camera": setCameraName() shows it and getCameraName()
// recognises it.
constexpr const char* kNotConnectedKey = "TITLEPAIN_MSG_CAMERA_NOT_CONNECTED";
constexpr int kIconSize = 16;
constexpr int kIconCount = 4;

// Guards the handler below, which all views share. It is held just to set or copy it, not while
// the handler runs.
std::mutex g_handlerLock;
TitlePainView::CameraAccessHandler g_cameraAccessHandler;
// At most one animation step in flight, whichever view started it.
std::atomic<bool> g_iconStepRunning{false};

// Picks the values that makeBatteryText() records for red.
bool IsLowBattery(int64_t info) {
    return info == 1 || info == 7;
}

QString NotConnectedText() {
    return Localizer::text(kNotConnectedKey);
}

} // namespace

TitleBatteryLabels TitleBatteryLabels::localized() {
    // Filled by position, so the order here must match the members of the struct.
    return {LocaleStringUtil::getResourceStr("TITLEPAIN_LBL_GRIP_BATTERY"),
            LocaleStringUtil::getResourceStr("TITLEPAIN_LBL_GRIP2_BATTERY"),
            LocaleStringUtil::getResourceStr("TITLEPAIN_LBL_BODY_BATTERY")};
}

std::string TitlePainView::batteryRemainToString(int64_t info, int64_t ratio) {
    return BatteryLevelText(info, ratio);
}

// Builds the battery line as plain text plus the byte ranges of its low values, each as start and
// length. Labels come in as a parameter, so the wording can be chosen without a lookup here. A
// code of 0 means the battery is left out or, for type 2, shown as "---".
TitleBatteryText TitlePainView::makeBatteryText(int64_t b1, int64_t b2, int64_t g1, int64_t g2, int64_t r1,
                                                int64_t r2, int64_t rg1, int64_t rg2, int64_t batteryType,
                                                const TitleBatteryLabels& labels) {
    TitleBatteryText result;
    // Four codes of 1 together give an empty line, although a single 1 counts as low.
    if (b1 == 1 && b2 == 1 && g1 == 1 && g2 == 1)
        return result;
    std::string& text = result.text;
    // Adds a label and its value, directly after the text; the value is marked when low.
    auto add = [&](const std::string& label, int64_t info, int64_t ratio) {
        text += label;
        const std::string value = batteryRemainToString(info, ratio);
        // The start is taken after the label is added, so the label stays unmarked: a label of 5
        // bytes and a value of 3 at the front give (5, 3). An empty value gets no range.
        if (IsLowBattery(info) && !value.empty())
            result.redRanges.emplace_back(text.size(), value.size());
        text += value;
    };
    auto separate = [&] {
        if (!text.empty())
            text += " ";
    };
    if (g2 != 0)
        add(labels.grip, g2, rg2);
    if (g1 != 0) {
        separate();
        add(labels.grip2, g1, rg1);
    }
    // Type 2 shows two entries, b2 before b1, even when a code is 0: with labels "A" and "B" and
    // both codes 0 it adds "A---B---". Type 1 shows b1 alone under the body label, and other types
    // show neither.
    if (batteryType == 2) {
        if (b2 != 0)
            add(labels.grip, b2, r2);
        else
            text += labels.grip + "---";
        if (b1 != 0)
            add(labels.grip2, b1, r1);
        else
            text += labels.grip2 + "---";
    } else if (batteryType == 1 && b1 != 0) {
        separate();
        add(labels.body, b1, r1);
    }
    return result;
}

// Replaces the one handler for all views; an empty one switches the notification off.
void TitlePainView::setCameraAccessHandler(CameraAccessHandler handler) {
    std::lock_guard lock(g_handlerLock);
    g_cameraAccessHandler = std::move(handler);
}

void TitlePainView::conversionStatusCallback(int state) {
    UIUtility::_dispatch_sync_main([state] {
        CameraAccessHandler handler;
        {
            std::lock_guard lock(g_handlerLock);
            // Copied under the lock and called after it is released: the mutex is not recursive,
            // so a handler that calls setCameraAccessHandler() would otherwise lock up.
            handler = g_cameraAccessHandler;
        }
        if (handler)
            handler(state);
    });
}

// The icon index is held by a shared pointer because a step in the thread pool may outlast the
// view and still count on it.
TitlePainView::TitlePainView(QWidget* parent)
    : QWidget(parent), m_view(new QWidget(this)), m_cameraNameTextField(new QLabel(m_view)),
      m_lblBatteryRemain(new QLabel(m_view)), m_batteryTextView(new QLabel(m_view)),
      m_cameraAccessIcon(new QLabel(m_view)), m_lblSystemSettingDesc(new QLabel(m_view)),
      m_currentIconIndex(std::make_shared<std::atomic<int32_t>>(1)) {
    // The left panel's width decides; the camera and battery texts do not widen it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_view);
    // The batteries have a row of their own: beside the camera name in the narrow left column, the
    // levels of a two-battery camera would be cut off.
    auto* rows = new QVBoxLayout(m_view);
    rows->setContentsMargins(8, 2, 8, 2);
    rows->setSpacing(2);
    auto* cameraRow = new QHBoxLayout;
    cameraRow->setSpacing(8);
    auto* batteryRow = new QHBoxLayout;
    batteryRow->setSpacing(8);
    rows->addLayout(cameraRow);
    rows->addLayout(batteryRow);
    m_cameraNameTextField->setObjectName("cameraNameTextField");
    m_cameraNameTextField->setContentsMargins(6, 0, 6, 0);
    m_cameraAccessIcon->setFixedSize(kIconSize, kIconSize);
    // Rich text is on for the red spans, so setBatteryRemain() must escape its text even when
    // nothing is red.
    m_batteryTextView->setTextFormat(Qt::RichText);
    m_lblSystemSettingDesc->setWordWrap(true);
    cameraRow->addWidget(m_cameraNameTextField);
    cameraRow->addWidget(m_cameraAccessIcon);
    cameraRow->addWidget(m_lblSystemSettingDesc, 1);
    cameraRow->addStretch(1);
    batteryRow->addWidget(m_lblBatteryRemain);
    batteryRow->addWidget(m_batteryTextView);
    batteryRow->addStretch(1);
    // Comes last, as it fills the labels created and arranged above.
    initializeProperty();
}

TitlePainView::~TitlePainView() {
    if (m_iconRefreshTimer != nullptr)
        m_iconRefreshTimer->stop();
}

void TitlePainView::initializeProperty() {
    m_cameraNameTextField->setText(NotConnectedText());
    m_lblBatteryRemain->setText(Localizer::text("TITLEPAIN_LBL_BATTERY_REMAIN"));
    m_batteryTextView->clear();
    m_iconArray.clear();
    // File numbers start at 1 but the array at 0, so index 1 holds PROCESS_2_N.png.
    for (int i = 1; i <= kIconCount; ++i)
        m_iconArray.push_back(setStatusIconImage("PROCESS_" + std::to_string(i) + "_N.png"));
    m_currentIconIndex->store(1);
    setStatusIcon(1);
    m_cameraAccessIcon->setVisible(false);
    // Only created when there is none yet, so further views share it. The callback is static and
    // holds no pointer to this view.
    if (ConversionStatusMonitor::GetInstance() == nullptr) {
        ConversionStatusMonitor* monitor = ConversionStatusMonitor::CreateInstance(conversionStatusCallback);
        monitor->StartMonitorThread();
    }
    // The settings hint links into a settings page that exists on the other desktop only.
    m_lblSystemSettingDesc->setVisible(false);
}

void TitlePainView::setViewColor() {
    UIUtility::setGray110BackgroundColor(m_view);
    UIUtility::setGray45BackgroundColor(m_cameraNameTextField);
    UIUtility::setGray30BackgroundColor(m_lblSystemSettingDesc);
}

// An empty name stands for no camera: the label shows the fixed text and the monitor is set busy
// until a name arrives.
void TitlePainView::setCameraName(const std::string& name) {
    ConversionStatusMonitor* monitor = ConversionStatusMonitor::GetInstance();
    if (!name.empty()) {
        m_cameraNameTextField->setText(QString::fromStdString(name));
        if (monitor != nullptr)
            monitor->SetBusy(false);
        m_lblSystemSettingDesc->setVisible(false);
    } else {
        m_cameraNameTextField->setText(NotConnectedText());
        if (monitor != nullptr)
            monitor->SetBusy(true);
        // Shown empty: the hint's text is only filled where its settings page exists.
        m_lblSystemSettingDesc->setVisible(true);
    }
}

// The name is not stored elsewhere: it is read back from the label, with the "not connected" text
// turned into an empty string.
std::string TitlePainView::getCameraName() const {
    const QString shown = m_cameraNameTextField->text();
    if (shown == NotConnectedText())
        return {};
    return shown.toStdString();
}

void TitlePainView::setBatteryRemain(int64_t b1, int64_t b2, int64_t g1, int64_t g2, int64_t r1, int64_t r2,
                                     int64_t rg1, int64_t rg2, int64_t batteryType) {
    // A negative type asks the main controller for the current one.
    if (batteryType < 0)
        batteryType = MainController::GetInstance().GetBatteryType();
    const TitleBatteryText battery =
        makeBatteryText(b1, b2, g1, g2, r1, r2, rg1, rg2, batteryType, TitleBatteryLabels::localized());
    if (battery.redRanges.empty()) {
        m_batteryTextView->setText(QString::fromStdString(battery.text).toHtmlEscaped());
        m_batteryTextView->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return;
    }
    QString html;
    size_t position = 0;
    // Relies on ranges that ascend and do not overlap, which holds because makeBatteryText() only
    // appends. For "A 10% B 80%" with the range (2, 3) the pieces are "A ", a red "10%" and, after
    // the loop, " B 80%".
    for (const auto& [start, length] : battery.redRanges) {
        html += QString::fromStdString(battery.text.substr(position, start - position)).toHtmlEscaped();
        html += "<span style=\"color:#ff0000\">" +
                QString::fromStdString(battery.text.substr(start, length)).toHtmlEscaped() + "</span>";
        position = start + length;
    }
    html += QString::fromStdString(battery.text.substr(position)).toHtmlEscaped();
    m_batteryTextView->setText(html);
    m_batteryTextView->setAlignment(Qt::AlignCenter);
}

// State 1 shows the icon and starts the animation; any other state hides it and drops the timer. A
// repeated 1 keeps the running timer, so its rhythm is not reset.
void TitlePainView::updateIndicator(int state) {
    if (state == 1) {
        m_cameraAccessIcon->setVisible(true);
        if (m_iconRefreshTimer == nullptr) {
            m_iconRefreshTimer = new QTimer(this);
            m_iconRefreshTimer->setInterval(100);
            connect(m_iconRefreshTimer, &QTimer::timeout, this, &TitlePainView::onIconRefreshTimer);
            m_iconRefreshTimer->start();
        }
        return;
    }
    m_cameraAccessIcon->setVisible(false);
    if (m_iconRefreshTimer != nullptr) {
        m_iconRefreshTimer->stop();
        // Deleted later, so that a timeout being delivered can finish. The pointer is cleared at
        // once, and the next state 1 makes a new timer.
        m_iconRefreshTimer->deleteLater();
        m_iconRefreshTimer = nullptr;
    }
}

bool TitlePainView::isIconTimerActive() const {
    return m_iconRefreshTimer != nullptr && m_iconRefreshTimer->isActive();
}

// An index outside the array leaves the icon as it is.
void TitlePainView::setStatusIcon(int index) {
    if (index < 0 || index >= static_cast<int>(m_iconArray.size()))
        return;
    m_cameraAccessIcon->setPixmap(QPixmap::fromImage(m_iconArray[static_cast<size_t>(index)]));
}

QImage TitlePainView::setStatusIconImage(const std::string& name) {
    const QImage image = UIUtility::image(name);
    // A missing image is returned null and still takes its place in m_iconArray, so the later
    // indexes do not shift.
    if (image.isNull())
        return image;
    return UIUtility::resizeImage(image, QSize(kIconSize, kIconSize));
}

void TitlePainView::onIconRefreshTimer() {
    // The exchange tests and claims the flag in one step. A tick that finds a step still running
    // is dropped, not queued.
    if (g_iconStepRunning.exchange(true))
        return;
    // The view may be gone before the queued call runs, so the pointer is tested there. The call
    // is posted to the application object, which does not depend on this view.
    QPointer<TitlePainView> self(this);
    StartInPool(*QThreadPool::globalInstance(), [self, index = m_currentIconIndex] {
        // The separate load and store lose no step, since the flag admits one at a time. The index
        // runs 1, 2, 3 and back to 1, as 3 + 1 reaches kIconCount.
        int32_t next = index->load() + 1;
        if (next >= kIconCount)
            next = 1;
        index->store(next);
        InvokeQueued(QCoreApplication::instance(), [self, next] {
            if (self)
                self->setStatusIcon(next);
        });
        // Cleared once the icon change is queued, without waiting for it to be shown.
        g_iconStepRunning = false;
    });
}
