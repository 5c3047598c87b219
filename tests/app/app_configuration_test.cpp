// SPDX-License-Identifier: MIT
#include "app/app_configuration.h"

#include "platform/xdg_directories.h"
#include "support/test_main.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace
{

QString messageOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const ConfigurationError &error) {
        return error.description();
    }
    return QString();
}

void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

const QString kHost = QStringLiteral("VELMORA_GITHUB_HOST");
const QStringList kKeys{QStringLiteral("GITHUB_CLIENT_ID"), QStringLiteral("VELMORA_API_URL"),
    QStringLiteral("VELMORA_GRAPHQL_URL"), QStringLiteral("VELMORA_LOGIN_URL"), QStringLiteral("VELMORA_WEB_URL"),
    QStringLiteral("VELMORA_APP_SLUG"), QStringLiteral("VELMORA_API_VERSION")};

} // namespace

class AppConfigurationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        for (const QString &key : kKeys)
            qunsetenv(qPrintable(key));
        qunsetenv(qPrintable(kHost));
    }

    void withoutAnySourceTheDefaultsHold()
    {
        const auto configuration = AppConfiguration::fromProperties({});
        QVERIFY(!configuration.githubClientID);
        QCOMPARE(configuration.apiURL, QUrl(QStringLiteral("https://api.github.com")));
        QCOMPARE(configuration.graphqlURL, QUrl(QStringLiteral("https://api.github.com/graphql")));
        QCOMPARE(configuration.loginURL, QUrl(QStringLiteral("https://github.com/login")));
        QCOMPARE(configuration.webURL, QUrl(QStringLiteral("https://github.com")));
        QCOMPARE(configuration.appSlug, QStringLiteral("tarvik-velmora"));
        QCOMPARE(configuration.apiVersion, QByteArray("2026-03-10"));
        QCOMPARE(configuration.installationURL().text(),
            QStringLiteral("https://github.com/apps/tarvik-velmora/installations/new"));
        QCOMPARE(configuration.loginOrigin().keychainService(), QStringLiteral("com.tarvik.velmora.github"));
        QVERIFY(!configuration.endpointProblem);
    }

    void aHostSetsEveryEndpoint_data()
    {
        QTest::addColumn<QString>("api");
        QTest::addColumn<QString>("graphql");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("web");
        const auto row
            = [](const char *host, const char *api, const char *graphql, const char *login, const char *web) {
                  QTest::newRow(host) << QString::fromUtf8(api) << QString::fromUtf8(graphql)
                                      << QString::fromUtf8(login) << QString::fromUtf8(web);
              };
        row("github.com", "https://api.github.com", "https://api.github.com/graphql", "https://github.com/login",
            "https://github.com");
        row("GitHub.com", "https://api.github.com", "https://api.github.com/graphql", "https://github.com/login",
            "https://github.com");
        row("octocorp.ghe.com", "https://api.octocorp.ghe.com", "https://api.octocorp.ghe.com/graphql",
            "https://octocorp.ghe.com/login", "https://octocorp.ghe.com");
        row("github.com:443", "https://api.github.com", "https://api.github.com/graphql", "https://github.com/login",
            "https://github.com");
        row("ghe.example.com", "https://ghe.example.com/api/v3", "https://ghe.example.com/api/graphql",
            "https://ghe.example.com/login", "https://ghe.example.com");
        row("ghe.example.com:8443", "https://ghe.example.com:8443/api/v3", "https://ghe.example.com:8443/api/graphql",
            "https://ghe.example.com:8443/login", "https://ghe.example.com:8443");
        row("notghe.com", "https://notghe.com/api/v3", "https://notghe.com/api/graphql", "https://notghe.com/login",
            "https://notghe.com");
    }

    void aHostSetsEveryEndpoint()
    {
        QFETCH(QString, api);
        QFETCH(QString, graphql);
        QFETCH(QString, login);
        QFETCH(QString, web);
        const Properties properties{{kHost, QString::fromUtf8(QTest::currentDataTag())}};
        const auto configuration = AppConfiguration::fromProperties({properties});
        QCOMPARE(configuration.apiURL.toString(), api);
        QCOMPARE(configuration.graphqlURL.toString(), graphql);
        QCOMPARE(configuration.loginURL.toString(), login);
        QCOMPARE(configuration.webURL.toString(), web);
    }

    void thePageOfTheAppIsElsewhereOnAnEnterpriseServer_data()
    {
        QTest::addColumn<QString>("page");
        const auto row = [](const char *host, const char *page) {
            QTest::newRow(host) << QString::fromUtf8(page);
        };
        row("github.com", "https://github.com/apps/tarvik-velmora/installations/new");
        row("octocorp.ghe.com", "https://octocorp.ghe.com/apps/tarvik-velmora/installations/new");
        row("ghe.example.com", "https://ghe.example.com/github-apps/tarvik-velmora/installations/new");
        row("notghe.com:8443", "https://notghe.com:8443/github-apps/tarvik-velmora/installations/new");
        row("localhost", "https://localhost/apps/tarvik-velmora/installations/new");
    }

    void thePageOfTheAppIsElsewhereOnAnEnterpriseServer()
    {
        QFETCH(QString, page);
        const Properties properties{{kHost, QString::fromUtf8(QTest::currentDataTag())}};
        QCOMPARE(AppConfiguration::fromProperties({properties}).installationURL().text(), page);
    }

    void anEndpointOfItsOwnCountsMoreThanTheHost()
    {
        const QUrl own(QStringLiteral("https://own.example.com/x"));
        const auto configured = [&](const QString &key) {
            return AppConfiguration::fromProperties({{{kHost, QStringLiteral("ghe.example.com")}},
                {{key, own.toString()}, {kHost, QStringLiteral("other.example.com")}}});
        };
        const QString name = QStringLiteral("https://ghe.example.com");
        const auto api = configured(kKeys.at(1));
        QCOMPARE(api.apiURL, own);
        QVERIFY(api.graphqlURL.isEmpty());
        QCOMPARE(api.loginURL, QUrl(name + QStringLiteral("/login")));
        QCOMPARE(api.webURL, QUrl(name));
        const auto graphql = configured(kKeys.at(2));
        QCOMPARE(graphql.apiURL, QUrl(name + QStringLiteral("/api/v3")));
        QCOMPARE(graphql.graphqlURL, own);
        const auto login = configured(kKeys.at(3));
        QCOMPARE(login.loginURL, own);
        QCOMPARE(login.webURL, QUrl(name));
        const auto web = configured(kKeys.at(4));
        QCOMPARE(web.webURL, own);
        QCOMPARE(web.loginURL, QUrl(name + QStringLiteral("/login")));
    }

    void theHostOfThePersonCountsMoreThanWhatIsBuiltIn()
    {
        const QTemporaryDir folder;
        const auto directories = XDGDirectories::under(folder.path());
        QCOMPARE(AppConfiguration::load(directories).loginURL, QUrl(QStringLiteral("https://github.com/login")));
        qputenv(qPrintable(kHost), "octocorp.ghe.com");
        const auto configuration = AppConfiguration::load(directories);
        QCOMPARE(configuration.apiURL, QUrl(QStringLiteral("https://api.octocorp.ghe.com")));
        QCOMPARE(configuration.graphqlURL, QUrl(QStringLiteral("https://api.octocorp.ghe.com/graphql")));
        QCOMPARE(configuration.loginURL, QUrl(QStringLiteral("https://octocorp.ghe.com/login")));
        QCOMPARE(configuration.webURL, QUrl(QStringLiteral("https://octocorp.ghe.com")));
        qputenv("VELMORA_WEB_URL", "https://pages.example.com");
        QCOMPARE(AppConfiguration::load(directories).webURL, QUrl(QStringLiteral("https://pages.example.com")));
    }

    void whatIsNoHostIsRefused_data()
    {
        QTest::addColumn<int>("unused");
        for (const char *host : {"https://ghe.example.com", "ghe.example.com/", "me@ghe.example.com", "a b", "a?b",
                 "a#b", "ghe.example.com:port", ":443"})
            QTest::newRow(host) << 0;
    }

    void whatIsNoHostIsRefused()
    {
        const Properties properties{{kHost, QString::fromUtf8(QTest::currentDataTag())}};
        const QString message = messageOf([&] { std::ignore = AppConfiguration::fromProperties({properties}); });
        QVERIFY2(message.startsWith(kHost), qPrintable(message));
    }

    void everyHostBelongsToItself_data()
    {
        QTest::addColumn<int>("unused");
        for (const char *host : {"github.com", "octocorp.ghe.com", "ghe.example.com", "ghe.example.com:8443"})
            QTest::newRow(host) << 0;
    }
    void everyHostBelongsToItself()
    {
        const Properties properties{{kHost, QString::fromUtf8(QTest::currentDataTag())}};
        QVERIFY(!AppConfiguration::fromProperties({properties}).endpointProblem);
        QVERIFY(!AppConfiguration::fromProperties(properties, {}).endpointProblem);
    }

    void endpointsOfOneHostMayBeMixed_data()
    {
        QTest::addColumn<QString>("api");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("isAccepted");
        const auto row = [](const char *api, const char *login, bool isAccepted) {
            QTest::addRow("%s, %s", api, login) << QString::fromUtf8(api) << QString::fromUtf8(login) << isAccepted;
        };
        row("https://ghe.example.com/other/api", "https://ghe.example.com/login", true);
        row("https://GHE.example.com:443/api", "https://ghe.example.com/login", true);
        row("https://api.ghe.example.com", "https://ghe.example.com/login", true);
        row("https://api.ghe.example.com:8443", "https://ghe.example.com:8443/login", true);
        row("http://127.0.0.1:4000", "http://127.0.0.1:4000/login", true);
        row("http://127.0.0.1:4000", "http://127.0.0.1:4001/login", false);
        row("http://127.0.0.1:4000", "http://localhost:4000/login", false);
        row("http://localhost:4000", "https://localhost:4000/login", false);
        row("https://ghe.example.com", "https://api.ghe.example.com/login", false);
        row("https://xapi.ghe.example.com", "https://ghe.example.com/login", false);
        row("https://api.github.com", "https://ghe.example.com/login", false);
        row("https://ghe.example.com:8443", "https://ghe.example.com/login", false);
    }
    void endpointsOfOneHostMayBeMixed()
    {
        QFETCH(QString, api);
        QFETCH(QString, login);
        QFETCH(bool, isAccepted);
        for (const int key : {1, 2}) {
            const Properties environment{{kKeys.at(key), api}};
            const Properties file{{kKeys.at(3), login}, {kKeys.at(1), login}};
            const auto mixed = AppConfiguration::fromProperties(environment, {file});
            QCOMPARE(!mixed.endpointProblem, isAccepted);
            // An environment is put together in many places, two files are two; one file is one.
            const Properties both{{kKeys.at(key), api}, {kKeys.at(1), key == 1 ? api : login}, {kKeys.at(3), login}};
            QCOMPARE(!AppConfiguration::fromProperties(both, {}).endpointProblem, isAccepted);
            QCOMPARE(!AppConfiguration::fromProperties({}, {environment, file}).endpointProblem, isAccepted);
            QVERIFY(!AppConfiguration::fromProperties({}, {both}).endpointProblem);
        }
    }

    void theProblemOfEndpointsNamesTheSettings()
    {
        const Properties file{{kHost, QStringLiteral("ghe.example.com:8443")}};
        const Properties environment{{kKeys.at(1), QStringLiteral("https://api.github.com")}};
        QCOMPARE(AppConfiguration::fromProperties(environment, {file}).endpointProblem->description(),
            QStringLiteral("No account is used: the API is at api.github.com (VELMORA_API_URL), but accounts are "
                           "connected at ghe.example.com:8443 (VELMORA_GITHUB_HOST), and a token is sent to no other "
                           "host than its own. Remove one of the two settings, or write both into the same "
                           "velmora.properties if they belong together."));
        const Properties graphql{{kKeys.at(2), QStringLiteral("https://api.github.com/graphql")}};
        const auto other = AppConfiguration::fromProperties(graphql, {file});
        QVERIFY(other.endpointProblem->description().contains(
            QStringLiteral("GraphQL is at api.github.com (VELMORA_GRAPHQL_URL), but accounts")));
    }

    void aPageElsewhereIsNoProblem()
    {
        const Properties environment{{kKeys.at(4), QStringLiteral("https://pages.example.com")}};
        QVERIFY(!AppConfiguration::fromProperties(environment, {}).endpointProblem);
    }

    void theFilesNameAGitHubWhateverTheEnvironmentSays()
    {
        const Properties environment{{kHost, QStringLiteral("ghe.example.com")}};
        const Properties file{{kHost, QStringLiteral("octocorp.ghe.com")}};
        const Properties login{{kKeys.at(3), QStringLiteral("https://own.example.com/login")}};
        const auto originInFiles = [&](const QList<Properties> &files) {
            const auto origin = AppConfiguration::fromProperties(environment, files).originInFiles;
            return origin ? origin->text() : QString();
        };
        QCOMPARE(originInFiles({}), QStringLiteral("https://github.com"));
        QCOMPARE(originInFiles({file}), QStringLiteral("https://octocorp.ghe.com"));
        QCOMPARE(originInFiles({file, login}), QStringLiteral("https://own.example.com"));
        QCOMPARE(AppConfiguration::fromProperties(environment, {file}).loginOrigin().text(),
            QStringLiteral("https://ghe.example.com"));
        const Properties broken{{kHost, QStringLiteral("a b")}};
        QCOMPARE(originInFiles({broken}), QString());
    }

    void everyKeyIsHeeded()
    {
        const Properties properties{{kKeys.at(0), QStringLiteral(" Iv1 ")},
            {kKeys.at(1), QStringLiteral("https://ghe.example/api/v3/")},
            {kKeys.at(2), QStringLiteral("https://ghe.example/api/graphql")},
            {kKeys.at(3), QStringLiteral("https://ghe.example/login//")},
            {kKeys.at(4), QStringLiteral("https://ghe.example:8443/")}, {kKeys.at(5), QStringLiteral("my-app-2")},
            {kKeys.at(6), QStringLiteral("2022-11-28")}};
        const auto configuration = AppConfiguration::fromProperties({properties});
        QCOMPARE(configuration.githubClientID, std::optional(QStringLiteral("Iv1")));
        QCOMPARE(configuration.apiURL, QUrl(QStringLiteral("https://ghe.example/api/v3")));
        QCOMPARE(configuration.graphqlURL, QUrl(QStringLiteral("https://ghe.example/api/graphql")));
        QCOMPARE(configuration.loginURL, QUrl(QStringLiteral("https://ghe.example/login")));
        QCOMPARE(configuration.installationURL().text(),
            QStringLiteral("https://ghe.example:8443/github-apps/my-app-2/installations/new"));
        QCOMPARE(configuration.apiVersion, QByteArray("2022-11-28"));
    }

    void theFirstSourceWithAValueCounts()
    {
        const Properties first{{kKeys.at(0), QString()}, {kKeys.at(5), QStringLiteral("first")}};
        const Properties second{{kKeys.at(0), QStringLiteral("second")}, {kKeys.at(5), QStringLiteral("second")}};
        const auto configuration = AppConfiguration::fromProperties({first, second});
        QCOMPARE(configuration.githubClientID, std::optional(QStringLiteral("second")));
        QCOMPARE(configuration.appSlug, QStringLiteral("first"));
    }

    void endpointsAreSafe_data()
    {
        QTest::addColumn<QString>("problem");
        const auto row = [](const char *url, const char *problem) {
            QTest::newRow(url) << QString::fromUtf8(problem);
        };
        row("https://example.com", "");
        row("https://example.com/a/b", "");
        row("http://localhost:8080", "");
        row("http://127.0.0.1:1234/api", "");
        row("http://127.99.0.1", "");
        row("http://[::1]:80", "");
        row("http://simulator.localhost:8080", "");
        row("http://localhost.", "or one of this machine");
        row("http://example.com", "or one of this machine");
        row("http://localhost.example.com", "or one of this machine");
        row("http://127.0.0.1.example.com", "or one of this machine");
        row("http://128.0.0.1", "or one of this machine");
        row("http://0.0.0.0", "or one of this machine");
        row("ftp://localhost", "must be an https address.");
        row("example.com", "must be an https address.");
        row("https://", "must be an https address.");
        row("https://exa mple.com", "must be an https address.");
        row("file:///etc/passwd", "must be an https address.");
        row("https://me:secret@example.com", "must not name a user");
        row("http://me@localhost", "must not name a user");
        row("https://example.com?a=b", "query");
        row("https://example.com#a", "fragment");
    }

    void endpointsAreSafe()
    {
        QFETCH(QString, problem);
        for (const QString &key : kKeys.sliced(1, 4)) {
            const Properties properties{{key, QString::fromUtf8(QTest::currentDataTag())}};
            const QString message = messageOf([&] { std::ignore = AppConfiguration::fromProperties({properties}); });
            QCOMPARE(message.isEmpty(), problem.isEmpty());
            QVERIFY2(message.contains(problem), qPrintable(message));
            QVERIFY(message.isEmpty() || message.startsWith(key));
            QVERIFY(!message.contains(QStringLiteral("secret")));
        }
    }

    void otherValuesMustLookLikeWhatTheyAre_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("value");
        for (const char *slug : {"A", "a_b", "a/b", "a b", "ä", "a\n"})
            QTest::newRow(slug) << 5 << QStringLiteral("x") + QString::fromUtf8(slug) + QStringLiteral("x");
        for (const char *version : {"2026-3-10", "2026-13-10", "2026-02-30", "latest", "2026-03-10x"})
            QTest::newRow(version) << 6 << QString::fromUtf8(version);
    }

    void otherValuesMustLookLikeWhatTheyAre()
    {
        QFETCH(int, key);
        QFETCH(QString, value);
        const Properties properties{{kKeys.at(key), value}};
        const QString message = messageOf([&] { std::ignore = AppConfiguration::fromProperties({properties}); });
        QVERIFY2(message.startsWith(kKeys.at(key)), qPrintable(message));
    }

    void propertiesAreReadLineByLine()
    {
        const auto properties = parseProperties("\xEF\xBB\xBF# comment\r\n! comment = x\n\n  A = b c \r\nB=\nC=x=y\n"
                                                "C= z\nD=\xC3\xBC",
            QStringLiteral("f"));
        const Properties expected{{QStringLiteral("A"), QStringLiteral("b c")}, {QStringLiteral("B"), QString()},
            {QStringLiteral("C"), QStringLiteral("z")}, {QStringLiteral("D"), QStringLiteral("ü")}};
        QCOMPARE(properties, expected);
        QVERIFY(parseProperties("", QStringLiteral("f")).isEmpty());
    }

    void aBadLineIsNamedWithItsFileAndNumber_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("no sign") << QByteArray("A=b\nnonsense\n") << QStringLiteral("/x/f, line 2: ");
        QTest::newRow("no key") << QByteArray("\n\n = b") << QStringLiteral("/x/f, line 3: ");
        QTest::newRow("not UTF-8") << QByteArray("A=\xFF") << QStringLiteral("/x/f, line 1: ");
        QTest::newRow("cut off within a letter") << QByteArray("A=\xC3") << QStringLiteral("/x/f, line 1: ");
    }

    void aBadLineIsNamedWithItsFileAndNumber()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString actual = messageOf([&] { std::ignore = parseProperties(content, QStringLiteral("/x/f")); });
        QVERIFY2(actual.startsWith(message), qPrintable(actual));
    }

    void sourcesAreAskedInTheirOrder()
    {
        const QTemporaryDir folder;
        auto directories = XDGDirectories::under(folder.filePath(QStringLiteral("user")));
        directories.systemConfiguration
            = QStringList{folder.filePath(QStringLiteral("one")), folder.filePath(QStringLiteral("two"))};
        const QString name = QStringLiteral("/velmora.properties");
        const auto slug = [&] {
            return AppConfiguration::load(directories).appSlug;
        };
        QCOMPARE(slug(), QStringLiteral("tarvik-velmora"));
        write(directories.systemConfiguration.at(1) + name, "VELMORA_APP_SLUG=two");
        QCOMPARE(slug(), QStringLiteral("two"));
        write(directories.systemConfiguration.at(0) + name, "VELMORA_APP_SLUG=one");
        QCOMPARE(slug(), QStringLiteral("one"));
        write(directories.configuration + name, "VELMORA_APP_SLUG=user");
        QCOMPARE(slug(), QStringLiteral("user"));
        qputenv("VELMORA_APP_SLUG", "environment");
        QCOMPARE(slug(), QStringLiteral("environment"));
    }

    void aBadFileIsNamed()
    {
        const QTemporaryDir folder;
        const auto directories = XDGDirectories::under(folder.path());
        const QString path = directories.configuration + QStringLiteral("/velmora.properties");
        write(path, "nonsense");
        const QString message = messageOf([&] { std::ignore = AppConfiguration::load(directories); });
        QVERIFY2(message.startsWith(path + QStringLiteral(", line 1")), qPrintable(message));
    }

    void theCopyBuiltInIsThere() { QVERIFY(QFile::exists(QStringLiteral(":/velmora/velmora.properties"))); }
};

VELMORA_TEST(AppConfigurationTest)
#include "app_configuration_test.moc"
