/*
 * Passes path requests to the folder tree and hands the tree's two reports to an optional
 * delegate, naming the pane as the sender.
 */
#include "FolderSelectPainView.h"

#include "PathFunctions.h"

void FolderSelectPainView::initializePrpperty() {
    // A second pass would clear the tree's expanded folders, so just the first one goes through.
    if (m_isInitialized)
        return;
    m_folderView.initializePrpperty();
    m_folderView.setDelegate(this);
    m_isInitialized = true;
}

void FolderSelectPainView::setSelectPath(const std::string& path) {
    m_folderView.setSelectPath(StandardizePath(path));
}

void FolderSelectPainView::delegatefolderViewDidSelectFolder(FolderView*, const std::string& path) {
    if (m_delegate != nullptr)
        m_delegate->delegateFolderSelectPainDidSelectFolder(this, path);
}

void FolderSelectPainView::delegatefolderViewDidChangeFolder(FolderView*, const std::string& path) {
    if (m_delegate != nullptr)
        m_delegate->delegateFolderSelectPainDidChangeFolder(this, path);
}
