#pragma once

// Saved filters applied to what a grid's controller stands for.

class QObject;

namespace kv {

class DataSet;

// The data set a grid's controller stands for: a data set, a DataSetModel (also behind
// proxy models), a view over one, or a widget holding such a view; null otherwise.
DataSet* ControllerDataSet(QObject* controller);

// Makes the menus' ApplySavedFilter(filterId, controller) apply saved filters through
// the routine above, on the controller's data set.
void InstallSavedFilterApplier();

} // namespace kv
