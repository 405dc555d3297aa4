/*
 * Tests TFileProtection on a document root. LoadPasswords reads the passwords of the levels, and
 * SetPassword and DeletePassword change them in memory. StorePasswords writes them inside a
 * transaction, where the level-1 password appears as the integer pasa. LevelImage gives the state
 * each level shows, and CanEdit and StorePasswords need full access.
 */
#include "StoreTestUtil.h"
#include "store/FileProtection.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

TEST(Protection, SetDeleteAndImages)
{
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TFileProtection p(file->Root);
    p.LoadPasswords();
    EXPECT_EQ(p.Mask, 0);
    EXPECT_EQ(p.LevelImage(2), TFileProtection::liUnlocked);
    p.SetPassword(1, PasswordHash("lesen"));
    p.SetPassword(3, 0); // a cancelled dialog changes nothing
    EXPECT_EQ(p.LevelImage(1), TFileProtection::liLocked);
    EXPECT_EQ(p.LevelImage(3), TFileProtection::liUp);
    {
        auto t = file->BeginTransaction();
        p.StorePasswords();
        t->Commit("Schutz");
    }
    EXPECT_EQ(ObjGetInteger(file->Root, Keys::pasa, 0), StringCrc("lesen"));
    EXPECT_EQ(file->Access, 3); // takes effect at the next opening
    // Deleting the reading password and confirming removes pasa.
    p.LoadPasswords();
    p.DeletePassword(1);
    // Once it has been deleted, level 1 no longer offers deleting.
    EXPECT_FALSE(p.CanDelete(1));
    {
        auto t = file->BeginTransaction();
        p.StorePasswords();
        t->Commit("Schutz");
    }
    EXPECT_FALSE(HasChild(file->Root, Keys::pasa));
    // Undo brings pasa back, so the store was an undoable change.
    file->Undo->Undo();
    EXPECT_TRUE(HasChild(file->Root, Keys::pasa));
    // Below full access the protection cannot change.
    file->Access = 2;
    EXPECT_FALSE(p.CanEdit());
    p.SetPassword(2, PasswordHash("x"));
    auto t = file->BeginTransaction();
    // At level 2 StorePasswords throws, even inside an open transaction.
    EXPECT_THROW(p.StorePasswords(), ETavError);
    EXPECT_EQ(PasswordHash("Kennwortä"), StringCrc("Kennwort\xe4"));
}
