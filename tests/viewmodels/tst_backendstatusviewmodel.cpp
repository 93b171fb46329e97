/*
 * Tests BackendStatusViewModel against a ParseService with two cases. The first needs a configured
 * live backend and expects Reachable, no error text and nobody signed in. The second points the
 * service at a local port where nothing listens and expects Unreachable with a reason. Each case
 * builds its own keychain-backed storage and awaits the service's initialize() before the view
 * model is made, then awaits refresh().
 */
#include "backend/parseservice.h"
#include "backendstatusviewmodel.h"
#include "storage/securestorageservice.h"
#include "testbackend.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

using namespace kelvadon;
using QCoro::waitFor;
using R = BackendStatusViewModel::Reachability;

class TestBackendStatusViewModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reportsLiveBackendAndNobodySignedIn();
    void reportsDeadBackendWithItsReason();
};

namespace {
// Each call names the keychain backend with a fresh UUID, so the cases share no stored session and
// the empty signedInAs() check does not depend on what earlier runs left behind.
std::unique_ptr<SecureStorageService> freshStorage()
{
    return std::make_unique<SecureStorageService>(
        createKeychainBackend(u"KelvadonTests-"_s + QUuid::createUuid().toString(QUuid::Id128)));
}
} // namespace

void TestBackendStatusViewModel::reportsLiveBackendAndNobodySignedIn()
{
    KELVADON_REQUIRE_BACKEND(cfg);
    auto storage = freshStorage();
    ParseService parse(*storage, cfg);
    waitFor(parse.initialize());
    BackendStatusViewModel vm(parse);
    QSignalSpy changed(&vm, &BackendStatusViewModel::changed);
    waitFor(vm.refresh());
    QCOMPARE(vm.reachability(), R::Reachable);
    QVERIFY2(vm.errorText().isEmpty(), qPrintable(vm.errorText()));
    QCOMPARE(vm.signedInAs(), QString());
    // The spy starts before refresh(), so it sees exactly the two notifications of that call: one
    // entering the busy state and one leaving it.
    QCOMPARE(changed.size(), 2); // busy, then done
}

void TestBackendStatusViewModel::reportsDeadBackendWithItsReason()
{
    // The probe listens only inside the braces, so port is one the system just handed out and is
    // closed again when the probe is destroyed; the refresh below then has no server to connect
    // to.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    parse::ParseConfig cfg;
    cfg.serverUrl = QUrl(u"http://127.0.0.1:%1/parse/"_s.arg(port));
    cfg.liveQueryUrl = QUrl(u"ws://127.0.0.1:%1/parse"_s.arg(port));
    auto storage = freshStorage();
    ParseService parse(*storage, cfg);
    waitFor(parse.initialize());
    BackendStatusViewModel vm(parse);
    waitFor(vm.refresh());
    QCOMPARE(vm.reachability(), R::Unreachable);
    QVERIFY2(vm.errorText().contains(u"Cannot reach the backend"_s), qPrintable(vm.errorText()));
    // Busy must be cleared on the failure path too, not only after a successful answer.
    QVERIFY(!vm.isBusy());
}

QTEST_GUILESS_MAIN(TestBackendStatusViewModel)
#include "tst_backendstatusviewmodel.moc"
