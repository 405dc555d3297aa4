/*
 * Builds the modal statistics dialog, in which each tab is a TStatisticsPage. A page holds either
 * a TStatisticsGrid over a computed table or an owned TStatisticsChart over computed values.
 * OpenStatistics is the only place a tab is added: it skips a kind and scope already shown,
 * computes the data from the session root and the catalog, and makes the new page current.
 * Buttons, the copy shortcut and cell menu actions all run through RunCommand, so errors and
 * silent aborts end there. A table cell's menu leads back to OpenStatistics through the grid's
 * OnMenu callback, ShowCellMenu and CellActions; copying and printing always work on the current
 * tab.
 */
#include "sessions/StatisticsWindow.h"

#include "sessions/StatisticsChart.h"
#include "sessions/StatisticsGrid.h"
#include "sessions/StatisticsPrint.h"
#include "shell/Commands.h"
#include "shell/ReferencedCatalog.h"
#include "store/CatalogNodes.h"
#include "store/TavFile.h"
#include "support/Errors.h"
#include "textedit/PrintContext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The chart values of a chart kind for its scope; empty when there is
// nothing to show.
TStatisticsValues ComputeChartValues(int kind, TTavObj* sessionRoot, TTavFile& catalog,
                                     TTavObj* scope)
{
    TStatisticsTable table;
    // The bar chart comes from the overall catalog table, narrowed to the scope by BarChartValues.
    // The line charts come from the matching time table of the same scope.
    if (kind == skBarGraphics) {
        if (!ComputeTotalCatalogStatistics(sessionRoot, catalog, table))
            return {};
        return BarChartValues(table, scope);
    }
    // Any chart kind other than skBarGraphics and skAreaGraphics is taken as the participant time
    // chart.
    int tableKind = kind == skAreaGraphics ? skAreaTime : skParticipantTime;
    if (!ComputeGridStatistics(tableKind, sessionRoot, catalog, scope, table))
        return {};
    return LineChartValues(table);
}

} // namespace

// ---------------------------------------------------------------- pages

TStatisticsPage::TStatisticsPage(const TStatisticsTable& table, QWidget* parent)
    : QWidget(parent), FKind(table.Kind), FScope(table.Scope)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FGrid = new TStatisticsGrid(table, this);
    layout->addWidget(FGrid);
    // With the grid as focus proxy, calling setFocus on the page lands in the grid.
    setFocusProxy(FGrid);
}

TStatisticsPage::TStatisticsPage(const TStatisticsValues& values, TTavObj* scope, QWidget* parent)
    : QWidget(parent), FKind(values.Kind), FScope(scope),
      FChart(std::make_unique<TStatisticsChart>(values))
{
    setObjectName(QStringLiteral("StatisticsChart"));
    // Qt fills the white background before paintEvent runs, so the chart is drawn on white.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // The tab may shrink to no less than half of the chart's own size.
    setMinimumSize((FChart->Size() / 2).toSize());
}

TStatisticsPage::~TStatisticsPage() = default;

std::string TStatisticsPage::Title() const
{
    // Exactly one of FGrid and FChart is set, by whichever constructor made the page.
    return FGrid ? FGrid->Table().Title : FChart->Values().Title;
}

void TStatisticsPage::paintEvent(QPaintEvent*)
{
    // Grid pages are painted by their child grid, so only chart pages draw here.
    if (!FChart)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    FChart->Draw(painter, QRectF(rect()));
}

// ---------------------------------------------------------------- window

TStatisticsForm::TStatisticsForm(TTavFile& session, TTavFile& catalog, QWidget* parent)
    : QDialog(parent), FSession(session), FCatalog(catalog)
{
    setObjectName(QStringLiteral("StatisticsForm"));
    setWindowTitle(QStringLiteral("Statistik"));
    FTabs = new QTabWidget(this);
    FTabs->setDocumentMode(true);
    FGraphicsButton = new QPushButton(QStringLiteral("&Grafik..."), this);
    FCopyButton = new QPushButton(QStringLiteral("&Kopieren"), this);
    FPrintButton = new QPushButton(QStringLiteral("&Drucken..."), this);
    auto* closeButton = new QPushButton(QStringLiteral("Schließen"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FGraphicsButton);
    buttons->addStretch(1);
    buttons->addWidget(FCopyButton);
    buttons->addWidget(FPrintButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTabs, 1);
    layout->addLayout(buttons);

    // Each handler is wrapped in RunCommand so that an exception, such as the EAbort of a
    // cancelled print dialog, is reported or swallowed there instead of leaving the event loop.
    connect(FGraphicsButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { OpenGraphicsOfCurrent(); }); });
    connect(FCopyButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { CopyCurrent(); }); });
    connect(FPrintButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { PrintCurrent(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, [this] { RunCommand([this] { CopyCurrent(); }); });
    // Copy, print and graphics depend on the current tab, so they are refreshed on every tab
    // change. They are also refreshed once below, while there is no tab yet, which disables copy
    // and print.
    connect(FTabs, &QTabWidget::currentChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
    resize(900, 560);
}

int TStatisticsForm::PageCount() const
{
    return FTabs->count();
}

TStatisticsPage* TStatisticsForm::Page(int index) const
{
    // qobject_cast gives nullptr for an index out of range or a widget that is not a page.
    return qobject_cast<TStatisticsPage*>(FTabs->widget(index));
}

TStatisticsPage* TStatisticsForm::CurrentPage() const
{
    return qobject_cast<TStatisticsPage*>(FTabs->currentWidget());
}

bool TStatisticsForm::OpenStatistics(int kind, TTavObj* scope)
{
    // A repeated request returns false and leaves the current tab as it is; the existing tab is
    // not activated.
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i)->Kind() == kind && Page(i)->Scope() == scope)
            return false;
    TStatisticsPage* page = nullptr;
    // Kinds from skBarGraphics upwards are charts, and the lower kinds are tables.
    if (kind >= skBarGraphics) {
        TStatisticsValues values = ComputeChartValues(kind, FSession.Root, FCatalog, scope);
        if (values.Empty())
            return false;
        page = new TStatisticsPage(values, scope, FTabs);
    } else {
        TStatisticsTable table;
        if (!ComputeGridStatistics(kind, FSession.Root, FCatalog, scope, table))
            return false;
        // The tab answers to the scope it was asked for (none: the first participant).
        table.Scope = scope;
        page = new TStatisticsPage(table, FTabs);
        // Only table pages get a cell menu; the callback passes the clicked cell and the screen
        // position for the menu.
        page->Grid()->OnMenu = [this](int row, int column, const QPoint& at) {
            ShowCellMenu(row, column, at);
        };
    }
    // addTab returns the new tab's index, which is then made current.
    FTabs->setCurrentIndex(FTabs->addTab(page, FromUtf8(page->Title())));
    page->setFocus();
    UpdateButtons();
    return true;
}

void TStatisticsForm::UpdateButtons()
{
    TStatisticsPage* page = CurrentPage();
    // The graphics button is shown only for kinds whose GraphicsKindOf is nonzero.
    FGraphicsButton->setVisible(page && GraphicsKindOf(page->Kind()) != 0);
    FCopyButton->setEnabled(page != nullptr);
    FPrintButton->setEnabled(page != nullptr);
}

QList<QAction*> TStatisticsForm::CellActions(int row, int column)
{
    QList<QAction*> actions;
    TStatisticsPage* page = CurrentPage();
    if (!page || !page->Grid())
        return actions;
    // The cell's Object decides the menu, and a cell without one gets no actions.
    const TStatEntry& cell = page->Grid()->Table().Entries(row, column);
    TTavObj* node = cell.Object;
    if (!node)
        return actions;
    // When the node's key passes TYPE_IS_NUMBERED with 'P', the participant time statistic is
    // chosen over the area one and the bar chart entry is left out.
    bool participant = TYPE_IS_NUMBERED(node->Key, 'P');
    if (cell.Has(TStatEntry::efTimeMenu)) {
        auto* action = new QAction(QStringLiteral("&Zeitstatistik..."), this);
        int kind = participant ? skParticipantTime : skAreaTime;
        // kind and node are copied into the slot, so the action still works after this call
        // returns; the inner [&] lambda only borrows them while RunCommand runs synchronously.
        connect(action, &QAction::triggered, this,
                [this, kind, node] { RunCommand([&] { OpenStatistics(kind, node); }); });
        actions << action;
    }
    if (cell.Has(TStatEntry::efGraphicsMenu) && !participant) {
        auto* action = new QAction(QStringLiteral("&Grafik..."), this);
        connect(action, &QAction::triggered, this,
                [this, node] { RunCommand([&] { OpenStatistics(skBarGraphics, node); }); });
        actions << action;
    }
    return actions;
}

void TStatisticsForm::ShowCellMenu(int row, int column, const QPoint& globalPos)
{
    QList<QAction*> actions = CellActions(row, column);
    if (actions.isEmpty())
        return;
    QMenu menu(this);
    menu.addActions(actions);
    menu.exec(globalPos);
    // New actions parented to the form are made for every menu, so they are deleted once exec
    // returns; a triggered action has already run by then.
    qDeleteAll(actions);
}

void TStatisticsForm::OpenGraphicsOfCurrent()
{
    TStatisticsPage* page = CurrentPage();
    if (!page || !GraphicsKindOf(page->Kind()))
        return;
    // The chart opens for the same scope as the current tab, and a chart already open for that
    // scope is not opened twice.
    OpenStatistics(GraphicsKindOf(page->Kind()), page->Scope());
}

void TStatisticsForm::CopyCurrent()
{
    TStatisticsPage* page = CurrentPage();
    if (!page)
        return;
    // The clipboard takes ownership of the mime data, so it is allocated on the heap and not
    // deleted here.
    auto* data = new QMimeData;
    if (page->Grid()) {
        data->setText(FromUtf8(StatisticsTabText(page->Grid()->Table())));
        data->setHtml(FromUtf8(StatisticsHtml(page->Grid()->Table())));
    } else {
        // A chart is offered both as a raster picture and as SVG, so pasting works in targets that
        // accept either.
        data->setImageData(page->Chart()->ToImage());
        data->setData(QStringLiteral("image/svg+xml"), page->Chart()->ToSvg());
    }
    QApplication::clipboard()->setMimeData(data);
}

void TStatisticsForm::PrintCurrentTo(QPrinter& printer)
{
    TStatisticsPage* page = CurrentPage();
    if (!page)
        return;
    if (page->Grid())
        PrintStatisticsTable(page->Grid()->Table(), printer);
    else
        PrintStatisticsChart(page->Chart()->Values(), printer);
}

void TStatisticsForm::PrintCurrent()
{
    if (!CurrentPage())
        return;
    QPrinter* printer = ApplicationPrinter();
    QPrintDialog dialog(printer, this);
    // Cancelling ends the command with the silent EAbort, so RunCommand shows nothing.
    if (dialog.exec() != QDialog::Accepted)
        throw EAbort();
    // Runs on the application's shared printer after the user's choice and before anything is
    // printed.
    CheckPrinterChange();
    PrintCurrentTo(*printer);
}

void ShowSessionStatistics(TTavFile& session, TTavFile* catalog, QWidget* parent)
{
    // held keeps a catalog opened from the session's reference alive until the modal form below
    // has closed.
    TTavFileRef held;
    if (!catalog) {
        held = OpenReferencedCatalog(session.Root, Keys::katr);
        catalog = held ? held->GetFile() : nullptr;
    }
    // When neither a given catalog nor a referenced one is available, the command stops silently.
    if (!catalog)
        throw EAbort();
    TStatisticsForm form(session, *catalog, parent ? parent : QApplication::activeWindow());
    // The overall catalog statistic is the first tab; without it the form is never shown.
    if (!form.OpenStatistics(skTotalCatalog, nullptr))
        throw EAbort();
    form.exec();
}
