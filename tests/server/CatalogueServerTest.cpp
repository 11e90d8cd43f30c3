/*
 * End-to-end tests of the catalogue server over HTTP: code lists, the search template and
 * searches, designation matching, lists posted in one body, product data sheets, error statuses
 * and command-line options. The CatalogueServer fixture starts one server with only --quiet for
 * the whole suite, and its tests share it, so each of them only reads. Every search first fetches
 * the GetSearchParam template and fills it through BuildSearchQuery, as the client does. Results
 * come back as grid text read into a GridTable, in which row 0 is the header and column 1 holds a
 * product ID only on product rows. The CatalogueServerOptions tests start their own processes with
 * the options they check.
 */
#include "app/CodeList.h"
#include "net/CharsetDecoder.h"
#include "net/ServiceAddress.h"
#include "protocol/GridStream.h"
#include "protocol/GridTable.h"
#include "protocol/Service.h"
#include "search/SearchQuery.h"
#include "support/HttpFetch.h"
#include "support/QtPrinters.h"
#include "support/RawConnection.h"
#include "support/ServerProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

Reply get(const ServerProcess& server, const std::string& target) {
    // The host and port come from the server process, so the same helper serves the shared server
    // and any process a test starts.
    return Fetch(server.host().toStdString(), server.port(), target);
}

// Percent-encodes a value for the query strings that InjectionAttemptsLeaveTheCatalogueIntact
// builds by hand.
std::string encoded(const QString& value) {
    return EncodeQueryValue(value).toStdString();
}

// A search as the client sends it: the served template, filled.
struct Search {
    // "All" leaves the brand unrestricted; any other value must be a brand code, or the search is
    // answered with 400.
    QString brand = u"All"_s;
    QString type = u"All"_s;
    // The tests use values 1 to 4; SearchCriteriaNarrowTheResult ties 2, 3 and 4 to the
    // Designation, Old and Own columns.
    QString designationKind = u"1"_s;
    QString model = {};
    // d, D and B are passed in this order with the template's InnerDia, OuterDia and Thickness, as
    // the 25/52/15 search and its Bore, Outer and Width cells show; empty leaves a dimension open.
    QString d = {};
    QString D = {};
    QString B = {};
};

class CatalogueServer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Started once for the suite and kept in a static member, so every test in the fixture
        // talks to the same process.
        server = std::make_unique<ServerProcess>(QStringList{u"--quiet"_s});
    }
    static void TearDownTestSuite() { server.reset(); }

    // A server that failed to start fails each test at once, with its banner shown.
    void SetUp() override { ASSERT_TRUE(server->started()) << server->banner().toStdString(); }

    // Builds the query from the server's own template, so the placeholders are whatever the server
    // serves. An invalid field is recorded as a failure, but the query is still sent.
    static GridTable search(const Search& s, const ServerProcess& on = *server) {
        const Reply templateReply = get(on, "/Parvik.html?T=GetSearchParam");
        const SearchQuery query =
            BuildSearchQuery(QString::fromUtf8(templateReply.body),
                             {s.brand, s.type, s.designationKind, s.model, s.d, s.D, s.B}, u".");
        EXPECT_FALSE(query.invalidField);
        const Reply reply = get(on, "/Parvik.html?T=Search" + query.text.toStdString());
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.contentType, "text/plain; charset=utf-8");
        GridTable table;
        GridStream::Read(QString::fromUtf8(reply.body), table);
        return table;
    }

    // The data rows: those with a product ID.
    static std::vector<int> productRows(const GridTable& table) {
        std::vector<int> rows;
        // Starts at 1 to skip the header row; rows without an ID, such as a note row, are left
        // out.
        for (int row = 1; row < table.rowCount(); ++row) {
            if (!table.cell(1, row).isEmpty())
                rows.push_back(row);
        }
        return rows;
    }

    static inline std::unique_ptr<ServerProcess> server;
};

// Column indexes of a search result row; the match column is reached as Protocol::Match instead.
enum Column { Number, Id, Designation, BrandName, TypeName, Bore, Outer, Width, Old, Own, Mass };

// Brands must number at least six, each with a name, and types exactly eight; a few codes are
// checked by the name they map to.
TEST_F(CatalogueServer, BrandsAndTypesAreCodeLists) {
    const Reply brands = get(*server, "/Parvik.html?T=GetBrands");
    EXPECT_EQ(brands.status, 200);
    EXPECT_EQ(brands.contentType, "text/plain; charset=utf-8");
    EXPECT_TRUE(brands.body.endsWith("\r\n"));
    CodeList brandList;
    brandList.SetDelimitedText(QString::fromUtf8(brands.body));
    ASSERT_GE(brandList.Count(), 6);
    EXPECT_EQ(brandList.Values(u"13"), u"Taiyuan Precision"_s);
    for (int i = 0; i < brandList.Count(); ++i)
        EXPECT_FALSE(brandList.Names(i).isEmpty()) << i;

    const Reply types = get(*server, "/Parvik.html?T=GetTypes");
    CodeList typeList;
    typeList.SetDelimitedText(QString::fromUtf8(types.body));
    EXPECT_EQ(typeList.Count(), 8);
    EXPECT_EQ(typeList.Values(u"1"), u"深沟球轴承"_s);
    EXPECT_EQ(typeList.Values(u"5"), u"圆锥滚子轴承"_s);
}

// The template starts with '&' so that it can be appended to the target, and each placeholder
// comes exactly once, right after an '=', where the client substitutes its value.
TEST_F(CatalogueServer, TemplateHoldsEveryPlaceholderAsAParameter) {
    const QString searchTemplate =
        QString::fromUtf8(get(*server, "/Parvik.html?T=GetSearchParam").body);
    EXPECT_TRUE(searchTemplate.startsWith(u'&'));
    for (const QString& placeholder :
         {u"$BrandID$"_s, u"$ProductTypeID$"_s, u"$ModelType$"_s, u"$Model$"_s, u"$InnerDia$"_s,
          u"$OuterDia$"_s, u"$Thickness$"_s}) {
        EXPECT_EQ(searchTemplate.count(u'=' + placeholder), 1) << placeholder.toStdString();
    }
}

TEST_F(CatalogueServer, DimensionSearchListsTheSizeOfEveryBrand) {
    // 25/52/15 are the dimensions of a 6205, and the shared catalogue carries one under six
    // brands, which the final count checks.
    const GridTable table = search({.d = u"25"_s, .D = u"52"_s, .B = u"15"_s});
    EXPECT_EQ(table.columnCount(), 11);
    EXPECT_EQ(table.cell(Designation, 0), u"型号");
    EXPECT_EQ(table.cell(Bore, 0), u"内径d(mm)");
    QSet<QString> brandsWith6205;
    const std::vector<int> rows = productRows(table);
    ASSERT_FALSE(rows.empty());
    for (const int row : rows) {
        EXPECT_EQ(table.cell(Bore, row), u"25");
        EXPECT_EQ(table.cell(Outer, row), u"52");
        EXPECT_EQ(table.cell(Width, row), u"15");
        // Number counts result rows from 1 without gaps, so all of the rows checked here are
        // product rows.
        EXPECT_EQ(table.cell(Number, row), QString::number(row));
        if (table.cell(Designation, row) == u"6205")
            brandsWith6205 << table.cell(BrandName, row).toString();
    }
    EXPECT_EQ(brandsWith6205.size(), 6);
}

TEST_F(CatalogueServer, SearchCriteriaNarrowTheResult) {
    const struct {
        const char* name;
        Search search;
        Column column;
        QString prefix; // every row's cell in `column` begins with it
    } cases[] = {
        {"Brand", {.brand = u"11"_s, .d = u"30"_s}, BrandName, u"Korvin"_s},
        {"Type", {.type = u"5"_s, .d = u"25"_s}, TypeName, u"圆锥滚子轴承"_s},
        {"NewDesignation",
         {.designationKind = u"2"_s, .model = u"nu205"_s},
         Designation,
         u"NU205"_s},
        {"OldDesignation", {.designationKind = u"3"_s, .model = u"180205"_s}, Old, u"180205"_s},
        {"BrandDesignation", {.designationKind = u"4"_s, .model = u"krv-62"_s}, Own, u"KRV-62"_s},
        {"AnyDesignationFindsOld", {.model = u"7205E"_s}, Designation, u"30205"_s},
        {"DecimalWidth", {.d = u"25"_s, .B = u"16.25"_s}, Designation, u"30205"_s},
        {"OuterOnly", {.D = u"47"_s}, Outer, u"47"_s},
    };
    // Each case must find at least one row, and every row's cell in the named column must begin
    // with the prefix, ignoring case, so a typed nu205 matches NU205.
    for (const auto& c : cases) {
        const GridTable table = search(c.search);
        const std::vector<int> rows = productRows(table);
        EXPECT_FALSE(rows.empty()) << c.name;
        for (const int row : rows) {
            EXPECT_TRUE(table.cell(c.column, row).startsWith(c.prefix, Qt::CaseInsensitive))
                << c.name << ": " << table.cell(c.column, row).toString().toStdString();
        }
    }
}

TEST_F(CatalogueServer, EmptyCriteriaMatchEverythingAndNoMatchKeepsTheHeader) {
    const std::vector<int> all = productRows(search({}));
    // With no criteria every product matches, so the shared catalogue holds more than 6000.
    EXPECT_GT(all.size(), 6000u);

    // "6_05" and "%" must find nothing, so an underscore or percent sign is matched as itself and
    // not as a wildcard.
    for (const QString& model : {u"no such bearing"_s, u"6_05"_s, u"%"_s}) {
        const GridTable none = search({.model = model});
        EXPECT_TRUE(productRows(none).empty()) << model.toStdString();
        // A second row keeps the client's header row.
        EXPECT_EQ(none.rowCount(), 2);
        // The note of an empty result sits in the Designation column of that second row.
        EXPECT_EQ(none.cell(Designation, 1), u"没有找到符合条件的轴承");
    }
}

// The sample's brands in the order of their IDs, as a result lists them.
const QString SampleBrands[] = {u"Korvin"_s, u"Hallberg"_s, u"Taiyuan Precision"_s,
                                u"Nordal"_s, u"Ostrava"_s,  u"Sakuma"_s};

// "brand designation" of each product row, in the order of the result.
std::vector<QString> brandsAndDesignations(const GridTable& table) {
    std::vector<QString> rows;
    for (int row = 1; row < table.rowCount(); ++row) {
        // Skips the header and note rows by their empty Id cell, as productRows does.
        if (!table.cell(Id, row).isEmpty())
            rows.push_back(table.cell(BrandName, row).toString() + u' '
                           + table.cell(Designation, row).toString());
    }
    return rows;
}

// The rows of `designations` under every brand, in result order.
std::vector<QString> everyBrand(std::initializer_list<QString> designations) {
    std::vector<QString> rows;
    for (const QString& designation : designations) {
        // The rows come designation by designation, each under all brands in ID order, which is
        // how the expected results are laid out.
        for (const QString& brand : SampleBrands)
            rows.push_back(brand + u' ' + designation);
    }
    return rows;
}

TEST_F(CatalogueServer, DesignationsAsBuyersWriteThemFindTheSameBearings) {
    // Every spelling below must give exactly these rows, in this order. For example, 6205LLU,
    // 6205-DD and the old 180205 all lead to the sealed 6205-2RS, fullwidth characters are folded,
    // and trailing Chinese text is dropped.
    const std::vector<QString> sealed = everyBrand({u"6205-2RS"_s});
    const std::vector<QString> shielded = everyBrand({u"6205-2Z"_s});
    // A bare 6205, even padded with spaces, is a beginning and finds all five variants under every
    // brand.
    const std::vector<QString> all6205 =
        everyBrand({u"6205"_s, u"6205-2RS"_s, u"6205-2Z"_s, u"6205-RS"_s, u"6205-Z"_s});
    const struct {
        QString typed;
        QString designationKind;
        std::vector<QString> rows;
    } cases[] = {
        {u"6205-2RS"_s, u"1"_s, sealed},
        {u"6205-2rs"_s, u"1"_s, sealed},
        {u"180205"_s, u"1"_s, sealed},
        {u"6205 2RS"_s, u"1"_s, sealed},
        {u"6205.2RS"_s, u"1"_s, sealed},
        {u"62052RS"_s, u"1"_s, sealed},
        {u"6205LLU"_s, u"1"_s, sealed},
        {u"6205-DD"_s, u"1"_s, sealed},
        {u"6205-2RS1"_s, u"1"_s, sealed},
        {u"6205-2RSH"_s, u"1"_s, sealed},
        {u"６２０５－２ＲＳ"_s, u"1"_s, sealed},
        {u"6205/2RS"_s, u"1"_s, sealed},
        {u"6205(2RS)"_s, u"1"_s, sealed},
        {u"6205-2RS轴承"_s, u"1"_s, sealed},
        {u"6205ZZ"_s, u"1"_s, shielded},
        {u"6205-ZZ"_s, u"1"_s, shielded},
        {u"6205 ZZ"_s, u"1"_s, shielded},
        {u"6205ZZ"_s, u"2"_s, shielded},
        {u" 6205 "_s, u"1"_s, all6205},
        {u"6205 "_s, u"1"_s, all6205},
        // brands' own designations, each as another brand would write it
        {u"ND6205-2RS"_s, u"4"_s, {u"Nordal 6205-2RS"_s}},
        {u"S6205-2Z"_s, u"4"_s, {u"Sakuma 6205-2Z"_s}},
        {u"6205 2RS"_s, u"4"_s, {u"Hallberg 6205-2RS"_s, u"Ostrava 6205-2RS"_s}},
        // the exact beginning of a designation, but for a whole suffix:
        // Nordal's ND6205-ZZ has two shields
        {u"ND6205-Z"_s, u"4"_s, {u"Nordal 6205-Z"_s}},
        {u"S6205L"_s, u"4"_s, {u"Sakuma 6205-2RS"_s, u"Sakuma 6205-RS"_s}},
        {u"6205-Z"_s, u"1"_s, everyBrand({u"6205-Z"_s})},
        {u"6205ZZ"_s, u"3"_s, {}},
    };
    // The last case shows that a new-style spelling is not looked up among old designations under
    // ModelType 3.
    for (const auto& c : cases) {
        EXPECT_EQ(
            brandsAndDesignations(search({.designationKind = c.designationKind, .model = c.typed})),
            c.rows)
            << c.typed.toStdString() << " as ModelType " << c.designationKind.toStdString();
    }
}

// The exact designation comes first, then designations that begin with it, and old-designation
// matches are graded separately. Each row's Match cell says which kind of match it is.
TEST_F(CatalogueServer, TheBearingTypedComesFirstAndEveryRowSaysHowItMatched) {
    const struct {
        QString typed;
        // The rows of each designation, brand by brand, in result order.
        std::vector<std::pair<QString, QString>> designationsAndGrades;
    } cases[] = {
        // NU205E is the old 32205E, N205E the old 2205E.
        {u"32205"_s, {{u"32205"_s, u"型号相同"_s}, {u"NU205E"_s, u"开头相同"_s}}},
        {u"2205"_s,
         {{u"2205"_s, u"型号相同"_s}, {u"N205E"_s, u"开头相同"_s}, {u"2205K"_s, u"开头相同"_s}}},
        {u"6220"_s,
         {{u"6220"_s, u"型号相同"_s},
          {u"6220-2RS"_s, u"开头相同"_s},
          {u"6220-2Z"_s, u"开头相同"_s},
          {u"6220-RS"_s, u"开头相同"_s},
          {u"6220-Z"_s, u"开头相同"_s}}},
        {u"180205"_s, {{u"6205-2RS"_s, u"旧型号相同"_s}}},
    };
    for (const auto& c : cases) {
        const GridTable table = search({.model = c.typed});
        ASSERT_EQ(table.columnCount(), Protocol::ResultColumnCount);
        EXPECT_EQ(table.cell(Protocol::Match, 0), u"匹配");
        std::vector<std::pair<QString, QString>> seen;
        for (const int row : productRows(table)) {
            const std::pair<QString, QString> rowSays = {
                table.cell(Designation, row).toString(),
                table.cell(Protocol::Match, row).toString()};
            // Runs of equal pairs are merged, so the six brands' rows of one designation count
            // once.
            if (seen.empty() || seen.back() != rowSays)
                seen.push_back(rowSays);
        }
        EXPECT_EQ(seen, c.designationsAndGrades) << c.typed.toStdString();
    }
}

TEST_F(CatalogueServer, AListIsFoundLineByLineInOneRequest) {
    const std::string list =
        "6205ZZ\n6205 2RS\r\nnosuch\n620\n" + std::string(101, '6') + "\nKRV-6205-2RS\n\n6-2\n";
    const Reply reply =
        Post(server->host().toStdString(), server->port(), "/Parvik.html?T=FindList", list);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(reply.contentType, "text/plain; charset=utf-8");
    GridTable table;
    GridStream::Read(QString::fromUtf8(reply.body), table);
    ASSERT_EQ(table.columnCount(), Protocol::ListColumnCount);
    // Each line's rows: match, brand and designation, or its note.
    std::map<int, std::vector<QString>> lines;
    // Rows are grouped by their ListLineNumber cell; a row without a product ID is a note for its
    // line.
    for (int row = 1; row < table.rowCount(); ++row) {
        const int line = table.cell(Protocol::ListLineNumber, row).toInt();
        lines[line].push_back(table.cell(Protocol::ListProductId, row).isEmpty()
                                  ? table.cell(Protocol::ListNote, row).toString()
                                  : table.cell(Protocol::ListMatch, row).toString() + u' '
                                        + table.cell(Protocol::ListBrand, row).toString() + u' '
                                        + table.cell(Protocol::ListDesignation, row).toString());
    }
    const auto exactly = [](std::initializer_list<QString> designations) {
        std::vector<QString> rows;
        for (const QString& row : everyBrand(designations))
            rows.push_back(u"exact "_s + row);
        return rows;
    };
    EXPECT_EQ(lines[1], exactly({u"6205-2Z"_s}));
    EXPECT_EQ(lines[2], exactly({u"6205-2RS"_s}));
    // A line that finds nothing gets no row at all, not even a note.
    EXPECT_FALSE(lines.contains(3));
    // 620 begins too many designations, so the line gets MaxProductsPerLine product rows plus one
    // note after them.
    ASSERT_EQ(lines[4].size(), std::size_t(Protocol::Lists::MaxProductsPerLine) + 1);
    EXPECT_EQ(lines[4].front(), u"begins Korvin 6200"_s);
    EXPECT_EQ(lines[4].back(), u"仅列出前 50 个产品；写出完整型号可缩小范围"_s);
    // 101 characters is one over the limit of 100 named in the note.
    EXPECT_EQ(lines[5], std::vector{u"型号过长（最多 100 个字符）"_s});
    EXPECT_EQ(lines[6], std::vector{u"exact Korvin 6205-2RS"_s});
    // Too short to name a bearing, not a beginning of thousands.
    EXPECT_EQ(lines[7], std::vector{u"型号过短（至少 3 个字母或数字）"_s});
    EXPECT_EQ(lines[8], std::vector{u"型号过短（至少 3 个字母或数字）"_s});
    EXPECT_FALSE(lines.contains(9));
    // Every product row carries its ratings and limiting speed.
    for (int row = 1; row < table.rowCount(); ++row) {
        if (!table.cell(Protocol::ListProductId, row).isEmpty()) {
            EXPECT_GT(table.cell(Protocol::ListDynamicLoad, row).toDouble(), 0) << row;
            EXPECT_GT(table.cell(Protocol::ListLimitingSpeed, row).toInt(), 0) << row;
        }
    }
}

// Each request over a limit gets its own status and a one-line plain-text reason. tooMany has
// MaxLines + 1 lines, because its loop runs from 0 through MaxLines.
TEST_F(CatalogueServer, AListBeyondItsLimitsIsRefusedClearly) {
    const std::string host = server->host().toStdString();
    std::string tooMany;
    for (int i = 0; i <= Protocol::Lists::MaxLines; ++i)
        tooMany += "6205\n";
    const struct {
        std::string target;
        std::optional<std::string> posted;
        int status;
        QByteArray body;
    } cases[] = {
        {"/Parvik.html?T=FindList", std::nullopt, 400,
         "FindList takes its designations in the body of a POST\n"},
        {"/Parvik.html?T=FindList", tooMany, 413, "a list holds at most 2000 lines\n"},
        {"/Parvik.html?T=FindList", std::string(300 * 1024, '6'), 413,
         "a request's body is at most 256 KiB\n"},
        {"/Parvik.html?T=FindList", "6205\n62\xff\n", 400, "the list is not UTF-8\n"},
        {"/Parvik.html?T=GetBrands", "6205\n", 400, "only FindList takes a body\n"},
    };
    // A case with no body is sent as a GET, which FindList refuses with 400.
    for (const auto& c : cases) {
        const Reply reply =
            c.posted ? Post(host, server->port(), c.target, *c.posted) : get(*server, c.target);
        EXPECT_EQ(reply.status, c.status) << c.body.toStdString();
        EXPECT_EQ(reply.body, c.body);
    }
    // The server goes on answering.
    EXPECT_EQ(get(*server, "/Parvik.html?T=GetBrands").status, 200);
}

// 2000 one-character lines each get the too-short note, and the whole answer stays under 200,000
// bytes.
TEST_F(CatalogueServer, AStrangersListCostsWhatARealOneDoes) {
    const std::string host = server->host().toStdString();
    // Lines too short to name a bearing are told so, not listed.
    const Reply oneCharacter = Post(host, server->port(), "/Parvik.html?T=FindList",
                                    QByteArray("6\n").repeated(2000).toStdString());
    ASSERT_EQ(oneCharacter.status, 200);
    EXPECT_EQ(oneCharacter.body.count("型号过短（至少 3 个字母或数字）"), 2000);
    EXPECT_LT(oneCharacter.body.size(), 200'000);
    // Beginnings that each find dozens fill the answer to its bound; the
    // lines after it are told they were not looked up.
    QByteArray beginnings;
    // i % 10 cycles the lines through 620 to 629; for example, i = 13 gives 623.
    for (int i = 0; i < 2000; ++i)
        beginnings += QByteArray::number(620 + i % 10) + '\n';
    const Reply many =
        Post(host, server->port(), "/Parvik.html?T=FindList", beginnings.toStdString());
    ASSERT_EQ(many.status, 200);
    GridTable table;
    GridStream::Read(QString::fromUtf8(many.body), table);
    int products = 0;
    for (int row = 1; row < table.rowCount(); ++row)
        products += !table.cell(Protocol::ListProductId, row).isEmpty();
    EXPECT_EQ(products, Protocol::Lists::MaxProductsPerList);
    EXPECT_EQ(table.cell(Protocol::ListNote, table.rowCount() - 1),
              u"清单已列出 20000 个产品，本行未查；请分成几份查询"_s);
    EXPECT_EQ(table.cell(Protocol::ListLineNumber, table.rowCount() - 1), u"2000"_s);
}

TEST_F(CatalogueServer, AClientThatWaitsToSendItsListIsToldToGoOnOrThatItIsTooLarge) {
    const QByteArray list = "6205\n6206\n";
    // readUntil collects bytes until the predicate holds. The interim 100 response must come
    // alone, before any body is sent.
    RawConnection welcome(server->port());
    ASSERT_TRUE(welcome.connected());
    welcome.send("POST /Parvik.html?T=FindList HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                 "Content-Length: "
                 + QByteArray::number(list.size()) + "\r\n\r\n");
    EXPECT_EQ(welcome.readUntil([](const QByteArray& got) { return got.contains("\r\n\r\n"); }),
              "HTTP/1.1 100 Continue\r\n\r\n");
    welcome.send(list);
    EXPECT_TRUE(welcome.readUntil([](const QByteArray& got) { return got.contains("exact"); })
                    .startsWith("HTTP/1.1 200 OK\r\n"));

    RawConnection refused(server->port());
    // A declared Content-Length of 1000000 is over the body limit, so the answer is 413 without
    // the body ever being sent.
    EXPECT_EQ(refused.statusLineFor(
                  "POST /Parvik.html?T=FindList HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                  "Content-Length: 1000000\r\n\r\n"),
              "HTTP/1.1 413 Payload Too Large");
}

TEST_F(CatalogueServer, ProductPageIsAGb2312DataSheet) {
    // The ID is taken from a search, so the test does not depend on how the catalogue is numbered.
    const GridTable table = search({.designationKind = u"2"_s, .model = u"6205-2RS"_s});
    const std::vector<int> rows = productRows(table);
    ASSERT_FALSE(rows.empty());
    const std::string id = table.cell(Id, rows[0]).toString().toStdString();
    const Reply page = get(*server, "/Parvik.html?T=Product&ID=" + id);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=gb2312");
    // DecodeBody uses the charset of the content type; any U+FFFD in the result would mean bytes
    // that charset could not decode.
    const QString html = DecodeBody(page.body, page.contentType);
    EXPECT_TRUE(html.contains(u"<h1>6205-2RS</h1>")) << html.left(400).toStdString();
    for (const QString& text :
         {u"深沟球轴承"_s, u"内径 d"_s, u"25 mm"_s, u"180205"_s, u"<svg"_s, u"基本额定动载荷"_s})
        EXPECT_TRUE(html.contains(text)) << text.toStdString();
    EXPECT_FALSE(html.contains(u"\ufffd"));
    // Nothing is fetched from elsewhere; the links lead to the service's
    // other products.
    for (const QString& external : {u"src="_s, u"<link"_s, u"@import"_s, u"url(http"_s})
        EXPECT_FALSE(html.contains(external)) << external.toStdString();
    // Inside HTML the & of the query string is written as &amp;, so every link must be a product
    // link of this service.
    EXPECT_EQ(html.count(u"<a href="_s), html.count(u"<a href=\"Parvik.html?T=Product&amp;ID="_s));
    EXPECT_GT(html.count(u"<a href="_s), 0);
}

// Every error answer must also carry a body. Both the 3000- and the 9000-character targets get
// 414, so the length limit lies at or below the shorter one.
TEST_F(CatalogueServer, BadRequestsGetClearStatuses) {
    const struct {
        std::string target;
        int status;
    } cases[] = {
        {"/Parvik.html", 400},
        {"/Parvik.html?T=Nope", 400},
        {"/Parvik.html?T=Search&BrandID=All", 400},
        {"/Parvik.html?T=Search&BrandID=x&TypeID=All&ModelType=1&Model=&InnerDia=0&OuterDia=0&"
         "Thickness=0",
         400},
        {"/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=5&Model=&InnerDia=0&OuterDia=0&"
         "Thickness=0",
         400},
        {"/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1&Model=&InnerDia=abc&OuterDia=0&"
         "Thickness=0",
         400},
        {"/Parvik.html?T=Product", 400},
        {"/Parvik.html?T=Product&ID=abc", 400},
        {"/Parvik.html?T=Product&ID=-1", 400},
        {"/Parvik.html?T=Product&ID=999999999", 404},
        {"/Parvik.html?T=%ZZ", 400},
        {"/Parvik.html?T=Search&Model=%E8%BD", 400},
        {"/Parvik.html?T=Search&Model=%", 400},
        {"/other.html?T=GetBrands", 404},
        {"/", 404},
        {"/Parvik.html?T=GetBrands&x=" + std::string(3000, 'a'), 414},
        {"/Parvik.html?T=GetBrands&x=" + std::string(9000, 'a'), 414},
    };
    for (const auto& c : cases) {
        const Reply reply = get(*server, c.target);
        EXPECT_EQ(reply.status, c.status) << c.target.substr(0, 120);
        EXPECT_FALSE(reply.body.isEmpty()) << c.target.substr(0, 120);
    }
}

TEST_F(CatalogueServer, InjectionAttemptsLeaveTheCatalogueIntact) {
    // The product count taken before the attempts is compared after them, so a dropped or altered
    // table would show.
    const std::size_t before = productRows(search({})).size();
    const QString attack = u"'; DROP TABLE product; --"_s;
    // A designation is any text, found nowhere; an ID or a dimension that is
    // no number is a malformed search.
    const std::pair<Search, int> attacks[] = {
        {Search{.model = attack}, 200},
        {Search{.designationKind = u"3"_s, .model = attack}, 200},
        {Search{.brand = attack}, 400},
        {Search{.type = attack}, 400},
        {Search{.d = u"1); DROP TABLE product; --"_s}, 400},
    };
    for (const auto& [s, status] : attacks) {
        // The query is built by hand instead of through search(), so a brand or type that is no
        // code reaches the server as sent.
        httplib::Client client(server->host().toStdString(), server->port());
        const std::string query =
            "/Parvik.html?T=Search&BrandID=" + encoded(s.brand) + "&TypeID=" + encoded(s.type)
            + "&ModelType=" + s.designationKind.toStdString() + "&Model=" + encoded(s.model)
            + "&InnerDia=" + encoded(s.d.isEmpty() ? u"0"_s : s.d) + "&OuterDia=0&Thickness=0";
        const httplib::Result result = client.Get(query);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, status) << query;
    }
    EXPECT_EQ(get(*server, "/Parvik.html?T=Product&ID=1%3BDROP%20TABLE%20product").status, 400);
    EXPECT_EQ(productRows(search({})).size(), before);
}

// Each bad number exits with code 2, the exact message on stderr and nothing on stdout.
// 99999999999 is beyond a 32-bit int, so it must be refused, not wrapped into range.
TEST(CatalogueServerOptions, NumbersOutOfRangeAreRefusedNeverBent) {
    const struct {
        QStringList arguments;
        const char* error;
    } cases[] = {
        {{u"--port"_s, u"70000"_s}, "--port needs a whole number from 0 to 65535, not \"70000\""},
        {{u"--port=-1"_s}, "--port needs a whole number from 0 to 65535, not \"-1\""},
        {{u"--port"_s, u"8980x"_s}, "--port needs a whole number from 0 to 65535, not \"8980x\""},
        {{u"--max-rows"_s, u"0"_s}, "--max-rows needs a whole number of 1 or more, not \"0\""},
        {{u"--drain-seconds"_s, u"0"_s},
         "--drain-seconds needs a whole number of 1 or more, not \"0\""},
        {{u"--drain-seconds"_s, u"99999999999"_s},
         "--drain-seconds needs a whole number of 1 or more, not \"99999999999\""},
    };
    for (const auto& c : cases) {
        const ServerRun run = RunCatalogueServer(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.error;
        EXPECT_EQ(run.errors, QByteArray("catalogue-server: ") + c.error + '\n');
        EXPECT_TRUE(run.output.isEmpty());
    }
}

TEST(CatalogueServerOptions, ASuffixFileIsReadOverTheBuiltInTableOrRefusedWithItsLines) {
    QTemporaryDir dir;
    // Each text gets its own file, named by the hash of the text.
    const auto file = [&](const QByteArray& text) {
        const QString path = dir.filePath(u"suffixes-%1.txt"_s.arg(qHash(text)));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return path;
    };
    const QString bad = file("# ours\n2RS 2RSL\n2-Z ZZ\n@replace\n");
    const ServerRun refused = RunCatalogueServer({u"--suffixes"_s, bad});
    EXPECT_EQ(refused.exitCode, 2);
    // Each bad line is reported as path:line, and then a total for the file is given.
    EXPECT_EQ(refused.errors,
              bad.toUtf8() + ":3: \"2-Z\": a spelling holds only the letters A to Z and digits\n"
                  + bad.toUtf8() + ":4: @replace comes before the first suffix\n"
                  + "catalogue-server: 2 problems in " + bad.toUtf8() + '\n');
    const ServerRun missing = RunCatalogueServer({u"--suffixes"_s, dir.filePath(u"none"_s)});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.errors.startsWith("catalogue-server: cannot read "))
        << missing.errors.toStdString();

    const ServerProcess server({u"--quiet"_s, u"--suffixes"_s, file("LLU 2RSL\n")});
    ASSERT_TRUE(server.started()) << server.banner().toStdString();
    const Reply reply = get(server, "/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=2"
                                    "&Model=6205-2RSL&InnerDia=0&OuterDia=0&Thickness=0");
    GridTable table;
    GridStream::Read(QString::fromUtf8(reply.body), table);
    // With the suffix file read, a search for 6205-2RSL finds the 6205-2RS rows of every brand.
    EXPECT_EQ(brandsAndDesignations(table), everyBrand({u"6205-2RS"_s}));
}

TEST(CatalogueServerOptions, AnswersCarryTheDateAndRepeatedOnesComeFromTheCache) {
    ServerProcess server(QStringList{});
    ASSERT_TRUE(server.started()) << server.banner().toStdString();
    const std::string target = "/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1"
                               "&Model=6205&InnerDia=0&OuterDia=0&Thickness=0";
    // One connection, which one event loop serves from a cache of its own.
    const QByteArray request =
        QByteArray::fromStdString("GET " + target + " HTTP/1.1\r\nHost: x\r\n");
    RawConnection connection(server.port());
    // Three pipelined requests on one connection, the last asking to close, so readAll returns all
    // three answers and splitting on the status-line prefix yields one string per answer.
    connection.send(request + "\r\n" + request + "\r\n" + request + "Connection: close\r\n\r\n");
    const QStringList answers =
        QString::fromLatin1(connection.readAll()).split(u"HTTP/1.1 "_s, Qt::SkipEmptyParts);
    ASSERT_EQ(answers.size(), 3);
    // An origin server with a clock says when it answered (RFC 9110, 6.6.1).
    const QRegularExpression date(
        u"\r\nDate: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|"
        "Oct|Nov|Dec) \\d{4} \\d\\d:\\d\\d:\\d\\d) GMT\r\n\r\n"_s);
    QStringList bodies;
    for (const QString& answer : answers) {
        const QRegularExpressionMatch match = date.match(answer);
        ASSERT_TRUE(match.hasMatch()) << answer.left(300).toStdString();
        // The header is in GMT, so the parsed time is marked as UTC before it is compared with the
        // current time within 5 seconds.
        QDateTime when = QLocale::c().toDateTime(match.captured(2), u"dd MMM yyyy HH:mm:ss"_s);
        when.setTimeSpec(Qt::UTC);
        ASSERT_TRUE(when.isValid()) << match.captured(2).toStdString();
        EXPECT_LE(std::abs(when.secsTo(QDateTime::currentDateTimeUtc())), 5);
        bodies << answer.section(u"\r\n\r\n"_s, 1);
    }
    EXPECT_EQ(bodies[1], bodies[0]);
    EXPECT_EQ(bodies[2], bodies[0]);
    ::kill(pid_t(server.processId()), SIGTERM);
    EXPECT_EQ(server.exitCode(), 0);
    // The first request fills the cache and the other two are answered from it, giving 2 of 3, or
    // 66.7%.
    EXPECT_TRUE(server.errorOutput().contains(
        "catalogue-server: 2 of 3 GET requests answered from the cache (66.7%)"))
        << server.errorOutput().toStdString();
}

TEST(CatalogueServerOptions, ASheetIsSentInTheCharsetItsHeaderNames) {
    // On a system without a GB2312 encoder the sheet goes out in UTF-8, and
    // says so.
    for (const bool encoder : {true, false}) {
        // Without the encoder, the preloaded NO_GB2312 library is put in the server's environment,
        // and ASan's link-order check is switched off so the preload can come first.
        const ServerProcess server({u"--quiet"_s}, 0,
                                   encoder
                                       ? QStringList()
                                       : QStringList{u"LD_PRELOAD="_s + QStringLiteral(NO_GB2312),
                                                     u"ASAN_OPTIONS=verify_asan_link_order=0"_s});
        ASSERT_TRUE(server.started()) << server.banner().toStdString();
        const Reply page = get(server, "/Parvik.html?T=Product&ID=100108");
        const QByteArray charset = encoder ? "gb2312" : "utf-8";
        EXPECT_EQ(page.contentType, "text/html; charset=" + charset);
        EXPECT_TRUE(page.body.contains("<meta charset=\"" + charset + "\">"));
        const QString html = DecodeBody(page.body, page.contentType);
        EXPECT_FALSE(html.contains(u"\ufffd"_s));
        EXPECT_TRUE(html.contains(u"深沟球轴承"_s));
        // The bytes appear only when the sheet went out in UTF-8, since GB2312 encodes the
        // character differently.
        EXPECT_EQ(page.body.contains("\xe6\xb7\xb1"), !encoder); // 深 in UTF-8
    }
}

TEST(CatalogueServerOptions, MaxRowsCutsTheResultWithANote) {
    ServerProcess server({u"--quiet"_s, u"--max-rows"_s, u"5"_s});
    ASSERT_TRUE(server.started());
    const Reply reply = get(server, "/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1"
                                    "&Model=&InnerDia=0&OuterDia=0&Thickness=0");
    GridTable table;
    GridStream::Read(QString::fromUtf8(reply.body), table);
    // 7 rows are the header, 5 product rows and one note row; the note has no ID and sits in
    // column 2.
    ASSERT_EQ(table.rowCount(), 7);
    EXPECT_FALSE(table.cell(1, 5).isEmpty());
    EXPECT_TRUE(table.cell(1, 6).isEmpty());
    EXPECT_EQ(table.cell(2, 6), u"仅显示前 5 条结果");
}

// Unlike GeneratedFile, this export keeps its ID columns, so the imported store must answer the
// product IDs 100001 to 102000 and a search exactly as the server that generates the catalogue
// does.
TEST(CatalogueServerOptions, AGeneratedCatalogueKeepsItsIdsInAStore) {
    QTemporaryDir dir;
    const QString exported = dir.filePath(u"generated.csv"_s);
    const QString file = dir.filePath(u"catalogue.sqlite"_s);
    ASSERT_EQ(RunCatalogueServer({u"--generate"_s, u"2000"_s, u"--export"_s, exported}).exitCode,
              0);
    ASSERT_EQ(RunCatalogueServer({u"--db"_s, file, u"--import"_s, exported}).exitCode, 0);
    ServerProcess generated({u"--quiet"_s, u"--generate"_s, u"2000"_s});
    ServerProcess stored({u"--quiet"_s, u"--db"_s, file});
    ASSERT_TRUE(generated.started() && stored.started());
    EXPECT_TRUE(stored.banner().contains("(2000 products)"));
    for (const char* target :
         {"/Parvik.html?T=Product&ID=100001", "/Parvik.html?T=Product&ID=102000",
          "/Parvik.html?T=Search&BrandID=11&TypeID=All&ModelType=1&Model=&InnerDia=25&OuterDia=0"
          "&Thickness=0"}) {
        const Reply answer = get(stored, target);
        EXPECT_EQ(answer.status, 200) << target;
        EXPECT_EQ(answer.body, get(generated, target).body) << target;
    }
}

TEST(CatalogueServerOptions, TakenPortIsAnErrorNotASecondServer) {
    ServerProcess first({u"--quiet"_s});
    ASSERT_TRUE(first.started());
    // The second process is asked to listen on the port the first one holds, so it must exit with
    // code 1 instead of serving.
    ServerProcess second({u"--quiet"_s, u"--generate"_s, u"10"_s}, first.port());
    EXPECT_FALSE(second.started()) << second.banner().toStdString();
    EXPECT_EQ(second.exitCode(), 1);
    const QByteArray expected = "cannot listen on 127.0.0.1:" + QByteArray::number(first.port())
                                + ": Address already in use";
    EXPECT_TRUE(second.errorOutput().contains(expected)) << second.errorOutput().toStdString();
}

TEST(CatalogueServerOptions, LogsOneLinePerRequest) {
    ServerProcess server;
    ASSERT_TRUE(server.started());
    get(server, "/Parvik.html?T=GetTypes");
    get(server, "/nowhere");
    QByteArray log;
    // Polls the error output up to 50 times until two lines appear. Each request must give exactly
    // one line, with the request line quoted and followed by its status.
    for (int i = 0; i < 50 && log.count('\n') < 2; ++i)
        log = server.errorOutput(100);
    EXPECT_EQ(log.count('\n'), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("\"GET /Parvik.html?T=GetTypes HTTP/1.1\" 200")) << log.toStdString();
    EXPECT_TRUE(log.contains("\"GET /nowhere HTTP/1.1\" 404")) << log.toStdString();
}

} // namespace
