#pragma once
// A simple window for document kinds whose own editor is not there yet
// (exam collections, learning sessions): it shows the document's title and
// what it holds, and offers the file commands of the frame.

#include "shell/EmptyEditor.h"

class QLabel;

class TPlaceholderEditor : public TEmptyEditor {
    Q_OBJECT
public:
    explicit TPlaceholderEditor(QWidget* parent = nullptr);
    void RefreshView() override;

private:
    QLabel* FText;
};
