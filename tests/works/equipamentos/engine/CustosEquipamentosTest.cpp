// Equipment costs without a window: the amounts, a new cost's values and its checks, the
// save and its application in one unit (applied once, again only when what it counts
// changed, withdrawn on delete), attachments, and the batch written with its attachments
// or not at all.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "platform/data/MemTable.h"
#include "works/common/engine/LoteLinhas.h"
#include "works/equipamentos/engine/CustosEquipamentos.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Crane 5 (meter 1200) active, dumper 6 inactive; supplier 8 active, 9 inactive. The
// company's currency is one the general database does not know.
const char* const kCustos =
    "INSERT INTO EQUIPAMENTOS (ID, NOME, INACTIVO, CONTADOR) VALUES (5, 'Grua', 0, 1200);\n"
    "INSERT INTO EQUIPAMENTOS (ID, NOME, INACTIVO, CONTADOR) VALUES (6, 'Dumper', 1, 300);\n"
    "INSERT INTO FORNECEDORES (ID, NOME, INACTIVO) VALUES (8, 'Oficina Norte', 0);\n"
    "INSERT INTO FORNECEDORES (ID, NOME, INACTIVO) VALUES (9, 'Seguros Velhos', 1);\n"
    "UPDATE TAB_GERAL SET MOEDA_ID = 'XQZ';\n";

// Every test in this fixture starts from a freshly seeded company with user 50 logged in. Checks
// go two ways: through the engine's own objects, and through valor(), custos() and chamadas(),
// which query the database, so a save that only looked right in memory would still fail.
struct CustosEquipamentosTest : kvtest::CompanyFixture {
    void SetUp() override {
        // A fatal assertion inside openCompany only leaves openCompany itself; the wrapper makes
        // SetUp stop too, so nothing below runs on a half-opened company.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kCustos)));
        logIn(50, QStringLiteral("RUI"), false);
        dm->SetUserName(QStringLiteral("RUI"));
        answer = kv::AnswerYes;
        // The single-cost engine and the batch engine each have their own menu, so the rights are
        // granted for both.
        for (int menu : {TCustosEquipamentos::kMenu, TRegCustosEquipamentos::kMenu})
            grant(50, menu, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
        // Emptied last, so a test may compare the whole list of messages with what its own actions
        // produced.
        texts.clear();
    }
    QVariant valor(const QString& sql) { return kvtest::scalar(db(), sql, {}); }
    // Reads the running total kept for equipment 5. It does not come from the procedure's body:
    // contarChamadas() swaps that for one that only logs, and the total still follows the saves.
    double custos() { return valor(QStringLiteral("SELECT CUSTOS FROM EQUIPAMENTOS_INFO WHERE EQUIPAMENTO_ID = 5")).toDouble(); }
    // Counts the procedure's calls by delta.
    void contarChamadas() {
        // SET TERM moves the terminator to ^ so the semicolons inside the procedure body do not
        // end the statement, then puts it back. The new body logs DELTA and answers 1, the answer
        // the engine takes as applied. It has to be installed before the first save, or that
        // save's call is missing from the log.
        exec(QStringLiteral("CREATE TABLE TESTE_CHAMADAS (DELTA SMALLINT);\n"
                            "SET TERM ^ ;\n"
                            "ALTER PROCEDURE PROCESSA_CUSTO_EQUIPAMENTOS (GUID CHAR(38), DELTA SMALLINT) "
                            "RETURNS (RESULTADO SMALLINT) AS BEGIN INSERT INTO TESTE_CHAMADAS VALUES (:DELTA); "
                            "RESULTADO = 1; END^\n"
                            "SET TERM ; ^\n"));
    }
    // Joins the logged deltas, so "1,-1,1" reads as applied, withdrawn, applied again. The log is
    // never emptied within a test, so each expected text holds all the calls so far.
    QString chamadas() {
        return valor(QStringLiteral("SELECT LIST(DELTA, ',') FROM (SELECT DELTA FROM TESTE_CHAMADAS)")).toString();
    }
    // Builds on NovoCusto, so date, currency, rate and quantity are its defaults. A document is
    // added because Validar refuses a blank one. TOTAL is left alone: with the default quantity of
    // 1, a saved cost is expected to count for exactly valorUn.
    static TCusto custo(TCustosEquipamentos& c, double valorUn) {
        TCusto k = c.NovoCusto(5);
        k.insert(QStringLiteral("DOCUMENTO"), QStringLiteral("FT 12"));
        k.insert(QStringLiteral("VALOR"), valorUn);
        return k;
    }
};

} // namespace

// Needs no company: CalcularValoresCusto works on the values in the map alone, so this runs
// without the fixture.
TEST(CustosEquipamentosValores, TheButtonsAndTheRateGiveTheAmounts) {
    // Every row starts from 2 × 100 = 200 less 10%, which is 20 off and 180 left. Tax on top is
    // 23% of 180 = 41.40, giving 221.40. Contained tax is 180 − 180 / 1.23 = 33.66, taken out of
    // the unit value as 100 − 33.66 / 2 = 83.17, and 2 × 83.17 − 20 + 33.66 is 180 again. The rate
    // divides: 221.40 / 1.10 = 201.27. A rate of 0 counts as 1, so the base total equals the
    // total.
    const struct {
        TBotaoValor botao;
        double x, cambio;
        double desconto, imposto, valor, total, totalBase;
    } casos[] = {
        {TBotaoValor::DescontoPercent, 10, 1, 20.00, 0, 100, 180.00, 180.00},
        {TBotaoValor::ImpostoSobreBase, 23, 1, 20.00, 41.40, 100, 221.40, 221.40},
        // The contained tax leaves the unit value: the total is what was typed.
        {TBotaoValor::ImpostoIncluido, 23, 1, 20.00, 33.66, 83.17, 180.00, 180.00},
        {TBotaoValor::ImpostoSobreBase, 23, 0, 20.00, 41.40, 100, 221.40, 221.40},
        {TBotaoValor::ImpostoSobreBase, 23, 1.10, 20.00, 41.40, 100, 221.40, 201.27},
    };
    for (const auto& c : casos) {
        TCusto k{{QStringLiteral("VALOR"), 100.0}, {QStringLiteral("QTD"), 2.0}, {QStringLiteral("CAMBIO"), c.cambio}};
        // The discount goes first in every case, because the tax buttons work on what is left
        // after it: 180, not 200.
        CalcularValoresCusto(k, TBotaoValor::DescontoPercent, 10);
        // The discount row has already had its button pressed above, with the same 10, so only the
        // tax rows make a second call on the same map.
        if (c.botao != TBotaoValor::DescontoPercent) CalcularValoresCusto(k, c.botao, c.x);
        const QString caso = QStringLiteral("%1 %2 %3").arg(int(c.botao)).arg(c.x).arg(c.cambio);
        // EXPECT_DOUBLE_EQ allows only a few units in the last place, so the amounts must come
        // back already rounded to cents: an unrounded 33.6585 would not pass for 33.66.
        EXPECT_DOUBLE_EQ(k.value(QStringLiteral("DESCONTO")).toDouble(), c.desconto) << caso.toStdString();
        EXPECT_DOUBLE_EQ(k.value(QStringLiteral("IMPOSTO_VALOR")).toDouble(), c.imposto) << caso.toStdString();
        EXPECT_DOUBLE_EQ(k.value(QStringLiteral("VALOR")).toDouble(), c.valor) << caso.toStdString();
        EXPECT_DOUBLE_EQ(k.value(QStringLiteral("TOTAL")).toDouble(), c.total) << caso.toStdString();
        EXPECT_DOUBLE_EQ(k.value(QStringLiteral("TOTAL_BASE")).toDouble(), c.totalBase) << caso.toStdString();
    }
}

TEST_F(CustosEquipamentosTest, ANewCostTakesItsDefaultsAndIsCheckedInOrder) {
    TCustosEquipamentos c(*dm);
    // The last type and supplier used are what NovoCusto proposes next; setting them by hand
    // stands for an earlier save.
    c.LastTipoCusto = 2;
    c.LastFornecedor = QStringLiteral("8");
    const TCusto k = c.NovoCusto(5);
    EXPECT_EQ(k.value(QStringLiteral("DATA")).toDate(), QDate::currentDate());
    EXPECT_EQ(k.value(QStringLiteral("TIPO_CUSTO_ID")).toInt(), 2);
    EXPECT_EQ(k.value(QStringLiteral("FORNECEDOR_PK")).toString(), QStringLiteral("8"));
    // The meter comes from the equipment's own CONTADOR, seeded as 1200 for crane 5.
    EXPECT_EQ(k.value(QStringLiteral("CONTADOR")).toInt(), 1200);
    EXPECT_EQ(k.value(QStringLiteral("SERIE")).toString(), dm->Serie());
    // The seed gives the company the currency XQZ, which cannot be looked up; the new cost then
    // falls back to EUR at a rate of 1 rather than carrying an unknown code.
    EXPECT_EQ(k.value(QStringLiteral("MOEDA_ID")).toString(), QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(k.value(QStringLiteral("CAMBIO")).toDouble(), 1);
    EXPECT_DOUBLE_EQ(k.value(QStringLiteral("QTD")).toDouble(), 1);

    // Several rows break more than one rule, to pin the order of the checks: equipment, date,
    // document, supplier. The second row lacks its date and has inactive supplier 9, yet only the
    // date is reported; the third has a document of one space, which counts as blank and is
    // reported before the supplier. Supplier 77 does not exist and gets the same message as
    // inactive 9, while a null supplier is accepted, so the field is optional.
    const struct {
        QVariant equipamento, data;
        const char* documento;
        QVariant fornecedor;
        const char* erro;
    } casos[] = {
        {6, QDate(2026, 5, 4), "FT 1", QVariant(), "Equipamento não encontrado!"},
        {5, QVariant(), "", QStringLiteral("9"), "A campo \"Data\" deve conter um valor!"},
        {5, QDate(2026, 5, 4), " ", QStringLiteral("9"), "O campo \"Documento\" deve conter um valor!"},
        {5, QDate(2026, 5, 4), "FT 1", QStringLiteral("9"), "O campo \"Entidade\" deve apontar para uma entidade existente!"},
        {5, QDate(2026, 5, 4), "FT 1", QStringLiteral("77"), "O campo \"Entidade\" deve apontar para uma entidade existente!"},
        {5, QDate(2026, 5, 4), "FT 1", QStringLiteral("8"), ""},
        {5, QDate(2026, 5, 4), "FT 1", QVariant(), ""},
    };
    for (const auto& x : casos) {
        // Each case starts from a fresh copy of the valid cost, so a bad value never carries over
        // into the next one.
        TCusto v = k;
        v.insert(QStringLiteral("EQUIPAMENTO_ID"), x.equipamento);
        v.insert(QStringLiteral("DATA"), x.data);
        v.insert(QStringLiteral("DOCUMENTO"), QString::fromUtf8(x.documento));
        v.insert(QStringLiteral("FORNECEDOR_PK"), x.fornecedor);
        EXPECT_EQ(c.Validar(v), QString::fromUtf8(x.erro)) << x.erro;
    }
    // The inactive equipment's cost is refused by the save too, and nothing is written.
    TCusto inactivo = custo(c, 10);
    // The equipment is switched after NovoCusto(5) has filled the cost, so the refusal can only
    // come from the save's own check.
    inactivo.insert(QStringLiteral("EQUIPAMENTO_ID"), 6);
    EXPECT_EQ(c.Gravar(inactivo), TCustosEquipamentos::TResultado::Recusado);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS")).toInt(), 0);
}

// The same map is saved over and over, so both the log of calls and the totals build up from step
// to step. The order of the steps matters.
TEST_F(CustosEquipamentosTest, ACostIsAppliedOnceAndAgainOnlyWhenWhatItCountsChanged) {
    contarChamadas();
    TCustosEquipamentos c(*dm);
    TCusto k = custo(c, 100);
    // Gravar also updates the map it is given: OK is read back from k just below, and the later
    // saves and the delete go on with the same k.
    ASSERT_EQ(c.Gravar(k), TCustosEquipamentos::TResultado::Lancado) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(k.value(QStringLiteral("OK")).toInt(), 1);
    EXPECT_EQ(chamadas(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(custos(), 100);
    // A successful save remembers its equipment, which can then be proposed for the next cost.
    EXPECT_EQ(c.LastEquipamento.toInt(), 5);

    // A step that changes what the cost counts adds "-1,1": the old figures are withdrawn before
    // the new ones are applied. VALOR to 120 does so, and so does TIPO_CUSTO_ID although CUSTOS
    // stays at 120. DESCRICAO and OBS add no call. The chamadas column is the whole log so far,
    // not the step's share.
    const struct {
        const char* campo;
        QVariant valor;
        const char* chamadas;
        double custos;
    } passos[] = {
        {"DESCRICAO", QStringLiteral("Filtro"), "1", 100},
        {"VALOR", 120.0, "1,-1,1", 120},
        {"TIPO_CUSTO_ID", 1, "1,-1,1,-1,1", 120},
        {"OBS", QStringLiteral("nada"), "1,-1,1,-1,1", 120},
    };
    for (const auto& p : passos) {
        k.insert(QString::fromLatin1(p.campo), p.valor);
        // A save that needed no new call still answers Lancado, since the cost remains applied.
        EXPECT_EQ(c.Gravar(k), TCustosEquipamentos::TResultado::Lancado) << p.campo;
        EXPECT_EQ(chamadas(), QString::fromLatin1(p.chamadas)) << p.campo;
        EXPECT_DOUBLE_EQ(custos(), p.custos) << p.campo;
        EXPECT_EQ(valor(QStringLiteral("SELECT OK FROM EQUIPAMENTOS_CUSTOS")).toInt(), 1) << p.campo;
    }
    // With the type now 1, the whole 120 is in MANUTENCOES as well. The totals are split by type,
    // which is why a change of type matters even when the amount does not move.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT MANUTENCOES FROM EQUIPAMENTOS_INFO WHERE EQUIPAMENTO_ID = 5"))
                         .toDouble(),
                     120);

    // Deleting withdraws it in the same unit; the totals drop with the row.
    ASSERT_TRUE(c.GuardarAnexo(k, QStringLiteral("fatura.pdf"), QByteArray("%PDF")));
    // The attachment saved just before gives the delete something to take along; the checks below
    // expect one last -1 in the log, the total back at 0 and no attachment left behind.
    ASSERT_TRUE(c.Eliminar(k));
    EXPECT_EQ(chamadas(), QStringLiteral("1,-1,1,-1,1,-1"));
    EXPECT_DOUBLE_EQ(custos(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS_ANEXOS")).toInt(), 0);
}

// Two different failures. An answer other than 1 keeps the cost but leaves it unapplied; an error
// while setting the flag undoes the whole save.
TEST_F(CustosEquipamentosTest, AnAnswerOtherThanOneOrAFailedFlagIsNotHidden) {
    // The procedure now runs without an error but answers 0, so the engine has to look at
    // RESULTADO and not just at whether the call went through.
    exec(QStringLiteral("SET TERM ^ ;\n"
                        "ALTER PROCEDURE PROCESSA_CUSTO_EQUIPAMENTOS (GUID CHAR(38), DELTA SMALLINT) "
                        "RETURNS (RESULTADO SMALLINT) AS BEGIN RESULTADO = 0; END^\n"
                        "SET TERM ; ^\n"));
    TCustosEquipamentos c(*dm);
    TCusto k = custo(c, 50);
    // The row stays in the database with OK at 0, both there and in the map, and the user is told.
    // It adds nothing to the equipment's total.
    EXPECT_EQ(c.Gravar(k), TCustosEquipamentos::TResultado::GuardadoNaoLancado);
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("O custo foi guardado mas não foi lançado.")});
    EXPECT_EQ(k.value(QStringLiteral("OK")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT OK FROM EQUIPAMENTOS_CUSTOS")).toInt(), 0);
    EXPECT_DOUBLE_EQ(custos(), 0);

    // The procedure answers again, but the flag cannot be set: the cost's change goes too.
    exec(QStringLiteral("CREATE EXCEPTION E_TESTE_FLAG 'Marca recusada pelo teste';\n"
                        "SET TERM ^ ;\n"
                        "ALTER PROCEDURE PROCESSA_CUSTO_EQUIPAMENTOS (GUID CHAR(38), DELTA SMALLINT) "
                        "RETURNS (RESULTADO SMALLINT) AS BEGIN RESULTADO = 1; END^\n"
                        "CREATE TRIGGER TESTE_RECUSA_FLAG FOR EQUIPAMENTOS_CUSTOS BEFORE UPDATE AS BEGIN "
                        "IF (NEW.OK = 1 AND OLD.OK = 0) THEN EXCEPTION E_TESTE_FLAG; END^\n"
                        "SET TERM ; ^\n"));
    // Forgets the message of the first save, so the one looked for below must come from the
    // second.
    texts.clear();
    // A changed amount makes this save update the row and then apply it. The trigger lets the
    // plain update through and raises only when OK goes from 0 to 1, so the failure comes after
    // the new amount has been written.
    k.insert(QStringLiteral("VALOR"), 70.0);
    EXPECT_EQ(c.Gravar(k), TCustosEquipamentos::TResultado::Falhou);
    ASSERT_FALSE(texts.isEmpty());
    // The database's own error text must reach the user; only a part of it is compared, as other
    // words may surround it.
    EXPECT_TRUE(texts.last().contains(QStringLiteral("Marca recusada"))) << texts.join(QLatin1Char('|')).toStdString();
    // Still 50, not 70: the new amount was rolled back together with the flag.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT VALOR FROM EQUIPAMENTOS_CUSTOS")).toDouble(), 50);
}

TEST_F(CustosEquipamentosTest, AnAttachmentNeedsASavedCostAndKeepsItsFile) {
    TCustosEquipamentos c(*dm);
    TCusto k = custo(c, 10);
    // NovoCusto only fills values in memory, so there is no saved cost yet for the file to hang
    // on. After the save the same call succeeds.
    EXPECT_FALSE(c.GuardarAnexo(k, QStringLiteral("recibo.png"), QByteArray("PNG")));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Guarde o registo principal primeiro!")});
    ASSERT_EQ(c.Gravar(k), TCustosEquipamentos::TResultado::Lancado);
    // The explicit length of 9 keeps the zero byte and what follows it (3 + 1 + 5); without it
    // QByteArray would stop at "PNG". Reading all nine back shows the content is handled as
    // binary, not as text.
    ASSERT_TRUE(c.GuardarAnexo(k, QStringLiteral("recibo.png"), QByteArray("PNG\0dados", 9)));
    EXPECT_EQ(valor(QStringLiteral("SELECT DADOS FROM EQUIPAMENTOS_CUSTOS_ANEXOS")).toByteArray(),
              QByteArray("PNG\0dados", 9));
    // The name is the one SetUp gave through SetUserName; the caller passes neither the author nor
    // the time.
    EXPECT_EQ(valor(QStringLiteral("SELECT CRIADO_POR FROM EQUIPAMENTOS_CUSTOS_ANEXOS")).toString(),
              QStringLiteral("RUI"));
    EXPECT_FALSE(valor(QStringLiteral("SELECT CRIADO_EM FROM EQUIPAMENTOS_CUSTOS_ANEXOS")).isNull());
    EXPECT_EQ(valor(QStringLiteral("SELECT EQUIPAMENTO_ID FROM EQUIPAMENTOS_CUSTOS_ANEXOS")).toInt(), 5);
}

// The batch keeps its lines and files in memory until Guardar. The second line is made to fail
// while the first is good, which shows whether they share one unit; then the obstacle is removed
// and the same batch is saved again.
TEST_F(CustosEquipamentosTest, TheBatchWritesCostsWithTheirAttachmentsOrNothing) {
    TRegCustosEquipamentos r(*dm);
    r.OpenFiles();
    // The batch holds its own single-cost engine, and new lines take their equipment from its
    // LastEquipamento. The lines below never set one, yet show "Grua".
    r.Custos().LastEquipamento = 5;
    DataSet& l = r.Linhas();
    const auto linha = [&](const char* documento, double v) {
        l.append();
        l.setValue(QStringLiteral("DOCUMENTO"), QString::fromLatin1(documento));
        l.setValue(QStringLiteral("VALOR"), v);
        l.post();
    };
    // The column buttons on a line being typed: 2 × 100, "=%" 10, then "%-" 23.
    l.append();
    l.setValue(QStringLiteral("QTD"), 2.0);
    l.setValue(QStringLiteral("VALOR"), 100.0);
    // The total follows each typed value at once, before the line is posted.
    EXPECT_DOUBLE_EQ(l.value(QStringLiteral("TOTAL")).toDouble(), 200);
    // The button acts on the current line, with the same sums as the table in the first test: 20
    // off, then 83.17 a unit and a total of 180.
    r.Botao(TBotaoValor::DescontoPercent, 10);
    EXPECT_DOUBLE_EQ(l.value(QStringLiteral("DESCONTO")).toDouble(), 20);
    r.Botao(TBotaoValor::ImpostoIncluido, 23);
    EXPECT_DOUBLE_EQ(l.value(QStringLiteral("VALOR")).toDouble(), 83.17);
    EXPECT_DOUBLE_EQ(l.value(QStringLiteral("TOTAL")).toDouble(), 180);
    // Dropped, so the batch holds only the two lines added next; the counts below depend on it.
    l.cancel();
    linha("FT 1", 100);
    EXPECT_EQ(l.value(QStringLiteral("EQUIPAMENTO_NOME")).toString(), QStringLiteral("Grua"));
    // This document name is the one the trigger below refuses. The line stays current after its
    // post, so both files that follow belong to it and not to "FT 1".
    linha("FALHA", 40);
    ASSERT_TRUE(r.JuntarAnexo(QStringLiteral("a.pdf"), QByteArray("um")));
    ASSERT_TRUE(r.JuntarAnexo(QStringLiteral("b.pdf"), QByteArray("dois")));

    exec(QStringLiteral("CREATE EXCEPTION E_TESTE_CUSTO 'Custo recusado pelo teste';\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER TESTE_RECUSA_CUSTO FOR EQUIPAMENTOS_CUSTOS BEFORE INSERT AS BEGIN "
                        "IF (NEW.DOCUMENTO = 'FALHA') THEN EXCEPTION E_TESTE_CUSTO; END^\n"
                        "SET TERM ; ^\n"));
    texts.clear();
    EXPECT_FALSE(r.Guardar());
    // "FT 1" alone would have been accepted; a count of 0 shows it was withdrawn with the line
    // that failed.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS")).toInt(), 0);
    // The lines and files survive the failure, so the user can correct the cause and save again
    // without typing them anew.
    EXPECT_EQ(l.recordCount(), 2);
    EXPECT_EQ(r.Anexos().size(), 2);

    // Lines kept after a failed write are still work to lose.
    EXPECT_TRUE(r.TemPorGuardar());

    exec(QStringLiteral("DROP TRIGGER TESTE_RECUSA_CUSTO;"));
    QVector<qint64> ids;
    // The second try uses the very same lines, so the failed one must leave nothing in them that
    // would block it.
    ASSERT_TRUE(r.Guardar(&ids)) << texts.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS WHERE OK = 1")).toInt(), 2);
    // 100 from "FT 1" plus 40 from "FALHA": both lines were applied, not just stored.
    EXPECT_DOUBLE_EQ(custos(), 140);
    // Attachments hang on the cost's GUID, not its ID. The ids come back in line order, so ids[1]
    // is the second line, the one with the files.
    const QString segundo =
        valor(QStringLiteral("SELECT GUID FROM EQUIPAMENTOS_CUSTOS WHERE ID = %1").arg(ids[1])).toString();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS_ANEXOS WHERE PARENT_GUID = '%1'")
                        .arg(segundo))
                  .toInt(),
              2);
    // Ordering by ID checks that the files were written in the order they were added; the cast
    // lets LIST join the binary contents as text.
    EXPECT_EQ(valor(QStringLiteral("SELECT LIST(CAST(DADOS AS VARCHAR(10)), ',') FROM (SELECT DADOS FROM "
                                   "EQUIPAMENTOS_CUSTOS_ANEXOS ORDER BY ID)"))
                  .toString(),
              QStringLiteral("um,dois"));
    // Only a successful save empties the batch, and then nothing is left to warn about.
    EXPECT_TRUE(r.Anexos().isEmpty());
    EXPECT_FALSE(r.TemPorGuardar());
}

TEST_F(CustosEquipamentosTest, ABatchLineTakesFilesFromDiskWithinBoundsAndASupplierByItsNumber) {
    // The folder and its files are removed when pasta goes out of scope.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // Writes the content, if there is some, and then stretches the file to tamanho when that is
    // above 0, so an oversized file needs no buffer of that size. EXPECT is used because ASSERT
    // cannot be used in a function that returns a value. QFile closes on return, so the file is
    // complete before its path is used.
    const auto ficheiro = [&](const char* nome, qint64 tamanho, const QByteArray& conteudo = {}) {
        const QString caminho = pasta.filePath(QString::fromLatin1(nome));
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        if (!conteudo.isEmpty()) f.write(conteudo);
        if (tamanho > 0) f.resize(tamanho);
        return caminho;
    };
    TRegCustosEquipamentos r(*dm);
    r.OpenFiles();
    r.Custos().LastEquipamento = 5;
    DataSet& l = r.Linhas();
    l.append();
    l.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("FT 5"));
    l.setValue(QStringLiteral("VALOR"), 10.0);
    // The picker answers a supplier's number: the line keeps its key and name; an
    // inactive one changes nothing.
    EXPECT_FALSE(r.EscolherFornecedor(9));
    // The refused supplier must leave the key null, not half filled.
    EXPECT_TRUE(l.value(QStringLiteral("FORNECEDOR_PK")).isNull());
    ASSERT_TRUE(r.EscolherFornecedor(8));
    EXPECT_EQ(l.value(QStringLiteral("FORNECEDOR_PK")).toString(), QStringLiteral("8"));
    EXPECT_EQ(l.value(QStringLiteral("FORNECEDOR_NOME")).toString(), QStringLiteral("Oficina Norte"));

    // One byte over kMaxAnexo is the smallest size that must be refused. The two refusals sit
    // between two accepted files, so they must not disturb the list or stop a later file from
    // being added.
    const struct {
        const char* caso;
        QString caminho;
        bool aceite;
        const char* mensagem;
    } casos[] = {
        {"a file", ficheiro("fatura.pdf", 0, QByteArray("%PDF\0um", 7)), true, ""},
        {"missing", pasta.filePath(QStringLiteral("nao-existe.pdf")), false, "Não foi possível ler o ficheiro"},
        {"too big", ficheiro("video.mp4", TRegCustosEquipamentos::kMaxAnexo + 1), false,
         "O ficheiro é demasiado grande para anexar"},
        {"another", ficheiro("recibo.png", 0, QByteArray("PNG")), true, ""},
    };
    for (const auto& c : casos) {
        texts.clear();
        EXPECT_EQ(r.JuntarFicheiro(c.caminho), c.aceite) << c.caso;
        if (c.aceite)
            EXPECT_TRUE(texts.isEmpty()) << c.caso << texts.join(QLatin1Char('|')).toStdString();
        else
            EXPECT_TRUE(texts.size() == 1 && texts[0].startsWith(QString::fromUtf8(c.mensagem)))
                << c.caso << texts.join(QLatin1Char('|')).toStdString();
    }
    // The line was posted by the first file; its two files, the first dropped again.
    EXPECT_FALSE(l.isEditing());
    // Two, not four: the missing and the oversized file left no entry behind.
    ASSERT_EQ(r.AnexosDaLinha().size(), 2);
    EXPECT_EQ(r.AnexosDaLinha()[0].dados, QByteArray("%PDF\0um", 7));
    // The index counts within the current line's files, so 0 is fatura.pdf and recibo.png moves up
    // into its place.
    ASSERT_TRUE(r.RemoverAnexo(0));
    ASSERT_EQ(r.AnexosDaLinha().size(), 1);
    EXPECT_EQ(r.AnexosDaLinha()[0].ficheiro, QStringLiteral("recibo.png"));

    // A new line has none of them; the batch writes the one left with its content.
    l.append();
    // The list follows the current line, so a line just begun does not show the files of the one
    // before it.
    EXPECT_TRUE(r.AnexosDaLinha().isEmpty());
    // The empty line is given up before the save, so that only the line with a document is
    // written.
    l.cancel();
    ASSERT_TRUE(r.Guardar()) << texts.join(QLatin1Char('|')).toStdString();
    // The removed file must not reach the database either, only the one still listed.
    EXPECT_EQ(valor(QStringLiteral("SELECT LIST(FICHEIRO) FROM EQUIPAMENTOS_CUSTOS_ANEXOS")).toString(),
              QStringLiteral("recibo.png"));
    EXPECT_EQ(valor(QStringLiteral("SELECT DADOS FROM EQUIPAMENTOS_CUSTOS_ANEXOS")).toByteArray(), QByteArray("PNG"));
    EXPECT_EQ(valor(QStringLiteral("SELECT FORNECEDOR_PK FROM EQUIPAMENTOS_CUSTOS")).toString(), QStringLiteral("8"));
}
