#include "masterdata/TabelasEspeciais.h"

#include "masterdata/CondPagForm.h"
#include "masterdata/FormulasForm.h"
#include "masterdata/MarcasForm.h"
#include "masterdata/MoedasForm.h"
#include "masterdata/TabelaIvasForm.h"
#include "masterdata/TabelasEspeciaisRegistry.h"
#include "masterdata/TipoGrelhasForm.h"

#include <QApplication>
#include <QPointer>

namespace {

// A modal table window lives for its opening.
template <class Form> void runModal(TMyDM& dm) {
    Form form(dm, QApplication::activeWindow());
    form.Execute();
}

// A record window is kept and shown again, over the data module it was made for.
template <class Form> void runKept(TMyDM& dm) {
    static QPointer<Form> form;
    if (form && &form->DataModule() != &dm) delete form.data();
    if (!form) form = new Form(dm, QApplication::activeWindow());
    form->Execute();
}

} // namespace

void RegisterTabelasEspeciais() {
    RegisterTabelaEspecial(QStringLiteral("TTabelaIvasForm"), runModal<TTabelaIvasForm>);
    RegisterTabelaEspecial(QStringLiteral("TCondPagForm"), runModal<TCondPagForm>);
    RegisterTabelaEspecial(QStringLiteral("TFormulasForm"), runModal<TFormulasForm>);
    RegisterTabelaEspecial(QStringLiteral("TMarcasForm"), runModal<TMarcasForm>);
    RegisterTabelaEspecial(QStringLiteral("TMoedasForm"), runKept<TMoedasForm>);
    RegisterTabelaEspecial(QStringLiteral("TTipoGrelhasForm"), runKept<TTipoGrelhasForm>);
}
