/*
 * Shows an error or warning and reports its single answer to the delegate. The button, the keys
 * and the title bar's close all lead to didPushOKButton, which passes on the error status. The
 * body is either the message field or a table of warning lines: the table starts hidden, and
 * setWarningList swaps the two. The stored list is written on the main thread only, where the
 * table also reads it.
 */
#include "ErrorAlertWindowController.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "DialogWindow.h"

namespace {
constexpr const char* kListColumn = "TITLE";
}

std::unique_ptr<DialogWindow> ErrorAlertWindowController::loadWindow() {
    auto window = std::make_unique<DialogWindow>();
    window->setObjectName("ErrorAlertWindowController");
    window->setMinimumWidth(420);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    QLabel* title = DialogWindow::makeTextField(window.get());
    QLabel* alertTitle = DialogWindow::makeTextField(window.get());
    QFont bold = alertTitle->font();
    bold.setBold(true);
    alertTitle->setFont(bold);
    QLabel* message = DialogWindow::makeTextField(window.get());
    m_warnListView = new QTableWidget(0, 1, window.get());
    // The header is hidden, but its text still matters: reloadList reads it back as the column
    // name.
    m_warnListView->setHorizontalHeaderLabels({kListColumn});
    m_warnListView->horizontalHeader()->hide();
    m_warnListView->horizontalHeader()->setStretchLastSection(true);
    m_warnListView->verticalHeader()->hide();
    m_warnListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_warnListView->setSelectionMode(QAbstractItemView::NoSelection);
    m_warnListView->setShowGrid(false);
    m_warnListView->setMinimumHeight(120);
    m_btnOK = DialogWindow::makeButton(window.get(), DialogResultOK);
    // The one button is the default: drawn so, and Return, Enter and Escape answer it wherever the
    // focus is.
    m_btnOK->setDefault(true);
    layout->addWidget(title);
    layout->addWidget(alertTitle);
    layout->addWidget(message);
    layout->addWidget(m_warnListView, 1);
    layout->addWidget(m_btnOK, 0, Qt::AlignRight);
    QObject::connect(m_btnOK, &QPushButton::clicked, [this] { didPushOKButton(); });
    window->onKeyDown = [this](int key) { return keyDown(key); };
    window->onKeyUp = [this](int key) { return keyUp(key); };
    // The title bar's close is the one answer OK gives, follow-ups included.
    window->onClosedByUser = [this] { performClick(m_btnOK); };
    setOutlets(window.get(), title, alertTitle, message);
    return window;
}

void ErrorAlertWindowController::initializeController() {
    BaseAlertWindowController::initializeController();
    m_btnOK->setText(Localizer::text("BUTTON_OK"));
}

void ErrorAlertWindowController::setViewColor() {
    BaseAlertWindowController::setViewColor();
    UIUtility::setClearBackgroundColor(m_warnListView);
    QPalette palette = m_warnListView->palette();
    // Base paints the background behind the rows; grey 110 matches the dialog's content.
    palette.setColor(QPalette::Base, UIUtility::grayColor(110));
    palette.setColor(QPalette::Text, QColor::fromRgbF(1.0F, 1.0F, 1.0F, 1.0F));
    m_warnListView->setPalette(palette);
    // The message is the body until setWarningList shows the table.
    m_warnListView->setHidden(true);
}

void ErrorAlertWindowController::setWarningList(const QStringList& list) {
    // Off the main thread the copy is stored there too, so the list never changes under a reload.
    const bool onMain = isMainThread();
    if (onMain)
        m_warningList = list;
    // The list is captured by value, so the caller's own list may change or go away before the
    // task runs.
    postToMain([this, onMain, list] {
        if (!onMain)
            m_warningList = list;
        // m_warnListView is null until loadWindow has run, so the window is asked for before the
        // table is touched.
        window();
        m_warnListView->setHidden(false);
        alertMessageText()->setHidden(true);
        reloadList();
    });
}

// An unknown column or a row outside the list gives an empty text. With two warnings, rows 0 and 1
// have text, while row 2 or -1 has none.
QString ErrorAlertWindowController::objectValueForTableColumn(const QString& column, int row) const {
    if (column != kListColumn || row < 0 || row >= m_warningList.size())
        return {};
    return m_warningList.at(row);
}

void ErrorAlertWindowController::reloadList() {
    const int rows = numberOfRowsInTableView();
    // This must equal kListColumn, or objectValueForTableColumn answers every cell with an empty
    // text.
    const QString column = m_warnListView->horizontalHeaderItem(0)->text();
    // Surplus rows from a longer earlier list go here: from five lines to two, rows 2 to 4 are
    // removed. The table owns the items set below and deletes those they replace.
    m_warnListView->setRowCount(rows);
    for (int row = 0; row < rows; ++row)
        m_warnListView->setItem(row, 0, new QTableWidgetItem(objectValueForTableColumn(column, row)));
}

// Answering true tells DialogWindow that the key is used up; other keys go on to its default
// handling.
bool ErrorAlertWindowController::keyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    performClick(m_btnOK);
    return true;
}

// Escape is taken here because DialogWindow swallows its press, which keyDown leaves unused.
bool ErrorAlertWindowController::keyUp(int key) {
    if (key != Qt::Key_Escape)
        return false;
    performClick(m_btnOK);
    return true;
}

void ErrorAlertWindowController::didPushOKButton() {
    // Without a delegate the click has no effect, and the window stays as it is.
    if (delegate() != nullptr)
        delegate()->delegateAlertWindowControllerClose(this, errorStatus());
}
