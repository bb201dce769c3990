#pragma once

// A sheet of rows changed in place in one transaction (TFolhaNoWait) — one employee's
// hours of a month, one equipment's usage — as its window drives it: the records it
// steps through, their rows, and the sheet's end, committed or dropped.

#include <QObject>

namespace kv {

class FibDataSet;

class TFolhaHoras : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The records the sheet steps through (employees, equipment), on the one shown.
    virtual FibDataSet& Chaves() const = 0;
    // The rows of the record shown.
    virtual FibDataSet& Horas() const = 0;

    // The records (on the first) and the first one's rows.
    virtual bool OpenFiles() = 0;
    // The rows of the record shown, read again (rows written and not committed included).
    virtual void AbrirHoras() = 0;
    virtual void CloseFiles() = 0;
    // Posts the row being typed; a refusal or a failure is shown, false.
    virtual bool Gravar() = 0;
    // The row being typed has values not yet posted.
    virtual bool TemAlteracoes() const = 0;
    // Commits what the sheet wrote; false with the reason shown, everything pending.
    virtual bool Concluir() = 0;
    // Everything written since the opening is dropped.
    virtual void Anular() = 0;
};

} // namespace kv
