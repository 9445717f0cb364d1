#pragma once

// Reads a written PDF back with poppler's command-line tools: page sizes and document information from
// pdfinfo, words and their boxes from pdftotext -bbox, pixels from pdftoppm, fonts from pdffonts.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnok-report-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        path = pattern;
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }

    std::filesystem::path path;
};

inline std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// Standard output of a shell command; throws when the command fails.
inline std::string commandOutput(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + command);
    }
    std::string output;
    std::array<char, 4096> buffer;
    size_t read = 0;
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), read);
    }
    if (pclose(pipe) != 0) {
        throw std::runtime_error("command failed: " + command);
    }
    return output;
}

inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct PageSize {
    double width;
    double height;
};

inline std::vector<PageSize> pdfPageSizes(const std::filesystem::path& pdf) {
    const std::string info = commandOutput("pdfinfo -f 1 -l 100000 " + quoted(pdf));
    const std::regex pageLine(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
    std::vector<PageSize> sizes;
    for (std::sregex_iterator match(info.begin(), info.end(), pageLine), end; match != end; ++match) {
        sizes.push_back({std::stod((*match)[1]), std::stod((*match)[2])});
    }
    return sizes;
}

// One line of text as PDF coordinates give it: origin at the lower left, y upwards.
struct TextLine {
    double x;
    double baseline;
    std::string text;
    // Where the last word ends.
    double right;
};

// poppler's word boxes span the font's ascent and descent around the baseline; Liberation Sans's are 0.905
// and 0.211 of the font size.
constexpr double WORD_BOX_HEIGHT = 1.116;
constexpr double WORD_BOX_DESCENT = 0.211;

inline std::string withoutEntities(std::string text) {
    const std::array<std::pair<const char*, const char*>, 5> entities = {
        {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}};
    for (const auto& [entity, character] : entities) {
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, std::char_traits<char>::length(entity), character);
        }
    }
    return text;
}

// A word as pdftotext -bbox gives it: y from the top of the page.
struct Word {
    double xMin;
    double yMin;
    double xMax;
    double yMax;
    std::string text;
};

struct WordPage {
    double height = 0.0;
    std::vector<Word> words;
};

inline std::vector<WordPage> pdfWords(const std::filesystem::path& pdf) {
    const std::string html = commandOutput("pdftotext -bbox " + quoted(pdf) + " - 2>/dev/null");
    const std::regex element(
        R"re(<page width="[0-9.]+" height="([0-9.]+)">|<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<WordPage> pages;
    for (std::sregex_iterator match(html.begin(), html.end(), element), end; match != end; ++match) {
        if ((*match)[1].matched) {
            pages.push_back({std::stod((*match)[1]), {}});
            continue;
        }
        pages.back().words.push_back({std::stod((*match)[2]), std::stod((*match)[3]), std::stod((*match)[4]),
                                      std::stod((*match)[5]), withoutEntities((*match)[6])});
    }
    return pages;
}

// The text lines of every page, top to bottom, in text of the given font size; text of other sizes is
// left out. Words on one baseline make one line, joined by single spaces.
inline std::vector<std::vector<TextLine>> pdfTextLines(const std::filesystem::path& pdf, double fontSize) {
    std::vector<std::vector<TextLine>> pages;
    for (const WordPage& page : pdfWords(pdf)) {
        std::vector<TextLine>& lines = pages.emplace_back();
        for (const Word& word : page.words) {
            if (std::abs(word.yMax - word.yMin - WORD_BOX_HEIGHT * fontSize) > 0.05 * fontSize) {
                continue;
            }
            const double baseline = page.height - word.yMax + WORD_BOX_DESCENT * fontSize;
            if (!lines.empty() && std::abs(lines.back().baseline - baseline) < 0.01) {
                lines.back().text += " " + word.text;
                lines.back().right = word.xMax;
            } else {
                lines.push_back({word.xMin, baseline, word.text, word.xMax});
            }
        }
    }
    return pages;
}

struct Pixel {
    int red;
    int green;
    int blue;
};

// A page rendered at 72 dots per inch, so that one pixel is one point; row 0 is the top of the page.
class RenderedPage {
  public:
    RenderedPage(const std::filesystem::path& pdf, int page, const std::filesystem::path& folder) {
        const std::filesystem::path prefix = folder / "rendered";
        commandOutput("pdftoppm -r 72 -singlefile -f " + std::to_string(page) + " -l " +
                      std::to_string(page) + " " + quoted(pdf) + " " + quoted(prefix));
        std::ifstream image(prefix.string() + ".ppm", std::ios::binary);
        std::string magic;
        int maximum = 0;
        image >> magic >> width >> height >> maximum;
        image.get();
        pixels.resize(static_cast<size_t>(width) * height * 3);
        image.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        std::filesystem::remove(prefix.string() + ".ppm");
    }

    Pixel at(int column, int row) const {
        const size_t offset = (static_cast<size_t>(row) * width + column) * 3;
        return {pixels[offset], pixels[offset + 1], pixels[offset + 2]};
    }

    int width = 0;
    int height = 0;

  private:
    std::vector<unsigned char> pixels;
};

// A field of pdfinfo's output with dates in ISO 8601, e.g. "Title"; empty when pdfinfo gives none.
inline std::string pdfInfoField(const std::filesystem::path& pdf, const std::string& field) {
    const std::string info = commandOutput("pdfinfo -isodates " + quoted(pdf));
    const std::regex line("(^|\n)" + field + ": *([^\n]*)");
    std::smatch match;
    return std::regex_search(info, match, line) ? match[2].str() : std::string();
}

// pdffonts' rows: each font's name and whether it is embedded.
struct FontRow {
    std::string name;
    bool embedded;
};

inline std::vector<FontRow> pdfFonts(const std::filesystem::path& pdf) {
    const std::string table = commandOutput("pdffonts " + quoted(pdf));
    const std::regex row(R"((?:^|\n)(\S+) .* (yes|no) +(?:yes|no) +(?:yes|no) +\d+ +\d+)");
    std::vector<FontRow> fonts;
    for (std::sregex_iterator match(table.begin(), table.end(), row), end; match != end; ++match) {
        fonts.push_back({(*match)[1], (*match)[2] == "yes"});
    }
    return fonts;
}

inline void appendUtf8(std::string& text, char32_t character) {
    if (character < 0x80) {
        text += static_cast<char>(character);
    } else if (character < 0x800) {
        text += static_cast<char>(0xC0 | (character >> 6));
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        text += static_cast<char>(0xE0 | (character >> 12));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (character >> 18));
        text += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    }
}

// A PDF text string in UTF-16BE hex after its byte order mark, as UTF-8.
inline std::string utf16HexToUtf8(const std::string& hex) {
    std::vector<char32_t> units;
    for (size_t at = 0; at + 4 <= hex.size(); at += 4) {
        units.push_back(static_cast<char32_t>(std::stoul(hex.substr(at, 4), nullptr, 16)));
    }
    std::string text;
    for (size_t index = 0; index < units.size(); ++index) {
        char32_t unit = units[index];
        if (unit >= 0xD800 && unit < 0xDC00 && index + 1 < units.size()) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (units[++index] - 0xDC00);
        }
        appendUtf8(text, unit);
    }
    return text;
}

// The document's bookmarks in file order with the page each opens (1 for the first page). Read from the
// file's objects, which poppler's tools do not show; the dictionaries are never compressed.
struct OutlineEntry {
    std::string title;
    int page;
};

inline std::vector<OutlineEntry> pdfOutline(const std::filesystem::path& pdf) {
    const std::string bytes = fileBytes(pdf);
    std::smatch kids;
    if (!std::regex_search(bytes, kids, std::regex(R"(/Kids \[([0-9 R]*)\])"))) {
        return {};
    }
    std::vector<std::string> pageObjects;
    const std::string kidList = kids[1];
    const std::regex reference(R"((\d+) 0 R)");
    for (std::sregex_iterator match(kidList.begin(), kidList.end(), reference), end; match != end; ++match) {
        pageObjects.push_back((*match)[1]);
    }
    // libharu writes an entry's title, then a reference to its destination: an array that starts with the
    // page.
    const std::regex entry(R"(/Title <FEFF([0-9A-Fa-f]*)>[\s\S]*?/Dest (\d+) 0 R)");
    std::vector<OutlineEntry> entries;
    for (std::sregex_iterator match(bytes.begin(), bytes.end(), entry), end; match != end; ++match) {
        std::smatch destination;
        const std::regex destinationObject("\n" + (*match)[2].str() + R"( 0 obj\s*\[\s*(\d+) 0 R)");
        std::regex_search(bytes, destination, destinationObject);
        const auto page = std::find(pageObjects.begin(), pageObjects.end(), destination[1].str());
        entries.push_back({utf16HexToUtf8((*match)[1]),
                           page == pageObjects.end() ? 0 : static_cast<int>(page - pageObjects.begin()) + 1});
    }
    return entries;
}
