/*
 * A file type whose root key is always SITL, with a fixed default title and the file-type
 * description and extension "sit" for dialogs.
 */
#pragma once
#include "store/TavFile.h"

class TTavSession : public TTavFile {
public:
    static const TTavFileClass& ClassInfo();
    TTavKey RootKey() const override { return Keys::SITL; }
    std::string NewTitle() const override { return "[Neue Lernsitzung]"; }
    bool GetFileTypeInfo(std::string& description, std::string& extension) const override
    {
        description = "Lernsitzung|+en";
        extension = "sit";
        return true;
    }

protected:
    /* Protected, so instances come from the ClassInfo factory or from subclasses. */
    TTavSession() = default;
};
