#pragma once
// The limits on what an import reads, in one place. Every file a user
// imports may come from anywhere; these keep a damaged or hostile file from
// filling the memory or keeping the program busy, and stay far above what
// real catalogs of learning platforms hold. Each limit has its German
// message below, naming the limit.
//
// Why these figures: a real Moodle export with pictures reaches about
// 100 MB (the pictures as base64 text, a third larger than the files), and
// reading a file takes several times its size in memory while it is taken
// apart; 256 MB leaves room for two and a half such exports and keeps the
// memory of an import within what a teacher's computer has. A package holds
// no more once unpacked than a file may hold. One picture of 50 MB or of
// 40 million pixels (a photo of a large camera is 24 million) is more than a
// question shows.

#include "richedit/SealedHtml.h"

#include <cstdint>
#include <string>

namespace ExchangeLimits {

constexpr uint64_t MB = 1024 * 1024;

// The file that is imported (any format).
constexpr uint64_t MaxInputBytes = 256 * MB;
// Everything unpacked from a package together, and one entry of it.
constexpr uint64_t MaxUnpackedBytes = 256 * MB;
constexpr uint64_t MaxEntryBytes = 50 * MB;
// Entries of a package.
constexpr int64_t MaxEntries = 10000;
// One picture: its bytes, its sides and its pixels.
constexpr uint64_t MaxPictureBytes = 50 * MB;
constexpr int MaxPictureSide = 16384;
constexpr int64_t MaxPicturePixels = 40'000'000;
// Nesting of the HTML of a text (the same limit holds for pasted HTML).
constexpr int MaxHtmlDepth = ::MaxHtmlDepth;

inline std::string Megabytes(uint64_t bytes)
{
    return std::to_string(bytes / MB) + " MB";
}

inline std::string InputTooLarge(const std::string& name)
{
    return "Die Datei \"" + name + "\" ist zu groß zum Importieren: Sie darf höchstens " +
           Megabytes(MaxInputBytes) + " groß sein.";
}

inline std::string PackageTooLarge()
{
    return "Das QTI-Paket ist zu groß: Seine Dateien ergeben ausgepackt mehr als " +
           Megabytes(MaxUnpackedBytes) + ".";
}

inline std::string EntryTooLarge()
{
    return "ist zu groß (mehr als " + Megabytes(MaxEntryBytes) + ")";
}

inline std::string TooManyEntries()
{
    return "Das QTI-Paket enthält zu viele Dateien (mehr als " + std::to_string(MaxEntries) +
           ").";
}

// "ist zu groß ..." follows the name of the picture.
inline std::string PictureTooLarge()
{
    return "ist zu groß (höchstens " + Megabytes(MaxPictureBytes) + ", " +
           std::to_string(MaxPictureSide) + " Pixel je Seite und " +
           std::to_string(MaxPicturePixels / 1'000'000) + " Millionen Pixel)";
}

inline std::string HtmlTooDeep(const std::string& where)
{
    return where + ": Der Text ist zu tief verschachtelt (mehr als " +
           std::to_string(MaxHtmlDepth) + " Ebenen ineinander).";
}

} // namespace ExchangeLimits
