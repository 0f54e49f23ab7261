// The progress window of a conversion, copy or delete batch as a widget: the lines, the bar, the
// Cancel button and, for the conversion, the preview-mode radios. What it shows and what its
// buttons do is the core's; a close from the window manager presses Cancel.
#pragma once

#include "DialogController.h"
#include "ProgressStatusCore.h"

class CustomProgressIndicator;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

class ProgressStatusWindowConroller : public DialogController, public IProgressStatusView {
public:
    explicit ProgressStatusWindowConroller(ProgressStatusCore& core);
    ~ProgressStatusWindowConroller() override;

    void setWindowTitle(const QString& title) override;
    void setStatusLine(const QString& text) override;
    void setFileLine(const QString& text) override;
    void setCountLine(const QString& text, bool visible) override;
    void setRemainingLine(const QString& text, bool visible) override;
    void setBar(int32_t value, int32_t maximum) override;
    void setCancelEnabled(bool enabled) override;
    void setPreviewModeChoice(int32_t radio) override;
    void setFolderLine(const QString& label, const QString& folder) override;
    void closeWindow() override;
    ScreenRect frame() const override;

    // Outlets; null until the window is loaded.
    QPushButton* btnCancelProgress() const { return m_btnCancel; }
    QLabel* alertTitleText() const { return m_status; }
    QLabel* alertMessageText() const { return m_file; }
    QLabel* textCountLine() const { return m_count; }
    QLabel* textRemainingTime() const { return m_remaining; }
    QRadioButton* radio(int32_t tag) const;

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;

private:
    ProgressStatusCore& m_core;
    bool m_closing = false;
    QLabel* m_status = nullptr;
    QLabel* m_file = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_remaining = nullptr;
    QLabel* m_folderLabel = nullptr;
    QLabel* m_folder = nullptr;
    CustomProgressIndicator* m_bar = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QButtonGroup* m_modes = nullptr;
};
