// The statistics window of a learning session: the first tab, the cell
// menus that open further tabs, "Grafik...", copying, printing to PDF and
// the charts drawn offscreen. Sessions and catalogs are real files.

#include "../PeerTools.h"
#include "sessions/StatisticsChart.h"
#include "sessions/StatisticsGrid.h"
#include "sessions/StatisticsPrint.h"
#include "sessions/StatisticsWindow.h"
#include "store/SessionResults.h"
#include "store/SessionSetup.h"
#include "store/TavCatalog.h"
#include "store/TavOpen.h"
#include "store/TavSession.h"
#include "support/Errors.h"

#include <QAction>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

constexpr uint32_t Day1 = PackDate(2026, 3, 2);
constexpr uint32_t Day2 = PackDate(2026, 3, 5);

// A catalog "Mathe.kat" (2 areas of 2 topics of 6 questions) and a session
// "Klasse.sit" on it with Anna and Ben, both in one folder.
struct TFiles {
    QTemporaryDir Dir;
    std::string CatalogName = (Dir.path() + "/Mathe.kat").toStdString();
    std::string SessionName = (Dir.path() + "/Klasse.sit").toStdString();
    std::unique_ptr<TTavFile> Catalog;
    std::unique_ptr<TTavFile> Session;

    // Ratings as (participant 1 or 2, area, topic, question, r, date).
    struct TRating {
        int Participant, Area, Topic, Question, R;
        uint32_t Date;
    };
    explicit TFiles(const std::vector<TRating>& ratings, bool grades = true)
    {
        auto catalog = TTavFile::CreateNew(TTavCatalog::ClassInfo());
        const char* areas[] = {"Algebra", "Geometrie"};
        for (int g = 1; g <= 2; ++g) {
            TTavObj* area = AddChild(catalog->Root, MAKETYPE_NO('G', g));
            ObjSetText(area, Keys::titl, areas[g - 1]);
            for (int t = 1; t <= 2; ++t) {
                TTavObj* topic = AddChild(area, MAKETYPE_NO('T', t));
                // One long title, which a bar chart wraps below its group.
                std::string title = std::string(areas[g - 1]) + " " + std::to_string(t);
                if (g == 1 && t == 2)
                    title += ": Gleichungssysteme mit zwei Unbekannten";
                ObjSetText(topic, Keys::titl, title);
                for (int f = 1; f <= 6; ++f)
                    ObjSetText(AddChild(topic, MAKETYPE_NO('F', f)), Keys::titl, "Frage");
            }
        }
        catalog->SaveToFile(CatalogName, false);

        auto session = TTavFile::CreateNew(TTavSession::ClassInfo());
        session->SetFileName(SessionName);
        TSessionSettings settings;
        settings.CatalogFileName = CatalogName;
        if (!grades)
            settings.Rating = TSessionRating{0, 10, 0, 1};
        settings.Participants = {{nullptr, "Anna", true}, {nullptr, "Ben", true}};
        StoreSessionSettings(*session, settings, TResultsLoss::None);
        for (const TRating& r : ratings)
            WriteRating(Child(session->Root, MAKETYPE_NO('P', r.Participant)),
                        {r.Area, r.Topic, r.Question}, r.R, r.Date);
        session->SaveToFile(SessionName, false);
        catalog.reset();
        session.reset();
        Catalog = OpenTavDocument(CatalogName, TOpenMode::ReadOnly);
        Session = OpenTavDocument(SessionName, TOpenMode::ReadWrite);
    }
    TTavObj* Participant(int number) const
    {
        return Child(Session->Root, MAKETYPE_NO('P', number));
    }
    TTavObj* Area(int g) const { return Child(Catalog->Root, MAKETYPE_NO('G', g)); }
};

// Anna: grades 1 and 3 in "Algebra 1" on day 1, grade 2 in "Geometrie 1" on
// day 2; Ben: grade 4 in "Algebra 2" on day 2.
const std::vector<TFiles::TRating> SomeRatings = {
    {1, 1, 1, 1, 5, Day1},
    {1, 1, 1, 2, 3, Day1},
    {1, 2, 1, 1, 4, Day2},
    {2, 1, 2, 3, 2, Day2},
};

QString CellText(TStatisticsPage* page, int row, int column)
{
    return QString::fromStdString(page->Grid()->Table().Entries(row, column).Text);
}

QAction* ActionNamed(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* action : actions)
        if (action->text() == text)
            return action;
    return nullptr;
}

QString PdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Where the charts of a run are kept for looking at (QUORVAT_CHART_DIR), or none.
QString ChartDir()
{
    return qEnvironmentVariable("QUORVAT_CHART_DIR");
}

bool IsRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

} // namespace

class TestStatistics : public QObject {
    Q_OBJECT
private slots:
    void firstTabIsTheOverallStatistics();
    void noResultsOpensNoWindow();
    void cellMenusOpenFurtherTabs();
    void clickOnTheMenuGlyphOpensTheMenu();
    void copyingTablesAndCharts();
    void overallTablePrintedToPdf();
    void longTablesSplitIntoPages();
    void barChartHeightsFollowTheRatingScale();
    void lineChartOfAnArea();
};

void TestStatistics::firstTabIsTheOverallStatistics()
{
    TFiles files(SomeRatings);
    TStatisticsForm form(*files.Session, *files.Catalog);
    QVERIFY(form.OpenStatistics(skTotalCatalog, nullptr));
    QCOMPARE(form.windowTitle(), QStringLiteral("Statistik"));
    QCOMPARE(form.PageCount(), 1);
    QCOMPARE(form.Tabs()->tabText(0), QStringLiteral("Gesamtstatistik"));
    TStatisticsPage* page = form.CurrentPage();
    QVERIFY(page->Grid());
    QCOMPARE(CellText(page, 0, 2), QStringLiteral("Anna"));
    QCOMPARE(CellText(page, 3, 0), QStringLiteral("Algebra"));
    QCOMPARE(CellText(page, 4, 3), QStringLiteral("2,0")); // grades 1 and 3
    QVERIFY(!form.GraphicsButton()->isVisibleTo(&form));
    // The same tab again: nothing happens.
    QVERIFY(!form.OpenStatistics(skTotalCatalog, nullptr));
    QCOMPARE(form.PageCount(), 1);

    // The layout: a spanning participant name takes both of its columns,
    // and every column is wide enough for its texts.
    const TStatGridLayout& layout = page->Grid()->Layout();
    QRect name = layout.CellRect(page->Grid()->Table(), 0, 2);
    QCOMPARE(name.width(), layout.Widths[2] + layout.Widths[3]);
    QFontMetrics metrics(page->Grid()->font());
    QVERIFY(layout.Widths[0] >
            metrics.horizontalAdvance(QStringLiteral("vom 00.00.0000 00:00:00")));
    for (int h : layout.Heights)
        QVERIFY(h >= 16);
}

void TestStatistics::noResultsOpensNoWindow()
{
    TFiles files({});
    bool aborted = false;
    try {
        ShowSessionStatistics(*files.Session, files.Catalog.get());
    } catch (const EAbort&) {
        aborted = true;
    }
    QVERIFY(aborted);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestStatistics::cellMenusOpenFurtherTabs()
{
    TFiles files(SomeRatings);
    TStatisticsForm form(*files.Session, *files.Catalog);
    QVERIFY(form.OpenStatistics(skTotalCatalog, nullptr));
    form.show();

    // The participant's name: only "Zeitstatistik".
    QList<QAction*> actions = form.CellActions(0, 2);
    QCOMPARE(actions.size(), 1);
    actions[0]->trigger();
    QCOMPARE(form.PageCount(), 2);
    QCOMPARE(form.Tabs()->tabText(1), QStringLiteral("Zeitliche Entwicklung: Anna"));
    QCOMPARE(form.CurrentPage()->Kind(), int(skParticipantTime));
    QVERIFY(form.GraphicsButton()->isVisible());
    QCOMPARE(CellText(form.CurrentPage(), 0, 1), QStringLiteral("02.03.2026"));

    // "Grafik..." of the development: the participant's line chart.
    form.GraphicsButton()->click();
    QCOMPARE(form.PageCount(), 3);
    QCOMPARE(form.Tabs()->tabText(2), QStringLiteral("Grafik: Zeitliche Entwicklung: Anna"));
    QVERIFY(form.CurrentPage()->Chart());
    QVERIFY(!form.GraphicsButton()->isVisible());

    // An area: its development and its bar chart.
    form.Tabs()->setCurrentIndex(0);
    QVERIFY(form.GraphicsButton()->isHidden());
    actions = form.CellActions(3, 0);
    QCOMPARE(actions.size(), 2);
    ActionNamed(actions, QStringLiteral("&Zeitstatistik..."))->trigger();
    QCOMPARE(form.Tabs()->tabText(3), QStringLiteral("Zeitliche Entwicklung: Algebra"));
    form.Tabs()->setCurrentIndex(0);
    ActionNamed(actions, QStringLiteral("&Grafik..."))->trigger();
    QCOMPARE(form.Tabs()->tabText(4), QStringLiteral("Grafik: Gesamtstatistik"));
    const TStatisticsValues& bars = form.CurrentPage()->Chart()->Values();
    QCOMPARE(int(bars.Series.size()), 3); // "Algebra 1", "Algebra 2", "Algebra"
    QCOMPARE(bars.Series[2].Object, files.Area(1));

    // The same statistic once more: no new tab. A topic offers no menu.
    form.Tabs()->setCurrentIndex(0);
    ActionNamed(actions, QStringLiteral("&Zeitstatistik..."))->trigger();
    QCOMPARE(form.PageCount(), 5);
    QVERIFY(form.CellActions(4, 0).isEmpty());
}

void TestStatistics::clickOnTheMenuGlyphOpensTheMenu()
{
    TFiles files(SomeRatings);
    TStatisticsForm form(*files.Session, *files.Catalog);
    QVERIFY(form.OpenStatistics(skTotalCatalog, nullptr));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TStatisticsGrid* grid = form.CurrentPage()->Grid();

    // The menu is answered as soon as it shows.
    QStringList seen;
    auto answer = [&](const QString& choice) {
        QTimer::singleShot(0, &form, [&seen, choice] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions())
                seen << action->text();
            if (QAction* chosen = ActionNamed(menu->actions(), choice))
                menu->setActiveAction(chosen), chosen->trigger();
            menu->close();
        });
    };
    qreal scale = grid->viewport()->logicalDpiX() / 96.0;
    QRect catalogCell = grid->VisualCellRect(2, 0);
    answer(QStringLiteral("&Zeitstatistik..."));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      MenuGlyphHotArea(catalogCell, scale).center());
    QCOMPARE(seen,
             (QStringList{QStringLiteral("&Zeitstatistik..."), QStringLiteral("&Grafik...")}));
    QCOMPARE(form.PageCount(), 2);
    QCOMPARE(form.Tabs()->tabText(1), QStringLiteral("Zeitliche Entwicklung"));

    // A click elsewhere in the cell only selects it.
    form.Tabs()->setCurrentIndex(0);
    seen.clear();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, catalogCell.topLeft() + QPoint(3, 3));
    QVERIFY(seen.isEmpty());
    QCOMPARE(grid->Row(), 2);
    QCOMPARE(form.PageCount(), 2);
}

void TestStatistics::copyingTablesAndCharts()
{
    TFiles files(SomeRatings);
    TStatisticsForm form(*files.Session, *files.Catalog);
    QVERIFY(form.OpenStatistics(skTotalCatalog, nullptr));
    form.CopyCurrent();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data->text().startsWith(
        QStringLiteral("Gesamtstatistik\t Anzahl \tAnna\t\tBen\t\tDurchschnitt\r\n")));
    QVERIFY(data->text().contains(QStringLiteral("\r\nAlgebra 1\t6\t2\t2,0\t\t\t2,0\r\n")));
    QVERIFY(data->html().contains(QStringLiteral("<td colspan=\"2\" align=\"center\">Anna</td>")));

    QVERIFY(form.OpenStatistics(skBarGraphics, nullptr));
    form.CopyCurrent();
    data = QApplication::clipboard()->mimeData();
    QImage image = qvariant_cast<QImage>(data->imageData());
    QVERIFY(!image.isNull());
    QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
    QVERIFY(svg.contains("<svg"));
    QVERIFY(svg.contains("Grafik: Gesamtstatistik"));
}

void TestStatistics::overallTablePrintedToPdf()
{
    QUORVAT_QTEST_NEEDS_TOOLS("pdftotext");
    // Points: Anna 7, 8 and 10 (8,3); Ben 4.
    TFiles files({{1, 1, 1, 1, 7, Day1},
                  {1, 1, 1, 2, 8, Day1},
                  {1, 1, 2, 1, 10, Day1},
                  {2, 2, 1, 1, 4, Day1}},
                 false);
    TStatisticsForm form(*files.Session, *files.Catalog);
    QVERIFY(form.OpenStatistics(skTotalCatalog, nullptr));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QString pdf = files.Dir.path() + "/Gesamtstatistik.pdf";
    printer.setOutputFileName(pdf);
    form.PrintCurrentTo(printer);
    QString text = PdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Gesamtstatistik")), qPrintable(text));
    for (const char* expected :
         {"Anna", "Ben", "Durchschnitt", "Punkte", "Algebra 2", "8,3", "4,0", "7,3", "7,5"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
    QCOMPARE(printer.docName(), QStringLiteral("Gesamtstatistik"));
    if (!ChartDir().isEmpty()) {
        QFile::remove(ChartDir() + "/gesamtstatistik.pdf");
        QFile::copy(pdf, ChartDir() + "/gesamtstatistik.pdf");
    }

    // A chart prints as well, with its title.
    QVERIFY(form.OpenStatistics(skBarGraphics, nullptr));
    QString chartPdf = files.Dir.path() + "/Grafik.pdf";
    printer.setOutputFileName(chartPdf);
    form.PrintCurrentTo(printer);
    QVERIFY(PdfText(chartPdf).contains(QStringLiteral("Grafik: Gesamtstatistik")));
}

void TestStatistics::longTablesSplitIntoPages()
{
    // 4 data rows of height 10 and 9 columns (title, questions, three
    // participants of two columns, average) of width 10.
    TStatisticsTable table;
    table.Entries.Resize(6, 9);
    for (int c : {2, 4, 6}) {
        table.Entries(0, c).Flags |= TStatEntry::efSpan;
        table.Entries(0, c + 1).Flags |= TStatEntry::efCovered;
    }
    std::vector<int> widths(9, 10), heights(6, 10);
    struct TCase {
        int Width, Height;
        std::vector<std::vector<int>> Columns;
        std::vector<std::vector<int>> Rows;
    } cases[] = {
        {90, 60, {{0, 1, 2, 3, 4, 5, 6, 7, 8}}, {{0, 1, 2, 3, 4, 5}}},
        // A participant's two columns stay together; the title column repeats.
        {50, 60, {{0, 1, 2, 3}, {0, 4, 5, 6, 7}, {0, 8}}, {{0, 1, 2, 3, 4, 5}}},
        // The header rows repeat on every page.
        {90, 40, {{0, 1, 2, 3, 4, 5, 6, 7, 8}}, {{0, 1, 2, 3}, {0, 1, 4, 5}}},
    };
    for (const TCase& c : cases) {
        std::vector<TStatPrintPage> pages =
            StatisticsPages(table, widths, heights, c.Width, c.Height);
        QCOMPARE(pages.size(), c.Columns.size() * c.Rows.size());
        for (size_t p = 0; p < pages.size(); ++p) {
            QCOMPARE(pages[p].Rows, c.Rows[p / c.Columns.size()]);
            QCOMPARE(pages[p].Columns, c.Columns[p % c.Columns.size()]);
        }
    }
}

void TestStatistics::barChartHeightsFollowTheRatingScale()
{
    // Anna: grade 1 in "Algebra 1" (the full height); Ben: grade 6 there
    // (one level of six) and grade 3 in "Algebra 2".
    TFiles files({{1, 1, 1, 1, 5, Day1}, {2, 1, 1, 2, 0, Day1}, {2, 1, 2, 1, 3, Day1}});
    TStatisticsTable total;
    QVERIFY(ComputeTotalCatalogStatistics(files.Session->Root, *files.Catalog, total));
    TStatisticsChart chart(BarChartValues(total, files.Area(1)));
    QImage image = chart.ToImage(1.0);
    if (!ChartDir().isEmpty())
        image.save(ChartDir() + "/balken.png");
    QRectF plot = chart.PlotArea();
    // Plot: 6 levels of 10 mm; 3 groups ("Algebra 1", "Algebra 2", "Algebra").
    QVERIFY(qAbs(plot.height() - ChartMm(60)) < 0.5);
    qreal slot = ChartMm(2 * 10 + 2.5 + 5);
    QVERIFY(qAbs(plot.width() - 3 * slot) < 0.5);
    auto* series = qobject_cast<QBarSeries*>(chart.Chart()->series().value(0));
    QVERIFY(series);
    QCOMPARE(series->barSets().size(), 2);
    QCOMPARE(series->barSets()[0]->label(), QStringLiteral("Anna"));
    QCOMPARE(series->barSets()[0]->at(0), 6.0); // grade 1: (5 + 1) of 6 levels
    QCOMPARE(series->barSets()[1]->at(0), 1.0); // grade 6
    QCOMPARE(series->barSets()[1]->at(1), 4.0); // grade 3
    QCOMPARE(series->barSets()[0]->at(1), 0.0); // no value: no bar

    // Anna's red bar in the first group reaches the top line and no further.
    qreal x = plot.left() + slot / 2 - ChartMm(10) / 2; // middle of the first of two bars
    int top = qRound(plot.top());
    QVERIFY(IsRed(image.pixel(int(x), top + 4)));
    QVERIFY(IsRed(image.pixel(int(x), int(plot.bottom()) - 4)));
    QVERIFY(!IsRed(image.pixel(int(x), top - 4)));
    // Nothing red in the second group, where Anna has no value.
    QVERIFY(!IsRed(image.pixel(int(x + slot), int(plot.bottom()) - 4)));

    // Colours: six plain colours, then hatches in them; grey levels on paper.
    QCOMPARE(TStatisticsChart::BarBrush(0, false).color(), QColor(Qt::red));
    QCOMPARE(TStatisticsChart::BarBrush(2, true).color(), QColor(64, 64, 64));
    QImage hatch = TStatisticsChart::BarBrush(7, false).textureImage();
    QVERIFY(!hatch.isNull());
    QCOMPARE(QColor(hatch.pixel(0, 7)), QColor(Qt::black));
    QCOMPARE(QColor(hatch.pixel(0, 0)), QColor(Qt::green));
    QCOMPARE(QColor(TStatisticsChart::BarBrush(6, false).textureImage().pixel(0, 7)),
             QColor(Qt::white));
    QCOMPARE(TStatisticsChart::LevelLabel(total.Rating, 5), QStringLiteral("1"));
    QCOMPARE(TStatisticsChart::LevelLabel(total.Rating, 0), QStringLiteral("6"));
}

void TestStatistics::lineChartOfAnArea()
{
    std::vector<TFiles::TRating> ratings = SomeRatings;
    for (int d = 10; d <= 20; d += 2)
        ratings.push_back({1 + d % 2, 1, 1, 1 + d % 6, d % 6, PackDate(2026, 3, d)});
    TFiles files(ratings);
    TStatisticsTable time;
    QVERIFY(ComputeAreaTimeStatistics(files.Session->Root, *files.Catalog, files.Area(1), time));
    TStatisticsChart chart(LineChartValues(time));
    if (!ChartDir().isEmpty()) {
        chart.ToImage(2.0).save(ChartDir() + "/linien.png");
        TStatisticsTable total;
        QVERIFY(ComputeTotalCatalogStatistics(files.Session->Root, *files.Catalog, total));
        TStatisticsChart(BarChartValues(total, nullptr))
            .ToImage(2.0)
            .save(ChartDir() + "/balken-katalog.png");
    }
    QRectF plot = chart.PlotArea();
    QVERIFY(qAbs(plot.width() - ChartMm(125)) < 0.5);
    // Anna's point of the last day (grade 4, 20.03.) lies where the axes put
    // it: 18 of 18 days plus 4 % on either side, 3 of 6 levels high.
    QImage image = chart.ToImage(1.0);
    QPointF point(plot.left() + plot.width() * (18 + 0.72) / (18 * 1.08),
                  plot.bottom() - plot.height() * 3 / 6);
    QCOMPARE(QColor(image.pixel(point.toPoint())), TStatisticsChart::LineColor(0));
    QCOMPARE(chart.Chart()->mapToPosition(QPointF(18, 3)).toPoint(), point.toPoint());
    QCOMPARE(chart.Chart()->series().size(), 3); // Anna, Ben, "Gesamt"
    // The total lies below the rows it sums.
    QCOMPARE(chart.Chart()->series()[0]->name(), QStringLiteral("Gesamt"));
    QCOMPARE(chart.Chart()->title(), QStringLiteral("Grafik: Zeitliche Entwicklung: Algebra"));
    QVERIFY(chart.Size().width() > chart.PlotArea().right());
}

QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
