// SPDX-License-Identifier: MIT
#include "accounts/avatar_loader.h"

#include "support/await.h"
#include "support/builders.h"
#include "support/fake_clock.h"
#include "support/fake_http_session.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;
using namespace std::chrono_literals;

namespace
{

const QByteArray kPNG = QByteArrayLiteral("\x89PNG\r\n\x1a\n and so on");
const WebAddress kAddress(QStringLiteral("https://avatars.example.com/u/1?v=4"));

} // namespace

class AvatarLoaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_session = std::make_shared<FakeHTTPSession>();
        m_clock.setNow(noon());
        m_loader = std::make_unique<AvatarLoader>(m_session, path(), &m_clock);
    }

    void cleanup()
    {
        // Saves run in the background; one more load waits until they are on the disk.
        m_session->handler = [](const HTTPRequest &) {
            return FakeHTTPSession::response(404, {});
        };
        QVERIFY(!load(WebAddress(QStringLiteral("https://example.com/none"))));
    }

    void aPictureIsFetchedWithoutATokenOrAnyOtherHeader()
    {
        m_session->enqueue(200, kPNG);
        QCOMPARE(load(), std::optional(kPNG));
        QCOMPARE(m_session->requests.size(), 1);
        QCOMPARE(m_session->requests.first().url.toString(), kAddress.text());
        QCOMPARE(m_session->requests.first().method, QByteArray("GET"));
        QVERIFY(m_session->requests.first().headers.isEmpty());
        QVERIFY(!m_session->requests.first().body);
    }

    void onlyCertainAddressesAreAsked_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isAsked");
        QTest::newRow("https") << QStringLiteral("https://avatars.githubusercontent.com/u/1") << true;
        QTest::newRow("http") << QStringLiteral("http://avatars.githubusercontent.com/u/1") << false;
        QTest::newRow("http on this machine") << QStringLiteral("http://127.0.0.1:8080/u/1") << true;
        QTest::newRow("http on this machine, version 6") << QStringLiteral("http://[::1]:8080/u/1") << true;
        QTest::newRow("http on this machine, by name") << QStringLiteral("http://localhost:8080/u/1") << true;
        QTest::newRow("a name that only looks like it") << QStringLiteral("http://localhost.example.com/u/1") << false;
        QTest::newRow("a file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("data") << QStringLiteral("data:image/png;base64,AAAA") << false;
        QTest::newRow("with a password") << QStringLiteral("https://me:secret@example.com/u/1") << false;
        QTest::newRow("without a host") << QStringLiteral("https:///u/1") << false;
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("no address") << QStringLiteral("not an address") << false;
    }

    void onlyCertainAddressesAreAsked()
    {
        QFETCH(QString, address);
        QFETCH(bool, isAsked);
        m_session->handler = [](const HTTPRequest &) {
            return FakeHTTPSession::response(200, kPNG);
        };
        QCOMPARE(load(WebAddress(address)).has_value(), isAsked);
        QCOMPARE(m_session->requests.size(), isAsked ? 1 : 0);
        QCOMPARE(isAvatarAddress(WebAddress(address)), isAsked);
    }

    void onlyPicturesAreTaken_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("isTaken");
        QTest::newRow("PNG") << kPNG << true;
        QTest::newRow("JPEG") << QByteArray("\xff\xd8\xff\xe0 and so on") << true;
        QTest::newRow("GIF") << QByteArray("GIF89a and so on") << true;
        QTest::newRow("WebP") << QByteArray("RIFF....WEBPVP8 ") << true;
        QTest::newRow("sound") << QByteArray("RIFF....WAVEfmt ") << false;
        QTest::newRow("cut") << QByteArray("RIFF") << false;
        QTest::newRow("a page") << QByteArray("<html></html>") << false;
        QTest::newRow("vector graphics") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>") << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }

    void onlyPicturesAreTaken()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, isTaken);
        m_session->enqueue(200, content);
        QCOMPARE(load().has_value(), isTaken);
        if (isTaken)
            waitForFile();
        else
            QVERIFY(files().isEmpty());
    }

    void whatIsNoPictureAtAllIsNothing()
    {
        m_session->enqueue(404, kPNG);
        QCOMPARE(load(), std::nullopt);
        m_session->enqueue(302, kPNG, {{"location", "https://elsewhere.example.com/"}});
        QCOMPARE(load(), std::nullopt);
        m_session->enqueueFailure(
            std::make_exception_ptr(TransportError(TransportError::Kind::Network, QStringLiteral("offline"))));
        QCOMPARE(load(), std::nullopt);
        QVERIFY(files().isEmpty());
    }

    void aPictureOfMoreThanAMebibyteIsNothing()
    {
        QByteArray large = kPNG;
        large.resize(AvatarLoader::kLargestPicture);
        m_session->enqueue(200, large);
        QVERIFY(load().has_value());
        large.append('x');
        m_session->enqueue(200, large);
        QVERIFY(!load(WebAddress(QStringLiteral("https://example.com/large"))).has_value());
        QCOMPARE(AvatarLoader::sessionLimits().bodySize, 1024 * 1024);
    }

    void aPictureIsKeptForNobodyElseUnderANameThatTellsNothing()
    {
        keepOne();
        const QFileInfo file = files().first();
        QCOMPARE(file.permissions()
                & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
            QFileDevice::Permissions());
        QVERIFY(!file.fileName().contains(QLatin1String("example")));
        QCOMPARE(file.baseName().size(), 64);
    }

    void aPictureThatIsKeptIsNotFetchedAgainForAWeek()
    {
        keepOne();
        m_clock.setNow(noon() + std::chrono::days(7) - 1s);
        QCOMPARE(load(), std::optional(kPNG));
        QCOMPARE(m_session->requests.size(), 1);
        m_clock.setNow(noon() + std::chrono::days(7));
        m_session->enqueue(200, kPNG + "new");
        QCOMPARE(load(), std::optional(kPNG + "new"));
        QCOMPARE(m_session->requests.size(), 2);
    }

    void aClockThatWasSetBackDoesNotKeepAPictureForEver()
    {
        keepOne();
        m_clock.setNow(noon() - 1h);
        m_session->enqueue(200, kPNG + "new");
        QCOMPARE(load(), std::optional(kPNG + "new"));
    }

    void anOldPictureServesWhereThereIsNoNewOne()
    {
        keepOne();
        m_clock.setNow(noon() + std::chrono::days(30));
        m_session->enqueue(500, "oops");
        QCOMPARE(load(), std::optional(kPNG));
    }

    void whatSomebodyElsePutThereIsNotShown()
    {
        keepOne();
        QFile file(files().first().absoluteFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<svg/>");
        file.close();
        m_clock.setNow(noon() + 1h);
        m_session->enqueue(200, kPNG);
        QCOMPARE(load(), std::optional(kPNG));
        QCOMPARE(m_session->requests.size(), 2);
    }

    void aFolderThatCannotBeWrittenOnlyCostsTheCache()
    {
        QFile blocker(m_folder->filePath(QStringLiteral("avatars")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        m_session->enqueue(200, kPNG);
        QCOMPARE(load(), std::optional(kPNG));
        m_session->enqueue(200, kPNG);
        QCOMPARE(load(), std::optional(kPNG));
        QCOMPARE(m_session->requests.size(), 2);
    }

    void theOldestLeaveWhereThereAreTooMany()
    {
        const AvatarFiles files(path());
        for (int i = 0; i < AvatarFiles::kMostFiles + 5; ++i)
            files.write(numbered(i), kPNG, noon() + std::chrono::minutes(i));
        QCOMPARE(this->files().size(), AvatarFiles::kMostFiles);
        QVERIFY(!files.read(numbered(4)));
        QVERIFY(files.read(numbered(5)));
        QCOMPARE(files.read(numbered(AvatarFiles::kMostFiles + 4))->content, kPNG);
    }

    void theOldestLeaveWhereTheyAreTooLarge()
    {
        const AvatarFiles files(path());
        const QByteArray large(1024 * 1024, 'x');
        for (int i = 0; i < 10; ++i)
            files.write(numbered(i), large, noon() + std::chrono::minutes(i));
        QCOMPARE(this->files().size(), 8);
        QVERIFY(!files.read(numbered(1)));
        QVERIFY(files.read(numbered(2)));
    }

    void otherFilesInTheFolderAreLeftAlone()
    {
        QVERIFY(QDir().mkpath(path()));
        QFile other(path() + QStringLiteral("/notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        const AvatarFiles files(path());
        for (int i = 0; i < AvatarFiles::kMostFiles + 1; ++i)
            files.write(numbered(i), kPNG, noon());
        QVERIFY(QFile::exists(other.fileName()));
    }

    void aStopEndsTheWaiting()
    {
        std::stop_source stop;
        const auto outcome = start(m_loader->load(kAddress, stop.get_token()));
        QVERIFY(waitUntil([this] { return m_session->openRequests == 1; }));
        stop.request_stop();
        QVERIFY(waitUntil([&] { return outcome->isDone; }));
        QVERIFY(outcome->failedWith(CancellationError()));
    }

    void aLoadOutlivesItsLoader()
    {
        const auto outcome = start(m_loader->load(kAddress, {}));
        QVERIFY(waitUntil([this] { return m_session->openRequests == 1; }));
        m_loader = std::make_unique<AvatarLoader>(m_session, path(), &m_clock);
        QVERIFY(m_session->answerNext(FakeHTTPSession::response(200, kPNG)));
        QVERIFY(waitUntil([&] { return outcome->isDone; }));
        QCOMPARE(*outcome->value, std::optional(kPNG));
        waitForFile();
    }

private:
    [[nodiscard]] QString path() const { return m_folder->filePath(QStringLiteral("avatars")); }
    [[nodiscard]] QFileInfoList files() const { return QDir(path()).entryInfoList(QDir::Files); }

    static WebAddress numbered(int number) { return WebAddress(QStringLiteral("https://example.com/%1").arg(number)); }

    std::optional<QByteArray> load(const WebAddress &address = kAddress)
    {
        return awaitValue(m_loader->load(address, {}));
    }

    void keepOne()
    {
        m_session->enqueue(200, kPNG);
        load();
        waitForFile();
    }

    /// Waits until the background thread has saved the fetched picture.
    void waitForFile()
    {
        const AvatarFiles files(path());
        QVERIFY(waitUntil([&] {
            const auto found = files.read(kAddress);
            return found && found->storedAt == m_clock.now();
        }));
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::shared_ptr<FakeHTTPSession> m_session;
    std::unique_ptr<AvatarLoader> m_loader;
    FakeClock m_clock;
};

VELMORA_TEST(AvatarLoaderTest)
#include "avatar_loader_test.moc"
