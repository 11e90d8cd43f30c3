/*
 * Turns bearing designations into comparable keys, using a table of suffix spellings and a table
 * of series spellings, each built in or read from a file. Both tables read files through
 * forEachLine, working on copies that replace their state only when no line was bad; SuffixTable
 * then flattens its lines into a longest-first list with a hash lookup that LongestAt queries.
 * DesignationRule::read folds the text, drops separators into a compact form, finds where the
 * basic number ends and calls writeKey once or twice; writeKey rewrites an everyday series
 * spelling and reads the suffixes, holding clearance and tolerance back until an unread part or
 * the end.
 */
#include "DesignationRule.h"

#include "model/QuotedText.h"
#include "protocol/AsciiFold.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each suffix as makers write it; the first spelling of a line is what the
// others mean.
constexpr struct {
    // Spellings parted by single spaces; BuiltIn splits on that space, and the first becomes what
    // the others are read as.
    const char16_t* spellings;
    // True for suffixes that are written after the other suffixes whatever their place;
    // orderSpellings gives them a nonzero movedTo.
    bool anywhere;
} BuiltInSuffixes[] = {
    // two contact seals; one
    {u"2RS 2RS1 2RSH 2RSR DD DDU LLU 2RU", false},
    {u"RS RS1 RSH RSR DU LU", false},
    // two non-contact seals; one
    {u"2RZ VV LLB", false},
    {u"RZ V LB", false},
    // two shields; one
    {u"2Z ZZ 2ZR", false},
    {u"Z ZR", false},
    // snap ring groove; with its ring
    {u"N", false},
    {u"NR", false},
    // contact angles of angular contact ball bearings: 30, 25 and 40 degrees
    {u"A", false},
    {u"AC", false},
    {u"B", false},
    // radial internal clearance
    {u"C2", true},
    {u"CN", true},
    {u"C3", true},
    {u"C4", true},
    {u"C5", true},
    // tolerance class
    {u"P0", true},
    {u"P6", true},
    {u"P5", true},
    {u"P4", true},
    // lubrication groove and holes in the outer ring
    {u"W33", true},
};

// The series and their everyday spellings.
constexpr const char16_t* BuiltInSeries[] = {u"618 68", u"619 69"};
// With the two bore code digits, only basic numbers of three to six digits are looked up in the
// series table, and a file's series spellings must fit this bound.
constexpr std::size_t MaxSeriesSpelling = 4;
// What follows a series in a basic number.
constexpr std::size_t BoreCodeDigits = 2;

// Bounds a spelling read from a file, the trailing digits read tries as the start of a suffix, and
// the characters suffixAfterSlash gathers.
constexpr std::size_t MaxSpelling = 12;

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Only lower-case ASCII letters count, so callers fold a character before testing it.
bool isLetter(char16_t c) {
    return c >= u'a' && c <= u'z';
}

// ASCII letters in lower case, full-width forms as their ASCII ones.
char16_t folded(char16_t c) {
    return FoldedAscii(AsciiOfFullWidth(c));
}

// Called on folded characters. A slash is absent because read decides by itself whether it belongs
// to a bore code.
bool isSeparator(char16_t c) {
    switch (c) {
    case u'(':
    case u')':
    case u'[':
    case u']':
    case 0x3010: // black lenticular brackets
    case 0x3011:
    case u' ':
    case u'-':
    case u'.':
    case u'_':
    case u'\t':
    case 0x00A0: // no-break space
    case 0x00B7: // middle dot
    case 0x2010: // hyphen, non-breaking hyphen, figure, en and em dash
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2212: // minus
    case 0x3002: // ideographic full stop
    case 0x30FB: // katakana middle dot
        return true;
    default:
        return false;
    }
}

// One folded unit per input unit, so positions in the result match those in the text.
std::u16string lowered(QStringView text) {
    std::u16string lower;
    lower.reserve(std::size_t(text.size()));
    for (const QChar c : text)
        lower += folded(c.unicode());
    return lower;
}

QString upper(std::u16string_view text) {
    return QStringView(text.data(), qsizetype(text.size())).toString().toUpper();
}

// Why `spelling` (lower case) can be no suffix's spelling; empty when it can.
QString whyNoSpelling(std::u16string_view spelling) {
    // Checked in order, each message starting with ": " to follow the quoted spelling: "2rs"
    // passes, "22" fails for want of a letter, and a 13-character spelling fails on length.
    if (!std::all_of(spelling.begin(), spelling.end(),
                     [](char16_t c) { return isDigit(c) || isLetter(c); }))
        return u": a spelling holds only the letters A to Z and digits"_s;
    if (!std::any_of(spelling.begin(), spelling.end(), isLetter))
        return u": a spelling needs a letter, or it would be read in basic numbers"_s;
    if (spelling.size() > MaxSpelling)
        return u": a spelling is at most %1 characters"_s.arg(MaxSpelling);
    return {};
}

void appendUtf8(std::u16string_view text, std::string& out) {
    // ASCII is copied byte for byte; anything else goes through Qt's UTF-8 conversion, whose byte
    // order follows code point order.
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
        for (const char16_t c : text)
            out += char(c);
        return;
    }
    const QByteArray utf8 = QStringView(text.data(), qsizetype(text.size())).toUtf8();
    out.append(utf8.constData(), std::size_t(utf8.size()));
}

} // namespace

namespace {

// Goes through a file of spellings a line: `line` gets each line's number
// and spellings; "@replace" before the first runs `replace`, `what` naming
// the file's lines in the message when it comes later. Comments, blank
// lines and bad directives are dealt with here.
void forEachLine(QByteArrayView file, std::vector<SuffixTable::Problem>& problems,
                 const QString& what, const std::function<void()>& replace,
                 const std::function<void(qsizetype, const QStringList&)>& line) {
    // The spellings on a line are parted by whitespace or commas.
    static const QRegularExpression between(QStringLiteral("[\\s,]+"));
    bool anyLine = false;
    // A carriage return left at a line's end is removed by trimmed below; numbers count from 1 for
    // the messages.
    const QStringList fileLines = QString::fromUtf8(file).split(u'\n');
    for (qsizetype number = 1; number <= fileLines.size(); ++number) {
        // Everything from a '#' on is a comment.
        const QString content = fileLines[number - 1].section(u'#', 0, 0).trimmed();
        if (content.isEmpty())
            continue;
        if (content.startsWith(u'@')) {
            if (content.compare(u"@replace", Qt::CaseInsensitive) != 0)
                problems.push_back({number, u"unknown directive "_s + QuotedText(content)});
            else if (anyLine)
                problems.push_back({number, u"@replace comes before the first "_s + what});
            else
                replace();
            continue;
        }
        // Only content lines count, so "@replace" may follow comments and blank lines, and may
        // even come more than once before the first line.
        anyLine = true;
        line(number, content.split(between, Qt::SkipEmptyParts));
    }
}

} // namespace

SuffixTable SuffixTable::BuiltIn() {
    SuffixTable table;
    for (const auto& [spellings, anywhere] : BuiltInSuffixes) {
        Line suffix;
        for (const QStringView spelling : QStringView(spellings).split(u' '))
            suffix.spellings.push_back(lowered(spelling));
        suffix.anywhere = anywhere;
        table.lines_.push_back(std::move(suffix));
    }
    // Builds the longest-first list and the lookup that LongestAt uses from the folded built-in
    // lines.
    table.orderSpellings();
    return table;
}

std::vector<SuffixTable::Problem> SuffixTable::Read(QByteArrayView file) {
    std::vector<Problem> problems;
    // Works on copies, so a file with any problem leaves the table as it was.
    std::vector<Line> lines = lines_;
    LineOf lineOf;
    // Seeded with the table's spellings, so a file line naming "2RS" extends that built-in suffix.
    for (std::size_t line = 0; line < lines.size(); ++line) {
        for (const std::u16string& spelling : lines[line].spellings)
            lineOf.emplace(spelling, line);
    }
    // Only spellings from this file; a spelling the table already had is no duplicate here and is
    // merged by add instead.
    std::map<std::u16string, qsizetype> listedOn; // spelling, file line
    const auto replace = [&] {
        lines.clear();
        lineOf.clear();
    };
    forEachLine(
        file, problems, u"suffix"_s, replace, [&](qsizetype number, const QStringList& spellings) {
            Line suffix;
            for (const QString& spelling : spellings) {
                const std::u16string lower = lowered(spelling);
                // A bad or repeated spelling is told and left out; the rest of the line is still
                // added so later lines are checked against it, though with any problem nothing is
                // kept.
                if (const QString wrong = whyNoSpelling(lower); !wrong.isEmpty())
                    problems.push_back({number, QuotedText(spelling) + wrong});
                else if (const auto [at, added] = listedOn.emplace(lower, number); !added)
                    problems.push_back(
                        {number, QuotedText(spelling)
                                     + u" is listed on line %1 already"_s.arg(at->second)});
                else
                    suffix.spellings.push_back(lower);
            }
            if (const QString wrong = add(std::move(suffix), lines, lineOf); !wrong.isEmpty())
                problems.push_back({number, wrong});
        });
    if (problems.empty()) {
        lines_ = std::move(lines);
        orderSpellings();
    }
    return problems;
}

// With the built-in table, a line "2RS XRS" finds 2RS on the first line and adds XRS to it; a line
// "2RS RS" finds two lines and fails, since those mean different suffixes.
QString SuffixTable::add(Line suffix, std::vector<Line>& lines, LineOf& lineOf) {
    // A line that names a spelling of a suffix the table has adds its others
    // to that suffix; otherwise it is a suffix of its own.
    std::optional<std::size_t> known;
    const std::u16string* knownBy = nullptr;
    for (const std::u16string& spelling : suffix.spellings) {
        const auto line = lineOf.find(spelling);
        // The comparison with the optional holds only when known already names that line, so
        // spellings of the known line are passed over.
        if (line == lineOf.end() || line->second == known)
            continue;
        if (known)
            return QuotedText(upper(*knownBy)) + u" is a spelling of "_s
                   + upper(lines[*known].spellings.front()) + u" and "_s
                   + QuotedText(upper(spelling)) + u" of "_s
                   + upper(lines[line->second].spellings.front())
                   + u"; a line lists one suffix's spellings"_s;
        known = line->second;
        knownBy = &spelling;
    }
    const std::size_t into = known.value_or(lines.size());
    if (!known) {
        // Every spelling of the line was bad, so there is nothing to add.
        if (suffix.spellings.empty())
            return {};
        lines.emplace_back();
    }
    for (std::u16string& spelling : suffix.spellings) {
        // Spellings already recorded are skipped; for a new line the first spelling left becomes
        // what the others are read as.
        if (lineOf.emplace(spelling, into).second)
            lines[into].spellings.push_back(std::move(spelling));
    }
    return {};
}

void SuffixTable::orderSpellings() {
    suffixes_.clear();
    for (std::size_t line = 0; line < lines_.size(); ++line) {
        for (const std::u16string& spelling : lines_[line].spellings)
            suffixes_.push_back(
                {spelling, lines_[line].spellings.front(), lines_[line].anywhere ? line + 1 : 0});
    }
    // The stable sort keeps line order among spellings of one length, so an earlier place in
    // suffixes_ means longer or from an earlier line, which is what Before compares.
    std::stable_sort(suffixes_.begin(), suffixes_.end(), [](const Suffix& a, const Suffix& b) {
        return a.spelling.size() > b.spelling.size();
    });
    bySpelling_.clear();
    longest_ = 0;
    for (std::size_t i = 0; i < suffixes_.size(); ++i) {
        // Indices are taken after sorting, so they point at the sorted entries; longest_ caps the
        // lengths LongestAt tries.
        bySpelling_.emplace(suffixes_[i].spelling, i);
        longest_ = std::max(longest_, suffixes_[i].spelling.size());
    }
}

const SuffixTable::Suffix* SuffixTable::LongestAt(std::u16string_view text) const {
    // Tries lengths from the longest down; the transparent hash finds a substring view without
    // building a string. For "2rsc3" it tries "2rsc", then finds "2rs".
    for (std::size_t length = std::min(longest_, text.size()); length > 0; --length) {
        if (const auto found = bySpelling_.find(text.substr(0, length)); found != bySpelling_.end())
            return &suffixes_[found->second];
    }
    return nullptr;
}

SeriesTable SeriesTable::BuiltIn() {
    SeriesTable table;
    for (const char16_t* line : BuiltInSeries) {
        std::vector<std::u16string>& series = table.lines_.emplace_back();
        for (const QStringView spelling : QStringView(line).split(u' '))
            series.push_back(lowered(spelling));
    }
    for (std::size_t line = 0; line < table.lines_.size(); ++line) {
        for (std::size_t i = 1; i < table.lines_[line].size(); ++i)
            table.lineOf_.emplace(table.lines_[line][i], line);
    }
    return table;
}

std::vector<SuffixTable::Problem> SeriesTable::Read(QByteArrayView file) {
    std::vector<SuffixTable::Problem> problems;
    std::vector<std::vector<std::u16string>> lines = lines_;
    std::unordered_map<std::u16string, std::size_t> lineOf = lineOf_;
    const auto replace = [&] {
        lines.clear();
        lineOf.clear();
    };
    forEachLine(
        file, problems, u"series"_s, replace, [&](qsizetype number, const QStringList& spellings) {
            // Counted before the spellings are checked.
            if (spellings.size() < 2) {
                problems.push_back({number, u"a series needs at least one spelling after it"_s});
                return;
            }
            std::vector<std::u16string> series;
            for (const QString& spelling : spellings) {
                const std::u16string digits = lowered(spelling);
                // Checked after folding, so full-width digits are accepted.
                if (digits.size() > MaxSeriesSpelling
                    || !std::all_of(digits.begin(), digits.end(), isDigit))
                    problems.push_back(
                        {number, QuotedText(spelling) + u": a series is one to four digits"_s});
                else
                    series.push_back(digits);
            }
            // The series itself, first on the line, is not registered; only everyday spellings
            // must be unique across lines.
            for (std::size_t i = 1; i < series.size(); ++i) {
                if (!lineOf.emplace(series[i], lines.size()).second)
                    problems.push_back({number, QuotedText(QStringView(series[i].data(),
                                                                       qsizetype(series[i].size())))
                                                    + u" spells a series already"_s});
            }
            lines.push_back(std::move(series));
        });
    if (problems.empty()) {
        lines_ = std::move(lines);
        lineOf_ = std::move(lineOf);
    }
    return problems;
}

std::u16string_view SeriesTable::SeriesOf(std::u16string_view digits) const {
    // lineOf_ has no transparent lookup, so the digits are copied into a string; the result views
    // lines_ and lasts while the table is unchanged.
    const auto found = lineOf_.find(std::u16string(digits));
    return found == lineOf_.end() ? std::u16string_view() : lines_[found->second].front();
}

void DesignationRule::Read(QStringView designation, Keys& keys) const {
    read(designation, keys, nullptr);
}

DesignationRule::Base DesignationRule::ReadBase(QStringView designation) const {
    Base base;
    read(designation, base.keys, &base.variants);
    // A designation without a variant suffix gives no keys. "6312-2RS/C3" gives the key "6312-2rs"
    // and the variant "C3".
    if (base.variants.isEmpty())
        base.keys.count = 0;
    return base;
}

void DesignationRule::read(QStringView designation, Keys& keys, QStringList* variants) const {
    // Chinese words beside a designation ("轴承") are no part of it; a text
    // of nothing else is read as it stands.
    const bool hanSeparates = std::any_of(designation.begin(), designation.end(), [](QChar c) {
        const char16_t f = folded(c.unicode());
        return isDigit(f) || isLetter(f);
    });
    const auto separates = [hanSeparates](QChar c) {
        return isSeparator(folded(c.unicode()))
               || (hanSeparates && c.unicode() >= 0x2E80 // where CJK begins
                   && QChar::script(c.unicode()) == QChar::Script_Han);
    };
    // The designation folded, without its separators; where a separator
    // stood before a character, the basic number ends.
    thread_local std::u16string compact;
    // Parallel to compact: true where a separator or a dropped slash stood before that character.
    thread_local std::vector<bool> separated;
    compact.clear();
    separated.clear();
    bool pending = false;
    for (qsizetype i = 0; i < designation.size(); ++i) {
        if (separates(designation[i])) {
            pending = true;
            continue;
        }
        const char16_t c = folded(designation[i].unicode());
        if (c == u'/') {
            qsizetype next = i + 1;
            while (next < designation.size() && separates(designation[next]))
                ++next;
            // A slash is kept only between a digit and a digit after any separators, unless a
            // suffix starting with a digit follows: "60/22" keeps it, "6205/2RS" does not.
            const bool inBoreCode = !compact.empty() && isDigit(compact.back())
                                    && next < designation.size()
                                    && isDigit(folded(designation[next].unicode()))
                                    && !suffixAfterSlash(designation.sliced(next));
            if (!inBoreCode) {
                pending = true;
                continue;
            }
            compact += c;
            separated.push_back(false);
            pending = false;
            // Skips the separators after a kept slash so they do not break the basic number.
            i = next - 1;
            continue;
        }
        compact += c;
        separated.push_back(pending);
        pending = false;
    }

    keys.count = 0;
    const std::u16string_view text = compact;
    // Letters before the first digit stay in front of the basic number in the key.
    const auto first = std::find_if(text.begin(), text.end(), isDigit);
    const std::size_t start = std::size_t(first - text.begin());
    const auto add = [&](std::size_t basicEnd) {
        keys.endsWithSuffix[keys.count] =
            writeKey(compact, start, basicEnd, keys.key[keys.count], variants);
        ++keys.count;
    };
    // With no digit, the whole compact text is one key and nothing is read as a suffix.
    if (first == text.end()) {
        add(text.size());
        return;
    }
    std::size_t end = start + 1;
    // The basic number runs over digits and kept slashes until a character that a separator stood
    // before.
    while (end < text.size() && (isDigit(text[end]) || text[end] == u'/') && !separated[end])
        ++end;
    add(end);
    // A separator after the basic number leaves a single reading.
    if (end == text.size() || separated[end])
        return;
    // Letters right after the digits: the last digits may begin the suffix,
    // the longest that one does.
    const SuffixTable::Suffix* longest = nullptr;
    std::size_t itsDigits = 0;
    // Tries the last one up to all but one digit as a suffix's start. For "62052RU" the first key
    // is "62052-ru"; with one digit, "2ru" spells 2RS, so the second key is "6205-2rs".
    for (std::size_t digits = 1; digits < end - start && digits < MaxSpelling; ++digits) {
        const SuffixTable::Suffix* suffix = suffixes_.LongestAt(text.substr(end - digits));
        // Before keeps the longer spelling, or on a tie the one from the earlier line.
        if (suffix && (!longest || suffixes_.Before(*suffix, *longest))) {
            longest = suffix;
            itsDigits = digits;
        }
    }
    if (longest)
        add(end - itsDigits);
}

bool DesignationRule::suffixAfterSlash(QStringView rest) const {
    std::u16string start;
    // Gathers folded digits and letters up to the first other character, bounded near MaxSpelling.
    for (qsizetype i = 0; i < rest.size() && start.size() <= MaxSpelling; ++i) {
        const char16_t c = folded(rest[i].unicode());
        if (!isDigit(c) && !isLetter(c))
            break;
        start += c;
    }
    const SuffixTable::Suffix* found = suffixes_.LongestAt(start);
    // A spelling found there counts only if it starts with a digit, as 2RS does; otherwise the
    // digits belong to a bore code.
    return found && isDigit(found->spelling.front());
}

bool DesignationRule::writeKey(std::u16string_view compact, std::size_t digits,
                               std::size_t basicEnd, std::string& key,
                               QStringList* variants) const {
    key.clear();
    // A series spelt as people say it, before its bore code.
    const std::u16string_view series =
        digits + BoreCodeDigits < basicEnd
                && basicEnd - digits <= MaxSeriesSpelling + BoreCodeDigits
            ? series_.SeriesOf(compact.substr(digits, basicEnd - BoreCodeDigits - digits))
            : std::u16string_view();
    // "6900ZZ" has the basic number 6900; "69" spells 619, so the key begins "61900", and ZZ read
    // as 2Z makes "61900-2z".
    if (series.empty()) {
        appendUtf8(compact.substr(0, basicEnd), key);
    } else {
        appendUtf8(compact.substr(0, digits), key);
        appendUtf8(series, key);
        appendUtf8(compact.substr(basicEnd - BoreCodeDigits, BoreCodeDigits), key);
    }
    std::u16string_view suffix = compact.substr(basicEnd);
    bool endsWithSuffix = false;
    // Clearance and tolerance go after the suffixes written beside them,
    // whatever their place among those.
    thread_local std::vector<const SuffixTable::Suffix*> moved;
    // Held here until an unread part or the end; sorting by movedTo makes "6205 P6 C3" end
    // "-c3-p6".
    moved.clear();
    const auto writeMoved = [&] {
        std::stable_sort(moved.begin(), moved.end(),
                         [](const SuffixTable::Suffix* a, const SuffixTable::Suffix* b) {
                             return a->movedTo < b->movedTo;
                         });
        for (const SuffixTable::Suffix* last : moved) {
            // With variants, ReadBase gathers each moved suffix once in upper case and leaves it
            // out of the key.
            if (variants) {
                const QString variant = upper(last->readAs);
                if (!variants->contains(variant))
                    variants->append(variant);
                continue;
            }
            key += SuffixMark;
            appendUtf8(last->readAs, key);
            endsWithSuffix = true;
        }
        moved.clear();
    };
    bool inWord = false; // within letters that no spelling began
    bool inPart = false; // within characters that no spelling read
    while (!suffix.empty()) {
        // Within a word only a variant is read ("CAW33" is CA and W33), so
        // that no seal is read in a word of letters ("HV").
        const SuffixTable::Suffix* found = suffixes_.LongestAt(suffix);
        // In the word "hv", V spells RZ but starts at a letter within the word, so it is dropped
        // and written as it stands.
        if (found && inWord && isLetter(suffix.front()) && found->movedTo == 0)
            found = nullptr;
        if (found) {
            suffix.remove_prefix(found->spelling.size());
            inWord = false;
            inPart = false;
            if (found->movedTo != 0) {
                moved.push_back(found);
                continue;
            }
            key += SuffixMark;
            appendUtf8(found->readAs, key);
            endsWithSuffix = true;
            continue;
        }
        // Moved suffixes waiting so far go before an unread part, and one '-' opens the part,
        // which runs until a spelling is read.
        if (!inPart) {
            writeMoved();
            key += SuffixMark;
        }
        inPart = true;
        inWord = isLetter(suffix.front());
        // A surrogate pair is copied whole so appendUtf8 converts a complete character.
        const std::size_t units =
            QChar::isHighSurrogate(suffix.front()) && suffix.size() > 1 ? 2 : 1;
        appendUtf8(suffix.substr(0, units), key);
        suffix.remove_prefix(units);
        endsWithSuffix = false;
    }
    // Moved suffixes left at the end follow the last suffix read.
    writeMoved();
    return endsWithSuffix;
}
