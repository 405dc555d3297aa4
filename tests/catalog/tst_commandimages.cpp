// The command pictures: every named menu image is drawn and differs from the
// others, the formatting bar shows pictures only (captions as tooltips) and
// fits one row of a 1280 pixel wide window, and the sound and video
// drop-downs of the catalog bar show theirs.

#include "CatalogTestUtil.h"

#include "catalog/CatalogEditor.h"
#include "shell/Images.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "support/UserInteraction.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

namespace {

// Renders the icon at a logical size of 16×16 with device pixel ratio dpr (32×32 pixels at dpr 2),
// converted to ARGB32, so that pixels and raw bytes of different icons can be compared in one
// format.
QImage Picture(const QIcon& icon, qreal dpr)
{
    return icon.pixmap(QSize(16, 16), dpr).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts pixels whose alpha is above 128; a blank or faint icon therefore scores low.
int InkPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

// The menu image indices that must each render, carry enough ink and differ from every other
// entry.
const int NamedImages[] = {
    Images::miNew,
    Images::miOpen,
    Images::miSave,
    Images::miClose,
    Images::miPrint,
    Images::miUndo,
    Images::miRedo,
    Images::miCut,
    Images::miCopy,
    Images::miPaste,
    Images::miSaveAll,
    Images::miProperties,
    Images::miAdd,
    Images::miRemove,
    Images::miDuplicate,
    Images::miMoveToTop,
    Images::miMoveUp,
    Images::miMoveDown,
    Images::miMoveToEnd,
    Images::miLevel1,
    Images::miLevel2,
    Images::miLevel3,
    Images::miSetMarker,
    Images::miClearMarker,
    Images::miClearRevision,
    Images::miBold,
    Images::miItalics,
    Images::miUnderline,
    Images::miSubscript,
    Images::miSuperscript,
    Images::miAlignLeft,
    Images::miAlignCentered,
    Images::miAlignRight,
    Images::miAlignJustified,
    Images::miIncreaseIndent,
    Images::miDecreaseIndent,
    Images::miBullets,
    Images::miNumbering,
    Images::miSetRevision,
    Images::miInsertPicture,
    Images::miInsertSymbol,
    Images::miUndoText,
    Images::miRedoText,
    Images::miSaveText,
    Images::miCamera,
    Images::miMicrophone,
    Images::miMultipleChoice,
    Images::miSpellCheck,
    Images::miSearch,
    Images::miStrikeOut,
    Images::miInsertFile,
    Images::miInsertObject,
};

} // namespace

// Tests the command pictures on a catalog window opened from a copy of the sample; each slot gets
// its own copy.
class TestCommandImages : public QObject {
    Q_OBJECT

private:
    TSettingsFolder FSettings;
    QTemporaryDir FDir;
    std::unique_ptr<TScriptedInteraction> FUi;
    TTavFileRef FRef;
    TCatalogEditor* FEditor = nullptr;

    // Looks up a toolbar of the window by object name; the result is null if there is none.
    QToolBar* Bar(const char* name) const
    {
        return FEditor->findChild<QToolBar*>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        // The application stays running when its last window closes, and the quit handler does
        // nothing, so closing the window in cleanup does not end the test run.
        qApp->setQuitOnLastWindowClosed(false);
        RegisterDocumentClasses();
        RegisterCatalogEditor();
        SetQuitHandler([] {});
    }

    void init()
    {
        StartQuorvat({});
        FUi = std::make_unique<TScriptedInteraction>();
        SetUserInteraction(FUi.get());
        // Copies the sample into the temporary folder; an empty path means the copy failed.
        QString path = CopySample(FDir.path());
        QVERIFY(!path.isEmpty());
        FRef = OpenTavFile(path, true);
        QVERIFY(FRef);
        // The catalog window is the editor of the opened file.
        FEditor = dynamic_cast<TCatalogEditor*>(FRef->GetFile()->FindEditor());
        QVERIFY(FEditor);
    }

    void cleanup()
    {
        FEditor = nullptr;
        FRef.reset();
        EndQuorvat();
        SetUserInteraction(nullptr);
        // Any message shown during the test fails it.
        QVERIFY(FUi->Messages.empty());
        FUi.reset();
    }

    void namedImagesAreDrawnAndTellApart()
    {
        // Maps the raw bytes of each 32×32 rendering to the index that produced it.
        QHash<QByteArray, int> seen;
        for (int index : NamedImages) {
            QIcon icon = Images::MenuIcon(index);
            QVERIFY2(!icon.isNull(), qPrintable(QString::number(index)));
            for (qreal dpr : {1.0, 2.0}) {
                QImage image = Picture(icon, dpr);
                QCOMPARE(image.size(), QSize(16, 16) * dpr);
                // The ink threshold grows with the pixel area: at least 12 pixels at dpr 1 and 48
                // at dpr 2.
                QVERIFY2(InkPixels(image) >= 12 * dpr * dpr, qPrintable(QString::number(index)));
            }
            QImage sharp = Picture(icon, 2.0);
            // Comparing raw bytes works because Picture always returns ARGB32 of the same size;
            // two identical icons collide here, and the message names both indices.
            QByteArray bytes(reinterpret_cast<const char*>(sharp.constBits()),
                             int(sharp.sizeInBytes()));
            QVERIFY2(
                !seen.contains(bytes),
                qPrintable(QStringLiteral("%1 looks like %2").arg(index).arg(seen.value(bytes))));
            seen.insert(bytes, index);
        }
    }

    void formattingBarShowsPicturesWithCaptionsAsTooltips()
    {
        QToolBar* bar = Bar("FormattingBar");
        QVERIFY(bar);
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        int buttons = 0;
        for (QAction* action : bar->actions()) {
            // Separators and widget actions have no picture button of their own, so they are
            // skipped and not counted.
            if (action->isSeparator() || qobject_cast<QWidgetAction*>(action))
                continue;
            QString name = action->text();
            QVERIFY2(!action->icon().isNull(), qPrintable(name));
            QString caption = name;
            // The tooltip must equal the caption with its '&' accelerator marks removed, e.g.
            // "&Fett" gives "Fett".
            caption.remove(QLatin1Char('&'));
            QCOMPARE(action->toolTip(), caption);
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
            QVERIFY2(button, qPrintable(name));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
            ++buttons;
        }
        // At least 15 picture buttons must have passed the checks.
        QVERIFY(buttons >= 15);
    }

    void formattingBarFitsOneRowAt1280()
    {
        // The window has to be exposed before the toolbar is laid out at its real width.
        FEditor->resize(1280, 900);
        FEditor->show();
        QVERIFY(QTest::qWaitForWindowExposed(FEditor));
        QToolBar* bar = Bar("FormattingBar");
        QVERIFY(bar->isVisible());
        QTRY_COMPARE(FEditor->width(), 1280);
        // Qt's extension button; it shows only when the toolbar's actions overflow, so while it
        // stays hidden every action fits on one row.
        auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(more);
        // Waits until the toolbar has taken the window's width before checking the overflow.
        QTRY_VERIFY(bar->width() > 1000);
        QVERIFY(!more->isVisible());
        for (QAction* action : bar->actions())
            if (action->isVisible() && !action->isSeparator())
                QVERIFY2(bar->widgetForAction(action)->isVisible(), qPrintable(action->text()));
    }

    void soundAndVideoDropDownsShowTheirPictures_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("image");
        QTest::addColumn<QString>("tooltip");
        // Each row gives the drop-down button's object name in CatalogBar, the menu image it
        // should show, and its tooltip.
        QTest::newRow("Klang") << "AudioMenuButton" << int(Images::miMicrophone) << "Klang";
        QTest::newRow("Video") << "VideoMenuButton" << int(Images::miCamera) << "Video";
    }

    void soundAndVideoDropDownsShowTheirPictures()
    {
        QFETCH(QString, button);
        QFETCH(int, image);
        QFETCH(QString, tooltip);
        auto* tool = Bar("CatalogBar")->findChild<QToolButton*>(button);
        QVERIFY(tool);
        QVERIFY(!tool->icon().isNull());
        // The button's picture must match the named menu image pixel for pixel at dpr 2.
        QCOMPARE(Picture(tool->icon(), 2.0), Picture(Images::MenuIcon(image), 2.0));
        QCOMPARE(tool->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(tool->toolTip(), tooltip);
    }
};

QTEST_MAIN(TestCommandImages)
#include "tst_commandimages.moc"
