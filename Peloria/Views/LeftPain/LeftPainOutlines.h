// The two outline lists of the left pane: the folder section above, the histogram and image
// information sections below. Items are strings; a header item ends in "Header" and has one child,
// the content item at its position. The lists size their content rows from the pane height the
// main window gives them, keep the sections' open states in the layout record and relay the
// panes' messages to the main window.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FolderSelectPain/FolderSelectPainView.h"
#include "HistogramPainViewDelegate.h"
#include "PreferenceLayout.h"

// The outline view a list drives; it reports finished expansions and collapses back through
// outlineViewItemDidExpand / outlineViewItemDidCollapse.
class LeftPainOutline {
public:
    virtual ~LeftPainOutline() = default;
    virtual bool isItemExpanded(const std::string& item) const = 0;
    // Through the outline's animator.
    virtual void expandItem(const std::string& item) = 0;
    virtual void collapseItem(const std::string& item) = 0;
    virtual void reloadData() = 0;
    virtual void reloadItem(const std::string& item, bool reloadChildren) = 0;
};

// The item scheme both lists share.
class SettingList {
public:
    SettingList(std::vector<std::string> headers, std::vector<std::string> contents);
    static bool isHeader(const std::string& item);
    int numberOfChildrenOfItem(const std::optional<std::string>& item) const;
    std::string childOfItem(int index, const std::optional<std::string>& item) const;
    bool isItemExpandable(const std::string& item) const { return isHeader(item); }
    const std::vector<std::string>& settingListHeaders() const { return m_headers; }
    const std::vector<std::string>& settingListContents() const { return m_contents; }

private:
    std::vector<std::string> m_headers;
    std::vector<std::string> m_contents;
};

class FolderSelectOutLineView;

class FolderSelectOutLineViewDelegate {
public:
    virtual ~FolderSelectOutLineViewDelegate() = default;
    virtual void delegateFolderSelectOutLineViewdidSelectFolder(FolderSelectOutLineView* list,
                                                                const std::string& folderPath) = 0;
    virtual void delegateFolderSelectOutLineViewdidChangeFolder(FolderSelectOutLineView* list,
                                                                const std::string& folderPath) = 0;
    // The first argument is the folder pane, not the list.
    virtual void delegateFolderSelectOutLineViewExpandCollapseItem(FolderSelectPainView* pane,
                                                                   const std::string& item) = 0;
    virtual double delegateFolderSelectOutLineViewResizeItem() = 0;
};

class FolderSelectOutLineView : public FolderSelectPainViewDelegate {
public:
    static constexpr double kHeaderHeight = 20.0;

    struct Services {
        PreferenceLayout* layout = nullptr;
        std::function<std::string()> configuredFolderPath; // the configuration's "FolderPath"
        std::function<bool()> isOSAlertClosed;
        // Makes the folder pane ("FolderSelectPain") once.
        std::function<std::unique_ptr<FolderSelectPainView>()> makeFolderPane;
    };

    FolderSelectOutLineView(LeftPainOutline& outline, Services services);

    void initializePrpperty();
    void restoreExpandState();
    void resizeItem() { m_outline.reloadData(); }
    double minSplitPosition() const;
    bool isFoloderSelectExpanded() const { return m_isExtended; }
    void expandCollapseItem(const std::string& item);
    const SettingList& list() const { return m_list; }
    double heightOfRowByItem(const std::string& item);
    double getPainSize(const std::string& item);
    // The folder pane for its row (made once); null for any other item. Headers are drawn by the
    // widget with their localised title.
    FolderSelectPainView* viewForItem(const std::string& item);
    void outlineViewItemDidExpand(const std::string& item);
    void outlineViewItemDidCollapse(const std::string& item);
    void delegateFolderSelectPainDidSelectFolder(FolderSelectPainView* pane,
                                                 const std::string& path) override;
    void delegateFolderSelectPainDidChangeFolder(FolderSelectPainView* pane,
                                                 const std::string& path) override;

    FolderSelectPainView* folderSelectPainView() const { return m_folderSelectPainView; }
    FolderSelectOutLineViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(FolderSelectOutLineViewDelegate* delegate) { m_delegate = delegate; }

private:
    LeftPainOutline& m_outline;
    Services m_services;
    SettingList m_list{{}, {}};
    std::unique_ptr<FolderSelectPainView> m_saveFolderSelectPainView;
    FolderSelectPainView* m_folderSelectPainView = nullptr;
    bool m_isExtended = false;
    FolderSelectOutLineViewDelegate* m_delegate = nullptr;
};

class HIstogramPainView;
class ImageInformationpain;

class PhotoInfoOutLineView;

class PhotoInfoOutLineViewDelegate {
public:
    virtual ~PhotoInfoOutLineViewDelegate() = default;
    virtual double delegatePhotoInfoOutLineViewHeight() = 0;
    virtual void delegatePhotoInfoOutLineViewExpandCollapseItem(HIstogramPainView* histogram) = 0;
    virtual void delegateImageInformationPainViewViewExifInfo(PhotoInfoOutLineView* list) = 0;
    virtual void delegateHistogramPainViewSetHistogramImageInfo(PhotoInfoOutLineView* list) = 0;
};

class PhotoInfoOutLineView : public HistogramPainViewDelegate {
public:
    static constexpr double kHeaderHeight = 20.0;

    struct Services {
        PreferenceLayout* layout = nullptr;
        // Make a new pane for each request of its row.
        std::function<std::shared_ptr<HIstogramPainView>()> makeHistogramPain;
        std::function<std::shared_ptr<ImageInformationpain>()> makeImageInformationPain;
    };

    PhotoInfoOutLineView(LeftPainOutline& outline, Services services);

    void initializePrpperty();
    void restoreExpandState();
    void resizeItem() { m_outline.reloadData(); }
    double minSplitPosition() const;
    // The height the list is drawn for: both headers, the histogram and the information table at
    // their own heights.
    double naturalHeight() const;
    void expandCollapseItem(const std::string& item);
    const SettingList& list() const { return m_list; }
    double heightOfRowByItem(const std::string& item);
    double getPainSize(const std::string& item);
    // Makes and sets up the pane of a content row anew; false for any other item.
    bool viewForItem(const std::string& item);
    void outlineViewItemDidExpand(const std::string& item);
    void outlineViewItemDidCollapse(const std::string& item);
    void delegateHistogramPainViewSetHistogramImageInfo() override;

    const std::shared_ptr<HIstogramPainView>& histogramPainView() const { return m_histogramPainView; }
    const std::shared_ptr<ImageInformationpain>& imageInformationPain() const {
        return m_imageInformationPain;
    }
    PhotoInfoOutLineViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(PhotoInfoOutLineViewDelegate* delegate) { m_delegate = delegate; }

private:
    LeftPainOutline& m_outline;
    Services m_services;
    SettingList m_list{{}, {}};
    std::map<std::string, double> m_contentsHeights;
    std::shared_ptr<HIstogramPainView> m_histogramPainView;
    std::shared_ptr<ImageInformationpain> m_imageInformationPain;
    PhotoInfoOutLineViewDelegate* m_delegate = nullptr;
};
