#pragma once
// A page preview control: pages of one paper size shown at a scale in
// columns, `Rows` rows filling the view, scrolled by rows. The fitted views
// (whole page, page width, two pages) recompute the scale whenever the view
// changes size; a fixed scale stays.

#include <QAbstractScrollArea>
#include <QSizeF>

#include <functional>

class TPagePreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum TScaleMode { smFixed, smWholePage, smPageWidth, smTwoPages };
    // Draws page `index` with the painter mapping inches to the page.
    using TPagePainter = std::function<void(QPainter&, int index)>;

    explicit TPagePreview(QWidget* parent = nullptr);

    void SetPages(int count, QSizeF paperInches, TPagePainter painter);
    int PageCount() const { return FCount; }

    void ShowWholePage();
    void ShowPageWidth();
    void ShowTwoPages();
    // A fixed scale in percent, one row; the columns stay.
    void SetFixedScale(int percent);
    int Scale() const { return FScale; }
    int Columns() const { return FColumns; }
    int Rows() const { return FRows; }
    TScaleMode ScaleMode() const { return FMode; }

    // The row at the top of the view (0-based) and scrolling to a row.
    int TopRow() const;
    void ScrollToRow(int row);

signals:
    // The scale, the columns or the scroll position changed.
    void ViewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF PagePixels() const;
    int RowHeight() const;
    void Relayout();

    int FCount = 0;
    QSizeF FPaper{8.27, 11.69};
    TPagePainter FPainter;
    TScaleMode FMode = smWholePage;
    int FScale = 30;
    int FColumns = 1;
    int FRows = 1;
};
