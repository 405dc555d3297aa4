#pragma once
// What the document store and the editor registry know of a document
// window, and the counted handle through which windows (and documents that
// refer to other documents) hold an open document.

#include "store/TavFile.h"

#include <memory>

class QWidget;

// The counted handle of an open document; the last reference destroys the
// document.
class ITavFile {
public:
    virtual ~ITavFile() = default;
    virtual TTavFile* GetFile() const = 0;
    virtual TTavUndo* GetUndo() const = 0;
};
using TTavFileRef = std::shared_ptr<ITavFile>;

// A document window. It observes the document it shows.
class ITavEditor : public ITavFileObserver {
public:
    virtual TTavFileRef GetFileRef() const = 0;
    // Shows another document (or none); the window observes it from then on.
    virtual void SetFile(const TTavFileRef& file) = 0;
    // The window itself.
    virtual QWidget* GetForm() = 0;
    // Stores pending in-place edits into the document.
    virtual void CommitEdits() = 0;
    virtual void BringToFrontAsync() = 0;
    // Shows and selects the node; false when the window cannot show it.
    virtual bool SelectNode(TTavObj* node) = 0;
    // The creation steps that need the finished window (placement, toolbar
    // list); called once by whoever creates the window.
    virtual void InitializeEditor() = 0;
};
