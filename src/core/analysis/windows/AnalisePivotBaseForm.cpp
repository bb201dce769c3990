/*
 * Shows a query's rows as a pivot table in a grid and lets the user rearrange, filter, save, print
 * and export it. Rows go from the data set into the engine m_motor, which Pivotar groups; mostrar
 * then has the model lay the result out and the grid draw it. The options bar, the customiser
 * window and saved views change that same engine and come back through Pivotar, or through mostrar
 * when the groups stay as they are. Pivotar goes back to lerDados when the new arrangement needs
 * columns that were not read, and lerDados ends by calling Pivotar.
 */
#include "core/analysis/windows/AnalisePivotBaseForm.h"

#include "core/analysis/windows/PivotModel.h"
#include "core/analysis/windows/PivotOpcoes.h"
#include "core/forms/windows/GerirFiltrosVistasForm.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Transaction.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridViewOptions.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv;
using namespace kv::pivot;

namespace {

// Indexed by int(TArea), so the order here must follow the enum. Saved views store these texts
// rather than the numbers: changing a text makes views already stored lose that area, while
// reordering both together does not.
const char* const kAreas[] = {"Linha", "Coluna", "Dados", "Filtro", "Nenhuma"};

} // namespace

// The engine is built from the member's pivot fields before the body runs, because the options bar
// and the model created below both work on m_motor itself. Nothing is read here; the data set gets
// its select in Execute.
TAnalisePivotBaseForm::TAnalisePivotBaseForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TContentForm(dm, parent), m_membro(membro), m_motor(membro.camposPivot) {
    setObjectName(QStringLiteral("AnalisePivotBase"));
    setWindowTitle(membro.titulo.isEmpty() ? QString::fromUtf8("Análise Pivot de Informação")
                                           : membro.titulo);
    HelpContext = membro.categoria;
    // Only read: a text in QUERIES that writes fails instead of writing.
    m_leitura = std::make_unique<db::Transaction>(dm.WorkDatabase(), db::TransactionOptions::reading());
    // The data set reads within m_leitura, so the transaction has to exist for as long as the data
    // set is open.
    m_ds = std::make_unique<FibDataSet>(dm.WorkDatabase());
    m_ds->setObjectName(QStringLiteral("qList"));
    m_ds->setReadTransaction(m_leitura.get());

    Opcoes = new TPivotOpcoes(m_motor);
    // The bar's controls are also kept under this form's own names; cbPosicaoTotais, btnTotais and
    // btnElementos are placed on the ribbon's "Vistas" page further down.
    BarraCampos = Opcoes->BarraCampos;
    cbPosicaoTotais = Opcoes->cbPosicaoTotais;
    btnTotais = Opcoes->btnTotais;
    btnElementos = Opcoes->btnElementos;
    TotaisMenu = Opcoes->TotaisMenu;
    ElementosMenu = Opcoes->ElementosMenu;
    BodyLayout()->addWidget(Opcoes);
    // Two levels of refresh: pivotar when the groups must be worked out again, mostrar when the
    // same result only has to be drawn differently.
    connect(Opcoes, &TPivotOpcoes::pivotar, this, &TAnalisePivotBaseForm::Pivotar);
    connect(Opcoes, &TPivotOpcoes::mostrar, this, [this] { mostrar(); });
    m_modelo = new TPivotModel(m_motor, this);
    Grelha = new QTableView;
    Grelha->setObjectName(QStringLiteral("Grelha"));
    Grelha->setModel(m_modelo);
    Grelha->horizontalHeader()->hide();
    Grelha->verticalHeader()->hide();
    Grelha->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grelha->setSelectionMode(QAbstractItemView::SingleSelection);
    BodyLayout()->addWidget(Grelha, 1);
    // A click the model takes as opening or closing something returns true and is drawn again
    // without a new pivot; other clicks cost nothing.
    connect(Grelha, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (m_modelo->Alternar(i)) mostrar();
    });
    // The filter part knows nothing of the pivot: it is handed three calls, one to read again
    // after the filter changes, one to get the current view for saving and one to apply a stored
    // view.
    Filtro = new TFiltroAnalise(
        *this, *m_ds, membro.categoria, [this] { lerDados(); }, [this] { return VistaActual(); },
        [this](const QByteArray& dados) { return AplicarVista(dados); });
    BodyLayout()->addWidget(Filtro->Barra);

    // The icon is the first letter of the text, in a colour picked from the object name, so
    // renaming an action can change its colour.
    const auto accao = [this](const QString& nome, const QString& texto) {
        auto* a = new QAction(texto, this);
        a->setObjectName(nome);
        a->setIcon(ui::ImageList::glyphIcon(texto.left(1), ui::ImageList::colourFor(nome), 32));
        return a;
    };
    actPersonalizar = accao(QStringLiteral("actPersonalizar"), QStringLiteral("Personalizar Vista"));
    actPreVisualizar = accao(QStringLiteral("actPreVisualizar"), QString::fromUtf8("Pré-visualizar"));
    actSair = accao(QStringLiteral("actSair"), QStringLiteral("Sair"));
    Ribbon()->setPageCaption(0, QStringLiteral("Principal"));
    ui::TRibbonPage* pagina = Ribbon()->pages().front();
    ui::TRibbonGroup* g = pagina->addGroup(QStringLiteral("Vistas"));
    g->addMenuButton(Filtro->VistasGuardadas->title(),
                     ui::ImageList::glyphIcon(QStringLiteral("V"), Qt::darkCyan, 32), Filtro->VistasGuardadas,
                     true);
    g->addLargeButton(actPersonalizar);
    g->addLargeButton(Filtro->actGuardarVista);
    g->addLargeButton(actPreVisualizar);
    g = pagina->addGroup(QStringLiteral("Dados"));
    g->addMenuButton(Filtro->FiltrosGuardados->title(),
                     ui::ImageList::glyphIcon(QStringLiteral("F"), Qt::darkGreen, 32),
                     Filtro->FiltrosGuardados, true);
    g->addLargeButton(Filtro->actDefinir);
    g->addLargeButton(Filtro->actLimpar);
    g->addLargeButton(Filtro->actGuardar);
    auto* exportar = new QMenu(QStringLiteral("Exportar"), this);
    exportar->setObjectName(QStringLiteral("Exportar"));
    for (const char* t :
         {"Exportar para TXT", "Exportar para HTML", "Exportar para XLS", "Exportar para XML"}) {
        QAction* a = exportar->addAction(QString::fromLatin1(t));
        // The kind is the action's position, taken before it is appended: TXT is 0, HTML 1, XLS 2
        // and XML 3. Exportar passes that number on as the export kind, so a new format put in the
        // middle shifts those after it.
        const int tipo = int(Exportacoes.size());
        connect(a, &QAction::triggered, this, [this, tipo] { Exportar(tipo); });
        Exportacoes << a;
    }
    g->addMenuButton(exportar->title(), ui::ImageList::glyphIcon(QStringLiteral("E"), Qt::darkBlue, 32),
                     exportar, true);
    pagina->addGroup(QStringLiteral("Sistema"))->addLargeButton(actSair);
    connect(actPersonalizar, &QAction::triggered, this, &TAnalisePivotBaseForm::PersonalizarVista);
    connect(actPreVisualizar, &QAction::triggered, this, &TAnalisePivotBaseForm::PreVisualizar);
    // Shown modally, leaving counts as accepted, so Execute returns true; a hosted window is
    // simply closed.
    connect(actSair, &QAction::triggered, this, [this] {
        if (IsShownModal())
            accept();
        else
            close();
    });

    // "Vistas": totals and elements, then what every analysis page has.
    ui::TRibbonPage* vistas = Ribbon()->addPage(QStringLiteral("Vistas"));
    const auto cabecalho = [](const QString& t) { return new QLabel(QStringLiteral("<b>%1</b>").arg(t)); };
    ui::TRibbonGroup* personalizacao = vistas->addGroup(QString::fromUtf8("Personalização do Gráfico"));
    personalizacao->addWidget(ui::RibbonColumn({{QString(), cabecalho(QStringLiteral("Totais"))},
                                                {QString::fromUtf8("Posição:"), cbPosicaoTotais},
                                                {QStringLiteral("Visibilidade:"), btnTotais}}));
    personalizacao->addWidget(ui::RibbonColumn({{QString(), cabecalho(QStringLiteral("Elementos"))},
                                                {QStringLiteral("Visibilidade:"), btnElementos}}));
    Comuns = new ui::TViewCommonGroups(vistas, Ribbon(), true);
    connect(Comuns, &ui::TViewCommonGroups::fontChosen, this, [this](const QFont& f) { Grelha->setFont(f); });
    connect(Comuns, &ui::TViewCommonGroups::colourAsked, this, [this] {
        const QColor c =
            QColorDialog::getColor(Grelha->palette().color(QPalette::Text), this, QStringLiteral("Cor"));
        // An invalid colour means the dialog was cancelled, and the grid keeps the one it has.
        if (!c.isValid()) return;
        QPalette p = Grelha->palette();
        p.setColor(QPalette::Text, c);
        Grelha->setPalette(p);
    });
    connect(Comuns, &ui::TViewCommonGroups::colorSchemeChosen, this, &TContentForm::RememberColorScheme);
    connect(Comuns->gerirVistas, &QAction::triggered, this, [this] {
        EnsureGerirFiltrosVistasForm()->ExecuteVistas(m_membro.categoria, DataModule().UserID);
    });
    connect(Comuns->gerirFiltros, &QAction::triggered, this, [this] {
        EnsureGerirFiltrosVistasForm()->ExecuteFiltros(m_membro.categoria, DataModule().UserID);
    });
    // Comes after Comuns and Opcoes are created, since it uses both.
    actualizarOpcoes();
    resize(1000, 640);
}

// Closes the data set while the transaction it reads in still exists, whatever order the members
// are destroyed in.
TAnalisePivotBaseForm::~TAnalisePivotBaseForm() {
    if (m_ds) m_ds->close();
}

bool TAnalisePivotBaseForm::Execute() {
    // Having a parent is what makes the window hosted: it is then shown without waiting, and the
    // result says only that it opened.
    const bool hospedada = parentWidget() != nullptr;
    bool ok = DataModule().Guard([&] {
        // Once rows have been read the select is left alone, so calling Execute again shows the
        // same data and keeps the filter.
        if (m_lido) return;
        const QString sql = TextoDaAnalise(DataModule(), m_membro);
        // The order matters: the select text first, then the member's condition on it, then the
        // fields prepared from the result, and the captions last because they are put on those
        // fields. With an empty text the data set keeps the select it has.
        if (!sql.isEmpty()) m_ds->setSelectSql(sql);
        AplicarCondicaoDoMembro(m_membro, *m_ds);
        m_ds->prepareFields();
        RotularCampos(m_membro, *m_ds);
    });
    if (!ok) return false;
    // A stand-alone pivot asks for its filter before it first reads; a hosted one never.
    if (!hospedada && !m_preFiltrado && !m_lido &&
        DataModule().GetTabGeralField(QStringLiteral("PRE_FILTROS")).toBool()) {
        // Set before asking, so the question comes once per window: after a cancelled filter this
        // call returns false, and a later Execute reads without asking.
        m_preFiltrado = true;
        if (!Filtro->PreFiltrar()) return false;
    }
    // The filter's callback is lerDados, so the rows may already be there after the pre-filter;
    // m_lido avoids a second trip to the server.
    if (!m_lido && !lerDados()) return false;
    Filtro->CarregarFiltros();
    Filtro->CarregarVistas();
    if (hospedada) {
        show();
        return true;
    }
    return ShowModal() == QDialog::Accepted;
}

// Feeds the engine from a data set the caller already has, instead of the member's select. A
// closed one leaves the pivot empty. m_lido is not set here, so a window that never read its own
// select will not run it from Pivotar.
void TAnalisePivotBaseForm::LerDe(const kv::DataSet& dados) {
    m_motor.Esquecer();
    if (dados.active()) m_motor.Ler(dados);
    Pivotar();
}

// The counterpart of Execute for rows supplied by the caller: no select is prepared and no
// pre-filter is asked.
bool TAnalisePivotBaseForm::Execute(const kv::DataSet& dados) {
    LerDe(dados);
    Filtro->CarregarFiltros();
    Filtro->CarregarVistas();
    if (parentWidget()) {
        show();
        return true;
    }
    return ShowModal() == QDialog::Accepted;
}

// Replaces the engine's rows with a fresh reading and pivots them. The old rows are forgotten
// first, so a failure leaves an empty pivot rather than figures from an earlier filter.
bool TAnalisePivotBaseForm::lerDados() {
    m_motor.Esquecer();
    // Only the fields' columns, straight into the engine: the data set keeps no rows. A
    // member whose other columns cost the server on every row reads only those the pivot
    // uses as it stands.
    const bool ok = DataModule().Guard([&] { m_motor.LerColunas(*m_ds, m_membro.soColunasVistas); });
    // A reading that broke off halfway may have left some rows behind; totals over part of the
    // data would look like real ones.
    if (!ok) m_motor.Esquecer();
    // Must be set before Pivotar, which calls back here when m_lido is true and columns are
    // missing. After a failure it is false, so the two do not keep calling each other.
    m_lido = ok;
    Pivotar();
    return ok;
}

void TAnalisePivotBaseForm::Pivotar() {
    // A field put in an area, filtered or listed that the rows were read without.
    if (m_lido && m_motor.FaltaLer()) {
        // lerDados ends by calling Pivotar, so returning here avoids grouping and drawing twice.
        lerDados();
        return;
    }
    m_motor.Pivotar();
    mostrar();
}

// Draws what the engine already holds. Opening or closing a group and switching elements on or off
// come straight here, without grouping the rows again.
void TAnalisePivotBaseForm::mostrar() {
    // Position 2 of the elements stands for the row fields and position 1 for the data fields;
    // value() gives false when the list is shorter.
    m_modelo->mostrarCamposLinhas = Opcoes->Elementos().value(2);
    m_modelo->mostrarCamposDados = Opcoes->Elementos().value(1);
    m_modelo->Recalcular();
    // The grid keeps its spans when the model changes, so the old ones go before the new joins are
    // set. The joins are read after Recalcular, which works them out for the current layout.
    Grelha->clearSpans();
    for (const TPivotModel::Juncao& j : m_modelo->Juncoes())
        Grelha->setSpan(j.linha, j.coluna, j.linhas, j.colunas);
    Grelha->resizeColumnsToContents();
    Opcoes->Refazer();
}

// This and the four calls after it hand the change to Opcoes, which works on the same engine and
// asks for the refresh through the signals connected in the constructor.
bool TAnalisePivotBaseForm::MoverCampo(const QString& nome, TArea area, int ordem) {
    return Opcoes->MoverCampo(nome, area, ordem);
}

void TAnalisePivotBaseForm::ExcluirValores(const QString& nome, const QSet<QString>& excluidos) {
    Opcoes->ExcluirValores(nome, excluidos);
}

void TAnalisePivotBaseForm::SetTotais(const QList<int>& marcados) {
    Opcoes->SetTotais(marcados);
}

void TAnalisePivotBaseForm::SetPosicaoTotais(int posicao) {
    Opcoes->SetPosicaoTotais(posicao);
}

void TAnalisePivotBaseForm::SetElementos(const QList<int>& marcados) {
    Opcoes->SetElementos(marcados);
}

// Brings the controls in line with the engine and the grid's font, needed after these change by
// other means than the controls, as when a view is applied.
void TAnalisePivotBaseForm::actualizarOpcoes() {
    Opcoes->Actualizar();
    Comuns->showFont(Grelha->font());
}

// The customiser gets Opcoes itself and passes it each move as the field is dropped, so there is
// nothing to apply when it closes and its result is not looked at.
void TAnalisePivotBaseForm::PersonalizarVista() {
    TPersonalizarPivotForm f(DataModule(), *Opcoes, this);
    f.ShowModal();
}

// Without the print right for the member's category nothing happens. The filter's caption goes on
// the page only while its box is ticked, so the print does not name a filter that is switched off.
void TAnalisePivotBaseForm::PreVisualizar() {
    if (!UserAcessos().Imprime(m_membro.categoria)) return;
    ui::PreviewTableView(*Grelha, windowTitle(),
                         Filtro->cbFiltro->isChecked() ? Filtro->cbFiltro->text() : QString(),
                         DataModule().Empresa, this);
}

// The right is checked here rather than in the menu, so a direct call is held to it too. An export
// takes the grid as it is shown.
void TAnalisePivotBaseForm::Exportar(int tipo) {
    if (!UserAcessos().Exporta(m_membro.categoria)) return;
    ui::TGridExportRequest r;
    r.pivot = Grelha;
    r.kind = tipo;
    r.title = windowTitle();
    r.parent = this;
    ui::GridExportService::Export(r);
}

// Writes the arrangement and not the data: where the fields are, their order, grouping and
// excluded values, the totals, the elements and the font. AplicarVista reads the same keys, so a
// key renamed here must be renamed there.
QByteArray TAnalisePivotBaseForm::VistaActual() const {
    QJsonArray campos;
    for (const TCampo& c : m_motor.Campos()) {
        QJsonArray fora;
        // The excluded values are a set: their order in the array means nothing and may differ
        // between two savings of the same view.
        for (const QString& t : c.excluidos) fora << t;
        // The area is stored by name but the grouping by number, so the order of TAgrupamento
        // cannot change without altering the meaning of stored views.
        campos << QJsonObject{{QStringLiteral("nome"), c.nome},
                              {QStringLiteral("area"), QString::fromLatin1(kAreas[int(c.area)])},
                              {QStringLiteral("ordem"), c.ordem},
                              {QStringLiteral("agrupamento"), int(c.agrupamento)},
                              {QStringLiteral("visivel"), c.visivel},
                              {QStringLiteral("excluidos"), fora}};
    }
    const TTotais& t = m_motor.Totais();
    QJsonArray elementos;
    for (bool e : Opcoes->Elementos()) elementos << e;
    const QJsonObject o{
        {QStringLiteral("campos"), campos},
        {QStringLiteral("totais"), QJsonObject{{QStringLiteral("perto"), t.perto},
                                               {QStringLiteral("colunas"), t.colunas},
                                               {QStringLiteral("linhas"), t.linhas},
                                               {QStringLiteral("geraisColunas"), t.geraisColunas},
                                               {QStringLiteral("geraisLinhas"), t.geraisLinhas},
                                               {QStringLiteral("valorUnico"), t.valorUnico},
                                               {QStringLiteral("geraisValorUnico"), t.geraisValorUnico}}},
        {QStringLiteral("elementos"), elementos},
        {QStringLiteral("fonte"), Grelha->font().toString()}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Everything is checked before the first change, so a rejected view leaves the pivot as it was.
// After that a missing or mistyped setting mostly keeps its present value, which lets older or
// partial views be applied.
bool TAnalisePivotBaseForm::AplicarVista(const QByteArray& dados) {
    // A view is a few settings: anything larger is no view of ours.
    QJsonParseError erro{};
    // The limit is 262144 bytes. A larger text is not parsed and erro stays at NoError; it is the
    // empty document, not being an object, that gets it refused below.
    const QJsonDocument d =
        dados.size() <= 256 * 1024 ? QJsonDocument::fromJson(dados, &erro) : QJsonDocument();
    if (dados.isEmpty() || erro.error != QJsonParseError::NoError || !d.isObject()) {
        ErrorBox(QString::fromUtf8("Definições inválidas!"));
        return false;
    }
    const QJsonObject o = d.object();
    // Fields the view names that the pivot has; none is made or dropped.
    for (const QJsonValue& v : o.value(QStringLiteral("campos")).toArray()) {
        const QJsonObject c = v.toObject();
        const int i = m_motor.Campo(c.value(QStringLiteral("nome")).toString());
        if (i < 0) continue;
        TCampo& campo = m_motor.Campos()[i];
        const QString area = c.value(QStringLiteral("area")).toString();
        // The area changes only if its name is known and the field permits it; otherwise the field
        // stays where it is, and the settings below are still applied to it.
        for (int a = 0; a < 5; ++a)
            if (area == QLatin1String(kAreas[a]) && campo.Permite(TArea(a))) campo.area = TArea(a);
        campo.ordem = c.value(QStringLiteral("ordem")).toInt(campo.ordem);
        campo.visivel = c.value(QStringLiteral("visivel")).toBool(campo.visivel);
        const int g = c.value(QStringLiteral("agrupamento")).toInt(int(campo.agrupamento));
        // The number comes from stored text, so it is checked against the enum's range before the
        // cast; one outside it keeps the present grouping.
        if (g >= 0 && g <= int(TAgrupamento::Intervalo)) campo.agrupamento = TAgrupamento(g);
        // Unlike the other settings, the exclusions are replaced outright: a view that lists none
        // shows all of the field's values again.
        campo.excluidos.clear();
        for (const QJsonValue& t : c.value(QStringLiteral("excluidos")).toArray())
            campo.excluidos.insert(t.toString());
    }
    const QJsonObject t = o.value(QStringLiteral("totais")).toObject();
    TTotais& totais = m_motor.Totais();
    totais.perto = t.value(QStringLiteral("perto")).toBool(totais.perto);
    totais.colunas = t.value(QStringLiteral("colunas")).toBool(totais.colunas);
    totais.linhas = t.value(QStringLiteral("linhas")).toBool(totais.linhas);
    totais.geraisColunas = t.value(QStringLiteral("geraisColunas")).toBool(totais.geraisColunas);
    totais.geraisLinhas = t.value(QStringLiteral("geraisLinhas")).toBool(totais.geraisLinhas);
    totais.valorUnico = t.value(QStringLiteral("valorUnico")).toBool(totais.valorUnico);
    totais.geraisValorUnico = t.value(QStringLiteral("geraisValorUnico")).toBool(totais.geraisValorUnico);
    const QJsonArray elementos = o.value(QStringLiteral("elementos")).toArray();
    QList<bool> marcas = Opcoes->Elementos();
    // With fewer marks stored than there are elements, the rest keep their state, and surplus
    // marks are ignored. An entry that is not a boolean counts as shown.
    for (int i = 0; i < marcas.size() && i < elementos.size(); ++i) marcas[i] = elementos[i].toBool(true);
    Opcoes->SetElementosGuardados(marcas);
    QFont fonte;
    // A text that does not parse as a font leaves the grid's font alone.
    if (fonte.fromString(o.value(QStringLiteral("fonte")).toString())) Grelha->setFont(fonte);
    // Groupings changed: the groups are made again from the rows read.
    m_motor.SetHoje(QDate::currentDate());
    actualizarOpcoes();
    // The view may place a field whose column was not read; Pivotar then reads again instead of
    // grouping the rows it has.
    Pivotar();
    return true;
}

// ---- the customiser

namespace {

// A list of fields that takes a field dragged from another and asks the customiser to
// move it.
class TListaCampos : public QListWidget {
public:
    TListaCampos(TPersonalizarPivotForm& dono, TArea area) : m_dono(dono), m_area(area) {
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }

protected:
    // Works out what was dropped and where, but leaves the lists untouched. The move is queued
    // because the source list is still inside its own drag at this point, and Largar clears every
    // list, including that one.
    void dropEvent(QDropEvent* e) override {
        auto* origem = qobject_cast<QListWidget*>(e->source());
        // A drag from outside the application has no source widget, and one from another kind of
        // widget fails the cast; both are refused.
        if (!origem || !origem->currentItem()) return e->ignore();
        const QModelIndex alvo = indexAt(e->position().toPoint());
        // Dropped on an item, the field takes that item's row; dropped on empty space, it goes to
        // the end. In a list of three, the second item gives 1 and the blank area gives 3.
        const int ordem = alvo.isValid() ? alvo.row() : count();
        const QString nome = origem->currentItem()->data(Qt::UserRole).toString();
        // Reported as no action so that the source list does not delete the dragged row itself, as
        // it would after a move.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        // The lists are made again from the fields: the move is the customiser's.
        QMetaObject::invokeMethod(
            this, [this, nome, ordem] { m_dono.Largar(nome, m_area, ordem); }, Qt::QueuedConnection);
    }

private:
    TPersonalizarPivotForm& m_dono;
    TArea m_area;
};

} // namespace

// Builds one list for each area, filled from the engine behind m_pivot. The lists are kept by
// int(TArea), while the table below sets their order on screen, so the two orders are independent.
TPersonalizarPivotForm::TPersonalizarPivotForm(TMyDM& dm, TPivotOpcoes& pivot, QWidget* parent)
    : TContentForm(dm, parent), m_pivot(pivot) {
    setObjectName(QStringLiteral("TPersonalizarPivotForm"));
    setWindowTitle(QStringLiteral("Personalizar Vista"));
    auto* grelha = new QGridLayout;
    m_listas.resize(5);
    const std::pair<TArea, const char*> areas[] = {{TArea::Filtro, "Campos de Filtro"},
                                                   {TArea::Coluna, "Campos de Colunas"},
                                                   {TArea::Linha, "Campos de Linhas"},
                                                   {TArea::Dados, "Campos de Dados"},
                                                   {TArea::Nenhuma, "Campos Disponíveis"}};
    int i = 0;
    for (const auto& [area, titulo] : areas) {
        auto* lista = new TListaCampos(*this, area);
        lista->setObjectName(QStringLiteral("Lista") + QString::fromLatin1(kAreas[int(area)]));
        m_listas[int(area)] = lista;
        // Two lists to a row, each taking two grid rows, the caption over the list. The fourth, i
        // = 3, has its caption at row 2 and its list at row 3, column 1; the fifth starts at row
        // 4, column 0.
        grelha->addWidget(new QLabel(QString::fromUtf8(titulo) + QLatin1Char(':')), (i / 2) * 2, i % 2);
        grelha->addWidget(lista, (i / 2) * 2 + 1, i % 2);
        ++i;
    }
    BodyLayout()->addLayout(grelha, 1);
    auto* dica = new QLabel(QString::fromUtf8("Arraste os campos para a área onde os quer ver."));
    BodyLayout()->addWidget(dica);
    Actualizar();
    resize(520, 480);
}

QListWidget* TPersonalizarPivotForm::Lista(TArea area) const {
    return m_listas.value(int(area));
}

// Makes the five lists again from the engine's fields, so they show what the engine accepted
// rather than what was dragged. It needs the lists already created, hence its place late in the
// constructor.
void TPersonalizarPivotForm::Actualizar() {
    for (QListWidget* l : std::as_const(m_listas)) l->clear();
    const QVector<TCampo>& campos = m_pivot.Motor().Campos();
    // A measure only offered (among the data, not shown) is listed with the fields shown nowhere.
    const auto area = [](const TCampo& c) {
        return c.area == TArea::Dados && !c.visivel ? TArea::Nenhuma : c.area;
    };
    for (int a = 0; a < 5; ++a) {
        QVector<int> ordem;
        for (int k = 0; k < campos.size(); ++k)
            if (int(area(campos[k])) == a) ordem << k;
        // Stable, so fields with the same order number stay in the engine's sequence and do not
        // swap places from one refresh to the next.
        std::stable_sort(ordem.begin(), ordem.end(),
                         [&campos](int x, int y) { return campos[x].ordem < campos[y].ordem; });
        for (int k : ordem) {
            auto* item = new QListWidgetItem(campos[k].Legenda(), m_listas[a]);
            // The item shows the caption but carries the field's name, which is what dropEvent
            // reads and MoverCampo looks for.
            item->setData(Qt::UserRole, campos[k].nome);
        }
    }
}

// The lists are refilled even when the move is refused, which puts them back in step with the
// engine; the result tells the caller whether the field moved.
bool TPersonalizarPivotForm::Largar(const QString& nome, TArea area, int ordem) {
    const bool ok = m_pivot.MoverCampo(nome, area, ordem);
    Actualizar();
    return ok;
}
