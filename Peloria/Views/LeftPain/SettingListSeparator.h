// The cell of a separator row in the left-pane lists: nothing of its own; the row it is placed in
// draws itself as a separator.
#pragma once

#include <QWidget>

class SettingListSeparator : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};
