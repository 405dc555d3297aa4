#include "store/TavExam.h"

const TTavFileClass& TTavExam::ClassInfo()
{
    static const TTavFileClass info{Keys::ARBL,
                                    [] { return std::unique_ptr<TTavFile>(new TTavExam); }};
    return info;
}
