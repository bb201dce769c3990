// The due date of a document, its postings into the current account, its works and
// the stock, and the reopening and voiding of a stored document.
#include "core/common/engine/Codes.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocClass_Hash.h"
#include "documents/engine/DocFields.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/StockMovs.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

using namespace kv;
using namespace kv::docfields;

namespace {

// Stored documents are keyed by a valid series; anything else is stored as "-".
QString SerieOf(const QString& serie) {
    return IsSerieValida(serie) ? serie : QStringLiteral("-");
}

const QString kDestinoCC = QStringLiteral("conta corrente");
const QString kDestinoObras = QStringLiteral("obras");
const QString kDestinoStocks = QStringLiteral("stocks");

} // namespace

QString TDocumento::MensagemErroLancamento(const QString& ADestino) {
    return QStringLiteral("Ocorreu um erro ao lançar o documento em %1.").arg(ADestino);
}

// ---------------------------------------------------------------- due date

void TDocumento::UpdateVencimento() {
    DataSet* m = fTblDocMaster;
    if (!m || !m->isEditing()) return;
    QDateTime d = m->value(QStringLiteral("DATA")).toDateTime();
    if (m->findField(QStringLiteral("DATA_ORIGEM"))) {
        if (m->value(QStringLiteral("DATA_ORIGEM")).isNull()) m->setValue(QStringLiteral("DATA_ORIGEM"), d);
        // Customer documents count from their own date, the others from their origin's.
        if (fTipoEntidade != teCliente) d = m->value(QStringLiteral("DATA_ORIGEM")).toDateTime();
    }
    const QVariant cond = m->value(QStringLiteral("COND_PAG_ID"));
    if (TipoDocValue(QStringLiteral("DOC_ADV")).toBool() && !cond.isNull()) {
        m->setValue(QStringLiteral("DATA_VENCIMENTO"),
                    CondicoesPagamento().GetDataVencimento(d, cond.toInt()));
        return;
    }
    m->setValue(QStringLiteral("COND_PAG_ID"), QVariant());
    m->setValue(QStringLiteral("DATA_VENCIMENTO"), d);
}

// ---------------------------------------------------------------- postings

bool TDocumento::ExecDocProc(const QString& AProc, const QVariantMap& AInputs, int& AResultado,
                             const std::function<bool(db::Transaction&)>& antes) {
    SQLError = false;
    SQLErrorText.clear();
    AResultado = 0;
    const auto unit = [&](db::Transaction& tr) {
        AResultado = 0;
        if (antes && !antes(tr)) return;
        db::StoredProc& sp = WorkSP(AProc);
        for (auto it = AInputs.cbegin(); it != AInputs.cend(); ++it) sp.setParam(it.key(), it.value());
        sp.execute();
        AResultado = sp.output(QStringLiteral("RESULTADO")).toInt();
    };
    try {
        db::Transaction& tr = MasterUpdateTransaction();
        // A caller that holds the transaction open finishes it; a failing call leaves
        // nothing of itself in it (the server undoes the statement).
        if (tr.isActive())
            unit(tr);
        else
            db::runWithRetry(tr, unit);
        return true;
    } catch (const db::DbError& e) {
        SQLErrorText = e.message();
    } catch (const std::exception& e) {
        SQLErrorText = QString::fromUtf8(e.what());
    }
    SQLError = true;
    return false;
}

bool TDocumento::ExecLancamento(const QString& AProc, const TDocItem& ADoc, const QString& ADestino) {
    int resultado = 0;
    if (ExecDocProc(AProc,
                    {{QStringLiteral("TIPO_DOC"), ADoc.Tipo},
                     {QStringLiteral("NUMERO"), ADoc.Numero},
                     {QStringLiteral("ANO"), ADoc.Ano},
                     {QStringLiteral("SERIE"), SerieOf(ADoc.Serie)}},
                    resultado)) {
        if (resultado > 0) return true;
        SQLError = true;
        SQLErrorText = QStringLiteral("O lançamento não foi concluído.");
    }
    ReportError(MensagemErroLancamento(ADestino) + QLatin1Char('\n') + SQLErrorText);
    return false;
}

bool TDocumento::LancarEmContaCorrente() {
    // Only a closed document has a current-account entry; the others are posted when
    // they close.
    if (!IsDocFechado()) return true;
    QString proc;
    if (fTipoEntidade == teCliente)
        proc = QStringLiteral("SAVE_DOCUMENTO_EM_CC_CLI");
    else if (fTipoEntidade == teFornecedor)
        proc = QStringLiteral("SAVE_DOCUMENTO_EM_CC_FOR");
    else
        return true;
    return ExecLancamento(proc, ChaveDocMaster(), kDestinoCC);
}

bool TDocumento::LancarEmMovimentosDeObra() {
    if (!IsDocFechado()) return true;
    // A later kind names its own works posting.
    const QString proc = fKind && !fKind->ProcLancarObra.isEmpty() ? fKind->ProcLancarObra
                                                                   : QStringLiteral("SAVE_DOCUMENTO_EM_OBRA");
    return ExecLancamento(proc, ChaveDocMaster(), kDestinoObras);
}

bool TDocumento::UpDateStock() {
    const TDocItem doc = ChaveDocMaster();
    db::Transaction& tr = MasterUpdateTransaction();
    // The stock is applied in the caller's open transaction, which it finishes, or in
    // a unit of work of its own. A failed application leaves nothing applied, so the
    // document can simply be posted again (a reversal would void its movement rows).
    std::unique_ptr<TStockMovs> movs = tr.isActive() ? std::make_unique<TStockMovs>(tr.database(), tr)
                                                     : std::make_unique<TStockMovs>(tr.database());
    SQLError = false;
    SQLErrorText.clear();
    if (movs->Processar(m_dm.UserName, doc.Numero, doc.Ano, doc.Tipo, doc.Serie, 1)) return true;
    SQLError = true;
    SQLErrorText = movs->LastError() ? movs->LastError()->message() : QString();
    ReportError(MensagemErroLancamento(kDestinoStocks) + QLatin1Char('\n') + SQLErrorText);
    return false;
}

bool TDocumento::ReverterStock() {
    const TDocItem key = ChaveDocMaster();
    db::Transaction& tr = MasterUpdateTransaction();
    TStockMovs movs(tr.database());
    if (movs.Processar(m_dm.UserName, key.Numero, key.Ano, key.Tipo, key.Serie, -1)) return true;
    ReportError(QStringLiteral("Ocorreu um erro ao remover o documento do movimento de stock.") +
                (movs.LastError() ? QLatin1Char('\n') + movs.LastError()->message() : QString()));
    return false;
}

// ---------------------------------------------------------------- reopening and voiding

int TDocumento::AnularDocumento(bool AAnular) {
    return AnularDocumento(ChaveDocMaster(), AAnular);
}

int TDocumento::AnularDocumento(const TDocItem& ADoc, bool AAnular) {
    int resultado = 0;
    TFechoDoc assinatura;
    const auto assinar = [&](db::Transaction& tr) {
        assinatura = AssinarAntesDeAnular(tr, ADoc, *ChaveAssinaturaDasDefinicoes(m_dm));
        return assinatura.IsFechado();
    };
    if (!ExecDocProc(QStringLiteral("ANULAR_DOCUMENTO"),
                     {{QStringLiteral("TIPO"), ADoc.Tipo},
                      {QStringLiteral("NUMERO"), ADoc.Numero},
                      {QStringLiteral("ANO"), ADoc.Ano},
                      {QStringLiteral("SERIE"), SerieOf(ADoc.Serie)},
                      {QStringLiteral("ANULAR"), AAnular ? 1 : 0}},
                     resultado, AAnular ? std::function<bool(db::Transaction&)>(assinar) : nullptr)) {
        ReportError(SQLErrorText);
        return 0;
    }
    if (assinatura.Resultado == TFechoResultado::AnterioresEmAberto) ReportWarning(assinatura.Mensagem);
    if (assinatura.Resultado == TFechoResultado::ErroAssinatura) ReportError(assinatura.Mensagem);
    return resultado;
}
