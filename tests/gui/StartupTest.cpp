#include "F_splash.h"
#include "FakeMessageService.h"
#include "LoadedCatalogue.h"
#include "QtPrinters.h"
#include "ScriptedServer.h"
#include "ServerProcess.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList namesOf(const CodeList& list) {
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << list.Line(i).section(u'=', 0, 0);
    return lines;
}

// Runs the bootstrap phase and records what its splash went through.
struct BootstrapRun {
    CatalogueStore store;
    CodeList brands;
    CodeList types;
    CodeList modelTypes;
    std::vector<int> alphas;
    std::vector<int> progressAtData; // the bar's value as each line arrived
    bool splashFound = false;

    void run() {
        AddModelTypes(store, modelTypes);
        // Posted before the splash exists, so it runs before its first notice.
        QTimer::singleShot(0, [this] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* splash = qobject_cast<TFormSplash*>(window);
                if (!splash)
                    continue;
                splashFound = true;
                QObject::connect(splash, &TFormSplash::Faded,
                                 [this](int alpha) { alphas.push_back(alpha); });
                QObject::connect(splash->Progress, &QProgressBar::valueChanged,
                                 [this](int value) { progressAtData.push_back(value); });
            }
        });
        RunBootstrapPhase(store, brands, types);
    }
};

TEST(Bootstrap, FillsTheStoreInOrderWhileTheSplashFades) {
    ServerProcess server({u"--quiet"_s});
    ASSERT_TRUE(server.started());
    SetServicePageUrl(server.pageUrl());
    BootstrapRun bootstrap;
    bootstrap.run();

    ASSERT_TRUE(bootstrap.splashFound);
    EXPECT_FALSE(Application::instance()->Terminated());
    std::vector<int> expected;
    for (int alpha = 55; alpha <= 255; alpha += 5)
        expected.push_back(alpha);
    for (int alpha = 250; alpha >= 5; alpha -= 5)
        expected.push_back(alpha);
    expected.push_back(0);
    EXPECT_EQ(bootstrap.alphas, expected);
    EXPECT_EQ(bootstrap.progressAtData, (std::vector{1, 2, 3}));

    const CatalogueStore& store = bootstrap.store;
    EXPECT_EQ(namesOf(store),
              (QStringList{u"ModelType"_s, u"Brands"_s, u"Types"_s, u"SearchParam"_s}));
    EXPECT_TRUE(store.Values(u"SearchParam").startsWith(u"&BrandID="));
    ASSERT_EQ(store.CodeListOf(u"Brands"), &bootstrap.brands);
    EXPECT_EQ(bootstrap.brands.Line(0), u"All=所有品牌"_s);
    EXPECT_EQ(bootstrap.brands.Line(3), u"13=Taiyuan Precision"_s);
    EXPECT_EQ(bootstrap.types.Line(0), u"All=所有类型"_s);
    EXPECT_EQ(bootstrap.types.Count(), 9);
    EXPECT_EQ(store.CodeListOf(u"ModelType"), &bootstrap.modelTypes);
    EXPECT_EQ(store.Values(u"ModelType"), QStringView(ModelTypeText).toString());
}

TEST(Bootstrap, FailedFetchShowsOneBoxAndEndsTheProgram) {
    quint16 closedPort = 0;
    {
        ServerProcess gone({u"--quiet"_s});
        closedPort = quint16(gone.port());
    }
    SetServicePageUrl("http://127.0.0.1:" + QByteArray::number(closedPort) + "/Parvik.html");
    FakeMessageService boxes(true);
    BootstrapRun bootstrap;
    bootstrap.run();

    EXPECT_TRUE(Application::instance()->Terminated());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"提示"_s);
    EXPECT_EQ(boxes.boxes[0].text, u"获取远程数据失败！"_s);
    EXPECT_FALSE(boxes.boxes[0].modal);
    EXPECT_EQ(namesOf(bootstrap.store), QStringList{u"ModelType"_s});
    EXPECT_EQ(bootstrap.store.CodeListOf(u"ModelType"), &bootstrap.modelTypes);
}

TEST(Bootstrap, SplashClosedEarlyEndsTheProgramWithoutTouchingMissingLines) {
    // The service answers the brands, then never the types.
    ScriptedServer server([](const QByteArray& request, int) {
        if (request.contains("GetBrands"))
            return ScriptedServer::Reply{ScriptedServer::send(
                ScriptedServer::response("HTTP/1.1 200 OK", "", "12=Alpha\r\n"))};
        return ScriptedServer::Reply{ScriptedServer::stall()};
    });
    SetServicePageUrl(server.url());
    BootstrapRun bootstrap;
    QTimer::singleShot(0, [&] {
        waitFor([&] { return bootstrap.store.IndexOfName(u"Brands") >= 0; });
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* splash = qobject_cast<TFormSplash*>(window))
                splash->close(); // as Alt+F4 does
        }
    });
    bootstrap.run();
    EXPECT_TRUE(Application::instance()->Terminated());
    EXPECT_EQ(namesOf(bootstrap.store), (QStringList{u"ModelType"_s, u"Brands"_s}));
    EXPECT_EQ(bootstrap.store.CodeListOf(u"Brands"), nullptr);
}

} // namespace
