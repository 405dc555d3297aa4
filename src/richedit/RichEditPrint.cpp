#include "richedit/RichEditPrint.h"

#include "richedit/PictureDrawing.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

#include "richedit/RichTextProperties.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The layout runs at ten times the resolution of the document's units, so
// that font metrics rounded to whole layout pixels add no visible error.
constexpr double LayoutDpi = 960;
constexpr double UnitScale = LayoutDpi / 96;
constexpr double ScriptSize = 0.58;
constexpr double SuperRaise = 33;
constexpr double SubLower = -8;

// Sub- and superscript runs at their size and offset: an explicit size and
// baseline offset in place of Qt's own reduction.
void SetScripts(QTextDocument& document, QTextBlock block)
{
    QTextCursor cursor(&document);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        QTextFragment fragment = it.fragment();
        QTextCharFormat f = fragment.charFormat();
        auto align = f.verticalAlignment();
        if (align != QTextCharFormat::AlignSuperScript && align != QTextCharFormat::AlignSubScript)
            continue;
        double points =
            f.fontPointSize() > 0 ? f.fontPointSize() : document.defaultFont().pointSizeF();
        f.setVerticalAlignment(QTextCharFormat::AlignNormal);
        f.setFontPointSize(points * ScriptSize);
        // the offset counts in the reduced size
        f.setBaselineOffset((align == QTextCharFormat::AlignSuperScript ? SuperRaise : SubLower) /
                            ScriptSize);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(f);
    }
}

QPaintDevice* LayoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        int dpm = int(std::lround(LayoutDpi / 0.0254));
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        return image;
    }();
    return &device;
}

// The leaders of the paragraph's tab stops (twips, leader kind) from the
// stored "pos,align,leader;" list.
std::vector<std::pair<double, int>> TabLeaders(const QTextBlockFormat& f)
{
    std::vector<std::pair<double, int>> stops;
    const QStringList entries = f.stringProperty(RichText::TabStops).split(QLatin1Char(';'));
    for (const QString& entry : entries) {
        QStringList parts = entry.split(QLatin1Char(','));
        if (parts.size() == 3)
            stops.emplace_back(parts[0].toDouble(), parts[2].toInt());
    }
    return stops;
}

// Qt draws no tab leaders: the dots, hyphens, lines or equal signs between
// the text before a tab and the text at its stop.
void DrawTabLeaders(QPainter& painter, const QTextDocument& document, const QRectF& clip)
{
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        QTextLayout* layout = b.layout();
        if (!layout || !b.blockFormat().hasProperty(RichText::TabStops))
            continue;
        std::vector<std::pair<double, int>> stops = TabLeaders(b.blockFormat());
        if (std::none_of(stops.begin(), stops.end(), [](auto& s) { return s.second != 0; }))
            continue;
        QPointF origin = layout->position();
        QString text = b.text();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            int from = fragment.position() - b.position();
            for (int i = from; i < from + fragment.length(); ++i) {
                if (text[i] != QLatin1Char('\t'))
                    continue;
                QTextLine line = layout->lineForTextPosition(i);
                if (!line.isValid())
                    continue;
                double x1 = line.cursorToX(i), x2 = line.cursorToX(i + 1);
                // the stop the tab reaches: the first at or after its end
                int leader = 0;
                for (auto& [pos, kind] : stops) {
                    if (pos / 15 * UnitScale >= x2 - UnitScale) {
                        leader = kind;
                        break;
                    }
                }
                double baseline = origin.y() + line.y() + line.ascent();
                if (leader == 0 || !clip.intersects(QRectF(origin.x() + x1, origin.y() + line.y(),
                                                           x2 - x1, line.height())))
                    continue;
                QFont font(fragment.charFormat().font(), LayoutDevice());
                QFontMetricsF fm(font);
                painter.save();
                painter.setPen(fragment.charFormat().foreground().color());
                double left = origin.x() + x1 + fm.horizontalAdvance(QLatin1Char(' ')) / 2;
                double right = origin.x() + x2 - fm.horizontalAdvance(QLatin1Char(' ')) / 2;
                if (leader == 3 || leader == 4) {
                    // underline or thick line
                    double width = fm.lineWidth() * (leader == 4 ? 2.5 : 1);
                    painter.setPen(QPen(painter.pen().color(), width));
                    double y = baseline + fm.underlinePos();
                    painter.drawLine(QPointF(left, y), QPointF(right, y));
                } else {
                    QChar c = leader == 1   ? QLatin1Char('.')
                              : leader == 2 ? QLatin1Char('-')
                                            : QLatin1Char('=');
                    double advance = fm.horizontalAdvance(c);
                    if (advance <= 0)
                        advance = 1;
                    // on a grid, so that leaders of neighbouring lines line up
                    double x = std::ceil(left / advance) * advance;
                    QString run;
                    int count = int((right - x) / advance);
                    if (count > 0) {
                        run.fill(c, count);
                        painter.setFont(font);
                        painter.drawText(QPointF(x, baseline), run);
                    }
                }
                painter.restore();
            }
        }
    }
}

// Qt draws one thin line for every underline: a double underline gets its
// second line, a thick one its width.
void DrawUnderlines(QPainter& painter, const QTextDocument& document, const QRectF& clip)
{
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        QTextLayout* layout = b.layout();
        if (!layout)
            continue;
        QPointF origin = layout->position();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            QTextCharFormat f = fragment.charFormat();
            int kind = f.intProperty(RichText::UnderlineKind);
            if (kind != RichText::ulDouble && kind != RichText::ulThick)
                continue;
            QFontMetricsF fm(QFont(f.font(), LayoutDevice()));
            int from = fragment.position() - b.position(), to = from + fragment.length();
            for (int l = 0; l < layout->lineCount(); ++l) {
                QTextLine line = layout->lineAt(l);
                int start = std::max(from, line.textStart());
                int end = std::min(to, line.textStart() + line.textLength());
                if (start >= end)
                    continue;
                double x1 = origin.x() + line.cursorToX(start);
                double x2 = origin.x() + line.cursorToX(end);
                double y = origin.y() + line.y() + line.ascent() + fm.underlinePos();
                if (!clip.intersects(QRectF(x1, origin.y() + line.y(), x2 - x1, line.height())))
                    continue;
                painter.save();
                QColor color = f.hasProperty(QTextFormat::TextUnderlineColor)
                                   ? f.underlineColor()
                                   : f.foreground().color();
                double width = std::max(fm.lineWidth(), 1.0);
                if (kind == RichText::ulThick) {
                    painter.setPen(QPen(color, width * 2));
                    painter.drawLine(QPointF(x1, y + width / 2), QPointF(x2, y + width / 2));
                } else {
                    painter.setPen(QPen(color, width));
                    painter.drawLine(QPointF(x1, y + 2 * width), QPointF(x2, y + 2 * width));
                }
                painter.restore();
            }
        }
    }
}

// The number or bullet of a list paragraph as the word processors show it:
// text at the first-line indent, then a tab to the text.
void ListMarkerAsText(QTextBlock block, const QString& marker)
{
    QTextCharFormat format =
        block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
    format.setAnchor(false);
    format.clearProperty(QTextFormat::AnchorHref);
    block.textList()->remove(block);
    QTextCursor cursor(block);
    cursor.insertText(marker + QLatin1Char('\t'), format);
}

} // namespace

QTextDocument* CloneForDevice(const QTextDocument& document)
{
    QTextDocument* clone = document.clone();
    clone->setUseDesignMetrics(true);
    // fonts, tab stops and pictures resolved at the layout's resolution
    clone->documentLayout()->setPaintDevice(LayoutDevice());
    // pictures on paper as vectors and lossless bitmaps, as in the original
    InstallPictureDrawing(*clone);
    // the numbers before any paragraph leaves its list
    std::vector<std::pair<int, QString>> markers;
    for (QTextBlock b = clone->begin(); b.isValid(); b = b.next())
        if (b.textList())
            markers.emplace_back(b.blockNumber(), ListItemText(b));
    QTextCursor cursor(clone);
    cursor.beginEditBlock();
    size_t nextMarker = 0;
    double previousAfter = 0;
    for (QTextBlock b = clone->begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        double after = f.bottomMargin();
        // Qt lets the larger of two neighbouring spaces win; they add up.
        // Qt scales spacing and line heights to the layout's resolution
        // itself, but not the indents.
        f.setTopMargin(f.topMargin() + previousAfter);
        f.setLeftMargin(f.leftMargin() * UnitScale);
        f.setRightMargin(f.rightMargin() * UnitScale);
        f.setTextIndent(f.textIndent() * UnitScale);
        cursor.setPosition(b.position());
        cursor.setBlockFormat(f);
        previousAfter = after;
        SetScripts(*clone, b);
        if (nextMarker < markers.size() && markers[nextMarker].first == b.blockNumber())
            ListMarkerAsText(b, markers[nextMarker++].second);
    }
    cursor.endEditBlock();
    return clone;
}

double RichTextLayoutDpi()
{
    return LayoutDpi;
}

void DrawLaidOutRichText(QPainter& painter, const QTextDocument& clone, const QRectF& clip)
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    painter.setClipRect(clip);
    clone.documentLayout()->draw(&painter, context);
    DrawTabLeaders(painter, clone, clip);
    DrawUnderlines(painter, clone, clip);
}

int PrintRichText(const QTextDocument& document, QPagedPaintDevice& device,
                  const QMarginsF& marginsMm)
{
    std::unique_ptr<QTextDocument> clone(CloneForDevice(document));
    double scale = device.logicalDpiX() / LayoutDpi;
    QSizeF pagePt = device.pageLayout().fullRectPoints().size();
    QSizeF page(pagePt.width() * LayoutDpi / 72, pagePt.height() * LayoutDpi / 72);
    // Qt scales frame margins to the layout's resolution itself
    auto mm = [](double v) { return v * 96 / 25.4; };
    QTextFrameFormat frame = clone->rootFrame()->frameFormat();
    frame.setLeftMargin(mm(marginsMm.left()));
    frame.setRightMargin(mm(marginsMm.right()));
    frame.setTopMargin(mm(marginsMm.top()));
    frame.setBottomMargin(mm(marginsMm.bottom()));
    frame.setPadding(0);
    frame.setBorder(0);
    clone->rootFrame()->setFrameFormat(frame);
    clone->setPageSize(page);
    int pages = clone->pageCount();
    QPainter painter(&device);
    if (!painter.isActive())
        return 0;
    // the device's origin is its printable area, the layout's the sheet
    QRectF paintRect = device.pageLayout().paintRectPixels(device.logicalDpiX());
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device.newPage();
        painter.save();
        painter.translate(-paintRect.left(), -paintRect.top());
        painter.scale(scale, device.logicalDpiY() / LayoutDpi);
        painter.translate(0, -i * page.height());
        DrawLaidOutRichText(painter, *clone,
                            QRectF(0, i * page.height(), page.width(), page.height()));
        painter.restore();
    }
    painter.end();
    return pages;
}
