// A toy record window built with the kit: the works table read one row at a time, its
// notes as a satellite page, its documents as a page read when shown, and a customer
// look-up with its buttons. What every record window of the program gets from the kit.
#include "CompanyUserFixture.h"
#include "core/common/engine/RegistoDados.h"
#include "core/forms/windows/ContentFormBase.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/PictureField.h"
#include "core/shell/engine/DocEditors.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/LookupField.h"

#include <QLayout>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kv;
using A = kv::ui::TDataSetActions;

namespace {

// The same number goes to the record, the window's HelpContext and the rights given in SetUp. They
// must agree for the rights to apply to this window.
constexpr int kMenuObras = 10500;

// ---- the toy: its data ...
class Obras : public TRegistoDados {
public:
    Obras(TMyDM& dm, QObject* parent) : TRegistoDados(dm, dm.WorkDatabase(), kMenuObras, parent) {
        m_ds = newDataSet("ibtObras");
        // Reads the one work whose key is bound to :ID, so the data set never holds its
        // neighbours. Moving to another work means finding its key and reading again.
        m_ds->setSelectSql("SELECT ID, NOME, CLIENTE_ID, LOCALIZACAO FROM OBRAS WHERE ID = :ID");
        m_ds->setUpdateTableName("OBRAS");
        m_ds->setKeyFields("ID");
        // A new work knows its key at once: its satellites hang from it.
        m_ds->setKeyGenerator("ID", "GEN_OBRAS_ID");
        NavegarPorChave("OBRAS", "ID");
        // The pair ties the main row's ID to :OBRA_ID, the parameter in the satellite's query. The
        // same pair serves the other two satellites.
        FibDataSet* notas = addNotas("Notas", "ibtNotas", {{"ID", "OBRA_ID"}});
        notas->setSelectSql("SELECT * FROM OBRAS_NOTAS WHERE OBRA_ID = :OBRA_ID ORDER BY DATA, HORA");
        notas->setUpdateTableName("OBRAS_NOTAS");
        notas->setKeyFields("ID");
        notas->setKeyGenerator("ID", "GEN_OBRAS_NOTAS_ID");
        // SELECT * brings this column in with the rest, so it has to be named to be kept out of
        // what is written.
        notas->setNeverWrittenFields("LASTCHANGE");
        // No update table, key or generator is given, unlike for the other satellites: documents
        // are only listed here.
        FibDataSet* docs = addSatellite("Documentos", "ibtDocumentos", {{"ID", "OBRA_ID"}}, true);
        docs->setSelectSql("SELECT TIPO_DOC, SERIE, ANO, NUMERO, DATA, TOTAL FROM DOCUMENTOS "
                           "WHERE OBRA_ID = :OBRA_ID ORDER BY DATA");
        FibDataSet* evolucao = addSatellite("Evolucao", "ibtEvolucao", {{"ID", "OBRA_ID"}});
        // IMAGEM is read along with the text columns because the window's picture field works on
        // this data set.
        evolucao->setSelectSql("SELECT ID, OBRA_ID, DATA, DESCRICAO, IMAGEM FROM OBRAS_EVOLUCAO "
                               "WHERE OBRA_ID = :OBRA_ID ORDER BY DATA");
        evolucao->setUpdateTableName("OBRAS_EVOLUCAO");
        evolucao->setKeyFields("ID");
        evolucao->setKeyGenerator("ID", "GEN_OBRAS_EVOLUCAO_ID");
        // A list has no link to the main row: it names every work, whichever one is shown.
        addLista("Todas", "ibtTodas", "SELECT ID, NOME FROM OBRAS ORDER BY NOME");
        // A rule returns the messages for its faults, and an empty list lets the row be saved. A
        // null name is caught too, as its text is empty.
        AddRegra(*m_ds, [](const DataSet& row) {
            return row.value("NOME").toString().isEmpty() ? QStringList{"Indique o nome da obra."}
                                                          : QStringList{};
        });
    }
};

// ... and its window.
class TObraToyForm : public TContentBaseForm {
public:
    std::function<void()> abrirClientes; // "#" of the customer
    QVariant fichaAberta;                // what "Abrir Ficha" was given

    explicit TObraToyForm(TMyDM& dm) : TContentBaseForm(dm) {
        setWindowTitle("Obras");
        HelpContext = kMenuObras;
        // Has to come before the pages: the calls to Record() below, and the satellites named
        // there, rely on the record being in place. The form is passed as its parent.
        UseRecord(*new Obras(dm, this));
        kv::ui::TRecordLayout page(tsIdentificacao, *Binder(), 2);
        page.text("NOME", "Nome:");
        page.text("LOCALIZACAO", "Localização:");
        // The callbacks capture the form and read its members when clicked, so a test can set
        // abrirClientes after the window is built. It must be set before "#" is clicked, because
        // calling an empty std::function throws.
        cliente = new TLookupField(*Binder(), "CLIENTE_ID",
                                   {.listName = "ToyClientes",
                                    .openTable = [this] { abrirClientes(); },
                                    .openRecord = [this](const QVariant& key) { fichaAberta = key; }});
        page.add(cliente, "Cliente:", 2);
        page.finish();
        AddSatellitePage("Notas", "Anotações", GridViewRepositoryNotasBTV());
        kv::ui::TGridView docs{.filterRow = true};
        docs.columns = {{.field = "TIPO_DOC", .caption = "Tipo"},
                        {.field = "SERIE", .caption = "Série"},
                        {.field = "NUMERO", .caption = "Número"},
                        {.field = "DATA", .caption = "Data"},
                        {.field = "TOTAL", .caption = "Total", .summary = kv::ui::GridSummary::Sum}};
        documentos = AddAnalysisPage("Documentos", "Documentos", docs);
        kv::ui::TDBGrid* passos =
            AddSatellitePage("Evolucao", "Evolução",
                             {.columns = {{.field = "DATA", .caption = "Data"},
                                          {.field = "DESCRICAO", .caption = "Descrição"}}});
        foto = new TPictureField(Record()->Satelite("Evolucao"), "IMAGEM", {}); // always JPEG
        // Adding the picture to the layout of the grid's page also makes that page its parent,
        // which the check in UsePictures depends on.
        passos->parentWidget()->layout()->addWidget(foto);
        // Asked again at each use: it gives the picture only while its page is the current one,
        // and null otherwise, so the photo actions then do nothing.
        UsePictures([this] { return pcMain->currentWidget() == foto->parentWidget() ? foto : nullptr; });
        todas =
            AddListPage("Todas", "Todas as Obras",
                        {.columns = {{.field = "ID", .width = 60}, {.field = "NOME", .caption = "Nome"}}});
        resize(760, 460);
    }
    // These defaults are applied before the constructor's body runs, so they do not undo the
    // pointers set there.
    TLookupField* cliente = nullptr;
    kv::ui::TDBGrid* documentos = nullptr;
    kv::ui::TDBGrid* todas = nullptr;
    TPictureField* foto = nullptr;
    FibDataSet& Notas() { return Record()->Satelite("Notas"); }
    FibDataSet& Docs() { return Record()->Satelite("Documentos"); }
    FibDataSet& Todas() { return Record()->Lista("Todas"); }
};

// ---- the tests

struct RecordKitTest : CompanyUserFixture {
    std::unique_ptr<TObraToyForm> form;

    void SetUp() override {
        // Set before the form is built, since its customer look-up takes the list by this name.
        LookupRegistry::instance().set("ToyClientes", {{1, "Ana"}, {2, "Rui"}});
        ASSERT_NO_FATAL_FAILURE(openCompany(
            "INSERT INTO OBRAS (ID, NOME) VALUES (1, 'Moradia');"
            "INSERT INTO OBRAS (ID, NOME, CLIENTE_ID) VALUES (2, 'Armazém', 1);"
            "INSERT INTO OBRAS (ID, NOME) VALUES (5, 'Escola');"
            "ALTER SEQUENCE GEN_OBRAS_ID RESTART WITH 100;"
            "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('FT', 'Factura', 0, 0);"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, NUMERO, ANO, SERIE, OBRA_ID, TOTAL) "
            "VALUES ('FT', 1, 2026, '-', 2, 100);",
            kMenuObras, kAllRights));
        // The name that the notes test expects in CRIADO_POR and ALTERADO_POR.
        dm->SetUserName("RUI");
        form = std::make_unique<TObraToyForm>(*dm);
        // With a null key the window opens on the first work, which is where every test starts.
        ASSERT_TRUE(form->Execute(QVariant()));
        // Tests compare the whole list of messages, so whatever opening produced is dropped.
        texts.clear();
    }
    void TearDown() override {
        // The form works on the fixture's data module, so it must go before the fixture takes that
        // down.
        form.reset();
        CompanyUserFixture::TearDown();
    }
    int id() const { return form->ibtPrincipal->value("ID").toInt(); }
};

TEST_F(RecordKitTest, MovesGoByKeyAndStayAtTheEnds) {
    EXPECT_EQ(id(), 1);
    EXPECT_EQ(form->ibtPrincipal->recordCount(), 1); // one row read at a time
    // Each step starts where the one before it ended. From 1, Prior fails and stays; Next reaches
    // 2 and then 5, skipping the gap; a further Next fails and stays on 5.
    const struct {
        A::Kind move;
        int id;
        bool moved;
    } steps[] = {{A::Prior, 1, false}, {A::Next, 2, true}, {A::Next, 5, true}, {A::Next, 5, false},
                 {A::First, 1, true},  {A::Last, 5, true}, {A::Prior, 2, true}};
    for (const auto& s : steps) {
        EXPECT_EQ(form->alPrincipal->run(s.move), s.moved);
        EXPECT_EQ(id(), s.id);
        // Next stays enabled even on the last work: the end is told by run answering false, not by
        // a greyed button.
        EXPECT_TRUE(form->alPrincipal->action(A::Next)->isEnabled());
    }
    EXPECT_TRUE(form->LocateRecord(QVariant(), 5));
    EXPECT_FALSE(form->LocateRecord(QVariant(), 99));
    EXPECT_EQ(id(), 5); // a key that is not there leaves the row shown
}

TEST_F(RecordKitTest, NotesWaitForTheMainRowAreStampedAndSeenAtOnce) {
    // A new work: no note until it is saved, and nothing written.
    form->alPrincipal->run(A::Insert);
    // The new work is not saved, so the append is stopped with Abort after the message.
    EXPECT_THROW(form->Notas().append(), Abort);
    EXPECT_EQ(texts, QStringList{TMasterDetailLink::MasterNotSavedText()});
    form->alPrincipal->run(A::Cancel);
    EXPECT_EQ(workValue("SELECT COUNT(*) FROM OBRAS_NOTAS").toInt(), 0);

    FibDataSet& n = form->Notas();
    // Cancel has brought back work 1, so the note gets OBRA_ID 1 from the link without the test
    // setting it.
    n.append();
    n.setValue("DESCRICAO", "Visita");
    n.post();
    EXPECT_EQ(
        kvtest::scalar(sys.company(), "SELECT CRIADO_POR FROM OBRAS_NOTAS WHERE OBRA_ID = 1").toString(),
        "RUI");
    // Creating a note leaves the change stamp null; the edit below fills it.
    EXPECT_TRUE(workValue("SELECT ALTERADO_EM FROM OBRAS_NOTAS").isNull());
    n.edit();
    n.setValue("DESCRICAO", "Visita ao local");
    n.post();
    EXPECT_EQ(kvtest::scalar(sys.company(), "SELECT ALTERADO_POR FROM OBRAS_NOTAS").toString(), "RUI");

    // Deleting: refused without the right; with it, No keeps the note.
    grant(QStringLiteral("ACEDE = 1, ELIMINA = 0"));
    EXPECT_THROW(n.deleteRecord(), Abort);
    grant(kAllRights);
    answer = kv::AnswerNo;
    // Answering No ends in the same Abort as a missing right, so the caller sees one kind of
    // refusal.
    EXPECT_THROW(n.deleteRecord(), Abort);
    EXPECT_EQ(kvtest::count(sys.company(), "SELECT COUNT(*) FROM OBRAS_NOTAS"), 1);
    answer = kv::AnswerYes;
    n.deleteRecord();
    EXPECT_EQ(kvtest::count(sys.company(), "SELECT COUNT(*) FROM OBRAS_NOTAS"), 0);
}

TEST_F(RecordKitTest, TheDocumentsPageIsReadWhenShownFollowsTheRowAndOpensTheDocument) {
    EXPECT_FALSE(form->Docs().active());
    form->alPrincipal->run(A::Next); // work 2
    // Moving the main row does not read the documents while their page has not been shown.
    EXPECT_FALSE(form->Docs().active());
    form->show();
    form->pcMain->setCurrentWidget(form->documentos->parentWidget());
    ASSERT_TRUE(form->Docs().active());
    EXPECT_EQ(form->Docs().recordCount(), 1);
    form->alPrincipal->run(A::Next); // work 5: no documents
    EXPECT_TRUE(form->Docs().isEmpty());
    form->alPrincipal->run(A::Prior);
    // The page's filter row filters on the server, and the work's key stays bound.
    form->documentos->setFilterText("TIPO_DOC", "XX");
    EXPECT_TRUE(form->Docs().isEmpty());
    form->documentos->setFilterText("TIPO_DOC", "FT");
    EXPECT_EQ(form->Docs().recordCount(), 1);
    // The filter stays on while the work changes. Work 5 gives nothing and work 2 gives its one
    // "FT" again, so filter and work key apply together.
    form->alPrincipal->run(A::Next);
    EXPECT_TRUE(form->Docs().isEmpty());
    form->alPrincipal->run(A::Prior);
    EXPECT_EQ(form->Docs().recordCount(), 1);

    QStringList opened;
    // Registering both sides spares the test from knowing which one "FT" belongs to.
    for (int side : {0, 1})
        TDocEditorRegistry::instance().Register(0, side, [&opened](const TDocKey& k) {
            opened << QStringLiteral("%1 %2").arg(k.TipoDoc).arg(k.Numero);
        });
    QTableView* view = form->documentos->view();
    form->activateWindow();
    // A widget has the focus only in the active window, so the window is activated before the grid
    // is given it.
    QApplication::setActiveWindow(form.get());
    view->setFocus();
    ASSERT_TRUE(view->hasFocus());
    view->setCurrentIndex(view->model()->index(0, 0));
    emit view->doubleClicked(view->currentIndex());
    EXPECT_EQ(opened, QStringList{"FT 1"}) << shown();
    // The registry is shared by the whole program and the callbacks hold a reference to the local
    // list, so they must be removed before the test ends.
    TDocEditorRegistry::instance().Unregister(0, TDocEditorRegistry::EitherSide);
}

// "Todas as Obras" reads only its two columns when first shown; a double-click shows that
// work on the first page.
TEST_F(RecordKitTest, TheListPageReadsWhenShownAndOpensTheRowItLists) {
    EXPECT_FALSE(form->Todas().active());
    form->show();
    form->pcMain->setCurrentWidget(form->todas->parentWidget());
    ASSERT_TRUE(form->Todas().active());
    EXPECT_EQ(form->Todas().fieldCount(), 2);
    // Reads the remaining rows, so that the count covers the whole list.
    form->Todas().fetchAll();
    EXPECT_EQ(form->Todas().recordCount(), 3);
    QTableView* view = form->todas->view();
    // By name the order is "Armazém", "Escola", "Moradia", so row 1 is work 5.
    view->setCurrentIndex(view->model()->index(1, 0)); // "Escola", ordered by name
    emit view->doubleClicked(view->currentIndex());
    EXPECT_EQ(id(), 5);
    EXPECT_EQ(form->pcMain->currentIndex(), 0);
}

// The photo bar acts on the picture of the page shown: "Importar" puts the evolution row
// into editing and stores the file.
TEST_F(RecordKitTest, ThePhotoBarActsOnThePictureOfThePageShown) {
    kvtest::TempDir dir;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString jpeg = dir.file("obra.jpg");
    ASSERT_TRUE(image.save(jpeg, "JPEG"));
    // Stands in for the file dialog. The chooser is static and captures the local path by
    // reference, so the previous one is put back at the end.
    const auto previous = TContentBaseForm::SetPictureFileChooser([&](QWidget*, bool) { return jpeg; });
    FibDataSet& passos = form->Record()->Satelite("Evolucao");
    passos.append();
    passos.setValue("DESCRICAO", "Fundações");
    // Posted first, so that the row is in Browse and the change to Edit can only come from
    // "Importar".
    passos.post();
    form->PhotoAction("Importar")->trigger(); // another page shown: nothing
    EXPECT_EQ(passos.state(), DataSetState::Browse);
    form->show();
    form->pcMain->setCurrentWidget(form->foto->parentWidget());
    form->PhotoAction("Importar")->trigger();
    EXPECT_EQ(passos.state(), DataSetState::Edit);
    EXPECT_FALSE(form->foto->Image().isNull());
    passos.post();
    EXPECT_GT(workValue("SELECT OCTET_LENGTH(IMAGEM) FROM OBRAS_EVOLUCAO").toInt(), 0);
    TContentBaseForm::SetPictureFileChooser(previous);
}

// "Duplicar Registo": the copy leaves its keys behind and is saved under a key of its own.
TEST_F(RecordKitTest, ADuplicateIsSavedUnderANewKey) {
    form->alPrincipal->run(A::Next); // work 2
    form->DuplicateRecord();
    ASSERT_EQ(form->ibtPrincipal->state(), DataSetState::Insert);
    // The key stays empty until the copy is posted; only then does it get a number from the
    // generator.
    EXPECT_TRUE(form->ibtPrincipal->value("ID").isNull());
    EXPECT_EQ(form->ibtPrincipal->value("NOME").toString(), "Armazém");
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_EQ(workValue("SELECT COUNT(*) FROM OBRAS WHERE NOME = 'Armazém'").toInt(), 2);
    EXPECT_GT(id(), 100);
    EXPECT_EQ(workValue("SELECT NOME FROM OBRAS WHERE ID = :ID", {{"ID", id()}}).toString(), "Armazém");
    // The other columns are copied with the name, so the customer of work 2 is kept.
    EXPECT_EQ(form->ibtPrincipal->value("CLIENTE_ID").toInt(), 1);
}

TEST_F(RecordKitTest, TheLookupButtonsAndTheRules) {
    form->alPrincipal->run(A::Next); // work 2, customer 1
    form->cliente->Button("X")->click();
    EXPECT_EQ(form->ibtPrincipal->value("CLIENTE_ID").toInt(), 1); // not while browsing
    form->abrirClientes = [] {
        LookupRegistry::instance().set("ToyClientes", {{1, "Ana"}, {2, "Rui"}, {3, "Zé"}});
    };
    form->cliente->Button("#")->click();
    EXPECT_EQ(form->cliente->Combo()->count(), 3);
    form->cliente->Button("Abrir Ficha")->click();
    EXPECT_EQ(form->fichaAberta.toInt(), 1);

    // A rule: a work needs a name; all faults in one warning, the row stays.
    form->alPrincipal->run(A::Edit);
    // A null name breaks the rule set in Obras. The failed post keeps the row in editing, so the
    // user can correct it.
    form->ibtPrincipal->setValue("NOME", QVariant());
    EXPECT_FALSE(form->alPrincipal->run(A::Post));
    EXPECT_EQ(texts, QStringList{"Indique o nome da obra."});
    EXPECT_EQ(form->ibtPrincipal->state(), DataSetState::Edit);
    form->alPrincipal->run(A::Cancel);
}

TEST_F(RecordKitTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    form->alPrincipal->run(A::Next);
    form->show();
    // Runs the event loop for a moment so that the window is laid out and painted before it is
    // grabbed.
    QTest::qWait(20);
    EXPECT_TRUE(form->grab().save(out + "/kit-obra.png"));
    form->pcMain->setCurrentWidget(form->documentos->parentWidget());
    QTest::qWait(20);
    EXPECT_TRUE(form->grab().save(out + "/kit-obra-documentos.png"));
}

} // namespace
