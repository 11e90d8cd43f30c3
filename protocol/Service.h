#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <string_view>

// The catalogue service's contract, spelt once for the client and the
// server: the page, its operations and their parameters, the search
// template with its placeholders, and what each column of a search result
// holds. Every request is a GET of the page with "T=" and the operation, but
// FindList, which posts its list.
namespace Protocol {

// Where the service answers; a client is built for the page's whole address.
inline constexpr std::string_view PagePath = "/Parvik.html";
// The page's name, as a link in a data sheet names it.
inline constexpr QLatin1String PageName{PagePath.data() + 1, qsizetype(PagePath.size() - 1)};

// The parameter that names the operation.
inline constexpr QStringView Operation = u"T";

namespace Operations {
// The brand list and the product-type list, in the code-list text form.
inline constexpr QStringView GetBrands = u"GetBrands";
inline constexpr QStringView GetTypes = u"GetTypes";
// The search template.
inline constexpr QStringView GetSearchParam = u"GetSearchParam";
// The filled template follows the operation; the answer is a grid stream.
inline constexpr QStringView Search = u"Search";
// A product's data sheet, HTML, by its ID.
inline constexpr QStringView Product = u"Product";
// Many designations at once: a POST whose body holds them in UTF-8, one a
// line; the answer is a grid stream of what each line finds (ListColumn).
inline constexpr QStringView FindList = u"FindList";
} // namespace Operations

// A search parameter: its name in a query, and what stands for its value in
// the search template.
struct SearchParameter {
    QStringView name;
    QStringView placeholder;
};

// Which of a product's designations the typed one is matched against; the
// numbers are the values of the "ModelType" code list and parameter.
enum class DesignationKind { Any = 1, New = 2, Old = 3, Brand = 4 };

// The parameters of a search. A client fills the template's placeholders,
// matching case.
namespace SearchParameters {
inline constexpr SearchParameter BrandId{u"BrandID", u"$BrandID$"};
inline constexpr SearchParameter TypeId{u"TypeID", u"$ProductTypeID$"};
// The designation kind, a DesignationKind's number.
inline constexpr SearchParameter ModelType{u"ModelType", u"$ModelType$"};
// The designation typed.
inline constexpr SearchParameter Model{u"Model", u"$Model$"};
inline constexpr SearchParameter InnerDia{u"InnerDia", u"$InnerDia$"};
inline constexpr SearchParameter OuterDia{u"OuterDia", u"$OuterDia$"};
inline constexpr SearchParameter Thickness{u"Thickness", u"$Thickness$"};
// In the order the template holds them.
inline constexpr SearchParameter InTemplateOrder[] = {BrandId,  TypeId,   ModelType, Model,
                                                      InnerDia, OuterDia, Thickness};
} // namespace SearchParameters

// The parameters of a product's data sheet.
namespace Parameters {
inline constexpr QStringView ProductId = u"ID";
// In a data sheet's link to a product, its designation, for the tab the
// link opens.
inline constexpr QStringView Model = SearchParameters::Model.name;
} // namespace Parameters

// The search template the service hands out: every parameter with its
// placeholder, each after the "&" that joins it to "T=Search".
QString SearchTemplate();

// How a product that a typed designation finds answers it, the best first:
// its designation or its brand's designation reads as the one typed, its old
// designation does, it is the bearing typed without the clearance, tolerance
// or like variant the catalogue does not list (a list's line only), or the
// typed one is the beginning of one of its designations.
enum class MatchGrade { Same, SameOld, Base, Begins };
inline constexpr int MatchGradeCount = 4;

// What a search result's Match column says of each grade, in grade order.
inline constexpr QStringView MatchGradeTexts[MatchGradeCount] = {u"型号相同", u"旧型号相同",
                                                                 u"基本型号相同", u"开头相同"};

// The columns of a search result, after the fixed one that numbers the rows.
// A row without a product ID is a note, not a product. A search that asks
// for a designation lists the rows by grade, the best first, and says each
// row's grade in the last column; one by dimensions only has no such column.
enum ResultColumn : int {
    RowNumber,
    ProductId,
    Designation,
    Brand,
    Type,
    Bore,
    OutsideDiameter,
    Width,
    OldDesignation,
    BrandDesignation,
    Mass,
    Match, // MatchGradeTexts
    ResultColumnCount
};

// Each column's caption, as a result's header row heads it.
inline constexpr QStringView ResultCaptions[ResultColumnCount] = {
    u"序号",      u"产品编号",  u"型号",   u"品牌",     u"类型",     u"内径d(mm)",
    u"外径D(mm)", u"宽度B(mm)", u"旧型号", u"品牌型号", u"重量(kg)", u"匹配"};

// What a FindList request may hold, and how its lines are answered. Each
// line is answered by itself: the products whose designation or old
// designation reads as the line's, the first before the second, else those
// that do without the variant suffixes the catalogue does not list (a note
// names them), else those whose designation begins with it, by the rule a
// search's designation follows.
namespace Lists {
inline constexpr int MaxLines = 2000;
inline constexpr qsizetype MaxBodyBytes = 256 * 1024;
inline constexpr int MaxDesignationLength = 100;
// Fewer letters and digits than these name no bearing: the line has a note.
inline constexpr int MinDesignationCharacters = 3;
// A line that finds more lists these and a note.
inline constexpr int MaxProductsPerLine = 50;
// A list's answer holds at most these; the lines after have a note.
inline constexpr int MaxProductsPerList = 20'000;
// How a found product answers its line, a word for each grade.
inline constexpr QStringView GradeWords[MatchGradeCount] = {u"exact", u"old", u"base", u"begins"};
inline constexpr QStringView GradeWord(MatchGrade grade) {
    return GradeWords[int(grade)];
}
} // namespace Lists

// The columns of a FindList answer. The fixed column holds the request's
// line number, from 1; a row holds a product that line finds, or, without a
// product ID, a note on the line. A line that finds nothing has no row.
enum ListColumn : int {
    ListLineNumber,
    ListMatch, // a Lists::GradeWord
    ListProductId,
    ListDesignation,
    ListBrandDesignation,
    ListBrand,
    ListType,
    ListBore,
    ListOutsideDiameter,
    ListWidth,
    ListDynamicLoad,   // C, kN
    ListStaticLoad,    // C0, kN
    ListLimitingSpeed, // r/min
    ListNote,
    ListColumnCount
};

// Each column's caption, as a list answer's header row heads it.
inline constexpr QStringView ListCaptions[ListColumnCount] = {u"行",
                                                              ResultCaptions[Match],
                                                              ResultCaptions[ProductId],
                                                              ResultCaptions[Designation],
                                                              ResultCaptions[BrandDesignation],
                                                              ResultCaptions[Brand],
                                                              ResultCaptions[Type],
                                                              ResultCaptions[Bore],
                                                              ResultCaptions[OutsideDiameter],
                                                              ResultCaptions[Width],
                                                              u"C(kN)",
                                                              u"C0(kN)",
                                                              u"极限转速(r/min)",
                                                              u"说明"};

} // namespace Protocol
