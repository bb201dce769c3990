// "Ligar a Orçamentos" of the order editor offscreen, with the budgets' own picker: the
// lines of every budget picked, after each other, and the last one the order's origin.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "budgets/windows/BudgetsWindows.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "stock/windows/EncomendasForm.h"
#include "stock/windows/StockWindows.h"

#include <QPushButton>
#include <QTableView>

using namespace kv;

namespace {

// ANO is taken from today because the budgets are dated CURRENT_DATE, which keeps year and date in
// step.
const int kAnoLig = QDate::currentDate().year();

// Customer 11 and two closed, awarded budgets of it, OR 1 (version A: A1) and OR 2 (version
// B: A2 and a text line), and OR 3 closed but not awarded, in the order's types of the ready set.
QString DadosLigacao() {
    // The single VAT rate goes in before the general table and the articles that refer to it by ID
    // 1.
    QString s = QStringLiteral(
        "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
        "DELETE FROM TAB_IVAS;\n"
        "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
        "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
        "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A1', 'Areia', 1, 1);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A2', 'Brita', 1, 1);\n");
    // All three budgets are stored closed and for customer 11; only the award differs, so it alone
    // can keep OR 3 out of the picker.
    const struct {
        int numero;
        const char* versao;
        QList<std::pair<const char*, double>> linhas; // code (empty: text), quantity
        int adjudicado;
    } orcs[] = {{1, "A", {{"A1", 4}}, 1}, {2, "B", {{"A2", 6}, {"", 0}}, 1}, {3, "A", {{"A1", 9}}, 0}};
    for (const auto& o : orcs) {
        s += QStringLiteral(
                 "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, "
                 "ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO, TOTAL) VALUES ('OR', 'A', %1, %2, '%3', "
                 "CURRENT_DATE, 0, 11, 1, 1, %4, 0, 100);\n")
                 .arg(kAnoLig)
                 .arg(o.numero)
                 .arg(QLatin1String(o.versao))
                 .arg(o.adjudicado);
        int l = 0;
        for (const auto& [codigo, qtd] : o.linhas) {
            ++l;
            // For the first line of OR 2 this gives chapter '001', description 'Linha 2.1',
            // quantity 6 and, at a price of 10, a total of 60. An empty code is written as NULL
            // without quotes, which makes the text line.
            s +=
                QStringLiteral(
                    "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, "
                    "CAPITULO, CODIGO, DESCRICAO, QTD, QTD_TOTAL, PRECO, IVA_TAXA, TOTAL, FORCAR_PV, "
                    "TEM_LINHAS, READ_ONLY) VALUES ('OR', 'A', %1, %2, '%3', %4, '00%4', %5, "
                    "'Linha %2.%4', %6, %6, 10, 23, %7, 0, 0, 0);\n")
                    .arg(kAnoLig)
                    .arg(o.numero)
                    .arg(QLatin1String(o.versao))
                    .arg(l)
                    .arg(*codigo ? QStringLiteral("'%1'").arg(QLatin1String(codigo)) : QStringLiteral("NULL"))
                    .arg(qtd)
                    .arg(10 * qtd);
        }
    }
    return s;
}

struct EncomendasOrcamentosTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // The static makes both registrations run once for the whole test program, however many
        // tests use this fixture.
        static const bool registered = (RegisterStock(), RegisterBudgets(), true);
        Q_UNUSED(registered);
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(DadosLigacao()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        for (int acesso : {30320, 30330}) grant(kUserId, acesso, kAllRights);
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        // Closing the main window must not stop to ask, since nobody is there to answer.
        main->confirmClose = false;
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        // The main window was built on *dm, so it goes before the base fixture takes the company
        // down.
        main.reset();
        CompanyUserFixture::TearDown();
    }
};

TEST_F(EncomendasOrcamentosTest, TwoBudgetsGiveTheLinesOfBothAndTheSecondIsTheOrigin) {
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("EncomendasCli"));
    // The command is looked up by key and may be null; the && keeps RunCommand from being reached
    // in that case.
    ASSERT_TRUE(c && main->RunCommand(*c, QStringLiteral("ENC")));
    TEncomendasForm* f = GetEncomendasCliForm();
    ASSERT_TRUE(f);
    f->SetTipoDoc(QStringLiteral("ENC"), QStringLiteral("A"));
    // The customer is given to both the record and the document, between BeginWorking and
    // EndWorking, so the order has its entity before budgets are linked to it.
    f->Documento->BeginWorking();
    f->Tabelas->Master->setValue("ENTIDADE_ID", 11);
    f->Documento->SetEntidade(11);
    f->Documento->EndWorking();

    // Stays -1 if the picker never opens, which is then told apart from a picker with no rows.
    int oferecidos = -1;
    // Set up before the trigger because the picker is modal: the call below does not return until
    // this handler has accepted it.
    kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
        oferecidos = w->DocListGrid->view()->model()->rowCount();
        w->SelectAllBtn->click();
        w->AcceptBtn->click();
    });
    f->btnLigarOrcamentos->trigger();
    EXPECT_EQ(oferecidos, 2);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // Awarded budgets only: OR 3 is not offered.
    const QList<TDocItem> escolhidos = GetSelectDocsForm(1, false, true)->fSelectedDocs;
    ASSERT_EQ(escolhidos.size(), 2);
    // The expected lines follow the order in which the picker returned the budgets, so the test
    // does not depend on it. With OR 1 first they are A1:4, A2:6 and ":0", the last being the text
    // line without code or quantity.
    QStringList esperadas, linhas;
    for (const TDocItem& d : escolhidos)
        esperadas << (d.Numero == 1 ? QStringList{"A1:4"} : QStringList{"A2:6", ":0"});
    MemTable* l = f->Tabelas->MemLinhas;
    for (l->first(); !l->eof(); l->next())
        linhas << QStringLiteral("%1:%2").arg(l->value("Codigo").toString()).arg(l->value("Qtd").toDouble());
    EXPECT_EQ(linhas, esperadas);
    // Back to the first line after the walk to the end, to check that a line also keeps the kind
    // of document it came from.
    l->first();
    EXPECT_EQ(l->value("REF_DOCUMENTO").toInt(), int(tdOrcamentos));
    EXPECT_EQ(f->Documento->REF_DOCUMENTO.toInt(), int(tdOrcamentos));
    // Both budgets gave lines but the order holds one origin, and the last one picked wins.
    EXPECT_EQ(f->Documento->REF_NUMERO, escolhidos.last().Numero);
    EXPECT_EQ(f->Documento->REF_TIPO_DOC, QStringLiteral("OR"));
    // Only checks that the linked lines were added up into the order; the exact amount is not
    // fixed here.
    EXPECT_GT(f->Tabelas->Master->value("TOTAL").toDouble(), 0);
}

} // namespace
