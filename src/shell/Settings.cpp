/*
 * Keeps typed per-user settings in an INI file through QSettings with a custom format. ReadIni
 * parses the file into a flat map of "section/name" keys, each holding an int or a string, and
 * WriteIni groups that map back into sections. TSettings opens one QSettings lazily under the
 * current company and application names, and drops it when either name changes so that the next
 * access reopens it. Its typed readers and writers convert between the two value kinds, and
 * AppSettings hands out one shared instance.
 */
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QIODevice>
#include <QStandardPaths>

#include <map>

namespace {

// Wraps the text in double quotes and escapes backslash, quote, newline, carriage return and tab;
// for example a"b becomes "a\"b", which Unescape turns back into a"b.
QString Escape(const QString& text)
{
    QString result;
    result.reserve(text.size() + 2);
    result += QLatin1Char('"');
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            result += QLatin1String("\\\\");
            break;
        case '"':
            result += QLatin1String("\\\"");
            break;
        case '\n':
            result += QLatin1String("\\n");
            break;
        case '\r':
            result += QLatin1String("\\r");
            break;
        case '\t':
            result += QLatin1String("\\t");
            break;
        default:
            result += c;
        }
    }
    result += QLatin1Char('"');
    return result;
}

// The text between the quotes of `raw` (which starts with a quote).
QString Unescape(const QString& raw)
{
    QString result;
    for (qsizetype i = 1; i < raw.size(); ++i) {
        QChar c = raw[i];
        if (c == QLatin1Char('"'))
            break;
        if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            QChar e = raw[++i];
            switch (e.unicode()) {
            case 'n':
                result += QLatin1Char('\n');
                break;
            case 'r':
                result += QLatin1Char('\r');
                break;
            case 't':
                result += QLatin1Char('\t');
                break;
            default:
                result += e;
            }
            continue;
        }
        result += c;
    }
    return result;
}

bool IsDecimal(const QString& text)
{
    if (text.isEmpty())
        return false;
    // An optional sign must be followed by at least one digit, so "-" or "+" alone is not decimal.
    qsizetype i = (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!text[i].isDigit())
            return false;
    return true;
}

bool ReadIni(QIODevice& device, QSettings::SettingsMap& map)
{
    QString section;
    QString content = QString::fromUtf8(device.readAll());
    if (content.startsWith(QChar(0xfeff))) // saved by an editor with a byte order mark
        content.remove(0, 1);
    // Splitting on newlines alone still handles CRLF files, because trimming each line removes the
    // carriage return.
    const auto lines = content.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without an equals sign, or with nothing before it, are skipped.
        if (eq <= 0)
            continue;
        QString name = line.left(eq).trimmed();
        QString raw = line.mid(eq + 1).trimmed();
        QString key = section.isEmpty() ? name : section + QLatin1Char('/') + name;
        // Quoted values are always text. When the file has a duplicate key, the later line wins,
        // because insert replaces the earlier value.
        if (raw.startsWith(QLatin1Char('"'))) {
            map.insert(key, Unescape(raw));
        } else if (IsDecimal(raw)) {
            bool ok = false;
            // A number that passes IsDecimal can still overflow int, as 99999999999 does; toInt
            // then fails and the value is kept as text.
            int value = raw.toInt(&ok);
            map.insert(key, ok ? QVariant(value) : QVariant(raw));
        } else {
            map.insert(key, raw);
        }
    }
    return true;
}

bool WriteIni(QIODevice& device, const QSettings::SettingsMap& map)
{
    // Group by section, keeping the names sorted within each.
    std::map<QString, std::map<QString, QString>> sections;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString& key = it.key();
        // The key is split at its last slash, so "a/b/c" is written as name c in section [a/b] and
        // reads back as the same key.
        qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
        QString section = slash < 0 ? QString() : key.left(slash);
        QString name = slash < 0 ? key : key.mid(slash + 1);
        const QVariant& v = it.value();
        // Only int values are written bare; a value of any other type is written as quoted text
        // and reads back as a string.
        QString text =
            v.typeId() == QMetaType::Int ? QString::number(v.toInt()) : Escape(v.toString());
        sections[section][name] = text;
    }
    QString out;
    // The empty section sorts first in std::map, so keys without a section are written before any
    // header, where ReadIni reads them without one.
    for (const auto& [section, values] : sections) {
        if (!section.isEmpty())
            out += QLatin1Char('[') + section + QLatin1String("]\n");
        for (const auto& [name, text] : values)
            out += name + QLatin1Char('=') + text + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    // A failed write returns -1, and that makes the whole save fail.
    return device.write(out.toUtf8()) >= 0;
}

} // namespace

TSettings::TSettings()
    : FCompany(QCoreApplication::organizationName()),
      FApplication(QCoreApplication::applicationName())
{
}

TSettings::~TSettings() = default;

QSettings::Format TSettings::Format()
{
    // The function-local static registers the format only on the first call.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), ReadIni, WriteIni, Qt::CaseSensitive);
    return format;
}

void TSettings::SetCompanyName(const QString& name)
{
    if (name == FCompany)
        return;
    FCompany = name;
    // Dropping the open store makes the next Store() call reopen it under the new names; QSettings
    // writes unsaved changes when it is destroyed.
    FStore.reset();
}

void TSettings::SetApplicationName(const QString& name)
{
    if (name == FApplication)
        return;
    FApplication = name;
    FStore.reset();
}

QSettings& TSettings::Store() const
{
    if (!FStore) {
        // An empty application name falls back to a fixed default name.
        QString application = FApplication.isEmpty() ? QStringLiteral("Quorvat") : FApplication;
        FStore = std::make_unique<QSettings>(Format(), QSettings::UserScope, FCompany, application);
        // With fallbacks off, only this application's user-scope file is read, not company-wide or
        // system files.
        FStore->setFallbacksEnabled(false);
    }
    return *FStore;
}

QString TSettings::Key(const QString& section, const QString& name)
{
    return section + QLatin1Char('/') + name;
}

QString TSettings::ReadString(const QString& section, const QString& name,
                              const QString& fallback) const
{
    QVariant v = Store().value(Key(section, name));
    if (!v.isValid())
        return fallback;
    // Integers come back as decimal text; a type other than int or string gives the fallback.
    if (v.typeId() == QMetaType::Int)
        return QString::number(v.toInt());
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return fallback;
}

void TSettings::WriteString(const QString& section, const QString& name, const QString& text)
{
    Store().setValue(Key(section, name), text);
}

int TSettings::ReadInteger(const QString& section, const QString& name, int fallback) const
{
    QVariant v = Store().value(Key(section, name));
    if (v.typeId() == QMetaType::Int)
        return v.toInt();
    if (v.typeId() != QMetaType::QString)
        return fallback;
    QString text = v.toString().trimmed();
    bool ok = false;
    int value;
    // Hex text is parsed as unsigned and then cast, so "0x1F" gives 31 and "0xFFFFFFFF" gives -1.
    // "0x" alone is too short for this branch, fails as decimal and gives the fallback.
    if (text.size() >= 3 && text[0] == QLatin1Char('0') &&
        (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X')))
        value = int(text.mid(2).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    return ok ? value : fallback;
}

void TSettings::WriteInteger(const QString& section, const QString& name, int value)
{
    QString key = Key(section, name);
    QVariant old = Store().value(key);
    // Keeping the existing kind means a quoted number stays quoted after an update.
    if (old.typeId() == QMetaType::QString)
        Store().setValue(key, QString::number(value));
    else
        Store().setValue(key, value);
}

bool TSettings::ReadBool(const QString& section, const QString& name, bool fallback) const
{
    // Any nonzero value, a negative one included, reads as true.
    return ReadInteger(section, name, fallback ? 1 : 0) != 0;
}

void TSettings::WriteBool(const QString& section, const QString& name, bool value)
{
    WriteInteger(section, name, value ? 1 : 0);
}

void TSettings::DeleteValue(const QString& section, const QString& name)
{
    Store().remove(Key(section, name));
}

bool TSettings::ValueExists(const QString& section, const QString& name) const
{
    return Store().contains(Key(section, name));
}

bool TSettings::IsTextValue(const QString& section, const QString& name) const
{
    return Store().value(Key(section, name)).typeId() == QMetaType::QString;
}

QString TSettings::AppKeyPath() const
{
    // With both names empty, the path is the same fixed default name that Store() uses.
    if (FCompany.isEmpty() && FApplication.isEmpty())
        return QStringLiteral("Quorvat");
    if (FCompany.isEmpty())
        return FApplication;
    return FCompany + QLatin1Char('/') + FApplication;
}

QString TSettings::DataFolder() const
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString folder = base + QLatin1Char('/') + AppKeyPath();
    QDir().mkpath(folder);
    return folder;
}

QString TSettings::FileName() const
{
    return Store().fileName();
}

void TSettings::Sync()
{
    Store().sync();
}

TSettings& AppSettings()
{
    // Created on the first call and destroyed at program exit.
    static TSettings instance;
    return instance;
}
