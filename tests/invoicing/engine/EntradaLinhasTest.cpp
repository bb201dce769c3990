// Line entry without a window: codes typed into a line of a new document, the dialogs
// standing in as callbacks that note what they were asked.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "core/common/engine/Numbers.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/DireitosDoc.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "invoicing/engine/ValidarDocumento.h"
#include "platform/data/Cp1252.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <QDate>
#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace kv;

namespace {

// FT takes stock out and debits the account; NCR is a client return; VFT a purchase;
// FE asks for an entity but allows a generic one, FO asks for one. Articles: G with a
// colour grid (reference GAZU), Z out of stock with a substitute Y in stock, I inactive,
// P with an associated Q, B with an associated article that does not exist, F with a
// quantity formula, V with a formula without variables, L with lots, AG an aggregate.
const char* kEntrada =
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (2, 'Reduzida', 6, 0, 0);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO, OBS) VALUES (3, 'Isento', 0, 0, 0, "
    "'Artigo 9.º');\n"
    "UPDATE TAB_GERAL SET MOEDA_ID = 'EUR', IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1, IVA_ISENTO_ID = 3 "
    "WHERE FILIAL = '';\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Obra');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, AUTO_CC, TIPO_CC, ARMAZEM_ID, "
    "DOC_PSA, DOC_PSMA) VALUES ('FT', 'Factura', 0, 0, -1, 1, 0, 1, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, ARMAZEM_ID) "
    "VALUES ('NCR', 'Devolução', 0, 0, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, ARMAZEM_ID) "
    "VALUES ('VFT', 'Compra', 0, 1, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, OBRIGA_ENTIDADE, DOC_ACG) "
    "VALUES ('FE', 'Genérica', 0, 0, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, OBRIGA_ENTIDADE) "
    "VALUES ('FO', 'Com entidade', 0, 0, 1);\n"
    "INSERT INTO TAB_GRELHAS (ID, CODIGO, DESIGNACAO) VALUES (1, 'COR', 'Cores');\n"
    "INSERT INTO TAB_FORMULAS (CODIGO, FORMULA, VARIAVEIS) VALUES ('M2', 'A*B', 1);\n"
    "INSERT INTO TAB_FORMULAS (CODIGO, FORMULA, VARIAVEIS) VALUES ('UN', 'A', 0);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, TEM_GRELHAS, GRELHAS_MEDIDA_HOR) "
    "VALUES ('G', 'Casaco', 1, 1, 'COR');\n"
    "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
    "VALUES (1, 'G', 'AZ', 'U', 'GAZU', 0, 0);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, ARTIGO_SUBSTITUTO) VALUES ('Z', 'Sem stock', 1, 'Y');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('Y', 'Substituto', 1);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('Y', 'Y', 1, 0, 0, 0, 5);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, INACTIVO) VALUES ('I', 'Inactivo', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, ARTIGO_ASSOCIADO) VALUES ('P', 'Porta', 1, 'Q');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('Q', 'Aro', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, ARTIGO_ASSOCIADO) VALUES ('B', 'Janela', 1, 'NADA');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, FORMULA_ID, QTD_A, QTD_B) VALUES ('F', 'Chapa', 1, "
    "'M2', 2, 3);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, FORMULA_ID) VALUES ('V', 'Rolo', 1, 'UN');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID, TEM_LOTES) VALUES ('L', 'Vacina', 1, 1, "
    "1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('R', 'Taxa rara', 9);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, FACTURAR_QTD_MINIMA) VALUES ('A1', 'Areia', 1, 3);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_VENDA2) VALUES ('A1', 10, 20);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TIPO_COMPOSTO, IVA_VENDA_ID) VALUES ('AG', 'Kit', 'UN', "
    "2, 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, IVA_VENDA_ID) VALUES ('C1', 'Tijolo', 'UN', 1);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO) VALUES ('AG', 1, 'C1', 'Tijolo', 2, 'UN', 1, 3);\n"
    "INSERT INTO CLIENTES (ID, NOME, CC_BLOQUEADA) VALUES (1, 'Bloqueado', 1);\n"
    "INSERT INTO CLIENTES (ID, NOME, ISENTO_IVA) VALUES (2, 'Isento', 1);\n";

// Opens a company for each test, while novo starts a document and linha types codes into it. e
// works on doc, and doc on the tables in t, so they must be taken down in that order.
struct EntradaLinhasTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TDocumento> doc;
    TGuardasLinha guardas;
    std::unique_ptr<TEntradaLinhas> e;
    QStringList pedidos; // the dialogs asked, in order

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEntrada)));
        logIn(50, QStringLiteral("RUI"), false);
        // Grants the rights to change prices and warehouses before a document is opened. Without
        // them an import would keep the article's price and the document's warehouse.
        exec(dm->MainDatabase(),
             QStringLiteral("UPDATE USERS SET DOC_PAP = 1, DOC_PAA = 1 WHERE USER_ID = 50;"));
    }
    // Also runs after tests that have already called fechar. Resetting empty pointers and deleting
    // a null one do nothing, so the second call is harmless.
    void TearDown() override { fechar(); }
    void fechar() {
        // The line entry goes first, then the document it refers to, then the tables the document
        // is bound to. In another order one of them would be destroyed while holding a reference
        // to something already gone.
        e.reset();
        doc.reset();
        delete t;
        // Cleared because TearDown calls this again and would otherwise delete the same tables
        // twice.
        t = nullptr;
    }

    // A new document of the type, with the callbacks noting their calls.
    void novo(const QString& tipo, TTipoEntidade lado = teCliente) {
        // Overwrites t without deleting the tables it pointed to, so a test that opens several
        // documents calls fechar between them.
        t = MakeDocTables(*dm, tdVendasCompras, lado, &owner);
        t->Open();
        doc = std::make_unique<TDocumento>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(tipo);
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
        e = std::make_unique<TEntradaLinhas>(*dm, *doc, guardas);
        // Follows the side the tables were made for, so that the entry treats a supplier's
        // document as a purchase.
        e->ModoClientes = lado == teCliente;
        // Stands in for the formula dialog. It notes the formula and the measures it was offered,
        // then answers through the references with a times b and accepts.
        e->EditarFormula = [this](const QString& f, double& r, double& a, double& b, double& c) {
            pedidos << QStringLiteral("formula %1 %2 %3").arg(f).arg(a).arg(b);
            r = a * b;
            c = 0;
            return true;
        };
        e->LoteEntrada = [this](bool) {
            pedidos << QStringLiteral("lote entrada");
            return true;
        };
        // Notes the call and returns false, leaving the quantity as it was passed. The tests look
        // at which lot dialog was asked, not at its answer.
        e->LoteSaida = [this](bool, double&) {
            pedidos << QStringLiteral("lote saida");
            return false;
        };
    }
    // Types the code into a new line (the empty one a new document starts with, first);
    // the line stays edited.
    bool linha(const QString& codigo, bool forcada = false) {
        MemTable* l = t->MemLinhas;
        // An edited line without a code is used as it is: the empty first line of a new document,
        // or one whose code was refused and emptied. Otherwise the current line is posted, if
        // still edited, and a new one appended.
        if (!l->isEditing() || !v("CODIGO").isEmpty()) {
            if (l->isEditing()) l->post();
            l->append();
        }
        // Set before the code is handled, because the substitute's stock is held in warehouse 1.
        l->setValue("Armazem", 1);
        // Leaves the line unposted, so tests can look at its fields. Those that count lines or
        // move between them post it first.
        return e->ProdutoChanged(codigo, forcada);
    }
    QString v(const char* campo) const { return t->MemLinhas->value(QString::fromLatin1(campo)).toString(); }
};

TEST_F(EntradaLinhasTest, AReferenceIsItsArticleWithItsSizeAndColour) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    ASSERT_TRUE(linha(QStringLiteral("GAZU")));
    // The line keeps the reference as typed in CODIGO and the article it belongs to in REF_ARTIGO.
    // The size AZ and colour U come from the grid's row and are added to the name.
    EXPECT_EQ(v("REF_ARTIGO"), QStringLiteral("G"));
    EXPECT_EQ(v("CODIGO"), QStringLiteral("GAZU"));
    EXPECT_EQ(v("DESCRICAO"), QStringLiteral("Casaco  AZ  U"));
    // Article G itself has grids, but the reference has already settled size and colour, so
    // nothing is left to choose on this line.
    EXPECT_FALSE(t->MemLinhas->value("TEM_GRELHAS").toBool());
}

TEST_F(EntradaLinhasTest, SubstitutesAreOfferedAndUnknownCodesSaySo) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    // Z has no stock row, while its substitute Y has 5 in warehouse 1. Yes puts Y in the line; No
    // keeps Z, and the code is accepted all the same.
    struct Caso {
        kv::MessageAnswer resposta;
        const char* artigo;
    } casos[] = {{kv::AnswerYes, "Y"}, {kv::AnswerNo, "Z"}};
    for (const Caso& c : casos) {
        // The fixture gives this answer to the question, so it must be set before the code is
        // typed.
        answer = c.resposta;
        texts.clear();
        ASSERT_TRUE(linha(QStringLiteral("Z")));
        EXPECT_EQ(texts,
                  QStringList{"O artigo indicado não tem quantidade suficiente!\rQuer o artigo substituto?"});
        EXPECT_EQ(v("REF_ARTIGO"), QString::fromLatin1(c.artigo));
    }
    // An inactive article leaves its notice in the description and an empty code.
    linha(QStringLiteral("I"));
    EXPECT_EQ(v("DESCRICAO"), QStringLiteral("Artigo Inactivo!!"));
    EXPECT_TRUE(v("CODIGO").isEmpty());

    // Unknown: typed, forced with nothing chosen, and an alternative code.
    EXPECT_FALSE(linha(QStringLiteral("XPTO")));
    // The code stays in the line as typed, so the user can correct it, and TIPO_CODIGO -1 marks it
    // as unknown.
    EXPECT_EQ(v("DESCRICAO"), QString::fromUtf8(TEntradaLinhas::kNaoEncontrado));
    EXPECT_EQ(v("CODIGO"), QStringLiteral("XPTO"));
    EXPECT_EQ(v("TIPO_CODIGO"), QStringLiteral("-1"));
    // Stands in for the article search. Returning an empty string means that nothing was chosen.
    e->EscolherArtigo = [this](const QString& codigo, const QVariant&) {
        pedidos << QStringLiteral("escolher ") + codigo;
        return QString();
    };
    // Forcing the unknown code opens the search. As nothing is chosen, the line ends with a
    // different notice from the one given without forcing.
    EXPECT_FALSE(linha(QStringLiteral("XPTO"), true));
    EXPECT_EQ(v("DESCRICAO"), QString::fromUtf8(TEntradaLinhas::kNaoExistente));
    EXPECT_EQ(pedidos, QStringList{"escolher XPTO"});
    // Translates an alternative code into an article, or gives an empty string for one it does not
    // know.
    e->ResolverAlternativo = [](const QString& c) {
        return c == QLatin1String("ALT") ? QStringLiteral("Q") : QString();
    };
    EXPECT_TRUE(linha(QStringLiteral("ALT")));
    EXPECT_EQ(v("REF_ARTIGO"), QStringLiteral("Q"));
}

TEST_F(EntradaLinhasTest, AssociatedArticlesAndAggregatesBringLinesOfTheirOwn) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    ASSERT_TRUE(linha(QStringLiteral("P")));
    MemTable* l = t->MemLinhas;
    // The line is still being edited; it is posted before the records are counted and the cursor
    // moves.
    if (l->isEditing()) l->post();
    ASSERT_EQ(l->recordCount(), 2);
    l->first();
    // Kept to compare with the associated line, which names its parent by this number.
    const int pai = l->value("LINHA").toInt();
    EXPECT_EQ(l->value("TEM_LINHAS").toInt(), 1);
    l->last();
    EXPECT_EQ(v("REF_ARTIGO"), QStringLiteral("Q"));
    EXPECT_EQ(l->value("PARENT_LINHA").toInt(), pai);

    ASSERT_TRUE(linha(QStringLiteral("B")));
    if (l->isEditing()) l->post();
    // The associated article NADA does not exist, so B adds its own line and nothing else: two
    // lines become three.
    EXPECT_EQ(l->recordCount(), 3);

    // Components are brought as lines for the kinds whose bit is set here. With aggregates on, AG
    // adds itself and C1, so three lines become five.
    e->CompostosExpandidos = TipoCompostoBit(tcAgregado);
    ASSERT_TRUE(linha(QStringLiteral("AG")));
    if (l->isEditing()) l->post();
    EXPECT_EQ(l->recordCount(), 5);
    l->last();
    EXPECT_EQ(v("REF_ARTIGO"), QStringLiteral("C1"));
}

TEST_F(EntradaLinhasTest, VatFollowsTheEntityAndTheDocumentsRatesAndPricesTheExchangeRate) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    ASSERT_TRUE(linha(QStringLiteral("R")));
    // The article asks for rate 9, which the rate table lacks, so the line falls back to the sales
    // rate of the settings.
    EXPECT_EQ(v("IVA"), QStringLiteral("1")); // rate 9 is not the document's
    ASSERT_TRUE(linha(QStringLiteral("A1")));
    EXPECT_DOUBLE_EQ(t->MemLinhas->value("PRECO").toDouble(), 10);
    // No quantity was typed; the 3 is the article's minimum quantity to invoice.
    EXPECT_DOUBLE_EQ(t->MemLinhas->value("QTD").toDouble(), 3);
    t->Master->setValue("CAMBIO", 2.0);
    ASSERT_TRUE(linha(QStringLiteral("A1")));
    // The article's price of 10 at an exchange rate of 2 gives 20.
    EXPECT_DOUBLE_EQ(t->MemLinhas->value("PRECO").toDouble(), 20);
    // Back to 1, so that the next line differs from the first A1 line by its customer alone.
    t->Master->setValue("CAMBIO", 1.0);
    t->Master->setValue("ENTIDADE_ID", 2);
    // Customer 2 is exempt from VAT. The header field and the document's own entity are both set,
    // and the next line takes rate 3, the exempt one of the settings, instead of the article's
    // rate 1.
    doc->SetEntidade(2);
    ASSERT_TRUE(linha(QStringLiteral("A1")));
    EXPECT_EQ(v("IVA"), QStringLiteral("3"));

    // The exemption reason starts from the rate's and is edited in the line.
    QString editado;
    // Stands in for the text editor. It notes which field it was asked to edit and under which
    // caption, and accepts without changing the text.
    e->EditarTexto = [&](const QString& campo, const QString& caption) {
        editado = campo + " " + caption;
        return true;
    };
    e->EditarMotivoIsencaoIVA();
    EXPECT_EQ(editado, QStringLiteral("iva_obs Motivo de Isenção de IVA"));
    // The text comes from the notes of rate 3, since the editor here changed nothing.
    EXPECT_EQ(v("iva_obs"), QStringLiteral("Artigo 9.º"));
}

TEST_F(EntradaLinhasTest, FormulasStartFromTheArticlesMeasuresAndBatchesAskNothing) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    ASSERT_TRUE(linha(QStringLiteral("F")));
    // The dialog opens with the measures stored for article F, 2 and 3, and its answer 2 x 3 = 6
    // becomes the quantity checked next.
    EXPECT_EQ(pedidos, QStringList{"formula A*B 2 3"});
    EXPECT_DOUBLE_EQ(t->MemLinhas->value("Qtd_ABC").toDouble(), 6);
    ASSERT_TRUE(linha(QStringLiteral("V")));
    // The formula of V is marked as having no variables, and the quantity comes out as 1.
    EXPECT_DOUBLE_EQ(t->MemLinhas->value("Qtd_ABC").toDouble(), 1);
    // Forgets the dialog that F opened when typed, so that the list shows just what the import
    // asks.
    pedidos.clear();
    const TImportacaoLinhas r = e->ImportarLinhas("F,1\n");
    EXPECT_EQ(r.importadas, 1);
    // The same article F that opened the dialog when typed must not open it from a file.
    EXPECT_TRUE(pedidos.isEmpty());
}

TEST_F(EntradaLinhasTest, LotsAreTypedOnAPurchaseAndChosenOnAReturn) {
    // Both types bring stock in, so the direction of the stock does not decide the dialog. A
    // supplier's purchase asks for new lots, and a customer's return asks to choose among the
    // lots.
    struct Caso {
        const char* tipo;
        TTipoEntidade lado;
        const char* dialogo;
    } casos[] = {{"VFT", teFornecedor, "lote entrada"}, {"NCR", teCliente, "lote saida"}};
    for (const Caso& c : casos) {
        ASSERT_NO_FATAL_FAILURE(novo(QString::fromLatin1(c.tipo), c.lado));
        // Emptied after the document is opened, so that what remains was asked by typing the code
        // and by the check.
        pedidos.clear();
        ASSERT_TRUE(linha(QStringLiteral("L")));
        e->CheckForLotes(true);
        // Typing the code and calling the check must together open one dialog, not one each.
        EXPECT_EQ(pedidos, QStringList{QString::fromLatin1(c.dialogo)}) << c.tipo;
        fechar();
    }
}

TEST_F(EntradaLinhasTest, TheEntityChecksBlockOnlyWhatTheyShould) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    t->Master->setValue("ENTIDADE_ID", 1);
    doc->SetEntidade(1);
    texts.clear();
    // Customer 1 has a blocked account, and FT posts to the account, so the document is stopped.
    EXPECT_FALSE(e->CheckCCBloqueada(true));
    EXPECT_EQ(texts, QStringList{"- O cliente indicado tem a conta corrente bloqueada!"});
    t->Master->setValue("ENTIDADE_NOME", QStringLiteral("Um cliente de passagem"));
    // With another name in the header the same customer no longer stops the document.
    EXPECT_TRUE(e->CheckCCBloqueada(true));
    fechar();

    struct Caso {
        const char* tipo;
        // None of the three documents has an entity. FE requires one but accepts a generic one, FO
        // requires a real one, and FT does not require any, so FO alone is refused.
        bool passa;
    } casos[] = {{"FE", true}, {"FO", false}, {"FT", true}};
    for (const Caso& c : casos) {
        ASSERT_NO_FATAL_FAILURE(novo(QString::fromLatin1(c.tipo)));
        texts.clear();
        EXPECT_EQ(e->CheckEntidadeIndicada(true), c.passa) << c.tipo;
        // A refusal must say why, and an accepted document must not show a message.
        EXPECT_EQ(texts.isEmpty(), c.passa) << c.tipo;
        fechar();
    }
}

TEST_F(EntradaLinhasTest, ImportedLinesTakeWhatTheUserMayChangeAndBadOnesAreListed) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    // Six lines: a full one, a bare code, a blank, an unknown article, a bad quantity, and a
    // quoted code followed by a space instead of a comma.
    const QByteArray ficheiro = "\"A1\",2,12.50,2\nA1\n\nXPTO,1\nA1,x\n\"Q\" 4\n";
    TImportacaoLinhas r = e->ImportarLinhas(ficheiro);
    EXPECT_EQ(r.importadas, 3);
    // These are positions in the file counted from 1. The blank third line counts in the numbering
    // but is neither imported nor refused, so XPTO is 4 and the bad quantity 5.
    EXPECT_EQ(r.recusadas, QList<int>({4, 5}));
    MemTable* l = t->MemLinhas;
    QStringList linhas;
    for (l->first(); !l->eof(); l->next())
        linhas << QStringLiteral("%1 %2 %3 %4")
                      .arg(v("CODIGO"), QLocale().toString(l->value("QTD").toDouble()),
                           QLocale().toString(l->value("PRECO").toDouble()), v("ARMAZEM"));
    // Values missing from the file come from the article and the document: the bare A1 gets its
    // minimum quantity 3, price 10 and warehouse 1. Q has no price row, so its price is 0.
    EXPECT_EQ(linhas, QStringList({"A1 2 12,5 2", "A1 3 10 1", "Q 4 0 1"}));

    // Without the price right the article's price stays.
    exec(dm->MainDatabase(), QStringLiteral("UPDATE USERS SET DOC_PAP = 0 WHERE USER_ID = 50;"));
    // Reopened because the table of users was read before the right was taken away and would still
    // hold the old value.
    t->Users->close();
    t->Users->open();
    r = e->ImportarLinhas("A1,9,99\n");
    EXPECT_EQ(r.importadas, 1);
    l->last();
    EXPECT_DOUBLE_EQ(l->value("PRECO").toDouble(), 10);
}

// Hostile numbers in a file: each is refused with the field's message, or stored as the
// plain number it is; the lines taken and the document's totals stay finite and within
// what the postings can round.
TEST_F(EntradaLinhasTest, HostileNumbersInAFileAreRefusedOrStoredSound) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    const QString qtdInvalida = QStringLiteral("O valor de \"Qtd.\" não é um número válido.");
    const QString qtdLimites = QStringLiteral(
        "O valor de \"Qtd.\" está fora dos limites (de -1 000 000 000 000 000 a 1 000 000 000 000 000).");
    const QString precoInvalido = QStringLiteral("O valor de \"Preço\" não é um número válido.");
    const QString precoLimites = QStringLiteral(
        "O valor de \"Preço\" está fora dos limites (de -1 000 000 000 000 000 a 1 000 000 000 000 000).");
    // Eleven lines are refused and four taken. The quantity "1 000,5" is quoted because its
    // decimal comma would otherwise end the field.
    struct Caso {
        const char* linha;
        QString recusa;    // the reason; empty: taken
        double qtd, preco; // what the line holds when taken
    } casos[] = {
        {"A1,nan", qtdInvalida, 0, 0},
        {"A1,inf", qtdInvalida, 0, 0},
        {"A1,-inf", qtdInvalida, 0, 0},
        {"A1,1e20", qtdLimites, 0, 0},
        {"A1,1e308", qtdLimites, 0, 0},
        {"A1,99999999999999999999", qtdLimites, 0, 0},
        {"A1,0x10", QStringLiteral("Valor inválido em \"Qtd.\": 0x10"), 0, 0},
        {"A1,1,nan", precoInvalido, 0, 0},
        {"A1,1,-inf", precoInvalido, 0, 0},
        {"A1,1,1e20", precoLimites, 0, 0},
        {"A1,1,2,1e20", QStringLiteral("Valor inválido em \"Armazém\": 1e20"), 0, 0},
        {"A1,-0", {}, 0, 10},
        {"A1,\"1 000,5\"", {}, 1000.5, 10},
        {"A1,2,-0", {}, 2, 0},
        {"A1,2,12.5", {}, 2, 12.5},
    };
    QByteArray ficheiro;
    // One case for each line of the file, so case i stands on line i + 1. The refused numbers and
    // the messages below rely on this.
    for (const Caso& c : casos) ficheiro += QByteArray(c.linha) + '\n';
    const TImportacaoLinhas r = e->ImportarLinhas(ficheiro);
    QList<int> recusadas;
    QStringList mensagens;
    for (int i = 0; i < int(std::size(casos)); ++i)
        if (!casos[i].recusa.isEmpty()) {
            recusadas << i + 1;
            mensagens << QStringLiteral("Linha %1: %2").arg(i + 1).arg(casos[i].recusa);
        }
    EXPECT_EQ(r.recusadas, recusadas);
    EXPECT_EQ(r.mensagens, mensagens);
    MemTable* l = t->MemLinhas;
    // The count also shows that a refused line leaves no half-filled row behind: 15 cases less 11
    // refused are 4 rows.
    ASSERT_EQ(l->recordCount(), int(std::size(casos)) - recusadas.size());
    l->first();
    double soma = 0;
    for (const Caso& c : casos) {
        // Refused cases have no row, so the table must not advance for them; otherwise the rows
        // and the cases would drift apart.
        if (!c.recusa.isEmpty()) continue;
        EXPECT_EQ(l->value("QTD").toDouble(), c.qtd) << c.linha;
        // A negative zero compares equal to zero, so the check above would let it through. Only
        // the sign bit shows whether "-0" was stored as a plain 0.
        EXPECT_FALSE(std::signbit(l->value("QTD").toDouble())) << c.linha;
        EXPECT_EQ(l->value("PRECO").toDouble(), c.preco) << c.linha;
        EXPECT_FALSE(std::signbit(l->value("PRECO").toDouble())) << c.linha;
        EXPECT_DOUBLE_EQ(l->value("TOTAL").toDouble(), c.qtd * c.preco) << c.linha;
        soma += c.qtd * c.preco;
        l->next();
    }
    const double total = t->Master->value("TOTAL").toDouble();
    EXPECT_TRUE(std::isfinite(total));
    // The taken lines give 0, 10005, 0 and 25, which is 10030 before tax and 12336.90 with 23 %.
    EXPECT_DOUBLE_EQ(total, kv::RoundToDecimals(2, soma * 1.23));
    EXPECT_FALSE(std::signbit(t->Master->value("T_ILIQUIDO").toDouble()));
}

// The import calculates what it brings: the lines' totals and the document's, whether the
// type calculates at every line or only when saving; a line typed afterwards adds to them.
TEST_F(EntradaLinhasTest, ImportedLinesAreCalculatedWithOrWithoutCalculationOnlyAtSaving) {
    for (const int ros : {0, 1}) {
        SCOPED_TRACE(ros);
        // Changed in the database before the document is opened, so that the new document starts
        // with the type as it now is.
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_ROS = %1 WHERE CODIGO = 'FT';").arg(ros));
        ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
        const TImportacaoLinhas r = e->ImportarLinhas("A1,2,10.50\nQ,3,7.25\n");
        EXPECT_EQ(r.importadas, 2);
        EXPECT_TRUE(r.recusadas.isEmpty());
        MemTable* l = t->MemLinhas;
        QList<double> totais;
        for (l->first(); !l->eof(); l->next()) totais << l->value("TOTAL").toDouble();
        // 2 x 10.50 and 3 x 7.25, present straight after the import with no calculation asked for
        // by the test.
        EXPECT_EQ(totais, QList<double>({21.0, 21.75}));
        EXPECT_DOUBLE_EQ(t->Master->value("TOTAL").toDouble(), 52.58); // 42.75 + 23 %

        // One line typed after it, and the sums the editor's save makes.
        ASSERT_TRUE(linha(QStringLiteral("Y")));
        l->setValue("QTD", 1);
        l->setValue("PRECO", 5);
        l->post();
        // Recalculates the document after the typed line, with the argument following the type's
        // setting.
        doc->CalcularDocLinhas(ros != 0);
        totais.clear();
        for (l->first(); !l->eof(); l->next()) totais << l->value("TOTAL").toDouble();
        EXPECT_EQ(totais, QList<double>({21.0, 21.75, 5.0}));
        // 21 + 21.75 + 5. With 23 % that is 58.7325, so the total below is 58.73. The imported
        // lines must be counted once, not added again on top of the sums already made.
        EXPECT_DOUBLE_EQ(t->Master->value("T_ILIQUIDO").toDouble(), 47.75);
        EXPECT_DOUBLE_EQ(t->Master->value("TOTAL").toDouble(), 58.73);
        fechar();
    }
}

TEST_F(EntradaLinhasTest, AFileOfMoreThanTenThousandLinesIsRefusedWhole) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    QByteArray muitas;
    // One line above the limit, each of them valid by itself, so the number of lines is the sole
    // reason to refuse.
    for (int i = 0; i < TEntradaLinhas::kLinhasMaximo + 1; ++i) muitas += "A1,1\n";
    const int antes = t->MemLinhas->recordCount();
    TImportacaoLinhas r = e->ImportarLinhas(muitas);
    EXPECT_EQ(r.erro, QStringLiteral("O ficheiro tem demasiadas linhas (máximo 10000)."));
    EXPECT_EQ(r.importadas, 0);
    // The limit is checked before anything is added. The first ten thousand lines must not remain
    // in the document when the file is refused.
    EXPECT_EQ(t->MemLinhas->recordCount(), antes);
    // Blank lines are not lines of the document.
    r = e->ImportarLinhas(QByteArray(TEntradaLinhas::kLinhasMaximo + 5, '\n') + "A1,1\n");
    EXPECT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
    // The file has 10005 blank lines before its single article. Had the blanks been counted, it
    // would exceed the limit.
    EXPECT_EQ(r.importadas, 1);
}

// A type that forbids changing prices keeps the article's price from a file, whatever the
// user's right; one that does not let lines change warehouse keeps the document's.
TEST_F(EntradaLinhasTest, TheImportTakesOnlyWhatTheTypeAndTheUserAllow) {
    // The file asks for price 99 and warehouse 2 in each case. The line takes a value when both
    // the type and the user permit it, and otherwise keeps the article's 10 or the document's
    // warehouse 1.
    struct Caso {
        const char* tipo; // the type's flags
        const char* utilizador;
        double preco;
        int armazem;
    } casos[] = {
        {"DOC_NPAP = 0, DOC_PSA = 1, DOC_PSMA = 1", "DOC_PAP = 1, DOC_PAA = 1", 99, 2},
        {"DOC_NPAP = 1, DOC_PSA = 1, DOC_PSMA = 1", "DOC_PAP = 1, DOC_PAA = 1", 10, 2},
        {"DOC_NPAP = 0, DOC_PSA = 1, DOC_PSMA = 0", "DOC_PAP = 1, DOC_PAA = 1", 99, 1},
        {"DOC_NPAP = 0, DOC_PSA = 1, DOC_PSMA = 1", "DOC_PAP = 0, DOC_PAA = 0", 10, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " / " + c.utilizador);
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET %1 WHERE CODIGO = 'FT';")
                 .arg(QString::fromLatin1(c.tipo)));
        exec(
            dm->MainDatabase(),
            QStringLiteral("UPDATE USERS SET %1 WHERE USER_ID = 50;").arg(QString::fromLatin1(c.utilizador)));
        // Opened after both updates, so that the document and its table of users start from the
        // new flags.
        ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
        const TImportacaoLinhas r = e->ImportarLinhas("A1,9,99,2\n");
        EXPECT_EQ(r.importadas, 1);
        MemTable* l = t->MemLinhas;
        l->last();
        EXPECT_DOUBLE_EQ(l->value("PRECO").toDouble(), c.preco);
        EXPECT_EQ(l->value("ARMAZEM").toInt(), c.armazem);
        // The total must follow the price that was kept, not the one in the file: 9 x 10 = 90
        // where the price may not change, 9 x 99 = 891 where it may.
        EXPECT_DOUBLE_EQ(l->value("TOTAL").toDouble(), 9 * c.preco);
        fechar();
    }
}

// The rights the editor applies, from the user's and the type's flags.
TEST(DireitosDoc, TheUsersRightsAsTheTypeNarrowsThem) {
    // DOC_NPAP and DOC_NPFD take away a right the user has. DOC_PSA and DOC_PSMA work the other
    // way round: the type must set them for the user's right to count. Changing the warehouse of
    // lines needs both of them, since DOC_PSMA without DOC_PSA gives nothing.
    struct Caso {
        QStringList utilizador, tipo; // flags set
        bool precos, iva, descontos, armazemDoc, armazemLinhas;
    } casos[] = {
        {{}, {}, false, false, false, false, false},
        {{"DOC_PAP", "DOC_PAI", "DOC_PFD", "DOC_PAA"}, {"DOC_PSA", "DOC_PSMA"}, true, true, true, true, true},
        {{"DOC_PAP"}, {"DOC_NPAP"}, false, false, false, false, false},
        {{"DOC_PFD"}, {"DOC_NPFD"}, false, false, false, false, false},
        {{"DOC_PFD"}, {}, false, false, true, false, false},
        {{"DOC_PAA"}, {"DOC_PSA"}, false, false, false, true, false},
        {{"DOC_PAA"}, {"DOC_PSMA"}, false, false, false, false, false},
        {{}, {"DOC_PSA", "DOC_PSMA"}, false, false, false, false, false},
    };
    // Builds a table of one posted row where the listed flags are 1 and the others 0, in place of
    // the user's or the type's record.
    auto linha = [](const QStringList& campos, const QStringList& ligados) {
        auto* t = new MemTable;
        for (const QString& c : campos) t->addField(c, FieldType::SmallInt);
        t->open();
        t->append();
        for (const QString& c : campos) t->setValue(c, ligados.contains(c) ? 1 : 0);
        t->post();
        return std::unique_ptr<MemTable>(t);
    };
    for (const Caso& c : casos) {
        const std::string what = (c.utilizador.join(',') + " / " + c.tipo.join(',')).toStdString();
        const auto u = linha({"DOC_PAP", "DOC_PAI", "DOC_PFD", "DOC_PAA"}, c.utilizador);
        const auto t = linha({"DOC_NPAP", "DOC_NPFD", "DOC_PSA", "DOC_PSMA"}, c.tipo);
        const TDireitosDoc d = DireitosDoc(t.get(), u.get());
        EXPECT_EQ(d.Precos, c.precos) << what;
        EXPECT_EQ(d.Iva, c.iva) << what;
        EXPECT_EQ(d.Descontos, c.descontos) << what;
        EXPECT_EQ(d.ArmazemDoc, c.armazemDoc) << what;
        EXPECT_EQ(d.ArmazemLinhas, c.armazemLinhas) << what;
        // The value is true for a column that may not be edited, the reverse of the right. One
        // discount right governs three columns, and the lists are compared in order.
        const QList<QPair<QString, bool>> colunas = {
            {"Preco", !c.precos},         {"Iva", !c.iva},
            {"Desconto_1", !c.descontos}, {"Desconto_2", !c.descontos},
            {"Desconto_3", !c.descontos}, {"Armazem", !c.armazemLinhas}};
        EXPECT_EQ(d.ColunasLinhas(), colunas) << what;
    }
    // No user or no type: nothing may change.
    const TDireitosDoc nada = DireitosDoc(nullptr, nullptr);
    EXPECT_FALSE(nada.Precos || nada.Iva || nada.Descontos || nada.ArmazemDoc || nada.ArmazemLinhas);
}

// A total the postings could not round is refused before the document is numbered.
TEST_F(EntradaLinhasTest, ATotalBeyondWhatThePostingsRoundIsRefused) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    // Formatted with the same locale and two decimals as the expected message, so that the texts
    // can be compared whole.
    const QString excede = QString::fromUtf8("- O total do documento excede o valor máximo permitido (%1)!")
                               .arg(QLocale().toString(92233720368.0, 'f', 2));
    // The limit holds for both signs: -1e11 is refused like 1.23e11, while 9.2e10 is still just
    // below it.
    for (const auto& [total, recusado] :
         {std::pair{1.23e11, true}, {-1e11, true}, {9.2e10, false}, {10.0, false}}) {
        t->Master->setValue("TOTAL", total);
        const QStringList falhas = ValidarDocumento(*doc, {false, true, QDate::currentDate()});
        // Looks for this one message, because the document is otherwise empty and may fail other
        // checks as well.
        EXPECT_EQ(falhas.contains(excede), recusado) << total << ": " << falhas.join('|').toStdString();
    }
}

TEST(EntradaLinhasFicheiro, FieldsAndEncodings) {
    // A comma inside quotes belongs to the field, and a space after the closing quote separates
    // like a comma. Blanks around a field are trimmed, an empty field in the middle keeps its
    // place so the later ones do not shift, and an empty line has no fields.
    struct Caso {
        const char* linha;
        QStringList campos;
    } casos[] = {{"\"A1\",2,12.50,1", {"A1", "2", "12.50", "1"}},
                 {"A1", {"A1"}},
                 {"\"A, B\" 3", {"A, B", "3"}},
                 {"A1, 2 ,3", {"A1", "2", "3"}},
                 {"A1,,5", {"A1", "", "5"}},
                 {"", {}}};
    for (const Caso& c : casos)
        EXPECT_EQ(TEntradaLinhas::CamposDaLinha(QString::fromUtf8(c.linha)), c.campos) << c.linha;
    // The leading mark is dropped from the text. The literal is split in two because B and e are
    // hexadecimal digits and would otherwise be read as part of the last escape.
    EXPECT_EQ(kv::DecodeTextFile("\xEF\xBB\xBF"
                                 "Bet\xC3\xA3o"),
              QStringLiteral("Betão"));
    EXPECT_EQ(kv::DecodeTextFile("Bet\xC3\xA3o"), QStringLiteral("Betão"));
    // A lone E3 byte followed by a plain letter is not valid UTF-8, so the text is read as
    // Windows-1252, where that byte is ã.
    EXPECT_EQ(kv::DecodeTextFile("Bet\xE3o"), QStringLiteral("Betão"));
}

} // namespace
