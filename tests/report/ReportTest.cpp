#include "report/Report.h"

#include "PdfReadback.h"
#include "ReportUnits.h"
#include "TinyLogoPng.h"

#include <gtest/gtest.h>
#include <hpdf.h>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <set>

namespace {

constexpr double FONT_SIZE = 20.0;
constexpr double LINE_HEIGHT = 23.12;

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

TEST(UnitReportTextsTest, MissingParentOrDetailsGiveEmptyFields) {
    UnitRecords records;
    Node& orphan = records.add(unitNamed("Orphan"));
    Node& parentWithoutDetails = records.addWithoutDetails();
    Node& childOfUnknown = records.add(unitNamed("Child"), &parentWithoutDetails);
    Node& unknownChild = records.addWithoutDetails(&orphan);

    EXPECT_EQ(unitReportTexts(orphan).lines[1], "Head Organization: 0");
    EXPECT_EQ(unitReportTexts(orphan).lines[2], "Number of staff: 0 members");
    EXPECT_EQ(unitReportTexts(childOfUnknown).lines[1], "Head Organization: ");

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
    struct Case {
        ReportResult result;
        const char* text;
    };
    const Case cases[] = {
        {{true, 3, "report.pdf", "", 0, 0}, "Report written: report.pdf (3 pages)"},
        {{true, 1, "report.pdf", "", 0, 0}, "Report written: report.pdf (1 page)"},
        {{false, 0, "report.pdf", "cannot load logo.png: No such file or directory", 0x1017, 2},
         "Report failed: cannot load logo.png: No such file or directory (error 0x1017, detail 2)"},
        {{false, 0, "report.pdf", "cannot load logo.png: not a valid PNG image", 0x103B, 0},
         "Report failed: cannot load logo.png: not a valid PNG image (error 0x103B)"},
        {{false, 0, "report.pdf", "cannot replace report.pdf: Is a directory", 0, 0},
         "Report failed: cannot replace report.pdf: Is a directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reportStatusText(c.result), c.text);
    }
}

class ReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeTinyLogo(folder.path / "logo.png");
        files.report = folder.path / "report.pdf";
        files.logo = folder.path / "logo.png";
    }

    ReportResult exportSelection() {
        ReportResult result = exportReport(selection, files);
        EXPECT_TRUE(result.written) << reportStatusText(result);
        return result;
    }

    std::vector<std::string> pageTitles() {
        std::vector<std::string> titles;
        for (const auto& lines : pdfTextLines(files.report, FONT_SIZE)) {
            titles.push_back(lines.empty() ? "" : lines.front().text);
        }
        return titles;
    }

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
    const Pixel corner = page.at(5, page.height - 5);
    EXPECT_EQ(corner.green, 255) << "no logo on a blank page";
}

TEST_F(ReportTest, OnePagePerUnitInSelectionOrder) {
    Node& alpha = records.add(unitNamed("Alpha"));
    Node& beta = records.add(unitNamed("Beta"), &alpha);
    Node& gamma = records.add(unitNamed("Gamma"), &alpha);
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
    ASSERT_EQ(lines.size(), texts.size());
    for (size_t index = 0; index < texts.size(); ++index) {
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
    ASSERT_EQ(page.height, 849);
    const int bottomRow = page.height - 1;
    // Pure red at fill alpha 0.1 over white.
    const Pixel insideLogo = page.at(TINY_LOGO_WIDTH / 2, bottomRow - TINY_LOGO_HEIGHT / 2);
    EXPECT_EQ(insideLogo.red, 255);
    EXPECT_NEAR(insideLogo.green, 230, 3);
    EXPECT_NEAR(insideLogo.blue, 230, 3);
    const Pixel rightOfLogo = page.at(TINY_LOGO_WIDTH + 5, bottomRow - TINY_LOGO_HEIGHT / 2);
    const Pixel aboveLogo = page.at(TINY_LOGO_WIDTH / 2, bottomRow - TINY_LOGO_HEIGHT - 5);
    EXPECT_EQ(rightOfLogo.green, 255);
    EXPECT_EQ(aboveLogo.green, 255);

    // The rule at y 780 covers rows 68 and 69 from the top; stroked paint keeps its full alpha.
    int darkest = 255;
    for (int row = 66; row <= 71; ++row) {
        darkest = std::min(darkest, page.at(300, row).green);
    }
    EXPECT_LT(darkest, 100);
}

TEST_F(ReportTest, CyrillicAndLatinNamesReadBackAsWritten) {
    Node& parent = records.add(unitNamed("Café Ёлка"));
    UnitDetails details = unitNamed("Отдел кадров");
    details.head = "Zoë Ivanova";
    details.description = "Связь с 日本";
    details.keyAchievements = "Bad \xFF byte";
    selection.append(&records.add(details, &parent));
    exportSelection();

    const std::vector<TextLine> lines = pdfTextLines(files.report, FONT_SIZE).at(0);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].text, "Отдел кадров");
    EXPECT_EQ(lines[1].text, "Director: Zoë Ivanova");
    EXPECT_EQ(lines[2].text, "Head Organization: Caf? Ёлка") << "one encoding per line: the one losing least";
    EXPECT_EQ(lines[8].text, "Description: Связь с ??");
    EXPECT_EQ(lines[9].text, "Key Achievements: Bad ? byte");
    EXPECT_NEAR(lines[2].baseline, 760.0 - LINE_HEIGHT, 0.01) << "a change of font keeps the line spacing";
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
    EXPECT_EQ(lines[8].text.rfind("Description: xxxxxxxxxx", 0), 0u);
    EXPECT_NEAR(lines[8].baseline, 760.0 - LINE_HEIGHT * 7, 0.01);
    EXPECT_EQ(lines[9].text, "Key Achievements: After");
    EXPECT_NEAR(lines[9].baseline, 760.0 - LINE_HEIGHT * 8, 0.01);
}

TEST_F(ReportTest, SecondExportReplacesTheFirstAndLeavesNoTemporaryFile) {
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
    WithoutRootFileAccess() : wasRoot(geteuid() == 0) {
        if (wasRoot) {
            setfsuid(65534);
        }
    }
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
        previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cut = previousLimit;
        cut.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &cut);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previousLimit);
        std::signal(SIGXFSZ, previousSignal);
    }

  private:
    rlimit previousLimit{};
    void (*previousSignal)(int) = nullptr;
};

TEST_F(ReportTest, FailedExportKeepsThePreviousReportAndSaysWhy) {
    using std::filesystem::perms;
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
    const Case cases[] = {
        {"missing logo", [&] { std::filesystem::remove(files.logo); }, HPDF_FILE_OPEN_ERROR, ENOENT,
         "cannot load " + files.logo.string() + ": No such file or directory"},
        {"logo that is not a PNG", [&] { std::ofstream(files.logo) << "not an image"; }, HPDF_OK, 0,
         "cannot load " + files.logo.string() + ": not a valid PNG image"},
        {"folder that cannot be written", [&] { std::filesystem::permissions(folder.path, readOnlyFolder); },
         HPDF_FILE_OPEN_ERROR, EACCES, "cannot write " + files.report.string() + ": Permission denied"},
        {"disk full while writing", [] {}, HPDF_FILE_IO_ERROR, EFBIG,
         "cannot write " + files.report.string() + ": File too large", true},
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
        ASSERT_GT(previous.size(), 1024u);
        const std::set<std::string> namesBefore = fileNames(folder.path);

        c.breakIt();
        selection.clear();
        selection.append(&records.add(unitNamed("Lost")));
        ReportResult result;
        {
            WithoutRootFileAccess asUser;
            std::optional<FileSizeLimit> fullDisk;
            if (c.cutWritesShort) {
                fullDisk.emplace(1024);
            }
            result = exportReport(selection, files);
        }

        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.message, c.message);
        if (c.code != HPDF_OK) {
            EXPECT_EQ(result.errorCode, c.code);
            EXPECT_EQ(result.errorDetail, c.detail);
        } else {
            EXPECT_NE(result.errorCode, 0u);
        }
        EXPECT_EQ(reportStatusText(result).rfind("Report failed: " + c.message + " (error 0x", 0), 0u);
        EXPECT_EQ(fileBytes(files.report), previous);
        std::set<std::string> namesAfter = fileNames(folder.path);
        namesAfter.insert("logo.png");
        EXPECT_EQ(namesAfter, namesBefore) << "no temporary file is left behind";
    }
}

TEST_F(ReportTest, ReportPathTakenByAFolderFailsWithoutLeavingTheTemporaryFile) {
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

} // namespace
