#pragma once

// A contact's record: the CONTACTOS row read one at a time by number (the windows name
// a contact by its text key), the contacts linked to it, its notes and attachments,
// every contact by the initial of the name, the spreadsheet import's target, and its
// rules: a new contact's branch and country, never linked to itself.

#include "core/common/engine/RegistoDados.h"

#include <QString>
#include <QVariant>

namespace kv {

class TFichaContactos : public TRegistoDados {
public:
    static constexpr int kMenu = 10900;
    static inline const QString kLigadoAEleProprio =
        QStringLiteral("Um contacto não pode estar ligado a ele próprio.");

    explicit TFichaContactos(TMyDM& dm, QObject* parent = nullptr);

    FibDataSet& Ligados() const { return Satelite(QStringLiteral("Ligados")); }
    FibDataSet& Notas() const { return Satelite(QStringLiteral("Notas")); }
    FibDataSet& Anexos() const { return Satelite(QStringLiteral("Anexos")); }
    FibDataSet& Todos() const { return Lista(QStringLiteral("Todos")); }
    FibDataSet& Excel() const { return *m_excel; }
    FibDataSet& AbrirExcel();
    // Every contact of a letter tab ("123", "A" … "Z", "#"), on its first row.
    void LerTodos(const QString& tab);

    // The number of the contact with that text key (null when none).
    QVariant IdDoPK(const QString& pk) const;
    // The names of a contact by text key and of a seller by number (empty when none).
    QString NomeDoContacto(const QVariant& pk) const;
    QString NomeDoVendedor(const QVariant& id) const;

private:
    FibDataSet* m_excel = nullptr;
};

} // namespace kv
