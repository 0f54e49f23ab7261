// The counters at the foot of the sort-and-filter bar: the selected count over a separator over the
// total count. The separator's width follows the digits of the total.
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class ThumbnailNumbercategoryView;

class ThumbnailNumbercategoryViewDelegate {
public:
    virtual ~ThumbnailNumbercategoryViewDelegate() = default;
    // The pointer entered the view: the delegate sets its tooltip.
    virtual void delegateThumbnailNumbercategoryViewUpdateTooltip(ThumbnailNumbercategoryView* view) = 0;
};

class ThumbnailNumbercategoryView : public QWidget {
public:
    static constexpr int kLabelHeight = 16;
    static constexpr int kSeparatorHeight = 1;

    explicit ThumbnailNumbercategoryView(QWidget* parent = nullptr);

    void setDelegate(ThumbnailNumbercategoryViewDelegate* delegate) { m_delegate = delegate; }
    void setSelectedNum(int32_t count);
    // Nothing changes for the total already shown.
    void setTotalNum(int32_t count);
    int32_t currentTotalNum() const { return m_currentTotalNum; }
    QLabel* lblSelectedNum() const { return m_selected; }
    QLabel* lblTotalNum() const { return m_total; }
    QWidget* separator() const { return m_separator; }
    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    // A click here is not a click on the pane's background: it keeps the selection.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSeparator();

    QLabel* m_selected;
    QLabel* m_total;
    QWidget* m_separator;
    int32_t m_currentTotalNum = -1;
    ThumbnailNumbercategoryViewDelegate* m_delegate = nullptr;
};
