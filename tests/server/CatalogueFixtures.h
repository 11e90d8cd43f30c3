/*
 * Shared helpers for the server tests, which drive the catalogue server as a child process. They
 * generate a synthetic catalogue file, import it into a store, export a store back to a file, and
 * collect the server's answers to a fixed list of requests. GeneratedFile and ImportInto are meant
 * to be chained: GeneratedFile strips the IDs so that the import numbers products from 1, which
 * the product IDs in RequestsOfEveryKind assume. AnswersToEveryKind fetches RequestsOfEveryKind in
 * its order, so its result can be compared index by index with anything else keyed by that order.
 */
#pragma once

#include "support/HttpFetch.h"
#include "support/ServerProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
// returns a value; a failed open is recorded as a test failure, but the path is still returned.
inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

// A missing or unreadable file reads as an empty array, and the comparisons that follow then fail
// on it.
inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Requests of the five kinds, the searches by each criterion, for a
// catalogue imported from a file (IDs from 1).
inline std::vector<std::string> RequestsOfEveryKind() {
    // The index of each target in this vector is how the tests pair answers with requests, so its
    // order matters.
    std::vector<std::string> targets = {"/Parvik.html?T=GetBrands", "/Parvik.html?T=GetTypes",
                                        "/Parvik.html?T=GetSearchParam"};
    // Eight searches: all three dimensions, no criteria, brand with bore, type with outer
    // diameter, ModelType 2, 3 and 4 each with a model, and a decimal thickness.
    for (const char* criteria : {
             "&BrandID=All&TypeID=All&ModelType=1&Model=&InnerDia=25&OuterDia=52&Thickness=15",
             "&BrandID=All&TypeID=All&ModelType=1&Model=&InnerDia=0&OuterDia=0&Thickness=0",
             "&BrandID=2&TypeID=All&ModelType=1&Model=&InnerDia=30&OuterDia=0&Thickness=0",
             "&BrandID=All&TypeID=3&ModelType=1&Model=&InnerDia=0&OuterDia=62&Thickness=0",
             "&BrandID=All&TypeID=All&ModelType=2&Model=nu2&InnerDia=0&OuterDia=0&Thickness=0",
             "&BrandID=All&TypeID=All&ModelType=3&Model=18&InnerDia=0&OuterDia=0&Thickness=0",
             "&BrandID=All&TypeID=All&ModelType=4&Model=krv-62&InnerDia=0&OuterDia=0&Thickness=0",
             "&BrandID=All&TypeID=All&ModelType=1&Model=&InnerDia=0&OuterDia=0&Thickness=16.25",
         })
        targets.push_back(std::string("/Parvik.html?T=Search") + criteria);
    // A catalogue of 3000 products numbered from 1 holds IDs 1 to 3000, so 3001 lies past its end
    // but inside a 4000-product catalogue.
    for (const char* id : {"1", "2", "17", "250", "2999", "3000", "3001"})
        targets.push_back(std::string("/Parvik.html?T=Product&ID=") + id);
    return targets;
}

// An answer as the tests compare them: status, content type and body.
inline std::string AnswerText(int status, const std::string& contentType, const std::string& body) {
    // For example, status 200, type "text/plain" and body "x" become "200 text/plain\nx", so a
    // single string comparison covers all three parts.
    return std::to_string(status) + ' ' + contentType + '\n' + body;
}

// The answers of the server on `port` to RequestsOfEveryKind, in its order.
inline std::vector<std::string> AnswersToEveryKind(int port) {
    std::vector<std::string> answers;
    for (const std::string& target : RequestsOfEveryKind()) {
        // The server is always reached on the loopback address, so `port` must belong to a server
        // listening there.
        const Reply reply = Fetch("127.0.0.1", port, target);
        answers.push_back(
            AnswerText(reply.status, reply.contentType.toStdString(), reply.body.toStdString()));
    }
    return answers;
}

// A synthetic catalogue of `products` as a file in `dir`, without the IDs
// of its last three columns, so that a new store numbers it from 1.
inline QString GeneratedFile(const QTemporaryDir& dir, int products) {
    // Putting the count in the name keeps two generated catalogues in one dir apart, e.g.
    // generated-3000.csv and generated-4000.csv.
    const QString path = dir.filePath(QStringLiteral("generated-%1.csv").arg(products));
    const ServerRun run =
        RunCatalogueServer({QStringLiteral("--generate"), QString::number(products),
                            QStringLiteral("--export"), path});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QByteArray numbered = ReadFile(path);
    QByteArray unnumbered;
    // Each line loses its last three comma-separated fields, each search starting just before the
    // previous cut; for "a,b,c,d,e" (size 9) the cuts fall at 7, 5 and 3, which leaves "a,b".
    for (const QByteArray& line : numbered.split('\n')) {
        qsizetype end = line.size();
        for (int column = 0; column < 3 && end > 0; ++column)
            end = line.lastIndexOf(',', end - 1);
        // Splitting on '\n' leaves a CRLF line's '\r' in its last field, which is cut away with
        // it, so the CRLF ending is written back here.
        unnumbered += line.left(end) + (line.endsWith('\r') ? "\r\n" : "");
    }
    // Overwrites the export under its own name, so the returned path now holds the unnumbered
    // catalogue.
    WriteFile(dir, QFileInfo(path).fileName(), unnumbered);
    return path;
}

inline void ImportInto(const QString& target, const QString& file) {
    // `target` is whatever --db accepts, either a SQLite file path or a database name returned by
    // PostgresProcess::CreateDatabase.
    const ServerRun run =
        RunCatalogueServer({QStringLiteral("--db"), target, QStringLiteral("--import"), file});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
}

// The catalogue in `target` as its export.
inline QByteArray Exported(const QTemporaryDir& dir, const QString& target) {
    // Hashing the target keeps the exports of different stores written into one dir from
    // overwriting each other.
    const QString path = dir.filePath(QStringLiteral("export-%1.csv").arg(qHash(target)));
    const ServerRun run =
        RunCatalogueServer({QStringLiteral("--db"), target, QStringLiteral("--export"), path});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    return ReadFile(path);
}
