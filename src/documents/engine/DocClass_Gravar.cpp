// Saving a document: the master's columns, the stored detail rows rewritten from the
// memory tables, the closing with its signature, the stock movement rows and the points
// row, all in one unit of work with the numbering; and the re-stamping for
// synchronisation.
#include "documents/DocumentsSql.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocClass_Hash.h"
#include "documents/engine/DocClass_Numeracao.h"
#include "documents/engine/DocFields.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/Grelhas.h"

#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QDate>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

using namespace kv;
using namespace kv::db;
using namespace kv::docfields;

namespace {

// Fallback message: SaveDocumento puts it in fGravarErro when a detail or posting step returns
// false without having left a text of its own, so the failure told to the user is not blank.
const QString kErroDetalhes = QStringLiteral("Ocorreu um erro ao guardar tabelas de detalhe do documento!");

// A detail step failed and its message is waiting: the unit of work ends here.
struct GravacaoInterrompida : std::exception {
    // This text is not shown. SaveDocumento catches the type ahead of the general std::exception
    // handler and reports fGravarErro instead, so that handler must stay first among the catches.
    const char* what() const noexcept override { return "save interrupted"; }
};

// Columns the posting procedures own: a save of the header never writes them.
const QString kColunasDosLancamentos =
    QStringLiteral("CC_OK;FACTURADO;FACTURADO_VEZES;REF_ORIGENS_OK;PONTOS_OK;PONTOS_TOTAL");

// The documents a closed one was made from (its lines' origins) count it as their
// invoice within its closing: a program ended before the postings that follow leaves
// neither the origins offered again nor the closed document unaccounted. The stock
// posting's own call then finds it done; reversing the stock takes it back.
void MarcarOrigens(Transaction& tr, const FibDataSet* m, const TDocItem& key) {
    // An empty table name counts as DOCUMENTOS, the same test FecharNaGravacao makes. A kind whose
    // master lives in another table returns here and its origins are not touched.
    const QString tabela = m ? m->updateTableName() : QString();
    if (!tabela.isEmpty() && tabela.compare(QStringLiteral("DOCUMENTOS"), Qt::CaseInsensitive) != 0) return;
    StoredProc sp(tr, QStringLiteral("UPDATE_DOCUMENTO_FACTURADO2"));
    sp.setParam(QStringLiteral("TIPO_DOC"), key.Tipo);
    sp.setParam(QStringLiteral("NUMERO"), key.Numero);
    sp.setParam(QStringLiteral("ANO"), key.Ano);
    sp.setParam(QStringLiteral("SERIE"), key.Serie);
    sp.setParam(QStringLiteral("DELTA"), 1);
    sp.execute();
}

// A null value converts to false, so a flag column is stored as 0 and not left empty: null gives
// 0, true gives 1.
QVariant Bool01(const QVariant& v) {
    return v.toBool() ? 1 : 0;
}

// How a stored column takes a memory value.
enum class Conv { Igual, Base, Base6, Booleano };

// One column of a stored row and the memory column that feeds it. A memory column may feed two
// stored ones: Custo_Un goes as it is into CUSTO_UN and, divided by the exchange rate, into
// CUSTO_UN_BASE. The names must be literals or live as long, since only the pointers are kept.
struct Coluna {
    const char* stored;
    const char* mem;
    Conv conv;
};

// The memory line's columns on the stored line; a column missing on either side is left out.
const Coluna kColunasLinha[] = {
    {"VENDEDOR_ID", "Vendedor", Conv::Igual},
    {"ARMAZEM_ID", "Armazem", Conv::Igual},
    {"CODIGO", "Codigo", Conv::Igual},
    {"TIPO_CODIGO", "TIPO_CODIGO", Conv::Igual},
    {"DESCRICAO", "Descricao", Conv::Igual},
    {"OBS", "OBS", Conv::Igual},
    {"LINHA", "Linha", Conv::Igual},
    {"QTD", "Qtd", Conv::Igual},
    {"UNIDADE", "Un", Conv::Igual},
    {"QTD_FACTOR", "QtdFactor", Conv::Igual},
    {"QTD_TOTAL", "QtdTotal", Conv::Igual},
    {"QTD_ABC", "Qtd_ABC", Conv::Igual},
    {"QTD_A", "Qtd_A", Conv::Igual},
    {"QTD_B", "Qtd_B", Conv::Igual},
    {"QTD_C", "Qtd_C", Conv::Igual},
    {"PRECO", "Preco", Conv::Igual},
    {"PRECO_BASE", "Preco_Base", Conv::Igual},
    {"DESCONTO_1", "Desconto_1", Conv::Igual},
    {"DESCONTO_2", "Desconto_2", Conv::Igual},
    {"DESCONTO_3", "Desconto_3", Conv::Igual},
    {"TOTAL", "Total", Conv::Igual},
    {"TOTAL_BASE", "Total_Base", Conv::Igual},
    {"IVA_ID", "Iva", Conv::Igual},
    {"IVA_TAXA", "Taxa_Iva", Conv::Igual},
    {"IVA_OBS", "IVA_OBS", Conv::Igual},
    {"CUSTO_UN", "Custo_Un", Conv::Igual},
    {"CUSTO_UN_BASE", "Custo_Un", Conv::Base},
    {"CUSTO_TOTAL", "Custo_Total", Conv::Igual},
    {"CUSTO_TOTAL_BASE", "Custo_Total", Conv::Base},
    {"ILIQUIDO", "Iliquido", Conv::Igual},
    {"ILIQUIDO_BASE", "Iliquido", Conv::Base},
    {"VALOR_DESCO", "VDesco", Conv::Igual},
    {"VALOR_DESCO_BASE", "VDesco", Conv::Base},
    {"VALOR_DESCO_FINAL", "VDescoFinal", Conv::Igual},
    {"VALOR_DESCO_FINAL_BASE", "VDescoFinal", Conv::Base},
    {"VALOR_IVA", "VIva", Conv::Igual},
    {"VALOR_IVA_BASE", "VIva", Conv::Base},
    {"INCIDENCIA", "VIncidencia", Conv::Igual},
    {"INCIDENCIA_BASE", "VIncidencia", Conv::Base},
    {"LUCRO_VALOR", "Lucro_Valor", Conv::Igual},
    {"LUCRO_VALOR_BASE", "Lucro_Valor", Conv::Base},
    {"LUCRO_PERCENT", "Lucro_Per", Conv::Igual},
    {"PARENT_LINHA", "Parent_Linha", Conv::Igual},
    {"TEM_LINHAS", "Tem_Linhas", Conv::Booleano},
    {"READ_ONLY", "ReadOnly", Conv::Booleano},
    {"PESO_UN", "PESO_UN", Conv::Igual},
    {"PESO_TOTAL", "PESO_TOTAL", Conv::Igual},
    {"VOLUME_UN", "VOLUME_UN", Conv::Igual},
    {"VOLUME_TOTAL", "VOLUME_TOTAL", Conv::Igual},
    {"IS_REFERENCIA", "IS_REFERENCIA", Conv::Booleano},
    {"TEM_GRELHAS", "TEM_GRELHAS", Conv::Booleano},
    {"TEM_SERIES", "TEM_SERIES", Conv::Booleano},
    {"TEM_LOTES", "TEM_LOTES", Conv::Booleano},
    {"HOR", "HOR", Conv::Igual},
    {"VER", "VER", Conv::Igual},
    {"DATA_ENTREGA", "DataEntrega", Conv::Igual},
    {"LOTE", "LOTE", Conv::Igual},
    {"REF_DOCUMENTO", "REF_DOCUMENTO", Conv::Igual},
    {"REF_DOC_ANO", "REF_ANO", Conv::Igual},
    {"REF_DOC_NUMERO", "REF_NUMERO", Conv::Igual},
    {"REF_DOC_TIPO_DOC", "REF_TIPO_DOC", Conv::Igual},
    {"REF_DOC_SERIE", "REF_SERIE", Conv::Igual},
    {"REF_DOC_LINHA", "REF_DOC_LINHA", Conv::Igual},
    {"IRS_DEDUZIR", "IRS_DEDUZIR", Conv::Booleano},
    {"ECO_VALOR", "EcoValor", Conv::Igual},
    {"ECO_VALOR_BASE", "EcoValor", Conv::Base6},
    {"T_ECO_VALOR", "T_EcoValor", Conv::Igual},
    {"T_ECO_VALOR_BASE", "T_EcoValor", Conv::Base6},
    {"ECO_REEE", "EcoREEE", Conv::Igual},
    {"ECO_REEE_BASE", "EcoREEE", Conv::Base6},
    {"T_ECO_REEE", "T_EcoREEE", Conv::Igual},
    {"T_ECO_REEE_BASE", "T_EcoREEE", Conv::Base6},
    {"DIREITOS_AUTOR", "DireitosAutor", Conv::Igual},
    {"DIREITOS_AUTOR_BASE", "DireitosAutor", Conv::Base6},
    {"T_DIREITOS_AUTOR", "T_DireitosAutor", Conv::Igual},
    {"T_DIREITOS_AUTOR_BASE", "T_DireitosAutor", Conv::Base6},
    {"USER1C", "USER1C", Conv::Igual},
    {"USER2C", "USER2C", Conv::Igual},
    {"USER3C", "USER3C", Conv::Igual},
    {"USER4C", "USER4C", Conv::Igual},
    {"USER5C", "USER5C", Conv::Igual},
    {"USER6C", "USER6C", Conv::Igual},
    {"USER1N", "USER1N", Conv::Igual},
    {"USER2N", "USER2N", Conv::Igual},
    {"USER3N", "USER3N", Conv::Igual},
    {"USER1D", "USER1D", Conv::Igual},
    {"USER2D", "USER2D", Conv::Igual},
    {"USER3D", "USER3D", Conv::Igual},
    {"MOVIMENTA_PONTOS", "MOVIMENTA_PONTOS", Conv::Booleano},
    {"PONTOS_EXTRA", "PONTOS_EXTRA", Conv::Igual},
    {"TIPO_PONTOS", "TIPO_PONTOS", Conv::Igual},
    {"TOTAL_PONTOS", "TOTAL_PONTOS", Conv::Igual},
};

// Turns a memory value into what the stored column takes. The base conversions divide by the
// document's exchange rate: 10 at a rate of 1.25 is stored as 8. Base keeps the full quotient,
// Base6 rounds it to six decimals, so 1 at a rate of 3 becomes 0.333333.
QVariant Converter(const QVariant& v, Conv conv, double cambio) {
    switch (conv) {
    case Conv::Igual:
        return v;
    case Conv::Booleano:
        return Bool01(v);
    case Conv::Base:
        // An empty amount stays empty in base currency; without the test it would be stored as 0
        // and could no longer be told from a real zero.
        return v.isNull() ? v : QVariant(v.toDouble() / cambio);
    case Conv::Base6:
        return v.isNull() ? v : QVariant(RoundToDecimals(6, v.toDouble() / cambio));
    }
    return v;
}

// The listed columns found in a stored and a memory table, by field position: looked up
// by name once per pair of field lists rather than once per row.
struct MapaColunas {
    // The stamps of the two field lists when the positions were looked up. A position is good only
    // while both still match the tables; once a field list changes, the same number may point at
    // another column.
    quint64 storedStamp = 0;
    quint64 memStamp = 0;
    struct Par {
        int to;
        int from; // -1: not in the memory table
        Conv conv;
    };
    std::vector<Par> pares;
};

// Keeps one map per thread for each pair of tables and column list, and looks the names up again
// when a stamp differs or no pair was found. The list is known by its start alone, so the same
// start must come with the same end. The reference handed back stays good when other maps are
// added, because std::map does not move its entries.
const MapaColunas& MapaDe(DataSet* stored, DataSet* mem, const Coluna* begin, const Coluna* end) {
    thread_local std::map<std::tuple<const DataSet*, const DataSet*, const Coluna*>, MapaColunas> mapas;
    MapaColunas& m = mapas[{stored, mem, begin}];
    if (m.storedStamp == stored->fieldListStamp() && m.memStamp == mem->fieldListStamp() && !m.pares.empty())
        return m;
    m.storedStamp = stored->fieldListStamp();
    m.memStamp = mem->fieldListStamp();
    m.pares.clear();
    for (const Coluna* c = begin; c != end; ++c) {
        // A column the stored table lacks is dropped here. One that only the memory table lacks is
        // kept with position -1, because CopiarPares must still write 0 when it is a flag.
        const int to = stored->fieldIndex(QLatin1String(c->stored));
        if (to >= 0) m.pares.push_back({to, mem->fieldIndex(QLatin1String(c->mem)), c->conv});
    }
    return m;
}

// Copies the mapped columns from the memory row into the stored row; a flag missing in
// memory is written 0.
void CopiarPares(DataSet* stored, DataSet* mem, const MapaColunas& mapa, double cambio) {
    for (const MapaColunas::Par& p : mapa.pares) {
        // A column with no memory source keeps whatever the appended row already holds, flags
        // excepted.
        Field& to = stored->field(p.to);
        if (p.from < 0) {
            if (p.conv == Conv::Booleano) to.setValue(0);
            continue;
        }
        const QVariant v = Converter(mem->field(p.from).value(), p.conv, cambio);
        // Most of a new row's columns stay empty: writing empty over empty changes nothing.
        if (isNullValue(v) && to.isNull()) continue;
        to.setValue(v);
    }
}

// Copies the listed columns from the memory row into the stored row.
void Copiar(DataSet* stored, DataSet* mem, const Coluna* begin, const Coluna* end, double cambio) {
    CopiarPares(stored, mem, MapaDe(stored, mem, begin, end), cambio);
}

// A memory of its own behind `atual` for the life of the object; then what was there
// before (an inner one gives way to the outer again).
template <typename T> class Durante {
public:
    // The pointer is switched in the constructor's body, once the memory behind it is built, and
    // put back before that memory is destroyed. Objects over the same pointer must end in the
    // reverse order of their creation, as locals do; otherwise the pointer would be left on a
    // memory already gone.
    explicit Durante(T*& atual) : m_atual(atual), m_anterior(atual) { atual = &m_memoria; }
    ~Durante() { m_atual = m_anterior; }
    Durante(const Durante&) = delete;
    Durante& operator=(const Durante&) = delete;

private:
    T*& m_atual;
    T* m_anterior;
    T m_memoria;
};

// While a detail table is rewritten, the columns copied row after row (a kind's list in
// GravarColunas, the master's columns each row repeats) are found by name once per pair
// of tables and list, not once per row. Each entry keeps its list, which then stays
// where it is for the length of the rewrite.
struct ColunasLigadas {
    // The copy of the list shares its data with the caller's, as Qt lists do, so while the entry
    // lives no other list can turn up at the same address. That is what lets ColunasLigadasDe take
    // equal addresses as equal contents.
    struct Entrada {
        const DataSet* stored;
        const DataSet* mem;
        QList<TDocumento::TColunaMem> colunas;
        MapaColunas mapa;
    };
    std::vector<Entrada> entradas;
    struct DoMaster {
        const DataSet* stored;
        const DataSet* master;
        std::vector<const char*> nomes;
        quint64 storedStamp, masterStamp;
        std::vector<std::pair<int, int>> pares; // stored, master
    };
    std::vector<DoMaster> doMaster;
};
// Null unless RescreverDetalhe is at work on this thread. Code that copies rows outside it, such
// as SaveReferenciasEmGrelha, finds null here and goes by field name instead.
thread_local ColunasLigadas* g_colunasLigadas = nullptr;

// Maps the class's own conversion codes to the ones used here. Igual leaves the switch and shares
// the final return, so an unknown code also copies the value as it is.
Conv ConvDe(TDocumento::TColunaMem::Conv c) {
    switch (c) {
    case TDocumento::TColunaMem::Base:
        return Conv::Base;
    case TDocumento::TColunaMem::Base6:
        return Conv::Base6;
    case TDocumento::TColunaMem::Booleano:
        return Conv::Booleano;
    case TDocumento::TColunaMem::Igual:
        break;
    }
    return Conv::Igual;
}

// Looks up the positions of a kind's list. The memory table may be null: each source is then -1,
// and the copy writes 0 into the flags and leaves the other columns alone. The stamp of a missing
// table is taken as 0, as ColunasLigadasDe does when it compares.
void LigarColunas(MapaColunas& m, DataSet* stored, DataSet* mem, const QList<TDocumento::TColunaMem>& colunas) {
    m.storedStamp = stored->fieldListStamp();
    m.memStamp = mem ? mem->fieldListStamp() : 0;
    m.pares.clear();
    for (const TDocumento::TColunaMem& c : colunas) {
        const int to = stored->fieldIndex(c.Stored);
        if (to >= 0) m.pares.push_back({to, mem ? mem->fieldIndex(c.Mem) : -1, ConvDe(c.Conversao)});
    }
}

// The list's columns by position for this pair of tables, while a rewrite is under way;
// null otherwise.
const MapaColunas* ColunasLigadasDe(DataSet* stored, DataSet* mem, const QList<TDocumento::TColunaMem>& colunas) {
    ColunasLigadas* ligadas = g_colunasLigadas;
    if (!ligadas) return nullptr;
    // The same list, or one of the same columns built again for each row.
    const auto mesmas = [&colunas](const QList<TDocumento::TColunaMem>& outras) {
        // Equal addresses make this test cheap for a list that is kept between rows. A list built
        // anew for each row has another address and is compared column by column, which still
        // finds the entry made for the first row.
        return outras.constData() == colunas.constData()
                   ? outras.size() == colunas.size()
                   : std::equal(outras.begin(), outras.end(), colunas.begin(), colunas.end(),
                                [](const TDocumento::TColunaMem& a, const TDocumento::TColunaMem& b) {
                                    return a.Conversao == b.Conversao && a.Stored == b.Stored && a.Mem == b.Mem;
                                });
    };
    for (ColunasLigadas::Entrada& e : ligadas->entradas) {
        if (e.stored != stored || e.mem != mem || !mesmas(e.colunas)) continue;
        // The entry is right but a field list changed since, so its positions are looked up again
        // in place instead of adding a second entry.
        if (e.mapa.storedStamp != stored->fieldListStamp() || e.mapa.memStamp != (mem ? mem->fieldListStamp() : 0))
            LigarColunas(e.mapa, stored, mem, colunas);
        return &e.mapa;
    }
    ligadas->entradas.push_back({stored, mem, colunas, {}});
    LigarColunas(ligadas->entradas.back().mapa, stored, mem, colunas);
    // The pointer goes into a vector that the next new entry may move. Use it at once, as
    // GravarColunas does, and do not keep it across another call.
    return &ligadas->entradas.back().mapa;
}

// The master's columns that every stored detail row repeats.
void CopiarDoMaster(DataSet* stored, DataSet* master, std::initializer_list<const char*> columns) {
    // During a rewrite the positions are remembered; otherwise each name is looked up in both
    // tables for this row. Both ways skip a column that either table lacks.
    if (ColunasLigadas* ligadas = g_colunasLigadas; ligadas && stored && master) {
        // The names are compared by address and not by text. Each caller passes its own literals,
        // so the same call finds its entry row after row; another call with equal names may at
        // worst get an entry of its own.
        auto it = std::find_if(ligadas->doMaster.begin(), ligadas->doMaster.end(), [&](const auto& e) {
            return e.stored == stored && e.master == master &&
                   std::equal(e.nomes.begin(), e.nomes.end(), columns.begin(), columns.end());
        });
        if (it == ligadas->doMaster.end())
            it = ligadas->doMaster.insert(ligadas->doMaster.end(),
                                          {stored, master, std::vector<const char*>(columns), 0, 0, {}});
        if (it->storedStamp != stored->fieldListStamp() || it->masterStamp != master->fieldListStamp()) {
            it->pares.clear();
            for (const char* c : columns) {
                const int to = stored->fieldIndex(QLatin1String(c));
                // The source is looked up only when the target exists, so a single test on it is
                // enough to drop a column missing on either side.
                const int from = to < 0 ? -1 : master->fieldIndex(QLatin1String(c));
                if (from >= 0) it->pares.emplace_back(to, from);
            }
            it->storedStamp = stored->fieldListStamp();
            it->masterStamp = master->fieldListStamp();
        }
        for (const auto& [to, from] : it->pares) stored->setValue(to, master->value(from));
        return;
    }
    for (const char* c : columns) {
        const QString name = QLatin1String(c);
        if (Has(stored, name) && Has(master, name)) stored->setValue(name, master->value(name));
    }
}

// ANO, MES and SEMANA of the master's DATA.
void CopiarPeriodo(DataSet* stored, DataSet* master) {
    // Names as literals: found by where their text lies, once per row of thousands.
    const QDate d = ValueOf(master, "DATA").toDate();
    // Without a valid date there is nothing to work the period out from, so the master's own ANO,
    // MES and SEMANA are repeated.
    if (!d.isValid()) {
        CopiarDoMaster(stored, master, {"ANO", "MES", "SEMANA"});
        return;
    }
    const QVariant ano = ValueOf(master, "ANO");
    // The year is the master's when it has one, because ANO is part of the key by which
    // EliminarDetalhe finds these rows at the next save. The month and week come from the date.
    // The week is the ISO one: 30 December 2024 gives month 12 and week 1, with ANO still 2024.
    SetIf(stored, "ANO", ano.isNull() ? QVariant(d.year()) : ano);
    SetIf(stored, "MES", d.month());
    SetIf(stored, "SEMANA", d.weekNumber());
}

// While one detail table is rewritten the lines stay as they are: the cells of one line
// find it once. Answers kept per lines table, number (same type and value) and fields.
struct LinhasLembradas {
    struct Resposta {
        const MemTable* linhas;
        QVariant linha;
        QStringList fields;
        QVariantMap valores;
    };
    std::vector<Resposta> respostas;
};
// Set by SaveGrelhas for the length of its rewrite. The answers are copies, so nothing may change
// the lines while this is set, or later cells would be stored with old prices and quantities.
thread_local LinhasLembradas* g_linhasLembradas = nullptr;

QVariantMap ProcurarLinhaDeDetalhe(MemTable* linhas, const QVariant& ALinha, const QStringList& fields);

// The memory line with LINHA = ALinha, as the listed fields; empty when there is none.
QVariantMap LinhaDeDetalhe(MemTable* linhas, const QVariant& ALinha, const QStringList& fields) {
    // With no memory set, or with an empty line number, the search is made each time and nothing
    // is remembered. Serial numbers and lots go this way, since their saves set no memory.
    LinhasLembradas* lembradas = g_linhasLembradas;
    if (!lembradas || ALinha.isNull()) return ProcurarLinhaDeDetalhe(linhas, ALinha, fields);
    // A line's cells come together: the latest answer first.
    for (auto it = lembradas->respostas.crbegin(); it != lembradas->respostas.crend(); ++it)
        if (it->linhas == linhas && it->linha.typeId() == ALinha.typeId() && it->linha == ALinha &&
            it->fields == fields)
            return it->valores;
    // An empty answer is remembered as well, so several cells of a line that no longer exists cost
    // one search and not one each.
    QVariantMap out = ProcurarLinhaDeDetalhe(linhas, ALinha, fields);
    lembradas->respostas.push_back({linhas, ALinha, fields, out});
    return out;
}

// Searches the lines table by its Linha column and returns the requested fields that exist in it.
// The result is empty when the table is closed, the number is null, none of the fields exist or no
// line matches.
QVariantMap ProcurarLinhaDeDetalhe(MemTable* linhas, const QVariant& ALinha, const QStringList& fields) {
    QVariantMap out;
    if (!IsOpen(linhas) || ALinha.isNull()) return out;
    QStringList present;
    for (const QString& f : fields)
        if (Has(linhas, f)) present << f;
    const QString key = Has(linhas, QStringLiteral("Linha")) ? QStringLiteral("Linha") : QString();
    if (key.isEmpty() || present.isEmpty()) return out;
    // The line found needs its key among the answers to tell "no line" from null values.
    present.prepend(key);
    const QVariant r = linhas->lookup(key, ALinha, present.join(QLatin1Char(';')));
    const QVariantList values = r.toList();
    // A failed search gives no list of the expected length, or a null key. The key was asked for
    // first, so a line whose other fields are all null still counts as found.
    if (values.size() != present.size() || values.first().isNull()) return out;
    // The names go into the map in upper case whatever the table's spelling, so callers read PRECO
    // for Preco and TIPO_STK for tipo_stk.
    for (int i = 0; i < present.size(); ++i) out.insert(present[i].toUpper(), values[i]);
    return out;
}

} // namespace

// ---------------------------------------------------------------- field maps

bool TDocumento::SetSaveDocMasterFields(bool) {
    // Fills the header columns that follow from the document type, the date and the operator.
    // SaveDocumento calls it once before the unit of work, with the header still being edited, and
    // then keeps a copy of the values, so a repeated attempt starts from these same ones.
    FibDataSet* m = fTblDocMaster;
    if (!m) return false;
    SetIf(m, QStringLiteral("TIPO_STK"), fDoc_StkDelta);
    SetIf(m, QStringLiteral("VALOR_DELTA"), TipoDocValue(QStringLiteral("SINAL")));
    SetIf(m, QStringLiteral("TIPOVALOR"), TipoDocValue(QStringLiteral("TIPOVALOR")));
    SetIf(m, QStringLiteral("DATA_REGISTO"), QDateTime::currentDateTime());
    // DATA_FECHO is stamped by the closing itself, under the series lock and only when it
    // closes: a closing refused leaves no closing date behind.
    const QDate d = ValueOf(m, QStringLiteral("DATA")).toDate();
    // ANO follows the date, so moving the date into another year changes the document's key. That
    // is why the header is posted before the details are deleted and written again. An invalid
    // date leaves the three columns as they were.
    if (d.isValid()) {
        SetIf(m, QStringLiteral("ANO"), d.year());
        SetIf(m, QStringLiteral("MES"), d.month());
        SetIf(m, QStringLiteral("SEMANA"), d.weekNumber());
    }
    SetIf(m, QStringLiteral("OPERADOR"), m_dm.UserName);
    DataSet* e = fTblEntidades;
    // The entity's key is taken over only for a document with a customer card, and only with the
    // entity table open on a row.
    if (Has(m, QStringLiteral("ENTIDADE_PK")) && Has(m, QStringLiteral("CARTAO_CLIENTE")) && IsOpen(e) &&
        !e->isEmpty() && Has(e, QStringLiteral("PK")) &&
        !ValueOf(m, QStringLiteral("CARTAO_CLIENTE")).toString().isEmpty()) {
        const QVariant pk = e->value(QStringLiteral("PK"));
        const QVariant atual = m->value(QStringLiteral("ENTIDADE_PK"));
        // Compared as text, so the same key held as another number type does not count as a change
        // and the column is not written for nothing.
        if (atual.isNull() || atual.toString() != pk.toString())
            m->setValue(QStringLiteral("ENTIDADE_PK"), pk);
    }
    return true;
}

// The row source for SetSaveLinhasFields: the second view while SaveLinhas walks it, else the
// lines table itself. Reading the lines table during that walk would copy the editor's current
// line into each stored row.
MemTable* TDocumento::LinhaEmGravacao() const {
    return fLinhaEmGravacao ? fLinhaEmGravacao : fTblMemDocLinhas.data();
}

// Fills the stored row just appended from the memory line being walked. RescreverDetalhe calls it
// for each line and drops the row when it returns false. The order counts: REF_ARTIGO is decided
// from the CODIGO that Copiar has just written.
bool TDocumento::SetSaveLinhasFields() {
    DataSet* l = fTblDocLinhas;
    DataSet* s = LinhaEmGravacao();
    DataSet* m = fTblDocMaster;
    if (!l || !IsOpen(s)) return false;
    CopiarPeriodo(l, m);
    CopiarDoMaster(l, m,
                   {"NUMERO", "TIPO_DOC", "SERIE", "DATA", "DESTINO", "ENTIDADE_ID", "OBRA_ID", "MOEDA_ID",
                    "CAMBIO", "OPERADOR"});
    Copiar(l, s, std::begin(kColunasLinha), std::end(kColunasLinha), Cambio());
    CopiarChaveExtra(l);
    if (ValueOf(l, "CODIGO").toString().isEmpty())
        SetIf(l, "REF_ARTIGO", {});
    else
        SetIf(l, "REF_ARTIGO", ValueOf(s, "REF_ARTIGO"));

    // The line starts with the header's stock direction. With no origin document it takes the
    // type's own direction. With an origin that moved stock the same way it gets 0, so the goods
    // are not counted twice: for a type of -1, an origin type of -1 gives 0, while an origin type
    // of 0 leaves -1.
    if (Field* tipoStk = FieldOf(l, "TIPO_STK")) {
        tipoStk->setValue(ValueOf(m, "TIPO_STK"));
        const QString origem = ValueOf(s, "REF_TIPO_DOC").toString();
        if (fDoc_StkDelta != 0 && !origem.isEmpty()) {
            // The origin document already moved this stock the same way.
            auto it = fTipoStkOrigem.find(origem);
            // The origin type's direction is asked for once per type; SaveLinhas empties this
            // memory before each rewrite.
            if (it == fTipoStkOrigem.end()) it = fTipoStkOrigem.insert(origem, GetDocTipoStk(origem));
            if (it.value() == fDoc_StkDelta) tipoStk->setValue(0);
        } else if (origem.isEmpty()) {
            tipoStk->setValue(fDoc_StkDelta);
        }
    }
    return true;
}

namespace {

// Valor and Incidencia are each stored twice, in the document's currency and in the base one: 23
// at a rate of 1.25 is written as 23 and as 18.4.
const Coluna kColunasIva[] = {
    {"IVA_ID", "ID", Conv::Igual},
    {"DESIGNACAO", "Designacao", Conv::Igual},
    {"IVA_OBS", "Obs", Conv::Igual},
    {"TAXA", "Taxa", Conv::Igual},
    {"INCLUIDO", "Incluido", Conv::Booleano},
    {"VALOR", "Valor", Conv::Igual},
    {"VALOR_BASE", "Valor", Conv::Base},
    {"INCIDENCIA", "Incidencia", Conv::Igual},
    {"INCIDENCIA_BASE", "Incidencia", Conv::Base},
};

// The array's size is deduced from the argument, so a column added to a list is included without a
// count to keep in step. The conversion is left out: a caller sees two stored names for one memory
// name and must not take the memory names as unique.
template <std::size_t N> QList<QPair<QString, QString>> Pares(const Coluna (&colunas)[N]) {
    QList<QPair<QString, QString>> out;
    for (const Coluna& c : colunas) out.append({QString::fromLatin1(c.stored), QString::fromLatin1(c.mem)});
    return out;
}

} // namespace

// The column lists are private to this file; this and ColunasGravadasDoIva let other code learn
// which memory column ends in which stored one without keeping a second list.
QList<QPair<QString, QString>> TDocumento::ColunasGravadasDaLinha() {
    return Pares(kColunasLinha);
}

QList<QPair<QString, QString>> TDocumento::ColunasGravadasDoIva() {
    return Pares(kColunasIva);
}

// Fills one stored VAT row. Unlike the lines, it does not repeat the currency and rate from the
// header; the rate is used only to work out the two base amounts.
bool TDocumento::SetSaveIvasFields() {
    DataSet* i = fTblDocIvas;
    DataSet* s = fTblMemDocIvas;
    DataSet* m = fTblDocMaster;
    if (!i || !IsOpen(s)) return false;
    CopiarPeriodo(i, m);
    CopiarDoMaster(i, m, {"DATA", "NUMERO", "SERIE", "TIPO_DOC", "ENTIDADE_ID", "DESTINO", "OBRA_ID"});
    Copiar(i, s, std::begin(kColunasIva), std::end(kColunasIva), Cambio());
    CopiarChaveExtra(i);
    return true;
}

// Repeats the kind's further key columns on a stored row. EliminarDetalhe deletes by the same
// columns, so a row stored without them would not be found at the next save and would remain
// beside its replacement.
void TDocumento::CopiarChaveExtra(DataSet* AStored) const {
    for (const QString& c : fChaveExtra) SetIf(AStored, c, ValueOf(fTblDocMaster, c));
}

// Writes a kind's own columns into a stored row. During a rewrite it goes by remembered positions,
// otherwise by name, with the same result: a missing target is skipped, a missing source writes 0
// into a flag and leaves other columns alone. The memory table may be null.
void TDocumento::GravarColunas(DataSet* AStored, DataSet* AMem, const QList<TColunaMem>& AColunas,
                               double ACambio) {
    if (!AStored) return;
    if (const MapaColunas* mapa = ColunasLigadasDe(AStored, AMem, AColunas)) {
        CopiarPares(AStored, AMem, *mapa, ACambio);
        return;
    }
    for (const TColunaMem& c : AColunas) {
        Field* to = AStored->findField(c.Stored);
        if (!to) continue;
        Field* from = AMem ? AMem->findField(c.Mem) : nullptr;
        const Conv conv = ConvDe(c.Conversao);
        if (!from) {
            if (conv == Conv::Booleano) to->setValue(0);
            continue;
        }
        to->setValue(Converter(from->value(), conv, ACambio));
    }
}

void TDocumento::CarregarColunas(DataSet* AMem, DataSet* AStored, const QList<TColunaMem>& AColunas) {
    for (const TColunaMem& c : AColunas) {
        // The way back skips the base amounts. They share a memory column with the amount in the
        // document's currency: with 10 stored in one column and its base value 8 in the other,
        // loading both would leave whichever came last.
        if (c.Conversao == TColunaMem::Base || c.Conversao == TColunaMem::Base6) continue;
        Field* from = AStored ? AStored->findField(c.Stored) : nullptr;
        Field* to = AMem ? AMem->findField(c.Mem) : nullptr;
        if (from && to) to->setValue(from->value());
    }
}

// The same loading for many rows, with the positions kept by the caller in ALigadas. Only the
// tables' stamps are compared, not the list, so each column list needs an ALigadas of its own;
// sharing one would copy the columns of the first list.
void TDocumento::CarregarColunas(DataSet* AMem, DataSet* AStored, const QList<TColunaMem>& AColunas,
                                 TColunasLigadas& ALigadas) {
    if (!AMem || !AStored) return;
    if (ALigadas.Stored != AStored->fieldListStamp() || ALigadas.Mem != AMem->fieldListStamp()) {
        ALigadas.Pares.clear();
        for (const TColunaMem& c : AColunas) {
            if (c.Conversao == TColunaMem::Base || c.Conversao == TColunaMem::Base6) continue;
            const int from = AStored->fieldIndex(c.Stored);
            const int to = AMem->fieldIndex(c.Mem);
            if (from >= 0 && to >= 0) ALigadas.Pares.emplace_back(from, to);
        }
        ALigadas.Stored = AStored->fieldListStamp();
        ALigadas.Mem = AMem->fieldListStamp();
    }
    for (const auto& [from, to] : ALigadas.Pares) AMem->setValue(to, AStored->value(from));
}

// Fills one stored grid cell: first the header's columns, then the cell's own, then the prices,
// costs and profit of the line it belongs to. Returning false makes RescreverDetalhe drop the row
// without failing the save.
bool TDocumento::SetSaveGrelhasFields() {
    DataSet* g = fTblDocGrelhas;
    MemTable* s = fTblMemDocGrelhas;
    DataSet* m = fTblDocMaster;
    if (!g || !IsOpen(s)) return false;
    CopiarPeriodo(g, m);
    CopiarDoMaster(g, m,
                   {"NUMERO", "TIPO_DOC", "DATA", "SERIE", "MOEDA_ID", "CAMBIO", "ENTIDADE_ID", "DESTINO"});
    // The cell's own columns, found by position once per rewrite as the master's are.
    CopiarDoMaster(g, s,
                   {"CODIGO", "REFERENCIA", "HOR", "VER", "QTD", "LINHA", "ORDEM", "ARMAZEM_ID", "VENDEDOR_ID"});

    static const QStringList kDaLinha = {"REF_ARTIGO", "tipo_stk",   "Preco",     "Preco_Base",  "Total",
                                         "Total_Base", "VIncidencia", "Custo_Un", "Custo_Total", "Lucro_Valor",
                                         "Lucro_Per",  "Armazem",    "Vendedor",  "QtdFactor",   "Qtd_ABC"};
    const QVariantMap l = LinhaDeDetalhe(fTblMemDocLinhas, ValueOf(s, "LINHA"), kDaLinha);
    // A row whose line is gone, or now holds another article, is not stored.
    if (l.isEmpty() || l.value(QStringLiteral("REF_ARTIGO")).toString() != ValueOf(s, "CODIGO").toString())
        return false;
    const double cambio = Cambio();
    // An empty amount becomes 0 here, unlike in Converter, where it stays empty.
    const auto base6 = [cambio](const QVariant& v) { return RoundToDecimals(6, v.toDouble() / cambio); };
    if (l.contains(QStringLiteral("TIPO_STK"))) SetIf(g, "TIPO_STK", l.value("TIPO_STK"));
    SetIf(g, "PRECO", l.value(QStringLiteral("PRECO")));
    SetIf(g, "PRECO_BASE", l.value(QStringLiteral("PRECO_BASE")));
    SetIf(g, "TOTAL", l.value(QStringLiteral("TOTAL")));
    SetIf(g, "TOTAL_BASE", l.value(QStringLiteral("TOTAL_BASE")));
    SetIf(g, "INCIDENCIA", l.value(QStringLiteral("VINCIDENCIA")));
    SetIf(g, "CUSTO_UN", l.value(QStringLiteral("CUSTO_UN")));
    SetIf(g, "CUSTO_TOTAL", l.value(QStringLiteral("CUSTO_TOTAL")));
    SetIf(g, "LUCRO_VALOR", l.value(QStringLiteral("LUCRO_VALOR")));
    SetIf(g, "LUCRO_PERCENT", l.value(QStringLiteral("LUCRO_PER")));
    SetIf(g, "INCIDENCIA_BASE", base6(l.value(QStringLiteral("VINCIDENCIA"))));
    SetIf(g, "CUSTO_UN_BASE", base6(l.value(QStringLiteral("CUSTO_UN"))));
    SetIf(g, "CUSTO_TOTAL_BASE", base6(l.value(QStringLiteral("CUSTO_TOTAL"))));
    SetIf(g, "LUCRO_VALOR_BASE", base6(l.value(QStringLiteral("LUCRO_VALOR"))));
    // The line's warehouse and seller replace the cell's own, copied above. When the lines table
    // has no such column the cell's value stays.
    if (l.contains(QStringLiteral("ARMAZEM"))) SetIf(g, "ARMAZEM_ID", l.value("ARMAZEM"));
    if (l.contains(QStringLiteral("VENDEDOR"))) SetIf(g, "VENDEDOR_ID", l.value("VENDEDOR"));
    // The factor of 1 applies when the lines table has no QtdFactor column.
    const double factor = l.value(QStringLiteral("QTDFACTOR"), 1.0).toDouble();
    SetIf(g, "QTD_FACTOR", factor);
    // The quantity in base units: 3 pieces with a factor of 12 give 36, and with a Qtd_ABC of 2
    // they give 72. A Qtd_ABC of 0 means there is nothing to multiply by and is passed over, or
    // the total would become 0.
    double total = ValueOf(s, "QTD").toDouble() * factor;
    const double abc = l.value(QStringLiteral("QTD_ABC")).toDouble();
    if (abc != 0) total *= abc;
    SetIf(g, "QTD_TOTAL", total);
    return true;
}

namespace {

// The serial-number and lot maps: the master's columns, the row's own, the line test.
bool MapaSerieOuLote(DataSet* stored, DataSet* s, DataSet* m, MemTable* linhas,
                     std::initializer_list<const char*> proprias,
                     std::initializer_list<const char*> maiusculas) {
    CopiarPeriodo(stored, m);
    CopiarDoMaster(stored, m, {"NUMERO", "TIPO_DOC", "DATA", "SERIE", "ENTIDADE_ID", "OBRA_ID", "DESTINO"});
    for (const char* f : proprias)
        if (Has(stored, QLatin1String(f)) && Has(s, QLatin1String(f)))
            stored->setValue(QLatin1String(f), s->value(QLatin1String(f)));
    // These columns are stored in upper case, so ab12 and AB12 end as the same text. The null test
    // keeps an empty value null instead of turning it into an empty string.
    for (const char* f : maiusculas)
        if (Has(stored, QLatin1String(f)) && Has(s, QLatin1String(f))) {
            const QVariant v = s->value(QLatin1String(f));
            stored->setValue(QLatin1String(f), v.isNull() ? v : QVariant(v.toString().toUpper()));
        }
    // The row must still belong to its line: when the line is gone or holds another article, false
    // makes the caller drop the row. It may already be partly filled by then, which does no harm
    // because it is cancelled and not posted.
    const QVariantMap l =
        LinhaDeDetalhe(linhas, ValueOf(s, QStringLiteral("LINHA")), {"REF_ARTIGO", "Armazem", "tipo_stk"});
    if (l.isEmpty() ||
        l.value(QStringLiteral("REF_ARTIGO")).toString() != ValueOf(s, QStringLiteral("CODIGO")).toString())
        return false;
    if (l.contains(QStringLiteral("ARMAZEM")))
        SetIf(stored, QStringLiteral("ARMAZEM_ID"), l.value("ARMAZEM"));
    if (l.contains(QStringLiteral("TIPO_STK")))
        SetIf(stored, QStringLiteral("TIPO_STK"), l.value("TIPO_STK"));
    return true;
}

} // namespace

// False here means there is nowhere to write or nothing to read, and the row is dropped like one
// that fails the line test.
bool TDocumento::SetSaveNumSeriesFields() {
    if (!fTblDocNumSeries || !IsOpen(fTblMemDocNumSeries)) return false;
    return MapaSerieOuLote(fTblDocNumSeries, fTblMemDocNumSeries, fTblDocMaster, fTblMemDocLinhas,
                           {"CODIGO", "VALOR", "LINHA", "ARMAZEM_ID"}, {"NUMSERIE", "NUMSERIE_ORIGEM"});
}

bool TDocumento::SetSaveLotesFields() {
    if (!fTblDocLotes || !IsOpen(fTblMemDocLotes)) return false;
    return MapaSerieOuLote(fTblDocLotes, fTblMemDocLotes, fTblDocMaster, fTblMemDocLinhas,
                           {"CODIGO", "DATA_FABRICO", "DATA_VALIDADE", "QTD", "VALOR", "LINHA", "ARMAZEM_ID"},
                           {"LOTE", "LOTE_ORIGEM"});
}

// ---------------------------------------------------------------- rewriting the detail tables

Transaction& TDocumento::GravarTransaction() {
    // Inside SaveDocumento this is the unit of work that also holds the numbering and the header;
    // when a detail is saved on its own it is the header's update transaction. Detail writes must
    // ask here for it, or they would not be undone together with the header.
    return fGravarTr ? *fGravarTr : MasterUpdateTransaction();
}

// The one place where the detail steps tell a failure. It is called from their catch blocks and
// records the error for the caller; what happens to the message depends on whether a save is under
// way.
void TDocumento::FalhaGravar(const QString& AMensagem, const std::exception* AErro) {
    QString texto = AMensagem;
    if (auto* db = dynamic_cast<const DbError*>(AErro)) {
        // Inside a save, an error worth retrying must reach runWithRetry, which runs the whole
        // attempt again. So this method may throw, and a step that calls it cannot count on
        // getting to its return false.
        if (fGravarTr && isRetryable(*db)) throw *db;
        SQLError = true;
        SQLErrorText = db->message();
        texto += QLatin1Char('\n') + userMessage(*db);
    } else if (auto* ds = dynamic_cast<const DataSetError*>(AErro)) {
        // A value refused by the field it went into says which and why.
        SQLError = true;
        SQLErrorText = ds->message();
        texto += QLatin1Char('\n') + ds->message();
    } else if (AErro) {
        // For any other exception the technical text is kept in SQLErrorText only; the user sees
        // the step's message without it.
        SQLError = true;
        SQLErrorText = QString::fromUtf8(AErro->what());
    }
    // Within a save the first failure's text is kept and SaveDocumento shows it once the unit is
    // over, so no message box holds the transaction and its locks open. Outside a save the message
    // is shown at once.
    if (fGravarTr) {
        if (fGravarErro.isEmpty()) fGravarErro = texto;
    } else {
        ReportError(texto);
    }
}

namespace {

// The stored table a bound detail writes (the kind's: budget lines, …), else the
// commercial documents' one.
QString TabelaGuardada(DataSet* ds, const QString& comercial) {
    auto* fib = qobject_cast<FibDataSet*>(ds);
    return fib && !fib->updateTableName().isEmpty() ? fib->updateTableName() : comercial;
}

// While a save deletes a document's stored rows and writes them again, the data set it
// appends to reads none of the rows stored before (opening it would read them all, to
// be replaced). Only a closed select table: an open one keeps what it shows.
class SoEscrita {
public:
    // m_f is declared before m_aplicadas and so is set first, which the second initialiser relies
    // on. For a data set that is already open, or is not a FibDataSet, m_f ends null and the
    // destructor does nothing.
    explicit SoEscrita(DataSet* ds) : m_f(qobject_cast<FibDataSet*>(ds)), m_aplicadas(m_f && m_f->conditionsApplied()) {
        if (!m_f || m_f->active()) {
            m_f = nullptr;
            return;
        }
        // A condition that is false for each row makes the select return nothing, while rows can
        // still be appended and posted.
        m_f->setCondition(nome(), QStringLiteral("1 = 0"));
        m_f->applyConditions();
    }
    ~SoEscrita() {
        if (!m_f) return;
        // Only this object's condition is removed. The conditions as a whole are cancelled only if
        // none were in force before, so a filter set by someone else survives the save.
        m_f->removeCondition(nome());
        if (!m_aplicadas) m_f->cancelConditions();
    }
    SoEscrita(const SoEscrita&) = delete;
    SoEscrita& operator=(const SoEscrita&) = delete;

private:
    static QString nome() { return QStringLiteral("TDocumento.SoEscrita"); }
    FibDataSet* m_f;
    bool m_aplicadas;
};

} // namespace

void TDocumento::EliminarDetalhe(const QString& ATabela, const QVariant& ALinha) {
    // Deletes the stored detail rows of the current document, or those of one line when ALinha is
    // given. It neither commits nor catches: the calling method turns an exception into a message
    // through FalhaGravar.
    const TDocItem key = ChaveDocMaster();
    Transaction& tr = GravarTransaction();
    tr.ensureStarted();
    // The table name is one of the program's own; the key goes in as parameters. The
    // master is stored first, and its key change carries its rows along (the details
    // follow it by cascade): a document whose date moved to another year finds its old
    // rows under its new key. The year the date had before is never used, so another
    // document of that year and number keeps its rows.
    QString sql = QStringLiteral("DELETE FROM ") + ATabela +
                  QStringLiteral(" WHERE NUMERO=:N AND TIPO_DOC=:T AND SERIE=:S AND ANO=:A");
    // The kind's other key columns (a budget's version): only this version's rows go.
    for (int i = 0; i < fChaveExtra.size(); ++i)
        sql += QStringLiteral(" AND ") + fChaveExtra[i] + QStringLiteral("=:K%1").arg(i);
    if (!ALinha.isNull()) sql += QStringLiteral(" AND (LINHA=:L)");
    Query q(tr, sql);
    q.setParam(QStringLiteral("N"), key.Numero);
    q.setParam(QStringLiteral("T"), key.Tipo);
    q.setParam(QStringLiteral("S"), key.Serie);
    q.setParam(QStringLiteral("A"), key.Ano);
    for (int i = 0; i < fChaveExtra.size(); ++i)
        q.setParam(QStringLiteral("K%1").arg(i), ValueOf(fTblDocMaster, fChaveExtra[i]));
    if (!ALinha.isNull()) q.setParam(QStringLiteral("L"), ALinha);
    q.execute();
}

// Replaces a document's stored rows of one detail by those in memory: AEliminar deletes the old
// ones, then each memory row that AIncluir accepts is appended, filled by AMapa and posted. A
// false from AIncluir or AMapa leaves out that row only; a false from AEliminar or an exception
// ends the rewrite. An empty AIncluir takes each row.
bool TDocumento::RescreverDetalhe(DataSet* AStored, MemTable* AMem, const std::function<bool()>& AEliminar,
                                  const std::function<bool()>& AMapa, const std::function<bool()>& AIncluir,
                                  const QString& AMsgGravar) {
    auto* fib = qobject_cast<FibDataSet*>(AStored);
    Transaction* const ownUpdate = fib ? fib->assignedUpdateTransaction() : nullptr;
    const bool ownAutoCommit = fib ? fib->autoCommit() : true;
    // Left as it was after the data set is closed below.
    const SoEscrita soEscrita(AStored);
    const Durante<ColunasLigadas> colunas(g_colunasLigadas);
    // Runs on each way out, a rethrown retry included. As the last local declared it goes first:
    // the data set is closed before it gets its own transaction back, and the select condition is
    // lifted after that.
    struct Restaurar {
        DataSet* stored;
        MemTable* mem;
        FibDataSet* fib;
        Transaction* tr;
        bool autoCommit;
        ~Restaurar() {
            try {
                stored->cancel();
                stored->close();
            } catch (const std::exception&) {
                // Closing what was opened for the save cannot undo the outcome.
            }
            if (fib) {
                fib->setUpdateTransaction(tr);
                fib->setAutoCommit(autoCommit);
            }
            mem->enableControls();
        }
    } restaurar{AStored, AMem, fib, ownUpdate, ownAutoCommit};
    AMem->disableControls();

    // The delete comes before the data set is opened or anything is appended. On failure its
    // message has already been given to FalhaGravar, so none is added here.
    if (!AEliminar()) return false;
    // The lines' failures name the line, as the editor shows them (in its order).
    const bool linhas = AMem == fLinhaEmGravacao;
    // Counts the rows taken, starting at 1 for the first, and gives the line number in the
    // messages below. 0 means the failure came before any row, for instance on opening the table.
    int registo = 0;
    try {
        if (fib) fib->postInto(&GravarTransaction());
        if (!AStored->active()) AStored->open();
        AMem->checkBrowseMode();
        // The rows' keys taken from the generator at once rather than one call per row.
        Field* chave = fib && !fib->keyGeneratorField().isEmpty() ? fib->findField(fib->keyGeneratorField())
                                                                   : nullptr;
        // With these starting values the range is empty, so when no block of keys is taken the
        // test in the loop fails and no key is written from here.
        qint64 proxima = 0, ultima = -1;
        if (chave && AMem->recordCount() > 1) {
            // The generator moves on by the number of rows and returns the last key of the block:
            // for 5 rows after 100 it gives 105, and the rows take 101 to 105. Rows skipped later
            // leave their numbers unused, which does no harm to a key.
            ultima = generatorNext(GravarTransaction(), fib->keyGeneratorName(), AMem->recordCount());
            proxima = ultima - AMem->recordCount() + 1;
        }
        for (AMem->first(); !AMem->eof(); AMem->next()) {
            if (AIncluir && !AIncluir()) continue;
            ++registo;
            AStored->append();
            if (AMapa()) {
                // A key is written only where the row has none yet, so one set by the row's own
                // mapping is kept. The range is filled only when the key field was found, so the
                // field is not null here.
                if (proxima <= ultima && chave->isNull()) chave->setValue(proxima++);
                AStored->post();
            } else {
                AStored->cancel();
            }
        }
    } catch (const std::exception& e) {
        AStored->cancel();
        if (!linhas || registo == 0) {
            FalhaGravar(AMsgGravar, &e);
        } else if (const auto* recusado = dynamic_cast<const DataSetError*>(&e)) {
            // The line number goes into the field's own message, so it also reaches SQLErrorText:
            // a refusal on the third row reads Linha 3 followed by the reason.
            const DataSetError naLinha(QStringLiteral("Linha %1: %2").arg(registo).arg(recusado->message()));
            FalhaGravar(AMsgGravar, &naLinha);
        } else {
            // The original exception is passed on unchanged, because FalhaGravar must see a
            // database error as such to decide on a retry. The line number goes into the message
            // instead.
            FalhaGravar(AMsgGravar + QStringLiteral("\nLinha %1:").arg(registo), &e);
        }
        return false;
    }
    return true;
}

// The empty second argument means all of the document's rows, not those of one line. The same
// pattern serves the other delete steps: true when the statement ran, even if there was nothing to
// delete, and false after the failure has been handed to FalhaGravar.
bool TDocumento::EliminarDocLinhas() {
    try {
        EliminarDetalhe(TabelaGuardada(fTblDocLinhas, QStringLiteral("DOCUMENTOS_LINHAS")), {});
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(QStringLiteral("Ocorreu um erro ao eliminar linhas anteriores!"), &e);
        return false;
    }
}

bool TDocumento::EliminarDocIvas() {
    try {
        EliminarDetalhe(TabelaGuardada(fTblDocIvas, QStringLiteral("DOCUMENTOS_IVAS")), {});
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(QStringLiteral("Ocorreu um erro ao eliminar ivas anteriores!"), &e);
        return false;
    }
}

// With a line number only that line's cells are deleted; with a null value, as SaveGrelhas passes,
// all of the document's cells are.
bool TDocumento::EliminarDocGrelhas(const QVariant& ALinha) {
    try {
        EliminarDetalhe(QStringLiteral("DOCUMENTOS_GRELHAS"), ALinha);
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(QStringLiteral("Ocorreu um erro ao eliminar grelhas anteriores!"), &e);
        return false;
    }
}

bool TDocumento::EliminarDocNumSeries() {
    try {
        EliminarDetalhe(QStringLiteral("DOCUMENTOS_NUMSERIES"), {});
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(QStringLiteral("Ocorreu um erro ao eliminar números de série anteriores!"), &e);
        return false;
    }
}

bool TDocumento::EliminarDocLotes() {
    try {
        EliminarDetalhe(QStringLiteral("DOCUMENTOS_LOTES"), {});
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(QStringLiteral("Ocorreu um erro ao eliminar lotes anteriores!"), &e);
        return false;
    }
}

bool TDocumento::SaveLinhas() {
    MemTable* linhas = fTblMemDocLinhas;
    // Having no lines table is not an error: true lets SaveTables go on to the next detail.
    if (!linhas || !fTblDocLinhas) return true;
    fTipoStkOrigem.clear();
    const bool wasActive = linhas->active();
    if (!wasActive) linhas->open();
    // The attached view walks the lines, so the editor's grid stays where it is.
    MemTable* view = fTblMemDocTempLinhas;
    QString viewIndex;
    RowFilter viewFilter;
    bool viewFiltered = false;
    if (view) {
        if (!view->active()) view->open();
        // The view's order and filter are noted here, since both are changed for the walk.
        viewIndex = view->indexName();
        viewFilter = view->filter();
        viewFiltered = view->filtered();
        // The old rows are deleted before the walk, so a line hidden by a filter would be lost
        // from the stored document. The filter must be off before the rewrite begins.
        view->setFiltered(false);
        // The view takes the order of the lines table, if it has an index of that name, so rows
        // are stored in the order the editor shows them and a line number in an error message
        // matches the screen.
        if (!linhas->indexName().isEmpty() &&
            view->indexNames().contains(linhas->indexName(), Qt::CaseInsensitive))
            view->setIndexName(linhas->indexName());
    }
    // The cost lines follow their line while the editor works; not while the lines are walked.
    MemTable* custos = fTblMemCustosLinhas;
    const bool custosFiltered = custos && custos->filtered();
    if (custosFiltered) custos->setFiltered(false);
    // SetSaveLinhasFields reads its row through this pointer, and RescreverDetalhe compares its
    // table with it to know that it is storing lines and should name the line in a failure.
    fLinhaEmGravacao = view ? view : linhas;
    const bool ok = RescreverDetalhe(
        fTblDocLinhas, fLinhaEmGravacao, [this] { return EliminarDocLinhas(); },
        [this] { return SetSaveLinhasFields(); }, {},
        QStringLiteral("Ocorreu um erro ao gravar linhas do documento!"));
    fLinhaEmGravacao = nullptr;
    if (custosFiltered) custos->setFiltered(true);
    if (view) {
        if (view->indexName() != viewIndex) view->setIndexName(viewIndex);
        view->setFilter(viewFilter);
        view->setFiltered(viewFiltered);
    }
    if (!wasActive) linhas->close();
    return ok;
}

bool TDocumento::SaveIvas() {
    MemTable* ivas = fTblMemDocIvas;
    if (!ivas || !fTblDocIvas) return true;
    if (!ivas->active()) ivas->open();
    // A row is kept when either amount is not zero, so an exempt base of 100 with a VAT of 0 is
    // stored, while a rate with 0 and 0 is left out.
    return RescreverDetalhe(
        fTblDocIvas, ivas, [this] { return EliminarDocIvas(); }, [this] { return SetSaveIvasFields(); },
        [ivas] {
            // A rate the document does not use is not stored.
            return ValueOf(ivas, QStringLiteral("Incidencia")).toDouble() != 0 ||
                   ValueOf(ivas, QStringLiteral("Valor")).toDouble() != 0;
        },
        QStringLiteral("Ocorreu um erro ao gravar ivas do documento!"));
}

bool TDocumento::SaveGrelhas() {
    MemTable* g = fTblMemDocGrelhas;
    // A closed grid table means that the cells were not loaded or used, so the stored ones are
    // left alone: rewriting from it would delete them.
    if (!g || !g->active() || !fTblDocGrelhas) return true;
    // A filter left on one line's cells would hide the others from the walk, and they would be
    // deleted without being written again.
    g->clearFilter();
    const Durante<LinhasLembradas> lembrar(g_linhasLembradas);
    if (!RescreverDetalhe(
            fTblDocGrelhas, g, [this] { return EliminarDocGrelhas(QVariant()); },
            [this] { return SetSaveGrelhasFields(); }, {},
            QStringLiteral("Ocorreu um erro ao gravar grelhas do documento!")))
        return false;
    // Must follow the rewrite, which begins by deleting all of the document's grid rows; run
    // earlier, the rows added here would be deleted with them.
    SaveReferenciasEmGrelha();
    return true;
}

// Adds one stored grid row for each line that stands for a single reference, taking quantity,
// prices and costs from the line itself. It only appends, and counts on SaveGrelhas having cleared
// the old rows.
bool TDocumento::SaveReferenciasEmGrelha() {
    DataSet* g = fTblDocGrelhas;
    MemTable* linhas = fTblMemDocLinhas;
    DataSet* m = fTblDocMaster;
    if (!g || !IsOpen(linhas) || !Has(linhas, QStringLiteral("IS_REFERENCIA"))) return true;
    auto* fib = qobject_cast<FibDataSet*>(g);
    // The data set's own transaction and commit mode are noted so that it can leave the save's
    // unit afterwards, as RescreverDetalhe does for the other rows.
    Transaction* const ownUpdate = fib ? fib->assignedUpdateTransaction() : nullptr;
    const bool ownAutoCommit = fib ? fib->autoCommit() : true;
    const SoEscrita soEscrita(g);
    // Its own cursor over the lines: the editor's stays.
    MemTable view;
    // Attached to the same rows but with a position of its own, and with no filter taken over by
    // this code, so the walk does not move the line being edited.
    view.attachTo(linhas);
    const double cambio = Cambio();
    const auto base6 = [cambio](const QVariant& v) { return RoundToDecimals(6, v.toDouble() / cambio); };
    bool ok = true;
    try {
        if (fib) fib->postInto(&GravarTransaction());
        if (!g->active()) g->open();
        view.open();
        // The column stands for its group: when the stored table has no INCIDENCIA, the costs, the
        // profit and their base amounts are not written either.
        const bool temIncidencia = Has(g, QStringLiteral("INCIDENCIA"));
        for (view.first(); !view.eof(); view.next()) {
            if (!ValueOf(&view, QStringLiteral("IS_REFERENCIA")).toBool()) continue;
            g->append();
            CopiarPeriodo(g, m);
            CopiarDoMaster(
                g, m,
                {"NUMERO", "TIPO_DOC", "DATA", "SERIE", "MOEDA_ID", "CAMBIO", "ENTIDADE_ID", "DESTINO"});
            // On such a line Codigo holds the reference and REF_ARTIGO the article, so the two
            // change places on the way to the grid's CODIGO and REFERENCIA.
            SetIf(g, QStringLiteral("CODIGO"), ValueOf(&view, QStringLiteral("REF_ARTIGO")));
            SetIf(g, QStringLiteral("REFERENCIA"), ValueOf(&view, QStringLiteral("Codigo")));
            SetIf(g, QStringLiteral("HOR"), ValueOf(&view, QStringLiteral("HOR")));
            SetIf(g, QStringLiteral("VER"), ValueOf(&view, QStringLiteral("VER")));
            SetIf(g, QStringLiteral("QTD"), ValueOf(&view, QStringLiteral("Qtd")));
            SetIf(g, QStringLiteral("QTD_FACTOR"), ValueOf(&view, QStringLiteral("QtdFactor")));
            SetIf(g, QStringLiteral("QTD_TOTAL"), ValueOf(&view, QStringLiteral("QtdTotal")));
            SetIf(g, QStringLiteral("LINHA"), ValueOf(&view, QStringLiteral("Linha")));
            // A fixed -1 in place of the order that an ordinary cell brings from its memory row.
            SetIf(g, QStringLiteral("ORDEM"), -1);
            if (Has(&view, QStringLiteral("tipo_stk")))
                SetIf(g, QStringLiteral("TIPO_STK"), ValueOf(&view, QStringLiteral("tipo_stk")));
            SetIf(g, QStringLiteral("ARMAZEM_ID"), ValueOf(&view, QStringLiteral("Armazem")));
            SetIf(g, QStringLiteral("VENDEDOR_ID"), ValueOf(&view, QStringLiteral("Vendedor")));
            for (const auto& [to, from] :
                 {std::pair{"PRECO", "Preco"}, std::pair{"PRECO_BASE", "Preco_Base"},
                  std::pair{"TOTAL", "Total"}, std::pair{"TOTAL_BASE", "Total_Base"}})
                SetIf(g, QLatin1String(to), ValueOf(&view, QLatin1String(from)));
            if (temIncidencia) {
                const QVariant inc = ValueOf(&view, QStringLiteral("VIncidencia"));
                const QVariant custoUn = ValueOf(&view, QStringLiteral("Custo_Un"));
                const QVariant custoTotal = ValueOf(&view, QStringLiteral("Custo_Total"));
                const QVariant lucro = ValueOf(&view, QStringLiteral("Lucro_Valor"));
                SetIf(g, QStringLiteral("INCIDENCIA"), inc);
                SetIf(g, QStringLiteral("CUSTO_UN"), custoUn);
                SetIf(g, QStringLiteral("CUSTO_TOTAL"), custoTotal);
                SetIf(g, QStringLiteral("LUCRO_VALOR"), lucro);
                SetIf(g, QStringLiteral("LUCRO_PERCENT"), ValueOf(&view, QStringLiteral("Lucro_Per")));
                SetIf(g, QStringLiteral("INCIDENCIA_BASE"), base6(inc));
                SetIf(g, QStringLiteral("CUSTO_UN_BASE"), base6(custoUn));
                SetIf(g, QStringLiteral("CUSTO_TOTAL_BASE"), base6(custoTotal));
                SetIf(g, QStringLiteral("LUCRO_VALOR_BASE"), base6(lucro));
            }
            g->post();
        }
    } catch (const std::exception& e) {
        g->cancel();
        FalhaGravar(QStringLiteral("Ocorreu um erro ao gravar grelhas do documento!"), &e);
        ok = false;
    }
    // Closed first, and only then given back its own transaction, so nothing is still open in the
    // save's unit through this data set.
    try {
        g->close();
    } catch (const std::exception&) {
        // Closing what was opened for the save cannot undo the outcome.
    }
    if (fib) {
        fib->setUpdateTransaction(ownUpdate);
        fib->setAutoCommit(ownAutoCommit);
    }
    return ok;
}

bool TDocumento::SaveNumSeries() {
    MemTable* n = fTblMemDocNumSeries;
    // As with the grids, a closed memory table leaves the stored serial numbers untouched.
    if (!n || !n->active() || !fTblDocNumSeries) return true;
    n->clearFilter();
    return RescreverDetalhe(
        fTblDocNumSeries, n, [this] { return EliminarDocNumSeries(); },
        [this] { return SetSaveNumSeriesFields(); }, {},
        QStringLiteral("Ocorreu um erro ao gravar números de série do documento!"));
}

bool TDocumento::SaveLotes() {
    MemTable* l = fTblMemDocLotes;
    if (!l || !l->active() || !fTblDocLotes) return true;
    // All lots must be visible to the walk, since the document's stored lots are deleted first.
    l->clearFilter();
    return RescreverDetalhe(
        fTblDocLotes, l, [this] { return EliminarDocLotes(); }, [this] { return SetSaveLotesFields(); }, {},
        QStringLiteral("Ocorreu um erro ao gravar lotes do documento!"));
}

// Writes nothing here; true keeps the chain in SaveTables going.
bool TDocumento::SaveCustos() {
    return true;
}

// The first step to return false stops the rest. SaveDocumento then throws, which undoes the steps
// already written along with the header, so the stored details do not end up half old and half
// new.
bool TDocumento::SaveTables() {
    return SaveLinhas() && SaveIvas() && SaveCustos() && SaveGrelhas() && SaveNumSeries() && SaveLotes();
}

// ---------------------------------------------------------------- what a closed document writes

void TDocumento::ExecProcDocumento(Transaction& tr, const QString& AProc) {
    // Runs a posting procedure that takes just the document's key. It works from the stored rows,
    // so header and details must have been posted in the same transaction first. Errors go to the
    // caller.
    const TDocItem key = ChaveDocMaster();
    tr.ensureStarted();
    StoredProc sp(tr, AProc);
    sp.setParam(QStringLiteral("ANO"), key.Ano);
    sp.setParam(QStringLiteral("NUMERO"), key.Numero);
    sp.setParam(QStringLiteral("TIPO_DOC"), key.Tipo);
    sp.setParam(QStringLiteral("SERIE"), key.Serie);
    sp.execute();
}

bool TDocumento::SaveOtherTables() {
    // A document that is still open has nothing to post, and that counts as success. The second
    // flag covers the save in progress: its closing may not show yet in the header held in memory.
    if (!CheckTIPO_STK() || !(IsDocFechado() || fFechadoNaGravacao)) return true;
    return SaveLinhasToStkMovs() && SaveGrelhasToStkMovs() && SaveNumSeriesToStkMovs() &&
           SaveLotesToStkMovs();
}

bool TDocumento::SaveLinhasToStkMovs() {
    if (!fTblMemDocLinhas) return true;
    Transaction& tr = GravarTransaction();
    try {
        ExecProcDocumento(tr, QStringLiteral("SAVE_DOCUMENTO_EM_STKMOVS"));
        return true;
    } catch (const std::exception& e) {
        // Alone, the procedure's transaction goes back; inside a save the whole unit does.
        if (!fGravarTr && tr.isActive()) tr.rollback();
        FalhaGravar(QStringLiteral("Ocorreu um erro ao gravar linhas do documento em \"STOCK_MOVIMENTOS\"!"),
                    &e);
        return false;
    }
}

// The procedure called by SaveLinhasToStkMovs is the only stock posting made here; this step and
// the two after it answer true so that SaveOtherTables goes on.
bool TDocumento::SaveGrelhasToStkMovs() {
    return true;
}

bool TDocumento::SaveNumSeriesToStkMovs() {
    return true;
}

bool TDocumento::SaveLotesToStkMovs() {
    return true;
}

bool TDocumento::SavePontos() {
    if (!TipoDocValue(QStringLiteral("POS_MOVIMENTA_PONTOS")).toBool()) return true;
    try {
        // Within a save the points go into its unit and are undone with it. Alone, they get a
        // short unit of their own that can be retried.
        if (fGravarTr) {
            ExecProcDocumento(*fGravarTr, QStringLiteral("SAVE_DOCUMENTO_EM_PONTOS"));
        } else {
            FibDataSet* m = fTblDocMaster;
            runWithRetry(m ? m->database() : m_dm.WorkDatabase(), [this](Transaction& t) {
                ExecProcDocumento(t, QStringLiteral("SAVE_DOCUMENTO_EM_PONTOS"));
            });
        }
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(QStringLiteral("Ocorreu um erro ao gravar pontos do documento!"), &e);
        return false;
    }
}

// Closes the document inside the save's unit and returns whether it is now closed. False does not
// undo the save: the document is stored open, and the reason travels back in AAviso or AErro to be
// told after the unit is over.
bool TDocumento::FecharNaGravacao(Transaction& tr, QString& AAviso, QString& AErro) {
    FibDataSet* m = fTblDocMaster;
    const QString tabela = m ? m->updateTableName() : QString();
    if (tabela.isEmpty() || tabela.compare(QStringLiteral("DOCUMENTOS"), Qt::CaseInsensitive) == 0) {
        const TFechoDoc r = FecharDocumento(tr, ChaveDocMaster(), *ChaveAssinaturaDasDefinicoes(m_dm));
        if (r.Resultado == TFechoResultado::AnterioresEmAberto) AAviso = r.Mensagem;
        if (r.Resultado == TFechoResultado::ErroAssinatura) AErro = r.Mensagem;
        // The closing is written straight to the database, so the header is read again here for
        // the posting steps that follow to find the closed state.
        if (r.IsFechado() && m && !m->refreshSql().isEmpty()) m->refreshRecord();
        return r.IsFechado();
    }
    // A master of its own table is neither signed nor kept by DOCUMENTOS' rules.
    m->edit();
    // The header was already posted in this unit, so it is edited and posted a second time, still
    // through the save's transaction. A closing date already present is kept.
    SetIf(m, QStringLiteral("ESTADO"), 1);
    if (ValueOf(m, QStringLiteral("DATA_FECHO")).isNull())
        SetIf(m, QStringLiteral("DATA_FECHO"), QDateTime::currentDateTime());
    m->post();
    return true;
}

// For a closed and signed document only the remarks are stored, by a direct update, since the
// signature covers what was signed. Anything else typed into the header is dropped by the cancel,
// and the stored row is then read again.
bool TDocumento::GravarDocAssinado() {
    FibDataSet* m = fTblDocMaster;
    try {
        runWithRetry(m->database(), [&](Transaction& t) {
            Query q(t, DocumentsSql("DocClass_Gravar.UpdateDocumentos"));
            q.setParam(QStringLiteral("OBS"), ValueOf(m, QStringLiteral("OBS")));
            q.setParam(QStringLiteral("ID"), ValueOf(m, QStringLiteral("ID")));
            q.execute();
        });
    } catch (const DbError& e) {
        NoteError(e);
        SQLError = true;
        SQLErrorText = e.message();
        ReportError(userMessage(e));
        return false;
    }
    m->cancel();
    // The remarks are already stored by now, so a failed reading is only noted and the save still
    // counts as done.
    try {
        if (!m->refreshSql().isEmpty()) m->refreshRecord();
    } catch (const std::exception& e) {
        NoteError(e);
    }
    return true;
}

// ---------------------------------------------------------------- the save

void TDocumento::RollbackDocumento(bool AMaster) {
    // Takes back a pending edit of the series and its transaction. The header's transactions are
    // included only on request; SaveDocumento passes false, as its own unit is handled by
    // runWithRetry. An error here is noted and not thrown, so it cannot hide the failure that led
    // to the rollback.
    FibDataSet* s = fTblTipoDoc_Series;
    try {
        if (s && s->isEditing()) s->cancel();
        if (s && s->updateTransaction().isActive()) s->updateTransaction().rollback();
        if (AMaster) {
            if (fGravarTr && fGravarTr->isActive()) fGravarTr->rollback();
            Transaction& tr = MasterUpdateTransaction();
            if (tr.isActive()) tr.rollback();
        }
    } catch (const std::exception& e) {
        NoteError(e);
    }
}

// Stores the document being edited and, with AFechar, closes it. Checks and recalculation come
// first, outside any transaction; then numbering, header, details, closing and postings run as one
// unit that can be repeated from the start. True means the document was stored, not that it was
// closed: a refused closing still returns true, with a warning or error shown.
bool TDocumento::SaveDocumento(bool AFechar, bool ARecalcularLinhas, bool ARecalcularCompleto,
                               bool ACheckBloqueioCC) {
    m_dm.ClearFIBError();
    NumeroEmUso = false;
    FibDataSet* m = fTblDocMaster;
    if (!m) return false;
    SavedDocMasterState = m->state();
    if (!m->isEditing()) return false;
    // Writing the memory rows back would delete the stored rows that did not load.
    if (fLoadIncompleto) {
        ReportError(QStringLiteral("O documento não foi carregado por completo e não pode ser gravado."));
        return false;
    }
    // A message box's event loop can let a second save in; the first one decides.
    if (fGravando) return false;
    // A document that is both closed and signed leaves here, ahead of any recalculation, so its
    // amounts are not worked out again. A closed one without a signature text goes through the
    // normal save.
    if (m->state() == DataSetState::Edit && ValueOf(m, QStringLiteral("ESTADO")).toInt() != 0 &&
        !ValueOf(m, QStringLiteral("HASH_TEXT")).toString().isEmpty())
        return GravarDocAssinado();
    if (AFechar && !CheckEmissorCertificado()) return false;
    // Set after the checks that can return early, and cleared by the guard below on each way out
    // from here on. Without the guard, one failed save would block all later ones.
    fGravando = true;
    struct FimGravacao {
        TDocumento* d;
        ~FimGravacao() {
            d->fGravando = false;
            d->fGravarTr = nullptr;
            d->fFechadoNaGravacao = false;
        }
    } fimGravacao{this};

    try {
        // The conversion to grids changes the lines, so it precedes the recalculation, and both
        // precede the checks on negative amounts and credit, which must see the final figures.
        if (IsConvertDocGrelhas()) ConverteDocRefsEmGrelhas();
        if (ARecalcularLinhas) CalcularDocLinhas(ARecalcularCompleto);
        // A debit-type document below zero is never signed, whoever closes it: a return
        // is a credit note.
        if (AFechar) {
            const QStringList negativos = IrregularidadesDebito();
            if (!negativos.isEmpty()) {
                ReportError(negativos.join(QLatin1Char('\n')));
                return false;
            }
        }
        // After the recalculation: the credit limit is weighed against the total saved.
        if (AFechar && ACheckBloqueioCC && !TipoDocValue(QStringLiteral("IGNORA_BLOQUEIO_CC")).toBool() &&
            !ValueOf(fTblUsers, QStringLiteral("IGNORA_BLOQUEIO_CC")).toBool()) {
            // Either the document type or the user can waive the credit check. A result above 0
            // refuses the save altogether; the document is not stored open instead.
            const int bloqueio = CheckBloqueioCC();
            if (bloqueio > 0) {
                ReportWarning(MensagemBloqueioCC(bloqueio));
                return false;
            }
        }
    } catch (const DbError& e) {
        NoteError(e);
        ReportError(userMessage(e));
        return false;
    } catch (const std::exception& e) {
        NoteError(e);
        ReportError(QString::fromUtf8(e.what()));
        return false;
    }

    BeginWorking();
    struct FimTrabalho {
        TDocumento* d;
        ~FimTrabalho() { d->EndWorking(); }
    } fimTrabalho{this};

    // The grids are rearranged only when closing, and before the unit begins, so a repeated
    // attempt does not do it again.
    if (AFechar && IsOpen(fTblMemDocGrelhas)) {
        if (IsOptimizaDocGrelhasHor()) OptimizarGrelhasDoc(false, fTblMemDocGrelhas, fTblMemDocTempGrelhas);
        if (IsOptimizaDocGrelhasVer()) OptimizarGrelhasDoc(true, fTblMemDocGrelhas, fTblMemDocTempGrelhas);
    }

    // Read now because posting the header changes its state; the retry and the steps after the
    // save still need to know whether the document was new.
    const bool novo = m->state() == DataSetState::Insert;
    if (!SetSaveDocMasterFields(AFechar)) return false;
    // The header goes in as open even when it is to be closed. ESTADO changes only in the closing
    // step, so a refused closing leaves an ordinary open document.
    SetIf(m, QStringLiteral("ESTADO"), 0);
    if (MemTable* l = fTblMemDocLinhas; IsOpen(l)) SetIf(m, QStringLiteral("LINHAS"), l->recordCount());

    // The posting procedures own these columns: the header never writes them back.
    QStringList nunca = m->neverWrittenFields();
    // The list stays on the data set after the save; the test for names already present keeps it
    // from growing with each save.
    for (const QString& c : kColunasDosLancamentos.split(QLatin1Char(';')))
        if (!nunca.contains(c, Qt::CaseInsensitive)) nunca << c;
    m->setNeverWrittenFields(nunca.join(QLatin1Char(';')));

    // What the user typed, put back when an attempt is taken back with its writes.
    QVector<QVariant> typed;
    // One entry per field, with an empty one for fields that are not data, so that the index in
    // this list is also the field's position.
    for (int i = 0; i < m->fieldCount(); ++i) typed << (m->field(i).isData() ? m->value(i) : QVariant());
    // Does nothing while the header is still being edited, as on the first attempt. After an
    // attempt that posted it and was undone, it opens a new row or edits the old one again and
    // puts back the values, so the user's work survives the rollback.
    const auto retype = [&] {
        if (m->isEditing()) return;
        BeginWorking();
        struct End {
            TDocumento* d;
            ~End() { d->EndWorking(); }
        } end{this};
        if (novo)
            m->append();
        else
            m->edit();
        for (int i = 0; i < m->fieldCount() && i < typed.size(); ++i) {
            const Field& f = m->field(i);
            // Only values that differ are set, and read-only fields are passed over, so the header
            // gets no needless changes.
            if (f.isData() && !f.readOnly() && m->value(i) != typed[i]) m->setValue(i, typed[i]);
        }
    };

    // The unit reports its own failure, once, in place of the tables' post handlers.
    Transaction* const ownUpdate = m->assignedUpdateTransaction();
    // Transaction and commit mode are lent to the save's unit and given back by restore, which
    // must run after success and failure alike; otherwise the header would go on pointing at a
    // transaction that ends with this method.
    const bool ownAutoCommit = m->autoCommit();
    Transaction tr(m->database(), TransactionOptions::writing(NumeracaoLockTimeout));
    const std::pair<Hook*, DataSet*> hooks[] = {{&m_masterHook, m},
                                                {&m_linhasHook, fTblDocLinhas},
                                                {&m_ivasHook, fTblDocIvas},
                                                {&m_grelhasHook, fTblDocGrelhas},
                                                {&m_numSeriesHook, fTblDocNumSeries},
                                                {&m_lotesHook, fTblDocLotes},
                                                {&m_custosHook, fTblDocCustos}};
    // With their handlers off, the tables do not report errors of their own. The failure is told
    // once, by fail, and an attempt that will be retried stays silent.
    for (const auto& [hook, ds] : hooks) HookPostEvents(*hook, nullptr);
    m->postInto(&tr);
    const auto restore = [&] {
        m->setUpdateTransaction(ownUpdate);
        m->setAutoCommit(ownAutoCommit);
        for (const auto& [hook, ds] : hooks) HookPostEvents(*hook, ds);
    };
    // The common end of a failed unit: the typed values return, then transaction and handlers,
    // then any pending series edit is dropped. The message comes last, because its box can let
    // other code run and should find everything back in place.
    const auto fail = [&](const QString& message) {
        try {
            retype();
        } catch (const std::exception&) {
            // The failure already being told is the one that matters.
        }
        restore();
        RollbackDocumento(false);
        ReportError(message);
        return false;
    };

    const bool certificado = IsDocCertificado();
    // Remembers how far the attempt got. The handlers use it to choose the message and to tell a
    // repeated document number from a duplicate in a detail table, and each attempt starts it
    // again.
    enum { Numerar, Master, Detalhes } passo = Numerar;
    QString aviso, erroAssinatura;
    try {
        runWithRetry(
            tr,
            [&](Transaction& t) {
                // The whole block may run more than once, so anything a previous attempt left must
                // be reset here before new work begins. A new variable filled inside the unit
                // needs the same treatment.
                retype();
                fGravarTr = &t;
                fGravarErro.clear();
                fFechadoNaGravacao = false;
                aviso.clear();
                erroAssinatura.clear();
                passo = Numerar;
                // The series before the document's row, in every unit that may sign.
                if (novo)
                    NumerarDocumento(t);
                else if (AFechar && certificado)
                    BloquearSerie(t, ChaveDocMaster());
                passo = Master;
                // The header goes before the details: they are deleted and written under its key,
                // and a changed key must be stored first.
                m->post();
                passo = Detalhes;
                if (!SaveTables()) {
                    if (fGravarErro.isEmpty()) fGravarErro = kErroDetalhes;
                    throw GravacaoInterrompida{};
                }
                if (AFechar) {
                    fFechadoNaGravacao = FecharNaGravacao(t, aviso, erroAssinatura);
                    // Stock and points are posted only if the closing went through. A failure in
                    // either takes back the closing too, so no document stays closed without its
                    // movements.
                    if (fFechadoNaGravacao && (!SaveOtherTables() || !SavePontos())) {
                        if (fGravarErro.isEmpty()) fGravarErro = kErroDetalhes;
                        throw GravacaoInterrompida{};
                    }
                }
                // What the caller records with the document, in its unit.
                if (GravacaoExtra) GravacaoExtra(t);
                if (fFechadoNaGravacao) MarcarOrigens(t, m, ChaveDocMaster());
                // From here on a failure no longer belongs to the detail steps, so
                // GravarTransaction must stop handing out this unit. The handlers below clear it
                // for the same reason on the way out of a failed attempt.
                fGravarTr = nullptr;
            },
            NumeracaoRetry);
    } catch (const GravacaoInterrompida&) {
        fGravarTr = nullptr;
        SQLError = true;
        return fail(fGravarErro);
    } catch (const DbError& e) {
        fGravarTr = nullptr;
        SQLError = true;
        SQLErrorText = e.message();
        // Tells the caller that the number was taken by another document. The step reached is
        // passed along, since a duplicate key among the details is another matter.
        NumeroEmUso = ErroNumeroRepetido(e, passo == Detalhes);
        return fail(MensagemErroNumeracao(e, passo == Numerar, passo == Detalhes));
    } catch (const std::exception& e) {
        fGravarTr = nullptr;
        SQLError = true;
        SQLErrorText = QString::fromUtf8(e.what());
        return fail(SQLErrorText);
    }
    restore();
    fSavedDocData = ValueOf(m, QStringLiteral("DATA")).toDateTime();
    try {
        // ESTADO, the closing date, the signature and what the procedures wrote.
        if (!m->refreshSql().isEmpty()) m->refreshRecord();
    } catch (const std::exception& e) {
        NoteError(e);
    }
    // A new document took a number from its series, so the series are read again to show the
    // counter as it now stands.
    if (novo) OpenTipoDoc_Series();
    // Shown only now, with the document stored and the transaction over, so that waiting for the
    // user holds no locks.
    if (!aviso.isEmpty()) ReportWarning(aviso);
    if (!erroAssinatura.isEmpty()) ReportError(erroAssinatura);
    return true;
}

// ---------------------------------------------------------------- synchronisation

bool TDocumento::UpdateToSync() {
    // The kind's tables (names of the program's own), its live movement rows last.
    QStringList tabelas;
    // A kind names its own tables, and the empty names are those it does not have. Without a kind
    // the commercial documents' tables are used.
    if (fKind) {
        for (const QString& t : {fKind->Master, fKind->Linhas, fKind->Ivas, fKind->Grelhas, fKind->NumSeries,
                                 fKind->Lotes, fKind->Pagamentos})
            if (!t.isEmpty()) tabelas << t;
        tabelas << fKind->DetalhesExtra << fKind->SincronizarTambem;
        if (!fKind->Movimentos.isEmpty()) tabelas << fKind->Movimentos;
    } else {
        tabelas = QStringList{QStringLiteral("DOCUMENTOS"),         QStringLiteral("DOCUMENTOS_LINHAS"),
                              QStringLiteral("DOCUMENTOS_IVAS"),    QStringLiteral("DOCUMENTOS_GRELHAS"),
                              QStringLiteral("DOCUMENTOS_NUMSERIES"), QStringLiteral("DOCUMENTOS_LOTES"),
                              QStringLiteral("DOCUMENTOS_PAGAMENTOS"), QStringLiteral("DOCUMENTOS_PONTOS"),
                              QStringLiteral("STOCK_MOVIMENTOS")};
    }
    return SincronizarTabelas(tabelas);
}

// Runs an update that sets ID to itself on each row of the document in the listed tables. No value
// changes, but the rows count as updated and their triggers run. The tables share one unit, so
// either all are stamped or none.
bool TDocumento::SincronizarTabelas(const QStringList& ATabelas) {
    FibDataSet* m = fTblDocMaster;
    // Nothing while the engine works, nor for a header not stored yet.
    if (IsWorking() || (m && m->state() == DataSetState::Insert)) return false;
    const TDocItem key = ChaveDocMaster();
    const SqlCondition k = DocKeyFilter(key.Numero, key.Tipo, key.Ano, key.Serie);
    // Movement rows are stamped only while live.
    const auto movimentos = [this](const QString& t) {
        return t == QLatin1String("STOCK_MOVIMENTOS") || (fKind && t == fKind->Movimentos);
    };
    try {
        // A short unit of its own: the header's edit and its transaction stay as they are.
        runWithRetry(m ? m->database() : m_dm.WorkDatabase(), [&](Transaction& tr) {
            for (const QString& t : ATabelas) {
                Query q(tr, QStringLiteral("UPDATE ") + t + QStringLiteral(" SET ID=ID WHERE ") +
                                (movimentos(t) ? QStringLiteral("(ANULADO=0) AND ") : QString()) + k.sql);
                // The key's values go in as parameters; only the table names, which come from the
                // program, are part of the statement's text.
                for (auto it = k.params.begin(); it != k.params.end(); ++it) q.setParam(it.key(), it.value());
                q.execute();
            }
        });
    } catch (const std::exception& e) {
        // Nothing was stamped: the next synchronisation takes it all.
        NoteError(e);
    }
    return true;
}
