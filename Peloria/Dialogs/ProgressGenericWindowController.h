// The generic progress window of the background jobs: the item count, the current item and the
// exclusion lines, a bar from 0 to the total and a Cancel button that asks before the job stops.
// Plain C++: the window itself is reached through IProgressGenericWindowView, opened by the dialog
// service, so tests drive the logic without a display.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class Dispatcher;
class IDialogService;
class ProgressGenericWindowController;

// What the window tells the runner, in this order of declaration.
class ProgressGenericDelegate {
public:
    virtual ~ProgressGenericDelegate() = default;
    virtual void delegateProgressGenericStartProcessing(ProgressGenericWindowController* sender) = 0;
    virtual void delegateProgressGenericStopProcessing(ProgressGenericWindowController* sender) = 0;
    virtual void delegateProgressGenericConfirmOK(ProgressGenericWindowController* sender) = 0;
    virtual void delegateProgressGenericConfirmCancel(ProgressGenericWindowController* sender) = 0;
};

// The shown window; main thread only.
class IProgressGenericWindowView {
public:
    virtual ~IProgressGenericWindowView() = default;
    virtual void setWindowTitle(const std::string& text) = 0;
    virtual void setCancelButtonTitle(const std::string& text) = 0;
    virtual void setItemsCountText(const std::string& text) = 0;
    virtual void setCurrentItemText(const std::string& text) = 0;
    virtual void setExclusionsText(const std::string& text) = 0;
    virtual void setExclusionsHidden(bool hidden) = 0;
    virtual void setProgressRange(double minimum, double maximum) = 0;
    virtual void setProgressValue(double value) = 0;
    virtual void setCancelEnabled(bool enabled) = 0;
    virtual void closeWindow() = 0;
};

class ProgressGenericWindowController {
public:
    ProgressGenericWindowController(IDialogService& dialogs, Dispatcher& dispatcher);
    ~ProgressGenericWindowController();
    ProgressGenericWindowController(const ProgressGenericWindowController&) = delete;
    ProgressGenericWindowController& operator=(const ProgressGenericWindowController&) = delete;

    void setDelegate(ProgressGenericDelegate* delegate) { m_delegate = delegate; }
    void setTotalNum(int32_t total) { m_totalNum = total; }
    int32_t totalNum() const { return m_totalNum; }
    void setLocalizedStringKeys(const std::map<std::string, std::string>& keys) { m_dicStringKeys = keys; }

    // Opens the window (main thread) and sets it up.
    void showWindow();
    void setWindowTitle(const std::string& text);
    void setCancelButtonTitle(const std::string& text);
    // From any thread; applied later on the main thread.
    void setProgressStatus(int32_t index, const std::string& target, int32_t errorCount);
    // The Cancel button, and a window-manager close, which acts as Cancel (main thread).
    void didPushCancel();
    void closeWindow();

    // What the window shows.
    const std::string& itemsCountText() const { return m_itemsCountText; }
    const std::string& currentItemText() const { return m_currentItemText; }
    const std::string& exclusionsText() const { return m_exclusionsText; }
    bool exclusionsHidden() const { return m_exclusionsHidden; }
    double progressMaximum() const { return m_progressMaximum; }
    double progressValue() const { return m_progressValue; }
    bool cancelEnabled() const { return m_cancelEnabled; }
    bool isShown() const { return m_shown; }
    bool isConfirming() const { return m_confirming; }

private:
    void initializeController();
    void applyProgressStatus(int32_t index, const std::string& target, int32_t errorCount);
    std::string formatOfRole(const char* role) const;

    IDialogService& m_dialogs;
    Dispatcher& m_dispatcher;
    ProgressGenericDelegate* m_delegate = nullptr;
    std::map<std::string, std::string> m_dicStringKeys;
    int32_t m_totalNum = 0;
    std::unique_ptr<IProgressGenericWindowView> m_view;
    bool m_shown = false;
    bool m_confirming = false;
    std::string m_itemsCountText;
    std::string m_currentItemText;
    std::string m_exclusionsText;
    bool m_exclusionsHidden = true;
    double m_progressMaximum = 0;
    double m_progressValue = 0;
    bool m_cancelEnabled = true;
    // Cleared (on the main thread) when the controller goes.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
