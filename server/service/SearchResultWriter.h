#pragma once

#include "CatalogueIndex.h"

#include <QByteArray>

#include <atomic>
#include <vector>

// Search results as grid stream bodies in UTF-8: the header row, then a row
// for each product with its number, ID, designation, brand, type, d, D, B,
// old and brand designations, mass and, for a designation, how the product
// answers it, and a closing note when the result is cut or empty. Each product's cells are rendered
// once, the first time a result holds it, and kept: a body then costs by its rows. Safe to use from
// several threads at once.
class SearchResultWriter {
public:
    explicit SearchResultWriter(const CatalogueIndex& index);
    ~SearchResultWriter();
    SearchResultWriter(const SearchResultWriter&) = delete;
    SearchResultWriter& operator=(const SearchResultWriter&) = delete;

    // The body for the rows a search found; more than `maxRows` (when above
    // 0) are cut with a note.
    QByteArray Body(const CatalogueIndex::Found& rows, int maxRows) const;

private:
    // The head after the size line, the width lines and the header row:
    // without the grade column, and with it.
    QByteArray head_[2];
    // Each grade's cell after its row number: ",", the text, CR LF.
    QByteArray gradeTails_[Protocol::MatchGradeCount];
    // Each product's cells after its number: per cell a column byte, the
    // length of the rest of its line in four bytes, and that rest: ",", the
    // encoded text, CR LF. The row number goes between column and rest.
    struct Rendered {
        QByteArray cells;
        qsizetype count = 0;      // cells
        qsizetype fixedBytes = 0; // their lines' bytes but for the row numbers
    };
    const Rendered& rendered(CatalogueIndex::Position position) const;

    const CatalogueIndex& index_;
    // Null until the product is first rendered; a thread that loses the race
    // to set one keeps the winner's.
    mutable std::vector<std::atomic<const Rendered*>> rendered_;
};
