#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace kv::db;

namespace {

struct Case {
    const char* charset;
    const char* text;
    const char* refused; // the character named in the refusal, or null when it goes in
};

} // namespace

// Text goes in and out through a real codec of the connection's character set; a
// character the set has no place for is refused by name instead of stored as "?".
TEST(Charset, TextRoundTripsOrIsRefusedByName) {
    const Case cases[] = {
        {"ISO8859_1", "Olá, ação ÇÑ ÿ", nullptr},
        {"ISO8859_1", "Preço 5 €", "€"},
        {"ISO8859_1", "x – y", "–"},
        {"WIN1252", "€ – x", nullptr},
        {"WIN1252", "“aspas” … ‰ Œ", nullptr},
        {"WIN1252", "Łódź", "Ł"},
        {"WIN1252", "a 😀", "😀"},
        {"ISO8859_2", "Łódź", nullptr},
        {"ISO8859_2", "5 €", "€"},
        {"WIN1250", "Łódź Šárka", nullptr},
        {"UTF8", "€ – Łódź 😀 日本", nullptr},
    };
    for (const Case& c : cases) {
        const QString charset = QString::fromLatin1(c.charset);
        const QString text = QString::fromUtf8(c.text);
        kvtest::ScratchDatabase s(charset);
        s.exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), "
                              "NOTA BLOB SUB_TYPE TEXT);"));
        Transaction tr(s.db());
        Query ins(tr, QStringLiteral("INSERT INTO T VALUES (1, :NOME, :NOTA)"));
        if (!c.refused) {
            ins.setParam("NOME", text);
            ins.setParam("NOTA", text);
            ins.execute();
            Query q(tr, QStringLiteral("SELECT NOME, NOTA FROM T WHERE NOME = :NOME"));
            q.setParam("NOME", text);
            q.execute();
            ASSERT_TRUE(q.next()) << c.charset << ' ' << c.text;
            EXPECT_EQ(q.value(0).toString(), text) << c.charset;
            EXPECT_EQ(q.value(1).toString(), text) << c.charset;
            continue;
        }
        for (const char* param : {"NOME", "NOTA"}) {
            try {
                ins.setParam(param, text);
                ins.execute();
                ADD_FAILURE() << c.charset << " took " << c.text;
            } catch (const DbError& e) {
                EXPECT_TRUE(e.message().contains(QLatin1String(param))) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refused))) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(charset)) << e.message().toStdString();
            }
            ins.setParam(param, QVariant());
        }
        // Nor does a statement's own text go in with a "?" for the character.
        EXPECT_THROW(Query(tr, QStringLiteral("SELECT '%1' FROM RDB$DATABASE").arg(text)).execute(), DbError)
            << c.charset;
    }
}

TEST(Charset, AnUnknownCharacterSetIsRefusedBeforeAttaching) {
    kvtest::ScratchDatabase s;
    Database other;
    try {
        other.attach(kvtest::localParams(s.file(), QStringLiteral("KLINGON")));
        ADD_FAILURE() << "attached";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("KLINGON")) << e.message().toStdString();
    }
    EXPECT_FALSE(other.isConnected());
    // Any case, as the settings file may write it.
    other.attach(kvtest::localParams(s.file(), QStringLiteral("win1252")));
    EXPECT_TRUE(other.isConnected());
}
