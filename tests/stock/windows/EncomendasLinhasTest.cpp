// The order editor's line grid offscreen: the entity rule before a code, the typed
// separators and the price keys, composite and grid lines, the exemption reason, the
// line commands, the three pop-ups and the band of what is satisfied and pending.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/MemoEditForm.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/GrelhasBandedView.h"
#include "invoicing/windows/DocEquivalenciasForm.h"
#include "invoicing/windows/GrelhasEditForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/RibbonBar.h"
#include "stock/windows/EncomendasForm.h"
#include "stock/windows/StockWindows.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kv;

namespace {

// Read once when the program starts, so the seeded documents and the calls to ShowDoc agree on the
// year throughout the run.
const int kAnoLinhasEnc = QDate::currentDate().year();

// Rates of 23 % and 0 %; a customer and a supplier; A1 (stock 7 in warehouse 1, 3 in 2,
// 12 in the company's row 0), the exempt E0, the aggregate K of X (2) and Y (1), the
// colour grid article G (three colours); A1 lists X as its equivalent and Y lists A1;
// 55 sales lines of A1 for customer 11 and 3 newer ones for customer 12. Order types of
// the customers: EOE wants an entity, EOA as well but takes a one-off customer, E0D has
// no quantity decimals.
QString DadosLinhasEncomendas() {
    // The order of the statements matters: the old rates are deleted before ids 1 and 2 are
    // inserted, and the rates come before the articles that hold those ids. X and Y get no price
    // row here; the test of the aggregate's total inserts theirs, so adding prices in this script
    // would collide with it or change its sums.
    QString s = QStringLiteral(
        "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
        "DELETE FROM TAB_IVAS;\n"
        "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
        "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (2, 'Isento', 0, 0, 0);\n"
        "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
        "UPDATE OR INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Estaleiro') MATCHING (ID);\n"
        "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente');\n"
        "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (12, 'C12', 'Outro');\n"
        "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (13, 'F13', 'Fornecedor');\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, "
        "OBRIGA_ENTIDADE) VALUES ('EOE', 'Com entidade', 4, 0, 1, 1, 1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, "
        "OBRIGA_ENTIDADE, DOC_ACG) VALUES ('EOA', 'Genérica', 4, 0, 1, 1, 1, 1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, "
        "DECIMAIS_QTD) VALUES ('E0D', 'Sem decimais', 4, 0, 1, 1, 0);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A1', 'Areia', 1, 1);\n"
        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_CUSTO) VALUES ('A1', 2.5, 1);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('E0', 'Livro', 2, 2);\n"
        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('E0', 4);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TIPO_COMPOSTO, IVA_VENDA_ID, IVA_COMPRA_ID) "
        "VALUES ('K', 'Kit', 'UN', 2, 1, 1);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, IVA_VENDA_ID, IVA_COMPRA_ID) "
        "VALUES ('X', 'Tijolo', 'UN', 1, 1);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, IVA_VENDA_ID, IVA_COMPRA_ID) "
        "VALUES ('Y', 'Cimento', 'UN', 1, 1);\n"
        "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
        "TIPO_PRECO) VALUES ('K', 1, 'X', 'Tijolo', 2, 'UN', 1, 3);\n"
        "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
        "TIPO_PRECO) VALUES ('K', 2, 'Y', 'Cimento', 1, 'UN', 1, 3);\n"
        "INSERT INTO TAB_GRELHAS (ID, CODIGO, DESIGNACAO) VALUES (1, 'COR', 'Cores');\n"
        "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES (1, 'COR', 'AZ', "
        "'Azul', 1);\n"
        "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES (2, 'COR', 'VM', "
        "'Vermelho', 2);\n"
        "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES (3, 'COR', 'BR', "
        "'Branco', 3);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID, TEM_GRELHAS, GRELHAS_MEDIDA_HOR) "
        "VALUES ('G', 'Casaco', 1, 1, 1, 'COR');\n"
        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('G', 30);\n"
        "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
        "VALUES (1, 'G', 'AZ', 'U', 'GAZU', 0, 0);\n"
        "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
        "VALUES (2, 'G', 'VM', 'U', 'GVMU', 1, 0);\n"
        "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
        "VALUES (3, 'G', 'BR', 'U', 'GBRU', 2, 0);\n"
        "INSERT INTO ARTIGOS_CODIGOS (ID, ARTIGO_ID, CODIGO) VALUES (1, 'A1', 'X');\n"
        "INSERT INTO ARTIGOS_CODIGOS (ID, ARTIGO_ID, CODIGO) VALUES (2, 'Y', 'A1');\n"
        "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
        "STOCK) VALUES (901, 'A1', 'A1', 0, 0, 0, 0, 12);\n"
        "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
        "STOCK) VALUES (902, 'A1', 'A1', 1, 0, 0, 0, 7);\n"
        "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
        "STOCK) VALUES (903, 'A1', 'A1', 2, 0, 0, 0, 3);\n");
    // One document, number 901, carries all the sales lines, although its own header names
    // customer 11. The lines for customer 12 differ only through the ENTIDADE_ID on the line
    // itself, so a query of the last lines has to filter on that field.
    s += QStringLiteral(
             "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ENTIDADE_ID, DESTINO) "
             "VALUES (201, 'FT', 'A', %1, 901, CURRENT_DATE, 1, 11, 0);\n")
             .arg(kAnoLinhasEnc);
    const QDate inicio(kAnoLinhasEnc, 1, 1);
    // Customer 11 alone has 55 lines, more than the 50 that the pop-up of last movements shows, so
    // the limit is put to the test with an entity as well as without one.
    for (int n = 1; n <= 58; ++n) {
        const bool outro = n > 55;
        s += QStringLiteral(
                 "INSERT INTO DOCUMENTOS_LINHAS (ID, TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DATA, "
                 "DESTINO, ENTIDADE_ID, CODIGO, QTD) VALUES (%1, 'FT', 'A', %2, 901, %3, '%4', 0, %5, "
                 "'A1', %6);\n")
                 .arg(5000 + n)
                 .arg(kAnoLinhasEnc)
                 .arg(n)
                 .arg(inicio.addDays(outro ? 300 : n).toString(Qt::ISODate))
                 .arg(outro ? 12 : 11)
                 .arg(outro ? 900 : n);
    }
    return s;
}

// Opens a company with the data above, logs in a user with rights and leaves the customer order
// editor open on type ENC, series A. Tests then drive the form through f and its line table
// through l. The helpers either type as a user would, with the reactions that follow, or write
// between BeginWorking and EndWorking without them; which of the two a test uses decides what it
// proves.
struct EncomendasLinhasTest : CompanyUserFixture {
    // Built on the data module of the base fixture, so it has to be destroyed before that fixture
    // is torn down.
    std::unique_ptr<TMainForm> main;
    // Plain pointers that own nothing. Both f and l are set again by abrir, so after a test opens
    // the supplier editor they refer to that form and its lines, and copies taken earlier do not
    // follow.
    TEncomendasForm* f = nullptr;
    MemTable* l = nullptr;

    void SetUp() override {
        // A static local is initialised once per process, so the registration runs for the first
        // test and is skipped by the later ones. The comma expression only turns the call into a
        // value for it.
        static const bool registered = (RegisterStock(), true);
        Q_UNUSED(registered);
        // A failed ASSERT returns only from the function it stands in. The wrapper makes a failure
        // while opening the company end SetUp too, before anything below uses it.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(DadosLinhasEncomendas()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        for (int acesso : {30320, 30330}) grant(kUserId, acesso, kAllRights);
        // Drops the messages gathered so far, since tests compare texts with the exact list they
        // expect or want it empty.
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        // The rights, the series and the main window must be in place by now. GoogleTest skips the
        // test body after a fatal failure in SetUp, so a test does not start with f or l unset.
        abrir("EncomendasCli", QStringLiteral("ENC"));
    }
    void TearDown() override {
        // Dialog handlers that are still waiting may capture locals of the test by reference, and
        // those are gone once its body has returned. They are dropped first, before closing the
        // window could set one off.
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Runs a command as the shell would, takes the form it opened and sets the document type, then
    // checks that the type was really taken, so that a refused type fails here and not later in
    // some unrelated expectation.
    void abrir(const char* comando, const QString& tipo) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        ASSERT_TRUE(c && main->RunCommand(*c, tipo));
        // The cast brings both branches to the common form type. A key other than EncomendasCli
        // falls through to the supplier form.
        f = QLatin1String(comando) == QLatin1String("EncomendasCli")
                ? static_cast<TEncomendasForm*>(GetEncomendasCliForm())
                : GetEncomendasForForm();
        ASSERT_TRUE(f);
        f->SetTipoDoc(tipo, QStringLiteral("A"));
        ASSERT_EQ(f->Documento->TipoDoc(), tipo);
        l = f->Tabelas->MemLinhas;
    }
    // A new line (or the starter row) waiting for its code.
    void novaLinha() {
        // An inserted row with nothing typed is already the line wanted and is kept. Otherwise a
        // row under edit is posted first, which can bring up whatever posting brings, such as the
        // question for the exemption reason or the size grid, so a test expecting those must have
        // its handler ready.
        if (l->state() == DataSetState::Insert && !l->modified()) return;
        if (l->isEditing()) l->post();
        l->append();
    }
    // The header's entity as the engine writes it (no reaction refuses it).
    void entidade(const QVariant& id) {
        // The header field and the document are both given the entity, since writing the field in
        // this mode sets off no reaction that would pass it on. An empty QVariant leaves the order
        // without an entity.
        f->Documento->BeginWorking();
        f->Tabelas->Master->setValue(QStringLiteral("ENTIDADE_ID"), id);
        f->Documento->SetEntidade(id);
        f->Documento->EndWorking();
    }
    // Values written as the engine writes them (no reaction).
    void escrever(std::initializer_list<std::pair<const char*, QVariant>> valores) {
        f->Documento->BeginWorking();
        // Starts an edit only when none is open and leaves the row in edit afterwards; the caller
        // posts it when the values have to be stored.
        if (!l->isEditing()) l->edit();
        for (const auto& [c, v] : valores) l->setValue(QString::fromLatin1(c), v);
        f->Documento->EndWorking();
    }
    static bool tecla(TEncomendasForm* form, const char* campo, Qt::Key k, const QString& texto = {}) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, texto);
        const QString c = QString::fromLatin1(campo);
        // Offers the same event to the key-down handler and, only if that one does not take it, to
        // the key-press handler. The result is true when either took the key.
        return form->LinhasGridDBTV1EditKeyDown(c, &e) || form->LinhasGridDBTV1EditKeyPress(c, &e);
    }
    // The lines as "code:quantity:parent line" (-1: none), in their order.
    QStringList linhas() {
        QStringList out;
        // The walk leaves l past its last row, so a caller that wants to edit or delete a line
        // afterwards has to locate it again.
        for (l->first(); !l->eof(); l->next())
            out << QStringLiteral("%1:%2:%3")
                       .arg(l->value("Codigo").toString())
                       .arg(l->value("Qtd").toDouble())
                       .arg(l->value("Parent_Linha").toInt());
        return out;
    }
    // Counts the grid rows of one line, or of all lines with the default -1. A table that is
    // missing or not yet open counts as 0, and the count moves that table's cursor.
    int linhasGrelha(int linha = -1) {
        MemTable* g = f->Documento->TblMemDocGrelhas();
        if (!g || !g->active()) return 0;
        int n = 0;
        for (g->first(); !g->eof(); g->next())
            if (linha < 0 || g->value("LINHA").toInt() == linha) ++n;
        return n;
    }
    // A grid line of G whose dialog takes these quantities per colour; the line is posted.
    void linhaGrelha(QList<int> quantidades) {
        // The dialog opens while the line is being posted and blocks until it closes, so its
        // handler is registered before the post.
        novaLinha();
        ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("G"), false));
        kvtest::onModal<TGrelhasEditForm>([quantidades](TGrelhasEditForm* w) {
            QAbstractItemModel* m = w->GrelhasGrid->view()->model();
            ASSERT_EQ(m->rowCount(), quantidades.size());
            // The article has a single VER value, U, so the first size column is enough: each row
            // is a colour and takes one quantity from the list.
            const int u = w->GrelhasGrid->columnOf(w->GrelhasBandedView->SizeField(0));
            for (int i = 0; i < quantidades.size(); ++i) m->setData(m->index(i, u), quantidades[i]);
            w->OkButton->click();
        });
        l->post();
    }
    // An order of customer 11 with A1 × 5 closed; its number.
    int encomendaFechada() {
        entidade(11);
        novaLinha();
        EXPECT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
        l->setValue("Qtd", 5.0);
        l->post();
        f->FecharDocumento();
        // The order just closed has the highest number of its type. Without any order MAX gives
        // null, which reads as 0, and that is why callers check for a number above 0.
        return workValue(QStringLiteral("SELECT MAX(NUMERO) FROM ENCOMENDAS WHERE TIPO_DOC = 'ENC'")).toInt();
    }
};

TEST_F(EncomendasLinhasTest, ACodeTypedIsResolvedOnlyWithTheEntityTheTypeAsksFor) {
    const QString recusa = QStringLiteral("- Deve escolher uma entidade primeiro!");
    // With no entity, EOE refuses the code while EOA and ENC take it. The value -1 is not the same
    // as none: EOA refuses it although it accepts an empty entity. The row with customer 11 shows
    // that EOE accepts a real one.
    const struct {
        const char* tipo;
        QVariant entidade;
        bool aceite;
    } casos[] = {
        {"EOE", QVariant(), false}, {"EOA", QVariant(), true}, {"EOA", -1, false},
        {"EOE", -1, false},         {"EOE", 11, true},         {"ENC", QVariant(), true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.entidade.toString().toStdString());
        f->SetTipoDoc(QString::fromLatin1(c.tipo), QStringLiteral("A"));
        ASSERT_EQ(f->Documento->TipoDoc(), QString::fromLatin1(c.tipo));
        entidade(c.entidade);
        ASSERT_EQ(f->Tabelas->Master->value("ENTIDADE_ID"), c.entidade);
        novaLinha();
        texts.clear();
        // Typed into the cell: the engine hands the code to the editor.
        l->setValue("Codigo", QStringLiteral("A1"));
        // A refusal also wipes the code that was typed, so the row is empty again and not left
        // with an unresolved code.
        EXPECT_EQ(l->value("REF_ARTIGO").toString(), c.aceite ? QStringLiteral("A1") : QString());
        EXPECT_EQ(l->value("Codigo").toString(), c.aceite ? QStringLiteral("A1") : QString());
        EXPECT_EQ(texts, c.aceite ? QStringList{} : QStringList{recusa}) << shown();
        // Drops the row, so that the next case changes the type without a line of this one in the
        // order.
        l->cancel();
    }
}

TEST_F(EncomendasLinhasTest, SeparatorsFollowTheTypesDecimalsAndThePriceKeysTheUnitFactor) {
    main->resize(1366, 768);
    main->show();
    // E0D has DECIMAIS_QTD 0, which is what makes the separator unwelcome in the quantity.
    f->SetTipoDoc(QStringLiteral("E0D"), QStringLiteral("A"));
    novaLinha();
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
    // "2,5" typed into the quantity's editor: the separator is swallowed.
    f->LinhasGridView->focusField(QStringLiteral("Qtd"));
    QTableView* v = f->LinhasGridView->view();
    v->edit(v->currentIndex());
    QWidget* editor = f->LinhasGridView->currentEditor();
    ASSERT_TRUE(editor);
    // The cell's editor may be the line edit itself or a widget holding one; the keys have to go
    // to the line edit.
    QWidget* alvo = qobject_cast<QLineEdit*>(editor) ? editor : editor->findChild<QLineEdit*>();
    ASSERT_TRUE(alvo);
    // The editor may open on the quantity already in the row, and the typed keys would join it.
    static_cast<QLineEdit*>(alvo)->clear();
    QTest::keyClicks(alvo, QStringLiteral("2,5"));
    f->LinhasGridView->commitEditor();
    // The keys 2, comma and 5 arrive one by one. With the comma dropped the text is 25, where a
    // separator let through would give 2.5 and a text cut at it 2.
    EXPECT_DOUBLE_EQ(l->value("Qtd").toDouble(), 25.0);

    // F3 multiplies the price by the unit's factor, F4 divides it back.
    escrever({{"Un", "CX"}, {"Uni1", "CX"}, {"Uni1Factor", 12.0}, {"QtdFactor", 12.0}, {"Preco", 1.5}});
    // The cases run in order on the same line and the second needs the result of the first: 1.5 x
    // 12 = 18, then 18 / 12 = 1.5.
    struct Caso {
        Qt::Key tecla;
        double preco;
    } casos[] = {{Qt::Key_F3, 18.0}, {Qt::Key_F4, 1.5}};
    for (const Caso& c : casos) {
        EXPECT_TRUE(tecla(f, "Preco", c.tecla));
        EXPECT_DOUBLE_EQ(l->value("Preco").toDouble(), c.preco);
    }
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(EncomendasLinhasTest, AnAggregateBringsItsComponentsThatFollowItsQuantityAndGoWithIt) {
    entidade(11);
    novaLinha();
    l->setValue("Codigo", QStringLiteral("K"));
    // The line typed in stays the current one, its components after it.
    ASSERT_EQ(l->value("REF_ARTIGO").toString(), QStringLiteral("K"));
    // The number of the aggregate's line is the key that its components hold in Parent_Linha, and
    // it serves to find the line again after each walk.
    const int k = l->value("Linha").toInt();
    EXPECT_EQ(linhas(), (QStringList{QStringLiteral("K:1:-1"), QStringLiteral("X:2:%1").arg(k),
                                     QStringLiteral("Y:1:%1").arg(k)}));

    // Listing the lines left the cursor at the end. Quantity 3 on K must then give 2 x 3 = 6 of X
    // and 1 x 3 = 3 of Y.
    l->locate(QStringLiteral("Linha"), k);
    l->edit();
    l->setValue("Qtd", 3.0);
    l->post();
    EXPECT_EQ(linhas(), (QStringList{QStringLiteral("K:3:-1"), QStringLiteral("X:6:%1").arg(k),
                                     QStringLiteral("Y:3:%1").arg(k)}));

    // Grid rows under each of the three lines (as a load would leave them): deleting the
    // aggregate takes every one with its lines.
    MemTable* g = f->Documento->TblMemDocGrelhas();
    if (!g->active()) g->open();
    QList<int> numeros;
    for (l->first(); !l->eof(); l->next()) numeros << l->value("Linha").toInt();
    for (int n : numeros) {
        g->append();
        g->setValue("CODIGO", QStringLiteral("G"));
        g->setValue("LINHA", n);
        g->setValue("HOR", QStringLiteral("AZ"));
        g->setValue("VER", QStringLiteral("U"));
        g->setValue("QTD", 1.0);
        g->post();
    }
    // Makes sure that the rows exist before the deletion, so that the 0 expected afterwards means
    // they were removed and not that they never got in.
    ASSERT_EQ(linhasGrelha(), 3);
    l->locate(QStringLiteral("Linha"), k);
    // Only the aggregate's own line is deleted here; the two components and the grid rows under
    // all three must go as a consequence.
    l->deleteRecord();
    EXPECT_EQ(l->recordCount(), 0);
    EXPECT_EQ(linhasGrelha(), 0);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// The aggregate's new quantity reaches its components whole: the order closes at their
// new amounts and orders their new quantities.
TEST_F(EncomendasLinhasTest, AnAggregatesNewQuantityIsOrderedWholeInItsComponents) {
    // The components are set up with TIPO_PRECO 3, and the totals below come from these
    // PRECO_VENDA3 prices. They must be in place before K is typed, as its components come in at
    // that moment.
    exec(QStringLiteral("INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA3) VALUES ('X', 1.25);\n"
                        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA3) VALUES ('Y', 7.30);\n"));
    entidade(11);
    novaLinha();
    l->setValue("Codigo", QStringLiteral("K"));
    ASSERT_EQ(l->value("REF_ARTIGO").toString(), QStringLiteral("K"));
    const int k = l->value("Linha").toInt();
    // Its line posted as it came: (2 x 1.25 + 7.30) at 23 %.
    l->locate(QStringLiteral("Linha"), k);
    l->edit();
    l->post();
    // 2 x 1.25 + 7.30 = 9.80, and with 23 % that is 12.054, rounded to 12.05.
    EXPECT_DOUBLE_EQ(f->Documento->TotaisDoc().TTotal, 12.05);
    l->edit();
    l->setValue("Qtd", 2.0);
    l->post();
    // 2 x 9.80 = 19.60, and with 23 % that is 24.108, rounded to 24.11. Doubling the rounded total
    // of one kit would give 24.10, so the cent shows that rounding comes after the new quantities.
    EXPECT_DOUBLE_EQ(f->Documento->TotaisDoc().TTotal, 24.11);
    f->FecharDocumento();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    const QString enc = QStringLiteral(" FROM ENCOMENDAS WHERE TIPO_DOC = 'ENC'");
    EXPECT_DOUBLE_EQ(workValue(QStringLiteral("SELECT TOTAL") + enc).toDouble(), 24.11);
    // Two kits order 2 x 2 = 4 of X and 1 x 2 = 2 of Y. The sum makes the check independent of how
    // many control rows hold an article.
    for (const auto& [codigo, qtd] : {std::pair{"X", 4.0}, std::pair{"Y", 2.0}})
        EXPECT_DOUBLE_EQ(
            workValue(QStringLiteral("SELECT SUM(QTD_ENCOMENDADA) FROM ENCOMENDAS_CONTROLO WHERE "
                                     "TIPO_DOC = 'ENC' AND CODIGO = '%1'")
                          .arg(QString::fromLatin1(codigo)))
                .toDouble(),
            qtd)
            << codigo;
}

TEST_F(EncomendasLinhasTest, ACustomerLineWithoutVatAsksForItsReasonAndWarnsWhenLeftEmpty) {
    const QString aviso = QStringLiteral("É necessário indicar o motivo da isenção de IVA!");
    struct Caso {
        const char* comando;
        const char* tipo;
        QVariant entidade;
        bool pede;
    } casos[] = {{"EncomendasCli", "ENC", 11, true}, {"EncomendasFor", "ENF", 13, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        // Opens the editor of this case, which moves f and l to it; the lines below work on the
        // customer form first and on the supplier form next.
        abrir(c.comando, QString::fromLatin1(c.tipo));
        entidade(c.entidade);
        novaLinha();
        ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("E0"), false));
        ASSERT_DOUBLE_EQ(l->value("Taxa_Iva").toDouble(), 0.0);
        l->setValue("Qtd", 2.0);
        bool pedido = false;
        QString titulo;
        // The handler is set only where the question is expected. It confirms an empty reason,
        // which is the answer that must bring the warning.
        if (c.pede)
            kvtest::onModal<TMemoEditForm>([&](TMemoEditForm* w) {
                pedido = true;
                titulo = w->windowTitle();
                w->cxMemo->clear();
                w->btnOk->click();
            });
        texts.clear();
        l->post();
        // A handler that was not called still refers to pedido and titulo, which end with this
        // pass of the loop.
        kvtest::cancelModalWaits();
        EXPECT_EQ(pedido, c.pede);
        EXPECT_EQ(texts.join(QLatin1Char('\n')).contains(aviso), c.pede) << shown();
        // The warning does not hold the line back: it is posted even when the reason was left
        // empty.
        EXPECT_EQ(l->state(), DataSetState::Browse);
    }
}

TEST_F(EncomendasLinhasTest, TheStarBesideTheRateEditsTheReasonAndTheLineIsThenPostedQuietly) {
    entidade(11);
    novaLinha();
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("E0"), false));
    QString titulo;
    kvtest::onModal<TMemoEditForm>([&](TMemoEditForm* w) {
        titulo = w->windowTitle();
        w->cxMemo->setPlainText(QStringLiteral("Isento artigo 9.º"));
        w->btnOk->click();
    });
    // Emitting the signal stands for a click on the button in the IVA column of the first row. The
    // dialog runs inside this call, so the title and the reason can be checked right after it.
    emit f->LinhasGridView->columnButtonClicked(QStringLiteral("IVA"), 0);
    EXPECT_EQ(titulo, QStringLiteral("Motivo de Isenção de IVA"));
    ASSERT_EQ(l->value("IVA_OBS").toString(), QStringLiteral("Isento artigo 9.º"));
    // Were the reason asked for again, the dialog would not be left open.
    bool outraVez = false;
    // This handler is expected to stay unused. If posting asked again, it would record that and
    // close the dialog, so the test would fail instead of hanging; TearDown drops it otherwise.
    kvtest::onModal<TMemoEditForm>([&](TMemoEditForm* w) {
        outraVez = true;
        w->btnCancelar->click();
    });
    texts.clear();
    l->post();
    EXPECT_FALSE(outraVez);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(EncomendasLinhasTest, AllLinesGoOnlyOnYesAndACancelledGridLineLeavesNoGridRows) {
    entidade(11);
    for (const char* a : {"A1", "X"}) {
        novaLinha();
        ASSERT_TRUE(f->ProdutoChanged(QString::fromLatin1(a), false));
        l->post();
    }
    ASSERT_EQ(l->recordCount(), 2);
    // No: both lines as they were. Yes: one empty row waiting for its code, none stored.
    struct Caso {
        int resposta;
        int guardadas;
        int naGrelha;
        const char* codigo;
    } casos[] = {{kv::AnswerNo, 2, 2, "X"}, {kv::AnswerYes, 0, 1, ""}};
    for (const Caso& c : casos) {
        // The reply that the question gets when the command is triggered below.
        answer = c.resposta;
        texts.clear();
        f->EliminarTodasLinhasButton->trigger();
        EXPECT_EQ(texts, QStringList{QStringLiteral("Quer eliminar todas as linhas do documento?")});
        EXPECT_EQ(l->recordCount(), c.guardadas);
        // The view shows the row being inserted while the record count does not include it, hence
        // 1 in the grid against 0 stored after Yes.
        EXPECT_EQ(f->LinhasGridView->view()->model()->rowCount(), c.naGrelha);
        EXPECT_EQ(l->value("Codigo").toString(), QString::fromLatin1(c.codigo));
    }
    EXPECT_EQ(l->state(), DataSetState::Insert);
    // An untouched inserted row is what novaLinha reuses, so the line typed next goes into this
    // one.
    EXPECT_FALSE(l->modified());
    answer = kv::AnswerYes;

    // A new line of the grid article with its rows, cancelled: none of its rows stay, and
    // another line's rows do.
    linhaGrelha({1, 0, 0});
    const int posta = l->value("Linha").toInt();
    novaLinha();
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("G"), false));
    ASSERT_EQ(l->state(), DataSetState::Insert);
    const int linha = l->value("Linha").toInt();
    MemTable* g = f->Documento->TblMemDocGrelhas();
    // The row is put in by hand because the dialog that would create it opens only on posting, and
    // this line is going to be cancelled before that.
    g->append();
    g->setValue("CODIGO", QStringLiteral("G"));
    g->setValue("LINHA", linha);
    g->setValue("HOR", QStringLiteral("AZ"));
    g->setValue("VER", QStringLiteral("U"));
    g->setValue("QTD", 4.0);
    g->post();
    ASSERT_EQ(linhasGrelha(linha), 1);
    l->cancel();
    EXPECT_EQ(linhasGrelha(linha), 0);
    // The posted line still has its rows, so the cancel removed by line number and did not empty
    // the table.
    EXPECT_GT(linhasGrelha(posta), 0);
}

TEST_F(EncomendasLinhasTest, TheGridDialogSetsTheQuantityAndIsReadOnlyOnAClosedOrder) {
    entidade(11);
    linhaGrelha({1, 2, 0});
    l->first();
    EXPECT_EQ(l->value("Codigo").toString(), QStringLiteral("G"));
    // The line's quantity is the sum over the colours: 1 + 2 + 0 = 3.
    EXPECT_DOUBLE_EQ(l->value("Qtd").toDouble(), 3.0);

    f->FecharDocumento();
    const int numero =
        workValue(QStringLiteral("SELECT MAX(NUMERO) FROM ENCOMENDAS WHERE TIPO_DOC = 'ENC'")).toInt();
    ASSERT_GT(numero, 0) << shown();
    // Loads the closed order back from the database, so what follows works on stored lines and not
    // on those left in memory by the editing.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("ENC"), QStringLiteral("A"), numero, kAnoLinhasEnc));
    ASSERT_FALSE(f->LinhasEditaveis());
    bool soLeitura = false;
    kvtest::onModal<TGrelhasEditForm>([&](TGrelhasEditForm* w) {
        soLeitura = w->ReadOnly;
        // Even when confirmed with OK, the dialog must change nothing: the quantity is still 3
        // below, and the line being in Browse shows that no edit was started.
        w->OkButton->click();
    });
    l->first();
    f->VerGrelhaButton->trigger();
    EXPECT_TRUE(soLeitura);
    EXPECT_DOUBLE_EQ(l->value("Qtd").toDouble(), 3.0);
    EXPECT_EQ(l->state(), DataSetState::Browse);
    // The grid's pop-up menu offers the line's satisfied marking.
    EXPECT_EQ(f->LinhasGridView->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_TRUE(f->btnMarcarLinhaSatisfeita->isEnabled());
    EXPECT_TRUE(f->LinhasPopupMenu->actions().contains(f->btnMarcarLinhaSatisfeita));
    // A stored line has no stock read yet: the caption says 0, not an empty number.
    f->UpdateStocksCaption();
    EXPECT_EQ(f->bsiStocksArtigo->text(), QStringLiteral("Stocks [0]"));
}

TEST_F(EncomendasLinhasTest, ThePopupsShowTheStockPerWarehouseTheEquivalentsAndTheLastLines) {
    novaLinha();
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
    escrever({{"Armazem", 1}});
    l->post();
    f->UpdateStocksCaption();
    // The caption is compared with the line's own QtdStk, whatever was read for it; the value 7
    // written next then fixes the text exactly, without decimals.
    EXPECT_EQ(f->bsiStocksArtigo->text(), QStringLiteral("Stocks [%1]").arg(l->value("QtdStk").toString()));
    escrever({{"QtdStk", 7.0}});
    l->post();
    f->UpdateStocksCaption();
    EXPECT_EQ(f->bsiStocksArtigo->text(), QStringLiteral("Stocks [7]"));

    // Warehouses 1 and 2, not the company's row 0.
    ASSERT_TRUE(f->bsiStocksArtigoPopup());
    // The query is open only while the pop-up is: opening the pop-up activates it and closing it
    // must deactivate it again.
    FibDataSet* s = f->ibtStocksArtigo;
    ASSERT_TRUE(s->active());
    QStringList stocks;
    for (s->first(); !s->eof(); s->next())
        stocks
            << QStringLiteral("%1=%2").arg(s->value("ARMAZEM_ID").toInt()).arg(s->value("STOCK").toDouble());
    EXPECT_EQ(stocks, (QStringList{"1=7", "2=3"}));
    f->bsiStocksArtigoCloseUp();
    EXPECT_FALSE(s->active());

    // A1's own equivalent X and Y, which lists A1 as its own.
    QStringList equivalentes;
    kvtest::onModal<TDocEquivalenciasForm>([&](TDocEquivalenciasForm* w) {
        FibDataSet* e = w->ibtEquivalentes;
        for (e->first(); !e->eof(); e->next())
            equivalentes << e->value("CODIGO").toString() + QLatin1Char(':') + e->value("NOME").toString();
        w->close();
    });
    f->btnVerEquivalencias->trigger();
    // Equivalence works in both directions: X is listed under A1, while Y is found because A1 is
    // listed under Y.
    EXPECT_EQ(equivalentes, (QStringList{QStringLiteral("X:Tijolo"), QStringLiteral("Y:Cimento")}));

    // The last 50 lines of the article: the order's customer's, or anyone's without one.
    struct Caso {
        QVariant entidade;
        double primeiraQtd;
        bool soDaEntidade;
    } casos[] = {{11, 55, true}, {QVariant(), 900, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entidade.toString().toStdString());
        entidade(c.entidade);
        ASSERT_TRUE(f->bsiUltimosMovimentosPopup());
        FibDataSet* u = f->ibtUltimosMovimentos;
        ASSERT_TRUE(u->active());
        // All rows are fetched before counting, so that the count covers the whole result and not
        // only the part read so far.
        u->fetchAll();
        EXPECT_EQ(u->recordCount(), 50);
        u->first();
        EXPECT_DOUBLE_EQ(u->value("QTD").toDouble(), c.primeiraQtd);
        if (c.soDaEntidade) {
            for (u->first(); !u->eof(); u->next()) EXPECT_EQ(u->value("ENTIDADE_ID").toInt(), 11);
        }
        f->bsiUltimosMovimentosCloseUp();
        EXPECT_FALSE(u->active());
    }
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(EncomendasLinhasTest, AClosedOrderShowsWhatIsSatisfiedAndPending) {
    const int numero = encomendaFechada();
    ASSERT_GT(numero, 0) << shown();
    // A delivery of 3 of the 5 ordered.
    exec(QStringLiteral(
             "EXECUTE PROCEDURE UPDATE_ENCOMENDAS_CONTROLO (0, %1, %2, 'A', 'ENC', 'A1', 1, 0, '', '', "
             "1, 3);")
             .arg(numero)
             .arg(kAnoLinhasEnc));
    // The order is loaded after the delivery was recorded, because the quantities checked below
    // have to come from the updated control.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("ENC"), QStringLiteral("A"), numero, kAnoLinhasEnc));
    l->first();
    EXPECT_EQ(l->value("Codigo").toString(), QStringLiteral("A1"));
    EXPECT_EQ(l->value("Descricao").toString(), QStringLiteral("Areia"));
    // Of 5 ordered 3 are delivered: 3 / 5 = 60 % satisfied, and the 2 left are 40 % pending.
    const std::pair<const char*, double> controlo[] = {
        {"Qtd_Satisfeita", 3}, {"Per_Satisfeita", 60}, {"Qtd_Pendente", 2}, {"Per_Pendente", 40}};
    for (const auto& [campo, valor] : controlo) {
        EXPECT_DOUBLE_EQ(l->value(QString::fromLatin1(campo)).toDouble(), valor) << campo;
        EXPECT_TRUE(f->LinhasGridView->isColumnVisible(QString::fromLatin1(campo))) << campo;
    }

    // The pictures are taken only when this variable names a directory; an ordinary run ends here
    // with the checks done.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        main->resize(1366, 768);
        main->show();
        f->pcMain->setCurrentWidget(f->tsLinhas);
        f->LinhasGridView->focusField(QStringLiteral("Per_Pendente"));
        // Showing, changing the page and moving the focus queue layout and paint events; a few
        // rounds let them settle before the window is grabbed.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/encomenda-linhas-controlo.png")));
        f->Ribbon()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/encomenda-linhas-barra.png")));
    }
}

} // namespace
