#include "analyses/listings/windows/ListagensForms.h"

#include "analyses/listings/engine/CodigosBarrasListagem.h"
#include "analyses/listings/engine/ListagensEntidades.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProgressDialog>

using namespace kv;

void AplicarLegendasCamposUtilizador(TMyDM& dm, ui::TDBGrid& grid) {
    QHash<QString, QString> legendas;
    dm.Guard([&] { legendas = LegendasCamposUtilizador(dm); });
    for (auto it = legendas.cbegin(); it != legendas.cend(); ++it)
        if (grid.columnOf(it.key()) >= 0) grid.setColumnCaption(it.key(), it.value());
}

// ---- articles

TListagemArtigosForm::TListagemArtigosForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TAnaliseBaseForm(dm, membro, parent) {
    btnGerarCodigoBarras1 = new QAction(QString::fromUtf8("Gerar Código de Barras 1"), this);
    btnGerarCodigoBarras2 = new QAction(QString::fromUtf8("Gerar Código de Barras 2"), this);
    Accoes->addSeparator();
    for (QAction* a : {btnGerarCodigoBarras1, btnGerarCodigoBarras2}) {
        Accoes->addAction(a);
        MyGrid->view()->addAction(a);
    }
    connect(btnGerarCodigoBarras1, &QAction::triggered, this, [this] { btnGerarCodigoBarras1Click(1); });
    connect(btnGerarCodigoBarras2, &QAction::triggered, this, [this] { btnGerarCodigoBarras1Click(2); });
}

void TListagemArtigosForm::InitQuery() {
    TAnaliseBaseForm::InitQuery();
    m_legendas = false;
    TAnaliseMembro escolhido = Membro();
    escolhido.query = QueryListagemArtigos(DataModule().GetTabGeralField(QStringLiteral("STK_LISTA_STOCK")));
    if (escolhido.query == Membro().query) return;
    MySQLOriginal = TextoDaAnalise(DataModule(), escolhido);
    if (!MySQLOriginal.isEmpty()) MyDataSet->setSelectSql(MySQLOriginal);
}

void TListagemArtigosForm::AposAbrirDados() {
    if (m_legendas) return;
    m_legendas = true;
    AplicarLegendasCamposUtilizador(DataModule(), *MyGrid);
}

void TListagemArtigosForm::btnGerarCodigoBarras1Click(int tag) {
    if ((tag != 1 && tag != 2) || !MyDataSet || !MyDataSet->active()) return;
    std::unique_ptr<QProgressDialog> progresso;
    int gerados = -1;
    MyGrid->setUpdatesEnabled(false);
    DataModule().Guard([&] {
        gerados = GerarCodigosBarrasListagem(DataModule(), *MyDataSet, tag, [&](int feitos, int total) {
            if (!progresso) {
                progresso = std::make_unique<QProgressDialog>(QString::fromUtf8("A gerar códigos de barras…"),
                                                              QStringLiteral("Cancelar"), 0, total, this);
                progresso->setWindowModality(Qt::WindowModal);
                progresso->setMinimumDuration(500);
            }
            progresso->setValue(feitos);
            return !progresso->wasCanceled();
        });
    });
    progresso.reset();
    MyGrid->setUpdatesEnabled(true);
    // The new codes are shown at once.
    if (gerados >= 0) Actualizar->trigger();
}

// ---- sellers

void TListagemVendedoresForm::AbrirFichaEntidade() {
    if (!MyDataSet || !MyDataSet->active() || MyDataSet->recordCount() == 0) return;
    const QVariant id = MyDataSet->value(QStringLiteral("ID"));
    if (id.isNull()) return;
    if (!OpenRecord(QStringLiteral("VENDEDORES"), id))
        WarningBox(QString::fromUtf8("Não foi possível abrir a ficha."));
}

// ---- insurance policies

TListagemSegurosForm::TListagemSegurosForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TAnaliseBaseForm(dm, membro, parent) {
    MyGrid->styleModel()->cellStyle = [this](int row, const QString&) -> QString {
        if (!MyDataSet || row < 0 || row >= MyDataSet->displayRowCount()) return {};
        const Field* vencido = MyDataSet->findField(QStringLiteral("VENCIDO"));
        const Field* alerta = MyDataSet->findField(QStringLiteral("ALERTA"));
        return EstiloSeguro(vencido ? MyDataSet->rowValue(row, vencido->index()) : QVariant(),
                            alerta ? MyDataSet->rowValue(row, alerta->index()) : QVariant());
    };
}

// ---- registration

void RegisterListagensEntidades() {
    for (const TAnaliseMembro& m : ListagensEntidades()) {
        TFabricaAnalise fabrica;
        if (m.chave == listagens::kArtigos || m.chave == listagens::kArtigosEmbutida)
            fabrica = [](TMyDM& dm, const TAnaliseMembro& mm, QWidget* p) -> TAnaliseBaseForm* {
                return new TListagemArtigosForm(dm, mm, p);
            };
        else if (m.chave == listagens::kVendedores)
            fabrica = [](TMyDM& dm, const TAnaliseMembro& mm, QWidget* p) -> TAnaliseBaseForm* {
                return new TListagemVendedoresForm(dm, mm, p);
            };
        else if (m.chave == listagens::kSeguros)
            fabrica = [](TMyDM& dm, const TAnaliseMembro& mm, QWidget* p) -> TAnaliseBaseForm* {
                return new TListagemSegurosForm(dm, mm, p);
            };
        RegisterAnalysisMember(m, fabrica);
    }
}
