// What the production editor decides without a window: the product typed in its box,
// the product's quantity and unit, the client shown, new labour rows and when the serial
// numbers of the product and of its components are asked for.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "documents/engine/DocKind.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "stock/engine/EdicaoProducao.h"
#include "stock/engine/Producao.h"
#include "stock/engine/RegrasLinhasStock.h"
#include "stock/engine/StockEngine.h"

#include <gtest/gtest.h>

using namespace kv;

namespace edicao_producao_test {

// Types that make (PRD, D 1) and undo (DES, D -1); the plain A and B, the composite K
// (A twice, B once), the aggregate AG (B three times), the grid article G with the
// reference NAZ42 of N, the serial-numbered S and SA (numbered automatically), the
// decimal D, the batch article L; an active and an inactive client.
const char* const kEmpresa =
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Fábrica');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (3, 'Oficina');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC) "
    "VALUES ('PRD', 'Produção', 9, 0, 1, -1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC) "
    "VALUES ('DES', 'Desmontagem', 9, 0, -1, -1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, UNIDADE1, UNIDADE1_FACTOR, UNIDADE2, UNIDADE2_FACTOR) "
    "VALUES ('A', 'Chapa', 'UN', 'UN', 1, 'CX', 12);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID) VALUES ('B', 'Parafuso', 'UN');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TIPO_COMPOSTO) VALUES ('K', 'Portão', 'UN', 1);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO) VALUES ('K', 1, 'A', 'Chapa', 2, 'UN', 1, 3);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO) VALUES ('K', 2, 'B', 'Parafuso', 1, 'UN', 1, 3);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TIPO_COMPOSTO) VALUES ('AG', 'Kit', 'UN', 2);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO) VALUES ('AG', 1, 'B', 'Parafuso', 3, 'UN', 1, 3);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS) VALUES ('G', 'Tinta', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TEM_GRELHAS) VALUES ('N', 'NOME', 'PAR', 1);\n"
    "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
    "VALUES (1, 'N', 'AZUL', '42', 'NAZ42', 0, 0);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_NUMSERIES) VALUES ('S', 'Motor', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_NUMSERIES, AUTO_NUMSERIES) VALUES ('SA', 'Placa', 1, 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_QTD) VALUES ('D', 'Cabo', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_LOTES) VALUES ('L', 'Cola', 1);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, INACTIVO) VALUES (11, 'C11', 'Construções Lima', 0);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, INACTIVO) VALUES (13, 'C13', 'Antiga Lda', 1);\n"
    "INSERT INTO PESSOAL (PK, NOME, INACTIVO) VALUES ('T1', 'Rui Serralheiro', 0);\n";

// One call of a serial-number callback, kept so that a test can compare what was asked and in
// which order. The two "ver" callbacks take no arguments, so their entries carry a fixed entrada
// false and mostrar true.
struct Pedido {
    QString alvo;
    bool entrada, mostrar;
};

// Drives a TEdicaoProducao over a real TProducao and a scratch company. The four serial-number
// callbacks stand where a window would be: each records itself in pedidos, and the two that return
// a value answer true, so the editor goes on as if the user had accepted.
struct EdicaoProducaoTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TProducao> doc;
    std::unique_ptr<TEdicaoProducao> ed;
    QList<Pedido> pedidos;
    // What the component callback hands back through its reference parameter. It is read when the
    // callback runs, so a test sets it before calling the editor.
    double custoSeries = 0;

    // The document is bound to its tables before its line handlers are installed and before the
    // editor is built on it. The callbacks are in place before the first production starts.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEmpresa)));
        RegisterStockEngine();
        dm->SetUserName(QStringLiteral("RUI"));
        t = MakeDocTables(*dm, tdProducoes, teCliente, &owner);
        t->Open();
        doc = std::make_unique<TProducao>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        ed = std::make_unique<TEdicaoProducao>(*doc);
        ed->NumerosSerieProduto = [this](bool entrada, bool mostrar) {
            pedidos << Pedido{QStringLiteral("produto"), entrada, mostrar};
            return true;
        };
        ed->NumerosSerieComponente = [this](bool entrada, bool mostrar, double& custo) {
            pedidos << Pedido{QStringLiteral("componente"), entrada, mostrar};
            custo = custoSeries;
            return true;
        };
        ed->MostrarNumerosSerieProduto = [this] {
            pedidos << Pedido{QStringLiteral("ver produto"), false, true};
        };
        ed->MostrarNumerosSerieComponente = [this] {
            pedidos << Pedido{QStringLiteral("ver componente"), false, true};
        };
        nova(QStringLiteral("PRD"));
    }
    // The editor was built on *doc, so it goes first; the other way round it would outlive the
    // document it works on. The tables were created with the fixture's owner and are not freed
    // here.
    void TearDown() override {
        ed.reset();
        doc.reset();
    }

    // Starts an empty production of the given type, and may be called several times in one test:
    // the table-driven tests call it per case and count on finding no lines from the case before.
    void nova(const QString& tipo) {
        // A case leaves its header in edit; that unsaved production is dropped before the type
        // changes.
        if (m()->isEditing()) m()->cancel();
        doc->SetTipoDoc(tipo);
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
        doc->InitTblDocMaster();
        // Warehouse 2 for new lines, while the tests that set the header's ARMAZEM_ID use 1, so a
        // result shows which of the two was taken.
        doc->UltimoArmazem = 2;
        // Cleared last, so that pedidos holds what the test itself provokes and nothing from
        // starting the document.
        pedidos.clear();
    }
    FibDataSet* m() { return t->Master; }
    MemTable* l() { return t->MemLinhas; }
    // Trimming removes the padding of fixed-width columns, and a null reads as an empty text, so a
    // cleared field and an empty one compare equal.
    QString txt(const char* campo) { return m()->value(QString::fromLatin1(campo)).toString().trimmed(); }
    double num(const char* campo) { return m()->value(QString::fromLatin1(campo)).toDouble(); }
    // A component line typed by hand.
    void linha(const QString& artigo, double qtd) {
        l()->append();
        l()->setValue("Codigo", artigo);
        l()->setValue("REF_ARTIGO", artigo);
        l()->setValue("Qtd", qtd);
        // Calculated while the row is still being inserted, so QtdTotal and the other derived
        // values are stored by the same post. The posted row stays current, and callers go on to
        // edit it.
        doc->CalcularDocLinhaChanges(l());
        l()->post();
    }
    // The lines as "code parent qtd", in order.
    QStringList linhas() {
        // Walks the table to its end, so the current line is lost: a test that needs a given line
        // has to position on it again.
        QStringList out;
        for (l()->first(); !l()->eof(); l()->next())
            out << QStringLiteral("%1 %2 %3")
                       .arg(l()->value("Codigo").toString(), l()->value("PARENT_LINHA").toString(),
                            QString::number(l()->value("Qtd").toDouble()));
        return out;
    }
};

// Each case types its codes into a fresh production that already has a line of B, then compares
// the header, the name shown, the quantity lock and the whole line table. The B line proves that
// choosing a product leaves existing lines alone.
TEST_F(EdicaoProducaoTest, TheProductBoxTakesAnArticleAReferenceOrNothing) {
    using T = TProdutoEscolhido::Tipo;
    // The header as "CODIGO|REF_ARTIGO|HOR|VER|UNIDADE|QTD|IS_REFERENCIA|TEM_GRELHAS|TEM_SERIES".
    const auto cabecalho = [&] {
        // One string for nine fields: "NAZ42|N|AZUL|42|PAR|1|1|0|0" is the reference NAZ42 of
        // article N, colour AZUL, size 42, unit PAR, quantity 1, marked as a reference, with
        // neither grid nor serial numbers.
        QStringList out;
        for (const char* f : {"CODIGO", "REF_ARTIGO", "HOR", "VER", "UNIDADE"}) out << txt(f);
        out << QString::number(num("QTD"));
        for (const char* f : {"IS_REFERENCIA", "TEM_GRELHAS", "TEM_SERIES"})
            out << QString::number(int(m()->value(QString::fromLatin1(f)).toBool()));
        return out.join(QLatin1Char('|'));
    };
    struct Caso {
        const char* caso;
        // More than one code checks what a choice does to the one before it; the expectations
        // describe the state after the last.
        QStringList codigos; // typed one after the other
        T tipo;
        const char *cabecalho, *nome;
        // Whether the quantity box must refuse typing, as it does for a grid article.
        bool soLeitura;
        QStringList linhas; // after the hand-typed line of B
    };
    // K adds A with 2 and B with 1; typing AG afterwards adds B with 3 and keeps the lines of K. G
    // has no unit in the data, hence the empty field, and starts at 0. NAZ42 belongs to N, which
    // has grids, yet TEM_GRELHAS is 0 because the reference already names one cell. S before NADA
    // sets TEM_SERIES first, so its 0 at the end shows that the flag was really cleared. The
    // expected names begin with a space, and the parts of a reference are two spaces apart.
    const Caso casos[] = {
        {"a plain article adds no line", {"A"}, T::Artigo, "A|A|||UN|1|0|0|0", " Chapa", false, {"B -1 1"}},
        {"a composite appends its components after the lines there are",
         {"K"},
         T::Artigo,
         "K|K|||UN|1|0|0|0",
         " Portão",
         false,
         {"B -1 1", "A -1 2", "B -1 1"}},
        {"a second composite appends more",
         {"K", "AG"},
         T::Artigo,
         "AG|AG|||UN|1|0|0|0",
         " Kit",
         false,
         {"B -1 1", "A -1 2", "B -1 1", "B -1 3"}},
        {"a grid article starts at 0 and locks the quantity",
         {"G"},
         T::Artigo,
         "G|G||||0|0|1|0",
         " Tinta",
         true,
         {"B -1 1"}},
        {"a size/colour reference",
         {"NAZ42"},
         T::Referencia,
         "NAZ42|N|AZUL|42|PAR|1|1|0|0",
         " NOME  AZUL  42",
         false,
         {"B -1 1"}},
        {"an unknown code clears the product",
         {"S", "NADA"},
         T::Desconhecido,
         "|||||1|0|0|0",
         "",
         false,
         {"B -1 1"}},
        {"the code the header holds changes nothing",
         {"A", "A"},
         T::Inalterado,
         "A|A|||UN|1|0|0|0",
         " Chapa",
         false,
         {"B -1 1"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // A failed ASSERT inside a helper leaves just that helper; this wrapper makes it stop the
        // test too.
        ASSERT_NO_FATAL_FAILURE(nova(QStringLiteral("PRD")));
        linha(QStringLiteral("B"), 1);
        TProdutoEscolhido r;
        // Only the answer to the last code is kept; the earlier ones prepare the header.
        for (const QString& codigo : c.codigos) r = ed->ArtigoProduzirChanged(codigo);
        EXPECT_EQ(r.tipo, c.tipo);
        EXPECT_EQ(cabecalho(), QString::fromLatin1(c.cabecalho));
        // Asked of the editor apart from the returned value, because the name must also be
        // available when nothing was changed.
        EXPECT_EQ(ed->NomeDoProduto(), QString::fromUtf8(c.nome));
        // With Inalterado the returned name is not compared; the name from NomeDoProduto is, just
        // above.
        if (c.tipo != T::Inalterado) {
            EXPECT_EQ(r.nome, QString::fromUtf8(c.nome));
        }
        EXPECT_EQ(ed->QuantidadeSoLeitura(), c.soLeitura);
        EXPECT_EQ(linhas(), c.linhas);
    }
    // Whole quantities unless the article takes decimals.
    ed->ArtigoProduzirChanged(QStringLiteral("A"));
    EXPECT_FALSE(ed->QuantidadeDecimal());
    ed->ArtigoProduzirChanged(QStringLiteral("D"));
    // D is stored with TIPO_QTD 1 and A without it, which is the whole difference between the two
    // answers.
    EXPECT_TRUE(ed->QuantidadeDecimal());
    // Nothing happens to a production that is not being changed.
    m()->cancel();
    // K is not the product chosen before, so Inalterado comes from the state of the header and not
    // from a repeated code.
    EXPECT_EQ(ed->ArtigoProduzirChanged(QStringLiteral("K")).tipo, T::Inalterado);
}

// A component's Qtd is per unit produced and its QtdTotal is for the whole production, so changing
// the product's quantity must pass through every line, typed by hand or not.
TEST_F(EdicaoProducaoTest, TheQuantityRecalculatesEveryComponentAndTheUnitOnlyTheHeader) {
    ed->ArtigoProduzirChanged(QStringLiteral("K"));
    linha(QStringLiteral("B"), 4);
    m()->setValue("QTD", 3.0);
    // Setting QTD alone is not the whole change: this call, made after the field has its new
    // value, brings the header's total and the lines up to date.
    ed->QuantidadeAlterada();
    EXPECT_DOUBLE_EQ(num("QTD_TOTAL"), 3);
    QList<double> totais;
    for (l()->first(); !l()->eof(); l()->next()) totais << l()->value("QtdTotal").toDouble();
    // K gave A 2 and B 1, and the hand-typed B has 4; times 3 that is 6, 3 and 12.
    EXPECT_EQ(totais, (QList<double>{6, 3, 12}));

    // "Un.:" CX is 12 units: the header's factor and total, not the lines.
    m()->setValue("CODIGO", QStringLiteral("A"));
    m()->setValue("REF_ARTIGO", QStringLiteral("A"));
    m()->setValue("UNIDADE", QStringLiteral("CX"));
    // A replaced K by writing the fields directly, not through ArtigoProduzirChanged, so the
    // quantity stays 3 and the three lines stay as they were. A is used because its second unit CX
    // has factor 12.
    ed->UnidadeAlterada();
    EXPECT_DOUBLE_EQ(num("QTD_FACTOR"), 12);
    // 3 boxes of 12 units: 3 x 12 = 36.
    EXPECT_DOUBLE_EQ(num("QTD_TOTAL"), 36);
    totais.clear();
    for (l()->first(); !l()->eof(); l()->next()) totais << l()->value("QtdTotal").toDouble();
    // The lines still follow the 3 typed and not the 36 units; had the factor reached them, the
    // first would be 72.
    EXPECT_EQ(totais, (QList<double>{6, 3, 12}));
}

// Two things decide whether numbers are asked for: the direction in which the article moves, and
// whether its numbers are made automatically. Automatic numbering spares the question on entry
// alone, since on leaving existing numbers have to be picked.
TEST_F(EdicaoProducaoTest, SerialNumbersAreAskedForWhatTheProductionMovesUnlessMadeAutomatically) {
    struct Caso {
        const char* caso;
        const char* tipo;
        const char* produto;
        QStringList pedidos; // "target entering"
    };
    // PRD has direction 1, so the product enters: S asks with entrada 1 and SA asks nothing. DES
    // has direction -1, so the product leaves and even SA asks, with entrada 0.
    const Caso casos[] = {
        {"a product made", "PRD", "S", {"produto 1"}},
        {"a product made is numbered automatically", "PRD", "SA", {}},
        {"a product undone gives its numbers", "DES", "SA", {"produto 0"}},
        {"an article without numbers", "PRD", "A", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_NO_FATAL_FAILURE(nova(QString::fromLatin1(c.tipo)));
        ed->ArtigoProduzirChanged(QString::fromLatin1(c.produto));
        QStringList feitos;
        for (const Pedido& p : pedidos) {
            // Typing the product asks for numbers as part of the entry, not as a request to show
            // them.
            EXPECT_FALSE(p.mostrar);
            feitos << QStringLiteral("%1 %2").arg(p.alvo).arg(int(p.entrada));
        }
        EXPECT_EQ(feitos, c.pedidos);
    }

    // A component leaves when the product enters: its automatic numbers are chosen too;
    // undone, it enters and they are made.
    const struct {
        // Components move against the product. Under PRD the component leaves, so it asks with
        // entrada 0 although numbered automatically; under DES it enters, so it asks with entrada
        // 1 unless the numbering is automatic.
        const char* tipo;
        bool autoNum;
        QStringList pedidos;
    } componentes[] = {{"PRD", true, {"componente 0"}}, {"DES", true, {}}, {"DES", false, {"componente 1"}}};
    for (const auto& c : componentes) {
        SCOPED_TRACE(c.tipo);
        ASSERT_NO_FATAL_FAILURE(nova(QString::fromLatin1(c.tipo)));
        linha(QStringLiteral("S"), 1);
        // The helper itself writes just the codes and the quantity; the serial flags are put on
        // the row here, which is still the current one.
        l()->edit();
        l()->setValue("Tem_Series", true);
        l()->setValue("AUTO_NUMSERIES", c.autoNum);
        l()->post();
        // Works on the current line, which is why the row is posted and not moved away from before
        // the call.
        ed->NumSeriesComponente(false);
        QStringList feitos;
        for (const Pedido& p : pedidos) feitos << QStringLiteral("%1 %2").arg(p.alvo).arg(int(p.entrada));
        EXPECT_EQ(feitos, c.pedidos);
    }

    // A line valued by its numbers takes their mean value.
    ASSERT_NO_FATAL_FAILURE(nova(QStringLiteral("PRD")));
    linha(QStringLiteral("S"), 1);
    l()->edit();
    l()->setValue("Tem_Series", true);
    // This flag makes the line take its unit cost from the value the callback hands back.
    l()->setValue("CUSTO_NUMSERIES", true);
    l()->post();
    custoSeries = 7.5;
    ed->NumSeriesComponente(true);
    // The callback answered 7.5 through its reference parameter, and the editor wrote it to the
    // current line.
    EXPECT_DOUBLE_EQ(l()->value("Custo_Un").toDouble(), 7.5);
    // Stops the test when the list is empty, since the next line reads its first element.
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos[0].mostrar);

    // The line command of a production not being changed only shows the numbers.
    m()->cancel();
    pedidos.clear();
    // The same call as before the cancel, with the other callback as its outcome: the one that
    // shows without returning a choice or a cost.
    ed->NumSeriesComponente(true);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].alvo, QStringLiteral("ver componente"));
}

// MostrarCliente reads the header's client key and answers a name or a message, together with the
// window title made from it. It may also change the header: an inactive client's key is removed.
TEST_F(EdicaoProducaoTest, TheClientShownIsItsNameOrWhyNot) {
    const QString titulo = QString::fromUtf8("ORDEM DE PRODUÇÃO");
    // The messages come from the editor's own constants, so a new wording does not break the test;
    // they hold accents and are read as UTF-8.
    const QString inactiva = QString::fromUtf8(TEdicaoProducao::kClienteInactivo);
    const QString emFalta = QString::fromUtf8(TEdicaoProducao::kClienteEmFalta);
    const struct {
        const char* caso;
        QVariant pk;
        QString nome;
        // The key left in the header afterwards. C13 is inactive and becomes null; C99 does not
        // exist and stays as it was, although both show a message instead of a name.
        QVariant pkDepois;
    } casos[] = {
        {"a client", QStringLiteral("C11"), QString::fromUtf8("Construções Lima"), QStringLiteral("C11")},
        {"an inactive client is not kept", QStringLiteral("C13"), inactiva, QVariant()},
        {"an unknown key", QStringLiteral("C99"), emFalta, QStringLiteral("C99")},
        {"none", QVariant(), emFalta, QVariant()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        m()->setValue("CLIENTE_PK", c.pk);
        const TClienteMostrado r = ed->MostrarCliente(titulo);
        EXPECT_EQ(r.nome, c.nome);
        EXPECT_EQ(r.titulo, titulo + QStringLiteral(" - ") + c.nome);
        // Compared as text, so a null key and an empty one count as the same.
        EXPECT_EQ(m()->value("CLIENTE_PK").toString(), c.pkDepois.toString());
    }
}

// Follows one labour row from its defaults to the header's labour cost: first worth nothing, then
// two hours at 10.
TEST_F(EdicaoProducaoTest, ANewLabourRowIsTodayFromMidnightToMidnightForNothing) {
    // The header's technician is set before the row is made, because the new row copies it.
    m()->setValue("TECNICO_PK", QStringLiteral("T1"));
    MemTable* tp = doc->TblMemDocTempos();
    // NovaLinhaTempo fills the row being inserted, so the append comes first and the post is left
    // to the caller.
    tp->append();
    ed->NovaLinhaTempo();
    const QDateTime meiaNoite(QDate::currentDate(), QTime(0, 0));
    EXPECT_EQ(tp->value("TECNICO_PK").toString(), QStringLiteral("T1"));
    EXPECT_EQ(tp->value("DATA_TAREFA").toDate(), QDate::currentDate());
    EXPECT_EQ(tp->value("INICIO").toDateTime(), meiaNoite);
    // Start and end are the same instant, which gives the duration 00:00:00 and a value of 0 until
    // the user types the hours.
    EXPECT_EQ(tp->value("FIM").toDateTime(), meiaNoite);
    EXPECT_EQ(tp->value("DURACAO_HORAS").toString(), QStringLiteral("00:00:00"));
    EXPECT_DOUBLE_EQ(tp->value("VALOR_TOTAL").toDouble(), 0);
    tp->post();
    // Adds the stored rows up into the header's CUSTO_MAO_OBRA, hence after the post.
    doc->CalcularDocTempos(false);
    EXPECT_DOUBLE_EQ(num("CUSTO_MAO_OBRA"), 0);

    // Its end at 02:00 at 10 an hour.
    tp->edit();
    tp->setValue("FIM", QDateTime(QDate::currentDate(), QTime(2, 0)));
    tp->setValue("VALOR_HORA", 10.0);
    // Recalculates this row from its new end and hourly rate before it is posted; the header's
    // cost follows in a separate call over all rows.
    doc->CalcularDocTempoChanges();
    tp->post();
    EXPECT_EQ(tp->value("DURACAO_HORAS").toString(), QStringLiteral("02:00:00"));
    doc->CalcularDocTempos(false);
    // From 00:00 to 02:00 is 2 hours, and 2 x 10 = 20.
    EXPECT_DOUBLE_EQ(num("CUSTO_MAO_OBRA"), 20);
}

// The two cases run one after the other on the same production, so the second starts from what the
// first left.
TEST_F(EdicaoProducaoTest, TheRibbonsWarehouseMovesTheComponentsAndTheirSerialsGo) {
    TRegrasLinhasStock::Opcoes opcoes;
    // With this off, the serial rows of a moved line are expected to be removed.
    opcoes.detalhesSeguemArmazem = false;
    opcoes.alertas = false;
    TRegrasLinhasStock regras(*doc, TUltimoArmazem::De(doc->UltimoArmazem), opcoes);
    m()->setValue("ARMAZEM_ID", 1);
    // A and B leave warehouse 2 with a serial number each; C is in 3 already.
    MemTable* n = doc->TblMemLinhasNumSeries();
    // Gives a line one serial number named after its article, such as A-1. LINHA ties the serial
    // row to the line, and is read from the line that linha left current.
    const auto comSerie = [&](const QString& artigo, int armazem) {
        linha(artigo, 1);
        l()->edit();
        l()->setValue("Armazem", armazem);
        l()->post();
        n->append();
        n->setValue("CODIGO", artigo);
        n->setValue("NUMSERIE", artigo + QStringLiteral("-1"));
        n->setValue("LINHA", l()->value("Linha"));
        n->post();
    };
    comSerie(QStringLiteral("A"), 2);
    comSerie(QStringLiteral("B"), 2);
    comSerie(QStringLiteral("S"), 3);
    MemTable* produto = doc->TblMemDocNumSeries();
    produto->append();
    produto->setValue("CODIGO", QStringLiteral("K"));
    produto->setValue("NUMSERIE", QStringLiteral("K-1"));
    // The product has no line of its own; -1 in LINHA marks its rows.
    produto->setValue("LINHA", -1);
    produto->setValue("ARMAZEM_ID", 1);
    produto->post();
    const auto armazens = [&] {
        QStringList out;
        for (l()->first(); !l()->eof(); l()->next()) out << l()->value("Armazem").toString();
        return out.join(QLatin1Char(' '));
    };
    const auto series = [&] {
        QStringList out;
        for (n->first(); !n->eof(); n->next()) out << n->value("NUMSERIE").toString();
        return out.join(QLatin1Char(' '));
    };
    // Warehouse 1 is the header's own, so it is refused and nothing moves. With 3, A and B go from
    // 2 to 3 and lose A-1 and B-1, while S was in 3 already and keeps S-1.
    const struct {
        const char* caso;
        QVariant armazem;
        bool aceite;
        const char *armazens, *series;
    } casos[] = {
        {"the product's own warehouse changes nothing", 1, false, "2 2 3", "A-1 B-1 S-1"},
        {"another moves every line; what moved loses its numbers", 3, true, "3 3 3", "S-1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(ed->MudarArmazem(regras, c.armazem), c.aceite);
        EXPECT_EQ(armazens(), QString::fromLatin1(c.armazens));
        EXPECT_EQ(series(), QString::fromLatin1(c.series));
    }
    // The product's own numbers stay where it enters.
    EXPECT_EQ(produto->recordCount(), 1);
    EXPECT_EQ(produto->value("ARMAZEM_ID").toInt(), 1);
    // New lines take the warehouse chosen.
    EXPECT_EQ(doc->UltimoArmazem.toInt(), 3);
    l()->append();
    EXPECT_EQ(l()->value("Armazem").toInt(), 3);
    // The row served to read the default warehouse and is not kept.
    l()->cancel();
}

// Enters a component through the same line entry the editor uses and records which batch question
// the rules ask. The product's own batch row lies in the same table and must survive each case.
TEST_F(EdicaoProducaoTest, AComponentsBatchIsAskedWhereItLeavesAndTheProductsIsLeftAlone) {
    struct Caso {
        const char* what;
        const char* tipo;
        const char* artigo;
        // Goes to the linhasContrarias option. On, the line moves against the document type, so
        // under PRD a component leaves and a batch is chosen; off, it moves with the type and the
        // same line asks for an entry.
        bool contrarias;
        TPassoDetalhe passo;
        QVariant armazem;
        QStringList pedidos;
    } casos[] = {
        {"made: a component leaves, a choice in its warehouse",
         "PRD",
         "L",
         true,
         TPassoDetalhe::Escolha,
         3,
         {"saida 3"}},
        {"undone: it comes back, an entry", "DES", "L", true, TPassoDetalhe::Entrada, 3, {"entrada"}},
        {"no batches: nothing asked", "PRD", "A", true, TPassoDetalhe::Nenhum, {}, {}},
        {"the type's direction would have asked an entry",
         "PRD",
         "L",
         false,
         TPassoDetalhe::Entrada,
         3,
         {"entrada"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(nova(QString::fromLatin1(c.tipo)));
        // The header is in 1 and the line in 3, so "saida 3" shows that the line's warehouse was
        // used.
        m()->setValue("ARMAZEM_ID", 1);
        // The product's own batch row, which no component step may touch.
        MemTable* lotes = doc->TblMemDocLotes();
        if (!lotes->active()) lotes->open();
        lotes->append();
        lotes->setValue("CODIGO", QStringLiteral("K"));
        lotes->setValue("LINHA", -1);
        lotes->setValue("LOTE", QStringLiteral("K-1"));
        lotes->setValue("ARMAZEM_ID", 1);
        lotes->post();

        TRegrasLinhasStock::Opcoes opcoes;
        opcoes.detalhesSeguemArmazem = false;
        opcoes.alertas = false;
        opcoes.linhasContrarias = c.contrarias;
        TRegrasLinhasStock regras(*doc, TUltimoArmazem::De(doc->UltimoArmazem), opcoes);
        QStringList pedidosLote;
        // The check is routed back into the rules, which pick between the two callbacks below
        // according to the line's direction.
        regras.VerificarLotes = [&](bool mostrar) { regras.PassoLotes(mostrar); };
        // Both callbacks record the question and answer false; the test looks at what was asked,
        // not at a chosen batch.
        regras.LoteEntrada = [&](bool) {
            pedidosLote << QStringLiteral("entrada");
            return false;
        };
        regras.LoteSaida = [&](bool, const QVariant& armazem, double&) {
            pedidosLote << QStringLiteral("saida ") + armazem.toString();
            return false;
        };
        TGuardasLinha guardas;
        TEntradaLinhas entrada(*dm, *doc, guardas);
        l()->append();
        l()->setValue("Armazem", 3);
        entrada.ProdutoChanged(QString::fromLatin1(c.artigo), false);
        // Entering the product may leave the line posted; it is put back in edit so that the
        // quantity can be set.
        if (!l()->isEditing()) l()->edit();
        l()->setValue("Qtd", 2);
        l()->post();

        // One question for the whole entry: neither the product nor the quantity and post that
        // follow may repeat it.
        EXPECT_EQ(pedidosLote, c.pedidos);
        const TDetalheLinha d = regras.Lotes();
        EXPECT_EQ(d.passo, c.passo);
        EXPECT_EQ(d.armazem, c.armazem);
        int doProduto = 0;
        for (lotes->first(); !lotes->eof(); lotes->next())
            doProduto += lotes->value("LINHA").toInt() == -1 && lotes->value("LOTE").toString() == "K-1";
        // Exactly one: 0 would mean that the component step removed the product's row, 2 that it
        // was doubled.
        EXPECT_EQ(doProduto, 1);
        // Lines and the product's batch row are removed so that the next case counts from an empty
        // table.
        l()->first();
        while (!l()->isEmpty()) l()->deleteRecord();
        doc->EliminarMemDocLotes(-1);
    }
}

TEST_F(EdicaoProducaoTest, RecalculatingKeepsTheLineAndTheLabourRowTheUserStandsOn) {
    // The rules after a post act on the current line: a recalculation that left the
    // first line for the last one made a composite's children ignore their parent.
    for (const char* a : {"A", "B", "D"}) linha(QString::fromLatin1(a), 1);
    MemTable* tp = doc->TblMemDocTempos();
    for (int i = 0; i < 3; ++i) {
        tp->append();
        tp->setValue("VALOR_HORA", 10.0 + i);
        tp->post();
    }
    // Positions count from 0. A recalculation that ends on the last row would pass at position 2
    // by chance; 0 and 1 catch it.
    for (int pos = 0; pos < 3; ++pos) {
        SCOPED_TRACE(pos);
        l()->setRecNo(pos);
        doc->CalcularDocLinhas(true);
        EXPECT_EQ(l()->recNo(), pos);
        // Positioned again, so that the second check does not depend on the first having kept the
        // line.
        l()->setRecNo(pos);
        ed->QuantidadeAlterada();
        EXPECT_EQ(l()->recNo(), pos);
        tp->setRecNo(pos);
        doc->CalcularDocTempos(true);
        EXPECT_EQ(tp->recNo(), pos);
    }
}

} // namespace edicao_producao_test
