#pragma once

#include "core/session/MainModule.h"

#include <QPointer>

// The one window of a kind that a unit keeps: made on first use over the run's data
// module, dropped with the company and made again over another data module. Null
// without a data module.
template <class Form> Form* EnsureForm() {
    static QPointer<Form> form;
    static QPointer<TMyDM> madeFor;
    TMyDM* dm = CurrentDataModule();
    if (!dm) return nullptr;
    if (form && madeFor != dm) {
        // A window over a data module that is gone cannot close its data any more: it
        // is let go as it is.
        if (madeFor) delete form.data();
        form = nullptr;
    }
    if (!form) {
        form = new Form(*dm, nullptr);
        madeFor = dm;
        dm->DropWithCompany(form);
    }
    return form;
}
