// Stand-ins for the thumbnail strip's tests: a dispatcher whose jobs wait for the test, and the
// scroll area around the document view.
#pragma once

#include <gtest/gtest.h>

#include "ManualDispatcher.h"
#include "Views/ThumbnailPain/ThumbnailDocumentView.h"

namespace thumbtest {

using testsupport::ManualDispatcher;

class FakeHost : public ThumbnailDocumentHost {
public:
    QRectF clipBounds() const override { return m_bounds; }
    void setClipBoundsOrigin(const QPointF& origin) override { m_bounds.moveTopLeft(origin); }
    void documentFrameChanged(const QRectF& frame) override {
        m_frame = frame;
        ++m_frameChanges;
    }
    void cellAdded(ItemCell&) override {}
    void cellRemoved(ItemCell&) override {}

    QRectF m_bounds{0, 0, 350, 100};
    QRectF m_frame;
    int m_frameChanges = 0;
};

} // namespace thumbtest
