#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QTableWidget;
class TMyDM;

// "Selecção de Empresa": the companies the user may open (Execute) or any company (Select).
class TSelectEmpresaForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectEmpresaForm(TMyDM& dm, QWidget* parent = nullptr);
    // The user picks one of the companies allowed to him and it is opened.
    bool Execute();
    // Any company; its EMPRESA_ID or -1.
    int Select();
    QTableWidget* grid() const { return m_grid; }
    QDialogButtonBox* buttons() const { return m_buttons; }

private:
    void fill(bool allowedOnly);
    TMyDM& m_dm;
    QLabel* m_heading;
    QTableWidget* m_grid;
    QDialogButtonBox* m_buttons;
};
