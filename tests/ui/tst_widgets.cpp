// The shared widgets' own behaviour.
#include "theme/theme.h"
#include "widgets/busybutton.h"
#include "widgets/fluentcircleavatar.h"
#include "widgets/logowidget.h"
#include "widgets/progressring.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kelvadon;

// Checks each shared widget on its own, without any services.
class TestWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void monospaceFontHasEqualWidths();
    void initials_data();
    void initials();
    void ringAnimatesOnlyWhileShown();
    void busyButtonSwapsTextAndRing();
    void logoResourceLoads();
};

void TestWidgets::monospaceFontHasEqualWidths()
{
    const QFont font = monospaceFont(11);
    const QFontMetricsF metrics(font);
    // For a monospace font, 'i' and 'W' must advance equally. On failure the message names the
    // family actually resolved.
    QVERIFY2(qFuzzyCompare(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W')),
             qPrintable(QFontInfo(font).family()));
    QCOMPARE(font.pointSizeF(), 11.0);
}

void TestWidgets::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two words") << u"ada lovelace"_s << u"AL"_s;
    // Middle names are skipped: only the first and last words count.
    QTest::newRow("three words: first and last") << u"Grace Brewster Hopper"_s << u"GH"_s;
    QTest::newRow("one word") << u"linus"_s << u"L"_s;
    // Leading, trailing and repeated spaces do not produce extra words.
    QTest::newRow("extra spaces") << u"  Ada   Lovelace "_s << u"AL"_s;
    // A null name gives an empty result, not a placeholder letter.
    QTest::newRow("empty") << QString() << QString();
    // A supplementary-plane first character stays whole.
    QTest::newRow("emoji") << u"\U0001F600 Bot"_s << u"\U0001F600B"_s;
}

void TestWidgets::initials()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(FluentCircleAvatar::initialsOf(name), expected);
}

void TestWidgets::ringAnimatesOnlyWhileShown()
{
    ProgressRing ring;
    // A ring that has never been shown does not animate. It starts only once its window is
    // exposed.
    QVERIFY(!ring.isAnimating());
    ring.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ring));
    QVERIFY(ring.isAnimating());
    ring.hide();
    // Hiding it stops the animation again.
    QVERIFY(!ring.isAnimating());
}

void TestWidgets::busyButtonSwapsTextAndRing()
{
    BusyButton button(u"Sign In"_s, u"Signing in..."_s, QIcon());
    button.resize(240, 36);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    auto *ring = button.findChild<ProgressRing *>();
    QVERIFY(ring);
    // While the button is idle, the ring is hidden and the normal text shows.
    QVERIFY(!ring->isVisible());
    button.setBusy(true);
    QCOMPARE(button.text(), u"Signing in..."_s);
    QVERIFY(ring->isVisible());
    // The busy ring lies fully inside the button's bounds.
    QVERIFY(button.rect().contains(ring->geometry()));
    button.setBusy(false);
    QCOMPARE(button.text(), u"Sign In"_s);
    QVERIFY(!ring->isVisible());
}

void TestWidgets::logoResourceLoads()
{
    LogoWidget logo;
    QVERIFY(logo.isValid());
    // The static icon loads and renders at 32 by 32.
    QVERIFY(!LogoWidget::icon().pixmap(32, 32).isNull());
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
