// Opens a document from arbitrary bytes, walks every node and saves it.
// Checks: nothing crashes, and what the writer produces is a well-formed
// file that reads back and saves again to the same bytes.

#include "store/TavCatalog.h"
#include "store/TavExam.h"
#include "store/TavFile.h"
#include "store/TavSession.h"
#include "support/Errors.h"
#include "support/Stream.h"
#include "support/UserInteraction.h"

#include <cstdlib>
#include <vector>

namespace {

// Recurses through list nodes. Each leaf has its data read and is then decoded with the accessor
// for its data type, so string, font and integer decoding run on every leaf. Other data types only
// have their bytes read.
void Walk(TTavObj* node)
{
    if (node->IsList()) {
        for (TTavObj* c = node->FirstChild(); c; c = c->Next)
            Walk(c);
        return;
    }
    node->GetData();
    switch (node->DataType) {
    case dtString:
    case dtFileName:
    case dtText:
        node->GetString();
        break;
    case dtFont:
        node->GetFont();
        break;
    case dtByte:
    case dtWord:
    case dtLong:
        node->GetLong();
        break;
    default:
        break;
    }
}

// When loadAll is false, the writer is given the document as it was opened. The bytes of both
// calls are compared by the caller.
std::vector<uint8_t> Save(TTavFile& file, bool loadAll)
{
    TMemoryStream out;
    file.SaveToStream(out, loadAll);
    return out.Data();
}

// The fourth byte chooses the document class: 'A' gives an exam, 'S' a session, and anything else
// a catalog. Inputs shorter than four bytes are always read as catalogs.
const TTavFileClass& ClassOf(const uint8_t* data, size_t size)
{
    if (size >= 4 && data[3] == 'A')
        return TTavExam::ClassInfo();
    if (size >= 4 && data[3] == 'S')
        return TTavSession::ClassInfo();
    return TTavCatalog::ClassInfo();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The scripted interaction lives across runs, so its messages are cleared first to keep one
    // input from seeing those of another.
    static TScriptedInteraction ui;
    ui.Messages.clear();
    TUserInteractionScope scope(&ui);
    std::vector<uint8_t> bytes(data, data + size);
    const TTavFileClass& cls = ClassOf(data, size);
    // Each input is opened twice, read-only and then read-write. A refusal in either mode ends the
    // run before any check.
    for (TOpenMode mode : {TOpenMode::ReadOnly, TOpenMode::ReadWrite}) {
        std::unique_ptr<TTavFile> file;
        try {
            file =
                TTavFile::CreateFromStream(cls, std::make_unique<TMemoryStream>(bytes), "", mode);
        } catch (const ETavError&) {
            return 0;
        } catch (const EAbort&) {
            return 0; // protected, no password given
        }
        // Saving before and after Walk must give the same bytes: reading and decoding every node
        // may not change what the writer produces.
        auto lazy = Save(*file, false);
        Walk(file->Root);
        auto loaded = Save(*file, true);
        if (lazy != loaded)
            std::abort();
        // Nothing is caught around this open, so bytes the writer produced must open again. Saving
        // them must then give the same bytes back.
        auto again = TTavFile::CreateFromStream(cls, std::make_unique<TMemoryStream>(loaded), "",
                                                TOpenMode::ReadWrite);
        if (Save(*again, true) != loaded)
            std::abort();
    }
    return 0;
}
