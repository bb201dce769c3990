/*
 * Checks password hashing, the older reversed-hex form, and the wait imposed after failed logins.
 * Each test calls free functions directly and needs no database or shared state. Hashes are made
 * with 1000 rounds, a count that also shows up in the stored text, and are then passed back to the
 * same check that handles legacy values.
 */
#include "core/session/engine/Passwords.h"

#include <gtest/gtest.h>

using namespace kv;

TEST(Passwords, HashesAreSaltedAndCheck) {
    const QString a = HashPassword(QStringLiteral("segredo ç"), 1000);
    const QString b = HashPassword(QStringLiteral("segredo ç"), 1000);
    EXPECT_TRUE(a.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    EXPECT_NE(a, b);
    EXPECT_EQ(CheckPassword(QStringLiteral("segredo ç"), a), PasswordCheck::Right);
    // Only the cedilla differs here, so the check must compare the exact letters and not fold
    // accents.
    EXPECT_EQ(CheckPassword(QStringLiteral("segredo c"), a), PasswordCheck::Wrong);
    EXPECT_EQ(CheckPassword(QString(), a), PasswordCheck::Wrong);
    EXPECT_FALSE(a.contains(QStringLiteral("segredo")));
}

TEST(Passwords, LegacyFormIsAcceptedExactly) {
    // "abc" -> 61 62 63 -> "616263" reversed.
    EXPECT_EQ(LegacyPasswordForm(QStringLiteral("abc")), QStringLiteral("362616"));
    struct Case {
        QString typed, stored;
        PasswordCheck expected;
    };
    // A legacy match has its own result, RightLegacy, so a caller can tell it from a match on a
    // salted hash. The last row carries the new prefix with unusable fields and must end as Wrong
    // rather than as an error.
    const Case cases[] = {
        {"abc", "362616", PasswordCheck::RightLegacy},
        {"abc", "362617", PasswordCheck::Wrong}, // one digit off
        {"J", "A4", PasswordCheck::RightLegacy}, // 0x4A reversed
        {"J", "a4", PasswordCheck::Wrong},       // lower-case digits never match
        {"", "362616", PasswordCheck::Wrong},    // empty typed
        {"abc", "", PasswordCheck::Wrong},       // nothing stored
        {"abc", "pbkdf2-sha256$x$y$z", PasswordCheck::Wrong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckPassword(c.typed, c.stored), c.expected) << c.typed.toStdString();
}

// Two failures cost nothing and the third costs one second. One hundred failures give 30, so the
// growth has to be bounded: doubling from 1 at the third failure would overflow an int long before
// that.
TEST(Passwords, LoginDelayGrowsAfterRepeatedFailures) {
    EXPECT_EQ(LoginDelaySeconds(0), 0);
    EXPECT_EQ(LoginDelaySeconds(2), 0);
    EXPECT_EQ(LoginDelaySeconds(3), 1);
    EXPECT_LT(LoginDelaySeconds(4), LoginDelaySeconds(5));
    EXPECT_EQ(LoginDelaySeconds(100), 30);
}
