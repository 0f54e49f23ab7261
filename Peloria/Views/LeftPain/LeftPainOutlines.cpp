/*
 * Decides what the left pane's two lists contain, how tall their rows are, and when their panes
 * are made, while an outline interface does the showing. A header click toggles a section in the
 * outline, and the outline reports back through the did-expand and did-collapse methods, which
 * record the open state in the layout preferences and ask for reloads. Row heights depend on the
 * height a delegate reports and, for image information, on whether the histogram is open. The
 * folder list makes its pane once and keeps it, while the photo list makes a new pane at each
 * request.
 */
#include "LeftPainOutlines.h"

#include <algorithm>

#include "HIstogramPain/HIstogramPainView.h"
#include "ImageInformationpain/ImageInformationpain.h"

namespace {

// The ending matters: isHeader tells sections from contents by the suffix "Header" alone, so a
// content name must never end in it.
const char kFolderHeader[] = "FolderSelectPainHeader";
const char kFolderContent[] = "FolderSelectPain";
const char kHistogramHeader[] = "histogramPainHeader";
const char kHistogramContent[] = "HistogramPain";
const char kInformationHeader[] = "ImageInformationHeader";
const char kInformationContent[] = "ImageInformationpain";

// A click on a header row: the section closes when open, else opens, with animation.
void ToggleSection(LeftPainOutline& outline, const std::string& item) {
    if (outline.isItemExpanded(item))
        outline.collapseItem(item);
    else
        outline.expandItem(item);
}

} // namespace

// The two vectors are paired by position: the content at index i belongs to the header at index i.
SettingList::SettingList(std::vector<std::string> headers, std::vector<std::string> contents)
    : m_headers(std::move(headers)), m_contents(std::move(contents)) {}

bool SettingList::isHeader(const std::string& item) {
    return item.ends_with("Header");
}

int SettingList::numberOfChildrenOfItem(const std::optional<std::string>& item) const {
    if (!item)
        return static_cast<int>(m_headers.size());
    // Goes by the name alone, so even a header that is not in this list counts one child;
    // childOfItem then gives "" for it.
    return isHeader(*item) ? 1 : 0;
}

// Without an item the index selects a header. With one the index is ignored, as a header has a
// single content. Out-of-range indexes, unknown items and headers without a content all give "".
std::string SettingList::childOfItem(int index, const std::optional<std::string>& item) const {
    if (!item)
        return index >= 0 && index < static_cast<int>(m_headers.size())
                   ? m_headers[static_cast<size_t>(index)]
                   : std::string();
    auto found = std::find(m_headers.begin(), m_headers.end(), *item);
    if (found == m_headers.end())
        return {};
    const size_t at = static_cast<size_t>(found - m_headers.begin());
    return at < m_contents.size() ? m_contents[at] : std::string();
}

FolderSelectOutLineView::FolderSelectOutLineView(LeftPainOutline& outline, Services services)
    : m_outline(outline), m_services(std::move(services)) {
    initializePrpperty();
}

void FolderSelectOutLineView::initializePrpperty() {
    m_isExtended = false;
    m_list = SettingList({kFolderHeader}, {kFolderContent});
    m_outline.reloadData();
}

// Only opens a section saved as open and never closes one. The constructor does not call it, so
// the owner must.
void FolderSelectOutLineView::restoreExpandState() {
    if (m_services.layout->OpenStateFolderPain == 1)
        m_outline.expandItem(kFolderHeader);
}

double FolderSelectOutLineView::minSplitPosition() const {
    return m_outline.isItemExpanded(kFolderHeader) ? 85.0 : kHeaderHeight;
}

void FolderSelectOutLineView::expandCollapseItem(const std::string& item) {
    ToggleSection(m_outline, item);
}

double FolderSelectOutLineView::heightOfRowByItem(const std::string& item) {
    return SettingList::isHeader(item) ? kHeaderHeight : getPainSize(item);
}

double FolderSelectOutLineView::getPainSize(const std::string& item) {
    if (item != kFolderContent)
        return 0.0;
    const double height =
        m_delegate != nullptr ? m_delegate->delegateFolderSelectOutLineViewResizeItem() : 0.0;
    // The delegate's height covers the whole section, so the header's share comes off. The result
    // never drops below one header height, which is also what a missing delegate yields.
    return std::max(height - kHeaderHeight, kHeaderHeight);
}

// Makes the pane at the first request for the content item and returns that same pane afterwards;
// other items give null.
FolderSelectPainView* FolderSelectOutLineView::viewForItem(const std::string& item) {
    if (item != kFolderContent)
        return nullptr;
    if (!m_saveFolderSelectPainView) {
        m_saveFolderSelectPainView = m_services.makeFolderPane();
        FolderSelectPainView& pane = *m_saveFolderSelectPainView;
        pane.initializePrpperty();
        // Set before the first path is selected, so this list is in place for anything the pane
        // reports meanwhile.
        pane.setDelegate(this);
        const std::string folder = m_services.configuredFolderPath ? m_services.configuredFolderPath() : "";
        pane.setSelectPath(folder);
        if (m_services.isOSAlertClosed && m_services.isOSAlertClosed()) {
            // The path is set a second time because makeRootOnly comes after the first selection.
            pane.folderView().makeRootOnly();
            pane.setSelectPath(folder);
        }
    }
    m_folderSelectPainView = m_saveFolderSelectPainView.get();
    return m_folderSelectPainView;
}

// The saved state changes only for the folder header, while m_isExtended follows any item.
void FolderSelectOutLineView::outlineViewItemDidExpand(const std::string& item) {
    m_isExtended = true;
    if (item == kFolderHeader) {
        m_services.layout->OpenStateFolderPain = 1;
        if (m_delegate != nullptr)
            m_delegate->delegateFolderSelectOutLineViewExpandCollapseItem(m_folderSelectPainView, item);
    }
}

void FolderSelectOutLineView::outlineViewItemDidCollapse(const std::string& item) {
    m_isExtended = false;
    if (item == kFolderHeader) {
        m_services.layout->OpenStateFolderPain = 0;
        if (m_delegate != nullptr)
            m_delegate->delegateFolderSelectOutLineViewExpandCollapseItem(m_folderSelectPainView, item);
    }
    m_outline.reloadData();
}

// Passes the folder on with this list as the sender in place of the pane.
void FolderSelectOutLineView::delegateFolderSelectPainDidSelectFolder(FolderSelectPainView*,
                                                                      const std::string& path) {
    if (m_delegate != nullptr)
        m_delegate->delegateFolderSelectOutLineViewdidSelectFolder(this, path);
}

void FolderSelectOutLineView::delegateFolderSelectPainDidChangeFolder(FolderSelectPainView*,
                                                                      const std::string& path) {
    if (m_delegate != nullptr)
        m_delegate->delegateFolderSelectOutLineViewdidChangeFolder(this, path);
}

PhotoInfoOutLineView::PhotoInfoOutLineView(LeftPainOutline& outline, Services services)
    : m_outline(outline), m_services(std::move(services)) {
    initializePrpperty();
}

void PhotoInfoOutLineView::initializePrpperty() {
    m_list = SettingList({kHistogramHeader, kInformationHeader}, {kHistogramContent, kInformationContent});
    // The histogram's row takes its 125 from here. The 275 counts only in naturalHeight, since
    // getPainSize works out the information row from the space available.
    m_contentsHeights = {{kHistogramContent, 125.0}, {kInformationContent, 275.0}};
    m_outline.reloadData();
}

void PhotoInfoOutLineView::restoreExpandState() {
    // With the histogram opened first, the information row is already sized for the space that
    // remains beside it.
    if (m_services.layout->OpenStateHistgramPain == 1)
        m_outline.expandItem(kHistogramHeader);
    if (m_services.layout->OpenStateImageInformationPain == 1)
        m_outline.expandItem(kInformationHeader);
}

// The two limits differ by 125, the height of the histogram's content row.
double PhotoInfoOutLineView::minSplitPosition() const {
    return m_outline.isItemExpanded(kHistogramHeader) ? 225.0 : 100.0;
}

double PhotoInfoOutLineView::naturalHeight() const {
    return 2 * kHeaderHeight + m_contentsHeights.at(kHistogramContent) +
           m_contentsHeights.at(kInformationContent);
}

void PhotoInfoOutLineView::expandCollapseItem(const std::string& item) {
    ToggleSection(m_outline, item);
}

double PhotoInfoOutLineView::heightOfRowByItem(const std::string& item) {
    return SettingList::isHeader(item) ? kHeaderHeight : getPainSize(item);
}

// The information row gets what the other rows leave: a height of 400 gives 235 with the histogram
// open (400 - 165) and 360 with it closed (400 - 40). At the limits, 225 and 100, both formulas
// give 60, so the fixed 60 below them joins without a jump. A missing delegate counts as height 0
// and gives 60.
double PhotoInfoOutLineView::getPainSize(const std::string& item) {
    if (item == kInformationContent) {
        const double height = m_delegate != nullptr ? m_delegate->delegatePhotoInfoOutLineViewHeight() : 0.0;
        if (minSplitPosition() > height)
            return 60.0;
        return m_outline.isItemExpanded(kHistogramHeader) ? height - 165.0 : height - 40.0;
    }
    if (item == kHistogramContent)
        return m_contentsHeights[kHistogramContent];
    return 0.0;
}

// Each call replaces the stored pane with a new one; the old one lives on only while a view or
// another holder shares it. Returns whether the item has a pane at all.
bool PhotoInfoOutLineView::viewForItem(const std::string& item) {
    if (item == kInformationContent) {
        m_imageInformationPain = m_services.makeImageInformationPain();
        m_imageInformationPain->initializeProperty();
        // The new pane starts without an image's values, so the delegate is asked to supply them.
        // The pane is stored beforehand so that it can be reached through this list.
        if (m_delegate != nullptr)
            m_delegate->delegateImageInformationPainViewViewExifInfo(this);
        return true;
    }
    if (item == kHistogramContent) {
        m_histogramPainView = m_services.makeHistogramPain();
        // Comes before initializeProperty, so a request for image data made during it already
        // reaches this list.
        m_histogramPainView->setDelegate(this);
        m_histogramPainView->initializeProperty();
        return true;
    }
    return false;
}

void PhotoInfoOutLineView::outlineViewItemDidExpand(const std::string& item) {
    if (item == kHistogramHeader) {
        m_services.layout->OpenStateHistgramPain = 1;
        if (m_delegate != nullptr)
            m_delegate->delegatePhotoInfoOutLineViewExpandCollapseItem(m_histogramPainView.get());
    } else if (item == kInformationHeader) {
        m_services.layout->OpenStateImageInformationPain = 1;
    }
    // Opening the histogram takes 125 from the information row, so an open one has to be sized
    // again.
    m_outline.reloadData();
}

void PhotoInfoOutLineView::outlineViewItemDidCollapse(const std::string& item) {
    if (item == kHistogramHeader)
        m_services.layout->OpenStateHistgramPain = 0;
    else if (item == kInformationHeader)
        m_services.layout->OpenStateImageInformationPain = 0;
    // Both sections are reloaded because closing the histogram gives its 125 back to the
    // information row. The outline makes content anew only for the one still open.
    m_outline.reloadItem(kHistogramHeader, true);
    m_outline.reloadItem(kInformationHeader, true);
}

void PhotoInfoOutLineView::delegateHistogramPainViewSetHistogramImageInfo() {
    if (m_delegate != nullptr)
        m_delegate->delegateHistogramPainViewSetHistogramImageInfo(this);
}
