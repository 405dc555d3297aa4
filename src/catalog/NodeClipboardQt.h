#pragma once
// The system clipboard for node data, through QClipboard.
//
// Each clipboard format a document registers by name becomes one MIME type
// of ours, and this is the only place that maps them:
//
//   "TAV3 Fragenkatalog"  application/x-quorvat.tav3-fragenkatalog
//   "TAV3 FK Fachgebiet"  application/x-quorvat.tav3-fk-fachgebiet
//   "TAV3 FK Thema"       application/x-quorvat.tav3-fk-thema
//   "TAV3 FK Aufgabe"     application/x-quorvat.tav3-fk-aufgabe
//   "TAV3 FK Referenz"    application/x-quorvat.tav3-fk-referenz
//
// (the name in lower case, blanks as "-"). The data is the record stream
// (or the text reference) byte for byte, so that a copy in one running
// program pastes in another. Besides, the copied questions go on the
// clipboard as plain text and RTF (title, question, answer), for word
// processors and e-mail.

#include "store/NodeClipboard.h"

#include <QByteArray>
#include <QString>

class QMimeData;

QString MimeTypeOfFormat(const std::string& formatName);

// The readable forms of the questions in and below the nodes.
QString NodesToPlainText(const TTavObjs& nodes);
QByteArray NodesToRtf(const TTavObjs& nodes);

class TQtClipboard : public ITavClipboard {
public:
    bool HasFormat(const std::string& format) override;
    bool GetData(const std::string& format, TByteBlock& data) override;
    void SetData(const std::vector<TClipboardItem>& items, const TTavObjs& nodes) override;
    // The MIME data SetData puts on the clipboard (owned by the caller).
    static QMimeData* MakeMimeData(const std::vector<TClipboardItem>& items, const TTavObjs& nodes);
};

// Makes the system clipboard the store's clipboard (once per process).
void InstallQtClipboard();
