#pragma once
// Enhanced metafiles (EMF) as word processors embed them in RTF (\emfblip):
// a player that draws the records such pictures use with QPainter, and the
// conversion into Windows metafile records, the form in which pictures are
// stored. Damaged data is accepted: a record that does not fit ends the
// playback, unknown records are skipped.

#include "richedit/Wmf.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>

class QPainter;

// True when the data starts with an EMF header record.
bool EmfIsMetafile(TByteSpan data);
// Natural size in HIMETRIC: the header's frame, else its bounds read as
// pixels of the reference device, else one inch square. Never empty.
QSize EmfNaturalSizeHimetric(TByteSpan data);
// Draws the picture so that its frame fills `target` (in the painter's
// current coordinates).
void EmfPlay(QPainter& painter, TByteSpan data, const QRectF& target);
// Renders into a new image of `size` pixels over `background`.
QImage EmfRender(TByteSpan data, QSize size, const QColor& background = Qt::white);
// Metafile records (no placeable header) that draw the same picture: lines,
// shapes and text as such, bitmaps as bitmap records. The window is the
// picture's natural size in twips (in coarser units where 16 bits do not
// hold it). Empty when the data is no EMF.
TBytes WmfFromEmf(TByteSpan data);
