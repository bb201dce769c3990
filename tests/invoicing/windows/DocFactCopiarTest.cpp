// Filling the invoicing editor from stored documents offscreen: a copy of last year's
// invoice, the links to delivery notes, the refusal of line imports by a type bound to
// links, and "Pesquisar Documentos".
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/CopiarDocumento.h"
#include "invoicing/windows/DocFactForm.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "invoicing/windows/LoadDocForm.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

using namespace kv;

namespace {

// Stored documents are dated relative to this year: kAnoCopia - 1 makes a document that has to be
// moved into the current year when copied, while kAnoCopia makes one that can be linked or opened
// as it is.
const int kAnoCopia = QDate::currentDate().year();

// Customer 11 is the one on the stored customer documents and 14 the one typed into the editor
// beforehand, so the entity found after a copy tells which of the two won. Entity 13 exists only
// as a supplier. A1 and A2 are the articles of the two lines that documento() writes.
const char* const kDadosCopia = "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente');\n"
                                "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (14, 'C14', 'Outro');\n"
                                "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (13, 'F13', 'Fornecedor');\n"
                                "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Areia');\n"
                                "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A2', 'Brita');\n";

struct DocFactCopiarTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    // The order matters: the key file has to be in place under the name the configuration gives,
    // the company opened and the user logged in with rights on both accesses before the main
    // window is built on the data module.
    void SetUp() override {
        // A static initialiser runs once per process, so the registration is not repeated for each
        // test of the fixture.
        static const bool registered = (RegisterInvoicing(), true);
        Q_UNUSED(registered);
        QFile::copy(QStringLiteral(KV_ENGINE_FIXTURES "/chave-teste.xml"),
                    home.file(QStringLiteral("chave.xml")));
        // QFile::copy carries the permissions of the source over, so a key from a read-only source
        // tree would give a read-only copy; this makes it writable by its owner again.
        QFile::setPermissions(home.file(QStringLiteral("chave.xml")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(
            QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n") + QString::fromUtf8(kDadosCopia),
            QStringLiteral("[Certificacao]\nFicheiro_Chave=chave.xml\n")));
        logIn(kUserId, QStringLiteral("RUI"), false);
        for (int acesso : {30410, 30420}) grant(kUserId, acesso, kAllRights);
        // Messages raised while opening and logging in are dropped, so that the tests see only
        // what the editor says.
        texts.clear();
        RegisterDocumentos();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    void TearDown() override {
        // Pending waits go first, because their handlers may capture locals of a test body that
        // has already returned. The main window goes next, before the base fixture takes down the
        // data module it was built on.
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }

    // Opens the editor by its registered command, as the shell would, then sets the type with
    // series A. The expectation on the command does not stop the test. Any key other than
    // DocumentosCli gives the supplier form; both are handed back as their common base.
    TDocFactForm* editor(const char* comando, const QString& tipo) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        EXPECT_TRUE(c && main->RunCommand(*c, tipo));
        TDocFactForm* f = QString::fromLatin1(comando) == QLatin1String("DocumentosCli")
                              ? static_cast<TDocFactForm*>(EnsureDocFactCliForm())
                              : static_cast<TDocFactForm*>(EnsureDocFactForForm());
        f->SetTipoDoc(tipo, QStringLiteral("A"));
        return f;
    }
    // A stored document of two lines (A1 and A2 in warehouse 1), a serial number on the
    // first.
    void documento(const QString& tipo, int ano, int numero, int estado, int destino, int entidade,
                   const QString& numeroOrigem = QStringLiteral("X-9"), int facturado = 0) {
        // Each chained arg() fills the lowest marker left, so the order of the calls must follow
        // %1 to %8 and no value may itself contain a marker such as %1. The number is built into
        // the descriptions and the serial: document 5 has the lines "Areia 5" and "Brita 5" and
        // the serial NS-5, which lets a test tell where a copied line came from.
        exec(QStringLiteral(
                 "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
                 "NUMERO_ORIGEM, DATA_ORIGEM, REFERENCIA, MES, FACTURADO) VALUES ('%1', 'A', %2, %3, "
                 "'%2-03-10', %4, %5, %6, '%7', '%2-03-01', 'Ref de origem', 3, %8);\n"
                 "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, "
                 "DESCRICAO, QTD, QTD_TOTAL, PRECO, TIPO_STK, ARMAZEM_ID, IVA_ID) VALUES ('%1', 'A', %2, %3, "
                 "1, "
                 "'A1', 'A1', 'Areia %3', 1, 1, 10, -1, 1, (SELECT MIN(ID) FROM TAB_IVAS WHERE TIPO = 2));\n"
                 "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, "
                 "DESCRICAO, QTD, QTD_TOTAL, PRECO, TIPO_STK, ARMAZEM_ID, IVA_ID) VALUES ('%1', 'A', %2, %3, "
                 "2, "
                 "'A2', 'A2', 'Brita %3', 2, 2, 20, -1, 1, (SELECT MIN(ID) FROM TAB_IVAS WHERE TIPO = 2));\n"
                 "INSERT INTO DOCUMENTOS_NUMSERIES (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, NUMSERIE, "
                 "ARMAZEM_ID) VALUES ('%1', 'A', %2, %3, 1, 'A1', 'NS-%3', 1);\n")
                 .arg(tipo)
                 .arg(ano)
                 .arg(numero)
                 .arg(estado)
                 .arg(destino)
                 .arg(entidade)
                 .arg(numeroOrigem)
                 .arg(facturado));
    }
    // The key dialog answered with this document.
    static void escolherNoDialogo(const QString& tipo, int numero, int ano) {
        // Must be called before the button is triggered, since the trigger does not return while
        // the dialog is open. The handler runs after this function has ended, hence the capture by
        // value.
        kvtest::onModal<TLoadDocForm>([=](TLoadDocForm* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Copiar do Documento"));
            d->lcbTipoDoc->setCurrentIndex(d->lcbTipoDoc->findData(tipo));
            d->seNumero->setValue(numero);
            d->seAno->setValue(ano);
            d->accept();
        });
    }
    // Reads the lines in their table order and leaves the cursor past the last one, so a caller
    // that wants a particular line has to position it again.
    static QStringList descricoes(TDocFactForm* f) {
        QStringList r;
        MemTable* l = f->Tabelas->MemLinhas;
        for (l->first(); !l->eof(); l->next()) r << l->value(QStringLiteral("Descricao")).toString();
        return r;
    }
};

TEST_F(DocFactCopiarTest, ACopyOfLastYearsDocumentIsThisYearsWithUnlinkedLines) {
    // With nothing typed the copy brings the stored entity, 11 or 13; a typed 14 is kept.
    // Warehouse 3 replaces the stored 1 on the lines, while with none set the stored one stays.
    // Only the supplier case expects the origin number X-9 to survive; for customers it must come
    // out empty.
    const struct {
        const char* caso;
        const char* comando;
        const char* tipo;
        int destino;
        int entidadeDoc; // 0: none typed before the copy
        int armazem;     // the data module's current warehouse; 0 none
        int entidadeEsperada;
        const char* numeroOrigem;
    } casos[] = {
        {"customer, no entity", "DocumentosCli", "FT", 0, 0, 0, 11, ""},
        {"customer with its entity and a warehouse", "DocumentosCli", "FT", 0, 14, 3, 14, ""},
        {"supplier keeps the supplier's number", "DocumentosFor", "VFA", 1, 0, 0, 13, "X-9"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each case starts with no documents, children deleted before their parents, so the counts
        // taken after saving see only this case.
        exec(QStringLiteral("DELETE FROM DOCUMENTOS_NUMSERIES; DELETE FROM DOCUMENTOS_LINHAS; DELETE FROM "
                            "DOCUMENTOS;"));
        const QString tipo = QString::fromLatin1(c.tipo);
        documento(tipo, kAnoCopia - 1, 5, 0, c.destino, c.destino == 1 ? 13 : 11);
        // A null variant, not zero, stands for no current warehouse.
        dm->Armazem = c.armazem > 0 ? QVariant(c.armazem) : QVariant();
        TDocFactForm* f = editor(c.comando, tipo);
        FibDataSet* m = f->Tabelas->Master;
        ASSERT_TRUE(m->isEditing());
        if (c.entidadeDoc) {
            // The entity is set both in the master record and in the document object, as the test
            // writes past the form's own controls.
            m->setValue("ENTIDADE_ID", c.entidadeDoc);
            f->Documento->SetEntidade(c.entidadeDoc);
        }
        // Something typed before is replaced.
        f->Documento->REF_DOCUMENTO = 5;
        texts.clear();
        escolherNoDialogo(tipo, 5, kAnoCopia - 1);
        f->CopyButton->trigger();
        EXPECT_TRUE(texts.isEmpty()) << shown();

        EXPECT_EQ(descricoes(f), QStringList({QStringLiteral("Areia 5"), QStringLiteral("Brita 5")}));
        MemTable* l = f->Tabelas->MemLinhas;
        // Each copied line must carry no link to its source document, and the warehouse chosen for
        // the case.
        for (l->first(); !l->eof(); l->next()) {
            EXPECT_TRUE(l->value(QStringLiteral("REF_DOCUMENTO")).isNull());
            EXPECT_EQ(l->value(QStringLiteral("Armazem")).toInt(), c.armazem > 0 ? c.armazem : 1);
        }
        // The one serial number stored on the first line has to come along with it.
        EXPECT_EQ(f->Documento->TblMemDocNumSeries()->recordCount(), 1);
        EXPECT_TRUE(f->Documento->REF_DOCUMENTO.isNull());
        EXPECT_EQ(m->value("ENTIDADE_ID").toInt(), c.entidadeEsperada);
        EXPECT_EQ(m->value("REFERENCIA").toString(), QStringLiteral("Ref de origem"));
        // The stored date is the 10th of March of last year; the copy takes today's instead.
        EXPECT_EQ(m->value("DATA").toDate(), QDate::currentDate());
        EXPECT_EQ(m->value("NUMERO_ORIGEM").toString(), QString::fromLatin1(c.numeroOrigem));

        // Stored in this year's key and period.
        f->GuardarDocumento();
        EXPECT_TRUE(texts.isEmpty()) << shown();
        // The source document has last year's ANO, so a count of 1 can only be the saved copy. The
        // month must have been worked out again too, as the source was stored with month 3.
        EXPECT_EQ(
            workValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC = '%1' AND ANO = %2 "
                                     "AND MES = %3")
                          .arg(tipo)
                          .arg(kAnoCopia)
                          .arg(QDate::currentDate().month()))
                .toInt(),
            1);
        EXPECT_EQ(
            workValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS_LINHAS WHERE ANO = %1").arg(kAnoCopia))
                .toInt(),
            2);
        f->NovoDocumento(); // lets the stored one go
    }
    // Back to no warehouse, so the last case's setting does not reach the part below.
    dm->Armazem = QVariant();

    // A number that does not exist copies nothing and says nothing.
    TDocFactForm* f = editor("DocumentosCli", QStringLiteral("FT"));
    // Starting from a new document, an empty entity and no lines afterwards prove that nothing was
    // copied.
    f->NovoDocumento();
    texts.clear();
    escolherNoDialogo(QStringLiteral("FT"), 77, kAnoCopia - 1);
    f->CopyButton->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_TRUE(f->Tabelas->Master->value("ENTIDADE_ID").isNull());
    EXPECT_FALSE(TemLinhas(*f->Documento));
}

TEST_F(DocFactCopiarTest, LinkingDeliveryNotesAppendsTheirLinesInThePickersOrder) {
    // State 1 and not invoiced is what makes these three eligible; the two documents that follow
    // each miss one of the conditions.
    for (int n : {1, 2, 3}) documento(QStringLiteral("GR"), kAnoCopia, n, 1, 0, 11);
    documento(QStringLiteral("GR"), kAnoCopia, 4, 0, 0, 11);        // open: not offered
    documento(QStringLiteral("GR"), kAnoCopia, 6, 1, 0, 11, {}, 1); // invoiced: not offered
    TDocFactForm* f = editor("DocumentosCli", QStringLiteral("FT"));
    // Without an entity nothing happens.
    f->LigarGuiasBtn->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_FALSE(TemLinhas(*f->Documento));

    f->Tabelas->Master->setValue("ENTIDADE_ID", 11);
    f->Documento->SetEntidade(11);
    QList<TDocItem> escolhidos;
    // The picker opens only now that an entity is set. The three rows are notes 1, 2 and 3,
    // without 4 and 6.
    kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Selecção de Guias de Clientes"));
        w->SelectAllBtn->click();
        EXPECT_EQ(w->DocListGrid->view()->model()->rowCount(), 3);
        w->AcceptBtn->click();
    });
    f->LigarGuiasBtn->trigger();
    // One empty line is not asked about.
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // The picker's form is fetched again after closing, and still holds the selection in the order
    // it was made.
    escolhidos = GetSelectDocsForm(5, false)->fSelectedDocs;
    ASSERT_EQ(escolhidos.size(), 3);
    QStringList esperadas;
    // The expected lines are built from the picker's own order instead of assuming one: a
    // selection of 3, 2, 1 would give Areia 3, Brita 3, Areia 2 and so on.
    for (const TDocItem& d : escolhidos)
        esperadas << QStringLiteral("Areia %1").arg(d.Numero) << QStringLiteral("Brita %1").arg(d.Numero);
    EXPECT_EQ(descricoes(f), esperadas);
    MemTable* l = f->Tabelas->MemLinhas;
    l->first();
    EXPECT_EQ(l->value(QStringLiteral("REF_DOCUMENTO")).toInt(), int(tdGuiasRemessa));
    EXPECT_EQ(f->Documento->REF_DOCUMENTO.toInt(), int(tdGuiasRemessa));
    // Several notes are linked but the header has room for one reference, and it keeps the last of
    // the selection.
    EXPECT_EQ(f->Documento->REF_NUMERO, escolhidos.last().Numero);

    // Again, with lines there: asked, and No keeps them.
    answer = kv::AnswerNo;
    kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
        w->SelectAllBtn->click();
        w->AcceptBtn->click();
    });
    f->LigarGuiasBtn->trigger();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer limpar as linhas existentes?")});
    // Six lines were there and the same three notes add six more. Answering Yes would have been
    // expected to leave only the new ones.
    EXPECT_EQ(descricoes(f).size(), 12);
}

TEST_F(DocFactCopiarTest, ImportsAreRefusedByATypeBoundToLinks) {
    const struct {
        const char* campo;
        const char* aviso;
    } casos[] = {
        {"OBRIGA_GUIA_REMESSA",
         "Este documento obriga a ligação a Guias de Remessa. Não pode editar as linhas manualmente."},
        {"OBRIGA_ENCOMENDA",
         "Este documento obriga a ligação a Encomendas. Não pode editar as linhas manualmente."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        // Both flags are cleared first so that exactly one is set in each pass, which decides the
        // warning expected.
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET OBRIGA_GUIA_REMESSA = 0, OBRIGA_ENCOMENDA = 0; UPDATE "
                            "TAB_TIPODOC SET %1 = 1 WHERE CODIGO = 'FT';")
                 .arg(QString::fromLatin1(c.campo)));
        TDocFactForm* f = editor("DocumentosCli", QStringLiteral("FT"));
        // Going to FS and back sets the type anew after its row was changed directly in the table;
        // the editor may already have been on FT.
        f->SetTipoDoc(QStringLiteral("FS"), QStringLiteral("A"));
        f->SetTipoDoc(QStringLiteral("FT"), QStringLiteral("A"));
        texts.clear();
        f->ImportLinhasButton->trigger();
        f->ImportLinhasExcelButton->trigger();
        // The same warning twice, once for each import button.
        EXPECT_EQ(texts, QStringList(2, QString::fromUtf8(c.aviso)));
    }

    // Linked to an order without its lines, a type bound to orders takes lines by hand.
    TDocFactForm* f = editor("DocumentosCli", QStringLiteral("FT"));
    // The loop ended with OBRIGA_ENCOMENDA set for FT, so the order warning, casos[1], is the one
    // in force here.
    MemTable* l = f->Tabelas->MemLinhas;
    texts.clear();
    EXPECT_ANY_THROW(l->append()); // refused, the warning shown
    EXPECT_EQ(texts, QStringList{QString::fromUtf8(casos[1].aviso)});
    // The link alone lifts the refusal: the same append() that threw above now opens a new row.
    LigarDocumentos(*f->Documento, tdEncomendas,
                    {TDocItem(3, kAnoCopia, QStringLiteral("ENC"), QStringLiteral("A"))}, false, false);
    texts.clear();
    l->append();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(l->state(), DataSetState::Insert);
    // Drops the pending row, which was opened only to show that it is allowed.
    l->cancel();
}

TEST_F(DocFactCopiarTest, PesquisarDocumentosAsksBeforeLosingChangesAndOpensTheChosenDocument) {
    documento(QStringLiteral("FT"), kAnoCopia, 7, 0, 0, 11);
    documento(QStringLiteral("FS"), kAnoCopia, 8, 0, 0, 11);
    documento(QStringLiteral("FR"), kAnoCopia, 9, 0, 0, 11);
    // Another user's type: listed by the picker, not offered to this user.
    exec(QStringLiteral("INSERT INTO TAB_TIPODOC_USERS (CODIGO, USER_ID) VALUES ('FR', 999);"));
    TDocFactForm* f = editor("DocumentosCli", QStringLiteral("FT"));
    // This text marks the unsaved document: as long as it can be read back, the editor still holds
    // what was typed.
    f->Tabelas->Master->setValue("REFERENCIA", QStringLiteral("por gravar"));
    f->Documento->SetIsModified(true);
    // No picker handler is registered here, because answering No has to end the search before any
    // dialog opens.
    answer = kv::AnswerNo;
    f->PesquisarDocsBtn->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Quer Cancelar e perder as alterações?")});
    EXPECT_TRUE(f->Tabelas->Master->isEditing());

    // Moves the current row until the list's dataset, which follows the grid, stands on the wanted
    // type, then emits the double click that chooses it. If no row matched, the last one would be
    // chosen, so the type must be in the list.
    const auto escolher = [](const QString& tipo) {
        kvtest::onModal<TFastListDocsBaseForm>([tipo](TFastListDocsBaseForm* w) {
            auto* v = w->DocListGrid->view();
            for (int r = 0; r < v->model()->rowCount(); ++r) {
                v->setCurrentIndex(v->model()->index(r, 0));
                if (w->ibtDocList->value(QStringLiteral("TIPO_DOC")).toString() == tipo) break;
            }
            emit v->doubleClicked(v->currentIndex());
        });
    };
    answer = kv::AnswerYes;
    texts.clear();
    escolher(QStringLiteral("FR"));
    f->PesquisarDocsBtn->trigger();
    // The question comes first and the refusal only after the choice. Although the answer was Yes,
    // a refused document must leave the type and the unsaved text untouched.
    EXPECT_EQ(texts,
              QStringList({QString::fromUtf8("Quer Cancelar e perder as alterações?"),
                           QString::fromUtf8("Não tem permissões para aceder a este Tipo de Documento!")}));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("FT"));
    EXPECT_EQ(f->Tabelas->Master->value("REFERENCIA").toString(), QStringLiteral("por gravar"));

    // Another type: the editor switches to it and shows the document.
    texts.clear();
    escolher(QStringLiteral("FS"));
    f->PesquisarDocsBtn->trigger();
    // The refused attempt left the document modified, so the question is asked again.
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Quer Cancelar e perder as alterações?")});
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("FS"));
    EXPECT_EQ(f->Tabelas->Master->value("NUMERO").toInt(), 8);
    EXPECT_EQ(f->Tabelas->Master->value("REFERENCIA").toString(), QStringLiteral("Ref de origem"));
    EXPECT_EQ(descricoes(f), QStringList({QStringLiteral("Areia 8"), QStringLiteral("Brita 8")}));
}

TEST_F(DocFactCopiarTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Runs only when a folder is given; the pictures are for looking at, and the test checks
    // little more than that they could be saved.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    for (int n : {1, 2}) documento(QStringLiteral("GR"), kAnoCopia, n, 1, 0, 11);
    main->resize(1366, 768);
    main->show();
    TDocFactForm* f = editor("DocumentosCli", QStringLiteral("FT"));
    kvtest::onModal<TLoadDocForm>([&](TLoadDocForm* d) {
        // Lets the dialog finish its layout and painting before it is grabbed. It is then
        // rejected, so the editor stays as it was.
        QCoreApplication::processEvents();
        EXPECT_TRUE(d->grab().save(out + QStringLiteral("/copiar-documento.png")));
        d->reject();
    });
    f->CopyButton->trigger();
    // Without an entity the link button does nothing and the picker would never open to be
    // grabbed.
    f->Tabelas->Master->setValue("ENTIDADE_ID", 11);
    f->Documento->SetEntidade(11);
    kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
        w->resize(1000, 420);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/ligar-guias.png")));
        w->reject();
    });
    f->LigarGuiasBtn->trigger();
    // popup() returns at once, where exec() would block until the menu closed and leave no chance
    // to grab it.
    f->LigarDocMenu->popup(f->mapToGlobal(QPoint(300, 120)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->LigarDocMenu->grab().save(out + QStringLiteral("/ligar-menu.png")));
    f->LigarDocMenu->close();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/editor-ligacao.png")));
}

} // namespace
