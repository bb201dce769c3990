#pragma once

#include "masterdata/tables/windows/TabelaEspecialForm.h"

class QLineEdit;
class QToolButton;

// "Tabela de Marcas": brands, their web address and description for the web shop.
class TMarcasForm : public TTabelaEspecialForm {
    Q_OBJECT
public:
    explicit TMarcasForm(TMyDM& dm, QWidget* parent = nullptr);

    QLineEdit* webEdit() const { return m_web; }
    QToolButton* webButton() const { return m_webButton; }
    // Opens the typed address when it is a web one (http or https); false otherwise.
    bool AbrirWeb();

protected:
    void Opened() override;

private:
    QLineEdit* m_web = nullptr;
    QToolButton* m_webButton = nullptr;
};
