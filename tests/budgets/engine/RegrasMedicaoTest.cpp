// Typing into a measurement report without a window: the budget it measures (only closed,
// awarded versions of its side), a measured quantity, value or percentage checked against
// what was left before the report, and the lines under a deleted one going with it.
#include "AutosMedicaoEmpresa.h"
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "budgets/engine/AutosMedicao.h"
#include "budgets/engine/OrcKind.h"
#include "budgets/engine/RegrasMedicao.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {


// The rows of the memory lines as "a|b|…", in their order.
QStringList coluna(MemTable* t, const QStringList& campos) {
    QStringList r;
    // The walk moves the table's own cursor, so the current row is remembered first and restored
    // at the end; a caller can read a column without losing the line it stands on.
    const Bookmark b = t->bookmark();
    for (t->first(); !t->eof(); t->next()) {
        QStringList v;
        for (const QString& c : campos) v << t->value(c).toString();
        r << v.join(QLatin1Char('|'));
    }
    // Only a bookmark that was really obtained is gone back to; without one the cursor stays where
    // the loop left it.
    if (b) t->gotoBookmark(b);
    return r;
}

// Holds one open report at a time as a chain: the tables in t, the document bound to them, and the
// rules built on that document. Each link refers to the one before it, so they are built in that
// order and released in reverse. Warnings raised by the rules collect in avisos, which a test
// clears itself when it wants to check one step alone.
struct RegrasMedicaoTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TAutosMedicao> doc;
    std::unique_ptr<TRegrasMedicao> regras;
    QStringList avisos;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(autos_medicao_teste::Empresa()));
        dm->SetUserName(QStringLiteral("ana"));
        // Both document kinds are registered before the first report is opened, since abrir relies
        // on them.
        RegistarOrcamentos();
        RegistarMedicoes();
        abrir(teCliente, QStringLiteral("AUT"));
    }
    void TearDown() override {
        // The rules go before the document and the document before the tables, because each still
        // refers to the next until it is gone.
        regras.reset();
        doc.reset();
        delete t;
    }
    // Starts a new, empty report of the given side and type. A test may call it again to change
    // side or pick up changed settings: the earlier report is released first, and anything set on
    // the old regras, such as a callback, is lost with it.
    void abrir(TTipoEntidade lado, const QString& tipo) {
        regras.reset();
        doc.reset();
        delete t;
        t = MakeDocTables(*dm, tdMedicoes, lado);
        t->Open();
        doc = std::make_unique<TAutosMedicao>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        // Type and series are set before NovoDocumento, so that the new record is created under
        // them.
        doc->SetTipoDoc(tipo);
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
        regras = std::make_unique<TRegrasMedicao>(*doc);
        // Warnings go to a list instead of a message box, which lets the tests run without a
        // window and compare the exact texts.
        regras->Avisar = [this](const QString& a) { avisos << a; };
    }
    FibDataSet* m() { return t->Master; }
    MemTable* l() { return t->MemLinhas; }
    // Builds the key of a budget in series A of the test year; only type, number and version vary
    // between the tests.
    TDocItem orcamento(const char* tipo, int numero, const char* versao) const {
        TDocItem d(numero, autos_medicao_teste::kAno, QString::fromLatin1(tipo), QStringLiteral("A"));
        d.Versao = QString::fromLatin1(versao);
        return d;
    }
    // Shows the current line as measured quantity, value and percentage, then what is left of
    // each, all to two decimals. A line fully measured at 10 units of 25.00 reads "10.00 250.00
    // 40.00 -> 0.00 / 0.00 / 0.00".
    QString figuras() {
        auto n = [this](const char* c) { return QString::number(l()->value(QString::fromLatin1(c)).toDouble(), 'f', 2); };
        return n("Medicao_Qtd") + " " + n("Medicao_Valor") + " " + n("Medicao_Percent") + " -> " + n("SALDO_DEP_QTD") +
               " / " + n("SALDO_DEP_VALOR") + " / " + n("SALDO_DEP_PERCENT");
    }
};

TEST_F(RegrasMedicaoTest, OnlyAClosedAwardedVersionOfTheSideIsMeasuredAndItBringsItsLines) {
    QStringList clientes, fornecedores;
    for (const TDocItem& d : OrcamentosAdjudicados(*dm, false)) clientes << d.Tipo + "/" + QString::number(d.Numero) + d.Versao;
    for (const TDocItem& d : OrcamentosAdjudicados(*dm, true)) fornecedores << d.Tipo + "/" + QString::number(d.Numero) + d.Versao;
    EXPECT_EQ(clientes, QStringList{"OR/5B"});
    EXPECT_EQ(fornecedores, QStringList{"ORF/1A"});

    // The open version A, or the supplier's budget in a client report: nothing changes.
    EXPECT_FALSE(regras->EscolherOrcamento(orcamento("OR", 5, "A")));
    EXPECT_FALSE(regras->EscolherOrcamento(orcamento("ORF", 1, "A")));
    // A refused choice must leave no trace: neither the reference in the header nor any line.
    EXPECT_TRUE(m()->value("REF_ORC_NUMERO").isNull());
    EXPECT_EQ(l()->recordCount(), 0);

    ASSERT_TRUE(regras->EscolherOrcamento(orcamento("OR", 5, "B")));
    EXPECT_EQ(m()->value("REF_ORC_NUMERO").toInt(), 5);
    EXPECT_EQ(m()->value("REF_ORC_VERSAO").toString(), "B");
    EXPECT_EQ(m()->value("REF_ORC_TIPO_DOC").toString().trimmed(), "OR");
    EXPECT_EQ(m()->value("ENTIDADE_ID").toInt(), 12);
    EXPECT_EQ(m()->value("OBRA_ID").toInt(), 7);
    // Works 7 has two client reports already.
    EXPECT_EQ(m()->value("NUMERO_AUTO").toInt(), 3);
    ASSERT_EQ(l()->recordCount(), 3);
    // Line 1: 15 of 25 measured by the closed report; the others whole.
    const QStringList saldos = coluna(l(), {"REF_ORC_LINHA", "SALDO_ANT_QTD", "SALDO_ANT_VALOR", "SALDO_ANT_PERCENT"});
    EXPECT_EQ(saldos, QStringList({"1|10|250|40", "2|10|1000|100", "3|4|200|100"}));

    // The supplier side's report measures the supplier's budget only.
    abrir(teFornecedor, QStringLiteral("AUF"));
    EXPECT_FALSE(regras->EscolherOrcamento(orcamento("OR", 5, "B")));
    ASSERT_TRUE(regras->EscolherOrcamento(orcamento("ORF", 1, "A")));
    EXPECT_EQ(m()->value("ENTIDADE_ID").toInt(), 21);
    // The supplier report gets 2 although the client report for the same works got 3, so the two
    // sides do not share one numbering.
    EXPECT_EQ(m()->value("NUMERO_AUTO").toInt(), 2);
    EXPECT_EQ(l()->recordCount(), 1);
}

// A report's amounts are its budget's: a budget in another currency gives it its currency
// and rate; one in the company's changes nothing.
TEST_F(RegrasMedicaoTest, TheReportTakesTheCurrencyOfItsBudget) {
    ASSERT_TRUE(regras->EscolherOrcamento(orcamento("OR", 5, "B")));
    // The currency before the change is kept so that the check further down proves it really was a
    // different one.
    const QString empresa = m()->value("MOEDA_ID").toString().trimmed();
    EXPECT_DOUBLE_EQ(m()->value("CAMBIO").toDouble(), 1);
    exec(dm->MainDatabase(), QStringLiteral("UPDATE OR INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO) VALUES ('USD', "
                                            "'Dólar') MATCHING (MOEDA_ID);"));
    exec(QStringLiteral("UPDATE ORCAMENTOS SET MOEDA_ID = 'USD', CAMBIO = 1.25 WHERE NUMERO = 5 AND VERSAO = 'B';"));
    // The budget row was changed directly in the database, so the same budget is chosen again to
    // make the report read its currency and rate anew.
    ASSERT_TRUE(regras->EscolherOrcamento(orcamento("OR", 5, "B")));
    EXPECT_NE(empresa, QStringLiteral("USD"));
    EXPECT_EQ(m()->value("MOEDA_ID").toString().trimmed(), QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(m()->value("CAMBIO").toDouble(), 1.25);
    ASSERT_TRUE(l()->locate(QStringLiteral("REF_ORC_LINHA"), 1));
    l()->edit();
    l()->setValue("Medicao_Qtd", 10.0);
    l()->post();
    EXPECT_DOUBLE_EQ(m()->value("TOTAL").toDouble(), 250);
    // The rate divides: 10 units at 25 give 250 in the budget's currency, and 250 / 1.25 is 200 in
    // the company's.
    EXPECT_DOUBLE_EQ(m()->value("TOTAL_BASE").toDouble(), 200);
}

// A line of 25 units, 625.00, with 15 measured before: 10 / 250.00 / 40.00 left.
TEST_F(RegrasMedicaoTest, AMeasuredFigureIsHeldToWhatWasLeft) {
    ASSERT_TRUE(regras->EscolherOrcamento(orcamento("OR", 5, "B")));
    const QString qtd = TRegrasMedicao::MensagemQuantidade(), valor = TRegrasMedicao::MensagemValor();
    // A figure typed in one field works out the other two, and the message names the limit that
    // was passed. A percentage of 100 means 25 units against 10 left, hence the quantity message.
    // A negative figure is accepted and gives back: -2 units are -50.00 and -8 percent, so 10 left
    // becomes 12, 250 becomes 300 and 40 becomes 48.
    struct Caso {
        const char* campo;
        double valor;
        const char* aviso; // null: accepted
        const char* figuras;
    } casos[] = {
        {"Medicao_Qtd", 10, nullptr, "10.00 250.00 40.00 -> 0.00 / 0.00 / 0.00"},
        {"Medicao_Qtd", 10.5, "q", "0.00 0.00 0.00 -> 10.00 / 250.00 / 40.00"},
        {"Medicao_Valor", 250.01, "v", "0.00 0.00 0.00 -> 10.00 / 250.00 / 40.00"},
        {"Medicao_Percent", 100, "q", "0.00 0.00 0.00 -> 10.00 / 250.00 / 40.00"},
        {"Medicao_Percent", 40, nullptr, "10.00 250.00 40.00 -> 0.00 / 0.00 / 0.00"},
        {"Medicao_Qtd", -2, nullptr, "-2.00 -50.00 -8.00 -> 12.00 / 300.00 / 48.00"},
        {"Medicao_Valor", 250, nullptr, "10.00 250.00 40.00 -> 0.00 / 0.00 / 0.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + " " + std::to_string(c.valor));
        ASSERT_TRUE(l()->locate(QStringLiteral("REF_ORC_LINHA"), 1));
        // Each case from nothing measured.
        l()->edit();
        l()->setValue("Medicao_Qtd", 0.0);
        l()->post();
        // Cleared after the reset to zero, so that only warnings from the figure under test are
        // compared.
        avisos.clear();
        l()->edit();
        bool recusado = false;
        try {
            // The check runs inside setValue, not at post: a refusal gives the warning and then
            // throws Abort.
            l()->setValue(QString::fromLatin1(c.campo), c.valor);
        } catch (const Abort&) {
            recusado = true;
        }
        EXPECT_EQ(recusado, c.aviso != nullptr);
        EXPECT_EQ(avisos, c.aviso ? QStringList{c.aviso[0] == 'q' ? qtd : valor} : QStringList());
        // Read before the post, so it shows that the other fields follow while typing and that a
        // refused figure leaves the line at zero with its whole balance.
        EXPECT_EQ(figuras(), QString::fromLatin1(c.figuras));
        // A refusal leaves the line in edit, so it is posted in both cases before the next one
        // begins.
        l()->post();
    }
    // The total follows the posted lines: the last case's 250.00.
    ASSERT_TRUE(l()->locate(QStringLiteral("REF_ORC_LINHA"), 1));
    EXPECT_DOUBLE_EQ(m()->value("TOTAL").toDouble(), 250);
}

TEST_F(RegrasMedicaoTest, ChoosingAnotherBudgetReplacesTheLinesAndAHeadLineTakesItsChildren) {
    ASSERT_TRUE(regras->EscolherOrcamento(orcamento("OR", 5, "B")));
    ASSERT_TRUE(l()->locate(QStringLiteral("REF_ORC_LINHA"), 2));
    l()->edit();
    // Something is measured first, so that the zeros expected after the second choice prove the
    // lines were replaced and not kept.
    l()->setValue("Medicao_Qtd", 5.0);
    l()->post();
    // Chosen again: the lines as the budget has them, nothing measured.
    ASSERT_TRUE(regras->EscolherOrcamento(orcamento("OR", 5, "B")));
    EXPECT_EQ(l()->recordCount(), 3);
    EXPECT_EQ(coluna(l(), {"Medicao_Qtd"}), QStringList({"0", "0", "0"}));

    // Line 2 heads line 3 here: deleting it takes both.
    ASSERT_TRUE(l()->locate(QStringLiteral("REF_ORC_LINHA"), 3));
    // Parent_Linha refers to the report's own line number, so Linha is read from the row instead
    // of assuming it equals the budget's line number.
    const int linha2 = [&] {
        l()->locate(QStringLiteral("REF_ORC_LINHA"), 2);
        return l()->value("Linha").toInt();
    }();
    // The parent link and the head mark are written by hand between BeginWorking and EndWorking;
    // the delete comes after EndWorking, as an ordinary edit of the document would.
    doc->BeginWorking();
    l()->locate(QStringLiteral("REF_ORC_LINHA"), 3);
    l()->edit();
    l()->setValue("Parent_Linha", linha2);
    l()->post();
    l()->locate(QStringLiteral("REF_ORC_LINHA"), 2);
    l()->edit();
    l()->setValue("Tem_Linhas", true);
    l()->post();
    doc->EndWorking();
    l()->locate(QStringLiteral("REF_ORC_LINHA"), 2);
    l()->deleteRecord();
    // One deleteRecord on the head removed two rows, leaving only the line outside its group.
    EXPECT_EQ(coluna(l(), {"REF_ORC_LINHA"}), QStringList{"1"});
}

// A type without quantity decimals on a line of 12.5 units, 125.00: what the closing would
// refuse is refused while typing (13 units, or the whole value, which asks for 13); a value
// typed stays the line's value, and a quantity rounded to go with it is said.
TEST_F(RegrasMedicaoTest, ATypeWithoutDecimalsHoldsALineOfTwelveAndAHalf) {
    // The totals are recalculated after the line is changed, in the same script, so that the
    // budget's control figures agree with 12.5 units at 10 before the report reads them.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DECIMAIS_QTD = 0 WHERE CODIGO = 'AUT';\n"
                        "UPDATE ORCAMENTOS_LINHAS SET QTD_TOTAL = 12.5, TOTAL = 125, TOTAL_BASE = 125, PRECO = 10 "
                        "WHERE TIPO_DOC = 'OR' AND NUMERO = 5 AND VERSAO = 'B' AND LINHA = 3;\n"
                        "EXECUTE PROCEDURE ORCAMENTO_CONTROLO_RECALCULAR 'OR', 'A', %1, 5, 'B';")
             .arg(autos_medicao_teste::kAno));
    // The report opened by SetUp predates the change to the type, so a new one is started.
    abrir(teCliente, QStringLiteral("AUT"));
    QStringList informado;
    // Set after abrir, which builds a new regras without this callback.
    regras->Informar = [&informado](const QString& t) { informado << t; };
    ASSERT_TRUE(regras->EscolherOrcamento(orcamento("OR", 5, "B")));
    const QString qtd = TRegrasMedicao::MensagemQuantidade();
    // With no decimals the quantity is rounded before it is compared with 12.5. A value of 125
    // asks for 12.5 units, rounded to 13, so it is refused with the quantity message though the
    // value itself fits. A value of 60 gives exactly 6 and nothing is said; 65 gives 6.5, rounded
    // to 7, and the value stays 65 instead of becoming 70.
    struct Caso {
        const char* campo;
        double valor;
        const char* aviso; // null: accepted
        double qtdMedida, valorMedido;
        const char* informa;
    } casos[] = {
        {"Medicao_Qtd", 13, "q", 0, 0, nullptr},
        {"Medicao_Valor", 125, "q", 0, 0, nullptr},
        {"Medicao_Qtd", 12, nullptr, 12, 120, nullptr},
        {"Medicao_Valor", 60, nullptr, 6, 60, nullptr},
        {"Medicao_Valor", 65, nullptr, 7, 65,
         "A quantidade medida foi arredondada para 7; o valor medido fica 65,00, como foi escrito."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + " " + std::to_string(c.valor));
        ASSERT_TRUE(l()->locate(QStringLiteral("REF_ORC_LINHA"), 3));
        l()->edit();
        l()->setValue("Medicao_Qtd", 0.0);
        l()->post();
        avisos.clear();
        informado.clear();
        l()->edit();
        bool recusado = false;
        try {
            l()->setValue(QString::fromLatin1(c.campo), c.valor);
        } catch (const Abort&) {
            recusado = true;
        }
        EXPECT_EQ(recusado, c.aviso != nullptr);
        EXPECT_EQ(avisos, c.aviso ? QStringList{qtd} : QStringList());
        EXPECT_DOUBLE_EQ(l()->value("Medicao_Qtd").toDouble(), c.qtdMedida);
        EXPECT_DOUBLE_EQ(l()->value("Medicao_Valor").toDouble(), c.valorMedido);
        // The notice is separate from the warnings: it accompanies an accepted figure, and the
        // whole text is compared, including the amount with a decimal comma.
        EXPECT_EQ(informado, c.informa ? QStringList{QString::fromUtf8(c.informa)} : QStringList());
        l()->post();
    }
}

} // namespace
