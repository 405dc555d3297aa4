#include "store/TavExam.h"

#include "support/Errors.h"

const TTavFileClass& TTavExam::ClassInfo()
{
    static const TTavFileClass info{Keys::ARBL,
                                    [] { return std::unique_ptr<TTavFile>(new TTavExam); }};
    return info;
}

TTavExam::~TTavExam()
{
    Catalogs.clear();
}

void TTavExam::Init()
{
    TTavFile::Init();
    Catalogs.clear();
}

void TTavExam::Loaded()
{
    TTavFile::Loaded();
}

void TTavExam::Notify(TTavBaseClass* object, int code)
{
    TTavFile::Notify(object, code);
}

const std::vector<std::string>& TTavExam::ClipboardFormatNames() const
{
    static const std::vector<std::string> names = {"TAV3 Arbeitenliste", "TAV3 AL Arbeit",
                                                   "TAV3 AL Vorlage",    "TAV3 AL A Auswahl",
                                                   "TAV3 AL V Auswahl",  "TAV3 FK Referenz"};
    return names;
}

int TTavExam::ClipboardFormat(const TTavObjs&) const
{
    return -1;
}
bool TTavExam::Paste(const TTavObjs&, bool)
{
    return false;
}
bool TTavExam::PasteData(const TTavObjs&, const std::vector<uint8_t>*, int)
{
    return false;
}
void TTavExam::UpdateCatalogs() {}
TTavFile* TTavExam::GetCatalog(int number) const
{
    auto it = Catalogs.find(number);
    return it == Catalogs.end() ? nullptr : it->second.File;
}
int TTavExam::CatalogNumberOf(const TTavFile*) const
{
    return -1;
}
int TTavExam::CatalogNumberOfNode(TTavObj*) const
{
    return -1;
}
TTavObj* TTavExam::ResolveSelection(const TExamSelection&) const
{
    return nullptr;
}
int TTavExam::DefaultCatalog()
{
    return DefaultCatalogNo;
}
void TTavExam::FillCatalogList(std::vector<TCatalogListItem>&, int64_t& index) const
{
    index = -1;
}
void TTavExam::MergeCatalogRefs(TTavObj*) {}
int TTavExam::AddCatalogReference(const std::string&)
{
    return 0;
}
int TTavExam::CountCatalogUses(int)
{
    return 0;
}
bool TTavExam::RemoveCatalogReference(int)
{
    return false;
}

void ChangeCatalog(TTavObj*, int, int) {}
std::string DivideNameAndPath(const std::string& path)
{
    return path;
}
bool ParseEntry(const std::string&, int, std::vector<std::string>&, TExamSelection&)
{
    return false;
}
bool ConvertCatalogRef(TStream&, TStream&, int)
{
    return false;
}
TTavExam* ExamOf(TTavObj* node)
{
    return node ? dynamic_cast<TTavExam*>(node->File) : nullptr;
}
