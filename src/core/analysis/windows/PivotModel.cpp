/*
 * Lays the pivot engine's result out as a flat table whose first rows and columns are headers.
 * Recalcular copies the engine's field areas and its row and column items, folding closed groups
 * into one total line; the other methods index those copies, so it has to run after each change in
 * the engine. Alternar closes or opens a group and recalculates. Juncoes tells a view which header
 * cells to merge, while ColunasDados and ValorDados give the same content as named columns with
 * plain numbers, without the header rows.
 */
#include "core/analysis/windows/PivotModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLocale>

using namespace kv::pivot;

namespace {

// A strict prefix: {1} is one of {1, 2}, but {1, 2} is not one of itself.
bool Prefixo(const QVector<int>& p, const QVector<int>& caminho) {
    return p.size() < caminho.size() && std::equal(p.begin(), p.end(), caminho.begin());
}

// Decimals of a display format ("0.00" two, "0" none; two when none is given).
int Decimais(const QString& formato) {
    if (formato.isEmpty()) return 2;
    const int ponto = int(formato.indexOf(QLatin1Char('.')));
    // Counts what follows the point: "#,##0.000" has 9 characters with the point at 5, so 9 - 5 -
    // 1 = 3.
    return ponto < 0 ? 0 : int(formato.size()) - ponto - 1;
}

} // namespace

TPivotModel::TPivotModel(TPivotEngine& motor, QObject* parent)
    : QAbstractTableModel(parent), m_motor(motor) {}

// With two levels and {1} closed, the items {1,5}, {1,6} and the total {1} become a single total
// {1}, placed where {1,5} stood. That line is made here, so it appears even when the engine lists
// no total for the group. A grand total has an empty path and passes through untouched.
QVector<TItem> TPivotModel::visiveis(const QVector<TItem>& itens, const QSet<QVector<int>>& fechados,
                                     int niveis) const {
    QVector<TItem> out;
    QSet<QVector<int>> postos;
    for (const TItem& item : itens) {
        // The outermost closed group above the item stands for it, once, by its total.
        const QVector<int>* fechado = nullptr;
        // Goes from the outermost level in and stops at the first closed group, so a closed group
        // inside another closed one gets no line of its own.
        for (int n = 0; n < item.caminho.size() && !fechado; ++n) {
            const QVector<int> p = item.caminho.mid(0, n + 1);
            // The last level holds no others and cannot be closed, hence n + 1 < niveis. The
            // group's own total has the same path, not a longer one, so it is let in by
            // item.total; without that it would be listed beside the folded line. The pointer is
            // to the set's element because p ends with this pass.
            if (n + 1 < niveis && fechados.contains(p) && (Prefixo(p, item.caminho) || item.total))
                fechado = &*fechados.constFind(p);
        }
        if (!fechado) {
            out << item;
            continue;
        }
        if (postos.contains(*fechado)) continue;
        postos.insert(*fechado);
        out << TItem{*fechado, true};
    }
    return out;
}

void TPivotModel::Recalcular() {
    beginResetModel();
    m_camposLinhas = m_motor.CamposEm(TArea::Linha);
    m_camposColunas = m_motor.CamposEm(TArea::Coluna);
    m_camposDados = m_motor.CamposEm(TArea::Dados);
    // At least 1 because columns are divided by it; with no data field each column item still
    // takes one column, left blank.
    m_nDados = std::max(1, int(m_camposDados.size()));
    m_linhas = visiveis(m_motor.ItensLinhas(), m_fechadasLinhas, int(m_camposLinhas.size()));
    m_colunas = visiveis(m_motor.ItensColunas(), m_fechadasColunas, int(m_camposColunas.size()));
    m_esquerda = std::max(1, int(m_camposLinhas.size()));
    // One header row per column field, at least one, and another for the data captions when there
    // are several: two column fields and three data fields make 3 rows.
    m_cabecalho = std::max(1, int(m_camposColunas.size())) + (m_camposDados.size() > 1 ? 1 : 0);
    endResetModel();
}

// Header rows count as model rows, so row r of the table is m_linhas[r - m_cabecalho] below them.
// Without row items the table is wholly empty, headers included.
int TPivotModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || m_linhas.isEmpty() ? 0 : m_cabecalho + int(m_linhas.size());
}

int TPivotModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || m_linhas.isEmpty() ? 0 : m_esquerda + int(m_colunas.size()) * m_nDados;
}

// Text of one header cell. For a total with path {4} in three levels, level 0 gives the group's
// text, level 1 "Total" and level 2 nothing; an empty path gives "Total Geral" at level 0. A
// closed group gets no "Total", as its own text already stands for the line.
QString TPivotModel::textoCabecalho(const TItem& item, const QVector<int>& campos, int nivel,
                                    const QSet<QVector<int>>& fechados, bool sinal) const {
    const QVector<int>& p = item.caminho;
    if (nivel < p.size()) {
        QString t = m_motor.Texto(campos[nivel], p[nivel]);
        // Groups that hold others can be closed and opened.
        if (sinal && nivel + 1 < campos.size()) {
            const bool fechado = fechados.contains(p.mid(0, nivel + 1));
            t = (fechado ? QStringLiteral("⊞ ") : QStringLiteral("⊟ ")) + t;
        }
        return t;
    }
    if (item.total && nivel == p.size() && !fechados.contains(p))
        return p.isEmpty() ? QStringLiteral("Total Geral") : QStringLiteral("Total");
    return {};
}

// Both positions count from the first value cell, past the headers. The data fields repeat inside
// each column item: with 3 of them, column 5 is item 1 (5 / 3) and data field 2 (5 % 3).
std::optional<double> TPivotModel::numero(int linha, int coluna) const {
    const int dado = coluna % m_nDados;
    if (dado >= m_camposDados.size()) return {};
    return m_motor.Valor(m_linhas[linha].caminho, m_colunas[coluna / m_nDados].caminho, dado);
}

// Uses the Portuguese locale whatever the system's, so 2.5 with "0.00" shows as "2,50". Counts
// have no decimals, whatever the format says; a missing value is blank, not zero.
QString TPivotModel::valor(int linha, int coluna) const {
    const std::optional<double> v = numero(linha, coluna);
    if (!v) return {};
    const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    const TCampo& campo = m_motor.Campos()[m_camposDados[coluna % m_nDados]];
    return pt.toString(*v, 'f', campo.resumo == TResumo::Contagem ? 0 : Decimais(campo.formato));
}

// The columns have to match ValorDados in number and order: the row fields, or a single "TOTAL"
// without any, then each column item with its data fields.
QVector<TPivotModel::TColunaDados> TPivotModel::ColunasDados() const {
    QVector<TColunaDados> out;
    if (m_linhas.isEmpty()) return out;
    QSet<QString> nomes;
    const auto unico = [&nomes](QString nome) {
        // Letters, digits and "_": a column's name as a field's.
        for (QChar& ch : nome)
            if (!ch.isLetterOrNumber()) ch = QLatin1Char('_');
        const QString base = nome;
        // Names are compared in upper case, and a repeated one gets a number: VALOR, VALOR_2,
        // VALOR_3.
        for (int n = 2; nomes.contains(nome.toUpper()); ++n) nome = base + QLatin1Char('_') + QString::number(n);
        nomes.insert(nome.toUpper());
        return nome;
    };
    if (m_camposLinhas.isEmpty())
        out << TColunaDados{unico(QStringLiteral("TOTAL")), QStringLiteral("Total"), QString()};
    for (int c : m_camposLinhas) {
        const TCampo& f = m_motor.Campos()[c];
        out << TColunaDados{unico(f.nome), f.Legenda(), QString()};
    }
    for (int k = 0; k < m_colunas.size() * m_nDados; ++k) {
        const TItem& item = m_colunas[k / m_nDados];
        QStringList textos;
        for (int nivel = 0; nivel < std::max(1, int(m_camposColunas.size())); ++nivel) {
            const QString t = m_camposColunas.isEmpty() ? QString()
                                                        : textoCabecalho(item, m_camposColunas, nivel,
                                                                         m_fechadasColunas, false);
            if (!t.isEmpty()) textos << t;
        }
        const int dado = k % m_nDados;
        QString nome = QStringLiteral("VALOR"), formato = QStringLiteral("#,##0.00");
        if (dado < m_camposDados.size()) {
            const TCampo& f = m_motor.Campos()[m_camposDados[dado]];
            textos << f.Legenda();
            nome = f.nome;
            const int decimais = f.resumo == TResumo::Contagem ? 0 : Decimais(f.formato);
            formato = decimais > 0 ? QStringLiteral("#,##0.") + QString(decimais, QLatin1Char('0'))
                                   : QStringLiteral("#,##0");
        }
        // The name starts with the data field and leaves out its caption, the last of textos:
        // field QTD under a group shown as 2024 is named QTD_2024, while the caption puts 2024
        // first.
        QStringList partes{nome};
        for (int t = 0; t + 1 < textos.size(); ++t) partes << textos[t];
        out << TColunaDados{unico(partes.join(QLatin1Char('_'))), textos.join(QStringLiteral(" - ")), formato};
    }
    return out;
}

// linha counts from the first row item, not from the headers. Numbers come back as doubles for the
// caller to format, and a missing one as an invalid QVariant, which keeps it apart from 0.
QVariant TPivotModel::ValorDados(int linha, int coluna) const {
    if (linha < 0 || linha >= m_linhas.size() || coluna < 0) return {};
    if (coluna < m_esquerda) {
        if (m_camposLinhas.isEmpty()) return QStringLiteral("Total Geral");
        const QString t = textoCabecalho(m_linhas[linha], m_camposLinhas, coluna, m_fechadasLinhas, false);
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    const int k = coluna - m_esquerda;
    if (k >= m_colunas.size() * m_nDados) return {};
    const std::optional<double> v = numero(linha, k);
    return v ? QVariant(*v) : QVariant();
}

QVariant TPivotModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int r = index.row(), c = index.column();
    const bool topo = r < m_cabecalho, esquerda = c < m_esquerda;
    const int nColunas = std::max(1, int(m_camposColunas.size()));
    switch (role) {
    case Qt::DisplayRole:
        if (topo && esquerda) {
            // The corner: the row fields' captions on the last header row; the data
            // field's over them when it is the only one.
            if (r == m_cabecalho - 1 && mostrarCamposLinhas && c < m_camposLinhas.size()) {
                const TCampo& f = m_motor.Campos()[m_camposLinhas[c]];
                return f.Legenda();
            }
            // With a single header row the corner belongs to the row fields' captions; if there
            // are no column fields, the lone data field's caption goes over the values instead,
            // further down.
            if (r == 0 && c == 0 && m_camposDados.size() == 1 && mostrarCamposDados && m_cabecalho > 1) {
                const TCampo& f = m_motor.Campos()[m_camposDados[0]];
                return f.Legenda();
            }
            return {};
        }
        if (topo) {
            // The columns under one item return the same text; Juncoes is what lets a view show it
            // once.
            const int k = (c - m_esquerda) / m_nDados;
            if (r < nColunas) {
                if (m_camposColunas.isEmpty())
                    return m_camposDados.size() == 1 && mostrarCamposDados
                               ? QVariant(m_motor.Campos()[m_camposDados[0]].Legenda())
                               : QVariant();
                return textoCabecalho(m_colunas[k], m_camposColunas, r, m_fechadasColunas);
            }
            if (!mostrarCamposDados) return {};
            // Reached only when there are several data fields, since the extra header row exists
            // only then, so the index stays inside m_camposDados.
            const TCampo& f = m_motor.Campos()[m_camposDados[(c - m_esquerda) % m_nDados]];
            return f.Legenda();
        }
        if (esquerda) {
            if (m_camposLinhas.isEmpty()) return c == 0 ? QStringLiteral("Total Geral") : QString();
            return textoCabecalho(m_linhas[r - m_cabecalho], m_camposLinhas, c, m_fechadasLinhas);
        }
        return valor(r - m_cabecalho, c - m_esquerda);
    case Qt::TextAlignmentRole:
        return topo || esquerda ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole: {
        // The topo and esquerda tests come first because header cells have no item to index.
        // Closed groups come out bold too, as visiveis marks them as totals.
        const bool total =
            (!topo && m_linhas[r - m_cabecalho].total) ||
            (!esquerda && !m_colunas.isEmpty() && m_colunas[(c - m_esquerda) / m_nDados].total);
        if (!topo && !esquerda && !total) return {};
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::BackgroundRole:
        if (topo || esquerda) return QBrush(QColor(0xe4, 0xea, 0xf2));
        return {};
    default:
        return {};
    }
}

// True when the cell was a group that can be closed. Value cells, the corner, the last level and
// cells beyond a total's path give false and change nothing. The group is the path down to the
// cell's level: level 1 of {3,7,2} is {3,7}.
bool TPivotModel::Alternar(const QModelIndex& index) {
    if (!index.isValid()) return false;
    const int r = index.row(), c = index.column();
    QSet<QVector<int>>* fechadas = nullptr;
    QVector<int> p;
    if (r >= m_cabecalho && c < m_esquerda && c + 1 < m_camposLinhas.size()) {
        const TItem& item = m_linhas[r - m_cabecalho];
        if (c >= item.caminho.size()) return false;
        p = item.caminho.mid(0, c + 1);
        fechadas = &m_fechadasLinhas;
    } else if (r < m_cabecalho && c >= m_esquerda && r + 1 < m_camposColunas.size()) {
        const TItem& item = m_colunas[(c - m_esquerda) / m_nDados];
        if (r >= item.caminho.size()) return false;
        p = item.caminho.mid(0, r + 1);
        fechadas = &m_fechadasColunas;
    }
    if (!fechadas) return false;
    // remove answers false when the group was not closed, and then it is added: one line serves
    // both ways.
    if (!fechadas->remove(p)) fechadas->insert(p);
    // Resets the model, so the index passed in no longer holds and merged cells have to be asked
    // for again.
    Recalcular();
    return true;
}

// Each entry is first row, first column, rows and columns, in the model's own positions. Paths are
// compared from the outermost level, so equal inner groups under different parents stay apart.
// With 2 header rows, the first items {1,1}, {1,2} and total {1} give {2, 0, 3, 1}: one cell three
// rows high.
QVector<TPivotModel::Juncao> TPivotModel::Juncoes() const {
    QVector<Juncao> out;
    // Row headers: equal groups one under the other at each level.
    for (int c = 0; c < m_camposLinhas.size(); ++c) {
        int i = 0;
        while (i < m_linhas.size()) {
            int j = i + 1;
            const QVector<int>& p = m_linhas[i].caminho;
            if (c < p.size())
                while (j < m_linhas.size() && m_linhas[j].caminho.size() > c &&
                       m_linhas[j].caminho.mid(0, c + 1) == p.mid(0, c + 1))
                    ++j;
            if (j - i > 1) out << Juncao{m_cabecalho + i, c, j - i, 1};
            i = j;
        }
    }
    // A total's caption across the levels under it.
    for (int i = 0; i < m_linhas.size(); ++i)
        if (m_linhas[i].total && m_esquerda - int(m_linhas[i].caminho.size()) > 1 &&
            !m_fechadasLinhas.contains(m_linhas[i].caminho))
            out << Juncao{m_cabecalho + i, int(m_linhas[i].caminho.size()), 1,
                          m_esquerda - int(m_linhas[i].caminho.size())};
    // Column headers: equal groups side by side (each with its data fields).
    for (int r = 0; r < m_camposColunas.size(); ++r) {
        int i = 0;
        while (i < m_colunas.size()) {
            int j = i + 1;
            const QVector<int>& p = m_colunas[i].caminho;
            if (r < p.size())
                while (j < m_colunas.size() && m_colunas[j].caminho.size() > r &&
                       m_colunas[j].caminho.mid(0, r + 1) == p.mid(0, r + 1))
                    ++j;
            // Width is counted in table columns, so a lone item with two data fields already spans
            // 2.
            if ((j - i) * m_nDados > 1) out << Juncao{r, m_esquerda + i * m_nDados, 1, (j - i) * m_nDados};
            i = j;
        }
    }
    return out;
}
