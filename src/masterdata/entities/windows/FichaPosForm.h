#pragma once

#include "core/forms/windows/ContentFormBase.h"
#include "masterdata/entities/engine/FichaPos.h"

#include <QHash>
#include <functional>

class QComboBox;
class QLineEdit;
class TLookupField;

// The record windows of the point-of-sale devices, shown modally on their first row:
// one window over the device's record; the five classes only choose the device.
class TFichaPosForm : public TContentBaseForm {
    Q_OBJECT
public:
    TFichaPosForm(TMyDM& dm, kv::TFichaPos::TTipo tipo, QWidget* parent = nullptr);

    kv::TFichaPos& Dados() const { return *m_dados; }
    using TContentBaseForm::Execute;
    // From its command: modal on the first row.
    bool Execute() { return ExecuteModal(QVariant()); }
    bool OpenData() override;
    void SetupView() override;

    // "Nome do Computador": this machine's name into the row being edited.
    void NomeComputador();
    TLookupField* Campo(const QString& field) const;
    QLineEdit* Editor(const QString& field) const;
    // The lists of what is installed here: printer names, the cash-closing reports.
    QComboBox* cbImpressoras = nullptr;
    QComboBox* cbRelatorios = nullptr;

    // The installed printers' names (tests put their own).
    using PrinterLister = std::function<QStringList()>;
    static PrinterLister SetPrinterLister(PrinterLister lister);

private:
    void Terminal(kv::ui::TDataBinder& b, QWidget* page);
    void SerialPort(kv::ui::TDataBinder& b, QWidget* page);

    kv::TFichaPos* m_dados;
    QList<TLookupField*> m_campos;
    QHash<QString, QLineEdit*> m_editores;
};

class TTerminaisForm : public TFichaPosForm {
    Q_OBJECT
public:
    explicit TTerminaisForm(TMyDM& dm, QWidget* parent = nullptr)
        : TFichaPosForm(dm, kv::TFichaPos::TTipo::Terminais, parent) {}
};
class TCaixasForm : public TFichaPosForm {
    Q_OBJECT
public:
    explicit TCaixasForm(TMyDM& dm, QWidget* parent = nullptr)
        : TFichaPosForm(dm, kv::TFichaPos::TTipo::Caixas, parent) {}
};
class TImpressorasForm : public TFichaPosForm {
    Q_OBJECT
public:
    explicit TImpressorasForm(TMyDM& dm, QWidget* parent = nullptr)
        : TFichaPosForm(dm, kv::TFichaPos::TTipo::Impressoras, parent) {}
};
class TBalancasForm : public TFichaPosForm {
    Q_OBJECT
public:
    explicit TBalancasForm(TMyDM& dm, QWidget* parent = nullptr)
        : TFichaPosForm(dm, kv::TFichaPos::TTipo::Balancas, parent) {}
};
class TVisoresForm : public TFichaPosForm {
    Q_OBJECT
public:
    explicit TVisoresForm(TMyDM& dm, QWidget* parent = nullptr)
        : TFichaPosForm(dm, kv::TFichaPos::TTipo::Visores, parent) {}
};

// The five openers ("EnsureTerminaisForm", …), each modal on the first row.
void RegisterFichasPos();
