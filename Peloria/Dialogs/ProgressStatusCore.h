// The progress windows of the conversion, copy and delete batches without their widgets: the
// counters, the status, file, count and remaining-time lines, the bar, the preview-mode choice and
// the Cancel flow, which pauses the batch and asks whether to stop it. The widget shows what this
// tells it and reports its buttons; a window-manager close counts as the Cancel button.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DialogService.h"

class Dispatcher;

// The remaining-time line: the text key and its arguments for a number of seconds.
struct RemainingTimeText {
    std::string key;
    std::vector<int32_t> args;
    bool operator==(const RemainingTimeText&) const = default;
};
RemainingTimeText RemainingTimeFor(double seconds);
QString RemainingTimeLine(double seconds);

// The kind of the stop confirmation that the Cancel button opens.
inline constexpr const char* kConfirmStopKind = "ConfirmAlertWindowController";

// What the core shows (main thread).
class IProgressStatusView {
public:
    virtual ~IProgressStatusView() = default;
    virtual void setWindowTitle(const QString& title) = 0;
    virtual void setStatusLine(const QString& text) = 0;
    virtual void setFileLine(const QString& text) = 0;
    virtual void setCountLine(const QString& text, bool visible) = 0;
    virtual void setRemainingLine(const QString& text, bool visible) = 0;
    virtual void setBar(int32_t value, int32_t maximum) = 0;
    virtual void setCancelEnabled(bool enabled) = 0;
    // The conversion's preview-mode radios: 0 low, 1 middle, 2 high.
    virtual void setPreviewModeChoice(int32_t radio) = 0;
    // The copy window's destination line.
    virtual void setFolderLine(const QString& label, const QString& folder) = 0;
    virtual void closeWindow() = 0;
    virtual ScreenRect frame() const = 0;
};

class ProgressStatusCore : public IProgressWindow {
public:
    // The request's total, "currentIndex", "previewMode", "errorCount", "skipCount" and
    // "copyFolderPath" set the window up.
    ProgressStatusCore(ProgressBatch batch, const ProgressRequest& request, IDialogService& dialogs,
                       Dispatcher& dispatcher);
    ~ProgressStatusCore() override;
    ProgressStatusCore(const ProgressStatusCore&) = delete;
    ProgressStatusCore& operator=(const ProgressStatusCore&) = delete;

    // Shows the initial state in the view and posts the start message.
    void attachView(std::unique_ptr<IProgressStatusView> view);
    IProgressStatusView* view() const { return m_view.get(); }

    // The buttons. The Cancel button, and the window manager's close.
    void didPushStop();
    // A preview-mode radio by its tag.
    void onPreviewDisplayMode(int32_t tag);

    ProgressBatch batch() const { return m_batch; }
    int32_t total() const { return m_total; }
    int32_t getDoneNum() const { return m_doneCount.load(); }
    int32_t getCurrentIndex() const { return m_currentIndex.load(); }
    int32_t errorCount() const { return m_errorCount.load(); }
    int32_t skipCount() const { return m_skipCount.load(); }
    int32_t previewMode() const { return m_previewMode.load(); }
    bool isStopping() const { return m_stopping.load(); }

    // IProgressWindow.
    void setProgress(int32_t index, int32_t total) override;
    void setText(const std::string& role, const std::string& text) override;
    void close() override;
    int32_t currentIndex() const override { return m_currentIndex.load(); }
    void setProgressStatus(const std::string& fileName) override;
    void updateDoneNum() override { m_doneCount.fetch_add(1); }
    void updateErrorCount(int32_t count) override;
    void updateSkipCount(int32_t count) override;
    void setProgressRemainingTime(double seconds) override;
    void hideRemainingTime() override;
    ScreenRect frame() const override { return m_view ? m_view->frame() : ScreenRect{}; }

    // The status line for an index of the total.
    static QString statusLine(ProgressBatch batch, int32_t index, int32_t total);
    // The count line's text for a count.
    static QString countLine(ProgressBatch batch, int32_t count);

private:
    void postToView(std::function<void(IProgressStatusView&)> block);
    void showCountLine();

    const ProgressBatch m_batch;
    IDialogService& m_dialogs;
    Dispatcher& m_dispatcher;
    IProgressWindowDelegate* m_delegate;
    const int32_t m_total;
    std::string m_copyFolderPath;
    std::atomic<int32_t> m_currentIndex{0};
    std::atomic<int32_t> m_doneCount{0};
    std::atomic<int32_t> m_errorCount{0};
    std::atomic<int32_t> m_skipCount{0};
    std::atomic<int32_t> m_previewMode{1};
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<IProgressStatusView> m_view;
    // Cleared when destroyed, so blocks posted before then do nothing.
    std::shared_ptr<ProgressStatusCore*> m_self;
};
