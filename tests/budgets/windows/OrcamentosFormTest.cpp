// The budget editor offscreen: its two windows opened from the main window's commands,
// a new budget, the header's entity, works, currency, date and heading, the works
// written into every version, a version shown in its mode (and in use elsewhere), the
// totals of a budget and each user's layouts.
#include "CompanyUserFixture.h"
#include "LockWaits.h"
#include "ModalWindows.h"

#include "budgets/engine/Orcamento.h"
#include "budgets/windows/BudgetsWindows.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/PageControl.h"

#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

using namespace kv;

namespace {

// Read once for the whole run, so that the seeded rows, the keys given to ShowDoc and the dates
// set in the header agree on one year.
const int kAno = QDate::currentDate().year();

// The ready types (OR for customers, ORF for suppliers) and a second customers' type;
// customers 12 (no currency), 13 (in dollars), 14 (inactive) and 15, whose works is 20;
// budget OR/A/<year>/7 in versions A (closed), B (open, works 20) and C (void); a
// heading tree of two chapters.
QString Empresa() {
    return QStringLiteral(
               "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
               "DELETE FROM TAB_IVAS;\n"
               "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, "
               "0);\n"
               "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
               "VALUES ('ORX', 'Orçamento de obra', 1, 0, 1, 1);\n"
               "INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES ('OR', 'A', %2, 5);\n"
               "INSERT INTO CLIENTES (ID, NOME) VALUES (12, 'Construções Lda');\n"
               "INSERT INTO CLIENTES (ID, NOME, MOEDA_ID) VALUES (13, 'Builders Inc', 'USD');\n"
               "INSERT INTO CLIENTES (ID, NOME, INACTIVO) VALUES (14, 'Antiga SA', 1);\n"
               "INSERT INTO CLIENTES (ID, NOME) VALUES (15, 'Dono da Obra');\n"
               "INSERT INTO OBRAS (ID, NOME, CLIENTE_ID) VALUES (20, 'Moradia', 15);\n"
               "INSERT INTO OBRAS (ID, NOME) VALUES (21, 'Armazém');\n"
               "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('001', 'Estrutura', "
               "'Estrutura');\n"
               "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO, PARENT_ID) "
               "VALUES ('001.01', 'Betão', 'Estrutura - Betão', '001');\n"
               "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('002', 'Acabamentos', "
               "'Acabamentos');\n"
               "INSERT INTO ORCAMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
               "ENTIDADE_ID, "
               "ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO, T_LUCRO, T_CUSTO) "
               "VALUES (701, 'OR', 'A', %1, 7, 'A', CURRENT_DATE, 0, 12, 1, 1, 0, 0, 50, 200);\n"
               "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, "
               "DESCRICAO, "
               "FORCAR_PV, TEM_LINHAS, READ_ONLY, IGNORA_CI) VALUES ('OR', 'A', %1, 7, 'A', 1, '001', "
               "'Paredes', "
               "0, 0, 0, 0);\n"
               "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA, "
               "TEM_LINHAS, "
               "INDEXAR_QTD) VALUES ('OR', 'A', %1, 7, 'A', 1, 1, 0, 0);\n"
               "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA, "
               "TEM_LINHAS, "
               "INDEXAR_QTD) VALUES ('OR', 'A', %1, 7, 'A', -1, 2, 0, 0);\n"
               "INSERT INTO ORCAMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
               "ENTIDADE_ID, "
               "OBRA_ID, ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO) "
               "VALUES (702, 'OR', 'A', %1, 7, 'B', CURRENT_DATE, 0, 12, 20, 0, 0, 0, 0);\n"
               "INSERT INTO ORCAMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
               "ENTIDADE_ID, "
               "ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO) "
               "VALUES (703, 'OR', 'A', %1, 7, 'C', CURRENT_DATE, 0, 12, 2, 0, 0, 0);\n")
        .arg(kAno)
        .arg(kAno + 1);
}

// Opens the seeded company for each test, logs a user in with rights to both windows and builds a
// main window that stays hidden unless a test shows it. The tests act through the commands and the
// forms, then compare what the form displays, what its datasets hold and what reached the
// database. Messages shown to the user gather in texts, and answer is the reply given to
// questions.
struct OrcamentosFormTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // The static runs the registration once per process, at the first test. The comma
        // expression gives the bool to keep whatever the call returns.
        static const bool registered = (RegisterBudgets(), true);
        Q_UNUSED(registered);
        // A fatal failure inside a called function leaves that function alone; the wrapper makes
        // it end SetUp as well, so no form is built on a company that did not open.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(Empresa()));
        // Currencies and rates live in the main database, apart from the company seed. The old USD
        // rates are deleted first, which leaves 1.25 as the single one to find, dated long before
        // the budgets here.
        exec(dm->MainDatabase(),
             QStringLiteral("UPDATE OR INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO) VALUES ('USD', 'Dólar') "
                            "MATCHING (MOEDA_ID);\n"
                            "DELETE FROM CAMBIOS WHERE MOEDA_ID = 'USD';\n"
                            "INSERT INTO CAMBIOS (ID, MOEDA_ID, DATA, CAMBIO) VALUES (901, 'USD', "
                            "'2000-01-01', 1.25);\n"));
        logIn(kUserId, QStringLiteral("RUI"), false);
        for (int menu : {30110, 30120}) grant(kUserId, menu, kAllRights);
        // Anything said during the login is dropped, since the tests compare the list of messages
        // exactly.
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    void TearDown() override {
        // The main window was built on *dm, so it has to go before the base fixture takes down
        // what it set up.
        main.reset();
        CompanyUserFixture::TearDown();
    }

    // Runs a command as the main window would. An unknown key and a command that did not run both
    // give false; the && keeps a null command from being dereferenced.
    bool correr(const char* comando, const QString& argumento = {}) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c, argumento);
    }
    // Uses EXPECT because ASSERT cannot return from a function that gives a value. After a failure
    // the pointer is still returned, so a null has to be caught by the caller.
    TOrcamentosCliForm* clientes(const QString& tipo = QStringLiteral("OR")) {
        EXPECT_TRUE(correr("OrcamentosCli", tipo));
        return GetOrcamentosCliForm();
    }
    // Tells whether the window sits in a tab of the main window that is showing. Null gives false,
    // so a window that was never created counts as not opened, and so does one that is in no tab.
    bool noSeuSeparador(QWidget* w) {
        if (!w) return false;
        kv::ui::TPageControl* tabs = main->tabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(w)) return tabs->isPageVisible(tabs->widget(i));
        return false;
    }
    static QString estado(TOrcamentosForm* f) { return f->lblEstado->text(); }
    // Gives the text as the header's editor displays it, so separators and decimals are checked
    // along with the value. A field without a line edit gives a marker text, which makes the
    // comparison fail readably instead of dereferencing null.
    static QString texto(TOrcamentosForm* f, const char* campo) {
        auto* e = qobject_cast<QLineEdit*>(f->MasterBinder->editorOf(QString::fromLatin1(campo)));
        return e ? e->text() : QStringLiteral("<sem editor>");
    }
    // Reads one column of budget 7 straight from the database, past the form's own datasets, so
    // that it proves what was really written. The column name is put into the text because SQL
    // parameters can stand for values but not for names. A NULL column comes back as a null
    // QVariant, which the callers test for.
    QVariant versao(const char* v, const char* campo) {
        return workValue(QStringLiteral("SELECT %1 FROM ORCAMENTOS WHERE NUMERO = 7 AND VERSAO = '%2'")
                             .arg(QLatin1String(campo), QLatin1String(v)));
    }
};

// Follows one window through a refused opening, a first opening with no type kept, an opening with
// a kept type, and a new budget started from a shown one. The order matters, as each part starts
// from the window the previous one left.
TEST_F(OrcamentosFormTest, TheCustomersCommandNeedsItsRightAndOpensANewBudgetOnTheUsersType) {
    grant(kUserId, 30110, QStringLiteral("ACEDE = 0"));
    texts.clear();
    // The result is not looked at: the refusal is judged by its message and by no tab showing.
    correr("OrcamentosCli");
    EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
    EXPECT_FALSE(noSeuSeparador(RegisteredWindow(QStringLiteral("CreateOrcamentosCliForm"))));

    grant(kUserId, 30110, kAllRights);
    ASSERT_TRUE(correr("OrcamentosCli"));
    TOrcamentosCliForm* f = GetOrcamentosCliForm();
    ASSERT_TRUE(f);
    EXPECT_TRUE(noSeuSeparador(f));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("EMISSÃO DE ORÇAMENTOS A CLIENTES"));
    // No type kept for the user: the list's first.
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("OR"));
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
    // Number 1 although budget 7 exists for this year: the number comes from the counter of type,
    // series and year, and the seed has none for this year. A is the first version letter.
    EXPECT_EQ(f->lblNumero->text(), QStringLiteral("1.A"));
    EXPECT_TRUE(f->lblEntidadeNome->text().isEmpty());
    EXPECT_TRUE(f->Tabelas->Master->value("ENTIDADE_ID").isNull());
    EXPECT_EQ(f->lblTituloTotal->text(),
              QStringLiteral("Total em ") + f->Tabelas->Master->value("MOEDA_ID").toString());
    for (const char* legenda :
         {"Tipo de Documento", "Nº do Documento", "Data de Emissão", "Estado", "Série"}) {
        // The captions are looked for by text among the form's labels, wherever they stand, so
        // moving them in the layout does not break the test. A misspelt one does.
        bool achou = false;
        for (QLabel* l : f->findChildren<QLabel*>()) achou |= l->text() == QString::fromUtf8(legenda);
        EXPECT_TRUE(achou) << legenda;
    }

    // The user's last type on a hidden window.
    f->hide();
    {
        // The value is written out and the object gone before Execute looks for the user's type.
        // The section is the same 30110 under which the window's right is granted.
        TMyIniFile ini(dm->GetUserIniFile(kUserId));
        ini.WriteString(QStringLiteral("30110"), QStringLiteral("TipoDoc"), QStringLiteral("ORX"));
        ini.UpdateFile();
    }
    // An empty argument asks for no type in particular, so the kept ORX wins over OR, the first of
    // the list.
    ASSERT_TRUE(f->Execute(QString()));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("ORX"));

    // A new budget after a shown one keeps its works and has no entity.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 7, kAno));
    // Version B is the one shown before because it has both works 20 and customer 12: the first
    // must survive and the second must be cleared.
    f->NovoDocumento();
    EXPECT_TRUE(f->EmInsercao());
    EXPECT_EQ(f->Tabelas->Master->value("OBRA_ID").toInt(), 20);
    EXPECT_TRUE(f->Tabelas->Master->value("ENTIDADE_ID").isNull());
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
}

// A column is open when the user may change it and the type does not forbid it. Price needs
// DOC_PAP = 1 and DOC_NPAP = 0, the discounts DOC_PFD = 1 and DOC_NPFD = 0, while VAT hangs on the
// user's DOC_PAI alone. In the third case the user has all three rights and the type forbids two,
// so only VAT stays open.
TEST_F(OrcamentosFormTest, TheRightsOfTheUserAndTheTypeLockTheLinesPriceVatAndDiscounts) {
    TOrcamentosCliForm* f = clientes();
    ASSERT_TRUE(f);
    struct Caso {
        const char* utilizador;
        const char* tipo;
        bool preco, iva, descontos;
    } casos[] = {
        {"DOC_PAP = 1, DOC_PAI = 1, DOC_PFD = 1", "DOC_NPAP = 0, DOC_NPFD = 0", true, true, true},
        {"DOC_PAP = 0, DOC_PAI = 0, DOC_PFD = 0", "DOC_NPAP = 0, DOC_NPFD = 0", false, false, false},
        {"DOC_PAP = 1, DOC_PAI = 1, DOC_PFD = 1", "DOC_NPAP = 1, DOC_NPFD = 1", false, true, false},
        {"DOC_PAP = 1, DOC_PAI = 0, DOC_PFD = 1", "DOC_NPAP = 0, DOC_NPFD = 0", true, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.utilizador) + " / " + c.tipo);
        exec(dm->MainDatabase(), QStringLiteral("UPDATE USERS SET %1 WHERE USER_ID = %2;")
                                     .arg(QString::fromLatin1(c.utilizador))
                                     .arg(kUserId));
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET %1 WHERE CODIGO = 'OR';")
                 .arg(QString::fromLatin1(c.tipo)));
        // Closed and opened again, the dataset reads the rights just written; left open it would
        // still hold the row fetched earlier.
        f->Tabelas->Users->close();
        f->Tabelas->Users->open();
        // OR is already the current type, so the detour through ORX makes taking it again a real
        // change of type, with its flags as they are now.
        f->SetTipoDoc(QStringLiteral("ORX"), QStringLiteral("A"));
        f->SetTipoDoc(QStringLiteral("OR"), QStringLiteral("A"));
        f->NovoDocumento();
        // The set holds the column names in capitals and QSet compares exactly, so a name in mixed
        // case would seem editable whatever the rights.
        const QSet<QString>& soLeitura = f->LinhasGridView->styleModel()->readOnlyColumns;
        EXPECT_EQ(soLeitura.contains(QStringLiteral("PRECO")), !c.preco);
        EXPECT_EQ(soLeitura.contains(QStringLiteral("IVA")), !c.iva);
        for (const char* d : {"DESCONTO_1", "DESCONTO_2", "DESCONTO_3"})
            EXPECT_EQ(soLeitura.contains(QString::fromLatin1(d)), !c.descontos) << d;
    }
}

// The suppliers' window shares the editor with the customers' one, so what belongs to our own
// costs has to be taken out of it: tabs, the cost details grid, the exchange button and the cost
// columns. The test also checks that what should remain is still there.
TEST_F(OrcamentosFormTest, TheSuppliersWindowOpensOnItsReadyTypeWithoutOurCostsAndClosesWithoutAType) {
    // A supplier type the user may not use: no window.
    exec(QStringLiteral("INSERT INTO TAB_TIPODOC_USERS (CODIGO, USER_ID) VALUES ('ORF', 99);"));
    correr("OrcamentosFor");
    EXPECT_FALSE(noSeuSeparador(RegisteredWindow(QStringLiteral("CreateOrcamentosForForm"))));
    // With a row for user 99 the type was closed to the others; with no rows at all it is open to
    // everybody again.
    exec(QStringLiteral("DELETE FROM TAB_TIPODOC_USERS;"));

    ASSERT_TRUE(correr("OrcamentosFor"));
    TOrcamentosForForm* f = GetOrcamentosForForm();
    ASSERT_TRUE(f);
    EXPECT_TRUE(noSeuSeparador(f));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("REGISTO DE ORÇAMENTOS DE FORNECEDORES"));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("ORF"));
    EXPECT_EQ(f->lblNumero->text(), QStringLiteral("1.A"));
    for (QWidget* t : {f->tsCustosIndirectos, f->tsAnalise, f->tsTextos})
        EXPECT_FALSE(f->pcMain->isTabVisible(f->pcMain->indexOf(t)));
    EXPECT_TRUE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsConteudo)));
    // isHidden and not isVisible: the main window is never shown here, so isVisible would be false
    // for any widget in it and would prove nothing.
    EXPECT_TRUE(f->CustosLinhasGrid->isHidden());
    EXPECT_TRUE(f->btnCambio->isHidden());
    EXPECT_EQ(f->btnRecalcular->text(), QStringLiteral("Recalcular documento"));
    EXPECT_FALSE(f->btnRecalcular->menu());
    // The cost bands, whatever the chooser is asked, stay out of it and hidden.
    kvtest::onModal<QDialog>([](QDialog* d) { d->reject(); });
    // The call stays inside the dialog it opens until that is closed, so the handler that rejects
    // it has to be in place beforehand.
    f->PersonalizarColunas();
    for (const char* c : {"Custo_Directo", "Custo_Total", "K_Base", "Lucro_Per", "C_MATERIAIS", "CT_OUTROS",
                          "CP_MAO_OBRA", "V_MATERIAIS", "VT_OUTROS"}) {
        EXPECT_FALSE(f->LinhasGridView->isColumnVisible(QString::fromLatin1(c))) << c;
        // Being invisible is not enough, as the user could bring the column back through the
        // chooser; it must not be offered there either.
        EXPECT_FALSE(f->LinhasGridView->isColumnCustomizable(QString::fromLatin1(c))) << c;
    }
    // An ordinary column is still offered, which shows that the chooser was narrowed and not
    // switched off.
    EXPECT_TRUE(f->LinhasGridView->isColumnCustomizable(QStringLiteral("Total")));
}

// Setting the field is enough for the name, the window's caption and the currency to follow, with
// no post in between. A found name is shown after a space, which the caption does without; the two
// error texts have no such space. Where the table has no currency, the entity was not usable and
// the currency is not checked.
TEST_F(OrcamentosFormTest, TheEntityBringsItsNameAndCurrencyAndTheWorksItsCustomer) {
    TOrcamentosCliForm* f = clientes();
    FibDataSet* m = f->Tabelas->Master;
    struct Caso {
        int entidade;
        const char* nome;
        const char* legenda;
        const char* moeda;
    } casos[] = {
        {12, " Construções Lda", "EMISSÃO DE ORÇAMENTOS A CLIENTES - Construções Lda", "EUR"},
        {13, " Builders Inc", "EMISSÃO DE ORÇAMENTOS A CLIENTES - Builders Inc", "USD"},
        {999, "ENTIDADE NÃO DEFINIDA OU NÃO ENCONTRADA!",
         "EMISSÃO DE ORÇAMENTOS A CLIENTES - ENTIDADE NÃO DEFINIDA OU NÃO ENCONTRADA!", nullptr},
        {14, "ENTIDADE INACTIVA!", "EMISSÃO DE ORÇAMENTOS A CLIENTES - ENTIDADE INACTIVA!", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entidade);
        m->setValue("ENTIDADE_ID", c.entidade);
        EXPECT_EQ(f->lblEntidadeNome->text(), QString::fromUtf8(c.nome));
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.legenda));
        if (c.moeda) {
            EXPECT_EQ(m->value("MOEDA_ID").toString(), QString::fromLatin1(c.moeda));
            EXPECT_EQ(f->lblTituloTotal->text(), QStringLiteral("Total em ") + QString::fromLatin1(c.moeda));
        }
        if (c.entidade == 13) {
            EXPECT_DOUBLE_EQ(m->value("CAMBIO").toDouble(), 1.25);
        }
    }

    // The works of customer 15 makes him the budget's customer.
    m->setValue("ENTIDADE_ID", 12);
    // The customer was put back to 12 first, so that 15 has to replace a customer already chosen
    // and not merely fill an empty field.
    m->setValue("OBRA_ID", 20);
    EXPECT_EQ(m->value("ENTIDADE_ID").toInt(), 15);
    EXPECT_EQ(f->lblObraNome->text(), QStringLiteral(" Moradia"));
    EXPECT_EQ(f->lblEntidadeNome->text(), QStringLiteral(" Dono da Obra"));

    // "Cliente Genérico" only with the type's DOC_ACG.
    EXPECT_TRUE(f->btnClienteGenerico->isHidden());
    // The flag belongs to the type, so it shows once OR is taken again after the detour through
    // ORX.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_ACG = 1 WHERE CODIGO = 'OR';"));
    f->SetTipoDoc(QStringLiteral("ORX"), QStringLiteral("A"));
    f->SetTipoDoc(QStringLiteral("OR"), QStringLiteral("A"));
    EXPECT_FALSE(f->btnClienteGenerico->isHidden());
}

// The year is part of the key a budget is found by. A new budget may still move to another year
// and takes its number from there; a saved one may not, as it would become another document.
TEST_F(OrcamentosFormTest, TheDateFollowsTheYearsCounterAndAnEditedBudgetKeepsItsYear) {
    TOrcamentosCliForm* f = clientes();
    FibDataSet* m = f->Tabelas->Master;
    ASSERT_TRUE(f->EmInsercao());
    // January of next year moves ANO with it, and the number changes from 1 to the 5 of that
    // year's counter.
    f->deData->setDate(QDate(kAno + 1, 1, 10));
    EXPECT_EQ(m->value("ANO").toInt(), kAno + 1);
    EXPECT_EQ(f->lblNumero->text(), QStringLiteral("5.A"));

    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 7, kAno));
    ASSERT_TRUE(f->EmEdicao());
    const QDate antes = m->value("DATA").toDate();
    texts.clear();
    // The refused date must leave no trace: the message is the only effect, and both DATA and ANO
    // keep what they had.
    f->deData->setDate(QDate(kAno - 1, 6, 1));
    EXPECT_EQ(texts, QStringList{"Não pode alterar a data do documento para um ano diferente!"});
    EXPECT_EQ(m->value("DATA").toDate(), antes);
    EXPECT_EQ(m->value("ANO").toInt(), kAno);
}

// The tree comes from TAB_RUBRICAS, where PARENT_ID hangs 001.01 under 001. Bold goes with the top
// level and not with having children, since 002 has none and is bold too.
TEST_F(OrcamentosFormTest, TheHeadingTreeShowsChaptersInBoldAndWritesTheChosenCode) {
    TOrcamentosCliForm* f = clientes();
    QTreeWidget* t = f->RubricaField->Tree();
    ASSERT_EQ(t->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(t->topLevelItem(i)->font(0).bold()) << i;
    ASSERT_EQ(t->topLevelItem(0)->childCount(), 1);
    EXPECT_FALSE(t->topLevelItem(0)->child(0)->font(0).bold());
    f->RubricaField->Popup();
    t->setCurrentItem(t->topLevelItem(0)->child(0));
    // Closing the popup is what writes the current item to the budget, so the item has to be
    // chosen before this. The field takes the code, not the text.
    f->RubricaField->ClosePopup();
    EXPECT_EQ(f->Tabelas->Master->value("RUBRICA_ID").toString(), QStringLiteral("001.01"));
}

// Starts from version A, which is closed and takes no edits, so the works is written to the
// database at once and not with a save. The three rounds are no right, the right with the answer
// No, and the right with the answer Yes.
TEST_F(OrcamentosFormTest, AWorksChosenOutsideEditingGoesToEveryVersionThatIsNotVoidWithTheChangeRight) {
    TOrcamentosCliForm* f = clientes();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), 7, kAno));
    ASSERT_FALSE(f->EmEdicao());
    EXPECT_TRUE(f->ObraEdit->isEnabled());

    grant(kUserId, 30110, QStringLiteral("ACEDE = 1, ALTERA = 0"));
    texts.clear();
    // The right is checked before the question: the refusal is the single message, and A and B
    // keep what they had.
    f->ObraEscolhida(21);
    EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
    EXPECT_TRUE(versao("A", "OBRA_ID").isNull());
    EXPECT_EQ(versao("B", "OBRA_ID").toInt(), 20);

    grant(kUserId, 30110, kAllRights);
    answer = kv::AnswerNo;
    texts.clear();
    f->ObraEscolhida(21);
    EXPECT_EQ(texts, QStringList{"Quer alterar a obra em todas as versões deste orçamento?"});
    EXPECT_TRUE(versao("A", "OBRA_ID").isNull());

    answer = kv::AnswerYes;
    f->ObraEscolhida(21);
    // A goes from none to 21 and B from 20 to 21, closed or open alike. C is void and keeps its
    // NULL.
    EXPECT_EQ(versao("A", "OBRA_ID").toInt(), 21);
    EXPECT_EQ(versao("B", "OBRA_ID").toInt(), 21);
    EXPECT_TRUE(versao("C", "OBRA_ID").isNull());
    // The form's own record and label follow as well, without showing the budget again.
    EXPECT_EQ(f->Tabelas->Master->value("OBRA_ID").toInt(), 21);
    EXPECT_EQ(f->lblObraNome->text(), QStringLiteral(" Armazém"));
}

// First the mode each version gets from its own state, then a budget or version that is missing,
// and last the row lock by which one session keeps an open version to itself. Version B appears in
// both modes: editable when free, to be looked at when another session has it.
TEST_F(OrcamentosFormTest, AVersionShowsInItsModeAndAnOpenOneHeldElsewhereIsOnlyToBeLookedAt) {
    TOrcamentosCliForm* f = clientes();
    struct Caso {
        const char* versao;
        const char* estado;
        bool editavel;
    } casos[] = {{"B", "ABERTO", true}, {"A", "FECHADO", false}, {"C", "ANULADO", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.versao);
        ASSERT_TRUE(
            f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QString::fromLatin1(c.versao), 7, kAno));
        EXPECT_EQ(f->lblNumero->text(), QStringLiteral("7.") + QString::fromLatin1(c.versao));
        EXPECT_EQ(estado(f), QString::fromLatin1(c.estado));
        EXPECT_EQ(f->EmEdicao(), c.editavel);
        EXPECT_EQ(f->LinhasGridView->readOnly(), !c.editavel);
        EXPECT_EQ(f->CustosDocGrid->readOnly(), !c.editavel);
        EXPECT_EQ(f->SaveButton->isEnabled(), c.editavel);
    }
    // Closed and not awarded: "&Adjudicar"; awarded: "Lançar em Obras". Its line, cost
    // detail and indirect cost are read although nothing takes changes.
    texts.clear();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), 7, kAno));
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(f->Tabelas->MemLinhas->recordCount(), 1);
    EXPECT_EQ(f->Tabelas->MemCustosLinhas->recordCount(), 1);
    EXPECT_EQ(f->Tabelas->MemCustosDoc->recordCount(), 1);
    EXPECT_FALSE(f->SoConsulta());
    EXPECT_TRUE(f->AdjudicarButton->isEnabled());
    EXPECT_FALSE(f->btnSaveToObras->isEnabled());
    // The award is written behind the form's back, so the version has to be shown again for the
    // buttons to swap.
    exec(QStringLiteral("UPDATE ORCAMENTOS SET ADJUDICADO = 1 WHERE ID = 701;"));
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), 7, kAno));
    EXPECT_FALSE(f->AdjudicarButton->isEnabled());
    EXPECT_TRUE(f->btnSaveToObras->isEnabled());

    // The registry's key carries the version.
    TDocKey chave{QStringLiteral("OR"), QStringLiteral("A"), 7, kAno, QStringLiteral("C")};
    EXPECT_TRUE(f->ShowDoc(chave));
    EXPECT_EQ(f->lblNumero->text(), QStringLiteral("7.C"));

    texts.clear();
    // A missing version gives false and a message, even though budget 7 itself exists.
    EXPECT_FALSE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("D"), 7, kAno));
    EXPECT_EQ(texts, QStringList{"O documento que indicou não existe!"});

    // B held by another session: seen at once as in use, nothing takes changes.
    auto outra = dm->AttachWorkDatabaseAgain();
    // A second attachment stands for another user's session. Its transaction does not wait, so a
    // conflict would come back at once instead of hanging the test.
    db::Transaction alheia(*outra, db::TransactionOptions::noWait());
    {
        // Firebird locks the rows of WITH LOCK as they are fetched, hence the next() after
        // execute(). The lock belongs to the transaction and not to the query, so it outlives this
        // block until the rollback.
        db::Query q(alheia, QStringLiteral("SELECT ID FROM ORCAMENTOS WHERE ID = 702 WITH LOCK"));
        q.execute();
        q.next();
    }
    // The count of lock waits is taken before and after. Equal counts prove that the form found
    // the row in use without queueing for it, which would freeze the window for the user.
    const qint64 esperas = kvtest::recordLockWaits(dm->WorkDatabase());
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 7, kAno));
    EXPECT_EQ(kvtest::recordLockWaits(dm->WorkDatabase()), esperas);
    EXPECT_EQ(estado(f), QStringLiteral("!!EM USO!!"));
    EXPECT_FALSE(f->EmEdicao());
    for (kv::ui::TDBGrid* g : {f->LinhasGridView, f->CustosLinhasGrid, f->CustosDocGrid})
        EXPECT_TRUE(g->readOnly());
    EXPECT_TRUE(f->Texto1->isReadOnly());
    EXPECT_FALSE(f->ObraEdit->isEnabled());
    EXPECT_FALSE(f->deData->isEnabled());
    EXPECT_FALSE(f->MasterBinder->editorOf(QStringLiteral("TITULO"))->isEnabled());
    // Lets go of version B, so that the next ShowDoc can take it for editing.
    alheia.rollback();

    // Another version of the same budget is free: this editor holds it alone.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 7, kAno));
    EXPECT_TRUE(f->VersaoBloqueada());
    db::Transaction outraVez(*outra, db::TransactionOptions::noWait());
    db::Query q(outraVez, QStringLiteral("SELECT ID FROM ORCAMENTOS WHERE ID = 702 WITH LOCK"));
    // The lock the editor holds is now seen from the other side. Both calls are inside the check,
    // as the error may come from executing or from fetching the row.
    EXPECT_THROW(
        {
            q.execute();
            q.next();
        },
        db::DbError);
    outraVez.rollback();
}

TEST_F(OrcamentosFormTest, FinancialTotalsOfThreeLinesWithCostDetails) {
    TOrcamentosCliForm* f = clientes();
    ASSERT_TRUE(f->EmInsercao());
    f->Tabelas->Master->setValue("ENTIDADE_ID", 12);
    MemTable* l = f->Tabelas->MemLinhas;
    MemTable* c = f->Tabelas->MemCustosLinhas;
    struct Linha {
        double qtd, kBase, custoUn, custoExtra;
        bool forcar;
        double preco;
    } linhas[] = {{4, 20, 0, 0, false, 0}, {5, 0, 2, 1, false, 0}, {2, 20, 10, 0, true, 50}};
    QVariant primeira;
    for (const Linha& s : linhas) {
        l->append();
        // The line has its number as soon as it is appended; the first one's is kept for the cost
        // details to refer to.
        if (primeira.isNull()) primeira = l->value("Linha");
        l->setValue("Qtd", s.qtd);
        l->setValue("K_Base", s.kBase);
        l->setValue("Custo_Un", s.custoUn);
        l->setValue("Custo_Extra", s.custoExtra);
        l->setValue("ForcarPV", s.forcar);
        l->setValue("Preco", s.preco);
        l->setValue("Iva", 1);
        l->post();
    }
    // With Indexar_Qtd the detail is counted for each unit of its line, without it once for the
    // whole line. Materials are 2 × 5 × 4 = 40, labour 10 × 5 = 50 with no factor 4, and the
    // detail without a type, 1 × 2,5 × 4 = 10, falls under others.
    struct Custo {
        QVariant tipo;
        bool indexar;
        double qtd, preco;
    } custos[] = {{0, true, 2, 5}, {1, false, 10, 5}, {QVariant(), true, 1, 2.5}};
    for (const Custo& s : custos) {
        c->append();
        c->setValue("Ref_linha", primeira);
        if (!s.tipo.isNull()) c->setValue("TIPO_CODIGO", s.tipo);
        c->setValue("Indexar_Qtd", s.indexar);
        c->setValue("Qtd", s.qtd);
        c->setValue("Preco", s.preco);
        c->setValue("Qtd_Linha", 4);
        c->setValue("Iva", 1);
        c->post();
    }
    f->RecalcularDocumento(true);
    f->pcMain->setCurrentWidget(f->tsCabecalho);
    f->pcCabecalho->setCurrentWidget(f->tsFinanceiro);
    const std::pair<const char*, const char*> esperado[] = {
        {"T_LIQUIDO", "235,00"},       {"T_IVA", "54,05"},    {"TOTAL", "289,05"},
        {"T_CUSTO_DIRECTO", "135,00"}, {"T_LUCRO", "100,00"}, {"CT_MATERIAIS", "40,00"},
        {"CT_MAO_OBRA", "50,00"},      {"CT_OUTROS", "10,00"}};
    for (const auto& [campo, valor] : esperado)
        EXPECT_EQ(texto(f, campo), QString::fromLatin1(valor)) << campo;
    // The margin is on the cost and not on the sales: 100 / 135 = 74,07 %.
    EXPECT_EQ(f->lblMargemPercent->text(), QStringLiteral("74,07 %"));

    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        main->resize(1366, 768);
        main->show();
        f->Tabelas->Master->setValue("ENTIDADE_ID", 12);
        f->Tabelas->Master->setValue("TITULO", QStringLiteral("Moradia T3 em Braga"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/orcamento-financeiro.png")));
        f->pcCabecalho->setCurrentWidget(f->tsDiversos);
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/orcamento-cabecalho.png")));
        f->pcMain->setCurrentWidget(f->tsConteudo);
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/orcamento-conteudo.png")));
    }
}

// User 7 works first, then user 8 logs in over the same open window. What belongs to 7 must be
// written out before anything of 8 is read, or 7's files would end up with 8's columns, type and
// font.
TEST_F(OrcamentosFormTest, EachUsersLayoutsTypeAndFontAreWrittenBeforeTheNextUsersAreRead) {
    exec(dm->MainDatabase(),
         QStringLiteral("UPDATE OR INSERT INTO USERS (USER_ID, NOME) VALUES (7, 'ANA') MATCHING (USER_ID);"
                        "UPDATE OR INSERT INTO USERS (USER_ID, NOME) VALUES (8, 'RUI') MATCHING (USER_ID);"));
    for (int u : {7, 8}) grant(u, 30110, kAllRights);
    logIn(7, QStringLiteral("ANA"), false);
    TOrcamentosCliForm* f = clientes(QStringLiteral("ORX"));
    ASSERT_TRUE(f);
    // User 8's own lines layout hides the description and his font is larger.
    f->LinhasGridView->setColumnVisible(QStringLiteral("Descricao"), false);
    // User 8's file is made from the live grid while the description is hidden. The column is
    // shown again right after, so that user 7's layout on screen is unchanged.
    kv::ui::SaveBandedViewToIni(f->LinhasGridView, f->GetGridIniFile(8, QStringLiteral("L")));
    f->LinhasGridView->setColumnVisible(QStringLiteral("Descricao"), true);
    QFont grande = f->LinhasGridView->font();
    grande.setPointSize(17);
    kv::SaveFontToIni(dm->GetUserIniFile(8), QStringLiteral("30110"), grande);

    logIn(8, QStringLiteral("RUI"), false);
    // The login alone leaves the window as it was; this opening is where the checks expect the
    // change of user to have taken place.
    ASSERT_TRUE(f->Execute(QStringLiteral("OR")));
    for (const char* parte : {"L", "CL", "CD"}) {
        const QString ficheiro = f->GetGridIniFile(7, QString::fromLatin1(parte));
        EXPECT_TRUE(ficheiro.endsWith(QStringLiteral("7_ORCLinhasGrid") + QString::fromLatin1(parte) +
                                      QStringLiteral("0.ini")))
            << ficheiro.toStdString();
        EXPECT_TRUE(QFile::exists(ficheiro)) << parte;
    }
    // The type kept for 7 is the ORX he had open, not the OR with which 8 has just opened the
    // window.
    EXPECT_EQ(
        TMyIniFile(dm->GetUserIniFile(7)).ReadString(QStringLiteral("30110"), QStringLiteral("TipoDoc")),
        QStringLiteral("ORX"));
    EXPECT_FALSE(f->LinhasGridView->isColumnVisible(QStringLiteral("Descricao")));
    for (kv::ui::TDBGrid* g : {f->LinhasGridView, f->CustosLinhasGrid, f->CustosDocGrid})
        EXPECT_EQ(g->font().pointSize(), 17) << g->objectName().toStdString();
    // User 7's lines layout kept the description.
    f->LinhasGridView->setColumnVisible(QStringLiteral("Descricao"), false);
    kv::ui::LoadBandedViewFromIni(f->LinhasGridView, f->GetGridIniFile(7, QStringLiteral("L")));
    EXPECT_TRUE(f->LinhasGridView->isColumnVisible(QStringLiteral("Descricao")));
}

// Checks no more than that the picture can be saved, so without a folder to write to it is skipped
// and not passed.
TEST_F(OrcamentosFormTest, ScreenshotOfTheSuppliersWindow) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    main->resize(1366, 768);
    main->show();
    ASSERT_TRUE(correr("OrcamentosFor"));
    TOrcamentosForForm* f = GetOrcamentosForForm();
    f->pcMain->setCurrentWidget(f->tsConteudo);
    // Lets the pending layout and paint events run, so that the picture shows the page just
    // chosen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/orcamento-fornecedor.png")));
}

} // namespace
