// The article card: the families page.
#include "masterdata/articles/windows/FichaArtigosForm.h"
#include "masterdata/articles/windows/FichaArtigosForm_Int.h"

#include "core/common/engine/Urls.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/ImportFromExcelForm.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/OpenUrl.h"
#include "core/forms/windows/PictureField.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/HtmlEditing.h"
#include "documents/windows/GrelhasBandedView.h"
#include "masterdata/articles/engine/FichaArtigos.h"
#include "masterdata/articles/windows/CriaGrelha2Form.h"
#include "masterdata/articles/windows/CriaGrelhaInfoForm.h"
#include "masterdata/articles/windows/CriarGrelhaForm.h"
#include "masterdata/articles/windows/FichaLotesForm.h"
#include "masterdata/articles/windows/FichaNumSeriesForm.h"
#include "masterdata/articles/windows/FichaReferenciasForm.h"
#include "masterdata/articles/windows/StockGridViews.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "masterdata/trees/windows/RubricasSearchForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <tuple>

using ficha_artigos_int::Utf8;
using kv::DataSet;

// Builds a page with two family lists side by side and the commands that add and remove entries in
// them. The tree number, 1 or 2, runs through all of it: it picks the group box, the satellite
// name, the grid slot and the dataset a command works on. After buildFamilias has wired the
// buttons, a click reaches AdicionarFamilia or RemoverFamilia with its tree number; these check
// the user's rights and pass the work to m_dados or to the list's own dataset. Both grid columns
// are read-only, so a family is chosen in the picker and not typed.
void TFichaArtigosForm::buildFamilias() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsFamilias"));
    // In its place first: its lists are read when it is shown.
    pcMainIDGeral->addTab(page, Utf8("Famílias"));
    auto* h = new QHBoxLayout(page);
    using C = kv::ui::TGridViewColumn;
    for (int arvore = 1; arvore <= 2; ++arvore) {
        // The same name goes to AddSatelliteGrid and to ActivateWhenShown below, so that the grid
        // on screen and the list being activated are the same one. Tree 1 gives "Familias1", tree
        // 2 gives "Familias2".
        const QString satelite = QStringLiteral("Familias%1").arg(arvore);
        auto* caixa = new QGroupBox(arvore == 1 ? Utf8(" 1ª Família ") : Utf8(" 2ª Família "));
        auto* v = new QVBoxLayout(caixa);
        auto* barra = new QHBoxLayout;
        for (auto [caption, nome, remover] : {std::tuple{"Adicionar Família", "actAdicionarFamilia", false},
                                              std::tuple{"Remover Família", "actRemoverFamilia", true}}) {
            auto* a = new QAction(Utf8(caption), this);
            a->setObjectName(QLatin1String(nome) + QString::number(arvore));
            // The tree and the kind of command are copied into the handler, because the loop
            // variables are gone by the time a button is clicked.
            connect(a, &QAction::triggered, this,
                    [this, arvore, remover] { remover ? RemoverFamilia(arvore) : AdicionarFamilia(arvore); });
            auto* b = new QToolButton;
            b->setDefaultAction(a);
            barra->addWidget(b);
            // Two actions per tree, so four after both passes; the loop at the end ties them to
            // the article's state.
            m_accoesFamilias << a;
        }
        barra->addStretch(1);
        v->addLayout(barra);
        auto* grid = new QWidget;
        auto* gl = new QVBoxLayout(grid);
        gl->setContentsMargins(0, 0, 0, 0);
        // The slots count from 0 while the trees count from 1: tree 1 lands in FamiliasGrid[0] and
        // tree 2 in FamiliasGrid[1].
        FamiliasGrid[arvore - 1] = AddSatelliteGrid(
            satelite, arvore == 1 ? Utf8("1ª Família") : Utf8("2ª Família"),
            {.columns = {C{.field = "FAMILIA_ID", .caption = Utf8("FAMÍLIA"), .readOnly = true, .width = 110},
                         C{.field = "TEXTO_COMPLETO",
                           .caption = QStringLiteral("TEXTO COMPLETO"),
                           .readOnly = true,
                           .width = 300}},
             .others = kv::ui::TGridView::Others::Hidden},
            gl);
        v->addWidget(grid, 1);
        h->addWidget(caixa);
        ActivateWhenShown(page, satelite);
    }
    // Off while the article itself is new.
    for (QAction* a : std::as_const(m_accoesFamilias))
        connect(ibtPrincipal, &kv::DataSet::stateChanged, a,
                [a, ds = ibtPrincipal] { a->setEnabled(ds->state() != kv::DataSetState::Insert); });
}

// Returns quietly without the right to create. An empty code from the picker means nothing was
// chosen, and the list is left as it was. Exceptions are turned into a report here, so that they
// do not escape into the Qt signal that started the command.
void TFichaArtigosForm::AdicionarFamilia(int arvore) {
    if (!UserAcessos().Cria(HelpContext)) return;
    try {
        TRubricasSearchForm picker(DataModule(), this);
        // Tree 2 opens the picker with 4 and any other value with 3, so the button of tree 1
        // passes 3.
        const QString codigo = picker.Execute(arvore == 2 ? 4 : 3);
        // A refusal of the database leaves nothing, and says nothing of its own.
        if (!codigo.isEmpty()) m_dados->AdicionarFamilia(arvore, codigo);
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

// Deletes the row the list currently stands on, without a question of its own. A closed or empty
// list has no such row and ends the call before the rights are looked at.
void TFichaArtigosForm::RemoverFamilia(int arvore) {
    kv::FibDataSet& f = m_dados->Familias(arvore);
    if (!f.active() || f.isEmpty() || !UserAcessos().Elimina(HelpContext)) return;
    try {
        // An Abort stops the deletion without a message, while other exceptions are reported. Its
        // handler comes first so that the general one cannot take it.
        f.deleteRecord();
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}
