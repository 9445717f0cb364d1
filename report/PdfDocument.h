#pragma once

// A thin layer over libharu: every failed library call becomes a PdfError that carries the library's
// error code, its detail code and a message saying what could not be done.

#include "report/RgbImage.h"

#include <hpdf.h>

#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class PdfError : public std::runtime_error {
  public:
    // what() is the action, e.g. "cannot load logo.png", followed by the reason when the code has one:
    // the system's reason for file errors (libharu passes errno as the detail), a short text for a few
    // others.
    PdfError(HPDF_STATUS code, HPDF_STATUS detail, const std::string& action);

    HPDF_STATUS code() const { return errorCode; }
    HPDF_STATUS detail() const { return errorDetail; }

  private:
    HPDF_STATUS errorCode;
    HPDF_STATUS errorDetail;
};

struct PdfFont {
    HPDF_Font handle = nullptr;
    // Where the font's glyphs are looked up.
    HPDF_FontDef definition = nullptr;
    float size = 0.0f;
};

struct PdfImage {
    HPDF_Image handle = nullptr;
    float width = 0.0f;
    float height = 0.0f;
};

class PdfDocument {
  public:
    PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;
    ~PdfDocument();

    // A TrueType font embedded in the document, shown with text in UTF-8.
    PdfFont loadTrueTypeFont(const std::string& path, float size);
    // Pixels with alpha get it as a soft mask.
    PdfImage loadImage(const RgbImage& pixels);

    void startPage(float width, float height);
    void endPage();
    int pageCount() const { return pages; }

    // Applies to everything filled afterwards on the page; strokes keep their own alpha.
    void setFillAlpha(float alpha);
    // Draws the image with its lower-left corner at (x, y), one point per pixel.
    void drawImage(const PdfImage& image, float x, float y);
    void setTextFont(const PdfFont& font);

    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void stroke();

    // Opens a text object whose first line starts at (x, y).
    void textStart(float x, float y);
    // Shows UTF-8 text whose every character the current font has a glyph for.
    void showText(const std::string& utf8);
    // Starts a new line offset by (dx, dy) from the start of the current line.
    void translateLine(float dx, float dy);
    void textEnd();

    // Whether the font has a glyph for the character. libharu reaches the Basic Multilingual Plane only.
    bool hasGlyph(const PdfFont& font, char32_t character);
    // The font's advance for the character in thousandths of its size, as the file gives it to readers.
    int characterWidth(const PdfFont& font, char32_t character);

    // Adds a bookmark for the open page at the end of the document's outline.
    void addOutlineEntry(const std::string& utf8Title);
    void setTitle(const std::string& title);
    void setCreator(const std::string& creator);
    // In the local time with its offset from UTC.
    void setCreationDate(std::time_t time);

    // Writes the document through a file opened for writing; name is the file as errors call it. A write
    // cut short (a full disk) is a failure like any other.
    void save(int fileDescriptor, const std::string& name);

  private:
    struct PageDeflater;

    void compressPageContents();
    void sharePageEntries();
    void check(HPDF_STATUS status, const std::string& action);
    void checkRead(HPDF_STATUS status, HPDF_UINT read, HPDF_UINT wanted, const std::string& action);
    template <typename Handle> Handle checkHandle(Handle handle, const std::string& action);

    struct RecordedError {
        HPDF_STATUS code = HPDF_OK;
        HPDF_STATUS detail = HPDF_OK;
    };
    static void HPDF_STDCALL recordError(HPDF_STATUS code, HPDF_STATUS detail, void* user);

    RecordedError lastError;
    HPDF_Doc doc = nullptr;
    HPDF_Page page = nullptr;
    int pages = 0;
    HPDF_Encoder utf8Encoder = nullptr;
    std::unique_ptr<PageDeflater> deflater;
    // One graphics state per alpha value, shared by all pages.
    std::vector<std::pair<float, HPDF_ExtGState>> fillAlphaStates;
    // Page entries written once, as the first finished page had them, for every page that has the same.
    struct SharedEntry {
        const char* key;
        void* object = nullptr;
    };
    SharedEntry sharedEntries[2] = {{"Resources"}, {"MediaBox"}};
};
