// A record window's spreadsheet page with a stand-in sheet: made when the page first
// shows, loaded with every record, written by the record's post only after a change,
// and the question when a change made only in the sheet would be lost.
#include "CompanyUserFixture.h"
#include "core/common/engine/RegistoDados.h"
#include "core/forms/windows/ContentFormBase.h"
#include "core/forms/windows/EmbeddedSheet.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DataSetActions.h"

#include <QApplication>
#include <QLayout>
#include <QTabWidget>
#include <stdexcept>

using namespace kv;
using A = kv::ui::TDataSetActions;

namespace {

constexpr int kMenuObrasHost = 10500;
const QString kPergunta = QString::fromUtf8("Quer guardar as alterações que fez a \"Folha de Cálculo\"?");

// The sheet as the hosts see it: its content is the blob's bytes; "lixo" is no workbook.
class TFolhaFalsa : public QWidget, public TEmbeddedSheet {
public:
    // A refused load changes none of these three, because LoadFromDataSet throws before it assigns
    // them; cargas therefore counts only the loads that succeeded.
    QByteArray conteudo;
    bool mudada = false;
    int cargas = 0;

    // A missing field or a closed data set gives false and leaves the sheet alone. A NULL blob
    // arrives as empty bytes, so it clears conteudo instead of leaving the previous record's text
    // there.
    bool LoadFromDataSet(Field* f) override {
        if (!f || !f->dataSet().active()) return false;
        const QByteArray bytes = f->value().toByteArray();
        if (bytes == "lixo") throw std::runtime_error("Formato de dados inválido");
        conteudo = bytes;
        mudada = false;
        ++cargas;
        return true;
    }
    // Without a change nothing is written and the result is false. If the record is not in edit,
    // the sheet brackets the write with its own edit and post; if it already is, only the field is
    // set and the post stays with whoever opened the edit.
    bool SaveToDataSet(Field* f) override {
        if (!f || !mudada || !f->dataSet().active()) return false;
        DataSet& ds = f->dataSet();
        const bool editou = !ds.isEditing();
        if (editou) ds.edit();
        f->setValue(conteudo);
        if (editou) ds.post();
        mudada = false;
        return true;
    }
    bool ChangedSinceLoaded() const override { return mudada; }
    // Changes the sheet alone: the data set stays out of edit, and only ChangedSinceLoaded can
    // tell that something would be lost.
    void escrever(const QByteArray& texto) {
        conteudo = texto;
        mudada = true;
    }
};

class ObrasHost : public TRegistoDados {
public:
    ObrasHost(TMyDM& dm, QObject* parent) : TRegistoDados(dm, dm.WorkDatabase(), kMenuObrasHost, parent) {
        m_ds = newDataSet("ibtObras");
        m_ds->setSelectSql("SELECT ID, NOME, FOLHA_CALCULO FROM OBRAS WHERE ID = :ID");
        m_ds->setUpdateTableName("OBRAS");
        m_ds->setKeyFields("ID");
        // The select reads a single record by its ID, so Next and Prior cannot walk the rows of
        // m_ds; they go by the key of OBRAS, as from 1 to 2 and back in the tests.
        NavegarPorChave("OBRAS", "ID");
    }
};

class TObraFolhaForm : public TContentBaseForm {
public:
    explicit TObraFolhaForm(TMyDM& dm) : TContentBaseForm(dm) {
        HelpContext = kMenuObrasHost;
        UseRecord(*new ObrasHost(dm, this));
        AddFolhaCalculoPage();
    }
};

struct EmbeddedSheetHostTest : CompanyUserFixture {
    std::unique_ptr<TObraFolhaForm> form;
    int feitas = 0;

    void SetUp() override {
        // Set before the form exists, since the page asks for its sheet later, when it first
        // shows. The lambda counts each call in feitas, and adding the widget to the page's layout
        // makes the page its owner.
        SetEmbeddedSheetMaker([this](QWidget* page) -> QWidget* {
            ++feitas;
            auto* f = new TFolhaFalsa;
            if (page) page->layout()->addWidget(f);
            return f;
        });
        ASSERT_NO_FATAL_FAILURE(openCompany("INSERT INTO OBRAS (ID, NOME, FOLHA_CALCULO) VALUES (1, 'Moradia', 'um');"
                                            "INSERT INTO OBRAS (ID, NOME) VALUES (2, 'Armazém');"
                                            "INSERT INTO OBRAS (ID, NOME, FOLHA_CALCULO) VALUES (3, 'Muro', 'lixo');",
                                            kMenuObrasHost, kAllRights));
        form = std::make_unique<TObraFolhaForm>(*dm);
        ASSERT_TRUE(form->Execute(1));
        // The tests compare the whole list of messages, so anything said while opening is dropped
        // here.
        texts.clear();
    }
    void TearDown() override {
        // The form works on *dm and goes before the base class tears down. The maker holds this
        // fixture's pointer, so it must not outlive the test.
        form.reset();
        SetEmbeddedSheetMaker({});
        CompanyUserFixture::TearDown();
    }
    FibDataSet& p() { return *form->ibtPrincipal; }
    // Null while no sheet has been made, which the first test relies on.
    TFolhaFalsa* folha() { return dynamic_cast<TFolhaFalsa*>(form->EmbeddedFolhaCalculoForm.data()); }
    TFolhaFalsa* mostrar() {
        form->pcMain->setCurrentWidget(form->FolhaCalculoPage());
        return folha();
    }
    // Asks the database with a select of its own, so it gives what was stored and not what the
    // form's data set holds.
    QByteArray blob(int id) {
        return workValue("SELECT FOLHA_CALCULO FROM OBRAS WHERE ID = :ID", {{"ID", id}}).toByteArray();
    }
    // Edit and then Post makes the record's post run even with no field changed; a refused Edit
    // skips the Post.
    bool gravar() { return form->alPrincipal->run(A::Edit) && form->alPrincipal->run(A::Post); }
};

TEST_F(EmbeddedSheetHostTest, ThePageMakesTheSheetOnceAndShowsOnlyWhenItCouldBeMade) {
    EXPECT_EQ(feitas, 0);
    SetEmbeddedSheetMaker({});
    // With no maker the page cannot be filled, so the window goes back to the identification page.
    form->pcMain->setCurrentWidget(form->FolhaCalculoPage());
    EXPECT_EQ(form->pcMain->currentWidget(), form->tsIdentificacao);
    EXPECT_EQ(folha(), nullptr);

    SetEmbeddedSheetMaker([this](QWidget* page) -> QWidget* {
        ++feitas;
        auto* f = new TFolhaFalsa;
        page->layout()->addWidget(f);
        return f;
    });
    // The earlier failure is not remembered: showing the page again with a maker set makes the
    // sheet, and loads the record that was already open.
    TFolhaFalsa* f = mostrar();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(form->pcMain->currentWidget(), form->FolhaCalculoPage());
    EXPECT_EQ(f->conteudo, QByteArray("um"));
    form->pcMain->setCurrentWidget(form->tsIdentificacao);
    mostrar();
    EXPECT_EQ(feitas, 1);
    EXPECT_EQ(f->cargas, 1);
}

TEST_F(EmbeddedSheetHostTest, TheSheetFollowsTheRecordAndIsWrittenOnlyAfterAChange) {
    // Never shown: a save leaves the blob as it was.
    ASSERT_TRUE(gravar());
    EXPECT_EQ(blob(1), QByteArray("um"));
    TFolhaFalsa* f = mostrar();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(gravar());
    EXPECT_EQ(blob(1), QByteArray("um"));

    f->escrever("dois");
    ASSERT_TRUE(gravar()) << shown();
    EXPECT_EQ(blob(1), QByteArray("dois"));
    // Record 2 has no blob, so the sheet must come out empty and not keep "dois".
    ASSERT_TRUE(form->alPrincipal->run(A::Next));
    EXPECT_TRUE(f->conteudo.isEmpty());
    ASSERT_TRUE(form->alPrincipal->run(A::Prior));
    EXPECT_EQ(f->conteudo, QByteArray("dois"));
    EXPECT_TRUE(texts.isEmpty()) << shown();

    // A blob the sheet refuses is said; the record shows and its blob stays.
    ASSERT_TRUE(form->Execute(3));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Formato de dados inválido")});
    EXPECT_EQ(p().value("NOME").toString(), QStringLiteral("Muro"));
    // The refused load left the text of record 1 in the sheet. Since mudada is false, the save
    // that follows does not put it into record 3.
    EXPECT_EQ(f->conteudo, QByteArray("dois"));
    ASSERT_TRUE(gravar());
    EXPECT_EQ(blob(3), QByteArray("lixo"));
}

TEST_F(EmbeddedSheetHostTest, AMoveWithAChangeOnlyInTheSheetAsks) {
    TFolhaFalsa* f = mostrar();
    ASSERT_NE(f, nullptr);
    struct Caso {
        int resposta;
        int depois;       // the record shown after the move
        QByteArray blob1; // what record 1 holds then
    };
    // Yes comes last because it rewrites the blob of record 1, which the other two answers expect
    // to be still "um".
    for (const Caso& c : {Caso{kv::AnswerCancel, 1, "um"}, Caso{kv::AnswerNo, 2, "um"},
                          Caso{kv::AnswerYes, 2, "mudada"}}) {
        SCOPED_TRACE(c.resposta);
        ASSERT_TRUE(form->Execute(1));
        f->escrever("mudada");
        texts.clear();
        answer = c.resposta;
        form->alPrincipal->run(A::Next);
        EXPECT_EQ(texts, QStringList{kPergunta});
        EXPECT_EQ(p().value("ID").toInt(), c.depois);
        EXPECT_EQ(blob(1), c.blob1);
        // After Cancel the change is still pending; without this the next Execute(1) would ask
        // again.
        f->mudada = false;
    }
    // Another window showing a record here: Cancel keeps the record, asked once.
    ASSERT_TRUE(form->Execute(1));
    f->escrever("mudada");
    texts.clear();
    answer = kv::AnswerCancel;
    EXPECT_FALSE(form->Execute(2));
    EXPECT_EQ(texts, QStringList{kPergunta});
    EXPECT_EQ(p().value("ID").toInt(), 1);
    QApplication::processEvents();
    f->mudada = false;

    // A record in edit takes the sheet with its own post, without the question.
    ASSERT_TRUE(form->Execute(2));
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    p().setValue("NOME", QStringLiteral("Armazém novo"));
    f->escrever("com o registo");
    texts.clear();
    // The post finds the record in edit, so the sheet only sets its field and a single post stores
    // both the name and the blob.
    ASSERT_TRUE(form->alPrincipal->run(A::Post));
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(blob(2), QByteArray("com o registo"));
}

TEST_F(EmbeddedSheetHostTest, ClosingWithAChangeOnlyInTheSheetAsks) {
    form->show();
    TFolhaFalsa* f = mostrar();
    ASSERT_NE(f, nullptr);
    f->escrever("ao fechar");
    answer = kv::AnswerCancel;
    form->close();
    EXPECT_EQ(texts, QStringList{kPergunta});
    EXPECT_TRUE(form->isVisible());
    answer = kv::AnswerNo;
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(blob(1), QByteArray("um"));
    // Answering No also brings the sheet back to the stored content, so the hidden window keeps no
    // pending change.
    EXPECT_EQ(f->conteudo, QByteArray("um"));

    // Closing only hid the window; the same form and sheet serve again for the Yes answer.
    ASSERT_TRUE(form->Execute(1));
    form->show();
    f->escrever("ao fechar");
    answer = kv::AnswerYes;
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(blob(1), QByteArray("ao fechar"));
}

} // namespace
