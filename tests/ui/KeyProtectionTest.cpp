/*
 * Tests TKeyProtection, which turns a key into stored text starting with "sb1:" using a per-user
 * key file under XDG_CONFIG_HOME, and turns such text back into the key. Each test gets a fresh
 * TempConfigHome, so the key file starts absent. The tests cover the round trip, the key file's
 * mode and size, plain four-digit values that are accepted as they are, and rejection of malformed
 * or altered text. They also cover another user's key file, a damaged or loose-mode key file, a
 * config folder that cannot be used, and the ini helpers with the note they leave when a key
 * cannot be protected.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "QtApp.h"
#include "ui/IniFile.h"
#include "ui/KeyProtection.h"

namespace {

class KeyProtectionTest : public ::testing::Test {
protected:
    // Built anew for each test, so XDG_CONFIG_HOME points at an empty folder during the test and
    // is restored afterwards.
    TempConfigHome home;
};

TEST_F(KeyProtectionTest, RoundTripCreatesAPrivateKeyFile)
{
    const QString keyFile = home.Path() + "/torvix-config/key";
    EXPECT_EQ(TKeyProtection::KeyFilePath(), keyFile);
    // The key file is made only when a key is first protected.
    EXPECT_FALSE(QFileInfo::exists(keyFile));

    QString stored;
    ASSERT_TRUE(TKeyProtection::Protect("4821", stored));
    EXPECT_TRUE(stored.startsWith("sb1:"));
    EXPECT_FALSE(stored.contains("4821"));

    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(keyFile).constData(), &st), 0);
    // Only the owner may read or write, and the file holds exactly 32 bytes.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    QString plain;
    ASSERT_TRUE(TKeyProtection::Unprotect(stored, plain));
    EXPECT_EQ(plain, "4821");

    // A fresh nonce every time: the same key never gives the same text twice.
    QString again;
    ASSERT_TRUE(TKeyProtection::Protect("4821", again));
    EXPECT_NE(again, stored);
    // Both texts decode to the same key, so the differing output does not cost the round trip.
    ASSERT_TRUE(TKeyProtection::Unprotect(again, plain));
    EXPECT_EQ(plain, "4821");
}

TEST_F(KeyProtectionTest, StoredValuesAsRead)
{
    QString good;
    ASSERT_TRUE(TKeyProtection::Protect("0815", good));
    QString tampered = good;
    // Swaps one character three from the end between 'A' and 'B', so the tampered text always
    // differs from the good one in exactly one place; Unprotect must then refuse it rather than
    // decode it.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == u'A' ? u'B' : u'A';

    struct Case {
        QString stored;
        bool ok;
        const char* plain;
    };
    // Exactly four characters without the prefix are taken as a plain key. A prefix with an empty,
    // non-base64 or too-short payload is refused.
    const std::vector<Case> cases{
        {good, true, "0815"},
        {"1234", true, "1234"},       // a plain key from an older file
        {"0000", true, "0000"},
        {"123", false, ""},
        {"12345", false, ""},
        {"", false, ""},
        {"garbage", false, ""},
        {"sb1:", false, ""},
        {"sb1:!!!notbase64", false, ""},
        {"sb1:AAAA", false, ""},
        {tampered, false, ""},
    };
    for (const Case& c : cases) {
        // The "unchanged" sentinel checks that a refused value leaves the output untouched.
        QString plain = "unchanged";
        EXPECT_EQ(TKeyProtection::Unprotect(c.stored, plain), c.ok) << c.stored.toStdString();
        EXPECT_EQ(plain, c.ok ? QString(c.plain) : QString("unchanged")) << c.stored.toStdString();
    }
}

TEST_F(KeyProtectionTest, AnotherUsersValueDoesNotUnprotect)
{
    QString stored;
    ASSERT_TRUE(TKeyProtection::Protect("2468", stored));
    // Points XDG_CONFIG_HOME at a second empty folder until the test ends; that folder has no key
    // file, so the first folder's text cannot be opened.
    TempConfigHome otherUser;
    QString plain;
    EXPECT_FALSE(TKeyProtection::Unprotect(stored, plain));
    // Unprotecting never creates a key file.
    EXPECT_FALSE(QFileInfo::exists(TKeyProtection::KeyFilePath()));
}

TEST_F(KeyProtectionTest, IniKeysReadWithDefault)
{
    TIniFile ini(QString{});
    ASSERT_TRUE(TKeyProtection::WriteKey(ini, "Connect", "MasterkeyTorvix", "1111"));
    ini.WriteString("Connect", "Plain", "2222");
    ini.WriteString("Connect", "Broken", "xyz");
    ini.WriteString("Connect", "Empty", "");
    EXPECT_FALSE(ini.ToText().contains("1111"));
    // Section and name are matched here regardless of case. The default comes back for a value
    // that is malformed, empty or absent.
    EXPECT_EQ(TKeyProtection::ReadKey(ini, "connect", "masterkeytorvix", "9471"), "1111");
    EXPECT_EQ(TKeyProtection::ReadKey(ini, "Connect", "Plain", "9471"), "2222");
    EXPECT_EQ(TKeyProtection::ReadKey(ini, "Connect", "Broken", "9471"), "9471");
    EXPECT_EQ(TKeyProtection::ReadKey(ini, "Connect", "Empty", "9471"), "9471");
    EXPECT_EQ(TKeyProtection::ReadKey(ini, "Connect", "Absent", "9471"), "9471");
}

TEST_F(KeyProtectionTest, DamagedKeyFileIsReplacedAndLooseModeTightened)
{
    const QString keyFile = TKeyProtection::KeyFilePath();
    QString stored;
    ASSERT_TRUE(TKeyProtection::Protect("1357", stored));

    // Loosens the mode; the next successful Unprotect must tighten it back to 0600.
    ASSERT_EQ(chmod(QFile::encodeName(keyFile).constData(), 0644), 0);
    QString plain;
    ASSERT_TRUE(TKeyProtection::Unprotect(stored, plain));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(keyFile).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    {
        QFile f(keyFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Leaves a five-byte key file. Unprotect refuses it, and the next Protect replaces it with
        // a full 32-byte file.
        f.write("short");
    }
    EXPECT_FALSE(TKeyProtection::Unprotect(stored, plain));
    QString fresh;
    ASSERT_TRUE(TKeyProtection::Protect("1357", fresh));
    EXPECT_EQ(QFileInfo(keyFile).size(), 32);
    ASSERT_TRUE(TKeyProtection::Unprotect(fresh, plain));
    EXPECT_EQ(plain, "1357");
}

TEST_F(KeyProtectionTest, UnusableConfigFolderRefusesToProtect)
{
    // XDG_CONFIG_HOME names a plain file: no key file can be created under it.
    const QString blocker = home.Path() + "/blocker";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A plain file given as the config home; the fixture's destructor restores the variable.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker));
    QString stored = "unchanged";
    EXPECT_FALSE(TKeyProtection::Protect("1234", stored));
    // A failed Protect leaves its output as it was, and a failed WriteKey stores nothing.
    EXPECT_EQ(stored, "unchanged");
    TIniFile ini(QString{});
    EXPECT_FALSE(TKeyProtection::WriteKey(ini, "Connect", "MasterkeyTorvix", "1234"));
    EXPECT_FALSE(ini.ValueExists("Connect", "MasterkeyTorvix"));
}

// What an ini file holds for a key that cannot be protected, by what it held before: never the
// key in clear; a value stored protected before stays, a plain one goes; and the key is noted as
// not saved, with the key file and why, unless it is the factory key, which a key not stored
// gives anyway. A later key that is protected takes the note away.
TEST_F(KeyProtectionTest, AKeyThatCannotBeProtectedIsNeverStoredInClear)
{
    QString earlierProtected;
    ASSERT_TRUE(TKeyProtection::Protect("1111", earlierProtected));
    const QString usableHome = home.Path();
    const QString blocker = home.Path() + "/blocker";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    struct Case {
        const char* name;
        QString before;  // empty: no key stored before
        const char* typed;
        QString after;   // empty: no key
        bool noted;
    };
    // Typing 9471, the factory key passed to WriteKey, needs no note. A value protected before is
    // kept, and a plain one is removed in every row.
    const Case cases[] = {
        {"nothing before", {}, "2468", {}, true},
        {"protected before", earlierProtected, "2468", earlierProtected, true},
        {"plain before", "1111", "2468", {}, true},
        {"plain before, the same key", "2468", "2468", {}, true},
        {"factory key, nothing before", {}, "9471", {}, false},
        {"factory key, protected before", earlierProtected, "9471", earlierProtected, false},
        {"factory key, plain before", "1111", "9471", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again on each pass, because the end of the previous pass restored the usable home.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker));
        TIniFile ini(home.Path() + "/current.ini");
        if (!c.before.isEmpty())
            ini.WriteString("Connect", "MasterkeyTorvix", c.before);
        // The two extra arguments are the label the note shows and the factory key.
        EXPECT_FALSE(TKeyProtection::WriteKey(ini, "Connect", "MasterkeyTorvix", c.typed, "мастер-ключ панели", "9471"));
        EXPECT_EQ(ini.ReadString("Connect", "MasterkeyTorvix", {}), c.after);
        EXPECT_EQ(ini.ValueExists("Connect", "MasterkeyTorvix"), !c.after.isEmpty());
        EXPECT_FALSE(ini.ToText().contains(c.typed));
        const QString message = TKeyProtection::KeysNotSavedMessage(ini);
        EXPECT_EQ(!message.isEmpty(), c.noted) << message.toStdString();
        if (c.noted) {
            EXPECT_TRUE(message.contains("мастер-ключ панели") && message.contains("MasterkeyTorvix") &&
                        message.contains(blocker))
                << message.toStdString();
            // The note names the factory key when no value is left, and otherwise uses its wording
            // for the value kept from before.
            EXPECT_TRUE(message.contains(c.after.isEmpty() ? "9471" : "прежнее значение")) << message.toStdString();
        }

        // The key file back: the key is stored protected, and no longer named.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(usableHome));
        // With the key file usable again, the same typed key is stored protected and the note
        // disappears.
        EXPECT_TRUE(TKeyProtection::WriteKey(ini, "Connect", "MasterkeyTorvix", c.typed, "мастер-ключ панели", "9471"));
        QString plain;
        EXPECT_TRUE(TKeyProtection::Unprotect(ini.ReadString("Connect", "MasterkeyTorvix", {}), plain));
        EXPECT_EQ(plain, c.typed);
        EXPECT_TRUE(TKeyProtection::KeysNotSavedMessage(ini).isEmpty());
    }
}

}  // namespace
