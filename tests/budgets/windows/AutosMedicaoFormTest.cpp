// The measurement report editor offscreen: its two windows opened from the main window's
// commands (or not), the type it opens on, a report shown in each state with what it
// allows, one held by another session, the stored figures shown as stored, notes and
// attachments after the first save, each user's layout and last type, a report opened
// from the registry, and closing with changes.
#include "AutosMedicaoFixture.h"
#include "ModalWindows.h"

#include "budgets/engine/AutosMedicao.h"
#include "budgets/windows/AutosMedicaoForm.h"
#include "budgets/windows/BudgetsWindows.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/PageControl.h"

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace kv;

namespace {

using AutosMedicaoFormTest = autos_medicao_teste::AutosMedicaoFixture;

// Each command is run twice, first with the access right taken away and then with it given back,
// so the same user sees both the refusal and the window. The last part leaves the right in place
// and takes away the report types instead.
TEST_F(AutosMedicaoFormTest, EachCommandNeedsItsRightAndOpensItsWindowOnTheSidesType) {
    struct Caso {
        const char* comando;
        int acesso;
        const char* titulo;
        const char* separador;
        const char* tipo;
    } casos[] = {
        {"AutosMedicaoCli", kAcessoMedicoesCli, "EMISSÃO DE AUTOS DE MEDIÇÃO DE CLIENTES", "Autos Medição/Clientes",
         "AUT"},
        {"AutosMedicaoFor", kAcessoMedicoesFor, "REGISTO DE AUTOS DE MEDIÇÃO DE FORNECEDORES",
         "Autos Medição/Fornecedores", "AUF"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        const QString chave = c.acesso == kAcessoMedicoesCli ? QStringLiteral("CreateAutosMedicaoCliForm")
                                                             : QStringLiteral("CreateAutosMedicaoForForm");
        grant(kUserId, c.acesso, QStringLiteral("ACEDE = 0"));
        texts.clear();
        correr(c.comando);
        EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
        // On a refusal the window may not exist yet. RegisteredWindow's result goes straight to
        // noSeuSeparador, which accepts null, so both "not created" and "created but hidden" pass.
        EXPECT_FALSE(noSeuSeparador(RegisteredWindow(chave)));

        grant(kUserId, c.acesso, kAllRights);
        ASSERT_TRUE(correr(c.comando));
        auto* f = qobject_cast<TAutosMedicaoForm*>(RegisteredWindow(chave));
        ASSERT_TRUE(f);
        QString titulo;
        EXPECT_TRUE(noSeuSeparador(f, &titulo));
        EXPECT_EQ(titulo, QString::fromUtf8(c.separador));
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(f->Documento->TipoDoc(), QString::fromLatin1(c.tipo));
        EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
        // Closing hides the page again. The client window made here still counts at the end of the
        // test, where its page must stay hidden after the command is run without a usable type.
        f->close();
    }

    // A user who may use no client report type: nothing opens and nothing is said.
    exec(QStringLiteral("INSERT INTO TAB_TIPODOC_USERS (CODIGO, USER_ID) VALUES ('AUT', 99);"
                        "INSERT INTO TAB_TIPODOC_USERS (CODIGO, USER_ID) VALUES ('AUX', 99);"));
    // Both client types now belong to user 99, so the user logged in has none left. Unlike a
    // missing right, this gives no message, which is why the texts are cleared first and expected
    // to stay empty.
    texts.clear();
    correr("AutosMedicaoCli");
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_FALSE(noSeuSeparador(RegisteredWindow(QStringLiteral("CreateAutosMedicaoCliForm"))));
}

// Execute with an empty type has three outcomes, taken in turn: a visible window keeps its report,
// a hidden one starts a new report of the type stored for the user, and with nothing stored it
// takes the first type of the list.
TEST_F(AutosMedicaoFormTest, ExecuteWithoutATypeKeepsTheShownReportOrTakesTheUsersLastType) {
    TAutosMedicaoCliForm* f = clientes();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), 2, ano));
    ASSERT_TRUE(f->Execute(QString()));
    EXPECT_EQ(f->lblNumero->text(), QStringLiteral("2"));
    EXPECT_EQ(estado(f), QStringLiteral("ABERTO"));

    // Hidden: the user's last type, written when the window closed.
    f->SetTipoDoc(QStringLiteral("AUX"), QStringLiteral("A"));
    // Closing is what writes the type: the window was on AUX, so AUX is expected in section 30210
    // of the user's ini file, and the next Execute must read it back.
    f->close();
    ASSERT_TRUE(f->isHidden());
    EXPECT_EQ(TMyIniFile(dm->GetUserIniFile(kUserId)).ReadString(QStringLiteral("30210"), QStringLiteral("TipoDoc")),
              QStringLiteral("AUX"));
    ASSERT_TRUE(f->Execute(QString()));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("AUX"));
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));

    // None kept: the list's first.
    f->close();
    {
        // The value is emptied and written out with UpdateFile, and the ini object ends with this
        // block, before Execute reads the same file through an object of its own.
        TMyIniFile ini(dm->GetUserIniFile(kUserId));
        ini.WriteString(QStringLiteral("30210"), QStringLiteral("TipoDoc"), QString());
        ini.UpdateFile();
    }
    ASSERT_TRUE(f->Execute(QString()));
    EXPECT_EQ(f->Documento->TipoDoc(), f->Tabelas->TiposDoc->value("CODIGO").toString().trimmed());
}

// One window goes through all the states in the table's order, so each row also checks that the
// controls left by the row before are set again. The order matters for the last row: the blocked
// report is shown right after the void one, and its expected values rest on that.
TEST_F(AutosMedicaoFormTest, EachStateShowsItsCaptionAndAllowsWhatItShould) {
    TAutosMedicaoCliForm* f = clientes();
    ASSERT_TRUE(f);
    struct Caso {
        int numero; // 0: a new report
        const char* estado;
        // The flags stand for groups of controls: editavel for save, close, copy, the lines and
        // the choice of budget; ver for the preview; notas for the notes and attachments tabs;
        // noOrcamento and emObras for the two posting buttons, expected for the closed report
        // alone.
        bool editavel, ver, notas, noOrcamento, emObras;
    } casos[] = {
        {0, "NOVO", true, false, false, false, false},     {2, "ABERTO", true, true, true, false, false},
        {1, "FECHADO", false, true, true, true, true},     {3, "ANULADO", false, true, true, false, false},
        {4, "BLOQUEADO", false, true, true, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.estado);
        if (c.numero == 0)
            f->NovoDocumento();
        else
            ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), c.numero, ano));
        EXPECT_EQ(estado(f), QString::fromLatin1(c.estado));
        // Blocked keeps the controls of what was shown before it (a void report here).
        for (QAction* a : {f->SaveButton, f->CloseButton, f->CopyButton})
            EXPECT_EQ(a->isEnabled(), c.editavel) << a->text().toStdString();
        EXPECT_EQ(f->PreviewButton->isEnabled(), c.ver);
        EXPECT_EQ(separador(f, f->tsAnotacoes), c.notas);
        EXPECT_EQ(separador(f, f->tsAnexos), c.notas);
        EXPECT_EQ(f->LinhasGridView->readOnly(), !c.editavel);
        EXPECT_EQ(f->Tabelas->MemLinhas->readOnly(), !c.editavel);
        EXPECT_EQ(f->btnSeleccionarOrcamento->isEnabled(), c.editavel);
        EXPECT_EQ(f->btnSaveToStocks->isEnabled(), c.noOrcamento);
        EXPECT_EQ(f->btnSaveToObras->isEnabled(), c.emObras);
    }
    EXPECT_EQ(f->btnSaveToStocks->text(), QString::fromUtf8("Lançar no Orçamento"));
    // Neither visible nor enabled: a single true on either side of the || fails the check.
    EXPECT_FALSE(f->btnSaveToCC->isVisible() || f->btnSaveToCC->isEnabled());
    EXPECT_FALSE(f->btnSaveToBancos->isVisible() || f->btnSaveToBancos->isEnabled());
}

// The lock is tested from both sides. First the other session holds report 2 and the editor may
// only show it; then the report is free, the editor takes it, and the other session's attempt must
// fail.
TEST_F(AutosMedicaoFormTest, AnOpenReportHeldByAnotherSessionIsOnlyLookedAt) {
    TAutosMedicaoCliForm* f = clientes();
    ASSERT_TRUE(f);
    auto outra = dm->AttachWorkDatabaseAgain();
    // A second attachment gives a real rival session. With noWait a lock conflict ends in an error
    // at once, where a waiting transaction would hang the test, since both sessions run on this
    // one thread.
    db::Transaction alheia(*outra, db::TransactionOptions::noWait());
    {
        // The lock belongs to the transaction, not to the query: q ends with this block and the
        // row stays locked until alheia is rolled back. WITH LOCK locks a row as it is fetched,
        // hence the next() after execute().
        db::Query q(alheia, QStringLiteral("SELECT ID FROM MEDICOES WHERE TIPO_DOC = 'AUT' AND NUMERO = 2 WITH LOCK"));
        q.execute();
        q.next();
    }
    // A report in use still loads, so ShowDoc succeeds; the caption and the disabled controls are
    // what tell it apart from an open one.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), 2, ano));
    EXPECT_EQ(estado(f), QStringLiteral("!!EM USO!!"));
    EXPECT_FALSE(f->EmEdicao());
    EXPECT_TRUE(f->LinhasGridView->readOnly());
    EXPECT_TRUE(f->Tabelas->MemLinhas->readOnly());
    EXPECT_FALSE(f->deData->isEnabled());
    EXPECT_FALSE(f->btnSeleccionarOrcamento->isEnabled());
    EXPECT_FALSE(f->SaveButton->isEnabled());
    texts.clear();
    // The save key is tried as well as the button, because a disabled button alone would not prove
    // that the keyboard path is refused.
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_EQ(texts, QStringList{"O documento está em uso noutra janela ou por outro utilizador: só pode ser "
                                 "consultado."});
    alheia.rollback();

    // Free again: held here, in edit; the other session cannot take it.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), 2, ano));
    EXPECT_EQ(estado(f), QStringLiteral("ABERTO"));
    // The editor keeps its lock for as long as it shows the open report, which the failing query
    // below confirms from outside.
    EXPECT_TRUE(f->DocumentoBloqueado());
    db::Transaction outraVez(*outra, db::TransactionOptions::noWait());
    db::Query q(outraVez, QStringLiteral("SELECT ID FROM MEDICOES WHERE TIPO_DOC = 'AUT' AND NUMERO = 2 WITH LOCK"));
    EXPECT_THROW(
        {
            q.execute();
            q.next();
        },
        db::DbError);
    outraVez.rollback();
}

// The stored row is deliberately inconsistent, so figures worked out again on loading would show
// up as a difference.
TEST_F(AutosMedicaoFormTest, AStoredReportIsShownWithItsStoredFiguresAndHeader) {
    TAutosMedicaoCliForm* f = clientes();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), 2, ano));
    MemTable* l = f->Tabelas->MemLinhas;
    ASSERT_EQ(l->recordCount(), 1);
    // 10 - 2 would be 8: the stored 7 is what is shown.
    const std::pair<const char*, double> figuras[] = {
        {"SALDO_ANT_QTD", 10}, {"Medicao_Qtd", 2},  {"Medicao_Valor", 200}, {"Medicao_Percent", 20},
        {"SALDO_DEP_QTD", 7},  {"SALDO_DEP_VALOR", 800}, {"ACUM_ANT_QTD", 0},   {"ACUM_DEP_QTD", 3}};
    // The accumulated quantity is a second such figure: 0 before plus 2 measured would give 2, but
    // 3 is stored and 3 must be shown. The others agree with each other, as 2 of 10 is 20 %.
    for (const auto& [campo, valor] : figuras) EXPECT_DOUBLE_EQ(l->value(campo).toDouble(), valor) << campo;
    // Loading sets many fields, yet must not leave the report marked as changed, or closing it
    // untouched would ask about losing changes.
    EXPECT_FALSE(f->Documento->IsModified());
    EXPECT_EQ(f->LinhasGridView->bandCaption(QStringLiteral("Medicao_Qtd")), QString::fromUtf8("AUTO Nº 2"));
    EXPECT_EQ(f->LinhasGridView->bandCaption(QStringLiteral("SALDO_ANT_QTD")), QStringLiteral("SALDO ANTERIOR"));
    EXPECT_EQ(f->LinhasGridView->bandCaption(QStringLiteral("ACUM_DEP_QTD")), QStringLiteral("ACUMULADO POSTERIOR"));
    EXPECT_EQ(f->lblSeriePainel->text(), QString::fromUtf8("Série: A"));
    EXPECT_EQ(f->lblEntidadeNome->text(), QString::fromUtf8("Construções Lda"));
    EXPECT_EQ(f->lblObraNome->text(), QString::fromUtf8("Escola Básica"));
    EXPECT_EQ(f->lblNumeroAuto->text(), QStringLiteral("2"));
    EXPECT_EQ(f->lblOrcNumero->text(), QStringLiteral("5"));
    EXPECT_EQ(f->lblOrcVersao->text(), QStringLiteral("B"));
    EXPECT_EQ(f->lblTotal->text(), QStringLiteral("200,00"));

    // The registry's key (what a measurement list's row gives) shows it here; a missing
    // one is said.
    EXPECT_TRUE(f->ShowDoc(TDocKey{QStringLiteral("AUT"), QStringLiteral("A"), 1, ano, QString()}));
    EXPECT_EQ(f->lblNumero->text(), QStringLiteral("1"));
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    texts.clear();
    // A key with no report returns false as well as giving the message, so a caller can tell that
    // nothing was loaded.
    EXPECT_FALSE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), 77, ano));
    EXPECT_EQ(texts, QStringList{"O documento que indicou não existe!"});
}

// The order follows the report's life: a new report has no notes tab, the first save brings both
// tabs, and then the rights on the client window decide what may be done to a note.
TEST_F(AutosMedicaoFormTest, NotesAndAttachmentsComeWithTheFirstSaveAndTheirRights) {
    TAutosMedicaoCliForm* f = clientes();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->EmInsercao());
    EXPECT_FALSE(separador(f, f->tsAnotacoes));
    texts.clear();
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(estado(f), QStringLiteral("ABERTO"));
    EXPECT_TRUE(separador(f, f->tsAnotacoes));
    EXPECT_TRUE(separador(f, f->tsAnexos));
    // Read after the save, so that the count below looks for notes under the number the report was
    // stored with.
    const int numero = f->Tabelas->Master->value("NUMERO").toInt();

    // Just the right to create is withdrawn. Access stays, so the notes can still be opened, and
    // the refusal must come from the insert action itself.
    grant(kUserId, kAcessoMedicoesCli, QStringLiteral("ACEDE = 1, CRIA = 0, ALTERA = 1, ELIMINA = 1"));
    f->pcMain->setCurrentWidget(f->tsAnotacoes);
    FibDataSet* notas = f->Tabelas->Notas;
    ASSERT_TRUE(notas->active());
    texts.clear();
    f->NotasActions->action(kv::ui::TDataSetActions::Insert)->trigger();
    EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
    EXPECT_FALSE(notas->isEditing());

    grant(kUserId, kAcessoMedicoesCli, kAllRights);
    // This note is added through the dataset and not the action, to have a stored row for the
    // delete below; the count of 1 shows that post wrote it to the database.
    notas->append();
    notas->setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Medido em obra"));
    notas->post();
    const QString contar =
        QStringLiteral("SELECT COUNT(*) FROM MEDICOES_NOTAS WHERE DOC_TIPO_DOC = 'AUT' AND DOC_NUMERO = %1").arg(numero);
    EXPECT_EQ(workValue(contar).toInt(), 1);
    // Answering No must leave the row, so the count is still 1 after the delete action has asked.
    answer = kv::AnswerNo;
    texts.clear();
    f->NotasActions->action(kv::ui::TDataSetActions::Delete)->trigger();
    EXPECT_EQ(texts, QStringList{"Quer mesmo eliminar este registo?"});
    EXPECT_EQ(workValue(contar).toInt(), 1);
    // The note's write gave the report's lock back.
    EXPECT_TRUE(f->DocumentoBloqueado());
}

// User 7 leaves the window open on AUX and user 8 then runs Execute on it. That call has to store
// what belongs to user 7 before it loads user 8's layout, otherwise one user's columns would end
// up in the other's file.
TEST_F(AutosMedicaoFormTest, EachUsersLayoutAndTypeAreWrittenBeforeTheNextUsersAreRead) {
    exec(dm->MainDatabase(),
         QStringLiteral("UPDATE OR INSERT INTO USERS (USER_ID, NOME) VALUES (7, 'ANA') MATCHING (USER_ID);"
                        "UPDATE OR INSERT INTO USERS (USER_ID, NOME) VALUES (8, 'RUI') MATCHING (USER_ID);"));
    for (int u : {7, 8}) grant(u, kAcessoMedicoesCli, kAllRights);
    logIn(7, QStringLiteral("ANA"), false);
    TAutosMedicaoCliForm* f = clientes(QStringLiteral("AUX"));
    ASSERT_TRUE(f);
    // User 8's own layout hides the description.
    f->LinhasGridView->setColumnVisible(QStringLiteral("Descricao"), false);
    // User 8's file is prepared while user 7 is still logged in, by naming the user in
    // GetGridIniFile. The column is shown again on the next line, so finding it hidden later
    // proves that the file was read.
    kv::ui::SaveTableViewToIni(f->LinhasGridView, f->GetGridIniFile(8));
    f->LinhasGridView->setColumnVisible(QStringLiteral("Descricao"), true);

    logIn(8, QStringLiteral("RUI"), false);
    ASSERT_TRUE(f->Execute(QStringLiteral("AUT")));
    const QString ficheiro = f->GetGridIniFile(7);
    EXPECT_TRUE(ficheiro.endsWith(QStringLiteral("7_AMLinhasGrid0.ini"))) << ficheiro.toStdString();
    EXPECT_TRUE(QFile::exists(ficheiro));
    // The window is already on AUT for user 8, so AUX here shows that user 7's type was taken
    // before the switch.
    EXPECT_EQ(TMyIniFile(dm->GetUserIniFile(7)).ReadString(QStringLiteral("30210"), QStringLiteral("TipoDoc")),
              QStringLiteral("AUX"));
    EXPECT_FALSE(f->LinhasGridView->isColumnVisible(QStringLiteral("Descricao")));
    // The supplier window keeps its own file.
    ASSERT_TRUE(correr("AutosMedicaoFor"));
    // The file name joins the user's number, AMLinhasGrid and a digit for the side, 0 for
    // customers and 1 for suppliers, so user 8 has 8_AMLinhasGrid1.ini here and the two windows do
    // not overwrite each other.
    EXPECT_TRUE(EnsureAutosMedicaoForForm()->GetGridIniFile(8).endsWith(QStringLiteral("8_AMLinhasGrid1.ini")));
}

// The same change meets both answers: No leaves the page open with the report still in edit, and
// Yes hides the page and drops the change, which the query on the stored row confirms.
TEST_F(AutosMedicaoFormTest, ClosingWithChangesAsksAndNoKeepsTheWindow) {
    TAutosMedicaoCliForm* f = clientes();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), 2, ano));
    f->Tabelas->Master->setValue("REFERENCIA", QStringLiteral("Fase 2"));
    answer = kv::AnswerNo;
    texts.clear();
    f->FecharJanela();
    EXPECT_EQ(texts, QStringList{"Quer sair e perder as alterações?"});
    EXPECT_TRUE(noSeuSeparador(f));
    EXPECT_TRUE(f->EmEdicao());
    answer = kv::AnswerYes;
    f->FecharJanela();
    EXPECT_FALSE(noSeuSeparador(f));
    // Nothing of the dropped change was stored.
    EXPECT_TRUE(workValue(QStringLiteral("SELECT REFERENCIA FROM MEDICOES WHERE TIPO_DOC = 'AUT' AND NUMERO = 2"))
                    .isNull());
}

// Runs when KV_SCREENSHOT_DIR names a folder and is skipped otherwise. It checks that the two
// pictures could be saved, not what they look like.
TEST_F(AutosMedicaoFormTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    main->resize(1366, 768);
    main->show();
    TAutosMedicaoCliForm* f = clientes();
    ASSERT_TRUE(f);
    f->pcMain->setCurrentWidget(f->tsCabecalho);
    // The pending layout and paint events are handled before the grab, so the picture shows the
    // page just chosen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/auto-cliente-novo.png")));
    ASSERT_TRUE(correr("AutosMedicaoFor"));
    TAutosMedicaoForForm* g = EnsureAutosMedicaoForForm();
    ASSERT_TRUE(g->ShowDoc(QStringLiteral("AUF"), QStringLiteral("A"), 1, ano));
    g->pcMain->setCurrentWidget(g->tsConteudo);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/auto-fornecedor-fechado.png")));
}

} // namespace
