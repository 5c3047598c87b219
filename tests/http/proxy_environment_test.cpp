// SPDX-License-Identifier: MIT
#include "http/proxy_environment.h"
#include "support/error.h"
#include "support/test_main.h"

#include <QTest>

using namespace velmora;

namespace
{

QProcessEnvironment environment(const QList<std::pair<QString, QString>> &variables)
{
    QProcessEnvironment result;
    for (const auto &[name, value] : variables)
        result.insert(name, value);
    return result;
}

const QUrl kAddress(QStringLiteral("https://api.github.com/graphql"));

} // namespace

class ProxyEnvironmentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theVariableThatFitsIsTaken_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *names, const char *address, const char *expected) {
            QTest::addRow("%s %s", names, address)
                << QString::fromUtf8(names) << QString::fromUtf8(address) << QString::fromUtf8(expected);
        };
        row("https_proxy http_proxy", "https://a.test", "https_proxy");
        row("https_proxy http_proxy", "http://a.test", "http_proxy");
        row("HTTPS_PROXY", "https://a.test", "HTTPS_PROXY");
        row("HTTP_PROXY", "http://a.test", "HTTP_PROXY");
        row("https_proxy HTTPS_PROXY", "https://a.test", "https_proxy");
        row("http_proxy", "https://a.test", "");
        row("https_proxy all_proxy", "https://a.test", "https_proxy");
        row("ALL_PROXY", "https://a.test", "ALL_PROXY");
        row("ALL_PROXY all_proxy", "http://a.test", "all_proxy");
        row("", "https://a.test", "");
    }
    void theVariableThatFitsIsTaken()
    {
        QFETCH(QString, names);
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QProcessEnvironment variables;
        const QStringList all = names.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &name : all)
            variables.insert(name, QStringLiteral("http://%1.test:1").arg(QString(name).replace(u'_', u'-')));
        const auto proxy = environmentProxy(QUrl(address), variables);
        QCOMPARE(proxy.has_value(), !expected.isEmpty());
        if (proxy)
            QCOMPARE(proxy->host, expected.toLower().replace(u'_', u'-') + QStringLiteral(".test"));
    }

    void addressesAreUnderstood_data()
    {
        QTest::addColumn<Proxy>("expected");
        const auto row = [](const char *text, const Proxy &expected) {
            QTest::newRow(text) << expected;
        };
        const auto http = [](const char *host, int port, const char *user = "", const char *password = "") {
            return Proxy{
                Proxy::Kind::HTTP, QString::fromUtf8(host), port, QString::fromUtf8(user), QString::fromUtf8(password)};
        };
        const auto socks = [](const char *host, int port) {
            return Proxy{Proxy::Kind::SOCKS5, QString::fromUtf8(host), port, {}, {}};
        };
        row("http://proxy.test:3128", http("proxy.test", 3128));
        row("http://proxy.test:3128/", http("proxy.test", 3128));
        row("proxy.test:3128", http("proxy.test", 3128));
        row(" proxy.test ", http("proxy.test", 80));
        row("HTTP://Proxy.test", http("proxy.test", 80));
        row("http://me:p%40%3A%2Fs@proxy.test:1", http("proxy.test", 1, "me", "p@:/s"));
        row("me:word@proxy.test:1", http("proxy.test", 1, "me", "word"));
        row("http://[::1]:8080", http("::1", 8080));
        row("socks5://proxy.test", socks("proxy.test", 1080));
        row("socks5h://proxy.test:1", socks("proxy.test", 1));
    }
    void addressesAreUnderstood()
    {
        QFETCH(Proxy, expected);
        const auto proxy = environmentProxy(
            kAddress, environment({{QStringLiteral("https_proxy"), QString::fromUtf8(QTest::currentDataTag())}}));
        QVERIFY(proxy);
        QCOMPARE(*proxy, expected);
    }

    void whatIsNoAddressIsRefusedWithoutBeingTold_data()
    {
        QTest::addColumn<int>("unused");
        for (const char *text : {"https://secret@proxy.test", "socks4://secret.test", "http://", "secret test",
                 "http://secret:port", "http://me:se#cret@proxy.test:80:80", "://secret"})
            QTest::newRow(text) << 0;
    }
    void whatIsNoAddressIsRefusedWithoutBeingTold()
    {
        const auto variables
            = environment({{QStringLiteral("HTTPS_PROXY"), QString::fromUtf8(QTest::currentDataTag())}});
        try {
            std::ignore = environmentProxy(kAddress, variables);
            QFAIL("accepted");
        } catch (const TransportError &error) {
            QVERIFY2(error.description().startsWith(QLatin1String("HTTPS_PROXY ")), qPrintable(error.description()));
            QVERIFY2(!error.description().contains(QLatin1String("secret")), qPrintable(error.description()));
            QVERIFY2(!error.description().contains(QLatin1String("cret@")), qPrintable(error.description()));
        }
    }

    void anEmptyVariableIsNone()
    {
        QVERIFY(!environmentProxy(kAddress, environment({{QStringLiteral("https_proxy"), QStringLiteral(" ")}})));
    }

    void thisMachineIsReachedDirectly_data()
    {
        QTest::addColumn<bool>("isDirect");
        for (const char *host :
            {"localhost", "LOCALHOST", "simulator.localhost", "127.0.0.1", "127.9.9.9", "[::1]", "[::ffff:127.0.0.1]"})
            QTest::newRow(host) << true;
        for (const char *host :
            {"localhost.example.test", "128.0.0.1", "notlocalhost", "localhost.", "[::2]", "[::ffff:128.0.0.1]"})
            QTest::newRow(host) << false;
    }
    void thisMachineIsReachedDirectly()
    {
        QFETCH(bool, isDirect);
        const QUrl url(QStringLiteral("https://%1:8080/x").arg(QString::fromUtf8(QTest::currentDataTag())));
        const auto proxy
            = environmentProxy(url, environment({{QStringLiteral("all_proxy"), QStringLiteral("p.test")}}));
        QVERIFY(proxy);
        QCOMPARE(proxy->kind == Proxy::Kind::None, isDirect);
    }

    void theListOfExceptionsIsHeeded_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isHeld");
        const auto row = [](const char *list, const char *address, bool isHeld) {
            QTest::addRow("%s: %s", list, address) << QString::fromUtf8(address) << isHeld;
        };
        row("*", "https://a.test", true);
        row("a.test", "https://a.test", true);
        row("a.test", "https://A.TEST", true);
        row("A.TEST", "https://a.test", true);
        row("a.test", "https://a.test.", true);
        row("a.test", "https://b.a.test", true);
        row("a.test", "https://ba.test", false);
        row(".a.test", "https://b.a.test", true);
        row(".a.test", "https://a.test", true);
        row("*.a.test", "https://b.a.test", true);
        row("*.a.test", "https://ba.test", false);
        row("b.a.test", "https://a.test", false);
        row("x.test,a.test", "https://a.test", true);
        row(" x.test , a.test ", "https://a.test", true);
        row("x.test a.test", "https://a.test", true);
        row("x.test", "https://a.test", false);
        row("", "https://a.test", false);
        row(",,", "https://a.test", false);
        row(".", "https://a.test", false);
        row("a.test:443", "https://a.test", true);
        row("a.test:8443", "https://a.test", false);
        row("a.test:8443", "https://a.test:8443", true);
        row("a.test:80", "http://a.test", true);
        row("10.1.2.3", "https://10.1.2.3", true);
        row("10.1.2.3", "https://10.1.2.33", false);
        row("2.3", "https://10.1.2.3", false);
        row("10.0.0.0/8", "https://10.1.2.3", true);
        row("10.0.0.0/8", "https://11.1.2.3", false);
        row("10.0.0.0/8:443", "https://10.1.2.3", true);
        row("fd00::1", "https://[fd00::1]", true);
        row("fd00::1:2", "https://[fd00::1:2]", true);
        row("[fd00::1]:443", "https://[fd00::1]", true);
        row("[fd00::1]:444", "https://[fd00::1]", false);
        row("fd00::/8", "https://[fd00::1]", true);
        row("10.0.0.0/255.0.0.0", "https://10.1.2.3", true);
        row("10.0.0.0/255.0.0.0", "https://11.1.2.3", false);
        row("10.1.2.3/32", "https://10.1.2.2", false);
        row("10.1.2.0/30", "https://10.1.2.3", true);
        row("10.1.2.0/30", "https://10.1.2.4", false);
        row("0.0.0.0/0", "https://10.1.2.3", true);
        row("0.0.0.0/0", "https://[fd00::1]", false);
        row("10.0.0.0/33", "https://10.1.2.3", false);
        row("10.0.0.0/-1", "https://10.1.2.3", false);
        row("10.0.0.0/", "https://10.1.2.3", false);
        row("nonsense/99", "https://10.1.2.3", false);
    }
    void theListOfExceptionsIsHeeded()
    {
        QFETCH(QString, address);
        QFETCH(bool, isHeld);
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        const QString list = tag.left(tag.indexOf(QLatin1String(": http")));
        QCOMPARE(isWithoutProxy(QUrl(address), list), isHeld);
        for (const char *name : {"no_proxy", "NO_PROXY"}) {
            const auto proxy = environmentProxy(QUrl(address),
                environment(
                    {{QString::fromLatin1(name), list}, {QStringLiteral("all_proxy"), QStringLiteral("p.test")}}));
            QCOMPARE(proxy->kind == Proxy::Kind::None, isHeld);
        }
    }
};

VELMORA_TEST(ProxyEnvironmentTest)
#include "proxy_environment_test.moc"
