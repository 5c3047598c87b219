// SPDX-License-Identifier: MIT
// A real proxy and hosts with real certificates.
#include "cli/program_run.h"
#include "connect_proxy.h"
#include "https_server.h"
#include "network_session_fixture.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;
using namespace std::chrono_literals;

namespace
{

const QByteArrayList kVariables{"http_proxy", "https_proxy", "all_proxy", "no_proxy"};
const QByteArray kAnswer = RawHTTPServer::answer("200 OK", "hello");

QUrl secure(const QString &path = QStringLiteral("/"))
{
    return QUrl(QStringLiteral("https://") + kSecureHost + path);
}

bool isTrusted()
{
    return !qEnvironmentVariableIsEmpty("VELMORA_TEST_TRUSTED");
}

/// A port on which no server listens.
QByteArray deadAddress()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return "127.0.0.1:" + QByteArray::number(server.serverPort());
}

/// Whether the description says that the host cannot be reached because of the proxy.
bool isAboutProxy(const QString &description, const QByteArray &proxy)
{
    return description.startsWith(
        QStringLiteral("%1 cannot be reached through the proxy %2").arg(kSecureHost, QString::fromLatin1(proxy)));
}

} // namespace

class NetworkSessionProxyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        for (const QByteArray &name : kVariables) {
            qunsetenv(name);
            qunsetenv(name.toUpper());
        }
    }

    void aSessionThatHidesNamesSaysTheKindOfAFailure()
    {
        const auto failureOf = [](const QUrl &url) {
            NetworkSession session(limits(80ms, 20s), NetworkSession::Names::Hidden);
            return await(session.send(get(url), {})).description();
        };
        const RawHTTPServer silent;
        QCOMPARE(failureOf(silent.url()), QStringLiteral("The connection to the host timed out."));
        const QUrl dead(QStringLiteral("http://") + QString::fromLatin1(deadAddress()));
        QCOMPARE(failureOf(dead), QStringLiteral("Connection refused"));
        qputenv("HTTPS_PROXY", "http://" + deadAddress());
        QCOMPARE(
            failureOf(secure()), QStringLiteral("the host cannot be reached through the proxy: Connection refused"));
        const auto server = httpsServer(QStringLiteral("self-signed"));
        ConnectProxy proxy;
        proxy.target = server->port();
        qputenv("HTTPS_PROXY", "http://" + proxy.address());
        NetworkSession session(NetworkSession::Limits(), NetworkSession::Names::Hidden);
        QVERIFY(
            await(session.send(get(secure()), {}))
                .description()
                .startsWith(QLatin1String("The certificate of the host could not be verified: it is self-signed.")));
    }

    void aCertificateThatDoesNotVerifyIsAnErrorThatSaysWhy_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("advice");
        QTest::newRow("self-signed") << "it is self-signed"
                                     << "trust store";
        QTest::newRow("unknown") << "this system does not know its issuer"
                                 << "trust store";
        QTest::newRow("expired") << "it has expired"
                                 << "clock";
        QTest::newRow("elsewhere") << "it is for another host name"
                                   << "address";
    }
    void aCertificateThatDoesNotVerifyIsAnErrorThatSaysWhy()
    {
        QFETCH(QString, reason);
        QFETCH(QString, advice);
        const QString certificate = QString::fromLatin1(QTest::currentDataTag());
        const bool needsTrust = certificate == QLatin1String("expired") || certificate == QLatin1String("elsewhere");
        if (needsTrust && !isTrusted())
            QSKIP("no trust store of its own");
        const auto server = httpsServer(certificate);
        server->answerAll(kAnswer);
        ConnectProxy proxy;
        proxy.target = server->port();
        qputenv("HTTPS_PROXY", "http://" + proxy.address());
        NetworkSession session;
        const auto outcome = await(session.send(get(secure(QStringLiteral("/?token=secret"))), {}));
        QCOMPARE(kindOf(outcome), kNetwork);
        const QString expected
            = QStringLiteral("The certificate of %1 could not be verified: %2. ").arg(kSecureHost, reason);
        QVERIFY2(outcome.description().startsWith(expected), qPrintable(outcome.description()));
        QVERIFY2(outcome.description().contains(advice), qPrintable(outcome.description()));
        QCOMPARE(server->requests, QByteArrayList());
    }

    void aCertificateOfATrustedAuthorityIsAccepted()
    {
        if (!isTrusted())
            QSKIP("no trust store of its own");
        const auto server = httpsServer(QStringLiteral("good"));
        server->answerAll(kAnswer);
        ConnectProxy proxy;
        proxy.target = server->port();
        qputenv("https_proxy", proxy.address());
        NetworkSession session;
        QCOMPARE(awaitValue(session.send(get(secure()), {})).body, QByteArray("hello"));
        QCOMPARE(awaitValue(session.send(get(secure()), {})).body, QByteArray("hello"));
        QCOMPARE(proxy.lines(), QByteArrayList{"CONNECT ghe.example.test:443 HTTP/1.1"});
        QCOMPARE(server->requests.size(), 2);
    }

    void aCertificateThatRunsOutWhilePollingIsAnErrorUntilThereIsANewOne()
    {
        if (!isTrusted())
            QSKIP("no trust store of its own");
        const auto good = httpsServer(QStringLiteral("good"));
        const auto expired = httpsServer(QStringLiteral("expired"));
        good->answerAll(RawHTTPServer::answer("200 OK", "hello", "Connection: close\r\n"));
        expired->answerAll(kAnswer);
        ConnectProxy proxy;
        qputenv("https_proxy", proxy.address());
        NetworkSession session;
        for (int round = 0; round < 2; ++round) {
            proxy.target = good->port();
            QCOMPARE(awaitValue(session.send(get(secure()), {})).body, QByteArray("hello"));
            proxy.target = expired->port();
            const auto outcome = await(session.send(get(secure()), {}));
            QVERIFY2(
                outcome.description().contains(QLatin1String("it has expired")), qPrintable(outcome.description()));
        }
        QCOMPARE(good->requests.size(), 2);
        QCOMPARE(expired->requests, QByteArrayList());
    }

    void aHeadWithoutAnEndIsCutOffUnderEncryptionToo()
    {
        if (!isTrusted())
            QSKIP("no trust store of its own");
        const auto server = httpsServer(QStringLiteral("good"));
        server->answerAll("HTTP/1.1 200 OK\r\n" + QByteArray("X-Many: x\r\n").repeated(100'000));
        ConnectProxy proxy;
        proxy.target = server->port();
        qputenv("https_proxy", proxy.address());
        NetworkSession session;
        const auto outcome = await(session.send(get(secure()), {}));
        QCOMPARE(kindOf(outcome), kTooLarge);
        QVERIFY(waitUntil([&] { return server->closedConnections == 1; }));
    }

    void anUnrepeatableRequestIsSentOnceThroughAProxyThatWantsCredentials()
    {
        if (!isTrusted())
            QSKIP("no trust store of its own");
        const auto server = httpsServer(QStringLiteral("good"));
        server->answerAll(kAnswer);
        ConnectProxy proxy;
        proxy.target = server->port();
        proxy.credentials = "mona:p@ss";
        qputenv("https_proxy", "http://mona:p%40ss@" + proxy.address());
        NetworkSession session;
        QCOMPARE(awaitValue(session.send(unrepeatable(secure()), {})).body, QByteArray("hello"));
        server->handler = [](QTcpSocket *socket, const QByteArray &) {
            socket->disconnectFromHost();
        };
        server->requests.clear();
        const auto outcome = await(session.send(unrepeatable(secure()), {}));
        QCOMPARE(kindOf(outcome), kNetwork);
        QCOMPARE(server->requests.size(), 1);
    }

    void aRedirectThatNamesTheUsualPortStaysBehindTheProxy()
    {
        if (!isTrusted())
            QSKIP("no trust store of its own");
        const auto server = httpsServer(QStringLiteral("good"));
        const QByteArray there = "https://" + kSecureHost.toLatin1() + ":443/there";
        server->answerPaths({{"/", redirect("302", there)}, {"/there", kAnswer}});
        ConnectProxy proxy;
        proxy.target = server->port();
        qputenv("https_proxy", proxy.address());
        NetworkSession session;
        QCOMPARE(awaitValue(session.send(get(secure()), {})).body, QByteArray("hello"));
        QCOMPARE(server->requests.size(), 2);
    }

    void theTokenIsNotForTheProxyAndItsCredentialsAreForNobodyElse()
    {
        if (!isTrusted())
            QSKIP("no trust store of its own");
        const auto server = httpsServer(QStringLiteral("good"));
        server->answerAll(kAnswer);
        ConnectProxy proxy;
        proxy.target = server->port();
        proxy.credentials = "mona:p@ss";
        qputenv("https_proxy", "http://mona:p%40ss@" + proxy.address());
        NetworkSession session;
        QCOMPARE(awaitValue(session.send(get(secure()), {})).body, QByteArray("hello"));
        QVERIFY(proxy.heads.last().contains("Proxy-Authorization: Basic " + QByteArray("mona:p@ss").toBase64()));
        QVERIFY(!proxy.heads.join().contains("Bearer"));
        QCOMPARE(server->requests.size(), 1);
        QVERIFY(!server->requests.first().toLower().contains("proxy-authorization"));
        QVERIFY(server->requests.first().contains("Authorization: Bearer secret"));
    }

    void aProxyThatWantsOtherCredentialsIsNamedWithoutThem_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QByteArray() << "asks for a user name and a password, and none are set";
        QTest::newRow("wrong") << QByteArray("mona:wrongword@") << "does not accept the user name and the password";
    }
    void aProxyThatWantsOtherCredentialsIsNamedWithoutThem()
    {
        QFETCH(QByteArray, given);
        QFETCH(QString, text);
        ConnectProxy proxy;
        proxy.credentials = "mona:right";
        qputenv("https_proxy", "http://" + given + proxy.address());
        NetworkSession session(limits(5s, 10s));
        const auto outcome = await(session.send(get(secure()), {}));
        QCOMPARE(kindOf(outcome), kNetwork);
        const QString description = outcome.description();
        QVERIFY2(description.startsWith(QStringLiteral("The proxy ") + QString::fromLatin1(proxy.address())),
            qPrintable(description));
        QVERIFY2(description.contains(text), qPrintable(description));
        QVERIFY2(!description.contains(QLatin1String("mona")), qPrintable(description));
        QVERIFY2(!description.contains(QLatin1String("wrongword")), qPrintable(description));
    }

    void aDeadProxyIsNamed_data()
    {
        QTest::addColumn<QByteArray>("scheme");
        QTest::newRow("http") << QByteArray("http");
        QTest::newRow("socks5") << QByteArray("socks5");
    }
    void aDeadProxyIsNamed()
    {
        QFETCH(QByteArray, scheme);
        const QByteArray address = deadAddress();
        qputenv("https_proxy", scheme + "://mona:secret@" + address);
        NetworkSession session(limits(5s, 10s));
        const auto outcome = await(session.send(get(secure()), {}));
        QCOMPARE(kindOf(outcome), kNetwork);
        QVERIFY2(isAboutProxy(outcome.description(), address), qPrintable(outcome.description()));
        QVERIFY2(outcome.description().contains(QLatin1String("refused")), qPrintable(outcome.description()));
        QVERIFY(!outcome.description().contains(QLatin1String("secret")));
    }

    void aProxyThatIsNotFoundIsNamed()
    {
        qputenv("https_proxy", "http://mona:secret@proxy.invalid:3128");
        NetworkSession session(limits(10s, 15s));
        const auto outcome = await(session.send(get(secure()), {}));
        QCOMPARE(outcome.description(),
            QStringLiteral("The proxy proxy.invalid:3128 was not found, or does not find %1.").arg(kSecureHost));
    }

    void aProxyThatRefusesTheTunnelIsNamed()
    {
        ConnectProxy proxy;
        qputenv("https_proxy", "http://mona:secret@" + proxy.address());
        for (const QByteArray status : {"403 No", "502 No", "503 No"}) {
            proxy.refusal = "HTTP/1.1 " + status;
            NetworkSession session(limits(5s, 10s));
            const QString description = await(session.send(get(secure()), {})).description();
            QVERIFY2(isAboutProxy(description, proxy.address()), qPrintable(description));
            QVERIFY(!description.contains(QLatin1String("secret")));
        }
    }

    void aProxyThatSaysNothingTimesOutUnderItsName()
    {
        RawHTTPServer proxy;
        const QString address = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
        qputenv("https_proxy", "http://mona:secret@" + address.toLatin1());
        NetworkSession session(limits(100ms, 10s));
        const auto outcome = await(session.send(get(secure()), {}));
        QCOMPARE(kindOf(outcome), kTimedOut);
        QCOMPARE(outcome.description(),
            QStringLiteral("The connection to %1 through the proxy %2 timed out.").arg(kSecureHost, address));
    }

    void plainHTTPGoesThroughItsOwnProxy()
    {
        ConnectProxy proxy;
        qputenv("http_proxy", "http://mona:secret@" + proxy.address());
        NetworkSession session;
        const QUrl url(QStringLiteral("http://plain.example.test/path"));
        const auto outcome = await(session.send(get(url), {}));
        QCOMPARE(outcome.description(), QString());
        QCOMPARE(outcome.value->body, QByteArray("the proxy"));
        QCOMPARE(proxy.lines().last(), QByteArray("GET http://plain.example.test/path HTTP/1.1"));
    }

    void whereTheEnvironmentIsSilentTheSystemIsAsked()
    {
        ConnectProxy proxy;
        proxy.refusal = "HTTP/1.1 403 No";
        // environmentProxy() ignores this variable for https, but the system's resolver uses it for every scheme.
        qputenv("http_proxy", "http://" + proxy.address());
        NetworkSession session(limits(5s, 10s));
        const QString description = await(session.send(get(secure()), {})).description();
        QVERIFY2(isAboutProxy(description, proxy.address()), qPrintable(description));
        QCOMPARE(proxy.lines().first(), QByteArray("CONNECT ghe.example.test:443 HTTP/1.1"));
    }

    void whatIsOnTheListIsReachedWithoutTheProxy()
    {
        ConnectProxy proxy;
        qputenv("HTTPS_PROXY", proxy.address());
        qputenv("NO_PROXY", "other.test, .example.invalid");
        NetworkSession session(limits(10s, 15s));
        // The name does not exist, which only a direct connection finds out.
        const QUrl url(QStringLiteral("https://ghe.example.invalid/"));
        const auto outcome = await(session.send(get(url), {}));
        QCOMPARE(kindOf(outcome), kNetwork);
        QVERIFY2(!outcome.description().contains(QLatin1String("proxy")), qPrintable(outcome.description()));
        QCOMPARE(proxy.heads, QByteArrayList());
    }

    void thisMachineIsNeverReachedThroughAProxy()
    {
        RawHTTPServer server;
        server.answerAll(kAnswer);
        qputenv("http_proxy", deadAddress());
        qputenv("all_proxy", deadAddress());
        NetworkSession session;
        QCOMPARE(awaitValue(session.send(get(server.url()), {})).body, QByteArray("hello"));
    }

    void anUnusableProxyIsAnErrorWithoutItsValue()
    {
        qputenv("https_proxy", "https://mona:secret@proxy.example.test");
        NetworkSession session;
        const QString description = await(session.send(get(secure()), {})).description();
        QVERIFY2(description.startsWith(QLatin1String("https_proxy names a proxy of a kind")), qPrintable(description));
        QVERIFY(!description.contains(QLatin1String("secret")));
    }

    void aSlowSystemHoldsTheEndOfTheProgramNotUp()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizer wants to be loaded first");
#endif
        const QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("GITHUB_CLIENT_ID"), QStringLiteral("Iv23liVelmoraDemo001"));
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELMORA_SLOW_LIBPROXY));
        ProgramRun run({QStringLiteral("connect")}, environment);
        run.start();
        QVERIFY(waitUntil([&] { return run.err().contains("asked for a proxy"); }));
        run.signal(SIGINT);
        QVERIFY(run.ends(kWithinASecond));
        QCOMPARE(run.code(), 1);
    }

    void theProgramSaysTheSame()
    {
        const auto server = httpsServer(QStringLiteral("self-signed"));
        ConnectProxy proxy;
        proxy.target = server->port();
        const auto connecting = [&](const QByteArray &proxyAddress, const QByteArray &exceptions) {
            const QTemporaryDir home;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), home.path());
            environment.insert(QStringLiteral("GITHUB_CLIENT_ID"), QStringLiteral("Iv23liVelmoraDemo001"));
            environment.insert(QStringLiteral("VELMORA_GITHUB_HOST"), kSecureHost);
            environment.insert(QStringLiteral("HTTPS_PROXY"), QString::fromLatin1(proxyAddress));
            environment.insert(QStringLiteral("NO_PROXY"), QString::fromLatin1(exceptions));
            ProgramRun run({QStringLiteral("connect"), QStringLiteral("--verbose")}, environment);
            run.start();
            const bool hasEnded = run.ends();
            return hasEnded && run.code() == 1 ? run.err() : "code " + QByteArray::number(run.code()) + run.err();
        };
        const QByteArray said = connecting("http://mona:secret@" + proxy.address(), "");
        QVERIFY2(said.contains("The certificate of ghe.example.test could not be verified: it is self-signed."), said);
        QVERIFY2(!said.contains("secret"), said);
        QCOMPARE(proxy.lines(), QByteArrayList{"CONNECT ghe.example.test:443 HTTP/1.1"});
        const QByteArray dead = deadAddress();
        const QByteArray refused = connecting("http://mona:secret@" + dead, "");
        QVERIFY2(isAboutProxy(QString::fromUtf8(refused).section(QLatin1Char('\n'), -2), dead), refused);
        QVERIFY2(!refused.contains("secret"), refused);
        const QByteArray direct = connecting("http://mona:secret@" + proxy.address(), "example.test");
        QVERIFY2(direct.contains("ghe.example.test") && !direct.contains("certificate"), direct);
        QCOMPARE(proxy.heads.size(), 1);
    }
};

VELMORA_TEST(NetworkSessionProxyTest)
#include "network_session_proxy_test.moc"
