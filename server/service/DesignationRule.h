#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

// The makers' spellings of designation suffixes: a line per suffix, each
// with the spellings that mean it ("2RS", "2RS1", "LLU", "DD", ...) and the
// one they are all read as, the first.
class SuffixTable {
public:
    struct Suffix {
        std::u16string spelling; // lower case
        std::u16string readAs;   // lower case
    };
    struct Problem {
        qsizetype line;
        QString reason;
    };

    // Seals, shields, snap rings, clearance and precision as makers write them.
    static SuffixTable BuiltIn();

    // Reads a suffix file over this table: a line of the file that names a
    // spelling of a suffix the table has adds its other spellings to that
    // suffix, any other line is a suffix of its own, and "@replace" before
    // the first line drops the table's own suffixes. Every bad line is told;
    // with any, the table is as it was.
    std::vector<Problem> Read(QByteArrayView file);

    // The longest spelling at the start of `text` (lower case); null when no
    // spelling starts it.
    const Suffix* LongestAt(std::u16string_view text) const;
    // The spellings that begin with a digit ("2RS"): the end of a basic
    // number may be their start.
    const std::vector<Suffix>& withLeadingDigits() const { return withLeadingDigits_; }

    bool operator==(const SuffixTable& other) const { return lines_ == other.lines_; }

private:
    struct Line {
        std::vector<std::u16string> spellings; // the first is what they mean
        bool operator==(const Line&) const = default;
    };
    // Adds a file's line to `lines`; why it cannot be added, or empty.
    static QString add(Line suffix, std::vector<Line>& lines);
    // The spellings, longest first, for reading a suffix.
    void orderSpellings();

    std::vector<Line> lines_;
    // Every spelling, longest first.
    std::vector<Suffix> suffixes_;
    std::vector<Suffix> withLeadingDigits_;
};

// How the service reads a designation, typed or as a catalogue lists it, so
// that the spellings buyers write find the same bearings: ASCII letter case
// and full-width forms are taken as one; spaces, hyphens, dots and
// underscores are ignored, and so is a slash but between two digits ("60/22"
// stays apart from "6022"); the suffix after the basic number is read by
// the suffix table ("6205ZZ" is "6205-2Z"). A designation becomes a key,
// or two where it reads two ways ("62052RU": 6205 with 2RU, or 62052 with
// RU); two designations match where a key of one begins a key of the other.
class DesignationRule {
public:
    static constexpr std::size_t MaxReadings = 2;
    // The keys of one designation, in UTF-8; a key's bytes order as its
    // characters do.
    struct Keys {
        std::string key[MaxReadings];
        std::size_t count = 0;
        std::string_view operator[](std::size_t i) const { return key[i]; }
    };

    DesignationRule()
        : DesignationRule(SuffixTable::BuiltIn()) {}
    explicit DesignationRule(SuffixTable suffixes)
        : suffixes_(std::move(suffixes)) {}

    // `keys` is reused, so that reading many designations allocates little.
    void Read(QStringView designation, Keys& keys) const;
    Keys Read(QStringView designation) const {
        Keys keys;
        Read(designation, keys);
        return keys;
    }

private:
    // A basic number and the suffix after it as one key.
    void writeKey(std::u16string_view compact, std::size_t basicEnd, std::string& key) const;

    SuffixTable suffixes_;
};
