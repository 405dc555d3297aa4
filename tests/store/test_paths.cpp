// Paths in documents: paths written on another machine (a drive letter or a
// share) survive the way into memory and back unchanged.

#include "StoreTestUtil.h"

#include <gtest/gtest.h>

TEST(Paths, PathsFromOtherMachinesStayAsWritten)
{
    struct Case {
        const char* written;  // as stored by a document written on Windows
        const char* absolute; // MakeAbsolutePath
        const char* relative; // MakeRelativePath (of the written and the absolute form)
    } cases[] = {
        {"C:\\Daten\\K.kat", "C:/Daten/K.kat", "C:\\Daten\\K.kat"},
        {"c:/Daten/K.kat", "c:/Daten/K.kat", "c:\\Daten\\K.kat"},
        {"D:K.kat", "D:K.kat", "D:K.kat"},
        {"\\\\server\\share\\Kurse\\K.kat", "//server/share/Kurse/K.kat",
         "\\\\server\\share\\Kurse\\K.kat"},
        {"//server/share/K.kat", "//server/share/K.kat", "\\\\server\\share\\K.kat"},
    };
    for (bool named : {true, false}) {
        auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
        if (named)
            file->FileName = "/daten/arbeiten/sammlung.arb";
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.written) + (named ? " named" : " unnamed"));
            EXPECT_EQ(file->MakeAbsolutePath(c.written), c.absolute);
            EXPECT_EQ(file->MakeRelativePath(c.written), c.relative);
            EXPECT_EQ(file->MakeRelativePath(file->MakeAbsolutePath(c.written)), c.relative);
        }
        // Paths of this machine still resolve.
        if (named) {
            EXPECT_EQ(file->MakeRelativePath("/daten/Kataloge/a.kat"), "..\\Kataloge\\a.kat");
            EXPECT_EQ(file->MakeAbsolutePath("..\\Kataloge\\a.kat"), "/daten/Kataloge/a.kat");
            EXPECT_EQ(file->MakeAbsolutePath("/daten//x/../a.kat"), "/daten/a.kat");
        }
    }
}
