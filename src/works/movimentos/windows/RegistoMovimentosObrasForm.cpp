#include "works/movimentos/windows/RegistoMovimentosObrasForm.h"

#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/RibbonBar.h"
#include "works/movimentos/engine/MovimentosObras.h"
#include "works/movimentos/engine/RegistoMovimentosObras.h"
#include "works/movimentos/windows/DetalhesMovimentoTabs.h"
#include "works/movimentos/windows/GestaoMovimentosObrasForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QSplitter>
#include <QVBoxLayout>

using kv::ui::TDataSetActions;

namespace {

QAction* AccaoLote(QObject* parent, const char* name, const QString& text) {
    auto* a = new QAction(text, parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setIcon(kv::ui::ImageList::glyphIcon(text.left(1), kv::ui::ImageList::colourFor(a->objectName()), 32));
    return a;
}

} // namespace

TRegistoMovimentosObrasForm::TRegistoMovimentosObrasForm(TMyDM& dm, TRegMovTipoDlg tipo, QWidget* parent)
    : TContentForm(dm, parent) {
    m_dados = new kv::TRegistoMovimentosObras(dm, tipo, this);
    setObjectName(QStringLiteral("TRegistoMovimentosObrasForm"));
    setWindowTitle(m_dados->Caption());
    HelpContext = m_dados->Menu();

    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("cxGridMovs"));
    Grid->setRowEditing(true);
    Grid->setAppendAllowed(true);
    Grid->setSortingAllowed(false);
    kv::ui::TGridView v = TGestaoMovimentosObrasForm::VistaMovimentos(tipo, true);
    for (const char* f : {"ANO", "MES", "SEMANA"})
        if (kv::ui::TGridViewColumn* c = v.column(QString::fromLatin1(f))) c->visible = false;
    kv::ui::AssignView(*Grid, v, &m_dados->Movimentos());
    Grid->setColumnTreeLookup(QStringLiteral("RUBRICA_ID"), QStringLiteral("OBRAS_RUBRICAS"),
                              &kv::TMovimentosObras::RubricaPai);
    Grid->setColumnButtons(QStringLiteral("OBRA_ID"), {QStringLiteral("...")}, true);
    Grid->setColumnButtons(QStringLiteral("ENTIDADE_ID"), {QStringLiteral("...")}, true);
    Grid->setColumnButtons(QStringLiteral("RUBRICA_ID"), {QStringLiteral("X")}, true);
    Grid->setColumnButtons(QStringLiteral("DESCONTO"), {QStringLiteral("=%")}, true);
    Grid->setColumnButtons(QStringLiteral("IMPOSTO_TAXA"), {QStringLiteral("%+"), QStringLiteral("%-")}, true);
    Grid->setColumnButtons(QStringLiteral("OBS"), {QStringLiteral("...")}, false);
    for (const char* f : {"TOTAL", "NOME_ENTIDADE", "NOME_RUBRICA", "OBRA_NOME", "CAMBIO"})
        Grid->setColumnReadOnly(QString::fromLatin1(f));
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TRegistoMovimentosObrasForm::BotaoColuna);

    Detalhes = new TDetalhesMovimentoTabs(dm, m_dados->Regras(), m_dados->Detalhes(), m_dados->Anexos(),
                                          m_dados->AnexosFicheiros());
    auto* divisor = new QSplitter(Qt::Vertical);
    divisor->addWidget(Grid);
    divisor->addWidget(Detalhes);
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 2);
    BodyLayout()->addWidget(divisor, 1);

    Accoes = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    Accoes->setDataSet(&m_dados->Movimentos());
    WireRecordActions(Accoes, nullptr);
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Movimentos"));
    for (auto k : {TDataSetActions::Insert, TDataSetActions::Post, TDataSetActions::Edit, TDataSetActions::Cancel,
                   TDataSetActions::Delete})
        bar->addLargeButton(Accoes->action(k));
    bar = AddBar(QString::fromUtf8("Navegação"));
    for (auto k : {TDataSetActions::First, TDataSetActions::Prior, TDataSetActions::Next, TDataSetActions::Last})
        bar->addSmallButton(Accoes->action(k));
    actGuardarLinhas = AccaoLote(this, "actGuardarLinhas", QStringLiteral("Guardar Linhas"));
    actCancelarLinhas = AccaoLote(this, "actCancelarLinhas", QStringLiteral("Cancelar Linhas"));
    actSair = AccaoLote(this, "actSair", QStringLiteral("Sair"));
    bar = AddBar(QStringLiteral("Linhas"));
    for (QAction* a : {actGuardarLinhas, actCancelarLinhas, actSair}) bar->addLargeButton(a);
    connect(actGuardarLinhas, &QAction::triggered, this, [this] {
        for (kv::ui::TDBGrid* g : {Detalhes->Linhas, Detalhes->Anexos, Grid}) g->commitEditor();
        DataModule().Guard([&] { m_dados->GuardarLinhas(); });
        DataModule().Guard([&] {
            m_dados->Regras().ListaTiposDoc();
            m_dados->Regras().ListaRubricas();
            m_dados->Regras().ListaUnidades();
        });
    });
    connect(actCancelarLinhas, &QAction::triggered, this,
            [this] { DataModule().Guard([&] { m_dados->AnularLinhas(true); }); });
    connect(actSair, &QAction::triggered, this, [this] {
        if (IsShownModal())
            accept();
        else
            close();
    });
    resize(1100, 640);
}

TRegistoMovimentosObrasForm::~TRegistoMovimentosObrasForm() = default;

bool TRegistoMovimentosObrasForm::Execute() {
    if (!UserAcessos().Acede(m_dados->Menu())) return false;
    if (!m_dados->OpenFiles()) return false;
    DataModule().Guard([&] {
        m_dados->Regras().ListaTiposDoc();
        m_dados->Regras().ListaRubricas();
        m_dados->Regras().ListaUnidades();
    });
    Accoes->updateStates();
    if (parentWidget()) {
        show();
    } else {
        ShowModal();
        m_dados->CloseFiles();
    }
    return true;
}

void TRegistoMovimentosObrasForm::BotaoColuna(const QString& field, int button) {
    kv::DataSet& m = m_dados->Movimentos();
    if (!m.active()) return;
    Grid->commitEditor();
    try {
        if (field == QLatin1String("OBS")) {
            if (!m.isEmpty())
                if (TMemoEditForm* f = EnsureMemoEditForm())
                    f->Execute(&m.fieldByName(field), QString::fromUtf8("Observações"));
            return;
        }
        if (m.isEmpty() && !m.isEditing()) return;
        if (field == QLatin1String("OBRA_ID") || field == QLatin1String("ENTIDADE_ID")) {
            QVariant id;
            qint64 linha = -1;
            bool escolheu = false;
            if (field == QLatin1String("OBRA_ID"))
                escolheu = EnsureObrasSearchForm(DataModule()).Execute(id, linha, true);
            else if (m_dados->Regras().Registo().fornecedores)
                escolheu = EnsureForSearchForm(DataModule()).Execute(id, linha, true);
            else
                escolheu = EnsureCliSearchForm(DataModule()).Execute(id, linha, true);
            if (!escolheu || id.isNull()) return;
            if (!m.isEditing()) m.edit();
            m.setValue(field, id);
            return;
        }
        if (!m.isEditing()) m.edit();
        if (field == QLatin1String("RUBRICA_ID")) {
            m.setValue(field, QVariant());
            return;
        }
        const double x = m.value(field).toDouble();
        if (field == QLatin1String("DESCONTO"))
            m_dados->Regras().RecalcMovimento(m, kv::TBotaoValor::DescontoPercent, x);
        else if (field == QLatin1String("IMPOSTO_TAXA"))
            m_dados->Regras().RecalcMovimento(
                m, button == 0 ? kv::TBotaoValor::ImpostoSobreBase : kv::TBotaoValor::ImpostoIncluido, x);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void TRegistoMovimentosObrasForm::closeEvent(QCloseEvent* e) {
    bool sair = false;
    DataModule().Guard([&] { sair = m_dados->PodeSair(); });
    if (!sair) {
        e->ignore();
        return;
    }
    TContentForm::closeEvent(e);
    if (!isHidden()) return;
    m_dados->CloseFiles();
}

void RegisterRegistoMovimentosObras() {
    RegisterWindow<TRegistoMovsCustosForm>(QStringLiteral("AddRegistoMovsCustosForm"), TWindowLifetime::PerCompany,
                                           true);
    RegisterWindow<TRegistoMovsReceitasForm>(QStringLiteral("AddRegistoMovsReceitasForm"),
                                             TWindowLifetime::PerCompany, true);
    RegisterWindow<TRegistoMovsOrcamentosForForm>(QStringLiteral("AddRegistoMovsOrcamentosForForm"),
                                                  TWindowLifetime::PerCompany, true);
    RegisterWindow<TRegistoMovsOrcamentosCliForm>(QStringLiteral("AddRegistoMovsOrcamentosCliForm"),
                                                  TWindowLifetime::PerCompany, true);
    RegisterWindow<TRegistoMovsMedicoesCliForm>(QStringLiteral("AddRegistoMovsMedicoesCliForm"),
                                                TWindowLifetime::PerCompany, true);
    RegisterWindow<TRegistoMovsMedicoesForForm>(QStringLiteral("AddRegistoMovsMedicoesForForm"),
                                                TWindowLifetime::PerCompany, true);
}
