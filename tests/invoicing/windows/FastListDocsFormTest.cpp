// The fast lists and pickers of invoicing documents, other documents, delivery notes and
// settlements offscreen: opened from their commands under their rights, what each lists and offers,
// printing from a list, opening a row in its editor and starting a new document.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "invoicing/windows/DocFactForm.h"
#include "invoicing/windows/FastListDocsForm.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QLabel>
#include <QTableView>

using namespace kv;

namespace {

// The year in the key of every seeded document and settlement. The print check of the open receipt
// passes the same value.
const int kAnoListas = QDate::currentDate().year();

// On the ready set of types: one document of each kind and state.
QString Dados() {
    // The procedure runs first and the types it does not supply are added after it. DV has
    // TIPO_DOC 3, GF 5, and RCX and PGX 2: the same numbers that the pickers take as their
    // category.
    QString s =
        QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                       "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, "
                       "DOC_EMISSAO) VALUES ('DV', "
                       "'Diverso', 3, 0, 1, 1);\n"
                       "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, "
                       "DOC_EMISSAO) VALUES ('GF', "
                       "'Guia de fornecedor', 5, 1, 1, 1);\n"
                       "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente');\n"
                       "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (13, 'F13', 'Fornecedor');\n"
                       "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('RCX', "
                       "'Recibo', 2, 0);\n"
                       "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('PGX', "
                       "'Pagamento', 2, 1);\n");
    // Settlements: a saved receipt, one still open, a saved payment.
    const struct {
        // The table name is filled in like the values, since customers' and suppliers' settlements
        // are stored in separate tables with the same columns.
        const char* tabela;
        const char* tipo;
        // ESTADO 1 is closed and 0 is open, so receipt 2 is the open one. Both receipts have the
        // same date, and only the number can order them.
        int numero, estado, entidade;
    } liquidacoes[] = {{"LIQUIDACOES_CLI", "RCX", 1, 1, 11},
                       {"LIQUIDACOES_CLI", "RCX", 2, 0, 11},
                       {"LIQUIDACOES_FOR", "PGX", 1, 1, 13}};
    for (const auto& l : liquidacoes)
        s += QStringLiteral("INSERT INTO %1 (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ENTIDADE_ID, TOTAL, "
                            "TOTAL_DESCONTO) VALUES ('%2', 'A', %3, %4, CURRENT_DATE, %5, %6, 100, 5);\n")
                 .arg(QString::fromLatin1(l.tabela), QString::fromLatin1(l.tipo))
                 .arg(kAnoListas)
                 .arg(l.numero)
                 .arg(l.estado)
                 .arg(l.entidade);
    const struct {
        int id;
        const char* tipo;
        // State 0 is open, 1 closed and 2 voided; facturado 1 marks a delivery note already
        // invoiced. The mix gives each picker something to leave out: FS and GT are open, NC is
        // voided and GR 2 is invoiced.
        int numero, estado, destino, entidade, facturado;
    } docs[] = {{1, "FT", 1, 1, 0, 11, 0},   {2, "FR", 1, 1, 0, 11, 0}, {3, "FS", 1, 0, 0, 11, 0},
                {4, "NC", 1, 2, 0, 11, 0},   {5, "ND", 1, 1, 0, 11, 0}, {6, "GR", 1, 1, 0, 11, 0},
                {7, "GR", 2, 1, 0, 11, 1},   {8, "GT", 1, 0, 0, 11, 0}, {9, "DV", 1, 1, 0, 11, 0},
                {10, "VFA", 1, 1, 1, 13, 0}, {11, "GF", 1, 1, 1, 13, 0}};
    // The ID also sets the date, ID days before today. FT (1) is from yesterday and ND (5) from
    // five days ago, so a list with the newest first shows the documents in ID order.
    for (const auto& d : docs)
        s += QStringLiteral(
                 "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                 "ENTIDADE_ID, FACTURADO, NUMERO_ORIGEM, DATA_ORIGEM, TOTAL) VALUES (%1, '%2', 'A', %3, "
                 "%4, DATEADD(-%1 DAY TO CURRENT_DATE), %5, %6, %7, %8, 'O-%1', CURRENT_DATE, %1);\n")
                 .arg(d.id)
                 .arg(QString::fromLatin1(d.tipo))
                 .arg(kAnoListas)
                 .arg(d.numero)
                 .arg(d.estado)
                 .arg(d.destino)
                 .arg(d.entidade)
                 .arg(d.facturado);
    return s;
}

// One list as the first test sees it: the command that opens it, the menu number that guards it
// and the title it must show.
struct Lista {
    const char* comando;
    int direito;
    const char* caption;
};
// Each list has a menu number of its own, so one can be refused while the others stay open. The
// captions hold accented text and must be read with fromUtf8.
const Lista kListas[] = {
    {"FastListDocsCli", 70802, "LISTAGEM RÁPIDA DE DOCUMENTOS DE VENDAS"},
    {"FastListDocsFor", 70852, "LISTAGEM RÁPIDA DE DOCUMENTOS DE COMPRAS"},
    {"FastListOutrosCli", 71302, "LISTAGEM RÁPIDA DE DOCUMENTOS DIVERSOS A CLIENTES"},
    {"FastListOutrosFor", 71352, "LISTAGEM RÁPIDA DE DOCUMENTOS DIVERSOS PARA FORNECEDORES"},
    {"FastListGuiasCli", 71202, "LISTAGEM RÁPIDA DE DOCUMENTOS GUIAS A CLIENTES"},
    {"FastListGuiasFor", 71252, "LISTAGEM RÁPIDA DE DOCUMENTOS GUIAS DE FORNECEDORES"},
    {"FastListLiquidacoesCli", 71001, "LISTAGEM RÁPIDA DE LIQUIDAÇÕES DE CLIENTES"},
    {"FastListLiquidacoesFor", 71051, "LISTAGEM RÁPIDA DE LIQUIDAÇÕES A FORNECEDORES"},
};

// Opens a company holding Dados() with a user who has no right to the lists yet. Tests reach a
// list through lista(), which grants its right first, and read or move in it with tipos() and
// focar().
struct FastListDocsFormTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    DocPrintService::Handlers antes;
    QStringList impressos;

    void SetUp() override {
        static const bool registered = (RegisterInvoicing(), true);
        Q_UNUSED(registered);
        // The plain CompanyFixture version is called by name because it grants nothing. The log-in
        // and the rights follow as separate steps.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(Dados()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        // The lists' own menus are missing here because lista() grants them. The menu of the
        // receipts' editor is missing too, and the double click on a receipt further down relies
        // on being refused.
        for (int acesso : {30410, 30452}) grant(kUserId, acesso, kAllRights);
        // Tests compare texts with exact lists, so whatever opening and logging in may have said
        // is dropped here.
        texts.clear();
        RegisterDocumentos();
        // Every seeded document is in series A, so the session works in that one.
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        // Only the type is recorded, which is enough because the tests print documents of
        // different types. Returning true reports the print as done.
        antes = DocPrintService::Install({[this](const TDocKey& k, const QString&, int, int, bool) {
                                              impressos << k.TipoDoc;
                                              return true;
                                          },
                                          {},
                                          {},
                                          {},
                                          [](int) { return true; }});
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        DocPrintService::Install(antes);
        main.reset();
        CompanyUserFixture::TearDown();
    }
    bool correr(const char* comando) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c);
    }
    // Grants the right, runs the command and fetches the window through the command's own opener
    // name. The result is null when that window is not an F, so callers assert on it before use.
    template <class F> F* lista(const char* comando, int direito) {
        grant(kUserId, direito, QStringLiteral("ACEDE = 1"));
        EXPECT_TRUE(correr(comando));
        return qobject_cast<F*>(EnsureRegisteredWindow(QString::fromLatin1(
            CommandRegistry::instance().commandByKey(QString::fromLatin1(comando))->opener)));
    }
    // The TIPO_DOC of each row in list order. fetchAll comes first so that recordCount covers the
    // whole result and not just what the grid has needed so far.
    static QStringList tipos(TFastListDocsBaseForm& f) {
        QStringList r;
        f.ibtDocList->fetchAll();
        const int c = f.ibtDocList->fieldIndex(QStringLiteral("TIPO_DOC"));
        for (int i = 0; i < f.ibtDocList->recordCount(); ++i) r << f.ibtDocList->rowValue(i, c).toString();
        return r;
    }
    // Makes the first row of that type current in the grid. The data set row number is used as the
    // grid row, which holds as long as the grid shows the rows in data set order. With no match
    // the current row stays.
    static void focar(TFastListDocsBaseForm& f, const QString& tipo) {
        f.ibtDocList->fetchAll();
        const int c = f.ibtDocList->fieldIndex(QStringLiteral("TIPO_DOC"));
        for (int i = 0; i < f.ibtDocList->recordCount(); ++i)
            if (f.ibtDocList->rowValue(i, c).toString() == tipo) {
                QTableView* v = f.DocListGrid->view();
                v->setCurrentIndex(v->model()->index(i, 0));
                return;
            }
    }
};

TEST_F(FastListDocsFormTest, EachCommandOpensItsListOnlyWithItsRight) {
    for (const Lista& l : kListas) {
        SCOPED_TRACE(l.comando);
        texts.clear();
        // The refusal has to be tried before lista(), which grants ACEDE = 1 for the same menu.
        grant(kUserId, l.direito, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(correr(l.comando));
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
        auto* f = lista<TFastListDocsBaseForm>(l.comando, l.direito);
        ASSERT_TRUE(f);
        // The main window is never shown in this test, so isVisible would be false. isVisibleTo
        // asks whether the list would be seen once the main window is.
        EXPECT_TRUE(f->isVisibleTo(main.get()));
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(l.caption));
    }
}

TEST_F(FastListDocsFormTest, EachListAndPickerOffersItsKindSideAndState) {
    auto* vendas = lista<TFastListDocsCliForm>("FastListDocsCli", 70802);
    ASSERT_TRUE(vendas);
    // A fast list shows every state: the open FS and the voided NC are here beside the closed
    // ones. Delivery notes and DV belong to other lists.
    EXPECT_EQ(tipos(*vendas), (QStringList{"FT", "FR", "FS", "NC", "ND"}));
    EXPECT_FALSE(vendas->DocListGrid->isColumnCustomizable(QStringLiteral("NUMERO_ORIGEM")));
    EXPECT_FALSE(vendas->DocListGrid->isColumnCustomizable(QStringLiteral("DATA_ORIGEM")));
    EXPECT_EQ(vendas->DocListGrid->columnCaption(QStringLiteral("NUMERO")), QString::fromUtf8("NÚMERO"));
    EXPECT_EQ(vendas->DocListGrid->columnCaption(QStringLiteral("CC_OK")), QStringLiteral("CC OK?"));

    auto* compras = lista<TFastListDocsForForm>("FastListDocsFor", 70852);
    ASSERT_TRUE(compras);
    EXPECT_EQ(tipos(*compras), QStringList{"VFA"});
    for (const char* f : {"NUMERO_ORIGEM", "DATA_ORIGEM"}) {
        EXPECT_TRUE(compras->DocListGrid->isColumnVisible(QString::fromLatin1(f)));
        EXPECT_TRUE(compras->DocListGrid->isColumnCustomizable(QString::fromLatin1(f)));
    }
    EXPECT_EQ(compras->DocListGrid->columnCaption(QStringLiteral("DATA_ORIGEM")),
              QStringLiteral("DATA DE ORIGEM"));
    auto* outros = lista<TFastListOutrosCliForm>("FastListOutrosCli", 71302);
    EXPECT_EQ(tipos(*outros), QStringList{"DV"});
    auto* guias = lista<TFastListGuiasCliForm>("FastListGuiasCli", 71202);
    // Both GR appear, although the second is already invoiced. Only the picker below leaves it
    // out.
    EXPECT_EQ(tipos(*guias), (QStringList{"GR", "GR", "GT"}));
    EXPECT_EQ(guias->DocListGrid->columnCaption(QStringLiteral("FACTURADO")), QStringLiteral("FACTURADO?"));
    auto* recibos = lista<TFastListLiquidacoesCliForm>("FastListLiquidacoesCli", 71001);
    ASSERT_TRUE(recibos);
    EXPECT_EQ(tipos(*recibos), (QStringList{"RCX", "RCX"}));
    EXPECT_EQ(recibos->DocListGrid->columnCaption(QStringLiteral("CC_OK")), QStringLiteral("CC OK?"));
    EXPECT_EQ(recibos->DocListGrid->columnCaption(QStringLiteral("CB_OK")), QStringLiteral("CB OK?"));
    EXPECT_EQ(recibos->DocListGrid->columnCaption(QStringLiteral("T_DESCONTO")), QStringLiteral("DESCONTO"));
    // These two columns are neither shown nor offered to the user in the column chooser.
    for (const char* f : {"T_DESCONTO_FINAL", "T_LIQUIDO"}) {
        EXPECT_FALSE(recibos->DocListGrid->isColumnVisible(QString::fromLatin1(f)));
        EXPECT_FALSE(recibos->DocListGrid->isColumnCustomizable(QString::fromLatin1(f)));
    }
    for (const char* f : {"OBRA_ID", "NOME_OBRA", "NUMERO_ORIGEM"})
        EXPECT_FALSE(recibos->DocListGrid->isColumnCustomizable(QString::fromLatin1(f)));
    auto* pagamentos = lista<TFastListLiquidacoesForForm>("FastListLiquidacoesFor", 71051);
    ASSERT_TRUE(pagamentos);
    EXPECT_EQ(tipos(*pagamentos), QStringList{"PGX"});

    // The pickers: closed ones, and delivery notes not yet invoiced.
    const struct {
        int categoria;
        bool fornecedores;
        // For category 0 and customers, FT, FR and ND remain once the open FS and the voided NC
        // are dropped. For category 5, GR 1 remains: GR 2 is invoiced and GT is open.
        QStringList esperados;
    } pickers[] = {{0, false, {"FT", "FR", "ND"}},
                   {0, true, {"VFA"}},
                   {3, false, {"DV"}},
                   {5, false, {"GR"}},
                   {5, true, {"GF"}},
                   {2, false, {"RCX"}},
                   {2, true, {"PGX"}}};
    for (const auto& p : pickers) {
        // Puts both values into one number for the failure message: category 5 for suppliers reads
        // 51, and category 2 for customers reads 20.
        SCOPED_TRACE(p.categoria * 10 + p.fornecedores);
        TFastListDocsBaseForm* s = GetSelectDocsForm(p.categoria, p.fornecedores);
        ASSERT_TRUE(s);
        QStringList vistos;
        // Armed before SelectDocs, which blocks while the picker is up. The types are read inside
        // the callback and checked after the picker has closed.
        kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
            vistos = tipos(*w);
            w->reject();
        });
        s->SelectDocs({}, {}, QString(), true, true);
        EXPECT_EQ(vistos, p.esperados);
    }
    EXPECT_EQ(GetSelectDocsForm(5, false)->windowTitle(), QString::fromUtf8("Selecção de Guias de Clientes"));
    EXPECT_EQ(GetSelectDocsForm(2, true)->windowTitle(),
              QString::fromUtf8("Selecção de Liquidações a Fornecedores"));
}

TEST_F(FastListDocsFormTest, AnOpenInvoiceIsNotPrintedFromItsListAndARowOpensInItsEditor) {
    auto* vendas = lista<TFastListDocsCliForm>("FastListDocsCli", 70802);
    ASSERT_TRUE(vendas);
    // FS is open and must be refused with a message. FT is closed and NC voided, and both of them
    // print.
    for (const char* t : {"FS", "FT", "NC"}) {
        focar(*vendas, QString::fromLatin1(t));
        vendas->PrintDocBtn->trigger();
    }
    EXPECT_EQ(impressos, (QStringList{"FT", "NC"}));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Este documento esta ABERTO e não pode ser impresso!")});
    // An open receipt is printed from its list.
    auto* recibos = lista<TFastListLiquidacoesCliForm>("FastListLiquidacoesCli", 71001);
    ASSERT_TRUE(recibos);
    EXPECT_TRUE(recibos->CanPrintDoc(2, kAnoListas, QStringLiteral("RCX"), QStringLiteral("A"), QString()));
    impressos.clear();
    // The open one, number 2, comes first (same day, higher number).
    QTableView* v = recibos->DocListGrid->view();
    v->setCurrentIndex(v->model()->index(0, 0));
    // Makes sure that row 0 really is the open receipt. Otherwise the print below would prove
    // nothing about open ones.
    EXPECT_EQ(recibos->ibtDocList->value(QStringLiteral("ESTADO")).toInt(), 0);
    recibos->PrintDocBtn->trigger();
    EXPECT_EQ(impressos, QStringList{"RCX"});
    // Its editor asks for the right to receipts.
    texts.clear();
    // The signal is emitted directly, so no mouse position or visible grid is needed.
    emit v->doubleClicked(v->currentIndex());
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});

    // A double click opens the row in the customers' invoicing editor.
    focar(*vendas, QStringLiteral("FT"));
    emit vendas->DocListGrid->view()->doubleClicked(vendas->DocListGrid->view()->currentIndex());
    TDocFactCliForm* editor = EnsureDocFactCliForm();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisibleTo(main.get()));
    // ID 1 is the FT in Dados(), seeded with ESTADO 1, which the editor shows as FECHADO.
    EXPECT_EQ(editor->Tabelas->Master->value("ID").toInt(), 1);
    EXPECT_EQ(editor->lblEstado->text(), QStringLiteral("FECHADO"));

    // In a picker it accepts.
    TFastListDocsBaseForm* s = GetSelectDocsForm(0, false);
    kvtest::onModal<TFastListDocsBaseForm>([](TFastListDocsBaseForm* w) {
        // Nothing else in this callback closes the picker, so SelectDocs returning true shows that
        // the double click accepted the row.
        focar(*w, QStringLiteral("ND"));
        emit w->DocListGrid->view()->doubleClicked(w->DocListGrid->view()->currentIndex());
    });
    ASSERT_TRUE(s->SelectDocs({}, {}, QString(), false, true));
    ASSERT_EQ(s->fSelectedDocs.size(), 1);
    EXPECT_EQ(s->fSelectedDocs[0].Tipo, QStringLiteral("ND"));
}

TEST_F(FastListDocsFormTest, EmitirNovoDocumentoOpensTheListsEditor) {
    auto* vendas = lista<TFastListDocsCliForm>("FastListDocsCli", 70802);
    ASSERT_TRUE(vendas);
    // The button must open the editor with a new document, not with the row that is current in the
    // list.
    vendas->NewDocBtn->trigger();
    TDocFactCliForm* cli = EnsureDocFactCliForm();
    ASSERT_TRUE(cli);
    EXPECT_TRUE(cli->isVisibleTo(main.get()));
    EXPECT_EQ(cli->lblEstado->text(), QStringLiteral("NOVO"));

    auto* guias = lista<TFastListGuiasForForm>("FastListGuiasFor", 71252);
    ASSERT_TRUE(guias);
    guias->NewDocBtn->trigger();
    TDocGuiasForForm* gf = EnsureDocGuiasForForm();
    ASSERT_TRUE(gf);
    EXPECT_TRUE(gf->isVisibleTo(main.get()));
    // GF is the type seeded for suppliers' delivery notes, and the new document must already carry
    // it.
    EXPECT_EQ(gf->Documento->TipoDoc(), QStringLiteral("GF"));

    // Until the settlement editor comes, a new settlement opens nothing.
    auto* recibos = lista<TFastListLiquidacoesCliForm>("FastListLiquidacoesCli", 71001);
    ASSERT_TRUE(recibos);
    texts.clear();
    recibos->NewDocBtn->trigger();
    // Not even the message about a missing right may appear, so the button has to stay quiet and
    // not just fail.
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(FastListDocsFormTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Pictures are made on request only. Without the variable the test reports itself as skipped,
    // not as passed.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    main->resize(1366, 768);
    // The other tests work on a main window that is never shown. This one shows it so that the
    // layout is done before the picture.
    main->show();
    auto* vendas = lista<TFastListDocsCliForm>("FastListDocsCli", 70802);
    ASSERT_TRUE(vendas);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/lista-vendas.png")));
    // This picture has to be taken inside the callback, because the picker exists on screen only
    // while SelectDocs is running.
    kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
        w->resize(1000, 420);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/seleccao-guias.png")));
        w->reject();
    });
    GetSelectDocsForm(5, false)->SelectDocs(11, {}, QString(), true, true);
}

} // namespace
