#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The makers' spellings of designation suffixes: a line per suffix, each
// with the spellings that mean it ("2RS", "2RS1", "LLU", "DD", ...) and the
// one they are all read as, the first. Clearance and tolerance classes, and
// such variants of a bearing as a lubrication groove (W33), may stand
// anywhere among the suffixes written beside them ("6205 C3 2RS" is
// "6205-2RS/C3"): they are read after those, in the table's order.
class SuffixTable {
public:
    struct Suffix {
        std::u16string spelling; // lower case
        std::u16string readAs;   // lower case
        // Where a suffix that may stand anywhere is read: its line, counted
        // from 1; 0 for a suffix read where it stands.
        std::size_t movedTo = 0;
    };
    struct Problem {
        qsizetype line;
        QString reason;
    };

    // Seals, shields, snap rings, contact angles, clearance and precision as
    // makers write them.
    static SuffixTable BuiltIn();

    // Reads a suffix file over this table: a line of the file that names a
    // spelling of a suffix the table has adds its other spellings to that
    // suffix, any other line is a suffix of its own, and "@replace" before
    // the first line drops the table's own suffixes. Every bad line is told;
    // with any, the table is as it was.
    std::vector<Problem> Read(QByteArrayView file);

    // The longest spelling at the start of `text` (lower case); null when no
    // spelling starts it. Costs a lookup per length of spelling, however
    // many the table has.
    const Suffix* LongestAt(std::u16string_view text) const;
    // Whether `a` is read before `b` where both could be: the longer, or
    // the one of the earlier line.
    bool Before(const Suffix& a, const Suffix& b) const { return &a < &b; }

    bool operator==(const SuffixTable& other) const { return lines_ == other.lines_; }

private:
    struct Line {
        std::vector<std::u16string> spellings; // the first is what they mean
        bool anywhere = false;                 // a variant: clearance, tolerance, ...
        bool operator==(const Line&) const = default;
    };
    struct SpellingHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view spelling) const {
            return std::hash<std::u16string_view>()(spelling);
        }
    };
    // Each spelling with where it stands: a line, a place.
    using LineOf = std::unordered_map<std::u16string, std::size_t, SpellingHash, std::equal_to<>>;

    // Adds a file's line to `lines`, whose spellings `lineOf` holds; why it
    // cannot be added, or empty.
    static QString add(Line suffix, std::vector<Line>& lines, LineOf& lineOf);
    // The spellings, longest first, for reading a suffix.
    void orderSpellings();

    std::vector<Line> lines_;
    // Every spelling, longest first, then by line.
    std::vector<Suffix> suffixes_;
    // Where each spelling stands in suffixes_.
    LineOf bySpelling_;
    std::size_t longest_ = 0;
};

// The everyday spellings of bearing series: a line per series, the series
// first, then the spellings that mean it ("618 68": 6800 is 61800). A basic
// number that is a spelling and a two-digit bore code is read as the series
// and that code. Read from a file of the suffix file's form.
class SeriesTable {
public:
    // 68 and 69 for 618 and 619.
    static SeriesTable BuiltIn();

    // Reads a file over this table, as SuffixTable::Read does: spellings of
    // one to four digits, each line a series and at least one spelling.
    std::vector<SuffixTable::Problem> Read(QByteArrayView file);

    // The series `digits` spell; empty when they spell none.
    std::u16string_view SeriesOf(std::u16string_view digits) const;

    bool operator==(const SeriesTable& other) const { return lines_ == other.lines_; }

private:
    std::vector<std::vector<std::u16string>> lines_; // the series first
    // Each everyday spelling with its line.
    std::unordered_map<std::u16string, std::size_t> lineOf_;
};

// How the service reads a designation, typed or as a catalogue lists it, so
// that the spellings buyers write find the same bearings: ASCII letter case
// and full-width forms are taken as one; spaces, hyphens, dots, underscores
// and brackets are ignored, and so are Chinese words beside a designation
// ("6205-2RS轴承"); a slash is ignored but between two digits ("60/22" stays
// apart from "6022", while "6205/2RS" is "6205-2RS"); the suffixes after the
// basic number are read by the suffix table ("6205ZZ" is "6205-2Z"), and a
// series by its everyday spellings ("6900ZZ" is "61900-2Z").
//
// A designation becomes a key, or two where it reads two ways ("62052RU":
// 6205 with 2RU, or 62052 with RU): the basic number, then each suffix
// after a '-'. Two designations are the same where their keys are equal. A
// typed one begins a listed one where its key begins the listed key, and,
// when it ends with a whole suffix ("6205Z"), the listed key goes on with a
// suffix of its own there, if at all: 6205-Z/C3, never 6205ZZ.
class DesignationRule {
public:
    static constexpr std::size_t MaxReadings = 2;
    // Between the basic number and a suffix, and between suffixes.
    static constexpr char SuffixMark = '-';

    // The keys of one designation, in UTF-8; a key's bytes order as its
    // characters do.
    struct Keys {
        std::string key[MaxReadings];
        // Whether the key ends with a whole suffix rather than within a
        // basic number or a word the table does not know.
        bool endsWithSuffix[MaxReadings] = {};
        std::size_t count = 0;
        std::string_view operator[](std::size_t i) const { return key[i]; }
        bool anyEndsWithSuffix() const {
            for (std::size_t i = 0; i < count; ++i) {
                if (endsWithSuffix[i])
                    return true;
            }
            return false;
        }
    };

    DesignationRule()
        : DesignationRule(SuffixTable::BuiltIn()) {}
    explicit DesignationRule(SuffixTable suffixes, SeriesTable series = SeriesTable::BuiltIn())
        : suffixes_(std::move(suffixes))
        , series_(std::move(series)) {}

    // `keys` is reused, so that reading many designations allocates little.
    void Read(QStringView designation, Keys& keys) const;
    Keys Read(QStringView designation) const {
        Keys keys;
        read(designation, keys, nullptr);
        return keys;
    }
    // The keys of the bearing without its variant suffixes ("6312-2RS" of
    // "6312-2RS/C3"), and those suffixes in upper case; no keys where it has
    // none.
    struct Base {
        Keys keys;
        QStringList variants;
    };
    Base ReadBase(QStringView designation) const;

    // Whether the typed key `typed` begins the listed key `listed`.
    static bool Begins(std::string_view typed, bool endsWithSuffix, std::string_view listed) {
        return listed.starts_with(typed)
               && (!endsWithSuffix || listed.size() == typed.size()
                   || listed[typed.size()] == SuffixMark);
    }

private:
    // Reads `designation` into `keys`; with `variants`, leaves variant
    // suffixes out and gathers them there.
    void read(QStringView designation, Keys& keys, QStringList* variants) const;
    // A basic number, its digits from `digits` to `basicEnd`, and the
    // suffixes after it as one key; whether it ends with a whole suffix.
    bool writeKey(std::u16string_view compact, std::size_t digits, std::size_t basicEnd,
                  std::string& key, QStringList* variants) const;
    // Whether a slash before `rest` stands before a suffix ("6205/2RS")
    // rather than within a bore code ("60/22").
    bool suffixAfterSlash(QStringView rest) const;

    SuffixTable suffixes_;
    SeriesTable series_;
};
