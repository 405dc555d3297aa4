#pragma once
// Between catalog nodes and exchange records: the questions of a catalog
// selection or an exam as records (rich texts as HTML with their pictures),
// and records as new areas, topics and questions.

#include "exchange/ExchangeModel.h"
#include "store/TavObj.h"

// The questions in and below `nodes` (catalog root, areas, topics,
// questions; document order, each question once). A multiple-choice question
// (one with `mcls`) becomes MultipleChoice: every answer paragraph with state
// 0 or 1 a choice (fractions share 100 among the right ones, negative ones
// share -100 among the wrong ones when more than one is right), paragraphs
// without a box appended to the question text; a text question becomes Text
// with its answer as AnswerHtml. Category = catalog title, area, topic.
// Title, difficulty (`grad`) and domain names (`berx` with the root's names)
// go along. Losses (objects that are no pictures, ...) go into the report.
TExchangeSet CatalogToExchange(const TTavObjs& nodes, TExchangeReport& report,
                               IExchangeProgress* progress = nullptr);
// The questions of an exam (`A###`) in their order, through the catalogs
// the collection refers to; entries that are not a fixed question of an
// existing catalog are reported and left out. AsTest is set, Title is the
// exam's title.
TExchangeSet ExamToExchange(TTavObj* exam, TExchangeReport& report,
                            IExchangeProgress* progress = nullptr);
// Adds the records to `target` (catalog root, area or topic) inside the
// caller's undo step. Categories become areas and topics below the target
// (an existing area or topic of the same title is reused); questions without
// a category go to an area or topic "Importiert". Kinds a catalog lacks are
// converted (reported): TrueFalse to multiple choice "Wahr"/"Falsch",
// ShortAnswer and Numerical to text questions whose answer lists the
// accepted answers, Description to a question without answer. Characters
// Windows-1252 cannot hold in titles become "?" (reported).
void ExchangeToCatalog(const TExchangeSet& set, TTavObj* target, TExchangeReport& report,
                       IExchangeProgress* progress = nullptr);
