// The attention dialog: an error or warning heading, a title, a message or a list of warning
// lines, and one OK button that reports to the delegate, which closes the dialog.
#pragma once

#include <QStringList>

#include "BaseAlertWindowController.h"

class QPushButton;
class QTableWidget;

class ErrorAlertWindowController : public BaseAlertWindowController {
public:
    // Keeps a copy and shows it in place of the message, from any thread.
    void setWarningList(const QStringList& list);
    const QStringList& warningList() const { return m_warningList; }

    // The list's data: one row per line, text only in the column "TITLE".
    int numberOfRowsInTableView() const { return static_cast<int>(m_warningList.size()); }
    QString objectValueForTableColumn(const QString& column, int row) const;

    // Reports the OK to the delegate with the error status; the dialog stays open.
    void didPushOKButton();
    // Return and Enter at press, Escape at release: OK.
    bool keyDown(int key);
    bool keyUp(int key);

    QPushButton* btnOKErrorAlert() const { return m_btnOK; }
    QTableWidget* warnListView() const { return m_warnListView; }

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void initializeController() override;
    void setViewColor() override;

private:
    void reloadList();

    QStringList m_warningList;
    QPushButton* m_btnOK = nullptr;
    QTableWidget* m_warnListView = nullptr;
};
