#pragma once

#include "core/session/engine/MainModule.h"

#include "core/forms/windows/WindowRegistry.h"

// The run's one window of a kind over the current data module: made on first use, made
// again over another data module, and let go with the company. Null without a data module.
template <class Form> Form* EnsureCompanyForm() {
    TMyDM* dm = CurrentDataModule();
    return dm ? &KeptWindow<Form>(*dm, TWindowLifetime::PerCompany) : nullptr;
}
