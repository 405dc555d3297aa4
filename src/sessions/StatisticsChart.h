#pragma once
// The charts of the session statistics, built with Qt Charts from the
// numbers of TStatisticsValues: a bar chart (a group of bars per table row,
// a bar per participant) and a line chart (a line per row over the dates,
// placed by their distance in days). Sizes follow fixed lengths in
// millimetres: 10 mm per rating level, 10 mm wide bars, a 125 mm wide line
// plot; the value axis shows the grades 1 (top) to 6 or the points from the
// maximum down to 0, with a light grey guide line per rating level. A chart
// is drawn onto any painter (screen, image, SVG, printer), keeping its
// proportions.

#include "store/SessionStatistics.h"

#include <QBrush>
#include <QByteArray>
#include <QImage>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <vector>

class QChart;
class QGraphicsScene;
class QPainter;

class TStatisticsChart {
public:
    // `printed`: the colours for a printer (grey levels for the bars).
    TStatisticsChart(const TStatisticsValues& values, bool printed = false);
    ~TStatisticsChart();
    TStatisticsChart(const TStatisticsChart&) = delete;
    TStatisticsChart& operator=(const TStatisticsChart&) = delete;

    const TStatisticsValues& Values() const { return FValues; }
    // The natural size in scene units (1/96 inch), and the plot inside it.
    QSizeF Size() const { return FSize; }
    QRectF PlotArea() const { return FPlot; }
    QChart* Chart() const { return FChart; }

    // Draws the chart centred in `target`, proportionally scaled.
    void Draw(QPainter& painter, const QRectF& target) const;
    // The chart as a picture of `scale` times its natural size.
    QImage ToImage(qreal scale = 2.0) const;
    // The chart as an SVG document.
    QByteArray ToSvg() const;

    // The fill of participant k in a bar chart (colour k mod 6; from k = 6
    // on a hatch over it, black lines for odd k, white for even k).
    static QBrush BarBrush(int k, bool printed);
    // The colour of the k-th rating level guide line's label and of a line series.
    static QColor LineColor(int k);
    // Levels 0..top at (level + 1) of (top + 1) parts of the plot height.
    static QString LevelLabel(const TSessionRating& rating, int level);

private:
    void BuildBars(bool printed);
    void BuildLines();
    void AddValueAxis();
    void Finish(qreal bottomSpace);
    void AddLegend(qreal left, qreal top);

    // One legend line: a box in the bar's fill, or a piece of the line.
    struct TLegendEntry {
        QString Text;
        QBrush Fill;
        QPen Line;
        bool IsLine = false;
    };
    std::vector<TLegendEntry> FLegend;

    TStatisticsValues FValues;
    std::unique_ptr<QGraphicsScene> FScene;
    QChart* FChart = nullptr; // owned by the scene
    QSizeF FSize;
    QRectF FPlot;
};

// Scene units (1/96 inch) of a length in millimetres.
qreal ChartMm(qreal mm);
