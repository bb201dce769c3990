/*
 * Fills six columns of a former company's database with one UPDATE, runs the company upgrade
 * scripts over it, and reads the columns back one at a time. The lists of columns and of texts are
 * parallel: index i pairs a column with its text, both in the UPDATE and in the check. The fourth
 * text is a null QString and stands for SQL NULL, so the upgrade also meets a column without a
 * value.
 */
#include "SystemFixture.h"
#include "TestSupport.h"

#include "core/session/engine/DBSetup.h"
#include "core/session/engine/DBUpgrade.h"
#include "platform/data/Cp1252.h"
#include "platform/db/Db.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

const QString kSqlDir = QStringLiteral(KV_TEST_DB_DIR);

// A company of a version whose six header and footer texts were short texts keeps them
// through the upgrade, as the bytes a plain-text reader opens.
TEST(CabecalhosRodapesUpgrade, TheSixTextsOfAnOlderCompanyAreKept) {
    kvtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("antiga.fdb"));
    kvtest::formerCompany(file);
    db::Database old;
    old.attach(kvtest::localParams(file));
    const QStringList colunas = {QStringLiteral("DOC_CABECALHO1"), QStringLiteral("DOC_RODAPE1"),
                                 QStringLiteral("DOC_CABECALHO2"), QStringLiteral("DOC_RODAPE2"),
                                 QStringLiteral("DOC_CABECALHO3"), QStringLiteral("DOC_RODAPE3")};
    const QStringList textos = {QStringLiteral("Construções Sá, Lda - Braga"),
                                QStringLiteral("Rodapé um"),
                                QStringLiteral("{\\rtf1 Cabeçalho dois\\par}"),
                                QString(),
                                QStringLiteral("C3"),
                                QStringLiteral("R3")};
    QString sets;
    // For i = 1 this appends ", DOC_RODAPE1 = 'Rodapé um'"; a null text gives the bare word NULL.
    // The texts go between quotes unescaped, so one added here must hold no apostrophe.
    for (int i = 0; i < colunas.size(); ++i)
        sets +=
            (i ? QStringLiteral(", ") : QString()) + colunas[i] + QStringLiteral(" = ") +
            (textos[i].isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + textos[i] + QLatin1Char('\''));
    kvtest::SystemFixture::exec(old, QStringLiteral("UPDATE TAB_GERAL SET %1;").arg(sets));

    TDBUpgrade up;
    ASSERT_TRUE(up.Execute(old, readUpdateFolder(kSqlDir + QStringLiteral("/updates/company"))))
        << up.lastError()->message().toStdString();
    for (int i = 0; i < colunas.size(); ++i) {
        SCOPED_TRACE(colunas[i].toStdString());
        const QVariant v = kvtest::scalar(old, QStringLiteral("SELECT %1 FROM TAB_GERAL").arg(colunas[i]));
        if (textos[i].isNull()) {
            EXPECT_TRUE(v.isNull());
            continue;
        }
        EXPECT_EQ(v.typeId(), QMetaType::QByteArray) << "a blob now";
        // The blob comes back as raw bytes, so the accented letters match only if upgrade and
        // decoder agree on the encoding.
        EXPECT_EQ(DecodeTextFile(v.toByteArray()), textos[i]);
    }
}

} // namespace
