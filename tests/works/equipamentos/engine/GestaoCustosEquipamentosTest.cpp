// The costs of one equipment typed in place: a row posted is saved and applied, changed
// only re-applied when what it counts changed, deleted withdrawn; an inactive equipment
// takes no change; the focused cost's attachments need it saved and keep their file.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "works/equipamentos/engine/GestaoCustosEquipamentos.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Crane 5 (meter 1200) active with a cost already applied, dumper 6 inactive with one;
// supplier 8 active.
const char* const kGestaoCustos =
    "INSERT INTO EQUIPAMENTOS (ID, NOME, INACTIVO, CONTADOR) VALUES (5, 'Grua', 0, 1200);\n"
    "INSERT INTO EQUIPAMENTOS (ID, NOME, INACTIVO, CONTADOR) VALUES (6, 'Dumper', 1, 300);\n"
    "INSERT INTO FORNECEDORES (ID, NOME, INACTIVO) VALUES (8, 'Oficina Norte', 0);\n"
    "INSERT INTO TAB_RUBRICAS_EQ (ID, TEXTO) VALUES ('01.02', 'Pneus');\n"
    "INSERT INTO EQUIPAMENTOS_CUSTOS (EQUIPAMENTO_ID, DATA, DOCUMENTO, QTD, VALOR, TOTAL, TOTAL_BASE, "
    "TIPO_CUSTO_ID, OK) VALUES (6, '2026-03-02', 'FT 9', 1, 40, 40, 40, 0, 0);\n";

// Here the procedure is replaced by the logging one in SetUp, so every test can read its calls
// through chamadas(). The seeded cost of equipment 6 went in by plain SQL and is not in the log.
struct GestaoCustosEquipamentosTest : kvtest::CompanyFixture {
    void SetUp() override {
        // Stops SetUp if the company could not be opened, since everything after it needs the
        // database.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kGestaoCustos)));
        logIn(50, QStringLiteral("RUI"), false);
        dm->SetUserName(QStringLiteral("RUI"));
        answer = kv::AnswerYes;
        grant(50, TGestaoCustosEquipamentos::kMenu, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
        // The new body writes each DELTA down and answers 1, so every call counts as applied. SET
        // TERM keeps the semicolons of the body from ending the statement early.
        exec(QStringLiteral("CREATE TABLE TESTE_CHAMADAS (DELTA SMALLINT);\n"
                            "SET TERM ^ ;\n"
                            "ALTER PROCEDURE PROCESSA_CUSTO_EQUIPAMENTOS (GUID CHAR(38), DELTA SMALLINT) "
                            "RETURNS (RESULTADO SMALLINT) AS BEGIN INSERT INTO TESTE_CHAMADAS VALUES (:DELTA); "
                            "RESULTADO = 1; END^\n"
                            "SET TERM ; ^\n"));
        texts.clear();
    }
    QVariant valor(const QString& sql) { return kvtest::scalar(db(), sql, {}); }
    // Gives 0 when the total is NULL, and also when there is no row, because a null QVariant
    // converts to 0.
    double custos() {
        return valor(QStringLiteral("SELECT COALESCE(CUSTOS, 0) FROM EQUIPAMENTOS_INFO WHERE EQUIPAMENTO_ID = 5"))
            .toDouble();
    }
    // The whole log since SetUp, as in "1,-1,1". With no calls LIST answers NULL, which becomes a
    // null QString.
    QString chamadas() {
        return valor(QStringLiteral("SELECT LIST(DELTA, ',') FROM (SELECT DELTA FROM TESTE_CHAMADAS)")).toString();
    }
    // With a single message this is its exact text; a second one would add a "|" and fail the
    // comparison.
    QString mostrado() const { return texts.join(QLatin1Char('|')); }
};

} // namespace

// Follows one row through its whole life: typed, refused, saved, changed, read again and deleted.
// Each stage depends on the state left by the one before.
TEST_F(GestaoCustosEquipamentosTest, ACostTypedInTheGridIsSavedAppliedChangedAndWithdrawn) {
    TGestaoCustosEquipamentos g(*dm);
    ASSERT_TRUE(g.OpenFiles());
    ASSERT_EQ(g.Equipamentos().value(QStringLiteral("ID")).toInt(), 5);
    EXPECT_EQ(g.TituloImpressao(), QStringLiteral("5 - Grua"));
    // Held by reference for the whole test; the same table is refilled when the costs are read
    // again.
    MemTable& c = g.Custos();
    // The seeded cost belongs to equipment 6, so the list of equipment 5 starts empty.
    EXPECT_EQ(c.recordCount(), 0);

    // A new row takes the equipment shown and its meter; the supplier's and the rubric's
    // names follow their keys; the amounts follow the typed figures.
    c.append();
    EXPECT_EQ(c.value(QStringLiteral("EQUIPAMENTO_ID")).toInt(), 5);
    EXPECT_EQ(c.value(QStringLiteral("CONTADOR")).toInt(), 1200);
    EXPECT_EQ(c.value(QStringLiteral("DATA")).toDate(), QDate::currentDate());
    c.setValue(QStringLiteral("FORNECEDOR_PK"), QStringLiteral("8"));
    EXPECT_EQ(c.value(QStringLiteral("FORNECEDOR_NOME")).toString(), QStringLiteral("Oficina Norte"));
    c.setValue(QStringLiteral("RUBRICA_ID"), QStringLiteral("01.02"));
    EXPECT_EQ(c.value(QStringLiteral("RUBRICA_NOME")).toString(), QStringLiteral("Pneus"));
    c.setValue(QStringLiteral("QTD"), 2.0);
    c.setValue(QStringLiteral("VALOR"), 50.0);
    // 2 × 50, worked out while the row is still being typed.
    EXPECT_DOUBLE_EQ(c.value(QStringLiteral("TOTAL")).toDouble(), 100);

    // Refused by its checks: the message, the row still being typed, nothing written.
    EXPECT_FALSE(g.Gravar());
    EXPECT_EQ(mostrado(), QStringLiteral("O campo \"Documento\" deve conter um valor!"));
    // The row stays in Insert, so the user can fill in what is missing and save the same row, as
    // happens next.
    EXPECT_EQ(c.state(), DataSetState::Insert);
    // Limited to equipment 5 because the seed already holds a cost for 6.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS WHERE EQUIPAMENTO_ID = 5")).toInt(), 0);

    texts.clear();
    // Typed in small letters on purpose: the row reads "FT 12" after the save.
    c.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("ft 12"));
    ASSERT_TRUE(g.Gravar()) << mostrado().toStdString();
    EXPECT_TRUE(texts.isEmpty()) << mostrado().toStdString();
    // OK and GUID are brought back into the row on screen, without reading the list again.
    EXPECT_EQ(c.value(QStringLiteral("OK")).toInt(), 1);
    EXPECT_FALSE(c.value(QStringLiteral("GUID")).isNull());
    EXPECT_EQ(c.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("FT 12"));
    EXPECT_EQ(chamadas(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(custos(), 100);

    // Only its description: not applied again. Its total: withdrawn, then applied.
    const struct {
        const char* campo;
        QVariant valor;
        const char* chamadas;
        double custos;
    } passos[] = {
        {"DESCRICAO", QStringLiteral("Pneus dianteiros"), "1", 100},
        {"VALOR", 60.0, "1,-1,1", 120},
    };
    for (const auto& p : passos) {
        // A successful Gravar posts the row, so each step has to put it back into edit first.
        c.edit();
        c.setValue(QString::fromLatin1(p.campo), p.valor);
        ASSERT_TRUE(g.Gravar()) << p.campo << mostrado().toStdString();
        EXPECT_EQ(chamadas(), QString::fromLatin1(p.chamadas)) << p.campo;
        // The quantity is still 2, so a unit value of 60 gives 120.
        EXPECT_DOUBLE_EQ(custos(), p.custos) << p.campo;
        EXPECT_EQ(c.value(QStringLiteral("OK")).toInt(), 1) << p.campo;
    }

    // Read again, the row is the database's.
    g.AbrirCustos();
    ASSERT_EQ(c.recordCount(), 1);
    // The names are shown again from the stored keys after the reread, not left over from typing.
    EXPECT_EQ(c.value(QStringLiteral("FORNECEDOR_NOME")).toString(), QStringLiteral("Oficina Norte"));
    EXPECT_EQ(c.value(QStringLiteral("RUBRICA_NOME")).toString(), QStringLiteral("Pneus"));
    EXPECT_DOUBLE_EQ(c.value(QStringLiteral("TOTAL")).toDouble(), 120);

    // Deleting asks; No keeps it, Yes withdraws it with the row.
    answer = kv::AnswerNo;
    texts.clear();
    // Answering No raises Abort, which stops the delete before the row leaves the table; the
    // caller has to expect the exception.
    EXPECT_THROW(c.deleteRecord(), Abort);
    EXPECT_EQ(mostrado(), QStringLiteral("Quer mesmo eliminar este registo?"));
    EXPECT_EQ(c.recordCount(), 1);
    answer = kv::AnswerYes;
    // The same call with Yes goes through without raising, and the deletion reaches the database
    // at once, with no Gravar in between.
    c.deleteRecord();
    EXPECT_EQ(c.recordCount(), 0);
    // The delete adds a single -1, with nothing applied after it.
    EXPECT_EQ(chamadas(), QStringLiteral("1,-1,1,-1"));
    EXPECT_DOUBLE_EQ(custos(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS WHERE EQUIPAMENTO_ID = 5")).toInt(), 0);
}

TEST_F(GestaoCustosEquipamentosTest, AnInactiveEquipmentsCostsAreShownButNeverChanged) {
    TGestaoCustosEquipamentos g(*dm);
    ASSERT_TRUE(g.OpenFiles());
    // Moving to another equipment also loads its costs, without a call to AbrirCustos here.
    ASSERT_TRUE(g.LocalizarEquipamento(6));
    EXPECT_FALSE(g.EquipamentoActivo());
    MemTable& c = g.Custos();
    ASSERT_EQ(c.recordCount(), 1);
    EXPECT_EQ(c.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("FT 9"));

    // Every way of starting a change is tried, the attachment included. Each must raise Abort with
    // the same message and leave the row in browse, so the cases can run one after another on the
    // same table.
    const struct {
        const char* caso;
        std::function<void()> fazer;
    } casos[] = {
        {"append", [&] { c.append(); }},
        {"edit", [&] { c.edit(); }},
        {"delete", [&] { c.deleteRecord(); }},
        {"attachment", [&] { g.Anexos().append(); }},
    };
    for (const auto& x : casos) {
        texts.clear();
        EXPECT_THROW(x.fazer(), Abort) << x.caso;
        EXPECT_EQ(mostrado(), QString::fromUtf8("Equipamento não encontrado!")) << x.caso;
        EXPECT_FALSE(c.isEditing()) << x.caso;
    }
    // The seeded row is still the only one, and below, no call reached the procedure: the changes
    // were stopped before touching the database.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS")).toInt(), 1);
    EXPECT_EQ(chamadas(), QString());
}

TEST_F(GestaoCustosEquipamentosTest, AnAttachmentHangsOnASavedCostAndKeepsItsFile) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString ficheiro = pasta.filePath(QStringLiteral("fatura.pdf"));
    {
        // The inner block closes the file, and so flushes it to disk, before the engine reads it
        // by its path.
        QFile f(ficheiro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length of 13 carries the zero byte and the eight letters after it; a plain literal
        // would end at "%PDF".
        f.write(QByteArray("%PDF\0conteudo", 13));
    }
    TGestaoCustosEquipamentos g(*dm);
    ASSERT_TRUE(g.OpenFiles());
    MemTable& c = g.Custos();
    FibDataSet& a = g.Anexos();
    c.append();
    c.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("FT 3"));
    c.setValue(QStringLiteral("VALOR"), 10.0);
    // The cost is still being typed and has no stored row to hang a file on. The refusal leaves it
    // intact, as the Gravar below saves that same row.
    EXPECT_THROW(a.append(), Abort);
    EXPECT_EQ(mostrado(), QStringLiteral("Guarde o registo principal primeiro!"));
    ASSERT_TRUE(g.Gravar()) << mostrado().toStdString();

    texts.clear();
    a.append();
    a.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Fatura"));
    // Only the path is given; the content is read from the file, and DADOS is checked further
    // down.
    a.setValue(QStringLiteral("FICHEIRO"), ficheiro);
    a.post();
    EXPECT_TRUE(texts.isEmpty()) << mostrado().toStdString();
    const QString guid = c.value(QStringLiteral("GUID")).toString();
    // The link to the cost, the equipment, the author and the time were not set above; they are
    // filled in for the new row.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS_ANEXOS WHERE PARENT_GUID = '%1' "
                                   "AND EQUIPAMENTO_ID = 5 AND CRIADO_POR = 'RUI' AND CRIADO_EM IS NOT NULL")
                      .arg(guid))
                  .toInt(),
              1);
    EXPECT_EQ(valor(QStringLiteral("SELECT DADOS FROM EQUIPAMENTOS_CUSTOS_ANEXOS")).toByteArray(),
              QByteArray("%PDF\0conteudo", 13));

    // Another cost shows its own attachments: none; back on the first, its one.
    c.append();
    c.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("FT 4"));
    ASSERT_TRUE(g.Gravar()) << mostrado().toStdString();
    // The attachments follow the focused cost, so the newly saved "FT 4" shows none of those of
    // "FT 3".
    EXPECT_EQ(a.recordCount(), 0);
    // Moving the cursor is enough to load the other cost's attachments.
    c.first();
    EXPECT_EQ(a.recordCount(), 1);
    EXPECT_EQ(a.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Fatura"));
}
