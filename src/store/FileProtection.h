#pragma once
// Setting and removing the three passwords of a document (reading, editing,
// changing the protection). The hashes are edited in memory and reach the
// document only through StorePasswords, inside the caller's undo step; they
// take effect at the next opening.

#include <cstdint>
#include <string>

class TTavObj;

// The stored hash of a password typed by the user (UTF-8): the hash of its
// 8-bit text.
uint32_t PasswordHash(const std::string& utf8);

class TFileProtection {
public:
    enum TLevelImage { liUnlocked = 0, liLocked = 1, liUp = 3 };

    explicit TFileProtection(TTavObj* root) : Node(root) {}

    void LoadPasswords();
    // Raises ETavError when the document does not allow changing its protection.
    void StorePasswords();
    // level 1..3; a zero hash (a cancelled dialog) changes nothing.
    void SetPassword(int level, uint32_t hash);
    void DeletePassword(int level);
    bool HasPassword(int level) const { return Mask & (1 << (level - 1)); }
    // Locked: the level has a password; up: a lower level's password opens it.
    TLevelImage LevelImage(int level) const;
    bool CanEdit() const;
    bool CanDelete(int level) const { return CanEdit() && HasPassword(level); }

    TTavObj* Node;
    uint32_t Hashes[3] = {0, 0, 0};
    uint8_t Mask = 0;
};
