#include "CatalogueFixtures.h"
#include "HttpFetch.h"
#include "PostgresProcess.h"
#include "ServerProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The catalogue in `target` as its export.
QByteArray exported(const QTemporaryDir& dir, const QString& target) {
    const QString path = dir.filePath(u"export-%1.csv"_s.arg(qHash(target)));
    const ServerRun run = RunCatalogueServer({u"--db"_s, target, u"--export"_s, path});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    return readFile(path);
}

// Each request's status, content type and body.
std::vector<QByteArray> answers(const ServerProcess& server) {
    std::vector<QByteArray> all;
    for (const std::string& target : RequestsOfEveryKind()) {
        const Reply reply = Fetch(server.host().toStdString(), server.port(), target);
        all.push_back(QByteArray::number(reply.status) + ' ' + reply.contentType + '\n'
                      + reply.body);
    }
    return all;
}

std::vector<QByteArray> answersFrom(const QString& target) {
    const ServerProcess server({u"--quiet"_s, u"--db"_s, target});
    EXPECT_TRUE(server.started()) << server.banner().toStdString();
    return answers(server);
}

TEST(CatalogueImport, EveryBadLineIsReportedAndNothingChanges) {
    QTemporaryDir dir;
    const QString store = dir.filePath(u"catalogue.sqlite"_s);
    ImportInto(store, GeneratedFile(dir, 3000));
    const QByteArray before = exported(dir, store);

    const struct {
        QByteArray line;
        const char* problem; // as reported after "bad.csv:N: "
    } cases[] = {
        {"Korvin,深沟球轴承,6205,25,52,15,14", ""}, // good lines between bad ones
        {"Korvin,深沟球轴承,62X5,2.5.0,52,15,", "bore: not a number: \"2.5.0\""},
        {"Korvin,深沟球轴承,62X6,-30,62,16,", "bore: a dimension must be above 0: \"-30\""},
        {"Korvin,深沟球轴承,62X7,35,72,0,", "width: a dimension must be above 0: \"0\""},
        {"Korvin,深沟球轴承,62X8,80,72,17,",
         "bore: the bore 80 is not below the outside diameter 72"},
        {"Korvin,深沟球轴承,,40,80,18,", "designation: missing; the column is required"},
        {"Korvin,,62X9,40,80,18,", "type: missing; the column is required"},
        {"Korvin,深沟球轴承,6205,25,52,15,",
         "designation: brand \"Korvin\" lists \"6205\" already on line 2"},
        {"Korvin,深沟球轴承,6205-2RS,25,52,15,", ""},
        {"Korvin,深沟球轴承,6205-2rs,25,52,15,",
         "designation: brand \"Korvin\" lists \"6205-2rs\" already on line 10"},
        {"Korvin,深沟球轴承,620\xff,25,52,15,", "designation: invalid UTF-8"},
        {"Korvin,深沟球轴承,6210,50,90,20,-1", "limiting_speed: must not be negative: \"-1\""},
        {"Korvin,深沟球轴承,6211,55,100,21,7500.5",
         "limiting_speed: not a whole number: \"7500.5\""},
        {"Korvin,深沟球轴承,6212,60,110,22,1,2", "8 fields where the header names 7 columns"},
        {"\"Korvin\"x,深沟球轴承,6213,65,120,23,", "text after a closing quote"},
    };
    QByteArray file = "brand,type,designation,bore,outside_diameter,width,limiting_speed\n";
    for (const auto& c : cases)
        file += c.line + '\n';
    const ServerRun run =
        RunCatalogueServer({u"--db"_s, store, u"--import"_s, writeFile(dir, u"bad.csv"_s, file)});

    EXPECT_EQ(run.exitCode, 1);
    int problems = 0;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        if (!*cases[i].problem)
            continue;
        ++problems;
        const QByteArray expected =
            "bad.csv:" + QByteArray::number(i + 2) + ": " + cases[i].problem;
        EXPECT_TRUE(run.errors.contains(expected)) << expected.toStdString();
    }
    EXPECT_EQ(run.errors.count("bad.csv:"), problems) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QByteArray::number(problems) + " problems in "
                                    + dir.filePath(u"bad.csv"_s).toUtf8()
                                    + "; the catalogue is unchanged"))
        << run.errors.toStdString();
    EXPECT_EQ(exported(dir, store), before);
}

TEST(CatalogueImport, HeaderProblemsAreReportedBeforeAnyLine) {
    QTemporaryDir dir;
    const struct {
        QByteArray header;
        const char* problem;
    } cases[] = {
        {"brand,type,designation,bore,outside_diameter",
         "the header does not name the required column \"width\""},
        {"brand,type,designation,bore,outside_diameter,width,colour", "unknown column \"colour\""},
        {"brand,type,designation,bore,outside_diameter,width,Bore", "column \"bore\" named twice"},
        {"", "unknown column \"\""},
    };
    for (const auto& c : cases) {
        const QString store = dir.filePath(u"header.sqlite"_s);
        const ServerRun run = RunCatalogueServer(
            {u"--db"_s, store, u"--import"_s,
             writeFile(dir, u"header.csv"_s, c.header + "\nKorvin,深沟球轴承,6205,25,52,15\n")});
        EXPECT_EQ(run.exitCode, 1) << c.problem;
        EXPECT_TRUE(run.errors.contains(QByteArray("header.csv:1: ") + c.problem))
            << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains("header.csv:2:")) << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(store));
    }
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
    const QString first = dir.filePath(u"first.sqlite"_s);
    ImportInto(first, writeFile(dir, u"file.csv"_s, file));
    const QByteArray firstExport = exported(dir, first);
    EXPECT_TRUE(firstExport.startsWith(
        "brand,type,designation,old_designation,brand_designation,bore,outside_diameter,width,"
        "dynamic_load,static_load,limiting_speed,mass\r\n"
        "\"Hallberg, \"\"AB\"\"\",深沟球轴承,6205,205,,25,52,15,0,0,0,0.128\r\n"))
        << firstExport.toStdString();

    const QString second = dir.filePath(u"second.sqlite"_s);
    ImportInto(second, writeFile(dir, u"first.csv"_s, firstExport));
    EXPECT_EQ(exported(dir, second), firstExport);
    EXPECT_EQ(answersFrom(second), answersFrom(first));
}

TEST(CatalogueImport, ANewFileKeepsTheIdsOfWhatItStillLists) {
    QTemporaryDir dir;
    const QString store = dir.filePath(u"catalogue.sqlite"_s);
    const QByteArray header = "brand,type,designation,bore,outside_diameter,width\n";
    ImportInto(store, writeFile(dir, u"old.csv"_s,
                                header
                                    + "A,深沟球轴承,6205,25,52,15\n"
                                      "B,深沟球轴承,6206,30,62,16\n"
                                      "B,深沟球轴承,6207,35,72,17\n"));
    ImportInto(store, writeFile(dir, u"new.csv"_s,
                                header
                                    + "C,圆锥滚子轴承,30205,25,52,16.25\n"
                                      "B,深沟球轴承,6207,35,72,18\n"
                                      "A,深沟球轴承,6205,25,52,15\n"));
    const ServerProcess server({u"--quiet"_s, u"--db"_s, store});
    const auto body = [&server](const std::string& target) {
        return Fetch(server.host().toStdString(), server.port(), target).body;
    };
    EXPECT_EQ(body("/Parvik.html?T=GetBrands"), "1=A\r\n2=B\r\n3=C\r\n");
    EXPECT_EQ(body("/Parvik.html?T=GetTypes"), "1=深沟球轴承\r\n2=圆锥滚子轴承\r\n");
    EXPECT_TRUE(body("/Parvik.html?T=Product&ID=3").contains("6207"));
    EXPECT_TRUE(body("/Parvik.html?T=Product&ID=4").contains("30205"));
    EXPECT_EQ(
        Fetch(server.host().toStdString(), server.port(), "/Parvik.html?T=Product&ID=2").status,
        404);
}

TEST(CatalogueStores, SqliteAndPostgresGiveTheSameAnswers) {
    PostgresProcess postgres;
    ASSERT_TRUE(postgres.error().isEmpty()) << postgres.error().toStdString();
    QTemporaryDir dir;
    const QString file = GeneratedFile(dir, 3000);
    const QString sqlite = dir.filePath(u"catalogue.sqlite"_s);
    const QString pg = QString::fromStdString(postgres.CreateDatabase(u"catalogue"_s));
    ImportInto(sqlite, file);
    ImportInto(pg, file);

    const std::vector<QByteArray> fromSqlite = answersFrom(sqlite);
    EXPECT_EQ(answersFrom(pg), fromSqlite);
    EXPECT_EQ(exported(dir, pg), exported(dir, sqlite));
    // Every request but the one for a product beyond the catalogue is answered.
    for (std::size_t i = 0; i + 1 < fromSqlite.size(); ++i)
        EXPECT_TRUE(fromSqlite[i].startsWith("200 ")) << fromSqlite[i].left(200).toStdString();
    EXPECT_TRUE(fromSqlite.back().startsWith("404 "));
}

TEST(CatalogueStores, AnEmptyStoreIsGivenTheSampleOnce) {
    PostgresProcess postgres;
    ASSERT_TRUE(postgres.error().isEmpty()) << postgres.error().toStdString();
    QTemporaryDir dir;
    for (const QString& target : {dir.filePath(u"new.sqlite"_s),
                                  QString::fromStdString(postgres.CreateDatabase(u"new"_s))}) {
        const ServerProcess first({u"--quiet"_s, u"--db"_s, target});
        const ServerProcess second({u"--quiet"_s, u"--db"_s, target});
        EXPECT_TRUE(first.banner().contains("(7005 products)")) << first.banner().toStdString();
        EXPECT_TRUE(second.banner().contains("(7005 products)")) << second.banner().toStdString();
    }
}

TEST(CatalogueStores, AStoreThatCannotBeReadIsAClearError) {
    QTemporaryDir dir;
    const QString notACatalogue = writeFile(dir, u"notes.sqlite"_s, QByteArray(4096, 'x'));
    const struct {
        QString target;
        const char* message;
    } cases[] = {
        {notACatalogue, "file is not a database"},
        {u"postgresql:///catalogue?host=%1"_s.arg(dir.path()), "cannot connect to PostgreSQL"},
    };
    for (const auto& c : cases) {
        ServerProcess server({u"--quiet"_s, u"--db"_s, c.target});
        EXPECT_FALSE(server.started());
        EXPECT_EQ(server.exitCode(), 1);
        EXPECT_TRUE(server.errorOutput().contains(c.message)) << server.errorOutput().toStdString();
    }
}

} // namespace
