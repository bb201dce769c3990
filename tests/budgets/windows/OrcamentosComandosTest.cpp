// The budget editor's commands over all the lines offscreen: deleting every line, the bulk
// margins and cost prices with the whole budget recalculated to the cent, copying a
// stored version into a new budget (customers' with cost rows, suppliers' lines only), the
// full-screen view, cell selection following the focus, and the lines bar's screenshot.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "budgets/engine/OrcCopiar.h"
#include "budgets/engine/Orcamento.h"
#include "budgets/windows/BudgetsWindows.h"
#include "budgets/windows/OrcDialogos.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/RibbonBar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <stdexcept>

using namespace kv;

// Named: the unity build puts the other editor tests' file-local names beside these.
namespace orc_comandos_teste {

// Seeds a small company in which two customers' budgets hold the same four lines, opens the main
// window over it and drives the budget editor through its actions and dialogs, comparing the
// memory tables with totals worked out by hand. The seed stores no line prices, so the totals
// checked come from a recalculation, asked for directly or run by a command. The dialogs are
// modal: a test queues its answer with kvtest::onModal and then triggers the action. The helpers
// linhas, valores and totais read the result back, and tests that go on to another budget first
// clear the document's modified mark.
const int kAno = QDate::currentDate().year();
// The budget that gets copied lies in the year before, so a copy that kept the source's ANO would
// show. With one shared year that check could not fail.
const int kAnoAnt = kAno - 1;

// VAT 1 at 23 %; customer 12, supplier 13; cement CIM (materials) and mason MO (labour).
// The same four lines with six cost rows, per unit of their line:
//   001  qty 10,  K 10   : CIM 2 x 5.00 + MO 1 x 12.00 = 22.00 -> 24.20, total 242.00
//   002  qty 3,   K 20   : CIM 3 x 4.10 = 12.30             -> 14.76, total  44.28
//   003  qty 2.5, K 0    : MO 1.5 x 20.00 = 30.00            -> 30.00, total  75.00
//   004  qty 1,   K 12.5 : CIM 1 x 7.33 + MO 2 x 9.99 = 27.31 -> 30.72, total  30.72
// net 392.00, VAT 90.16, total 482.16, direct cost 359.21; in budget OR/A/<last year>/3
// version B (closed and awarded, "Moradia T3", dated from its version A) and OR/A/<this
// year>/8 version A (open). ORF/A/<this year>/4 A: a supplier's open budget of two lines
// with one cost row each.
QString Empresa() {
    // Clearing TAB_IVAS first leaves VAT 1 at 23 % as the sole rate, and TAB_GERAL then points at
    // it for sales and purchases. CIM has TIPO_ARTIGO 0 and MO has 1, the same values their cost
    // rows carry below in TIPO_CODIGO.
    QString s = QStringLiteral(
        "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
        "DELETE FROM TAB_IVAS;\n"
        "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
        "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
        "INSERT INTO CLIENTES (ID, NOME) VALUES (12, 'Construções Lda');\n"
        "INSERT INTO FORNECEDORES (ID, NOME) VALUES (13, 'Materiais SA');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO) VALUES ('CIM', 'Cimento', 0);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO) VALUES ('MO', 'Pedreiro', 1);\n");
    // arg() replaces the lowest marker left, so %1 becomes last year and %2 this year wherever
    // they stand. The header of 3 B is filled with values that a copy must not carry over
    // (operator ANA, origin date, award, closed), while 8 A is open under a title of its own.
    s += QStringLiteral(
             "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DATA_ORIGEM, MES, SEMANA, "
             "DESTINO, ENTIDADE_ID, TITULO, OPERADOR, ESTADO, FECHADO, ADJUDICADO, DATA_ADJUDICADO, "
             "ADJUDICOU, FORCAR_PRECO, T_LIQUIDO, T_IVA, TOTAL) VALUES ('OR', 'A', %1, 3, 'B', '%1-02-03', "
             "'%1-01-10', 2, 5, 0, 12, 'Moradia T3', 'ANA', 1, 1, 1, '%1-02-20', 'ANA', 0, 392, 90.16, "
             "482.16);\n"
             "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, "
             "TITULO, ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO) VALUES ('OR', 'A', %2, 8, 'A', "
             "CURRENT_DATE, 0, 12, 'Armazém', 0, 0, 0, 0);\n"
             "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, "
             "ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO) VALUES ('ORF', 'A', %2, 4, 'A', CURRENT_DATE, 1, "
             "13, 0, 0, 0, 0);\n")
             .arg(kAnoAnt)
             .arg(kAno);
    const auto linha = [&](const char* tipo, int ano, int numero, const char* versao, int n, double qtd,
                           double k) {
        // The chapter comes from the line number (n = 1 gives '001'), k goes to MARGEM_1 and
        // MARGEM_2 stays 0. No price is written. arg() formats a double with a decimal point
        // whatever the locale, so 12.5 stays one SQL value and does not split at a comma.
        s += QStringLiteral("INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, "
                            "PREFIXO_CAPITULO, CAPITULO, DESCRICAO, QTD, MARGEM_1, MARGEM_2, IVA_ID, "
                            "IVA_TAXA, FORCAR_PV, TEM_LINHAS, READ_ONLY, IGNORA_CI) VALUES ('%1', 'A', %2, "
                            "%3, '%4', %5, 'A', '00%5', 'Linha %5', %6, %7, 0, 1, 23, 0, 0, 0, 0);\n")
                 .arg(QLatin1String(tipo))
                 .arg(ano)
                 .arg(numero)
                 .arg(QLatin1String(versao))
                 .arg(n)
                 .arg(qtd)
                 .arg(k);
    };
    const auto custo = [&](const char* tipo, int ano, int numero, const char* versao, int ref, int ordem,
                           const char* codigo, int categoria, double qtd, double preco) {
        s += QStringLiteral("INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, "
                            "LINHA, CODIGO, TIPO_CODIGO, QTD, PRECO, TEM_LINHAS, INDEXAR_QTD) VALUES ('%1', "
                            "'A', %2, %3, '%4', %5, %6, '%7', %8, %9, %10, 0, 1);\n")
                 .arg(QLatin1String(tipo))
                 .arg(ano)
                 .arg(numero)
                 .arg(QLatin1String(versao))
                 .arg(ref)
                 .arg(ordem)
                 .arg(QLatin1String(codigo))
                 .arg(categoria)
                 .arg(qtd)
                 .arg(preco);
    };
    // Both budgets get identical rows, so that one set of expected totals, kTotaisB, serves the
    // open budget 8 and a copy made from 3 B alike.
    for (const auto& [ano, numero, versao] : {std::tuple{kAnoAnt, 3, "B"}, std::tuple{kAno, 8, "A"}}) {
        linha("OR", ano, numero, versao, 1, 10, 10);
        linha("OR", ano, numero, versao, 2, 3, 20);
        linha("OR", ano, numero, versao, 3, 2.5, 0);
        linha("OR", ano, numero, versao, 4, 1, 12.5);
        custo("OR", ano, numero, versao, 1, 1, "CIM", 0, 2, 5);
        custo("OR", ano, numero, versao, 1, 2, "MO", 1, 1, 12);
        custo("OR", ano, numero, versao, 2, 3, "CIM", 0, 3, 4.1);
        custo("OR", ano, numero, versao, 3, 4, "MO", 1, 1.5, 20);
        custo("OR", ano, numero, versao, 4, 5, "CIM", 0, 1, 7.33);
        custo("OR", ano, numero, versao, 4, 6, "MO", 1, 2, 9.99);
    }
    // The source of the suppliers' copy needs cost rows of its own; without them the test could
    // not show that they stay behind.
    linha("ORF", kAno, 4, "A", 1, 2, 0);
    linha("ORF", kAno, 4, "A", 2, 1, 0);
    custo("ORF", kAno, 4, "A", 1, 1, "CIM", 0, 1, 5);
    custo("ORF", kAno, 4, "A", 2, 2, "CIM", 0, 1, 5);
    return s;
}

// Gives each test a company opened from Empresa() and a main window on top of it, with user RUI
// holding all rights on the two budget menus. The static helpers read tables or answer dialogs;
// cliente and correr go through the main window.
struct OrcamentosComandosTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // The static runs RegisterBudgets() once per process however many tests follow, since the
        // command registry is a single shared instance. Rights and series are set before TMainForm
        // is built, so the window starts with them in place.
        static const bool registered = (RegisterBudgets(), true);
        Q_UNUSED(registered);
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(Empresa()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        dm->SetUserName(QStringLiteral("RUI"));
        for (int menu : {30110, 30120}) grant(kUserId, menu, kAllRights);
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        main->show();
    }
    void TearDown() override {
        // The order matters: answers still waiting for a dialog are dropped first, so that one
        // left by a failed test cannot reach a later dialog. The window goes next because it was
        // built on *dm, and the base fixture is torn down last.
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }
    bool correr(const char* comando) {
        // False both when no command has this key and when RunCommand reports failure, so a single
        // ASSERT_TRUE on the result covers the two.
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c, QString());
    }
    TOrcamentosCliForm* cliente(int numero = 0, const char* versao = "A", int ano = kAno) {
        // Null means that the command failed or that the budget could not be shown. With numero 0
        // no budget is asked for and the window stays as the command left it. ShowDoc takes the
        // version before the number and the year, unlike the parameters here.
        if (!correr("OrcamentosCli")) return nullptr;
        TOrcamentosCliForm* f = GetOrcamentosCliForm();
        if (f && numero &&
            !f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QLatin1String(versao), numero, ano))
            return nullptr;
        QCoreApplication::processEvents();
        return f;
    }
    // Every row of a memory table, whatever line the editor shows.
    static int linhas(MemTable* t) {
        MemTable vista;
        vista.attachTo(t);
        vista.open();
        return vista.recordCount();
    }
    // A field of every row in line order, as numbers.
    static QString valores(MemTable* t, const char* campo, const char* ordem = "Linha") {
        // The view sorts by its own index, so the result does not depend on how the editor orders
        // its rows. QString::number without a format drops trailing zeros: 24.20 reads "24.2" and
        // 30.00 reads "30", which is how the expected strings are written.
        MemTable vista;
        vista.attachTo(t);
        vista.setIndexFieldNames(QString::fromLatin1(ordem));
        vista.open();
        QStringList out;
        for (vista.first(); !vista.eof(); vista.next()) out << QString::number(vista.value(campo).toDouble());
        return out.join(QLatin1Char(' '));
    }
    // Net, VAT and total of the master, and its direct cost.
    static QString totais(TOrcamentosForm* f) {
        // These are written with two fixed decimals, unlike valores, so 392 reads "392.00". The
        // order of the four fields is the order of the numbers in kTotaisB and in the expected
        // totals of each case.
        FibDataSet* m = f->Tabelas->Master;
        QStringList out;
        for (const char* c : {"T_LIQUIDO", "T_IVA", "TOTAL", "T_CUSTO_DIRECTO"})
            out << QString::number(m->value(QLatin1String(c)).toDouble(), 'f', 2);
        return out.join(QLatin1Char(' '));
    }
    // The copy dialog answered with a key (numero 0: cancelled).
    static void chave(int numero, int ano, const char* versao, const char* tipo = "OR") {
        // Has to be called before the action that opens the dialog, because that action does not
        // return until the dialog closes. The lambda copies its captures since it runs after chave
        // has returned; the char pointers come from string literals and stay valid. A type that
        // the combo lacks leaves its selection as it was.
        kvtest::onModal<TLoadOrcForm>([=](TLoadOrcForm* w) {
            if (numero <= 0) {
                w->btnCancelar->click();
                return;
            }
            w->seNumero->setValue(numero);
            w->seAno->setValue(ano);
            w->cbVersao->setCurrentText(QString::fromLatin1(versao));
            const int i = w->lcbTipoDoc->findData(QString::fromLatin1(tipo));
            if (i >= 0) w->lcbTipoDoc->setCurrentIndex(i);
            w->btnOk->click();
        });
    }
    // Does nothing unless KV_SCREENSHOT_DIR names a folder, so ordinary runs write no files.
    // Pending events are handled first, so that the picture shows the finished layout.
    static void screenshot(QWidget* w, const char* nome) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + QLatin1String(nome) + QStringLiteral(".png")));
    }
};

// Net is 242.00 + 44.28 + 75.00 + 30.72 = 392.00. The last figure leaves the margins out: 22.00 x
// 10 + 12.30 x 3 + 30.00 x 2.5 + 27.31 x 1 = 359.21.
const char* const kTotaisB = "392.00 90.16 482.16 359.21";

TEST_F(OrcamentosComandosTest, TheStoredLinesRecalculateToTheHandComputedTotals) {
    TOrcamentosCliForm* f = cliente(8);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Editavel());
    f->RecalcularDocumento(true);
    EXPECT_EQ(valores(f->Tabelas->MemLinhas, "Preco"), QStringLiteral("24.2 14.76 30 30.72"));
    EXPECT_EQ(totais(f), QLatin1String(kTotaisB));
}

TEST_F(OrcamentosComandosTest, DeletingEveryLineAsksAndLeavesOneEmptyLineWithoutCosts) {
    TOrcamentosCliForm* f = cliente(8);
    ASSERT_TRUE(f);
    f->RecalcularDocumento(true);
    MemTable* l = f->Tabelas->MemLinhas;
    ASSERT_TRUE(f->EliminarTodasLinhasButton->isEnabled());

    // A refusal must leave lines, costs and totals untouched. texts has been empty since SetUp, so
    // comparing the whole list also proves that the recalculation above showed no message of its
    // own.
    answer = kv::AnswerNo;
    f->EliminarTodasLinhasButton->trigger();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer eliminar todas as linhas do documento?")});
    EXPECT_EQ(linhas(l), 4);
    EXPECT_EQ(linhas(f->Tabelas->MemCustosLinhas), 6);
    EXPECT_EQ(totais(f), QLatin1String(kTotaisB));

    // The editor keeps one line to type in, so the count is 1 and not 0, and the empty description
    // shows that it is not one of the old four. The cost rows have to go too, or the direct cost
    // would not fall to 0.00.
    answer = kv::AnswerYes;
    f->EliminarTodasLinhasButton->trigger();
    EXPECT_EQ(linhas(l), 1);
    EXPECT_TRUE(l->value("Descricao").toString().isEmpty());
    EXPECT_EQ(linhas(f->Tabelas->MemCustosLinhas), 0);
    EXPECT_EQ(linhas(f->Tabelas->MemCustosDoc), 0);
    EXPECT_EQ(totais(f), QStringLiteral("0.00 0.00 0.00 0.00"));
    EXPECT_TRUE(f->Documento->IsModified());

    // A closed budget: the command is off, and does nothing when called.
    f->Documento->SetIsModified(false);
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 3, kAnoAnt));
    EXPECT_FALSE(f->Editavel());
    EXPECT_FALSE(f->EliminarTodasLinhasButton->isEnabled());
    texts.clear();
    // Called directly because a disabled action ignores trigger(). The method has to check for
    // itself that the budget is closed, and return before it asks the question.
    f->EliminarTodasLinhas();
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(linhas(f->Tabelas->MemLinhas), 4);
}

TEST_F(OrcamentosComandosTest, BulkMarginsAndCostPricesRecalculateTheWholeBudgetToTheCent) {
    // margens picks which of the two dialogs is expected, preencher fills it in and closes it, and
    // precos and totais are the unit prices and the master's totals afterwards.
    struct Caso {
        const char* caso;
        bool margens;
        std::function<void(QWidget*)> preencher;
        const char* precos;
        const char* totais;
    };
    const Caso casos[] = {
        // K 20 everywhere: 26.40 x 10, 14.76 x 3, 36.00 x 2.5, 32.772 -> 32.77.
        {"% substituir K_Base 20 no orçamento", true,
         [](QWidget* w) {
             // K_Base alone is ticked, and the stored 10, 20, 0 and 12.5 all become 20. Net is
             // 264.00 + 44.28 + 90.00 + 32.77 = 431.05 and its VAT 99.1415, kept as 99.14. The
             // direct cost stays at 359.21 because margins do not touch costs.
             auto* d = static_cast<TOrcaPercentagensForm*>(w);
             d->Alcance->Aplicacao->button(2)->click();
             d->Alcance->Calculo->button(0)->click();
             d->Alcance->Condicao->button(0)->click();
             d->ckbK_Base->setChecked(true);
             d->ckbK_Extra->setChecked(false);
             d->seK_Base->setValue(20);
             d->btnAvancar->click();
         },
         "26.4 14.76 36 32.77", "431.05 99.14 530.19 359.21"},
        // MO at 15.00: 25.00 -> 27.50 x 10, 22.50 x 2.5, 37.33 x 1.125 = 41.99625 -> 42.00.
        {"$ substituir MO por 15,00 no orçamento", false,
         [](QWidget* w) {
             auto* d = static_cast<TOrcaValoresForm*>(w);
             d->Alcance->Aplicacao->button(2)->click();
             d->Alcance->Calculo->button(0)->click();
             d->Alcance->Condicao->button(0)->click();
             d->ckbValor->click();
             d->seValor->setValue(15);
             d->ArtigoBtnEdit->setText(QStringLiteral("MO"));
             d->chkTipoArtigo->setChecked(false);
             d->btnAvancar->click();
         },
         "27.5 14.76 22.5 42", "417.53 96.03 513.56 380.48"},
        {"% cancelado", true,
         [](QWidget* w) { static_cast<TOrcaPercentagensForm*>(w)->btnCancelar->click(); }, "24.2 14.76 30 30.72",
         kTotaisB},
        {"$ cancelado", false, [](QWidget* w) { static_cast<TOrcaValoresForm*>(w)->btnCancelar->click(); },
         "24.2 14.76 30 30.72", kTotaisB},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        TOrcamentosCliForm* f = cliente(8);
        ASSERT_TRUE(f);
        // Showing budget 8 again has to bring back its stored margins and costs. The assertion on
        // kTotaisB stops a case that would otherwise start from the figures the case before it
        // left.
        f->RecalcularDocumento(true);
        ASSERT_EQ(totais(f), QLatin1String(kTotaisB));
        ASSERT_TRUE(f->PercentagensButton->isEnabled());
        ASSERT_TRUE(f->ValoresButton->isEnabled());
        if (c.margens) {
            // The answer is queued before the trigger, which blocks while the dialog is open.
            // Capturing by reference works because c is still in scope when the dialog is
            // answered.
            kvtest::onModal<TOrcaPercentagensForm>([&](TOrcaPercentagensForm* w) { c.preencher(w); });
            f->PercentagensButton->trigger();
        } else {
            kvtest::onModal<TOrcaValoresForm>([&](TOrcaValoresForm* w) { c.preencher(w); });
            f->ValoresButton->trigger();
        }
        EXPECT_EQ(valores(f->Tabelas->MemLinhas, "Preco"), QString::fromLatin1(c.precos));
        EXPECT_EQ(totais(f), QString::fromLatin1(c.totais));
        f->Documento->SetIsModified(false);
    }

    // Only while the budget is edited; the suppliers' window has no "$".
    TOrcamentosCliForm* f = cliente(3, "B", kAnoAnt);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->PercentagensButton->isEnabled());
    EXPECT_FALSE(f->ValoresButton->isEnabled());
    EXPECT_FALSE(f->ImportarExcelButton->isEnabled());
    ASSERT_TRUE(correr("OrcamentosFor"));
    TOrcamentosForForm* g = GetOrcamentosForForm();
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->ValoresButton->isVisible());
    EXPECT_TRUE(g->PercentagensButton->isEnabled());
    EXPECT_TRUE(g->ImportarExcelButton->isEnabled());
}

TEST_F(OrcamentosComandosTest, CopyingAVersionOfLastYearGivesANewBudgetOfItsOwnWithTheSameTotals) {
    TOrcamentosCliForm* f = cliente();
    ASSERT_TRUE(f);
    f->NovoDocumento();
    FibDataSet* m = f->Tabelas->Master;
    ASSERT_TRUE(f->Editavel());
    ASSERT_TRUE(f->CopyButton->isEnabled());
    // Remembered for the check after the copy: the source was entered by ANA, and the new budget
    // must keep the operator it was given on creation.
    const QString operador = m->value("OPERADOR").toString();

    // Cancelled, or a key that does not exist: nothing changes.
    for (int numero : {0, 99}) {
        // 0 cancels the dialog and 99 is a number the seed does not have. Up to one line is
        // accepted, as a new budget may already hold an empty one. A key that is not found has to
        // pass without a message too.
        SCOPED_TRACE(numero);
        texts.clear();
        chave(numero, kAnoAnt, "B");
        f->CopyButton->trigger();
        EXPECT_LE(linhas(f->Tabelas->MemLinhas), 1);
        EXPECT_EQ(linhas(f->Tabelas->MemCustosLinhas), 0);
        EXPECT_TRUE(m->value("TITULO").toString().isEmpty());
        EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    }

    chave(3, kAnoAnt, "B");
    f->CopyButton->trigger();
    EXPECT_EQ(linhas(f->Tabelas->MemLinhas), 4);
    EXPECT_EQ(linhas(f->Tabelas->MemCustosLinhas), 6);
    EXPECT_EQ(valores(f->Tabelas->MemLinhas, "Qtd"), QStringLiteral("10 3 2.5 1"));
    EXPECT_EQ(m->value("TITULO").toString(), QStringLiteral("Moradia T3"));
    EXPECT_EQ(m->value("ENTIDADE_ID").toInt(), 12);
    // Its own year, state, version and award; nothing of the source's period or stamps.
    EXPECT_EQ(m->value("ANO").toInt(), kAno);
    // The source has state 1 and is closed and awarded, so a header copied field by field would
    // fail here. Title and customer, checked above, are the parts that do come across.
    EXPECT_EQ(m->value("ESTADO").toInt(), -1);
    EXPECT_EQ(m->value("VERSAO").toString(), QStringLiteral("A"));
    EXPECT_FALSE(m->value("ADJUDICADO").toBool());
    EXPECT_TRUE(m->value("DATA_ADJUDICADO").isNull());
    EXPECT_TRUE(m->value("ADJUDICOU").isNull());
    EXPECT_FALSE(m->value("FECHADO").toBool());
    EXPECT_TRUE(m->value("DATA_ORIGEM").isNull());
    EXPECT_EQ(m->value("OPERADOR").toString(), operador);
    EXPECT_EQ(m->value("DATA").toDate(), QDate::currentDate());
    // The seed writes neither line prices nor the direct cost of 3 B, so 359.21 in the copy shows
    // that the copied lines were recalculated and not merely given the stored header totals.
    EXPECT_EQ(totais(f), QLatin1String(kTotaisB));
    EXPECT_TRUE(f->Documento->IsModified());

    // Into a closed budget: nothing happens.
    f->Documento->SetIsModified(false);
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 3, kAnoAnt));
    EXPECT_FALSE(f->CopyButton->isEnabled());
    bool aberto = false;
    kvtest::onModal<TLoadOrcForm>([&](TLoadOrcForm* w) {
        aberto = true;
        w->btnCancelar->click();
    });
    // Called directly because the button is off. Should a dialog open all the same, the handler
    // notes it and cancels, so the test fails and does not hang. cancelModalWaits then withdraws
    // the unused handler, which refers to the local aberto.
    f->CopiarDocumento();
    kvtest::cancelModalWaits();
    EXPECT_FALSE(aberto);
}

TEST_F(OrcamentosComandosTest, TheSuppliersCopyTakesTheLinesOnly) {
    ASSERT_TRUE(correr("OrcamentosFor"));
    TOrcamentosForForm* g = GetOrcamentosForForm();
    ASSERT_TRUE(g);
    g->NovoDocumento();
    ASSERT_TRUE(g->Editavel());
    // The type has to be passed here, since chave answers with "OR" by default. The supplier, 13,
    // must arrive with the lines although the two cost rows do not.
    chave(4, kAno, "A", "ORF");
    g->CopyButton->trigger();
    EXPECT_EQ(linhas(g->Tabelas->MemLinhas), 2);
    EXPECT_EQ(linhas(g->Tabelas->MemCustosLinhas), 0);
    EXPECT_EQ(g->Tabelas->Master->value("ENTIDADE_ID").toInt(), 13);
}

TEST_F(OrcamentosComandosTest, ACopyThatFailsHalfWayLeavesTheBudgetAsItWas) {
    TOrcamentosCliForm* f = cliente(8);
    ASSERT_TRUE(f);
    f->RecalcularDocumento(true);
    // A fifth line typed, not in the source.
    MemTable* l = f->Tabelas->MemLinhas;
    // This line exists in memory alone, so reading budget 8 from the database again could not
    // bring it back after the failure. It has no quantity or price, which is why the totals are
    // still expected to equal kTotaisB.
    l->append();
    l->setValue("Descricao", QStringLiteral("Limpeza final"));
    l->post();
    // The memory cost rows refuse one of the source's (its 1.5 mason hours of line 3).
    MemTable* c = f->Tabelas->MemCustosLinhas;
    // Only one source row has quantity 1.5, a value exact in binary, so == matches it. Budget 8
    // holds such a row as well and the hook stays on until the copy returns, so undoing the copy
    // must keep or restore that row without being refused here.
    const auto id = c->beforePost.add([](DataSet& d) {
        if (d.value("Qtd").toDouble() == 1.5) throw std::runtime_error("recusada");
    });
    texts.clear();
    // The engine function is called without the dialog, so that its result and error text can be
    // checked. The key lists number, year and version in that order, while ShowDoc takes the
    // version first.
    const TCopiaOrcamento r =
        CopiarOrcamento(*dm, *f->Orcamento, *f->Tabelas,
                        {QStringLiteral("OR"), QStringLiteral("A"), 3, kAnoAnt, QStringLiteral("B")}, true);
    c->beforePost.remove(id);
    EXPECT_EQ(r.resultado, TCopiaOrcamento::Resultado::Falhou);
    EXPECT_FALSE(r.erro.isEmpty());
    // Nothing stays half-read: the budget can still be saved.
    EXPECT_FALSE(f->Documento->IsLoadIncompleto());
    EXPECT_TRUE(f->Editavel());
    EXPECT_EQ(linhas(f->Tabelas->MemLinhas), 5);
    EXPECT_EQ(linhas(f->Tabelas->MemCustosLinhas), 6);
    EXPECT_EQ(f->Tabelas->Master->value("TITULO").toString(), QStringLiteral("Armazém"));
    EXPECT_EQ(totais(f), QLatin1String(kTotaisB));
    EXPECT_TRUE(l->locate(QStringLiteral("Descricao"), QStringLiteral("Limpeza final")));
}

TEST_F(OrcamentosComandosTest, FullScreenAndCellSelectionFollowTheCommandAndTheFocus) {
    TOrcamentosCliForm* f = cliente(8);
    ASSERT_TRUE(f);
    QWidget* janela = f->window();
    // Leaving the full screen must restore the window's earlier state, maximized or not, so that
    // state is noted before the first trigger and compared after the second.
    const bool maximizada = janela->isMaximized();
    auto* cabecalho = f->findChild<QWidget*>(QStringLiteral("CabecalhoPanel"));
    ASSERT_TRUE(cabecalho);
    f->pcMain->setCurrentWidget(f->tsConteudo);
    QCoreApplication::processEvents();
    ASSERT_TRUE(cabecalho->isVisible());

    f->EcraInteiroButton->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->EmEcraInteiro());
    EXPECT_FALSE(cabecalho->isVisible());
    screenshot(f, "orcamento-ecra-inteiro");
    EXPECT_TRUE(f->Ribbon()->isMinimized());
    EXPECT_TRUE(janela->isMaximized());
    f->EcraInteiroButton->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f->EmEcraInteiro());
    EXPECT_TRUE(cabecalho->isVisible());
    EXPECT_FALSE(f->Ribbon()->isMinimized());
    EXPECT_EQ(janela->isMaximized(), maximizada);

    // Qt gives keyboard focus only to widgets of the active window, so the window is activated
    // before the grids are focused. The focus change then has to be processed before the state is
    // read.
    janela->activateWindow();
    f->LinhasGridView->view()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->CelulasSeleccionaveis());
    f->CustosLinhasGrid->view()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f->CelulasSeleccionaveis());

    // Both lines bars, every caption whole: nothing goes to an overflow menu.
    f->pcMain->setCurrentWidget(f->tsConteudo);
    QCoreApplication::processEvents();
    QStringList textos;
    for (const char* nome : {"LinhasBar", "LinhasVistaBar"}) {
        auto* barra = f->tsConteudo->findChild<QToolBar*>(QLatin1String(nome));
        ASSERT_TRUE(barra) << nome;
        for (QAction* a : barra->actions()) {
            if (a->isSeparator() || !a->isVisible()) continue;
            if (!a->text().isEmpty()) textos << a->text();
            // Measured on a screen of the size the window is made for.
            if (QWidget* w = barra->widgetForAction(a); w && f->window()->width() >= 1366) {
                EXPECT_TRUE(w->isVisible()) << a->text().toStdString();
            }
        }
        screenshot(barra, nome);
    }
    for (const char* t : {"Eliminar Todas as Linhas", "%", "$", "Importar Linhas de Excel", "Calculadora",
                          "Personalizar Colunas", "Tipo de Letra", "Visualizar em Ecrã Inteiro"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t;
    screenshot(f, "orcamento-conteudo");
}

} // namespace orc_comandos_teste
