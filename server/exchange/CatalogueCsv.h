#pragma once

#include "model/CatalogueContents.h"
#include "protocol/Service.h"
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
// kind, id, brand_id, type_id; or their Chinese names, as the client's
// export and traders' ERPs write them), then one product a line. The header
// is the first of the first ten lines that names the required columns;
// lines above it, and columns it names that the catalogue does not keep,
// are let be. Brands and types go by name, and by ID where the file gives
// them. old_designation, brand_designation, the ratings, the kind and the
// IDs may be empty or left out; an empty rating is 0. The kind is a type's
// (a keyword such as "deep-groove-ball"); a type of no stated kind takes
// the kind its name says, if it is a standard name, else "other".
namespace CatalogueCsv {

// A product as a file lists it: brand and type by name, and the IDs the
// file gives, 0 where it gives none.
struct Listed {
    qint64 line = 0;
    int id = 0;
    QString brand;
    int brandId = 0;
    QString type;
    int typeId = 0;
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
    // What is worth knowing of a sound file: the lines above its header,
    // the columns let be, the types taken as "other".
    std::vector<std::string> notices;
};

// What a file may hold: products; characters of a designation, as a search
// types one, and of a brand's or type's name.
inline constexpr qint64 MaxProducts = 2'000'000;
// The highest ID a file may give, which leaves the store IDs to number on.
inline constexpr int MaxId = 1'000'000'000;
// The header is among these first lines.
inline constexpr qint64 HeaderLines = 10;
inline constexpr qsizetype MaxDesignationLength = Protocol::Lists::MaxDesignationLength;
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

struct Numbering {
    CatalogueContents contents;
    std::vector<Problem> problems; // IDs the file gives against `current`'s
};

// `listed` with IDs. An ID the file gives is kept, so that an export
// imported into a new store gives the same catalogue; a brand or type of a
// name, and a product of a brand and designation, that `current` holds
// keeps its ID, so that clients which read the catalogue before go on
// finding the same ones; new ones are numbered on from the highest ID ever
// given, in the order of the list. An ID the file gives what `current`
// knows by another ID is a problem.
Numbering Numbered(const std::vector<Listed>& listed,
                   const std::optional<CatalogueContents>& current);

// The catalogue as a file, by product ID; read back, it gives the same
// catalogue.
QByteArray Write(const CatalogueContents& contents);

} // namespace CatalogueCsv
