// Equipment usage without a window: a batch line priced from the equipment's units, its
// checks, the batch written with its postings in one unit of work (a posting answering
// no leaves nothing), and the sheet of one equipment, whose changes move the works cost.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "works/common/engine/LoteLinhas.h"
#include "works/equipamentos/engine/HorasEquipamentos.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The crane 5: "H" at 25, "D" at 180. Works 7 and 9; rubric 03 the company's for
// equipment. Row 1: 8 h of the crane on works 7, posted.
const char* const kEquipamentos =
    "UPDATE OR INSERT INTO TAB_UNIDADES (UN_ID, DESIGNACAO) VALUES ('H', 'Hora') MATCHING (UN_ID);\n"
    "UPDATE OR INSERT INTO TAB_UNIDADES (UN_ID, DESIGNACAO) VALUES ('D', 'Dia') MATCHING (UN_ID);\n"
    "UPDATE OR INSERT INTO TAB_UNIDADES (UN_ID, DESIGNACAO) VALUES ('KM', 'Quilómetro') MATCHING (UN_ID);\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Edifício Sol');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (9, 'Moradia');\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('03', 'Equipamentos', 'Equipamentos');\n"
    "UPDATE TAB_GERAL SET EQUIPAMENTOS_RUBRICA_ID = '03';\n"
    "INSERT INTO EQUIPAMENTOS (ID, NOME, UNIDADE1_ID, PRECO_UN1, UNIDADE2_ID, PRECO_UN2, INACTIVO, LANCA_CUSTO) "
    "  VALUES (5, 'Grua', 'H', 25, 'D', 180, 0, 1);\n"
    "INSERT INTO EQUIPAMENTOS_HORAS (ID, EQUIPAMENTO_ID, OBRA_ID, DATA, QTD, UNIDADE_ID, VALOR_UN) "
    "  VALUES (1, 5, 7, '2024-03-04', 8, 'H', 25);\n"
    "ALTER SEQUENCE GEN_EQUIPAMENTOS_HORAS_ID RESTART WITH 100;\n";

// SetUp runs before each test, so the rows, sequence values and rights one test changes are set up
// again for the next. Both menus are granted to user 50, because the tests open the batch and the
// sheet of one equipment through the same login.
struct HorasEquipamentosTest : kvtest::CompanyFixture {
    void SetUp() override {
        // A fatal assertion inside a called function only leaves that function. The macro makes
        // SetUp stop as well, so no login is tried on a company that did not open.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEquipamentos)));
        logIn(50, QStringLiteral("RUI"), false);
        dm->SetUserName(QStringLiteral("RUI"));
        answer = kv::AnswerYes;
        for (int menu : {TRegHorasEquipamentos::kMenu, TGestaoHorasEquip::kMenu})
            grant(50, menu, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
        // Messages collected while opening and logging in are dropped, so a test can compare texts
        // from its first entry.
        texts.clear();
    }
    // Reads one value by SQL from the database, so a check sees what was written and not what a
    // data set still holds in memory.
    QVariant valor(const QString& sql) { return kvtest::scalar(db(), sql, {}); }
    // Adds one posted line for the crane. Unit and price are not set, so they come from the
    // equipment: a quantity of 3 is 3 x 25 = 75. A refused line gives false and is not cancelled
    // here, so the caller has to stop, as the ASSERT_TRUE around each call does.
    static bool linha(TRegHorasEquipamentos& r, int obra, double qtd) {
        DataSet& l = r.Linhas();
        l.append();
        l.setValue(QStringLiteral("EQUIPAMENTO_ID"), 5);
        l.setValue(QStringLiteral("OBRA_ID"), obra);
        // 30 December 2024 is a Monday in ISO week 1 of 2025, while its calendar year and month
        // stay 2024 and 12. That is why the rows are expected as 2024/12/1.
        l.setValue(QStringLiteral("DATA"), QDate(2024, 12, 30));
        l.setValue(QStringLiteral("QTD"), qtd);
        try {
            l.post();
        } catch (const Abort&) {
            return false;
        }
        return true;
    }
};

} // namespace

TEST_F(HorasEquipamentosTest, ABatchLineIsPricedFromTheEquipmentsUnits) {
    TRegHorasEquipamentos r(*dm);
    r.OpenFiles();
    DataSet& l = r.Linhas();
    l.append();
    // The rubric is there before any field is set: it is the one the script puts in TAB_GERAL.
    EXPECT_EQ(l.value(QStringLiteral("RUBRICA_ID")).toString(), QStringLiteral("03"));
    l.setValue(QStringLiteral("EQUIPAMENTO_ID"), 5);
    EXPECT_EQ(r.NomeEquipamento, QStringLiteral("Grua"));
    // All the cases run on the same line, so their order matters. "KM" is no unit of the crane and
    // has to bring the price from 180 back to 0; the last case returns from an empty unit to "H",
    // 2 x 25 = 50.
    const struct {
        const char* unidade;
        double qtd, preco, total;
    } casos[] = {{"H", 1, 25, 25}, {"D", 3, 180, 540}, {"KM", 3, 0, 0}, {"", 3, 0, 0}, {"H", 2, 25, 50}};
    for (const auto& c : casos) {
        // Only the first case has "H" with 1. It is not typed, so it checks what choosing the
        // equipment alone leaves on the line: unit "H", quantity 1, price 25.
        if (QByteArray(c.unidade) != "H" || c.qtd != 1) {
            l.setValue(QStringLiteral("UNIDADE_ID"), QString::fromLatin1(c.unidade));
            l.setValue(QStringLiteral("QTD"), c.qtd);
        }
        EXPECT_EQ(l.value(QStringLiteral("UNIDADE_ID")).toString(), QString::fromLatin1(c.unidade));
        EXPECT_DOUBLE_EQ(l.value(QStringLiteral("VALOR_UN")).toDouble(), c.preco) << c.unidade;
        EXPECT_DOUBLE_EQ(l.value(QStringLiteral("VALOR_TOTAL")).toDouble(), c.total) << c.unidade;
    }
    // The line was only for trying prices; it is dropped unposted before the checks append their
    // own.
    l.cancel();

    // A null price means none is typed and the unit's own stands; an empty message means the line
    // must be accepted. The accepted case has to stay last, because the expectations after the
    // loop read its line.
    const struct {
        QVariant equipamento;
        const char* unidade;
        double qtd;
        QVariant preco;
        const char* erro;
    } checks[] = {{QVariant(), "H", 1, 25.0, "Tem de indicar um equipamento!"},
                  {5, "H", 0, QVariant(), "A quantidade não pode ser igual a zero!"},
                  {5, "KM", 2, QVariant(), "O valor não pode ser igual a zero!"},
                  {5, "KM", 2, 30.0, ""}};
    for (const auto& c : checks) {
        texts.clear();
        l.append();
        l.setValue(QStringLiteral("EQUIPAMENTO_ID"), c.equipamento);
        l.setValue(QStringLiteral("UNIDADE_ID"), QString::fromLatin1(c.unidade));
        l.setValue(QStringLiteral("QTD"), c.qtd);
        // The price goes in after the unit because choosing a unit writes VALOR_UN, as the first
        // loop shows.
        if (!c.preco.isNull()) l.setValue(QStringLiteral("VALOR_UN"), c.preco);
        bool ok = true;
        try {
            l.post();
        } catch (const Abort&) {
            ok = false;
            // A refused line is still being edited, so it is cancelled before the next append.
            l.cancel();
        }
        EXPECT_EQ(ok, !*c.erro) << c.erro;
        // value(0) on an empty list gives an empty string, so the same comparison serves the
        // accepted line, which must show no message.
        EXPECT_EQ(texts.value(0), QString::fromUtf8(c.erro));
    }
    // No works is accepted; the typed price stays.
    EXPECT_TRUE(l.value(QStringLiteral("OBRA_ID")).isNull());
    // 2 x 30 = 60, although the crane has no price for "KM".
    EXPECT_DOUBLE_EQ(l.value(QStringLiteral("VALOR_TOTAL")).toDouble(), 60);
}

TEST_F(HorasEquipamentosTest, FiveLinesArePostedWithTheirRubricOrNothingIsWritten) {
    {
        TRegHorasEquipamentos r(*dm);
        r.OpenFiles();
        // The third line goes to works 9 and the others to works 7, with quantities 1 to 5. Here
        // both works are accepted; the second batch relies on this difference.
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(linha(r, i == 2 ? 9 : 7, i + 1)) << shown();
        ASSERT_TRUE(r.Guardar()) << shown();
        // ID >= 100 leaves out the seeded row 1, as the sequence was restarted at 100. The 1 after
        // the last colon is OBRA_MOV_OK.
        EXPECT_EQ(valor(QStringLiteral("SELECT LIST(RUBRICA_ID || ':' || ANO || '/' || MES || '/' || SEMANA || ':' || "
                                       "OBRA_MOV_OK, ' ') FROM (SELECT * FROM EQUIPAMENTOS_HORAS WHERE ID >= 100 "
                                       "ORDER BY ID)"))
                      .toString(),
                  QStringLiteral("03:2024/12/1:1 03:2024/12/1:1 03:2024/12/1:1 03:2024/12/1:1 03:2024/12/1:1"));
        // A movement points to its usage row through REF2ID, with REF2TIPO 21, so five joined rows
        // mean one for each line.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS M JOIN EQUIPAMENTOS_HORAS H ON "
                                       "H.ID = M.REF2ID WHERE M.REF2TIPO = 21 AND M.RUBRICA_ID = '03'"))
                      .toInt(),
                  5);
    }
    // The first batch's rows are removed, so the final count of 0 speaks only of the second.
    exec(QStringLiteral("DELETE FROM EQUIPAMENTOS_HORAS WHERE ID >= 100;"));
    // The posting answers 0 for the third line (works 9).
    exec(QStringLiteral("SET TERM ^ ;\n"
                        "ALTER PROCEDURE SAVE_HORAS_EQUIPAMENTOS_EM_OBRA (GUID CHAR(38)) RETURNS (RESULTADO SMALLINT) "
                        "AS BEGIN RESULTADO = IIF(EXISTS (SELECT 1 FROM EQUIPAMENTOS_HORAS H WHERE H.GUID = :GUID AND "
                        "H.OBRA_ID = 9), 0, 1); END^\n"
                        "SET TERM ; ^\n"));
    TRegHorasEquipamentos r(*dm);
    r.OpenFiles();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(linha(r, i == 2 ? 9 : 7, i + 1));
    texts.clear();
    EXPECT_FALSE(r.Guardar());
    EXPECT_EQ(texts, QStringList{QString::fromUtf8(
                         "Ocorreu um erro ao guardar linhas. Os dados não ficaram ainda na base de dados!")});
    // The lines stay in the batch after the failure, so they can still be corrected and saved
    // again.
    EXPECT_EQ(r.Linhas().recordCount(), 5);
    // The four lines the procedure accepts are gone too: one refused posting undoes them all.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_HORAS WHERE ID >= 100")).toInt(), 0);
}

TEST_F(HorasEquipamentosTest, TheSheetOfOneEquipmentMovesTheWorksCostOfItsRows) {
    // The script inserts row 1 directly, so its cost is posted here by the procedure: 8 x 25 =
    // 200.
    exec(QStringLiteral("EXECUTE PROCEDURE SAVE_HORAS_EQUIPAMENTOS_EM_OBRA (SELECT GUID FROM EQUIPAMENTOS_HORAS "
                        "WHERE ID = 1);"));
    // LIST joins the amounts of all the movements of row 1. A cost posted twice would show as two
    // amounts, and no movement at all gives null.
    const QString custo = QStringLiteral("SELECT LIST(CAST(TOTAL AS NUMERIC(18,2)), ' ') FROM OBRAS_MOVIMENTOS WHERE "
                                         "REF2TIPO = 21 AND REF2ID = 1");
    ASSERT_EQ(valor(custo).toString(), QStringLiteral("200.00"));
    TGestaoHorasEquip g(*dm);
    g.OpenFiles();
    FibDataSet& h = g.Horas();
    ASSERT_EQ(h.recordCount(), 1);
    EXPECT_EQ(g.LastObra.toInt(), 7);
    h.edit();
    h.setValue(QStringLiteral("QTD"), 10.0);
    EXPECT_DOUBLE_EQ(h.value(QStringLiteral("VALOR_TOTAL")).toDouble(), 250);
    ASSERT_TRUE(g.Gravar()) << shown();

    // A new row: the equipment's first unit and price, the works of the last row.
    h.append();
    EXPECT_EQ(h.value(QStringLiteral("UNIDADE_ID")).toString(), QStringLiteral("H"));
    EXPECT_DOUBLE_EQ(h.value(QStringLiteral("VALOR_UN")).toDouble(), 25);
    EXPECT_EQ(h.value(QStringLiteral("OBRA_ID")).toInt(), 7);
    EXPECT_EQ(h.value(QStringLiteral("NOME_OBRA")).toString(), QString::fromUtf8("Edifício Sol"));
    h.setValue(QStringLiteral("DATA"), QDate(2024, 12, 30));
    h.setValue(QStringLiteral("QTD"), 2.0);
    ASSERT_TRUE(g.Gravar()) << shown();
    // Year, month and week are already on the row after Gravar, before the sheet is concluded.
    EXPECT_EQ(QStringLiteral("%1/%2/%3")
                  .arg(h.value(QStringLiteral("ANO")).toInt())
                  .arg(h.value(QStringLiteral("MES")).toInt())
                  .arg(h.value(QStringLiteral("SEMANA")).toInt()),
              QStringLiteral("2024/12/1"));
    ASSERT_TRUE(g.Concluir()) << shown();
    // Row 1 now costs 10 x 25 = 250. The single amount shows that the old 200 was replaced and not
    // added to.
    EXPECT_EQ(valor(custo).toString(), QStringLiteral("250.00"));

    // A deleted row's cost goes with it; a cancelled sheet keeps nothing.
    g.OpenFiles();
    // The sheet now holds two rows, so row 1 is looked up before deleting.
    ASSERT_TRUE(g.Horas().locate(QStringLiteral("ID"), 1));
    g.Horas().deleteRecord();
    ASSERT_TRUE(g.Concluir());
    EXPECT_TRUE(valor(custo).isNull() || valor(custo).toString().isEmpty());
    g.OpenFiles();
    g.Horas().append();
    g.Horas().setValue(QStringLiteral("QTD"), 1.0);
    // Gravar succeeds and Anular still takes the row back, so what Gravar writes is not final
    // until Concluir.
    ASSERT_TRUE(g.Gravar());
    g.Anular();
    // The row left is the one typed for 30 December; row 1 was deleted by the concluded sheet.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_HORAS")).toInt(), 1);
}
