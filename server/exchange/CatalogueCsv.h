#pragma once

#include "model/CatalogueContents.h"
#include "spreadsheet/XlsxReader.h"

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A catalogue as a CSV file: UTF-8 (or as spreadsheet programs save it), a
// header row naming the columns in any order (brand, type, designation,
// old_designation, brand_designation, bore, outside_diameter, width in mm,
// dynamic_load, static_load in kN, limiting_speed in r/min, mass in kg,
// kind; or their Chinese names, as the client's export writes them), then
// one product a line. Brands
// and types go by name. old_designation, brand_designation, the ratings and
// the kind may be empty or left out; an empty rating is 0. The kind is a
// type's (a keyword such as "deep-groove-ball"); a type of no stated kind
// takes the kind its name says, if it is a standard name, else "other".
namespace CatalogueCsv {

// A product as a file lists it: brand and type by name, no IDs yet.
struct Listed {
    QString brand;
    QString type;
    BearingKind kind = BearingKind::Other; // the type's
    Product product;
};

struct Problem {
    qint64 line = 0;
    std::string column; // empty when the line as a whole is at fault
    std::string reason;
};

struct Listing {
    QString encoding; // the file's, for a text file
    std::vector<Listed> products;
    std::vector<Problem> problems; // every one in the file, in line order
    // What is worth knowing of a sound file: the types taken as "other".
    std::vector<std::string> notices;
};

// What a file may hold: products; characters of a designation, as a search
// types one, and of a brand's or type's name.
inline constexpr qint64 MaxProducts = 2'000'000;
inline constexpr qsizetype MaxDesignationLength = 100;
inline constexpr qsizetype MaxNameLength = 200;

// The products of a file, or the problems that keep it from being one. A
// file that is not UTF-8 is read as UTF-16 (with its byte order mark) or
// GB18030, as spreadsheet programs save it, and a UTF-8 file with a few
// bytes that are not as UTF-8; bytes that are not text in the file's
// encoding are its problems, each line's first told with its byte offset.
Listing Read(std::string_view file);
// The same for a workbook's first sheet, the first row with text naming the
// columns, each row a line. Throws Spreadsheet::ReadError for a workbook
// that cannot be read.
Listing ReadWorkbook(const QString& path, const Spreadsheet::ReadLimits& limits);

// `listed` with IDs. A brand or type of a name, and a product of a brand and
// designation, that `current` holds keeps its ID, so that clients which read
// the catalogue before go on finding the same ones; new ones are numbered
// on from the highest ID it holds, in the order of the list.
CatalogueContents Numbered(const std::vector<Listed>& listed,
                           const std::optional<CatalogueContents>& current);

// The catalogue as a file, by product ID; read back, it gives the same
// catalogue.
QByteArray Write(const CatalogueContents& contents);

} // namespace CatalogueCsv
