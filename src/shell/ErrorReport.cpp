/*
 * Builds the text of an error report and provides URL encoding for its bytes. BuildErrorReport
 * collects sections for the error itself, a call stack, system data read from Qt and /proc, the
 * code modules from the process memory map, and the active window with its focus chain.
 * CaptureCallStack supplies the stack as demangled frame lines. TErrorReport::Text keeps the
 * sections whose flag matches a mask and hands them to TSystemInfoTextFormatter, which lays each
 * one out as a dashed header with title and time stamp, followed by label and value lines padded
 * to LabelWidth.
 */
#include "shell/ErrorReport.h"

#include "shell/Commands.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QWidget>

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>

namespace {

// abi::__cxa_demangle returns a malloc'd buffer, which the unique_ptr releases with std::free.
// Only status 0 with a buffer counts as success; in every other case the input is returned
// unchanged, for example a plain C symbol name.
QString Demangle(const char* name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> result(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    if (status == 0 && result)
        return QString::fromUtf8(result.get());
    return QString::fromUtf8(name);
}

// "module(mangled+0x12) [0xaddress]" as "name  (module) [0xaddress]".
QString FrameText(const QString& symbol)
{
    // Example: "lib.so(_Z3foov+0x12) [0x7f00]" gives module "lib.so", name "_Z3foov", offset
    // "+0x12" and the result "foo()+0x12  (lib.so) [0x7f00]". "prog(+0x12) [0x40]" has no name and
    // gives "prog+0x12 [0x40]". A line without parentheses is returned as it is.
    qsizetype open = symbol.indexOf(QLatin1Char('('));
    qsizetype close = symbol.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return symbol;
    QString module = symbol.left(open);
    QString inner = symbol.mid(open + 1, close - open - 1);
    QString address = symbol.mid(close + 1).trimmed();
    qsizetype plus = inner.lastIndexOf(QLatin1Char('+'));
    QString name = plus >= 0 ? inner.left(plus) : inner;
    QString offset = plus >= 0 ? inner.mid(plus) : QString();
    if (name.isEmpty())
        return QStringLiteral("%1%2 %3").arg(module, offset, address);
    return QStringLiteral("%1%2  (%3) %4")
        .arg(Demangle(name.toUtf8().constData()), offset, module, address);
}

QString ReadProcFile(const char* name)
{
    // Files below /proc report no size; read until the end.
    QFile file(QString::fromLatin1(name));
    // An unreadable file yields an empty string, which ProcValue turns into empty values.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Returns the trimmed text after the colon of the first line whose trimmed key equals `key`; for
// example "model name\t: X" gives "X". Only the first match counts, so cpuinfo with several
// processors yields the first processor's value. The result is empty when the key is absent.
QString ProcValue(const QString& text, const QString& key)
{
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Breaks a list of words into lines of at most `width` characters.
QString WrapWords(const QString& text, int width)
{
    // Wraps greedily. Example with width 10 and "aa bbb cccc dd": "aa bbb" has 6 characters, and
    // adding "cccc" would make 11, so the line breaks and the second line is "cccc dd". A word
    // longer than width gets a line of its own and is not split.
    QString result, line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            result += line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return result + line;
}

// Returns the class name, then the object name in quotes and the window title in parentheses, each
// added only when set; the title is added only for windows.
QString WidgetName(const QWidget* widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(widget->objectName());
    if (widget->isWindow() && !widget->windowTitle().isEmpty())
        text += QStringLiteral(" (%1)").arg(widget->windowTitle());
    return text;
}

TReportSection SystemSection()
{
    // Multi-line values use '\n', and FormatEntry indents those lines. Screens and the main window
    // are read only when a GUI or widget application exists; otherwise they are reported as
    // "(keine)" and "(keines)".
    TReportSection section{rsSystemInfo, QStringLiteral("Systeminformationen"), {}};
    auto add = [&](const char* label, const QString& value) {
        section.Entries.push_back({QString::fromUtf8(label), value});
    };
    add("System:",
        QStringLiteral("%1 (%2 %3)")
            .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion()));
    add("Version:",
        QStringLiteral("%1 (Qt %2)").arg(ApplicationTitle(), QString::fromLatin1(qVersion())));
    QString cpu = ReadProcFile("/proc/cpuinfo");
    QString model = ProcValue(cpu, QStringLiteral("model name"));
    add("Prozessor:",
        QStringLiteral("%1 (%2)").arg(model.isEmpty() ? QStringLiteral("unbekannt") : model,
                                      QSysInfo::currentCpuArchitecture()));
    QString flags = ProcValue(cpu, QStringLiteral("flags"));
    if (!flags.isEmpty())
        add("Merkmale:", WrapWords(flags, TSystemInfoTextFormatter::LineWidth -
                                              TSystemInfoTextFormatter::LabelWidth));
    add("Kerne:", QString::number(QThread::idealThreadCount()));
    QString memory = ReadProcFile("/proc/meminfo");
    add("Speicher:", QStringLiteral("%1 gesamt\n%2 verfügbar")
                         .arg(ProcValue(memory, QStringLiteral("MemTotal")),
                              ProcValue(memory, QStringLiteral("MemAvailable"))));
    QStringList screens;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            QRect r = screen->geometry();
            QString name = screen->name().isEmpty() ? QString() : screen->name() + ": ";
            screens << QStringLiteral("%1%2x%3 bei %4,%5, %6 dpi")
                           .arg(name)
                           .arg(r.width())
                           .arg(r.height())
                           .arg(r.x())
                           .arg(r.y())
                           .arg(qRound(screen->logicalDotsPerInch()));
        }
    }
    add("Bildschirme:", screens.isEmpty() ? QStringLiteral("(keine)") : screens.join('\n'));
    QString mainWindow = QStringLiteral("(keines)");
    // Takes the first visible top-level QMainWindow in the order of topLevelWidgets.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (const QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->inherits("QMainWindow")) {
                mainWindow = WidgetName(widget);
                break;
            }
    }
    add("Hauptfenster:", mainWindow);
    return section;
}

// Modules from the process's memory map (files with code, not data files
// such as locales): the address range each file covers and the version its
// file name carries after ".so.".
TReportSection ModuleSection()
{
    // Each maps line holds a range, permissions, offset, device, inode and path, and only lines
    // whose path starts with '/' count. A file mapped several times becomes one entry spanning the
    // lowest start to the highest end. `order` keeps the order of first appearance, and only files
    // with at least one executable mapping, marked 'x', are listed.
    TReportSection section{rsModules, QStringLiteral("Geladene Module"), {}};
    struct TRange {
        unsigned long long Start = ~0ull, End = 0;
    };
    std::map<QString, TRange> modules;
    std::vector<QString> order;
    std::set<QString> code;
    for (const QString& line : ReadProcFile("/proc/self/maps").split(QLatin1Char('\n'))) {
        QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 6 || !fields[5].startsWith(QLatin1Char('/')))
            continue;
        // The path is joined back together from field 5 on, so a path containing spaces survives
        // the split on blanks.
        QString path = fields.mid(5).join(QLatin1Char(' '));
        QStringList range = fields[0].split(QLatin1Char('-'));
        if (range.size() != 2)
            continue;
        if (!modules.count(path))
            order.push_back(path);
        if (fields[1].contains(QLatin1Char('x')))
            code.insert(path);
        TRange& r = modules[path];
        r.Start = std::min(r.Start, range[0].toULongLong(nullptr, 16));
        r.End = std::max(r.End, range[1].toULongLong(nullptr, 16));
    }
    for (const QString& path : order) {
        if (!code.count(path))
            continue;
        const TRange& r = modules[path];
        QString name = path.section(QLatin1Char('/'), -1);
        // The version is the part of the name after the first ".so.": "libfoo.so.6.2" gives
        // "Version 6.2", while "libbar.so" has none.
        qsizetype so = name.indexOf(QLatin1String(".so."));
        QString version = so >= 0 ? QStringLiteral("Version %1").arg(name.mid(so + 4))
                                  : QStringLiteral("(keine Versionsinformationen)");
        section.Entries.push_back({name, QStringLiteral("%1-%2 %3\n%4")
                                             .arg(r.Start, 0, 16)
                                             .arg(r.End, 0, 16)
                                             .arg(version, path)});
    }
    return section;
}

TReportSection ActiveControlsSection()
{
    TReportSection section{rsActiveControls, QStringLiteral("Aktive Steuerelemente"), {}};
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return section;
    const QWidget* active = QApplication::activeWindow();
    section.Entries.push_back({QStringLiteral("Aktives Fenster:"),
                               active ? WidgetName(active) : QStringLiteral("(keines)")});
    QStringList chain;
    // The focus chain runs from the focused widget up through its parents and ends with its
    // window, which is included.
    for (const QWidget* widget = QApplication::focusWidget(); widget;
         widget = widget->parentWidget()) {
        chain << WidgetName(widget);
        if (widget->isWindow())
            break;
    }
    section.Entries.push_back({QStringLiteral("Fokus:"),
                               chain.isEmpty() ? QStringLiteral("(keines)") : chain.join('\n')});
    return section;
}

} // namespace

QString TSystemInfoTextFormatter::FormatEntry(const TReportEntry& entry)
{
    // The label is padded to LabelWidth and the first value line follows it. A label of LabelWidth
    // or more characters gets a line of its own, and the value starts on the next line, indented.
    // Every further value line is indented by LabelWidth.
    const QString indent(LabelWidth, QLatin1Char(' '));
    QStringList lines = entry.Value.split(QLatin1Char('\n'));
    QString text;
    if (entry.Label.size() >= LabelWidth)
        text = entry.Label + QLatin1Char('\n') + indent + lines.first();
    else
        text = entry.Label.leftJustified(LabelWidth) + lines.first();
    for (qsizetype i = 1; i < lines.size(); ++i)
        text += QLatin1Char('\n') + indent + lines[i];
    // No blanks at the end of a line of a value that is empty.
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text + QLatin1Char('\n');
}

QString TSystemInfoTextFormatter::Format(const std::vector<TReportSection>& sections,
                                         const QDateTime& time)
{
    // The time stamp uses the default locale with a short date and a long time. The gap places the
    // stamp at the right end of the title line and is at least one space, so a title plus stamp
    // longer than LineWidth makes that line wider than the dashed lines. Sections are separated by
    // one empty line.
    const QLocale locale;
    const QString stamp = locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                          locale.toString(time.time(), QLocale::LongFormat);
    const QString dashes(LineWidth, QLatin1Char('-'));
    QString text;
    bool first = true;
    for (const TReportSection& section : sections) {
        if (!first)
            text += QLatin1Char('\n');
        first = false;
        qsizetype gap = std::max<qsizetype>(1, LineWidth - section.Title.size() - stamp.size());
        text += dashes + QLatin1Char('\n');
        text += section.Title + QString(gap, QLatin1Char(' ')) + stamp + QLatin1Char('\n');
        text += dashes + QLatin1Char('\n');
        for (const TReportEntry& entry : section.Entries)
            text += FormatEntry(entry);
    }
    return text;
}

QString TErrorReport::Text(int mask) const
{
    // Keeps, in their order, the sections whose Flag shares a bit with mask; a mask of 0 gives an
    // empty text.
    std::vector<TReportSection> chosen;
    for (const TReportSection& section : Sections)
        if (section.Flag & mask)
            chosen.push_back(section);
    return TSystemInfoTextFormatter::Format(chosen, Time);
}

// typeid on a reference gives the dynamic type, so an exception caught as std::exception reports
// its derived class name.
QString ExceptionClassName(const std::exception& error)
{
    return Demangle(typeid(error).name());
}

QStringList CaptureCallStack()
{
    // Records at most 64 frames. backtrace_symbols returns one malloc'd block that is freed as a
    // whole. When it returns null, each frame is printed as a raw hexadecimal address.
    void* frames[64];
    int count = backtrace(frames, 64);
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    QStringList stack;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i)
        stack << (symbols ? FrameText(QString::fromUtf8(symbols.get()[i]))
                          : QStringLiteral("0x%1").arg(quintptr(frames[i]), 0, 16));
    return stack;
}

TErrorReport BuildErrorReport(const QString& errorClass, const QString& message,
                              const QStringList& callStack, const QDateTime& time)
{
    // The sections are added in a fixed order and call stack entries are numbered from #0. The
    // thread is the kernel thread id from gettid, marked when it is the Qt application's main
    // thread.
    TErrorReport report;
    report.Time = time;
    QString thread = QString::number(gettid());
    if (QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        thread += QStringLiteral(" (Hauptthread)");
    report.Sections.push_back({rsApplicationError,
                               QStringLiteral("Anwendungsfehler"),
                               {{QStringLiteral("Fehlerklasse:"), errorClass},
                                {QStringLiteral("Fehlermeldung:"), message},
                                {QStringLiteral("Fehlerthread:"), thread}}});
    TReportSection stack{rsCallStack, QStringLiteral("Aufrufliste"), {}};
    for (qsizetype i = 0; i < callStack.size(); ++i)
        stack.Entries.push_back({QStringLiteral("#%1").arg(i), callStack[i]});
    report.Sections.push_back(stack);
    report.Sections.push_back(SystemSection());
    report.Sections.push_back(ModuleSection());
    report.Sections.push_back(ActiveControlsSection());
    return report;
}

QByteArray URLEncode(const QByteArray& text)
{
    // Encodes in form style: a space becomes '+', and letters, digits and the characters of `kept`
    // stay as they are. Every other byte, including each byte of a multi-byte UTF-8 character,
    // becomes '%' followed by two lowercase hex digits; the newline byte 10, for example, becomes
    // "%0a". The byte != 0 check is needed because strchr matches the terminating zero, so NUL
    // becomes "%00".
    static const char kept[] = "!\"#$'()*,-./:;@_";
    static const char hex[] = "0123456789abcdef";
    QByteArray result;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == ' ')
            result += '+';
        else if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                 (byte >= '0' && byte <= '9') || (byte != 0 && std::strchr(kept, c)))
            result += c;
        else {
            result += '%';
            result += hex[byte >> 4];
            result += hex[byte & 15];
        }
    }
    return result;
}
