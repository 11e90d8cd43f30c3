/*
 * Tests how a running catalogue server takes up a new catalogue and what it serves when its store
 * changes, vanishes, turns unreadable or comes back. Each test imports a generated 3000-product
 * catalogue, starts a server on it, records its answers with AnswersToEveryKind, then changes the
 * store. It waits for a line on the server's error output before comparing the answers again. Load
 * sends RequestsOfEveryKind to a port repeatedly; seen(i) gives the set of answers it got to
 * request i, and these sets are checked against the before and after answers. A SQLite file is
 * reread on SIGHUP or when a failed read is retried, while for PostgreSQL no signal is sent.
 */
#include "CatalogueFixtures.h"
#include "Load.h"
#include "support/HttpFetch.h"
#include "support/NginxProcess.h"
#include "support/PostgresProcess.h"
#include "support/ServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Polls the error output until `message` appears or 60 seconds pass. The check is repeated after
// the loop, so the result depends on the output and not on which of the two conditions ended the
// loop.
bool awaitMessage(ServerProcess& server, const QByteArray& message) {
    const QDeadlineTimer deadline(60000);
    while (!server.errorOutput(100).contains(message) && !deadline.hasExpired()) {
    }
    return server.errorOutput().contains(message);
}

// A catalogue is imported into `target` while a server on it is under load:
// every answer is the old catalogue's or the new one's, and none fails.
void expectReloadUnderLoad(const QString& target, bool hangUp) {
    QTemporaryDir dir;
    // The first catalogue has 3000 products and the one imported under load has 4000, so product
    // 3001 and the searches change between them.
    ImportInto(target, GeneratedFile(dir, 3000));
    ServerProcess server({u"--quiet"_s, u"--db"_s, target});
    ASSERT_TRUE(server.started()) << server.banner().toStdString();
    // Taken before the load starts, so these are all the old catalogue's answers.
    const std::vector<std::string> before = AnswersToEveryKind(server.port());

    // awaitMore must succeed before the import, so requests are already in flight when the
    // catalogue changes.
    Load load(server.port(), RequestsOfEveryKind(), 4);
    ASSERT_TRUE(load.awaitMore(200));
    ImportInto(target, GeneratedFile(dir, 4000));
    // Only the SQLite variant signals; with PostgreSQL the server has to notice the committed
    // import on its own.
    if (hangUp)
        ::kill(pid_t(server.processId()), SIGHUP);
    // The message names the new count, so the server's initial load of 3000 products cannot
    // satisfy this wait.
    ASSERT_TRUE(awaitMessage(server, "serving the new catalogue (4000 products)"))
        << server.errorOutput().toStdString();
    // More requests after the switch make sure the load has also received the new catalogue's
    // answers, which the contains check below needs.
    ASSERT_TRUE(load.awaitMore(200));
    load.stop();

    const std::vector<std::string> after = AnswersToEveryKind(server.port());
    EXPECT_EQ(load.failures(), 0) << load.firstFailure();
    int changed = 0;
    // Every answer seen under load must equal either the old or the new answer to that request; a
    // half-loaded catalogue or a failed lookup would match neither.
    for (std::size_t i = 0; i < before.size(); ++i) {
        changed += before[i] != after[i];
        for (const std::string& body : load.seen(i))
            EXPECT_TRUE(body == before[i] || body == after[i])
                << RequestsOfEveryKind()[i] << ": " << body.substr(0, 300);
        // The new answer must appear among those seen under load, which proves the switch happened
        // while requests were running.
        EXPECT_TRUE(load.seen(i).contains(after[i])) << RequestsOfEveryKind()[i];
    }
    // Of the 18 requests (3 plain, 8 searches, 7 products), more than 5 must differ between the
    // catalogues, so a server that kept serving the old answers cannot pass.
    EXPECT_GT(changed, 5);
}

TEST(CatalogueReload, SqliteFileOnHangUpUnderLoad) {
    QTemporaryDir dir;
    // ASSERT_NO_FATAL_FAILURE is needed because ASSERTs inside the helper return only from the
    // helper, not from the test.
    ASSERT_NO_FATAL_FAILURE(expectReloadUnderLoad(dir.filePath(u"catalogue.sqlite"_s), true));
}

TEST(CatalogueReload, PostgresWhenTheImportCommitsUnderLoad) {
    PostgresProcess postgres;
    ASSERT_TRUE(postgres.error().isEmpty()) << postgres.error().toStdString();
    // CreateDatabase returns the string that --db takes for a PostgreSQL database.
    ASSERT_NO_FATAL_FAILURE(expectReloadUnderLoad(postgres.CreateDatabase(u"catalogue"_s), false));
}

// After a reload, the running server must answer exactly as a freshly started server on the same
// store does, so nothing cached from the old catalogue survives.
TEST(CatalogueReload, NoAnswerOutlivesTheCatalogueItCameFrom) {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"catalogue.sqlite"_s);
    ImportInto(target, GeneratedFile(dir, 3000));
    ServerProcess server({u"--quiet"_s, u"--db"_s, target});
    ASSERT_TRUE(server.started()) << server.banner().toStdString();
    // Asked twice, so that each answer is kept.
    AnswersToEveryKind(server.port());
    // The second round is the one a cache would answer, so these are the answers most at risk of
    // outliving the reload.
    const std::vector<std::string> before = AnswersToEveryKind(server.port());
    ImportInto(target, GeneratedFile(dir, 4000));
    ::kill(pid_t(server.processId()), SIGHUP);
    ASSERT_TRUE(awaitMessage(server, "serving the new catalogue (4000 products)"))
        << server.errorOutput().toStdString();
    const std::vector<std::string> after = AnswersToEveryKind(server.port());

    // A new process on the same store has no cache at all, so its answers are the reference for
    // the new catalogue.
    const ServerProcess fresh({u"--quiet"_s, u"--db"_s, target});
    ASSERT_TRUE(fresh.started()) << fresh.banner().toStdString();
    EXPECT_EQ(after, AnswersToEveryKind(fresh.port()));
    // Also makes sure the import really changed something, or the equality above would prove
    // nothing.
    EXPECT_NE(after, before);
}

// Two servers share one PostgreSQL catalogue behind nginx. One of them is SIGKILLed under load,
// and every request must still get the same answer through nginx from the other.
TEST(ServerCluster, OneServerKilledBehindNginxFailsNoRequest) {
    PostgresProcess postgres;
    ASSERT_TRUE(postgres.error().isEmpty()) << postgres.error().toStdString();
    const QString database = postgres.CreateDatabase(u"catalogue"_s);
    QTemporaryDir dir;
    ImportInto(database, GeneratedFile(dir, 3000));
    // Every answer within the send buffer the system grants by default
    // (416 KiB), as deployed; the largest here is about 320 KB.
    const QStringList options = {u"--quiet"_s, u"--max-rows"_s, u"2000"_s, u"--db"_s, database};
    ServerProcess first(options);
    ServerProcess second(options);
    // Both servers must have started before nginx is pointed at their ports.
    ASSERT_TRUE(first.started() && second.started());
    NginxProcess nginx({first.port(), second.port()});
    ASSERT_TRUE(nginx.error().isEmpty()) << nginx.error().toStdString();
    // All three routes have to agree before the kill, so any later difference can only come from
    // the kill.
    const std::vector<std::string> expected = AnswersToEveryKind(first.port());
    EXPECT_EQ(AnswersToEveryKind(second.port()), expected);
    EXPECT_EQ(AnswersToEveryKind(nginx.port()), expected);

    Load load(nginx.port(), RequestsOfEveryKind(), 8);
    ASSERT_TRUE(load.awaitMore(300));
    ::kill(pid_t(first.processId()), SIGKILL);
    // The larger awaitMore after the kill means many answers come only from the surviving server.
    ASSERT_TRUE(load.awaitMore(1000));
    load.stop();
    EXPECT_EQ(load.failures(), 0) << load.firstFailure() << '\n' << nginx.errorLog().toStdString();
    // Each request must have received exactly one distinct answer, the expected one, during the
    // whole run.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(load.seen(i), std::set<std::string>{expected[i]}) << RequestsOfEveryKind()[i];
}

// While PostgreSQL is down, the server keeps answering from the catalogue it holds, and an import
// fails with exit code 1. When PostgreSQL is back, the server reloads the 3000 products and later
// takes up a 4000-product import.
TEST(CatalogueReload, ServersAnswerOnWithoutTheDatabaseAndReloadWhenItIsBack) {
    PostgresProcess postgres;
    ASSERT_TRUE(postgres.error().isEmpty()) << postgres.error().toStdString();
    const QString database = postgres.CreateDatabase(u"catalogue"_s);
    QTemporaryDir dir;
    ImportInto(database, GeneratedFile(dir, 3000));
    ServerProcess server({u"--quiet"_s, u"--db"_s, database});
    ASSERT_TRUE(server.started()) << server.banner().toStdString();
    const std::vector<std::string> expected = AnswersToEveryKind(server.port());

    postgres.Kill();
    EXPECT_TRUE(awaitMessage(server, "lost PostgreSQL")) << server.errorOutput().toStdString();
    // The answers are unchanged while the database is gone.
    EXPECT_EQ(AnswersToEveryKind(server.port()), expected);
    const ServerRun refused =
        RunCatalogueServer({u"--db"_s, database, u"--import"_s, GeneratedFile(dir, 4000)});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errors.contains("cannot connect to PostgreSQL"))
        << refused.errors.toStdString();

    ASSERT_TRUE(postgres.Start()) << postgres.error().toStdString();
    EXPECT_TRUE(awaitMessage(server, "watching the catalogue again"))
        << server.errorOutput().toStdString();
    // The server reloads after reconnecting even though nothing was imported, hence the count of
    // 3000 and not 4000.
    EXPECT_TRUE(awaitMessage(server, "serving the new catalogue (3000 products)"))
        << server.errorOutput().toStdString();
    ImportInto(database, GeneratedFile(dir, 4000));
    EXPECT_TRUE(awaitMessage(server, "serving the new catalogue (4000 products)"))
        << server.errorOutput().toStdString();
}

// A SIGHUP that finds an unreadable file leaves the old catalogue served. Once a valid file takes
// its place, the server loads it without another signal.
TEST(CatalogueReload, AFileThatCannotBeReadLeavesTheCatalogueServedUntilItCanBe) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"catalogue.sqlite"_s);
    ImportInto(file, GeneratedFile(dir, 3000));
    ServerProcess server({u"--quiet"_s, u"--db"_s, file});
    ASSERT_TRUE(server.started()) << server.banner().toStdString();
    const std::vector<std::string> expected = AnswersToEveryKind(server.port());

    const QString replacement = dir.filePath(u"replacement.sqlite"_s);
    // The valid replacement is prepared beside the served file so it can be moved in later.
    ImportInto(replacement, GeneratedFile(dir, 4000));
    // The served file is replaced by 4096 bytes of 'x', which is not a SQLite database, so the
    // reread the signal triggers fails.
    QFile::remove(file);
    QFile overwritten(file);
    ASSERT_TRUE(overwritten.open(QIODevice::WriteOnly));
    overwritten.write(QByteArray(4096, 'x'));
    overwritten.close();
    ::kill(pid_t(server.processId()), SIGHUP);
    EXPECT_TRUE(awaitMessage(server, "cannot read the new catalogue"))
        << server.errorOutput().toStdString();
    // The failed read has not disturbed the catalogue being served.
    EXPECT_EQ(AnswersToEveryKind(server.port()), expected);

    // Tried again without being told.
    ASSERT_TRUE(QFile::remove(file) && QFile::rename(replacement, file));
    EXPECT_TRUE(awaitMessage(server, "serving the new catalogue (4000 products)"))
        << server.errorOutput().toStdString();
}

} // namespace
