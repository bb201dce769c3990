#include "works/movimentos/windows/GestaoMovimentosObrasForm.h"

#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/RibbonBar.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/movimentos/engine/MovimentosObras.h"

#include <QAction>
#include <QCloseEvent>
#include <QVBoxLayout>

using kv::ui::TDataSetActions;

namespace {

QString E(const char* s) {
    return QString::fromUtf8(s);
}

QAction* Accao(QObject* parent, const char* name, const char* text) {
    auto* a = new QAction(E(text), parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setIcon(kv::ui::ImageList::glyphIcon(a->text().remove(QLatin1Char('&')).left(1),
                                            kv::ui::ImageList::colourFor(a->objectName()), 32));
    return a;
}

// Columns the register computes: never typed.
const QStringList kCalculados{QStringLiteral("TOTAL"),  QStringLiteral("NOME_ENTIDADE"),
                              QStringLiteral("CAMBIO"), QStringLiteral("ANO"),
                              QStringLiteral("MES"),    QStringLiteral("SEMANA")};

} // namespace

TGestaoMovimentosObrasForm::TGestaoMovimentosObrasForm(TMyDM& dm, TRegMovTipoDlg tipo, QWidget* parent)
    : TContentForm(dm, parent) {
    m_dados = new kv::TMovimentosObras(dm, tipo, this);
    const kv::TTipoRegisto& t = m_dados->Registo();
    setObjectName(QStringLiteral("TGestaoMovimentosObrasForm"));
    setWindowTitle(E(t.caption));
    HelpContext = t.menu;

    Obra = new TObraKeyBox(dm);
    Obra->setLista(&m_dados->Obras());
    Obra->setNaoEncontrada(E("Obra não encontrada!"));
    // A row being typed is saved before another works is shown; a refusal keeps it.
    Obra->podeMudar = [this] { return m_dados->Guardar(); };
    connect(Obra, &TObraKeyBox::obraMudou, this, [this] {
        DataModule().Guard([&] { m_dados->AbrirMovimentos(); });
        ActualizarEdicao();
    });
    BodyLayout()->addWidget(Obra);

    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("cxGridMovs"));
    Grid->setFilterRowVisible(true);
    Grid->setRowEditing(true);
    Grid->setAppendAllowed(true);
    BodyLayout()->addWidget(Grid, 1);
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.previewColumn = QStringLiteral("OBS");
    v.filterRow = true;
    const auto col = [&v](const char* field, const char* caption, int width, bool visible = true,
                          bool readOnly = false, kv::ui::GridSummary summary = kv::ui::GridSummary::None) {
        v.add({.field = QString::fromLatin1(field),
               .caption = E(caption),
               .visible = visible,
               .readOnly = readOnly,
               .width = width,
               .summary = summary});
    };
    col("DATA", "Data", 90);
    v.add({.field = QStringLiteral("TIPO_DOC"),
           .caption = E("Tipo Doc."),
           .lookup = QStringLiteral("OBRAS_TIPOSDOC_%1").arg(static_cast<int>(tipo)),
           .width = 130});
    col("DOCUMENTO", "Documento", 90);
    col("DESCRICAO", "Descrição", 200);
    col("ENTIDADE_ID", "Entidade (ID)", 90);
    col("NOME_ENTIDADE", "Entidade (Nome)", 150, true, true);
    col("RUBRICA_ID", "Rúbrica (ID)", 90);
    v.add({.field = QStringLiteral("TIPOVALOR"),
           .caption = E("Tipo Valor"),
           .visible = t.colunaTipoValor,
           .lookup = kv::ListaTiposValor(tipo),
           .width = 80});
    col("VALOR", "Valor", 90, true, false, kv::ui::GridSummary::Sum);
    col("DESCONTO", "Desconto", 80, true, false, kv::ui::GridSummary::Sum);
    col("IMPOSTO_TAXA", "Imposto %", 80);
    col("IMPOSTO_VALOR", "Imposto $", 80, true, false, kv::ui::GridSummary::Sum);
    col("TOTAL", "Total", 90, true, true, kv::ui::GridSummary::Sum);
    v.add({.field = QStringLiteral("MOEDA_ID"),
           .caption = E("Moeda"),
           .visible = false,
           .lookup = QStringLiteral("ENT_MOEDAS"),
           .width = 80});
    col("CAMBIO", "Câmbio", 70, false, true);
    col("ANO", "Ano", 50, false, true);
    col("MES", "Mês", 40, false, true);
    col("SEMANA", "Semana", 50, false, true);
    col("OBS", "Observação", 200, false);
    DataModule().Guard([&] {
        m_dados->Movimentos().prepareFields();
        m_dados->Movimentos().generateModifySql();
    });
    kv::ui::AssignView(*Grid, v, &m_dados->Movimentos());
    // Rows a document posted are drawn apart: only their description, heading, unit and
    // notes are typed.
    Grid->styleModel()->cellStyle = [this](int row, const QString&) -> QString {
        kv::FibDataSet& m = m_dados->Movimentos();
        if (row < 0 || row >= m.displayRowCount()) return {};
        return m.rowValue(row, m.fieldByName(QStringLiteral("REF2TIPO")).index()).isNull()
                   ? QString()
                   : QStringLiteral("cxStyleReadOnly");
    };

    // The entity's picker, the discount's and the tax's buttons (the number typed in the
    // cell is their argument).
    Grid->setColumnButtons(QStringLiteral("ENTIDADE_ID"), {QStringLiteral("...")}, true);
    Grid->setColumnButtons(QStringLiteral("DESCONTO"), {QStringLiteral("=%")}, true);
    Grid->setColumnButtons(QStringLiteral("RUBRICA_ID"), {QStringLiteral("X")}, true);
    Grid->setColumnButtons(QStringLiteral("OBS"), {QStringLiteral("...")}, false);
    Grid->setColumnButtons(QStringLiteral("IMPOSTO_TAXA"), {QStringLiteral("%+"), QStringLiteral("%-")},
                           true);
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TGestaoMovimentosObrasForm::BotaoColuna);

    Accoes = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    Accoes->setDataSet(&m_dados->Movimentos());
    WireRecordActions(Accoes, nullptr);
    Accoes->allow = [this](TDataSetActions::Kind k) {
        return k >= TDataSetActions::First || m_dados->ObraActiva();
    };
    actInserir = Accoes->action(TDataSetActions::Insert);
    actAlterar = Accoes->action(TDataSetActions::Edit);
    actCancelar = Accoes->action(TDataSetActions::Cancel);
    actGuardar = Accao(this, "actGuardar", "&Guardar");
    actEliminar = Accao(this, "actEliminar", "&Eliminar");
    actSair = Accao(this, "actSair", "Sair");
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Movimentos"));
    for (QAction* a : {actInserir, actGuardar, actAlterar, actCancelar, actEliminar}) bar->addLargeButton(a);
    bar = AddBar(E("Navegação"));
    for (auto k :
         {TDataSetActions::First, TDataSetActions::Prior, TDataSetActions::Next, TDataSetActions::Last})
        bar->addSmallButton(Accoes->action(k));
    AddBar(QStringLiteral("Sistema"))->addLargeButton(actSair);
    connect(actGuardar, &QAction::triggered, this, [this] {
        Grid->commitEditor();
        DataModule().Guard([&] { m_dados->Guardar(); });
        ActualizarEdicao();
    });
    connect(actEliminar, &QAction::triggered, this, [this] {
        DataModule().Guard([&] { m_dados->Eliminar(); });
        ActualizarEdicao();
    });
    connect(actSair, &QAction::triggered, this, [this] {
        if (IsShownModal())
            accept();
        else
            close();
    });
    connect(&m_dados->Movimentos(), &kv::DataSet::stateChanged, this,
            &TGestaoMovimentosObrasForm::ActualizarEdicao);
    connect(&m_dados->Movimentos(), &kv::DataSet::currentRowChanged, this,
            &TGestaoMovimentosObrasForm::ActualizarEdicao);
    resize(1100, 640);
}

TGestaoMovimentosObrasForm::~TGestaoMovimentosObrasForm() = default;

bool TGestaoMovimentosObrasForm::Execute() {
    if (!UserAcessos().Acede(m_dados->Registo().menu)) return false;
    // The engine reports a failure to open: the window stays closed.
    if (!m_dados->OpenFiles()) return false;
    DataModule().Guard([&] { m_dados->ListaTiposDoc(); });
    Obra->Actualizar();
    ActualizarEdicao();
    if (parentWidget()) {
        show();
    } else {
        ShowModal();
        m_dados->CloseFiles();
    }
    return true;
}

void TGestaoMovimentosObrasForm::BotaoColuna(const QString& field, int button) {
    kv::FibDataSet& m = m_dados->Movimentos();
    if (!m.active() || m.isEmpty()) return;
    Grid->commitEditor();
    if (field == QLatin1String("OBS")) {
        // Read-only unless the row is being typed; a posted row keeps its notes editable.
        if (TMemoEditForm* f = EnsureMemoEditForm()) f->Execute(&m.fieldByName(field), E("Observações"));
        return;
    }
    if (!m_dados->ObraActiva()) return;
    try {
        if (field == QLatin1String("RUBRICA_ID")) {
            if (!m.isEditing()) m.edit();
            m.setValue(QStringLiteral("RUBRICA_ID"), QVariant());
            return;
        }
        if (kv::TMovimentosObras::Lancado(m)) return;
        if (field == QLatin1String("ENTIDADE_ID")) {
            QVariant id;
            qint64 linha = -1;
            const bool escolheu = m_dados->Registo().fornecedores
                                      ? EnsureForSearchForm(DataModule()).Execute(id, linha, true)
                                      : EnsureCliSearchForm(DataModule()).Execute(id, linha, true);
            if (!escolheu || id.isNull()) return;
            if (!m.isEditing()) m.edit();
            m.setValue(QStringLiteral("ENTIDADE_ID"), id);
            return;
        }
        if (!m.isEditing()) m.edit();
        const double x = m.value(field).toDouble();
        if (field == QLatin1String("DESCONTO"))
            m_dados->RecalcMovimento(m, kv::TBotaoValor::DescontoPercent, x);
        else if (field == QLatin1String("IMPOSTO_TAXA"))
            m_dados->RecalcMovimento(
                m, button == 0 ? kv::TBotaoValor::ImpostoSobreBase : kv::TBotaoValor::ImpostoIncluido, x);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void TGestaoMovimentosObrasForm::ActualizarEdicao() {
    kv::FibDataSet& m = m_dados->Movimentos();
    const bool activa = m_dados->ObraActiva();
    const bool editando = m.active() && m.isEditing();
    const bool lancado = kv::TMovimentosObras::Lancado(m);
    Grid->setReadOnly(!activa);
    for (const QString& f : m.active() ? m.fieldNames() : QStringList())
        Grid->setColumnReadOnly(f, kCalculados.contains(f) ||
                                       (lancado && !kv::TMovimentosObras::EditavelEmLancado(f)));
    Accoes->updateStates();
    actGuardar->setEnabled(activa && editando);
    actEliminar->setEnabled(activa && m.active() && !m.isEmpty() && !editando && !lancado);
}

void TGestaoMovimentosObrasForm::closeEvent(QCloseEvent* e) {
    TContentForm::closeEvent(e);
    if (!isHidden()) return;
    m_dados->CloseFiles();
}

void RegisterGestaoMovimentosObras() {
    RegisterWindow<TGestaoMovsCustosForm>(QStringLiteral("AddGestaoMovsCustosForm"),
                                          TWindowLifetime::PerCompany, true);
    RegisterWindow<TGestaoMovsReceitasForm>(QStringLiteral("AddGestaoMovsReceitasForm"),
                                            TWindowLifetime::PerCompany, true);
    RegisterWindow<TGestaoMovsOrcamentosForForm>(QStringLiteral("AddGestaoMovsOrcamentosForForm"),
                                                 TWindowLifetime::PerCompany, true);
    RegisterWindow<TGestaoMovsOrcamentosCliForm>(QStringLiteral("AddGestaoMovsOrcamentosCliForm"),
                                                 TWindowLifetime::PerCompany, true);
    RegisterWindow<TGestaoMovsMedicoesCliForm>(QStringLiteral("AddGestaoMovsMedicoesCliForm"),
                                               TWindowLifetime::PerCompany, true);
    RegisterWindow<TGestaoMovsMedicoesForForm>(QStringLiteral("AddGestaoMovsMedicoesForForm"),
                                               TWindowLifetime::PerCompany, true);
}
