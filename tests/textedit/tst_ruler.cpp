// The ruler: snapping (and Ctrl for free positions), the marker drags, new
// tab stops by click up to 32, tab stops dragged off, the tab-kind button,
// Escape, grey markers for mixed selections, and a pane whose paragraphs
// get what was edited on its ruler.

#include "TextToolsTestUtil.h"

#include "support/MulDiv.h"
#include "textedit/Ruler.h"
#include "textedit/TextTools.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtTest>

#include <optional>

namespace {

// A ruler of its own with a fixed page; the formats it hands out are kept.
struct TRulerFixture {
    TRuler Ruler;
    std::vector<TParaFormat> Applied;

    explicit TRulerFixture(const TParaFormat& format = Known())
    {
        Ruler.resize(800, TRuler::RulerHeight);
        Ruler.SetFormat(nullptr, format, Qt::white);
        Ruler.OnApply = [this](const TParaFormat& f) { Applied.push_back(f); };
    }
    static TParaFormat Known()
    {
        TParaFormat f;
        f.Mask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_TABSTOPS;
        return f;
    }
    // Presses at (x, y), moves to every point and releases at the last one.
    void Drag(QPoint from, const std::vector<QPoint>& path,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(&Ruler, Qt::LeftButton, modifiers, from);
        QPoint last = from;
        for (QPoint p : path) {
            QMouseEvent move(QEvent::MouseMove, QPointF(p), Ruler.mapToGlobal(QPointF(p)),
                             Qt::NoButton, Qt::LeftButton, modifiers);
            QApplication::sendEvent(&Ruler, &move);
            last = p;
        }
        QTest::mouseRelease(&Ruler, Qt::LeftButton, modifiers, last);
    }
    int X(int twips) const { return Ruler.ToX(twips); }
};

int Position(int32_t tab)
{
    return tab & 0xFFFFFF;
}
int Kind(int32_t tab)
{
    return (tab >> 24) & 0xF;
}

} // namespace

class TestRuler : public QObject {
    Q_OBJECT

private slots:
    void Snapping_data()
    {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("snapped");
        QTest::newRow("1.3 cm lands on 1.25 cm") << 737 << 1 << 0 << 709;
        QTest::newRow("zero") << 0 << 1 << 0 << 0;
        QTest::newRow("just below half a step") << 70 << 1 << 0 << 0;
        QTest::newRow("half a step up") << 71 << 1 << 0 << 142;
        QTest::newRow("2 cm") << 1134 << 1 << 0 << 1134;
        // From the right end of a text width of 8640: 1.3 cm from the right.
        QTest::newRow("right indent from the right end") << 8640 - 737 << -1 << 8640 << 8640 - 709;
    }
    void Snapping()
    {
        QFETCH(int, twips);
        QFETCH(int, direction);
        QFETCH(int, base);
        QFETCH(int, snapped);
        QCOMPARE(TRuler::Snap(twips, direction, base), snapped);
    }

    void FirstLineDraggedSnapsOrFollowsThePointerWithCtrl()
    {
        TRulerFixture f;
        const int ppi = f.Ruler.Ppi();
        QPoint grip(f.X(0), 5);
        QPoint target(f.X(737), 5);
        f.Drag(grip, {QPoint(f.X(300), 5), target});
        QCOMPARE(f.Applied.size(), size_t(1));
        QCOMPARE(f.Applied[0].Mask, uint32_t(PFM_STARTINDENT | PFM_OFFSET));
        QCOMPARE(f.Applied[0].StartIndent, 709);
        // The following lines stay where they were.
        QCOMPARE(f.Applied[0].StartIndent + f.Applied[0].Offset, 0);

        // With Ctrl: pixel by pixel, 1440 / ppi twips each.
        f.Drag(grip, {target, target + QPoint(1, 0)}, Qt::ControlModifier);
        QCOMPARE(f.Applied.size(), size_t(2));
        QCOMPARE(f.Applied[1].StartIndent, f.Ruler.FromX(target.x() + 1));
        QVERIFY(std::abs(f.Applied[1].StartIndent - (737 + 1440 / ppi)) <= 1440 / ppi);
    }

    void IndentDrags_data()
    {
        QTest::addColumn<int>("grabY");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("right");
        QTest::newRow("following lines") << 13 << 567 << 567 << 0;
        QTest::newRow("both indents") << 20 << 1134 << 567 << 0;
    }
    // Start 567, offset 567 (following lines at 1134); dragged to 1701.
    void IndentDrags()
    {
        QFETCH(int, grabY);
        TParaFormat format = TRulerFixture::Known();
        format.StartIndent = 567;
        format.Offset = 567;
        TRulerFixture f(format);
        f.Drag(QPoint(f.X(1134), grabY), {QPoint(f.X(1701), grabY)});
        QCOMPARE(f.Applied.size(), size_t(1));
        const TParaFormat& r = f.Applied[0];
        QTEST(r.StartIndent, "start");
        QCOMPARE(r.StartIndent + r.Offset, 1701);
        QCOMPARE(r.Mask, uint32_t(PFM_STARTINDENT | PFM_OFFSET));
    }

    void RightIndentCountsFromTheRightEnd()
    {
        TRulerFixture f;
        const int width = f.Ruler.TextWidth();
        QCOMPARE(width, 11520 - 2880);
        f.Drag(QPoint(f.X(width), 13), {QPoint(f.X(width - 737), 13)});
        QCOMPARE(f.Applied.size(), size_t(1));
        QCOMPARE(f.Applied[0].Mask, uint32_t(PFM_RIGHTINDENT));
        QCOMPARE(f.Applied[0].RightIndent, 709);
    }

    void TabKindButtonFitsBesideTheQuestionPane()
    {
        // The question pane's text starts 19 pixels right of the ruler's edge:
        // the teacher must still be able to choose the tab kind there.
        TRulerFixture f;
        f.Ruler.SetOrigin(19);
        QTest::mouseClick(&f.Ruler, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(f.Ruler.TabKind(), 1);
        QVERIFY(f.Applied.empty());
    }

    void ClickSetsNewTabOfTheChosenKindUpToThirtyTwo()
    {
        TRulerFixture f;
        // The button cycles through the five kinds.
        for (int kind : {1, 2, 3, 4, 0, 1, 2}) {
            QTest::mouseClick(&f.Ruler, Qt::LeftButton, {}, QPoint(10, 10));
            QCOMPARE(f.Ruler.TabKind(), kind);
        }
        QVERIFY(f.Applied.empty());
        // A click on the strip: a right tab stop at the snapped place.
        f.Drag(QPoint(f.X(1440), 10), {});
        QCOMPARE(f.Applied.size(), size_t(1));
        QCOMPARE(f.Applied[0].Mask, uint32_t(PFM_TABSTOPS));
        QCOMPARE(f.Applied[0].Tabs.size(), size_t(1));
        QCOMPARE(Position(f.Applied[0].Tabs[0]), TRuler::Snap(f.Ruler.FromX(f.X(1440)), 1, 0));
        QCOMPARE(Kind(f.Applied[0].Tabs[0]), 2);

        // 31 stops: one more is set, in order; 32: a click sets nothing.
        TParaFormat full = TRulerFixture::Known();
        for (int i = 1; i <= 31; ++i)
            full.Tabs.push_back(i * 250);
        f.Ruler.SetFormat(nullptr, full, Qt::white);
        f.Applied.clear();
        f.Drag(QPoint(f.X(8000), 10), {});
        QCOMPARE(f.Applied.size(), size_t(1));
        QCOMPARE(f.Applied[0].Tabs.size(), size_t(32));
        QVERIFY(std::is_sorted(f.Applied[0].Tabs.begin(), f.Applied[0].Tabs.end()));
        full.Tabs.push_back(8500);
        f.Ruler.SetFormat(nullptr, full, Qt::white);
        f.Applied.clear();
        f.Drag(QPoint(f.X(8100), 10), {});
        QVERIFY(f.Applied.empty());
        // Dragging an existing stop still works with 32.
        f.Drag(QPoint(f.X(8500), 10), {QPoint(f.X(8220), 10)});
        QCOMPARE(f.Applied.size(), size_t(1));
        QCOMPARE(f.Applied[0].Tabs.size(), size_t(32));
        QCOMPARE(Position(f.Applied[0].Tabs.back()), TRuler::Snap(f.Ruler.FromX(f.X(8220)), 1, 0));
    }

    void DraggingOffTheRuler()
    {
        TParaFormat format = TRulerFixture::Known();
        format.Tabs = {1440 | (1 << 24), 2880};
        TRulerFixture f(format);
        // An existing stop dragged below the ruler is removed.
        f.Drag(QPoint(f.X(1440), 10), {QPoint(f.X(1600), 10), QPoint(f.X(1600), 40)});
        QCOMPARE(f.Applied.size(), size_t(1));
        QCOMPARE(f.Applied[0].Tabs, std::vector<int32_t>{2880});
        // A new stop dragged off, an indent dragged off: nothing.
        f.Drag(QPoint(f.X(4000), 10), {QPoint(f.X(4000), -20)});
        f.Drag(QPoint(f.X(0), 5), {QPoint(f.X(700), 5), QPoint(f.X(700), 60)});
        QCOMPARE(f.Applied.size(), size_t(1));
        // The ruler shows what it showed before.
        QCOMPARE(f.Ruler.Format().Tabs, format.Tabs);
        QCOMPARE(f.Ruler.Format().StartIndent, 0);
    }

    void EscapeCancelsADrag()
    {
        TRulerFixture f;
        f.Ruler.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.Ruler));
        QTest::mousePress(&f.Ruler, Qt::LeftButton, {}, QPoint(f.X(0), 5));
        QMouseEvent move(QEvent::MouseMove, QPointF(f.X(1440), 5), QPointF(), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(&f.Ruler, &move);
        QCOMPARE(f.Ruler.Format().StartIndent, TRuler::Snap(1440, 1, 0));
        QTest::keyClick(&f.Ruler, Qt::Key_Escape);
        QVERIFY(!f.Ruler.Dragging());
        QCOMPARE(f.Ruler.Format().StartIndent, 0);
        QTest::mouseRelease(&f.Ruler, Qt::LeftButton, {}, QPoint(f.X(1440), 5));
        QVERIFY(f.Applied.empty());
    }

    void ReadOnlyRulerDoesNotDrag()
    {
        TRulerFixture f;
        f.Ruler.SetReadOnly(true);
        f.Drag(QPoint(f.X(0), 5), {QPoint(f.X(1440), 5)});
        f.Drag(QPoint(f.X(2000), 10), {});
        QVERIFY(f.Applied.empty());
    }

    // The pane's paragraphs get what is edited on its ruler; a selection
    // whose paragraphs differ in the right indent shows that marker grey.
    void PaneRulerEditsThePaneAndShowsMixedValuesGrey()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* pane = new TRichEditControl;
        TRuler* ruler = MakePaneRuler(pane, &window);
        QCOMPARE(CreateRuler(pane, &window)->metaObject(), &TRuler::staticMetaObject);
        layout->addWidget(ruler);
        layout->addWidget(pane);
        window.resize(600, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        pane->setPlainText(QStringLiteral("Erster Absatz\nZweiter Absatz"));
        pane->selectAll();
        ruler->repaint();
        auto drag = [&](QPoint from, QPoint to) {
            QTest::mousePress(ruler, Qt::LeftButton, {}, from);
            QMouseEvent move(QEvent::MouseMove, QPointF(to), ruler->mapToGlobal(QPointF(to)),
                             Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(ruler, &move);
            QTest::mouseRelease(ruler, Qt::LeftButton, {}, to);
            ruler->repaint();
        };
        // A new tab stop at 2 cm and the first line to 1 cm, on both paragraphs.
        drag(QPoint(ruler->ToX(1134), 10), QPoint(ruler->ToX(1134), 10));
        drag(QPoint(ruler->ToX(0), 5), QPoint(ruler->ToX(567), 5));
        for (int block : {0, 1}) {
            int at = pane->document()->findBlockByNumber(block).position();
            pane->SetSelection(at, at);
            TParaFormat format = pane->GetParaFormat();
            QCOMPARE(format.Tabs, std::vector<int32_t>{1134});
            QCOMPARE(format.StartIndent, 567);
            QCOMPARE(format.StartIndent + format.Offset, 0);
        }
        // Text and undo: one pane undo takes the indent back.
        pane->undo();
        pane->SetSelection(0, 0);
        QCOMPARE(pane->GetParaFormat().StartIndent, 0);

        // Mixed right indents: the marker is drawn grey.
        TParaFormat right;
        right.Mask = PFM_RIGHTINDENT;
        right.RightIndent = 720;
        pane->SetSelection(0, 0);
        pane->SetParaFormat(right);
        pane->SetSelection(0, -1);
        ruler->repaint();
        QVERIFY(!(ruler->Format().Mask & PFM_RIGHTINDENT));
        QImage picture = ruler->grab().toImage();
        int x = ruler->ToX(ruler->TextWidth() - ruler->Format().RightIndent);
        QCOMPARE(QColor(picture.pixel(x, 14)), QColor(150, 150, 150));
        pane->SetSelection(0, 0);
        ruler->repaint();
        picture = ruler->grab().toImage();
        x = ruler->ToX(ruler->TextWidth() - 720);
        QVERIFY(QColor(picture.pixel(x, 14)) != QColor(150, 150, 150));

        // Without a page the width follows the pane; a page set from the
        // print context stays.
        QCOMPARE(ruler->TextWidth(), MulDiv(pane->viewport()->width() - 9, 1440, ruler->Ppi()));
        ruler->SetPage(11906, 1134, 850);
        ruler->repaint();
        QCOMPARE(ruler->TextWidth(), 11906 - 1134 - 850);
        ruler->ClearPage();
        ruler->repaint();
        QCOMPARE(ruler->TextWidth(), MulDiv(pane->viewport()->width() - 9, 1440, ruler->Ppi()));
    }
};

QTEST_MAIN(TestRuler)
#include "tst_ruler.moc"
