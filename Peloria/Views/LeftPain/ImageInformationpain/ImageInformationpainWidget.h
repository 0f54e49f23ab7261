// The image-information pane on screen: a two-column table, titles ("TITLE") and values.
#pragma once

#include <QWidget>

#include <memory>

#include "ImageInformationpain.h"

class QTableView;
class ImageInformationTableModel;

// The constructor builds the table once; later changes of the pane reach it through the pane's
// reload callback.
class ImageInformationpainWidget : public QWidget {
public:
    // Makes a pane of its own from the services and passes it to the other constructor.
    explicit ImageInformationpainWidget(QWidget* parent = nullptr, ImageInformationpain::Services services =
                                                                       ImageInformationpain::Services());
    // Shows a pane that others hold too.
    explicit ImageInformationpainWidget(std::shared_ptr<ImageInformationpain> pane,
                                        QWidget* parent = nullptr);
    ~ImageInformationpainWidget() override;

    ImageInformationpain& pane() { return *m_pane; }
    QTableView* exifTable() const { return m_table; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitTitleColumn();

    // Shared, so a view can be dropped while others keep using the pane.
    std::shared_ptr<ImageInformationpain> m_pane;
    // The model and the table have this widget as their Qt parent, which deletes them.
    ImageInformationTableModel* m_model = nullptr;
    QTableView* m_table = nullptr;
};
