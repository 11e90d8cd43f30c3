/*
 * Checks how the program starts: the bootstrap phase that fills the catalogue store while a splash
 * fades, and how the service page address is chosen. BootstrapRun adds the designation kinds,
 * posts a call that attaches recorders to the splash, then runs RunBootstrapPhase and keeps the
 * fade alphas, progress values and lists it gathered. The bootstrap tests check the fill order, a
 * failed fetch and a splash closed early. SettingsFiles sends both settings scopes to temporary
 * folders for one test, so the ServicePage tests can try command-line arguments against user and
 * system settings.
 */
#include "LoadedCatalogue.h"
#include "splash/F_splash.h"
#include "startup/ServicePageChoice.h"
#include "support/FakeMessageService.h"
#include "support/QtPrinters.h"
#include "support/ScriptedServer.h"
#include "support/ServerProcess.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList namesOf(const CodeList& list) {
    // Keeps the part of each line before its first '=', so "Brands=..." gives "Brands". The store
    // is passed in here too, so its lines name its lists.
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
    CodeList designationKinds;
    std::vector<int> alphas;
    std::vector<int> progressAtData; // the bar's value as each line arrived
    bool splashFound = false;

    void run() {
        // Added before the bootstrap runs, so "ModelType" is always the store's first name.
        AddDesignationKinds(store, designationKinds);
        // Posted before the splash exists, so it runs before its first notice.
        QTimer::singleShot(0, [this] {
            // Finds the splash among the top-level windows. It records the alpha of each Faded
            // signal and each new value of the progress bar.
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
        // The posted call runs once the bootstrap is processing events, with the splash already
        // up.
        RunBootstrapPhase(store, brands, types);
    }
};

TEST(Bootstrap, FillsTheStoreInOrderWhileTheSplashFades) {
    // A real server process, run with --quiet, answers the bootstrap's requests.
    ServerProcess server({u"--quiet"_s});
    ASSERT_TRUE(server.started());
    SetServicePageUrl(server.pageUrl());
    BootstrapRun bootstrap;
    bootstrap.run();

    ASSERT_TRUE(bootstrap.splashFound);
    EXPECT_FALSE(Application::instance()->Terminated());
    // The expected fade rises from 55 to 255 in steps of 5, falls from 250 to 5, and ends at 0.
    std::vector<int> expected;
    for (int alpha = 55; alpha <= 255; alpha += 5)
        expected.push_back(alpha);
    for (int alpha = 250; alpha >= 5; alpha -= 5)
        expected.push_back(alpha);
    expected.push_back(0);
    EXPECT_EQ(bootstrap.alphas, expected);
    // One progress step for each line of data that arrived: 1, 2, 3.
    EXPECT_EQ(bootstrap.progressAtData, (std::vector{1, 2, 3}));

    const CatalogueStore& store = bootstrap.store;
    // The store names its lists in the order they were added, with "SearchParam" last.
    EXPECT_EQ(namesOf(store),
              (QStringList{u"ModelType"_s, u"Brands"_s, u"Types"_s, u"SearchParam"_s}));
    EXPECT_TRUE(store.Values(u"SearchParam").startsWith(u"&BrandID="));
    // The store holds the caller's own list objects, so the test compares addresses.
    ASSERT_EQ(store.CodeListOf(u"Brands"), &bootstrap.brands);
    EXPECT_EQ(bootstrap.brands.Line(0), u"All=所有品牌"_s);
    EXPECT_EQ(bootstrap.brands.Line(3), u"13=Taiyuan Precision"_s);
    EXPECT_EQ(bootstrap.types.Line(0), u"All=所有类型"_s);
    EXPECT_EQ(bootstrap.types.Count(), 9);
    EXPECT_EQ(store.CodeListOf(u"ModelType"), &bootstrap.designationKinds);
    EXPECT_EQ(store.Values(u"ModelType"), QStringView(DesignationKindText).toString());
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

    // The failed fetch ends the program after one box that is not modal.
    EXPECT_TRUE(Application::instance()->Terminated());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"提示"_s);
    EXPECT_EQ(boxes.boxes[0].text, u"获取远程数据失败！"_s);
    EXPECT_FALSE(boxes.boxes[0].modal);
    // Only the designation kinds, added before the fetch, reach the store.
    EXPECT_EQ(namesOf(bootstrap.store), QStringList{u"ModelType"_s});
    EXPECT_EQ(bootstrap.store.CodeListOf(u"ModelType"), &bootstrap.designationKinds);
}

TEST(Bootstrap, SplashClosedEarlyEndsTheProgramWithoutTouchingMissingLines) {
    // The service answers the brands, then never the types.
    ScriptedServer server([](const QByteArray& request, int) {
        // Brands get an answer and every other request stalls, so the bootstrap waits on the
        // types.
        if (request.contains("GetBrands"))
            return ScriptedServer::Reply{ScriptedServer::send(
                ScriptedServer::response("HTTP/1.1 200 OK", "", "12=Alpha\r\n"))};
        return ScriptedServer::Reply{ScriptedServer::stall()};
    });
    SetServicePageUrl(server.url());
    BootstrapRun bootstrap;
    // The posted call waits until "Brands" is in the store, then closes the splash.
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
    // "Brands" is named in the store but has no list attached. Closing the splash ended the
    // bootstrap before that step.
    EXPECT_EQ(bootstrap.store.CodeListOf(u"Brands"), nullptr);
}

} // namespace

namespace {

// The settings files of a user and of the system, in folders of the test's
// own, for as long as it lives.
class SettingsFiles {
public:
    SettingsFiles() {
        // Points the native settings of both the user and the system scope at the test's own
        // temporary folders.
        for (const auto& [scope, folder] :
             {std::pair{QSettings::UserScope, &user_}, std::pair{QSettings::SystemScope, &system_}})
            QSettings::setPath(QSettings::NativeFormat, scope, folder->path());
    }
    ~SettingsFiles() {
        // Resets both scopes' paths when the test ends.
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(QSettings::NativeFormat, scope, QString());
    }
    // Writes the service page a scope's file gives; none for an empty one.
    void set(QSettings::Scope scope, const QString& page) {
        // The organisation and application names set the file's place in the folder,
        // "Drumlane/Veszta.conf", as systemFile gives it.
        QSettings settings(QSettings::NativeFormat, scope, u"Drumlane"_s, u"Veszta"_s);
        if (page.isEmpty())
            settings.remove(u"ServicePage"_s);
        else
            settings.setValue(u"ServicePage"_s, page);
    }
    QString systemFile() const { return system_.filePath(u"Drumlane/Veszta.conf"_s); }

private:
    QTemporaryDir user_;
    QTemporaryDir system_;
};

} // namespace

TEST(ServicePage, IsTakenFromTheCommandLineTheUsersSettingsTheSystemsOrTheBuild) {
    SettingsFiles files;
    // The address built into the program, read before any settings are written.
    const QByteArray built = ServicePageUrl();
    const QString system = u"http://catalogue.example:8990/Parvik.html"_s;
    const QString user = u"https://localhost:8443/Parvik.html"_s;
    const struct {
        QStringList arguments;
        QString system;
        QString user;
        QByteArray chosen;
    } cases[] = {
        {{}, {}, {}, built},
        {{}, system, {}, system.toUtf8()},
        {{}, system, user, user.toUtf8()},
        {{u"--service-page"_s, u"http://10.0.0.5/Parvik.html"_s},
         system,
         user,
         "http://10.0.0.5/Parvik.html"},
        {{u"--service-page=http://10.0.0.6/p.html"_s}, {}, {}, "http://10.0.0.6/p.html"},
    };
    // The command line wins over the user's settings, the user's over the system's, and the
    // system's over the built-in address. An option works both as "--service-page value" and as
    // "--service-page=value".
    for (const auto& c : cases) {
        files.set(QSettings::SystemScope, c.system);
        files.set(QSettings::UserScope, c.user);
        // Element 0 of the list is the program's name, so the arguments begin at element 1.
        EXPECT_EQ(ChooseServicePage(QStringList{u"veszta"_s} + c.arguments).url, c.chosen)
            << c.arguments.join(u' ').toStdString();
    }
}

TEST(ServicePage, AnAddressTheClientCannotUseSaysWhyAndWhereItCameFrom) {
    SettingsFiles files;
    // Where the bad address came from goes into the message: a command-line option, or a settings
    // file named by its path. An empty message means the case only has to throw.
    const struct {
        QStringList arguments;
        QString system;
        QString message;
    } cases[] = {
        {{u"--service-page"_s, u"ftp://catalogue.example/Parvik.html"_s},
         {},
         u"目录服务的地址“ftp://catalogue.example/Parvik.html”无法使用：只支持 http 和 https "
         "地址。\n地址来自命令行参数 --service-page。"_s},
        {{},
         u"http://catalogue.example/Parvik.html?T=GetBrands"_s,
         u"目录服务的地址“http://catalogue.example/Parvik.html?T=GetBrands”无法使用：服务页面的"
         "地址不能带“?”或“#”之后的部分。\n地址来自设置文件 "_s
             + files.systemFile() + u" 中的 ServicePage。"_s},
        {{}, u"catalogue.example/Parvik.html"_s, {}},
        {{}, u"http:///Parvik.html"_s, {}},
        {{u"--page"_s}, {}, u"无法识别的命令行参数：未知选项“page”。"_s},
        {{u"extra"_s}, {}, u"无法识别的命令行参数：extra"_s},
    };
    // Only the system scope is written here; every bad address in these cases comes from it or
    // from the arguments.
    for (const auto& c : cases) {
        files.set(QSettings::SystemScope, c.system);
        try {
            ChooseServicePage(QStringList{u"veszta"_s} + c.arguments);
            // Reached only when nothing was thrown; the message names the system value that was
            // accepted.
            ADD_FAILURE() << c.system.toStdString() << " was taken";
        } catch (const ServicePageError& error) {
            if (!c.message.isEmpty()) {
                EXPECT_EQ(error.message(), c.message);
            }
        }
    }
}
