/*
 * Lets the user choose a filter, saved or newly built, for a grid or a data set. Execute stores
 * the target, binds the builder and runs the window modally; the buttons and a double click then
 * reach the virtual Aplicar, Guardado and Ignorar of the concrete window. These close it through
 * accept only when they succeed, so an error leaves the window open for another try. The grid
 * window applies the choice itself, whereas the data set window may leave the condition in the
 * builder for its caller to read after Execute.
 */
#include "core/forms/windows/PreFiltrosForm.h"

#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/EnsureForm.h"
#include "core/forms/windows/FilterBuilder.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

const QString kSetFilter = QStringLiteral("SetFilter");

void FiltroInvalido() {
    kv::ReportError(QString::fromUtf8("Filtro inválido!"));
}

} // namespace

TFiltrosSelecaoForm::TFiltrosSelecaoForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setWindowTitle(QString::fromUtf8("Selecção de Filtro"));
    gbGuardados = new QGroupBox(QStringLiteral(" Filtros Guardados "));
    ListaFiltros = new QListWidget;
    ListaFiltros->setObjectName(QStringLiteral("ListaFiltros"));
    ListaFiltros->setWordWrap(true);
    lblDica = new QLabel(QString::fromUtf8("Faça duplo clique para activar o filtro seleccionado."));
    lblDica->setWordWrap(true);
    auto* esquerda = new QVBoxLayout(gbGuardados);
    esquerda->addWidget(ListaFiltros, 1);
    esquerda->addWidget(lblDica);
    gbGuardados->setMinimumWidth(230);

    gbNovo = new QGroupBox(QStringLiteral(" Novo Filtro "));
    Builder = new kv::TFilterBuilder;
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    btnAbrir = new QPushButton(QStringLiteral("Abrir Filtro"));
    btnAplicar = new QPushButton(QStringLiteral("Aplicar Filtro"));
    btnIgnorar = new QPushButton(QStringLiteral("Ignorar"));
    auto* barra = new QHBoxLayout;
    for (QPushButton* b : {btnCancelar, btnAbrir, btnAplicar}) barra->addWidget(b);
    barra->addStretch(1);
    barra->addWidget(btnIgnorar);
    auto* direita = new QVBoxLayout(gbNovo);
    direita->addWidget(Builder, 1);
    direita->addLayout(barra);

    auto* corpo = new QHBoxLayout;
    corpo->addWidget(gbGuardados, 1);
    corpo->addWidget(gbNovo, 3);
    BodyLayout()->addLayout(corpo, 1);

    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAbrir, &QPushButton::clicked, this, [this] { AbrirFiltro(); });
    // The lambda calls a virtual method, so a click reaches the override of the derived window
    // although the connection is made in the base constructor.
    connect(btnAplicar, &QPushButton::clicked, this, [this] { Aplicar(); });
    connect(btnIgnorar, &QPushButton::clicked, this, [this] { Ignorar(); });
    connect(ListaFiltros, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { Guardado(item->data(Qt::UserRole).toInt()); });
    resize(900, 480);
}

void TFiltrosSelecaoForm::CarregarLista(int categoria) {
    ListaFiltros->clear();
    if (categoria <= 0) return;
    TMyDM& dm = DataModule();
    QVector<kv::TSavedStore::Row> linhas;
    // If Guard fails, linhas stays empty and the list simply shows no filters.
    dm.Guard([&] {
        linhas = kv::TSavedStore(dm.MainDatabase(), kv::TSavedStore::Filtros, categoria, dm.UserID).list();
    });
    for (const kv::TSavedStore::Row& r : linhas) {
        // The description goes on a second line unless it is blank; the ID travels in UserRole,
        // where the double click picks it up for Guardado.
        auto* item = new QListWidgetItem(
            r.descricao.trimmed().isEmpty() ? r.nome : r.nome + QLatin1Char('\n') + r.descricao);
        item->setData(Qt::UserRole, r.id);
        ListaFiltros->addItem(item);
    }
    if (ListaFiltros->count() > 0) ListaFiltros->setCurrentRow(0);
}

void TFiltrosSelecaoForm::AbrirFiltro() {
    const QString ficheiro =
        !FicheiroAbrir.isEmpty()
            ? FicheiroAbrir
            : QFileDialog::getOpenFileName(this, QStringLiteral("Abrir Filtro"), QString(),
                                           QStringLiteral("Ficheiros de Filtros (*.flt)"));
    if (ficheiro.isEmpty()) return;
    QString erro;
    if (!Builder->loadFromFile(ficheiro, &erro)) kv::ReportError(erro);
}

void TFiltrosSelecaoForm::changeEvent(QEvent* e) {
    TContentForm::changeEvent(e);
    // ActivationChange arrives on losing activation too, hence the isActiveWindow test.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) raise();
}

// ---------------------------------------------------------------- over a grid

TPreFiltrosForm::TPreFiltrosForm(TMyDM& dm, QWidget* parent) : TFiltrosSelecaoForm(dm, parent) {
    setObjectName(QStringLiteral("TPreFiltrosForm"));
}

// The grid is kept as a plain pointer, so it must outlive the modal run. It is set before
// ShowModal because Aplicar and Guardado, which run inside it, return at once without a grid.
int TPreFiltrosForm::Execute(kv::ui::TDBGrid* Sender, int ACategoria) {
    m_grid = Sender;
    CarregarLista(ACategoria);
    Builder->bindGrid(Sender);
    const int r = ShowModal();
    ListaFiltros->clear();
    return r;
}

void TPreFiltrosForm::Aplicar() {
    if (!m_grid) return;
    kv::FilterCriteria c;
    try {
        c = Builder->criteria();
    } catch (const kv::FilterCriteriaError& e) {
        kv::ReportWarning(e.message());
        return;
    }
    m_grid->setFilterCriteria(c, Builder->caption());
    // Criteria can be refused twice: by criteria() with an exception, and by the grid through
    // filterError() once they are set. Both keep the window open.
    if (!m_grid->filterError().isEmpty()) {
        kv::ReportWarning(m_grid->filterError());
        return;
    }
    accept();
}

void TPreFiltrosForm::Guardado(int id) {
    if (!m_grid) return;
    TMyDM& dm = DataModule();
    std::optional<kv::TSavedFilter> f;
    if (!dm.Guard([&] { f = kv::LoadSavedFilter(dm.MainDatabase(), id); }) || !f) return;
    // A filter with stored criteria and a type above 0 is rebuilt from dados; otherwise, say with
    // tipo 0, it goes to ApplySavedFilter below.
    if (!f->dados.isEmpty() && f->tipo > 0) {
        try {
            m_grid->setFilterCriteria(kv::FilterCriteria::fromData(f->dados), f->nome);
        } catch (const kv::FilterCriteriaError&) {
            FiltroInvalido();
            return;
        }
        if (!m_grid->filterError().isEmpty()) {
            FiltroInvalido();
            return;
        }
        accept();
        return;
    }
    // A free text only of the user's own private row, as the grids apply it.
    if (kv::ApplySavedFilter(id, m_grid->dataSet())) accept();
}

void TPreFiltrosForm::Ignorar() {
    // A filter of an earlier run does not stay behind.
    if (m_grid) m_grid->setFilterCriteria(kv::FilterCriteria());
    accept();
}

// ---------------------------------------------------------------- over a data set

TDBFiltrosForm::TDBFiltrosForm(TMyDM& dm, QWidget* parent) : TFiltrosSelecaoForm(dm, parent) {
    setObjectName(QStringLiteral("TDBFiltrosForm"));
}

int TDBFiltrosForm::Execute(int ACategoria, kv::DataSet* ADataSet, bool AApplyFilter) {
    m_dataSet = ADataSet;
    m_applyFilter = AApplyFilter;
    gbGuardados->show();
    btnIgnorar->show();
    CarregarLista(ACategoria);
    Builder->bindDataSet(ADataSet);
    const int r = ShowModal();
    ListaFiltros->clear();
    return r;
}

// Hides the saved filters and "Ignorar" for this run only and shows them again afterwards, since
// the same window object may next be run with a category.
int TDBFiltrosForm::Execute(kv::DataSet* ADataSet, bool AApplyFilter) {
    m_dataSet = ADataSet;
    m_applyFilter = AApplyFilter;
    gbGuardados->hide();
    btnIgnorar->hide();
    Builder->bindDataSet(ADataSet);
    const int r = ShowModal();
    gbGuardados->show();
    btnIgnorar->show();
    return r;
}

// Criteria the builder rejects give a default FilterSql instead of an exception; Aplicar is the
// place where the user is told of them.
kv::FilterSql TDBFiltrosForm::GetFilterSql() const {
    try {
        return Builder->filterSql();
    } catch (const kv::FilterCriteriaError&) {
        return {};
    }
}

QString TDBFiltrosForm::GetFilterText() const {
    return GetFilterSql().text;
}

QString TDBFiltrosForm::GetFilterCaption() const {
    return Builder->caption();
}

void TDBFiltrosForm::Aplicar() {
    kv::FilterCriteria c;
    try {
        c = Builder->criteria();
        // The result is thrown away: the conversion runs only so that criteria which do not fit
        // this data set raise their error while the window is still open, even when nothing is to
        // be applied.
        if (m_dataSet) kv::filterCriteriaToSql(c, *m_dataSet);
    } catch (const kv::FilterCriteriaError& e) {
        kv::ReportWarning(e.message());
        return;
    }
    if (m_applyFilter) {
        // Only a FibDataSet is filtered here; for another kind, or none, the cast gives null and
        // the window just accepts, leaving the condition to GetFilterSql.
        auto* fib = qobject_cast<kv::FibDataSet*>(m_dataSet);
        if (fib) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const bool ok = DataModule().Guard([&] { kv::applyFilterCriteria(*fib, c, kSetFilter); });
            // Restored before ok is tested, so a failed filter does not leave the wait cursor
            // behind.
            QApplication::restoreOverrideCursor();
            if (!ok) return;
        }
    }
    accept();
}

void TDBFiltrosForm::Guardado(int id) {
    TMyDM& dm = DataModule();
    std::optional<kv::TSavedFilter> f;
    if (!dm.Guard([&] { f = kv::LoadSavedFilter(dm.MainDatabase(), id); }) || !f) return;
    if (!f->dados.isEmpty() && f->tipo > 0) {
        // Into the builder, not applied: the caller reads it.
        try {
            Builder->setCriteria(kv::FilterCriteria::fromData(f->dados));
        } catch (const kv::FilterCriteriaError&) {
            FiltroInvalido();
            return;
        }
        accept();
        return;
    }
    // This branch works on the data set itself and does not touch the builder, so GetFilterSql
    // does not describe the filter chosen here.
    if (m_dataSet && kv::ApplySavedFilter(id, m_dataSet)) accept();
}

void TDBFiltrosForm::Ignorar() {
    // "Ignorar" reads unfiltered: what was typed is not taken.
    Builder->clear();
    accept();
}

TDBFiltrosForm* EnsureDBFiltrosForm() {
    return EnsureCompanyForm<TDBFiltrosForm>();
}
