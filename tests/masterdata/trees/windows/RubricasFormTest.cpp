/*
 * Drives the rubricas editor and picker windows through their own button handlers and checks both
 * the tree on screen and the rows stored in the company database. A test opens a company with
 * starting rows and a rights string, then gives runEditor a callback that works on the window
 * while it is modal. The messages raised collect in texts and the reply to a question comes from
 * answer, so answer has to be set before the click that asks. What was stored is read back with
 * ids() once the window has closed.
 */
#include "masterdata/trees/windows/RubricasForm.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "masterdata/trees/engine/RubricasTree.h"
#include "masterdata/trees/windows/RubricasSearchForm.h"
#include "platform/ui/ReportPreview.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// All six rights granted, so that tests about the tree itself never meet a refusal.
const QString kRubricasRights =
    QStringLiteral("ACEDE = 1, CRIA = 1, ELIMINA = 1, ALTERA = 1, IMPRIME = 1, EXPORTA = 1");
const QString kRefused = QStringLiteral("Opção não autorizada!");

// Two roots and one child: top(f, 0) is Obra with Betão under it, and top(f, 1) is the leaf Loja.
// A child's code extends its parent's (000 gives 000.00) and its full text is the path joined with
// "::".
const QString kFamilias =
    QStringLiteral("INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('000', 'Obra', 'Obra');"
                   "INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO, PARENT_ID, NIVEL) "
                   "VALUES ('000.00', 'Betão', 'Obra::Betão', '000', 1);"
                   "INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('001', 'Loja', 'Loja');");

struct RubricasFormTest : CompanyUserFixture {
    // Each row becomes "code=full text", such as "000.00=Obra::Betão", in code order. It reads the
    // table in a transaction of its own, so unsaved edits in a window's tree do not show up here.
    QStringList ids(const QString& table = QStringLiteral("TAB_FAMILIAS")) {
        QStringList out;
        kv::db::Transaction tr(dm->WorkDatabase(), kv::db::TransactionOptions::reading());
        kv::db::Query q(tr, QStringLiteral("SELECT ID, TEXTO_COMPLETO FROM %1 ORDER BY ID").arg(table));
        q.execute();
        while (q.next()) out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return out;
    }

    // Types into the editor the window opened and leaves it as the user would.
    static void type(TRubricasForm* f, const QString& text) {
        // The item view has a widget at the current index only while an editor is open there, so
        // an insert or edit click has to come first.
        auto* editor =
            qobject_cast<QLineEdit*>(f->RubricasTreeList->indexWidget(f->RubricasTreeList->currentIndex()));
        // A fatal assertion returns from this helper alone; the calling test goes on after it.
        ASSERT_NE(editor, nullptr);
        // No Return key is sent: the text stays in the open editor, and the next button click has
        // to take it over.
        editor->setText(text);
    }
    static QTreeWidgetItem* top(TRubricasForm* f, int i) { return f->RubricasTreeList->topLevelItem(i); }

    // The callback is registered before Execute, because the window has to be modal when act runs.
    // Afterwards the window is closed the way a user would, through its exit button.
    void runEditor(int kind, std::function<void(TRubricasForm*)> act) {
        TRubricasForm form(*dm);
        bool ran = false;
        kvtest::onModal<TRubricasForm>([&](TRubricasForm* f) {
            act(f);
            ran = true;
            // With edits still pending this click asks whether to save them, so act must leave
            // answer at the reply it wants. The visibility check skips the click when act has
            // already closed the window.
            if (f->isVisible()) f->SairBtnClick();
        });
        form.Execute(kind);
        // Without this check, a window that never opened would skip all the expectations in act
        // and the test would still pass.
        EXPECT_TRUE(ran);
    }
};

TEST_F(RubricasFormTest, InsertingAndSavingGivesTheCodes) {
    openCompany({}, TRubricasForm::kMenuId, kRubricasRights);
    runEditor(3, [&](TRubricasForm* f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Tabela de Famílias de Artigos"));
        EXPECT_TRUE(f->RubricasTreeList->isColumnHidden(rcFase));
        f->InserirBtnClick();
        type(f, QStringLiteral("Obra"));
        f->InserirFilhoBtnClick();
        type(f, QStringLiteral("Betão"));
        ASSERT_TRUE(f->GuardarBtnClick()) << shown();
        EXPECT_EQ(top(f, 0)->child(0)->text(rcId), QStringLiteral("000.00"));
        f->RubricasTreeList->setCurrentItem(top(f, 0));
        f->InserirBtnClick(); // a sibling of the focused node
        type(f, QStringLiteral("Loja"));
        f->SairBtnClick(); // "Quer guardar as alterações?" Yes
    });
    // One question in total: the explicit save asked nothing, and only "Loja", still in its editor
    // at closing, raised it.
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer guardar as alterações?")});
    EXPECT_EQ(ids(), (QStringList{"000=Obra", "000.00=Obra::Betão", "001=Loja"}));
}

// "Cancelar" on closing keeps the window open with its edits.
TEST_F(RubricasFormTest, CancellingTheQuestionOnClosingKeepsTheEdits) {
    openCompany(kFamilias, TRubricasForm::kMenuId, kRubricasRights);
    runEditor(3, [&](TRubricasForm* f) {
        f->RubricasTreeList->setCurrentItem(top(f, 1));
        f->EliminarBtnClick();
        // Set only after the deletion, because "Deseja eliminar este item?" takes its reply from
        // the same variable.
        answer = kv::AnswerCancel;
        f->SairBtnClick();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->RubricasTreeList->topLevelItemCount(), 1);
        // The window is still open here, so runEditor clicks exit again; No lets it close, and
        // that is why the question appears twice below.
        answer = kv::AnswerNo;
    });
    EXPECT_EQ(texts, (QStringList{"Deseja eliminar este item?", "Quer guardar as alterações?",
                                  "Quer guardar as alterações?"}));
    EXPECT_EQ(ids().size(), 3);
}

TEST_F(RubricasFormTest, RenamingAndDownInTheEditor) {
    openCompany(kFamilias, TRubricasForm::kMenuId, kRubricasRights);
    runEditor(3, [&](TRubricasForm* f) {
        f->RubricasTreeList->setCurrentItem(top(f, 0), rcTexto);
        f->EditarBtnClick();
        type(f, QStringLiteral("Obras"));
        // Down while editing: the edit is kept and a child of the node is started.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        // The key goes straight to the editor widget, since it is the editor and not the tree that
        // has the focus while renaming.
        QApplication::sendEvent(f->RubricasTreeList->indexWidget(f->RubricasTreeList->currentIndex()), &down);
        // Runs whatever the key press queued, so that the new child and its editor exist before
        // they are checked and typed into.
        QCoreApplication::processEvents();
        EXPECT_EQ(top(f, 0)->childCount(), 2);
        type(f, QStringLiteral("Ferro"));
        ASSERT_TRUE(f->GuardarBtnClick()) << shown();
    });
    // Renaming the root also rewrites the full text of its children: "Obra::Betão" is stored as
    // "Obras::Betão". The new child takes the next free code under 000, which is 000.01.
    EXPECT_EQ(ids(), (QStringList{"000=Obras", "000.00=Obras::Betão", "000.01=Obras::Ferro", "001=Loja"}));
}

TEST_F(RubricasFormTest, DeletingLeavesAndAnsweringNoOnClosing) {
    openCompany(kFamilias, TRubricasForm::kMenuId, kRubricasRights);
    runEditor(3, [&](TRubricasForm* f) {
        f->RubricasTreeList->setCurrentItem(top(f, 0));
        f->EliminarBtnClick(); // has a child: nothing asked, nothing done
        EXPECT_TRUE(texts.isEmpty());
        f->RubricasTreeList->setCurrentItem(top(f, 1));
        f->EliminarBtnClick();
        EXPECT_EQ(f->RubricasTreeList->topLevelItemCount(), 1);
        answer = kv::AnswerNo;
    });
    EXPECT_EQ(texts, (QStringList{"Deseja eliminar este item?", "Quer guardar as alterações?"}));
    EXPECT_EQ(ids().size(), 3); // the deletion went with the answer

    // The second run starts with a clean message list and answers Yes to both questions, so this
    // time the same deletion reaches the table.
    texts.clear();
    answer = kv::AnswerYes;
    runEditor(3, [&](TRubricasForm* f) {
        f->RubricasTreeList->setCurrentItem(top(f, 1));
        f->EliminarBtnClick();
    });
    EXPECT_EQ(ids(), (QStringList{"000=Obra", "000.00=Obra::Betão"}));
}

// Each action asks its own right; a refusal leaves the tree and the table as they were.
TEST_F(RubricasFormTest, ActionsNeedTheirRights) {
    openCompany(kFamilias, TRubricasForm::kMenuId, QStringLiteral("ACEDE = 1"));
    runEditor(3, [&](TRubricasForm* f) {
        f->RubricasTreeList->setCurrentItem(top(f, 1));
        // The text in each pair only labels a failure; the call beside it is what gets tested.
        const std::pair<const char*, std::function<void()>> actions[] = {
            {"Inserir", [f] { f->InserirBtnClick(); }},
            {"Inserir Filho", [f] { f->InserirFilhoBtnClick(); }},
            {"Alterar", [f] { f->EditarBtnClick(); }},
            {"Eliminar", [f] { f->EliminarBtnClick(); }},
            {"Pré-visualizar", [f] { f->ImprimirBtnClick(); }},
            {"Exportar", [f] { f->ExportTXTBtnClick(0); }},
        };
        for (const auto& [name, run] : actions) {
            texts.clear();
            run();
            EXPECT_EQ(texts, QStringList{kRefused}) << name;
        }
        EXPECT_EQ(f->RubricasTreeList->topLevelItemCount(), 2);
        EXPECT_FALSE(f->IsChanged());

        // Granted insert alone: the save of the new node still needs nothing more, a
        // rename needs Altera.
        grant(QStringLiteral("ACEDE = 1, CRIA = 1"));
        // The rights change while the window is open, so they have to be asked at each click and
        // not once at opening.
        texts.clear();
        f->InserirBtnClick();
        type(f, QStringLiteral("Novo"));
        ASSERT_TRUE(f->GuardarBtnClick()) << shown();
        EXPECT_TRUE(texts.isEmpty()) << shown();
        // Changes the node through the tree object, past the edit button that would refuse first,
        // so the refusal has to come from the save.
        f->Tree().SetTexto(*RubricaNodeOf(top(f, 0)), QStringLiteral("Outra"));
        EXPECT_FALSE(f->GuardarBtnClick());
        EXPECT_EQ(texts, QStringList{kRefused});
        // The refused rename is still pending, and No drops it when runEditor closes the window.
        answer = kv::AnswerNo;
    });
    EXPECT_EQ(ids(), (QStringList{"000=Obra", "000.00=Obra::Betão", "001=Loja", "002=Novo"}));
}

TEST_F(RubricasFormTest, PreviewShowsTheTree) {
    openCompany(kFamilias, TRubricasForm::kMenuId, kRubricasRights);
    bool previewed = false;
    runEditor(3, [&](TRubricasForm* f) {
        // Registered from inside the editor's own callback, because the preview opens as a second
        // modal window on top of the editor.
        kvtest::onModal<kv::ui::TReportPreviewForm>([&](kv::ui::TReportPreviewForm* p) {
            previewed = true;
            p->reject();
        });
        f->ImprimirBtnClick();
    });
    EXPECT_TRUE(previewed) << shown();
}

TEST_F(RubricasFormTest, PickerReturnsTheDoubleClickedCode) {
    openCompany(kFamilias, TRubricasForm::kMenuId, kRubricasRights);
    TRubricasSearchForm picker(*dm);
    kvtest::onModal<TRubricasSearchForm>([](TRubricasSearchForm* p) {
        QTreeWidgetItem* child = p->RubricasTreeList->topLevelItem(0)->child(0);
        p->RubricasTreeList->setCurrentItem(child);
        // Emits the tree's signal directly, which stands for the double click without needing
        // mouse positions.
        emit p->RubricasTreeList->itemDoubleClicked(child, rcTexto);
    });
    EXPECT_EQ(picker.Execute(3), QStringLiteral("000.00"));
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Tabela de Famílias de Artigos"));

    kvtest::onModal<TRubricasSearchForm>([](TRubricasSearchForm* p) {
        EXPECT_FALSE(p->RubricasTreeList->isColumnHidden(rcFase)); // kind 2 shows the phase
        p->reject();
    });
    // Leaving the picker by reject gives an empty code, which a caller can tell from a chosen one
    // such as "000.00".
    EXPECT_EQ(picker.Execute(2), QString());
    EXPECT_EQ(picker.Execute(6), QString()); // the picker knows kinds 1 to 5
}

TEST_F(RubricasFormTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    // Both tables get rows because the editor picture opens kind 2 and the picker picture kind 3.
    openCompany(
        kFamilias +
            QStringLiteral("INSERT INTO TAB_RUBRICAS (ID, TEXTO, FASE) VALUES ('000', 'Estaleiro', 2);"
                           "INSERT INTO TAB_RUBRICAS (ID, TEXTO, FASE) VALUES ('000.00', 'Vedação', 2);"),
        TRubricasForm::kMenuId, kRubricasRights);
    runEditor(2, [&](TRubricasForm* f) {
        f->resize(760, 420);
        EXPECT_TRUE(f->grab().save(out + "/rubricas-editor.png"));
    });
    TRubricasSearchForm picker(*dm);
    kvtest::onModal<TRubricasSearchForm>([&](TRubricasSearchForm* p) {
        EXPECT_TRUE(p->grab().save(out + "/rubricas-picker.png"));
        p->reject();
    });
    picker.Execute(3);
}

} // namespace
