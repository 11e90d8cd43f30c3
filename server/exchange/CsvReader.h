#pragma once

#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

// The records of comma-separated text: a field may be quoted, with "" for a
// quote inside, and then hold commas and line breaks; lines end in LF,
// CR LF or CR. A quote inside an unquoted field is taken as it stands. A
// record of more fields, or a field of more bytes, than any catalogue's is
// an error, and what lies beyond the limit is not kept.
class CsvReader {
public:
    static constexpr std::size_t MaxFields = 1024;
    static constexpr std::size_t MaxFieldBytes = 64 * 1024;

    struct Record {
        qint64 line = 0; // where the record begins, from 1
        std::vector<std::string> fields;
        std::string error; // why the record could not be read, if it could not
    };

    explicit CsvReader(std::string_view text)
        : text_(text) {}

    // The next record; false at the end of the text.
    bool Next(Record& record);

private:
    std::string_view text_;
    std::size_t at_ = 0;
    qint64 line_ = 1;
};
