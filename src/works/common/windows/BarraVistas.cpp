/*
 * Builds the "Vistas" ribbon group of a content form and ties its menu to the form's grids. The
 * font goes to all the grids, the column tools to the active one, and the saved views, the preview
 * and the export to the main grid alone. Choosing a saved view loads its bytes and applies them to
 * the main grid, and the menu of views is rebuilt after a view is saved or the manager is used.
 * The constructor reads neither the font nor the views: CarregarFonte and CarregarVistas must be
 * called for that, and a new font reaches the ini file only through GuardarFonte.
 */
#include "works/common/windows/BarraVistas.h"

#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/ContentForm.h"
#include "core/forms/windows/GerirFiltrosVistasForm.h"
#include "core/forms/windows/GuardarFiltroForm.h"
#include "core/forms/windows/MenuButtons.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include "works/common/windows/VistasGrelha.h"

#include <QAction>
#include <QApplication>
#include <QFontDialog>
#include <QMenu>

namespace barra_vistas_int {

QAction* Accao(QObject* parent, const char* name, const QString& text) {
    auto* a = new QAction(text, parent);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace barra_vistas_int

// `config` is moved into m_config, so the body must read m_config and not the parameter. The main
// grid has to be set in it, as the font, the views, the preview and the export all work on it.
TBarraVistas::TBarraVistas(TContentForm& form, TConfig config)
    : QObject(&form), m_form(form), m_config(std::move(config)) {
    using barra_vistas_int::Accao;
    Vistas = new QMenu(QStringLiteral("Vistas"), &form);
    Vistas->setObjectName(QStringLiteral("Vistas"));
    actTipoLetra = Accao(this, "actTipoLetra", QStringLiteral("Tipo de Letra"));
    actPersonalizar = Accao(this, "actPersonalizar", QStringLiteral("Personalizar Colunas"));
    actLarguraAuto = Accao(this, "actLarguraAuto", m_config.larguraAuto);
    actAlturaAuto = Accao(this, "actAlturaAuto", m_config.alturaAuto);
    actLarguraAuto->setCheckable(true);
    actAlturaAuto->setCheckable(true);
    actGuardarVista = Accao(this, "actGuardarVista", QStringLiteral("Guardar Vista Actual"));
    VistasGuardadas = new QMenu(QStringLiteral("Vistas Guardadas"), &form);
    VistasGuardadas->setObjectName(QStringLiteral("VistasGuardadas"));
    actGerirVistas = Accao(this, "actGerirVistas", m_config.gerirVistas);
    for (QAction* a : {actTipoLetra, actPersonalizar, actLarguraAuto, actAlturaAuto}) Vistas->addAction(a);
    Vistas->addSeparator();
    Vistas->addAction(actGuardarVista);
    Vistas->addMenu(VistasGuardadas);
    Vistas->addAction(actGerirVistas);

    kv::ui::TRibbonGroup* bar = form.AddBar(QStringLiteral("Vistas"));
    bar->addMenuButton(QStringLiteral("Vistas"),
                       kv::ui::ImageList::glyphIcon(QStringLiteral("V"), Qt::darkCyan, 32), Vistas, true);
    // Without this option actPreVisualizar stays null, as MenuExportar does without `exportar`, so
    // code that uses either must test it first.
    if (m_config.preVisualizar) {
        actPreVisualizar = Accao(this, "actPreVisualizar", QString::fromUtf8("Pré-visualizar"));
        actPreVisualizar->setIcon(kv::ui::ImageList::glyphIcon(
            QStringLiteral("P"), kv::ui::ImageList::colourFor(actPreVisualizar->objectName()), 32));
        bar->addLargeButton(actPreVisualizar);
        connect(actPreVisualizar, &QAction::triggered, this, [this] { PreVisualizar(); });
    }
    if (m_config.exportar) {
        MenuExportar = kv::ui::GridExportMenu(&form, [this](int kind) { Exportar(kind); });
        MenuExportar->setObjectName(QStringLiteral("Exportar"));
        bar->addMenuButton(QStringLiteral("Exportar"),
                           kv::ui::ImageList::glyphIcon(QStringLiteral("E"), Qt::darkBlue, 32), MenuExportar,
                           true);
    }

    // The column tools act on the grid the user was in.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The signal covers the whole application, so focus moving to the ribbon, to another
        // window or to nothing matches no grid here and leaves m_activa as it was. A grid's cell
        // editor counts as the grid, being a descendant of it.
        for (kv::ui::TDBGrid* g : Grelhas())
            if (now && (now == g || g->isAncestorOf(now))) m_activa = g;
    });
    connect(actTipoLetra, &QAction::triggered, this, [this] {
        bool ok = false;
        // The dialog starts from the main grid's font, and a cancel leaves `ok` false so that no
        // grid changes.
        const QFont f =
            QFontDialog::getFont(&ok, m_config.grelha->font(), &m_form, QStringLiteral("Tipo de Letra"));
        if (ok) AplicarFonte(f);
    });
    connect(actPersonalizar, &QAction::triggered, this,
            [this] { kv::ui::GridCustomizeService::Customize(GrelhaActiva(), &m_form); });
    connect(actLarguraAuto, &QAction::toggled, this,
            [this](bool on) { GrelhaActiva()->setColumnAutoWidth(on); });
    connect(actAlturaAuto, &QAction::toggled, this,
            [this](bool on) { GrelhaActiva()->setCellAutoHeight(on); });
    connect(actGuardarVista, &QAction::triggered, this, [this] {
        // The grid it was saved from: the views' category is shared with other grids.
        EnsureGuardarVistasForm()->Execute(m_config.categoria, [this](QByteArray& dados) {
            return GuardarVistaGrelha(*m_config.grelha, dados, m_config.identidade);
        });
        // The menu is read again whatever the dialog's outcome, so a view just saved can be chosen
        // at once.
        CarregarVistas();
    });
    connect(actGerirVistas, &QAction::triggered, this, [this] {
        EnsureGerirFiltrosVistasForm()->ExecuteVistas(m_config.categoria, m_form.DataModule().UserID);
        CarregarVistas();
    });
}

// The main grid comes first, then the others in the order they were configured.
QList<kv::ui::TDBGrid*> TBarraVistas::Grelhas() const {
    return QList<kv::ui::TDBGrid*>{m_config.grelha} + m_config.outras;
}

kv::ui::TDBGrid* TBarraVistas::GrelhaActiva() const {
    // The grid holding the window's focus (kept while a menu is open), else the last one
    // the user was in.
    if (QWidget* foco = m_form.focusWidget())
        for (kv::ui::TDBGrid* g : Grelhas())
            if (foco == g || g->isAncestorOf(foco)) return g;
    // m_activa is a QPointer: a grid destroyed since it had the focus reads as null, and the main
    // grid is used instead.
    return m_activa ? m_activa.data() : m_config.grelha;
}

void TBarraVistas::CarregarVistas() {
    // m_vistas holds plain pointers to the actions of the last reading. They are deleted and the
    // list is emptied before new ones are made, so this must not be called from the handler of one
    // of those actions.
    for (QAction* a : std::as_const(m_vistas)) delete a;
    m_vistas.clear();
    VistasGuardadas->clear();
    TMenuButtonList lista;
    m_form.DataModule().Guard([&] {
        // Each view's action carries the view's id in its data, which is all ApplySavedView needs
        // to load it.
        BuildViewsMenu(lista, VistasGuardadas, m_config.categoria,
                       [this](QAction* b) { ApplySavedView(b->data().toInt()); });
    });
    // Only the actions that still exist are kept, because the next reading deletes them through
    // these pointers.
    for (const QPointer<QAction>& a : std::as_const(lista.buttons))
        if (a) m_vistas << a.data();
}

// Loads the bytes of view `id` for the current user and offers them to the main grid with the
// configured identity. When they are refused it returns false before the footers and the check
// marks are touched.
bool TBarraVistas::ApplySavedView(int id) {
    TMyDM& dm = m_form.DataModule();
    QByteArray dados;
    dm.Guard([&] {
        dados = kv::TSavedStore(dm.MainDatabase(), kv::TSavedStore::Vistas, m_config.categoria, dm.UserID,
                                dm.UserAcessoTotal)
                    .load(id);
    });
    // A view of another grid of the category would garble this one.
    if (!AplicarVistaGrelha(*m_config.grelha, dados, m_config.identidade)) {
        kv::ErrorRetryBox(QString::fromUtf8("Definições inválidas!"));
        return false;
    }
    // Set after the view is applied, so the group footers show whatever the view brought.
    m_config.grelha->setGroupFooters(kv::ui::GroupFooters::Always);
    actLarguraAuto->setChecked(m_config.grelha->columnAutoWidth());
    actAlturaAuto->setChecked(m_config.grelha->cellAutoHeight());
    return true;
}

bool TBarraVistas::PreVisualizar() {
    // The right is asked before the rows are loaded, so a user without it does not wait for a full
    // read. `carregarTudo` and `titulo` are both optional, and without a title function the report
    // title is empty.
    if (!UserAcessos().Imprime(m_config.menu)) return false;
    if (m_config.carregarTudo) m_form.DataModule().Guard([&] { m_config.carregarTudo(); });
    return kv::ui::PreviewGrid(*m_config.grelha, m_config.titulo ? m_config.titulo() : QString(),
                               m_form.windowTitle(), QString(), &m_form);
}

bool TBarraVistas::Exportar(int kind) {
    // The same order as in PreVisualizar: the right first, then every row, then the work. `kind`
    // is passed on just as the export menu gave it.
    if (!UserAcessos().Exporta(m_config.menu)) return false;
    if (m_config.carregarTudo) m_form.DataModule().Guard([&] { m_config.carregarTudo(); });
    kv::ui::TGridExportRequest r;
    r.grid = m_config.grelha;
    r.kind = kind;
    r.title = m_form.windowTitle();
    r.parent = &m_form;
    return kv::ui::GridExportService::Export(r);
}

QString TBarraVistas::FicheiroFonte() const {
    // The two parts are joined with no separator: a path ending in "ana" with "_RegMovs.ini" gives
    // "ana_RegMovs.ini".
    return m_form.DataModule().GetUserDefsPath() + m_config.ficheiroFonte;
}

void TBarraVistas::CarregarFonte() {
    // The main grid's present font is the starting value handed to the ini reader, and the result
    // goes to every grid.
    QFont fonte = m_config.grelha->font();
    kv::LoadFontFromIni(FicheiroFonte(), QStringLiteral("0"), fonte);
    AplicarFonte(fonte);
}

void TBarraVistas::GuardarFonte() {
    kv::SaveFontToIni(FicheiroFonte(), QStringLiteral("0"), m_config.grelha->font());
}

void TBarraVistas::AplicarFonte(const QFont& font) {
    for (kv::ui::TDBGrid* g : Grelhas()) {
        // Both calls are needed: GuardarFonte reads the main grid's font(), so without setFont the
        // file would keep the old font.
        g->setFont(font);
        g->setGridFont(font);
    }
}
