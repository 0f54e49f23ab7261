// The split view of the preview area over the thumbnail panel. The panel closes down to a wide
// divider; the open/close button rides on the divider at its left end, and while the panel is
// closed the folder path bar sits beside the button. Both float above the split view in its parent.
#pragma once

#include <functional>
#include <string>

#include "Controller/CustomSplitView.h"

class ThumbnailSelectedPathView;

class ThumbnailSplitView : public CustomSplitView {
public:
    static constexpr int kOpenThickness = 5;
    static constexpr int kClosedThickness = 22;
    static constexpr int kPathBarGap = 4;

    explicit ThumbnailSplitView(QWidget* parent = nullptr);

    // The button and the path bar move into the split view's parent (it must have one by now).
    void setFloatingViews(OpenPanelButton* button, ThumbnailSelectedPathView* pathBar);
    OpenPanelButton* btnOpenPanelThumbnail() const { return m_button; }
    ThumbnailSelectedPathView* viewSelectedPath() const { return m_pathBar; }
    // The folder the path bar shows; by default the configured current folder.
    void setFolderSource(std::function<std::string()> source) { m_folderSource = std::move(source); }

    bool isExpandThumbnailPanel() const { return m_isExpandThumbnailPanel; }
    void setIsExpandThumbnailPanel(bool expanded);
    double positionOfDividerAtIndex(int index) const;
    void updateDividerButtonPosition();
    void updateSelectedPathView();

protected:
    void dividersMoved() override { updateDividerButtonPosition(); }

private:
    bool m_isExpandThumbnailPanel = true;
    OpenPanelButton* m_button = nullptr;
    ThumbnailSelectedPathView* m_pathBar = nullptr;
    std::function<std::string()> m_folderSource;
};
