// The copy-to-camera dialog's window: the destination boxes, the seven slot rows, Copy and Cancel,
// showing what CopyProfileWindowController decides.
#pragma once

#include <array>

#include "CopyProfileWindowController.h"
#include "Dialogs/ModalDialogController.h"

class QCheckBox;
class QLabel;
class QRadioButton;

// One object is both the modal dialog and the View its controller talks to, so closeWindow()
// called by the controller ends in the dialog's own close().
class CopyProfileWindowWidget : public ModalDialogController, public CopyProfileWindowController::View {
public:
    explicit CopyProfileWindowWidget(CopyProfileWindowController& logic);
    ~CopyProfileWindowWidget() override;

    // Builds the window, sets the dialog up and runs it; answers the dialog's result.
    int64_t runDialog();

    void refresh() override;
    void closeWindow() override { close(); }
    ScreenRect windowFrame() const override;
    ScreenRect cancelButtonFrame() const override;

    QCheckBox* chkCopyToCurrent() const { return m_chkCopyToCurrent; }
    QCheckBox* chkCopyToCustom() const { return m_chkCopyToCustom; }
    // Copy and Cancel are the base dialog's confirm buttons under this window's names, so they
    // have no fields here.
    QPushButton* btnCopy() const { return btnOKConfirm(); }
    QPushButton* btnCancel() const { return btnCancelConfirm(); }
    // The index is not checked: it must lie from 0 to kSlotCount - 1, and the pointer is null
    // until a widget has been assigned.
    QRadioButton* radioCustom(int index) const { return m_radios[index]; }
    QLabel* lblCustomName(int index) const { return m_names[index]; }
    QLabel* lblCustomSetting(int index) const { return m_settings[index]; }

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;

private:
    bool keyDownRule(int key);

    // Held by reference and not owned, so the controller must outlive this window.
    CopyProfileWindowController& m_logic;
    QLabel* m_lblMessage = nullptr;
    QCheckBox* m_chkCopyToCurrent = nullptr;
    QCheckBox* m_chkCopyToCustom = nullptr;
    std::array<QLabel*, 3> m_titles{};
    // This array and the next two share one index, which picks the widgets of a single slot row.
    std::array<QRadioButton*, CopyProfileWindowController::kSlotCount> m_radios{};
    std::array<QLabel*, CopyProfileWindowController::kSlotCount> m_names{};
    std::array<QLabel*, CopyProfileWindowController::kSlotCount> m_settings{};
    bool m_shrunk = false;
};
