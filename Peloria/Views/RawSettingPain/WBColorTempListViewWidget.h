// The colour-temperature list on screen: a mouse-tracking table whose row enter and leave come
// from the row under the pointer changing, with a check-mark and a caption column.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>

#include <memory>
#include <vector>

#include "WBColorTempListView.h"

class WBColorTempListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CheckMark = 0, TextArea = 1 };
    explicit WBColorTempListModel(WBColorTempListView& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    WBColorTempListView& m_list;
};

// The table and the row views of the list in one: keys, mouse movement and row tracking.
class WBColorTempTableView : public QTableView {
    Q_OBJECT
public:
    explicit WBColorTempTableView(WBColorTempListView& list, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    WBColorTempListView& m_list;
    int m_rowUnderMouse = -1;
};

class WBColorTempListViewWidget : public QWidget, public WBColorTempTableUi {
    Q_OBJECT
public:
    static constexpr int kWidth = 120;

    WBColorTempListViewWidget(std::vector<WBColorTempValueInfo> dataList, int height,
                              QWidget* parent = nullptr);
    ~WBColorTempListViewWidget() override;

    WBColorTempListView& list() { return *m_list; }
    WBColorTempTableView* tableView() const { return m_tableView; }

    int64_t selectedRow() const override;
    void selectRowAlone(int64_t row) override;
    void deselectRow(int64_t row) override;
    void scrollRowToVisible(int64_t row) override;
    void makeFirstResponder() override;

private:
    std::unique_ptr<WBColorTempListView> m_list;
    WBColorTempListModel* m_model = nullptr;
    WBColorTempTableView* m_tableView = nullptr;
};
