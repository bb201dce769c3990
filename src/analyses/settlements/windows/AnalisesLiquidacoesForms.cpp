/*
 * Gives the settlement and current-account lists their windows and the actions on the focused row.
 * RegisterAnalisesLiquidacoes picks a window for each member from the view its key stands for. In
 * the per-settlement window an action builds the document key from the row, lets the engine post,
 * and has the list read again. In the other two windows ObterChaveDocumento decides which document
 * a row stands for. Column values go through ValorDaLinha, which answers null when there is no row
 * or no such column.
 */
#include "analyses/settlements/windows/AnalisesLiquidacoesForms.h"

#include "analyses/settlements/engine/AnalisesLiquidacoes.h"
#include "analyses/settlements/engine/LancamentosLiquidacoes.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/engine/ContasCorrentes.h"
#include "invoicing/windows/Liquidacoes2CCForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/DbError.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QMenu>

using namespace kv;

namespace {

// The focused row's value of a column; null without a row or such a column.
QVariant ValorDaLinha(const TAnaliseBaseForm& w, const QString& coluna) {
    FibDataSet* d = w.MyDataSet;
    if (!d || !d->active() || d->recordCount() == 0 || !d->findField(coluna)) return {};
    return d->value(coluna);
}

QVariant ValorDaLinha(const TAnaliseBaseForm& w, const char* coluna) {
    return ValorDaLinha(w, QString::fromLatin1(coluna));
}

} // namespace

// ---- per settlement

TAnaliseLiquidacoesForm::TAnaliseLiquidacoesForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TAnaliseBaseForm(dm, membro, parent) {
    LancarCCAct = new QAction(QString::fromUtf8("Lançar em Conta Corrente"), this);
    LancarCCAct->setObjectName(QStringLiteral("LancarCC"));
    LancarBancosAct = new QAction(QString::fromUtf8("Lançar em Conta Bancária"), this);
    LancarBancosAct->setObjectName(QStringLiteral("LancarBancos"));
    // After the record actions: before the separator that opens the document ones.
    const QList<QAction*> accoes = Accoes->actions();
    // With the document action at index 5, the new ones go before index 4, its separator. At index
    // 0 or when not found (-1) there is nothing before it to use, so the action itself is the
    // anchor.
    const int i = int(accoes.indexOf(ConsultarDocumentoAct));
    QAction* antes = i > 0 ? accoes[i - 1] : ConsultarDocumentoAct;
    Accoes->insertActions(antes, {LancarCCAct, LancarBancosAct});
    MyGrid->view()->insertActions(antes, {LancarCCAct, LancarBancosAct});
    connect(LancarCCAct, &QAction::triggered, this, &TAnaliseLiquidacoesForm::LancarEmContaCorrente);
    connect(LancarBancosAct, &QAction::triggered, this, &TAnaliseLiquidacoesForm::LancarEmBancos);
}

bool TAnaliseLiquidacoesForm::chaveDaLinha(TDocItem& chave) const {
    const QVariant tipo = ValorDaLinha(*this, "TIPO_DOC");
    // TIPO_DOC alone decides whether there is a document. The other parts are not tested: a null
    // SERIE becomes an empty string, a null ANO or NUMERO becomes 0.
    if (tipo.isNull() || !tipo.isValid()) return false;
    chave.Tipo = tipo.toString();
    chave.Serie = ValorDaLinha(*this, "SERIE").toString();
    chave.Ano = ValorDaLinha(*this, "ANO").toInt();
    chave.Numero = ValorDaLinha(*this, "NUMERO").toInt();
    return true;
}

void TAnaliseLiquidacoesForm::reler(const QVariant& id) {
    if (!MyDataSet || !MyDataSet->active()) return;
    DataModule().Guard([&] {
        Actualizar->trigger();
        // Reading again may move the focus, so the row is found by its ID; with a null id the list
        // is just refreshed.
        if (!id.isNull()) MyDataSet->locate(QStringLiteral("ID"), id);
    });
}

void TAnaliseLiquidacoesForm::LancarEmContaCorrente() {
    TDocItem chave;
    if (!chaveDaLinha(chave)) return;
    // Taken before the posting, while the focused row is still the one the user chose.
    const QVariant id = ValorDaLinha(*this, "ID");
    const TResultadoLancamento r =
        LancarLiquidacaoNaContaCorrente(DataModule(), lado(), chave, [](QDate& data) {
            TLiquidacoes2CCForm* f = EnsureLiquidacoes2CCForm();
            // Without the dialog, today.
            return f ? f->Execute(data) : 0;
        });
    // Nada and Falhou refresh too, since a refusal may mean the row on screen is out of date; a
    // cancelled dialog has changed nothing.
    if (r != TResultadoLancamento::Cancelado) reler(id);
}

void TAnaliseLiquidacoesForm::LancarEmBancos() {
    TDocItem chave;
    if (!chaveDaLinha(chave)) return;
    const QVariant id = ValorDaLinha(*this, "ID");
    // The result is not needed: the engine shows the errors, and the list is read again whatever
    // came out.
    LancarLiquidacaoNaContaBancaria(DataModule(), lado(), chave);
    reler(id);
}

// ---- detail

TAnaliseLiquidacoesDetalheForm::TAnaliseLiquidacoesDetalheForm(TMyDM& dm, const TAnaliseMembro& membro,
                                                               QWidget* parent)
    : TAnaliseBaseForm(dm, membro, parent) {
    ConsultarLiquidadoAct = Accoes->addAction(QStringLiteral("Consultar documento liquidado"));
    ConsultarLiquidadoAct->setObjectName(QStringLiteral("ConsultarLiquidado"));
    PreVisualizarLiquidadoAct = Accoes->addAction(QString::fromUtf8("Pré-visualizar documento liquidado"));
    PreVisualizarLiquidadoAct->setObjectName(QStringLiteral("PreVisualizarLiquidado"));
    MyGrid->view()->addActions({ConsultarLiquidadoAct, PreVisualizarLiquidadoAct});
    connect(ConsultarLiquidadoAct, &QAction::triggered, this, [this] {
        // The tag is set first and the base method is called by its qualified name: a plain
        // AbrirDocumento() would reach the override below, which puts the tag back to 0 and so
        // selects the settlement.
        _NodeDocTag = 1;
        TAnaliseBaseForm::AbrirDocumento();
    });
    connect(PreVisualizarLiquidadoAct, &QAction::triggered, this, [this] {
        _NodeDocTag = 1;
        TAnaliseBaseForm::PreVisualizarDocumento();
    });
}

// With tag 1 the key comes from the row's REF_ columns, otherwise from the base class. The tag
// keeps its last value after an action, so a new document action must set it too.
bool TAnaliseLiquidacoesDetalheForm::ObterChaveDocumento(TDocKey& chave) {
    if (_NodeDocTag != 1) return TAnaliseBaseForm::ObterChaveDocumento(chave);
    const QVariant tipo = ValorDaLinha(*this, "REF_TIPO_DOC");
    if (tipo.isNull() || !tipo.isValid()) return false;
    chave.TipoDoc = tipo.toString();
    chave.Numero = ValorDaLinha(*this, "REF_NUMERO").toInt();
    chave.Ano = ValorDaLinha(*this, "REF_ANO").toInt();
    chave.Serie = ValorDaLinha(*this, "REF_SERIE").toString();
    chave.Versao = QStringLiteral("0");
    return true;
}

void TAnaliseLiquidacoesDetalheForm::AbrirDocumento() {
    _NodeDocTag = 0;
    TAnaliseBaseForm::AbrirDocumento();
}

void TAnaliseLiquidacoesDetalheForm::PreVisualizarDocumento() {
    _NodeDocTag = 0;
    TAnaliseBaseForm::PreVisualizarDocumento();
}

// ---- current accounts

bool TAnaliseContasCorrentesForm::ObterChaveDocumento(TDocKey& chave) {
    // Tested first because ValorDaLinha would answer null for each column and a key would be built
    // from nothing.
    if (!MyDataSet || !MyDataSet->active() || MyDataSet->recordCount() == 0) return false;
    chave = ChaveDoMovimento([this](const QString& coluna) { return ValorDaLinha(*this, coluna); });
    chave.Versao = QStringLiteral("0");
    // A movement whose link columns give no document type has no document to open.
    return !chave.TipoDoc.isEmpty();
}

// ---- registration

void RegisterAnalisesLiquidacoes() {
    QVector<TAnaliseMembro> membros = AnalisesLiquidacoes();
    // Both sets go through the same switch, so a new view needs a case here or it gets the default
    // registration without a window of its own.
    membros << AnalisesContasCorrentes();
    for (const TAnaliseMembro& m : std::as_const(membros)) {
        switch (VistaDoMembro(m.chave)) {
        case TVistaLiquidacoes::PorLiquidacao:
            RegisterAnalysisMember(m, [](TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent) {
                return new TAnaliseLiquidacoesForm(dm, membro, parent);
            });
            break;
        case TVistaLiquidacoes::Detalhe:
            RegisterAnalysisMember(m, [](TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent) {
                return new TAnaliseLiquidacoesDetalheForm(dm, membro, parent);
            });
            break;
        case TVistaLiquidacoes::ContaCorrente:
            RegisterAnalysisMember(m, [](TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent) {
                return new TAnaliseContasCorrentesForm(dm, membro, parent);
            });
            break;
        default:
            RegisterAnalysisMember(m);
            break;
        }
    }
}
