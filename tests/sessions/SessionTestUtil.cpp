/*
 * Builds test fixtures by running the command-line tool named by QUORVAT_CLI, and writes session
 * documents in process. MakeSampleCatalog and DumpFile start the tool and wait up to two minutes
 * for it. MakeSession stores a settings record in one committed transaction and saves the
 * document. DumpLine searches text that DumpFile returned, so a test can build a catalog, build a
 * session on it, save, dump and look up one line.
 */
#include "SessionTestUtil.h"

#include "store/TavSession.h"

#include <QProcess>

QString MakeSampleCatalog(const QString& folder, int questions)
{
    QString path = folder + QStringLiteral("/Katalog.kat");
    QProcess cli;
    cli.start(QStringLiteral(QUORVAT_CLI),
              {QStringLiteral("sample"), path, QStringLiteral("--areas"), QStringLiteral("1"),
               QStringLiteral("--topics"), QStringLiteral("1"), QStringLiteral("--questions"),
               QString::number(questions)});
    // A timeout, a crash or a non-zero exit code each give an empty path, which callers test with
    // isEmpty.
    if (!cli.waitForFinished(120000) || cli.exitCode() != 0)
        return {};
    return path;
}

bool MakeSession(const QString& path, const QString& catalog, const QStringList& participants,
                 const TSessionRating& rating, const TSessionSelection* filter)
{
    std::unique_ptr<TTavFile> session = TTavFile::CreateNew(TTavSession::ClassInfo());
    TSessionSettings settings;
    settings.CatalogFileName = catalog.toStdString();
    // A given filter replaces the selection as a whole, so sfWholeCatalog is set in that case only
    // if the caller set it.
    if (filter)
        settings.Selection = *filter;
    else
        settings.Selection.Flags |= TSessionSelection::sfWholeCatalog;
    settings.Rating = rating;
    for (const QString& name : participants)
        settings.Participants.push_back({nullptr, name.toStdString(), true});
    auto step = session->BeginTransaction();
    StoreSessionSettings(*session, settings, TResultsLoss::None);
    step->Commit("Vorbereitung");
    try {
        session->SaveToFile(path.toStdString(), false);
    } catch (const std::exception&) { // ETavError, and EAbort after a shown message
        return false;
    }
    return true;
}

QString DumpFile(const QString& path)
{
    QProcess cli;
    cli.start(QStringLiteral(QUORVAT_CLI), {QStringLiteral("dump"), path});
    // Unlike MakeSampleCatalog, the exit code is not checked here; only a timeout gives an empty
    // result.
    if (!cli.waitForFinished(120000))
        return {};
    return QString::fromUtf8(cli.readAllStandardOutput());
}

QString DumpLine(const QString& dump, const QString& parent, const QString& key)
{
    QStringList lines = dump.split(QLatin1Char('\n'));
    int start = 0;
    // If no line contains parent, start ends at lines.size(), the loop below never runs, and the
    // result is empty.
    while (start < lines.size() && !lines[start].contains(parent))
        ++start;
    // The match is the first line after the parent line whose trimmed text starts with key plus a
    // space, even if that line belongs to a later node. The trailing space keeps "e001" from
    // matching "e0010".
    for (int i = start + 1; i < lines.size(); ++i)
        if (lines[i].trimmed().startsWith(key + QLatin1Char(' ')))
            return lines[i].trimmed();
    return {};
}
