/*
 * Runs the program end to end: it chooses the service address, claims the single instance, runs
 * the bootstrap behind the splash, then shows the main window and runs the event loop. RunVeszta
 * owns the store and code lists for the whole run, turns exceptions into messages and an exit
 * code, and gives running workers a grace period before leaving.
 */
#include "Startup.h"

#include "ServicePageChoice.h"
#include "SingleInstance.h"
#include "app/Application.h"
#include "app/Catalogue.h"
#include "app/CodeList.h"
#include "app/MessageService.h"
#include "mainwin/F_main.h"
#include "net/ServiceAddress.h"
#include "net/TaskThread.h"
#include "splash/F_splash.h"

#include <cstdlib>

// Two captions start with an ideographic space, which the list parser keeps inside the entry.
const char16_t* const DesignationKindText =
    u"1=所有型号：\r2=\u3000新型号：\r3=\u3000旧型号：\r4=品牌型号：";

void AddDesignationKinds(CatalogueStore& store, CodeList& designationKinds) {
    designationKinds.SetDelimitedText(QStringView(DesignationKindText));
    // The stored line is the name, "=", then the list's text form, which round-trips to the same
    // four entries.
    store.Add(CatalogueLine::ModelType.toString() + u'=' + designationKinds.DelimitedText());
    store.AttachCodeList(CatalogueLine::ModelType, &designationKinds);
}

namespace {

// Requests still running when the program ends get this long to notice.
constexpr std::chrono::seconds QuitGrace{3};

void runApplication(Application& app, const QStringList& arguments, CatalogueStore& store,
                    CodeList& brands, CodeList& types) {
    // Throws before the instance is claimed, so a bad address leaves no lock held.
    SetServicePageUrl(ChooseServicePage(arguments).url);
    SingleInstance instance(TFormMain::Caption());
    if (!instance.Claim()) {
        MessageService::Instance()->Show(QStringLiteral("警告"), QStringLiteral("程序已经运行！"),
                                         MessageService::Icon::Stop);
        return;
    }
    app.Title = Application::DefaultTitle;

    TFormMain main;
    instance.SetWindow(&main);
    RunBootstrapPhase(store, brands, types);
    if (app.Terminated())
        return;
    // From here on the catalogue travels as a value.
    main.SetCatalogue(Catalogue::Of(store));
    main.show();
    app.exec();
}

} // namespace

int RunVeszta(Application& app, MessageService& messages, const QStringList& arguments) {
    CatalogueStore store;
    CodeList brands;
    CodeList types;
    CodeList designationKinds;
    AddDesignationKinds(store, designationKinds);

    MessageService* const previous = MessageService::SetInstance(&messages);
    int exitCode = 0;
    try {
        runApplication(app, arguments, store, brands, types);
    } catch (const ServicePageError& error) {
        messages.Show(QStringLiteral("警告"), error.message(), MessageService::Icon::Stop);
        // Only an unusable address or command line gives 2; other exceptions are shown and leave
        // 0.
        exitCode = 2;
    } catch (const std::exception& error) {
        app.ShowException(error);
    } catch (...) {
        app.ShowException(QString());
    }
    // Workers still fetching or waiting are let go; if any were to hang on,
    // the process ends without waiting for them.
    const bool workersEnded = QuitTasks(QuitGrace);
    MessageService::SetInstance(previous);
    if (!workersEnded)
        std::_Exit(exitCode);
    return exitCode;
}
