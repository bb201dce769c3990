// The order editor filling its lines from elsewhere, offscreen, with the pickers and the
// filter builder answered here: the replenishment loads by each key and by filter, the
// links to other documents, the copy of another order and the spreadsheet import.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "XlsFixture.h"

#include "core/forms/windows/FilterBuilder.h"
#include "core/forms/windows/PreFiltrosForm.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "invoicing/engine/CopiarDocumento.h"
#include "invoicing/windows/FastListDocsForm.h"
#include "invoicing/windows/ImportDocFromExcelForm.h"
#include "invoicing/windows/LoadDocForm.h"
#include "masterdata/pickers/windows/TabelasSimpleSearchDlg.h"
#include "masterdata/trees/windows/RubricasSearchForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include "stock/windows/EncomendasForm.h"
#include "stock/windows/StockWindows.h"

#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

using namespace kv;

namespace {

// Read once, so the documents stored by SQL and the year expected in the copy dialog agree.
const int kAnoCarga = QDate::currentDate().year();

// A rate of 23 %, customer 11 and 12, supplier 13; categories 7 and 8, families '01' and
// '02', second families '01.1' and '02.1', brands X and O'B; in warehouse 1: P1 (min 5,
// max 20, stock 3; category 7, '01', '01.1', X), Q "Tubo" (min 2, max 3, stock 1;
// category 8, '02', '02.1', O'B) and the grid article G of category 7 (min 4, max 10,
// stock 1) with live references GR1, GR2 and the annulled GR3. A category-3 type DV.
QString DadosCarga() {
    // Each article with limits has a stock below its minimum, and a load orders up to the maximum:
    // P1 20 - 3 = 17, Q 3 - 1 = 2, G 10 - 1 = 9. A1 and A2 have no limits and no category, so they
    // serve as lines typed by hand. The rates are emptied first so that ID 1 is the 23 % one. The
    // brand O'B is there to try a quote inside a key.
    QString s = QStringLiteral(
        "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
        "DELETE FROM TAB_IVAS;\n"
        "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
        "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
        "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente');\n"
        "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (12, 'C12', 'Outro');\n"
        "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (13, 'F13', 'Fornecedor');\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
        "VALUES ('DV', 'Diversos', 3, 0, 1, 1);\n"
        "INSERT INTO TAB_CATEGORIAS_ARTIGOS (ID, DESIGNACAO) VALUES (7, 'Ferragens');\n"
        "INSERT INTO TAB_CATEGORIAS_ARTIGOS (ID, DESIGNACAO) VALUES (8, 'Canos');\n"
        "INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01', 'Ferro', 'Ferro');\n"
        "INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('02', 'Plástico', 'Plástico');\n"
        "INSERT INTO TAB_SUB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01.1', 'Fino', 'Fino');\n"
        "INSERT INTO TAB_SUB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('02.1', 'Grosso', 'Grosso');\n"
        "INSERT INTO TAB_MARCAS (ID, PK, DESIGNACAO) VALUES (1, 'X', 'Marca X');\n"
        "INSERT INTO TAB_MARCAS (ID, PK, DESIGNACAO) VALUES (2, 'O''B', 'Marca O''B');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID, CATEGORIA_ID, FAMILIA_ID, "
        "SUB_FAMILIA_ID, "
        "MARCA_PK, STOCK_MINIMO, STOCK_MAXIMO) VALUES ('P1', 'Parafuso', 1, 1, 7, '01', '01.1', 'X', 5, "
        "20);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID, CATEGORIA_ID, FAMILIA_ID, "
        "SUB_FAMILIA_ID, "
        "MARCA_PK, STOCK_MINIMO, STOCK_MAXIMO) VALUES ('Q', 'Tubo', 1, 1, 8, '02', '02.1', 'O''B', 2, 3);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID, CATEGORIA_ID, FAMILIA_ID, "
        "SUB_FAMILIA_ID, "
        "MARCA_PK, STOCK_MINIMO, STOCK_MAXIMO, TEM_GRELHAS) VALUES ('G', 'Luva', 1, 1, 7, '01', '01.1', 'X', "
        "4, 10, "
        "1);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A1', 'Areia', 1, 1);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A2', 'Brita', 1, 1);\n");
    // One price for all of them, 3 in sales, keeps the totals easy to follow: 5 of A1 make 15
    // before tax.
    for (const char* c : {"P1", "Q", "G", "A1", "A2"})
        s += QStringLiteral("INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_COMPRA, PRECO_CUSTO) "
                            "VALUES ('%1', 3, 2, 2);\n")
                 .arg(QString::fromLatin1(c));
    // G has a single stock row, under its own code and none per reference. Each live reference is
    // therefore expected with the article's own 10 - 1 = 9, and GR3, being annulled, must not
    // appear.
    s += QStringLiteral(
        "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
        "VALUES (1, 'G', 'AZ', 'U', 'GR1', 0, 0);\n"
        "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
        "VALUES (2, 'G', 'VM', 'U', 'GR2', 1, 0);\n"
        "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
        "VALUES (3, 'G', 'BR', 'U', 'GR3', 2, 1);\n"
        "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
        "STOCK) VALUES (901, 'P1', 'P1', 1, 0, 0, 0, 3);\n"
        "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
        "STOCK) VALUES (902, 'Q', 'Q', 1, 0, 0, 0, 1);\n"
        "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
        "STOCK) VALUES (903, 'G', 'G', 1, 0, 0, 0, 1);\n");
    return s;
}

// Opens the customers' order editor over the loading data and keeps short ways to it: f is the
// form and l its table of lines, neither owned here. Helpers write the header and lines directly,
// and others build the answers that the tests hand to the modal windows.
struct EncomendasCarregarTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    TEncomendasForm* f = nullptr;
    MemTable* l = nullptr;

    void SetUp() override {
        // The other documents' pickers are the invoicing lists'.
        static const bool registered = (RegisterStock(), RegisterFastListDocs(), true);
        Q_UNUSED(registered);
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(DadosCarga()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        for (int acesso : {30320, 30330}) grant(kUserId, acesso, kAllRights);
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("EncomendasCli"));
        ASSERT_TRUE(c && main->RunCommand(*c, QStringLiteral("ENC")));
        f = GetEncomendasCliForm();
        ASSERT_TRUE(f);
        f->SetTipoDoc(QStringLiteral("ENC"), QStringLiteral("A"));
        // The table of lines is taken once and kept for the whole test; new documents are started
        // in the same form.
        l = f->Tabelas->MemLinhas;
        // The test stock is all in warehouse 1, so the loads need it in the header. novo() sets it
        // again because it starts a fresh header.
        armazem(1);
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        // The window goes before the base fixture's own teardown, as it was built on *dm, and
        // after the waiting handlers are cancelled.
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Header values as the engine writes them (no reaction).
    void cabecalho(const char* campo, const QVariant& v) {
        f->Documento->BeginWorking();
        f->Tabelas->Master->setValue(QString::fromLatin1(campo), v);
        // The field is written while reactions are off, so the document would not learn of its new
        // entity from it. It is told here, still inside the working section.
        if (QLatin1String(campo) == QLatin1String("ENTIDADE_ID")) f->Documento->SetEntidade(v);
        f->Documento->EndWorking();
    }
    void armazem(int a) { cabecalho("ARMAZEM_ID", a); }
    void novo() {
        f->InicializarNovoDocumento(true);
        armazem(1);
    }
    // The lines with a code as "code:quantity", in their order.
    QStringList linhas() {
        QStringList out;
        // An open row that nobody changed is dropped before the walk. One with changes is left
        // alone, so a test that forgets to post does not lose it here.
        if (l->isEditing() && !l->modified()) l->cancel();
        for (l->first(); !l->eof(); l->next())
            if (!l->value("Codigo").toString().isEmpty())
                out << QStringLiteral("%1:%2")
                           .arg(l->value("Codigo").toString())
                           .arg(l->value("Qtd").toDouble());
        return out;
    }
    QStringList descricoes() {
        // Unlike linhas(), this also lists the rows without a code, so a failure message can show
        // the heading lines.
        QStringList out;
        for (l->first(); !l->eof(); l->next()) out << l->value("Descricao").toString();
        return out;
    }
    void linha(const QString& codigo, double qtd) {
        // A line still being edited is posted first, so a second call cannot overwrite or lose it.
        if (l->isEditing()) l->post();
        l->append();
        // A failure here leaves this helper and not the test, which then goes on with the row
        // unfinished.
        ASSERT_TRUE(f->ProdutoChanged(codigo, false));
        l->setValue("Qtd", qtd);
        l->post();
    }
    // The flat pickers: the row of that key (a brand's PK, a category's ID) chosen.
    static std::function<void(TTabelasSimpleSearchForm*)> escolherTabela(const char* campo,
                                                                         const QVariant& chave) {
        // The field's name is kept as a bare pointer and read later, when the window opens. String
        // literals live long enough for that; a temporary buffer would not.
        return [campo, chave](TTabelasSimpleSearchForm* w) {
            // A missing key is reported as a failure of its own and not as a wrong list of lines
            // later. Once the row is current, the double click accepts it.
            ASSERT_TRUE(w->ibtTabelas->locate(QString::fromLatin1(campo), chave));
            w->TabelasGrid->view()->setFocus();
            w->TabelasGridDblClick();
        };
    }
    // The tree picker: the top item of that code chosen.
    static std::function<void(TRubricasSearchForm*)> escolherArvore(const QString& codigo) {
        return [codigo](TRubricasSearchForm* w) {
            QTreeWidget* t = w->RubricasTreeList;
            // The code is looked for in each column, so the test does not depend on where the tree
            // shows it. Children are not searched: '01.1' is a top item here because the second
            // families have their own table.
            for (int i = 0; i < t->topLevelItemCount(); ++i)
                for (int c = 0; c < t->columnCount(); ++c)
                    if (t->topLevelItem(i)->text(c) == codigo) {
                        t->setCurrentItem(t->topLevelItem(i));
                        emit t->itemDoubleClicked(t->topLevelItem(i), c);
                        return;
                    }
            // Without an answer the modal window would keep the test waiting, so a missing code is
            // reported and the window closed.
            ADD_FAILURE() << "no " << codigo.toStdString();
            w->reject();
        };
    }
    static std::function<void(TDBFiltrosForm*)> filtrar(const FilterCriteria& c) {
        // The criteria are copied into the handler, so a temporary such as FilterCriteria() may be
        // passed.
        return [c](TDBFiltrosForm* w) {
            w->Builder->setCriteria(c);
            w->btnAplicar->click();
        };
    }
    // A stored other-document (category 3) of customer 11 with lines of these codes.
    void diverso(int numero, const QStringList& codigos) {
        // The document is written straight into the tables, without passing through an editor.
        QString s =
            QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ENTIDADE_ID, "
                           "DESTINO) VALUES ('DV', 'A', %1, %2, CURRENT_DATE, 1, 11, 0);\n")
                .arg(kAnoCarga)
                .arg(numero);
        int n = 0;
        for (const QString& c : codigos)
            s +=
                QStringLiteral(
                    "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, "
                    "DESCRICAO, QTD, QTD_TOTAL, PRECO, IVA_ID) VALUES ('DV', 'A', %1, %2, %3, '%4', '%4', "
                    "'%4 de %2', 2, 2, 3, 1);\n")
                    .arg(kAnoCarga)
                    .arg(numero)
                    .arg(++n)
                    .arg(c);
        // Header and lines go in one script, the header first.
        exec(s);
    }
};

TEST_F(EncomendasCarregarTest, EachLoadPicksByItsKeyAndACancelledPickerAddsNothing) {
    const QStringList sete{"P1:17", "GR1:9", "GR2:9"}, tubo{"Q:2"};
    // The two conditions meet different articles: the name finds Q, brand X finds P1 and G. Joined
    // by Or they give all of them; joined by And they would give none.
    FilterCriteria ou;
    ou.root.boolOperator = FilterBoolOperator::Or;
    ou.root.addItem(QStringLiteral("NOME"), FilterOperator::BeginsWith, QStringLiteral("Tubo"));
    ou.root.addItem(QStringLiteral("MARCA_PK"), FilterOperator::Equal, QStringLiteral("X"));
    FilterCriteria plica;
    // The quote has to reach the database as part of the value. If it ended the text there, the
    // query would fail or find something other than Q.
    plica.root.addItem(QStringLiteral("MARCA_PK"), FilterOperator::Equal, QStringLiteral("O'B"));
    const auto cancelarTabela = [](TTabelasSimpleSearchForm* w) { w->reject(); };
    const auto cancelarArvore = [](TRubricasSearchForm* w) { w->reject(); };
    const auto cancelarFiltro = [](TDBFiltrosForm* w) { w->btnCancelar->click(); };
    // Each case pairs a menu action with the answer to its window and the lines expected.
    // responder does not answer at once: it sets up the handler that will, so the loop calls it
    // before the action.
    const struct {
        const char* caso;
        QAction* accao;
        std::function<void()> responder;
        QStringList esperado;
    } casos[] = {
        {"categoria", f->btnCarregarArtigosCategoria,
         [] { kvtest::onModal<TTabelasSimpleSearchForm>(escolherTabela("ID", 7)); }, sete},
        {"categoria cancelada",
         f->btnCarregarArtigosCategoria,
         [&] { kvtest::onModal<TTabelasSimpleSearchForm>(cancelarTabela); },
         {}},
        {"familia", f->btnCarregarArtigosFamilia,
         [] { kvtest::onModal<TRubricasSearchForm>(escolherArvore(QStringLiteral("02"))); }, tubo},
        {"familia cancelada",
         f->btnCarregarArtigosFamilia,
         [&] { kvtest::onModal<TRubricasSearchForm>(cancelarArvore); },
         {}},
        {"segunda familia", f->btnCarregarArtigosSubFamilia,
         [] { kvtest::onModal<TRubricasSearchForm>(escolherArvore(QStringLiteral("01.1"))); }, sete},
        {"marca", f->btnCarregarArtigosMarca,
         [] { kvtest::onModal<TTabelasSimpleSearchForm>(escolherTabela("PK", QStringLiteral("O'B"))); },
         tubo},
        {"marca cancelada",
         f->btnCarregarArtigosMarca,
         [&] { kvtest::onModal<TTabelasSimpleSearchForm>(cancelarTabela); },
         {}},
        {"filtro nome ou marca",
         f->btnCarregarArtigosFiltro,
         [&] { kvtest::onModal<TDBFiltrosForm>(filtrar(ou)); },
         {"P1:17", "Q:2", "GR1:9", "GR2:9"}},
        {"filtro com plica", f->btnCarregarArtigosFiltro,
         [&] { kvtest::onModal<TDBFiltrosForm>(filtrar(plica)); }, tubo},
        {"filtro vazio",
         f->btnCarregarArtigosFiltro,
         [&] { kvtest::onModal<TDBFiltrosForm>(filtrar(FilterCriteria())); },
         {"P1:17", "Q:2", "GR1:9", "GR2:9"}},
        {"filtro cancelado",
         f->btnCarregarArtigosFiltro,
         [&] { kvtest::onModal<TDBFiltrosForm>(cancelarFiltro); },
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A new document per case, so lines loaded by one do not show up in the next.
        novo();
        texts.clear();
        c.responder();
        c.accao->trigger();
        QStringList got = linhas(), esperado = c.esperado;
        // The loads by key are compared in their order, the article first and then the references
        // by ORDEM. For the filters the order is not tested, so both lists are sorted.
        if (QByteArray(c.caso).startsWith("filtro")) {
            got.sort();
            esperado.sort();
        }
        EXPECT_EQ(got, esperado);
        EXPECT_TRUE(texts.isEmpty()) << shown();
        // If the window of this case never opened, its handler would still be waiting and would
        // answer the next case's window.
        kvtest::cancelModalWaits();
    }
    // The load appends after what was typed, and the totals follow.
    novo();
    linha(QStringLiteral("A1"), 1);
    // Category 8 holds just Q, so one line is expected after the typed one, which keeps its place
    // and quantity.
    kvtest::onModal<TTabelasSimpleSearchForm>(escolherTabela("ID", 8));
    f->btnCarregarArtigosCategoria->trigger();
    EXPECT_EQ(linhas(), (QStringList{"A1:1", "Q:2"}));
    EXPECT_GT(f->Tabelas->Master->value("TOTAL").toDouble(), 0);
}

TEST_F(EncomendasCarregarTest, AClosedOrderTakesNoLoadedLines) {
    // The closed order stays on screen.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'ENC';"));
    // The types are held in an open data set, so the flag set by SQL is not seen until it is
    // reopened. The assertion below makes sure of that before the test relies on it.
    f->Tabelas->TiposDoc->close();
    f->Tabelas->TiposDoc->open();
    f->SetTipoDoc(QStringLiteral("ENC"), QStringLiteral("A"));
    ASSERT_TRUE(f->Tabelas->TiposDoc->value("DOC_FNA").toBool());
    novo();
    cabecalho("ENTIDADE_ID", 11);
    linha(QStringLiteral("A1"), 5);
    f->FecharDocumento();
    ASSERT_EQ(f->lblEstado->text(), QStringLiteral("FECHADO")) << shown();
    EXPECT_FALSE(f->CopyButton->isEnabled());
    EXPECT_FALSE(f->ImportLinhasExcelButton->isEnabled());
    // The lines are compared with themselves before and after, so the test holds whether the
    // picker opens and is answered or does not open at all. In the second case TearDown drops the
    // handler.
    const QStringList antes = linhas();
    kvtest::onModal<TTabelasSimpleSearchForm>(escolherTabela("ID", 7));
    f->btnCarregarArtigosCategoria->trigger();
    EXPECT_EQ(linhas(), antes);
}

TEST_F(EncomendasCarregarTest, LinksTakeTheLinesOfEveryDocumentPickedTheLastOneTheOrigin) {
    diverso(1, {"A1"});
    diverso(2, {"A2", "P1"});
    // Without an entity nothing is offered.
    int abertos = 0;
    // This handler is meant not to run. The counter shows whether a list opened, and cancelling it
    // in that case keeps the test from hanging.
    kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
        ++abertos;
        w->CancelBtn->click();
    });
    f->btnLigarDiversos->trigger();
    EXPECT_EQ(abertos, 0);
    // The unused handler is removed here, or it would cancel the list that the next step opens.
    kvtest::cancelModalWaits();

    cabecalho("ENTIDADE_ID", 11);
    // Called again before each action that opens the list, as the handler must be in place by
    // then.
    const auto escolherTodos = [] {
        kvtest::onModal<TFastListDocsBaseForm>([](TFastListDocsBaseForm* w) {
            w->SelectAllBtn->click();
            w->AcceptBtn->click();
        });
    };
    // One empty line: nothing is asked.
    escolherTodos();
    f->btnLigarDiversos->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    ASSERT_TRUE(GetSelectDocsForm(3, false));
    // A copy, because the same form is used for the later pickings and this list is still needed
    // at the end of the test.
    const QList<TDocItem> escolhidos = GetSelectDocsForm(3, false)->fSelectedDocs;
    ASSERT_EQ(escolhidos.size(), 2);
    QStringList esperadas;
    // The order in which the list gives the documents is not assumed: the expected lines follow
    // it, with the quantity of 2 that diverso() stores.
    for (const TDocItem& d : escolhidos)
        esperadas << (d.Numero == 1 ? QStringList{"A1:2"} : QStringList{"A2:2", "P1:2"});
    EXPECT_EQ(linhas(), esperadas);
    EXPECT_EQ(f->Documento->REF_DOCUMENTO.toInt(), int(tdDiversos));
    // With several documents the reference can hold just one, and it must be the last of those
    // picked.
    EXPECT_EQ(f->Documento->REF_NUMERO, escolhidos.last().Numero);
    EXPECT_EQ(f->Documento->REF_TIPO_DOC, QStringLiteral("DV"));
    EXPECT_GT(f->Tabelas->Master->value("TOTAL").toDouble(), 0);

    // With lines there it asks; Yes empties them first.
    const struct {
        int resposta;
        // Three lines are there before each case. Yes empties them and takes in three, giving 3;
        // No keeps them and adds three, giving 6. Yes goes first because it leaves the three that
        // No starts from.
        int linhas;
    } casos[] = {{kv::AnswerYes, 3}, {kv::AnswerNo, 6}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resposta);
        texts.clear();
        answer = c.resposta;
        escolherTodos();
        f->btnLigarDiversos->trigger();
        EXPECT_EQ(texts, QStringList{QStringLiteral("Quer limpar as linhas existentes?")});
        EXPECT_EQ(linhas().size(), c.linhas);
        // Put back so that the later questions of this test are answered with Yes.
        answer = kv::AnswerYes;
        // Back to three.
        if (c.resposta == kv::AnswerNo) break;
    }

    // With LIGA_DOC_NOME a heading line names each origin.
    exec(QStringLiteral("UPDATE TAB_GERAL SET LIGA_DOC_NOME = 1;"));
    // The settings are read from an open data set, so it is reopened to see the value set by SQL.
    f->Tabelas->CfgGeral->close();
    f->Tabelas->CfgGeral->open();
    novo();
    cabecalho("ENTIDADE_ID", 11);
    escolherTodos();
    f->btnLigarDiversos->trigger();
    // Still 3, as linhas() leaves out the headings, which have no code. The headings are gathered
    // apart, one for each of the two documents.
    EXPECT_EQ(linhas().size(), 3);
    QStringList cabecalhos;
    for (l->first(); !l->eof(); l->next())
        if (l->value("Codigo").toString().isEmpty()) cabecalhos << l->value("Descricao").toString();
    ASSERT_EQ(cabecalhos.size(), 2) << descricoes().join(QLatin1Char('|')).toStdString();
    // The headings are matched by position with the documents of the first picking, so the list
    // must give them in the same order again.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(cabecalhos[i].contains(QStringLiteral("Nº%1").arg(escolhidos[i].Numero)))
            << cabecalhos[i].toStdString();

    // One line with a code is asked about too; Yes leaves only the documents' lines.
    exec(QStringLiteral("UPDATE TAB_GERAL SET LIGA_DOC_NOME = 0;"));
    f->Tabelas->CfgGeral->close();
    f->Tabelas->CfgGeral->open();
    novo();
    cabecalho("ENTIDADE_ID", 11);
    // A single line with a code is enough for the question, unlike the single empty line at the
    // start of this test.
    linha(QStringLiteral("Q"), 1);
    texts.clear();
    escolherTodos();
    f->btnLigarDiversos->trigger();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer limpar as linhas existentes?")});
    EXPECT_EQ(linhas(), esperadas);
}

TEST_F(EncomendasCarregarTest, ACopyTakesTheOrdersLinesAndHeaderButWhatMakesItANewOrder) {
    // The source: customer 12, two lines, closed and marked satisfied by hand.
    cabecalho("ENTIDADE_ID", 12);
    cabecalho("REFERENCIA", QStringLiteral("Obra da praia"));
    linha(QStringLiteral("A1"), 5);
    linha(QStringLiteral("A2"), 3);
    f->FecharDocumento();
    // The number is read back from the table. ESTADO = 1 limits it to closed orders, so the new
    // document on screen cannot be taken for the source.
    const int origem =
        workValue(QStringLiteral("SELECT MAX(NUMERO) FROM ENCOMENDAS WHERE TIPO_DOC = 'ENC' AND "
                                 "ESTADO = 1"))
            .toInt();
    ASSERT_GT(origem, 0) << shown();
    // These marks are written by SQL so that the source has a value in each field the copy must
    // not take over.
    exec(QStringLiteral(
             "UPDATE ENCOMENDAS SET SATISFEITO_MANUAL = 1, SATISFEITO_MANUAL_POR = 'ANA', SITUACAO = 2, "
             "QTD_TOTAL = 8, PER_SATISFEITA = 100 WHERE TIPO_DOC = 'ENC' AND NUMERO = %1;")
             .arg(origem));

    // An order without an entity takes customer 12 from the source; one that already has customer
    // 11 keeps it.
    const struct {
        const char* caso;
        QVariant entidade; // of the order copied into
        int entidadeFinal;
    } casos[] = {{"sem entidade", QVariant(), 12}, {"com entidade", 11, 11}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        novo();
        if (!c.entidade.isNull()) cabecalho("ENTIDADE_ID", c.entidade);
        // This line must be gone after the copy, and without a question, as the empty list of
        // texts shows.
        linha(QStringLiteral("P1"), 1);
        // Noted before the copy, which must change neither the order's number nor its type.
        const int numero = f->Tabelas->Master->value("NUMERO").toInt();
        kvtest::onModal<TLoadDocForm>([&](TLoadDocForm* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Copiar do Documento"));
            // The dialog proposes the order on screen itself, so the source's number has to be
            // typed over it.
            EXPECT_EQ(d->seNumero->value(), numero);
            EXPECT_EQ(d->seAno->value(), kAnoCarga);
            EXPECT_EQ(d->lcbTipoDoc->currentData().toString(), QStringLiteral("ENC"));
            EXPECT_EQ(d->lcbSeries->currentData().toString(), QStringLiteral("A"));
            d->seNumero->setValue(origem);
            d->accept();
        });
        f->CopyButton->trigger();
        EXPECT_TRUE(texts.isEmpty()) << shown();
        kv::FibDataSet* m = f->Tabelas->Master;
        EXPECT_EQ(linhas(), (QStringList{"A1:5", "A2:3"}));
        EXPECT_EQ(m->value("ENTIDADE_ID").toInt(), c.entidadeFinal);
        EXPECT_EQ(m->value("REFERENCIA").toString(), QStringLiteral("Obra da praia"));
        EXPECT_EQ(m->value("NUMERO").toInt(), numero);
        EXPECT_EQ(m->value("TIPO_DOC").toString(), QStringLiteral("ENC"));
        EXPECT_TRUE(m->value("ESTADO").toInt() <= 0);
        // Each of these was given a value other than 0 in the source, so a 0 here means it was
        // left behind and not that there was nothing to copy.
        for (const char* campo : {"SATISFEITO_MANUAL", "SITUACAO", "QTD_TOTAL", "PER_SATISFEITA"})
            EXPECT_EQ(m->value(QString::fromLatin1(campo)).toInt(), 0) << campo;
        EXPECT_TRUE(m->value("SATISFEITO_MANUAL_POR").toString().isEmpty());
        // 5 and 3 units at 3 make 15 + 9 = 24, and with 23 % tax 29.52. The margin allows for
        // rounding.
        EXPECT_NEAR(m->value("TOTAL").toDouble(), (5 * 3 + 3 * 3) * 1.23, 0.02);
        // Saved, the copy is an order of its own that counts as ordered.
        f->GuardarDocumento();
        // The check is repeated on the stored row, since saving could still write the mark.
        // COALESCE lets a null count as not marked.
        EXPECT_EQ(workValue(QStringLiteral("SELECT COALESCE(SATISFEITO_MANUAL, 0) FROM ENCOMENDAS WHERE "
                                           "TIPO_DOC = 'ENC' AND NUMERO = %1")
                                .arg(numero))
                      .toInt(),
                  0);
    }

    // A cancelled dialog does nothing.
    novo();
    linha(QStringLiteral("P1"), 1);
    kvtest::onModal<TLoadDocForm>([](TLoadDocForm* d) { d->reject(); });
    f->CopyButton->trigger();
    EXPECT_EQ(linhas(), QStringList{"P1:1"});
}

TEST_F(EncomendasCarregarTest, TheSpreadsheetsLinesComeInAndTheOrderIsRecalculated) {
    const QString xls = home.file(QStringLiteral("linhas.xls"));
    // Cells are given as row, column and value, counted from 0, so column 0 is A and column 2 is
    // C. One quantity is a whole number and the other has decimals, so both kinds of cell are
    // read.
    ASSERT_TRUE(kvtest::WriteXls(
        xls,
        {{0, 0, QStringLiteral("A1")}, {0, 2, qlonglong(5)}, {1, 0, QStringLiteral("A2")}, {1, 2, 2.5}}));
    bool aberta = false;
    kvtest::onModal<TImportDocFromExcelForm>([&](TImportDocFromExcelForm* w) {
        aberta = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Importar Linhas de Excel"));
        ASSERT_TRUE(w->LoadFile(xls));
        // The mapping uses the sheet's letters: the code from A and the quantity from C. B is left
        // empty and is not mapped.
        w->Settings().Items = {QStringLiteral("Código=A"), QStringLiteral("Quantidade=C")};
        w->ImportRows();
        // The window is closed by rejecting it, and the lines must stay all the same: ImportRows
        // has already put them in.
        w->reject();
    });
    f->ImportLinhasExcelButton->trigger();
    ASSERT_TRUE(aberta);
    EXPECT_EQ(linhas(), (QStringList{"A1:5", "A2:2.5"}));
    l->first();
    EXPECT_DOUBLE_EQ(l->value("TOTAL").toDouble(), 15.0) << "the lines are calculated after the window";
    // 5 x 3 = 15 and 2.5 x 3 = 7.5 make 22.5, and with 23 % tax 27.675.
    EXPECT_NEAR(f->Tabelas->Master->value("TOTAL").toDouble(), (15 + 7.5) * 1.23, 0.01);
    // Both checks make sure that the table's controls and the grid's painting are on again after
    // the import. If they stayed off, the lines would be in the order but not on the screen.
    EXPECT_FALSE(l->controlsDisabled());
    EXPECT_TRUE(f->LinhasGridView->updatesEnabled());
}

// Pictures of the "Carregar Artigos" menu on the lines' page.
TEST_F(EncomendasCarregarTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    main->resize(1366, 768);
    main->show();
    // A category is loaded first so that the pictures show an order with lines in it.
    kvtest::onModal<TTabelasSimpleSearchForm>(escolherTabela("ID", 7));
    f->btnCarregarArtigosCategoria->trigger();
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/encomenda-carregar-categoria.png"));
    // The lines' page of the ribbon with its group "Carregar", and the menu it drops.
    auto* ribbon = f->findChild<kv::ui::TRibbonBar*>();
    ASSERT_TRUE(ribbon);
    // The page is found by its name and turned into an index, so the picture does not depend on
    // the order of the pages.
    ribbon->setCurrentIndex(int(ribbon->pages().indexOf(ribbon->page(QStringLiteral("Linhas")))));
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/encomenda-carregar-pagina-linhas.png"));
    // popup returns at once, unlike exec, so no timer is needed to take the picture while the menu
    // is open.
    f->CarregarArtigosMenu->popup(main->mapToGlobal(QPoint(600, 120)));
    QTest::qWait(50);
    // The menu is a window of its own, so it is grabbed by itself; a picture of the main window
    // would not hold it.
    f->CarregarArtigosMenu->grab().save(out + QStringLiteral("/encomenda-carregar-menu.png"));
    f->CarregarArtigosMenu->hide();
}

} // namespace
