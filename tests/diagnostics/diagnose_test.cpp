// SPDX-License-Identifier: MIT
// The real program with a private keyring and session bus.
#include "cli/program_run.h"
#include "notification-daemons/fake_notification_daemon.h"
#include "platform/fake_status_notifier_watcher.h"

#include "simulator/simulator.h"
#include "support/test_main.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora::testing;
using velmora::simulator::Simulator;
using velmora::simulator::SimulatorOptions;

namespace
{

/// Five seconds, and the time to start and end the process.
constexpr int kWithinFiveSeconds = 5'000 + kWithinASecond;

SimulatorOptions options()
{
    SimulatorOptions options;
    options.playsStory = false;
    options.oauth.interval = 1;
    options.oauth.autoApproveAfter = 0;
    return options;
}

using Variables = QList<std::pair<const char *, QString>>;

QString addressOf(const QTcpServer &server)
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
}

} // namespace

class DiagnoseTest : public QObject
{
    Q_OBJECT

private:
    Simulator m_simulator{options()};
    std::unique_ptr<QTemporaryDir> m_home;

    [[nodiscard]] Variables simulated() const
    {
        return endpoints(m_simulator.url().toString(QUrl::StripTrailingSlash));
    }

    static Variables endpoints(const QString &address)
    {
        return {{"VELMORA_API_URL", address}, {"VELMORA_WEB_URL", address},
            {"VELMORA_LOGIN_URL", address + QStringLiteral("/login")},
            {"GITHUB_CLIENT_ID", QStringLiteral("Iv23liVelmoraDemo001")}};
    }

    [[nodiscard]] std::unique_ptr<ProgramRun> started(const char *command, const Variables &variables) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home->path());
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/nowhere"));
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        for (const auto &[name, value] : variables)
            environment.insert(QString::fromLatin1(name), value);
        auto run = std::make_unique<ProgramRun>(QStringList{QString::fromLatin1(command)}, environment);
        run->start();
        return run;
    }

    [[nodiscard]] std::unique_ptr<ProgramRun> finished(const char *command, const Variables &variables) const
    {
        auto run = started(command, variables);
        if (!run->ends())
            qWarning("%s did not end", command);
        return run;
    }

    /// The text behind the label; empty without such a line.
    static QByteArray line(const QByteArray &report, const QByteArray &label)
    {
        const QByteArrayList lines = report.split('\n');
        for (const QByteArray &one : lines) {
            if (one.startsWith("  " + label + "  "))
                return one.mid(label.size() + 2).trimmed();
        }
        return {};
    }

    /// The same in the Session section; the Program section has a line with the same label.
    static QByteArray sessionLine(const QByteArray &report, const QByteArray &label)
    {
        const qsizetype section = report.indexOf("\nSession\n");
        return section < 0 ? QByteArray() : line(report.sliced(section), label);
    }

    [[nodiscard]] QMap<QString, QByteArray> filesOfHome() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator iterator(m_home->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (iterator.hasNext()) {
            QFile file(iterator.next());
            files.insert(file.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return files;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_simulator.start()); }
    void init() { m_home = std::make_unique<QTemporaryDir>(); }

    void withEverythingThereEverythingIsTold()
    {
        FakeNotificationDaemon daemon(QStringLiteral("daemon"));
        daemon.appear();
        FakeStatusNotifierWatcher watcher;
        watcher.appear();
        QDBusConnection other = connectToTestBus(QStringLiteral("other"));
        QCOMPARE(finished("connect", simulated())->code(), 0);
        QVERIFY(other.registerService(QStringLiteral("com.tarvik.Velmora")));
        const auto files = filesOfHome();
        const auto run = finished("diagnose", simulated());
        other.unregisterService(QStringLiteral("com.tarvik.Velmora"));
        QCOMPARE(run->err(), QByteArray());
        QCOMPARE(run->code(), 0);
        const QByteArray &report = run->out();
        QVERIFY(report.startsWith("Program\n"));
        QVERIFY(line(report, "Qt").startsWith(qVersion()));
        QVERIFY(line(report, "HTTP and TLS").startsWith("libcurl "));
        QCOMPARE(line(report, "session bus"), QByteArray("present"));
        QVERIFY2(line(report, "tray host").contains(", shows items"), report);
        QCOMPARE(line(report, "notifications"), QByteArray("Fake 1.0 by Nobody, protocol 1.2"));
        QCOMPARE(line(report, "can show"), QByteArray("body, body-markup, actions"));
        QCOMPARE(line(report, "keyring"), QByteArray("gnome-keyring-d, unlocked"));
        QCOMPARE(line(report, "client id"), QByteArray("set"));
        QCOMPARE(line(report, "host"), QByteArray("loopback"));
        QCOMPARE(line(report, "proxy"), QByteArray("none"));
        QVERIFY2(line(report, "REST").startsWith("HTTP 200 in "), report);
        QVERIFY2(line(report, "clock").contains("GitHub's"), report);
        QVERIFY2(line(report, "GraphQL").startsWith("HTTP 401 in "), report);
        QVERIFY2(line(report, "login").startsWith("HTTP "), report);
        QCOMPARE(line(report, "accounts"), QByteArray("1 (1 connected)"));
        QVERIFY2(line(report, "identity 1").startsWith("graphql "), report);
        QVERIFY2(line(report, "preferences").contains("~/.config/velmora/preferences.json: readable"), report);
        QCOMPARE(sessionLine(report, "Velmora"), QByteArray("running"));
        // Nothing was changed or announced, and no private name is in the report.
        QCOMPARE(filesOfHome(), files);
        QCOMPARE(daemon.notified.size(), 0);
        QStringList names{m_home->path()};
        for (const auto &owner : m_simulator.world().owners())
            names.append(owner.login);
        for (const auto &repository : m_simulator.world().repositories())
            names.append(m_simulator.world().owners()[repository.owner].login + QLatin1Char('/') + repository.name);
        for (const QString &name : names)
            QVERIFY2(!report.contains(name.toUtf8()), qPrintable(name));
    }

    void withNothingThereItSaysSo()
    {
        const auto run = finished("diagnose",
            {{"DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=/nonexistent")},
                {"VELMORA_GITHUB_HOST", QStringLiteral("ghe.hiddencorp.invalid")},
                {"HTTPS_PROXY", QStringLiteral("http://mona:hush@127.0.0.1:1")}});
        QCOMPARE(run->err(), QByteArray());
        QCOMPARE(run->code(), 0);
        const QByteArray &report = run->out();
        QCOMPARE(line(report, "session bus"), QByteArray("none"));
        QCOMPARE(line(report, "display"), QByteArray("none"));
        QCOMPARE(line(report, "client id"), QByteArray("not set"));
        QCOMPARE(line(report, "host"), QByteArray("Enterprise Server"));
        QCOMPARE(line(report, "proxy"), QByteArray("a proxy (http), with a user name"));
        for (const char *endpoint : {"REST", "GraphQL", "login"})
            QVERIFY2(line(report, endpoint).contains("the host cannot be reached through the proxy"), report);
        QCOMPARE(line(report, "accounts"), QByteArray("none"));
        for (const char *name : {"hiddencorp", "mona", "hush", "127.0.0.1"})
            QVERIFY2(!report.contains(name), report);
        QVERIFY(filesOfHome().isEmpty());
    }

    void aConfigurationThatCannotBeUsedIsALine()
    {
        const auto run = finished("diagnose", {{"VELMORA_API_URL", QStringLiteral("http://hiddencorp.test")}});
        QCOMPARE(run->code(), 0);
        QVERIFY2(line(run->out(), "settings").startsWith("VELMORA_API_URL must be"), run->out());
        QVERIFY(!run->out().contains("hiddencorp"));
    }

    void aBrokenFileOfSettingsIsToldWithoutTheFoldersAboveIt_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::newRow("the person's") << QByteArray("XDG_CONFIG_HOME");
        QTest::newRow("the system's") << QByteArray("XDG_CONFIG_DIRS");
    }
    void aBrokenFileOfSettingsIsToldWithoutTheFoldersAboveIt()
    {
        QFETCH(QByteArray, variable);
        const QTemporaryDir elsewhere;
        const QString company = elsewhere.filePath(QStringLiteral("hiddencorp"));
        QVERIFY(QDir().mkpath(company + QStringLiteral("/velmora")));
        QFile settings(company + QStringLiteral("/velmora/velmora.properties"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("no equals sign\n");
        settings.close();
        const auto run = finished("diagnose", {{variable.constData(), company}});
        QCOMPARE(run->code(), 0);
        QVERIFY2(line(run->out(), "settings").contains("…/velmora/velmora.properties, line 1"), run->out());
        for (const QString &name : {QStringLiteral("hiddencorp"), elsewhere.path()})
            QVERIFY2(!run->out().contains(name.toUtf8()), run->out());
    }

    void thoseWhoNeverAnswerTakeFiveSecondsAtMost()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QLocalServer bus;
        QVERIFY(bus.listen(m_home->filePath(QStringLiteral("bus"))));
        Variables variables = endpoints(addressOf(silent));
        variables.append({"DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + bus.fullServerName()});
        QElapsedTimer timer;
        timer.start();
        const auto run = finished("diagnose", variables);
        const auto elapsed = timer.elapsed();
        QCOMPARE(run->code(), 0);
        QVERIFY2(elapsed < kWithinFiveSeconds, qPrintable(QString::number(elapsed)));
        QCOMPARE(line(run->out(), "session bus"), QByteArray("does not answer"));
        for (const char *endpoint : {"REST", "GraphQL", "login"})
            QVERIFY2(line(run->out(), endpoint).startsWith("no answer within"), run->out());
        QCOMPARE(line(run->out(), "proxy"), QByteArray("none"));
    }

    void aNotificationServerAndATrayThatHangTakeNothingFromTheOthers()
    {
        FakeNotificationDaemon daemon(QStringLiteral("daemon"));
        daemon.isHanging = true;
        daemon.appear();
        FakeStatusNotifierWatcher watcher;
        watcher.isHanging = true;
        watcher.appear();
        const auto run = finished("diagnose", simulated());
        QCOMPARE(run->code(), 0);
        QVERIFY2(line(run->out(), "notifications").startsWith("no answer within"), run->out());
        QVERIFY2(line(run->out(), "tray host").startsWith("no answer within"), run->out());
        QCOMPARE(line(run->out(), "keyring"), QByteArray("gnome-keyring-d, unlocked"));
        QVERIFY2(line(run->out(), "REST").startsWith("HTTP 200 in "), run->out());
    }

    void ofAnotherProgramOnlyPlainNamesAndVersionsAreTold()
    {
        FakeNotificationDaemon daemon(QStringLiteral("daemon"));
        daemon.information = {QStringLiteral("Fake at ghe.hiddencorp.test/"), QStringLiteral("<mona@hiddencorp.test>"),
            QStringLiteral("1.0 (built by mona)"), QStringLiteral("1.2")};
        daemon.capabilities = {QStringLiteral("body"), QStringLiteral("/home/mona"), QStringLiteral("sound")};
        daemon.appear();
        const auto run = finished("diagnose", simulated());
        QVERIFY2(line(run->out(), "notifications").endsWith(" 1.0, protocol 1.2"), run->out());
        QCOMPARE(line(run->out(), "can show"), QByteArray("body, sound"));
        for (const char *name : {"hiddencorp", "mona"})
            QVERIFY2(!run->out().contains(name), run->out());
    }

    void anInterruptEndsItAtOnce()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QLocalServer bus;
        QVERIFY(bus.listen(m_home->filePath(QStringLiteral("bus"))));
        Variables variables = endpoints(addressOf(silent));
        variables.append({"DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + bus.fullServerName()});
        const auto run = started("diagnose", variables);
        QVERIFY(waitUntil([&] { return silent.hasPendingConnections() && bus.hasPendingConnections(); }));
        run->signal(SIGINT);
        QVERIFY(run->ends(kWithinASecond));
        QCOMPARE(run->code(), 1);
        QCOMPARE(run->out(), QByteArray());
    }
};

VELMORA_TEST(DiagnoseTest)
#include "diagnose_test.moc"
