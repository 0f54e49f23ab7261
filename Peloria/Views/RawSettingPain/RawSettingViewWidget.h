// The settings table on screen: the "TITLE" and "VALUES" columns over the view's rows, the values
// cell drawn as a pop-up button, and the row's menu opened from it.
#pragma once

#include "Controller/CustomTableView.h"

#include <QAbstractTableModel>
#include <QMenu>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include "RawSettingView.h"

class WBColorTempListViewWidget;

class RawSettingTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Title = 0, Values = 1 };
    // Whether the values cell is enabled.
    static constexpr int kEnabledRole = Qt::UserRole + 1;

    explicit RawSettingTableModel(RawSettingView& view, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The table shows the rows the view has now.
    void reload();

private:
    RawSettingView& m_view;
};

// Draws the values cell as a pop-up button; a disabled title in dark grey instead of the style's
// disabled text colour.
class RawSettingPopupButtonCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static QColor disabledTitleColor() { return QColor(35, 35, 35); }
    explicit RawSettingPopupButtonCell(RawSettingView& view, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Where the value's text goes in the pop-up button drawn in a cell of that rectangle.
    static QRect labelRect(const QWidget* widget, const QRect& cell);

private:
    RawSettingView& m_view;
};

// Keys pass to the view first; left and right stop there. Space, Return, Enter, F4 and Alt+Down
// ask for the focused row's values, as a pop-up button opens from the keyboard.
class RawSettingTableView : public CustomTableView {
    Q_OBJECT
public:
    explicit RawSettingTableView(RawSettingView& view, QWidget* parent = nullptr);

signals:
    void valuesAsked(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    RawSettingView& m_view;
};

class RawSettingViewWidget : public QWidget, public RawSettingViewUi {
    Q_OBJECT
public:
    explicit RawSettingViewWidget(RawSettingView& view, QWidget* parent = nullptr);
    ~RawSettingViewWidget() override;

    RawSettingTableView* tableView() const { return m_tableView; }
    RawSettingTableModel* model() const { return m_model; }
    // The open row menu, or null.
    QMenu* openMenu() const { return m_openMenu; }
    QMenu* wbColorTempMenu() const { return m_wbColorTempMenu; }
    WBColorTempListViewWidget* wbColorTempListView() const { return m_wbColorTempListView; }
    // The values cell of the row was clicked: its menu opens below the cell.
    void openValuesMenu(int row);
    void setViewColor();

    void reloadTable() override;
    void cancelMenuTracking(RawSettingMenuHandle menu) override;
    QRectF rectOfRow(int row) override;
    double availableScreenHeight() override;
    void makeColorTempList(const std::vector<WBColorTempValueInfo>& items, double height,
                           int64_t currentValue) override;
    void scrollColorTempListToCurrent() override;
    void setRowsWaiting(bool waiting) override;
    // Where the row's value text is drawn, in the table's viewport.
    QRect valueLabelRect(int row) const;
    ScreenRect rowRectOnScreen(const QRectF& rowRect) override;
    ScreenRect mainWindowFrame() override;
    ScreenRect mainScreenVisibleFrame() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RawSettingMenuInfo infoOf(QMenu* menu) const;
    void fitTitleColumn();

    RawSettingView& m_view;
    RawSettingTableView* m_tableView = nullptr;
    RawSettingTableModel* m_model = nullptr;
    QPointer<QMenu> m_openMenu;
    QMenu* m_wbColorTempMenu = nullptr;
    WBColorTempListViewWidget* m_wbColorTempListView = nullptr;
};
