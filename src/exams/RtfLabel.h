#pragma once
// A read-only label that renders a short RTF text (a message with bold and
// coloured groups) and reports its height, so that its panel can follow it.

#include <QLabel>

#include <string>

class TRtfLabel : public QLabel {
    Q_OBJECT
public:
    explicit TRtfLabel(QWidget* parent = nullptr);

    // Shows "{\rtf1\ansi{\colortbl ;\red255\green0\blue0;\red0\green0\blue255;}{" + body
    // + "}}": \cf1 is red, \cf2 blue. The body is UTF-8; characters beyond
    // ASCII are escaped on the way.
    void SetRtfBody(const std::string& body);
    // Shows a whole RTF text in the label's own font and size; the text
    // keeps its bold parts.
    void SetRtf(const std::string& rtf);
    void Clear();
    // What the label shows, as plain text (tests read it).
    QString PlainText() const { return FPlain; }
    const std::string& Rtf() const { return FRtf; }

private:
    void Show(const std::string& rtf);
    std::string FRtf;
    QString FPlain;
};

// The text with every character beyond ASCII written as an RTF escape
// (\'HH for Windows-1252, \uN? beyond); RTF control words stay as they are.
std::string EscapeRtfNonAscii(const std::string& utf8);
