#include "catalog/CatalogEditor.h"
#include "shell/ExceptionLogger.h"
#include "shell/PlaceholderEditor.h"
#include "shell/Startup.h"

int main(int argc, char** argv)
{
    return RunQuorvat(argc, argv, [] {
        RegisterCatalogEditor();
        RegisterPlaceholderEditors();
        InstallExceptionLogger();
    });
}
