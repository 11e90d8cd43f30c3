/*
 * Picks the catalogue service address from the command line, then the user's settings, then the
 * system's, then the built-in address, and checks whichever wins before returning it. An
 * unreadable argument or an unusable address throws ServicePageError, carrying a message for the
 * user that names where the address came from.
 */
#include "ServicePageChoice.h"

#include "net/ServiceAddress.h"

#include <QCommandLineParser>
#include <QSettings>
#include <QUrl>

namespace {

const QString SettingsKey = QStringLiteral("ServicePage");

} // namespace

ServicePageError::ServicePageError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

QString ServicePageProblem(const QByteArray& url) {
    const QUrl parsed(QString::fromUtf8(url), QUrl::StrictMode);
    // An empty or whitespace-only address fails here, the first of the checks.
    if (url.trimmed().isEmpty() || !parsed.isValid())
        return QStringLiteral("不是有效的网址");
    const QString scheme = parsed.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return QStringLiteral("只支持 http 和 https 地址");
    if (parsed.host().isEmpty())
        return QStringLiteral("缺少主机名");
    if (parsed.hasQuery() || parsed.hasFragment())
        return QStringLiteral("服务页面的地址不能带“?”或“#”之后的部分");
    return {};
}

ServicePageChoice ChooseServicePage(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption page(QStringLiteral("service-page"),
                                  QStringLiteral("The catalogue service page to ask."),
                                  QStringLiteral("URL"));
    parser.addOption(page);
    // The parser treats arguments[0] as the program name, so only the later entries count as
    // options or positionals.
    if (!parser.parse(arguments))
        throw ServicePageError(QStringLiteral("无法识别的命令行参数：") + parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        throw ServicePageError(QStringLiteral("无法识别的命令行参数：")
                               + parser.positionalArguments().join(u' '));

    ServicePageChoice choice{ServicePageUrl(), QStringLiteral("程序内置的地址")};
    if (parser.isSet(page)) {
        choice = {parser.value(page).toUtf8(), QStringLiteral("命令行参数 --service-page")};
    } else {
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
            QSettings settings(QSettings::NativeFormat, scope, QStringLiteral("Drumlane"),
                               QStringLiteral("Veszta"));
            // Without fallbacks, the user scope sees only its own file, so a system value is found
            // only on the second pass.
            settings.setFallbacksEnabled(false);
            if (settings.contains(SettingsKey)) {
                choice = {
                    settings.value(SettingsKey).toString().trimmed().toUtf8(),
                    QStringLiteral("设置文件 %1 中的 %2").arg(settings.fileName(), SettingsKey)};
                break;
            }
        }
    }
    if (const QString problem = ServicePageProblem(choice.url); !problem.isEmpty())
        throw ServicePageError(QStringLiteral("目录服务的地址“%1”无法使用：%2。\n地址来自%3。")
                                   .arg(QString::fromUtf8(choice.url), problem, choice.source));
    return choice;
}
