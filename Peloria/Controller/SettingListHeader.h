// The header row of a left-pane list: the section's title, and a click anywhere on it that asks the
// list to open or close the section.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

class SettingListHeaderDelegate {
public:
    virtual ~SettingListHeaderDelegate() = default;
    virtual void expandCollapseItem(const QString& headerName) = 0;
};

class SettingListHeader : public QWidget {
    Q_OBJECT
public:
    explicit SettingListHeader(QWidget* parent = nullptr);

    QLabel* headerTitleLabel() const { return m_headerTitleLabel; }
    void setHeaderLblStr(const QString& text);
    // The section's identifier, handed back to the delegate on a click.
    const QString& headerName() const { return m_headerName; }
    void setHeaderName(const QString& name) { m_headerName = name; }
    void setDelegate(SettingListHeaderDelegate* delegate) { m_delegate = delegate; }
    SettingListHeaderDelegate* delegate() const { return m_delegate; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* m_headerTitleLabel;
    QString m_headerName;
    SettingListHeaderDelegate* m_delegate = nullptr;
};
