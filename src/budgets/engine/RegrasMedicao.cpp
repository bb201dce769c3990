/*
 * Holds the figures typed into a measurement report to what its budget still has to measure, and
 * fills a report from an awarded budget. The constructor hooks the events of the memory lines:
 * starting an edit remembers the line's three measured figures, and a change to one of them is
 * tried on a copy, then either applied to the document or undone and aborted. The checking hooks
 * stay quiet while the document is working, the controls are off or a refusal is being undone.
 * Choosing a budget looks it up in a fresh list of awarded ones before it replaces the report's
 * lines and reference.
 */
#include "budgets/engine/RegrasMedicao.h"

#include "budgets/BudgetsSql.h"
#include "budgets/engine/AutosMedicao.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocFields.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QLocale>
#include <algorithm>

using namespace kv;
using namespace kv::docfields;

namespace regras_medicao_int {

double Num(DataSet* ds, const char* campo) {
    return ValueOf(ds, QString::fromLatin1(campo)).toDouble();
}

// Only ends the working state: BeginWorking must have been called just before it is created.
struct Fim {
    TAutosMedicao& d;
    ~Fim() { d.EndWorking(); }
};

} // namespace regras_medicao_int

namespace rmi = regras_medicao_int;

// The currency travels in UserS and its rate in UserF, where EscolherOrcamento picks them up. Text
// keys are trimmed because that method compares them exactly, and padding from the database would
// make a match fail.
QList<TDocItem> OrcamentosAdjudicados(TMyDM& dm, bool fornecedores) {
    QList<TDocItem> r;
    db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, BudgetsSql("AutosMedicao.OrcamentosAdjudicados"));
    q.setParam(QStringLiteral("DESTINO"), fornecedores ? 1 : 0);
    q.execute();
    while (q.next()) {
        TDocItem d(q.value(QStringLiteral("NUMERO")).toInt(), q.value(QStringLiteral("ANO")).toInt(),
                   q.value(QStringLiteral("TIPO_DOC")).toString().trimmed(),
                   q.value(QStringLiteral("SERIE")).toString().trimmed());
        d.ID = q.value(QStringLiteral("ID")).toInt();
        d.Versao = q.value(QStringLiteral("VERSAO")).toString().trimmed();
        d.Entidade = q.value(QStringLiteral("ENTIDADE_ID"));
        d.Obra = q.value(QStringLiteral("OBRA_ID"));
        d.Data = QDateTime(q.value(QStringLiteral("DATA")).toDate(), QTime());
        d.UserS = q.value(QStringLiteral("MOEDA_ID")).toString().trimmed();
        d.UserF = q.value(QStringLiteral("CAMBIO")).toDouble();
        r << d;
    }
    return r;
}

// Without memory lines no event is hooked. The two message functions are set before that, and both
// may be replaced or emptied, as their callers test them.
TRegrasMedicao::TRegrasMedicao(TAutosMedicao& doc) : m_doc(doc) {
    Avisar = [](const QString& t) { ReportWarning(t); };
    Informar = [](const QString& t) { ReportInfo(t); };
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l) return;
    const auto silencioso = [this, l] { return m_repondo || m_doc.IsWorking() || l->controlsDisabled(); };
    // Each hook leaves its own removal in m_desligar for the destructor, since the handlers hold
    // this object. The removal refers to the table's event, so the lines table must still exist
    // when these rules are destroyed.
    const auto ligar = [this](auto& evento, auto f) {
        const auto id = evento.add(std::move(f));
        m_desligar << [&evento, id] { evento.remove(id); };
    };
    ligar(l->onFieldChange, [this, l, silencioso](Field& f) {
        if (silencioso() || !l->isEditing() || l->readOnly()) return;
        // Upper case here, because MedidaAlterada compares the name with upper-case ones.
        const QString nome = f.name().toUpper();
        if (nome.startsWith(QLatin1String("MEDICAO_"))) MedidaAlterada(nome);
    });
    // A line that heads others, or one the budget made read-only, is not typed into.
    ligar(l->beforeEdit, [this, l, silencioso](DataSet&) {
        if (silencioso()) return;
        if (l->readOnly() || ValueOf(l, QStringLiteral("Read_Only")).toBool()) throw Abort();
        LembrarLinha();
    });
    // A new line has measured nothing, so a refusal on it goes back to 0 and not to the figures of
    // the line edited before.
    ligar(l->onNewRecord, [this](DataSet&) { m_qtd = m_valor = m_percent = 0; });
    ligar(l->beforePost, [this, l, silencioso](DataSet&) {
        FibDataSet* m = m_doc.TblDocMaster();
        if (silencioso() || !m || !m->isEditing()) return;
        m_doc.CalcularDocLinhaChanges(l);
    });
    // The line number must be read now, as the row is gone by afterDelete. -1 means that no lines
    // hang from it.
    ligar(l->beforeDelete, [this, l, silencioso](DataSet&) {
        if (silencioso() || l->readOnly()) return;
        m_delChildLinhas = ValueOf(l, QStringLiteral("Tem_Linhas")).toBool()
                               ? ValueOf(l, QStringLiteral("Linha")).toInt()
                               : -1;
    });
    ligar(l->afterDelete, [this, l, silencioso](DataSet&) {
        if (silencioso() || m_delChildLinhas < 0) return;
        const int pai = m_delChildLinhas;
        // Cleared before the children go, so the mark cannot serve a later delete.
        m_delChildLinhas = -1;
        // The lines under it go with it, as the engine's own deletes.
        m_doc.BeginWorking();
        rmi::Fim fim{m_doc};
        // The numbers are gathered first and the rows deleted afterwards, since deleting during
        // the walk would move the cursor under the loop. The working state keeps the hooks above
        // quiet for these deletes.
        QList<int> filhos;
        for (l->first(); !l->eof(); l->next())
            if (ValueOf(l, QStringLiteral("Parent_Linha")).toInt() == pai)
                filhos << ValueOf(l, QStringLiteral("Linha")).toInt();
        for (int filho : filhos)
            if (l->locate(QStringLiteral("Linha"), filho)) l->deleteRecord();
    });
}

TRegrasMedicao::~TRegrasMedicao() {
    for (const auto& desligar : std::as_const(m_desligar)) desligar();
}

QString TRegrasMedicao::MensagemQuantidade() {
    return QStringLiteral("A Quantidade medida não pode ser superior à quantidade por medir!");
}

QString TRegrasMedicao::MensagemValor() {
    return QStringLiteral("O valor medido não pode ser superior ao valor por medir!");
}

QString TRegrasMedicao::MensagemQuantidadeAbaixo() {
    return QStringLiteral("A Quantidade medida não pode retirar mais do que a quantidade já medida!");
}

QString TRegrasMedicao::MensagemValorAbaixo() {
    return QStringLiteral("O valor medido não pode retirar mais do que o valor já medido!");
}

// Written the Portuguese way whatever the system's locale: 3.33 and 10 with two decimals each read
// 3,33 and 10,00. A negative number of decimals counts as 0.
QString TRegrasMedicao::MensagemQtdArredondada(double qtd, double valor, const TMedicaoDecimais& d) {
    const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    return QStringLiteral("A quantidade medida foi arredondada para %1; o valor medido fica %2, como foi escrito.")
        .arg(pt.toString(qtd, 'f', std::max(0, d.Q)), pt.toString(valor, 'f', std::max(0, d.P)));
}

// Taken when an edit starts and again after each accepted figure, so a refusal returns to the last
// accepted state and not to the start of the edit.
void TRegrasMedicao::LembrarLinha() {
    MemTable* l = m_doc.TblMemDocLinhas();
    m_qtd = rmi::Num(l, "Medicao_Qtd");
    m_valor = rmi::Num(l, "Medicao_Valor");
    m_percent = rmi::Num(l, "Medicao_Percent");
}

// Does not return: it ends in Abort, which also stops the change that called it.
void TRegrasMedicao::Recusar(const QString& mensagem) {
    MemTable* l = m_doc.TblMemDocLinhas();
    ++m_recusas;
    {
        // The line goes back to what it measured before the refused figure.
        m_repondo = true;
        // Writing the figures back fires the field event again; m_repondo silences it, or the
        // restored values would be checked in turn. The flag falls at the end of this block, even
        // on an error and before the warning is shown.
        struct Repor {
            bool& b;
            ~Repor() { b = false; }
        } repor{m_repondo};
        SetIf(l, QStringLiteral("Medicao_Qtd"), m_qtd);
        SetIf(l, QStringLiteral("Medicao_Valor"), m_valor);
        SetIf(l, QStringLiteral("Medicao_Percent"), m_percent);
    }
    if (Avisar) Avisar(mensagem);
    throw Abort();
}

void TRegrasMedicao::MedidaAlterada(const QString& campo) {
    MemTable* l = m_doc.TblMemDocLinhas();
    const TMedicaoDecimais d = m_doc.Decimais();
    TMedicaoCampo qual = TMedicaoCampo::Qtd;
    if (campo == QLatin1String("MEDICAO_VALOR"))
        qual = TMedicaoCampo::Valor;
    else if (campo == QLatin1String("MEDICAO_PERCENT"))
        qual = TMedicaoCampo::Percent;
    else if (campo != QLatin1String("MEDICAO_QTD"))
        return;
    // What the figure typed measures once the other two follow from it, held to the rule
    // the closing applies.
    TMedicaoLinha r;
    // The check works on this copy, so the document is not recalculated with a figure that may be
    // refused.
    r.QtdTotal = rmi::Num(l, "Qtd_Total");
    r.Total = rmi::Num(l, "Total");
    r.SaldoAntQtd = rmi::Num(l, "SALDO_ANT_QTD");
    r.SaldoAntValor = rmi::Num(l, "SALDO_ANT_VALOR");
    r.SaldoAntPercent = rmi::Num(l, "SALDO_ANT_PERCENT");
    r.AcumAntQtd = rmi::Num(l, "ACUM_ANT_QTD");
    r.AcumAntValor = rmi::Num(l, "ACUM_ANT_VALOR");
    r.AcumAntPercent = rmi::Num(l, "ACUM_ANT_PERCENT");
    r.MedicaoQtd = rmi::Num(l, "Medicao_Qtd");
    r.MedicaoValor = rmi::Num(l, "Medicao_Valor");
    r.MedicaoPercent = rmi::Num(l, "Medicao_Percent");
    MedicaoMedir(r, qual, d);
    switch (MedicaoForaDoSaldo(r, d.Q)) {
    case TMedicaoFora::QtdAcima:
    // Both cases give the user the same message.
    case TMedicaoFora::QtdCasas:
        Recusar(MensagemQuantidade());
        break;
    case TMedicaoFora::ValorAcima:
        Recusar(MensagemValor());
        break;
    case TMedicaoFora::QtdAbaixo:
        Recusar(MensagemQuantidadeAbaixo());
        break;
    case TMedicaoFora::ValorAbaixo:
        Recusar(MensagemValorAbaixo());
        break;
    case TMedicaoFora::Nada:
        break;
    }
    // Only now does the document take the figure and work out the line; the result becomes the
    // state the next refusal goes back to.
    m_doc.Medir(qual);
    LembrarLinha();
    // A value typed stays the line's value; the quantity that goes with it may not.
    if (qual == TMedicaoCampo::Valor && MedicaoQtdArredondada(r) && Informar)
        Informar(MensagemQtdArredondada(r.MedicaoQtd, r.MedicaoValor, d));
}

// Until the budget is found in the list nothing is written, so a false return leaves the report as
// it was.
bool TRegrasMedicao::EscolherOrcamento(const TDocItem& orcamento) {
    FibDataSet* m = m_doc.TblDocMaster();
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!m || !l || !m->isEditing() || m_doc.IsWorking() || m_doc.IsDocEstadoLocked()) return false;
    const bool fornecedores = ValueOf(m, QStringLiteral("DESTINO")).toInt() != 0;
    // Only what the picker offers: a closed, awarded version of the report's side.
    TDocItem o;
    bool achou = false;
    for (const TDocItem& d : OrcamentosAdjudicados(m_doc.DataModule(), fornecedores))
        if (d.Numero == orcamento.Numero && d.Ano == orcamento.Ano && d.Tipo == orcamento.Tipo &&
            d.Serie == orcamento.Serie && d.Versao == orcamento.Versao) {
            // The list's entry is used from here on, not the caller's: entity, works, date and
            // currency come from the database even if the caller filled in only the key.
            o = d;
            achou = true;
            break;
        }
    if (!achou) return false;
    // An unfinished edit is dropped first, so that it is not posted while the lines are emptied.
    if (l->isEditing()) l->cancel();
    m_doc.LimparTblMemDocLinhas();
    m->setValue(QStringLiteral("REF_ORC_NUMERO"), o.Numero);
    m->setValue(QStringLiteral("REF_ORC_TIPO_DOC"), o.Tipo);
    m->setValue(QStringLiteral("REF_ORC_ANO"), o.Ano);
    m->setValue(QStringLiteral("REF_ORC_DATA"), o.Data.date());
    m->setValue(QStringLiteral("REF_ORC_SERIE"), o.Serie);
    m->setValue(QStringLiteral("REF_ORC_VERSAO"), o.Versao);
    m->setValue(QStringLiteral("ENTIDADE_ID"), o.Entidade);
    m->setValue(QStringLiteral("OBRA_ID"), o.Obra);
    m_doc.SetEntidade(o.Entidade);
    m_doc.SetObra(o.Obra);
    // The amounts copied are the budget's: so are the currency and its rate.
    if (!o.UserS.isEmpty() && o.UserS != ValueOf(m, QStringLiteral("MOEDA_ID")).toString().trimmed()) {
        m->setValue(QStringLiteral("MOEDA_ID"), o.UserS);
        // A missing or zero rate becomes 1, as amounts could not be converted with 0. A budget
        // without a currency leaves the report's own.
        m->setValue(QStringLiteral("CAMBIO"), o.UserF > 0 ? o.UserF : 1.0);
        m_doc.SetMoeda(o.UserS);
    }
    m->setValue(QStringLiteral("NUMERO_AUTO"), m_doc.ProporNumeroAuto());
    m_doc.LoadLinhasFrom(tdOrcamentos, o.Numero, o.Ano, o.Tipo, o.Serie, o.Versao, false);
    // The full calculation needs all the budget's lines in place, so it follows the load.
    m_doc.CalcularDocLinhas(true);
    l->first();
    return true;
}
