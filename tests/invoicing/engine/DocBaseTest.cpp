// What the editors decide without a window: a key's document, the series right, the
// year of a changed date and the calculator to start.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "documents/engine/DocKind.h"
#include "invoicing/engine/DocBase.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Checks the editors' decisions apart from any window. The fixture opens a company with one type
// and one stored document, FT A 2024/2 with ID 7, and logs in user 50 working in series A. The key
// and series tests query that data, while the year and calculator rules need no company.
struct DocBaseTest : kvtest::CompanyFixture {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QStringLiteral(
            "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('FT', 'Factura', 0, "
            "0);\n"
            "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO) VALUES (7, 'FT', 'A', 2024, 2);\n")));
        logIn(50, QStringLiteral("RUI"), false);
        dm->SetSerie(QStringLiteral("A"));
    }
};

TEST_F(DocBaseTest, AKeyNamesItsDocumentOrNone) {
    const TDocKind& k = *TDocKind::Of(tdVendasCompras);
    struct Caso {
        int numero, ano;
        const char *tipo, *serie;
        // The stored ID, or -1 when there is none. Each failing key differs from the stored one in
        // a single part, so every part must take part in the search.
        qint64 id;
    } casos[] = {{2, 2024, "FT", "A", 7},
                 {3, 2024, "FT", "A", -1},
                 {2, 2025, "FT", "A", -1},
                 {2, 2024, "FT", "B", -1},
                 {2, 2024, "FS", "A", -1}};
    for (const Caso& c : casos)
        EXPECT_EQ(
            NumDocExists(*dm, k, c.numero, c.ano, QString::fromLatin1(c.tipo), QString::fromLatin1(c.serie)),
            c.id)
            << c.numero << "/" << c.ano << " " << c.tipo << " " << c.serie;
}

TEST_F(DocBaseTest, OnlyTheCurrentSeriesWithoutTheRight) {
    EXPECT_TRUE(PodeConsultarSerie(*dm, QStringLiteral("A")));
    EXPECT_FALSE(PodeConsultarSerie(*dm, QStringLiteral("B")));
    // The right is a column of the user's row in the main database, not in the company's. The next
    // call already sees it, with no new login.
    exec(dm->MainDatabase(),
         QStringLiteral("UPDATE USERS SET CONSULTA_DOC_OUTRA_SERIE = 1 WHERE USER_ID = 50;"));
    EXPECT_TRUE(PodeConsultarSerie(*dm, QStringLiteral("B")));
}

TEST(DocBaseRules, AnOpenDocumentKeepsItsYear) {
    // The year binds a document only while it is being edited: with emEdicao false, 2025 is
    // accepted for a 2024 document. An empty date also passes, as it has no year to compare.
    struct Caso {
        bool emEdicao;
        int ano;
        QDate data;
        bool aceite;
    } casos[] = {{true, 2024, {2024, 12, 31}, true},
                 {true, 2024, {2025, 1, 1}, false},
                 {true, 2024, {2023, 12, 31}, false},
                 {false, 2024, {2025, 1, 1}, true},
                 {true, 2024, {}, true}};
    for (const Caso& c : casos) {
        QString erro;
        EXPECT_EQ(ValidarAnoDocumento(c.emEdicao, c.ano, QDateTime(c.data, QTime()), erro), c.aceite)
            << c.data.toString().toStdString();
        // The message is filled exactly when the date is refused.
        EXPECT_EQ(erro.isEmpty(), c.aceite);
    }
}

TEST(DocBaseRules, TheCalculatorOfTheSettingsMustBeAProgram) {
    kvtest::TempDir dir;
    const QString texto = dir.file(QStringLiteral("calc.txt"));
    // An existing plain text file, so a check that merely looked for the file would wrongly accept
    // it.
    kvtest::writeFile(texto, "não é programa");
    EXPECT_EQ(ProgramaCalculadora(QStringLiteral("/bin/true")), QStringLiteral("/bin/true"));
    // A bare name is looked up on the PATH.
    EXPECT_TRUE(ProgramaCalculadora(QStringLiteral("true")).endsWith(QStringLiteral("/true")));
    EXPECT_TRUE(ProgramaCalculadora(texto).isEmpty());
    EXPECT_TRUE(ProgramaCalculadora(QStringLiteral("/nao/existe")).isEmpty());
    EXPECT_TRUE(ProgramaCalculadora(QStringLiteral("programa-que-nao-existe")).isEmpty());
}

} // namespace
