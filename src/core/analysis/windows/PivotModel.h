#pragma once

// The pivot's cells as one table: the column fields' header rows on top (and the data
// fields' captions under them when there are several), the row fields' columns at the
// left, the totals where the options put them. A group's header cell closes the group
// to its total and opens it again.

#include "core/analysis/engine/PivotEngine.h"

#include <QAbstractTableModel>
#include <QSet>

class TPivotModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TPivotModel(kv::pivot::TPivotEngine& motor, QObject* parent = nullptr);

    // After the engine pivoted: the rows and columns shown again.
    void Recalcular();
    int LinhasCabecalho() const { return m_cabecalho; }
    int ColunasCabecalho() const { return m_esquerda; }
    // Closes or opens the group whose header cell this is; false on any other cell.
    bool Alternar(const QModelIndex& index);
    // Header cells that stand for several rows or columns.
    struct Juncao {
        int linha, coluna, linhas, colunas;
    };
    QVector<Juncao> Juncoes() const;

    // "Elementos": the row fields' captions in the corner, the data fields' captions.
    bool mostrarCamposLinhas = true;
    bool mostrarCamposDados = true;

    // The pivot as plain rows, for an export: the model's columns in order, the row
    // fields' first (their groups' texts, "Total" where a total stands), then one per
    // column header and data field, captioned by the texts above it; no header rows and
    // no signs of the closing and opening of groups. Figures are numbers.
    struct TColunaDados {
        QString nome;    // a name unique among the columns (the field's, with its column's texts)
        QString legenda; // the texts above it, joined by " - "
        QString formato; // the figures' mask; empty for the row fields' texts
    };
    QVector<TColunaDados> ColunasDados() const;
    int LinhasDados() const { return int(m_linhas.size()); }
    // A text of the row fields' columns or a figure (null where no row falls).
    QVariant ValorDados(int linha, int coluna) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The captions are in the cells: the headers read nothing.
    QVariant headerData(int, Qt::Orientation, int role = Qt::DisplayRole) const override {
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }

private:
    QVector<kv::pivot::TItem> visiveis(const QVector<kv::pivot::TItem>& itens,
                                       const QSet<QVector<int>>& fechados, int niveis) const;
    // What a header cell of an item shows at a level ("" none).
    QString textoCabecalho(const kv::pivot::TItem& item, const QVector<int>& campos, int nivel,
                           const QSet<QVector<int>>& fechados, bool sinal = true) const;
    std::optional<double> numero(int linha, int coluna) const;
    QString valor(int linha, int coluna) const;

    kv::pivot::TPivotEngine& m_motor;
    QVector<int> m_camposLinhas, m_camposColunas, m_camposDados;
    QVector<kv::pivot::TItem> m_linhas, m_colunas;
    QSet<QVector<int>> m_fechadasLinhas, m_fechadasColunas;
    int m_cabecalho = 1;
    int m_esquerda = 1;
    int m_nDados = 1;
};
