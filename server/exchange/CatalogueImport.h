#pragma once

#include <QString>

class CatalogueDatabase;

// A trader's file put into a store, or checked against it, as the command
// line asks: what is wrong with the file goes to standard error a line each,
// what would change to standard output. Each returns the exit code.
namespace CatalogueImport {

struct Options {
    // An import that would remove more than a fifth of the products goes
    // ahead all the same.
    bool allowShrink = false;
};

// Replaces the catalogue in `store` with the file's, unless the file has
// problems or would shrink the catalogue; then nothing is changed.
int Import(CatalogueDatabase& store, const QString& path, const Options& options);

// Tells the file's problems, and every difference an import would make to
// the catalogue in `store` (none: to no catalogue), and writes nothing.
int Check(CatalogueDatabase* store, const QString& path);

} // namespace CatalogueImport
