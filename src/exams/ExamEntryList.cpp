/*
 * Builds and draws the list of an exam's or template's selection entries. SetupEntryList sets up
 * the columns, the delegate and the fixed widths. UpdateSelectionRow fills a row from the entry's
 * stored record and the catalog nodes it names, and stores a cell kind, type bits, badge indices
 * and the domain characters as item data. The delegate reads that data back to colour the text
 * columns and paint the icons and badges. Badge pixmaps come from a cache kept for the whole
 * process, keyed by domain characters and font height, and emptied when the application object is
 * destroyed.
 */
#include "exams/ExamEntryList.h"

#include "catalog/NodeViews.h"
#include "shell/Images.h"
#include "store/CatalogNodes.h"
#include "store/TavExam.h"
#include "support/Errors.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <map>
#include <memory>

namespace {

// The grey of unnamed domains and of badges that are not set.
const QColor BadgeGrey(232, 232, 232);

// Key of one badge list; ordered by height first, then by characters, which gives std::map the
// strict ordering it needs.
struct TCacheKey {
    QString Chars;
    int Height;
    bool operator<(const TCacheKey& other) const
    {
        return Height != other.Height ? Height < other.Height : Chars < other.Chars;
    }
};

std::map<TCacheKey, std::vector<QPixmap>>& Cache()
{
    static std::map<TCacheKey, std::vector<QPixmap>> cache;
    // The pictures go with the application, not after it.
    static bool hooked = false;
    // A call made before qApp exists leaves `hooked` false, so a later call still connects; the
    // lambda resets `hooked` so that a new application object would be hooked again.
    if (!hooked && qApp) {
        hooked = true;
        QObject::connect(qApp, &QObject::destroyed, [] {
            TDomainImagesCache::Clear();
            hooked = false;
        });
    }
    return cache;
}

QFont BadgeFont(int fontHeight)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    // The pixel size is never below 6, so the small heights the callers pass (font height minus 2)
    // still give a font that can be drawn.
    font.setPixelSize(std::max(6, fontHeight));
    return font;
}

QSize BadgeSize(int fontHeight)
{
    QFontMetrics metrics(BadgeFont(fontHeight));
    // Every badge and the placeholder share this size: one average character plus 6 pixels of
    // padding, e.g. 7 + 6 = 13 pixels wide, so the badges of a row line up.
    return {metrics.averageCharWidth() + 6, metrics.height()};
}

QPixmap Badge(QChar character, const QColor& background, const QColor& text, int fontHeight)
{
    QSize size = BadgeSize(fontHeight);
    QPixmap pixmap(size);
    pixmap.fill(background);
    QPainter p(&pixmap);
    p.setFont(BadgeFont(fontHeight));
    p.setPen(text);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QString(character));
    return pixmap;
}

QPixmap Placeholder(int fontHeight)
{
    QSize size = BadgeSize(fontHeight);
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The square's side is half the smaller badge side, and at least 3 pixels; e.g. 13×16 gives 6.
    // drawRect gets side - 1 because a one-pixel pen outline covers one pixel more than the given
    // width.
    int side = std::max(3, std::min(size.width(), size.height()) / 2);
    p.setPen(BadgeGrey.darker(110));
    p.drawRect((size.width() - side) / 2, (size.height() - side) / 2, side - 1, side - 1);
    return pixmap;
}

QString FromStored(const TStoredText& text)
{
    return QString::fromStdString(text.ToUtf8());
}

QString Caption(TTavObj* node)
{
    return QString::fromStdString(ObjDescription(node));
}

// Draws the type icons and the badges; the text columns draw themselves
// with the colour of their cell kind.
class TEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Text columns keep the base delegate and change only the colour and alignment; "Typ" and
    // "Bereiche" paint the row background with text and icon removed, then lay their pixmaps out
    // centred.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        int column = index.column();
        if (column != ecType && column != ecDomains) {
            QStyleOptionViewItem o(option);
            // The kind was stored by SetCell together with the text, so the colour always belongs
            // to the text shown.
            int kind = index.data(erCellKind).toInt();
            if (kind == ckFree)
                o.palette.setColor(QPalette::Text, QColor(128, 128, 128));
            else if (kind == ckDeleted)
                o.palette.setColor(QPalette::Text, QColor(255, 0, 0));
            if (column == ecGrade)
                o.displayAlignment = Qt::AlignCenter;
            QStyledItemDelegate::paint(painter, o, index);
            return;
        }
        // The background of the row (selected or not) without any text.
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        o.text.clear();
        o.icon = QIcon();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
        std::vector<QPixmap> pixmaps;
        if (column == ecType) {
            int bits = index.data(erTypeBits).toInt();
            qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
            // erTypeBits is 1 for a text question, 2 for multiple choice and 3 for an entry that
            // allows both; the last one shows both icons side by side.
            if (bits & 1)
                pixmaps.push_back(Images::ObjectPixmap(Images::Text, 0, ratio));
            if (bits & 2)
                pixmaps.push_back(Images::ObjectPixmap(Images::MultipleChoice, 0, ratio));
        } else {
            QVariantList badges = index.data(erBadges).toList();
            // These are the characters UpdateSelectionRow stored under UserRole + 13; with the
            // height they select the same cached list that the erBadges indices point into.
            QString chars = index.data(Qt::UserRole + 13).toString();
            // Font height minus 2 is the same height SetupEntryList and ColumnWidth use, so the
            // list built at setup is the one found here.
            int height = option.fontMetrics.height() - 2;
            const std::vector<QPixmap>& images = TDomainImagesCache::Images(chars, height);
            for (const QVariant& b : badges) {
                int i = b.toInt();
                // Indices outside the list are skipped rather than drawn.
                if (i >= 0 && size_t(i) < images.size())
                    pixmaps.push_back(images[size_t(i)]);
            }
        }
        int width = 0;
        for (const QPixmap& p : pixmaps)
            width += int(p.width() / p.devicePixelRatio()) + (column == ecDomains ? 1 : 0);
        // The strip is centred in the cell; when it is wider than the cell it starts at the cell's
        // left edge.
        int x = option.rect.x() + std::max(0, (option.rect.width() - width) / 2);
        for (const QPixmap& p : pixmaps) {
            int w = int(p.width() / p.devicePixelRatio());
            int h = int(p.height() / p.devicePixelRatio());
            painter->drawPixmap(QRect(x, option.rect.y() + (option.rect.height() - h) / 2, w, h),
                                p);
            x += w + (column == ecDomains ? 1 : 0);
        }
    }
};

// Sets the text and its TCellKind together, so the delegate's colour never belongs to an older
// text.
void SetCell(QTreeWidgetItem* item, int column, const QString& text, TCellKind kind)
{
    item->setText(column, text);
    item->setData(column, erCellKind, int(kind));
}

} // namespace

// ---------------------------------------------------------------- badges

const std::vector<QPixmap>& TDomainImagesCache::Images(const QString& chars, int fontHeight)
{
    // Returns the cached list, or builds four sets of n badges (grey, green, blue, red) followed
    // by one placeholder. Character j of set k is therefore at index j + k·n and the placeholder
    // at 4n. For "123" that is 13 images, and the blue '2' is at 1 + 2·3 = 7. The returned
    // reference stays valid across later insertions, because std::map never moves its nodes, but
    // Clear ends it.
    auto& cache = Cache();
    TCacheKey key{chars, fontHeight};
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    int n = int(chars.size());
    std::vector<QPixmap> images;
    images.reserve(size_t(4 * n + 1));
    const QColor backgrounds[4] = {BadgeGrey, QColor(0, 255, 0), QColor(0, 0, 255),
                                   QColor(255, 0, 0)};
    // White text on grey, blue and red; black text on the green background.
    const QColor texts[4] = {Qt::white, Qt::black, Qt::white, Qt::white};
    for (int set = 0; set < 4; ++set)
        for (QChar c : chars)
            images.push_back(Badge(c, backgrounds[set], texts[set], fontHeight));
    images.push_back(Placeholder(fontHeight));
    return cache.emplace(key, std::move(images)).first->second;
}

const std::vector<QPixmap>* TDomainImagesCache::Find(const QString& chars, int fontHeight)
{
    auto& cache = Cache();
    // An empty string matches the first cached list of that height in key order, whatever its
    // characters; ColumnWidth uses this only to measure a badge. Returns null when no list of that
    // height exists.
    if (chars.isEmpty()) {
        for (auto& [key, images] : cache)
            if (key.Height == fontHeight)
                return &images;
        return nullptr;
    }
    auto it = cache.find(TCacheKey{chars, fontHeight});
    return it == cache.end() ? nullptr : &it->second;
}

int TDomainImagesCache::ColumnWidth(const QFont& font)
{
    QFontMetrics metrics(font);
    int height = metrics.height() - 2;
    // The width is 16 badge widths plus 15 pixels, e.g. 16 × 13 + 15 = 223. Without a cached list
    // of that height, it falls back to 16 advances of 'W' plus 111.
    if (const std::vector<QPixmap>* images = Find({}, height); images && !images->empty())
        return 16 * int(images->front().width() / images->front().devicePixelRatio()) + 15;
    return 16 * metrics.horizontalAdvance(QLatin1Char('W')) + 111;
}

void TDomainImagesCache::Clear()
{
    // Ends every reference that Images returned before.
    Cache().clear();
}

// ---------------------------------------------------------------- columns

void SetupEntryList(TNodeView* list)
{
    // The captions follow the order of TEntryColumn.
    list->setColumnCount(ecCount);
    list->setHeaderHidden(false);
    list->setHeaderLabels({QStringLiteral("Nr."), QStringLiteral("Katalog"),
                           QStringLiteral("Fachgebiet"), QStringLiteral("Thema"),
                           QStringLiteral("Aufgabe"), QStringLiteral("Typ"), QStringLiteral("Grad"),
                           QStringLiteral("Bereiche")});
    QHeaderView* header = list->header();
    // The last section is not stretched and sections cannot be moved, so the visual order of the
    // columns stays that of TEntryColumn.
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    for (int c : {ecType, ecGrade})
        list->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    // The delegate is parented to the list, so the list deletes it.
    list->setItemDelegate(new TEntryDelegate(list));
    list->setAllColumnsShowFocus(true);
    // The badges need the cache of the list's font before the widths.
    TDomainImagesCache::Images(QStringLiteral("123456789ABCDEFG"),
                               QFontMetrics(list->font()).height() - 2);
    // The widths come first, then the resize modes; the fixed columns cannot be resized by the
    // user.
    std::vector<int> widths = DefaultEntryColumnWidths(list);
    for (int c = 0; c < ecCount; ++c) {
        list->setColumnWidth(c, widths[size_t(c)]);
        header->setSectionResizeMode(c, IsFixedEntryColumn(c) ? QHeaderView::Fixed
                                                              : QHeaderView::Interactive);
    }
}

bool IsFixedEntryColumn(int column)
{
    // "Nr.", "Typ", "Grad" and "Bereiche" are fixed; "Katalog", "Fachgebiet", "Thema" and
    // "Aufgabe" are interactive.
    return column == ecNumber || column == ecType || column == ecGrade || column == ecDomains;
}

std::vector<int> DefaultEntryColumnWidths(const TNodeView* list)
{
    QFontMetrics metrics(list->font());
    const int image = 16;
    // Text columns get 152 pixels scaled by the logical DPI over 96, e.g. 228 at 144 DPI. "Nr."
    // fits "1999" plus a 16-pixel image and 8 pixels. Every column is then widened to at least its
    // header caption plus 8 scaled pixels.
    double scale = list->logicalDpiX() / 96.0;
    std::vector<int> widths(ecCount);
    widths[ecNumber] = metrics.horizontalAdvance(QStringLiteral("1999")) + image + 8;
    widths[ecType] = 2 * image;
    widths[ecGrade] = metrics.horizontalAdvance(QStringLiteral(" 99-99 "));
    widths[ecDomains] = TDomainImagesCache::ColumnWidth(list->font());
    for (int c = ecCatalog; c <= ecQuestion; ++c)
        widths[size_t(c)] = int(152 * scale);
    QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; c < ecCount; ++c)
        widths[size_t(c)] = std::max(widths[size_t(c)],
                                     metrics.horizontalAdvance(header->text(c)) + int(8 * scale));
    return widths;
}

// ---------------------------------------------------------------- rows

void UpdateSelectionRow(QTreeWidgetItem* item, TTavObj* entry, bool templateList)
{
    // All columns right of the caption are cleared first. A row whose record is too short, or
    // whose catalog is missing, therefore shows empty cells rather than the texts of an earlier
    // fill.
    if (!item || !entry)
        return;
    for (int c = ecCatalog; c < ecCount; ++c)
        SetCell(item, c, {}, ckNormal);
    item->setData(ecType, erTypeBits, 0);
    item->setData(ecDomains, erBadges, QVariant());
    // Entry captions are positions, not titles: never italic.
    QFont font = item->font(ecNumber);
    font.setItalic(false);
    item->setFont(ecNumber, font);
    // An entry shorter than ExamSelectionSize cannot hold a record; its cells stay empty and its
    // icon is left as it was.
    if (entry->GetSize() < ExamSelectionSize)
        return;
    TExamSelection record = ReadExamSelection(entry);
    TTavExam* exam = ExamOf(entry);
    TTavFile* catalog = exam ? exam->GetCatalog(record.Catalog) : nullptr;
    // A catalog that is unknown, or has no root, empties the cells and removes the icon.
    if (!catalog || !catalog->Root) {
        item->setIcon(0, QIcon());
        return;
    }
    SetCell(item, ecCatalog, QString::fromStdString(catalog->ShortName()), ckNormal);
    TTavObj* root = catalog->Root;
    TTavObj* question = nullptr;
    // Area, topic and question: "<frei>" from the first open field on,
    // a missing node in red and nothing right of it.
    const uint16_t fields[3] = {record.Area, record.Topic, record.Question};
    const char letters[3] = {'G', 'T', 'F'};
    const char* deleted[3] = {"[Fachgebiet wurde gelöscht]", "[Thema wurde gelöscht]",
                              "[Aufgabe wurde gelöscht]"};
    TTavObj* node = root;
    int deepest = 0;
    // Walks root → area → topic → question with child keys built from 'G', 'T' and 'F' and the
    // number with the NodeNumberMask applied. A zero area or topic puts "<frei>" in grey into that
    // column and every deeper one; e.g. area 3 with topic 0 gives the area caption, then "<frei>"
    // under "Thema" and "Aufgabe". A zero question leaves its column empty. A missing child puts
    // the red text into its own column only and sets node to null, which removes the icon.
    for (int level = 0; level < 3; ++level) {
        int number = fields[level] & NodeNumberMask;
        if (number == 0) {
            if (level < 2)
                for (int c = level; c < 3; ++c)
                    SetCell(item, ecArea + c, QStringLiteral("<frei>"), ckFree);
            break;
        }
        TTavObj* child = Child(node, MAKETYPE_NO(letters[level], number));
        if (!child) {
            SetCell(item, ecArea + level, QString::fromUtf8(deleted[level]), ckDeleted);
            node = nullptr;
            break;
        }
        SetCell(item, ecArea + level, Caption(child), ckNormal);
        node = child;
        // Counts the levels that were found; it stays 0 when the area is open.
        deepest = level + 1;
        if (level == 2)
            question = child;
    }
    // The row's image is that of the deepest node the record names.
    TTavObj* shown = node ? node : nullptr;
    // With an open area, node is still the root, so the root's image is used; otherwise the image
    // is that of the deepest node found.
    int image = shown ? ObjImageIndex(shown, true) : -1;
    if (deepest == 0 && shown)
        image = ObjImageIndex(root, true);
    item->setIcon(0, image >= 0 ? Images::ObjectIcon(image) : QIcon());

    // A named question sets type and grade itself: "M" when it has an mcls child, else "T", and
    // the grad value, which defaults to 1. Without a question, the record's allowed types and its
    // difficulty range "from-to" are shown.
    if (question) {
        bool mc = HasChild(question, Keys::mcls);
        SetCell(item, ecType, mc ? QStringLiteral("M") : QStringLiteral("T"), ckNormal);
        item->setData(ecType, erTypeBits, mc ? 2 : 1);
        SetCell(item, ecGrade, QString::number(ObjGetInteger(question, Keys::grad, 1)), ckNormal);
    } else {
        SetCell(item, ecType, QStringLiteral("MT"), ckNormal);
        item->setData(ecType, erTypeBits, record.Types & 3);
        SetCell(item, ecGrade,
                QString::fromStdString(AlignInt(record.DifficultyFrom, 2) + "-" +
                                       AlignInt(record.DifficultyTo, 2)),
                ckNormal);
    }

    QString chars = FromStored(GetDomainChars(root, 3, 0xFFFF));
    SetCell(item, ecDomains, chars, ckNormal);
    // The required set is the question's berx value when a question is named, else the record's
    // DomainsRequired; only records without a question can exclude domains.
    uint32_t required =
        question ? uint32_t(ObjGetInteger(question, Keys::berx, 0)) : record.DomainsRequired;
    uint32_t excluded = question ? 0 : record.DomainsExcluded;
    int n = int(chars.size());
    QVariantList badges;
    // Each of at most 16 characters picks its image. A required domain takes the green set in a
    // template and the blue set in an exam, an excluded one takes the red set, '?' takes the
    // placeholder, and any other domain takes grey. Required wins over excluded. For example, with
    // n = 16, a required domain 2 in an exam gets 2 + 32 = 34.
    for (int j = 0; j < std::min(n, 16); ++j) {
        int index = j;
        if (required & (1u << j))
            index = j + (templateList ? n : 2 * n);
        else if (excluded & (1u << j))
            index = j + 3 * n;
        else if (chars[j] == QLatin1Char('?'))
            index = 4 * n;
        badges.append(index);
    }
    item->setData(ecDomains, erBadges, badges);
    // Stored so the delegate asks the cache for the same list that the indices were computed for.
    item->setData(ecDomains, Qt::UserRole + 13, chars);
}

void UpdateSelectionRows(TNodeView* list, bool templateList)
{
    // Only top-level items are visited. UpdateSelectionRow runs after UpdateListItem, so its cells
    // and its non-italic caption font are what remain.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        TTavObj* node = ItemNode(item);
        if (IsSelectionEntry(node)) {
            UpdateListItem(item, node);
            UpdateSelectionRow(item, node, templateList);
        }
    }
}
