// The scroll view of a preview pane: it takes no keyboard focus, and drops the scroll wheel while a
// crop or rotation drag runs.
#pragma once

#include <QScrollArea>

class CustomScrollView : public QScrollArea {
    Q_OBJECT

public:
    explicit CustomScrollView(QWidget* parent = nullptr);

    bool isCropMode() const { return isCropMode_; }
    void setIsCropMode(bool cropMode) { isCropMode_ = cropMode; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    bool isCropMode_ = false;
};
