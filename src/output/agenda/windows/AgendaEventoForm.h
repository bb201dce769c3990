#pragma once

#include "output/agenda/engine/AgendaVistas.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// "Evento": one agenda event — title, place, times, users, repetition, reminder, state,
// label and message — shown from a TEvento and written back to it on "OK".
class TAgendaEventoForm : public QDialog {
    Q_OBJECT
public:
    explicit TAgendaEventoForm(QWidget* parent = nullptr);

    // The users offered; the event's times in zona's wall clock.
    void Mostrar(const kv::agenda::TEvento& e, const QVector<kv::agenda::TRecurso>& recursos, const QTimeZone& zona);
    // What the fields say, over the event shown; the message names the field when a
    // field is wrong (and the event is left as it was).
    QString Ler(kv::agenda::TEvento& e) const;
    // Shows, runs and reads back; false on "Cancelar".
    bool Executar(kv::agenda::TEvento& e, const QVector<kv::agenda::TRecurso>& recursos, const QTimeZone& zona);

    QLineEdit* edTitulo = nullptr;
    QLineEdit* edLocal = nullptr;
    QDateTimeEdit* edInicio = nullptr;
    QDateTimeEdit* edFim = nullptr;
    QCheckBox* cbDiaInteiro = nullptr;
    QListWidget* lsUtilizadores = nullptr;
    QComboBox* cbRepeticao = nullptr;
    QSpinBox* edIntervalo = nullptr;
    QList<QCheckBox*> cbDias; // Monday … Sunday
    // Monthly: on the start's day, on the month's last day, or on the n-th weekday.
    QRadioButton* rbDiaDoMes = nullptr;
    QRadioButton* rbUltimoDia = nullptr;
    QRadioButton* rbDiaDaSemana = nullptr;
    QComboBox* cbOrdinal = nullptr;     // "primeiro(a)" … "quarto(a)", "último(a)"
    QComboBox* cbDiaDaSemana = nullptr; // "segunda-feira" … "domingo"
    QLabel* lblAvisoMes = nullptr;
    QRadioButton* rbSemFim = nullptr;
    QRadioButton* rbAte = nullptr;
    QRadioButton* rbVezes = nullptr;
    QDateEdit* edAte = nullptr;
    QSpinBox* edVezes = nullptr;
    QCheckBox* cbLembrete = nullptr;
    QSpinBox* edLembrete = nullptr;
    QComboBox* cbEstado = nullptr;
    QComboBox* cbEtiqueta = nullptr;
    QPlainTextEdit* edMensagem = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelarBtn = nullptr;

private:
    void Acertar();
    QTimeZone m_zona;
    // A rule the editor cannot show stays as it was unless the repetition is changed.
    QString m_regraOriginal;
    bool m_regraCompleta = true;
};
