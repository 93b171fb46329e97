/*
 * Tests cover ParseObject's typed field reads, date and pointer forms and change tracking, and
 * ParseQuery's URL encoding. Typed getters return the caller's fallback, or an empty optional,
 * whenever the stored JSON has the wrong type. Writes collect as pending changes until
 * applySaveResult clears them. The query test decodes the encoded URL the way a server would and
 * compares the result with the clauses that were built.
 */
#include "parse/parseobject.h"
#include "parse/parsequery.h"

#include <QJsonDocument>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

using namespace kelvadon::parse;

class TestParseObject : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedReadsFallBackOnWrongTypes_data();
    void typedReadsFallBackOnWrongTypes();
    void datesRoundTripBothForms();
    void pointersAndIncludedRecords();
    void filesNeedTypeAndName();
    void pendingChangesCarryOnlyWrites();
    void queryEncodesClausesAndSurvivesPlusSigns();
};

// Rows pair JSON for fields v, b and n with what the typed getters should return; a null, absent
// or wrongly typed value yields the fallback, so the string "4" does not count as the number 4.
void TestParseObject::typedReadsFallBackOnWrongTypes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("string");
    QTest::addColumn<bool>("boolean");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("hasNumber");

    QTest::newRow("proper types") << QByteArray(R"({"v":"text","b":true,"n":4})") << "text" << true << 4.0 << true;
    QTest::newRow("missing") << QByteArray("{}") << "fb" << false << -1.0 << false;
    QTest::newRow("nulls") << QByteArray(R"({"v":null,"b":null,"n":null})") << "fb" << false << -1.0 << false;
    QTest::newRow("swapped types") << QByteArray(R"({"v":5,"b":"true","n":"4"})") << "fb" << false << -1.0 << false;
    // An object tagged as a Date under n is not a number either.
    QTest::newRow("objects") << QByteArray(R"({"v":{},"b":[],"n":{"__type":"Date"}})") << "fb" << false << -1.0
                             << false;
}

void TestParseObject::typedReadsFallBackOnWrongTypes()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, string);
    QFETCH(bool, boolean);
    QFETCH(double, number);
    QFETCH(bool, hasNumber);
    const ParseObject o = ParseObject::fromJson(u"Thing"_s, QJsonDocument::fromJson(json).object());
    QCOMPARE(o.getString(u"v"_s, u"fb"_s), string);
    QCOMPARE(o.getBool(u"b"_s, false), boolean);
    QCOMPARE(o.getDouble(u"n"_s, -1), number);
    QCOMPARE(o.getOptionalDouble(u"n"_s).has_value(), hasNumber);
    // A plain string or an empty object never reads as a date or a pointer.
    QVERIFY(!o.getDate(u"v"_s));
    QVERIFY(!o.getPointer(u"v"_s));
}

// A date written from local time is stored in UTC as a Date object whose iso string has
// milliseconds and a trailing Z, and it reads back equal to the UTC value.
void TestParseObject::datesRoundTripBothForms()
{
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    ParseObject o(u"Thing"_s);
    o.setDate(u"at"_s, when.toLocalTime());
    QCOMPARE(o.pendingChanges().value(u"at"_s).toObject().value(u"iso"_s).toString(),
             u"2026-03-04T05:06:07.890Z"_s);
    QCOMPARE(*o.getDate(u"at"_s), when);

    // createdAt arrives as a bare string; a malformed date is no date.
    const ParseObject server = ParseObject::fromJson(
        u"Thing"_s,
        QJsonObject{{u"createdAt"_s, u"2026-03-04T05:06:07.890Z"_s},
                    {u"bad"_s, QJsonObject{{u"__type"_s, u"Date"_s},
                                                        {u"iso"_s, u"yesterday"_s}}}});
    // A bare ISO string in createdAt parses to the same instant as the Date form.
    QCOMPARE(*server.createdAt(), when);
    QVERIFY(!server.getDate(u"bad"_s));
}

// A pointer needs __type, className and objectId. An Object-typed value is a full included record
// that keeps its other fields, and a pointer lacking objectId reads as none.
void TestParseObject::pointersAndIncludedRecords()
{
    const auto json = QJsonDocument::fromJson(R"({
        "objectId": "r1",
        "owner": {"__type": "Pointer", "className": "_User", "objectId": "u1"},
        "repo": {"__type": "Object", "className": "Repository", "objectId": "p1", "url": "https://x/y"},
        "broken": {"__type": "Pointer", "className": "_User"}
    })").object();
    const ParseObject o = ParseObject::fromJson(u"Review"_s, json);

    const auto owner = o.getPointer(u"owner"_s);
    QVERIFY(owner);
    QCOMPARE(owner->className(), u"_User"_s);
    QCOMPARE(owner->objectId(), u"u1"_s);
    QVERIFY(owner->isPointerOnly());

    const auto repo = o.getPointer(u"repo"_s);
    QVERIFY(repo && !repo->isPointerOnly());
    QCOMPARE(repo->getString(u"url"_s), u"https://x/y"_s);
    QVERIFY(!o.getPointer(u"broken"_s));

    // Writing a full record sends only the pointer, but reads keep the fields.
    ParseObject review(u"Review"_s);
    review.setPointer(u"repo"_s, *repo);
    QCOMPARE(review.pendingChanges().value(u"repo"_s).toObject(),
             (QJsonObject{{u"__type"_s, u"Pointer"_s},
                          {u"className"_s, u"Repository"_s},
                          {u"objectId"_s, u"p1"_s}}));
    QCOMPARE(review.getPointer(u"repo"_s)->getString(u"url"_s), u"https://x/y"_s);
}

// A file value counts only with __type File and a name; a url on its own is not enough.
void TestParseObject::filesNeedTypeAndName()
{
    const auto json = QJsonDocument::fromJson(R"({
        "a": {"__type": "File", "name": "x_avatar.png", "url": "http://h/x_avatar.png"},
        "b": {"name": "x.png", "url": "http://h/x.png"},
        "c": {"__type": "File", "url": "http://h/x.png"}
    })").object();
    const ParseObject o = ParseObject::fromJson(u"_User"_s, json);
    QCOMPARE(o.getFile(u"a"_s), (ParseFile{u"x_avatar.png"_s, u"http://h/x_avatar.png"_s}));
    QVERIFY(!o.getFile(u"b"_s));
    QVERIFY(!o.getFile(u"c"_s));
}

// Values loaded from JSON are not dirty. Each set or unset adds one pending change, with unset
// sent as a Delete op while the field disappears locally at once.
void TestParseObject::pendingChangesCarryOnlyWrites()
{
    ParseObject o = ParseObject::fromJson(u"Thing"_s,
                                          QJsonObject{{u"objectId"_s, u"t1"_s},
                                                      {u"kept"_s, 1},
                                                      {u"gone"_s, 2}});
    QVERIFY(!o.isDirty());
    o.setString(u"title"_s, u"T"_s);
    o.unset(u"gone"_s);
    // QJsonObject keys come back sorted, so gone precedes title whatever the order of the writes.
    QCOMPARE(o.pendingChanges().keys(), (QStringList{u"gone"_s, u"title"_s}));
    QCOMPARE(o.pendingChanges().value(u"gone"_s).toObject().value(u"__op"_s).toString(),
             u"Delete"_s);
    QVERIFY(!o.has(u"gone"_s));

    // Saving clears the pending changes but keeps the written values, and takes updatedAt from the
    // server's answer.
    o.applySaveResult(QJsonObject{{u"updatedAt"_s, u"2026-01-01T00:00:00.000Z"_s}});
    QVERIFY(!o.isDirty());
    QCOMPARE(o.getString(u"title"_s), u"T"_s);
    QVERIFY(o.updatedAt());
}

void TestParseObject::queryEncodesClausesAndSurvivesPlusSigns()
{
    ParseQuery q(u"UserRepository"_s);
    // Including repository twice must yield it once in the include parameter; order entries keep
    // call order, with descending marked by a leading minus.
    q.whereEqualTo(u"email"_s, u"a+b@x.test"_s)
        .whereExists(u"lastOpenedAt"_s)
        .whereLessThan(u"createdAt"_s, QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC))
        .whereContainedIn(u"hash"_s, QJsonArray{u"a"_s, u"b&c"_s})
        .whereNotEqualTo(u"state"_s, u"draft"_s)
        .orderByDescending(u"lastOpenedAt"_s)
        .orderByAscending(u"createdAt"_s)
        .include(u"repository"_s)
        .include(u"repository"_s)
        .setLimit(10);

    QUrl url(u"http://h/parse/classes/UserRepository"_s);
    url.setQuery(q.toUrlQuery());
    // What a server decodes from the wire must be the JSON we built.
    const QUrlQuery decoded(url.query(QUrl::FullyEncoded));
    // The where value is percent-decoded by hand so that the plus in the email stays a plus rather
    // than turning into a space.
    const QByteArray whereText =
        QUrl::fromPercentEncoding(decoded.queryItemValue(u"where"_s, QUrl::FullyEncoded).toLatin1()).toUtf8();
    const QJsonObject where = QJsonDocument::fromJson(whereText).object();
    QCOMPARE(where.value(u"email"_s).toString(), u"a+b@x.test"_s);
    QCOMPARE(where.value(u"lastOpenedAt"_s).toObject().value(u"$exists"_s).toBool(), true);
    QCOMPARE(where.value(u"createdAt"_s).toObject().value(u"$lt"_s).toObject().value(u"iso"_s).toString(),
             u"2026-01-02T03:04:00.000Z"_s);
    QCOMPARE(where.value(u"hash"_s).toObject().value(u"$in"_s).toArray().last().toString(),
             u"b&c"_s);
    QCOMPARE(where.value(u"state"_s).toObject().value(u"$ne"_s).toString(), u"draft"_s);
    QCOMPARE(decoded.queryItemValue(u"order"_s, QUrl::FullyDecoded), u"-lastOpenedAt,createdAt"_s);
    QCOMPARE(decoded.queryItemValue(u"include"_s, QUrl::FullyDecoded), u"repository"_s);
    QCOMPARE(decoded.queryItemValue(u"limit"_s), u"10"_s);
    QVERIFY2(!url.query(QUrl::FullyEncoded).contains(QLatin1Char('+')), "a raw '+' would reach the server as a space");
}

QTEST_GUILESS_MAIN(TestParseObject)
#include "tst_parseobject.moc"
