// The strip on screen: a horizontal scroll area whose viewport holds the cells. The visible
// rectangle in document coordinates (y up) is the clip view the document view works with.
#pragma once

#include <QAbstractScrollArea>

#include "ThumbnailDocumentView.h"

class ThumbnailScrollView;

class ThumbnailStripWidget : public QAbstractScrollArea, public ThumbnailDocumentHost {
public:
    explicit ThumbnailStripWidget(QWidget* parent = nullptr);
    ~ThumbnailStripWidget() override;

    // The strip whose document view hears of scrolling.
    void setScrollView(ThumbnailScrollView* scrollView) { m_scrollView = scrollView; }

    QRectF clipBounds() const override;
    void setClipBoundsOrigin(const QPointF& origin) override;
    void documentFrameChanged(const QRectF& frame) override;
    void cellAdded(ItemCell& cell) override;
    void cellRemoved(ItemCell& cell) override;

    // To the first or the last file; the selection stays.
    void scrollToStart();
    void scrollToEnd();

protected:
    void scrollContentsBy(int dx, int dy) override;
    // Every wheel, vertical ones included, scrolls the strip sideways.
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateRange();
    void placeCanvas();

    ThumbnailScrollView* m_scrollView = nullptr;
    // Holds the cells at document positions; moved against the scroll position.
    QWidget* m_canvas;
    QRectF m_frame;
};
