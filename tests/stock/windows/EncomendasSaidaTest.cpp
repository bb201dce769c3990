// The order editor's print-outs offscreen, with the report module and the e-mail composer
// replaced by recorders: what is saved (and closed, and posted) before paper, PDF and
// e-mail, the forms of each drop-down with their copies, the PDF that was not written,
// the addressee, the preview; and finding an order through the order picker.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/EmailComposer.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"
#include "stock/windows/EncomendasForm.h"
#include "stock/windows/StockWindows.h"

#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>

using namespace kv;

namespace {

// New orders are numbered in the year the test runs, so their keys and the added series are built
// with it and not with a fixed year.
const int kAnoSaida = QDate::currentDate().year();

// One VAT rate of 23 %, an article at 2.50, customer 11 with an address, customer 12
// without; the ready set gives ENC in series A, here with two forms.
const char* const kDadosSaida =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
    "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, EMAIL) VALUES (11, 'C11', 'Cliente', 'compras@cliente.pt');\n"
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (12, 'C12', 'Outro');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A1', 'Areia', 1, 1);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_CUSTO) VALUES ('A1', 2.5, 1);\n"
    "UPDATE TAB_TIPODOC SET FORMULARIO1 = 'Encomenda.xml', FORMULARIO1_COPIAS = 2, FORMULARIO1_PDF_COPIAS = "
    "1, "
    "FORMULARIO2 = 'Segunda.xml', FORMULARIO2_COPIAS = 3, FORMULARIO2_PDF_COPIAS = 5 WHERE CODIGO = 'ENC';\n";

// One request as a recorder received it. The tests compare it with a short text, so a failing case
// shows the whole expected request in one string.
struct PedidoSaida {
    QString accao;
    TDocKey chave;
    QString formulario;
    int copias = 0, tipo = 0;
    // Filled by the print recorder alone; the PDF and preview recorders leave -1, which no count
    // can give. It takes no part in the comparison below.
    int movimentos = -1; // order movement rows when it was printed
    // Joins action, order number, form, copies and type with single spaces. An empty form
    // therefore leaves two spaces together: number 1, no form, -1 copies and type 14 give
    // "imprimir 1  -1 14". Of the key only the number is compared, not type code, series or year.
    bool operator==(const QString& s) const {
        return QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(accao)
                   .arg(chave.Numero)
                   .arg(formulario)
                   .arg(copias)
                   .arg(tipo) == s;
    }
};

// Each test gets a new company, a main window and recorders in place of the print service and the
// composer. The recorders capture this fixture, so they must be taken out before it is destroyed.
struct EncomendasSaidaTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    // The handlers that Install replaced, kept so that TearDown can put them back for later tests
    // in the same process.
    DocPrintService::Handlers antes;
    QList<PedidoSaida> pedidos;
    QList<TEmailRequest> emails;
    // The path the PDF recorder answers with; the recorder writes nothing. It is read at each
    // call, so a test that clears it makes the next PDF fail.
    QString pdfGerado;

    void SetUp() override {
        // A function static is initialised once per process, so the stock windows are registered
        // once however many tests run.
        static const bool registered = (RegisterStock(), true);
        Q_UNUSED(registered);
        // A fatal failure in a helper leaves only that helper; this wrapper makes SetUp stop as
        // well. The tests wrap their own helpers for the same reason.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(QString::fromUtf8(kDadosSaida)));
        logIn(kUserId, QStringLiteral("RUI"), false);
        grant(kUserId, 30320, kAllRights);
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        pdfGerado = home.file(QStringLiteral("encomenda.pdf"));
        // The handlers are given by position: print, PDF, preview, one left empty, and the check
        // that accepts type 14 alone. Print and PDF receive copies before type, whereas preview
        // receives the type straight after the form, so the lambdas' parameters must not be lined
        // up with each other.
        antes = DocPrintService::Install({[this](const TDocKey& k, const QString& f, int c, int t, bool) {
                                              // The movements are counted inside the call, while
                                              // the editor is still printing. Counting after it
                                              // returned could not tell whether the closing was
                                              // written before or after the paper.
                                              pedidos << PedidoSaida{
                                                  QStringLiteral("imprimir"),
                                                  k,
                                                  f,
                                                  c,
                                                  t,
                                                  contar(QStringLiteral("SELECT COUNT(*) FROM "
                                                                        "ENCOMENDAS_MOVIMENTOS"))};
                                              return true;
                                          },
                                          [this](const TDocKey& k, const QString& f, int c, int t, bool) {
                                              pedidos << PedidoSaida{QStringLiteral("pdf"), k, f, c, t};
                                              return pdfGerado;
                                          },
                                          [this](const TDocKey& k, const QString& f, int t, int, bool) {
                                              // The preview's extra number is ignored and 0 is
                                              // recorded as copies, so every preview reads "ver
                                              // ... 0 14".
                                              pedidos << PedidoSaida{QStringLiteral("ver"), k, f, 0, t};
                                              return true;
                                          },
                                          {},
                                          [](int tipo) { return tipo == 14; }});
        SetEmailComposer([this](const TEmailRequest& r) {
            emails << r;
            return true;
        });
    }
    // Pending dialog handlers and both recorders go first, because they may still point into this
    // fixture. The main window was built on *dm, so it is destroyed before the base class tears
    // down.
    void TearDown() override {
        kvtest::cancelModalWaits();
        SetEmailComposer({});
        DocPrintService::Install(antes);
        main.reset();
        CompanyUserFixture::TearDown();
    }

    // Opens the editor through its registered command, as the main window would. EXPECT is used
    // because ASSERT cannot return from a function with a result; callers must check the pointer
    // themselves.
    TEncomendasForm* editor() {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("EncomendasCli"));
        EXPECT_TRUE(c && main->RunCommand(*c));
        return GetEncomendasCliForm();
    }
    // A NULL or non-numeric result becomes 0.
    int contar(const QString& sql) { return workValue(sql).toInt(); }
    static QString estado(TEncomendasForm* f) { return f->lblEstado->text(); }
    // Needed after each direct UPDATE of TAB_TIPODOC: the open dataset would still hold the old
    // values. Reopening loses the position, so it is placed on ENC again.
    void tipoRelido(TEncomendasForm* f) {
        f->Tabelas->TiposDoc->close();
        f->Tabelas->TiposDoc->open();
        ASSERT_TRUE(f->Tabelas->TiposDoc->locate(QStringLiteral("CODIGO"), QStringLiteral("ENC")));
    }
    // A new order of the entity with 10 × A1 (30.75 with VAT); no entity: refused on saving.
    static void preencher(TEncomendasForm* f, const QVariant& entidade) {
        f->NovoDocumento();
        MemTable* l = f->Tabelas->MemLinhas;
        // A line already being inserted or edited is used as it is; one is appended only from
        // Browse, so the order ends with a single line.
        if (l->state() == DataSetState::Browse) l->append();
        ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
        // The quantity comes after the article, which brings the price: 10 × 2.50 = 25.00, plus 23
        // % (5.75) makes 30.75. Posting ends the line's edit; the order itself is still unsaved.
        l->setValue(QStringLiteral("Qtd"), 10);
        l->post();
        // The customer goes both into the master record and to the document object, which is told
        // separately.
        f->Tabelas->Master->setValue("ENTIDADE_ID", entidade);
        f->Documento->SetEntidade(entidade);
    }
};

TEST_F(EncomendasSaidaTest, PrintSavesClosesAndPostsFirstUnlessTheTypePrintsOpenOrders) {
    TEncomendasForm* f = editor();
    ASSERT_TRUE(f);
    // COALESCE because a SUM over no rows is NULL.
    const QString encomendado = QStringLiteral("SELECT COALESCE(SUM(QTD_ENC_CLI), 0) FROM STOCK_ARMAZENS");
    // The cases share one editor and one database, so their order matters and the last counts are
    // running totals. The second order stays open: it adds no movement and leaves the ordered
    // quantity at 20, as the first left it.
    const struct {
        const char* caso;
        bool printNaoFecha;
        QVariant entidade; // null: the save's checks refuse it
        // With impressos 0 the saved state is not looked at, so the refused case carries -1 there.
        int impressos, estadoGravado, movimentos, encomendado;
        const char* depois;
    } casos[] = {
        // Closed, posted, printed, then a new order (DoAfterSave).
        {"open, closes", false, 11, 1, 1, 1, 20, "NOVO"},
        {"open, prints open", true, 11, 1, 0, 1, 20, "ABERTO"},
        {"refused", false, QVariant(), 0, -1, 1, 20, "NOVO"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET PRINT_NAO_FECHA = %1 WHERE CODIGO = 'ENC';")
                 .arg(c.printNaoFecha ? 1 : 0));
        ASSERT_NO_FATAL_FAILURE(tipoRelido(f));
        ASSERT_NO_FATAL_FAILURE(preencher(f, c.entidade));
        pedidos.clear();
        texts.clear();
        // Taken before F9, it gives the number to expect: none stored means order 1, one stored
        // means order 2. This holds because refused orders are not stored and numbers run without
        // gaps here.
        const int antesDeGravar = contar(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS"));
        QTest::keyClick(f, Qt::Key_F9);
        ASSERT_EQ(pedidos.size(), c.impressos) << shown();
        if (c.impressos) {
            // The closing's movements are written before the paper.
            EXPECT_EQ(pedidos[0].movimentos, c.movimentos);
            // The two spaces are an empty form name: F9 names no template and passes -1 copies,
            // unlike the drop-downs, which send both.
            EXPECT_TRUE(pedidos[0] == QStringLiteral("imprimir %1  -1 14").arg(antesDeGravar + 1))
                << pedidos[0].accao.toStdString() << pedidos[0].chave.Numero
                << pedidos[0].formulario.toStdString();
            EXPECT_EQ(workValue(QStringLiteral("SELECT ESTADO FROM ENCOMENDAS WHERE NUMERO = %1")
                                    .arg(pedidos[0].chave.Numero))
                          .toInt(),
                      c.estadoGravado);
            EXPECT_TRUE(texts.isEmpty()) << shown();
        } else {
            // A refused save must leave no row behind and give exactly one message.
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS")), antesDeGravar);
            EXPECT_EQ(texts.size(), 1) << shown();
        }
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS_MOVIMENTOS WHERE ANULADO = 0")),
                  c.movimentos);
        EXPECT_EQ(contar(encomendado), c.encomendado);
        EXPECT_EQ(estado(f), QString::fromLatin1(c.depois));
    }
    // A closed order on screen: printed as it is, no save and no new order after.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET PRINT_NAO_FECHA = 0 WHERE CODIGO = 'ENC';"));
    ASSERT_NO_FATAL_FAILURE(tipoRelido(f));
    // Order 1 is the one closed by the first case.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("ENC"), QStringLiteral("A"), 1, kAnoSaida));
    ASSERT_EQ(estado(f), QStringLiteral("FECHADO"));
    const QString mudou = QStringLiteral("SELECT LASTCHANGE FROM ENCOMENDAS WHERE NUMERO = 1");
    // LASTCHANGE is the witness that printing a closed order does not write it again.
    const QVariant antesDeImprimir = workValue(mudou);
    pedidos.clear();
    QTest::keyClick(f, Qt::Key_F9);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos[0] == QStringLiteral("imprimir 1  -1 14"));
    EXPECT_EQ(workValue(mudou), antesDeImprimir);
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    EXPECT_EQ(f->lblNumero->text(), QStringLiteral("1"));
}

// The tag chooses what is done and the method chooses the form: 1 prints, 2 previews, 3 and 4 both
// ask for a PDF. Print and PDF have their own copies, so Segunda.xml goes out with 3 on paper and
// 5 as PDF.
TEST_F(EncomendasSaidaTest, FormsOfEachDropDownTakeTheirTemplateAndCopies) {
    TEncomendasForm* f = editor();
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11));
    f->FecharDocumento();
    // Loads order 1 by its key, so the test does not depend on what the editor shows after
    // closing.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("ENC"), QStringLiteral("A"), 1, kAnoSaida));
    pedidos.clear();
    const struct {
        int tag;
        void (TEncomendasForm::*forma)();
        const char* pedido;
    } casos[] = {
        {1, &TEncomendasForm::Form2ClickExecute, "imprimir 1 Segunda.xml 3 14"},
        {3, &TEncomendasForm::Form2ClickExecute, "pdf 1 Segunda.xml 5 14"},
        {4, &TEncomendasForm::Form2ClickExecute, "pdf 1 Segunda.xml 5 14"},
        {2, &TEncomendasForm::Form2ClickExecute, "ver 1 Segunda.xml 0 14"},
        {1, &TEncomendasForm::Form1ClickExecute, "imprimir 1 Encomenda.xml 2 14"},
        {3, &TEncomendasForm::Form1ClickExecute, "pdf 1 Encomenda.xml 1 14"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pedido);
        pedidos.clear();
        // Must be set before the call, since the form methods take no argument and read the action
        // from it.
        f->CallerBarItemTag = c.tag;
        (f->*c.forma)();
        ASSERT_EQ(pedidos.size(), 1) << shown();
        EXPECT_TRUE(pedidos[0] == QString::fromLatin1(c.pedido))
            << pedidos[0].accao.toStdString() << " " << pedidos[0].formulario.toStdString() << " "
            << pedidos[0].copias;
    }
    // "Formulários": the order templates of the register; none chosen, nothing.
    QStringList formularios;
    for (QAction* a : f->FormulariosMenu->actions()) formularios << a->text();
    // Segunda.xml is not listed although it is the second form of ENC, so the menu does not come
    // from the type's own forms.
    EXPECT_EQ(formularios, QStringList{QStringLiteral("Encomenda.xml")});
    pedidos.clear();
    f->CallerBarItemTag = 3;
    // With no template chosen the click must do nothing, even with the PDF tag set.
    f->FormularioEscolhido.clear();
    f->ReportsListClickExecute();
    EXPECT_TRUE(pedidos.isEmpty());
    // The tag is still 3, so choosing a template asks for a PDF. It carries -1 copies, while the
    // same template sent as the type's first form carries its 1.
    f->FormulariosMenu->actions().first()->trigger();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos[0] == QStringLiteral("pdf 1 Encomenda.xml -1 14"));
}

TEST_F(EncomendasSaidaTest, EmailGoesToTheOrdersOwnCustomerAndNeedsThePdf) {
    TEncomendasForm* f = editor();
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11));
    f->FecharDocumento();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("ENC"), QStringLiteral("A"), 1, kAnoSaida));
    // The entity list not standing on the order's customer (here not even open) changes nothing.
    f->Tabelas->Entidades->close();
    f->EmailDocumento();
    // Opened again before the next order is filled in.
    f->Tabelas->Entidades->open();
    ASSERT_EQ(emails.size(), 1) << shown();
    EXPECT_EQ(emails[0].to, QStringLiteral("compras@cliente.pt"));
    EXPECT_EQ(emails[0].subject, QStringLiteral("Envio de documento ENCOMENDA DE CLIENTE"));
    // The attachment is the path the PDF recorder returned, so the PDF is made before the composer
    // is called.
    EXPECT_EQ(emails[0].files, pdfGerado);
    EXPECT_TRUE(emails[0].cc.isEmpty());

    // An order of a customer without an address: the composer with none.
    ASSERT_NO_FATAL_FAILURE(preencher(f, 12));
    f->FecharDocumento();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("ENC"), QStringLiteral("A"), 2, kAnoSaida));
    f->EmailDocumento();
    ASSERT_EQ(emails.size(), 2);
    // A missing address does not stop the e-mail; the request still reaches the composer.
    EXPECT_TRUE(emails[1].to.isEmpty());

    // No PDF written: the warning, for the PDF and for the e-mail, and no composer.
    pdfGerado.clear();
    // Both actions go through the PDF recorder, which now answers with an empty path. Comparing
    // the whole list also proves that the warning is given once.
    for (auto accao : {&TEncomendasForm::ImprimirPDFDocumento, &TEncomendasForm::EmailDocumento}) {
        texts.clear();
        (f->*accao)();
        EXPECT_EQ(texts, QStringList{QString::fromUtf8(
                             "O ficheiro PDF não foi gerado. Verifique as configurações do documento.")});
    }
    EXPECT_EQ(emails.size(), 2);
}

TEST_F(EncomendasSaidaTest, PreviewNeverSavesAndIsOffForANewOrder) {
    TEncomendasForm* f = editor();
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11));
    EXPECT_FALSE(f->PreviewButton->isEnabled());
    // Called directly, past the disabled button: the method itself must refuse a new order,
    // without saving it to make a preview possible.
    f->VisualizarDocumento();
    EXPECT_TRUE(pedidos.isEmpty());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS")), 0);
    // Saved open: previewed with the first form, still open.
    f->GuardarDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("ABERTO"));
    EXPECT_TRUE(f->PreviewButton->isEnabled());
    f->VisualizarDocumento();
    ASSERT_EQ(pedidos.size(), 1);
    // The preview names the type's first form, where F9 leaves the name empty.
    EXPECT_TRUE(pedidos[0] == QStringLiteral("ver 1 Encomenda.xml 0 14"));
    EXPECT_EQ(workValue(QStringLiteral("SELECT ESTADO FROM ENCOMENDAS WHERE NUMERO = 1")).toInt(), 0);
}

// The single arg() fills every %1, so the series and both orders get the same year. ENX is tied to
// user -999 by its row in TAB_TIPODOC_USERS; ENY has no such row.
TEST_F(EncomendasSaidaTest, SearchAsksBeforeDroppingChangesSwitchesTypeAndChecksIt) {
    // An order of a second type the user may issue, and one of a type only another user may.
    exec(QStringLiteral(
             "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
             "VALUES ('ENY', 'ENCOMENDA DE OBRA', 4, 0, 1, 1);\n"
             "INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES ('ENY', 'A', %1, 1);\n"
             "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
             "VALUES ('ENX', 'OUTRA ENCOMENDA', 4, 0, 1, 1);\n"
             "INSERT INTO TAB_TIPODOC_USERS (CODIGO, USER_ID) VALUES ('ENX', -999);\n"
             "INSERT INTO ENCOMENDAS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, SITUACAO, DESTINO, "
             "ENTIDADE_ID, TOTAL) VALUES (901, 'ENY', 'A', %1, 1, CURRENT_DATE, 1, 0, 0, 11, 10);\n"
             "INSERT INTO ENCOMENDAS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, SITUACAO, DESTINO, "
             "ENTIDADE_ID, TOTAL) VALUES (902, 'ENX', 'A', %1, 1, DATEADD(-1 DAY TO CURRENT_DATE), 1, 0, 0, "
             "11, "
             "20);\n")
             .arg(kAnoSaida));
    TEncomendasForm* f = editor();
    ASSERT_TRUE(f);
    TFastListDocsBaseForm* picker = GetSelectDocsForm(4, false);
    ASSERT_TRUE(picker);
    // Picks the row of that type and series.
    auto escolher = [](const char* tipo, const char* serie) {
        // Must be armed before PesquisarDocumento, which does not return while the picker is open.
        kvtest::onModal<TFastListDocsBaseForm>([tipo, serie](TFastListDocsBaseForm* w) {
            // Without this recordCount may cover only the rows fetched so far, and the wanted one
            // could be missed.
            w->ibtDocList->fetchAll();
            const int t = w->ibtDocList->fieldIndex(QStringLiteral("TIPO_DOC"));
            const int s = w->ibtDocList->fieldIndex(QStringLiteral("SERIE"));
            for (int i = 0; i < w->ibtDocList->recordCount(); ++i)
                if (w->ibtDocList->rowValue(i, t).toString() == QLatin1String(tipo) &&
                    w->ibtDocList->rowValue(i, s).toString() == QLatin1String(serie)) {
                    QTableView* v = w->DocListGrid->view();
                    v->setCurrentIndex(v->model()->index(i, 0));
                    emit v->doubleClicked(v->currentIndex());
                    return;
                }
            // Closes the picker when no row matches, so the test fails at its checks and does not
            // hang in the dialog.
            w->reject();
        });
    };

    // Unsaved changes: No keeps everything, and no picker opens.
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11));
    // The reply must be set before the search asks. No picker handler is armed, because none may
    // open after No.
    answer = kv::AnswerNo;
    texts.clear();
    f->PesquisarDocumento();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Quer Cancelar e perder as alterações?")});
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
    EXPECT_EQ(f->Tabelas->MemLinhas->recordCount(), 1);
    EXPECT_EQ(f->Tabelas->Master->value("ENTIDADE_ID").toInt(), 11);

    // Yes: the order of the other type, and the window on that type.
    answer = kv::AnswerYes;
    escolher("ENY", "A");
    f->PesquisarDocumento();
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("ENY"));
    EXPECT_EQ(f->Tabelas->Master->value("ID").toInt(), 901);
    // The added row has ESTADO 1, which the editor shows as closed.
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));

    // A type this user may not issue: said, and the order on screen stays.
    texts.clear();
    escolher("ENX", "A");
    f->PesquisarDocumento();
    // The order on screen has no changes, so the question about losing them must not appear; the
    // refusal is the only message.
    EXPECT_EQ(texts,
              QStringList{QString::fromUtf8("Não tem permissões para aceder a este Tipo de Documento!")});
    EXPECT_EQ(f->Tabelas->Master->value("ID").toInt(), 901);
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("ENY"));

    // A key with no order.
    EXPECT_EQ(f->NumDocExists(77, kAnoSaida, QStringLiteral("ENC"), QStringLiteral("A")), -1);
    // The result is the order's ID, 901, and not its number, 1; a key without an order gives -1.
    EXPECT_EQ(f->NumDocExists(1, kAnoSaida, QStringLiteral("ENY"), QStringLiteral("A")), 901);
}

} // namespace
