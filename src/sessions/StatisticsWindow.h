#pragma once
// The window "Statistik" of a learning session: tabs with the statistics
// tables and charts. The overall statistics come first; the menus of its
// cells open the development of a participant, of an area or the catalog,
// and the bar chart; "&Grafik..." turns a development into its line chart.
// Every tab can be copied (tables as tab-separated text and HTML, charts as
// a picture and SVG) and printed.

#include "store/SessionStatistics.h"

#include <QDialog>
#include <memory>

class QPrinter;
class QPushButton;
class QTabWidget;
class TStatisticsChart;
class TStatisticsGrid;
class TTavFile;

// Opens the modal statistics window of `session` over its catalog (opened
// from the session's catalog reference when none is given). Without any
// results the window does not open (silent abort).
void ShowSessionStatistics(TTavFile& session, TTavFile* catalog, QWidget* parent = nullptr);

// One tab: a table or a chart of a kind and scope.
class TStatisticsPage : public QWidget {
    Q_OBJECT
public:
    TStatisticsPage(const TStatisticsTable& table, QWidget* parent);
    TStatisticsPage(const TStatisticsValues& values, TTavObj* scope, QWidget* parent);
    ~TStatisticsPage() override;

    int Kind() const { return FKind; }
    TTavObj* Scope() const { return FScope; }
    std::string Title() const;
    TStatisticsGrid* Grid() const { return FGrid; }
    TStatisticsChart* Chart() const { return FChart.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FKind;
    TTavObj* FScope;
    TStatisticsGrid* FGrid = nullptr;
    std::unique_ptr<TStatisticsChart> FChart;
};

class TStatisticsForm : public QDialog {
    Q_OBJECT
public:
    TStatisticsForm(TTavFile& session, TTavFile& catalog, QWidget* parent = nullptr);

    // Opens the statistic of `kind` (1 to 6) for `scope` in a new tab and
    // activates it. Nothing happens when a tab of the same kind and scope
    // exists, or when the statistic has nothing to show (false).
    bool OpenStatistics(int kind, TTavObj* scope);
    int PageCount() const;
    TStatisticsPage* Page(int index) const;
    TStatisticsPage* CurrentPage() const;

    // The commands.
    void CopyCurrent();
    void PrintCurrent();
    // Prints the current tab on `printer` without asking.
    void PrintCurrentTo(QPrinter& printer);
    void OpenGraphicsOfCurrent();
    // The menu of a cell of the current table: its actions (tests trigger them).
    QList<QAction*> CellActions(int row, int column);

    QTabWidget* Tabs() const { return FTabs; }
    QPushButton* GraphicsButton() const { return FGraphicsButton; }

private:
    void UpdateButtons();
    void ShowCellMenu(int row, int column, const QPoint& globalPos);

    TTavFile& FSession;
    TTavFile& FCatalog;
    QTabWidget* FTabs;
    QPushButton* FGraphicsButton;
    QPushButton* FCopyButton;
    QPushButton* FPrintButton;
};
