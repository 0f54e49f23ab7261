// A row of the left-pane lists. It holds the row's views side by side (the disclosure triangle of a
// section, then its cell) and paints the whole row in the grey of its kind: separator, section
// header or content.
#pragma once

#include <QImage>
#include <QWidget>

class QHBoxLayout;

class ListTableRowView : public QWidget {
    Q_OBJECT
public:
    explicit ListTableRowView(QWidget* parent = nullptr);

    // Appends the view to the row and lets the row react to it.
    void addSubview(QWidget* view);
    // A button becomes the disclosure triangle ("triangle", checked "triangle-on"); a separator
    // cell makes this a separator row, a section header a header row.
    void didAddSubview(QWidget* view);

    bool isSeparator() const { return m_isSeparator; }
    bool isHeader() const { return m_isHeader; }
    void setIsSeparator(bool flag) { m_isSeparator = flag; }
    void setIsHeader(bool flag) { m_isHeader = flag; }
    // 80 for a separator (also when it holds a header), else 100 for a header, else 120.
    int fillGrayLevel() const;

    static QImage resizeImage(const QImage& image, float width, float height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    QHBoxLayout* m_layout;
    bool m_isSeparator = false;
    bool m_isHeader = false;
};
