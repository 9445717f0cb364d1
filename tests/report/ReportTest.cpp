/*
 * Exercises the PDF report end to end: units are built in memory, exported to a temporary folder,
 * and the written file is read back as text lines, words, fonts, outline and rendered pixels.
 * ReportTest holds the folder, the paths, the unit records and the selection; a test fills the
 * selection, calls exportSelection() and checks the file at files.report. Failures are provoked
 * through folder permissions, a file size limit, a missing font, damaged logos and a folder in the
 * report's place, and are checked by message, error code and what remains in the folder.
 * ReportExport is driven step by step through writeUntil(), whose deadline decides how much one
 * call does.
 */
#include "report/Report.h"

#include "model/Utf8.h"

#include "PdfReadback.h"
#include "PngFixtures.h"
#include "ReportUnits.h"
#include "TinyLogoPng.h"

#include <gtest/gtest.h>
#include <hpdf.h>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <functional>
#include <optional>
#include <regex>
#include <set>

namespace {

// The read-back helper picks text by font size, so this value separates the title and data lines
// from the page number, which is read at size 9.
constexpr double FONT_SIZE = 20.0;
// Distance between the baselines of neighbouring data lines, in points. The first data line sits
// at 760, so the ninth sits at 760 - 8 * 23.12 = 575.04.
constexpr double LINE_HEIGHT = 23.12;

// The amounts carry fractions that tell truncation from other conversions: 1500.7 must print as
// 1500 and 7.9 as 7, where rounding would give 1501 and 8. -20.9 must print as -20, where rounding
// down would give -21, and -0.5 must print as 0 without a minus sign.
UnitDetails fullDetails() {
    UnitDetails details;
    details.id = 17;
    details.name = "Research";
    details.head = "Ada Byron";
    details.staff = 12;
    details.budget = 1500.7f;
    details.expenses = 7.9f;
    details.income = -0.5f;
    details.loss = -20.9f;
    details.description = "Builds engines";
    details.keyAchievements = "First program";
    return details;
}

// The nine data lines of fullDetails() below a unit named "Headquarters".
const std::array<std::string, 9> FULL_DETAILS_LINES = {"Director: Ada Byron",
                                                       "Head Organization: Headquarters",
                                                       "Number of staff: 12 members",
                                                       "Annual Budget: 1500$",
                                                       "Expenses: 7$",
                                                       "Income: 0$",
                                                       "Loss: -20$",
                                                       "Description: Builds engines",
                                                       "Key Achievements: First program"};

// Returning a set makes comparisons independent of the order in which the folder is listed. The
// iterator does not descend, so a subfolder counts as one name and its contents stay out.
std::set<std::string> fileNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(UnitReportTextsTest, LinesFollowTheUnitFields) {
    UnitRecords records;
    Node& parent = records.add(unitNamed("Headquarters"));
    Node& unit = records.add(fullDetails(), &parent);

    const UnitReportTexts texts = unitReportTexts(unit);
    EXPECT_EQ(texts.title, "Research");
    EXPECT_EQ(texts.lines, FULL_DETAILS_LINES);
}

// Tells three kinds of absence apart: no parent prints "0", a parent without details prints
// nothing after the label, and a unit without details of its own keeps its nine labels.
TEST(UnitReportTextsTest, MissingParentOrDetailsGiveEmptyFields) {
    UnitRecords records;
    Node& orphan = records.add(unitNamed("Orphan"));
    Node& parentWithoutDetails = records.addWithoutDetails();
    Node& childOfUnknown = records.add(unitNamed("Child"), &parentWithoutDetails);
    Node& unknownChild = records.addWithoutDetails(&orphan);

    EXPECT_EQ(unitReportTexts(orphan).lines[1], "Head Organization: 0");
    EXPECT_EQ(unitReportTexts(orphan).lines[2], "Number of staff: 0 members");
    EXPECT_EQ(unitReportTexts(childOfUnknown).lines[1], "Head Organization: ");

    // The unit itself has no details, yet its parent does, so the head organization line is still
    // filled while the other eight end after their label.
    const UnitReportTexts unknown = unitReportTexts(unknownChild);
    EXPECT_EQ(unknown.title, "");
    const std::array<std::string, 9> labelsOnly = {"Director: ",
                                                   "Head Organization: Orphan",
                                                   "Number of staff: ",
                                                   "Annual Budget: ",
                                                   "Expenses: ",
                                                   "Income: ",
                                                   "Loss: ",
                                                   "Description: ",
                                                   "Key Achievements: "};
    EXPECT_EQ(unknown.lines, labelsOnly);
}

TEST(ReportStatusTextTest, SaysWhatHappened) {
    // Pairs a result with the one line shown for it. A logo problem replaces the path and page
    // count, a non-zero error code adds the parenthesis in hexadecimal, and a detail of 0 is left
    // out of it. With code 0 the parenthesis is missing altogether.
    struct Case {
        ReportResult result;
        const char* text;
    };
    const Case cases[] = {
        {{true, 3, "report.pdf", "", 0, 0, ""}, "Report written: report.pdf (3 pages)"},
        {{true, 1, "report.pdf", "", 0, 0, ""}, "Report written: report.pdf (1 page)"},
        {{true, 2, "report.pdf", "", 0, 0, "logo.png is damaged: bad checksum in its IDAT chunk"},
         "Report written without the logo: logo.png is damaged: bad checksum in its IDAT chunk"},
        {{false, 0, "report.pdf", "cannot write report.pdf: Permission denied", 0x1017, 13, ""},
         "Report failed: cannot write report.pdf: Permission denied (error 0x1017, detail 13)"},
        {{false, 0, "report.pdf", "cannot show text", 0x1051, 0, ""},
         "Report failed: cannot show text (error 0x1051)"},
        {{false, 0, "report.pdf", "cannot replace report.pdf: Is a directory", 0, 0, ""},
         "Report failed: cannot replace report.pdf: Is a directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reportStatusText(c.result), c.text);
    }
}

// Fixture for whole exports. Each test gets its own folder with a usable logo already in it, so
// the folder of an untroubled export ends up with exactly logo.png and report.pdf.
class ReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeTinyLogo(folder.path / "logo.png");
        files.report = folder.path / "report.pdf";
        files.logo = folder.path / "logo.png";
    }

    ReportResult exportSelection() {
        // The expectation does not stop the test, because the fatal ASSERT macros cannot be used
        // in a function that returns a value. A failed export is reported with its status text and
        // the caller goes on with the result.
        ReportResult result = exportReport(selection, files);
        EXPECT_TRUE(result.written) << reportStatusText(result);
        return result;
    }

    // Takes the topmost large-type line of every page. A page without such text gives an empty
    // string instead of being skipped, so index 0 remains page 1 and the number of titles equals
    // the number of pages.
    std::vector<std::string> pageTitles() {
        std::vector<std::string> titles;
        for (const auto& lines : pdfTextLines(files.report, FONT_SIZE)) {
            titles.push_back(lines.empty() ? "" : lines.front().text);
        }
        return titles;
    }

    // Declaration order matters for teardown: members are destroyed in reverse, so the selection,
    // which is given the addresses of nodes in records, goes before the records, and the folder
    // goes last.
    TemporaryFolder folder;
    ReportFiles files;
    UnitRecords records;
    Selection selection;
};

TEST_F(ReportTest, EmptySelectionGivesOneBlankPage) {
    ReportResult result = exportSelection();
    EXPECT_EQ(reportStatusText(result), "Report written: " + files.report.string() + " (1 page)");

    const std::vector<PageSize> sizes = pdfPageSizes(files.report);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_DOUBLE_EQ(sizes[0].width, 597.6);
    EXPECT_DOUBLE_EQ(sizes[0].height, 848.68);
    EXPECT_TRUE(pdfTextLines(files.report, FONT_SIZE).at(0).empty());

    RenderedPage page(files.report, 1, folder.path);
    // Rows count from the top, so this pixel lies five rows above the bottom edge, where the red
    // logo would be. Its tint would pull green down to about 230; 255 means bare paper.
    const Pixel corner = page.at(5, page.height - 5);
    EXPECT_EQ(corner.green, 255) << "no logo on a blank page";
}

TEST_F(ReportTest, OnePagePerUnitInSelectionOrder) {
    Node& alpha = records.add(unitNamed("Alpha"));
    Node& beta = records.add(unitNamed("Beta"), &alpha);
    Node& gamma = records.add(unitNamed("Gamma"), &alpha);
    // The units are selected in an order that is neither the order of creation nor parent before
    // child, so sorting or walking the tree would be noticed in the titles.
    selection.append(&gamma);
    selection.append(&alpha);
    selection.append(&beta);

    ReportResult result = exportSelection();
    EXPECT_EQ(result.pageCount, 3);
    EXPECT_EQ(reportStatusText(result), "Report written: " + files.report.string() + " (3 pages)");

    const std::vector<PageSize> sizes = pdfPageSizes(files.report);
    ASSERT_EQ(sizes.size(), 3u);
    for (const PageSize& size : sizes) {
        EXPECT_DOUBLE_EQ(size.width, 597.6);
        EXPECT_DOUBLE_EQ(size.height, 848.68);
    }
    EXPECT_EQ(pageTitles(), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
}

TEST_F(ReportTest, TitleSitsAboveTheRuleAndDataLinesStepDownByTheFontHeight) {
    Node& parent = records.add(unitNamed("Headquarters"));
    selection.append(&records.add(fullDetails(), &parent));
    exportSelection();

    const auto pages = pdfTextLines(files.report, FONT_SIZE);
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<TextLine>& lines = pages[0];
    // pdftotext drops the space before an empty value, so only labels with values are checked whole.
    std::vector<std::string> texts = {"Research"};
    texts.insert(texts.end(), FULL_DETAILS_LINES.begin(), FULL_DETAILS_LINES.end());
    // The lengths must agree before the loop, since it indexes both vectors with the same counter.
    ASSERT_EQ(lines.size(), texts.size());
    for (size_t index = 0; index < texts.size(); ++index) {
        // The title has its own baseline at 790 above the rule, and the data lines start at 760.
        // Index 1 gives 760, index 2 gives 736.88, and index 9 gives 575.04.
        const double baseline = index == 0 ? 790.0 : 760.0 - LINE_HEIGHT * static_cast<double>(index - 1);
        EXPECT_EQ(lines[index].text, texts[index]);
        EXPECT_NEAR(lines[index].baseline, baseline, 0.01) << texts[index];
        EXPECT_NEAR(lines[index].x, 50.0, 0.01) << texts[index];
    }
}

TEST_F(ReportTest, LogoIsFaintInTheLowerLeftCornerAndTheRuleIsOpaque) {
    selection.append(&records.add(fullDetails()));
    exportSelection();

    RenderedPage page(files.report, 1, folder.path);
    // The page is rendered at one pixel per point, with 848.68 points rounded up to 849 rows. The
    // pixel positions below rely on that scale.
    ASSERT_EQ(page.height, 849);
    const int bottomRow = page.height - 1;
    // Pure red at fill alpha 0.1 over white.
    const Pixel insideLogo = page.at(TINY_LOGO_WIDTH / 2, bottomRow - TINY_LOGO_HEIGHT / 2);
    // Red is 255 on white paper as well, so green and blue carry the proof that the logo is there:
    // 0.9 * 255 + 0.1 * 0 = 229.5, hence 230 with a small tolerance for the renderer.
    EXPECT_EQ(insideLogo.red, 255);
    EXPECT_NEAR(insideLogo.green, 230, 3);
    EXPECT_NEAR(insideLogo.blue, 230, 3);
    // Two samples five pixels outside the logo's right and upper edges bound its size: drawn
    // noticeably larger than one point per logo pixel, it would tint one of them.
    const Pixel rightOfLogo = page.at(TINY_LOGO_WIDTH + 5, bottomRow - TINY_LOGO_HEIGHT / 2);
    const Pixel aboveLogo = page.at(TINY_LOGO_WIDTH / 2, bottomRow - TINY_LOGO_HEIGHT - 5);
    EXPECT_EQ(rightOfLogo.green, 255);
    EXPECT_EQ(aboveLogo.green, 255);

    // The rule at y 780 covers rows 68 and 69 from the top; stroked paint keeps its full alpha.
    int darkest = 255;
    // Searching a few rows around the expected place and keeping the darkest pixel tolerates
    // antialiasing, which may spread the rule over two rows. The row follows from 848.68 - 780 =
    // 68.68.
    for (int row = 66; row <= 71; ++row) {
        darkest = std::min(darkest, page.at(300, row).green);
    }
    // Black at alpha 0.1 would leave about 230, so a value under 100 can only come from a rule
    // painted nearly opaque.
    EXPECT_LT(darkest, 100);
}

TEST_F(ReportTest, CyrillicAndLatinNamesReadBackAsWritten) {
    Node& parent = records.add(unitNamed("Café Ёлка"));
    UnitDetails details = unitNamed("Отдел кадров");
    details.head = "Zoë Ivanova";
    details.description = "Связь с 日本";
    // The space after \xFF ends the escape sequence; without it the b of "byte" would be read as
    // another hexadecimal digit. The lone byte is invalid UTF-8 and must come out as a single
    // question mark.
    details.keyAchievements = "Bad \xFF byte";
    selection.append(&records.add(details, &parent));
    exportSelection();

    const std::vector<TextLine> lines = pdfTextLines(files.report, FONT_SIZE).at(0);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].text, "Отдел кадров");
    EXPECT_EQ(lines[1].text, "Director: Zoë Ivanova");
    EXPECT_EQ(lines[2].text, "Head Organization: Café Ёлка") << "Latin and Cyrillic on one line";
    // Each of the two characters that the report does not draw becomes one question mark. They
    // take three bytes each in UTF-8, so a replacement per byte would give six.
    EXPECT_EQ(lines[8].text, "Description: Связь с ??");
    EXPECT_EQ(lines[9].text, "Key Achievements: Bad ? byte");
    // A line that mixes scripts stays on the regular grid, one step below the first data line: 760
    // - 23.12 = 736.88.
    EXPECT_NEAR(lines[2].baseline, 760.0 - LINE_HEIGHT, 0.01);
}

TEST_F(ReportTest, TextBeyondThePdfLibraryStringLimitStaysOnItsLine) {
    // libharu takes at most 65535 bytes per string; a description of a megabyte comes from a hand-made file.
    UnitDetails details = unitNamed("Archive");
    details.description = std::string(200000, 'x');
    details.keyAchievements = "After";
    selection.append(&records.add(details));
    exportSelection();

    // pdftotext keeps only what lies on the page: the start of the description.
    const std::vector<TextLine> lines = pdfTextLines(files.report, FONT_SIZE).at(0);
    ASSERT_EQ(lines.size(), 10u);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
    // with". How much of the text survives at the page's edge is left open here.
    EXPECT_EQ(lines[8].text.rfind("Description: xxxxxxxxxx", 0), 0u);
    // The description is the eighth data line, seven steps down at 598.16, and the next line
    // follows one step later. A long text that wrapped or was drawn in several rows would push the
    // last line off this grid.
    EXPECT_NEAR(lines[8].baseline, 760.0 - LINE_HEIGHT * 7, 0.01);
    EXPECT_EQ(lines[9].text, "Key Achievements: After");
    EXPECT_NEAR(lines[9].baseline, 760.0 - LINE_HEIGHT * 8, 0.01);
}

TEST_F(ReportTest, SecondExportReplacesTheFirstAndLeavesNoTemporaryFile) {
    // The first report has more pages than the second, so anything left of it after the
    // replacement would show as extra titles.
    for (const char* name : {"First", "Second", "Third"}) {
        selection.append(&records.add(unitNamed(name)));
    }
    exportSelection();
    selection.clear();
    selection.append(&records.add(unitNamed("Replacement")));
    exportSelection();

    EXPECT_EQ(pageTitles(), std::vector<std::string>{"Replacement"});
    EXPECT_EQ(fileNames(folder.path), (std::set<std::string>{"logo.png", "report.pdf"}));
}

// Takes away the root's power to write anywhere for as long as it lives, so that folder permissions
// matter in tests run as root; changes nothing for other users.
class WithoutRootFileAccess {
  public:
    // Linux checks file access against the filesystem user id, and moving that id away from 0 also
    // drops root's power to bypass permissions. The effective id stays 0, which is what lets the
    // destructor switch back.
    WithoutRootFileAccess() : wasRoot(geteuid() == 0) {
        if (wasRoot) {
            setfsuid(65534);
        }
    }
    // A copy would restore root's access in its own destructor while the first object is still
    // supposed to hold it back.
    WithoutRootFileAccess(const WithoutRootFileAccess&) = delete;
    WithoutRootFileAccess& operator=(const WithoutRootFileAccess&) = delete;
    ~WithoutRootFileAccess() {
        if (wasRoot) {
            setfsuid(0);
        }
    }

  private:
    bool wasRoot;
};

// Makes every write past the first limit bytes of a file fail, as a full disk would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &previousLimit);
        // Going over the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write fails with EFBIG instead, which is the error the export is
        // expected to report. It is ignored before the limit is lowered, so there is no moment
        // when a write could kill the tests.
        previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        // Starting from the previous values keeps the hard limit as it was; lowering only the soft
        // limit lets the destructor raise it again without privileges.
        rlimit cut = previousLimit;
        cut.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &cut);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        // Undone in reverse order: the limit goes back first, while the signal is still ignored.
        // The limit applies to the whole process, so an object of this class should live just
        // around the writes it is meant to cut.
        setrlimit(RLIMIT_FSIZE, &previousLimit);
        std::signal(SIGXFSZ, previousSignal);
    }

  private:
    rlimit previousLimit{};
    void (*previousSignal)(int) = nullptr;
};

// Runs the same sequence for each failure: write a good report, break one thing, export again,
// then require that the old report is byte for byte the same and that the error is described
// exactly.
TEST_F(ReportTest, FailedExportKeepsThePreviousReportAndSaysWhy) {
    using std::filesystem::perms;
    // Read and execute rights keep the folder listable and its files reachable, while the missing
    // write right stops new files from being created in it.
    const perms readOnlyFolder = perms::owner_read | perms::owner_exec | perms::group_read |
                                 perms::group_exec | perms::others_read | perms::others_exec;
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        HPDF_STATUS code;
        HPDF_STATUS detail;
        std::string message;
        bool cutWritesShort = false;
    };
    // The missing font has to stay last. It changes files.font, which the loop does not set back,
    // so a case after it would already fail while writing its previous report. The folder's
    // permissions, in contrast, are opened again at the start of each round.
    const Case cases[] = {
        {"folder that cannot be written", [&] { std::filesystem::permissions(folder.path, readOnlyFolder); },
         HPDF_FILE_OPEN_ERROR, EACCES, "cannot write " + files.report.string() + ": Permission denied"},
        {"disk full while writing", [] {}, HPDF_FILE_IO_ERROR, EFBIG,
         "cannot write " + files.report.string() + ": File too large", true},
        {"font missing", [&] { files.font = folder.path / "missing.ttf"; }, HPDF_FILE_OPEN_ERROR, ENOENT,
         "cannot load the font " + (folder.path / "missing.ttf").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeTinyLogo(files.logo);
        // Open to the unprivileged user that the export runs as below.
        std::filesystem::permissions(folder.path, perms::all);
        selection.clear();
        selection.append(&records.add(unitNamed("Previous")));
        exportSelection();
        const std::string previous = fileBytes(files.report);
        // The size limit used below is 1024 bytes, so a one-unit report has to be larger than that
        // for the limit to cut the write of a similar one.
        ASSERT_GT(previous.size(), 1024u);
        const std::set<std::string> namesBefore = fileNames(folder.path);

        // The breakage is set up with the test's full rights, before they are reduced, because it
        // may have to change the folder's permissions.
        c.breakIt();
        selection.clear();
        selection.append(&records.add(unitNamed("Lost")));
        // Declared outside the block so that the checks and the reading of files run after both
        // guards are gone. Inside the block the limit is destroyed before the user change, in
        // reverse order of construction.
        ReportResult result;
        {
            WithoutRootFileAccess asUser;
            std::optional<FileSizeLimit> fullDisk;
            if (c.cutWritesShort) {
                // The optional delays the limit to the one case that asks for it; in the other
                // cases it stays empty and its destruction changes nothing.
                fullDisk.emplace(1024);
            }
            result = exportReport(selection, files);
        }

        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.errorCode, c.code);
        EXPECT_EQ(result.errorDetail, c.detail);
        // Only the start of the status text is compared, up to "0x", since the code and detail
        // were checked as numbers just above.
        EXPECT_EQ(reportStatusText(result).rfind("Report failed: " + c.message + " (error 0x", 0), 0u);
        EXPECT_EQ(fileBytes(files.report), previous);
        std::set<std::string> namesAfter = fileNames(folder.path);
        namesAfter.insert("logo.png");
        EXPECT_EQ(namesAfter, namesBefore) << "no temporary file is left behind";
    }
}

TEST_F(ReportTest, ReportPathTakenByAFolderFailsWithoutLeavingTheTemporaryFile) {
    // A file cannot be renamed over a folder, so writing the document succeeds and the last step
    // fails. The subfolder inside lets the test see that the folder's contents survived too.
    std::filesystem::create_directories(files.report / "keep");
    selection.append(&records.add(unitNamed("Alpha")));

    ReportResult result = exportReport(selection, files);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.errorCode, 0u) << "the library did its part";
    EXPECT_EQ(reportStatusText(result),
              "Report failed: cannot replace " + files.report.string() + ": Is a directory");
    EXPECT_EQ(fileNames(folder.path), (std::set<std::string>{"logo.png", "report.pdf"}));
    EXPECT_TRUE(std::filesystem::exists(files.report / "keep"));
}

// The first page's corner pixel that the logo covers: white when there is no logo.
Pixel logoCorner(const std::filesystem::path& report, const std::filesystem::path& folder, int column = 5) {
    RenderedPage page(report, 1, folder);
    return page.at(column, page.height - 5);
}

TEST_F(ReportTest, LogoThatCannotBeUsedLeavesThePagesWithoutItAndSaysWhy) {
    const std::string logo = files.logo.string();
    // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string would end.
    const std::string tiny(reinterpret_cast<const char*>(TINY_LOGO_PNG), sizeof TINY_LOGO_PNG);
    std::string badChecksum = tiny;
    // The closing IEND chunk takes 12 bytes: length, type and checksum of 4 each. The byte 13 from
    // the end is therefore the last checksum byte of the IDAT chunk before it, and flipping one
    // bit spoils that checksum while the structure stays intact.
    badChecksum[sizeof TINY_LOGO_PNG - 13] ^= 0x01;
    // The header claims 16000 x 16000 pixels, but the image data holds only 64 zero bytes. Getting
    // the message about the size, not one about damaged data, shows that the dimensions are judged
    // before the pixels matter.
    const std::string oversized =
        pngFile({pngHeader(16000, 16000, 2, false), pngChunk("IDAT", zlibCompressed(std::string(64, '\0'))),
                 pngChunk("IEND", "")});
    struct Case {
        const char* what;
        std::optional<std::string> bytes;
        std::string problem;
    };
    // No bytes at all means that the file does not exist. The 40-byte case keeps the 8-byte
    // signature, the 25-byte header chunk and 7 bytes of the following chunk, so it stops before
    // that chunk's length and type are complete.
    const Case cases[] = {
        {"missing", std::nullopt, "cannot read " + logo + ": No such file or directory"},
        {"40 damaged bytes", tiny.substr(0, 40), logo + " is damaged: it ends inside a chunk"},
        {"bad checksum in the image data", badChecksum, logo + " is damaged: bad checksum in its IDAT chunk"},
        {"16000 x 16000 pixels", oversized, logo + " is 16000 x 16000 pixels, more than 4096 x 4096"},
        {"not a PNG", std::string("not an image"), logo + " is not a PNG image"},
    };
    selection.append(&records.add(unitNamed("Alpha")));
    selection.append(&records.add(unitNamed("Beta")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts without a logo, so the missing case really has none and the others do
        // not inherit the previous bytes.
        std::filesystem::remove(files.logo);
        if (c.bytes) {
            // The temporary stream is closed at the end of this statement, so the bytes are in the
            // file before the export reads it.
            std::ofstream(files.logo, std::ios::binary) << *c.bytes;
        }
        // A logo problem is not a failed export: exportSelection() still expects a written report,
        // and the reason arrives in logoProblem.
        const ReportResult result = exportSelection();
        EXPECT_EQ(result.pageCount, 2);
        EXPECT_EQ(result.logoProblem, c.problem);
        EXPECT_EQ(reportStatusText(result), "Report written without the logo: " + c.problem);
        EXPECT_EQ(pageTitles(), (std::vector<std::string>{"Alpha", "Beta"}));
        EXPECT_EQ(logoCorner(files.report, folder.path).green, 255) << "no logo";
    }
}

TEST_F(ReportTest, InterlacedLogoKeepsItsTransparency) {
    // Blue on the left half, fully transparent on the right half.
    const auto halfBlue = [](int column, int) {
        // The transparent pixels are black underneath. If their alpha were lost, they would show
        // as a gray of about 230 at the logo's faint opacity, which the checks on the right half
        // would catch.
        return column < TINY_LOGO_WIDTH / 2 ? Rgba{0, 0, 255, 255} : Rgba{0, 0, 0, 0};
    };
    std::ofstream(files.logo, std::ios::binary) << rgbaPng(TINY_LOGO_WIDTH, TINY_LOGO_HEIGHT, halfBlue, true);
    selection.append(&records.add(unitNamed("Alpha")));
    const ReportResult result = exportSelection();
    EXPECT_EQ(reportStatusText(result), "Report written: " + files.report.string() + " (1 page)");

    // Blue at fill alpha 0.1 over white; the transparent half leaves the page white.
    const Pixel blue = logoCorner(files.report, folder.path, 5);
    EXPECT_NEAR(blue.red, 230, 3);
    EXPECT_EQ(blue.blue, 255);
    // Five pixels from the logo's right edge, well inside the transparent half, just as column 5
    // is inside the blue one.
    const Pixel clear = logoCorner(files.report, folder.path, TINY_LOGO_WIDTH - 5);
    EXPECT_EQ(clear.red, 255);
    EXPECT_EQ(clear.green, 255);
}

TEST_F(ReportTest, LongTextsAreCutWhereTheyLeaveThePage) {
    // The parent's name is repeated on the child's page; every text is far wider than the page.
    std::string cyrillic;
    // The letter takes two bytes, so the loop ends with 524288 characters. A cut made by bytes
    // could split one of them in half.
    while (cyrillic.size() < 1024 * 1024) {
        cyrillic += "Ж";
    }
    Node& parent = records.add(unitNamed(std::string(5 * 1024 * 1024, 'i')));
    UnitDetails details = unitNamed(std::string(64 * 1024, 'W'));
    details.head = cyrillic;
    // The visible part of this text is blank, so the word after the spaces lies far to the right
    // of the page and must not be read back.
    details.description = std::string(100000, ' ') + "hidden";
    details.keyAchievements = "Ångström " + std::string(70000, 'm');
    selection.append(&records.add(details, &parent));
    exportSelection();

    const std::vector<TextLine> lines = pdfTextLines(files.report, FONT_SIZE).at(0);
    ASSERT_EQ(lines.size(), 10u);
    // A cut line may fall short of the edge by less than one glyph, at most 1.015 * 20 = 20.3
    // points. Lines that were cut must therefore end between 577.3 and 597.6.
    const double widestGlyph = 1.015 * FONT_SIZE;
    for (const TextLine& line : lines) {
        // Short lines were not cut, so the edge says nothing about them. The size is in bytes, and
        // the title's 29 letters also fall under it; that line is compared exactly below.
        if (line.text.size() < 40) {
            continue;
        }
        EXPECT_LE(line.right, 597.6 + 0.01) << line.text.substr(0, 40);
        EXPECT_GT(line.right, 597.6 - widestGlyph) << "cut no earlier than the page's edge";
    }
    // Helvetica's W is 0.944 of the font size wide: 29 of them fit in the 547.6 points after x 50.
    EXPECT_EQ(lines[0].text, std::string(29, 'W'));
    EXPECT_EQ(lines[1].text.rfind("Director: ЖЖЖ", 0), 0u) << "a whole character ends the cut";
    EXPECT_EQ(lines[2].text.rfind("Head Organization: iiii", 0), 0u);
    EXPECT_EQ(lines[8].text, "Description:") << "what follows the spaces is far beyond the page";
    EXPECT_EQ(lines[9].text.rfind("Key Achievements: Ångström mmm", 0), 0u);
}

TEST_F(ReportTest, TheFontIsEmbeddedAndIsTheOnlyOne) {
    selection.append(&records.add(unitNamed("Дивизион Восток")));
    selection.append(&records.add(unitNamed("Café")));
    exportSelection();

    const std::vector<FontRow> fonts = pdfFonts(files.report);
    // The page numbers use another size and the two titles another script, so a font per size or
    // per script would raise this count.
    ASSERT_EQ(fonts.size(), 1u) << "one font for all pages, scripts and sizes";
    // A substring is searched because the name of an embedded font subset may carry a tag in front
    // of it.
    EXPECT_NE(fonts[0].name.find("LiberationSans"), std::string::npos) << fonts[0].name;
    EXPECT_TRUE(fonts[0].embedded);
}

// Units with Cyrillic names and heads, as in the sample organisation.
class CyrillicReportTest : public ReportTest {
  protected:
    void SetUp() override {
        // The base set-up has to come first: it sets the paths and writes the logo that
        // exportSelection() uses.
        ReportTest::SetUp();
        UnitDetails details = unitNamed("Дивизион Восток");
        details.head = "Ольга Попова";
        selection.append(&records.add(details));
        exportSelection();
    }

    // The width of the word in points by the font's advances, asked of libharu apart from the report.
    double advanceWidth(const std::string& word) {
        double thousandths = 0.0;
        // Goes by decoded characters, not bytes, since a Cyrillic letter is two bytes in UTF-8 and
        // would otherwise be counted twice.
        for (char32_t character : decodeUtf8(word)) {
            thousandths += fontDocument.characterWidth(font, character);
        }
        // Advances are given in thousandths of the font size, so a character of 500 at size 20 is
        // 10 points wide.
        return thousandths * FONT_SIZE / 1000.0;
    }

    // Has to be declared before the font, whose initializer loads it through this document. It is
    // separate from the report, so the widths do not depend on the code under test.
    PdfDocument fontDocument;
    PdfFont font = fontDocument.loadTrueTypeFont(FONT_FILE, 20.0f);
};

TEST_F(CyrillicReportTest, WordsAreAsWideAsTheFontsAdvances) {
    const std::vector<Word> words = pdfWords(files.report).at(0).words;
    for (const std::string expected : {"Дивизион", "Восток", "Ольга", "Попова"}) {
        const auto word =
            std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == expected; });
        // Stops the test before the iterator is dereferenced if the word was not read back.
        ASSERT_NE(word, words.end()) << expected;
        // Allows 3 percent of the expected width either way, which is 2.4 points for a word of 80.
        EXPECT_NEAR(word->xMax - word->xMin, advanceWidth(expected), 0.03 * advanceWidth(expected))
            << expected;
    }
}

TEST_F(CyrillicReportTest, RenderedGlyphsStayInsideTheirWordsAndDoNotOverlap) {
    const std::vector<Word> words = pdfWords(files.report).at(0).words;
    ASSERT_GE(words.size(), 2u);
    const Word& first = words[0];
    const Word& second = words[1];
    ASSERT_EQ(first.text + " " + second.text, "Дивизион Восток");

    // The title's glyphs, faint at fill alpha 0.1, between its word boxes' top and bottom; the rule lies
    // below.
    RenderedPage page(files.report, 1, folder.path);
    // One flag per pixel column, set if any row of the title has ink there. Flattening the title
    // this way reduces overlap and stray glyphs to questions about columns; word coordinates can
    // serve as pixel indices because a point is a pixel.
    std::vector<bool> inked(static_cast<size_t>(page.width), false);
    for (int row = static_cast<int>(first.yMin); row <= static_cast<int>(first.yMax); ++row) {
        for (int column = 0; column < page.width; ++column) {
            // Text at alpha 0.1 leaves green near 230 where a glyph covers the pixel fully. The
            // threshold of 250 accepts that and ignores nearly white edge pixels.
            inked[static_cast<size_t>(column)] =
                inked[static_cast<size_t>(column)] || page.at(column, row).green < 250;
        }
    }
    // Counts the columns from the first inked one to the last, both included, blanks between them
    // too. Ink from column 60 to 75 gives 16; without ink the starting values give -2 - (-1) + 1 =
    // 0.
    const auto inkSpan = [&](double from, double to) {
        int left = -1;
        int right = -2;
        for (int column = static_cast<int>(from); column <= static_cast<int>(to); ++column) {
            if (inked[static_cast<size_t>(column)]) {
                left = left < 0 ? column : left;
                right = column;
            }
        }
        return right - left + 1;
    };
    for (const Word* word : {&first, &second}) {
        // The side bearings of the first and the last glyph are blank.
        EXPECT_GT(inkSpan(word->xMin, word->xMax), 0.9 * (word->xMax - word->xMin) - 2.0) << word->text;
    }
    // Counts inked columns over the full page width that belong to neither word, with one pixel of
    // margin on each side for antialiased edges. Glyphs drawn with wrong advances would spill out
    // and be counted.
    int strayColumns = 0;
    for (int column = 0; column < page.width; ++column) {
        const bool inAWord = (column >= first.xMin - 1.0 && column <= first.xMax + 1.0) ||
                             (column >= second.xMin - 1.0 && column <= second.xMax + 1.0);
        strayColumns += inked[static_cast<size_t>(column)] && !inAWord ? 1 : 0;
    }
    EXPECT_EQ(strayColumns, 0) << "every glyph stays inside its word";
    EXPECT_EQ(inkSpan(first.xMax + 1.0, second.xMin - 1.0), 0) << "the space between the words stays blank";
}

TEST_F(ReportTest, OutlineHasOneEntryPerPageTitledByTheUnitsNameAsThePageShowsIt) {
    const std::string longName(5000, 'W');
    for (const std::string& name :
         {std::string("Дивизион Восток"), std::string("Ольга Попова"), std::string("Café 日本"), longName}) {
        selection.append(&records.add(unitNamed(name)));
    }
    exportSelection();

    const std::vector<OutlineEntry> outline = pdfOutline(files.report);
    ASSERT_EQ(outline.size(), 4u);
    // The outline shows the same text as the page: characters that are not drawn become question
    // marks, and the 5000 letters are cut to the 29 that fit.
    const std::vector<std::string> titles = {"Дивизион Восток", "Ольга Попова", "Café ??",
                                             std::string(29, 'W')};
    for (size_t index = 0; index < outline.size(); ++index) {
        EXPECT_EQ(outline[index].title, titles[index]);
        // Page numbers in the outline count from 1, while the index counts from 0.
        EXPECT_EQ(outline[index].page, static_cast<int>(index) + 1) << titles[index].substr(0, 20);
    }
}

// Seconds since the epoch of an ISO 8601 time as pdfinfo -isodates gives it, e.g. 2026-12-15T12:00:00+01.
std::optional<std::time_t> isoTime(const std::string& text) {
    // Group 8 is the sign, 9 the offset's hours and 10 its optional minutes. A time ending in Z or
    // without a zone leaves group 8 unmatched and is taken as UTC.
    const std::regex form(R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(Z|([+-])(\d\d):?(\d\d)?)?)");
    std::smatch match;
    if (!std::regex_match(text, match, form)) {
        return std::nullopt;
    }
    std::tm time{};
    // tm counts years from 1900 and months from 0, hence the two subtractions.
    time.tm_year = std::stoi(match[1]) - 1900;
    time.tm_mon = std::stoi(match[2]) - 1;
    time.tm_mday = std::stoi(match[3]);
    time.tm_hour = std::stoi(match[4]);
    time.tm_min = std::stoi(match[5]);
    time.tm_sec = std::stoi(match[6]);
    // timegm reads the fields as UTC, whereas mktime would apply the time zone of the machine that
    // runs the tests.
    std::time_t seconds = timegm(&time);
    if (match[8].matched) {
        const int offset = std::stoi(match[9]) * 3600 + (match[10].matched ? std::stoi(match[10]) * 60 : 0);
        // A zone ahead of UTC shows a later clock time, so its offset is taken away: 12:00:00+01
        // becomes 11:00:00 UTC. For -05:00 the 18000 seconds are added.
        seconds -= match[8] == "+" ? offset : -offset;
    }
    return seconds;
}

TEST_F(ReportTest, DocumentInformationNamesTheReportItsCreatorAndWhen) {
    selection.append(&records.add(unitNamed("Alpha")));
    const std::time_t before = std::time(nullptr);
    exportSelection();
    const std::time_t after = std::time(nullptr);

    EXPECT_EQ(pdfInfoField(files.report, "Title"), "Varnok report");
    // The two literals are joined at compile time, so the macro must expand to a string literal.
    EXPECT_EQ(pdfInfoField(files.report, "Creator"), "Varnok " VARNOK_VERSION);
    const std::string created = pdfInfoField(files.report, "CreationDate");
    const std::optional<std::time_t> time = isoTime(created);
    ASSERT_TRUE(time) << created;
    // The export is bracketed by two clock readings, with one second of slack on the early side
    // because the file stores whole seconds.
    EXPECT_GE(*time, before - 1) << created;
    EXPECT_LE(*time, after) << created;
}

TEST_F(ReportTest, PageNumbersSitSmallAtTheBottomRightClearOfTheLogo) {
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        selection.append(&records.add(unitNamed(name)));
    }
    exportSelection();

    const auto pages = pdfTextLines(files.report, 9.0);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t index = 0; index < pages.size(); ++index) {
        ASSERT_EQ(pages[index].size(), 1u);
        const TextLine& number = pages[index][0];
        EXPECT_EQ(number.text, std::to_string(index + 1) + " / 3");
        // The numbers are aligned by their right end, 20 points from the edge at 577.6, so the end
        // stays put while the start depends on the text's width.
        EXPECT_NEAR(number.right, 597.6 - 20.0, 0.05);
        EXPECT_NEAR(number.baseline, 20.0, 0.01);
        // The sample logo is 200 points wide and 80 high.
        EXPECT_GT(number.x, 200.0);
    }
    EXPECT_EQ(pdfTextLines(files.report, FONT_SIZE).at(0).size(), 10u) << "the number is apart from the data";
}

// A file outside the report's folder that a planted link points at.
class PlantedLinkTarget {
  public:
    PlantedLinkTarget() { std::ofstream(path) << contents; }
    bool untouched() const { return fileBytes(path) == contents; }

    // The order of these members matters: the path is built from the folder, and the constructor's
    // body writes the contents after all three are initialized.
    TemporaryFolder elsewhere;
    std::filesystem::path path = elsewhere.path / "precious.txt";
    const std::string contents = "not to be overwritten";
};

TEST_F(ReportTest, PlantedSymbolicLinksAreNeverFollowed) {
    selection.append(&records.add(unitNamed("Alpha")));
    PlantedLinkTarget target;
    const std::filesystem::path missingTarget = target.elsewhere.path / "created.txt";
    // The name the temporary file once had, and other names a writer might be expected to choose.
    const std::string pid = std::to_string(getpid());
    const std::vector<std::string> plantedNames = {"report.pdf." + pid + ".tmp", "report.pdf.tmp",
                                                   "report.pdf~", ".report.pdf", "report.pdf." + pid};
    for (const std::string& name : plantedNames) {
        std::filesystem::create_symlink(target.path, folder.path / name);
    }
    // This link points at a file that does not exist. Opening it for writing would create the
    // target, which the check for missingTarget below would reveal.
    std::filesystem::create_symlink(missingTarget, folder.path / "report.pdf.part");
    // A link at the report's own name is replaced, not written through.
    std::filesystem::create_symlink(target.path, files.report);

    exportSelection();
    EXPECT_TRUE(target.untouched());
    EXPECT_FALSE(std::filesystem::exists(missingTarget));
    // symlink_status looks at the entry itself. A plain status would follow a surviving link to
    // its target, also a regular file, and hide the failure.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(files.report)));
    EXPECT_EQ(pageTitles(), std::vector<std::string>{"Alpha"});
    for (const std::string& name : plantedNames) {
        EXPECT_TRUE(std::filesystem::is_symlink(folder.path / name)) << name;
    }
    std::set<std::string> expectedNames(plantedNames.begin(), plantedNames.end());
    expectedNames.insert({"logo.png", "report.pdf", "report.pdf.part"});
    EXPECT_EQ(fileNames(folder.path), expectedNames) << "no temporary file is left behind";
}

TEST_F(ReportTest, ReportGetsThePermissionsOfANewFile) {
    // A new file normally asks for mode 0666; a mask of 022 leaves 0644, the rights expected
    // below. The mask belongs to the whole process, so it is fixed for the export and put back
    // right after it.
    const mode_t previousMask = umask(022);
    exportSelection();
    umask(previousMask);
    const auto permissions = std::filesystem::status(files.report).permissions();
    using std::filesystem::perms;
    EXPECT_EQ(permissions, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}

// A deadline already passed: each call writes one page, saves once every page is written, or lets the
// saved document go.
const auto PASSED_DEADLINE = std::chrono::steady_clock::time_point::min();

// The file without its creation date, the one part that depends on when it was written.
std::string withoutCreationDate(const std::string& bytes) {
    // The pattern runs from the key to the first closing parenthesis, so the date's value goes
    // with it and the remaining bytes can be compared exactly.
    return std::regex_replace(bytes, std::regex(R"(/CreationDate \(D:[^)]*\))"), "");
}

class ReportExportTest : public ReportTest {
  protected:
    void selectUnits(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            selection.append(&records.add(unitNamed(name)));
        }
    }
};

TEST_F(ReportExportTest, OnePageAFrameThenTheSaveWritesWhatOneExportWrites) {
    selectUnits({"Alpha", "Beta", "Gamma"});
    exportSelection();
    const std::string oneShot = fileBytes(files.report);
    // The earlier file must go, or the existence checks in the loop would be true from the first
    // call.
    std::filesystem::remove(files.report);

    ReportExport report(selection, files);
    std::vector<std::string> progress;
    std::vector<bool> fileWritten;
    // The loop records the state after each unfinished call: three calls write a page each, the
    // fourth saves with the page count unchanged, and the fifth lets the document go and returns
    // true, so it is not recorded.
    while (!report.writeUntil(PASSED_DEADLINE)) {
        progress.push_back(report.progressText());
        fileWritten.push_back(std::filesystem::exists(files.report));
    }
    EXPECT_EQ(progress,
              (std::vector<std::string>{"Writing report... 1 of 3 pages", "Writing report... 2 of 3 pages",
                                        "Writing report... 3 of 3 pages", "Writing report... 3 of 3 pages"}));
    EXPECT_EQ(fileWritten, (std::vector<bool>{false, false, false, true}))
        << "the file appears with the save, and the document is let go in the frame after it";
    EXPECT_EQ(reportStatusText(report.result()), "Report written: " + files.report.string() + " (3 pages)");
    EXPECT_EQ(withoutCreationDate(fileBytes(files.report)), withoutCreationDate(oneShot));
    EXPECT_TRUE(report.writeUntil(PASSED_DEADLINE)) << "a finished export stays finished";
}

TEST_F(ReportExportTest, PagesSpreadOverCallsAreSavedInACallOfTheirOwn) {
    const auto farDeadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
    selectUnits({"Alpha", "Beta", "Gamma"});
    ReportExport report(selection, files);
    EXPECT_FALSE(report.writeUntil(PASSED_DEADLINE));
    EXPECT_EQ(report.progressText(), "Writing report... 1 of 3 pages");
    // One page was written by an earlier call, so even an hour of remaining time goes to the two
    // other pages and stops there; the save waits for the next call.
    EXPECT_FALSE(report.writeUntil(farDeadline)) << "time left after the last pages does not go to the save";
    EXPECT_EQ(report.progressText(), "Writing report... 3 of 3 pages");
    EXPECT_FALSE(std::filesystem::exists(files.report));
    EXPECT_TRUE(report.writeUntil(farDeadline)) << "the save and, with time left, the release";
    EXPECT_EQ(pageTitles(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

TEST_F(ReportExportTest, EmptySelectionTakesAFrameForItsBlankPageTheSaveAndTheRelease) {
    ReportExport report(selection, files);
    EXPECT_FALSE(report.writeUntil(PASSED_DEADLINE));
    // With nothing selected the total is still 1, for the blank page, and the progress text does
    // not switch to a singular form.
    EXPECT_EQ(report.progressText(), "Writing report... 1 of 1 pages");
    EXPECT_FALSE(report.writeUntil(PASSED_DEADLINE));
    EXPECT_TRUE(report.writeUntil(PASSED_DEADLINE));
    EXPECT_EQ(report.result().pageCount, 1);
    EXPECT_EQ(pdfPageSizes(files.report).size(), 1u);
}

TEST_F(ReportExportTest, SelectionChangedDuringTheExportDoesNotReachTheReport) {
    selectUnits({"Alpha", "Beta"});
    ReportExport report(selection, files);
    report.writeUntil(PASSED_DEADLINE);
    // One page is done and one is outstanding when the list changes. The titles come out right
    // only if the export keeps its own list of units; the units themselves stay alive in records.
    selection.clear();
    selectUnits({"Intruder"});
    while (!report.writeUntil(PASSED_DEADLINE)) {
    }
    EXPECT_EQ(pageTitles(), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(ReportExportTest, ExportDroppedHalfWayLeavesNoFileAndThePreviousReport) {
    selectUnits({"Previous"});
    exportSelection();
    selection.clear();
    selectUnits({"Alpha", "Beta", "Gamma"});
    {
        // The inner block ends the export's life after two of three pages, before any save, so its
        // destructor is what has to leave the folder in order.
        ReportExport report(selection, files);
        report.writeUntil(PASSED_DEADLINE);
        report.writeUntil(PASSED_DEADLINE);
    }
    EXPECT_EQ(pageTitles(), std::vector<std::string>{"Previous"});
    EXPECT_EQ(fileNames(folder.path), (std::set<std::string>{"logo.png", "report.pdf"}));
}

TEST_F(ReportExportTest, FailedSaveEndsTheExportWithTheFailure) {
    selectUnits({"Alpha"});
    std::filesystem::create_directory(files.report);
    ReportExport report(selection, files);
    // A failed save must also make writeUntil() return true, or this loop would not end.
    while (!report.writeUntil(PASSED_DEADLINE)) {
    }
    EXPECT_FALSE(report.result().written);
    EXPECT_EQ(reportStatusText(report.result()).rfind("Report failed: cannot replace ", 0), 0u)
        << reportStatusText(report.result());
    EXPECT_EQ(fileNames(folder.path), (std::set<std::string>{"logo.png", "report.pdf"}));
}

TEST_F(ReportExportTest, MoreUnitsThanAReportHoldsFailAtOnceAndKeepThePreviousReport) {
    selectUnits({"Previous"});
    exportSelection();
    const std::string previous = fileBytes(files.report);
    selection.clear();
    Node& unit = records.add(unitNamed("Everyone"));
    // The comparison is inclusive, so the unit is appended 32768 times, one more than the limit of
    // 32767. The same unit is used throughout, since repeated entries count as pages of their own.
    for (int page = 0; page <= HPDF_LIMIT_MAX_ARRAY; ++page) {
        selection.append(&unit);
    }
    ReportExport report(selection, files);
    // Even with a deadline already passed the first call reports the end, so a caller's loop stops
    // at once and finds the reason in result().
    EXPECT_TRUE(report.writeUntil(PASSED_DEADLINE)) << "no page is written before the refusal";
    EXPECT_EQ(reportStatusText(report.result()),
              "Report failed: 32768 units are selected, and a report holds at most 32767 pages");
    EXPECT_EQ(fileBytes(files.report), previous);
    EXPECT_EQ(fileNames(folder.path), (std::set<std::string>{"logo.png", "report.pdf"}));
}

TEST_F(ReportExportTest, TimeLeftInTheFrameGoesToFurtherPagesAndTheSave) {
    selectUnits({"Alpha", "Beta", "Gamma"});
    ReportExport report(selection, files);
    // With no page written by an earlier call, a single call with enough time does the pages, the
    // save and the release, so a short report is finished at once.
    EXPECT_TRUE(report.writeUntil(std::chrono::steady_clock::now() + std::chrono::hours(1)));
    EXPECT_EQ(pageTitles(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

} // namespace
