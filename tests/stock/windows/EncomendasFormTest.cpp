// The order editors offscreen, opened from the main window's commands on the ready set
// of document types: rights and types, the states, saving and closing with the ordered
// quantities, the checks, posting and taking back, the satisfied marking, the edit lock
// between sessions, each user's settings, notes, and pictures.
#include "CompanyUserFixture.h"
#include "LockWaits.h"
#include "ModalWindows.h"

#include "core/common/engine/MasterDetail.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/ReabrirDocs.h"
#include "documents/engine/DocKind.h"
#include "invoicing/windows/DocConfirmForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/LookupField.h"
#include "stock/windows/EncomendasForm.h"
#include "stock/windows/StockWindows.h"

#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTest>

using namespace kv;

namespace {

// The orders made here take today's date, so they are stored and looked up under this year, both
// in the queries and in ShowDoc.
const int kAnoEnc = QDate::currentDate().year();

// One VAT rate of 23 %, two articles at 2.50 and 4.00, a customer and a supplier; the
// ready set gives the order types ENC and ENF in series A and warehouse 1.
const char* const kDadosEncomendas =
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
    "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente');\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (13, 'F13', 'Fornecedor');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A1', 'Areia', 1, 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A2', 'Brita', 1, 1);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_CUSTO) VALUES ('A1', 2.5, 1);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_CUSTO) VALUES ('A2', 4, 1);\n";

// Each test starts from a freshly prepared company, the user RUI with all rights on both order
// commands, and a main window that has not been shown. The tests drive the editors through
// commands, keys and actions. They judge the result by the messages gathered in texts, titles and
// kinds, by the form's own state, and by queries to the work database. The member answer sets the
// reply given to a question.
struct EncomendasFormTest : CompanyUserFixture {
    // Built on *dm, so it must be gone before the base class takes the data module down; TearDown
    // keeps that order.
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // A function's static is initialised once, so RegisterStock runs once per process however
        // many tests follow. It must come before correr, which finds the commands by their key.
        static const bool registered = (RegisterStock(), true);
        Q_UNUSED(registered);
        // An ASSERT that fails inside openCompany leaves only that function; the macro turns it
        // into a stop of SetUp as well. The procedure comes first in the script, followed by the
        // articles, customers and suppliers.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(
            QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n") + QString::fromUtf8(kDadosEncomendas)));
        logIn(kUserId, QStringLiteral("RUI"), false);
        // 30320 is the right that the EncomendasCli command checks, and also the section name
        // under which the customers' editor keeps its settings in the user's ini file.
        for (int acesso : {30320, 30330}) grant(kUserId, acesso, kAllRights);
        // Drops whatever was shown while opening and logging in, since the tests compare the whole
        // list of messages or expect it empty.
        texts.clear();
        // The series the new orders go into; the queries and ShowDoc ask for series A.
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    void TearDown() override {
        // A wait armed by onModal whose dialog did not come, as when a test stops at an ASSERT,
        // must not outlive the test.
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }

    // False when the key is unknown or when RunCommand reports failure. The null test comes first,
    // because *c is used right after it.
    bool correr(const char* comando, const QString& argumento = {}) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c, argumento);
    }
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
    // nothing. Calling it again after the suppliers' command brings the customers' editor back.
    TEncomendasForm* clientes() {
        EXPECT_TRUE(correr("EncomendasCli"));
        return GetEncomendasCliForm();
    }
    // A NULL from the query also reads as 0, so a 0 alone does not tell an empty table from a sum
    // of zero.
    int contar(const QString& sql) { return workValue(sql).toInt(); }
    QStringList linhas(const QString& sql) {
        QStringList out;
        // A transaction of its own sees what has been committed, so these checks prove what the
        // editor stored and not what it still holds in memory.
        db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, sql);
        q.execute();
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.columnCount(); ++i) r << QString::number(q.value(i).toDouble());
            out << r.join(QLatin1Char('|'));
        }
        return out;
    }
    static QString estado(TEncomendasForm* f) { return f->lblEstado->text(); }

    // The lines (article, quantity) and the entity.
    static void preencher(TEncomendasForm* f, const QVariant& entidade,
                          const QList<QPair<QString, double>>& artigos) {
        // Fills the lines first and then the entity, working on the editor's in-memory lines. It
        // returns nothing so that it can use ASSERT; callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop with it.
        MemTable* l = f->Tabelas->MemLinhas;
        for (const auto& [a, qtd] : artigos) {
            // A new order already stands on an empty line in insert state, and that line takes the
            // first article. With A1 and A2, A1 goes into the offered line without an append; by
            // then the current line has a code, so A2 gets a new one. The second condition covers
            // an order with no line at all.
            if ((l->recordCount() > 0 && !l->value(QStringLiteral("Codigo")).toString().isEmpty()) ||
                (l->state() == DataSetState::Browse && l->recordCount() == 0))
                l->append();
            // Enters the article as the editor does, bringing its price along: A1 arrives on a
            // customers' order with 2.50. The price test below relies on this having run.
            ASSERT_TRUE(f->ProdutoChanged(a, false)) << a.toStdString();
            l->setValue(QStringLiteral("Qtd"), qtd);
            // An article never bought has no purchase price yet.
            if (l->value(QStringLiteral("Preco")).toDouble() == 0) l->setValue(QStringLiteral("Preco"), 2.5);
            l->post();
        }
        f->Tabelas->Master->setValue("ENTIDADE_ID", entidade);
        f->Documento->SetEntidade(entidade);
    }
    // An order of customer 11 closed from the editor, its number.
    int fechada(TEncomendasForm* f, const QList<QPair<QString, double>>& artigos) {
        preencher(f, 11, artigos);
        f->FecharDocumento();
        // The order just closed has the highest number, as the tests number upwards within one
        // series and year. If the closing failed, this gives the number of an earlier order or 0,
        // so callers check the state or compare the numbers.
        return contar(QStringLiteral("SELECT MAX(NUMERO) FROM ENCOMENDAS WHERE TIPO_DOC = 'ENC'"));
    }
};

TEST_F(EncomendasFormTest, EachCommandNeedsItsRightAndOpensOnTheUsersTypeOrTheFirst) {
    // Takes away the access right alone, to see the command refused before any editor is shown.
    grant(kUserId, 30320, QStringLiteral("ACEDE = 0"));
    correr("EncomendasCli");
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    QWidget* w = RegisteredWindow(QStringLiteral("CreateEncomendasCliForm"));
    // Either answer will do: the window was not created at all, or it exists but is not visible.
    EXPECT_TRUE(!w || !w->isVisible());

    grant(kUserId, 30320, kAllRights);
    // The refusal is still in the list and would spoil the check that opening shows nothing.
    texts.clear();
    TEncomendasForm* f = clientes();
    ASSERT_TRUE(f);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("EMISSÃO DE ENCOMENDAS DE CLIENTES"));
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("ENC"));

    // The supplier side opens on the ready set's supplier order type.
    ASSERT_TRUE(correr("EncomendasFor"));
    TEncomendasForm* ff = GetEncomendasForForm();
    EXPECT_EQ(ff->windowTitle(), QString::fromUtf8("EMISSÃO DE ENCOMENDAS A FORNECEDORES"));
    EXPECT_EQ(ff->Documento->TipoDoc(), QStringLiteral("ENF"));
    EXPECT_FALSE(ff->ModoClientes);

    // Hidden and opened without a type: the user's last one.
    exec(QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
                        "VALUES ('ENX', 'OUTRA ENCOMENDA', 4, 0, 1, 1);"));
    // The editor is closed before the ini file is written, so nothing it stores on closing can
    // replace the type written below.
    f->close();
    {
        // The block ends the ini object before the editor reads the same file; UpdateFile writes
        // it out. ENX differs from ENC, the type the first opening chose, so the check below
        // cannot pass by chance.
        TMyIniFile ini(dm->GetUserIniFile(kUserId));
        ini.WriteString(QStringLiteral("30320"), QStringLiteral("TipoDoc"), QStringLiteral("ENX"));
        ini.UpdateFile();
    }
    // The flag is put back because ENX was inserted after the editor had opened its tables.
    f->FilesOpened = false;
    ASSERT_TRUE(f->Execute(QString()));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("ENX"));
}

TEST_F(EncomendasFormTest, ACompanyWithoutOrderTypesGetsNoEmptyEditor) {
    // ENF is the one supplier order type of the ready set, so without it the suppliers' editor has
    // no type to open on. The series rows go first because they refer to the type by its code.
    exec(QStringLiteral("DELETE FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'ENF';\n"
                        "DELETE FROM TAB_TIPODOC WHERE CODIGO = 'ENF';"));
    correr("EncomendasFor");
    // ASSERT, as the next check reads texts[0]; exactly one message also means the refusal is not
    // repeated.
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8("Não existe nenhum tipo de documento de encomendas")))
        << shown();
    QWidget* w = RegisteredWindow(QStringLiteral("CreateEncomendasForForm"));
    EXPECT_TRUE(!w || !w->isVisible());
}

// EnableDoc is called directly with each state, so the table is checked without storing or closing
// an order.
TEST_F(EncomendasFormTest, EachStateEnablesWhatTheTableSays) {
    TEncomendasForm* f = clientes();
    ASSERT_TRUE(f);
    // Guardar, Fechar, Copiar, Ver, grid editing, satisfied, posting, notes, pop-up menu.
    const struct {
        // -1 is a new order, 0 an open one, 1 a closed one and 2 a voided one.
        int estado;
        // One flag may stand for several controls: gravar covers save, close, copy and the import
        // of lines, notas covers the notes and the attachments pages, and menu covers the line
        // command and the grid's pop-up menu. In state 1, for example, nothing can be saved and
        // the grid is read-only, while posting and marking are enabled.
        bool gravar, ver, grelha, satisfeita, lancar, notas, menu;
    } casos[] = {
        {-1, true, false, true, false, false, false, false},
        {0, true, true, true, false, false, true, false},
        {1, false, true, false, true, true, true, true},
        {2, false, true, false, false, false, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.estado);
        f->EnableDoc(c.estado);
        EXPECT_EQ(f->SaveButton->isEnabled(), c.gravar);
        EXPECT_EQ(f->CloseButton->isEnabled(), c.gravar);
        EXPECT_EQ(f->CopyButton->isEnabled(), c.gravar);
        EXPECT_EQ(f->ImportLinhasButton->isEnabled(), c.gravar);
        EXPECT_EQ(f->PreviewButton->isEnabled(), c.ver);
        // The table says whether the grid can be edited and the grid says whether it is read-only,
        // hence the negation.
        EXPECT_EQ(!f->LinhasGridView->readOnly(), c.grelha);
        EXPECT_EQ(f->btnMarcarEncSatisfeita->isEnabled(), c.satisfeita);
        EXPECT_EQ(f->btnSaveToStocks->isEnabled(), c.lancar);
        EXPECT_EQ(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsAnotacoes)), c.notas);
        EXPECT_EQ(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsAnexos)), c.notas);
        EXPECT_EQ(f->btnMarcarLinhaSatisfeita->isEnabled(), c.menu);
        EXPECT_EQ(f->LinhasGridView->contextMenuPolicy() == Qt::CustomContextMenu, c.menu);
    }
}

// One order goes through its whole life in the editor: saved twice under one number, closed, and
// its quantity counted in stock. A second order then shows what DOC_FNA changes after closing.
TEST_F(EncomendasFormTest, F7KeepsTheOrderOpenAndF8ClosesItAndRaisesTheOrderedQuantities) {
    TEncomendasForm* f = clientes();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), 10}}));
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    const QString enc = QStringLiteral(" FROM ENCOMENDAS WHERE TIPO_DOC = 'ENC' AND SERIE = 'A' AND ANO = %1").arg(kAnoEnc);
    // The total is 10 x 2.50 = 25.00 plus 23 % VAT, 5.75, which makes 30.75. State 0 is an open
    // order.
    EXPECT_EQ(linhas(QStringLiteral("SELECT NUMERO, ESTADO, TOTAL") + enc), QStringList{"1|0|30.75"});
    EXPECT_EQ(estado(f), QStringLiteral("ABERTO"));
    EXPECT_TRUE(f->EmEdicao());
    // Saving leaves the order open for further changes, so its lock must be held again afterwards.
    EXPECT_TRUE(f->DocumentoBloqueado());
    // Saved again: the same number.
    f->Tabelas->Master->setValue("OBS1", QStringLiteral("segunda"));
    QTest::keyClick(f, Qt::Key_F7);
    // One row with the same number shows that the second save updated the order instead of adding
    // another.
    EXPECT_EQ(linhas(QStringLiteral("SELECT NUMERO, ESTADO") + enc), QStringList{"1|0"});

    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // F8 on a stored order moves that same row from state 0 to 1, keeping its number and total.
    EXPECT_EQ(linhas(QStringLiteral("SELECT NUMERO, ESTADO, TOTAL") + enc), QStringList{"1|1|30.75"});
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS_MOVIMENTOS WHERE ANULADO = 0")), 1);
    // The ordered quantity is counted in warehouse 1 and again in warehouse 0. A sum over all the
    // warehouses is therefore twice the order, 20 for these 10; the later tests rely on that.
    EXPECT_EQ(linhas(QStringLiteral("SELECT ARMAZEM_ID, QTD_ENC_CLI FROM STOCK_ARMAZENS WHERE CODIGO = 'A1' "
                                    "ORDER BY ARMAZEM_ID")),
              (QStringList{"0|10", "1|10"}));
    EXPECT_TRUE(f->UltimosLancamentos().Completo());
    // Without DOC_FNA a new order follows.
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
    EXPECT_TRUE(f->EmInsercao());

    // With it the closed one stays, read-only.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'ENC';"));
    // The setting was changed straight in the database, so the editor's own copy of the types is
    // read again. Opening does not return to the type in use, hence the locate on ENC.
    f->Tabelas->TiposDoc->close();
    f->Tabelas->TiposDoc->open();
    ASSERT_TRUE(f->Tabelas->TiposDoc->locate(QStringLiteral("CODIGO"), QStringLiteral("ENC")));
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A2"), 1}}));
    f->FecharDocumento();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    // The closed order still on screen is the second of the series, not a new one waiting for its
    // number.
    EXPECT_EQ(f->Tabelas->Master->value("NUMERO").toInt(), 2);
    EXPECT_FALSE(f->Tabelas->Master->isEditing());
    EXPECT_TRUE(f->LinhasGridView->readOnly());
    EXPECT_FALSE(f->SaveButton->isEnabled());
}

// Closing runs checks that saving does not. The same empty order is refused by F8 and accepted by
// F7, and a later order is held back by answering No to the confirmation.
TEST_F(EncomendasFormTest, F8RefusalsAreListedTogetherAndAConfirmationNoLeavesTheOrderUnsaved) {
    TEncomendasForm* f = clientes();
    // Nothing has been entered, so two checks fail at once, the zero total and the missing entity,
    // and both must arrive in a single message.
    QTest::keyClick(f, Qt::Key_F8);
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_EQ(kinds[0], MessageKind::Validation);
    EXPECT_EQ(titles[0], QStringLiteral("Irregularidades no Documento"));
    EXPECT_EQ(texts[0], QString::fromUtf8("Existem as seguintes irregularidades:\n\n"
                                          "- Não pode fazer este documento com valor igual a zero!\n"
                                          "- É necessário indicar uma entidade!"));
    // The refusal comes before anything is written: the table is empty and the order is still in
    // insertion.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS")), 0);
    EXPECT_TRUE(f->EmInsercao());

    // A plain save of the same order passes.
    texts.clear();
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS WHERE ESTADO = 0")), 1);

    // A new order with the confirmation asked: No keeps it unsaved and editable.
    exec(QStringLiteral("UPDATE TAB_GERAL SET DOC_CONFIRMA = 1;"));
    // DOC_CONFIRMA was changed straight in the database, so the editor's copy of the settings is
    // read again.
    f->Tabelas->CfgGeral->close();
    f->Tabelas->CfgGeral->open();
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), 1}}));
    // Armed before the save, because the dialog is modal and GuardarDocumento does not return
    // until it is answered.
    kvtest::onModal<TDocConfirmForm>([](TDocConfirmForm* c) { c->btnNao->click(); });
    f->GuardarDocumento();
    // The 1 is the empty order saved before; the refused one added nothing.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS")), 1);
    EXPECT_TRUE(f->EmInsercao());
    EXPECT_FALSE(f->LinhasGridView->readOnly());
}

TEST_F(EncomendasFormTest, PostingIsCompletedOnceAndCtrlF5TakesItBackOnlyWithTheChangeRight) {
    // The trigger makes every write to the stock rows fail, so the order itself can be closed
    // while its posting cannot. SET TERM is needed because the trigger's body contains semicolons.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'ENC';\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER T_FALHA FOR STOCK_ARMAZENS BEFORE INSERT OR UPDATE AS BEGIN "
                        "EXCEPTION E_SEM_ARMAZEM; END^\n"
                        "SET TERM ; ^\n"));
    TEncomendasForm* f = clientes();
    // The sum covers all the warehouses, so 10 ordered read as 20. COALESCE gives 0 while there
    // are no stock rows.
    const QString encomendado = QStringLiteral("SELECT COALESCE(SUM(QTD_ENC_CLI), 0) FROM STOCK_ARMAZENS");
    // The posting after closing fails: shown, the order closed, "Lançar em Stocks" left.
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), 10}}));
    f->FecharDocumento();
    // Two messages: the error itself, and then what state the order was left in and which command
    // completes it.
    ASSERT_EQ(texts.size(), 2) << shown();
    EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8("Ocorreu um erro ao lançar o documento em stocks.")));
    EXPECT_EQ(texts[1], QString::fromUtf8("O documento ficou fechado, mas falta lançá-lo em stocks.\n"
                                          "Use \"Lançar em Stocks\" para o completar."));
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    EXPECT_FALSE(f->UltimosLancamentos().Completo());
    // The failed posting leaves no quantity behind, although the order stays closed.
    EXPECT_EQ(contar(encomendado), 0);
    EXPECT_TRUE(f->btnSaveToStocks->isEnabled());

    exec(QStringLiteral("DROP TRIGGER T_FALHA;"));
    texts.clear();
    f->btnSaveToStocks->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // 10 in warehouse 0 and 10 in warehouse 1.
    EXPECT_EQ(contar(encomendado), 20);
    f->btnSaveToStocks->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Este documento já está lançado em stocks!")});
    // Still 20 and not 40: a posted order is refused by the command, so its quantities cannot be
    // counted twice.
    EXPECT_EQ(contar(encomendado), 20);

    // Ctrl+F5 asks; without the change right it is refused.
    grant(kUserId, 30320, QStringLiteral("ACEDE = 1, ALTERA = 0"));
    texts.clear();
    QTest::keyClick(f, Qt::Key_F5, Qt::ControlModifier);
    // The question comes before the right is checked, so both texts appear, and the stock is left
    // as it was.
    EXPECT_EQ(texts.join('|'), QString::fromUtf8("Quer remover este documento do movimento de stock?|"
                                                 "Opção não autorizada!"));
    EXPECT_EQ(contar(encomendado), 20);
    grant(kUserId, 30320, kAllRights);
    texts.clear();
    QTest::keyClick(f, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Quer remover este documento do movimento de stock?")});
    // Taking back removes the quantity from both warehouses, from 20 to 0.
    EXPECT_EQ(contar(encomendado), 0);
    // Posted again by hand, once.
    texts.clear();
    f->btnSaveToStocks->trigger();
    EXPECT_EQ(contar(encomendado), 20);

    // On an open order nothing is asked and nothing moves.
    f->NovoDocumento();
    // A second order, saved but not closed. It has no stock movement to take back, and the 20
    // checked at the end belong to the first order alone.
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), 1}}));
    f->GuardarDocumento();
    texts.clear();
    QTest::keyClick(f, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(contar(encomendado), 20);
}

// Another user holds the article's stock rows while the order closes: the posting gives up
// after the lock time-out, and the user reads that the order is closed and what completes it.
TEST_F(EncomendasFormTest, APostingThatWaitedForAnotherUsersLockSaysTheOrderIsClosedAndWhatCompletesIt) {
    // The stock rows must exist beforehand, as the other user can only hold rows that are there.
    exec(QStringLiteral(
        "UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'ENC';\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
        "IS_LOTE, STOCK) VALUES ('A1', 'A1', 0, 0, 0, 0, 0);\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
        "IS_LOTE, STOCK) VALUES ('A1', 'A1', 1, 0, 0, 0, 0);"));
    const int antes = db::defaultLockTimeout();
    // Keeps the wait for the held rows short. It is set before the editor is opened and applies to
    // the whole process, hence the object below that puts it back.
    db::setDefaultLockTimeout(1);
    struct Repor {
        int t;
        // Running in a destructor, this restores the old value also when an ASSERT leaves the test
        // early; otherwise the following tests would run with the short time-out.
        ~Repor() { db::setDefaultLockTimeout(t); }
    } repor{antes};
    TEncomendasForm* f = clientes();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), 10}}));
    // A transaction apart from the editor's. Its update stays uncommitted, which keeps the rows
    // locked until the rollback.
    db::Transaction alheia(db(), db::TransactionOptions::noWait());
    // The value written does not matter and is not kept; the update serves to take the locks.
    db::Query q(alheia, QStringLiteral("UPDATE STOCK_ARMAZENS SET OPERADOR = 'EVA' WHERE ARTIGO_ID = 'A1'"));
    q.execute();
    texts.clear();
    QTest::keyClick(f, Qt::Key_F8);
    // Let go before the checks, as the command triggered further down needs the same rows.
    alheia.rollback();
    // ASSERT, because last() must not be called on an empty list. Only the last message is
    // compared; the text of the lock error before it is left open.
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), QString::fromUtf8("O documento ficou fechado, mas falta lançá-lo em stocks.\n"
                                              "Use \"Lançar em Stocks\" para o completar."))
        << shown();
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    EXPECT_TRUE(f->btnSaveToStocks->isEnabled());
    // Once the other user let go, the command completes it.
    texts.clear();
    f->btnSaveToStocks->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(contar(QStringLiteral("SELECT SUM(QTD_ENC_CLI) FROM STOCK_ARMAZENS WHERE ARTIGO_ID = 'A1'")),
              20);
}

// The lines' band "FINANCEIRO" shows the discounts and the base at first to who may see the
// profit of a customers' order, and never on a suppliers' order.
// The article's sale prices are offered on an order being changed, to who may change prices.
TEST_F(EncomendasFormTest, TheFinancialBandsFirstColumnsAndTheSalePricesList) {
    // The users are kept in the main database, not in the company's work database, so exec is told
    // which one. The right is given before the editor opens.
    exec(dm->MainDatabase(), QStringLiteral("UPDATE USERS SET DOC_LUCRO = 1 WHERE USER_ID = %1;").arg(kUserId));
    TEncomendasForm* f = clientes();
    const struct {
        // With the right, three columns show at first. VIva stays hidden even then, so the right
        // does not simply show the whole band.
        const char* campo;
        bool visivel;
    } colunas[] = {{"VDesco", true}, {"VDescoFinal", true}, {"VIncidencia", true}, {"VIva", false}};
    for (const auto& c : colunas)
        EXPECT_EQ(f->LinhasGridView->isColumnVisible(QString::fromLatin1(c.campo)), c.visivel) << c.campo;
    // A suppliers' order, and who may not see profits, have no such band.
    ASSERT_TRUE(correr("EncomendasFor"));
    // The user still has DOC_LUCRO = 1 here, so it is the suppliers' order that hides the columns
    // and not a missing right.
    for (const auto& c : colunas)
        EXPECT_FALSE(GetEncomendasForForm()->LinhasGridView->isColumnVisible(QString::fromLatin1(c.campo)))
            << c.campo;
    exec(dm->MainDatabase(), QStringLiteral("UPDATE USERS SET DOC_LUCRO = 0 WHERE USER_ID = %1;").arg(kUserId));
    // Running the command again makes the editor take up the changed right, without a new main
    // window.
    f = clientes();
    for (const auto& c : colunas)
        EXPECT_FALSE(f->LinhasGridView->isColumnVisible(QString::fromLatin1(c.campo))) << c.campo;

    exec(dm->MainDatabase(),
         QStringLiteral("UPDATE USERS SET STK_PRECO_VENDA = 1 WHERE USER_ID = %1;").arg(kUserId));
    // Keeps the closed order on screen; otherwise a new one would follow and the "closed" case
    // would look at the wrong order.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'ENC';"));
    const struct {
        const char* what;
        // The value of DOC_PAP. The "closed" case has the same 1 as the first, so there the state
        // of the order alone disables the list.
        int pap;
        bool fechar;
        bool activo;
    } casos[] = {
        {"may change prices", 1, false, true}, {"may not", 0, false, false}, {"closed", 1, true, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.what);
        exec(dm->MainDatabase(),
             QStringLiteral("UPDATE USERS SET DOC_PAP = %1 WHERE USER_ID = %2;").arg(c.pap).arg(kUserId));
        // DOC_PAP has just been changed in the database; the editor's copy of the user must be
        // read again before the new order.
        f->Tabelas->Users->close();
        f->Tabelas->Users->open();
        f->NovoDocumento();
        ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), 1}}));
        ASSERT_TRUE(f->bsiPVPArtigoPopup());
        // Opening the list fills the labels, which gives the closed case something to lose.
        EXPECT_FALSE(f->lblPVPComIva[0]->text().isEmpty());
        if (c.fechar) f->FecharDocumento();
        EXPECT_EQ(f->bsiPVPArtigo->isEnabled(), c.activo);
        // Closing empties the prices already listed, so none are left over from when the order
        // could be changed.
        if (c.fechar) EXPECT_TRUE(f->lblPVPComIva[0]->text().isEmpty());
        // The first two orders are not saved; unmarked as changed, they can be left without a
        // question.
        f->Documento->SetIsModified(false);
    }
}

TEST_F(EncomendasFormTest, TheOrderOrOneLineIsMarkedSatisfiedAndARefusalIsShown) {
    // The marking works on a closed order, so the order must stay on screen after closing.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'ENC';"));
    TEncomendasForm* f = clientes();
    const int primeira = fechada(f, {{QStringLiteral("A1"), 10}});
    ASSERT_EQ(estado(f), QStringLiteral("FECHADO")) << shown();
    f->btnMarcarEncSatisfeita->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    MemTable* l = f->Tabelas->MemLinhas;
    l->first();
    // The lines and the header on screen show the new pending quantities without the order being
    // opened again.
    EXPECT_EQ(l->value(QStringLiteral("Qtd_Pendente")).toDouble(), 0);
    EXPECT_EQ(f->Tabelas->Master->value("QTD_PENDENTE").toDouble(), 0);
    EXPECT_TRUE(f->LinhasGridView->isColumnVisible(QStringLiteral("Qtd_Pendente")));

    // Line 2 of another order: only its pending goes.
    f->NovoDocumento();
    const int segunda = fechada(f, {{QStringLiteral("A1"), 3}, {QStringLiteral("A2"), 4}});
    // fechada returns the highest number, so a second closing that failed would give the first
    // number again.
    ASSERT_NE(primeira, segunda);
    ASSERT_TRUE(l->locate(QStringLiteral("Linha"), 2));
    f->btnMarcarLinhaSatisfeita->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    QStringList pendentes;
    for (l->first(); !l->eof(); l->next())
        pendentes << QString::number(l->value(QStringLiteral("Qtd_Pendente")).toDouble());
    // A1 keeps its 3 and A2 goes from 4 to 0.
    EXPECT_EQ(pendentes, (QStringList{"3", "0"}));

    // The database refuses.
    exec(QStringLiteral("SET TERM ^ ;\n"
                        "ALTER PROCEDURE SET_ENCOMENDA_SATISFEITA (NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3), "
                        "TIPO_DOC VARCHAR(5), USERNAME VARCHAR(30)) RETURNS (RESULTADO SMALLINT) AS "
                        "BEGIN RESULTADO = 0; END^\n"
                        "SET TERM ; ^\n"));
    f->btnMarcarEncSatisfeita->trigger();
    // The procedure now answers 0 for every order, which the editor must show as a failure.
    // value() gives an empty text if there was no message, where indexing an empty list would not
    // be allowed.
    EXPECT_EQ(texts.value(texts.size() - 1), QString::fromUtf8("A Operação não foi bem sucedida!"));
}

// The lock is checked from both sides: another transaction cannot take an order open in the
// editor, and the editor shows as read-only one held elsewhere.
TEST_F(EncomendasFormTest, AnOrderOpenInAnotherSessionIsReadOnlyAtOnceAndF7DoesNotWaitOnItsOwnLock) {
    TEncomendasForm* f = clientes();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), 2}}));
    f->GuardarDocumento();
    ASSERT_TRUE(f->DocumentoBloqueado()) << shown();
    const int id = contar(QStringLiteral("SELECT ID FROM ENCOMENDAS"));
    // Tries to take the order's lock from a second session. It returns the open transaction, which
    // holds the lock for as long as it lives, or null when the row is already held.
    auto bloquearNaOutra = [&]() -> std::unique_ptr<db::Transaction> {
        // noWait makes a conflict fail at once instead of waiting for the editor to let go.
        auto tr = std::make_unique<db::Transaction>(db(), db::TransactionOptions::noWait());
        try {
            db::Query q(*tr, QStringLiteral("SELECT ID FROM ENCOMENDAS WHERE ID = :ID WITH LOCK"));
            q.setParam(QStringLiteral("ID"), id);
            q.execute();
            // WITH LOCK takes the lock as the row is fetched, so running the query without next()
            // might lock nothing.
            q.next();
            return tr;
        } catch (const db::DbError&) {
            tr->rollback();
            return nullptr;
        }
    };
    EXPECT_FALSE(bloquearNaOutra());
    // F7 saves at once, holding it again after.
    f->Tabelas->Master->setValue("OBS1", QStringLiteral("guardado"));
    // The count of waits for a record lock, taken before and after the save. An unchanged count
    // shows that the save did not run into the lock the editor itself holds.
    const qint64 esperas = kvtest::recordLockWaits(dm->WorkDatabase());
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_EQ(kvtest::recordLockWaits(dm->WorkDatabase()), esperas);
    EXPECT_EQ(workValue(QStringLiteral("SELECT OBS1 FROM ENCOMENDAS")).toString(), QStringLiteral("guardado"));
    EXPECT_TRUE(f->DocumentoBloqueado());

    // Held elsewhere: "!!EM USO!!" read-only at once.
    f->NovoDocumento();
    auto alheio = bloquearNaOutra();
    // Getting the lock also proves that the new order started just before released the first one.
    ASSERT_TRUE(alheio);
    // The order is shown although it cannot be locked, and it comes up read-only straight away,
    // without waiting for the other session.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("ENC"), QStringLiteral("A"), 1, kAnoEnc));
    EXPECT_EQ(estado(f), QStringLiteral("!!EM USO!!"));
    EXPECT_FALSE(f->EmEdicao());
    EXPECT_TRUE(f->LinhasGridView->readOnly());
    EXPECT_FALSE(f->SaveButton->isEnabled());
    alheio->rollback();
}

// A closed, a voided and a held order may only be looked at: typed into, their header
// takes nothing and the order is not put in edit; F7 and F8 store nothing, leave the state
// and the ordered quantities as they were and say why.
TEST_F(EncomendasFormTest, AClosedVoidedOrHeldOrderTakesNoTypingAndF7AndF8SayWhy) {
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'ENC';"));
    // The window is shown because the test types into a box, which needs a visible widget that can
    // take the focus.
    main->resize(1366, 768);
    main->show();
    TEncomendasForm* f = clientes();
    // 1 closed, 2 closed and voided, 3 open (held by another session when shown).
    for (int n = 1; n <= 3; ++n) {
        // The first order uses the new one the editor opened on; the others need a new one each.
        if (n > 1) f->NovoDocumento();
        ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), 10}}));
        f->Tabelas->Master->setValue("REFERENCIA", QStringLiteral("R%1").arg(n));
        if (n < 3)
            f->FecharDocumento();
        else
            f->GuardarDocumento();
        // A refused save or closing stops here, where its own message is still in the list.
        ASSERT_TRUE(texts.isEmpty()) << shown();
    }
    // Leaves order 3, which the editor was holding, so that the other session can lock it below.
    f->NovoDocumento();
    // Voids order 2 outside the editor, so the editor meets it already voided when it shows it.
    ASSERT_EQ(ReabrirAnularDocumento(*dm, {QStringLiteral("ENC"), 2, kAnoEnc, QStringLiteral("A")},
                                     TAccaoReabertura::Anular),
              TResultadoReabertura::Feito);
    const int id3 = contar(QStringLiteral("SELECT ID FROM ENCOMENDAS WHERE NUMERO = 3"));
    db::Transaction alheia(db(), db::TransactionOptions::noWait());
    {
        db::Query q(alheia, QStringLiteral("SELECT ID FROM ENCOMENDAS WHERE ID = :ID WITH LOCK"));
        q.setParam(QStringLiteral("ID"), id3);
        q.execute();
        // The fetch is what takes the lock; alheia keeps it through all three cases, until the
        // rollback at the end.
        q.next();
    }
    // The state, the reference, the live movements and what the orders count in stock.
    auto retrato = [&](int n) {
        // Joins four values in one text, so a single comparison covers them all. It is taken
        // before and after the keys, so the figures themselves need not be known. Matching the
        // movements by number is enough, as the orders share type, series and year.
        return workValue(QStringLiteral("SELECT E.ESTADO || '|' || E.REFERENCIA || '|' || (SELECT COUNT(*) FROM "
                                        "ENCOMENDAS_MOVIMENTOS M WHERE M.NUMERO = E.NUMERO AND M.ANULADO = 0) "
                                        "|| '|' || (SELECT CAST(SUM(QTD_ENC_CLI) AS INTEGER) FROM STOCK_ARMAZENS) "
                                        "FROM ENCOMENDAS E WHERE E.TIPO_DOC = 'ENC' AND E.NUMERO = :N"),
                         {{"N", n}})
            .toString();
    };
    const struct {
        int numero;
        const char* estado;
        const char* razao;
    } casos[] = {
        {1, "FECHADO", "O documento está fechado: não pode ser guardado nem fechado de novo."},
        {2, "ANULADO", "O documento está anulado: não pode ser guardado nem fechado."},
        {3, "!!EM USO!!",
         "O documento está em uso noutra janela ou por outro utilizador: só pode ser consultado."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.estado);
        ASSERT_TRUE(f->ShowDoc(QStringLiteral("ENC"), QStringLiteral("A"), c.numero, kAnoEnc));
        ASSERT_EQ(estado(f), QString::fromLatin1(c.estado));
        const QString antes = retrato(c.numero);
        // The reference box sits on the second page of the header, which must be in front for the
        // box to take the focus.
        f->pcMain->setCurrentWidget(f->tsCabecalho);
        f->pcMain_Header->setCurrentIndex(1);
        auto* referencia = qobject_cast<QLineEdit*>(f->MasterBinder->editorOf(QStringLiteral("REFERENCIA")));
        ASSERT_TRUE(referencia);
        referencia->setFocus();
        texts.clear();
        // Letters that got through would make "R1XY" of "R1", and could put the order in edit.
        QTest::keyClicks(referencia, QStringLiteral("XY"));
        EXPECT_EQ(referencia->text(), QStringLiteral("R%1").arg(c.numero));
        EXPECT_FALSE(f->Tabelas->Master->isEditing());
        EXPECT_FALSE(f->HasUnsavedChanges());
        for (Qt::Key k : {Qt::Key_F7, Qt::Key_F8}) {
            texts.clear();
            // The key goes to the box and not to the form, so it must work from wherever the user
            // is typing.
            QTest::keyClick(referencia, k);
            EXPECT_EQ(texts, QStringList{QString::fromUtf8(c.razao)}) << k;
            EXPECT_EQ(estado(f), QString::fromLatin1(c.estado));
            // The state, reference, live movements and stock quantities are all as they were
            // before the key was pressed.
            EXPECT_EQ(retrato(c.numero), antes);
        }
    }
    alheia.rollback();
}

// Each of the four moves asks before it drops what was typed in an open order: No stays
// on the order with the typing, Yes shows the other order as stored.
TEST_F(EncomendasFormTest, TheMovesAskBeforeDroppingWhatWasTypedAndNoKeepsIt) {
    TEncomendasForm* f = clientes();
    for (int n = 1; n <= 2; ++n) {
        if (n > 1) f->NovoDocumento();
        ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), n}}));
        f->Tabelas->Master->setValue("REFERENCIA", QStringLiteral("R%1").arg(n));
        // Saved and not closed, so both orders can still be typed into when they are shown again.
        f->GuardarDocumento();
    }
    auto* referencia = qobject_cast<QLineEdit*>(f->MasterBinder->editorOf(QStringLiteral("REFERENCIA")));
    ASSERT_TRUE(referencia);
    const struct {
        const char* nome;
        // A pointer to the member, so that one loop can trigger each of the four actions on the
        // form.
        QAction* TEncomendasForm::*botao;
        // The order each move starts from and the one it must reach. First and previous start at
        // 2, next and last at 1, so each move has somewhere to go.
        int de, para;
    } casos[] = {
        {"Primeiro", &TEncomendasForm::PrimeiroLargeButton, 2, 1},
        {"Anterior", &TEncomendasForm::AnteriorLargeButton, 2, 1},
        {"Próximo", &TEncomendasForm::ProximoLargeButton, 1, 2},
        {"Último", &TEncomendasForm::UltimoLargeButton, 1, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The case before left the editor on another order; this brings back the starting one as
        // stored, in edit and with nothing typed.
        ASSERT_TRUE(f->ShowDoc(QStringLiteral("ENC"), QStringLiteral("A"), c.de, kAnoEnc));
        ASSERT_TRUE(f->EmEdicao());
        referencia->setFocus();
        // Adds to the stored text, so "R2" becomes "R2X", which tells the typed value from the
        // stored one.
        QTest::keyClicks(referencia, QStringLiteral("X"));
        texts.clear();
        answer = kv::AnswerNo;
        (f->*c.botao)->trigger();
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("Quer sair e perder as alterações?")});
        // After No the editor is still on the starting order with the typing in its box, so the
        // same move can be tried again.
        EXPECT_EQ(f->Tabelas->Master->value("NUMERO").toInt(), c.de);
        EXPECT_EQ(referencia->text(), QStringLiteral("R%1X").arg(c.de));
        EXPECT_TRUE(f->HasUnsavedChanges());
        answer = kv::AnswerYes;
        (f->*c.botao)->trigger();
        EXPECT_EQ(f->Tabelas->Master->value("NUMERO").toInt(), c.para);
        // After Yes the box shows the other order's stored reference, without the X.
        EXPECT_EQ(referencia->text(), QStringLiteral("R%1").arg(c.para));
        EXPECT_FALSE(f->HasUnsavedChanges());
        // Nothing typed: nothing asked.
        texts.clear();
        (f->*c.botao)->trigger();
        // The same move is triggered again with the editor already at that end. Nothing is
        // pending, so there is no question.
        EXPECT_TRUE(texts.isEmpty()) << shown();
    }
    // None of the typed X reached the database. The inner query puts the orders by number before
    // LIST joins them.
    EXPECT_EQ(workValue(QStringLiteral("SELECT LIST(REFERENCIA, ',') FROM (SELECT REFERENCIA FROM ENCOMENDAS "
                                       "ORDER BY NUMERO)"))
                  .toString(),
              QStringLiteral("R1,R2"));
}

// A new order offers its first line after every change of its header (the entity typed in
// its box, another type chosen); "Guardar Linha" keeps what is being typed in the line's
// cell, and "Inserir Linha" appends while a header's value is being typed.
TEST_F(EncomendasFormTest, TheFirstLineStaysThroughTheHeaderAndTheLineCommandsKeepWhatIsTyped) {
    exec(QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
                        "VALUES ('ENX', 'OUTRA ENCOMENDA', 4, 0, 1, 1);"));
    main->resize(1366, 768);
    main->show();
    TEncomendasForm* f = clientes();
    MemTable* l = f->Tabelas->MemLinhas;
    // Runs the event loop several times, as work queued by one event may itself queue more.
    auto esperar = [] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    // The starting point of the test: a new order already offers a line to type in.
    ASSERT_EQ(l->state(), DataSetState::Insert);
    auto* entidade = f->findChild<QLineEdit*>(QStringLiteral("edEntidade"));
    ASSERT_TRUE(entidade);
    entidade->setFocus();
    QTest::keyClicks(entidade, QStringLiteral("11"));
    // Enter completes the entry; until then the 11 is just text in the box.
    QTest::keyClick(entidade, Qt::Key_Return);
    esperar();
    ASSERT_EQ(f->Tabelas->Master->value("ENTIDADE_ID").toInt(), 11) << shown();
    EXPECT_EQ(l->state(), DataSetState::Insert);
    // Still one offered line, neither lost nor doubled by the change of entity.
    EXPECT_EQ(f->LinhasGridView->view()->model()->rowCount(), 1);
    const int enx = f->TipoDocComboBox->findData(QStringLiteral("ENX"));
    ASSERT_GE(enx, 0);
    f->TipoDocComboBox->setCurrentIndex(enx);
    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    emit f->TipoDocComboBox->activated(enx);
    esperar();
    ASSERT_EQ(f->Documento->TipoDoc(), QStringLiteral("ENX"));
    EXPECT_EQ(l->state(), DataSetState::Insert);

    // Typed in the line's cell, kept by "Guardar Linha".
    QTableView* v = f->LinhasGridView->view();
    f->LinhasGridView->focusField(QStringLiteral("Descricao"));
    // Opens the cell's editor. The text set below stays in that editor and is not yet in the
    // line's data.
    v->edit(v->currentIndex());
    ASSERT_TRUE(f->LinhasGridView->currentEditor());
    f->LinhasGridView->setEditingText(QStringLiteral("Areia fina"));
    ASSERT_TRUE(f->DataSetPost1->isEnabled());
    f->DataSetPost1->trigger();
    esperar();
    // Browse means the line was posted; the checks below show that the cell's text went with it
    // and that no other line was added.
    EXPECT_EQ(l->state(), DataSetState::Browse);
    ASSERT_EQ(l->recordCount(), 1);
    EXPECT_EQ(l->value("Descricao").toString(), QStringLiteral("Areia fina"));

    // A reference being typed in the header: "Inserir Linha" writes it and appends.
    f->pcMain->setCurrentWidget(f->tsCabecalho);
    f->pcMain_Header->setCurrentIndex(1);
    auto* referencia = qobject_cast<QLineEdit*>(f->MasterBinder->editorOf(QStringLiteral("REFERENCIA")));
    ASSERT_TRUE(referencia);
    referencia->setFocus();
    QTest::keyClicks(referencia, QStringLiteral("OBRA 7"));
    ASSERT_TRUE(f->DataSetInsert1->isEnabled());
    // Triggering an action does not move the focus, so the reference is still being typed at this
    // moment and the command itself has to write it to the order.
    f->DataSetInsert1->trigger();
    esperar();
    EXPECT_EQ(l->state(), DataSetState::Insert);
    EXPECT_EQ(f->Tabelas->Master->value("REFERENCIA").toString(), QStringLiteral("OBRA 7"));
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(EncomendasFormTest, EachUsersSettingsAreKeptAndTheProfitColumnsNeedTheRight) {
    TEncomendasForm* f = clientes();
    ASSERT_TRUE(f);
    exec(dm->MainDatabase(),
         QStringLiteral("INSERT INTO USERS (USER_ID, NOME, CHAVE, GRUPO, ACESSO_TOTAL, DOC_LUCRO) "
                        "VALUES (51, 'EVA', '', 1, 0, 0);"));
    // A layout of the second user that shows the profit.
    f->LinhasGridView->setColumnVisible(QStringLiteral("Lucro_Valor"), true);
    // Stores a layout that shows the profit as the settings of user 51, who has no right to it, to
    // see that the right outweighs a stored layout.
    kv::ui::SaveTableViewToIni(f->LinhasGridView, f->GetGridIniFile(51));
    EXPECT_TRUE(f->GetGridIniFile(kUserId).endsWith(QStringLiteral("_ENCLinhasGrid0.ini")));
    QFont letra = f->LinhasGridView->font();
    // A size that marks the first user's font, to be found in that user's file and not on the
    // second user's screen.
    letra.setPointSize(15);
    f->LinhasGridView->setFont(letra);

    logIn(51, QStringLiteral("EVA"), false);
    grant(51, 30320, kAllRights);
    // The editor stays open while the user changes; this call must store the first user's settings
    // and load the second's.
    ASSERT_TRUE(f->Execute(QStringLiteral("ENC")));
    // The first user's settings were written before the second's were read.
    EXPECT_EQ(TMyIniFile(dm->GetUserIniFile(kUserId)).ReadString(QStringLiteral("30320"), QStringLiteral("TipoDoc")),
              QStringLiteral("ENC"));
    QFont guardada;
    kv::LoadFontFromIni(dm->GetUserIniFile(kUserId), QStringLiteral("30320"), guardada);
    EXPECT_EQ(guardada.pointSize(), 15);
    EXPECT_TRUE(QFile::exists(f->GetGridIniFile(kUserId)));
    // The font of the first user must not carry over to the next one.
    EXPECT_NE(f->LinhasGridView->font().pointSize(), 15);
    // Lucro_Valor was visible in the stored layout and must be hidden all the same, together with
    // the other cost and profit columns.
    for (const char* c : {"Custo_Un", "Custo_Total", "Lucro_Valor", "Lucro_Per"})
        EXPECT_FALSE(f->LinhasGridView->isColumnVisible(QString::fromLatin1(c))) << c;
}

TEST_F(EncomendasFormTest, NotesNeedAStoredOrderAndTheRights) {
    TEncomendasForm* f = clientes();
    ASSERT_TRUE(f);
    // A new order: the pages are hidden and the link refuses.
    EXPECT_FALSE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsAnotacoes)));
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), 1}}));
    // The page is hidden on a new order, so the link to the notes is made active by hand to reach
    // the refusal.
    f->Tabelas->LigacaoNotas->SetActive(true);
    texts.clear();
    f->NotasActions->action(kv::ui::TDataSetActions::Insert)->trigger();
    EXPECT_EQ(texts.value(0), QStringLiteral("Guarde o documento primeiro!!")) << shown();

    f->GuardarDocumento();
    // Saving makes the notes page available; opening it is what must leave the notes' data set
    // active.
    f->pcMain->setCurrentWidget(f->tsAnotacoes);
    FibDataSet* notas = f->Tabelas->Notas;
    ASSERT_TRUE(notas->active());
    notas->append();
    notas->setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Ligar ao cliente"));
    notas->post();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS_NOTAS")), 1);
    // The order is held again after the note's own write.
    QTest::qWait(20);
    EXPECT_TRUE(f->DocumentoBloqueado());

    answer = kv::AnswerNo;
    texts.clear();
    f->NotasActions->action(kv::ui::TDataSetActions::Delete)->trigger();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer mesmo eliminar este registo?")});
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS_NOTAS")), 1);

    grant(kUserId, 30320, QStringLiteral("ACEDE = 1, ALTERA = 0"));
    texts.clear();
    // A refused edit may leave by way of Abort. It is caught so that the checks can look at the
    // state and the message.
    try {
        notas->edit();
    } catch (const kv::Abort&) {
    }
    EXPECT_FALSE(notas->isEditing());
    EXPECT_EQ(texts.join('|'), QString::fromUtf8("Opção não autorizada!"));
}

TEST_F(EncomendasFormTest, TheHeaderShowsTheStatisticsTheCompanysCaptionsAndClearsItsPlaces) {
    // The setup runs before the editor is opened, so the caption and the place are there when it
    // reads its tables.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'ENC';\n"
                        "UPDATE TAB_GERAL SET E_USER1C = 'Obra do cliente';\n"
                        "INSERT INTO TAB_LOCAIS (ID, DESIGNACAO) VALUES (1, 'ESTALEIRO');"));
    TEncomendasForm* f = clientes();
    auto* caixa = f->findChild<QGroupBox*>(QStringLiteral("gbUSER1C"));
    ASSERT_TRUE(caixa);
    EXPECT_EQ(caixa->title(), QStringLiteral("Obra do cliente"));
    // No caption was given for this field, so the box falls back on the field's own name.
    EXPECT_EQ(f->findChild<QGroupBox*>(QStringLiteral("gbUSER2C"))->title(), QStringLiteral("USER2C"));

    // "X" empties a place while the order is edited.
    FibDataSet* m = f->Tabelas->Master;
    m->setValue("LOCAL_CARGA", QStringLiteral("ESTALEIRO"));
    auto* carga = f->findChild<TLookupField*>(QStringLiteral("lfLOCAL_CARGA"));
    ASSERT_TRUE(carga);
    carga->Clear();
    // The place becomes NULL and not an empty text.
    EXPECT_TRUE(m->value("LOCAL_CARGA").isNull());

    // The delivery address typed is stored and shown again.
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), 10}}));
    f->meMoradaEntrega->setPlainText(QStringLiteral("Rua da Obra, 1\n1000-001  -  Lisboa"));
    f->FecharDocumento();
    // The situation and the marking below need the closed order still on screen, which DOC_FNA = 1
    // gives.
    ASSERT_EQ(estado(f), QStringLiteral("FECHADO")) << shown();
    EXPECT_EQ(workValue(QStringLiteral("SELECT MORADA_ENTREGA FROM ENCOMENDAS")).toString(),
              QStringLiteral("Rua da Obra, 1\n1000-001  -  Lisboa"));
    EXPECT_EQ(f->lblSituacao->text(), QStringLiteral("Nada satisfeito"));
    f->btnMarcarEncSatisfeita->trigger();
    // Marking the order brings the label up to date without showing the order again.
    EXPECT_EQ(f->lblSituacao->text(), QStringLiteral("Totalmente satisfeito"));
    f->NovoDocumento();
    // The address must not be carried over from the last order; the ShowDoc below then brings it
    // back from the database.
    EXPECT_TRUE(f->meMoradaEntrega->toPlainText().isEmpty());
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("ENC"), QStringLiteral("A"), 1, kAnoEnc));
    EXPECT_EQ(f->meMoradaEntrega->toPlainText(), QStringLiteral("Rua da Obra, 1\n1000-001  -  Lisboa"));
}

TEST_F(EncomendasFormTest, TheEntityWorksPaymentConditionAndWarehouseReactInTheHeader) {
    exec(QStringLiteral("UPDATE CLIENTES SET NIF = '123456789', MORADA = 'Rua A', CODPOSTAL = '1000-001', "
                        "LOCALIDADE = 'Lisboa' WHERE ID = 11;\n"
                        "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (12, 'C12', 'Dono da obra');\n"
                        "INSERT INTO CLIENTES (ID, PK, NOME, INACTIVO) VALUES (14, 'C14', 'Antigo', 1);\n"
                        "INSERT INTO OBRAS (ID, NOME, CLIENTE_ID) VALUES (7, 'Moradia', 12);\n"
                        "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Obra');\n"
                        "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, DESCONTO_VENDA, DESCONTO_COMPRA) "
                        "VALUES (3, '30 dias', 3, 5);"));
    TEncomendasForm* f = clientes();
    FibDataSet* m = f->Tabelas->Master;
    const QString titulo = QString::fromUtf8("EMISSÃO DE ENCOMENDAS DE CLIENTES - ");
    const struct {
        QVariant id;
        // The entity left in the header, where null means the value was refused and emptied. 999
        // does not exist and 14 is inactive. 11 comes last because the checks below read that
        // customer's details.
        QVariant fica;
        QString legenda;
    } casos[] = {
        {999, QVariant(), QString::fromUtf8("ENTIDADE NÃO DEFINIDA OU NÃO ENCONTRADA!")},
        {14, QVariant(), QStringLiteral("ENTIDADE INACTIVA!")},
        {11, 11, QStringLiteral("Cliente")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id.toString().toStdString());
        m->setValue("ENTIDADE_ID", c.id);
        EXPECT_EQ(m->value("ENTIDADE_ID").isNull(), c.fica.isNull());
        EXPECT_EQ(f->windowTitle(), titulo + c.legenda);
        EXPECT_EQ(f->lblEntidadeNome->text().trimmed(), c.legenda);
    }
    EXPECT_TRUE(f->meDadosEntidade->toPlainText().endsWith(QStringLiteral("\nNIF: 123456789")))
        << f->meDadosEntidade->toPlainText().toStdString();
    EXPECT_EQ(m->value("MOEDA_ID").toString().trimmed(), QStringLiteral("EUR"));

    // The works' customer on a customer order; the payment condition's sale discount.
    m->setValue("OBRA_ID", 7);
    // The works 7 belongs to customer 12, which replaces the 11 entered before.
    EXPECT_EQ(m->value("ENTIDADE_ID").toInt(), 12);
    m->setValue("COND_PAG_ID", 3);
    // 3 is the condition's sale discount; its purchase discount is 5, so a mix-up would show.
    EXPECT_EQ(m->value("DESCONTO_FINANCEIRO").toDouble(), 3);

    // The header warehouse moves the lines.
    ASSERT_NO_FATAL_FAILURE(preencher(f, 12, {{QStringLiteral("A1"), 1}, {QStringLiteral("A2"), 1}}));
    // Both lines were entered before the change and must follow the header to warehouse 2.
    m->setValue("ARMAZEM_ID", 2);
    QStringList armazens;
    MemTable* l = f->Tabelas->MemLinhas;
    for (l->first(); !l->eof(); l->next()) armazens << l->value(QStringLiteral("Armazem")).toString();
    EXPECT_EQ(armazens, (QStringList{"2", "2"}));

    // On a supplier order the works leaves the entity and the purchase discount applies.
    ASSERT_TRUE(correr("EncomendasFor"));
    TEncomendasForm* ff = GetEncomendasForForm();
    FibDataSet* mf = ff->Tabelas->Master;
    mf->setValue("ENTIDADE_ID", 13);
    mf->setValue("OBRA_ID", 7);
    // The works belongs to a customer, so on a suppliers' order it must leave supplier 13 in
    // place.
    EXPECT_EQ(mf->value("ENTIDADE_ID").toInt(), 13);
    mf->setValue("COND_PAG_ID", 3);
    EXPECT_EQ(mf->value("DESCONTO_FINANCEIRO").toDouble(), 5);
}

TEST_F(EncomendasFormTest, TheRubricTreeTheKeysMovesTheCurrencyTheDeliveryAddressAndEnterInADiscount) {
    // The currencies are in the general database, not the company's. The currency itself has a
    // rate of 0, so 1.5 can only come from the dated rates, where the latest one is five days old.
    exec(sys.general(), QStringLiteral("INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) VALUES ('USD', 'DOLAR', 0);\n"
                                       "INSERT INTO CAMBIOS (ID, MOEDA_ID, DATA, CAMBIO) VALUES (1, 'USD', "
                                       "CURRENT_DATE - 5, 1.5);\n"));
    exec(QStringLiteral(
        "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01', 'Estrutura', 'Estrutura');\n"
        "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01.01', 'Betão', 'Estrutura - Betão');\n"
        "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('02', 'Acabamentos', 'Acabamentos');\n"
        "INSERT INTO CLIENTES (ID, PK, NOME, MOEDA_ID) VALUES (15, 'C15', 'Cliente dólar', 'USD');\n"
        "INSERT INTO CLIENTES_MORADAS (ID, PARENT_PK, DESIGNACAO, MORADA, CODPOSTAL, LOCALIDADE, DISTRITO, PAIS) "
        "VALUES (1, 'C11', 'Sede', 'Rua B', '1000-001', 'Lisboa', 'Lisboa', 'PT');\n"
        "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, DIAS) VALUES (31, '30 dias', 30);\n"
        "UPDATE TAB_TIPODOC SET DOC_ADV = 1 WHERE CODIGO = 'ENC';"));
    TEncomendasForm* f = clientes();
    FibDataSet* m = f->Tabelas->Master;

    // The rubric: a tree, first levels in bold; the node chosen is the code, "X" empties it.
    auto* rubrica = f->findChild<TTreePopupField*>(QStringLiteral("RubricaField"));
    ASSERT_TRUE(rubrica);
    QTreeWidget* arvore = rubrica->Tree();
    // Three rubrics give two first-level nodes, because 01.01 goes under 01.
    ASSERT_EQ(arvore->topLevelItemCount(), 2);
    EXPECT_TRUE(arvore->topLevelItem(0)->font(0).bold());
    ASSERT_EQ(arvore->topLevelItem(0)->childCount(), 1);
    EXPECT_FALSE(arvore->topLevelItem(0)->child(0)->font(0).bold());
    // The choice is written to the order's header, which must be in edit to take it.
    if (!m->isEditing()) m->edit();
    rubrica->Popup();
    arvore->setCurrentItem(arvore->topLevelItem(0)->child(0));
    // Closing the list takes the current node: the header gets the code, and the box shows the
    // rubric's full text.
    rubrica->ClosePopup();
    EXPECT_EQ(m->value("RUBRICA_ID").toString(), QStringLiteral("01.01"));
    EXPECT_EQ(rubrica->Box()->text(), QString::fromUtf8("Estrutura - Betão"));
    f->findChild<QToolButton*>(QStringLiteral("btnLimparRubrica"))->click();
    EXPECT_TRUE(m->value("RUBRICA_ID").isNull());
    EXPECT_TRUE(rubrica->Box()->text().isEmpty());

    // The moves beside the entity's key: first, last, previous (the customers 11, 15 and 16 in order).
    exec(QStringLiteral("INSERT INTO CLIENTES (ID, PK, NOME) VALUES (16, 'C16', 'Outro');"));
    // Button 0 goes to the first customer, 1 to the previous, 2 to the next and 3 to the last.
    // From the last, 16, two steps back give 15 and 11, and one step forward gives 15 again. The
    // lowest number is asked of the database, as the company may have other customers.
    const struct {
        int botao;
        int fica;
    } moves[] = {{0, workValue(QStringLiteral("SELECT MIN(ID) FROM CLIENTES")).toInt()}, {3, 16}, {1, 15}, {1, 11}, {2, 15}};
    for (const auto& mv : moves) {
        SCOPED_TRACE(mv.botao);
        auto* b = f->findChild<QToolButton*>(QStringLiteral("EntidadeFieldNavegar%1").arg(mv.botao));
        ASSERT_TRUE(b);
        b->click();
        EXPECT_EQ(m->value("ENTIDADE_ID").toInt(), mv.fica);
    }

    // The entity's currency at the date's rate, and back to the company's.
    m->setValue("ENTIDADE_ID", 15);
    // Customer 15 has a currency of his own; customer 11 has none and brings the company's EUR
    // back.
    EXPECT_EQ(m->value("MOEDA_ID").toString().trimmed(), QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(m->value("CAMBIO").toDouble(), 1.5);
    EXPECT_EQ(f->lblTituloTotal->text(), QStringLiteral("Total em USD:"));
    m->setValue("ENTIDADE_ID", 11);
    EXPECT_EQ(m->value("MOEDA_ID").toString().trimmed(), QStringLiteral("EUR"));

    // A type that asks for it takes the due date from the payment condition.
    m->setValue("COND_PAG_ID", 31);
    // DOC_ADV = 1 is set for this type, and condition 31 counts 30 days from the order's date.
    EXPECT_EQ(m->value("DATA_VENCIMENTO").toDate(), m->value("DATA").toDate().addDays(30));

    // One of the entity's delivery addresses, stored and shown again; its "X" empties both.
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), 10}}));
    f->lcbMoradasEntrega->setValue(1);
    f->MoradaEntregaChanged();
    // The address is put together line by line, with the country's code PT shown as its name. The
    // second Lisboa is the district.
    EXPECT_EQ(f->meMoradaEntrega->toPlainText().toStdString(), "Rua B\n1000-001  -  Lisboa\nLisboa\nPortugal");
    f->btnLimparMorada->click();
    EXPECT_TRUE(f->meMoradaEntrega->toPlainText().isEmpty());
    EXPECT_TRUE(m->value("MORADA_ENTREGA").isNull());
    // The choice in the list is emptied as well, so the same address can be chosen again just
    // below.
    EXPECT_TRUE(f->lcbMoradasEntrega->value().isNull());
    f->lcbMoradasEntrega->setValue(1);
    f->MoradaEntregaChanged();

    // Enter in a discount recalculates every line completely (a stale total is put right).
    MemTable* l = f->Tabelas->MemLinhas;
    l->first();
    // The correct total, kept to compare with after each recalculation.
    const double total = l->value(QStringLiteral("Total")).toDouble();
    ASSERT_GT(total, 0);
    l->edit();
    l->setValue(QStringLiteral("Total"), 999.0);
    l->post();
    // Each box is tried with the wrong total put back first. The discounts themselves do not
    // change, so Enter must recalculate even without a new value.
    for (const char* campo : {"DESCONTO_FINAL", "DESCONTO_FINANCEIRO", "DESCONTO_COMERCIAL"}) {
        SCOPED_TRACE(campo);
        l->edit();
        l->setValue(QStringLiteral("Total"), 999.0);
        l->post();
        auto* caixa = qobject_cast<QLineEdit*>(f->MasterBinder->editorOf(QString::fromLatin1(campo)));
        ASSERT_TRUE(caixa);
        QTest::keyClick(caixa, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(l->value(QStringLiteral("Total")).toDouble(), total);
    }

    f->FecharDocumento();
    ASSERT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS WHERE ESTADO = 1")), 1) << shown();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("ENC"), QStringLiteral("A"), 1, kAnoEnc));
    // The address chosen the second time was stored with the order and is shown again from the
    // database.
    EXPECT_EQ(f->meMoradaEntrega->toPlainText().toStdString(), "Rua B\n1000-001  -  Lisboa\nLisboa\nPortugal");
}

TEST_F(EncomendasFormTest, ABlockedCustomerAccountOnlyWarnsAndASupplierNever) {
    exec(QStringLiteral("INSERT INTO CLIENTES (ID, PK, NOME, CC_BLOQUEADA) VALUES (15, 'C15', 'Bloqueado', 1);\n"
                        "UPDATE FORNECEDORES SET CC_BLOQUEADA = 1 WHERE ID = 13;"));
    TEncomendasForm* f = clientes();
    texts.clear();
    // Blocking the account does not refuse the customer: one message is shown and the entity stays
    // in the header.
    f->Tabelas->Master->setValue("ENTIDADE_ID", 15);
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_EQ(titles[0], QString::fromUtf8("Informação"));
    EXPECT_TRUE(texts[0].contains(QString::fromUtf8("- O cliente indicado tem a conta corrente bloqueada!")))
        << shown();
    EXPECT_EQ(f->Tabelas->Master->value("ENTIDADE_ID").toInt(), 15);

    ASSERT_TRUE(correr("EncomendasFor"));
    texts.clear();
    // Supplier 13 has the same flag set, so the silence comes from the suppliers' side and not
    // from the data.
    GetEncomendasForForm()->Tabelas->Master->setValue("ENTIDADE_ID", 13);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(EncomendasFormTest, AnOpenOrderKeepsItsYearAndANewOneFollowsTheCounterOfItsDate) {
    TEncomendasForm* f = clientes();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), 1}}));
    f->GuardarDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("ABERTO")) << shown();
    texts.clear();
    // The stored order already has its number in this year's count, so a date in another year is
    // refused and the old one stays.
    f->deData->setDate(QDate(kAnoEnc - 1, 6, 1));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Não pode alterar a data do documento para um ano diferente!")});
    EXPECT_EQ(f->Tabelas->Master->value("DATA").toDate().year(), kAnoEnc);

    f->NovoDocumento();
    texts.clear();
    f->deData->setDate(QDate(kAnoEnc + 1, 1, 2));
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(f->Tabelas->Master->value("ANO").toInt(), kAnoEnc + 1);
    // The year of the new date has no orders yet, so the number is 1, although this year's number
    // 1 is already taken.
    EXPECT_EQ(f->Tabelas->Master->value("NUMERO").toInt(), 1);
}

// Pictures of a new customer order and a closed supplier order.
TEST_F(EncomendasFormTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Without a target folder the test is reported as skipped, not as passed, so ordinary runs
    // write no pictures.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    main->resize(1366, 768);
    main->show();
    TEncomendasForm* f = clientes();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {{QStringLiteral("A1"), 10}, {QStringLiteral("A2"), 3}}));
    // Gives the event loop time to lay out and paint the window before it is pictured.
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/encomenda-cliente-nova.png"));

    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'ENF';"));
    ASSERT_TRUE(correr("EncomendasFor"));
    TEncomendasForm* ff = GetEncomendasForForm();
    ASSERT_NO_FATAL_FAILURE(preencher(ff, 13, {{QStringLiteral("A1"), 10}, {QStringLiteral("A2"), 3}}));
    ff->FecharDocumento();
    // DOC_FNA was set before the suppliers' editor first opened, so the closed order stays on
    // screen for both pictures.
    EXPECT_EQ(estado(ff), QStringLiteral("FECHADO")) << shown();
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/encomenda-fornecedor-fechada.png"));
    ff->pcMain->setCurrentWidget(ff->tsCabecalho);
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/encomenda-fornecedor-cabecalho.png"));
}

} // namespace
