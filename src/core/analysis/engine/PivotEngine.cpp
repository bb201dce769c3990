/*
 * Builds a cross table from rows held in memory. Reading stores each field as its own column,
 * measures as numbers and dimensions as keys of distinct values; agrupar then turns the distinct
 * values into captioned, ordered groups, and Pivotar sums the rows into cells and has itens lay
 * out the row and column items. Valor looks a cell up by the paths of two such items. New rows or
 * a moved field leave the old cells in place, so Pivotar has to run again after either before
 * Valor and the items match the fields.
 */
#include "core/analysis/engine/PivotEngine.h"

#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Query.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

namespace kv::pivot {

namespace {

// Not-a-number has two uses: it marks a null measure in a column, and a group that has no numeric
// order and so sorts by its caption.
const double kSemOrdem = std::numeric_limits<double>::quiet_NaN();

// A type outside this list, a boolean for one, is interned and shown by its text.
bool Numero(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool Data(const QVariant& v) {
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// The time of day is dropped, so two moments of one day become one value.
QDate DataDe(const QVariant& v) {
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

// A month or a day whose number has no name shows the number.
QString NomeOuNumero(int n, int ultimo, const std::function<QString(int)>& nome) {
    return n >= 1 && n <= ultimo ? nome(n) : QString::number(n);
}

// Both ends belong to the band: start 30 and size 30 read "30 - 59", followed by the unit when
// there is one.
QString Faixa(double inicio, double tamanho, const QString& unidade) {
    const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    QString t =
        pt.toString(inicio, 'f', 0) + QStringLiteral(" - ") + pt.toString(inicio + tamanho - 1, 'f', 0);
    return unidade.isEmpty() ? t : t + QLatin1Char(' ') + unidade;
}

} // namespace

TPivotEngine::TPivotEngine(QVector<TCampo> campos)
    : m_campos(std::move(campos)), m_colunas(m_campos.size()) {}

int TPivotEngine::Campo(const QString& nome) const {
    for (int i = 0; i < m_campos.size(); ++i)
        if (m_campos[i].nome.compare(nome, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// An unknown field, or an area the field does not permit, gives false and changes nothing.
bool TPivotEngine::Mover(const QString& nome, TArea area, int ordem) {
    const int i = Campo(nome);
    if (i < 0 || !m_campos[i].Permite(area)) return false;
    // The others of the area make room at that position.
    QVector<int> na = CamposEm(area);
    // The field is taken out first, so the position counts the others alone: with A, B, C in the
    // area, moving A to 2 gives B, C, A. A position past the end appends.
    na.removeAll(i);
    na.insert(std::clamp(ordem, 0, int(na.size())), i);
    m_campos[i].area = area;
    // A measure offered in the field list shows once it is put among the data.
    if (area == TArea::Dados) m_campos[i].visivel = true;
    // Only the target area is renumbered. The area left behind may keep a gap, which does no harm
    // because CamposEm uses the order numbers just to compare.
    for (int k = 0; k < na.size(); ++k) m_campos[na[k]].ordem = k;
    return true;
}

// Decides what a partial read has to fetch. A field asked for through Pedir, or a dimension with
// excluded values, is needed in whatever area it stands, because Pivotar applies the filters of
// all areas. Otherwise the area decides, by the same rules as CamposEm for rows, columns and
// dimensions or measures in the data.
bool TPivotEngine::Necessario(int campo) const {
    if (campo < 0 || campo >= m_campos.size()) return false;
    const TCampo& c = m_campos[campo];
    if (m_pedidos.value(campo) || (!c.medida && !c.excluidos.isEmpty())) return true;
    switch (c.area) {
    case TArea::Linha:
    case TArea::Coluna:
        return !c.medida;
    case TArea::Dados:
        return c.visivel;
    default:
        return false;
    }
}

bool TPivotEngine::Lido(int campo) const {
    // With no record of a partial read the answer is true, so after a full read nothing counts as
    // missing.
    return m_lidos.value(campo, true);
}

bool TPivotEngine::FaltaLer() const {
    for (int i = 0; i < m_campos.size(); ++i)
        if (!Lido(i) && Necessario(i)) return true;
    return false;
}

// Requests are not cleared by Esquecer, so LerColunas, which forgets the rows first, still honours
// them.
void TPivotEngine::Pedir(int campo) {
    if (campo < 0 || campo >= m_campos.size()) return;
    m_pedidos.resize(m_campos.size());
    m_pedidos[campo] = true;
}

// No value keeps the present settings, while an empty list switches all six off. The placing of
// totals before or after their group is not touched.
void TPivotEngine::SetVisibilidadeTotais(const std::optional<QList<int>>& marcados) {
    if (!marcados) return;
    const QList<int>& m = *marcados;
    m_totais.colunas = m.contains(0);
    m_totais.linhas = m.contains(1);
    m_totais.geraisColunas = m.contains(2);
    m_totais.geraisLinhas = m.contains(3);
    m_totais.valorUnico = m.contains(4);
    m_totais.geraisValorUnico = m.contains(5);
}

// A hidden measure is left out of the data area, and a measure standing in another area is never
// listed there. A dimension may be among the data, where it is counted.
QVector<int> TPivotEngine::CamposEm(TArea area) const {
    QVector<int> out;
    for (int i = 0; i < m_campos.size(); ++i)
        if (m_campos[i].area == area && (area == TArea::Dados ? m_campos[i].visivel : !m_campos[i].medida))
            out << i;
    // The sort is stable, so fields with equal order numbers keep the order they were declared in.
    std::stable_sort(out.begin(), out.end(),
                     [this](int a, int b) { return m_campos[a].ordem < m_campos[b].ordem; });
    return out;
}

// Each call adds exactly one entry to the field's column, so an entry's index is its row number. A
// dimension's entry is an index into its distinct values, -1 for null: "A", "B", "A" are stored as
// 0, 1, 0.
void TPivotEngine::acrescentarValor(int campo, const QVariant& v) {
    Coluna& c = m_colunas[campo];
    if (m_campos[campo].medida) {
        c.medidas << (v.isNull() ? kSemOrdem : v.toDouble());
        return;
    }
    if (v.isNull()) {
        c.chaves << -1;
        return;
    }
    // Interned by kind, so a date and a number never meet; numbers and dates by their
    // value (no text made per row), anything else by its text.
    const int proximo = int(c.valores.size());
    const auto interno = [proximo](auto& mapa, const auto& k) {
        auto it = mapa.constFind(k);
        return it != mapa.constEnd() ? it.value() : mapa.insert(k, proximo).value();
    };
    int chave;
    // A not-a-number value never equals itself and would make a new entry on every row, so it goes
    // by its text instead.
    if (Data(v))
        chave = interno(c.porData, qint64(DataDe(v).toJulianDay()));
    else if (Numero(v) && !std::isnan(v.toDouble()))
        chave = interno(c.porNumero, v.toDouble() + 0.0); // 0 and -0 are one value
    else
        chave = interno(c.porTexto, v.toString());
    if (chave == proximo) c.valores << v;
    c.chaves << chave;
}

// A row shorter than the field list reads as null for the fields it lacks.
void TPivotEngine::Acrescentar(const QVector<QVariant>& linha) {
    for (int i = 0; i < m_campos.size(); ++i) acrescentarValor(i, i < linha.size() ? linha[i] : QVariant());
    ++m_linhas;
    m_gruposFeitos = false;
}

// Adds to the rows already held; a caller that wants to replace them calls Esquecer first. Columns
// are looked up once before the loop, and a field the query lacks reads as null.
int TPivotEngine::Ler(db::Query& q) {
    QVector<int> colunas(m_campos.size(), -1);
    for (int i = 0; i < m_campos.size(); ++i) colunas[i] = q.columnIndex(m_campos[i].Origem());
    ++m_leituras;
    int n = 0;
    QVector<QVariant> linha(m_campos.size());
    while (q.next()) {
        for (int i = 0; i < m_campos.size(); ++i)
            linha[i] = colunas[i] >= 0 ? q.value(colunas[i]) : QVariant();
        Acrescentar(linha);
        ++n;
    }
    return n;
}

// Replaces the rows held. With soNecessarios it fetches only what Necessario asks for and notes in
// m_lidos which fields were left unread, which FaltaLer later compares with the needs of a changed
// layout.
int TPivotEngine::LerColunas(FibDataSet& ds, bool soNecessarios) {
    if (ds.fieldCount() == 0) ds.prepareFields();
    Esquecer();
    // Each field's column of the select; a field the select lacks reads as null.
    QStringList nomes(m_campos.size());
    for (int i = 0; i < m_campos.size(); ++i)
        if (const int f = ds.fieldIndex(m_campos[i].Origem()); f >= 0 && ds.field(f).isData())
            nomes[i] = ds.field(f).name();
    // One server column per distinct origin needed; a field whose origin is read anyway
    // (a date by day beside the same date by month) takes its values too.
    QStringList origens;
    // Day and month fields over the same date column give one entry here, and both are then filled
    // from that one server column.
    for (int i = 0; i < m_campos.size(); ++i)
        if (!nomes[i].isEmpty() && (!soNecessarios || Necessario(i)) && !origens.contains(nomes[i]))
            origens << nomes[i];
    QVector<std::pair<int, int>> lidos; // field, server column
    // All start as read, and only a field that the select has but this read skips is set to false.
    // One the select lacks stays true, as reading again could not bring it. In a full read no
    // field is skipped, so the list stays empty.
    if (soNecessarios) m_lidos = QVector<bool>(m_campos.size(), true);
    for (int i = 0; i < m_campos.size(); ++i) {
        if (nomes[i].isEmpty()) continue;
        const int c = int(origens.indexOf(nomes[i]));
        if (c >= 0)
            lidos.append({i, c});
        else
            m_lidos[i] = false;
    }
    const std::unique_ptr<db::Query> q = ds.serverQuery(origens);
    ++m_leituras;
    int n = 0;
    while (q->next()) {
        for (const auto& [campo, coluna] : std::as_const(lidos)) acrescentarValor(campo, q->value(coluna));
        ++n;
    }
    // The values were added field by field, past Acrescentar, so the row count is set here. Fields
    // not read keep empty columns, which Pivotar takes as nulls.
    m_linhas = n;
    m_gruposFeitos = false;
    return n;
}

// Adds to the rows held, as the query overload does; a data set that is not active gives none.
int TPivotEngine::Ler(const DataSet& ds) {
    QVector<int> colunas(m_campos.size(), -1);
    for (int i = 0; i < m_campos.size(); ++i) colunas[i] = ds.fieldIndex(m_campos[i].Origem());
    ++m_leituras;
    QVector<QVariant> linha(m_campos.size());
    const int n = ds.active() ? ds.recordCount() : 0;
    for (int r = 0; r < n; ++r) {
        for (int i = 0; i < m_campos.size(); ++i)
            linha[i] = colunas[i] >= 0 ? ds.rowValue(r, colunas[i]) : QVariant();
        Acrescentar(linha);
    }
    return n;
}

// The captions of a dimension's groups in sorted order, from all rows whatever the filters
// exclude. Nulls have no caption here, and a measure gives an empty list.
QStringList TPivotEngine::Textos(int campo) {
    QStringList out;
    if (campo < 0 || campo >= m_campos.size() || m_campos[campo].medida) return out;
    agrupar();
    const Coluna& c = m_colunas[campo];
    QVector<int> grupos(c.textos.size());
    std::iota(grupos.begin(), grupos.end(), 0);
    std::sort(grupos.begin(), grupos.end(), [&c](int a, int b) { return c.posicao[a] < c.posicao[b]; });
    for (int g : grupos) out << c.textos[g];
    return out;
}

// Drops rows, groups, cells and items, but keeps the fields with their layout and filters, the
// totals' settings and the requests.
void TPivotEngine::Esquecer() {
    m_colunas = QVector<Coluna>(m_campos.size());
    m_linhas = 0;
    m_lidos.clear();
    m_gruposFeitos = false;
    m_celulas.clear();
    m_indice.clear();
    m_acumulados.clear();
    m_itensLinhas.clear();
    m_itensColunas.clear();
}

// The result is in ordem and texto; the number returned is 0 on every path. ordem stays
// not-a-number for plain texts, which makes them sort by caption.
int TPivotEngine::grupoDe(int campo, const QVariant& v, double& ordem, QString& texto) const {
    const TCampo& f = m_campos[campo];
    const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    // A band size below 1 is taken as 1, which keeps the divisions below from dividing by zero.
    const int tamanho = std::max(1, f.tamanho);
    ordem = kSemOrdem;
    switch (f.agrupamento) {
    case TAgrupamento::Valor:
        if (Data(v)) {
            ordem = double(DataDe(v).toJulianDay());
            texto = DataDe(v).toString(QStringLiteral("dd-MM-yyyy"));
        } else if (Numero(v)) {
            // A double without a format is rounded to two decimals for its caption, so 12.341 and
            // 12.342 both read "12,34" and agrupar puts them in one group.
            ordem = v.toDouble();
            // A field with a format reads through it ("#0.00 %"), as its grid column does.
            texto = !f.formato.isEmpty()              ? kv::formatWithMask(ordem, f.formato)
                    : v.typeId() == QMetaType::Double ? pt.toString(ordem, 'f', 2)
                                                      : v.toString();
        } else {
            texto = v.toString();
        }
        return 0;
    case TAgrupamento::DiaSemana: {
        const int d = Data(v) ? DataDe(v).dayOfWeek() : v.toInt();
        ordem = d;
        texto = NomeOuNumero(d, 7, [&](int n) { return pt.standaloneDayName(n); });
        return 0;
    }
    case TAgrupamento::Mes: {
        // The year is not part of the group, so the same month of different years falls together.
        const int m = Data(v) ? DataDe(v).month() : v.toInt();
        ordem = m;
        texto = NomeOuNumero(m, 12, [&](int n) { return pt.standaloneMonthName(n); });
        return 0;
    }
    case TAgrupamento::Trimestre: {
        // Month 8 gives (8 - 1) / 3 + 1 = 3, the third quarter. A value that is not a date is
        // taken as the quarter's number itself.
        const int t = Data(v) ? (DataDe(v).month() - 1) / 3 + 1 : v.toInt();
        ordem = t;
        texto = QStringLiteral("%1º Trimestre").arg(t);
        return 0;
    }
    case TAgrupamento::Ano: {
        const int a = Data(v) ? DataDe(v).year() : v.toInt();
        ordem = a;
        texto = QString::number(a);
        return 0;
    }
    case TAgrupamento::IdadeDias:
    case TAgrupamento::IdadeSemanas:
    case TAgrupamento::IdadeMeses: {
        const QDate d = DataDe(v);
        qint64 idade = d.daysTo(m_hoje);
        QString unidade = QStringLiteral("dias");
        if (f.agrupamento == TAgrupamento::IdadeSemanas) {
            // Integer division cuts towards zero, so future dates are rounded down by hand: -1 and
            // -7 days are week -1, -8 days is week -2.
            idade = idade >= 0 ? idade / 7 : -((-idade + 6) / 7);
            unidade = QStringLiteral("semanas");
        } else if (f.agrupamento == TAgrupamento::IdadeMeses) {
            // A month counts once its day is reached: from 20 January to 10 March is 2 - 1 = 1
            // month.
            idade = (m_hoje.year() - d.year()) * 12 + (m_hoje.month() - d.month()) -
                    (m_hoje.day() < d.day() ? 1 : 0);
            unidade = QStringLiteral("meses");
        }
        // floor keeps bands even on both sides of zero: with size 30, an age of 45 starts at 30
        // and an age of -5 starts at -30.
        const double inicio = std::floor(double(idade) / tamanho) * tamanho;
        ordem = inicio;
        texto = Faixa(inicio, tamanho, unidade);
        return 0;
    }
    case TAgrupamento::Intervalo: {
        // With size 100 the value 250 starts at 200 and reads "200 - 299"; 299.5 falls in that
        // band too.
        const double inicio = std::floor(v.toDouble() / tamanho) * tamanho;
        ordem = inicio;
        texto = Faixa(inicio, tamanho, {});
        return 0;
    }
    }
    return 0;
}

// Maps each distinct value to a group, so the cost follows the number of distinct values, not of
// rows. Values with the same caption share a group, which takes its order from the first of them.
// The work is kept until rows are added or forgotten.
void TPivotEngine::agrupar() {
    if (m_gruposFeitos) return;
    for (int i = 0; i < m_campos.size(); ++i) {
        Coluna& c = m_colunas[i];
        if (m_campos[i].medida) continue;
        c.grupo = QVector<int>(c.valores.size(), -1);
        c.textos.clear();
        c.ordemGrupo.clear();
        QHash<QString, int> porTexto;
        for (int k = 0; k < c.valores.size(); ++k) {
            double ordem = 0;
            QString texto;
            grupoDe(i, c.valores[k], ordem, texto);
            auto it = porTexto.constFind(texto);
            if (it == porTexto.constEnd()) {
                it = porTexto.insert(texto, int(c.textos.size()));
                c.textos << texto;
                c.ordemGrupo << ordem;
            }
            c.grupo[k] = it.value();
        }
        // Each group's place among its field's groups: numbers and dates by value, texts
        // by text.
        QVector<int> ordem(c.textos.size());
        std::iota(ordem.begin(), ordem.end(), 0);
        std::sort(ordem.begin(), ordem.end(), [&c](int a, int b) {
            const double oa = c.ordemGrupo[a], ob = c.ordemGrupo[b];
            if (!std::isnan(oa) && !std::isnan(ob) && oa != ob) return oa < ob;
            return QString::localeAwareCompare(c.textos[a], c.textos[b]) < 0;
        });
        c.posicao = QVector<int>(c.textos.size());
        // Turns the sorted list round, from place to group into group to place: groups sorted as
        // 2, 0, 1 get places 1, 2, 0. Comparisons then need no captions.
        for (int k = 0; k < ordem.size(); ++k) c.posicao[ordem[k]] = k;
    }
    m_gruposFeitos = true;
}

// A null's -1 and a total's -2 have no caption and give an empty string.
QString TPivotEngine::Texto(int campo, int grupo) const {
    if (campo < 0 || campo >= m_colunas.size()) return {};
    const Coluna& c = m_colunas[campo];
    return grupo >= 0 && grupo < c.textos.size() ? c.textos[grupo] : QString();
}

// Works in three steps: sum the rows into leaves (one full row path with one full column path),
// add every leaf to all the totals above it, then list the items. Leaves are found by numeric
// codes when these fit, else by hashing the paths themselves; Valor follows the same choice
// through m_codigos.
void TPivotEngine::Pivotar() {
    agrupar();
    m_celulas.clear();
    m_indice.clear();
    m_acumulados.clear();
    const QVector<int> r = CamposEm(TArea::Linha), c = CamposEm(TArea::Coluna), d = CamposEm(TArea::Dados);
    // Values each field's filter leaves out.
    QVector<QVector<bool>> fora(m_campos.size());
    bool filtra = false;
    for (int i = 0; i < m_campos.size(); ++i) {
        if (m_campos[i].excluidos.isEmpty() || m_campos[i].medida) continue;
        const Coluna& col = m_colunas[i];
        fora[i] = QVector<bool>(col.valores.size(), false);
        // Filters hold captions, so excluding one caption leaves out every value of its group. The
        // test is made once per distinct value, and rows then only look it up.
        for (int k = 0; k < col.valores.size(); ++k)
            fora[i][k] = m_campos[i].excluidos.contains(col.textos[col.grupo[k]]);
        filtra = true;
    }
    // A field whose values the rows lack (not read, or missing from the select) is null.
    const auto chave = [this](int campo, int linha) {
        const QVector<int>& chaves = m_colunas[campo].chaves;
        return linha < chaves.size() ? chaves[linha] : -1;
    };
    const auto grupo = [&](int campo, int linha) {
        const int k = chave(campo, linha);
        return k < 0 ? -1 : m_colunas[campo].grupo[k];
    };
    const auto excluida = [&](int l) {
        if (!filtra) return false;
        for (int i = 0; i < m_campos.size(); ++i) {
            if (fora[i].isEmpty()) continue;
            // A null has no caption to exclude, so its row passes this field's filter.
            const int k = chave(i, l);
            if (k >= 0 && fora[i][k]) return true;
        }
        return false;
    };
    // Nulls add neither to the sum nor to the count, so an average divides by the rows that have a
    // value. A dimension among the data is only counted and its sum stays 0.
    const auto somar = [&](Acumulador* acc, int l) {
        for (int i = 0; i < d.size(); ++i) {
            const Coluna& col = m_colunas[d[i]];
            if (m_campos[d[i]].medida) {
                const double v = l < col.medidas.size() ? col.medidas[l] : kSemOrdem;
                if (std::isnan(v)) continue;
                acc[i].soma += v;
                acc[i].n += 1;
            } else if (chave(d[i], l) >= 0) {
                acc[i].n += 1;
            }
        }
    };
    // A cell is one number when the paths fit in 64 bits: each level a digit, 0 for a
    // total, 1 for no value, 2 on for its groups.
    m_dims = r + c;
    m_base.resize(m_dims.size());
    unsigned long long produto = 1;
    m_codigos = true;
    // The last level varies fastest. With 3 groups on rows and 4 on columns the level sizes are 5
    // and 6 and the bases 6 and 1, so the path of row group 1 and column group 2 has code 3 * 6 +
    // 4 = 22.
    for (int k = int(m_dims.size()) - 1; k >= 0; --k) {
        const unsigned long long n = static_cast<unsigned long long>(m_colunas[m_dims[k]].textos.size()) + 2;
        m_base[k] = produto;
        // Dividing the limit, rather than multiplying first, finds the overflow before it can
        // wrap. The loop still runs on, but the bases are not used once m_codigos is false.
        if (produto > LimiteCodigos / n) m_codigos = false;
        produto *= n;
    }
    m_nDados = int(d.size());
    QSet<QVector<int>> linhasFolha, colunasFolha;
    if (m_codigos) {
        // The rows' codes sorted: each run of one code is a leaf, summed in one pass.
        QVector<std::pair<quint64, int>> ordem;
        ordem.reserve(m_linhas);
        for (int l = 0; l < m_linhas; ++l) {
            if (excluida(l)) continue;
            quint64 codigo = 0;
            // A leaf's digits are 1 or more, as a null is -1 + 2. Digit 0 stays free for totals,
            // so no total can share a leaf's code.
            for (int k = 0; k < m_dims.size(); ++k) codigo += quint64(grupo(m_dims[k], l) + 2) * m_base[k];
            ordem.append({codigo, l});
        }
        std::sort(ordem.begin(), ordem.end());
        QVector<quint64> codigos;
        QVector<Acumulador> acc;
        for (qsizetype i = 0; i < ordem.size(); ++i) {
            // A change of code opens a new block of d.size() accumulators, so the block of leaf f
            // starts at f * d.size().
            if (i == 0 || ordem[i].first != ordem[i - 1].first) {
                codigos << ordem[i].first;
                acc.resize(acc.size() + d.size());
            }
            somar(acc.data() + (codigos.size() - 1) * d.size(), ordem[i].second);
        }
        // The group of level k in a code (-1 for no value, -2 for a total).
        const auto digito = [this](quint64 codigo, int k) {
            // Undoes the coding: 22 gives 22 / 6 - 2 = 1 for the row and 22 % 6 - 2 = 2 for the
            // column. The top level has no base above it and needs no remainder.
            const quint64 d = codigo / m_base[k];
            return int(k == 0 ? d : d % (m_base[k - 1] / m_base[k])) - 2;
        };
        // Every level of both paths from the leaves: a prefix leaves the later digits 0.
        m_indice.reserve(codigos.size() * 2);
        QVector<int> caminho(m_dims.size());
        // The distinct row and column paths, as the codes of their digits.
        QSet<quint64> codigosLinha, codigosColuna;
        // The base of the last row level splits a code in two: with base 6, code 22 is row part 18
        // and column part 4. Without row fields the whole code belongs to the columns.
        const quint64 baseColunas = r.isEmpty() ? ~quint64(0) : m_base[r.size() - 1];
        for (int f = 0; f < codigos.size(); ++f) {
            for (int k = 0; k < m_dims.size(); ++k) caminho[k] = digito(codigos[f], k);
            codigosLinha.insert(r.isEmpty() ? 0 : codigos[f] - codigos[f] % baseColunas);
            codigosColuna.insert(r.isEmpty() ? codigos[f] : codigos[f] % baseColunas);
            // Length 0 stands for the grand total of a side, so a leaf goes into (rows + 1) *
            // (columns + 1) cells: with one level on each side, itself, its row total, its column
            // total and the overall total.
            for (int i = 0; i <= r.size(); ++i)
                for (int j = 0; j <= c.size(); ++j) {
                    quint64 chave = 0;
                    for (int k = 0; k < i; ++k) chave += quint64(caminho[k] + 2) * m_base[k];
                    for (int k = 0; k < j; ++k)
                        chave += quint64(caminho[r.size() + k] + 2) * m_base[r.size() + k];
                    auto it = m_indice.constFind(chave);
                    if (it == m_indice.constEnd()) {
                        // The index counts blocks, not single accumulators. The floor of 1 avoids
                        // dividing by zero when there is no data field.
                        it = m_indice.insert(chave, int(m_acumulados.size() / qMax(1, int(d.size()))));
                        m_acumulados.resize(m_acumulados.size() + d.size());
                    }
                    // Taken only after the resize, which may move the buffer.
                    Acumulador* destino = m_acumulados.data() + qsizetype(it.value()) * d.size();
                    const Acumulador* origem = acc.constData() + qsizetype(f) * d.size();
                    // Sums and counts are carried up, not averages: a leaf of 10 over one row and
                    // one of 60 over three give 70 / 4 = 17.5, where averaging the averages would
                    // give 15.
                    for (int k = 0; k < d.size(); ++k) {
                        destino[k].soma += origem[k].soma;
                        destino[k].n += origem[k].n;
                    }
                }
        }
        const auto caminhoDe = [&](quint64 codigo, int de, int ate) {
            QVector<int> p;
            for (int k = de; k < ate; ++k) p << digito(codigo, k);
            return p;
        };
        for (quint64 codigo : codigosLinha) linhasFolha.insert(caminhoDe(codigo, 0, int(r.size())));
        for (quint64 codigo : codigosColuna)
            colunasFolha.insert(caminhoDe(codigo, int(r.size()), int(m_dims.size())));
    } else {
        // The same steps with whole paths as keys, for layouts whose codes would pass the limit.
        QHash<QPair<QVector<int>, QVector<int>>, QVector<Acumulador>> folhas;
        QVector<int> rk(r.size()), ck(c.size());
        for (int l = 0; l < m_linhas; ++l) {
            if (excluida(l)) continue;
            for (int i = 0; i < r.size(); ++i) rk[i] = grupo(r[i], l);
            for (int i = 0; i < c.size(); ++i) ck[i] = grupo(c[i], l);
            QVector<Acumulador>& acc = folhas[qMakePair(rk, ck)];
            if (acc.isEmpty()) acc.resize(d.size());
            somar(acc.data(), l);
        }
        for (auto it = folhas.cbegin(); it != folhas.cend(); ++it) {
            const QVector<int>& lr = it.key().first;
            const QVector<int>& lc = it.key().second;
            linhasFolha.insert(lr);
            colunasFolha.insert(lc);
            for (int i = 0; i <= lr.size(); ++i)
                for (int j = 0; j <= lc.size(); ++j) {
                    // The key keeps the shortened paths as they are, so a total is found by its
                    // shorter path with no digit for the missing levels.
                    QVector<Acumulador>& acc = m_celulas[qMakePair(lr.mid(0, i), lc.mid(0, j))];
                    if (acc.isEmpty()) acc.resize(d.size());
                    for (int k = 0; k < d.size(); ++k) {
                        acc[k].soma += it.value()[k].soma;
                        acc[k].n += it.value()[k].n;
                    }
                }
        }
    }
    m_itensLinhas = itens(r, linhasFolha, true);
    m_itensColunas = itens(c, colunasFolha, false);
}

// Turns one side's leaf paths into the displayed order of items, totals included. With leaves
// (0,0), (0,1), (1,0), subtotals after their groups and no totals for single values, the items are
// (0,0), (0,1), total of (0), (1,0), and then the grand total if it is on.
QVector<TItem> TPivotEngine::itens(const QVector<int>& campos, const QSet<QVector<int>>& folhas,
                                   bool deLinhas) const {
    QVector<TItem> out;
    if (folhas.isEmpty()) return out;
    const bool subtotais = deLinhas ? m_totais.linhas : m_totais.colunas;
    const bool gerais = deLinhas ? m_totais.geraisLinhas : m_totais.geraisColunas;
    // Groups in their field's order: numbers and dates by value, texts by text.
    const auto menor = [&](int campo, int a, int b) {
        // Nulls come first, as -1 is below every group number; they have no place in posicao and
        // must not index it.
        if (a < 0 || b < 0) return a < b;
        const QVector<int>& posicao = m_colunas[campo].posicao;
        return posicao[a] < posicao[b];
    };
    QVector<QVector<int>> ordenadas(folhas.cbegin(), folhas.cend());
    std::sort(ordenadas.begin(), ordenadas.end(), [&](const QVector<int>& a, const QVector<int>& b) {
        for (int i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return menor(campos[i], a[i], b[i]);
        return false;
    });
    // Walks the sorted paths level by level; a group gets its total before or after it.
    std::function<void(int, int, int)> nivel = [&](int de, int ate, int profundidade) {
        // The range from de to ate shares one path above this level, so equal groups stand side by
        // side and each run is one group.
        int i = de;
        while (i < ate) {
            int j = i;
            while (j < ate && ordenadas[j][profundidade] == ordenadas[i][profundidade]) ++j;
            const QVector<int> prefixo = ordenadas[i].mid(0, profundidade + 1);
            if (profundidade + 1 == campos.size()) {
                out << TItem{prefixo, false};
            } else {
                // The children of the group: how many distinct ones.
                int filhos = 0;
                // Counting changes between neighbours is enough because the range is sorted.
                for (int k = i; k < j; ++k)
                    if (k == i || ordenadas[k][profundidade + 1] != ordenadas[k - 1][profundidade + 1])
                        ++filhos;
                const bool total = subtotais && (filhos > 1 || m_totais.valorUnico);
                if (total && m_totais.perto) out << TItem{prefixo, true};
                nivel(i, j, profundidade + 1);
                if (total && !m_totais.perto) out << TItem{prefixo, true};
            }
            i = j;
        }
    };
    int topo = 0;
    if (campos.isEmpty()) {
        // A side without fields still needs one line to carry the figures; its empty path reads
        // the totals over that side.
        out << TItem{{}, false};
        return out;
    }
    for (int k = 0; k < ordenadas.size(); ++k)
        if (k == 0 || ordenadas[k][0] != ordenadas[k - 1][0]) ++topo;
    // One top group alone would only be repeated by the grand total, so it gets one just when
    // geraisValorUnico asks for it.
    const bool geral = gerais && (topo > 1 || m_totais.geraisValorUnico);
    if (geral && m_totais.perto) out << TItem{{}, true};
    nivel(0, int(ordenadas.size()), 0);
    if (geral && !m_totais.perto) out << TItem{{}, true};
    return out;
}

// Takes the paths of two items; a path shorter than its side asks for a total. No value means that
// no row fell in the cell, while a cell whose measures are all null still sums to 0 and has no
// average.
std::optional<double> TPivotEngine::Valor(const QVector<int>& linha, const QVector<int>& coluna,
                                          int dado) const {
    if (dado < 0 || dado >= m_nDados) return std::nullopt;
    Acumulador a;
    if (m_codigos) {
        const int nr = int(CamposEm(TArea::Linha).size());
        // A path longer than its side would read past the bases or run into the other side's
        // digits.
        if (linha.size() > nr || coluna.size() > m_dims.size() - nr) return std::nullopt;
        quint64 chave = 0;
        for (int k = 0; k < linha.size(); ++k) chave += quint64(linha[k] + 2) * m_base[k];
        // Levels left out of either path add nothing and so stay at digit 0, the mark that Pivotar
        // gave to totals.
        for (int k = 0; k < coluna.size(); ++k) chave += quint64(coluna[k] + 2) * m_base[nr + k];
        const auto it = m_indice.constFind(chave);
        if (it == m_indice.constEnd()) return std::nullopt;
        a = m_acumulados[qsizetype(it.value()) * m_nDados + dado];
    } else {
        const auto it = m_celulas.constFind(qMakePair(linha, coluna));
        if (it == m_celulas.constEnd()) return std::nullopt;
        a = it.value()[dado];
    }
    // dado counts the visible data fields in their order, the same order in which Pivotar laid out
    // each cell's accumulators.
    const QVector<int> dados = CamposEm(TArea::Dados);
    switch (m_campos[dados[dado]].resumo) {
    case TResumo::Soma:
        return a.soma;
    case TResumo::Media:
        return a.n > 0 ? std::optional<double>(a.soma / a.n) : std::nullopt;
    case TResumo::Contagem:
        return a.n;
    }
    return std::nullopt;
}

} // namespace kv::pivot
