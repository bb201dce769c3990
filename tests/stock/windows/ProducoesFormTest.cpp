// The production editor offscreen, opened from the main window's command on the ready
// production type: rights, the new order's warehouse, the closing checks, what a save and
// a closing store and post, posting again, copy, output and e-mail, the edit lock between
// sessions, each user's settings, and a picture.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/EmailComposer.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPostings.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "invoicing/windows/LoadDocForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"
#include "stock/engine/Producao.h"
#include "stock/windows/ProducoesForm.h"
#include "stock/windows/StockWindows.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace kv;

namespace producoes_form_test {

// The year in which the test program starts. The orders are opened and their rows inserted under
// it, since a document is found by type, series, year and number.
const int kAnoP = QDate::currentDate().year();

// Warehouses 1 (the ready set's) and 2; the product P; components A1..A3 with 10 in
// warehouse 2; two clients with addresses; a technician and a task.
const char* const kDados =
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Fábrica');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE1, UNIDADE1_FACTOR) VALUES ('P', 'Portão', 'UN', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Chapa');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A2', 'Dobradiça');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A3', 'Parafuso');\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A1', 'A1', 2, 0, 0, 0, 10);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A2', 'A2', 2, 0, 0, 0, 10);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A3', 'A3', 2, 0, 0, 0, 10);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, EMAIL) VALUES (11, 'C11', 'Construções Lima', 'lima@exemplo.pt');\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, EMAIL) VALUES (12, 'C12', 'Metalúrgica Sá', 'sa@exemplo.pt');\n"
    "INSERT INTO PESSOAL (PK, NOME, INACTIVO) VALUES ('T1', 'Rui Serralheiro', 0);\n"
    "INSERT INTO TAB_TAREFAS_PRODUCAO (ID, DESIGNACAO) VALUES (1, 'Montagem');\n";

// One component line for preencher(): the article, the quantity for one unit of the product and
// the unit cost. The article code also serves as the line's reference and description.
struct Componente {
    const char* artigo;
    double qtd;
    double custo;
};

// One call of a print service handler. `accao` tells which handler was called, and the rest are
// the arguments it got.
struct Pedido {
    QString accao, relatorio;
    TDocKey chave;
    int copias = 0, tipo = 0;
};

// Each test gets its own company and main window, with printing and e-mail replaced by handlers
// that only record. The editor isn't opened here: a test calls producao() when its rights and
// types are ready.
struct ProducoesFormTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    // The handlers that were installed before this test; TearDown puts them back.
    DocPrintService::Handlers antes;
    QList<Pedido> pedidos;
    QList<TEmailRequest> emails;
    // The path that the replaced PDF handler answers with. A test empties it to play a PDF that
    // could not be made.
    QString pdfGerado;
    // Starts with a space so that it can be put straight after "SELECT column". It covers all
    // orders of type OP, so it gives a single value only while there is one.
    const QString doc = QStringLiteral(" FROM PRODUCOES WHERE TIPO_DOC = 'OP'");

    void SetUp() override {
        static const bool registered = (RegisterStock(), true);
        Q_UNUSED(registered);
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n") +
                                                            QString::fromUtf8(kDados)));
        logIn(kUserId, QStringLiteral("RUI"), false);
        grant(kUserId, 30580, kAllRights);
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        pdfGerado = home.file(QStringLiteral("producao.pdf"));
        // The handlers go in by position, and their parameters differ: the viewer gets the type
        // where the other two get the copies, so its record leaves `copias` at 0. The fourth stays
        // empty, and the last answers true for type 17 alone.
        antes = DocPrintService::Install(
            {[this](const TDocKey& k, const QString& r, int c, int t, bool) {
                 pedidos << Pedido{QStringLiteral("imprimir"), r, k, c, t};
                 return true;
             },
             [this](const TDocKey& k, const QString& r, int c, int t, bool) {
                 pedidos << Pedido{QStringLiteral("pdf"), r, k, c, t};
                 return pdfGerado;
             },
             [this](const TDocKey& k, const QString& r, int t, int, bool) {
                 pedidos << Pedido{QStringLiteral("ver"), r, k, 0, t};
                 return true;
             },
             {},
             [](int tipo) { return tipo == 17; }});
        // Takes the place of the composer: the request is kept and true is returned, so no message
        // leaves the test.
        SetEmailComposer([this](const TEmailRequest& r) {
            emails << r;
            return true;
        });
    }
    // The installed handlers capture this fixture, so they have to go before it is destroyed. The
    // main window is released while the base still holds the `dm` it was built on.
    void TearDown() override {
        kvtest::cancelModalWaits();
        SetEmailComposer({});
        DocPrintService::Install(antes);
        main.reset();
        CompanyUserFixture::TearDown();
    }

    TProducoesForm* producao() {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("Producoes"));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so can't
        // stand in a function that returns a pointer.
        EXPECT_TRUE(c && main->RunCommand(*c, QStringLiteral("OP")));
        return GetProducoesForm();
    }
    // Takes the single value of a query as a whole number; a null reads as 0.
    int contar(const QString& sql) { return workValue(sql).toInt(); }
    // Sums the stock rows of a code in one warehouse. COALESCE gives 0 for an article that has
    // never been there, such as the product P before the first closing, and rows of serial numbers
    // are left out.
    double stock(const char* artigo, int armazem) {
        return workValue(QStringLiteral("SELECT COALESCE(SUM(STOCK), 0) FROM STOCK_ARMAZENS WHERE CODIGO = '%1' "
                                        "AND ARMAZEM_ID = %2 AND IS_NUMSERIE = 0")
                             .arg(QString::fromLatin1(artigo))
                             .arg(armazem))
            .toDouble();
    }
    // Counts the stock movements of productions that aren't voided. Product and components have a
    // row each, so a closed order with one component has 2.
    int vivas() {
        return contar(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE TIPO_DOC = 'OP' AND ANULADO = 0"));
    }
    static QString estado(TDocBaseForm* f) { return f->lblEstado->text(); }
    // The editor keeps the document types in an open dataset, so a change made by SQL is not seen
    // until it is opened again. Reopening loses the position, hence the locate() back to OP, on
    // which the editor relies for its settings.
    void relerTipos(TDocBaseForm* f) {
        f->Tabelas->TiposDoc->close();
        f->Tabelas->TiposDoc->open();
        ASSERT_TRUE(f->Tabelas->TiposDoc->locate(QStringLiteral("CODIGO"), QStringLiteral("OP")));
    }
    // Joins the messages shown, so a test finds a line whether the editor lists the problems in
    // one message or in several.
    QString irregularidades() const { return texts.join(QLatin1Char('\n')); }

    // The product P in warehouse 1 (none: no warehouse) made `qtd` times from the
    // components, each in warehouse 2.
    static void preencher(TProducoesForm* f, const QList<Componente>& componentes, QVariant armazem = 1,
                          double qtd = 2) {
        FibDataSet* m = f->Tabelas->Master;
        // The fields below are written without calling edit(), so a read-only or stored order must
        // stop the helper here.
        ASSERT_TRUE(m->isEditing());
        f->beCodigoArtigo->setText(QStringLiteral("P"));
        // Called directly, since setting the text presses no Enter; without it the box would show
        // P while the record had no product.
        f->ArtigoProduzirChanged(QStringLiteral("P"));
        m->setValue(QStringLiteral("ARMAZEM_ID"), armazem);
        m->setValue(QStringLiteral("QTD"), qtd);
        MemTable* l = f->Tabelas->MemLinhas;
        for (const Componente& c : componentes) {
            // A new line is needed when the current one already has a code, or when the grid is
            // empty and nobody is typing. Otherwise the empty line at hand is used, put in edit
            // mode first if it isn't yet.
            if ((l->recordCount() > 0 && !l->value(QStringLiteral("Codigo")).toString().isEmpty()) ||
                (l->state() == DataSetState::Browse && l->recordCount() == 0))
                l->append();
            else if (!l->isEditing())
                l->edit();
            l->setValue(QStringLiteral("Codigo"), QString::fromLatin1(c.artigo));
            l->setValue(QStringLiteral("REF_ARTIGO"), QString::fromLatin1(c.artigo));
            l->setValue(QStringLiteral("Descricao"), QString::fromLatin1(c.artigo));
            // The components leave warehouse 2, where kDados holds 10 of each, and the product
            // goes by default into 1.
            l->setValue(QStringLiteral("Armazem"), 2);
            l->setValue(QStringLiteral("Qtd"), c.qtd);
            l->setValue(QStringLiteral("Custo_Un"), c.custo);
            l->post();
        }
        // Works out the lines and the order's totals once they are all in, so a test can check or
        // save them straight away.
        f->Documento->CalcularDocLinhas(true);
    }
    // A labour row of `horas` hours today at 10 an hour.
    static void tempo(TProducoesForm* f, int horas) {
        MemTable* t = f->Producao()->TblMemDocTempos();
        t->append();
        t->setValue(QStringLiteral("TECNICO_PK"), QStringLiteral("T1"));
        t->setValue(QStringLiteral("TAREFA_PK"), QStringLiteral("1"));
        t->setValue(QStringLiteral("DATA_TAREFA"), QDate::currentDate());
        // The row's day is in DATA_TAREFA; these two carry a fixed date and count for their times.
        // The shift starts at 8:00, so `horas` must stay below 16 for the end to be a valid time:
        // 2 gives 8:00 to 10:00, worth 20.
        t->setValue(QStringLiteral("INICIO"), QDateTime(QDate(1899, 12, 30), QTime(8, 0)));
        t->setValue(QStringLiteral("FIM"), QDateTime(QDate(1899, 12, 30), QTime(8 + horas, 0)));
        t->setValue(QStringLiteral("VALOR_HORA"), 10.0);
        t->post();
    }
};

// Three gates are checked: the right to the command, the same right when a document is opened by
// its key, and a production type that the user may issue.
TEST_F(ProducoesFormTest, TheEditorNeedsItsRightAndAProductionType) {
    grant(kUserId, 30580, QStringLiteral("ACEDE = 0"));
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("Producoes"));
    ASSERT_TRUE(c);
    main->RunCommand(*c, QString());
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    QWidget* w = RegisteredWindow(QStringLiteral("CreateProducoesForm"));
    // The refusal must leave nothing on screen. The window may not exist yet or may exist hidden,
    // and both are right.
    EXPECT_TRUE(!w || !w->isVisible());
    TProducoesForm* f = GetProducoesForm();
    ASSERT_TRUE(f);
    texts.clear();
    // Going round the menu doesn't help: opening an order by its key is refused as well.
    EXPECT_FALSE(f->ShowDoc(QStringLiteral("OP"), QStringLiteral("A"), 1, kAnoP));

    grant(kUserId, 30580, kAllRights);
    texts.clear();
    // After the right is given the command shows the same window object as before, not a second
    // one.
    ASSERT_EQ(producao(), f);
    EXPECT_FALSE(f->isHidden());
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // A new order names no client yet: the caption says so.
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("ORDEM DE PRODUÇÃO - ENTIDADE NÃO DEFINIDA OU NÃO ENCONTRADA!"));
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("OP"));
    QStringList paginas;
    // count() and tabText() include pages that are hidden, so the notes and attachments are in
    // this list although a new order doesn't show them.
    for (int i = 0; i < f->pcMain->count(); ++i) paginas << f->pcMain->tabText(i);
    EXPECT_EQ(paginas, QStringList({QString::fromUtf8("Definições"), "Artigos", QString::fromUtf8("Mão de Obra"),
                                    QString::fromUtf8("Folha de Cálculo"), QString::fromUtf8("Nºs de Série"),
                                    QString::fromUtf8("Anotações"), "Anexos"}));
    f->close();
    ASSERT_TRUE(f->isHidden());

    // A user who may issue no production type gets no window.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_EMISSAO = 0 WHERE TIPO_DOC = 9;"));
    f->FilesOpened = false;
    main->RunCommand(*c, QString());
    EXPECT_TRUE(f->isHidden());
}

// A closing goes through its checks and lists what it finds. The table runs one fault at a time
// and also names the messages that must not come with it, so that a check can't hide behind
// another.
TEST_F(ProducoesFormTest, ANewOrderHasNoWarehouseAndAClosingListsWhatIsMissing) {
    TProducoesForm* f = producao();
    FibDataSet* m = f->Tabelas->Master;
    // The ready type names warehouse 1; the product's warehouse is the user's choice.
    ASSERT_EQ(f->Tabelas->TiposDoc->value(QStringLiteral("ARMAZEM_ID")).toInt(), 1);
    EXPECT_TRUE(m->value(QStringLiteral("ARMAZEM_ID")).isNull());

    const QString semArmazem = QString::fromUtf8("- Não pode fechar este documento sem indicar um armazem!");
    const QString semProduto = QString::fromUtf8("- Não pode fechar este documento sem indicar um artigo a produzir!");
    const QString malAtribuido = QString::fromUtf8("- O artigo a produzir não está atribuido correctamente!");
    const QString semComponentes =
        QString::fromUtf8("- Não pode fechar este documento sem indicar artigos para movimentar!");
    const QString zero = QString::fromUtf8("- Não pode fazer este documento com valor igual a zero!");
    const QString qtdZero =
        QString::fromUtf8("- Não pode fechar este documento com a quantidade a produzir igual a zero!");
    // `preparar` spoils a new order, `esperadas` must then be among the messages and `ausentes`
    // must not.
    const struct {
        const char* caso;
        std::function<void()> preparar;
        QStringList esperadas, ausentes;
    } casos[] = {
        {"nada", [] {}, {semArmazem, semProduto, semComponentes}, {}},
        {"caixa diferente",
         [&] {
             ASSERT_NO_FATAL_FAILURE(preencher(f, {{"A1", 1, 5}}));
             // The box is changed without Enter, so it reads A2 while the record still says P. The
             // closing has to notice that the two disagree.
             f->beCodigoArtigo->setText(QStringLiteral("A2"));
         },
         {malAtribuido},
         {semArmazem, semProduto, semComponentes}},
        {"total zero",
         [&] {
             // Two products with one component at no cost are worth 2 × 1 × 0 = 0, though nothing
             // is missing from the order.
             ASSERT_NO_FATAL_FAILURE(preencher(f, {{"A1", 1, 0}}));
         },
         {zero},
         {semArmazem, malAtribuido}},
        {"quantidade zero",
         [&] {
             ASSERT_NO_FATAL_FAILURE(preencher(f, {{"A1", 1, 5}}));
             // Set after the order has been filled properly, so the quantity made is what is wrong
             // here.
             m->setValue(QStringLiteral("QTD"), 0.0);
         },
         {qtdZero},
         {semArmazem, malAtribuido}},
        {"armazém que não existe",
         [&] {
             ASSERT_NO_FATAL_FAILURE(preencher(f, {{"A1", 1, 5}}));
             // Written as stored data would hold it, past the field's own rules.
             f->Documento->BeginWorking();
             m->setValue(QStringLiteral("ARMAZEM_ID"), 99);
             f->Documento->EndWorking();
         },
         {QString::fromUtf8("- O armazém 99 não existe!")},
         {semArmazem}},
    };
    for (const auto& c : casos) {
        // Names the case in the output of a failure; the loop runs the same checks for all of
        // them.
        SCOPED_TRACE(c.caso);
        f->NovoDocumento();
        c.preparar();
        texts.clear();
        f->FecharDocumento();
        // A refused closing must leave the order new, and the count below shows that it wasn't
        // stored half-way either.
        EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
        for (const QString& l : c.esperadas) EXPECT_TRUE(irregularidades().contains(l)) << shown();
        for (const QString& l : c.ausentes) EXPECT_FALSE(irregularidades().contains(l)) << shown();
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*)") + doc), 0);
        // The refused order still has unsaved changes; dropping the mark lets the next case start
        // a new one freely.
        f->Documento->SetIsModified(false);
    }
    // A type that allows a total of zero still makes something: nothing made is refused,
    // a total of zero closes.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_ATZ = 1 WHERE CODIGO = 'OP';"));
    ASSERT_NO_FATAL_FAILURE(relerTipos(f));
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{"A1", 1, 5}}, 1, 0));
    texts.clear();
    f->FecharDocumento();
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
    EXPECT_TRUE(irregularidades().contains(qtdZero)) << shown();
    EXPECT_FALSE(irregularidades().contains(zero)) << shown();
    f->Documento->SetIsModified(false);
    f->NovoDocumento();
    // Quantity 2 with a component that costs nothing: the total is zero again, but something is
    // made, so this one closes.
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{"A1", 1, 0}}));
    texts.clear();
    f->FecharDocumento();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // ESTADO 1 is a closed order. There is just one, so the refused attempts above left nothing
    // behind.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM PRODUCOES WHERE ESTADO = 1")), 1);
}

// Follows one order through its two stages: saving with F7 stores it open and moves no stock,
// closing with F8 moves product and components. DOC_FNA then decides whether the closed order
// stays on screen.
TEST_F(ProducoesFormTest, ASaveStoresOpenAndAClosingMovesTheProductAndItsComponents) {
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1, DOC_LANCA_OBRAS = 1 WHERE CODIGO = 'OP';"));
    TProducoesForm* f = producao();
    ASSERT_NO_FATAL_FAILURE(relerTipos(f));
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{"A1", 2, 5}, {"A2", 1, 3}}));
    ASSERT_NO_FATAL_FAILURE(tempo(f, 2));
    QTest::keyClick(f, Qt::Key_F7);
    ASSERT_EQ(estado(f), QStringLiteral("ABERTO")) << shown();
    EXPECT_EQ(vivas(), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM PRODUCOES_TEMPOS")), 1);
    // Two products of 2×5 + 1×3 in components and 20 of labour.
    EXPECT_DOUBLE_EQ(workValue(QStringLiteral("SELECT TOTAL") + doc).toDouble(), 46.0);
    EXPECT_EQ(f->lblTotal->text(), QStringLiteral("46,00"));
    EXPECT_EQ(f->lblCustoMaoObra->text(), QStringLiteral("20,00"));

    texts.clear();
    QTest::keyClick(f, Qt::Key_F8);
    ASSERT_EQ(estado(f), QStringLiteral("FECHADO")) << shown();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // Two of P come into warehouse 1. Out of 2 go 2 × 2 = 4 of A1, from 10 to 6, and 2 × 1 = 2 of
    // A2, from 10 to 8.
    EXPECT_EQ(stock("P", 1), 2.0);
    EXPECT_EQ(stock("A1", 2), 6.0);
    EXPECT_EQ(stock("A2", 2), 8.0);
    // A production never posts to a works.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS")), 0);
    // DOC_FNA: the closed production stays, read-only.
    EXPECT_TRUE(f->LinhasGridView->readOnly());
    EXPECT_TRUE(f->TemposGrid->readOnly());
    EXPECT_FALSE(f->SaveButton->isEnabled());
    // Still enabled on a closed order, since it is the way to apply stock that the closing could
    // not.
    EXPECT_TRUE(f->btnSaveToStocks->isEnabled());

    // Without it a closing starts a new production.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 0 WHERE CODIGO = 'OP';"));
    ASSERT_NO_FATAL_FAILURE(relerTipos(f));
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{"A3", 1, 1}}, 1, 1));
    // With DOC_FNA off the editor goes on to a new order, so the result has to be looked for in
    // the stock: one more P makes 3, and A3 goes from 10 to 9.
    f->FecharDocumento();
    EXPECT_EQ(estado(f), QStringLiteral("NOVO")) << shown();
    EXPECT_EQ(stock("P", 1), 3.0);
    EXPECT_EQ(stock("A3", 2), 9.0);
}

// Takes one order through a failed posting, a repeat, and a posting after its rows were voided. In
// each state the stock must move once and no more, whatever the number of clicks.
TEST_F(ProducoesFormTest, LancarEmStocksPostsOnceWhatAClosedOrderLacks) {
    // The trigger makes any write to STOCK_ARMAZENS fail, which breaks the posting on purpose. It
    // is created after the stock of kDados is in, and SET TERM lets its body contain semicolons.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'OP';\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER T_FALHA FOR STOCK_ARMAZENS BEFORE INSERT OR UPDATE AS BEGIN "
                        "EXCEPTION E_SEM_ARMAZEM; END^\n"
                        "SET TERM ; ^\n"));
    TProducoesForm* f = producao();
    ASSERT_NO_FATAL_FAILURE(relerTipos(f));
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{"A1", 1, 5}}));
    f->FecharDocumento();
    // The posting failed and said so; the order stays closed with its rows to apply.
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8("Ocorreu um erro ao lançar o documento em stocks.")))
        << shown();
    EXPECT_EQ(stock("A1", 2), 10.0);
    // The movement rows of P and A1 were written although the stock didn't change. They are the
    // record of what is still to be applied.
    EXPECT_EQ(vivas(), 2);

    exec(QStringLiteral("DROP TRIGGER T_FALHA;"));
    texts.clear();
    // With the trigger gone the waiting rows are applied: P goes to 2 and A1 from 10 to 8.
    f->btnSaveToStocks->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(stock("P", 1), 2.0);
    EXPECT_EQ(stock("A1", 2), 8.0);
    // Live rows, all applied: nothing more.
    f->btnSaveToStocks->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Este documento já está lançado em stocks!")});
    EXPECT_EQ(stock("A1", 2), 8.0);

    // Its rows voided (the stock taken back): written and applied again, once.
    ASSERT_TRUE(TDocPostings(*f->Documento, *dm).ReverterStocks(30580).Feitos.contains(TLancamento::Stocks));
    EXPECT_EQ(vivas(), 0);
    EXPECT_EQ(stock("A1", 2), 10.0);
    texts.clear();
    f->btnSaveToStocks->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // New rows were written in place of the voided ones, which don't count here: still one for P
    // and one for A1.
    EXPECT_EQ(vivas(), 2);
    EXPECT_EQ(stock("P", 1), 2.0);
    EXPECT_EQ(stock("A1", 2), 8.0);
    // Here too a further click adds neither rows nor movement.
    f->btnSaveToStocks->trigger();
    EXPECT_EQ(vivas(), 2);
    EXPECT_EQ(stock("A1", 2), 8.0);
}

// The copy fills a new order from a stored one. Number, date, type and state remain those of the
// new order; product, client, reference, quantity, components and labour come from the old one.
TEST_F(ProducoesFormTest, ACopyKeepsTheKeyAndTakesTheRestWithTheLabour) {
    TProducoesForm* f = producao();
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{"A1", 2, 5}, {"A2", 1, 3}}, 1, 3));
    FibDataSet* m = f->Tabelas->Master;
    m->setValue(QStringLiteral("CLIENTE_PK"), QStringLiteral("C11"));
    m->setValue(QStringLiteral("REFERENCIA"), QStringLiteral("Lote 7"));
    ASSERT_NO_FATAL_FAILURE(tempo(f, 3));
    f->GuardarDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("ABERTO")) << shown();

    f->NovoDocumento();
    // A date of its own for the new order, so that a date taken over from order 1 would be
    // noticed.
    m->setValue(QStringLiteral("DATA"), QDate(kAnoP, 1, 2));
    const int numero = m->value(QStringLiteral("NUMERO")).toInt();
    ASSERT_EQ(numero, 2);
    // Set up before the copy starts, because CopiarDocumento() waits in this dialog. Just the
    // number is filled in; the rest is left as the dialog offers it.
    kvtest::onModal<TLoadDocForm>([](TLoadDocForm* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Copiar do Documento"));
        w->seNumero->setValue(1);
        w->btnOk->click();
    });
    f->CopiarDocumento();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(m->value(QStringLiteral("NUMERO")).toInt(), 2);
    EXPECT_EQ(m->value(QStringLiteral("DATA")).toDate(), QDate(kAnoP, 1, 2));
    EXPECT_EQ(m->value(QStringLiteral("TIPO_DOC")).toString(), QStringLiteral("OP"));
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
    EXPECT_EQ(m->value(QStringLiteral("CODIGO")).toString(), QStringLiteral("P"));
    EXPECT_EQ(f->beCodigoArtigo->text(), QStringLiteral("P"));
    EXPECT_EQ(m->value(QStringLiteral("CLIENTE_PK")).toString(), QStringLiteral("C11"));
    EXPECT_EQ(m->value(QStringLiteral("REFERENCIA")).toString(), QStringLiteral("Lote 7"));
    EXPECT_EQ(m->value(QStringLiteral("QTD")).toDouble(), 3.0);
    EXPECT_EQ(f->Tabelas->MemLinhas->recordCount(), 2);
    EXPECT_EQ(f->Producao()->TblMemDocTempos()->recordCount(), 1);
    // Three hours at 10: the header's labour cost has to come out right along with the copied row.
    EXPECT_DOUBLE_EQ(m->value(QStringLiteral("CUSTO_MAO_OBRA")).toDouble(), 30.0);
    f->GuardarDocumento();
    // The labour row must be stored under the new number; left under number 1 it would still
    // belong to the old order.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM PRODUCOES_TEMPOS WHERE NUMERO = 2")), 1);
    // LINHA -1 isn't a component, so it is left out and the two lines A1 and A2 remain.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM PRODUCOES_LINHAS WHERE NUMERO = 2 AND LINHA <> -1")), 2);
}

TEST_F(ProducoesFormTest, TheSearchSwitchesToAnotherTypeOfTheUserAndRefusesOneHeMayNotUse) {
    // Two more types of class 9, each with one closed order: DES, which the user may issue, and
    // OPX, which he may not. The year is used twice in the script and one arg() fills both places.
    exec(QStringLiteral(
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, DOC_EMISSAO, DOC_SERIES) "
        "VALUES ('DES', 'DESMONTAGEM', 9, 0, -1, 1, 1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, DOC_EMISSAO, DOC_SERIES) "
        "VALUES ('OPX', 'DE OUTROS', 9, 0, 1, 0, 1);\n"
        "INSERT INTO PRODUCOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, CODIGO, REF_ARTIGO, QTD) "
        "VALUES ('DES', 'A', %1, 4, CURRENT_DATE, 1, 'P', 'P', 1);\n"
        "INSERT INTO PRODUCOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, CODIGO, REF_ARTIGO, QTD) "
        "VALUES ('OPX', 'A', %1, 5, CURRENT_DATE, 1, 'P', 'P', 1);\n")
             .arg(kAnoP));
    TProducoesForm* f = producao();
    // The list has to exist for this class of documents before a search can show it.
    ASSERT_TRUE(GetSelectDocsForm(9, false));
    // Picks in the list the order of a given type. The handler is installed first and runs when
    // the search opens the window.
    auto escolher = [](const char* tipo) {
        kvtest::onModal<TFastListDocsBaseForm>([tipo](TFastListDocsBaseForm* w) {
            // Loads the rows still to come, since recordCount() and rowValue() are used to go
            // through the whole list.
            w->ibtDocList->fetchAll();
            const int t = w->ibtDocList->fieldIndex(QStringLiteral("TIPO_DOC"));
            for (int i = 0; i < w->ibtDocList->recordCount(); ++i)
                if (w->ibtDocList->rowValue(i, t).toString() == QLatin1String(tipo)) {
                    QTableView* v = w->DocListGrid->view();
                    v->setCurrentIndex(v->model()->index(i, 0));
                    // Stands for the user's double click on that row. If no row has the type, the
                    // reject() after the loop ends the dialog, so the search can't hang.
                    emit v->doubleClicked(v->currentIndex());
                    return;
                }
            w->reject();
        });
    };
    escolher("DES");
    f->PesquisarDocumento();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // The search leaves the type OP for the one of the chosen order, and the product box follows
    // the record.
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("DES"));
    EXPECT_EQ(f->Tabelas->Master->value("NUMERO").toInt(), 4);
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    EXPECT_EQ(f->beCodigoArtigo->text(), QStringLiteral("P"));

    escolher("OPX");
    f->PesquisarDocumento();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Não tem permissões para aceder a este Tipo de Documento!")});
    // The refusal comes before anything is loaded over the screen: type and number are still those
    // of the DES order.
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("DES"));
    EXPECT_EQ(f->Tabelas->Master->value("NUMERO").toInt(), 4);
}

// Print, PDF and e-mail one after the other on the same order, each looked at through what the
// recording handlers got.
TEST_F(ProducoesFormTest, OutputClosesFirstUsesThePdfCopiesAndMailsTheOrdersOwnClient) {
    // Copies for paper and for PDF differ, 2 and 3, so the test can tell which of the two was
    // used.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1, FORMULARIO2 = 'Outro.xml', FORMULARIO2_COPIAS = 2, "
                        "FORMULARIO2_PDF_COPIAS = 3 WHERE CODIGO = 'OP';"));
    TProducoesForm* f = producao();
    ASSERT_NO_FATAL_FAILURE(relerTipos(f));
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{"A1", 1, 5}}));
    f->Tabelas->Master->setValue(QStringLiteral("CLIENTE_PK"), QStringLiteral("C12"));
    f->GuardarDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("ABERTO")) << shown();
    // F9 on an open order of a type that prints closed ones: closed and posted first.
    QTest::keyClick(f, Qt::Key_F9);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].accao, QStringLiteral("imprimir"));
    EXPECT_EQ(pedidos[0].tipo, 17);
    // Printing took the open order through a real closing: it is stored as closed, and A1 has gone
    // from 10 to 8 for the two products.
    EXPECT_EQ(contar(QStringLiteral("SELECT ESTADO") + doc), 1);
    EXPECT_EQ(stock("A1", 2), 8.0);

    // "Formulário 2" under "&PDF": the PDF copies.
    pedidos.clear();
    // The tag says from which menu the form was chosen; 3 is "&PDF". The same action serves the
    // other menus, so it has to be set before the call.
    f->CallerBarItemTag = 3;
    f->Form2ClickExecute();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].accao, QStringLiteral("pdf"));
    EXPECT_EQ(pedidos[0].relatorio, QStringLiteral("Outro.xml"));
    EXPECT_EQ(pedidos[0].copias, 3);

    // E-mail: the order's own client, whatever the client list stands on.
    ASSERT_TRUE(f->Tabelas->Entidades->active());
    // Puts the client list on C11 while the order belongs to C12. An address read from the list's
    // current row would be the wrong one.
    f->Tabelas->Entidades->locate(QStringLiteral("ID"), 11);
    f->EmailDocumento();
    ASSERT_EQ(emails.size(), 1) << shown();
    EXPECT_EQ(emails[0].to, QStringLiteral("sa@exemplo.pt"));
    EXPECT_EQ(emails[0].subject, QString::fromUtf8("Envio de documento ORDEM DE PRODUÇÃO"));
    EXPECT_EQ(emails[0].files, pdfGerado);

    // No PDF: said, and no e-mail.
    pdfGerado.clear();
    texts.clear();
    f->EmailDocumento();
    // Still the one request from before: without a file the composer isn't called at all.
    EXPECT_EQ(emails.size(), 1);
    EXPECT_EQ(texts, QStringList{QString::fromUtf8(
                         "O ficheiro PDF não foi gerado. Verifique as configurações do documento.")});
}

// The editor holds a lock on the stored order while it is open. The test first sees its own lock,
// then has another transaction take it and checks that the order opens for reading.
TEST_F(ProducoesFormTest, ASecondSessionSeesTheOpenOrderInUseAndNotesNeedASavedOrder) {
    TProducoesForm* f = producao();
    // A new order has no notes or attachments page yet.
    EXPECT_FALSE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsAnotacoes)));
    EXPECT_FALSE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsAnexos)));
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{"A1", 1, 5}}));
    f->GuardarDocumento();
    ASSERT_TRUE(f->DocumentoBloqueado()) << shown();
    EXPECT_TRUE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsAnotacoes)));
    const int id = contar(QStringLiteral("SELECT ID") + doc);
    // Moving on to a new order gives up the lock on the saved one; otherwise the other transaction
    // below could not get it.
    f->NovoDocumento();
    // With noWait a row that is still locked raises an error at once instead of leaving the test
    // waiting.
    db::Transaction alheia(db(), db::TransactionOptions::noWait());
    db::Query q(alheia, QStringLiteral("SELECT ID FROM PRODUCOES WHERE ID = :ID WITH LOCK"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    // WITH LOCK locks a row when it is fetched, so the query has to be read and not just executed.
    q.next();
    // An order in use elsewhere isn't refused: ShowDoc() succeeds, and the state label and the
    // disabled editing tell the user.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OP"), QStringLiteral("A"), 1, kAnoP));
    EXPECT_EQ(estado(f), QStringLiteral("!!EM USO!!"));
    EXPECT_TRUE(f->LinhasGridView->readOnly());
    EXPECT_TRUE(f->TemposGrid->readOnly());
    EXPECT_FALSE(f->SaveButton->isEnabled());
    // Lets go of the row before the window and the database are taken down.
    alheia.rollback();
}

// Two users take turns in one window. Closing it writes the type, the font and both grid layouts
// of the user at work, and the next Execute() must read those of whoever is logged in by then.
TEST_F(ProducoesFormTest, EachUserGetsHisTypeFontAndBothLayouts) {
    exec(QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, DOC_EMISSAO, "
                        "DOC_SERIES) VALUES ('DES', 'DESMONTAGEM', 9, 0, -1, 1, 1);"));
    TProducoesForm* f = producao();
    ASSERT_TRUE(f->Execute(QStringLiteral("DES")));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("DES"));
    QFont grande = f->LinhasGridView->font();
    // A size unlike the normal one, so it can be recognised later, and it is set on the component
    // grid alone.
    grande.setPointSize(17);
    f->LinhasGridView->setFont(grande);
    f->close();
    const QString componentes = f->GetGridIniFile(kUserId), tempos = f->GetTemposGridIniFile(kUserId);
    // The two grids have files that differ in the last letter, A and T. If they shared a name, one
    // layout would overwrite the other.
    EXPECT_TRUE(componentes.endsWith(QStringLiteral("_ProducaoLinhasGridA.ini"))) << componentes.toStdString();
    EXPECT_TRUE(tempos.endsWith(QStringLiteral("_ProducaoLinhasGridT.ini"))) << tempos.toStdString();
    EXPECT_TRUE(QFile::exists(componentes));
    EXPECT_TRUE(QFile::exists(tempos));
    EXPECT_EQ(TMyIniFile(dm->GetUserIniFile(kUserId)).ReadString(QStringLiteral("30580"), QStringLiteral("TipoDoc")),
              QStringLiteral("DES"));

    // Users are in the main database and not in the company's, so the statement names where it is
    // to run.
    exec(dm->MainDatabase(), QStringLiteral("INSERT INTO USERS (USER_ID, NOME, CHAVE, GRUPO, ACESSO_TOTAL) "
                                            "VALUES (51, 'EVA', '', 1, 0);"));
    logIn(51, QStringLiteral("EVA"), false);
    grant(51, 30580, kAllRights);
    ASSERT_TRUE(f->Execute(QString()));
    // Her first time: the first type offered, her own files and font.
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("DES"));
    // The window is the same one that showed size 17 a moment ago; for a user without settings
    // that font must be put back.
    EXPECT_NE(f->LinhasGridView->font().pointSize(), 17);
    EXPECT_EQ(f->TemposGrid->font(), f->LinhasGridView->font());
    // She leaves with OP while RUI left with DES, so his return below shows that neither overwrote
    // the other's choice.
    ASSERT_TRUE(f->Execute(QStringLiteral("OP")));
    f->close();
    EXPECT_TRUE(QFile::exists(f->GetTemposGridIniFile(51)));
    EXPECT_EQ(TMyIniFile(dm->GetUserIniFile(51)).ReadString(QStringLiteral("30580"), QStringLiteral("TipoDoc")),
              QStringLiteral("OP"));
    logIn(kUserId, QStringLiteral("RUI"), false);
    ASSERT_TRUE(f->Execute(QString()));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("DES"));
    EXPECT_EQ(f->LinhasGridView->font().pointSize(), 17);
    // He changed the font of the component grid only, yet the labour grid comes back at 17 as
    // well: one stored font serves both.
    EXPECT_EQ(f->TemposGrid->font().pointSize(), 17);
}

TEST_F(ProducoesFormTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Like the other pictures, made on request only; without the folder the test counts as
    // skipped.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    main->resize(1366, 768);
    main->show();
    TProducoesForm* f = producao();
    // Three lines at 2 × 5, 1 × 3 and 8 × 0.1 come to 13.8 for one product and 27.6 for two. The
    // three hours of labour below add 30, so the picture should show 57.6.
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{"A1", 2, 5}, {"A2", 1, 3}, {"A3", 8, 0.1}}));
    f->Tabelas->Master->setValue(QStringLiteral("CLIENTE_PK"), QStringLiteral("C11"));
    f->Tabelas->Master->setValue(QStringLiteral("TECNICO_PK"), QStringLiteral("T1"));
    ASSERT_NO_FATAL_FAILURE(tempo(f, 3));
    // Gives the window time to paint before the grab, and so does the wait after changing the
    // page.
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/producao-artigos.png"));
    f->pcMain->setCurrentWidget(f->tsMaoObra);
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/producao-mao-de-obra.png"));
}

} // namespace producoes_form_test
