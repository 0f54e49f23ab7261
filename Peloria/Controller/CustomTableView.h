// A table that keeps no selection once the focus has left it.
#pragma once

#include <QTableView>

#include <functional>

class CustomTableView : public QTableView {
    Q_OBJECT
public:
    explicit CustomTableView(QWidget* parent = nullptr);

    // The last selected row, -1 when none is.
    int selectedRow() const;
    void deselectRow(int row);

    // For a list whose rows act when chosen: only a left click on a row, or Return, Enter or Space
    // on the row with the focus frame, selects it and reports it as chosen. The other keys move the
    // focus frame alone, and Left and Right go on to the window.
    void setRowsChosenByUser(bool on) { m_rowsChosenByUser = on; }
    // While the query answers true, the keys that move the frame or choose a row are refused, as a
    // click then is: nothing moves.
    void setChoiceRefusedQuery(std::function<bool()> query) { m_choiceRefused = std::move(query); }

signals:
    void rowChosen(int row);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    void chooseRow(const QModelIndex& index);

    bool m_rowsChosenByUser = false;
    std::function<bool()> m_choiceRefused;
};
