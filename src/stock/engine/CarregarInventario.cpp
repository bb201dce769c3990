#include "stock/engine/CarregarInventario.h"

#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/CamposLinha.h"
#include "invoicing/engine/CopiarDocumento.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "stock/StockSql.h"
#include "stock/engine/Inventario.h"
#include "stock/engine/RegrasLinhasStock.h"

#include <utility>
#include <vector>

using kv::MemTable;
using namespace kv::camposlinha;

namespace carregar_inventario_int {

const char* Consulta(TChaveCarga chave) {
    switch (chave) {
    case TChaveCarga::Familia:
        return "Inventario.CarregarFamilia";
    case TChaveCarga::SubFamilia:
        return "Inventario.CarregarSubFamilia";
    case TChaveCarga::Marca:
        return "Inventario.CarregarMarca";
    case TChaveCarga::Categoria:
        break;
    }
    return "Inventario.CarregarCategoria";
}

// The first column of every row of the statement, its parameters bound.
QStringList Ler(kv::db::Database& db, const QString& sql, const QVariantMap& params) {
    QStringList out;
    kv::db::Transaction tr(db, kv::db::TransactionOptions::reading());
    kv::db::Query q(tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    while (q.next()) out << q.value(0).toString().trimmed();
    tr.commit();
    return out;
}

// Every line of a load starts from the same defaults: the header, the warehouse new lines
// take and the day stay as they are while it runs (its lines' after-post steps are off).
// So the new-line handlers run for its first line only; the next ones copy what they gave.
class ModeloDeLinha {
public:
    ModeloDeLinha(MemTable& linhas, TDocumento& doc) : m_l(linhas), m_doc(doc) {}
    ~ModeloDeLinha() {
        if (m_trocados) std::swap(m_eventos, m_l.onNewRecord);
    }
    ModeloDeLinha(const ModeloDeLinha&) = delete;
    ModeloDeLinha& operator=(const ModeloDeLinha&) = delete;

    void Nova() {
        m_l.append();
        if (m_trocados) return;
        for (int i = 0, n = m_l.fieldCount(); i < n; ++i) {
            const kv::Field& f = m_l.field(i);
            if (!f.isData() || f.isAutoIncrement()) continue;
            const QVariant v = f.value();
            if (!kv::isNullValue(v)) m_valores.emplace_back(i, v);
        }
        std::swap(m_eventos, m_l.onNewRecord);
        m_trocados = true;
        m_l.onNewRecord.add([this](kv::DataSet&) { Copiar(); });
    }

private:
    void Copiar() {
        // The engine's own writes, in one step: the handlers' values already hold what
        // their field reactions gave.
        m_doc.BeginWorking();
        struct Fim {
            TDocumento& d;
            ~Fim() { d.EndWorking(); }
        } fim{m_doc};
        m_l.setValues(m_valores);
    }

    MemTable& m_l;
    TDocumento& m_doc;
    kv::DataSet::Handler m_eventos;
    bool m_trocados = false;
    MemTable::FieldValues m_valores;
};

} // namespace carregar_inventario_int

using namespace carregar_inventario_int;

TCarregarInventario::TCarregarInventario(TInventarios& documento, TEntradaLinhas& entrada)
    : m_doc(documento), m_entrada(entrada) {}

TCarregarInventario::TSelects TCarregarInventario::Selects(TChaveCarga chave, const QVariant& valor) {
    const QString nome = QString::fromLatin1(Consulta(chave));
    return {StockSql(nome.toLatin1().constData()),
            StockSql((nome + QStringLiteral("Referencias")).toLatin1().constData()),
            {{QStringLiteral("CHAVE"), valor}}};
}

TCarregarInventario::TSelects TCarregarInventario::SelectsFiltro(const kv::FilterSql& filtro) {
    // No condition is every active article, not an empty "()".
    const QString condicao =
        filtro.isEmpty() ? QStringLiteral("(1 = 1)") : QLatin1Char('(') + filtro.text + ')';
    auto sql = [&](const char* nome) { return StockSql(nome).replace(QStringLiteral("(1 = 1)"), condicao); };
    return {sql("Inventario.CarregarFiltro"), sql("Inventario.CarregarFiltroReferencias"), filtro.params};
}

QStringList TCarregarInventario::Codigos(const TSelects& s) {
    kv::FibDataSet* m = m_doc.TblDocMaster();
    if (!m) return {};
    return Ler(m->database(), s.artigos, s.params) + Ler(m->database(), s.referencias, s.params);
}

QStringList TCarregarInventario::Codigos(TChaveCarga chave, const QVariant& valor) {
    if (valor.isNull() || valor.toString().trimmed().isEmpty()) return {};
    return Codigos(Selects(chave, valor));
}

QStringList TCarregarInventario::CodigosFiltro(const kv::FilterSql& filtro) {
    return Codigos(SelectsFiltro(filtro));
}

int TCarregarInventario::Carregar(TChaveCarga chave, const QVariant& valor) {
    if (valor.isNull() || valor.toString().trimmed().isEmpty()) return 0;
    return CarregarSelects(Selects(chave, valor));
}

int TCarregarInventario::CarregarFiltro(const kv::FilterSql& filtro) {
    return CarregarSelects(SelectsFiltro(filtro));
}

int TCarregarInventario::CarregarSelects(const TSelects& s) {
    const QStringList codigos = Codigos(s);
    if (codigos.isEmpty()) return 0;
    // The articles and references of the load read at once, not asked for code by code.
    const bool lidos = m_doc.LerArtigosDaCarga(s.artigos, s.referencias, s.params);
    int n = 0;
    try {
        n = CarregarCodigos(codigos);
    } catch (...) {
        if (lidos) m_doc.EsquecerArtigosDaCarga();
        throw;
    }
    if (lidos) m_doc.EsquecerArtigosDaCarga();
    return n;
}

int TCarregarInventario::CarregarCodigos(const QStringList& codigos) {
    MemTable* l = m_doc.TblMemDocLinhas();
    kv::DataSet* m = m_doc.TblDocMaster();
    if (!l || !l->active() || !m || !m->isEditing() || m_doc.IsWorking() || codigos.isEmpty()) return 0;
    // Every loaded line goes where a new line goes: without a warehouse there, none goes.
    QVariant armazem = m_doc.UltimoArmazem;
    if (armazem.isNull() || armazem.toInt() == 0) armazem = Val(m, "ARMAZEM_ID");
    if (armazem.isNull() || armazem.toInt() == 0) {
        kv::ReportError(QString::fromUtf8(TRegrasLinhasStock::kSemArmazem));
        return 0;
    }
    try {
        l->checkBrowseMode();
    } catch (const kv::Abort&) {
        return 0;
    }
    if (ActualizacaoVista) ActualizacaoVista(true);
    m_doc.LerStocksDoArmazem(armazem);
    int n = 0;
    {
        // The after-post steps are the user's lines' only: no dialog, no move of the
        // warehouse new lines take, no recalculation per line.
        kv::ControlsDisabled parado(*l);
        ModeloDeLinha modelo(*l, m_doc);
        for (const QString& codigo : codigos) {
            try {
                modelo.Nova();
                if (!m_entrada.ProdutoChanged(codigo, false)) {
                    if (l->isEditing()) l->cancel();
                    continue;
                }
                if (!l->isEditing()) l->edit();
                Set(l, "Qtd", 0.0);
                l->post();
                ++n;
            } catch (const kv::Abort&) {
                if (l->isEditing()) l->cancel();
                break;
            } catch (const std::exception& e) {
                if (l->isEditing()) l->cancel();
                kv::ReportError(QString::fromUtf8(e.what()));
                break;
            }
        }
    }
    m_doc.EsquecerStocksDoArmazem();
    if (ActualizacaoVista) ActualizacaoVista(false);
    return n;
}

bool CopiarInventario(TMyDM& dm, TInventarios& documento, TDocTables& tabelas, const TOrigemCopia& origem) {
    if (!CopiarDocumento(dm, documento, tabelas, origem, 0, nullptr)) return false;
    // The origin's stock was the stock of its day.
    documento.LerStocksDasLinhas();
    documento.CalcularDocLinhas(false);
    return true;
}
