#pragma once
// Helpers of the session window tests: a catalog made by the command-line
// tool, a session document on it, and the dump of a saved file.

#include "store/SessionSetup.h"

#include <QString>
#include <QStringList>

// A catalog of `questions` text questions in one area and one topic, made
// by `quorvat-cli sample` in `folder`; returns its path (empty on failure).
QString MakeSampleCatalog(const QString& folder, int questions);
// Writes a session on `catalog` with the named participants (all active)
// and the grading system to `path`; true when saved.
bool MakeSession(const QString& path, const QString& catalog, const QStringList& participants,
                 const TSessionRating& rating, const TSessionSelection* filter = nullptr);
// The output of `quorvat-cli dump`.
QString DumpFile(const QString& path);
// The data line of a node in a dump ("e001 size=3 : 00 05 00"), found below
// the first line that contains `parent`; empty when there is none.
QString DumpLine(const QString& dump, const QString& parent, const QString& key);
