// Pasting HTML of other programs into a text pane, through the plain paste
// and through "Inhalte einfügen": nothing the HTML names is opened (style
// sheets, pictures, backgrounds), pictures given inline are kept.

#include "shell/RichEditControl.h"
#include "textedit/PasteSpecialDialog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

class TPane : public TRichEditControl {
public:
    using TRichEditControl::insertFromMimeData;
};

QString Replace(QString text, const QTemporaryDir& dir)
{
    text.replace(QStringLiteral("URL"), QUrl::fromLocalFile(dir.path()).toString());
    text.replace(QStringLiteral("ABS"), dir.path());
    return text;
}

// Drains the non-blocking inotify descriptor and returns the number of events queued since the
// last call. The read fails once the queue is empty, and that ends the loop.
int CountOpened(int watch)
{
    int count = 0;
    // The alignment lets each record be read in place as an inotify_event. Each record is the
    // header plus `len` name bytes, which is the amount p advances by.
    alignas(inotify_event) char buffer[8192];
    ssize_t n;
    while ((n = ::read(watch, buffer, sizeof buffer)) > 0)
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            // Only events that carry a name are counted, meaning files inside the folder; an event
            // on the watched folder itself has len 0.
            count += event->len ? 1 : 0;
            p += sizeof(inotify_event) + event->len;
        }
    return count;
}

} // namespace

class TstPaste : public QObject {
    Q_OBJECT

private slots:
    void HtmlPasteOpensNothing();
};

void TstPaste::HtmlPasteOpensNothing()
{
    QTemporaryDir dir;
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The marker files sit in the watched folder, so any open or read of them by the pane shows up
    // as an event.
    red.save(dir.filePath(QStringLiteral("marker.png")), "PNG");
    QFile css(dir.filePath(QStringLiteral("marker.css")));
    QVERIFY(css.open(QIODevice::WriteOnly));
    css.write("p { color: red }");
    css.close();
    // The watch starts after the markers are written, so writing them is not counted.
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, dir.path().toUtf8().constData(), IN_OPEN | IN_ACCESS);
    QString oldFolder = QDir::currentPath();
    // The folder becomes the current directory, so the relative "marker.png" in the last case
    // resolves inside the watch as well.
    QDir::setCurrent(dir.path());

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(Qt::green);
    green.save(&buffer, "PNG");
    // The markers are named through a link element, @import, a CSS background, a table background
    // and three img forms: absolute path, relative name and file URL.
    const QString cases[] = {
        QStringLiteral("<p>a</p><link rel=stylesheet href=URL/marker.css>"),
        QStringLiteral("<style>@import url(URL/marker.css);</style><p>a</p>"),
        QStringLiteral("<p style=\"background-image:url(URL/marker.png)\">a</p>"),
        QStringLiteral("<table background=ABS/marker.png><tr><td>a</td></tr></table>"),
        QStringLiteral("<p>a<img src=ABS/marker.png><img src=marker.png>"
                       "<img src=URL/marker.png></p>"),
    };
    // Way 0 is the plain paste; way 1 goes through PasteAs with the HTML form.
    for (int way = 0; way < 2; ++way)
        for (const QString& c : cases) {
            TPane pane;
            pane.resize(300, 200);
            QMimeData data;
            data.setHtml(Replace(c, dir));
            if (way == 0)
                pane.insertFromMimeData(&data);
            else
                QVERIFY(PasteAs(&pane, &data, TPasteForm::Html));
            pane.grab(); // lays out and draws what was pasted
            // The count covers only this case, because the previous check drained the queue.
            QCOMPARE(CountOpened(watch), 0);
            QVERIFY2(pane.toPlainText().contains(QLatin1Char('a')), qPrintable(pane.toHtml() + c));
            // No object replacement character means no picture placeholder was inserted for the
            // named files.
            QVERIFY(!pane.toPlainText().contains(QChar::ObjectReplacementCharacter));
        }

    // A picture given inline is pasted as a picture.
    TPane pane;
    // The green PNG from above is inlined as a data URL; it should become exactly one picture.
    QMimeData data;
    data.setHtml(QStringLiteral("<p>b<img src=\"data:image/png;base64,") +
                 QString::fromLatin1(png.toBase64()) + QStringLiteral("\"></p>"));
    pane.insertFromMimeData(&data);
    QCOMPARE(pane.toPlainText().count(QChar::ObjectReplacementCharacter), 1);

    QDir::setCurrent(oldFolder);
    ::close(watch);
}

QTEST_MAIN(TstPaste)
#include "tst_paste.moc"
