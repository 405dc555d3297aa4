#pragma once
// Helpers of the rich-text tests: a canonical description of a document's
// text and formats (to compare documents by content, not bytes) and fixtures.

#include "../TestFixtures.h"
#include <QString>

#include <ostream>
#include <string>

class QTextDocument;

// One line per paragraph: its paragraph format, then each run as
// "{character format}text". Fonts and sizes are resolved against the
// document's default font; pictures are described by kind, sizes and a hash
// of their bytes.
QString DescribeDocument(const QTextDocument& document);

// Readable QString values in GoogleTest failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << text.toStdString();
}
