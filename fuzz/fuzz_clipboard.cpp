// Pastes arbitrary clipboard or drag data into a small catalog. The first
// byte chooses the format (0 catalog .. 3 questions), the node pasted onto
// and whether the catalog keeps reference numbers; the rest is the record
// stream. Checks: nothing crashes; refused or damaged data leaves the
// catalog unchanged; a paste saves to a well-formed file that reads back to
// the same bytes, keeps reference numbers unique, and undoes to the
// original bytes.

#include "store/NodeClipboard.h"
#include "store/RefNos.h"
#include "store/TavCatalog.h"
#include "store/TavFile.h"
#include "support/Errors.h"
#include "support/Stream.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

std::vector<uint8_t> Save(TTavFile& file)
{
    TMemoryStream out;
    file.SaveToStream(out, true);
    return out.Data();
}

#define Check(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__);                 \
            abort();                                                                               \
        }                                                                                          \
    } while (0)

void CollectRefNos(TTavObj* node, std::set<uint64_t>& seen)
{
    for (TTavObj* c = node->FirstChild(); c; c = c->Next) {
        if (c->Key == Keys::refn) {
            TTimeRef s = ReadStamp(c);
            Check(c->GetSize() == 8);
            if (s.IsZero())
                continue; // never taken for a duplicate
            Check(seen.insert(uint64_t(s.Ticks) | uint64_t(s.Years) << 32).second);
        } else if (c->IsList()) {
            CollectRefNos(c, seen);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static bool once = [] {
        SetTimeRefClock([] { return TTimeRef{500000, 56, 0}; });
        SetTimeRefStepSource([] { return 3; });
        return true;
    }();
    (void)once;
    uint8_t control = data[0];
    int format = control & 3;
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* area = AddChild(file->Root, MAKETYPE_NO('G', 1));
    TTavObj* topic = AddChild(area, MAKETYPE_NO('T', 1));
    TTavObj* question = AddChild(topic, MAKETYPE_NO('F', 1));
    ObjSetText(question, Keys::titl, "Frage");
    if (control & 0x10)
        SetHasRefNos(file.get(), true);
    file->Undo->ClearHistory();
    TTavObj* targets[] = {file->Root, area, topic, question};
    TTavObj* target = targets[(control >> 2) & 3];
    std::vector<uint8_t> before = Save(*file);
    std::vector<uint8_t> bytes(data + 1, data + size);
    bool pasted = false;
    try {
        auto transaction = file->BeginTransaction();
        pasted = file->PasteData({target}, &bytes, format);
        transaction->Commit("Einfügen");
    } catch (const ETavError&) {
        Check(Save(*file) == before);
        return 0;
    }
    std::vector<uint8_t> after = Save(*file);
    if (!pasted) {
        Check(after == before);
        return 0;
    }
    auto reopened = TTavFile::CreateFromStream(
        TTavCatalog::ClassInfo(), std::make_unique<TMemoryStream>(after), "", TOpenMode::ReadWrite);
    Check(reopened->Damage.empty());
    Check(Save(*reopened) == after);
    if (file->HasRefNos) {
        std::set<uint64_t> seen;
        CollectRefNos(file->Root, seen);
    }
    file->Undo->Undo();
    Check(Save(*file) == before);
    return 0;
}
