#pragma once
#include "store/TavFile.h"

class TTavCatalog : public TTavFile {
public:
    static const TTavFileClass& ClassInfo();
    TTavKey RootKey() const override { return Keys::KATL; }
    std::string NewTitle() const override { return "[Neuer Fragenkatalog]"; }
    bool GetFileTypeInfo(std::string& description, std::string& extension) const override
    {
        description = "Fragenkatalog|+e";
        extension = "kat";
        return true;
    }
    void SetChangeStamp(TTavObj* question) override;
    void Notify(TTavBaseClass* object, int code) override;

    // Formats 0 whole catalog, 1 areas, 2 topics, 3 questions (record
    // streams), 4 text references.
    enum { cfCatalog = 0, cfAreas = 1, cfTopics = 2, cfQuestions = 3, cfReference = 4 };
    const std::vector<std::string>& ClipboardFormatNames() const override;
    int ClipboardFormat(const TTavObjs& selection) const override;
    // Purpose 1: the text references of the nodes ("T<C:\K.kat>1.2|..."),
    // joined with "|" and ended by a zero byte.
    bool TextClipboardData(const TTavObjs& selection, int purpose, std::string& format,
                           std::vector<uint8_t>& data) override;
    bool Paste(const TTavObjs& selection, bool doIt) override;
    // Nodes one level below the single selected node are appended to it;
    // nodes of the selected level go in front of the first selected node.
    bool PasteData(const TTavObjs& selection, const std::vector<uint8_t>* data,
                   int format) override;

protected:
    TTavCatalog() = default;
};

// The text reference of one catalog node ("K<%s>", "G<%s>%d", "T<%s>%d.%d",
// "F<%s>%d.%d.%d" with the catalog's file name), empty for other nodes.
std::string CatalogTextReference(TTavObj* node);
