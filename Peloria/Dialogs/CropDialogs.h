// The crop dialogs: the small-crop warning, the crop confirmation with Save, Save As and Cancel,
// and the overwrite question that Save asks first. The confirmation does not close itself after
// Save or Save As: its owner writes the file, then closes it.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "Common/WindowGeometry.h"
#include "ModalDialogController.h"

class QLabel;
class QPushButton;
class QWidget;

// The proposed Save As name beside the source: "stem(n).jpg" for the first n for which no
// ORW, jpg or tif file of that name exists.
std::string CropSaveAsFileName(const std::string& sourcePath,
                               const std::function<bool(const std::string&)>& exists);

// Polishes and lays out a window that is not shown yet, so its frame has the size it shows with.
void FitWindowToContents(QWidget* window);
// Widens a laid-out window by the factor; its wrapped lines take less height in the wider window,
// but the window keeps what its layout needs.
void WidenWindow(QWidget* window, double widthFactor);
// Moves a window's origin to a y-up screen point.
void MoveWindowToOrigin(QWidget* window, const ScreenPoint& origin);
// The y-up frame of a window.
ScreenRect WindowFrameYUp(const QWidget* window);
// The y-up visible frame of the window's screen; all zeros without one.
ScreenRect VisibleFrameYUp(const QWidget* window);

// What both crop alerts share: text fields above Cancel and OK, their captions and colours.
class CropAlertBase : public ModalDialogController {
public:
    QLabel* txtMessage() const { return m_txtMessage; }
    QLabel* txtFileName() const { return m_txtFileName; }

protected:
    // A window of the name with the message, the file name and, when asked, the size field.
    std::unique_ptr<DialogWindow> loadAlertWindow(const char* name, bool withSize);
    // Title, message and captions; the message and the listed fields get the dialogs' colours.
    void setUpAlert(const char* titleKey, const char* messageKey, std::initializer_list<QWidget*> coloured);

    QWidget* m_view = nullptr;
    QLabel* m_txtMessage = nullptr;
    QLabel* m_txtFileName = nullptr;
    QLabel* m_txtCropSize = nullptr;
};

// The warning before a crop frame below the minimum size is confirmed.
class CropSizeAlertWindowController : public CropAlertBase {
public:
    QLabel* txtCropSize() const { return m_txtCropSize; }
    ScreenPoint windowPos() const { return m_windowPos; }
    void setWindowPos(const ScreenPoint& origin) { m_windowPos = origin; }
    // Moves the window to the stored origin, then runs it: OK 1, Cancel 2, closed otherwise 0.
    int32_t doModalAtWindowPos();

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void windowDidLoad() override;

private:
    ScreenPoint m_windowPos;
};

// The question whether the cropped image replaces the source file.
class CropAlertWindowController : public CropAlertBase {
protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void windowDidLoad() override;
};

class CropConfirmWindowController : public DialogController {
public:
    // The chosen output path; the owner writes the file and closes the dialog.
    using SaveHandler = std::function<void(const std::string& savePath)>;
    // The overwrite question for a file name (1 OK) and the save panel for a folder and a proposed
    // name (nothing when cancelled); replaced by tests.
    using OverwriteQuestion = std::function<int32_t(const std::string& fileName)>;
    using SavePanel =
        std::function<std::optional<std::string>(const std::string& folder, const std::string& name)>;

    CropConfirmWindowController();

    void setSourcePath(const std::string& path) { m_sourcePath = path; }
    void setSaveHandler(SaveHandler handler) { m_save = std::move(handler); }
    void setOverwriteQuestion(OverwriteQuestion question) { m_overwrite = std::move(question); }
    void setSavePanel(SavePanel panel) { m_savePanel = std::move(panel); }
    void setEnabledUI(bool enabled);
    // Runs the window modally until it closes.
    void runModal() { runModalForWindow(); }

    void onSave();
    void onSaveAs();
    void onCancel() { close(); }

    QLabel* txtMessage() const { return m_txtMessage; }
    QLabel* txtFileName() const { return m_txtFileName; }
    QLabel* txtCropSize() const { return m_txtCropSize; }
    QPushButton* btnSave() const { return m_btnSave; }
    QPushButton* btnSaveAs() const { return m_btnSaveAs; }
    QPushButton* btnCancel() const { return m_btnCancel; }

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void windowDidLoad() override;

private:
    bool keyDown(int key);
    // The overwrite question offset (50, -25) from this window and kept on its screen.
    int32_t showCropAlertWindow(const std::string& fileName);

    std::string m_sourcePath;
    SaveHandler m_save;
    OverwriteQuestion m_overwrite;
    SavePanel m_savePanel;
    QWidget* m_view = nullptr;
    QLabel* m_txtMessage = nullptr;
    QLabel* m_txtFileName = nullptr;
    QLabel* m_txtCropSize = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnSaveAs = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
