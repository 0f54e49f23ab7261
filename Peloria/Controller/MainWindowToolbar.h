// The preview toolbar of the main window: the toolbar and its widget, its timers, and the main
// window's handlers of its buttons, pop-ups and delegate messages, applied to the preview
// container and its active pane.
#pragma once

#include <functional>
#include <memory>

#include "Views/PreviewPain/ToolbarView.h"

class MainWindowCrop;
class MainWindowPreviewPane;
class MainWindowSplitZoom;
class PreviewPainWidget;
class PreviewView;
class PreferenceController;
class QtMainThreadTimers;
class ToolbarViewWidget;

class MainWindowToolbar : public ToolbarViewTarget, public PLRToolbarViewDelegate {
public:
    struct Services {
        PreferenceController* preferences = nullptr;
        // Crop mode, the crop style and ratio and the rotation commands.
        MainWindowCrop* crop = nullptr;
        MainWindowSplitZoom* splitZoom = nullptr;
    };
    MainWindowToolbar(PreviewPainWidget& preview, MainWindowPreviewPane& pane, Services services);
    ~MainWindowToolbar() override;

    ToolbarView& toolbar() { return *m_toolbar; }
    // The controller's crop commands, once the controller exists.
    void setCrop(MainWindowCrop* crop) { m_services.crop = crop; }
    // The main window's split, tool and zoom commands, once the controller exists.
    void setSplitZoom(MainWindowSplitZoom* splitZoom) { m_services.splitZoom = splitZoom; }
    // Placed by the window; deleted with this object.
    ToolbarViewWidget* widget() const { return m_widget; }

    // --- ToolbarViewTarget --------------------------------------------------------------------
    void didSelectPreviewPainSplitMode(int32_t mode) override;
    void didSelectPreviewActionMode(const std::string& identifier) override;
    void didChangePreviewPainCropMode() override;
    void onCropStyle(int32_t index) override;
    void onRotate90() override;
    void didChangePreviewPainRotateArbitaryMode() override;
    void onViewScale(int32_t stepId) override;

    // --- PLRToolbarViewDelegate ---------------------------------------------------------------
    void delegateToolbarViewStartRotate(ToolbarView*, double angle) override;
    void delegateToolbarViewStartRotateForSlider(ToolbarView*, double angle, bool updatePrev) override;
    void delegateToolbarViewDidChangedRotateValue(ToolbarView*) override;
    void delegateToolbarViewUpdateCropRatioValue(ToolbarView*) override;

private:
    PreviewView* activePane() const;
    void updateCropFrame();

    PreviewPainWidget& m_preview;
    MainWindowPreviewPane& m_pane;
    Services m_services;
    std::unique_ptr<QtMainThreadTimers> m_timers;
    std::unique_ptr<ToolbarView> m_toolbar;
    ToolbarViewWidget* m_widget;
};
