/*
 * Runs the catalogue server as a separate process to check how a product file is imported into a
 * store, exported from it and served. Each test writes files into a temporary folder and imports
 * them with --import through RunCatalogueServer or ImportInto. It then compares the exported text,
 * the printed errors and exit code, or the HTTP answers of a ServerProcess. Import tests cover bad
 * lines, unreadable headers, encodings, workbooks, hostile files under a memory ceiling, round
 * trips through an export, and IDs kept across imports. Store tests compare SQLite with a
 * PostgreSQL process and cover missing, unreadable, unwritable and read-only stores.
 */
#include "CatalogueFixtures.h"
#include "protocol/GridStream.h"
#include "protocol/GridTable.h"
#include "protocol/Service.h"
#include "spreadsheet/DelimitedText.h"
#include "support/HttpFetch.h"
#include "support/PeakMemory.h"
#include "support/PostgresProcess.h"
#include "support/PythonRun.h"
#include "support/ServerProcess.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Starts a server on the given store and collects its answer to each request kind, so two stores
// can be compared answer by answer; a failed start counts as a test failure, but the answers are
// still fetched.
std::vector<std::string> answersFrom(const QString& target) {
    const ServerProcess server({u"--quiet"_s, u"--db"_s, target});
    EXPECT_TRUE(server.started()) << server.banner().toStdString();
    return AnswersToEveryKind(server.port());
}

TEST(CatalogueImport, EveryBadLineIsReportedAndNothingChanges) {
    QTemporaryDir dir;
    const QString store = dir.filePath(u"catalogue.sqlite"_s);
    // A generated catalogue of 3000 products is imported first, so the refused import below must
    // leave a populated store as it was; the export compared at the end shows this.
    ImportInto(store, GeneratedFile(dir, 3000));
    const QByteArray before = Exported(dir, store);

    const struct {
        QByteArray lines;
        const char* problem; // as reported after "bad.csv:N: ", N the first line's
    } cases[] = {
        {"Korvin,深沟球轴承,6205,25,52,15,14", ""}, // good lines between bad ones
        {"Korvin,深沟球轴承,62X5,2.5.0,52,15,", "bore: not a number: \"2.5.0\""},
        {"Korvin,深沟球轴承,62X6,-30,62,16,", "bore: a dimension must be above 0: \"-30\""},
        {"Korvin,深沟球轴承,62X7,35,72,0,", "width: a dimension must be above 0: \"0\""},
        {"Korvin,深沟球轴承,62X8,80,72,17,",
         "bore: the bore 80 is not below the outside diameter 72"},
        {"Korvin,深沟球轴承,62X9,35,1e999,17,", "outside_diameter: out of range: \"1e999\""},
        {"Korvin,深沟球轴承,,40,80,18,", "designation: missing; the column is required"},
        {"Korvin,,62Y1,40,80,18,", "type: missing; the column is required"},
        {"Korvin,深沟球轴承,6205,25,52,15,",
         "designation: brand \"Korvin\" lists \"6205\" already on line 2"},
        {"Korvin,深沟球轴承,6205-2RS,25,52,15,", ""},
        {"Korvin,深沟球轴承,6205-2rs,25,52,15,",
         "designation: brand \"Korvin\" lists \"6205-2rs\" already on line 11"},
        {"korvin,深沟球轴承,6206,30,62,16,",
         "brand: \"korvin\" differs from \"Korvin\" on line 2 only in case"},
        {"Korvin,深沟球轴承,620\xff,25,52,15,", "not UTF-8 text from byte %1 of the file"},
        {QByteArray("Korvin,深沟球轴承,62") + '\0' + "07,35,72,17,",
         "designation: control character U+0000 in \"62\\x0007\""},
        {"Korvin,深沟球轴承,\"62\n08\",40,80,18,",
         "designation: control character U+000A in \"62\\x0a08\""},
        {"Korvin,深沟球轴承,6210,50,90,20,-1", "limiting_speed: must not be negative: \"-1\""},
        {"Korvin,深沟球轴承,6211,55,100,21,7500.5",
         "limiting_speed: not a whole number: \"7500.5\""},
        {"Korvin,深沟球轴承,6212,60,110,22,1,2", "8 fields where the header names 7 columns"},
        {"\"Korvin\"x,深沟球轴承,6213,65,120,23,", "text after a closing quote"},
        {"Korvin,深沟球轴承,6214,+70,125,24, 5000 ", ""},
    };
    // The header names seven columns, so the line with eight fields has one too many, while a
    // trailing empty limiting_speed is allowed.
    QByteArray file = "brand,type,designation,bore,outside_diameter,width,limiting_speed\n";
    std::vector<QByteArray> expected;
    // A line's number is taken before the line is added: the newlines already in the file, plus
    // one. For the 0xFF line, %1 becomes the file's size so far plus the byte's index in the line;
    // the other problems hold no %1, so the -1 that indexOf gives them goes unused.
    for (const auto& c : cases) {
        // A byte offset is the file's; the line's offending byte is its 0xFF.
        if (*c.problem)
            expected.push_back(
                "bad.csv:" + QByteArray::number(file.count('\n') + 1) + ": "
                + QByteArray(c.problem).replace(
                    "%1", QByteArray::number(file.size() + c.lines.indexOf('\xff'))));
        file += c.lines + '\n';
    }
    const ServerRun run =
        RunCatalogueServer({u"--db"_s, store, u"--import"_s, WriteFile(dir, u"bad.csv"_s, file)});

    // The count of "bad.csv:" prefixes must equal the number of bad lines, so no sound line is
    // reported and no bad line twice, and the closing summary states that count.
    EXPECT_EQ(run.exitCode, 1);
    for (const QByteArray& problem : expected)
        EXPECT_TRUE(run.errors.contains(problem)) << problem.toStdString();
    EXPECT_EQ(run.errors.count("bad.csv:"), qsizetype(expected.size())) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QByteArray::number(qsizetype(expected.size())) + " problems in "
                                    + dir.filePath(u"bad.csv"_s).toUtf8()
                                    + "; the catalogue is unchanged"))
        << run.errors.toStdString();
    // The store's export must be byte for byte what it was before.
    EXPECT_EQ(Exported(dir, store), before);
}

TEST(CatalogueImport, AFileThatIsNoCatalogueIsToldAtItsFirstLine) {
    QTemporaryDir dir;
    // Eleven title lines push the header past the first ten lines searched; a header followed only
    // by empty cells and a blank line lists no products.
    const struct {
        QByteArray file;
        const char* problem;
    } cases[] = {
        {"brand,type,designation,bore,outside_diameter\nKorvin,深沟球轴承,6205,25,52\n",
         "the header does not name the required column \"width\""},
        {"brand,type,designation,bore,outside_diameter,width,Bore\n",
         "column \"Bore\" named twice"},
        {"brand;type;designation;bore;outside_diameter;width\nKorvin;深沟球轴承;6205;25;52;15\n",
         "columns are separated by commas; this header uses semicolons"},
        // No line among the first ten names the columns.
        {"德隆轴承 产品目录\n物料编码,单价\nA001,12.5\n",
         "no line of the first 10 names the columns brand, type, designation, bore, "
         "outside_diameter and width, or their Chinese names"},
        {QByteArray("title\n").repeated(11)
             + "brand,type,designation,bore,outside_diameter,width\nKorvin,深沟球轴承,6205,25,52,"
               "15\n",
         "no line of the first 10 names the columns"},
        {"brand,type,designation,bore,outside_diameter,width\n,,,,,\n\n",
         "the file lists no products"},
        {"", "the file is empty; its first line names the columns"},
    };
    // Every case reuses one store path; since a header problem must create no store, the path must
    // still be missing after each run, which also keeps one case from seeing another's store.
    for (const auto& c : cases) {
        const QString store = dir.filePath(u"header.sqlite"_s);
        const ServerRun run = RunCatalogueServer(
            {u"--db"_s, store, u"--import"_s, WriteFile(dir, u"header.csv"_s, c.file)});
        EXPECT_EQ(run.exitCode, 1) << c.problem;
        EXPECT_TRUE(run.errors.contains(QByteArray("header.csv:1: ") + c.problem))
            << run.errors.toStdString();
        EXPECT_EQ(run.errors.count("header.csv:"), 1) << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(store));
    }
}

TEST(CatalogueImport, OddButSoundFilesGiveOneCatalogue) {
    QTemporaryDir dir;
    // Line ends of every kind, a byte-order mark, columns in an order of their
    // own, the empty header cells and trailing commas spreadsheets write,
    // spaces and a plus sign around numbers, quoted cells.
    const QByteArray files[] = {
        "brand,type,designation,old_designation,bore,outside_diameter,width,mass\n"
        "Korvin,深沟球轴承,6205,205,25,52,15,0.128\n"
        "\"Hallberg, \"\"AB\"\"\",圆锥滚子轴承,30205,7205E,25,52,16.25,\n",
        "\xEF\xBB\xBF"
        "width,brand,designation,bore,type,outside_diameter,old_designation,mass\r\n"
        "15,Korvin,6205,25,深沟球轴承,52,205,0.128\r\n"
        "\r\n"
        "16.25,\"Hallberg, \"\"AB\"\"\",30205,25,圆锥滚子轴承,52,7205E,\r\n",
        "brand,type,designation,old_designation,bore,outside_diameter,width,mass\r"
        "Korvin,深沟球轴承,6205,205,25,52,15,0.128\r"
        "\"Hallberg, \"\"AB\"\"\",圆锥滚子轴承,30205,7205E,25,52,16.25,\r",
        " Brand ,type,designation,old_designation,bore,outside_diameter,width,mass,,\n"
        " Korvin , 深沟球轴承,6205,205, +25 ,52.0,1.5e1,0.1280,,\n"
        ",,,,,,,,,\n"
        "\"Hallberg, \"\"AB\"\"\",圆锥滚子轴承,30205,7205E,25,52,16.25,,,\n",
    };
    // Each file goes into its own store, named by the number of exports so far, and every export
    // must equal the first.
    std::vector<QByteArray> exports;
    for (const QByteArray& file : files) {
        const QString store = dir.filePath(u"odd-%1.sqlite"_s.arg(exports.size()));
        ImportInto(store, WriteFile(dir, u"odd.csv"_s, file));
        exports.push_back(Exported(dir, store));
    }
    // The export adds columns the files lack: an empty brand designation, loads and speed as 0, an
    // empty mass as 0, a kind taken from the type, and IDs from 1 in file order; 1.5e1, 52.0, +25
    // and 0.1280 come back as 15, 52, 25 and 0.128.
    EXPECT_EQ(exports[0],
              "brand,type,designation,old_designation,brand_designation,bore,outside_diameter,"
              "width,dynamic_load,static_load,limiting_speed,mass,kind,id,brand_id,type_id\r\n"
              "Korvin,深沟球轴承,6205,205,,25,52,15,0,0,0,0.128,deep-groove-ball,1,1,1\r\n"
              "\"Hallberg, \"\"AB\"\"\",圆锥滚子轴承,30205,7205E,,25,52,16.25,0,0,0,0,"
              "tapered-roller,2,2,2\r\n");
    for (std::size_t i = 1; i < exports.size(); ++i)
        EXPECT_EQ(exports[i], exports[0]) << "file " << i;
}

TEST(CatalogueImport, SpreadsheetsImportAsTheyAreSaved) {
    QTemporaryDir dir;
    const QString english = u"brand,type,designation,old_designation,bore,outside_diameter,width,"
                            "dynamic_load,limiting_speed,mass\r\n"_s;
    const QString chinese =
        u"品牌,类型,型号,旧型号,内径d(mm),外径D（mm）,宽度B(mm),额定动载荷,极限转速,重量(kg)\r\n"_s;
    // The second row leaves its dynamic load, speed and mass empty, and the export shows them as
    // 0.
    const QString lines = u"Korvin,深沟球轴承,6205-2RS,180205,25,52,15,14.8,7600,0.128\r\n"
                          "Nordal,圆锥滚子轴承,30205,7205E,25,52,16.25,,,\r\n"_s;
    // The same rows are encoded as GB18030 with no mark and as UTF-16LE behind a byte-order mark,
    // and the UTF-8 files come with and without a mark; the GB18030 file with the English header
    // holds non-ASCII text only in its rows.
    QStringEncoder gb18030("GB18030");
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // The CSV header writes the outer-diameter unit in full-width parentheses and the workbook
    // below in ASCII ones; both must map to outside_diameter.
    const QByteArray expected =
        "brand,type,designation,old_designation,brand_designation,bore,outside_diameter,width,"
        "dynamic_load,static_load,limiting_speed,mass,kind,id,brand_id,type_id\r\n"
        "Korvin,深沟球轴承,6205-2RS,180205,,25,52,15,14.8,0,7600,0.128,deep-groove-ball,1,1,1\r\n"
        "Nordal,圆锥滚子轴承,30205,7205E,,25,52,16.25,0,0,0,0,tapered-roller,2,2,2\r\n";
    const struct {
        QString name;
        QByteArray bytes;
        const char* readAs; // as the import says
    } files[] = {
        {u"gb18030.csv"_s, gb18030(chinese + lines), "read as GB18030"},
        {u"gb18030-english.csv"_s, gb18030(english + lines), "read as GB18030"},
        {u"bom.csv"_s, "\xEF\xBB\xBF" + (english + lines).toUtf8(), "read as UTF-8"},
        {u"chinese.csv"_s, (chinese + lines).toUtf8(), "read as UTF-8"},
        {u"unicode.csv"_s, utf16(chinese + lines), "read as UTF-16"},
    };
    for (const auto& f : files) {
        const QString store = dir.filePath(f.name + u".sqlite"_s);
        const ServerRun run =
            RunCatalogueServer({u"--db"_s, store, u"--import"_s, WriteFile(dir, f.name, f.bytes)});
        EXPECT_EQ(run.exitCode, 0) << f.name.toStdString() << run.errors.toStdString();
        EXPECT_TRUE(run.output.contains(f.readAs)) << run.output.toStdString();
        EXPECT_EQ(Exported(dir, store), expected) << f.name.toStdString();
    }

    // A workbook as a spreadsheet program saves it, numbers as numbers.
    const QString workbook = dir.filePath(u"catalogue.xlsx"_s);
    // A Python child process writes the workbook with openpyxl, so numeric cells stay numbers: the
    // old designation 180205 and the designation 30205 must come back as the same texts the CSV
    // files give, and the second row's three missing cells as zeros.
    const PythonRun maker =
        RunPython(u"import openpyxl,sys\nb=openpyxl.Workbook()\ns=b.active\n"
                  "s.append(['品牌','类型','型号','旧型号','内径d(mm)','外径D(mm)','宽度B(mm)',"
                  "'额定动载荷','极限转速','重量(kg)'])\n"
                  "s.append(['Korvin','深沟球轴承','6205-2RS',180205,25,52,15,14.8,7600,0.128])\n"
                  "s.append(['Nordal','圆锥滚子轴承',30205,'7205E',25,52,16.25])\n"
                  "b.save(sys.argv[1])"_s,
                  {workbook});
    ASSERT_TRUE(maker.finished);
    ASSERT_EQ(maker.exitCode, 0) << maker.errors.toStdString();
    const QString fromSheet = dir.filePath(u"sheet.sqlite"_s);
    ImportInto(fromSheet, workbook);
    EXPECT_EQ(Exported(dir, fromSheet), expected);

    // Its problems name the sheet's rows; a workbook that is none is told.
    const QString damaged = dir.filePath(u"damaged.xlsx"_s);
    QFile whole(workbook);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The first 400 bytes of the saved workbook, and CSV text under an .xlsx name, must each be
    // refused as no workbook, with the file's path in the message.
    WriteFile(dir, u"damaged.xlsx"_s, whole.readAll().left(400));
    for (const QString& file : {damaged, WriteFile(dir, u"text.xlsx"_s, english.toUtf8())}) {
        const ServerRun run =
            RunCatalogueServer({u"--db"_s, dir.filePath(u"refused.sqlite"_s), u"--import"_s, file});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.startsWith("catalogue-server: cannot read " + file.toUtf8()
                                          + ": not an XLSX workbook: "))
            << run.errors.toStdString();
    }
    // Neither refused run may have created the store it was given.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"refused.sqlite"_s)));
}

TEST(CatalogueImport, TheClientsExportOfASearchImportsAgainWithEveryValueItCarries) {
    QTemporaryDir dir;
    // A server with no --db and at most 40 rows per answer, so this search is cut short and ends
    // in a note row.
    const ServerProcess sample({u"--quiet"_s, u"--max-rows"_s, u"40"_s});
    ASSERT_TRUE(sample.started());
    // A search by designation, whose rows say how they matched.
    const Reply found = Fetch("127.0.0.1", sample.port(),
                              "/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1&Model=6"
                              "&InnerDia=25&OuterDia=0&Thickness=0");
    GridTable grid;
    GridStream::Read(QString::fromUtf8(found.body), grid);
    // The match column has a header only when the rows say how they matched.
    ASSERT_EQ(grid.cell(Protocol::Match, 0), u"匹配");
    // The rows as the client writes them: its header, a row a product, and
    // the note that the result was cut short.
    QList<QStringList> rows;
    for (int row = 0; row < grid.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid.columnCount(); ++column)
            cells << grid.cell(column, row).toString();
        rows << cells;
    }
    ASSERT_EQ(rows.size(), 42);
    const QString store = dir.filePath(u"again.sqlite"_s);
    const ServerRun run =
        RunCatalogueServer({u"--db"_s, store, u"--import"_s,
                            WriteFile(dir, u"轴承查询.csv"_s, DelimitedText::Csv(rows))});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(
        "line 42: a note of the client's export, left out: \"仅显示前 40 条结果\""))
        << run.errors.toStdString();

    // Split on CR LF, the export gives the header, the 40 products and an empty piece after the
    // last line end.
    const QStringList lines = QString::fromUtf8(Exported(dir, store)).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 42); // the header, 40 products and the last line's end
    // Each grid row is rebuilt as its export line from brand through mass, with zeros for the two
    // loads and the speed. Each must be found exactly once, so every value the grid shows came
    // through and no product was doubled.
    for (int row = 1; row <= 40; ++row) {
        using namespace Protocol;
        const auto cell = [&](int column) { return grid.cell(column, row).toString(); };
        const QString product = cell(Brand) + u',' + cell(Type) + u',' + cell(Designation) + u','
                                + cell(OldDesignation) + u',' + cell(BrandDesignation) + u','
                                + cell(Bore) + u',' + cell(OutsideDiameter) + u',' + cell(Width)
                                + u",0,0,0,"_s + cell(Mass) + u',';
        EXPECT_EQ(lines.filter(product).size(), 1) << product.toStdString();
    }
}

TEST(CatalogueImport, AHostileFileIsRefusedOnItsLinesAndCostsWhatIsKept) {
    QTemporaryDir dir;
    // MakeWorkbooks writes the .xlsx cases below into the folder.
    const PythonRun made = MakeWorkbooks(dir.path());
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    const QString store = dir.filePath(u"store.sqlite"_s);
    // A small store whose export must be unchanged once every hostile import has been refused.
    ImportInto(store, WriteFile(dir, u"good.csv"_s,
                                "brand,type,designation,bore,outside_diameter,width\n"
                                "Korvin,深沟球轴承,6205,25,52,15\n"));
    const QByteArray before = Exported(dir, store);

    const QByteArray header = "brand,type,designation,bore,outside_diameter,width\n";
    const QByteArray good = "Korvin,深沟球轴承,6206,30,62,16\n";
    QStringEncoder gb18030("GB18030");
    QByteArray utf16 = "\xff\xfe";
    for (const char16_t unit : u"brand,type,designation,bore,outside_diameter,width\n"
                               u"Korvin,深沟球轴承,6206,30,62,16\n"
                               u"Korvin,深沟球轴承,62\xDC00"
                               "07,35,72,17\n")
        utf16 += QByteArray(reinterpret_cast<const char*>(&unit), 2);
    utf16.chop(2);
    const QByteArray gb = gb18030(QString::fromUtf8(header + good));
    // The first field is 2 MiB of digits, past the 64 KiB field limit. The second, 300 digits, is
    // within that limit but not the 100-character designation limit, and only its first 40 are
    // quoted. The UTF-16 offset is the two mark bytes plus two bytes per unit before the
    // surrogate.
    const struct {
        QString file;
        QByteArray problem; // after "FILE"
    } cases[] = {
        {WriteFile(dir, u"long-field.csv"_s,
                   header + good + "Korvin,深沟球轴承," + QByteArray(2 << 20, '6') + ",35,72,17\n"),
         ":3: a field longer than 64 KiB"},
        {WriteFile(dir, u"long-designation.csv"_s,
                   header + good + "Korvin,深沟球轴承," + QByteArray(300, '6') + ",35,72,17\n"),
         ":3: designation: longer than 100 characters: \"" + QByteArray(40, '6') + "…\""},
        {WriteFile(dir, u"gb18030.csv"_s, gb + "Korvin,\x80,6207,35,72,17\n"),
         ":3: not GB18030 text from byte " + QByteArray::number(gb.size() + 7) + " of the file"},
        {WriteFile(dir, u"utf16.csv"_s, utf16),
         ":3: not UTF-16 text from byte "
             + QByteArray::number(2
                                  + 2
                                        * (QString::fromUtf8(header + good).size()
                                           + QStringView(u"Korvin,深沟球轴承,62").size()))
             + " of the file"},
        {dir.filePath(u"catalogue-far-cells.xlsx"_s),
         ":2: a value in column 16384, which the header leaves without a name"},
        {dir.filePath(u"catalogue-wide-shared.xlsx"_s),
         ":2: a value in column 7, which the header leaves without a name"},
        {dir.filePath(u"white.xlsx"_s),
         ": the workbook is damaged: xl/worksheets/list.xml: more than 1 MiB between two tags"},
    };
    for (const auto& c : cases) {
        // The measured run reports its peak memory in KiB, and a value above 0 shows that it was
        // taken. The 200 MiB ceiling is checked only without sanitizers, whose own memory would
        // count against it.
        const ServerRun run = RunMeasuredCatalogueServer({u"--db"_s, store, u"--import"_s, c.file});
        EXPECT_EQ(run.exitCode, 1) << c.file.toStdString();
        EXPECT_TRUE(run.errors.contains(c.problem)) << run.errors.left(2000).toStdString();
        EXPECT_GT(run.peakKiB, 0) << c.file.toStdString();
        if (!UnderSanitizers) {
            EXPECT_LT(run.peakKiB, 200 * 1024) << c.file.toStdString() << ": KiB at the peak";
        }
    }
    EXPECT_EQ(Exported(dir, store), before);
}

TEST(CatalogueImport, AnExportImportsAsTheSameCatalogue) {
    QTemporaryDir dir;
    // Columns in an order of their own, a byte-order mark, CR LF, quoted
    // cells, empty optional cells.
    const QByteArray file =
        "\xEF\xBB\xBF"
        "designation,width,brand,outside_diameter,type,bore,mass,old_designation\r\n"
        "6205,15,\"Hallberg, \"\"AB\"\"\",52,深沟球轴承,25,0.128,205\r\n"
        "30205,16.25,Korvin,52,圆锥滚子轴承,25,,7205E\r\n"
        "NU205,15,Korvin,52,圆柱滚子轴承,25,0.14,\r\n"
        "\r\n"
        "6205,15,Korvin,52,深沟球轴承,25,0.13,205\r\n";
    // The file repeats designation 6205 under two brands, which is allowed, and has a blank line
    // and empty mass and old-designation cells.
    const QString first = dir.filePath(u"first.sqlite"_s);
    ImportInto(first, WriteFile(dir, u"file.csv"_s, file));
    const QByteArray firstExport = Exported(dir, first);
    // The brand is quoted again on export because it holds a comma and quotes, and products keep
    // the file's order, so the first one listed gets ID 1.
    EXPECT_TRUE(firstExport.startsWith(
        "brand,type,designation,old_designation,brand_designation,bore,outside_diameter,width,"
        "dynamic_load,static_load,limiting_speed,mass,kind,id,brand_id,type_id\r\n"
        "\"Hallberg, \"\"AB\"\"\",深沟球轴承,6205,205,,25,52,15,0,0,0,0.128,deep-groove-ball,1,1,"
        "1\r\n"))
        << firstExport.toStdString();

    const QString second = dir.filePath(u"second.sqlite"_s);
    // The export's own columns, kind and the IDs among them, import again: the second store must
    // export the same bytes, and servers on both stores must answer alike.
    ImportInto(second, WriteFile(dir, u"first.csv"_s, firstExport));
    EXPECT_EQ(Exported(dir, second), firstExport);
    EXPECT_EQ(answersFrom(second), answersFrom(first));
}

TEST(CatalogueImport, ANewFileKeepsTheIdsOfWhatItStillListsAndGivesNoneTwice) {
    QTemporaryDir dir;
    const QString store = dir.filePath(u"catalogue.sqlite"_s);
    const QByteArray header = "brand,type,designation,bore,outside_diameter,width\n";
    // Every import passes --allow-shrink; the third file lists fewer products than the store then
    // holds.
    const auto importLines = [&](const QByteArray& lines) {
        const ServerRun run = RunCatalogueServer({u"--db"_s, store, u"--import"_s,
                                                  WriteFile(dir, u"file.csv"_s, header + lines),
                                                  u"--allow-shrink"_s});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    };
    // A reply other than 200 is reduced to its status digits, so a missing product compares equal
    // to "404".
    const auto body = [](const ServerProcess& server, const std::string& target) {
        const Reply reply = Fetch(server.host().toStdString(), server.port(), target);
        return reply.status == 200 ? reply.body : QByteArray::number(reply.status);
    };
    importLines("A,深沟球轴承,6205,25,52,15\n"
                "B,深沟球轴承,6206,30,62,16\n"
                "B,深沟球轴承,6207,35,72,17\n");
    // The second file drops 6206, changes the width of 6207, and adds brand C and a second type.
    importLines("C,圆锥滚子轴承,30205,25,52,16.25\n"
                "B,深沟球轴承,6207,35,72,18\n"
                "A,深沟球轴承,6205,25,52,15\n");
    {
        const ServerProcess server({u"--quiet"_s, u"--db"_s, store});
        // 6205 keeps ID 1 and 6207 keeps ID 3, though they are listed in another order and 6207's
        // width changed; 6206's ID 2 is gone and 30205 takes 4. Brand B stays because 6207 still
        // lists it.
        EXPECT_EQ(body(server, "/Parvik.html?T=GetBrands"), "1=A\r\n2=B\r\n3=C\r\n");
        EXPECT_EQ(body(server, "/Parvik.html?T=GetTypes"), "1=深沟球轴承\r\n2=圆锥滚子轴承\r\n");
        EXPECT_TRUE(body(server, "/Parvik.html?T=Product&ID=1").contains("6205"));
        EXPECT_EQ(body(server, "/Parvik.html?T=Product&ID=2"), "404");
        EXPECT_TRUE(body(server, "/Parvik.html?T=Product&ID=3").contains("6207"));
        EXPECT_TRUE(body(server, "/Parvik.html?T=Product&ID=4").contains("30205"));
    }
    // What was dropped keeps its ID unused: a new brand, and a product listed
    // again, are numbered above every ID given before.
    importLines("A,深沟球轴承,6205,25,52,15\n"
                "D,深沟球轴承,6206,30,62,16\n");
    const ServerProcess server({u"--quiet"_s, u"--db"_s, store});
    // Brands B and C and the second type go with their products; D takes 4, above C's 3, and 6206
    // takes 5 rather than its old 2.
    EXPECT_EQ(body(server, "/Parvik.html?T=GetBrands"), "1=A\r\n4=D\r\n");
    EXPECT_EQ(body(server, "/Parvik.html?T=GetTypes"), "1=深沟球轴承\r\n");
    for (const char* gone : {"2", "3", "4"})
        EXPECT_EQ(body(server, std::string("/Parvik.html?T=Product&ID=") + gone), "404") << gone;
    EXPECT_TRUE(body(server, "/Parvik.html?T=Product&ID=5").contains("6206"));
}

TEST(CatalogueStores, SqliteAndPostgresGiveTheSameAnswers) {
    PostgresProcess postgres;
    // The PostgreSQL process's error text is empty only when it started.
    ASSERT_TRUE(postgres.error().isEmpty()) << postgres.error().toStdString();
    QTemporaryDir dir;
    const QString file = GeneratedFile(dir, 3000);
    const QString sqlite = dir.filePath(u"catalogue.sqlite"_s);
    // CreateDatabase gives a target for a new database, passed to --db like an SQLite path.
    const QString pg = postgres.CreateDatabase(u"catalogue"_s);
    ImportInto(sqlite, file);
    ImportInto(pg, file);

    const std::vector<std::string> fromSqlite = answersFrom(sqlite);
    EXPECT_EQ(answersFrom(pg), fromSqlite);
    EXPECT_EQ(Exported(dir, pg), Exported(dir, sqlite));

    // Numbers of every digit, and texts with what each store escapes, come
    // back as they went in.
    const QByteArray awkward =
        "brand,type,designation,old_designation,brand_designation,bore,outside_diameter,width,"
        "dynamic_load,static_load,limiting_speed,mass,kind,id,brand_id,type_id\r\n"
        "\"Back\\slash, \"\"quoted\"\"\",类型,6205,205,HB-6205,0.30000000000000004,"
        "123456.789,1e-07,1.7976931348623157e+308,2.2250738585072014e-308,2147483647,0.1,"
        "spherical-roller,1000000000,7,9\r\n";
    const QString awkwardSqlite = dir.filePath(u"awkward.sqlite"_s);
    const QString awkwardPg = postgres.CreateDatabase(u"awkward"_s);
    const QString awkwardFile = WriteFile(dir, u"awkward.csv"_s, awkward);
    ImportInto(awkwardSqlite, awkwardFile);
    ImportInto(awkwardPg, awkwardFile);
    EXPECT_EQ(Exported(dir, awkwardSqlite), awkward);
    EXPECT_EQ(Exported(dir, awkwardPg), awkward);
    // Every request but the one for a product beyond the catalogue is answered.
    for (std::size_t i = 0; i + 1 < fromSqlite.size(); ++i)
        EXPECT_TRUE(fromSqlite[i].starts_with("200 ")) << fromSqlite[i].substr(0, 200);
    EXPECT_TRUE(fromSqlite.back().starts_with("404 "));
}

TEST(CatalogueStores, OnlyAnImportMakesAStore) {
    PostgresProcess postgres;
    ASSERT_TRUE(postgres.error().isEmpty()) << postgres.error().toStdString();
    QTemporaryDir dir;
    const QString file = WriteFile(dir, u"three.csv"_s,
                                   "brand,type,designation,bore,outside_diameter,width\n"
                                   "A,深沟球轴承,6205,25,52,15\n"
                                   "A,深沟球轴承,6206,30,62,16\n"
                                   "B,深沟球轴承,6205,25,52,15\n");
    const struct {
        QString target;
        const char* refused;
    } cases[] = {
        // A mistyped path, which must not be served an invented catalogue.
        {dir.filePath(u"catalogue.sqllite"_s),
         "catalogue.sqllite: no such store; --import makes one"},
        {postgres.CreateDatabase(u"new"_s), "holds no catalogue; --import one"},
    };
    // Before any import, each target is refused alike by serving and by exporting, and neither
    // attempt creates it.
    for (const auto& c : cases) {
        ServerProcess refused({u"--quiet"_s, u"--db"_s, c.target});
        EXPECT_FALSE(refused.started()) << refused.banner().toStdString();
        EXPECT_EQ(refused.exitCode(), 1);
        EXPECT_TRUE(refused.errorOutput().contains(c.refused))
            << refused.errorOutput().toStdString();
        const ServerRun exported =
            RunCatalogueServer({u"--db"_s, c.target, u"--export"_s, dir.filePath(u"export.csv"_s)});
        EXPECT_EQ(exported.exitCode, 1);
        EXPECT_TRUE(exported.errors.contains(c.refused)) << exported.errors.toStdString();
        EXPECT_FALSE(QFile::exists(c.target));

        // After an import, both starts report the three products, so a start leaves the store as
        // it found it.
        ImportInto(c.target, file);
        for (int start = 0; start < 2; ++start) {
            const ServerProcess server({u"--quiet"_s, u"--db"_s, c.target});
            EXPECT_TRUE(server.banner().contains("(3 products)"))
                << c.target.toStdString() << ": " << server.banner().toStdString();
        }
    }
    // A store is not a sample's to fill either.
    const ServerRun generated = RunCatalogueServer(
        {u"--db"_s, dir.filePath(u"generated.sqlite"_s), u"--generate"_s, u"100"_s});
    // Exit code 2 here, not the 1 that a refused store gives.
    EXPECT_EQ(generated.exitCode, 2);
    EXPECT_TRUE(generated.errors.contains("--generate serves a catalogue of its own"))
        << generated.errors.toStdString();
}

TEST(CatalogueStores, AStoreThatCannotBeReadOrWrittenIsToldWithItsPathAndWhy) {
    QTemporaryDir dir;
    // 4096 bytes of one letter make a file that SQLite cannot read as a database.
    const QString notACatalogue = WriteFile(dir, u"notes.sqlite"_s, QByteArray(4096, 'x'));
    // The PostgreSQL URI points its host at the temporary folder, where no server listens; the
    // last two targets are a keyword string and a URI of another scheme, both refused by their
    // form.
    const struct {
        QString target;
        const char* message;
    } cases[] = {
        {notACatalogue, "notes.sqlite: not a catalogue store: file is not a database"},
        {u"postgresql:///catalogue?host=%1"_s.arg(dir.path()), "cannot connect to PostgreSQL"},
        {u"dbname=catalogue host=db"_s, "a store is an SQLite file or a postgresql:// URI"},
        {u"mysql://db/catalogue"_s, "a store is an SQLite file or a postgresql:// URI"},
    };
    for (const auto& c : cases) {
        ServerProcess server({u"--quiet"_s, u"--db"_s, c.target});
        EXPECT_FALSE(server.started());
        EXPECT_EQ(server.exitCode(), 1);
        EXPECT_TRUE(server.errorOutput().contains(c.message)) << server.errorOutput().toStdString();
    }

    const QString file = GeneratedFile(dir, 3000);
    const QString noFolder = dir.filePath(u"no-folder/catalogue.sqlite"_s);
    const ServerRun nowhere = RunCatalogueServer({u"--db"_s, noFolder, u"--import"_s, file});
    EXPECT_EQ(nowhere.exitCode, 1);
    // The folder in the path does not exist, so SQLite cannot open the file, and the message
    // carries the system's reason.
    EXPECT_TRUE(nowhere.errors.contains(noFolder.toUtf8()
                                        + ": cannot open: unable to open database file (No such "
                                          "file or directory)"))
        << nowhere.errors.toStdString();
    // A disk that fills while the store is written: the import fails with
    // the file's name, and leaves no store it began.
    const QString full = dir.filePath(u"full.sqlite"_s);
    // The server runs under /bin/sh with SIGXFSZ ignored and file size limited by ulimit -f 64, so
    // writes past the limit fail with an error instead of ending the process; exec replaces the
    // shell with the command given after the script.
    const ServerRun filled = RunCatalogueServer(
        {u"--db"_s, full, u"--import"_s, file},
        {u"/bin/sh"_s, u"-c"_s, u"trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\""_s});
    EXPECT_EQ(filled.exitCode, 1);
    EXPECT_TRUE(filled.errors.startsWith("catalogue-server: " + full.toUtf8() + ": "))
        << filled.errors.toStdString();
    // The store file begun before the failure must have been removed.
    EXPECT_FALSE(QFile::exists(full));
}

TEST(CatalogueStores, AStoreThisServerMayOnlyReadIsServed) {
    QTemporaryDir dir;
    const QString store = dir.filePath(u"catalogue.sqlite"_s);
    ImportInto(store, WriteFile(dir, u"two.csv"_s,
                                "brand,type,designation,bore,outside_diameter,width\n"
                                "A,深沟球轴承,6205,25,52,15\n"
                                "B,深沟球轴承,6206,30,62,16\n"));
    // Of another user, on a folder no server may write: root reads anything,
    // so the server runs as nobody then.
    constexpr auto ReadOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    constexpr auto Entered = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // The store and its folder lose write permission; the folder keeps execute so that the file
    // can still be reached.
    ASSERT_TRUE(QFile::setPermissions(store, ReadOnly));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), ReadOnly | Entered));
    const QStringList launcher = geteuid() == 0
                                     ? QStringList{u"setpriv"_s, u"--reuid=nobody"_s,
                                                   u"--regid=nogroup"_s, u"--clear-groups"_s}
                                     : QStringList{};
    {
        // The server must still start and answer from the store it can only read.
        const ServerProcess server({u"--quiet"_s, u"--db"_s, store}, 0, {}, launcher);
        ASSERT_TRUE(server.started()) << server.banner().toStdString();
        EXPECT_EQ(Fetch("127.0.0.1", server.port(), "/Parvik.html?T=GetBrands").body,
                  "1=A\r\n2=B\r\n");
    }
    // Write permission goes back to the folder's owner so that QTemporaryDir can remove the
    // folder.
    QFile::setPermissions(dir.path(), ReadOnly | Entered | QFile::WriteOwner);
}

} // namespace
