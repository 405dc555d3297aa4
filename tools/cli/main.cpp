// quorvat-cli: the command-line companion (inspect, convert and generate
// documents without a window). Exit codes: 0 success, 1 a user error or a
// damaged document (the German message on stderr; a book, export or search
// that went on past damaged questions also ends with 1), 2 wrong usage,
// 3 an internal error.

#include "Cli.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Printed to stdout for --help or -h, otherwise to stderr after an error. Each option shown here
// with a value must also appear in that command's Valued list below.
const char* Usage =
    "Aufruf: quorvat-cli BEFEHL ...\n"
    "  dump DATEI                   Knotenbaum einer Datei ausgeben\n"
    "  copy EIN AUS [--load-all]    Datei neu schreiben\n"
    "  sample AUS [--areas N] [--topics N] [--questions N] [--text-bytes N]\n"
    "                               Beispielkatalog erzeugen\n"
    "  set DATEI PFAD WERT [--create] Eigenschaft setzen (PFAD wie G001/T002/F003/titl)\n"
    "  passwd DATEI --level 1|2|3 (--password TEXT | --remove) [--open-password TEXT]\n"
    "                               Kennwort setzen oder löschen\n"
    "  pack [--block] EIN AUS       Daten packen (--block: ganzer Datenblock mit Methodenbyte)\n"
    "  unpack EIN AUS               Inhalt eines Datenblocks (S, s, P, H) auspacken\n"
    "  text DATEI PFAD              Klartext eines Rich-Texts (PFAD wie G001/T002/F003/frag)\n"
    "  rtf DATEI PFAD               gespeichertes RTF eines Rich-Texts, ausgepackt\n"
    "  render DATEI PFAD --pdf AUS [--text-only]\n"
    "                               Aufgabe (Frage und Antwort) oder einen Text als PDF (A4);\n"
    "                               --text-only: nur der Fragetext, ohne Titel und Antwort\n"
    "  draw DATEI.arb S001|A001 [--seed N] [--out AUS.arb]\n"
    "                               Arbeit aus einer Vorlage ziehen oder neu ziehen\n"
    "  entries DATEI.arb A001       Aufgabenauswahl mit den gewählten Aufgaben ausgeben\n"
    "  session DATEI                Teilnehmer einer Lernsitzung mit Anzahl und Durchschnitt\n"
    "                               ihrer Bewertungen je Fachgebiet\n"
    "  book DATEI [PFAD] --pdf AUS  Fragenkatalog (oder den Teil unter PFAD) als Buch drucken\n"
    "  sheets DATEI.arb A001 --pdf AUS [--questions|--answers] [--stamp-date]\n"
    "                               Aufgaben- und Lösungsblatt einer Arbeit drucken; die\n"
    "                               Blätter werden erzeugt, wenn sie fehlen; --stamp-date\n"
    "                               trägt das Druckdatum ein und speichert\n"
    "  search DATEI TEXT [--in PFAD] [--fields title,comment,question,answer] [--case]\n"
    "         [--whole-word] [--mark]\n"
    "                               Volltextsuche: gefundene Aufgaben (Pfad, Nummer, Titel)\n"
    "                               und die Anzahlen; --mark setzt ihren Marker und speichert\n"
    "  stats DATEI [--csv]          Gesamtstatistik einer Lernsitzung (--csv: für Tabellen-\n"
    "                               kalkulationen, Semikolon und Dezimalkomma)\n"
    "  export DATEI --format moodle|gift|aiken|qti [PFAD] --out AUS\n"
    "                               Aufgaben eines Fragenkatalogs (oder unter PFAD) oder eine\n"
    "                               Arbeit (PFAD A001 einer Arbeitensammlung) für Lernplatt-\n"
    "                               formen exportieren; gibt den Bericht aus\n"
    "  import DATEI.kat EIN [--format moodle|gift|aiken|qti] [--into PFAD]\n"
    "                               Aufgaben aus Moodle-XML, GIFT, Aiken oder QTI 2.1 in den\n"
    "                               Katalog (oder das Fachgebiet/Thema PFAD) importieren und\n"
    "                               speichern; gibt den Bericht aus\n"
    "Gemeinsame Option: --password TEXT für kennwortgeschützte Dateien.\n";

// Run handles one command. Valued names the options that take a value in Usage, such as password,
// pdf or seed, and ParseArgs receives this list. Flags like --load-all or --text-only are not in
// it.
struct TCommand {
    int (*Run)(const TCliArgs&);
    std::vector<std::string> Valued;
};

} // namespace

int main(int argc, char** argv)
{
    // Looked up by the exact, case-sensitive first argument. A new command needs both an entry
    // here and a line in Usage.
    const std::map<std::string, TCommand> commands = {
        {"dump", {CmdDump, {"password"}}},
        {"copy", {CmdCopy, {"password"}}},
        {"sample", {CmdSample, {"areas", "topics", "questions", "text-bytes"}}},
        {"set", {CmdSet, {"password"}}},
        {"passwd", {CmdPasswd, {"password", "open-password", "level"}}},
        {"pack", {CmdPack, {}}},
        {"unpack", {CmdUnpack, {}}},
        {"text", {CmdText, {"password"}}},
        {"rtf", {CmdRtf, {"password"}}},
        {"render", {CmdRender, {"password", "pdf"}}},
        {"draw", {CmdDraw, {"password", "seed", "out"}}},
        {"entries", {CmdEntries, {"password"}}},
        {"session", {CmdSession, {"password"}}},
        {"book", {CmdBook, {"password", "pdf"}}},
        {"sheets", {CmdSheets, {"password", "pdf"}}},
        {"search", {CmdSearch, {"password", "in", "fields"}}},
        {"stats", {CmdStats, {"password"}}},
        {"export", {CmdExport, {"password", "format", "out"}}},
        {"import", {CmdImport, {"password", "format", "into"}}},
    };
    // Only argv[1] is checked for help. With no arguments the usage goes to stderr with exit code
    // 2; with --help or -h it goes to stdout with exit code 0.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(Usage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    auto it = commands.find(argv[1]);
    if (it == commands.end()) {
        // The unknown name is echoed before the usage text.
        std::fprintf(stderr, "Unbekannter Befehl: %s\n%s", argv[1], Usage);
        return 2;
    }
    // Declared outside the try, so ui is still alive in the handlers below, which read
    // ui.Messages. The scope makes ui the interaction in effect while the command runs.
    TScriptedInteraction ui;
    ui.EchoToStderr = true;
    TUserInteractionScope scope(&ui);
    try {
        // Parsing starts at index 2, after the program name and the command. Parse errors throw
        // inside the try and are reported like any other usage error.
        TCliArgs args = ParseArgs(argc, argv, 2, it->second.Valued);
        // The password that opens a protected file (passwd sets --password).
        std::string opening =
            it->first == "passwd" ? args.Option("open-password") : args.Option("password");
        // An empty option adds nothing, so an unprotected file never sees an empty password.
        if (!opening.empty())
            ui.Passwords.push_back(opening);
        return it->second.Run(args);
    } catch (const EUsage& e) {
        std::fprintf(stderr, "%s\n%s", e.Text.c_str(), Usage);
        return 2;
    } catch (const EAbort&) {
        // The extra line appears only when ui has recorded no messages, so a cancelled run that
        // already has messages adds nothing further. The exit code is still 1.
        if (ui.Messages.empty())
            std::fprintf(stderr, "Abgebrochen.\n");
        return 1;
    } catch (const ETavError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const EAssertionFailed& e) {
        std::fprintf(stderr, "%s\n", e.what()); // carries "Interner Fehler: " already
        return 3;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Interner Fehler: %s\n", e.what());
        return 3;
    }
}
