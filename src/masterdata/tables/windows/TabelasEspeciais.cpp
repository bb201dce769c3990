/*
 * Registers, under a text key, a function that opens a given window over a data module. Two
 * templates supply those functions: runModal builds a new window for each opening, while runKept
 * gets one that is kept between openings. The registration has to run before an opener that names
 * one of these keys is used.
 */
#include "masterdata/tables/windows/TabelasEspeciais.h"

#include "core/forms/windows/WindowRegistry.h"

#include "masterdata/tables/engine/TabelasEspeciaisRegistry.h"
#include "masterdata/tables/windows/CondPagForm.h"
#include "masterdata/tables/windows/FormulasForm.h"
#include "masterdata/tables/windows/MarcasForm.h"
#include "masterdata/tables/windows/MoedasForm.h"
#include "masterdata/tables/windows/TabelaIvasForm.h"
#include "masterdata/tables/windows/Tabelas_EstadosPedidos.h"
#include "masterdata/tables/windows/TipoGrelhasForm.h"

#include <QApplication>
#include <QPointer>

namespace {

// A modal table window lives for its opening.
template <class Form> void runModal(TMyDM& dm) {
    // The window is a local object, destroyed as soon as Execute returns, so nothing may hold on
    // to it afterwards.
    Form form(dm, QApplication::activeWindow());
    form.Execute();
}

// A record window is kept and shown again, over the data module it was made for.
template <class Form> void runKept(TMyDM& dm) {
    KeptWindow<Form>(dm, TWindowLifetime::PerRun, QApplication::activeWindow()).Execute();
}

} // namespace

void RegisterTabelasEspeciais() {
    // The key is plain text that an opener repeats in its especial field; a key changed here has
    // to be changed there too.
    RegisterTabelaEspecial(QStringLiteral("TTabelaIvasForm"), runModal<TTabelaIvasForm>);
    RegisterTabelaEspecial(QStringLiteral("TCondPagForm"), runModal<TCondPagForm>);
    RegisterTabelaEspecial(QStringLiteral("TFormulasForm"), runModal<TFormulasForm>);
    RegisterTabelaEspecial(QStringLiteral("TMarcasForm"), runModal<TMarcasForm>);
    RegisterTabelaEspecial(QStringLiteral("TTabEstadosPedidosForm"), runModal<TTabEstadosPedidosForm>);
    RegisterTabelaEspecial(QStringLiteral("TMoedasForm"), runKept<TMoedasForm>);
    RegisterTabelaEspecial(QStringLiteral("TTipoGrelhasForm"), runKept<TTipoGrelhasForm>);
}
