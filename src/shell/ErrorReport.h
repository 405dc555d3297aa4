#pragma once
// The diagnostic report of an unexpected error: sections of label and value
// lines, laid out as text for the error log and the problem window.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <vector>

// Section flags; a mask of them chooses what a text shows.
enum TReportSectionFlag {
    rsApplicationError = 1,
    rsCallStack = 2,
    rsSystemInfo = 4,
    rsModules = 8,
    rsApplications = 16,
    rsProcesses = 32,
    rsActiveControls = 64,
};
constexpr int rsLogSections =
    rsApplicationError | rsCallStack | rsSystemInfo | rsModules | rsActiveControls;
constexpr int rsAllSections = 127;

struct TReportEntry {
    QString Label;
    QString Value; // may hold several lines ("\n")
};

struct TReportSection {
    int Flag = 0;
    QString Title;
    std::vector<TReportEntry> Entries;
};

struct TErrorReport {
    std::vector<TReportSection> Sections;
    QDateTime Time;
    // The sections chosen by `mask`, laid out by TSystemInfoTextFormatter.
    QString Text(int mask = rsAllSections) const;
};

// Frames of 72 dashes around a line with the title at the left and the date
// and time at the right; labels padded to 16 characters, further lines of a
// value indented by 16; a label of 16 characters or more on a line of its own.
class TSystemInfoTextFormatter {
public:
    static constexpr int LineWidth = 72;
    static constexpr int LabelWidth = 16;
    static QString Format(const std::vector<TReportSection>& sections, const QDateTime& time);
    static QString FormatEntry(const TReportEntry& entry);
};

// The exception's class name, demangled ("std::runtime_error").
QString ExceptionClassName(const std::exception& error);
// The call stack of the caller, innermost first, with demangled names.
QStringList CaptureCallStack();
// Collects all sections for an error of class `errorClass`.
TErrorReport BuildErrorReport(const QString& errorClass, const QString& message,
                              const QStringList& callStack,
                              const QDateTime& time = QDateTime::currentDateTime());

// Form encoding of the report sender: a blank becomes "+", letters, digits
// and !"#$'()*,-./:;@_ stay, every other byte becomes "%" and two lower-case
// hexadecimal digits.
QByteArray URLEncode(const QByteArray& text);
