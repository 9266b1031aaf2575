/*
 * Converts text between UTF-8 and wide strings, splits paths and lists, formats numbers and dates,
 * and creates folders. Both directions of text conversion are strict: one invalid character or
 * byte sequence makes the whole result empty, which looks the same as empty input; IsUtf8Text runs
 * the same decoder and does tell them apart. The path helpers share one template that turns
 * backslashes into slashes, except SplitFileName, which leaves the separators as they are. Number
 * conversion uses the classic locale, so a decimal comma from the user's locale has no effect.
 */
#include "engine/StringHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <locale>
#include <sstream>

namespace {

// Appends the UTF-8 form of one code point; false for a value that is no code point.
bool AppendUtf8(std::string& out, char32_t cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    // The lead byte's high bits give the length and each following byte carries six bits: U+00E9
    // becomes 0xC3 0xA9.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        return false;
    }
    return true;
}

// Hands each code point of the UTF-8 text to the sink; false, part way through, at the first
// bytes that are no UTF-8 (a broken, truncated or overlong sequence, a surrogate, a value past
// the last code point).
template <typename Sink>
bool DecodeUtf8(const std::string& narrow, Sink&& sink) {
    size_t i = 0;
    while (i < narrow.size()) {
        unsigned char lead = narrow[i];
        int extra = lead < 0x80           ? 0
                    : (lead >> 5) == 0x6  ? 1
                    : (lead >> 4) == 0xE  ? 2
                    : (lead >> 3) == 0x1E ? 3
                                          : -1;
        // Checked before the loop below reads the following bytes, which would run past the end on
        // a truncated sequence.
        if (extra < 0 || i + extra >= narrow.size()) return false;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes.
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = narrow[i + k];
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Smallest value that needs each length; a lower one is overlong, as 0xC0 0x80 decodes to
        // 0 where two bytes need at least 0x80.
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        sink(cp);
        i += extra + 1;
    }
    return true;
}

// The folder keeps its trailing slash, so folder + name rebuilds the path: "a\b/c.txt" gives
// "a/b/" and "c.txt". Without a slash the folder is empty.
template <typename Char>
std::pair<std::basic_string<Char>, std::basic_string<Char>> SplitPathGeneric(
    std::basic_string<Char> copy) {
    std::replace(copy.begin(), copy.end(), Char('\\'), Char('/'));
    auto slash = copy.rfind(Char('/'));
    if (slash == std::basic_string<Char>::npos) return {{}, copy};
    return {copy.substr(0, slash + 1), copy.substr(slash + 1)};
}

std::string ReadExePath() {
    char buffer[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, size_t(length));
}

}  // namespace

std::string WideToNarrow(const std::wstring& wide) {
    std::string out;
    out.reserve(wide.size());
    for (wchar_t unit : wide) {
        if (!AppendUtf8(out, char32_t(unit))) return {};
    }
    return out;
}

std::wstring NarrowToWide(const std::string& narrow) {
    std::wstring out;
    out.reserve(narrow.size());
    if (!DecodeUtf8(narrow, [&out](char32_t cp) { out += wchar_t(cp); })) return {};
    return out;
}

std::string GetExeDirectoryA() { return SplitPathA(ReadExePath()).first; }

bool IsUtf8Text(const std::string& narrow) {
    return DecodeUtf8(narrow, [](char32_t) {});
}

std::wstring GetExeDirectoryW() { return NarrowToWide(GetExeDirectoryA()); }

std::pair<std::wstring, std::wstring> SplitPathW(const std::wstring& path) {
    return SplitPathGeneric(path);
}

std::pair<std::string, std::string> SplitPathA(const std::string& path) {
    return SplitPathGeneric(path);
}

std::pair<std::wstring, std::wstring> SplitFileName(const std::wstring& path) {
    // A colon also separates, so "C:x" gives "C:" and "x".
    auto separator = path.find_last_of(L"/\\:");
    std::wstring folder = separator == std::wstring::npos ? L"" : path.substr(0, separator + 1);
    std::wstring name = separator == std::wstring::npos ? path : path.substr(separator + 1);
    constexpr size_t kMaxText = 259;
    return {folder.substr(0, kMaxText), name.substr(0, kMaxText)};
}

// Runs of delimiters count as one: ",a,,b" split at "," gives "a" and "b". Text of delimiters only
// gives no tokens, unlike empty text, which gives one empty token.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters) {
    if (text.empty()) return {std::string()};
    if (delimiters.empty()) return {text};
    std::vector<std::string> tokens;
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        size_t end = text.find_first_of(delimiters, start);
        tokens.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
    return tokens;
}

void MakeDirectories(const std::string& path) {
    std::string folder = SplitPathA(path).first;
    // An absolute path stays absolute: the leading "/" is kept, not dropped with the
    // empty token before it.
    std::string built = StartsWith(folder, "/") ? "/" : "";
    for (const std::string& token : SplitString(folder, "/\\")) {
        // A path without a folder yields one empty token, which would otherwise turn built into
        // "/".
        if (token.empty()) continue;
        built += token + "/";
        // The result is ignored, since mkdir also fails for parents that already exist.
        mkdir(built.c_str(), 0755);
    }
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size();
}

bool StartsWithW(const std::wstring& text, const std::wstring& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size();
}

std::string IntToString(int value) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

std::string FloatToString(float value) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    // Default precision is six significant digits: 1234567 becomes 1.23457e+06.
    stream << value;
    return stream.str();
}

int StringToInt(const std::string& text) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    int value = 0;
    stream >> value;
    // "12px" gives 12; "px" and a number too large for int both give 0.
    return stream.fail() ? 0 : value;
}

std::uint64_t UnixTimeToFileTime(std::int64_t unixSeconds) {
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
    // Counts 100 ns steps from 1601: Unix time 0 gives 116444736000000000.
    return std::uint64_t(unixSeconds + kSecondsFrom1601To1970) * 10000000ULL;
}

std::wstring FormatFileDate(std::uint64_t fileTime) {
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
    std::time_t seconds =
        std::time_t(std::int64_t(fileTime / 10000000ULL) - kSecondsFrom1601To1970);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return L"00/00/0000";
    wchar_t text[32];
    std::swprintf(text, 32, L"%02d/%02d/%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    return text;
}
