// A table that keeps no selection once the focus has left it.
#pragma once

#include <QTableView>

class CustomTableView : public QTableView {
    Q_OBJECT
public:
    explicit CustomTableView(QWidget* parent = nullptr);

    // The last selected row, -1 when none is.
    int selectedRow() const;
    void deselectRow(int row);

protected:
    void focusOutEvent(QFocusEvent* event) override;
};
