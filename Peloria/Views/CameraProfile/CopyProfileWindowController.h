// The dialog that copies a conversion profile into the connected camera: into its current settings,
// into one of its custom-setting slots, or both. The profile is the edited file's attached profile
// (a file ID) or a registered one (folder and name). The slot's new name is asked through the
// slot-name dialog, whose OK performs the copy; outcomes are shown as OK-only alerts. Every dialog
// is asked for through the dialog service; the window itself is a thin view over this class.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Common/WindowGeometry.h"

class CopyProfileCore;
class IDialogService;

// The localisation key of a slot's tone-style caption; empty for -1 and unknown codes.
std::string ToneStyleCaptionKey(int64_t toneStyle);

// The slot-name dialog's origin (y up): its left edge at the Cancel button's, its top level with the
// button's top, kept inside the visible frame tested with the copy dialog's own size.
ScreenPoint SlotNameDialogOrigin(const ScreenRect& dialog, const ScreenRect& cancelButton,
                                 const ScreenRect& slotNameDialog, const ScreenRect& visible);

class CopyProfileWindowController {
public:
    static constexpr int kSlotCount = 7;
    static constexpr int kRowHeight = 21;
    static constexpr int64_t kCopyToCurrent = 0x8000;
    static constexpr const char* kSlotNameDialog = "CustomNameChangeWindowController";
    static constexpr const char* kAlertDialog = "PLRAlertWindowController";

    struct Row {
        bool visible = false;
        bool checked = false;
        std::string buttonTitle;
        std::string name;
        std::string toneStyleKey;
    };

    // What the window shows; the view reads it after every change.
    class View {
    public:
        virtual ~View() = default;
        virtual void refresh() = 0;
        virtual void closeWindow() = 0;
        // Frames for placing the slot-name dialog; all zeros without a window.
        virtual ScreenRect windowFrame() const { return {}; }
        virtual ScreenRect cancelButtonFrame() const { return {}; }
    };

    CopyProfileWindowController(CopyProfileCore& core, IDialogService& dialogs);

    void setView(View* view) { m_view = view; }

    std::string currentFileID;
    std::optional<std::string> profileName;
    std::optional<std::string> profileSavePath;

    void initializeController();
    void setLabelString(int32_t row);
    void setEnabledButton();
    void didSelectCopyTo(bool copyToCurrent, bool copyToCustom);
    void didSelectCustomSetting(int64_t tag);
    void didPushCopy(int64_t tag = 1);
    void didPushCancel(int64_t tag = 2);
    int64_t doSetCustomSettings(const std::optional<std::string>& name);
    // Camera lost: the main window sets the flag, then closes.
    void setDisconnected(bool disconnected) { m_disconnected = disconnected; }
    void closeWindow();

    // State the view shows.
    const std::array<Row, kSlotCount>& rows() const { return m_rows; }
    bool copyToCurrent() const { return m_copyToCurrent; }
    bool copyToCustom() const { return m_copyToCustom; }
    bool copyEnabled() const { return m_copyToCurrent || m_copyToCustom; }
    // The radio buttons are enabled and the slot texts in the label colour only with the custom box.
    bool customEnabled() const { return m_copyToCustom; }
    int64_t lSelectedCustomSetting() const { return m_selected; }
    int32_t heightReduction() const { return m_heightReduction; }

    int64_t resultBtnTag() const { return m_resultBtnTag; }
    int32_t iSettingResult() const { return m_iSettingResult; }
    bool disconnected() const { return m_disconnected; }

private:
    void showOutcomeAlert(int64_t result);
    void close();

    CopyProfileCore& m_core;
    IDialogService& m_dialogs;
    View* m_view = nullptr;
    std::array<Row, kSlotCount> m_rows{};
    bool m_copyToCurrent = true;
    bool m_copyToCustom = true;
    int64_t m_selected = 1;
    int32_t m_heightReduction = 0;
    int64_t m_resultBtnTag = 0;
    int32_t m_iSettingResult = 0;
    bool m_disconnected = false;
    bool m_slotNameOpen = false;
    bool m_alertOpen = false;
};
