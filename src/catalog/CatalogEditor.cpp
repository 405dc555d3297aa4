#include "catalog/CatalogEditor.h"

#include "store/TavCatalog.h"

TCatalogEditor::TCatalogEditor(QWidget* parent) : TEmptyEditor(parent) {}

void RegisterCatalogEditor()
{
    RegisterTavEditor(TTavCatalog::ClassInfo(), [] { return new TCatalogEditor; });
}
