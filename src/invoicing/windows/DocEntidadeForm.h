#pragma once

#include "core/forms/windows/ContentForm.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Registo de Entidade Genérica": the name, address, tax number, postal code and locality
// of a one-off customer.
class TDocEntidadeForm : public TContentForm {
    Q_OBJECT
public:
    explicit TDocEntidadeForm(TMyDM& dm, QWidget* parent = nullptr);
    // True on "OK", with the five texts as typed; on "Cancelar" they stay as passed.
    bool Execute(QString& nome, QString& morada, QString& nif, QString& codPostal, QString& localidade);
    // "Limpar": name, address and tax number go; the postal code and locality stay.
    void Limpar();

    QLineEdit* teNome;
    QPlainTextEdit* meMorada;
    QLineEdit* teCodPostal;
    QLineEdit* teLocalidade;
    QLineEdit* teNIF;
    QPushButton* btnOk;
    QPushButton* btnLimpar;
    QPushButton* btnCancelar;
};

TDocEntidadeForm* EnsureDocEntidadeForm();
