// Stand-ins for the panes that are not built yet: a coloured area with the pane's name that keeps
// what the main window tells it and answers its questions from that.
#pragma once

#include <QWidget>

#include "MainWindowPanes.h"

class QLabel;

// Common base of the panes: a filled area with one label. The label is a child of the pane, so Qt
// deletes it together with the pane.
class PlaceholderPane : public QWidget {
public:
    // The grey level goes into red, green and blue alike, so it must lie within 0 to 255; 45 gives
    // QColor(45, 45, 45).
    PlaceholderPane(const QString& name, int grey, QWidget* parent = nullptr);
    void setCaption(const QString& text);

private:
    QLabel* m_label;
};

// The list and the selection are stored apart: a new data source leaves m_selected as it was, and
// a new selection is not checked against m_data.
class PlaceholderThumbnailPain : public PlaceholderPane, public IThumbnailPainView {
public:
    explicit PlaceholderThumbnailPain(QWidget* parent = nullptr);
    std::vector<std::string> getSelectedFileIDList() const override { return m_selected; }
    std::vector<std::string> getSelectedFileIDListToCopy() const override { return m_selected; }
    void setSelectedFileIDList(const std::vector<std::string>& list) override { m_selected = list; }
    std::vector<std::string> displayFileIDList() const override { return m_data; }
    // Replaces the whole list, which displayFileIDList() and isExistValidData() then answer from,
    // and shows its size. The reason is ignored.
    void setDataSource(const ThumbnailDataSource& data, ThumbnailListReason reason) override;
    bool isExistValidData() const override { return !m_data.empty(); }
    void reloadData() override {}
    void setIsManualScrolled(bool) override {}
    void setActivePreviewIndex(int32_t) override {}
    void setSplitMode(int32_t) override {}
    void setSortButtonState(int32_t) override {}
    void setSelectedPath(const std::string& path) override;
    void setSelectedPathViewHidden(bool) override {}
    void keyDown(int, Qt::KeyboardModifiers, bool) override {}
    void keyUp(int) override {}

private:
    std::vector<std::string> m_selected;
    ThumbnailDataSource m_data;
    std::string m_path;
};

// One widget answers both as preview pane and as toolbar. The toolbar's setters do nothing, so the
// modes reported here change only through setActionMode() and setSplitMode().
class PlaceholderPreviewPain : public PlaceholderPane, public IPreviewPainView, public IToolbarView {
public:
    explicit PlaceholderPreviewPain(QWidget* parent = nullptr);
    void setActionMode(int32_t mode) override { m_actionMode = mode; }
    void setIsAnimation(bool) override {}
    void setSplitMode(int32_t mode) override { m_splitMode = mode; }
    int32_t splitMode() const override { return m_splitMode; }
    int32_t scaleMode() const override { return m_scale; }
    // Index 0 whatever the split mode is, as setSplitMode() only stores its number.
    int32_t activePreviewIndex() const override { return 0; }
    void setScaleValue(int32_t step) override { m_scale = step; }
    void changeInformationDisplay(bool) override {}
    // No file is held here, so the empty ID agrees with isShowEnableImage() answering false.
    std::string activePreviewFileID() const override { return {}; }
    int32_t activePreviewActionMode() const override { return m_actionMode; }
    bool isShowEnableImage() const override { return false; }
    bool isUpdatePreviewButtonHidden() const override { return true; }
    void setPreviewIndicatorHidden(int32_t, bool) override {}
    // The toolbar.
    void setPreviewActionMode(int32_t) override {}
    void setPreviewSplitMode(int32_t) override {}
    void setHiddenCropControl(bool) override {}

private:
    // Answered by activePreviewActionMode() until the first call of setActionMode().
    int32_t m_actionMode = 4;
    int32_t m_splitMode = 0;
    int32_t m_scale = 0;
};

class PlaceholderRawSettingPain : public PlaceholderPane, public IRawSettingPainView {
public:
    explicit PlaceholderRawSettingPain(QWidget* parent = nullptr);
    void initializePrpperty() override {}
    void setProfileSectionsOpen(bool, bool) override {}
    void setControlsEnabled(bool) override {}
    void setHideSetting(bool) override {}
    void reloadData() override {}
    void setCurrentFileID(const std::string&) override {}
};

class PlaceholderLeftPain : public PlaceholderPane,
                            public IFolderSelectOutLineView,
                            public IPhotoInfoOutLineView {
public:
    explicit PlaceholderLeftPain(QWidget* parent = nullptr);
    void restoreExpandState() override {}
    void makeRootOnly() override {}
    void setSelectPath(const std::string& path, bool reload) override;
    // QWidget::setEnabled is not virtual, so this override serves the interface. The qualified
    // name is needed: a plain setEnabled(enabled) would call this method again without end.
    void setEnabled(bool enabled) override { QWidget::setEnabled(enabled); }
};
