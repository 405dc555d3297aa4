#pragma once
// Any file as an embedded object: the OLE 1 data of a "Package" object that
// carries the file's name and bytes, shown through a picture of a document
// icon with the file name under it. Objects that came from existing files
// are never rewritten here: their bytes stay as they were read.

#include "richedit/RichEditObject.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

class TRichEditControl;

extern const TGuid CLSID_Package; // {0003000C-0000-0000-C000-000000000046}

// The file inside a package: its display name and its bytes.
struct TPackagedFile {
    QString Name;
    QByteArray Data;
};

// The OLE 1 data of an embedded package holding the file (name and bytes).
TBytes MakePackageOle1Data(const TPackagedFile& file);
// The file inside the OLE 1 data of a package; nothing when the data is no
// package or does not hold together.
std::optional<TPackagedFile> ReadPackageOle1Data(TByteSpan ole1);

// The picture a package is shown through: an icon with the file name.
QImage PackageIcon(const QString& fileName);
// The object for the file `name` with `data`.
TRichEditObject PackageObject(const TPackagedFile& file);

// Opens a copy of the packaged file of the object at the caret-near
// position `position` (document position) with the desktop's program for
// its kind. False when no package is there.
bool OpenPackageAt(TRichEditControl* pane, int position);
// A double-click on a package in the pane opens a copy of its file. Safe to
// call more than once for a pane.
void EnablePackageOpening(TRichEditControl* pane);
