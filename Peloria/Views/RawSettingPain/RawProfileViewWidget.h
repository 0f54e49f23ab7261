// The profile pane on screen: the caption, the reflect button with its check mark, the user and
// camera tables with their title rows and disclosure buttons, and the footer; laid out by the
// pane's layout functions and filled from its logic.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include "RawProfileView.h"

class CustomTableView;
class QLabel;
class QPushButton;
class QToolButton;

class RawProfileTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    RawProfileTableModel(RawProfileView& view, ProfileTable table, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The column's identifier: "ProfileCheck"/"ProfileName" or "CustomSettingsCheck"/"CustomName".
    QString columnIdentifier(int column) const;
    void reload();

private:
    RawProfileView& m_view;
    ProfileTable m_table;
};

class RawProfileViewWidget : public QWidget, public RawProfileViewUi {
    Q_OBJECT
public:
    explicit RawProfileViewWidget(RawProfileView& view, QWidget* parent = nullptr);

    void reloadTables() override;
    void deselectRow(ProfileTable table) override;
    void showRefusedRow(ProfileTable table) override;
    // While the query answers true the lists refuse the keys that move or choose a row.
    void setChoiceRefusedQuery(const std::function<bool()>& query);
    // The pane's greys, the reflect button's title and the copy button's frame.
    void setViewColor();

    CustomTableView* userProfileView() const { return m_userProfileView; }
    CustomTableView* cameraProfileView() const { return m_cameraProfileView; }
    QPushButton* reflectPhotographingConditionsBtn() const { return m_reflectButton; }
    QPushButton* customSettingsCopyBtn() const { return m_copyButton; }
    QToolButton* disclosureUserProfile() const { return m_disclosureUser; }
    QToolButton* disclosureCameraProfile() const { return m_disclosureCamera; }
    QLabel* shootingProfileChk() const { return m_shootingChk; }
    QLabel* customProfileChk() const { return m_customChk; }
    QWidget* userProfileTitleView() const { return m_userTitle; }
    QWidget* cameraProfileTitleView() const { return m_cameraTitle; }
    QLabel* rawProfileLabel() const { return m_rawProfileLabel; }
    QLabel* userProfileLabel() const { return m_userProfileLabel; }
    QWidget* footerView() const { return m_footer; }

signals:
    // The chosen item of a table's context menu.
    void menuItemChosen(ProfileMenuItem::Action action);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPane();
    static int rowAt(CustomTableView* table, const QPoint& globalPoint);

    RawProfileView& m_view;
    RawProfileTableModel* m_userModel;
    RawProfileTableModel* m_cameraModel;
    QLabel* m_rawProfileLabel;
    QLabel* m_shootingChk;
    QPushButton* m_reflectButton;
    QWidget* m_userTitle;
    QToolButton* m_disclosureUser;
    QLabel* m_userProfileLabel;
    CustomTableView* m_userProfileView;
    QWidget* m_cameraTitle;
    QToolButton* m_disclosureCamera;
    QLabel* m_cameraProfileLabel;
    CustomTableView* m_cameraProfileView;
    QWidget* m_footer;
    QLabel* m_customProfileLabel;
    QLabel* m_customChk;
    QPushButton* m_copyButton;
};
