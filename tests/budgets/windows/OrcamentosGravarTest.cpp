// The budget editor's saves, closes and print-outs offscreen: F7 keeps the version
// open, F8 closes it (checked first), a failed save keeps what was typed, the print-outs
// save first and reach the report module with the version in the key, and leaving with
// changes asks.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "budgets/windows/BudgetsWindows.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/EmailComposer.h"
#include "core/shell/windows/MainDlg.h"
#include "invoicing/windows/DocConfirmForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/report/RichText.h"
#include "platform/ui/DBGrid.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

using namespace kv;

namespace {

// Read once when the program starts, so the seeded budgets, the counter queries and the ShowDoc
// call all use the same year.
const int kAnoGravar = QDate::currentDate().year();

// The ready types, a VAT rate, customer 12 with an address, works 20 and the open
// version B of budget 7 (A closed before it).
QString EmpresaGravar() {
    // The single arg() fills both %1 places with the year. Both seeded rows carry number 7, which
    // is why the tests leave it out with NUMERO <> 7 and expect the first budget they store to be
    // number 1. Row 701 is version A with ESTADO 1; row 702 is version B with ESTADO 0, the one
    // the print test closes.
    return QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                          "DELETE FROM TAB_IVAS;\n"
                          "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, "
                          "'Normal', 23, 0, 0);\n"
                          "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
                          "INSERT INTO CLIENTES (ID, NOME, EMAIL) VALUES (12, 'Construções Lda', "
                          "'obras@construcoes.pt');\n"
                          "INSERT INTO OBRAS (ID, NOME) VALUES (20, 'Moradia');\n"
                          "INSERT INTO ORCAMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
                          "ENTIDADE_ID, "
                          "ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO, TOTAL) "
                          "VALUES (701, 'OR', 'A', %1, 7, 'A', CURRENT_DATE, 0, 12, 1, 1, 0, 0, 10);\n"
                          "INSERT INTO ORCAMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
                          "ENTIDADE_ID, "
                          "OBRA_ID, ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO, TOTAL) "
                          "VALUES (702, 'OR', 'A', %1, 7, 'B', CURRENT_DATE, 0, 12, 20, 0, 0, 0, 0, 10);\n")
        .arg(kAnoGravar);
}

// One call that reached the fake report handlers. accao tells which handler took it; copias stays
// 0 for "ver", whose handler stores no copy count.
struct Pedido {
    QString accao;
    TDocKey chave;
    QString formulario;
    int copias = 0;
    int tipo = 0;
};

struct OrcamentosGravarTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    // The handlers that were in place before the test, as returned by Install, so TearDown can put
    // them back.
    DocPrintService::Handlers antes;
    QList<Pedido> pedidos;
    QList<TEmailRequest> emails;
    // The path the fake PDF handler returns. No file is written there; a test empties it to stand
    // for a PDF that was not generated.
    QString pdfGerado;

    void SetUp() override {
        // A function-local static runs the registration once per process, however many tests call
        // SetUp. It must come before editor(), which looks the command up in the registry.
        static const bool registered = (RegisterBudgets(), true);
        Q_UNUSED(registered);
        // openCompany can fail with a fatal assertion, which on its own would only leave that
        // function; the wrapper stops SetUp as well, before dm is used.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(EmpresaGravar()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        grant(kUserId, 30110, kAllRights);
        // Drops any message gathered while opening the company and logging in, since the tests
        // compare texts with exact contents.
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        pdfGerado = home.file(QStringLiteral("orcamento.pdf"));
        // The fakes record each request instead of printing and report success. The last one
        // accepts only document type 13, the type the print test expects in its requests. The
        // lambdas capture this, so they must not stay installed after the fixture is gone.
        antes = DocPrintService::Install({[this](const TDocKey& k, const QString& f, int c, int t, bool) {
                                              pedidos << Pedido{QStringLiteral("imprimir"), k, f, c, t};
                                              return true;
                                          },
                                          [this](const TDocKey& k, const QString& f, int c, int t, bool) {
                                              pedidos << Pedido{QStringLiteral("pdf"), k, f, c, t};
                                              return pdfGerado;
                                          },
                                          [this](const TDocKey& k, const QString& f, int t, int, bool) {
                                              // The view handler has another signature: the
                                              // document type comes straight after the template,
                                              // where the other two have the copies.
                                              pedidos << Pedido{QStringLiteral("ver"), k, f, 0, t};
                                              return true;
                                          },
                                          {},
                                          [](int tipo) { return tipo == 13; }});
        SetEmailComposer([this](const TEmailRequest& r) {
            emails << r;
            return true;
        });
    }
    // Order matters: pending modal waits are dropped first, then the two hooks that capture this
    // are removed, and the main window, built on dm, is destroyed before the base fixture takes
    // down what it set up.
    void TearDown() override {
        kvtest::cancelModalWaits();
        SetEmailComposer({});
        DocPrintService::Install(antes);
        main.reset();
        CompanyUserFixture::TearDown();
    }

    // Opens the editor through its registered command with "OR" as the argument. EXPECT is used
    // because a fatal assertion cannot leave a function that returns a value; the && keeps a
    // missing command from being dereferenced.
    TOrcamentosCliForm* editor() {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("OrcamentosCli"));
        EXPECT_TRUE(c && main->RunCommand(*c, QStringLiteral("OR")));
        return GetOrcamentosCliForm();
    }
    // A line of 2 × 50.00 at 23 % on the budget being typed, for customer 12 (or none).
    static void preencher(TOrcamentosForm* f, const QVariant& entidade = 12) {
        // A null entidade leaves ENTIDADE_ID untouched. "Iva" takes the ID of the rate row, 1, not
        // the percentage. The line is posted before the recalculation so that it counts: 2 × 50
        // makes 100 before tax, enough to pass the zero-value check of F8.
        FibDataSet* m = f->Tabelas->Master;
        if (!entidade.isNull()) m->setValue("ENTIDADE_ID", entidade);
        MemTable* l = f->Tabelas->MemLinhas;
        l->append();
        l->setValue("Descricao", QStringLiteral("Paredes"));
        l->setValue("Qtd", 2);
        l->setValue("ForcarPV", true);
        l->setValue("Preco", 50);
        l->setValue("Iva", 1);
        l->post();
        f->RecalcularDocumento(true);
    }
    int contar(const QString& sql) { return workValue(sql).toInt(); }
    // Pairs kinds and texts by index, so a test that clears one must clear the other. Gives the
    // first validation message, or an empty string when there was none.
    QString validacao() const {
        for (int i = 0; i < kinds.size(); ++i)
            if (kinds[i] == MessageKind::Validation) return texts[i];
        return {};
    }
    static QString estado(TOrcamentosForm* f) { return f->lblEstado->text(); }
};

TEST_F(OrcamentosGravarTest, F7StoresANewBudgetOpenAndKeepsItsNumberAndTheConfirmationMayRefuse) {
    TOrcamentosCliForm* f = editor();
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(preencher(f));
    f->Texto1->setPlainText(QStringLiteral("Condições gerais"));
    // The key goes to the form itself, so the shortcut is tested along with the save behind it.
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS WHERE NUMERO = 1 AND VERSAO = 'A' AND "
                                    "ESTADO = 0 AND ENTIDADE_ID = 12")),
              1);
    // Kept as rich text (RTF), which reads back as typed.
    const QString texto1 =
        workValue(QStringLiteral("SELECT TEXTO1 FROM ORCAMENTOS WHERE NUMERO = 1")).toString();
    EXPECT_TRUE(texto1.startsWith(QStringLiteral("{\\rtf1"))) << texto1.toStdString();
    QTextDocument lido;
    EXPECT_TRUE(kv::report::ReadRichOrPlainText(texto1.toLatin1(), lido).ok);
    EXPECT_EQ(lido.toPlainText(), QStringLiteral("Condições gerais"));
    EXPECT_EQ(estado(f), QStringLiteral("ABERTO"));
    EXPECT_EQ(f->lblNumero->text(), QStringLiteral("1.A"));
    // After the insert the form edits the stored row instead of starting another budget, so the
    // next F7 has to update it.
    EXPECT_TRUE(f->EmEdicao());
    EXPECT_TRUE(f->VersaoBloqueada());
    f->Tabelas->Master->setValue("TITULO", QStringLiteral("Segunda gravação"));
    QTest::keyClick(f, Qt::Key_F7);
    // Still one row besides the seeded number 7: the second F7 updated budget 1 and inserted
    // nothing.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS WHERE TIPO_DOC = 'OR' AND NUMERO <> 7")),
              1);
    EXPECT_EQ(workValue(QStringLiteral("SELECT TITULO FROM ORCAMENTOS WHERE NUMERO = 1")).toString(),
              QStringLiteral("Segunda gravação"));
    EXPECT_TRUE(f->EmEdicao());

    // The company asks before a new one is stored: "&Não" stores nothing.
    exec(QStringLiteral("UPDATE TAB_GERAL SET DOC_CONFIRMA = 1;"));
    // The UPDATE went straight to the database, while CfgGeral still holds the rows read when it
    // was opened. Reopening it lets the form see the new setting; the tests do the same with
    // TiposDoc after changing TAB_TIPODOC.
    f->Tabelas->CfgGeral->close();
    f->Tabelas->CfgGeral->open();
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(preencher(f));
    QString nome;
    // Must be set up before GuardarDocumento, which does not return until the confirmation has
    // been answered.
    kvtest::onModal<TDocConfirmForm>([&nome](TDocConfirmForm* w) {
        nome = w->DocLabel->text();
        w->btnNao->click();
    });
    f->GuardarDocumento();
    EXPECT_EQ(nome, QStringLiteral("ORÇAMENTO"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS WHERE TIPO_DOC = 'OR' AND NUMERO <> 7")),
              1);
    // The refused budget is still a new one on screen, so the user can go on with it.
    EXPECT_TRUE(f->EmInsercao());
}

TEST_F(OrcamentosGravarTest, F8ChecksValueAndEntityFirstAndClosesReadOnlyOrStartsANewBudget) {
    TOrcamentosCliForm* f = editor();
    // An empty new budget has neither value nor entity. With DOC_ATZ at 0 both complaints are
    // expected; with 1 a zero value is accepted and only the missing entity remains.
    struct Caso {
        bool aceitaZero;
        QStringList falhas;
    } casos[] = {
        {false,
         {QString::fromUtf8("- Não pode fazer este documento com valor igual a zero!"),
          QString::fromUtf8("- É necessário indicar uma entidade!")}},
        {true, {QString::fromUtf8("- É necessário indicar uma entidade!")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.aceitaZero);
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_ATZ = %1 WHERE CODIGO = 'OR';")
                 .arg(c.aceitaZero ? 1 : 0));
        f->Tabelas->TiposDoc->close();
        f->Tabelas->TiposDoc->open();
        // Starts an empty budget after the type was reloaded, so each case is checked under its
        // own DOC_ATZ.
        f->NovoDocumento();
        texts.clear();
        kinds.clear();
        titles.clear();
        QTest::keyClick(f, Qt::Key_F8);
        // value(0) gives an empty title when no message came, so a missing message fails the
        // comparison instead of reading past the end of the list.
        ASSERT_EQ(titles.value(0), QStringLiteral("Irregularidades no Documento")) << shown();
        const QString v = validacao();
        EXPECT_TRUE(v.startsWith(QStringLiteral("Existem as seguintes irregularidades:"))) << v.toStdString();
        for (const QString& falha : c.falhas) EXPECT_TRUE(v.contains(falha)) << falha.toStdString();
        // Checks both directions: the loop above only finds expected complaints, while this also
        // fails if the zero-value one appears when zero is accepted.
        EXPECT_EQ(v.contains(QString::fromUtf8("valor igual a zero")), !c.aceitaZero);
        EXPECT_TRUE(
            v.endsWith(QString::fromUtf8("Não pode fechar o documento sem corrigir os pontos indicados.")));
        EXPECT_TRUE(f->EmInsercao());
    }
    // Saving without closing asks neither.
    texts.clear();
    // This is the empty budget that F8 just refused. F7 stores it as it stands, with no value and
    // no entity, and it stays open, which matters for the count at the end of this test.
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(estado(f), QStringLiteral("ABERTO"));

    // A generic customer's typed name is an entity.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_ATZ = 0, DOC_FNA = 1 WHERE CODIGO = 'OR';"));
    f->Tabelas->TiposDoc->close();
    f->Tabelas->TiposDoc->open();
    f->NovoDocumento();
    // The null QVariant skips ENTIDADE_ID, so the typed name below is the only thing that
    // identifies the customer.
    ASSERT_NO_FATAL_FAILURE(preencher(f, QVariant()));
    f->Tabelas->Master->setValue("ENTIDADE_NOME", QStringLiteral("Sr. Silva"));
    f->Tabelas->Master->setValue("OBRA_ID", 20);
    texts.clear();
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // DOC_FNA: the closed budget stays, read-only, ready to be awarded.
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    EXPECT_FALSE(f->EmEdicao());
    EXPECT_TRUE(f->LinhasGridView->readOnly());
    EXPECT_TRUE(f->AdjudicarButton->isEnabled());

    // Without it, a new budget keeping the works.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 0 WHERE CODIGO = 'OR';"));
    f->Tabelas->TiposDoc->close();
    f->Tabelas->TiposDoc->open();
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(preencher(f));
    f->Tabelas->Master->setValue("OBRA_ID", 20);
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // Being in insertion again shows that the closed budget gave way to a new one; OBRA_ID is the
    // value carried over to it.
    EXPECT_TRUE(f->EmInsercao());
    EXPECT_EQ(f->Tabelas->Master->value("OBRA_ID").toInt(), 20);
    // Two closed budgets: the one for the typed name and the one for works 20. The empty budget
    // saved with F7 has ESTADO 0, and the seeded version A is left out by its number.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS WHERE ESTADO = 1 AND NUMERO <> 7")), 2);
    // Closing posts nothing.
    for (const char* t : {"OBRAS_MOVIMENTOS", "STOCK_MOVIMENTOS", "CONTAS_CORRENTES_CLI"})
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))), 0) << t;
}

TEST_F(OrcamentosGravarTest, AFailedSaveOfANewBudgetKeepsWhatWasTypedAndTheCounter) {
    TOrcamentosCliForm* f = editor();
    ASSERT_NO_FATAL_FAILURE(preencher(f));
    FibDataSet* m = f->Tabelas->Master;
    // A title longer than its column is refused as it is typed.
    EXPECT_THROW(m->setValue("TITULO", QString(300, QLatin1Char('x'))), DataSetError);
    // One the database's character set cannot hold: the database refuses the save.
    m->setValue("TITULO", QStringLiteral("Moradia ☂"));
    f->Texto1->setPlainText(QStringLiteral("Condições"));
    // The counter is read before the failing save and compared afterwards. If the failure used up
    // a number, the later save could not be number 1.
    const int contador =
        workValue(QStringLiteral("SELECT NUMERADOR FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'OR' AND ANO = %1")
                      .arg(kAnoGravar))
            .toInt();
    texts.clear();
    f->GuardarDocumento();
    // Exactly one message: the failure is reported, and not repeated by the layers it passes
    // through.
    EXPECT_EQ(texts.size(), 1) << shown();
    EXPECT_TRUE(f->EmInsercao());
    EXPECT_EQ(m->value("ENTIDADE_ID").toInt(), 12);
    EXPECT_EQ(f->Texto1->toPlainText(), QStringLiteral("Condições"));
    // The lines live in a memory table, so the typed line has to survive the failed save along
    // with the header and the rich text.
    EXPECT_EQ(f->Tabelas->MemLinhas->recordCount(), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS WHERE NUMERO <> 7")), 0);
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT NUMERADOR FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'OR' AND ANO = %1")
                      .arg(kAnoGravar))
            .toInt(),
        contador);

    // The cause removed, the same budget is stored as number 1.
    m->setValue("TITULO", QStringLiteral("Moradia"));
    texts.clear();
    f->GuardarDocumento();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS WHERE NUMERO = 1 AND TITULO = 'Moradia'")), 1);
}

TEST_F(OrcamentosGravarTest, PrintOutsSaveFirstAndReachTheReportModuleWithTheVersion) {
    TOrcamentosCliForm* f = editor();
    // DOC_FNA = 1 keeps a budget on screen once closed, which the F9 step below relies on. The 2
    // in FORMULARIO1_COPIAS is the copy count expected in the first print request.
    exec(QStringLiteral(
        "UPDATE TAB_TIPODOC SET DOC_FNA = 1, FORMULARIO1 = 'Orcamento.xml', FORMULARIO1_COPIAS = 2, "
        "FORMULARIO1_PDF_COPIAS = 1 WHERE CODIGO = 'OR';"));
    f->Tabelas->TiposDoc->close();
    f->Tabelas->TiposDoc->open();

    // "&Ver" of a new budget does nothing; of 7/B it shows B.
    f->NovoDocumento();
    f->VisualizarDocumento();
    EXPECT_TRUE(pedidos.isEmpty());
    // The arguments are type, series, version, number and year. Here "A" is the series and "B" the
    // version, although version A of the same number exists too.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 7, kAnoGravar));
    f->VisualizarDocumento();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].chave.Versao, QStringLiteral("B"));
    EXPECT_EQ(pedidos[0].tipo, 13);
    EXPECT_EQ(pedidos[0].formulario, QStringLiteral("Orcamento.xml"));
    pedidos.clear();

    // F9 on an open budget: closed, then printed with the type's first template.
    f->CallerBarItemTag = 1;
    f->Form1ClickExecute();
    ASSERT_EQ(pedidos.size(), 1) << shown();
    EXPECT_EQ(pedidos[0].accao, QStringLiteral("imprimir"));
    EXPECT_EQ(pedidos[0].formulario, QStringLiteral("Orcamento.xml"));
    EXPECT_EQ(pedidos[0].copias, 2);
    EXPECT_EQ(pedidos[0].chave.Numero, 7);
    EXPECT_EQ(pedidos[0].chave.Versao, QStringLiteral("B"));
    // Row 702 is version B. Its state went from 0 to 1, so printing closed the budget in the
    // database and not only on the form.
    EXPECT_EQ(workValue(QStringLiteral("SELECT ESTADO FROM ORCAMENTOS WHERE ID = 702")).toInt(), 1);
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    pedidos.clear();

    // A closed one is given out as it is: nothing saved.
    texts.clear();
    QTest::keyClick(f, Qt::Key_F9);
    ASSERT_EQ(pedidos.size(), 1);
    // This route sends -1 as the copies, not the 2 set for the template as in the request before.
    EXPECT_EQ(pedidos[0].copias, -1);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    pedidos.clear();

    // The type prints open budgets: printed and still open.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET PRINT_NAO_FECHA = 1 WHERE CODIGO = 'OR';"));
    f->Tabelas->TiposDoc->close();
    f->Tabelas->TiposDoc->open();
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(preencher(f));
    f->ImprimirDocumento();
    ASSERT_EQ(pedidos.size(), 1) << shown();
    // Number 1, because the new budget started at the top of this test was never saved and so took
    // no number.
    EXPECT_EQ(pedidos[0].chave.Numero, 1);
    EXPECT_EQ(workValue(QStringLiteral("SELECT ESTADO FROM ORCAMENTOS WHERE NUMERO = 1")).toInt(), 0);
    EXPECT_TRUE(f->EmEdicao());
    pedidos.clear();

    // "&PDF" writes the file; "&Email" sends it to the customer.
    f->ImprimirPDFDocumento();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].accao, QStringLiteral("pdf"));
    // The address comes from the EMAIL of customer 12, whom preencher puts on the budget by
    // default, and the attachment is the path returned by the fake PDF handler.
    f->EmailDocumento();
    ASSERT_EQ(emails.size(), 1);
    EXPECT_EQ(emails[0].to, QStringLiteral("obras@construcoes.pt"));
    EXPECT_EQ(emails[0].subject, QStringLiteral("Envio de documento ORÇAMENTO"));
    EXPECT_EQ(emails[0].files, pdfGerado);
    // Without a PDF: the warning, and no mail.
    pdfGerado.clear();
    texts.clear();
    f->ImprimirPDFDocumento();
    EXPECT_EQ(texts, QStringList{"O ficheiro PDF não foi gerado. Verifique as configurações do documento."});
}

TEST_F(OrcamentosGravarTest, LeavingWithChangesAsksAndClosingKeepsTheUsersSettings) {
    TOrcamentosCliForm* f = editor();
    ASSERT_NO_FATAL_FAILURE(preencher(f));
    // The reply given to the questions that follow. With No, both ways of leaving must keep the
    // form on screen.
    answer = kv::AnswerNo;
    texts.clear();
    f->SairLargeButton->trigger();
    EXPECT_EQ(texts, QStringList{"Quer Cancelar e perder as alterações?"});
    EXPECT_FALSE(f->isHidden());
    texts.clear();
    // Closing the window asks with other words than the exit button: one speaks of leaving, the
    // other of cancelling.
    f->close();
    EXPECT_EQ(texts, QStringList{"Quer sair e perder as alterações?"});
    EXPECT_FALSE(f->isHidden());
    answer = kv::AnswerYes;
    f->SairLargeButton->trigger();
    EXPECT_TRUE(f->isHidden());
    // Leaving writes one grid settings file per user for each of these three parts.
    for (const char* parte : {"L", "CL", "CD"})
        EXPECT_TRUE(QFile::exists(f->GetGridIniFile(kUserId, QString::fromLatin1(parte)))) << parte;
    // The user's file remembers the document type under section 30110, the same number the rights
    // were granted for. "OR" is the type the editor was opened with.
    EXPECT_EQ(TMyIniFile(dm->GetUserIniFile(kUserId))
                  .ReadString(QStringLiteral("30110"), QStringLiteral("TipoDoc")),
              QStringLiteral("OR"));
}

// Pictures of the checks' box and of a closed budget.
TEST_F(OrcamentosGravarTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Without a folder to write to the test is skipped, not failed; GTEST_SKIP also returns from
    // the test body.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    main->resize(1366, 768);
    main->show();
    TOrcamentosCliForm* f = editor();
    // While caixa lives, messages come here. The box is shown with show() and not exec(), so the
    // code goes on to take the picture instead of waiting for a click.
    ScopedMessageSink caixa([&](MessageKind kind, const QString& title, const QString& text) {
        if (kind == MessageKind::Validation) {
            QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
            box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
            box.show();
            // Lets the box be laid out and painted before it is grabbed.
            QCoreApplication::processEvents();
            EXPECT_TRUE(box.grab().save(out + QStringLiteral("/orcamento-irregularidades.png")));
        }
        return int(AnswerOk);
    });
    // The editor opens on an empty new budget, so closing it at once brings up the irregularities
    // for the first picture.
    f->FecharDocumento();
    // With DOC_FNA at 1 the closed budget stays on screen for the second picture; with 0 a new one
    // would take its place.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'OR';"));
    f->Tabelas->TiposDoc->close();
    f->Tabelas->TiposDoc->open();
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(preencher(f));
    f->Tabelas->Master->setValue("TITULO", QStringLiteral("Moradia T3"));
    f->FecharDocumento();
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    // Brings the page with the lines to the front and scrolls to the first row, so the picture
    // shows the line that was typed.
    f->pcMain->setCurrentWidget(f->tsConteudo);
    f->LinhasGridView->view()->scrollTo(f->LinhasGridView->view()->model()->index(0, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/orcamento-fechado.png")));
}

} // namespace
