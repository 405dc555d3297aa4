/*
 * Keeps a document's three password hashes, one per level, in the keys starting at pasa; Mask bit
 * i is set when level i+1 has a nonzero hash. LoadPasswords reads them, SetPassword and
 * DeletePassword change only memory, and StorePasswords writes them back.
 */
#include "store/FileProtection.h"

#include "store/TavFile.h"
#include "support/Win1252.h"

namespace {

TTavKey LevelKey(int level)
{
    // Level 1 maps to pasa, 2 to pasa+1, 3 to pasa+2.
    return Keys::pasa + TTavKey(level - 1);
}

} // namespace

uint32_t PasswordHash(const std::string& utf8)
{
    auto bytes = Utf8ToWin1252(utf8);
    // Text that cannot be converted is hashed as its UTF-8 bytes.
    return StringCrc(bytes ? *bytes : utf8);
}

void TFileProtection::LoadPasswords()
{
    Mask = 0;
    for (int i = 0; i < 3; ++i) {
        Hashes[i] = uint32_t(ObjGetInteger(Node, LevelKey(i + 1), 0));
        if (Hashes[i] != 0)
            Mask |= uint8_t(1 << i);
    }
}

void TFileProtection::StorePasswords()
{
    bool changed = false;
    // Unchanged hashes return before RequireAccess, so only an actual change needs access 3.
    for (int i = 0; i < 3; ++i)
        changed = changed || uint32_t(ObjGetInteger(Node, LevelKey(i + 1), 0)) != Hashes[i];
    if (!changed)
        return;
    Node->File->RequireAccess(3);
    for (int i = 0; i < 3; ++i)
        ObjSetInteger(Node, LevelKey(i + 1), Hashes[i], 0);
}

void TFileProtection::SetPassword(int level, uint32_t hash)
{
    if (hash == 0 || level < 1 || level > 3)
        return;
    Mask |= uint8_t(1 << (level - 1));
    Hashes[level - 1] = hash;
}

void TFileProtection::DeletePassword(int level)
{
    if (level < 1 || level > 3)
        return;
    Mask &= uint8_t(~(1 << (level - 1)));
    Hashes[level - 1] = 0;
}

TFileProtection::TLevelImage TFileProtection::LevelImage(int level) const
{
    if (HasPassword(level))
        return liLocked;
    // With only level 1 protected, levels 2 and 3 show liUp.
    for (int lower = 1; lower < level; ++lower)
        if (HasPassword(lower))
            return liUp;
    return liUnlocked;
}

bool TFileProtection::CanEdit() const
{
    return Node && Node->File && Node->File->Access == 3;
}
