/*
 * Tests ServiceRegistry's lazy singletons: a factory runs only on the first get, and an alias
 * hands out the same instance under a base type. Instances are destroyed in reverse order of
 * creation, and asking for an unregistered type throws MissingService. The local types'
 * constructors and destructors append to g_log, so each test can check exactly when objects are
 * built and torn down; init clears the log before every test.
 */
#include "registry/serviceregistry.h"

#include <QTest>

using namespace kelvadon;

namespace {
std::vector<std::string> g_log;

struct Store {
    virtual ~Store() = default;
};
struct SecureStore : Store {
    SecureStore() { g_log.push_back("+secure"); }
    ~SecureStore() override { g_log.push_back("-secure"); }
};
struct Backend {
    explicit Backend(SecureStore &s) : store(s) { g_log.push_back("+backend"); }
    ~Backend() { g_log.push_back("-backend"); }
    // Holding this reference is why Backend has to be destroyed before its SecureStore.
    SecureStore &store;
};
} // namespace

class TestServiceRegistry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { g_log.clear(); }
    void createsLazilyOnceAndSharesAliases();
    void destroysInReverseCreationOrder();
    void missingServiceIsAClearError();
};

void TestServiceRegistry::createsLazilyOnceAndSharesAliases()
{
    ServiceRegistry r;
    r.registerLazySingleton<SecureStore>([] { return std::make_shared<SecureStore>(); });
    r.registerAlias<Store, SecureStore>();
    QVERIFY(g_log.empty());
    QVERIFY(!r.isCreated<SecureStore>());

    // The first get, made through the alias, runs the factory; every later get returns that same
    // object.
    Store &viaInterface = r.get<Store>();
    SecureStore &direct = r.get<SecureStore>();
    QCOMPARE(static_cast<Store *>(&direct), &viaInterface);
    QCOMPARE(&r.get<SecureStore>(), &direct);
    QCOMPARE(g_log, std::vector<std::string>{"+secure"});
}

void TestServiceRegistry::destroysInReverseCreationOrder()
{
    {
        ServiceRegistry r;
        // Registered in one order, created in another: destruction follows
        // creation, so Backend goes before the store it references.
        r.registerLazySingleton<Backend>([&r] { return std::make_shared<Backend>(r.get<SecureStore>()); });
        r.registerLazySingleton<SecureStore>([] { return std::make_shared<SecureStore>(); });
        r.get<Backend>();
    }
    QCOMPARE(g_log, (std::vector<std::string>{"+secure", "+backend", "-backend", "-secure"}));
}

void TestServiceRegistry::missingServiceIsAClearError()
{
    ServiceRegistry r;
    QVERIFY_THROWS_EXCEPTION(ServiceRegistry::MissingService, r.get<Backend>());
}

QTEST_GUILESS_MAIN(TestServiceRegistry)
#include "tst_serviceregistry.moc"
