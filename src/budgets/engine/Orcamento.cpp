#include "budgets/engine/Orcamento.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

using namespace kv;

namespace {

QVariant valor(DataSet* ds, const QString& campo) {
    Field* f = ds && ds->active() ? ds->findField(campo) : nullptr;
    return f ? f->value() : QVariant();
}

void setSe(DataSet* ds, const QString& campo, const QVariant& v) {
    if (Field* f = ds->findField(campo)) f->setValue(v);
}

} // namespace

TOrcamento::TOrcamento(TMyDM& dm, QObject* parent) : TDocumento(dm, parent) {}

const QList<TDocumento::TColunaMem>& TOrcamento::ColunasDaLinha() {
    static const QList<TColunaMem> k = [] {
        using C = TColunaMem;
        QList<C> c = {
            {QStringLiteral("PREFIXO_CAPITULO"), QStringLiteral("PREFIXO_CAPITULO")},
            {QStringLiteral("CAPITULO"), QStringLiteral("CAPITULO")},
            {QStringLiteral("CAPITULO_CLIENTE"), QStringLiteral("CAPITULO_CLIENTE")},
            {QStringLiteral("PARENT_CAPITULO"), QStringLiteral("PARENT_CAPITULO")},
            {QStringLiteral("FORCAR_PV"), QStringLiteral("ForcarPV"), C::Booleano},
            {QStringLiteral("IGNORA_CI"), QStringLiteral("Ignora_CI"), C::Booleano},
            {QStringLiteral("MARGEM_1"), QStringLiteral("K_Base")},
            {QStringLiteral("MARGEM_2"), QStringLiteral("K_Extra")},
            {QStringLiteral("MARGEM_VALOR"), QStringLiteral("Margem_Valor")},
            {QStringLiteral("MARGEM_PERCENT"), QStringLiteral("Margem_Per")},
            {QStringLiteral("SUMARIO"), QStringLiteral("Sumario")},
        };
        for (const char* custo : {"CUSTO_DIRECTO", "CUSTO_INDIRECTO", "CUSTO_EXTRA"}) {
            const QString mem = QString::fromLatin1(custo).toLower();
            c.append({QString::fromLatin1(custo), mem});
            c.append({QString::fromLatin1(custo) + QStringLiteral("_BASE"), mem, C::Base});
        }
        for (const char* p : {"C_", "CT_", "V_", "VT_"})
            for (const char* sufixo : kSufixosCategoria) {
                const QString n = QString::fromLatin1(p) + QString::fromLatin1(sufixo);
                c.append({n, n});
                c.append({n + QStringLiteral("_BASE"), n, C::Base});
            }
        return c;
    }();
    return k;
}

bool TOrcamento::SetSaveLinhasFields() {
    if (!TDocumento::SetSaveLinhasFields()) return false;
    GravarColunas(TblDocLinhas(), LinhaEmGravacao(), ColunasDaLinha(), Cambio());
    return true;
}

void TOrcamento::SetLoadLinhasFields() {
    DataSet* st = TblDocLinhas();
    MemTable* l = TblMemDocLinhas();
    // The budget's columns first, so that the engine's refresh of an open budget prices
    // the line with its margins and costs.
    CarregarColunas(l, st, ColunasDaLinha());
    TDocumento::SetLoadLinhasFields();
    if (!st || !l || !l->isEditing()) return;
    const QVariant custoUn = valor(st, QStringLiteral("CUSTO_UN"));
    if (valor(l, QStringLiteral("Custo_Un")) == custoUn) return;
    // The stored unit cost wins over the article's current one.
    setSe(l, QStringLiteral("Custo_Un"), custoUn);
    if (DataSet* m = TblDocMaster(); m && m->isEditing()) CalcularDocLinhaChanges(l);
}

TOrcamento::~TOrcamento() = default;

QString TOrcamento::DocVersao() const {
    return valor(TblDocMaster(), QStringLiteral("VERSAO")).toString();
}

int TOrcamento::GetNumeradorInterno() {
    DataSet* t = m_numeradores;
    if (!t) return 1;
    t->close();
    t->open();
    const QVariant n = valor(t, QStringLiteral("NUMERADOR"));
    t->close();
    return std::max(1, (n.isNull() ? 0 : n.toInt()) + 1);
}

int TOrcamento::navegar(Passo passo, QString& AVersao, int& AAno, const QVariant& ANumero) {
    FibDataSet* master = TblDocMaster();
    if (!master) return 0;
    // The table is the kind's own (budgets or measurement reports); values are bound.
    const QString base = QStringLiteral(" FROM ") + master->updateTableName() +
                         QStringLiteral(" WHERE TIPO_DOC=:T AND SERIE=:S");
    QVariantMap params{{QStringLiteral("T"), TipoDoc()}, {QStringLiteral("S"), Serie()}};
    const bool qualquerAno = AAno == -1;
    const bool semVersao = AVersao.isEmpty();
    QString sql;
    switch (passo) {
    case Passo::Primeiro:
    case Passo::Ultimo: {
        const QString ordem = passo == Passo::Primeiro
                                  ? QStringLiteral(" ORDER BY ANO, NUMERO, VERSAO")
                                  : QStringLiteral(" ORDER BY ANO DESC, NUMERO DESC, VERSAO DESC");
        if (qualquerAno) {
            sql = QStringLiteral("SELECT FIRST 1 NUMERO, ANO, VERSAO") + base + ordem;
        } else {
            sql = QStringLiteral("SELECT FIRST 1 NUMERO, ANO, VERSAO") + base + QStringLiteral(" AND ANO=:A") + ordem;
            params.insert(QStringLiteral("A"), AAno);
        }
        break;
    }
    case Passo::Seguinte:
    case Passo::Anterior: {
        params.insert(QStringLiteral("A"), qualquerAno ? valor(master, QStringLiteral("ANO")) : QVariant(AAno));
        params.insert(QStringLiteral("N"), ANumero.isNull() ? valor(master, QStringLiteral("NUMERO")) : ANumero);
        params.insert(QStringLiteral("V"), semVersao ? DocVersao() : AVersao);
        sql = QStringLiteral("SELECT FIRST 1 NUMERO, ANO, VERSAO") + base +
              (passo == Passo::Seguinte
                   ? QStringLiteral(" AND ((ANO=:A AND NUMERO=:N AND VERSAO>:V) OR (ANO=:A AND NUMERO>:N)"
                                    " OR (ANO>:A)) ORDER BY ANO, NUMERO, VERSAO")
                   : QStringLiteral(" AND ((ANO=:A AND NUMERO=:N AND VERSAO<:V) OR (ANO=:A AND NUMERO<:N)"
                                    " OR (ANO<:A)) ORDER BY ANO DESC, NUMERO DESC, VERSAO DESC"));
        break;
    }
    }
    const QVector<QVariant> row = PrimeiraLinha(sql, params);
    if (row.size() < 3 || row[0].isNull()) return 0;
    if (qualquerAno && !row[1].isNull()) AAno = row[1].toInt();
    if (semVersao) AVersao = row[2].toString();
    return row[0].toInt();
}

int TOrcamento::GetFirstDocNumber(QString& AVersao, int& AAno) {
    return navegar(Passo::Primeiro, AVersao, AAno, {});
}

int TOrcamento::GetLastDocNumber(QString& AVersao, int& AAno) {
    return navegar(Passo::Ultimo, AVersao, AAno, {});
}

int TOrcamento::GetNextDocNumber(QString& AVersao, int& AAno, const QVariant& ANumero) {
    return navegar(Passo::Seguinte, AVersao, AAno, ANumero);
}

int TOrcamento::GetPrevDocNumber(QString& AVersao, int& AAno, const QVariant& ANumero) {
    return navegar(Passo::Anterior, AVersao, AAno, ANumero);
}

void TOrcamento::InitTblMemDocLinhas() {
    TDocumento::InitTblMemDocLinhas();
    MemTable* l = TblMemDocLinhas();
    if (!l || !l->isEditing() || !l->findField(QStringLiteral("K_Base"))) return;
    BeginWorking();
    struct Fim {
        TOrcamento* d;
        ~Fim() { d->EndWorking(); }
    } fim{this};
    setSe(l, QStringLiteral("TEM_LINHAS"), false);
    setSe(l, QStringLiteral("PARENT_LINHA"), -1);
    setSe(l, QStringLiteral("ReadOnly"), false);
    setSe(l, QStringLiteral("ForcarPV"), false);
    setSe(l, QStringLiteral("K_Base"), valor(TblDocMaster(), QStringLiteral("MARGEM_1")).toDouble());
    setSe(l, QStringLiteral("K_Extra"), valor(TblDocMaster(), QStringLiteral("MARGEM_2")).toDouble());
    for (const char* c : {"Custo_Un", "Custo_Directo", "Custo_Indirecto", "Custo_Extra", "Custo_Total",
                          "Lucro_Valor", "Lucro_Per"})
        setSe(l, QString::fromLatin1(c), 0.0);
    for (const char* p : {"C_", "CT_", "V_", "VT_", "CP_"})
        for (const char* s : kSufixosCategoria) setSe(l, QString::fromLatin1(p) + QString::fromLatin1(s), 0.0);
}

void TOrcamento::InitTblDocMaster() {
    TDocumento::InitTblDocMaster();
    FibDataSet* m = TblDocMaster();
    if (!m || !m->isEditing()) return;
    setSe(m, QStringLiteral("FORCAR_PRECO"), false);
    setSe(m, QStringLiteral("FECHADO"), false);
    setSe(m, QStringLiteral("ADJUDICADO"), false);
    setSe(m, QStringLiteral("SITUACAO"), 0);
    setSe(m, QStringLiteral("MARGEM_1"), 0.0);
    setSe(m, QStringLiteral("MARGEM_2"), 0.0);
    // The first version of a new budget.
    if (valor(m, QStringLiteral("VERSAO")).toString().trimmed().isEmpty())
        setSe(m, QStringLiteral("VERSAO"), QStringLiteral("A"));
}

TOrcCalculo& TOrcamento::calculo() {
    // Made again when the editor binds other tables; kept otherwise, with the lines it
    // last computed.
    if (!m_calculo || m_calcLinhas != TblMemDocLinhas() || m_calcCustos != TblMemCustosLinhas()) {
        TOrcCalcTabelas tabs;
        tabs.Doc = CalcTabelas();
        tabs.Custos = TblMemCustosLinhas();
        tabs.CustosDoc = TblMemCustosDoc();
        m_calculo = std::make_unique<TOrcCalculo>(tabs, CalcConfig());
        m_calcLinhas = TblMemDocLinhas();
        m_calcCustos = TblMemCustosLinhas();
    } else {
        m_calculo->SetConfig(CalcConfig());
    }
    return *m_calculo;
}

double TOrcamento::GetCustoUn(MemTable* ADataSet) {
    return ADataSet ? calculo().GetCustoUn(*ADataSet) : 0;
}

void TOrcamento::CalcularDocLinhaChanges(MemTable* ADataSet) {
    calculo().CalcularDocLinhaChanges(ADataSet);
}

void TOrcamento::CalcularDocLinhaLucro() {
    calculo().CalcularDocLinhaLucro();
}

void TOrcamento::CalcularDocLinhas(bool ACompleto) {
    TOrcCalculo& c = calculo();
    if (c.CalcularDocLinhas(ACompleto)) SetTotaisDoc(c.Totais());
}

void TOrcamento::CalcularDocLinhasCI() {
    TOrcCalculo& c = calculo();
    if (c.CalcularDocLinhasCI()) SetTotaisDoc(c.Totais());
}

bool TOrcamento::UpdateCustosDaLinha(int ALinha) {
    TOrcCalculo& c = calculo();
    const bool feito = c.UpdateCustosDaLinha(ALinha);
    if (feito) SetTotaisDoc(c.Totais());
    return feito;
}

void TOrcamento::DeleteCustosDaLinha(int ALinha) {
    TOrcCalculo& c = calculo();
    c.DeleteCustosDaLinha(ALinha);
    SetTotaisDoc(c.Totais());
}

void TOrcamento::CalcularDocCustosChanges(MemTable* ADataSet) {
    calculo().CalcularDocCustosChanges(ADataSet);
}
