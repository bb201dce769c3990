#pragma once

// "Personalizar Vista" of a chart: which data groups it drills through and in what
// order, and which series it shows.

#include "core/analysis/engine/AgregacaoGrafico.h"
#include "core/forms/windows/ContentForm.h"

class QListWidget;
class QPushButton;

class TPersonalizarGraficoForm : public TContentForm {
    Q_OBJECT
public:
    explicit TPersonalizarGraficoForm(TMyDM& dm, QWidget* parent = nullptr);
    // All that may be shown, those shown ticked first in their order; true on OK.
    bool Execute(const QVector<TGrupoGrafico>& todosGrupos, const QVector<TGrupoGrafico>& grupos,
                 const QVector<TSerieGrafico>& todasSeries, const QVector<TSerieGrafico>& series);
    // The fields ticked, in the order shown.
    QStringList Grupos() const;
    QStringList Series() const;

    QListWidget *lstGrupos, *lstSeries;
    QPushButton *btnSubir, *btnDescer, *btnOk, *btnCancelar;

private:
    void mover(int passo);
};
