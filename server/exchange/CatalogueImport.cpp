/*
 * Turns a trader's catalogue file into a store's catalogue, or into a report of what that would
 * change. listingOf looks at the file's first bytes to pick the workbook reader or the CSV reader,
 * and refuses old workbooks and web pages. soundListing then prints every problem and stops, or
 * prints the notices and passes the listing on. Import numbers the products inside store.Write's
 * callback against the stored catalogue, and returns no contents from it when IDs clash or the
 * catalogue would shrink without --allow-shrink. Check does the same numbering outside any write
 * and prints each difference instead; both return 0 on success and 1 otherwise.
 */
#include "CatalogueImport.h"

#include "CatalogueChange.h"
#include "CatalogueCsv.h"
#include "spreadsheet/XlsxReader.h"
#include "store/CatalogueDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// A catalogue's largest: its products by the fewest columns they need.
constexpr qint64 MaxFileBytes = qint64(1) << 30;

// Every refusal to read goes to standard error in this one form, so each caller only has to return
// nullopt after it.
void cannotRead(const QString& path, const char* why) {
    std::fprintf(stderr, "catalogue-server: cannot read %s: %s\n", qPrintable(path), why);
}

// What a file's first bytes say it is, where it is no CSV file.
enum class Signature { Text, Workbook, OldWorkbook, Page };

// Only the 64 bytes that listingOf peeks are looked at; they are trimmed and lowercased before the
// page checks, so "  <HTML>" counts as a page, and anything not recognised is left to the CSV
// reader as text.
Signature signatureOf(const QByteArray& start) {
    if (start.startsWith("PK\x03\x04"))
        return Signature::Workbook;
    if (start.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Signature::OldWorkbook;
    // Some ERPs save a web page's table as ".xls".
    const QByteArray begun = start.trimmed().toLower();
    if (begun.startsWith("<!doctype html") || begun.startsWith("<html")
        || begun.startsWith("<table"))
        return Signature::Page;
    return Signature::Text;
}

// The products a file lists: an XLSX workbook's first sheet, or a CSV file;
// none, said why, for what cannot be read.
std::optional<CatalogueCsv::Listing> listingOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        cannotRead(path, qPrintable(file.errorString()));
        return std::nullopt;
    }
    // peek does not move the read position, so readAll below still gets the whole file from its
    // first byte.
    const Signature signature = signatureOf(file.peek(64));
    if (signature == Signature::OldWorkbook) {
        cannotRead(path, "an old Excel workbook (.xls), which the import does not read; save it "
                         "as an Excel workbook (.xlsx) or as CSV UTF-8, and import that");
        return std::nullopt;
    }
    if (signature == Signature::Page) {
        cannotRead(path, "a web page, not a workbook; open it in a spreadsheet program and save "
                         "it as an Excel workbook (.xlsx) or as CSV UTF-8");
        return std::nullopt;
    }
    // An .xlsx suffix sends the file to the workbook reader even when its bytes do not look like
    // one, so a damaged workbook ends in a ReadError rather than being parsed as CSV.
    if (signature == Signature::Workbook
        || QFileInfo(path).suffix().compare(u"xlsx", Qt::CaseInsensitive) == 0) {
        Spreadsheet::ReadLimits limits;
        limits.maxFileBytes = MaxFileBytes;
        // A single part may be up to 4 GiB, four times the 1 GiB allowed for the whole file.
        limits.maxPartBytes = qint64(4) << 30;
        // The header may be as low as the tenth row, so the row limit is 2,000,000 products plus
        // 10, that is 2,000,010 rows.
        limits.maxRows = CatalogueCsv::MaxProducts + CatalogueCsv::HeaderLines;
        // An ERP's columns beside the catalogue's.
        limits.maxCells = CatalogueCsv::MaxProducts * 32;
        try {
            return CatalogueCsv::ReadWorkbook(path, limits);
        } catch (const Spreadsheet::ReadError& error) {
            cannotRead(path, error.what());
            return std::nullopt;
        }
    }
    // Only the CSV path checks the size here; the workbook reader gets the same limit through
    // maxFileBytes. With 1 << 30 bytes the message reads "more than 1024 MiB".
    if (file.size() > MaxFileBytes) {
        cannotRead(path, qPrintable(QStringLiteral("more than %1 MiB").arg(MaxFileBytes >> 20)));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Read gets a view into bytes, which stays alive until Read has returned its Listing.
    return CatalogueCsv::Read(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// Tells the problems, if any: true when there are.
bool toldProblems(const QString& path, const std::vector<CatalogueCsv::Problem>& problems,
                  const QString& encoding) {
    // An empty list prints nothing and returns false, so callers can pass the problems of any
    // stage without checking them first.
    if (problems.empty())
        return false;
    for (const CatalogueCsv::Problem& problem : problems)
        std::fprintf(stderr, "%s:%lld: %s%s%s\n", qPrintable(path),
                     static_cast<long long>(problem.line), problem.column.c_str(),
                     problem.column.empty() ? "" : ": ", problem.reason.c_str());
    // A file in anything but UTF-8 says how it was read.
    const bool utf8 = encoding.isEmpty() || encoding == u"UTF-8";
    // The encoding is named only when it is neither empty nor UTF-8, e.g. "3 problems in a.csv,
    // read as GB18030; the catalogue is unchanged".
    std::fprintf(stderr, "catalogue-server: %zu problem%s in %s%s%s; the catalogue is unchanged\n",
                 problems.size(), problems.size() == 1 ? "" : "s", qPrintable(path),
                 utf8 ? "" : ", read as ", utf8 ? "" : qPrintable(encoding));
    return true;
}

void tellNotices(const QString& path, const std::vector<std::string>& notices) {
    for (const std::string& notice : notices)
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), notice.c_str());
}

// The file's products, or none when it cannot be read or has problems.
std::optional<CatalogueCsv::Listing> soundListing(const QString& path) {
    std::optional<CatalogueCsv::Listing> listing = listingOf(path);
    // A file with problems stops here, before any store is read or written; notices are told only
    // for a listing that has no problems.
    if (!listing || toldProblems(path, listing->problems, listing->encoding))
        return std::nullopt;
    tellNotices(path, listing->notices);
    return listing;
}

// Unlike the problem summary, this names UTF-8 too; only an empty encoding adds nothing to the
// line.
std::string readAs(const QString& encoding) {
    return encoding.isEmpty() ? std::string() : ", read as " + encoding.toStdString();
}

} // namespace

// The callback's outcome comes back through the captured problems, change, shrinks and counts,
// because the result of store.Write is not used.
int CatalogueImport::Import(CatalogueDatabase& store, const QString& path, const Options& options) {
    const std::optional<CatalogueCsv::Listing> listing = soundListing(path);
    if (!listing)
        return 1;
    std::vector<CatalogueCsv::Problem> problems;
    std::optional<CatalogueChange> change;
    bool shrinks = false;
    std::size_t brands = 0;
    std::size_t types = 0;
    store.Write(
        [&](const std::optional<CatalogueContents>& current) -> std::optional<CatalogueContents> {
            // Numbering inside the write uses the same current contents that the returned
            // catalogue replaces, so the IDs it keeps are those of the catalogue being replaced.
            CatalogueCsv::Numbering numbering = CatalogueCsv::Numbered(listing->products, current);
            if (!numbering.problems.empty()) {
                problems = std::move(numbering.problems);
                return std::nullopt;
            }
            change = CatalogueChange::Between(current, numbering.contents);
            // Shrinks decides what counts as a shrink, which the messages give as more than a
            // fifth of the products; the option only decides whether that blocks the import.
            shrinks = change->Shrinks() && !options.allowShrink;
            if (shrinks)
                return std::nullopt;
            // The counts are taken before the contents are moved out into the return value.
            brands = numbering.contents.brands.size();
            types = numbering.contents.types.size();
            return std::move(numbering.contents);
        });
    // problems is filled only when numbering found clashing IDs, so on the other paths this prints
    // nothing and goes on.
    if (toldProblems(path, problems, listing->encoding))
        return 1;
    // shrinks is only ever set after Between has run, so change is set whenever this branch is
    // taken.
    if (shrinks) {
        std::fprintf(stderr,
                     "catalogue-server: %s would remove %lld of the %lld products; the catalogue "
                     "is unchanged. --check %s lists what would change; --allow-shrink imports "
                     "it all the same\n",
                     qPrintable(path), static_cast<long long>(change->removed),
                     static_cast<long long>(change->products), qPrintable(path));
        return 1;
    }
    tellNotices(path, change->nearNames);
    // The product count is the listing's, while brands and types are counted in the numbered
    // contents.
    std::printf("catalogue-server: imported %zu products of %zu brands and %zu types from %s%s\n"
                "catalogue-server: %s\n",
                listing->products.size(), brands, types, qPrintable(QFileInfo(path).fileName()),
                readAs(listing->encoding).c_str(), change->Summary().c_str());
    return 0;
}

int CatalogueImport::Check(CatalogueDatabase* store, const QString& path) {
    const std::optional<CatalogueCsv::Listing> listing = soundListing(path);
    if (!listing)
        return 1;
    // Without a store, or when the store holds no catalogue, the file is numbered and compared
    // against no catalogue at all.
    const std::optional<CatalogueContents> current = store ? store->Read() : std::nullopt;
    const CatalogueCsv::Numbering numbering = CatalogueCsv::Numbered(listing->products, current);
    if (toldProblems(path, numbering.problems, listing->encoding))
        return 1;
    const CatalogueChange change =
        CatalogueChange::Between(current, numbering.contents, [](const std::string& difference) {
            std::printf("%s\n", difference.c_str());
        });
    tellNotices(path, change.nearNames);
    // A shrink is only mentioned here and the exit code is still 0, since nothing is written.
    std::printf("catalogue-server: checked %s%s: %s; nothing written%s\n",
                qPrintable(QFileInfo(path).fileName()), readAs(listing->encoding).c_str(),
                change.Summary().c_str(),
                change.Shrinks() ? "; it removes more than a fifth of the products, which an "
                                   "import does only with --allow-shrink"
                                 : "");
    return 0;
}
