// Fields (their result is kept as text; a HYPERLINK field becomes an anchor)
// and \upr groups (the \ud part inside is read as text).

#include "richedit/RtfReaderCore.h"

namespace RtfRead {

const TKeywordList& TRtfReader::FieldWords()
{
    static const TKeywordList words = {
        {"field", Opens(&TRtfReader::OpenField)},
        {"fldinst", Opens(&TRtfReader::OpenFieldInst, true)},
        {"fldrslt", Opens(&TRtfReader::OpenFieldResult)},
        {"upr", Opens(&TRtfReader::OpenUpr)},
        {"ud", Opens(&TRtfReader::OpenUd, true)},
    };
    return words;
}

// Only fields met inside text are recorded, each with the stack depth at which its group opened.
void TRtfReader::OpenField(const TWord&)
{
    if (IsTextDest(S().Dest))
        Fields.push_back(TField{Stack.size(), {}});
}

void TRtfReader::OpenFieldInst(const TWord&)
{
    // Instructions with no recorded field to belong to are skipped.
    SetDest(Fields.empty() ? TDest::Skip : TDest::FieldInst);
}

void TRtfReader::OpenFieldResult(const TWord&)
{
    if (!Fields.empty() && IsTextDest(S().Dest))
        StartFieldResult();
}

void TRtfReader::OpenUpr(const TWord&)
{
    if (IsTextDest(S().Dest))
        SetDest(TDest::Upr);
}

void TRtfReader::OpenUd(const TWord&)
{
    if (S().Dest == TDest::Upr)
        SetDest(TDest::Text);
}

// The result is read as text; an instruction starting with HYPERLINK, in any letter case, also
// adds its target to Links.
void TRtfReader::StartFieldResult()
{
    SetDest(TDest::Text);
    QString inst = Fields.back().Inst.trimmed();
    if (!inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return;
    // Skips the nine letters of HYPERLINK. A quoted target ends at the next quote, or runs to the
    // end if there is none; an unquoted target ends at the first space.
    QString rest = inst.mid(9).trimmed();
    QString url;
    if (rest.startsWith(QLatin1Char('"'))) {
        qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
        url = rest.mid(1, end < 0 ? -1 : end - 1);
    } else {
        url = rest.section(QLatin1Char(' '), 0, 0);
    }
    // Empty targets are dropped, and Links stops growing past 100000 entries.
    if (url.isEmpty() || Links.size() > 100000)
        return;
    Links.push_back(url);
    // Runs of the result group carry this link index, which \plain keeps.
    S().Char.Link = int(Links.size() - 1);
}

// Fields whose group has closed end.
void TRtfReader::FieldsEnded()
{
    // A field ends once the stack drops below the depth recorded when its group opened.
    while (!Fields.empty() && Stack.size() < Fields.back().Depth)
        Fields.pop_back();
}

} // namespace RtfRead
