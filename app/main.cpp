/*
 * Starts the program through RunQuorvat with a function that registers the catalog, exam and
 * session editors and installs the exception logger.
 */
#include "catalog/CatalogEditor.h"
#include "exams/ExamEditor.h"
#include "sessions/SessionEditor.h"
#include "shell/ExceptionLogger.h"
#include "shell/Startup.h"

int main(int argc, char** argv)
{
    return RunQuorvat(argc, argv, [] {
        RegisterCatalogEditor();
        RegisterExamEditor();
        RegisterSessionEditor();
        InstallExceptionLogger();
    });
}
