#pragma once
// Reader of the ".strings" text tables: lines of the form "key" = "text"; with /* */ comments.
// Platform-free: it works on the file's bytes and gives UTF-16 texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct StringsEntry {
    std::u16string key;
    std::u16string text;
};

// The longest line a table may hold; a longer line ends the reading of the table.
constexpr size_t kMaxStringsLineLength = 511;

// Decodes the bytes of one table and returns its entries in file order. The first two bytes
// choose the decoding: EF BB UTF-8, FE FF UTF-16 big-endian, FF FE UTF-16 little-endian, anything
// else one character per byte. A leading byte-order mark is dropped. Never reads outside
// [data, data + size).
std::vector<StringsEntry> ReadStringsFile(const uint8_t* data, size_t size);

// One line of a table with its comments removed: "/*" to "*/", "/*" to the end of the line,
// or the start of the line through a "*/" that closes a comment opened on an earlier line.
std::u16string RemoveStringsComment(std::u16string line);

// True when `format` holds exactly three "%d" conversions and no other '%', so that it can be
// handed to printf with three int arguments.
bool IsThreeIntegerFormat(const std::u16string& format);

// Removes every '$', '1', '2' and '3', which turns numbered placeholders ("%1$d") into plain ones.
std::u16string RemoveNumberedPlaceholders(const std::u16string& text);
