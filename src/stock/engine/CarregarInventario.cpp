#include "stock/engine/CarregarInventario.h"

#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/CamposLinha.h"
#include "invoicing/engine/CopiarDocumento.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/SelectSql.h"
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
        return "Familia";
    case TChaveCarga::SubFamilia:
        return "SubFamilia";
    case TChaveCarga::Marca:
        return "Marca";
    case TChaveCarga::Categoria:
        break;
    }
    return "Categoria";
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
// So the new-line handlers run for its first line only; the next ones start with what
// they gave (already their fields' values), set by the table as it makes the row.
class ModeloDeLinha {
public:
    explicit ModeloDeLinha(MemTable& linhas) : m_l(linhas) {}
    ~ModeloDeLinha() {
        if (!m_trocados) return;
        std::swap(m_eventos, m_l.onNewRecord);
        m_l.setNewRecordValues({});
    }
    ModeloDeLinha(const ModeloDeLinha&) = delete;
    ModeloDeLinha& operator=(const ModeloDeLinha&) = delete;

    void Nova() {
        m_l.append();
        if (m_trocados) return;
        MemTable::FieldValues valores;
        for (int i = 0, n = m_l.fieldCount(); i < n; ++i) {
            const kv::Field& f = m_l.field(i);
            if (!f.isData() || f.isAutoIncrement()) continue;
            const QVariant v = f.value();
            if (!kv::isNullValue(v)) valores.emplace_back(i, v);
        }
        m_l.setNewRecordValues(valores);
        std::swap(m_eventos, m_l.onNewRecord);
        m_trocados = true;
    }

private:
    MemTable& m_l;
    kv::DataSet::Handler m_eventos;
    bool m_trocados = false;
};

} // namespace carregar_inventario_int

using namespace carregar_inventario_int;

TCarregarInventario::TCarregarInventario(TInventarios& documento, TEntradaLinhas& entrada)
    : m_doc(documento), m_entrada(entrada) {}

TCarregarInventario::TSelects TCarregarInventario::Selects(TChaveCarga chave, const QVariant& valor) {
    const QByteArray nome = Consulta(chave);
    auto sql = [](const QByteArray& n) { return StockSql(n.constData()); };
    return {sql("Inventario.Carregar" + nome), sql("Inventario.Carregar" + nome + "Referencias"),
            kv::splitSelect(sql("Inventario.Chave" + nome)).where, {{QStringLiteral("CHAVE"), valor}}};
}

TCarregarInventario::TSelects TCarregarInventario::SelectsFiltro(const kv::FilterSql& filtro) {
    // No condition is every active article, not an empty "()".
    const QString condicao =
        filtro.isEmpty() ? QStringLiteral("(1 = 1)") : QLatin1Char('(') + filtro.text + ')';
    auto sql = [&](const char* nome) { return StockSql(nome).replace(QStringLiteral("(1 = 1)"), condicao); };
    return {sql("Inventario.CarregarFiltro"), sql("Inventario.CarregarFiltroReferencias"),
            kv::splitSelect(sql("Inventario.ChaveFiltro")).where, filtro.params};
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

QVariant TCarregarInventario::Armazem() const {
    QVariant armazem = m_doc.UltimoArmazem;
    if (armazem.isNull() || armazem.toInt() == 0) armazem = Val(m_doc.TblDocMaster(), "ARMAZEM_ID");
    if (armazem.isNull() || armazem.toInt() == 0) return {};
    return armazem;
}

bool TCarregarInventario::PodeCarregar() const {
    MemTable* l = m_doc.TblMemDocLinhas();
    kv::DataSet* m = m_doc.TblDocMaster();
    return l && l->active() && m && m->isEditing() && !m_doc.IsWorking();
}

int TCarregarInventario::CarregarSelects(const TSelects& s) {
    if (!PodeCarregar()) return 0;
    const QVariant armazem = Armazem();
    // Without a warehouse the codes' load says so (when there are codes at all).
    if (armazem.isNull()) return CarregarCodigos(Codigos(s));
    // A line being typed is stored first, reading its own stock: the stock the load reads
    // stands for the load's codes only.
    if (!LinhaEmCursoGravada()) return 0;
    // The codes, their articles and references and their stock in one read per select.
    QStringList codigos;
    const bool lidos = m_doc.LerArtigosDaCarga(s.condicao, s.params, armazem, codigos);
    if (!lidos) return CarregarCodigos(Codigos(s));
    int n = 0;
    try {
        n = Preencher(codigos, armazem, true);
    } catch (...) {
        m_doc.EsquecerArtigosDaCarga();
        throw;
    }
    m_doc.EsquecerArtigosDaCarga();
    return n;
}

bool TCarregarInventario::LinhaEmCursoGravada() {
    try {
        m_doc.TblMemDocLinhas()->checkBrowseMode();
        return true;
    } catch (const kv::Abort&) {
        return false;
    }
}

int TCarregarInventario::CarregarCodigos(const QStringList& codigos) {
    if (!PodeCarregar() || codigos.isEmpty()) return 0;
    // Every loaded line goes where a new line goes: without a warehouse there, none goes.
    const QVariant armazem = Armazem();
    if (armazem.isNull()) {
        kv::ReportError(QString::fromUtf8(TRegrasLinhasStock::kSemArmazem));
        return 0;
    }
    return Preencher(codigos, armazem, false);
}

int TCarregarInventario::Preencher(const QStringList& codigos, const QVariant& armazem, bool stocksLidos) {
    MemTable* l = m_doc.TblMemDocLinhas();
    // Nothing to add: the stock read for it is not left behind for the lines typed next.
    if (codigos.isEmpty() || !LinhaEmCursoGravada()) {
        m_doc.EsquecerStocksDoArmazem();
        return 0;
    }
    if (ActualizacaoVista) ActualizacaoVista(true);
    if (!stocksLidos) m_doc.LerStocksDoArmazem(armazem);
    int n = 0;
    {
        // The after-post steps are the user's lines' only: no dialog, no move of the
        // warehouse new lines take, no recalculation per line.
        kv::ControlsDisabled parado(*l);
        ModeloDeLinha modelo(*l);
        // Each line is calculated once, with its count: by the count's line rules before it
        // is stored, or here where none did (with its stock: a reference's code is its own
        // only once the fill is over); the type's decimals and the header's rate read once.
        struct Calculo {
            TEntradaLinhas& e;
            MemTable& l;
            int gancho = -1, antes = 0;
            TInventarios& d;
            Calculo(TEntradaLinhas& entrada, MemTable& linhas, TInventarios& doc)
                : e(entrada), l(linhas), d(doc) {
                e.CalcularAoPreencher = false;
                d.FixarConstantesDaCarga(true);
                gancho = l.beforePost.add([this, &doc](kv::DataSet&) {
                    if (doc.LinhasCalculadas() != antes) return;
                    doc.SetQtdStk();
                    doc.CalcularDocLinhaChanges(&l);
                });
            }
            ~Calculo() {
                d.FixarConstantesDaCarga(false);
                e.CalcularAoPreencher = true;
                l.beforePost.remove(gancho);
            }
        } calculo(m_entrada, *l, m_doc);
        for (const QString& codigo : codigos) {
            try {
                modelo.Nova();
                if (!m_entrada.ProdutoChanged(codigo, false)) {
                    if (l->isEditing()) l->cancel();
                    continue;
                }
                if (!l->isEditing()) l->edit();
                Set(l, "Qtd", 0.0);
                calculo.antes = m_doc.LinhasCalculadas();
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
    // A loaded article already counted on another line counts with it.
    if (n > 0) m_doc.AcertarContagens(false);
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
