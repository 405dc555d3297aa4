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

protected:
    TTavCatalog() = default;
};
