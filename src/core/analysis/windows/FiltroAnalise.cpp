/*
 * Holds one filter condition for a window's select (SQL text, bound values, the criteria behind
 * them) and puts it on the data set or takes it off. The filter dialog, the pre-filter step and
 * the saved filters hand what they get to Set, which stores it, updates the bar and calls
 * aplicarCondicao; that sets the condition on the data set, then runs the window's callback. Saved
 * views pass through as bytes, made and taken back by two other functions of the window. The two
 * saved menus start empty and are filled by CarregarFiltros and CarregarVistas, which also run
 * after something is kept.
 */
#include "core/analysis/windows/FiltroAnalise.h"

#include "core/common/engine/DataSetConditions.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/ContentForm.h"
#include "core/forms/windows/FilterBuilder.h"
#include "core/forms/windows/GuardarFiltroForm.h"
#include "core/forms/windows/PreFiltrosForm.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

using namespace kv;

namespace {

// The criteria the filter dialog was left with, for "Guardar Filtro Actual".
FilterCriteria CriteriosDoDialogo(const TDBFiltrosForm& f) {
    // Criteria that cannot be read give empty ones, so the caller can still apply the condition it
    // already has.
    try {
        return f.GetFilterControl()->criteria();
    } catch (const FilterCriteriaError&) {
        return {};
    }
}

// The icon is the text's first letter ("D" for "Definir Filtro") in a colour picked from the
// object name, so renaming the object may change its colour.
QAction* AccaoDoFiltro(QObject* dono, const QString& nome, const QString& texto) {
    auto* a = new QAction(texto, dono);
    a->setObjectName(nome);
    a->setIcon(ui::ImageList::glyphIcon(texto.left(1), ui::ImageList::colourFor(nome), 32));
    return a;
}

} // namespace

TFiltroAnalise::TFiltroAnalise(TContentForm& janela, FibDataSet& dataSet, int categoria,
                               std::function<void()> aposAplicar, std::function<QByteArray()> vista,
                               std::function<bool(const QByteArray&)> aplicarVista)
    : QObject(&janela), m_janela(janela), m_ds(dataSet), m_categoria(categoria),
      m_aposAplicar(std::move(aposAplicar)), m_vista(std::move(vista)),
      m_aplicarVista(std::move(aplicarVista)) {
    // Barra is made without a parent and the destructor does not delete it: the window has to
    // place it in a layout of its own, which then owns it.
    Barra = new QWidget;
    Barra->setObjectName(QStringLiteral("BarraFiltro"));
    auto* linha = new QHBoxLayout(Barra);
    linha->setContentsMargins(4, 2, 4, 2);
    cbFiltro = new QCheckBox;
    cbFiltro->setObjectName(QStringLiteral("cbFiltro"));
    btnFechar = new QToolButton;
    btnFechar->setObjectName(QStringLiteral("btnFecharFiltro"));
    btnFechar->setText(QStringLiteral("X"));
    btnFechar->setToolTip(QStringLiteral("Limpar Filtro Actual"));
    // A long filter's caption gives way (it is whole in the tip), so the bar never pushes
    // its "X" past the window's edge.
    cbFiltro->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    linha->addWidget(cbFiltro, 1);
    linha->addWidget(btnFechar);
    Barra->hide();
    // Set disables the box while it changes it, so a toggle that arrives meanwhile is ignored here
    // and the condition is applied once, by Set itself.
    connect(cbFiltro, &QCheckBox::toggled, this, [this](bool on) {
        if (cbFiltro->isEnabled()) aplicarCondicao(on);
    });
    connect(btnFechar, &QToolButton::clicked, this, &TFiltroAnalise::Limpar);

    FiltrosGuardados = new QMenu(QStringLiteral("Filtros Guardados"), &janela);
    FiltrosGuardados->setObjectName(QStringLiteral("FiltrosGuardados"));
    VistasGuardadas = new QMenu(QStringLiteral("Vistas Guardadas"), &janela);
    VistasGuardadas->setObjectName(QStringLiteral("VistasGuardadas"));
    actDefinir = AccaoDoFiltro(this, QStringLiteral("actDefinirFiltro"), QStringLiteral("Definir Filtro"));
    actLimpar =
        AccaoDoFiltro(this, QStringLiteral("actLimparFiltro"), QStringLiteral("Limpar Filtro Actual"));
    actGuardar =
        AccaoDoFiltro(this, QStringLiteral("actGuardarFiltro"), QStringLiteral("Guardar Filtro Actual"));
    actGuardarVista = AccaoDoFiltro(this, QStringLiteral("actGuardarVista"), QStringLiteral("Guardar Vista"));
    connect(actDefinir, &QAction::triggered, this, &TFiltroAnalise::Definir);
    connect(actLimpar, &QAction::triggered, this, [this] {
        if (ConfirmBox(QStringLiteral("Quer limpar o Filtro?"))) Limpar();
    });
    connect(actGuardar, &QAction::triggered, this, &TFiltroAnalise::GuardarActual);
    connect(actGuardarVista, &QAction::triggered, this, &TFiltroAnalise::GuardarVista);
}

// The menus and actions belong to their Qt parents; the two button lists are released here.
TFiltroAnalise::~TFiltroAnalise() {
    FreeListObjects(m_vistas);
    FreeListObjects(m_filtros);
}

// Cancelling leaves the current filter as it is; accepting an empty condition clears it.
void TFiltroAnalise::Definir() {
    TDBFiltrosForm f(m_janela.DataModule(), &m_janela);
    if (f.Execute(m_categoria, &m_ds, false) != QDialog::Accepted) return;
    const FilterSql condicao = f.GetFilterSql();
    if (condicao.text.isEmpty())
        Limpar();
    else
        Set(condicao.text, condicao.params, f.GetFilterCaption(), CriteriosDoDialogo(f));
}

// Unlike Definir, accepting an empty condition sets nothing, so the window's callback does not
// run; the caller still gets true and goes on to read. False means cancelled.
bool TFiltroAnalise::PreFiltrar() {
    TDBFiltrosForm f(m_janela.DataModule(), &m_janela);
    if (f.Execute(m_categoria, &m_ds, false) != QDialog::Accepted) return false;
    const FilterSql condicao = f.GetFilterSql();
    if (!condicao.text.isEmpty())
        Set(condicao.text, condicao.params, f.GetFilterCaption(), CriteriosDoDialogo(f));
    return true;
}

// The bar follows the caption and the condition follows the text. The members are stored first
// because aplicarCondicao reads them.
void TFiltroAnalise::Set(const QString& texto, const QVariantMap& parametros, const QString& caption,
                         const FilterCriteria& criterios) {
    m_texto = texto;
    m_parametros = parametros;
    m_criterios = criterios;
    // The box shows the caption ticked; setting it is no user's switch.
    cbFiltro->setEnabled(false);
    cbFiltro->setText(caption);
    cbFiltro->setToolTip(caption);
    cbFiltro->setChecked(!caption.isEmpty());
    cbFiltro->setEnabled(true);
    Barra->setVisible(!caption.isEmpty());
    // Called directly, not left to the box: going from one filter to another the box stays ticked
    // and would signal nothing.
    aplicarCondicao(!texto.isEmpty());
}

void TFiltroAnalise::Limpar() {
    Set(QString(), {}, QString());
}

// Switching off sends an empty condition but keeps m_texto and m_parametros, so that the box can
// put the same filter back.
void TFiltroAnalise::aplicarCondicao(bool ligada) {
    m_janela.DataModule().Guard([&] {
        ApplySetFilter(&m_ds, ligada ? m_texto : QString(), ligada ? m_parametros : QVariantMap());
        // The window's callback works over the rows, so they are brought in before it runs; a data
        // set not yet open is left closed.
        if (m_ds.active()) m_ds.fetchAll();
    });
    if (m_aposAplicar) m_aposAplicar();
}

// The old entries go before the guarded read, so a failed read does not leave them on offer.
void TFiltroAnalise::CarregarFiltros() {
    FreeListObjects(m_filtros);
    FiltrosGuardados->clear();
    m_janela.DataModule().Guard([&] {
        BuildFiltersMenu(
            m_filtros, FiltrosGuardados, m_categoria, [this](QAction* b) { AplicarGuardado(b); }, -1);
    });
}

// The action carries the saved filter's id. A filter kept as criteria is turned into SQL again for
// this select; one kept as text is used as it stands, with its name as caption.
void TFiltroAnalise::AplicarGuardado(QAction* botao) {
    if (!botao) return;
    TMyDM& dm = m_janela.DataModule();
    std::optional<TSavedFilter> f;
    if (!dm.Guard([&] { f = LoadSavedFilter(dm.MainDatabase(), botao->data().toInt()); }) || !f) return;
    const auto invalido = [] { ErrorBox(QString::fromUtf8("Filtro inválido!")); };
    // A filter without a user has no owner, so if it is also private it is refused to everyone.
    const bool dono = !f->userId.isNull() && f->userId.toInt() == dm.UserID;
    // Past this line a private filter is the current user's own, which is why the free text test
    // below looks at privado alone.
    if (f->privado && !dono) return invalido();
    if (!f->dados.isEmpty() && f->tipo > 0) {
        // Criteria, whoever saved them and from a grid or an analysis: over this
        // select's fields, values bound.
        try {
            // The SQL and the caption are worked out before Set, so criteria that fail in either
            // leave the current filter in place.
            const FilterCriteria c = FilterCriteria::fromData(f->dados);
            const FilterSql condicao = filterCriteriaToSql(c, m_ds);
            TFilterBuilder leitor;
            leitor.bindDataSet(&m_ds);
            leitor.setCriteria(c);
            Set(condicao.text, condicao.params, leitor.caption(), c);
        } catch (const FilterCriteriaError&) {
            invalido();
        }
        return;
    }
    // A free text is SQL: only the user's own private one.
    if (f->filtro.trimmed().isEmpty() || !f->privado) return invalido();
    Set(f->filtro, {}, f->nome);
}

// Saves the criteria, not the SQL text, through a builder tied to the same fields. The menu is
// rebuilt whatever the form's outcome.
void TFiltroAnalise::GuardarActual() {
    TFilterBuilder builder;
    builder.bindDataSet(&m_ds);
    builder.setCriteria(m_criterios);
    EnsureGuardarFiltroForm()->Execute(m_categoria, builder);
    CarregarFiltros();
}

void TFiltroAnalise::CarregarVistas() {
    FreeListObjects(m_vistas);
    VistasGuardadas->clear();
    m_janela.DataModule().Guard([&] {
        BuildViewsMenu(m_vistas, VistasGuardadas, m_categoria,
                       [this](QAction* b) { AplicarVistaGuardada(b->data().toInt()); });
    });
}

// The form is given a function, not the bytes, and the view is taken when the form calls it.
void TFiltroAnalise::GuardarVista() {
    EnsureGuardarVistasForm()->Execute(m_categoria, [this](QByteArray& dados) {
        dados = m_vista();
        return true;
    });
    CarregarVistas();
}

// When the load fails dados stays empty and is still handed over, so the window's function has to
// cope with empty bytes.
void TFiltroAnalise::AplicarVistaGuardada(int id) {
    TMyDM& dm = m_janela.DataModule();
    QByteArray dados;
    dm.Guard([&] {
        dados =
            TSavedStore(dm.MainDatabase(), TSavedStore::Vistas, m_categoria, dm.UserID, dm.UserAcessoTotal)
                .load(id);
    });
    m_aplicarVista(dados);
}
