#pragma once
// Import and export of questions in the formats of learning platforms:
// Moodle XML, GIFT, Aiken and QTI 2.1 content packages. The windows and the
// command-line tool call these; everything below runs without a window.

#include "exchange/ExchangeModel.h"
#include "store/TavObj.h"

#include <optional>
#include <string>
#include <string_view>

enum class TExchangeFormat { MoodleXml, Gift, Aiken, Qti };

// "moodle", "gift", "aiken", "qti" and back (nullopt for other names).
std::string ExchangeFormatName(TExchangeFormat format);
std::optional<TExchangeFormat> ExchangeFormatFromName(std::string_view name);
// The German caption with the file pattern for file dialogs, e.g.
// "Moodle-XML (*.xml)", and the extension of new files ("xml", "txt", "zip").
std::string ExchangeFormatCaption(TExchangeFormat format);
std::string ExchangeFormatExtension(TExchangeFormat format);
// The format of a file from its first bytes (zip, XML root element, GIFT or
// Aiken text); nullopt when it is none of them.
std::optional<TExchangeFormat> DetectExchangeFormat(std::string_view data);

// Writes the questions in and below `nodes` (the catalog root, areas, topics
// or questions of one catalog, in document order; a question selected twice
// is written once) to the file `path` in `format`. The file is replaced only
// when everything was written (ETavError with a German message otherwise;
// the silent abort when the progress was cancelled).
TExchangeReport ExportQuestions(const TTavObjs& nodes, TExchangeFormat format,
                                const std::string& path, IExchangeProgress* progress = nullptr);
// Writes the questions of an exam of an exam collection (an `A###` node), in
// their order; QTI writes an assessmentTest that holds them.
TExchangeReport ExportExam(TTavObj* exam, TExchangeFormat format, const std::string& path,
                           IExchangeProgress* progress = nullptr);
// Reads the file `path` (format nullopt: detected) and adds its questions to
// `target` (the catalog root, an area or a topic) as one undo step
// "Importieren". A damaged or foreign file raises ETavError with a German
// message and changes nothing; so does a cancel (silent abort).
TExchangeReport ImportQuestions(const std::string& path, std::optional<TExchangeFormat> format,
                                TTavObj* target, IExchangeProgress* progress = nullptr);
// The same for data already read (`name` appears in messages).
TExchangeReport ImportQuestionData(std::string_view data, const std::string& name,
                                   std::optional<TExchangeFormat> format, TTavObj* target,
                                   IExchangeProgress* progress = nullptr);
