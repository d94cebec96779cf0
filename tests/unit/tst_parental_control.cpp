/*
 * Checks the parental lock's per-account rules without a window. It covers which channel names
 * count as restricted, and how each account's PIN is checked, set, stored as a hash and kept
 * across a store restart. It shows how access depends on the per-account switch and on who is
 * logged in. It also drives the PinEntry keypad, which submits on the fourth digit and walks
 * through a set-then-confirm sequence. Each test function gets a fresh TestEnvironment from init,
 * with every container opened, and loses it in cleanup, so PINs, switches and the logged-in user
 * from one function never reach the next.
 */
#include "common/test_env.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"
#include "2_data/store/settings.h"
#include "4_services/parental_control.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Builds the smallest UserModel the tests need: a username and a server url. ann and bob differ
// only in the username, and the tests rely on that giving them different ids, each with its own
// PIN and switch.
UserModel account(const char *user)
{
    UserModel u;
    u.userInfo = UserInfo{};
    u.userInfo->username = QString::fromLatin1(user);
    u.serverInfo = ServerInfo{};
    u.serverInfo->url = QStringLiteral("panel.tv");
    return u;
}

// Computed once when the file loads, before any TestEnvironment exists; the later saveUser of
// account("ann") must give this same id, since currentAccountId is compared against it.
const QString ann = account("ann").id();
const QString bob = account("bob").id();
// The PIN each test expects an account to accept while it has no stored PIN of its own.
const QString defaultPin = QStringLiteral("4826");

} // namespace

class TestParentalControl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void restrictedName_data();
    void restrictedName();
    void pinIsPerAccountAndSurvivesRestart();
    void setModeErrors_data();
    void setModeErrors();
    void accessFollowsSwitchAndLogin();
    void currentAccountCalls();
    void entryVerifies();
    void entrySetsTwice();

private:
    std::unique_ptr<TestEnvironment> m_env;
};

void TestParentalControl::init()
{
    // A fresh environment for each test function and each data row, so the settings container
    // starts empty every time. setModeErrors, for instance, runs once per row, and every row
    // expects the default PIN to still unlock.
    m_env = std::make_unique<TestEnvironment>();
    // Opens the store's containers for the new environment before any call below reads or writes
    // settings.
    openAllContainers();
}

void TestParentalControl::cleanup()
{
    // Drops the environment here, so the old one is gone before the next init constructs another.
    m_env.reset();
}

void TestParentalControl::restrictedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("restricted");
    QTest::newRow("adult") << "Adult Movies" << true;
    // Matching is by substring, not by whole word: "porn" and "sex" are found inside longer words,
    // as the Essex row shows too.
    QTest::newRow("porn inside a word") << "Pornhub HD" << true;
    QTest::newRow("xxx") << "XXX Gold" << true;
    QTest::newRow("18+") << "Cinema 18+" << true;
    QTest::newRow("sex, mixed case") << "SeXy Nights" << true;
    QTest::newRow("sex inside a word") << "Essex News" << true;
    // "XX" follows a narrower rule: it counts only when a blank follows it. At the end of the
    // name, or before a digit, it does not count.
    QTest::newRow("xx with blank") << "XX Channel" << true;
    QTest::newRow("xx without blank") << "Channel XX" << false;
    QTest::newRow("xx before a digit") << "Box xx2" << false;
    // 18 needs its plus sign, and a shortened or spaced-out word ("Adul", "S E X") is not found.
    QTest::newRow("18 without plus") << "Cinema 18" << false;
    QTest::newRow("adul") << "Adul Swim" << false;
    QTest::newRow("s-e-x apart") << "S E X" << false;
    QTest::newRow("plain") << "BBC One" << false;
    // Empty and null strings are both unrestricted, so a channel with no name is not locked.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("absent") << QString() << false;
}

void TestParentalControl::restrictedName()
{
    QFETCH(QString, name);
    QFETCH(bool, restricted);
    QCOMPARE(ParentalControl::isRestrictedName(name), restricted);
    // The lock is on by default, so a restricted name is exactly a locked one.
    QCOMPARE(ParentalControl::isLocked(ann, name), restricted);
}

void TestParentalControl::pinIsPerAccountAndSurvivesRestart()
{
    // A new account opens with the default PIN only.
    QCOMPARE(ParentalControl::verifyPinFor(ann, defaultPin), QString());
    // Near misses of the default all give the same "Incorrect PIN" text: one digit off, one short,
    // one long, and empty.
    for (const char *wrong : {"1234", "4825", "0000", "482", "48260", ""})
        QCOMPARE(ParentalControl::verifyPinFor(ann, QString::fromLatin1(wrong)), QStringLiteral("Incorrect PIN"));

    // The PIN is given twice, as typed and as confirmed; an empty QString back means success, the
    // same convention verifyPinFor uses.
    QCOMPARE(ParentalControl::setPinFor(ann, QStringLiteral("1234"), QStringLiteral("1234")), QString());
    // Stored as a hash, never as its digits.
    const QString stored = KeyValueStore::container(QStringLiteral("settings"))
                               ->read(QStringLiteral("parental_pin_") + ann)
                               .toString();
    // Checked on the raw value in the settings container, under parental_pin_ plus the account id:
    // it starts with the scheme tag and does not contain the digits.
    QVERIFY2(stored.startsWith(u"pbkdf2-sha256$") && !stored.contains(u"1234"), qPrintable(stored));

    // Waits until Settings has written out, then restarts the store, so the checks below read what
    // the restarted store holds.
    QCoro::waitFor(Settings::instance()->flushed());
    TestEnvironment::restartStore();
    QCOMPARE(ParentalControl::verifyPinFor(ann, QStringLiteral("1234")), QString());
    // Once ann has her own PIN, the default no longer opens her account.
    QCOMPARE(ParentalControl::verifyPinFor(ann, defaultPin), QStringLiteral("Incorrect PIN"));
    // Another account keeps the default.
    QCOMPARE(ParentalControl::verifyPinFor(bob, defaultPin), QString());
    QCOMPARE(ParentalControl::verifyPinFor(bob, QStringLiteral("1234")), QStringLiteral("Incorrect PIN"));
}

void TestParentalControl::setModeErrors_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("error");
    const QString mismatch = QStringLiteral("PINs do not match");
    const QString length = QStringLiteral("PIN must be 4 digits");
    // The match check comes first: "12345" confirmed against "1234" reports a mismatch, not a
    // length error.
    QTest::newRow("confirmation differs") << "1234" << "1243" << mismatch;
    QTest::newRow("confirmation empty") << "1234" << "" << mismatch;
    QTest::newRow("confirmation longer") << "1234" << "12345" << mismatch;
    // Only when both entries agree does the form rule apply: exactly four digits. Letters,
    // non-ASCII digits and empty all fail it, with the length text.
    QTest::newRow("three digits twice") << "123" << "123" << length;
    QTest::newRow("five digits twice") << "12345" << "12345" << length;
    QTest::newRow("letters twice") << "12a4" << "12a4" << length;
    QTest::newRow("non-ASCII digits twice") << "١٢٣٤" << "١٢٣٤" << length;
    QTest::newRow("empty twice") << "" << "" << length;
}

void TestParentalControl::setModeErrors()
{
    QFETCH(QString, first);
    QFETCH(QString, confirmation);
    QFETCH(QString, error);
    QCOMPARE(ParentalControl::setPinFor(ann, first, confirmation), error);
    // Nothing was written: the default still unlocks.
    QCOMPARE(ParentalControl::verifyPinFor(ann, defaultPin), QString());
    // A refused attempt does not stand in the way of the next one.
    QCOMPARE(ParentalControl::setPinFor(ann, QStringLiteral("0007"), QStringLiteral("0007")), QString());
    // Leading zeros are ordinary digits, so "0007" is a valid four-digit PIN.
    QCOMPARE(ParentalControl::verifyPinFor(ann, QStringLiteral("0007")), QString());
}

void TestParentalControl::accessFollowsSwitchAndLogin()
{
    using Access = ParentalControl::Access;
    const QString adult = QStringLiteral("Adult");
    const QString news = QStringLiteral("News");

    // Nobody logged in: a restricted name neither opens nor asks; others open.
    QCOMPARE(ParentalControl::currentAccountId(), QString());
    // With nobody logged in there is no account whose PIN could be asked for, so a restricted name
    // gets NoAccount rather than NeedsPin.
    QCOMPARE(ParentalControl::access(adult), Access::NoAccount);
    QCOMPARE(ParentalControl::access(news), Access::Open);

    // saveUser also makes the saved user the current account, and access reads the current account
    // on every call.
    QCoro::waitFor(LocaleApi::saveUser(account("ann")));
    QCOMPARE(ParentalControl::currentAccountId(), ann);
    QCOMPARE(ParentalControl::access(adult), Access::NeedsPin);
    QCOMPARE(ParentalControl::access(news), Access::Open);

    // Switched off for ann only: nothing is locked for her, bob's lock stays on.
    Settings::instance()->setParentalControlEnabled(ann, false);
    // access follows the switch at once, with no restart or new login.
    QCOMPARE(ParentalControl::access(adult), Access::Open);
    QVERIFY(!ParentalControl::isLocked(ann, adult));
    // The switch is keyed by account id, so ann's setting leaves bob's lock as it was.
    QVERIFY(ParentalControl::isLocked(bob, adult));

    QCoro::waitFor(LocaleApi::saveUser(account("bob")));
    // The same name needs a PIN again, because access now uses bob's switch, which is still on.
    QCOMPARE(ParentalControl::access(adult), Access::NeedsPin);

    Settings::instance()->setParentalControlEnabled(ann, true);
    // Switching back on locks the name again at once.
    QVERIFY(ParentalControl::isLocked(ann, adult));
}

void TestParentalControl::currentAccountCalls()
{
    const QString noAccount = QStringLiteral("No account logged in");
    // Without an account not even the default PIN unlocks, and nothing is written.
    QCOMPARE(ParentalControl::verifyPin(defaultPin), noAccount);
    QCOMPARE(ParentalControl::setPin(QStringLiteral("1111"), QStringLiteral("1111")), noAccount);

    QCoro::waitFor(LocaleApi::saveUser(account("ann")));
    // After ann logs in, the default still opens her account: the refused setPin above stored
    // nothing.
    QCOMPARE(ParentalControl::verifyPin(defaultPin), QString());
    // setPin and verifyPin are the current-account forms: the PIN set here is the one
    // verifyPinFor(ann, ...) finds below.
    QCOMPARE(ParentalControl::setPin(QStringLiteral("1111"), QStringLiteral("1111")), QString());
    QCOMPARE(ParentalControl::verifyPin(defaultPin), QStringLiteral("Incorrect PIN"));
    QCOMPARE(ParentalControl::verifyPinFor(ann, QStringLiteral("1111")), QString());

    // Logging out leaves the PIN; the next login of ann finds it again.
    QCoro::waitFor(LocaleApi::clearUser());
    // After clearUser, every current-account call fails with the no-account text, even with the
    // right PIN.
    QCOMPARE(ParentalControl::verifyPin(QStringLiteral("1111")), noAccount);
    QCoro::waitFor(LocaleApi::saveUser(account("ann")));
    QCOMPARE(ParentalControl::verifyPin(QStringLiteral("1111")), QString());
    QCOMPARE(ParentalControl::verifyPinFor(bob, defaultPin), QString());
}

namespace {

// Drives a PinEntry like a keypad. Each '<' is a backspace, and any other character is passed on
// as its distance from '0', so "826" types 8, 2, 6.
void type(PinEntry &entry, const char *digits)
{
    for (const char *d = digits; *d; ++d) {
        if (*d == '<')
            entry.backspace();
        else
            entry.typeDigit(*d - '0');
    }
}

} // namespace

void TestParentalControl::entryVerifies()
{
    PinEntry entry;
    QSignalSpy verified(&entry, &PinEntry::verified);
    QSignalSpy failed(&entry, &PinEntry::failed);
    // start binds the entry to an account and a mode; the typed PIN is checked against that
    // account's PIN, here still the default.
    entry.start(ann, PinEntry::Mode::Verify);
    QCOMPARE(entry.title(), QStringLiteral("Enter PIN"));

    // Two digits, one taken back, three more: the fourth submits "4" + "826".
    type(entry, "4");
    type(entry, "9");
    // length counts the typed digits, so the test can see the backspace take one away.
    QCOMPARE(entry.length(), 2);
    type(entry, "<");
    QCOMPARE(entry.length(), 1);
    type(entry, "82");
    // After 4, 8, 2 only three digits are held, and nothing is submitted yet.
    QVERIFY(verified.isEmpty());
    type(entry, "6");
    // The fourth digit submits by itself, with no confirm key, and the entry empties afterwards.
    QCOMPARE(verified.size(), 1);
    QCOMPARE(entry.length(), 0);

    // A wrong PIN clears the entry and says so; backspace on nothing does nothing.
    type(entry, "<<1111");
    // 1111 is submitted after the two backspaces and fails; the failure text arrives as the failed
    // signal's first argument.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("Incorrect PIN"));
    QCOMPARE(entry.length(), 0);
    // verified stays at one, so a failure does not emit it.
    QCOMPARE(verified.size(), 1);
    // Out-of-range digits are ignored.
    entry.typeDigit(10);
    entry.typeDigit(-1);
    QCOMPARE(entry.length(), 0);
}

void TestParentalControl::entrySetsTwice()
{
    PinEntry entry;
    QSignalSpy updated(&entry, &PinEntry::pinUpdated);
    QSignalSpy failed(&entry, &PinEntry::failed);
    // In Set mode the entry takes two rounds of four digits, and the title tells which round it is
    // in.
    entry.start(ann, PinEntry::Mode::Set);
    QCOMPARE(entry.title(), QStringLiteral("Enter New PIN"));
    type(entry, "1357");
    // The first round stores nothing; it only clears the entry for the confirmation.
    QCOMPARE(entry.title(), QStringLiteral("Confirm New PIN"));
    QCOMPARE(entry.length(), 0);
    // A different confirmation starts over, and writes nothing.
    type(entry, "1358");
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("PINs do not match"));
    QCOMPARE(entry.title(), QStringLiteral("Enter New PIN"));
    QCOMPARE(ParentalControl::verifyPinFor(ann, defaultPin), QString());
    // The first entry is typed afresh, so the old first PIN no longer counts.
    type(entry, "2468");
    type(entry, "2468");
    // Only a matching second round emits pinUpdated and stores the PIN for the account given to
    // start.
    QCOMPARE(updated.size(), 1);
    QCOMPARE(ParentalControl::verifyPinFor(ann, QStringLiteral("2468")), QString());
    QCOMPARE(ParentalControl::verifyPinFor(ann, QStringLiteral("1357")), QStringLiteral("Incorrect PIN"));
    // Setting through the entry for ann leaves bob on the default.
    QCOMPARE(ParentalControl::verifyPinFor(bob, defaultPin), QString());

    // Starting again resets a half-typed entry and the mode.
    type(entry, "12");
    entry.start(bob, PinEntry::Mode::Verify);
    QCOMPARE(entry.length(), 0);
    QCOMPARE(entry.title(), QStringLiteral("Enter PIN"));
}

QTEST_MAIN(TestParentalControl)
#include "tst_parental_control.moc"
