// How a search by designation grades its rows, in process over a catalogue
// of near neighbours: the bearing typed first, old designations and
// beginnings after it and marked, and other bearings with a similar name
// not found at all; the same grades in a list's answer.

#include "ListedCatalogue.h"
#include "protocol/GridStream.h"
#include "protocol/GridTable.h"
#include "protocol/Service.h"
#include "service/CatalogueService.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

// Two brands; families whose members differ by a character: one shield and
// two, a snap ring groove with and without its ring, two contact angles, a
// bore code and a longer series, designations that are another bearing's
// old one.
CatalogueContents nearNeighbours() {
    return ListedCatalogue({{1, u"Korvin"_s}, {2, u"Nordal"_s}},
                           {{1, u"深沟球轴承"_s, BearingKind::DeepGrooveBall},
                            {2, u"角接触球轴承"_s, BearingKind::AngularContactBall},
                            {3, u"圆柱滚子轴承"_s, BearingKind::CylindricalRoller},
                            {4, u"圆锥滚子轴承"_s, BearingKind::TaperedRoller},
                            {5, u"调心球轴承"_s, BearingKind::SelfAligningBall}},
                           {
                               {1, 1, u"6205"_s, u"205"_s, u"KRV-6205"_s, 25, 52, 15},
                               {1, 1, u"6205-Z"_s, u"60205"_s, u"KRV-6205-Z"_s, 25, 52, 15},
                               {2, 1, u"6205-Z"_s, u"60205"_s, u"6205Z ND"_s, 25, 52, 15},
                               {1, 1, u"6205-Z/C3"_s, {}, u"KRV-6205-Z/C3"_s, 25, 52, 15},
                               {1, 1, u"6205-2Z"_s, u"80205"_s, u"KRV-6205-2Z"_s, 25, 52, 15},
                               {2, 1, u"6205-2Z"_s, u"80205"_s, u"6205ZZ"_s, 25, 52, 15},
                               {1, 1, u"6205 N"_s, u"50205"_s, u"KRV-6205N"_s, 25, 52, 15},
                               {1, 1, u"6205 NR"_s, u"150205"_s, u"KRV-6205NR"_s, 25, 52, 15},
                               {1, 1, u"6205-2RS"_s, u"180205"_s, u"KRV-6205-2RS"_s, 25, 52, 15},
                               {1, 1, u"6205-2RS/C3"_s, {}, u"KRV-6205-2RS/C3"_s, 25, 52, 15},
                               {1, 1, u"6220"_s, u"220"_s, u"KRV-6220"_s, 100, 180, 34},
                               {2, 1, u"6220"_s, u"220"_s, u"ND6220"_s, 100, 180, 34},
                               {1, 1, u"62205"_s, {}, u"KRV-62205"_s, 25, 52, 18},
                               {1, 1, u"62206"_s, {}, u"KRV-62206"_s, 30, 62, 20},
                               {1, 2, u"7205A"_s, u"66205"_s, u"KRV-7205A"_s, 25, 52, 15},
                               {1, 2, u"7205AC"_s, u"46205"_s, u"KRV-7205AC"_s, 25, 52, 15},
                               {2, 2, u"7205AC"_s, u"46205"_s, u"ND7205AC"_s, 25, 52, 15},
                               {1, 3, u"NU205"_s, u"32205"_s, u"KRV-NU205"_s, 25, 52, 15},
                               {1, 3, u"N205"_s, u"2205"_s, u"KRV-N205"_s, 25, 52, 15},
                               {1, 4, u"32205"_s, u"7505"_s, u"KRV-32205"_s, 25, 52, 22},
                               {2, 4, u"32205"_s, u"7505"_s, u"ND32205"_s, 25, 52, 22},
                               {1, 5, u"2205"_s, u"1505"_s, u"KRV-2205"_s, 25, 52, 18},
                           });
}

QByteArray searchBody(const CatalogueService& service, const QString& model,
                      Protocol::DesignationKind kind = Protocol::DesignationKind::Any) {
    const std::string target =
        "/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=" + std::to_string(int(kind))
        + "&Model=" + QUrl::toPercentEncoding(model).toStdString()
        + "&InnerDia=0&OuterDia=0&Thickness=0";
    const ServiceResponse answer = service.Handle(target);
    EXPECT_EQ(answer.status, 200) << target;
    return answer.body;
}

// Each row of a search's answer: brand, designation and grade.
std::vector<QString> rowsOf(const QByteArray& body) {
    GridTable table;
    GridStream::Read(QString::fromUtf8(body), table);
    EXPECT_EQ(table.columnCount(), Protocol::ResultColumnCount);
    EXPECT_EQ(table.cell(Protocol::Match, 0), u"匹配");
    std::vector<QString> rows;
    for (int row = 1; row < table.rowCount(); ++row) {
        if (table.cell(Protocol::ProductId, row).isEmpty())
            continue;
        rows.push_back(table.cell(Protocol::Brand, row).toString() + u' '
                       + table.cell(Protocol::Designation, row).toString() + u' '
                       + table.cell(Protocol::Match, row).toString());
    }
    return rows;
}

std::vector<QString> searched(const CatalogueService& service, const QString& model,
                              Protocol::DesignationKind kind = Protocol::DesignationKind::Any) {
    return rowsOf(searchBody(service, model, kind));
}

TEST(MatchGrade, TheBearingTypedComesFirstAndNeighboursAreMarkedOrNotFound) {
    const CatalogueService service(nearNeighbours(), {});
    const struct {
        QString typed;
        std::vector<QString> rows;
    } cases[] = {
        // a designation that is another bearing's old one
        {u"32205"_s,
         {u"Korvin 32205 型号相同"_s, u"Nordal 32205 型号相同"_s, u"Korvin NU205 旧型号相同"_s}},
        {u"2205"_s, {u"Korvin 2205 型号相同"_s, u"Korvin N205 旧型号相同"_s}},
        // a whole suffix typed: one shield is not two, a groove not a ring
        {u"6205Z"_s,
         {u"Korvin 6205-Z 型号相同"_s, u"Nordal 6205-Z 型号相同"_s,
          u"Korvin 6205-Z/C3 开头相同"_s}},
        {u"6205 N"_s, {u"Korvin 6205 N 型号相同"_s}},
        {u"7205A"_s, {u"Korvin 7205A 型号相同"_s}},
        {u"7205AC"_s, {u"Korvin 7205AC 型号相同"_s, u"Nordal 7205AC 型号相同"_s}},
        {u"6205ZZ"_s, {u"Korvin 6205-2Z 型号相同"_s, u"Nordal 6205-2Z 型号相同"_s}},
        // typing that ends within the digits goes on, after the bearing typed
        {u"6220"_s,
         {u"Korvin 6220 型号相同"_s, u"Nordal 6220 型号相同"_s, u"Korvin 62205 开头相同"_s,
          u"Korvin 62206 开头相同"_s}},
        {u"6205-2R"_s, {u"Korvin 6205-2RS 开头相同"_s, u"Korvin 6205-2RS/C3 开头相同"_s}},
        // spellings as buyers write them
        {u"6205/2RS"_s, {u"Korvin 6205-2RS 型号相同"_s, u"Korvin 6205-2RS/C3 开头相同"_s}},
        {u"6205-2RS轴承"_s, {u"Korvin 6205-2RS 型号相同"_s, u"Korvin 6205-2RS/C3 开头相同"_s}},
        {u"6205(2RS)"_s, {u"Korvin 6205-2RS 型号相同"_s, u"Korvin 6205-2RS/C3 开头相同"_s}},
        {u"6205 C3 2RS"_s, {u"Korvin 6205-2RS/C3 型号相同"_s}},
        {u"深沟球轴承 6205ZZ"_s, {u"Korvin 6205-2Z 型号相同"_s, u"Nordal 6205-2Z 型号相同"_s}},
        // the old designation asked for alone is the bearing asked for
        {u"60205"_s, {u"Korvin 6205-Z 旧型号相同"_s, u"Nordal 6205-Z 旧型号相同"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(searched(service, c.typed), c.rows) << c.typed.toStdString();

    // Each designation kind grades what it searches.
    using Kind = Protocol::DesignationKind;
    EXPECT_EQ(searched(service, u"32205"_s, Kind::Old), std::vector{u"Korvin NU205 旧型号相同"_s});
    EXPECT_EQ(searched(service, u"32205"_s, Kind::New),
              (std::vector{u"Korvin 32205 型号相同"_s, u"Nordal 32205 型号相同"_s}));
    // A brand's mark after the designation: the typed one is its beginning.
    EXPECT_EQ(searched(service, u"6205Z"_s, Kind::Brand), std::vector{u"Nordal 6205-Z 开头相同"_s});
    EXPECT_EQ(searched(service, u"nosuch"_s), std::vector<QString>{});
}

TEST(MatchGrade, ACutResultKeepsTheBestRowsAndDimensionsAloneHaveNoGrade) {
    const CatalogueService service(nearNeighbours(), {.maxRows = 2, .designations = {}});
    // The larger 6220s before the smaller bearings whose designation they
    // begin, even when the result is cut.
    const QByteArray cut = searchBody(service, u"6220"_s);
    EXPECT_EQ(rowsOf(cut), (std::vector{u"Korvin 6220 型号相同"_s, u"Nordal 6220 型号相同"_s}));
    EXPECT_TRUE(cut.contains("仅显示前 2 条结果"));

    const ServiceResponse bySize = service.Handle(
        "/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1&Model=&InnerDia=100"
        "&OuterDia=0&Thickness=0");
    GridTable table;
    GridStream::Read(QString::fromUtf8(bySize.body), table);
    EXPECT_EQ(table.columnCount(), Protocol::Match);
    EXPECT_FALSE(bySize.body.contains("匹配"));
    EXPECT_EQ(table.cell(Protocol::Designation, 1), u"6220");
}

TEST(MatchGrade, AListLineIsAnsweredByItsBestGradesWithEachProductsGrade) {
    const CatalogueService service(nearNeighbours(), {});
    const ServiceResponse answer =
        service.Handle("/Parvik.html?T=FindList",
                       "32205\n6205Z\n2205\n6205-2R\n7205A\n6220\n6205 C4 2RS\n62206 C3 P6\n");
    ASSERT_EQ(answer.status, 200);
    GridTable table;
    GridStream::Read(QString::fromUtf8(answer.body), table);
    std::map<int, std::vector<QString>> lines;
    for (int row = 1; row < table.rowCount(); ++row)
        lines[table.cell(Protocol::ListLineNumber, row).toInt()].push_back(
            table.cell(Protocol::ListMatch, row).toString() + u' '
            + table.cell(Protocol::ListBrand, row).toString() + u' '
            + table.cell(Protocol::ListDesignation, row).toString()
            + table.cell(Protocol::ListNote, row).toString());
    const std::map<int, std::vector<QString>> expected = {
        {1, {u"exact Korvin 32205"_s, u"exact Nordal 32205"_s, u"old Korvin NU205"_s}},
        {2, {u"exact Korvin 6205-Z"_s, u"exact Nordal 6205-Z"_s}},
        {3, {u"exact Korvin 2205"_s, u"old Korvin N205"_s}},
        {4, {u"begins Korvin 6205-2RS"_s, u"begins Korvin 6205-2RS/C3"_s}},
        {5, {u"exact Korvin 7205A"_s}},
        {6, {u"exact Korvin 6220"_s, u"exact Nordal 6220"_s}},
        // without the variants the catalogue does not list, and a note
        {7, {u"base Korvin 6205-2RS"_s, u"  C4 未列出，请另询"_s}},
        {8, {u"base Korvin 62206"_s, u"  C3 P6 未列出，请另询"_s}},
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
