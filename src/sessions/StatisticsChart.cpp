/*
 * Turns a TStatisticsValues table into a fixed-size chart on its own graphics scene: either bars
 * grouped by series item with one coloured set per category, or one line per series item over the
 * day numbers of the categories. Every length is given in millimetres and converted at 96 dpi, so
 * the chart has a fixed pixel size (FSize), a fixed plot area and a hand-drawn legend beside the
 * plot. Each builder adds the series, then the category axis, then the value axis, which attaches
 * to every series already added, and Finish lays everything out at once. Draw, ToImage and ToSvg
 * all render the same scene.
 */
#include "sessions/StatisticsChart.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>

namespace {

// Lengths of the charts in millimetres.
constexpr qreal LevelHeightMm = 10;
constexpr qreal BarWidthMm = 10;
constexpr qreal BarGapMm = 2.5;
constexpr qreal GroupGapMm = 5;
constexpr qreal LinePlotWidthMm = 125;
constexpr qreal MarginMm = 5;
// Rating values are scaled by this before the integer height formula.
constexpr int64_t HeightUnits = 1000;

const QColor GuideColor(192, 192, 192);

QFont ChartFont(bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    font.setBold(bold);
    return font;
}

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The chart value of a (n, s) pair on the axis 0..top + 1: the bar height
// formula with the full height top + 1; none for n < 1.
bool ChartValue(const TStatValue& value, int top, qreal& y)
{
    // With top = 4 the full height is 5000 units, so a result of 2500 becomes y = 2.5 on the axis;
    // a negative result means no value.
    int64_t h = ValueHeight(value, top, HeightUnits * (top + 1));
    if (h < 0)
        return false;
    y = qreal(h) / HeightUnits;
    return true;
}

// The words of `text` as lines no wider than `width`; a single longer word
// stands on its own line.
QStringList WrapText(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // A word moves to a new line only when the current line already holds something, which is
        // why a single overlong word stands alone.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    // Empty text still yields one empty line, so every axis label counts as at least one line.
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

} // namespace

qreal ChartMm(qreal mm)
{
    // 96 pixels per inch over 25.4 mm per inch: 10 mm become about 37.8 pixels.
    return mm * 96.0 / 25.4;
}

TStatisticsChart::TStatisticsChart(const TStatisticsValues& values, bool printed)
    : FValues(values), FScene(std::make_unique<QGraphicsScene>())
{
    FChart = new QChart;
    // The scene owns the chart, and FScene owns the scene, so the chart lives as long as this
    // object.
    FScene->addItem(FChart);
    FChart->setAnimationOptions(QChart::NoAnimation);
    FChart->setBackgroundRoundness(0);
    FChart->setBackgroundBrush(Qt::white);
    FChart->setBackgroundPen(Qt::NoPen);
    FChart->layout()->setContentsMargins(0, 0, 0, 0);
    FChart->setTitle(FromUtf8(values.Title));
    FChart->setTitleFont(ChartFont(true));
    FChart->setTitleBrush(Qt::black);
    if (values.Kind == skBarGraphics)
        BuildBars(printed);
    else
        BuildLines();
}

TStatisticsChart::~TStatisticsChart() = default;

QString TStatisticsChart::LevelLabel(const TSessionRating& rating, int level)
{
    // For grades, level 0 is labelled 6 and level 5 is labelled 1; for points, each level is its
    // own label.
    return QString::number(rating.Grades() ? 6 - level : level);
}

QBrush TStatisticsChart::BarBrush(int k, bool printed)
{
    static const QColor screen[] = {Qt::red,    Qt::green,   Qt::blue,
                                    Qt::yellow, Qt::magenta, Qt::cyan};
    static const int grey[] = {128, 192, 64, 224, 96, 160};
    QColor color = printed ? QColor(grey[k % 6], grey[k % 6], grey[k % 6]) : screen[k % 6];
    // The first six categories get plain fills; from k = 6 the same colours return with a diagonal
    // dot hatch, white for even k and black for odd, so k = 12 looks like k = 6 again.
    if (k < 6)
        return QBrush(color);
    // A hatch over the colour: a small tile repeated over the bar.
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(color);
    QPainter painter(&tile);
    painter.setPen(k % 2 ? Qt::black : Qt::white);
    for (int i = 0; i < 8; ++i)
        painter.drawPoint(i, 7 - i);
    painter.end();
    return QBrush(tile);
}

QColor TStatisticsChart::LineColor(int k)
{
    static const QColor colors[] = {
        QColor(255, 0, 0),   QColor(0, 160, 0),   QColor(0, 0, 255), QColor(192, 0, 192),
        QColor(0, 160, 160), QColor(192, 128, 0), QColor(128, 0, 0), QColor(0, 96, 0),
        QColor(0, 0, 128),   QColor(96, 0, 96),   QColor(0, 96, 96), QColor(0, 0, 0),
    };
    // The twelve colours repeat; BuildLines changes the dash style every twelve series, giving 60
    // distinct pens before they repeat.
    return colors[k % 12];
}

void TStatisticsChart::AddValueAxis()
{
    auto* axis = new QCategoryAxis;
    int top = FValues.Top();
    // The axis reaches one level above Top, and level L's label stands at height L + 1.
    axis->setRange(0, top + 1);
    axis->setStartValue(0);
    for (int level = 0; level <= top; ++level)
        axis->append(LevelLabel(FValues.Rating, level), level + 1);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setLabelsFont(ChartFont());
    axis->setLabelsColor(Qt::black);
    axis->setLinePen(QPen(Qt::black, 1));
    axis->setGridLinePen(QPen(GuideColor, 1));
    axis->setTruncateLabels(false);
    FChart->addAxis(axis, Qt::AlignLeft);
    for (QAbstractSeries* series : FChart->series())
        series->attachAxis(axis);
}

void TStatisticsChart::BuildBars(bool printed)
{
    int categories = int(FValues.Categories.size());
    int top = FValues.Top();
    auto* series = new QBarSeries;
    for (int c = 0; c < categories; ++c) {
        auto* set = new QBarSet(FromUtf8(FValues.Categories[size_t(c)].Name));
        // One bar set per category keeps each category's fill the same across all groups, and each
        // series item becomes one group along the x axis.
        set->setBrush(BarBrush(c, printed));
        set->setPen(QPen(Qt::black, 1));
        FLegend.push_back({set->label(), set->brush(), set->pen(), false});
        for (size_t s = 0; s < FValues.Series.size(); ++s) {
            qreal y = 0;
            // A missing value leaves y at 0, so the set still holds one entry per group.
            ChartValue(FValues.Value(c, int(s)), top, y);
            *set << y;
        }
        series->append(set);
    }
    // A group holds the bars of all participants; the groups stand apart.
    qreal groupMm = categories * BarWidthMm + (categories - 1) * BarGapMm;
    qreal slotMm = groupMm + GroupGapMm;
    // The bars' share of a slot: with 3 categories the group is 35 mm, the slot 40 mm, and the
    // bars fill 30 / 40 = 0.75 of it.
    series->setBarWidth(categories * BarWidthMm / slotMm);
    FChart->addSeries(series);

    auto* axis = new QBarCategoryAxis;
    QFontMetricsF metrics(ChartFont());
    int lines = 1;
    for (const TStatisticsValues::TItem& item : FValues.Series) {
        // Labels wrap at the slot width in pixels; the label with the most lines decides the room
        // below the plot.
        QStringList wrapped = WrapText(FromUtf8(item.Name), metrics, ChartMm(slotMm));
        lines = std::max(lines, int(wrapped.size()));
        axis->append(wrapped.join(QStringLiteral("<br>")));
    }
    axis->setLabelsFont(ChartFont());
    axis->setLabelsColor(Qt::black);
    axis->setLinePen(QPen(Qt::black, 1));
    axis->setGridLineVisible(false);
    axis->setTruncateLabels(false);
    FChart->addAxis(axis, Qt::AlignBottom);
    series->attachAxis(axis);
    AddValueAxis();

    // One slot per series item across and 10 mm per level upwards, e.g. 4 items with 40 mm slots
    // and top = 5 give 160 mm by 60 mm before conversion.
    FPlot = QRectF(0, 0, ChartMm(slotMm * qreal(FValues.Series.size())),
                   ChartMm(LevelHeightMm * (top + 1)));
    Finish(lines * metrics.lineSpacing() + ChartMm(MarginMm));
}

void TStatisticsChart::BuildLines()
{
    int top = FValues.Top();
    int64_t lastDay = FValues.Categories.empty() ? 0 : FValues.Categories.back().Days;
    qreal plotWidth = ChartMm(LinePlotWidthMm);
    // The series are added last first, so that the total lies below the
    // rows it sums; the legend keeps the table's order.
    std::vector<QLineSeries*> added;
    for (size_t s = 0; s < FValues.Series.size(); ++s) {
        auto* series = new QLineSeries;
        series->setName(FromUtf8(FValues.Series[s].Name));
        QPen pen(LineColor(int(s)), 2);
        static const Qt::PenStyle dashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                              Qt::DashDotLine, Qt::DashDotDotLine};
        pen.setStyle(dashes[(s / 12) % 5]);
        series->setPen(pen);
        series->setPointsVisible(true);
        for (size_t c = 0; c < FValues.Categories.size(); ++c) {
            qreal y = 0;
            // Points without a value are left out, so the line joins its neighbouring points
            // across the gap.
            if (ChartValue(FValues.Value(int(c), int(s)), top, y))
                series->append(qreal(FValues.Categories[c].Days), y);
        }
        // Legend entries follow the table order, independent of the reversed order in which the
        // series are added below.
        FLegend.push_back({series->name(), QBrush(pen.color()), pen, true});
        added.push_back(series);
    }
    for (auto series = added.rbegin(); series != added.rend(); ++series)
        FChart->addSeries(*series);

    // Date labels where they fall; one that would overlap the previous is left out.
    // The first and the last date keep a little room from the plot's edges.
    auto* axis = new QCategoryAxis;
    // Pads 4 % of the last day on each side, e.g. a last day of 50 gives the range -2 to 52; a
    // last day of zero or less uses 0.5.
    qreal pad = lastDay > 0 ? qreal(lastDay) * 0.04 : 0.5;
    qreal from = -pad, to = qreal(lastDay) + pad;
    axis->setRange(from, to);
    axis->setStartValue(from);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    QFontMetricsF metrics(ChartFont());
    qreal previousRight = -1e9;
    for (const TStatisticsValues::TItem& date : FValues.Categories) {
        QString label = FromUtf8(date.Name);
        qreal width = metrics.horizontalAdvance(label);
        // The label's centre in plot pixels, mapped from its day within the padded range.
        qreal x = plotWidth * (qreal(date.Days) - from) / (to - from);
        // Labels need a gap of at least one average character width; the first always passes
        // because previousRight starts far to the left.
        if (x - width / 2 <= previousRight + metrics.averageCharWidth())
            continue;
        axis->append(label, qreal(date.Days));
        previousRight = x + width / 2;
    }
    axis->setLabelsFont(ChartFont());
    axis->setLabelsColor(Qt::black);
    axis->setLinePen(QPen(Qt::black, 1));
    axis->setGridLineVisible(false);
    axis->setTruncateLabels(false);
    FChart->addAxis(axis, Qt::AlignBottom);
    for (QAbstractSeries* series : FChart->series())
        series->attachAxis(axis);
    AddValueAxis();

    FPlot = QRectF(0, 0, plotWidth, ChartMm(LevelHeightMm * (top + 1)));
    Finish(metrics.lineSpacing() + ChartMm(MarginMm));
}

// Places the plot with room for the title, the value labels, the labels
// below and the legend at the right, and sizes the chart around it.
void TStatisticsChart::Finish(qreal bottomSpace)
{
    QFontMetricsF metrics(ChartFont());
    QFontMetricsF titleMetrics(ChartFont(true));
    // Left room is the margin, the width of a two-digit label and 4 mm.
    qreal left = ChartMm(MarginMm) + metrics.horizontalAdvance(QStringLiteral("10")) + ChartMm(4);
    qreal top = ChartMm(MarginMm) + titleMetrics.lineSpacing() * 2;
    qreal legendWidth = 0;
    for (const TLegendEntry& entry : FLegend)
        legendWidth = std::max(legendWidth, metrics.horizontalAdvance(entry.Text));
    // 15 mm beyond the longest legend text covers the marker that AddLegend draws 10 mm before the
    // text.
    legendWidth += ChartMm(15);
    qreal legendHeight = metrics.lineSpacing() * 1.5 * qreal(FLegend.size()) + ChartMm(MarginMm);

    FPlot.moveTo(left, top);
    // The chart is as tall as the plot with its label space or as the legend, whichever reaches
    // lower.
    qreal height = std::max(FPlot.bottom() + bottomSpace, top + legendHeight);
    FSize = QSizeF(FPlot.right() + ChartMm(MarginMm) + legendWidth + ChartMm(MarginMm),
                   height + ChartMm(MarginMm));
    qreal titleWidth = titleMetrics.horizontalAdvance(FChart->title()) + 2 * ChartMm(MarginMm);
    // A title wider than plot and legend widens the chart.
    FSize.setWidth(std::max(FSize.width(), titleWidth));

    FChart->setMinimumSize(FSize);
    FChart->resize(FSize);
    // A fixed plot area keeps the chart's own layout from moving the plot away from the computed
    // place.
    FChart->setPlotArea(FPlot);
    // The legend is drawn beside the plot by AddLegend: the chart's own one
    // does not keep its place beside a fixed plot area. It stays in the
    // chart's layout without markers, which keeps the axes on the plot.
    FChart->legend()->setAlignment(Qt::AlignRight);
    for (QLegendMarker* marker : FChart->legend()->markers())
        marker->setVisible(false);
    AddLegend(FPlot.right() + ChartMm(MarginMm), top);
    FScene->setSceneRect(QRectF(QPointF(0, 0), FSize));
    // Lay out the axes and the legend now: nothing runs an event loop for the scene.
    QApplication::sendPostedEvents(nullptr, 0);
    FChart->layout()->activate();
}

void TStatisticsChart::AddLegend(qreal left, qreal top)
{
    QFontMetricsF metrics(ChartFont());
    qreal line = metrics.lineSpacing() * 1.5;
    qreal box = ChartMm(4);
    for (size_t i = 0; i < FLegend.size(); ++i) {
        const TLegendEntry& entry = FLegend[i];
        qreal y = top + line * qreal(i);
        qreal middle = y + metrics.lineSpacing() / 2;
        if (entry.IsLine) {
            // The legend items are children of the chart, so they use chart coordinates and are
            // deleted with it.
            auto* item = new QGraphicsLineItem(left, middle, left + ChartMm(8), middle, FChart);
            item->setPen(entry.Line);
        } else {
            auto* item =
                new QGraphicsRectItem(left + ChartMm(2), middle - box / 2, box, box, FChart);
            item->setBrush(entry.Fill);
            item->setPen(entry.Line);
        }
        auto* text = new QGraphicsSimpleTextItem(entry.Text, FChart);
        text->setFont(ChartFont());
        text->setBrush(Qt::black);
        text->setPos(left + ChartMm(10), y);
    }
}

void TStatisticsChart::Draw(QPainter& painter, const QRectF& target) const
{
    // The whole chart is scaled into target keeping its aspect ratio, so a target of another shape
    // leaves unused space.
    FScene->render(&painter, target, QRectF(QPointF(0, 0), FSize), Qt::KeepAspectRatio);
}

QImage TStatisticsChart::ToImage(qreal scale) const
{
    // A scale of 2 gives an image twice as wide and twice as tall as FSize; the white fill is the
    // background behind the drawing.
    QImage image((FSize * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Draw(painter, QRectF(QPointF(0, 0), FSize * scale));
    return image;
}

QByteArray TStatisticsChart::ToSvg() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // Size and view box are both the chart's pixel size, so SVG units equal chart pixels.
    svg.setSize(FSize.toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), FSize));
    svg.setTitle(FChart->title());
    svg.setDescription(QStringLiteral("Quorvat: ") + FChart->title());
    QPainter painter(&svg);
    Draw(painter, QRectF(QPointF(0, 0), FSize));
    // Ending the painter completes the SVG output before the buffer's bytes are returned.
    painter.end();
    return bytes;
}
