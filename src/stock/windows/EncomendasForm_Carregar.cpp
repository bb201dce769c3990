// Filling an order's lines from elsewhere: "Carregar Artigos" (replenishment by category,
// family, second family, brand or filter), "Ligação a outros Documentos", "&Copiar" and
// "Importar Linhas de Excel".
#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/FilterBuilder.h"
#include "core/forms/windows/PreFiltrosForm.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "invoicing/engine/CopiarDocumento.h"
#include "invoicing/windows/LoadDocForm.h"
#include "masterdata/pickers/windows/TabelasMarcasSearchDlg.h"
#include "masterdata/pickers/windows/TabelasSimpleSearchDlg.h"
#include "masterdata/trees/windows/RubricasSearchForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include "stock/StockSql.h"
#include "stock/engine/CarregarEncomenda.h"
#include "stock/windows/EncomendasForm.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QDate>
#include <QGuiApplication>
#include <QMenu>
#include <QScopedValueRollback>

namespace encomendas_carregar_int {

// The line grid paints once, when the fill is over.
struct SemPintura {
    // Not owned; the widget has to outlive the guard, whose destructor still uses it.
    QWidget* w;
    explicit SemPintura(QWidget* widget) : w(widget) { w->setUpdatesEnabled(false); }
    // Runs on each way out of the block, exceptions included, so the grid cannot stay frozen. It
    // turns painting on without recalling the earlier state, so two guards on one widget must not
    // be nested: the inner one would end the pause early.
    ~SemPintura() { w->setUpdatesEnabled(true); }
};

} // namespace encomendas_carregar_int

using namespace encomendas_carregar_int;

// Creates the "Carregar Artigos" menu with its button and connects the commands. The two link
// actions, the Excel one and CopyButton are only used here, so they must have been created before
// this runs.
void TEncomendasForm::CriarCargas() {
    CarregarArtigosMenu = new QMenu(QStringLiteral("Carregar Artigos"), this);
    CarregarArtigosMenu->setObjectName(QStringLiteral("CarregarArtigosMenu"));
    // Adds an entry and ties it to a member function, held by value since the lambda outlives this
    // call. The inner lambda drops the checked flag that triggered sends, which the handlers do
    // not take.
    const auto carga = [this](const char* texto, void (TEncomendasForm::*f)()) {
        QAction* a = CarregarArtigosMenu->addAction(QString::fromUtf8(texto));
        connect(a, &QAction::triggered, this, [this, f] { (this->*f)(); });
        return a;
    };
    btnCarregarArtigosCategoria =
        carga("Carregar por Categoria", &TEncomendasForm::btnCarregarArtigosCategoriaClick);
    btnCarregarArtigosFamilia =
        carga("Carregar por 1ª Família", &TEncomendasForm::btnCarregarArtigosFamiliaClick);
    btnCarregarArtigosSubFamilia =
        carga("Carregar por 2ª Família", &TEncomendasForm::btnCarregarArtigosSubFamiliaClick);
    btnCarregarArtigosMarca = carga("Carregar por Marca", &TEncomendasForm::btnCarregarArtigosMarcaClick);
    btnCarregarArtigosFiltro = carga("Carregar com Filtro", &TEncomendasForm::btnCarregarArtigosFiltroClick);
    CarregarArtigosButton = new QAction(QStringLiteral("Carregar Artigos"), this);
    CarregarArtigosButton->setObjectName(QStringLiteral("CarregarArtigosButton"));
    CarregarArtigosButton->setMenu(CarregarArtigosMenu);
    // If the ribbon has no "Linhas" page the group is not added; the action and its menu exist all
    // the same.
    if (kv::ui::TRibbonPage* pagina = Ribbon()->page(QStringLiteral("Linhas")))
        pagina->addGroup(QStringLiteral("Carregar"))
            ->addSmallButton(CarregarArtigosButton, CarregarArtigosMenu);

    // Both link commands share one handler and differ in the kind passed; tdOrcamentos also makes
    // the picker ask for awarded documents only.
    connect(btnLigarOrcamentos, &QAction::triggered, this,
            [this] { btnLigacaoOrcamentosClick(tdOrcamentos); });
    connect(btnLigarDiversos, &QAction::triggered, this, [this] { btnLigacaoOrcamentosClick(tdDiversos); });
    connect(ImportLinhasExcelButton, &QAction::triggered, this, [this] { btnImportLinhasExcelClick(); });
    CopyButton->setToolTip(QString::fromUtf8("Copia o conteúdo de outro documento"));
}

// ---------------------------------------------------------------- "Carregar Artigos"

void TEncomendasForm::btnCarregarArtigosCategoriaClick() {
    if (!PodeCarregar()) return;
    const QString chave = PesquisarCategoriaArtigo(DataModule());
    // An empty key means nothing was picked. It must not go on to the load, where it would stand
    // as a key.
    if (!chave.isEmpty()) CarregarArtigos(TCargaPor::Categoria, chave, {});
}

void TEncomendasForm::btnCarregarArtigosFamiliaClick() {
    if (!PodeCarregar()) return;
    // Created at first use and kept for both family commands; as a child of this form it is
    // deleted with it.
    if (!m_rubricas) m_rubricas = new TRubricasSearchForm(DataModule(), this);
    const QString chave = m_rubricas->Execute(3);
    if (!chave.isEmpty()) CarregarArtigos(TCargaPor::Familia, chave, {});
}

void TEncomendasForm::btnCarregarArtigosSubFamiliaClick() {
    if (!PodeCarregar()) return;
    if (!m_rubricas) m_rubricas = new TRubricasSearchForm(DataModule(), this);
    // The same form as for the first family, asked with 4 where that one passes 3. This argument
    // and the TCargaPor value below have to change together.
    const QString chave = m_rubricas->Execute(4);
    if (!chave.isEmpty()) CarregarArtigos(TCargaPor::SubFamilia, chave, {});
}

void TEncomendasForm::btnCarregarArtigosMarcaClick() {
    if (!PodeCarregar()) return;
    const QString chave = PesquisarMarca(DataModule());
    if (!chave.isEmpty()) CarregarArtigos(TCargaPor::Marca, chave, {});
}

void TEncomendasForm::btnCarregarArtigosFiltroClick() {
    if (!PodeCarregar()) return;
    // Built on the first use and reused afterwards. The SQL has to be set before prepareFields,
    // which works on that statement; the set is not opened here.
    if (!m_listagemArtigos) {
        m_listagemArtigos = kv::NewFIBDataSet(this, DataModule().WorkDatabase());
        m_listagemArtigos->setSelectSql(StockSql("CarregarArtigos.Listagem"));
        m_listagemArtigos->prepareFields();
    }
    TDBFiltrosForm* filtros = EnsureDBFiltrosForm();
    // The null test comes first so that Execute is called only on an existing form; anything but
    // Accepted leaves the order as it was.
    if (!filtros || filtros->Execute(m_listagemArtigos, false) != QDialog::Accepted) return;
    // Only the builder's condition over the listing's columns, its values bound; an
    // empty one restricts nothing.
    CarregarArtigos(TCargaPor::Filtro, {}, filtros->GetFilterSql());
}

// The pointers are tested first because the later conditions use them. It changes nothing, so it
// can be asked as often as needed: before a picker opens and again before lines are added.
bool TEncomendasForm::PodeCarregar() const {
    // A closed, voided or held order takes no lines: its key is not even asked for.
    return Documento && Tabelas && !_SaveDocActive && !Documento->IsWorking() && LinhasEditaveis();
}

// Finds the missing articles for the order's warehouse and hands them to CarregarLinhasEmFalta,
// which adds lines through ProdutoChanged. The result stays at its defaults when loading is
// refused or fails.
TCargaEncomenda TEncomendasForm::CarregarArtigos(TCargaPor por, const QVariant& chave,
                                                 const kv::FilterSql& filtro) {
    TCargaEncomenda r;
    // Asked again because the order may have changed state while the picker was open.
    if (!PodeCarregar()) return r;
    kv::ui::WaitCursor ampulheta;
    // Lives until the method returns, so the grid is painted again only after the totals are
    // updated.
    SemPintura semPintura(LinhasGridView);
    try {
        // Stores a value still being typed in its own line before other lines come in.
        LinhasGridView->commitEditor();
        const QList<TFaltaArtigo> faltas =
            ArtigosEmFalta(DataModule().WorkDatabase(), por, chave, filtro,
                           Tabelas->Master->value(QStringLiteral("ARMAZEM_ID")));
        r = CarregarLinhasEmFalta(*Documento, faltas,
                                  [this](const QString& codigo) { return ProdutoChanged(codigo, false); });
    } catch (const std::exception& e) {
        // Reported here because the call comes from a Qt slot, and an exception must not travel
        // through the event loop.
        kv::ReportError(kv::ui::ErrorText(e));
    }
    // A load that adds nothing leaves the modified mark as it was; the totals are refreshed in
    // both cases.
    if (r.linhas > 0) Documento->SetIsModified(true);
    ActualizarTotais();
    return r;
}

// ---------------------------------------------------------------- "Ligação a outros Documentos"

void TEncomendasForm::btnLigacaoOrcamentosClick(TTipoDocumento origem) {
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    // The master is tested first since it is null without tables. Lines are linked only while the
    // header is being edited and no save or other work is running.
    if (!m || !m->isEditing() || Documento->IsWorking() || _SaveDocActive || m_emUso) return;
    const QVariant entidade = m->value(QStringLiteral("ENTIDADE_ID"));
    // The picker lists the documents of this entity, so without one there is nothing to offer.
    if (entidade.isNull()) return;
    // Budgets: awarded ones only.
    TFastListDocsBaseForm* picker =
        GetSelectDocsForm(int(origem), m->value(QStringLiteral("DESTINO")).toInt() == 1 || !ModoClientes,
                          origem == tdOrcamentos);
    if (!picker) return;
    if (!picker->SelectDocs(entidade, m->value(QStringLiteral("OBRA_ID")), QString(), true, true)) return;
    // Read only after SelectDocs returned true, and kept as a copy so that the loop over the
    // documents does not depend on the picker, which may be used again.
    const QList<TDocItem> docs = picker->fSelectedDocs;
    if (docs.isEmpty()) return;
    {
        // The block ends the wait cursor and the painting pause before the lines are recalculated
        // below.
        kv::ui::WaitCursor ampulheta;
        SemPintura semPintura(LinhasGridView);
        try {
            LinhasGridView->commitEditor();
            // The question is asked only if there are lines. Answering no keeps them, and the
            // linked ones are added to them.
            if (TemLinhas(*Documento) && kv::AskConfirm(QStringLiteral("Quer limpar as linhas existentes?")))
                Documento->LimparTblMemDocLinhas();
            LigarDocumentos(*Documento, origem, docs, true,
                            Tabelas->CfgGeral->value(QStringLiteral("LIGA_DOC_NOME")).toBool());
        } catch (const std::exception& e) {
            kv::ReportError(kv::ui::ErrorText(e));
        }
    }
    // Reached after a reported error too: by then lines may have been cleared or partly added, so
    // the order is marked and recalculated as it stands.
    Documento->SetIsModified(true);
    RecalcularLinhas(true);
}

// ---------------------------------------------------------------- "&Copiar"

void TEncomendasForm::CopiarDocumento() {
    // EnsureLoadDocForm stands last so that the dialog is not prepared when another condition
    // already refuses the copy.
    if (_SaveDocActive || !Documento || !Tabelas || m_emUso || !EnsureLoadDocForm()) return;
    kv::FibDataSet* m = Tabelas->Master;
    if (!m->isEditing()) return;
    // These four start from the order on screen, except the year, which is today's. After ExecCopy
    // they are used as the key of the document to copy from. An empty series or type falls back on
    // the document's own.
    int numero = m->value(QStringLiteral("NUMERO")).toInt();
    int ano = QDate::currentDate().year();
    QString serie = m->value(QStringLiteral("SERIE")).toString();
    if (serie.isEmpty()) serie = Documento->Serie();
    QString tipo = TipoDocComboBox->currentData().toString();
    if (tipo.isEmpty()) tipo = Documento->TipoDoc();
    if (!LoadDocForm->ExecCopy(numero, ano, serie, tipo, _TblDocWhereSQL) || numero <= 0) return;
    // The edit state is tested again because a dialog ran in between. A negative answer from
    // NumDocExists ends the copy before anything is changed.
    if (!m->isEditing() || NumDocExists(numero, ano, tipo, serie) < 0) return;
    QVariant entidade;
    {
        kv::ui::WaitCursor ampulheta;
        SemPintura semPintura(LinhasGridView);
        try {
            LinhasGridView->commitEditor();
            kv::ControlsDisabled semControlos(*m);
            // The copied header starts none of the editor's reactions (the source's
            // warehouse would move the copied lines again). The columns left are the
            // order kind's: besides the commercial ones, its control and manual mark.
            const QScopedValueRollback<bool> semReaccoes(m_reagindo, true);
            ::CopiarDocumento(DataModule(), *Documento, *Tabelas, {tipo, serie, numero, ano, {}}, 0,
                              &entidade);
        } catch (const std::exception& e) {
            kv::ReportError(kv::ui::ErrorText(e));
        }
    }
    // Written after the block above, when m_reagindo is back to its former value, so the change of
    // entity is not silenced like the copied header. If the copy gave no entity, the order keeps
    // its own.
    if (!entidade.isNull()) {
        m->setValue(QStringLiteral("ENTIDADE_ID"), entidade);
        EntidadeChanged();
    }
    Documento->SetIsModified(true);
    // Has to follow EntidadeChanged, since it takes the address key from the current row of
    // Entidades; the lines are recalculated last, over the finished header.
    MostrarMoradasDaEncomenda();
    ActualizarCabecalho();
    RecalcularLinhas(true);
}

// ---------------------------------------------------------------- "Importar Linhas de Excel"

void TEncomendasForm::btnImportLinhasExcelClick() {
    // Nothing is imported unless the order is being edited, and an import that returns false
    // leaves the modified mark alone.
    if (!Documento || !Tabelas || !Tabelas->Master->isEditing()) return;
    // The base's import recalculates completely when lines came in.
    if (ImportarLinhasExcel()) Documento->SetIsModified(true);
}
