#include "report/PdfDocument.h"

#include "PdfReadback.h"
#include "TinyLogoPng.h"

#include <gtest/gtest.h>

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

TEST(PdfDocumentTest, FileErrorsCarryTheLibraryCodesAndTheSystemReason) {
    TemporaryFolder folder;
    const std::string missingLogo = (folder.path / "logo.png").string();
    const std::string unreachablePdf = (folder.path / "missing" / "out.pdf").string();
    PdfDocument document;

    PdfError missing = thrownBy([&] { document.loadPng(missingLogo); });
    EXPECT_EQ(missing.code(), HPDF_FILE_OPEN_ERROR);
    EXPECT_EQ(missing.detail(), static_cast<HPDF_STATUS>(ENOENT));
    EXPECT_STREQ(missing.what(), ("cannot load " + missingLogo + ": No such file or directory").c_str());

    document.startPage(100.0f, 100.0f);
    document.endPage();
    PdfError unwritable = thrownBy([&] { document.save(unreachablePdf); });
    EXPECT_EQ(unwritable.code(), HPDF_FILE_OPEN_ERROR);
    EXPECT_STREQ(unwritable.what(),
                 ("cannot write " + unreachablePdf + ": No such file or directory").c_str());
}

TEST(PdfDocumentTest, ImageThatIsNotAPngIsRejected) {
    TemporaryFolder folder;
    const std::filesystem::path fake = folder.path / "logo.png";
    std::ofstream(fake) << "GIF89a, not a PNG at all";
    PdfDocument document;

    PdfError error = thrownBy([&] { document.loadPng(fake.string()); });
    EXPECT_NE(error.code(), HPDF_OK);
    EXPECT_STREQ(error.what(), ("cannot load " + fake.string() + ": not a valid PNG image").c_str());
}

TEST(PdfDocumentTest, LoadedPngKeepsItsPixelSize) {
    TemporaryFolder folder;
    writeTinyLogo(folder.path / "logo.png");
    PdfDocument document;

    PdfImage logo = document.loadPng((folder.path / "logo.png").string());
    EXPECT_EQ(logo.width, TINY_LOGO_WIDTH);
    EXPECT_EQ(logo.height, TINY_LOGO_HEIGHT);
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

TEST(PdfDocumentTest, HelveticaHeightIsItsBoundingBoxAtTheFontSize) {
    PdfDocument document;
    // Helvetica's box runs from 225 below the baseline to 931 above, in thousandths of the size.
    EXPECT_NEAR(document.fontHeight(document.loadStandardFont("Helvetica", 20.0f, "CP1252")), 23.12, 1e-9);
    EXPECT_NEAR(document.fontHeight(document.loadStandardFont("Helvetica", 10.0f, "CP1251")), 11.56, 1e-9);
}

} // namespace
