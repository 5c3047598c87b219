// SPDX-License-Identifier: MIT
#include "http/system_proxy.h"
#include "support/test_main.h"

#include <QTest>

using namespace velmora;

class SystemProxyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anAnswerIsUnderstood_data()
    {
        QTest::addColumn<Proxy>("expected");
        const auto row = [](const char *answer, const Proxy &expected) {
            QTest::newRow(answer) << expected;
        };
        const QString host = QStringLiteral("proxy.test");
        row("http://proxy.test:3128", Proxy{Proxy::Kind::HTTP, host, 3128, {}, {}});
        row("http://me:p%40s@proxy.test:3128",
            Proxy{Proxy::Kind::HTTP, host, 3128, QStringLiteral("me"), QStringLiteral("p@s")});
        row("socks5://proxy.test:1081", Proxy{Proxy::Kind::SOCKS5, host, 1081, {}, {}});
        row("socks://proxy.test:1081", Proxy{Proxy::Kind::SOCKS5, host, 1081, {}, {}});
        row("socks4://proxy.test:1081", Proxy());
        row("direct://", Proxy());
        row("nonsense", Proxy());
    }
    void anAnswerIsUnderstood()
    {
        QFETCH(Proxy, expected);
        // The system's resolver answers with this variable for every scheme.
        qputenv("http_proxy", QTest::currentDataTag());
        QCOMPARE(systemProxy(QUrl(QStringLiteral("https://a.test"))), expected);
    }
};

VELMORA_TEST(SystemProxyTest)
#include "system_proxy_test.moc"
