#pragma once
// The print preview of an exam ("Seitenansicht"): the question sheet and the
// solution sheet stored in the exam (`frgx`, `antx`) laid out on the pages of
// the program's printer inside the margins of the exam's page layout, shown
// as both sheets, the questions only or the answers only, at a zoom or fitted
// to the window; printed with a page range and copies through the print
// dialog. A print that really ran stamps today's date in the exam's `ddat`
// in one quiet undo step "Druckdatum"; a cancelled one changes nothing.

class QWidget;
class TTavExam;
class TTavObj;

// Shows the preview of the exam node of the collection modally. Nothing
// when the node is none. Sheets the exam lacks are generated first.
void ShowExamPreview(TTavExam* file, TTavObj* exam, QWidget* parent);

// The print command without a preview: asks for the print range ("Druckbereich
// auswählen": both sheets, questions or answers), then prints through the print
// dialog. Cancel ends in the silent abort.
void PrintExamDocument(TTavExam* file, TTavObj* exam, QWidget* parent);
