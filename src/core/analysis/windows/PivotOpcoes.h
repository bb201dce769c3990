#pragma once

// What every pivot shows around its grid, one widget for the pivot window and for the
// pivots hosted in other windows: the strip of field buttons (filter, column and row
// fields, each with its values to tick) and the totals and elements options. The host
// places the options where it wants them (a ribbon, a tool row) and, on `pivotar`,
// pivots its engine again; on `mostrar` only what is shown changed.

#include "core/analysis/engine/PivotEngine.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSet>

class QComboBox;
class QMenu;
class QToolButton;

class TPivotOpcoes : public QScrollArea {
    Q_OBJECT
public:
    explicit TPivotOpcoes(kv::pivot::TPivotEngine& motor, QWidget* parent = nullptr);
    ~TPivotOpcoes() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The field buttons again, as the engine's areas and the elements stand.
    void Refazer();
    // The ticks and texts from the engine's totals and the elements.
    void Actualizar();

    kv::pivot::TPivotEngine& Motor() { return m_motor; }
    // A field into an area at a position: refused, with a message, where the field may
    // not go; pivots again without reading.
    bool MoverCampo(const QString& nome, kv::pivot::TArea area, int ordem);
    // The groups of a field left out (its values unticked).
    void ExcluirValores(const QString& nome, const QSet<QString>& excluidos);
    // A field's values to tick, in display order: one the rows were read without is asked
    // of the host first (on `pivotar` it reads the rows again).
    QStringList Valores(const QString& nome);
    // The totals and elements as "Visibilidade:" ticks them (0-5 and 0-4).
    void SetTotais(const QList<int>& marcados);
    void SetPosicaoTotais(int posicao);
    void SetElementos(const QList<int>& marcados);
    // Columns, data, rows, filter fields, filter separator.
    const QList<bool>& Elementos() const { return m_elementos; }
    void SetElementosGuardados(const QList<bool>& elementos); // from a saved view, no signal

    QWidget* BarraCampos;
    QComboBox* cbPosicaoTotais;
    QToolButton *btnTotais, *btnElementos;
    QMenu *TotaisMenu, *ElementosMenu;

signals:
    void pivotar();
    void mostrar();

private:
    kv::pivot::TPivotEngine& m_motor;
    QList<bool> m_elementos{true, true, true, true, true};
    bool m_actualizando = false;
    bool m_aLer = false; // a field's values being read for the menu that is opening
    QList<QPointer<QWidget>> m_soltos;
};
