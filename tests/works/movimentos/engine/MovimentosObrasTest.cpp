// The works movements register without its window: the amounts, the kinds and their
// new rows, the checks before a save, the supplier's account posted in the same unit of
// work, closed works, the works box's moves, rights, posted rows and a row another user
// is saving.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "works/movimentos/engine/MovimentosObras.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kv;

// Checks the amount calculation with a table of worked cases, then drives the works register
// against a company database that the fixture opens anew for each test. A test opens the register,
// types into the data set from Movimentos(), saves with Guardar() or a plain post(), and reads the
// stored result back with SQL, so the row in memory and the row on disk are judged apart. Messages
// and questions shown on the way gather in the fixture's texts, and questions receive the preset
// answer. Because texts keeps growing, a test empties it before a step whose messages it compares
// as a whole list.
TEST(ValoresMovimento, AmountsFromWhatWasTyped) {
    const struct {
        const char* what;
        // The braces fill value, discount, tax amount and tax rate in that order, as {100, 10, 23,
        // 23} shows. The totals and the base currency amounts are left out because they are
        // results.
        TValoresMovimento typed;
        // The value type decides the sign whatever sign was typed: 0 makes -50 into 50, 1 and 3
        // make the amounts negative, and an empty type counts as positive.
        std::optional<int> tipoValor;
        // Base amounts are the typed ones divided by this rate: 110 at 1.10 gives 100, and its tax
        // of 25.3 gives 23. A rate of 0 is taken as 1, which avoids a division by zero.
        double cambio;
        // The button says how the percentage beside it is applied. DescontoPercent takes 10 % of
        // 100; ImpostoSobreBase taxes what is left after the discount, 23 % of 90 = 20.7;
        // ImpostoIncluido splits 123 into 100 and 23. Nenhum keeps the typed discount and tax.
        TBotaoValor botao;
        double x;
        // The total is value less discount plus tax: 100 - 10 + 20.7 = 110.7. A credit keeps the
        // same formula with its signs turned, -100 + 10 - 23 = -113, while the tax rate stays at
        // 23.
        double valor, desconto, imposto, taxa, total, valorBase, impostoBase, totalBase;
    } cases[] = {
        {"debit, discount 10 %",
         {100, 0, 0, 0},
         0,
         1,
         TBotaoValor::DescontoPercent,
         10,
         100,
         10,
         0,
         0,
         90,
         100,
         0,
         90},
        {"then tax 23 % on the rest",
         {100, 10, 0, 0},
         0,
         1,
         TBotaoValor::ImpostoSobreBase,
         23,
         100,
         10,
         20.7,
         23,
         110.7,
         100,
         20.7,
         110.7},
        {"a credit is stored negative",
         {100, 10, 23, 23},
         1,
         1,
         TBotaoValor::Nenhum,
         0,
         -100,
         -10,
         -23,
         23,
         -113,
         -100,
         -23,
         -113},
        {"a negative debit is stored positive",
         {-50, 0, 0, 0},
         0,
         1,
         TBotaoValor::Nenhum,
         0,
         50,
         0,
         0,
         0,
         50,
         50,
         0,
         50},
        {"received", {500, 0, 0, 0}, 3, 1, TBotaoValor::Nenhum, 0, -500, 0, 0, 0, -500, -500, 0, -500},
        {"in dollars at 1.10",
         {110, 0, 0, 0},
         0,
         1.10,
         TBotaoValor::ImpostoSobreBase,
         23,
         110,
         0,
         25.3,
         23,
         135.3,
         100,
         23,
         123},
        {"a rate of 0 counts 1",
         {110, 0, 10, 0},
         0,
         0,
         TBotaoValor::Nenhum,
         0,
         110,
         0,
         10,
         0,
         120,
         110,
         10,
         120},
        {"tax contained in the value",
         {123, 0, 0, 0},
         0,
         1,
         TBotaoValor::ImpostoIncluido,
         23,
         100,
         0,
         23,
         23,
         123,
         100,
         23,
         123},
        {"no value type: positive",
         {40, 0, 0, 0},
         std::nullopt,
         1,
         TBotaoValor::Nenhum,
         0,
         40,
         0,
         0,
         0,
         40,
         40,
         0,
         40},
    };
    for (const auto& c : cases) {
        const TValoresMovimento m = CalcularValoresMovimento(c.typed, c.tipoValor, c.cambio, c.botao, c.x);
        // EXPECT_DOUBLE_EQ accepts a difference of a few units in the last place, which the
        // divisions by 1.10 and 1.23 can leave; a plain == could fail on a correct amount.
        EXPECT_DOUBLE_EQ(m.valor, c.valor) << c.what;
        EXPECT_DOUBLE_EQ(m.desconto, c.desconto) << c.what;
        EXPECT_DOUBLE_EQ(m.impostoValor, c.imposto) << c.what;
        EXPECT_DOUBLE_EQ(m.impostoTaxa, c.taxa) << c.what;
        EXPECT_DOUBLE_EQ(m.total, c.total) << c.what;
        EXPECT_DOUBLE_EQ(m.valorBase, c.valorBase) << c.what;
        EXPECT_DOUBLE_EQ(m.impostoValorBase, c.impostoBase) << c.what;
        EXPECT_DOUBLE_EQ(m.totalBase, c.totalBase) << c.what;
    }
}

namespace {

// Works 5 open, 6 inactive, 8 concluded; suppliers 7 and 21 (30 days); customer 11; one
// movement of each value type on works 5; dollars at 1.10.
const char* const kRegisto =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, DIAS, CONDICAO) VALUES (30, '30 dias', 30, 0);\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (7, 'F7', 'Ferragens Lda');\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME, COND_PAG_ID) VALUES (21, 'F21', 'Betões SA', 30);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Dono da Obra');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (5, 'Moradia');\n"
    "INSERT INTO OBRAS (ID, NOME, INACTIVO) VALUES (6, 'Armazém', 1);\n"
    "INSERT INTO OBRAS (ID, NOME, CONCLUIDA) VALUES (8, 'Escola', 1);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, DATA, DOCUMENTO, TIPO_DOC, TIPOVALOR, VALOR, TOTAL) "
    "SELECT 5, '2024-03-01', 'D' || R.N, 'VFA', R.N, 1, 1 FROM (SELECT 0 AS N FROM RDB$DATABASE UNION ALL "
    "SELECT 1 FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE "
    "UNION ALL SELECT 4 FROM RDB$DATABASE UNION ALL SELECT 5 FROM RDB$DATABASE UNION ALL SELECT 6 FROM "
    "RDB$DATABASE UNION ALL SELECT 7 FROM RDB$DATABASE) R;\n";

// Gives each test its own company with the rows above, a logged-in user with full rights on the
// register menus, and Yes as the answer to questions. A test that needs less grants or answers
// again for itself.
struct MovimentosObrasTest : kvtest::CompanyFixture {
    static constexpr int kUser = 50;
    void SetUp() override {
        // A failed ASSERT inside openCompany leaves just that function. The wrapper ends SetUp
        // too, so the lines below do not run on a company that did not open.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kRegisto)));
        // Currencies live in the main database, so they cannot go in the company script. MATCHING
        // updates a USD row that is already there instead of failing on a duplicate.
        exec(dm->MainDatabase(),
             QStringLiteral("UPDATE OR INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) "
                            "VALUES ('USD', 'Dólar', 1.10) MATCHING (MOEDA_ID);"));
        logIn(kUser, QStringLiteral("RUI"), false);
        answer = kv::AnswerYes;
        // RightsQuestionAndPostedRows later takes CRIA away on 20031, and the costs register then
        // refuses a new row.
        for (int menu : {20031, 20041, 20051, 20061, 20071, 20081})
            grant(kUser, menu, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
        // Drops whatever the set-up may have shown, so that a test starts with an empty list.
        texts.clear();
    }
    // Reads one value from the database itself, not from the register's data set, where a typed
    // but unsaved value would also show.
    QVariant valor(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::scalar(db(), sql, params);
    }
    // Counts entries of all suppliers and origins, so an expected number covers what the whole
    // test has posted so far.
    int contas() { return valor(QStringLiteral("SELECT COUNT(*) FROM CONTAS_CORRENTES_FOR")).toInt(); }

    // A typed cost of supplier 21 on the register's works, saved.
    void novoCusto(TMovimentosObras& r, double v, double iva = 0) {
        FibDataSet& m = r.Movimentos();
        // The row is left in insert: the caller runs Guardar() and judges its result. Document
        // type and value type are not set here and stay as append() filled them.
        m.append();
        // A fixed date replaces today's, which append() puts in; the settled cost test compares
        // the stored date with this one.
        m.setValue(QStringLiteral("DATA"), QDate(2024, 3, 10));
        m.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("F123"));
        m.setValue(QStringLiteral("ENTIDADE_ID"), 21);
        m.setValue(QStringLiteral("VALOR"), v);
        m.setValue(QStringLiteral("IMPOSTO_VALOR"), iva);
    }
};

} // namespace

// The seed holds one movement for each value type from 0 to 7, and the expected row counts, 2 + 2
// + 1 + 1 + 1 + 1, add up to those eight.
TEST_F(MovimentosObrasTest, EachKindListsItsOwnAndStartsItsNewRows) {
    const struct {
        TRegMovTipoDlg tipo;
        int linhas;
        // The two budget kinds share movement type 2 and the two measurement kinds share 3, so the
        // value type is what tells them apart: 4 and 5, 7 and 6.
        int tipoMov, tipoValor;
        // The value type column is shown for costs and revenues, the kinds that list two value
        // types; in the others it would repeat one value.
        bool colunaTipoValor, detalhes;
    } cases[] = {
        {TRegMovTipoDlg::rmtdCustos, 2, 0, 0, true, true},
        {TRegMovTipoDlg::rmtdReceitas, 2, 1, 2, true, false},
        {TRegMovTipoDlg::rmtdOrcamentosCusto, 1, 2, 4, false, true},
        {TRegMovTipoDlg::rmtdOrcamentosVenda, 1, 2, 5, false, true},
        {TRegMovTipoDlg::rmtdMedicoesCli, 1, 3, 7, false, true},
        {TRegMovTipoDlg::rmtdMedicoesFor, 1, 3, 6, false, true},
    };
    for (const auto& c : cases) {
        TMovimentosObras r(*dm, c.tipo);
        const char* what = r.Registo().caption;
        ASSERT_TRUE(r.OpenFiles()) << what << shown();
        EXPECT_EQ(r.ObraId().toInt(), 5) << what;
        FibDataSet& m = r.Movimentos();
        EXPECT_EQ(m.recordCount(), c.linhas) << what;
        EXPECT_EQ(r.Registo().colunaTipoValor, c.colunaTipoValor) << what;
        EXPECT_EQ(r.Registo().detalhes, c.detalhes) << what;
        // No field is typed after this, so the values checked below come from the new row's own
        // defaults for the kind.
        m.append();
        EXPECT_EQ(m.value(QStringLiteral("TIPOMOV")).toInt(), c.tipoMov) << what;
        EXPECT_EQ(m.value(QStringLiteral("TIPOVALOR")).toInt(), c.tipoValor) << what;
        EXPECT_EQ(m.value(QStringLiteral("OBRA_ID")).toInt(), 5) << what;
        EXPECT_EQ(m.value(QStringLiteral("MOEDA_ID")).toString(), QStringLiteral("EUR")) << what;
        EXPECT_EQ(m.value(QStringLiteral("DATA")).toDate(), QDate::currentDate()) << what;
        // Drops the new row, so nothing is added to the seed that the next kind counts.
        m.cancel();
    }

    // Choosing a document type copies its works kind.
    exec(QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPOVALOR, TIPOMOV) "
                        "VALUES ('NCF', 'Nota de crédito de fornecedor', 0, 1, 1, 0);"));
    {
        // Opened after the insert above, so the document type is there when the register reads its
        // data.
        TMovimentosObras c(*dm, TRegMovTipoDlg::rmtdCustos);
        ASSERT_TRUE(c.OpenFiles());
        c.Movimentos().append();
        // The value is typed before the type on purpose: picking NCF must also recalculate what is
        // already there. Its value type 1 is a credit, so 40 becomes a total of -40.
        c.Movimentos().setValue(QStringLiteral("VALOR"), 40);
        c.Movimentos().setValue(QStringLiteral("TIPO_DOC"), QStringLiteral("NCF"));
        EXPECT_EQ(c.Movimentos().value(QStringLiteral("TIPOVALOR")).toInt(), 1);
        EXPECT_DOUBLE_EQ(c.Movimentos().value(QStringLiteral("TOTAL")).toDouble(), -40);
        c.Movimentos().cancel();
    }

    // After a save the next row starts with its supplier and type.
    TMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles());
    FibDataSet& m = r.Movimentos();
    m.append();
    m.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("A1"));
    m.setValue(QStringLiteral("ENTIDADE_ID"), 7);
    m.setValue(QStringLiteral("TIPO_DOC"), QStringLiteral("VFA"));
    // Set after TIPO_DOC, since choosing a type may overwrite the value type. 1 differs from the
    // default 0 for costs, so finding it in the next row shows that it was carried over.
    m.setValue(QStringLiteral("TIPOVALOR"), 1);
    m.setValue(QStringLiteral("VALOR"), 10);
    ASSERT_TRUE(r.Guardar()) << shown();
    m.append();
    EXPECT_EQ(m.value(QStringLiteral("ENTIDADE_ID")).toInt(), 7);
    EXPECT_EQ(m.value(QStringLiteral("TIPO_DOC")).toString(), QStringLiteral("VFA"));
    EXPECT_EQ(m.value(QStringLiteral("TIPOVALOR")).toInt(), 1);
    m.cancel();
}

// Starts from a row that fails every check in the list and mends one field a round. A save stops
// at the first failed check, so each round must show exactly one message, the next in order.
TEST_F(MovimentosObrasTest, TheChecksBeforeASaveInTheirOrder) {
    // A type without a works kind: choosing it leaves the value type as it is.
    exec(QStringLiteral(
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('DIV', 'Diversos', "
        "3, 1);"));
    TMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles());
    FibDataSet& m = r.Movimentos();
    m.append();
    // An empty QVariant clears the field, undoing the defaults that append() gave, such as today's
    // date and value type 0.
    for (const char* f : {"DATA", "TIPO_DOC", "TIPOVALOR", "DOCUMENTO"})
        m.setValue(QString::fromLatin1(f), QVariant());
    // No supplier has this number. It is wrong from the first round but reported in the last,
    // which shows that the entity is checked after the required fields.
    m.setValue(QStringLiteral("ENTIDADE_ID"), 999);
    // Each step pairs the message expected now with the field and value that cure it. The last one
    // empties the entity: a cost may have no supplier, but not an unknown one.
    const struct {
        const char* message;
        const char* field;
        QVariant value;
    } steps[] = {
        {"A campo \"Data\" deve conter um valor!", "DATA", QDate(2024, 12, 30)},
        {"O campo \"Tipo Doc.\" deve conter um valor!", "TIPO_DOC", QStringLiteral("DIV")},
        {"O campo \"Tipo Valor\" deve conter um valor!", "TIPOVALOR", 0},
        {"O campo \"Documento\" deve conter um valor!", "DOCUMENTO", QStringLiteral("F1")},
        {"O campo \"Entidade\" deve apontar para uma entidade existente!", "ENTIDADE_ID", QVariant()},
    };
    for (const auto& s : steps) {
        texts.clear();
        EXPECT_FALSE(r.Guardar());
        EXPECT_EQ(texts, QStringList{QString::fromUtf8(s.message)});
        // A refused save must leave the row in edit, or the setValue() below could not mend it.
        EXPECT_TRUE(m.isEditing());
        m.setValue(QString::fromLatin1(s.field), s.value);
    }
    texts.clear();
    ASSERT_TRUE(r.Guardar()) << shown();
    // 30 December 2024 is a Monday in ISO week 1 of 2025. The week is stored as 1 while year and
    // month stay those of the date, hence 2024/12/1.
    EXPECT_EQ(valor(QStringLiteral("SELECT ANO || '/' || MES || '/' || SEMANA FROM OBRAS_MOVIMENTOS WHERE "
                                   "DOCUMENTO = 'F1'"))
                  .toString(),
              QStringLiteral("2024/12/1"));
    // A customer is not among the suppliers.
    m.append();
    m.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("F2"));
    m.setValue(QStringLiteral("ENTIDADE_ID"), 11);
    EXPECT_FALSE(r.Guardar());
    // The texts were not cleared after the good save, so the last one is compared.
    EXPECT_EQ(texts.last(), QStringLiteral("O campo \"Entidade\" deve apontar para uma entidade existente!"));
}

// Follows one cost through insert, change and plain post, then a revenue, then a posting that
// fails. The movement and its entry must be stored together or not at all.
TEST_F(MovimentosObrasTest, ATypedCostAndItsSupplierEntryAreOneUnitOfWork) {
    TMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles());
    FibDataSet& m = r.Movimentos();
    novoCusto(r, 100, 23);
    ASSERT_TRUE(r.Guardar()) << shown();
    const qint64 id = m.value(QStringLiteral("ID")).toLongLong();
    // Count and total come back as one text, so a second entry for the same movement shows as
    // 2|... even when its amount is right. REF_TIPO 30 with the movement's ID is the link from the
    // entry to its cost.
    const QString entrada =
        QStringLiteral("SELECT COUNT(*) || '|' || CAST(MIN(TOTAL) AS INTEGER) FROM CONTAS_CORRENTES_FOR "
                       "WHERE REF_TIPO = 30 AND REF_ID = :ID");
    // 100 plus 23 of tax is 123, and a cost stands in the supplier's account with the opposite
    // sign.
    EXPECT_EQ(valor(entrada, {{"ID", id}}).toString(), QStringLiteral("1|-123"));
    m.edit();
    m.setValue(QStringLiteral("VALOR"), 200);
    ASSERT_TRUE(r.Guardar()) << shown();
    // The tax typed earlier stays, so 200 + 23 gives 223. The count is still 1: a change brings
    // the existing entry up to date and adds no other.
    EXPECT_EQ(valor(entrada, {{"ID", id}}).toString(), QStringLiteral("1|-223"));
    // Posted as the grid does on leaving the row: the entry follows all the same.
    m.edit();
    m.setValue(QStringLiteral("VALOR"), 300);
    // Guardar() is bypassed here, so the posting has to hang on the data set's own post; otherwise
    // the entry would stay at -223.
    m.post();
    EXPECT_EQ(valor(entrada, {{"ID", id}}).toString(), QStringLiteral("1|-323"));

    // A revenue posts nothing.
    TMovimentosObras receitas(*dm, TRegMovTipoDlg::rmtdReceitas);
    ASSERT_TRUE(receitas.OpenFiles());
    receitas.Movimentos().append();
    receitas.Movimentos().setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("R1"));
    // Number 11 is a customer, which this kind accepts and the costs register refuses.
    receitas.Movimentos().setValue(QStringLiteral("ENTIDADE_ID"), 11);
    receitas.Movimentos().setValue(QStringLiteral("VALOR"), 500);
    ASSERT_TRUE(receitas.Guardar()) << shown();
    // The one entry is that of the cost saved above.
    EXPECT_EQ(contas(), 1);

    // The posting fails: nothing stored, the row still in edit with what was typed.
    exec(QStringLiteral("SET TERM ^ ;\n"
                        "CREATE OR ALTER PROCEDURE SAVE_MOVIMENTO_EM_CC_FOR (MOVIMENTO_ID BIGINT) "
                        "RETURNS (RESULTADO SMALLINT) AS BEGIN EXCEPTION E_CC_LIQUIDADO; END^\n"
                        "SET TERM ; ^\n"));
    // Counted after the earlier saves, so the comparison below concerns the failed insert alone.
    const int antes = valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS")).toInt();
    novoCusto(r, 50);
    texts.clear();
    // The procedure now raises its exception whenever it is called. Guardar() turns that into a
    // message and a false result, and the movement's insert is undone with it.
    EXPECT_FALSE(r.Guardar());
    EXPECT_EQ(texts, QStringList{QStringLiteral(
                         "Este movimento já foi liquidado: não pode ser alterado nem eliminado.")});
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS")).toInt(), antes);
    // Still Insert, not Edit: the row does not exist in the database, so a new try has to insert
    // it again.
    EXPECT_EQ(m.state(), DataSetState::Insert);
    EXPECT_DOUBLE_EQ(m.value(QStringLiteral("VALOR")).toDouble(), 50);
    EXPECT_EQ(m.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("F123"));
    m.cancel();
}

// Once a payment settles the entry, the fields it mirrors are frozen on the cost. The refusal must
// change neither table, other fields stay free, and deleting is refused too.
TEST_F(MovimentosObrasTest, ASettledCostKeepsItsAmountSupplierAndDateAndCannotGo) {
    TMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles());
    FibDataSet& m = r.Movimentos();
    novoCusto(r, 100);
    ASSERT_TRUE(r.Guardar()) << shown();
    const qint64 id = m.value(QStringLiteral("ID")).toLongLong();
    // Settles the cost's entry by hand, for its full total. Type PG, series A, number 3 and year
    // 2024 come back in the refusal as "PG A/3 de 2024".
    exec(QStringLiteral(
        "INSERT INTO CONTAS_CORRENTES_FOR_LIQ (CC_ID, LIQUIDACAO_ID, TIPO_DOC, SERIE, ANO, NUMERO, "
        "VALOR) SELECT ID, 1, 'PG', 'A', 2024, 3, TOTAL FROM CONTAS_CORRENTES_FOR WHERE REF_TIPO = 30;"));
    const QString recusa = QString::fromUtf8("Este custo já foi liquidado pelo pagamento PG A/3 de 2024: o "
                                             "valor, o fornecedor e a data não podem ser "
                                             "alterados. Lance a diferença num novo movimento.");
    const struct {
        const char* campo;
        QVariant valor;
    } recusados[] = {{"VALOR", 150}, {"ENTIDADE_ID", 7}, {"DATA", QDate(2024, 3, 20)}};
    // Each field is changed alone on an otherwise untouched row, which shows that any one of the
    // three is enough for a refusal.
    for (const auto& c : recusados) {
        m.edit();
        m.setValue(QLatin1String(c.campo), c.valor);
        texts.clear();
        EXPECT_FALSE(r.Guardar()) << c.campo;
        EXPECT_EQ(texts, QStringList{recusa}) << c.campo;
        // Nothing changed; the row stays in edit with what was typed.
        EXPECT_TRUE(m.isEditing()) << c.campo;
        EXPECT_EQ(m.value(QLatin1String(c.campo)), c.valor) << c.campo;
        // Without this the refused value would still be in the row on the next round, and the
        // refusal could be due to the wrong field.
        m.cancel();
        EXPECT_EQ(valor(QStringLiteral("SELECT CAST(VALOR AS INTEGER) || '|' || ENTIDADE_ID || '|' || DATA "
                                       "FROM OBRAS_MOVIMENTOS "
                                       "WHERE ID = :ID"),
                        {{"ID", id}})
                      .toString(),
                  QStringLiteral("100|21|2024-03-10"))
            << c.campo;
        // There is a single entry in this test, so no condition is needed; its total must still be
        // that of the settled amount.
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TOTAL FROM CONTAS_CORRENTES_FOR")).toDouble(), -100);
    }
    // What the entry does not mirror may still change.
    m.edit();
    m.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Betão C25"));
    texts.clear();
    EXPECT_TRUE(r.Guardar()) << shown();
    EXPECT_TRUE(texts.isEmpty()) << shown();

    texts.clear();
    // The question is answered Yes, so the refusal comes after it, from the settled entry, and the
    // row must survive.
    EXPECT_FALSE(r.Eliminar());
    EXPECT_EQ(texts.value(0), QStringLiteral("Quer mesmo eliminar este registo?"));
    EXPECT_EQ(texts.value(1),
              QStringLiteral("Este movimento já foi liquidado: não pode ser alterado nem eliminado."));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE ID = :ID"), {{"ID", id}}).toInt(),
        1);
}

// Moves through works 5, 6 and 8 in the box. Inactive and concluded works can be shown, but a new
// row on them is refused.
TEST_F(MovimentosObrasTest, ClosedWorksTakeNoBookingsAndTheBoxMovesByWorks) {
    TMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles());
    EXPECT_TRUE(r.ObraActiva());
    r.ObraSeguinte();
    EXPECT_EQ(r.ObraId().toInt(), 6);
    EXPECT_FALSE(r.ObraActiva());
    // The refusal leaves append() as an Abort exception after its message, so no new row is opened
    // for typing.
    EXPECT_THROW(r.Movimentos().append(), Abort);
    EXPECT_EQ(texts.last(), QStringLiteral("A obra está inactiva ou concluída: não aceita lançamentos."));
    r.ObraUltima();
    EXPECT_EQ(r.ObraId().toInt(), 8);
    EXPECT_FALSE(r.ObraActiva());
    r.ObraAnterior();
    EXPECT_EQ(r.ObraId().toInt(), 6);
    r.ObraPrimeira();
    EXPECT_EQ(r.ObraId().toInt(), 5);
    // The movements follow the works shown: back on works 5 the two seeded costs are listed again.
    EXPECT_EQ(r.Movimentos().recordCount(), 2);

    texts.clear();
    // A number that is not found shows the text passed in, returns false and leaves the box where
    // it was.
    EXPECT_FALSE(r.MostrarObra(999, QStringLiteral("Obra não encontrada!")));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Obra não encontrada!")});
    EXPECT_EQ(r.ObraId().toInt(), 5);
    // The works can also be given as text, and a concluded one is still found.
    EXPECT_TRUE(r.MostrarObra(QStringLiteral("8")));
    EXPECT_EQ(r.ObraId().toInt(), 8);
}

TEST_F(MovimentosObrasTest, RightsQuestionAndPostedRows) {
    // Takes away the right to create while the rights to change and delete stay, so the refusal
    // below can be due to CRIA alone.
    grant(kUser, 20031, QStringLiteral("ACEDE = 1, CRIA = 0, ALTERA = 1, ELIMINA = 1"));
    TMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles());
    FibDataSet& m = r.Movimentos();
    texts.clear();
    EXPECT_THROW(m.append(), Abort);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Opção não autorizada!")});

    // No to the question keeps the row.
    answer = kv::AnswerNo;
    // Eliminar() works on the current row, so one is chosen before the question.
    m.first();
    EXPECT_FALSE(r.Eliminar());
    EXPECT_EQ(m.recordCount(), 2);
    // Yes again, so that the refusal to delete further down cannot be mistaken for a No to the
    // question.
    answer = kv::AnswerYes;

    // A row a document posted: its description changes, its amounts do not, and it stays.
    exec(QStringLiteral(
        "SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1'); "
        "UPDATE OBRAS_MOVIMENTOS SET REF2TIPO = 10, REF2ID = 1 WHERE DOCUMENTO = 'D0'; END^\n"
        "SET TERM ; ^\n"));
    // The update above went past the register, so it is opened again to read the row's new
    // REF2TIPO and REF2ID.
    ASSERT_TRUE(r.OpenFiles());
    ASSERT_TRUE(m.locate(QStringLiteral("DOCUMENTO"), QStringLiteral("D0")));
    EXPECT_TRUE(TMovimentosObras::Lancado(m));
    EXPECT_TRUE(TMovimentosObras::EditavelEmLancado(QStringLiteral("DESCRICAO")));
    EXPECT_FALSE(TMovimentosObras::EditavelEmLancado(QStringLiteral("VALOR")));
    m.edit();
    m.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Factura de cimento"));
    ASSERT_TRUE(r.Guardar()) << shown();
    EXPECT_EQ(
        valor(QStringLiteral("SELECT DESCRICAO FROM OBRAS_MOVIMENTOS WHERE DOCUMENTO = 'D0'")).toString(),
        QStringLiteral("Factura de cimento"));
    // The seed wrote D0 without a supplier entry, and saving the posted row must not create one.
    EXPECT_EQ(contas(), 0);
    m.edit();
    m.setValue(QStringLiteral("VALOR"), 99);
    texts.clear();
    EXPECT_FALSE(r.Guardar());
    EXPECT_EQ(texts.value(0),
              QStringLiteral(
                  "Este movimento foi lançado por um documento: altere ou anule o documento de origem."));
    m.cancel();
    texts.clear();
    EXPECT_FALSE(r.Eliminar());
    // The refusal is the first text, ahead of any question. With a settled cost the question comes
    // first.
    EXPECT_EQ(texts.value(0),
              QStringLiteral(
                  "Este movimento foi lançado por um documento: altere ou anule o documento de origem."));
}

// A second connection holds the row while the register tries to save it. The save must give up at
// once, keep what was typed, and succeed unchanged when tried again.
TEST_F(MovimentosObrasTest, AMovementAnotherUserIsSavingIsToldAtOnceAndKeepsItsEdit) {
    TMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles());
    FibDataSet& m = r.Movimentos();
    ASSERT_TRUE(m.locate(QStringLiteral("DOCUMENTO"), QStringLiteral("D0")));
    db::Database other;
    other.attach(kvtest::localParams(sys.companyFile()));
    // Declared after its connection, so it is destroyed before it. The update below stays
    // uncommitted and keeps the row locked until the rollback.
    db::Transaction outro(other, db::TransactionOptions::writing());
    db::Query(outro, QStringLiteral("UPDATE OBRAS_MOVIMENTOS SET DESCRICAO = 'outro' WHERE DOCUMENTO = 'D0'"))
        .execute();
    m.edit();
    m.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("meu"));
    texts.clear();
    // The lock is released further down in this same thread, so a save that waited for it would
    // hang the test.
    EXPECT_FALSE(r.Guardar());
    EXPECT_EQ(texts,
              QStringList{QStringLiteral(
                  "O registo está a ser alterado por outro utilizador. Tente de novo daqui a pouco.")});
    EXPECT_EQ(m.state(), DataSetState::Edit);
    EXPECT_EQ(m.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("meu"));
    outro.rollback();
    // Nothing is typed again: the edit kept from the refused save is what gets stored.
    EXPECT_TRUE(r.Guardar()) << shown();
}
