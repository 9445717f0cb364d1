/*
 * Checks the PDF writer from two sides: the errors it throws, caught by thrownBy, and the files it
 * saves, read back with poppler's tools or as raw bytes. A page is drawn in a fixed order:
 * startPage, setTextFont, textStart, showText, textEnd, endPage, and calls outside that order must
 * throw. Tests that need a file draw their pages first, save once into a temporary folder and then
 * compare the result with the table of cases that drove the drawing.
 */
#include "report/PdfDocument.h"

#include "PdfReadback.h"

#include "report/PageText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace {

// Runs action and returns the PdfError it throws; fails the test when it throws none.
template <typename Action> PdfError thrownBy(Action action) {
    // Only a PdfError is caught; an exception of another type passes through to gtest, which fails
    // the test.
    try {
        action();
    } catch (const PdfError& error) {
        return error;
    }
    // ADD_FAILURE records the failure without leaving the function, as the fatal ASSERT macros
    // cannot be used where a value is returned. The HPDF_OK codes returned next also fail the
    // caller's own check for an error code.
    ADD_FAILURE() << "no PdfError thrown";
    return PdfError(HPDF_OK, HPDF_OK, "");
}

// Saves the document into a new file at the path, as the report does.
void saveInto(PdfDocument& document, const std::filesystem::path& pdf) {
    const int file = open(pdf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A fatal failure returns from this helper only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop before they read a file that was not written.
    ASSERT_GE(file, 0);
    // A descriptor carries no name, so the file name is passed along for error messages.
    document.save(file, pdf.filename().string());
    close(file);
}

TEST(PdfDocumentTest, WriteErrorsCarryTheLibraryCodesAndTheSystemReason) {
    TemporaryFolder folder;
    const std::filesystem::path pdf = folder.path / "out.pdf";
    // The file must exist beforehand, because the open below has no O_CREAT. The unnamed stream
    // closes it at the end of this statement.
    std::ofstream(pdf) << "";
    PdfDocument document;
    document.startPage(100.0f, 100.0f);
    document.endPage();

    // Writing to a descriptor opened for reading fails with EBADF whoever runs the test, while
    // file permissions would not stop root.
    const int readOnly = open(pdf.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    PdfError unwritable = thrownBy([&] { document.save(readOnly, "out.pdf"); });
    close(readOnly);
    // The code is libharu's own and the detail is the errno of the failed write; the message
    // spells out the errno.
    EXPECT_EQ(unwritable.code(), HPDF_FILE_IO_ERROR);
    EXPECT_EQ(unwritable.detail(), static_cast<HPDF_STATUS>(EBADF));
    EXPECT_STREQ(unwritable.what(), "cannot write out.pdf: Bad file descriptor");
}

TEST(PdfDocumentTest, ImagesKeepTheirPixelSizeAndRefuseMismatchedPixels) {
    PdfDocument document;
    // Three by two pixels at three bytes each make 18 bytes of colour. The empty alpha stands for
    // an opaque image; when present it has one byte per pixel, 6 here.
    RgbImage opaque{3, 2, std::vector<uint8_t>(18, 0x80), {}};
    PdfImage image = document.loadImage(opaque);
    EXPECT_EQ(image.width, 3.0f);
    EXPECT_EQ(image.height, 2.0f);

    RgbImage translucent = opaque;
    translucent.alpha.assign(6, 0x40);
    EXPECT_EQ(document.loadImage(translucent).width, 3.0f);

    // One byte short is enough to be refused: 17 of 18 for colour, 5 of 6 for alpha. The third
    // image in the loop has no pixels at all.
    RgbImage shortOfColour = opaque;
    shortOfColour.rgb.pop_back();
    RgbImage shortOfAlpha = translucent;
    shortOfAlpha.alpha.pop_back();
    for (const RgbImage& broken : {shortOfColour, shortOfAlpha, RgbImage{}}) {
        EXPECT_EQ(thrownBy([&] { document.loadImage(broken); }).code(), HPDF_INVALID_IMAGE);
    }
}

TEST(PdfDocumentTest, CallsOutOfOrderFailInsteadOfWritingABrokenPage) {
    PdfDocument document;
    PdfFont font = document.loadTrueTypeFont(FONT_FILE, 20.0f);

    EXPECT_NE(thrownBy([&] { document.moveTo(0.0f, 0.0f); }).code(), HPDF_OK) << "drawing without a page";

    document.startPage(100.0f, 100.0f);
    document.setTextFont(font);
    // A refused call must leave the page usable, as the same page goes on to be drawn below.
    EXPECT_EQ(thrownBy([&] { document.showText("outside"); }).code(), HPDF_PAGE_INVALID_GMODE);

    document.textStart(10.0f, 10.0f);
    // Ending the page inside a text block is refused and the page stays open, so the text can
    // still be shown, the block closed and the page ended. It then counts as one page.
    EXPECT_EQ(thrownBy([&] { document.endPage(); }).code(), HPDF_PAGE_INVALID_GMODE);
    document.showText("inside");
    document.textEnd();
    document.endPage();
    EXPECT_EQ(document.pageCount(), 1);
}

TEST(PdfDocumentTest, PageContentsAreStoredCompressedAndReadBack) {
    TemporaryFolder folder;
    const std::filesystem::path pdf = folder.path / "out.pdf";
    PdfDocument document;
    PdfFont font = document.loadTrueTypeFont(FONT_FILE, 10.0f);
    // An empty page, a line, and more text than one of libharu's 4 KB stream blocks holds.
    const std::vector<int> lineCounts = {0, 1, 300};
    for (const int lines : lineCounts) {
        document.startPage(600.0f, 4000.0f);
        if (lines > 0) {
            document.setTextFont(font);
            document.textStart(10.0f, 3990.0f);
            for (int line = 0; line < lines; ++line) {
                document.showText("Line " + std::to_string(line + 1) + " of " + std::to_string(lines));
                document.translateLine(0.0f, -12.0f);
            }
            document.textEnd();
        }
        document.endPage();
    }
    ASSERT_NO_FATAL_FAILURE(saveInto(document, pdf));

    const std::vector<WordPage> pages = pdfWords(pdf);
    ASSERT_EQ(pages.size(), lineCounts.size());
    for (size_t page = 0; page < pages.size(); ++page) {
        const int lines = lineCounts[page];
        EXPECT_EQ(pages[page].words.size(), static_cast<size_t>(lines) * 4) << "page " << page + 1;
        if (lines > 0) {
            EXPECT_EQ(pages[page].words.back().text, std::to_string(lines)) << "page " << page + 1;
        }
    }
    const std::string bytes = fileBytes(pdf);
    // Tj is the PDF operator that shows text; it would be readable in the file if the page streams
    // were not compressed.
    EXPECT_EQ(bytes.find(" Tj"), std::string::npos) << "a page's text operators are stored as written";
}

// Readers find the objects of a file through the byte offsets in its cross-reference table, so every
// offset must be exact however the bytes reached the file: in blocks, and the embedded font in one piece.
TEST(PdfDocumentTest, EveryCrossReferenceEntryPointsAtItsObject) {
    TemporaryFolder folder;
    const std::filesystem::path pdf = folder.path / "out.pdf";
    PdfDocument document;
    PdfFont font = document.loadTrueTypeFont(FONT_FILE, 10.0f);
    for (int page = 0; page < 400; ++page) {
        document.startPage(600.0f, 800.0f);
        document.setTextFont(font);
        document.textStart(10.0f, 790.0f);
        document.showText("Page " + std::to_string(page + 1) + " Страница");
        document.textEnd();
        // The entry is added while its page is still open.
        document.addOutlineEntry("Page " + std::to_string(page + 1));
        document.endPage();
    }
    ASSERT_NO_FATAL_FAILURE(saveInto(document, pdf));

    const std::string bytes = fileBytes(pdf);
    ASSERT_GT(bytes.size(), 4u * 65536u) << "the file spans several blocks";
    const size_t startxref = bytes.rfind("startxref");
    ASSERT_NE(startxref, std::string::npos);
    // Skips the nine letters of "startxref"; stoul then passes over the line break and stops after
    // the digits of the offset. The 24 bytes leave room for both.
    const size_t table = std::stoul(bytes.substr(startxref + 9, 24));
    ASSERT_EQ(bytes.compare(table, 4, "xref"), 0);
    // After the word "xref" come the first object number and the count of entries, then one entry
    // per object: offset, generation and kind.
    std::istringstream entries(bytes.substr(table + 4));
    size_t first = 0;
    size_t count = 0;
    entries >> first >> count;
    ASSERT_GT(count, 400u * 3u);
    for (size_t object = first; object < first + count; ++object) {
        size_t offset = 0;
        int generation = 0;
        char kind = 0;
        entries >> offset >> generation >> kind;
        // Entries of kind "f" are free and have no object in the file to compare. For one in use,
        // say object 12 of generation 0, the bytes at its offset must read "12 0 obj".
        if (kind == 'n') {
            const std::string header = std::to_string(object) + " " + std::to_string(generation) + " obj";
            ASSERT_EQ(bytes.compare(offset, header.size(), header), 0) << "object " << object;
        }
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "%%EOF\n") << "the last block is written too";
}

// How each value of a page entry is written: references to the object of the first page that had it, and
// the values written in place, in the order they come in the file.
struct EntryValues {
    std::vector<std::string> references;
    size_t inPlace = 0;
};

EntryValues entryValues(const std::string& bytes, const std::string& key) {
    EntryValues values;
    // The slash and the space make the key match whole, so a longer name that starts the same is
    // not counted.
    const std::string entry = "/" + key + " ";
    for (size_t at = bytes.find(entry); at != std::string::npos; at = bytes.find(entry, at + 1)) {
        const size_t value = at + entry.size();
        // A dictionary starts with "<" and an array with "[". Otherwise the value is a reference,
        // kept up to its R: "/MediaBox 7 0 R" gives "7 0 ", so two pages share an object when
        // these texts are equal.
        if (bytes[value] == '<' || bytes[value] == '[') {
            ++values.inPlace;
        } else {
            values.references.push_back(bytes.substr(value, bytes.find('R', value) - value));
        }
    }
    return values;
}

// Pages with the same font, image, graphics state and size refer to one resources object and one media box;
// a page with others keeps its own. Each page must still show what it drew, at its size.
TEST(PdfDocumentTest, PagesWithTheSameResourcesAndSizeShareThem) {
    struct PageCase {
        bool withImage;
        float width;
        float height;
    };
    // The third page differs in size and in resources. The fourth is like the first again, so
    // sharing must reach back past a page that differs, not just to the one before.
    const std::vector<PageCase> cases = {
        {true, 600.0f, 800.0f}, {true, 600.0f, 800.0f}, {false, 400.0f, 500.0f}, {true, 600.0f, 800.0f}};
    TemporaryFolder folder;
    const std::filesystem::path pdf = folder.path / "out.pdf";
    PdfDocument document;
    PdfFont font = document.loadTrueTypeFont(FONT_FILE, 10.0f);
    PdfImage image = document.loadImage(RgbImage{4, 4, std::vector<uint8_t>(48, 0x40), {}});
    for (size_t page = 0; page < cases.size(); ++page) {
        document.startPage(cases[page].width, cases[page].height);
        if (cases[page].withImage) {
            document.setFillAlpha(0.5f);
            document.drawImage(image, 20.0f, 20.0f);
        }
        document.setTextFont(font);
        document.textStart(10.0f, cases[page].height - 10.0f);
        document.showText("Page " + std::to_string(page + 1));
        document.textEnd();
        document.endPage();
    }
    ASSERT_NO_FATAL_FAILURE(saveInto(document, pdf));

    const std::string bytes = fileBytes(pdf);
    for (const std::string key : {"Resources", "MediaBox"}) {
        const EntryValues values = entryValues(bytes, key);
        // Pages 1, 2 and 4 hold references and page 3 has its value in place. The count is fatal
        // because the lines below index the vector.
        ASSERT_EQ(values.references.size(), 3u) << key;
        EXPECT_EQ(values.references[0], values.references[1]) << key;
        EXPECT_EQ(values.references[0], values.references[2]) << key;
        EXPECT_EQ(values.inPlace, 1u) << key << " of the page unlike the others";
    }

    const std::vector<WordPage> pages = pdfWords(pdf);
    const std::vector<PageSize> sizes = pdfPageSizes(pdf);
    const std::string images = commandOutput("pdfimages -list " + quoted(pdf));
    ASSERT_EQ(pages.size(), cases.size());
    ASSERT_EQ(sizes.size(), cases.size());
    for (size_t page = 0; page < cases.size(); ++page) {
        ASSERT_EQ(pages[page].words.size(), 2u) << "page " << page + 1;
        EXPECT_EQ(pages[page].words[1].text, std::to_string(page + 1));
        EXPECT_NEAR(sizes[page].width, cases[page].width, 0.01) << "page " << page + 1;
        EXPECT_NEAR(sizes[page].height, cases[page].height, 0.01) << "page " << page + 1;
        // pdfimages lists each image with its page number first, right-aligned in four columns.
        const std::string imageRow = "\n   " + std::to_string(page + 1) + " ";
        // The leading line break ties the match to the start of a row, and the three spaces suit
        // page numbers of one digit. Comparing with withImage also fails when an image is listed
        // for the page drawn without one.
        EXPECT_EQ(images.find(imageRow) != std::string::npos, cases[page].withImage) << "page " << page + 1;
    }
    // The font was set on four pages but must be in the file once.
    EXPECT_EQ(pdfFonts(pdf).size(), 1u);
}

TEST(PdfDocumentTest, MissingFontFileFails) {
    PdfDocument document;
    const PdfError missing = thrownBy([&] { document.loadTrueTypeFont("/nonexistent/font.ttf", 20.0f); });
    EXPECT_EQ(missing.code(), HPDF_FILE_OPEN_ERROR);
    EXPECT_STREQ(missing.what(), "cannot load the font /nonexistent/font.ttf: No such file or directory");
}

TEST(PdfDocumentTest, GlyphsAndWidthsAreTheFontsOwn) {
    PdfDocument document;
    PdfFont font = document.loadTrueTypeFont(FONT_FILE, 20.0f);
    struct Case {
        char32_t character;
        bool drawn;
        // Advance in thousandths of the font size: 943 for W is 18.86 points at size 20. It is not
        // compared when drawn is false.
        int width;
    };
    // Helvetica's advances, within the rounding of Liberation Sans's 2048 units to the em.
    const Case cases[] = {
        {U'W', true, 943},      {U'i', true, 222},         {U'\u00E9', true, 556},
        {U'\u0416', true, 923}, {U'\u0410', true, 666},    {U'?', true, 556},
        {U'\u65E5', false, 0},  {U'\U0001F600', false, 0}, {U'\t', false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(document.hasGlyph(font, c.character), c.drawn) << static_cast<uint32_t>(c.character);
        if (c.drawn) {
            EXPECT_EQ(document.characterWidth(font, c.character), c.width)
                << static_cast<uint32_t>(c.character);
        }
    }
}

} // namespace
