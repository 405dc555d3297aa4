// make-example: writes the sample catalog of the examples folder
// (examples/Beispielkatalog.kat) through the document store. The content is
// fixed, so the same program always writes the same catalog.
//
//     make-example [AUSGABEDATEI]

#include "../SampleText.h"

#include "richedit/RichEditObject.h"
#include "richedit/RichEditWindow.h"
#include "richedit/Wmf.h"
#include "richtext/RichTextStorage.h"
#include "ExampleExams.h"
#include "store/DataBlock.h"
#include "store/TavCatalog.h"
#include "store/TavObj.h"
#include "support/Errors.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using SampleText::RtfParagraphs;
using SampleText::Text;

// Domains of the catalog: Grundwissen, Anwendung, Transfer, Mündliche Prüfung.
enum : unsigned { G = 1, A = 2, T = 4, M = 8 };
// Question states: marked (1) and edited (2).
enum : unsigned { Marked = 1, Edited = 2 };

// Difficulty is stored as grad, Domains as a bit set of G, A, T and M in berx, and State as Marked
// and Edited bits in revs. Each string in Question and Answer becomes one paragraph.
struct TQuestion {
    const char* Title;
    int Difficulty;
    unsigned Domains;
    unsigned State;
    std::vector<std::string> Question;
    std::vector<std::string> Answer;
};

// Its questions are numbered F1, F2 and so on in vector order.
struct TTopic {
    const char* Title;
    std::vector<TQuestion> Questions;
};

// Areas are numbered G1 and onward in vector order, and their topics T1 and onward.
struct TArea {
    const char* Title;
    const char* Comment;
    std::vector<TTopic> Topics;
};

// Built once on first call and returned by reference afterwards. The order of the vectors fixes
// every node number. For example "Satz des Pythagoras" is area 1, topic 3, question 4, the Slot(1,
// 3, 4) that the maths template of the exam collection asks for.
const std::vector<TArea>& Content()
{
    static const std::vector<TArea> areas = {
        {"Mathematik",
         "Aufgaben für die Klassen 6 bis 8",
         {
             {"Bruchrechnung",
              {
                  {"Brüche kürzen",
                   1,
                   G,
                   0,
                   {"Kürze den Bruch 18/24 so weit wie möglich."},
                   {"18/24 = 3/4 (Zähler und Nenner durch 6 teilen)."}},
                  {"Brüche addieren",
                   2,
                   G | A,
                   0,
                   {"Berechne 2/3 + 1/4 und gib das Ergebnis vollständig gekürzt an."},
                   {"Hauptnenner 12: 8/12 + 3/12 = 11/12."}},
                  {"Brüche multiplizieren",
                   2,
                   G,
                   Edited,
                   {"Berechne 3/5 · 10/9."},
                   {"3/5 · 10/9 = 30/45 = 2/3."}},
                  {"Bruchteil einer Menge",
                   2,
                   A,
                   0,
                   {"In einer Klasse mit 28 Schülerinnen und Schülern fahren 3/4 mit dem Bus. "
                    "Wie viele sind das?"},
                   {"3/4 von 28 sind 21 Schülerinnen und Schüler."}},
                  {"Brüche vergleichen",
                   3,
                   T | M,
                   0,
                   {"Welcher Bruch ist größer: 5/8 oder 7/12? Begründe deine Antwort."},
                   {"Hauptnenner 24: 5/8 = 15/24 und 7/12 = 14/24, also ist 5/8 größer."}},
              }},
             {"Prozentrechnung",
              {
                  {"Prozentwert berechnen",
                   1,
                   G,
                   0,
                   {"Wie viel sind 15 % von 240 Euro?"},
                   {"0,15 · 240 Euro = 36 Euro."}},
                  {"Rabatt im Sportgeschäft",
                   2,
                   A,
                   Marked,
                   {"Ein Fahrrad kostet 480 Euro. Im Schlussverkauf gibt es 25 % Rabatt. "
                    "Was kostet das Fahrrad jetzt?"},
                   {"Rabatt: 120 Euro. Neuer Preis: 480 Euro - 120 Euro = 360 Euro."}},
                  {"Prozentsatz bestimmen",
                   2,
                   G | A,
                   0,
                   {"Von 25 Aufgaben hat Jonas 19 richtig gelöst. Wie viel Prozent sind das?"},
                   {"19 : 25 = 0,76, also 76 %."}},
                  {"Grundwert gesucht",
                   3,
                   A | T,
                   0,
                   {"Nach einer Preiserhöhung um 8 % kostet eine Monatskarte 54 Euro. "
                    "Wie teuer war sie vorher?"},
                   {"54 Euro : 1,08 = 50 Euro."}},
                  {"Zinsen für ein Jahr",
                   3,
                   A,
                   Edited,
                   {"Lea legt 1.200 Euro für ein Jahr zu 2,5 % Zinsen an. "
                    "Wie viel Geld hat sie am Ende des Jahres?"},
                   {"Zinsen: 1.200 Euro · 0,025 = 30 Euro. Guthaben: 1.230 Euro."}},
              }},
             {"Geometrie",
              {
                  {"Flächeninhalt eines Rechtecks",
                   1,
                   G,
                   0,
                   {"Ein Rechteck ist 7 cm lang und 4 cm breit. Berechne seinen "
                    "Flächeninhalt."},
                   {"A = 7 cm · 4 cm = 28 cm²."}},
                  {"Umfang eines Quadrats",
                   1,
                   G,
                   0,
                   {"Ein Quadrat hat die Seitenlänge 9 m. Wie groß ist sein Umfang?"},
                   {"u = 4 · 9 m = 36 m."}},
                  {"Winkelsumme im Dreieck",
                   2,
                   G | M,
                   0,
                   {"In einem Dreieck sind zwei Winkel 48° und 77° groß. Wie groß ist der "
                    "dritte Winkel?"},
                   {"180° - 48° - 77° = 55°."}},
                  {"Satz des Pythagoras",
                   3,
                   A,
                   Marked | Edited,
                   {"Die Katheten eines rechtwinkligen Dreiecks sind 6 cm und 8 cm lang. "
                    "Wie lang ist die Hypotenuse?"},
                   {"c² = 6² + 8² = 36 + 64 = 100, also c = 10 cm."}},
                  {"Volumen eines Würfels",
                   2,
                   G | A,
                   0,
                   {"Ein würfelförmiger Karton hat die Kantenlänge 30 cm. Wie groß ist sein "
                    "Volumen in Litern?"},
                   {"V = 30 cm · 30 cm · 30 cm = 27.000 cm³ = 27 Liter."}},
              }},
         }},
        {"Biologie",
         "Grundlagen der Biologie für die Mittelstufe",
         {
             {"Die Zelle",
              {
                  {"Bestandteile der Pflanzenzelle",
                   1,
                   G,
                   0,
                   {"Nenne drei Bestandteile, die nur in Pflanzenzellen, nicht aber in "
                    "Tierzellen vorkommen."},
                   {"Zellwand, Chloroplasten und eine große Vakuole."}},
                  {"Aufgabe des Zellkerns",
                   1,
                   G | M,
                   0,
                   {"Welche Aufgabe hat der Zellkern?"},
                   {"Er enthält die Erbinformation und steuert die Vorgänge in der Zelle."}},
                  {"Mitochondrien",
                   2,
                   G,
                   0,
                   {"Warum nennt man die Mitochondrien die „Kraftwerke der Zelle“?"},
                   {"In ihnen wird bei der Zellatmung Energie aus Nährstoffen für die Zelle "
                    "nutzbar gemacht."}},
                  {"Das Mikroskop",
                   2,
                   A,
                   Edited,
                   {"Ein Objektiv vergrößert 40fach, das Okular 10fach. Wie stark ist die "
                    "Gesamtvergrößerung?"},
                   {"40 · 10 = 400fach."}},
                  {"Einzeller",
                   3,
                   T,
                   0,
                   {"Das Pantoffeltierchen besteht aus nur einer Zelle. Erkläre, wie es "
                    "trotzdem alle Lebensmerkmale erfüllen kann."},
                   {"Die eine Zelle übernimmt alle Aufgaben: Bewegung mit Wimpern, "
                    "Nahrungsaufnahme, Verdauung in Nahrungsvakuolen, Ausscheidung und "
                    "Fortpflanzung durch Teilung."}},
              }},
             {"Ökologie",
              {
                  {"Nahrungskette im Wald",
                   1,
                   G,
                   0,
                   {"Ordne zu einer Nahrungskette: Fuchs, Eichel, Maus."},
                   {"Eichel - Maus - Fuchs."}},
                  {"Produzenten und Konsumenten",
                   2,
                   G | M,
                   Marked,
                   {"Was unterscheidet Produzenten von Konsumenten?"},
                   {"Produzenten (grüne Pflanzen) bauen mit Licht aus Wasser und "
                    "Kohlenstoffdioxid Traubenzucker auf; Konsumenten ernähren sich von "
                    "anderen Lebewesen."}},
                  {"Zersetzer",
                   2,
                   G,
                   0,
                   {"Welche Rolle spielen Pilze und Bakterien im Boden?"},
                   {"Sie zersetzen abgestorbene Stoffe zu Mineralstoffen, die Pflanzen "
                    "wieder aufnehmen können."}},
                  {"Räuber und Beute",
                   3,
                   T,
                   0,
                   {"Beschreibe, wie sich die Zahl der Füchse ändert, wenn es in einem Jahr "
                    "besonders viele Mäuse gibt."},
                   {"Die Füchse finden mehr Nahrung und ziehen mehr Junge groß; ihre Zahl "
                    "steigt mit etwas Verzögerung."}},
                  {"Der Treibhauseffekt",
                   3,
                   A | T,
                   0,
                   {"Erkläre in zwei Sätzen, wie der natürliche Treibhauseffekt entsteht."},
                   {"Gase wie Kohlenstoffdioxid und Wasserdampf lassen das Sonnenlicht durch, "
                    "halten aber einen Teil der Wärmestrahlung der Erde zurück.",
                    "Dadurch ist es auf der Erde wärmer, als es ohne Lufthülle wäre."}},
              }},
             {"Der menschliche Körper",
              {
                  {"Der Blutkreislauf",
                   2,
                   G,
                   0,
                   {"Welche Aufgabe haben die roten Blutkörperchen?"},
                   {"Sie transportieren Sauerstoff von der Lunge zu den Organen."}},
                  {"Die Verdauung",
                   2,
                   G | M,
                   0,
                   {"Nenne die Stationen der Nahrung vom Mund bis zum Dickdarm."},
                   {"Mund, Speiseröhre, Magen, Dünndarm, Dickdarm."}},
                  {"Der Puls",
                   1,
                   A,
                   0,
                   {"Anna zählt in 15 Sekunden 18 Pulsschläge. Wie hoch ist ihr Puls pro "
                    "Minute?"},
                   {"18 · 4 = 72 Schläge pro Minute."}},
                  {"Das Auge",
                   2,
                   G,
                   0,
                   {"Wozu dient die Pupille?"},
                   {"Sie regelt, wie viel Licht ins Auge fällt: bei Helligkeit wird sie "
                    "enger, bei Dunkelheit weiter."}},
                  {"Gesunde Ernährung",
                   1,
                   T | M,
                   Edited,
                   {"Warum sollte man Vollkornbrot dem Weißbrot vorziehen?"},
                   {"Es enthält mehr Ballaststoffe, Vitamine und Mineralstoffe und macht "
                    "länger satt."}},
              }},
         }},
        {"Erdkunde",
         "Europa, Wetter und Klima",
         {
             {"Deutschland und Europa",
              {
                  {"Hauptstädte",
                   1,
                   G,
                   0,
                   {"Nenne die Hauptstädte von Österreich, der Schweiz und Polen."},
                   {"Wien, Bern und Warschau."}},
                  {"Flüsse in Deutschland",
                   1,
                   G | M,
                   0,
                   {"Welcher Fluss fließt durch Köln, Düsseldorf und Duisburg?"},
                   {"Der Rhein."}},
                  {"Die Alpen",
                   2,
                   G,
                   Marked,
                   {"Wie heißt der höchste Berg Deutschlands, und wie hoch ist er?"},
                   {"Die Zugspitze, 2.962 m hoch."}},
                  {"Maßstab einer Karte",
                   2,
                   A,
                   0,
                   {"Auf einer Karte im Maßstab 1 : 50.000 sind zwei Orte 6 cm voneinander "
                    "entfernt. Wie weit ist das in Wirklichkeit?"},
                   {"6 cm · 50.000 = 300.000 cm = 3 km."}},
                  {"Nachbarländer",
                   2,
                   G | T,
                   0,
                   {"Wie viele Nachbarländer hat Deutschland? Nenne drei davon."},
                   {"Neun, zum Beispiel Dänemark, Frankreich und Tschechien."}},
              }},
             {"Wetter und Klima",
              {
                  {"Wetter oder Klima?",
                   1,
                   G | M,
                   0,
                   {"Erkläre den Unterschied zwischen Wetter und Klima."},
                   {"Das Wetter ist der Zustand der Luft an einem Ort zu einer bestimmten "
                    "Zeit; das Klima beschreibt das durchschnittliche Wetter über mindestens "
                    "30 Jahre."}},
                  {"Temperaturmittel",
                   2,
                   A,
                   0,
                   {"An vier Tagen wurden 12 °C, 15 °C, 9 °C und 16 °C gemessen. Berechne "
                    "das Mittel."},
                   {"(12 + 15 + 9 + 16) : 4 = 13 °C."}},
                  {"Luftdruck",
                   2,
                   G,
                   0,
                   {"Womit misst man den Luftdruck?"},
                   {"Mit einem Barometer."}},
                  {"Klimazonen",
                   3,
                   T,
                   0,
                   {"In welcher Klimazone liegt Deutschland, und was ist für sie typisch?"},
                   {"In der gemäßigten Zone: vier deutlich unterschiedliche Jahreszeiten und "
                    "Niederschlag zu allen Jahreszeiten."}},
                  {"Gewitter",
                   3,
                   A | T,
                   Edited,
                   {"Zwischen Blitz und Donner vergehen 9 Sekunden. Wie weit ist das Gewitter "
                    "ungefähr entfernt?"},
                   {"Der Schall legt etwa 1 km in 3 Sekunden zurück, das Gewitter ist also "
                    "ungefähr 3 km entfernt."}},
              }},
         }},
    };
    return areas;
}

// Index j belongs to bit 1 << j of the domain enum and to the key bera + j. For example T = 4 is
// index 2, "Transfer".
const char* const DomainNames[4] = {"Grundwissen", "Anwendung", "Transfer", "Mündliche Prüfung"};

// Converts the UTF-8 string through SampleText::Text before storing it.
void SetText(TTavObj* node, TTavKey key, const std::string& utf8)
{
    ObjSetString(node, key, Text(utf8));
}

// The figures of some geometry questions: shapes only (no lettering, so
// that the picture does not depend on the fonts of the machine).
QImage Figure(const std::string& title)
{
    const QColor ink(40, 40, 40), fill(170, 205, 240), accent(230, 120, 60);
    QImage image;
    // Replaces the image with a white RGB32 canvas of the given size. Each figure branch calls
    // this before it creates its painter.
    auto begin = [&](int w, int h) {
        image = QImage(w, h, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setDotsPerMeterX(3780); // 96 dpi
        image.setDotsPerMeterY(3780);
    };
    // The figure is chosen by exact title. Any other title returns a null image, which
    // WriteCatalog treats as "no figure", so renaming one of these questions in Content drops its
    // picture.
    if (title == "Flächeninhalt eines Rechtecks") {
        // 7 × 4 squares of one centimetre.
        begin(300, 180);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // One square is 36 pixels. The 7 × 4 grid covers 252 × 144 pixels from (24, 18), which
        // leaves 24 pixels right and 18 pixels below inside the 300 × 180 canvas.
        const int unit = 36, x0 = 24, y0 = 18;
        p.fillRect(x0, y0, 7 * unit, 4 * unit, fill);
        p.setPen(QPen(QColor(120, 150, 190), 1, Qt::DotLine));
        // Only the interior lines, i from 1 to 6 and j from 1 to 3. The outline follows in a
        // heavier pen.
        for (int i = 1; i < 7; ++i)
            p.drawLine(x0 + i * unit, y0, x0 + i * unit, y0 + 4 * unit);
        for (int j = 1; j < 4; ++j)
            p.drawLine(x0, y0 + j * unit, x0 + 7 * unit, y0 + j * unit);
        p.setPen(QPen(ink, 2));
        p.drawRect(x0, y0, 7 * unit, 4 * unit);
    } else if (title == "Winkelsumme im Dreieck") {
        begin(300, 190);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // a and b lie on the base line y = 170, and c lies above between them.
        const QPointF a(20, 170), b(280, 170), c(110, 25);
        QPolygonF triangle{a, b, c};
        p.setPen(QPen(ink, 2));
        p.setBrush(fill);
        p.drawPolygon(triangle);
        // The angle at each corner as a coloured sector.
        const QColor colours[] = {accent, QColor(90, 170, 90), QColor(150, 100, 200)};
        const QPointF corners[] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            // u and v are the other two corners in cyclic order, so each sector lies between the
            // two sides that meet at its corner.
            QPointF at = corners[i], u = corners[(i + 1) % 3], v = corners[(i + 2) % 3];
            QLineF toU(at, u), toV(at, v);
            // angle() and angleTo() are counter-clockwise degrees. A span above 180 is turned into
            // the shorter clockwise sweep. At a, the side to b has angle 0 and the side to c about
            // 58°, so the span is about 58°. The three spans add up to 180°.
            double start = toU.angle(), span = toU.angleTo(toV);
            if (span > 180)
                span -= 360;
            QPainterPath sector(at);
            // The 52-pixel square centred on the corner gives a radius of 26. The path starts at
            // the corner, and closeSubpath returns to it, which makes a pie sector.
            sector.arcTo(QRectF(at.x() - 26, at.y() - 26, 52, 52), start, span);
            sector.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(colours[i]);
            p.drawPath(sector);
        }
    } else if (title == "Satz des Pythagoras") {
        // The right triangle 6-8-10 with the squares on its sides.
        begin(350, 345);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // 14 pixels per length unit: the legs of 8 and 6 units become 112 and 84 pixels, and the
        // hypotenuse is 140 pixels.
        const double unit = 14;
        const QPointF r(130, 215), a(r.x() + 8 * unit, r.y()), b(r.x(), r.y() - 6 * unit);
        auto square = [&](QPointF from, QPointF to, const QColor& colour) {
            // n is d turned by 90°, so the square has the side's length. For r to a, d = (112, 0)
            // and n = (0, 112), which points down, away from b. The farthest corners reach x = 326
            // and y = 19, inside the 350 × 345 canvas.
            QPointF d = to - from, n(-d.y(), d.x()); // outward: the triangle lies to the left
            p.setBrush(colour);
            p.drawPolygon(QPolygonF{from, to, to + n, from + n});
        };
        p.setPen(QPen(ink, 1.5));
        square(r, a, QColor(250, 215, 160));
        square(a, b, QColor(200, 225, 200));
        square(b, r, fill);
        // The triangle is drawn last with a white fill, over the inner edges of the three squares.
        p.setBrush(Qt::white);
        p.setPen(QPen(ink, 2));
        p.drawPolygon(QPolygonF{r, a, b});
        // An accent square of 12 pixels in the corner at r marks the right angle.
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(r.x() + 12, r.y()), QPointF(r.x() + 12, r.y() - 12));
        p.drawLine(QPointF(r.x(), r.y() - 12), QPointF(r.x() + 12, r.y() - 12));
    }
    return image;
}

// Puts `image` as a picture at the end of the question text.
void AddFigure(TTavObj* question, const QImage& image)
{
    // Loads the question text already stored under frag into a new rich-edit window, inserts the
    // picture at the very end, and saves the text back. frag must therefore be written before this
    // call.
    TRichEditObject picture = StaticPictureObject(image);
    auto window = RichEditWindow();
    LoadFullTextIntoMemo(*window, question, Keys::frag);
    int end = window->GetTextLength();
    window->SetSelection(end, end);
    window->InsertObject(picture);
    SaveFullTextFromMemo(*window, question, Keys::frag, false);
}

// Creates the catalog, sets the root texts and four domains, then builds the G/T/F tree from
// Content with numbers from 1. Every question gets grad, berx, revs, a frag text with its figure
// if there is one, and an antw text.
void WriteCatalog(const std::string& fileName)
{
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* root = file->Root;
    SetText(root, Keys::titl, "Beispielkatalog: Mathematik, Biologie, Erdkunde");
    SetText(root, Keys::kmnt, "Ein kleiner Fragenkatalog zum Kennenlernen von Quorvat.");
    SetText(root, Keys::cprt, "Quorvat-Beispieldaten, frei verwendbar");
    // One letter per domain, in the order of the enum bits and of the keys bera + j.
    ObjSetString(root, Keys::berz, TStoredText::FromBytes("GATM"));
    for (int j = 0; j < 4; ++j)
        SetText(root, Keys::bera + TTavKey(j), DomainNames[j]);

    int areaNumber = 0;
    for (const TArea& a : Content()) {
        TTavObj* area = AddChild(root, MAKETYPE_NO('G', ++areaNumber));
        SetText(area, Keys::titl, a.Title);
        SetText(area, Keys::kmnt, a.Comment);
        int topicNumber = 0;
        for (const TTopic& t : a.Topics) {
            TTavObj* topic = AddChild(area, MAKETYPE_NO('T', ++topicNumber));
            SetText(topic, Keys::titl, t.Title);
            int questionNumber = 0;
            for (const TQuestion& q : t.Questions) {
                TTavObj* question = AddChild(topic, MAKETYPE_NO('F', ++questionNumber));
                SetText(question, Keys::titl, q.Title);
                ObjSetInteger(question, Keys::grad, q.Difficulty, 1);
                ObjSetInteger(question, Keys::berx, q.Domains, 0);
                ObjSetInteger(question, Keys::revs, q.State, 0);
                // A null image means this question has no figure.
                QImage figure = Figure(q.Title);
                std::vector<std::string> text = q.Question;
                // The empty last paragraph is where AddFigure puts the picture, so the figure sits
                // below the question text.
                if (!figure.isNull())
                    text.push_back(""); // the paragraph of the figure
                WriteDataBlock(AddChild(question, Keys::frag), RtfParagraphs(text), 200);
                if (!figure.isNull())
                    AddFigure(question, figure);
                WriteDataBlock(AddChild(question, Keys::antw), RtfParagraphs(q.Answer), 200);
            }
        }
    }
    // A fresh file, so that no backup of an earlier one is left beside it.
    std::filesystem::remove(fileName);
    file->SaveToFile(fileName, false);
}

} // namespace

// argv[1] names the catalog to write. An optional argv[2] names an exam collection written after
// it, because that collection references the catalog. Any std::exception ends the program with
// exit code 1 and its message.
int main(int argc, char** argv)
{
    // Drawing the figures needs the application object, not a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after the environment variable is set, so the offscreen platform is used. It must
    // exist before Figure paints and before any rich-edit window is made.
    QGuiApplication app(argc, argv);
    // The default is a path relative to the working directory.
    std::string name = argc > 1 ? argv[1] : "examples/Beispielkatalog.kat";
    try {
        WriteCatalog(name);
        if (argc > 2)
            WriteExamCollection(argv[2], name);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-example: %s\n", error.what());
        return 1;
    }
    return 0;
}
