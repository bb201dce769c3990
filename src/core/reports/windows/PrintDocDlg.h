#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QSpinBox;

// "Configuração da Impressão": the printer, the template (among those registered for
// the report kind that are common or the user's own) and the number of copies.
class TPrintDocForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrintDocForm(QWidget* parent = nullptr);

    // The templates of a report kind the user may see (default: the registered ones
    // of the current user, LoadReportList).
    std::function<QStringList(int tipoDoc)> templateSource;
    // The printers offered and the system's current one (default: the system's).
    void setPrinters(const QStringList& printers, const QString& current);

    // True when the user chose to print; then printer, form and copies hold the choice.
    // Cancelling leaves them as they were.
    bool Execute(const QString& docName, QString& printer, QString& form, int& copias, int tipoDoc);

    QComboBox* printerBox() const { return m_printer; }
    QComboBox* formBox() const { return m_form; }
    QSpinBox* copiesBox() const { return m_copies; }
    // "Imprimir": refused (with a warning) while no template is chosen.
    void confirm();

private:
    void configure();

    QComboBox* m_printer = nullptr;
    QComboBox* m_form = nullptr;
    QSpinBox* m_copies = nullptr;
    QStringList m_printers;
    QString m_current;
    bool m_printersSet = false;
};

// The one print dialog of the run, made on first use.
TPrintDocForm* EnsurePrintDocForm();
