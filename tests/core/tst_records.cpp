/*
 * Tests for the record wrappers built over ParseObject. Records are made either empty or from
 * ParseObject::fromJson on a parsed JSON object. The tests cover each field's default, and enum
 * fields written and read as their exact member names. They also check the fallback to the default
 * for unknown, wrongly cased or wrongly typed enum values, and that a whole JSON number reads as a
 * real rating. Pointer fields are checked both as bare objectIds and as fully included objects.
 */
#include "backend/records.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace kelvadon;

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyRecordsReadTheirDefaults();
    void enumsAreStoredByExactMemberName_data();
    void enumsAreStoredByExactMemberName();
    void writesStoreMemberNames();
    void unknownEnumNamesReadAsDefault();
    void wholeNumberRatingReadsAsReal();
    void pointerWithoutIncludeCarriesOnlyItsId();
};

// An empty record reports its class name and each field's default: enums settle on a specific
// member, optional fields are absent, and ParseAgent's enabled defaults to true.
void TestRecords::emptyRecordsReadTheirDefaults()
{
    const ParseReview review;
    QCOMPARE(review.className(), u"Review"_s);
    QCOMPARE(review.state(), ReviewState::draft);
    QCOMPARE(review.title(), QString());
    QVERIFY(!review.pullNumber() && !review.rating() && !review.stagedTreeHash() && !review.user());
    QCOMPARE(review.tutorial(), false);
    QCOMPARE(review.tutorialStep(), 0);

    const ParseReviewUser participant;
    QCOMPARE(participant.role(), ReviewUserRole::observer);
    QCOMPARE(participant.status(), ReviewerStatus::pending);
    QCOMPARE(ParseReviewAgent().status(), AgentStatus::pending);
    QCOMPARE(ParseAgent().enabled(), true);
    QCOMPARE(ParseAgent().vendor(), ModelVendor::unknown);
    const ParseReviewAnnotation annotation;
    QCOMPARE(annotation.type(), AnnotationType::comment);
    QCOMPARE(annotation.lineNumber(), 0);
    QCOMPARE(annotation.filePath(), QString());
    QCOMPARE(KelvadonNotification().type(), NotificationType::reviewCreated);
    QCOMPARE(KelvadonNotification().isRead(), false);
    QVERIFY(!ParseUserRepository().lastOpenedAt());
}

// enumName must give the member's spelling exactly as written, camel case intact, because that
// string is what gets stored and later matched on read.
void TestRecords::enumsAreStoredByExactMemberName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("inProgress") << enumName(ReviewerStatus::inProgress) << u"inProgress"_s;
    QTest::newRow("changesRequested") << enumName(ReviewerStatus::changesRequested) << u"changesRequested"_s;
    QTest::newRow("observing") << enumName(ReviewerStatus::observing) << u"observing"_s;
    QTest::newRow("abandoned") << enumName(ReviewState::abandoned) << u"abandoned"_s;
    QTest::newRow("xai") << enumName(ModelVendor::xai) << u"xai"_s;
    QTest::newRow("reviewerStatusChanged") << enumName(NotificationType::reviewerStatusChanged)
                                           << u"reviewerStatusChanged"_s;
}

void TestRecords::enumsAreStoredByExactMemberName()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(stored, expected);
}

// A setter records the change in pendingChanges under the field's key as the member name, and the
// getter reflects the new value at once.
void TestRecords::writesStoreMemberNames()
{
    ParseReviewUser p;
    p.setStatus(ReviewerStatus::changesRequested);
    QCOMPARE(p.pendingChanges().value(u"status"_s).toString(), u"changesRequested"_s);
    QCOMPARE(p.status(), ReviewerStatus::changesRequested);
    ParseReview r;
    r.setState(ReviewState::reworking);
    QCOMPARE(r.pendingChanges().value(u"state"_s).toString(), u"reworking"_s);
}

void TestRecords::unknownEnumNamesReadAsDefault()
{
    // Builds a record under class name X; the wrappers read their fields from it all the same.
    const auto make = [](const char *json) {
        return ParseObject::fromJson(u"X"_s, QJsonDocument::fromJson(json).object());
    };
    // Matching is case-sensitive: the unknown "archived" and the capitalised "Approved" both fall
    // back to draft, and only the exact "approved" maps.
    QCOMPARE(ParseReview(make(R"({"state":"archived"})")).state(), ReviewState::draft);
    QCOMPARE(ParseReview(make(R"({"state":"Approved"})")).state(), ReviewState::draft);
    QCOMPARE(ParseReview(make(R"({"state":"approved"})")).state(), ReviewState::approved);
    // A number where a name is expected falls back to observer as well.
    QCOMPARE(ParseReviewUser(make(R"({"role":7,"status":"snoozing"})")).role(), ReviewUserRole::observer);
    QCOMPARE(ParseAgent(make(R"({"vendor":"openai"})")).vendor(), ModelVendor::unknown);
    QCOMPARE(ParseAgent(make(R"({"enabled":false})")).enabled(), false);
}

void TestRecords::wholeNumberRatingReadsAsReal()
{
    // The JSON 4 has no fraction yet still reads as the real 4.0.
    const ParseReview r(ParseObject::fromJson(u"Review"_s, QJsonDocument::fromJson(R"({"rating":4})").object()));
    QCOMPARE(*r.rating(), 4.0);
    const ParseReview r2(ParseObject::fromJson(u"Review"_s, QJsonDocument::fromJson(R"({"rating":3.5})").object()));
    QCOMPARE(*r2.rating(), 3.5);
}

void TestRecords::pointerWithoutIncludeCarriesOnlyItsId()
{
    // A "Pointer" entry gives a user with only its objectId, marked pointer-only, its other fields
    // empty. An "Object" entry carries its fields, so the review's title and state read straight
    // through.
    const ParseReviewUser p(ParseObject::fromJson(u"ReviewUser"_s, QJsonDocument::fromJson(R"({
        "user": {"__type":"Pointer","className":"_User","objectId":"u1"},
        "review": {"__type":"Object","className":"Review","objectId":"r1","title":"T","state":"reviewing"}
    })").object()));
    QVERIFY(p.user());
    QCOMPARE(p.user()->objectId(), u"u1"_s);
    QVERIFY(p.user()->isPointerOnly());
    QCOMPARE(p.user()->displayName(), QString());
    QCOMPARE(p.review()->title(), u"T"_s);
    QCOMPARE(p.review()->state(), ReviewState::reviewing);
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
