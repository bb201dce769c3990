#pragma once

// The salary month of the staff hours windows, in their header row: "Ano:", "Mês:" and
// "Mês começa a:" (the day the salary month starts on, at most the month's days).

class QComboBox;
class QHBoxLayout;
class QSpinBox;

struct TCamposMesSalario {
    QSpinBox* ano;
    QComboBox* mes;
    QSpinBox* inicio;

    // The three fields with their captions, added to `cabecalho`.
    static TCamposMesSalario Criar(QHBoxLayout& cabecalho);
    // Shows a month without signalling a change.
    void Mostrar(int a, int m, int dia) const;
    // The month shown (1 to 12); the start's maximum follows its days.
    int Mes() const;
};
