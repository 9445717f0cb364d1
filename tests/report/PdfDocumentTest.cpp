#include "report/PdfDocument.h"

#include "PdfReadback.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Runs action and returns the PdfError it throws; fails the test when it throws none.
template <typename Action> PdfError thrownBy(Action action) {
    try {
        action();
    } catch (const PdfError& error) {
        return error;
    }
    ADD_FAILURE() << "no PdfError thrown";
    return PdfError(HPDF_OK, HPDF_OK, "");
}

TEST(PdfDocumentTest, WriteErrorsCarryTheLibraryCodesAndTheSystemReason) {
    TemporaryFolder folder;
    const std::filesystem::path pdf = folder.path / "out.pdf";
    std::ofstream(pdf) << "";
    PdfDocument document;
    document.startPage(100.0f, 100.0f);
    document.endPage();

    const int readOnly = open(pdf.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    PdfError unwritable = thrownBy([&] { document.save(readOnly, "out.pdf"); });
    close(readOnly);
    EXPECT_EQ(unwritable.code(), HPDF_FILE_IO_ERROR);
    EXPECT_EQ(unwritable.detail(), static_cast<HPDF_STATUS>(EBADF));
    EXPECT_STREQ(unwritable.what(), "cannot write out.pdf: Bad file descriptor");
}

TEST(PdfDocumentTest, ImagesKeepTheirPixelSizeAndRefuseMismatchedPixels) {
    PdfDocument document;
    RgbImage opaque{3, 2, std::vector<uint8_t>(18, 0x80), {}};
    PdfImage image = document.loadImage(opaque);
    EXPECT_EQ(image.width, 3.0f);
    EXPECT_EQ(image.height, 2.0f);

    RgbImage translucent = opaque;
    translucent.alpha.assign(6, 0x40);
    EXPECT_EQ(document.loadImage(translucent).width, 3.0f);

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
    PdfFont font = document.loadStandardFont("Helvetica", 20.0f, "CP1252");

    EXPECT_NE(thrownBy([&] { document.moveTo(0.0f, 0.0f); }).code(), HPDF_OK) << "drawing without a page";

    document.startPage(100.0f, 100.0f);
    document.setTextFont(font);
    EXPECT_EQ(thrownBy([&] { document.showText("outside"); }).code(), HPDF_PAGE_INVALID_GMODE);

    document.textStart(10.0f, 10.0f);
    EXPECT_EQ(thrownBy([&] { document.endPage(); }).code(), HPDF_PAGE_INVALID_GMODE);
    document.showText("inside");
    document.textEnd();
    document.endPage();
    EXPECT_EQ(document.pageCount(), 1);
}

TEST(PdfDocumentTest, UnknownFontOrEncodingFails) {
    PdfDocument document;
    EXPECT_EQ(thrownBy([&] { document.loadStandardFont("Comic", 20.0f, "CP1252"); }).code(),
              HPDF_INVALID_FONT_NAME);
    EXPECT_EQ(thrownBy([&] { document.encodingCodes("CP9999"); }).code(), HPDF_INVALID_ENCODING_NAME);
}

TEST(PdfDocumentTest, CharacterWidthsAreHelveticasMetrics) {
    PdfDocument document;
    PdfFont font = document.loadStandardFont("Helvetica", 20.0f, "CP1252");
    EXPECT_EQ(document.characterWidth(font, U'W'), 944);
    EXPECT_EQ(document.characterWidth(font, U'i'), 222);
    EXPECT_EQ(document.characterWidth(font, U'\u00E9'), 556);
    // Helvetica has no Cyrillic glyphs: libharu gives them the font's default advance, and so does the
    // file it writes, which is where a reader places the next character.
    EXPECT_EQ(document.characterWidth(font, U'\u0416'), document.characterWidth(font, U'\u0410'));
    EXPECT_EQ(document.characterWidth(font, U'\U0001F600'), 0);
}

TEST(PdfDocumentTest, HelveticaHeightIsItsBoundingBoxAtTheFontSize) {
    PdfDocument document;
    // Helvetica's box runs from 225 below the baseline to 931 above, in thousandths of the size.
    EXPECT_NEAR(document.fontHeight(document.loadStandardFont("Helvetica", 20.0f, "CP1252")), 23.12, 1e-9);
    EXPECT_NEAR(document.fontHeight(document.loadStandardFont("Helvetica", 10.0f, "CP1251")), 11.56, 1e-9);
}

} // namespace
