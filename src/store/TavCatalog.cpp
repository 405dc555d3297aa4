#include "store/TavCatalog.h"

const TTavFileClass& TTavCatalog::ClassInfo()
{
    static const TTavFileClass info{Keys::KATL,
                                    [] { return std::unique_ptr<TTavFile>(new TTavCatalog); }};
    return info;
}
