#pragma once
#include "store/TavFile.h"

class TTavExam : public TTavFile {
public:
    static const TTavFileClass& ClassInfo();
    TTavKey RootKey() const override { return Keys::ARBL; }
    std::string NewTitle() const override { return "[Neue schriftliche Arbeit]"; }
    bool GetFileTypeInfo(std::string& description, std::string& extension) const override
    {
        description = "Arbeitensammlung|+en";
        extension = "arb";
        return true;
    }

protected:
    TTavExam() = default;
};
