// The small dialogs of the document editors and the lot dialogs, offscreen: the
// document key with its type filter and series right, the confirmation, the one-off
// customer, and a line's lot chosen from the warehouse or typed in for a purchase.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "invoicing/windows/DocConfirmForm.h"
#include "invoicing/windows/DocEntidadeForm.h"
#include "invoicing/windows/InputQueryForm.h"
#include "invoicing/windows/Liquidacoes2CCForm.h"
#include "invoicing/windows/LoadDocForm.h"
#include "invoicing/windows/LotesInForm.h"
#include "invoicing/windows/LotesOutForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace kv;

namespace {

// Types of five categories; series A and B (B current); two lots of L1 in warehouse 1,
// the one expiring first without stock; an article whose code holds a quote, with a lot.
const char* kDialogos =
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('FT', 'Factura', 0, "
    "0, -1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('VFT', 'Compra', 0, "
    "1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('RE', 'Recibo', 2, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('DV', 'Diverso', 3, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('ENC', 'Encomenda', 4, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('GR', 'Guia', 5, 0);\n"
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('B', 'Série B');\n"
    "UPDATE TAB_GERAL SET SERIE_ID = 'B' WHERE FILIAL = '';\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_LOTES) VALUES ('L1', 'Vacina', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_LOTES) VALUES ('L''1', 'Vacina com aspas', 1);\n"
    "INSERT INTO ARTIGOS_LOTES (CODIGO, LOTE, LOTE_ORIGEM, DATA_FABRICO, DATA_VALIDADE) "
    "VALUES ('L1', 'A-CEDO', 'FORN-A', '2026-01-01', '2027-01-01');\n"
    "INSERT INTO ARTIGOS_LOTES (CODIGO, LOTE, DATA_FABRICO, DATA_VALIDADE) "
    "VALUES ('L1', 'B-TARDE', '2026-02-01', '2028-01-01');\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK, "
    "PRECO_CUSTO) VALUES ('L1', 'A-CEDO', 1, 0, 0, 1, 0, 2);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK, "
    "PRECO_CUSTO) VALUES ('L1', 'B-TARDE', 1, 0, 0, 1, 5, 3);\n";

// Fixture for the dialog tests. Each test starts with a company filled from kDialogos; a test that
// needs a document calls documento, and the others use only dm.
struct DocDialogsTest : CompanyUserFixture {
    // Owned here as a raw pointer and freed in TearDown. It stays null in tests that never call
    // documento, which delete accepts.
    TDocTables* t = nullptr;
    std::unique_ptr<TDocumento> doc;

    // The macro is needed because a fatal failure inside openCompany returns only from
    // openCompany; without it the test would go on with a company that is not open.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kDialogos), 30410, kAllRights));
    }
    // The order matters: doc was bound to *t, so it goes before the tables, and the tables were
    // made from dm, so they go before the base class closes down.
    void TearDown() override {
        doc.reset();
        delete t;
        CompanyUserFixture::TearDown();
    }

    // A document of the type with one line of the article in warehouse 1.
    void documento(TTipoEntidade lado, const QString& tipo, const QString& artigo, const QString& lote = {}) {
        // lado says which side the document is on: teCliente goes with FT in these tests and
        // teFornecedor with VFT.
        t = MakeDocTables(*dm, tdVendasCompras, lado);
        t->Open();
        doc = std::make_unique<TDocumento>(*dm);
        doc->Bind(*t);
        doc->SetTipoDoc(tipo);
        MemTable* l = t->MemLinhas;
        // The posted row stays the current one, and it is the line the lot dialogs then work on.
        // With no lote passed, LOTE is given an empty string.
        l->append();
        l->setValue("Codigo", artigo);
        l->setValue("REF_ARTIGO", artigo);
        l->setValue("Descricao", QStringLiteral("Vacina"));
        l->setValue("Armazem", 1);
        l->setValue("LOTE", lote);
        l->post();
    }

    // Gives the lot rows of one article as "LOTE|LINHA", for example "B-TARDE|1". The walk leaves
    // the table past its last row, so a test that reads fields afterwards calls first() again.
    QStringList lotesDe(const QString& codigo) {
        MemTable* m = doc->TblMemDocLotes();
        QStringList out;
        for (m->first(); !m->eof(); m->next())
            if (m->value("CODIGO").toString() == codigo)
                out << m->value("LOTE").toString() + QLatin1Char('|') + m->value("LINHA").toString();
        // Sorted so that the expected lists do not depend on the order in which the rows were
        // written.
        out.sort();
        return out;
    }
};

// Returns the codes in the order of the box, unsorted, so comparing the result also checks how the
// list is ordered.
QStringList Itens(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemData(i).toString();
    return out;
}

// One form object serves every call of this test, so a filter, a right or a value left over from
// one call would show in the next. The number, year, series and type are passed by reference: they
// fill the boxes and are written back on OK.
TEST_F(DocDialogsTest, TheCopyKeyListsTheCategoriesAndKeepsTheSeriesOfAUserWithoutTheRight) {
    TLoadDocForm f(*dm);
    int numero = 7, ano = 2025;
    QString serie = QStringLiteral("A"), tipo = QStringLiteral("GR");
    // The handler is set before ExecCopy because that call does not return until the dialog is
    // closed; the checks inside it run while the dialog is open.
    kvtest::onModal<TLoadDocForm>([](TLoadDocForm* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Copiar do Documento"));
        // Of the six types stored, RE (TIPO_DOC 2) and ENC (4) are outside the three categories
        // asked for. The rest come in code order; by designation VFT, "Compra", would be first.
        EXPECT_EQ(Itens(w->lcbTipoDoc), QStringList({"DV", "FT", "GR", "VFT"}));
        EXPECT_EQ(w->lcbTipoDoc->currentData().toString(), QStringLiteral("GR"));
        // Without the right: the current series, fixed.
        EXPECT_EQ(w->lcbSeries->currentData().toString(), QStringLiteral("B"));
        EXPECT_FALSE(w->lcbSeries->isEnabled());
        EXPECT_EQ(w->seNumero->value(), 7);
        w->seNumero->setValue(9);
        w->lcbTipoDoc->setCurrentIndex(w->lcbTipoDoc->findData(QStringLiteral("FT")));
        w->btnOk->click();
    });
    // ExecCopy takes a list of categories, while ExecLoad below takes an SQL condition with its
    // parameters.
    ASSERT_TRUE(f.ExecCopy(numero, ano, serie, tipo, {tdVendasCompras, tdDiversos, tdGuiasRemessa}));
    EXPECT_EQ(numero, 9);
    EXPECT_EQ(ano, 2025);
    EXPECT_EQ(tipo, QStringLiteral("FT"));
    // The box showed B, but a series the user could not choose is not written back: the caller
    // still has A.
    EXPECT_EQ(serie, QStringLiteral("A"));
    // The filter goes with the call.
    EXPECT_FALSE(f.ibtTabTipoDoc->active());
    // Were the category condition left on, the next ExecLoad on this form would still be limited
    // to those categories.
    EXPECT_FALSE(f.ibtTabTipoDoc->condition("TIPO_DOC")->enabled);

    // Cancelled: nothing changes.
    kvtest::onModal<TLoadDocForm>([](TLoadDocForm* w) {
        w->seNumero->setValue(3);
        w->btnCancelar->click();
    });
    // The 3 typed in the dialog is dropped, so the caller keeps the 9 from the first call.
    EXPECT_FALSE(f.ExecLoad(numero, ano, serie, tipo, {}));
    EXPECT_EQ(numero, 9);
    EXPECT_EQ(tipo, QStringLiteral("FT"));

    // A condition the database refuses: the error goes on, the filter does not stay.
    EXPECT_ANY_THROW(
        f.ExecLoad(numero, ano, serie, tipo, {QStringLiteral("(T.NAO_EXISTE = :X)"), {{"X", 1}}}));
    // No dialog handler was set for the call above, since the error has to come before a dialog is
    // shown. The clean-up must therefore also happen on the way out of an exception.
    EXPECT_FALSE(f.ibtTabTipoDoc->active());
    EXPECT_FALSE(f.ibtTabTipoDoc->condition("TIPO_DOC")->enabled);

    // With the right the series is the caller's and can change.
    kvtest::SystemFixture::exec(
        dm->MainDatabase(),
        QStringLiteral("UPDATE USERS SET CONSULTA_DOC_OUTRA_SERIE = 1 WHERE USER_ID = 50;"));
    // The form was built before the right was granted, so this only passes if the right is read on
    // each call and not once in the constructor.
    kvtest::onModal<TLoadDocForm>([](TLoadDocForm* w) {
        EXPECT_TRUE(w->lcbSeries->isEnabled());
        EXPECT_EQ(w->lcbSeries->currentData().toString(), QStringLiteral("A"));
        w->lcbSeries->setCurrentIndex(w->lcbSeries->findData(QStringLiteral("B")));
        w->btnOk->click();
    });
    // Only VFT has DESTINO 1. The caller's FT is not in that list, so the box falls to VFT, and OK
    // writes it back as the type.
    ASSERT_TRUE(f.ExecLoad(numero, ano, serie, tipo, {QStringLiteral("(T.DESTINO = :D)"), {{"D", 1}}}));
    EXPECT_EQ(serie, QStringLiteral("B"));
    EXPECT_EQ(tipo, QStringLiteral("VFT"));
}

TEST_F(DocDialogsTest, TheConfirmationSaysNoUnlessAskedAndTheOneOffCustomerKeepsItsPlace) {
    TDocConfirmForm c(*dm);
    kvtest::onModal<TDocConfirmForm>([](TDocConfirmForm* w) {
        EXPECT_EQ(w->DocLabel->text(), QStringLiteral("FACTURA"));
        EXPECT_TRUE(w->btnNao->isDefault());
        // The key goes to the dialog itself, where Qt presses the default button on Return. With
        // btnNao as the default, a hurried Return answers no and Execute gives false.
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_FALSE(c.Execute(QStringLiteral("FACTURA")));

    TDocEntidadeForm e(*dm);
    QString nome = QStringLiteral("Ana"), morada = QStringLiteral("Rua 1"), nif = QStringLiteral("123"),
            cp = QStringLiteral("4000-001"), loc = QStringLiteral("Porto");
    kvtest::onModal<TDocEntidadeForm>([](TDocEntidadeForm* w) {
        // Clearing comes first, so the name typed next is what remains in that box.
        w->btnLimpar->click();
        w->teNome->setText(QStringLiteral("Rui"));
        w->btnOk->click();
    });
    ASSERT_TRUE(e.Execute(nome, morada, nif, cp, loc));
    // The clear button empties the name, address and tax number but leaves the postcode and town,
    // so "4000-001" and "Porto" come back although nobody typed them again.
    EXPECT_EQ(QStringList({nome, morada, nif, cp, loc}), QStringList({"Rui", "", "", "4000-001", "Porto"}));
}

// The form is used twice: first with the dialog, where the user picks the lot, then without it,
// where the lot already on the line is taken.
TEST_F(DocDialogsTest, TheLotChoiceOffersTheStockedLotFirstAndTakesOnlyListedOnes) {
    ASSERT_NO_FATAL_FAILURE(documento(teCliente, QStringLiteral("FT"), QStringLiteral("L1")));
    TLotesOutForm f(*dm);
    kvtest::onModal<TLotesOutForm>([](TLotesOutForm* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Selecção de Lote para o Artigo: Vacina"));
        // A-CEDO expires a year earlier but has stock 0, while B-TARDE has 5: stock weighs more
        // than the expiry date in choosing the lot offered.
        EXPECT_EQ(w->ibtStockLotes->value("LOTE").toString(), QStringLiteral("B-TARDE"));
        // A lot the list does not hold is not taken.
        w->beNumeroLote->setText(QStringLiteral("OUTRO"));
        QTest::keyClick(w->beNumeroLote, Qt::Key_Return);
        EXPECT_TRUE(w->isVisible());
        // F4 takes the current row of the list, not the text in the box: "OUTRO" is still typed
        // there, yet B-TARDE is the lot that comes out.
        QTest::keyClick(w->beNumeroLote, Qt::Key_F4);
    });
    ASSERT_TRUE(f.Execute(doc.get(), {}, true));
    // The cost is the PRECO_CUSTO of the lot's own stock row: 3 for B-TARDE, and 2 for A-CEDO
    // further down.
    EXPECT_DOUBLE_EQ(f.CustoLote, 3.0);
    EXPECT_EQ(t->MemLinhas->value("LOTE").toString(), QStringLiteral("B-TARDE"));
    EXPECT_EQ(lotesDe(QStringLiteral("L1")), QStringList{"B-TARDE|1"});

    // The line's lot listed and no dialog asked: written at once, with its cost and dates.
    t->MemLinhas->edit();
    t->MemLinhas->setValue("LOTE", QStringLiteral("A-CEDO"));
    t->MemLinhas->post();
    // No handler is set, as no dialog may open. A-CEDO is accepted although it has no stock,
    // because being in the list is enough.
    ASSERT_TRUE(f.Execute(doc.get(), {}, false));
    EXPECT_FALSE(f.isVisible());
    EXPECT_DOUBLE_EQ(f.CustoLote, 2.0);
    MemTable* m = doc->TblMemDocLotes();
    m->first();
    // The row that held B-TARDE for this line was replaced; a second row would count both lots for
    // one line.
    EXPECT_EQ(m->recordCount(), 1);
    EXPECT_EQ(m->value("LOTE").toString(), QStringLiteral("A-CEDO"));
    EXPECT_DOUBLE_EQ(m->value("VALOR").toDouble(), 2.0);
    // The expiry date comes from the lot's record in ARTIGOS_LOTES, whereas the cost above comes
    // from its stock row.
    EXPECT_EQ(m->value("DATA_VALIDADE").toDate(), QDate(2027, 1, 1));
}

// The purchase side, where a lot may be new. The line starts with A-CEDO, which the article knows,
// and ends with NOVO-1, which it does not.
TEST_F(DocDialogsTest, TheLotEntryRefusesAnEmptyLotAndProposesAKnownOne) {
    ASSERT_NO_FATAL_FAILURE(
        documento(teFornecedor, QStringLiteral("VFT"), QStringLiteral("L1"), QStringLiteral("A-CEDO")));
    TLotesInForm f(*dm);
    // A lot the article knows: its origin and dates are proposed.
    kvtest::onModal<TLotesInForm>([this](TLotesInForm* w) {
        EXPECT_EQ(w->teLoteExterno->text(), QStringLiteral("FORN-A"));
        EXPECT_EQ(w->deDataValidade->date(), QDate(2027, 1, 1));
        // An empty lot is refused with a message and the dialog stays open, so the same handler
        // can correct the box and press OK again.
        w->teLoteInterno->clear();
        w->btnOk->click();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(texts.value(0), QStringLiteral("O campo com o Nº do Lote deve ser preenchido!"));
        w->teLoteInterno->setText(QStringLiteral("NOVO-1"));
        // The origin is emptied on purpose: it may be left blank, and the lot's own number then
        // takes its place.
        w->teLoteExterno->clear();
        w->btnOk->click();
    });
    ASSERT_TRUE(f.Execute(doc.get(), true));
    MemTable* m = doc->TblMemDocLotes();
    m->first();
    EXPECT_EQ(m->value("LOTE").toString(), QStringLiteral("NOVO-1"));
    // Blank in the dialog, so NOVO-1 was copied from LOTE. The FORN-A proposed for A-CEDO does not
    // come back.
    EXPECT_EQ(m->value("LOTE_ORIGEM").toString(), QStringLiteral("NOVO-1"));
    // This is the TIPO_STK of the VFT type, which brings stock in.
    EXPECT_EQ(m->value("TIPO_STK").toInt(), 1);
    EXPECT_EQ(t->MemLinhas->value("LOTE").toString(), QStringLiteral("NOVO-1"));

    // Without the dialog the line's own row is found and written again.
    ASSERT_TRUE(f.Execute(doc.get(), false));
    // Still one row: the second call found the row by code and line and wrote over it instead of
    // adding another.
    EXPECT_EQ(lotesDe(QStringLiteral("L1")), QStringList{"NOVO-1|1"});
}

// Covers how a lot row is found again: by article code and line number together, with a code that
// holds a quote and with lines that have no number.
TEST_F(DocDialogsTest, LotRowsBelongToTheirOwnCodeAndALineWithoutNumber) {
    // The quote matters because a code put unescaped into a filter would end the text early; the
    // code must come through as L'1.
    ASSERT_NO_FATAL_FAILURE(
        documento(teFornecedor, QStringLiteral("VFT"), QStringLiteral("L'1"), QStringLiteral("Q1")));
    TLotesInForm f(*dm);
    MemTable* m = doc->TblMemDocLotes();
    // A row of another article on the same line number, 1. A search by LINHA alone would take it
    // for the line's own and propose or overwrite DE-OUTRO.
    m->append();
    m->setValue("CODIGO", QStringLiteral("L1"));
    m->setValue("LINHA", 1);
    m->setValue("LOTE", QStringLiteral("DE-OUTRO"));
    m->post();
    kvtest::onModal<TLotesInForm>([](TLotesInForm* w) {
        EXPECT_EQ(w->teLoteInterno->text(), QStringLiteral("Q1"));
        w->btnOk->click();
    });
    ASSERT_TRUE(f.Execute(doc.get(), true));
    EXPECT_EQ(lotesDe(QStringLiteral("L'1")), QStringList{"Q1|1"});
    EXPECT_EQ(lotesDe(QStringLiteral("L1")), QStringList{"DE-OUTRO|1"});

    // A line table without LINHA: the row is stored under -1 and found there again.
    MemTable semLinha;
    // The fields are declared before open(). LINHA is the one left out on purpose.
    semLinha.addField(QStringLiteral("Codigo"), FieldType::String, 40);
    semLinha.addField(QStringLiteral("REF_ARTIGO"), FieldType::String, 40);
    semLinha.addField(QStringLiteral("Armazem"), FieldType::Integer);
    semLinha.addField(QStringLiteral("LOTE"), FieldType::String, 40);
    semLinha.open();
    semLinha.append();
    // The same code as the DE-OUTRO row, so only the line number keeps the two apart: 1 for that
    // row, -1 for this one.
    semLinha.setValue("Codigo", QStringLiteral("L1"));
    semLinha.setValue("LOTE", QStringLiteral("S-1"));
    semLinha.post();
    // From here the dialogs read the line from semLinha, while the lot rows stay in the document's
    // own table.
    doc->SetTblMemDocLinhas(&semLinha);
    kvtest::onModal<TLotesInForm>([](TLotesInForm* w) { w->btnOk->click(); });
    ASSERT_TRUE(f.Execute(doc.get(), true));
    EXPECT_EQ(lotesDe(QStringLiteral("L1")), QStringList({"DE-OUTRO|1", "S-1|-1"}));
    kvtest::onModal<TLotesInForm>([](TLotesInForm* w) {
        EXPECT_EQ(w->teLoteInterno->text(), QStringLiteral("S-1"));
        w->btnCancel->click();
    });
    // The line's lot is shown again and cancelling gives false.
    EXPECT_FALSE(f.Execute(doc.get(), true));
    // semLinha ends with this test but doc lives until TearDown, so the document gets its own
    // lines back first.
    doc->SetTblMemDocLinhas(t->MemLinhas);
}

// Pictures of the copy key and the lot choice, for a look at them.
TEST_F(DocDialogsTest, TheSettlementPostingDateIsTheSystemsTheDocumentsOrOneTyped) {
    TLiquidacoes2CCForm f(*dm);
    // The state before a choice is made: the system's date, with the date box locked until
    // rbIndicada is chosen.
    EXPECT_TRUE(f.rbSistema->isChecked());
    EXPECT_FALSE(f.deDataIndicada->isEnabled());
    const QDate hoje = QDate::currentDate(), outra(2025, 2, 3);
    // One way of answering the dialog: escolher drives the window, resposta is what Execute must
    // return (0 system, 1 document, 2 typed, -1 cancelled), and data is what the caller's date
    // must hold afterwards.
    struct Caso {
        const char* nome;
        std::function<void(TLiquidacoes2CCForm*)> escolher;
        int resposta;
        QDate data;
    };
    const Caso casos[] = {
        {"typed",
         [&](TLiquidacoes2CCForm* w) {
             w->rbIndicada->setChecked(true);
             EXPECT_TRUE(w->deDataIndicada->isEnabled());
             w->deDataIndicada->setDate(outra);
             w->btnOk->click();
         },
         2, outra},
        // A date typed, then back to the system's: the caller's date stays.
        {"typed then system",
         [&](TLiquidacoes2CCForm* w) {
             w->rbIndicada->setChecked(true);
             w->deDataIndicada->setDate(outra);
             w->rbSistema->setChecked(true);
             EXPECT_FALSE(w->deDataIndicada->isEnabled());
             w->btnOk->click();
         },
         0, hoje},
        {"document",
         [](TLiquidacoes2CCForm* w) {
             // Only the answer 1 tells the caller that the document's date was chosen; the date
             // passed in is left as it was.
             w->rbDocumento->setChecked(true);
             w->btnOk->click();
         },
         1, hoje},
        {"cancelled",
         [&](TLiquidacoes2CCForm* w) {
             // A date is typed before cancelling, to show that it does not reach the caller.
             w->rbIndicada->setChecked(true);
             w->deDataIndicada->setDate(outra);
             w->btnCancel->click();
         },
         -1, hoje},
    };
    // The form is shared by the cases, so the date typed in one would appear in the next if
    // Execute did not set the box again.
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        kvtest::onModal<TLiquidacoes2CCForm>([&](TLiquidacoes2CCForm* w) {
            // The typed date starts at today every time.
            EXPECT_EQ(w->deDataIndicada->date(), hoje);
            k.escolher(w);
        });
        // Starting from today makes a write visible: only the "typed" case may turn it into
        // 2025-02-03.
        QDate d = hoje;
        EXPECT_EQ(f.Execute(d), k.resposta);
        EXPECT_EQ(d, k.data);
    }
}

// Makes pictures for people to look at and runs only when KV_SCREENSHOT_DIR names a folder. Each
// handler saves its window and rejects it, which lets the blocking call return; the answers are
// not checked.
TEST_F(DocDialogsTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    TLoadDocForm chave(*dm);
    kvtest::onModal<TLoadDocForm>([out](TLoadDocForm* w) {
        // save() gives false when the file cannot be written, for example when the folder does not
        // exist.
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/copiar-documento.png")));
        w->reject();
    });
    int numero = 1, ano = 2026;
    QString serie = QStringLiteral("B"), tipo = QStringLiteral("FT");
    chave.ExecCopy(numero, ano, serie, tipo, {tdVendasCompras});
    // This document serves both the lot choice here and the lot entry near the end.
    ASSERT_NO_FATAL_FAILURE(documento(teCliente, QStringLiteral("FT"), QStringLiteral("L1")));
    TLotesOutForm lotes(*dm);
    kvtest::onModal<TLotesOutForm>([out](TLotesOutForm* w) {
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/seleccao-lote.png")));
        w->reject();
    });
    lotes.Execute(doc.get(), {}, true);
    TDocConfirmForm confirmacao(*dm);
    kvtest::onModal<TDocConfirmForm>([out](TDocConfirmForm* w) {
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/confirmacao.png")));
        w->reject();
    });
    confirmacao.Execute(QStringLiteral("FACTURA"));
    TDocEntidadeForm entidade(*dm);
    kvtest::onModal<TDocEntidadeForm>([out](TDocEntidadeForm* w) {
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/entidade-generica.png")));
        w->reject();
    });
    QString nome, morada, nif, cp, localidade;
    entidade.Execute(nome, morada, nif, cp, localidade);
    TInputQueryForm valor(*dm);
    kvtest::onModal<TInputQueryForm>([out](TInputQueryForm* w) {
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/cambio.png")));
        w->reject();
    });
    double cambio = 1.1;
    valor.Execute(QStringLiteral("Câmbio"), QStringLiteral("Indique o câmbio da moeda:"), cambio);
    TLotesInForm entrada(*dm);
    kvtest::onModal<TLotesInForm>([out](TLotesInForm* w) {
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/introducao-lote.png")));
        w->reject();
    });
    entrada.Execute(doc.get(), true);
    TLiquidacoes2CCForm data(*dm);
    kvtest::onModal<TLiquidacoes2CCForm>([out](TLiquidacoes2CCForm* w) {
        // Chosen before the picture so that the date box is shown enabled.
        w->rbIndicada->setChecked(true);
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/lancar-liquidacao.png")));
        w->reject();
    });
    QDate quando = QDate::currentDate();
    data.Execute(quando);
}

} // namespace
