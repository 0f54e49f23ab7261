// The holder of the folder tree in the left pane: passes requests to the tree and its reports on
// to the folder outline.
#pragma once

#include <optional>
#include <string>

#include "FolderView.h"

class FolderSelectPainView;

// Receives the pane's reports; the paths arrive as the tree gave them.
class FolderSelectPainViewDelegate {
public:
    virtual ~FolderSelectPainViewDelegate() = default;
    // The tree moved to this folder at once, on a user's choice, a collapse above the selection or
    // a fallback.
    virtual void delegateFolderSelectPainDidSelectFolder(FolderSelectPainView* pane,
                                                         const std::string& path) = 0;
    // A selection asked for by path has settled, or the folder exists but the tree does not list
    // it.
    virtual void delegateFolderSelectPainDidChangeFolder(FolderSelectPainView* pane,
                                                         const std::string& path) = 0;
};

// Refers to a tree that has to outlive it and to a delegate it does not own.
class FolderSelectPainView : public FolderViewDelegate {
public:
    explicit FolderSelectPainView(FolderView& folderView) : m_folderView(folderView) {}

    void initializePrpperty();
    // Empty when no row is selected.
    std::optional<std::string> selectPath() const { return m_folderView.selectPath(); }
    void setSelectPath(const std::string& path);
    void folderRefresh() { m_folderView.reloadFolder(); }
    void onReloadFolder() { m_folderView.reloadFolder(); }
    void delegatefolderViewDidSelectFolder(FolderView* view, const std::string& path) override;
    void delegatefolderViewDidChangeFolder(FolderView* view, const std::string& path) override;

    FolderView& folderView() { return m_folderView; }
    FolderSelectPainViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(FolderSelectPainViewDelegate* delegate) { m_delegate = delegate; }
    bool isInitialized() const { return m_isInitialized; }

private:
    FolderView& m_folderView;
    FolderSelectPainViewDelegate* m_delegate = nullptr;
    // Stays set after the first initializePrpperty(), which makes later calls return at once.
    bool m_isInitialized = false;
};
