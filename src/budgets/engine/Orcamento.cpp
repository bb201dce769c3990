#include "budgets/engine/Orcamento.h"

#include "budgets/BudgetsSql.h"
#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/Numbers.h"
#include "documents/engine/DocFields.h"
#include "documents/engine/DocUtils.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"

#include <QDate>
#include <optional>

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

namespace orc_carga_int {

// The stored columns a memory table takes, as (stored, memory) field indexes: the load's
// column list (its base-currency columns are worked out on saving only), found again only
// when either table's fields change.
const std::vector<std::pair<int, int>>& Ligadas(DataSet* mem, DataSet* st, const QList<TDocumento::TColunaMem>& colunas,
                                                TDocumento::TColunasLigadas& ligadas) {
    using C = TDocumento::TColunaMem;
    if (ligadas.Stored != st->fieldListStamp() || ligadas.Mem != mem->fieldListStamp()) {
        ligadas.Pares.clear();
        for (const C& c : colunas) {
            if (c.Conversao == C::Base || c.Conversao == C::Base6) continue;
            const int from = st->fieldIndex(c.Stored), to = mem->fieldIndex(c.Mem);
            if (from >= 0 && to >= 0) ligadas.Pares.emplace_back(from, to);
        }
        ligadas.Stored = st->fieldListStamp();
        ligadas.Mem = mem->fieldListStamp();
    }
    return ligadas.Pares;
}

} // namespace orc_carga_int

// The articles of the codes of one stored table of the budget, read by one statement,
// stand in for the article table while the rows load: LocateArtigo finds a code among
// them without asking the database. Inactive (nothing read, the table as it was) when
// the stored table is not the budget's own with its key, or when the read fails.
class TOrcamento::ArtigosLidos {
public:
    ArtigosLidos(TOrcamento& doc, DataSet* stored, const char* tabela, const char* instrucao) : m_doc(doc) {
        auto* st = qobject_cast<FibDataSet*>(stored);
        FibDataSet* artigos = doc.TblArtigos();
        const QStringList chave{QStringLiteral("TIPO_DOC"), QStringLiteral("SERIE"), QStringLiteral("ANO"),
                                QStringLiteral("NUMERO"), QStringLiteral("VERSAO")};
        // Only the budget's own stored rows, whose key the statement names; others (a kind
        // that derives from budgets, a copy from a plain select) are looked up row by row.
        bool proprias = st && artigos &&
                        st->updateTableName().compare(QString::fromLatin1(tabela), Qt::CaseInsensitive) == 0;
        for (const QString& c : chave) proprias = proprias && st->hasParam(c);
        if (!proprias) return;
        m_lidos.reset(CloneFIBDataSet(*artigos));
        try {
            m_lidos->setSelectSql(BudgetsSql(instrucao));
            for (const QString& c : chave) m_lidos->setParam(c, st->param(c));
            m_lidos->open();
            m_lidos->fetchAll();
            // A code is an article's code before it is anyone's bar code, as when looked up.
            for (const char* coluna : {"CODIGO", "CODIGO_BARRAS1", "CODIGO_BARRAS2"}) {
                const Field* f = m_lidos->findField(QString::fromLatin1(coluna));
                if (!f) continue;
                for (int i = 0, n = m_lidos->recordCount(); i < n; ++i) {
                    const QString codigo = m_lidos->rowValue(i, f->index()).toString();
                    if (!codigo.isEmpty() && !m_linhaDoCodigo.contains(codigo)) m_linhaDoCodigo.insert(codigo, i);
                }
            }
        } catch (const std::exception& e) {
            // The rows load as they always could, one look-up each.
            doc.NoteError(e);
            m_lidos.reset();
            return;
        }
        m_antes = doc.fTblArtigos;
        doc.fTblArtigos = m_lidos.get();
        doc.fArtigosLidos = &m_linhaDoCodigo;
    }
    ~ArtigosLidos() {
        if (!m_lidos) return;
        m_doc.fTblArtigos = m_antes;
        m_doc.fArtigosLidos = nullptr;
    }
    ArtigosLidos(const ArtigosLidos&) = delete;
    ArtigosLidos& operator=(const ArtigosLidos&) = delete;

private:
    TOrcamento& m_doc;
    std::unique_ptr<FibDataSet> m_lidos;
    QHash<QString, int> m_linhaDoCodigo;
    QPointer<FibDataSet> m_antes;
};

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

const QList<TDocumento::TColunaMem>& TOrcamento::ColunasDoCusto() {
    static const QList<TColunaMem> k = [] {
        using C = TColunaMem;
        QList<C> c;
        for (const char* n : {"CODIGO", "TIPO_CODIGO", "DESCRICAO", "QTD", "PRECO", "DESCONTO_1", "DESCONTO_2",
                              "DESCONTO_3", "TOTAL", "LINHA", "REF_LINHA", "PARENT_LINHA", "QTD_A", "QTD_B", "QTD_C",
                              "QTD_ABC", "OBS", "REF_ARTIGO", "CAPITULO"})
            c.append({QString::fromLatin1(n), QString::fromLatin1(n)});
        const std::pair<const char*, const char*> renomeadas[] = {
            {"QTD_LINHA", "Qtd_Linha"},   {"QTD_INICIAL", "QtdInicial"}, {"UNIDADE", "Un"},
            {"PRECO_BASE", "Preco_Base"}, {"TOTAL_BASE", "Total_Base"},  {"IVA_TAXA", "Taxa_Iva"},
            {"IVA_ID", "Iva"},            {"QTD_TOTAL", "QtdTotal"},     {"QTD_FACTOR", "QtdFactor"},
            {"VALOR_IVA", "VIva"},        {"INCIDENCIA", "VIncidencia"}, {"ECO_VALOR", "EcoValor"},
            {"T_ECO_VALOR", "T_EcoValor"}, {"ECO_REEE", "EcoREEE"},     {"T_ECO_REEE", "T_EcoREEE"},
            {"DIREITOS_AUTOR", "DireitosAutor"}, {"T_DIREITOS_AUTOR", "T_DireitosAutor"}};
        for (const auto& [stored, mem] : renomeadas) c.append({QString::fromLatin1(stored), QString::fromLatin1(mem)});
        for (const char* n : {"TEM_LINHAS", "INDEXAR_QTD"})
            c.append({QString::fromLatin1(n), QString::fromLatin1(n), C::Booleano});
        c.append({QStringLiteral("VALOR_IVA_BASE"), QStringLiteral("VIva"), C::Base});
        c.append({QStringLiteral("INCIDENCIA_BASE"), QStringLiteral("VIncidencia"), C::Base});
        for (const auto& [stored, mem] : {std::pair{"ECO_VALOR_BASE", "EcoValor"}, {"T_ECO_VALOR_BASE", "T_EcoValor"},
                                          {"ECO_REEE_BASE", "EcoREEE"}, {"T_ECO_REEE_BASE", "T_EcoREEE"},
                                          {"DIREITOS_AUTOR_BASE", "DireitosAutor"},
                                          {"T_DIREITOS_AUTOR_BASE", "T_DireitosAutor"}})
            c.append({QString::fromLatin1(stored), QString::fromLatin1(mem), C::Base6});
        return c;
    }();
    return k;
}

bool TOrcamento::EliminarDocCustos() {
    auto* custos = qobject_cast<FibDataSet*>(TblDocCustos());
    if (!custos) return true;
    try {
        EliminarDetalhe(custos->updateTableName(), {});
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(QStringLiteral("Ocorreu um erro ao eliminar custos anteriores!"), &e);
        return false;
    }
}

bool TOrcamento::SaveCustos() {
    DataSet* st = TblDocCustos();
    MemTable* linhas = TblMemCustosLinhas();
    MemTable* doc = TblMemCustosDoc();
    if (!st || !linhas || !doc) return true;
    DataSet* m = TblDocMaster();
    const double cambio = Cambio();
    const auto mapa = [this, st, m, cambio](MemTable* mem) {
        // The master's values are the same for every row: found once per walk of the rows
        // (again if the stored table's fields change).
        struct DoMaster {
            quint64 campos = 0;
            std::vector<std::pair<Field*, QVariant>> valores;
        };
        return [this, st, m, mem, cambio, doMaster = std::make_shared<DoMaster>()] {
            if (doMaster->campos != st->fieldListStamp() || doMaster->campos == 0) {
                doMaster->valores.clear();
                for (const char* c : {"ANO", "MES", "SEMANA", "NUMERO", "TIPO_DOC", "SERIE", "DESTINO",
                                      "ENTIDADE_ID", "OBRA_ID", "MOEDA_ID", "CAMBIO"})
                    if (Field* f = st->findField(QString::fromLatin1(c)))
                        doMaster->valores.emplace_back(f, valor(m, QString::fromLatin1(c)));
                doMaster->campos = st->fieldListStamp();
            }
            for (const auto& [f, v] : doMaster->valores) f->setValue(v);
            CopiarChaveExtra(st);
            GravarColunas(st, mem, ColunasDoCusto(), cambio);
            if (valor(mem, QStringLiteral("CODIGO")).toString().isEmpty())
                setSe(st, QStringLiteral("REF_ARTIGO"), QVariant());
            return true;
        };
    };
    // Every line's rows, not only those of the line the editor shows.
    struct Filtros {
        MemTable* t;
        bool filtrada;
        ~Filtros() {
            if (filtrada) t->setFiltered(true);
        }
    } fl{linhas, linhas->filtered()}, fd{doc, doc->filtered()};
    for (MemTable* t : {linhas, doc}) {
        if (!t->active()) t->open();
        t->setFiltered(false);
    }
    const QString erro = QStringLiteral("Ocorreu um erro ao gravar custos do documento!");
    return RescreverDetalhe(st, linhas, [this] { return EliminarDocCustos(); }, mapa(linhas), {}, erro) &&
           RescreverDetalhe(st, doc, [] { return true; }, mapa(doc), {}, erro);
}

namespace {

// A closed stored table of the budget's own (its name and five-part key) read through
// the named select with only these columns, those of them the table has.
std::unique_ptr<FibDataSet> LidasDaCarga(DataSet* AStored, const char* tabela, const char* instrucao,
                                         const QStringList& colunas) {
    auto* st = qobject_cast<FibDataSet*>(AStored);
    const QStringList chave{QStringLiteral("TIPO_DOC"), QStringLiteral("SERIE"), QStringLiteral("ANO"),
                            QStringLiteral("NUMERO"), QStringLiteral("VERSAO")};
    // Only the budget's own closed table with its key; others (a kind that derives from
    // budgets, a copy from a plain select) are read as they are.
    bool proprias = st && !st->active() &&
                    st->updateTableName().compare(QString::fromLatin1(tabela), Qt::CaseInsensitive) == 0;
    for (const QString& c : chave) proprias = proprias && st->hasParam(c);
    if (!proprias) return nullptr;
    // The table's own columns only: a list may name some another kind's table has.
    if (st->fieldCount() == 0) st->prepareFields();
    QStringList lista;
    for (const QString& c : colunas)
        if (const QString d = QStringLiteral("D.") + c.toUpper(); st->findField(c) && !lista.contains(d)) lista << d;
    if (lista.isEmpty()) return nullptr;
    std::unique_ptr<FibDataSet> lidas(CloneFIBDataSet(*st));
    lidas->setSelectSql(BudgetsSql(instrucao));
    lidas->setMacro(QStringLiteral("COLUNAS"), lista.join(QStringLiteral(", ")));
    for (const QString& c : chave) lidas->setParam(c, st->param(c));
    return lidas;
}

QStringList Lidas(const QList<TDocumento::TColunaMem>& colunas) {
    QStringList out;
    for (const TDocumento::TColunaMem& c : colunas)
        if (c.Conversao != TDocumento::TColunaMem::Base && c.Conversao != TDocumento::TColunaMem::Base6)
            out << c.Stored;
    return out;
}

} // namespace

std::unique_ptr<FibDataSet> TOrcamento::CustosDaCarga(DataSet* AStored) {
    return LidasDaCarga(AStored, "ORCAMENTOS_CUSTOS", "Orcamento.CustosDaCarga", Lidas(ColunasDoCusto()));
}

std::unique_ptr<FibDataSet> TOrcamento::LinhasDaCarga(DataSet* AStored) {
    return LidasDaCarga(AStored, "ORCAMENTOS_LINHAS", "Orcamento.LinhasDaCarga", ColunasDaCargaDasLinhas());
}

QStringList TOrcamento::ColunasDaCargaDasLinhas() const {
    return TDocumento::ColunasDaCargaDasLinhas() + Lidas(ColunasDaLinha());
}

void TOrcamento::LoadCustos() {
    DataSet* guardadas = TblDocCustos();
    MemTable* linhas = TblMemCustosLinhas();
    MemTable* doc = TblMemCustosDoc();
    if (!guardadas || !linhas || !doc) return;
    const std::unique_ptr<FibDataSet> lidas = CustosDaCarga(guardadas);
    DataSet* st = lidas ? lidas.get() : guardadas;
    BeginWorking();
    struct Fim {
        TOrcamento* d;
        DataSet* st;
        ~Fim() {
            try {
                st->close();
            } catch (const std::exception&) {
                // What was read stays; closing cannot change it.
            }
            d->EndWorking();
        }
    } fim{this, st};
    // Every row goes in, whatever line the editor's table shows; a filter kept on would be
    // applied again at each row appended.
    struct Filtros {
        MemTable* t;
        bool filtrada;
        ~Filtros() {
            if (filtrada) t->setFiltered(true);
        }
    } fl{linhas, linhas->filtered()}, fd{doc, doc->filtered()};
    for (MemTable* t : {linhas, doc}) {
        if (!t->active()) t->open();
        t->setFiltered(false);
        t->emptyTable();
    }
    // Rows appended while the document works and the controls are off (the editor's
    // handlers stay quiet), the indexes sorted once at the end.
    struct Carga {
        MemTable* t;
        bool suspensos;
        explicit Carga(MemTable* m) : t(m), suspensos(!m->indexesSuspended()) {
            t->disableControls();
            if (suspensos) t->suspendIndexes();
        }
        ~Carga() {
            if (suspensos) t->resumeIndexes();
            t->enableControls();
        }
    } cargaLinhas{linhas}, cargaDoc{doc};
    const QList<TColunaMem>& colunas = ColunasDoCusto();
    // An open budget shows its cost rows with their articles' data of today.
    const bool editando = TblDocMaster() && TblDocMaster()->isEditing();
    std::optional<ArtigosLidos> artigos;
    if (editando) artigos.emplace(*this, guardadas, "ORCAMENTOS_CUSTOS", "Orcamento.ArtigosDosCustos");
    try {
        st->close();
        // The stored rows read forward once; every field found by name once, not per row.
        auto* fib = qobject_cast<FibDataSet*>(st);
        bool ha = fib ? fib->openForward() : (st->open(), st->first(), !st->eof());
        const auto indice = [st](const char* c) { return st->fieldIndex(QString::fromLatin1(c)); };
        const int refLinha = indice("REF_LINHA"), refArtigo = indice("REF_ARTIGO"), qtdLinha = indice("QTD_LINHA");
        const auto lido = [](const docfields::LinhaAtual& linha, int i) { return i >= 0 ? linha.value(i) : QVariant(); };
        // Each memory table's totals of the row (quantity, price and amount times the
        // line's quantity), as (memory field, stored column).
        const auto totaisDe = [st](MemTable* t) {
            std::vector<std::pair<int, int>> out;
            for (const auto& [total, base] :
                 {std::pair{"T_QTD", "QTD"}, {"T_QTD_A", "QTD_A"}, {"T_QTD_B", "QTD_B"}, {"T_QTD_C", "QTD_C"},
                  {"T_QTD_ABC", "QTD_ABC"}, {"T_QTD_TOTAL", "QTD_TOTAL"}, {"T_TOTAL", "TOTAL"},
                  {"T_TOTAL_BASE", "TOTAL_BASE"}, {"T_PRECO", "PRECO"}, {"T_PRECO_BASE", "PRECO_BASE"}})
                if (const int m = t->fieldIndex(QString::fromLatin1(total)); m >= 0)
                    out.emplace_back(m, st->fieldIndex(QString::fromLatin1(base)));
            return out;
        };
        const std::vector<std::pair<int, int>> totaisLinhas = totaisDe(linhas), totaisDoc = totaisDe(doc);
        const std::vector<std::pair<int, int>> paresLinhas =
                                                   orc_carga_int::Ligadas(linhas, st, colunas, m_colunasCustoLinha),
                                               paresDoc = orc_carga_int::Ligadas(doc, st, colunas, m_colunasCustoDoc);
        // Among the articles read for the load, each code's data found once per table.
        const bool artigosDaCarga = artigos && fArtigosLidos;
        QHash<QString, std::optional<MemTable::FieldValues>> dadosLinhas, dadosDoc;
        const auto dadosDoArtigo = [this](MemTable* t, const QString& artigo) -> std::optional<MemTable::FieldValues> {
            DataSet* a = TblArtigos();
            if (!LocateArtigo(artigo, false) || !a || !a->active() || a->isEmpty()) return std::nullopt;
            return DadosDoArtigoCusto(t, a);
        };
        MemTable::FieldValues valores;
        for (; ha; ha = fib ? fib->nextForward() : (st->next(), !st->eof())) {
            const docfields::LinhaAtual linha(st);
            const bool indirecta = lido(linha, refLinha).toInt() == -1;
            MemTable* t = indirecta ? doc : linhas;
            // The row goes in in one step: its stored columns, its article's data, its totals.
            valores.clear();
            if (editando) {
                const QString artigo = lido(linha, refArtigo).toString();
                if (!artigo.isEmpty()) {
                    // Each code's data taken from where they are kept, not copied per row.
                    if (artigosDaCarga) {
                        auto& vistos = indirecta ? dadosDoc : dadosLinhas;
                        auto at = vistos.constFind(artigo);
                        if (at == vistos.constEnd()) at = vistos.insert(artigo, dadosDoArtigo(t, artigo));
                        if (*at) valores.insert(valores.end(), (*at)->begin(), (*at)->end());
                    } else if (const auto dados = dadosDoArtigo(t, artigo)) {
                        valores.insert(valores.end(), dados->begin(), dados->end());
                    }
                }
            }
            const double ql = lido(linha, qtdLinha).toDouble();
            for (const auto& [m, b] : indirecta ? totaisDoc : totaisLinhas)
                valores.emplace_back(m, lido(linha, b).toDouble() * ql);
            t->appendRecord(*st, indirecta ? paresDoc : paresLinhas, valores);
        }
    } catch (const std::exception&) {
        linhas->cancel();
        doc->cancel();
        // Saving what was read would lose the stored rows that were not.
        fLoadIncompleto = true;
        ReportError(QStringLiteral("Ocorreu um erro ao carregar custos do documento!"));
    }
}

void TOrcamento::LoadCustosFrom(DataSet* ACustosTable) {
    BeginWorking();
    struct Fim {
        TOrcamento* d;
        QPointer<DataSet> antes;
        ~Fim() {
            d->fTblDocCustos = antes;
            d->EndWorking();
        }
    } fim{this, fTblDocCustos};
    fTblDocCustos = ACustosTable;
    LoadCustos();
}

void TOrcamento::LoadLinhas(int ANumero, const QString& ATipo, int AAno, const QString& ASerie) {
    ArtigosLidos lidos(*this, TblDocLinhas(), "ORCAMENTOS_LINHAS", "Orcamento.ArtigosDasLinhas");
    // The stored lines read through a select of the columns the load takes, in place of
    // the bound table for the length of the load (which stays closed, as a load leaves it).
    const std::unique_ptr<FibDataSet> lidas = LinhasDaCarga(TblDocLinhas());
    struct Troca {
        QPointer<DataSet>& slot;
        QPointer<DataSet> antes;
        ~Troca() { slot = antes; }
    } troca{fTblDocLinhas, fTblDocLinhas};
    if (lidas) fTblDocLinhas = lidas.get();
    // The lines' arithmetic reads the header, the VAT rates and the configuration once
    // for the whole load (made here for the tables the load uses).
    calculo().FixarCabecalho(true);
    struct Solto {
        TOrcamento* d;
        ~Solto() {
            if (d->m_calculo) d->m_calculo->FixarCabecalho(false);
        }
    } solto{this};
    TDocumento::LoadLinhas(ANumero, ATipo, AAno, ASerie);
}

void TOrcamento::LimparTblMemCustosLinhas() {
    TDocumento::LimparTblMemCustosLinhas();
    LimparTblMemCustosDoc();
}

void TOrcamento::LimparTblMemCustosDoc() {
    MemTable* t = TblMemCustosDoc();
    if (!t || !t->active()) return;
    LimparMemTable(t);
    if (Field* f = t->findField(QStringLiteral("Linha"))) f->setTag(0);
}

void TOrcamento::InitTblMemDocCustos(DataSet* ADataSet) {
    if (!ADataSet || !ADataSet->isEditing()) return;
    setSe(ADataSet, QStringLiteral("REF_LINHA"), -1);
    setSe(ADataSet, QStringLiteral("PARENT_LINHA"), -1);
    setSe(ADataSet, QStringLiteral("Indexar_Qtd"), false);
    setSe(ADataSet, QStringLiteral("TEM_LINHAS"), false);
    setSe(ADataSet, QStringLiteral("QtdFactor"), 1.0);
    for (const char* c : {"Qtd_Linha", "Qtd", "QtdInicial", "Preco", "Preco_Base", "Desconto_1", "Desconto_2",
                          "Desconto_3", "Total", "Total_Base", "Qtd_A", "Qtd_B", "Qtd_C", "Qtd_ABC", "QtdTotal",
                          "VIva", "VIncidencia", "VDesco", "VDescoFinal", "Iliquido", "EcoValor", "EcoREEE",
                          "DireitosAutor", "T_EcoValor", "T_EcoREEE", "T_DireitosAutor"})
        setSe(ADataSet, QString::fromLatin1(c), 0.0);
}

void TOrcamento::SetDocFieldFormats() {
    TDocumento::SetDocFieldFormats();
    const int q = Doc_QDecimais();
    const int p = Doc_PDecimais();
    const int t = Doc_TDecimais();
    // Every amount and percentage of a line with its type's decimals: unit amounts as prices,
    // totals as money, shares and margins as rates, quantities as quantities. A line's total
    // cost carries its share of the indirect costs: money, as its total.
    if (MemTable* l = TblMemDocLinhas()) {
        const auto formato = [this, l](const QString& campo, int decimais) {
            if (Field* f = l->findField(campo)) SetFieldFormat(f, decimais);
        };
        for (const char* c : {"Custo_Total", "Lucro_Valor", "Margem_Valor", "Total_Base", "Iliquido",
                              "T_EcoValor", "T_EcoREEE", "T_DireitosAutor", "Desconto_3"})
            formato(QString::fromLatin1(c), t);
        for (const char* c : {"Custo_Un", "Custo_Directo", "Custo_Indirecto", "Custo_Extra", "Preco_Base",
                              "PCUSTO", "PCOMPRA", "EcoValor", "EcoREEE", "DireitosAutor"})
            formato(QString::fromLatin1(c), p);
        for (const char* c : {"K_Base", "K_Extra", "Lucro_Per", "Margem_Per", "Desconto_1", "Desconto_2"})
            formato(QString::fromLatin1(c), 2);
        for (const char* c : {"QtdFactor", "Qtd_A", "Qtd_B", "Qtd_C", "Qtd_ABC", "QtdTotal", "QtdStk"})
            formato(QString::fromLatin1(c), q);
        for (const char* categoria : {"MATERIAIS", "MAO_OBRA", "EQUIPAMENTOS", "SUB_EMPREITADAS", "OUTROS"}) {
            const QString sufixo = QString::fromLatin1(categoria);
            formato(QStringLiteral("C_") + sufixo, p);
            formato(QStringLiteral("V_") + sufixo, p);
            formato(QStringLiteral("CT_") + sufixo, t);
            formato(QStringLiteral("VT_") + sufixo, t);
            formato(QStringLiteral("CP_") + sufixo, 2);
        }
    }
    for (MemTable* tabela : {TblMemCustosLinhas(), TblMemTempCustosLinhas(), TblMemCustosDoc(),
                             TblMemTempCustosDoc()}) {
        if (!tabela) continue;
        for (const char* c : {"QtdInicial", "Qtd_Linha", "QtdFactor", "QtdTotal", "Qtd"})
            SetFieldFormat(tabela->findField(QString::fromLatin1(c)), q);
        SetFieldFormat(tabela->findField(QStringLiteral("Preco")), p);
        SetFieldFormat(tabela->findField(QStringLiteral("Total")), t);
        for (const char* c : {"Qtd_A", "Qtd_B", "Qtd_C", "Qtd_ABC"})
            SetFieldFormat(tabela->findField(QString::fromLatin1(c)), q);
        for (const char* c : {"Preco_Base", "Desconto_3"}) SetFieldFormat(tabela->findField(QString::fromLatin1(c)), p);
        SetFieldFormat(tabela->findField(QStringLiteral("Total_Base")), t);
        for (const char* c : {"Desconto_1", "Desconto_2"}) SetFieldFormat(tabela->findField(QString::fromLatin1(c)), 2);
    }
}

bool TOrcamento::SetSaveDocMasterFields(bool AFechar) {
    TDocumento::SetSaveDocMasterFields(AFechar);
    FibDataSet* m = TblDocMaster();
    if (!m) return true;
    setSe(m, QStringLiteral("VALOR_DELTA"), 1);
    const QDate origem = valor(m, QStringLiteral("DATA_ORIGEM")).toDate();
    if (origem.isValid()) {
        setSe(m, QStringLiteral("ANO"), origem.year());
        setSe(m, QStringLiteral("MES"), origem.month());
        setSe(m, QStringLiteral("SEMANA"), origem.weekNumber());
    }
    return true;
}

bool TOrcamento::UpdateToSync() {
    return SincronizarTabelas({QStringLiteral("ORCAMENTOS"), QStringLiteral("ORCAMENTOS_LINHAS"),
                               QStringLiteral("ORCAMENTOS_IVAS"), QStringLiteral("ORCAMENTOS_CUSTOS"),
                               QStringLiteral("ORCAMENTOS_EVOLUCAO"), QStringLiteral("STOCK_MOVIMENTOS")});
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
    // the line with its margins and costs; in one step, as the load writes them.
    if (l && st) l->setValues(*st, orc_carga_int::Ligadas(l, st, ColunasDaLinha(), m_colunasLinha));
    // The stored unit cost wins over the article's current one: SetExtraInfo puts it back
    // as soon as the article's data come in, so the line is priced once, with it.
    struct Guardado {
        std::optional<QVariant>& custo;
        ~Guardado() { custo.reset(); }
    } guardado{m_custoGuardado};
    // Found once per field list, not at every line.
    thread_local docfields::CamposFixos<1> custoGuardado({"CUSTO_UN"}), custoDaLinha({"Custo_Un"});
    Field* guardadoUn = st && st->active() ? custoGuardado.de(st)[0] : nullptr;
    if (st && l) m_custoGuardado = guardadoUn ? guardadoUn->value() : QVariant();
    TDocumento::SetLoadLinhasFields();
    if (!st || !l || !l->isEditing()) return;
    // The shares of the cost categories are not stored: read back, they are worked out of
    // the stored category costs, whether the line is priced again or not.
    {
        thread_local docfields::CamposFixos<11> partes({"Custo_Directo", "C_MATERIAIS", "C_MAO_OBRA",
                                                        "C_EQUIPAMENTOS", "C_SUB_EMPREITADAS", "C_OUTROS",
                                                        "CP_MATERIAIS", "CP_MAO_OBRA", "CP_EQUIPAMENTOS",
                                                        "CP_SUB_EMPREITADAS", "CP_OUTROS"});
        const auto& p = partes.de(l);
        const double directo = p[0] ? p[0]->value().toDouble() : 0;
        for (int i = 0; i < 5; ++i)
            if (p[1 + i] && p[6 + i])
                docfields::SetSeDifere(p[6 + i],
                                       RoundToDecimals(2, CalcPercentagem(p[1 + i]->value().toDouble(), directo)));
    }
    const QVariant custoUn = guardadoUn ? guardadoUn->value() : QVariant();
    Field* custoLinha = custoDaLinha.de(l)[0];
    if ((custoLinha ? custoLinha->value() : QVariant()) == custoUn) return;
    // The stored unit cost wins over the article's current one.
    if (custoLinha) custoLinha->setValue(custoUn);
    if (DataSet* m = TblDocMaster(); m && m->isEditing()) CalcularDocLinhaChanges(l);
}

void TOrcamento::SetExtraInfo() {
    TDocumento::SetExtraInfo();
    MemTable* l = TblMemDocLinhas();
    if (!l || !l->isEditing()) return;
    if (m_custoGuardado) {
        if (valor(l, QStringLiteral("Custo_Un")) != *m_custoGuardado)
            setSe(l, QStringLiteral("Custo_Un"), *m_custoGuardado);
        return;
    }
    // The article's cost is in the base currency, the line's in the budget's, as its price:
    // taken again from the article, so a second fill never converts twice. A closed budget
    // keeps the cost it has.
    DataSet* a = TblArtigos();
    const double cambio = Cambio();
    if (cambio == 1 || !a || !a->active() || a->isEmpty() || IsDocEstadoLocked()) return;
    if (Field* f = a->findField(QStringLiteral("PRECO_CUSTO")))
        setSe(l, QStringLiteral("Custo_Un"), f->value().toDouble() * cambio);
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
    setSe(m, QStringLiteral("RESPONSAVEL_ID"), 0);
    // The first version of a new budget.
    if (valor(m, QStringLiteral("VERSAO")).toString().trimmed().isEmpty())
        setSe(m, QStringLiteral("VERSAO"), QStringLiteral("A"));
}

TOrcCalculo& TOrcamento::calculo() {
    // Made again when the editor binds other tables; kept otherwise, with the lines it
    // last computed.
    // The article table too: a load reads its lines' articles into a table of its own.
    if (!m_calculo || m_calcLinhas != TblMemDocLinhas() || m_calcCustos != TblMemCustosLinhas() ||
        m_calcArtigos != TblArtigos()) {
        TOrcCalcTabelas tabs;
        tabs.Doc = CalcTabelas();
        tabs.Custos = TblMemCustosLinhas();
        tabs.CustosDoc = TblMemCustosDoc();
        m_calculo = std::make_unique<TOrcCalculo>(tabs, CalcConfig());
        m_calcLinhas = TblMemDocLinhas();
        m_calcCustos = TblMemCustosLinhas();
        m_calcArtigos = TblArtigos();
    } else if (!m_calculo->CabecalhoFixo()) {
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

void TOrcamento::CalcularDocLinhaPontos() {
    // Within a load, on the header read once; otherwise the engine's own.
    if (m_calculo && m_calculo->CabecalhoFixo())
        m_calculo->CalcularDocLinhaPontos();
    else
        TDocumento::CalcularDocLinhaPontos();
}

void TOrcamento::CalcularDocLinhas(bool ACompleto) {
    TOrcCalculo& c = calculo();
    if (c.CalcularDocLinhas(ACompleto)) SetTotaisDoc(c.Totais());
}

void TOrcamento::CalcularDocLinhasCI() {
    TOrcCalculo& c = calculo();
    if (c.CalcularDocLinhasCI()) SetTotaisDoc(c.Totais());
}

bool TOrcamento::UpdateCustosDaLinha(int ALinha, bool ASomar) {
    TOrcCalculo& c = calculo();
    const bool feito = c.UpdateCustosDaLinha(ALinha, ASomar);
    if (feito && ASomar) SetTotaisDoc(c.Totais());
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
