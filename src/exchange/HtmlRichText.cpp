#include "exchange/HtmlRichText.h"

#include <QTextDocument>

std::string DocumentToHtml(const QTextDocument&, const std::string&, std::vector<TExchangeFile>&,
                           std::vector<std::string>&)
{
    return {};
}

void HtmlToDocument(QTextDocument& document, std::string_view, const std::vector<TExchangeFile>&,
                    std::vector<std::string>&)
{
    document.clear();
}
