// A list of designations found and shown on a list page, against a real
// catalogue-server on loopback, beside the same designations searched one by
// one over one keep-alive connection.

#include "lists/ListReader.h"
#include "lists/ListTableModel.h"
#include "net/ServiceAddress.h"
#include "net/T_httpgetthread.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>

namespace {

// The sample catalogue served on a free port for the whole run.
class Service {
public:
    Service() {
        process_.start(QStringLiteral(CATALOGUE_SERVER),
                       {QStringLiteral("--quiet"), QStringLiteral("--port"), QStringLiteral("0")});
        process_.waitForReadyRead(30000);
        const QString banner = QString::fromUtf8(process_.readLine());
        port_ = QRegularExpression(QStringLiteral(":(\\d+)/")).match(banner).captured(1).toInt();
        SetServicePageUrl("http://127.0.0.1:" + QByteArray::number(port_) + "/Parvik.html");
    }
    ~Service() {
        process_.terminate();
        process_.waitForFinished();
    }
    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

Service& service() {
    static Service instance;
    return instance;
}

// `count` designations of the sample as buyers write them: sealed and
// shielded deep groove ball bearings with makers' suffixes, spaces for
// hyphens, and a few the catalogue lacks.
QStringList inquiry(int count) {
    const QString suffixes[] = {QStringLiteral("ZZ"), QStringLiteral(" 2RS"), QStringLiteral("LLU"),
                                QStringLiteral("-DD"), QString()};
    QStringList lines;
    for (int i = 0; lines.size() < count; ++i) {
        const int series[] = {60, 62, 63};
        const QString basic =
            QStringLiteral("%1%2").arg(series[i % 3]).arg(i / 3 % 27, 2, 10, QLatin1Char('0'));
        lines.append(i % 20 == 19 ? QStringLiteral("X%1").arg(i)
                                  : basic + suffixes[i % std::size(suffixes)]);
    }
    return lines;
}

// The same designations as a customer writes them in a chat: numbered,
// with quantities in their forms, brands and words around them, a greeting
// first.
QStringList chat(int count) {
    const QString brands[] = {QStringLiteral("Korvin"), QStringLiteral("Sakuma"), QString()};
    // The line's number, designation and quantity stand for {n}, {d}, {q}.
    const QString forms[] = {QStringLiteral("{n}、{d} {q}个"), QStringLiteral("轴承{d} 数量:{q}"),
                             QStringLiteral("{d}*{q}"), QStringLiteral("{d} {q}套 急用"),
                             QStringLiteral("({n}) {d} {q}")};
    QStringList lines = {QStringLiteral("您好，以下轴承请报价：")};
    const QStringList designations = inquiry(count - 1);
    for (qsizetype i = 0; i < designations.size(); ++i) {
        const QString& brand = brands[i % std::size(brands)];
        QString line = forms[i % std::size(forms)];
        line.replace(QStringLiteral("{n}"), QString::number(i + 1))
            .replace(QStringLiteral("{d}"), designations[i])
            .replace(QStringLiteral("{q}"), QString::number(i % 9 + 1));
        lines.append(brand.isEmpty() ? line : line + u' ' + brand);
    }
    return lines;
}

void BM_ListFoundAndShown(benchmark::State& state, QStringList (*written)(int)) {
    const QByteArray address = (service(), ListAddress());
    const QString text = written(int(state.range(0))).join(u'\n');
    ListTableModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(890, 376);
    view.show();
    const QStringList brands = {QStringLiteral("Korvin"), QStringLiteral("Sakuma")};
    for (auto _ : state) {
        model.setLines(ListReader::Read(text, brands));
        const QString answer =
            HttpPost(address, (model.designationsToFind().join(u'\n') + u'\n').toUtf8(),
                     [](QObject*, const QString& message) {
                         std::fprintf(stderr, "%s\n", qPrintable(message));
                         std::abort();
                     });
        model.setFound(answer);
        view.resizeColumnsToContents();
        view.repaint();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(model.rowCount());
    state.counters["found"] = double(model.counts().found);
}
BENCHMARK_CAPTURE(BM_ListFoundAndShown, Pasted, inquiry)
    ->ArgName("lines")
    ->Arg(200)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(BM_ListFoundAndShown, Chat, chat)
    ->ArgName("lines")
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// The same designations, a search each, over one keep-alive connection; the
// answers are neither parsed nor shown.
void BM_SingleSearchesOverOneConnection(benchmark::State& state) {
    httplib::Client client("127.0.0.1", service().port());
    client.set_keep_alive(true);
    std::vector<std::string> targets;
    for (const QString& designation : inquiry(int(state.range(0))))
        targets.push_back("/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1&Model="
                          + QUrl::toPercentEncoding(designation).toStdString()
                          + "&InnerDia=0&OuterDia=0&Thickness=0");
    for (auto _ : state) {
        for (const std::string& target : targets) {
            const httplib::Result result = client.Get(target);
            if (!result || result->status != 200)
                std::abort();
        }
    }
}
BENCHMARK(BM_SingleSearchesOverOneConnection)
    ->ArgName("searches")
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

} // namespace
