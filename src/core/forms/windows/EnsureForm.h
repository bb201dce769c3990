#pragma once

#include "core/session/engine/MainModule.h"

#include <QPointer>

// The run's one window of a kind over the current data module: made on first use, made
// again over another data module, and let go with the company. Null without a data module.
template <class Form> Form* EnsureCompanyForm() {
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
