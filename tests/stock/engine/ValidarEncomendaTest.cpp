// The checks an order passes before it is stored, without a window: a plain save needs
// only the header in edit; a closing save a total (unless the type allows zero) and an
// entity, every failure listed.
#include "CompanyFixture.h"

#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "stock/engine/Encomenda.h"
#include "stock/engine/StockEngine.h"
#include "stock/engine/ValidarEncomenda.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// ECL and ECZ are alike in the columns the checks could turn on except DOC_ATZ: ECZ has 1, and in
// the cases below it alone closes at a total of 0.
const char* const kEmpresaValidar =
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, DOC_ATZ) "
    "VALUES ('ECL', 'Encomenda de cliente', 4, 0, 0, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, DOC_ATZ) "
    "VALUES ('ECZ', 'Encomenda a zero', 4, 0, 0, 1);\n"
    "INSERT INTO CLIENTES (ID, NOME) VALUES (1, 'Cliente');\n";

// Compared whole, the leading "- " included, so a change to the wording or to the list marker
// breaks the cases.
const QString kFalhaEdicao = QString::fromUtf8("- Não pode gravar um documento que não está em modo de edição!");
const QString kFalhaZero = QString::fromUtf8("- Não pode fazer este documento com valor igual a zero!");
const QString kFalhaEntidade = QString::fromUtf8("- É necessário indicar uma entidade!");

// The document works on the tables in t, so SetUp opens and binds them before setting the series,
// and TearDown drops the document first.
struct ValidarEncomendaTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TEncomenda> doc;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEmpresaValidar)));
        RegisterStockEngine();
        dm->SetUserName(QStringLiteral("RUI"));
        t = MakeDocTables(*dm, tdEncomendas, teCliente, &owner);
        t->Open();
        doc = std::make_unique<TEncomenda>(*dm);
        doc->Bind(*t);
        doc->SetSerie(QStringLiteral("A"));
    }
    void TearDown() override { doc.reset(); }
};

TEST_F(ValidarEncomendaTest, ASaveNeedsTheHeaderInEditAndAClosingATotalAndAnEntity) {
    // falhas is an ordered list: when both fail, the zero total must come before the entity.
    const struct {
        const char* tipo;
        bool editar, fechar;
        double total;
        QVariant entidade;
        QStringList falhas;
    } casos[] = {
        {"ECL", true, false, 0, QVariant(), {}},
        {"ECL", true, true, 0, QVariant(), {kFalhaZero, kFalhaEntidade}},
        {"ECL", true, true, 30.75, 1, {}},
        {"ECL", true, true, 30.75, -1, {kFalhaEntidade}},
        {"ECL", true, true, 0, 1, {kFalhaZero}},
        {"ECZ", true, true, 0, 1, {}},
        {"ECL", false, false, 30.75, 1, {kFalhaEdicao}},
        {"ECL", false, true, 30.75, 1, {kFalhaEdicao}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 fechar=%2 total=%3 entidade=%4")
                         .arg(QString::fromLatin1(c.tipo))
                         .arg(c.fechar)
                         .arg(c.total)
                         .arg(c.entidade.toString())
                         .toStdString());
        // The type goes to the document, the master filter and the current TiposDoc row alike,
        // since a new document is started from them.
        doc->SetTipoDoc(QString::fromLatin1(c.tipo));
        doc->FilterDocMaster();
        ASSERT_TRUE(t->TiposDoc->locate(QStringLiteral("CODIGO"), QString::fromLatin1(c.tipo)));
        ASSERT_TRUE(doc->NovoDocumento(true));
        t->Master->setValue("TOTAL", c.total);
        t->Master->setValue("ENTIDADE_ID", c.entidade);
        // Cancelling takes the header out of edit. With fechar true, total 30.75 and entity 1,
        // that is then the one failure left to list.
        if (!c.editar) t->Master->cancel();
        EXPECT_EQ(ValidarEncomenda(*doc, c.fechar), c.falhas);
        // A header still in edit would carry this case's values into the next one, so it is
        // dropped unsaved.
        if (t->Master->isEditing()) t->Master->cancel();
    }
}

} // namespace
