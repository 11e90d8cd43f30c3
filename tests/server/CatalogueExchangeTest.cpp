/*
 * Runs the catalogue server as a child process against stores in a temporary directory and checks
 * what its import, check, serving and backup modes print, return and leave behind. Each test
 * writes CSV or workbook files, passes them to the server with command-line flags, and compares
 * the exit code, stderr or stdout, and the re-exported catalogue with literal expectations. The
 * FiveProducts and NextFive fixtures give stores with known IDs, so check summaries and HTTP
 * replies can be spelled out exactly. Comparing Exported output before and after a refused run
 * shows that the run wrote nothing.
 */
#include "CatalogueFixtures.h"
#include "support/HttpFetch.h"
#include "support/PostgresProcess.h"
#include "support/PythonRun.h"
#include "support/ServerProcess.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The fewest columns an import is given here; its rows end in \n, while export rows end in \r\n,
// so exports are compared with ExportHeader instead.
const QByteArray Header = "brand,type,designation,bore,outside_diameter,width\n";
// The columns and order every export is expected to have, including id, brand_id and type_id,
// which let an export be imported back with its IDs.
const QByteArray ExportHeader =
    "brand,type,designation,old_designation,brand_designation,bore,outside_diameter,width,"
    "dynamic_load,static_load,limiting_speed,mass,kind,id,brand_id,type_id\r\n";

// Five products of two brands and two types: IDs 1 to 5.
const QByteArray FiveProducts = Header
                                + "Korvin,深沟球轴承,6205,25,52,15\n"
                                  "Korvin,深沟球轴承,6206,30,62,16\n"
                                  "Korvin,深沟球轴承,6207,35,72,17\n"
                                  "Hallberg,深沟球轴承,6205,25,52,15\n"
                                  "Hallberg,圆锥滚子轴承,30205,25,52,16.25\n";
// The five, one changed, one gone, one of a new brand and type.
const QByteArray NextFive = Header
                            + "Korvin,深沟球轴承,6205,25,52,15\n"
                              "Korvin,深沟球轴承,6206,30,62,17\n"
                              "Hallberg,深沟球轴承,6205,25,52,15\n"
                              "Hallberg,圆锥滚子轴承,30205,25,52,16.25\n"
                              "Nordal,圆柱滚子轴承,NU205,25,52,15\n";

// Every import run builds its arguments as --db store --import file, followed by any extra flags
// such as --allow-shrink.
ServerRun import(const QString& store, const QString& file, const QStringList& more = {}) {
    return RunCatalogueServer(QStringList{u"--db"_s, store, u"--import"_s, file} + more);
}

// An ERP's export: its title, its date and a blank row above the header, its
// own columns beside the catalogue's, headed with units and symbols.
const QStringList ErpRows = {
    u"德隆轴承贸易有限公司 产品目录"_s,
    u"导出日期：2026-12-01"_s,
    u""_s,
    u"物料编码,品牌,产品类别,规格型号,内径 d(mm),外形尺寸 D,宽度B（mm）,额定动载荷Cr(kN),"
    "额定静载荷 C0r（kN）,单重(kg),单价(元),库存数量,备注"_s,
    u"A001,Korvin,深沟球轴承,6205-2RS,25,52,15,14.8,7.8,0.128,12.5,300,"_s,
    u"A002,Nordal,圆锥滚子轴承,30205,25,52,16.25,32.2,37,0.154,28,12,急用"_s,
};
// The expected export of ErpRows: the four columns of the ERP's own are dropped, old and brand
// designations are empty, limiting speed is 0, each type name carries its kind, and IDs start at 1
// in file order.
const QByteArray ErpCatalogue =
    ExportHeader
    + "Korvin,深沟球轴承,6205-2RS,,,25,52,15,14.8,7.8,0,0.128,deep-groove-ball,1,1,1\r\n"
      "Nordal,圆锥滚子轴承,30205,,,25,52,16.25,32.2,37,0,0.154,tapered-roller,2,2,2\r\n";

TEST(ErpExport, ImportsAsItComesBelowItsTitleBesideColumnsOfItsOwn) {
    QTemporaryDir dir;
    // CRLF line ends and a trailing CRLF; the same text is written once as UTF-8 and once as
    // GB18030, so the import has to tell the encodings apart.
    const QString text = ErpRows.join(u"\r\n"_s) + u"\r\n"_s;
    QStringEncoder gb18030("GB18030");
    const QString workbook = dir.filePath(u"erp.xlsx"_s);
    // As the ERP writes its workbook: the title across the columns, numbers
    // as numbers.
    const PythonRun made = RunPython(
        u"import openpyxl,sys\nb=openpyxl.Workbook()\ns=b.active\n"
        "for line in sys.argv[2].split('\\n'):\n"
        "    cells=[c for c in line.split(',')] if line else []\n"
        "    s.append([float(c) if c.replace('.','',1).isdigit() else c for c in cells])\n"
        "s.merge_cells('A1:M1')\nb.save(sys.argv[1])"_s,
        {workbook, ErpRows.join(u'\n')});
    // ASSERT ends the test here if the workbook could not be made, because every loop round below
    // depends on it.
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    const QString files[] = {
        WriteFile(dir, u"erp.csv"_s, text.toUtf8()),
        WriteFile(dir, u"erp-gb18030.csv"_s, gb18030(text)),
        workbook,
    };
    // Each file gets its own store, named after the file, so IDs start at 1 every time and all
    // three must export the same ErpCatalogue.
    for (const QString& file : files) {
        const QString store = dir.filePath(QFileInfo(file).fileName() + u".sqlite"_s);
        const ServerRun run = import(store, file);
        EXPECT_EQ(run.exitCode, 0) << file.toStdString() << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(
            file.toUtf8() + ": the header is line 4; the 2 lines above it are let be"))
            << run.errors.toStdString();
        // Only the ERP's own columns are listed, in file order; the catalogue columns headed with
        // units or symbols, such as 内径 d(mm), must be recognised.
        EXPECT_TRUE(run.errors.contains(file.toUtf8()
                                        + ": ignored columns: 物料编码, 单价(元), 库存数量, 备注"))
            << run.errors.toStdString();
        EXPECT_EQ(Exported(dir, store), ErpCatalogue) << file.toStdString();
    }

    // A header that still lacks a column is told on its own line.
    const ServerRun lacking = import(
        dir.filePath(u"lacking.sqlite"_s),
        WriteFile(dir, u"lacking.csv"_s,
                  "德隆轴承 产品目录\n品牌,类型,型号,内径,外径,单价\nKorvin,深沟球轴承,6205,25,"
                  "52,12.5\n"));
    EXPECT_EQ(lacking.exitCode, 1);
    EXPECT_TRUE(lacking.errors.contains(
        "lacking.csv:2: the header does not name the required column \"width\""))
        << lacking.errors.toStdString();
}

TEST(ErpExport, HeaderNamesAreReadWithTheirUnitsAndSymbols) {
    QTemporaryDir dir;
    // Nine values, one for each of the nine names in every header variant below.
    const QByteArray row = "Korvin,深沟球轴承,6205,25,52,15,14.8,7.8,0.128\n";
    const QByteArray expected =
        ExportHeader
        + "Korvin,深沟球轴承,6205,,,25,52,15,14.8,7.8,0,0.128,deep-groove-ball,1,1,1\r\n";
    // Five spellings of the same nine columns: bare symbols, names with a prefix, units after a
    // slash or in brackets, full-width letters and brackets, and English words in mixed case. Each
    // must map fully, with no ignored columns.
    const char* const headers[] = {
        "品牌,类型,型号,d,D,B,Cr,C0r,重量",
        "品牌名称,产品类别,规格型号,外形尺寸d,外形尺寸D,外形尺寸B,额定载荷 C,额定载荷 C0,单重(kg)",
        "品牌,轴承类型,产品型号,内径/mm,外径/mm,宽度/mm,基本额定动载荷 Cr[kN],"
        "基本额定静载荷 C0r[kN],净重（kg）",
        "品牌,类别,型号,内径ｄ（ｍｍ）,外径Ｄ（ｍｍ）,宽度Ｂ（ｍｍ）,动载荷,静载荷,质量",
        "Brand,Type,Designation,Bore (mm),Outside Diameter (mm),Width (mm),Dynamic Load,"
        "Static_Load,MASS",
    };
    for (const char* header : headers) {
        // A store named by the header's hash is new for each variant, so the expected IDs 1,1,1
        // hold every time.
        const QString store = dir.filePath(u"names-%1.sqlite"_s.arg(qHash(QByteArray(header))));
        const ServerRun run =
            import(store, WriteFile(dir, u"names.csv"_s, QByteArray(header) + '\n' + row));
        EXPECT_EQ(run.exitCode, 0) << header << '\n' << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains("ignored columns")) << run.errors.toStdString();
        EXPECT_EQ(Exported(dir, store), expected) << header;
    }
}

TEST(CatalogueCheck, ListsExactlyWhatAnImportWouldChangeAndWritesNothing) {
    QTemporaryDir dir;
    const QString store = dir.filePath(u"catalogue.sqlite"_s);
    ImportInto(store, WriteFile(dir, u"five.csv"_s, FiveProducts));
    const QByteArray before = Exported(dir, store);
    const QString next = WriteFile(dir, u"next.csv"_s, NextFive);
    // Traced from the fixtures: Korvin 6206 width 16 to 17 is changed, Korvin 6207 is removed,
    // Nordal NU205 is added, and three rows are the same. Nordal and 圆柱滚子轴承 each take ID 3, and
    // the new product takes 6 because 1 to 5 are already used.
    const QByteArray summary =
        "1 product added, 1 removed, 1 changed, 3 the same; new brand: Nordal; new type: "
        "圆柱滚子轴承";

    // --check prints one line for each change on stdout, brands and types before products, then a
    // summary that names the file's encoding.
    const ServerRun checked = RunCatalogueServer({u"--db"_s, store, u"--check"_s, next});
    EXPECT_EQ(checked.exitCode, 0) << checked.errors.toStdString();
    EXPECT_EQ(checked.output, "brand 3 added: \"Nordal\"\n"
                              "type 3 added: \"圆柱滚子轴承\"\n"
                              "product 2 changed: Korvin 6206: width 16 → 17\n"
                              "product 3 removed: Korvin 6207\n"
                              "product 6 added: Nordal NU205\n"
                              "catalogue-server: checked next.csv, read as UTF-8: "
                                  + summary + "; nothing written\n");
    // The check must leave the store exactly as it was.
    EXPECT_EQ(Exported(dir, store), before);

    const ServerRun imported = import(store, next);
    EXPECT_EQ(imported.exitCode, 0) << imported.errors.toStdString();
    // A real import prints the same summary without the file name and encoding.
    EXPECT_TRUE(imported.output.contains("catalogue-server: " + summary + '\n'))
        << imported.output.toStdString();
    // Once imported, the same file checks as five unchanged products.
    const ServerRun again = RunCatalogueServer({u"--db"_s, store, u"--check"_s, next});
    EXPECT_TRUE(again.output.startsWith("catalogue-server: checked next.csv, read as UTF-8: 0 "
                                        "products added, 0 removed, 0 changed, 5 the same;"))
        << again.output.toStdString();
}

// Each case checks the five products plus extra rows against a store that already holds them, so
// only the extra rows are new.
TEST(CatalogueImport, WhatATraderSurelyDidNotMeanIsToldOrRefused) {
    QTemporaryDir dir;
    const QString store = dir.filePath(u"catalogue.sqlite"_s);
    ImportInto(store, WriteFile(dir, u"five.csv"_s, FiveProducts));
    const struct {
        QByteArray file;
        // With nullptr, no "a slip?" notice may appear at all.
        const char* told; // in the check's notices, or none
    } slips[] = {
        {FiveProducts + "Korvn,深沟球轴承,6208,40,80,18\n",
         "brand \"Korvn\" (1 product) is new, one letter from \"Korvin\"; a slip?"},
        {FiveProducts + "Halberg,深沟球轴承,6208,40,80,18\n",
         "brand \"Halberg\" (1 product) is new, one letter from \"Hallberg\"; a slip?"},
        {FiveProducts + "Korvin,深沟球轴乘,6208,40,80,18\n",
         "type \"深沟球轴乘\" (1 product) is new, one letter from \"深沟球轴承\"; a slip?"},
        // Short names two letters apart, and two standard types, are new ones.
        {FiveProducts + "NSK,深沟球轴承,6208,40,80,18\nNTN,深沟球轴承,6208,40,80,18\n", nullptr},
        {FiveProducts + "Korvin,圆柱滚子轴承,NU208,40,80,18\n", nullptr},
    };
    for (const auto& slip : slips) {
        const ServerRun run = RunCatalogueServer(
            {u"--db"_s, store, u"--check"_s, WriteFile(dir, u"slip.csv"_s, slip.file)});
        // A suspected slip is only a notice on stderr; the check still exits 0.
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        if (slip.told)
            EXPECT_TRUE(run.errors.contains(QByteArray("slip.csv: ") + slip.told))
                << run.errors.toStdString();
        else
            EXPECT_FALSE(run.errors.contains("a slip?")) << run.errors.toStdString();
    }

    // A file cut short would take most of the catalogue with it.
    const QByteArray before = Exported(dir, store);
    // The file is cut just before the second product, leaving the header and Korvin 6205, so an
    // import would remove 4 of 5 products and is refused with exit 1.
    const QString cut = WriteFile(
        dir, u"cut.csv"_s, FiveProducts.first(FiveProducts.indexOf("Korvin,深沟球轴承,6206")));
    const ServerRun refused = import(store, cut);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errors.contains(cut.toUtf8()
                                        + " would remove 4 of the 5 products; the "
                                          "catalogue is unchanged. --check"))
        << refused.errors.toStdString();
    EXPECT_EQ(Exported(dir, store), before);
    // --allow-shrink lets the same file through, removing 4 and keeping 1.
    const ServerRun allowed = import(store, cut, {u"--allow-shrink"_s});
    EXPECT_EQ(allowed.exitCode, 0) << allowed.errors.toStdString();
    EXPECT_TRUE(allowed.output.contains("0 products added, 4 removed, 0 changed, 1 the same"))
        << allowed.output.toStdString();

    // Workbooks the import cannot read say what to do with them.
    const struct {
        QString name;
        QByteArray bytes;
        const char* told;
    } unread[] = {
        {u"old.xls"_s, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, '\0'),
         "an old Excel workbook (.xls), which the import does not read; save it as an Excel "
         "workbook (.xlsx) or as CSV UTF-8"},
        {u"page.xls"_s, "<html><body><table><tr><td>品牌</td></tr></table></body></html>",
         "a web page, not a workbook"},
    };
    for (const auto& file : unread) {
        const ServerRun run = import(store, WriteFile(dir, file.name, file.bytes));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(file.told)) << run.errors.toStdString();
    }
}

// Traced IDs: five.csv gives products 1 to 5. next.csv removes 3 and adds 6, with Nordal and
// 圆柱滚子轴承 as 3. last.csv removes 5, adds 7 with the new type 4, and type 2 drops out. That leaves
// products 1, 2, 4, 6 and 7.
TEST(CatalogueImport, AnExportRestoresEveryIdIntoANewStore) {
    QTemporaryDir dir;
    // IDs with gaps: a product, a brand and a type dropped, others added.
    const QString store = dir.filePath(u"catalogue.sqlite"_s);
    ImportInto(store, WriteFile(dir, u"five.csv"_s, FiveProducts));
    ImportInto(store, WriteFile(dir, u"next.csv"_s, NextFive));
    ImportInto(store, WriteFile(dir, u"last.csv"_s,
                                NextFive.first(NextFive.indexOf("Hallberg,圆锥"))
                                    + "Nordal,圆柱滚子轴承,NU205,25,52,15\n"
                                      "Nordal,调心滚子轴承,22205,25,52,18\n"));
    const QByteArray exported = Exported(dir, store);
    // IDs 1 to 8 include the gaps 3 and 5 and the unused 8, so the replies for absent products
    // must also survive the round trip.
    std::vector<std::string> targets = {"/Parvik.html?T=GetBrands", "/Parvik.html?T=GetTypes"};
    for (int id = 1; id <= 8; ++id)
        targets.push_back("/Parvik.html?T=Product&ID=" + std::to_string(id));
    // Starts a server on the given store and records status and body for each target, so missing
    // IDs are compared by status as well.
    const auto answers = [&targets](const QString& target) {
        const ServerProcess server({u"--quiet"_s, u"--db"_s, target});
        std::vector<QByteArray> bodies;
        for (const std::string& path : targets) {
            const Reply reply = Fetch("127.0.0.1", server.port(), path);
            bodies.push_back(QByteArray::number(reply.status) + ' ' + reply.body);
        }
        return bodies;
    };
    const std::vector<QByteArray> served = answers(store);
    EXPECT_EQ(served[0], "200 1=Korvin\r\n2=Hallberg\r\n3=Nordal\r\n");
    EXPECT_EQ(served[1], "200 1=深沟球轴承\r\n3=圆柱滚子轴承\r\n4=调心滚子轴承\r\n");

    // The store is deleted so that the export is imported into a new store, where every ID in its
    // id columns must be kept.
    ASSERT_TRUE(QFile::remove(store));
    const QString file = WriteFile(dir, u"exported.csv"_s, exported);
    ImportInto(store, file);
    EXPECT_EQ(Exported(dir, store), exported);
    EXPECT_EQ(answers(store), served);
    // Into the store it came from, it changes nothing.
    const ServerRun again = import(store, file);
    EXPECT_TRUE(again.output.contains("0 products added, 0 removed, 0 changed, 5 the same"))
        << again.output.toStdString();

    // IDs that contradict each other, or the catalogue, are problems on
    // their lines.
    const QByteArray numbered = "brand,type,designation,bore,outside_diameter,width,id,brand_id\n";
    const struct {
        QByteArray lines;
        const char* problem; // on line 3
    } conflicts[] = {
        {"Korvin,深沟球轴承,6205,25,52,15,1,1\nKorvin,深沟球轴承,6206,30,62,17,1,1\n",
         "id: ID 1 is on line 2 already"},
        {"Korvin,深沟球轴承,6205,25,52,15,1,1\nKorvin,深沟球轴承,6206,30,62,17,2,5\n",
         "brand_id: brand \"Korvin\" is ID 1 on line 2"},
        {"Korvin,深沟球轴承,6205,25,52,15,1,1\nHallberg,深沟球轴承,6205,25,52,15,4,1\n",
         "brand_id: ID 1 is brand \"Korvin\" on line 2"},
        {"Korvin,深沟球轴承,6205,25,52,15,1,1\nKorvin,深沟球轴承,6206,30,62,17,A-17,1\n",
         "id: not a number: \"A-17\""},
        {"Korvin,深沟球轴承,6206,30,62,17,2,1\nKorvin,深沟球轴承,6205,25,52,15,7,1\n",
         "id: \"Korvin\" \"6205\" is ID 1 in the catalogue, not 7; an export restores its IDs "
         "into a new store"},
    };
    const QByteArray before = Exported(dir, store);
    for (const auto& conflict : conflicts) {
        // --allow-shrink keeps the shrink guard out of the way: two rows against five products
        // would otherwise be refused for shrinking before the ID problem is reported.
        const ServerRun run = import(store, WriteFile(dir, u"ids.csv"_s, numbered + conflict.lines),
                                     {u"--allow-shrink"_s});
        EXPECT_EQ(run.exitCode, 1) << conflict.problem;
        EXPECT_TRUE(run.errors.contains(QByteArray("ids.csv:3: ") + conflict.problem))
            << run.errors.toStdString();
    }
    // All five conflicting imports fail without touching the store.
    EXPECT_EQ(Exported(dir, store), before);
}

TEST(CatalogueBackup, CopiesTheStoreWhileItIsServed) {
    QTemporaryDir dir;
    const QString store = dir.filePath(u"catalogue.sqlite"_s);
    // 3000 generated rows make a store large enough that the backup runs while the server holds it
    // open.
    ImportInto(store, GeneratedFile(dir, 3000));
    const ServerProcess server({u"--quiet"_s, u"--db"_s, store});
    ASSERT_TRUE(server.started());
    const QString copy = dir.filePath(u"copy.sqlite"_s);
    const ServerRun backedUp = RunCatalogueServer({u"--db"_s, store, u"--backup"_s, copy});
    EXPECT_EQ(backedUp.exitCode, 0) << backedUp.errors.toStdString();
    EXPECT_EQ(Exported(dir, copy), Exported(dir, store));

    PostgresProcess postgres;
    // ASSERT stops the test if no PostgreSQL server could be started.
    ASSERT_TRUE(postgres.error().isEmpty()) << postgres.error().toStdString();
    const QString database = postgres.CreateDatabase(u"catalogue"_s);
    ImportInto(database, WriteFile(dir, u"five.csv"_s, FiveProducts));
    const struct {
        QString target;
        QString file;
        const char* told;
    } refused[] = {
        {store, store, "is the store itself"},
        {database, dir.filePath(u"pg.sqlite"_s), "backed up with pg_dump"},
    };
    // A backup onto the store's own file is refused, and so is one from a PostgreSQL database,
    // whose message points to pg_dump instead.
    for (const auto& c : refused) {
        const ServerRun run = RunCatalogueServer({u"--db"_s, c.target, u"--backup"_s, c.file});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(c.told)) << run.errors.toStdString();
    }
}

} // namespace
