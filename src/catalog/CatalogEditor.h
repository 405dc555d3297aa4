#pragma once
// The window of a question catalog.

#include "shell/EmptyEditor.h"

class TCatalogEditor : public TEmptyEditor {
    Q_OBJECT
public:
    explicit TCatalogEditor(QWidget* parent = nullptr);
};

// Registers the catalog window for documents of the catalog class.
void RegisterCatalogEditor();
