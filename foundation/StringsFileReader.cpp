/*
 * Turns the bytes of a string table into key and text pairs, and prepares format texts for printf.
 * ReadStringsFile drives the reading: it decodes the whole buffer to UTF-16, cuts it into lines,
 * strips comments from each line and takes the quoted parts as one entry. The decoding is chosen
 * once from the first two bytes. The helpers share no state and pass strings along by value or
 * reference, so nothing survives between calls except the returned entries.
 */
#include "foundation/StringsFileReader.h"

namespace {

enum class Encoding { Bytes, Utf8, Utf16BigEndian, Utf16LittleEndian };

Encoding DetectEncoding(const uint8_t* data, size_t size) {
    if (size >= 2) {
        if (data[0] == 0xEF && data[1] == 0xBB)
            return Encoding::Utf8;
        if (data[0] == 0xFE && data[1] == 0xFF)
            return Encoding::Utf16BigEndian;
        if (data[0] == 0xFF && data[1] == 0xFE)
            return Encoding::Utf16LittleEndian;
    }
    return Encoding::Bytes;
}

// Expects a code point up to 0x10FFFF, which DecodeUtf8 checks first. Above 0xFFFF it writes a
// surrogate pair: for 0x1F600 the remainder is 0xF600, its upper part 0x3D gives 0xD83D and its
// lower ten bits 0x200 give 0xDE00.
void AppendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD and decoding goes on after its first byte.
std::u16string DecodeUtf8(const uint8_t* data, size_t size) {
    std::u16string out;
    // No input byte yields more than one UTF-16 unit (four bytes give two at most), so this
    // reservation is enough.
    out.reserve(size);
    size_t i = 0;
    while (i < size) {
        uint8_t b = data[i];
        size_t extra = 0;
        uint32_t cp = 0;
        // The smallest value that needs this sequence length. It refuses overlong forms: C0 AF
        // decodes to 0x2F, which is below 0x80.
        uint32_t minimum = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, minimum = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The lead byte and all its continuation bytes must fit in what remains; the loop below
        // then never reads past the end.
        bool valid = size - i > extra;
        for (size_t k = 1; valid && k <= extra; ++k) {
            if ((data[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (data[i + k] & 0x3F);
        }
        // Surrogate values are refused too, since UTF-8 may not encode them. Moving on by one byte
        // lets a good character right after a broken lead byte still be decoded.
        if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        AppendCodePoint(out, cp);
        i += extra + 1;
    }
    return out;
}

std::u16string Decode(const uint8_t* data, size_t size) {
    std::u16string out;
    switch (DetectEncoding(data, size)) {
    case Encoding::Utf8:
        return DecodeUtf8(data, size);
    case Encoding::Utf16BigEndian:
    case Encoding::Utf16LittleEndian: {
        bool big = DetectEncoding(data, size) == Encoding::Utf16BigEndian;
        out.reserve(size / 2);
        // A last odd byte cannot form a character and is dropped.
        for (size_t i = 0; i + 1 < size; i += 2) {
            // The bytes 00 41 in big-endian order and 41 00 in little-endian order both give
            // 0x0041.
            out.push_back(big ? static_cast<char16_t>((data[i] << 8) | data[i + 1])
                              : static_cast<char16_t>((data[i + 1] << 8) | data[i]));
        }
        return out;
    }
    case Encoding::Bytes:
        break;
    }
    // Without a known mark each byte becomes the character of the same value, so E9 gives U+00E9
    // whatever the system code page is.
    out.reserve(size);
    for (size_t i = 0; i < size; ++i)
        out.push_back(data[i]);
    return out;
}

// The part of `line` between the quote number `first` and the next one (counting from 0), or
// to the end of the line when that next quote is missing; empty when quote `first` is missing.
void SplitQuoted(const std::u16string& line, std::u16string& key, std::u16string& text) {
    // In a line such as "a" = "b"; quotes 0 and 1 enclose the key and quotes 2 and 3 the text.
    // Anything after the fourth quote is ignored.
    size_t quotes[4];
    size_t found = 0;
    for (size_t i = 0; i < line.size() && found < 4; ++i) {
        if (line[i] == u'"')
            quotes[found++] = i;
    }
    auto part = [&](size_t open) -> std::u16string {
        if (found <= open)
            return std::u16string();
        size_t begin = quotes[open] + 1;
        size_t end = found > open + 1 ? quotes[open + 1] : line.size();
        return line.substr(begin, end - begin);
    };
    key = part(0);
    text = part(2);
}

} // namespace

std::u16string RemoveStringsComment(std::u16string line) {
    size_t open = line.find(u"/*");
    size_t close = line.find(u"*/");
    // A "*/" before any "/*" closes a comment of an earlier line: drop everything up to it.
    if (close != std::u16string::npos && (open == std::u16string::npos || close < open)) {
        line.erase(0, close + 2);
        // The erase moved the rest of the line, so the earlier positions no longer hold.
        open = line.find(u"/*");
        close = line.find(u"*/");
    }
    if (open != std::u16string::npos) {
        close = line.find(u"*/", open + 2);
        if (close == std::u16string::npos)
            line.erase(open);
        else
            line.erase(open, close + 2 - open);
    }
    return line;
}

std::vector<StringsEntry> ReadStringsFile(const uint8_t* data, size_t size) {
    std::vector<StringsEntry> entries;
    if (!data || size == 0)
        return entries;
    std::u16string text = Decode(data, size);
    // The byte-order mark is no part of the first line.
    if (!text.empty() && text[0] == 0xFEFF)
        text.erase(0, 1);

    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        bool last = end == std::u16string::npos;
        if (last)
            end = text.size();
        std::u16string line = text.substr(start, end - start);
        // On the last line this sets start past the end of the text, which ends the loop.
        start = end + 1;
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        // Measured without the line ending but before comments are removed: 511 characters pass,
        // 512 stop the reading. The entries gathered so far are still returned.
        if (line.size() > kMaxStringsLineLength)
            break;

        line = RemoveStringsComment(std::move(line));
        // A line with anything left gives an entry; without quotes its key and text are both
        // empty.
        if (line.empty())
            continue;
        StringsEntry entry;
        SplitQuoted(line, entry.key, entry.text);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool IsThreeIntegerFormat(const std::u16string& format) {
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%')
            continue;
        // Widths, flags and "%%" are refused as well: "%d:%d:%d" passes, "%02d" does not. A '%' at
        // the end of the text also fails.
        if (i + 1 >= format.size() || format[i + 1] != u'd')
            return false;
        ++conversions;
        ++i;
    }
    return conversions == 3;
}

// "%1$d/%2$d/%3$d" becomes "%d/%d/%d", which IsThreeIntegerFormat accepts. Arguments then follow
// their place in the text, not their former numbers. Digits in ordinary words go too: "Top 10"
// becomes "Top 0".
std::u16string RemoveNumberedPlaceholders(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c != u'$' && c != u'1' && c != u'2' && c != u'3')
            out.push_back(c);
    }
    return out;
}
