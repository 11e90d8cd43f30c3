/*
 * Turns a request target and an optional POST body into a ServiceResponse. Handle first checks the
 * target's length and path, then checks the percent-encoding and UTF-8 of the whole query once. It
 * then dispatches on parameter T: to the cached code lists and search template, to a filtered
 * search written by the SearchResultWriter, to a product sheet with its equivalents, or to
 * findList for a posted list. The index, writer and cached responses are const and built in the
 * constructor, so Handle keeps no state between calls beyond thread_local decoding buffers.
 */
#include "CatalogueService.h"

#include "ListAnswer.h"
#include "protocol/CodeListText.h"
#include "protocol/GridTable.h"
#include "protocol/NumberRule.h"
#include "protocol/Service.h"
#include "sheet/ProductPage.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace {

const char* const PlainText = "text/plain; charset=utf-8";

ServiceResponse text(int status, const QString& body) {
    return {status, PlainText, body.toUtf8()};
}

ServiceResponse error(int status, const QByteArray& message) {
    return {status, PlainText, message + '\n'};
}

// The value of one hexadecimal digit of either case, or -1 for any other byte.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends `raw` percent-decoded, "+" as a space; false for a malformed
// escape.
bool appendDecoded(std::string_view raw, std::string& out) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // A '%' followed by fewer than two hex digits fails, as in a trailing "%4", because
            // the missing digit reads as -1.
            const int high = i + 1 < raw.size() ? hexValue(raw[i + 1]) : -1;
            const int low = i + 2 < raw.size() ? hexValue(raw[i + 2]) : -1;
            if (high < 0 || low < 0)
                return false;
            // "%41" gives 4 * 16 + 1 = 65; the index then skips the two digits.
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

// A request's query, read where it stands: a parameter's value is decoded
// when it is asked for, and the first of several with one name counts.
class Request {
public:
    // Nothing for a query with a malformed escape, or bytes that are not
    // UTF-8, anywhere in it.
    static std::optional<Request> Of(std::string_view query) {
        // The thread_local buffer lets concurrent calls decode without sharing, and it keeps its
        // allocation from one request to the next.
        thread_local std::string decoded;
        decoded.clear();
        for (std::string_view rest = query; !rest.empty();) {
            const std::size_t amp = rest.find('&');
            // Each pair is decoded with its '=' left in place, only to check its escapes; Request
            // keeps the raw query.
            if (!appendDecoded(rest.substr(0, amp), decoded))
                return std::nullopt;
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        }
        // The decoded text of all the pairs together is checked as UTF-8.
        if (!QByteArrayView(decoded.data(), qsizetype(decoded.size())).isValidUtf8())
            return std::nullopt;
        // The Request views `query`, so it must not outlive the target that Handle was given.
        return Request(query);
    }

    bool has(QStringView name) const { return raw(name).has_value(); }
    // Empty when the request has no such parameter.
    QString value(QStringView name) const {
        const std::optional<std::string_view> found = raw(name);
        if (!found)
            return {};
        thread_local std::string decoded;
        decoded.clear();
        // Of has already checked every escape, so the result is not needed here.
        appendDecoded(*found, decoded);
        return QString::fromUtf8(decoded.data(), qsizetype(decoded.size()));
    }

private:
    explicit Request(std::string_view query)
        : query_(query) {}

    // The undecoded value of the first parameter named `name`.
    std::optional<std::string_view> raw(QStringView name) const {
        // A name is decoded only when it holds '%' or '+', so plain names are compared where they
        // stand.
        thread_local std::string decodedName;
        for (std::string_view rest = query_; !rest.empty();) {
            const std::size_t amp = rest.find('&');
            const std::string_view pair = rest.substr(0, amp);
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
            // Empty pairs, as in "a=1&&b=2", are skipped.
            if (pair.empty())
                continue;
            // A pair without '=' counts as present with an empty value, so has() is true for a
            // bare "T".
            const std::size_t equals = pair.find('=');
            std::string_view pairName = pair.substr(0, equals);
            if (pairName.find_first_of("%+") != std::string_view::npos) {
                decodedName.clear();
                appendDecoded(pairName, decodedName);
                pairName = decodedName;
            }
            // Compares bytes with UTF-16 code units one to one, so only names whose characters
            // each fit in one byte can match.
            if (std::equal(pairName.begin(), pairName.end(), name.begin(), name.end(),
                           [](char byte, QChar c) { return c.unicode() == uchar(byte); }))
                return equals == std::string_view::npos ? std::string_view()
                                                        : pair.substr(equals + 1);
        }
        return std::nullopt;
    }

    std::string_view query_;
};

// A positive decimal ID of at most nine digits.
std::optional<int> idOf(const QString& text) {
    // At most nine digits keeps the value below 1,000,000,000, inside int, so the loop cannot
    // overflow; a sign, a space or empty text is refused.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// "All" (any), or a brand or type ID.
struct Choice {
    bool valid = false;
    std::optional<int> id;
};

Choice choiceOf(const QString& text) {
    // Only the exact text "All" means any.
    if (text == u"All")
        return {true, std::nullopt};
    const std::optional<int> id = idOf(text);
    // A choice that is not valid carries no ID; callers check valid first.
    return {id.has_value(), id};
}

std::optional<double> dimensionOf(QString text) {
    // Clients write the decimal separator of their locale.
    text.replace(u',', u'.');
    return NumberRule::Parse(text, u".");
}

template <typename Entry>
ServiceResponse codeList(const std::vector<Entry>& entries) {
    QString body;
    for (const Entry& entry : entries) {
        // Each entry becomes "id=name" passed to CodeListText::Quoted, and each line is ended by
        // CRLF.
        body += CodeListText::Quoted(QString::number(entry.id) + u'=' + entry.name);
        body += u"\r\n";
    }
    return text(200, body);
}

} // namespace

// The code lists and the template are encoded once here, so those operations return a stored
// response.
CatalogueService::CatalogueService(CatalogueContents contents, const ServiceOptions& options)
    : index_(std::move(contents), options.designations)
    , writer_(index_)
    , maxRows_(options.maxRows)
    , brands_(codeList(index_.brands()))
    , types_(codeList(index_.types()))
    , searchTemplate_(text(200, Protocol::SearchTemplate())) {}

ServiceResponse CatalogueService::Handle(std::string_view target,
                                         std::optional<std::string_view> posted) const {
    // The length check comes before any parsing, so an overlong target is refused without further
    // work.
    if (target.size() > MaxTargetLength)
        return error(414, "request too long");
    const std::size_t question = target.find('?');
    // Any path other than Protocol::PagePath gets 404, whatever its query.
    if (target.substr(0, question) != Protocol::PagePath)
        return error(404, "not found");
    // A target without '?' parses as an empty query, which then fails for lack of T.
    const std::optional<Request> parsed = Request::Of(
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1));
    if (!parsed)
        return error(400, "malformed percent-encoding");
    const Request& request = *parsed;
    namespace Operations = Protocol::Operations;
    if (!request.has(Protocol::Operation))
        return error(400, "missing parameter T");
    const QString operation = request.value(Protocol::Operation);
    // FindList is matched before the body check, being the one operation that takes a body.
    if (operation == Operations::FindList)
        return findList(posted);
    if (posted)
        return error(400, "only FindList takes a body");
    if (operation == Operations::GetBrands)
        return brands_;
    if (operation == Operations::GetTypes)
        return types_;
    if (operation == Operations::GetSearchParam)
        return searchTemplate_;

    if (operation == Operations::Search) {
        using namespace Protocol::SearchParameters;
        // Every search parameter must be present, even when its value means any.
        for (const Protocol::SearchParameter& search : InTemplateOrder) {
            if (!request.has(search.name))
                return error(400, "missing search parameter");
        }
        const Choice brand = choiceOf(request.value(BrandId.name));
        const Choice type = choiceOf(request.value(TypeId.name));
        const auto designationKind = idOf(request.value(ModelType.name));
        const auto d = dimensionOf(request.value(InnerDia.name));
        const auto D = dimensionOf(request.value(OuterDia.name));
        const auto B = dimensionOf(request.value(Thickness.name));
        // The designation kind must be an integer from DesignationKind::Any to
        // DesignationKind::Brand inclusive; the model text itself is not checked.
        if (!brand.valid || !type.valid || !designationKind
            || *designationKind < int(Protocol::DesignationKind::Any)
            || *designationKind > int(Protocol::DesignationKind::Brand) || !d || !D || !B)
            return error(400, "malformed search parameter");
        SearchFilter filter;
        filter.brandId = brand.id;
        filter.typeId = type.id;
        filter.designationKind = Protocol::DesignationKind(*designationKind);
        filter.model = request.value(Model.name);
        filter.d = *d;
        filter.D = *D;
        filter.B = *B;
        // With a cap, the index is asked for one row past it and the writer is given the cap
        // itself; with no cap, the limit comes from GridTable::MaxRows.
        const int limit = maxRows_ > 0 ? maxRows_ + 1 : GridTable::MaxRows - 3;
        return {200, PlainText, writer_.Body(index_.search(filter, limit), maxRows_)};
    }

    if (operation == Operations::Product) {
        if (!request.has(Protocol::Parameters::ProductId))
            return error(400, "missing parameter ID");
        const auto id = idOf(request.value(Protocol::Parameters::ProductId));
        if (!id)
            return error(400, "malformed product ID");
        // idOf has already refused text that is not an ID, so an unknown ID here gets 404, not
        // 400.
        const auto record = index_.product(*id);
        if (!record)
            return error(404, "no such product");
        ProductPage::EncodedSheet sheet =
            ProductPage::Sheet(*record, index_.equivalents(record->product));
        return {200, std::move(sheet.contentType), std::move(sheet.body)};
    }
    return error(400, "unknown operation");
}

ServiceResponse CatalogueService::findList(std::optional<std::string_view> posted) const {
    namespace Lists = Protocol::Lists;
    if (!posted)
        return error(400, "FindList takes its designations in the body of a POST");
    // The size is checked on the raw bytes before any decoding; the message states the cap in KiB,
    // so 65536 bytes would read as 64.
    if (posted->size() > std::size_t(Lists::MaxBodyBytes))
        return error(413,
                     "a list is at most " + QByteArray::number(Lists::MaxBodyBytes >> 10) + " KiB");
    // A stateless decoder together with hasError reports any invalid UTF-8 anywhere in the body.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(posted->data(), qsizetype(posted->size())));
    if (utf8.hasError())
        return error(400, "the list is not UTF-8");
    QStringList designations = text.split(u'\n');
    // A final newline ends the last line instead of starting an empty one, so "a\nb\n" gives two
    // lines; an empty body still gives one empty line.
    if (text.endsWith(u'\n'))
        designations.removeLast();
    // The line cap applies after the final newline is dropped.
    if (designations.size() > Lists::MaxLines)
        return error(413, "a list holds at most " + QByteArray::number(Lists::MaxLines) + " lines");
    for (QString& designation : designations) {
        // Lines ended by CRLF lose their carriage return.
        if (designation.endsWith(u'\r'))
            designation.chop(1);
    }
    return {200, PlainText, ListAnswer::Body(index_, designations)};
}
