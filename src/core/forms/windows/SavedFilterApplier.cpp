/*
 * Finds the data set behind whatever object controls a grid and registers a function that applies
 * saved filters to it. ControllerDataSet narrows step by step, from widget to view to model to
 * source model, calling itself with the view's model.
 */
#include "core/forms/windows/SavedFilterApplier.h"

#include "core/common/engine/SavedFilters.h"
#include "platform/data/DataSetModel.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>

namespace kv {

DataSet* ControllerDataSet(QObject* controller) {
    if (!controller) return nullptr;
    if (auto* ds = qobject_cast<DataSet*>(controller)) return ds;
    if (auto* model = qobject_cast<QAbstractItemModel*>(controller)) {
        while (auto* proxy = qobject_cast<QAbstractProxyModel*>(model)) model = proxy->sourceModel();
        auto* dsModel = qobject_cast<DataSetModel*>(model);
        return dsModel ? dsModel->dataSet() : nullptr;
    }
    // Tested before QWidget because a view is a widget too, and its own model should win over a
    // child view's.
    if (auto* view = qobject_cast<QAbstractItemView*>(controller)) return ControllerDataSet(view->model());
    if (auto* widget = qobject_cast<QWidget*>(controller))
        if (auto* view = widget->findChild<QAbstractItemView*>()) return ControllerDataSet(view->model());
    return nullptr;
}

void InstallSavedFilterApplier() {
    SetSavedFilterApplier([](int filterId, QObject* controller) {
        return ApplySavedFilter(filterId, ControllerDataSet(controller));
    });
}

} // namespace kv
