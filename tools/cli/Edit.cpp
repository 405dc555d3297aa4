// Commands that change a document and save it through the save protocol.

#include "Cli.h"

#include "store/FileProtection.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <cstdlib>

// Expects exactly four characters and copies them into a NUL-terminated buffer for MakeKey; any
// other length is a usage error.
TTavKey ParseKey(const std::string& text)
{
    if (text.size() != 4)
        throw EUsage{"Ungültiger Schlüssel im Pfad: " + text};
    char k[5] = {text[0], text[1], text[2], text[3], 0};
    return MakeKey(k);
}

std::vector<std::string> PathParts(const std::string& path)
{
    // A path whose last piece is empty, such as one ending in a slash, is refused, so the final
    // key that CmdSet and ResolveList read is never empty.
    std::vector<std::string> parts = Split(path, '/');
    if (parts.empty() || parts.back().empty())
        throw EUsage{"Ungültiger Pfad: " + path};
    return parts;
}

int CmdSet(const TCliArgs& args)
{
    if (args.Positional.size() != 3)
        throw EUsage{"set braucht DATEI PFAD WERT"};
    const std::string& path = args.Positional[1];
    const std::string& value = args.Positional[2];
    auto file = OpenDocument(args.Positional[0], TOpenMode::ReadWrite);
    std::vector<std::string> parts = PathParts(path);
    // The transaction starts before the walk, so lists created by --create belong to the same undo
    // step as the changed property.
    auto t = file->BeginTransaction();
    TTavObj* node = file->Root;
    // Walks every piece but the last; each must be a list key. FindChild creates a missing list
    // only when --create is given, otherwise the walk stops with an error.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        TTavKey key = ParseKey(parts[i]);
        if (!IsListKey(key))
            throw EUsage{"Kein Listenschlüssel im Pfad: " + parts[i]};
        TTavObj* next = node->FindChild(key, args.Flag("create"));
        if (!next)
            throw ETavError(NewFormat("Der Eintrag {0} ist nicht vorhanden.", {parts[i]}));
        node = next;
    }
    TTavKey key = ParseKey(parts.back());
    if (IsListKey(key))
        throw EUsage{"Der letzte Schlüssel muss eine Eigenschaft sein: " + parts.back()};
    switch (DATATYPE_OF_TYPE(key)) {
    case dtByte:
    case dtWord:
    case dtLong: {
        char* end = nullptr;
        // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal. The whole text must be
        // consumed, and the empty text is refused explicitly because strtoll would leave end at
        // its terminating zero.
        long long number = std::strtoll(value.c_str(), &end, 0);
        if (value.empty() || !end || *end)
            throw EUsage{"Die Eigenschaft " + parts.back() + " braucht eine Zahl"};
        TTavObj* child = AddChild(node, key);
        int width = DATASIZE_OF_TYPE(key);
        // Only widths below four bytes are range-checked: width 1 allows 0 to 255, so 256 or -1 is
        // refused. For width 4 the low 32 bits of the number are stored.
        if (width < 4 && (number < 0 || number >= (1LL << (8 * width))))
            throw ETavError(NewFormat("Der Wert {0} passt nicht in die Eigenschaft {1}.",
                                      {value, parts.back()}));
        // Least significant byte first; SetData takes only the first width bytes.
        uint8_t bytes[4] = {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16),
                            uint8_t(number >> 24)};
        child->SetData(bytes, width);
        break;
    }
    case dtString:
    case dtFileName:
    case dtFont:
    case dtText:
        AddChild(node, key)->SetString(TStoredText::FromUtf8(value));
        break;
    default:
        throw EUsage{"set ändert nur Text- und Zahleneigenschaften"};
    }
    t->Commit("Eigenschaft ändern");
    // The document is saved under the name it was opened with, right after the committed step.
    file->SaveToFile(file->FileName, false);
    return 0;
}

int CmdPasswd(const TCliArgs& args)
{
    if (args.Positional.size() != 1)
        throw EUsage{"passwd braucht eine Datei"};
    long level = args.Number("level", 0);
    if (level < 1 || level > 3)
        throw EUsage{"--level muss 1, 2 oder 3 sein"};
    bool remove = args.Flag("remove");
    std::string password = args.Option("password");
    // True when both --password and --remove are given or neither is, so exactly one must be
    // chosen.
    if (remove == !password.empty())
        throw EUsage{"Entweder --password TEXT oder --remove angeben"};
    auto file = OpenDocument(args.Positional[0], TOpenMode::ReadWrite);
    TFileProtection protection(file->Root);
    // The stored passwords are loaded before one level is changed, and StorePasswords writes the
    // object's state back inside its own undo step.
    protection.LoadPasswords();
    if (remove)
        protection.DeletePassword(int(level));
    else
        protection.SetPassword(int(level), PasswordHash(password));
    auto t = file->BeginTransaction();
    protection.StorePasswords();
    t->Commit(remove ? "Kennwort löschen" : "Kennwort setzen");
    file->SaveToFile(file->FileName, false);
    return 0;
}
