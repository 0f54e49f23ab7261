// The two left-pane lists on screen: a `LeftPainOutlineView` over the lists' items, a
// `SettingListHeader` in each header row and the section's pane in its content row, each row in a
// `ListTableRowView`. The lists' logic decides row heights, open states and which panes to make.
#pragma once

#include <QStandardItemModel>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "Controller/LeftPainOutlineView.h"
#include "Controller/SettingListHeader.h"
#include "LeftPainOutlines.h"

class FolderViewWidget;

// The outline of one list: its rows mirror the list's items; sections open and close with
// animation; every finished expansion or collapse goes back to the list.
class SettingListOutlineWidget : public QWidget, public LeftPainOutline, public SettingListHeaderDelegate {
    Q_OBJECT
public:
    explicit SettingListOutlineWidget(QWidget* parent = nullptr);

    LeftPainOutlineView* outlineView() const { return m_outlineView; }
    // The row view of the item; null while the row has none.
    QWidget* rowViewOfItem(const std::string& item) const;
    QModelIndex indexOfItem(const std::string& item) const;
    void setColumnMaximunWidth(int width);

    bool isItemExpanded(const std::string& item) const override;
    void expandItem(const std::string& item) override;
    void collapseItem(const std::string& item) override;
    void reloadData() override;
    void reloadItem(const std::string& item, bool reloadChildren) override;

protected:
    // The subclass's list, once it is made: until then the outline stays empty.
    void attachList(const SettingList* list);
    virtual double rowHeight(const std::string& item) = 0;
    // The content view of the item's row; null for none.
    virtual QWidget* makeContentCell(const std::string& item) = 0;
    // A kept content view is asked for once and reused; others are made anew at every request.
    virtual bool keepsContentCell(const std::string& item) const = 0;
    virtual void itemDidExpand(const std::string& item) = 0;
    virtual void itemDidCollapse(const std::string& item) = 0;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildRows();
    void showContentRow(const QModelIndex& header, bool remake);
    std::string itemAt(const QModelIndex& index) const;

    LeftPainOutlineView* m_outlineView;
    QStandardItemModel m_model;
    const SettingList* m_list = nullptr;
};

// The folder section: the folder tree in its content row.
class FolderSelectOutLineWidget : public SettingListOutlineWidget {
    Q_OBJECT
public:
    struct Services {
        PreferenceLayout* layout = nullptr;
        std::function<std::string()> configuredFolderPath;
        std::function<bool()> isOSAlertClosed;
        // The services of the folder tree, asked for when the tree is made.
        std::function<FolderViewEnvironment()> folderEnvironment;
    };

    explicit FolderSelectOutLineWidget(Services services, QWidget* parent = nullptr);
    ~FolderSelectOutLineWidget() override;

    FolderSelectOutLineView& list() { return *m_list; }
    // Null until the folder row is first shown.
    FolderView* folderView() const { return m_folderView.get(); }
    FolderViewWidget* folderViewWidget() const { return m_folderViewWidget; }
    void expandCollapseItem(const QString& headerName) override;

protected:
    double rowHeight(const std::string& item) override;
    QWidget* makeContentCell(const std::string& item) override;
    bool keepsContentCell(const std::string&) const override { return true; }
    void itemDidExpand(const std::string& item) override;
    void itemDidCollapse(const std::string& item) override;

private:
    Services m_services;
    // Declared before the list: the list's pane refers to the tree.
    std::unique_ptr<FolderView> m_folderView;
    FolderViewWidget* m_folderViewWidget = nullptr;
    std::unique_ptr<FolderSelectOutLineView> m_list;
};

// The histogram and image-information sections.
class PhotoInfoOutLineWidget : public SettingListOutlineWidget {
    Q_OBJECT
public:
    struct Services {
        PreferenceLayout* layout = nullptr;
        // The panes; when not given, panes with their default services.
        std::function<std::shared_ptr<HIstogramPainView>()> makeHistogramPain;
        std::function<std::shared_ptr<ImageInformationpain>()> makeImageInformationPain;
        // The view showing a pane just made (it may hold the pane too); when not given or null, a
        // grey placeholder.
        std::function<QWidget*(const std::shared_ptr<HIstogramPainView>&)> histogramWidget;
        std::function<QWidget*(const std::shared_ptr<ImageInformationpain>&)> imageInformationWidget;
    };

    explicit PhotoInfoOutLineWidget(Services services, QWidget* parent = nullptr);
    ~PhotoInfoOutLineWidget() override;

    PhotoInfoOutLineView& list() { return *m_list; }
    void expandCollapseItem(const QString& headerName) override;

protected:
    double rowHeight(const std::string& item) override;
    QWidget* makeContentCell(const std::string& item) override;
    bool keepsContentCell(const std::string&) const override { return false; }
    void itemDidExpand(const std::string& item) override;
    void itemDidCollapse(const std::string& item) override;

private:
    Services m_services;
    std::unique_ptr<PhotoInfoOutLineView> m_list;
};
