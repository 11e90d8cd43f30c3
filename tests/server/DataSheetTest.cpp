// Data sheets as buyers and engineers read them: drawings by the kind of
// bearing, the kind as catalogue data, the sample's ratings beside makers'
// published ones, the same bearing under other brands, and the rating-life
// calculator run as a browser runs it.

#include "CatalogueFixtures.h"
#include "net/CharsetDecoder.h"
#include "support/HttpFetch.h"
#include "support/PostgresProcess.h"
#include "support/ServerProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

// The data sheet of a product, decoded.
QString sheet(const ServerProcess& server, int id) {
    // Products are fetched over loopback from the running server by the ID the catalogue gave
    // them; the tests build their files so that IDs follow row order from 1.
    const Reply reply =
        Fetch("127.0.0.1", server.port(), "/Parvik.html?T=Product&ID=" + std::to_string(id));
    // EXPECT rather than ASSERT, so a bad status still lets the caller test the body; the ID is
    // streamed so the failure names the product.
    EXPECT_EQ(reply.status, 200) << id;
    // The body is turned into text by the charset the reply's content type declares, so sheets
    // compare as strings whatever encoding the server sends.
    return DecodeBody(reply.body, reply.contentType);
}

QString drawing(const QString& html) {
    // Without DotMatchesEverythingOption the dot stops at line breaks, so a drawing is found only
    // when it sits on one line. The match is greedy, from the first <svg to the last </svg>. With
    // no match this is an empty string.
    return QRegularExpression(u"<svg.*</svg>"_s).match(html).captured();
}

// A catalogue imported from `file` into a new SQLite file, and served.
struct Served {
    // store is initialised before the body runs because it is declared first. The body then writes
    // name.csv into dir, imports it into store, and only then starts a server on that store.
    Served(const QTemporaryDir& dir, const QString& name, const QByteArray& file)
        : store(dir.filePath(name + u".sqlite"_s)) {
        ImportInto(store, WriteFile(dir, name + u".csv"_s, file));
        // The server is held by pointer so that it can be created after the import has filled the
        // store. It stops when the Served object goes out of scope.
        server = std::make_unique<ServerProcess>(QStringList{u"--quiet"_s, u"--db"_s, store});
        // The banner is streamed so that a server that fails to start shows why.
        EXPECT_TRUE(server->started()) << server->banner().toStdString();
    }
    QString store;
    std::unique_ptr<ServerProcess> server;
};

// Eight columns, the last being kind. Rows that end in an empty cell leave the kind unstated, so
// the server must tell it from the type name.
const QByteArray Header = "brand,type,designation,bore,outside_diameter,width,dynamic_load,kind\n";

// All nine kinds share bore 25, outside diameter 52, width 15 and load 10. Only the kind differs,
// so any difference between the drawings comes from the kind.
TEST(DataSheets, EachKindIsDrawnAsItIsMade) {
    // One product of each kind, under type names that tell nothing.
    const struct {
        // Also built into the type name "T-<kind>" and the designation "X<kind>", so each row has
        // its own type.
        const char* kind;
        const char* width; // as the dimension reads
        // Expected count of <circle elements in the drawing.
        int balls;
        // Expected count of <ellipse elements.
        int barrels;
        int rollers; // drawn as rectangles
        // Whether the drawing uses the stroke colour #c0392b, expected only for angular contact.
        bool contactLine;
    } kinds[] = {
        {"deep-groove-ball", "B 15", 1, 0, 0, false},
        {"angular-contact-ball", "B 15", 1, 0, 0, true},
        {"self-aligning-ball", "B 15", 2, 0, 0, false},
        {"thrust-ball", "B 15", 1, 0, 0, false},
        {"cylindrical-roller", "B 15", 0, 0, 1, false},
        {"tapered-roller", "T 15", 0, 0, 0, false},
        {"spherical-roller", "B 15", 0, 2, 0, false},
        {"needle-roller", "B 15", 0, 0, 1, false},
        {"other", "B 15", 0, 0, 1, false},
    };
    // Rows are appended in table order, so kinds[i] becomes product i + 1.
    QByteArray file = Header;
    for (const auto& k : kinds)
        file += "A,T-" + QByteArray(k.kind) + ",X" + QByteArray(k.kind) + ",25,52,15,10,"
                + QByteArray(k.kind) + '\n';
    QTemporaryDir dir;
    const Served served(dir, u"kinds"_s, file);
    QSet<QString> drawings;
    // Index i doubles as the product ID minus one, which holds only while the file's rows keep
    // table order.
    for (int i = 0; i < int(std::size(kinds)); ++i) {
        const auto& k = kinds[i];
        const QString svg = drawing(sheet(*served.server, i + 1));
        SCOPED_TRACE(k.kind);
        EXPECT_EQ(svg.count(u"<circle"_s), k.balls);
        EXPECT_EQ(svg.count(u"<ellipse"_s), k.barrels);
        EXPECT_EQ(svg.count(u"<rect"_s), k.rollers);
        EXPECT_EQ(svg.contains(u"stroke=\"#c0392b\""_s), k.contactLine);
        // The width label carries its letter, "B 15" for most kinds and "T 15" for tapered,
        // exactly as in the width field.
        EXPECT_TRUE(svg.contains(u">"_s + QString::fromLatin1(k.width) + u"</text>"_s));
        EXPECT_TRUE(svg.contains(u">D 52</text>"_s) && svg.contains(u">d 25</text>"_s));
        // The section above the axis, mirrored below it.
        EXPECT_TRUE(svg.contains(u"<use href=\"#section\""_s));
        // Every drawing is collected so that the count below shows no two kinds share one.
        drawings.insert(svg);
    }
    // Nine distinct SVG strings for nine kinds. Two kinds drawn alike would leave the set smaller.
    EXPECT_EQ(drawings.size(), qsizetype(std::size(kinds)));
}

// Swapping the row order swaps which type gets ID 1. The drawing must still follow the type name's
// kind, not its number.
TEST(DataSheets, ADrawingFollowsTheKindNotTheTypesNumber) {
    // The same products, their types met in the other order: the type IDs
    // change places, the drawings stay.
    QTemporaryDir dir;
    // In this store, product 1 is the deep-groove 6205 and product 2 is the tapered 30205.
    const Served ballFirst(dir, u"ball-first"_s,
                           "brand,type,designation,bore,outside_diameter,width\n"
                           "A,深沟球轴承,6205,25,52,15\n"
                           "A,圆锥滚子轴承,30205,25,52,16.25\n");
    // Reversed: product 1 is the tapered 30205 and product 2 is the 6205.
    const Served taperedFirst(dir, u"tapered-first"_s,
                              "brand,type,designation,bore,outside_diameter,width\n"
                              "A,圆锥滚子轴承,30205,25,52,16.25\n"
                              "A,深沟球轴承,6205,25,52,15\n");
    // Product 2 of ballFirst is the tapered bearing.
    const QString tapered = drawing(sheet(*ballFirst.server, 2));
    EXPECT_EQ(drawing(sheet(*taperedFirst.server, 1)), tapered);
    EXPECT_EQ(drawing(sheet(*taperedFirst.server, 2)), drawing(sheet(*ballFirst.server, 1)));
    // The tapered width of 16.25 is labelled with T and keeps its decimals.
    EXPECT_TRUE(tapered.contains(u">T 16.25</text>"_s));
    // This rules out a trivial pass. If drawing() returned empty strings for both, the equalities
    // above would hold for nothing.
    EXPECT_NE(tapered, drawing(sheet(*ballFirst.server, 1)));
}

// The same two files are run through an SQLite file and a PostgreSQL database. Each store must
// give the same exports and the same warnings.
TEST(CatalogueKinds, TravelThroughFilesAndBothStores) {
    PostgresProcess postgres;
    // ASSERT stops here, because every later step needs the database.
    ASSERT_TRUE(postgres.error().isEmpty()) << postgres.error().toStdString();
    QTemporaryDir dir;
    // Without the column: the standard names say their kinds, another name
    // is "other" and said so.
    const QString plain = WriteFile(dir, u"plain.csv"_s,
                                    "brand,type,designation,bore,outside_diameter,width\n"
                                    "A,调心滚子轴承,22205,25,52,18\n"
                                    "A,Special,X1,25,52,15\n"
                                    "B,Special,X1,25,52,15\n");
    // With it: any name, any kind, an empty cell where another line tells.
    const QByteArray stated = "brand,type,designation,bore,outside_diameter,width,kind\r\n"
                              "A,Wälzlager,Y1,25,52,15,needle-roller\r\n"
                              "B,Wälzlager,Y1,25,52,15,\r\n"
                              "A,深沟球轴承,Y2,25,52,15,thrust-ball\r\n";
    // The stated file uses CRLF line endings, so import must accept them as well as the LF of the
    // plain file.
    const QString statedFile = WriteFile(dir, u"stated.csv"_s, stated);
    // Both entries are passed to --db as they are: a file path for SQLite, and whatever
    // CreateDatabase returns for PostgreSQL.
    for (const QString& store :
         {dir.filePath(u"kinds.sqlite"_s), postgres.CreateDatabase(u"kinds"_s)}) {
        SCOPED_TRACE(store.toStdString());
        // Import without --allow-shrink succeeds on an empty store.
        const ServerRun plainRun = RunCatalogueServer({u"--db"_s, store, u"--import"_s, plain});
        EXPECT_EQ(plainRun.exitCode, 0);
        // One warning for "Special", although two rows use it. Exit code 0 shows that an unknown
        // name is a warning, not an error.
        EXPECT_EQ(plainRun.errors, QByteArray(qPrintable(plain))
                                       + ": type \"Special\" is of no kind the file or its name "
                                         "tells; taken as \"other\", drawn plainly\n");
        // One export path is reused; each export overwrites the last.
        const QString exported = dir.filePath(u"exported.csv"_s);
        ASSERT_EQ(RunCatalogueServer({u"--db"_s, store, u"--export"_s, exported}).exitCode, 0);
        // The export adds the 16 columns that sampleByDesignation expects, with zeros for unrated
        // values. Brand B becomes brand_id 2, and both Special rows share type_id 2.
        EXPECT_EQ(ReadFile(exported),
                  "brand,type,designation,old_designation,brand_designation,bore,"
                  "outside_diameter,width,dynamic_load,static_load,limiting_speed,mass,kind,id,"
                  "brand_id,type_id\r\n"
                  "A,调心滚子轴承,22205,,,25,52,18,0,0,0,0,spherical-roller,1,1,1\r\n"
                  "A,Special,X1,,,25,52,15,0,0,0,0,other,2,1,2\r\n"
                  "B,Special,X1,,,25,52,15,0,0,0,0,other,3,2,2\r\n");

        // With --allow-shrink the stated file replaces the plain rows. The export after it lists
        // only those three rows.
        const ServerRun statedRun =
            RunCatalogueServer({u"--db"_s, store, u"--import"_s, statedFile, u"--allow-shrink"_s});
        EXPECT_EQ(statedRun.exitCode, 0);
        EXPECT_TRUE(statedRun.errors.isEmpty()) << statedRun.errors.toStdString();
        // IDs continue at 4 and type IDs at 3, so replaced products and types do not lend their
        // numbers to new ones.
        ASSERT_EQ(RunCatalogueServer({u"--db"_s, store, u"--export"_s, exported}).exitCode, 0);
        // Read back, the export imports as itself.
        EXPECT_EQ(ReadFile(exported),
                  "brand,type,designation,old_designation,brand_designation,bore,"
                  "outside_diameter,width,dynamic_load,static_load,limiting_speed,mass,kind,id,"
                  "brand_id,type_id\r\n"
                  "A,Wälzlager,Y1,,,25,52,15,0,0,0,0,needle-roller,4,1,3\r\n"
                  "B,Wälzlager,Y1,,,25,52,15,0,0,0,0,needle-roller,5,2,3\r\n"
                  "A,深沟球轴承,Y2,,,25,52,15,0,0,0,0,thrust-ball,6,1,4\r\n");
    }
}

TEST(CatalogueKinds, AnUnknownOrContradictoryKindIsALineProblem) {
    QTemporaryDir dir;
    const QString file = WriteFile(dir, u"bad.csv"_s,
                                   "brand,type,designation,bore,outside_diameter,width,kind\n"
                                   "A,Ball,Z1,25,52,15,deep-groove-ball\n"
                                   "A,Ball,Z2,25,52,15,ball\n"
                                   "A,Ball,Z3,25,52,15,thrust-ball\n");
    const QString store = dir.filePath(u"bad.sqlite"_s);
    // A fresh SQLite file; exit code 1 with the catalogue left unchanged.
    const ServerRun run = RunCatalogueServer({u"--db"_s, store, u"--import"_s, file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors.toStdString(),
              file.toStdString()
                  + ":3: kind: not a kind of bearing: \"ball\"; docs/deploy.md lists the kinds\n"
                  + file.toStdString()
                  + ":4: kind: type \"Ball\" is \"deep-groove-ball\" on line 2, not "
                    "\"thrust-ball\"\n"
                    "catalogue-server: 2 problems in "
                  + file.toStdString() + "; the catalogue is unchanged\n");
}

// Makers' published ratings of common sizes, with where each was read.
struct Published {
    // Matched exactly against the sample's designation column.
    const char* designation;
    // Dynamic load rating, compared with export column 8.
    double C;      // kN
    // Static load rating, compared with export column 9.
    double C0;     // kN
    double mass;   // kg; 0 where not compared
    int speed = 0; // limiting speed, r/min; 0 where not compared
    // Shown in the failure trace, so a mismatch points to the page it was read from.
    const char* source = "";
};
// Every designation here must appear in the sample under at least one brand; the test asserts this
// before comparing.
const Published MakersFigures[] = {
    {"6000", 4.75, 1.96, 0.019, 0, "SKF General Catalogue 6000, p. 302"},
    {"6200", 5.4, 2.36, 0.032, 0, "SKF General Catalogue 6000, p. 302"},
    {"6204", 13.5, 6.55, 0.11, 0, "SKF General Catalogue 6000, p. 304"},
    {"6205", 14.8, 7.8, 0.13, 18000, "SKF General Catalogue 6000, p. 306"},
    {"6205-2RS", 14.8, 7.8, 0.13, 7500, "SKF General Catalogue 6000, p. 306 (6205-2RSH)"},
    {"6206", 20.3, 11.2, 0.20, 15000, "SKF General Catalogue 6000, p. 306"},
    {"6206-2RS", 20.3, 11.2, 0.20, 6300, "SKF General Catalogue 6000, p. 306 (6206-2RSH)"},
    {"6305", 23.4, 11.6, 0.23, 0, "SKF General Catalogue 6000, p. 306"},
    {"6308", 42.3, 24, 0.63, 0, "SKF General Catalogue 6000, p. 308"},
    {"6310", 65, 38, 1.05, 0, "SKF General Catalogue 6000, p. 308"},
    {"6010", 22.9, 16, 0.26, 0, "SKF General Catalogue 6000, p. 308"},
    {"61805", 4.36, 2.6, 0, 0, "SKF General Catalogue 6000, p. 306"},
    {"61806", 4.49, 2.9, 0, 0, "SKF General Catalogue 6000, p. 306"},
    {"61905", 7.02, 4.3, 0, 0, "SKF General Catalogue 6000, p. 306"},
    {"61906", 7.28, 4.55, 0, 0, "SKF General Catalogue 6000, p. 306"},
    {"7205B", 14.8, 9.3, 0.13, 0, "SKF General Catalogue 6000, p. 420 (7205 BEP)"},
    {"7205C", 16.6, 10.2, 0.143, 0, "NSK Rolling Bearings CAT. E1102e, p. B52 (7205 C)"},
    {"1205", 14.3, 4.0, 0.14, 0, "SKF General Catalogue 6000, p. 484 (1205 ETN9)"},
    {"2205", 16.8, 4.4, 0.16, 0, "SKF General Catalogue 6000, p. 484 (2205 ETN9)"},
    {"NU205E", 28.6, 27, 0.13, 0, "SKF General Catalogue 6000, p. 522 (NU 205 ECP)"},
    {"NU305E", 46.5, 36.5, 0.24, 0, "SKF General Catalogue 6000, p. 524 (NU 305 ECP)"},
    {"NU2205E", 34.1, 34, 0.16, 0, "SKF General Catalogue 6000, p. 524 (NU 2205 ECP)"},
    {"30205", 30.8, 33.5, 0.15, 0, "SKF General Catalogue 6000, p. 618 (30205 J2/Q)"},
    {"30305", 44.6, 43, 0.26, 0, "SKF General Catalogue 6000, p. 618 (30305 J2)"},
    {"32205", 40.0, 45.0, 0.189, 0, "NSK Rolling Bearings CAT. E1102e, p. B112 (HR32205J)"},
    {"22205E", 49, 44, 0, 0, "SKF General Catalogue 6000, p. 716 (22205 E)"},
    {"22308E", 150, 140, 1.05, 0, "SKF General Catalogue 6000, p. 716 (22308 E)"},
    {"51105", 18.2, 39, 0.056, 0, "SKF General Catalogue 6000, p. 842"},
    {"51205", 27.6, 55, 0.11, 0, "SKF General Catalogue 6000, p. 842"},
    {"51305", 34.5, 60, 0.17, 0, "SKF General Catalogue 6000, p. 842"},
    {"NA4905", 21.4, 26.8, 0.091, 0, "NSK Rolling Bearings CAT. E1102e, p. B262"},
    {"NA4906", 23.9, 32.5, 0.105, 0, "NSK Rolling Bearings CAT. E1102e, p. B262"},
};

// The sample as its export lists it: each designation's rows, a row a brand.
std::multimap<QString, QStringList> sampleByDesignation() {
    // The temporary directory lives only for this call. The file is read before it is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sample.csv"_s);
    // No --db is given, so this exports the server's default store, the one these tests call the
    // sample.
    EXPECT_EQ(RunCatalogueServer({u"--export"_s, path}).exitCode, 0);
    std::multimap<QString, QStringList> rows;
    for (const QByteArray& line : ReadFile(path).split('\n')) {
        // trimmed() drops the \r of the CRLF lines, so the last cell parses as a number.
        const QStringList cells = QString::fromUtf8(line.trimmed()).split(u',');
        // Only lines of exactly 16 cells are kept, which skips the trailing empty line. The header
        // also has 16 cells and lands under the key "designation", which no lookup uses.
        if (cells.size() == 16)
            rows.emplace(cells[2], cells);
    }
    return rows;
}

// Each published figure is checked against every brand's row for that designation, not against one
// chosen row.
TEST(SampleRatings, AreWithinAQuarterOfWhatMakersPublishUnderEveryBrand) {
    const std::multimap<QString, QStringList> sample = sampleByDesignation();
    // For example, with a published 14.8 kN, values from 11.1 to 18.5 kN pass.
    const auto near = [](double value, double maker) {
        return std::abs(value / maker - 1) <= 0.25;
    };
    for (const Published& published : MakersFigures) {
        // equal_range yields all rows of one designation, one per brand.
        const auto [first, last] = sample.equal_range(QString::fromLatin1(published.designation));
        // ASSERT, so a designation missing from the sample stops the test instead of passing with
        // no rows checked.
        ASSERT_NE(first, last) << published.designation;
        for (auto row = first; row != last; ++row) {
            // Names the brand and the source, since one designation runs under several brands.
            SCOPED_TRACE(std::string(published.designation) + " of " + row->second[0].toStdString()
                         + ", " + published.source);
            // Export columns: 8 is the dynamic load, 9 the static load, 10 the limiting speed and
            // 11 the mass.
            const double C = row->second[8].toDouble();
            const double C0 = row->second[9].toDouble();
            const double speed = row->second[10].toDouble();
            const double mass = row->second[11].toDouble();
            EXPECT_TRUE(near(C, published.C)) << "C " << C << " kN, published " << published.C;
            EXPECT_TRUE(near(C0, published.C0)) << "C0 " << C0 << " kN, published " << published.C0;
            // Mass and speed are compared only where the table gives them; 0 means not compared.
            if (published.mass > 0) {
                EXPECT_TRUE(near(mass, published.mass))
                    << "mass " << mass << " kg, published " << published.mass;
            }
            if (published.speed > 0) {
                EXPECT_TRUE(near(speed, published.speed))
                    << "limiting speed " << speed << " r/min, published " << published.speed;
            }
        }
    }
}

TEST(SampleRatings, EachBrandRatesAtItsOwnLevelAndContactSealsSlowTheBearing) {
    const std::multimap<QString, QStringList> sample = sampleByDesignation();
    // Keyed by brand, so the map holds one dynamic load per brand that lists 6205.
    std::map<QString, double> open;
    for (auto [row, end] = sample.equal_range(u"6205"_s); row != end; ++row)
        open[row->second[0]] = row->second[8].toDouble();
    // Six brands list an open 6205.
    ASSERT_EQ(open.size(), 6u);
    const auto [lowest, highest] = std::minmax_element(
        open.begin(), open.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // The spread between brands must be more than 8% but less than 20%. For example, 14 and 16 kN
    // give a ratio of 1.14.
    EXPECT_GT(highest->second / lowest->second, 1.08);
    EXPECT_LT(highest->second / lowest->second, 1.2);
    // Contact seals, one or two, rub; shields do not.
    const auto speed = [&](const QString& designation) {
        // find returns the first row of the designation, so that brand's speed stands for all
        // brands.
        return sample.find(designation)->second[10].toInt();
    };
    // Integer arithmetic: for a speed of 18000, 18000 * 6 / 10 = 10800, so 6205-2RS must be rated
    // below that.
    EXPECT_LT(speed(u"6205-2RS"_s), speed(u"6205"_s) * 6 / 10);
    // One contact seal slows the bearing as much as two.
    EXPECT_EQ(speed(u"6205-RS"_s), speed(u"6205-2RS"_s));
    // A shielded 6205-2Z keeps the open bearing's speed.
    EXPECT_EQ(speed(u"6205-2Z"_s), speed(u"6205"_s));
    EXPECT_LT(speed(u"61905-2RS"_s), speed(u"61905"_s) * 6 / 10);

    // So a sheet's equivalents live longer or shorter than the bearing.
    const ServerProcess server({u"--quiet"_s});
    // Started with --quiet and no --db, so it serves the default store.
    ASSERT_TRUE(server.started());
    // A search by designation within brand 11 gives the ID of that brand's 6205, whose sheet is
    // then read.
    const Reply korvin = Fetch("127.0.0.1", server.port(),
                               "/Parvik.html?T=Search&BrandID=11&TypeID=All&ModelType=2"
                               "&Model=6205&InnerDia=0&OuterDia=0&Thickness=0");
    // The reply is read as CRLF lines; the line of the form 1,1,<digits> carries the product ID.
    const QString id = QRegularExpression(u"\r\n1,1,(\\d+)\r\n"_s)
                           .match(QString::fromUtf8(korvin.body))
                           .captured(1);
    // An empty capture means the brand's 6205 was not found.
    ASSERT_FALSE(id.isEmpty());
    QStringList ratios;
    // Each life ratio appears in a <td> cell with one decimal.
    for (const QRegularExpressionMatch& ratio :
         QRegularExpression(u"<td>(\\d+\\.\\d)%</td>"_s).globalMatch(sheet(server, id.toInt())))
        ratios << ratio.captured(1);
    // Six brands list 6205, so this brand's sheet shows the other five.
    EXPECT_EQ(ratios.size(), 5);
    // Because the brands' ratings differ, no equivalent lives exactly as long as this bearing.
    EXPECT_FALSE(ratios.contains(u"100.0"_s)) << ratios.join(u' ').toStdString();
}

// Rows get IDs 1 to 6 in order. Rows 1 and 2 are 6205 under A and B, rows 3 and 4 are NU205 with B
// spelling it in lower case, row 5 is C's NU205 under a different type, and row 6 is a lone 6305.
TEST(DataSheets, ListTheSameBearingUnderOtherBrandsWithTheirLifeRatios) {
    QTemporaryDir dir;
    const Served served(dir, u"pairs"_s,
                        Header
                            + "A,深沟球轴承,6205,25,52,15,10,\n"
                              "B,深沟球轴承,6205,25,52,15,12,\n"
                              "A,圆柱滚子轴承,NU205,25,52,15,10,\n"
                              "B,圆柱滚子轴承,nu205,25,52,15,12,\n"
                              "C,圆锥滚子轴承,NU205,25,52,15,12,\n"
                              "C,深沟球轴承,6305,25,62,17,20,\n");
    // The life ratio is (C_other / C_this)^p.
    const QString ball = sheet(*served.server, 1);
    // (12 / 10)^3 and (10 / 12)^3; rollers (12 / 10)^(10/3).
    EXPECT_TRUE(ball.contains(u"<a href=\"Parvik.html?T=Product&amp;ID=2&amp;Model=6205\">B</a>"_s))
        << ball.toStdString();
    // (12 / 10)^3 = 1.728, shown as 172.8%.
    EXPECT_TRUE(ball.contains(u"<td>172.8%</td>"_s));
    // From product 2 the ratio is (10 / 12)^3 = 0.5787, shown as 57.9%.
    EXPECT_TRUE(sheet(*served.server, 2).contains(u"<td>57.9%</td>"_s));
    const QString roller = sheet(*served.server, 3);
    // The roller exponent is 10/3: (1.2)^(10/3) ≈ 1.836, shown as 183.6%. The lower-case nu205
    // matched, so case does not separate designations.
    EXPECT_TRUE(roller.contains(u"<td>183.6%</td>"_s));
    // Another type of the same designation is no equivalent.
    EXPECT_EQ(roller.count(u"<a href="_s), 2);
    // 6305 has no equivalent, so its sheet shows the sentence for that case instead of a table.
    EXPECT_TRUE(sheet(*served.server, 6).contains(u"本目录中没有其他品牌的同一轴承。"_s));
}

// Products 1 to 4 are spellings of the same two-seal 6205. Product 5 is shielded, and products 6
// and 7 carry the C3 clearance.
TEST(DataSheets, ABearingIsLinkedUnderEveryBrandHoweverEachSpellsIt) {
    QTemporaryDir dir;
    const Served served(dir, u"spellings"_s,
                        Header
                            + "A,深沟球轴承,6205 2RS,25,52,15,14,\n"
                              "B,深沟球轴承,6205-2RS1,25,52,15,15,\n"
                              "C,深沟球轴承,62052RS,25,52,15,14,\n"
                              "D,深沟球轴承,6205LLU,25,52,15,14,\n"
                              "E,深沟球轴承,6205-2Z,25,52,15,14,\n"
                              "F,深沟球轴承,6205-2RS/C3,25,52,15,14,\n"
                              "G,深沟球轴承,6205/C3,25,52,15,14,\n");
    // Returns the IDs of product links in the order the sheet lists them.
    const auto links = [&](int id) {
        std::vector<QString> linked;
        for (const QRegularExpressionMatch& link :
             QRegularExpression(u"<a href=\"Parvik\\.html\\?T=Product&amp;ID=(\\d+)&"_s)
                 .globalMatch(sheet(*served.server, id)))
            linked.push_back(link.captured(1));
        // An equivalent's brand and designation are each a link.
        linked.erase(std::unique(linked.begin(), linked.end()), linked.end());
        // std::unique removes only adjacent repeats. That suffices because each equivalent's two
        // links come together.
        return linked;
    };
    // A space, a hyphen, no separator and LLU all count as the same two-seal bearing; the 2RS1
    // suffix too.
    EXPECT_EQ(links(1), (std::vector<QString>{u"2"_s, u"3"_s, u"4"_s}));
    EXPECT_EQ(links(3), (std::vector<QString>{u"1"_s, u"2"_s, u"4"_s}));
    // A shield (2Z) is not a seal, so product 5 has no equivalent.
    EXPECT_TRUE(links(5).empty());
    // The only other two-seal C3 is none, so product 6 is linked to nothing, not even to the
    // bearings without C3.
    EXPECT_TRUE(links(6).empty());

    // Each clearance variant as buyers write it finds that product alone.
    const auto found = [&](const char* model) {
        // ModelType=1 searches by designation across all brands and types; the model is sent as it
        // is, already percent-encoded.
        const Reply reply = Fetch("127.0.0.1", served.server->port(),
                                  std::string("/Parvik.html?T=Search&BrandID=All&TypeID=All"
                                              "&ModelType=1&InnerDia=0&OuterDia=0&Thickness=0"
                                              "&Model=")
                                      + model);
        // Collects the designation of every product row in the reply.
        std::vector<QString> designations;
        // Rows that start with 2 and a nonzero number count as products. Everything after the
        // second comma, up to the \r, is the designation.
        for (const QRegularExpressionMatch& row :
             QRegularExpression(u"^2,[1-9]\\d*,(.*)\r$"_s, QRegularExpression::MultilineOption)
                 .globalMatch(QString::fromUtf8(reply.body)))
            designations.push_back(row.captured(1));
        // The vector is empty when nothing matched.
        return designations;
    };
    // %20 is a space and %2F a slash. Each spelling must find the 2RS/C3 product and not the plain
    // C3 one.
    for (const char* model : {"6205-2RS%20C3", "6205-2RS-C3", "6205LLU%2FC3", "62052RSC3"})
        EXPECT_EQ(found(model), std::vector{u"6205-2RS/C3"_s}) << model;
    // Without seals, the same separators must find only 6205/C3.
    for (const char* model : {"6205%2FC3", "6205%20C3", "6205-C3"})
        EXPECT_EQ(found(model), std::vector{u"6205/C3"_s}) << model;
}

// Runs the sheet's own script in node with a table of inputs; each answer
// as JSON.
QJsonArray runCalculator(const QString& html, const QString& cases) {
    // Greedy, with the dot crossing lines, so this takes everything from the first <script> to the
    // last </script>.
    const QString script = QRegularExpression(u"<script>(.*)</script>"_s,
                                              QRegularExpression::DotMatchesEverythingOption)
                               .match(html)
                               .captured(1);
    // An empty script means the sheet carried no calculator, and node would then fail on
    // ratingLife.
    EXPECT_FALSE(script.isEmpty());
    QTemporaryDir dir;
    // cases is inserted as JavaScript source, so the table may contain expressions such as 10/3 or
    // NaN. Each inner array is spread into ratingLife's arguments.
    const QString path =
        WriteFile(dir, u"calculator.js"_s,
                  (script + u"\nconsole.log(JSON.stringify(("_s + cases
                   + u").map(function (c) { return ratingLife.apply(null, c); })));\n"_s)
                      .toUtf8());
    QProcess node;
    // node must be on PATH.
    node.start(u"node"_s, {path});
    // Waits up to 30 seconds.
    EXPECT_TRUE(node.waitForFinished(30000)) << "node did not run";
    EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    // If stdout is not a JSON array the result is empty, which the callers' size checks then
    // catch.
    return QJsonDocument::fromJson(node.readAllStandardOutput()).array();
}

// Rows 1 to 4 are a ball bearing and a roller bearing with C = 10, a 6305 with no dynamic load,
// and a bearing of kind other.
TEST(DataSheets, RatingLifeCalculatorFollowsIso281) {
    QTemporaryDir dir;
    const Served served(dir, u"life"_s,
                        Header
                            + "A,深沟球轴承,6205,25,52,15,10,\n"
                              "A,圆柱滚子轴承,NU205,25,52,15,10,\n"
                              "A,深沟球轴承,6305,25,62,17,,\n"
                              "A,Special,X1,25,52,15,10,other\n");
    const QString ball = sheet(*served.server, 1);
    // The sheet hands the script C and the exponent through these attributes; the cases below pass
    // the same two values directly.
    EXPECT_TRUE(ball.contains(u"data-c=\"10\" data-p=\"3\""_s));
    // L10 = (C / P)^p million revolutions, and L10h = L10 · 10^6 / (60 n). For example, P = 2.5
    // gives 4^3 = 64, and at 1500 r/min 64e6 / 90000 ≈ 711 h. P = 50 gives 0.2^3 = 8 × 10^-3.
    const struct {
        const char* load;
        const char* speed;
        // Compared as compact JSON text, so the keys must be in the sorted order QJsonObject
        // keeps: exponent, l10, l10h, message.
        const char* answer; // as JSON
    } cases[] = {
        {"1", "1000", R"({"exponent":"3","l10":"1000","l10h":"16667"})"},
        {" 2.5 ", "1500", R"({"exponent":"3","l10":"64","l10h":"711"})"},
        {"20", "3e3", R"({"exponent":"3","l10":"0.125","l10h":"0.694"})"},
        {"", "1000", R"({"exponent":"3","message":"请输入当量动载荷 P。"})"},
        {"0", "1000", R"({"exponent":"3","message":"当量动载荷 P 须大于 0。"})"},
        {"-2", "1000", R"({"exponent":"3","message":"当量动载荷 P 须大于 0。"})"},
        {"1,5", "1000", R"({"exponent":"3","message":"当量动载荷 P 的格式不正确。"})"},
        {"2", "", R"({"exponent":"3","l10":"125","message":"请输入转速 n。"})"},
        {"2", "abc", R"({"exponent":"3","l10":"125","message":"转速 n 的格式不正确。"})"},
        {"2", "0", R"({"exponent":"3","l10":"125","message":"转速 n 须大于 0。"})"},
        // every size reads alike, to where it can be reckoned no more
        {"0.0001", "1000",
         R"({"exponent":"3","l10":"1 × 10<sup>15</sup>","l10h":"1.67 × 10<sup>16</sup>"})"},
        {"0.01", "1",
         R"({"exponent":"3","l10":"1 × 10<sup>9</sup>","l10h":"1.67 × 10<sup>13</sup>"})"},
        {"50", "1000", R"({"exponent":"3","l10":"8 × 10<sup>-3</sup>","l10h":"0.133"})"},
        {"2", "1e300", R"({"exponent":"3","l10":"125","l10h":"2.08 × 10<sup>-294</sup>"})"},
        {"2", "1e308",
         R"({"exponent":"3","l10":"125","message":"L10h 小于可计算的最小值（下溢）。"})"},
        {"1e-300", "1000", R"({"exponent":"3","message":"L10 超出可计算的范围（上溢）。"})"},
        {"1e120", "1000", R"({"exponent":"3","message":"L10 小于可计算的最小值（下溢）。"})"},
        {"1e309", "1000", R"({"exponent":"3","message":"当量动载荷 P 超出可计算的范围。"})"},
        {"1e-100", "1e-300",
         R"({"exponent":"3","l10":"1 × 10<sup>303</sup>","message":"L10h 超出可计算的范围（上溢）。"})"},
        {"2", "1e309", R"({"exponent":"3","l10":"125","message":"转速 n 超出可计算的范围。"})"},
    };
    QString table;
    // Load and speed go in as quoted strings, as a user would type them. The trailing comma in the
    // array literal adds no element in JavaScript.
    for (const auto& c : cases)
        table += u"[10, 3, \"%1\", \"%2\"],"_s.arg(QString::fromLatin1(c.load),
                                                   QString::fromLatin1(c.speed));
    const QJsonArray answers = runCalculator(ball, u"["_s + table + u"]"_s);
    // One answer per case, in order.
    ASSERT_EQ(answers.size(), qsizetype(std::size(cases)));
    // Re-serialising each object makes the key order deterministic, so it can be compared with the
    // literal answer.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(QJsonDocument(answers[qsizetype(i)].toObject()).toJson(QJsonDocument::Compact),
                  QByteArray(cases[i].answer))
            << cases[i].load << " kN, " << cases[i].speed << " r/min";

    // A roller bearing's exponent is 10/3: (10 / 1.2)^(10/3) million revolutions.
    const QString roller = sheet(*served.server, 2);
    // 10/3 written with 15 significant digits.
    EXPECT_TRUE(roller.contains(u"data-p=\"3.33333333333333\""_s));
    // (10 / 1.2)^(10/3) ≈ 1173.3 million revolutions. At 500 r/min, 1173.3e6 / 30000 ≈ 39109 h.
    // The exponent is reported as the text 10/3.
    EXPECT_EQ(
        runCalculator(roller, u"[[10, 10/3, \"1.2\", \"500\"]]"_s)[0].toObject(),
        (QJsonObject{{u"exponent"_s, u"10/3"_s}, {u"l10"_s, u"1173"_s}, {u"l10h"_s, u"39109"_s}}));
    // A product without a rating cannot be rated.
    EXPECT_EQ(
        runCalculator(sheet(*served.server, 3), u"[[0, 3, \"1\", \"1000\"]]"_s)[0].toObject().value(
            u"message"_s),
        u"本品没有额定动载荷 C，无法计算寿命。"_s);
    // A bearing of no known kind asks whether it rolls on balls or rollers.
    const QString other = sheet(*served.server, 4);
    // With no known kind the sheet gives no exponent and offers a choice between balls and
    // rollers.
    EXPECT_TRUE(other.contains(u"data-p=\"\""_s));
    EXPECT_TRUE(other.contains(u"<select id=\"elements\">"_s));
    // A NaN exponent yields only the message, with no exponent field. With 3 the results match the
    // ball case.
    EXPECT_EQ(
        runCalculator(other, u"[[10, NaN, \"1\", \"1000\"], [10, 3, \"1\", \"1000\"]]"_s),
        (QJsonArray{
            QJsonObject{{u"message"_s, u"请选择滚动体：球（p = 3）或滚子（p = 10/3）。"_s}},
            QJsonObject{{u"exponent"_s, u"3"_s}, {u"l10"_s, u"1000"_s}, {u"l10h"_s, u"16667"_s}}}));
}

} // namespace
