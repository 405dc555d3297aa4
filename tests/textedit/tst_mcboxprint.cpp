// Scoring of multiple-choice answers, the box modes, and the print context
// with its printer-change notification and the printed line width of the
// text panes.

#include "shell/RichEditControl.h"
#include "store/PageLayout.h"
#include "textedit/McBox.h"
#include "textedit/PrintContext.h"
#include "textedit/TextEditorFrame.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A box set over `paragraphs` paragraphs with the given states.
struct TBoxes {
    TRichEditControl Pane;
    TMcBox Box;
    explicit TBoxes(const std::vector<uint8_t>& states)
    {
        QStringList lines;
        for (size_t i = 0; i < states.size(); ++i)
            lines << QStringLiteral("Antwort %1").arg(i + 1);
        Pane.resize(300, 300);
        Pane.setPlainText(lines.join(u'\n'));
        Box.BuildFromText(Pane);
        Box.SetStates(states.data(), int(states.size()));
    }
};

class TObserver : public IPrinterObserver {
public:
    int Calls = 0;
    QPrinter* Old = nullptr;
    QPrinter* Now = nullptr;
    void PrinterChanged(QPrinter* old, QPrinter* now) override
    {
        ++Calls;
        Old = old;
        Now = now;
    }
};

} // namespace

class TestMcBoxPrint : public QObject {
    Q_OBJECT

private slots:
    void evaluate()
    {
        struct Case {
            std::vector<uint8_t> States;
            std::vector<uint8_t> Answers;
            int Maximum;
            int Points;
        } cases[] = {
            {{1, 1, 0, 0}, {1, 1, 0, 0}, 10, 10},
            {{1, 1, 0, 0}, {1, 0, 0, 0}, 10, 5},
            {{1, 1, 0, 0}, {1, 0, 1, 0}, 10, 5}, // the wrong tick offset by the missed one
            {{1, 1, 0, 0}, {1, 1, 1, 0}, 10, 5}, // credit 2 - 1
            {{1, 1, 0, 0}, {0, 0, 1, 1}, 10, 0},
            {{1, 0, 0}, {1, 1, 0}, 10, 0}, // a single right choice: no partial credit
            {{1, 0, 0}, {1, 0, 0}, 10, 10},
            {{1, 1, 0}, {1, 0, 0}, 1, 0},       // one point: all or nothing
            {{1, 1, 1}, {1, 1, 0}, 10, 7},      // 6.67 rounds to 7
            {{1, 1, 1, 1}, {1, 1, 1, 0}, 2, 1}, // 1.5 rounds to 2, at most m - 1
            {{1, 2, 0}, {1, 2, 0}, 4, 4},       // no box: not scored
        };
        for (const Case& c : cases) {
            TBoxes b(c.States);
            b.Box.SetMode(TMcBox::mAsk);
            for (size_t j = 0; j < c.Answers.size(); ++j)
                if (c.Answers[j] == 1)
                    QVERIFY(b.Box.ToggleAnswer(int(j)));
            QCOMPARE(b.Box.Evaluate(c.Maximum), c.Points);
        }
        TMcBox empty;
        QCOMPARE(empty.Evaluate(10), -1);
    }

    void modesShowAndTake()
    {
        TBoxes b({1, 0, 2});
        // Editing: the states; the answers are not taken.
        QCOMPARE(b.Box.ShownValue(2), 2);
        QVERIFY(!b.Box.ToggleAnswer(0));
        b.Box.SetMode(TMcBox::mAsk);
        QCOMPARE(b.Box.ShownValue(0), 0);
        QCOMPARE(b.Box.ShownValue(2), -1);
        QVERIFY(!b.Box.ToggleAnswer(2)); // no box there
        QVERIFY(b.Box.ToggleAnswer(1));
        b.Box.SetMode(TMcBox::mSolution);
        QCOMPARE(b.Box.ShownValue(0), 1 + 3); // right, left empty
        QCOMPARE(b.Box.ShownValue(1), 0 + 3); // wrong, ticked
        QCOMPARE(b.Box.ShownValue(2), -1);
        QVERIFY(!b.Box.ToggleAnswer(1));
        // Stored states beyond the paragraphs are ignored, missing ones are 0.
        const uint8_t shortStates[] = {1};
        b.Box.SetStates(shortStates, 1);
        QCOMPARE(b.Box.StatesAsText(), QStringLiteral("100"));
        b.Box.ApplyStatesText(QStringLiteral("2x1"));
        QCOMPARE(b.Box.StatesAsText(), QStringLiteral("201"));
    }

    void pageAreas()
    {
        TPrintContext context;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(1200);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setFullPage(true);
        context.SetReferenceDevice(&printer);
        QCOMPARE(context.Resolution(), QSize(1200, 1200));
        QCOMPARE(context.TwipsToDeviceX(1440), 1200);
        QCOMPARE(context.DeviceXToTwips(600), 720);
        QCOMPARE(context.MmTenthsToDeviceX(254), 1200);
        QRect printable = context.PrintableRect();
        QVERIFY(printable.width() > 9000);
        // Margins larger than the printable area: an empty page area.
        QRect huge;
        huge.setCoords(printable.width(), 0, printable.width(), 0);
        context.SetMargins(huge);
        QVERIFY(context.PageArea().isEmpty());
        // Zero margins keep the page area inside the printable rectangle.
        context.SetMargins(QRect());
        QVERIFY(printable.contains(context.PageArea()));
        // The default layout: A4 less 2 cm on each side (A4 is 595 points wide here).
        TPageLayout layout;
        int width = context.LineWidthTwips(layout.GetMargins());
        QVERIFY2(std::abs(width - (11906 - 2 * 1134)) <= 10, qPrintable(QString::number(width)));
    }

    void proportionallyFitted()
    {
        QCOMPARE(TPrintContext::ProportionallyFittedRect(QRect(0, 0, 100, 100), 2, 1),
                 QRect(0, 25, 100, 50));
        QCOMPARE(TPrintContext::ProportionallyFittedRect(QRect(0, 0, 100, 100), 1, 2),
                 QRect(25, 0, 50, 100));
    }

    void printerChangeReachesObserversAndFrame()
    {
        TObserver observer;
        RegisterPrinterNotification(&observer);
        QPrinter* first = ApplicationPrinter();
        CheckPrinterChange();
        QCOMPARE(observer.Calls, 0); // nothing changed
        QPrinter other(QPrinter::HighResolution);
        other.setOutputFormat(QPrinter::PdfFormat);
        other.setResolution(600);

        // A frame with a print context breaks its lines at the printed width.
        TTextEditorFrame frame;
        frame.resize(900, 400);
        TPrintContext context;
        context.SetReferenceDevice(first);
        frame.SetPrintContext(&context);
        QCOMPARE(frame.QuestionText()->lineWrapMode(), QTextEdit::FixedPixelWidth);
        int width = frame.QuestionText()->lineWrapColumnOrWidth();
        QVERIFY(width > 500 && width < 800); // about 17 cm at 96 pixels per inch

        SetApplicationPrinter(&other);
        QCOMPARE(observer.Calls, 1);
        QCOMPARE(observer.Old, first);
        QCOMPARE(observer.Now, &other);
        QCOMPARE(context.MeasuringDevice(), static_cast<QPaintDevice*>(&other));
        QCOMPARE(context.Resolution(), QSize(600, 600));
        UnregisterPrinterNotification(&observer);
        SetApplicationPrinter(first);
        QCOMPARE(observer.Calls, 1);

        frame.SetPrintContext(nullptr);
        QCOMPARE(frame.QuestionText()->lineWrapMode(), QTextEdit::WidgetWidth);
    }
};

QTEST_MAIN(TestMcBoxPrint)
#include "tst_mcboxprint.moc"
