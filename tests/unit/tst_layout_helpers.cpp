/*
 * Unit tests that pin the layout rules the UI helpers, the ScreenSize singleton and the AppTheme
 * singleton compute: width breakpoints, device detection, expiry text, text scaling and button
 * colours. Most cases are data-driven: each _data slot fills a row table, and its twin slot
 * fetches one row and compares. Several slots drive the shared ScreenSize::instance() through
 * update(), so each leaves its last size behind for the slots after it, and
 * textAndBlocksFollowTheWindow reads AppTheme values that follow that size. The time zone is fixed
 * in initTestCase before any date is formatted.
 */
#include "5_app/ui/app_theme.h"
#include "5_app/ui/helpers.h"
#include "5_app/ui/screen_size.h"

#include <QtTest>

#include <ctime>

// QtTest runs the private slots as test functions in declaration order, and a slot named X_data
// supplies the rows for slot X.
class TestLayoutHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every other slot.
    void initTestCase();
    void widthRules_data();
    void widthRules();
    void profileColumns_data();
    void profileColumns();
    void deviceDetection_data();
    void deviceDetection();
    void formatExpiration_data();
    void formatExpiration();
    void scaledTextGrowsWithSquareAndWindow();
    void sizingLayerKeepsLastRealSize();
    void buttonLabelsReadable_data();
    void buttonLabelsReadable();
    void textAndBlocksFollowTheWindow();
};

namespace {
// WCAG relative luminance of an opaque colour.
qreal luminance(const QColor &c)
{
    // Linearises one sRGB channel in 0..1, using the straight segment up to 0.04045 and the 2.4
    // power curve above it; for example 0.5 becomes about 0.214.
    const auto channel = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The ratio does not depend on argument order because the lighter luminance is always the
// numerator; it runs from 1 for equal colours to 21 for black on white, since (1 + 0.05) / (0 +
// 0.05) = 21.
qreal contrast(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// `top` (possibly translucent) drawn over the opaque `ground`.
QColor over(const QColor &top, const QColor &ground)
{
    // Straight alpha blend per channel, and the result is opaque so its luminance can be read;
    // white at alpha 0.5 over black gives 0.5 in every channel.
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + ground.redF() * (1 - a)),
                            float(top.greenF() * a + ground.greenF() * (1 - a)),
                            float(top.blueF() * a + ground.blueF() * (1 - a)));
}
} // namespace

void TestLayoutHelpers::initTestCase()
{
    // Tokyo is 9 hours ahead of UTC, so a date taken in UTC instead of local time shows.
    qputenv("TZ", "Asia/Tokyo");
    ::tzset();
}

// The rows sit on both sides of each breakpoint: columns step from 3 to 4 above 600, from 4 to 5
// between 950 and 950.5, where the TV flag and the 48/27 margins also switch on, and from 5 to 7
// above 1200.
void TestLayoutHelpers::widthRules_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("tv");
    QTest::addColumn<int>("columns");
    QTest::addColumn<qreal>("sideMargin");
    QTest::addColumn<qreal>("topMargin");

    QTest::newRow("phone") << 360.0 << false << 3 << 16.0 << 16.0;
    QTest::newRow("600 is still 3 columns") << 600.0 << false << 3 << 16.0 << 16.0;
    QTest::newRow("601 gives 4") << 601.0 << false << 4 << 16.0 << 16.0;
    QTest::newRow("950 is not a TV") << 950.0 << false << 4 << 16.0 << 16.0;
    QTest::newRow("950.5 is a TV") << 950.5 << true << 5 << 48.0 << 27.0;
    QTest::newRow("951 is a TV") << 951.0 << true << 5 << 48.0 << 27.0;
    QTest::newRow("1200 is still 5 columns") << 1200.0 << true << 5 << 48.0 << 27.0;
    QTest::newRow("1201 gives 7") << 1201.0 << true << 7 << 48.0 << 27.0;
    QTest::newRow("full HD") << 1920.0 << true << 7 << 48.0 << 27.0;
}

// Checks the free helpers and then ScreenSize for the same width, so the C++ rule and the window
// values read by QML cannot drift apart; the free helpers take only a width, and the height of 700
// and ratio of 1 are fixed.
void TestLayoutHelpers::widthRules()
{
    QFETCH(qreal, width);
    QFETCH(bool, tv);
    QFETCH(int, columns);
    QFETCH(qreal, sideMargin);
    QFETCH(qreal, topMargin);
    QCOMPARE(isTv(width), tv);
    QCOMPARE(getGridColumns(width), columns);
    const QMarginsF margins = getTvSafeMargins(width);
    QCOMPARE(margins, QMarginsF(sideMargin, topMargin, sideMargin, topMargin));
    // What QML reads for the window is the same rule.
    ScreenSize::instance()->update(width, 700, 1);
    QCOMPARE(ScreenSize::instance()->safeMarginH(), sideMargin);
    QCOMPARE(ScreenSize::instance()->safeMarginV(), topMargin);
    QCOMPARE(ScreenSize::instance()->gridColumns(), columns);
}

// The profile grid gains one column every 300 pixels from 600, and each boundary is the first
// width of the higher count (600 gives 2, 1200 gives 4), unlike the grid rule above, where 600
// still gives 3.
void TestLayoutHelpers::profileColumns_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("599") << 599.0 << 1;
    QTest::newRow("600") << 600.0 << 2;
    QTest::newRow("899") << 899.0 << 2;
    QTest::newRow("900") << 900.0 << 3;
    QTest::newRow("1199") << 1199.0 << 3;
    QTest::newRow("1200") << 1200.0 << 4;
}

void TestLayoutHelpers::profileColumns()
{
    QFETCH(qreal, width);
    QFETCH(int, columns);
    QCOMPARE(profileGridColumns(width), columns);
}

// A size is "tv" only in landscape with the shorter side at least 600: 800×600 is a TV, but
// 1200×599 is not, the square 800×800 is not, and every portrait size is "mobile".
void TestLayoutHelpers::deviceDetection_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<QString>("type");
    QTest::newRow("full HD") << 1920.0 << 1080.0 << "tv";
    QTest::newRow("tall tablet") << 1000.0 << 1200.0 << "mobile";
    QTest::newRow("phone") << 500.0 << 900.0 << "mobile";
    QTest::newRow("wide but short") << 1200.0 << 599.0 << "mobile";
    QTest::newRow("square") << 800.0 << 800.0 << "mobile";
    QTest::newRow("shorter side exactly 600") << 800.0 << 600.0 << "tv";
}

void TestLayoutHelpers::deviceDetection()
{
    QFETCH(qreal, width);
    QFETCH(qreal, height);
    QFETCH(QString, type);
    QCOMPARE(detectDeviceType(width, height), type);
}

// An empty string or "unlimited" in any casing becomes "Unlimited". A bare run of ASCII digits
// within date range becomes a local "Mon d, yyyy" date with no leading zero on the day. Anything
// else comes back unchanged, including surrounding blanks, a sign, values out of range and digits
// of another script.
void TestLayoutHelpers::formatExpiration_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "Unlimited";
    QTest::newRow("lower case") << "unlimited" << "Unlimited";
    QTest::newRow("mixed case") << "UnLiMiTeD" << "Unlimited";
    // 1700000000 is 2023-11-14 22:13:20 UTC, already the 15th in Tokyo.
    QTest::newRow("ten digits, local date") << "1700000000" << "Nov 15, 2023";
    QTest::newRow("single-digit day") << "1704412800" << "Jan 5, 2024";
    // The epoch is midnight UTC, which is already 09:00 in Tokyo, so the local date is still Jan
    // 1.
    QTest::newRow("zero") << "0" << "Jan 1, 1970";
    QTest::newRow("date with dashes") << "2025-12-31" << "2025-12-31";
    QTest::newRow("blank around digits") << " 1700000000" << " 1700000000";
    QTest::newRow("negative") << "-1" << "-1";
    QTest::newRow("too large for a date") << "9000000000000" << "9000000000000";
    QTest::newRow("too large for a number") << "99999999999999999999999" << "99999999999999999999999";
    QTest::newRow("other digits") << "\u0661\u0662\u0663" << "\u0661\u0662\u0663";
    QTest::newRow("word") << "never" << "never";
}

void TestLayoutHelpers::formatExpiration()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(::formatExpiration(input), expected);
}

// All three checks share one shape: base × (base × (width + height) / 100 + pixelRatio × width /
// height) / 208. The 0.001 tolerance covers the four decimals of the expected values, and in the
// third check ratio 2 adds 15 × (4/3) / 208 ≈ 0.096.
void TestLayoutHelpers::scaledTextGrowsWithSquareAndWindow()
{
    // 24 × ((24 × 10.8 + 24 × 19.2) + 1 × 16/9) / 208 for a 1920×1080 window.
    QVERIFY(qAbs(ScreenSize::scaledText(24, 1920, 1080, 1) - 83.2821) < 0.001);
    // 15 × ((15 × 6 + 15 × 8) + 1 × 4/3) / 208 for 800×600.
    QVERIFY(qAbs(ScreenSize::scaledText(15, 800, 600, 1) - 15.2404) < 0.001);
    // The pixel ratio only adds the linear term.
    QVERIFY(qAbs(ScreenSize::scaledText(15, 800, 600, 2) - ScreenSize::scaledText(15, 800, 600, 1) - 15 * (4.0 / 3) / 208)
            < 1e-9);
}

void TestLayoutHelpers::sizingLayerKeepsLastRealSize()
{
    // The singleton keeps the last size from widthRules (1920×700), so the first update here must
    // differ from it, or no signal fires and the count of 2 fails.
    ScreenSize *size = ScreenSize::instance();
    QSignalSpy changed(size, &ScreenSize::changed);
    size->update(800, 600, 1);
    QCOMPARE(size->width(), 800.0);
    // isTv follows the width rule (800 is not above 950), and this landscape size is not mobile
    // either, so neither flag is set.
    QCOMPARE(size->isTv(), false);
    QCOMPARE(size->isMobile(), false);
    size->update(1920, 1080, 1.5);
    QCOMPARE(size->isTv(), true);
    QCOMPARE(size->gridColumns(), 7);
    QCOMPARE(size->aspectRatio(), 1920.0 / 1080.0);
    QCOMPARE(size->pixelRatio(), 1.5);
    QCOMPARE(changed.count(), 2);
    // A zero size (window being created or minimised) and an unchanged size change nothing.
    size->update(0, 0, 1.5);
    size->update(1920, 1080, 1.5);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(size->width(), 1920.0);
    // Portrait phone: the shorter side is the width.
    size->update(599, 1000, 1);
    QVERIFY(size->portrait());
    QVERIFY(size->isMobile());
    // The browsers' compact form: the shorter side below 600, landscape or portrait.
    QVERIFY(size->compact());
    size->update(1280, 500, 1);
    QVERIFY(size->compact());
    // A fractional 599.5 still counts as below 600, so the shorter side is not rounded up before
    // the test.
    size->update(1000, 599.5, 1);
    QVERIFY(size->compact());
    size->update(600, 1000, 1);
    QVERIFY(!size->compact());
}

// Builds one row per ButtonTone key and outlined flag, named after the enum key, so every tone in
// the enum is covered without a hand-kept list; the stored value is the enum's value, not its
// index.
void TestLayoutHelpers::buttonLabelsReadable_data()
{
    QTest::addColumn<int>("tone");
    QTest::addColumn<bool>("outlined");
    const QMetaEnum tones = QMetaEnum::fromType<AppTheme::ButtonTone>();
    for (int i = 0; i < tones.keyCount(); ++i) {
        for (const bool outlined : {false, true})
            QTest::addRow("%s%s", tones.key(i), outlined ? " outlined" : "") << tones.value(i) << outlined;
    }
}

// For each theme background and both the resting and the focused look, the label must reach 4.5:1
// against the fill as composited over that background. The focused fill must reach 3:1 against the
// resting fill, and the label colour must differ between the two states.
void TestLayoutHelpers::buttonLabelsReadable()
{
    QFETCH(int, tone);
    QFETCH(bool, outlined);
    const AppTheme::ButtonTone t = AppTheme::ButtonTone(tone);
    const AppTheme::ButtonLook rest = AppTheme::buttonLook(t, outlined, false);
    const AppTheme::ButtonLook focused = AppTheme::buttonLook(t, outlined, true);
    // QML reads the same table.
    QCOMPARE(AppTheme::buttonFill(tone, outlined, true), focused.fill);
    QCOMPARE(AppTheme::buttonLabel(tone, outlined, false), rest.label);
    for (const QColor &ground : AppTheme::instance()->grounds()) {
        for (const AppTheme::ButtonLook &look : {rest, focused}) {
            // The fill may be translucent, so it is first blended over the ground; the label is
            // taken as opaque.
            const qreal ratio = contrast(look.label, over(look.fill, ground));
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2 over %3: %4:1")
                                                  .arg(look.label.name(), look.fill.name(QColor::HexArgb),
                                                       ground.name())
                                                  .arg(ratio, 0, 'f', 2)));
        }
        // Focus is told by more than a shade: the focused fill stands well apart from the resting one.
        QVERIFY2(contrast(over(focused.fill, ground), over(rest.fill, ground)) >= 3,
                 qPrintable(focused.fill.name() + " vs " + rest.fill.name(QColor::HexArgb)));
    }
    // Focus must change the label colour as well as the fill.
    QVERIFY(focused.label != rest.label);
}

// 1280×720 is the reference where layoutScale is exactly 1; at 1920×1080 it is about 1.5, which is
// both 1920/1280 and 1080/720, and body text grows. Returning to 1280×720 gives back the same
// pixel size, so font sizes are worked out from the current size and do not build up across
// updates.
void TestLayoutHelpers::textAndBlocksFollowTheWindow()
{
    ScreenSize *size = ScreenSize::instance();
    const AppTheme *theme = AppTheme::instance();
    size->update(1280, 720, 1);
    const int small = theme->bodyMedium().pixelSize();
    QCOMPARE(theme->layoutScale(), 1.0);
    size->update(1920, 1080, 1);
    // Body text readable from a sofa on a 1080p TV.
    QVERIFY2(theme->bodySmall().pixelSize() >= 20 && theme->bodyMedium().pixelSize() >= 22,
             qPrintable(QString::number(theme->bodyMedium().pixelSize())));
    QVERIFY(theme->bodyMedium().pixelSize() > small);
    QVERIFY(qAbs(theme->layoutScale() - 1.5) < 0.01);
    size->update(1280, 720, 1);
    QCOMPARE(theme->bodyMedium().pixelSize(), small);
}

// A QCoreApplication is enough here, because colours, fonts and sizes are only computed values.
QTEST_GUILESS_MAIN(TestLayoutHelpers)
#include "tst_layout_helpers.moc"
