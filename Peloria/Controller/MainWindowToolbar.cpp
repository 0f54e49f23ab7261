/*
 * Connects the preview toolbar to the preview panes: it builds the toolbar with its widget,
 * receives their button, pop-up and rotation messages, and applies them. A handler first looks for
 * the matching command object, crop or split and zoom, and passes the message on. Without one,
 * most handlers act directly on the pane, the container or the active view, while a few have no
 * effect of their own. Nearly every path ends in refreshPanes(), which is left out only where
 * nothing was changed or where updateCropFrame() has already done it.
 */
#include "MainWindowToolbar.h"

#include "MainWindowCrop.h"
#include "MainWindowPreview.h"
#include "MainWindowSplitZoom.h"
#include "PreferenceController.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/PreviewPain/ToolbarViewWidget.h"
#include "Views/RawSettingPain/MainThreadTimers.h"

MainWindowToolbar::MainWindowToolbar(PreviewPainWidget& preview, MainWindowPreviewPane& pane,
                                     Services services)
    : m_preview(preview), m_pane(pane), m_services(std::move(services)),
      m_timers(std::make_unique<QtMainThreadTimers>()) {
    ToolbarView::Services toolbarServices;
    PreferenceController* preferences = m_services.preferences;
    toolbarServices.config = preferences != nullptr ? preferences->m_preferenceConfig : nullptr;
    // Captures the pointer by value, not this, so the callback keeps the preferences given at
    // construction and does nothing when there were none.
    toolbarServices.saveConfig = [preferences] {
        if (preferences != nullptr)
            preferences->saveConfig();
    };
    // The toolbar gets a raw pointer. m_timers is declared before m_toolbar and so is destroyed
    // after it, an order the members must keep.
    toolbarServices.timers = m_timers.get();
    m_toolbar = std::make_unique<ToolbarView>(std::move(toolbarServices));
    m_widget = new ToolbarViewWidget(*m_toolbar);
    // Runs before the delegate and target are set below, so this object is not yet wired to
    // receive messages while the properties are set up.
    m_toolbar->initializePrpperty();
    m_toolbar->setDelegate(this);
    m_widget->setTarget(this);
    m_widget->setViewColor();
    m_pane.setToolbar(m_toolbar.get());
}

MainWindowToolbar::~MainWindowToolbar() {
    // The pane holds a plain pointer to the toolbar, so it is cleared while the toolbar still
    // exists; m_toolbar itself is released only after this body ends.
    m_pane.setToolbar(nullptr);
    m_toolbar->setDelegate(nullptr);
    m_toolbar->setChangeObserver({});
    // The widget reaches the toolbar until it goes; it goes first.
    delete m_widget;
}

PreviewView* MainWindowToolbar::activePane() const {
    // May be null, so callers check it before touching the geometry.
    return m_preview.container().getActivePreview();
}

void MainWindowToolbar::updateCropFrame() {
    if (PreviewView* pane = activePane())
        pane->geometry().updateCropFrame();
    // Repaints even when there is no active pane.
    m_preview.refreshPanes();
}

// --- Buttons and pop-ups ------------------------------------------------------------------------

void MainWindowToolbar::didSelectPreviewPainSplitMode(int32_t mode) {
    if (m_services.splitZoom != nullptr) {
        m_services.splitZoom->didSelectPreviewPainSplitMode(mode);
        m_preview.refreshPanes();
        return;
    }
    // The pane is left alone when it already has this mode, but the toolbar is set either way, so
    // its display matches the pane.
    if (mode != m_pane.splitMode())
        m_pane.setSplitMode(mode);
    m_toolbar->setPreviewSplitMode(mode);
    m_preview.refreshPanes();
}

void MainWindowToolbar::didSelectPreviewActionMode(const std::string& identifier) {
    if (m_services.splitZoom != nullptr) {
        m_services.splitZoom->didSelectPreviewActionMode(identifier);
        m_preview.refreshPanes();
        return;
    }
    const PreviewActionMode mode = ActionModeFromIdentifier(identifier);
    m_pane.setActionMode(mode);
    m_toolbar->setPreviewActionMode(mode);
    m_preview.refreshPanes();
}

void MainWindowToolbar::didChangePreviewPainCropMode() {
    // Without the crop commands the button does nothing, not even a refresh.
    if (m_services.crop != nullptr)
        m_services.crop->didChangePreviewPainCropMode();
}

void MainWindowToolbar::onCropStyle(int32_t index) {
    if (m_services.crop != nullptr) {
        m_services.crop->onCropStyle(index);
        m_preview.refreshPanes();
        return;
    }
    m_toolbar->setCropStyle(index);
    if (PreferenceController* preferences = m_services.preferences) {
        // The style is saved before the frame is updated, so code that reads the saved style
        // during the update finds the new index.
        preferences->m_preferenceConfig->CropStyle = index;
        preferences->saveConfig();
    }
    updateCropFrame();
}

void MainWindowToolbar::onRotate90() {
    if (m_services.crop != nullptr)
        m_services.crop->onRotate90();
    m_preview.refreshPanes();
}

void MainWindowToolbar::didChangePreviewPainRotateArbitaryMode() {
    if (m_services.crop != nullptr)
        m_services.crop->didChangePreviewPainRotateArbitaryMode();
    m_preview.refreshPanes();
}

void MainWindowToolbar::onViewScale(int32_t stepId) {
    if (m_services.splitZoom != nullptr) {
        m_services.splitZoom->onViewScale(stepId);
        m_preview.refreshPanes();
        return;
    }
    m_pane.setScaleValue(stepId);
    m_preview.refreshPanes();
}

// --- Delegate ---------------------------------------------------------------------------------------

void MainWindowToolbar::delegateToolbarViewStartRotate(ToolbarView*, double angle) {
    if (m_services.crop != nullptr) {
        m_services.crop->delegateToolbarViewStartRotate(angle);
    } else {
        m_preview.container().setRotate(angle);
        // Rotation goes through the container, but only the active pane is marked as waiting for
        // the rotation to complete.
        if (PreviewView* pane = activePane())
            pane->geometry().isRotCompleteWait = true;
    }
    m_preview.refreshPanes();
}

void MainWindowToolbar::delegateToolbarViewStartRotateForSlider(ToolbarView*, double angle, bool updatePrev) {
    if (m_services.crop != nullptr) {
        m_services.crop->delegateToolbarViewStartRotateForSlider(angle, updatePrev);
        m_preview.refreshPanes();
        return;
    }
    // A ratio still waiting for its timer is applied first.
    if (m_toolbar->isChangedRatioValue()) {
        // The timer is cancelled first because the frame is updated right here. If the ratio
        // changes and the slider moves before the timer fires, the order is cancel, new frame,
        // then rotation.
        m_toolbar->invalidateRatioTimer();
        updateCropFrame();
    }
    if (PreviewView* pane = activePane()) {
        // Unlike delegateToolbarViewStartRotate(), this turns the active pane's geometry directly,
        // and updatePrev is passed through unchanged.
        pane->geometry().setRotate(angle, true, true, updatePrev);
        pane->geometry().isRotCompleteWait = true;
    }
    m_preview.refreshPanes();
}

void MainWindowToolbar::delegateToolbarViewDidChangedRotateValue(ToolbarView*) {
    if (m_services.crop != nullptr)
        m_services.crop->delegateToolbarViewDidChangedRotateValue();
    else
        m_preview.container().didChangedRotateValue();
    m_preview.refreshPanes();
}

void MainWindowToolbar::delegateToolbarViewUpdateCropRatioValue(ToolbarView*) {
    if (m_services.crop != nullptr) {
        m_services.crop->delegateToolbarViewUpdateCropRatioValue();
        m_preview.refreshPanes();
        return;
    }
    // No refresh follows, since updateCropFrame() ends with one.
    updateCropFrame();
}
