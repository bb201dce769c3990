// The inventory editor's commands that bring many lines at once: the count-sheet loads of
// "Carregar Artigos" and "&Copiar" of another count.
#include "stock/windows/DocInventariosForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/PreFiltrosForm.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/CopiarDocumento.h"
#include "invoicing/windows/LoadDocForm.h"
#include "masterdata/pickers/windows/TabelasMarcasSearchDlg.h"
#include "masterdata/pickers/windows/TabelasSimpleSearchDlg.h"
#include "masterdata/trees/windows/RubricasSearchForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/RibbonBar.h"
#include "stock/engine/CarregarInventario.h"
#include "stock/engine/Inventario.h"
#include "stock/StockSql.h"

#include <QDate>
#include <QGuiApplication>
#include <QMenu>

// Fills the load menu and gives EscolherChave and EscolherFiltro their pickers. Both are plain
// function members that CarregarArtigos and CarregarArtigosFiltro call, so the loading never
// depends on a particular dialog and another function can be put in their place.
void TDocInventariosForm::CriarCargas() {
    CarregarArtigosMenu = new QMenu(this);
    CarregarArtigosMenu->setObjectName(QStringLiteral("CarregarArtigosMenu"));
    const std::pair<const char*, TChaveCarga> chaves[] = {
        {"Carregar por 1ª Família", TChaveCarga::Familia},
        {"Carregar por 2ª Família", TChaveCarga::SubFamilia},
        {"Carregar por Marca", TChaveCarga::Marca},
        {"Carregar por Categoria", TChaveCarga::Categoria}};
    for (const auto& [texto, chave] : chaves) {
        QAction* a = CarregarArtigosMenu->addAction(QString::fromUtf8(texto));
        // The key is copied into the lambda as k, because the loop's own binding is gone by the
        // time the action is triggered.
        connect(a, &QAction::triggered, this, [this, k = chave] { CarregarArtigos(k); });
    }
    connect(CarregarArtigosMenu->addAction(QStringLiteral("Carregar com Filtro")), &QAction::triggered, this,
            [this] { CarregarArtigosFiltro(); });
    // Without that page or group in the ribbon the button is not made and btnCarregarArtigos stays
    // null; the menu exists either way.
    if (kv::ui::TRibbonPage* p = Ribbon()->page(QStringLiteral("Linhas")))
        if (kv::ui::TRibbonGroup* g = p->group(QStringLiteral("Linhas")))
            btnCarregarArtigos =
                g->addMenuButton(QStringLiteral("Carregar Artigos"), QIcon(), CarregarArtigosMenu, false);

    // The keys from the pickers (the tests give their own).
    EscolherChave = [this](TChaveCarga chave) -> QVariant {
        TMyDM& dm = DataModule();
        switch (chave) {
        case TChaveCarga::Familia:
        case TChaveCarga::SubFamilia: {
            TRubricasSearchForm picker(dm, this);
            // One picker form serves both families; only the number passed tells it which of the
            // two to offer.
            return picker.Execute(chave == TChaveCarga::Familia ? 3 : 4);
        }
        case TChaveCarga::Marca:
            return PesquisarMarca(dm);
        case TChaveCarga::Categoria:
            break;
        }
        return PesquisarCategoriaArtigo(dm);
    };
    EscolherFiltro = [this](kv::FilterSql& filtro) {
        TDBFiltrosForm* f = EnsureDBFiltrosForm();
        if (!f) return false;
        // The builder offers the columns of the article listing.
        kv::FibDataSet* lista = kv::NewFIBDataSet(this, DataModule().WorkDatabase());
        // The listing is only prepared, which is enough to know its columns; no article is read
        // here.
        lista->setSelectSql(StockSql("CarregarArtigos.Listagem"));
        lista->prepareFields();
        const bool ok = f->Execute(lista, false) == QDialog::Accepted;
        // On Cancel the caller's filter is left as it was.
        if (ok) filtro = f->GetFilterSql();
        // The data set has the form as parent, so without this delete one more would stay alive
        // for each use of the filter.
        delete lista;
        return ok;
    };
}

// The common gate of the loads and of the copy. Documento is tested first because the later terms
// go through it.
bool TDocInventariosForm::PodeCarregar() {
    return Documento && !_SaveDocActive && LinhasEditaveis() && !Documento->IsWorking() &&
           !Documento->IsDocEstadoLocked();
}

// Runs one load with the grid frozen and returns how many lines it brought. The cell being typed
// is committed first, so its value is in the line before others are added. Errors are reported
// here and not passed on, so the cursor and the grid are restored on both ways out.
int TDocInventariosForm::Carregar(const std::function<int(TCarregarInventario&)>& carga) {
    TCarregarInventario c(*Inventario(), *Entrada);
    c.ActualizacaoVista = [this](bool inicio) { LinhasGridView->setUpdatesEnabled(!inicio); };
    LinhasGridView->commitEditor();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    int n = 0;
    try {
        n = carga(c);
    } catch (const std::exception& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
    }
    QGuiApplication::restoreOverrideCursor();
    // Repeated here because a load that throws may not have reached its own call to unfreeze the
    // grid.
    LinhasGridView->setUpdatesEnabled(true);
    if (n > 0) Documento->SetIsModified(true);
    ActualizarTotais();
    return n;
}

int TDocInventariosForm::CarregarArtigos(TChaveCarga AChave) {
    if (!PodeCarregar() || !EscolherChave) return 0;
    const QVariant chave = EscolherChave(AChave);
    // A null or blank key means that nothing was picked.
    if (chave.isNull() || chave.toString().trimmed().isEmpty()) return 0;
    return Carregar([&](TCarregarInventario& c) { return c.Carregar(AChave, chave); });
}

int TDocInventariosForm::CarregarArtigosFiltro() {
    if (!PodeCarregar() || !EscolherFiltro) return 0;
    kv::FilterSql filtro;
    if (!EscolherFiltro(filtro)) return 0;
    return Carregar([&](TCarregarInventario& c) { return c.CarregarFiltro(filtro); });
}

void TDocInventariosForm::CopiarDocumento() {
    if (!PodeCarregar() || !EnsureLoadDocForm()) return;
    kv::FibDataSet* m = Tabelas->Master;
    int numero = m->value(QStringLiteral("NUMERO")).toInt();
    // The dialog starts from the current year, not from the year of the open document.
    int ano = QDate::currentDate().year();
    QString serie = m->value(QStringLiteral("SERIE")).toString();
    if (serie.isEmpty()) serie = Documento->Serie();
    QString tipo = Documento->TipoDoc();
    // Only the inventory types this user may issue.
    if (!LoadDocForm->ExecCopy(numero, ano, serie, tipo, _TabTipoDocSQL) || numero <= 0) return;
    CopiarDe(tipo, serie, numero, ano);
}

bool TDocInventariosForm::CopiarDe(const QString& ATipo, const QString& ASerie, int ANumero, int AAno) {
    // The source is looked up before anything is touched, so an unknown number leaves the open
    // count as it is. The gate is tested again because this method can be called without
    // CopiarDocumento.
    if (!PodeCarregar() || NumDocExists(ANumero, AAno, ATipo, ASerie) < 0) return false;
    LinhasGridView->commitEditor();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    try {
        // Holds the bound controls still during the copy; they are released at the end of the try
        // block, before the refreshes below.
        kv::ControlsDisabled semControlos(*Tabelas->Master);
        ok = CopiarInventario(DataModule(), *Inventario(), *Tabelas, {ATipo, ASerie, ANumero, AAno, {}});
    } catch (const std::exception& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
    }
    QGuiApplication::restoreOverrideCursor();
    if (!ok) return false;
    // The warehouse of the copied header becomes the one new lines take, and the ribbon's chooser
    // is set to show the same.
    Inventario()->UltimoArmazem = Tabelas->Master->value(QStringLiteral("ARMAZEM_ID"));
    cbArmazemLinhas->setValue(Inventario()->UltimoArmazem);
    Documento->SetIsModified(true);
    MasterBinder->refresh();
    MostrarNomes();
    ActualizarTotais();
    ActualizarCabecalho();
    return true;
}

void TDocInventariosForm::PesquisarDocumento() {
    // There is no picker of inventories: the command is not offered here.
}
